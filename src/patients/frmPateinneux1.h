// The patient admission screen: find a patient locally (or in the hospital system), admit them,
// record the unit and analysis requests and queue the admission for the blood-group work list.
// Callers outside this folder use it through IAdmissionScreen only.
#pragma once
#include "core/Db.h"
#include "data/IAdmissionScreen.h"

#include <QHash>
#include <QWidget>

#include <array>
#include <optional>

// Carries one patient admission from the search to the commit and offers the same state by two
// roads: click, change and timer handlers, and the IAdmissionScreen accessors, which address
// controls by enum values such as Box, Field or Panel. Those values index arrays of widget
// pointers, so enums and array sizes must stay in step. Some interface calls, such as search and
// cancel, just run a handler, which gives a caller the same path as a click. The implementation is
// spread over several sources that share the private members, above all the connection db_.
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace hemora {

class DataGrid;
class vlxBgrDetail;
class vlxChoice;
class vlxPosNegNT;
class vlxRhD_1_m;

// QWidget must stay the first base: Qt's meta-object compiler expects the QObject side of a
// multiple inheritance first. IAdmissionScreen is a plain interface beside it.
class frmPateinneux1 : public QWidget, public IAdmissionScreen {
    Q_OBJECT
public:
    // Static inline, so the definition can stand in a header that several sources include.
    static inline const QString Name = QStringLiteral("frmPateinneux1");

    explicit frmPateinneux1(QWidget* parent = nullptr);
    ~frmPateinneux1() override;

    // The load event: the opening sequence (the registry runs it once the window stands).
    void Form_Load();

    // Handlers that timers and tests drive directly.
    void Timer1_Timer();
    void Timer5_Timer();
    QTimer* timer1() const { return timer1_; }
    QTimer* timer5() const { return timer5_; }
    void CSuchen_Click();
    // "Abb&rechen": the reset, which also removes an abandoned autologous donation order.
    void CAbbrPatDat_Click();
    // Writes the ordered analyses before the collection screen opens. Clearing the box later does
    // not take them back here; that is the work of removeAbandonedOrder.
    void C_E_BLUT_SPENDE_Click();
    void CBGRBest_Click();
    void pbAnforderungen_Click();
    void patdat_Click();
    void patdat_DblClick();
    void CNeuaufnahme_Click();
    void CAufnehmen_Click();
    void Command1_Click();
    void Command5_Click();
    void Command_MUKI_Click();
    void Command3_Click();

    // The work-list prints and the findings duplicates (frmPateinneux1_prints.cpp).
    void CArbeitsliste_Click();
    void Command4_Click();
    void CBefDru_Click();
    void CBefDru2_Click();
    // The archive's blood group taken over for a new patient, and the archive's display of the case
    // (frmPateinneux1_archive.cpp).
    void pbBGRFromKorvadoc_Click();
    // Differs from pbshowKorvadoc2_Click just in the caption that supplies the case number:
    // tkisnr3 here, Lkismac20 there. Both end in showKorvadoc.
    void pbshowKorvadoc_Click();
    void pbshowKorvadoc2_Click();
    // Static and given its connection, so it needs no screen and can join a caller's work:
    // pbBGRFromKorvadoc_Click calls it inside its own atomic block on the same connection, after
    // the master row and the admission are written. The group is first checked against the stored
    // one; an objection raises an error before anything is confirmed. Both time columns receive
    // the same stamp, taken once at the start.
    static void BGR2PatBGr_a4Lindgau(const QString& sPNR, const QString& sAufnahme, const QString& sBGR,
                                     const QString& sRHFO, const QString& sKELL, db::Database& db1);

    // ---- IAdmissionScreen
    void setAntibodyText(const QString& text) override;
    void setAntibodyHistoryNote(const QString& text) override;
    void setScreeningText(const QString& text) override;
    void setCoombsText(const QString& text) override;
    void setIncidentText(const QString& text) override;
    QString unitsText() const override;
    void setUnitsText(const QString& text) override;
    void setIssuedUnitsText(const QString& text) override;
    void enableFirstName() override;
    void setBloodGroupRequestEnabled(bool enabled) override;
    void setBloodGroupRequested(bool ticked) override;
    void setScreeningRequestEnabled(bool enabled) override;
    void setScreeningRequested(bool ticked) override;
    void showUnitRequest() override;
    QString knownPatient(Known field) const override;
    void setKnownPatient(Known field, const QString& text) override;
    void setHospitalMac(const QString& text) override;
    bool isBloodGroupShown() const override;
    void setBloodGroupShown(bool shown) override;
    QString bloodGroupDisplay() const override;
    void setBloodGroupDisplay(const QString& text) override;
    void setBloodGroupDisplayShown(bool shown) override;
    QString hospitalPatient(Hospital field) const override;
    QString matchingPatientCell(const QString& column) const override;
    QString patientListCell(const QString& column) const override;
    void setRemarksNote(const QString& text) override;
    void setInternalRemarksNote(const QString& text) override;
    const ReactionRowReader& serumCheckCard() const override;

    // Hands out the screen's own connection, not a copy: what a caller does on it, transactions
    // included, happens on the connection the handlers use. The reference must not be kept beyond
    // the screen's life.
    db::Database& database() override { return db_; }
    // A writable reference: the caller changes the member directly, and no handler or refresh runs
    // because of it.
    QString& sBgrAkut() override { return sBgrAkut_; }
    QString& sKreuzblutBis() override { return sKreuzblutBis_; }
    bool bPatUnterschiedlich() const override { return bPatUnterschiedlich_; }
    void setBPatUnterschiedlich(bool differs) override { bPatUnterschiedlich_ = differs; }
    short iKisErweitertNeu() const override { return iKisErweitertNeu_; }
    void setIKisErweitertNeu(short value) override { iKisErweitertNeu_ = value; }
    // A short in spite of its prefix, so a caller reads back the exact number that was set, not
    // just true or false.
    short bNamePruefen() const override { return bNamePruefen_; }
    void setBNamePruefen(short value) override { bNamePruefen_ = value; }

    // A number rather than a bool; 0 means not ticked, which is what C_E_BLUT_SPENDE_Click tests
    // for.
    int boxState(Box box) const override;
    void setBoxState(Box box, int state) override;
    bool isBoxEnabled(Box box) const override;
    void setBoxEnabled(Box box, bool enabled) override;
    bool isBoxVisible(Box box) const override;
    void setBoxVisible(Box box, bool visible) override;
    QString boxCaption(Box box) const override;
    void setBoxCaption(Box box, const QString& caption) override;
    bool isButtonEnabled(Button button) const override;
    void setButtonEnabled(Button button, bool enabled) override;
    bool isButtonVisible(Button button) const override;
    void setButtonVisible(Button button, bool visible) override;
    QString fieldText(Field field) const override;
    void setFieldText(Field field, const QString& text) override;
    bool isFieldEnabled(Field field) const override;
    void setFieldEnabled(Field field, bool enabled) override;
    bool isFieldVisible(Field field) const override;
    void setFieldVisible(Field field, bool visible) override;
    int fieldMaxLength(Field field) const override;
    void focusField(Field field) override;
    void enterField(Field field) override;
    void leaveField(Field field) override;
    QString caption(Caption label) const override;
    void setCaption(Caption label, const QString& text) override;
    bool isCaptionVisible(Caption label) const override;
    void setCaptionVisible(Caption label, bool visible) override;
    bool isPanelVisible(Panel panel) const override;
    void setPanelVisible(Panel panel, bool visible) override;
    bool isTabEnabled(int tab) const override;
    void setTabEnabled(int tab, bool enabled) override;
    int currentTab() const override;
    void setCurrentTab(int tab) override;
    QStringList listEntries(List list) const override;
    int listIndex(List list) const override;
    QString listText(List list) const override;
    void setListIndex(List list, int index) override;
    bool chooseListEntry(List list, const QString& text) override;
    QString gridCaption(Grid grid) const override;
    void setGridCaption(Grid grid, const QString& text) override;
    bool isGridVisible(Grid grid) const override;
    void setGridVisible(Grid grid, bool visible) override;
    int gridRowCount(Grid grid) const override;
    AdmissionGridRow gridRow(Grid grid, int row) const override;
    void clearGrid(Grid grid) override;
    void addGridRow(Grid grid, const QStringList& cells) override;
    void addGridRows(Grid grid, const QList<QStringList>& rows) override;
    int selectedGridRow(Grid grid) const override;
    int currentGridRow(Grid grid) const override;
    void selectGridRow(Grid grid, int row) override;
    QString emergencyValue(Emergency control) const override;
    void setEmergencyValue(Emergency control, const QString& value) override;
    void setEmergencyHint(Emergency control, const QString& preset) override;
    void clearEmergency(Emergency control) override;
    QString emergencyKind(Emergency control) const override;
    void setEmergencyKind(Emergency control, const QString& kind) override;
    bool isEmergencyVisible(Emergency control) const override;
    void setEmergencyVisible(Emergency control, bool visible) override;
    bool setSerumCheckLayout(const QString& layout) override;
    QString serumCheckLayout() const override;
    void setSerumCheckTitle(const QString& title) override;
    void setSerumCheckReadings(const QString& reading) override;
    bool isBlinking() const override;
    void setBlinking(bool on) override;
    void search() override { CSuchen_Click(); }
    void startNewAdmission(const QString& woher) override;
    void startFurtherAdmission(const QString& woher) override;
    CommitOutcome commit() override;
    // Takes the road of the user's own cancel, so it can also remove an abandoned autologous
    // order. Code that wants a plain reset must not call this.
    void cancel() override { CAbbrPatDat_Click(); }
    void resetHospitalPanel() override { reset_kisdaten(); }
    bool isPanelEnabled(Panel panel) const override;
    void setPanelEnabled(Panel panel, bool enabled) override;
    bool isCaptionEnabled(Caption label) const override;
    void setCaptionEnabled(Caption label, bool enabled) override;
    bool isFieldTabStop(Field field) const override;
    void setFieldTabStop(Field field, bool on) override;
    void focusList(List list) override;
    bool isTitleVisible(Title title) const override;
    void setTitleVisible(Title title, bool visible) override;
    bool isTitleEnabled(Title title) const override;
    void setTitleEnabled(Title title, bool enabled) override;
    void raiseTitle(Title title) override;
    unsigned captionColor(Caption label) const override;
    void setCaptionColor(Caption label, unsigned rgb) override;
    QString hospitalName() const override;

    // The hospital-system road (frmPateinneux1_kis.cpp): request, reply poll, extended search, takeover.
    void Timer3_Timer();
    void Timer4_Timer();
    void cmddde_Click();
    short MakeConnection(short clientlinkmode);
    // Also the last step of pbBGRFromKorvadoc_Click. It is reached after a refused creation too,
    // so it must cope with a run that added no patient.
    void Command2_Click();
    void CKISLOkal_Click();
    QTimer* timer3() const { return timer3_; }
    QTimer* timer4() const { return timer4_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Qt calls this before a watched object sees its event. Returning true withholds the event
    // from the object, so whatever is merely observed here has to be passed on with false or the
    // base class's answer.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    QWidget* buildSearchTab();
    QWidget* buildQueueTab();
    QWidget* buildRequestTab();
    QWidget* buildHospitalTab();
    // Check boxes and the option buttons made by option are both addressed by a Box value, which
    // is why boxes_ holds their common base QAbstractButton.
    QCheckBox* box(Box b, const char* name, const QString& text);
    QAbstractButton* option(Box b, const char* name, const QString& text);
    QPushButton* button(Button b, const char* name, const QString& text);
    QLineEdit* field(Field f, const char* name, int maxLength);
    QLabel* label(Caption c, const char* name, const QString& text = QString());
    QLabel* plainLabel(const char* name, const QString& text);
    // The enum value is the array index, without a range check: the value numbered 3 reads
    // panels_[3]. A slot not yet filled gives null.
    QWidget* panelWidget(Panel p) const { return panels_[static_cast<size_t>(p)]; }
    DataGrid* grid(Grid g) const { return grids_[static_cast<size_t>(g)]; }
    // Whatever is not ComboStat gets comboBart_, so a third List value would silently work on the
    // wrong box until it has a branch here. combo1_ cannot be reached through a List value.
    QComboBox* combo(List l) const { return l == List::ComboStat ? comboStat_ : comboBart_; }
    QWidget* emergencyWidget(Emergency e) const;
    vlxChoice* emergencyChoice(Emergency e) const;
    vlxPosNegNT* emergencyPosNeg(Emergency e) const;
    QLabel* knownLabel(Known f) const;
    void form_unload();
    // The request page opening: the sample date and time the person has not typed are the clock's.
    void proposeSampleTime();
    // The reset; an abandoned autologous order is removed only at the user's "Abb&rechen", never in
    // the reset that ends a commit.
    void resetScreen(bool userCancel);
    void placeResetFocus(QLineEdit* field);
    // Compares both numbers with trimmed columns, so they must arrive without blanks at either
    // end; with an empty one nothing is done. They are arguments rather than read from the
    // captions, so the removal does not depend on what the screen shows by then.
    void removeAbandonedOrder(const QString& pnr, const QString& aufnahme);

    // Handlers.
    void Tname_GotFocus();
    void Tname_LostFocus();
    void TVname_LostFocus();
    void TPnr_GotFocus();
    void TPnr_LostFocus();
    void Tkisnr_GotFocus();
    void Tkisnr_LostFocus();
    void tkisnr3_Change();
    void LAufnahme_Change();
    void LkisMeldung_Change();
    void ComboBart_Click();
    void Ch_Kreuzblut_Click();
    void ChBgrBest_Click();
    void Chk_Notfall_Click();
    void chkind_Click();
    void vlxBlutgruppePlus1_Click();
    void vlxRhplus1_Click();
    void buildBgrAkut();
    void buildBgrAkutText();
    // The request id is "SH", eight digits of date, six of time and the workstation, so 16
    // characters stand before the workstation. Two calls from one workstation within the same
    // second therefore carry the same id. The reader comes from a service slot that must be filled
    // at start-up.
    void showKorvadoc(const QString& caseNumber);
    void start_detailinfo(QWidget* patientNumber);
    void traceSearch();
    // Writing "class Proc" declares the name in namespace hemora on the spot, so this header does
    // without core/Proc.h. The reference lets the search run its steps in the caller's Proc, whose
    // state the caller goes on using.
    void kisSearch(class Proc& p);
    void anforderung_senden(short versuche);
    void reset_kisdaten();
    void kisFailedTry(long number, const QString& text);
    void fillKisPanel(const QStringList& values);
    void showLocalMatches();
    QLabel* kisTitle(const char* name) const;
    QLabel* title(Title t) const;
    // Field handlers that clean, check and preset (frmPateinneux1_fields.cpp).
    bool fieldEvent(QObject* watched, QEvent* event);
    void TGebdat_lostfocus();
    void TKlasse_click();
    // By reference, so that the handler can change the key and the caller goes on with the changed
    // one; a copy would lose it.
    void TKlasse_KeyPress(int& keyAscii);
    void vorname_LostFocus();

    // Used by the autologous order and its removal. pbBGRFromKorvadoc_Click opens a second
    // connection from the global settings instead, so its atomic block is independent of a
    // transaction running here.
    db::Database db_;
    // The screen runs the same statements all day: kept prepared (on a server each preparation is a
    // round trip). Declared after the connection, so it ends before it.
    std::optional<db::KeepStatements> keep_;
    QString sBgrAkut_;
    QString sKreuzblutBis_ = QStringLiteral("0");
    QString kisSvnrWhole_;  // the hospital reply's whole social insurance number
    bool bPatUnterschiedlich_ = false;
    short bNamePruefen_ = 0;
    // Moving the cursor can deliver Qt's focus events inside the very call that moves it, so the
    // flag has to stand before the move and be cleared after it.
    bool resetFocus_ = false;  // the reset is placing the cursor
    bool resetting_ = false;   // resetScreen runs
    short iKisErweitertNeu_ = 0;
    bool closing_ = false;
    short iVersuche_ = 0;

    // Plain pointers from here on, as is usual for Qt widgets: a parent deletes its children, so a
    // parented widget must not be deleted by hand as well.
    QTabWidget* tab_ = nullptr;
    // The braces set all slots to null. With 36 slots the highest usable Box number is 35; a
    // further Box value needs a larger array. The same holds for the arrays below, each with its
    // own enum.
    std::array<QAbstractButton*, 36> boxes_{};
    std::array<QPushButton*, 21> buttons_{};
    std::array<QLineEdit*, 22> fields_{};
    std::array<QLabel*, 49> captions_{};
    std::array<QWidget*, 14> panels_{};
    std::array<DataGrid*, 4> grids_{};
    // The way back from a widget to its Field, needed because an event filter receives a bare
    // QObject pointer. Test for membership first: QHash::value answers an unknown object with the
    // Field numbered 0, which looks like a real hit.
    QHash<QObject*, Field> fieldOf_;
    QComboBox* comboStat_ = nullptr;
    QComboBox* comboBart_ = nullptr;
    QComboBox* combo1_ = nullptr;
    // A hash, not an array: a missing key gives null through QHash::value, while the non-const
    // operator[] would insert an empty entry.
    QHash<int, QLabel*> known_;
    QLabel* lBgr2_ = nullptr;
    QLabel* lPNR3_ = nullptr;
    vlxChoice* abo_ = nullptr;
    vlxChoice* rh_ = nullptr;
    vlxChoice* rhC_ = nullptr;
    vlxRhD_1_m* rhD_ = nullptr;
    vlxChoice* rhE_ = nullptr;
    vlxPosNegNT* posNeg1_ = nullptr;
    vlxPosNegNT* posNeg2_ = nullptr;
    vlxBgrDetail* serumCheck_ = nullptr;
    QTimer* timer1_ = nullptr;
    QTimer* timer3_ = nullptr;
    QTimer* timer4_ = nullptr;
    QTimer* timer5_ = nullptr;
};

// Registers the screen with the screen registry (once, at start-up).
void registerAdmissionScreen();

// The archive's blood-group text in the local form: group (a one-letter group's sign moved to the
// third place), Rh formula and Kell sign.
struct ArchiveBloodGroup {
    // Holds the whole rearranged text, not just its first three characters: "A+Ccddee-" becomes "A
    // +Ccddee-", formula and Kell sign included.
    QString group;
    // Starts at the fourth character and leaves out a closing sign: "A +Ccddee-" gives "Ccddee".
    // Empty when the text has three characters or fewer.
    QString rhFormula;
    // Set when more than three characters remain and the last is a sign. "A+" becomes "A +", whose
    // plus belongs to the group, so kell stays empty there.
    QString kell;
};
// Moving the sign comes first, because it lets the formula begin at the same place for both
// lengths of group. "AB+CcDee-" has a letter in second place and stays as it is, giving "CcDee"
// and "-". An empty text gives three empty parts; the content itself is not validated.
ArchiveBloodGroup splitArchiveBloodGroup(const QString& text);

}  // namespace hemora
