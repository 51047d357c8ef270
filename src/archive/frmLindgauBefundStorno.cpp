/*
 * Shows a patient's documents in a tree and lets the user view or cancel one of them. After
 * opening, a one-shot timer stores a request row, starts the cancel program, polls the database
 * for its answer and fills the tree from the text file named after the request. Each node's key
 * carries document id, case number and status, which the two buttons read back. Viewing sends a
 * request of its own, so requestId_ belongs to the latest request and names its files. Cancelling
 * ends by closing the window, and closing deletes the PDFs that were requested here.
 */
#include "archive/frmLindgauBefundStorno.h"

#include "archive/Lindgau_storno.h"
#include "data/RequestIds.h"
#include "archive/StornoAnswerFile.h"
#include "archive/exchange/Korvadoc.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/CaseNumbers.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <QCloseEvent>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace hemora {

namespace {

// 15 twips make one pixel at 96 dpi; the integer division cuts off, so 8085 gives 539 and 500
// gives 33.
constexpr int bsPx(int twips) { return twips / 15; }
// The node's key sits in the item's data beside its visible text; addNode looks parents up by it
// and selectedKey returns it.
constexpr int kKeyRole = Qt::UserRole + 1;

// The workstation folder with its separator: the cancel program leaves its files there.
QString bsProgramFolder() { return platform::ProgramFolder() + QLatin1Char('/'); }

// Texts are written as texts: an empty case number is "", never NULL, so the answer is found under it.
QString bsText(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

// The first `n` "|"-fields of a node key; all empty for a key without "|" (the root).
QStringList bsKeyFields(const QString& key, int n)
{
    // The list has n entries whatever the key holds, so callers may index up to n - 1. "D7|A12|X"
    // with n = 2 gives "D7" and "A12"; "D7|A12" with n = 3 gives an empty third field.
    QStringList f;
    const bool has = key.contains(QLatin1Char('|'));
    for (int i = 0; i < n; ++i) f << (has ? key.section(QLatin1Char('|'), i, i) : QString());
    return f;
}

}  // namespace

// Builds the controls and connects them, but starts neither timer: open does that once the pnr is
// in its label.
frmLindgauBefundStorno::frmLindgauBefundStorno(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(Caption);
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    resize(bsPx(8085), bsPx(4890));

    lPatient_ = new QLabel(QStringLiteral("Mustermann Max 01.01.1950"), this);
    lPatient_->setObjectName(QStringLiteral("lPatient"));
    QFont bold = lPatient_->font();
    bold.setPointSizeF(9.75);
    bold.setBold(true);
    lPatient_->setFont(bold);
    lPatient_->move(bsPx(120), bsPx(120));
    lPatient_->adjustSize();

    linfo_ = new QLabel(QStringLiteral("Daten werden geladen"), this);
    linfo_->setObjectName(QStringLiteral("linfo"));
    QPalette green = linfo_->palette();
    green.setColor(QPalette::WindowText, QColor(0x00, 0x80, 0x00));
    linfo_->setPalette(green);
    linfo_->setAlignment(Qt::AlignCenter);
    linfo_->move(bsPx(6000), bsPx(120));
    linfo_->adjustSize();

    tvBefunde_ = new QTreeWidget(this);
    tvBefunde_->setObjectName(QStringLiteral("tvBefunde"));
    tvBefunde_->setHeaderHidden(true);
    tvBefunde_->setGeometry(bsPx(120), bsPx(480), bsPx(5655), bsPx(4215));

    pbShow_ = new QPushButton(QStringLiteral("Befund &ansehen"), this);
    pbShow_->setObjectName(QStringLiteral("pbShow"));
    pbShow_->setGeometry(bsPx(6000), bsPx(480), bsPx(1935), bsPx(495));
    pbBefundStorno_ = new QPushButton(QStringLiteral("Befund &stornieren"), this);
    pbBefundStorno_->setObjectName(QStringLiteral("pbBefundStorno"));
    pbBefundStorno_->setGeometry(bsPx(6000), bsPx(1200), bsPx(1935), bsPx(495));

    // Never shown: this label only carries the pnr from open to the handlers, which read it back
    // with text().
    lPNR_ = new QLabel(QStringLiteral("PNR"), this);
    lPNR_->setObjectName(QStringLiteral("lPNR"));
    lPNR_->move(bsPx(6000), bsPx(1920));
    lPNR_->hide();

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    // Half a second per tick: the info label is on for one tick and off for the next. Timer2 uses
    // the same span as a delay, so that loading begins after opening instead of during it.
    Timer1_->setInterval(500);
    Timer2_ = new QTimer(this);
    Timer2_->setObjectName(QStringLiteral("Timer2"));
    Timer2_->setInterval(500);

    connect(Timer1_, &QTimer::timeout, this, [this] { guarded("frmLindgauBefundStorno", "Timer1_Timer", [this] { Timer1_Timer(); }); });
    connect(Timer2_, &QTimer::timeout, this, [this] { guarded("frmLindgauBefundStorno", "Timer2_Timer", [this] { Timer2_Timer(); }); });
    connect(pbShow_, &QPushButton::clicked, this, [this] { guarded("frmLindgauBefundStorno", "pbShow_Click", [this] { pbShow_Click(); }); });
    connect(pbBefundStorno_, &QPushButton::clicked, this,
            [this] { guarded("frmLindgauBefundStorno", "pbBefundStorno_Click", [this] { pbBefundStorno_Click(); }); });
}

// Loads the window through the screen registry and starts its loading; null when the registry
// gives none. The cast relies on Name being registered with this class, as
// registerBefundStornoWindow does.
frmLindgauBefundStorno* frmLindgauBefundStorno::open(const QString& patientLine, const QString& pnr, const QRect& openerGeometry)
{
    auto* w = static_cast<frmLindgauBefundStorno*>(screens::load(Name));
    if (!w) return nullptr;
    // Inside a container it is the container that has to be sized and held in place; without a
    // parent the window is its own frame.
    QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
    if (openerGeometry.isValid()) frame->setGeometry(openerGeometry);
    w->placeControls();
    w->lPatient_->setText(patientLine);
    w->lPatient_->adjustSize();
    // Must be set before Timer2 fires, because its handler builds the request from this label.
    w->lPNR_->setText(pnr);
    w->Timer1_->start();
    w->Timer2_->start();
    screens::show(Name);
    // A child of the main window that the user cannot move: it stays over its opener.
    w->placedAt_ = frame->pos();
    // Set only after showing, so that the moves made while the window is being opened are not
    // undone by eventFilter.
    w->placed_ = true;
    if (frame != w) frame->installEventFilter(w);
    return w;
}

// Gives the tree the space left of the button column, at least 100 pixels each way. At 539 x 326
// with buttons 129 wide, the tree becomes 539 - 129 - 33 = 377 wide and 326 - 53 = 273 high, and
// the column starts at 8 + 377 + 10 = 395.
void frmLindgauBefundStorno::placeControls()
{
    tvBefunde_->resize(std::max(bsPx(1500), width() - pbBefundStorno_->width() - bsPx(500)),
                       std::max(bsPx(1500), height() - bsPx(800)));
    const int left = tvBefunde_->x() + tvBefunde_->width() + bsPx(150);
    pbBefundStorno_->move(left, pbBefundStorno_->y());
    pbShow_->move(left, pbShow_->y());
    linfo_->move(left, linfo_->y());
}

// Puts the container back whenever it is moved. The event is still passed on, since the base class
// does not consume it.
bool frmLindgauBefundStorno::eventFilter(QObject* watched, QEvent* event)
{
    if (placed_ && event->type() == QEvent::Move && watched == parentWidget()) {
        // The move back waits for the event loop, so it does not happen inside the handling of the
        // move itself. It raises another Move event, but by then the position equals placedAt_ and
        // the chain ends. The parent is tested again because it may be gone by that time.
        if (parentWidget()->pos() != placedAt_) QTimer::singleShot(0, this, [this] {
            if (parentWidget()) parentWidget()->move(placedAt_);
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Creates the root under the key "Root". It has to be there before listDocuments runs, as nodes
// naming it as their parent would otherwise be refused.
void frmLindgauBefundStorno::Form_Load()
{
    Proc p("[frmLindgauBefundStorno] Private Sub Form_Load()");
    p(1, [&] {
        // Lines from each node to its children; the root alone on the top level.
        tvBefunde_->setRootIsDecorated(false);
        addNode(QString(), QStringLiteral("Root"), QStringLiteral("BGR-Befunde"));
        tvBefunde_->topLevelItem(0)->setExpanded(true);
    });
}

// Adds one node below the parent with the given key, or on the top level for an empty parent key.
// An unknown parent or a key already in use raises an error before the item is created, so a
// refused node leaves the tree unchanged.
void frmLindgauBefundStorno::addNode(const QString& parentKey, const QString& key, const QString& text)
{
    QTreeWidgetItem* parent = nullptr;
    if (!parentKey.isEmpty()) {
        for (QTreeWidgetItemIterator it(tvBefunde_); *it && !parent; ++it)
            if ((*it)->data(0, kKeyRole).toString() == parentKey) parent = *it;
        if (!parent) throw HemoraError(err::ItemNotFound, QStringLiteral("Element wurde nicht gefunden"));
    }
    // Keys must be unique in the whole tree, not just among siblings, because the parent search
    // above takes the first match it meets.
    for (QTreeWidgetItemIterator it(tvBefunde_); *it; ++it)
        if ((*it)->data(0, kKeyRole).toString() == key)
            throw HemoraError(err::KeyAlreadyAssociated, QStringLiteral("Schlüssel ist nicht eindeutig in Auflistung"));
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvBefunde_);
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
}

// Adds the nodes in the order of the answer, so a parent must come before its children. Each node
// is a step of its own in the caller's Proc, and the loop ends once that Proc is left.
void frmLindgauBefundStorno::listDocuments(const QByteArray& answerFile, Proc& p)
{
    for (const Lindgau::StornoTreeNode& n : Lindgau::stornoAnswerNodes(answerFile)) {
        if (p.left()) break;
        p(12, [&] { addNode(n.parentKey, n.key, n.text); });
    }
}

// Removes the root as well; after this a node can only be added on the top level.
void frmLindgauBefundStorno::clearTree() { tvBefunde_->clear(); }

// Raises an error when nothing is selected. For the root it returns "Root", which has no "|", so
// the buttons get empty fields and show their "kann nicht bestimmt werden" message.
QString frmLindgauBefundStorno::selectedKey() const
{
    const QTreeWidgetItem* item = tvBefunde_->currentItem();
    if (!item) throw HemoraError(err::ObjectNotSet, QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt"));
    return item->data(0, kKeyRole).toString();
}

namespace stornoAnswers {
// An answer other than the archive's known ones is said, never shown as an empty list; no answer
// in time was said already.
bool isUnknownAnswer(const QString& answer)
{
    // The comparison is exact. An empty answer or a "WAIT" from the last read therefore counts as
    // unknown too and gets a message.
    return answer != QLatin1String("JA") && answer != QLatin1String("NEIN") && answer != QLatin1String("NODATA") &&
           answer != QLatin1String("NORESPOND");
}
QString unknownAnswerText(const QString& answer) { return QStringLiteral("Unbekannte Rückmeldung von Korvadoc: ") + answer + QStringLiteral(" !!"); }
}  // namespace stornoAnswers

// Writes the request row with 'WAIT', the value waitForAnswer takes as "not answered yet". Callers
// do this before starting the cancel program, so that there is a row for the answer.
QString frmLindgauBefundStorno::newRequest(const QString& pnr, const QString& az, db::Database& db) const
{
    return claimRequestId(db, QStringLiteral("LINDGAUBefundKommunikation"), QStringLiteral("CHK") + pnr, vb::trim(gWorkstation),
                                   [&](const QString& id) {
                                       db.execute(QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK) "
                                                                 "VALUES (?, ?, 'WAIT')"),
                                                  {bsText(vb::rtrim(id)), bsText(vb::rtrim(az))});
                                   });
}

// Polls until the answer is something other than "WAIT" or the tries are used up. With 3 tries and
// 1000 ms it reads after 1, 2 and 3 seconds, pauses once more and gives up after about 4.
// "NORESPOND" is made here after the message has been shown, so callers stay silent on it.
QString frmLindgauBefundStorno::waitForAnswer(const QString& azIn, const QString& noAnswerText)
{
    const int tries = settings::integer("LGAPORTWERK_TRYS2READ");
    const int waitMs = settings::integer("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS");
    db::Database none;
    QString az = azIn;
    // The case number is widened again before each read and kept in az, so the loop's test for an
    // empty number sees the latest form.
    const auto poll = [&] {
        az = widenCaseNumber(az);
        return modLindgau4dll::GetBGROK(requestId_, az, none);
    };
    int count = 1;
    az = widenCaseNumber(az);
    platform::Pause(waitMs);
    QString answer = poll();
    if (answer.isEmpty()) answer = QStringLiteral("WAIT");
    while (answer == QLatin1String("WAIT")) {
        // Without a case number the wait is cut short: the count jumps to the limit, and after one
        // more pause it gives up.
        if (vb::rtrim(az).isEmpty()) count = tries;
        ++count;
        platform::Pause(waitMs);
        if (count > tries) {
            platform::MsgBox(noAnswerText, platform::vbCritical, Caption);
            answer = QStringLiteral("NORESPOND");
            break;
        }
        answer = poll();
        if (answer.isEmpty()) answer = QStringLiteral("WAIT");
    }
    az = widenCaseNumber(az);
    // The last read decides, whatever it holds.
    if (answer != QLatin1String("NORESPOND")) answer = poll();
    return answer;
}

void frmLindgauBefundStorno::Timer1_Timer()
{
    Proc p("[frmLindgauBefundStorno] Private Sub Timer1_Timer()");
    p(1, [&] { linfo_->setVisible(!linfo_->isVisible()); });
}

// Loads the document list, once per opening. The buttons come back only after "JA"; any other
// outcome, including a switched-off BEFUND_LINDGAU, leaves an empty tree and disabled buttons.
void frmLindgauBefundStorno::Timer2_Timer()
{
    Proc p("[frmLindgauBefundStorno] Private Sub Timer2_Timer()");
    const QString tail = QStringLiteral(" Keine Korvadoc-Stornierung möglich ");
    QString folder, pnr, az, answer;
    db::Database db;
    p(1, [&] {
        // The timer repeats, so it is stopped first; otherwise it could start a second request
        // while this one is waiting.
        Timer2_->stop();
        // Viewing would overwrite requestId_, under which this handler still looks for its answer
        // and its files.
        pbBefundStorno_->setEnabled(false);
        pbShow_->setEnabled(false);
    });
    p(2, [&] { folder = bsProgramFolder(); });
    p(3, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(4, [&] {
        pnr = lPNR_->text();
        requestId_.clear();
    });
    const bool lindgau = settings::integer("BEFUND_LINDGAU") == 1;
    if (lindgau) {
        // az is empty up to here, and this call is the only step that can fill it before the
        // request is written.
        p(5, [&] { Module7::get_last_kisnr(pnr, az, db); });
        p(6, [&] { requestId_ = newRequest(pnr, az, db); });
        p(8, [&] { Lindgau::StartStornoBef(requestId_, az, QStringLiteral("D"), QString()); });
        p(9, [&] { answer = waitForAnswer(az, QStringLiteral("Keine Rückmeldung von Korvadoc !! Keine Korvadoc-Stornierung möglich ")); });
        p(10, [&] {
            if (answer == QLatin1String("NEIN")) {
                // waitForAnswer widened only its own copy of az, so the number is widened again to
                // find the remark.
                const QString remark = vb::rtrim(Lindgau::GetAnmerkung4Kommunikation(requestId_, widenCaseNumber(az), db));
                platform::MsgBox(remark + tail, platform::vbCritical, Caption);
            } else if (answer == QLatin1String("NODATA")) {
                platform::MsgBox(QStringLiteral("Keine Daten im Korvadoc vorhanden !! Keine Korvadoc-Stornierung möglich  "),
                                 platform::vbCritical, Caption);
            } else if (stornoAnswers::isUnknownAnswer(answer)) {
                platform::MsgBox(stornoAnswers::unknownAnswerText(answer) + tail, platform::vbCritical, Caption);
            }
        });
    }
    if (lindgau && answer == QLatin1String("JA")) {
        QByteArray file;
        p(11, [&] {
            // The file object ends with this step, which closes the file before it is deleted
            // below; Windows may refuse to delete an open file.
            QFile f(folder + requestId_ + QStringLiteral(".txt"));
            if (!f.open(QIODevice::ReadOnly))
                throw HemoraError(err::FileNotFound, QStringLiteral("Datei nicht gefunden: ") + f.fileName());
            file = f.readAll();
        });
        listDocuments(file, p);
        p(13, [&] {
            Module10::DeleteFileIfExists(folder + requestId_ + QStringLiteral(".txt"));
            Module10::DeleteFileIfExists(folder + requestId_ + QStringLiteral(".xml"));
        });
        p(14, [&] {
            pbBefundStorno_->setEnabled(true);
            pbShow_->setEnabled(true);
        });
    } else {
        p(15, [&] { clearTree(); });
    }
    p(16, [&] {
        Timer1_->stop();
        linfo_->hide();
    });
    // When opening failed in step 3 there is no connection to close.
    if (db.isSet() && db.isOpen()) db.close();
}

// Fetches the selected document under a new request id and opens the PDF named after it.
void frmLindgauBefundStorno::pbShow_Click()
{
    Proc p("[frmLindgauBefundStorno] Private Sub pbShow_Click()");
    const QString tail = QStringLiteral(" Keine Anzeige von korvadoc-Befunden möglich ");
    QString folder, dokId, az, pnr, answer;
    db::Database db;
    p(1, [&] { folder = bsProgramFolder(); });
    p(2, [&] {
        const QStringList f = bsKeyFields(selectedKey(), 2);
        dokId = f.at(0);
        az = f.at(1);
    });
    p(3, [&] { pnr = lPNR_->text(); });
    bool missing = false;
    p.guard(4, [&] {
        if (vb::rtrim(az).isEmpty() || vb::rtrim(dokId).isEmpty()) {
            missing = true;
            platform::MsgBox(QStringLiteral("AZ oder DokID kann nicht bestimmt werden, daher keine Anzeige von korvadoc-Befunden möglich"),
                             platform::vbCritical, Caption);
        }
    });
    if (missing || p.left()) return;
    p(5, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    if (settings::integer("BEFUND_LINDGAU") == 1) {
        p(6, [&] {
            requestId_ = newRequest(pnr, az, db);
            // Whatever comes of it, the document this request may fetch is removed on closing.
            fetchedPdfs_ << folder + requestId_ + QStringLiteral(".pdf");
        });
        p(8, [&] { Lindgau::StartStornoBef(requestId_, az, QStringLiteral("D"), dokId); });
        p(9, [&] { answer = waitForAnswer(az, QStringLiteral("Keine Rückmeldung von Korvadoc !! Keine Anzeige von korvadoc-Befunden möglich ")); });
        p(10, [&] {
            if (answer == QLatin1String("NEIN")) {
                const QString remark = vb::rtrim(Lindgau::GetAnmerkung4Kommunikation(requestId_, widenCaseNumber(az), db));
                platform::MsgBox(remark + tail, platform::vbCritical, Caption);
            } else if (answer == QLatin1String("NODATA")) {
                platform::MsgBox(QStringLiteral("Keine Daten im Korvadoc vorhanden !! Keine Anzeige von korvadoc-Befunden möglich  "),
                                 platform::vbCritical, Caption);
            } else if (answer == QLatin1String("JA")) {
                // The PDF has to outlive this handler, as the viewer reads it on its own;
                // Form_Unload deletes it.
                platform::ShellOpen(folder + requestId_ + QStringLiteral(".pdf"), QStringLiteral("open"));
            } else if (stornoAnswers::isUnknownAnswer(answer)) {
                platform::MsgBox(stornoAnswers::unknownAnswerText(answer) + tail, platform::vbCritical, Caption);
            }
        });
    }
    p(11, [&] {
        pbBefundStorno_->setEnabled(true);
        pbShow_->setEnabled(true);
    });
    p(12, [&] {
        if (db.isSet() && db.isOpen()) db.close();
    });
}

// Cancels the selected document after a confirmation, then closes the window, so the list never
// shows a state from before the cancellation.
void frmLindgauBefundStorno::pbBefundStorno_Click()
{
    Proc p("[frmLindgauBefundStorno] Private Sub pbBefundStorno_Click()");
    QString dokId, az, status, pnr;
    p(1, [&] {
        const QStringList f = bsKeyFields(selectedKey(), 3);
        dokId = f.at(0);
        az = f.at(1);
        status = vb::rtrim(f.at(2));
    });
    p(2, [&] { pnr = lPNR_->text(); });
    bool missing = false;
    p.guard(3, [&] {
        if (vb::rtrim(az).isEmpty() || vb::rtrim(dokId).isEmpty()) {
            missing = true;
            platform::MsgBox(QStringLiteral("AZ oder DokID kann nicht bestimmt werden, daher keine Stornierung möglich"),
                             platform::vbCritical, Caption);
        }
    });
    if (missing || p.left()) return;
    p.release(4, [&](const hemora::Released& r) {
        // Asked before the connection is opened. "Nein" leaves only this step, so the window
        // closes afterwards in that case as well.
        if (platform::MsgBox(QStringLiteral("Wollen Sie den Befund tatsächlich stornieren ?"), platform::vbYesNo | platform::vbQuestion,
                             Caption) != platform::vbYes)
            return;
        db::Database db = db::Database::open(gDbArt, gDbName, gDbConnect);
        Lindgau::StornoBefund4DokID(r, az, dokId, status, pnr, db);
        db.close();
    });
    p(5, [&] { screens::closeWindow(this); });
}

void frmLindgauBefundStorno::closeEvent(QCloseEvent* e)
{
    Form_Unload();
    QWidget::closeEvent(e);
}

// Runs its work once, however many close events the widget gets.
void frmLindgauBefundStorno::Form_Unload()
{
    if (unloaded_) return;
    unloaded_ = true;
    Proc p("[frmLindgauBefundStorno] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    // Only the documents this window fetched: other PDFs of the workstation folder stay.
    for (const QString& f : fetchedPdfs_) {
        // Caught per file, so that one PDF which cannot be deleted, for example while a viewer
        // holds it, does not keep the others from being removed.
        try {
            Module10::DeleteFileIfExists(f);
        } catch (const HemoraError&) {
        }
    }
    Timer1_->stop();
    // Closing within the first half second thus also prevents the loading from starting.
    Timer2_->stop();
}

// Must run before open is called. The service entry lets other windows open this one without
// knowing its class.
void registerBefundStornoWindow()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new frmLindgauBefundStorno); };
    h.opened = [](QWidget* w) { static_cast<frmLindgauBefundStorno*>(w)->Form_Load(); };
    screens::registerScreen(frmLindgauBefundStorno::Name, std::move(h));
    lookupServices().openLindgauBefundStorno = [](const QString& patientLine, const QString& pnr, const QRect& geometry) {
        frmLindgauBefundStorno::open(patientLine, pnr, geometry);
    };
}

}  // namespace hemora
