-- The separate autologous-blood program's part of the demo site database, as that program makes
-- it: its units (current and closed) with the two views Hemora reads, and the inbox of admissions
-- Hemora hands over. The site set-up never creates these.
CREATE TABLE EB_BLUTBAN1 (pnr VARCHAR(20), stat VARCHAR(10), abldat VARCHAR(10));
CREATE TABLE EB_BAN1OLD (pnr VARCHAR(20), stat VARCHAR(10), abldat VARCHAR(10));
CREATE VIEW VW_EB_BLUTBAN1 AS SELECT pnr, stat, abldat FROM EB_BLUTBAN1;
CREATE VIEW VW_EB_BAN1OLD AS SELECT pnr, stat, abldat FROM EB_BAN1OLD;
CREATE TABLE EB_ZWISCHENSPEICHER (ID VARCHAR(60), AKTIV SMALLINT, PNR VARCHAR(20), AUFNAHME VARCHAR(10),
  DVNR1 VARCHAR(30), KISNR VARCHAR(30), NAME VARCHAR(50), VORNAME VARCHAR(50), GDAT VARCHAR(10), BGR VARCHAR(20),
  GEBDAT VARCHAR(10), GESCHLECHT VARCHAR(1), RH VARCHAR(20), KELL VARCHAR(1), SVNR VARCHAR(20), INFEKTIOES SMALLINT,
  INSTNR VARCHAR(20));
CREATE TABLE eb_zwischenspeicher_chk (id VARCHAR(60), checksum INTEGER);
