// The AutoVue result file read into the lists of patients and results: a table of files from the
// analyser's side (record ends, versions, records out of place, the end of the file), the small
// field routines, and the simulator's answer to the order export read back.
#include "AutoVueSimulator.h"

#include "core/ErrDesk.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hemora::test {
namespace {

using Schnittstelle::AV_PatCount;
using Schnittstelle::AV_Patient;
using Schnittstelle::AV_ResCount;
using Schnittstelle::AV_Result;

struct OrthoResults : testing::Test {
    void SetUp() override
    {
        ErrDesk::instance().resetForTest();
        ASSERT_TRUE(dir.isValid());
        QFile::remove(ErrDesk::instance().eptPath());
    }
    void TearDown() override { ErrDesk::instance().resetForTest(); }

    QString write(const QByteArray& bytes, const char* name = "lauf.upl")
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // The error protocols written so far.
    static QString protocols()
    {
        QFile ept(ErrDesk::instance().eptPath());
        return ept.open(QIODevice::ReadOnly) ? QString::fromLatin1(ept.readAll()) : QString();
    }
    static QStringList patients()
    {
        QStringList out;
        for (int i = 1; i <= AV_PatCount; ++i) out << AV_Patient[i].Pnr;
        return out;
    }
    // "pnr/pos/test/value" of every result.
    static QStringList results()
    {
        QStringList out;
        for (int i = 1; i <= AV_ResCount; ++i)
            out << AV_Result[i].Pnr + QLatin1Char('/') + QString::number(AV_Result[i].Pos) + QLatin1Char('/') + AV_Result[i].TestText +
                       QLatin1Char('/') + AV_Result[i].Wert;
        return out;
    }

    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
};

const QByteArray kSix = "H|\\^&|||AutoVue|||||||P|1|20240315101112\r\n"
                        "P|1|4711||||||\r\n"
                        "O|1|4711||ZP_BG_AK|N\r\n"
                        "R|1|^^^ABO^BLUTGRUPPE^001|40||\r\n"
                        "R|2|^^^ABO^BLUTGRUPPE^001|0||\r\n"
                        "L|1|N\r\n";

TEST_F(OrthoResults, ResultFilesAsTheAnalyserMightWriteThem)
{
    QByteArray sixV2 = kSix;
    sixV2.replace("P|1|4711|", "P|1|00000|").replace("O|1|4711|", "O|1|0815^A^B|");
    QByteArray lfOnly = kSix;
    lfOnly.replace("\r\n", "\n");
    QStringEncoder ansi("windows-1252");
    struct Case {
        const char* what;
        QByteArray bytes;
        bool result;
        QStringList patients, results, prompts;
        int errors;          // error windows, each answered "leave"
        const char* where;   // the procedure the protocol names
    } cases[] = {
        {"six records, CR LF", kSix, true, {"4711"}, {"4711/1/^^^ABO^BLUTGRUPPE^001/40", "4711/2/^^^ABO^BLUTGRUPPE^001/0"}, {}, 0, ""},
        {"version 2", sixV2, true, {"0815"}, {"0815/1/^^^ABO^BLUTGRUPPE^001/40", "0815/2/^^^ABO^BLUTGRUPPE^001/0"},
         {"Version 2 wurde aktiv: 0815"}, 0, ""},
        // A file that ends before its L record is refused and said so (no record type after the last).
        {"LF only: one record", lfOnly, false, {}, {}, {"Die Datei lauf.upl konnte nicht gelesen werden: Satzart "}, 1, "ReadField"},
        {"two patients",
         "H|\\^&\r\nP|1|1-1\r\nO|1|1\r\nR|1|^^^A^B^001|10\r\nO|1|1\r\nR|4|^^^A^C^001|20\r\nP|1|22 b\r\nO|1|22\r\nR|1|^^^A^B^001|30\r\nL|1|N\r\n",
         true, {"1-1", "22 b"}, {"11/1/^^^A^B^001/10", "11/4/^^^A^C^001/20", "22/1/^^^A^B^001/30"}, {}, 0, ""},
        // Two runs of one patient (one identifier, however written) would show as one: refused.
        {"two runs of one patient",
         "H|\\^&\r\nP|1|1-1\r\nO|1|1\r\nR|1|^^^A^B^001|10\r\nP|2|11\r\nO|1|1\r\nR|2|^^^A^B^001|20\r\nL|1|N\r\n", false,
         {"1-1", "11"}, {"11/1/^^^A^B^001/10", "11/2/^^^A^B^001/20"},
         {QString::fromUtf8("Nicht übernommen: zwei Läufe desselben Patienten in der Datei lauf.upl")}, 0, ""},
        {"no L", "H|\\^&\r\nP|1|5\r\nO|1|5\r\nR|1|^^^A^B^001|40\r\n", false, {"5"}, {"5/1/^^^A^B^001/40"}, {"Die Datei lauf.upl konnte nicht gelesen werden: Satzart "}, 1, "ReadField"},
        {"first field not H", "X|\\^&\r\nP|1|5\r\nO|1|5\r\nR|1|^^^A^B^001|40\r\nL|1|N\r\n", true, {"5"}, {"5/1/^^^A^B^001/40"},
         {"Ungültige Datei!"}, 0, ""},
        {"empty file", "", false, {}, {}, {"Ungültige Datei!", "Die Datei lauf.upl konnte nicht gelesen werden: Satzart "}, 1, "ReadField"},
        // Comment and manufacturer records carry no reading: passed over wherever they stand.
        {"a manufacturer record after R", "H|\\^&\r\nP|1|5\r\nO|1|5\r\nR|1|^^^A^B^001|40\r\nM|1|x\r\nR|2|^^^A^B^001|0\r\nL|1|N\r\n",
         true, {"5"}, {"5/1/^^^A^B^001/40", "5/2/^^^A^B^001/0"}, {}, 0, ""},
        {"comments after H, O and R", "H|\\^&\r\nC|1|I|x\r\nP|1|5\r\nO|1|5\r\nC|1|I|y\r\nR|1|^^^A^B^001|40\r\nC|1|I|z\r\nL|1|N\r\n",
         true, {"5"}, {"5/1/^^^A^B^001/40"}, {}, 0, ""},
        // A record out of its place refuses the file, and says so.
        {"R straight after P", "H|\\^&\r\nP|1|5\r\nR|1|^^^A^B^001|40\r\nL|1|N\r\n", false, {"5"}, {},
         {"Die Datei lauf.upl konnte nicht gelesen werden: Satzart R"}, 0, ""},
        {"O straight after H", "H|\\^&\r\nO|1|5\r\nR|1|^^^A^B^001|40\r\nL|1|N\r\n", false, {}, {},
         {"Die Datei lauf.upl konnte nicht gelesen werden: Satzart O"}, 0, ""},
        {"umlaut in Windows-1252", "H|\\^&\r\nP|1|M\xdcLLER7\r\nO|1|x\r\nR|1|^^^A^B^001|\xe4\r\nL|1|N\r\n", true,
         {QString::fromUtf8("MÜLLER7")}, {QString::fromUtf8("MLLER7/1/^^^A^B^001/ä")}, {}, 0, ""},
        {"a short R record", "H|\\^&\r\nP|1|5\r\nO|1|5\r\nR|1\r\nL|1|N\r\n", true, {"5"}, {"5/1//"}, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::script::clearShown();
        QFile::remove(ErrDesk::instance().eptPath());
        const int before = ErrDesk::instance().errorsShown();
        QList<int> choices;
        for (int i = 0; i < c.errors; ++i) choices << 2;
        ErrDesk::instance().scriptChoices(choices);
        EXPECT_EQ(Schnittstelle::Import_from_Ortho(write(c.bytes)), c.result);
        EXPECT_EQ(patients(), c.patients);
        EXPECT_EQ(results(), c.results);
        EXPECT_EQ(platform::script::shownPrompts(), c.prompts);
        for (const auto& d : platform::script::shown()) {
            EXPECT_EQ(d.buttons, platform::vbOKOnly);  // OK alone, no icon
        }
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + c.errors);
        if (c.errors) {
            EXPECT_TRUE(protocols().contains(QStringLiteral("62")));
            EXPECT_TRUE(protocols().contains(QString::fromLatin1(c.where)));
        }
        // Element 0 stays empty.
        EXPECT_TRUE(AV_Patient.at(0).Pnr.isEmpty());
        EXPECT_TRUE(AV_Result.at(0).Pnr.isEmpty());
        EXPECT_EQ(AV_Patient.size(), size_t(AV_PatCount + 1));
        EXPECT_EQ(AV_Result.size(), size_t(AV_ResCount + 1));
    }
    Q_UNUSED(ansi);
}

TEST_F(OrthoResults, APositionThatIsNoNumberGoesToTheErrorHandlerUnderTheImport)
{
    const QString path = write("H|\\^&\r\nP|1|5\r\nO|1|5\r\nR|x|^^^A^B^001|40\r\nR|2|^^^A^B^001|0\r\nL|1|N\r\n");
    // Go on: the result keeps position 0 and the reading goes on to its end.
    ErrDesk::instance().scriptChoices({1});
    EXPECT_TRUE(Schnittstelle::Import_from_Ortho(path));
    EXPECT_EQ(results(), (QStringList{"5/0/^^^A^B^001/40", "5/2/^^^A^B^001/0"}));
    EXPECT_TRUE(protocols().contains(QStringLiteral("Import_from_Ortho")));
    EXPECT_TRUE(protocols().contains(QStringLiteral("13")));
    // Leave: the import is not complete.
    ErrDesk::instance().scriptChoices({2});
    EXPECT_FALSE(Schnittstelle::Import_from_Ortho(path));
    EXPECT_EQ(results(), QStringList{"5/0/^^^A^B^001/40"});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
}

// A patient's run is known by its own records, whatever else the file holds: another patient or a
// comment beside it leaves it the same run, any field of its own changed makes it another.
TEST_F(OrthoResults, EachPatientsRunIsKnownByItsOwnRecords)
{
    const auto digests = [&](const QByteArray& bytes) {
        QStringList out;
        platform::script::clearShown();
        EXPECT_TRUE(Schnittstelle::Import_from_Ortho(write(bytes)));
        for (int i = 1; i <= AV_PatCount; ++i) out << AV_Patient[i].Digest;
        return out;
    };
    const QByteArray k77 = "P|1|K77\r\nO|1|S1\r\nR|1|^^^A^B^001|40|||||F||||20240315100000\r\n";
    const QByteArray k78 = "P|2|K78\r\nO|1|S2\r\nR|1|^^^A^B^001|0|||||F||||20240315101000\r\n";
    const QStringList both = digests("H|\\^&\r\n" + k77 + k78 + "L|1|N\r\n");
    ASSERT_EQ(both.size(), 2);
    EXPECT_FALSE(both[0].isEmpty());
    EXPECT_NE(both[0], both[1]);
    EXPECT_EQ(digests("H|\\^&|||other\r\n" + k78 + "C|1|checked\r\n" + k77 + "L|1|N\r\n").value(1), both[0]);
    QByteArray later = k77;
    later.replace("20240315100000", "20240315110000");
    EXPECT_NE(digests("H|\\^&\r\n" + later + "L|1|N\r\n").value(0), both[0]);
    // A version-2 patient is known by the identifier of its order.
    EXPECT_FALSE(digests("H|\\^&\r\nP|1|00000\r\nO|1|A1^x\r\nR|1|^^^A^B^001|5\r\nL|1|N\r\n").value(0).isEmpty());
}

TEST_F(OrthoResults, ASecondImportReplacesTheListsAndVersionTwoSpeaksOncePerOrder)
{
    ASSERT_TRUE(Schnittstelle::Import_from_Ortho(write(kSix)));
    ASSERT_EQ(AV_PatCount, 1);
    AV_Patient[1].PatNr = QStringLiteral("P1");
    const QByteArray v2 = "H|\\^&\r\nP|1|00000\r\nO|1|A1^x\r\nR|1|^^^A^B^001|5\r\nO|1|A2\r\nR|1|^^^A^B^001|10\r\nP|1|77\r\nO|1|77\r\n"
                          "R|3|^^^A^B^001|20\r\nL|1|N\r\n";
    platform::script::clearShown();
    ASSERT_TRUE(Schnittstelle::Import_from_Ortho(write(v2, "zwei.upl")));
    // The later O record of a version-2 patient names it; the next P record is version 1 again.
    EXPECT_EQ(patients(), (QStringList{"A2", "77"}));
    EXPECT_EQ(results(), (QStringList{"A1/1/^^^A^B^001/5", "A2/1/^^^A^B^001/10", "77/3/^^^A^B^001/20"}));
    EXPECT_EQ(platform::script::shownPrompts(), (QStringList{"Version 2 wurde aktiv: A1", "Version 2 wurde aktiv: A2"}));
    EXPECT_TRUE(AV_Patient[1].PatNr.isEmpty());
    // A file that cannot be found goes to the error handler and leaves empty lists.
    ErrDesk::instance().scriptChoices({2});
    EXPECT_FALSE(Schnittstelle::Import_from_Ortho(dir.filePath(QStringLiteral("fehlt.upl"))));
    EXPECT_EQ(AV_PatCount, 0);
    EXPECT_EQ(AV_ResCount, 0);
}

TEST_F(OrthoResults, ARecordEndPassesOverLfAndReadFieldNeedsAnOpenFile)
{
    // The rest of a record is passed over to its CR, the LF in it ignored.
    const QString path = write("A|b|c\r\nD|e\n|f|g\rH\r\n");
    // Read through the import: a type other than H is shown, then "D" ends the reading.
    EXPECT_FALSE(Schnittstelle::Import_from_Ortho(path));
    EXPECT_EQ(platform::script::shownPrompts(),
              (QStringList{"Ungültige Datei!", QStringLiteral("Die Datei ") + QFileInfo(path).fileName() +
                                                   QStringLiteral(" konnte nicht gelesen werden: Satzart D")}));
    // A number that is not open is an error of ReadField's own, and gives "".
    ErrDesk::instance().scriptChoices({2});
    EXPECT_EQ(Schnittstelle::ReadField(1, 9), QString());
    EXPECT_TRUE(protocols().contains(QStringLiteral("ReadField")));
}

TEST_F(OrthoResults, FieldComponentsAndCleanedIdentifiers)
{
    struct Part {
        const char* field;
        short count;
        const char* part;
    } parts[] = {{"a^^c", 1, "a"}, {"a^^c", 2, ""}, {"a^^c", 3, "c"}, {"a^^c", 4, ""}, {"a^^c", 0, ""},
                 {"a^^c", -1, ""}, {"", 1, ""},     {"abc", 1, "abc"}, {"^x", 2, "x"}};
    for (const Part& p : parts)
        EXPECT_EQ(Schnittstelle::GetPartofField(QString::fromLatin1(p.field), p.count), QString::fromLatin1(p.part)) << p.field << p.count;
    struct Number {
        const char* in;
        const char* out;
    } numbers[] = {{"12-345 ab", "12345"}, {"ab12", "12"}, {"", ""}, {"AZ09", "AZ09"}, {"ÄÖÜß7", "7"}, {"x@[`{", ""}};
    for (const Number& n : numbers) EXPECT_EQ(Schnittstelle::GetNumber(QString::fromUtf8(n.in)), QString::fromLatin1(n.out)) << n.in;
}

TEST_F(OrthoResults, TheSimulatorsAnswerReadsBack)
{
    // Two order files as the export writes them, one with a crossmatch order.
    const QString orders = dir.filePath(QStringLiteral("orders")), answers = dir.filePath(QStringLiteral("results"));
    QDir().mkpath(orders);
    QDir().mkpath(answers);
    auto order = [&](const char* name, const QByteArray& bytes) {
        QFile f(QDir(orders).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    order("1.dnl", "H|\\^&|||LIS|||||||P|1|20240315101112\r\nP|1|4711|||M\xdcLLER^ANNA||19600305000000|F|\r\n"
                   "O|1|4711||AV_ZP_BG_AK|N|202403151011|||||N||||CENTBLOOD||||\r\nL|1|N\r\n");
    order("2.dnl", "H|\\^&|||LIS|||||||P|1|20240315101112\r\nP|1|0815|||B^C||19600305000000|M|\r\n"
                   "O|1|0815||AV_KRTST^1^K1^PACKEDCELLS|N|202403151011|||||N||||CENTBLOOD||||\r\nL|1|N\r\n");
    autovue::Setup setup;
    setup.results = [](const QString& id, const QString& ordered) {
        if (ordered == QLatin1String("AV_KRTST")) return QList<autovue::ResultTest>{{"XM", "KREUZ", {{1, "40"}}}};
        return QList<autovue::ResultTest>{{"ABO", "BLUTGRUPPE", {{1, id == QLatin1String("4711") ? "40" : "0"}, {2, "0"}}},
                                          {"RH", "PHAENO", {{99, "CcDee"}}}};
    };
    for (bool v2 : {false, true}) {
        SCOPED_TRACE(v2 ? "version 2" : "version 1");
        setup.version2 = v2;
        const QByteArray bytes = autovue::resultBytes(autovue::collect(orders), setup);
        EXPECT_TRUE(bytes.endsWith("L|1|N\r\n"));
        platform::script::clearShown();
        ASSERT_TRUE(Schnittstelle::Import_from_Ortho(write(bytes)));
        EXPECT_EQ(patients(), (QStringList{"4711", "0815"}));
        EXPECT_EQ(results(), (QStringList{"4711/1/^^^ABO^BLUTGRUPPE^001/40", "4711/2/^^^ABO^BLUTGRUPPE^001/0",
                                          "4711/99/^^^RH^PHAENO^001/CcDee", "0815/1/^^^XM^KREUZ^001/40"}));
        EXPECT_EQ(platform::script::shownPrompts().size(), v2 ? 2 : 0);
    }
    // LF alone: one record, and the reading fails past the end.
    setup.version2 = false;
    setup.lfOnly = true;
    ErrDesk::instance().scriptChoices({2});
    EXPECT_FALSE(Schnittstelle::Import_from_Ortho(write(autovue::resultBytes(autovue::collect(orders), setup))));
    // The hand-over: the order files are taken, the answer appears whole in the result folder.
    setup.lfOnly = false;
    const QString path = autovue::answer(orders, answers, QStringLiteral("antwort.upl"), setup);
    EXPECT_EQ(path, QDir(answers).filePath(QStringLiteral("antwort.upl")));
    EXPECT_TRUE(QDir(orders).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(answers).entryList(QDir::Files), QStringList{"antwort.upl"});
    EXPECT_TRUE(autovue::answer(orders, answers, QStringLiteral("leer.upl"), setup).isEmpty());
}

}  // namespace
}  // namespace hemora::test
