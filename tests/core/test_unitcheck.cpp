/*
 * Checks the unit routines of mod_hemorauh against a database that the fixture fills with a small
 * stock of units. The product check reads a number field and a product field, may ask through a
 * message box or the selection dialog, and writes the chosen product back. Because both windows
 * open inside the call under test, a test has to script the user before it makes the call. The
 * lookups get their own rows and are compared by returned text or flag, first on the normal path
 * and then when a database step fails and the error window is left. Dialog script, hook and error
 * desk are shared state outside the fixture, so they are cleared after each test.
 */
#include "core/CommonTables.h"
#include "core/StartupTables.h"
#include "data/LookupTables.h"
#include "data/WriterTables.h"
#include "core/ErrDesk.h"
#include "controls/UserActions.h"
#include "controls/frmKonserven4Auswahl.h"
#include "core/Globals.h"
#include "core/Hooks.h"
#include "core/mod_hemorauh.h"
#include "core/Proc.h"
#include "platform/Platform.h"
#include "support/DbFixture.h"
#include "support/FixedClock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

using namespace hemora;
using schema::Type;

namespace {

// The stock rows set up here are what the expected results rest on: U1 has the product EK twice,
// once inactive, U2 has both TK and EK, U4 has a row without a product, and U9 is not there at
// all.
struct UnitCheck : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog all;
        schema::addCommonTables(all);
        schema::addStartupTables(all);
        schema::addWriterTables(all);
        schema::addLookupTables(all);
        test::takeTables(c, all, {"blutban1", "blutart", "konsbew", "pcode", "kr_anal", "blutaust", "produkt", "Patdat"});
    }
    void SetUp() override
    {
        // The base has to go first, because the inserts below already use db().
        test::DbTest::SetUp();
        hooks::setShowUnitChoice(&frmKonserven4Auswahl::choose);  // as the program's start does
        // Each text is number, product and AKTIV, where -1 marks an active row and 0 an inactive
        // one. The split keeps empty parts, so "U4,,-1" still gives three fields.
        for (const char* row : {"U1,EK,0", "U1,EK,-1", "U2,TK,-1", "U2,EK,-1", "U4,,-1"}) {
            const QStringList f = QString::fromLatin1(row).split(QLatin1Char(','));
            // An empty product is stored as NULL, not as an empty text.
            db().execute(QStringLiteral("insert into blutban1 (KNR, bart, AKTIV) values (?, ?, ?)"),
                         {f[0], f[1].isEmpty() ? QVariant() : QVariant(f[1]), f[2].toInt()});
        }
        // The blanks after Erythrozyten are deliberate test data: the dialog test expects the name
        // without them.
        db().execute(QStringLiteral("insert into blutart (blutart, BEZEICHNUN) values ('EK', 'Erythrozyten  '), ('TK', 'Thrombozyten')"));
    }
    void TearDown() override
    {
        // Scripts may hold references to locals of the test that has just ended, so they must be
        // gone before another test can open the dialog.
        frmKonserven4Auswahl::setUserForTest(nullptr);
        hooks::setShowUnitChoice({});
        ErrDesk::instance().resetForTest();
        test::DbTest::TearDown();
    }
};

// The user in the selection dialog: the row to pick (0 based), or -1 to cancel.
void userPicks(int row, QStringList* listed = nullptr)
{
    // The script runs later, when the dialog opens. The row and the pointer are copied into it,
    // but the list pointed to belongs to the caller and must still exist then.
    frmKonserven4Auswahl::setUserForTest([row, listed](frmKonserven4Auswahl& dlg) {
        // The rows are noted before the dialog is closed, each as product, tab, name. The list is
        // appended to and not cleared, so one list should serve one opening.
        if (listed)
            for (int r = 0; r < dlg.SSDBGrid1()->rowCount(); ++r)
                *listed << dlg.SSDBGrid1()->cell(r, QStringLiteral("BART")) + QLatin1Char('\t') + dlg.SSDBGrid1()->cell(r, QStringLiteral("Bezeichnung"));
        if (row < 0) {
            QTest::mouseClick(dlg.pbAbbruch(), Qt::LeftButton);
        } else {
            test::userDoubleClickRow(*dlg.SSDBGrid1(), row);
        }
    });
}

// Runs the product check once per row of the table and compares everything the user would notice:
// the result, the product left in the field, whether the dialog came up, and the message text.
TEST_P(UnitCheck, DecisionTable)
{
    const QString otherProduct = QStringLiteral("Es gibt eine Konserve mit dieser Konservennummer, jedoch einer anderen Produktart !!\r\n"
                                                "gefundene Produktart: EK\r\nWollen sie diese Produktart übernehmen ?");
    const QString more = QStringLiteral("Zusätzlich zu ihrem gewählten Produkt gibt es noch weitere mit der identnen Konservennummer\r\n"
                                        "wolen sie diese angezeigt bekommen ?");
    const QString choose = QStringLiteral("Für diese Konserve gibt es mehr als ein Produkt, bitte wählen sie ihr Produkt");
    const QString none = QStringLiteral("Für diese Konservennummer gibt es keine aktuelle Konserve, bitte erneuern sie ihre Eingabe");
    // As an example, U1 with TK finds just EK and asks whether to take it over. Yes gives True and
    // changes the field from TK to EK, while No gives False and leaves TK. A blank number passes
    // as True with no question, even with the unknown product XX.
    const struct Case {
        const char* knr;
        const char* product;
        int answer;      // scripted message box answer, 0 for none
        int pick;        // dialog: row picked, -1 cancel, -2 not shown
        bool result;
        const char* productAfter;
        QString message;
    } cases[] = {
        {"   ", "XX", 0, -2, true, "XX", {}},
        {"U9", "EK", 0, -2, false, "EK", none},
        {"U4", "EK", 0, -2, false, "EK", none},           // rows without a product count for nothing
        {"U1", "EK", 0, -2, true, "EK", {}},              // two versions of one product: one product
        {"U1 ", "", 0, -2, true, "EK", {}},
        {"U1", "TK", platform::vbYes, -2, true, "EK", otherProduct},
        {"U1", "TK", platform::vbNo, -2, false, "TK", otherProduct},
        {"U2", "EK", platform::vbYes, -1, true, "EK", more},
        {"U2", "EK", platform::vbYes, 1, true, "TK", more},
        {"U2", "EK", platform::vbNo, -2, true, "EK", more},
        {"U2", "XX", 0, -1, false, "", choose},           // nothing picked: the caller must not go on
        {"U2", "XX", 0, 0, true, "EK", choose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.knr) + "/" + c.product);
        // Made anew for each case, so that the prompts counted below belong to this case alone.
        platform::ScriptedDialogs dialogs;
        // With 0 no answer is queued. Such a case shows no message, or, like U9, one that is
        // expected to get by without a scripted answer.
        if (c.answer) platform::script::answer(c.answer);
        bool shown = false;
        // The script is installed even where no dialog is expected. With -2 an unexpected dialog
        // is then cancelled instead of waiting for input, and the comparison of shown reports it.
        frmKonserven4Auswahl::setUserForTest([&](frmKonserven4Auswahl& dlg) {
            shown = true;
            if (c.pick < 0) {
                QTest::mouseClick(dlg.pbAbbruch(), Qt::LeftButton);
            } else {
                // Takes the way of marking a row and pressing the button. The double click is
                // covered by the next test.
                test::userClickRow(*dlg.SSDBGrid1(), c.pick);
                QTest::mouseClick(dlg.pbSelect(), Qt::LeftButton);
            }
        });
        QLineEdit knr(QString::fromLatin1(c.knr));
        QComboBox bart;
        // The box has no entries, and setEditText takes effect just on an editable box, so without
        // this the product would stay empty.
        bart.setEditable(true);
        bart.setEditText(QString::fromLatin1(c.product));
        EXPECT_EQ(mod_hemorauh::CheckKonserve4Maske(&knr, &bart), c.result);
        EXPECT_EQ(bart.currentText(), QString::fromLatin1(c.productAfter));
        EXPECT_EQ(shown, c.pick != -2);
        const QStringList prompts = platform::script::shownPrompts();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('|')).toStdString();
        } else {
            // Stops here if the count is wrong, since front() must not be called on an empty list.
            ASSERT_EQ(prompts.size(), 1);
            EXPECT_EQ(prompts.front(), c.message);
        }
    }
}

// Covers the dialog from both sides: first opened by the product check with a scripted user, then
// built directly to see what its two buttons do to gPickedUnitNr.
TEST_P(UnitCheck, DialogListsProductsWithNamesAndKeepsEarlierPickOnCancel)
{
    platform::ScriptedDialogs dialogs;
    QStringList listed;
    userPicks(-1, &listed);
    QLineEdit knr(QStringLiteral("U2"));
    QComboBox bart;
    bart.setEditable(true);
    bart.setEditText(QStringLiteral("XX"));
    mod_hemorauh::CheckKonserve4Maske(&knr, &bart);
    // U2 has TK stored before EK, yet EK is expected first, so the order does not follow the
    // inserts.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("EK\tErythrozyten"), QStringLiteral("TK\tThrombozyten")}));
    userPicks(1);  // a double click on the second product takes it
    // The cancelled round before has emptied the product, so the unknown one is entered again to
    // reach the dialog a second time.
    bart.setEditText(QStringLiteral("XX"));
    EXPECT_TRUE(mod_hemorauh::CheckKonserve4Maske(&knr, &bart));
    EXPECT_EQ(bart.currentText(), QStringLiteral("TK"));

    frmKonserven4Auswahl dlg;  // loading empties the pick
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Konservenauswahl"));
    EXPECT_EQ(dlg.pbSelect()->text(), QStringLiteral("Konserve auswählen"));
    // The tab separates the columns, here product FFP and name Plasma.
    dlg.AddItem(QStringLiteral("FFP\tPlasma"));
    // Has to be set after the dialog is built, because building it empties the pick. Cancel must
    // then leave this value alone, whereas the select button replaces it with the product of the
    // current row.
    gPickedUnitNr = QStringLiteral("EARLIER");
    dlg.pbAbbruch()->click();
    EXPECT_EQ(gPickedUnitNr, QStringLiteral("EARLIER"));
    dlg.pbSelect()->click();  // the first row is current
    EXPECT_EQ(gPickedUnitNr, QStringLiteral("FFP"));
}

// Takes the lookups one after another on the same database. The rows are chosen so that a missing
// filter or a wrong sort order would give a different answer.
TEST_P(UnitCheck, Lookups)
{
    // User 7 has no title and blanks after both names. The expected " Eva Kern" shows that the
    // names are trimmed while the gap after the missing title stays.
    db().execute(QStringLiteral("insert into pcode (code, titel, vorname, name) values (7, NULL, 'Eva  ', 'Kern '), (8, 'Dr.', 'Max', 'Roth')"));
    // The time follows the date without a gap, so these texts sort in order of time.
    const QString ins = QStringLiteral("insert into konsbew (knr, bart, pnr, aufnahme, aktiv, wannein, WEREIN) values (?, 'EK', 'P1', '0001', ?, ?, ?)");
    db().execute(ins, {QStringLiteral("U1"), -1, QStringLiteral("2024.01.0100:00:00"), 8});
    db().execute(ins, {QStringLiteral("U1"), -1, QStringLiteral("2024.01.0200:00:00"), 7});
    // For U1 the newest row is inactive and must be passed over. Of the two active ones the later,
    // with user 7, wins over the earlier with user 8.
    db().execute(ins, {QStringLiteral("U1"), 0, QStringLiteral("2024.01.0300:00:00"), 8});
    db().execute(ins, {QStringLiteral("U2"), -1, QStringLiteral("2024.01.0100:00:00"), 8});
    // The newest active row of U2 names no user. The answer is NOUSER and not user 8 from the
    // older row.
    db().execute(ins, {QStringLiteral("U2"), -1, QStringLiteral("2024.01.0200:00:00"), QVariant()});
    // User 99 has no entry in pcode, which ends in NOUSER as well.
    db().execute(ins, {QStringLiteral("U3"), -1, QStringLiteral("2024.01.0200:00:00"), 99});
    EXPECT_EQ(mod_hemorauh::GetKonsZuweiser(QStringLiteral(" P1 "), QStringLiteral("0001"), QStringLiteral("U1"), QStringLiteral("EK"), db()),
              QStringLiteral(" Eva Kern"));
    EXPECT_EQ(mod_hemorauh::GetKonsZuweiser(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db()),
              QStringLiteral("NOUSER"));
    EXPECT_EQ(mod_hemorauh::GetKonsZuweiser(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U3"), QStringLiteral("EK"), db()),
              QStringLiteral("NOUSER"));
    // A quote inside a key must be treated as plain text: nothing matches, and no SQL error
    // arises.
    EXPECT_EQ(mod_hemorauh::GetKonsZuweiser(QStringLiteral("P'1"), QStringLiteral("0001"), QStringLiteral("U1"), QStringLiteral("EK"), db()),
              QStringLiteral("NOUSER"));

    // True takes both more than one active analysis and more than one patient name. K1 has two
    // names but one analysis. K2 has two analyses but one real name, as '***' and NULL do not
    // count. K3 has two of each.
    db().execute(QStringLiteral("insert into kr_anal (knr, bart, aktiv) values ('K1', 'EK', -1), ('K2', 'EK', -1), ('K2', 'EK', -1), ('K3', 'EK', -1), ('K3', 'EK', -1)"));
    db().execute(QStringLiteral("insert into blutaust (knr, bart, name) values ('K1', 'EK', 'A'), ('K1', 'EK', 'B'), ('K2', 'EK', 'A'), ('K2', 'EK', '***'), ('K2', 'EK', NULL), ('K3', 'EK', 'A'), ('K3', 'EK', 'B')"));
    EXPECT_FALSE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral("K1"), QStringLiteral("EK"), db()));
    EXPECT_FALSE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral("K2"), QStringLiteral("EK"), db()));
    EXPECT_TRUE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral(" K3 "), QStringLiteral("EK"), db()));
    // Only blanks are cut from the keys: a tab or line break makes another unit.
    EXPECT_FALSE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral(" K3\t"), QStringLiteral("EK"), db()));
    EXPECT_FALSE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral("K3"), QStringLiteral("EK\n"), db()));
    EXPECT_EQ(mod_hemorauh::GetKonsZuweiser(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral(" U1\t"), QStringLiteral("EK"), db()),
              QStringLiteral("NOUSER"));

    // Kept in an optional so that the day can be changed within the test: emplace ends the old
    // clock before it starts the new one.
    std::optional<test::FixedClock> day;
    day.emplace(QDateTime(QDate(2024, 1, 1), QTime(10, 0)));
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QString());
    const QString prod = QStringLiteral("insert into PRODUKT (chb, adatum, lfdnr, pgruppe, aktiv, abgel, verbraucht) values (?, ?, ?, ?, ?, ?, ?)");
    db().execute(prod, {QStringLiteral(" B2 "), QStringLiteral("2024.01.02"), 1, QStringLiteral("Bedside"), -1, 0, 0});
    // Expires earlier than B2 but is marked in abgel, so B2 is still the answer.
    db().execute(prod, {QStringLiteral("OLD"), QStringLiteral("2024.01.01"), 1, QStringLiteral("Bedside"), -1, -1, 0});
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QStringLiteral("B2"));
    // Expires on the very day of the clock and so still counts, ahead of B2 which expires a day
    // later.
    db().execute(prod, {QStringLiteral(" B0\t"), QStringLiteral("2024.01.01"), 6, QStringLiteral("Bedside"), -1, 0, 0});
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QStringLiteral("B0\t"));
    // Must go before the next insert, which has the same expiry date and would otherwise compete
    // with it.
    db().execute(QStringLiteral("delete from PRODUKT where lfdnr = 6"));
    // A current lot without a number gives "-", which keeps it apart from the empty text for no
    // lot at all.
    db().execute(prod, {QVariant(), QStringLiteral("2024.01.01"), 5, QStringLiteral("Bedside"), -1, 0, 0});
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QStringLiteral("-"));
    // A lot past its expiry is no longer current, whether or not the reagent window marked it.
    db().execute(QStringLiteral("delete from PRODUKT"));
    db().execute(prod, {QStringLiteral("ALT-0330"), QStringLiteral("2026.03.30"), 1, QStringLiteral("Bedside"), -1, 0, 0});
    db().execute(prod, {QStringLiteral("NEU-0630"), QStringLiteral("2026.06.30"), 2, QStringLiteral("Bedside"), -1, 0, 0});
    // An hour before midnight on the last day the old lot is still current. Five minutes into the
    // next day the new one takes over.
    day.emplace(QDateTime(QDate(2026, 3, 30), QTime(23, 0)));
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QStringLiteral("ALT-0330"));
    day.emplace(QDateTime(QDate(2026, 3, 31), QTime(0, 5)));
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QStringLiteral("NEU-0630"));
    day.reset();

    // The highest active admission is 0002, since 0003 is inactive. Its trailing blank is cut, and
    // so are those of the key in the call.
    db().execute(QStringLiteral("insert into patdat (pnr, AUFNAHME, aktiv) values ('P1', '0002 ', -1), ('P1', '0001', -1), ('P1', '0003', 0)"));
    EXPECT_EQ(mod_hemorauh::GetLastHemoraAufnahme(QStringLiteral("P1  "), db()), QStringLiteral("0002"));
    EXPECT_EQ(mod_hemorauh::GetLastHemoraAufnahme(QStringLiteral("P2"), db()), QString());
}

// Left through the error window, each routine returns the empty value of its result: "" for the
// text lookups (GetKonsZuweiser too, never "NOUSER"), False for the checks.
TEST_P(UnitCheck, LeavingAfterAnErrorGivesTheEmptyValue)
{
    db().execute(QStringLiteral("insert into konsbew (knr, bart, pnr, aufnahme, aktiv, wannein, WEREIN) values "
                                "('U1', 'EK', 'P1', '0001', -1, '2024.01.0100:00:00', 8)"));
    db().execute(QStringLiteral("insert into kr_anal (knr, bart, aktiv) values ('K3', 'EK', -1), ('K3', 'EK', -1)"));
    db().execute(QStringLiteral("insert into blutaust (knr, bart, name) values ('K3', 'EK', 'A'), ('K3', 'EK', 'B')"));
    db().execute(QStringLiteral("insert into PRODUKT (chb, adatum, lfdnr, pgruppe, aktiv, abgel, verbraucht) "
                                "values ('B2', '2024.01.02', 1, 'Bedside', -1, 0, 0)"));
    db().execute(QStringLiteral("insert into patdat (pnr, AUFNAHME, aktiv) values ('P1', '0002', -1)"));
    const auto zuweiser = [&] {
        return mod_hemorauh::GetKonsZuweiser(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U1"), QStringLiteral("EK"), db());
    };
    // Makes one numbered step of the named routine fail and queues the choice to leave it. The
    // failure is used up by one call, so this has to be called again before each routine.
    const auto leaving = [](const char* procedure, int step) {
        Proc::failStepForTest(QString::fromLatin1(procedure), step);
        ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    };

    // The user code was found, the name lookup fails: "" and not "NOUSER".
    hemora::test::pastTheLayer(db(), QStringLiteral("drop table pcode"));
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    // QString compares a null and an empty text as equal, so this tells "" from "NOUSER" but not
    // from a null string.
    EXPECT_EQ(zuweiser(), QString(""));
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    EXPECT_EQ(zuweiser(), QStringLiteral("NOUSER"));  // went on: the start value stands
    leaving("GetKonsZuweiser", 2);
    EXPECT_EQ(zuweiser(), QString(""));

    leaving("CheckAnzPat4Mehrfachkreuzen", 2);
    EXPECT_FALSE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral("K3"), QStringLiteral("EK"), db()));
    // The same call without a forced failure gives True, so the False before it came from leaving
    // and not from the data.
    EXPECT_TRUE(mod_hemorauh::CheckAnzPat4Mehrfachkreuzen(QStringLiteral("K3"), QStringLiteral("EK"), db()));
    leaving("GetBSTCHB", 1);
    EXPECT_EQ(mod_hemorauh::GetBSTCHB(db()), QString(""));
    leaving("GetLastHemoraAufnahme", 1);
    EXPECT_EQ(mod_hemorauh::GetLastHemoraAufnahme(QStringLiteral("P1"), db()), QString(""));

    // The unit check had already set True when its read fails: leaving gives False, no dialog.
    frmKonserven4Auswahl::setUserForTest([](frmKonserven4Auswahl&) { ADD_FAILURE() << "dialog shown"; });
    platform::ScriptedDialogs dialogs;
    hemora::test::pastTheLayer(db(), QStringLiteral("drop table blutban1"));
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    QLineEdit knr(QStringLiteral("U1"));
    QComboBox bart;
    bart.setEditable(true);
    bart.setEditText(QStringLiteral("EK"));
    EXPECT_FALSE(mod_hemorauh::CheckKonserve4Maske(&knr, &bart));
    // Leaving must not touch the product the user has entered.
    EXPECT_EQ(bart.currentText(), QStringLiteral("EK"));
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    // Three errors come from GetKonsZuweiser and one each from the other four routines. The
    // repeated check that succeeded adds none.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 7);
}

// Needs no database, hence a plain test. RemovePoint drops the points and the blanks at the end
// but keeps those in front and inside. RemoveBlank drops blanks everywhere, and both leave tabs
// alone.
TEST(UnitText, RemoveBlankAndPoint)
{
    EXPECT_EQ(mod_hemorauh::RemovePoint(QStringLiteral("2024.05.06")), QStringLiteral("20240506"));
    EXPECT_EQ(mod_hemorauh::RemovePoint(QStringLiteral(" a. b\tc.  ")), QStringLiteral(" a b\tc"));
    EXPECT_EQ(mod_hemorauh::RemoveBlank(QStringLiteral(" a b\tc  ")), QStringLiteral("ab\tc"));
    EXPECT_EQ(mod_hemorauh::RemoveBlank(QString()), QString());
}

// TEST_P just defines the tests of the fixture. They run once they are instantiated here with the
// database parameters.
HEMORA_DB_TEST_SUITE(UnitCheck);

}  // namespace
