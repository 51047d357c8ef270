// The stock list's actions: irradiation of a free unit, deletion of a unit entered in error, and the
// stock list and sub-depot prints.
#include "data/Module7_lookups.h"
#include "StockFixture.h"
#include "core/ErrDeskWindow.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_output.h"

#include <QFileInfo>
#include <QTextCodec>

namespace hemora::test {
namespace {

// Expected for every non-blank status in the irradiation cases, even the unknown "X": the button
// refuses on any status, not on a list of known ones.
const QString kNotFree = QStringLiteral("Sie können nur Konserven aus dem freien Bestand hier zu Bestrahlung geben!");
// The deletion rule has two ways in: a free unit of any product, or an autologous unit whose
// status is exactly RES. The cases further down try both sides of it.
const QString kNotDeletable = QStringLiteral("Sie können nur Konserven aus dem freien Bestand oder Autologe mit den Status <RES> löschen!");
// The product code follows the closing blank of the sentence directly, so the comparison covers
// the blank as well as the code.
QString noIrradiation(const char* bart)
{
    return QStringLiteral("Sie haben ein Blutprodukt gewählt, dem keine Bestrahlung gewährt wird. Überprüfen Sie das Produkt in HemoraAdmin! ") +
           QString::fromLatin1(bart);
}
QString noEquivalent(const char* bart)
{
    return QStringLiteral("Sie haben ein Blutprodukt gewählt, dem keine Äquivalentes - bestrahltes Produkt zugeteilt wuede. Überprüfen Sie "
                          "das Produkt in HemoraAdmin! ") +
           QString::fromLatin1(bart);
}
// The lines are parted by a bare \r, with no \n. The prompt is compared as a whole string, so a
// changed line break fails the deletion tests.
QString question(const QString& knr, const QString& bart)
{
    return QStringLiteral("Wollen Sie diese Konserve wirklich löschen?\r\rKNr.: ") + knr + QStringLiteral("\rBlutart: ") + bart;
}
// The deletion log is compared byte by byte. The Ö in its text is one byte in Windows-1252 and two
// in UTF-8, so comparing encoded bytes also pins the file's encoding.
QByteArray cp1252(const QString& s) { return QTextCodec::codecForName("Windows-1252")->fromUnicode(s); }

// Fixture for the action buttons of the stock list. It adds the irradiated product EKB and the
// helpers that read a unit back from the stock (blutban1) and the history (ban1old). Expected
// values rest on a fixed clock at 2026.03.31 10:15:00 and user 12, while units count as received
// on 2026.03.01 09:00:00 by user 7.
struct StockActions : StockTest {
    void SetUp() override
    {
        StockTest::SetUp();
        // A skip raised in the base SetUp only leaves that function. Without this return the lines
        // below would go on to write settings and products in a skipped test.
        if (IsSkipped()) return;
        settings::setInteger(QStringLiteral("BESTRAHLTE_KONSERVEN"), 1);
        // With this at 1 the actions stamp wannaus. The deletion tests set it to 0 where the
        // column must stay NULL.
        settings::setInteger(QStringLiteral("WANNAUS_BEI_KONSERVEN"), 1);
        // EKB must exist as a product of its own, because irradiated units are moved to it and
        // then searched and printed under it.
        product("EKB", "Erythrozytenkonzentrat bestrahlt", 42, 4, "", 0, 0);
    }
    // Makes a product irradiable into `equivalent`.
    void irradiable(const char* bart, const QVariant& bestrahlt, const QVariant& equivalent, const QVariant& restTage)
    {
        // Products that already exist, such as EK, keep their other columns and get just the three
        // irradiation fields. Unknown codes are created first, as the UPDATE would otherwise match
        // no row and change nothing.
        if (!one(QStringLiteral("SELECT COUNT(*) FROM blutart WHERE blutart = ?"), {QString::fromLatin1(bart)}).toInt())
            product(bart, "Produkt", 42, 10, "", 0, 0);
        db().execute(QStringLiteral("UPDATE blutart SET bestrahlt = ?, BAEQUV = ?, RESTTAGE = ? WHERE blutart = ?"),
                     {bestrahlt, equivalent, restTage, QString::fromLatin1(bart)});
    }
    void irradiate() { listPress("CMD_Bestrahlt"); }
    // Table and column names cannot be bound as parameters and are put into the text, while the
    // unit number is bound. A NULL comes back as the text "<NULL>", which the tests compare with.
    QString cellOf(const char* table, const char* column, const QString& knr)
    {
        return one(QStringLiteral("SELECT %1 FROM %2 WHERE knr = ?").arg(QString::fromLatin1(column), QString::fromLatin1(table)), {knr});
    }
    // The unit's rows of a table, as "bart stat abldat ABLDATUM intb1old".
    QStringList rowsOf(const char* table, const QString& knr)
    {
        // Joining with || gives NULL as soon as one part is NULL, hence the COALESCE on stat. An
        // empty status leaves two blanks in a row, as in "EKB  2026.04.14". Sorting by key keeps
        // the result steady when a unit has several rows.
        return dbColumn(QStringLiteral("SELECT bart || ' ' || COALESCE(stat, '') || ' ' || abldat || ' ' || ABLDATUM || ' ' || INTB1OLD "
                                       "FROM %1 WHERE knr = ? ORDER BY INTB1OLD")
                            .arg(QString::fromLatin1(table)),
                        {knr});
    }
};

// ---- irradiation

TEST_P(StockActions, IrradiationRefusalsAndExpiriesByTheProductsRules)
{
    settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), 1);
    // The products differ in one rule each: P0 is not irradiable, PN has a NULL equivalent and PB
    // a blank one. Q0 to Q2 have NULL, zero and negative rest days, which leave the expiry alone,
    // and Q3 has the smallest value that counts.
    irradiable("EK", -1, QStringLiteral("EKB"), 14);
    irradiable("P0", 0, QStringLiteral("EKB"), 14);
    irradiable("PN", -1, QVariant(), 14);
    irradiable("PB", -1, QStringLiteral("   "), 14);
    irradiable("Q0", -1, QStringLiteral("EKB"), QVariant());
    irradiable("Q1", -1, QStringLiteral("EKB"), 0);
    irradiable("Q2", -1, QStringLiteral("EKB"), -1);
    irradiable("Q3", -1, QStringLiteral("EKB"), 1);
    // One unit and what pressing the button must do to it. newAbldat is nullptr in the refused
    // cases and is read only after the prompt was found empty.
    struct Case {
        const char* knr;
        const char* bart;
        const char* stat;
        const char* abldat;
        QString prompt;          // "" when the unit is switched
        const char* newAbldat;   // after the switch
    };
    // The new expiry is the earlier of the old one and today plus the rest days. With 14 days from
    // 2026.03.31 the limit is 2026.04.14: YEAR1 is cut down to it, EXACT1 equals it, and EARLIER1
    // keeps 2026.04.05. TENDAYS1 has one rest day and drops from 2026.04.10 to 2026.04.01.
    const Case cases[] = {
        {"RES1", "EK", "RES", "2027.03.31", kNotFree, nullptr},
        {"BER1", "EK", "BER", "2027.03.31", kNotFree, nullptr},
        {"AUS1", "EK", "AUS", "2027.03.31", kNotFree, nullptr},
        {"EXT1", "EK", "EXT", "2027.03.31", kNotFree, nullptr},
        {"SHORT1", "EK", "X", "2027.03.31", kNotFree, nullptr},
        {"NOIRR1", "P0", "", "2027.03.31", noIrradiation("P0"), nullptr},
        {"NULLEQ1", "PN", "", "2027.03.31", noEquivalent("PN"), nullptr},
        {"BLANKEQ1", "PB", "", "2027.03.31", noEquivalent("PB"), nullptr},
        {"RTNULL1", "Q0", "", "2027.03.31", QString(), "2027.03.31"},
        {"RTZERO1", "Q1", "", "2027.03.31", QString(), "2027.03.31"},
        {"RTNEG1", "Q2", "", "2027.03.31", QString(), "2027.03.31"},
        {"TENDAYS1", "Q3", "", "2026.04.10", QString(), "2026.04.01"},
        {"YEAR1", "EK", "", "2027.03.31", QString(), "2026.04.14"},
        {"EXACT1", "EK", "", "2026.04.14", QString(), "2026.04.14"},
        {"EARLIER1", "EK", "", "2026.04.05", QString(), "2026.04.05"},
    };
    // All units are stored before the list is opened, so each case also runs beside the others'
    // rows and would show a change that hits the wrong unit.
    for (const Case& c : cases) unit(QString::fromLatin1(c.knr), QString::fromLatin1(c.bart), QString::fromLatin1(c.stat), "A +", c.abldat);
    openList();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knr);
        const QString knr = QString::fromLatin1(c.knr), bart = QString::fromLatin1(c.bart);
        // Taken before the press: a refusal must leave exactly this, and a switch must carry its
        // expiry date into the history row.
        const QStringList before = rowsOf("blutban1", knr);
        selectUnit(knr, bart);
        // Drops dialogs from earlier cases, so that prompts() below holds just those of this
        // press.
        platform::script::clearShown();
        irradiate();
        // Checked before the branch, since the button must be usable again after a refusal as well
        // as after a switch.
        EXPECT_TRUE(lw("CMD_Bestrahlt")->isEnabled());
        if (!c.prompt.isEmpty()) {
            EXPECT_EQ(prompts(), QStringList{c.prompt});
            // A refusal must come before the first write: the stock row is unchanged, no history
            // row exists and wannaus is still NULL.
            EXPECT_EQ(rowsOf("blutban1", knr), before);
            EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("knr = '") + knr + QLatin1Char('\'')), 0);
            EXPECT_EQ(cellOf("blutban1", "wannaus", knr), QStringLiteral("<NULL>"));
            // The list was searched again and still shows the unit.
            EXPECT_TRUE(listed().contains(knr));
            continue;
        }
        EXPECT_EQ(prompts(), QStringList());
        const QString ymd = QString::fromLatin1(c.newAbldat);
        // Turns 2026.04.14 into 14.04.2026. The unit holds its expiry in both forms, and the
        // switch has to change them together.
        const QString dmy = ymd.mid(8, 2) + QLatin1Char('.') + ymd.mid(5, 2) + QLatin1Char('.') + ymd.left(4);
        // The key is built from product, number and receipt time, so its product part changes with
        // the product: EKYEAR12026.03.0109:00:00 becomes EKBYEAR12026.03.0109:00:00. The receipt
        // time in it stays, even though WANNEIN is stamped anew.
        EXPECT_EQ(rowsOf("blutban1", knr), QStringList{QStringLiteral("EKB  ") + ymd + QLatin1Char(' ') + dmy + QStringLiteral(" EKB") +
                                                       knr + QStringLiteral("2026.03.0109:00:00")});
        // The history row keeps old product, old key and old expiry under status CHG. The unit was
        // free, so its row starts "EK  2027.03.31 31.03.2027": the empty status counts as field 1,
        // which makes field 3 the day-first date.
        EXPECT_EQ(rowsOf("ban1old", knr), QStringList{QString(bart + QStringLiteral(" CHG ") + c.abldat + QLatin1Char(' ') +
                                                              before.first().section(QLatin1Char(' '), 3, 3) + QLatin1Char(' ') + bart + knr +
                                                              QStringLiteral("2026.03.0109:00:00"))});
        // Without KONSBESTR_NOCHANGE_WANNEIN the switch counts as a new receipt: time and user
        // become those of the irradiation.
        EXPECT_EQ(cellOf("blutban1", "WANNEIN", knr), QStringLiteral("2026.03.3110:15:00"));
        EXPECT_EQ(cellOf("blutban1", "WEREIN", knr), QStringLiteral("12"));
        EXPECT_EQ(cellOf("blutban1", "wannaus", knr), QStringLiteral("2026.03.3110:15:00"));
        // The history keeps the unit as it was received.
        EXPECT_EQ(cellOf("ban1old", "WANNEIN", knr), QStringLiteral("2026.03.0109:00:00"));
        EXPECT_EQ(cellOf("ban1old", "WEREIN", knr), QStringLiteral("7"));
        // Under its new product the unit leaves the list of its old one.
        EXPECT_FALSE(listed().contains(knr));
    }
}

// Tests the length limit of the rebuilt key, the setting that keeps the receipt time, and that an
// older history row of the same unit is not touched.
TEST_P(StockActions, IrradiationKeysStampsAndEarlierHistory)
{
    // The codes are 8 and 9 characters long, so that with a 40-character key they give 48 and 49
    // characters, one on each side of the limit.
    irradiable("EK", -1, QStringLiteral("EKB45678"), QVariant());
    irradiable("TK", -1, QStringLiteral("TKB456789"), QVariant());
    const QString key40(40, QLatin1Char('k'));
    unit("K48", "EK");
    unit("K49", "TK");
    // The two trailing blanks make it visible where a key is trimmed: they are gone from the new
    // stock key but still stand in the history copy.
    db().execute(QStringLiteral("UPDATE blutban1 SET INTB1OLD = ?"), {key40 + QStringLiteral("  ")});
    // An earlier stay of K48 in the history keeps its status.
    row("ban1old", {"INTB1OLD", "KNR", "bart", "stat", "AKTIV"}, {QStringLiteral("old"), QStringLiteral("K48"), QStringLiteral("EK"), QStringLiteral("WTG"), -1});
    // Set to 1, this leaves WANNEIN at the time of the original receipt, while WEREIN and wannaus
    // still change.
    settings::setInteger(QStringLiteral("KONSBESTR_NOCHANGE_WANNEIN"), 1);
    openList();
    selectUnit(QStringLiteral("K48"));
    irradiate();
    selectUnit(QStringLiteral("K49"), QStringLiteral("TK"));
    irradiate();
    // 8 + 40 = 48 characters are kept whole.
    EXPECT_EQ(cellOf("blutban1", "INTB1OLD", QStringLiteral("K48")), QStringLiteral("EKB45678") + key40);
    // 9 + 40 = 49 characters are too many, and the key is cut to 47, not to 48.
    EXPECT_EQ(cellOf("blutban1", "INTB1OLD", QStringLiteral("K49")), (QStringLiteral("TKB456789") + key40).left(47));
    // Three blanks stand before CHG: two from the untrimmed key and one from the query. The older
    // row must still say WTG, so the status change may not go by the unit number alone.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTB1OLD || ' ' || stat FROM ban1old WHERE knr = 'K48' ORDER BY stat")),
              (QStringList{key40 + QStringLiteral("   CHG"), QStringLiteral("old WTG")}));
    // WANNEIN stays; who and when the unit left its product change in any case.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT WANNEIN || ' ' || WEREIN || ' ' || wannaus FROM blutban1 ORDER BY knr")),
              (QStringList{"2026.03.0109:00:00 12 2026.03.3110:15:00", "2026.03.0109:00:00 12 2026.03.3110:15:00"}));
}

// Remarks hang on a key that starts with the product. The switch therefore has to copy them under
// the new product, or they would no longer be found for the unit.
TEST_P(StockActions, AnIrradiatedUnitKeepsItsRemarks)
{
    irradiable("EK", -1, QStringLiteral("EKB"), QVariant());
    unit("K1", "EK");
    unit("K10", "EK");
    // Remarks are written by user 7, not by user 12 who irradiates, so a copy that stamped the
    // current user would show.
    const auto remark = [&](const char* key, const char* text, const char* when) {
        row("kons_anmerkung", {"intb1old", "anmerkung", "aktiv", "wannein", "werein"},
            {QString::fromLatin1(key), QString::fromLatin1(text), -1, QString::fromLatin1(when), 7});
    };
    // The second remark of K1 carries a later time in its key than the unit's own, yet belongs to
    // the unit too. K10 is the trap: its key starts with EKK1 just like those of K1, so matching
    // on that prefix alone would copy its remark as well.
    remark("EKK12026.03.0109:00:00", "K neg", "2026.03.0109:00:00");
    remark("EKK12026.03.1508:00:00", "Beutel ok", "2026.03.1508:00:00");
    remark("EKK102026.03.0109:00:00", "fremd", "2026.03.0109:00:00");
    openList();
    selectUnit(QStringLiteral("K1"));
    irradiate();
    EXPECT_EQ(cellOf("blutban1", "INTB1OLD", QStringLiteral("K1")), QStringLiteral("EKBK12026.03.0109:00:00"));
    // Three remarks become five: the two of K1 are copied with their text, time and user, the
    // originals stay under EK, and K10 gets no copy.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT intb1old || '|' || anmerkung || '|' || wannein || '|' || werein FROM kons_anmerkung "
                                      "WHERE aktiv = -1 ORDER BY intb1old")),
              (QStringList{"EKBK12026.03.0109:00:00|K neg|2026.03.0109:00:00|7", "EKBK12026.03.1508:00:00|Beutel ok|2026.03.1508:00:00|7",
                           "EKK102026.03.0109:00:00|fremd|2026.03.0109:00:00|7", "EKK12026.03.0109:00:00|K neg|2026.03.0109:00:00|7",
                           "EKK12026.03.1508:00:00|Beutel ok|2026.03.1508:00:00|7"}));
    // Reads the remarks back by product and number, the way they are looked up for a unit, and
    // finds both under EKB.
    EXPECT_EQ(Module7::GetKonsAnmerkung(QStringLiteral("EKB"), QStringLiteral("K1"), db()), QStringLiteral("K neg; Beutel ok"));
}

// Pressing the button with no row selected has to end quietly, with no prompt, no write and no
// change to the list.
TEST_P(StockActions, IrradiationWithoutSelectedRowWritesNothing)
{
    irradiable("EK", -1, QStringLiteral("EKB"), 14);
    unit("F1", "EK");
    openList();
    // The search is done by hand here instead of with selectUnit, because the list must be filled
    // with no row selected.
    for (const char* c : {"Check1", "Check11"}) tick(c);
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    // The precondition of the test: with a selected row the press would irradiate F1 and the
    // checks below would mean something else.
    ASSERT_EQ(list_->SSDBGrid1()->selectedCount(), 0);
    irradiate();
    EXPECT_EQ(prompts(), QStringList());
    EXPECT_EQ(one(QStringLiteral("SELECT bart FROM blutban1")), QStringLiteral("EK"));
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    EXPECT_TRUE(lw("CMD_Bestrahlt")->isEnabled());
    EXPECT_EQ(listed(), QStringList{"F1"});
}

// The switch takes several writes in one transaction. This makes a late one fail and checks that
// the earlier ones are undone with it.
TEST_P(StockActions, AFailedIrradiationLeavesTheUnitWhollyUnderItsOldProduct)
{
    irradiable("EK", -1, QStringLiteral("EKB"), 14);
    unit("F1", "EK", QString(""), "A +", "2027.03.31");
    // The stock rows refuse their new product after the history copy and the stamp were written.
    if (isServer()) {
        // PostgreSQL needs the function before the trigger that names it, whereas SQLite takes the
        // refusal in the trigger body. Both fire only on an UPDATE that sets bart, so writes to
        // other columns still get through first.
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_switch() RETURNS trigger AS $x$ BEGIN RAISE EXCEPTION 'refused'; "
                                               "END $x$ LANGUAGE plpgsql"));
        hemora::test::pastTheLayer(db(),
            QStringLiteral("CREATE TRIGGER refuse_switch BEFORE UPDATE OF bart ON blutban1 FOR EACH ROW EXECUTE FUNCTION refuse_switch()"));
    } else {
        hemora::test::pastTheLayer(db(),
            QStringLiteral("CREATE TRIGGER refuse_switch BEFORE UPDATE OF bart ON blutban1 BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const QStringList before = rowsOf("blutban1", QStringLiteral("F1"));
    openList();
    // Both answers in the error window must leave the same state, as the rollback may not depend
    // on what the user chooses.
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        selectUnit(QStringLiteral("F1"));
        // errorsShown() is a running count, so the check compares with the value before the press.
        const int shown = ErrDesk::instance().errorsShown();
        // The answer has to be set before the press, since the error window opens while
        // irradiate() is still running.
        ErrDesk::instance().scriptChoices({choice});
        irradiate();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), shown + 1);
        EXPECT_EQ(rowsOf("blutban1", QStringLiteral("F1")), before);
        EXPECT_EQ(cellOf("blutban1", "wannaus", QStringLiteral("F1")), QStringLiteral("<NULL>"));
        // The history copy was written before the trigger struck. A row left here would show F1 as
        // changed while it is still in stock under EK.
        EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
        EXPECT_TRUE(lw("CMD_Bestrahlt")->isEnabled());
        EXPECT_EQ(listed(), QStringList{"F1"});
    }
}

// The grid still shows F1 as free when the button is pressed. The refusal can only come from
// reading the row again in the database.
TEST_P(StockActions, AUnitReservedElsewhereSinceTheListWasReadIsNotIrradiated)
{
    irradiable("EK", -1, QStringLiteral("EKB"), 14);
    unit("F1", "EK");
    openList();
    selectUnit(QStringLiteral("F1"));
    db::Database other = openAnother();
    // The change is made over a second connection after the row was selected, as another
    // workstation would do it.
    other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = 'P1', AUFNAHME = '1' WHERE knr = 'F1'"));
    platform::script::clearShown();
    irradiate();
    EXPECT_EQ(prompts(), QStringList{kNotFree});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || stat FROM blutban1")), QStringList{"EKRES"});
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    EXPECT_EQ(cellOf("blutban1", "wannaus", QStringLiteral("F1")), QStringLiteral("<NULL>"));
}

// ---- deletion

TEST_P(StockActions, DeletionByTheRuleOnFreeAndAutologousReservedUnits)
{
    settings::setInteger(QStringLiteral("WANNAUS_BEI_KONSERVEN"), 0);
    product("EN", "Eigenblut ohne Kennung", 42, 5, "", 0, 0);
    // A product whose EIGENBLUT is NULL counts as not autologous, so NULL1 is refused although its
    // status is RES.
    db().execute(QStringLiteral("UPDATE blutart SET EIGENBLUT = NULL WHERE blutart = 'EN'"));
    struct Case {
        const char* knr;
        const char* bart;
        const char* stat;
        bool deleted;
    };
    // RES alone is not enough (ORD1), nor is an autologous product with another status (AUTO2,
    // AUTO3). Just FREE1 and AUTO1 are deleted.
    const Case cases[] = {{"FREE1", "EK", "", true},    {"AUTO1", "EB", "RES", true},  {"AUTO2", "EB", "BER", false},
                          {"AUTO3", "EB", "AUS", false}, {"ORD1", "EK", "RES", false},  {"NULL1", "EN", "RES", false},
                          {"SHORT1", "EK", "X", false}};
    for (const Case& c : cases) unit(QString::fromLatin1(c.knr), QString::fromLatin1(c.bart), QString::fromLatin1(c.stat));
    openList();
    // Collects the expected log lines in case order. Refused units add nothing, and the comparison
    // at the end covers the entire log.
    QByteArray log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knr);
        const QString knr = QString::fromLatin1(c.knr), bart = QString::fromLatin1(c.bart);
        selectUnit(knr, bart);
        ASSERT_TRUE(lw("Command2")->isEnabled());
        platform::script::clearShown();
        // Yes is prepared for the refused cases too. There the refusal has to appear in place of
        // the question, which the count of one dialog proves.
        platform::script::answer(platform::vbYes);
        listPress("Command2");
        const QList<platform::ShownDialog> shown = platform::script::shown();
        ASSERT_EQ(shown.size(), 1);
        if (!c.deleted) {
            EXPECT_EQ(shown[0].prompt, kNotDeletable);
            EXPECT_EQ(shown[0].buttons, platform::vbOKOnly);
            EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("aktiv = -1 AND knr = '") + knr + QLatin1Char('\'')), 1);
            continue;
        }
        EXPECT_EQ(shown[0].prompt, question(knr, bart));
        EXPECT_EQ(shown[0].buttons, platform::vbYesNo);
        // Deleting keeps the row and sets AKTIV to 0, the user in NAUFN, and a key rebuilt as
        // number, product and deletion time. FREE1 thus reads "0 12 FREE1EK2026.03.3110:15:00 ",
        // the last blank standing before its empty status.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT AKTIV || ' ' || NAUFN || ' ' || INTB1OLD || ' ' || COALESCE(stat, '') FROM blutban1 "
                                          "WHERE knr = ?"),
                           {knr}),
                  QStringList{QStringLiteral("0 12 ") + knr + bart + QStringLiteral("2026.03.3110:15:00 ") + QString::fromLatin1(c.stat)});
        EXPECT_EQ(cellOf("blutban1", "wannaus", knr), QStringLiteral("<NULL>"));
        // The spelling of the first word and the tab before the time are part of the log format
        // and must match byte for byte.
        log += cp1252(QStringLiteral("KONERVENLÖSCH ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" 12\t 2026.03.3110:15:00\r\n"));
        EXPECT_FALSE(listed().contains(knr));
    }
    EXPECT_EQ(logBytes(), log);
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    // No SAP booking without the association's functions.
    EXPECT_TRUE(standInCalls().empty());
}

// Answering No leaves everything as it was. After that the two settings are tried: one for the
// booking, one for the wannaus stamp.
TEST_P(StockActions, DeletionAnsweredNoAndTheSettingsOnStampAndBooking)
{
    unit("F1", "EK");
    unit("F2", "EK");
    unit("F3", "EK");
    openList();
    selectUnit(QStringLiteral("F1"));
    platform::script::answer(platform::vbNo);
    listPress("Command2");
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("aktiv = -1")), 3);
    EXPECT_TRUE(logBytes().isEmpty());
    EXPECT_TRUE(standInCalls().empty());

    // The stamp goes on every row of the unit, the booking runs before the row changes.
    unit("F2", "EK", QString(""), "A +", "2026.04.20", "", "", "100", 0);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    stock::stockHooks().SAPMATBuchung4KonsLoeschen = [](const QString& bart, const QString& knr,
                                                        db::Database& db) -> stock::StockHooks::Booking {
        // The count shows the order of events: F2 has one active and one inactive row, so "1"
        // means the call came before the active row was switched off.
        const auto active = db.scalar(QStringLiteral("SELECT COUNT(*) FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
        standInCalls().push_back({QStringLiteral("SAPMATBuchung4KonsLoeschen"), {bart, knr, active->toString()}});
        // Notes whether a transaction is open when the booking is written. Inside it, booking and
        // deletion stand or fall together.
        return [](db::Database& into) { bookedRows() << (into.inTransaction() ? QStringLiteral("in") : QStringLiteral("out")); };
    };
    selectUnit(QStringLiteral("F2"));
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    ASSERT_EQ(standInCalls().size(), 1u);
    EXPECT_EQ(standInCalls()[0].args, (QStringList{"EK", "F2", "1"}));
    EXPECT_EQ(bookedRows(), QStringList{"in"});
    // Both rows of F2 are stamped, including the one that was already inactive, since the stamp
    // goes by the unit and not by the active row.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT wannaus FROM blutban1 WHERE knr = 'F2'")),
              (QStringList{"2026.03.3110:15:00", "2026.03.3110:15:00"}));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'F2' AND aktiv = -1")), 0);

    // Without the association's functions nothing is booked; WANNAUS_BEI_KONSERVEN 0 leaves wannaus.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    settings::setInteger(QStringLiteral("WANNAUS_BEI_KONSERVEN"), 0);
    selectUnit(QStringLiteral("F3"));
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    // Still the one call made for F2: the deletion of F3 booked nothing.
    EXPECT_EQ(standInCalls().size(), 1u);
    EXPECT_EQ(cellOf("blutban1", "wannaus", QStringLiteral("F3")), QStringLiteral("<NULL>"));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'F3' AND aktiv = 0")), 1);
    // One line each for F2 and F3. The deletion of F1 that was answered No left none.
    EXPECT_EQ(logBytes().count(cp1252(QStringLiteral("KONERVENLÖSCH "))), 2);
}

// The row changes in the database after it was selected, so the grid is out of date. The deletion
// has to look again before it writes.
TEST_P(StockActions, AUnitDeletedOrReservedElsewhereMeanwhileIsLeftAlone)
{
    // Booking is switched on, so the empty call list below is due to the stopped deletion and not
    // to the setting.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    unit("F1", "EK");
    unit("F2", "EK");
    openList();
    db::Database other = openAnother();
    for (const char* knr : {"F1", "F2"}) {
        SCOPED_TRACE(knr);
        selectUnit(QString::fromLatin1(knr));
        // knr is a const char*, and comparing it with == would compare pointers. Wrapping it in
        // QByteArray compares the text.
        if (QByteArray(knr) == "F1") other.execute(QStringLiteral("UPDATE blutban1 SET aktiv = 0, NAUFN = '99' WHERE knr = 'F1'"));
        else other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = 'P1', AUFNAHME = '1' WHERE knr = 'F2'"));
        platform::script::clearShown();
        platform::script::answer(platform::vbYes);
        listPress("Command2");
        // Both units still get the question, as the grid shows them free. For F2 the refusal
        // follows after the Yes, while for F1, already deleted, no second dialog appears.
        EXPECT_EQ(prompts().size(), QByteArray(knr) == "F1" ? 1 : 2);
        if (QByteArray(knr) == "F2") {
            EXPECT_EQ(prompts().last(), kNotDeletable);
        }
        EXPECT_TRUE(standInCalls().empty());
        EXPECT_TRUE(logBytes().isEmpty());
        // The list is searched again: the deleted unit is gone, the reserved one listed as such.
        EXPECT_EQ(listed().contains(QString::fromLatin1(knr)), QByteArray(knr) == "F2");
    }
    // The other user's 99 and the old key are still there: a second deletion would have put 12
    // into NAUFN and built a new key.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || ' ' || AKTIV || ' ' || NAUFN || ' ' || INTB1OLD FROM blutban1 WHERE NAUFN IS NOT NULL")),
              QStringList{"F1 0 99 EKF12026.03.0109:00:00"});
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'F2' AND aktiv = -1 AND stat = 'RES'")), 1);
}

// An autologous unit reserved through the assignment is not deleted under its reservation; one
// reserved for its donor at receipt only is.
TEST_P(StockActions, DeletionRefusesAUnitHeldByAnActiveAssignment)
{
    // E1 and E2 are alike in product, status, patient and admission. The konszu row below is the
    // one thing that sets them apart.
    unit("E1", "EB", QStringLiteral("RES"), "A +", "2026.04.20", "P1", "1");
    unit("E2", "EB", QStringLiteral("RES"), "A +", "2026.04.20", "P1", "1");
    row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"}, {"P11E1", "P1", "1", "EB", "E1", "RES", -1});
    openList();
    for (const char* c : {"Check1", "Check2", "Check11"}) tick(c);
    pickProduct(QStringLiteral("EB"));
    listPress("Command1");
    selectUnit(QStringLiteral("E1"), QStringLiteral("EB"));
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    // Only the last dialog is checked. It names the patient, so the user knows whose assignment to
    // release first.
    EXPECT_EQ(prompts().last(), QStringLiteral("Die Konserve ist dem Patienten P1 zugeordnet. Bitte zuerst in der Konservenzuweisung freigeben."));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'E1' AND aktiv = -1 AND stat = 'RES'")), 1);
    // The assignment must stay active along with the unit, or one would point to a state the other
    // no longer has.
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'E1' AND aktiv = -1")), 1);
    EXPECT_TRUE(logBytes().isEmpty());
    selectUnit(QStringLiteral("E2"), QStringLiteral("EB"));
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'E2' AND aktiv = -1")), 0);
}

TEST_P(StockActions, DeletionWithoutRowOrActiveProductAndTheRemarksOfARenteredUnit)
{
    unit("E1", "EB", QStringLiteral("RES"));
    unit("E2", "EB");
    // The remark's key is the one E2 has from its receipt: EB, E2 and 2026.03.0109:00:00.
    row("kons_anmerkung", {"intb1old", "anmerkung", "aktiv", "wannein"},
        {QStringLiteral("EBE22026.03.0109:00:00"), QStringLiteral("Beutel geknickt"), -1, QStringLiteral("2026.03.0109:00:00")});
    openList();
    for (const char* c : {"Check1", "Check2", "Check11"}) tick(c);
    pickProduct(QStringLiteral("EB"));
    listPress("Command1");
    // No row selected: nothing happens.
    platform::script::clearShown();
    // The search above selected no row, so the press must end before any question is asked.
    listPress("Command2");
    EXPECT_EQ(prompts(), QStringList());
    // The product lost its active row since the list loaded: it counts as not autologous.
    db().execute(QStringLiteral("UPDATE blutart SET aktiv = 0 WHERE blutart = 'EB'"));
    // E1 is autologous and RES, which would normally be deletable. With no active product row that
    // cannot be established, and the unit is refused.
    selectUnit(QStringLiteral("E1"), QStringLiteral("EB"));
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    EXPECT_EQ(prompts(), QStringList{kNotDeletable});
    // E2 is free, so the rule does not depend on its product and it can be deleted even though EB
    // is no longer active.
    selectUnit(QStringLiteral("E2"), QStringLiteral("EB"));
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'E2' AND aktiv = 0")), 1);
    // Entered again under the same number and product: the remark written for the deleted row shows for the new one.
    unit("E2", "EB");
    selectUnit(QStringLiteral("E2"), QStringLiteral("EB"));
    const DataGrid& g = *list_->SSDBGrid1();
    QStringList remarks;
    for (int r = 0; r < g.rowCount(); ++r) remarks << g.cell(r, QStringLiteral("Konserve Nr.:")) + QLatin1Char('=') + g.cell(r, QStringLiteral("Anmerkung"));
    // Sorted because the order of the grid rows is not what is tested here.
    remarks.sort();
    EXPECT_EQ(remarks, (QStringList{"E1=", "E2=Beutel geknickt"}));
    // The remark keeps its receipt key although the deleted stock row got a new one. That is why
    // it is found again for the re-entered unit.
    EXPECT_EQ(one(QStringLiteral("SELECT intb1old FROM kons_anmerkung")), QStringLiteral("EBE22026.03.0109:00:00"));
}

// ---- prints

TEST_P(StockActions, TheStockListPrintCopiesTheGridRowsForThisWorkstation)
{
    unit("F1", "EK");
    unit("R1", "EK", QStringLiteral("RES"), "A +", "2026.04.21", "P1", "1");
    // R2 has a patient but no admission number, to check that an empty field arrives in the copy
    // as a single blank.
    unit("R2", "EK", QStringLiteral("RES"), "A +", "2026.04.22", "P1", "");
    // Another workstation's list stays as it printed it.
    row("kon_temp", {"intk_tmp", "knr", "bart", "compname", "aktiv"},
        {QStringLiteral("x"), QStringLiteral("WS2-UNIT"), QStringLiteral("EK"), QStringLiteral("WS2"), -1});
    row("kon_temp", {"intk_tmp", "knr", "bart", "compname", "aktiv"},
        {QStringLiteral("y"), QStringLiteral("OLD-WS1"), QStringLiteral("EK"), QStringLiteral("WS1"), -1});
    openList();
    for (const char* c : {"Check1", "Check2", "Check11"}) tick(c);
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    ASSERT_FALSE(lw("Picture1")->isHidden());
    listPress("Command3");
    // Empty fields are stored as one blank, so the joined text is not lost to a NULL. User and
    // time are those of the print, 12 and 2026.03.31, not those of the unit's receipt.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '|' || stat || '|' || bgr || '|' || bart || '|' || abldatum || '|' || pnr || '|' || "
                                      "aufnahme || '|' || werein || '|' || wannein || '|' || aktiv FROM kon_temp WHERE compname = 'WS1' "
                                      "ORDER BY knr")),
              (QStringList{"F1| |A +|EK|20.04.2026| | |12|2026.03.3110:15:00|-1", "R1|RES|A +|EK|21.04.2026|P1|1|12|2026.03.3110:15:00|-1",
                           "R2|RES|A +|EK|22.04.2026|P1| |12|2026.03.3110:15:00|-1"}));
    // OLD-WS1 is gone as well: had it stayed, it would stand in the WS1 rows compared above.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM kon_temp WHERE compname <> 'WS1'")), QStringList{"WS2-UNIT"});
    ASSERT_EQ(printers_->jobs().size(), 1);
    EXPECT_EQ(printers_->jobs()[0].document, QStringLiteral("Blutbank.rpt"));
    const QString printed = printedText(0);
    for (const char* knr : {"F1", "R1", "R2"}) EXPECT_TRUE(printed.contains(QString::fromLatin1(knr))) << knr;
    EXPECT_FALSE(printed.contains(QStringLiteral("WS2-UNIT")));
    EXPECT_FALSE(printed.contains(QStringLiteral("OLD-WS1")));

    // The second workstation prints its own search; the compressed box with KOMP_BB_REPORT unset
    // prints the same template.
    gWorkstation = QStringLiteral("WS2");
    // Without this tick the reserved units drop out of the search, so the second print differs
    // from the first: F1 alone.
    tick("Check2", false);
    listPress("Command1");
    tick("Chk_komprimiert");
    listPress("Command3");
    ASSERT_EQ(printers_->jobs().size(), 2);
    EXPECT_EQ(printers_->jobs()[1].document, QStringLiteral("Blutbank.rpt"));
    // The rows of WS1 outlast the print of WS2, while the earlier WS2-UNIT has been replaced by
    // F1.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT compname || ' ' || knr FROM kon_temp ORDER BY compname, knr")),
              (QStringList{"WS1 F1", "WS1 R1", "WS1 R2", "WS2 F1"}));
    EXPECT_TRUE(printedText(1).contains(QStringLiteral("F1")));
    EXPECT_FALSE(printedText(1).contains(QStringLiteral("R1")));
}

// Clearing the old rows and copying the new ones belong together. If a copy fails, the earlier
// list must be back and no print may start from half a list.
TEST_P(StockActions, AStockListCopyCutOffByAnErrorPrintsNothing)
{
    unit("F1", "EK");
    unit("F2", "EK");
    row("kon_temp", {"intk_tmp", "knr", "bart", "compname", "aktiv"},
        {QStringLiteral("y"), QStringLiteral("OLD-WS1"), QStringLiteral("EK"), QStringLiteral("WS1"), -1});
    openList();
    for (const char* c : {"Check1", "Check11"}) tick(c);
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    // The first row's insert fails: the copy is undone, then one error window asks (after the
    // rollback, naming the insert), and the user goes on.
    Proc::failStepForTest(QStringLiteral("write_to_kon_temp"), 1);
    ErrDesk::instance().scriptChoices({1});
    listPress("Command3");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(ErrDesk::instance().window()->report().procedure, QStringLiteral("write_to_kon_temp"));
    EXPECT_EQ(printers_->jobs().size(), 0);
    // The old row is back, which shows that its removal was undone together with the copy.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM kon_temp")), QStringList{"OLD-WS1"});
    // The next print is whole.
    listPress("Command3");
    EXPECT_EQ(printers_->jobs().size(), 1);
    // Now OLD-WS1 is replaced for good and both units are in the copy.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM kon_temp ORDER BY knr")), (QStringList{"F1", "F2"}));
}

// The sub-depot print's state while it runs, seen from its query.
QPushButton* gSubdepotButton = nullptr;
// Gets one entry for each watched query, so its length also tells how often the query ran.
QList<bool> gEnabledDuringPrint;
// The watcher is handed just the database and the statement, so the button and the results reach
// it through the globals above.
void watchSubdepotQuery(const db::Database&, const QString& sql)
{
    // The null check lets statements pass unrecorded while no print is being watched.
    if (gSubdepotButton && sql.contains(QLatin1String("kons_subdepot"))) gEnabledDuringPrint << gSubdepotButton->isEnabled();
}

// The print runs inside the press, so the disabled button can be seen only from within. The
// statement watcher looks at it at the moment the query runs.
TEST_P(StockActions, TheSubDepotListIsShownWithItsButtonDisabledMeanwhile)
{
    openList();
    EXPECT_TRUE(lw("Command6")->isHidden());
    // The setting takes effect when the list is opened, hence the second openList().
    settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), 1);
    openList();
    ASSERT_FALSE(lw("Command6")->isHidden());
    ASSERT_TRUE(lw("Command6")->isEnabled());
    gSubdepotButton = lw<QPushButton>("Command6");
    gEnabledDuringPrint.clear();
    db::setStatementWatcher(&watchSubdepotQuery);
    listPress("Command6");
    // The watcher and the pointer are taken back right after the press, so that later statements
    // neither add entries nor reach a button that may be gone.
    db::setStatementWatcher(nullptr);
    gSubdepotButton = nullptr;
    // Exactly one entry, and false: the query ran once, with the button disabled.
    EXPECT_EQ(gEnabledDuringPrint, QList<bool>{false});
    EXPECT_TRUE(lw("Command6")->isEnabled());
    // The sub-depot list goes to the report window and not to the printer, unlike the stock list.
    EXPECT_EQ(printers_->jobs().size(), 0);
    ASSERT_TRUE(reports::FrmReport::exists());
    const reports::ReportPtr shown = reports::FrmReport::instance().Report1()->reportSource();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QFileInfo(shown->design().path).fileName(), QStringLiteral("Subdepot.rpt"));
    // The report window is reached through instance() and outlives this test. Emptying it keeps
    // the report from being carried into the next one.
    reports::FrmReport::instance().Report1()->setReportSource(nullptr);
}

// ---- the unit's journey

TEST_P(StockActions, AUnitIsIrradiatedPrintedUnderItsNewProductAndASecondOneDeleted)
{
    irradiable("EK", -1, QStringLiteral("EKB"), 14);
    unit("J1", "EK", QString(""), "0 -", "2027.03.31");
    // J2 is under EKB from the start, so that after the switch both units stand in one list.
    unit("J2", "EKB", QString(""), "0 -", "2026.04.30");
    openList();
    for (const char* c : {"Check1", "Check15"}) tick(c);
    pickProduct(QStringLiteral("EK"));
    listPress("Command1");
    // J1 is the sole EK unit and therefore sits in row 0.
    userClickRow(*list_->SSDBGrid1(), 0);
    irradiate();
    EXPECT_EQ(rowsOf("ban1old", QStringLiteral("J1")), QStringList{"EK CHG 2027.03.31 31.03.2027 EKJ12026.03.0109:00:00"});
    EXPECT_EQ(rowsOf("blutban1", QStringLiteral("J1")), QStringList{"EKB  2026.04.14 14.04.2026 EKBJ12026.03.0109:00:00"});

    pickProduct(QStringLiteral("EKB"));
    listPress("Command1");
    EXPECT_EQ(listed(), (QStringList{"J1", "J2"}));
    // HEMORA_SCREENSHOTS names a folder for a picture of the list with its action buttons.
    if (const QString dir = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !dir.isEmpty()) list_->grab().save(dir + QStringLiteral("/frmKonsList.png"));
    listPress("Command3");
    // The copy holds the expiry shortened by the irradiation, 31 March plus 14 days, and not the
    // 31.03.2027 the unit came with.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || ' ' || bart || ' ' || abldatum FROM kon_temp ORDER BY knr")),
              (QStringList{"J1 EKB 14.04.2026", "J2 EKB 30.04.2026"}));
    ASSERT_EQ(printers_->jobs().size(), 1);
    EXPECT_TRUE(printedText(0).contains(QStringLiteral("14.04.2026")));

    // The list was just checked to read J1, J2, so row 1 is J2.
    userClickRow(*list_->SSDBGrid1(), 1);
    platform::script::answer(platform::vbYes);
    listPress("Command2");
    // The key of the deleted row starts with the number, J2EKB, where the key from receipt starts
    // with the product.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT AKTIV || ' ' || NAUFN || ' ' || INTB1OLD FROM blutban1 WHERE knr = 'J2'")),
              QStringList{"0 12 J2EKB2026.03.3110:15:00"});
    EXPECT_EQ(logBytes(), cp1252(QStringLiteral("KONERVENLÖSCH J2 EKB 12\t 2026.03.3110:15:00\r\n")));
    EXPECT_EQ(listed(), QStringList{"J1"});
}

// The tests above are parameterised with TEST_P and need this instantiation to run. It stands
// after them and covers the whole fixture.
HEMORA_DB_TEST_SUITE(StockActions);

}  // namespace
}  // namespace hemora::test
