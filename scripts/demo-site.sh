#!/usr/bin/env bash
# Creates the demo site in a folder: a local SQLite database with a small sample to walk the road
# at once, the PCS stand-in and the workstation's registry files. A site already there is kept
# (only the registry files are written again, so that moved folders are followed).
#   HEMORA_BUILD_DIR      the build with hemora-setup and hemora-sitegen (default: <root>/build)
#   HEMORA_DEMO_DIR       the demo site's folder (default: <build>/demo)
#   HEMORA_DEMO_PASSWORD  the password of the demo user "admin" when the site is created (default: demo)
#   HEMORA_DEMO_PASSWORD2 the password of the second reader "labor2" when it is added (default: labor)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${HEMORA_BUILD_DIR:-$root/build}"
demo="${HEMORA_DEMO_DIR:-$build/demo}"

# The programs this script calls, before anything is made: a missing one is named with its build.
missing=0
for tool in tools/setup/hemora-setup tools/sitegen/hemora-sitegen tests/hemora-deliverygen; do
  if [[ ! -x "$build/$tool" ]]; then
    echo "demo-site.sh: $build/$tool is missing; build it with:  HEMORA_BUILD_DIR=$build scripts/build.sh ${tool##*/}" >&2
    missing=1
  fi
done
((missing == 0)) || exit 1
command -v sqlite3 >/dev/null || { echo "demo-site.sh: sqlite3 is missing; install it with:  scripts/install-deps.sh" >&2; exit 1; }

# Absolute folders: the program runs from the demo folder, where the PCS stand-in answers as "pathpt".
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)
build=$(cd "$build" && pwd)

mkdir -p "$demo/home" "$demo/dayly" "$demo/autovue" "$demo/edi/send" "$demo/edi/trx400"
# The daily job that the first log-on of a day starts: on the demo site it has nothing to do.
if [[ ! -x "$demo/dayly/dayly.exe" ]]; then
  printf '#!/bin/sh\n# The demo site'"'"'s daily job: nothing to do.\nexit 0\n' >"$demo/dayly/dayly.exe"
  chmod +x "$demo/dayly/dayly.exe"
fi
db="$demo/hemora.db"
if [[ ! -f "$db" ]]; then
  # Created under another name first, so an interrupted set-up leaves no half site behind.
  rm -f "$db.new" "$db.new-wal" "$db.new-shm" "$db.new-journal"
  # The demo's administrator; the password goes to the tool on standard input, never as an argument.
  printf '%s\n' "${HEMORA_DEMO_PASSWORD:-demo}" | "$build/tools/setup/hemora-setup" --sqlite "$db.new" --admin admin
  # A small sample to walk the road at once: a few hundred patients, open blood-group and
  # crossmatch requests of the last days, units of every group in stock, a few in the history.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --scale 0.0006 --recent 40 >/dev/null
  # The autologous-blood program shares the demo database with its own tables and views.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --sql "$root/scripts/demo-autologous.sql" >/dev/null
  # SAP ward requests and their patients, for the SAP request workbench.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --sql "$root/scripts/demo-sap-requests.sql" >/dev/null
  # Admissions waiting for the blood-group work list, printed in packages from the admission screen.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --sql "$root/scripts/demo-worklist-queue.sql" >/dev/null
  # Direct Coombs results with their card readings, for the association's findings document.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --sql "$root/scripts/demo-coombs.sql" >/dev/null
  # Product codes, suppliers and minimum stock for the unit demand screen.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --sql "$root/scripts/demo-ordering.sql" >/dev/null
  # The Ortho AutoVue order folder of the demo and the analyser's names of the profiles the
  # blood-group work orders; the orders go out once ORTHO_AUTOVIEW is 1.
  autovue="${demo//\'/\'\'}/autovue/"
  # The demo shows the validation list and the list of day numbers in the menus, and the patient
  # window offers the blood-group card, the autologous labels and the fee note.
  sqlite3 "$db.new" "INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('AUTOVUE_PATH', '$autovue');
    INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('BGR_VIDIERUNG_BERICHT', '1'), ('SHOW_LISTE_TAGESNUMMERN', '1');
    INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('PRINT_BGRAUSWEIS', '1'), ('EIGENBLUT_ETIKETTE', '1'), ('HONORARNOTE', '1');
    INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES
      (1, NULL, 'BG_AK', 'ZP_BG_AK', 'DE'), (2, NULL, 'BG_RH_AK', 'ZP_BGRHAK', 'DE'), (3, NULL, 'AK', 'ZP1_AK', 'DE'),
      (4, NULL, 'ABD_AK', 'ZPABD_AK', 'DE'), (5, NULL, 'KIND_BG_AK', 'ZPK_BG_AK', 'DE'), (6, NULL, 'KIND_BG_AKS', 'ZPK_BG_AKS', 'DE'),
      (7, 'NX01-22', 'KREUZPROBE', 'ZP_KRTST', 'DE'), (8, 'N', 'DCT', 'DatPoly', 'DE'), (9, 'N', 'RHFORMEL', 'rh', 'DE');"
  # The analyses of an autologous donation (sample type P10001): haemoglobin mandatory, haematocrit
  # optional.
  sqlite3 "$db.new" "INSERT INTO anadescr (ananr, anashort, anaunit, aktiv) VALUES ('EB01', 'Hb', 'g/dl', -1),
      ('EB02', 'Hkt', '%', -1);
    INSERT INTO probdesc (probenr, ananr, Muss, aktiv) VALUES ('P10001', 'EB01', -1, -1), ('P10001', 'EB02', 0, -1);
    INSERT INTO ref_leistung (kurzbez, ref_nr, bezeichnung, aktiv) VALUES ('EB', '9400', 'Eigenblutspende', -1);"
  # The analyser link: the test codes and result definitions of the demo's analyser, and the
  # exchange folder that hemora-astmsim (the instrument server) and hemora-analysersim share.
  mkdir -p "$demo/astm"
  astm="${demo//\'/\'\'}/astm/"
  sqlite3 "$db.new" "INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'HEMORA', -1), ('ASTM_COMM_DIR', '$astm', -1),
      ('ASTMORTHOLOGDIR', '$astm', -1);
    INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('BGR', 'ABO', 'BG', -1), ('AKST', 'IAT', 'AK', -1),
      ('DCT', 'DAT', 'DC', -1), ('KP', 'XM', 'KP', -1);
    INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail, OTestGr, OTest, OPos) VALUES
      ('BGR', 1, 'BGR1', NULL, NULL, NULL), ('BGR', 2, 'RHFA1', NULL, NULL, NULL), ('AKST', 1, 'AKS1', NULL, NULL, NULL),
      ('DCT', 1, 'TERG1', 'DAT', 'IgG', 1), ('DCT', 2, 'TERG2', 'DAT', 'IgG', 2);"
  # Barcode entry and the logger workstation's delivery frame on the goods-in screen.
  "$build/tools/sitegen/hemora-sitegen" --sqlite "$db.new" --sql "$root/scripts/demo-goods-in.sql" >/dev/null
  # The demo hospital's address heads the supplier's transfusion message file.
  sqlite3 "$db.new" "UPDATE whoami SET strasse = 'Spitalgasse 1', ctrcode = 'AT', instnr = '4711';"
  # The supplier's delivery files lie in the folder of the delivery-file import; the site reads the
  # ISBT 128 files (".ORK") and the fixed-position files, whose product code 42 is the demo's EKL.
  lsdisk="${demo//\'/\'\'}/lieferschein/"
  sqlite3 "$db.new" "INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('LS_DISK_PATH', '$lsdisk', -1),
      ('LS_LIEFERANT', 'KORNAU_ISBT128_V2.2', -1), ('LS_DISKETTE', '1', -1);
    INSERT INTO blutart (blutart, BEZEICHNUN, BARTCODE, KR_TEST, EIGENBLUT, aktiv, pos, slen, HALTBAR)
      VALUES ('EKL', 'Erythrozytenkonzentrat Lieferdatei', '42', -1, 0, -1, 90, 10, 42);"
  mv "$db.new" "$db"
  echo "Demo site created in $demo"
fi

# One delivery file of each format for the delivery-file import (made again on every run, so the
# expiry dates stay ahead of today).
"$build/tests/hemora-deliverygen" --demo "$demo/lieferschein" >/dev/null

# A stand-in for the hospital's PCS database, reached over a data source of the demo's own ODBC
# configuration; the workbench "Anforderungen zu &Patienten" of the admission screen works on it.
pcsdb="$demo/pathpt"
if [[ ! -f "$pcsdb" ]]; then
  sqlite3 "$pcsdb" <"$root/scripts/demo-pcs.sql"
  sqlite3 "$db" "INSERT INTO landxrb (pos, KHNAME, KHNR, hemora_duko, dsn, database, uid1, pwd, protocol, aktiv) VALUES
      (1, 'Demo-KH', '1', 'P', 'HEMORA_PCS', 'pathpt', 'demo', '', 'tcp', -1),
      (1, 'Demo-KH', '1', 'W', 'HEMORA_PCS', 'pathpt', 'demo', '', 'tcp', -1),
      (1, 'Demo-KH', '1', 'L', 'HEMORA_PCS', 'pathpt', 'demo', '', 'tcp', -1);
    UPDATE whoami SET RPKTONR = '500' WHERE aktiv = -1;
    INSERT INTO syspara (BEZEICHNUN, WERT) VALUES ('PCS_ANFORDERUNG', '1');"
fi
# The second reader: a blood group is confirmed by a second person, so the demo has two users.
if [[ "$(sqlite3 "$db" "SELECT COUNT(*) FROM pcode WHERE UPPER(TRIM(NAME)) = 'LABOR2' AND aktiv = -1")" == 0 ]]; then
  printf '%s\n' "${HEMORA_DEMO_PASSWORD2:-labor}" | "$build/tools/setup/hemora-setup" --sqlite "$db" --user labor2 >/dev/null
fi
# The programs of the association (delivery-note module, SAP clearing) do not exist on this platform:
# their site switches are off, and no rights row shows them again (also on a demo site made before).
sqlite3 "$db" "DELETE FROM zber WHERE bez IN ('Lieferschein-Modul', 'SAP Clearingstelle', 'NETKURS', 'ICT/SGP',
    'ASTMServer für Blutdepot freischalten', 'Wächterprogramm für Blutdepot freischalten');"
# The collection screen steps through a donor's earlier admissions, so an earlier donation can be
# looked at and corrected (also on a demo site made before).
sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT 'EIGENBLUT_EDIT', '1'
    WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = 'EIGENBLUT_EDIT');"
# A recorded administration queues the supplier's transfusion message (REDLINETRM) and goes into
# the transfusion message file, whose head names the demo hospital.
sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT 'REDLINE_TRM', '1'
    WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = 'REDLINE_TRM');"
printf '[HEMORA_PCS]\nDriver=SQLite3\nDatabase=%s\n' "$pcsdb" >"$demo/odbc.ini"
# The analyser road: a stored admission with a blood-group or antibody test orders it from the
# analyser (ASTM 1) under the admission's day number, which the admission draws (PAT_LFDNR) and
# enters in the blood-group work-place list with its gel-card label (ANZAHL_DIAMED_ETIKETTEN); without
# them the order is refused with "Ohne MAC keine Aufnahme für Analysenautomaten" (also on a demo site
# made before). The blood group comes back as group and Rh factor (result positions 1 and 2).
for key in ASTM PAT_LFDNR ANZAHL_DIAMED_ETIKETTEN; do
  sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT '$key', '1'
      WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = '$key');"
done
sqlite3 "$db" "INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) SELECT 'BGR', 2, 'RHFA1'
    WHERE NOT EXISTS (SELECT 1 FROM ASTMResultDef WHERE HEMORATEST = 'BGR' AND TestPos = 2);"
# The DiaMed result folder the gel-card reader (tools/diamedsim) writes into, and the menu item
# "DiaMed-Datenübernahme" that takes its files over.
mkdir -p "$demo/diamed"
sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT 'DIAMED', '1'
    WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = 'DIAMED');"
# Reagent lots are started before use and can be extended ("Reagenz starten", "Reagenz verlängern").
# The menus show every screen of the day's road: the return to stock, the receipt from a delivery
# file, the emergency issue, the crossmatch finding duplicate, unit remarks ("Konserven Anmerkung")
# and status changes, the haemostasis findings and the mother-child links; the stock list rebuilds
# and prints the unit history ("KONSHIST").
for key in REAGENZIEN_START REAGENZIEN_VERLAENGERN KONS_RETOUR LS_DISKETTE AKUTER_BLUTAUSGANG KREUZTESTDUPLIKAT \
  KONSERVEN_ANMERKUNG LONG_DEPOTREPORT EDIT_KONSSTATUS HEPARIN THROMBO_FUNKTION MUKI; do
  sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT '$key', '1'
      WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = '$key');"
done
# The entry details a new user should meet: the Rh-formula request on a further admission, the
# dispatch date of antibody findings, the reaction detail of the antibody screening, the crossmatch's
# reaction cells, the delivery frame of goods-in (delivery-note number and remark), the times of the
# transfusion page and the ward and account columns of the blood-group work list; the accompanying
# note names the patient's antibodies for the bedside.
for key in RHFORMEL AK_BEFUN_VERSANDDATUM DETAIL_BEI_AK_SCRE ERG_DETAIL_KT KONS_EINGANG_MFD VERABREICHT_TIME \
  BGR_ARB_STAT_UND_KONTO ANTIKOERPER_ON_KP_BEGLEITSCHEIN; do
  sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT '$key', '1'
      WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = '$key');"
done
# The crossmatch verdict's three standard finding lines, each a pair of captions beside its check box.
sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT k, v FROM (
      SELECT 'KR_BEFUND_TEXT_1' AS k, 'Kreuzprobe' AS v UNION ALL SELECT 'KR_BEFUND_TEXT_2', 'serologisch verträglich'
      UNION ALL SELECT 'KR_BEFUND_TEXT_3', 'Antikörpersuchtest' UNION ALL SELECT 'KR_BEFUND_TEXT_4', 'negativ'
      UNION ALL SELECT 'KR_BEFUND_TEXT_5', 'Direkter Coombstest' UNION ALL SELECT 'KR_BEFUND_TEXT_6', 'negativ') t
    WHERE NOT EXISTS (SELECT 1 FROM syspara s WHERE s.BEZEICHNUN = t.k);"
# "Konserven&bestellung" (the unit demand screen and its release) is hidden until a rights row
# shows it: every group of the demo may use it.
sqlite3 "$db" "INSERT INTO zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8)
    SELECT 'Konserven&bestellung', COALESCE(MAX(modul), 0) + 1, 'Konserven&bestellung', -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0
    FROM zber WHERE NOT EXISTS (SELECT 1 FROM zber WHERE bez = 'Konserven&bestellung');"
# The issue screen's list actions (the switch to the irradiated product, the renewed crossmatch), the
# serum freezing after an issue; the red cells can be irradiated (on the stock list too) into "EKB",
# which keeps 14 days.
for key in BESTRAHLTE_KONSERVEN ERNEUTE_KREUZPROBE PAT_S_FRIEREN; do
  sqlite3 "$db" "INSERT INTO syspara (BEZEICHNUN, WERT) SELECT '$key', '1'
      WHERE NOT EXISTS (SELECT 1 FROM syspara WHERE BEZEICHNUN = '$key');"
done
sqlite3 "$db" "INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, CHB, slen, aktiv)
    SELECT 'EKB', 'Erythrozytenkonzentrat bestrahlt', 42, 4, -1, 0, 0, 10, -1 WHERE NOT EXISTS (SELECT 1 FROM blutart WHERE blutart = 'EKB');
  UPDATE blutart SET bestrahlt = -1, BAEQUV = 'EKB', RESTTAGE = 14 WHERE blutart = 'EK' AND BAEQUV IS NULL;"
# "Extraleistung Konserven" is shown through a rights row, and bills the emergency service afterwards.
sqlite3 "$db" "INSERT INTO zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8)
    SELECT 'Extraleistung Konserven', 40, 'Extraleistung Konserven', -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0
    WHERE NOT EXISTS (SELECT 1 FROM zber WHERE bez = 'Extraleistung Konserven');
  INSERT INTO ref_leistung (kurzbez, ref_nr, bezeichnung, aktiv) SELECT 'NOTTRANS', '9900', 'Notfalltransfusion', -1
    WHERE NOT EXISTS (SELECT 1 FROM ref_leistung WHERE kurzbez = 'NOTTRANS');"

# Free units for the generated site's older open requests: a shortage alarm on the demo names a
# real shortage, not the generator's backlog (once per site).
"$build/tools/sitegen/hemora-sitegen" --sqlite "$db" --sql "$root/scripts/demo-stock-open-requests.sql" >/dev/null

reports="$root/templates"
if [[ ! -d "$reports" ]]; then
  reports="$demo/reports"
  mkdir -p "$reports"
fi

# The workstation's name as the program takes it.
workstation="${CLIENTNAME:-}"
[[ -z "$workstation" || "$workstation" == Console ]] && workstation=$(hostname)
mkdir -p "$demo/temptale"
# A value of a registry export: backslash and quote escaped.
reg() { local v=${1//\\/\\\\}; printf '"%s"' "${v//\"/\\\"}"; }

# The workstation's machine settings, in the registry editor's export format (written on every
# start so that moved folders are followed). A DSN keeps these values from being replaced by the
# user settings' fall-back.
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n'
  printf '"DB_ART"=%s\r\n' "$(reg ACCESS)"
  printf '"Ext_Data"=%s\r\n' "$(reg "$db")"
  printf '"Connect"=%s\r\n' "$(reg "")"
  printf '"REPORT_PATH"=%s\r\n' "$(reg "$reports/")"
  printf '"DSN"=%s\r\n' "$(reg HEMORA_DEMO)"
  printf '"DATABASE"=%s\r\n' "$(reg "")"
  printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\LOGDATEIEN]\r\n'
  printf '"KONSERVEN"=%s\r\n' "$(reg '\KONS.LOG')"
  printf '"PATSTAMM"=%s\r\n' "$(reg '\PATSTAMM.LOG')"
  printf '"DIAMED"=%s\r\n' "$(reg '\DIAMED.LOG')"
  printf '"ERROR"=%s\r\n' "$(reg '\ERROR.LOG')"
  printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\DIAMED]\r\n'
  printf '"DIA_DATA"=%s\r\n' "$(reg "$demo/diamed")"
  printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\DAYLY]\r\n'
  printf '"PFAD_DAYLY"=%s\r\n' "$(reg "$demo/dayly")"
  # The EDI send folder: the order release writes its order files there, and each administration
  # its transfusion message file, shipped into trx400/ by "Transfusuonsrückmeldung starten".
  printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\EDI]\r\n'
  printf '"SEND_PATH"=%s\r\n' "$(reg "$demo/edi/send/")"
  printf '"EDI_TRX400"=%s\r\n' "$(reg "$demo/edi/trx400/")"
  # This workstation is the logger workstation: the logger program (its simulator here) exports
  # into temptale/.
  printf '\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\TEMPTALE]\r\n'
  printf '"TEMPTALERECHNER"=%s\r\n' "$(reg "$workstation")"
  printf '"SETFILEPATH"=%s\r\n' "$(reg "$demo/temptale/")"
  printf '"SETTEMPTALEPATH"=%s\r\n' "$(reg 'c:\WinTale\tt4cust.exe')"
} >"$demo/registry.reg"
[[ -f "$demo/user.reg" ]] || printf 'Windows Registry Editor Version 5.00\r\n\r\n' >"$demo/user.reg"
