-- SAP ward requests of the demo site, as SAP's receiving program and the hospital feed write them:
-- two cases with their patients in the inbound patient table (yearly keys claimed in InPatPK) and
-- their request positions in SAPANF; one position cancelled by SAP. The workbench opens from the
-- admission screen's "Anforderungen zu Patienten" once the setting SAP_ANFORDERUNG is 1.
INSERT INTO InPatPK (IntPatPK) VALUES ('20240000000001'), ('20240000000002');
INSERT INTO InPat (IntPatPK, Name, Vorname, GebDatJJJJMMTT, GebDatTTMMJJJJ, SVNR, Geschlecht, Geburtsname, Station, LIC, MAC,
                   Klasse, StatusUebernahme, Werein, WannEin, Aktiv) VALUES
  ('20240000000001', 'Berger', 'Maria', '1965.04.12', '12.04.1965', '1234120465', 'W', 'Huber', 'CH1', 'L4711', 'SAP1001', '1',
   NULL, 1, '2024.03.1508:00:00', -1),
  ('20240000000002', 'Novak', 'Peter', '1950.11.02', '02.11.1950', '5678021150', 'M', '', 'INT', 'L4712', 'SAP1002', '0',
   NULL, 1, '2024.03.1508:05:00', -1);
INSERT INTO ref_leistung (ref_nr, kurzbez, bezeichnung, aktiv) VALUES
  ('900001', 'BGR', 'Blutgruppenbestimmung', -1), ('900002', 'AKS', 'Antikörpersuchtest', -1),
  ('900003', 'DC', 'Direkter Coombstest', -1);
INSERT INTO SAPANF (patid, fallnummer, einrichtung, orderid, orderpri, ordersta, orderstatx, anfarzt, anamnesis, activityid,
                    activitytx, demandunip, actquant, ordentid, prefdate, hmrmenge, hmrstatus, wannein, werein) VALUES
  ('P4711', 'SAP1001', 'KH1', '7000001', '1', '1', 'angelegt', '1234', 'OP Hüfte', '900001', 'Blutgruppe', 'CH1', '1', 'E1',
   '20240316', 0, 'NEW', '2024.03.1508:10:00', 1),
  ('P4711', 'SAP1001', 'KH1', '7000002', '1', '1', 'angelegt', '1234', 'OP Hüfte', '900002', 'AK-Suchtest', 'CH1', '1', 'E1',
   '20240316', 0, 'NEW', '2024.03.1508:10:00', 1),
  ('P4712', 'SAP1002', 'KH1', '7000003', '2', '1', 'angelegt', '2345', 'Anämie', '900003', 'Coombs', 'INT', '1', 'E2',
   '20240317', 0, 'NEW', '2024.03.1508:12:00', 1),
  ('P4712', 'SAP1002', 'KH1', '7000004', '2', '9', 'storniert', '2345', 'Anämie', '900001', 'Blutgruppe', 'INT', '1', 'E2',
   '20240317', 0, 'STO', '2024.03.1508:12:00', 1);
