/*
 * Follows one blood unit from its stock or history row through its movement rows to the patient
 * and admission. Form_Load() fills the product list, the field handlers check the input and reset
 * old results, and Command2_Click() runs the trace in numbered steps. Deriving windows steer it
 * through opt_ and through virtual hooks called in the middle of those steps. The result gathers
 * in traced_, which DoClean() empties when the number changes or a product is chosen. closing()
 * ends a trace by dropping the connection and bringing the search frame back.
 */
#include "units/UnitTrace.h"

#include "controls/FocusLeave.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <map>

using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace db = hemora::db;

namespace hemora::trace {

// Builds each text once and hands out a pointer into the cache. A std::map does not move its nodes
// on insertion and no entry is removed here, so the pointer stays valid. "FrmEditKonsStatus" with
// "Sub DoClean()" gives "[FrmEditKonsStatus] Sub DoClean()".
const char* signature(const char* module, const char* rest)
{
    static std::map<QByteArray, QByteArray> cache;
    const QByteArray key = QByteArray("[") + module + "] " + rest;
    auto it = cache.find(key);
    if (it == cache.end()) it = cache.emplace(key, key).first;
    return it->second.constData();
}

}  // namespace hemora::trace

namespace {

QLabel* traceLabel(const QString& name, QWidget* parent, const QString& text = QString())
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

const QString kNotFound = QStringLiteral("Konserve wurde in der Blutbank nicht erfaßt!");

}  // namespace

// Builds the controls only; the product list and the connection come with Form_Load(), which is
// not called here. opt_ copies the options, but module is a bare pointer, so its text must outlive
// the window.
UnitTraceWindow::UnitTraceWindow(const hemora::trace::Options& options, QWidget* parent)
    : QWidget(parent)
    , opt_(options)
{
    setObjectName(QString::fromLatin1(opt_.module));
    setWindowTitle(opt_.caption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    QFont big;
    big.setPointSize(14);
    big.setBold(true);

    Frame1_ = new QGroupBox(QStringLiteral("Konservensuche..."), this);
    Frame1_->setObjectName(QStringLiteral("Frame1"));
    Frame1_->setAutoFillBackground(true);
    // The selector matches the object name set above; if the two differ, the frame loses its
    // colour.
    Frame1_->setStyleSheet(QStringLiteral("QGroupBox#Frame1 { background-color: #00FFFF; font-weight: bold; font-style: italic; }"));
    Label1_ = traceLabel(QStringLiteral("Label1"), Frame1_, QStringLiteral("Konservennummer:"));
    Text1_ = new QLineEdit(Frame1_);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setMaxLength(20);
    Text1_->setFont(big);
    Label2_ = traceLabel(QStringLiteral("Label2"), Frame1_, QStringLiteral("Blutart:"));
    Combo1_ = new QComboBox(Frame1_);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    // Text typed by the user is not added to the product list, yet the trace still uses it,
    // because it reads currentText().
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    Combo1_->setFont(big);
    Command2_ = new QPushButton(QStringLiteral("S&uche starten"), Frame1_);
    Command2_->setObjectName(QStringLiteral("Command2"));
    Command2_->setEnabled(false);
    auto* f1 = new QGridLayout(Frame1_);
    f1->addWidget(Label1_, 0, 0);
    f1->addWidget(Text1_, 0, 1);
    f1->addWidget(Label2_, 1, 0);
    f1->addWidget(Combo1_, 1, 1);
    f1->addWidget(Command2_, 0, 2, 2, 1);
    f1->setColumnStretch(1, 1);

    Frame2_ = new QGroupBox(QStringLiteral("Suchstatus"), this);
    Frame2_->setObjectName(QStringLiteral("Frame2"));
    Frame2_->setAutoFillBackground(true);
    Frame2_->setStyleSheet(QStringLiteral("QGroupBox#Frame2 { background-color: #FFFF00; }"));
    status_ = traceLabel(QStringLiteral("status"), Frame2_);
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Label3_ = traceLabel(QStringLiteral("Label3"), Frame2_);
    Label4_ = traceLabel(QStringLiteral("Label4"), Frame2_);
    Label5_ = traceLabel(QStringLiteral("Label5"), Frame2_);
    auto* f2 = new QGridLayout(Frame2_);
    f2->addWidget(status_, 0, 0, 1, 3);
    f2->addWidget(Label3_, 1, 0);
    f2->addWidget(Label4_, 1, 1);
    f2->addWidget(Label5_, 1, 2);
    Frame2_->hide();

    Label6_ = traceLabel(QStringLiteral("Label6"), this);
    Label6_->setStyleSheet(QStringLiteral("font-weight: bold;"));
    // These captions last only until the first DoClean(), which empties both label arrays; the
    // trace then writes its own texts.
    lKonsStatus_[0] = traceLabel(QStringLiteral("lKonsStatus_0"), this, QStringLiteral("Konservenstatus: "));
    lKonsStatus_[1] = traceLabel(QStringLiteral("lKonsStatus_1"), this);
    lKonsStatus_[1]->setStyleSheet(QStringLiteral("font-weight: bold;"));
    lPatient_[0] = traceLabel(QStringLiteral("lPatient_0"), this, QStringLiteral("Patientenzuweisung: "));
    lPatient_[1] = traceLabel(QStringLiteral("lPatient_1"), this, QStringLiteral("PNR"));
    lPatient_[2] = traceLabel(QStringLiteral("lPatient_2"), this, QStringLiteral("Aufnahme"));
    lPatient_[3] = traceLabel(QStringLiteral("lPatient_3"), this, QStringLiteral("Pat-Name / Gebdat"));
    lIntKRAnal_ = traceLabel(QStringLiteral("lIntKRAnal"), this);
    lIntKRAnal_->setEnabled(false);
    lIntKRAnal_->hide();
    pbEdit_ = new QPushButton(opt_.editCaption, this);
    pbEdit_->setObjectName(QStringLiteral("pbEdit"));

    auto* layout = new QVBoxLayout(this);
    // The progress frame lies on the search frame's spot while a trace runs.
    auto* frames = new QGridLayout;
    frames->addWidget(Frame1_, 0, 0);
    frames->addWidget(Frame2_, 0, 0);
    layout->addLayout(frames);
    layout->addWidget(Label6_);
    auto* rowStatus = new QHBoxLayout;
    rowStatus->addWidget(lKonsStatus_[0]);
    rowStatus->addWidget(lKonsStatus_[1], 1);
    layout->addLayout(rowStatus);
    auto* rowPatient = new QHBoxLayout;
    rowPatient->addWidget(lPatient_[0]);
    rowPatient->addWidget(lPatient_[1]);
    rowPatient->addWidget(lPatient_[2], 1);
    layout->addLayout(rowPatient);
    layout->addWidget(lPatient_[3]);
    // Created here so that extraLayout() is ready when the constructor of a deriving class runs.
    extra_ = new QVBoxLayout;
    layout->addLayout(extra_);
    layout->addStretch();

    // Also fires when the program changes the text, as Text1_LostFocus() does when it writes back
    // a corrected number.
    connect(Text1_, &QLineEdit::textChanged, this, [this] { guardedCall("Text1_Change", [this] { Text1_Change(); }); });
    // A product chosen from the list, also by the program; typing into its text is no choice.
    connect(Combo1_, &QComboBox::currentIndexChanged, this, [this] { guardedCall("Combo1_Click", [this] { Combo1_Click(); }); });
    // Choosing the entry that is already current emits only activated(). Choosing another emits
    // both signals, so Combo1_Click() runs twice, which does no more than clean twice.
    connect(Combo1_, &QComboBox::activated, this, [this] { guardedCall("Combo1_Click", [this] { Combo1_Click(); }); });
    connect(Command2_, &QPushButton::clicked, this, [this] { guardedCall("Command2_Click", [this] { Command2_Click(); }); });
    Text1_->installEventFilter(this);
}

UnitTraceWindow::~UnitTraceWindow()
{
    // The deriving part is already destroyed at this point, so unloadExtra() reaches the empty
    // version of this class. A window's own version runs through closeEvent().
    if (!unloaded_) Form_Unload();
    // The controls die after this window's parts: their last signals and focus changes must not
    // reach handlers of a window that is gone.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
}

// The way in for signals and the event filter, which adds the window's module name to the
// procedure's. Calling a public handler directly bypasses it.
void UnitTraceWindow::guardedCall(const char* procedure, const std::function<void()>& body)
{
    hemora::guarded(opt_.module, procedure, body);
}

bool UnitTraceWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field within the window; a window that merely loses activation keeps it.
    if (watched == Text1_ && event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
        guardedCall("Text1_LostFocus", [this] { Text1_LostFocus(); });
    return QWidget::eventFilter(watched, event);
}

void UnitTraceWindow::Form_Load()
{
    Proc p(sig("Private Sub Form_Load()"));
    p(1, [&] { move(0, 0); });
    // The configured database only: no account of the program's own.
    p(2, [&] { db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
    p(3, [&] {
        const db::Recordset rs = db_.query(QStringLiteral("SELECT Blutart FROM blutart WHERE aktiv = -1 ORDER BY pos"));
        // Clearing and filling the list changes the current index; without the blocker
        // Combo1_Click() would run in the middle of loading.
        const QSignalBlocker quiet(Combo1_);
        Combo1_->clear();
        for (const auto& r : rs.rows()) Combo1_->addItem(r.at(0).isNull() ? QString("") : r.at(0).toString());
    });
    p(4, [&] {
        if (Combo1_->count() > 0) {
            // Blocked again so that the call below is the one clean for the preselected product,
            // with an empty list as well.
            const QSignalBlocker quiet(Combo1_);
            Combo1_->setCurrentIndex(0);
        }
        Combo1_Click();
    });
    // Runs before DoClean(), whose cleanExtra() may then rely on what the window has loaded.
    p(5, [&] { loadExtra(); });
    p(6, [&] { DoClean(); });
    p(7, [&] { Module2::ResetHourglass(this); });
}

// The button goes off first and comes back last, so it is enabled only for at least six
// characters. "12345" leaves it off; "12345" with a blank behind it switches it on, although
// Text1_LostFocus() will count five.
void UnitTraceWindow::Text1_Change()
{
    Proc p(sig("Private Sub Text1_Change()"));
    p(1, [&] { Command2_->setEnabled(false); });
    p(2, [&] { DoClean(); });
    // The length counts blanks: the text as it stands.
    p(3, [&] { Command2_->setEnabled(Text1_->text().size() > 5); });
}

void UnitTraceWindow::Text1_LostFocus()
{
    Proc p(sig("Private Sub Text1_LostFocus()"));
    // An empty field passes silently, one holding only blanks gets the message. The message ends
    // nothing: the steps below still run.
    p(1, [&] {
        if (trim(Text1_->text()).size() < 6 && !Text1_->text().isEmpty())
            platform::MsgBox(QStringLiteral("Die Konservennummer mindestens 6-stellig sein!"), platform::vbExclamation);
    });
    // Every trace window reads a scanned number as the stock stores it: a stripped "=" alone
    // leaves the flags on and finds no unit.
    p(2, [&] {
        QString number = Module8::StripLeadingEquals(Text1_->text());
        short flag = 1;
        Module8::tstknr(number, trim(Combo1_->currentText()), flag, db_);
        // If the check changed the number, this emits textChanged, so Text1_Change() drops a
        // result shown for the old text. An unchanged number keeps it.
        Text1_->setText(number);
    });
    p(3, [&] {
        const QString taken = rtrim(Text1_->text());
        // A window that searches the history knows a transfused unit: the check reads it too.
        const bool history = opt_.searchHistory || opt_.historyFirst;
        // The focus moves on only if the check returned false and the field had text both before
        // and after it. The text is read again because the check is handed the field itself and
        // may empty it.
        if (!mod_hemorauh::CheckKonserve4Maske(Text1_, Combo1_, history) && !taken.isEmpty() && !rtrim(Text1_->text()).isEmpty())
            Combo1_->setFocus();
    });
}

void UnitTraceWindow::Combo1_Click()
{
    Proc p(sig("Private Sub Combo1_Click()"));
    p(1, [&] { DoClean(); });
}

// Clears the result but not the search fields, the progress labels or the connection.
// Command2_Click() therefore has to call it before it fills traced_.
void UnitTraceWindow::DoClean()
{
    Proc p(sig("Sub DoClean()"));
    p(1, [&] {
        Label6_->clear();
        for (QLabel* l : lKonsStatus_) l->clear();
        for (QLabel* l : lPatient_) l->clear();
        lIntKRAnal_->clear();
        // Whatever a change would act on is gone with the result it showed.
        traced_ = {};
    });
    p(2, [&] { cleanExtra(); });
}

// Leaves traced_ and the result labels alone, so the outcome of the trace stays on show and usable
// by the deriving window.
void UnitTraceWindow::closing()
{
    // Every end of the trace: its connection closed, the search frame back.
    db_ = db::Database();
    Label3_->clear();
    Label4_->clear();
    Label5_->clear();
    Module2::ResetHourglass(this);
    Frame1_->show();
    Frame2_->hide();
}

void UnitTraceWindow::Command2_Click()
{
    Proc p(sig("Private Sub Command2_Click()"));
    // A return inside a step leaves only that step's lambda. This flag is what makes the later
    // steps drop out, while closing() at the end still runs.
    bool ended = false;
    QString pnr(""), aufnahme(""), code;
    db::Recordset unit;
    p(1, [&] {
        DoClean();
        Label3_->clear();
        Label4_->clear();
        Label5_->clear();
        // Set after DoClean(), which would wipe them. From here on these trimmed values identify
        // the unit.
        traced_.knr = trim(Text1_->text());
        traced_.bart = trim(Combo1_->currentText());
        Module2::SetHourglass(this);
        Frame2_->show();
        // With the search frame hidden the user cannot change number or product while DoEvents()
        // handles input during the trace.
        Frame1_->hide();
        Frame2_->raise();
    });
    p(2, [&] {
        status_->setText(opt_.historyFirst ? QStringLiteral("Suche in Archiv-Blutbank nach der Konserve")
                                           : QStringLiteral("Suche in Blutbank nach der Konserve"));
        platform::DoEvents();
        // A connection of the trace's own, from the configured database name and connect string.
        db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
    });
    bool inHistory = false;
    p(3, [&] {
        const auto lookup = [&](const char* table) {
            // Follows the table last searched, so once a row is found it tells where. A unit
            // missing in blutban1 but present in ban1old leaves it true.
            inHistory = QLatin1String(table) == QLatin1String("ban1old");
            unit = db_.query(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(table) +
                                 QStringLiteral(" WHERE knr = ? AND bart = ? AND aktiv = -1"),
                             {traced_.knr, traced_.bart});
        };
        lookup(opt_.historyFirst ? "ban1old" : "blutban1");
        // searchHistory allows the second search in either order. With historyFirst set and
        // searchHistory off, only ban1old is read.
        if (unit.isEOF() && opt_.searchHistory) {
            status_->setText(opt_.historyFirst ? QStringLiteral("Suche in aktueller Blutbank nach Konserve")
                                               : QStringLiteral("Suche in historischer Blutbank nach Konserve"));
            platform::DoEvents();
            lookup(opt_.historyFirst ? "blutban1" : "ban1old");
        }
        // Without a Pnr the admission is not read either; both stay empty and step 6 treats the
        // unit as having no patient.
        if (!unit.isEOF() && !unit.isNull(QStringLiteral("Pnr"))) {
            pnr = unit.text(QStringLiteral("Pnr"));
            aufnahme = unit.text(QStringLiteral("AUFNAHME"));
        }
        // The hook gets the whole row, hence the SELECT *. It runs before step 5, so traced_.found
        // is still false inside it.
        if (!unit.isEOF()) unitRowFound(unit);
    });
    p(4, [&] {
        if (!unit.isEOF()) return;
        ended = true;
        platform::MsgBox(kNotFound, platform::vbCritical);
        Label6_->setText(kNotFound);
    });
    if (!ended) p(5, [&] {
        // Where it was found is said: a unit of the history is no unit of the stock.
        Label6_->setText(inHistory ? QStringLiteral("Konserve in der historischen Blutbank gefunden")
                                   : QStringLiteral("Konserve in der Blutbank gefunden"));
        // Means only that the unit row exists. It stays true when the trace ends later for want of
        // a patient or of movement rows; a complete trace is told by ready.
        traced_.found = true;
        traced_.unitPnr = pnr;
        traced_.unitAufnahme = aufnahme;
        if (opt_.editOnFound) {
            pbEdit_->setEnabled(true);
            pbEdit_->show();
        }
    });
    if (!ended) p(6, [&] {
        // Both parts are needed: a unit with a patient number but a blank admission counts as
        // unassigned. When that ends the trace, step 7 is skipped, so stat stays empty and
        // statusShown() is not called.
        if (!trim(pnr).isEmpty() && !trim(aufnahme).isEmpty()) return;
        if (opt_.stopWithoutPatient) {
            lPatient_[0]->setText(QStringLiteral("Keine Patientenzuweisung, deswegen keine Änderung möglich"));
            ended = true;
        } else {
            for (int i = 1; i <= 3; ++i) lPatient_[i]->clear();
        }
    });
    if (!ended) p(7, [&] {
        code = unit.isNull(QStringLiteral("STAT")) ? QStringLiteral("FREI") : unit.text(QStringLiteral("STAT"));
        // Stored before the hook so that traced() already holds the code there. The two status
        // labels are written after it and overwrite anything the hook puts into them.
        traced_.stat = code;
        statusShown(code);
        lKonsStatus_[0]->setText(QStringLiteral("Konservenstatus: "));
        lKonsStatus_[1]->setText(code);
    });
    db::Recordset moves;
    if (!ended) p(8, [&] {
        status_->setText(QStringLiteral("Suche historische Daten der Konserve"));
        platform::DoEvents();
        // The two forms differ only in leading blanks: a field holding " 123456 " is searched as "
        // 123456" when right-trimmed and as "123456" otherwise.
        const QString knr = opt_.rtrimMovementKeys ? rtrim(Text1_->text()) : traced_.knr;
        const QString bart = opt_.rtrimMovementKeys ? rtrim(Combo1_->currentText()) : traced_.bart;
        // Only movements of the patient and admission named in the unit row are read, so earlier
        // assignments to others do not appear. The ascending order matters: the loop below keeps
        // what its last row leaves behind.
        moves = db_.query(QStringLiteral("SELECT pnr, aufnahme, IntkrAnal FROM konsbew WHERE knr = ? AND bart = ? AND pnr = ? "
                                         "AND aufnahme = ? ORDER BY wannEin"),
                          {knr, bart, pnr, aufnahme});
        if (!moves.isEOF()) return;
        status_->setText(QStringLiteral("Keine historischen Daten gefunden!"));
        lPatient_[0]->setText(QStringLiteral("Keine historischen Daten gefunden!"));
        ended = true;
    });
    if (!ended) p(9, [&] {
        // Each pass overwrites labels and traced_, so the newest row wins. With rows entered at
        // 08:00 and 09:00, moveId ends as the one from 09:00.
        for (; !moves.isEOF(); moves.MoveNext()) {
            const QString mPnr = moves.text(QStringLiteral("pnr")), mAuf = moves.text(QStringLiteral("aufnahme"));
            status_->setText(QStringLiteral("Patientendaten lesen"));
            Label3_->setText(mPnr);
            Label4_->setText(mAuf);
            lPatient_[0]->setText(QStringLiteral("Patientzuteilung:"));
            lPatient_[1]->setText(mPnr);
            lPatient_[2]->setText(mAuf);
            lPatient_[3]->setText(QStringLiteral("Patient deaktiviert"));
            lIntKRAnal_->clear();
            traced_.pnr = mPnr;
            traced_.aufnahme = mAuf;
            traced_.moveId.clear();
            // Reset for each row, together with moveId, so that a row without active patient data
            // cannot inherit the state of the row before it.
            traced_.ready = false;
            walkRowStarted();
            Label5_->setText(QStringLiteral("Lese Stammdaten"));
            platform::DoEvents();
            const db::Recordset patient = db_.query(
                QStringLiteral("SELECT Name, vorname, gebdat FROM patstamm WHERE pnr = ? AND aktiv = -1"), {trim(mPnr)});
            // Skipping leaves "Patient deaktiviert" on show and ready false; the loop still moves
            // on to the next row.
            if (patient.isEOF()) continue;
            const auto admission = db_.scalar(QStringLiteral("SELECT 1 FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                              {trim(mPnr), trim(mAuf)});
            if (!admission) continue;
            QString line = patient.text(QStringLiteral("Name"));
            // Right-trimming takes off column padding before each part is added: "Muster   " and
            // "Eva  " become "Muster Eva", then " geb. " and the date. A missing first name or
            // birth date is left out.
            if (!patient.isNull(QStringLiteral("vorname"))) line = rtrim(line) + QLatin1Char(' ') + patient.text(QStringLiteral("vorname"));
            if (!patient.isNull(QStringLiteral("gebdat")))
                line = rtrim(line) + QStringLiteral(" geb. ") + Module8::ChangeDat2DDMMYYYY(rtrim(patient.text(QStringLiteral("gebdat"))));
            lPatient_[3]->setText(line);
            lIntKRAnal_->setText(moves.text(QStringLiteral("IntkrAnal")));
            traced_.moveId = moves.text(QStringLiteral("IntkrAnal"));
            // Set before walkRowReady(), so the hook finds traced() complete. As it runs for each
            // row that passes, walkRowStarted() has to undo what it enabled.
            traced_.ready = true;
            walkRowReady();
        }
    });
    if (!ended) p(10, [&] { status_->setText(QStringLiteral("Konservenverfolgung abgeschlossen!")); });
    // Stands outside the numbered steps, so a trace that ended early also gets its search frame
    // back.
    closing();
}

void UnitTraceWindow::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

// Reached from both closeEvent() and the destructor. The flag is set before the work starts, so
// the steps run once.
void UnitTraceWindow::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Proc p(sig("Private Sub Form_Unload(Cancel As Integer)"), {{"Cancel", 0}});
    // The window's own clean-up comes before the connection is dropped; after a trace, closing()
    // has already dropped it.
    p(1, [&] { unloadExtra(); });
    p(2, [&] { db_ = db::Database(); });
}
