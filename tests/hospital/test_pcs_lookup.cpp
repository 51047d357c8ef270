// The case lookup in the PCS database, against a stand-in PCS database (SQLite through the SQLite
// ODBC driver) reached through a landxrb row and a DSN of the test's own ODBC configuration.
#include "PcsFixture.h"

#include "core/AnsiFile.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>

namespace hemora::test {
namespace {

// The empty struct only gives the suite its own name, on which TEST_P and the instantiation at the
// end of the namespace depend. Set-up and helpers come from PcsTest.
struct PcsLookup : PcsTest {};

TEST(PcsValues, BirthDateCenturyAndHistorySuccessor)
{
    // The century depends on the current year, so the clock stands still in 2024: two-digit years
    // up to 24 become 20xx, and 25 already becomes 1925. Without the fixed year the expected value
    // for 25 would change with the calendar.
    clock::setForTest([] { return QDateTime(QDate(2024, 3, 15), QTime(10, 0)); });
    const std::pair<const char*, const char*> dates[] = {
        {"01.02.05", "01.02.2005"}, {"01.02.24", "01.02.2024"}, {"01.02.25", "01.02.1925"},
        {"01.02.99", "01.02.1999"}, {" 01.02.1960 ", "01.02.1960"}, {"", ""}};
    for (const auto& [in, out] : dates) EXPECT_EQ(Module7::pcsBirthDate(QString::fromLatin1(in)), out) << in;
    // The override is not tied to this case and would outlive it, so it is withdrawn here.
    clock::setForTest(nullptr);
    // The successor is the last eight characters of the trimmed text: "x123456789" gives
    // "23456789". A shorter text such as "ABC" comes back whole.
    const std::pair<const char*, const char*> logs[] = {
        {"  pat_dat 00012345 ", "00012345"}, {"ABC", "ABC"}, {"12345678", "12345678"}, {"x123456789", "23456789"}};
    for (const auto& [in, out] : logs) EXPECT_EQ(Module7::pcsHistorySuccessor(QString::fromLatin1(in)), out) << in;
}

TEST_P(PcsLookup, FollowsTheHistoryAndFillsThePanel)
{
    // The lookup walks A0000001, B0000002, C0000003. The first step works because only the last
    // eight characters of "moved to B0000002" count, and the walk stops at C0000003, which has no
    // history row. The patient row under A0000001 carries another name, so a lookup that ignored
    // the history would show it.
    pcsCase(4711, QStringLiteral("A0000001"));
    history(QStringLiteral("A0000001"), QStringLiteral("moved to B0000002"));
    history(QStringLiteral("B0000002"), QStringLiteral("C0000003"));
    patient(QStringLiteral("A0000001"), QStringLiteral("Falsch"));
    patient(QStringLiteral("C0000003"), QStringLiteral(" Muster "),
            {{"p_gname", QStringLiteral("Bä-cker 3.")}, {"p_vernum", QStringLiteral(" 1234 ")}});
    // Two ward rows belong to the one case. The caption W2 expected below shows that the later one
    // wins and is put in capitals.
    ward(4711, 9101, QStringLiteral("w1"));
    ward(4711, 5, QStringLiteral("w2"));
    master(QStringLiteral("P1"), QVariant(), QVariant());
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    frmPateinneux1& s = open();
    // The answers have to be queued before the call, because the prompts come up while the lookup
    // runs. Their number matches the two prompts counted below.
    platform::script::answer(platform::vbNo);  // the master has no LIC
    platform::script::answer(platform::vbNo);  // nor SVNR
    // The blanks around the number must not reach the statement: the log below has fall_zahl =
    // 4711.
    Module7::get_from_pcs(QStringLiteral(" 4711 "), db());

    EXPECT_EQ(cap(S::Caption::Lkisname), "MUSTER");
    EXPECT_EQ(cap(S::Caption::LKISVorname), "ANNA");
    EXPECT_EQ(cap(S::Caption::LKisGeschl), "W");
    // "Bä-cker 3." loses its digit, full stop and blank and is put in capitals, while the hyphen
    // and the umlaut stay.
    EXPECT_EQ(cap(S::Caption::LKISGebname), "BÄ-CKER");
    EXPECT_EQ(cap(S::Caption::Lkissvnr), "1234");
    // This is the number on the case row, not C0000003, to which the history led: the history
    // decides which patient row is read, not which number is shown here.
    EXPECT_EQ(cap(S::Caption::Lkislic), "A0000001");
    EXPECT_EQ(cap(S::Caption::Lkismac20), "4711");
    EXPECT_EQ(cap(S::Caption::Lkisstation), "W2");
    EXPECT_EQ(cap(S::Caption::LKISKlasse), "X");
    EXPECT_TRUE(s.isTitleVisible(S::Title::LKStation));
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
    EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(prompts().size(), 2);

    // The connection log line by line; the password is nowhere.
    const QString cs = QStringLiteral("DSN=PCSTEST;UID=pcsuser;PWD=;SVOPT=tcp;DATABASE=pathpt;");
    // The whole file is compared, so an additional or missing line fails as well. PWD= stays in
    // the logged string with nothing after it, while the DSN and the user remain readable.
    EXPECT_EQ(fileText(logFile()), "CN = NOTHING\r\nVOR CONNECT " + cs + "\r\nNACH CONNECT " + cs + "\r\nNACH ESTABLISHCONNECTION " +
                                       cs + "\r\nNACH SELECT ka_fall SELECT * FROM ka_fall WHERE fall_zahl = 4711 AND kf_aktiv = 0\r\n");
    const QString trace = fileText(traceFile());
    EXPECT_TRUE(trace.contains("get_from_pcs -- "));
    EXPECT_TRUE(trace.contains("SELECT * FROM hist_main WHERE hist_tab = 'dbm.pat_dat' AND uidx = 'B0000002'"));
    EXPECT_TRUE(trace.contains("SELECT * FROM pat_dat WHERE i_nummer = 'C0000003'"));
    EXPECT_EQ(trace.count("Vor openresultset pat_dat"), 2);
    EXPECT_TRUE(trace.contains("Datensatz in pat_dat vorhanden"));
    for (const QString& f : {logFile(), traceFile(), platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"))})
        EXPECT_FALSE(fileText(f).contains("geheim")) << f.toStdString();
}

TEST_P(PcsLookup, ShortConnectStringAndTheClientCondition)
{
    struct Case {
        const char* mandant;
        bool condition;
    };
    // An empty, blank or negative client leaves the condition out. 0 is a client like 7, so a
    // check for "not zero" would be wrong here.
    const Case cases[] = {{"", false}, {"  ", false}, {"-1", false}, {"0", true}, {"7", true}};
    // Both clients use case number 10, so only the client condition can tell the two rows apart.
    // Without it both match, which is why the name is checked only for client 7.
    pcsCase(10, QStringLiteral("M0"), 0);
    pcsCase(10, QStringLiteral("M7"), 7);
    patient(QStringLiteral("M0"), QStringLiteral("Null"));
    patient(QStringLiteral("M7"), QStringLiteral("Sieben"), {{"pcs_mand", 7}});
    // With this value the connect string ends after PWD=. The long form, seen in the case before,
    // goes on with SVOPT and DATABASE.
    setSetting(QStringLiteral("PCS_VERSION"), 1);
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    open();
    for (const Case& c : cases) {
        // Both files start afresh for each client, so that the counts below belong to a single
        // lookup.
        QFile::remove(logFile());
        QFile::remove(traceFile());
        setSetting(QStringLiteral("PCS_MANDANT"), QString::fromLatin1(c.mandant));
        Module7::get_from_pcs(QStringLiteral("10"), db());
        const QString trace = fileText(traceFile());
        const int statements = trace.count(QStringLiteral("SELECT "));
        EXPECT_EQ(statements, 5) << c.mandant;  // case, history, ward, department, patient
        // Comparing with the number of statements demands the condition in every one of the five,
        // not just in the one for the case.
        EXPECT_EQ(trace.count(QStringLiteral(" AND pcs_mand = ")), c.condition ? statements : 0) << c.mandant;
        if (QByteArray(c.mandant) == "7") {
            EXPECT_EQ(cap(S::Caption::Lkisname), "SIEBEN");
        }
        // The line break directly after PWD= is part of the check: it shows that neither the
        // password nor a further connect option follows.
        EXPECT_TRUE(fileText(logFile()).contains("VOR CONNECT DSN=PCSTEST;UID=pcsuser;PWD=\r\n")) << c.mandant;
    }
}

TEST_P(PcsLookup, CaseOrPatientMissingAndDepartmentWards)
{
    frmPateinneux1& s = open();
    // No case row: only "SQL abgesetzt", no reconciliation, no ward. The panel as the search leaves it.
    s.setButtonEnabled(S::Button::Command3, false);
    // Hidden beforehand, so that the checks after the call can fail only if the lookup itself
    // shows one of them.
    s.setGridVisible(S::Grid::SSDataGrid1, false);
    for (S::Caption c : {S::Caption::Lkisname, S::Caption::Lkisstation, S::Caption::LKISKlasse}) s.setCaptionVisible(c, false);
    Module7::get_from_pcs(QStringLiteral("99"), db());
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "SQL abgesetzt");
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDataGrid1));
    EXPECT_FALSE(shown(S::Caption::Lkisname));
    EXPECT_FALSE(shown(S::Caption::Lkisstation));

    // A case without patient row: the message, Command3 off, no reconciliation; the department rows
    // give the ward (the last one).
    pcsCase(5, QStringLiteral("X1"));
    // Case 5 has department rows but no row from ward(), so the ward comes from fach_fall. Here 0
    // in ff_aktiv is the value the lookup asks for, unlike the -1 in the aktiv column of landxrb.
    pcs("fach_fall", {"fall_zahl", "ff_lstelle", "ff_aktiv", "pcs_mand"}, {5, QStringLiteral("d1"), 0, 0});
    pcs("fach_fall", {"fall_zahl", "ff_lstelle", "ff_aktiv", "pcs_mand"}, {5, QStringLiteral("d2"), 0, 0});
    Module7::get_from_pcs(QStringLiteral("5"), db());
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Keine Daten vom KIS-System! --> aus dbm.pat_dat");
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_FALSE(s.isGridVisible(S::Grid::SSDataGrid1));
    EXPECT_EQ(cap(S::Caption::Lkisstation), "D2");
    // A department row supplies a ward but no class, so the class caption stays hidden.
    EXPECT_FALSE(shown(S::Caption::LKISKlasse));
}

TEST_P(PcsLookup, PatientConversions)
{
    struct Case {
        const char* name;
        QMap<QString, QVariant> cols;
        S::Caption label;
        const char* expected;
    };
    // Only the single letter, trimmed and in either case, counts as a salutation: "Herr" gives U
    // just like an empty text. A date of ten characters passes unchanged even with the year in
    // front, while the years 05 and 99 fall on different sides of the century limit.
    const Case cases[] = {
        {"h with blanks", {{"p_anr", QStringLiteral(" h ")}}, S::Caption::LKisGeschl, "M"},
        {"spelled out", {{"p_anr", QStringLiteral("Herr")}}, S::Caption::LKisGeschl, "U"},
        {"empty salutation", {{"p_anr", QStringLiteral("")}}, S::Caption::LKisGeschl, "U"},
        {"year of the 2000s", {{"p_gebdat", QStringLiteral("01.02.05")}}, S::Caption::LKISGEBDAT, "01.02.2005"},
        {"year of the 1900s", {{"p_gebdat", QStringLiteral("01.02.99")}}, S::Caption::LKISGEBDAT, "01.02.1999"},
        {"ten characters", {{"p_gebdat", QStringLiteral("1960.02.01")}}, S::Caption::LKISGEBDAT, "1960.02.01"},
        {"birth name digits", {{"p_gname", QStringLiteral("o'brien 3")}}, S::Caption::LKISGebname, "OBRIEN"},
    };
    open();
    int fall = 100;
    for (const Case& c : cases) {
        // The increment happens inside this expression, so the first round uses I101 and the lines
        // after it already see case 101. A number and a patient of its own for each round keep the
        // rows of earlier rounds from matching.
        const QString id = QStringLiteral("I%1").arg(++fall);
        pcsCase(fall, id);
        patient(id, QStringLiteral("Muster"), c.cols);
        Module7::get_from_pcs(QString::number(fall), db());
        EXPECT_EQ(cap(c.label), c.expected) << c.name;
        // A caption can be set and still be hidden, so its visibility is checked separately.
        EXPECT_TRUE(shown(c.label)) << c.name;
    }
}

TEST_P(PcsLookup, HistoryCycleEndsAndAnUnsafeHistoryTableIsRefused)
{
    // The history leads from A to B and back to A. Only B has a patient row, so the name appears
    // only if the walk stops at B instead of returning to A or running on for ever.
    pcsCase(8, QStringLiteral("A0000001"));
    history(QStringLiteral("A0000001"), QStringLiteral("B0000002"));
    history(QStringLiteral("B0000002"), QStringLiteral("A0000001"));
    patient(QStringLiteral("B0000002"), QStringLiteral("Zyklus"));
    open();
    Module7::get_from_pcs(QStringLiteral("8"), db());
    EXPECT_EQ(cap(S::Caption::Lkisname), "ZYKLUS");

    // Cleared first, since the name from the first lookup would otherwise still be there and hide
    // the fact that the second one delivered nothing.
    screen()->setCaption(S::Caption::Lkisname, QString());
    // The setting supplies a table name, which becomes part of the statement text and cannot be
    // bound as a parameter. A value that is not a plain name must therefore end the lookup before
    // a patient is read.
    setSetting(QStringLiteral("HIST_MAIN_PCS"), QStringLiteral("hist_main; x"));
    ErrDesk::instance().scriptChoices({1});
    Module7::get_from_pcs(QStringLiteral("8"), db());
    EXPECT_EQ(cap(S::Caption::Lkisname), "") << "the lookup is left";
    EXPECT_TRUE(fileText(platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"))).contains("get_from_pcs"));
}

TEST_P(PcsLookup, MerantVariantOnTheServerWithTheOwnerPub)
{
    const QString base = odbcBase();
    if (!isServer()) GTEST_SKIP() << "runs with the server engine (HEMORA_TEST_ODBC)";
    // The stand-in PCS database "pathpt": its tables under the owner pub, the history table unqualified.
    QString pathpt = base;
    // Only the database part of the connect string is exchanged; server, user and the remaining
    // options stay those of the test server.
    pathpt.replace(QRegularExpression(QStringLiteral("DATABASE=[^;]*"), QRegularExpression::CaseInsensitiveOption),
                   QStringLiteral("DATABASE=pathpt"));
    {
        db::Database admin = db::Database::openOdbc(pathpt);
        // The tables stay on the server after a run. Dropping them with IF EXISTS gives the first
        // run and every later one the same start.
        hemora::test::pastTheLayer(admin, QStringLiteral("DROP SCHEMA IF EXISTS pub CASCADE"));
        hemora::test::pastTheLayer(admin, QStringLiteral("DROP TABLE IF EXISTS public.hist_main"));
        hemora::test::pastTheLayer(admin, QStringLiteral("DROP TABLE IF EXISTS public.hemora_schema"));
        admin.executePassThrough(QStringLiteral("CREATE SCHEMA pub"));
        schema::Catalog pub, history;
        const schema::Catalog all = pcsCatalog();
        // The conditional picks the catalog that receives the table: hist_main goes into history,
        // all others into pub.
        for (const schema::Table& t : all.tables()) (t.name == QLatin1String("hist_main") ? history : pub).add(t);
        // PostgreSQL creates unqualified tables in the first schema of search_path. Each
        // createSchema therefore needs its own SET directly before it; in another order the tables
        // would land under the wrong owner.
        admin.executePassThrough(QStringLiteral("SET search_path TO pub"));
        admin.createSchema(pub);
        admin.executePassThrough(QStringLiteral("SET search_path TO public"));
        admin.createSchema(history);
        admin.execute(QStringLiteral("INSERT INTO pub.ka_fall (fall_zahl, i_nummer, kf_aktiv, kf_status, pcs_mand) VALUES (77, 'A1', 0, 'A', 0)"));
        // The owner appears in the data as well: the lookup asks for hist_tab = 'pub.pat_dat',
        // although hist_main itself is read unqualified.
        admin.execute(QStringLiteral("INSERT INTO public.hist_main (hist_tab, uidx, hist_log, pcs_mand) VALUES ('pub.pat_dat', 'A1', 'B2', 0)"));
        admin.execute(QStringLiteral("INSERT INTO pub.pat_dat (i_nummer, p_name, p_vnam, p_gebdat, p_anr, pcs_mand) "
                                     "VALUES ('B2', 'Server', 'Eva', '03.04.1950', 'F', 0)"));
        admin.execute(QStringLiteral("INSERT INTO pub.fach_fall (fall_zahl, ff_lstelle, ff_aktiv, pcs_mand) VALUES (77, 'f9', 0, 0)"));
    }
    const QRegularExpression uid(QStringLiteral("UID=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpression pwd(QStringLiteral("PWD=([^;]*)"), QRegularExpression::CaseInsensitiveOption);
    const QString password = pwd.match(base).captured(1);
    // The row already present is removed, so that the one for the server is the only one to choose
    // from.
    db().execute(QStringLiteral("DELETE FROM landxrb"));
    row("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
        {1, QStringLiteral("KH"), QStringLiteral("1"), QStringLiteral("P"), QStringLiteral("PCSPG"), QStringLiteral("x"),
         uid.match(base).captured(1), password, QStringLiteral("tcp"), -1});
    setSetting(QStringLiteral("TRACE_PCS"), 1);
    setSetting(QStringLiteral("PCS_VERSION"), 1);  // not read by this variant: the long form connects to pathpt
    open();
    Module7::get_from_pcs_merant(QStringLiteral("77"), db());
    EXPECT_EQ(cap(S::Caption::Lkisname), "SERVER");
    EXPECT_EQ(cap(S::Caption::Lkislic), "A1");
    EXPECT_EQ(cap(S::Caption::Lkisstation), "F9");
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
    // The history is asked twice: A1 leads to B2, and B2 has no row, which ends the walk. Because
    // bau_fall has no row for case 77, fach_fall is asked next. The lines about connecting that
    // the other variant writes must not appear.
    EXPECT_EQ(fileText(logFile()),
              "CN = NOTHING\r\n"
              "NACH SELECT ka_fall SELECT i_nummer, kf_status FROM pub.ka_fall WHERE fall_zahl = 77 AND kf_aktiv = 0\r\n"
              "NACH SELECT hist_main SELECT hist_log FROM hist_main WHERE hist_tab = 'pub.pat_dat' AND uidx = 'A1'\r\n"
              "NACH SELECT hist_main SELECT hist_log FROM hist_main WHERE hist_tab = 'pub.pat_dat' AND uidx = 'B2'\r\n"
              "NACH SELECT bau_fall SELECT bf_klasse, bf_lstelle FROM pub.bau_fall WHERE fall_zahl = 77 AND bf_aktiv = 0\r\n"
              "NACH SELECT fach_fall SELECT ff_lstelle FROM pub.fach_fall WHERE fall_zahl = 77 AND ff_aktiv = 0\r\n");
    const QString trace = fileText(traceFile());
    EXPECT_TRUE(trace.contains("get_from_pcs_merant -- "));
    EXPECT_FALSE(trace.contains("Vor openresultset"));
    for (const QString& f : {logFile(), traceFile(), platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"))})
        EXPECT_FALSE(fileText(f).contains(password)) << f.toStdString();
}

// GoogleTest runs TEST_P cases only for an instantiated suite; plain TEST cases such as PcsValues
// do not need this.
HEMORA_DB_TEST_SUITE(PcsLookup);

}  // namespace
}  // namespace hemora::test
