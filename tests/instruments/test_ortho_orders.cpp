// The Ortho AutoVue orders: which profile or single tests a line of requested analyses becomes,
// the age rule of the Rh formula, the analyser's patient identifier, and the order files as the
// analyser's side reads them from a folder of the test.
#include "OrthoOrderReader.h"

#include "core/Schema.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "data/AdmissionScreenDouble.h"
#include "data/LookupServices.h"
#include "data/WriterTables.h"
#include "instruments/ortho/AutoVueTables.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"
#include "support/FixedClock.h"
#include "support/TestSettings.h"

#include <QTemporaryDir>
#include <memory>

namespace hemora::test {
namespace {

using autovue::collect;
using autovue::OrderFile;
using Schnittstelle::Order;
using Schnittstelle::PATIENT;

// File names and record times derive from this moment. A name is its fourteen digits plus a
// three-digit counter. The header record keeps the seconds, 143005, while the order records end in
// 143000.
const QDateTime kNow(QDate(2020, 9, 30), QTime(14, 30, 5));

// A line of requested analyses from the eight flags Spezial .. rh as "x"/"-".
Schnittstelle::test line(const char* flags, const char* pnr = "P1", const char* knr = "", bool crossmatch = false)
{
    Schnittstelle::test t;
    t.Pnr = QString::fromLatin1(pnr);
    t.KNR = QString::fromLatin1(knr);
    // The array fixes the meaning of the flag strings: character 0 is Spezial, 1 AntiScr, up to 7
    // for rh. The flag tables in the tests depend on this order. The string needs at least eight
    // characters, since its length is not checked.
    short* f[] = {&t.Spezial, &t.AntiScr, &t.PapAntiScr, &t.BluGr, &t.Serum, &t.AutoPoly, &t.DatPoly, &t.rh};
    // A set flag is -1, the value that the tests compare with after an export.
    for (int i = 0; i < 8; ++i) *f[i] = flags[i] == 'x' ? -1 : 0;
    t.Kreuzprobe = crossmatch ? -1 : 0;
    return t;
}

// Fixture for the whole way of an order: settings and dictionary rows in the database, an export
// into a folder of the test, and the files read back by collect(). Tests of the selection rules go
// through exportLines(); tests of file names and record lines call Schnittstelle directly with
// their own patients and orders.
struct OrthoOrders : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);
        schema::addAutoVueTables(c);
    }
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        // Created only once the skip is ruled out, and released in TearDown before the base class
        // closes down.
        dialogs = std::make_unique<platform::ScriptedDialogs>();
        ASSERT_TRUE(dir.isValid());
        // One level below the temporary directory, so that a test can also look beside the order
        // folder for files that should not be there.
        folder = dir.filePath(QStringLiteral("orders"));
        QDir().mkpath(folder);
        syspara("AUTOVUE_PATH", folder + QLatin1Char('/'));
        // The dictionary: every code the export asks for, named "AV_" + code.
        int id = 1;
        // The profile codes get an empty kind, which avtst() stores as NULL; the eight single
        // codes in the next loop get "N".
        for (const char* code : {"ZPABD_RH", "ZP1_AK", "ZPABD_AK", "ZP_BG_AK", "ZP_BG_AKS", "ZPK_BG_AK", "ZPK_BG_AKS",
                                 "ZP_BGRHAK", "ZP_EK", "ZP_NS", "ZP_QCBGRH", "ZP_RHU", "ZP_SGP", "ZP_KRTSTEK"})
            avtst(id++, code, "", "DE");
        for (const char* code : {"Spezial", "AntiScr", "PapAntiScr", "BluGr", "Serum", "AutoPoly", "DatPoly", "rh"})
            avtst(id++, code, "N", "DE");
        avtst(id++, "ZP_KRTST", "NX01-22", "DE");
        // Sex "U" keeps this patient out of the age rule, so a line with rh stays as requested in
        // the tests that are not about that rule.
        patient("patstamm", "P1", "MUSTER", "ANNA", "05.03.1960", "U");
        lookupServices().GetStandKst4Aufnahme = [](const QString&, const QString&, db::Database&) { return QStringLiteral("4711"); };
    }
    void TearDown() override
    {
        // The screen double is a local variable of one test. The pointer is taken back here so
        // that no later test can reach a destroyed object.
        setAdmissionScreen(nullptr);
        lookupServices().GetStandKst4Aufnahme = nullptr;
        dialogs.reset();
        ErrDesk::instance().resetForTest();
        DbTest::TearDown();
    }

    void syspara(const char* key, const QVariant& value)
    {
        // Deletes first, so a test can replace a value from SetUp, such as the order folder,
        // without a second row for the key.
        db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = ?"), {QString::fromLatin1(key)});
        db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT) VALUES (?, ?)"), {QString::fromLatin1(key), value});
    }
    // An empty kind is stored as NULL. Without a name argument the name is "AV_" plus the code,
    // which the expected order names rely on.
    void avtst(int id, const char* code, const char* kind, const char* language, const char* name = nullptr)
    {
        db().execute(QStringLiteral("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (?, ?, ?, ?, ?)"),
                     {id, *kind ? QVariant(QString::fromLatin1(kind)) : QVariant(),
                      name ? QString::fromLatin1(name) : QStringLiteral("AV_") + QString::fromLatin1(code),
                      QString::fromLatin1(code), QString::fromLatin1(language)});
    }
    void patient(const char* table, const char* pnr, const char* name, const char* vorname, const char* gdat, const char* sex)
    {
        // A table name cannot be bound as a parameter, so it is joined into the text. The tests
        // use patstamm and patein.
        db().execute(QStringLiteral("INSERT INTO ") + QString::fromLatin1(table) +
                         QStringLiteral(" (PNR, NAME, VORNAME, GDAT, GESCHLECHT, aktiv) VALUES (?, ?, ?, ?, ?, -1)"),
                     {QString::fromLatin1(pnr), QString::fromUtf8(name), QString::fromLatin1(vorname), QString::fromLatin1(gdat),
                      QString::fromLatin1(sex)});
    }
    // The lines are passed by reference because the export changes them: the age rule clears rh in
    // the caller's own line. A unit number in knr is what leads to crossmatch orders.
    short exportLines(std::vector<Schnittstelle::test>& lines, const char* pnr = "P1", const char* knr = "")
    {
        std::vector<PATIENT> patients(1);
        patients[0].Pnr = QString::fromLatin1(pnr);
        patients[0].KNR = QString::fromLatin1(knr);
        patients[0].Aufnahme = QStringLiteral("0001");
        return Schnittstelle::Ortho_Export(patients, lines, db());
    }
    // The files the analyser finds; each must read.
    std::vector<OrderFile> files()
    {
        std::vector<OrderFile> out = collect(folder);
        // An expectation and not an assertion, so a file that cannot be read is reported with its
        // name and the test still gets the whole list.
        for (const OrderFile& f : out) EXPECT_EQ(f.fault, QString()) << f.name.toStdString();
        return out;
    }
    void clearFolder()
    {
        // The export takes the next free name, so files left from the case before would shift the
        // names and spoil the counts.
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
    }

    // Settings changed by a test are undone when the fixture is destroyed.
    ScopedSettings settings;
    FixedClock fixedClock{kNow};
    std::unique_ptr<platform::ScriptedDialogs> dialogs;
    QTemporaryDir dir;
    QString folder;
};

// The eight flags are matched as a whole. "-x-xx--x" sets AntiScr, BluGr, Serum and rh and is one
// profile, ZP_BGRHAK. "---x---x" sets BluGr and rh, which no profile has, so it becomes two single
// orders.
TEST_P(OrthoOrders, ProfileWhenTheEightFlagsMatchARowElseOneOrderPerFlag)
{
    struct Case {
        const char* flags;
        bool crossmatch;
        QStringList tests;
    } cases[] = {
        {"xx-----x", false, {"AV_ZPABD_RH"}},
        {"-x------", false, {"AV_ZP1_AK"}},
        {"xx------", false, {"AV_ZPABD_AK"}},
        {"-x-xx---", false, {"AV_ZP_BG_AK"}},
        {"-x-x----", false, {"AV_ZP_BG_AKS"}},
        {"xx-x----", false, {"AV_ZPK_BG_AK"}},
        {"xx-x---x", false, {"AV_ZPK_BG_AKS"}},
        {"-x-xx--x", false, {"AV_ZP_BGRHAK"}},
        {"-----x--", false, {"AV_ZP_EK"}},
        {"---x--x-", false, {"AV_ZP_NS"}},
        {"-x-x---x", false, {"AV_ZP_QCBGRH"}},
        {"-------x", false, {"AV_ZP_RHU"}},
        {"----x---", false, {"AV_ZP_SGP"}},
        // No row: one order per set flag, in flag order.
        {"---x---x", false, {"AV_BluGr", "AV_rh"}},
        {"x-x-x-x-", false, {"AV_Spezial", "AV_PapAntiScr", "AV_Serum", "AV_DatPoly"}},
        {"xxxxxxxx", false, {"AV_Spezial", "AV_AntiScr", "AV_PapAntiScr", "AV_BluGr", "AV_Serum", "AV_AutoPoly", "AV_DatPoly", "AV_rh"}},
        // A profile is the line's only order, crossmatch or not.
        {"-x------", true, {"AV_ZP1_AK"}},
    };
    for (const Case& c : cases) {
        clearFolder();
        std::vector<Schnittstelle::test> lines{line(c.flags, "P1", "", c.crossmatch)};
        EXPECT_EQ(exportLines(lines), 0);
        const std::vector<OrderFile> written = files();
        // Several single orders of one line still go into one file; only unit orders are spread
        // over files.
        ASSERT_EQ(written.size(), 1u) << c.flags;
        EXPECT_EQ(written[0].tests(), c.tests) << c.flags;
        // field() counts from one, so 3 is the sample identifier and 6 the priority. In
        // "O|1|P1||AV_ZP1_AK|N" these are "P1" and "N".
        for (const auto& o : written[0].patients.at(0).orders) {
            EXPECT_EQ(o.field(3), QStringLiteral("P1"));
            EXPECT_EQ(o.field(6), QStringLiteral("N"));
        }
    }
}

// Four lines go in and three files come out. U0 is passed over, and " U1 " matches the patient's
// U1 once its blanks are off. From there on U2 counts without its crossmatch flag, and U3 counts
// although it belongs to P9 and asks for a profile.
TEST_P(OrthoOrders, CrossmatchOrdersFromTheFirstUnitLineOnOneFileEach)
{
    for (const char* onlyFirst : {"0", "1"}) {
        clearFolder();
        settings.set(QStringLiteral("ASTM_KP_EK_ONLY_FIRST"), QString::fromLatin1(onlyFirst));
        // A line of another unit comes first and is passed over; from the first line of the
        // patient's unit on, every line is a crossmatch order, whatever its patient.
        std::vector<Schnittstelle::test> lines{line("--------", "P1", "U0", true), line("--------", "P1", " U1 ", true),
                                               line("--------", "P1", "U2", false), line("-x------", "P9", "U3", true)};
        EXPECT_EQ(exportLines(lines, "P1", "U1"), 0);
        const std::vector<OrderFile> written = files();
        ASSERT_EQ(written.size(), 3u);
        // With the setting at "1" only the first unit gets the other test code; the second and
        // third units keep ZP_KRTST.
        const QString first = *onlyFirst == '1' ? QStringLiteral("AV_ZP_KRTSTEK") : QStringLiteral("AV_ZP_KRTST");
        // The unit number is followed by "06", so U1 is written as U106.
        EXPECT_EQ(written[0].tests(), QStringList{first + QStringLiteral("^1^U106^PACKEDCELLS")});
        EXPECT_EQ(written[1].tests(), QStringList{QStringLiteral("AV_ZP_KRTST^1^U206^PACKEDCELLS")});
        EXPECT_EQ(written[2].tests(), QStringList{QStringLiteral("AV_ZP_KRTST^1^U306^PACKEDCELLS")});
        // The clock stands still, so the counter at the end, 000 to 002, is all that keeps the
        // three names apart.
        EXPECT_EQ(written[0].name, QStringLiteral("20200930143005000.dnl"));
        EXPECT_EQ(written[2].name, QStringLiteral("20200930143005002.dnl"));
        for (const OrderFile& f : written) {
            // Each file must be complete for itself, with the same header and patient record.
            EXPECT_EQ(f.header.fields, written[0].header.fields);
            EXPECT_EQ(f.patients.at(0).p.fields, written[0].patients.at(0).p.fields);
        }
    }
}

// Dropping rh shows in the profile: "-x-xx--x" is ZP_BGRHAK, and without its last flag it becomes
// ZP_BG_AK. With a limit of 50 the formula stays on the 50th birthday and is gone at 51. With the
// default of -1 even a one-year-old is past the limit.
TEST_P(OrthoOrders, RhFormulaDroppedFromTheAgeLimitUnlessTheAdmissionAsksForIt)
{
    patient("patstamm", "P2", "FRAU", "EVA", "", "W");
    // Three states, since a closed admission screen is not the same as an open one with the box
    // unticked. Only the ticked box overrides the limit.
    enum Box { NotOpen, Unticked, Ticked };
    struct Case {
        // The code is compared exactly: "w" is not "W" here, so no limit applies, although the
        // patient record further down treats both alike.
        const char* sex;
        const char* born;
        short frau, mann;
        Box box;
        bool keepsRh;
    } cases[] = {
        {"W", "30.09.1971", 50, -1, NotOpen, true},   // 49 years old
        {"W", "1969.09.30", 50, -1, NotOpen, false},  // 51
        {"W", "30.09.1970", 50, -1, NotOpen, true},   // her 50th birthday
        {"W", "30.09.1969", 50, -1, Ticked, true},
        {"W", "30.09.1969", 50, -1, Unticked, false},
        {"W", "30.09.2019", -1, -1, NotOpen, false},  // the defaults: every "W" and "M"
        {"M", "30.09.2019", -1, -1, NotOpen, false},
        {"M", "30.09.1971", 50, -1, NotOpen, false},  // the men's limit, not the women's
        {"M", "30.09.1971", -1, 50, NotOpen, true},
        {"w", "30.09.1930", -1, -1, NotOpen, true},
        {"U", "30.09.1930", -1, -1, NotOpen, true},
        {"", "30.09.1930", -1, -1, NotOpen, true},
    };
    AdmissionScreenDouble screen;
    for (const Case& c : cases) {
        clearFolder();
        db().execute(QStringLiteral("UPDATE patstamm SET GDAT = ?, GESCHLECHT = ? WHERE PNR = 'P2'"),
                     {QString::fromLatin1(c.born), QString::fromLatin1(c.sex)});
        settings.set(QStringLiteral("ASTM_BGR_WITH_RHFO4FRAU"), QString::number(c.frau));
        settings.set(QStringLiteral("ASTM_BGR_WITH_RHFO4MANN"), QString::number(c.mann));
        screen.setBoxState(IAdmissionScreen::Box::Rhesus, c.box == Ticked ? 1 : 0);
        setAdmissionScreen(c.box == NotOpen ? nullptr : &screen);
        std::vector<Schnittstelle::test> lines{line("-x-xx--x", "P2")};
        exportLines(lines, "P2");
        const std::vector<OrderFile> written = files();
        ASSERT_EQ(written.size(), 1u);
        const std::string what = std::string(c.sex) + " " + c.born;
        EXPECT_EQ(written[0].tests(), QStringList{c.keepsRh ? QStringLiteral("AV_ZP_BGRHAK") : QStringLiteral("AV_ZP_BG_AK")}) << what;
        // The export clears the flag in the line it was given, so the caller sees what was really
        // ordered.
        EXPECT_EQ(lines[0].rh, c.keepsRh ? -1 : 0) << what;  // in the caller's line
    }
    // Both ways of writing the birth date, with the day first or the year first, must pass without
    // the error handler.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// When the age cannot be worked out and the answer is to go on, the rule has no effect: rh stays
// set and the full profile is written.
TEST_P(OrthoOrders, ABirthDateThatIsNoDateGoesToTheErrorHandler)
{
    patient("patstamm", "P2", "FRAU", "EVA", "kein Datum", "W");
    ErrDesk::instance().scriptChoices({1});
    std::vector<Schnittstelle::test> lines{line("-x-xx--x", "P2")};
    exportLines(lines, "P2");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    const std::vector<OrderFile> written = files();  // going on: the line as requested
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].tests(), QStringList{QStringLiteral("AV_ZP_BGRHAK")});
}

// The number type chooses the column: 1 the patient number, 2 KISNR, 3 INTNUMMER, 4 TAGESNUMM. The
// admission values come from the active row with the latest wannein, so P1 with type 4 gives T3b,
// although exportLines() passes admission 0001.
TEST_P(OrthoOrders, IdentifierByNumberType)
{
    auto admission = [&](const char* pnr, const char* auf, const QVariant& kis, const char* intnr, const char* tag, int aktiv,
                         const char* wannein) {
        db().execute(QStringLiteral("INSERT INTO patdat (PNR, AUFNAHME, KISNR, INTNUMMER, TAGESNUMM, aktiv, wannein) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {QString::fromLatin1(pnr), QString::fromLatin1(auf), kis, QString::fromLatin1(intnr), QString::fromLatin1(tag),
                      aktiv, QString::fromLatin1(wannein)});
    };
    admission("P1", "0002", QStringLiteral(" K2 "), "I2", "T2", 0, "2020.09.0110:00:00");
    admission("P1", "0001", QStringLiteral("K1"), "I1", "T1", -1, "2020.08.0110:00:00");
    admission("P1", "0003", QStringLiteral("K3"), "I3", "T3a", -1, "2020.09.2010:00:00");
    admission("P1", "0003", QStringLiteral("K3"), "I3", "T3b", -1, "2020.09.2910:00:00");
    // The version a case correction retired: its old case is another patient's now.
    admission("P1", "0003", QStringLiteral("K9"), "I9", "T9", 0, "2020.09.2810:00:00");
    // Type 1 needs no admission and still works for this patient, while type 2 finds nothing to
    // send.
    patient("patein", "P3", "OHNE", "AUFNAHME", "01.01.1990", "U");  // no patdat row; only in patein
    patient("patstamm", "P4", "LEER", "FALL", "01.01.1990", "U");
    // The admission exists but its numbers are NULL or empty, which counts as no identifier.
    admission("P4", "0001", QVariant(), "", "", -1, "");
    struct Case {
        const char* pnr;
        const char* type;  // nullptr: no syspara row
        const char* id;
    } cases[] = {
        {"P1", nullptr, "P1"}, {"P1", "1", "P1"},  {"P1", "2", "K3"},  {"P1", "3", "I3"}, {"P1", "4", "T3b"},
        {"P1", "7", ""},       {"P3", "2", ""},    {"P3", "1", "P3"},  {"P4", "2", ""},
    };
    for (const Case& c : cases) {
        clearFolder();
        // Cleared for each case so that the count below is its own. The last case leaves its box
        // standing for the check after the loop, so it has to stay one that warns.
        platform::script::clearShown();
        // Deleted first because the case without a type must run without the row; it then behaves
        // like type 1.
        db().execute(QStringLiteral("DELETE FROM syspara WHERE BEZEICHNUN = 'AUTOVUE_PATNRTYP'"));
        if (c.type) syspara("AUTOVUE_PATNRTYP", QString::fromLatin1(c.type));
        std::vector<Schnittstelle::test> lines{line("-x------", c.pnr)};
        const std::string what = std::string(c.pnr) + " " + (c.type ? c.type : "none");
        // Leaving out a patient for want of an identifier is not a failure, so the result is 0
        // here as well.
        EXPECT_EQ(exportLines(lines, c.pnr), 0) << what;
        const std::vector<OrderFile> written = files();
        if (!*c.id) {
            EXPECT_TRUE(written.empty()) << what;
            EXPECT_EQ(platform::script::shownPrompts().size(), 1) << what;
            continue;
        }
        ASSERT_EQ(written.size(), 1u) << what;
        EXPECT_EQ(written[0].patients.at(0).id(), QString::fromLatin1(c.id)) << what;
        // The order record must carry the same identifier as the patient record, since the two are
        // matched by it.
        EXPECT_EQ(written[0].patients.at(0).orders.at(0).field(3), QString::fromLatin1(c.id)) << what;
        EXPECT_TRUE(platform::script::shown().isEmpty()) << what;
    }
    // The warning names the patient, with two blanks before "wird".
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Für Patient LEER FALL  wird keine Anforderung (fehlende AZ) an den Automaten geschickt !!")});
}

// One unknown patient stops the whole export. P1 comes first and is known, yet no file may exist
// for it when -1 is returned.
TEST_P(OrthoOrders, PatientInNeitherMasterNothingWrittenAndMinusOne)
{
    std::vector<PATIENT> patients(2);
    patients[0].Pnr = QStringLiteral("P1");
    patients[1].Pnr = QStringLiteral("P404");
    std::vector<Schnittstelle::test> lines{line("-x------", "P1"), line("-x------", "P404")};
    EXPECT_EQ(Schnittstelle::Ortho_Export(patients, lines, db()), -1);
    EXPECT_TRUE(files().empty());

    // AUTOVUE_WRITE other than "1": nothing, result 0; an empty value is not the default.
    for (const char* value : {"0", ""}) {
        syspara("AUTOVUE_WRITE", QString::fromLatin1(value));
        std::vector<Schnittstelle::test> one{line("-x------", "P1")};
        EXPECT_EQ(exportLines(one), 0);
        EXPECT_TRUE(files().empty());
    }
    syspara("AUTOVUE_WRITE", QStringLiteral("1"));
    std::vector<Schnittstelle::test> none{line("-x------", "P1", "U7")};  // no line of the patient
    EXPECT_EQ(exportLines(none), 0);
    EXPECT_TRUE(files().empty());  // the writer got one empty order, which is not the patient's
}

// Compares raw bytes, which a comparison of fields would miss: CR LF after each record, "Ü" as the
// single byte DC, the blanks around the name gone, "W" written as F, and the birth date as digits
// with a zero time.
TEST_P(OrthoOrders, TheAutoVueFileByteForByte)
{
    db().execute(QStringLiteral("UPDATE patstamm SET NAME = ?, GDAT = '1960.03.05', GESCHLECHT = 'W' WHERE PNR = 'P1'"),
                 {QStringLiteral(" MÜLLER ")});
    // PapAntiScr alone matches no profile, so the file holds exactly one single order.
    std::vector<Schnittstelle::test> lines{line("--x-----")};
    exportLines(lines);
    const std::vector<OrderFile> written = files();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].name, QStringLiteral("20200930143005000.dnl"));
    const QByteArray expected = QByteArray("H|\\^&|||LIS|||||||P|1|20200930143005\r\n") +
                                "P|1|P1|||M\xDCLLER^ANNA||19600305000000|F|\r\n" +
                                "O|1|P1||AV_PapAntiScr|N|20200930143000|||||N||||CENTBLOOD||||\r\n" + "L|1|N\r\n";
    EXPECT_EQ(written[0].bytes, expected);
}

// The failure is placed in the middle of writing, at a numbered step of Export_to_Ortho, where a
// header and patient without an order could be left behind.
TEST_P(OrthoOrders, AnOrderFileAStepFailedOnNeverReachesTheAnalyser)
{
    // The order line cannot be written: with "go on" and with "leave" the analyser finds no file,
    // neither half under its name nor beside it.
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        SCOPED_TRACE(choice);
        clearFolder();
        // Set again for each choice, since it holds for one export only; the export after the loop
        // runs without it.
        Proc::failStepForTest(QStringLiteral("Export_to_Ortho"), 6);
        ErrDesk::instance().scriptChoices({choice});
        std::vector<Schnittstelle::test> lines{line("--x-----")};
        exportLines(lines);
        // Hidden files are listed too, so a temporary file left beside the final name would be
        // noticed.
        EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    std::vector<Schnittstelle::test> lines{line("--x-----")};
    exportLines(lines);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Checks the line builders alone, one layout after another. The blanks in the input show where
// each record trims: " 123 " becomes "123" in the patient record but " 123" in the order record,
// which loses only the trailing blank.
TEST_P(OrthoOrders, RecordLinesByLayout)
{
    Schnittstelle::Header header{kNow};
    PATIENT p;
    p.Pnr = QStringLiteral(" 123 ");
    p.Name = QStringLiteral("MUSTER");
    p.Vorname = QStringLiteral("ANNA ");
    p.GebDat = QStringLiteral("05.03.1960");
    p.Geschlecht = QStringLiteral("f");
    Order o;
    o.ProbenId = QStringLiteral(" 123 ");
    o.TestName = QStringLiteral(" Nabelschnur ");
    o.Prioritaet = QStringLiteral("N");
    // The same order with a unit number. DATAVUE writes a plain order as DIAMED1 does, but a unit
    // order in the form of the default layout.
    Order unit = o;
    unit.TestName = QStringLiteral("XM");
    unit.KNR = QStringLiteral(" U1 ");
    settings.set(QStringLiteral("ORTHO_BABY_TEST"), QStringLiteral("BABY"));
    // Stands before the unit number. The default layout trims the unit first and gives "=U106";
    // DIAMED1 keeps the leading blank and gives "= U106".
    settings.set(QStringLiteral("ASTM_STARTCHAR4KONS"), QStringLiteral("="));
    struct Case {
        const char* layout;
        const char* h;
        const char* pLine;
        const char* oLine;
        const char* unitLine;
    } cases[] = {
        {"", "H|\\^&|||LIS|||||||P|1|20200930143005", "P|1|123|||MUSTER^ANNA||19600305000000|F|",
         "O|1| 123||Nabelschnur|N|20200930143000|||||N||||BABY||||", "O|1| 123||XM^1^=U106^PACKEDCELLS|N|20200930143000|||||||||CENTBLOOD||||"},
        {"ORTHO", "H|\\^&|||LIS|||||||P|1|20200930143005", "P|1|123|||MUSTER^ANNA||19600305000000|F|",
         "O|1| 123||Nabelschnur|N|20200930143000|||||N||||BABY||||", "O|1| 123||XM^1^=U106^PACKEDCELLS|N|20200930143000|||||||||CENTBLOOD||||"},
        {"DIAMED1", "H|\\^&|||REDODAZO||||||||1|20200930143005", "P|1||123||MUSTER^ANNA||19600305000000|F|",
         "O|1|| 123^^^\\^^^|^^^Nabelschnur|R|20200930143000|||||N||||||||", "O|1|| 123^^= U106^\\^^^|^^^XM|R|20200930143000|||||||||||||"},
        {"DATAVUE", "H|\\^&|||JLON^0404^1|||||||P|1|20200930143005", "P|1||123||MUSTER^ANNA||19600305000000|F|",
         "O|1|| 123^^^\\^^^|^^^Nabelschnur|R|20200930143000|||||N||||||||", "O|1| 123||XM^1^=U106^PACKEDCELLS|N|20200930143000|||||||||CENTBLOOD||||"},
    };
    for (const Case& c : cases) {
        // The empty value is the default layout and must give the same lines as "ORTHO".
        settings.set(QStringLiteral("ASTMGERAET"), QString::fromLatin1(c.layout));
        EXPECT_EQ(Schnittstelle::Export_Header_to_Ortho(header), QString::fromLatin1(c.h)) << c.layout;
        EXPECT_EQ(Schnittstelle::Export_Patient_to_Ortho(p), QString::fromLatin1(c.pLine)) << c.layout;
        EXPECT_EQ(Schnittstelle::Export_Order_to_Ortho(o), QString::fromLatin1(c.oLine)) << c.layout;
        EXPECT_EQ(Schnittstelle::Export_KonsOrder_to_Ortho(unit, QStringLiteral("0")), QString::fromLatin1(c.unitLine)) << c.layout;
    }

    // Sex and birth date as the P record writes them.
    settings.set(QStringLiteral("ASTMGERAET"), QString());
    struct Sex {
        const char* code;
        const char* field;
    } sexes[] = {{"W", "F"}, {"w", "F"}, {"F", "F"}, {"f", "F"}, {"M", "M"}, {"m", "M"}, {"U", ""}, {"", ""}, {"X", ""}};
    for (const Sex& s : sexes) {
        p.Geschlecht = QString::fromLatin1(s.code);
        // split() counts from zero, unlike field() of the order reader, so 8 is the ninth part of
        // the record.
        EXPECT_EQ(Schnittstelle::Export_Patient_to_Ortho(p).split(QLatin1Char('|')).at(8), QString::fromLatin1(s.field)) << s.code;
    }
    // Dashes are not one of the accepted forms, so the field stays empty and the record keeps its
    // length.
    p.GebDat = QStringLiteral("1960-03-05");
    EXPECT_EQ(Schnittstelle::Export_Patient_to_Ortho(p).split(QLatin1Char('|')).at(7), QString());
    // The word is looked for anywhere in the test name and in either case: "xnabelSCHy" contains
    // "nabelsch", so the order gets the baby setting in place of CENTBLOOD.
    o.TestName = QStringLiteral("xnabelSCHy");
    EXPECT_EQ(Schnittstelle::Export_Order_to_Ortho(o).split(QLatin1Char('|')).at(15), QStringLiteral("BABY"));
}

// Three unit orders of one patient: one file each, H and P repeated, names by AUTOVUE_QUERYMOD.
TEST_P(OrthoOrders, UnitOrderFilesAndTheirNamesByQueryMode)
{
    // Only number and name are needed here: Export_to_Ortho gets finished records and does not
    // look the patient up.
    PATIENT p;
    p.Pnr = QStringLiteral("P1");
    p.Name = QStringLiteral("MUSTER");
    std::vector<Order> orders(3);
    for (int i = 0; i < 3; ++i) {
        orders[i].ProbenId = QStringLiteral("P1");
        orders[i].TestName = QStringLiteral("XM");
        orders[i].Prioritaet = QStringLiteral("N");
        orders[i].KNR = QStringLiteral("U%1").arg(i + 1);
    }
    struct Case {
        // Mode 0 uses the time alone and counts from 000. Mode 1 puts test and sample in front and
        // counts from 001. Mode 2 does so for the first file only. Its names are listed sorted,
        // and digits come before "X", so the first file written stands last.
        short mode;
        QStringList names;
    } cases[] = {
        {0, {"20200930143005000.dnl", "20200930143005001.dnl", "20200930143005002.dnl"}},
        {1, {"XM_P1_20200930143005001.dnl", "XM_P1_20200930143005002.dnl", "XM_P1_20200930143005003.dnl"}},
        {2, {"20200930143005002.dnl", "20200930143005003.dnl", "XM_P1_20200930143005001.dnl"}},  // by name
    };
    for (const Case& c : cases) {
        clearFolder();
        settings.set(QStringLiteral("AUTOVUE_QUERYMOD"), QString::number(c.mode));
        EXPECT_TRUE(Schnittstelle::Export_to_Ortho({kNow}, {p}, orders, db()));
        const std::vector<OrderFile> written = files();
        QStringList names, units;
        for (const OrderFile& f : written) {
            names << f.name;
            units << f.tests();
            EXPECT_EQ(f.patients.size(), 1u);
            EXPECT_EQ(f.header.field(5), QStringLiteral("LIS"));
        }
        EXPECT_EQ(names, c.names) << c.mode;
        // Sorted because the files are read by name, which in mode 2 is not the order they were
        // written in.
        units.sort();
        EXPECT_EQ(units, (QStringList{"XM^1^U106^PACKEDCELLS", "XM^1^U206^PACKEDCELLS", "XM^1^U306^PACKEDCELLS"})) << c.mode;
    }

    // A plain order and then a unit order: the unit order in a second file.
    clearFolder();
    settings.set(QStringLiteral("AUTOVUE_QUERYMOD"), QStringLiteral("0"));
    std::vector<Order> mixed{orders[0], orders[1]};
    // Without a unit number the order is a plain one and stays in the file with the header; the
    // unit order after it opens its own.
    mixed[0].KNR.clear();
    EXPECT_TRUE(Schnittstelle::Export_to_Ortho({kNow}, {p}, mixed, db()));
    const std::vector<OrderFile> written = files();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0].tests(), QStringList{"XM"});
    EXPECT_EQ(written[1].tests(), QStringList{"XM^1^U206^PACKEDCELLS"});
}

// An order belongs to a patient when its sample identifier is the patient's number. In the default
// and DIAMED1 layouts a file that would hold no such order is not kept and the result is false.
// DATAVUE writes the order all the same and returns true.
TEST_P(OrthoOrders, FilesWithoutOrdersOfThePatientAreRemoved)
{
    PATIENT p;
    p.Pnr = QStringLiteral("P1");
    Order other;
    other.ProbenId = QStringLiteral("P2");
    other.TestName = QStringLiteral("AK");
    struct Case {
        const char* layout;
        Order order;
        bool written;
    } cases[] = {
        {"", other, false}, {"DIAMED1", other, false}, {"DATAVUE", other, true},
        {"", Order(), false}, {"DATAVUE", Order(), true},
    };
    for (const Case& c : cases) {
        clearFolder();
        settings.set(QStringLiteral("ASTMGERAET"), QString::fromLatin1(c.layout));
        EXPECT_EQ(Schnittstelle::Export_to_Ortho({kNow}, {p}, {c.order}, db()), c.written) << c.layout;
        EXPECT_EQ(collect(folder).size(), c.written ? 1u : 0u) << c.layout;
    }
    // Reads what the last case left in the folder, so that case has to stay the last one.
    const std::vector<OrderFile> written = files();  // DATAVUE, the empty order under the patient
    ASSERT_EQ(written.size(), 1u);
    // An empty order still keeps its separators: two groups of carets in the sample field and one
    // in the test field.
    EXPECT_EQ(written[0].patients.at(0).orders.at(0).field(4), QStringLiteral("^^^\\^^^"));
    EXPECT_EQ(written[0].patients.at(0).orders.at(0).field(5), QStringLiteral("^^^"));
}

// The name for counter 000 is taken, so the export moves on to 001 and must not touch the file it
// found.
TEST_P(OrthoOrders, APresentFileOfTheNameIsLeftAndTheNextNameTaken)
{
    QFile present(QDir(folder).filePath(QStringLiteral("20200930143005000.dnl")));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.write("another workstation's order\r\n");
    present.close();
    std::vector<Schnittstelle::test> lines{line("-x------")};
    exportLines(lines);
    // collect() is used directly because files() would report the foreign text as an unreadable
    // order.
    const std::vector<OrderFile> all = collect(folder);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].bytes, QByteArray("another workstation's order\r\n"));
    EXPECT_EQ(all[1].name, QStringLiteral("20200930143005001.dnl"));
    EXPECT_EQ(all[1].fault, QString());
}

TEST_P(OrthoOrders, ASampleIdentifierThatLeavesTheFolderIsRefused)
{
    // Mode 1 puts the sample identifier into the file name, the only way it can affect the path.
    settings.set(QStringLiteral("AUTOVUE_QUERYMOD"), QStringLiteral("1"));
    PATIENT p;
    p.Pnr = QStringLiteral("../x");
    Order o;
    o.ProbenId = QStringLiteral("../x");
    o.TestName = QStringLiteral("AK");
    ErrDesk::instance().scriptChoices({1});
    // Removed first, so that the error number and procedure name found below come from this export
    // and not from an earlier one.
    QFile::remove(ErrDesk::instance().eptPath());
    // False here means that an error ended the export, not that the patient had no orders; the
    // error count tells the two apart.
    EXPECT_FALSE(Schnittstelle::Export_to_Ortho({kNow}, {p}, {o}, db()));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    QFile ept(ErrDesk::instance().eptPath());
    ASSERT_TRUE(ept.open(QIODevice::ReadOnly));
    const QString protocol = QString::fromLatin1(ept.readAll());
    EXPECT_TRUE(protocol.contains(QStringLiteral("75"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral("Export_to_Ortho"))) << protocol.toStdString();
    // Nothing in the folder, beside it or above it.
    EXPECT_TRUE(collect(folder).empty());
    // The directory above the order folder is where "../x" would have led.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

TEST_P(OrthoOrders, MissingOrderFolderAndItsAlternative)
{
    const QString missing = dir.filePath(QStringLiteral("gone")) + QLatin1Char('/');
    // Replaces the folder from SetUp with one that was never created.
    syspara("AUTOVUE_PATH", missing);
    // "BLANK": no message, the folder as configured, and the file cannot be made.
    ErrDesk::instance().scriptChoices({2});
    std::vector<Schnittstelle::test> lines{line("-x------")};
    exportLines(lines);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(platform::script::shown().isEmpty());

    const QString alternative = dir.filePath(QStringLiteral("alt")) + QLatin1Char('/');
    QDir().mkpath(alternative);
    // Set only now, so the same lines run once without and once with an alternative.
    settings.set(QStringLiteral("ASTM_ALTERNATIV_DIR4AUFTRAG"), alternative);
    exportLines(lines);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Das Original Auftragsverzeichnis (") + missing +
                          QStringLiteral(" für den Analysenautomaten ist nicht vorhanden, \r\ndas Auftragsverzeichnis wird auf ") +
                          alternative +
                          QStringLiteral(" geändert, dieser Auftrag muss später manuell in das Original Auftragsverzeichnis kopiert werden !!!")});
    EXPECT_EQ(collect(alternative).size(), 1u);
    EXPECT_EQ(collect(alternative)[0].fault, QString());

    // Only the order folder is guarded; the key is built upper case and trimmed.
    EXPECT_EQ(Schnittstelle::GetSettingAutoVue(QStringLiteral("x"), QStringLiteral("autovue"), QStringLiteral(" path "),
                                               QStringLiteral("d"), db()),
              alternative);
    // The same missing folder under another key comes back as stored, without a message and
    // without the alternative.
    syspara("AUTOVUE_OTHER", missing);
    EXPECT_EQ(Schnittstelle::GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("OTHER"),
                                               QStringLiteral("d"), db()),
              missing);
    // The default is handed back as it was given, blanks included, while the parts of the key are
    // trimmed.
    EXPECT_EQ(Schnittstelle::GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("NONE"),
                                               QStringLiteral(" d "), db()),
              QStringLiteral(" d "));
    // One box from the export and one from reading the order folder directly; the other two keys
    // added none.
    EXPECT_EQ(platform::script::shown().size(), 2);
}

// The lookup matches code and kind and prefers the configured language. With "EN" set, ZP_AK
// without a kind finds AK-Y, but with kind "X" only a German row exists and AK-X is taken.
TEST_P(OrthoOrders, TestNamesAndTestCodesFromTheDictionary)
{
    avtst(100, "Kell", "N", "DE", "KELL-DE");
    avtst(101, "ZP_AK", "X", "DE", "AK-X");
    avtst(102, "ZP_AK", "Y", "EN", "AK-Y");
    // Inserted directly, since avtst() would always supply a name. The row is found, so its kind
    // is returned, with an empty name.
    db().execute(QStringLiteral("INSERT INTO AVTST (TESTID, STUTESTNAME, TESTNAME, TESTCODE, SPRACHE) VALUES (104, 'N', NULL, 'NoName', 'DE')"));
    syspara("AUTOVUE_LANG", QStringLiteral("EN"));
    struct Case {
        const char* code;
        const char* kind;
        const char* stu;
        const char* name;
    } cases[] = {
        {"Kell", "N", "N", "KELL-DE"},  // only a "DE" row: it serves
        {" Kell ", " N ", "N", "KELL-DE"},
        {"Kell", "X", "", ""},
        {"Missing", "N", "", ""},
        {"ZP_AK", "", "Y", "AK-Y"},  // no kind: any kind, the language's row
        {"ZP_AK", "X", "X", "AK-X"},
        {"NoName", "N", "N", ""},
    };
    for (const Case& c : cases) {
        const Order o = Schnittstelle::GetTestText(QString::fromLatin1(c.code), QString::fromLatin1(c.kind), db());
        EXPECT_EQ(o.STUTestName, QString::fromLatin1(c.stu)) << c.code << "/" << c.kind;
        EXPECT_EQ(o.TestName, QString::fromLatin1(c.name)) << c.code << "/" << c.kind;
        // Only the two names are filled; the caller adds the sample and the rest of the order.
        EXPECT_EQ(o.ProbenId, QString());
    }
    // The way back from a name to its code. The kind stands between the third and fourth caret and
    // the name between the fourth and fifth, so "^^^N^AV_BluGr" without the closing caret finds
    // nothing. The code comes back in upper case.
    struct Code {
        const char* text;
        const char* code;
    } codes[] = {
        {"^^^N^AV_BluGr^x", "BLUGR"}, {"^^^N^AV_BluGr", ""}, {"^^^ N ^ AV_BluGr ^", "BLUGR"}, {"^^^X^AK-X^1^2", "ZP_AK"},
        {"^^^N^KELL-DE^", "KELL"},
        {"ab^^^N^AV_BluGr^", ""},  // characters before the fourth caret belong to the STU name
    };
    for (const Code& c : codes) EXPECT_EQ(Schnittstelle::GetTestCode(QString::fromLatin1(c.text), db()), QString::fromLatin1(c.code)) << c.text;
    // A patient without an admission gives an empty text and no error.
    EXPECT_EQ(Schnittstelle::GetKisNr(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("01.01.2000"), db()), QString());
}

// The dots decide which form is read, and two of the three outputs then cut by position without
// checking digits. "05.3.1960" has its first dot in place, so "1960", "3." and "05" are joined to
// "19603.05000000". "5.3.1960" has the dot elsewhere and gives nothing.
TEST(OrthoFormats, BirthDatesInTheThreeForms)
{
    struct Case {
        const char* in;
        const char* mdy;
        const char* punkt;
        const char* digits;
    } cases[] = {
        {" 05.03.1960 ", "3-5-1960", "03.05.1960", "19600305000000"},
        {"1960.03.05", "3-5-1960", "03.05.1960", "19600305000000"},
        {"05.3.1960", "3-5-1960", "3..05.1960", "19603.05000000"},
        {"01.12.2000", "12-1-2000", "12.01.2000", "20001201000000"},
        {"5.3.1960", "", "", ""},
        {"05031960", "", "", ""},
        {"", "", "", ""},
        {"1960-03-05", "", "", ""},
    };
    for (const Case& c : cases) {
        // Starts with a leftover text, so a form that is not recognised must clear the output and
        // not just leave it.
        QString in = QString::fromLatin1(c.in), out = QStringLiteral("stale");
        Schnittstelle::format_gebdat_m_d_yyyy(in, out);
        EXPECT_EQ(out, QString::fromLatin1(c.mdy)) << c.in;
        // The input is changed as well, which is why it is set again before each of the next two
        // conversions.
        EXPECT_EQ(in, QString::fromLatin1(c.in).trimmed());  // the caller's variable is trimmed
        in = QString::fromLatin1(c.in);
        Schnittstelle::format_gebdat_mm_dd_yyyy_punkt(in, out);
        EXPECT_EQ(out, QString::fromLatin1(c.punkt)) << c.in;
        in = QString::fromLatin1(c.in);
        Schnittstelle::format_gebdat_yyyymmddhhnnss(in, out);
        EXPECT_EQ(out, QString::fromLatin1(c.digits)) << c.in;
    }
}

// The order has no priority set, and the expected lines carry "N" or "R" by layout. With "#" and
// no pilot number the default layout writes plain U1, while DIAMED1 writes #U1.
TEST(OrthoFormats, UnitOrderRecordInBothForms)
{
    ScopedSettings s;
    FixedClock at(kNow);
    Order o;
    o.ProbenId = QStringLiteral("P1");
    o.TestName = QStringLiteral("XM");
    o.KNR = QStringLiteral("U1");
    struct Case {
        const char* layout;
        const char* start;
        const char* pilot;
        const char* kp;
        const char* line;
    } cases[] = {
        {"", "", "06", "PACKEDCELLS", "O|1|P1||XM^1^U106^PACKEDCELLS|N|20200930143000|||||||||CENTBLOOD||||"},
        {"", "#", "", "PACKEDCELLS", "O|1|P1||XM^1^U1^PACKEDCELLS|N|20200930143000|||||||||CENTBLOOD||||"},
        {"", "", "06", "", "O|1|P1||XM^1^U106^|N|20200930143000|||||||||CENTBLOOD||||"},
        {"DIAMED1", "", "06", "PACKEDCELLS", "O|1||P1^^U106^\\^^^|^^^XM|R|20200930143000|||||||||||||"},
        {"DIAMED1", "#", "", "PACKEDCELLS", "O|1||P1^^#U1^\\^^^|^^^XM|R|20200930143000|||||||||||||"},
    };
    for (const Case& c : cases) {
        s.set(QStringLiteral("ASTMGERAET"), QString::fromLatin1(c.layout));
        s.set(QStringLiteral("ASTM_STARTCHAR4KONS"), QString::fromLatin1(c.start));
        s.set(QStringLiteral("ASTM_PILOTID4KONS"), QString::fromLatin1(c.pilot));
        s.set(QStringLiteral("ORTHO_KP_TEST"), QString::fromLatin1(c.kp));
        // The "3" leaves no trace in the expected lines: the record number is 1 in each of them.
        const QString line = Schnittstelle::Export_KonsOrder_to_Ortho(o, QStringLiteral("3"));
        EXPECT_EQ(line, QString::fromLatin1(c.line)) << c.layout << "/" << c.pilot;
        // Both forms must have the same number of separators, or the fields after the unit would
        // move.
        EXPECT_EQ(line.count(QLatin1Char('|')), 19);
    }
}

HEMORA_DB_TEST_SUITE(OrthoOrders);

}  // namespace
}  // namespace hemora::test
