#include "core/frmLogon.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Module10_locks.h"
#include "core/Module10_rights.h"
#include "core/Module2.h"
#include "core/Module3.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/VbStrings.h"
#include "core/modPWD.h"
#include "core/mod_extratests.h"
#include "platform/Instances.h"
#include "platform/Platform.h"
#include "platform/Registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#if defined(Q_OS_WIN)
#include <cstdlib>
#define HEMORA_ENVIRON _environ
#else
extern char** environ;
#define HEMORA_ENVIRON environ
#endif

namespace hemora {

namespace {

std::function<int()>& instanceCounter()
{
    static std::function<int()> f;
    return f;
}
std::function<bool(db::Database&, bool)>& dailyRunSlot()
{
    static std::function<bool(db::Database&, bool)> f;
    return f;
}

// Brings the site database to the program's schema right after it is opened. Returns the refusal
// of a database newer than the program ("" otherwise); any other failure is raised. `left` names
// the identity indexes its rows keep from being made, with the keys held twice.
QString bringSchemaUpToDate(db::Database& db, QString& left)
{
    try {
        QStringList named;
        for (const auto& [name, duplicates] : db.upgradeSchema(schema::site()))
            named << db.identityIndexLeft(schema::site(), name, duplicates);
        left = named.join(QLatin1Char('\n'));
    } catch (const HemoraError& e) {
        if (e.number() == err::CannotOpenDb) return e.description();
        throw;
    }
    return QString();
}

// The terminal-server client's name, from the first environment entry that starts with
// "CLIENTNAME=" exactly; "" when there is none.
QString clientName()
{
    for (char** e = HEMORA_ENVIRON; e && *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        if (entry.left(11) == QLatin1String("CLIENTNAME=")) return hemora::vb::trim(entry.mid(11));
    }
    return QString();
}

const char* const kWorkingMenus[] = {"Konserven", "Analysen", "PATIENT", "Routinen"};

}  // namespace

QString ProgramTitle() { return QStringLiteral("Hemora"); }

int LoadedWindowCount()
{
    QMainWindow* main = menus::mainWindow();
    if (!main) return 0;
    int n = 1;
    if (auto* area = main->findChild<QMdiArea*>()) n += static_cast<int>(area->subWindowList().size());
    return n;
}

void frmLogon::setInstanceCounter(std::function<int()> counter) { instanceCounter() = std::move(counter); }
void frmLogon::setDailyRunCheck(std::function<bool(db::Database&, bool)> check) { dailyRunSlot() = std::move(check); }
const std::function<bool(db::Database&, bool)>& frmLogon::dailyRunCheck() { return dailyRunSlot(); }

frmLogon::frmLogon(MDIForm1& main) : main_(main)
{
    setObjectName(QStringLiteral("frmLogon"));
    setWindowTitle(QStringLiteral("Hemora - Zutrittskontrolle"));

    auto* outer = new QVBoxLayout(this);
    frame3_ = new QGroupBox(this);
    frame3_->setObjectName(QStringLiteral("Frame3"));
    auto* l3 = new QVBoxLayout(frame3_);
    label1_ = new QLabel(QStringLiteral("Hemora"), frame3_);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont big = label1_->font();
    big.setPointSize(24);
    big.setBold(true);
    label1_->setFont(big);
    label1_->setAlignment(Qt::AlignCenter);
    l3->addWidget(label1_);
    outer->addWidget(frame3_);

    frame2_ = new QGroupBox(this);
    frame2_->setObjectName(QStringLiteral("Frame2"));
    auto* l2 = new QGridLayout(frame2_);
    label6_ = new QLabel(frame2_);
    label6_->setObjectName(QStringLiteral("Label6"));
    QFont bold = label6_->font();
    bold.setBold(true);
    label6_->setFont(bold);
    label6_->setAlignment(Qt::AlignCenter);
    label3_ = new QLabel(frame2_);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setAlignment(Qt::AlignCenter);
    label7_ = new QLabel(frame2_);
    label7_->setObjectName(QStringLiteral("Label7"));
    label7_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label8_ = new QLabel(frame2_);
    label8_->setObjectName(QStringLiteral("Label8"));
    label8_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Empty until the header step fills them (no placeholder shows behind an early refusal); each
    // keeps its line's height, so the band does not grow under the pointer when they are filled.
    for (QLabel* l : {label6_, label3_, label7_, label8_}) l->setMinimumHeight(l->fontMetrics().height());
    l2->addWidget(label6_, 0, 0, 1, 2);
    l2->addWidget(label3_, 1, 0, 1, 2);
    l2->addWidget(label7_, 2, 0);
    l2->addWidget(label8_, 2, 1);
    outer->addWidget(frame2_);

    frame1_ = new QGroupBox(QStringLiteral("Anwenderidentifikation"), this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    auto* l1 = new QGridLayout(frame1_);
    label4_ = new QLabel(QStringLiteral("Name:"), frame1_);
    label4_->setObjectName(QStringLiteral("Label4"));
    text1_ = new QLineEdit(frame1_);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setMaxLength(20);
    label5_ = new QLabel(QStringLiteral("Paßwort:"), frame1_);
    label5_->setObjectName(QStringLiteral("Label5"));
    text2_ = new QLineEdit(frame1_);
    text2_->setObjectName(QStringLiteral("Text2"));
    text2_->setMaxLength(10);
    text2_->setEchoMode(QLineEdit::Password);
    label4_->setBuddy(text1_);
    label5_->setBuddy(text2_);
    command1_ = new QPushButton(QStringLiteral("&Weiter"), frame1_);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setDefault(true);
    command1_->setAutoDefault(true);
    l1->addWidget(label4_, 0, 0);
    l1->addWidget(text1_, 0, 1);
    l1->addWidget(label5_, 1, 0);
    l1->addWidget(text2_, 1, 1);
    l1->addWidget(command1_, 2, 1, Qt::AlignRight);
    outer->addWidget(frame1_);
    setTabOrder(text1_, text2_);
    setTabOrder(text2_, command1_);

    // Enter in either box presses the default button.
    connect(text1_, &QLineEdit::returnPressed, command1_, &QPushButton::click);
    connect(text2_, &QLineEdit::returnPressed, command1_, &QPushButton::click);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
    text1_->installEventFilter(this);
    text2_->installEventFilter(this);

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(250);
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

frmLogon::~frmLogon() = default;

frmLogon* frmLogon::Load(MDIForm1& main)
{
    auto* form = new frmLogon(main);
    QMdiSubWindow* sub = main.mdiArea()->addSubWindow(form, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                                                  | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    sub->setObjectName(QStringLiteral("frmLogon_window"));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->adjustSize();
    sub->setFixedSize(sub->sizeHint().expandedTo(QSize(520, 420)));
    sub->show();
    form->Form_Load();
    return form;
}

bool frmLogon::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == text1_) Text1_GotFocus();
        else if (watched == text2_) Text2_GotFocus();
    } else if (event->type() == QEvent::FocusOut) {
        if (watched == text1_) Text1_LostFocus();
        else if (watched == text2_) Text2_LostFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void frmLogon::closeEvent(QCloseEvent* event)
{
    // The close reasons: 0 the user's close box, 1 the program, 4 the main window closing.
    const short reason = closingByProgram_ ? 1 : main_.closingChildren() ? 4 : 0;
    short cancel = 0;
    Form_QueryUnload(cancel, reason);
    if (cancel) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
}

void frmLogon::hideWorkingMenus()
{
    for (const char* name : kWorkingMenus)
        if (QAction* a = menus::item(QString::fromLatin1(name))) a->setVisible(false);
}

void frmLogon::Form_Load()
{
    Proc p("[frmLogon] Private Sub Form_Load()");
    // Nobody is logged on yet: a box of the start (another program too many, no database) stands
    // over a bar without the working menus.
    hideWorkingMenus();
    QString firstEntry;
    bool stop = false;
    p(2, [&] {
        gWorkstation = clientName();
        if (hemora::vb::trim(gWorkstation).isEmpty() || gWorkstation == QLatin1String("Console"))
            gWorkstation = Module3::RegGetString(Module3::HKEY_LOCAL_MACHINE,
                                                 QStringLiteral("SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ActiveComputerName"),
                                                 QStringLiteral("ComputerName"));
    });
    platform::DoEvents();
    p(3, [&] { Module3::ReadStartupSettings(firstEntry); });
    p(4, [&] {
        if (firstEntry == QLatin1String(".")) return;
        // Without the workstation's registry file the path below is empty: say first which file it was.
        if (const QString fault = platform::MachineRegistryFault(); !fault.isEmpty())
            platform::MsgBox(fault, platform::vbExclamation, ProgramTitle());
        platform::MsgBox(QStringLiteral("Die Verbindung zu den Dateien am Server (Pfad ") + gReportPath
                             + QStringLiteral(") ist nicht vorhanden! Bitte verständigen Sie Ihre EDV!"),
                         platform::vbExclamation, ProgramTitle());
        hideWorkingMenus();
        form_ende();
        stop = true;
    });
    if (stop) return;
    p(5, [&] { Module10::syspara_defaults(); });
    platform::DoEvents();
    // The program works only on a database of its own schema version: an older one is upgraded here,
    // a newer one, or one whose upgrade failed, ends the start-up.
    bool upToDate = false;
    QString refusal, indexesLeft;
    p(6, [&] {
        db_ = db::Database::open(gDbArt, gDbName, gDbConnect);
        refusal = bringSchemaUpToDate(db_, indexesLeft);
        upToDate = refusal.isEmpty();
    });
    // Rows held twice keep an identity index from being made: the program works on, each write
    // checking under its key lock, but the site must clear them.
    if (upToDate && !indexesLeft.isEmpty())
        platform::MsgBox(QStringLiteral("Eindeutiger Index fehlt, weil gültige Zeilen doppelt stehen:\n") + indexesLeft +
                             QStringLiteral("\nBitte verständigen Sie Ihre EDV, damit die doppelten Zeilen bereinigt werden."),
                         platform::vbExclamation, ProgramTitle());
    if (db_.isOpen() && !upToDate) {
        if (refusal.isEmpty())
            refusal = QStringLiteral("Die Datenbank konnte nicht auf die Version %1 dieses Programms gebracht werden.")
                          .arg(schema::site().version());
        platform::MsgBox(refusal, platform::vbCritical, ProgramTitle());
        hideWorkingMenus();
        form_ende();
        return;
    }
    p(7, [&] {
        Module10::LoadSettings(db_);  // syspara_lesen, then LoadASTMSettings, on one read of syspara
        if (settings::integer(QStringLiteral("EXTRATESTS")) != 0) mod_extratests::LoadExtratestDefinition(db_);
    });
    platform::DoEvents();
    p(8, [&] {
        gAppWindowCount = 0;
        gAppWindowCount = static_cast<short>(instanceCounter() ? instanceCounter()() : platform::CountProgramInstances());
        const short limit = settings::integer(QStringLiteral("MAX_HEMORA"));
        if (gAppWindowCount > limit) {
            platform::MsgBox(QStringLiteral("Die Anzahl der Hemora-Anwendungen von ") + QString::number(limit)
                                 + QStringLiteral(" wurde überschritten. Bitte schließen Sie zuerst eine andere Hemora-Anwendung um Hemora für Sie wieder neu zu starten."),
                             platform::vbExclamation, ProgramTitle());
            programm_ende();
        }
    });
    p(9, [&] {
        if (settings::integer(QStringLiteral("CHECK_SYSDATE_FORMAT")) != 1) return;
        const QDate today = clock::now().date();
        if (platform::FormatDate(today, platform::ShortDateFormat()) != today.toString(QStringLiteral("dd.MM.yyyy")))
            platform::MsgBox(QStringLiteral("Achtung Datumsformat ihres Computers entspricht nicht den notwendigen Hemora-Einstellungen\r\n"
                                            "Korrektes Format ist DD.MM.YYYY"),
                             platform::vbInformation, QStringLiteral("HEMORA"));
    });
    p(10, [&] {
        const QString patData = QDir(platform::ProgramFolder()).filePath(QStringLiteral("pat_data.exe"));
        if (QFileInfo(patData).isFile()) settings::setText(QStringLiteral("PAT_DATA_PROGRAM"), QDir::toNativeSeparators(patData));
    });
    p(11, [&] {
        if (hemora::vb::rtrim(gWorkstation).isEmpty()) gWorkstation = platform::ComputerName();
    });
    p(12, [&] { timer1_->start(); });
}

void frmLogon::Timer1_Timer()
{
    Proc p("[frmLogon] Private Sub Timer1_Timer()");
    db::Recordset rs;
    p(1, [&] { hideWorkingMenus(); });
    p(2, [&] {
        label1_->setText(ProgramTitle());
        text1_->clear();
        text2_->clear();
    });
    p(3, [&] {
        if (hemora::vb::trim(gDbName).isEmpty()) gDbName.clear();
        gDbConnectCopy = gDbConnect;
        gDbNameCopy = gDbName;
    });
    p(4, [&] {
        rs = db_.query(QStringLiteral("select INSTNAME,ABTEILUNG,GESLEITER,ABTLEITER from whoami where aktiv = -1"));
    });
    p(5, [&] {
        label3_->clear();
        label6_->clear();
        label7_->clear();
        label8_->clear();
    });
    bool stop = false;
    p(6, [&] {
        if (rs.isEOF()) {
            platform::MsgBox(QStringLiteral("Keine aktive Eintragung in der Tabelle WHOAMI!!"), platform::vbExclamation, ProgramTitle());
            timer1_->stop();
            form_ende();
            stop = true;
            return;
        }
        auto fill = [&](QLabel* label, const char* column) {
            const QString name = QString::fromLatin1(column);
            if (!rs.isNull(name)) label->setText(hemora::vb::trim(rs.text(name)));
        };
        fill(label6_, "INSTNAME");
        fill(label3_, "ABTEILUNG");
        fill(label7_, "GESLEITER");
        fill(label8_, "ABTLEITER");
        gInstName = label6_->text();
        gDeptName = label3_->text();
    });
    if (stop) return;
    p(7, [&] { timer1_->stop(); });
}

void frmLogon::form_ende()
{
    Proc p("[frmLogon] Private Sub form_ende()");
    p(1, [&] {
        if (db_.isOpen()) db_.close();
        db_ = db::Database();
    });
    p(2, [&] {
        closingByProgram_ = true;
        timer1_->stop();
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
        else close();
    });
}

void frmLogon::programm_ende()
{
    Proc p("[frmLogon] Private Sub programm_ende()");
    p(1, [&] { ErrDesk::instance().terminateProgram(); });
}

void frmLogon::Form_QueryUnload(short& Cancel, short UnloadMode)
{
    Proc p("[frmLogon] Private Sub Form_QueryUnload(Cancel As Integer, UnloadMode As Integer)",
           {{"Cancel", static_cast<int>(Cancel)}, {"UnloadMode", static_cast<int>(UnloadMode)}});
    p(1, [&] {
        if (UnloadMode == 0) programm_ende();
    });
}

void frmLogon::Text1_GotFocus()
{
    Proc p("[frmLogon] Private Sub Text1_GotFocus()");
    p(1, [&] { text1_->setSelection(0, static_cast<int>(text1_->text().size())); });
}

void frmLogon::Text1_LostFocus()
{
    Proc p("[frmLogon] Private Sub Text1_LostFocus()");
    p(1, [&] { text1_->setText(hemora::vb::trim(text1_->text()).toUpper()); });
}

void frmLogon::Text2_GotFocus()
{
    Proc p("[frmLogon] Private Sub Text2_GotFocus()");
    p(1, [&] { text2_->setSelection(0, static_cast<int>(text2_->text().size())); });
}

void frmLogon::Text2_LostFocus()
{
    Proc p("[frmLogon] Private Sub Text2_LostFocus()");
    p(1, [&] { heldPassword_.clear(); });
}

}  // namespace hemora
