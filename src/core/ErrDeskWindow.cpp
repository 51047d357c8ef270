/*
 * Builds the window that displays one error report and passes the user's button presses on as
 * signals. The constructor lays out five frames of fixed size once; showReport then refills the
 * same labels, list and buttons for each error. The handlers here decide nothing: a press emits
 * continueChosen or protocolChosen with its number, and neither hides the window. Ways of closing
 * that bypass the buttons are swallowed at the end, so whoever shows the window must also hide it.
 */
#include "core/ErrDeskWindow.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace hemora {

namespace {
// Width in pixels of each of the five frames and of the window itself, so the frames line up
// without a margin.
constexpr int kFrameWidth = 600;

// A frame keeps the height it is designed with, or more when the fonts of the workstation need it.
void fixFrame(QWidget* frame, int designedHeight)
{
    frame->setFixedWidth(kFrameWidth);
    // The layout must already hold its widgets here: the size hint read next comes from them. With
    // a design of 150 and a hint of 170 the frame becomes 170 high; with a hint of 130 it stays at
    // 150.
    if (frame->layout()) frame->layout()->activate();
    frame->setFixedHeight(std::max(designedHeight, frame->sizeHint().height()));
}

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // No button answers Enter: a key pressed for the screen below must not choose how to go on.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}
}  // namespace

QString ErrDeskWindow::commentText()
{
    return QStringLiteral(
        "Versuchen Sie zuerst mehrmals mit >Fortsetzung nächster Befehl< weiterzukommen. Bringt dies keinen "
        "Erfolg drücken Sie mehrmals mit >Prozedur verlassen<.  Ist das auch negativ dann drücken Sie die Taste "
        ">Programm beenden< und starten Sie die Anwendung neu. In diesem Fall wenden Sie sich bitte auch an den "
        "technischen Support der VELDMARK.");
}

QString ErrDeskWindow::errorFrameCaption() { return QStringLiteral("Fehlerbeschreibung:"); }
QString ErrDeskWindow::callStackFrameCaption() { return QStringLiteral("CallStack:"); }

// The order is fixed: the constructor pairs title i with values_[i], and showReport fills those
// fields as number, module, procedure, line.
QStringList ErrDeskWindow::errorTitles()
{
    return {QStringLiteral("Fehler-Nr:"), QStringLiteral("Modul:"), QStringLiteral("Prozedur:"),
            QStringLiteral("Zeilen-Nr.:")};
}

// The letter after & is the Alt shortcut. The letters n, P and b must stay distinct from each
// other and from D, S and E of the protocol buttons. A choice outside 1 to 3 gives a null text.
QString ErrDeskWindow::continueCaption(int choice)
{
    switch (choice) {
    case 1: return QStringLiteral("Fortsetzen mit &nächsten Befehl");
    case 2: return QStringLiteral("&Prozedur verlassen");
    case 3: return QStringLiteral("Programm &beenden");
    default: return QString();
    }
}

// Every widget made here gets a parent, so Qt deletes them with the window; values_, list_ and
// continue_ merely point at them.
ErrDeskWindow::ErrDeskWindow(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ErrDesk"));
    // While the window is visible, the program's other windows take no input.
    setWindowModality(Qt::ApplicationModal);
    setSizeGripEnabled(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // 1. Advice: bold white on black.
    auto* framComment = new QFrame(this);
    framComment->setObjectName(QStringLiteral("framComment"));
    framComment->setFrameShape(QFrame::NoFrame);
    // Without this the frame would not paint its own background and the black of the palette would
    // not show.
    framComment->setAutoFillBackground(true);
    QPalette black = framComment->palette();
    black.setColor(QPalette::Window, Qt::black);
    black.setColor(QPalette::WindowText, Qt::white);
    framComment->setPalette(black);
    auto* commentLayout = new QVBoxLayout(framComment);
    commentLayout->setContentsMargins(8, 6, 8, 6);
    auto* lblComment = new QLabel(commentText(), framComment);
    lblComment->setObjectName(QStringLiteral("lblComment"));
    lblComment->setWordWrap(true);
    QFont bold = lblComment->font();
    bold.setBold(true);
    lblComment->setFont(bold);
    lblComment->setPalette(black);
    commentLayout->addWidget(lblComment);
    framComment->setFixedWidth(kFrameWidth);
    // The wrapped text is measured at the width left inside the margins (600 - 16 = 584), then the
    // 6 pixels above and below are added. A text 80 high gives 92; a text 50 high gives 62, so the
    // minimum of 72 applies.
    framComment->setFixedHeight(std::max(72, lblComment->heightForWidth(kFrameWidth - 16) + 12));
    outer->addWidget(framComment);

    // 2. Error description.
    auto* framFehler = new QGroupBox(errorFrameCaption(), this);
    framFehler->setObjectName(QStringLiteral("framFehler"));
    auto* grid = new QGridLayout(framFehler);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    auto* label1 = new QLabel(QStringLiteral(" ! "), framFehler);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setFrameShape(QFrame::Box);
    label1->setAlignment(Qt::AlignCenter);
    QFont big = label1->font();
    big.setBold(true);
    big.setPointSize(28);
    label1->setFont(big);
    QPalette red = label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    label1->setPalette(red);
    label1->setFixedSize(64, 64);
    grid->addWidget(label1, 0, 0, 4, 1, Qt::AlignTop);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    const QStringList titles = errorTitles();
    for (int i = 0; i < 4; ++i) {
        auto* title = new QLabel(titles[i], framFehler);
        title->setObjectName(QStringLiteral("lblErrTitel_%1").arg(i));
        auto* value = new QLabel(framFehler);
        value->setObjectName(QStringLiteral("lblError_%1").arg(i));
        value->setFrameShape(QFrame::Box);
        value->setAutoFillBackground(true);
        value->setPalette(white);
        // The field ignores the width its text asks for, so a long procedure name is cut off
        // instead of stretching the grid beyond the fixed frame.
        value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        const int lines = i == 0 ? 2 : 1;  // a description may need a second line
        value->setWordWrap(i == 0);
        value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // With a line spacing of 16 the number field is 2 * 16 + 6 = 38 high and the other three
        // are 22.
        value->setFixedHeight(lines * value->fontMetrics().lineSpacing() + 6);
        grid->addWidget(title, i, 1, Qt::AlignTop);
        grid->addWidget(value, i, 2);
        values_[static_cast<size_t>(i)] = value;
    }
    grid->setColumnStretch(2, 1);
    fixFrame(framFehler, 150);
    outer->addWidget(framFehler);

    // 3. Protocol buttons.
    auto* framProtocol = new QGroupBox(QStringLiteral("Fehlerprotokoll ..."), this);
    framProtocol->setObjectName(QStringLiteral("framProtocol"));
    auto* protocolRow = new QHBoxLayout(framProtocol);
    const QStringList protocolCaptions = {QStringLiteral("&Drucken"), QStringLiteral("&Speichern"),
                                          QStringLiteral("&EMail")};
    for (int i = 0; i < 3; ++i) {
        QPushButton* b = makeButton(framProtocol, QStringLiteral("cmdProtocol_%1").arg(i), protocolCaptions[i]);
        // The index is captured by value because the handler runs long after the loop has ended.
        // It is the 0 to 2 that ErrDesk::pressProtocol takes.
        connect(b, &QPushButton::clicked, this, [this, i] { emit protocolChosen(i); });
        protocolRow->addWidget(b);
    }
    fixFrame(framProtocol, 60);
    outer->addWidget(framProtocol);

    // 4. Call stack.
    auto* framCallStack = new QGroupBox(callStackFrameCaption(), this);
    framCallStack->setObjectName(QStringLiteral("framCallStack"));
    auto* stackLayout = new QVBoxLayout(framCallStack);
    list_ = new QListWidget(framCallStack);
    list_->setObjectName(QStringLiteral("lstCallStack"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    stackLayout->addWidget(list_);
    framCallStack->setFixedWidth(kFrameWidth);
    // Unlike the other group boxes this one need not grow with the font, since the list scrolls.
    framCallStack->setFixedHeight(230);
    outer->addWidget(framCallStack);

    // 5. How to go on.
    auto* framContinue = new QGroupBox(QStringLiteral("Weiterer Programmablauf..."), this);
    framContinue->setObjectName(QStringLiteral("framContinue"));
    auto* continueRow = new QHBoxLayout(framContinue);
    for (int choice = 1; choice <= 3; ++choice) {
        QPushButton* b =
            makeButton(framContinue, QStringLiteral("cmdContinue_%1").arg(choice), continueCaption(choice));
        connect(b, &QPushButton::clicked, this, [this, choice] { emit continueChosen(choice); });
        continueRow->addWidget(b);
        // Choices count from 1, the array from 0: choice 3 sits in continue_[2].
        continue_[static_cast<size_t>(choice - 1)] = b;
    }
    fixFrame(framContinue, 64);
    outer->addWidget(framContinue);

    int height = 0;
    // A fixed height sets minimum and maximum alike, so maximumHeight() is the real height here. A
    // frame added to this list without a fixed height would contribute Qt's huge default maximum.
    for (QWidget* f : std::initializer_list<QWidget*>{framComment, framFehler, framProtocol, framCallStack,
                                                      framContinue})
        height += f->maximumHeight();
    setFixedSize(kFrameWidth, height);
    // Focus starts on the list, so a stray space bar does not press a button.
    list_->setFocus();
}

void ErrDeskWindow::showReport(const ErrorReport& report)
{
    // The window keeps its own copy, so report() stays valid after the caller's report is gone.
    report_ = report;
    hasReport_ = true;
    setWindowTitle(report.caption);
    const std::array<const QString*, 4> texts = {&report.number, &report.module, &report.procedure, &report.line};
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i]->setText(*texts[i]);
        // The tooltip gives the whole text where the fixed field cuts it off.
        values_[i]->setToolTip(*texts[i]);
    }
    // The window is reused, so the previous error's lines must go before the new ones are added.
    list_->clear();
    list_->addItems(report.callStack);
    // Choice n is tested with 1 << n, so bit 0 has no button. A shown mask of 6 (2 + 4) leaves
    // choices 1 and 2 visible and hides 3.
    const int mask = ErrDesk::ShownMask(report.mask);
    for (int choice = 1; choice <= 3; ++choice)
        continue_[static_cast<size_t>(choice - 1)]->setVisible((mask & (1 << choice)) != 0);
}

// Works on the primary screen's area without the taskbar, and does nothing if there is no screen.
// The rectangle moved includes the window's title bar once the system has drawn one, which is what
// move() expects.
void ErrDeskWindow::centre()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

// Only a continuation button leaves the window.
void ErrDeskWindow::reject() {}

// Refuses a close request from the system, such as Alt+F4. hide() sends no close event, so the
// window can still be put away from code.
void ErrDeskWindow::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace hemora
