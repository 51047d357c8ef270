/*
 * Puts up a red confirmation dialog for taking a unit back into free stock and hands the answer
 * over in a label owned by the caller. The label starts at "0". WEITER checks the reason and the
 * password of the logged-on user, appends the take-back to RET_K.LOG and only then writes "1";
 * ABBRECHEN writes "0". The answer is in the label alone: WEITER also closes with accept() when
 * the check has failed.
 */
#include "units/Frm_Att_Kons_Retour.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "core/modPWD.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hemora;
using hemora::vb::trim;

namespace {

QLabel* retourLabel(const char* name, const QString& caption, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

}  // namespace

// The three texts are copied, but flag and db are kept as pointer and reference and used again by
// the button handlers, so both must outlive the dialog.
Frm_Att_Kons_Retour::Frm_Att_Kons_Retour(const QString& knr, const QString& bart, const QString& name, QLabel* flag,
                                         db::Database& db, QWidget* parent)
    : QDialog(parent), knr_(knr), bart_(bart), name_(name), flag_(flag), db_(db)
{
    setObjectName(QStringLiteral("Frm_Att_Kons_Retour"));
    setWindowTitle(QStringLiteral("Achtung Konserven Retournahme"));
    // Modal: while it is open the issue screen takes no input, so the panel cannot move to
    // another unit under the confirmation.
    setModal(true);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QDialog#Frm_Att_Kons_Retour { background-color: #FF0000; } "
                                 "QDialog#Frm_Att_Kons_Retour QLabel { font-size: 16pt; font-weight: bold; } "
                                 "QPushButton#Command2 { background-color: #00C000; font-weight: bold; }"));
    Label1_ = retourLabel("Label1", QStringLiteral("Die Konserve mit der Nummer:"), this);
    Label2_ = retourLabel("Label2", knr, this);
    Label3_ = retourLabel("Label3", QStringLiteral("Der Blutart:"), this);
    Label4_ = retourLabel("Label4", bart, this);
    Label5_ = retourLabel("Label5", QStringLiteral("Für den Patienten:"), this);
    Label6_ = retourLabel("Label6", name, this);
    Label7_ = retourLabel("Label7", QStringLiteral("Soll in den freien Bestand zurückgenommen werden."), this);
    Label8_ = retourLabel("Label8", QStringLiteral("Begründung:"), this);
    Combo1_ = new QComboBox(this);
    Combo1_->setObjectName(QStringLiteral("Combo1"));
    Combo1_->setEditable(true);
    Combo1_->setInsertPolicy(QComboBox::NoInsert);
    Label9_ = retourLabel("Label9", QStringLiteral("Bitte geben Sie Ihr Passwort ein:"), this);
    Text1_ = new QLineEdit(this);
    Text1_->setObjectName(QStringLiteral("Text1"));
    Text1_->setEchoMode(QLineEdit::Password);
    Command2_ = new QPushButton(QStringLiteral("WEITER"), this);
    Command2_->setObjectName(QStringLiteral("Command2"));
    // In a dialog Qt makes push buttons auto-default; switched off for both, so Enter in the
    // reason or password field presses neither.
    Command2_->setAutoDefault(false);
    Command1_ = new QPushButton(QStringLiteral("ABBRECHEN"), this);
    Command1_->setObjectName(QStringLiteral("Command1"));
    Command1_->setAutoDefault(false);

    auto* g = new QGridLayout(this);
    g->addWidget(Label1_, 0, 0);
    g->addWidget(Label2_, 0, 1);
    g->addWidget(Label3_, 1, 0);
    g->addWidget(Label4_, 1, 1);
    g->addWidget(Label5_, 2, 0);
    g->addWidget(Label6_, 2, 1);
    g->addWidget(Label7_, 3, 0, 1, 2);
    g->addWidget(Label8_, 4, 0);
    g->addWidget(Combo1_, 4, 1);
    g->addWidget(Label9_, 5, 0);
    g->addWidget(Text1_, 5, 1);
    g->addWidget(Command2_, 6, 0);
    g->addWidget(Command1_, 6, 1);
    connect(Command2_, &QPushButton::clicked, this, [this] { guarded("Frm_Att_Kons_Retour", "Command2_Click", [this] { Command2_Click(); }); });
    connect(Command1_, &QPushButton::clicked, this, [this] { guarded("Frm_Att_Kons_Retour", "Command1_Click", [this] { Command1_Click(); }); });

    // Load.
    Combo1_->clear();
    Combo1_->addItem(QStringLiteral("Notfall"));
    Combo1_->addItem(QStringLiteral("Retournahme da nicht benötigt"));
    // An empty combo box selects the first entry added to it. Taking the selection and the text
    // away makes the user choose or type a reason, since Command2_Click does not confirm an empty
    // one.
    Combo1_->setCurrentIndex(-1);
    Combo1_->setEditText(QString());
    // Set before the user can act: Escape or the window frame closes the dialog without running
    // either click handler, and the answer must then still be "0".
    flag_->setText(QStringLiteral("0"));
    raise();
}

void Frm_Att_Kons_Retour::Command2_Click()
{
    // The password is never a parameter of the protocol.
    Proc p("[Frm_Att_Kons_Retour] Private Sub Command2_Click()");
    const QString reason = trim(Combo1_->currentText());
    const QString typed = trim(Text1_->text());
    // Emptied as soon as it is read, so the password does not stay in the field whichever way the
    // check ends.
    Text1_->clear();
    bool confirmed = false;
    p(1, [&] {
        // This return leaves only the step, not the method: confirmed stays false and control goes
        // on to the closing lines. The same holds for a user without an active pcode row.
        if (reason.isEmpty() || typed.isEmpty()) return;
        const db::Recordset rs = db_.query(QStringLiteral("select passwort, PWDV from pcode where CODE = ? and aktiv = -1"), {gUserCode});
        if (rs.isEOF()) return;
        confirmed = modPWD::Verify(typed, rs.text(QStringLiteral("passwort")), rs.text(QStringLiteral("PWDV"))) != modPWD::Match::No;
    });
    // Confirmed only once its log lines stand.
    p(2, [&] {
        if (!confirmed) return;
        const QDateTime now = clock::now();
        // One entry is two lines: the date and time, then number, product, patient name and reason
        // separated by blanks. The hour has no leading zero, so seven minutes past nine is written
        // 9:07:00.
        appendAnsi(platform::ProgramFile(QStringLiteral("RET_K.LOG")),
                   now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("H:mm:ss")) +
                       QStringLiteral("\r\n") + trim(knr_) + QLatin1Char(' ') + trim(bart_) + QLatin1Char(' ') + trim(name_) +
                       QLatin1Char(' ') + reason + QStringLiteral("\r\n"));
        // Must stay behind the append: an exception while writing the log skips this line, and the
        // take-back is not confirmed.
        flag_->setText(QStringLiteral("1"));
    });
    // Puts the answer back to "0" when a step did not complete, even if "1" had already been
    // written.
    if (p.outcome() != Proc::Completed) flag_->setText(QStringLiteral("0"));
    else if (!confirmed) flag_->setText(QStringLiteral("0"));
    accept();
}

void Frm_Att_Kons_Retour::Command1_Click()
{
    flag_->setText(QStringLiteral("0"));
    reject();
}
