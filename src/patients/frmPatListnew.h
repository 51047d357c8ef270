// The patient data window "Patientendaten": finds patients in the site database or in another
// hospital's blood-bank database, shows one patient, and serves unit receipt and the antibody
// investigation as a patient picker.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QRect;

namespace hemora {
class ListView;
class vlxBlutgruppePlus;
class vlxRhplus;
class vlxRhC;
class vlxRhD_1_m;
class vlxRhE;
class vlxPosNegNT;

// -1 while the patient list was opened from the antibody investigation; set by that window before
// it opens the list, cleared when the list closes.
inline short gPatListFromAntikUnt = 0;

namespace patlist {

// The check of the patient-number field before a search.
struct PnrCheck {
    QString message;       // "" when the number may be searched
    QString upper;         // the field's text in upper case, as it is written back
    QString searchNumber;  // the number searched for (cut to 3 characters after a trailing "__")
    bool focusField = false;  // the field takes the focus before the message
};
PnrCheck checkPatientNumber(const QString& typed);

// The connect string of another hospital's blood-bank database from its landxrb row values.
QString hospitalConnect(const QString& dsn, const QString& database, const QString& host, const QString& service,
                        const QString& protocol, const QString& uid, const QString& pwd);

// Who gets "&Ändern", "&Löschen" and "S&peichern" after a double click.
enum class EditButtons { Hide, Show, Keep };
EditButtons editButtons(short userLevel, short extraLevel1, short extraLevel2, bool otherHospital);

// The blood-group text the panel composes from the ABO part (two characters), the Rh factor, the C,
// D and E parts and the Kell state ("positiv", "negativ" or other): ABO and Rh, the formula when
// its parts make at least 6 characters, and a Kell sign at position 11. "" while ABO or Rh is missing.
QString composeBgr(const QString& ab0, const QString& rh, const QString& c, const QString& d, const QString& e,
                   const QString& kellState);

// The master record's values the window showed when the patient was displayed.
struct MasterShown {
    QString name, vorname, gebdat, bgr, svnr, lic, sex, dwLang, rhPosNeg;
};
// A corrected master record as the save stores it.
struct MasterVersion {
    QString pnr, name, vorname, gebdat, bgr, svnr, lic, sex;
    QString dwLang;    // weak-D long text, written with writeDwLang
    QString rhPosNeg;  // "0" or "-1", written with writeRhPosNeg
    bool writeDwLang = false;
    bool writeRhPosNeg = false;
    // Set when the version is built from the window: a value the user left as shown is taken from the
    // active row as it stands, read under its lock; a value the user changed that another workstation
    // changed too since it was shown refuses the save (MasterChanged).
    std::optional<MasterShown> shown;
};
// A group that contradicts its own sign refuses the save; nothing is stored.
struct GroupRefused {
    QString text;
};
// The save refused: the names of the values changed on the screen and meanwhile in the database.
struct MasterChanged {
    QStringList values;
};
// The save refused: the hospital number entered is another patient's.
struct NumberCarried {
    QString text;
};
// One unit of work: the active master row read under its lock, every active master row of the
// patient deactivated, the new version with the columns it does not set carried over from the old
// one, its weak-D text and Rh mark, and the patient's service rows not yet exported brought up to date.
void storeMasterVersion(db::Database& db1, const MasterVersion& v, const QString& caller);

// The reprint options of the findings reprint from its two boxes and DUKO_BEFUND_DUPLIKAT.
struct ReprintKind {
    short vorbefund = 0;
    short druckenUndSenden = 3;  // 1 print and send, 2 send only, 3 print only
};
ReprintKind reprintKind(bool alleVorbefunde, bool senden, int dukoBefundDuplikat);

// The highest admission number of the ward rows by numeric value; "0" when none is above 0.
QString highestAdmission(const QStringList& aufnahmen);

// Opens another hospital's database from its connect string without a prompt (tests stand a
// second database in for it). Unset: ODBC.
using Opener = std::function<db::Database(const QString& connect)>;
void setOpenerForTest(Opener opener);
Opener currentOpener();

}  // namespace patlist

}  // namespace hemora

class frmPatListnew : public QWidget {
public:
    static inline const QString Name = QStringLiteral("frmPatListnew");

    explicit frmPatListnew(QWidget* parent = nullptr);
    ~frmPatListnew() override;

    hemora::ListView* ListView1() const { return ListView1_; }
    hemora::db::Database& database() { return dbPatList_; }

    void Form_Load();
    void Form_Unload();
    void CSuchen_Click();
    void CSchliessen2_Click();
    void CheckBox1_Click();
    void ListView1_Click();
    void ListView1_ColumnClick(int column);
    void ListView1_DblClick();
    int MakeConnection(short clientlinkmode);

    // Correcting and deleting the master record, and the findings reprint.
    void CAendern_Click();
    void CSpeichern_Click();
    void CLoeschen_Click();
    void CPatBearbeiten_Click();
    void CBefDrucken_Click();
    void Command1_Click();

    // Card and label reprints of the selected patient.
    void pbBGRAusweis_Click();
    void CmdDruck_Click();
    void pbNachdruckTagetik_Click();
    void Command2_Click();
    // Further actions with the chosen patient.
    void CAKUntersuchung_Click();
    void cmddde_Click();
    void Command3_Click();
    void pbHonorarnote_Click();
    void pbPatedit1_Click();
    void pbshowKorvadoc_Click();
    void pbStornoKorvadoc_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchPage();
    void buildDetailPage();
    void connectSignals();
    void LoadDWLang(hemora::db::Database& db1);
    void searchFieldChanged();
    void MaskEdit1_KeyPress();
    void Text2_LostFocus();
    void text3_lostfocus();
    void TVname_LostFocus();
    void txtGDAT_LostFocus();
    void daten_anzeige();
    // The master values on the screen become those the next save compares with.
    void captureShownMaster();
    // After a save: the screen shows the version stored, and the next save compares with it.
    void showStoredMaster();
    void vlxBlutgruppePlus1_Click();
    bool searchIsLocal() const;

    // Blood-group panel.
    void connectPanel();
    void vlxRhplus1_Click();
    void vlxRhC1_Click();
    void vlxRhD_1_m1_Click();
    void vlxRhD_1_m1_GotFocus();
    void vlxRhE1_Click();
    void vlxPosNegNT1_Click();
    void bgr_gesamt();
    // Master record: the field checks on leaving and the standard-text picker of the remarks.
    bool masterEvent(QObject* watched, QEvent* event);
    void Text6_LostFocus();
    void Text4_LostFocus();
    void Text5_LostFocus();
    void cmbDWLang_LostFocus();
    void setSexFrameColour(int qbColour);
    // The archive hand-over after a committed save.
    void archiveHandOver(const QString& pnr, const QString& lic);
    // The check before a reprint or action on the selected row: false after its message.
    bool rowChosen();
    // The selected row's PNR and sub-items (NAME 1 .. AKTIV 7); error 91 when none is selected.
    QString rowValue(int sub) const;
    enum RowSub { kName = 1, kVorname = 2, kGebdatum = 3, kBgr = 4, kSex = 5 };
    // Where the window stands on the screen (its child window's frame).
    QRect frameGeometryOnScreen() const;
    void closeSelf();

    // Search page.
    QWidget* Frame1_ = nullptr;
    QGroupBox* Frame2_ = nullptr;
    QLabel* Label2_ = nullptr;
    QLabel* Label3_ = nullptr;
    QLabel* Label4_ = nullptr;
    QLabel* Label5_ = nullptr;
    QLabel* lSVNR_ = nullptr;
    QLabel* lGebDat_ = nullptr;
    QLineEdit* MaskEdit1_ = nullptr;
    QLineEdit* Text2_ = nullptr;
    QComboBox* Combo1_ = nullptr;
    QLineEdit* Text3_ = nullptr;
    QLineEdit* TVname_ = nullptr;
    QLineEdit* txtSVNR_ = nullptr;
    QLineEdit* txtGDAT_ = nullptr;
    QCheckBox* CheckBox1_ = nullptr;
    QGroupBox* Frame3_ = nullptr;
    QPushButton* CmdDruck_ = nullptr;
    QGroupBox* frbgrausweis_ = nullptr;
    QPushButton* pbBGRAusweis_ = nullptr;
    QWidget* Picture1_ = nullptr;
    QPushButton* CBefDrucken_ = nullptr;
    QCheckBox* Chck_Vorbefund_ = nullptr;
    QCheckBox* Check1_ = nullptr;
    QWidget* Frame6_ = nullptr;
    QPushButton* pbshowKorvadoc_ = nullptr;
    QPushButton* pbStornoKorvadoc_ = nullptr;
    QPushButton* CSuchen_ = nullptr;
    QPushButton* CPatBearbeiten_ = nullptr;
    QPushButton* pbPatedit1_ = nullptr;
    QPushButton* pbHonorarnote_ = nullptr;
    QPushButton* pbNachdruckTagetik_ = nullptr;
    QPushButton* Command2_ = nullptr;
    QPushButton* CAKUntersuchung_ = nullptr;
    QWidget* patdat_ = nullptr;
    hemora::ListView* ListView1_ = nullptr;
    QLabel* Label1_ = nullptr;

    // Detail page.
    QWidget* Picture11_ = nullptr;
    QLabel* Pnr_ = nullptr;
    QLabel* name1_ = nullptr;
    QLabel* vorname_ = nullptr;
    QLabel* gebdat_ = nullptr;
    QLabel* kisnr_ = nullptr;
    QLabel* bgr_ = nullptr;
    QLineEdit* Text1_ = nullptr;
    QLineEdit* Text7_ = nullptr;
    QLineEdit* Text6_ = nullptr;
    QLineEdit* Text4_ = nullptr;
    QLineEdit* Text5_ = nullptr;
    QLineEdit* Text8_ = nullptr;
    QGroupBox* Frame5_ = nullptr;
    std::array<QRadioButton*, 2> Option5_{};
    QGroupBox* frrhposneg_ = nullptr;
    QCheckBox* chkRhPOsNegInfo_ = nullptr;
    QLineEdit* txtDWLang_ = nullptr;
    QGroupBox* Blutgruppe_ = nullptr;
    hemora::vlxBlutgruppePlus* vlxBlutgruppePlus1_ = nullptr;
    hemora::vlxRhplus* vlxRhplus1_ = nullptr;
    hemora::vlxPosNegNT* vlxPosNegNT1_ = nullptr;
    QGroupBox* Frame4_ = nullptr;
    hemora::vlxRhC* vlxRhC1_ = nullptr;
    hemora::vlxRhD_1_m* vlxRhD_1_m1_ = nullptr;
    hemora::vlxRhE* vlxRhE1_ = nullptr;
    QComboBox* cmbDWLang_ = nullptr;
    QLabel* lDWLang_ = nullptr;
    QCheckBox* chkRHPosNeg_ = nullptr;
    QPushButton* Command1_ = nullptr;
    QLabel* LblBGR_ = nullptr;
    QGroupBox* Frame_Anmerkungen_ = nullptr;
    QPlainTextEdit* Text_Anm_ = nullptr;
    QPlainTextEdit* Text_IntAnm_ = nullptr;
    QPushButton* Command3_ = nullptr;
    QPushButton* cmddde_ = nullptr;
    QPushButton* CSchliessen2_ = nullptr;
    QPushButton* CLoeschen_ = nullptr;
    QPushButton* CAendern_ = nullptr;
    QPushButton* CSpeichern_ = nullptr;

    hemora::db::Database dbPatList_;
    // The master values of the patient on display, as shown; none for another hospital's patient.
    std::optional<hemora::patlist::MasterShown> shownMaster_;
    // The source of the last search: its connect string (memory only, never shown or logged) and
    // the hospital number of the last hospital found.
    QString sSuchConnect_;
    QString sSuchKhnr_;
    QString sAB0_;
    int anmMaxLen_ = 0;
    bool unloaded_ = false;
};
