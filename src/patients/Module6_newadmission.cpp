// A new patient on the admission screen: the patient number is drawn at once, the admission is
// "0001" and the screen is prepared for the patient's data and the requests.
#include "patients/Module6_admission.h"

#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_kis.h"
#include "platform/Platform.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;

namespace {


void offerByText(IAdmissionScreen& s, S::Box box, const char* key)
{
    const QString caption = vb::trim(settings::text(QString::fromLatin1(key)));
    if (!caption.isEmpty()) s.setBoxCaption(box, caption);
    s.setBoxEnabled(box, !caption.isEmpty());
    s.setBoxVisible(box, !caption.isEmpty());
}

}  // namespace

void CNeuaufnahme_sub_Click(const QString& woher, QString& bgr, Database& db1)
{
    Proc p("[Module6] Sub CNeuaufnahme_sub_Click(woher As String, bgr As String)", {{"bgr", bgr}, {"woher", woher}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    // No crossmatch-sample time of an earlier patient may reach this admission.
    p(2, [&] { s->sKreuzblutBis() = QStringLiteral("0"); });
    const bool std = woher == QLatin1String("STD");
    p(3, [&] {
        const int emergency = s->boxState(S::Box::Chk_Notfall);
        reset_patientendaten();
        s->setBoxState(S::Box::Chk_Notfall, emergency);
    });
    p(4, [&] {
        if (settings::integer("KREUZBLUT") > 0) {
            s->setBoxVisible(S::Box::Ch_Kreuzblut, true);
            s->setBoxState(S::Box::Ch_Kreuzblut, 0);
        }
    });
    QString surname;
    constexpr S::Box sexOptions[] = {S::Box::OptionGeschlecht_0, S::Box::OptionGeschlecht_1, S::Box::OptionGeschlecht_2};
    p(5, [&] {
        if (std) {
            surname = s->fieldText(S::Field::Tname);
            s->setCaption(S::Caption::LKisNr1, QString());
            s->setFieldText(S::Field::TGebdat, QString());
            s->setBoxState(S::Box::OptionGeschlecht_2, 1);
            s->setFieldTabStop(S::Field::TKisNr, true);
            s->setFieldText(S::Field::TKisNr, QString());
            s->setCaptionEnabled(S::Caption::LKisNr1, true);
            for (S::Field f : {S::Field::TGebdat, S::Field::vorname, S::Field::TSVNR}) s->setFieldEnabled(f, true);
            for (S::Box b : sexOptions) s->setBoxEnabled(b, true);
            return;
        }
        surname = s->caption(S::Caption::Lkisname);
        s->setCaption(S::Caption::LKisNr1, s->caption(S::Caption::Lkislic));
        s->setCaption(S::Caption::tkisnr3, settings::integer("GET_FROM_DUKO") == 1 ? s->fieldText(S::Field::TKisNr)
                                                                         : s->caption(S::Caption::Lkismac20));
        s->setFieldText(S::Field::TSVNR, s->hospitalPatient(S::Hospital::SvNumber));
        s->setFieldText(S::Field::TGebdat, s->caption(S::Caption::LKISGEBDAT));
        s->setFieldText(S::Field::vorname, s->caption(S::Caption::LKISVorname));
        for (S::Field f : {S::Field::TGebdat, S::Field::vorname, S::Field::TSVNR}) s->setFieldEnabled(f, false);
        s->setCaptionEnabled(S::Caption::LKisNr1, false);
        if (s->caption(S::Caption::LKISKlasse) == QLatin1String("X")) {
            s->setBoxState(S::Box::ChKlasse, 1);
            s->setFieldText(S::Field::TKlasse, QStringLiteral("S"));
        }
        const QString birthName = s->caption(S::Caption::LKISGebname);
        s->setCaption(S::Caption::L_Geburtsname, s->isCaptionVisible(S::Caption::LKISGebname) && !vb::trim(birthName).isEmpty()
                                                     ? birthName
                                                     : QString());
        if (s->isCaptionVisible(S::Caption::Lkistitel)) s->setCaption(S::Caption::L_Titel, s->caption(S::Caption::Lkistitel));
        const QString sex = s->caption(S::Caption::LKisGeschl);
        if (!vb::trim(sex).isEmpty() && (sex == QLatin1String("M") || sex == QLatin1String("W"))) {
            for (S::Box b : sexOptions) s->setBoxEnabled(b, false);
            s->setBoxState(sex == QLatin1String("M") ? S::Box::OptionGeschlecht_0 : S::Box::OptionGeschlecht_1, 1);
        }
        make_station(db1);
    });
    p(6, [&] { s->setFieldText(S::Field::Tname, surname); });
    p(7, [&] {
        s->setTabEnabled(2, true);
        s->setTabEnabled(3, false);
        s->setTabEnabled(0, false);
        s->setCurrentTab(2);
        for (S::Button b : {S::Button::CSuchen, S::Button::CAufnehmen, S::Button::CNeuaufnahme, S::Button::CBefDru})
            s->setButtonEnabled(b, false);
        s->setCaption(S::Caption::LNameNeu, s->fieldText(S::Field::Tname));
    });
    // The number is drawn now: a cancelled admission leaves a gap. Without a number nothing can be
    // stored, so the commit stays off until the reset or a start that gets one.
    bool numbered = false;
    p(8, [&] {
        QString key;
        if (s->boxState(S::Box::Chk_Notfall) == 1) key = QStringLiteral("N");
        else Module8::umlaut_chg(surname, key);
        QString number = key;
        const Proc::Outcome drawn = Proc::outcomeOf([&] { Module10::patient_nr_new(number, db1); });
        numbered = drawn == Proc::Completed && number != key;
        s->setButtonEnabled(S::Button::CWeiter, numbered);
        if (!numbered) return;
        s->setCaption(S::Caption::LAufnahme, QStringLiteral("0001"));
        s->setCaption(S::Caption::LPnr, number);
    });
    if (!numbered) return;
    const short akDefault = settings::integer("AK_SCR_DEFAULT_BEI_NEUAUFNAHME");
    p(9, [&] {
        s->setBoxState(S::Box::ChBgrBest, 1);
        for (S::Box b : {S::Box::Rhesus, S::Box::Antigen_Konserven}) {
            s->setBoxState(b, 0);
            s->setBoxEnabled(b, false);
            s->setBoxVisible(b, false);
        }
        s->setBoxState(S::Box::C_AK_scr, akDefault == 1 ? 1 : 0);
        s->setBoxEnabled(S::Box::C_AK_scr, akDefault != 1);
        offerByText(*s, S::Box::C_DU_SUCHE, "DU_SUCHE");
        offerByText(*s, S::Box::C_DU_BEST, "DU_BESTIMMUNG");
        if (settings::integer("NO_BGR_BEI_NEUAUFNAHME") == 0) {
            s->setBoxEnabled(S::Box::ChBgrBest, false);
        } else {
            s->setBoxEnabled(S::Box::ChBgrBest, true);
            s->setBoxEnabled(S::Box::C_AK_scr, true);
        }
    });
    p(10, [&] {
        s->setPanelVisible(S::Panel::PicNeuaufnahme, true);
        s->setPanelVisible(S::Panel::PicPatN2, false);
        s->setBoxEnabled(S::Box::C_E_BLUT_SPENDE, settings::integer("E_BLUT_SPENDE") != 0);
        applyAutologousVisibility(*s);
        s->setButtonVisible(S::Button::Command1, false);
        s->setBoxState(S::Box::ChK_Thrombo_funktion, 0);
        s->setBoxState(S::Box::Chk_HEPA, 0);
    });
    p(11, [&] {
        if (gAcuteIssueMode != 0) {
            akut_tab2(QStringLiteral("NEUAUFNAHME"), bgr);
            return;
        }
        s->setPanelVisible(S::Panel::FrameBgrAkut, false);
        s->setPanelVisible(S::Panel::FrameAnalysen, true);
        s->setBoxState(S::Box::ChBgrBest, 1);
        s->setBoxState(S::Box::C_AK_scr, 1);
        s->setBoxEnabled(S::Box::C_AK_scr, true);
        if (akDefault == 1) s->setBoxEnabled(S::Box::C_AK_scr, false);
    });
    p(12, [&] { s->setBoxState(S::Box::C_AK_scr, 1); });
    p(13, [&] {
        if (s->boxState(S::Box::Chkind) == 1) {
            constexpr S::Box children[] = {S::Box::Option1_0, S::Box::Option1_1, S::Box::Option1_2, S::Box::Option1_3,
                                           S::Box::Option1_4};
            for (int i = 0; i < 5; ++i)
                if (s->boxState(children[i]) == 1) s->setFieldText(S::Field::vorname, QStringLiteral("@K%1").arg(i + 1));
            if (settings::integer("KIND_NOAKSCREE") == 1) s->setBoxState(S::Box::C_AK_scr, 0);
            s->setBoxState(S::Box::CdirCoombs, 1);
            if (settings::integer("MCOOMBS_BEI_KIND") == 1) s->setBoxState(S::Box::CMonoCoombs, 1);
            s->setFieldText(S::Field::TVname, s->fieldText(S::Field::vorname));
            s->setPanelVisible(S::Panel::FrameKonservenanforderung, false);
            s->setPanelVisible(S::Panel::PictureNKind, false);
            s->setFieldEnabled(S::Field::vorname, false);
            s->focusField(S::Field::TGebdat);
        } else if (std) {
            s->setFieldEnabled(S::Field::vorname, true);
            s->focusField(S::Field::vorname);
            applyAutologousVisibility(*s);
            s->setBoxState(S::Box::C_E_BLUT_SPENDE, 0);
        }
    });
    p(14, [&] {
        if (!std) return;
        const QString first = s->fieldText(S::Field::TVname);
        if (!vb::trim(first).isEmpty()) {
            s->setFieldText(S::Field::vorname, first.toUpper());
            s->focusField(S::Field::TGebdat);
        } else {
            s->setFieldText(S::Field::vorname, QString());
        }
    });
    p(15, [&] {
        const QString birth = vb::trim(s->fieldText(S::Field::TGebdat));
        if (birth.size() > 5) Module8::kind_check(birth);
        if (gPatIsChild == 0) return;
        s->setBoxState(S::Box::CdirCoombs, 1);
        if (settings::integer("MCOOMBS_BEI_KIND") == 1) s->setBoxState(S::Box::CMonoCoombs, 1);
        s->setBoxEnabled(S::Box::C_AK_scr, true);
        s->setBoxState(S::Box::C_AK_scr, settings::integer("KIND_MIT_AKS") == 1 ? 1 : 0);
        if (settings::integer("KIND_NOAKSCREE") == 1) s->setBoxState(S::Box::C_AK_scr, 0);
    });
    // The red blood count of the case: the lab values of the hospital-system case, as for a further
    // admission.
    p(16, [&] { kis_lab_values(*s, db1); });
    p(17, [&] {
        if (settings::integer("DCT_BEI_NEUAUFNAHME") == 1) s->setBoxState(S::Box::CdirCoombs, 1);
    });
    p(18, [] { platform::DoEvents(); });
}

}  // namespace Module6
