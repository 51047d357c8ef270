// The main window opens on the offscreen platform with its caption, MDI area and status bar.
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "platform/Platform.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using hemora::MDIForm1;

namespace {

// Collects every Qt warning raised while it lives (but the offscreen platform's own notice).
class NoQtWarnings {
public:
    NoQtWarnings() { previous_ = qInstallMessageHandler(&NoQtWarnings::handler); warnings().clear(); }
    ~NoQtWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& warnings() { static QStringList list; return list; }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtDebugMsg || type == QtInfoMsg) return;
        if (text.contains(QLatin1String("does not support propagateSizeHints"))) return;
        warnings() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

TEST(MainWindow, OpensMaximisedWithVersionCaptionMdiAreaAndSixPanels)
{
    NoQtWarnings guard;
    // The workstation's short-date format: "dd.MM.yyyy" where the registry names none.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
    MDIForm1 w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString tomorrow = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));

    EXPECT_EQ(w.objectName(), "MDIForm1");
    const QString expected = QStringLiteral("MDIForm1    Version: A.%1.%2.%3")
                                 .arg(platform::VersionMajor()).arg(platform::VersionMinor()).arg(platform::VersionRevision());
    EXPECT_EQ(w.windowTitle(), expected);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^MDIForm1 {4}Version: A\\.\\d+\\.\\d+\\.\\d+$")).match(w.windowTitle()).hasMatch())
        << w.windowTitle().toStdString();
    EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(w.isVisible());

    auto* mdi = qobject_cast<QMdiArea*>(w.centralWidget());
    ASSERT_NE(mdi, nullptr);
    EXPECT_EQ(mdi, w.mdiArea());

    EXPECT_EQ(w.statusBar()->objectName(), "StatusBar1");
    EXPECT_EQ(w.panel(0), nullptr);
    EXPECT_EQ(w.panel(7), nullptr);
    QStringList texts;
    for (int i = 1; i <= 6; ++i) {
        QLabel* p = w.panel(i);
        ASSERT_NE(p, nullptr) << i;
        EXPECT_EQ(p->objectName(), QStringLiteral("StatusBar1_Panel%1").arg(i));
        EXPECT_TRUE(p->isVisible()) << i;
        texts << p->text();
    }
    EXPECT_TRUE(texts[0] == today || texts[0] == tomorrow) << texts[0].toStdString();
    EXPECT_FALSE(texts[1].isEmpty());
    EXPECT_EQ(texts.mid(2), (QStringList{"CAPS", "SCRL", "NUM", "INS"}));
    // Panels stand left to right in their order.
    for (int i = 1; i < 6; ++i) EXPECT_LT(w.panel(i)->x(), w.panel(i + 1)->x()) << i;

    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(u'\n').toStdString();
}

// A commit's line goes into the status line alone: the bar is not laid out again and its panels are
// not repainted for it (the bar repaints every panel whenever it is asked to lay itself out).
TEST(MainWindow, ANewStatusLineLeavesTheBarAndItsPanelsAsTheyStand)
{
    NoQtWarnings guard;
    MDIForm1 w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    if (auto* clock = w.findChild<QTimer*>(QStringLiteral("StatusBar1_Clock"))) clock->stop();
    hemora::menus::say(QStringLiteral("Kurz"));
    QCoreApplication::processEvents();
    struct Count : QObject {
        int layouts = 0, panelPaints = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::LayoutRequest && o->objectName() == QLatin1String("StatusBar1")) ++layouts;
            if (e->type() == QEvent::Paint && o->objectName().startsWith(QLatin1String("StatusBar1_Panel"))) ++panelPaints;
            return false;
        }
    } count;
    qApp->installEventFilter(&count);
    const QString text = QStringLiteral("Antikörper-Suchtest negativ gespeichert für Patient P0000001, Aufnahme 0001 \u2013 "
                                        "Kein Drucker eingerichtet: Ausdruck gespeichert als 20261130100000_Befund.pdf");
    hemora::menus::say(text);
    QCoreApplication::processEvents();
    hemora::menus::say(QStringLiteral("Kurz"));
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&count);
    EXPECT_EQ(count.layouts, 0);
    EXPECT_EQ(count.panelPaints, 0);
    auto* line = w.statusBar()->findChild<QLabel*>(QStringLiteral("StatusLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Kurz");
    // The line still fills its place in the bar, left of the first panel, as the window narrows.
    EXPECT_GT(line->width(), 0);
    EXPECT_LE(line->mapTo(w.statusBar(), QPoint(line->width(), 0)).x(), w.panel(1)->x());
    const int before = line->width();
    w.showNormal();
    w.resize(w.width() - 200, w.height());
    QCoreApplication::processEvents();
    EXPECT_LT(line->width(), before);
    EXPECT_LE(line->mapTo(w.statusBar(), QPoint(line->width(), 0)).x(), w.panel(1)->x());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(u'\n').toStdString();
}

TEST(MainWindow, HoldsChildWindowsAndClosesWithThem)
{
    NoQtWarnings guard;
    MDIForm1 w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    auto* child = new QWidget;
    child->setObjectName(QStringLiteral("frmTest"));
    child->setWindowTitle(QStringLiteral("Test"));
    QMdiSubWindow* sub = w.mdiArea()->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_TRUE(child->isVisible());
    // The caption stays the main window's own while a child is open.
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("MDIForm1    Version: A.")));

    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(u'\n').toStdString();
}
