// The admission queue on the admission screen, its work list and the screen reset for the next
// patient.
#include "controls/ResultPreset.h"
#include "patients/Module6_admission.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/mod_tools.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "patients/AdmissionGlobals.h"
#include "platform/Platform.h"
#include "data/LookupServices.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;

namespace {

// NULL and blank-only values both end as an empty cell, so the grid shows no difference between a
// missing and a blank value.
QString cellText(const QVariant& v) { return v.isNull() ? QString() : vb::trim(v.toString()); }

// Sampling date and time preset as the settings say, where their fields are enabled.
void presetSampleTime(IAdmissionScreen& s)
{
    // Both fields use this one reading of the clock. Two readings around midnight could pair the
    // old date with 00:00 of the new day.
    const QDateTime now = clock::now();
    // A disabled field, or a setting other than 1, leaves the field as it stands. The caller
    // reset_patein empties both fields beforehand, so there they then stay empty.
    if (s.isFieldEnabled(S::Field::txtAbDat) && settings::integer(QStringLiteral("PATAUF_ABDATUM_VORSCHLAGEN")) == 1)
        s.setFieldText(S::Field::txtAbDat, now.date().toString(QStringLiteral("dd.MM.yyyy")));
    // The time has its own setting, so a site can have the date proposed without the time. The
    // format counts 24 hours: five past seven in the evening gives 19:05.
    if (s.isFieldEnabled(S::Field::txtAbZeit) && settings::integer(QStringLiteral("PATAUF_ABZEIT_VORSCHLAGEN")) == 1)
        s.setFieldText(S::Field::txtAbZeit, now.time().toString(QStringLiteral("HH:mm")));
}

}  // namespace

// The autologous box: shown by E_BLUT_SPENDE; in the other autologous mode shown and enabled, but
// only enabled while the admission has a hospital-system number.
void applyAutologousVisibility(IAdmissionScreen& s)
{
    // Any value but 0 shows the box, -1 as well as 1. This runs before applyLindgauAutologous,
    // which may show the box again even when E_BLUT_SPENDE is 0; in the other order this line
    // would hide it.
    s.setBoxVisible(S::Box::C_E_BLUT_SPENDE, settings::integer(QStringLiteral("E_BLUT_SPENDE")) != 0);
    applyLindgauAutologous(s);
}

// Only adds to what the caller has set: with the setting off it returns without touching a box, so
// the visibility from E_BLUT_SPENDE stands. With it on, chk_infektioes is shown and enabled
// together with the autologous box.
void applyLindgauAutologous(IAdmissionScreen& s)
{
    const short lindgau = settings::integer(QStringLiteral("LINDGAU_EIGENBLUT"));
    // Both 1 and -1 count as switched on; any other number, such as 0 or 2, leaves the boxes
    // alone.
    if (lindgau != 1 && lindgau != -1) return;
    for (S::Box b : {S::Box::C_E_BLUT_SPENDE, S::Box::chk_infektioes}) {
        s.setBoxVisible(b, true);
        s.setBoxEnabled(b, true);
    }
    // Has to follow the loop, which has just enabled both boxes. A caption of blanks only counts
    // as no number, and chk_infektioes stays enabled either way.
    if (vb::rtrim(s.caption(S::Caption::tkisnr3)).isEmpty()) s.setBoxEnabled(S::Box::C_E_BLUT_SPENDE, false);
}

// Rebuilds the queue grid from the active patein rows and then shows the next running number. The
// steps share rs and count, which is why both are declared outside the lambdas. reset_patein calls
// this as its last step.
void patein_refresh(Database& db1)
{
    Proc p("[Module6] Sub patein_refresh()");
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] {
        s = &requireAdmissionScreen();
        s->clearGrid(S::Grid::PatEinGrid);
    });
    db::Recordset rs;
    p(2, [&] {
        // The grid's columns in their order: after WANNEIN come M/W, WEREIN and AKTIV.
        rs = db1.query(QStringLiteral("SELECT lfdnr, SVNR, MAC, Pnr, AUFNAHME, Name, vorname, gdat, WANNEIN, Geschlecht, "
                                      "WEREIN, aktiv FROM patein WHERE aktiv = -1 ORDER BY lfdnr"));
    });
    int count = 0;
    p(3, [&] {
        // Handed to the list at once: one insertion for the whole queue, not one a row.
        QList<QStringList> rows;
        rows.reserve(rs.rows().size());
        // The cells follow the order of the SELECT, so index 8 is WANNEIN only while eight columns
        // stand before it. A column added further left needs that index moved along.
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            cells.reserve(r.size());
            for (const QVariant& v : r) cells << cellText(v);
            // WANNEIN, the ninth field, as a person reads a time stamp.
            cells[8] = mod_tools::ShownStamp(cells[8]);
            rows << std::move(cells);
        }
        s->addGridRows(S::Grid::PatEinGrid, rows);
        count = int(rows.size());
    });
    // Pending window events are handled before the caption is set, so other handlers may run while
    // this method is still under way.
    p(4, [&] {
        platform::DoEvents();
        // The number is the count of listed rows plus one: an empty queue shows 1, four rows show
        // 5. It is not read from lfdnr, so gaps in that column have no influence on it.
        s->setCaption(S::Caption::lfd, QString::number(count + 1));
    });
}

// Brings the admission screen back to its starting state for the next patient and reloads the
// queue. The order of the steps matters: later ones take back or fill in what earlier ones have
// set.
void reset_patein(Database& db1)
{
    Proc p("[Module6] Sub reset_patein()");
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    p(2, [&] {
        s->setPanelVisible(S::Panel::FrameKind, true);
        s->setTabEnabled(0, true);
        s->setButtonEnabled(S::Button::CSuchen, true);
        s->setTabEnabled(3, false);
        s->setPanelVisible(S::Panel::FrameLfd, true);
    });
    p(3, [&] { applyAutologousVisibility(*s); });
    p(4, [&] {
        // In acute issue (-1) this takes back the FrameLfd shown in the second step, so it has to
        // come after it. In any other mode the panel stays visible.
        if (gAcuteIssueMode == -1) {
            s->setTabEnabled(1, false);
            s->setPanelVisible(S::Panel::FrameLfd, false);
        }
    });
    p(5, [&] { s->setTabEnabled(2, false); });
    p(6, [&] {
        s->setButtonEnabled(S::Button::CNeuaufnahme, true);
        s->setPanelVisible(S::Panel::PictureNKind, false);
        s->setButtonVisible(S::Button::CAufnehmen, false);
        s->setButtonEnabled(S::Button::CBefDru, false);
        s->setBoxState(S::Box::Chkind, 0);
    });
    p(7, [&] {
        for (S::Field f : {S::Field::TPnr, S::Field::TKisNr, S::Field::Text1, S::Field::TSVNR, S::Field::Tname,
                           S::Field::TVname})
            s->setFieldText(f, QString());
        for (S::Caption c : {S::Caption::LKisNr1, S::Caption::LKisNr2, S::Caption::tkisnr3}) s->setCaption(c, QString());
    });
    p(8, [&] {
        s->setBoxState(S::Box::ChAKUnter, 0);
        s->setBoxState(S::Box::CdirCoombs, 0);
        s->setBoxState(S::Box::CMonoCoombs, 0);
        // Unticking does not lift a disabled state, so both Coombs boxes are also enabled again
        // for the next patient.
        s->setBoxEnabled(S::Box::CdirCoombs, true);
        s->setBoxEnabled(S::Box::CMonoCoombs, true);
    });
    p(9, [&] {
        // These are globals and not part of the screen, so emptying fields and boxes does not
        // reach them. Without this step the values of the previous patient would still stand for
        // the next one.
        gAdmEmergency = 0;
        gPatIsChild = 0;
    });
    p(10, [&] {
        // Emptying comes before the preset. presetSampleTime writes only where settings and fields
        // allow it, so an old sampling time would otherwise remain; in the reverse order the fresh
        // preset would be wiped.
        for (S::Field f : {S::Field::txtAbDat, S::Field::txtAbZeit, S::Field::txtHb, S::Field::txtThrombo})
            s->setFieldText(f, QString());
        presetSampleTime(*s);
    });
    p(11, [&] { patein_refresh(db1); });
}

// Hands the wanted count and the start series to the work-list service, shows the series as it
// stands after the call, and then resets the screen, which also reloads the queue.
void arbeitsliste(short& anzahl, Database& db1)
{
    // The count is taken here as the caller passed it, so a 0 is recorded as 0 and not as the
    // 30000 put in its place below.
    Proc p("[Module6] Sub arbeitsliste(anzahl As Integer)", {{"anzahl", int(anzahl)}});
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    p(2, [&] {
        // Zero stands for no particular limit and becomes 30000, which still fits a short (at most
        // 32767). anzahl is a reference, so the caller's variable changes as well.
        if (anzahl == 0) anzahl = 30000;
    });
    QString serie;
    p(3, [&] {
        serie = s->fieldText(S::Field::TStartSerie);
        s->setCaption(S::Caption::Serie, serie);
    });
    p(4, [&] { service(lookupServices().bgr_arbeitsliste, "bgr_arbeitsliste")(anzahl, serie, db1); });
    // The field and the caption are written from the same variable that went to the service, so
    // both show the same series afterwards.
    p(5, [&] {
        s->setFieldText(S::Field::TStartSerie, serie);
        s->setCaption(S::Caption::Serie, serie);
    });
    // reset_patein touches neither TStartSerie nor the Serie caption, so the series just written
    // survives the reset.
    p(6, [&] { reset_patein(db1); });
}

void ClearSAPOrderIDS()
{
    Proc p("[Module6] Sub ClearSAPOrderIDS()");
    p(1, [] {
        // Asks for the screen without requiring it: when there is none, there are no order lines
        // to clear and the call does nothing.
        if (IAdmissionScreen* s = admissionScreen()) s->sapLines() = {};
    });
}

// Clears the patient's requests, marks, texts and doctors' fields. The identity fields, the
// sampling time and the queue belong to reset_patein, so this method needs no database.
void reset_patientendaten()
{
    Proc p("[Module6] Sub reset_patientendaten()");
    IAdmissionScreen* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    p(2, [&] {
        s->setGridVisible(S::Grid::SSDBGrid_RB, false);
        s->setBoxState(S::Box::Ch_Kreuzblut, 0);
        // Clearing the box keeps the time stamp; a stamp of the previous patient must not reach the
        // next patient's admission.
        s->sKreuzblutBis() = QStringLiteral("0");
    });
    p(3, [&] {
        // This return leaves only the lambda of this step; the steps below still run. Outside
        // acute issue the emergency controls keep their state.
        if (gAcuteIssueMode == 0) return;
        for (S::Emergency e : {S::Emergency::vlxBlutgruppePlus1, S::Emergency::vlxRhplus1, S::Emergency::vlxRhD_1_m1,
                               S::Emergency::vlxRhE1, S::Emergency::vlxRhC1})
            s->clearEmergency(e);
        s->setEmergencyKind(S::Emergency::vlxPosNegNT2, QStringLiteral("KELL"));
        s->setEmergencyHint(S::Emergency::vlxPosNegNT2, resultPreset::hint(QStringLiteral("KELL_BEI_AKUTEM_BLUTAUSGANG")));
        s->setEmergencyKind(S::Emergency::vlxPosNegNT1, QStringLiteral("AK-Suchtest"));
        s->setEmergencyHint(S::Emergency::vlxPosNegNT1, resultPreset::hint(QStringLiteral("AK_SCR_BEI_AKUTEM_BLUTAUSGANG")));
        // Shown first and then hidden unless the setting is 1, so the result depends on the
        // setting alone and not on how the control was left before.
        s->setEmergencyVisible(S::Emergency::vlxPosNegNT1, true);
        if (settings::integer(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG")) != 1)
            s->setEmergencyVisible(S::Emergency::vlxPosNegNT1, false);
    });
    p(4, [&] {
        s->setCaptionVisible(S::Caption::L_GebName_Mehrfach, false);
        s->setCaptionVisible(S::Caption::L_titel_mehrfach, false);
        s->setCaption(S::Caption::L_GebName_Mehrfach, QString());
        s->setCaption(S::Caption::L_titel_mehrfach, QString());
        s->setPanelVisible(S::Panel::FrameKonservenanforderung, true);
        s->setBoxState(S::Box::Rhesus, 0);
        s->setBoxState(S::Box::Antigen_Konserven, 0);
        // Every request and mark ticked for the previous patient: none of them may reach the next
        // patient's admission unasked.
        for (S::Box b : {S::Box::ChAKUnter, S::Box::CdirCoombs, S::Box::CMonoCoombs, S::Box::Chk_kaelte, S::Box::cICTSGP,
                         S::Box::C_IGG_Subklassen, S::Box::C_DU_BEST, S::Box::C_DU_SUCHE, S::Box::ChK_Thrombo_funktion,
                         S::Box::Chk_HEPA, S::Box::chk_ExtraTest_0, S::Box::chk_ExtraTest_1, S::Box::chk_ExtraTest_2,
                         S::Box::chBGRLang4Automat, S::Box::Kell_Positiv_Chk, S::Box::chk_infektioes, S::Box::C_auftrag})
            s->setBoxState(b, 0);
        // The analyser order box starts as the screen opens: checked.
        s->setBoxState(S::Box::chkAuftrtag4Automaten, 1);
    });
    p(5, [&] {
        // Entry 0 exists only in a filled list, so an empty one is skipped. A filled list goes
        // back to its first entry.
        if (!s->listEntries(S::List::ComboStat).isEmpty()) s->setListIndex(S::List::ComboStat, 0);
        if (!s->listEntries(S::List::ComboBart).isEmpty()) s->setListIndex(S::List::ComboBart, 0);
    });
    p(6, [&] {
        s->setFieldText(S::Field::TKonsanzahl, QString());
        s->setCaption(S::Caption::LbL_Blutarttext, QString());
        s->setCaption(S::Caption::L_Geburtsname, QString());
        s->setCaption(S::Caption::L_Titel, QString());
        for (S::Field f : {S::Field::Arzt_0, S::Field::Arzt_1, S::Field::TInt, S::Field::TDiagnose, S::Field::TAnm})
            s->setFieldText(f, QString());
        for (S::Caption c : {S::Caption::LAK, S::Caption::AK_TXT, S::Caption::L_AKST, S::Caption::L_Transfusionszwischenfall,
                             S::Caption::lTagesnummer, S::Caption::l_DCT})
            s->setCaption(c, QString());
    });
    p(7, [&] {
        s->setBoxState(S::Box::ChBestrahlt, 0);
        const auto is = [](const char* k) { return settings::integer(QString::fromLatin1(k)); };
        // GET_FROM_PCS and GET_FROM_SAP count from 1 upwards, the other three only at exactly 1: a
        // 2 in GET_FROM_SAP hides the box, a 2 in GET_FROM_HL7 does not. This method never shows
        // the box again.
        if (is("GET_FROM_DUKO") == 1 || is("GET_FROM_PCS") >= 1 || is("PATDAT_SYSTEMA") == 1 || is("GET_FROM_HL7") == 1 ||
            is("GET_FROM_SAP") >= 1)
            s->setBoxVisible(S::Box::ChBestrahlt, false);
    });
    p(8, [&] {
        s->setBoxState(S::Box::ChKlasse, 0);
        s->setFieldText(S::Field::TKlasse, QStringLiteral("-"));
        s->setBoxState(S::Box::Chk_Notfall, 0);
    });
    p(9, [&] {
        // Both doctor pairs are hidden first, and each comes back only if its own setting holds a
        // text. That text is also the label, so a site can use one pair without the other.
        s->setCaptionVisible(S::Caption::Anfo_Arzt_Inf_0, false);
        s->setCaptionVisible(S::Caption::Anfo_Arzt_Inf_1, false);
        s->setFieldVisible(S::Field::Arzt_0, false);
        s->setFieldVisible(S::Field::Arzt_1, false);
        const QString requesting = settings::text(QStringLiteral("TEXT_ANFORDERNDER_ARZT"));
        if (!vb::trim(requesting).isEmpty()) {
            s->setCaption(S::Caption::Anfo_Arzt_Inf_0, requesting);
            s->setCaptionVisible(S::Caption::Anfo_Arzt_Inf_0, true);
            s->setFieldVisible(S::Field::Arzt_0, true);
        }
        const QString sampling = settings::text(QStringLiteral("TEXT_ABNEHMENDER_ARZT"));
        if (!vb::trim(sampling).isEmpty()) {
            s->setCaption(S::Caption::Anfo_Arzt_Inf_1, sampling);
            s->setCaptionVisible(S::Caption::Anfo_Arzt_Inf_1, true);
            s->setFieldVisible(S::Field::Arzt_1, true);
        }
    });
    p(10, [&] {
        const bool offered = settings::integer(QStringLiteral("AUTOVUE_PATNRTYP")) == 3;
        s->setFieldVisible(S::Field::t_Ortho_ExtAufnr, offered);
        s->setCaptionVisible(S::Caption::l_ortho_extaufnr, offered);
        // The caption is replaced only for this one device setting; otherwise the label keeps the
        // text it has.
        if (offered && settings::text(QStringLiteral("ASTMGERAET")) == QLatin1String("DIAMED1"))
            s->setCaption(S::Caption::l_ortho_extaufnr, QStringLiteral("Diamed Auftrag-NR"));
        s->setFieldText(S::Field::t_Ortho_ExtAufnr, QString());
    });
    // Events are let through only after the last change, so handlers that run here find the
    // finished reset.
    p(11, [] { platform::DoEvents(); });
}

}  // namespace Module6
