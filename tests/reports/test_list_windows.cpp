// The print windows of the routine lists, opened through the main window's commands and driven by
// object name: the day overview, the autologous-blood donor list and the validation list.
#include "BefundFixture.h"
#include "FieldRecorder.h"

#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "reports/FrmReport.h"
#include "reports/ListWindows.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace hemora;
using namespace hemora::test;

namespace {

// The screens are reached only by name, through the menu item that opens them and findChild for
// their widgets, so a renamed object name or menu item fails here. The recorder stands in for the
// printer system and collects jobs instead of printing them.
struct ListWindows : BefundTest {
    void SetUp() override
    {
        BefundTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for again
        // here. TearDown still runs after a skip, with main still null.
        if (IsSkipped()) return;
        recorder = std::make_shared<FieldRecorder>(labelPrinters(), pdfDir.path());
        reports::setPrinterSystem(recorder);
        settings::setText(QStringLiteral("PRINTER_NAME_1"), QStringLiteral("Laser1"));
        reports::registerListWindows();
        // The menu service is reset before the main window is built and again in TearDown after it
        // is destroyed, so no main window of this fixture lives across a reset.
        menus::resetMenuService();
        main = std::make_unique<MDIForm1>();
        main->show();
    }
    void TearDown() override
    {
        // The screens are closed while main still exists. A test that stopped at an ASSERT may
        // have left one open; closeScreen does nothing for a name without an instance.
        for (const QString& n : {reports::frmdaylist::Name, reports::FrmEBDruck::Name, reports::Frm_BGR_VIDIERUNG_DRUCK::Name})
            closeScreen(n);
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
        main.reset();
        menus::resetMenuService();
        BefundTest::TearDown();
    }
    // The log-on shows and enables the item by its switch.
    QAction* command(const char* name)
    {
        // Null when the item is not found, which the tests assert on. Call it once per test and
        // keep the pointer: a second call would enable the item again and hide whether the open
        // window had disabled it.
        QAction* a = menus::item(QString::fromLatin1(name), main.get());
        if (a) {
            a->setVisible(true);
            a->setEnabled(true);
        }
        return a;
    }
    // Looks the screen up anew on each call, so it also finds the widgets of a screen that was
    // closed and opened again. Null when the screen is not open or has no child of that type and
    // name.
    template <class T = QWidget>
    T* w(const QString& screen, const char* name)
    {
        QWidget* s = screens::instance(screen);
        return s ? s->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    static void leave(QLineEdit* e)
    {
        // Sent straight to the field, so its handlers have run when this returns and the window
        // needs no real focus. The Tab reason matters: QLineEdit does not take a popup or a switch
        // of windows as the end of editing.
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(e, &out);
    }
    static void closeScreen(const QString& name)
    {
        if (QWidget* s = screens::instance(name)) {
            // In the MDI area the screen sits inside a sub window; closing that takes the frame
            // away together with its content.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
            else s->close();
            // No event loop runs between the test's steps, so a deletion that closing only
            // scheduled is carried out here. Without it the screen could still be found right
            // after closing.
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::shared_ptr<FieldRecorder> recorder;
    std::unique_ptr<MDIForm1> main;
};

TEST_P(ListWindows, DayOverviewOpensOnceWithTodayAndPreviewsTheTypedText)
{
    QAction* item = command("mnudaylist");
    ASSERT_NE(item, nullptr);
    item->trigger();
    QWidget* first = screens::instance(reports::frmdaylist::Name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Tagesübersicht"));
    // 05.03.2024 is today for these tests; the validation test uses 06.03.2024 as a date after
    // today.
    EXPECT_EQ(w<QLineEdit>(reports::frmdaylist::Name, "txt_datum")->text(), QStringLiteral("05.03.2024"));
    EXPECT_EQ(w<QPushButton>(reports::frmdaylist::Name, "pbStart")->text(), QStringLiteral("&Start Ausgabe"));
    // Unlike the other two windows, this one leaves its item enabled while it is open, so a second
    // trigger is possible and must come back to the same widget.
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_EQ(screens::instance(reports::frmdaylist::Name), first);

    // The text is trimmed but neither checked nor normalised: " 5.3.21 " reaches the formula as
    // "5.3.21", and an empty text or "kein Datum" is previewed as well.
    for (const char* typed : {" 5.3.21 ", "", "kein Datum"}) {
        SCOPED_TRACE(typed);
        w<QLineEdit>(reports::frmdaylist::Name, "txt_datum")->setText(QString::fromLatin1(typed));
        w<QPushButton>(reports::frmdaylist::Name, "pbStart")->click();
        EXPECT_EQ(recorder->jobs().size(), 0);
        ASSERT_TRUE(reports::FrmReport::exists());
        // Fetched again in each round, because the formula checked must belong to the report this
        // click has shown.
        const reports::ReportPtr shown = reports::FrmReport::instance().Report1()->reportSource();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->formula(QStringLiteral("tagesdatum")), QString::fromLatin1(typed).trimmed());
        EXPECT_TRUE(w<QPushButton>(reports::frmdaylist::Name, "pbStart")->isEnabled());
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(ListWindows, DonorListChecksTheCollectionDateAndPrintsItsList)
{
    QAction* item = command("EB_LI_DRUCK");
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_NE(screens::instance(reports::FrmEBDruck::Name), nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(screens::instance(reports::FrmEBDruck::Name)->windowTitle(), QStringLiteral("Eigenblut Ausdruck"));
    auto* text1 = w<QLineEdit>(reports::FrmEBDruck::Name, "Text1");
    auto* start = w<QPushButton>(reports::FrmEBDruck::Name, "Command2");
    ASSERT_NE(text1, nullptr);
    EXPECT_EQ(text1->maxLength(), 10);
    EXPECT_EQ(start->text(), QStringLiteral("Ausdruck starten"));

    struct Case {
        const char* typed;
        const char* shown;   // the field afterwards
        const char* stored;  // ABNAHMEDATUM printed; "" = nothing printed
    };
    // Day first, year first and eight digits without dots all end as dd.mm.yyyy in the field and
    // as yyyy.mm.dd in the formula. "1.2.2020" and "01.02.20" pass, but "1.2.20", short in both
    // day and year, is refused, as is 31.02.2020, a day that does not exist.
    const std::vector<Case> cases = {
        {"1.2.2020", "01.02.2020", "2020.02.01"},
        {"01022020", "01.02.2020", "2020.02.01"},
        {"2020.02.01", "01.02.2020", "2020.02.01"},
        // A two-digit year falls in the window of the date checks, not in the 1900s.
        {"01.02.20", "01.02.2020", "2020.02.01"},
        {"31.12.99", "31.12.1999", "1999.12.31"},
        {"", "", ""},
        {"1.2.20", "", ""},
        {"31.02.2020", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The jobs and the filled reports are emptied for each case, so index 0 below is the print
        // of this case and not of an earlier one.
        recorder->clear();
        recorder->filled.clear();
        platform::script::clearShown();
        text1->setText(QString::fromLatin1(c.typed));
        start->click();
        EXPECT_EQ(text1->text(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(start->isEnabled());
        // A refused date is not announced: the field is emptied, nothing is printed and the button
        // stays usable.
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
        if (QByteArray(c.stored).isEmpty()) {
            EXPECT_EQ(recorder->jobs().size(), 0);
            continue;
        }
        ASSERT_EQ(recorder->jobs().size(), 1);
        EXPECT_EQ(recorder->jobs()[0].document, QStringLiteral("EB_LISTE_32.RPT"));
        EXPECT_EQ(recorder->jobs()[0].printer, QStringLiteral("Laser1"));
        EXPECT_EQ(recorder->filled[0].formulas.value(QStringLiteral("ABNAHMEDATUM")), QString::fromLatin1(c.stored));
    }
    closeScreen(reports::FrmEBDruck::Name);
    EXPECT_EQ(screens::instance(reports::FrmEBDruck::Name), nullptr);
    EXPECT_TRUE(item->isEnabled());
    // The next opening starts with an empty field.
    item->trigger();
    EXPECT_EQ(w<QLineEdit>(reports::FrmEBDruck::Name, "Text1")->text(), QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(ListWindows, ValidationListFieldRulesAndPrint)
{
    QAction* item = command("Bbr_VID");
    ASSERT_NE(item, nullptr);
    item->trigger();
    const QString name = reports::Frm_BGR_VIDIERUNG_DRUCK::Name;
    ASSERT_NE(screens::instance(name), nullptr);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(screens::instance(name)->windowTitle(), QStringLiteral("Druckauftrag Blutgruppen Vidierungsbericht"));
    auto* von = w<QLineEdit>(name, "Txt_von");
    auto* bis = w<QLineEdit>(name, "Txt_bis");
    auto* weiter = w<QPushButton>(name, "Command1");
    ASSERT_TRUE(von && bis && weiter);
    EXPECT_EQ(weiter->text(), QStringLiteral("WEITER"));

    // Leaving the first field normalises it and copies it into the last field.
    von->setText(QStringLiteral("1.9.2020"));
    leave(von);
    EXPECT_EQ(von->text(), QStringLiteral("01.09.2020"));
    EXPECT_EQ(bis->text(), QStringLiteral("01.09.2020"));
    // A last date the user typed stays when the first field is left again.
    bis->clear();
    // Typed key by key because Qt reports setText and typing differently: textEdited comes only
    // from the user's input, and this case is about a date the user typed.
    QTest::keyClicks(bis, QStringLiteral("30.09.2020"));
    leave(bis);
    EXPECT_EQ(bis->text(), QStringLiteral("30.09.2020"));
    leave(von);
    EXPECT_EQ(bis->text(), QStringLiteral("30.09.2020"));

    // A date after today: its message, the field emptied, the last date kept.
    platform::script::clearShown();
    von->setText(QStringLiteral("06.03.2024"));
    leave(von);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum sein!")});
    // The buttons value combines several flags, so only the exclamation bits are compared.
    EXPECT_EQ(platform::script::shown().last().buttons & platform::vbExclamation, platform::vbExclamation);
    EXPECT_EQ(von->text(), QString());
    EXPECT_EQ(bis->text(), QStringLiteral("30.09.2020"));

    // The print takes the two texts as they stand; a last date before the first is no fault.
    von->setText(QStringLiteral("05.03.2024"));
    // click() moves no focus, so the first field is not left before the print. The range runs
    // backwards, from 05.03.2024 to 30.09.2020, and is printed in that order.
    weiter->click();
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(recorder->jobs()[0].document, QStringLiteral("tagesliste_vidierung.rpt"));
    EXPECT_TRUE(recorder->jobs()[0].text.join(QLatin1Char('\n')).contains(QStringLiteral("05.03.2024 - 30.09.2020")));
    EXPECT_TRUE(weiter->isEnabled());

    closeScreen(name);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The TEST_P bodies above run only once the suite is instantiated with its parameters.
HEMORA_DB_TEST_SUITE(ListWindows);

}  // namespace
