/*
 * Builds three small windows that take a date or a date range and hand it to the HMLOCREP_1 list
 * functions. registerListWindows gives the screen registry a create and an opened hook for each
 * window; Form_Load runs from the opened hook, not from the constructor, because it moves the
 * window and needs the frame around it. The windows differ in how they treat the text: the day
 * overview passes it on with trailing blanks cut, the donor list checks it on the button press,
 * and the validation list checks each field as the focus leaves it. The print buttons are disabled
 * while their list is produced.
 */
#include "reports/ListWindows.h"

#include "core/Clock.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_daylists.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace hemora::reports {

namespace {

QString today() { return clock::today().toString(QStringLiteral("dd.MM.yyyy")); }

// A child window places itself at the top left corner of the main window.
void toTopLeft(QWidget* w)
{
    // Inside an MDI area the parent is the QMdiSubWindow frame, and that frame has to move; moving
    // w itself would shift the content within its frame. The else branch serves a window shown on
    // its own.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->move(0, 0);
    else w->move(0, 0);
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* edit(const char* name, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // A maxLength of 0 means no limit of its own, so Qt's default stays. The windows that pass 10
    // allow exactly one date such as 05.03.2024.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

QPushButton* button(const char* name, const QString& text, QWidget* parent, bool green = false)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (green) hemora::screens::greenButton(b);
    return b;
}

}  // namespace

// ---- Day overview ------------------------------------------------------------------------------

frmdaylist::frmdaylist(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Tagesübersicht"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label("Label1", QStringLiteral("Datum (TT.MM.JJJJ)"), this), 0, 0);
    txt_datum_ = edit("txt_datum", 0, this);
    grid->addWidget(txt_datum_, 0, 1);
    pbStart_ = button("pbStart", QStringLiteral("&Start Ausgabe"), this);
    grid->addWidget(pbStart_, 1, 1);
    // 4000 x 2400 twips.
    resize(267, 160);
    connect(pbStart_, &QPushButton::clicked, this, [this] { pbStart_Click(); });
}

void frmdaylist::Form_Load()
{
    toTopLeft(this);
    // Form_Load sets the date rather than the constructor, so the field shows the day on which the
    // window was opened.
    txt_datum_->setText(today());
}

void frmdaylist::pbStart_Click()
{
    // Disabled for the length of the call, so a second click cannot start another run if the print
    // handles events meanwhile.
    pbStart_->setEnabled(false);
    HMLOCREP_1::PrintDaylist(0, vb::rtrim(txt_datum_->text()));
    pbStart_->setEnabled(true);
}

// ---- Autologous-blood donor list ---------------------------------------------------------------

FrmEBDruck::FrmEBDruck(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Eigenblut Ausdruck"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    setFont(f);
    auto* grid = new QGridLayout(this);
    grid->addWidget(label("Label1", QStringLiteral("Ausdruck für das Abnahmedatum:"), this), 0, 0);
    Text1_ = edit("Text1", 10, this);
    grid->addWidget(Text1_, 0, 1);
    Command2_ = button("Command2", QStringLiteral("Ausdruck starten"), this, true);
    grid->addWidget(Command2_, 1, 0, 1, 2);
    connect(Command2_, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void FrmEBDruck::Form_Load()
{
    Proc p("[FrmEBDruck] Private Sub Form_Load()");
    p(1, [&] { toTopLeft(this); });
}

void FrmEBDruck::Command2_Click()
{
    Proc p("[FrmEBDruck] Private Sub Command2_Click()");
    p(1, [&] {
        // Cleared before the check, so that after a refused date storedDate() is empty and does
        // not still show the date of an earlier press.
        datum_.clear();
        Command2_->setEnabled(false);
    });
    p(2, [&] {
        QString text = Text1_->text(), normalised;
        short fehler = 0;
        // The check reports through its arguments: fehler stays 0 for an accepted date, and
        // normalised then holds the text that the field shows and the positions below rely on.
        Module8::f_Datum_Check(text, normalised, fehler);
        if (fehler == 0) {
            Text1_->setText(normalised);
            // Turns dd.mm.yyyy into yyyy.mm.dd by fixed positions: for 05.03.2024, mid(6, 4) gives
            // 2024, mid(3, 2) gives 03 and left(2) gives 05, so datum_ becomes 2024.03.05. This
            // needs two-digit days and months, which is why it reads the normalised text and not
            // the typed one.
            datum_ = normalised.mid(6, 4) + QLatin1Char('.') + normalised.mid(3, 2) + QLatin1Char('.') + normalised.left(2);
            HMLOCREP_1::eigenblut_liste(datum_);
        } else {
            // The fault text is dropped: the empty field is the answer.
            Text1_->clear();
        }
    });
    // Stands after both steps, so the button comes back for an accepted and a refused date alike.
    Command2_->setEnabled(true);
}

// ---- Blood-group validation list ---------------------------------------------------------------

Frm_BGR_VIDIERUNG_DRUCK::Frm_BGR_VIDIERUNG_DRUCK(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Druckauftrag Blutgruppen Vidierungsbericht"));
    auto* grid = new QGridLayout(this);
    QLabel* title = label("Label1", QStringLiteral("Listendruck Vidierung Blutgruppe"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(label("Label2", QStringLiteral("von Datum (TT.MM.JJJJ)"), this), 1, 0);
    grid->addWidget(label("Label3", QStringLiteral("bis Datum (TT.MM.JJJJ)"), this), 1, 1);
    Txt_von_ = edit("Txt_von", 10, this);
    Txt_bis_ = edit("Txt_bis", 10, this);
    grid->addWidget(Txt_von_, 2, 0);
    grid->addWidget(Txt_bis_, 2, 1);
    Command1_ = button("Command1", QStringLiteral("WEITER"), this, true);
    grid->addWidget(Command1_, 3, 0, 1, 2);
    // QLineEdit has no signal for a focus loss that also covers refused or unchanged text in the
    // way needed here, so the window watches both fields itself and eventFilter calls the
    // LostFocus methods.
    Txt_von_->installEventFilter(this);
    Txt_bis_->installEventFilter(this);
    // textEdited fires for user input but not for setText, so copying the first date over does not
    // count as typing. Emptying the field sets the flag back to false, and the next accepted first
    // date is copied again.
    connect(Txt_bis_, &QLineEdit::textEdited, this, [this](const QString& t) { bisTyped_ = !t.trimmed().isEmpty(); });
    connect(Command1_, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

bool Frm_BGR_VIDIERUNG_DRUCK::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Txt_von_) Txt_von_LostFocus();
        else if (watched == Txt_bis_) Txt_bis_LostFocus();
    }
    // The event is passed on after the check, not swallowed, because the field needs its own
    // FocusOut handling, for instance to stop the cursor.
    return QWidget::eventFilter(watched, event);
}

void Frm_BGR_VIDIERUNG_DRUCK::Form_Load()
{
    Proc p("[Frm_BGR_VIDIERUNG_DRUCK] Private Sub Form_Load()");
    p(1, [&] { toTopLeft(this); });
}

// Checks one date field: a date not after today, written back normalised; a refusal shows its text
// and gives the field the focus again. True when the field passed.
bool Frm_BGR_VIDIERUNG_DRUCK::check(QLineEdit* field)
{
    // The message box takes the focus from the other field: that is no leaving by the user.
    if (checking_) return false;
    // Stays set until after setFocus below: both the message box and the returning focus can cause
    // a FocusOut that comes back into this method. Without the guard, two refused fields could
    // answer each other with messages. A nested call returns false, so Txt_von_LostFocus copies
    // nothing in that case.
    checking_ = true;
    QString text = field->text(), fehlertext;
    short fehler = 0;
    // The first name keeps the check's rule on a child's first name from applying.
    Module8::gebdat_check(text, QStringLiteral("SUSI"), fehler, fehlertext);
    // Written back before the result is looked at, so the field shows the text as the check left
    // it, also on a refusal.
    field->setText(text);
    if (fehler != 0) {
        platform::MsgBox(fehlertext, platform::vbExclamation);
        field->setFocus();
    }
    checking_ = false;
    return fehler == 0;
}

void Frm_BGR_VIDIERUNG_DRUCK::Txt_von_LostFocus()
{
    Proc p("[Frm_BGR_VIDIERUNG_DRUCK] Private Sub Txt_von_LostFocus()");
    // Starts as false so that nothing is copied unless the check in step 1 really ran through and
    // passed.
    bool ok = false;
    p(1, [&] { ok = check(Txt_von_); });
    // A one-day list needs only the first date; a last date the user typed stays.
    if (ok && !bisTyped_) p(2, [&] { Txt_bis_->setText(Txt_von_->text()); });
}

void Frm_BGR_VIDIERUNG_DRUCK::Txt_bis_LostFocus()
{
    Proc p("[Frm_BGR_VIDIERUNG_DRUCK] Private Sub Txt_bis_LostFocus()");
    // The result is not needed here: check has already shown the message and returned the focus,
    // and nothing depends on the last date.
    p(1, [&] { check(Txt_bis_); });
}

void Frm_BGR_VIDIERUNG_DRUCK::Command1_Click()
{
    Proc p("[Frm_BGR_VIDIERUNG_DRUCK] Private Sub Command1_Click()");
    p(1, [&] {
        // Button and hourglass are set in a step of their own before the print; the two lines
        // after step 2 undo them in turn. A new exit from this method must keep both pairs
        // matched.
        Command1_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] { HMLOCREP_1::vidierungs_liste_druck(Txt_von_->text(), Txt_bis_->text()); });
    Command1_->setEnabled(true);
    Module2::ResetHourglass(this);
}

// ---- Registration ------------------------------------------------------------------------------

void registerListWindows()
{
    // Closing gives back the menu items the commands disabled (the registry's default).
    screens::ScreenHooks day;
    // The window is created without a parent; the registry's side places it in its frame before
    // opened runs Form_Load. The static_cast in opened relies on getting back the widget that
    // create of the same hooks made, so the two lambdas must name the same class.
    day.create = [] { return static_cast<QWidget*>(new frmdaylist); };
    day.opened = [](QWidget* w) { static_cast<frmdaylist*>(w)->Form_Load(); };
    screens::registerScreen(frmdaylist::Name, std::move(day));

    screens::ScreenHooks eb;
    eb.create = [] { return static_cast<QWidget*>(new FrmEBDruck); };
    eb.opened = [](QWidget* w) { static_cast<FrmEBDruck*>(w)->Form_Load(); };
    screens::registerScreen(FrmEBDruck::Name, std::move(eb));

    screens::ScreenHooks vid;
    vid.create = [] { return static_cast<QWidget*>(new Frm_BGR_VIDIERUNG_DRUCK); };
    vid.opened = [](QWidget* w) { static_cast<Frm_BGR_VIDIERUNG_DRUCK*>(w)->Form_Load(); };
    screens::registerScreen(Frm_BGR_VIDIERUNG_DRUCK::Name, std::move(vid));
}

}  // namespace hemora::reports
