// The patient admission screen (frmPateinneux1) as every other part of the program sees it: the
// screen implements it and registers itself while it is open; its callers never touch its widgets.
//
// Rules every operation keeps:
// - Setting a check box to another state runs its click handling before the call returns; setting
//   it to its present state runs nothing. Choosing a list entry runs the list's handling, also when
//   that entry is already chosen. Setting the caption of LAufnahme, tkisnr3 or LkisMeldung runs its
//   change handling on every assignment.
// - The blood-group entry controls of the emergency frame raise nothing when set from here.
// - Visible is each control's own flag, not whether it is on the current tab.
// - A grid's selected row is its first marked row, its current row the row with the pointer (-1: none).
#pragma once
#include <QString>
#include <QStringList>

#include "core/Db.h"
#include "data/PersonMatch.h"
#include "data/ReactionRowReader.h"

#include <optional>

namespace hemora {

// One grid row: the columns' names with their cells.
struct AdmissionGridRow {
    QStringList names, cells;
    // The cell of a column, by name without regard to case; "" for an unknown column.
    QString cell(const QString& name) const
    {
        for (int i = 0; i < names.size(); ++i)
            if (names.at(i).compare(name, Qt::CaseInsensitive) == 0) return cells.value(i);
        return {};
    }
};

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
    // SvNumber: the reply's whole social insurance number (Lkissvnr shows its first four characters).
    enum class Hospital { Name, FirstName, BirthDate, Mac, Lic, Sex, SvNumber };
    virtual QString hospitalPatient(Hospital field) const = 0;     // Lkisname ... LKisGeschl

    // The marked row of the local patients matching the hospital patient (SSDataGrid1) and of the
    // local patient list (PatDat); "" for a column without value. Without a marked row the read
    // fails with 3021, as a record set without a current row does.
    virtual QString matchingPatientCell(const QString& column) const = 0;
    virtual QString patientListCell(const QString& column) const = 0;

    // Remark notes.
    virtual void setRemarksNote(const QString& text) = 0;          // LabelInfo
    virtual void setInternalRemarksNote(const QString& text) = 0;  // LIntAnm

    // The serum counter-check card of the emergency blood group (vlxKT_SGPErg(1)).
    virtual const ReactionRowReader& serumCheckCard() const = 0;

    // ---- the screen's own connection and form state
    virtual db::Database& database() = 0;
    virtual QString& sBgrAkut() = 0;              // taken by reference by the admission routines
    virtual QString& sKreuzblutBis() = 0;         // "0" or "yyyymmddhhMM"
    virtual bool bPatUnterschiedlich() const = 0;
    // The master row this admission's hospital data was decided to be, for this admission alone:
    // set by the takeover, emptied by every reset, cancel, search and store.
    const std::optional<person::Taken>& taken() const { return taken_; }
    // A new person starts without the order lines chosen for another; a dropped person takes the
    // known-patient panel with it, so nobody reads the last one as the current patient.
    void setTaken(std::optional<person::Taken> who)
    {
        const bool dropped = !who;
        taken_ = std::move(who);
        sapLines_ = {};
        if (dropped) clearKnownPatient();
    }
    // The known-patient panel empty: master data, blood-group display, history and remark notes.
    void clearKnownPatient()
    {
        for (Known f : {Known::Name, Known::FirstName, Known::BirthDate, Known::BloodGroup, Known::PatientNumber, Known::KisNumber,
                        Known::SvNumber, Known::Sex})
            setKnownPatient(f, QString());
        setBloodGroupDisplay(QString());
        setAntibodyText(QString());
        setAntibodyHistoryNote(QString());
        setScreeningText(QString());
        setCoombsText(QString());
        setIncidentText(QString());
        setRemarksNote(QString());
        setInternalRemarksNote(QString());
    }
    // The SAP order lines the SAP request workbench chose for this admission, with the case they
    // were chosen under: held beside the taken person and emptied with it.
    struct SapOrderLines {
        QString caseNo;
        QString bgr, aks, akDiff, dct, mct, konserven;
        QString konservenAnzahl = QStringLiteral("0");
    };
    const SapOrderLines& sapLines() const { return sapLines_; }
    SapOrderLines& sapLines() { return sapLines_; }
    virtual void setBPatUnterschiedlich(bool differs) = 0;
    virtual short iKisErweitertNeu() const = 0;
    virtual void setIKisErweitertNeu(short value) = 0;
    virtual short bNamePruefen() const = 0;
    virtual void setBNamePruefen(short value) = 0;

    // ---- check boxes and option buttons: state 0 cleared, 1 ticked, 2 greyed
    enum class Box {
        ChBgrBest, C_AK_scr, ChAKUnter, CdirCoombs, CMonoCoombs, Chk_kaelte, cICTSGP, Rhesus, Antigen_Konserven,
        C_IGG_Subklassen, C_DU_BEST, C_DU_SUCHE, ChK_Thrombo_funktion, Chk_HEPA, chk_ExtraTest_0, chk_ExtraTest_1,
        chk_ExtraTest_2, chBGRLang4Automat, C_E_BLUT_SPENDE, chk_infektioes, Ch_Kreuzblut, ChBestrahlt,
        Kell_Positiv_Chk, ChKlasse, Chk_Notfall, Chkind, C_auftrag, chkAuftrtag4Automaten,
        Option1_0, Option1_1, Option1_2, Option1_3, Option1_4,
        OptionGeschlecht_0, OptionGeschlecht_1, OptionGeschlecht_2,
    };
    virtual int boxState(Box box) const = 0;
    virtual void setBoxState(Box box, int state) = 0;   // runs the click handling on a change
    virtual bool isBoxEnabled(Box box) const = 0;
    virtual void setBoxEnabled(Box box, bool enabled) = 0;
    virtual bool isBoxVisible(Box box) const = 0;
    virtual void setBoxVisible(Box box, bool visible) = 0;
    virtual QString boxCaption(Box box) const = 0;
    virtual void setBoxCaption(Box box, const QString& caption) = 0;

    // ---- buttons
    enum class Button {
        CWeiter, CAbbrPatDat, Command1, CSuchen, CAufnehmen, CNeuaufnahme, cmddde, CBefDru, CBefDru2, Command4,
        pbAnforderungen, CArbeitsliste, CBGRBest, Command2, Command3, Command5, CKISLOkal, Command_MUKI,
        pbshowKorvadoc, pbshowKorvadoc2, pbBGRFromKorvadoc,
    };
    virtual bool isButtonEnabled(Button button) const = 0;
    virtual void setButtonEnabled(Button button, bool enabled) = 0;
    virtual bool isButtonVisible(Button button) const = 0;
    virtual void setButtonVisible(Button button, bool visible) = 0;

    // ---- text fields
    enum class Field {
        TKisNr, TPnr, Tname, TVname, txtSVNR, TSVNR, vorname, TGebdat, TKonsanzahl, Text1, Arzt_0, Arzt_1,
        TDiagnose, TInt, TAnm, txtAbDat, txtAbZeit, txtHb, txtThrombo, TKlasse, TStartSerie, t_Ortho_ExtAufnr,
    };
    virtual QString fieldText(Field field) const = 0;
    virtual void setFieldText(Field field, const QString& text) = 0;
    virtual bool isFieldEnabled(Field field) const = 0;
    virtual void setFieldEnabled(Field field, bool enabled) = 0;
    virtual bool isFieldVisible(Field field) const = 0;
    virtual void setFieldVisible(Field field, bool visible) = 0;
    virtual int fieldMaxLength(Field field) const = 0;
    // Moves the focus into the field when it can take it (visible and enabled).
    virtual void focusField(Field field) = 0;
    // The field's got-focus and lost-focus handling, as the focus moving in or out runs it.
    virtual void enterField(Field field) = 0;
    virtual void leaveField(Field field) = 0;

    // ---- labels
    enum class Caption {
        LAufnahme, tkisnr3, LkisMeldung, LKisNr1, LKisNr2, Label7, lTagesnummer, lfd, Serie, LbL_Blutarttext, LPnr,
        LNameNeu, L_Geburtsname, L_Titel, L_GebName_Mehrfach, L_titel_mehrfach, Anfo_Arzt_Inf_0, Anfo_Arzt_Inf_1,
        l_ortho_extaufnr, L_KELL, LAK, AK_TXT, L_AKST, l_DCT, L_Transfusionszwischenfall, LabelInfo, Label24,
        LIntAnm, lblEigenblut, LblKonserveAusgegeben, L_BGR_Korr, l_anwendercode, lAbnahmeDat, lAbnahmeZeit,
        Lkisname, LKISVorname, LKISGEBDAT, LKisGeschl, Lkislic, Lkismac20, Lkissvnr, Lkistitel, LKISGebname,
        Lkisstation, LKISKlasse, lKISBGR, lKISBGRKH, lKISkorvadoc, lkorvadoc,
    };
    virtual QString caption(Caption label) const = 0;
    virtual void setCaption(Caption label, const QString& text) = 0;  // LAufnahme, tkisnr3, LkisMeldung: change handling
    virtual bool isCaptionVisible(Caption label) const = 0;
    virtual void setCaptionVisible(Caption label, bool visible) = 0;

    // ---- frames and panels
    enum class Panel {
        PicPatN2, PicNeuaufnahme, FrameBgrAkut, FrameAnalysen, FrameKonservenanforderung, FKis, FLokal, Frame1,
        FrameKind, PictureNKind, FrameLfd, FrameSuche, Frame4, Frame6,
    };
    virtual bool isPanelVisible(Panel panel) const = 0;
    virtual void setPanelVisible(Panel panel, bool visible) = 0;

    // ---- tabs of SSIndexTab1 (0 "Patienten Suche" ... 3 "Patientendaten vom KIS"); off is greyed
    virtual bool isTabEnabled(int tab) const = 0;
    virtual void setTabEnabled(int tab, bool enabled) = 0;
    virtual int currentTab() const = 0;
    virtual void setCurrentTab(int tab) = 0;

    // ---- lists
    enum class List { ComboStat, ComboBart };
    virtual QStringList listEntries(List list) const = 0;
    virtual int listIndex(List list) const = 0;                      // -1: none chosen
    virtual QString listText(List list) const = 0;
    virtual void setListIndex(List list, int index) = 0;             // index 0 or more: runs the handling
    // Chooses the first entry equal to text (same case, untrimmed); false, and nothing runs, when none.
    virtual bool chooseListEntry(List list, const QString& text) = 0;

    // ---- grids
    enum class Grid { PatDat, PatEinGrid, SSDataGrid1, SSDBGrid_RB };
    virtual QString gridCaption(Grid grid) const = 0;
    virtual void setGridCaption(Grid grid, const QString& text) = 0;
    virtual bool isGridVisible(Grid grid) const = 0;
    virtual void setGridVisible(Grid grid, bool visible) = 0;
    virtual int gridRowCount(Grid grid) const = 0;
    virtual AdmissionGridRow gridRow(Grid grid, int row) const = 0;
    virtual void clearGrid(Grid grid) = 0;
    virtual void addGridRow(Grid grid, const QStringList& cells) = 0;
    // Many rows at once: the grid lays out once, not once a row.
    virtual void addGridRows(Grid grid, const QList<QStringList>& rows)
    {
        for (const QStringList& cells : rows) addGridRow(grid, cells);
    }
    virtual int selectedGridRow(Grid grid) const = 0;
    virtual int currentGridRow(Grid grid) const = 0;
    // Marks the row and points at it, as the user's click does, without the grid's click handling.
    virtual void selectGridRow(Grid grid, int row) = 0;

    // ---- the emergency blood-group entry of FrameBgrAkut (values set from here raise no click)
    enum class Emergency { vlxBlutgruppePlus1, vlxRhplus1, vlxRhC1, vlxRhD_1_m1, vlxRhE1, vlxPosNegNT1, vlxPosNegNT2, vlxKT_SGPErg_1 };
    virtual QString emergencyValue(Emergency control) const = 0;
    virtual void setEmergencyValue(Emergency control, const QString& value) = 0;
    // vlxPosNegNT1/2: the site's preset shown beside the control; its value stays empty (a "not
    // tested" preset text is set as the value).
    virtual void setEmergencyHint(Emergency control, const QString& preset) = 0;
    virtual void clearEmergency(Emergency control) = 0;
    virtual QString emergencyKind(Emergency control) const = 0;      // vlxPosNegNT1/2: "KELL", "AK-Suchtest"
    virtual void setEmergencyKind(Emergency control, const QString& kind) = 0;
    virtual bool isEmergencyVisible(Emergency control) const = 0;
    virtual void setEmergencyVisible(Emergency control, bool visible) = 0;
    // The serum counter-check card: layout "SGP", "SGPII", "SGPAB", "SGPAB0Z" (false: unknown, kept).
    virtual bool setSerumCheckLayout(const QString& layout) = 0;
    virtual QString serumCheckLayout() const = 0;
    virtual void setSerumCheckTitle(const QString& title) = 0;
    virtual void setSerumCheckReadings(const QString& reading) = 0;

    // ---- timers
    virtual bool isBlinking() const = 0;                             // Timer1
    virtual void setBlinking(bool on) = 0;

    // ---- operations
    virtual void search() = 0;                                       // CSuchen_Click
    virtual void startNewAdmission(const QString& woher) = 0;        // Module6.CNeuaufnahme_sub_Click
    virtual void startFurtherAdmission(const QString& woher) = 0;    // Module6.mehrfachaufnahme
    enum class CommitOutcome { Stored, Refused, Cancelled, Failed };
    virtual CommitOutcome commit() = 0;                              // CWeiter_Click
    virtual void cancel() = 0;                                       // CAbbrPatDat_Click
    virtual void resetHospitalPanel() = 0;                           // Module6.reset_kisdaten

    // ---- enabled states, tab order and focus beyond the above
    virtual bool isPanelEnabled(Panel panel) const = 0;
    virtual void setPanelEnabled(Panel panel, bool enabled) = 0;
    virtual bool isCaptionEnabled(Caption label) const = 0;
    virtual void setCaptionEnabled(Caption label, bool enabled) = 0;
    virtual bool isFieldTabStop(Field field) const = 0;
    virtual void setFieldTabStop(Field field, bool on) = 0;     // whether Tab reaches the field
    virtual void focusList(List list) = 0;

    // ---- the hospital-system panel: the caption label beside each value, label colours, Combo1
    enum class Title { Lkname, Lkvorname, LKGebdat, LKGeschl, LKSvNr, LKGebName, LkTitel, LKLIC, LKMAC20, LKStation, LKlasse };
    virtual bool isTitleVisible(Title title) const = 0;
    virtual void setTitleVisible(Title title, bool visible) = 0;
    virtual bool isTitleEnabled(Title title) const = 0;
    virtual void setTitleEnabled(Title title, bool enabled) = 0;
    virtual void raiseTitle(Title title) = 0;                        // to the front of its container
    // Fore colour of a label as 0xRRGGBB.
    virtual unsigned captionColor(Caption label) const = 0;
    virtual void setCaptionColor(Caption label, unsigned rgb) = 0;
    virtual QString hospitalName() const = 0;                        // Combo1's text

private:
    std::optional<person::Taken> taken_;
    SapOrderLines sapLines_;
};

// The open admission screen, or nullptr.
IAdmissionScreen* admissionScreen();
// The open admission screen; raises error 91 when it is not open.
IAdmissionScreen& requireAdmissionScreen();
void setAdmissionScreen(IAdmissionScreen* screen);

}  // namespace hemora
