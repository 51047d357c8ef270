/*
 * Corrects the delivery data of a unit in stock and bills an emergency service for a unit
 * afterwards, in two windows built on the shared trace window. The trace comes first and finds the
 * unit; in FrmEditKons, unitRowFound then copies the stock row into the edit fields. A click on
 * pbEdit_ runs the checks and writes. Both windows write by copying a row with changed columns
 * inside one unit of work, and show the box for its outcome after that work has ended.
 */
#include "units/FrmEditKons.h"
#include "units/SupplierBox.h"

#include "data/UnitExpiry.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "data/Module5_Frame.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace db = hemora::db;

namespace {

hemora::trace::Options dataOptions()
{
    hemora::trace::Options o;
    o.module = "FrmEditKons";
    o.caption = QStringLiteral("Änderung Konservendaten");
    o.editCaption = QStringLiteral("Änd&ern");
    o.searchHistory = false;
    o.stopWithoutPatient = false;
    o.editOnFound = true;
    return o;
}

hemora::trace::Options serviceOptions()
{
    hemora::trace::Options o;
    o.module = "FrmEditKonsLeistung";
    o.caption = QStringLiteral("Extraleistung Konserven");
    o.editCaption = QStringLiteral("&Start");
    o.historyFirst = true;
    o.stopWithoutPatient = false;
    o.editOnFound = true;
    o.rtrimMovementKeys = true;
    return o;
}

QLabel* editLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* editField(const char* name, int length, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(length);
    return e;
}

// The supplier number of a list entry: the text behind its first TAB.
QString supplierOf(const QString& entry)
{
    const int tab = entry.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString("") : entry.mid(tab + 1);
}

}  // namespace

// ---- FrmEditKons

FrmEditKons::FrmEditKons(QWidget* parent)
    : UnitTraceWindow(dataOptions(), parent)
{
    lLSNR_ = editLabel("lLSNR", QStringLiteral("LS-Nr:"), this);
    txtLSNR_ = editField("txtLSNR", 20, this);
    lLieferant_ = editLabel("lLieferant", QStringLiteral("Lieferant:"), this);
    cmbLief_ = new QComboBox(this);
    cmbLief_->setObjectName(QStringLiteral("cmbLief"));
    lEingangsdatum_ = editLabel("lEingangsdatum", QStringLiteral("Eingangsdatum:"), this);
    txtEingangsdatum_ = editField("txtEingangsdatum", 10, this);
    lAblaufdatum_ = editLabel("lAblaufdatum", QStringLiteral("Ablaufdatum:"), this);
    txtAblaufdatum_ = editField("txtAblaufdatum", 10, this);
    auto* grid = new QGridLayout;
    grid->addWidget(lLSNR_, 0, 0);
    grid->addWidget(txtLSNR_, 0, 1);
    grid->addWidget(lLieferant_, 1, 0);
    grid->addWidget(cmbLief_, 1, 1);
    grid->addWidget(lEingangsdatum_, 2, 0);
    grid->addWidget(txtEingangsdatum_, 2, 1);
    grid->addWidget(lAblaufdatum_, 3, 0);
    grid->addWidget(txtAblaufdatum_, 3, 1);
    grid->addWidget(pbEdit_, 2, 2, 2, 1);
    grid->setColumnStretch(3, 1);
    extraLayout()->addLayout(grid);
    setFixedSize(620, 400);

    connect(pbEdit_, &QPushButton::clicked, this, [this] { guardedCall("pbEdit_Click", [this] { pbEdit_Click(); }); });
    txtEingangsdatum_->installEventFilter(this);
    txtAblaufdatum_->installEventFilter(this);
    // Called at the end: the overrides loadExtra and cleanExtra need the widgets created above,
    // and a virtual call from the base constructor would not reach them yet.
    Form_Load();
}

// Filters typing in the two date fields: when only_number_point sets key to 0, returning true
// swallows the event and the character does not reach the field. Keys without text, such as
// arrows, go on to the base. Single keys are judged here, not the finished date; validate_ddmmyyyy
// in pbEdit_Click does that.
bool FrmEditKons::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtEingangsdatum_ || watched == txtAblaufdatum_) && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.size() == 1) {
            int key = text.at(0).unicode();
            Proc p(watched == txtEingangsdatum_ ? sig("Private Sub txtEingangsdatum_KeyPress(KeyAscii As Integer)")
                                                : sig("Private Sub txtAblaufdatum_KeyPress(KeyAscii As Integer)"),
                   {{"KeyAscii", key}});
            p(1, [&] { mod_tools::only_number_point(key); });
            if (key == 0) return true;
        }
    }
    return UnitTraceWindow::eventFilter(watched, event);
}

// Builds the supplier list and shows it, together with the delivery-note field, only when the
// setting KONS_EINGANG_MFD is 1. Hidden fields still take part: unitRowFound fills them and
// pbEdit_Click reads them, so the new version is given the values found in the row.
void FrmEditKons::loadExtra()
{
    cmbLief_->clear();
    // A blank stands for no supplier: pbEdit_Click trims it to "" and then names no INSTNR.
    cmbLief_->addItem(QStringLiteral(" "));
    const db::Recordset rs = db_.query(QStringLiteral("SELECT INSTNAME, INSTNr, Aktiv FROM inst ORDER BY pos"));
    // Aktiv holds -1 for true; rows with 0 or null are not offered. Name and number share one
    // text, split by the TAB that supplierOf looks for, so a name must not contain one.
    for (const auto& r : rs.rows())
        if (!r.at(2).isNull() && r.at(2).toInt() == -1)
            cmbLief_->addItem(r.at(0).toString() + QLatin1Char('\t') + r.at(1).toString());
    hemora::units::fitSupplierBox(*cmbLief_, true);
    if (cmbLief_->count() > 0) cmbLief_->setCurrentIndex(0);
    const bool shown = hemora::settings::integer(QStringLiteral("KONS_EINGANG_MFD")) == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{lLieferant_, lLSNR_, txtLSNR_, cmbLief_}) w->setVisible(shown);
    txtLSNR_->setEnabled(shown);
    cmbLief_->setEnabled(shown);
}

void FrmEditKons::cleanExtra()
{
    if (cmbLief_->count() > 0) cmbLief_->setCurrentIndex(0);
    txtAblaufdatum_->clear();
    txtEingangsdatum_->clear();
    txtLSNR_->clear();
    pbEdit_->setEnabled(false);
    pbEdit_->hide();
}

// Fills the edit fields from the stock row. A null delivery note or supplier leaves its control as
// it was, so cleanExtra has to empty them before another unit is shown.
void FrmEditKons::unitRowFound(const db::Recordset& row)
{
    txtAblaufdatum_->setText(row.text(QStringLiteral("ABLDATUM")));
    txtEingangsdatum_->setText(Module8::ChangeDat2DDMMYYYY(row.text(QStringLiteral("WANNEIN")).left(10)));
    if (!row.isNull(QStringLiteral("LIEFERSCHEIN_NR"))) txtLSNR_->setText(rtrim(row.text(QStringLiteral("LIEFERSCHEIN_NR"))));
    if (!row.isNull(QStringLiteral("instnr"))) {
        const QString nr = rtrim(row.text(QStringLiteral("instnr")));
        // Trailing blanks are cut on both sides, as a padded column would otherwise not compare
        // equal. The first match wins; a supplier missing from the list, such as an inactive one,
        // leaves the box unchanged.
        for (int i = 0; i < cmbLief_->count(); ++i)
            if (cmbLief_->itemText(i).contains(QLatin1Char('\t')) && rtrim(supplierOf(cmbLief_->itemText(i))) == nr) {
                cmbLief_->setCurrentIndex(i);
                break;
            }
    }
}

// Checks the fields in order, then writes the correction as a new version of the stock row. Steps
// 1 to 4 only collect pairs of column and value, step 6 hands them over in one transaction, and
// steps 8 to 10 start the daily job, report and clean up once the copy is stored. An empty field
// leaves its pair empty, so clearing a field names no column to change.
void FrmEditKons::pbEdit_Click()
{
    Proc p(sig("Private Sub pbEdit_Click()"));
    if (!traced_.found) return;
    const QString caption = windowTitle();
    // Slots: 0 delivery note, 1 supplier, 2 expiry with the year first, 3 expiry as typed, 4
    // receipt. The column name comes first, its value second.
    QString pairs[5][2];
    // A return inside a step leaves just its lambda, so go carries the refusal out to the method.
    bool go = true, daily = false;
    p(1, [&] {
        if (!rtrim(txtLSNR_->text()).isEmpty()) pairs[0][0] = QStringLiteral("LIEFERSCHEIN_NR"), pairs[0][1] = txtLSNR_->text();
    });
    p(2, [&] {
        if (!rtrim(cmbLief_->currentText()).isEmpty()) pairs[1][0] = QStringLiteral("INSTNR"), pairs[1][1] = supplierOf(cmbLief_->currentText());
    });
    // Year first, with padded month and day, so comparing the texts orders them like dates. ymd
    // must have this same form.
    const QString today = hemora::clock::now().toString(QStringLiteral("yyyy.MM.dd"));
    p(3, [&] {
        const QString date = rtrim(txtAblaufdatum_->text());
        if (date.isEmpty()) return;
        if (!mod_tools::validate_ddmmyyyy(date)) {
            platform::MsgBox(QStringLiteral("falsches Datumsformat"), platform::vbCritical, caption);
            txtAblaufdatum_->setFocus();
            go = false;
            return;
        }
        const QString ymd = Module8::ChangeDat2YYYYMMDD(date);
        // A day beyond the receipt and the product's shelf life is refused, never asked: a habitual
        // Yes would let a mistyped year through.
        const QString receipt = rtrim(txtEingangsdatum_->text());
        const QDate receiptDay = mod_tools::validate_ddmmyyyy(receipt) ? QDate::fromString(receipt, QStringLiteral("dd.MM.yyyy")) : QDate();
        db::Database look = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
        // A first look, so that an impossible day is refused before the question below. It does
        // not replace the gate in step 6, since the row may change until then.
        const hemora::expirygate::Decision bound =
            hemora::expirygate::ahead(look, rtrim(traced_.knr), rtrim(traced_.bart), QDate::fromString(ymd, QStringLiteral("yyyy.MM.dd")),
                                      receiptDay, hemora::clock::today());
        if (!bound) {
            platform::MsgBox(bound.refusal, platform::vbCritical, caption);
            txtAblaufdatum_->setFocus();
            go = false;
            return;
        }
        // Strictly before today: a unit that expires today raises no question and starts no job.
        if (ymd < today) {
            const int answer = platform::MsgBox(QStringLiteral("Das neue Ablaufdatum ergibt, dass die Konserve abgelaufen ist\r\n"
                                                               "Dayly wird automatisch gestartet\r\nIst das neue Ablaufdatum korrekt ?"),
                                                platform::vbYesNo + platform::vbQuestion, caption);
            if (answer != platform::vbYes) {
                go = false;
                return;
            }
            daily = true;
        }
        // The same day in two columns that must change together: ABLDAT with the year first,
        // ABLDATUM as typed, which is the one unitRowFound shows.
        pairs[2][0] = QStringLiteral("ABLDAT"), pairs[2][1] = ymd;
        pairs[3][0] = QStringLiteral("ABLDATUM"), pairs[3][1] = date;
    });
    // Checked in order: nothing is written, nor started, before every check passed.
    if (!go || p.left()) return;
    p(4, [&] {
        const QString date = rtrim(txtEingangsdatum_->text());
        if (date.isEmpty()) return;
        if (!mod_tools::validate_ddmmyyyy(date)) {
            platform::MsgBox(QStringLiteral("falsches Datumsformat"), platform::vbCritical, caption);
            txtEingangsdatum_->setFocus();
            go = false;
            return;
        }
        const QString ymd = Module8::ChangeDat2YYYYMMDD(date);
        if (ymd > today) {
            platform::MsgBox(QStringLiteral("Das neue Eingangsdatum ist in der Zukunft, dies ist nicht erlaubt "), platform::vbCritical, caption);
            txtEingangsdatum_->setFocus();
            go = false;
            return;
        }
        // Date and time stand without a blank between them: ten characters of date, then eight of
        // time. Reading the day back with left(10) depends on this.
        pairs[4][0] = QStringLiteral("WANNEIN"), pairs[4][1] = ymd + QStringLiteral("00:00:00");
    });
    // go starts as true, so a step broken off by an error does not show in it; p.left() catches
    // that case.
    if (!go || p.left()) return;
    // Locked from here so that a second click cannot start the same correction again; the refusals
    // above returned earlier and leave the button usable.
    p(5, [&] { pbEdit_->setEnabled(false); });
    // The unit the trace ran with, whatever product is typed by now.
    const QString knr = rtrim(traced_.knr), bart = rtrim(traced_.bart);
    // Starts as a failure: if opening the connection throws, the steps that need a stored copy
    // stay out.
    Proc::Outcome written = Proc::LeftAfterError;
    QString refusal;
    p(6, [&] {
        db::Database own = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
        const QString key = bart + knr + mod_tools::CreateWannein();
        // A new expiry reaches the unit's reservations, findings and issue list with its new version:
        // no screen or print shows the old day beside the stock's new one.
        const QDate expiry = QDate::fromString(pairs[2][1], QStringLiteral("yyyy.MM.dd"));
        // Either day is invalid when its field was left empty. Without a new expiry the gate is
        // not asked and no copies are written; without a receipt the gate gets an invalid day.
        const QDate receiptDay = pairs[4][1].isEmpty() ? QDate() : QDate::fromString(pairs[4][1].left(10), QStringLiteral("yyyy.MM.dd"));
        written = Proc::outcomeOf([&] {
            own.transaction([&] {
                refusal.clear();
                // The expiry's gate under the row's lock: only its grant lets the new day be written.
                if (!pairs[2][0].isEmpty()) {
                    const hemora::expirygate::Decision gate =
                        hemora::expirygate::decide(own, knr, bart, expiry, receiptDay, hemora::clock::today());
                    if (!gate) {
                        refusal = gate.refusal;
                        return;
                    }
                }
                // Names and values go in side by side, slot 4 ahead of 2 and 3. The closing
                // callback works on the same connection, so the expiry copies belong to this
                // transaction and stand or fall with the new version.
                mod_hemorauh::DuplicateDBRowKons(QStringLiteral("BLUTBAN1"), knr, bart, true, pairs[0][0], pairs[0][1], pairs[1][0],
                                                 pairs[1][1], pairs[4][0], pairs[4][1], pairs[2][0], pairs[2][1], pairs[3][0], pairs[3][1],
                                                 QStringLiteral("INTB1OLD"), key, own, [&] {
                                                     if (expiry.isValid()) hemora::writeUnitExpiryCopies(own, knr, bart, expiry);
                                                 });
            });
        });
        // A refusal leaves the transaction body by a plain return, which can count as Completed
        // though nothing was copied; this turns it back into a failure.
        if (!refusal.isEmpty()) written = Proc::LeftAfterError;
    });
    if (!refusal.isEmpty()) platform::MsgBox(refusal, platform::vbCritical, caption);
    // A copy that was not stored is no correction: no daily job, no success.
    if (written == Proc::Completed) {
        p(8, [&] {
            if (!daily) return;
            // From the configured folder, without a shell and without arguments; not waited for.
            const QString program = hemora::localPath(hemora::gDaylyPath + QStringLiteral("\\dayly.exe"));
            if (!platform::StartProgram(program))
                throw hemora::HemoraError(hemora::err::FileNotFound, hemora::err::text(hemora::err::FileNotFound) + QStringLiteral(": ") + program);
        });
        p(9, [&] { platform::MsgBox(QStringLiteral("Änderung durchgeführt")); });
        p(10, [&] { DoClean(); });
    }
    pbEdit_->setEnabled(true);
}

// ---- FrmEditKonsLeistung

FrmEditKonsLeistung::FrmEditKonsLeistung(QWidget* parent)
    : UnitTraceWindow(serviceOptions(), parent)
{
    chkNotfallLeistung_ = new QCheckBox(QStringLiteral("Notfall-Leistung nachverrechnen"), this);
    chkNotfallLeistung_->setObjectName(QStringLiteral("chkNotfallLeistung"));
    auto* grid = new QGridLayout;
    grid->addWidget(chkNotfallLeistung_, 0, 0, 1, 2);
    grid->addWidget(pbEdit_, 1, 1);
    grid->setColumnStretch(0, 1);
    extraLayout()->addLayout(grid);
    setFixedSize(620, 300);
    Command2_->setDefault(true);
    // The window's default button: Enter starts the trace with the number as typed.
    connect(Text1_, &QLineEdit::returnPressed, this, [this] {
        // Enter does nothing while the trace button is disabled, just as a click would.
        if (Command2_->isEnabled()) guardedCall("Command2_Click", [this] { Command2_Click(); });
    });
    connect(pbEdit_, &QPushButton::clicked, this, [this] { guardedCall("pbEdit_Click", [this] { pbEdit_Click(); }); });
    Form_Load();
}

void FrmEditKonsLeistung::cleanExtra()
{
    pbEdit_->setEnabled(false);
    pbEdit_->hide();
}

// Copies the unit's billing row as a row of the emergency service. Steps 1 to 4 settle the choice
// and both service references, step 5 tests and copies under the lock, and steps 6 and 7 report
// the outcome. The form is then cleaned whether or not anything was sent. An error in step 5
// brings up neither of the two boxes.
void FrmEditKonsLeistung::pbEdit_Click()
{
    Proc p(sig("Private Sub pbEdit_Click()"));
    const QString caption = windowTitle();
    bool ticked = false;
    p(1, [&] {
        ticked = chkNotfallLeistung_->isChecked();
        if (!ticked) platform::MsgBox(QStringLiteral("Sie haben keine Option für eine Abarbeitung ausgewählt"), platform::vbInformation, caption);
    });
    if (!ticked || p.left()) return;
    db::Database own;
    p(2, [&] {
        pbEdit_->setEnabled(false);
        own = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
    });
    const QString product = rtrim(Combo1_->currentText());
    QString productRef, emergencyRef;
    p(3, [&] {
        productRef = Module7::GetRefNr4Leistung(product, own);
        emergencyRef = Module7::GetRefNr4Leistung(QStringLiteral("NOTTRANS"), own);
    });
    QString refusal;
    // Tested in this order, a missing emergency service is named even when the product has none
    // either.
    p(4, [&] {
        if (rtrim(emergencyRef).isEmpty()) refusal = QStringLiteral("Keine Notfall-Leistung definiert");
        else if (rtrim(productRef).isEmpty()) refusal = QStringLiteral("Keine Leistung für Blutart ") + product + QStringLiteral(" definiert");
    });
    const QString pnr = lPatient_[1]->text(), aufnahme = lPatient_[2]->text(), knr = Text1_->text();
    bool sent = false;
    if (refusal.isEmpty() && !p.left()) p(5, [&] {
        // The test for an emergency row and its copy under the billing row's lock: a second
        // workstation waits here and then finds the row.
        // Sent only when the unit of work stood: a copy that failed and was undone is no billing.
        bool billed = false;
        Module9::frame::atomically(own, [&] {
            // Both results are reset inside the body, so a run that was undone leaves nothing
            // behind for a repeated one.
            billed = false;
            refusal.clear();
            // The result is ignored: the query is there for the lock that forUpdate() adds. It
            // must stay ahead of both lookups; placed after them, two workstations could each find
            // no emergency row and each bill one.
            own.query(QStringLiteral("SELECT INTPAEND FROM patend WHERE pnr = ? AND aufnahme = ? AND knr = ? AND indikation = ? AND aktiv = -1") +
                          own.forUpdate(),
                      {rtrim(pnr), rtrim(aufnahme), rtrim(knr), rtrim(productRef)});
            if (!rtrim(Module7::GetIntPaEnd4Patend(pnr, aufnahme, knr, emergencyRef, own)).isEmpty()) {
                refusal = QStringLiteral("Notfall-Leistung ist bereits verrechnet !");
                return;
            }
            const QString billing = Module7::GetIntPaEnd4Patend(pnr, aufnahme, knr, productRef, own);
            if (rtrim(billing).isEmpty()) {
                refusal = QStringLiteral("Konserve ist nicht für Patient verrechnet, daher kann die Notfall-Leistung nicht gesendet werden");
                return;
            }
            // The copy takes over the billing row except for its new key, the service reference,
            // komplika and sendkey.
            mod_hemorauh::DuplicateDBRow4PK1(QStringLiteral("PATEND"), billing, QStringLiteral("INTPAEND"), true, false, QStringLiteral("INTPAEND"),
                                             hemora::stock::emergencyKey(pnr, aufnahme), QStringLiteral("indikation"), emergencyRef,
                                             QStringLiteral("komplika"), QStringLiteral("0"), QStringLiteral("sendkey"), QString(""), QString(""),
                                             QString(""), own);
            billed = true;
        });
        sent = billed;
    });
    if (!refusal.isEmpty()) p(6, [&] { platform::MsgBox(refusal, platform::vbCritical, caption); });
    else if (sent) p(7, [&] { platform::MsgBox(QStringLiteral("Notfall-Leistung gesendet")); });
    // An empty Database lets go of this connection before the form is cleaned.
    own = db::Database();
    p(8, [&] { DoClean(); });
    pbEdit_->setEnabled(true);
}

namespace hemora::stock {

// For the same patient, admission and user within one second, just the random part tells two keys
// apart.
QString emergencyKey(const QString& pnr, const QString& aufnahme)
{
    const QDateTime now = clock::now();
    // Seven significant digits, as single precision shows them: 0.25 becomes ".25" below. Very
    // small values take an exponent, which toUpper writes with "E".
    QString random = QString::number(static_cast<double>(static_cast<float>(Module5::frame::rnd() * 1000.0)), 'g', 7).toUpper();
    // Single precision written as text: no leading zero before the point.
    if (random.startsWith(QLatin1String("0."))) random = random.mid(1);
    // toLongLong drops leading zeros, so "007" gives "7"; a code that is not a number gives "0".
    return rtrim(pnr) + rtrim(aufnahme).right(2) + now.toString(QStringLiteral("yyMMdd")) + now.toString(QStringLiteral("HH:mm:ss")) +
           QString::number(gUserCode.trimmed().toLongLong()) + random;
}

}  // namespace hemora::stock
