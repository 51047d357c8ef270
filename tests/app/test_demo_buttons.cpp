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

using DemoButtons = test::demosite::DemoPresses;

TEST_F(DemoButtons, EveryButtonOfEveryScreenOfTheDemoSite)
{
    MDIForm1& main = this->main();
    QStringList faults, byDesign;
    int presses = 0;
    for (const QString& item : test::demosite::walkableItems()) {
        ASSERT_NE(test::demosite::enableWithParents(item, main), nullptr) << item.toStdString();
        qsizetype shownBefore = 0;
        presses += test::demosite::pressEveryButton(
            item, main, [] {},
            [&](const test::demosite::OpenButton&) {
                shownBefore = platform::script::shown().size();
                protocols.clear();
            },
            [&](const test::demosite::OpenButton& ob) {
                const QString where = item + u'/' + ob.key;
                const QList<platform::ShownDialog>& shown = platform::script::shown();
                for (qsizetype i = shownBefore; i < shown.size(); ++i)
                    if (test::demosite::isNotAvailableBox(shown[i].prompt)) faults << where + QStringLiteral(": ") + shown[i].prompt;
                for (const QString& protocol : protocols) {
                    const QString number = protocol.section(QStringLiteral("Fehler-Nr:"), 1).section(u'\n', 0, 0).trimmed();
                    (kByDesign.contains(ob.key.section(u'|', 0, 0)) ? byDesign : faults) << where + QStringLiteral(": ") + number;
                }
            });
    }
    // The Coombs-type lists are walked as they stand once filled: on the demo's empty lists their
    // row buttons are off, as a person finds them.
    EXPECT_GT(presses, 135);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    if (!byDesign.isEmpty()) std::printf("By design:\n%s\n", qPrintable(byDesign.join(u'\n')));
}

}  // namespace
