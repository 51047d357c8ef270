// The store of an admission across the patient and order tables. What asks the user (the serum
// counter-check question, the offer of an existing association day number) is settled before the
// store writes; every row, with the numbers it draws, is written in one unit of work, so a failure
// leaves nothing of the admission behind; what the store shows and prints follows its commit.
#include "patients/Module6_admission.h"
#include "core/MainMenu.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/CurrentRow.h"
#include "core/TableLock.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "patients/Module6_store.h"
#include "data/BloodGroupCheck.h"
#include "platform/Platform.h"

#include <QLabel>
#include <QThread>
#include <QWidget>

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;
using vb::rtrim;
using vb::trim;

namespace {

// The boxes of which one asks for a day number in the association numbering.
constexpr S::Box kStoreDayNumberBoxes[] = {S::Box::ChBgrBest, S::Box::C_AK_scr, S::Box::ChAKUnter, S::Box::Rhesus,
                                           S::Box::Antigen_Konserven, S::Box::Chk_kaelte, S::Box::CdirCoombs,
                                           S::Box::CMonoCoombs, S::Box::C_DU_SUCHE, S::Box::C_DU_BEST,
                                           S::Box::C_IGG_Subklassen, S::Box::cICTSGP};

bool storeTicked(const S& s, S::Box b) { return s.boxState(b) == 1; }


// An internal number longer than 12 characters is not kept.
QString storeInternalNumber(const QString& text) { return rtrim(text).size() > 12 ? QString() : text; }

// The patient of the panel shown, and the blood group as the store keeps it.
void gatherAdmission(S& s, AdmissionStore& st)
{
    if (s.isGridVisible(S::Grid::SSDBGrid_RB) && settings::integer("RB_BEI_AUFNAHME") == 1) {
        QStringList seen;
        for (int i = 0; i < s.gridRowCount(S::Grid::SSDBGrid_RB); ++i) {
            const AdmissionGridRow r = s.gridRow(S::Grid::SSDBGrid_RB, i);
            const QString parameter = trim(r.cells.value(0));
            if (seen.contains(parameter)) continue;
            st.labValues.push_back({parameter, r.cells.value(1)});
            seen << parameter;
        }
    }
    st.newPatient = s.isPanelVisible(S::Panel::PicNeuaufnahme);
    st.emergencyEntry = s.isPanelVisible(S::Panel::FrameBgrAkut);
    if (st.newPatient) {
        st.pnr = s.caption(S::Caption::LPnr);
        st.name = s.caption(S::Caption::LNameNeu);
        st.vorname = s.fieldText(S::Field::vorname);
        st.gebdat = s.fieldText(S::Field::TGebdat);
        st.geschlecht = s.boxState(S::Box::OptionGeschlecht_0) == 1   ? QStringLiteral("M")
                        : s.boxState(S::Box::OptionGeschlecht_1) == 1 ? QStringLiteral("W")
                                                                       : QStringLiteral("-");
        st.titel = s.caption(S::Caption::L_Titel);
        st.geburtsname = s.caption(S::Caption::L_Geburtsname);
        if (gAcuteIssueMode != -1 && !st.emergencyEntry) st.bgr = QStringLiteral(" ");
    } else {
        st.pnr = s.knownPatient(S::Known::PatientNumber);
        st.name = s.knownPatient(S::Known::Name);
        st.vorname = s.knownPatient(S::Known::FirstName);
        st.gebdat = s.knownPatient(S::Known::BirthDate);
        st.geschlecht = s.knownPatient(S::Known::Sex);
        st.titel = s.caption(S::Caption::L_titel_mehrfach);
        st.geburtsname = s.caption(S::Caption::L_GebName_Mehrfach);
        if (!st.emergencyEntry) {
            // The stored group without its Kell sign when it has exactly ten characters.
            st.bgr = trim(s.knownPatient(S::Known::BloodGroup));
            if (st.bgr.size() == 10) st.bgr = st.bgr.left(9);
        }
    }
    st.aufnahme = s.caption(S::Caption::LAufnahme);
    st.station = s.listText(S::List::ComboStat);
    st.opdatum = s.fieldText(S::Field::Text1);
    if (!trim(s.caption(S::Caption::LKisNr1)).isEmpty()) st.lic = s.caption(S::Caption::LKisNr1);
    else if (!trim(s.caption(S::Caption::LKisNr2)).isEmpty()) st.lic = s.caption(S::Caption::LKisNr2);
    else st.lic = QStringLiteral(" ");
    st.kisnr = s.caption(S::Caption::tkisnr3);
    st.screenTaken = s.taken();
    st.antigen = storeTicked(s, S::Box::Antigen_Konserven) ? -1 : 0;
}

// What is settled before the unit of work, the asking part of the day number included: class,
// irradiation, autologous mark, whether a day number is needed and which, and the internal number.
void prepareNumbers(S& s, AdmissionStore& st, Database& db1)
{
    st.klasse = trim(s.fieldText(S::Field::TKlasse));
    st.bestrahlt = QString::number(s.boxState(S::Box::ChBestrahlt));
    st.eigenblut = storeTicked(s, S::Box::C_E_BLUT_SPENDE) && settings::integer("LINDGAU_EIGENBLUT") == 0 ? -1 : 0;

    const bool qrm = settings::integer("TAGESNUMMER_QRM") == 1;
    st.tagesnummerNoetig = -1;
    if (qrm) {
        bool any = countOf(s.fieldText(S::Field::TKonsanzahl)) > 0;
        for (S::Box b : kStoreDayNumberBoxes) any = any || storeTicked(s, b);
        st.tagesnummerNoetig = any ? -1 : 0;
    }
    st.tagesnummer.clear();
    if (settings::integer("PAT_LFDNR") == 1 && st.tagesnummerNoetig == -1) {
        const bool extension = trim(st.aufnahme) != QLatin1String("0001") && storeTicked(s, S::Box::C_auftrag) &&
                               !trim(s.caption(S::Caption::Label7)).isEmpty();
        // The order of the last admission is extended and keeps its number.
        if (extension) st.tagesnummer = s.caption(S::Caption::Label7);
        else if (qrm) st.qrmGenommen = service(lookupServices().AskQRMTagesnummer, "AskQRMTagesnummer")(st.kisnr, st.pnr, st.aufnahme, db1);
    }

    if (settings::integer("GET_FROM_DUKO") == 1) st.intnummer = s.caption(S::Caption::Lkismac20);
    else if (settings::integer("GET_FROM_MUNIZIPAL") == 1) st.intnummer = storeInternalNumber(s.fieldText(S::Field::TKisNr));
    else st.intnummer.clear();
    if (settings::integer("AUTOVUE_PATNRTYP") == 3 && rtrim(st.intnummer).isEmpty())
        st.intnummer = storeInternalNumber(s.fieldText(S::Field::t_Ortho_ExtAufnr));
}

// The admission number drawn again under the lock of the admissions: another desk may have stored
// the number shown for this patient meanwhile, and two admissions must never share one. The store
// then goes on under the next free number, which the screen reports after the commit.
void drawAdmissionNumber(AdmissionStore& st, Database& db1)
{
    hemora::db::lockTables(db1, QStringLiteral("patdat"));
    const QString last = highestAdmission(st.pnr, db1);
    if (last.isNull()) return;
    const long shown = countOf(st.aufnahme), used = countOf(last);
    if (shown > used && shown > 0) return;
    st.aufnahme = nextAdmissionNumber(last);
}

bool activeRow(Database& db1, const QString& countQuery, const QString& pnr)
{
    const auto n = db1.scalar(countQuery, {trim(pnr)});
    return n && n->toLongLong() > 0;
}

// Inside the unit of work: the person the admission is stored under, or the refusal when it would
// join another hospital patient.
static std::optional<QString> personRefused(AdmissionStore& st, Database& db1)
{
    // A takeover decided the person and the case: a patient or case changed on the screen since is
    // not what was decided.
    if (!st.newPatient && st.screenTaken) {
        const person::Taken& t = *st.screenTaken;
        if (trim(st.pnr) != t.pnr())
            return QStringLiteral("Patient %1 wurde nach der Übernahme geändert (übernommen: %2): bitte erneut übernehmen.").arg(trim(st.pnr), t.pnr());
        if (!person::sameNumber(st.kisnr, t.caseNo()))
            return QStringLiteral("Der KIS-Fall %1 wurde nach der Übernahme geändert (übernommen: %2): bitte erneut übernehmen.")
                .arg(trim(st.kisnr), t.caseNo());
        // Taken by name and birth date: her row must still be the one the takeover saw.
        if (const QString changed = person::takenChanged(db1, t); !changed.isEmpty()) return changed;
    }
    const person::NewPatient who = st.newPatient ? person::newPatient(db1, st.pnr, trim(st.lic), st.kisnr, st.intnummer)
                                                 : person::admit(db1, st.pnr, st.kisnr, st.intnummer);
    if (!who.taken) return who.refusal;
    st.taken = who.taken;
    return std::nullopt;
}

// The rows of the admission, in the order of the store. Runs inside the unit of work.
void writeAdmission(S& s, AdmissionStore& st, Database& db1)
{
    // The person, decided again in the writing unit: a new patient carries no number another row
    // carries, and the case is still the patient's own hospital number's.
    if (const auto refusal = personRefused(st, db1)) {
        st.personRefusal = *refusal;
        return;
    }
    drawAdmissionNumber(st, db1);
    Module5::write_to_Pat_stat(st.pnr, st.aufnahme, st.station, db1);

    const bool qrm = settings::integer("TAGESNUMMER_QRM") == 1;
    if (settings::integer("PAT_LFDNR") == 1 && st.tagesnummerNoetig == -1 && st.tagesnummer.isEmpty()) {
        if (!qrm) {
            Module7::get_new_lfdnr(st.tagesnummer, db1);
        } else if (!st.qrmGenommen.isEmpty()) {
            st.tagesnummer = st.qrmGenommen;
            st.neueQrmNummer = 0;
        } else {
            st.tagesnummer = service(lookupServices().DrawQRMTagesnummer, "DrawQRMTagesnummer")(st.kisnr, st.pnr, st.aufnahme, db1);
            st.neueQrmNummer = -1;
        }
    }

    QString tagesnummer = st.tagesnummer, hb = st.hb;
    Module5::write_to_Patdat(*st.taken, st.aufnahme, st.klasse, st.bestrahlt, st.eigenblut, tagesnummer, st.opdatum,
                             st.kreuzblutbis, hb, st.thrombo, st.abdatum, st.abzeit, st.akstatus, db1);

    // The acute group is recorded and merged into the master, a new patient's becomes it: checked
    // against the stored group and its own sign on the admission row it comes with (acute or not, as
    // the gate reads it); a refusal undoes the admission whole.
    if ((st.emergencyEntry && gAcuteIssueMode == -1) || (st.newPatient && !trim(st.bgr).isEmpty())) {
        bloodgroup::Ask ask{st.pnr, st.aufnahme, bloodgroup::Road::SingleEntry, st.bgr};
        ask.single = bloodgroup::Single::Admission;
        if (const auto refusal = bloodgroup::checkAgainstStored(db1, ask)) throw bloodgroup::Refused{*refusal, refusal.disagrees()};
    }

    if (qrm && st.tagesnummerNoetig == -1 && st.neueQrmNummer == -1)
        service(lookupServices().GetStandKst4Tagesnummer, "GetStandKst4Tagesnummer")(st.tagesnummer, st.pnr, st.aufnahme, db1);

    const QString remark = trim(s.fieldText(S::Field::TAnm));
    if (!remark.isEmpty()) Module5::write_to_anmerkung(st.pnr, st.aufnahme, remark, QStringLiteral("Dat_an"), db1);

    storeBloodGroupRequests(st, db1);
    storeAntibodyRequests(st, db1);
    storeUnitRequest(st, db1);
    storeQueueRow(st, db1);
    storeAcuteIssueCompletion(st, db1);

    // A new patient admitted without blood-group determination gets the master row at once. So does
    // a new patient with a hospital number whom this unit gave neither a queue row nor a master row:
    // the number would be carried nowhere, and a second admission could take it for another person.
    const bool masterAtOnce = !storeTicked(s, S::Box::ChBgrBest) && settings::integer("NO_BGR_BEI_NEUAUFNAHME") == 1 && st.newPatient;
    const bool carriedNowhere = !masterAtOnce && st.newPatient && !trim(st.taken->lic()).isEmpty() &&
                                !activeRow(db1, QStringLiteral("SELECT COUNT(*) FROM patein WHERE pnr = ? AND aktiv = -1"), st.pnr) &&
                                !activeRow(db1, QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ? AND aktiv = -1"), st.pnr);
    if (masterAtOnce || carriedNowhere) {
        QString werein, wannein;
        // Only the determination's road sets a group; the carrying row takes none of its own.
        const QString group = masterAtOnce ? st.bgr : QString();
        // A master row without a group is a blank one (Clear); with the determination's, the admission's.
        bloodgroup::Ask ask{st.pnr, {}, trim(group).isEmpty() ? bloodgroup::Road::Clear : bloodgroup::Road::SingleEntry, group};
        ask.single = bloodgroup::Single::Admission;
        const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(db1, ask);
        if (verdict) throw HemoraError(err::InvalidProcedureCall, *verdict);
        Module5::write_to_patstamm(*st.taken, st.name, st.vorname, st.gebdat, st.gebdat, verdict.checked(),
                                   masterAtOnce ? st.rhesus : QString(), masterAtOnce ? st.kell : QString(), st.geschlecht,
                                   s.fieldText(S::Field::TSVNR), werein, wannein, -1, db1);
    }

    storeScreeningRequest(st, db1);

    const QString requesting = trim(s.fieldText(S::Field::Arzt_0)).toUpper();
    if (!requesting.isEmpty()) Module5::write_to_anf_pers(st.pnr, st.aufnahme, requesting, db1);
    const QString sampling = trim(s.fieldText(S::Field::Arzt_1)).toUpper();
    if (!sampling.isEmpty()) Module5::write_to_abn_pers(st.pnr, st.aufnahme, sampling, db1);
    const QString internal = trim(s.fieldText(S::Field::TInt));
    if (!internal.isEmpty()) Module5::write_to_anmerkung(st.pnr, st.aufnahme, internal, QStringLiteral("IntAnm"), db1);
    const QString diagnosis = trim(s.fieldText(S::Field::TDiagnose));
    if (!diagnosis.isEmpty()) Module5::write_to_diagnose(st.pnr, st.aufnahme, diagnosis, db1);

    // Title and birth name hang on the master row: a patient without one gets neither.
    QString intpst;
    Module6::get_intpst(st.pnr, intpst, db1);
    if (!trim(intpst).isEmpty()) {
        if (!trim(st.titel).isEmpty()) Module5::write_to_titel(intpst, st.titel, db1);
        if (!trim(st.geburtsname).isEmpty()) Module5::write_to_prename(intpst, st.geburtsname, db1);
    }

    storeAcuteScreeningRequest(st, db1);

    // Under the number stored, which may not be the one shown.
    for (const auto& [parameter, value] : st.labValues)
        Write_spec_for_hemora::write_to_RB_Daten(st.pnr, st.aufnahme, parameter, value, db1);
}

// The day-number window: shown without waiting, painted once, left standing for the set time.
void showDayNumber(const AdmissionStore& st)
{
    QWidget* w = screens::load(QStringLiteral("frmShowQRMTagesnummer"));
    if (!w) return;
    if (auto* l = w->findChild<QLabel*>(QStringLiteral("lQRMTagesnummer"))) l->setText(rtrim(st.tagesnummer));
    if (auto* l = w->findChild<QLabel*>(QStringLiteral("lPatient")))
        l->setText(rtrim(st.name) + QLatin1Char(' ') + rtrim(st.vorname) + QLatin1Char(' ') + rtrim(st.gebdat));
    platform::DoEvents();
    const int ms = settings::integer("ZEIT4ANZEIGE_QRMTAGESNUMMER");
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
    w->close();
}

}  // namespace

bool datawrite(QString& bgr, QString& kreuzblutbis, const QString& hb, const QString& thrombo, const QString& abdatum,
               const QString& abzeit, const QString& akstatus, short& abbruch, Database& db1,
               std::optional<person::Taken>* storedAs)
{
    Proc p("[Module6] Sub datawrite(bgr As String, kreuzblutbis As String, hb As String, thrombo As String, "
           "abdatum As String, abzeit As String, akstatus As String, abbruch As Integer, db1 As Database)");
    S* s = nullptr;
    AdmissionStore st;
    p.guard(1, [&] {
        abbruch = 0;
        st.doppelbestimmung = 0;
        s = &requireAdmissionScreen();
    });
    p.guard(2, [&] {
        st.bgr = bgr;
        st.kreuzblutbis = kreuzblutbis;
        st.hb = hb;
        st.thrombo = thrombo;
        st.abdatum = abdatum;
        st.abzeit = abzeit;
        st.akstatus = akstatus;
        gatherAdmission(*s, st);
        bgr = st.bgr;
        // No admission without a patient: nothing is stored under an empty patient number.
        if (trim(st.pnr).isEmpty()) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
    });
    // The serum counter-check question: the only planned way to stop, before anything is written.
    p.guard(3, [&] {
        if (trim(st.aufnahme) == QLatin1String("0001") || settings::integer("CHECKPAT4SGPDETAIL") != 1) return;
        if (Module7::HasSerumGP(st.pnr, db1)) return;
        const int answer = platform::MsgBox(
            QStringLiteral("Für diesen Patienten gibt es noch keine BGR-Bestimmung mit einer Serumgegenprobe \r\n"
                           "Wollen sie diese jetzt durchführen ?"),
            platform::vbQuestion | platform::vbYesNoCancel, QStringLiteral("Patientenaufnahme"));
        if (answer == platform::vbYes) st.doppelbestimmung = -1;
        else if (answer == platform::vbCancel) abbruch = -1;
    });
    if (p.left() || abbruch == -1) return false;
    p.guard(4, [&] {
        if (settings::integer("BGR_LANG4AUTOMAT") == 1 && s->isBoxVisible(S::Box::chBGRLang4Automat) &&
            storeTicked(*s, S::Box::chBGRLang4Automat))
            st.doppelbestimmung = -1;
    });
    p.guard(5, [&] { prepareNumbers(*s, st, db1); });
    // Every row of the admission stands or falls together; a retried unit starts from the values
    // gathered above.
    const AdmissionStore gathered = st;
    p.guard(6, [&] {
        // A group writer's refusal undoes the admission whole; its text is said after.
        try {
            Module9::frame::atomically(db1, [&] {
                st = gathered;
                writeAdmission(*s, st, db1);
            });
        } catch (const bloodgroup::Refused& r) {
            st = gathered;
            st.groupRefusal = r.text;
        }
    });
    if (p.left()) return false;
    if (!st.groupRefusal.isEmpty()) {
        platform::MsgBox(st.groupRefusal, platform::vbOKOnly | platform::vbCritical, QStringLiteral("Patientenaufnahme"));
        return false;
    }
    if (!st.personRefusal.isEmpty()) {
        platform::MsgBox(st.personRefusal, platform::vbOKOnly | platform::vbCritical, QStringLiteral("Patientenaufnahme"));
        return false;
    }
    bgr = st.bgr;
    if (storedAs) *storedAs = st.taken;
    // Said once the admission stands, before its labels print: each print then adds its note.
    menus::say(QStringLiteral("Aufnahme ") + trim(st.aufnahme) + QStringLiteral(" für Patient ") + trim(st.pnr) + QStringLiteral(" gespeichert"));
    // The lab values stand stored: a second press must not write them again.
    p(61, [&] {
        if (!st.labValues.isEmpty()) s->setGridVisible(S::Grid::SSDBGrid_RB, false);
    });
    p(7, [&] {
        if (st.aufnahme == gathered.aufnahme) return;
        s->setCaption(S::Caption::LAufnahme, st.aufnahme);
        platform::MsgBox(QStringLiteral("Die Aufnahmenummer ") + trim(gathered.aufnahme) +
                             QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz vergeben.\r\n"
                                            "Die Aufnahme ist unter der Nummer ") +
                             trim(st.aufnahme) + QStringLiteral(" gespeichert."),
                         platform::vbOKOnly | platform::vbInformation, QStringLiteral("Patientenaufnahme"));
    });
    p(8, [&] {
        if (settings::integer("TAGESNUMMER_QRM") == 1 && settings::integer("AUTOVUE_PATNRTYP") == 4)
            s->setCaption(S::Caption::lTagesnummer, st.tagesnummer);
    });
    p(9, [&] {
        if (settings::integer("TAGESNUMMER_QRM") == 1) showDayNumber(st);
    });
    // The follow-ups of the stored admission stand alone, each reading what it prints: one that
    // fails holds back itself, not the others.
    const auto followUp = [&](int step, const std::function<void()>& body) { Proc::apart([&] { p(step, body); }); };
    followUp(10, [&] {
        if (settings::integer("PAT_LFDNR") == 1 && st.tagesnummerNoetig == -1) printDayNumberLabels(st, db1);
    });
    followUp(11, [&] { printDiaMedLabels(st, db1); });
    followUp(12, [&] { openAcuteDifferentiation(st); });
    followUp(12, [&] { printAcuteFindings(st, db1); });
    followUp(13, [&] { printUnitRequestLabels(st, db1); });
    followUp(14, [&] { sendOrthoOrders(st, db1); });
    kreuzblutbis = QStringLiteral("0");
    return true;
}

}  // namespace Module6
