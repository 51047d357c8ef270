// Menu rights per group, the rights-table upkeep and the extra-test entries, on both engines.
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_rights.h"
#include "core/StartupTables.h"
#include "core/HemoraError.h"
#include "core/mod_extratests.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"

#include <QAction>

using namespace hemora;

namespace {

// Database fixture that also owns a main window, because the rights are applied to the QAction
// objects of a live MDIForm1. The error desk and the menu service are process-wide, so both are
// reset before the window is built, and nothing carries over from an earlier test.
struct Rights : test::DbTest {
    void addTables(schema::Catalog& c) override { schema::addStartupTables(c); }
    void SetUp() override
    {
        test::DbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be asked
        // for here. Without this line a skipped test would still build a window. With it main
        // stays nullptr, which delete in TearDown accepts.
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        menus::resetMenuService();
        main = new MDIForm1;
    }
    void TearDown() override
    {
        delete main;
        test::DbTest::TearDown();
    }
    // One rights row: the caption and the value of the group "tag" (others 0).
    void right(const QVariant& bez, const QVariant& tag, int aktiv = -1, const QString& mdiname = QString())
    {
        // The value lands in the column tag while the other eleven group columns get 0, so a test
        // that reads another group sees no right. MDINAME takes the caption unless a name is
        // passed. The check is isNull, so an empty but non-null text would be stored as it is.
        db().execute(QStringLiteral("insert into zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8) "
                                    "values (?, 1, ?, ?, 0, 0, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
                     {bez, mdiname.isNull() ? bez : QVariant(mdiname), aktiv, tag});
    }
    // The lookup goes through the current main, so it also finds the right item after a test has
    // replaced the window.
    QAction* item(const char* n) { return menus::item(QString::fromLatin1(n), main); }
    // True when the eight listed menus are hidden and Programm and UEBER can still be seen. The
    // second half matters: a window with nothing visible does not count as the expected fallback.
    bool workingMenusHidden()
    {
        for (const char* n : {"Konserven", "PATIENT", "Analysen", "Routinen", "Reagenz", "Berichte", "ADMIN", "NETKURS"})
            if (item(n)->isVisible()) return false;
        return item("Programm")->isVisible() && item("UEBER")->isVisible();
    }

    MDIForm1* main = nullptr;
    platform::ScriptedDialogs dialogs;
};

TEST_P(Rights, RowsMatchCaptionsExactlyAndTheLaterRowDecides)
{
    right(QStringLiteral(" Konserven Retour "), -1);          // blanks do not count; the caption loses its own
    right(QStringLiteral("konservenbestand"), 0);              // other case: no effect
    right(QStringLiteral("Konserven Bestandsprüfung"), 0);     // without the "&": no effect
    right(QStringLiteral("-------------------------"), 0);     // every separator
    right(QStringLiteral("ASTMServer für Blutdepot freischalten"), -1);  // shows what a switch removed
    right(QStringLiteral("Patientendaten"), -1);
    right(QStringLiteral("Patientendaten"), 0);                // read later: decides
    right(QVariant(), 0);                                      // NULL caption: ignored
    right(QStringLiteral("Konservenbestand"), 0, 0);           // not active
    // The blanks around the group name belong to the test: " tag " must select the same column as
    // "tag".
    Module10::setlevel(QStringLiteral(" tag "), db());
    EXPECT_EQ(item("KonsRet")->text(), "Konserven Retour");
    EXPECT_TRUE(item("KonsRet")->isVisible());
    EXPECT_TRUE(item("KonsRet")->isEnabled());
    EXPECT_TRUE(item("konslager")->isEnabled());
    // The item is shown first so that the enabled state read next does not hinge on it being
    // hidden. It must be enabled, since neither the row in other case nor the inactive row with 0
    // may reach it.
    item("Konservenbestand")->setVisible(true);
    EXPECT_TRUE(item("Konservenbestand")->isEnabled());
    // One row of dashes stands for the separators as a group, because they share that caption.
    // Four of them are sampled here.
    for (const char* sep : {"nix6", "nix_1", "nix2", "mnunix7"}) EXPECT_FALSE(item(sep)->isEnabled()) << sep;
    EXPECT_TRUE(item("mnuASTMServerFreischalten")->isVisible());
    // A right of 0 greys the entry out but leaves it in the menu. Hiding is kept for runs whose
    // rights cannot be applied.
    EXPECT_TRUE(item("PATDAT")->isVisible());
    EXPECT_FALSE(item("PATDAT")->isEnabled());
    EXPECT_FALSE(workingMenusHidden());
    EXPECT_TRUE(ErrDesk::instance().callStackLines().join('\n').contains("[Module10] Sub setlevel(grp)"));
}

TEST_P(Rights, EachGroupReadsItsOwnColumn)
{
    const char* const groups[] = {"C9", "nacht", "tag", "chef", "C1", "C2", "C3", "C4", "C5", "C6", "c7", "c8"};
    // Twelve groups are tried against twelve rows. With allowed at "tag", only the pass that reads
    // "tag" may enable the item, and the other eleven must leave it disabled, so two swapped
    // columns would show up at once.
    for (const char* allowed : groups) {
        db().execute(QStringLiteral("delete from zber"));
        QString cols, vals;
        db::Params params{QStringLiteral("K&reuztest")};
        for (const char* g : groups) {
            cols += QStringLiteral(", ") + QString::fromLatin1(g);
            vals += QStringLiteral(", ?");
            // Parameters are appended in the same loop as the column names and the question marks,
            // which keeps the three lists in step.
            params << (qstrcmp(g, allowed) == 0 ? -1 : 0);
        }
        db().execute(QStringLiteral("insert into zber (bez, aktiv") + cols + QStringLiteral(") values (?, -1") + vals + QStringLiteral(")"), params);
        for (const char* g : groups) {
            // Disabled before each pass, so an enabled item can only come from this call of
            // setlevel and not from the pass before.
            item("Kreuztest")->setEnabled(false);
            Module10::setlevel(QString::fromLatin1(g), db());
            EXPECT_EQ(item("Kreuztest")->isEnabled(), qstrcmp(g, allowed) == 0) << g << " row for " << allowed;
        }
    }
}

TEST_P(Rights, NoWorkingMenuWhenTheRightsCannotBeApplied)
{
    const struct { const char* group; bool nullRight; } cases[] = {
        {"gast", false},   // no column of zber
        {"tag", true},     // an active row without a value for the group
        {"", false},       // a level that selects no group
    };
    for (const auto& c : cases) {
        // A case that works leaves the menus hidden, so the next one needs a fresh window.
        // Otherwise it would pass on the state it inherited.
        delete main;
        main = new MDIForm1;
        db().execute(QStringLiteral("delete from zber"));
        // In the first and third case the row itself grants Patientendaten with -1. The menus must
        // vanish all the same, because the group and not the row is what fails there.
        right(QStringLiteral("Patientendaten"), c.nullRight ? QVariant() : QVariant(-1));
        // An answer is queued beforehand, so that an error prompt raised by setlevel does not wait
        // for a person.
        ErrDesk::instance().scriptChoices({2});
        Module10::setlevel(QString::fromLatin1(c.group), db());
        EXPECT_TRUE(workingMenusHidden()) << c.group;
    }
}

TEST_P(Rights, UpkeepDeletesActiveRowsOfVanishedCaptions)
{
    // MDINAME is filled from the caption here, "&" included, and that is the form the upkeep has
    // to find among the menu captions.
    right(QStringLiteral("Konserven&zuweisung"), -1);
    right(QStringLiteral("Konservenzuweisung"), -1, -1, QStringLiteral("Konservenzuweisung"));  // without "&": vanished
    right(QStringLiteral("Alt"), -1, -1, QStringLiteral("Alt"));
    right(QStringLiteral("Alt"), -1, -1, QStringLiteral("Alt"));
    right(QStringLiteral("Alt"), -1, 0, QStringLiteral("Alt"));   // inactive: kept
    right(QStringLiteral("Ein Test"), -1);
    // The caption is set at run time, so the row "Ein Test" survives only if the upkeep looks at
    // the captions as they are now.
    item("mnuExtratest_0")->setText(QStringLiteral("Ein Test"));
    Module10::akt_menuitems(db());
    // Five active rows went in. The one without "&" and the two "Alt" rows go, which leaves 5 - 3
    // = 2. The two equal "Alt" rows show that duplicates are deleted together.
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zber where aktiv = -1"))->toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zber where MDINAME = 'Alt'"))->toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from zber where MDINAME = 'Konservenzuweisung'"))->toInt(), 0);
}

TEST_P(Rights, ExtraTestsFillTheTablesAndTheirEntriesInOrder)
{
    const char* ins = "insert into EXTRATEST_DEFINITION (testnr, aktiv, bez, modus, bereichrohdata, befunddruck, Tabelle, d1bez, bez_leistung) "
                      "values (?, ?, ?, 'M', ?, 1, 'T1  ', ?, NULL)";
    // Test 2 is inserted before test 1, so the order checked below must come from testnr and not
    // from the order of insertion.
    db().execute(QString::fromLatin1(ins), {2, -1, QStringLiteral(" Kälte  "), QVariant(), QStringLiteral("D1 ")});
    db().execute(QString::fromLatin1(ins), {1, -1, QStringLiteral("Eis"), QStringLiteral("R"), QVariant()});
    db().execute(QString::fromLatin1(ins), {3, 0, QStringLiteral("Aus"), QVariant(), QVariant()});
    mod_extratests::LoadExtratestDefinition(db());
    EXPECT_EQ(gExtraTestCount, 2);
    EXPECT_EQ(gExtraTestBez[0], "Eis");
    // Trailing blanks are cut and the leading one is kept. The menu entry further down shows the
    // same text.
    EXPECT_EQ(gExtraTestBez[1], " Kälte");
    EXPECT_EQ(gExtraTestBereichRohdata[0], "R");
    EXPECT_EQ(gExtraTestBereichRohdata[1], "");
    EXPECT_EQ(gExtraTestD1Bez[1], "D1");
    EXPECT_EQ(gExtraTestTabelle[0], "T1");
    EXPECT_EQ(item("mnuExtratest_1")->text(), " Kälte");
    EXPECT_TRUE(item("mnuExtratest_1")->isVisible());
    EXPECT_TRUE(item("mnuExtratest_1")->isEnabled());
    // Two tests are active and fill the entries 0 and 1. The inactive third must not take entry 2,
    // which stays hidden with its own caption.
    EXPECT_FALSE(item("mnuExtratest_2")->isVisible());
    EXPECT_EQ(item("mnuExtratest_2")->text(), "ET3");
}

// A site database made before the columns were required may hold NULL in them: the loading ends
// with an error, the tests loaded before stay loaded and counted, the failing row is not counted.
TEST_P(Rights, ExtraTestWithNullInARequiredColumnEndsTheLoading)
{
    hemora::test::pastTheLayer(db(), QStringLiteral("drop table EXTRATEST_DEFINITION"));
    db().execute(QStringLiteral("create table EXTRATEST_DEFINITION (testnr smallint, aktiv smallint, bez varchar(50), "
                                "modus varchar(20), bereichrohdata varchar(50), befunddruck smallint, Tabelle varchar(50), "
                                "d1bez varchar(50), d2bez varchar(50), d3bez varchar(50), d4bez varchar(50), "
                                "d5bez varchar(50), d6bez varchar(50), bez_leistung varchar(50))"));
    for (const char* column : {"bez", "modus", "Tabelle"}) {
        SCOPED_TRACE(column);
        db().execute(QStringLiteral("delete from EXTRATEST_DEFINITION"));
        const char* ins = "insert into EXTRATEST_DEFINITION (testnr, aktiv, bez, modus, befunddruck, Tabelle) "
                          "values (?, -1, 'Eis', 'M', 1, 'T1')";
        db().execute(QString::fromLatin1(ins), {1});
        db().execute(QString::fromLatin1(ins), {2});
        db().execute(QStringLiteral("update EXTRATEST_DEFINITION set %1 = NULL where testnr = 2").arg(QLatin1String(column)));
        try {
            mod_extratests::LoadExtratestDefinition(db());
            // ADD_FAILURE does not throw, so the checks after the catch still run and show how far
            // the loading came.
            ADD_FAILURE() << "loaded past a NULL";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::InvalidUseOfNull);
        }
        EXPECT_EQ(gExtraTestCount, 1);
        EXPECT_EQ(gExtraTestBez[0], "Eis");
        // When Tabelle is the NULL column, the row's bez is a readable 'Eis', yet slot 1 must be
        // empty. A row that fails may not leave a half-filled entry behind.
        EXPECT_EQ(gExtraTestBez[1], "");
        EXPECT_EQ(gExtraTestTabelle[1], "");
    }
}

}  // namespace

// TEST_P only describes a pattern. Without an instantiation for this fixture none of the cases
// above would run.
HEMORA_DB_TEST_SUITE(Rights);
