-- The demo's suppliers and minimum stock for the unit demand screen: each product its product
-- code, key length and default supplier, and minimum stocks a few units above the demo's stock.
UPDATE blutart SET BARTCODE = 'E0001', slen = 10, instnr = '100' WHERE blutart = 'EK';
UPDATE blutart SET BARTCODE = 'T0002', slen = 2, instnr = '100' WHERE blutart = 'TK';
UPDATE blutart SET BARTCODE = 'P0003', slen = 2, instnr = '200' WHERE blutart = 'FFP';
INSERT INTO inst (INSTNR, INSTNAME, ORT, STRASSE, Aktiv, pos) VALUES
  ('100', 'Blutspendezentrale Nord', 'Linz', 'Krankenhausstraße 7', -1, 1),
  ('200', 'Plasmazentrum Süd', 'Graz', 'Stiftingtalstraße 24', -1, 2);
INSERT INTO kmindest (bart, bgr, bestand) VALUES
  ('EK', 'A +', 30), ('EK', 'A -', 8), ('EK', '0 +', 30), ('EK', '0 -', 12), ('EK', 'B +', 10), ('EK', 'AB+', 4),
  ('TK', 'A', 4), ('TK', '0', 4), ('FFP', 'A', 10), ('FFP', '0', 10), ('FFP', 'AB', 4);
-- The EDI order file's supplier codes and the addresses of its header records.
INSERT INTO edibest_bgrcode (bgr, ab0d2) VALUES ('A +', 'A'), ('A -', 'A'), ('B +', 'B'), ('B -', 'B'), ('AB+', 'AB'), ('AB-', 'AB'),
  ('0 +', '0'), ('0 -', '0'), ('A ', 'A'), ('B ', 'B'), ('AB', 'AB'), ('0 ', '0');
INSERT INTO edibest_rhkellcode (rhc, rhe, kell, abod3) VALUES (NULL, NULL, NULL, 'X'), ('', '', '', 'X'), ('Cc', 'ee', '-', 'CCEEK-'),
  ('cc', 'ee', '-', 'CCEE-K-');
INSERT INTO edibest_adresse (instname, abteilung, strasse, plz, ort, land, tel, ctrcode, instnr, lainstname, laabt, lastrasse, laplz,
  laort, laland, rpinstname, rtinstname, tname) VALUES ('Landesklinikum Demo', 'Blutdepot', 'Krankenhausstraße 1', '4020', 'Linz', 'AT',
  '0732 0000', 'AT', '77', 'Landesklinikum Demo', 'Blutdepot', 'Krankenhausstraße 1', '4020', 'Linz', 'AT', 'Landesklinikum Demo',
  'Landesklinikum Demo', 'Spedition Demo');
