// The unit assignment "Konservenzuweisung": the open crossmatch requests, one request opened with
// its patient header, the stock units the blood-group rules allow, reserving and releasing units,
// and "Weiter", which completes the assignment with movement rows and documents. The screen is
// always opened under the unit-assignment module lock (the main window's command), so only one
// workstation works on the new-assignment flags at a time.
#pragma once
#include "data/GroupReference.h"
#include "core/Db.h"
#include "core/ErrDesk.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hemora {
class DataGrid;
class Proc;
class Released;
}

// Services of other subsystems the assignment calls; they start as the report module's prints.
struct KonsZuweisServices {
    using Db = hemora::db::Database;
    std::function<void(const QString& KNR, const QString& bart, const QString& Pnr, const QString& aufnahme,
                       const QString& ergebnis, short fk, Db&)>
        konsbegleitschein_bar;
    std::function<void(Db&, const QString& pnr)> kreuz_dru;
    // The completion's release: the finding prints only once every movement stands.
    std::function<void(const hemora::Released&, const QString& KNR, const QString& Pnr, const QString& bart, const QString& aufnahme,
                       const QString& abldat, const QString& bgr, const QString& gebdat, const QString& ergebnis, Db&)>
        PrintKonsBefFK;
    std::function<void(const QString& vonWo, const QString& KNR, const QString& bart, const QString& Pnr,
                       const QString& aufnahme, const QString& station, const QString& extKurz, Db&)>
        LS_EINZEL_DRUCK_START;
    std::function<void(const QString& KNR, const QString& bart, const QString& bgr, const QString& abldat)> kons_ein_etikette;
    // Whether the autologous-blood program holds units for the patient.
    std::function<bool(const QString& pnr, Db&)> EigenblutVorhanden4Patient;
    // The pause after the crossmatch work sheet.
    std::function<void(int milliseconds)> pause;
};
KonsZuweisServices& konsZuweisServices();
// Puts the defaults back (tests).
void resetKonsZuweisServices();

// The stock statement of the candidate search, built from fixed pieces; every value is bound.
struct KonsZuweisQuery {
    QString sql;
    QList<QVariant> params;
};
struct KonsZuweisSearch {
    QString pnr, bart, patBgr, konsBgr;
    QStringList reserved;         // knr + '\t' + bart of the admission's RES rows
    QStringList products;         // the requested product and its equivalents (trimmed)
    QStringList tickedAlternatives, allAlternatives;
    bool multiple = false;        // "Mehrfachkreuzen"
    bool kell = false;            // "Kell berücksichtigen"
};
KonsZuweisQuery buildStockQuery(const KonsZuweisSearch& s);
// The order clause of SORT_BEI_KONSZU: a list of blutban1 columns and substr(column, n, m)
// items, each with ASC or DESC, with or without "ORDER BY". Anything else gives the default and
// `refused` true.
QString stockOrderClause(const QString& setting, bool* refused = nullptr);

class frmKonsZuweis : public QWidget {
public:
    explicit frmKonsZuweis(QWidget* parent = nullptr);
    ~frmKonsZuweis() override;

    // The screen's connection, for tests of what it keeps prepared.
    const hemora::db::Database& connection() const { return db1; }

    // The screen's procedures, public for the hooks and tests.
    void Form_Load();
    bool Form_Unload();  // false: the closing was cancelled
    // The open requests the request list shows, as the list reads them.
    static hemora::db::Recordset requestList(hemora::db::Database& db);
    void ssdbgrid1_fill();
    // Brought forward again by an admission's store: the request list shows the requests as they
    // stand now; an opened assignment stays as it is (its completion fills the list).
    void showRequestsAnew();
    void SSdbGrid1_DblClick();
    void Command2_Click();
    void set_selektion();
    void Fill_Grid_Konserven();
    void ssdbgrid2_fill();
    void ssdbgrid3_fill(const KonsZuweisQuery& q);
    void zuweisung_start();
    void Command4_Click();
    void Command1_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void ssdbgrid3_Click();
    void SSDBGRID2_Click();
    void chkFK_Click();
    void konsanzahl_aendern(const QString& aufab);
    void txt_knr_LostFocus();
    // "Weiter": the completion is its own road.
    void Command3_Click();
    // The completion at the end of another road (the assignment, the closing): the movements are
    // written whatever became of that road, the crossmatch work sheet only under its release
    // (none after a step of it failed: the sheet waits for the next completion).
    void Command3_Click(const hemora::Released* road);
    // The completion's analyser step for the opened patient: crossmatch orders, day numbers and
    // the Ortho order of the patient's new units; failures go to `p`, Command3_Click's handler.
    void analyserStep(hemora::Proc& p);
    // The day number of the admission for an analyser crossmatch, asked, taken or newly drawn
    // ("NOFOUND" for none); a new one is noted in `fresh` for its label and admission.
    struct FreshDayNumber {
        QString number;
        bool workList = false;  // the day-number-only variant: stored in the admission too
    };
    QString settleDayNumber(const QString& pnr, const QString& aufnahme, bool workList, FreshDayNumber& fresh);
    void check_on_exit_Zuweisung();
    void HeadClick(hemora::DataGrid* grid);

    // Women, and patients of undetermined or empty sex, whose birth year lies less than 50 years
    // back; the year is read from "dd.mm.yyyy" and from "yyyy.mm.dd".
    static short frauUnter50(const QString& geschlecht, const QString& gdat, int currentYear);

    QString notOfferedText(const QString& knr);

    // State of the opened request.
    QString sPnr, sAufnahme, sName, sVorname, sGdat, sGeschlecht, sPatBgr, sBart, sBartTyp, sKonsBgr;
    // Her stored group and recipient mark as the opened request read them, normalised as the gate reads them.
    bloodgroup::Reference patGroup_;
    short iKanz = 0, iKRest = 0, iKonsArt = 0, iAnzAlternativBGR = 0, bFrauUnter50 = 0, bAutosearch = 0;
    short bKrTest = 0, iFK = 0, bManuellWeiter = -1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The findings page's boxes: one whose lines are empty is hidden.
    void showFindingLines();
    void buildControls();
    void set_page2();
    void set_header();
    void closeScreen();
    void boxClicked(bool selectionToo);
    void fkFromBox();
    // A product's crossmatch need (KR_TEST), none for a product not in the active master.
    std::optional<short> productKrTest(const QString& bart);
    void enableMinus();
    short label9() const;
    // The request's counts, read for a change (locked on a server until the unit of work ends).
    hemora::db::Recordset lockedCounts();
    // The completion; `vouching` picks, from the completion's own release, the one its work sheet
    // goes under (none: no sheet).
    void completion(const std::function<const hemora::Released*(const hemora::Released& own)>& vouching);
    // Step `step` of `road`: the completion at its end, handed the road's release while it is whole.
    void completeAfter(hemora::Proc& road, int step);
    bool opened_ = false;  // a request was opened by the last double-click

    hemora::db::Database db1;
    // The list, the assignments and each completion run the same statements all day: kept prepared
    // on the screen's connection while it is open (the local file compiles the guard's triggers into each).
    std::optional<hemora::db::KeepStatements> keep_;
    bool unloaded_ = false;

public:
    // Controls, by their names.
    QFrame *Frame1, *Frame2, *Picture12;
    QGroupBox *Frame3, *Frame4, *Frame6, *Frm_Warnung;
    hemora::DataGrid *SSDBGrid1, *SSDBGrid2, *SSDBGrid3;
    QPushButton *Command1, *Command2, *Command3, *Command4, *Command5, *Command6, *Command7, *Cmd_Warnung_Akzeptiert;
    QLabel *Label1, *Label2, *Label5, *Label6, *Label7, *Label8, *Label9, *Label13, *Label15, *LBgr, *LAK;
    QLabel* LBeftext[6];
    QLineEdit* txt_knr;
    QCheckBox *chkFK, *Check_Kell, *Check_RhForm, *Check_Pos_by_Neg, *Check_Mehrfachkreuzen,
        *Chk_Alternative_Blutprodukte, *Check11, *Check10, *Check9;
    QCheckBox* Check_BGR[8];
    QLineEdit* TxtAlarm;
    QPlainTextEdit *TxtWarnung, *Text1;
};
