// Every button of every screen the demo site's menus open, as with every right and every site
// switch on: each screen is opened, each enabled button pressed (dialogs answered with their
// default, modal windows closed) and the screen closed again; a button that closes its screen is
// pressed after opening the screen anew. No press may end on the "not available in this version"
// box or an error of the program; the few errors that a press gives by design are listed with the
// reason.
#include "app/DemoWalkFixture.h"
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/StartupScreens.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// Presses that end on the error window by design: "window/button" and why.
const QMap<QString, const char*> kByDesign = {
    // The reprint reads the marked patient's row: with none marked, error 91 as the list's other reprints.
    {QStringLiteral("frmPatListnew/Command2"), "DiaMed-Etikett nachdrucken ohne markierte Zeile"},
    // The duplicate of the finding needs a request chosen in the list: error 91, "kein Eintrag ausgewählt".
    {QStringLiteral("frmHepaFunktion/CBefDrucken"), "Befundduplikat ohne gewählten Eintrag"},
};

// The buttons of every window open beside the main window, each with the window it is in.
struct OpenButton {
    QPointer<QPushButton> button;
    QPointer<QWidget> window;
    QString key;  // "window/objectName|caption"
};
// Lets the screen's one-shot timers run, as its first load does.
void settle()
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::vector<OpenButton> openButtons(MDIForm1& main)
{
    std::vector<OpenButton> out;
    QList<QWidget*> windows;
    for (QMdiSubWindow* sub : main.mdiArea()->subWindowList())
        if (sub->isVisible() && sub->widget()) windows << sub->widget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &main && w->isVisible() && w->isWindow()) windows << w;
    for (QWidget* w : windows)
        for (QPushButton* b : w->findChildren<QPushButton*>())
            out.push_back({b, w, w->objectName() + u'/' + b->objectName() + u'|' + b->text()});
    return out;
}

class DemoButtons : public test::demosite::DemoWalk {
protected:
    // Each error window is taken down with the press that raised it.
    void beforeMainWindow() override
    {
        ErrDesk::instance().setTestMode(true, [this](const QString& protocol) { protocols << protocol; });
    }
    void TearDown() override
    {
        closeMainWindow();
        // The by-design errors are this test's: the next test starts with an empty error count.
        ErrDesk::instance().resetForTest();
        test::failOnUnscriptedErrors();
        DemoWalk::TearDown();
    }
    QStringList protocols;
};

TEST_F(DemoButtons, EveryButtonOfEveryScreenOfTheDemoSite)
{
    MDIForm1& main = this->main();
    QStringList faults, byDesign;
    int presses = 0;
    for (const QString& item : test::demosite::walkableItems()) {
        QSet<QString> pressed;
        // A round opens the screen and presses what is left, until a press closes it; each
        // press may show further buttons or enable them.
        for (bool pressedAny = true; pressedAny;) {
            pressedAny = false;
            QAction* a = test::demosite::enableWithParents(item, main);
            ASSERT_NE(a, nullptr) << item.toStdString();
            a->trigger();
            settle();
            for (;;) {
                const std::vector<OpenButton> open = openButtons(main);
                const auto next = std::find_if(open.begin(), open.end(), [&](const OpenButton& ob) {
                    return ob.button->isVisible() && ob.button->isEnabled() && !pressed.contains(ob.key);
                });
                if (next == open.end()) break;
                const OpenButton ob = *next;
                pressed.insert(ob.key);
                pressedAny = true;
                ++presses;
                const qsizetype shownBefore = platform::script::shown().size();
                protocols.clear();
                ob.button->click();
                settle();
                const QString where = item + u'/' + ob.key;
                const QList<platform::ShownDialog>& shown = platform::script::shown();
                for (qsizetype i = shownBefore; i < shown.size(); ++i)
                    if (test::demosite::isNotAvailableBox(shown[i].prompt)) faults << where + QStringLiteral(": ") + shown[i].prompt;
                for (const QString& protocol : protocols) {
                    const QString number = protocol.section(QStringLiteral("Fehler-Nr:"), 1).section(u'\n', 0, 0).trimmed();
                    (kByDesign.contains(ob.key.section(u'|', 0, 0)) ? byDesign : faults) << where + QStringLiteral(": ") + number;
                }
                // A press that closed the screen: the next round opens it anew.
                if (!ob.window || !ob.window->isVisible()) break;
            }
            test::demosite::closeAllScreens(main);
        }
        if (qEnvironmentVariableIsSet("WALK_DEBUG")) {
            std::printf("%s: %d pressed\n", qPrintable(item), int(pressed.size()));
            for (const QString& k : pressed) std::printf("    %s\n", qPrintable(k));
        }
    }
    // The Coombs-type lists are walked as they stand once filled: on the demo's empty lists their
    // row buttons are off, as a person finds them.
    EXPECT_GT(presses, 135);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    if (!byDesign.isEmpty()) std::printf("By design:\n%s\n", qPrintable(byDesign.join(u'\n')));
}

}  // namespace
