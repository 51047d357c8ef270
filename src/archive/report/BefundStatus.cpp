/*
 * Shows the progress of a findings report run and previews the built report. Progress texts go to
 * a small status box or, for a preview run, to the preview's status line. Each window has one
 * static slot, filled on demand and emptied when the window ends, so the next caller gets a new
 * one. Opening the preview fills its labels and starts a timer, whose handler runs the report with
 * those labels as input. The report comes back through a registered hook, and the user's choice is
 * written as SENDESTATUS to the header whose id stands in lBID.
 */
#include "archive/report/BefundStatus.h"

#include "archive/exchange/Korvadoc.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_output.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

using namespace hemora;

namespace {

// Positions and sizes of the window's layout are given in twips (15 to a pixel).
int px(int twips) { return twips / 15; }

// The object name is the key by which label() finds the widget later, so it must be unique within
// the window.
QLabel* makeLabel(QWidget* parent, const char* name, const char* caption, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(px(x), px(y));
    l->adjustSize();
    return l;
}

void setCaption(QLabel* l, const QString& text)
{
    l->setText(text);
    l->adjustSize();  // the labels size themselves to their text
}

// Returned by reference so that load(), setInfo() and the destructor can all replace or clear the
// one slot.
frmBefInfo*& befInfo()
{
    static frmBefInfo* w = nullptr;
    return w;
}

frmBefundVorschau*& vorschau()
{
    static frmBefundVorschau* w = nullptr;
    return w;
}

}  // namespace

namespace HMLOCREP_1 {

// A preview text creates the preview window, unshown, if none is loaded. "ENDE" closes only the
// status box; in the preview it is an ordinary text.
void ShowBefundStatus(const QString& text, short vorschau)
{
    if (vorschau != 0) setCaption(frmBefundVorschau::instance().label("lStatus"), text);
    else frmBefInfo::load().setInfo(text);
}

// Goes through loaded(), so painting never creates a window. After "ENDE" the box's slot is empty
// and nothing is painted.
void PaintBefundStatus(short vorschau)
{
    QWidget* line = nullptr;
    if (vorschau != 0) line = frmBefundVorschau::loaded() ? frmBefundVorschau::loaded()->label("lStatus") : nullptr;
    else line = frmBefInfo::loaded();
    if (line && line->isVisible()) line->repaint();
}

}  // namespace HMLOCREP_1

// ---- status box

frmBefInfo::frmBefInfo()
{
    setObjectName(QStringLiteral("frmBefInfo"));
    setWindowTitle(QStringLiteral("Befund-Status"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(px(7965), px(1230));
    // The line spans the box once: a run sets it for every tenth row, and a label sizing itself to
    // each text lays the text out twice (for its size, then for its paint).
    lInfo_ = new QLabel(QStringLiteral("Info"), this);
    lInfo_->setObjectName(QStringLiteral("lInfo"));
    lInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // In pixels: the box is 531 by 82, the line starts at 8, 24 and gets 531 - 16 = 515 by 82 - 24
    // = 58.
    lInfo_->setGeometry(px(120), px(360), width() - 2 * px(120), height() - px(360));
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->geometry();
        move((r.width() - width()) / 2, (r.height() - height()) / 2);
    }
}

frmBefInfo::~frmBefInfo()
{
    // Deletion is deferred after "ENDE", so a newer box may already hold the slot; only the box's
    // own entry is cleared.
    if (befInfo() == this) befInfo() = nullptr;
}

frmBefInfo& frmBefInfo::load()
{
    if (!befInfo()) befInfo() = new frmBefInfo;
    return *befInfo();
}

frmBefInfo* frmBefInfo::loaded() { return befInfo(); }

void frmBefInfo::setInfo(const QString& text)
{
    lInfo_->setText(text);
    if (text == QLatin1String("ENDE")) {  // exactly: "xENDE" or "ENDE " leave the box open
        // The slot is emptied before the deferred deletion, so a load() in between creates a new
        // box instead of returning the dying one. References already handed out stay valid until
        // the event loop deletes the box.
        befInfo() = nullptr;
        hide();
        deleteLater();
    }
}

// ---- preview window

frmBefundVorschau::frmBefundVorschau()
{
    setObjectName(QStringLiteral("frmBefundVorschau"));
    setWindowTitle(QStringLiteral("Befundvorschau"));
    resize(px(16740), px(8175));
    struct B {
        const char* name;
        const char* caption;
        int x;
    };
    // Every button is 120 pixels wide and starts 124 after the one before (8, 132, 256 and so on),
    // which leaves a gap of 4.
    for (const B& b : {B{"pbBearbeiten", "Befund bearbeiten", 120}, B{"pbKorvadoc", "Anzeige Daten Korvadoc", 1980},
                       B{"pbPatInfo", "Detailinformationen", 3840}, B{"pbCancel", "Abbruch", 5700},
                       B{"pbBefundOK", "Befund OK", 7560}}) {
        auto* p = new QPushButton(QString::fromUtf8(b.caption), this);
        p->setObjectName(QString::fromLatin1(b.name));
        p->setGeometry(px(b.x), px(850), px(1800), px(480));
        p->setEnabled(false);  // until the report is built
    }
    // Shown and enabled by no workflow of this program.
    auto* renew = new QPushButton(QStringLiteral("Befund erneuern"), this);
    renew->setObjectName(QStringLiteral("pbBefunderneuern"));
    renew->setGeometry(px(12180), px(180), px(975), px(435));
    renew->setEnabled(false);
    renew->hide();

    makeLabel(this, "lPatient", "Patient", 120, 180);
    makeLabel(this, "lPNR", "PNR", 120, 420);
    makeLabel(this, "lAUFNAHME", "AUFNAHME", 1020, 420);
    makeLabel(this, "lAZ", "AZ", 2280, 420);
    makeLabel(this, "lStatus", "Status", 5100, 420);
    makeLabel(this, "lValidWER", "ValidWer", 13740, 600);
    makeLabel(this, "lValidStatus", "ValidStatus", 13740, 840);
    makeLabel(this, "lBID", "BID", 13740, 1020);
    makeLabel(this, "lBefundDateiName", "Befunddateiname", 13740, 1260);

    CRVW1_ = new reports::ReportViewer(this);
    CRVW1_->setObjectName(QStringLiteral("CRVW1"));
    CRVW1_->setGeometry(px(120), px(1500), px(16395), px(6315));

    timLoadBefund_ = new QTimer(this);
    timLoadBefund_->setObjectName(QStringLiteral("timLoadBefund"));
    timLoadBefund_->setInterval(500);
    connect(timLoadBefund_, &QTimer::timeout, this, &frmBefundVorschau::timLoadBefund_Timer);
    connect(button("pbBefundOK"), &QPushButton::clicked, this, &frmBefundVorschau::pbBefundOK_Click);
    connect(button("pbCancel"), &QPushButton::clicked, this, &frmBefundVorschau::pbCancel_Click);
    connect(button("pbKorvadoc"), &QPushButton::clicked, this, &frmBefundVorschau::pbKorvadoc_Click);
    // "Befund bearbeiten" and "Detailinformationen" act on windows this program does not have.
}

frmBefundVorschau::~frmBefundVorschau()
{
    if (vorschau() == this) vorschau() = nullptr;
}

frmBefundVorschau& frmBefundVorschau::instance()
{
    if (!vorschau()) vorschau() = new frmBefundVorschau;
    return *vorschau();
}

frmBefundVorschau* frmBefundVorschau::loaded() { return vorschau(); }

// The labels are more than display: the timer handler reads patient and admission number back from
// them, so they are set before the timer starts. A window still loaded is reused and its timer
// restarted.
frmBefundVorschau& frmBefundVorschau::open(const QString& patient, const QString& pnr, const QString& aufnahme, const QString& az)
{
    frmBefundVorschau& w = instance();
    setCaption(w.label("lPatient"), patient);
    setCaption(w.label("lPNR"), pnr);
    setCaption(w.label("lAUFNAHME"), aufnahme);
    setCaption(w.label("lAZ"), az);
    w.timLoadBefund_->start();
    w.show();
    return w;
}

void frmBefundVorschau::registerWithReports()
{
    // The hook looks the window up at each call instead of capturing it, because a closed preview
    // is replaced by a new object.
    reports::setBefundVorschau([](const QString& fileName, const reports::ReportPtr& report) {
        instance().showReport(fileName, report);
    });
    reports::setBringVidierungToFront([] {
        if (frmBefundVorschau* w = loaded(); w && w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
    });
}

// Gives nullptr for an unknown name, and callers use the result unchecked, so names must match
// those set in the constructor.
QLabel* frmBefundVorschau::label(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }
QPushButton* frmBefundVorschau::button(const char* name) const { return findChild<QPushButton*>(QString::fromLatin1(name)); }

void frmBefundVorschau::showReport(const QString& fileName, const reports::ReportPtr& report)
{
    setCaption(label("lBefundDateiName"), fileName);
    report_ = report;
    CRVW1_->setReportSource(report_);
    CRVW1_->ViewReport();
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void frmBefundVorschau::timLoadBefund_Timer()
{
    Proc p("[frmBefundVorschau] Private Sub timLoadBefund_Timer()");
    // The timer repeats every 500 ms, so it is stopped before the work: a long build that lets
    // events through would otherwise be entered again.
    timLoadBefund_->stop();  // one build per opening
    db::Database db1;
    p(1, [&] { db1 = db::Database::open(gDbArt, gDbName, gDbConnect); });
    if (settings::integer("BEFUND_LINDGAU") == 1) {
        bool built = false;
        Proc::Outcome outcome = Proc::Completed;
        p(2, [&] {
            const reports::LindgauBefund& report = service(reports::lindgauBefund(), "LINDGAU_bgrbef_dru");
            QString aufnahme = vb::rtrim(label("lAUFNAHME")->text());
            QString jobnr = QStringLiteral("12345");
            // Output mode 3 with both preview and validation flags at -1: a complete run leaves
            // the header at "WAIT", and the buttons decide its send status. The run writes back
            // admission and job number, hence the local copies.
            outcome = Proc::outcomeOf([&] { report(vb::rtrim(label("lPNR")->text()), aufnahme, jobnr, 0, 0, 3, 0, -1, -1, db1); });
            built = true;
        });
        if (built) {
            setCaption(label("lStatus"), QStringLiteral("Befundvorschau erstellt"));
            for (const char* b : {"pbBearbeiten", "pbBefundOK", "pbCancel", "pbKorvadoc", "pbPatInfo"}) button(b)->setEnabled(true);
            // A document built past an error is not accepted as the finding.
            if (outcome != Proc::Completed) button("pbBefundOK")->setEnabled(false);
        }
    } else {
        platform::MsgBox(QStringLiteral("Keine Befundvorschau möglich !!"));
    }
    // Not set when opening failed in step 1.
    if (db1.isSet()) db1.close();
}

// The build puts the finding's id into lBID; until then the label reads "BID" and the update
// matches no header, unless one has that very id.
void frmBefundVorschau::setSendeStatus(const QString& status)
{
    Proc p("[frmBefundVorschau] Private Sub SetSendeStatus(sStatus As String)", {{"sStatus", status}});
    p(1, [&] {
        db::Database db1 = db::Database::open(gDbArt, gDbName, gDbConnect);
        Module2::DBExecute(QStringLiteral("UPDATE LINDGAUBefundHeader SET SENDESTATUS = ? WHERE BEFUNDID = ?"), db1,
                           {status, vb::rtrim(label("lBID")->text())});
        db1.close();
    });
}

void frmBefundVorschau::pbBefundOK_Click()
{
    setSendeStatus(QStringLiteral("VORSCHAU"));
    // Set before close(), otherwise closeEvent() would overwrite "VORSCHAU" with "VORSCHAUCANCEL".
    closed_ = -1;
    close();
}

void frmBefundVorschau::pbCancel_Click()
{
    setSendeStatus(QStringLiteral("VORSCHAUCANCEL"));
    // Keeps closeEvent() from writing the same status a second time.
    closed_ = -1;
    close();
}

void frmBefundVorschau::pbKorvadoc_Click()
{
    const QDateTime now = clock::now();
    // "SH" plus eight date and six time digits, 16 characters, unique only to the second.
    const QString id = QStringLiteral("SH") + now.toString(QStringLiteral("yyyyMMdd")) + now.toString(QStringLiteral("HHmmss"));
    QString az = modLindgau4dll::compactAZ(vb::rtrim(label("lAZ")->text()));
    if (vb::rtrim(az).isEmpty()) {
        platform::MsgBox(QStringLiteral("AZ  fehlt, keine Anzeige der Korvadoc-Daten möglich"), platform::vbAbortRetryIgnore);
        return;
    }
    Proc p("[frmBefundVorschau] Private Sub pbKorvadoc_Click()");
    p(1, [&] { modLindgau4dll::StartReadBef(id, az, QStringLiteral("S"), QStringLiteral("J")); });
}

void frmBefundVorschau::closeEvent(QCloseEvent* event)
{
    // Still 0 when neither OK nor Abbruch was clicked, for example on closing by the title bar;
    // that counts as a cancel.
    if (closed_ == 0) {
        setSendeStatus(QStringLiteral("VORSCHAUCANCEL"));
        closed_ = -1;
    }
    event->accept();
    // The next opener gets a fresh window.
    if (vorschau() == this) vorschau() = nullptr;
    deleteLater();
}

void frmBefundVorschau::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The viewer keeps its place and follows the window (300 twips right, 200 below).
    CRVW1_->resize(width() - px(300), height() - CRVW1_->y() - px(200));
}
