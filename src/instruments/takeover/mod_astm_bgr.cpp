#include "instruments/takeover/mod_astm_bgr.h"

#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "instruments/takeover/mod_astm_grades.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "platform/Platform.h"

#include <QRegularExpression>

using hemora::IBgrAnalysisScreen;
using hemora::vb::rtrim;

namespace mod_astm {

namespace {
short astmMode() { return hemora::settings::integer(QStringLiteral("ASTM")); }

// "<prefix><n><suffix>" with n from 1 to 6: n, else 0.
int rowNumber(const QString& name, const QString& prefix, const QString& suffix = QString())
{
    if (name.size() != prefix.size() + 1 + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix)) return 0;
    const int n = name.at(prefix.size()).digitValue();
    return n >= 1 && n <= 6 ? n : 0;
}

QString grade(const QString& result)
{
    QString orig = result, out;
    CreateResult1(orig, out);
    return out;
}

// "positiv", "negativ" or "" for AKS1 and KELL1; the K signs count for Kell only.
QString posNeg(const QString& result, bool kell)
{
    const QString r = result.toUpper();
    if (r.contains(QLatin1String("POS"))) return QStringLiteral("positiv");
    if (r.contains(QLatin1String("NEG"))) return QStringLiteral("negativ");
    if (kell && r.contains(QLatin1String("K-"))) return QStringLiteral("negativ");
    if (kell && r.contains(QLatin1String("K+"))) return QStringLiteral("positiv");
    return QString();
}

void showBgr(CASTMResultDetails& HemoraResults, bool& okay, bool tube)
{
    hemora::Proc p(tube ? "[mod_astm] Sub Show4BGR2(HemoraResults As CASTMResultDetails, okay As Boolean)"
                        : "[mod_astm] Sub Show4BGR(HemoraResults As CASTMResultDetails, okay As Boolean)",
                   {{"HemoraResults", hemora::objParam}, {"okay", okay}});
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    QString group, rhFactor, sgp, partC, partE, firstRhD, kell;
    p(1, [&] { okay = true; });
    if (!s) return;
    const short astm = astmMode();
    using Row = IBgrAnalysisScreen::DetailRow;
    const int element = tube ? 1 : 0;
    const QString own = tube ? QStringLiteral("_RO") : QString();
    p(2, [&] {
        if (astm != 3) return;
        // The page change clears the entry, so it comes before anything is written.
        ClearScreenErg();
        s->setDetailPage(element);
    });
    p(3, [&] {
        const bool screening = !tube || s->antibodyFrameVisible();
        for (int i = 1; i <= HemoraResults.Count(); ++i) {
            const auto c = HemoraResults.Item(i);
            const QString name = c->HemoraDetail.toUpper();
            const QString& result = c->Result;
            int n = 0;
            if (name == QLatin1String("BGR1")) {
                group = result;
                s->setAboGroup(group);
            } else if (name == QLatin1String("RHFA1")) {
                QString v = result;
                if (v.toUpper() != QLatin1String("POS") && v.toUpper() != QLatin1String("NEG")) {
                    platform::MsgBox(QStringLiteral("Ergebnis Rh-Faktor  = ") + result, platform::vbInformation,
                                     QStringLiteral("Load ASTMResults"));
                    if (rtrim(v).size() > 3) v = v.left(3);
                }
                if (v.toUpper().contains(QLatin1String("POS"))) v = QStringLiteral("+");
                if (v.toUpper().contains(QLatin1String("NEG"))) v = QStringLiteral("-");
                rhFactor = v;
                s->setRhSign(rhFactor);
            } else if ((n = rowNumber(name, QStringLiteral("BGRERGD"), own))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setDetailReading(Row::Abo, element, n - 1, g);
            } else if (name == QLatin1String("SGPERG")) {
                sgp = result;
                s->setSgpResult(0, sgp);
            } else if ((n = rowNumber(name, QStringLiteral("SGPERGD"), own))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setDetailReading(Row::Sgp, element, n - 1, g);
            } else if ((n = rowNumber(name, QStringLiteral("RHERGD"), own))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) {
                    s->setDetailReading(Row::Rh, element, n - 1, g);
                    if (n == 1) firstRhD = g;
                }
            } else if (name == QLatin1String("RHFO1")) {
                QString marker, c1, d1, e1;
                CreateResult2(result, marker, c1, d1, e1);
                if (marker == QLatin1String("NI")) continue;
                if (!rtrim(c1).isEmpty()) {
                    partC = c1;
                    if (rtrim(partC).size() > 3 && (partC.left(4) == QLatin1String("CCwC") || partC.left(4) == QLatin1String("CCwc")))
                        partC = QStringLiteral("Cw") + partC.mid(3);
                    s->setRhC(partC);
                }
                if (!rtrim(d1).isEmpty()) s->setRhD(d1);
                if (!rtrim(e1).isEmpty()) {
                    partE = e1;
                    s->setRhE(partE);
                }
            } else if ((n = rowNumber(name, QStringLiteral("RHFOD")))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setRhFormulaReading(n - 1, g);
            } else if (name.size() == 7 && name.startsWith(QLatin1String("AKSD")) && name.at(5) == QLatin1Char('_')) {
                const int a = name.at(4).digitValue(), b = name.at(6).digitValue();
                if (a < 1 || a > 4 || b < 1 || b > 3 || !screening) continue;
                const int cell = (a - 1) + 5 * (b - 1);
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setScreeningReading(cell, g);
                else if (!tube) s->setScreeningReading(cell, QStringLiteral(" "));
                else if (result == QLatin1String("#")) s->setScreeningReading(cell, g);
            } else if (name == QLatin1String("AKS1")) {
                if (!screening || rtrim(result).isEmpty()) continue;
                const QString o = posNeg(result, false);
                if (!o.isEmpty()) s->setScreening(o);
            } else if (name == QLatin1String("KELL1")) {
                if (rtrim(result).isEmpty()) continue;
                kell = posNeg(result, true);
                if (!kell.isEmpty()) s->setKell(kell);
            }
        }
    });
    p(4, [&] { s->press(IBgrAnalysisScreen::HiddenButton::Click); });
    p(5, [&] {
        if (!rtrim(partC).isEmpty()) s->setRhC(partC);
        if (!rtrim(partE).isEmpty()) s->setRhE(partE);
    });
    p(6, [&] { s->press(IBgrAnalysisScreen::HiddenButton::SetASTMLERG); });
    p(7, [&] {
        if (!rtrim(sgp).isEmpty()) s->setSgpResult(0, sgp);
        if (astm == 1 || astm == 3) s->setRhSign(rhFactor);
    });
    p(8, [&] {
        if (rtrim(group).isEmpty()) return;
        s->setAboGroup(group);
        s->press(IBgrAnalysisScreen::HiddenButton::ASTMBGRClick);
    });
    p(9, [&] {
        if (astm != 3) return;
        if (group == QLatin1String("O")) group = QStringLiteral("0");
        s->setAboGroup(group);
        s->setRhSign(rhFactor);
        // Only a clearly negative or strongly positive D reaction keeps the Rh factor.
        if (firstRhD != QLatin1String("-") && firstRhD != QLatin1String("++++")) s->setRhSign(QString());
        s->setResultText(QString());
    });
    p(10, [&] { s->setKell(rtrim(kell).isEmpty() ? QStringLiteral(" ") : kell); });
}
}  // namespace

void Show4BGR(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, false); }
void Show4BGR2(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, true); }

void ClearScreenErg()
{
    hemora::Proc p("[mod_astm] Sub ClearScreenErg()");
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    if (!s) return;
    p(1, [&] {
        if (gAstmRhfoDetailShown == 0)
            for (int r = 0; r < 6; ++r) s->setRhFormulaReading(r, QString());
    });
    p(2, [&] {
        for (int c = 0; c < 15; ++c) s->setScreeningReading(c, QString());
    });
}

bool FirstReading(const QString& sPNR, const QString& sAUFNAHME, hemora::db::Database& db1)
{
    bool first = Module7::BGRErsteingabe(sPNR, sAUFNAHME, db1);
    if (hemora::settings::integer(QStringLiteral("ASTM_CHECK_ROHDATA4ERSTEINGABE")) == 1)
        first = Module7::BGREingabeID4ASTM_bei_0001(sPNR, sAUFNAHME, db1);
    if (sAUFNAHME != QLatin1String("0001")) first = false;
    if ((hemora::settings::integer(QStringLiteral("CHECKPAT4SGPDETAIL")) == 1 ||
         hemora::settings::integer(QStringLiteral("BGR_LANG4AUTOMAT")) == 1) &&
        Module7::IsDoppelbestimmung(sPNR, sAUFNAHME, db1))
        first = Module7::BGRErsteingabe(sPNR, sAUFNAHME, db1);
    return first;
}

std::pair<QString, QString> BgrTestCondition(bool firstReading)
{
    if (astmMode() != 3)
        return {QStringLiteral("HEMORATEST LIKE ?"), QStringLiteral("BG") + hemora::settings::text(QStringLiteral("SQL_DELI1"))};
    const bool child = hemora::gPatIsChild == -1;
    if (firstReading) return {QStringLiteral("HEMORATEST = ?"), child ? QStringLiteral("BGRNB") : QStringLiteral("BGR")};
    return {QStringLiteral("HEMORATEST = ?"), child ? QStringLiteral("BGRNB2") : QStringLiteral("BGR2")};
}

void LoadResult4BGR(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub LoadResult4BGR(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)",
                   {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"okay", okay}, {"db1", hemora::objParam}});
    bool first = false;
    p(2, [&] { first = FirstReading(sPNR, sAUFNAHME, db1); });
    if (p.left()) return;
    const auto [condition, test] = BgrTestCondition(first);
    LookupRequest request;
    request.testCondition = {{condition, {test}}};
    ChosenSample chosen;
    CASTMResultDetails HemoraResults, ResultCollection;
    const bool mapped = LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults, &ResultCollection);
    if (p.left() || ResultCollection.Count() == 0) return;
    const long posBgr = hemora::settings::integer(QStringLiteral("ASTM_POS_BGR"));
    const long posSgp = hemora::settings::integer(QStringLiteral("ASTM_POS_SGPBGR"));
    if (posBgr >= 0 && posSgp >= 0) {
        bool same = false;
        p(5, [&] {
            // A position outside the result goes to the error handler; going on refuses the result.
            const auto at = [&](long pos) {
                if (pos < 1 || pos > ResultCollection.Count()) throw hemora::HemoraError(hemora::err::SubscriptOutOfRange);
                return ResultCollection.Item(int(pos))->Result;
            };
            same = at(posBgr) == at(posSgp);
        });
        if (p.left()) return;
        if (!same) {
            okay = false;
            platform::MsgBox(QStringLiteral("Es werden keine Werte angezeigt, da BGR und SGP-BGR unterschiedlich sind"),
                             platform::vbCritical, QStringLiteral("Load ASTM Results"));
        }
    }
    if (p.left() || !mapped || !okay) return;
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    p(6, [&] {
        if (!s) return;
        s->ClearASTMVAR();
        s->ClearASTMVARRHFO();
        s->setAstmSample(IBgrAnalysisScreen::AstmSet::Bgr, {sPNR, chosen.aufnahme, chosen.hemoraTest, chosen.kisnr, chosen.wannein});
        if (astmMode() != 3) {
            Show4BGR(HemoraResults, okay);
            return;
        }
        const QString& t = chosen.hemoraTest;
        if (first && (t == QLatin1String("BGR") || t == QLatin1String("BGRNB") || t == QLatin1String("BGRO50"))) {
            Show4BGR(HemoraResults, okay);
        } else if (!first) {
            Show4BGR2(HemoraResults, okay);
        }
        // The Rh-formula, AB0, serum counter-check, ABD and antibody-screening results of the
        // same work, and the known-group display, are not taken over yet: the user enters them.
        hemora::screens::showNotAvailable(QStringLiteral("Weitere Automaten-Ergebnisse"));
    });
}

}  // namespace mod_astm
