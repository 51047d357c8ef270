// Positive / negative / not tested: texts kept byte for byte, the user's three choices.
#include "controls/vlxPosNegNT.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace hemora;

namespace {
// The suffix must name a button the control really creates: findChild gives null when no child has
// the joined name, and the callers dereference the result at once.
QToolButton* button(vlxPosNegNT& c, const char* suffix)
{
    return c.findChild<QToolButton*>(c.objectName() + QLatin1String(suffix));
}
}  // namespace

TEST(PosNegNT, CodeTextsRoundTripByteForByte)
{
    vlxPosNegNT kell("vlxPosNegNT1");
    QSignalSpy clicks(&kell, &vlxEntryBase::clicked);
    for (const char* mode : {"KELL", "Kell", "AK-Suchtest", "AK-Screening"}) {
        kell.setMode(mode);
        EXPECT_EQ(kell.mode(), QString::fromLatin1(mode));
    }
    // One control takes all texts in turn, so each must fully replace the one before. The near
    // misses, such as " positiv" or "Positiv", must come back without trimming or a change of
    // case.
    for (const char* t : {"", " ", "       ", "positiv", "negativ", "Positiv", "x", " positiv", "nicht getestet "}) {
        kell.setText(QString::fromLatin1(t));
        EXPECT_EQ(kell.text(), QString::fromLatin1(t)) << '"' << t << '"';
    }
    kell.clear();
    EXPECT_EQ(kell.text(), "");
    kell.setActive(false);
    kell.setActive(true);
    // The spy has listened since before the first setMode, so this zero covers setMode, setText,
    // clear and both setActive calls: changes made by the program never count as a user's click.
    EXPECT_EQ(clicks.count(), 0);
}

TEST(PosNegNT, ShownStateFollowsTheText)
{
    vlxPosNegNT c("vlxPosNegNT2");
    struct Case { const char* text; bool pos, neg, nt; };
    // The flags are the expected states of the positive, negative and n.t. buttons. Any other
    // non-empty text, even a single blank, shows as n.t.; only the empty text leaves all three
    // released. As the control is reused, the last case also proves that n.t. is released again.
    const Case cases[] = {
        {"positiv", true, false, false}, {"negativ", false, true, false},
        {"Positiv", false, false, true},  // only the exact lower-case text is positive
        {"       ", false, false, true}, {" ", false, false, true}, {"", false, false, false},
    };
    for (const Case& k : cases) {
        c.setText(k.text);
        EXPECT_EQ(button(c, "_pos")->isChecked(), k.pos) << k.text;
        EXPECT_EQ(button(c, "_neg")->isChecked(), k.neg) << k.text;
        EXPECT_EQ(button(c, "_nt")->isChecked(), k.nt) << k.text;
    }
}

TEST(PosNegNT, UserChoicesGiveTheThreeTexts)
{
    QWidget w;
    // The parent widget owns the control and deletes it when the test ends.
    auto* c = new vlxPosNegNT("vlxPosNegNT1", -1, &w);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QSignalSpy clicks(c, &vlxEntryBase::clicked);

    QTest::mouseClick(button(*c, "_pos"), Qt::LeftButton);
    EXPECT_EQ(c->text(), "positiv");
    QTest::mouseClick(button(*c, "_pos"), Qt::LeftButton);  // no change, no Click, stays chosen
    EXPECT_TRUE(button(*c, "_pos")->isChecked());
    QTest::mouseClick(button(*c, "_neg"), Qt::LeftButton);
    EXPECT_EQ(c->text(), "negativ");
    QTest::mouseClick(button(*c, "_nt"), Qt::LeftButton);
    EXPECT_EQ(c->text(), vlxPosNegNT::NotTested);
    EXPECT_EQ(c->text(), "       ");
    // Four clicks were made, but the second one on the chosen positive button adds nothing, hence
    // three.
    EXPECT_EQ(clicks.count(), 3);

    c->setText("nicht getestet");  // a configured not-tested text: choosing n.t. again keeps it
    QTest::mouseClick(button(*c, "_nt"), Qt::LeftButton);
    EXPECT_EQ(c->text(), "nicht getestet");

    QTest::keyClick(c, '+');
    EXPECT_EQ(c->text(), "positiv");
    QTest::keyClick(c, '-');
    EXPECT_EQ(c->text(), "negativ");
    QTest::keyClick(c, 'n');
    EXPECT_EQ(c->text(), "       ");
    // Three earlier signals plus one for each of the three keys. The setText and the click on the
    // already chosen n.t. button in between added none.
    EXPECT_EQ(clicks.count(), 6);

    // An inactive control ignores mouse and keys alike: the seven blanks from the last key stay
    // and the count remains at 6.
    c->setActive(false);
    QTest::mouseClick(button(*c, "_pos"), Qt::LeftButton);
    QTest::keyClick(c, '+');
    EXPECT_EQ(c->text(), "       ");
    EXPECT_FALSE(button(*c, "_pos")->isChecked());
    EXPECT_EQ(clicks.count(), 6);
}

// A site's preset at an opening is no reading: the default (seven blanks) presses no button, a
// positive or negative one is only a hint, a configured text stands as set.
TEST(PosNegNT, APresetPressesNothingButAConfiguredText)
{
    vlxPosNegNT c("vlxPosNegNT1");
    struct Case { const char* preset; const char* text; const char* hint; bool nt; };
    const Case cases[] = {
        {"       ", "", "", false}, {" ", "", "", false}, {"", "", "", false},
        {"negativ", "", "negativ", false}, {"positiv", "", "positiv", false},
        {"nicht getestet", "nicht getestet", "", true},
    };
    for (const Case& k : cases) {
        // Each case starts from a positive reading, so a preset must also remove what was there:
        // with "negativ" the text goes from "positiv" to empty and only the hint carries the word.
        c.setText(vlxPosNegNT::Positive);
        c.setHint(QString::fromLatin1(k.preset));
        EXPECT_EQ(c.text(), QString::fromLatin1(k.text)) << '"' << k.preset << '"';
        EXPECT_EQ(c.hint(), QString::fromLatin1(k.hint)) << '"' << k.preset << '"';
        EXPECT_FALSE(button(c, "_pos")->isChecked()) << '"' << k.preset << '"';
        EXPECT_EQ(button(c, "_nt")->isChecked(), k.nt) << '"' << k.preset << '"';
    }
}
