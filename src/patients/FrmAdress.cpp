/*
 * Shows a donor's stored address for editing and saves it as a new row. Loading opens the
 * database, takes the patient number from the donation window and fills the fields from the active
 * patzusinfo row; a change in a field enables the save button; saving retires the active row,
 * inserts the new one and closes the window. Loading must come before saving, because it sets the
 * connection and the patient number that the save uses.
 */
#include "patients/FrmAdress.h"

#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/Module9_frame.h"
#include "patients/FrmEigenblut.h"
#include "core/CurrentRow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace hemora {

FrmAdress::FrmAdress(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Adreßdaten"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setBackgroundRole(QPalette::Window);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(8.25);
    setFont(f);

    auto* g = new QGridLayout(this);
    g->setSizeConstraint(QLayout::SetFixedSize);
    // Builds one labelled input row. The length limit also cuts text set by the program, so a
    // stored value longer than the limit would be shown shortened, and a save would then write the
    // short form.
    const auto field = [this, g](const char* name, const QString& caption, int maxLength, int row) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setMinimumWidth(maxLength > 6 ? 260 : 80);
        auto* l = new QLabel(caption, this);
        l->setBuddy(e);
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1, Qt::AlignLeft);
        return e;
    };
    TxtPLZ_ = field("TxtPLZ", QStringLiteral("Postleitzahl"), 6, 0);
    TxtOrt_ = field("TxtOrt", QStringLiteral("Ort"), 34, 1);
    TxtStrasse_ = field("TxtStrasse", QStringLiteral("Strasse"), 34, 2);
    TxtTelefon_ = field("TxtTelefon", QStringLiteral("Telefon"), 24, 3);
    Command1_ = new QPushButton(QStringLiteral("Speichern"), this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    QPalette green = Command1_->palette();
    green.setColor(QPalette::Button, QColor(0, 192, 0));
    Command1_->setPalette(green);
    Command1_->setAutoFillBackground(true);
    Command1_->setEnabled(false);
    g->addWidget(Command1_, 4, 1, Qt::AlignRight);

    // Any change, also the filling from a stored address, lets the address be saved.
    connect(TxtPLZ_, &QLineEdit::textChanged, this, [this] { changed("[FrmAdress] Private Sub TxtPLZ_Change()"); });
    connect(TxtOrt_, &QLineEdit::textChanged, this, [this] { changed("[FrmAdress] Private Sub TxtOrt_Change()"); });
    connect(TxtStrasse_, &QLineEdit::textChanged, this,
            [this] { changed("[FrmAdress] Private Sub TxtStrasse_Change()"); });
    connect(TxtTelefon_, &QLineEdit::textChanged, this,
            [this] { changed("[FrmAdress] Private Sub TxtTelefon_Change()"); });
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

FrmAdress::~FrmAdress() = default;

// Shared by the four fields; the signature tells the Proc which one changed. The button stays
// enabled even when the old text is typed back, as nothing here disables it again.
void FrmAdress::changed(const char* signature)
{
    Proc p(signature);
    p(1, [&] { Command1_->setEnabled(true); });
}

void FrmAdress::Form_Load()
{
    Proc p("[FrmAdress] Private Sub Form_Load()");
    // Inside the main window: a small fixed child window, no minimise or maximise button.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()); sub && sub->mdiArea()) {
        screens::fixedBorder(this);
    }
    db::Recordset rs;
    p(1, [&] {
        if (!db_.isSet() || !db_.isOpen()) db_ = db::Database::open(gDbArt, gDbName, gDbConnect);
        found_ = false;
        // The donor is fixed now: a donation window that closes or moves on cannot redirect the save.
        auto* donation = static_cast<FrmEigenblut*>(screens::instance(FrmEigenblut::Name));
        // Without an open donation window the number stays empty, and Command1_Click then refuses
        // to save.
        pnr_ = donation ? donation->patientNumber() : QString();
    });
    p(2, [&] {
        rs = db_.query(QStringLiteral("SELECT * FROM patzusinfo WHERE pnr = ? AND aktiv = -1"), {pnr_});
    });
    p(3, [&] {
        // Emptied before the fill, because a NULL column is skipped there and would otherwise
        // leave earlier text in its field.
        for (QLineEdit* e : {TxtPLZ_, TxtOrt_, TxtStrasse_, TxtTelefon_}) e->clear();
    });
    p(4, [&] {
        if (rs.isEOF()) return;
        found_ = true;
        const auto fill = [&](QLineEdit* e, const char* column) {
            if (!rs.isNull(QString::fromLatin1(column))) e->setText(rs.text(QString::fromLatin1(column)));
        };
        fill(TxtPLZ_, "PLZ");
        fill(TxtOrt_, "ORT");
        fill(TxtStrasse_, "STRASSE");
        fill(TxtTelefon_, "telefon");
    });
    p(5, [&] { rs = db::Recordset(); });
}

void FrmAdress::Command1_Click()
{
    Proc p("[FrmAdress] Private Sub Command1_Click()");
    // An address without its patient would belong to nobody.
    p.guard(1, [&] {
        if (pnr_.isEmpty()) throw HemoraError(err::InternalError, QStringLiteral("Keine Patientennummer"));
    });
    // Becomes true only after the whole atomic block has returned, so an exception from the lock,
    // the update or the insert leaves it false and the window open.
    bool saved = false;
    p(2, [&] {
        using Module9::frame::txt;
        const QString plz = txt(vb::trim(TxtPLZ_->text())), ort = txt(vb::trim(TxtOrt_->text())),
                      strasse = txt(vb::trim(TxtStrasse_->text())), telefon = txt(vb::trim(TxtTelefon_->text()));
        // The old address goes only together with the new one standing. The current row is locked
        // first: a save of another workstation waits, then replaces this one rather than standing beside it.
        Module9::frame::atomically(db_, [&] {
            db::readCurrentForUpdate(db_, QStringLiteral("patzusinfo"), {pnr_}, QStringLiteral("SELECT pnr FROM patzusinfo WHERE pnr = ? AND aktiv = -1"), {pnr_});
            Module2::DBExecute(QStringLiteral("UPDATE patzusinfo SET aktiv = 0 WHERE pnr = ? AND aktiv = -1"), db_, {pnr_});
            // With all four fields blank, the save only retires the old row and the patient has no
            // active address afterwards. This return leaves just the inner block, so the save
            // still counts as done and the window closes.
            if ((plz + ort + strasse + telefon).isEmpty()) return;
            // The new row carries aktiv -1, the value Form_Load selects by, and must follow the
            // update above, which would otherwise retire it too. Date and time of day are joined
            // into the one wannein text.
            Module2::DBExecute(QStringLiteral("INSERT INTO patzusinfo (pnr, plz, ort, strasse, telefon, werein, wannein, aktiv) "
                                              "VALUES (?, ?, ?, ?, ?, ?, ?, -1)"),
                               db_,
                               {pnr_, plz, ort, strasse, telefon, Module5::frame::userCode(),
                                Module5::frame::today() + Module5::frame::timeOfDay()});
        });
        saved = true;
    });
    // A failed save keeps the window with what was typed.
    if (!saved) return;
    screens::closeWindow(this);
}

void FrmAdress::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    QWidget::closeEvent(event);
}

// Runs its work once per window: the flag is set before the close, so a further close event
// returns at once. The connection is closed only if loading got as far as opening it.
void FrmAdress::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Proc p("[FrmAdress] Private Sub form_unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] {
        if (db_.isSet() && db_.isOpen()) db_.close();
    });
}

// Form_Load runs from the opened hook and not from the constructor, since it looks at the parent
// window to choose the border. The cast there relies on create having made a FrmAdress.
void registerAdressScreen()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new FrmAdress); };
    h.opened = [](QWidget* w) { static_cast<FrmAdress*>(w)->Form_Load(); };
    screens::registerScreen(FrmAdress::Name, h);
}

}  // namespace hemora
