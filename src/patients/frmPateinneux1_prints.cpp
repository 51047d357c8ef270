// The admission screen's prints: the blood-group work list in packages, its reprint, and the
// duplicates of a patient's blood-group finding.
#include "patients/frmPateinneux1.h"
#include "patients/frmPatListnew.h"

#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "patients/KisRequest.h"
#include "patients/Module6_admission.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"

#include <QPushButton>

namespace hemora {

void frmPateinneux1::CArbeitsliste_Click()
{
    Proc p("[frmPateinneux1] Private Sub CArbeitsliste_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        setButtonEnabled(Button::CArbeitsliste, false);
    });
    int rows = 0;
    p(2, [&] { rows = gridRowCount(Grid::PatEinGrid); });
    const short package = settings::integer("BGR_ARBPL_ANZAHL");
    p(3, [&] {
        if (rows < 1) return;
        if (rows < package) {
            const QString question = QStringLiteral("Es sind weniger als ") + QString::number(package) +
                                     QStringLiteral(" Einträge vorhanden. ") +
                                     QStringLiteral("Wollen Sie trotzdem einen Arbeitsplatzzettel?");
            if (platform::MsgBox(question, platform::vbQuestion | platform::vbYesNo) != platform::vbYes) return;
            short all = 0;
            Module6::arbeitsliste(all, db_);
            return;
        }
        short anzahl = package;
        Module6::arbeitsliste(anzahl, db_);
    });
    // Whatever the user chose at an error: the button comes back and the search tab is shown.
    setButtonEnabled(Button::CArbeitsliste, true);
    tab_->setCurrentIndex(0);
    Module2::ResetHourglass(this);
}

void frmPateinneux1::Command4_Click()
{
    Proc p("[frmPateinneux1] Private Sub Command4_Click()");
    p(1, [&] { service(lookupServices().bgr_anforderung_druck, "bgr_anforderung_druck")(0, 0, db_); });
}

void frmPateinneux1::CBefDru_Click()
{
    Proc p("[frmPateinneux1] Private Sub CBefDru_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        gReprintForMpa = 0;
    });
    p(2, [&] {
        setButtonEnabled(Button::CBefDru, false);
        setPanelVisible(Panel::FrameSuche, false);
        setButtonEnabled(Button::CSuchen, false);
        setButtonEnabled(Button::CNeuaufnahme, false);
    });
    QString pnr;
    // Without a marked patient there is nobody to print for.
    p.guard(3, [&] {
        if (selectedGridRow(Grid::PatDat) < 0) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
        pnr = patientListCell(QStringLiteral("PNR"));
    });
    QString aufnahme = QStringLiteral("0");
    p(4, [&] {
        QStringList wards;
        db_.forEachRow(QStringLiteral("SELECT aufnahme FROM pat_stat WHERE pnr = ? AND aktiv = -1"), {pnr},
                       [&](const QVariantList& v) { wards << (v.at(0).isNull() ? QString() : v.at(0).toString()); });
        aufnahme = patlist::highestAdmission(wards);
    });
    p(5, [&] {
        QString jobnr;
        HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, -1, 0, 3, db_);
    });
    // The search comes back whatever the user chose at an error; CBefDru waits for the next click
    // into the found patients.
    setPanelVisible(Panel::FrameSuche, true);
    setButtonEnabled(Button::CSuchen, true);
    setButtonEnabled(Button::CNeuaufnahme, true);
    Module2::ResetHourglass(this);
}

void frmPateinneux1::CBefDru2_Click()
{
    Proc p("[frmPateinneux1] Private Sub CBefDru2_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        for (Button b : {Button::CBefDru2, Button::CKISLOkal, Button::Command2, Button::Command3}) setButtonEnabled(b, false);
    });
    QString pnr;
    // The row that has the focus, not a selection.
    p.guard(2, [&] {
        const int r = currentGridRow(Grid::SSDataGrid1);
        if (r < 0) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
        pnr = gridRow(Grid::SSDataGrid1, r).cell(QStringLiteral("PNR"));
    });
    p(3, [&] {
        // The findings report takes the admission from the patient's blood-group requests.
        QString aufnahme, jobnr;
        HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, -1, 0, 3, db_);
    });
    for (Button b : {Button::Command2, Button::Command3, Button::CKISLOkal, Button::CBefDru2}) setButtonEnabled(b, true);
    if (settings::integer("BEFUND_LINDGAU") == 1) {
        setButtonEnabled(Button::CBefDru2, false);
        setButtonVisible(Button::CBefDru2, false);
    }
    Module2::ResetHourglass(this);
}

}  // namespace hemora
