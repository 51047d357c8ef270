// The unit stock list "Blutkonserven": the current units of blutban1 by status, ABO group and
// product with their remarks, and the home of the stock actions. Forwarding, return to the
// supplier and destruction take the selected unit out of the stock in one unit of work.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace hemora {
class DataGrid;
class ListView;
}

namespace hemora::stock {

// Whether a unit may leave the stock by forwarding, return or destruction: free, autologous in
// RES, or EXT where LINDGAU_EIGENBLUT = 1.
bool mayLeaveStock(const QString& stat, bool autologous);

// The sort of the stock list from SORT_BEI_KONSZU: blutban1 columns and substr(column, n, m)
// items, each with an optional ASC or DESC, joined by commas. Any other text gives the default
// " substr(bgr,1,3), abldat"; `accepted` tells which happened. A leading "ORDER BY" is dropped.
QString stockListSort(const QString& setting, bool& accepted);

// The confirmed move of one unit out of the stock (forwarding WTG, return RET, destruction VRN).
struct StockMove {
    int way = 0;  // 0 forwarding, 1 return to the supplier, 2 destruction
    QString knr, bart;
    QString recipient;  // institution number, cut or padded to 8 into npnr
    QString remark;     // as typed
    QString contact, transportMeans, transportNr, tempTaleNr, taker;
};
enum class MoveResult {
    Moved,            // the unit left the stock
    Gone,             // no current row of the unit any more: nothing written
    NoLongerAllowed,  // its status changed meanwhile so it may not leave: nothing written
    Failed,           // an error undid the unit of work: nothing written
};
// Books the SAP movement (BEFUND_LINDGAU = 1), then marks, archives, remarks, counts and deletes
// the unit and writes its delivery note in one unit of work; the log lines and the delivery-note
// print follow the commit. `lsnr` receives the delivery-note number when one was drawn.
MoveResult moveUnitOutOfStock(const StockMove& move, db::Database& db, QString* lsnr = nullptr);

// Whether a unit entered in error may be deleted: free, or autologous in RES.
bool mayDeleteUnit(const QString& stat, bool autologous);

// What became of an irradiation or a deletion.
enum class ActionResult {
    Done,             // the unit was switched or deleted
    Gone,             // no current row of the unit any more: nothing written
    NoLongerAllowed,  // its status changed meanwhile: nothing written
    Assigned,         // an active assignment (RES, BER, BEE) holds the unit: nothing written
    Failed,           // an error undid the unit of work: nothing written
};
// Switches a free unit to the irradiated product newBart in one unit of work, on the unit read
// again under its lock.
ActionResult irradiateUnit(const QString& knr, const QString& bart, const QString& newBart, const QVariant& restTage,
                           db::Database& db);
// Takes a unit entered in error out of the stock: the SAP cancellation (BEFUND_LINDGAU = 1) on the
// still current row, then its wannaus stamp and its inactive row with a new key in one unit of
// work, then its line in the unit log. A unit an active assignment row holds is refused, its
// patient number in `holder`.
ActionResult deleteUnit(const QString& knr, const QString& bart, db::Database& db, QString* holder = nullptr);
// Empties this workstation's rows of kon_temp and fills them with one row per row of the stock
// list's grid, in its order, in one unit of work; raises when it was undone.
void copyStockList(const DataGrid& grid, db::Database& db);

}  // namespace hemora::stock

class frmKonsList : public QWidget {
public:
    explicit frmKonsList(QWidget* parent = nullptr);
    ~frmKonsList() override;

    hemora::DataGrid* SSDBGrid1() const { return grid_; }
    QTimer* Timer1() const { return timer_; }
    hemora::db::Database& database() { return db_; }

    void Timer1_Timer();
    void Command1_Click();
    void SSDBGrid1_Click();
    void SSDBGrid1_HeadClick(int colIndex);
    void combo1_fill(const QString& s_Was);
    void Cmnd_Weiter_Retour_Click();
    void Option1_Click(int index);
    void Cmnd_W_R_BEST_Click();
    void Command5_Click();
    // "KONSHIST": the unit history rebuilt and printed (frmKonsList_history.cpp).
    void Command4_Click();
    void CMD_Bestrahlt_Click();
    void Command2_Click();
    void Command3_Click();
    void Command6_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildWidgets();
    void buildFrame2();
    void connectSignals();
    void Form_Load();
    void Form_Unload();
    void ssdbgrid1_fill(const QString& condition, const QVariantList& params, const QString& orderby);
    void selectSupplier();

    hemora::db::Database db_;
    bool unloaded_ = false;
    bool sortReported_ = false;
    int anmMaxLen_ = 1024;
    // The unit the forwarding frame works on, kept when the frame opens.
    QString keptKnr_, keptBart_, keptBgr_;
    int keptEigenblut_ = 0;

    QGroupBox *Frame3_, *Frame1_;
    QCheckBox *Check1_, *Check2_, *Check3_, *Check4_, *Check11_, *Check13_, *Check15_, *Check17_;
    QWidget* pic_bart_;
    hemora::ListView* ListBart_;
    QPushButton *Command1_, *Command2_, *Command3_, *Command4_, *Command6_, *Cmnd_Weiter_Retour_, *CMD_Bestrahlt_;
    QWidget* Picture1_;
    QCheckBox* Chk_komprimiert_;
    hemora::DataGrid* grid_;
    QLabel* Label1_;
    QTimer* timer_;

    QGroupBox* Frame2_;
    QLabel *Label3_, *Label4_;
    QRadioButton* Option1_[3];
    QComboBox* Combo1_;
    QPlainTextEdit* Txt_Anmerkungen_;
    QGroupBox* Frame4_;
    QLineEdit *Txt_TT_Nr_, *Txt_Transportmittel_, *Txt_Kontaktperson_, *Txt_Uebernehmer_, *Txt_TransportNr_;
    QPushButton *Cmnd_W_R_BEST_, *Command5_;
};
