/*
 * Replaces the logged-on user's password in pcode after checking the old one. The constructor
 * builds three masked fields and a button, then runs Form_Load so the form starts empty.
 * Weiter_Click works through numbered steps: the typed text first, then the database row and the
 * old password, then log, update and clean-up. Two flags steer these steps: one ends them at once,
 * the other skips ahead to the clean-up.
 */
#include "core/frmPasswd.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/frmLogon.h"
#include "core/modPWD.h"
#include "platform/Platform.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace hemora {

namespace {
// Serves all three fields, so the old password is held to the same ten characters as the new one.
// Blanks count towards this limit, while Weiter_Click measures its minimum of four after trimming.
QLineEdit* passwordField(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(10);
    return e;
}
}  // namespace

frmPasswd::frmPasswd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPasswd"));
    setWindowTitle(QStringLiteral("Passwortänderung"));
    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* oldFrame = new QGroupBox(QStringLiteral("Altes Paßwort"), this);
    oldFrame->setObjectName(QStringLiteral("Frame1"));
    auto* oldLayout = new QVBoxLayout(oldFrame);
    text1_ = passwordField(oldFrame, "Text1");
    oldLayout->addWidget(text1_);
    auto* newFrame = new QGroupBox(QStringLiteral("Neues Paßwort"), this);
    newFrame->setObjectName(QStringLiteral("Frame2"));
    auto* newLayout = new QHBoxLayout(newFrame);
    passwd1_ = passwordField(newFrame, "Passwd1");
    passwd2_ = passwordField(newFrame, "Passwd2");
    newLayout->addWidget(passwd1_);
    newLayout->addWidget(passwd2_);
    row->addWidget(oldFrame);
    row->addWidget(newFrame);
    outer->addLayout(row);
    weiter_ = new QPushButton(QStringLiteral("&Paßwort übernehmen"), this);
    weiter_->setObjectName(QStringLiteral("Weiter"));
    weiter_->setDefault(true);
    outer->addWidget(weiter_, 0, Qt::AlignRight);
    // eventFilter sees the focus changes of these fields only through this registration. Enter
    // goes through the button's click, so keyboard and mouse take the same path.
    for (QLineEdit* e : {text1_, passwd1_, passwd2_}) {
        e->installEventFilter(this);
        connect(e, &QLineEdit::returnPressed, weiter_, &QPushButton::click);
    }
    connect(weiter_, &QPushButton::clicked, this, [this] { Weiter_Click(); });
    Form_Load();
}

void frmPasswd::Form_Load()
{
    Proc p("[frmPasswd] Private Sub Form_Load()");
    p(1, [&] { move(1, 1); });
    p(2, [&] {
        text1_->clear();
        passwd1_->clear();
        passwd2_->clear();
    });
    p(3, [&] { Module2::ResetHourglass(this); });
}

// Qt also sends FocusIn when the window becomes active again, so switching away and back empties
// the focused field.
bool frmPasswd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Entering a field again discards what was typed in it.
        const char* handler = watched == text1_ ? "[frmPasswd] Private Sub Text1_GotFocus()"
                              : watched == passwd1_ ? "[frmPasswd] Private Sub Passwd1_GotFocus()"
                                                    : "[frmPasswd] Private Sub Passwd2_GotFocus()";
        Proc p(handler);
        // The cast relies on the constructor installing this filter on line edits only.
        p(1, [&] { static_cast<QLineEdit*>(watched)->clear(); });
    }
    return QWidget::eventFilter(watched, event);
}

void frmPasswd::closeWindow()
{
    // Inside an MDI area the parent is the subwindow, which has to be closed along with the form.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}

void frmPasswd::Weiter_Click()
{
    Proc p("[frmPasswd] Private Sub Weiter_Click()");
    // Once true, every later step is skipped, step 10 included, so the form keeps the state in
    // which the branch left it.
    bool done = false;
    auto step = [&](int n, auto&& body) {
        if (!done) p(n, body);
    };
    const QString oldTyped = text1_->text();
    const QString new1 = passwd1_->text();
    const QString new2 = passwd2_->text();
    db::Database db;
    db::Recordset rs;
    // An empty old password acts as cancel: the form closes without a message and before any
    // database access.
    step(1, [&] {
        if (!oldTyped.isEmpty()) return;
        closeWindow();
        done = true;
    });
    step(3, [&] {
        // The stored password is the new one without blanks at both ends, so that is what must
        // have four characters: a password of blanks would be stored empty.
        if (hemora::vb::trim(new1).size() >= 4 && hemora::vb::trim(new2).size() >= 4) return;
        platform::MsgBox(QStringLiteral("Die beiden Passwörter müssen mindestens 4 Zeichen lang sein!"), platform::vbOKOnly, ProgramTitle());
        done = true;
    });
    // The untrimmed texts are compared, so "abcd" and "abcd " differ although both pass the length
    // check. The old password is not cleared here.
    step(4, [&] {
        if (new1 == new2) return;
        platform::MsgBox(QStringLiteral("Die neuen Passwörter sind ungleich!"), platform::vbOKOnly, ProgramTitle());
        passwd1_->clear();
        passwd2_->clear();
        passwd1_->setFocus();
        done = true;
    });
    // Unlike done, this skips only the log and the update; step 10 still closes the connection,
    // clears the fields and closes the window.
    bool finish = false;
    step(5, [&] {
        db = db::Database::open(gDbArt, gDbName, gDbConnect);
        rs = db.query(QStringLiteral("select * from pcode where CODE = ?"), {gUserCode});
    });
    step(6, [&] {
        if (!rs.isEOF()) return;
        platform::MsgBox(QStringLiteral("Ganz Fatal die G_usr-Nr nicht gefunden"), platform::vbOKOnly, ProgramTitle());
        finish = true;
    });
    step(7, [&] {
        if (finish) return;
        if (modPWD::Verify(oldTyped, rs.text(QStringLiteral("passwort")), rs.text(QStringLiteral("PWDV"))) != modPWD::Match::No) return;
        platform::MsgBox(QStringLiteral("Das alte Passwort stimmt nicht!"), platform::vbOKOnly, ProgramTitle());
        finish = true;
    });
    step(8, [&] {
        if (finish) return;
        const QDateTime now = clock::now();
        // The line goes in ahead of the update, so it marks a change that passed the checks, not
        // one already stored.
        appendAnsi(platform::ProgramFile(QStringLiteral("PWD.LOG")), now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ")
                                                                      + now.toString(QStringLiteral("h:mm:ss")) + QLatin1Char(' ')
                                                                      + gUserCode + QStringLiteral("\r\n"));
    });
    step(9, [&] {
        if (finish) return;
        // Hash and scheme name are written in one statement because Verify reads them as a pair.
        Module2::DBExecute(QStringLiteral("update pcode set passwort = ?, PWDV = ? where CODE = ?"), db,
                           {modPWD::HashPassword(new1), QString::fromLatin1(modPWD::kHashScheme), gUserCode});
    });
    step(10, [&] {
        if (db.isSet() && db.isOpen()) db.close();
        text1_->clear();
        passwd1_->clear();
        passwd2_->clear();
        closeWindow();
    });
}

}  // namespace hemora
