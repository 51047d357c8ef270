/*
 * Runs two small modal dialogs that report through globals. `frmAuswahlLeist::pick` builds a fresh
 * picker, fills both grids from the database and waits; button and double-click end in the same
 * handler, which writes the three globals before it closes the window. `frmSuche` turns the typed
 * text into one 32-bit number and stores it as the search list, or empties that list on its cancel
 * button. Both open through `runModal`, where a scripted user can replace the real one.
 */
#include "hospital/frmAuswahlLeist.h"

#include "controls/DataGrid.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "platform/Modal.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <limits>
#include <optional>

using namespace hemora;

namespace {

// The static sits in a template, so each dialog class has its own slot. It is returned by
// reference: the setters assign through it and `runModal` calls through it. An empty function
// selects the real modal path.
template <class W>
std::function<void(W&)>& testUser()
{
    static std::function<void(W&)> user;
    return user;
}

// Shows a dialog modally; under test the scripted user acts while it is open.
template <class W>
void runModal(W& dialog)
{
    if (testUser<W>()) {
        platform::enteringModal(dialog.windowTitle());
        // `show` returns at once, unlike the modal call below, so the scripted user acts on an
        // open window within this call. If it leaves the window open, the dialog is rejected
        // afterwards.
        dialog.show();
        testUser<W>()(dialog);
        if (dialog.isVisible()) dialog.reject();
        return;
    }
    platform::execModal(dialog);
}

QPushButton* makeButton(const char* name, const QString& caption, bool bold, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (bold) {
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
    }
    return b;
}

GridColumn column(const char* name, const char* caption)
{
    GridColumn c;
    c.name = QString::fromLatin1(name);
    c.caption = QString::fromLatin1(caption);
    return c;
}

}  // namespace

frmAuswahlLeist::frmAuswahlLeist(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAuswahlLeist"));
    setWindowTitle(QStringLiteral("Auswahl der Leistung"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    tab_ = new QTabWidget(this);
    tab_->setObjectName(QStringLiteral("tabLeistungen"));
    const char* names[2] = {"Produkte", "Leistungen"};
    // Page, grid, object name and later `gPickedServiceTab` all use this index: 0 for products, 1
    // for services. A new order here would have to be followed in `Form_Load` and wherever the tab
    // number is read.
    for (int i = 0; i < 2; ++i) {
        auto* page = new QWidget(tab_);
        auto* l = new QVBoxLayout(page);
        grids_[i] = new DataGrid(QStringLiteral("gridLeistungen_%1").arg(i), page);
        grids_[i]->setCaption(QString::fromLatin1(names[i]));
        grids_[i]->setColumns({column("Code", "Code"), column("Bezeichnung", "Bezeichnung")});
        // Must stay the character that `Form_Load` puts between code and name when it adds a row.
        grids_[i]->setFieldSeparator(QLatin1Char('|'));
        l->addWidget(grids_[i]);
        tab_->addTab(page, QString::fromLatin1(names[i]));
        connect(grids_[i], &DataGrid::doubleClicked, this, [this, i] {
            guarded("frmAuswahlLeist", "gridLeistungen_DblClick", [this, i] { gridLeistungen_DblClick(static_cast<short>(i)); });
        });
    }
    pick_ = makeButton("pbAuswahl", QStringLiteral("Auswählen"), true, this);
    cancel_ = makeButton("pbAbbrechen", QStringLiteral("Abbrechen"), false, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(tab_, 0, 0, 1, 3);
    grid->addWidget(pick_, 1, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(cancel_, 1, 2);
    connect(pick_, &QPushButton::clicked, this, [this] { guarded("frmAuswahlLeist", "pbAuswahl_Click", [this] { pbAuswahl_Click(); }); });
    // Writes no global: the "-1" stored by `Form_Load` stays, and `pick` returns false.
    connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(520, 420);
}

void frmAuswahlLeist::Form_Load()
{
    Proc p("[frmAuswahlLeist] Private Sub Form_Load()");
    p(1, [&] {
        Module2::SetHourglass(this);
        tab_->setVisible(false);
    });
    // The reset comes before the database is opened, so a cancelled picker does not report the
    // choice of an earlier one.
    p(2, [&] {
        grids_[0]->removeAll();
        grids_[1]->removeAll();
        gPickedServiceCode = QStringLiteral("-1");
    });
    // Declared outside the steps because each runs in its own lambda, and steps 4 and 5 share the
    // connection opened in step 3.
    std::optional<db::Database> db;
    p(3, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(4, [&] {
        // Active means -1 in `aktiv`. A row whose code is null is left out, as it has nothing to
        // hand back as a choice.
        for (db::Recordset rs = db->query(QStringLiteral("select * from blutart where aktiv = -1")); !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("blutart")))
                grids_[0]->addItem(rs.text(QStringLiteral("blutart")) + QLatin1Char('|') + rs.text(QStringLiteral("bezeichnun")));
    });
    p(5, [&] {
        for (db::Recordset rs = db->query(QStringLiteral("select * from ref_leistung where aktiv = -1")); !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("kurzbez")))
                grids_[1]->addItem(rs.text(QStringLiteral("kurzbez")) + QLatin1Char('|') + rs.text(QStringLiteral("bezeichnung")));
    });
    p(6, [&] {
        tab_->setVisible(true);
        Module2::ResetHourglass(this);
    });
}

void frmAuswahlLeist::pbAuswahl_Click()
{
    Proc p("[frmAuswahlLeist] Private Sub pbAuswahl_Click()");
    const int index = tab_->currentIndex();
    DataGrid* g = grids_[index == 0 ? 0 : 1];
    const int row = g->currentRow();
    // With three rows the valid range is 0 to 2; in an empty grid the upper bound is -1, so no row
    // number passes. The window then stays open and the globals keep their values.
    if (row < 0 || row > g->rowCount() - 1) return;
    p(1, [&] {
        // Written before `accept`, since the caller reads them as soon as the modal call returns.
        gPickedServiceCode = g->cell(row, QStringLiteral("Code"));
        gPickedServiceText = g->cell(row, QStringLiteral("Bezeichnung"));
        gPickedServiceTab = static_cast<short>(index);
    });
    p(2, [&] { platform::DoEvents(); });
    p(3, [&] { accept(); });
}

void frmAuswahlLeist::gridLeistungen_DblClick(short Index)
{
    Proc p("[frmAuswahlLeist] Private Sub gridLeistungen_DblClick(Index As Integer)", {{"Index", static_cast<int>(Index)}});
    // `Index` only serves the trace. The handler takes the grid of the current tab, which is the
    // one clicked, as the other page is hidden.
    p(1, [&] { pbAuswahl_Click(); });
}

void frmAuswahlLeist::showModal(QWidget* parent)
{
    frmAuswahlLeist picker(parent);
    // Opens on the services tab. `Form_Load` has to be called here, as neither the constructor nor
    // `runModal` loads rows or resets the code.
    picker.tab_->setCurrentIndex(1);
    picker.Form_Load();
    runModal(picker);
}

bool frmAuswahlLeist::pick(QWidget* parent)
{
    showModal(parent);
    return gPickedServiceCode != QLatin1String("-1");
}

// Stays in place for later pickers until replaced; an empty function brings back the real modal
// window.
void frmAuswahlLeist::setUserForTest(std::function<void(frmAuswahlLeist&)> user) { testUser<frmAuswahlLeist>() = std::move(user); }

frmSuche::frmSuche(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSuche"));
    setWindowTitle(QStringLiteral("Suche nach Fallzahl"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont f(QStringLiteral("Sans Serif"), 12);
    f.setStyleHint(QFont::SansSerif);
    setFont(f);
    auto* label = new QLabel(QStringLiteral("Fallzahl"), this);
    label->setObjectName(QStringLiteral("Label1"));
    QFont bold = f;
    bold.setBold(true);
    label->setFont(bold);
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("efINr"));
    // Return in the field reaches `efINr_KeyPress` only through this filter.
    number_->installEventFilter(this);
    ok_ = makeButton("pbOK", QStringLiteral("OK"), true, this);
    cancel_ = makeButton("pbAbbrechen", QStringLiteral("Abbrechen"), false, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(number_, 0, 1, 1, 2);
    grid->addWidget(ok_, 1, 1);
    grid->addWidget(cancel_, 1, 2);
    connect(ok_, &QPushButton::clicked, this, [this] { guarded("frmSuche", "pbOK_Click", [this] { pbOK_Click(); }); });
    connect(cancel_, &QPushButton::clicked, this,
            [this] { guarded("frmSuche", "pbAbbrechen_Click", [this] { pbAbbrechen_Click(); }); });
    adjustSize();
    setFixedSize(size());
}

bool frmSuche::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == number_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int ascii = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ? 13 : 0;
        if (ascii == 13) {
            guarded("frmSuche", "efINr_KeyPress", [&] { efINr_KeyPress(ascii); });
            // Consumed here: passed on, Return would go to the dialog, which clicks its default
            // button, and the key would be acted on twice.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmSuche::efINr_KeyPress(int& KeyAscii)
{
    Proc p("[frmSuche] Private Sub efINr_KeyPress(KeyAscii As Integer)", {{"KeyAscii", KeyAscii}});
    if (KeyAscii == 13) p(1, [&] { pbOK_Click(); });
}

void frmSuche::pbOK_Click()
{
    Proc p("[frmSuche] Private Sub pbOK_Click()");
    qint32 number = 0;
    // The number is bound into the search; a text that is no whole number never reaches it.
    p.guard(1, [&] {
        const QString t = vb::trim(number_->text());
        bool ok = false;
        // Parsed as 64-bit so that two failures stay apart: "12a" or an empty field is a type
        // mismatch, while 3000000000 parses but lies above 2147483647 and is an overflow.
        const qlonglong n = t.toLongLong(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch);
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) throw HemoraError(err::Overflow);
        number = static_cast<qint32>(n);
    });
    p(2, [&] {
        Module2::SetHourglass(this);
        gSucheFallzahlen = {number};
        gSucheAnzahl = 1;
        Module2::ResetHourglass(this);
    });
    p(3, [&] { accept(); });
}

void frmSuche::pbAbbrechen_Click()
{
    Proc p("[frmSuche] Private Sub pbAbbrechen_Click()");
    p(1, [&] {
        // List and count are emptied together, so a search cancelled by the button leaves no
        // number of an earlier one.
        gSucheFallzahlen.clear();
        gSucheAnzahl = 0;
    });
    p(2, [&] { reject(); });
}

void frmSuche::showModal(QWidget* parent)
{
    frmSuche dialog(parent);
    runModal(dialog);
}

void frmSuche::setUserForTest(std::function<void(frmSuche&)> user) { testUser<frmSuche>() = std::move(user); }
