// A further admission of a known patient: the proposal of the next admission number and the screen
// prepared with the patient's history, notices and presets.
#include "patients/Module6_admission.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_kis.h"
#include "platform/Platform.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;

namespace {


// The leading number of a text; 0 without one.
long leadingNumber(const QString& text)
{
    const QString t = vb::trim(text);
    qsizetype n = 0;
    while (n < t.size() && n < 9 && t.at(n).isDigit()) ++n;
    return n == 0 ? 0 : t.left(n).toLong();
}

}  // namespace

QString highestAdmission(const QString& pnr, Database& db1)
{
    // Every row, active or not: a number once used stays used.
    const db::Recordset rs = db1.query(QStringLiteral("SELECT AUFNAHME FROM patdat WHERE pnr = ?"), {pnr});
    QString best;
    long bestNumber = -1;
    for (const auto& r : rs.rows()) {
        const QString a = r.value(0).isNull() ? QStringLiteral("") : r.value(0).toString();
        const long n = leadingNumber(a);
        if (n > bestNumber) {
            bestNumber = n;
            best = a;
        }
    }
    return best;
}

QString nextAdmissionNumber(const QString& aufnahme)
{
    const long next = leadingNumber(aufnahme) + 1;
    // Four digits: a fifth would start again at "0000" and repeat an admission number.
    if (next > 9999) throw HemoraError(err::Overflow, QStringLiteral("Keine freie Aufnahmenummer mehr nach ") + aufnahme);
    return (QStringLiteral("000") + QString::number(next)).right(4);
}

void mehrfachaufnahme(const QString& vonwo, QString& bgr, Database& db1)
{
    Proc p("[Module6] Sub mehrfachaufnahme(vonwo As String, bgr As String, db1 As Database)",
           {{"bgr", bgr}, {"vonwo", vonwo}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    // No crossmatch-sample time of an earlier patient may reach this admission.
    p(2, [&] { s->sKreuzblutBis() = QStringLiteral("0"); });
    p(3, [&] {
        if (settings::integer("KREUZBLUT") > 0) {
            s->setBoxVisible(S::Box::Ch_Kreuzblut, true);
            s->setBoxState(S::Box::Ch_Kreuzblut, 0);
        }
    });
    QString pnr;
    const bool kis = vonwo == QLatin1String("KIS");
    // No marked patient: the read fails and nothing of an admission starts.
    p.guard(4, [&] {
        pnr = kis ? vb::trim(s->matchingPatientCell(QStringLiteral("PNR"))) : s->patientListCell(QStringLiteral("PNR"));
    });
    // From the hospital: only the row the takeover decided is the patient; nothing of the case starts
    // on any other.
    std::optional<person::Taken> who;
    if (kis) {
        who = s->taken();
        if (!who || who->pnr() != pnr) {
            platform::MsgBox(QStringLiteral("Patient ") + pnr + QStringLiteral(" ist nicht der Patient des KIS-Falls ") +
                                 vb::trim(s->caption(S::Caption::Lkismac20)) + QStringLiteral(" (LIC ") +
                                 vb::trim(s->caption(S::Caption::Lkislic)) + QStringLiteral("): es wird keine Aufnahme begonnen."),
                             platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
            return;
        }
    }
    QString birth;
    p(5, [&] {
        QString name, first, gebdat, sex, patbgr, svnr, dvnr1, intpst;
        short none = 0;
        Module7::get_patstamm_info(pnr, name, first, birth, gebdat, sex, patbgr, svnr, dvnr1, intpst, db1, none);
        bgr = none != 0 ? QString() : patbgr;
    });
    // Hospital-system data: the identity of the hospital system against the marked local patient.
    if (kis) kis_abgleich(p, *s, *who, birth, db1);
    // The screen's entry state.
    p(8, [&] {
        s->setGridVisible(S::Grid::SSDBGrid_RB, false);
        s->setPanelVisible(S::Panel::FrameAnalysen, true);
        s->setPanelVisible(S::Panel::FrameBgrAkut, false);
        s->setTabEnabled(2, true);
        s->setTabEnabled(1, true);
        s->setTabEnabled(0, false);
        for (S::Button b : {S::Button::CSuchen, S::Button::CAufnehmen, S::Button::CNeuaufnahme, S::Button::CBefDru})
            s->setButtonEnabled(b, false);
        for (S::Caption c : {S::Caption::LabelInfo, S::Caption::Label24, S::Caption::LIntAnm, S::Caption::lblEigenblut,
                             S::Caption::LblKonserveAusgegeben})
            s->setCaption(c, QString());
    });
    p(9, [&] {
        s->setBoxEnabled(S::Box::C_E_BLUT_SPENDE, settings::integer("E_BLUT_SPENDE") != 0);
        applyAutologousVisibility(*s);
        for (S::Box b : {S::Box::C_E_BLUT_SPENDE, S::Box::ChK_Thrombo_funktion, S::Box::Chk_HEPA}) s->setBoxState(b, 0);
    });
    p(10, [&] {
        if (gAcuteIssueMode == 0) return;
        s->setTabEnabled(1, false);
        s->setPanelEnabled(S::Panel::PicPatN2, true);
        s->setBoxVisible(S::Box::C_E_BLUT_SPENDE, false);
        s->setButtonVisible(S::Button::Command1, true);
        s->setButtonEnabled(S::Button::Command1, true);
    });
    QString shown;
    p(11, [&] { PATSTAMM_INFO(vonwo, pnr, shown, db1); });
    // The proposal: the next number after the highest admission the patient has, whatever the
    // blood group shows, so no admission's requests, units and findings are ever taken over by a
    // new one; past "9999" no number is free, and the admission goes no further.
    p.guard(12, [&] {
        s->setButtonEnabled(S::Button::CWeiter, false);
        // The previous patient's proposal and day number must not stay on the screen.
        s->setCaption(S::Caption::LAufnahme, QStringLiteral("Aufnahme"));
        s->setCaption(S::Caption::Label7, QString());
        s->setPanelVisible(S::Panel::Frame1, false);
        const QString last = highestAdmission(pnr, db1);
        if (last.isNull()) return;
        s->setCaption(S::Caption::LAufnahme, nextAdmissionNumber(last));
        const QVariant day = db1.scalar(QStringLiteral("SELECT tagesnumm FROM patdat WHERE pnr = ? AND AUFNAHME = ? ORDER BY aktiv, Wannein DESC"),
                                        {pnr, last})
                                 .value_or(QVariant());
        if (settings::integer("PAT_LFDNR") == 1 && !day.isNull() && !vb::trim(day.toString()).isEmpty()) {
            s->setPanelVisible(S::Panel::Frame1, true);
            s->setCaption(S::Caption::Label7, day.toString());
            s->setBoxState(S::Box::C_auftrag, 0);
        }
    });
    p.guard(13, [&] {
        for (int r = 0; r < s->gridRowCount(S::Grid::PatEinGrid); ++r)
            if (s->gridRow(S::Grid::PatEinGrid, r).cell(QStringLiteral("PNR")) == pnr &&
                leadingNumber(s->caption(S::Caption::LAufnahme)) <= 1)
                s->setCaption(S::Caption::LAufnahme, nextAdmissionNumber(QStringLiteral("0001")));
    });
    p.guard(14, [&] {
        platform::DoEvents();
        db::Recordset rs = db1.query(QStringLiteral("SELECT AUFNAHME FROM verabr_k WHERE pnr = ? ORDER BY AUFNAHME"), {pnr});
        if (rs.rows().empty()) return;
        rs.MoveLast();
        const QString last = rs.text(QStringLiteral("AUFNAHME"));
        if (leadingNumber(last) >= leadingNumber(s->caption(S::Caption::LAufnahme)))
            s->setCaption(S::Caption::LAufnahme, nextAdmissionNumber(last));
    });
    p(15, [&] {
        if (s->caption(S::Caption::LAufnahme) == QLatin1String("Aufnahme")) s->setCaption(S::Caption::LAufnahme, QStringLiteral("0001"));
    });
    p(16, [&] { reset_patientendaten(); });
    p(17, [&] {
        if (!kis_history(*s, vonwo, pnr, db1)) Info_daten(pnr, QString(), db1);
    });
    p(18, [&] {
        const auto n = db1.scalar(QStringLiteral("SELECT COUNT(*) FROM Ak_anm WHERE pnr = ? AND aktiv = -1"), {pnr});
        if (n && n->toLongLong() > 0)
            s->setCaption(S::Caption::LabelInfo, s->caption(S::Caption::LabelInfo) + QStringLiteral(" AK-Anmerkungen gefunden!"));
    });
    p(19, [&] {
        s->setPanelVisible(S::Panel::PicPatN2, true);
        applyAutologousVisibility(*s);
        s->setButtonVisible(S::Button::Command1, true);
        s->setButtonEnabled(S::Button::Command1, true);
        s->setPanelVisible(S::Panel::PicNeuaufnahme, false);
    });
    p(20, [&] {
        if (gAcuteIssueMode != 0) akut_tab2(QStringLiteral("KEINE NEUAUFNAHME"), bgr);
    });
    p(21, [&] {
        if (kis) kis_entry_fields(*s, db1);
    });
    p(23, [&] {
        const auto offer = [&](S::Box box, bool on) {
            s->setBoxEnabled(box, on);
            s->setBoxVisible(box, on);
        };
        offer(S::Box::Rhesus, settings::integer("RHFORMEL") == 1);
        offer(S::Box::Antigen_Konserven, settings::integer("AK4KONS") == 1);
        const std::pair<S::Box, const char*> byText[] = {
            {S::Box::C_IGG_Subklassen, "IGG_SUBKLASSEN"}, {S::Box::C_DU_SUCHE, "DU_SUCHE"}, {S::Box::C_DU_BEST, "DU_BESTIMMUNG"}};
        for (const auto& [box, key] : byText) {
            const QString caption = vb::trim(settings::text(QString::fromLatin1(key)));
            if (!caption.isEmpty()) s->setBoxCaption(box, caption);
            offer(box, !caption.isEmpty());
        }
        for (S::Box b : {S::Box::Rhesus, S::Box::Antigen_Konserven, S::Box::C_IGG_Subklassen, S::Box::C_DU_SUCHE, S::Box::C_DU_BEST})
            s->setBoxState(b, 0);
        s->setCurrentTab(2);
        s->setButtonEnabled(S::Button::CWeiter, true);
        s->focusList(S::List::ComboStat);
    });
    p(22, [&] { kis_lab_values(*s, db1); });
    p(24, [&] {
        s->setButtonEnabled(S::Button::Command_MUKI, false);
        s->setButtonVisible(S::Button::Command_MUKI, false);
        if (settings::integer("MUKI") != 1) return;
        const auto n = db1.scalar(
            QStringLiteral("SELECT COUNT(*) FROM muki WHERE (pnrki = ? OR pnrmu = ?) AND aktiv = -1"), {pnr, pnr});
        const bool linked = n && n->toLongLong() > 0;
        s->setButtonEnabled(S::Button::Command_MUKI, linked);
        s->setButtonVisible(S::Button::Command_MUKI, linked);
    });
    p(25, [&] {
        if (s->caption(S::Caption::LAufnahme) != QLatin1String("0001")) {
            s->setBoxState(S::Box::C_AK_scr, settings::integer("AK_SCR_VALUE") == 1 ? 1 : 0);
            s->setBoxState(S::Box::ChBgrBest, 0);
        }
    });
    p(26, [&] {
        Module8::kind_check(birth);
        if (gPatIsChild == -1 && settings::integer("KIND_NOAKSCREE") == 1) s->setBoxState(S::Box::C_AK_scr, 0);
    });
    p(27, [&] {
        if (gAdmFromKisLocal == -1 && s->boxState(S::Box::ChBgrBest) != 1) s->setBoxState(S::Box::ChBgrBest, 1);
        gAdmFromKisLocal = 0;
    });
    p(28, [] { platform::DoEvents(); });
}

}  // namespace Module6
