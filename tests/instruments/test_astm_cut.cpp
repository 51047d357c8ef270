// The message cut as views: the record lines, the fields and the difference
// between an empty and a missing piece that the readers hand on.
#include "core/Settings.h"
#include "instruments/astm/CASTMCut.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CASTMResultDetail.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace hemora::test {
namespace {

using namespace CASTMWork;

TEST(AstmCut, LinesAreThoseBetweenLineEndsWithoutEmptyOnes)
{
    QStringList texts = {QStringLiteral("H|1\rP|1\r\nO|1\n\nR|1\r\r\nL|1"), QStringLiteral("\r\n"), QString(),
                         QStringLiteral("R|1"), QStringLiteral("\n\rR|1\n")};
    // Line ends on each side of eight characters looked at together, and characters that share a
    // byte with CR or LF (U+0D0D, U+0A0D, U+010D) that end nothing.
    for (const int length : {7, 8, 9, 15, 16, 17, 40}) {
        const QString line = QStringLiteral("R|1|^^^ABO|A^B|\u0d0d\u0a0d\u010d|||N|||F|||20261130").left(length);
        texts << line + QStringLiteral("\r") + line + QStringLiteral("\rL|1\r") << line + QStringLiteral("\r\n") + line;
    }
    for (const QString& text : texts) {
        QStringList expected = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        expected.removeAll(QString());
        QStringList got;
        CASTMLines lines(text);
        QStringView line;
        while (lines.next(line)) got << line.toString();
        EXPECT_EQ(got, expected) << text.toStdString();
    }
}

TEST(AstmCut, EmptyFieldsStayTextsAndMissingOnesNone)
{
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
    const QString line = QStringLiteral("R|1||");
    const CASTMFields<14> f(line);
    EXPECT_EQ(f.count(), 4);
    EXPECT_FALSE(f.F(3).isNull());
    EXPECT_FALSE(f.F(4).isNull());
    EXPECT_TRUE(f.F(5).isNull());
    // What a reader hands back is bound as '' or as NULL by the intake.
    QString value;
    AnalyseResult(line, value);
    EXPECT_FALSE(value.isNull());
    AnalyseResult(QStringLiteral("R|1|T"), value);
    EXPECT_TRUE(value.isNull());
    AnalyseHeader(QString(), value);
    EXPECT_TRUE(value.isNull());

    // An out-parameter that is the input itself reads the input first.
    QString record = QStringLiteral("Q|1|^4711^X||^^^ALL");
    QString test;
    AnalyseRequest(record, record, test);
    EXPECT_EQ(record, "^4711^X");
    EXPECT_EQ(test, "^^^ALL");
    QString knr = QStringLiteral("R|1|X|^^=A12345678901234");
    GetKNR4IH1000(knr, knr);
    EXPECT_EQ(knr, "A123456789012");
}

TEST(AstmCut, LongerDelimitersCutAsTheyStand)
{
    struct Case {
        const char* text;
        const char* deli;
        QStringList pieces;
    } cases[] = {{"a^~b^~^~", "^~", {"a", "b", "", ""}}, {"a^b", "^~", {"a^b"}}, {"", "^~", {""}}, {"ab", "", {"ab"}}};
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text), deli = QString::fromLatin1(c.deli);
        CASTMCut cut(text, deli);
        QStringList got;
        QStringView piece;
        while (cut.next(piece)) got << piece.toString();
        EXPECT_EQ(got, c.pieces) << c.text << " / " << c.deli;
    }
}

// The fields of a line are its first pieces at the field delimiter, whatever its length and
// delimiter: an empty or null piece as CASTMCut gives it, the last kept field ending at the next
// delimiter.
TEST(AstmCut, FieldsAreTheLinesFirstPieces)
{
    const QString lines[] = {QString(), QStringLiteral(""), QStringLiteral("R"), QStringLiteral("|"), QStringLiteral("R|1||"),
                             QStringLiteral("R|1|2|3|4"), QStringLiteral("R|1|2|3|4|"), QStringLiteral("R||||||"),
                             QStringLiteral("R\\1|\\2||"), QStringLiteral("|R|1|2|3|4|5|6")};
    for (const char* deli : {"|", "\\", "||"}) {
        gAstmFieldDelim = QString::fromLatin1(deli);
        for (const QString& line : lines) {
            QList<QStringView> pieces;
            CASTMCut cut(line, fieldDelimiter());
            QStringView piece;
            while (cut.next(piece)) pieces << piece;
            const CASTMFields<4> f(line);
            const std::string at = std::string(deli) + " " + line.toStdString();
            ASSERT_EQ(f.count(), std::min<qsizetype>(pieces.size(), 4)) << at;
            for (int n = 1; n <= 5; ++n) {
                const QStringView want = n <= f.count() ? pieces.at(n - 1) : QStringView();
                EXPECT_EQ(f.F(n).data(), want.data()) << at << " field " << n;
                EXPECT_EQ(f.F(n).size(), want.size()) << at << " field " << n;
            }
        }
    }
    gAstmFieldDelim = QStringLiteral("|");
}

// Lines are cut several characters at a time: a delimiter at every place of a longer line, runs
// of them, one at its end, and a character that shares the delimiter's low byte ("ż" and "|",
// "Ş" and "^") give the pieces a plain split gives, as fields, as pieces and as components.
TEST(AstmCut, LongLinesCutAtEveryPlace)
{
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
    std::vector<QString> lines;
    const QString base = QStringLiteral("R1x2\u017c3456\u015e789abcdefghijklmnopq");
    for (qsizetype at = 0; at <= base.size(); ++at) {
        for (const QChar deli : {QLatin1Char('|'), QLatin1Char('^')}) {
            QString one = base;
            lines.push_back(one.insert(at, deli));
            QString run = base;
            lines.push_back(run.insert(at, QString(3, deli)));
            QString every = base;
            for (qsizetype i = at; i < every.size(); i += 3) every[i] = deli;
            lines.push_back(every);
        }
    }
    lines.push_back(QString(40, QLatin1Char('|')));
    lines.push_back(QString(40, QChar(0x017c)));
    for (const QString& line : lines) {
        const std::string at = line.toStdString();
        const QList<QStringView> want = QStringView(line).split(u'|');
        const CASTMFields<14> f(line);
        ASSERT_EQ(f.count(), std::min<qsizetype>(want.size(), 14)) << at;
        for (int n = 1; n <= f.count(); ++n) EXPECT_EQ(f.F(n).data(), want.at(n - 1).data()) << at << " field " << n;
        for (int n = 1; n <= f.count(); ++n) EXPECT_EQ(f.F(n).size(), want.at(n - 1).size()) << at << " field " << n;

        const QList<QStringView> components = QStringView(line).split(u'^');
        QList<QStringView> got;
        CASTMCut cut(line, componentDelimiter());
        QStringView piece;
        while (cut.next(piece)) got << piece;
        EXPECT_EQ(got, components) << at;
        // The components of a result whose field 4 is the line.
        CASTMResultDetails details;
        CASTMResultDetail().FillResultDetail(QStringLiteral("R|1|T|") + QString(line).replace(QLatin1Char('|'), QLatin1Char('#')), details);
        ASSERT_EQ(details.Count(), components.size()) << at;
        for (int n = 1; n <= details.Count(); ++n)
            EXPECT_EQ(details.Item(n)->Result(), components.at(n - 1).toString().replace(QLatin1Char('|'), QLatin1Char('#'))) << at;
    }
}

// Every place of every delimiter, one by one as a plain loop finds them: each length up to 40 with
// one or two delimiters anywhere (a block's edge included), at every offset into a longer text,
// delimiters whose units have the high bit set or share a byte with the text, a stop after each call.
TEST(AstmCut, EveryPlaceOfADelimiterIsFoundInOrder)
{
    const char16_t delimiters[] = {u'|', 0, 0x8000, 0xffff, 0x00ff, 0xff00, 0xd800, 0xdc00, 0x7f7f, 0x0080, 0x7c7c};
    const char16_t backgrounds[] = {u'a', 0x7c00, 0x007d, 0xfffe, 0x80ff, 0x8080, 0xff7f};
    const auto plain = [](const QChar* t, qsizetype n, QChar d, int stop) {
        std::vector<qsizetype> at;
        for (qsizetype i = 0; i < n && int(at.size()) < stop; ++i)
            if (t[i] == d) at.push_back(i);
        return at;
    };
    for (const char16_t d : delimiters)
        for (const char16_t b : backgrounds) {
            if (b == d) continue;
            QString text(48 + 8, QChar(b));
            for (int offset = 0; offset < 8; offset += 3)
                for (qsizetype n = 0; n <= 40; ++n)
                    for (qsizetype p = -1; p < n; ++p)
                        for (qsizetype q = p; q < n; ++q) {
                            text.fill(QChar(b));
                            // Beyond the text a delimiter that must not be found.
                            text[offset + n] = QChar(d);
                            if (p >= 0) text[offset + p] = QChar(d);
                            if (q >= 0) text[offset + q] = QChar(d);
                            const QChar* t = text.constData() + offset;
                            for (const int stop : {1, 2, 3}) {
                                std::vector<qsizetype> got;
                                forEachPlace(t, n, QChar(d), [&](qsizetype i) {
                                    got.push_back(i);
                                    return int(got.size()) < stop;
                                });
                                ASSERT_EQ(got, plain(t, n, QChar(d), stop))
                                    << "delimiter " << int(d) << " text " << int(b) << " n " << n << " at " << p << "," << q << " stop " << stop;
                            }
                        }
        }
}

// The value, the test and the text around field 4 as a plain split's fields give them; the value read.
QString expectReadAsSplit(const CASTMResultFields& f, const std::function<QString(int)>& field, const std::string& at)
{
    QString wantHead, wantTail;
    for (int n = 1; n <= 3; ++n) wantHead += field(n) + QLatin1Char('|');
    for (int n = 5; n <= 14; ++n) wantTail += QLatin1Char('|') + field(n);
    QString result, test, gotHead, gotTail;
    AnalyseResultOrtho(f, CASTMRules{}, result, test, gotHead, gotTail);
    EXPECT_EQ(gotHead, wantHead) << at;
    EXPECT_EQ(gotTail, wantTail) << at;
    EXPECT_EQ(result, field(4)) << at;
    EXPECT_EQ(test, field(3)) << at;
    return result;
}

// A line that is a view into a longer text, around a block's edge, with characters that share a
// byte with the delimiter (U+7C00, U+017C, U+5E5E), a NUL and surrogate pairs across a block: the
// fields, the text around field 4 and its components are a plain split's, never read past the view.
TEST(AstmCut, ResultLinesAreReadAsAPlainSplitReadsThem)
{
    gAstmComponentDelim = QStringLiteral("^");
    const QString odd = QString(QChar(0x7c00)) + QChar(0x017c) + QChar(0x5e5e) + QChar(0) + QChar(0xd83d) + QChar(0xde00);
    std::vector<QString> bodies;
    for (int len : {0, 1, 6, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 47, 48, 49}) {
        QString plain;
        for (int i = 0; i < len; ++i) plain += odd.at(i % odd.size());
        bodies.push_back(plain);
        for (int at : {6, 7, 8, 14, 15, 16, 23, 24}) {
            if (at >= len) continue;
            QString one = plain, run = plain, comps = plain;
            one[at] = QLatin1Char('|');
            bodies.push_back(one);
            for (int i = at; i < std::min(len, at + 4); ++i) run[i] = QLatin1Char('|');
            bodies.push_back(run);
            for (int i = at; i < len; i += 2) comps[i] = i % 4 ? QLatin1Char('^') : QLatin1Char('|');
            bodies.push_back(comps);
        }
    }
    bodies.push_back(QString(33, QLatin1Char('|')));
    bodies.push_back(QStringLiteral("R|1|^^^ABO|A^B|N|||||||||||||X|Y"));
    gAstmFieldDelim = QStringLiteral("|");
    for (const QString& body : bodies) {
        for (const QString& head : {QString(), QStringLiteral("R|1|^^^ABO|")}) {
            // The line is followed by more text that holds delimiters.
            const QString text = head + body + QStringLiteral("|after^x|y");
            const QStringView line = QStringView(text).left(head.size() + body.size());
            const std::string at = QString(line.toString()).replace(QChar(0), QLatin1Char('0')).toStdString();
            QList<QStringView> want = line.split(u'|');
            const CASTMResultFields f(line);
            ASSERT_EQ(f.count(), std::min<qsizetype>(want.size(), 14)) << at;
            for (int n = 1; n <= f.count(); ++n) {
                EXPECT_EQ(f.F(n).data(), want.at(n - 1).data()) << at << " field " << n;
                EXPECT_EQ(f.F(n).size(), want.at(n - 1).size()) << at << " field " << n;
            }
            const auto field = [&](int n) { return n <= want.size() ? want.at(n - 1).toString() : QString(); };
            const QString result = expectReadAsSplit(f, field, at);
            EXPECT_EQ(result.isNull(), want.size() < 4) << at;

            const QList<QStringView> components = f.F(4).split(u'^');
            CASTMResultDetails details;
            CASTMResultDetail().FillResultDetail(line.toString(), details);
            if (want.size() >= 4) {
                ASSERT_EQ(details.Count(), components.size()) << at;
                for (int n = 1; n <= details.Count(); ++n) EXPECT_EQ(details.Item(n)->Result(), components.at(n - 1).toString()) << at;
            }
        }
    }
}

// Other delimiter settings: two characters, none (the fixed "|"), one that ends in "|", a component delimiter that
// is the field delimiter; the fields and the text around field 4 are a plain split's.
TEST(AstmCut, OtherDelimiterSettingsReadAsAPlainSplit)
{
    const QString lines[] = {QString(), QStringLiteral("R||1||T||V^W||x||||||||||||||||||||z"), QStringLiteral("Rx|1x|Tx|Vx|5"),
                             QStringLiteral("R|1|T"), QStringLiteral("R|1|T|"), QStringLiteral("R|1|T|V^W|5|6|7|8|9|10|11|12|13|14|15|16")};
    for (const char* fd : {"||", "", "x|", "|"}) {
        for (const char* cd : {"^", "|"}) {
            gAstmFieldDelim = QString::fromLatin1(fd);
            gAstmComponentDelim = QString::fromLatin1(cd);
            for (const QString& line : lines) {
                const std::string at = std::string(fd) + " " + cd + " " + line.toStdString();
                // No setting is the fixed "|".
                const QStringList want = line.split(gAstmFieldDelim.isEmpty() ? QStringLiteral("|") : gAstmFieldDelim);
                const auto field = [&](int n) { return n <= want.size() ? want.at(n - 1) : QString(); };
                const CASTMResultFields f(line);
                ASSERT_EQ(f.count(), std::min<qsizetype>(want.size(), 14)) << at;
                for (int n = 1; n <= 15; ++n) EXPECT_EQ(f.F(n).toString(), n <= 14 ? field(n) : QString()) << at << " " << n;
                expectReadAsSplit(f, field, at);
            }
        }
    }
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
}


// The value and test of an R line under each rule: the test the fourth component of field 3 where
// the Ortho rule reads it so, the value the first component holding more than blanks where the
// DiaMed rule reads it so (none where none does or the line has no field 4), else field 4 as it
// stands; and the first or last such component of a text.
TEST(AstmCut, ValueAndTestFollowTheRulesAsAPlainSplitReadsThem)
{
    gAstmFieldDelim = QStringLiteral("|");
    const QString lines[] = {QStringLiteral("R|1|^^^ABO|  ^ A Rh pos ^B|N"), QStringLiteral("R|1|^^^ABO|   ^  ^"), QStringLiteral("R|1|^^^ABO"),
                             QStringLiteral("R|1|^^^result  |x^y"), QStringLiteral("R|1|ABO|^\u017c^|N"), QStringLiteral("R|1|^^^R\u00c9SULT|^v"),
                             QStringLiteral("R|1|^^^ABO|"), QStringLiteral("R|1|a^b^c^d^e|  ^\u5e5e\u7c00^")};
    const auto blank = [](QStringView c) { return c.count(QLatin1Char(' ')) == c.size(); };
    const auto rtrim = [](QString t) {
        while (t.endsWith(QLatin1Char(' '))) t.chop(1);
        return t;
    };
    for (const char* cd : {"^", "|"}) {
        gAstmComponentDelim = QString::fromLatin1(cd);
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('|'));
            const auto field = [&](int n) { return n <= fields.size() ? fields.at(n - 1) : QString(); };
            for (const bool orthoR : {false, true})
                for (const bool diamed1 : {false, true}) {
                    const std::string at = std::string(cd) + " " + line.toStdString() + (orthoR ? " orthoR" : "") + (diamed1 ? " diamed1" : "");
                    QString test = field(3);
                    if (orthoR) {
                        const QStringList c = test.split(gAstmComponentDelim);
                        if (c.size() >= 4) test = c.at(3);
                    }
                    QString value = field(4);
                    const bool resultTest = rtrim(test).toUpper() == QLatin1String("RESULT");
                    if (diamed1 && !resultTest) {
                        value = QString();
                        if (fields.size() >= 4)
                            for (const QString& c : field(4).split(gAstmComponentDelim))
                                if (!blank(c)) {
                                    value = c;
                                    break;
                                }
                    }
                    QString result, gotTest, head, tail;
                    AnalyseResultOrtho(CASTMResultFields(line), CASTMRules{orthoR, diamed1}, result, gotTest, head, tail);
                    EXPECT_EQ(gotTest, test) << at;
                    EXPECT_EQ(result, value) << at;
                    EXPECT_EQ(result.isNull(), value.isNull()) << at;
                }
            for (const bool first : {true, false}) {
                QString want;
                QStringList c = line.split(gAstmComponentDelim);
                if (!first) std::reverse(c.begin(), c.end());
                for (const QString& piece : c)
                    if (!blank(piece)) {
                        want = piece;
                        break;
                    }
                QString got;
                AnalyseResultDetailR(line, got, first);
                EXPECT_EQ(got, want) << cd << " " << line.toStdString() << (first ? " first" : " last");
            }
        }
        QString none = QStringLiteral("x");
        AnalyseResultDetailR(QStringLiteral("  ") + gAstmComponentDelim + QStringLiteral(" "), none, true);
        EXPECT_TRUE(none.isNull()) << cd;
    }
    gAstmComponentDelim = QStringLiteral("^");
}

}  // namespace
}  // namespace hemora::test
