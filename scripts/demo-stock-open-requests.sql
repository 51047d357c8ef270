-- Free units for the generated site's open unit requests. The generator leaves the older requests
-- waiting for more units than the shelf holds, so the stock check after every receipt or return
-- raised their shortage ("ALARM  2 Konserven der Blutgruppe A +") beside a new patient whose own
-- assignment offered free units of that group. Each open request gets as many free units of its
-- product and group as it still waits for; the units of a broader pattern expire first, so a
-- broad request served in turn takes its own units before those of a narrower one. Run once per
-- site: the delivery note 'DEMO-OFFEN' marks the rows.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50),
open_requests AS (
  SELECT pnr, Aufnahme AS auf, TRIM(BART) AS bart, K_rest AS rest,
         -- The pattern without its wildcards, padded to the formula's nine characters, then the
         -- Kell sign last as the receipt stores it: the request's own pattern matches it.
         SUBSTR(REPLACE(REPLACE(TRIM(bgrMuster), '%', ''), '_', '.') || '         ', 1, 9) || '  ' ||
           CASE WHEN TRIM(COALESCE(Kellog, '')) = '+' THEN '+' ELSE '-' END AS bgr,
         LENGTH(REPLACE(REPLACE(TRIM(bgrMuster), '%', ''), '_', '')) AS specific
  FROM Patkr_a
  WHERE aktiv = -1 AND K_rest > 0 AND TRIM(COALESCE(bgrMuster, '')) <> ''
),
units AS (
  SELECT 'DF' || TRIM(o.pnr) || '-' || TRIM(o.auf) || '-' || o.bart || '-' || n.i AS knr, o.bart, o.bgr,
         DATE('now', '+' || (14 + o.specific) || ' days') AS expiry
  FROM open_requests o JOIN n ON n.i <= o.rest
)
INSERT INTO blutban1 (INTB1OLD, KNR, Pnr, AUFNAHME, BGR, ABLDATUM, abldat, STANDORT, stat, AKTIV, WANNEIN, WEREIN, druck, bart,
                      KELL, LIEFERSCHEIN_NR, instnr)
SELECT u.bart || u.knr || STRFTIME('%Y.%m.%d%H:%M:%S', 'now', 'localtime'), u.knr, ' ', ' ', u.bgr,
       STRFTIME('%d.%m.%Y', u.expiry), STRFTIME('%Y.%m.%d', u.expiry), 'DEPOT', '', -1,
       STRFTIME('%Y.%m.%d%H:%M:%S', 'now', 'localtime'), 1, 0, u.bart, SUBSTR(u.bgr, 12, 1), 'DEMO-OFFEN', '1'
FROM units u
WHERE NOT EXISTS (SELECT 1 FROM blutban1 WHERE LIEFERSCHEIN_NR = 'DEMO-OFFEN')
  AND NOT EXISTS (SELECT 1 FROM blutban1 b WHERE b.KNR = u.knr AND b.bart = u.bart);
