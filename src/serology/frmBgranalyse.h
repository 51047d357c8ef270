// frmBgranalyse, "Blutgruppenanalyse": the blood-group workstation. The list page shows the open
// analyses; the marked patients are put one by one on the entry panel under the patient header;
// an agreeing second reading leads to the findings page. Opened from the menu item BGR (blood-group
// mode) or rhesus (Rh-formula mode, gRhFormulaMode -1). Code outside works on it only through
// IBgrAnalysisScreen; the screen state below keeps the names all its procedures share.
#pragma once
#include "core/Proc.h"
#include "controls/DataGrid.h"
#include "core/Db.h"
#include "data/Module8_checks.h"
#include "data/IBgrAnalysisScreen.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>

namespace mod_rhformel {
struct RhFormelGroups;
}

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace hemora {
class vlxBgrDetail;
class vlxBlutgruppePlus;
class vlxKT_Detail;
class vlxPosNegNT;
class vlxRhC;
class vlxRhD_1_m;
class vlxRhE;
class vlxRhplus;
}  // namespace hemora

namespace serology {

// The ORDER BY expression of the work list for the registry values DATABASE and DB_ART; the local
// file (SQLite) takes MID through the compatibility layer where the server forms do not apply.
QString worklistSortExpression(const QString& database, const QString& dbArt, bool localFile);
// The patient numbers, as stored, of the analyser samples with a waiting result whose test is like
// `testPattern` (the Rh formula's), read once for the whole work list: a row is listed when its
// patient number is one of them, as a read of the samples per row would find.
QSet<QString> rhFormulaResultPatients(hemora::db::Database& db, const QString& testPattern);
// Whether the result label takes a composed text: ABO part "A ", "B ", "AB", "0 " or "NB" and an
// Rh sign "-", "+" or "N" as the third character.
bool resultTextValid(const QString& teststr);
// What a result label shows for a composed text: a longer text only where `valid`; the ABO part
// alone, or nothing, as it is, so no earlier and longer result stays beside it.
QString resultLabelText(const QString& teststr, bool valid);
// The Rh sign of one Rh detail row from its five readings: "+", "-", or "" when no pattern fits.
QString rhSignOfRow(const QStringList& readings);
// One ABO row as this entry read it: cell labels ("A", "B", "AB"…), readings, and the group they give.
struct AboCells {
    QStringList labels, readings;
    QString result;
};
// The refusal of a result (the label's text, "A +CcD.ee Kell positiv", or the text filed,
// "A +CcD.ee+") that the reaction cells of the same entry contradict: a read anti-A/anti-B/anti-AB
// cell against the picked group;
// an anti-D cell against the picked sign, or a "+" on a positive or unread control of its row; a
// C, c, E, e or Kell cell against the picked formula pairs and Kell. "(+)" reads positive; unread
// cells decide nothing.
std::optional<QString> resultAgainstCells(const QString& picked, const QList<AboCells>& rows);
// The refusal of a result that leaves out the Rh formula the person read off the formula row.
inline const QString kFormulaNotTakenText = QStringLiteral(
    "Die abgelesene Rh-Formel ist nicht im Ergebnis (C/c, D und E/e nötig) und würde nicht gespeichert. "
    "Bitte die Rh-Formel vervollständigen oder die Rh-Formel-Zellen leeren.");
// A reaction row's labels, readings and result as AboCells.
AboCells cellsOf(const hemora::vlxBgrDetail& row);
// The cell (0 or 1) a stored "D" reading was entered in, from its row key.
int storedDCell(const QString& introhdata, const QString& pnr, const QString& aufnahme, const QString& bestimmung);
// The cell a stored reading of `group`'s row was entered in, from its row key; -1 when the key names none.
int storedCell(const QString& introhdata, const QString& pnr, const QString& aufnahme, const QString& group, const QString& bestimmung,
               const QString& label);
// The remark with the auto-control note " Eigenkontrolle positiv." brought in line: the note is cut
// out wherever it stands (the text before and after it kept) and, when positive, appended once.
QString remarkWithAutoControlNote(const QString& remark, bool positive);
// The stored form of a composed blood group with its Kell text ("A +CcD.ee    Kell negativ" becomes
// "A +CcD.ee -"); a text with "Kell" but no sign loses the Kell part; one without "Kell" stays.
QString kellForm(const QString& bgr);
// The remark with the P1/P2 note `note` brought in line: the note is cut out wherever it stands (the
// text before and after it kept) and, when a P1 or P2 cell reads positive, appended once.
QString remarkWithSgpNote(const QString& remark, const QString& note, bool positive);
// Whether a D part is a weak or partial D: not empty (trailing blanks aside), not "D.", not "dd".
bool isWeakD(const QString& d);

}  // namespace serology

class frmBgranalyse : public QWidget, public hemora::IBgrAnalysisScreen {
    Q_OBJECT
public:
    explicit frmBgranalyse(QWidget* parent = nullptr);
    ~frmBgranalyse() override;

    // ---- lifecycle (the registry's opened hook runs Form_Load, the child window's activation
    // Form_Activate; closing the child window runs the close)
    void Form_Load();
    void Form_Activate();
    // The registry's opened hook: the load, the first activation and the watch for later ones.
    void Form_Opened();
    // The registry's closed hook: the menu items of the screen enabled again.
    static void Form_Unloaded();

    // ---- the one-shot timers; each tick stops its timer first
    QTimer* timer(int n) const;  // 1..5
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Timer5_Timer();

    // ---- work list
    void ssdbgrid_fill(hemora::db::Database& db1);
    void reset_patbgr_a_intdruck();
    void gridPatienten_Click();
    void gridPatienten_DblClick();
    void gridPatienten_HeadClick(int ColIndex);

    // ---- stepping
    void pbErgeberf_Click();
    void naechste_eintragung() override;

    // ---- panels
    void set_reiter();
    void SSTab1_Click(int PreviousTab);
    void resetKTDetails();
    void reset_picPatient();
    void all_reset();
    void showList();
    void Fill_Label_picPatient();
    void fill_data2();
    void load_rohdata();
    void ery_bg();
    void fill_rohdata();

    // ---- entry
    void vlxBlutgruppeplus1_Click();
    void vlxRhplus1_Click();
    void vlxPosNegNT1_Click();
    void vlxPosNegNT2_Click();
    void vlxKT_Erg_Click();
    void bg_erg();
    void Get_Detail_Endergebnis(int i);
    void rhsub();
    // The D control and `sRhDErg` after a sign ("+", "-", "N" or none).
    void dPartFollowsSign(const QString& sign);
    void l_erg_check(const QString& teststr);
    void rh_len_test();
    void CheckAnaRhFormel();
    void updateLabel();
    void LoadDWLang(hemora::db::Database& db1);

    // ---- Rh-formula entry
    void vlxRhC1_Click();
    void vlxRhC1_KeyPress();
    void vlxRhE1_Click();
    void vlxRhE1_KeyPress();
    void vlxRhD_1_m1_Click();
    void vlxRhD_1_m1_GotFocus();
    void vlxBgrDetail1_Click();
    void cmbDWLang_GotFocus();
    void cmbDWLang_LostFocus();

    // ---- detail clicks and the serum counter-check cross-check
    void vlxKT_BGErg_Click(int Index);
    void vlxKT_SGPErg_Click(int Index);
    void vlxKT_RhErg_Click(int Index);

    // ---- rejecting the first marked analysis
    void Cmd_Analyse_Retour_Click();

    // ---- instrument results: the ASTM view, the hidden buttons, the Ortho result file
    void pbCheckASTM_Click();
    void pbClick_Click();
    void pbSetASTMLERG_Click();
    void takeShownRhSign();
    void pbASTMBGRClick_Click();
    void pbCheckRhFo_Click();
    void pbReadFile_Click();
    // The Ortho import of the analysers; a chosen file of more than 0 bytes comes here.
    void daten_lesen(const QString& path);
    // The file's identifiers into patient numbers (Schnittstelle::PatNrOfIdentifier).
    void translate_pnr();
    // The file's readings of the patient onto the reaction, Rh-formula and Kell controls of the
    // admission's detail tab; nothing when the file has no entry of that number.
    void setFileResults(const QString& PatNr, const QString& aufnahme);
    // A reaction score of the file as a grade: "0" "-", "5" and "10" "+", "20" "++", "30" "+++",
    // "40" "++++", anything else "".
    QString getValue(const QString& Value);
    // The C and E parts of an Rh phenotype, in their order and case, into the C and E controls.
    void ExtrahiereRh(const QString& rhform);

    // ---- commit of the entry panel ("&Weiter")
    void pbWeiter_Click();
    // This commit's positive screening found the differentiation requested already (set per commit).
    bool akRequestStood_ = false;
    // The checks before the store; each true when the commit goes on.
    bool checkDetailStrengths();
    bool checkSgpAgainstAbo();
    bool checkResultAgainstCells();
    // True when the cells read here contradict the result; the refusal is said.
    bool cellsRefuse(const QString& result);
    bool checkMissingScreening();
    bool checkRhClassification(short rhPosNeg);
    bool checkStoredLength();
    bool checkSgpOnRecord(const QString& pnr);
    bool checkFirstReadingComplete();
    // The comparison with the patient master; true when it withdrew the analysis.
    bool compareWithMaster(const QString& pnr, const QString& aufnahme);
    // The antibody screening at commit: the validation mark before the checks, the store after.
    void screeningValidationMark(const hemora::Released& r, const QString& pnr, const QString& aufnahme);
    void storeScreening(const QString& pnr, const QString& aufnahme);
    void rhFormulaCommit(const QString& pnr, const QString& aufnahme, const QString& dwLang);
    void bgr_detail_prepare(QString& Pnr, QString& aufnahme, const QString& Bgr_one_two);
    // Whether a Du search is to be ordered beside the Rh cells (asked outside every unit of work).
    bool askDuSearch(const QString& pnr, const QString& aufnahme);
    // The reaction rows of this entry's cells under `Bgr_one_two`: one unit, or the caller's.
    void fileDetailCells(const QString& pnr, const QString& aufnahme, const QString& Bgr_one_two);

    // ---- findings page
    void pbBefWeiter_Click();

    // ---- cancel
    void pbBefAbbrechen_Click();
    void pbBGRAbbrechen_click();

    // ---- side commands: ward information, antibody examination, archive display, standard texts
    void pbStatInfo_Click();
    void pbAKErgebnis_Click();
    void pbshowKorvadoc_Click(int Index);
    // Button as the mouse events count it: 1 left, 2 right, 4 middle.
    void efAnmerkung_MouseDown(int Button);
    void TInt_MouseDown(int Button);
    void LStatus_Click();

    // ---- IBgrAnalysisScreen
    QString resultText() const override;
    void showDisplayForm(const QString& caption) override;
    AstmSample astmSample(AstmSet set) const override;
    AutoVueRun autoVueRun() const override { return autoVueRun_; }
    void setAstmSample(AstmSet set, const AstmSample& sample) override;
    void ClearASTMVAR() override;
    void ClearASTMVARRHFO() override;
    void ClearASTMABD() override;
    void ClearASTMAB0() override;
    void ClearASTMSGP() override;
    void setAboGroup(const QString& group) override;
    void setRhSign(const QString& sign) override;
    void setRhC(const QString& pair) override;
    void setRhD(const QString& part) override;
    void setRhE(const QString& pair) override;
    void setKell(const QString& text) override;
    void setScreening(const QString& text) override;
    QString screening() const override;
    void setDetailReading(DetailRow row, int element, int cell, const QString& reading) override;
    QString detailReading(DetailRow row, int element, int cell) const override;
    void setSgpResult(int element, const QString& result) override;
    void setScreeningReading(int cell, const QString& reading) override;
    QString screeningReading(int cell) const override;
    void setRhFormulaReading(int cell, const QString& reading) override;
    QString rhFormulaReading(int cell) const override;
    void setDetailPage(int page) override;
    int detailPage() const override;
    void setResultText(const QString& text) override;
    void setAntibodyFrameVisible(bool on) override;
    bool antibodyFrameVisible() const override;
    void press(HiddenButton button) override;
    void showAnaRhFormel(const QString& sbgr) override;
    void enterOrthoFileMode(const QStringList& patientNumbers) override;
    void leaveOrthoFileMode() override;

    // ---- screen state (names shared by all procedures of the screen)
    hemora::db::Database dbBgr;
    // Its list, readings and commits run the same statements all day: kept prepared while open.
    std::optional<hemora::db::KeepStatements> keepBgr_;
    int iMarkIndex = 0;
    hemora::Bookmark vMarkBookmark = 0;
    QString sListSQL;
    QVariantList sListParams;  // the values bound into sListSQL
    int listReads_ = 0;          // lists read by the fill
    int listLoads_ = 0;          // list loads (Timer4, Timer5) whose fill read the list
    bool listJustRead_ = false;  // the next load follows one the activation's own events ran
    QString sSQL;
    bool bRhFormelListe = false;
    bool bASTMListe = false;
    bool bOrthoDatei = false;
    QString orthoFile_;        // the AutoVue result file read last (its path), and when it was read in (shown only)
    QString orthoFileStamp_;
    AutoVueRun autoVueRun_;    // the run whose results the entry shows, for this patient only
    QStringList orthoPatients;
    int iCode1 = 0;
    QString sDetailBestimmung;
    QString sRhFormelAnzeige;
    QString sPatBgrRhFormel;
    QString sBgrKomplett;
    // The determination row of the first reading loaded (its key), and whether the findings page
    // stores a second reading that confirms it: the store checks that this reading still stands.
    QString sFirstReadingKey;
    bool bConfirmsFirstReading = false;
    // This patient's answers to a master "NB" or Rh "N" taking the agreeing reading's part.
    Module8::BgrOverwrite overwrite_;
    QString sStammBgr;
    int iBefundNachKontrolle = 0;
    QString sAB0Erg, sRhErg, sRhCErg, sRhDErg, sRhEErg;
    QString sKellErg, sAksErg;
    // The validated screening the read-only frame shows: its admission, result and the keys of the
    // rows read holding it; the physician's mark goes to these rows only, each still holding it.
    struct ShownScreening {
        QString pnr, aufnahme, result;
        QStringList rows;
    } shownScreening_;
    // The rows the physician's mark of this commit validated; the store validates no others.
    QStringList screeningMarked_;
    // The screening result stands as the grid proposed it (not as the person or the analyser gave it).
    bool aksFromGrid_ = false;
    QString sAB0Eingabe, sRhEingabe;
    int iLadeStatus = 0;
    int iDetailUnberuehrt = 0;
    int iDetailTab = 0;
    bool bopenASTM = false;  // nothing sets it
    std::array<AstmSample, 5> astm;

    // ---- controls
    QWidget* picmain;
    QWidget* picPatient;
    QWidget* picBlutgruppen;
    QWidget* picBefund;
    hemora::DataGrid* gridPatienten;
    QPushButton* pbErgeberf;
    QPushButton* Cmd_Analyse_Retour;
    QPushButton* pbCheckASTM;
    QPushButton* pbReadFile;
    QLabel* stHinweis;
    QPushButton* pbSetASTMLERG;
    QLabel* stPatNr;
    QLabel* stAufNr;
    QLabel* stNachname;
    QLabel* stVorname;
    QLabel* stGebDatum;
    QLabel* L_erg;
    // Which reading of the double determination is entered: the second is entered without the
    // first in view, and says so.
    QLabel* L_Eingabe;
    QLabel* L_BGR_DISP;
    QPushButton* pbStatInfo;
    QGroupBox* frDetail;
    QTabWidget* SSTab1;
    std::array<hemora::vlxBgrDetail*, 2> vlxKT_BGErg{};
    std::array<hemora::vlxBgrDetail*, 2> vlxKT_SGPErg{};
    std::array<hemora::vlxBgrDetail*, 2> vlxKT_RhErg{};
    QGroupBox* frBlutgruppe;
    hemora::vlxBlutgruppePlus* vlxBlutgruppePlus1;
    hemora::vlxRhplus* vlxRhplus1;
    QCheckBox* chkRHPosNeg;
    QGroupBox* frRH;
    hemora::vlxRhC* vlxRhC1;
    hemora::vlxRhD_1_m* vlxRhD_1_m1;
    hemora::vlxRhE* vlxRhE1;
    QLabel* lDWLang;
    QComboBox* cmbDWLang;
    QGroupBox* FrAK;
    hemora::vlxPosNegNT* vlxPosNegNT2;
    hemora::vlxKT_Detail* vlxKT_Erg;
    QPushButton* pbAKErgebnis;
    hemora::vlxPosNegNT* vlxPosNegNT1;
    hemora::vlxBgrDetail* vlxBgrDetail1;
    QGroupBox* frAnmerkung;
    QLineEdit* efAnmerkung;
    QLineEdit* TInt;
    QPushButton* pbWeiter;
    QPushButton* pbBGRAbbrechen;
    std::array<QPushButton*, 2> pbshowKorvadoc{};
    QPushButton* pbCheckRhFo;
    QPushButton* pbASTMBGRClick;
    QPushButton* pbClick;
    QLabel* LStatus;
    std::array<QCheckBox*, 3> Check{};  // Check1..Check3
    std::array<QLabel*, 6> LBeftext{};
    QPlainTextEdit* efBefundtxt;
    QPushButton* pbBefWeiter;
    QPushButton* pbBefAbbrechen;
    QLabel* LStatusp11;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildList();
    void buildHeader();
    void buildEntry();
    void buildFindings();
    void connectHandlers();
    void connectEntryHandlers();
    void connectSideCommands();
    void setPage(int page);
    void listLoadCommon();
    void listLoadFill();
    // The list's read; `withOwnFirst`: with the determinations this user read first, each row
    // marked whether the list shows it (columns bgr_listed, bgr_own_first, bgr_own_pnr).
    QString listStatement(bool rhFormula, const QString& restriction = QString(), bool withOwnFirst = false) const;
    // The list's condition on an open analysis (patbgr_a with its patstamm row), bound to the user's code.
    static QString openAnalysisCondition();
    QVariant userCodeParam() const;
    QString notWithdrawnBecause(bool rhMode);
    void leaveAstmView();
    QString markedCell(const QString& key) const;
    // The marked patient's screening validation into the antibody-screen result (archive mode).
    void takeScreeningValidation();
    // Empties the detail result grids of both tabs; with events processed after each tab.
    void clearDetailResults(bool processEvents);
    bool rhFormulaBloodGroup();
    void newbornRule();
    hemora::vlxBgrDetail* detailRow(DetailRow row, int element) const;
    void limitFindingsText();
    // The blood-group finding under a fresh job number, or under `job` when given.
    void printFinding(const QString& pnr, const QString& aufnahme, short mode, const QString& job = QString());
    void book(const QString& pnr, const QString& aufnahme, const QString& kurzbez, long anzahl);
    void showFindingsPage();
    // Whether "Weiter" on the findings page stores the reading with its remarks (or only the texts).
    bool findingsPageStoresReading(const QString& aufnahme) const;
    // The loaded first reading, read under lock: still active, unconfirmed and unchanged.
    void showRhFormelGroupsDiffer(const mod_rhformel::RhFormelGroups& groups);
    void endCommit(bool weiter, bool abbrechen, bool akErgebnis);

    std::array<QTimer*, 5> timers_{};
    bool closing_ = false;
    int lastPage_ = 0;
    int anm1MaxLen_ = 1024;
};
