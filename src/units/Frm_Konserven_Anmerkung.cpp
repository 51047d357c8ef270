/*
 * Finds a stock unit by number and product and lets the user store, replace or withdraw its
 * remark. The search keeps the key of the unit's active stock row in unitKey_, and the two write
 * buttons act on that key alone, doing nothing while it is empty. Both writes look the row up
 * again under a lock, in one unit of work with the change, so a unit that left the stock after the
 * search is reported as gone. The window works on a database connection of its own, opened on
 * loading and closed on unloading.
 */
#include "units/Frm_Konserven_Anmerkung.h"

#include "core/MainMenu.h"
#include "controls/FocusLeave.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

// Shown by the search when no active stock row matches, and by both write buttons when the row has
// gone since the search.
const QString kNotInStock = QStringLiteral(
    "Die Konserve wurde in der aktuellen Datenbank nicht gefunden. Anmerkungen von Konserven in der historischen Datenbank "
    "können nicht mehr verändert werden.");

}  // namespace

namespace hemora::stock {

namespace {

// The remark change under the lock of the unit's stock row: a unit that left the stock meanwhile
// keeps its remarks as they were.
// A failure undoes the unit of work and reaches the caller's error handling.
RemarkResult changeRemarks(const QString& intb1old, db::Database& db, const std::function<void()>& change)
{
    RemarkResult result = RemarkResult::Failed;
    Module9::frame::atomically(db, [&] {
        // The body begins as Failed, so only a run that reaches its last line can report Stored.
        result = RemarkResult::Failed;
        // Read for its lock and its existence only; the number itself is not used. The condition
        // on aktiv makes a row that is no longer active count as gone.
        const db::Recordset unit =
            db.query(QStringLiteral("SELECT KNR FROM blutban1 WHERE INTB1OLD = ? AND aktiv = -1") + db.forUpdate(), {intb1old});
        // Leaves the unit of work normally with nothing changed: a missing unit reaches the caller
        // as a result, not as an error.
        if (unit.isEOF()) {
            result = RemarkResult::Gone;
            return;
        }
        change();
        // Stands behind change(), so an exception from it never gets as far as Stored.
        result = RemarkResult::Stored;
    });
    return result;
}

}  // namespace

// With replace, the old remarks are deleted and the new one written in the same unit of work, so a
// failed write brings the old ones back. The delete comes first because it is given only the
// unit's key and could not tell the new remark from the old. Without replace the text is simply
// written.
RemarkResult storeUnitRemark(const QString& intb1old, const QString& text, bool replace, db::Database& db)
{
    return changeRemarks(intb1old, db, [&] {
        if (replace) Module5::delete_kons_anmerkung(intb1old, db);
        Module5::write_to_kons_anmerkung(text, intb1old, db);
    });
}

RemarkResult withdrawUnitRemarks(const QString& intb1old, db::Database& db)
{
    return changeRemarks(intb1old, db, [&] { Module5::delete_kons_anmerkung(intb1old, db); });
}

}  // namespace hemora::stock

namespace {

QLabel* remarkLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QPushButton* remarkButton(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QPlainTextEdit* remarkBox(const QString& name, QWidget* parent)
{
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(name);
    // Tab moves on to the next control instead of putting a tab character into the remark.
    t->setTabChangesFocus(true);
    return t;
}

}  // namespace

Frm_Konserven_Anmerkung::Frm_Konserven_Anmerkung(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Frm_Konserven_Anmerkung"));
    setWindowTitle(QStringLiteral("Konserven-Anmerkung"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    Text1_ = new QLineEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setMaxLength(20);
    Combo1_ = new QComboBox(this);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    Combo1_->setStyleSheet(QStringLiteral("QComboBox { color: #FF0000; font-size: 14pt; font-weight: bold; }"));
    Command4_ = remarkButton(QStringLiteral("Command4"), QStringLiteral("KONSERVE suchen"), this);
    Command4_->setStyleSheet(QStringLiteral("background-color: #00C000;"));

    Frame1_ = new QGroupBox(this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Label3_ = remarkLabel(QStringLiteral("Label3"), QStringLiteral("Anmerkungstext:"), Frame1_);
    Text2_ = remarkBox(QStringLiteral("Text2"), Frame1_);
    Label4_ = remarkLabel(QStringLiteral("Label4"), QStringLiteral("Änderungstext:"), Frame1_);
    Text3_ = remarkBox(QStringLiteral("Text3"), Frame1_);
    Command3_ = remarkButton(QStringLiteral("Command3"), QStringLiteral("SPEICHERN und BEENDEN"), Frame1_);
    Command1_ = remarkButton(QStringLiteral("Command1"), QStringLiteral("LÖSCHEN und BEENDEN"), Frame1_);
    auto* f1 = new QGridLayout(Frame1_);
    f1->addWidget(Label3_, 0, 0, Qt::AlignTop);
    f1->addWidget(Text2_, 0, 1);
    f1->addWidget(Label4_, 1, 0, Qt::AlignTop);
    f1->addWidget(Text3_, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command3_);
    buttons->addStretch();
    buttons->addWidget(Command1_);
    f1->addLayout(buttons, 2, 0, 1, 2);
    // Hidden until a search has found a unit, so the store and withdraw buttons are out of reach
    // before that.
    Frame1_->hide();

    auto* top = new QGridLayout;
    top->addWidget(remarkLabel(QStringLiteral("Label1"), QStringLiteral("Konserven-Nr.:"), this), 0, 0);
    top->addWidget(Text1_, 0, 1);
    top->addWidget(remarkLabel(QStringLiteral("Label2"), QStringLiteral("Blutart:"), this), 1, 0);
    top->addWidget(Combo1_, 1, 1);
    top->addWidget(Command4_, 0, 2, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Frame1_, 1);
    setFixedSize(560, 420);

    // The procedure name and the body are captured by value, because the connection lives on after
    // the constructor's locals are gone.
    const auto on = [this](QPushButton* b, const char* proc, auto body) {
        connect(b, &QPushButton::clicked, this, [proc, body] { hemora::guarded("Frm_Konserven_Anmerkung", proc, body); });
    };
    on(Command4_, "Command4_Click", [this] { Command4_Click(); });
    on(Command3_, "Command3_Click", [this] { Command3_Click(); });
    on(Command1_, "Command1_Click", [this] { Command1_Click(); });
    for (QPlainTextEdit* box : {Text2_, Text3_})
        connect(box, &QPlainTextEdit::textChanged, this, [this, box] {
            const QString t = box->toPlainText();
            // Setting the text raises textChanged again, and the second pass ends it: with a limit
            // of 50, a pasted text of 60 characters is cut to 50, and 50 > 50 is false. A limit of
            // 0 or less means no cutting. The limit is read at each change, so the value Form_Load
            // sets later applies.
            if (maxLen_ > 0 && t.size() > maxLen_) box->setPlainText(t.left(maxLen_));
        });
    Text1_->installEventFilter(this);
    // Comes last because loading fills the product list and so needs the widgets to exist.
    Form_Load();
}

Frm_Konserven_Anmerkung::~Frm_Konserven_Anmerkung()
{
    // Covers a window destroyed without a close event; after an ordinary close the flag is already
    // set and nothing is done twice.
    if (!unloaded_) Form_Unload();
}

bool Frm_Konserven_Anmerkung::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field within the window; a window that merely loses activation keeps it.
    if (watched == Text1_ && event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
        hemora::guarded("Frm_Konserven_Anmerkung", "Text1_LostFocus", [this] { Text1_LostFocus(); });
    // The event is passed on in either case, so the line edit still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

void Frm_Konserven_Anmerkung::Form_Load()
{
    Proc p("[Frm_Konserven_Anmerkung] Private Sub Form_Load()");
    p(1, [&] { move(0, 0); });
    p(2, [&] {
        Combo1_->clear();
        db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
    });
    p(3, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT Blutart FROM blutart WHERE aktiv = -1 ORDER BY pos"));
        // A NULL product becomes an empty entry, and the list keeps the order of pos rather than
        // the alphabet.
        for (const auto& r : rs.rows()) Combo1_->addItem(r.at(0).isNull() ? QString("") : r.at(0).toString());
        if (Combo1_->count() > 0) Combo1_->setCurrentIndex(0);
    });
    p(4, [&] { maxLen_ = settings::integer(QStringLiteral("ANM1_MAX_LEN")); });
}

void Frm_Konserven_Anmerkung::Text1_LostFocus()
{
    // Moving the focus to the product from here leaves the field once more: checked once.
    if (checking_) return;
    // Restores the flag on every way out, an exception included; a flag left standing would switch
    // the check off for the rest of the window's life.
    const QScopedValueRollback<bool> once(checking_, true);
    Proc p("[Frm_Konserven_Anmerkung] Private Sub Text1_LostFocus()");
    QString number = Text1_->text();
    p(1, [&] {
        short flag = 0;
        Module8::tstknr(number, vb::trim(Combo1_->currentText()), flag, db_);
        // The number goes back into the field as tstknr left it, with the field's signals held so
        // that this does not count as an edit.
        const QSignalBlocker quiet(Text1_);
        Text1_->setText(number);
    });
    p(2, [&] {
        // The focus moves to the product only when the check answers false and a number was
        // entered; with a blank number the user may go wherever he likes.
        if (!mod_hemorauh::CheckKonserve4Maske(Text1_, Combo1_) && !vb::rtrim(Text1_->text()).isEmpty()) Combo1_->setFocus();
    });
}

// A search that finds no unit leaves nothing to store or withdraw.
void Frm_Konserven_Anmerkung::lostUnit()
{
    // The key goes together with the frame: it is what Command3_Click and Command1_Click test
    // before they write.
    unitKey_.clear();
    Frame1_->hide();
}

// Looks the unit up first and its remark second, and shows the frame only when both have worked.
// The old key and texts are dropped before the number is even checked, so a refused search cannot
// leave the previous unit open to a write.
void Frm_Konserven_Anmerkung::Command4_Click()
{
    Proc p("[Frm_Konserven_Anmerkung] Private Sub Command4_Click()");
    // Nothing of an earlier unit's remark stays in the boxes.
    unitKey_.clear();
    Text2_->clear();
    Text3_->clear();
    const QString knr = vb::trim(Text1_->text());
    // Counted after trimming: five digits with blanks around them are still five and are refused.
    if (knr.size() < 6) {
        lostUnit();
        platform::MsgBox(QStringLiteral("Die Konservennummer muß mindestens 6 Zeichen lang sein!"), platform::vbOKOnly);
        Text1_->setFocus();
        return;
    }
    bool found = false;
    p(1, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT INTB1OLD FROM blutban1 WHERE KNR = ? AND bart = ? AND aktiv = -1"),
                                           {knr, vb::trim(Combo1_->currentText())});
        found = !rs.isEOF();
        if (found) unitKey_ = vb::trim(rs.text(QStringLiteral("INTB1OLD")));
    });
    // Tested before found, which may still be false when the query failed; otherwise an error
    // would be shown to the user as a unit that is not in stock.
    if (p.left()) {
        lostUnit();
        return;
    }
    if (!found) {
        lostUnit();
        platform::MsgBox(kNotInStock, platform::vbOKOnly);
        return;
    }
    p(2, [&] {
        // With several active remarks the newest is shown (one without time stamp counts as oldest).
        const db::Recordset rs = db_.query(QStringLiteral("SELECT anmerkung FROM kons_anmerkung WHERE intb1old = ? AND aktiv = -1 "
                                                          "ORDER BY CASE WHEN wannein IS NULL THEN 0 ELSE 1 END, wannein"),
                                           {unitKey_});
        // Whether Text2_ is enabled also records the mode for Command3_Click. Enabled means the
        // unit has no remark yet and the first one is typed there; disabled means it shows the
        // existing remark and the new text goes into Text3_.
        if (rs.isEOF()) {
            Text2_->setEnabled(true);
            Text3_->hide();
            Label4_->hide();
            Command1_->hide();
        } else {
            // The rows come oldest first, so the last one is the newest: of remarks without a time
            // stamp, from 8:00 and from 9:30, the one from 9:30 is shown.
            const QVariant last = rs.rows().back().at(0);
            Text2_->setPlainText(last.isNull() ? QString("") : last.toString());
            Text2_->setEnabled(false);
            Text3_->show();
            Label4_->show();
            Command1_->show();
        }
        Frame1_->show();
    });
    // When the remark could not be read the unit is given up too, since the boxes and the mode
    // would not match its key.
    if (p.left()) lostUnit();
}

void Frm_Konserven_Anmerkung::Command3_Click()
{
    Proc p("[Frm_Konserven_Anmerkung] Private Sub Command3_Click()");
    if (unitKey_.isEmpty()) return;
    using hemora::stock::RemarkResult;
    // Stays Failed when the step breaks off before the assignment; then neither branch below runs
    // and the window stays open.
    RemarkResult result = RemarkResult::Failed;
    p(1, [&] {
        // For a first remark the text comes from Text2_ and nothing is deleted. Otherwise the text
        // of Text3_ replaces the old remark whole; the old text shown in Text2_ is not joined to
        // it.
        const bool first = Text2_->isEnabled();
        const QString text = vb::trim(first ? Text2_->toPlainText() : Text3_->toPlainText());
        result = hemora::stock::storeUnitRemark(unitKey_, text, !first, db_);
    });
    if (result == RemarkResult::Gone) {
        lostUnit();
        platform::MsgBox(kNotInStock, platform::vbOKOnly);
        return;
    }
    // After a failure the text stays in the window, so the user may try again or close it.
    if (result == RemarkResult::Stored) {
        menus::say(QStringLiteral("Anmerkung zur Konserve ") + vb::trim(Text1_->text()) + QLatin1Char(' ') + vb::trim(Combo1_->currentText()) +
                   QStringLiteral(" gespeichert"));
        closeWindow();
    }
}

// Withdraws all that delete_kons_anmerkung removes for the unit's key, not just the remark on
// show. The button is visible only when the search found an active remark.
void Frm_Konserven_Anmerkung::Command1_Click()
{
    Proc p("[Frm_Konserven_Anmerkung] Private Sub Command1_Click()");
    if (unitKey_.isEmpty()) return;
    using hemora::stock::RemarkResult;
    RemarkResult result = RemarkResult::Failed;
    p(1, [&] { result = hemora::stock::withdrawUnitRemarks(unitKey_, db_); });
    if (result == RemarkResult::Gone) {
        lostUnit();
        platform::MsgBox(kNotInStock, platform::vbOKOnly);
        return;
    }
    if (result == RemarkResult::Stored) {
        menus::say(QStringLiteral("Anmerkungen zur Konserve ") + vb::trim(Text1_->text()) + QLatin1Char(' ') +
                   vb::trim(Combo1_->currentText()) + QStringLiteral(" zurückgenommen"));
        closeWindow();
    }
}

void Frm_Konserven_Anmerkung::closeWindow() { hemora::screens::closeWindow(this); }

void Frm_Konserven_Anmerkung::closeEvent(QCloseEvent* e)
{
    // Runs on each close event, before the base class handles it; a second call returns at once.
    Form_Unload();
    QWidget::closeEvent(e);
}

void Frm_Konserven_Anmerkung::Form_Unload()
{
    if (unloaded_) return;
    // Set before the connection is closed, so an error while closing does not lead to a second
    // attempt from the destructor.
    unloaded_ = true;
    Proc p("[Frm_Konserven_Anmerkung] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    // The menu item comes back through the registry once the window has closed.
    p(1, [&] {
        // The connection may never have been opened, when opening it failed in Form_Load.
        if (db_.isSet()) db_.close();
    });
}
