// The further actions of the patient data window: the chosen patient handed to unit receipt or to
// a new antibody investigation, shown in the patient-data program, the mother-child display, the
// fee note, the ward transfer, and the association archive's display and cancellation.
#include "patients/frmPatListnew.h"

#include "controls/ListView.h"
#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IGoodsInScreen.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "patients/Frm_MutterKind.h"
#include "patients/PrintListWindows.h"
#include "patients/frmPatEdit1.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

QRect frmPatListnew::frameGeometryOnScreen() const
{
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    return frame->geometry();
}

void frmPatListnew::closeSelf()
{
    QWidget* frame = parentWidget() ? parentWidget() : this;
    frame->close();
}

void frmPatListnew::CAKUntersuchung_Click()
{
    Proc p("[frmPatListnew] Private Sub CAKUntersuchung_Click()");
    const bool listShown = !patdat_->isHidden() && ListView1_->selectedRow() >= 0;
    p(1, [&] {
        if (!listShown || hemora::gPatListFromKonsEin == 0) return;
        if (hemora::IGoodsInScreen* goodsIn = hemora::IGoodsInScreen::current())
            goodsIn->setAutologousPatient(rowValue(0), rowValue(kName), rowValue(kVorname), rowValue(kBgr));
    });
    p(2, [&] {
        if (!listShown || hemora::gPatListFromKonsEin != 0 || hemora::gPatListFromAntikUnt == 0) return;
        const QString pnr = rowValue(0);
        Pnr_->setText(pnr);
        // The patient's highest admission by value, over active and inactive rows alike.
        QString aufnahme = QStringLiteral("0000");
        dbPatList_.forEachRow(QStringLiteral("SELECT aufnahme FROM Patdat WHERE pnr = ?"), {vb::trim(pnr)}, [&](const QVariantList& v) {
            const QString a = v.at(0).isNull() ? QString() : v.at(0).toString();
            if (settings::readNumber(a) > settings::readNumber(aufnahme)) aufnahme = a;
        });
        Module5::ak_anforderung(pnr, aufnahme, -1, dbPatList_);
        if (settings::integer(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT")) == 1) {
            Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("MCoombs"), dbPatList_);
            Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("dCoombs"), dbPatList_);
        }
    });
    // The picker always ends here, with or without a hand-over.
    closeSelf();
}

void frmPatListnew::cmddde_Click()
{
    Proc p("[frmPatListnew] Private Sub cmddde_Click()");
    const QString program = settings::text(QStringLiteral("PAT_DATA_PROGRAM"));
    p(1, [&] { platform::DoEvents(); });
    p(2, [&] { Module10::startApp(program); });
    p(3, [&] {
        if (settings::integer(QStringLiteral("TRACE_RFC")) == 1)
            hemora::appendAnsi(platform::ProgramFile(QStringLiteral("RFC.LOG")), Module10::rfcStartEntry(program));
    });
    int r = 0;
    p(4, [&] { r = MakeConnection(2); });
    p(5, [&] {
        if (r == 0) {
            MakeConnection(0);
            return;
        }
        if (r != 282) return;
        if (Module10::startApp(program) == 0) return;
        if (MakeConnection(2) == 282) platform::MsgBox(QStringLiteral("Kann leider keine Verbindung aufbauen!"), platform::vbOKOnly);
    });
}

void frmPatListnew::Command3_Click()
{
    Proc p("[frmPatListnew] Private Sub Command3_Click()");
    p(1, [&] { Frm_MutterKind::open(QStringLiteral("ANZEIGEN"), Pnr_->text(), this); });
}

void frmPatListnew::pbHonorarnote_Click()
{
    Proc p("[frmPatListnew] Private Sub pbHonorarnote_Click()");
    bool chosen = false;
    p(1, [&] { chosen = rowChosen(); });
    if (!chosen) return;
    p(2, [&] {
        hemora::screens::requireRegistered(hemora::frmHonorarnote::Name);
        hemora::frmHonorarnote::Patient patient;
        patient.pnr = rowValue(0);
        patient.name = rowValue(kName);
        patient.vorname = rowValue(kVorname);
        patient.gebdat = rowValue(kGebdatum);
        patient.bgr = rowValue(kBgr);
        patient.geometry = frameGeometryOnScreen();
        hemora::honorarnoteOeffnen(patient);
    });
}

void frmPatListnew::pbPatedit1_Click()
{
    Proc p("[frmPatListnew] Private Sub pbPatedit1_Click()");
    bool chosen = false;
    p(1, [&] { chosen = rowChosen(); });
    if (!chosen) return;
    p(2, [&] {
        frmPatEdit1::Patient patient;
        patient.pnr = rowValue(0);
        patient.name = rowValue(kName);
        patient.vorname = rowValue(kVorname);
        patient.gebdat = rowValue(kGebdatum);
        patient.sex = rowValue(kSex);
        patient.bgr = rowValue(kBgr);
        hemora::screens::requireRegistered(frmPatEdit1::Name);
        frmPatEdit1::open(patient, frameGeometryOnScreen());
    });
}

void frmPatListnew::pbshowKorvadoc_Click()
{
    Proc p("[frmPatListnew] Private Sub pbshowKorvadoc_Click()");
    p(1, [&] {
        if (ListView1_->rowCount() == 0) {
            platform::MsgBox(QStringLiteral("Ohne Patienten keine Anzeige möglich"), platform::vbOKOnly | platform::vbCritical, windowTitle());
            return;
        }
        if (ListView1_->selectedRow() < 0) {
            platform::MsgBox(QStringLiteral("Sie müssen ganz links eine Zeile markieren!"), platform::vbOKOnly | platform::vbCritical);
            return;
        }
        const auto& show = hemora::service(hemora::lookupServices().ShowKorvadocDaten, "ShowKorvadocDaten");
        // No finding and no case number: the archive takes the patient's newest case.
        show(rowValue(0), QString(), QString(), QStringLiteral("S"), QStringLiteral("J"));
    });
}

void frmPatListnew::pbStornoKorvadoc_Click()
{
    Proc p("[frmPatListnew] Private Sub pbStornoKorvadoc_Click()");
    bool chosen = false;
    p(1, [&] { chosen = rowChosen(); });
    if (!chosen) return;
    p(2, [&] {
        const auto& open = hemora::service(hemora::lookupServices().openLindgauBefundStorno, "openLindgauBefundStorno");
        const QString line = vb::rtrim(rowValue(kName)) + QLatin1Char(' ') + vb::rtrim(rowValue(kVorname)) + QLatin1Char(' ') +
                             vb::rtrim(rowValue(kGebdatum));
        open(line, vb::rtrim(rowValue(0)), frameGeometryOnScreen());
    });
}
