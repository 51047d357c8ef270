// The record lines both ways: header and terminator lines, the file forms, cutting received lines
// into fields and components under the Ortho rules, and the numbered components of a result.
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "support/Released.h"
#include "core/HemoraError.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CASTMRecords.h"
#include "instruments/astm/CASTMResultDetail.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/takeover/mod_astm.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace hemora::test {
namespace {

using namespace CASTMWork;

QString bars(int n) { return QString(n, QLatin1Char('|')); }

struct AstmParser : testing::Test {
    void SetUp() override
    {
        settings::applyBuiltIns();
        gAstmFieldDelim = QStringLiteral("|");
        gAstmComponentDelim = QStringLiteral("^");
        clock::setForTest([] { return QDateTime(QDate(2020, 10, 3), QTime(14, 30, 15)); });
    }
    void TearDown() override
    {
        clock::setForTest(nullptr);
        settings::applyBuiltIns();
    }
    // The Ortho "R" rule holds only with both settings.
    static void ortho(int astm, const char* resultType)
    {
        settings::setInteger(QStringLiteral("ASTM"), short(astm));
        settings::setText(QStringLiteral("ASTMORTHORESULTTYP"), QString::fromLatin1(resultType));
    }
};

TEST_F(AstmParser, HeaderAndTerminatorLinesAndTheirFileForm)
{
    EXPECT_EQ(WriteLine(CASTMEnd()), bars(2));
    EXPECT_EQ(WriteLine(CASTMHeader()), bars(13));
    EXPECT_EQ(mod_astm::DateTime1(), "20201003143015");
    EXPECT_EQ(mod_GenLibs::GetDateTime1(), "2020.10.0314:30:15");

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ORDERS.UPL"));
    QString p, o;
    cDiamed::CreatePatient(QStringLiteral("1"), QStringLiteral("Müller Jörg"), p);
    cDiamed::CreateTestOrder(QStringLiteral("1"), QStringLiteral("2020100301"), QStringLiteral("ABO"), QStringLiteral("T1"), o);
    {
        // The lines go beside the file; the analyser's folder shows nothing until it is moved in.
        BesideFile out(file);
        out.write("earlier\r\n");
        cDiamed::CreateHeader(QStringLiteral("S1"), out);
        for (int i = 0; i < 2; ++i) {
            WritePatient(p, out);
            WriteTestOrder(o, out);
        }
        cDiamed::CreateEnd(out);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"~ORDERS.UPL.part"});
        test::withRelease([&](const Released& r) { out.moveIn(r); });
    }

    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QByteArray expected = "earlier\r\nH|\\^&|||S1|||||||P|1|20201003143015\r\n" + toAnsi(p) + "\r\n" + toAnsi(o) + "\r\n" +
                                toAnsi(p) + "\r\n" + toAnsi(o) + "\r\nL|1|N\r\n";
    EXPECT_EQ(bytes, expected);
    // The umlauts as single Windows-1252 bytes.
    EXPECT_TRUE(bytes.contains("P|1|M\xfcller J\xf6rg|"));

    // A file that cannot be written raises to the caller.
    EXPECT_THROW(
        {
            BesideFile missing(dir.filePath(QStringLiteral("missing/ORDERS.UPL")));
            WritePatient(p, missing);
        },
        HemoraError);
}

TEST_F(AstmParser, CuttingAtTheDelimiter)
{
    struct Case {
        QString text;
        int pos;
        QString before;
    } cases[] = {{QStringLiteral("AB|C"), 3, QStringLiteral("AB")}, {QStringLiteral("ABC"), 0, QStringLiteral("ABC")},
                 {QString(), 0, QString()},                         {QStringLiteral("|A"), 1, QString()}};
    for (const Case& c : cases) {
        QString piece = QStringLiteral("stale");
        EXPECT_EQ(NextDeliPos(c.text, QStringLiteral("|"), piece), c.pos) << c.text.toStdString();
        EXPECT_EQ(piece, c.before) << c.text.toStdString();
    }
}

TEST_F(AstmParser, RecordReaders)
{
    QString a = QStringLiteral("stale"), b = QStringLiteral("stale"), c = QStringLiteral("stale");
    AnalyseHeader(QStringLiteral("H|\\^&|||LAB1"), a);
    EXPECT_EQ(a, "LAB1");  // the delimiter definition is not cut at "^"
    AnalyseHeader(QStringLiteral("H|1"), a);
    EXPECT_EQ(a, "");

    AnalyseRequest(QStringLiteral("Q|1|^4711^X||^^^ALL"), a, b);
    EXPECT_EQ(a, "^4711^X");
    EXPECT_EQ(b, "^^^ALL");
    GetQPatID(a, c);
    EXPECT_EQ(c, "4711");
    c = QStringLiteral("kept");
    GetQPatID(QStringLiteral("4711"), c);
    EXPECT_EQ(c, "kept");

    a = b = QStringLiteral("stale");
    AnalysePatient(QStringLiteral("P|1|X|Y"), a, b);
    EXPECT_EQ(a + b, "");

    struct ResultCase {
        QString line, value;
    } results[] = {{QStringLiteral("R|1|^^^ABO|A^POS||"), QStringLiteral("A^POS")},
                   {QStringLiteral("R|1"), QString()},
                   {QStringLiteral("R|1|T|V|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20"), QStringLiteral("V")}};
    for (const ResultCase& r : results) {
        QString v = QStringLiteral("stale");
        AnalyseResult(r.line, v);
        EXPECT_EQ(v, r.value) << r.line.toStdString();
    }

    // The test id's components 4 and 5; a missing component leaves the caller's text.
    a = b = QStringLiteral("kept");
    AnalyseTestID(QStringLiteral("^^^ABO^DIAMED"), a, b);
    EXPECT_EQ(a + "/" + b, "ABO/DIAMED");
    a = b = QStringLiteral("kept");
    AnalyseTestID(QStringLiteral("ABO"), a, b);
    EXPECT_EQ(a + "/" + b, "kept/kept");
    AnalyseTestIDOrthoR(QStringLiteral("^^^ABO"), a, b);
    EXPECT_EQ(a + "/" + b, "ABO/kept");

    // The manufacturer record: position and text; pieces after the sixth dropped.
    AnalyseResultDetailM(QStringLiteral("M|3|a|b|c|TEXT|x"), a, b);
    EXPECT_EQ(a + "/" + b, "TEXT/3");
    AnalyseResultDetailROPos(QStringLiteral("M|7"), b);
    EXPECT_EQ(b, "7");
}

TEST_F(AstmParser, OrthoResultRule)
{
    const QString order = QStringLiteral("O|1|DAY1|12345^X|^^^ABD^K") + bars(20) + QStringLiteral("|F");
    const QString patient = QStringLiteral("P|1|T1|T2");
    struct Case {
        int astm;
        const char* type;
        bool rule;
    } cases[] = {{3, "R", true}, {3, "RM", false}, {1, "R", false}, {3, "r", false}};
    for (const Case& c : cases) {
        ortho(c.astm, c.type);
        QString status, test, kisnr, day;
        AnalyseTestOrder(order, status, test, kisnr);
        AnalysePatientOrtho(patient, day);
        EXPECT_EQ(status, "F");
        EXPECT_EQ(kisnr, c.rule ? "12345" : "DAY1") << c.astm << c.type;
        EXPECT_EQ(test, c.rule ? "ABD" : "^^^ABD^K") << c.astm << c.type;
        EXPECT_EQ(day, c.rule ? "T2" : "T1") << c.astm << c.type;

        QString result, otest, head, tail;
        AnalyseResultOrtho(QStringLiteral("R|1|^^^ABO|A"), result, otest, head, tail);
        EXPECT_EQ(otest, c.rule ? "ABO" : "^^^ABO");
        EXPECT_EQ(result, "A");
        EXPECT_EQ(head, "R|1|^^^ABO|");
        EXPECT_EQ(tail, bars(10));
        // Written around a new value it is the record again.
        EXPECT_EQ(head + QStringLiteral("B") + tail, QStringLiteral("R|1|^^^ABO|B") + bars(10));
    }
    // With fewer than four components the whole field stays.
    ortho(3, "R");
    QString status, test, kisnr;
    AnalyseTestOrder(QStringLiteral("O|1|DAY1||ABD"), status, test, kisnr);
    EXPECT_EQ(test, "ABD");
    EXPECT_EQ(kisnr, "");
}

TEST_F(AstmParser, FirstComponentRuleOfTheDiaMedReader)
{
    settings::setText(QStringLiteral("ASTMGERAET"), QStringLiteral("DIAMED1"));
    struct Case {
        const char* line;
        const char* result;
    } cases[] = {{"R|1|^^^ABO|^ ^A+^B", "A+"},
                 {"R|1|RESULT|^ ^A+^B", "^ ^A+^B"},
                 {"R|1|result  |^ ^A+^B", "^ ^A+^B"},
                 {"R|1|^^^ABO|^ ^", ""}};
    for (const Case& c : cases) {
        QString result, test, head, tail;
        AnalyseResultOrtho(QString::fromLatin1(c.line), result, test, head, tail);
        EXPECT_EQ(result, c.result) << c.line;
    }
    settings::setText(QStringLiteral("ASTMGERAET"), QStringLiteral("diamed1"));
    QString result, test, head, tail;
    AnalyseResultOrtho(QStringLiteral("R|1|^^^ABO|^ ^A+^B"), result, test, head, tail);
    EXPECT_EQ(result, "^ ^A+^B");
}

TEST_F(AstmParser, ComponentPickers)
{
    QString r;
    AnalyseResultDetailR(QStringLiteral(" ^A^ ^B"), r, true);
    EXPECT_EQ(r, "A");
    AnalyseResultDetailR(QStringLiteral(" ^A^ ^B"), r, false);
    EXPECT_EQ(r, "B");
    AnalyseResultDetailR1(QStringLiteral(" ^A ^ "), r, false);
    EXPECT_EQ(r, "A ");  // handed back unchanged, blanks included
    AnalyseResultDetailR(QStringLiteral("  ^ "), r, true);
    EXPECT_EQ(r, "");

    const QString twelve = QStringLiteral("c1^c2^c3^c4^c5^c6^c7^c8^c9^c10^c11^c12");
    struct Case {
        QString text;
        const char* pos;
        const char* expected;
    } c6[] = {{twelve, "10", "c10"}, {twelve, "1", "c1"},     {twelve, "11", "kept"}, {twelve, "01", "kept"},
              {twelve, " 2", "kept"}, {twelve, "", "kept"},   {QStringLiteral("A^B"), "2", "B"},
              {QStringLiteral("A^B"), "3", ""},  // beyond the components: empty, not the last one again
              {QString(), "1", ""}};
    for (const Case& c : c6) {
        QString out = QStringLiteral("kept");
        AnalyseResultDetailC6(c.text, out, QString::fromLatin1(c.pos));
        EXPECT_EQ(out, c.expected) << c.text.toStdString() << " @" << c.pos;
    }

    struct Knr {
        const char* line;
        const char* knr;
    } knrs[] = {{"R|1|X|^^=A12345678901234", "A123456789012"},
                // Every facility character, not only "A"; flags that contradict the number name no unit.
                {"R|1|X|^^=B12345678901234", "B123456789012"},
                {"R|1|X|^^=G12349865432177", "G123498654321"},
                {"R|1|X|^^=G12349865432161", "=G12349865432161"},
                {"R|1|X|^^=A12345678901234  ", "A123456789012"},
                {"R|1|X|^^A1234", "A1234"},
                {"R|1|X|^X", ""}};
    for (const Knr& k : knrs) {
        QString knr = QStringLiteral("stale");
        GetKNR4IH1000(knr, QString::fromLatin1(k.line));
        EXPECT_EQ(knr, k.knr) << k.line;
    }
    // A line with fewer than four fields: the caller's text is cut instead.
    QString knr = QStringLiteral("^^=A12345678901234");
    GetKNR4IH1000(knr, QStringLiteral("R|1"));
    EXPECT_EQ(knr, "A123456789012");
    knr = QStringLiteral("kept");
    GetKNRFromTest(knr, QStringLiteral("KP^4711^X"));
    EXPECT_EQ(knr, "4711");
}

TEST_F(AstmParser, WrittenRecordCutAgainGivesItsFields)
{
    CASTMTestOrder o;
    for (int n = 1; n <= CASTMTestOrder::fieldCount; ++n) o.setF(n, n % 3 ? QStringLiteral("F%1 ").arg(n) : QString());
    o.setF(5, QStringLiteral("^^^ABO^T1"));
    const QString line = WriteLine(o);
    QString status, test, kisnr;
    AnalyseTestOrder(line, status, test, kisnr);
    EXPECT_EQ(status, "F26");
    EXPECT_EQ(test, "^^^ABO^T1");
    EXPECT_EQ(kisnr, "");
    QString day;
    AnalysePatientOrtho(QStringLiteral("P|1|  Muster  "), day);
    EXPECT_EQ(day, "  Muster  ");
}

TEST_F(AstmParser, ResultComponents)
{
    struct Case {
        QString line;
        QStringList results;
    } cases[] = {
        {QStringLiteral("R|1|^^^ABO|A^^B"), {"A", "", "B"}},
        {QStringLiteral("R|1|^^^ABO|A^B^"), {"A", "B", ""}},
        {QStringLiteral("R|1|^^^ABO|^A"), {"", "A"}},
        {QString(), {""}},
        {QStringLiteral("R|1|^^^ABO"), {""}},
        {QStringLiteral("R|1|^^^ABO||"), {""}},
        {QStringLiteral("R|1|^^^ABO|POS^ NEG |x|x|x|x|x|x|x|x|x|x|x|x|x"), {"POS", " NEG "}},
        {QStringLiteral("R|1|^^^ABO|A\\B&C^D"), {"A\\B&C", "D"}},
    };
    for (const Case& c : cases) {
        CASTMResultDetails list;
        CASTMResultDetail().FillResultDetail(c.line, list);
        QStringList got, positions, expectedPositions;
        for (const CASTMResultDetail& d : list) {
            got << d.Result();
            positions << d.POSNR;
            EXPECT_TRUE(d.HemoraDetail.isEmpty());
        }
        for (int i = 1; i <= c.results.size(); ++i) expectedPositions << QString::number(i);
        EXPECT_EQ(got, c.results) << c.line.toStdString();
        EXPECT_EQ(positions, expectedPositions) << c.line.toStdString();
    }
    // Appended to a list that already holds items, numbered from 1 again.
    CASTMResultDetails list;
    CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|X^Y"), list);
    CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|A^B^C"), list);
    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.Item(3)->Result(), "A");
    EXPECT_EQ(list.Item(3)->POSNR, "1");
    EXPECT_EQ(list.Item(5)->POSNR, "3");
}

// The components of the line filled last are made only when read: counting, copying, adding
// and emptying before any read still give the components and the shared objects of before.
TEST_F(AstmParser, ResultComponentsMadeWhenRead)
{
    const QString line = QStringLiteral("R|1|T|A^^B");
    {
        // A copy taken before any read holds the very objects the original hands out, so a name
        // the mapping gives one is seen through the other.
        CASTMResultDetails list;
        CASTMResultDetail().FillResultDetail(line, list);
        EXPECT_EQ(list.Count(), 3);
        const CASTMResultDetails copy = list;
        ASSERT_EQ(copy.Count(), 3);
        EXPECT_EQ(copy.Item(3).get(), list.Item(3).get());
        list.Item(1)->HemoraDetail = QStringLiteral("BGR1");
        EXPECT_EQ(copy.Item(1)->HemoraDetail, "BGR1");
        EXPECT_EQ(list.Item(2).get(), list.Item(2).get());
        CASTMResultDetails moved = std::move(list);
        EXPECT_EQ(moved.Item(1)->HemoraDetail, "BGR1");
    }
    {
        // An item added after a fill comes after its components; a second fill after both.
        CASTMResultDetails list;
        CASTMResultDetail().FillResultDetail(line, list);
        CASTMResultDetail extra;
        extra.setResult(QStringLiteral("X"));
        list.Add(extra, QStringLiteral("extra"));
        CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|C"), list);
        QStringList got;
        for (const CASTMResultDetail& d : list) got << d.Result() + QLatin1Char('@') + d.POSNR;
        EXPECT_EQ(got, (QStringList{"A@1", "@2", "B@3", "X@", "C@1"}));
        EXPECT_EQ(list.Item(QStringLiteral("EXTRA"))->Result(), "X");
        // The filled line's empty piece is an empty text; a line without field 4 gives none.
        EXPECT_FALSE(list.Item(2)->Result().isNull());
        CASTMResultDetails none;
        CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T"), none);
        ASSERT_EQ(none.Count(), 1);
        EXPECT_TRUE(none.Item(1)->Result().isNull());
    }
    {
        // Emptied or assigned over before any read: nothing of the fill is left.
        CASTMResultDetails list, other;
        CASTMResultDetail().FillResultDetail(line, list);
        list.RemoveAll();
        EXPECT_EQ(list.Count(), 0);
        CASTMResultDetail().FillResultDetail(line, list);
        CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|Z"), other);
        list = other;
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Item(1)->Result(), "Z");
        EXPECT_EQ(list.Item(1).get(), other.Item(1).get());
        // A component outlives its list (the mapping's second list keeps it).
        CASTMResultDetails::Ptr kept;
        {
            CASTMResultDetails shortLived;
            CASTMResultDetail().FillResultDetail(line, shortLived);
            kept = shortLived.Item(3);
        }
        EXPECT_EQ(kept->Result(), "B");
    }
}

// The text around field 4 as joined field by field: fields 1 to 3 each with a "|" after it, fields
// 5 to 14 each with one before it, a field the line does not reach empty.
std::pair<QString, QString> aroundField4(const QString& line, const QString& deli)
{
    const QStringList f = line.split(deli);
    auto field = [&](int n) { return n <= f.size() ? f.at(n - 1) : QString(); };
    QString head, tail;
    for (int n = 1; n <= 3; ++n) head += field(n) + QLatin1Char('|');
    for (int n = 5; n <= 14; ++n) tail += QLatin1Char('|') + field(n);
    return {head, tail};
}

// A reader that cut the line once gets what the line readers give, under every delimiter and
// length of line, and the components it fills stay when the line is gone.
TEST_F(AstmParser, ResultLineCutOnceReadsAsTheLine)
{
    const QString lines[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("R"),
        QStringLiteral("R|1"),
        QStringLiteral("R|1|^^^ABO"),
        QStringLiteral("R|1|^^^ABO|"),
        QStringLiteral("R|1|^^^ABO|A^++^-"),
        QStringLiteral("R|1|^^^ABO|A|"),
        QStringLiteral("R|1|^^^ABO|A||N||F"),
        QStringLiteral("|||"),
        QStringLiteral("R|1|^^^ABO^DIAMED|A^++++^-^1^NEG^ ^POS^A1^-^++^D^CcDee|||N||F||||20261130000001"),
        QStringLiteral("R|1|^^^ABO|A|5|6|7|8|9|10|11|12|13|14|15|16"),
        QStringLiteral("R|1|^^^ABO|A|5|6|7|8|9|10|11|12|13|14|"),
        QStringLiteral("R|1|^^^ABO|A|5|6|7|8|9|10|11|12|13|14"),
        QStringLiteral("R|1|^^^ABO|A|5|6|7|8|9|10|11|12|13"),
        QStringLiteral("R\\1\\^^^ABO\\A^B\\5\\6"),
        QStringLiteral("R\\1|x\\^^^ABO\\A^B|\\5"),
        QStringLiteral("R||1||^^^ABO||A^B||5||6"),
        QStringLiteral("Rx|1x|^^^ABOx|A^Bx|5x|6"),
    };
    struct Setup {
        const char* field;
        int astm;
        const char* type;
        const char* device;
    } setups[] = {{"|", 1, "", ""}, {"|", 3, "R", "DIAMED1"}, {"\\", 3, "R", ""}, {"||", 1, "", "DIAMED1"}, {"x|", 1, "", ""}};
    for (const Setup& setup : setups) {
        gAstmFieldDelim = QString::fromLatin1(setup.field);
        ortho(setup.astm, setup.type);
        settings::setText(QStringLiteral("ASTMGERAET"), QString::fromLatin1(setup.device));
        const CASTMRules rules = CASTMRules::current();
        for (const QString& line : lines) {
            const std::string at = setup.field + std::string(" ") + line.toStdString();
            QString result, test, head, tail;
            AnalyseResultOrtho(line, result, test, head, tail);
            const auto [joinedHead, joinedTail] = aroundField4(line, gAstmFieldDelim);
            EXPECT_EQ(head, joinedHead) << at;
            EXPECT_EQ(tail, joinedTail) << at;

            // The text the cut-once reader works on is overwritten and gone before its components
            // are read: as a copied value, shared with the text, shared with a text it is not in,
            // and as a whole line shared.
            CASTMResultDetails reference, lists[4];
            QString result2, test2, head2, tail2;
            {
                QString copy = line;
                const QString elsewhere = QStringLiteral("R|1|T|") + line;
                const CASTMResultFields fields(copy);
                AnalyseResultOrtho(fields, rules, result2, test2, head2, tail2);
                CASTMResultDetail().FillResultDetailOfValue(fields.F(4), lists[0]);
                CASTMResultDetail().FillResultDetailOfValue(copy, fields.F(4), lists[1]);
                CASTMResultDetail().FillResultDetailOfValue(elsewhere, fields.F(4), lists[2]);
                CASTMResultDetail().FillResultDetail(copy, lists[3]);
                copy.fill(QLatin1Char('#'));
            }
            CASTMResultDetail().FillResultDetail(QStringView(line), reference);
            EXPECT_EQ(std::tie(result2, test2, head2, tail2), std::tie(result, test, head, tail)) << at;
            for (const CASTMResultDetails& list : lists) {
                ASSERT_EQ(list.Count(), reference.Count()) << at;
                for (int i = 1; i <= list.Count(); ++i) {
                    EXPECT_EQ(list.Item(i)->Result(), reference.Item(i)->Result()) << at << " component " << i;
                    EXPECT_EQ(list.Item(i)->Result().isNull(), reference.Item(i)->Result().isNull()) << at << " component " << i;
                    EXPECT_EQ(list.Item(i)->POSNR, reference.Item(i)->POSNR) << at;
                }
            }
        }
    }
}

// A line over another's buffer (raw data) is copied, not kept: the buffer may be gone by the read.
TEST_F(AstmParser, ResultComponentsOfRawDataOutliveTheBuffer)
{
    std::vector<QChar> buffer;
    for (const QChar c : QStringLiteral("R|1|T|A^B")) buffer.push_back(c);
    CASTMResultDetails whole, value;
    {
        const QString line = QString::fromRawData(buffer.data(), qsizetype(buffer.size()));
        CASTMResultDetail().FillResultDetail(line, whole);
        CASTMResultDetail().FillResultDetailOfValue(line, CASTMResultFields(line).F(4), value);
    }
    std::fill(buffer.begin(), buffer.end(), QLatin1Char('#'));
    for (const CASTMResultDetails* list : {&whole, &value}) {
        ASSERT_EQ(list->Count(), 2);
        EXPECT_EQ(list->Item(1)->Result(), "A");
        EXPECT_EQ(list->Item(2)->Result(), "B");
    }
}

// A collection moved from or moved over before its components were read holds only its own.
TEST_F(AstmParser, ResultComponentsMovedBeforeRead)
{
    CASTMResultDetails first, second;
    CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|A^B"), first);
    CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|X^Y^Z"), second);
    second = std::move(first);
    ASSERT_EQ(second.Count(), 2);
    EXPECT_EQ(second.Item(2)->Result(), "B");
    CASTMResultDetails third(std::move(second));
    CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|C"), third);
    QStringList got;
    for (const CASTMResultDetail& d : third) got << d.Result() + QLatin1Char('@') + d.POSNR;
    EXPECT_EQ(got, (QStringList{"A@1", "B@2", "C@1"}));
}

}  // namespace
// What a result names, read from its O and R lines: each name a text of its piece, blanks off as
// each name's rule says, null where the line has no such piece and empty where the piece is empty
// (the two are told apart when a name is looked up), whatever fields follow the O's test.
TEST_F(AstmParser, AResultsNamesAreItsPiecesNullWhereMissing)
{
    struct Case {
        const char *o, *r;
        bool orthoR;
        const char *start, *pilot;
        QStringList names;  // sample, unit, rTestId, rCode, oTestId, oCode, status, completed; "~" null
    };
    const QString longO = QStringLiteral("O|1|000123^K1||^^^ABO^X|R") + bars(20) + QStringLiteral("F");
    const std::vector<Case> cases = {
        {"O|1|000123^K1||^^^ABO^X|R", "R|1|^^^ABO^DIAMED|A|||N||f ||||  20261130101500 ", false, "", "",
         {"000123", "K1", "^^^ABO^DIAMED", "ABO", "^^^ABO^X", "ABO", "F", "20261130101500"}},
        {"O|1|000123^K1||^^^ABO^X", "R|1|^^^ABO|A||||| v", false, "", "", {"000123", "K1", "^^^ABO", "ABO", "^^^ABO^X", "ABO", "F", "~"}},
        {"O|1|S^  K 1  ||^^^ abo ^", "R|1|^^^ ABO  |A||||| c ||||", false, "", "", {"S", "  K 1", "^^^ ABO  ", " ABO", "^^^ abo ^", " abo", "C", ""}},
        {"O|1", "R|1", false, "", "", {"~", "~", "~", "~", "~", "~", "~", "~"}},
        {"O|1|S", "R|1|T||||||F", false, "", "", {"S", "~", "T", "~", "~", "~", "F", "~"}},
        {"O|1||||", "R|1||||||||||||", false, "", "", {"", "~", "", "~", "", "~", "", ""}},
        {"O|1|^||^^^", "R|1|^^^|||||||   |||| ", false, "", "", {"", "", "^^^", "", "^^^", "", "", ""}},
        {"O|1|S1^K1|S2^K2|T", "R|1|T", true, "", "", {"S2", "K1", "T", "~", "T", "~", "~", "~"}},
        {"O|1|S^*K1#  ", "R|1", false, "*", "#", {"S", "K1", "~", "~", "~", "~", "~", "~"}},
        {"O|1|S^*", "R|1", false, "*", "*", {"S", "", "~", "~", "~", "~", "~", "~"}},
        {"O|1|S^#*", "R|1", false, "*", "#", {"S", "#*", "~", "~", "~", "~", "~", "~"}},
    };
    const auto shown = [](const QString& s) { return s.isNull() ? QStringLiteral("~") : s; };
    const auto check = [&](const QString& o, const Case& c) {
        ResultReading rules;
        rules.ortho = rules.orthoR = c.orthoR;
        rules.startChar = QString::fromLatin1(c.start);
        rules.pilotChar = QString::fromLatin1(c.pilot);
        const ResultNames n = resultNames(o, QString::fromLatin1(c.r), rules);
        const QStringList got = {shown(n.sample), shown(n.unit), shown(n.rTestId), shown(n.rCode),
                                 shown(n.oTestId), shown(n.oCode), shown(n.status), shown(n.completed)};
        EXPECT_EQ(got, c.names) << o.toStdString() << " / " << c.r;
    };
    for (const Case& c : cases) check(QString::fromLatin1(c.o), c);
    check(longO, cases.front());
    // No O at all (a stored answer read back without its line) names nothing of it.
    check(QString(), {"", "R|1|T", false, "", "", {"~", "~", "T", "~", "~", "~", "~", "~"}});
    // The O's names kept for the results that follow it are read anew for each other O.
    OrderNamesOf ordersRead{ResultReading()};
    for (const QString& o : {QStringLiteral("O|1|S1^K1||T1"), QStringLiteral("O|1|S1^K1||T1"), QStringLiteral("O|2|S2||T2"),
                             QStringLiteral("O|1|S1^K1||T1"), QStringLiteral("O|1|^||"), QString(), QStringLiteral(""), QString()}) {
        const OrderNames& kept = ordersRead(o);
        const OrderNames read = orderNames(o, ResultReading());
        EXPECT_EQ(QStringList({shown(kept.sample), shown(kept.unit), shown(kept.oTestId), shown(kept.oCode)}),
                  QStringList({shown(read.sample), shown(read.unit), shown(read.oTestId), shown(read.oCode)}))
            << o.toStdString();
    }
    // A text over raw data may change in place: the same place and size is no proof of the same O.
    QChar line[] = {u'O', u'|', u'1', u'|', u'S', u'1', u'|', u'|', u'T', u'1'};
    EXPECT_EQ(shown(ordersRead(QString::fromRawData(line, std::size(line))).sample), "S1");
    line[5] = u'2';
    EXPECT_EQ(shown(ordersRead(QString::fromRawData(line, std::size(line))).sample), "S2");
}

// A received message is read line by line whichever end its lines carry (CR LF one end, CR or LF
// alone one each): each record whole, no end left inside it, a message cut before its L not whole.
TEST_F(AstmParser, AMessageIsReadByItsLinesWhateverTheirEnds)
{
    const QStringList base = {"H|\\^&|||DIAMED^IH1000|||||||P|1|20261130101500", "P|1||4711", "O|1|000123||^^^ABO", "R|1|^^^ABO^DIAMED|A||||||F",
                              "M|1|Bemerkung", "R|2|^^^ABO^DIAMED|B||||||F", "L|1|N"};
    // The ends at every place of the eight characters looked at together: the remark grown by one.
    for (int pad = 0; pad < 8; ++pad) {
        QStringList records = base;
        records[4] += QString(pad, QLatin1Char('x'));
        // The refusal names its line as counted with the empty ones between the records.
        for (const auto& [end, line] : std::vector<std::pair<const char*, int>>{{"\r\n", 4}, {"\r", 4}, {"\n", 4}, {"\n\r", 7}, {"\r\r\n", 7}}) {
            SCOPED_TRACE(QByteArray(end).toHex().toStdString() + " after " + std::to_string(pad));
            QStringList bad = records;
            bad[3] = QStringLiteral("X|1");
            EXPECT_TRUE(readResultMessage(bad.join(QLatin1String(end)), QString(), QString()).refused.contains(QStringLiteral("Zeile: %1 ").arg(line)));
            const QString text = records.join(QLatin1String(end)) + QLatin1String(end);
            const ResultMessage msg = readResultMessage(text, QStringLiteral("a.txt"), QStringLiteral("-"));
            EXPECT_TRUE(msg.refused.isEmpty()) << msg.refused.toStdString();
            EXPECT_TRUE(msg.whole);
            ASSERT_EQ(msg.results.size(), 2);
            EXPECT_EQ(msg.results[0].sender, "DIAMED^IH1000");
            EXPECT_EQ(msg.results[0].p, records[1]);
            EXPECT_EQ(msg.results[0].o, records[2]);
            EXPECT_EQ(msg.results[0].r, records[3]);
            EXPECT_EQ(msg.results[0].m, QStringList{records[4]});
            EXPECT_EQ(msg.results[1].r, records[5]);
            EXPECT_TRUE(msg.results[1].m.isEmpty());
            // Without its last record, or with the L cut, the message is not whole yet.
            EXPECT_FALSE(readResultMessage(records.mid(0, 6).join(QLatin1String(end)), QString(), QString()).whole);
            EXPECT_FALSE(readResultMessage(records.mid(0, 6).join(QLatin1String(end)) + QLatin1String(end) + QStringLiteral("L"), QString(), QString()).whole);
        }
    }
}

// A file may hold several messages one after the other: each result is its own message's, by the
// sender and the time its own H names; the file's last message measures the clock of its sender only.
TEST_F(AstmParser, AResultIsItsOwnMessagesInAFileOfSeveral)
{
    const QString text = QStringLiteral(
        "H|\\^&|||DIAMED^IH1000|||||||P|1|20261130101500\r" "P|1||4711\r" "O|1|000123||^^^ABO\r" "R|1|^^^ABO^DIAMED|A||||||F\r" "L|1|N\r"
        "H|\\^&|||DIAMED^IH500|||||||P|1|20261130102000\r" "P|1||4712\r" "O|1|000124||^^^ABO\r" "R|1|^^^ABO^DIAMED|B||||||F\r" "L|1|N\r");
    const ResultMessage msg = readResultMessage(text, QStringLiteral("a.txt"), QStringLiteral("-"));
    ASSERT_TRUE(msg.refused.isEmpty()) << msg.refused.toStdString();
    ASSERT_EQ(msg.results.size(), 2);
    EXPECT_EQ(msg.results[0].sender, "DIAMED^IH1000");
    EXPECT_EQ(msg.results[0].messageAt, "20261130101500");
    EXPECT_EQ(msg.results[1].sender, "DIAMED^IH500");
    EXPECT_EQ(msg.results[1].messageAt, "20261130102000");
    EXPECT_EQ(msg.results[0].sentAt, "");
    EXPECT_EQ(msg.results[1].sentAt, "20261130102000");
    // A last message of the first analyser measures its clock, the other's no longer.
    const ResultMessage again = readResultMessage(text + QStringLiteral("H|\\^&|||DIAMED^IH1000|||||||P|1|20261130102500\rL|1|N\r"),
                                                  QString(), QString());
    ASSERT_EQ(again.results.size(), 2);
    EXPECT_EQ(again.results[0].sentAt, "20261130102500");
    EXPECT_EQ(again.results[1].sentAt, "");
}

// The received patient record names the order's person by its letters; a name with none of them
// (another script, which the code page sent as "?") by its text as it went out, never as any other.
TEST_F(AstmParser, APatientRecordNamesTheOrdersPersonOrIsRefused)
{
    const QString greek = QStringLiteral("P|1|\u03a0\u03b1\u03c0\u03b1\u03b4\u03cc\u03c0\u03bf\u03c5\u03bb\u03bf\u03c2 "
                                         "\u0395\u03bb\u03ad\u03bd\u03b7");
    const QString sentGreek = fromAnsi(toAnsi(greek)).mid(4).replace(QLatin1Char(' '), QLatin1Char('^'));
    struct Case {
        QString received, sent;
        bool same;
    };
    const std::vector<Case> cases = {
        {"P|1|Muster Anna", "P|1|Muster Anna", true},
        {"P|1||||muster^anna", "P|1|Muster Anna", true},
        {"P|1||||Beck^Berta", "P|1|Muster Anna", false},
        {"P|1||||?????", "P|1|Muster Anna", false},
        {"P|1|4711", "P|1|Muster Anna", true},  // the sample number
        {"P|1||||" + sentGreek, greek, true},
        {"P|1|" + QString(sentGreek).replace(QLatin1Char('^'), QLatin1Char(' ')), greek, true},
        {"P|1||||??????^?????", greek, false},
        {"P|1||||.", greek, false},
        {"P|1|?", greek, false},
        {"P|1||||Muster^Anna", greek, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(otherPerson(c.received, c.sent, QStringLiteral("P1"), QStringLiteral("4711"), false).isEmpty(), c.same)
            << c.received.toStdString() << " / " << c.sent.toStdString();
}

}  // namespace hemora::test
