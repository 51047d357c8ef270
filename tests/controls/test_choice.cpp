// Selectors: accepted texts, one state, no event from code, user picks by mouse and keys.
#include "controls/UserActions.h"
#include "controls/vlxChoice.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace hemora;

namespace {

using Make = std::function<std::unique_ptr<vlxChoice>()>;

// Returns a factory, not a control, so a table row creates no widget until its loop calls it. The
// lambda keeps the bare pointer, so the name has to outlive the factory, as the string literals
// used here do.
template <class T>
Make make(const char* name)
{
    return [name] { return std::make_unique<T>(QString::fromLatin1(name)); };
}

// ASSERT_TRUE returns from the function it stands in, so a failed pick ends this helper while the
// calling test runs on to its own checks.
void pickFromDropDown(vlxChoice& c, const QString& text) { ASSERT_TRUE(hemora::test::userPick(c, text)) << text.toStdString(); }

}  // namespace

TEST(Choice, AcceptedTexts)
{
    // The two flags are independent: accepted is what setText returns, canonical is what
    // isCanonical says afterwards. "O" is accepted but not canonical; "cC" is refused, and the
    // control then holds "", which counts as canonical.
    struct Case { Make make; const char* in; const char* value; bool canonical; bool accepted; };
    const Case cases[] = {
        {make<vlxBlutgruppePlus>("abo"), "A ", "A", true, true},
        {make<vlxBlutgruppePlus>("abo"), "AB", "AB", true, true},
        {make<vlxBlutgruppePlus>("abo"), "NB", "NB", true, true},
        {make<vlxBlutgruppePlus>("abo"), "O", "O", false, true},  // letter O: kept, shown marked
        {make<vlxBlutgruppePlus>("abo"), "", "", true, true},
        {make<vlxBlutgruppePlus>("abo"), "  ", "", true, true},
        {make<vlxBlutgruppe>("abo"), "0 ", "0", true, true},
        {make<vlxBlutgruppe>("abo"), "NB", "NB", false, true},    // units know no "NB"
        {make<vlxRhplus>("rh"), "+", "+", true, true},
        {make<vlxRhplus>("rh"), "N", "N", true, true},
        {make<vlxRhplus>("rh"), "D w", "D w", false, true},
        {make<vlxRh>("rh"), "N", "N", false, true},
        {make<vlxRh>("rh"), "-", "-", true, true},
        {make<vlxRhC>("c"), "Cwc", "Cwc", true, true},
        {make<vlxRhC>("c"), "CwC", "CwC", true, true},
        {make<vlxRhC>("c"), "Cc ", "Cc", true, true},
        {make<vlxRhC>("c"), "cC", "", true, false},
        {make<vlxRhC>("c"), "C", "", true, false},
        {make<vlxRhC>("c"), "   ", "", true, true},
        {make<vlxRhE>("e"), "Ee", "Ee", true, true},
        {make<vlxRhE>("e"), " ee", "ee", true, true},
        {make<vlxRhE>("e"), "eE", "", true, false},
        {make<vlxRhD_1_m>("d"), "D.", "D.", true, true},
        {make<vlxRhD_1_m>("d"), "Dw", "Dw", true, true},
        {make<vlxRhD_1_m>("d"), "D6", "D6", true, true},
        {make<vlxRhD_1_m>("d"), "D", "", true, false},
        {make<vlxRhD_1_m>("d"), "dw", "", true, false},
    };
    for (const Case& c : cases) {
        // A fresh control for each row, so a text kept by one row cannot show up in the next.
        auto ctl = c.make();
        ctl->setValue(QStringLiteral("   "));
        // The ABO selector starts from "B" instead of blank, so the rows "" and "  " show that
        // setText empties a filled control: "B" has to become "".
        if (auto* abo = dynamic_cast<vlxBlutgruppePlus*>(ctl.get())) abo->setValue(QStringLiteral("B"));
        EXPECT_EQ(ctl->setText(QString::fromLatin1(c.in)), c.accepted) << c.in;
        EXPECT_EQ(ctl->value(), QString::fromLatin1(c.value)) << c.in;
        EXPECT_EQ(ctl->text(), ctl->value());
        // value(), text() and the text shown in the combo box have to agree after each input, also
        // for a kept text such as "D w" that is not among the offered ones.
        EXPECT_EQ(ctl->comboBox()->currentText(), ctl->value()) << "shown text differs from value for " << c.in;
        EXPECT_EQ(ctl->isCanonical(), c.canonical) << c.in;
        const QComboBox* box = ctl->comboBox();
        // Measured in the box's own font. The comparison is strict, so the box needs some width
        // beyond the text; for an empty value it asks for a width above 0.
        EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(ctl->value())) << "value cut off: " << c.in;
    }
}

TEST(Choice, OfferedValues)
{
    // List equality compares order too, so these lines fix the sequence of the values. The blank
    // row of the combo box is not part of offered().
    EXPECT_EQ(vlxBlutgruppePlus("x").offered(), (QStringList{"A", "B", "0", "AB", "NB"}));
    EXPECT_EQ(vlxBlutgruppe("x").offered(), (QStringList{"A", "B", "0", "AB"}));
    EXPECT_EQ(vlxRhplus("x").offered(), (QStringList{"+", "-", "N"}));
    EXPECT_EQ(vlxRh("x").offered(), (QStringList{"+", "-"}));
    EXPECT_TRUE(vlxRhD_1_m("x").offered().contains("Dp"));
}

TEST(Choice, ReplacingAKeptTextLeavesNoTrace)
{
    vlxRhplus rh("rh");
    rh.setText("D w");
    rh.setText("+");
    EXPECT_TRUE(rh.isCanonical());
    // Three offered values and the blank row make 4; a "D w" left behind in the list would make it
    // 5.
    EXPECT_EQ(rh.comboBox()->count(), 4);  // "", "+", "-", "N"
    rh.setText("x");
    // The same check by the other way out: clear() also has to remove the row of a kept text.
    rh.clear();
    EXPECT_EQ(rh.value(), "");
    EXPECT_EQ(rh.comboBox()->count(), 4);
}

TEST(Choice, NoSignalFromCode)
{
    vlxBlutgruppePlus abo("abo");
    vlxRhplus rh("rh");
    vlxRhC c("c");
    vlxRhE e("e");
    vlxRhD_1_m d("d");
    std::vector<vlxChoice*> all{&abo, &rh, &c, &e, &d};
    // QSignalSpy is a QObject and cannot be copied, hence the pointers. Declared after the
    // controls, the spies are destroyed before them. Five controls with two signals each give ten
    // spies.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (vlxChoice* ch : all) {
        spies.push_back(std::make_unique<QSignalSpy>(ch, &vlxEntryBase::clicked));
        spies.push_back(std::make_unique<QSignalSpy>(ch, &vlxChoice::keyPressed));
    }
    for (vlxChoice* ch : all) {
        for (const QString& v : ch->offered()) {
            // setValue brings the change, and setText then repeats the value already held; both
            // have to stay silent.
            ch->setValue(v);
            ch->setText(v);
        }
        ch->setText("???");
        ch->clear();
    }
    // The control was just cleared, so "+" takes it from "" to "D." and "-" then to "dd": two real
    // changes of value that still raise nothing.
    d.presetFromRh("+");
    d.presetFromRh("-");
    d.setRhFactor("+");
    d.setDw4Pos(1);
    d.setMode("KONSERVE");
    for (auto& s : spies) EXPECT_EQ(s->count(), 0);
}

TEST(Choice, MousePickRaisesClickOnceAndOnlyOnChange)
{
    QWidget w;
    // The parent window owns the control and deletes it, so it is created with new and not freed
    // here.
    auto* abo = new vlxBlutgruppePlus("vlxBlutgruppePlus1", -1, &w);
    new QVBoxLayout(&w);
    w.layout()->addWidget(abo);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy clicks(abo, &vlxEntryBase::clicked);

    pickFromDropDown(*abo, "AB");
    EXPECT_EQ(abo->value(), "AB");
    EXPECT_EQ(clicks.count(), 1);

    pickFromDropDown(*abo, "AB");  // same value again: no change, no Click
    EXPECT_EQ(clicks.count(), 1);

    abo->setText("O");          // a kept text; picking a group replaces it
    // The digit 0, not the letter O set just before. setText raised no Click, so the rise from 1
    // to 2 comes from this pick alone.
    pickFromDropDown(*abo, "0");
    EXPECT_EQ(abo->value(), "0");
    EXPECT_TRUE(abo->isCanonical());
    EXPECT_EQ(clicks.count(), 2);
}

TEST(Choice, KeysTypeTheValue)
{
    // value is what the control holds after the last key, not after each one.
    struct Case { Make make; const char* keys; const char* value; };
    const Case cases[] = {
        {make<vlxBlutgruppePlus>("abo"), "A", "A"},
        {make<vlxBlutgruppePlus>("abo"), "AB", "AB"},
        {make<vlxBlutgruppePlus>("abo"), "0", "0"},
        {make<vlxBlutgruppePlus>("abo"), "NB", "NB"},
        {make<vlxBlutgruppePlus>("abo"), "O", ""},  // no letter O among the groups
        {make<vlxRhplus>("rh"), "-", "-"},
        {make<vlxRhC>("c"), "Cc", "Cc"},
        {make<vlxRhC>("c"), "cc", "cc"},
        {make<vlxRhC>("c"), "CwC", "CwC"},
        {make<vlxRhE>("e"), "ee", "ee"},
        {make<vlxRhD_1_m>("d"), "D.", "D."},
        {make<vlxRhD_1_m>("d"), "dd", "dd"},
        {make<vlxRhD_1_m>("d"), "Du", "Du"},
    };
    for (const Case& c : cases) {
        auto ctl = c.make();
        // Each character arrives as its own key press and may refine the choice before it: "A"
        // selects "A", and a following "B" makes it "AB". Case counts, as "Cc" and "cc" end on
        // different values.
        QTest::keyClicks(ctl->comboBox(), QString::fromLatin1(c.keys));
        EXPECT_EQ(ctl->value(), QString::fromLatin1(c.value)) << c.keys;
    }
    vlxRhE e("e");
    // Set before the spy is attached. The three clicks counted below are Delete (to ""), Down (to
    // "EE") and Down again (to "Ee").
    e.setValue("Ee");
    QSignalSpy clicks(&e, &vlxEntryBase::clicked);
    QTest::keyClick(e.comboBox(), Qt::Key_Delete);
    EXPECT_EQ(e.value(), "");
    QTest::keyClick(e.comboBox(), Qt::Key_Down);
    EXPECT_EQ(e.value(), "EE");
    QTest::keyClick(e.comboBox(), Qt::Key_Down);
    EXPECT_EQ(e.value(), "Ee");
    EXPECT_EQ(clicks.count(), 3);
}

TEST(Choice, KeyPressComesBeforeClickAndAHandlerMayPutTheValueBack)
{
    vlxRhE e("vlxRhE1");
    QStringList order;
    // Both handlers record the value at the moment of their signal. The expected "key:ee" shows
    // that the new value is already in place when keyPressed is raised.
    QObject::connect(&e, &vlxChoice::keyPressed, [&] { order << "key:" + e.value(); });
    QObject::connect(&e, &vlxEntryBase::clicked, [&] { order << "click:" + e.value(); });
    QTest::keyClick(e.comboBox(), 'e');
    EXPECT_EQ(order, (QStringList{"key:ee", "click:ee"}));

    // The E handler keeps the last taken-over pair: no change remains, so no Click.
    order.clear();
    // Qt calls handlers in the order they were connected, so the recorder above notes "EE" before
    // this one restores "ee". Click depends on the value left after keyPressed: it was "ee" before
    // the key and is "ee" again.
    QObject::connect(&e, &vlxChoice::keyPressed, [&] { e.setValue("ee"); });
    QTest::keyClick(e.comboBox(), 'E');
    EXPECT_EQ(e.value(), "ee");
    EXPECT_EQ(order, (QStringList{"key:EE"}));

    // ABO and Rh have no KeyPress.
    vlxRhplus rh("rh");
    QSignalSpy keys(&rh, &vlxChoice::keyPressed);
    QTest::keyClick(rh.comboBox(), '+');
    EXPECT_EQ(rh.value(), "+");
    EXPECT_EQ(keys.count(), 0);
}

TEST(Choice, HandlerSettingTheValueInsideItsClickDoesNotRecurse)
{
    vlxRhC c("vlxRhC1");
    int calls = 0;
    QObject::connect(&c, &vlxEntryBase::clicked, [&] {
        ++calls;
        const QString v = c.value();
        // Two changes by code inside the Click handler. If either raised Click, the handler would
        // call itself again without end.
        c.setValue("   ");
        c.setValue(v);
    });
    // The typed "C" has to survive the handler's two setValue calls, so that "c" continues it to
    // "Cc" instead of starting a new entry.
    QTest::keyClicks(c.comboBox(), "Cc");
    EXPECT_EQ(c.value(), "Cc");
    EXPECT_EQ(calls, 2);  // "C" gave "CC", then "c" gave "Cc"
}

TEST(RhD, PresetFromRhSign)
{
    // The sign may also be given as a D value: "D." acts like "+", and "dd" like "-". Both
    // overwrite what is there, so "dd" with "+" becomes "D.". The other signs listed leave the
    // start value alone, whether empty or filled.
    struct Case { const char* start; const char* sign; const char* value; };
    const Case cases[] = {
        {"", "+", "D."}, {"dd", "+", "D."}, {"", "D.", "D."},
        {"", "-", "dd"}, {"D.", "dd", "dd"},
        {"", "", ""}, {"", "N", ""}, {"", " ", ""}, {"", "x", ""},
        {"dd", "", "dd"}, {"dd", "N", "dd"}, {"dd", " ", "dd"}, {"dd", "x", "dd"},
        {"Dw", "N", "Dw"},
    };
    for (const Case& c : cases) {
        vlxRhD_1_m d("d");
        d.setValue(c.start);
        d.presetFromRh(c.sign);
        EXPECT_EQ(d.value(), QString::fromLatin1(c.value)) << c.start << " / " << c.sign;
    }
}

TEST(RhD, RhFactorIsContextOnly)
{
    QWidget w;
    auto* d = new vlxRhD_1_m("vlxRhD_1_m1", -1, &w);
    new QVBoxLayout(&w);
    w.layout()->addWidget(d);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Covers an empty control, a value that agrees with the factor "+" and one that contradicts
    // it; none of them may change.
    for (const char* v : {"", "Dw", "dd"}) {
        d->setValue(v);
        d->setRhFactor("+");
        EXPECT_EQ(d->value(), QString::fromLatin1(v));
        EXPECT_EQ(d->rhFactor(), "+");
    }
    // While empty, the drop-down opens on the row the factor suggests; nothing is chosen by it.
    d->clear();
    // The factor "+" from the loop is still in force after clear(), so the list opens on "D.", the
    // same value presetFromRh gives for "+".
    d->comboBox()->showPopup();
    EXPECT_EQ(d->comboBox()->view()->currentIndex().data().toString(), "D.");
    d->comboBox()->hidePopup();
    EXPECT_EQ(d->value(), "");
}

TEST(RhD, GotFocusOnEveryFocusIn)
{
    QWidget w;
    auto* other = new QLineEdit(&w);
    auto* d = new vlxRhD_1_m("vlxRhD_1_m1", -1, &w);
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(other);
    lay->addWidget(d);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    // The line edit takes the focus before the spy exists, so the count covers just the move made
    // by Tab.
    other->setFocus();
    QSignalSpy focus(d, &vlxRhD_1_m::gotFocus);
    // Qt's default tab order follows the order in which the widgets were created, so Tab leads
    // from the line edit to the selector.
    QTest::keyClick(other, Qt::Key_Tab);
    EXPECT_EQ(focus.count(), 1);
    // The inner combo box holds the keyboard focus, yet gotFocus is raised by the selector around
    // it.
    EXPECT_TRUE(d->comboBox()->hasFocus());
}

TEST(EntryBase, NameIndexAndObjectName)
{
    vlxBlutgruppePlus single("vlxBlutgruppePlus1");
    EXPECT_EQ(single.objectName(), "vlxBlutgruppePlus1");
    EXPECT_EQ(single.controlName(), "vlxBlutgruppePlus1");
    EXPECT_EQ(single.index(), -1);
    // With an index the object name becomes name, underscore, index, here "vlxRh_2", while
    // controlName() stays the bare name. Index -1 stands for a control without one and adds
    // nothing.
    vlxRhplus el("vlxRh", 2);
    EXPECT_EQ(el.objectName(), "vlxRh_2");
    EXPECT_EQ(el.controlName(), "vlxRh");
    EXPECT_EQ(el.index(), 2);
}

TEST(EntryBase, VisibleIsTheControlsOwnFlag)
{
    QWidget w;
    auto* tabs = new QTabWidget(&w);
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    tabs->addTab(page0, "ID");
    tabs->addTab(page1, "RÖ");
    // The tab widget shows its first page, so this control's page stays hidden for the whole test.
    auto* onHiddenPage = new vlxRhplus("onPage1", -1, page1);
    auto* frame = new QWidget(page0);
    auto* inHiddenFrame = new vlxRhplus("inFrame", -1, frame);
    auto* hidden = new vlxRhplus("hidden", -1, page0);
    // Has no parent to delete it, hence the delete at the end; the other controls go with the
    // window.
    auto* neverShown = new vlxRhplus("neverShown");
    EXPECT_TRUE(onHiddenPage->visibleFlag());  // before the window is ever shown
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Hides the parent and not the control: isVisible() turns false for the control inside, while
    // its own flag has to stay true.
    frame->hide();
    hidden->setVisible(false);
    EXPECT_FALSE(onHiddenPage->isVisible());
    EXPECT_TRUE(onHiddenPage->visibleFlag());
    EXPECT_FALSE(inHiddenFrame->isVisible());
    EXPECT_TRUE(inHiddenFrame->visibleFlag());
    EXPECT_FALSE(hidden->visibleFlag());
    EXPECT_TRUE(neverShown->visibleFlag());
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->visibleFlag());
    // Moving a control to another parent does not make it hidden.
    inHiddenFrame->setParent(page0);
    // Qt hides a widget when its parent changes until it is shown again, so the flag cannot simply
    // be read from Qt's hidden state.
    EXPECT_TRUE(inHiddenFrame->visibleFlag());
    delete neverShown;
}
