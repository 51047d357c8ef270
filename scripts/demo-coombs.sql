-- Direct Coombs results with their card readings for the admissions of every tenth patient of the
-- demo site, entered an hour after the admission: an association site's finding (BEFUND_LINDGAU 1)
-- shows them, and the findings document carries the readings.
INSERT INTO dCoombs (INTDC, pnr, Aufnahme, aktiv, erg, Wannein, Werein)
  SELECT 'DC' || pnr || Aufnahme, pnr, Aufnahme, -1, CASE WHEN pnr LIKE '%50' THEN 'positiv' ELSE 'negativ' END,
         SUBSTR(Wannein, 1, 10) || '09:00:00', Werein
  FROM Patdat WHERE aktiv = -1 AND pnr LIKE '%0' AND Wannein IS NOT NULL AND Werein IS NOT NULL;
INSERT INTO rohdata (introhdata, pnr, aufnahme, bereich, bestimmung, Gruppe, Art, Ergebnis, JJMM, aktiv)
  SELECT d.pnr || d.Aufnahme || 'DCMBS' || c.bestimmung || SUBSTR(d.Wannein, 1, 18), d.pnr, d.Aufnahme, 'DCMBS', c.bestimmung,
         'Coombs', 'DCT', CASE WHEN d.erg = 'positiv' THEN '++' ELSE '-' END,
         SUBSTR(d.Wannein, 3, 2) || SUBSTR(d.Wannein, 6, 2), -1
  FROM dCoombs d, (SELECT 'ID1' AS bestimmung UNION ALL SELECT 'ID2') c
  WHERE d.INTDC LIKE 'DC%';
