// The issue screen "Ausgabe bereitgestellter Konserven": the list of units a crossmatch made ready
// for a patient, rebuilt from the assignments when the screen opens or is refreshed; the marked
// units are issued to a ward, a sub-depot or an external house. Each unit is booked as one unit of
// work (status, movement row, hand-over record, delivery-note line, release of other patients,
// issue-list rows): a failure leaves nothing of that unit half-booked. The marked units can also be
// switched to their irradiated product, sent back to the crossmatch or taken back from their
// request, each unit wholly or not at all; after an issue the screen asks where the patients' serum
// is frozen. Closing the screen repairs issued units that lack their movement row. In barcode mode
// the list gives way to a panel for one scanned unit, issued through the same booking or taken back
// after a confirmation that keeps the unit it showed.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"
#include "core/ErrDesk.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QScrollBar;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTimer;

namespace hemora {
class DataGrid;
struct GridRow;
}

// The single delivery note of a unit issued to an external house: the report module's, unless a
// test replaces it.
struct IssueDocuments {
    std::function<void(const QString& origin, const QString& knr, const QString& bart, const QString& pnr,
                       const QString& aufnahme, const QString& station, const QString& extKurz, hemora::db::Database&)>
        LS_EINZEL_DRUCK_START;
    // The documents of the list actions: the single crossmatch finding (fifteen values, its remark
    // lines) and the accompanying note of a switched unit, the crossmatch work sheets and the
    // release list of returned units.
    std::function<void(const hemora::Released&, const QStringList& labels, const QStringList& lines, hemora::db::Database&)> kt_einzelbef_druck;
    std::function<void(const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme,
                       const QString& ergebnis, short fk, hemora::db::Database&)>
        konsbegleitschein_bar;
    std::function<void(hemora::db::Database&, const QString& pnr)> kreuz_dru;
    std::function<void(hemora::db::Database&)> kons_retour_print;
};
IssueDocuments& issueDocuments();

class frmKonsAusgabe : public QWidget {
public:
    static constexpr const char* kCaption = "Ausgabe bereitgestellter Konserven";

    explicit frmKonsAusgabe(QWidget* parent = nullptr);
    ~frmKonsAusgabe() override;

    // The registry's load hook: the screen stands in its child window.
    void Form_Load();

    // Events.
    void Timer1_Timer();
    void SSDBGrid1_Click();
    void SSDBGrid1_HeadClick();
    void pbRefresh_Click();
    void Command2_Click();
    void Command3_Click();
    void pbExit_Click();
    void schliessen_Click();
    void Command1_Click();
    void OptionButton1_Click(int index);
    // The list actions on the marked rows.
    void CMD_Bestrahlt_Click();
    void Cmd_Konserven_Kreuzprobe_Click();
    void CmdAnforderungRuecknahme_Click();
    // The serum freezing after a list issue.
    void List1_Click();
    void Command4_Click();
    // The barcode panel: the lookup of a scanned unit, its issue and its take-back.
    void txt_knr_KeyPress(int keyAscii);
    void txt_knr_LostFocus();
    void reset_barcode();
    void Cmd_ausgabe_Click();
    void Cmd_retour_Click();
    void retour_on_barcode();
    // The unit the confirmation dialog showed; the take-back acts on it alone.
    struct PanelUnit {
        QString pnr, aufnahme, knr, bart, name;
    };
    PanelUnit panelUnit() const;
    void retour_on_barcode(const PanelUnit& unit);
    // The closing; false when it was refused.
    bool Form_Unload();
    void status_end();

    // Procedures of the list and the issue.
    void fill_grid();
    // The refill that ends a list booking: when status_end refilled the list after the run's last
    // unit (in the same held paint, nothing waiting on a person in between), the rows stand as a
    // read now would give them; only what a refill does to the selection and the controls is done.
    void refillAfterBooking();
    // fill_grid's steps after its read: the controls, and the rows read (none: the grid keeps its own).
    void showIssueList(hemora::Proc& p, bool any, const std::vector<QStringList>* rows);
    // The list's rows as fill_grid shows them (its cells in the columns' order), read from the
    // issue list; anyRow tells whether the list held a row at all, shown or not.
    static std::vector<QStringList> readIssueList(hemora::db::Database& db, bool* anyRow = nullptr);
    void check_externe_haeuser(short& i_ok);
    void set_status_to_aus(QString& ort);
    void check_on_exit_Ausgabe();
    void pat_frieren_status();
    void o_pat_frieren(const QString& Pnr, const QString& aufnahme, short& gefunden);
    void next_frieren(short& Ende);
    void next_frieren_fill();
    void update_patserum(const QString& Pnr, const QString& aufnahme, const QString& rackpos, const QString& racknr);

    // The crossmatch verdict of the unit for the admission ("" when there is none).
    QString GetKTErgebnis(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                          hemora::db::Database& db1);

    // Screen state the issue's list, entry and commit share.
    short mIssueRunning = 0;
    QString mLocationKind;
    QString mListCaption;
    std::vector<QStringList> mUnitTable;  // PNR, AUFNAHME, KNR, BART, NAME, VORNAME, GDAT, GESCHLECHT, serum mark
    int mUnitCount = 0;
    int mSerumRow = 0;  // the row the serum search starts from

    QTimer* Timer1() const { return Timer1_; }
    hemora::DataGrid* SSDBGrid1() const { return SSDBGrid1_; }
    hemora::db::Database& database() { return db_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildBarcodePanel();
    QList<QLabel*> panelLabels() const;
    void showPanelUnit(const QList<QVariant>& row, const QStringList& columns);
    bool lookupQuestions();
    void logDsn();
    QString stampedCaption() const;
    void dropIssue();
    // The daily job has run today, or is not asked for; else the refusal was shown.
    bool dailyRunDone();
    // The confirmation's warnings; false when the issue is to be dropped.
    bool issueChecks();
    // One unit's booking as one unit of work; raises when it was not booked (nothing of it stays),
    // and returns false when it refused an expired unit with a message (nothing was booked).
    // auf receives the admission as the transition left it.
    // How the unit is handed over: the emergency mark, to a sub-depot or an external house, and
    // who took it over.
    struct IssueWay {
        short notfall = 0;
        bool subdepot = false;
        bool external = false;
        QString taker;
    };
    bool bookUnit(const QStringList& entry, const QString& extKurz, const QString& ort, const IssueWay& way, QString& lsnr,
                  QString& auf);
    // Takes a unit still listed for the patient back from the request, with its return row, as one
    // unit of work. listedAuf is the admission its list row carries. False when it was not taken
    // back; notListed tells a unit that left the list meanwhile.
    bool takeBackUnit(const QString& pnr, const QString& listedAuf, const QString& auf, const QString& knr, const QString& bart,
                      bool cancelSap, bool& notListed);
    bool unitIssued(const QString& pnr, const QString& auf, const QString& knr, const QString& bart);
    // The unit's current movement row for the admission, and the row the closing sweep writes
    // where there is none ("MANUKONS"), for the issue to be marked on.
    bool hasMovement(const QString& pnr, const QString& auf, const QString& knr, const QString& bart);
    // krTest: the product's KR_TEST as the caller's gate read it, else read here.
    void writeMissingMovement(const QString& pnr, const QString& auf, const QString& knr, const QString& bart,
                              std::optional<short> krTest = std::nullopt);
    void setRowActions(bool on);
    // The start of a list action: busy cursor, the other actions off, the list hidden.
    void beginListAction();
    // One marked unit switched to its irradiated product as one unit of work; false when it was
    // passed over (refused product, or no longer ready for the row's patient).
    bool switchRow(const hemora::GridRow& row);
    // The switched unit's finding: the patient and the unit as stored, read with the print's reads.
    void printSwitched(const QString& knr, const QString& bart, const QString& pnr, const QString& auf, const QString& abldatum);
    // The row's unit is still ready for the row's patient; read under lock inside the caller's unit of work.
    bool readyFor(const QString& pnr, const QString& auf, const QString& knr, const QString& bart, bool anyAdmission = false);
    QStringList unitEntry(const hemora::GridRow& row) const;
    bool collected(const QString& knr, const QString& bart) const;
    void showFreezingPanel(bool on);

    hemora::db::Database db_;
    // The list's rebuilds and the bookings run the same statements all day: kept prepared on the
    // screen's connection while it is open (on the server each preparation is a round trip).
    std::optional<hemora::db::KeepStatements> keep_;
    bool unloaded_ = false;
    // The barcode lookup runs; a focus change it causes runs no second one.
    bool lookingUp_ = false;
    bool resettingFocus_ = false;
    // A marked unit was refused because it is no longer ready for its row's patient: the list is
    // rebuilt after the run instead of only being read again.
    bool listOutdated_ = false;
    // fill_grid's completed reads, and the count when the run's last unit had been booked: a read
    // after that mark shows every booking of the run.
    int listReads_ = 0;
    int listReadsAtBooking_ = -1;
    bool listAnyRow_ = false;

    QFrame* Frame1_;
    hemora::DataGrid* SSDBGrid1_;
    QLabel *LStatus_, *LBerStatus_;
    QPushButton *pbExit_, *Command3_, *CmdAnforderungRuecknahme_, *Cmd_Konserven_Kreuzprobe_, *CMD_Bestrahlt_, *schliessen_,
        *pbRefresh_, *Command2_, *Command1_;
    QCheckBox *chk_notfallausgabe_, *chk_NotfallausgabeBC_;
    QFrame* Picture1_;
    QComboBox* Combo1_;
    QLineEdit* txt_knr_;
    QGroupBox *Frame2_, *Frame3_, *Frame5_;
    QLabel *L_NAME_, *L_VORNAME_, *L_GEBURTSDATUM_, *L_GESCHLECHT_, *L_PATIENTENBLUTGRUPPE_, *L_PNR_, *L_AUFNAHME_, *L_OPDatum_,
        *L_KNR_, *L_BLUTART_, *L_Blutgruppe_, *L_Ablaufdatum_, *L_LastKreuzprobe_, *L_RETOUR_, *L_Standing_ = nullptr;
    QPushButton *Cmd_ausgabe_, *Cmd_retour_;
    QScrollBar* HScroll1_;
    QGroupBox* Frm_Uebernehmer_;
    QLabel* Label5_;
    QLineEdit* Text1_;
    QFrame* Picture2_;
    QRadioButton* OptionButton1_[2];
    QGroupBox* Frame4_;
    QLineEdit *Txt_TT_Nr_, *Txt_Transportmittel_, *Txt_Kontaktperson_, *Txt_TransportNr_;
    QTimer* Timer1_;
    QFrame* PictFrieren_;
    QListWidget* List1_;
    QLabel *Label2_, *LName_, *LVorname_, *LGebdat_, *LGeschl_, *LPnr_, *LAufnahme_, *Lknr_, *LBart_;
    QFrame* PictRack_;
    QLineEdit *TxtRack_, *TxtRPos_;
    QPushButton* Command4_;
};
