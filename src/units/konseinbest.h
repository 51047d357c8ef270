// The receipt against a delivery file: the open units of the imported file (konsein), marked by
// mouse, all at once or by scanning, taken over after the confirmation "Konserveneingang nach
// Bestellung" into this window's received-units list, and stored into the stock by "2) Konserven
// speichern und beenden".
#pragma once
#include <vector>
#include "core/Db.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmKonsEinList;

namespace hemora {
class DataGrid;
class GridDataSource;
}  // namespace hemora

// "Konserveneingang nach Bestellung": confirms that the marked units arrived in order.
class konseinok : public QDialog {
public:
    explicit konseinok(QWidget* parent = nullptr);
    QCheckBox* Check1() const { return check_; }
    QPushButton* cmdWeiter() const { return weiter_; }
    // Shows the dialog modal; true when it was left with "&Weiter" (the box is not evaluated).
    static bool ask(QWidget* parent);
    static void setUserForTest(std::function<void(konseinok&)> user);

private:
    QCheckBox* check_;
    QPushButton* weiter_;
};

class konseinbest : public QWidget {
public:
    explicit konseinbest(QWidget* parent = nullptr);
    ~konseinbest() override;

    // The import's hand-over: the file's name in Lbl_LsNr and the list's caption, the open rows
    // read again, several rows markable.
    void setDeliveryFile(const QString& fileName);

    hemora::DataGrid* SSDBGrid1() const { return grid_; }
    frmKonsEinList* list() const { return list_; }
    QString sLsNr() const { return sLsNr_; }

    void Command1_Click();  // "2) Konserven speichern und beenden"
    void Command2_Click();  // "1) Markierte Konserve(n) &übernehmen"
    void Command3_Click();  // "Übernommene Konserven &anzeigen"
    void Command4_Click();  // "Alle Konserven markieren"
    void txt_knr_LostFocus();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void Kons_ein_Lief();
    QString supplierInstNr() const;
    void closeScreen();

    hemora::db::Database db1_;
    QString sLsNr_;
    // The delivery lines taken over into the list: closed only by the save that stores their units,
    // so a receipt abandoned or cut off leaves them open for the next.
    struct TakenLine {
        QString knr, bart, posnr;
    };
    std::vector<TakenLine> taken_;
    void showOpenLines();
    bool unloaded_ = false;
    bool searching_ = false;
    frmKonsEinList* list_ = nullptr;
    hemora::GridDataSource* data_;
    hemora::DataGrid* grid_;
    QLineEdit *txt_knr_, *txtLSNR_;
    QComboBox* cmbLieferant_;
    QLabel *Label1_, *Label2_, *Label3_, *Lbl_LsNr_, *lSAPMATNR_;
    QPushButton *Command1_, *Command2_, *Command3_, *Command4_;
};
