-- The goods-in screen of the demo: units taken from the barcodes on their labels, and the delivery
-- frame of the logger workstation, whose "TempTale starten" drives the logger program's simulator.
INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('KONSEIN_WITH_BC', '1'), ('KONSEIN_BGR_WITH_RHFO_KELL', '1'),
  ('TEMPTALE', '1'), ('TT_VERSION', '4');
-- The ISBT 128 blood-group codes of the labels: the group by the first two characters, Kell and
-- Rh formula by the third.
INSERT INTO BCCode2BGR (BCCode, typ, BGR) VALUES
  ('51', 'BGR', '0 +'), ('95', 'BGR', '0 -'), ('62', 'BGR', 'A +'), ('06', 'BGR', 'A -'),
  ('73', 'BGR', 'B +'), ('17', 'BGR', 'B -'), ('84', 'BGR', 'AB+'), ('28', 'BGR', 'AB-'),
  ('0', 'KELL', '-'), ('0', 'RHFO', 'Ccee'), ('1', 'KELL', '-'), ('1', 'RHFO', 'ccee'), ('2', 'KELL', '+'), ('2', 'RHFO', 'CCee');
-- The site's script for the logger program: to the program, the numbers as a remark, its desktop
-- view until the user closes it, then the export into the file of the delivery.
INSERT INTO temptale (lfdnr, kommando, Inhalt) VALUES
  (10, 'TASTEN', '%{TAB}'), (20, 'TRANSPORT', NULL), (30, 'TASTEN', '{ENTER}'), (40, 'TASTEN', '^d'),
  (50, 'FINDWINDOW', NULL), (60, 'SLEEP', '500'), (70, 'TASTEN', '^e'), (80, 'DATEIPFAD', NULL), (90, 'TASTEN', '{ENTER}');
