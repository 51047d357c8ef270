-- Admissions of the demo site waiting for the blood-group work list, as the admission store queues
-- them: the newest admissions of twelve patients, so "Arbeitsliste  10er Paket Drucken" on the admission
-- screen prints one package of ten and then asks about the short rest of two.
INSERT INTO patein (intPE, pnr, Aufnahme, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, svnr, MAC, LIC, lfdnr, AKUT, Werein,
                    Wannein, aktiv)
SELECT d.pnr || d.Aufnahme || 'DEMO', d.pnr, d.Aufnahme, s.Name, s.Vorname, s.Gdat, s.Gebdat, s.Bgr, s.Geschlecht, s.svnr, d.kisnr,
       s.dvnr1, ROW_NUMBER() OVER (ORDER BY d.Eindat DESC, d.pnr), 0, 1, d.Eindat || '08:00:00', -1
FROM Patdat d JOIN patstamm s ON s.pnr = d.pnr AND s.aktiv = -1
WHERE d.aktiv = -1 AND d.Aufnahme = (SELECT MAX(x.Aufnahme) FROM Patdat x WHERE x.pnr = d.pnr AND x.aktiv = -1)
ORDER BY d.Eindat DESC, d.pnr
LIMIT 12;
