#include "core/MDIForm1.h"

#include "core/Proc.h"
#include "platform/Platform.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

namespace hemora {

namespace {
const char* const kDesignCaption = "MDIForm1";
}

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QString::fromLatin1(kDesignCaption));

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);

    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    MDIForm_Load();
}

MDIForm1::~MDIForm1() = default;

QString MDIForm1::loadCaption()
{
    return QString::fromLatin1(kDesignCaption) + QStringLiteral("    Version: A.")
           + QString::number(platform::VersionMajor()) + QLatin1Char('.')
           + QString::number(platform::VersionMinor()) + QLatin1Char('.')
           + QString::number(platform::VersionRevision());
}

QLabel* MDIForm1::panel(int number) const
{
    return number >= 1 && number <= static_cast<int>(panels_.size()) ? panels_[number - 1] : nullptr;
}

void MDIForm1::MDIForm_Load()
{
    Proc p("[MDIForm1] Private Sub MDIForm_Load()");
    p(1, [&] { setWindowTitle(loadCaption()); });
    // The restored window sits at the top left; the window itself opens maximised.
    p(2, [&] {
        move(0, 0);
        setWindowState(windowState() | Qt::WindowMaximized);
    });
    p(4, [&] {
        // Date and time follow the clock; the key panels show the key names.
        static const char* const keyNames[] = {"CAPS", "SCRL", "NUM", "INS"};
        for (size_t i = 0; i < panels_.size(); ++i) {
            auto* label = new QLabel(this);
            label->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(i + 1));
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setAlignment(Qt::AlignCenter);
            label->setMinimumWidth(i < 2 ? 90 : 50);
            if (i >= 2) label->setText(QString::fromLatin1(keyNames[i - 2]));
            statusBar()->addPermanentWidget(label);
            panels_[i] = label;
        }
        updateClockPanels();
        clock_ = new QTimer(this);
        clock_->setObjectName(QStringLiteral("StatusBar1_Clock"));
        clock_->setInterval(1000);
        connect(clock_, &QTimer::timeout, this, &MDIForm1::updateClockPanels);
        clock_->start();
    });
}

void MDIForm1::updateClockPanels()
{
    const QLocale locale;
    panels_[0]->setText(locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    panels_[1]->setText(locale.toString(QTime::currentTime(), QLocale::ShortFormat));
}

}  // namespace hemora
