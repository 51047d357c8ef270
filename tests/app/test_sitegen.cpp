// The site-volume generator at a tiny scale: the tables hang together as the writers leave them,
// the program's own searches and counters work on what it wrote, and one seed gives one database.
#include "app/SiteCheck.h"
#include "app/SiteGenerator.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Module10_counters.h"
#include "core/Settings.h"
#include "data/Module7_lookups.h"
#include "support/DbFixture.h"
#include "support/NewSiteFixture.h"
#include "support/FixedClock.h"
#include "units/frmKonsZuweis.h"

#include <QCryptographicHash>
#include <QFile>
#include "support/AfterStatement.h"

#include <QTemporaryDir>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

using namespace hemora;
using hemora::test::DbEngine;

namespace {

// The generator takes its last day from here and the counter test sets its clock to it, so the
// generated data do not depend on the day the tests run.
const QDate kLastDay(2026, 11, 30);

// The statement watcher's lambda captures nothing, so its counter has to be reachable from outside
// any test object. The value outlives a test, which is why the test using it sets it to 0 first.
int& issuedReads()
{
    static int n = 0;
    return n;
}

// Runs on both engines through the instantiation further down. SetUp only opens the site; a test
// then either generates a small one or writes the few rows its rule needs, and judges the result
// through sitecheck::check.
class SiteGen : public test::NewSiteTest {
protected:
    void SetUp() override { openNewSite("sitegen"); }
    // The statement has to yield a row, as the result of scalar is used without asking whether
    // there is one. A COUNT(*) gives one on an empty table too.
    qint64 count(const QString& sql) { return db_.scalar(sql)->toLongLong(); }
    // The check names `rule` for `named` rows, with `example` where one is given.
    void expectNamed(const QString& rule, qint64 named, const char* example, const char* what)
    {
        // Runs the complete check and keeps the entry of the wanted rule. A rule that is not named
        // counts as 0 rows, so named = 0 asks for its absence. The example is compared when the
        // caller gives one; cases whose example depends on row order pass nullptr.
        std::optional<sitecheck::Violation> found;
        for (const sitecheck::Violation& v : sitecheck::check(db_))
            if (v.rule == rule) found = v;
        EXPECT_EQ(found ? found->rows : 0, named) << what;
        if (found && example) {
            EXPECT_EQ(found->example, QString::fromLatin1(example)) << what;
        }
    }
    // The error of a plain issue of every current unit to P2 in a unit of work of its own (0: stored).
    long ungrantedIssue()
    {
        // The update is attempted without any set-up scope. A HemoraError leaves the unit of work
        // and its number is handed back, so callers can compare it with err::UngrantedWrite
        // instead of just learning that something failed.
        try {
            db_.transaction([&] { db_.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE AKTIV = -1")); });
        } catch (const HemoraError& e) {
            return e.number();
        }
        return 0;
    }
};

TEST_P(SiteGen, TheTablesHangTogetherAsTheWritersLeaveThem)
{
    sitegen::Options o;
    o.scale = 0.001;
    o.lastDay = kLastDay;
    o.entitiesPerCommit = 97;  // several transactions
    // The returned counts are kept by table name. They are compared below with fixed bounds and,
    // for patstamm, with the table itself, so a generator that counts rows it did not store is
    // noticed.
    const sitegen::Counts n = sitegen::generate(db_, o);

    // The 500 belongs to the scale of 0.001 set above, as do the lower bounds after it; changing
    // the scale means changing these numbers too. Only current master rows are exactly 500: the
    // full count of patstamm, compared next, also takes in rows no longer current.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE aktiv = -1")), 500);
    EXPECT_EQ(n.at(QStringLiteral("patstamm")), count(QStringLiteral("SELECT COUNT(*) FROM patstamm")));
    EXPECT_GT(n.at(QStringLiteral("Patdat")), 700);
    EXPECT_GT(n.at(QStringLiteral("ban1old")), 100);
    EXPECT_GE(n.at(QStringLiteral("blutban1")), 5);
    EXPECT_GT(n.at(QStringLiteral("rohdata")), 5000);

    // A violation is added as a failure without ending the test, so one run reports all broken
    // rules together with their row counts and examples.
    for (const sitecheck::Violation& v : sitecheck::check(db_))
        ADD_FAILURE() << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
    // What the generator adds of its own: units in the history as they leave the stock.
    const std::pair<const char*, const char*> broken[] = {
        {"unit twice in the history", "SELECT COUNT(*) FROM (SELECT knr FROM ban1old GROUP BY knr HAVING COUNT(*) > 1) x"},
        {"reserved unit without its assignment",
         "SELECT COUNT(*) FROM blutban1 b WHERE b.stat = 'RES' AND NOT EXISTS (SELECT 1 FROM konszu z WHERE z.knr = b.knr "
         "AND z.pnr = b.pnr AND z.stat = 'RES' AND z.aktiv = -1)"},
        {"current admission without its sample's collection date",
         "SELECT COUNT(*) FROM Patdat WHERE aktiv = -1 AND (ABDATUM IS NULL OR TRIM(ABDATUM) = '' OR ABZEIT IS NULL OR TRIM(ABZEIT) = '')"},
        {"assignment without its unit's expiry",
         "SELECT COUNT(*) FROM konszu z WHERE z.aktiv = -1 AND NOT EXISTS (SELECT 1 FROM blutban1 b WHERE b.knr = z.knr "
         "AND b.bart = z.bart AND b.abldat = z.abldat)"},
        {"transfusion of a unit not administered",
         "SELECT COUNT(*) FROM verabr_k v WHERE NOT EXISTS (SELECT 1 FROM ban1old o WHERE o.knr = v.knr AND o.stat = 'VER' "
         "AND o.pnr = v.pnr)"},
        {"finished determination without its group", "SELECT COUNT(*) FROM Patbgr_a WHERE code1 <> 0 AND BGR IS NULL"},
        {"assignment with its movement still waiting for its completion",
         "SELECT COUNT(*) FROM konszu z WHERE z.new = -1 AND z.aktiv = -1 AND EXISTS (SELECT 1 FROM konsbew m WHERE m.knr = z.knr "
         "AND m.pnr = z.pnr AND m.was = 'MANUKONS' AND m.aktiv = -1)"},
    };
    // These statements count offenders, not good rows, so 0 is the passing result. The text beside
    // the statement is what a failure prints.
    for (const auto& [what, sql] : broken) EXPECT_EQ(count(QString::fromLatin1(sql)), 0) << what;

    // The program's own counters go on after the numbers handed out.
    test::FixedClock clock(QDateTime(kLastDay, QTime(10, 0)));
    // get_new_lfdnr writes the new day number into its argument. The clock stands at 10:00 on the
    // generator's last day, a day the generated admissions may already have numbers for, so a
    // counter left behind by the generator would hand out a number that is taken.
    QString day;
    Module7::get_new_lfdnr(day, db_);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE TAGESNUMM = '%1'").arg(day)), 0) << day.toStdString();
    // The greatest bucket of the patient number counter is read back into a date: its first
    // character becomes the key, the next two digits the year and the two after them the month. A
    // bucket ending in 2611 gives 1 November 2026.
    const QString bucket = db_.scalar(QStringLiteral("SELECT MAX(BJJMM) FROM patnr"))->toString();
    QString key = bucket.left(1);
    // This second fixed clock is set while the first still lives; being declared later, it is
    // destroyed first. It has to stand before patient_nr_new runs, because the expected bucket is
    // that of the clock's month.
    test::FixedClock inMonth(QDateTime(QDate(2000 + bucket.mid(1, 2).toInt(), bucket.mid(3, 2).toInt(), 1), QTime(9, 0)));
    Module10::patient_nr_new(key, db_);
    // key went in as a single character and comes back as the whole patient number. Its first five
    // characters must be the bucket already in use, which shows that the existing counter was
    // continued and no new one begun.
    EXPECT_EQ(key.left(5), bucket);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = '%1'").arg(key)), 0) << key.toStdString();
}

TEST_P(SiteGen, TheStockSearchOffersGeneratedUnits)
{
    sitegen::Options o;
    o.scale = 0.001;
    o.lastDay = kLastDay;
    sitegen::generate(db_, o);
    // The assignment's stock search for a patient of group A finds the free A units on the shelf.
    KonsZuweisSearch q;
    // The search asks as the assignment screen would, for red cells of group A + for a patient of
    // A +. The patient number need not exist in the generated site: only the stock query built
    // from these fields is run.
    q.pnr = QStringLiteral("X0000001");
    q.bart = QStringLiteral("EK");
    q.products = {QStringLiteral("EK")};
    q.patBgr = QStringLiteral("A +");
    q.konsBgr = QStringLiteral("A +");
    const KonsZuweisQuery built = buildStockQuery(q);
    const db::Recordset rs = db_.query(built.sql, built.params);
    // At least one row is asked for before the equality below, since a search finding nothing on a
    // site without such units would satisfy 0 = 0.
    EXPECT_GE(rs.RecordCount(), 1);
    // The expected number is counted with a statement written out here, independent of
    // buildStockQuery: product, group, no status and a current row. Status counts as empty whether
    // it is NULL or ''.
    EXPECT_EQ(rs.RecordCount(), count(QStringLiteral("SELECT COUNT(*) FROM blutban1 WHERE bart = 'EK' AND BGR = 'A +' "
                                                     "AND (stat IS NULL OR stat = '') AND aktiv = -1")));
}

// The name search of the admission screen and the patient window reads through its index on both
// engines, not through every master row of the site.
TEST_P(SiteGen, TheNameSearchReadsThroughItsIndex)
{
    sitegen::Options o;
    o.scale = 0.001;
    o.lastDay = kLastDay;
    sitegen::generate(db_, o);
    // The smallest name of a current patient supplies the prefix, so the search is certain to have
    // a match whatever names the generator chose.
    const QString name = db_.scalar(QStringLiteral("SELECT MIN(name) FROM patstamm WHERE aktiv = -1"))->toString();
    ASSERT_GE(name.size(), 3);
    // The first three characters are put into an SQL literal below, where a quote mark would end
    // the text early.
    ASSERT_FALSE(name.left(3).contains(QLatin1Char('\'')));
    const QString search = QStringLiteral("SELECT * FROM patstamm WHERE aktiv = -1 AND name LIKE ? ORDER BY name, vorname");
    // The search is also run with its parameter, as the program runs it; the plan below is taken
    // from a text with the prefix written in.
    EXPECT_GE(db_.query(search, {name.left(3) + QLatin1Char('%')}).RecordCount(), 1);
    // The plan of the same search with the prefix written out (a plan is made for a known prefix).
    const QString literal = QString(search).replace(QLatin1Char('?'), QLatin1Char('\'') + name.left(3) + QStringLiteral("%'"));
    QStringList plan;
    db_.transaction([&] {
        // On the few rows of this site the server's planner would prefer reading the whole table
        // even with a usable index. The setting is made with SET LOCAL, so it needs the
        // surrounding transaction and ends with it.
        if (db_.isServer()) db_.executePassThrough(QStringLiteral("SET LOCAL enable_seqscan = off"));
        // The plan's text is in the last column on both engines: EXPLAIN QUERY PLAN gives several
        // columns with the description at the end, EXPLAIN gives one. All lines are gathered,
        // because the index may be named on an inner step.
        db::Recordset rs = db_.query((db_.isServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + literal);
        for (; !rs.isEOF(); rs.MoveNext()) plan << rs.field(rs.columns().size() - 1).toString();
    });
    EXPECT_TRUE(plan.join(QLatin1Char('\n')).contains(QLatin1String("patstamm_name"))) << plan.join(QLatin1Char('\n')).toStdString();
}

TEST_P(SiteGen, ASiteWithPatientsIsRefused)
{
    // A scale of 0.0001 is enough here: the second call only needs to find patients present.
    sitegen::Options o;
    o.scale = 0.0001;
    o.lastDay = kLastDay;
    sitegen::generate(db_, o);
    // The count is taken between the two calls. The exception alone would leave open whether the
    // second call had already written patients before it refused.
    const qint64 before = count(QStringLiteral("SELECT COUNT(*) FROM patstamm"));
    EXPECT_THROW(sitegen::generate(db_, o), HemoraError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patstamm")), before);
}

TEST_P(SiteGen, TheCheckNamesEachBrokenRule)
{
    sitegen::Options o;
    o.scale = 0.0002;
    o.lastDay = kLastDay;
    sitegen::generate(db_, o);
    // The generated site has to be without violations before the first change, otherwise a rule
    // broken from the start could stand in front of the one a case expects.
    ASSERT_TRUE(sitecheck::check(db_).empty());
    // Each change breaks one rule; it is undone before the next.
    const struct {
        // The statement that breaks the rule, or one that only prepares the ground. The cases
        // build on one database and run in the order written, so moving one can take away the rows
        // a later one depends on.
        const char* change;
        // Runs after the rule was checked. It need not restore the former state: some undo
        // statements bring the data into the next broken form, as with the donation number spelled
        // G123498654321H, then in lower case with blanks, then with two digits transposed. nullptr
        // leaves the change standing for later cases.
        const char* undo;
        // With nullptr the step is not checked and its undo is skipped as well, even if one is
        // written. The unit 'v' in the history therefore stays for the movement 'vm' after it and
        // is deleted by a step of its own further down.
        const char* rule;
    } cases[] = {
        {"UPDATE patstamm SET aktiv = -1 WHERE aktiv = 0", "UPDATE patstamm SET aktiv = 0 WHERE intPST < (SELECT MAX(c.intPST) FROM patstamm c WHERE c.pnr = patstamm.pnr)",
         "Patient mit mehr als einer gültigen Stammzeile"},
        // Her number padded beside her current master row, which the trimmed identity index keeps out.
        {"INSERT INTO patstamm (intPST, pnr, Name, aktiv) SELECT 'padded', pnr || ' ', Name, -1 FROM patstamm "
         "WHERE intPST = (SELECT MIN(intPST) FROM patstamm WHERE aktiv = -1)",
         "DELETE FROM patstamm WHERE intPST = 'padded'", "Patient mit mehr als einer gültigen Stammzeile"},
        // Her admission's number padded beside its current row, as an older program left it.
        {"INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) SELECT 'padded', pnr || ' ', Aufnahme, -1 FROM Patdat "
         "WHERE intPd = (SELECT MIN(intPd) FROM Patdat WHERE aktiv = -1)",
         "DELETE FROM Patdat WHERE intPd = 'padded'", "Aufnahme mit mehr als einer gültigen Zeile"},
        {"UPDATE patnr SET LFDNR = 0", "UPDATE patnr SET LFDNR = 999", "Patientennummernzähler unter einer vergebenen Nummer"},
        {"INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, aktiv) VALUES ('x', 'X0000001', '0001', 'EK', 'NOUNIT', -1)",
         "DELETE FROM konszu WHERE knr = 'NOUNIT'", "Zuordnung ohne Konserve"},
        {"INSERT INTO SAPMAT_KOMMUNIKATION (PK, KNR, BART, BEWEGUNGSART, AKTIV) VALUES ('s1', 'NIEGESPEICHERT', 'EK', 'WEE', -1), "
         "('s2', 'NIEGESPEICHERT', 'EK', 'WAE', -1)",
         "DELETE FROM SAPMAT_KOMMUNIKATION WHERE PK IN ('s1', 's2')", "SAP-Wareneingang ohne Konserve"},
        {"INSERT INTO ban1old (INTB1OLD, KNR, bart, stat, AKTIV) SELECT 'y', KNR, bart, 'VER', -1 FROM blutban1 WHERE AKTIV = -1 "
         "AND stat = ''",
         "DELETE FROM ban1old WHERE INTB1OLD = 'y'", "Konserve zugleich im Bestand und im Archiv"},
        {"UPDATE lfdnr SET LFDNR = '20000101001'", "UPDATE lfdnr SET LFDNR = (SELECT MAX(TAGESNUMM) FROM Patdat)",
         "Tagesnummernzähler unter einer vergebenen Tagesnummer"},
        {"UPDATE Pat_stat SET pnr = LOWER(pnr)", "UPDATE Pat_stat SET pnr = UPPER(pnr)", "Aufnahme ohne Station"},
        {"INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('z', 'X0000001', '0001', 'S', -1)",
         "DELETE FROM Pat_stat WHERE Intpstat = 'z'", "Station ohne Aufnahme"},
        {"UPDATE blutban1 SET stat = 'RES', Pnr = 'X0000001', AUFNAHME = '0001' WHERE INTB1OLD = "
         "(SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         "UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE Pnr = 'X0000001'",
         "Reservierte Konserve ohne Zuordnung an ihren Patienten"},
        {"INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) SELECT 'f', 'X0000001', '0001', bart, KNR, 'RES', -1 "
         "FROM blutban1 WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         "DELETE FROM konszu WHERE INTKZU = 'f'", "Zuordnung einer freien Konserve"},
        {"INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, vonwo, aktiv) SELECT 'a' || INTB1OLD, 'X0000001', '0001', "
         "'U9', 'EK', 'AUSGABE1210:00:00', -1 FROM blutban1 WHERE AKTIV = -1",
         "DELETE FROM konsbew WHERE knr = 'U9'", "Konserve mehr als einmal ausgegeben"},
        {"UPDATE blutban1 SET stat = 'AUS' WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         "UPDATE blutban1 SET stat = '' WHERE stat = 'AUS'", "Ausgegebene Konserve ohne Ausgabebuchung"},
        {"INSERT INTO Patkr_a (pnr, aufnahme, BART, Kanz, K_rest, aktiv) SELECT pnr, Aufnahme, 'EK', 1, -1, -1 FROM Patdat "
         "WHERE intPd = (SELECT MIN(intPd) FROM Patdat WHERE aktiv = -1)",
         "DELETE FROM Patkr_a WHERE K_rest = -1", "Konservenanforderung mit negativer Restzahl"},
        // The archive holds card K1 (below): the same card waiting again.
        {"INSERT INTO DiaErg (kartennr, pnr, aufnahme, transmit, aktiv) VALUES ('K1', 'X0000001', '0001', 0, -1)",
         "DELETE FROM DiaErg WHERE kartennr = 'K1'", "DiaMed-Karte zugleich offen und übertragen"},
        {"INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, WANNEIN, KISNR, AKTIV) VALUES ('X0000001', '0001', "
         "'KP', 'RESULT', 'K1', '2020.09.3014:05:09', '4711', -1)",
         "DELETE FROM ASTMSamples WHERE PNR = 'X0000001'", "Analysenauftrag oder -ergebnis ohne Detailzeile"},
        {"UPDATE blutart SET slen = NULL WHERE blutart = 'EK'", "UPDATE blutart SET slen = 3 WHERE blutart = 'EK'",
         "Blutprodukt mit Kreuzprobe ohne Blutgruppenregel"},
        {"UPDATE blutart SET slen = 0 WHERE blutart = 'EK'", "UPDATE blutart SET slen = 3 WHERE blutart = 'EK'",
         "Blutprodukt mit Kreuzprobe ohne Blutgruppenregel"},
        {"INSERT INTO rb_daten (Parameter, Wert, Aktiv, Pnr, Aufnahme) VALUES ('HB', '12,5', -1, 'X0000001', '0001')",
         "DELETE FROM rb_daten WHERE Pnr = 'X0000001'", "Laborwert ohne Aufnahme"},
        {"UPDATE patstamm SET dvnr1 = 'L0000001' WHERE aktiv = -1", "UPDATE patstamm SET dvnr1 = NULL WHERE dvnr1 = 'L0000001'",
         "KIS-Patientennummer (LIC) bei mehr als einem Patienten"},
        // A card of its patient's name written with AE passes; one naming someone else does not.
        {"INSERT INTO DiaErg (kartennr, pnr, aufnahme, name, transmit, aktiv) SELECT 'K7', pnr, '0001', 'NIEMAND', 0, -1 "
         "FROM patstamm WHERE intPST = (SELECT MIN(intPST) FROM patstamm WHERE aktiv = -1)",
         "DELETE FROM DiaErg WHERE kartennr = 'K7'", "DiaMed-Karte mit anderem Namen als ihr Patient"},
        {"INSERT INTO konsein (INTKnsein, knr, bart, posnr, aktiv) VALUES ('l1', 'A999926000001', 'EK', '001', -1), "
         "('l2', 'A999926000001', 'EK', '002', -1), ('l3', 'A999926000001', 'FFP', '003', -1)",
         "DELETE FROM konsein WHERE INTKnsein LIKE 'l%'", "Zwei offene Lieferdatei-Zeilen einer Konservennummer und Blutart"},
        {"INSERT INTO ban1old (INTB1OLD, KNR, bart, stat, abldat, AKTIV) VALUES ('v', 'ALT1', 'EK', 'VER', '2020.03.20', -1)",
         "DELETE FROM ban1old WHERE INTB1OLD = 'v'", nullptr},
        {"INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, vonwo, ausdat, aktiv) VALUES ('vm', 'X0000001', '0001', "
         "'ALT1', 'EK', 'AUSGABE1210:00:00', '2020.03.21', 0)",
         "DELETE FROM konsbew WHERE INTKRANAL = 'vm'", "Konserve nach ihrem Verfall ausgegeben"},
        // The issue gate: a crossmatch past its date, an issue without a compatible verdict, a group
        // the patient's stored group forbids.
        {"INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('lk', 'X0000001', '0001', 'LAP1', 'EK', 'JA', 0)",
         nullptr, nullptr},
        {"INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, vonwo, ausdat, aladat, aktiv) VALUES ('lm', 'X0000001', '0001', "
         "'LAP1', 'EK', 'AUSGABE1210:00:00', '2020.03.21', '2020.03.20', 0)",
         "DELETE FROM konsbew WHERE INTKRANAL = 'lm'", "Konserve nach Ablauf ihrer Kreuzprobe ausgegeben"},
        {"INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, vonwo, ausdat, aladat, aktiv) VALUES ('nm', 'X0000001', '0001', "
         "'NOKP1', 'EK', 'AUSGABE1210:00:00', '2020.03.21', '2020.03.24', 0)",
         "DELETE FROM konsbew WHERE INTKRANAL = 'nm'", "Ausgegebene Konserve ohne verträgliche Kreuzprobe oder Freigabe"},
        {"INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, Pnr, stat, AKTIV) SELECT 'gx', 'GRP1', 'EK', 'B -', pnr, 'VER', -1 FROM patstamm "
         "WHERE intPST = (SELECT MIN(intPST) FROM patstamm WHERE aktiv = -1 AND SUBSTR(Bgr, 1, 3) IN ('0 +', '0 -', 'A +', 'A -'))",
         "DELETE FROM ban1old WHERE INTB1OLD = 'gx'", "Konserve ausgegeben oder transfundiert, deren Blutgruppe der Patient nicht erhalten darf"},
        // Her recipient mark holds her to Rh-negative red cells, read as the gate reads it.
        {"INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, Pnr, stat, AKTIV) SELECT 'gy', 'GRP2', 'EK', 'A +', pnr, 'VER', -1 FROM patstamm "
         "WHERE intPST = (SELECT MIN(intPST) FROM patstamm WHERE aktiv = -1 AND SUBSTR(Bgr, 1, 3) = 'A +')",
         nullptr, nullptr},
        {"UPDATE patstamm SET RHPosNeg = -1 WHERE aktiv = -1 AND pnr = (SELECT Pnr FROM ban1old WHERE INTB1OLD = 'gy')",
         "UPDATE patstamm SET RHPosNeg = NULL WHERE RHPosNeg = -1",
         "Konserve ausgegeben oder transfundiert, deren Blutgruppe der Patient nicht erhalten darf"},
        {"DELETE FROM ban1old WHERE INTB1OLD = 'gy'", nullptr, nullptr},
        // Without a stored group only what every recipient tolerates goes, unless her "JA" stands.
        {"INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('NG1x', 'NG1', 'OHNEGRUPPE', -1)", nullptr, nullptr},
        {"INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, Pnr, AUFNAHME, stat, AKTIV) VALUES ('gz', 'GRP3', 'EK', 'A +', 'NG1', '0001', "
         "'VER', -1)",
         "UPDATE ban1old SET BGR = '0 -' WHERE INTB1OLD = 'gz'",
         "Konserve ohne gespeicherte Blutgruppe und ohne verträgliche Kreuzprobe ausgegeben, die nicht jeder Empfänger verträgt"},
        {"UPDATE ban1old SET BGR = 'A +' WHERE INTB1OLD = 'gz'",
         "INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Wannein, aktiv) VALUES ('gk', 'NG1', '0001', 'GRP3', 'EK', "
         "'JA', '2020.03.2110:00:00', -1)",
         "Konserve ohne gespeicherte Blutgruppe und ohne verträgliche Kreuzprobe ausgegeben, die nicht jeder Empfänger verträgt"},
        {"DELETE FROM kr_anal WHERE INTKRANAL = 'gk'", nullptr, nullptr},
        {"DELETE FROM ban1old WHERE INTB1OLD = 'gz'", nullptr, nullptr},
        {"DELETE FROM patstamm WHERE pnr = 'NG1'", nullptr, nullptr},
        // Nothing ready or issued on a group no rule reads.
        {"INSERT INTO patstamm (intPST, pnr, Name, Bgr, aktiv) VALUES ('UX1x', 'UX1', 'UNLESBAR', 'X +', -1)", nullptr,
         "Blutgruppe im Patientenstamm nicht lesbar"},
        {"INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) SELECT 'ux', 'UX1', '0001', bart, KNR, 'BER', -1 "
         "FROM blutban1 WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         nullptr, nullptr},
        {"UPDATE blutban1 SET stat = 'BER', Pnr = 'UX1', AUFNAHME = '0001' WHERE KNR = (SELECT knr FROM konszu WHERE INTKZU = 'ux')",
         "UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE Pnr = 'UX1'",
         "Konserve bereit oder ausgegeben für einen Patienten mit unlesbarer Blutgruppe"},
        {"DELETE FROM konszu WHERE INTKZU = 'ux'", nullptr, nullptr},
        {"DELETE FROM patstamm WHERE pnr = 'UX1'", nullptr, nullptr},
        // A "JA" standing over the analyser's own "incompatible" for that unit and patient.
        {"INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('KP', 9, 'KPERG1')", nullptr, nullptr},
        {"INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, WANNEIN, ASTMR, AKTIV) VALUES ('X0000001', '0001', "
         "'KP', 'RESOK', 'KX1', '2020.03.2110:00:00', 'R|1|^^^XM|-^-^-^-^-^-^-^-^Inkompatibel|||N||F', -1)",
         nullptr, nullptr},
        {"INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('ix', 'X0000001', '0001', 'KX1', 'EK', 'JA', -1)",
         "UPDATE kr_anal SET KR_OK = 'NEIN' WHERE INTKRANAL = 'ix'", "Kreuzprobe JA über dem Ergebnis 'unverträglich' des Analysators"},
        // Retired by a new order or a cancel, the answer still stands under a "JA".
        {"UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE KNR = 'KX1'", nullptr, nullptr},
        {"UPDATE kr_anal SET KR_OK = 'JA' WHERE INTKRANAL = 'ix'", "UPDATE kr_anal SET KR_OK = 'NEIN' WHERE INTKRANAL = 'ix'",
         "Kreuzprobe JA über dem Ergebnis 'unverträglich' des Analysators"},
        {"DELETE FROM kr_anal WHERE INTKRANAL = 'ix'", nullptr, nullptr},
        {"DELETE FROM ASTMSampleDetail WHERE KNR = 'KX1'", nullptr, nullptr},
        {"DELETE FROM ban1old WHERE INTB1OLD = 'v'", nullptr, nullptr},
        {"INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) SELECT 'g', 'X0000001', '0001', bart, KNR, 'RES', -1 "
         "FROM blutban1 WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         nullptr, nullptr},
        {"UPDATE blutban1 SET AKTIV = 0 WHERE KNR = (SELECT knr FROM konszu WHERE INTKZU = 'g')",
         "UPDATE blutban1 SET AKTIV = -1 WHERE KNR = (SELECT knr FROM konszu WHERE INTKZU = 'g')",
         "Zuordnung einer gelöschten Konserve"},
        {"DELETE FROM konszu WHERE INTKZU = 'g'", nullptr, nullptr},
        // A unit reserved for X0000001 whose reservation, then the issue list, keep an expiry the stock
        // row does not have, in either form.
        {"UPDATE blutban1 SET stat = 'RES', Pnr = 'X0000001', AUFNAHME = '0001' WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 "
         "WHERE stat = '' AND LENGTH(TRIM(abldat)) = 10)",
         nullptr, nullptr},
        {"INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, abldat, aktiv) SELECT 'e', 'X0000001', '0001', bart, KNR, 'RES', "
         "abldat, -1 FROM blutban1 WHERE Pnr = 'X0000001' AND stat = 'RES' AND AKTIV = -1",
         nullptr, nullptr},
        {"UPDATE konszu SET abldat = '2099.01.01' WHERE INTKZU = 'e'",
         "UPDATE konszu SET abldat = (SELECT b.abldat FROM blutban1 b WHERE b.KNR = konszu.knr AND b.bart = konszu.bart AND b.AKTIV = -1) "
         "WHERE INTKZU = 'e'",
         "Ablaufdatum einer Reservierung oder Ausgabeliste weicht vom Bestand ab"},
        {"INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Name, Vorname, Abldatum) SELECT 'e', pnr, Aufnahme, knr, bart, 'N', "
         "'V', '01.01.2099' FROM konszu WHERE INTKZU = 'e'",
         "DELETE FROM blutaust WHERE Intb1old = 'e'", "Ablaufdatum einer Reservierung oder Ausgabeliste weicht vom Bestand ab"},
        {"DELETE FROM konszu WHERE INTKZU = 'e'", nullptr, nullptr},
        {"UPDATE blutban1 SET stat = '', Pnr = '', AUFNAHME = '' WHERE Pnr = 'X0000001' AND stat = 'RES'", nullptr, nullptr},
        {"INSERT INTO konsein (INTKnsein, knr, bart, posnr, aktiv) VALUES ('c1', 'NIEGESPEICHERT', 'EK', '001', 0)",
         "DELETE FROM konsein WHERE INTKnsein = 'c1'", "Geschlossene Lieferdatei-Zeile ohne Konserve"},
        // A free unit stored under its donation number typed with the label's check character.
        {"UPDATE blutban1 SET KNR = 'G123498654321H' WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         "UPDATE blutban1 SET KNR = 'g1234 98 654321 h' WHERE KNR = 'G123498654321H'",
         "Konservennummer aus Spendennummer und Prüfzeichen"},
        // Typed as the label prints it, then with two characters transposed (its check refuses it).
        {"UPDATE blutban1 SET KNR = 'G1234 98 654312 H' WHERE KNR = 'g1234 98 654321 h'",
         "UPDATE blutban1 SET KNR = 'G123498654312H' WHERE KNR = 'G1234 98 654312 H'",
         "Konservennummer aus Spendennummer und Prüfzeichen"},
        {"UPDATE blutban1 SET KNR = KNR WHERE 1 = 0", "UPDATE blutban1 SET KNR = 'G123498654321' WHERE KNR = 'G123498654312H'",
         "Konservennummer aus Spendennummer und Prüfzeichen"},
        // A reservation whose request is gone, and a count beyond its bounds.
        {"INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, anfbart, aktiv) SELECT 'ra', 'X0000001', '0001', bart, KNR, 'END', "
         "'EKX', -1 FROM blutban1 WHERE INTB1OLD = (SELECT MIN(INTB1OLD) FROM blutban1 WHERE stat = '')",
         "DELETE FROM konszu WHERE INTKZU = 'ra'", "Reservierung ohne die Anforderung, der sie dient"},
        {"UPDATE Patkr_a SET K_rest = Kanz + 1 WHERE intPD = (SELECT MIN(intPD) FROM Patkr_a WHERE aktiv = -1)",
         "UPDATE Patkr_a SET K_rest = -1 WHERE K_rest > Kanz", "Anforderungszähler außerhalb seiner Grenzen"},
        {"UPDATE Patkr_a SET aktiv = aktiv WHERE 1 = 0", "UPDATE Patkr_a SET K_rest = 0 WHERE K_rest < 0",
         "Konservenanforderung mit negativer Restzahl"},
        // An analyser result whose own records name another unit, then another test, than its row.
        {"INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, AKTIV) VALUES "
         "('X0000001', '0001', 'KP', 'RESULT', 'K1', 'S', -9999, '2020.03.2110:00:00', 'K80', -1)",
         nullptr, nullptr},
        {"INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, WANNEIN, ASTMO, ASTMR, AKTIV) "
         "VALUES ('X0000001', '0001', 'KP', 'RESULT', 'K1', 'A_B', -9999, '2020.03.2110:00:00', 'O|1|K80^K9||^^^XM^T', "
         "'R|1|^^^XM^T|NEG', -1)",
         "UPDATE ASTMSampleDetail SET ASTMO = 'O|1|K80^K1||^^^XM^T' WHERE PNR = 'X0000001' AND KNR = 'K1'",
         "Analysenergebnis, dessen Sätze einen anderen Auftrag nennen"},
        {"UPDATE ASTMSampleDetail SET ASTMR = 'R|1|^^^DAT^T|NEG' WHERE PNR = 'X0000001' AND KNR = 'K1'",
         "DELETE FROM ASTMSampleDetail WHERE PNR = 'X0000001' AND KNR = 'K1'", "Analysenergebnis, dessen Sätze einen anderen Auftrag nennen"},
        // Its patient record naming another person than the one its order sent.
        {"INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, WANNEIN, ASTMP, AKTIV) VALUES "
         "('X0000001', '0001', 'KP', 'NEW', 'K1', 'B_A', 12, '2020.03.2109:00:00', 'P|1|Muster Anna', 0)",
         nullptr, nullptr},
        {"INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, WANNEIN, ASTMO, ASTMP, ASTMR, AKTIV) "
         "VALUES ('X0000001', '0001', 'KP', 'RESULT', 'K1', 'A_B', -9999, '2020.03.2110:00:00', 'O|1|K80^K1||^^^XM^T', "
         "'P|1|Beck Berta', 'R|1|^^^XM^T|NEG', -1)",
         "UPDATE ASTMSampleDetail SET ASTMP = 'P|1|Muster^Anna' WHERE PNR = 'X0000001' AND KNR = 'K1' AND DETAILSTATUS = 'RESULT'",
         "Analysenergebnis, dessen Sätze einen anderen Auftrag nennen"},
        {"DELETE FROM ASTMSampleDetail WHERE PNR = 'X0000001' AND KNR = 'K1'", nullptr, nullptr},
        {"DELETE FROM ASTMSamples WHERE PNR = 'X0000001' AND KNR = 'K1' AND KISNR = 'K80'", nullptr, nullptr},
        // A case is one hospital patient's: Q1 (LQ1) admitted under case FQ1.
        {"INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('Q1x', 'Q1', 'QUER', 'LQ1', -1)", nullptr, nullptr},
        {"INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('Q1s', 'Q1', '0001', 'S', -1)", nullptr, nullptr},
        {"INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES ('Q1a', 'Q1', '0001', 'FQ1', -1)", nullptr, nullptr},
        // A new patient waiting for the work list with Q1's number, stored with a blank.
        {"INSERT INTO patein (intPE, pnr, Aufnahme, LIC, aktiv) VALUES ('NQ1q', 'NQ1', '0001', 'LQ1 ', -1)",
         "DELETE FROM patein WHERE intPE = 'NQ1q'", "KIS-Patientennummer eines wartenden Neupatienten bei einem anderen Patienten"},
        {"INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv) VALUES ('2026Q1', 'FQ1', 'LQ2', -1)",
         "UPDATE InPat SET LIC = 'LQ1' WHERE IntPatPK = '2026Q1'", "Aufnahme unter dem Fall eines anderen KIS-Patienten"},
        {"INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv) VALUES ('2026Q2', 'FQ1 ', 'LQ3', -1)",
         "DELETE FROM InPat WHERE IntPatPK = '2026Q2'", "KIS-Fall mehreren KIS-Patienten zugeordnet"},
        {"UPDATE Patdat SET kisnr = 'FQ1' WHERE intPd = (SELECT MIN(intPd) FROM Patdat WHERE aktiv = -1 AND pnr <> 'Q1')",
         "UPDATE Patdat SET kisnr = NULL WHERE kisnr = 'FQ1' AND pnr <> 'Q1'", "Fall bei Aufnahmen mehrerer Patienten"},
        {"INSERT INTO SAPANF (patid, fallnummer, orderid) VALUES ('LQ9', 'FQ1', 'O1')", "DELETE FROM SAPANF WHERE orderid = 'O1'",
         "SAP-Auftrag auf der Aufnahme eines anderen Patienten"},
        {"INSERT INTO SAPMAT_KOMMUNIKATION (PK, SENDKEY, KNR, BART, BEWEGUNGSART, AKTIV) VALUES ('202600000077', "
         "'202600000077', 'NIEDA', 'EK', 'WEE', -1)",
         "DELETE FROM SAPMAT_KOMMUNIKATION WHERE PK = '202600000077'", "SAP-Wareneingang ohne Konserve"},
        // Q3 without number admitted under FQ5, a case the feed retired that stays LQ1's (Q1's).
        {"INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('Q3x', 'Q3', 'QUER', -1)", nullptr, nullptr},
        {"INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('Q3s', 'Q3', '0001', 'S', -1)", nullptr, nullptr},
        {"INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv) VALUES ('2026Q5', 'FQ5', 'LQ1', 0)", nullptr, nullptr},
        {"INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES ('Q3a', 'Q3', '0001', 'fq5', -1)",
         "UPDATE Patdat SET kisnr = NULL WHERE intPd = 'Q3a'", "Aufnahme unter dem Fall eines anderen KIS-Patienten"},
        // One number, two spellings: on two patients, or on one patient's master and queue rows; a case alike.
        {"INSERT INTO patstamm (intPST, pnr, Name, dvnr1, aktiv) VALUES ('Q2x', 'Q2', 'QUER', 'lq1', -1)",
         "DELETE FROM patstamm WHERE intPST = 'Q2x'", "KIS-Patientennummer (LIC) bei mehr als einem Patienten"},
        {"INSERT INTO patein (intPE, pnr, Aufnahme, LIC, aktiv) VALUES ('Q1q', 'Q1', '0002', 'lq1', -1)",
         "DELETE FROM patein WHERE intPE = 'Q1q'", "KIS-Patientennummer in zwei Schreibweisen"},
        {"INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv) VALUES ('2026Q6', 'fq1', 'LQ1', -1)",
         "DELETE FROM InPat WHERE IntPatPK = '2026Q6'", "KIS-Patientennummer in zwei Schreibweisen"},
        {"UPDATE Patdat SET TAGESNUMM = (SELECT MAX(TAGESNUMM) FROM Patdat)", nullptr,
         "Tagesnummer bei mehr als einer Aufnahme"},
    };
    // Puts card K1 into the archive table, on which the case of a card both open and transmitted
    // relies. That case only inserts the waiting DiaErg row.
    db_.execute(QStringLiteral("INSERT INTO DIAE1OLD (INTDIA, KARTENNR, PNR, AUFNAHME, AKTIV) VALUES ('K1x', 'K1', 'X0000001', '0001', -1)"));
    // The same master row gets the name Müller and, in the next statement, a card K6 that writes
    // it MUELLER. Both are in place for the whole run, so the name rule has to accept the two
    // spellings in every case.
    db_.execute(QStringLiteral("UPDATE patstamm SET Name = 'Müller' WHERE intPST = (SELECT MIN(intPST) FROM patstamm WHERE aktiv = -1)"));
    db_.execute(QStringLiteral("INSERT INTO DiaErg (kartennr, pnr, aufnahme, name, transmit, aktiv) SELECT 'K6', pnr, '0001', 'MUELLER', 0, -1 "
                               "FROM patstamm WHERE intPST = (SELECT MIN(intPST) FROM patstamm WHERE aktiv = -1)"));
    // The rows just added must not break a rule themselves. This is asked before the identity
    // indexes are dropped, because from then on their absence is reported in every check.
    ASSERT_TRUE(sitecheck::check(db_).empty());
    // An older site whose duplicates kept its identity indexes from being made (the check names
    // them after every other rule).
    dropIdentityIndexes();
    // The analyser's crossmatch answers are read as the site's analyser mode gives them.
    settings::setInteger(QStringLiteral("ASTM"), 3);
    // The analyser setting belongs to the process, not to the site, and would reach later tests.
    // The guard restores the built-in values on leaving the scope, also when an ASSERT ends the
    // test early.
    const auto builtIns = qScopeGuard([] { settings::applyBuiltIns(); });
    for (const auto& c : cases) {
        db_.execute(QString::fromLatin1(c.change));
        // A step without rule only prepares the next.
        if (!c.rule) continue;
        // The complete check runs for every case with a rule, so a case also shows that the rules
        // placed before the expected one stay silent on this change.
        const auto broken = sitecheck::check(db_);
        ASSERT_FALSE(broken.empty()) << c.rule;
        // Only the first entry is compared. A change may break several rules, and the dropped
        // identity indexes are reported as well, after the others; the table gives the rule that
        // comes first in the check's order.
        EXPECT_EQ(broken.front().rule, QString::fromUtf8(c.rule)) << broken.front().rule.toStdString() << " " << broken.front().example.toStdString();
        if (c.undo) db_.execute(QString::fromLatin1(c.undo));
    }
}

// A "JA" over a stored analyser run is judged as the site stores its analyser setting, and the
// analyser's own "incompatible" whatever is stored: never by the checking process's own setting.
TEST_P(SiteGen, TheAnalysersIncompatibleUnderAJaIsNamedWhateverTheCheckingProcessSet)
{
    const QString rule = QStringLiteral("Kreuzprobe JA über dem Ergebnis 'unverträglich' des Analysators");
    const auto builtIns = qScopeGuard([] { settings::applyBuiltIns(); });
    // Position 9 of the result field is declared as the verdict KPERG1. In a record such as
    // "-^-^-^-^-^-^-^-^Inkompatibel" the eight dashes fill positions 1 to 8 and the text is the
    // ninth.
    db_.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('KP', 9, 'KPERG1')"));
    // Position 1 is declared as the first examined cell, KPD1_1. The cases below write their cell
    // value there, so a "+" lands in exactly this detail.
    db_.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('KP', 1, 'KPD1_1')"));
    // One current verdict JA for unit KX1 stands through all cases; what varies is the analyser's
    // answer and the two sets of settings.
    db_.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) "
                               "VALUES ('ix', 'X0000001', '0001', 'KX1', 'EK', 'JA', -1)"));
    const struct {
        // Set in the running process before the check. Most cases choose them to disagree with the
        // stored values, so that a check reading the process's own settings would give the wrong
        // answer.
        int processAstm, processKp;
        // The stored values go into syspara, and nullptr means that the setting has no row there
        // at all. The text is the analyser's verdict at position 9 and may be empty.
        const char *storedAstm, *storedKp, *text;
        bool named;
        // The first cell's reaction; "-" unless a case gives another.
        const char* cell = "-";
        // Stored as ERG_DETAIL_KT_ANZ. With "1" a "+" in the first cell is named even beside the
        // text Kompatibel; with "0" the same "+" is passed over.
        const char* storedPairs = "1";
    } cases[] = {
        // The analyser's own word: named with no setting anywhere.
        {0, 0, nullptr, nullptr, "Inkompatibel", true},
        {1, 1, nullptr, nullptr, "INCOMPATIBLE", true},
        // A text only the site's stored mode reads as refusing, the process set otherwise.
        {3, 0, "1", "1", "UNVERTRÄGLICH", true},
        {0, 0, "1", "1", "UNKLAR", true},
        // Under the site's stored Ortho mode an unclear text is no refusal, whatever the process says.
        {1, 1, "3", nullptr, "UNKLAR", false},
        {3, 0, "3", nullptr, "Kompatibel", false},
        // A positive reaction in an examined cell is the analyser's own word, with no text or a
        // compatible one; a cell the site does not examine says nothing.
        {3, 0, nullptr, nullptr, "", true, "+"},
        {0, 0, "3", nullptr, "Kompatibel", true, "+"},
        {3, 0, "3", nullptr, "", false, "+", "0"},
    };
    for (const auto& c : cases) {
        // All three settings are removed first, so a value stored by the case before cannot serve
        // one that wants no row. ERG_DETAIL_KT_ANZ is then written for every case, the other two
        // where the case has a value.
        db_.execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN IN ('ASTM', 'ASTM1_KP', 'ERG_DETAIL_KT_ANZ')"));
        db_.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ERG_DETAIL_KT_ANZ', ?, -1)"), {QString::fromLatin1(c.storedPairs)});
        if (c.storedAstm)
            db_.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM', ?, -1)"), {QString::fromLatin1(c.storedAstm)});
        if (c.storedKp)
            db_.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM1_KP', ?, -1)"), {QString::fromLatin1(c.storedKp)});
        // The previous run goes before the new one is filed; two runs for KX1 would leave open
        // which of them the verdict was judged against.
        db_.execute(QStringLiteral("DELETE FROM ASTMSampleDetail WHERE KNR = 'KX1'"));
        // The result field is put together from the cell, seven dashes and the text, which puts
        // the cell at position 1 and the text at position 9, as the definitions above declare
        // them. The empty text still leaves its separator, so position 9 exists but holds nothing.
        db_.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, WANNEIN, ASTMR, AKTIV) "
                                   "VALUES ('X0000001', '0001', 'KP', 'RESOK', 'KX1', '2020.03.2110:00:00', ?, -1)"),
                    {QStringLiteral("R|1|^^^XM|") + QString::fromLatin1(c.cell) + QStringLiteral("^-^-^-^-^-^-^-^") + QString::fromUtf8(c.text) +
                     QStringLiteral("|||N||F")});
        // Set last and directly before the check, after the database rows are complete, so the
        // process setting in force during the check is the one of this case.
        settings::setInteger(QStringLiteral("ASTM"), static_cast<short>(c.processAstm));
        settings::setInteger(QStringLiteral("ASTM1_KP"), static_cast<short>(c.processKp));
        QStringList named;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule;
        // The rule is looked for among all that are named. The detail row has no matching row in
        // ASTMSamples and other rules may have something to say about this sparse site, which is
        // not the subject here.
        EXPECT_EQ(named.contains(rule), c.named) << c.text << " cell " << c.cell << " stored " << (c.storedAstm ? c.storedAstm : "-") << ": "
                                                 << named.join('\n').toStdString();
    }
    // The analyser's correction of the run answers as the run does, until a newer run is filed.
    const auto named = [&] {
        // Runs a new check with each call, so the same question can be put after every further
        // row.
        QStringList out;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) out << v.rule;
        return out.contains(rule);
    };
    // The last case left a run that is not named: an empty text and a "+" in a cell that is not
    // examined. Only the correction, at the same time and with the text Inkompatibel, can
    // therefore make the next check name the rule, and it does so although its AKTIV is 0.
    db_.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, KISNR, WANNEIN, ASTMR, AKTIV) "
                               "VALUES ('X0000001', '0001', 'KP', 'KORR', 'KX1', 'S1', '2020.03.2110:00:00', "
                               "'R|1|^^^XM|-^-^-^-^-^-^-^-^Inkompatibel|||N||C', 0)"));
    EXPECT_TRUE(named());
    // A result of 11:00 is filed for the same unit, an hour after the run and its correction. It
    // carries no refusing text, and the older incompatible answer no longer counts against the JA.
    db_.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, KISNR, WANNEIN, AKTIV) "
                               "VALUES ('X0000001', '0001', 'KP', 'RESULT', 'KX1', 'S2', '2020.03.2111:00:00', -1)"));
    EXPECT_FALSE(named());
}

// The analyser's crossmatch runs a "JA" is judged against: of its patient and unit (numbers as
// stored, trailing blanks aside), a result or its taking over, of the test KP.
TEST_P(SiteGen, AJaIsJudgedAgainstTheCrossmatchRunsOfItsPatientAndUnit)
{
    const QString rule = QStringLiteral("Kreuzprobe JA über dem Ergebnis 'unverträglich' des Analysators");
    // Position 9 is the verdict text, where every run below writes Inkompatibel. What decides
    // between the cases is thus whether the run belongs to the verdict at all.
    db_.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('KP', 9, 'KPERG1')"));
    const struct {
        const char* what;
        // The fields starting with kr describe the verdict's row in kr_anal; the ones after
        // krAktiv describe the analyser's row. A case departs from the matching pair X0000001 and
        // KX1 in one respect, so a failure points to that respect.
        const char *krPnr, *krKnr, *krOk;
        // -1 marks a current verdict. With 0 the same JA is passed over although the analyser's
        // run still says incompatible.
        int krAktiv;
        // The status decides whether the row counts as a run: RESULT and RESOK do, NEW is an
        // order, and KORR without a run of its own is not judged.
        const char *pnr, *knr, *status, *test;
        bool named;
    } cases[] = {
        {"her unit's result", "X0000001", "KX1", "JA", -1, "X0000001", "KX1", "RESULT", "KP", true},
        {"taken over", "X0000001", "KX1", "JA", -1, "X0000001", "KX1", "RESOK", "KP", true},
        {"a correction without its run", "X0000001", "KX1", "JA", -1, "X0000001", "KX1", "KORR", "KP", false},
        {"an order", "X0000001", "KX1", "JA", -1, "X0000001", "KX1", "NEW", "KP", false},
        {"another test", "X0000001", "KX1", "JA", -1, "X0000001", "KX1", "RESULT", "BGR", false},
        {"another unit", "X0000001", "KX1", "JA", -1, "X0000001", "KX2", "RESULT", "KP", false},
        {"another patient", "X0000001", "KX1", "JA", -1, "X0000002", "KX1", "RESULT", "KP", false},
        {"the run's numbers with trailing blanks", "X0000001", "KX1", "JA", -1, "X0000001 ", "KX1 ", "RESULT", "KP", true},
        {"the verdict's numbers with trailing blanks", "X0000001 ", "KX1 ", "JA", -1, "X0000001", "KX1", "RESULT", "KP", true},
        {"a verdict NEIN", "X0000001", "KX1", "NEIN", -1, "X0000001", "KX1", "RESULT", "KP", false},
        {"a verdict no longer current", "X0000001", "KX1", "JA", 0, "X0000001", "KX1", "RESULT", "KP", false},
        {"a verdict without unit", "X0000001", nullptr, "JA", -1, "X0000001", "KX1", "RESULT", "KP", false},
    };
    // A null pointer becomes a typed NULL and not an empty text, which the case of a verdict
    // without unit relies on.
    const auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType::fromType<QString>()); };
    for (const auto& c : cases) {
        // Both tables are emptied before a case, so it is judged on one verdict and one analyser
        // row. Without this the first case's match would keep the rule named for the rest.
        db_.execute(QStringLiteral("DELETE FROM kr_anal"));
        db_.execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
        db_.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('ix', ?, '0001', ?, 'EK', ?, ?)"),
                    {text(c.krPnr), text(c.krKnr), text(c.krOk), c.krAktiv});
        // The time and the incompatible answer are the same in all cases; patient, test, status
        // and unit are bound. With the numbers "X0000001 " and "KX1 " the row still belongs to the
        // verdict of "X0000001" and "KX1".
        db_.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, WANNEIN, ASTMR, AKTIV) "
                                   "VALUES (?, '0001', ?, ?, ?, '2020.03.2110:00:00', 'R|1|^^^XM|-^-^-^-^-^-^-^-^Inkompatibel|||N||F', -1)"),
                    {text(c.pnr), text(c.test), text(c.status), text(c.knr)});
        QStringList named;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule;
        // Only the presence of this one rule is compared. The bare rows lack a master, an
        // admission and a sample, so other rules may be named beside it.
        EXPECT_EQ(named.contains(rule), c.named) << c.what << ": " << named.join('\n').toStdString();
    }
}

// A unit crossmatched anew and answered again holds two runs, each its sample row and the detail
// row filed with it under its own day number: neither is read against the other's records; a
// run's own records naming another order still are.
TEST_P(SiteGen, TwoRunsOfOneUnitUnderTheirOwnDayNumbersAreEachReadOnTheirOwnRecords)
{
    const QString rule = QStringLiteral("Analysenergebnis, dessen Sätze einen anderen Auftrag nennen");
    // Gives the test KP its analyser codes XM and T. The records below carry them as ^^^XM^T, so
    // they name the same test as their rows.
    db_.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('KP', 'XM', 'T', -1)"));
    // Gives the entries of this rule as "rule: rows example", for instance with ": 1 K81/KP/K1" at
    // the end. The filter drops what other rules say about the few rows written here.
    const auto named = [&] {
        QStringList out;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) out << v.rule + QStringLiteral(": %1 ").arg(v.rows) + v.example;
        return out.filter(rule);
    };
    // Two runs of unit K1, a minute apart: sample K80 at 10:00 and K81 at 10:01. They agree in
    // patient, admission, test and unit, so only sample number and time tell them apart.
    for (const char* kisnr : {"K80", "K81"}) {
        const QString stamp = QString::fromLatin1(kisnr) == QLatin1String("K80") ? QStringLiteral("2020.03.2110:00:00") : QStringLiteral("2020.03.2110:01:00");
        // The sample row and the detail row written next carry the same stamp and the same KISNR,
        // which is what ties a run together.
        db_.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, AKTIV) "
                                   "VALUES ('X0000001', '0001', 'KP', 'RESULT', 'K1', 'S', -9999, ?, ?, -1)"),
                    {stamp, QString::fromLatin1(kisnr)});
        // The order record repeats the run's own sample number and unit, for K80 as
        // O|1|K80^K1||^^^XM^T. Read against the other run's sample it would name a foreign order,
        // and that must not happen.
        db_.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, KISNR, SENDETYP, WEREIN, WANNEIN, "
                                   "ASTMO, ASTMR, AKTIV) VALUES ('X0000001', '0001', 'KP', 'RESULT', 'K1', ?, 'A_B', -9999, ?, ?, "
                                   "'R|1|^^^XM^T|NEG', -1)"),
                    {QString::fromLatin1(kisnr), stamp, QStringLiteral("O|1|") + QString::fromLatin1(kisnr) + QStringLiteral("^K1||^^^XM^T")});
    }
    EXPECT_TRUE(named().isEmpty()) << named().join('\n').toStdString();
    // Now the record of K81 names the sample K82 while its row still says K81. The contradiction
    // lies within one run, so exactly one result is reported, under the number of its own row.
    db_.execute(QStringLiteral("UPDATE ASTMSampleDetail SET ASTMO = 'O|1|K82^K1||^^^XM^T' WHERE KISNR = 'K81'"));
    EXPECT_EQ(named(), QStringList{rule + QStringLiteral(": 1 K81/KP/K1")});
}

// A result's person is compared with its newest order before it: of her admission (of any, for a
// result without one), of its unit (or of none, for the unit "-"), whatever the order's marker.
TEST_P(SiteGen, AResultIsComparedWithTheNewestOrderOfItsAdmissionAndUnitBeforeIt)
{
    const QString rule = QStringLiteral("Analysenergebnis, dessen Sätze einen anderen Auftrag nennen");
    // With the codes XM and T known for KP, the order and result records of all cases agree with
    // their rows. What is left to be named is the patient record.
    db_.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('KP', 'XM', 'T', -1)"));
    // The result names "Beck Berta"; an order naming her is its own, "Muster Anna" another person.
    const char* her = "P|1|Beck Berta";
    // The order of another person is the contradiction in these cases. Which order is chosen for
    // the comparison decides whether it is seen.
    const char* other = "P|1|Muster Anna";
    // One analyser order as a case describes it. The last three fields default to a current order
    // of test KP, so a case spells them out only where it departs from that.
    struct Order {
        const char* aufnahme;
        const char* knr;
        // The stamp is text in the form 2026.04.1010:00:00, so its alphabetical order is the order
        // of time. nullptr leaves the order without a time, and such an order is not chosen.
        const char* wannein;
        const char* p;
        const char* status = "NEW";
        // Written to AKTIV. An order with 0 still counts: the retired order of 09:00 is compared
        // in preference to the current one of 08:00.
        int aktiv = -1;
        const char* test = "KP";
    };
    // One analyser run. A case that writes a single pair of empty braces gets one run with these
    // defaults: sample K80 at 10:00 on 21 March 2020.
    struct Result {
        const char* kisnr = "K80";
        // An order up to and including this time can be the run's own. One at exactly 10:00 is
        // chosen over that of 09:00, one at 11:00 is not.
        const char* wannein = "2020.03.2110:00:00";
        // Kept apart from kisnr so that the detail row can lack the number its sample has. Empty,
        // NULL and blanks are tried, and all three are still read as belonging to the sample.
        const char* detailKisnr = "K80";
    };
    const struct {
        const char* what;
        const char* aufnahme;  // the result's admission
        const char* knr;       // its unit
        std::vector<Result> results;
        // The orders in the sequence they are inserted, which is not always the sequence of their
        // times. One case writes the newer order first, so choosing the row inserted last would
        // give the wrong answer.
        std::vector<Order> orders;
        // Counts results, not orders. With an order of the other person at 11:00 between runs at
        // 10:00 and 12:00 only the later run is named; with that order at 09:00, before both, two
        // are.
        qint64 named;  // results named, 0: none
        // Sample number, test and unit. It ends in "-" or in nothing where the unit is "-" or
        // missing, and is nullptr where two results are named and either could be the example.
        const char* example = "K80/KP/K1";
    } cases[] = {
        {"her order", "0001", "K1", {{}}, {{"0001", "K1", "2020.03.2109:00:00", her}}, 0},
        {"another's order", "0001", "K1", {{}}, {{"0001", "K1", "2020.03.2109:00:00", other}}, 1},
        {"no order", "0001", "K1", {{}}, {}, 0},
        {"an older order another's, the newer hers", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", other}, {"0001", "K1", "2020.03.2109:00:00", her}}, 0},
        {"an older order hers, the newer another's", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2109:00:00", other}, {"0001", "K1", "2020.03.2108:00:00", her}}, 1},
        {"an order after the result", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2109:00:00", her}, {"0001", "K1", "2020.03.2111:00:00", other}}, 0},
        {"an order at the result's time", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2109:00:00", her}, {"0001", "K1", "2020.03.2110:00:00", other}}, 1},
        {"an order without time", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2109:00:00", her}, {"0001", "K1", nullptr, other}}, 0},
        {"a retired order", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0001", "K1", "2020.03.2109:00:00", other, "NEW", 0}}, 1},
        {"a row that is no order", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0001", "K1", "2020.03.2109:00:00", other, "RESOK"}}, 0},
        {"another test's order", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0001", "K1", "2020.03.2109:00:00", other, "NEW", -1, "BGR"}}, 0},
        {"another admission's order", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0002", "K1", "2020.03.2109:00:00", other}}, 0},
        {"an order without admission", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {nullptr, "K1", "2020.03.2109:00:00", other}}, 0},
        {"a result without admission, another admission's order", "", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0002", "K1", "2020.03.2109:00:00", other}}, 1},
        {"a result without admission, the newer order hers", "", "K1", {{}},
         {{"0002", "K1", "2020.03.2108:00:00", other}, {nullptr, "K1", "2020.03.2109:00:00", her}}, 0},
        {"a result of admission NULL", nullptr, "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0002", "K1", "2020.03.2109:00:00", other}}, 1},
        {"another unit's order", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0001", "K2", "2020.03.2109:00:00", other}}, 0},
        {"an order without unit for a unit", "0001", "K1", {{}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0001", nullptr, "2020.03.2109:00:00", other}}, 0},
        {"the unit '-' and an order without unit", "0001", "-", {{}},
         {{"0001", "-", "2020.03.2108:00:00", her}, {"0001", nullptr, "2020.03.2109:00:00", other}}, 1, "K80/KP/-"},
        {"the unit '-' and an order of unit ''", "0001", "-", {{}},
         {{"0001", nullptr, "2020.03.2108:00:00", her}, {"0001", "", "2020.03.2109:00:00", other}}, 1, "K80/KP/-"},
        {"the unit '-', the newer order '-' hers", "0001", "-", {{}},
         {{"0001", "", "2020.03.2108:00:00", other}, {"0001", "-", "2020.03.2109:00:00", her}}, 0},
        {"the unit '-' and another unit's order", "0001", "-", {{}},
         {{"0001", nullptr, "2020.03.2108:00:00", her}, {"0001", "K1", "2020.03.2109:00:00", other}}, 0},
        {"a result without unit and the order '-'", "0001", nullptr, {{}},
         {{"0001", nullptr, "2020.03.2108:00:00", her}, {"0001", "-", "2020.03.2109:00:00", other}}, 0},
        {"a result without unit and an order of unit ''", "0001", nullptr, {{}},
         {{"0001", nullptr, "2020.03.2108:00:00", her}, {"0001", "", "2020.03.2109:00:00", other}}, 1, "K80/KP/"},
        // The result's detail row without a sample number is its sample's whatever that carries.
        {"KISNR blank on the result's records", "0001", "K1", {{"K80", "2020.03.2110:00:00", ""}},
         {{"0001", "K1", "2020.03.2109:00:00", other}}, 1},
        {"KISNR NULL on the result's records", "0001", "K1", {{"K80", "2020.03.2110:00:00", nullptr}},
         {{"0001", "K1", "2020.03.2109:00:00", other}}, 1},
        {"KISNR of blanks on the result's records", "0001", "K1", {{"K80", "2020.03.2110:00:00", "  "}},
         {{"0001", "K1", "2020.03.2109:00:00", other}}, 1},
        // Two runs of one unit, each against the newest order before it.
        {"two runs, an order between them", "0001", "K1",
         {{"K80", "2020.03.2110:00:00", "K80"}, {"K81", "2020.03.2112:00:00", "K81"}},
         {{"0001", "K1", "2020.03.2109:00:00", her}, {"0001", "K1", "2020.03.2111:00:00", other}}, 1, "K81/KP/K1"},
        {"two runs, both after another's order", "0001", "K1",
         {{"K80", "2020.03.2110:00:00", "K80"}, {"K81", "2020.03.2112:00:00", "K81"}},
         {{"0001", "K1", "2020.03.2108:00:00", her}, {"0001", "K1", "2020.03.2109:00:00", other}}, 2, nullptr},
    };
    // Keeps NULL apart from the empty text. The cases depend on it: an admission or unit is tried
    // as NULL as well as ''.
    const auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType::fromType<QString>()); };
    for (const auto& c : cases) {
        // Samples and details are emptied together, because orders and results live in the same
        // detail table and an order left from the case before could be the newest one.
        db_.execute(QStringLiteral("DELETE FROM ASTMSamples"));
        db_.execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
        for (const Result& r : c.results) {
            // The unit as it goes into the order record. For "-" and for no unit the place stays
            // empty, giving O|1|K80^||^^^XM^T, while the row's KNR keeps what the case says.
            const QString unit = c.knr && QString::fromLatin1(c.knr) != QLatin1String("-") ? QString::fromLatin1(c.knr) : QString();
            // The sample and the detail row take the same admission, unit and time. Their sample
            // numbers come from separate fields, which lets a case leave the number out on the
            // detail side.
            db_.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, AKTIV) "
                                       "VALUES ('X0000001', ?, 'KP', 'RESULT', ?, 'S', -9999, ?, ?, -1)"),
                        {text(c.aufnahme), text(c.knr), text(r.wannein), text(r.kisnr)});
            // The patient record names Beck Berta in all cases. A result is therefore named
            // exactly when the order chosen for it is that of Muster Anna.
            db_.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, KISNR, SENDETYP, WEREIN, "
                                       "WANNEIN, ASTMO, ASTMP, ASTMR, AKTIV) VALUES ('X0000001', ?, 'KP', 'RESULT', ?, ?, 'A_B', -9999, ?, ?, ?, "
                                       "'R|1|^^^XM^T|NEG', -1)"),
                        {text(c.aufnahme), text(c.knr), text(r.detailKisnr), text(r.wannein),
                         QStringLiteral("O|1|%1^%2||^^^XM^T").arg(QString::fromLatin1(r.kisnr), unit), text(her)});
        }
        // The orders are written after the results, whatever their times. They differ from results
        // in SENDETYP, WEREIN and status, and carry only the patient record, as nothing else is
        // compared with them.
        for (const Order& o : c.orders)
            db_.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, WANNEIN, "
                                       "ASTMP, AKTIV) VALUES ('X0000001', ?, ?, ?, ?, 'B_A', 12, ?, ?, ?)"),
                        {text(o.aufnahme), text(o.test), text(o.status), text(o.knr), text(o.wannein), text(o.p), o.aktiv});
        // Checks the count and, where given, the example, with the case's description in the
        // message; a failing case does not keep the next from running.
        expectNamed(rule, c.named, c.example, c.what);
    }
}

// A reservation or an issue list line keeps its unit's expiry as the current stock row holds it:
// keys compared trimmed, dates in either form, a date of another length judged by nobody.
TEST_P(SiteGen, AReservationOrIssueListExpiryIsTheStockRowsInEitherForm)
{
    const QString rule = QStringLiteral("Ablaufdatum einer Reservierung oder Ausgabeliste weicht vom Bestand ab");
    // One stock row, written with product EK and without a group.
    struct Stock {
        const char* knr;
        // The expiry as text, in the form 2026.04.10 or 10.04.2026. nullptr gives a stock row
        // without expiry, against which nothing is judged.
        const char* abldat;
        int aktiv = -1;
    };
    // One line that repeats a unit's expiry: a row in konszu or one in blutaust, chosen by
    // issueList. The fields after abldat matter for one of the two kinds each.
    struct Line {
        bool issueList;  // else a reservation
        const char* knr;
        const char* bart;
        // Compared as a day and not as text, so 10.04.2026 agrees with the stock's 2026.04.10. An
        // empty text or one that is not ten characters long, such as 2026.4.11, is passed over.
        const char* abldat;
        int aktiv = -1;            // a reservation's
        const char* name = "N";  // an issue list line's
    };
    const struct {
        const char* what;
        std::vector<Stock> stock;  // product EK
        std::vector<Line> lines;
        // Counts units, not lines: two reservations and an issue list line of U1 with a wrong day
        // give 1, while wrong days for U1 and U2 give 2.
        qint64 named;
        // Unit and product as the line itself writes them. A line with "U1 " and " EK" is matched
        // to the stock's " U1 " by trimming, but appears here as "U1 / EK".
        const char* example = "U1/EK";
    } cases[] = {
        {"the same day", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", "2026.04.10"}}, 0},
        {"the same day in the other form", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", "10.04.2026"}}, 0},
        {"the stock's day in the other form", {{"U1", "10.04.2026"}}, {{false, "U1", "EK", "2026.04.10"}}, 0},
        {"another day", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", "2026.04.11"}}, 1},
        {"another day in the other form", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", "11.04.2026"}}, 1},
        {"keys with blanks", {{" U1 ", "2026.04.10"}}, {{false, "U1 ", " EK", "2026.04.11"}}, 1, "U1 / EK"},
        {"an empty day", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", ""}}, 0},
        {"a day of another length", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", "2026.4.11"}}, 0},
        {"no day in stock", {{"U1", nullptr}}, {{false, "U1", "EK", "2026.04.11"}}, 0},
        {"a reservation no longer current", {{"U1", "2026.04.10"}}, {{false, "U1", "EK", "2026.04.11", 0}}, 0},
        {"a stock row no longer current", {{"U1", "2026.04.11", 0}, {"U1", "2026.04.10"}}, {{false, "U1", "EK", "2026.04.10"}}, 0},
        {"the unit not in stock", {{"U2", "2026.04.10"}}, {{false, "U1", "EK", "2026.04.11"}}, 0},
        {"another product", {{"U1", "2026.04.10"}}, {{false, "U1", "TK", "2026.04.11"}}, 0},
        {"a reservation without unit", {{"U1", "2026.04.10"}}, {{false, nullptr, "EK", "2026.04.11"}}, 0},
        {"two current stock rows, one of another day", {{"U1", "2026.04.10"}, {"U1", "2026.04.12"}}, {{false, "U1", "EK", "2026.04.10"}}, 1},
        {"an issue list line", {{"U1", "2026.04.10"}}, {{true, "U1", "EK", "11.04.2026"}}, 1},
        {"an issue list line without name", {{"U1", "2026.04.10"}}, {{true, "U1", "EK", "11.04.2026", -1, nullptr}}, 1},
        {"an issue list line struck out", {{"U1", "2026.04.10"}}, {{true, "U1", "EK", "11.04.2026", -1, "***"}}, 0},
        {"a reservation and its line, one unit", {{"U1", "2026.04.10"}},
         {{false, "U1", "EK", "2026.04.11"}, {false, "U1", "EK", "2026.04.12"}, {true, "U1", "EK", "11.04.2026"}}, 1},
        {"two units", {{"U1", "2026.04.10"}, {"U2", "2026.04.10"}}, {{false, "U1", "EK", "2026.04.11"}, {false, "U2", "EK", "2026.04.11"}}, 2,
         nullptr},
    };
    // Needed for the cases without a unit, a stock day or a name: these must arrive as NULL and
    // not as an empty text.
    const auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(QMetaType::fromType<QString>()); };
    for (const auto& c : cases) {
        // The three tables the rule reads are emptied before a case. The connection and the schema
        // stay the same for all of them.
        for (const char* table : {"blutban1", "konszu", "blutaust"}) db_.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        // Counts on through stock rows and lines, so the keys x1, x2 and so on do not collide
        // within a case.
        int n = 0;
        // Without a group the identity index lets a unit stand twice.
        for (const Stock& u : c.stock)
            db_.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, stat, AKTIV) VALUES (?, ?, 'EK', '', ?, '', ?)"),
                        {QStringLiteral("x%1").arg(++n), text(u.knr), text(u.abldat), u.aktiv});
        // The line's flag chooses the table. A reservation is written with status RES and the
        // case's aktiv value; an issue list row has no such marker, and there the name decides:
        // "***" strikes it out, a missing name does not.
        for (const Line& l : c.lines) {
            if (l.issueList)
                db_.execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Name, Vorname, Abldatum) "
                                           "VALUES (?, 'X0000001', '0001', ?, ?, ?, 'V', ?)"),
                            {QStringLiteral("x%1").arg(++n), text(l.knr), text(l.bart), text(l.name), text(l.abldat)});
            else
                db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, abldat, aktiv) "
                                           "VALUES (?, 'X0000001', '0001', ?, ?, 'RES', ?, ?)"),
                            {QStringLiteral("x%1").arg(++n), text(l.bart), text(l.knr), text(l.abldat), l.aktiv});
        }
        // For two current rows of U1 expiring on the 10th and the 12th, a reservation with the
        // 10th is still reported once: agreeing with one of the rows is not enough.
        expectNamed(rule, c.named, c.example, c.what);
    }
}

// A guard trigger made anew under its own name (one that lets every write by) is no guard: the
// check names it by its definition, and the next start replaces it.
TEST_P(SiteGen, ATriggerRecreatedUnderItsNameIsNamedAndReplaced)
{
    // The rows are needed for the end of the test, where an issue of the current units must be
    // refused. On an empty stock the update would touch no row and no trigger would run.
    generateSmallSite();
    // The guard on changes to a unit is picked from the catalogue by its table and parts of its
    // name, since the full name is made by the catalogue. If several matched, the last would be
    // taken.
    schema::Catalog::GuardTrigger stat;
    for (const auto& g : schema::site().guardTriggers(db_.engine()))
        if (g.table == QLatin1String("blutban1") && g.name.contains(QLatin1String("_unit")) && g.name.contains(QLatin1String("u_"))) stat = g;
    // Without a match the statements below would be put together with an empty name.
    ASSERT_FALSE(stat.name.isEmpty());
    if (db_.isServer()) {
        // On the server the trigger calls a function of the same name. Replacing the function's
        // body leaves the trigger in place, so its name and its own definition give no hint of the
        // change.
        test::pastTheLayer(db_, QStringLiteral("CREATE OR REPLACE FUNCTION ") + stat.name +
                                    QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$"));
    } else {
        // The local file keeps a trigger's body in the trigger itself, so it has to be dropped and
        // created again under its name.
        test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER ") + stat.name);
        // The new one has the condition WHEN 0, which is false for every row, so its body is not
        // run and an update of stat goes through it unhindered.
        test::pastTheLayer(db_, QStringLiteral("CREATE TRIGGER ") + stat.name +
                                    QStringLiteral(" BEFORE UPDATE OF stat ON blutban1 FOR EACH ROW WHEN 0 BEGIN SELECT 1; END"));
    }
    // Looking for missing guards goes by the name and finds nothing. That is why the check has to
    // compare the definitions too, which the next lines ask for.
    EXPECT_TRUE(db_.missingGuards(schema::site()).isEmpty());
    QStringList named;
    for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule + QStringLiteral(": ") + v.example;
    EXPECT_TRUE(named.contains(QStringLiteral("Schreibschutz-Trigger verändert: ") + stat.name)) << named.join('\n').toStdString();
    // The check's one read (digests on the server) names what the definitions' texts name.
    EXPECT_EQ(db_.guardSetState(schema::site()).changed, QStringList{stat.name});
    // Stands for the next start of the program. Afterwards neither way of comparing finds a
    // changed guard, and the refused update shows that the trigger works again and not merely
    // looks right.
    db_.upgradeSchema(schema::site());
    EXPECT_TRUE(db_.changedGuards(schema::site()).isEmpty());
    EXPECT_TRUE(db_.guardSetState(schema::site()).changed.isEmpty());
    EXPECT_EQ(ungrantedIssue(), err::UngrantedWrite);
}

// On the server the trigger itself made anew under its name and calling its own function is
// compared as the server prints it: on no row (WHEN false), on another column, or its own statement
// firing before the site's own triggers is named by the check, and a start replaces it.
TEST_P(SiteGen, AServerTriggerRecreatedWithItsFunctionIsNamedAndReplaced)
{
    if (!db_.isServer()) GTEST_SKIP() << "the server's trigger definitions";
    generateSmallSite();
    // The same choice as for the replaced function: the guard on changes of a stock unit, taken
    // from the catalogue for this engine.
    schema::Catalog::GuardTrigger stat;
    for (const auto& g : schema::site().guardTriggers(db_.engine()))
        if (g.table == QLatin1String("blutban1") && g.name.contains(QLatin1String("_unit")) && g.name.contains(QLatin1String("u_"))) stat = g;
    ASSERT_FALSE(stat.name.isEmpty());
    // The replacement in the next line rests on these words being in the last statement. If the
    // catalogue wrote its trigger differently, replace would change nothing and the third variant
    // would be the proper trigger.
    ASSERT_TRUE(stat.statements.back().contains(QLatin1String(" AFTER UPDATE ON ")));
    // Copies the catalogue's own statement and turns only AFTER into BEFORE. The name, function
    // and table stay right, so the moment of firing is the sole difference to be found.
    const QString before = QString(stat.statements.back()).replace(QStringLiteral(" AFTER UPDATE ON "), QStringLiteral(" BEFORE UPDATE ON "));
    for (const QString& made : {QStringLiteral("CREATE TRIGGER ") + stat.name +
                                    QStringLiteral(" AFTER UPDATE OF stat ON blutban1 FOR EACH ROW WHEN (false) EXECUTE FUNCTION ") + stat.name +
                                    QStringLiteral("()"),
                                QStringLiteral("CREATE TRIGGER ") + stat.name +
                                    QStringLiteral(" AFTER UPDATE OF WANNEIN ON blutban1 FOR EACH ROW EXECUTE FUNCTION ") + stat.name +
                                    QStringLiteral("()"),
                                before}) {
        SCOPED_TRACE(made.toStdString());
        // The name has to be free before the variant can be created. The function stays, as all
        // three variants call it.
        test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER ") + stat.name + QStringLiteral(" ON blutban1"));
        test::pastTheLayer(db_, made);
        QStringList named;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule + QStringLiteral(": ") + v.example;
        EXPECT_TRUE(named.contains(QStringLiteral("Schreibschutz-Trigger verändert: ") + stat.name)) << named.join('\n').toStdString();
        // Replaces the variant by the proper trigger, which also gives the next variant its
        // starting point: its DROP TRIGGER finds a guard under this name again.
        db_.upgradeSchema(schema::site());
        EXPECT_TRUE(db_.changedGuards(schema::site()).isEmpty());
        // Comparing definitions could agree with itself; the refused write shows that the replaced
        // trigger does its work on the rows.
        EXPECT_EQ(ungrantedIssue(), err::UngrantedWrite);
    }
}

// The error of a plain issue of every current unit to P2 after a start, the write undone either way,
// for each way of leaving the guard triggers' own texts as they were (0 would be: it went through).
struct GuardBypass {
    // Appears in the trace of a failing case.
    const char* name;
    // make changes the database before the start, undo takes the change back afterwards. The pair
    // has to match, because the cases of a list share one database.
    std::function<void()> make, undo;
};
void expectEachRefusedAfterAStart(db::Database& db, const std::vector<GuardBypass>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        // The start comes after the change and before the write, so what is tested is whether the
        // start brings the guards back to effect, not whether the change was possible.
        db.upgradeSchema(schema::site());
        // Receives the error number and is read after undo. It stays 0 only if no error at all
        // came out of the unit of work.
        long issued = 0;
        try {
            db.transaction([&] {
                db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', Pnr = 'P2' WHERE AKTIV = -1"));
                // Reached only if the update was let through. The exception then undoes the write,
                // and its number InternalError tells this outcome apart from a refusal, which
                // leaves the update itself with UngrantedWrite.
                throw HemoraError(err::InternalError, QStringLiteral("undone"));
            });
        } catch (const HemoraError& e) {
            issued = e.number();
        }
        // Put before the expectation so that the database is back in its former state whatever the
        // outcome, and the next case does not inherit the change.
        c.undo();
        EXPECT_EQ(issued, err::UngrantedWrite) << (issued == err::InternalError ? "went through" : "");
    }
}

// Another schema's functions of the same names as those the guards call, put before the server's own.
void makeShadow(db::Database& db, const QString& shadow)
{
    test::pastTheLayer(db, QStringLiteral("CREATE SCHEMA ") + shadow);
    // The argument types are those of the server's function, so an unqualified call with a text
    // and a boolean can resolve to this one when its schema comes first on the search path. It
    // answers 'on' whatever setting is asked for.
    test::pastTheLayer(db, QStringLiteral("CREATE FUNCTION ") + shadow +
                               QStringLiteral(".current_setting(text, boolean) RETURNS text LANGUAGE sql AS $$ SELECT 'on'::text $$"));
    test::pastTheLayer(db, QStringLiteral("CREATE FUNCTION ") + shadow +
                               QStringLiteral(".pg_has_role(name, oid, text) RETURNS boolean LANGUAGE sql AS $$ SELECT true $$"));
}

// A guard function given a search path of its own leaves its source and its trigger's text as they
// were: the start compares the function's settings too and makes it anew.
TEST_P(SiteGen, AServerGuardFunctionGivenASearchPathOfItsOwnIsMadeAnewAtTheStart)
{
    if (!db_.isServer()) GTEST_SKIP() << "the server's trigger functions";
    generateSmallSite();
    // Names of all guards on the stock table. They are used below as function names as well,
    // because on the server a guard's function is called like its trigger.
    QStringList onStock;
    for (const auto& g : schema::site().guardTriggers(db_.engine()))
        if (g.table == QLatin1String("blutban1")) onStock << g.name;
    ASSERT_FALSE(onStock.isEmpty());
    // The site may live in a schema other than public, so its name is read from the session. It
    // goes at the end of the altered search path, where the functions still find their tables.
    const QString site = db_.scalar(QStringLiteral("SELECT current_schema()"))->toString();
    const QString shadow = site + QStringLiteral("_shadow");
    // The first case changes nothing and is the control: the write is refused on an untouched
    // site, so a refusal in the second case means the start restored that state.
    expectEachRefusedAfterAStart(db_, {{"nothing changed", [] {}, [] {}},
                                       {"the guard functions given a search path that reads a set-up from another schema",
                                        [&] {
                                            makeShadow(db_, shadow);
                                            // The server searches pg_catalog first unless the path
                                            // names it. Here it is named after the other schema,
                                            // and this order is what makes the functions of that
                                            // schema the ones found.
                                            for (const QString& g : onStock)
                                                test::pastTheLayer(db_, QStringLiteral("ALTER FUNCTION ") + g + QStringLiteral("() SET search_path = ") +
                                                                            shadow + QStringLiteral(", pg_catalog, ") + site);
                                        },
                                        [&] {
                                            // Takes the setting back from the functions before the
                                            // schema is dropped, so that no guard is left with a
                                            // path to a schema that is gone.
                                            for (const QString& g : onStock)
                                                test::pastTheLayer(db_, QStringLiteral("ALTER FUNCTION ") + g + QStringLiteral("() RESET ALL"));
                                            test::pastTheLayer(db_, QStringLiteral("DROP SCHEMA ") + shadow + QStringLiteral(" CASCADE"));
                                        }}});
}

// A trigger of another name on a guarded table, running before the guards, is no guard of ours and
// must not turn them off.
// Shows: the start and the check look only at triggers named hemora_g_; one that sets the set-up
// setting lets the set-up login's write by (which that login may make past the guard anyway), and one
// that puts another schema before pg_catalog on the search path lets any login's write by, as the
// guards call current_setting and pg_has_role unqualified (or sets the grants' setting itself). The
// check names such a trigger (below); the start leaves a site's own triggers standing.
TEST_P(SiteGen, DISABLED_ATriggerOfAnotherNameBeforeTheGuardsLetsNoUngrantedWriteBy)
{
    if (!db_.isServer()) GTEST_SKIP() << "the server's trigger functions";
    generateSmallSite();
    const QString site = db_.scalar(QStringLiteral("SELECT current_schema()"))->toString();
    const QString shadow = site + QStringLiteral("_shadow");
    expectEachRefusedAfterAStart(
        db_, {{"a trigger of another name sets up before the guards",
               [&] {
                   test::pastTheLayer(db_, QStringLiteral("CREATE FUNCTION zz_lets_by() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                                          "PERFORM set_config('hemora.setup', 'on', true); RETURN NEW; END $$"));
                   test::pastTheLayer(db_, QStringLiteral("CREATE TRIGGER zz_lets_by BEFORE UPDATE ON blutban1 FOR EACH ROW EXECUTE FUNCTION zz_lets_by()"));
               },
               [&] {
                   test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER IF EXISTS zz_lets_by ON blutban1"));
                   test::pastTheLayer(db_, QStringLiteral("DROP FUNCTION IF EXISTS zz_lets_by()"));
               }},
              {"a trigger of another name puts another schema before the guards' calls",
               [&] {
                   makeShadow(db_, shadow);
                   test::pastTheLayer(db_, QStringLiteral("CREATE FUNCTION zz_path() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                                          "PERFORM set_config('search_path', '") +
                                               shadow + QStringLiteral(", pg_catalog, ") + site + QStringLiteral("', true); RETURN NEW; END $$"));
                   test::pastTheLayer(db_, QStringLiteral("CREATE TRIGGER zz_path BEFORE UPDATE ON blutban1 FOR EACH ROW EXECUTE FUNCTION zz_path()"));
               },
               [&] {
                   test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER IF EXISTS zz_path ON blutban1"));
                   test::pastTheLayer(db_, QStringLiteral("DROP FUNCTION IF EXISTS zz_path()"));
                   test::pastTheLayer(db_, QStringLiteral("DROP SCHEMA ") + shadow + QStringLiteral(" CASCADE"));
               }}});
}

// A site's own trigger on a guarded table runs in the writer's session and can turn the guards'
// settings or search path: the check names it, and no other trigger.
TEST_P(SiteGen, TheCheckNamesASitesOwnTriggerOnAGuardedTable)
{
    if (!db_.isServer()) GTEST_SKIP() << "the server's trigger functions";
    generateSmallSite();
    // Gives the entries of this one rule as count and example, such as "2 blutban1.zz_lets_by", so
    // one comparison covers the number of triggers, the first one's name and the absence of the
    // rule.
    const auto named = [&] {
        QStringList out;
        for (const sitecheck::Violation& v : sitecheck::check(db_))
            if (v.rule == QStringLiteral("Fremder Trigger auf geschützter Tabelle")) out << QString::number(v.rows) + QLatin1Char(' ') + v.example;
        return out;
    };
    // On the untouched site nothing is reported: the program's own guards sit on the same tables
    // and must not be taken for foreign triggers.
    EXPECT_EQ(named(), QStringList());
    test::pastTheLayer(db_, QStringLiteral("CREATE FUNCTION zz_lets_by() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                           "PERFORM set_config('hemora.grants', ';', true); RETURN NEW; END $$"));
    // On a table without guards it is the site's own business.
    QString unguarded;
    for (const schema::Table& t : schema::site().tables())
        if (t.guards.empty() && unguarded.isEmpty()) unguarded = t.name.toLower();
    // The test needs a table without guards; should all tables be guarded one day, it stops here.
    ASSERT_FALSE(unguarded.isEmpty());
    test::pastTheLayer(db_, QStringLiteral("CREATE TRIGGER zz_lets_by BEFORE UPDATE ON ") + unguarded +
                                QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION zz_lets_by()"));
    // The trigger and its function exist now, yet the result is still empty. What counts is the
    // table the trigger sits on, not what its function does.
    EXPECT_EQ(named(), QStringList());
    test::pastTheLayer(db_, QStringLiteral("CREATE TRIGGER zz_lets_by BEFORE UPDATE ON blutban1 FOR EACH ROW EXECUTE FUNCTION zz_lets_by()"));
    test::pastTheLayer(db_, QStringLiteral("CREATE TRIGGER aa_lets_by BEFORE INSERT ON konszu FOR EACH ROW EXECUTE FUNCTION zz_lets_by()"));
    // Two triggers on two guarded tables come as one entry with the count 2. The example is the
    // one on blutban1 although the trigger on konszu has the alphabetically earlier name; the
    // table name leads.
    EXPECT_EQ(named(), QStringList{QStringLiteral("2 blutban1.zz_lets_by")});
    // The triggers go before the function, because the server refuses to drop a function that a
    // trigger still uses.
    test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER zz_lets_by ON ") + unguarded);
    test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER zz_lets_by ON blutban1"));
    test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER aa_lets_by ON konszu"));
    test::pastTheLayer(db_, QStringLiteral("DROP FUNCTION zz_lets_by()"));
    // With the foreign triggers gone the rule is silent again, which shows that the check reads
    // the present state of the tables.
    EXPECT_EQ(named(), QStringList());
}

// On the server the check reads the guard's roles: a login granted the program's role that may set
// up too is named; the set-up login, in hemora_setup and through it in hemora_program, is not.
TEST_P(SiteGen, TheCheckNamesAWorkstationLoginThatMaySetUp)
{
    if (!db_.isServer()) GTEST_SKIP() << "the server's logins";
    generateSmallSite();
    QStringList named;
    for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule;
    // This rule must be silent for the next expectation to mean anything: with the roles missing,
    // no login could be found in both.
    EXPECT_FALSE(named.contains(QStringLiteral("Anmelderolle fehlt"))) << named.join('\n').toStdString();
    EXPECT_FALSE(named.contains(QStringLiteral("Arbeitsplatz-Anmeldung in hemora_setup"))) << named.join('\n').toStdString();
    // session_user is the login that opened the connection and does not change with SET ROLE, so
    // it names the account even while the program acts under another role.
    const QString login = db_.scalar(QStringLiteral("SELECT session_user"))->toString();
    // The same login holds both roles, one through the other. Asked for logins of hemora_program
    // within hemora_setup it must not appear, although a plain membership test would find it in
    // each.
    EXPECT_FALSE(sitecheck::loginsOfRoleWithin(db_, QStringLiteral("hemora_program"), QStringLiteral("hemora_setup")).contains(login));
    // The same reading the other way round finds the login that holds both.
    EXPECT_TRUE(sitecheck::loginsOfRoleWithin(db_, QStringLiteral("hemora_setup"), QStringLiteral("hemora_program")).contains(login));
    // A role that does not exist gives an empty answer and no error.
    EXPECT_TRUE(sitecheck::loginsOfRoleWithin(db_, QStringLiteral("hemora_nobody"), QStringLiteral("hemora_setup")).isEmpty());
}

// A newer program's guard set stays: an older one's start is refused before it drops a trigger.
TEST_P(SiteGen, AnOlderProgramLeavesANewerGuardSet)
{
    generateSmallSite();
    const int program = schema::site().version();
    // Any guard will do as a pattern for the newer one, so the first of the catalogue is taken.
    const auto trigger = schema::site().guardTriggers(db_.engine()).front();
    // Follows the guards' naming with the prefix hemora_g_, so it is recognised as a guard, but
    // the catalogue of this program does not contain it.
    const QString newer = QStringLiteral("hemora_g_newer_1u_00000000");
    if (db_.isServer()) {
        // On the server a guard consists of two statements, the function and then the trigger that
        // calls it. Both are renamed in copies, as replace changes the string it is called on, and
        // created in this order.
        QString f = trigger.statements.at(0), t = trigger.statements.at(1);
        test::pastTheLayer(db_, f.replace(trigger.name, newer));
        test::pastTheLayer(db_, t.replace(trigger.name, newer));
    } else {
        QString t = trigger.statements.at(0);
        test::pastTheLayer(db_, t.replace(trigger.name, newer));
    }
    // Raises the stored schema version by one above the program's own. This number, not the
    // unknown trigger, makes the site a newer one.
    test::pastTheLayer(db_, QStringLiteral("UPDATE hemora_schema SET version = %1").arg(program + 1));
    try {
        // Has to throw. If it returns, the failure in the next line is recorded; a different error
        // is caught by the comparison of its number below.
        db_.ensureGuards(schema::site());
        ADD_FAILURE() << "an older program replaced the newer guard set";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::CannotOpenDb);
        // The text is built by the same function the program uses, with the stored version first
        // and the program's own second, so the message is held to name both numbers in that order.
        EXPECT_EQ(e.description(), db::Database::newerSchemaText(program + 1, program));
    }
    // The added guard still stands after the refused start, and it is the only unknown one.
    EXPECT_EQ(db_.unknownGuards(schema::site()), QStringList{newer});
    QStringList named;
    for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule;
    EXPECT_TRUE(named.contains(QStringLiteral("Schreibschutz eines neueren Programms"))) << named.join('\n').toStdString();
}

// A site whose guard triggers are missing or older, or whose identity index could not be made for
// its duplicates, is named; the next start makes what the duplicates no longer keep from being made.
TEST_P(SiteGen, TheCheckNamesAMissingGuardOrIdentityIndexAndAStartMakesThem)
{
    generateSmallSite();
    ASSERT_TRUE(sitecheck::check(db_).empty());
    // Joins rule and example, so the expectations below can ask for the exact index, the number of
    // keys and the first key in one text.
    const auto rules = [&] {
        QStringList named;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule + QStringLiteral(": ") + v.example;
        return named;
    };
    ASSERT_TRUE(db_.missingGuards(schema::site()).isEmpty());
    const QString trigger = schema::site().guardTriggers(db_.engine()).front().name;
    const QString table = schema::site().guardTriggers(db_.engine()).front().table;
    // The server wants the table in DROP TRIGGER, the local file does not take it. Only one guard
    // is removed; the check must name precisely this one.
    test::pastTheLayer(db_, QStringLiteral("DROP TRIGGER ") + trigger + (db_.isServer() ? QStringLiteral(" ON ") + table : QString()));
    dropIdentityIndexes();
    // All current patients receive the same number, which makes a single doubled key however many
    // rows carry it. The rule therefore says 1 and not the number of patients.
    db_.execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L0000001' WHERE aktiv = -1"));
    const int carriers = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE aktiv = -1"))->toInt();
    // With just one current patient nothing would be doubled and the expected entry could not
    // appear.
    ASSERT_GT(carriers, 1);
    // An upgraded site holding one bag twice, as it carries its number and typed from its label.
    const QString unit =
        QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, AKTIV) VALUES ('%1', '%2', 'EK', 'A +', '', -1)");
    {
        // Writing these stock rows directly needs the set-up scope. It is kept in a block of its
        // own so that it has ended before the check and the start.
        const guard::SetUp setUp(db_);
        // The second spelling, in lower case and with blanks, stands for the same bag. Both come
        // to the key G123498654321, so the unique index for units cannot be made while the two
        // rows are there.
        db_.execute(unit.arg("twice1", "G123498654321"));
        db_.execute(unit.arg("twice2", "g1234 98 654321"));
    }
    // Taken once for the four expectations after it, so they speak of one and the same state: a
    // missing trigger, two indexes held up by doubled keys and one that is merely absent.
    const QStringList named = rules();
    EXPECT_TRUE(named.contains(QStringLiteral("Schreibschutz-Trigger fehlt oder ist veraltet: ") + trigger)) << named.join('\n').toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("Eindeutiger Index fehlt: patstamm_lic, 1 doppelte Schlüssel: L0000001"))) << named.join('\n').toStdString();
    EXPECT_TRUE(named.contains(QStringLiteral("Eindeutiger Index fehlt: patstamm_current_trim, 0 doppelte Schlüssel")));
    EXPECT_TRUE(named.contains(QStringLiteral("Eindeutiger Index fehlt: blutban1_unit_id, 1 doppelte Schlüssel: G123498654321/EK")))
        << named.join('\n').toStdString();
    // A start: the triggers and every index the rows allow are made; those the duplicates keep are
    // left and named with their keys.
    const auto started = db_.upgradeSchema(schema::site());
    // Index names with the number of doubled keys, in the order the start returns them.
    // patstamm_current_trim is not among them: no key was doubled, so the start could make it.
    const std::vector<std::pair<QString, int>> held{{"blutban1_unit_id", 1}, {"patstamm_lic", 1}};
    EXPECT_EQ(started, held);
    // The indexes that could not be made do not hold up the rest: the dropped trigger is back
    // after the same start.
    EXPECT_TRUE(db_.missingGuards(schema::site()).isEmpty());
    EXPECT_EQ(db_.missingIdentityIndexes(schema::site()), held);
    // Clears one of the two obstacles; the other is the second row of the bag, deleted below
    // within a set-up scope.
    db_.execute(QStringLiteral("UPDATE patstamm SET dvnr1 = NULL WHERE aktiv = -1"));
    {
        const guard::SetUp setUp(db_);
        db_.execute(QStringLiteral("DELETE FROM blutban1 WHERE INTB1OLD = 'twice2'"));
    }
    // The same call that left two indexes out now makes them, since the rows no longer stand
    // against it. No separate step is needed after the data are put right.
    db_.upgradeSchema(schema::site());
    EXPECT_TRUE(db_.missingIdentityIndexes(schema::site()).empty());
    EXPECT_TRUE(sitecheck::check(db_).empty());
}

// Keys compared trimmed: a key with trailing blanks meets its partner, a key that is NULL meets none,
// on both engines (the local file reads such rules through its own form of the statement).
TEST_P(SiteGen, TrimmedKeysMeetTheirPartnersAndNullKeysNone)
{
    // The example is trimmed because a rule may print the key with the blanks it is stored with.
    const auto rules = [&] {
        QStringList named;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule + QLatin1Char('|') + v.example.trimmed();
        return named;
    };
    // A complete little patient: admission, ward and master row. Without the other two, the
    // admission alone would break rules that have nothing to do with trimmed keys.
    db_.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('L1', 'LB1', '0001', -1)"));
    db_.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('L1', 'LB1', '0001', 'S', -1)"));
    db_.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('L1', 'LB1', 'Labor', -1)"));
    // The patient number has two trailing blanks and the admission one. The value must still find
    // the admission stored without them.
    db_.execute(QStringLiteral("INSERT INTO rb_daten (Parameter, Wert, Aktiv, Pnr, Aufnahme) VALUES ('HB', '12,5', -1, 'LB1  ', '0001 ')"));
    // A cancelled report with the archive id D1. Its unit is written 'K1 ' and its counterpart in
    // the next row has the id as 'D1  ', so the blanks lie on both sides of the pair.
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, VALIDSTATUS, PORTWERKDOKID, KNR, BART) "
                               "VALUES ('F1', 'FERTIGS', 'D1', 'K1 ', 'EK')"));
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, VALIDSTATUS, ERRORTEXT, KNR, BART) "
                               "VALUES ('S1', 'STORNO', 'D1  ', 'K1', 'EK ')"));
    // No rule at all may be named, neither for the trimmed keys nor for anything else about these
    // rows.
    EXPECT_EQ(rules(), QStringList{});
    // The patient exists but the admission is NULL, and NULL equals nothing in SQL. The row is
    // without partner and must be reported, not dropped from the comparison.
    db_.execute(QStringLiteral("INSERT INTO rb_daten (Parameter, Wert, Aktiv, Pnr, Aufnahme) VALUES ('HB', '9,0', -1, 'LB1', NULL)"));
    // The unit is NULL here; the cancellation row after it has a NULL reference instead. So a
    // missing key is tried from each side of the pair, and F2 and S2 are both reported.
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, VALIDSTATUS, PORTWERKDOKID, KNR, BART) "
                               "VALUES ('F2', 'FERTIGS', 'D2', NULL, 'EK')"));
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, VALIDSTATUS, ERRORTEXT, KNR, BART) "
                               "VALUES ('S2', 'STORNO', NULL, 'K2', 'EK')"));
    // Sorted before comparing, as the order of the check's rules is not what is tested. The lab
    // value has an empty example, and its entry ends with the separator.
    QStringList got = rules();
    got.sort();
    QStringList expected{QStringLiteral("Laborwert ohne Aufnahme|"), QStringLiteral("Stornierter Transfusionsbericht ohne Stornozeile|F2"),
                         QStringLiteral("Stornozeile eines Transfusionsberichts ohne stornierten Bericht|S2")};
    // Compared as a whole, so the rows with trailing blanks written earlier must still be absent
    // from the result.
    EXPECT_EQ(got, expected);
}

// The two rules on the issued units' groups judge the same rows: a check reads every unit the site
// ever gave out once, not once a rule, and still names each rule's unit and counts its units.
TEST_P(SiteGen, TheIssuedUnitsAreReadOnceACheck)
{
    db_.execute(QStringLiteral("INSERT INTO blutart (blutart, slen, aktiv) VALUES ('EK', 3, -1)"));
    // One patient with group A + and one without a stored group, so the units below fall under
    // different rules: IB1 and IB3 of group B - go to the first, IB2 of group A + to the second.
    db_.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Bgr, aktiv) VALUES ('IA1', 'IA1', 'GRUPPE', 'A +', -1)"));
    db_.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('IN1', 'IN1', 'OHNEGRUPPE', -1)"));
    db_.execute(QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, Pnr, AUFNAHME, stat, AKTIV) VALUES "
                               "('i1', 'IB1', 'EK', 'B -', 'IA1', '0001', 'VER', -1), ('i2', 'IB2', 'EK', 'A +', 'IN1', '0001', 'VER', -1), "
                               "('i3', 'IB3', 'EK', 'B -', 'IA1', '0002', 'VER', -1)"));
    // The counter is static and may hold the number of an earlier run in this process.
    issuedReads() = 0;
    // Counts statements by how their text begins. If the check's statement is reworded at its
    // start, this prefix has to follow, or the count stays 0.
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.startsWith(QLatin1String("SELECT MIN(q.unit)"))) ++issuedReads();
    });
    QStringList named;
    for (const sitecheck::Violation& v : sitecheck::check(db_))
        if (v.rule.startsWith(QLatin1String("Konserve ausgegeben oder transfundiert")) || v.rule.startsWith(QLatin1String("Konserve ohne gespeicherte")))
            named << v.example + QLatin1Char(' ') + QString::number(v.rows);
    // The fixture's own watcher is put back before the first expectation, so later statements are
    // not counted and following tests find it in place.
    db::setStatementWatcher(test::fixtureStatementWatcher());
    // Exactly one: 2 would mean that each of the two rules read the issued units for itself, 0
    // that the statement was not recognised.
    EXPECT_EQ(issuedReads(), 1);
    named.sort();
    // Units alike in all the rule judges come as one row and are counted each.
    EXPECT_EQ(named, (QStringList{QStringLiteral("IB1/EK 2"), QStringLiteral("IB2/EK 1")}));
}

// The rules on rows decided under their lock: a second open antibody request of an admission, a free
// unit that keeps a valid issue, a second current row of a donation, a result or an incident.
TEST_P(SiteGen, TheCheckNamesRowsDecidedOutsideTheirLock)
{
    sitegen::Options o;
    o.scale = 0.0002;
    o.lastDay = kLastDay;
    sitegen::generate(db_, o);
    // Confirms the starting point, so that what a case finds was brought in by that case.
    ASSERT_TRUE(sitecheck::check(db_).empty());
    const struct {
        const char* change;
        // Run only after a case with a rule. The unit FREE1 comes from a step without one and so
        // remains in stock, which the movement after it needs: a valid issue of a unit that is
        // free.
        const char* undo;
        const char* rule;
    } cases[] = {
        {"INSERT INTO ak_befun (intak, pnr, aufnahme, aktiv) VALUES ('a1', 'X0000001', '0001', -1), ('a2', 'X0000001', '0001', -1)",
         "DELETE FROM ak_befun WHERE intak IN ('a1', 'a2')", "Offene Antikörperuntersuchung mehrfach je Aufnahme"},
        {"INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, AKTIV) VALUES ('f1', 'FREE1', 'EK', '', -1)",
         "DELETE FROM blutban1 WHERE INTB1OLD = 'f1'", nullptr},
        {"INSERT INTO konsbew (INTKRANAL, pnr, aufnahme, knr, bart, vonwo, aktiv) VALUES ('m1', 'X0000001', '0001', 'FREE1', 'EK', "
         "'AUSGABE 12', -1)",
         "DELETE FROM konsbew WHERE INTKRANAL = 'm1'", "Freie Konserve mit gültiger Ausgabebuchung"},
        {"INSERT INTO eigspend (intpd, pnr, aufnahme, knr, aktiv) VALUES ('e1', 'X0000001', '0001', 'E1', -1), "
         "('e2', 'X0000001', '0001', 'E1', -1)",
         "DELETE FROM eigspend WHERE intpd IN ('e1', 'e2')", "Eigenblutspende mit mehr als einer gültigen Zeile"},
        {"INSERT INTO AnaErg (INTANA, pnr, aufnahme, Probenr, ananr, aktiv) VALUES ('r1', 'X0000001', '0001', 'P10001', 'A1', -1), "
         "('r2', 'X0000001', '0001', 'P10001', 'A1', -1)",
         "DELETE FROM AnaErg WHERE INTANA IN ('r1', 'r2')", "Analysenergebnis mit mehr als einer gültigen Zeile"},
        {"INSERT INTO eigzw (intpd, pnr, aufnahme, aktiv) VALUES ('z1', 'X0000001', '0001', -1), ('z2', 'X0000001', '0001', -1)",
         "DELETE FROM eigzw WHERE intpd IN ('z1', 'z2')", "Eigenblut-Zwischenfall mit mehr als einer gültigen Zeile"},
    };
    for (const auto& c : cases) {
        db_.execute(QString::fromLatin1(c.change));
        if (!c.rule) continue;
        QStringList named;
        for (const sitecheck::Violation& v : sitecheck::check(db_)) named << v.rule;
        // Asks whether the rule is among those named, not whether it is the only one or the first:
        // the inserted rows are bare and may offend against other rules too.
        EXPECT_TRUE(named.contains(QString::fromUtf8(c.rule))) << c.rule << ": " << named.join(QStringLiteral(", ")).toStdString();
        db_.execute(QString::fromLatin1(c.undo));
    }
}

// The rules of two workstations at once, each on a small site of a few rows: the broken form is
// named, its consistent twin passes. Each case is rolled back before the next.
TEST_P(SiteGen, RulesOfWorkstationsAtOnce)
{
    // Each case's rows are a site's as it stands, written as set-up in the unit that is undone.
    const guard::SetUp setUp(db_);
    // Templates for the rows of the cases. Here %1 is the key, %2 the status and %3 the patient,
    // while the unit U1 and the admission 0001 are fixed, so that rows from different templates
    // belong together.
    const QString unit = QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, Pnr, AUFNAHME, AKTIV) VALUES ('%1', 'U1', 'EK', '%2', '%3', '0001', -1)");
    const QString assigned = QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) VALUES ('%1', '%2', '0001', 'EK', 'U1', '%3', -1)");
    // Gives an issue movement to the patient named by %2. Without it, a unit with status AUS or
    // VER would break a further rule.
    const QString issuedTo = QStringLiteral("INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, vonwo, aktiv) VALUES ('%1', '%2', '0001', 'U1', 'EK', 'AUSGABE1210:00:00', -1)");
    const QString admission = QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('%1', 'P1', '0001', -1)");
    // The number stands without quotes and is filled in a second step: arg("q1", "P1") replaces %1
    // and %2 together, then arg(4) takes the lowest one left, %3.
    const QString queued = QStringLiteral("INSERT INTO patein (intPE, pnr, Aufnahme, lfdnr, aktiv) VALUES ('%1', '%2', '0001', %3, -1)");
    const QString listed = QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, aufnahme, ANFDAT, lfdnr, aktiv) VALUES ('%1', '%2', '0001', '%3', %4, -1)");
    const QString patient = QStringLiteral("INSERT INTO patstamm (intPST, pnr, aktiv) VALUES ('s', 'P1', -1)");
    const QString ward = QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('w', 'P1', '0001', 'S1', -1)");
    // The remaining count is fixed at 0 and the requested number is the variable. With one unit
    // reserved, a request for 0 is exceeded and one for 1 is just met.
    const QString request = QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES ('P1', '0001', 'EK', %1, 0, -1)");
    // The marker is variable because a number once drawn counts even on a deactivated row: P1 and
    // P2 with 2026113003 are reported although one of them has aktiv 0.
    const QString diamed = QStringLiteral("INSERT INTO bgr_arbeitsplatzliste (pnr, aufnahme, lfdnr, aktiv) VALUES ('%1', '0001', '%2', %3)");
    // Serves for reports and for their cancellations. A cancellation with status STORNO carries in
    // %3 the archive id that its report has in %5, such as PW1.
    const QString transfusionReport = QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, VALIDSTATUS, KNR, BART, "
                                                     "ERRORTEXT, ERRORNR, PORTWERKDOKID) VALUES ('%1', 1, '%2', 'U1', 'EK', '%3', '%4', '%5')");
    const QString emergency = QStringLiteral("INSERT INTO ref_leistung (kurzbez, ref_nr, aktiv) VALUES ('NOTTRANS', 'N9', -1)");
    // The service N9 is the one that the row before declares as NOTTRANS. Two rows for U1 bill the
    // emergency twice, rows for U1 and U2 are two services.
    const QString billed = QStringLiteral("INSERT INTO patend (INTPAEND, pnr, aufnahme, knr, indikation, aktiv) VALUES ('%1', 'P1', '0001', '%2', 'N9', -1)");
    const QString order = QStringLiteral("INSERT INTO b_header (bnr, instnr, status, gesendet, aktiv) VALUES (%1, '100', 'BES', 0, -1)");
    const QString position = QStringLiteral("INSERT INTO b_pos (bnr, posnr, bgr, blutart, anz, erhalten, aktiv) VALUES (%1, 1, 'A +', 'EK', 2, 0, -1)");
    // %3 stands before %2 in the text, yet the values go by number: arg("e1", "BEST") fills key
    // and kind, the following arg(1) the file number.
    const QString ediFile = QStringLiteral("INSERT INTO edidatei (INTedi, nr, art, datei, gesendet, quit) VALUES ('%1', %3, '%2', 'B0000001', 0, 0)");
    // The sample number S1 is fixed, so results differ by patient, admission, test, unit and time
    // as the case gives them. A matching row from resultDetail keeps the rule on missing detail
    // rows silent.
    const QString result = QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, KISNR, WANNEIN, AKTIV) "
                                          "VALUES ('%1', '%2', '%3', 'RESULT', '%4', 'S1', '%5', -1)");
    const QString resultDetail = QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, AKTIV) "
                                                "VALUES ('%1', '0001', '%2', 'RESULT', '%3', -1)");
    // A kept AutoVue run: patient, identifier, digest of its records, when it was read in.
    const QString autoVue = QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, SENDERID, KISNR, WANNEIN, AKTIV) "
                                           "VALUES ('%1', '0001', 'AUTOVUE', 'RESOK', '%3', '%2', '%4', -1)");
    // Goes with the AutoVue rows and belongs to P1 and the test AUTOVUE. Cases with another
    // patient or test change the text with replace instead of a placeholder.
    const QString autoVueDetail = QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, AKTIV) "
                                                 "VALUES ('P1', '0001', 'AUTOVUE', 'RESOK', -1)");
    // %1 appears twice and fills both the key and the batch, so two lots differ in both and share
    // just the running number under test.
    const QString lot = QStringLiteral("INSERT INTO produkt (INTprod, Hersteller, produkt, chb, LFDNR, aktiv) VALUES ('%1', 'H', 'Anti-A', '%1', %2, -1)");
    const QString history = QStringLiteral("INSERT INTO kons_gesamt_info (int_gesamtinfo, knr, bart, pnr, aufnahme) VALUES ('%1', 'U1', 'EK', '%2', '0001')");
    const QString master = QStringLiteral("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv) VALUES ('s', 'P1', '%1', -1)");
    // The first reading is by person 12; %3 is the person of the second. 13 makes the
    // determination confirmed, 0 leaves it waiting for its second reading.
    const QString determined = QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES ('%1', 'P1', '0001', '%2', 12, %3, -1)");
    const QString pattern = QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, bgrmuster, aktiv) VALUES ('P1', '0001', 'EK', 1, 1, '%1', -1)");
    // Like the template for determinations, but with both persons and the marker open, for the
    // cases about who read: 12 and 12 is one person twice, 0 and 13 a confirmation without a first
    // reading.
    const QString read = QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES ('%1', 'P1', '0001', '%2', %3, %4, %5)");
    // Released in an emergency (its "OHNE KREUZTEST" kept at aktiv -2), found incompatible after, recorded.
    const QString released = QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('k1', 'P1', '0001', 'U1', 'EK', 'O_KT', -2)");
    // %1 is the complication: with -1 the transfusion of the released unit is accepted, with 0 it
    // is reported like one without an issue.
    const QString emergencyRecord =
        QStringLiteral("INSERT INTO verabr_k (intkranal, knr, bart, aufnahme, pnr, komplika, aktiv) VALUES ('v1', 'U1', 'EK', '0001', 'P1', %1, -1)");
    // Many cases stand in pairs on either side of a bound. Receipt on 2026.03.01 and 42 days of
    // shelf life allow an expiry up to 2026.04.12: a unit with that date passes, one with
    // 2026.04.13 is named.
    const struct {
        const char* name;
        // Statements run in the order given. They bring along the master, the ward or the detail
        // row that a patient, admission or result needs, because a broken case may break one rule
        // and no more.
        QStringList rows;
        const char* rule;  // nullptr: consistent
    } cases[] = {
        {"request holding more units than it asks for",
         {patient, admission.arg("d1"), ward, unit.arg("b1", "RES", "P1"), assigned.arg("z1", "P1", "RES"), request.arg(0)},
         "Konservenanforderung unter der Zahl ihrer zugeordneten Konserven"},
        {"request holding what it asks for",
         {patient, admission.arg("d1"), ward, unit.arg("b1", "RES", "P1"), assigned.arg("z1", "P1", "RES"), request.arg(1)},
         nullptr},
        {"unit issued while prepared for another patient",
         {unit.arg("b1", "AUS", "P1"), issuedTo.arg("m1", "P1"), assigned.arg("z2", "P2", "BER")},
         "Ausgegebene Konserve einem anderen Patienten zugeordnet"},
        {"unit issued to the patient it was prepared for", {unit.arg("b1", "AUS", "P1"), issuedTo.arg("m1", "P1")}, nullptr},
        {"analyser order of a determination read twice",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, AKTIV) VALUES ('P1', '0001', 'BGR', 'NEW', -1)"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, AKTIV) VALUES ('P1', '0001', 'BGR', 'NEW', -1)"),
          patient, admission.arg("d1"), ward, determined.arg("b1", "A +").arg(13)},
         "Analysenauftrag einer abgeschlossenen Bestimmung offen"},
        {"analyser order of a determination waiting for its second reading",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, AKTIV) VALUES ('P1', '0001', 'BGR', 'NEW', -1)"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, AKTIV) VALUES ('P1', '0001', 'BGR', 'NEW', -1)"),
          patient, admission.arg("d1"), ward, determined.arg("b1", "A +").arg(0)},
         nullptr},
        {"unit ready for two patients", {unit.arg("b1", "BER", "P1"), assigned.arg("z1", "P1", "BER"), assigned.arg("z2", "P2", "BER")},
         "Konserve mehr als einem Patienten zur Ausgabe bereit"},
        {"unit ready for two patients on a site crossmatching for several",
         {unit.arg("b1", "BER", "P1"), assigned.arg("z1", "P1", "BER"), assigned.arg("z2", "P2", "BER"),
          QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('MEHRFACHKREUZEN', '1', -1)")},
         nullptr},
        {"transfusion without an issue", {unit.arg("b1", "VER", "P1")}, "Transfundierte Konserve ohne Ausgabe an ihre Aufnahme"},
        {"transfusion of a unit issued to another patient", {unit.arg("b1", "VER", "P1"), issuedTo.arg("m2", "P2")},
         "Transfundierte Konserve ohne Ausgabe an ihre Aufnahme"},
        {"transfusion of a unit issued to its admission", {unit.arg("b1", "VER", "P1"), issuedTo.arg("m1", "P1")}, nullptr},
        {"transfusion of an emergency release found incompatible, with its complication",
         {unit.arg("b1", "VER", "P1"), released, emergencyRecord.arg(-1)}, nullptr},
        {"transfusion of an emergency release found incompatible, without a complication",
         {unit.arg("b1", "VER", "P1"), released, emergencyRecord.arg(0)}, "Transfundierte Konserve ohne Ausgabe an ihre Aufnahme"},
        {"two current rows of one admission", {patient, ward, admission.arg("d1"), admission.arg("d2")},
         "Aufnahme mit mehr als einer gültigen Zeile"},
        {"two current stock rows of one unit", {unit.arg("b1", "", ""), unit.arg("b2", "", "")}, "Konserve mehrfach im Bestand"},
        {"a donor's own bag held for her under another group than hers",
         {QStringLiteral("INSERT INTO blutart (blutart, EIGENBLUT, aktiv) VALUES ('EBX', -1, -1)"),
          QStringLiteral("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv) VALUES ('s', 'P1', '0 +', -1)"),
          QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, Pnr, AKTIV) VALUES ('b1', 'U1', 'EBX', 'A +', 'RES', 'P1', -1)"),
          QStringLiteral("INSERT INTO eigblut (INTPD, Pnr, Aufnahme, knr, bart, aktiv) VALUES ('e1', 'P1', '', 'U1', 'EBX', -1)")},
         "Eigenblut unter einer anderen Blutgruppe als sein Spender"},
        {"a donor's own bag held for her under her group",
         {QStringLiteral("INSERT INTO blutart (blutart, EIGENBLUT, aktiv) VALUES ('EBX', -1, -1)"),
          QStringLiteral("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv) VALUES ('s', 'P1', '0 +', -1)"),
          QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, Pnr, AKTIV) VALUES ('b1', 'U1', 'EBX', '0 +', 'RES', 'P1', -1)"),
          QStringLiteral("INSERT INTO eigblut (INTPD, Pnr, Aufnahme, knr, bart, aktiv) VALUES ('e1', 'P1', '', 'U1', 'EBX', -1)")},
         nullptr},
        {"a donation row of a bag whose product is no autologous one",
         {QStringLiteral("INSERT INTO blutart (blutart, EIGENBLUT, aktiv) VALUES ('EKX', 0, -1)"),
          QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, AKTIV) VALUES ('b1', 'U1', 'EKX', '0 +', '', -1)"),
          QStringLiteral("INSERT INTO eigblut (INTPD, Pnr, Aufnahme, knr, bart, aktiv) VALUES ('e1', 'P1', '', 'U1', 'EKX', -1)")},
         "Konserve einem Spender vorbehalten, die kein Eigenblut ist"},
        {"an expiry beyond receipt and shelf life",
         {QStringLiteral("INSERT INTO blutart (blutart, HALTBAR, aktiv) VALUES ('EKX', 42, -1)"),
          QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, WANNEIN, abldat, AKTIV) "
                         "VALUES ('b1', 'U1', 'EKX', '0 +', '', '2026.03.0109:00:00', '2026.04.13', -1)")},
         "Ablaufdatum nach Eingang und Laufzeit des Produkts"},
        {"an expiry on the day receipt and shelf life allow",
         {QStringLiteral("INSERT INTO blutart (blutart, HALTBAR, aktiv) VALUES ('EKX', 42, -1)"),
          QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, WANNEIN, abldat, AKTIV) "
                         "VALUES ('b1', 'U1', 'EKX', '0 +', '', '2026.03.0109:00:00', '2026.04.12', -1)")},
         nullptr},
        {"one order number for two admissions", {queued.arg("q1", "P1").arg(4), queued.arg("q2", "P2").arg(4)},
         "Laufende Nummer eines Blutgruppenauftrags bei mehr als einer Aufnahme"},
        {"order numbers of their own", {queued.arg("q1", "P1").arg(4), queued.arg("q2", "P2").arg(5)}, nullptr},
        {"analyser results with their detail rows, with and without a unit",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, AKTIV) VALUES ('P1', '0001', 'BGR', 'RESULT', -1)"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, AKTIV) VALUES ('P1', '0001', 'BGR', 'RESULT', -1)"),
          QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, AKTIV) VALUES ('P1', '', 'KP', 'RESULT', '-', -1)"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, AKTIV) VALUES ('P1', '', 'KP', 'RESULT', '-', -1)")},
         nullptr},
        {"analyser result of another unit's detail row",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, AKTIV) VALUES ('P1', '0001', 'KP', 'RESULT', 'K1', -1)"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, AKTIV) VALUES ('P1', '0001', 'KP', 'RESULT', 'K2', -1)")},
         "Analysenauftrag oder -ergebnis ohne Detailzeile"},
        {"one work-list number of a day for two admissions",
         {listed.arg("a1", "P1", "2026.11.30").arg(3), listed.arg("a2", "P2", "2026.11.30").arg(3)},
         "Laufende Nummer der Blutgruppenarbeitsliste eines Tages bei mehr als einer Aufnahme"},
        {"work-list numbers of two days, and acute rows without one",
         {listed.arg("a1", "P1", "2026.11.29").arg(3), listed.arg("a2", "P2", "2026.11.30").arg(3),
          listed.arg("a3", "P3", "2026.11.30").arg(0), listed.arg("a4", "P4", "2026.11.30").arg(0)},
         nullptr},
        {"unit still in stock under the product its switch left",
         {unit.arg("b1", "", ""), QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, stat, AKTIV) VALUES ('h1', 'U1', 'EK', 'CHG', -1)")},
         "Konserve im Bestand unter dem Produkt, das sie verlassen hat"},
        {"switched unit whose crossmatch result stayed under the product it left",
         {QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, Pnr, AUFNAHME, AKTIV) VALUES ('b1', 'U1', 'EKB', 'BER', 'P1', '0001', -1)"),
          QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) VALUES ('z1', 'P1', '0001', 'EKB', 'U1', 'BER', -1)"),
          QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, stat, AKTIV) VALUES ('h1', 'U1', 'EK', 'CHG', -1)"),
          QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('k1', 'P1', '0001', 'U1', 'EK', 'JA', -1)")},
         "Zuordnung, Bewegung, Kreuzprobe oder Ausgabeliste einer Bestandskonserve unter ihrem früheren Produkt"},
        {"switched unit with every row under its new product, and another patient's result of the old one",
         {QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, Pnr, AUFNAHME, AKTIV) VALUES ('b1', 'U1', 'EKB', 'BER', 'P1', '0001', -1)"),
          QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, knr, stat, aktiv) VALUES ('z1', 'P1', '0001', 'EKB', 'U1', 'BER', -1)"),
          QStringLiteral("INSERT INTO ban1old (INTB1OLD, KNR, bart, stat, AKTIV) VALUES ('h1', 'U1', 'EK', 'CHG', -1)"),
          QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('k1', 'P1', '0001', 'U1', 'EKB', 'JA', -1)"),
          QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, aktiv) VALUES ('k2', 'P2', '0001', 'U1', 'EK', 'JA', -1)")},
         nullptr},
        {"one DiaMed number drawn for two admissions, one of them deactivated",
         {diamed.arg("P1", "2026113003").arg(-1), diamed.arg("P2", "2026113003").arg(0)},
         "DiaMed-Nummer eines Tages mehr als einmal in der Blutgruppenarbeitsliste"},
        {"DiaMed numbers of their own, and rows without one",
         {diamed.arg("P1", "2026113003").arg(-1), diamed.arg("P2", "2026113004").arg(0), diamed.arg("P3", "2026112903").arg(-1),
          diamed.arg("P4", "").arg(-1), diamed.arg("P5", "").arg(-1)},
         nullptr},
        {"cancelled transfusion report without its cancellation row",
         {transfusionReport.arg("R1", "FERTIGS", "", "", "PW1")}, "Stornierter Transfusionsbericht ohne Stornozeile"},
        {"cancellation row of a transfusion report still complete",
         {transfusionReport.arg("R1", "FERTIG", "", "", "PW1"), transfusionReport.arg("S1", "STORNO", "PW1", "", "")},
         "Stornozeile eines Transfusionsberichts ohne stornierten Bericht"},
        {"cancelled transfusion report with its cancellation row, and a marked row of a report without archive id",
         {transfusionReport.arg("R1", "FERTIGS", "", "", "PW1"), transfusionReport.arg("S1", "STORNO", "PW1", "", ""),
          transfusionReport.arg("R2", "FERTIG", "", "", ""), transfusionReport.arg("S2", "STORNO", "KEINE DOKID ZUM STORNIEREN", "JA", "")},
         nullptr},
        {"a unit's emergency service billed twice to its admission",
         {emergency, billed.arg("e1", "U1"), billed.arg("e2", "U1")}, "Notfall-Leistung einer Konserve mehrfach verrechnet"},
        {"the emergency services of two units", {emergency, billed.arg("e1", "U1"), billed.arg("e2", "U2")}, nullptr},
        {"one order number given to two orders", {order.arg(5), order.arg(5), position.arg(5)}, "Bestellnummer mehrfach vergeben"},
        {"an order without its positions", {order.arg(5), position.arg(5), order.arg(6)}, "Bestellung ohne Positionen"},
        {"orders of their own numbers with their positions", {order.arg(5), position.arg(5), order.arg(6), position.arg(6)}, nullptr},
        {"one order file number registered twice", {ediFile.arg("e1", "BEST").arg(1), ediFile.arg("e2", "BEST").arg(1)},
         "EDI-Dateinummer mehrfach vergeben"},
        {"one number of an order file and of a transfusion file", {ediFile.arg("e1", "BEST").arg(1), ediFile.arg("e2", "TRANS").arg(1)},
         nullptr},
        {"one running number of two reagent lots", {lot.arg("r1").arg(3), lot.arg("r2").arg(3)},
         "Laufende Nummer eines Reagenzes mehrfach vergeben"},
        {"reagent lots of their own numbers", {lot.arg("r1").arg(3), lot.arg("r2").arg(4)}, nullptr},
        {"one analyser order answered by two active results",
         {result.arg("P1", "0001", "KP", "K1", "2026.11.3010:00:00"), result.arg("P1", "0001", "KP", "K1", "2026.11.3010:05:00"),
          resultDetail.arg("P1", "KP", "K1")},
         "Analysenergebnis mehrfach je Auftrag"},
        {"the results of two units and two tests of one sample number, and a replaced one",
         {result.arg("P1", "0001", "KP", "K1", "2026.11.3010:00:00"), result.arg("P1", "0001", "KP", "K2", "2026.11.3010:00:00"),
          result.arg("P1", "0001", "DCT", "", "2026.11.3010:00:00"), result.arg("P1", "0001", "AKST", "", "2026.11.3010:00:00"),
          resultDetail.arg("P1", "KP", "K1"), resultDetail.arg("P1", "KP", "K2"), resultDetail.arg("P1", "DCT", ""),
          resultDetail.arg("P1", "AKST", ""),
          QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, KISNR, WANNEIN, AKTIV) "
                         "VALUES ('P1', '0001', 'DCT', 'RESULT', '', 'S1', '2026.11.3009:00:00', 0)")},
         nullptr},
        {"a run taken over after its analyser's correction",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KISNR, WANNEIN, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'DCT', 'RESOK', 'S1', '2026.11.3010:00:00', '2026.11.3010:30:00', -1)"),
          resultDetail.arg("P1", "DCT", ""),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, WANNEIN, DETAILSTATUS, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'DCT', 'S1', '2026.11.3010:00:00', 'KORR', '2026.11.3010:20:00', 0)")},
         "Analysenergebnis übernommen, das der Analysator vorher korrigiert hatte"},
        {"a run corrected after its takeover, and a corrected run of another sample",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KISNR, WANNEIN, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'DCT', 'RESOK', 'S1', '2026.11.3010:00:00', '2026.11.3010:30:00', -1)"),
          resultDetail.arg("P1", "DCT", ""),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, WANNEIN, DETAILSTATUS, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'DCT', 'S1', '2026.11.3010:00:00', 'KORR', '2026.11.3010:40:00', -1)"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, WANNEIN, DETAILSTATUS, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'DCT', 'S2', '2026.11.3010:00:00', 'KORR', '2026.11.3010:20:00', -1)")},
         nullptr},
        {"a unit's crossmatch taken over beside another unit's correction of the same sample and second",
         {QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, KISNR, WANNEIN, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'KP', 'RESOK', 'K2', 'S1', '2026.11.3010:00:00', '2026.11.3010:30:00', -1)"),
          resultDetail.arg("P1", "KP", "K2"),
          QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KNR, KISNR, WANNEIN, DETAILSTATUS, WannEinErg, AKTIV) "
                         "VALUES ('P1', '0001', 'KP', 'K1', 'S1', '2026.11.3010:00:00', 'KORR', '2026.11.3010:20:00', -1)")},
         nullptr},
        {"one AutoVue run taken over twice, by two readings of its records",
         {autoVue.arg("P1", "K77", "d1", "2026.11.3010:00:00"), autoVue.arg("P1", "K77", "d1", "2026.11.3010:20:00"), autoVueDetail},
         "AutoVue-Lauf zweimal übernommen"},
        {"two AutoVue runs of one identifier, and one run of another",
         {autoVue.arg("P1", "K77", "d1", "2026.11.3010:00:00"), autoVue.arg("P1", "K77", "d2", "2026.11.3011:00:00"),
          autoVue.arg("P2", "K78", "d1", "2026.11.3010:00:00"), autoVueDetail, QString(autoVueDetail).replace(QStringLiteral("'P1'"), QStringLiteral("'P2'"))},
         nullptr},
        {"one AutoVue run's crossmatch taken over for two units",
         {QString(autoVue).replace(QStringLiteral("'AUTOVUE'"), QStringLiteral("'AUTOVUEKP'")).arg("P1", "K77", "d1", "2026.11.3010:00:00"),
          QString(autoVue).replace(QStringLiteral("'AUTOVUE'"), QStringLiteral("'AUTOVUEKP'")).arg("P1", "K77", "d1", "2026.11.3010:20:00"),
          autoVueDetail, QString(autoVueDetail).replace(QStringLiteral("'AUTOVUE'"), QStringLiteral("'AUTOVUEKP'"))},
         "AutoVue-Lauf zweimal übernommen"},
        {"one AutoVue run read for her group and for a crossmatch",
         {autoVue.arg("P1", "K77", "d1", "2026.11.3010:00:00"),
          QString(autoVue).replace(QStringLiteral("'AUTOVUE'"), QStringLiteral("'AUTOVUEKP'")).arg("P1", "K77", "d1", "2026.11.3010:20:00"),
          autoVueDetail, QString(autoVueDetail).replace(QStringLiteral("'AUTOVUE'"), QStringLiteral("'AUTOVUEKP'"))},
         nullptr},
        {"two rebuilds of the unit history mixed", {history.arg("g1", "P1"), history.arg("g2", "P1")},
         "Konserve mehr als einmal in der Konservenhistorie"},
        {"a unit's history rows for two patients", {history.arg("g1", "P1"), history.arg("g2", "P2")}, nullptr},
        {"a confirmed determination of another group than the master's",
         {master.arg("A +        -"), admission.arg("d1"), ward, determined.arg("g1", "B +").arg(13)},
         "Bestätigte Blutgruppenbestimmung widerspricht dem Patientenstamm"},
        {"determinations agreeing with the master, or unconfirmed, or of an undetermined master",
         {master.arg("A +CcD.ee-"), admission.arg("d1"), ward, determined.arg("g1", "A +").arg(13), determined.arg("g2", "B +").arg(0)},
         nullptr},
        {"a search pattern of another group than the master's", {master.arg("0 -"), admission.arg("d1"), ward, pattern.arg("0 +")},
         "Suchmuster einer Anforderung widerspricht dem Patientenstamm"},
        {"a search pattern of the master's group", {master.arg("0 -"), admission.arg("d1"), ward, pattern.arg("0 -")}, nullptr},
        {"a confirmed determination of another ABO without Rh sign",
         {master.arg("A +"), admission.arg("d1"), ward, determined.arg("g1", "B N").arg(13)},
         "Bestätigte Blutgruppenbestimmung widerspricht dem Patientenstamm"},
        {"a search pattern of another ABO than a master without Rh sign", {master.arg("A N"), admission.arg("d1"), ward, pattern.arg("B N")},
         "Suchmuster einer Anforderung widerspricht dem Patientenstamm"},
        {"a sign not determined on one side, or an ABO not determined",
         {master.arg("A +"), admission.arg("d1"), ward, determined.arg("g1", "A N").arg(13), determined.arg("g2", "NB+").arg(13),
          pattern.arg("A N")},
         nullptr},
        {"an Rh formula without D under a positive sign", {master.arg("A +ccddee-"), admission.arg("d1"), ward},
         "Rh-Formel widerspricht dem Rhesusfaktor"},
        {"formulas that stand with their sign, weak D with either",
         {master.arg("A -CcDwee-"), admission.arg("d1"), ward, determined.arg("g1", "A -ccddee").arg(13)}, nullptr},
        {"a group confirmed by the person of its first reading",
         {master.arg("A +"), admission.arg("d1"), ward, read.arg("g1", "A +").arg(12).arg(12).arg(-1)},
         "Blutgruppe von der Person der Ersteingabe bestätigt"},
        {"one person's Rh formula, the archive's group, an acute admission's reading",
         {master.arg("A +"), admission.arg("d1"), ward, read.arg("g1FROMKORVADOC", "A +").arg(12).arg(12).arg(-1),
          QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, AB0D3, aktiv) VALUES ('r', 'P1', '0001', 'A +', 12, 12, 'RH', -1)"),
          QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES ('a', 'P1', '0002', 'A +', 12, 12, -1)"),
          QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, akut, aktiv) VALUES ('d2', 'P1', '0002', -1, -1)"),
          QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('w2', 'P1', '0002', 'S1', -1)")},
         nullptr},
        {"a confirmed group without its first reading",
         {master.arg("A +"), admission.arg("d1"), ward, read.arg("g1", "A +").arg(0).arg(13).arg(-1)},
         "Bestätigte Blutgruppe ohne Ersteingabe"},
        {"a master from a withdrawn first reading alone",
         {master.arg("A +"), admission.arg("d1"), ward, read.arg("g1", "A +").arg(12).arg(0).arg(0), read.arg("g2", "").arg(0).arg(0).arg(-1)},
         "Blutgruppe im Patientenstamm nur aus einer zurückgenommenen Ersteingabe"},
        {"a formula written as the master's group", {master.arg("CcD.ee"), admission.arg("d1"), ward}, "Blutgruppe im Patientenstamm nicht lesbar"},
        {"masters of an ABO group, not determinable or empty",
         {master.arg("O +"), admission.arg("d1"), ward, QStringLiteral("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv) VALUES ('m2', 'P2', 'NBN', -1)"),
          QStringLiteral("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv) VALUES ('m3', 'P3', '', -1)")},
         nullptr},
        {"a master a confirmation stands for beside a withdrawn first reading",
         {master.arg("A +"), admission.arg("d1"), ward, read.arg("g1", "A +").arg(12).arg(0).arg(0), read.arg("g2", "A +").arg(7).arg(13).arg(-1)},
         nullptr},
    };
    // A type of its own for leaving the unit of work. It is not a HemoraError, so a statement that
    // fails inside is not mistaken for the planned undoing and ends the test with its own message.
    struct Undo {};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled inside the unit and judged after it. The violations have to be held outside,
        // since the rows they speak of are gone by then.
        std::vector<sitecheck::Violation> broken;
        try {
            db_.transaction([&] {
                for (const QString& r : c.rows) db_.execute(r);
                // The check runs on the same connection before the unit ends, which is how it can
                // see rows that are not committed.
                broken = sitecheck::check(db_);
                // Thrown in every case, so nothing of a case reaches the next and the rows of many
                // cases can use the same keys, U1, P1 or b1.
                throw Undo{};
            });
        } catch (const Undo&) {
        }
        // For a consistent case any entry at all is a failure, and all of them are printed. The
        // size check below would be wrong here, since nothing is expected.
        if (!c.rule) {
            for (const auto& v : broken) ADD_FAILURE() << v.rule.toStdString() << " (" << v.example.toStdString() << ")";
            continue;
        }
        // Exactly one rule: a second would mean that the case is broken in a way it does not
        // describe, or that two rules judge the same fault. The first entry is read below, so an
        // empty result has to stop here.
        ASSERT_EQ(broken.size(), 1u) << (broken.empty() ? std::string() : broken.front().rule.toStdString());
        EXPECT_EQ(broken.front().rule, QString::fromUtf8(c.rule));
    }
}

// One bag held twice is named however its second row spells it: in lower case or padded, and a
// donation number with its flags; a number of a product without labels of its own (KNO) is its own.
TEST_P(SiteGen, OneBagUnderTwoSpellingsIsHeldTwice)
{
    // A site from before the identity index, whose rows the index would refuse.
    dropIdentityIndexes();
    const guard::SetUp setUp(db_);
    const QString unit = QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, AKTIV) VALUES ('%1', '%2', '%3', 'A +', '', -1)");
    // Two products are set up, EKY of kind EK and KNY of kind KNO, and both get the pair
    // G123498654321 and G12349865432100. Only under EKY are they one bag, with the two digits at
    // the end read as flags.
    for (const QString& r : {QStringLiteral("INSERT INTO blutart (blutart, BARTTYP, aktiv) VALUES ('EKY', 'EK', -1)"),
                             QStringLiteral("INSERT INTO blutart (blutart, BARTTYP, aktiv) VALUES ('KNY', 'KNO', -1)"),
                             unit.arg("b1", "G123498654321", "EKY"), unit.arg("b2", "G12349865432100", "EKY"),
                             unit.arg("b3", "U1 ", "EKY"), unit.arg("b4", "u1", "EKY"), unit.arg("b5", "G123498654321", "KNY"),
                             unit.arg("b6", "G12349865432100", "KNY"), unit.arg("b7", "G123498654322", "EKY")})
        db_.execute(r);
    std::optional<sitecheck::Violation> twice;
    for (const sitecheck::Violation& v : sitecheck::check(db_))
        if (v.rule == QLatin1String("Konserve mehrfach im Bestand")) twice = v;
    ASSERT_TRUE(twice.has_value());
    // Counts bags, not rows: the donation number with and without its flags is one, "U1 " and "u1"
    // the other. The pair under KNY and the single G123498654322 are not doubled.
    EXPECT_EQ(twice->rows, 2);
    // The example gives the number without its flags, the form in which the two spellings agree.
    EXPECT_EQ(twice->example, QStringLiteral("G123498654321/EKY"));
}

// The rules judging every stock unit in the program's terms share one read of the stock: the rows
// each is given are its own statement's, also for a unit without number or product, a product held
// twice under other kinds or without shelf life, and blanks around the keys.
TEST_P(SiteGen, TheStockRulesJudgeTheRowsOfTheirOwnStatements)
{
    generateSmallSite();
    dropIdentityIndexes();
    const guard::SetUp setUp(db_);
    // Unit and product are inserted without quotes of their own, so that a row can hold NULL or a
    // text with blanks, as in "' Z1 '". Receipt and expiry lie nine days apart.
    const QString unit = QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, WANNEIN, stat, AKTIV) "
                                        "VALUES ('%1', %2, %3, 'A +', '2026.04.10', '2026.04.0110:00:00', '', %4)");
    // EKZ has two current product rows, one of kind EK with 20 days and one of kind KNO without
    // shelf life, and a third with 5 days that is not current. A shared read joining products
    // carelessly would double units or take the wrong days.
    for (const QString& r : {QStringLiteral("INSERT INTO blutart (blutart, BARTTYP, HALTBAR, aktiv) VALUES ('EKZ', 'EK', 20, -1)"),
                             QStringLiteral("INSERT INTO blutart (blutart, BARTTYP, HALTBAR, aktiv) VALUES ('EKZ', 'KNO', NULL, -1)"),
                             QStringLiteral("INSERT INTO blutart (blutart, BARTTYP, HALTBAR, aktiv) VALUES ('EKZ', 'APO', 5, 0)"),
                             QStringLiteral("INSERT INTO blutart (blutart, BARTTYP, HALTBAR, aktiv) VALUES ('EKN', NULL, NULL, -1)"),
                             unit.arg("z1", "' Z1 '", "'EKZ'", "-1"), unit.arg("z2", "NULL", "'EKZ'", "-1"),
                             unit.arg("z3", "'Z3'", "NULL", "-1"), unit.arg("z4", "'Z4'", "'EKZ '", "-1"),
                             unit.arg("z5", "'Z5'", "'EKN'", "-1"), unit.arg("z6", "'Z6'", "'EKZ'", "0")})
        db_.execute(r);
    // Gives a pair for each statement: the rows read by the statement itself and the rows made
    // from the shared read of the stock.
    const auto both = sitecheck::stockRowsBothWays(db_);
    ASSERT_EQ(both.size(), 2u);
    for (const auto& [read, made] : both) {
        // An empty list would make the comparison in the next line hold without having shown
        // anything.
        EXPECT_FALSE(read.isEmpty());
        EXPECT_EQ(made, read);
    }
    // Judged on them as before: the expiry beyond receipt and shelf life is named for Z1 only.
    db_.execute(QStringLiteral("UPDATE blutban1 SET abldat = '2026.06.01' WHERE INTB1OLD IN ('z1', 'z6')"));
    // Z1 came in on 2026.04.01 and EKZ keeps 20 days, so the new expiry 2026.06.01 is far too
    // late. The row z6 has the same dates but is not current, and is therefore not counted.
    std::optional<sitecheck::Violation> late;
    for (const sitecheck::Violation& v : sitecheck::check(db_))
        if (v.rule == QLatin1String("Ablaufdatum nach Eingang und Laufzeit des Produkts")) late = v;
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(late->rows, 1) << both.back().second.join('\n').toStdString();
    // The number is stored as ' Z1 ' and appears trimmed in the example.
    EXPECT_EQ(late->example, QStringLiteral("Z1/EKZ"));
}

// Given the archive's copy folder, an archive row still to be handed over names a file that stands
// there; a row marked not to be handed over needs none.
TEST_P(SiteGen, AnOpenArchiveRowWithoutItsFileIsNamed)
{
    QTemporaryDir copies;
    {
        // The block closes the file before the check looks for it. Only KVBEFR1.pdf is made; the
        // other names used below have no file.
        QFile pdf(copies.filePath(QStringLiteral("KVBEFR1.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
    }
    // The path is that of the machine which wrote the row, C:\kopie, and does not exist here. The
    // check looks for the bare file name in the folder it is given.
    const QString row = QStringLiteral("INSERT INTO %1 (BEFUNDID, LFDNR, VALIDSTATUS, SENDESTATUS, ERRORNR, BEFUNDDATEI, NAME, GEBDAT, AZ) "
                                       "VALUES ('%2', 1, 'FERTIG', 'OPEN', '%3', 'C:\\kopie\\%4', 'Huber', '07.03.1950', 'K1')");
    db_.execute(row.arg("LINDGAUKonserveVerab", "R1", "", "KVBEFR1.pdf"));
    // KVBEFR2.pdf is not in the folder either, but ERRORNR holds JA, which marks the row as not to
    // be handed over. The check directly after must therefore stay empty.
    db_.execute(row.arg("LINDGAUKonserveVerab", "R2", "JA", "KVBEFR2.pdf"));
    ASSERT_TRUE(sitecheck::check(db_, copies.path()).empty());
    // The third row is open, unmarked and without a file, and it lies in the other archive table,
    // so the rule has to read both.
    db_.execute(row.arg("LINDGAUKreuztest", "T1", "", "KTBEFT1.pdf"));
    EXPECT_TRUE(sitecheck::check(db_).empty()) << "without the folder no file is looked at";
    // The same state, now with the folder, gives exactly one entry. The check before it without
    // the folder found none.
    const auto broken = sitecheck::check(db_, copies.path());
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken.front().rule, QStringLiteral("Archivzeile OPEN ohne ihre Datei"));
    EXPECT_EQ(broken.front().rows, 1);
    EXPECT_EQ(broken.front().example, QStringLiteral("T1/KTBEFT1.pdf"));
}

// A session of the program waiting for a lock that another session of the same program holds
// (a write on a second connection inside a unit would) is named by the program's session; no
// deadlock detection ever ends that wait. A wait on another program's session is not named.
TEST_P(SiteGen, ASessionWaitingForALockOfTheSameProgramIsNamed)
{
    if (GetParam() == DbEngine::SQLite) GTEST_SKIP() << "the local file has no sessions to look at";
    // The counter begins at 1. Two sessions will each add 1, so the end value shows whether both
    // writes took place.
    db_.execute(QStringLiteral("INSERT INTO patnr (BJJMM, LFDNR) VALUES ('9912', 1)"));
    ASSERT_TRUE(sitecheck::check(db_).empty());
    const QString connect = server_->connect();
    // Orders the two threads: 0 at the start, 1 once the holder has its row lock, 2 when it may
    // let go. It is atomic because three threads read or write it.
    std::atomic<int> phase{0};
    // The thread opens its own connection, since a lock is held by a session and a second
    // statement on the same one would not wait.
    std::thread holder([&] {
        db::Database own = db::Database::openOdbc(connect);
        own.transaction([&] {
            // The update takes the row's lock, and the unit stays open until phase is 2. The phase
            // is set to 1 only after the update has returned, so the waiter cannot come first.
            own.execute(QStringLiteral("UPDATE patnr SET LFDNR = LFDNR + 1 WHERE BJJMM = '9912'"));
            phase = 1;
            while (phase < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        own.close();
    });
    while (phase < 1) std::this_thread::yield();
    // Started only once the lock is held. Its update blocks on the same row until the holder
    // commits.
    std::thread waiter([&] {
        db::Database own = db::Database::openOdbc(connect);
        own.execute(QStringLiteral("UPDATE patnr SET LFDNR = LFDNR + 1 WHERE BJJMM = '9912'"));
        own.close();
    });
    const auto named = [&] {
        for (const sitecheck::Violation& v : sitecheck::check(db_))
            if (v.rule == QLatin1String("Sitzung wartet auf eine Sperre desselben Programms")) return v.example + QStringLiteral(" %1").arg(v.rows);
        return QString();
    };
    QString found;
    // The waiter needs a moment to reach the lock, so the check is repeated, up to 100 times after
    // 50 ms each. That is five seconds of waiting besides the time of the checks.
    for (int i = 0; i < 100 && found.isEmpty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = named();
    }
    // Set whether or not the wait was found, because without it the holder does not end and the
    // joins would hang. The expectations come after the joins for the same reason.
    phase = 2;
    holder.join();
    waiter.join();
    // The waiting session carries the program's session name, and there is one of them. After both
    // have ended the rule is silent again.
    EXPECT_EQ(found, db::sessionName() + QStringLiteral(" 1"));
    EXPECT_EQ(named(), QString());
    // 1 at the start, one added by the holder and one by the waiter after it: both updates were
    // stored, and the check between them disturbed neither.
    EXPECT_EQ(count(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM = '9912'")), 3);
}

// Two documents under one id share their PDF: the check names the id, in either table.
TEST_P(SiteGen, TwoArchiveDocumentsUnderOneIdAreNamed)
{
    // The file name and person are equal in all rows and the status is SENT, so neither the rule
    // on open rows nor a missing name can be what is reported.
    const QString row = QStringLiteral("INSERT INTO %1 (BEFUNDID, LFDNR, VALIDSTATUS, SENDESTATUS, BEFUNDDATEI, NAME, GEBDAT, AZ) "
                                       "VALUES ('%2', %3, 'FERTIG', 'SENT', 'x.pdf', 'Huber', '07.03.1950', 'K1')");
    db_.execute(row.arg("LINDGAUKonserveVerab", "D1", "1"));
    db_.execute(row.arg("LINDGAUKreuztest", "D1", "1"));
    ASSERT_TRUE(sitecheck::check(db_).empty()) << "one id in each table is no pair";
    // The same id a second time within one table, told apart by LFDNR alone. The row in the other
    // table still stands and does not raise the count.
    db_.execute(row.arg("LINDGAUKreuztest", "D1", "2"));
    const auto broken = sitecheck::check(db_);
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken.front().rule, QStringLiteral("Archivdokumente unter gleicher BEFUNDID"));
    // Counts ids and not documents: the two rows of D1 are one entry.
    EXPECT_EQ(broken.front().rows, 1);
    EXPECT_EQ(broken.front().example, QStringLiteral("D1"));
}

// A transfusion whose message is still due an hour after its record is named by its unit, once
// for all its messages; one recorded just now is being sent.
TEST_P(SiteGen, ATransfusionWithADueMessageIsNamed)
{
    // Writes a message whose age is given in seconds and taken off the program's clock, so the
    // test does not depend on the time of day. The mark groups the messages of one transfusion.
    const auto due = [&](const char* mark, const char* message, const char* knr, int age) {
        db_.execute(QStringLiteral("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART, WANNEIN) VALUES (?, ?, 'P1', "
                                   "'1', ?, 'EK', ?)"),
                    {QString::fromLatin1(mark), QString::fromLatin1(message), QString::fromLatin1(knr),
                     clock::now().addSecs(-age).toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))});
    };
    // The transfusion of U1 has two messages, both two hours old and under the mark M1; that of U2
    // has one that is 60 seconds old.
    due("M1", "F4", "U1", 2 * 3600);
    due("M1", "EDI", "U1", 2 * 3600);
    due("M2", "F1", "U2", 60);
    // The administrations themselves have to exist, otherwise the messages would be reported as
    // belonging to one that no longer stands.
    for (const char* knr : {"U1", "U2"})
        db_.execute(QStringLiteral("INSERT INTO verabr_k (knr, bart, pnr, aufnahme, aktiv) VALUES (?, 'EK', 'P1', '1', -1)"),
                    {QString::fromLatin1(knr)});
    const auto broken = sitecheck::check(db_);
    // One entry with one row: U1 counts once for its two messages, and U2 is not yet due.
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_EQ(broken.front().rule, QStringLiteral("Transfusion mit fälliger Meldung"));
    EXPECT_EQ(broken.front().rows, 1);
    EXPECT_EQ(broken.front().example, QStringLiteral("U1/EK"));
}

// A due message or a transfusion report for an administration that no longer stands, and two
// reports for one administration, are named; a report whose cancellation waits, or beside its marked cancellation, is not.
TEST_P(SiteGen, MessagesAndReportsOfAnAdministrationThatNoLongerStands)
{
    // Sets down an administration that stands. In this test only U1 gets one; the other units have
    // messages or reports without it.
    const auto administered = [&](const char* knr) {
        db_.execute(QStringLiteral("INSERT INTO verabr_k (knr, bart, pnr, aufnahme, aktiv) VALUES (?, 'EK', 'P1', '1', -1)"),
                    {QString::fromLatin1(knr)});
    };
    const auto due = [&](const char* knr) {
        db_.execute(QStringLiteral("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART, WANNEIN) VALUES (?, 'F6', 'P1', "
                                   "'1', ?, 'EK', ?)"),
                    {QString::fromLatin1(knr), QString::fromLatin1(knr), clock::now().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"))});
    };
    // Writes a report without a start time and without an archive id. The rows written by stamped
    // below carry a time, because there the order of report and cancellation matters.
    const auto report = [&](const char* id, const char* knr, const char* status) {
        db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, PNR, AUFNAHME, KNR, BART, VALIDSTATUS) "
                                   "VALUES (?, 1, 'P1', '1', ?, 'EK', ?)"),
                    {QString::fromLatin1(id), QString::fromLatin1(knr), QString::fromLatin1(status)});
    };
    // U1 is administered once. That carries its message and one report; the second complete report
    // makes a pair, while D3 with status FERTIGS is cancelled and does not count.
    administered("U1");
    due("U1");                   // stands
    due("U2");                   // corrected away, its mark left
    report("D1", "U1", "FERTIG");
    report("D2", "U1", "FERTIG");  // a second report of one administration
    report("D3", "U1", "FERTIGS");  // cancelled: no second
    report("D4", "U3", "FERTIG");   // no administration
    report("D5", "U4", "FERTIG");   // no administration, its cancellation waits
    db_.execute(QStringLiteral("INSERT INTO LINDGAUStornoVorgemerkt (PNR, AUFNAHME, KNR, BART) VALUES ('P1', '1', 'U4', 'EK')"));
    // A waiting cancellation that names its reports covers those alone.
    report("D10", "U9", "FERTIG");
    // The waiting cancellation for U10 lists D0 and D11 and so covers this report. That for U9
    // lists D1, another report's id, and D10 stays uncovered although the unit is the same.
    report("D11", "U10", "FERTIG");
    db_.execute(QStringLiteral("INSERT INTO LINDGAUStornoVorgemerkt (PNR, AUFNAHME, KNR, BART, BEFUNDIDS) VALUES ('P1', '1', 'U9', 'EK', "
                               "'[\"D1\"]'), ('P1', '1', 'U10', 'EK', '[\"D0\",\"D11\"]')"));
    // Cancelled without an archive id: the report stays "FERTIG" beside its marked cancellation row;
    // a marked row older than the report (an earlier administration's) does not cover it.
    const auto stamped = [&](const char* id, const char* knr, const char* status, const char* at, const char* errornr) {
        // The times are texts of fourteen digits, year first, which sort in the order of time. A
        // missing error number is written as NULL and means a cancellation row that is not marked.
        db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, PNR, AUFNAHME, KNR, BART, VALIDSTATUS, BEGINNWANNEIN, ERRORNR) "
                                   "VALUES (?, 1, 'P1', '1', ?, 'EK', ?, ?, ?)"),
                    {QString::fromLatin1(id), QString::fromLatin1(knr), QString::fromLatin1(status), QString::fromLatin1(at),
                     errornr ? QVariant(QString::fromLatin1(errornr)) : QVariant()});
    };
    // U5 has its report on 30 March and the marked cancellation a day later, so it is covered. For
    // U6 the two dates are exchanged, and a cancellation older than the report does not cover it.
    stamped("D6", "U5", "FERTIG", "20260330100000", nullptr);
    stamped("S6", "U5", "STORNO", "20260331100000", "JA");
    stamped("D7", "U6", "FERTIG", "20260331100000", nullptr);
    stamped("S7", "U6", "STORNO", "20260330100000", "JA");
    stamped("D8", "U7", "FERTIG", "20260330100000", nullptr);
    stamped("S8", "U7", "STORNO", "20260331100000", nullptr);  // a cancellation row of another report
    // A report with an archive id is cancelled, never marked: a marked row does not cover it.
    stamped("D9", "U8", "FERTIG", "20260330100000", nullptr);
    db_.execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET PORTWERKDOKID = 'PW9' WHERE BEFUNDID = 'D9'"));
    stamped("S9", "U8", "STORNO", "20260331100000", "JA");
    // Collects example and count under the rule. A rule that was not named gives an empty text
    // when it is looked up, and the expectation then fails with that.
    std::map<QString, QString> named;
    for (const auto& b : sitecheck::check(db_)) named[b.rule] = b.example + QLatin1Char('|') + QString::number(b.rows);
    EXPECT_EQ(named[QStringLiteral("Fällige Meldung einer Verabreichung, die nicht mehr besteht")], QStringLiteral("U2/EK/F6|1"));
    // The example names unit, product, patient and admission, for two reports belong together when
    // all four agree. The pair is counted once.
    EXPECT_EQ(named[QStringLiteral("Zwei Transfusionsberichte für eine Verabreichung")], QStringLiteral("U1/EK/P1/1|1"));
    // U3, U6, U7, U8 and U9 (in no set order), not U5.
    const QString unborne = named[QStringLiteral("Transfusionsbericht ohne bestehende Verabreichung")];
    // Five reports remain: D4, D7, D8, D9 and D10 for the units U3, U6, U7, U8 and U9. U4, U5 and
    // U10 are covered by a cancellation. Which of the five is the example is left open.
    EXPECT_TRUE(unborne.endsWith(QStringLiteral("|5")) && !unborne.startsWith(QStringLiteral("U5"))) << unborne.toStdString();
}

// At a site handing crossmatch documents to the archive, a verdict owing one has its row or its due
// mark; an incompatible one, one whose crossmatch follows, or a site not handing over, owes none.
TEST_P(SiteGen, AVerdictOwingItsArchiveDocumentHasItsRowOrItsMark)
{
    // Stores a crossmatch finding; the unit's number also serves as its key, and the mark for U2
    // below refers to that key.
    const auto finding = [&](const char* knr, const char* verdict, int followUp) {
        db_.execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, K_BEF, NACHTEST) VALUES (?, ?, 'EK', 'P1', '1', ?, ?)"),
                    {QString::fromLatin1(knr), QString::fromLatin1(knr), QString::fromUtf8(verdict), followUp});
    };
    finding("U1", "VERTRÄGLICH", 0);      // handed over
    finding("U2", "VERTRÄGLICH", 0);      // due
    finding("U3", "OHNE BEFUND", 0);      // lost
    finding("U4", "UNVERTRÄGLICH", 0);    // owes none
    finding("U5", "OHNE KREUZTEST", -1);  // its crossmatch follows
    // U1 has its document in the archive table and U2 the mark that it is still due. Either one is
    // enough, so U3 is the only verdict left owing.
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKreuztest (BEFUNDID, LFDNR, PNR, AUFNAHME, KNR, BART) VALUES ('D1', 1, 'P1', '1', 'U1', 'EK')"));
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKreuztestVorgemerkt (PNR, AUFNAHME, KNR, BART, KTKEY) VALUES ('P1', '1', 'U2', 'EK', 'U2')"));
    const auto named = [&] {
        for (const auto& b : sitecheck::check(db_))
            if (b.rule == QStringLiteral("Kreuzprobe ohne Archivdokument")) return b.example + QLatin1Char('|') + QString::number(b.rows);
        return QString();
    };
    // Without the two settings the site hands nothing over, and even U3 is not reported. This also
    // shows that the later entry comes from the settings alone.
    EXPECT_EQ(named(), QString());
    // Both are stored before the next check; the test does not ask what one of them alone would
    // do.
    for (const char* k : {"BEFUND_LINDGAU", "LDGA_KT2KORVADOC_JA"})
        db_.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES (?, '1', -1)"), {QString::fromLatin1(k)});
    // Only U3: U1 and U2 are accounted for, the incompatible U4 owes no document, and U5 is left
    // out for its follow-up marker of -1.
    EXPECT_EQ(named(), QStringLiteral("U3/EK/P1/1|1"));
}

// An "OPEN" archive row without the patient it names, and the files a peer would take half.
TEST_P(SiteGen, CheckFindsHalfDocumentsAndHalfFiles)
{
    // The birth date is empty and the rest is filled. Its file x.pdf is put into the folder below,
    // so the row is reported for the date and not for a missing file.
    db_.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, VALIDSTATUS, SENDESTATUS, BEFUNDDATEI, NAME, GEBDAT, AZ) "
                               "VALUES ('R9', 1, 'FERTIG', 'OPEN', 'x.pdf', 'Huber', '', 'K1')"));
    QTemporaryDir folder;
    // Writes the bytes as they are. The file is closed on leaving the lambda, so the check reads
    // it complete.
    const auto put = [&](const char* name, const QByteArray& bytes) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put("x.pdf", "%PDF-1.4\n");
    // A1 ends with the closing L record and is whole. A2, written next, breaks off after the
    // patient record and appears as the example of an incomplete file.
    put("A1.dnl", "H|\\^&\rP|1\rO|1\rL|1|N\r");
    put("A2.dnl", "H|\\^&\rP|1\r");
    put("T0000001.edi", "WB04\t\r\nWB08\tU1");
    put("T0000002.edi", "WB04\t\r\n");
    put("a_HL7Befund.hl7", "MSH|\r\nOBX||ST|PACS_BEFTEXT||||||||||\r\n");
    // The four names beginning with ~ are files still being written under a temporary name. All
    // are fresh at this point, and a fresh one may belong to a writer at work.
    put("~T0000003.edi.part", "WB04");
    put("~T0000004.edi.part", "WB04");
    put("~KVBEF0a1b.pdf", "%PDF-1.4\n");
    put("~KVBEF0a1c.pdf", "%PDF-1.4\n");
    for (const char* name : {"~T0000003.edi.part", "~KVBEF0a1b.pdf"}) {
        QFile old(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        // Two of the four, one of each kind, are dated two days back. The file has to be open for
        // this, and opening it for reading and writing keeps its content.
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        old.close();
    }
    QStringList named;
    for (const sitecheck::Violation& v : sitecheck::check(db_, folder.path()))
        named << v.rule + QLatin1Char('|') + QString::number(v.rows) + QLatin1Char('|') + v.example;
    // The whole list is compared, including the order of the rules. Two side files are counted:
    // those made old; the two recent ones are not reported.
    EXPECT_EQ(named, (QStringList{"Archivzeile OPEN ohne Name, Geburtsdatum oder AZ|1|R9",
                                  "Unvollständige Datei im Übergabeordner|3|A2.dnl",
                                  "Liegengebliebene Beisatzdatei|2|~KVBEF0a1b.pdf"}));
}

// A findings header handed to the archive under a name or birth date the master did not give
// (blank, or the finding's dashes) is found like the unit documents' rows.
TEST_P(SiteGen, CheckFindsAnOpenFindingWithoutNameOrBirthDate)
{
    // Id, name, birth date and AZ. Each of the first three rows lacks one of them in another way,
    // by "--", "---" or a blank; B4 is complete.
    const char* rows[][4] = {{"B1", "Huber", "--", "K1"}, {"B2", "---", "01.02.1960", "K1"}, {"B3", "Huber", "01.02.1960", " "},
                             {"B4", "Huber", "01.02.1960", "K1"}};
    for (const auto& r : rows)
        db_.execute(QStringLiteral("INSERT INTO LINDGAUBefundHeader (BEFUNDID, LFDNR, SENDESTATUS, NAME, GEBDAT, AZ) VALUES (?, 1, 'OPEN', ?, ?, ?)"),
                    {QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2]), QString::fromLatin1(r[3])});
    // Any of B1, B2 and B3 may be the example, so they are brought to one text. B4 is kept as it
    // is and would show itself if it were wrongly named.
    QStringList named;
    for (const sitecheck::Violation& v : sitecheck::check(db_))
        if (v.rule == QLatin1String("Archivzeile OPEN ohne Name, Geburtsdatum oder AZ"))
            named << QString::number(v.rows) + QLatin1Char('|') + (v.example == QLatin1String("B4") ? v.example : QStringLiteral("B1-3"));
    EXPECT_EQ(named, QStringList{"3|B1-3"});
}

// The tests above run once on the local file and once on the server. Those that need the server's
// triggers, logins or sessions skip themselves on the local file.
INSTANTIATE_TEST_SUITE_P(Engines, SiteGen, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         [](const auto& info) { return info.param == DbEngine::SQLite ? "SQLite" : "Odbc"; });

// Every table's rows in a fixed order, hashed: the same for the same seed and last day.
QByteArray fingerprint(db::Database& db)
{
    // One hash runs over all tables, so the result depends on the order of the table list as well
    // as on the rows.
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString t : {"patstamm", "Patdat", "Patbgr_a", "Patkr_a", "rohdata", "blutban1", "ban1old", "konszu", "konsbew",
                            "kr_anal", "verabr_k", "patend", "produkt", "patnr", "lfdnr"}) {
        // Without an ORDER BY the engine may return rows in any order and equal databases could
        // give different hashes. The first two columns are taken as the sorting keys for all these
        // tables.
        db.forEachRow(QStringLiteral("SELECT * FROM ") + t + QStringLiteral(" ORDER BY 1, 2"), {}, [&](const QVariantList& row) {
            // The separator after each value keeps neighbouring columns apart: without it "ab" and
            // "c" would hash like "a" and "bc". The line feed after the row does the same between
            // rows.
            for (const QVariant& v : row) h.addData(v.toString().toUtf8() + '\x1f');
            h.addData("\n");
        });
    }
    return h.result().toHex();
}

// Needs three databases at once and therefore makes its own instead of using the fixture's site.
// It runs on the local file only.
TEST(SiteGenSeed, OneSeedGivesOneDatabase)
{
    // The fixture is not in play here, so the schema catalogue is filled by hand before the first
    // site is created from it.
    fillSiteSchema();
    QTemporaryDir dir;
    // Creates a new file, sets the site up, generates it and returns its hash. Between two calls
    // only the file name and the seed can differ; scale and last day are fixed.
    auto make = [&](const char* name, quint64 seed) {
        db::Database db = db::Database::openSqlite(dir.filePath(QString::fromLatin1(name)), true);
        EXPECT_TRUE(setup::createSite(db));
        sitegen::Options o;
        o.scale = 0.0005;
        o.seed = seed;
        o.lastDay = kLastDay;
        sitegen::generate(db, o);
        return fingerprint(db);
    };
    const QByteArray first = make("a.db", 7);
    // A second file with seed 7 must have the same content as the first, which would fail if the
    // generator used the current time or an unseeded random source for one of the hashed tables.
    EXPECT_EQ(make("b.db", 7), first);
    // Seed 8 must give something else. Without this a generator that ignores its seed, or a hash
    // over empty tables, would satisfy the comparison above.
    EXPECT_NE(make("c.db", 8), first);
}

}  // namespace
