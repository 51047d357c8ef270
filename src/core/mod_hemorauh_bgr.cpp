/*
 * Takes blood-group texts apart by position: the first three characters, a formula behind them and
 * a closing plus or minus sign. Two texts conflict only where both have a part and the parts
 * differ; a part missing on one side is no conflict. One check reports whether the texts agree,
 * the other which parts the first text has and the second lacks.
 */
#include "core/mod_hemorauh.h"
#include "core/VbStrings.h"

#include "core/Proc.h"

using hemora::Proc;

namespace mod_hemorauh {

namespace {

using hemora::vb::rtrim;

bool isSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }

// The sign counts only beyond the third character: in "AB+" it belongs to the first part, and the
// result is empty.
QString kellOf(const QString& s)
{
    const QString t = rtrim(s);
    return t.size() > 3 && isSign(t.back()) ? QString(t.back()) : QString();
}

// "A+ CcD.ee+" loses its first three characters and the closing sign and gives "CcD.ee". Fewer
// than six characters left count as no formula.
QString formulaOf(const QString& s)
{
    if (rtrim(s).size() <= 3) return {};
    QString f = s.mid(3);
    if (!rtrim(f).isEmpty() && isSign(rtrim(f).back())) f = rtrim(f).chopped(1);
    return rtrim(f).size() < 6 ? QString() : f;
}

// Both parts present (not empty without trailing blanks) and different.
bool differ(const QString& a, const QString& b)
{
    const QString x = rtrim(a);
    const QString y = rtrim(b);
    return !x.isEmpty() && !y.isEmpty() && x != y;
}

// Both texts need at least three characters without trailing blanks, so "A+" can't be compared but
// "AB+" can.
bool comparable(const QString& kis, const QString& hmr) { return rtrim(kis).size() > 2 && rtrim(hmr).size() > 2; }

bool conflict(const QString& kis, const QString& hmr)
{
    return differ(kis.left(3), hmr.left(3)) || differ(formulaOf(kis), formulaOf(hmr)) || differ(kellOf(kis), kellOf(hmr));
}

}  // namespace

QString GetRHFormel(const QString& sBGR)
{
    Proc p("[mod_hemorauh] Public Function GetRHFormel(sBGR As String) As String", {{"sBGR", sBGR}});
    QString result;
    p(1, [&] { result = formulaOf(sBGR); });
    return result;
}

QString GetKell(const QString& sBGR)
{
    Proc p("[mod_hemorauh] Public Function GetKell(sBGR As String) As String", {{"sBGR", sBGR}});
    QString result;
    p(1, [&] { result = kellOf(sBGR); });
    return result;
}

bool CheckBGR_KIS2HMR_V1(const QString& sBGRKIS, const QString& sBGRHMR, bool& bNB)
{
    Proc p("[mod_hemorauh] Public Function CheckBGR_KIS2HMR_V1(sBGRKIS As String, sBGRHMR As String, bNB As Boolean) "
           "As Boolean",
           {{"sBGRKIS", sBGRKIS}, {"sBGRHMR", sBGRHMR}, {"bNB", bNB}});
    bool result = false;
    p(1, [&] {
        bNB = false;
        if (sBGRKIS.contains(QLatin1String("NB"))) bNB = true;
        if (sBGRHMR.contains(QLatin1String("NB"))) bNB = true;
    });
    // True means that no conflict was found, which includes texts too short to compare. "NB" in a
    // text sets bNB but doesn't change this result.
    p(2, [&] { result = !(comparable(sBGRKIS, sBGRHMR) && conflict(sBGRKIS, sBGRHMR)); });
    return result;
}

short CheckBGR_KIS2HMR_4MOREKISDATEN(const QString& sBGRKIS, const QString& sBGRHMR)
{
    Proc p("[mod_hemorauh] Public Function CheckBGR_KIS2HMR_4MOREKISDATEN(sBGRKIS As String, sBGRHMR As String) As "
           "Integer",
           {{"sBGRKIS", sBGRKIS}, {"sBGRHMR", sBGRHMR}});
    short result = 0;
    p(1, [&] {
        if (sBGRKIS.contains(QLatin1String("NB")) || sBGRHMR.contains(QLatin1String("NB"))) return;
        // A text too short to compare offers nothing to take over: the new local text would lack
        // its ABO part.
        if (!comparable(sBGRKIS, sBGRHMR) || conflict(sBGRKIS, sBGRHMR)) return;
        // The two values add up: 1 for the formula, 2 for the sign. "AB+CcD.ee+" against "AB+"
        // gives 3; against "AB+CcD.ee" only the sign is new, which gives 2.
        if (!formulaOf(sBGRKIS).isEmpty() && formulaOf(sBGRHMR).isEmpty()) result += 1;
        if (!kellOf(sBGRKIS).isEmpty() && kellOf(sBGRHMR).isEmpty()) result += 2;
    });
    return result;
}

}  // namespace mod_hemorauh
