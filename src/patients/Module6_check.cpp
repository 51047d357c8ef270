// The input checks of the admission screen before an admission is stored.
#include "patients/Module6_admission.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_store.h"
#include "platform/Platform.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;
using vb::trim;

namespace {


// Under 50 by the year numbers alone; a birth date whose last four characters are no number gives
// the year 0, so never under 50.
bool checkUnderFifty(const QString& birth)
{
    const QString year = birth.right(4);
    bool digits = !year.isEmpty();
    for (QChar c : year) digits = digits && c.isDigit();
    return clock::today().year() - (digits ? year.toInt() : 0) < 50;
}

}  // namespace

long countOf(const QString& text)
{
    const QString t = trim(text);
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) negative = t.at(i++) == QLatin1Char('-');
    long n = 0;
    for (; i < t.size() && t.at(i).isDigit() && n < 1000000; ++i) n = n * 10 + t.at(i).digitValue();
    return negative ? -n : n;
}

void eingabe_Check(short& ok, QString& bgr, QString& patinfo, QString& konsinfo)
{
    Proc p("[Module6] Sub eingabe_Check(ok As Integer, bgr As String)", {{"ok", static_cast<int>(ok)}, {"bgr", bgr}});
    // A check that did not run to its end has not passed: the admission is not stored.
    struct FailClosed {
        const Proc& p;
        short& ok;
        ~FailClosed()
        {
            if (p.outcome() != Proc::Completed) ok = 1;
        }
    } failClosed{p, ok};
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    if (p.left()) return;
    enum Kind { Critical = platform::vbCritical, Warning = platform::vbExclamation, Plain = platform::vbOKOnly };
    const auto fail = [&](const QString& text, Kind kind) {
        platform::MsgBox(text, kind);
        ok = 1;
    };
    const auto failField = [&](const QString& text, S::Field f) {
        fail(text, Plain);
        s->focusField(f);
    };
    const auto failList = [&](const QString& text, S::List l) {
        fail(text, Plain);
        s->focusList(l);
    };
    const QString m1 = QStringLiteral("Sie müssen den Vornamen des Patienten eingeben!");
    const QString m2 = QStringLiteral("Sie haben für den Patienten kein Geburtsdatum angegeben!\n\rDies ist aber unbedingt notwendig!\n\r");
    const auto shown = [&](S::Panel panel) { return s->isPanelVisible(panel); };
    const auto empty = [&](S::Field f) { return trim(s->fieldText(f)).isEmpty(); };
    const bool excused = gAdmEmergency != 0 || gPatIsChild != 0;

    // Emergency entry in acute issue: the blood group completed to its stored layout.
    p(2, [&] {
        if (gAcuteIssueMode != -1 || !(shown(S::Panel::PicNeuaufnahme) || shown(S::Panel::FrameBgrAkut))) return;
        const QString formula = s->emergencyValue(S::Emergency::vlxRhC1) + s->emergencyValue(S::Emergency::vlxRhD_1_m1) +
                                s->emergencyValue(S::Emergency::vlxRhE1);
        const QString kellText = s->emergencyValue(S::Emergency::vlxPosNegNT2);
        const short kell = kellText == QLatin1String("negativ") ? 1 : kellText == QLatin1String("positiv") ? -1 : 0;
        if (trim(bgr).size() < 3) {
            fail(QStringLiteral("Sie müssen eine Blutgruppe eingeben!"), Critical);
            return;
        }
        service(lookupServices().makePatbgr, "makePatbgr")(bgr, formula, kell);
        if (!excused && empty(S::Field::vorname) && !shown(S::Panel::PicPatN2)) fail(m1, Critical);
        if (ok == 0 && trim(s->fieldText(S::Field::TGebdat)).size() < 8 && !shown(S::Panel::PicPatN2)) fail(m2, Warning);
    });
    // The entered blood group against the stored one, whatever the admission number: a known
    // patient's stored group is never replaced by a differing emergency entry.
    p(3, [&] {
        if (!shown(S::Panel::FrameBgrAkut) || ok != 0 || shown(S::Panel::PicNeuaufnahme) ||
            trim(s->knownPatient(S::Known::BloodGroup)).isEmpty())
            return;
        QString abo, rh, formula, kell, storedAbo, storedRh, storedFormula, storedKell;
        Module7::get_bgr_rh_rhform_kell(bgr, abo, rh, formula, kell);
        Module7::get_bgr_rh_rhform_kell(trim(s->knownPatient(S::Known::BloodGroup)), storedAbo, storedRh, storedFormula,
                                        storedKell);
        if (abo + rh != storedAbo + storedRh)
            fail(QStringLiteral("Die eingegebene Blutgruppe + Rhesusfaktor stimmt nicht mit der vorhandenen Blutgruppe überein!"),
                 Critical);
        else if (!trim(formula).isEmpty() && !trim(storedFormula).isEmpty() && formula != storedFormula)
            fail(QStringLiteral("Die eingegebene Rhesusformel stimmt nicht mit der vorhandenen überein!"), Critical);
        if (!trim(kell).isEmpty() && !trim(storedKell).isEmpty() && kell != storedKell)
            fail(QStringLiteral("Die eingegebene KELL stimmt nicht mit der vorhandenen überein!"), Critical);
    });
    if (ok != 0) return;
    const bool isNew = shown(S::Panel::PicNeuaufnahme);
    // The patient line and the new patient's data.
    p(4, [&] {
        const QString searched = trim(s->fieldText(S::Field::Tname)) + QLatin1Char(' ') + trim(s->fieldText(S::Field::TVname));
        if (isNew && empty(S::Field::vorname) && !excused) fail(m1, Critical);
        else patinfo = searched;
        if (isNew && ok == 0 && trim(s->fieldText(S::Field::TGebdat)).size() < 8) fail(m2, Warning);
        else patinfo += QLatin1Char(' ') + trim(s->fieldText(S::Field::TGebdat));
    });
    // Kell-positive units are not for women under 50.
    p(5, [&] {
        const bool kellPositive = s->boxState(S::Box::Kell_Positiv_Chk) == 1;
        const QString m7 = QStringLiteral("Kell-Positiv ist für Frauen unter 50 nicht erlaubt!");
        if (isNew && ok == 0) {
            const bool notMale = s->boxState(S::Box::OptionGeschlecht_1) == 1 || s->boxState(S::Box::OptionGeschlecht_2) == 1;
            if (checkUnderFifty(s->fieldText(S::Field::TGebdat)) && kellPositive && notMale) fail(m7, Warning);
        } else if (ok == 0) {
            const QString birth = s->knownPatient(S::Known::BirthDate);
            if (checkUnderFifty(birth) && kellPositive && trim(s->knownPatient(S::Known::Sex)) != QLatin1String("M"))
                fail(m7, Warning);
            patinfo = trim(s->knownPatient(S::Known::Name)) + QLatin1Char(' ') + trim(s->knownPatient(S::Known::FirstName)) +
                      QLatin1Char(' ') + trim(birth);
        }
    });
    // Units and product.
    p(6, [&] {
        const QString count = s->fieldText(S::Field::TKonsanzahl);
        const QString product = trim(s->listText(S::List::ComboBart));
        const long n = countOf(count);
        if (ok == 0 && !trim(count).isEmpty() && n > 0 && product.isEmpty())
            failList(QStringLiteral("Sie haben eine Konservenanzahl aber keine Blutart eingegeben!"), S::List::ComboBart);
        if (ok == 0 && !product.isEmpty() && (trim(count).isEmpty() || n == 0))
            failField(QStringLiteral("Sie haben eine Blutart aber keine Konservenanzahl eingegeben!"), S::Field::TKonsanzahl);
        if (settings::integer("CHECK_OPDATUM") == 1 && !trim(count).isEmpty() && empty(S::Field::Text1))
            failField(QStringLiteral("Sie haben kein OPINFO eingegeben!"), S::Field::Text1);
        if (ok == 0 && n > 0 && !trim(count).isEmpty() && !product.isEmpty())
            konsinfo = QStringLiteral("Konserven in Bearbeitung = ") + trim(count) + QStringLiteral(" Stück ") + product;
    });
    // Physician and ward.
    p(7, [&] {
        if (settings::integer("CHECK_ARZT_PATIENTENERFASSUNG") == 1 && empty(S::Field::Arzt_0) && gPatIsChild == 0)
            failField(QStringLiteral("Sie haben keinen ARZT eingegeben!"), S::Field::Arzt_0);
        if (ok == 0 && trim(s->listText(S::List::ComboStat)).isEmpty())
            failList(QStringLiteral("Sie haben keine Station eingegeben!"), S::List::ComboStat);
        if (settings::integer("ANFORDERNDER_ARZT_CHECK") == 1 && empty(S::Field::Arzt_0) &&
            shown(S::Panel::FrameKonservenanforderung))
            failField(QStringLiteral("Sie müssen den anfordernden Arzt eingegeben!"), S::Field::Arzt_0);
    });
}

}  // namespace Module6
