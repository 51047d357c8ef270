// The stock list: filters, group-independent products, messages, buttons, remarks and sort.
#include "StockFixture.h"

namespace hemora::test {
namespace {

struct StockList : StockTest {};

// Every unit is named after the state it is stored with, so the unit names in the list show
// directly which states a box lets through.
TEST_P(StockList, StatusBoxesSelectTheirStates)
{
    // NULL, a blank and an empty text are stored as three separate units because Check1 has to
    // find all three. PLUS, AUE and WTG appear in no expected list, so a box that let one of them
    // through would fail its case.
    const QList<QPair<QString, QVariant>> states = {
        {"NULL", QVariant()}, {"BLANK", QStringLiteral(" ")}, {"EMPTY", QString("")}, {"EX", QStringLiteral("EX")},
        {"PLUS", QStringLiteral("+++")}, {"EXT", QStringLiteral("EXT")}, {"RES", QStringLiteral("RES")}, {"BER", QStringLiteral("BER")},
        {"BEE", QStringLiteral("BEE")}, {"AUS", QStringLiteral("AUS")}, {"AUE", QStringLiteral("AUE")}, {"WTG", QStringLiteral("WTG")}};
    for (const auto& [name, stat] : states) unit(name, QStringLiteral("EK"), stat);
    // GONE has the same empty state as EMPTY, which Check1 selects, yet no case expects it: a unit
    // stored with the final 0 stays out of the list.
    unit(QStringLiteral("GONE"), QStringLiteral("EK"), QString(""), QStringLiteral("A +"), QStringLiteral("2026.04.20"), {}, {}, QStringLiteral("100"), 0);

    struct Case {
        const char* box;
        int lindgau;
        QStringList expected;
    };
    const Case cases[] = {
        {"Check1", 0, {"BLANK", "EMPTY", "EX", "NULL"}},
        {"Check1", 1, {"BLANK", "EMPTY", "EX", "EXT", "NULL"}},
        {"Check2", 0, {"RES"}},
        {"Check3", 0, {"BEE", "BER"}},
        {"Check4", 0, {"AUS"}},
    };
    openList();
    tick("Check11");
    pickProduct(QStringLiteral("EK"));
    for (const Case& c : cases) {
        // The window is already open when the setting changes, so the search itself has to pick up
        // the new value. With 1, Check1 lists EXT in addition to its other four units.
        settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), static_cast<short>(c.lindgau));
        // Ticks survive from one case to the next. Without this reset the Check2 case would still
        // list the units of Check1.
        for (const char* b : {"Check1", "Check2", "Check3", "Check4"}) tick(b, false);
        tick(c.box);
        listPress("Command1");
        QStringList got = listed();
        // Row order is not under test here; sorting lets the result be compared with the
        // alphabetical expectations.
        got.sort();
        EXPECT_EQ(got, c.expected) << c.box << " LINDGAU_EIGENBLUT " << c.lindgau;
    }
}

TEST_P(StockList, GroupBoxesListEveryRhAndKellVariantOfTheirGroup)
{
    unit("A1", "EK", QString(""), "A +");
    unit("A2", "EK", QString(""), "A - K+");
    unit("B1", "EK", QString(""), "B +");
    unit("O1", "EK", QString(""), "0 -");
    // AB1 also begins with the letter A, but Check11 must return only A1 and A2, so a match on the
    // first letter alone would fail.
    unit("AB1", "EK", QString(""), "AB+");
    product("APO1", "Apotheke", 0, 4, "APO", 0, 0, -1, 0);
    unit("P1", "APO1", QString(""), "");
    openList();
    tick("Check1");
    pickProduct(QStringLiteral("EK"));
    struct Case {
        QStringList boxes;
        QStringList expected;
    };
    // The last case ticks two boxes and expects the units of both: the boxes widen the result
    // rather than narrow each other.
    const Case cases[] = {{{"Check11"}, {"A1", "A2"}}, {{"Check13"}, {"B1"}}, {{"Check15"}, {"O1"}}, {{"Check17"}, {"AB1"}},
                          {{"Check13", "Check17"}, {"AB1", "B1"}}};
    for (const Case& c : cases) {
        for (const char* b : {"Check11", "Check13", "Check15", "Check17"}) tick(b, false);
        for (const QString& b : c.boxes) tick(b.toLatin1().constData());
        listPress("Command1");
        QStringList got = listed();
        got.sort();
        EXPECT_EQ(got, c.expected) << c.boxes.join(QLatin1Char(',')).toStdString();
    }
    // A group-independent product lists without a group box, and a ticked box does not narrow it.
    for (const char* b : {"Check11", "Check13", "Check15", "Check17"}) tick(b, false);
    pickProduct(QStringLiteral("APO1"));
    listPress("Command1");
    EXPECT_EQ(listed(), QStringList{"P1"});
    tick("Check13");
    listPress("Command1");
    EXPECT_EQ(listed(), QStringList{"P1"});
    // The search with no group box ticked must not have raised the missing-group message either.
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(StockList, MissingChoicesWarnAndKeepTheEarlierResult)
{
    unit("A1", "EK");
    openList();
    // Each press comes one choice further: first nothing is set, then the status, then the product
    // too. The three messages therefore also fix the order in which the search checks its choices.
    listPress("Command1");
    tick("Check1");
    listPress("Command1");
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    EXPECT_EQ(prompts(), (QStringList{"Kein Status markiert!", "Keine Blutart markiert!", "Keine Blutgruppe oder Kell... markiert!"}));
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbExclamation);
    tick("Check11");
    listPress("Command1");
    EXPECT_EQ(listed(), QStringList{"A1"});
    EXPECT_EQ(list_->SSDBGrid1()->caption(), QStringLiteral("1 Konserven gefunden"));
    // With the group box cleared, the search stops at its warning, and A1 from the search before
    // must still be listed and visible.
    tick("Check11", false);
    listPress("Command1");
    EXPECT_EQ(listed(), QStringList{"A1"});
    EXPECT_FALSE(list_->SSDBGrid1()->isHidden());

    // A search without result hides the list and shows the label; the next result hides it again.
    tick("Check13");
    // Only Check13 is ticked now, and the single unit is not of that group, so this search runs
    // but finds nothing, unlike the refused one above.
    listPress("Command1");
    EXPECT_TRUE(list_->SSDBGrid1()->isHidden());
    EXPECT_TRUE(lw("Picture1")->isHidden());
    EXPECT_FALSE(lw("Label1")->isHidden());
    EXPECT_EQ(lw<QLabel>("Label1")->text(), QStringLiteral("Keine Konserve entspricht dieser Anfrage!"));
    // Check13 stays ticked; adding Check11 brings A1 back into the result.
    tick("Check11");
    listPress("Command1");
    EXPECT_TRUE(lw("Label1")->isHidden());
    EXPECT_FALSE(lw("Picture1")->isHidden());
}

TEST_P(StockList, ButtonsFollowAccessLevelAndSettings)
{
    for (short level = 0; level <= 9; ++level) {
        for (short weiter : {0, 1}) {
            gUserLevel = level;
            settings::setInteger(QStringLiteral("WEITER_RETOUR"), weiter);
            // Level and setting are written before the window opens, and it is opened anew for
            // each of the twenty combinations.
            openList();
            // WEITER_RETOUR only adds its button within these levels: level 5 with the setting at
            // 1 still shows neither button.
            const bool group = level == 2 || level == 3 || level == 4;
            EXPECT_EQ(!lw("Command2")->isHidden(), group) << level;
            EXPECT_EQ(!lw("Cmnd_Weiter_Retour")->isHidden(), group && weiter == 1) << level << " " << weiter;
            // Both buttons start disabled whatever the level, as nothing has been searched or
            // selected yet.
            EXPECT_FALSE(lw("Cmnd_Weiter_Retour")->isEnabled());
            EXPECT_FALSE(lw("Command2")->isEnabled());
        }
    }
    gUserLevel = 3;
    for (short v : {0, 1}) {
        for (const char* k : {"LONG_DEPOTREPORT", "AUSGABE_IN_SUBDEPOT", "BESTRAHLTE_KONSERVEN"}) settings::setInteger(QString::fromLatin1(k), v);
        openList();
        EXPECT_EQ(!lw("Command4")->isHidden(), v == 1);
        EXPECT_EQ(!lw("Command6")->isHidden(), v == 1);
        EXPECT_EQ(!lw("CMD_Bestrahlt")->isHidden(), v == 1);
    }
    // The irradiation without a selected row only searches again, with the search's own message.
    listPress("CMD_Bestrahlt");
    EXPECT_EQ(prompts().last(), QStringLiteral("Kein Status markiert!"));
}

TEST_P(StockList, RowsCarryTheirRemarksAndFollowTheDefaultSort)
{
    // The default sort compares the first three characters of the group, then abldat. "A +" and "A
    // + K-" tie on "A +", so K2 (2026.04.10) precedes K1 (2026.05.01), and K3 comes last despite
    // having the earliest date.
    unit("K3", "EK", QString(""), "B +", "2026.04.01");
    unit("K1", "EK", QString(""), "A +", "2026.05.01");
    unit("K2", "EK", QString(""), "A + K-", "2026.04.10");
    // The key joins product, unit number and a date: EK, K1, 2026.03.01. The newer remark is
    // inserted first, so "älter; neuer" can only come from ordering by wannein; the row with aktiv
    // 0 is left out.
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv", "wannein"}, {QStringLiteral("EKK12026.03.01"), QStringLiteral("neuer"), -1, QStringLiteral("2026.03.0211:00:00")});
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv", "wannein"}, {QStringLiteral("EKK12026.03.01"), QStringLiteral("älter"), -1, QStringLiteral("2026.03.0210:00:00")});
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv", "wannein"}, {QStringLiteral("EKK12026.03.01"), QStringLiteral("weg"), 0, QStringLiteral("2026.03.0209:00:00")});
    openList();
    tick("Check1");
    tick("Check11");
    tick("Check13");
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    EXPECT_EQ(listed(), (QStringList{"K2", "K1", "K3"}));
    EXPECT_EQ(listed(QStringLiteral("Anmerkung")), (QStringList{"", "älter; neuer", ""}));

    // An accepted sort is used; any other text falls back to the default and is reported once.
    settings::setText(QStringLiteral("SORT_BEI_KONSZU"), QStringLiteral("ORDER BY knr DESC"));
    listPress("Command1");
    EXPECT_EQ(listed(), (QStringList{"K3", "K2", "K1"}));
    settings::setText(QStringLiteral("SORT_BEI_KONSZU"), QStringLiteral("knr; DROP TABLE blutban1"));
    // One choice is scripted for the report the first search raises; the second search has to
    // reach the same default order without another.
    ErrDesk::instance().scriptChoices({2});
    listPress("Command1");
    EXPECT_EQ(listed(), (QStringList{"K2", "K1", "K3"}));
    listPress("Command1");
    EXPECT_EQ(listed(), (QStringList{"K2", "K1", "K3"}));
}

// A plain TEST, since the function turns text into text and needs neither database nor window.
TEST(StockListSort, AcceptsColumnsAndSubstrItemsOnly)
{
    struct Case {
        const char* setting;
        const char* sort;
        bool accepted;
    };
    // An accepted setting loses its ORDER BY and has its spacing and keywords normalised, while an
    // empty one is accepted and stays empty. One bad item rejects the whole text: "abldat, (select
    // 1)" gives the default, not abldat alone.
    const Case cases[] = {
        {" substr(bgr,1,3), abldat", " substr(bgr,1,3), abldat", true},
        {"ORDER BY abldat DESC, knr", " abldat DESC, knr", true},
        {"SUBSTR( BGR , 1 , 3 ) asc", " substr(BGR,1,3) ASC", true},
        {"", "", true},
        {"abldat, (select 1)", " substr(bgr,1,3), abldat", false},
        {"nosuchcolumn", " substr(bgr,1,3), abldat", false},
        {"upper(bgr)", " substr(bgr,1,3), abldat", false},
    };
    for (const Case& c : cases) {
        bool accepted = false;
        EXPECT_EQ(stock::stockListSort(QString::fromLatin1(c.setting), accepted), QString::fromLatin1(c.sort)) << c.setting;
        EXPECT_EQ(accepted, c.accepted) << c.setting;
    }
}

TEST_P(StockList, HeadingClickPrintsOnlyWhenAsked)
{
    unit("A1", "EK");
    openList();
    selectUnit(QStringLiteral("A1"));
    // The answer is set before the click because the question comes up while the click is being
    // handled.
    platform::script::answer(platform::vbNo);
    userClickHeader(*list_->SSDBGrid1(), 0);
    EXPECT_TRUE(printers_->jobs().isEmpty());
    platform::script::answer(platform::vbYes);
    userClickHeader(*list_->SSDBGrid1(), 1);
    EXPECT_EQ(printers_->jobs().size(), 1);
    EXPECT_EQ(prompts().last(), QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"));
    // Neither click may disturb the list itself.
    EXPECT_EQ(listed(), QStringList{"A1"});
}

HEMORA_DB_TEST_SUITE(StockList);

}  // namespace
}  // namespace hemora::test
