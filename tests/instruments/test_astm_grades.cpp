// The analyser's reaction grades in the program's notation, the Rh formula's parts and the
// general analyser log.
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "instruments/takeover/mod_astm_grades.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hemora::test {
namespace {

TEST(AstmGrades, AnalyserGradesInTheProgramsNotation)
{
    struct Case {
        const char* grade;
        const char* upper;
        const char* result;  // with the start value "start"
    } cases[] = {{"m4+", "M4+", "++++"}, {"4+", "4+", "++++"}, {"++++", "++++", "++++"}, {"M3+", "M3+", "+++"},
                 {"2+", "2+", "++"},     {"M+", "M+", "+"},     {"M1+", "M1+", "+"},     {"+", "+", "+"},
                 {"m-", "M-", "-"},      {"-", "-", "-"},       {"ni", "NI", "NI"},      {" 4+", " 4+", "++++"},
                 {"4+ ", "4+ ", "++++"}, {"0", "0", "start"},  {"5+", "5+", "start"},   {"", "", "start"}};
    for (const Case& c : cases) {
        QString grade = QString::fromLatin1(c.grade), result = QStringLiteral("start");
        mod_astm::CreateResult1(grade, result);
        EXPECT_EQ(grade, c.upper) << c.grade;
        EXPECT_EQ(result, c.result) << c.grade;
    }
}

TEST(AstmGrades, RhFormulaParts)
{
    struct Case {
        const char* text;
        const char* result;
        const char* c;
        const char* d;
        const char* e;
    } cases[] = {{"CcDEe", "CcDEe", "Cc", "D", "Ee"}, {"ccddee", "ccddee", "cc", "dd", "ee"}, {"CCDee", "CCDee", "CC", "D", "ee"},
                 {"DEe", "DEe", "", "D", "Ee"},       {"ccDEe", "ccDEe", "cc", "D", "Ee"},    {"ni", "NI", "", "", ""},
                 {"", "", "", "", ""},                {"CcEe", "CcEe", "Cc", "", "Ee"}};
    for (const Case& c : cases) {
        QString result = QStringLiteral("stale"), pc = QStringLiteral("stale"), pd = QStringLiteral("stale"),
                pe = QStringLiteral("stale");
        mod_astm::CreateResult2(QString::fromLatin1(c.text), result, pc, pd, pe);
        EXPECT_EQ(result, c.result) << c.text;
        EXPECT_EQ(pc + "|" + pd + "|" + pe, QString::fromLatin1(c.c) + "|" + c.d + "|" + c.e) << c.text;
    }
}

TEST(AstmGrades, GeneralLogOneFilePerDay)
{
    QTemporaryDir dir;
    QDateTime now(QDate(2020, 10, 1), QTime(23, 59, 58));
    clock::setForTest([&] { return now; });
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), dir.path() + QLatin1Char('/'));
    mod_astm::WriteASTMGenLog(QStringLiteral("BGR Pos 3"));
    now = now.addSecs(1);
    mod_astm::WriteASTMGenLog(QStringLiteral("Größe"));
    now = now.addSecs(2);  // past midnight: the next day's file
    mod_astm::WriteASTMGenLog(QStringLiteral("next"));
    const auto read = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    EXPECT_EQ(read("ASTMGenLog20201001.txt"), "\"BGR Pos 3 -- 20201001235958\"\r\n" + toAnsi(QStringLiteral("\"Größe -- 20201001235959\"\r\n")));
    EXPECT_EQ(read("ASTMGenLog20201002.txt"), "\"next -- 20201002000001\"\r\n");

    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), dir.filePath(QStringLiteral("missing/")));
    EXPECT_THROW(mod_astm::WriteASTMGenLog(QStringLiteral("lost")), HemoraError);
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
    clock::setForTest(nullptr);
    settings::applyBuiltIns();
}

}  // namespace
}  // namespace hemora::test
