// Blood-group and result entries: the Rh formula rules, the analysis result text, the stored unit
// form and the three-state result fields.
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "data/Module8_common.h"

#include "core/Proc.h"
#include "platform/Platform.h"

using namespace hemora;
using Module8::common::warn;

namespace {


void stepThreeStates(QString& value)
{
    if (hemora::vb::trim(value).isEmpty()) value = QStringLiteral("negativ");
    else if (value == QLatin1String("negativ")) value = QStringLiteral("positiv");
    else value = QString(7, QLatin1Char(' '));
}

}  // namespace

namespace Module8 {

void rh_form_check(QString& txt, short& testrh, const QString& BGR, const QString& VONWO)
{
    Proc p("[Module8] Sub rh_form_check(txt As Variant, testrh As Variant, BGR As Variant, VONWO As Variant)",
           {{"txt", txt}, {"testrh", int(testrh)}, {"BGR", BGR}, {"VONWO", VONWO}});
    p(1, [&] {
        const QString f = hemora::vb::trim(txt);
        const QString sign = BGR.mid(2, 1);
        const QString dPair = txt.mid(2, 2);
        auto setD = [&](const char* pair) { txt = txt.left(2) + QLatin1String(pair) + txt.mid(4); };
        if (f.size() != 6 && !f.isEmpty()) {
            warn(QStringLiteral("Die Rhesusformel muß 6 Zeichen oder 0 Zeichen lang sein!"));
            testrh = 1;
        } else if (hemora::vb::trim(BGR).size() < 3) {
            warn(QStringLiteral("Die Blutgruppe + Rh muß mindestens 3 Zeichen lang sein!"));
            testrh = 1;
        } else if (f.isEmpty()) {
            testrh = 0;
        } else if (lookups::ucase(txt.left(2)) != QLatin1String("CC")) {
            warn(QStringLiteral("Die ersten zwei Zeichen der Rhesusformel sind falsch (nur <CC> erlaubt)!"));
            txt = QStringLiteral("CC") + txt.right(4);
            testrh = 1;
        } else if (lookups::ucase(txt.mid(4, 2)) != QLatin1String("EE")) {
            warn(QStringLiteral("Die letzten zwei Zeichen der Rhesusformel sind falsch (nur <EE> erlaubt)!"));
            txt = txt.left(4) + QStringLiteral("EE");
            testrh = 1;
        } else if (sign == QLatin1String("-")) {
            static const QStringList patient = {"dd", "Du", "Dw", "D6", "Dp"};
            if (VONWO == QLatin1String("PATI") && !patient.contains(dPair)) {
                warn(QStringLiteral("Die mittleren zwei Zeichen der Rhesusformel bei Patienten sind falsch (bei "
                                    "negativer Blutgruppe ist nur <dd> oder <Du> erlaubt)!"));
                setD("dd");
                testrh = 1;
            } else if (VONWO == QLatin1String("KONS") && dPair != QLatin1String("dd")) {
                setD("dd");
                testrh = 0;
            }
        } else if (sign == QLatin1String("+")) {
            static const QStringList unit = {"D.", "Du", "Dw", "D6"};
            if (VONWO == QLatin1String("KONS") && !unit.contains(dPair)) {
                warn(QStringLiteral("Die mittleren zwei Zeichen der Rhesusformel bei Konserven sind falsch (bei "
                                    "positiver Blutgruppe ist nur <D.> oder <Du> erlaubt)!"));
                setD("D.");
                testrh = 1;
            } else if (VONWO == QLatin1String("PATI") && dPair != QLatin1String("D.")) {
                setD("D.");
                testrh = 0;
            }
        }
        txt = hemora::vb::trim(txt);
    });
}

void bgr_ergebnis_check(const QString& bgt, const QString& rht, const QString& tcc, const QString& tdd,
                        const QString& tee, const QString& KELL, QString& lbldo)
{
    Proc p("[Module8] Sub bgr_ergebnis_check(bgt As String, rht As String, tcc As String, tdd As String, tee As "
           "String, KELL As String, lbldo As String)",
           {{"bgt", bgt}, {"rht", rht}, {"tcc", tcc}, {"tdd", tdd}, {"tee", tee}, {"KELL", KELL}, {"lbldo", lbldo}});
    p(1, [&] {
        lbldo = bgt + rht;
        if (!hemora::vb::trim(tcc).isEmpty() && !hemora::vb::trim(tdd).isEmpty() && !hemora::vb::trim(tee).isEmpty())
            lbldo += (tcc + tdd + tee + QString(7, QLatin1Char(' '))).left(9);
        if (hemora::vb::trim(KELL).size() >= 7) lbldo += QStringLiteral(" Kell ") + KELL;
    });
}

void check_to_kell(const QString& BGR, QString& bgrret)
{
    Proc p("[Module8] Sub check_to_kell(BGR As String, bgrret As String)", {{"BGR", BGR}, {"bgrret", bgrret}});
    p(1, [&] {
        const QString s = hemora::vb::trim(BGR);
        const QString head = s.left(3);
        const QString formula = s.mid(3, 1).toUpper() == QLatin1String("C") ? s.mid(3, 7) : QString();
        QString kell;
        if (BGR.right(7) == QLatin1String("negativ") || (s.size() > 3 && s.endsWith(QLatin1Char('-'))))
            kell = QStringLiteral("-");
        else if (BGR.right(7) == QLatin1String("positiv") || (s.size() > 3 && s.endsWith(QLatin1Char('+'))))
            kell = QStringLiteral("+");
        bgrret = head + (formula + QString(10, QLatin1Char(' '))).left(9) + kell;
    });
}

void textkell_check(QString& Textkell)
{
    Proc p("[Module8] Sub textkell_check(Textkell As String)", {{"Textkell", Textkell}});
    p(1, [&] { stepThreeStates(Textkell); });
}

void ak_screening_check(QString& ak_screening)
{
    Proc p("[Module8] Sub ak_screening_check(ak_screening As String)", {{"ak_screening", ak_screening}});
    p(1, [&] { stepThreeStates(ak_screening); });
}

}  // namespace Module8
