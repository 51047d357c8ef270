// The main window opens on the offscreen platform with its caption, MDI area and status bar.
#include "core/MDIForm1.h"
#include "platform/Platform.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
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
