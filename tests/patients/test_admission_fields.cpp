// The admission screen's field handlers: remarks cleaned on leaving, the first name normalised,
// the birth-date check with the child presets, the class cycle and the key filters.
#include "patients/AdmissionFixture.h"
#include "support/TestEnv.h"

#include "core/MainMenu.h"
#include "core/MenuService.h"

#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

namespace hemora::test {
namespace {

struct AdmissionFields : AdmissionTest {
    frmPateinneux1& newPatient()
    {
        frmPateinneux1& s = open();
        s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
        s.CNeuaufnahme_Click();
        return s;
    }
    QLineEdit* edit(const char* name) const { return child<QLineEdit>(name); }
    // The text a field keeps after the user typed each character of `keys` into it.
    QString typed(const char* name, const QString& keys)
    {
        QLineEdit* e = edit(name);
        if (!e->isEnabled()) return QStringLiteral("<disabled>");
        e->clear();
        for (QChar k : keys) QTest::keyClicks(e, QString(k));
        return e->text();
    }
};

TEST_P(AdmissionFields, RemarksKeepWhatWasTyped)
{
    frmPateinneux1& s = open();
    for (S::Field f : {S::Field::TAnm, S::Field::TDiagnose, S::Field::TInt, S::Field::Arzt_0, S::Field::Arzt_1}) {
        s.setFieldText(f, QStringLiteral("TEP, Nachf.; Dr. A"));
        s.leaveField(f);
        EXPECT_EQ(s.fieldText(f), QStringLiteral("TEP, Nachf.; Dr. A")) << int(f);
    }
}

// The name is checked when the user leaves it for another control of the screen, never when another
// screen takes the focus or the screen closes.
TEST_P(AdmissionFields, ANameIsCheckedOnlyWhenLeftForAnotherControlOfTheScreen)
{
    QMainWindow main;
    auto* mdi = new QMdiArea;
    main.setCentralWidget(mdi);
    menus::build(main);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    auto* other = new QLineEdit;
    mdi->addSubWindow(other)->show();
    open();
    ASSERT_TRUE(qobject_cast<QMdiSubWindow*>(screen()->parentWidget()));
    QLineEdit* name = edit("Tname");
    const auto leaveFor = [&](QWidget* next) {
        name->setFocus(Qt::MouseFocusReason);
        name->clear();
        platform::script::clearShown();
        menus::say(QString());
        next->setFocus(Qt::MouseFocusReason);
        // A hint on the status line, no box taking the keys typed on.
        EXPECT_TRUE(platform::script::shown().isEmpty());
        return menus::said();
    };
    EXPECT_EQ(leaveFor(other), "");
    EXPECT_EQ(leaveFor(edit("TVname")), QStringLiteral("Der Name muß mindestens 2 Zeichen lang sein!"));
    name->setFocus(Qt::MouseFocusReason);
    name->clear();
    platform::script::clearShown();
    closeScreen();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    menus::resetMenuService();
}

TEST_P(AdmissionFields, FirstNameNormalised)
{
    struct Case {
        const char* typed;
        bool notfall;
        const char* kept;
    };
    const Case cases[] = {
        {"  anna-lena müller ", false, "ANNA-LENA MÜLLER"},
        {"eva2", false, "EVA"},
        {"eva2", true, "EVA2"},
        {"e", false, "E"},  // no length rule here
    };
    frmPateinneux1& s = newPatient();
    for (const Case& c : cases) {
        s.setBoxState(S::Box::Chk_Notfall, c.notfall ? 1 : 0);
        s.setFieldText(S::Field::vorname, QString::fromUtf8(c.typed));
        s.leaveField(S::Field::vorname);
        EXPECT_EQ(s.fieldText(S::Field::vorname), QString::fromUtf8(c.kept)) << c.typed;
    }
    s.setBoxState(S::Box::Chk_Notfall, 0);
}

TEST_P(AdmissionFields, BirthDateCheckAndChildPresets)
{
    setSetting(QStringLiteral("KIND_TAGE"), 365);
    struct Case {
        const char* date;
        int mitAks, mcoombsBeiKind;
        const char* kept;
        QStringList messages;
        int dct, mct, aks;
    };
    const QString format = QStringLiteral("Sie haben ein falsches Datumsformat eingegeben!");
    const Case cases[] = {
        // Adults keep the boxes as they are.
        {"07.03.1961", 0, 0, "07.03.1961", {}, 0, 0, 1},
        {"", 0, 0, "", {}, 0, 0, 1},
        {"16.03.2024", 0, 0, "", {"Datum muß kleiner oder gleich dem heutigen Datum sein!"}, 0, 0, 1},
        {"01.01.2024", 0, 0, "01.01.2024", {}, 1, 0, 0},
        {"01.01.2024", 1, 1, "01.01.2024", {}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        frmPateinneux1& s = newPatient();
        s.setFieldText(S::Field::vorname, QStringLiteral("EVA"));
        setSetting(QStringLiteral("KIND_MIT_AKS"), c.mitAks);
        setSetting(QStringLiteral("MCOOMBS_BEI_KIND"), c.mcoombsBeiKind);
        for (S::Box b : {S::Box::CdirCoombs, S::Box::CMonoCoombs}) s.setBoxState(b, 0);
        s.setBoxState(S::Box::C_AK_scr, 1);
        s.setBoxEnabled(S::Box::C_AK_scr, false);
        s.setFieldText(S::Field::TGebdat, QString::fromLatin1(c.date));
        platform::script::clearShown();
        s.leaveField(S::Field::TGebdat);
        EXPECT_EQ(s.fieldText(S::Field::TGebdat), QString::fromLatin1(c.kept)) << c.date;
        EXPECT_EQ(prompts(), c.messages) << c.date;
        EXPECT_EQ(s.boxState(S::Box::CdirCoombs), c.dct) << c.date;
        EXPECT_EQ(s.boxState(S::Box::CMonoCoombs), c.mct) << c.date;
        EXPECT_EQ(s.boxState(S::Box::C_AK_scr), c.aks) << c.date;
        EXPECT_EQ(s.isBoxEnabled(S::Box::C_AK_scr), c.dct == 1) << c.date;
        s.cancel();
    }
    // A wrong format is reported twice: by the date check and by the field, with the warning icon.
    frmPateinneux1& s = newPatient();
    s.setFieldText(S::Field::TGebdat, QStringLiteral("1x.03.1961"));
    platform::script::clearShown();
    s.leaveField(S::Field::TGebdat);
    EXPECT_EQ(s.fieldText(S::Field::TGebdat), "");
    ASSERT_EQ(platform::script::shown().size(), 2) << prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(platform::script::shown().last().prompt, format);
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbExclamation);
    // Off the new-patient panel nothing is checked.
    s.setPanelVisible(S::Panel::PicNeuaufnahme, false);
    s.setFieldText(S::Field::TGebdat, QStringLiteral("1x.03.1961"));
    platform::script::clearShown();
    s.leaveField(S::Field::TGebdat);
    EXPECT_EQ(s.fieldText(S::Field::TGebdat), "1x.03.1961");
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(AdmissionFields, ClassCyclesOnClicksAndKeys)
{
    newPatient();
    QLineEdit* klasse = edit("TKlasse");
    ASSERT_TRUE(klasse->isEnabled());
    klasse->clear();
    QStringList seen;
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(klasse, Qt::LeftButton);
        seen << klasse->text();
    }
    EXPECT_EQ(seen, (QStringList{"-", "S", "A", QStringLiteral("Ö"), "B", "P", "G", " ", "-", "S"}));
    // A printable key steps on and is not entered; backspace and umlauts are the field's own.
    QTest::keyClick(klasse, Qt::Key_X);
    EXPECT_EQ(klasse->text(), "A");
    QTest::keyClicks(klasse, QStringLiteral("?"));
    EXPECT_EQ(klasse->text(), QStringLiteral("Ö"));
    klasse->setCursorPosition(1);
    QTest::keyClick(klasse, Qt::Key_Backspace);
    EXPECT_EQ(klasse->text(), "");
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QStringLiteral("ä"));
    QApplication::sendEvent(klasse, &umlaut);
    EXPECT_EQ(klasse->text(), QStringLiteral("ä"));
    // Anything outside the cycle stays.
    QTest::mouseClick(klasse, Qt::LeftButton);
    EXPECT_EQ(klasse->text(), QStringLiteral("ä"));
}

TEST_P(AdmissionFields, KeyFilters)
{
    setSetting(QStringLiteral("PATAUF_ABDATUM_ENABLED"), 1);
    setSetting(QStringLiteral("PATAUF_ABZEIT_ENABLED"), 1);
    newPatient();
    struct Case {
        const char* field;
        const char* keys;
        const char* kept;
    };
    const Case cases[] = {
        {"txtAbDat", "14.03a,2024", "14.032024"},
        {"txtAbZeit", "08:3.0x", "08:30"},
        {"txtHb", "12,5.a", "12,5"},
        {"txtThrombo", "25.0,x1", "2501"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(c.field, QString::fromLatin1(c.keys)), QString::fromLatin1(c.kept)) << c.field;
    // Keys below 32 pass: backspace takes the last digit back.
    QLineEdit* hb = edit("txtHb");
    QTest::keyClick(hb, Qt::Key_Backspace);
    EXPECT_EQ(hb->text(), "12,");
}

HEMORA_DB_TEST_SUITE(AdmissionFields);

}  // namespace
}  // namespace hemora::test
