// The master-data panel of the admission screen for a further admission of a known patient.
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"
#include "core/Settings.h"
#include "platform/Platform.h"

using namespace hemora;
using Known = IAdmissionScreen::Known;
using Hospital = IAdmissionScreen::Hospital;

namespace {


// The table name is placed in the statement text because SQL cannot bind a name as a parameter, so
// callers must pass fixed literals; the patient number is bound. A count that yields no value is
// treated as no rows.
bool anyRow(db::Database& db, const char* table, const QString& pnr)
{
    const auto n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pnr = ? AND aktiv = -1").arg(QLatin1String(table)),
                             {pnr});
    return n && n->toLongLong() > 0;
}

}  // namespace

namespace Module6 {

// Step 2 fills the known-patient fields that steps 3 to 5 read. Step 5 has to follow step 4: it
// may append text to the blood-group field, which step 4 tests for being empty. The caller's bgr
// is set in step 3 and does not receive that appended text.
void PATSTAMM_INFO(const QString& vonwo, const QString& Pnr, QString& bgr, Database& db1)
{
    Proc p("[Module6] Sub PATSTAMM_INFO(vonwo As String, Pnr As String, bgr As String, db1 As Database)",
           {{"vonwo", vonwo}, {"Pnr", Pnr}, {"bgr", bgr}, {"db1", objParam}});
    p(1, [&] {
        IAdmissionScreen& s = requireAdmissionScreen();
        // Brings the request controls to a fixed starting state; step 4 later turns the
        // blood-group request on where it is needed.
        s.enableFirstName();
        s.setBloodGroupRequestEnabled(true);
        s.setBloodGroupRequested(false);
        s.setScreeningRequested(false);
        s.setScreeningRequestEnabled(true);
        s.showUnitRequest();
    });
    p(2, [&] {
        IAdmissionScreen& s = requireAdmissionScreen();
        if (vonwo == QLatin1String("KIS")) {
            s.setKnownPatient(Known::Name, s.hospitalPatient(Hospital::Name));
            s.setKnownPatient(Known::FirstName, s.hospitalPatient(Hospital::FirstName));
            s.setKnownPatient(Known::BirthDate, s.hospitalPatient(Hospital::BirthDate));
            // In this branch the blood group and the patient number come from the matching
            // patient's row, the other fields from the hospital's data.
            s.setKnownPatient(Known::BloodGroup, s.matchingPatientCell(QStringLiteral("BGR")));
            s.setHospitalMac(s.hospitalPatient(Hospital::Mac));
            s.setKnownPatient(Known::KisNumber, s.hospitalPatient(Hospital::Lic));
            s.setKnownPatient(Known::Sex, s.hospitalPatient(Hospital::Sex));
            s.setKnownPatient(Known::PatientNumber, s.matchingPatientCell(QStringLiteral("PNR")));
            if (settings::integer("BEFUND_LINDGAU") != 1) return;
            QString stored;
            short none = 0;
            // Needs the patient number set just above. The lookup empties its output first, so a
            // patient without a stored group ends up with an empty field in place of the matching
            // row's value; the not-found flag is not evaluated.
            Module7::get_patstamm_bgr(s.knownPatient(Known::PatientNumber), stored, db1, none);
            s.setKnownPatient(Known::BloodGroup, stored);
            // Pointers to the globals, so the loop reads their present values without copying
            // them. Blank ones are skipped and leave the field as filled above.
            const std::pair<Known, const QString*> fromHospital[] = {
                {Known::KisNumber, &gKisPatNr}, {Known::SvNumber, &gKisSvNr},    {Known::Name, &gKisName},
                {Known::FirstName, &gKisVorname}, {Known::BirthDate, &gKisGebDat}, {Known::Sex, &gKisGeschlecht}};
            for (const auto& [field, value] : fromHospital)
                if (!lookups::rtrim(*value).isEmpty()) s.setKnownPatient(field, *value);
            if (settings::integer("HEMORA_TESTMODUS") == 1)
                platform::MsgBox(QStringLiteral("Lindgau PatstammInfo ") + gKisVorname, platform::vbOKOnly);
        } else {
            const std::pair<Known, const char*> fromList[] = {
                {Known::Name, "NAME"}, {Known::FirstName, "VORNAME"}, {Known::BirthDate, "GDAT"},
                {Known::BloodGroup, "BGR"}, {Known::PatientNumber, "PNR"}, {Known::KisNumber, "SVNR"},
                {Known::Sex, "GESCHLECHT"}};
            for (const auto& [field, column] : fromList)
                s.setKnownPatient(field, s.patientListCell(QString::fromLatin1(column)));
        }
    });
    p(3, [&] {
        IAdmissionScreen& s = requireAdmissionScreen();
        s.setBloodGroupDisplayShown(false);
        s.setBloodGroupDisplay(QString());
        // Assigned before the check below, so the caller gets the trimmed stored text even when no
        // display form is made.
        bgr = hemora::vb::trim(s.knownPatient(Known::BloodGroup));
        // Two characters or fewer, such as "AB", stay in the plain field. From three on, such as
        // "AB+", the display label takes over, and bgr is rewritten in place, so the caller
        // receives the display form too.
        if (bgr.size() > 2 && settings::integer("DISPLAY_BLUTGRUPPE") == 1) {
            s.setBloodGroupDisplayShown(true);
            s.setBloodGroupShown(false);
            Display_Blutgruppe_allg(bgr);
            s.setBloodGroupDisplay(bgr);
        }
    });
    p(4, [&] {
        IAdmissionScreen& s = requireAdmissionScreen();
        if (!hemora::vb::trim(s.knownPatient(Known::BloodGroup)).isEmpty()) return;
        // The request is switched on for a patient without a blood group and withdrawn again when
        // patbgr_a already has an active row for the patient, under whichever admission. A patient
        // with a known group leaves this step earlier, with the request still off from step 1.
        s.setBloodGroupRequested(true);
        if (anyRow(db1, "patbgr_a", Pnr)) {
            s.setBloodGroupRequested(false);
            s.setScreeningRequested(false);
        }
    });
    p(5, [&] {
        if (settings::integer("DWLANG") != 1) return;
        IAdmissionScreen& s = requireAdmissionScreen();
        const QString w = service(lookupServices().GetDWLang, "GetDWLang")(Pnr, db1);
        const bool plain = s.isBloodGroupShown();
        // Takes the text from whichever of the two blood-group fields is in view; the result is
        // written back to the same one.
        const QString caption = plain ? s.knownPatient(Known::BloodGroup) : s.bloodGroupDisplay();
        // With the display form off, the caption is padded or cut to exactly 12 characters, so the
        // added text starts at the 14th: "AB+" is followed by nine fill blanks and one separator.
        // Otherwise a single blank separates the two.
        const QString text = settings::integer("DISPLAY_BLUTGRUPPE") == 0
                                 ? caption.leftJustified(12, QLatin1Char(' '), true) + QLatin1Char(' ') + w
                                 : caption + QLatin1Char(' ') + w;
        if (plain) s.setKnownPatient(Known::BloodGroup, text);
        else s.setBloodGroupDisplay(text);
    });
    p(6, [&] {
        IAdmissionScreen& s = requireAdmissionScreen();
        // Both notes are written in either case, so one left from the previous patient disappears
        // when this patient has no remarks.
        s.setRemarksNote(anyRow(db1, "dat_an", Pnr) ? QStringLiteral("Anmerkungen für Patienten gefunden!") : QString());
        s.setInternalRemarksNote(anyRow(db1, "Intanm", Pnr) ? QStringLiteral("INTERNE Anmerkungen für Patienten gefunden!")
                                                            : QString());
    });
}

}  // namespace Module6
