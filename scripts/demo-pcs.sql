-- A stand-in for the hospital's PCS database on the demo site, as the ward request workbench and
-- the case lookup read and write it: cases, patients, doctors, ward requests with positions, lab
-- results, the patient history and the answer tables. The hospital system owns the real one.
CREATE TABLE ka_fall (fall_zahl INTEGER, i_nummer VARCHAR(20), kf_aktiv SMALLINT, kf_status VARCHAR(5), pcs_mand SMALLINT);
CREATE TABLE hist_main (hist_tab VARCHAR(30), uidx VARCHAR(20), hist_log VARCHAR(60), pcs_mand SMALLINT);
CREATE TABLE bau_fall (fall_zahl INTEGER, bf_klasse SMALLINT, bf_lstelle VARCHAR(20), bf_aktiv SMALLINT, pcs_mand SMALLINT);
CREATE TABLE fach_fall (fall_zahl INTEGER, ff_lstelle VARCHAR(20), ff_aktiv SMALLINT, pcs_mand SMALLINT);
CREATE TABLE pat_dat (i_nummer VARCHAR(20), p_name VARCHAR(40), p_vnam VARCHAR(40), p_gebdat VARCHAR(20), p_anr VARCHAR(20),
  p_gname VARCHAR(40), p_vernum VARCHAR(20), pcs_mand SMALLINT);
CREATE TABLE ordmain (medi_zahl VARCHAR(20), in_lfdnr SMALLINT, in_dringlich SMALLINT, ch_status VARCHAR(2),
  da_orderdate VARCHAR(20), in_von_kost VARCHAR(20), in_arzt INTEGER, in_ordertime INTEGER, in_kostnum INTEGER, pcs_mand SMALLINT);
CREATE TABLE ordleist (medi_zahl INTEGER, in_lfdnrord SMALLINT, in_lfdnrleist SMALLINT, ch_kmlcode VARCHAR(20),
  in_kmlanz SMALLINT, ch_status VARCHAR(2), ch_info VARCHAR(60), pcs_mand SMALLINT);
CREATE TABLE pat_arzt (arzt_num VARCHAR(4), arzt_nam VARCHAR(40), pcs_mand SMALLINT);
CREATE TABLE la_bkopf (auftragsnummer VARCHAR(20), i_nummer VARCHAR(20), fall_zahl INTEGER, pcs_mand SMALLINT);
CREATE TABLE la_befun (auftragsnummer VARCHAR(20), analysecode_kis VARCHAR(10), uebertrag_dat VARCHAR(10),
  uebertrag_zeit VARCHAR(8), wert VARCHAR(20), lfd_nr INTEGER, pcs_mand SMALLINT);
CREATE TABLE order_main (medi_zahl INTEGER, in_lfdnr SMALLINT, ch_status VARCHAR(2), pcs_mand SMALLINT, erledigt SMALLINT,
  erledigt_am VARCHAR(10));
CREATE TABLE order_leist (medi_zahl INTEGER, in_lfdnrord SMALLINT, in_lfdnrleist SMALLINT, in_mode SMALLINT,
  kml_code VARCHAR(20), kml_anz SMALLINT, kml_datum VARCHAR(10), kml_vzeit VARCHAR(4), kml_bzeit VARCHAR(4),
  befund VARCHAR(60), pcs_mand SMALLINT, erledigt SMALLINT, erstellt_am VARCHAR(10));

INSERT INTO ka_fall VALUES (40001001, 'P0000101', 0, 'A', 0), (40001002, 'P0000102', 0, 'A', 0);
INSERT INTO pat_dat VALUES ('P0000101', 'Gruber', 'Maria', '12.04.1958', 'F', NULL, '1234120458', 0),
  ('P0000102', 'Berger', 'Franz', '03.11.1971', 'H', NULL, '5678031171', 0);
INSERT INTO bau_fall VALUES (40001001, 9101, 'CHIR1', 0, 0), (40001002, 9101, 'INT2', 0, 0);
INSERT INTO pat_arzt VALUES ('0007', 'Dr. Huber', 0), ('0012', 'Dr. Lang', 0);
INSERT INTO ordmain VALUES ('40001001', 1, 1, 'WA', '15.03.2024', '100', 7, 830, 500, 0),
  ('40001002', 1, 2, 'WA', '15.03.2024', '200', 12, 915, 500, 0);
INSERT INTO ordleist VALUES (40001001, 1, 1, 'EK', 2, 'WA', 'OP morgen', 0), (40001001, 1, 2, 'BGR', 1, 'WA', NULL, 0),
  (40001002, 1, 1, 'AKST', 1, 'WA', NULL, 0);
INSERT INTO la_bkopf VALUES ('L1', 'P0000101', 40001001, 0);
INSERT INTO la_befun VALUES ('L1', 'RBC', '14.03.2024', '0800', '3.9', 1, 0), ('L1', 'HGB', '14.03.2024', '0800', '11.2', 2, 0),
  ('L1', 'HCT', '14.03.2024', '0800', '34', 3, 0);
