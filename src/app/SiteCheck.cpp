#include "app/SiteCheck.h"
#include "core/Clock.h"

#include "core/Db.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/SettingsCatalog.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/Module8_checks.h"
#include "data/PersonMatch.h"
#include "data/GroupReference.h"
#include "data/UnitExpiry.h"
#include "data/UnitGate.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CASTMResultIntake.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

namespace hemora::sitecheck {

namespace {

struct Rule {
    const char* text;
    // Selects one row per breaking key, the key's text first.
    const char* select;
    // The same rows on the local file, where a NOT EXISTS over trimmed keys finds no index and reads
    // the other table once per row (PostgreSQL joins by hash): the keys in one list, which SQLite
    // indexes for the statement; NULL keys kept apart so the rows are exactly those of `select`.
    const char* sqlite = nullptr;
};

// Keys are compared as the writers store them (trimmed where the writers trim).
const Rule kRules[] = {
    // Without its significant blood-group length the assignment offers a crossmatched product of
    // any group (as for a product without restriction).
    {"Blutprodukt mit Kreuzprobe ohne Blutgruppenregel",
     "SELECT blutart FROM blutart WHERE aktiv = -1 AND KR_TEST = -1 AND (slen IS NULL OR slen < 2)"},
    // Compared trimmed, as the gates and the identity index take a number: "P1 " beside "P1" is hers twice.
    {"Patient mit mehr als einer gültigen Stammzeile",
     "SELECT TRIM(pnr) FROM patstamm WHERE aktiv = -1 GROUP BY TRIM(pnr) HAVING COUNT(*) > 1"},
    // Her number trimmed as the gates take it: "P1 " beside "P1" is her admission twice.
    {"Aufnahme mit mehr als einer gültigen Zeile",
     "SELECT TRIM(pnr) || '/' || aufnahme FROM Patdat WHERE aktiv = -1 GROUP BY TRIM(pnr), aufnahme HAVING COUNT(*) > 1"},
    // A new patient waits in the queue without a master row until the blood group is determined.
    {"Aufnahme ohne gültige Stammzeile des Patienten",
     "SELECT d.pnr || '/' || d.aufnahme FROM Patdat d WHERE d.aktiv = -1 AND NOT EXISTS "
     "(SELECT 1 FROM patstamm p WHERE p.pnr = d.pnr AND p.aktiv = -1) AND NOT EXISTS (SELECT 1 FROM patein q WHERE q.pnr = d.pnr)"},
    {"Aufnahme ohne Station",
     "SELECT d.pnr || '/' || d.aufnahme FROM Patdat d WHERE d.aktiv = -1 AND NOT EXISTS "
     "(SELECT 1 FROM Pat_stat s WHERE s.pnr = d.pnr AND s.aufnahme = d.aufnahme)"},
    {"Station ohne Aufnahme",
     "SELECT s.pnr || '/' || s.aufnahme FROM Pat_stat s WHERE s.aktiv = -1 AND NOT EXISTS "
     "(SELECT 1 FROM Patdat d WHERE d.pnr = s.pnr AND d.aufnahme = s.aufnahme)"},
    {"Blutgruppenanforderung ohne Aufnahme",
     "SELECT b.pnr || '/' || b.aufnahme FROM Patbgr_a b WHERE b.aktiv = -1 AND NOT EXISTS "
     "(SELECT 1 FROM Patdat d WHERE d.pnr = b.pnr AND d.aufnahme = b.aufnahme)"},
    {"Kreuzprobenanforderung ohne Aufnahme",
     "SELECT k.pnr || '/' || k.aufnahme FROM Patkr_a k WHERE k.aktiv = -1 AND NOT EXISTS "
     "(SELECT 1 FROM Patdat d WHERE d.pnr = k.pnr AND d.aufnahme = k.aufnahme)"},
    {"Tagesnummer bei mehr als einer Aufnahme",
     "SELECT TAGESNUMM FROM Patdat WHERE aktiv = -1 AND TAGESNUMM IS NOT NULL AND TRIM(TAGESNUMM) <> '' "
     "GROUP BY TAGESNUMM HAVING COUNT(DISTINCT pnr || '/' || aufnahme) > 1"},
    {"Konserve zugleich im Bestand und im Archiv",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND EXISTS (SELECT 1 FROM ban1old o "
     "WHERE o.KNR = b.KNR AND o.bart = b.bart AND o.AKTIV = -1 AND (o.stat IS NULL OR o.stat <> 'CHG'))"},
    {"Zuordnung ohne Konserve",
     "SELECT z.knr || '/' || z.bart FROM konszu z WHERE z.aktiv = -1 AND NOT EXISTS (SELECT 1 FROM blutban1 b "
     "WHERE b.KNR = z.knr AND b.bart = z.bart) AND NOT EXISTS (SELECT 1 FROM ban1old o WHERE o.KNR = z.knr AND o.bart = z.bart)"},
    // Goods-in books its receipt only with the unit it stored, in the same unit of work.
    {"SAP-Wareneingang ohne Konserve",
     "SELECT s.KNR || '/' || s.BART FROM SAPMAT_KOMMUNIKATION s WHERE s.AKTIV = -1 AND s.BEWEGUNGSART IN ('WEE', 'WAID') "
     "AND NOT EXISTS (SELECT 1 FROM blutban1 b WHERE b.KNR = s.KNR AND b.bart = s.BART) "
     "AND NOT EXISTS (SELECT 1 FROM ban1old o WHERE o.KNR = s.KNR AND o.bart = s.BART)"},
    {"Reservierte Konserve ohne Zuordnung an ihren Patienten",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND b.stat IN ('RES', 'BER', 'BEE') AND NOT EXISTS "
     "(SELECT 1 FROM konszu z WHERE z.knr = b.KNR AND z.bart = b.bart AND z.aktiv = -1 AND RTRIM(z.pnr) = RTRIM(b.Pnr) "
     "AND RTRIM(z.Aufnahme) = RTRIM(b.AUFNAHME)) "
     // A donor's own bag held for her, serving no request, stands on its donation row.
     "AND NOT (b.stat = 'RES' AND EXISTS (SELECT 1 FROM eigblut e WHERE e.knr = b.KNR AND e.bart = b.bart AND e.aktiv = -1 "
     "AND RTRIM(e.Pnr) = RTRIM(b.Pnr)))"},
    {"Zuordnung einer freien Konserve",
     "SELECT z.knr || '/' || z.bart FROM konszu z WHERE z.aktiv = -1 AND z.stat IN ('RES', 'BER', 'BEE') AND EXISTS "
     "(SELECT 1 FROM blutban1 b WHERE b.KNR = z.knr AND b.bart = z.bart AND b.AKTIV = -1 AND (b.stat IS NULL OR TRIM(b.stat) = ''))"},
    // The stock check counts units in memory: a unit marked set aside hides from every workstation.
    {"Konserve als '+++' vorgemerkt", "SELECT KNR || '/' || bart FROM blutban1 WHERE AKTIV = -1 AND stat = '+++'"},
    // A determination done or withdrawn retires its waiting analyser orders with it.
    {"Analysenauftrag einer abgeschlossenen Bestimmung offen",
     "SELECT s.PNR || '/' || s.AUFNAHME || '/' || s.HEMORATEST FROM ASTMSamples s WHERE s.AKTIV = -1 AND s.ASTMSTATUS IN ('NEW', 'WAITR') "
     "AND s.HEMORATEST IN ('BGR', 'BGR2', 'BGRO50', 'BGRNB', 'BGRNB2') AND EXISTS (SELECT 1 FROM patbgr_a b WHERE RTRIM(b.pnr) = RTRIM(s.PNR) "
     "AND RTRIM(b.Aufnahme) = RTRIM(s.AUFNAHME)) AND NOT EXISTS (SELECT 1 FROM patbgr_a b WHERE RTRIM(b.pnr) = RTRIM(s.PNR) "
     "AND RTRIM(b.Aufnahme) = RTRIM(s.AUFNAHME) AND b.aktiv = -1 AND (b.code2 = 0 OR b.code2 IS NULL))"},
    // A site crossmatching a unit for several patients keeps it ready for each until one takes it.
    {"Konserve mehr als einem Patienten zur Ausgabe bereit",
     "SELECT knr || '/' || bart FROM konszu WHERE aktiv = -1 AND stat IN ('BER', 'BEE') AND NOT EXISTS (SELECT 1 FROM syspara "
     "WHERE BEZEICHNUN = 'MEHRFACHKREUZEN' AND AKTIV = -1 AND TRIM(WERT) = '1') GROUP BY knr, bart "
     "HAVING COUNT(DISTINCT RTRIM(pnr) || '/' || RTRIM(Aufnahme)) > 1"},
    // The issue marks the unit's current movement row with where it went ("AUSGABE" and the time).
    {"Konserve mehr als einmal ausgegeben",
     "SELECT knr || '/' || bart FROM konsbew WHERE aktiv = -1 AND vonwo LIKE 'AUSGABE%' GROUP BY knr, bart HAVING COUNT(*) > 1"},
    {"Ausgegebene Konserve ohne Ausgabebuchung",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND b.stat = 'AUS' AND NOT EXISTS "
     "(SELECT 1 FROM konsbew m WHERE m.knr = b.KNR AND m.bart = b.bart AND m.aktiv = -1 AND m.vonwo LIKE 'AUSGABE%')"},
    {"Konservenanforderung unter der Zahl ihrer zugeordneten Konserven",
     // The assignments counted once for all requests, not read again for each.
     "SELECT r.pnr || '/' || r.aufnahme || '/' || r.BART FROM Patkr_a r LEFT JOIN (SELECT RTRIM(pnr) AS p, RTRIM(Aufnahme) AS a, "
     "RTRIM(bart) AS b, COUNT(*) AS n FROM konszu WHERE aktiv = -1 AND stat IN ('RES', 'BER', 'BEE') "
     "GROUP BY RTRIM(pnr), RTRIM(Aufnahme), RTRIM(bart)) z ON z.p = RTRIM(r.pnr) AND z.a = RTRIM(r.aufnahme) AND z.b = RTRIM(r.BART) "
     "WHERE r.aktiv = -1 AND r.Kanz < COALESCE(z.n, 0)"},
    // The issue deletes the issued admission's assignment and releases the others': one still
    // standing for another admission means the unit went to a patient it was not prepared for.
    {"Ausgegebene Konserve einem anderen Patienten zugeordnet",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND b.stat IN ('AUS', 'AUE') AND EXISTS "
     "(SELECT 1 FROM konszu z WHERE z.knr = b.KNR AND z.bart = b.bart AND z.aktiv = -1 AND z.stat IN ('RES', 'BER', 'BEE') "
     "AND NOT (RTRIM(z.pnr) = RTRIM(b.Pnr) AND RTRIM(z.Aufnahme) = RTRIM(b.AUFNAHME)))"},
    // A transfusion is recorded only for a unit issued to that admission, whose movement row the
    // issue marked, or for one released to it in an emergency (found incompatible after), recorded
    // with its complication.
    {"Transfundierte Konserve ohne Ausgabe an ihre Aufnahme",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND b.stat = 'VER' AND NOT EXISTS "
     "(SELECT 1 FROM konsbew m WHERE m.knr = b.KNR AND m.bart = b.bart AND RTRIM(m.pnr) = RTRIM(b.Pnr) "
     "AND RTRIM(m.Aufnahme) = RTRIM(b.AUFNAHME) AND m.vonwo LIKE 'AUSGABE%') AND NOT (EXISTS "
     "(SELECT 1 FROM kr_anal k WHERE k.knr = b.KNR AND k.bart = b.bart AND RTRIM(k.pnr) = RTRIM(b.Pnr) "
     "AND RTRIM(k.Aufnahme) = RTRIM(b.AUFNAHME) AND k.aktiv = -2 AND k.KR_OK = 'O_KT') AND EXISTS "
     "(SELECT 1 FROM verabr_k v WHERE v.knr = b.KNR AND v.bart = b.bart AND RTRIM(v.pnr) = RTRIM(b.Pnr) "
     "AND RTRIM(v.aufnahme) = RTRIM(b.AUFNAHME) AND v.aktiv = -1 AND v.komplika = -1))"},
    // A due message goes only while its administration stands: a correction deletes the marks of the
    // record it undoes.
    {"Fällige Meldung einer Verabreichung, die nicht mehr besteht",
     "SELECT RTRIM(m.KNR) || '/' || RTRIM(m.BART) || '/' || RTRIM(m.MELDUNG) FROM KonsVerabMeldung m WHERE NOT EXISTS "
     "(SELECT 1 FROM verabr_k v WHERE RTRIM(v.knr) = RTRIM(m.KNR) AND RTRIM(v.bart) = RTRIM(m.BART) AND RTRIM(v.pnr) = RTRIM(m.PNR) "
     "AND RTRIM(v.aufnahme) = RTRIM(m.AUFNAHME) AND v.aktiv = -1)"},
    // One administration, one transfusion report: a second one not cancelled went twice.
    {"Zwei Transfusionsberichte für eine Verabreichung",
     "SELECT RTRIM(KNR) || '/' || RTRIM(BART) || '/' || RTRIM(PNR) || '/' || RTRIM(AUFNAHME) FROM LINDGAUKonserveVerab "
     "WHERE VALIDSTATUS = 'FERTIG' AND KNR IS NOT NULL AND PNR IS NOT NULL GROUP BY RTRIM(KNR), RTRIM(BART), RTRIM(PNR), RTRIM(AUFNAHME) HAVING COUNT(DISTINCT BEFUNDID) > 1"},
    // A report stands only for an administration that stands, while its cancellation waits (a row
    // naming it, or naming none, as kept before rows named their reports), or
    // beside its cancellation row marked for want of an archive id (such a report stays "FERTIG";
    // one with an id is cancelled, never marked).
    {"Transfusionsbericht ohne bestehende Verabreichung",
     "SELECT DISTINCT RTRIM(r.KNR) || '/' || RTRIM(r.BART) || '/' || RTRIM(r.PNR) || '/' || RTRIM(r.AUFNAHME) FROM LINDGAUKonserveVerab r "
     "WHERE r.VALIDSTATUS = 'FERTIG' AND r.KNR IS NOT NULL AND r.PNR IS NOT NULL AND NOT EXISTS (SELECT 1 FROM verabr_k v WHERE RTRIM(v.knr) = RTRIM(r.KNR) "
     "AND RTRIM(v.bart) = RTRIM(r.BART) AND RTRIM(v.pnr) = RTRIM(r.PNR) AND RTRIM(v.aufnahme) = RTRIM(r.AUFNAHME) AND v.aktiv = -1) "
     "AND NOT EXISTS (SELECT 1 FROM LINDGAUStornoVorgemerkt s WHERE RTRIM(s.KNR) = RTRIM(r.KNR) AND RTRIM(s.BART) = RTRIM(r.BART) "
     "AND RTRIM(s.PNR) = RTRIM(r.PNR) AND RTRIM(s.AUFNAHME) = RTRIM(r.AUFNAHME) "
     "AND (s.BEFUNDIDS IS NULL OR s.BEFUNDIDS LIKE '%\"' || RTRIM(r.BEFUNDID) || '\"%')) "
     "AND NOT (COALESCE(RTRIM(r.PORTWERKDOKID), '') = '' AND EXISTS (SELECT 1 FROM LINDGAUKonserveVerab c WHERE c.VALIDSTATUS = 'STORNO' AND c.ERRORNR = 'JA' AND RTRIM(c.KNR) = RTRIM(r.KNR) "
     "AND RTRIM(c.BART) = RTRIM(r.BART) AND RTRIM(c.PNR) = RTRIM(r.PNR) AND RTRIM(c.AUFNAHME) = RTRIM(r.AUFNAHME) AND c.BEGINNWANNEIN >= r.BEGINNWANNEIN))"},
    // A verdict the archive is owed its document for (at a site handing crossmatch documents over)
    // has its row, or its due mark until the crossmatch screen's next opening hands it over.
    {"Kreuzprobe ohne Archivdokument",
     "SELECT RTRIM(f.KNR) || '/' || RTRIM(f.BART) || '/' || RTRIM(f.PNR) || '/' || RTRIM(f.AUFNAHME) FROM ktstbef f "
     "WHERE (f.K_BEF IN ('VERTRÄGLICH', 'OHNE BEFUND') OR (f.K_BEF = 'OHNE KREUZTEST' AND COALESCE(f.NACHTEST, 0) <> -1)) "
     "AND (SELECT MAX(TRIM(WERT)) FROM syspara WHERE BEZEICHNUN = 'BEFUND_LINDGAU' AND AKTIV = -1) = '1' "
     "AND (SELECT MAX(TRIM(WERT)) FROM syspara WHERE BEZEICHNUN = 'LDGA_KT2KORVADOC_JA' AND AKTIV = -1) = '1' "
     "AND NOT EXISTS (SELECT 1 FROM LINDGAUKreuztest k WHERE RTRIM(k.KNR) = RTRIM(f.KNR) AND RTRIM(k.BART) = RTRIM(f.BART) "
     "AND RTRIM(k.PNR) = RTRIM(f.PNR) AND RTRIM(k.AUFNAHME) = RTRIM(f.AUFNAHME)) "
     "AND NOT EXISTS (SELECT 1 FROM LINDGAUKreuztestVorgemerkt m WHERE RTRIM(m.KNR) = RTRIM(f.KNR) AND RTRIM(m.BART) = RTRIM(f.BART) "
     "AND RTRIM(m.PNR) = RTRIM(f.PNR) AND RTRIM(m.AUFNAHME) = RTRIM(f.AUFNAHME))"},
    // A switch to another product (irradiation) moves the unit's stock, its history copy and the
    // rows that tie it to its patient together: none of them stays under the product it left.
    {"Konserve im Bestand unter dem Produkt, das sie verlassen hat",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND EXISTS (SELECT 1 FROM ban1old o "
     "WHERE o.KNR = b.KNR AND o.bart = b.bart AND o.stat = 'CHG')"},
    {"Zuordnung, Bewegung, Kreuzprobe oder Ausgabeliste einer Bestandskonserve unter ihrem früheren Produkt",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b, ban1old o WHERE b.AKTIV = -1 AND o.KNR = b.KNR AND o.stat = 'CHG' "
     "AND o.bart <> b.bart AND (EXISTS (SELECT 1 FROM konszu z WHERE z.knr = b.KNR AND z.bart = o.bart AND z.aktiv = -1 "
     "AND RTRIM(z.pnr) = RTRIM(b.Pnr) AND RTRIM(z.Aufnahme) = RTRIM(b.AUFNAHME)) OR EXISTS (SELECT 1 FROM konsbew m "
     "WHERE m.knr = b.KNR AND m.bart = o.bart AND m.aktiv = -1 AND RTRIM(m.pnr) = RTRIM(b.Pnr) "
     "AND RTRIM(m.Aufnahme) = RTRIM(b.AUFNAHME)) OR EXISTS (SELECT 1 FROM kr_anal k WHERE k.knr = b.KNR AND k.bart = o.bart "
     "AND k.aktiv = -1 AND RTRIM(k.pnr) = RTRIM(b.Pnr) AND RTRIM(k.Aufnahme) = RTRIM(b.AUFNAHME)) OR EXISTS (SELECT 1 "
     "FROM blutaust a WHERE a.KNR = b.KNR AND a.Bart = o.bart AND RTRIM(a.Pnr) = RTRIM(b.Pnr) "
     "AND RTRIM(a.Aufnahme) = RTRIM(b.AUFNAHME))) GROUP BY b.KNR, b.bart"},
    {"Konservenanforderung mit negativer Restzahl",
     "SELECT pnr || '/' || aufnahme || '/' || BART FROM Patkr_a WHERE aktiv = -1 AND K_rest < 0"},
    {"Patientennummernzähler unter einer vergebenen Nummer",
     "SELECT p.pnr FROM patstamm p WHERE LENGTH(p.pnr) = 8 AND NOT EXISTS (SELECT 1 FROM patnr n "
     "WHERE n.BJJMM = SUBSTR(p.pnr, 1, 5) AND n.LFDNR >= CAST(SUBSTR(p.pnr, 6, 3) AS INTEGER)) AND EXISTS "
     "(SELECT 1 FROM patnr m WHERE m.BJJMM = SUBSTR(p.pnr, 1, 5))"},
    // The running number of the blood-group orders is drawn from the queue and the day's work list.
    {"Laufende Nummer eines Blutgruppenauftrags bei mehr als einer Aufnahme",
     "SELECT CAST(lfdnr AS VARCHAR(10)) FROM patein WHERE lfdnr > 0 GROUP BY lfdnr "
     "HAVING COUNT(DISTINCT RTRIM(pnr) || '/' || RTRIM(Aufnahme)) > 1"},
    {"Laufende Nummer der Blutgruppenarbeitsliste eines Tages bei mehr als einer Aufnahme",
     "SELECT ANFDAT || '/' || CAST(lfdnr AS VARCHAR(10)) FROM bgr_az WHERE aktiv <> 0 AND lfdnr > 0 GROUP BY ANFDAT, lfdnr "
     "HAVING COUNT(DISTINCT RTRIM(pnr) || '/' || RTRIM(aufnahme)) > 1"},
    // A DiaMed number names one patient's samples on the analyser: drawn once, whether its row is
    // active or not.
    {"DiaMed-Nummer eines Tages mehr als einmal in der Blutgruppenarbeitsliste",
     "SELECT lfdnr FROM bgr_arbeitsplatzliste WHERE lfdnr IS NOT NULL AND TRIM(lfdnr) <> '' GROUP BY lfdnr HAVING COUNT(*) > 1"},
    // An analyser order or result is a sample row and its detail row: a result row alone would
    // answer the takeover "Kein Result vorhanden" and could not be sent again.
    {"Analysenauftrag oder -ergebnis ohne Detailzeile",
     "SELECT s.PNR || '/' || s.AUFNAHME || '/' || s.HEMORATEST || '/' || COALESCE(s.KNR, '') FROM ASTMSamples s WHERE s.AKTIV = -1 "
     "AND NOT EXISTS (SELECT 1 FROM ASTMSampleDetail d WHERE d.AKTIV = -1 AND d.PNR = s.PNR AND d.AUFNAHME = s.AUFNAHME "
     "AND d.HEMORATEST = s.HEMORATEST AND COALESCE(TRIM(d.KNR), '') = COALESCE(TRIM(s.KNR), ''))"},
    {"Tagesnummernzähler unter einer vergebenen Tagesnummer",
     "SELECT d.TAGESNUMM FROM Patdat d, lfdnr l WHERE l.Aktiv = -1 AND LENGTH(TRIM(d.TAGESNUMM)) = 11 "
     "AND SUBSTR(d.TAGESNUMM, 1, 8) = TRIM(l.DATUM) AND d.TAGESNUMM > TRIM(l.LFDNR)"},
    // A transferred DiaMed card is archived and removed in one step.
    {"DiaMed-Karte zugleich offen und übertragen",
     "SELECT DISTINCT TRIM(e.kartennr) FROM DiaErg e WHERE EXISTS (SELECT 1 FROM DIAE1OLD o WHERE o.KARTENNR = TRIM(e.kartennr))"},
    // A transfusion report's cancellation row names the report by its archive id; the row and the
    // report's mark are written together.
    {"Stornierter Transfusionsbericht ohne Stornozeile",
     "SELECT r.BEFUNDID FROM LINDGAUKonserveVerab r WHERE r.VALIDSTATUS = 'FERTIGS' AND NOT EXISTS "
     "(SELECT 1 FROM LINDGAUKonserveVerab s WHERE s.VALIDSTATUS = 'STORNO' AND RTRIM(s.ERRORTEXT) = RTRIM(r.PORTWERKDOKID) "
     "AND RTRIM(s.KNR) = RTRIM(r.KNR) AND RTRIM(s.BART) = RTRIM(r.BART))",
     "SELECT r.BEFUNDID FROM LINDGAUKonserveVerab r WHERE r.VALIDSTATUS = 'FERTIGS' AND (r.PORTWERKDOKID IS NULL OR r.KNR IS NULL "
     "OR r.BART IS NULL OR (RTRIM(r.PORTWERKDOKID), RTRIM(r.KNR), RTRIM(r.BART)) NOT IN (SELECT RTRIM(s.ERRORTEXT), RTRIM(s.KNR), "
     "RTRIM(s.BART) FROM LINDGAUKonserveVerab s WHERE s.VALIDSTATUS = 'STORNO' AND s.ERRORTEXT IS NOT NULL AND s.KNR IS NOT NULL "
     "AND s.BART IS NOT NULL))"},
    {"Stornozeile eines Transfusionsberichts ohne stornierten Bericht",
     "SELECT s.BEFUNDID FROM LINDGAUKonserveVerab s WHERE s.VALIDSTATUS = 'STORNO' AND (s.ERRORNR IS NULL OR s.ERRORNR <> 'JA') "
     "AND NOT EXISTS (SELECT 1 FROM LINDGAUKonserveVerab r WHERE r.VALIDSTATUS = 'FERTIGS' "
     "AND RTRIM(r.PORTWERKDOKID) = RTRIM(s.ERRORTEXT) AND RTRIM(r.KNR) = RTRIM(s.KNR) AND RTRIM(r.BART) = RTRIM(s.BART))",
     "SELECT s.BEFUNDID FROM LINDGAUKonserveVerab s WHERE s.VALIDSTATUS = 'STORNO' AND (s.ERRORNR IS NULL OR s.ERRORNR <> 'JA') "
     "AND (s.ERRORTEXT IS NULL OR s.KNR IS NULL OR s.BART IS NULL OR (RTRIM(s.ERRORTEXT), RTRIM(s.KNR), RTRIM(s.BART)) NOT IN "
     "(SELECT RTRIM(r.PORTWERKDOKID), RTRIM(r.KNR), RTRIM(r.BART) FROM LINDGAUKonserveVerab r WHERE r.VALIDSTATUS = 'FERTIGS' "
     "AND r.PORTWERKDOKID IS NOT NULL AND r.KNR IS NOT NULL AND r.BART IS NOT NULL))"},
    // An order's header and its positions are written together, under the next free number.
    {"Bestellnummer mehrfach vergeben", "SELECT CAST(bnr AS VARCHAR(12)) FROM b_header GROUP BY bnr HAVING COUNT(*) > 1"},
    {"Bestellung ohne Positionen",
     "SELECT CAST(h.bnr AS VARCHAR(12)) FROM b_header h WHERE NOT EXISTS (SELECT 1 FROM b_pos p WHERE p.bnr = h.bnr)"},
    {"EDI-Dateinummer mehrfach vergeben",
     "SELECT art || '/' || CAST(nr AS VARCHAR(12)) FROM edidatei GROUP BY art, nr HAVING COUNT(*) > 1"},
    // A reagent lot's running number is drawn under the table's lock, by a new lot and by an extension.
    {"Laufende Nummer eines Reagenzes mehrfach vergeben",
     "SELECT CAST(lfdnr AS VARCHAR(10)) FROM produkt WHERE lfdnr IS NOT NULL GROUP BY lfdnr HAVING COUNT(*) > 1"},
    // The emergency service of a unit is billed once per admission, also from two workstations.
    {"Notfall-Leistung einer Konserve mehrfach verrechnet",
     "SELECT e.pnr || '/' || e.aufnahme || '/' || e.knr FROM patend e WHERE e.aktiv = -1 AND e.indikation IN "
     "(SELECT r.ref_nr FROM ref_leistung r WHERE r.kurzbez = 'NOTTRANS' AND r.aktiv = -1) GROUP BY e.pnr, e.aufnahme, e.knr "
     "HAVING COUNT(*) > 1"},
    // The instrument server files each result under the one order it answers, and that order once.
    {"Analysenergebnis mehrfach je Auftrag",
     "SELECT COALESCE(KISNR, '') || '/' || HEMORATEST || '/' || COALESCE(KNR, '') FROM ASTMSamples WHERE ASTMSTATUS = 'RESULT' "
     "AND AKTIV = -1 GROUP BY COALESCE(KISNR, ''), HEMORATEST, COALESCE(KNR, '') HAVING COUNT(*) > 1"},
    // A run its analyser corrected before anyone took it over is taken by no reading.
    {"Analysenergebnis übernommen, das der Analysator vorher korrigiert hatte",
     "SELECT s.PNR || '/' || s.HEMORATEST || '/' || COALESCE(s.KISNR, '') || '/' || s.WANNEIN FROM ASTMSamples s WHERE "
     "s.ASTMSTATUS = 'RESOK' AND EXISTS (SELECT 1 FROM ASTMSampleDetail k WHERE k.DETAILSTATUS = 'KORR' AND TRIM(k.PNR) = TRIM(s.PNR) "
     "AND TRIM(k.HEMORATEST) = TRIM(s.HEMORATEST) AND TRIM(k.KISNR) = TRIM(s.KISNR) AND TRIM(k.WANNEIN) = TRIM(s.WANNEIN) "
     "AND COALESCE(TRIM(k.KNR), '') = COALESCE(TRIM(s.KNR), '') AND k.WannEinErg < s.WannEinErg)"},
    // An AutoVue run is kept once, by its patient identifier and the digest of its records: a second
    // reading of it, or a second unit's crossmatch, is the person's own determination, never a second taken over.
    {"AutoVue-Lauf zweimal übernommen",
     "SELECT TRIM(HEMORATEST) || '/' || TRIM(KISNR) || '/' || TRIM(SENDERID) FROM ASTMSamples WHERE HEMORATEST IN ('AUTOVUE', 'AUTOVUEKP') "
     "AND ASTMSTATUS = 'RESOK' AND AKTIV = -1 GROUP BY TRIM(HEMORATEST), TRIM(KISNR), TRIM(SENDERID) HAVING COUNT(*) > 1"},
    // The unit history is rebuilt whole, one rebuild at a time: two rebuilds mixed would list a
    // unit's row for a patient twice.
    {"Konserve mehr als einmal in der Konservenhistorie",
     "SELECT knr || '/' || bart || '/' || COALESCE(pnr, '') || '/' || COALESCE(aufnahme, '') FROM kons_gesamt_info "
     "GROUP BY knr, bart, COALESCE(pnr, ''), COALESCE(aufnahme, '') HAVING COUNT(*) > 1"},
    // Shared rows decided under their lock: a hand-over files one open antibody request, a
    // released or taken-back unit keeps no valid issue, a replaced row leaves one current version.
    {"Offene Antikörperuntersuchung mehrfach je Aufnahme",
     "SELECT pnr || '/' || aufnahme FROM ak_befun WHERE aktiv = -1 AND code IS NULL GROUP BY pnr, aufnahme HAVING COUNT(*) > 1"},
    {"Freie Konserve mit gültiger Ausgabebuchung",
     "SELECT b.KNR || '/' || b.bart FROM blutban1 b WHERE b.AKTIV = -1 AND (b.stat IS NULL OR TRIM(b.stat) = '') AND EXISTS "
     "(SELECT 1 FROM konsbew m WHERE m.knr = b.KNR AND m.bart = b.bart AND m.aktiv = -1 AND m.vonwo LIKE 'AUSGABE%')"},
    {"Eigenblutspende mit mehr als einer gültigen Zeile",
     "SELECT pnr || '/' || aufnahme || '/' || TRIM(knr) FROM eigspend WHERE aktiv = -1 GROUP BY pnr, aufnahme, TRIM(knr) "
     "HAVING COUNT(*) > 1"},
    {"Analysenergebnis mit mehr als einer gültigen Zeile",
     "SELECT pnr || '/' || aufnahme || '/' || ananr FROM anaerg WHERE aktiv = -1 GROUP BY pnr, aufnahme, ananr, probenr "
     "HAVING COUNT(*) > 1"},
    {"Eigenblut-Zwischenfall mit mehr als einer gültigen Zeile",
     "SELECT pnr || '/' || aufnahme FROM eigzw WHERE aktiv = -1 GROUP BY pnr, aufnahme HAVING COUNT(*) > 1"},
    // Lab values are written inside the admission's unit of work, under the number stored.
    {"Laborwert ohne Aufnahme",
     "SELECT r.Pnr || '/' || r.Aufnahme FROM rb_daten r WHERE r.Aktiv = -1 AND NOT EXISTS (SELECT 1 FROM Patdat d "
     "WHERE RTRIM(d.pnr) = RTRIM(r.Pnr) AND RTRIM(d.aufnahme) = RTRIM(r.Aufnahme) AND d.aktiv = -1)",
     "SELECT r.Pnr || '/' || r.Aufnahme FROM rb_daten r WHERE r.Aktiv = -1 AND (r.Pnr IS NULL OR r.Aufnahme IS NULL OR "
     "(RTRIM(r.Pnr), RTRIM(r.Aufnahme)) NOT IN (SELECT RTRIM(d.pnr), RTRIM(d.aufnahme) FROM Patdat d WHERE d.aktiv = -1 "
     "AND d.pnr IS NOT NULL AND d.aufnahme IS NOT NULL))"},
    // The hospital number decides who a person is: two patients with one number are one too many.
    // Numbers and cases are compared as the person gate compares them: trimmed, in upper case.
    {"KIS-Patientennummer (LIC) bei mehr als einem Patienten",
     "SELECT UPPER(TRIM(dvnr1)) FROM patstamm WHERE aktiv = -1 AND dvnr1 IS NOT NULL AND TRIM(dvnr1) <> '' GROUP BY UPPER(TRIM(dvnr1)) "
     "HAVING COUNT(DISTINCT pnr) > 1"},
    // A queued new patient's number is hers before her master row is written.
    {"KIS-Patientennummer eines wartenden Neupatienten bei einem anderen Patienten",
     "SELECT DISTINCT q.pnr || '/' || TRIM(q.LIC) FROM patein q WHERE q.aktiv = -1 AND q.LIC IS NOT NULL AND TRIM(q.LIC) <> '' "
     "AND NOT EXISTS (SELECT 1 FROM patstamm m WHERE m.pnr = q.pnr AND m.aktiv = -1) "
     "AND (EXISTS (SELECT 1 FROM patstamm p WHERE p.aktiv = -1 AND p.pnr <> q.pnr AND TRIM(p.dvnr1) <> '' "
     "AND UPPER(TRIM(p.dvnr1)) = UPPER(TRIM(q.LIC))) "
     "OR EXISTS (SELECT 1 FROM patein o WHERE o.aktiv = -1 AND o.pnr <> q.pnr AND TRIM(o.LIC) <> '' "
     "AND UPPER(TRIM(o.LIC)) = UPPER(TRIM(q.LIC))))"},
    // A case is one hospital patient's: an admission under it belongs to the patient carrying a
    // number its feed rows carried, the feed's active rows of it carry one number, and its
    // admissions and SAP orders are of that one patient ("0" stands for no case).
    {"Fall bei Aufnahmen mehrerer Patienten",
     "SELECT UPPER(TRIM(kisnr)) FROM Patdat WHERE aktiv = -1 AND kisnr IS NOT NULL AND LTRIM(TRIM(kisnr), '0') <> '' "
     "GROUP BY UPPER(TRIM(kisnr)) HAVING COUNT(DISTINCT TRIM(pnr)) > 1"},
    {"KIS-Fall mehreren KIS-Patienten zugeordnet",
     "SELECT UPPER(TRIM(MAC)) FROM InPat WHERE Aktiv = -1 AND MAC IS NOT NULL AND TRIM(MAC) <> '' AND LIC IS NOT NULL "
     "AND TRIM(LIC) <> '' GROUP BY UPPER(TRIM(MAC)) HAVING COUNT(DISTINCT UPPER(TRIM(LIC))) > 1"},
    // Whose a case is, as the gate reads it: the number of its newest active row carrying one, else
    // of its newest row carrying one (a case the feed retired stays its patient's). A patient
    // carrying another number, or none while another patient carries the case's, is not its patient.
    {"Aufnahme unter dem Fall eines anderen KIS-Patienten",
     // Each case's owner found once for all its admissions (most share a few cases, "0" above all),
     // not looked up and sorted again for each admission.
     "SELECT x.pnr || '/' || x.aufnahme FROM (SELECT d.pnr, d.aufnahme, UPPER(TRIM(COALESCE(p.dvnr1, ''))) AS own, o.lic AS caseowner "
     "FROM Patdat d JOIN patstamm p ON p.pnr = d.pnr AND p.aktiv = -1 JOIN (SELECT q.k, q.lic FROM (SELECT UPPER(TRIM(i.MAC)) AS k, "
     "UPPER(TRIM(i.LIC)) AS lic, ROW_NUMBER() OVER (PARTITION BY UPPER(TRIM(i.MAC)) ORDER BY CASE WHEN i.Aktiv = -1 THEN 0 ELSE 1 END, "
     "COALESCE(TRIM(i.wannein), '') DESC, LENGTH(TRIM(i.IntPatPK)) DESC, TRIM(i.IntPatPK) DESC) AS r FROM InPat i "
     "WHERE i.MAC IS NOT NULL AND i.LIC IS NOT NULL AND TRIM(i.LIC) <> '' AND UPPER(TRIM(i.MAC)) IN (SELECT UPPER(TRIM(c.kisnr)) "
     "FROM Patdat c WHERE c.aktiv = -1 AND c.kisnr IS NOT NULL)) q WHERE q.r = 1) o ON o.k = UPPER(TRIM(d.kisnr)) "
     "WHERE d.aktiv = -1 AND d.kisnr IS NOT NULL AND TRIM(d.kisnr) <> '') x WHERE ((x.own <> '' AND x.own <> x.caseowner) OR (x.own = '' AND "
     "(EXISTS (SELECT 1 FROM patstamm o WHERE o.aktiv = -1 AND o.pnr <> x.pnr AND TRIM(o.dvnr1) <> '' "
     "AND UPPER(TRIM(o.dvnr1)) = x.caseowner) "
     "OR EXISTS (SELECT 1 FROM patein q WHERE q.aktiv = -1 AND q.pnr <> x.pnr AND TRIM(q.LIC) <> '' "
     "AND UPPER(TRIM(q.LIC)) = x.caseowner AND NOT EXISTS (SELECT 1 FROM patstamm m WHERE m.pnr = q.pnr AND m.aktiv = -1)))))"},
    // One number or case, two spellings: the gate takes them for one, a peer or a search by text
    // may not (current masters and queued new patients; current admissions and the feed's active rows).
    {"KIS-Patientennummer in zwei Schreibweisen",
     "SELECT 'LIC ' || n.k FROM (SELECT UPPER(TRIM(dvnr1)) AS k, TRIM(dvnr1) AS v FROM patstamm WHERE aktiv = -1 "
     "AND dvnr1 IS NOT NULL AND TRIM(dvnr1) <> '' UNION SELECT UPPER(TRIM(LIC)), TRIM(LIC) FROM patein WHERE aktiv = -1 "
     "AND LIC IS NOT NULL AND TRIM(LIC) <> '') n GROUP BY n.k HAVING COUNT(DISTINCT n.v) > 1 "
     "UNION SELECT 'Fall ' || c.k FROM (SELECT UPPER(TRIM(kisnr)) AS k, TRIM(kisnr) AS v FROM Patdat WHERE aktiv = -1 "
     "AND kisnr IS NOT NULL AND TRIM(kisnr) <> '' UNION SELECT UPPER(TRIM(MAC)), TRIM(MAC) FROM InPat WHERE Aktiv = -1 "
     "AND MAC IS NOT NULL AND TRIM(MAC) <> '') c GROUP BY c.k HAVING COUNT(DISTINCT c.v) > 1"},
    {"SAP-Auftrag auf der Aufnahme eines anderen Patienten",
     "SELECT TRIM(s.orderid) || '/' || d.pnr || '/' || d.aufnahme FROM SAPANF s, Patdat d, patstamm p "
     "WHERE s.fallnummer IS NOT NULL AND TRIM(s.fallnummer) <> '' AND UPPER(TRIM(d.kisnr)) = UPPER(TRIM(s.fallnummer)) "
     "AND d.aktiv = -1 AND p.pnr = d.pnr AND p.aktiv = -1 AND s.patid IS NOT NULL AND TRIM(s.patid) <> '' AND p.dvnr1 IS NOT NULL "
     "AND TRIM(p.dvnr1) <> '' AND UPPER(TRIM(s.patid)) <> UPPER(TRIM(p.dvnr1))"},
    // A delivery file's lines of one unit are refused together, and the takeover closes the
    // marked line alone: two open ones leave the unit's group to chance.
    {"Zwei offene Lieferdatei-Zeilen einer Konservennummer und Blutart",
     "SELECT knr || '/' || bart FROM konsein WHERE aktiv = -1 GROUP BY knr, bart HAVING COUNT(*) > 1"},
    // The issue refuses an expired unit. Dates are read in either stored form.
    {"Konserve nach ihrem Verfall ausgegeben",
     "SELECT u.KNR || '/' || u.bart FROM (SELECT KNR, bart, abldat FROM blutban1 WHERE AKTIV = -1 AND stat IN ('AUS', 'AUE', 'VER') "
     "UNION SELECT KNR, bart, abldat FROM ban1old WHERE AKTIV = -1 AND stat IN ('AUS', 'AUE', 'VER')) u, konsbew m "
     "WHERE m.knr = u.KNR AND m.bart = u.bart AND m.vonwo LIKE 'AUSGABE%' AND LENGTH(TRIM(u.abldat)) = 10 "
     "AND LENGTH(TRIM(m.ausdat)) = 10 AND "
     "(CASE WHEN SUBSTR(TRIM(m.ausdat), 3, 1) = '.' THEN SUBSTR(TRIM(m.ausdat), 7, 4) || '.' || SUBSTR(TRIM(m.ausdat), 4, 2) || '.' "
     "|| SUBSTR(TRIM(m.ausdat), 1, 2) ELSE TRIM(m.ausdat) END) > "
     "(CASE WHEN SUBSTR(TRIM(u.abldat), 3, 1) = '.' THEN SUBSTR(TRIM(u.abldat), 7, 4) || '.' || SUBSTR(TRIM(u.abldat), 4, 2) || '.' "
     "|| SUBSTR(TRIM(u.abldat), 1, 2) ELSE TRIM(u.abldat) END) GROUP BY u.KNR, u.bart"},
    // A unit's expiry is its stock row's: a reservation or the issue list showing another day
    // would let a person or a print vouch for a date the issue refuses. Dates in either form.
    // The dates' lengths are judged with the pair, not on each side: the server guesses a handful
    // of rows for a length condition on one side and then compares every row with every other.
    // On the file the stock's trimmed keys and dates go into one list that SQLite indexes for the
    // statement (rows alike kept once: a reservation's unit breaks the rule or not whatever their
    // number); joined on the trimmed columns themselves, each reservation read the whole stock.
    {"Ablaufdatum einer Reservierung oder Ausgabeliste weicht vom Bestand ab",
     "SELECT c.knr || '/' || c.bart FROM (SELECT knr, bart, abldat FROM konszu WHERE aktiv = -1 UNION ALL "
     "SELECT KNR, Bart, Abldatum FROM blutaust WHERE COALESCE(Name, '') <> '***') c, blutban1 b "
     "WHERE TRIM(b.KNR) = TRIM(c.knr) AND TRIM(b.bart) = TRIM(c.bart) AND b.AKTIV = -1 AND "
     "CASE WHEN LENGTH(TRIM(c.abldat)) = 10 AND LENGTH(TRIM(b.abldat)) = 10 THEN "
     "(CASE WHEN SUBSTR(TRIM(c.abldat), 3, 1) = '.' THEN SUBSTR(TRIM(c.abldat), 7, 4) || '.' || SUBSTR(TRIM(c.abldat), 4, 2) || '.' "
     "|| SUBSTR(TRIM(c.abldat), 1, 2) ELSE TRIM(c.abldat) END) <> "
     "(CASE WHEN SUBSTR(TRIM(b.abldat), 3, 1) = '.' THEN SUBSTR(TRIM(b.abldat), 7, 4) || '.' || SUBSTR(TRIM(b.abldat), 4, 2) || '.' "
     "|| SUBSTR(TRIM(b.abldat), 1, 2) ELSE TRIM(b.abldat) END) ELSE 1 = 0 END GROUP BY c.knr, c.bart",
     "WITH b AS MATERIALIZED (SELECT DISTINCT TRIM(KNR) AS k, TRIM(bart) AS t, abldat FROM blutban1 WHERE AKTIV = -1) "
     "SELECT c.knr || '/' || c.bart FROM (SELECT knr, bart, abldat FROM konszu WHERE aktiv = -1 UNION ALL "
     "SELECT KNR, Bart, Abldatum FROM blutaust WHERE COALESCE(Name, '') <> '***') c, b "
     "WHERE b.k = TRIM(c.knr) AND b.t = TRIM(c.bart) AND "
     "CASE WHEN LENGTH(TRIM(c.abldat)) = 10 AND LENGTH(TRIM(b.abldat)) = 10 THEN "
     "(CASE WHEN SUBSTR(TRIM(c.abldat), 3, 1) = '.' THEN SUBSTR(TRIM(c.abldat), 7, 4) || '.' || SUBSTR(TRIM(c.abldat), 4, 2) || '.' "
     "|| SUBSTR(TRIM(c.abldat), 1, 2) ELSE TRIM(c.abldat) END) <> "
     "(CASE WHEN SUBSTR(TRIM(b.abldat), 3, 1) = '.' THEN SUBSTR(TRIM(b.abldat), 7, 4) || '.' || SUBSTR(TRIM(b.abldat), 4, 2) || '.' "
     "|| SUBSTR(TRIM(b.abldat), 1, 2) ELSE TRIM(b.abldat) END) ELSE 1 = 0 END GROUP BY c.knr, c.bart"},
    // A delivery line closes only with its unit in stock: a bag whose save stored nothing keeps its line.
    {"Geschlossene Lieferdatei-Zeile ohne Konserve",
     "SELECT k.knr || '/' || k.bart FROM konsein k WHERE k.aktiv = 0 AND NOT EXISTS "
     "(SELECT 1 FROM blutban1 b WHERE b.KNR = k.knr AND b.bart = k.bart) AND NOT EXISTS "
     "(SELECT 1 FROM ban1old o WHERE o.KNR = k.knr AND o.bart = k.bart)"},
    // The issue gate refuses a crossmatch past its validity (one made elsewhere runs to its own date).
    {"Konserve nach Ablauf ihrer Kreuzprobe ausgegeben",
     "SELECT m.knr || '/' || m.bart FROM konsbew m, blutart a WHERE m.vonwo LIKE 'AUSGABE%' AND m.ausdat IS NOT NULL "
     "AND LENGTH(TRIM(m.ausdat)) = 10 AND (m.Status IS NULL OR TRIM(m.Status) <> 'FK') AND a.blutart = m.bart AND a.aktiv = -1 "
     "AND a.KR_TEST = -1 AND (a.EIGENBLUT IS NULL OR a.EIGENBLUT <> -1) AND (m.aladat IS NULL OR LENGTH(TRIM(m.aladat)) <> 10 OR "
     "(CASE WHEN SUBSTR(TRIM(m.ausdat), 3, 1) = '.' THEN SUBSTR(TRIM(m.ausdat), 7, 4) || '.' || SUBSTR(TRIM(m.ausdat), 4, 2) || '.' || SUBSTR(TRIM(m.ausdat), 1, 2) ELSE TRIM(m.ausdat) END) > (CASE WHEN SUBSTR(TRIM(m.aladat), 3, 1) = '.' THEN SUBSTR(TRIM(m.aladat), 7, 4) || '.' || SUBSTR(TRIM(m.aladat), 4, 2) || '.' || SUBSTR(TRIM(m.aladat), 1, 2) ELSE TRIM(m.aladat) END)) GROUP BY m.knr, m.bart"},
    {"Ausgegebene Konserve ohne verträgliche Kreuzprobe oder Freigabe",
     "SELECT m.knr || '/' || m.bart FROM konsbew m, blutart a WHERE m.vonwo LIKE 'AUSGABE%' AND m.ausdat IS NOT NULL "
     "AND (m.Status IS NULL OR TRIM(m.Status) <> 'FK') AND a.blutart = m.bart AND a.aktiv = -1 AND a.KR_TEST = -1 "
     "AND (a.EIGENBLUT IS NULL OR a.EIGENBLUT <> -1) AND NOT EXISTS (SELECT 1 FROM kr_anal k WHERE k.pnr = m.pnr "
     "AND k.aufnahme = m.aufnahme AND k.knr = m.knr AND k.bart = m.bart AND TRIM(k.KR_OK) IN ('JA', 'O_KT', 'OB')) "
     "GROUP BY m.knr, m.bart"},
    // A unit is deleted only when no patient holds it.
    {"Zuordnung einer gelöschten Konserve",
     "SELECT z.knr || '/' || z.bart FROM konszu z WHERE z.aktiv = -1 AND z.stat IN ('RES', 'BER', 'BEE') AND NOT EXISTS "
     "(SELECT 1 FROM blutban1 b WHERE b.KNR = z.knr AND b.bart = z.bart AND b.AKTIV = -1) AND NOT EXISTS "
     "(SELECT 1 FROM ban1old o WHERE o.KNR = z.knr AND o.bart = z.bart)"},
    // A reservation counts on the request it was chosen for: that request stands while it does.
    {"Reservierung ohne die Anforderung, der sie dient",
     "SELECT z.knr || '/' || z.bart || ' ' || TRIM(z.anfbart) FROM konszu z WHERE z.aktiv = -1 AND z.anfbart IS NOT NULL "
     "AND TRIM(z.anfbart) <> '' AND NOT EXISTS (SELECT 1 FROM patkr_a p WHERE p.pnr = z.pnr AND p.Aufnahme = z.Aufnahme "
     "AND RTRIM(p.BART) = RTRIM(z.anfbart) AND p.aktiv = -1)"},
    // A count moves by its units only: never above the units requested (below none left is the
    // negative count's rule).
    {"Anforderungszähler außerhalb seiner Grenzen",
     "SELECT TRIM(pnr) || '/' || TRIM(Aufnahme) || ' ' || TRIM(BART) FROM patkr_a WHERE aktiv = -1 AND K_rest > Kanz"},
    // A document goes to the archive only with what it vouches for: the patient it names, found again.
    {"Archivzeile OPEN ohne Name, Geburtsdatum oder AZ",
     "SELECT BEFUNDID FROM LINDGAUKonserveVerab WHERE SENDESTATUS = 'OPEN' AND (ERRORNR IS NULL OR ERRORNR <> 'JA') "
     "AND (NAME IS NULL OR TRIM(NAME) = '' OR GEBDAT IS NULL OR TRIM(GEBDAT) = '' OR AZ IS NULL OR TRIM(AZ) = '') "
     "UNION SELECT BEFUNDID FROM LINDGAUKreuztest WHERE SENDESTATUS = 'OPEN' AND (ERRORNR IS NULL OR ERRORNR <> 'JA') "
     "AND (NAME IS NULL OR TRIM(NAME) = '' OR GEBDAT IS NULL OR TRIM(GEBDAT) = '' OR AZ IS NULL OR TRIM(AZ) = '') "
     // The blood-group finding shows a head the master did not give as dashes.
     "UNION SELECT BEFUNDID FROM LINDGAUBefundHeader WHERE SENDESTATUS = 'OPEN' AND (ERRORNR IS NULL OR ERRORNR <> 'JA') "
     "AND (NAME IS NULL OR TRIM(REPLACE(REPLACE(NAME, '-', ''), '.', '')) = '' OR GEBDAT IS NULL "
     "OR TRIM(REPLACE(REPLACE(GEBDAT, '-', ''), '.', '')) = '' OR AZ IS NULL OR TRIM(AZ) = '')"},
    // Each document its own id: two rows under one id share their PDF.
    {"Archivdokumente unter gleicher BEFUNDID",
     "SELECT BEFUNDID FROM LINDGAUKonserveVerab GROUP BY BEFUNDID HAVING COUNT(*) > 1 "
     "UNION SELECT BEFUNDID FROM LINDGAUKreuztest GROUP BY BEFUNDID HAVING COUNT(*) > 1"},
    // The D part of a formula (characters 6-7) never contradicts the sign ("dd" with "+", "D." with "-").
    {"Rh-Formel widerspricht dem Rhesusfaktor",
     "SELECT pnr FROM patstamm WHERE aktiv = -1 AND ((SUBSTR(Bgr, 3, 1) = '+' AND SUBSTR(Bgr, 6, 2) = 'dd') "
     "OR (SUBSTR(Bgr, 3, 1) = '-' AND SUBSTR(Bgr, 6, 2) = 'D.')) UNION SELECT pnr || '/' || aufnahme FROM patbgr_a "
     "WHERE aktiv = -1 AND code2 > 0 AND ((SUBSTR(BGR, 3, 1) = '+' AND SUBSTR(BGR, 6, 2) = 'dd') "
     "OR (SUBSTR(BGR, 3, 1) = '-' AND SUBSTR(BGR, 6, 2) = 'D.'))"},
    // A group is confirmed by a second person's reading; the same person confirms only on a
    // one-reading road: an Rh-formula row, the archive's group, an acute admission, a further
    // admission of a site with one reading.
    {"Blutgruppe von der Person der Ersteingabe bestätigt",
     "SELECT b.pnr || '/' || b.aufnahme FROM patbgr_a b WHERE b.aktiv = -1 AND b.code2 = b.code1 AND b.code2 NOT IN (0, -9999) "
     "AND (b.AB0D3 IS NULL OR b.AB0D3 <> 'RH') AND (b.Intpatbgr IS NULL OR b.Intpatbgr NOT LIKE '%FROMKORVADOC') "
     "AND NOT EXISTS (SELECT 1 FROM Patdat d WHERE d.pnr = b.pnr AND d.aufnahme = b.aufnahme AND d.akut <> 0) "
     "AND (TRIM(b.aufnahme) = '0001' OR COALESCE((SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'BGR_KONTROLLE_ANZ_EINGABEN' "
     "AND AKTIV = -1), '2') <> '1')"},
    {"Bestätigte Blutgruppe ohne Ersteingabe",
     "SELECT pnr || '/' || aufnahme FROM patbgr_a WHERE aktiv = -1 AND code2 IS NOT NULL AND code2 NOT IN (0, -9999) "
     "AND (code1 IS NULL OR code1 IN (0, -9999)) AND (AB0D3 IS NULL OR AB0D3 <> 'RH')"},
    // A master that took a first reading (units selected on it) keeps it only while a confirmation stands for it.
    {"Blutgruppe im Patientenstamm nur aus einer zurückgenommenen Ersteingabe",
     "SELECT p.pnr FROM patstamm p WHERE p.aktiv = -1 AND SUBSTR(p.Bgr, 1, 2) IN ('A ', 'B ', 'AB', '0 ') "
     "AND SUBSTR(p.Bgr, 3, 1) IN ('+', '-') AND EXISTS (SELECT 1 FROM patbgr_a w WHERE w.pnr = p.pnr AND w.aktiv = 0 "
     "AND w.code1 IS NOT NULL AND w.code1 NOT IN (0, -9999) AND (w.code2 IS NULL OR w.code2 IN (0, -9999)) "
     "AND SUBSTR(w.BGR, 1, 3) = SUBSTR(p.Bgr, 1, 3)) AND NOT EXISTS (SELECT 1 FROM patbgr_a c WHERE c.pnr = p.pnr "
     "AND c.aktiv = -1 AND c.code2 IS NOT NULL AND c.code2 NOT IN (0, -9999) AND SUBSTR(c.BGR, 1, 3) = SUBSTR(p.Bgr, 1, 3))"},
    // The feed writes one current row per case (where its identity index is missing).
    {"KIS-Fall mit mehr als einer gültigen Zeile",
     "SELECT TRIM(MAC) FROM InPat WHERE Aktiv = -1 AND TRIM(MAC) <> '' GROUP BY TRIM(MAC) HAVING COUNT(*) > 1"},
};

// The schema version from which a site carries the guard's triggers and its identity indexes.
constexpr int kGuardedSchema = 57;
// From which the server's guard asks its roles for the set-up and the program's grants.
constexpr int kServerRolesSchema = 69;

// The guard's triggers a site must hold, and its identity indexes: missing or older ones are named,
// an index with the number of duplicate keys that keep it from being made.
void checkGuards(db::Database& db, std::vector<Violation>& out)
{
    const int version = db.schemaVersion();
    if (version < kGuardedSchema) return;
    const db::Database::GuardSetState guards = db.guardSetState(schema::site());
    const QStringList& missing = guards.missing;
    if (!missing.isEmpty())
        out.push_back({QStringLiteral("Schreibschutz-Trigger fehlt oder ist veraltet"), qint64(missing.size()), missing.first()});
    // Compared by definition: one made anew under its name, or disabled, guards nothing.
    const QStringList& changed = guards.changed;
    if (!changed.isEmpty())
        out.push_back({QStringLiteral("Schreibschutz-Trigger verändert"), qint64(changed.size()), changed.first()});
    if (version > schema::site().version()) {
        const QStringList& newer = guards.unknown;
        if (!newer.isEmpty())
            out.push_back({QStringLiteral("Schreibschutz eines neueren Programms"), qint64(newer.size()),
                           newer.first() + QStringLiteral(" (Datenbank Version %1, Programm Version %2)").arg(version).arg(schema::site().version())});
    }
    for (const auto& [name, duplicates] : guards.missingIndexes)
        out.push_back({QStringLiteral("Eindeutiger Index fehlt"), duplicates, db.identityIndexLeft(schema::site(), name, duplicates)});
    if (db.engine() != schema::Engine::PostgreSQL || version < kServerRolesSchema) return;
    // Without its roles the server takes no grant and no set-up: the program writes nothing guarded.
    QStringList roles;
    for (const char* role : {"hemora_program", "hemora_setup"})
        if (!db.scalar(QStringLiteral("SELECT to_regrole(?) IS NOT NULL"), {QString::fromLatin1(role)})->toBool())
            roles << QString::fromLatin1(role);
    if (!roles.isEmpty()) out.push_back({QStringLiteral("Anmelderolle fehlt"), qint64(roles.size()), roles.first()});
    // A workstations' login that may set up switches the guard off with one SET.
    const QStringList both = loginsOfRoleWithin(db, QStringLiteral("hemora_program"), QStringLiteral("hemora_setup"));
    if (!both.isEmpty()) out.push_back({QStringLiteral("Arbeitsplatz-Anmeldung in hemora_setup"), qint64(both.size()), both.first()});
    // A site's own trigger on a guarded table runs in the writer's session: it can set the grants'
    // or the set-up's setting, or put other functions before the guards' on the search path.
    const QStringList foreign = db.foreignTriggersOnGuardedTables(schema::site());
    if (!foreign.isEmpty()) out.push_back({QStringLiteral("Fremder Trigger auf geschützter Tabelle"), qint64(foreign.size()), foreign.first()});
}

// The active stock units and products, read once a check for the rules that judge every unit in
// the program's own terms (its number as the one reader reads it, its expiry): each rule's rows
// are made from these as its statement would give them, not read from the stock again.
struct StockUnit {
    QVariant knr, bart, abldat, wannein, kind;  // kind: MAX(BARTTYP) of its active product rows
};
struct StockProduct {
    QVariant kind, shelfLife;  // BARTTYP, HALTBAR
};
struct Stock {
    std::vector<StockUnit> units;
    QMultiHash<QString, StockProduct> products;  // active product rows by their code, as stored
};

Stock readStock(db::Database& db)
{
    Stock stock;
    db.forEachRow(QStringLiteral("SELECT b.KNR, b.bart, b.abldat, b.WANNEIN, (SELECT MAX(a.BARTTYP) FROM blutart a WHERE "
                                 "a.blutart = b.bart AND a.aktiv = -1) FROM blutban1 b WHERE b.AKTIV = -1"),
                  {}, [&](const QVariantList& row) {
                      stock.units.push_back({row.value(0), row.value(1), row.value(2), row.value(3), row.value(4)});
                  });
    db.forEachRow(QStringLiteral("SELECT blutart, BARTTYP, HALTBAR FROM blutart WHERE aktiv = -1"), {}, [&](const QVariantList& row) {
        if (!row.value(0).isNull()) stock.products.insert(row.value(0).toString(), {row.value(1), row.value(2)});
    });
    return stock;
}

// TRIM as both engines take it: blanks only.
QString sqlTrim(const QString& s)
{
    qsizetype from = 0, to = s.size();
    while (from < to && s.at(from) == QLatin1Char(' ')) ++from;
    while (to > from && s.at(to - 1) == QLatin1Char(' ')) --to;
    return s.mid(from, to - from);
}

// TRIM(b.KNR) || '/' || TRIM(b.bart): missing where either is.
QVariant unitKey(const StockUnit& u)
{
    if (u.knr.isNull() || u.bart.isNull()) return QVariant();
    return sqlTrim(u.knr.toString()) + QLatin1Char('/') + sqlTrim(u.bart.toString());
}

// The unit's active product rows (none for a unit without a product code).
QList<StockProduct> productsOf(const Stock& stock, const StockUnit& u)
{
    return u.bart.isNull() ? QList<StockProduct>() : stock.products.values(u.bart.toString());
}

// One bag, one current row: its number compared as the stock's identity compares it, and a
// donation number as the one reader reads it (with its flags or check character it is the same
// bag, which no index on the stored text sees).
void checkUnitsHeldTwice(const Stock& stock, std::vector<Violation>& out)
{
    std::map<QString, int> rows;
    for (const StockUnit& u : stock.units) {
        QString knr = Module8::unitIdentity(u.knr.toString());
        if (Module8::numberedByItsLabel(u.kind.toString())) {
            const Module8::DinReading din = Module8::isbtDin(knr);
            if (din.kind == Module8::DinReading::Din) knr = din.din;
        }
        ++rows[knr + QLatin1Char('/') + (u.bart.isNull() ? QString() : sqlTrim(u.bart.toString()))];
    }
    qint64 twice = 0;
    QString example;
    for (const auto& [key, n] : rows) {
        if (n < 2) continue;
        if (twice++ == 0) example = key;
    }
    if (twice > 0) out.push_back({QStringLiteral("Konserve mehrfach im Bestand"), twice, example});
}

// The rows of "SELECT TRIM(b.KNR) || '/' || TRIM(b.bart), b.KNR, a.BARTTYP FROM blutban1 b LEFT JOIN
// blutart a ON a.blutart = b.bart AND a.aktiv = -1 WHERE b.AKTIV = -1 AND b.KNR IS NOT NULL".
std::vector<QVariantList> stockNumbers(const Stock& stock)
{
    std::vector<QVariantList> out;
    for (const StockUnit& u : stock.units) {
        if (u.knr.isNull()) continue;
        const QList<StockProduct> products = productsOf(stock, u);
        if (products.isEmpty()) out.push_back({unitKey(u), u.knr, QVariant()});
        for (const StockProduct& a : products) out.push_back({unitKey(u), u.knr, a.kind});
    }
    return out;
}

// The rows of "SELECT TRIM(b.KNR) || '/' || TRIM(b.bart), b.abldat, b.WANNEIN, a.HALTBAR FROM blutban1 b,
// blutart a WHERE b.AKTIV = -1 AND a.blutart = b.bart AND a.aktiv = -1 AND a.HALTBAR IS NOT NULL".
std::vector<QVariantList> stockExpiries(const Stock& stock)
{
    std::vector<QVariantList> out;
    for (const StockUnit& u : stock.units)
        for (const StockProduct& a : productsOf(stock, u))
            if (!a.shelfLife.isNull()) out.push_back({unitKey(u), u.abldat, u.wannein, a.shelfLife});
    return out;
}

// The archive rows a hand-over still takes: their PDF must stand, whole, in the copy folder.
const char* const kOpenArchiveRows[] = {
    "SELECT BEFUNDID, BEFUNDDATEI FROM LINDGAUKonserveVerab WHERE SENDESTATUS = 'OPEN' AND (ERRORNR IS NULL OR ERRORNR <> 'JA')",
    "SELECT BEFUNDID, BEFUNDDATEI FROM LINDGAUKreuztest WHERE SENDESTATUS = 'OPEN' AND (ERRORNR IS NULL OR ERRORNR <> 'JA')",
};

// Rules whose comparison is the program's own rather than SQL's: the rows the select gives are
// kept where `breaks` says so, the first column as the key.
struct CodeRule {
    const char* text;
    const char* select;
    bool (*breaks)(const QVariantList& row);
    // A rule that reads further rows of the site for each row (the one reader of a stored answer).
    bool (*breaksOnSite)(db::Database& db, const QVariantList& row) = nullptr;
    // The select's last column counts the rows a read row stands for: rows alike in all the rule
    // judges come as one (the site's every issued unit, judged on a handful of group pairs).
    bool counted = false;
    // The select's rows made from the check's one read of the stock (the select stays what they are).
    std::vector<QVariantList> (*fromStock)(const Stock& stock) = nullptr;
    // The select's rows as the program makes them from reads of its own (the select says what they are).
    std::vector<QVariantList> (*fromSite)(db::Database& db) = nullptr;
    // The same rows on the local file (see Rule::sqlite).
    const char* sqlite = nullptr;
};

// Units issued or transfused with her stored group and mark (none without a current master row),
// the product's group length, and whether her compatible crossmatch stands: her newest verdict "JA"
// or a crossmatch made elsewhere.
const char* const kIssuedGroups =
    "SELECT MIN(q.unit), q.pbgr, q.ubgr, q.slen, q.rh, q.kr, q.fk, COUNT(*) FROM (SELECT u.KNR || '/' || u.bart AS unit, p.Bgr AS pbgr, "
    "u.BGR AS ubgr, a.slen AS slen, p.RHPosNeg AS rh, "
    "(SELECT k.KR_OK FROM kr_anal k WHERE k.pnr = u.Pnr AND k.Aufnahme = u.aufnahme AND k.knr = u.KNR AND k.bart = u.bart "
    "AND k.aktiv = -1 ORDER BY k.Wannein DESC LIMIT 1) AS kr, "
    "(SELECT MAX(m.Status) FROM konsbew m WHERE m.pnr = u.Pnr AND m.aufnahme = u.aufnahme AND m.knr = u.KNR AND m.bart = u.bart "
    "AND m.Status = 'FK') AS fk "
    "FROM (SELECT KNR, bart, BGR, Pnr, aufnahme FROM blutban1 WHERE AKTIV = -1 AND stat IN ('AUS', 'AUE', 'VER') UNION "
    "SELECT KNR, bart, BGR, Pnr, aufnahme FROM ban1old WHERE AKTIV = -1 AND stat IN ('AUS', 'AUE', 'VER')) u "
    "LEFT JOIN patstamm p ON p.pnr = u.Pnr AND p.aktiv = -1, blutart a WHERE a.blutart = u.bart AND a.aktiv = -1 "
    "AND COALESCE(TRIM(u.Pnr), '') <> '') q GROUP BY q.pbgr, q.ubgr, q.slen, q.rh, q.kr, q.fk";

QString issuedText(const QVariantList& row, int i) { return row.value(i).isNull() ? QString() : row.value(i).toString(); }

bool issuedWithoutGroup(const QVariantList& row)
{
    const bloodgroup::Reference stored = bloodgroup::referenceOf(issuedText(row, 1), row.value(4));
    return !stored.known() && !stored.unreadable();
}

bool issuedGroupAllowed(const QVariantList& row)
{
    const bool jaStands = issuedText(row, 5).trimmed() == QLatin1String("JA") || !issuedText(row, 6).isEmpty();
    return unitgate::groupAllowed(bloodgroup::referenceOf(issuedText(row, 1), row.value(4)), issuedText(row, 2), issuedText(row, 3), jaStands);
}

// ABO and Rh sign (characters 1-3) compared as the stored-group gate compares them: ABO where both
// hold one, the sign where both carry "+" or "-".
bool groupsDisagree(const QVariantList& row)
{
    return bloodgroup::checkAgainstGroup(row.value(2).toString().left(3), row.value(1).toString().left(3)).has_value();
}

// The site's analyser test codes (ASTMTESTS, active), read once per check for the rule below.
struct AnalyserCode {
    QString first, second, test;
};
std::vector<AnalyserCode>& analyserCodes()
{
    static std::vector<AnalyserCode> codes;
    return codes;
}
void readAnalyserCodes(db::Database& db)
{
    analyserCodes().clear();
    if (!db.hasTableOrView(QStringLiteral("ASTMTESTS"))) return;
    db.forEachRow(QStringLiteral("SELECT ASTMTEST1, ASTMTEST2, HEMORATEST FROM ASTMTESTS WHERE aktiv = -1"), {}, [](const QVariantList& r) {
        analyserCodes().push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    });
}
// The program test an R's test id names, as the filing gate maps it: the one active row of both codes.
QString programTest(const QString& testId)
{
    QString first, second;
    CASTMWork::AnalyseTestID(testId, first, second);
    if (vb::rtrim(first).isEmpty()) return QString();
    QString found;
    int n = 0;
    for (const AnalyserCode& c : analyserCodes())
        if (c.first == first && c.second == second) found = c.test, ++n;
    return n == 1 ? vb::trim(found) : QString();
}

// A stored analyser result whose own records name another order than its row: the O another sample
// or unit, the R another test (ASTMTESTS, the order link) or the O another test than the R, the P
// another person than the order's own patient record names; read by the filing gate's readers
// under the site's settings.
// The filing gate's reading rules as the site's settings (row columns 4 to 7) give them.
CASTMWork::ResultReading readingOf(const QVariantList& row)
{
    const auto setting = [&](int i, const char* key) {
        const settings::Def* d = settings::find(QString::fromLatin1(key));
        QString v = row.value(i).isNull() ? (d ? d->textValue() : QString()) : row.value(i).toString();
        if (d && d->has(settings::F::BlankExactEmpty) && v == QLatin1String("BLANK")) v.clear();
        return vb::rtrim(v);
    };
    CASTMWork::ResultReading rules;
    rules.ortho = setting(4, "ASTM") == QLatin1String("3");
    rules.orthoR = rules.ortho && setting(5, "ASTMORTHORESULTTYP") == QLatin1String("R");
    rules.startChar = setting(6, "ASTM_STARTCHAR4KONS");
    rules.pilotChar = setting(7, "ASTM_PILOTID4KONS");
    return rules;
}

bool resultNamesAnother(const QVariantList& row)
{
    if (vb::trim(row.value(2).toString()).isEmpty()) return false;  // a row of lines nobody received names nothing
    const CASTMWork::ResultReading rules = readingOf(row);
    const bool ortho = rules.ortho;
    const CASTMWork::ResultNames n = CASTMWork::resultNames(row.value(2).toString(), row.value(3).toString(), rules);
    const auto unit = [](QString u) { u = vb::rtrim(u); return u == QLatin1String("-") ? QString() : u; };
    if (vb::rtrim(n.sample) != vb::rtrim(row.value(1).toString()) || unit(n.unit) != unit(row.value(8).toString()) ||
        (!n.oCode.isEmpty() && n.oCode.compare(n.rCode, Qt::CaseInsensitive) != 0))
        return true;
    if (!ortho && programTest(n.rTestId) != vb::trim(row.value(9).toString())) return true;
    // The person, where the order's own patient record is still there to compare with.
    const QString sent = row.value(12).toString();
    return !vb::trim(sent).isEmpty() &&
           !CASTMWork::otherPerson(row.value(11).toString(), sent, row.value(10).toString(), row.value(1).toString(), rules.orthoR).isEmpty();
}

// The stored analyser results with their records, one row per result and its result detail row;
// the last column (12) is the patient record of the newest order sent for it (see resultsAndOrders).
const char* const kResults =
    "SELECT s.KISNR || '/' || s.HEMORATEST || '/' || COALESCE(s.KNR, ''), s.KISNR, d.ASTMO, d.ASTMR, "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM' AND AKTIV = -1), "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTMORTHORESULTTYP' AND AKTIV = -1), "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM_STARTCHAR4KONS' AND AKTIV = -1), "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM_PILOTID4KONS' AND AKTIV = -1), s.KNR, s.HEMORATEST, s.PNR, d.ASTMP, "
    "s.AUFNAHME, s.WANNEIN FROM ASTMSamples s, ASTMSampleDetail d WHERE s.ASTMSTATUS = 'RESULT' AND s.AKTIV = -1 "
    "AND d.DETAILSTATUS = 'RESULT' AND d.AKTIV = -1 AND d.PNR = s.PNR AND COALESCE(d.AUFNAHME, '') = COALESCE(s.AUFNAHME, '') "
    "AND d.HEMORATEST = s.HEMORATEST AND COALESCE(d.KNR, '') = COALESCE(s.KNR, '') "
    "AND COALESCE(TRIM(d.KISNR), '') IN ('', COALESCE(TRIM(s.KISNR), ''))";
// The same rows on the local file, whose index on the detail rows takes the patient alone past a
// COALESCE: each result would visit every detail row of its patient (a shared request patient's
// hundreds). The result detail rows are read once into a list SQLite indexes on the whole key; the
// results stay the outer loop, so the rows keep their order.
const char* const kResultsOnFile =
    "WITH d AS MATERIALIZED (SELECT PNR, COALESCE(AUFNAHME, '') AS a, HEMORATEST, COALESCE(KNR, '') AS k, "
    "COALESCE(TRIM(KISNR), '') AS kis, ASTMO, ASTMR, ASTMP FROM ASTMSampleDetail WHERE DETAILSTATUS = 'RESULT' AND AKTIV = -1) "
    "SELECT s.KISNR || '/' || s.HEMORATEST || '/' || COALESCE(s.KNR, ''), s.KISNR, d.ASTMO, d.ASTMR, "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM' AND AKTIV = -1), "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTMORTHORESULTTYP' AND AKTIV = -1), "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM_STARTCHAR4KONS' AND AKTIV = -1), "
    "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM_PILOTID4KONS' AND AKTIV = -1), s.KNR, s.HEMORATEST, s.PNR, d.ASTMP, "
    "s.AUFNAHME, s.WANNEIN FROM ASTMSamples s CROSS JOIN d WHERE s.ASTMSTATUS = 'RESULT' AND s.AKTIV = -1 AND d.PNR = s.PNR "
    "AND d.a = COALESCE(s.AUFNAHME, '') AND d.HEMORATEST = s.HEMORATEST AND d.k = COALESCE(s.KNR, '') "
    "AND d.kis IN ('', COALESCE(TRIM(s.KISNR), ''))";
// The orders (detail rows "NEW", whatever their marker) of the patients and tests that have results,
// and the results, in the engine's order of their stamps, an order before a result stamped alike.
const char* const kOrdersAndResults =
    "SELECT 0, n.PNR, n.AUFNAHME, n.HEMORATEST, n.KNR, n.WANNEIN, n.ASTMP FROM ASTMSampleDetail n WHERE n.DETAILSTATUS = 'NEW' "
    "AND n.WANNEIN IS NOT NULL AND (n.PNR, n.HEMORATEST) IN (SELECT r.PNR, r.HEMORATEST FROM ASTMSamples r "
    "WHERE r.ASTMSTATUS = 'RESULT' AND r.AKTIV = -1) UNION ALL SELECT 1, s.PNR, s.AUFNAHME, s.HEMORATEST, s.KNR, s.WANNEIN, NULL "
    "FROM ASTMSamples s WHERE s.ASTMSTATUS = 'RESULT' AND s.AKTIV = -1 AND s.WANNEIN IS NOT NULL ORDER BY 6, 1, 7";

// Texts joined as a key, a NULL apart from every text.
QString keyOf(std::initializer_list<QVariant> parts)
{
    QString key;
    for (const QVariant& v : parts) {
        if (v.isNull()) {
            key += QStringLiteral("\x01|");
        } else {
            const QString t = v.toString();
            key += QString::number(t.size()) + QLatin1Char(':') + t + QLatin1Char('|');
        }
    }
    return key;
}
QVariant orEmpty(const QVariant& v) { return v.isNull() ? QVariant(QString()) : QVariant(v.toString()); }

// The result rows, each with the patient record of its newest order: of its patient and test, of
// its admission (of any, for a result without one), of its unit (for the unit "-" of none too),
// stamped at or before it. One pass in time order keeps the newest order of each key so far; a
// result takes the newest of its keys. (Orders stamped alike: the last in that order.)
std::vector<QVariantList> resultsAndOrders(db::Database& db)
{
    struct Newest {
        qint64 at = -1;
        QVariant p;
    };
    QHash<QString, Newest> ofAdmission, ofAnyAdmission;
    QHash<QString, QVariant> sent;  // by the result's patient, admission, test, unit and stamp
    qint64 at = 0;
    db.forEachRow(QString::fromLatin1(kOrdersAndResults), {}, [&](const QVariantList& row) {
        const QVariant &pnr = row.at(1), &aufnahme = row.at(2), &test = row.at(3), &knr = row.at(4);
        if (row.at(0).toInt() == 0) {
            const Newest order{at++, row.at(6)};
            ofAdmission.insert(keyOf({pnr, test, orEmpty(aufnahme), orEmpty(knr)}), order);
            ofAnyAdmission.insert(keyOf({pnr, test, orEmpty(knr)}), order);
            return;
        }
        if (pnr.isNull() || test.isNull()) return;
        const bool anyAdmission = orEmpty(aufnahme).toString().isEmpty();
        QList<QVariant> units{orEmpty(knr)};
        if (!knr.isNull() && knr.toString() == QLatin1String("-")) units << QVariant(QString());
        const Newest* newest = nullptr;
        for (const QVariant& unit : units) {
            const QString key = anyAdmission ? keyOf({pnr, test, unit}) : keyOf({pnr, test, aufnahme, unit});
            const QHash<QString, Newest>& orders = anyAdmission ? ofAnyAdmission : ofAdmission;
            if (const auto it = orders.constFind(key); it != orders.cend() && (!newest || it->at > newest->at)) newest = &*it;
        }
        if (newest) sent.insert(keyOf({pnr, aufnahme, test, knr, row.at(5)}), newest->p);
    });
    std::vector<QVariantList> rows;
    const char* select = db.engine() == schema::Engine::SQLite ? kResultsOnFile : kResults;
    db.forEachRow(QString::fromLatin1(select), {}, [&](const QVariantList& row) {
        QVariantList out = row.mid(0, 12);
        out << sent.value(keyOf({row.at(10), row.at(12), row.at(9), row.at(8), row.at(13)}), QVariant(QMetaType::fromType<QString>()));
        rows.push_back(std::move(out));
    });
    return rows;
}

const CodeRule kCodeRules[] = {
    // A message after a transfusion record (supplier, findings file, PCS, SAP, archive, EDI) that a
    // crash or "leave" kept from going, still due an hour later: the recording sends it at its next
    // opening, so nobody opened it since.
    {"Transfusion mit fälliger Meldung", "SELECT KNR || '/' || BART, MIN(WANNEIN) FROM KonsVerabMeldung GROUP BY KNR, BART",
     [](const QVariantList& row) {
         return row.value(1).toString() < clock::now().addSecs(-3600).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
     }},
    // A run's records against its own sample row: a unit crossmatched anew and answered again has
    // two runs, each under its own day number, and neither is the other's.
    // Each result's newest order is found in one pass over the orders, not among every detail row
    // of its patient again for each result.
    {"Analysenergebnis, dessen Sätze einen anderen Auftrag nennen", kResults, &resultNamesAnother, nullptr, false, nullptr,
     &resultsAndOrders},
    // The patient's stored group is the reference of every confirmation and search pattern.
    {"Bestätigte Blutgruppenbestimmung widerspricht dem Patientenstamm",
     "SELECT b.pnr || '/' || b.aufnahme, b.BGR, p.Bgr FROM patbgr_a b, patstamm p WHERE b.aktiv = -1 AND b.code2 > 0 "
     "AND p.pnr = b.pnr AND p.aktiv = -1 AND b.BGR IS NOT NULL AND p.Bgr IS NOT NULL",
     &groupsDisagree},
    {"Suchmuster einer Anforderung widerspricht dem Patientenstamm",
     "SELECT k.pnr || '/' || k.aufnahme || '/' || k.BART, k.bgrmuster, p.Bgr FROM Patkr_a k, patstamm p WHERE k.aktiv = -1 "
     "AND p.pnr = k.pnr AND p.aktiv = -1 AND k.bgrmuster IS NOT NULL AND p.Bgr IS NOT NULL",
     &groupsDisagree},
    // A card is taken over only for the patient whose name it carries (compared as the takeover does).
    {"DiaMed-Karte mit anderem Namen als ihr Patient",
     "SELECT TRIM(e.kartennr), e.name, p.Name FROM DiaErg e, patstamm p WHERE e.aktiv = -1 AND p.aktiv = -1 "
     "AND RTRIM(p.pnr) = RTRIM(e.pnr) AND e.name IS NOT NULL AND TRIM(e.name) <> ''",
     [](const QVariantList& row) { return !person::sameName(row.value(1).toString(), row.value(2).toString()); }},
    // A donation number typed with its check character is the number alone: stored with it (in
    // lower case or with the label's blanks too, or with a check character it contradicts), the
    // bag's barcode never finds its unit.
    // Any number the one reader stores otherwise: a donation number with its flags or check
    // character, or a number in lower case or with blanks.
    {"Konservennummer aus Spendennummer und Prüfzeichen",
     "SELECT TRIM(b.KNR) || '/' || TRIM(b.bart), b.KNR, a.BARTTYP FROM blutban1 b LEFT JOIN blutart a ON a.blutart = b.bart "
     "AND a.aktiv = -1 WHERE b.AKTIV = -1 AND b.KNR IS NOT NULL",
     [](const QVariantList& row) {
         const QString knr = row.value(1).toString();
         if (Module8::unitIdentity(knr) != knr) return true;
         if (!Module8::numberedByItsLabel(row.value(2).isNull() ? QString() : row.value(2).toString())) return false;
         const Module8::DinReading din = Module8::isbtDin(knr);
         return din.kind == Module8::DinReading::Refused || (din.kind == Module8::DinReading::Din && din.din != knr);
     },
     nullptr, false, &stockNumbers},
    // The issue gate's group rule against the patient's stored group and recipient mark as they stand.
    {"Konserve ausgegeben oder transfundiert, deren Blutgruppe der Patient nicht erhalten darf",
     kIssuedGroups,
     [](const QVariantList& row) { return !issuedWithoutGroup(row) && !issuedGroupAllowed(row); }, nullptr, true},
    // Without a stored group only her compatible crossmatch lets more than every recipient tolerates go.
    {"Konserve ohne gespeicherte Blutgruppe und ohne verträgliche Kreuzprobe ausgegeben, die nicht jeder Empfänger verträgt",
     kIssuedGroups,
     [](const QVariantList& row) { return issuedWithoutGroup(row) && !issuedGroupAllowed(row); }, nullptr, true},
    // Nothing goes out on a group no rule can read.
    {"Konserve bereit oder ausgegeben für einen Patienten mit unlesbarer Blutgruppe",
     "SELECT MIN(b.KNR || '/' || b.bart), p.Bgr, COUNT(*) FROM blutban1 b, patstamm p WHERE b.AKTIV = -1 "
     "AND b.stat IN ('BER', 'BEE', 'AUS', 'AUE') AND p.pnr = b.Pnr AND p.aktiv = -1 GROUP BY p.Bgr",
     [](const QVariantList& row) { return bloodgroup::referenceOf(row.value(1).toString(), {}).unreadable(); }, nullptr, true},
    // A master's group as the gate reads it: any other text (a formula written as the group) refuses
    // every reading and unit of her.
    {"Blutgruppe im Patientenstamm nicht lesbar", "SELECT MIN(pnr), Bgr, COUNT(*) FROM patstamm WHERE aktiv = -1 GROUP BY Bgr",
     [](const QVariantList& row) { return bloodgroup::referenceOf(row.value(1).toString(), {}).unreadable(); }, nullptr, true},
    // The analyser's "incompatible" is never outvoted: its newest run for the unit and patient
    // whatever its marker (an order or a cancel lifts none), with the corrections of that run,
    // judged by its cells and text as the one reader judges them, under the site's stored analyser setting, and the analyser's own
    // "incompatible" (refusing under every reading) whatever is stored; never by the checking
    // process's own setting.
    {"Kreuzprobe JA über dem Ergebnis 'unverträglich' des Analysators",
     "SELECT TRIM(k.knr) || '/' || TRIM(k.bart) || ' ' || TRIM(k.pnr), k.pnr, k.knr, k.bart, "
     "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM' AND AKTIV = -1), "
     "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM1_KP' AND AKTIV = -1), "
     "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ERG_DETAIL_KT_ANZ' AND AKTIV = -1) FROM kr_anal k "
     "WHERE k.aktiv = -1 AND k.KR_OK = 'JA' AND EXISTS (SELECT 1 FROM ASTMSampleDetail d WHERE d.HEMORATEST = 'KP' "
     "AND d.DETAILSTATUS IN ('RESULT', 'RESOK', 'KORR') AND RTRIM(d.PNR) = RTRIM(k.pnr) AND RTRIM(d.KNR) = RTRIM(k.knr))",
     nullptr,
     [](db::Database& db, const QVariantList& row) {
         const auto stored = [&](int i, const char* key) {
             const settings::Def* d = settings::find(QString::fromLatin1(key));
             return row.value(i).isNull() ? (d ? d->number : 0) : row.value(i).toString().trimmed().toInt();
         };
         const int pairs = stored(6, "ERG_DETAIL_KT_ANZ");
         const auto refuses = [&](int astm, int kp) {
             return mod_astm::crossmatchAnswerOf(db, row.value(1).toString(), row.value(2).toString(), row.value(3).toString(),
                                                 {astm, kp, pairs})
                        .verdict == unitgate::AnalyserVerdict::Refuses;
         };
         return refuses(stored(4, "ASTM"), stored(5, "ASTM1_KP")) || (refuses(3, 0) && refuses(1, 1));
     },
     false, nullptr, nullptr,
     // On the file the runs' trimmed numbers in one list SQLite indexes: compared trimmed in the
     // EXISTS, each verdict read every crossmatch run of the site.
     "SELECT TRIM(k.knr) || '/' || TRIM(k.bart) || ' ' || TRIM(k.pnr), k.pnr, k.knr, k.bart, "
     "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM' AND AKTIV = -1), "
     "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ASTM1_KP' AND AKTIV = -1), "
     "(SELECT MAX(WERT) FROM syspara WHERE BEZEICHNUN = 'ERG_DETAIL_KT_ANZ' AND AKTIV = -1) FROM kr_anal k "
     "WHERE k.aktiv = -1 AND k.KR_OK = 'JA' AND (RTRIM(k.pnr), RTRIM(k.knr)) IN (SELECT RTRIM(d.PNR), RTRIM(d.KNR) "
     "FROM ASTMSampleDetail d WHERE d.HEMORATEST = 'KP' AND d.DETAILSTATUS IN ('RESULT', 'RESOK', 'KORR'))"},
    // A donor's own bag is hers only under her own group: ABO, and Rh D where hers is stored.
    {"Eigenblut unter einer anderen Blutgruppe als sein Spender",
     "SELECT b.KNR || '/' || b.bart, b.BGR, p.Bgr FROM blutban1 b, blutart a, patstamm p WHERE b.AKTIV = -1 "
     "AND b.stat IN ('RES', 'BER', 'BEE') AND a.blutart = b.bart AND a.aktiv = -1 AND a.EIGENBLUT = -1 "
     "AND p.pnr = b.Pnr AND p.aktiv = -1",
     [](const QVariantList& row) {
         const bloodgroup::Reference bag = bloodgroup::referenceOf(row.value(1).toString(), QVariant());
         const bloodgroup::Reference hers = bloodgroup::referenceOf(row.value(2).toString(), QVariant());
         if (!hers.known()) return false;
         return !bag.known() || bag.abo != hers.abo || (!hers.d.isEmpty() && bag.d != hers.d);
     }},
    // A donation row binds only a bag of an autologous product to its donor.
    {"Konserve einem Spender vorbehalten, die kein Eigenblut ist",
     "SELECT TRIM(e.knr) || '/' || TRIM(e.bart), e.bart FROM eigblut e WHERE e.aktiv = -1 AND EXISTS (SELECT 1 FROM blutban1 b "
     "WHERE b.KNR = e.knr AND b.bart = e.bart AND b.AKTIV = -1) AND NOT EXISTS (SELECT 1 FROM blutart a "
     "WHERE a.blutart = e.bart AND a.aktiv = -1 AND a.EIGENBLUT = -1)",
     [](const QVariantList&) { return true; }},
    // A unit's expiry never lies beyond its receipt plus its product's shelf life.
    {"Ablaufdatum nach Eingang und Laufzeit des Produkts",
     "SELECT TRIM(b.KNR) || '/' || TRIM(b.bart), b.abldat, b.WANNEIN, a.HALTBAR FROM blutban1 b, blutart a WHERE b.AKTIV = -1 "
     "AND a.blutart = b.bart AND a.aktiv = -1 AND a.HALTBAR IS NOT NULL",
     [](const QVariantList& row) {
         const QDate expiry = unitExpiryDate(row.value(1).toString());
         const QDate received = QDate::fromString(row.value(2).toString().trimmed().left(10), QStringLiteral("yyyy.MM.dd"));
         const int shelfLife = row.value(3).toInt();
         return expiry.isValid() && received.isValid() && shelfLife > 0 && expiry > received.addDays(shelfLife);
     },
     nullptr, false, &stockExpiries},
};

// A file a peer collects is whole by its format's end: an order file (ASTM records) closes with its
// "L|1|N" record, a line file (.edi, .arb) with CR LF, a findings message carries its finding.
bool wholeForItsPeer(const QString& suffix, const QByteArray& bytes)
{
    if (bytes.startsWith("H|") || suffix == QLatin1String("dnl")) {
        for (const QByteArray& line : bytes.split('\r'))
            if (line.trimmed().startsWith("L|1|N")) return true;
        return false;
    }
    if (suffix == QLatin1String("edi") || suffix == QLatin1String("arb")) return bytes.isEmpty() || bytes.endsWith("\r\n");
    if (suffix == QLatin1String("hl7")) return !bytes.contains("PACS_BEFTEXT|||");
    return true;
}

void checkPeerFiles(const QDir& folder, std::vector<Violation>& out)
{
    qint64 incomplete = 0, left = 0;
    QString firstIncomplete, firstLeft;
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = file.fileName();
        // A document's PDF made before its id was drawn ("~KVBEF….pdf") is one too.
        if (name.startsWith(QLatin1Char('~')) && (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String(".pdf")))) {
            // A beside file is moved in or removed by its writer; one over a day old is a write that never ended.
            if (file.lastModified() < dayAgo && left++ == 0) firstLeft = name;
            continue;
        }
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly)) continue;
        if (!wholeForItsPeer(file.suffix().toLower(), f.readAll()) && incomplete++ == 0) firstIncomplete = name;
    }
    if (incomplete > 0) out.push_back({QStringLiteral("Unvollständige Datei im Übergabeordner"), incomplete, firstIncomplete});
    if (left > 0) out.push_back({QStringLiteral("Liegengebliebene Beisatzdatei"), left, firstLeft});
}

}  // namespace

std::vector<Violation> check(db::Database& db, const QString& archiveFolder)
{
    std::vector<Violation> out = check(db);
    if (archiveFolder.isEmpty()) return out;
    const QDir folder(archiveFolder);
    checkPeerFiles(folder, out);
    qint64 rows = 0;
    QString example;
    for (const char* select : kOpenArchiveRows)
        db.forEachRow(QString::fromLatin1(select), {}, [&](const QVariantList& row) {
            // The stored name is the workstation's path; the file is looked up by its name in the folder given.
            QString name = row.value(1).toString().trimmed();
            name = name.mid(std::max(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/'))) + 1);
            const QFileInfo file(folder.filePath(name));
            if (!name.isEmpty() && file.isFile() && file.size() > 0) return;
            if (rows++ == 0) example = row.value(0).toString().trimmed() + QLatin1Char('/') + name;
        });
    if (rows > 0) out.push_back({QStringLiteral("Archivzeile OPEN ohne ihre Datei"), rows, example});
    return out;
}

QStringList loginsOfRoleWithin(db::Database& db, const QString& role, const QString& within)
{
    QStringList out;
    const db::Recordset rs = db.query(QStringLiteral("SELECT m.rolname FROM pg_auth_members a JOIN pg_roles m ON m.oid = a.member "
                                                     "WHERE a.roleid = to_regrole(?)::oid AND m.rolcanlogin "
                                                     "AND COALESCE(pg_has_role(m.oid, to_regrole(?)::oid, 'MEMBER'), false) ORDER BY 1"),
                                      {role, within});
    for (const auto& row : rs.rows()) out << row.at(0).toString();
    return out;
}

std::vector<std::pair<QStringList, QStringList>> stockRowsBothWays(db::Database& db)
{
    const auto line = [](const QVariantList& row) {
        QStringList cells;
        for (const QVariant& v : row) cells << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        return cells.join(QLatin1Char('|'));
    };
    const Stock stock = readStock(db);
    std::vector<std::pair<QStringList, QStringList>> out;
    for (const CodeRule& r : kCodeRules) {
        if (!r.fromStock) continue;
        QStringList read, made;
        db.forEachRow(QString::fromLatin1(r.select), {}, [&](const QVariantList& row) { read << line(row); });
        for (const QVariantList& row : r.fromStock(stock)) made << line(row);
        read.sort();
        made.sort();
        out.emplace_back(read, made);
    }
    return out;
}

namespace {

// Charges the time since its last charge to a part of the check, when the caller asked for times.
class PartClock {
public:
    explicit PartClock(std::vector<RuleTime>* times) : times_(times), last_(std::chrono::steady_clock::now()) {}
    void charge(const QString& part)
    {
        if (!times_) return;
        const auto now = std::chrono::steady_clock::now();
        times_->push_back({part, std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_)});
        last_ = now;
    }
    void charge(const char* part)
    {
        if (times_) charge(QString::fromUtf8(part));
    }

private:
    std::vector<RuleTime>* times_;
    std::chrono::steady_clock::time_point last_;
};

std::vector<Violation> checkTimed(db::Database& db, std::chrono::seconds idleAfter, std::vector<RuleTime>* times);

}  // namespace

std::vector<Violation> check(db::Database& db) { return check(db, std::chrono::seconds(30)); }

std::vector<Violation> check(db::Database& db, std::chrono::seconds idleAfter) { return checkTimed(db, idleAfter, nullptr); }

std::vector<Violation> check(db::Database& db, std::vector<RuleTime>& times) { return checkTimed(db, std::chrono::seconds(30), &times); }

namespace {

std::vector<Violation> checkTimed(db::Database& db, std::chrono::seconds idleAfter, std::vector<RuleTime>* times)
{
    std::vector<Violation> out;
    PartClock clock(times);
    if (db.engine() == schema::Engine::SQLite) {
        const db::Recordset rs = db.query(QStringLiteral("PRAGMA integrity_check"));
        const QString first = rs.isEOF() ? QString() : rs.field(0).toString();
        if (first != QLatin1String("ok"))
            out.push_back({QStringLiteral("Datenbankdatei beschädigt"), qint64(rs.RecordCount()), first});
        clock.charge("Datenbankdatei beschädigt");
    }
    for (const Rule& r : kRules) {
        qint64 rows = 0;
        QString example;
        const char* select = r.sqlite && db.engine() == schema::Engine::SQLite ? r.sqlite : r.select;
        db.forEachRow(QString::fromLatin1(select), {}, [&](const QVariantList& row) {
            if (rows++ == 0) example = row.value(0).toString();
        });
        if (rows > 0) out.push_back({QString::fromUtf8(r.text), rows, example});
        clock.charge(r.text);
    }
    // A unit of work left open without a statement holds its locks while the depot waits: a window
    // or question inside it. The workstation is named by its session (application_name).
    if (db.engine() == schema::Engine::PostgreSQL) {
        qint64 rows = 0;
        QString example;
        // Only a session holding a lock on this site's tables: another site of the server is not this one's.
        db.forEachRow(QStringLiteral("SELECT COALESCE(a.application_name, '') FROM pg_stat_activity a WHERE a.datname = current_database() "
                                     "AND a.state = 'idle in transaction' AND a.state_change < now() - CAST(? AS integer) * interval '1 second' "
                                     "AND a.pid <> pg_backend_pid() AND EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                     "WHERE l.pid = a.pid AND c.relnamespace = current_schema()::regnamespace) ORDER BY a.state_change"),
                      {qlonglong(idleAfter.count())}, [&](const QVariantList& row) {
                          if (rows++ == 0) example = row.value(0).toString();
                      });
        if (rows > 0) out.push_back({QStringLiteral("Transaktion offen ohne Anweisung seit mehr als 30 s"), rows, example});
        // A session waiting for a lock that another session of the same program holds (a second
        // connection written on inside a unit): no deadlock detection sees it, it waits for good. Only
        // a holder on this site's tables counts: another site of the server is not this one's.
        rows = 0;
        example.clear();
        db.forEachRow(QStringLiteral("SELECT w.application_name FROM pg_stat_activity w JOIN pg_stat_activity b "
                                     "ON b.pid = ANY(pg_blocking_pids(w.pid)) WHERE w.datname = current_database() "
                                     "AND w.application_name <> '' AND b.application_name = w.application_name "
                                     "AND w.pid <> pg_backend_pid() AND EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class c "
                                     "ON c.oid = l.relation WHERE l.pid = b.pid AND c.relnamespace = current_schema()::regnamespace) "
                                     "ORDER BY w.pid"),
                      {}, [&](const QVariantList& row) {
                          if (rows++ == 0) example = row.value(0).toString();
                      });
        if (rows > 0) out.push_back({QStringLiteral("Sitzung wartet auf eine Sperre desselben Programms"), rows, example});
        clock.charge("Sitzungen des Servers");
    }
    const Stock stock = readStock(db);
    clock.charge("Bestand und Produkte gelesen");
    checkUnitsHeldTwice(stock, out);
    clock.charge("Konserve mehrfach im Bestand");
    readAnalyserCodes(db);
    clock.charge("Testcodes des Analysators gelesen");
    // Rules that judge the same rows (the issued units, under two readings of her group) read them
    // once a check: the issued units are every unit the site ever gave out.
    const auto sameRows = [](const CodeRule& a, const CodeRule& b) { return !a.breaksOnSite && !b.breaksOnSite && a.select == b.select; };
    const char* readFor = nullptr;
    std::optional<db::Recordset> shared;
    for (size_t i = 0; i < std::size(kCodeRules); ++i) {
        const CodeRule& r = kCodeRules[i];
        qint64 rows = 0;
        QString example;
        const auto count = [&](const QVariantList& row) {
            if (rows == 0) example = row.value(0).toString();
            rows += r.counted ? row.value(row.size() - 1).toLongLong() : 1;
        };
        const QString select = QString::fromLatin1(r.sqlite && db.engine() == schema::Engine::SQLite ? r.sqlite : r.select);
        if (r.fromStock) {
            for (const QVariantList& row : r.fromStock(stock))
                if (r.breaks(row)) count(row);
        } else if (r.fromSite) {
            for (const QVariantList& row : r.fromSite(db))
                if (r.breaks(row)) count(row);
        } else if (!r.breaksOnSite && (readFor == r.select || (i + 1 < std::size(kCodeRules) && sameRows(r, kCodeRules[i + 1])))) {
            if (readFor != r.select) {
                shared.emplace(db.query(select));
                readFor = r.select;
            }
            for (const QVariantList& row : shared->rows())
                if (r.breaks(row)) count(row);
        } else if (r.breaksOnSite) {
            // Read first, then judged: the judge reads the site on the same connection.
            const db::Recordset read = db.query(select);
            for (const QVariantList& row : read.rows())
                if (r.breaksOnSite(db, row)) count(row);
        } else {
            db.forEachRow(select, {}, [&](const QVariantList& row) {
                if (r.breaks(row)) count(row);
            });
        }
        if (rows > 0) out.push_back({QString::fromUtf8(r.text), rows, example});
        clock.charge(r.text);
    }
    checkGuards(db, out);
    clock.charge("Schreibschutz und eindeutige Indizes");
    return out;
}

}  // namespace

}  // namespace hemora::sitecheck
