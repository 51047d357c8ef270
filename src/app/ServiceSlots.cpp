#include "app/ServiceSlots.h"
#include "core/ErrDesk.h"

#include "archive/report/LindgauBefund.h"
#include "core/Hooks.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "patients/FrmEigenblut.h"
#include "patients/Module6_followups.h"
#include "reports/HMLOCREP_1_befund.h"
#include "serology/frmAkScree.h"
#include "units/StockServices.h"
#include "units/frmKonsAusgabe.h"
#include "units/frmKrtst_documents.h"
#include "units/frmKonsVerabreicht.h"
#include "units/frmKonsZuweis.h"

namespace hemora {

QStringList unfilledServiceSlots()
{
    QStringList out;
    const auto check = [&out](bool filled, const char* name) {
        if (!filled) out << QString::fromLatin1(name);
    };
#define HEMORA_SLOT(owner, member) check(static_cast<bool>(owner.member), #owner "." #member)
    const LookupServices& l = lookupServices();
#define L(member) HEMORA_SLOT(l, member)
    L(AKStatus4Patient); L(LastDCT4Patient); L(SetVidierung4Tabelle); L(CheckKorvadoc); L(SetCodeVI4AKScree);
    L(ResetVidierung4Aufnahme); L(GetDWLang); L(bgr_erstergebnis_eintrag); L(bgr_zweitergebnis_eintrag);
    L(bgr_startserie); L(bgr_arbeitsliste); L(arbpl_count); L(WriteRhPosNeg); L(WriteErgDWLang4BGR);
    L(Killbgraz_liste); L(makePatbgr); L(Write2RhFormelAnf); L(UpdateDWLang4Patstamm); L(UpdateRHPosNeg4Patstammm);
    L(Patientenstamm_Aendern4BGR); L(Patientenstamm_Leeren4BGR); L(bgr_anforderung_druck); L(Ortho_Export); L(UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME);
    L(delete_blutaust); L(delete_konszu_select); L(update_blutban1);
    L(Update_Blutban1_reset_PNR_AUFNAHME_STATUS); L(StornoSingle2SAPKONSBE); L(set_grid); L(get_kh_landxrb);
    L(get_from_duko_land_xrb); L(get_from_systema); L(get_from_pcs); L(get_from_pcs_merant); L(get_from_SAP);
    L(get_from_HL7); L(write_konserven_to_pcs); L(GetPatinfo4AZ); L(GetPatinfo4AZPortwerk); L(ComparePortwerkAnswer);
    L(GetPatInfoLindgauPortwerk); L(EigenblutVorhanden4Patient); L(AskQRMTagesnummer); L(DrawQRMTagesnummer);
    L(GetStandKst4Tagesnummer); L(GetStandKst4Aufnahme); L(InsertKreuztest); L(KTErgebnisText); L(ShowKorvadocDaten);
    L(ReadPatDat); L(SAPMATNRDialog); L(LastTagesnummer4Patient); L(openLindgauBefundStorno); L(GetBGR4BCCode);
    L(InsertKonsVerab); L(KonsVerabBefund); L(StornoKonsVerab); L(PendingKonsVerabStorno); L(RetryKonsVerabStorno); L(GetLetzteBewegungsart); L(Write2SAPMAT_SWAIA);
    L(Write2SAPMAT_SWAIC); L(KonBefRFC); L(Write2SAPMAT_WAIA); L(Write2SAPMAT_WAIC);
#undef L
    const Module5::Services& m5 = Module5::services();
    HEMORA_SLOT(m5, get_patstamm_info); HEMORA_SLOT(m5, get_station); HEMORA_SLOT(m5, get_station_extern);
    HEMORA_SLOT(m5, get_patdat_tagesnummer); HEMORA_SLOT(m5, GET_TITEL); HEMORA_SLOT(m5, get_intpd);
    HEMORA_SLOT(m5, get_ak_befund); HEMORA_SLOT(m5, Write_Leistung);
    const Module9::StatusServices& st = Module9::statusServices();
    HEMORA_SLOT(st, konsbegleitschein_bar); HEMORA_SLOT(st, APO_EINGANG_ETIKETTE); HEMORA_SLOT(st, KNO_EINGANG_ETIKETTE);
    HEMORA_SLOT(st, kons_ein_etikette); HEMORA_SLOT(st, SAPMATBuchung4KonsEingang); HEMORA_SLOT(st, anforderung_check);
    HEMORA_SLOT(st, anforderung_check_ruecknahme);
    const Module6::FollowUpServices& fu = Module6::followUpServices();
    HEMORA_SLOT(fu, kt_sammelanf_druck);
    const EigenblutPrints& eb = eigenblutPrints();
    HEMORA_SLOT(eb, EIGENBLUT_ETIKETTE); HEMORA_SLOT(eb, EIGENBLUT_ETIKETTE_ERY_PLASMA);
    const KonsZuweisServices& kz = konsZuweisServices();
    HEMORA_SLOT(kz, konsbegleitschein_bar); HEMORA_SLOT(kz, kreuz_dru); HEMORA_SLOT(kz, PrintKonsBefFK);
    HEMORA_SLOT(kz, LS_EINZEL_DRUCK_START); HEMORA_SLOT(kz, kons_ein_etikette); HEMORA_SLOT(kz, EigenblutVorhanden4Patient);
    HEMORA_SLOT(kz, pause);
    const stock::StockHooks& sh = stock::stockHooks();
    HEMORA_SLOT(sh, SAPMATBuchung4KonsVernichten); HEMORA_SLOT(sh, SAPMATBuchung4KonsRetour);
    HEMORA_SLOT(sh, SAPMATBuchung4KonsLoeschen); HEMORA_SLOT(sh, LS_WTG_DRUCK_START);
    const IssueDocuments& id = issueDocuments();
    HEMORA_SLOT(id, LS_EINZEL_DRUCK_START); HEMORA_SLOT(id, kt_einzelbef_druck); HEMORA_SLOT(id, konsbegleitschein_bar);
    HEMORA_SLOT(id, kreuz_dru); HEMORA_SLOT(id, kons_retour_print);
    const KrtstDocuments& kd = krtstDocuments();
    HEMORA_SLOT(kd, kt_einzelbef_druck); HEMORA_SLOT(kd, kt_einzelbef_druck_Lindgau); HEMORA_SLOT(kd, kt_sammel_bef);
    HEMORA_SLOT(kd, kreuz_dru); HEMORA_SLOT(kd, LS_EINZEL_DRUCK_START); HEMORA_SLOT(kd, KONS_BEGL_ETIKETT_DRUCK);
    HEMORA_SLOT(kd, bgrbef_dru);
    const TransfusionHooks& tr = transfusionHooks();
    HEMORA_SLOT(tr, komplika_druck);
    const serology::ScreeningPrints& sp = serology::screeningPrints();
    HEMORA_SLOT(sp, bgrbef_dru); HEMORA_SLOT(sp, akscree_dru);
#undef HEMORA_SLOT
    check(static_cast<bool>(hooks::writeToPatStat()), "hooks::writeToPatStat");
    check(static_cast<bool>(hooks::showUnitChoice()), "hooks::showUnitChoice");
    check(static_cast<bool>(hooks::openAnalyserResults().count), "hooks::openAnalyserResults.count");
    check(static_cast<bool>(hooks::openAnalyserResults().cancel), "hooks::openAnalyserResults.cancel");
    check(static_cast<bool>(reports::lindgauBefund()), "reports::lindgauBefund");
    check(reports::befundExportsInstalled(), "reports::befundExports");
    check(static_cast<bool>(HMLOCREP_1::lindgau::befundschreibenRFC2()), "HMLOCREP_1::lindgau::befundschreibenRFC2");
    return out;
}

}  // namespace hemora
