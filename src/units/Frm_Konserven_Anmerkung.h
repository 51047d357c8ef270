// "Konserven-Anmerkung": the free-text remark of one unit in stock, written, replaced or withdrawn
// under the key of the unit's active stock row. A replacement withdraws every remark of the unit
// and stores the change text in one unit of work, so a failed insert leaves the old remark active.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace hemora::stock {

enum class RemarkResult {
    Stored,  // the remark stands as written
    Gone,    // the unit has no active stock row under the key any more: nothing written
    Failed,  // an error undid the unit of work: nothing written (the window's step reports it)
};
// Stores `text` (already cleaned) as the unit's active remark; with `replace` every remark of the
// key is withdrawn first. Both, and the check that the unit is still in stock, are one unit of work;
// a failure (also one a writer reported itself) undoes it and is raised.
RemarkResult storeUnitRemark(const QString& intb1old, const QString& text, bool replace, db::Database& db);
// Withdraws every remark of the key, while the unit is still in stock.
RemarkResult withdrawUnitRemarks(const QString& intb1old, db::Database& db);

}  // namespace hemora::stock

class Frm_Konserven_Anmerkung : public QWidget {
public:
    explicit Frm_Konserven_Anmerkung(QWidget* parent = nullptr);
    ~Frm_Konserven_Anmerkung() override;

    void Text1_LostFocus();
    void Command4_Click();
    void Command3_Click();
    void Command1_Click();
    // The key of the unit the last search found; empty before a search and after a failed one.
    const QString& unitKey() const { return unitKey_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Form_Unload();
    void lostUnit();
    void closeWindow();

    hemora::db::Database db_;
    bool unloaded_ = false;
    bool checking_ = false;
    int maxLen_ = 1024;
    QString unitKey_;

    QLineEdit* Text1_;
    QComboBox* Combo1_;
    QPushButton* Command4_;
    QGroupBox* Frame1_;
    QLabel *Label3_, *Label4_;
    QPlainTextEdit *Text2_, *Text3_;
    QPushButton *Command3_, *Command1_;
};
