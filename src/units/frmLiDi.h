// The delivery-file import "Lieferscheindiskette - Dateiselektion": the files of the folder
// LS_DISK_PATH; the chosen file is read in the site's supplier format (LS_LIEFERANT) into the work
// table konsein, and the receipt window konseinbest opens on it.
#pragma once
#include "core/Db.h"
#include "units/DeliveryFiles.h"

#include <QWidget>

class QListWidget;
class QPushButton;

class frmLiDi : public QWidget {
public:
    explicit frmLiDi(QWidget* parent = nullptr);
    ~frmLiDi() override;

    QListWidget* filFile1() const { return filFile1_; }
    QString sDiskPath() const { return sDiskPath_; }

    void cmdCommand1_Click();
    // The receipt window closed: the button and the pointer come back.
    void receiptClosed();

    // The readers' lookups on an open site database.
    static hemora::delivery::Lookups lookupsOn(hemora::db::Database& db);
    // Reads one file into konsein as the import does: konsein emptied, the reader's messages shown,
    // the accepted units written, all in one unit of work. lsfilenr names the file in the rows.
    enum class Format { FixedPosition, Nstob, Isbt };
    static void importFile(Format format, const QString& path, const QString& lsfilenr, hemora::db::Database& db);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();

    hemora::db::Database db1_;
    QString sDiskPath_;
    QString folder_;  // the list's folder, empty when it could not be read
    bool unloaded_ = false;
    QListWidget* filFile1_;
    QPushButton* cmdCommand1_;
};
