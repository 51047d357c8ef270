/*
 * Holds the program behind a password prompt by keeping one dialog object for repeated use.
 * request fills in the names, hides the main window and returns at once; the outcome shows only in
 * which window is visible afterwards. Command1_Click compares the typed text with the row of
 * gUserCode, using the connection that Form_Load opened. The count of wrong attempts lives in the
 * dialog, survives a repeated request and goes back to 0 on the right password.
 */
#include "core/frm_Short_Login.h"
#include "core/ScreenRegistry.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/frmLogon.h"
#include "core/modPWD.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace hemora {

namespace {
// A QPointer turns null when the dialog is deleted, so request then builds a new one instead of
// using a dangling pointer.
QPointer<frm_Short_Login> g_dialog;

// The font is taken by value, so the caller's font stays unchanged.
QFont sized(QFont f, double points, bool bold)
{
    f.setFamily(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
}  // namespace

frm_Short_Login* frm_Short_Login::loaded() { return g_dialog.data(); }

// Form_Load runs only for a newly built dialog. A second request while the prompt is open
// therefore changes the names but gives no fresh attempts.
frm_Short_Login* frm_Short_Login::request(const QString& displayName, const QString& logonName)
{
    if (!g_dialog) {
        g_dialog = new frm_Short_Login;
        g_dialog->Form_Load();
    }
    g_dialog->label2_->setText(displayName);
    g_dialog->label4_->setText(logonName);
    if (QMainWindow* main = menus::mainWindow()) main->hide();
    g_dialog->show();
    g_dialog->raise();
    g_dialog->activateWindow();
    return g_dialog.data();
}

frm_Short_Login::frm_Short_Login() : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_Short_Login"));
    setWindowTitle(QStringLiteral("Loginkontrolle"));
    // The object has to outlive its use, because request shows the same one again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFont(sized(font(), 13.5, true));
    auto* layout = new QVBoxLayout(this);
    label1_ = new QLabel(QStringLiteral("Angemeldet ist der Anwender:"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setFont(sized(font(), 8.25, false));
    label2_ = new QLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setFont(sized(font(), 12, true));
    label3_ = new QLabel(QStringLiteral("Bitte geben Sie zur Kontrolle Ihr Passwort ein:"), this);
    label3_->setObjectName(QStringLiteral("Label3"));
    label3_->setFont(sized(font(), 8.25, false));
    text1_ = new QLineEdit(this);
    text1_->setObjectName(QStringLiteral("Text1"));
    text1_->setFont(sized(font(), 12, true));
    text1_->setEchoMode(QLineEdit::Password);
    text1_->setToolTip(QStringLiteral("Sie haben maximal drei Fehlversuche. Bitte beachten Sie die GROSS- und kleinschreibung!"));
    label4_ = new QLabel(this);
    label4_->setObjectName(QStringLiteral("Label4"));
    // This label is never meant to be seen; it carries the log-on name from request to
    // Command1_Click.
    label4_->setVisible(false);
    command1_ = new QPushButton(QStringLiteral("Weiter"), this);
    command1_->setObjectName(QStringLiteral("Command1"));
    command1_->setDefault(true);
    screens::greenButton(command1_);
    layout->addWidget(label1_);
    layout->addWidget(label2_);
    layout->addWidget(label3_);
    layout->addWidget(text1_);
    layout->addWidget(label4_);
    layout->addWidget(command1_, 0, Qt::AlignRight);
    connect(text1_, &QLineEdit::returnPressed, command1_, &QPushButton::click);
    connect(command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

frm_Short_Login::~frm_Short_Login() = default;

void frm_Short_Login::Form_Load()
{
    Proc p("[frm_Short_Login] Private Sub Form_Load()");
    p(1, [&] {
        if (QMainWindow* main = menus::mainWindow()) main->hide();
    });
    p(2, [&] { move(1, 1); });
    p(3, [&] { failed_ = 0; });
    // The connection stays open as a member, so each attempt queries it without opening a new one.
    p(4, [&] { db_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(5, [&] { text1_->clear(); });
}

void frm_Short_Login::closeEvent(QCloseEvent* event)
{
    // The main window is hidden behind this dialog: leaving it without the password would leave
    // the program without a check and without a window.
    event->ignore();
}

void frm_Short_Login::Command1_Click()
{
    Proc p("[frm_Short_Login] Private Sub Command1_Click()");
    QString shownName;
    bool compare = true;
    p(1, [&] { shownName = hemora::vb::trim(label2_->text()); });
    // Without a log-on name the password comparison is left out and only the count in step 7 is
    // looked at.
    p(2, [&] { compare = !label4_->text().isEmpty(); });
    if (compare) {
        QString typed;
        bool empty = false;
        p(3, [&] { Module2::SetHourglass(this); });
        p(4, [&] {
            // Blanks at both ends are dropped, so an entry of blanks counts as empty: it brings a
            // message but no failed attempt.
            typed = hemora::vb::trim(text1_->text());
            if (!typed.isEmpty()) return;
            empty = true;
            platform::MsgBox(QStringLiteral("Sie müssen ein Passwort eingeben!"), platform::vbOKOnly, ProgramTitle());
        });
        p(5, [&] {
            if (empty) return;
            // The row is chosen by gUserCode; the names shown in the dialog play no part in the
            // check.
            db::Recordset rs = db_.query(QStringLiteral("select passwort, PWDV from pcode where CODE = ? and aktiv = -1"), {gUserCode});
            if (rs.isEOF()) return;  // a deactivated user neither passes nor counts
            if (modPWD::Verify(typed, rs.text(QStringLiteral("passwort")), rs.text(QStringLiteral("PWDV"))) != modPWD::Match::No) {
                text1_->clear();
                // hide is needed here because closeEvent refuses every close.
                hide();
                if (QMainWindow* main = menus::mainWindow()) main->show();
                failed_ = 0;
                return;
            }
            // The hourglass goes before the message appears, since the user has to answer it; step
            // 6 resets it for the other paths.
            Module2::ResetHourglass(this);
            ++failed_;
            platform::MsgBox(QStringLiteral("Das Passwort stimmt nicht zum angemeldeten Anwender\n\r\n\r"
                                            "Geben Sie das für den Anwender richtige Passwort ein!\n\r"
                                            "Bitte beachten Sie die GROSS und kleinschreibung!\n\r"),
                             platform::vbExclamation, ProgramTitle());
            text1_->clear();
            text1_->setFocus();
        });
        p(6, [&] { Module2::ResetHourglass(this); });
    }
    // Runs after each click. Wrong attempts 1 and 2 leave here; the third makes failed_ 3, which
    // writes the log entry and ends the program.
    p(7, [&] {
        if (failed_ < 3) return;
        const QDateTime now = clock::now();
        appendAnsi(localPath(platform::ProgramFolder() + gLogError),
                   now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("h:mm:ss"))
                       + QLatin1Char(' ') + QString::number(LoadedWindowCount() + 1) + QStringLiteral("\r\n\tDREI UNGÜLTIGE LOGINKONTROLLEN VON: ")
                       + shownName + QStringLiteral("\r\n\tS T A R T   ") + ProgramTitle() + QStringLiteral("\r\n"));
        programm_ende(1);
    });
}

void frm_Short_Login::programm_ende(short n)
{
    Proc p("[frm_Short_Login] Private Sub programm_ende(n As Integer)", {{"n", static_cast<int>(n)}});
    // The message has to come before the termination, while there is still a program to show it.
    p(1, [&] { platform::MsgBox(QStringLiteral("Das Programm wird nun nach drei Fehleingaben des Passworts beendet"), platform::vbOKOnly, ProgramTitle()); });
    p(2, [&] { ErrDesk::instance().terminateProgram(); });
}

}  // namespace hemora
