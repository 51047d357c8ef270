// The smaller unit documents: the complication report, the antigen-typed unit list and the
// release list of returned units, printed through the engine on recording printers.
#include "UnitDocsFixture.h"

using namespace hemora;
using namespace hemora::test;

namespace {

// ---- complication report, antigen-typing list, release list ------------------------------

struct SmallDocs : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        // A skip raised in the base SetUp ends only that function, so without this check patient()
        // would run on a fixture that was not set up to the end.
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        // The tests compare the whole log file with a single line, so a log left by an earlier
        // test would break them.
        QFile::remove(befuLog());
    }
    static QString befuLog() { return platform::ProgramFile(QStringLiteral("PC07_befu.log")); }
    // Prints one complication report with fixed arguments; only the remark varies. Its default has
    // two spaces on either side, so that the report must show "Schüttelfrost" trimmed.
    void complication(const QString& anmerkung = QStringLiteral("  Schüttelfrost  "))
    {
        HMLOCREP_1::komplika_druck(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("0001"), QStringLiteral("P1"),
                                   QStringLiteral("05.03.2024"), QStringLiteral("07.03.1950"), QStringLiteral("10:00"),
                                   QStringLiteral("Anämie"), QStringLiteral("Dr. Maier"), -1, 0, QStringLiteral("31.12.2024"),
                                   anmerkung, QStringLiteral("Huber Anna"), db());
    }
    // Walks the jobs from newest to oldest and returns the parameters of the last complication
    // report printed. It relies on recorder->jobs() and recorder->filled running in step, one
    // entry per job. Without such a job the result is an empty Fields.
    Fields parameters() const
    {
        Fields f;
        for (int i = recorder->jobs().size() - 1; i >= 0; --i)
            if (recorder->jobs().at(i).document == QLatin1String("KONS_KOMPLIKATIONEN.rpt")) return recorder->filled.at(i).parameters;
        return f;
    }
    // Adds one returned unit for patient P1. In these tests aktiv -2 is a return still waiting for
    // the list and -1 one that is already marked. Passing a database in "on" writes through that
    // connection instead of the fixture's own.
    void retour(const QString& key, const QString& knr, int aktiv, db::Database* on = nullptr)
    {
        (on ? *on : db()).execute(QStringLiteral("INSERT INTO retour (intkranal, knr, bart, aufnahme, pnr, retdatum, aktiv) "
                                                 "VALUES (?, ?, 'EK', '0001', 'P1', '05.03.2024', ?)"),
                                  {key, knr, aktiv});
    }
    // Gives each return as "knr=aktiv", for example "R1=-1". Sorting by knr keeps the comparison
    // independent of the insertion order and puts the highest number last, which the R5 checks
    // use.
    QStringList retourRows()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT knr, aktiv FROM retour ORDER BY knr"));
        for (const auto& r : rs.rows()) out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    }
};

TEST_P(SmallDocs, ComplicationReportParametersAndLogLine)
{
    // This row matches the unit, patient and admission that complication() passes, and is the
    // source of datumkreuzprobe. Its anadatum must reach the report unchanged, as 2024.03.04 and
    // not turned into the dotted day-first form of the other dates.
    db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, anadatum, aktiv) "
                                "VALUES ('k1', 'P1', '0001', 'K1', 'EK', '2024.03.04', -1)"));
    complication();
    ASSERT_EQ(documents(), QStringList{"KONS_KOMPLIKATIONEN.rpt"});
    const Fields p = parameters();
    const std::pair<const char*, const char*> expected[] = {
        {"trafudatum", "05.03.2024"}, {"name", "Huber Anna"},       {"gebdatum", "07.03.1950"},
        {"ablaufdatum", "31.12.2024"}, {"anmerkung", "Schüttelfrost"}, {"Konservenr", "K1"},
        {"datumkreuzprobe", "2024.03.04"}};
    // Values are decoded as UTF-8 because the remark contains an umlaut, which Latin-1 would turn
    // into two characters; the parameter names are plain ASCII.
    for (const auto& [name, value] : expected) EXPECT_EQ(p.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    // The values print as they are, never between the quotes of a formula's text literal.
    const QString printed = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(printed.contains(QStringLiteral("Huber Anna"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QLatin1Char('\''))) << printed.toStdString();
    EXPECT_EQ(readFile(befuLog()), QByteArray("REPORT-KOMPLIKATIONEN P1 0001 Huber Anna PC07\r\n"));

    // No active patient row: the name parameter keeps the template's own; no crossmatch, no remark: empty.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = 0"));
    clearJobs();
    complication(QStringLiteral("  "));
    const Fields q = parameters();
    // Qt treats a null and an empty QString as equal, so these checks do not tell a parameter set
    // to empty text from one that yields a null string.
    EXPECT_EQ(q.value("name"), QString());
    EXPECT_EQ(q.value("anmerkung"), QString());
    EXPECT_EQ(q.value("datumkreuzprobe"), QString());

    // A print left in the error dialog: the log line stands all the same.
    QFile::remove(befuLog());
    clearJobs();
    // The failure and the answer to the dialog have to be in place before the call. The log was
    // removed just above because the blank-remark print ran after the first check of it.
    Proc::failStepForTest(QStringLiteral("komplika_druck"), 6);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    complication();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    // The patient row is still inactive here, yet the line carries Huber Anna: unlike the name
    // parameter, the log does not depend on an active row.
    EXPECT_EQ(readFile(befuLog()), QByteArray("REPORT-KOMPLIKATIONEN P1 0001 Huber Anna PC07\r\n"));
}

TEST_P(SmallDocs, ComplicationParameterNamesCompareWithoutCase)
{
    struct Case {
        const char* field;
        const char* value;
    };
    // The first spelling is the one the replace looks for, so that round leaves the template as it
    // is and serves as the base case for the other two.
    for (const Case& c : std::vector<Case>{{"trafudatum", "05.03.2024"}, {"TrafuDatum", "05.03.2024"}, {"TRAFUDATUM", "05.03.2024"}}) {
        SCOPED_TRACE(c.field);
        QByteArray t = readFile(QStringLiteral(HEMORA_TEMPLATE_DIR "/KONS_KOMPLIKATIONEN.rpt"));
        t.replace("<parameter name=\"trafudatum\">", QByteArray("<parameter name=\"") + c.field + "\">");
        // The altered copy goes to the test's template folder; each round reads the original
        // again, so the replace finds its tag every time.
        writeFile(tpl.filePath(QStringLiteral("KONS_KOMPLIKATIONEN.rpt")), t);
        // parameters() takes the newest matching job, so a round that printed nothing would
        // otherwise pass on the values of the round before.
        clearJobs();
        complication();
        const Fields p = parameters();
        EXPECT_EQ(p.value(QString::fromLatin1(c.field)), QString::fromLatin1(c.value));
    }
}

TEST_P(SmallDocs, AntigenTypingListShowsTheAdmissionsAssignedUnits)
{
    // Only KA1 meets every condition. Each other row breaks exactly one: KA2 is inactive, KA3
    // belongs to admission 0002 and KA4 to patient Q.
    for (const auto& [key, pnr, auf, knr, aktiv] : std::vector<std::tuple<const char*, const char*, const char*, const char*, int>>{
             {"a1", "P1", "0001", "KA1", -1}, {"a2", "P1", "0001", "KA2", 0}, {"a3", "P1", "0002", "KA3", -1}, {"a4", "Q", "0001", "KA4", -1}})
        db().execute(QStringLiteral("INSERT INTO ak4kons (INTKZU, pnr, aufnahme, bart, konsbgr, knr, abldat, aktiv) "
                                    "VALUES (?, ?, ?, 'EK', 'A +', ?, '31.12.2024', ?)"),
                     {QString::fromLatin1(key), QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(knr), aktiv});
    HMLOCREP_1::antigen_konserven_druck(QStringLiteral("P1"), QStringLiteral("0001"));
    ASSERT_EQ(documents(), QStringList{"antigen_konserven.rpt"});
    EXPECT_EQ(recorder->filled.last().logOns, 2);
    const Fields f = last(QStringLiteral("antigen_konserven.rpt"));
    EXPECT_EQ(f.value("Pnr"), QStringLiteral("P1"));
    EXPECT_EQ(f.value("Aufnahme"), QStringLiteral("0001"));
    EXPECT_EQ(f.value("instname"), QStringLiteral("Klinikum Nord"));
    EXPECT_EQ(f.value("abteilung"), QStringLiteral("Blutdepot"));
    const QString text = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(text.contains(QStringLiteral("KA1"))) << text.toStdString();
    for (const char* other : {"KA2", "KA3", "KA4"}) EXPECT_FALSE(text.contains(QString::fromLatin1(other))) << other;
}

TEST_P(SmallDocs, ReleaseListMarksTheReturnsItListed)
{
    retour(QStringLiteral("r1"), QStringLiteral("R1"), -2);
    retour(QStringLiteral("r2"), QStringLiteral("R2"), -2);
    retour(QStringLiteral("r3"), QStringLiteral("R3"), -2);
    retour(QStringLiteral("r0"), QStringLiteral("R0"), -1);
    // Another workstation writes a return while the list prints.
    db::Database other = openAnother();
    // R4 arrives through a second connection while kons_retour_print is running. Marking every -2
    // row at the end would take R4 along, though this list was not made for it.
    HMLOCREP_1::setRetourMarkHookForTest([&] { retour(QStringLiteral("r4"), QStringLiteral("R4"), -2, &other); });
    HMLOCREP_1::kons_retour_print(db());
    // The hook refers to locals of this test, so it is cleared before the ASSERT below, which may
    // leave the function early.
    HMLOCREP_1::setRetourMarkHookForTest(nullptr);
    ASSERT_EQ(documents(), QStringList{"FreigabeKonserven.rpt"});
    QString text = pdfText(recorder->jobs().last().file);
    for (const char* shown : {"R1", "R2", "R3"}) EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(text.contains(QStringLiteral("R0")));
    // R1 to R3 went from -2 to -1, R0 stays as it was, and R4 is still waiting at -2 for the next
    // run.
    EXPECT_EQ(retourRows(), (QStringList{"R0=-1", "R1=-1", "R2=-1", "R3=-1", "R4=-2"}));

    clearJobs();
    HMLOCREP_1::kons_retour_print(db());
    text = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(text.contains(QStringLiteral("R4")));
    EXPECT_FALSE(text.contains(QStringLiteral("R1")));
    EXPECT_EQ(retourRows(), (QStringList{"R0=-1", "R1=-1", "R2=-1", "R3=-1", "R4=-1"}));

    // A print that failed, left or gone on from, marks nothing: the returns come on the next list.
    retour(QStringLiteral("r5"), QStringLiteral("R5"), -2);
    // Continuing is the harder case: the procedure goes on past the failed step and still must not
    // mark. R5 is inserted once, so the second round also relies on the first having left it at
    // -2.
    for (int choice : {int(ErrDesk::LeaveProcedure), int(ErrDesk::ContinueNext)}) {
        Proc::failStepForTest(QStringLiteral("kons_retour_print"), 2);
        ErrDesk::instance().scriptChoices({choice});
        HMLOCREP_1::kons_retour_print(db());
        EXPECT_EQ(retourRows().last(), QStringLiteral("R5=-2")) << choice;
    }
    clearJobs();
    // With no failure armed for this run, R5 is listed and only then becomes -1.
    HMLOCREP_1::kons_retour_print(db());
    EXPECT_TRUE(pdfText(recorder->jobs().last().file).contains(QStringLiteral("R5")));
    EXPECT_EQ(retourRows().last(), QStringLiteral("R5=-1"));
}

TEST_P(SmallDocs, TemplatesOfferTheirFields)
{
    // The flag chooses where the names are looked up: true for parameter fields, false for formula
    // fields. FreigabeKonserven.rpt has no names to check, so for it the test only opens the
    // template.
    const std::vector<std::tuple<const char*, bool, QStringList>> templates = {
        {"kt_arb.rpt", false,
         {"BPnr", "BAufnahme", "PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatStat", "PatKonto", "Konsart", "Konsmenge",
          "Konsbez", "PatBgr", "Kell", "instname", "abteilung", "compname", "jobnr", "kisnr", "HemoraUser"}},
        {"KONS_KOMPLIKATIONEN.rpt", true,
         {"trafudatum", "name", "gebdatum", "ablaufdatum", "anmerkung", "Konservenr", "datumkreuzprobe"}},
        {"antigen_konserven.rpt", false, {"Pnr", "Aufnahme", "instname", "abteilung"}},
        {"FreigabeKonserven.rpt", false, {}}};
    for (const auto& [name, parameters, fields] : templates) {
        SCOPED_TRACE(name);
        reports::Application app;
        const reports::ReportPtr r = app.OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/") + QString::fromLatin1(name));
        QStringList offered;
        for (const reports::Field& f : parameters ? r->ParameterFields() : r->FormulaFields()) offered << f.plainName.toUpper();
        // Both sides are in upper case, so spelling differences in case do not matter. A template
        // may offer more fields than listed, but none of the listed ones may be absent.
        for (const QString& field : fields) EXPECT_TRUE(offered.contains(field.toUpper())) << field.toStdString();
    }
}

// TEST_P cases run only when their suite is instantiated with parameters, so a new fixture needs a
// line of its own like this one.
HEMORA_DB_TEST_SUITE(SmallDocs);

}  // namespace
