// The unit remarks window "Konserven-Anmerkung" opened from its menu item: the search, a first
// remark, its replacement and withdrawal, the cleaning and the length of the text, the unit-number
// check on leaving the field, and a replacement that stands or falls together.
#include "StockFixture.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "units/Frm_Konserven_Anmerkung.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMdiSubWindow>

namespace hemora::test {
namespace {

// Drives the remarks window through its menu item and reads the result back from kons_anmerkung. A
// test opens the window, searches a unit, writes into a box and presses a button; a successful
// store or withdrawal closes the window, so the next step opens it anew. Rows are never expected
// to vanish: a replaced or withdrawn remark stays with aktiv 0 while the current one has -1. The
// text below is the answer both to a search that finds no unit and to a store or withdrawal whose
// unit has left the stock meanwhile.
const QString kNotFound = QStringLiteral(
    "Die Konserve wurde in der aktuellen Datenbank nicht gefunden. Anmerkungen von Konserven in der historischen Datenbank "
    "können nicht mehr verändert werden.");

// Adds the main window with its menu and two units in stock to the stock fixture. The helpers look
// the window up afresh on each call, because it comes and goes within a test.
class UnitRemarks : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped()) return;
        menus::resetMenuService();
        main_ = new MDIForm1;
        main_->show();
        // trigger() does nothing on a disabled action, so the item is shown and enabled before any
        // test opens the window through it.
        menus::show(item(), true);
        item()->setEnabled(true);
        unit(QStringLiteral("K10001"), QStringLiteral("EK"));
        unit(QStringLiteral("K10002"), QStringLiteral("EK"));
    }
    void TearDown() override
    {
        // main_ is still null when SetUp was skipped. Otherwise the remarks window is closed
        // first, while the main window it belongs to still exists.
        if (main_) {
            if (QWidget* s = screens::instance(QStringLiteral("Frm_Konserven_Anmerkung"))) screens::closeWindow(s);
            delete main_;
        }
        menus::resetMenuService();
        StockTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("Kons_anm"), main_); }
    // The key is product, unit number and receipt time without separators: K10001 gives
    // "EKK100012026.03.0109:00:00". The time has to match the one the fixture's unit() stores, or
    // the rows written and read here would belong to no unit.
    static QString key(const QString& knr) { return QStringLiteral("EK") + knr + QStringLiteral("2026.03.0109:00:00"); }
    // Null while the window is closed, which is how the tests tell that a store or withdrawal has
    // closed it.
    Frm_Konserven_Anmerkung* window() { return dynamic_cast<Frm_Konserven_Anmerkung*>(screens::instance(QStringLiteral("Frm_Konserven_Anmerkung"))); }
    Frm_Konserven_Anmerkung* open()
    {
        item()->trigger();
        return window();
    }
    template <class T = QWidget>
    T* aw(const char* name)
    {
        // A missing control or a closed window is recorded as a failure with the control's name,
        // and the caller gets null.
        T* found = window() ? window()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    // The values are set by code and click() moves no focus, so the check on leaving the number
    // field is called by hand in a test of its own.
    void search(const QString& knr, const QString& bart = QStringLiteral("EK"))
    {
        aw<QLineEdit>("Text1")->setText(knr);
        aw<QComboBox>("Combo1")->setCurrentText(bart);
        aw<QPushButton>("Command4")->click();
    }
    // What the window shows: frame, remark box (enabled or read only), change box, withdraw button.
    QString state()
    {
        // isHidden asks for the widget's own flag and not whether its parents are visible, so the
        // answer does not depend on the window being on screen.
        if (aw("Frame1")->isHidden()) return QStringLiteral("no unit");
        // An enabled remark box means the unit has no remark yet. The change box, its label and
        // the withdraw button must then all be hidden, and all be there otherwise, so each call of
        // state() checks the whole set.
        const bool first = aw("Text2")->isEnabled();
        EXPECT_EQ(aw("Text3")->isHidden(), first);
        EXPECT_EQ(aw("Label4")->isHidden(), first);
        EXPECT_EQ(aw("Command1")->isHidden(), first);
        return (first ? QStringLiteral("first:") : QStringLiteral("shows:")) + aw<QPlainTextEdit>("Text2")->toPlainText();
    }
    void write(const char* box, const QString& text) { aw<QPlainTextEdit>(box)->setPlainText(text); }
    void press(const char* name) { aw<QPushButton>(name)->click(); }
    // The unit's remark rows: text and aktiv, active ones first.
    QStringList remarks(const QString& knr)
    {
        QStringList out;
        // Ascending order puts -1 before 0, hence active rows first, and rows of equal state
        // follow by text. A replaced remark thus reads "neu|-1", "alt|0".
        const db::Recordset rs =
            db().query(QStringLiteral("SELECT anmerkung, aktiv FROM kons_anmerkung WHERE intb1Old = ? ORDER BY aktiv, anmerkung"), {key(knr)});
        for (const auto& r : rs.rows()) out << r.at(0).toString() + QLatin1Char('|') + r.at(1).toString();
        return out;
    }
    // Writes an active row straight to the table, which lets a unit have several active remarks,
    // something the window's own replacement would not leave behind.
    void remarkRow(const QString& knr, const QString& text, const QString& wannein, int werein)
    {
        row("kons_anmerkung", {"intb1Old", "anmerkung", "werein", "wannein", "aktiv"}, {key(knr), text, werein, wannein, -1});
    }

    MDIForm1* main_ = nullptr;
};

TEST_P(UnitRemarks, FirstRemarkReplacedThenWithdrawnAndTheMenuItemComesBack)
{
    Frm_Konserven_Anmerkung* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Konserven-Anmerkung"));
    // The item is disabled while the window is open and must be enabled again however the window
    // closes.
    EXPECT_FALSE(item()->isEnabled());
    EXPECT_EQ(state(), QStringLiteral("no unit"));
    QStringList products;
    for (int i = 0; i < aw<QComboBox>("Combo1")->count(); ++i) products << aw<QComboBox>("Combo1")->itemText(i);
    EXPECT_EQ(products, (QStringList{"EK", "TK", "EB"}));

    // The blanks around the number are dropped before the search, as the key without them shows.
    search(QStringLiteral(" K10001 "));
    EXPECT_EQ(w->unitKey(), key(QStringLiteral("K10001")));
    EXPECT_EQ(state(), QStringLiteral("first:"));
    // Only the outer blanks go. The comma, the semicolon and the line break inside the text must
    // reach the table unchanged.
    write("Text2", QStringLiteral("  Antikörper, Anti-K; bitte\nrückfragen "));
    press("Command3");
    EXPECT_FALSE(window());
    EXPECT_TRUE(item()->isEnabled());
    EXPECT_EQ(remarks(QStringLiteral("K10001")), QStringList{"Antikörper, Anti-K; bitte\nrückfragen|-1"});
    // User and time are those of the store, 12 and 2026.03.31 10:15:00, and not the unit's receipt
    // time, which is part of the key.
    EXPECT_EQ(one(QStringLiteral("SELECT werein FROM kons_anmerkung")), QStringLiteral("12"));
    EXPECT_EQ(one(QStringLiteral("SELECT wannein FROM kons_anmerkung")), QStringLiteral("2026.03.3110:15:00"));

    // The stock list shows it.
    openList();
    selectUnit(QStringLiteral("K10001"));
    EXPECT_EQ(listed(QStringLiteral("Anmerkung")), (QStringList{"Antikörper, Anti-K; bitte\nrückfragen", ""}));

    // With a remark the window shows it read only and takes a change text in its place.
    open();
    search(QStringLiteral("K10001"));
    EXPECT_EQ(state(), QStringLiteral("shows:Antikörper, Anti-K; bitte\nrückfragen"));
    write("Text3", QStringLiteral(" geprüft "));
    press("Command3");
    EXPECT_FALSE(window());
    // The old text is kept as an inactive row beside the new one, and is neither overwritten nor
    // joined to it.
    EXPECT_EQ(remarks(QStringLiteral("K10001")), (QStringList{"geprüft|-1", "Antikörper, Anti-K; bitte\nrückfragen|0"}));

    open();
    search(QStringLiteral("K10001"));
    EXPECT_EQ(state(), QStringLiteral("shows:geprüft"));
    press("Command1");
    EXPECT_FALSE(window());
    EXPECT_TRUE(item()->isEnabled());
    // After the withdrawal no row is active, so the order is by text alone.
    EXPECT_EQ(remarks(QStringLiteral("K10001")), (QStringList{"Antikörper, Anti-K; bitte\nrückfragen|0", "geprüft|0"}));
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(UnitRemarks, AReplacementWithdrawsEveryRemarkOfTheUnitAndStoresTheChangeTextAlone)
{
    // Receipt and antigen typing wrote remarks of their own; the newest is shown.
    struct Case {
        const char* name;
        const char* change;
        QStringList after;
    };
    // The second case is three blanks: trimmed to nothing, they still replace, so an active row
    // with empty text is stored and the old remarks are withdrawn just the same.
    const Case cases[] = {
        {"change text", "neu", {"neu|-1", "Eingang|0", "Typisierung|0"}},
        {"empty change text", "   ", {"|-1", "Eingang|0", "Typisierung|0"}},
    };
    for (const Case& c : cases) {
        // Each case starts from the same two active rows; what the case before it left would
        // change the result.
        db().execute(QStringLiteral("DELETE FROM kons_anmerkung"));
        remarkRow(QStringLiteral("K10001"), QStringLiteral("Eingang"), QStringLiteral("2026.03.0109:00:00"), 3);
        remarkRow(QStringLiteral("K10001"), QStringLiteral("Typisierung"), QStringLiteral("2026.03.0211:00:00"), 4);
        open();
        search(QStringLiteral("K10001"));
        // Typisierung was entered on 2026.03.02, a day after Eingang, so it is the one shown
        // although both are active.
        EXPECT_EQ(state(), QStringLiteral("shows:Typisierung")) << c.name;
        write("Text3", QString::fromUtf8(c.change));
        press("Command3");
        EXPECT_FALSE(window()) << c.name;
        EXPECT_EQ(remarks(QStringLiteral("K10001")), c.after) << c.name;
    }
    // Withdrawing takes every one of them too.
    db().execute(QStringLiteral("DELETE FROM kons_anmerkung"));
    remarkRow(QStringLiteral("K10001"), QStringLiteral("Eingang"), QStringLiteral("2026.03.0109:00:00"), 3);
    remarkRow(QStringLiteral("K10001"), QStringLiteral("Typisierung"), QStringLiteral("2026.03.0211:00:00"), 4);
    open();
    search(QStringLiteral("K10001"));
    press("Command1");
    EXPECT_EQ(remarks(QStringLiteral("K10001")), (QStringList{"Eingang|0", "Typisierung|0"}));
}

TEST_P(UnitRemarks, SearchesRefuseShortAndUnknownNumbersAndEmptyTheBoxes)
{
    remarkRow(QStringLiteral("K10001"), QStringLiteral("alt"), QStringLiteral("2026.03.0109:00:00"), 3);
    unit(QStringLiteral("K10003"), QStringLiteral("EK"), QString(""), QStringLiteral("A +"), QStringLiteral("2026.04.20"), {}, {},
         QStringLiteral("100"), 0);
    Frm_Konserven_Anmerkung* w = open();
    search(QStringLiteral("K10001"));
    EXPECT_EQ(state(), QStringLiteral("shows:alt"));
    // A unit without a remark after one with: nothing of the earlier text is left to store.
    search(QStringLiteral("K10002"));
    EXPECT_EQ(state(), QStringLiteral("first:"));
    // The change box is hidden in this state, so text left in it would go unnoticed by the user.
    EXPECT_TRUE(aw<QPlainTextEdit>("Text3")->toPlainText().isEmpty());

    struct Case {
        const char* knr;
        const char* bart;
        QString message;
    };
    // " K1000  " has eight characters but only five once trimmed, so the length is taken after
    // trimming. K10001 with TK shows that number and product must both match, since the number
    // exists as EK.
    const Case cases[] = {
        {"K1000", "EK", QStringLiteral("Die Konservennummer muß mindestens 6 Zeichen lang sein!")},
        {" K1000  ", "EK", QStringLiteral("Die Konservennummer muß mindestens 6 Zeichen lang sein!")},
        {"K19999", "EK", kNotFound},
        {"K10001", "TK", kNotFound},
        {"K10003", "EK", kNotFound},  // a deleted stock row
    };
    for (const Case& c : cases) {
        // A valid unit and a typed text come first, so that the refused search has something to
        // clear; on an empty window the checks below would prove nothing.
        search(QStringLiteral("K10001"));
        write("Text3", QStringLiteral("vergessen"));
        platform::script::clearShown();
        search(QString::fromLatin1(c.knr), QString::fromLatin1(c.bart));
        EXPECT_EQ(prompts(), QStringList{c.message}) << c.knr;
        EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly) << c.knr;
        // Without a unit key there is nothing to store or withdraw.
        EXPECT_EQ(state(), QStringLiteral("no unit")) << c.knr;
        EXPECT_TRUE(w->unitKey().isEmpty());
        // The handlers are called directly because the buttons are hidden along with the frame.
        // The window staying open shows that neither took the path of a successful store or
        // withdrawal.
        w->Command3_Click();
        w->Command1_Click();
        EXPECT_EQ(window(), w);
    }
    // None of the rounds stored "vergessen" or withdrew the old remark.
    EXPECT_EQ(remarks(QStringLiteral("K10001")), QStringList{"alt|-1"});

    // The close box stores nothing and gives the menu item back.
    search(QStringLiteral("K10002"));
    write("Text2", QStringLiteral("nicht gespeichert"));
    screens::closeWindow(w);
    EXPECT_FALSE(window());
    EXPECT_TRUE(item()->isEnabled());
    // The one row is "alt" of K10001; the text typed for K10002 was dropped.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM kons_anmerkung")), QStringLiteral("1"));
}

TEST_P(UnitRemarks, LeavingTheNumberChecksItAgainstTheStock)
{
    unit(QStringLiteral("T20001"), QStringLiteral("TK"));
    Frm_Konserven_Anmerkung* w = open();
    auto* text = aw<QLineEdit>("Text1");
    auto* combo = aw<QComboBox>("Combo1");

    // Another product offered and declined: the focus goes to the product.
    text->setText(QStringLiteral("T20001"));
    combo->setCurrentText(QStringLiteral("EK"));
    // The answer has to be set before the call, as the question is asked and answered inside it.
    platform::script::answer(platform::vbNo);
    w->Text1_LostFocus();
    EXPECT_EQ(prompts(), QStringList{"Es gibt eine Konserve mit dieser Konservennummer, jedoch einer anderen Produktart !!\r\n"
                                     "gefundene Produktart: TK\r\nWollen sie diese Produktart übernehmen ?"});
    EXPECT_EQ(combo->currentText(), QStringLiteral("EK"));
    // The focus may sit on the combo box itself or on a child such as its edit field, so either
    // counts.
    EXPECT_TRUE(combo->hasFocus() || QApplication::focusWidget() == combo || combo->isAncestorOf(QApplication::focusWidget()));

    // Accepted: the product is taken and the search finds the unit.
    platform::script::answer(platform::vbYes);
    w->Text1_LostFocus();
    EXPECT_EQ(combo->currentText(), QStringLiteral("TK"));
    // The unit exists only as TK, so this search succeeds only because the product was taken over.
    aw<QPushButton>("Command4")->click();
    EXPECT_EQ(state(), QStringLiteral("first:"));

    // A number of five characters: the unit-number check's warning.
    platform::script::clearShown();
    text->setText(QStringLiteral("T2000"));
    w->Text1_LostFocus();
    // Only the first prompt is compared; value(0) gives an empty text rather than failing on an
    // empty list.
    EXPECT_EQ(prompts().value(0),
              QStringLiteral("Sie haben eine falsche oder keine Konservennummer eingegeben!\r\nDie Konservennummer mindestens 6-stellig sein!"));
}

TEST_P(UnitRemarks, ARemarkOfTheFullLengthIsStoredAndShownWhole)
{
    const QString full = QString(1024, QLatin1Char('x'));
    open();
    search(QStringLiteral("K10001"));
    // Six characters beyond 1024 are cut in the box itself, so the user sees before storing what
    // will be kept.
    write("Text2", full + QStringLiteral("zuviel"));
    EXPECT_EQ(aw<QPlainTextEdit>("Text2")->toPlainText(), full);
    press("Command3");
    EXPECT_EQ(remarks(QStringLiteral("K10001")), QStringList{full + QStringLiteral("|-1")});
    open();
    search(QStringLiteral("K10001"));
    EXPECT_EQ(state(), QStringLiteral("shows:") + full);
    write("Text3", full + QStringLiteral("y"));
    EXPECT_EQ(aw<QPlainTextEdit>("Text3")->toPlainText(), full);
    // A site with a shorter limit cuts both boxes there.
    screens::closeWindow(window());
    // The limit is changed while the window is closed, so the next one opens with it: 14
    // characters typed leave the first 10.
    settings::setInteger(QStringLiteral("ANM1_MAX_LEN"), 10);
    open();
    search(QStringLiteral("K10002"));
    write("Text2", QStringLiteral("12345678901234"));
    EXPECT_EQ(aw<QPlainTextEdit>("Text2")->toPlainText(), QStringLiteral("1234567890"));
}

TEST_P(UnitRemarks, AFailedReplacementLeavesTheOldRemarkActive)
{
    remarkRow(QStringLiteral("K10001"), QStringLiteral("alt"), QStringLiteral("2026.03.0109:00:00"), 3);
    int shown = 0;
    // The two rounds answer the error dialog differently; the outcome for the table and the window
    // must be the same.
    for (int choice : {1, 2}) {
        open();
        search(QStringLiteral("K10001"));
        write("Text3", QStringLiteral("neu"));
        // Makes the first step of the writer fail. It is set again in each round, and left out
        // before the last press, which therefore succeeds.
        Proc::failStepForTest(QStringLiteral("write_to_kons_anmerkung"), 1);
        // The unit of work is undone first; then the writer's error is shown once.
        ErrDesk::instance().scriptChoices({choice});
        press("Command3");
        EXPECT_EQ(remarks(QStringLiteral("K10001")), QStringList{"alt|-1"}) << choice;
        // The count runs on over both rounds: 1 after the first failure, 2 after the second. A
        // higher number would mean the same error was shown twice.
        EXPECT_EQ(ErrDesk::instance().errorsShown(), ++shown) << choice;
        // The window stays with the text, so the user may try again.
        ASSERT_TRUE(window()) << choice;
        EXPECT_EQ(aw<QPlainTextEdit>("Text3")->toPlainText(), QStringLiteral("neu"));
    }
    // The same window with the same text now stores, so the failed attempts left nothing behind
    // that blocks a retry.
    press("Command3");
    EXPECT_FALSE(window());
    EXPECT_EQ(remarks(QStringLiteral("K10001")), (QStringList{"neu|-1", "alt|0"}));
}

TEST_P(UnitRemarks, AUnitThatLeftTheStockSinceTheSearchKeepsItsRemarks)
{
    remarkRow(QStringLiteral("K10001"), QStringLiteral("alt"), QStringLiteral("2026.03.0109:00:00"), 3);
    db::Database other = openAnother();
    for (const char* action : {"Command3", "Command1"}) {
        // The round before left the unit with aktiv 0, and without setting it back the search
        // would already fail.
        db().execute(QStringLiteral("UPDATE blutban1 SET aktiv = -1 WHERE KNR = 'K10001'"));
        open();
        search(QStringLiteral("K10001"));
        write("Text3", QStringLiteral("neu"));
        // Another workstation destroys the unit meanwhile.
        other.execute(QStringLiteral("UPDATE blutban1 SET aktiv = 0 WHERE KNR = 'K10001'"));
        // The prompt must come from the button press: the search succeeded, so the stock is
        // checked once more when storing or withdrawing.
        platform::script::clearShown();
        press(action);
        EXPECT_EQ(prompts(), QStringList{kNotFound}) << action;
        // The window returns to the state of a failed search, so the same change cannot be pressed
        // through again.
        EXPECT_EQ(state(), QStringLiteral("no unit")) << action;
        EXPECT_EQ(remarks(QStringLiteral("K10001")), QStringList{"alt|-1"}) << action;
        screens::closeWindow(window());
    }
    // Two first remarks stored at once both stay, as without a lock they always did.
    open();
    search(QStringLiteral("K10002"));
    write("Text2", QStringLiteral("zuerst"));
    // Stored over the second connection between this window's search and its button press. The
    // window still takes its own text for a first remark, so it adds a row and does not withdraw
    // "daneben".
    EXPECT_EQ(stock::storeUnitRemark(key(QStringLiteral("K10002")), QStringLiteral("daneben"), false, other), stock::RemarkResult::Stored);
    press("Command3");
    EXPECT_EQ(remarks(QStringLiteral("K10002")), (QStringList{"daneben|-1", "zuerst|-1"}));
}

HEMORA_DB_TEST_SUITE(UnitRemarks);

}  // namespace
}  // namespace hemora::test
