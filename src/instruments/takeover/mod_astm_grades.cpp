/*
 * Converts the analyser's result texts for the display routines and writes the general analyser
 * log. One converter maps the different spellings of a single reaction onto one grade, the other
 * cuts an Rh formula at its letters. The converters keep no state between calls and hand their
 * results back through reference parameters.
 */
#include "instruments/takeover/mod_astm_grades.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "instruments/astm/mod_ASTMGlob.h"

namespace mod_astm {

void CreateResult1(QString& sOrigresult, QString& sHemoraResult)
{
    hemora::Proc p("[mod_astm] Sub CreateResult1(sOrigresult As String, sHemoraResult As String)",
                   {{"sOrigresult", sOrigresult}, {"sHemoraResult", sHemoraResult}});
    p(1, [&] { sOrigresult = sOrigresult.toUpper(); });
    // Trimming affects the key alone, so sOrigresult keeps its blanks: " m3+ " comes back as " M3+
    // " and gives the grade "+++".
    p(2, [&] {
        // A blank beside the grade is the analyser's padding, not another grade.
        const QString key = sOrigresult.trimmed();
        static const struct {
            const char* grades[4];
            const char* result;
        } table[] = {{{"NI"}, "NI"},
                     {{"M-", "-"}, "-"},
                     {{"M4+", "4+", "++++"}, "++++"},
                     {{"M3+", "3+", "+++"}, "+++"},
                     {{"M2+", "2+", "++"}, "++"},
                     {{"M1+", "M+", "1+", "+"}, "+"}};
        // The unused places of a row are null pointers, and the test of g must come before the
        // comparison that would read them. The whole key has to match, so "M+" gives "+" but "M+
        // 2+" gives nothing.
        for (const auto& line : table)
            for (const char* g : line.grades)
                if (g && key == QLatin1String(g)) {
                    sHemoraResult = QString::fromLatin1(line.result);
                    return;
                }
    });
}

void CreateResult2(const QString& sOrigresult, QString& sHemoraResult, QString& sErgC, QString& sErgD, QString& sErgE)
{
    hemora::Proc p("[mod_astm] Sub CreateResult2(sOrigresult As String, sHemoraResult As String, sErgC As String, "
                   "sErgD As String, sErgE As String)",
                   {{"sOrigresult", sOrigresult},
                    {"sHemoraResult", sHemoraResult},
                    {"sErgC", sErgC},
                    {"sErgD", sErgD},
                    {"sErgE", sErgE}});
    // The text from the first letter (either case) to its end, or empty.
    const auto from = [](const QString& t, QChar letter) {
        const qsizetype i = t.indexOf(letter, 0, Qt::CaseInsensitive);
        return i < 0 ? QString() : t.mid(i);
    };
    // Without the letter the text stays whole, whereas the lambda above gives an empty one; a
    // formula that lacks a later letter thus keeps its earlier part.
    const auto before = [](const QString& t, QChar letter) {
        const qsizetype i = t.indexOf(letter, 0, Qt::CaseInsensitive);
        return i < 0 ? t : t.left(i);
    };
    p(1, [&] {
        sErgC.clear();
        sErgD.clear();
        sErgE.clear();
        if (sOrigresult.toUpper() == QLatin1String("NI")) {
            sHemoraResult = QStringLiteral("NI");
            return;
        }
        sHemoraResult = sOrigresult;
        // The cuts expect the order C, D, E: "CcD.Ee" gives "Cc", "D." and "Ee". The C part is cut
        // at E as well, because in "CcEe" no D ends it and it would otherwise take in the E part.
        sErgC = before(before(from(sOrigresult, QLatin1Char('C')), QLatin1Char('D')), QLatin1Char('E'));
        sErgD = before(from(sOrigresult, QLatin1Char('D')), QLatin1Char('E'));
        sErgE = from(sOrigresult, QLatin1Char('E'));
    });
}

void WriteASTMGenLog(const QString& text)
{
    // The clock is read once, so the day in the file name and the stamp in the line agree even
    // around midnight.
    const QDateTime now = hemora::clock::now();
    const QString file = mod_ASTMGlob::LogFilePrefix() + QStringLiteral("ASTMGenLog") +
                         now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    hemora::appendAnsi(hemora::localPath(file), QLatin1Char('"') + text + QStringLiteral(" -- ") +
                                                    now.toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("\"\r\n"));
}

}  // namespace mod_astm
