// The display form of a blood group: ABO group, Rh D word, formula, Kell word.
#include "core/VbStrings.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module6_summaries.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

using namespace hemora;

namespace hemora {

namespace {
IBgrAnalysisScreen*& analysisScreen()
{
    // One slot for the whole program, returned by reference so that the setter writes what the
    // getter reads. It is null until a screen is set.
    static IBgrAnalysisScreen* screen = nullptr;
    return screen;
}
}  // namespace

IBgrAnalysisScreen* bgrAnalysisScreen() { return analysisScreen(); }
// The pointer is only kept, not owned: clear it with null before the screen is destroyed.
void setBgrAnalysisScreen(IBgrAnalysisScreen* screen) { analysisScreen() = screen; }

}  // namespace hemora

namespace {

// The blanks belong to the word and bring each one to five characters. Any other sign gives no
// word at all.
QString rhWord(QChar sign)
{
    if (sign == QLatin1Char('-')) return QStringLiteral(" neg ");
    if (sign == QLatin1Char('+')) return QStringLiteral(" pos ");
    if (sign == QLatin1Char('N')) return QStringLiteral(" NB  ");
    return QString();
}

}  // namespace

namespace Module6 {

QString displayFromResultText(const QString& e)
{
    QString out = e.left(2);
    if (e.size() >= 3) out += rhWord(e.at(2));
    // Upper-casing lets "Ee", "eE" and "ee" all mark the end of the formula, which starts at index
    // 3. In "A +CcDEe Kell negativ" p is 7, so six characters are taken: "CcDEe" and the blank
    // behind it.
    const qsizetype p = lookups::ucase(e).indexOf(QLatin1String("EE")) + 1;  // 1-based, 0 when absent
    if (p > 0) out += QStringLiteral("  ") + e.mid(3, p - 1);
    if (e.contains(QLatin1String("Kell"))) {
        const QString last = e.right(12);
        if (last == QLatin1String("Kell negativ")) out += QStringLiteral(" K- ");
        else if (last == QLatin1String("Kell positiv")) out += QStringLiteral(" K+ ");
    }
    return out;
}

void Display_Blutgruppe()
{
    Proc p("[Module6] Sub Display_Blutgruppe()");
    p(1, [&] {
        // Without an open analysis screen there are no labels to write.
        IBgrAnalysisScreen* screen = bgrAnalysisScreen();
        if (!screen) return;
        screen->showDisplayForm(displayFromResultText(screen->resultText()));
    });
}

void Display_Blutgruppe_allg(QString& S_Blutgruppe)
{
    Proc p("[Module6] Sub Display_Blutgruppe_allg(S_Blutgruppe As String)", {{"S_Blutgruppe", S_Blutgruppe}});
    p(1, [&] {
        // Trimmed first, since the sign is read at index 2 and the Kell sign at the very end.
        const QString s = hemora::vb::trim(S_Blutgruppe);
        QString out = s.left(2);
        if (s.size() >= 3) out += rhWord(s.at(2));
        const qsizetype p1 = lookups::ucase(s).indexOf(QLatin1String("EE")) + 1;
        // Here the cut ends with the pair itself. The lower bound matters for a pair at index 0:
        // mid would take a length of -1 as the whole rest.
        if (p1 > 0) out += QStringLiteral("  ") + s.mid(3, std::max<qsizetype>(0, p1 - 2));
        // The length test keeps a short text such as "A -" from having its Rh sign read again as
        // Kell.
        if (s.size() >= 10) {
            if (s.endsWith(QLatin1Char('-'))) out += QStringLiteral(" K- ");
            else if (s.endsWith(QLatin1Char('+'))) out += QStringLiteral(" K+ ");
        }
        S_Blutgruppe = out;
    });
}

}  // namespace Module6
