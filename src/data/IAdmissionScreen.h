// What the patient summaries need of the patient admission screen (frmPateinneux1). The screen
// implements it and registers itself while it is open; the summaries never touch its widgets.
#pragma once
#include <QString>

#include "data/ReactionRowReader.h"

namespace hemora {

class IAdmissionScreen {
public:
    virtual ~IAdmissionScreen() = default;

    // History of a known patient.
    virtual void setAntibodyText(const QString& text) = 0;         // LAK and AK_TXT
    virtual void setAntibodyHistoryNote(const QString& text) = 0;  // Label24
    virtual void setScreeningText(const QString& text) = 0;        // L_AKST
    virtual void setCoombsText(const QString& text) = 0;           // l_DCT
    virtual void setIncidentText(const QString& text) = 0;         // L_Transfusionszwischenfall
    virtual QString unitsText() const = 0;                         // lblEigenblut
    virtual void setUnitsText(const QString& text) = 0;
    virtual void setIssuedUnitsText(const QString& text) = 0;      // LblKonserveAusgegeben

    // Requests of the new admission.
    virtual void enableFirstName() = 0;                            // vorname
    virtual void setBloodGroupRequestEnabled(bool enabled) = 0;    // ChBgrBest
    virtual void setBloodGroupRequested(bool ticked) = 0;          // runs the box's own click handling
    virtual void setScreeningRequestEnabled(bool enabled) = 0;     // C_AK_scr
    virtual void setScreeningRequested(bool ticked) = 0;
    virtual void showUnitRequest() = 0;                            // FrameKonservenanforderung

    // Master data of the known patient.
    enum class Known { Name, FirstName, BirthDate, BloodGroup, PatientNumber, KisNumber, SvNumber, Sex };
    virtual QString knownPatient(Known field) const = 0;           // LName2 ... LGeschl2
    virtual void setKnownPatient(Known field, const QString& text) = 0;
    virtual void setHospitalMac(const QString& text) = 0;          // tkisnr3, runs its change handling
    virtual bool isBloodGroupShown() const = 0;                    // LBgr2 visible
    virtual void setBloodGroupShown(bool shown) = 0;
    virtual QString bloodGroupDisplay() const = 0;                 // L_BGR_Korr
    virtual void setBloodGroupDisplay(const QString& text) = 0;
    virtual void setBloodGroupDisplayShown(bool shown) = 0;

    // The patient found in the hospital system (read only).
    enum class Hospital { Name, FirstName, BirthDate, Mac, Lic, Sex };
    virtual QString hospitalPatient(Hospital field) const = 0;     // Lkisname ... LKisGeschl

    // The marked row of the local patients matching the hospital patient (SSDataGrid1) and of the
    // local patient list (PatDat); "" for a column without value.
    virtual QString matchingPatientCell(const QString& column) const = 0;
    virtual QString patientListCell(const QString& column) const = 0;

    // Remark notes.
    virtual void setRemarksNote(const QString& text) = 0;          // LabelInfo
    virtual void setInternalRemarksNote(const QString& text) = 0;  // LIntAnm

    // The serum counter-check card of the emergency blood group (vlxKT_SGPErg(1)).
    virtual const ReactionRowReader& serumCheckCard() const = 0;
};

// The open admission screen, or nullptr.
IAdmissionScreen* admissionScreen();
// The open admission screen; raises error 91 when it is not open.
IAdmissionScreen& requireAdmissionScreen();
void setAdmissionScreen(IAdmissionScreen* screen);

}  // namespace hemora
