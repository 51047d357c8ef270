// FrmDiErg, "Diamed-Ergebnisse": takes a result file of the DiaMed gel-card reader over into DiaErg,
// one row per card of an admission with an open blood-group determination; the file then gets its
// name ending "GEL", the window closes and the review screen frmDiaData opens.
#pragma once
#include "core/Db.h"
#include "serology/diamed/DiaMedCards.h"

#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class FrmDiErg : public QWidget {
    Q_OBJECT
public:
    explicit FrmDiErg(QWidget* parent = nullptr);

    void Form_Load();
    void Command1_Click();
    void File1_DblClick();
    void File1_KeyPress(int keyascii);
    void Form_Unload(int& Cancel);

    // The folder File1 lists (gDiaData as a local path).
    QString folder() const { return folder_; }

    QListWidget* File1;
    QPushButton* Command1;
    QLabel* Label1;

    // Tests: runs after a card passed the admission, determination and patient checks and before
    // the card check is repeated (another workstation writing the same card meanwhile).
    static std::function<void(const QString& kartennr)>& beforeCardWriteForTest();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool read_data();
    void stringaufbereitung();
    void takeOverCard();
    void listFiles();

    QString folder_;
    QStringList lines_;
    int nextLine_ = 0;
    QString line_;
    diamed::CardLine card_;
    bool readFailed_ = false;
    // A card of the file was refused for its name: the file keeps its name, the card waits for
    // its correction.
    bool cardKept_ = false;
    hemora::db::Database db_;
    bool unloaded_ = false;
};
