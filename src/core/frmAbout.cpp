/*
 * Builds the about window in code: a framed panel with an icon and two labels, which Form_Load
 * fills as the constructor's last step. Clicks on the icon arrive through the event filter and
 * open a print dialog. UEBER_Click shows the window and disables its menu entry; closing runs
 * Form_Unload, which restores that entry under the same key.
 */
#include "core/frmAbout.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MDIForm1_services.h"
#include "core/MenuService.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QStyle>
#include <QVBoxLayout>

namespace hemora {

// Ends in an open year range that Form_Load completes: in 2031 the label reads "1996-2031".
// Form_Load starts from this text and not from the label's current one, so running it again adds
// no second year.
QString frmAbout::label2DesignText() { return QStringLiteral("Copyright © Veldmark Medizintechnik 1996-"); }

frmAbout::frmAbout(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Hemora"));
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 224));
    setPalette(pal);
    QFont bold(QStringLiteral("MS Sans Serif"), 8);
    bold.setBold(true);
    setFont(bold);

    auto* frame1 = new QFrame(this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    // A child widget paints its own Window colour only with this on; otherwise the form's paler
    // yellow would show through.
    frame1->setAutoFillBackground(true);
    QPalette yellow = frame1->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 0));
    frame1->setPalette(yellow);
    frame1->setFrameStyle(QFrame::Box | QFrame::Plain);

    image1_ = new QLabel(frame1);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setFrameStyle(QFrame::Box | QFrame::Plain);
    image1_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    image1_->setCursor(Qt::PointingHandCursor);
    // QLabel has no clicked signal, so eventFilter watches for the mouse release.
    image1_->installEventFilter(this);

    label1_ = new QLabel(frame1);
    label1_->setObjectName(QStringLiteral("Label1"));
    QFont f12 = bold;
    f12.setPointSize(12);
    label1_->setFont(f12);
    label2_ = new QLabel(label2DesignText(), frame1);
    label2_->setObjectName(QStringLiteral("Label2"));
    QFont f10 = bold;
    f10.setPointSizeF(9.75);
    label2_->setFont(f10);

    auto* inner = new QHBoxLayout(frame1);
    inner->addWidget(image1_, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label1_);
    texts->addWidget(label2_);
    inner->addLayout(texts);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame1);

    // Must stay after the labels are created, as it writes to both of them.
    Form_Load();
}

void frmAbout::Form_Load()
{
    Proc p("[frmAbout] Private Sub Form_Load()");
    p(1, [&] {
        label1_->setText(QStringLiteral("VERSION: A.") + QString::number(platform::VersionMajor()) + QLatin1Char('.')
                         + QString::number(platform::VersionMinor()) + QLatin1Char('.')
                         + QString::number(platform::VersionRevision()) + QStringLiteral(" auf dem Rechner: ") + gWorkstation);
    });
    p(2, [&] { label2_->setText(label2DesignText() + clock::today().toString(QStringLiteral("yyyy"))); });
    // 1 twip from the top left of the main window's working area.
    p(3, [&] {
        // Without a parent, or with one of another type, the cast gives null and the position
        // stays as it is.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->move(0, 0);
    });
}

void frmAbout::Image1_Click()
{
    Proc p("[frmAbout] Private Sub Image1_Click()");
    p(1, [&] {
        // The choice made there is not used.
        if (platform::script::active()) return;
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        platform::execModal(dialog);
    });
}

void frmAbout::Form_Unload(short& Cancel)
{
    Proc p("[frmAbout] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", static_cast<int>(Cancel)}});
    p(1, [&] { menus::restore(QStringLiteral("UEBER")); });
}

void frmAbout::closeEvent(QCloseEvent* event)
{
    short cancel = 0;
    // Runs before the close is decided: a nonzero cancel keeps the window open, 0 hands the event
    // to the base class.
    Form_Unload(cancel);
    if (cancel) event->ignore();
    else QWidget::closeEvent(event);
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == image1_ && event->type() == QEvent::MouseButtonRelease) Image1_Click();
    // The base filter returns false, so the label still receives the release after the click is
    // handled.
    return QWidget::eventFilter(watched, event);
}

namespace services {

void UEBER_Click()
{
    Proc p("[MDIForm1] Private Sub UEBER_Click()");
    p(1, [&] { screens::show(QStringLiteral("frmAbout")); });
    p(2, [&] { menus::disable(QStringLiteral("UEBER"), QStringLiteral("frmAbout")); });
}

}  // namespace services
}  // namespace hemora
