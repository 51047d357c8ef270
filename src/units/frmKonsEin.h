// The goods-in screen "Blutkonserven - Eingang": a delivery recorded by hand. The delivery frame
// (supplier, numbers, logger data, remark) comes first where the site asks for it; the unit panel
// takes product, expiry, number and blood group of unit after unit into the receipt list, and
// "B&eenden und Speichern" stores the receipt into the stock.
#pragma once
#include "core/Db.h"
#include "data/IGoodsInScreen.h"
#include "data/UnitLabel.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class frmKonsEinList;

namespace hemora {
class DataGrid;
class vlxBlutgruppe;
class vlxRh;
class vlxRhC;
class vlxRhD_1_m;
class vlxRhE;
class vlxPosNegNT;
}  // namespace hemora

// The status line's text for a stored receipt: how many units, under which delivery note.
QString receiptSaid(qsizetype units, const QString& deliveryNote);

class frmKonsEin : public QWidget, public hemora::IGoodsInScreen {
public:
    explicit frmKonsEin(QWidget* parent = nullptr);
    ~frmKonsEin() override;

    // Public operations of the screen.
    void fill_form();
    void ssdbgrid_Hersteller_fill(hemora::db::Database& db1);

    // IGoodsInScreen
    void setAutologousPatient(const QString& pnr, const QString& name, const QString& firstName,
                              const QString& bloodGroup) override;
    QString deliveryNoteNumber() const override;
    QString transportNumber() const override;

    frmKonsEinList* list() const { return list_; }
    // The composed blood-group texts (tests and the entry).
    QString sBgrKons() const { return sBgrKons_; }
    short iSuchlaenge() const { return iSuchlaenge_; }
    QString sBartTyp() const { return sBartTyp_; }
    QString sTTDatei() const { return sTTDatei_; }

    // Handlers (also run by code where the system runs them).
    void Combo1_Click();
    void Cmnd_weiter_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void CommandButton2_Click();
    void Opt_temperatur_Click(int index);
    void Opt_tt_Version_Click(int index);
    void text3_lostfocus();
    void Text7_LostFocus();
    bool CheckAblDat();
    void bgr_gesamt_KONSEIN(const QString& mode);
    // The barcode frame: "Start" takes product, blood group and expiry from the scanned codes,
    // "Leeren" empties the three boxes.
    void pbStartBC_Click();
    void pbBCClean_Click();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void connectSignals();
    void Form_Load();
    void Form_Unload();
    void closeScreen();
    short haltbar() const;  // shelf life of the chosen product, 0 without one
    QString supplierInstNr() const;
    bool autologousMode() const;
    void addSingle(bool refused, const QString& bart, const QString& manufacturer, const QString& bartcode,
                   const QString& remark, const QString& sapmatnr);
    void addBatch(const QString& batch, const QString& bart, const QString& manufacturer, const QString& bartcode,
                  const QString& remark, const QString& sapmatnr);
    bool inList(const QString& knr, const QString& bart) const;
    void resetEntry();
    // Ends the bag in hand, listed or refused: its group, expiry and scanned codes go; the number
    // and the product stay.
    void endBag();
    void clearUnitGroup();
    // The unit as its entry controls stand for number `knr`: each part the barcode frame set and
    // nobody changed since is the label's, every other the person's.
    unitlabel::Made readingOf(const QString& knr, const QString& bart) const;
    QStringList currentGroupEntry() const;  // ABO, Rh, C, D, E, Kell of the unit's entry
    // Clicks of the entry controls.
    void vlxBlutgruppe1_Click();
    void vlxRh1_Click();
    void vlxRhD_1_m1_Click();
    // The barcode take-over's parts.
    void takeProductCode(QString& barttyp);
    void takeBloodGroupCode(const QString& barttyp);
    void takeExpiryCode();

    hemora::db::Database dbKonsEin_;
    std::vector<short> iHaltbar_;  // index 1.. : list position + 1
    short iSuchlaenge_ = 0;
    short iPatZuteilung_ = 0;
    QString sBgrKons_;
    QString sTTDatei_;
    QString sBartTyp_;
    bool unloaded_ = false;
    frmKonsEinList* list_ = nullptr;

    // Unit panel.
    QGroupBox *Frame5_, *Frame1_, *Frame4_, *Frame3_, *Frame2_, *Frame6_, *Frame7_, *Frame9_, *Frame10_, *Frame12_,
        *Frame8_, *fr4BC_;
    QLabel *Label10_, *Label18_, *Label2_, *Label5_, *Label13_, *Label3_, *Label4_, *Label12_, *lKonsAnm_, *lSAPMATNR_,
        *lInstNr_, *lHerstellerIntExt_, *Label16_, *Label6_, *Label7_, *Label8_, *Label9_, *Label11_;
    QComboBox *Combo1_, *cmbSAPMATNR_, *station_;
    QLineEdit *Text2_, *Text7_, *Text3_, *Text4_, *Text6_, *txtProduktcode4BC_, *txtBGR4BC_, *txtAblDat4BC_;
    QPlainTextEdit* txtKonsAnm_;
    QPushButton *Command1_, *Command2_, *Command3_, *Command4_, *pbStartBC_, *pbBCClean_;
    // A scanned blood-group code refused: no unit is taken until "Leeren" empties the boxes.
    QString bcRefusal_;
    // A box refused for holding two codes, with what it held: a fresh scan into it ends that refusal.
    QLineEdit* bcTwoCodesBox_ = nullptr;
    QString bcTwoCodesText_;
    // The boxes' refusal, and the two codes it named, are gone.
    void forgetBarcodeRefusal()
    {
        bcRefusal_.clear();
        bcTwoCodesBox_ = nullptr;
        bcTwoCodesText_.clear();
    }
    bool knrRefused_ = false;
    // What the barcode frame set from the label for the unit in the entry (ABO, Rh, formula, Kell).
    QStringList bcSet_;
    // The expiry the barcode frame set for the unit in the entry.
    QString bcExpiry_;
    hemora::DataGrid* SSDBGrid_Hersteller_;
    hemora::vlxBlutgruppe* vlxBlutgruppe1_;
    hemora::vlxRh* vlxRh1_;
    hemora::vlxRhC* vlxRhC1_;
    hemora::vlxRhD_1_m* vlxRhD_1_m1_;
    hemora::vlxRhE* vlxRhE1_;
    hemora::vlxPosNegNT* vlxPosNegNT1_;

    // Delivery frame.
    QGroupBox *Frm_Lieferung_, *Frame11_, *Frm_Temptale_;
    QLabel *Label17_, *Label14_, *Label15_;
    QLineEdit *Txt_TransportNummer_, *Txt_LSNummer_;
    QComboBox* Combo2_;
    QRadioButton* Opt_temperatur_[3];
    QRadioButton* Opt_tt_Version_[4];
    QPushButton *CommandButton2_, *Cmnd_weiter_;
    QCheckBox* chkTT_Kontrolle_SOP_;
    QPlainTextEdit* Txt_Anmerkung_;
    int ttAnmerkungMax_ = 1024;
};
