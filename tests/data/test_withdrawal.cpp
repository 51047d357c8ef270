/*
 * Runs Module8::reset_codeandbgr on a seeded patient with two admissions and checks what the
 * withdrawal leaves behind in the determinations, work-list queue, screenings and raw cells. The
 * fixture swaps the lookup services for stubs that write each call as a line of text into one
 * list, so a test can compare which services ran, in what order and with which arguments. Settings
 * and extra rows must be in place before the withdrawal is called, since each test changes them to
 * choose the branch taken. Two tests open a second connection, to play the feed or another
 * workstation.
 */
#include "LookupFixture.h"
#include "units/TransfusionTables.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"

using namespace hemora;

namespace {

// The stubs installed in SetUp capture this fixture, so they must not outlive it; TearDown takes
// them out again.
struct Withdrawal : test::LookupTest {
    QStringList calls;
    // What the stubbed bgr_startserie hands out as the last series. The withdrawal goes on from
    // it: "4" here makes the work list run as series 5.
    QString counter = QStringLiteral("4");
    // The feed's cases, which the person gate reads for the queue row's case.
    void addTables(schema::Catalog& c) override
    {
        // The base tables go in first, and InPat only where they have not brought it already, so
        // the catalog does not get the same table twice.
        LookupTest::addTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void SetUp() override
    {
        test::LookupTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be asked for
        // again here before the rows below use the database.
        if (IsSkipped()) return;
        LookupServices& s = lookupServices();
        s.Patientenstamm_Leeren4BGR = [this](const QString& pnr, db::Database&) { calls << QStringLiteral("stamm %1 []").arg(pnr); };
        // The series goes back through the reference parameter. This stub records nothing, so
        // reading the counter does not show up in the expected call lists.
        s.bgr_startserie = [this](QString& serie, db::Database&) { serie = counter; };
        s.bgr_arbeitsliste = [this](short n, QString& serie, db::Database&) {
            calls << QStringLiteral("arbeitsliste %1 %2").arg(n).arg(serie);
        };
        s.arbpl_count = [this](short start, short n, db::Database&) { calls << QStringLiteral("count %1 %2").arg(start).arg(n); };
        s.UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME = [this](const QString& pnr, const QString& a, db::Database&) {
            calls << QStringLiteral("druck0 %1 %2").arg(pnr, a);
        };
        s.bgr_anforderung_druck = [this](short i, short start, db::Database&) {
            calls << QStringLiteral("anforderung_druck %1 %2").arg(i).arg(start);
        };
        // The name is stored with blanks around it on purpose: the queue row is later expected to
        // hold "MEIER" without them.
        row("patstamm", {"pnr", "aktiv", "name", "vorname", "gebdat", "geschlecht", "bgr"},
            {"P1", -1, " MEIER ", "ANNA", "1960.02.01", "W", "A +"});
        // Each admission has a case number of its own, so the MAC of a queue row tells which
        // admission was queued: AZ2 stands for 0002.
        row("patdat", {"pnr", "aufnahme", "aktiv", "kisnr"}, {"P1", "0001", -1, "AZ1"});
        row("patdat", {"pnr", "aufnahme", "aktiv", "kisnr"}, {"P1", "0002", -1, "AZ2"});
        // Her group stands on the first admission's confirmed determination.
        row("patbgr_a", {"pnr", "aufnahme", "code1", "code2", "bgr", "aktiv"}, {"P1", "0001", 12, 13, "A +", -1});
        // Only code1 is set, so this is a first reading without its confirmation. Withdrawing 0002
        // therefore takes away an unconfirmed value while the confirmed one on 0001 stays.
        row("patbgr_a", {"pnr", "aufnahme", "code1", "bgr", "aktiv"}, {"P1", "0002", 12, "A +", -1});
    }
    // The services are global. Left in place, the stubs would keep pointing at a destroyed fixture
    // when the next test calls them.
    void TearDown() override
    {
        lookupServices() = LookupServices();
        test::LookupTest::TearDown();
    }
    // The result is dereferenced unchecked, so pass only queries that surely give a row, as SELECT
    // COUNT(*) does even on an empty table.
    int count(const QString& sql, const db::Params& params = {}) { return db().scalar(sql, params)->toInt(); }
};

TEST_P(Withdrawal, FurtherAdmissionIsQueuedAgainOnTheWorkList)
{
    Module8::reset_codeandbgr("P1", "0002", db());
    // The withdrawn reading is not deleted: its row stays with code1 = 12 but inactive, and a new
    // active row with code1 = 0 takes its place.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = '0002' AND aktiv = 0 AND code1 = 12")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = '0002' AND aktiv = -1 AND code1 = 0")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = '0001' AND aktiv = -1")), 1);
    const db::Recordset entry = db().query(QStringLiteral("SELECT Name, MAC, lfdnr FROM patein WHERE pnr = 'P1'"));
    ASSERT_EQ(entry.RecordCount(), 1);
    EXPECT_EQ(entry.text("Name"), QStringLiteral("MEIER"));
    EXPECT_EQ(entry.text("MAC"), QStringLiteral("AZ2"));
    const int number = entry.field("lfdnr").toInt();
    // Comparing the whole list also proves what did not happen: no "stamm" entry means the
    // master's group was left alone. The count starts at the queue row's own lfdnr and covers that
    // one entry.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("arbeitsliste 0 5"), QStringLiteral("count %1 1").arg(number)}));
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The feed moved the admission's case to another hospital number before the withdrawal: she is
// queued again without the case (her admission's current row loses it too), named, and the work
// list runs; nobody is put into the error window.
TEST_P(Withdrawal, AnAdmissionWhoseCaseMovedIsQueuedAgainWithoutIt)
{
    // Her master says L1 while the feed's row below puts case AZ2 under L2; this mismatch is what
    // makes the case a moved one.
    db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L1' WHERE pnr = 'P1'"));
    db::Database feed = openAnother();
    feed.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, wannein, aktiv) VALUES ('1', 'AZ2', 'L2', '2024.03.0110:00:00', -1)"));
    feed.close();
    Module8::reset_codeandbgr("P1", "0002", db());
    const db::Recordset entry = db().query(QStringLiteral("SELECT MAC, LIC, lfdnr FROM patein WHERE pnr = 'P1' AND aktiv = -1"));
    ASSERT_EQ(entry.RecordCount(), 1);
    // The queue row keeps her own hospital number L1 and only loses the case; L2 must not slip in
    // with it.
    EXPECT_EQ(entry.text("MAC").trimmed(), QString());
    EXPECT_EQ(entry.text("LIC"), QStringLiteral("L1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patdat WHERE pnr = 'P1' AND aufnahme = '0002' AND aktiv = -1 AND "
                                   "TRIM(COALESCE(kisnr, '')) = ''")),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patdat WHERE pnr = 'P1' AND aufnahme = '0001' AND aktiv = -1 AND kisnr = 'AZ1'")), 1)
        << "her other admission keeps its case";
    EXPECT_EQ(calls, (QStringList{QStringLiteral("arbeitsliste 0 5"), QStringLiteral("count %1 1").arg(entry.field("lfdnr").toInt())}));
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Patient P1: Der KIS-Fall AZ2 gehört inzwischen zur KIS-Patientennummer L2: P1 wird ohne diesen "
                                         "Fall in die Blutgruppen-Arbeitsliste gestellt; den Fall im Patientenfenster über „AZ ändern“ "
                                         "eintragen.")});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Withdrawal, FirstAdmissionClearsTheMasterBloodGroupAndWarnsOnce)
{
    settings::setInteger(QStringLiteral("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR"), 1);
    // The unit is reserved on admission 0002 although 0001 is withdrawn, and it stands in both
    // konszu and the stock. The warning must still come, and just once.
    row("konszu", {"pnr", "aufnahme", "bart", "knr", "stat", "aktiv"}, {"P1", "0002", "EK", "1", "RES", -1});
    row("blutban1", {"KNR", "bart", "Pnr", "stat", "AKTIV"}, {"1", "EK", "P1", "RES", -1});
    // A screening with a result. The withdrawal must leave one active row for it, with result and
    // time blank.
    row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "wannein", "aktiv"}, {"K0", "P1", "0001", "negativ", "2026.03.0108:00:00", -1});
    counter.clear();
    Module8::reset_codeandbgr("P1", "0001", db());
    ASSERT_GE(calls.size(), 1);
    // The master is emptied before the work list runs, so the order of the two entries matters.
    EXPECT_EQ(calls.first(), QStringLiteral("stamm P1 []"));
    EXPECT_EQ(calls[1], QStringLiteral("arbeitsliste 0 1"));  // an empty counter gives series 1
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt,
              QStringLiteral("Achtung für den Patient(in) wurden bereits Konserven zugewiesen, reserviert oder ausgegeben !!!!!"));
    const db::Recordset scr = db().query(QStringLiteral("SELECT erg, wannein FROM AK_SCREE WHERE aktiv = -1"));
    ASSERT_EQ(scr.RecordCount(), 1);
    EXPECT_TRUE(scr.text("erg").trimmed().isEmpty());
    EXPECT_TRUE(scr.text("wannein").trimmed().isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A master that took a first reading's group (units chosen on the first reading, or a mislabelled
// tube over "NB") loses it with that reading's withdrawal, on any admission and even where the
// caller keeps the master; one a confirmed determination of hers holds keeps it.
TEST_P(Withdrawal, AMasterRestingOnlyOnTheWithdrawnFirstReadingIsEmptied)
{
    // Master and first reading now say "B +" while the confirmed determination on 0001 still says
    // "A +", so nothing but the reading about to be withdrawn supports the master.
    db().execute(QStringLiteral("UPDATE patstamm SET bgr = 'B +'"));
    db().execute(QStringLiteral("UPDATE patbgr_a SET bgr = 'B +' WHERE aufnahme = '0002'"));
    row("konszu", {"pnr", "aufnahme", "bart", "knr", "stat", "aktiv"}, {"P1", "0002", "EK", "1", "RES", -1});
    // The last argument is the caller's wish to keep the master; the group must go in spite of it.
    Module8::reset_codeandbgr("P1", "0002", db(), true);
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.first(), QStringLiteral("stamm P1 []"));
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Achtung für den Patient(in) wurden bereits Konserven zugewiesen, reserviert oder ausgegeben !!!!!")});

    // Confirmed "B +" on the first admission: the master stands.
    calls.clear();
    platform::script::clearShown();
    db().execute(QStringLiteral("UPDATE patbgr_a SET bgr = 'B +' WHERE aufnahme = '0001'"));
    // The withdrawal above left an active row with code1 = 0. The reading is put back on that row
    // only, and the inactive one stays as it was withdrawn.
    db().execute(QStringLiteral("UPDATE patbgr_a SET code1 = 12, bgr = 'B +' WHERE aufnahme = '0002' AND aktiv = -1"));
    Module8::reset_codeandbgr("P1", "0002", db(), true);
    EXPECT_FALSE(calls.contains(QStringLiteral("stamm P1 []")));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Withdrawal, PendingScreeningIsLeftAlone)
{
    settings::setInteger(QStringLiteral("BGRCHECK_NOTOK_AKS_NICHT_SPEICHERN"), 1);
    // No result and no time: the screening is still pending, so there is nothing to withdraw and
    // the row must be neither replaced nor doubled.
    row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "aktiv"}, {"K0", "P1", "0002", -1});
    Module8::reset_codeandbgr("P1", "0002", db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AK_SCREE")), 1);

    // With a result the same row is no longer pending. The next withdrawal keeps it as an inactive
    // row and adds an empty active one, hence two rows.
    db().execute(QStringLiteral("UPDATE AK_SCREE SET erg = 'positiv'"));
    Module8::reset_codeandbgr("P1", "0002", db());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM AK_SCREE")), 2);
    const db::Recordset scr = db().query(QStringLiteral("SELECT erg, wannein FROM AK_SCREE WHERE aktiv = -1"));
    ASSERT_EQ(scr.RecordCount(), 1);
    EXPECT_TRUE(scr.text("erg").trimmed().isEmpty());
    EXPECT_EQ(scr.text("wannein").size(), 18);
}

TEST_P(Withdrawal, NoQueueWithoutAdmissionOrWhenSwitchedOff)
{
    // Admission 0003 has no row in patdat or patbgr_a. Nothing is queued, yet an active
    // determination row is still written for it.
    Module8::reset_codeandbgr("P1", "0003", db());
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aufnahme = '0003' AND aktiv = -1")), 1);
    settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
    Module8::reset_codeandbgr("P1", "0002", db());
    EXPECT_TRUE(calls.isEmpty());

    settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 1);
    // With this setting the withdrawal resets the print mark and prints the request instead of
    // queuing her, so patein stays empty through all three calls.
    settings::setInteger(QStringLiteral("WRITEARBLISTE4RESETBGR"), 1);
    Module8::reset_codeandbgr("P1", "0002", db());
    EXPECT_EQ(calls, (QStringList{"druck0 P1 0002", "anforderung_druck 0 0"}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM patein")), 0);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The withdrawn determination's raw cells go inactive in its unit of work: another workstation reads
// the old reading with its cells or the new determination without them, never one without the
// other; a screening's cells and another admission's stay.
TEST_P(Withdrawal, TheWithdrawnDeterminationsCellsGoInactiveWithIt)
{
    // Queuing is switched off to keep the test to the determination and its cells.
    settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
    const auto cell = [&](const char* key, const char* auf, const char* bereich) {
        row("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "Gruppe", "Art", "Ergebnis", "aktiv"},
            {key, "P1", auf, bereich, "ID", "Blutgruppe", "A", "++++", -1});
    };
    // The area doubles as the row's key, so the strings compared below name the areas still
    // active. AKSCREE is the one of these seven that must survive.
    for (const char* area : {"BGR1", "BGR2", "BGRN", "KELL", "RHFORM", "RHFORMEL", "AKSCREE"}) cell(area, "0002", area);
    // Same area as a withdrawn cell but on admission 0001: it would vanish if the cells were
    // picked by patient and area alone.
    cell("OTHER", "0001", "BGR1");
    db::Database other = openAnother();
    // Reads through the second connection and gives the active cell keys in order, then the active
    // code1, as in "AKSCREE OTHER / 0"; "none" stands for no active determination.
    const auto seen = [&] {
        QStringList keys;
        other.forEachRow(QStringLiteral("SELECT introhdata FROM rohdata WHERE aktiv = -1 ORDER BY introhdata"), {},
                         [&](const QVariantList& r) { keys << r.at(0).toString().trimmed(); });
        const auto reader = other.scalar(QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = 'P1' AND aufnahme = '0002' AND aktiv = -1"));
        return keys.join(QLatin1Char(' ')) + QStringLiteral(" / ") + (reader ? reader->toString() : QStringLiteral("none"));
    };
    // A failure after the cells were set inactive undoes the withdrawal whole.
    Proc::failStepForTest(QStringLiteral("write_to_Patbgr_a"), 1);
    // The answer to the error window has to be lined up before the call that fails.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    Module8::reset_codeandbgr("P1", "0002", db());
    // All eight cells and code1 = 12 are back: cells and determination are undone together.
    EXPECT_EQ(seen(), "AKSCREE BGR1 BGR2 BGRN KELL OTHER RHFORM RHFORMEL / 12");
    // The same call without the forced failure goes through, so the failed attempt left nothing
    // that blocks a repeat.
    Module8::reset_codeandbgr("P1", "0002", db());
    EXPECT_EQ(seen(), "AKSCREE OTHER / 0");
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so a new fixture here needs a line
// of its own.
HEMORA_DB_TEST_SUITE(Withdrawal);

}  // namespace
