// The requests that the store of an admission writes inside its unit of work: the blood-group
// determination with its readings and screening result, the antibody identification, the unit
// request, the queue and DiaMed work-list rows and the completion of an acute-issue admission.
// What they leave for the prints and orders after the commit stays in the AdmissionStore.
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/DiaMedNumber.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "patients/Module6_admission.h"
#include "patients/Module6_store.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;
using vb::rtrim;
using vb::trim;

namespace {

bool requestTicked(const S& s, S::Box b) { return s.boxState(b) == 1; }
bool requestFurther(const AdmissionStore& st) { return trim(st.aufnahme) != QLatin1String("0001"); }
bool requestAcute() { return gAcuteIssueMode == -1; }

// The double-determination mark of the admission's active determination rows.
void markDoubleDetermination(const AdmissionStore& st, Database& db1)
{
    db1.execute(QStringLiteral("UPDATE patbgr_a SET doppelbestimmung = -1 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                {rtrim(st.pnr), rtrim(st.aufnahme)});
}

}  // namespace

// The emergency frame's screening control counts as shown only with its frame: its own flag stays
// set on a normal admission, where it would add a second open screening to the ticked one.
static bool screeningControlShown(const AdmissionStore& st, const S& s)
{
    return st.emergencyEntry && s.isEmergencyVisible(S::Emergency::vlxPosNegNT1);
}

// The emergency screening as a person set it on the shown control; a hidden one gives nothing.
static QString screeningEntered(const AdmissionStore& st, const S& s)
{
    return screeningControlShown(st, s) ? trim(s.emergencyValue(S::Emergency::vlxPosNegNT1)) : QString();
}

void storeBloodGroupRequests(AdmissionStore& st, Database& db1)
{
    S& s = requireAdmissionScreen();
    if (!requestTicked(s, S::Box::ChBgrBest) && !st.emergencyEntry) return;
    Module5::write_to_Patbgr_a(st.pnr, st.aufnahme, db1);
    if (requestFurther(st) && settings::integer("CHECKPAT4SGPDETAIL") == 1 && st.doppelbestimmung == -1)
        markDoubleDetermination(st, db1);
    if (s.isBoxVisible(S::Box::chBGRLang4Automat) && requestTicked(s, S::Box::chBGRLang4Automat) &&
        settings::integer("BGR_LANG4AUTOMAT") == 1 && st.doppelbestimmung == -1)
        markDoubleDetermination(st, db1);

    // The group entered in acute issue is recorded as a reading at once.
    if ((st.newPatient || st.emergencyEntry) && requestAcute()) {
        // Confirmed alone only where the gate finds the one-reading road standing (a master holding
        // ABO and sign); else it is the acute first reading.
        bool alone = false;
        if (requestFurther(st)) {
            bloodgroup::Ask ask{st.pnr, st.aufnahme, bloodgroup::Road::SingleEntry, st.bgr};
            ask.single = bloodgroup::Single::FurtherAdmission;
            alone = !bloodgroup::checkAgainstStored(db1, ask).refused();
        }
        if (alone)
            service(lookupServices().bgr_zweitergebnis_eintrag, "bgr_zweitergebnis_eintrag")(st.pnr, st.aufnahme, st.bgr, db1, false, false, nullptr,
                                                                                               bloodgroup::Single::FurtherAdmission);
        else
            service(lookupServices().bgr_erstergebnis_eintrag, "bgr_erstergebnis_eintrag")(st.pnr, st.aufnahme, st.bgr, -1, db1, {});
    }

    st.akErgebnis = screeningEntered(st, s);
    if (!st.akErgebnis.isEmpty()) {
        Module5::write_to_ak_scree_erg(st.pnr, st.aufnahme, st.akErgebnis, db1);
        Module10::ana_anz(QStringLiteral("AKSCR"), st.akErgebnis == QLatin1String("positiv") ? -1 : 0, st.station, db1);
        st.screeningStored = true;
    } else if (screeningControlShown(st, s)) {
        Module5::write_to_ak_scree_anf(st.pnr, st.aufnahme, db1);
        st.screeningStored = true;
    }
}

void storeAntibodyRequests(AdmissionStore& st, Database& db1)
{
    const S& s = requireAdmissionScreen();
    const bool positive = screeningEntered(st, s) == QLatin1String("positiv");
    if (!positive && !requestTicked(s, S::Box::ChAKUnter)) return;
    // A second request of the admission is refused by the writer with its own message.
    Module5::ak_anforderung(st.pnr, st.aufnahme, -1, db1);
    if (settings::integer("AKSTPOS_TO_AKB_DCT_MCT") != 1) return;
    Module5::write_to_coombs_anf(st.pnr, st.aufnahme, QStringLiteral("MCoombs"), db1);
    Module5::write_to_coombs_anf(st.pnr, st.aufnahme, QStringLiteral("dCoombs"), db1);
}

void storeUnitRequest(AdmissionStore& st, Database& db1)
{
    S& s = requireAdmissionScreen();
    const QString typed = s.fieldText(S::Field::TKonsanzahl);
    if (typed.isEmpty()) {
        s.setFieldText(S::Field::TKonsanzahl, QString());
        s.setCaption(S::Caption::LbL_Blutarttext, QString());
    }
    st.konsanzahl = countOf(typed);
    if (st.konsanzahl <= 0) return;
    if (st.konsanzahl > 32767) throw HemoraError(err::Overflow);
    const short n = static_cast<short>(st.konsanzahl);
    const QString kell = requestTicked(s, S::Box::Kell_Positiv_Chk) ? QStringLiteral("+") : QString();
    // The pattern is the admission's group when one is known, at most 11 characters. A patient on
    // the master searches by her stored group as this unit reads it, not by the screen's copy.
    QString group = st.bgr;
    if (!st.newPatient && !st.emergencyEntry) {
        group = trim(bloodgroup::storedGroup(db1, st.pnr));
        if (group.size() == 10) group = group.left(9);
    }
    QString pattern;
    if (trim(group).size() > 2) pattern = group;
    if (rtrim(pattern).size() > 11) pattern = pattern.left(11);
    if (st.newPatient && !st.emergencyEntry) pattern.clear();
    Module5::write_to_patkr_a(st.pnr, st.aufnahme, n, n, kell, s.listText(S::List::ComboBart), pattern, 0, st.antigen, db1);
}

void storeQueueRow(AdmissionStore& st, Database& db1)
{
    S& s = requireAdmissionScreen();
    const bool bgrBest = requestTicked(s, S::Box::ChBgrBest);
    if (!(st.newPatient || bgrBest || requestTicked(s, S::Box::C_AK_scr))) return;
    if (requestAcute() && settings::integer("BGR_AKUT_IN_ARBPL") != 1) return;
    const QString svnr = s.fieldText(S::Field::TSVNR);
    st.kisnrQueue = s.caption(S::Caption::tkisnr3);
    st.kisnrReread = true;
    if (!st.emergencyEntry) st.bgr.clear();
    // The queue row carries the number the gate decided in this unit, never a caption's.
    const auto queueRow = [&] {
        short lfdnr = 0;
        Module5::write_to_patein(st.pnr, st.aufnahme, st.name, st.vorname, st.gebdat, st.bgr, st.geschlecht, svnr,
                                 st.kisnrQueue, st.taken && !st.taken->lic().isEmpty() ? st.taken->lic() : QStringLiteral(" "), lfdnr, db1);
    };
    if (bgrBest) queueRow();
    if (settings::integer("ANZAHL_DIAMED_ETIKETTEN") < 1) return;

    const bool night = st.emergencyEntry && settings::integer("BGR_ARBPL_NACH_NACHT") == 1;
    const bool evenWithoutBgr = settings::integer("DIAMED_ETIKETTEN_BEI_AKS") == 1;
    if (night || bgrBest || evenWithoutBgr) {
        if (settings::integer("DIAMED_DATABASE_LOCAL") == 1) {
            // The workstation's file is no part of this unit of work: its row follows the commit.
            st.diamedLocal = true;
        } else {
            st.diamedNr = Module5::nextDiaMedNumber(db1);
            if (st.diamedNr.isEmpty()) {
                st.diamedOverflow = true;
            } else {
                QString sequence = st.diamedNr.right(2);
                Module5::write_to_bgr_arbeitsplatzliste(st.pnr, st.aufnahme, st.name, st.vorname, st.gebdat, sequence,
                                                        st.diamedNr, db1);
                setDiaMedDayNumber(st, db1);
            }
        }
    }
    if (night) queueRow();
    st.diamedLabels = bgrBest || evenWithoutBgr;
}

void setDiaMedDayNumber(const AdmissionStore& st, Database& db1)
{
    if (!rtrim(st.tagesnummer).isEmpty() || settings::text("ASTMGERAET") != QLatin1String("DIAMED1") ||
        settings::integer("ASTM") != 3 || settings::integer("AUTOVUE_PATNRTYP") != 4)
        return;
    db1.execute(QStringLiteral("UPDATE patdat SET tagesnumm = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                {st.diamedNr, rtrim(st.pnr), rtrim(st.aufnahme)});
}

void storeAcuteIssueCompletion(AdmissionStore& st, Database& db1)
{
    S& s = requireAdmissionScreen();
    if (!(st.newPatient || st.emergencyEntry) || !requestAcute()) return;
    Module5::write_to_bgr_az(st.pnr, st.aufnahme, st.name, st.vorname, st.gebdat, 0, QStringLiteral("BGR"),
                             QStringLiteral("AKUT"), QStringLiteral(" "), st.station, QStringLiteral(" "),
                             QStringLiteral(" "), db1);
    bloodgroup::Ask ask{st.pnr, st.aufnahme, bloodgroup::Road::SingleEntry, st.bgr};
    ask.single = bloodgroup::Single::Admission;
    const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(db1, ask);
    if (verdict) throw HemoraError(err::InvalidProcedureCall, *verdict);
    if (st.newPatient) {
        Module7::get_rh_and_kell(st.bgr, st.rhesus, st.kell);
        QString werein, wannein;
        Module5::write_to_patstamm(*st.taken, st.name, st.vorname, st.gebdat, st.gebdat, verdict.checked(), st.rhesus, st.kell,
                                   st.geschlecht, s.fieldText(S::Field::TSVNR), werein, wannein, -1, db1);
    } else {
        short edited = 0;
        Module9::edit_patstamm_bgr(verdict.checked(), edited, db1);
    }
    if (settings::integer("BGR_AKUT_IN_ARBPL") == 0) Module10::ana_anz(QStringLiteral("BGR"), 0, st.station, db1);
    st.akDifferenzierung = settings::integer("AK_VERD_DIREKT") == 1 &&
                           screeningEntered(st, s) == QLatin1String("positiv");
    st.akutBefund = true;
}

void storeScreeningRequest(AdmissionStore& st, Database& db1)
{
    const S& s = requireAdmissionScreen();
    if (st.screeningStored || !st.akErgebnis.isEmpty() || requestAcute() || !requestTicked(s, S::Box::C_AK_scr)) return;
    Module5::write_to_ak_scree_anf(st.pnr, st.aufnahme, db1);
}

void storeAcuteScreeningRequest(AdmissionStore& st, Database& db1)
{
    const S& s = requireAdmissionScreen();
    if (st.screeningStored || screeningControlShown(st, s) || !requestTicked(s, S::Box::C_AK_scr) ||
        !s.isPanelVisible(S::Panel::FrameAnalysen) || !requestAcute())
        return;
    Module5::write_to_ak_scree_anf(st.pnr, st.aufnahme, db1);
}

}  // namespace Module6
