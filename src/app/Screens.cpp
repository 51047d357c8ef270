#include "app/Screens.h"

#include "archive/Lindgau.h"
#include "archive/Lindgau_portwerk.h"
#include "archive/Lindgau_kreuztest.h"
#include "archive/Lindgau_konsverab.h"
#include "archive/frmLindgauBefundStorno.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/report/BefundStatus.h"
#include "archive/report/LindgauBefund.h"
#include "archive/frmShowQRMTagesnummer.h"
#include "archive/gateway/PatientGateway.h"
#include "archive/mod_ldgaqrm.h"
#include "reports/modPrintpdf.h"
#include "platform/TempTaleSimulator.h"
#include "controls/frmKonserven4Auswahl.h"
#include "core/Hooks.h"
#include "core/ScreenRegistry.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "hospital/Module7_hospital.h"
#include "hospital/frmAnforderungen_SAP.h"
#include "hospital/exports/FindingsExports.h"
#include "hospital/sap/frmSAPMATNR.h"
#include "hospital/sap/mod_SAPMAT_bookings.h"
#include "hospital/sap/mod_rfcbef.h"
#include "hospital/sap/mod_rfckonbef.h"
#include "hospital/frmAnforderungen.h"
#include "instruments/astm/AnalyserHooks.h"
#include "instruments/ortho/FrmAutoVueSetting.h"
#include "instruments/ortho/Schnittstelle.h"
#include "patients/frmPateinneux1.h"
#include "patients/FrmAdress.h"
#include "patients/FrmEigenblut.h"
#include "patients/frmPatListnew.h"
#include "patients/Frm_MutterKind.h"
#include "patients/frmPatEdit1.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_labels.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "patients/Module6_followups.h"
#include "data/SAPKonsbe.h"
#include "serology/Module10.h"
#include "serology/frmBgranalyse.h"
#include "serology/frmAkScree.h"
#include "serology/frmAntikUnt.h"
#include "serology/FrmBgrDetail.h"
#include "serology/coombs/frmCoomb.h"
#include "serology/diamed/FrmDiErg.h"
#include "serology/diamed/frmDiaData.h"
#include "serology/frmHepaFunktion.h"
#include "serology/frmThromboFunktion.h"
#include "serology/mod_rhformel.h"
#include "units/StockScreens.h"
#include "units/UnitScreens.h"
#include "units/frmKrtst.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmKonsZuweis.h"
#include "units/frmKonsVerabreicht.h"
#include "units/frmStatInfo.h"
#include "units/ordering/fKonsBedarf.h"
#include "units/Mod_Write_and_Check_Leistung.h"
#include "units/reagents/frmReagVerw.h"
#include "serology/frmAK4KonsZuweis.h"
#include "serology/frmAnaAK4Kons.h"
#include "patients/mLindgauEigenblut.h"
#include "patients/PrintListWindows.h"
#include "reports/ListWindows.h"

#include <QMdiSubWindow>

namespace hemora {

void registerScreens()
{
    // Once per process; again only after the registry was emptied (test fixtures do that between
    // cases of one test program).
    static bool registered = false;
    if (registered && screens::isRegistered(QStringLiteral("frmBgranalyse"))) return;
    registered = true;
    [] {
        // Each folder registers its screens here as they land, for example:
        //   screens::registerScreen(QStringLiteral("frmKonsEin"), {[] { return new frmKonsEin; }});
        // The main window's own screens are registered by the main window itself.
        registerAdmissionScreen();
        registerEigenblutScreen();
        // The donor's address, opened by the donation screen's "Adreßdaten".
        registerAdressScreen();
        // The donation's labels print through the report engine.
        eigenblutPrints().EIGENBLUT_ETIKETTE = [](const QString& n, const QString& v, const QString& g, const QString& b,
                                                  short copies) {
            for (short i = 0; i < copies; ++i) HMLOCREP_1::EIGENBLUT_ETIKETTE(n, v, g, b);
        };
        eigenblutPrints().EIGENBLUT_ETIKETTE_ERY_PLASMA = &HMLOCREP_1::EIGENBLUT_ETIKETTE_ERY_PLASMA;
        // The ward request workbench, opened by the admission screen's button "Anforderungen zu &Patienten".
        registerWardRequestWorkbench();
        registerUnitScreens();

        // The blood-group analysis: its load when it opens, its activations from its child window.
        screens::ScreenHooks bgr;
        bgr.create = [] { return new frmBgranalyse; };
        bgr.opened = [](QWidget* w) { static_cast<frmBgranalyse*>(w)->Form_Opened(); };
        bgr.closed = [] { frmBgranalyse::Form_Unloaded(); };
        screens::registerScreen(QStringLiteral("frmBgranalyse"), bgr);

        // The procedures the commands call.
        screens::registerProcedure(QStringLiteral("Module8.Blutban1_check"), [] { Module8::Blutban1_check(); });

        // The common helpers reach the table writers through their hooks.
        hooks::setWriteToPatStat([](const QString& pnr, const QString& aufnahme, const QString& stat, db::Database& db) {
            Module5::write_to_Pat_stat(pnr, aufnahme, stat, db);
        });
        // The findings lookups of the report module.
        lookupServices().GetDWLang = [](const QString& pnr, db::Database& db) { return HMLOCREP_1::GetDWLang(pnr, db); };
        // The history of a known patient shows the last direct Coombs test from the archive lookup.
        lookupServices().LastDCT4Patient = &Lindgau::LastDCT4Patient;
        // The unit-number check shows the unit selection dialog through its hook.
        hooks::setShowUnitChoice(&frmKonserven4Auswahl::choose);
        // The quick editor counts and cancels the open analyser results through the exchange-table gateway.
        astm::installAnalyserHooks();
        // The checks and the admission reach the blood-group readings and work list through their slots.
        Module10::installBloodGroupServices();
        // The patient data window's save writes the weak-D long text and the Rh mark of the master row.
        lookupServices().UpdateDWLang4Patstamm = &mod_rhformel::UpdateDWLang4Patstamm;
        lookupServices().UpdateRHPosNeg4Patstammm = &mod_rhformel::UpdateRHPosNeg4Patstammm;
        // A unit receipt prints the unit label of each unit that needs a crossmatch.
        Module9::statusServices().kons_ein_etikette = &HMLOCREP_1::kons_ein_etikette;
        // The issue status change and the autologous receipt print the unit's accompanying note;
        // a unit issued to another patient withdraws its SAP provision rows.
        Module9::statusServices().konsbegleitschein_bar = &HMLOCREP_1::konsbegleitschein_bar;
        lookupServices().StornoSingle2SAPKONSBE = &SAPKonsbe::StornoSingle2SAPKONSBE;
        // The crossmatch screen, opened by the command Kreuztest under the crossmatch lock.
        registerCrossmatchScreen();
        // The SAP goods movements of a receipt, a return and a destruction; the admission's KIS
        // number and the material-number dialog for the screens of lower folders.
        mod_SAPMAT::installBookingHooks();
        lookupServices().ReadPatDat = &mod_rfckonbef::ReadPatDat;
        // The status correction reverses a unit's consumption or ward-discard booking.
        lookupServices().GetLetzteBewegungsart = &mod_SAPMAT::GetLetzteBewegungsart;
        lookupServices().Write2SAPMAT_SWAIA = &mod_SAPMAT::Write2SAPMAT_SWAIA;
        lookupServices().Write2SAPMAT_SWAIC = &mod_SAPMAT::Write2SAPMAT_SWAIC;
        lookupServices().SAPMATNRDialog = &frmSAPMATNR::ask;
        // The recording of an administration sends the unit finding and the ward's goods movement.
        lookupServices().KonBefRFC = &mod_rfckonbef::KonBefRFC;
        lookupServices().Write2SAPMAT_WAIA = &mod_SAPMAT::Write2SAPMAT_WAIA;
        lookupServices().Write2SAPMAT_WAIC = &mod_SAPMAT::Write2SAPMAT_WAIC;
        // The admission screen reaches the hospital-system reconciliation and master changes through their slots.
        Module7::installHospitalServices();
        // The findings print hands its findings to the hospital systems' exports.
        findings::installFindingsExports();
        // The association's patient gateway fills the admission screen's hospital panel.
        frmPateinneux1_gateway::installGatewayServices();
        // The issue screen; it enables the issue menu items itself when it closes.
        screens::ScreenHooks issue;
        issue.create = [] { return new frmKonsAusgabe; };
        issue.opened = [](QWidget* w) { static_cast<frmKonsAusgabe*>(w)->Form_Load(); };
        issue.closed = [] {};
        screens::registerScreen(QStringLiteral("frmKonsAusgabe"), issue);

        // Unit assignment, opened by the main window's command under the module lock.
        screens::ScreenHooks zuweis;
        zuweis.create = [] { return new frmKonsZuweis; };
        zuweis.operation = [](QWidget* w, const QString& op) {
            if (op == QLatin1String("requests")) static_cast<frmKonsZuweis*>(w)->showRequestsAnew();
        };
        screens::registerScreen(QStringLiteral("frmKonsZuweis"), zuweis);
        konsZuweisServices().kons_ein_etikette = &HMLOCREP_1::kons_ein_etikette;
        // The screens reach the archive check, the antibody status and the validation marks through their slots.
        modLindgau4dll::installArchiveServices();
        lookupServices().ShowKorvadocDaten = [](const QString& pnr, const QString& befundId, const QString& az,
                                                const QString& mode, const QString& extra) {
            QString id = befundId, kisnr = az;
            modLindgau4dll::ShowKorvadocDaten(pnr, id, kisnr, mode, extra);
        };
        // The archive findings report shows its preview in the archive's window.
        frmBefundVorschau::registerWithReports();
        // The findings print, the patient list and the preview hand the association's finding over to it.
        HMLOCREP_1::lindgau::install();
        // A finding due for SAP goes to the SAP findings outbox.
        HMLOCREP_1::lindgau::setBefundschreibenRFC2(&mod_rfcbef::befundschreiben_RFC2);
        // The ward transfer's case-number check against the association's gateway.
        lookupServices().GetPatinfo4AZPortwerk = &Lindgau::GetPatinfo4AZPortwerk;
        lookupServices().ComparePortwerkAnswer = &Lindgau::ComparePortwerkAnswer;
        // The same change checked against the inbound patient table of the hospital interfaces.
        lookupServices().GetPatinfo4AZ = &Module7::GetPatinfo4AZ;
        // The admission store draws the association's day numbers through the archive's slots and
        // shows the day number in the archive's window.
        lookupServices().AskQRMTagesnummer = &mod_ldgaqrm::AskQRMTagesnummer;
        lookupServices().DrawQRMTagesnummer = &mod_ldgaqrm::DrawQRMTagesnummer;
        lookupServices().GetStandKst4Tagesnummer = &mod_ldgaqrm::GetStandKst4Tagesnummer;
        lookupServices().GetStandKst4Aufnahme = &mod_ldgaqrm::GetStandKst4Aufnahme;
        // The patient window's blood-group card prints the last day number as its journal number.
        lookupServices().LastTagesnummer4Patient = &Lindgau::LastTagesnummer4Patient;
        // The unit receipt's barcode entry reads a unit's blood group from the site's barcode table.
        lookupServices().GetBGR4BCCode = &mod_ldgaqrm::GetBGR4BCCode;
        // The temperature-logger program is not on this platform: its simulator stands in.
        platform::TempTaleSimulator::install();
        // Exported findings are printed by the system's print command, which is waited for; the
        // archive output brings the validation program's window to the front.
        modPrintpdf::install();
        registerDayNumberWindow();
        // The stock list and the return of issued units.
        registerStockScreens();
        // The patient data window; closing it gives the menu item back.
        screens::ScreenHooks patList;
        patList.create = [] { return new frmPatListnew; };
        screens::registerScreen(frmPatListnew::Name, patList);
        Frm_MutterKind::registerWindow();
        // The ward transfer and case numbers of a patient's admissions, opened from the patient data window.
        screens::ScreenHooks patEdit;
        patEdit.create = [] { return new frmPatEdit1; };
        screens::registerScreen(frmPatEdit1::Name, patEdit);
        // Antigen typing of units: the assignment for typing and the result screen.
        screens::ScreenHooks ak4Zuweis;
        ak4Zuweis.create = [] { return new frmAK4KonsZuweis; };
        screens::registerScreen(QStringLiteral("frmAK4KonsZuweis"), ak4Zuweis);
        screens::ScreenHooks ak4Ana;
        ak4Ana.create = [] { return new frmAnaAK4Kons; };
        screens::registerScreen(QStringLiteral("frmAnaAK4Kons"), ak4Ana);
        // The SAP request workbench, opened from the admission screen.
        registerSapRequestWorkbench();
        // The workflows' analyser orders go to the Ortho order export.
        if (!lookupServices().Ortho_Export)
            lookupServices().Ortho_Export = [](std::vector<OrthoPatient>& patients, std::vector<OrthoTest>& tests, db::Database& db) {
                return Schnittstelle::Ortho_Export(patients, tests, db);
            };
        // The crossmatch commit hands its finding to the archive through these slots.
        Lindgau::installKreuztestServices();
        // The transfusion recording and the status correction hand their transfusion reports to the archive.
        Lindgau::installKonsVerabServices();
        // The patient list opens the cancellation window of a patient's archived findings.
        registerBefundStornoWindow();
        // The admission commit's unit request prints its crossmatch request work sheet.
        Module6::followUpServices().kt_sammelanf_druck = &HMLOCREP_1::kt_sammelanf_druck;
        // Unit assignment and issue ask the autologous-blood program for the patient's units.
        lookupServices().EigenblutVorhanden4Patient = &mLindgauEigenblut::EigenblutVorhanden4Patient;
        konsZuweisServices().EigenblutVorhanden4Patient = &mLindgauEigenblut::EigenblutVorhanden4Patient;
        // The antibody screening, opened by the command akscree; its close enables the item again.
        screens::ScreenHooks akscree;
        akscree.create = [] { return new frmAkScree; };
        akscree.opened = [](QWidget* w) { static_cast<frmAkScree*>(w)->Form_Load(); };
        screens::registerScreen(QStringLiteral("frmAkScree"), akscree);
        // The antibody differentiation, opened by the command AKSUCHE, the admission store and the
        // blood-group analysis; its close enables the item again.
        screens::ScreenHooks antikUnt;
        antikUnt.create = [] { return new frmAntikUnt; };
        antikUnt.opened = [](QWidget* w) { static_cast<frmAntikUnt*>(w)->Form_Load(); };
        screens::registerScreen(QStringLiteral("frmAntikUnt"), antikUnt);
        // Transfusion recording; it enables its menu items itself when it closes.
        screens::ScreenHooks verabreicht;
        verabreicht.create = [] { return new frmKonsVerabreicht; };
        verabreicht.opened = [](QWidget* w) { static_cast<frmKonsVerabreicht*>(w)->Form_Load(); };
        verabreicht.closed = [] {};
        screens::registerScreen(QStringLiteral("frmKonsVerabreicht"), verabreicht);
        // The late entry of blood-group details, opened by the command BGR_nach, which stays enabled.
        screens::ScreenHooks bgrDetail;
        bgrDetail.create = [] { return new FrmBgrDetail; };
        bgrDetail.opened = [](QWidget* w) { static_cast<FrmBgrDetail*>(w)->Form_Load(); };
        bgrDetail.closed = [] {};
        screens::registerScreen(QStringLiteral("FrmBgrDetail"), bgrDetail);
        // The Coombs screen, in the mode its menu command hands it; closing restores the items the
        // commands disabled for it.
        screens::ScreenHooks coomb;
        coomb.create = [] { return new frmCoomb; };
        coomb.setMode = [](QWidget* w, const QString& mode) { static_cast<frmCoomb*>(w)->setTestMode(mode); };
        coomb.opened = [](QWidget* w) { static_cast<frmCoomb*>(w)->Form_Load(); };
        screens::registerScreen(QStringLiteral("frmCoomb"), coomb);
        // A receipt prints the receipt labels of KNO and APO products without individual numbers.
        Module9::statusServices().APO_EINGANG_ETIKETTE = &HMLOCREP_1::APO_EINGANG_ETIKETTE;
        Module9::statusServices().KNO_EINGANG_ETIKETTE = &HMLOCREP_1::KNO_EINGANG_ETIKETTE;
        // The routine lists: day overview, autologous donor list, validation list, day numbers, fee note.
        reports::registerListWindows();
        registerPrintListWindows();
        // The heparin test, opened by the command Hepa_f; its close enables the item again.
        screens::ScreenHooks hepa;
        hepa.create = [] { return new frmHepaFunktion; };
        hepa.opened = [](QWidget* w) { static_cast<frmHepaFunktion*>(w)->Form_Load(); };
        screens::registerScreen(QStringLiteral("frmHepaFunktion"), hepa);
        // The platelet-function test, opened by the command Thrombo_f; its close enables the item again.
        screens::ScreenHooks thrombo;
        thrombo.create = [] { return new frmThromboFunktion; };
        thrombo.opened = [](QWidget* w) { static_cast<frmThromboFunktion*>(w)->Form_Load(); };
        screens::registerScreen(QStringLiteral("frmThromboFunktion"), thrombo);
        // Every workflow books its services through the service booking.
        Module5::services().Write_Leistung = &Mod_Write_and_Check_Leistung::bookFromHook;
        // The ward information, opened modal by the issue screen and the blood-group screen.
        registerStatInfoWindow();
        // The DiaMed result-file takeover (menu item DiaMed) and the review screen it opens.
        // Both have a fixed border without minimise and maximise buttons.
        screens::ScreenHooks diErg;
        diErg.create = [] { return new FrmDiErg; };
        diErg.opened = [](QWidget* w) {
            screens::fixedBorder(w);
            if (QWidget* sub = w->parentWidget()) sub->move(475, 164);  // 7125, 2460 twips
        };
        screens::registerScreen(QStringLiteral("FrmDiErg"), diErg);
        screens::ScreenHooks diaData;
        diaData.create = [] { return new frmDiaData; };
        diaData.opened = &screens::fixedBorder;
        screens::registerScreen(QStringLiteral("frmDiaData"), diaData);
        // The unit demand screen (menu item konsbest); the registry's closing enables the item again.
        registerOrderScreens();
        // The AutoVue settings and test dictionary (menu item SETTING), not modal.
        registerAutoVueSettingScreen();
        // Reagent management and the reagent status of a past day; closing gives the menu item back.
        registerReagentScreens();
    }();
}

}  // namespace hemora
