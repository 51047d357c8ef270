// The window automation on the program's own desktop: the SendKeys notation, escaping typed text,
// finding and enumerating windows, keys reaching the front window, programs started by command
// line; and the logger program's simulator driven through it.
#include "platform/TempTaleSimulator.h"
#include "platform/WindowAutomation.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace win = platform::windows;

namespace {

QString typed(const QList<win::Key>& keys)
{
    QString out;
    for (const win::Key& k : keys) {
        if (k.modifiers & Qt::ShiftModifier) out += QLatin1Char('+');
        if (k.modifiers & Qt::ControlModifier) out += QLatin1Char('^');
        if (k.modifiers & Qt::AltModifier) out += QLatin1Char('%');
        out += k.text.isEmpty() ? QStringLiteral("<%1>").arg(k.key, 0, 16) : k.text;
        out += QLatin1Char('|');
    }
    return out;
}

TEST(WindowAutomation, SendKeysNotation)
{
    const struct {
        const char* keys;
        const char* typed;
    } cases[] = {
        {"ab", "a|b|"},
        {"+ab", "+A|b|"},
        {"+(ab)c", "+A|+B|c|"},
        {"^e", "^<45>|"},
        {"%{F4}", "%<1000033>|"},
        {"~", "\r|"},
        {"{ENTER}{tab}", "\r|\t|"},
        {"{DEL 3}", "<1000007>|<1000007>|<1000007>|"},
        {"{+}{%}{^}{~}{(}{)}{{}{}}", "+|%|^|~|(|)|{|}|"},
        {"{UNBEKANNT}x", "x|"},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(win::ParseSendKeys(QString::fromLatin1(c.keys))), QString::fromLatin1(c.typed)) << c.keys;
    for (const char* text : {"Transport = %{F4}+1 ~(2)^", "c:\\temp\\LS[1].TT4", ""}) {
        QString back;
        for (const win::Key& k : win::ParseSendKeys(win::EscapeSendKeys(QString::fromLatin1(text)))) back += k.text;
        EXPECT_EQ(back, QString::fromLatin1(text));
    }
}

TEST(WindowAutomation, WindowsFoundEnumeratedAndKeysToTheFrontWindow)
{
    ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()));
    QWidget a;
    a.setWindowTitle(QStringLiteral("Fenster A"));
    a.setProperty(win::ClassProperty, QStringLiteral("KlasseA"));
    auto* edit = new QLineEdit(QStringLiteral("Inhalt"), &a);
    a.show();
    const win::Handle ha = win::FindWindowByTitle(QStringLiteral("fenster a"));
    ASSERT_NE(ha, 0u);
    EXPECT_EQ(win::FindWindowByClass(QStringLiteral("KlasseA")), ha);
    EXPECT_EQ(win::FindWindowByClass(QString()), 0u);
    EXPECT_EQ(win::GetClassName(ha), "KlasseA");
    EXPECT_EQ(win::GetClassName(ha, 6), "Klasse");
    const QList<win::Handle> children = win::EnumChildWindows(ha);
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(win::GetWindowText(children.first(), 4), "Inh");
    // The desktop's own windows come last; over all windows as well.
    const QList<win::Handle> top = win::EnumWindows();
    ASSERT_GE(top.size(), 3);
    EXPECT_EQ(win::GetWindowText(top.last()), "Program Manager");
    EXPECT_EQ(win::GetWindowText(win::EnumChildWindows(0).last()), "Program Manager");

    EXPECT_EQ(win::SetFocus(ha), 1);
    edit->setFocus();
    edit->clear();
    win::SendKeys(QStringLiteral("x{+}y"), false);
    EXPECT_EQ(edit->text(), "");  // queued
    win::SendKeys(QStringLiteral("{END}z"), true);
    EXPECT_EQ(edit->text(), "x+yz");
    a.hide();
    EXPECT_EQ(win::FindWindowByTitle(QStringLiteral("Fenster A")), 0u);
}

TEST(WindowAutomation, LoggerSimulatorStartedByCommandLineWritesItsExport)
{
    QTemporaryDir dir;
    platform::TempTaleSimulator& sim = platform::TempTaleSimulator::instance();
    sim.reset();
    platform::TempTaleSimulator::install();
    QWidget hemora;
    hemora.setWindowTitle(QStringLiteral("Hemora"));
    hemora.show();
    win::SetFocus(reinterpret_cast<win::Handle>(&hemora));
    ASSERT_TRUE(win::StartProgramLine(QStringLiteral("C:\\WinTale\\TT4CUST.EXE /x"), false));
    EXPECT_EQ(sim.starts(), 1);
    const win::Handle main = win::FindWindowByTitle(QStringLiteral("TempTale Manager"));
    ASSERT_NE(main, 0u);
    EXPECT_EQ(win::GetClassName(main), "ThunderRTMDIForm");
    // Started without the focus: keys still reach the window that had it, until Alt+Tab.
    win::SendKeys(QStringLiteral("q"), true);
    EXPECT_TRUE(sim.received().isEmpty());
    const QString path = dir.filePath(QStringLiteral("a+b.TT4"));
    win::SendKeys(QStringLiteral("%{TAB}Bemerkung~^e") + win::EscapeSendKeys(path) + QStringLiteral("{ENTER}^d"), true);
    EXPECT_EQ(sim.lastExport(), path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("TempTale-Simulator Export\r\nBemerkung\r\n"));
    // The desktop window closes after its passes.
    const win::Handle desk = win::FindWindowByTitle(QStringLiteral("TempTale Manager Desktop"));
    ASSERT_NE(desk, 0u);
    EXPECT_EQ(win::GetClassName(desk), "WindowsForms10.Window.8.app.0.378734a");
    for (int i = 0; i < 3; ++i) win::EnumChildWindows(desk);
    win::DoEvents();
    EXPECT_EQ(win::FindWindowByTitle(QStringLiteral("TempTale Manager Desktop")), 0u);
    platform::TempTaleSimulator::uninstall();
    EXPECT_EQ(win::FindWindowByTitle(QStringLiteral("TempTale Manager")), 0u);
}

}  // namespace
