// "&Weiter" of the admission screen: the sample-data and input checks, the lab values, the store of
// the admission and the follow-ups, then the screen emptied for the next patient.
#include "patients/frmPateinneux1.h"

#include "core/MainMenu.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module9.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_admission.h"
#include "patients/Module6_store.h"
#include "platform/Platform.h"

#include <QComboBox>

namespace hemora {

void frmPateinneux1::focusList(List l)
{
    QComboBox* c = combo(l);
    if (!c->isHidden() && c->isEnabled()) c->setFocus(Qt::OtherFocusReason);
}

IAdmissionScreen::CommitOutcome frmPateinneux1::commit()
{
    Proc p("[frmPateinneux1] Sub CWeiter_Click()");
    QString abDat, abZeit, hb, thrombo;
    bool refused = false;
    // A wrong or missing sample value: its message (no icon, the program's title), the focus in
    // its field, nothing stored.
    const auto refuse = [&](const QString& text, Field f) {
        platform::MsgBox(text, platform::vbOKOnly);
        focusField(f);
        refused = true;
    };
    p(1, [&] {
        if (settings::integer("PATAUF_ABDATUM_PFLICHT") == 1 && vb::rtrim(fieldText(Field::txtAbDat)).isEmpty())
            refuse(QStringLiteral("Abnahmedatum ist ein Pflichtfeld"), Field::txtAbDat);
    });
    if (refused) return CommitOutcome::Refused;
    p(2, [&] {
        if (settings::integer("PATAUF_ABZEIT_PFLICHT") == 1 && vb::rtrim(fieldText(Field::txtAbZeit)).isEmpty())
            refuse(QStringLiteral("Abnahmezeit ist ein Pflichtfeld"), Field::txtAbZeit);
    });
    if (refused) return CommitOutcome::Refused;
    p(3, [&] {
        abDat = vb::rtrim(fieldText(Field::txtAbDat));
        if (!abDat.isEmpty() && !mod_tools::validate_ddmmyyyy(abDat))
            refuse(QStringLiteral("Kein korrektes Datumsformat bei Abnahmedatum"), Field::txtAbDat);
    });
    if (refused) return CommitOutcome::Refused;
    p(4, [&] {
        // The time as typed: a trailing blank is no time.
        abZeit = vb::rtrim(fieldText(Field::txtAbZeit));
        if (!abZeit.isEmpty() && !mod_tools::validate_hhmm(fieldText(Field::txtAbZeit)))
            refuse(QStringLiteral("Kein korrektes Zeitformat bei Abnahmezeit"), Field::txtAbZeit);
    });
    if (refused) return CommitOutcome::Refused;
    p(5, [&] {
        hb = vb::rtrim(fieldText(Field::txtHb));
        if (!hb.isEmpty() && !mod_tools::validate_kommastellen(hb, 1))
            refuse(QStringLiteral("Kein korrektes Zahlenformat bei Eingabe Hb !! "), Field::txtHb);
        thrombo = vb::rtrim(fieldText(Field::txtThrombo));
    });
    if (refused) return CommitOutcome::Refused;
    if (p.left()) return CommitOutcome::Failed;

    Module6::CommitRun run;
    short ok = 0;
    p(6, [&] {
        gBgrFirstResultDone = 0;
        ok = 0;
    });
    p(7, [&] {
        gAdmAufnahme = caption(Caption::LAufnahme);
        gAdmPnr = isPanelVisible(Panel::PicPatN2) ? knownPatient(Known::PatientNumber) : caption(Caption::LPnr);
        run.pnr = gAdmPnr;
        run.aufnahme = gAdmAufnahme;
    });
    p(8, [&] { Module6::eingabe_Check(ok, sBgrAkut_, run.patinfo, run.konsinfo); });
    // An order extension takes the hospital-system number of the latest visit that has one.
    p(9, [&] {
        if (boxState(Box::C_auftrag) != 1 || !vb::trim(caption(Caption::tkisnr3)).isEmpty()) return;
        const db::Recordset rs = db_.query(
            QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY Aufnahme, Wannein"), {gAdmPnr});
        for (int i = rs.RecordCount() - 1; i >= 0; --i) {
            const QVariant kisnr = rs.rows().at(static_cast<size_t>(i)).at(0);
            if (kisnr.isNull() || vb::trim(kisnr.toString()).isEmpty()) continue;
            setCaption(Caption::tkisnr3, vb::trim(kisnr.toString()));
            break;
        }
    });
    if (p.left()) return CommitOutcome::Failed;
    if (ok != 0) return CommitOutcome::Refused;

    const auto busy = [&](bool on) {
        if (on) Module2::SetHourglass(this);
        else Module2::ResetHourglass(this);
        for (Button b : {Button::CWeiter, Button::CAbbrPatDat, Button::Command1}) setButtonEnabled(b, !on);
    };
    p(12, [&] { busy(true); });
    short abbruch = 0;
    bool stored = false;
    std::optional<person::Taken> storedAs;
    p(13, [&] {
        stored = Module6::datawrite(sBgrAkut_, sKreuzblutBis_, hb, thrombo, abDat, abZeit, caption(Caption::AK_TXT), abbruch, db_,
                                    &storedAs);
    });
    if (!stored) {
        // Nothing of the admission was stored: the entries stay for another try.
        busy(false);
        return abbruch == -1 ? CommitOutcome::Cancelled : CommitOutcome::Failed;
    }
    // The store may have drawn another admission number than the one shown: the follow-ups take
    // the number stored.
    gAdmAufnahme = caption(Caption::LAufnahme);
    run.aufnahme = gAdmAufnahme;
    // The admission stands: each follow-up reports its own failure and the commit goes on.
    p(14, [&] {
        if (settings::integer("SAP_ANFORDERUNG") == 1 && storedAs) Module6::Write2SAPOrder(*storedAs, gAdmAufnahme, sapLines(), db_);
    });
    p(15, [&] { Module6::ClearSAPOrderIDS(); });
    p(16, [&] { Module6::mailToStation(run, db_); });
    p(17, [&] { Module6::instrumentOrders(run, db_); });
    p(18, [&] { Module6::autologousFollowUps(run, db_); });
    p(19, [&] { Module6::analysisRequestsAndWorkList(run, db_); });
    p(20, [&] { Module6::unitRequestFollowUps(run, db_); });
    p(21, [&] {
        Module2::ResetHourglass(this);
        setButtonEnabled(Button::CWeiter, true);
        setButtonEnabled(Button::CAbbrPatDat, true);
    });
    p(22, [&] { resetScreen(false); });
    return CommitOutcome::Stored;
}

}  // namespace hemora
