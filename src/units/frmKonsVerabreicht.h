// Transfusion recording "Konserven verabreicht ": the blood bank records what became of a unit
// issued to a ward or sub-depot (administered, destroyed on the ward, whereabouts unknown). List
// mode shows the issued units awaiting their record; barcode mode takes a typed or scanned number.
// The administration page (fillpage2) takes the details; "&Weiter" records them.
#pragma once
#include "core/Db.h"
#include "units/TransfusionMessages.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace hemora {
class DataGrid;
class ListView;
}  // namespace hemora
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// What the recording calls of later work: the complications report (the report module's).
struct TransfusionHooks {
    // Unit, product, admission, patient, date, birth date, end time, indication, doctor,
    // complications, destroyed, expiry, remark, patient name.
    std::function<void(const QStringList& args, hemora::db::Database& db)> komplika_druck;
};
TransfusionHooks& transfusionHooks();

class frmKonsVerabreicht : public QWidget {
public:
    static constexpr const char* kCaption = "Konserven verabreicht ";

    explicit frmKonsVerabreicht(QWidget* parent = nullptr);
    ~frmKonsVerabreicht() override;

    void Form_Load();
    // The closing work; true once done (the screen never refuses to close).
    bool Form_Unload();
    void ssdbgrid1_fill(const QString& Where, const QString& Order, hemora::db::Database& db1);
    void ssdatagrid1_dblclick();
    void fillpage2(const QString& getknr, const QString& getbart);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void SSDBGrid1_HeadClick();
    void List_OEBIG_Click();
    void Text1_LostFocus();
    void Text2_LostFocus();
    void Text3_MouseDown(int button);
    void Text4_LostFocus();
    void Check1_Click();
    void Check2_Click();
    void Check4_Click();

    hemora::DataGrid* SSDBGrid1() const { return SSDBGrid1_; }
    hemora::ListView* List_OEBIG() const { return List_OEBIG_; }
    // Screen values the tests read.
    int mOpIndex() const { return mOpIndex_; }
    int mDatumOk() const { return mDatumOk_; }
    int mGebucht() const { return mGebucht_; }
    QString mProduktPrefix() const { return mProduktPrefix_; }
    QString mBgrKons() const { return mBgrKons_; }
    QList<int> heldTimes() const { return {mStartStd_, mStartMin_, mEndeStd_, mEndeMin_}; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void timeField(QLineEdit* field, int maximum, int& held, const QString& message);
    void schliessen();
    // The unit recorded into the supplier's transfusion message file (one WB08 line), the file
    // created with its WB04 head and registered first when none is open; its due mark goes with
    // the line.
    void ediMsg(const hemora::Released& r, const hemora::transfusion::Administration& a);
    // One message after a record, its due mark taken out once it went; true then.
    hemora::transfusion::SendResult sendMessage(const hemora::Proc& record, bool readsWhole, int step, hemora::transfusion::Message m,
                                                const hemora::transfusion::Administration& a);
    // At opening: the messages of earlier records still due go, and those left are named.
    void sendDueMessages();

    hemora::db::Database mDb_;
    bool unloaded_ = false;
    QString mKnr_, mBart_;
    int mOpIndex_ = 0, mGebucht_ = 0, mDatumOk_ = 0;
    int mStartStd_ = 0, mStartMin_ = 0, mEndeStd_ = 0, mEndeMin_ = 0;
    // The birth date as stored (yyyy.mm.dd); Label8 shows it as a person reads it.
    QString mGebdat_;
    QString mAbldat_, mLetztePnr_, mLetzteAufnahme_, mProduktPrefix_, mBgrKons_;
    bool listMode_ = true;

    QGroupBox *Tabelle_, *Konservendaten_, *Frame1_, *Frame2_, *Frame3_, *FrmBedside_, *FrmKons_vernichtet_,
        *FrmKons_unbekannt_;
    QFrame *SSDataGrid1_, *Picture1_, *Picture2_;
    hemora::DataGrid* SSDBGrid1_;
    hemora::ListView* List_OEBIG_;
    QLineEdit *Text1_, *Text2_, *Text4_, *Text5_, *Text6_, *Text7_, *Text8_, *Text9_, *Text10_, *txtBSTCHB_, *txtmlverni_,
        *txtvernibegr_;
    QPlainTextEdit* Text3_;
    QComboBox *Combo1_, *Combo2_, *cmbTransport_;
    QLabel *Label2_, *Label3_, *Label4_, *Label5_, *Label6_, *Label7_, *Label8_, *Label9_, *Label10_, *L_Station_, *L_OEBIG_,
        *LabelArzt_, *LabelIndikation_;
    QList<QLabel*> timeLabels_;
    QCheckBox *Check1_, *Check2_, *Check3_, *Check4_, *ChkPatient_, *chkNotfallverab_, *Chk_DATENUB_;
    QPushButton *Command1_, *Command2_, *Command3_, *Command4_;
};
