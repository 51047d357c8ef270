/*
 * Receives the units of a delivery file into stock, in two stages. showOpenLines puts the active
 * konsein rows into the grid; Command2_Click has Kons_ein_Lief check the marked ones and put the
 * accepted units into list_, noting their lines in taken_. Nothing is stored until Command1_Click
 * writes the list and closes the matching konsein rows in the same unit of work. taken_ links the
 * stages: it keeps accepted lines out of the grid and tells the save which rows to close. Closing
 * the window earlier drops the list and leaves the rows open.
 */
#include "units/konseinbest.h"
#include "units/SupplierBox.h"

#include "controls/DataGrid.h"
#include "controls/FocusLeave.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "data/UnitExpiry.h"
#include "platform/Platform.h"
#include "units/frmKonsEin.h"
#include "units/frmKonsEinList.h"
#include "units/frmLiDi.h"
#include "units/mod_SAPMAT.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

using namespace hemora;

namespace {

std::function<void(konseinok&)>& okTestUser()
{
    static std::function<void(konseinok&)> user;
    return user;
}

QPushButton* button(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void paint(QWidget* w, QColor c)
{
    // A child widget does not fill its own background by default, so the palette colour alone
    // would not show.
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    w->setPalette(pal);
}

const char* kGreen = "background-color: #00C000;";
// A title bar's icon, its three buttons and margins.
constexpr int kTitleFrame = 180;

}  // namespace

// ---- konseinok

konseinok::konseinok(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("konseinok"));
    setWindowTitle(QStringLiteral("Konserveneingang nach Bestellung"));
    setModal(true);
    paint(this, QColor(0x00, 0xFF, 0xFF));
    check_ = new QCheckBox(QStringLiteral("Konserve(n) in Ordnung übernommen"), this);
    check_->setObjectName(QStringLiteral("Check1"));
    // Unticked until the person confirms the units' condition; unticked, "Weiter" takes nothing.
    check_->setChecked(false);
    weiter_ = button("cmdWeiter", QStringLiteral("&Weiter"), this);
    weiter_->setStyleSheet(QString::fromLatin1(kGreen));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(check_);
    layout->addWidget(weiter_);
    // Wide enough for the whole title beside the frame's icon and buttons.
    setFixedSize(std::max(320, fontMetrics().horizontalAdvance(windowTitle()) + kTitleFrame), 110);
    // The button accepts whether or not the box is ticked; ask combines the two answers.
    connect(weiter_, &QPushButton::clicked, this, &QDialog::accept);
}

bool konseinok::ask(QWidget* parent)
{
    // True needs both "Weiter" and the tick. Closing the dialog, or pressing "Weiter" without the
    // tick, gives false, and Command2_Click then takes nothing.
    konseinok dlg(parent);
    if (okTestUser()) {
        dlg.show();
        okTestUser()(dlg);
        if (dlg.isVisible()) dlg.reject();
        return dlg.result() == QDialog::Accepted && dlg.Check1()->isChecked();
    }
    return platform::execModal(dlg) == QDialog::Accepted && dlg.Check1()->isChecked();
}

void konseinok::setUserForTest(std::function<void(konseinok&)> user) { okTestUser() = std::move(user); }

// ---- konseinbest

konseinbest::konseinbest(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("konseinbest"));
    // A window a person finds in the window list by what it holds.
    setWindowTitle(QStringLiteral("Konserveneingang aus Lieferungsdatei"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    paint(this, QColor(0xFF, 0xFF, 0xE0));

    grid_ = new DataGrid(QStringLiteral("SSDBGrid1"), this);
    QList<GridColumn> columns;
    // Caption and konsein column, in the order of the SELECT in showOpenLines. The captions are
    // more than display text: txt_knr_LostFocus and Kons_ein_Lief fetch cells by "Kons.Nr.:",
    // "Blutart" and "Bestell.Pos.:", so a caption changed here has to change there too.
    const std::pair<const char*, const char*> fields[] = {{"Bestell.Nr.:", "BNR"}, {"Bestell.Pos.:", "posnr"},
                                                          {"Kons.Nr.:", "knr"},    {"Blutart", "bart"},
                                                          {"Bezeichnung", "bezeichnun"}, {"Ablaufdatum", "abldatum"},
                                                          {"PNR", "prod6"}};
    for (const auto& [caption, field] : fields) {
        GridColumn c;
        c.name = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.field = QString::fromLatin1(field);
        // Room for an ISBT 128 number and a product name.
        if (c.name == QLatin1String("knr")) c.widthTwips = 2200;
        if (c.name == QLatin1String("bezeichnun")) c.widthTwips = 4500;
        // The grid shows abldatum, while the expiry checks in Kons_ein_Lief read abldat from the
        // row itself.
        c.storedDate = c.name == QLatin1String("abldatum");
        columns << c;
    }
    grid_->setColumns(columns);
    data_ = new GridDataSource(this);
    data_->bind(grid_);

    Label1_ = label("Label1", QStringLiteral("Konserven Nr.:"), this);
    txt_knr_ = new QLineEdit(this);
    txt_knr_->setObjectName(QStringLiteral("txt_knr"));
    txt_knr_->installEventFilter(this);
    Label2_ = label("Label2", QStringLiteral("Lieferschein-Nr:"), this);
    txtLSNR_ = new QLineEdit(this);
    txtLSNR_->setObjectName(QStringLiteral("txtLSNR"));
    Label3_ = label("Label3", QStringLiteral("Lieferant:"), this);
    cmbLieferant_ = new QComboBox(this);
    cmbLieferant_->setObjectName(QStringLiteral("cmbLieferant"));
    // Never shown; it keeps the delivery file's name for the grid caption and for the closing
    // message when there is no delivery note number.
    Lbl_LsNr_ = label("Lbl_LsNr", QString(), this);
    Lbl_LsNr_->hide();
    // Also hidden: the SAP number dialog writes its answer here and Kons_ein_Lief reads it back.
    lSAPMATNR_ = label("lSAPMATNR", QString(), this);
    lSAPMATNR_->hide();

    Command4_ = button("Command4", QStringLiteral("Alle Konserven markieren"), this);
    Command2_ = button("Command2", QStringLiteral("1) Markierte Konserve(n) &übernehmen"), this);
    Command2_->setToolTip(QStringLiteral("Zuerst müssen Sie die Konserven übernehmen!"));
    Command3_ = button("Command3", QStringLiteral("Übernommene Konserven &anzeigen"), this);
    Command3_->setToolTip(QStringLiteral("Dann können Sie die übernommenen Konserven anzeigen!"));
    Command1_ = button("Command1", QStringLiteral("2) Konserven speichern und beenden"), this);
    Command1_->setToolTip(QStringLiteral("Mit speichern und beenden werden die Konserven in die Datenbank geschrieben."));
    for (QPushButton* big : {Command2_, Command1_}) {
        big->setStyleSheet(QString::fromLatin1(kGreen));
        big->setMinimumHeight(48);
    }

    auto* entry = new QGridLayout;
    entry->addWidget(Label1_, 0, 0);
    entry->addWidget(txt_knr_, 0, 1);
    entry->addWidget(Command4_, 0, 2);
    entry->addWidget(Label2_, 1, 0);
    entry->addWidget(txtLSNR_, 1, 1);
    entry->addWidget(Label3_, 2, 0);
    entry->addWidget(cmbLieferant_, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command2_);
    buttons->addWidget(Command3_);
    buttons->addWidget(Command1_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(entry);
    layout->addLayout(buttons);
    resize(900, 600);

    // Must exist before Form_Load, whose step 6 hands it to Kons_Eingang_Liste. It gathers the
    // accepted units until they are saved.
    list_ = new frmKonsEinList(this);

    // Binds a button to its handler through guarded, with the procedure's name passed along.
    const auto on = [this](QPushButton* b, const char* proc, void (konseinbest::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, proc, handler] { guarded("konseinbest", proc, [this, handler] { (this->*handler)(); }); });
    };
    on(Command1_, "Command1_Click", &konseinbest::Command1_Click);
    on(Command2_, "Command2_Click", &konseinbest::Command2_Click);
    on(Command3_, "Command3_Click", &konseinbest::Command3_Click);
    on(Command4_, "Command4_Click", &konseinbest::Command4_Click);
    Form_Load();
}

konseinbest::~konseinbest()
{
    // Covers a window destroyed without a close event; unloaded_ keeps the unloading from running
    // twice.
    if (!unloaded_) Form_Unload();
}

bool konseinbest::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_knr_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                guarded("konseinbest", "txt_knr_KeyPress", [this] { txt_knr_LostFocus(); });
                // Return searches just as leaving the field does, and the key goes no further.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // A message box or another window taking the focus is no leaving of the field.
            if (hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
                guarded("konseinbest", "txt_knr_LostFocus", [this] { txt_knr_LostFocus(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void konseinbest::Form_Load()
{
    Proc p("[konseinbest] Private Sub Form_Load()");
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] { db1_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] {
        showOpenLines();
    });
    p(4, [&] { grid_->setCaption(QStringLiteral("Konserven entsprechend der Lieferungsdatei ") + Lbl_LsNr_->text()); });
    p(5, [&] {
        // The value 1 turns on the delivery note number and the supplier box. Otherwise both are
        // hidden, supplierInstNr returns an empty text, and the number from the file's line is
        // used.
        const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
        for (QWidget* w : std::initializer_list<QWidget*>{txtLSNR_, cmbLieferant_, Label2_, Label3_}) {
            w->setEnabled(lindgau);
            w->setVisible(lindgau);
        }
        cmbLieferant_->clear();
        if (!lindgau) return;
        const db::Recordset rs = db1_.query(QStringLiteral("SELECT INSTNAME, INSTNr, Aktiv FROM inst ORDER BY pos"));
        for (const auto& r : rs.rows()) {
            // Inactive suppliers are left out here rather than in the query; a null Aktiv counts
            // as inactive.
            if (r.at(2).isNull() || r.at(2).toInt() != -1) continue;
            // The number travels twice: in the visible text, as in "Name |12", and as the item's
            // data, which the preset and supplierInstNr use.
            const QString nr = vb::rtrim(r.at(1).toString());
            cmbLieferant_->addItem(vb::rtrim(r.at(0).toString()) + QStringLiteral(" |") + nr, nr);
        }
        hemora::units::fitSupplierBox(*cmbLieferant_);
        // The supplier whose number is the configured one, not the first whose number contains it.
        const QString preset = vb::rtrim(settings::text(QStringLiteral("SAPMAT_LD_INSTNR")));
        // A blank preset selects nothing, and so does a number missing from the box, since
        // findData then returns -1.
        cmbLieferant_->setCurrentIndex(vb::trim(preset).isEmpty() ? -1 : cmbLieferant_->findData(preset));
    });
    p(6, [&] { Module10::Kons_Eingang_Liste(*list_); });
    p(7, [&] { Module2::ResetHourglass(this); });
}

void konseinbest::showOpenLines()
{
    QString sql = QStringLiteral("SELECT BNR, posnr, knr, bart, bezeichnun, abldatum, prod6 FROM konsein WHERE aktiv = -1");
    QVariantList params;
    // Lines already taken are still active in konsein until the save, so they have to be left out
    // by condition. A line adds one condition and three parameters in the same order: two taken
    // lines give six parameters. Number, product and position together identify a line, so the
    // same bag number under another product stays visible.
    for (const TakenLine& t : taken_) {
        sql += QStringLiteral(" AND NOT (knr = ? AND bart = ? AND posnr = ?)");
        params << t.knr << t.bart << t.posnr;
    }
    data_->setRecordSource(&db1_, sql + QStringLiteral(" ORDER BY posnr"), params);
    data_->refresh();
}

void konseinbest::setDeliveryFile(const QString& fileName)
{
    Proc p("[konseinbest] Sub setDeliveryFile(fileName As String)", {{"fileName", fileName}});
    p(1, [&] {
        // frmLiDi calls this after loading the window, when Form_Load has already shown the lines
        // once without a file name.
        Lbl_LsNr_->setText(fileName);
        setWindowTitle(QStringLiteral("Konserveneingang aus Lieferungsdatei ") + fileName);
        grid_->setCaption(QStringLiteral("Konserven entsprechend der Lieferungsdatei ") + fileName);
        // A new file's lines: nothing of them is in the list yet.
        taken_.clear();
        showOpenLines();
        grid_->setMultiSelect(true);
    });
}

QString konseinbest::supplierInstNr() const
{
    // isHidden asks whether the box itself was hidden, as Form_Load does without the setting.
    // isVisible would also be false while the window has not been shown yet.
    if (cmbLieferant_->isHidden() || cmbLieferant_->currentIndex() < 0) return QString();
    return vb::rtrim(cmbLieferant_->currentData().toString());
}

void konseinbest::txt_knr_LostFocus()
{
    // Return and the loss of focus both lead here, and the steps below can move the focus
    // themselves; a second run inside the first is cut off.
    if (searching_) return;
    searching_ = true;
    Proc p("[konseinbest] Private Sub txt_knr_LostFocus()");
    QString knr = vb::trim(txt_knr_->text());
    bool stop = knr.isEmpty();
    if (!stop) {
        // Logs the number between exclamation marks, so 123 is appended as "!123!".
        p(2, [&] { appendAnsi(platform::ProgramFile(QStringLiteral("KONSERVENNUMMER.txt")), QLatin1Char('!') + knr + QStringLiteral("!\r\n")); });
        p(3, [&] {
            short test = 0;
            Module8::tstknr(knr, QString(), test, db1_);
        });
        // The field takes over the number as it stands after tstknr, and the comparison with the
        // grid uses that text.
        p(4, [&] { txt_knr_->setText(knr); });
        p(5, [&] {
            const QString wanted = txt_knr_->text();
            for (int r = 0; r < grid_->rowCount(); ++r) {
                // The first row with this number is added to the selection, beside those already
                // marked. The field is then emptied and focused, ready for the next scan; without
                // a match the number stays in it.
                if (vb::trim(grid_->cell(r, QStringLiteral("Kons.Nr.:"))) != wanted) continue;
                grid_->addToSelection(grid_->bookmark(r));
                txt_knr_->clear();
                txt_knr_->setFocus();
                return;
            }
        });
    }
    // Reached on each way through the steps, because a return inside a step leaves that step
    // alone.
    searching_ = false;
}

void konseinbest::Command4_Click()
{
    Proc p("[konseinbest] Private Sub Command4_Click()");
    p(1, [&] {
        // Adds to the selection, so rows marked before stay marked.
        for (int r = 0; r < grid_->rowCount(); ++r) grid_->addToSelection(grid_->bookmark(r));
        grid_->moveFirst();
    });
}

void konseinbest::Command2_Click()
{
    Proc p("[konseinbest] Private Sub Command2_Click()");
    if (grid_->selectedCount() == 0) return;
    bool weiter = false;
    p(2, [&] { weiter = konseinok::ask(this); });
    // Without the confirmation the marks stay as they are and no line is taken.
    if (!weiter) return;
    p(3, [&] { Kons_ein_Lief(); });
    // Reads the grid again, so the lines just noted in taken_ disappear while refused ones remain
    // for another try.
    p(4, [&] { showOpenLines(); });
    p(5, [&] { Module2::ResetHourglass(this); });
}

namespace {
// The line's number as the one reader stores it, for asking whether the bag is held already.
QString heldKnr(const QString& knr)
{
    const Module8::KnrText t = Module8::tstknrText(knr, QString());
    // When the reader yields no number, the file's own text is used, so the stock and history
    // checks still have something to look for.
    return t.knr.isEmpty() ? knr : t.knr;
}
}  // namespace

void konseinbest::Kons_ein_Lief()
{
    // For a marked line the checks run in this order: still open, not expired, expiry not beyond
    // the shelf life, history, SAP number, stock, known product, readable label. A line that fails
    // one is skipped and the next one is tried. Nothing is written to konsein here, so a refused
    // line simply stays open.
    Proc p("[konseinbest] Private Sub Kons_ein_Lief()");
    // The value 2 makes a SAP material number compulsory for a unit to be taken in.
    const bool sapNumbers = settings::integer(QStringLiteral("SAPMAT_GET_SAPMATNR")) == 2;
    const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    const QList<Bookmark> marked = grid_->selectedBookmarks();
    // Collected over the loop and shown in one box at its end, instead of stopping for each line.
    QStringList gone;
    for (const Bookmark b : marked) {
        // The continue statements below also lead here when a step has left the procedure; the
        // return then ends the loop before another unit is touched.
        if (p.left()) return;
        // Declared inside the loop, so no value of one unit can reach the next.
        QString knr, bart, posnr, bgr, abldat, prod2, pnr, sap;
        bool found = false, refused = false;
        p(1, [&] {
            knr = vb::trim(grid_->cell(b, QStringLiteral("Kons.Nr.:")));
            bart = vb::trim(grid_->cell(b, QStringLiteral("Blutart")));
            posnr = vb::trim(grid_->cell(b, QStringLiteral("Bestell.Pos.:")));
        });
        p(2, [&] {
            // The marked line itself, still open: never another line of the same number and product.
            const db::Recordset rs = db1_.query(
                QStringLiteral("SELECT bgr, abldat, lsnr, prod2, prod6 FROM konsein WHERE knr = ? AND bart = ? AND posnr = ? "
                               "AND aktiv = -1"),
                {knr, bart, posnr});
            // Received or replaced meanwhile: the bag in hand is named, never passed over.
            if (rs.isEOF()) {
                gone << QStringLiteral("Lieferdatei-Zeile ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" Pos. ") + posnr +
                            QStringLiteral(" nicht mehr offen");
                return;
            }
            // The line is in the list already. found stays false, and the line is skipped without
            // a message, so a unit cannot be listed twice from one line.
            for (const TakenLine& t : taken_)
                if (t.knr == knr && t.bart == bart && t.posnr == posnr) return;
            found = true;
            bgr = rs.text(QStringLiteral("bgr"));
            abldat = rs.text(QStringLiteral("abldat"));
            // A member, not a local: the number of the last line read is what Command1_Click
            // stores when the delivery note field is not in use.
            sLsNr_ = rs.text(QStringLiteral("lsnr"));
            prod2 = rs.isNull(QStringLiteral("prod2")) ? QString() : vb::rtrim(rs.text(QStringLiteral("prod2")));
            pnr = rs.isNull(QStringLiteral("prod6")) ? QString() : vb::trim(rs.text(QStringLiteral("prod6")));
        });
        if (!found) continue;
        p(3, [&] {
            // As at goods-in by hand: an expired unit is not taken in; its line stays open.
            if (!unitExpired(abldat, clock::today())) return;
            platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" ist abgelaufen (Ablaufdatum ") +
                                 unitExpiryShown(abldat) + QStringLiteral(") und wird nicht aufgenommen."),
                             platform::vbOKOnly | platform::vbExclamation);
            refused = true;
        });
        if (refused || p.left()) continue;
        p(3, [&] {
            // Nor, as by hand, one whose expiry lies past today plus its product's shelf life (a
            // mistyped year in the file): the label decides, or the product's shelf life is corrected.
            const db::Recordset product =
                db1_.query(QStringLiteral("SELECT HALTBAR FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
            // A missing product or an empty HALTBAR becomes 0, and from 0 downwards there is no
            // bound to test. An unknown product is reported in step 11 instead.
            const int shelfLife =
                product.isEOF() || product.isNull(QStringLiteral("HALTBAR")) ? 0 : product.field(QStringLiteral("HALTBAR")).toInt();
            if (shelfLife <= 0) return;
            // The bound itself is still accepted. With today 1 March 2024 and HALTBAR 42 it is 12
            // April 2024: a unit expiring that day passes, one expiring on 13 April is refused.
            const QDate bound = clock::today().addDays(shelfLife), expiry = unitExpiryDate(abldat);
            if (!(expiry > bound)) return;
            platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart +
                                 QStringLiteral(" hat ein Ablaufdatum nach heute + Laufzeit des Produkts (") + unitExpiryShown(abldat) +
                                 QStringLiteral(", bis ") + bound.toString(QStringLiteral("dd.MM.yyyy")) +
                                 QStringLiteral(") und wird nicht aufgenommen. Bitte das Ablaufdatum vom Etikett prüfen."),
                             platform::vbOKOnly | platform::vbExclamation);
            refused = true;
        });
        if (refused || p.left()) continue;
        p(4, [&] {
            // Starts at -1, so only a 0 set by the check refuses the unit. The number is passed
            // through heldKnr, because the file may write it differently from the stored form.
            short ok = -1;
            Module8::check_knr_in_blutban(heldKnr(knr), bart, QStringLiteral("BAN1OLD"), ok, QString(), db1_);
            if (ok == 0) refused = true;
        });
        // Clears the previous unit's number. Without this, a dialog left without an entry would
        // hand that number to this unit.
        p(5, [&] { lSAPMATNR_->clear(); });
        if (sapNumbers) {
            // The number is asked for even for a unit the history check refused.
            p(6, [&] {
                // Depends on the supplier chosen in the box; supplierInstNr is empty when the box
                // is hidden or nothing is selected.
                const QString lieferant = mod_SAPMAT::GetSAPMATLieferantNr(supplierInstNr(), db1_);
                sap = mod_SAPMAT::GetSAPMatNr4BartLieferant(bart, lieferant, db1_);
                const QString unit = QStringLiteral("Produkt: ") + bart + QStringLiteral(" - KNR: ") + vb::rtrim(knr);
                if (vb::rtrim(sap).isEmpty()) {
                    platform::MsgBox(QStringLiteral("Von diesem Lieferanten kann für Produkt: ") + bart + QStringLiteral(" - KNR: ") +
                                         vb::rtrim(knr) +
                                         QStringLiteral(" keine SAP-Materialnummer bestimmt werden, bitte manuell eingeben oder "
                                                        "in HemoraAdmin eine SAP-Materialnummer anlegen !!"),
                                     platform::vbOKOnly | platform::vbCritical);
                    const auto& dialog = lookupServices().SAPMATNRDialog;
                    // Without a registered dialog the number cannot be asked for, so the step
                    // fails with an error instead of carrying on without one.
                    if (!dialog) throw HemoraError(err::InternalError, QStringLiteral("SAP-Materialnummerndialog fehlt"));
                    dialog(bart, knr, [this](const QString& number) { lSAPMATNR_->setText(number); });
                    // Read straight after the call, so the dialog must have delivered its answer
                    // by the time it returns. If it delivered none, the label is still empty and
                    // the unit is refused below.
                    sap = lSAPMATNR_->text();
                }
                if (vb::rtrim(sap).isEmpty()) {
                    platform::MsgBox(unit + QStringLiteral("  wird nicht aufgenommen da keine SAPMaterialNr eingegeben wurde !!!!!!!"),
                                     platform::vbOKOnly | platform::vbCritical);
                    refused = true;
                }
            });
        }
        // A refusal by the history check takes effect here, after the SAP step.
        if (refused || p.left()) continue;
        // The same check as in step 4, this time against BLUTBAN1; again 0 refuses.
        p(8, [&] {
            short ok = -1;
            Module8::check_knr_in_blutban(heldKnr(knr), bart, QStringLiteral("BLUTBAN1"), ok, QString(), db1_);
            if (ok == 0) refused = true;
        });
        if (refused || p.left()) continue;
        QString hersteller = QStringLiteral(" ");
        p(9, [&] {
            if (!lindgau) return;
            hersteller = supplierInstNr();
            // Fills an empty field only, so a number the user typed, or one from an earlier line,
            // is not overwritten.
            if (vb::rtrim(txtLSNR_->text()).isEmpty()) txtLSNR_->setText(sLsNr_);
        });
        // An empty value is passed on as a single blank, the same default that hersteller starts
        // with.
        if (vb::trim(pnr).isEmpty()) pnr = QStringLiteral(" ");
        QString typ;
        // Applies when the product row has no slen of its own.
        short slen = 10;
        bool product = false;
        p(11, [&] {
            const db::Recordset rs =
                db1_.query(QStringLiteral("SELECT BARTTYP, slen FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
            // Without an active product row neither type nor length is known; product stays false
            // and the line remains open.
            if (rs.isEOF()) {
                platform::MsgBox(QStringLiteral("Die Blutart > ") + bart +
                                     QStringLiteral(" < wurde in der Tabelle der Blutprodukte nicht gefunden. Bitte überprüfen Sie "
                                                    "diese mit HemoraAdmin!"),
                                 platform::vbOKOnly);
                return;
            }
            product = true;
            typ = rs.isNull(QStringLiteral("BARTTYP")) ? QString() : vb::trim(rs.text(QStringLiteral("BARTTYP")));
            if (!rs.isNull(QStringLiteral("slen"))) slen = settings::toInt16(settings::readNumber(rs.text(QStringLiteral("slen"))));
        });
        if (!product || p.left()) continue;
        // The unit as its line says, its group held to its code by the line's reader.
        const unitlabel::Made line = unitlabel::fromLine(knr, bart, typ, bgr, abldat);
        // The refusal carries its own text for the user, and the line stays open like the others
        // refused above.
        if (!line) {
            platform::MsgBox(line.refusal, platform::vbOKOnly | platform::vbExclamation);
            continue;
        }
        p(12, [&] {
            Module10::konserve_to_grid(*list_, *line.reading, QString(""), pnr, hersteller, typ, slen, prod2, QString(""), sap);
        });
        // Noted after the unit has gone into the list. From here on showOpenLines hides the line,
        // and Command1_Click closes its row once the unit is stored.
        p(13, [&] { taken_.push_back({knr, bart, posnr}); });
    }
    if (!gone.isEmpty()) platform::MsgBox(gone.join(QStringLiteral("\r\n")), platform::vbOKOnly | platform::vbExclamation, windowTitle());
    p(14, [&] {
        DataGrid& g = *list_->grdGrid1();
        // Nothing may have been accepted; an empty list has no first row to go to.
        if (g.rowCount() == 0) return;
        g.setCurrentRow(0);
        g.setCurrentColumn(0);
    });
}

void konseinbest::Command3_Click()
{
    Proc p("[konseinbest] Private Sub Command3_Click()");
    p(1, [&] { list_->showInFront(); });
}

void konseinbest::Command1_Click()
{
    Proc p("[konseinbest] Private Sub Command1_Click()");
    bool stop = false;
    p(1, [&] {
        // With the setting on, the typed delivery note number is compulsory and replaces the one
        // from the file. Otherwise sLsNr_ keeps what Kons_ein_Lief read.
        if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) return;
        if (vb::rtrim(txtLSNR_->text()).isEmpty()) {
            platform::MsgBox(QStringLiteral("Sie müssen eine Lieferscheinnummer eingeben"), platform::vbOKOnly | platform::vbCritical,
                             windowTitle());
            txtLSNR_->setFocus();
            stop = true;
            return;
        }
        sLsNr_ = txtLSNR_->text();
    });
    if (stop || p.left()) return;
    QString stamp;
    p(2, [&] {
        // Date and time come from one reading of the clock, so they cannot fall on different sides
        // of midnight. They are joined without a gap, as in "2024.03.0114:05:09".
        const QDateTime now = clock::now();
        stamp = now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("hh:mm:ss"));
    });
    Write_spec_for_hemora::ReceiptOutcome outcome;
    bool received = false;
    QStringList closedMeanwhile;
    p(3, [&] {
        const std::vector<Write_spec_for_hemora::KonsEinRow> rows = list_->rows();
        short count = 0;
        // The callback reads outcome.kept, so it depends on sel_kons_to_write having filled
        // outcome before calling it.
        received = Write_spec_for_hemora::sel_kons_to_write(stamp, sLsNr_, count, QString(""), rows, db1_, &outcome, [&] {
            // Starts the list afresh, so a repeated run of the callback would not name a line
            // twice.
            closedMeanwhile.clear();
            // The lines of the units the stock now holds close with their storing, in one unit of
            // work; a unit not stored keeps its open line.
            for (const TakenLine& t : taken_) {
                // A taken line counts as stored when number and product match; the position is not
                // part of the comparison, but it is part of the UPDATE.
                const bool listed = std::any_of(outcome.kept.begin(), outcome.kept.end(), [&](const auto& k) {
                    return vb::trim(k.first) == t.knr && vb::trim(k.second) == t.bart;
                });
                // The condition on aktiv makes the row count tell the story: 1 means this save
                // closed the line, 0 that it was closed already, and then the unit is named after
                // the save.
                if (listed &&
                    db1_.execute(QStringLiteral("UPDATE konsein SET aktiv = 0 WHERE knr = ? AND bart = ? AND posnr = ? AND aktiv = -1"),
                                 {t.knr, t.bart, t.posnr}) == 0)
                    closedMeanwhile << QStringLiteral("Konserve ") + t.knr + QLatin1Char(' ') + t.bart + QStringLiteral(" (Position ") +
                                           t.posnr + QLatin1Char(')');
            }
        });
    });
    // Nothing stored: the list stays so the user can save again.
    if (!received || p.outcome() != Proc::Completed) return;
    // The stored lines are closed in the table by now and need no further hiding.
    taken_.clear();
    // Names the delivery note number, or the file when that number is blank.
    menus::say(receiptSaid(outcome.stored, vb::trim(sLsNr_).isEmpty() ? Lbl_LsNr_->text() : sLsNr_));
    if (!outcome.notStored.isEmpty())
        platform::MsgBox(QStringLiteral("Nicht gespeichert (die Lieferdatei-Zeile bleibt offen):\r\n") + outcome.notStored.join(QStringLiteral("\r\n")),
                         platform::vbOKOnly | platform::vbExclamation, windowTitle());
    // Another workstation closed the line meanwhile: the unit is in stock once, the line named.
    if (!closedMeanwhile.isEmpty())
        platform::MsgBox(QStringLiteral("Lieferdatei-Zeile nicht mehr offen:\r\n") + closedMeanwhile.join(QStringLiteral("\r\n")),
                         platform::vbOKOnly | platform::vbExclamation, windowTitle());
    // Comes last, because closing unloads the window: the connection is closed and the list
    // emptied.
    closeScreen();
}

void konseinbest::closeScreen()
{
    // Inside an MDI subwindow the frame is what gets closed; standing alone, the window closes
    // itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void konseinbest::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

void konseinbest::Form_Unload()
{
    if (unloaded_) return;
    // Set first, so the destructor does not unload again after a close.
    unloaded_ = true;
    Proc p("[konseinbest] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] { db1_.close(); });
    p(2, [&] {
        // A receipt that was not stored goes with its list.
        list_->hide();
        // The konsein rows of these units were never changed, so they are still open and can be
        // received another time.
        list_->grdGrid1()->removeAll();
    });
    p(3, [&] {
        // Gives frmLiDi its button and pointer back. When no such window exists the cast yields
        // null and nothing is done.
        if (auto* import = dynamic_cast<frmLiDi*>(screens::instance(QStringLiteral("frmLiDi")))) import->receiptClosed();
    });
}
