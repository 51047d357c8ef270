// Forwarding, return to the supplier and destruction of stock units.
#include "StockFixture.h"
#include "support/AfterStatement.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace hemora::test {
namespace {

// Drives stock units out of table blutban1 into the history ban1old and checks what goes with
// them: remarks in kons_anm, delivery notes in liefer_daten, destruction counts in VERNI, the log
// and the SAP bookings. One group of tests works the screen: openList and selectUnit choose a
// unit, Cmnd_Weiter_Retour opens Frame2, and confirm carries out the move. The other group fills a
// stock::StockMove and calls stock::moveUnitOutOfStock directly, often with a second connection
// interfering. Settings that shape the list or the frame must be set before these are opened. The
// request type shares its name with this fixture, so it needs its stock:: prefix here.
struct StockMove : StockTest {
    void confirm() { listPress("Cmnd_W_R_BEST"); }
    // The index picks the status the unit leaves with: 0 gives WTG, 1 gives RET and 2 gives VRN,
    // the same numbers as the way field of stock::StockMove. The temporary Latin-1 bytes live
    // until the end of the full expression, so the name stays valid during the lookup.
    void way(int i) { lw<QRadioButton>(QStringLiteral("Option1_%1").arg(i).toLatin1().constData())->click(); }
    QString frameText() { return lw<QLabel>("Label3")->text(); }
};

// Compared as a whole with the prompt shown, so a change to the screen's wording has to be
// repeated here.
const QString kRefuse = QStringLiteral("Sie können nur Konserven aus dem freien Bestand oder Autologe mit den Status <RES> weitergeben!");

TEST_P(StockMove, OnlyFreeAutologousReservedAndAllowedExtUnitsQualify)
{
    struct Case {
        const char* knr;
        const char* bart;
        const char* stat;
        int lindgau;
        bool opens;
    };
    // R1 and R2 differ only in the kind of unit: reserved EB may leave, reserved EK may not. X1
    // and X2 differ only in the setting, which alone decides about EXT.
    const Case cases[] = {{"F1", "EK", "", 0, true},     {"R1", "EB", "RES", 0, true}, {"R2", "EK", "RES", 0, false},
                          {"B1", "EK", "BER", 0, false}, {"A1", "EK", "AUS", 0, false}, {"X1", "EK", "EXT", 0, false},
                          {"X2", "EK", "EXT", 1, true}};
    for (const Case& c : cases) unit(c.knr, c.bart, QString::fromLatin1(c.stat), QStringLiteral("AB+ K-"));
    for (const Case& c : cases) {
        // Listed while EXT counts as free; the site's setting decides when the frame opens.
        settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), 1);
        openList();
        selectUnit(QString::fromLatin1(c.knr), QString::fromLatin1(c.bart));
        // Changed only after the selection. X1 is thus picked while the setting is 1 and refused
        // at the press because the setting is then 0; opening the list with 0 would test the
        // listing instead.
        settings::setInteger(QStringLiteral("LINDGAU_EIGENBLUT"), static_cast<short>(c.lindgau));
        // Without this, the refusal for R2 would still be in prompts() when B1 is checked, and the
        // comparison with a single message would fail.
        platform::script::clearShown();
        // The button is enabled for refused units too; the status is judged when it is pressed.
        ASSERT_TRUE(lw("Cmnd_Weiter_Retour")->isEnabled());
        listPress("Cmnd_Weiter_Retour");
        // isHidden() reads the widget's own hide flag, so the result doesn't depend on whether the
        // parent window is on display.
        EXPECT_EQ(!lw("Frame2")->isHidden(), c.opens) << c.knr;
        EXPECT_EQ(prompts(), c.opens ? QStringList() : QStringList{kRefuse}) << c.knr;
        if (c.opens) {
            // The group is stored as "AB+ K-", but the frame shows just "AB+"; the part after the
            // blank is left off.
            EXPECT_EQ(frameText(), QStringLiteral("Konserve mit Konserve Nr.: ") + QString::fromLatin1(c.knr) + QStringLiteral(" und Blutart: ") +
                                       QString::fromLatin1(c.bart) + QStringLiteral(" und Blutgruppe: AB+"));
        }
    }
}

TEST_P(StockMove, ForwardingMovesTheUnitIntoTheHistoryWithItsRemarkAndLogLine)
{
    // Makes the move fill wannaus, which is checked below as date and time joined without a
    // separator.
    settings::setInteger(QStringLiteral("WANNAUS_BEI_KONSERVEN"), 1);
    // The last argument is the supplier number. It is what the frame looks up to preselect
    // "Blutspende Süd\t200".
    unit("F1", "EK", QString(""), "A +", "2026.04.20", "", "", "200");
    // A second unit that isn't moved, so the refreshed list can be told apart from an emptied one.
    unit("F2", "EK");
    openList();
    selectUnit(QStringLiteral("F1"));
    listPress("Cmnd_Weiter_Retour");
    EXPECT_TRUE(lw<QRadioButton>("Option1_0")->isChecked());
    EXPECT_TRUE(lw("Frame4")->isHidden());
    // The supplier is preselected.
    EXPECT_EQ(lw<QComboBox>("Combo1")->currentText(), QStringLiteral("Blutspende Süd\t200"));
    // Outer blanks and a CR LF inside: the stored remark is expected without the blanks and with a
    // bare LF, while comma and semicolon survive unchanged.
    lw<QPlainTextEdit>("Txt_Anmerkungen")->setPlainText(QStringLiteral("  kalt, beschädigt;\r\nzurück  "));
    confirm();
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'F1'")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM ban1old WHERE knr = 'F1'")), QStringList{"WTG"});
    // The recipient is the part of the combo text after the TAB, and the column holds it padded
    // with blanks to 8 characters.
    EXPECT_EQ(one(QStringLiteral("SELECT npnr FROM ban1old")), QStringLiteral("200     "));
    EXPECT_EQ(one(QStringLiteral("SELECT naufn FROM ban1old")), QStringLiteral("12"));
    // The history key is number, kind, date and time run together: F1 + EK + 2026.03.31 +
    // 10:15:00. The remark in kons_anm is found through this same key.
    EXPECT_EQ(one(QStringLiteral("SELECT intb1old FROM ban1old")), QStringLiteral("F1EK2026.03.3110:15:00"));
    EXPECT_EQ(one(QStringLiteral("SELECT wannaus FROM ban1old")), QStringLiteral("2026.03.3110:15:00"));
    EXPECT_EQ(one(QStringLiteral("SELECT aktiv FROM ban1old")), QStringLiteral("-1"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT anmerkung FROM kons_anm WHERE intb1old = 'F1EK2026.03.3110:15:00'")),
              QStringList{"kalt, beschädigt;\nzurück"});
    // Forwarding isn't counted as a destruction, and without the external-house settings no
    // delivery note is written.
    EXPECT_EQ(count(QStringLiteral("VERNI")), 0);
    EXPECT_EQ(count(QStringLiteral("liefer_daten")), 0);
    EXPECT_EQ(logBytes(), QByteArray("KONSVERBAR WTGF1 EK A +\t2026.04.20 7 2026.03.0109:00:00 12 2026.03.3110:15:00\r\n"));
    // The list is refreshed without the unit, the frame closed and the buttons disabled.
    EXPECT_EQ(listed(), QStringList{"F2"});
    EXPECT_TRUE(lw("Frame2")->isHidden());
    EXPECT_FALSE(lw("Cmnd_Weiter_Retour")->isEnabled());
    EXPECT_FALSE(lw("Command2")->isEnabled());
    EXPECT_TRUE(standInCalls().empty());
}

TEST_P(StockMove, LindgauSitesReturnOrDestroyAndBookTheMovement)
{
    // This setting hides the forwarding option, which makes return the preselected way, and it
    // brings in the SAP bookings checked at the end.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    unit("R1", "EK", QString(""), "0 + K-", "2026.04.20", "", "", "999");
    unit("V1", "EK", QString(""), "0 + K-", "2026.04.20", "", "", "200");
    openList();
    EXPECT_TRUE(lw("Option1_0")->isHidden());
    selectUnit(QStringLiteral("R1"));
    listPress("Cmnd_Weiter_Retour");
    EXPECT_TRUE(lw<QRadioButton>("Option1_1")->isChecked());
    // A supplier that is not listed leaves the first institution selected.
    EXPECT_EQ(lw<QComboBox>("Combo1")->currentText(), QStringLiteral("Blutspende Nord\t100"));
    // An empty remark must leave no row in kons_anm at all, which the count after the move
    // confirms.
    lw<QPlainTextEdit>("Txt_Anmerkungen")->clear();
    confirm();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM ban1old WHERE knr = 'R1'")), QStringList{"RET"});
    EXPECT_EQ(one(QStringLiteral("SELECT npnr FROM ban1old WHERE knr = 'R1'")), QStringLiteral("100     "));
    EXPECT_EQ(count(QStringLiteral("kons_anm")), 0);

    selectUnit(QStringLiteral("V1"));
    listPress("Cmnd_Weiter_Retour");
    way(2);
    // Destruction hides the recipient box but keeps its selection. The screen still asks for a
    // recipient on this way, so the hidden value matters.
    EXPECT_TRUE(lw("Combo1")->isHidden());
    EXPECT_EQ(lw<QComboBox>("Combo1")->currentText(), QStringLiteral("Blutspende Süd\t200"));
    confirm();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM ban1old WHERE knr = 'V1'")), QStringList{"VRN"});
    // The count is kept per month, kind, group and station: 2026.03 becomes 2603, and "0 + K-" is
    // reduced to "0 +".
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT jjmm || '|' || bart || '|' || bgr || '|' || station || '|' || anzahl FROM VERNI")),
              QStringList{"2603|EK|0 +|BBANK|1"});
    // One booking per confirmed move, in the order of the two moves. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(standInCalls().size(), 2u);
    EXPECT_EQ(standInCalls()[0].name, QStringLiteral("SAPMATBuchung4KonsRetour"));
    EXPECT_EQ(standInCalls()[0].args, (QStringList{"EK", "R1"}));
    EXPECT_EQ(standInCalls()[1].name, QStringLiteral("SAPMATBuchung4KonsVernichten"));
    // A unit another workstation has already moved is not booked again.
    stock::StockMove again;
    again.way = 1;
    again.knr = QStringLiteral("R1");
    again.bart = QStringLiteral("EK");
    again.recipient = QStringLiteral("100");
    // R1 no longer has a row in blutban1, so the result is Gone rather than NoLongerAllowed, and
    // the number of bookings stays at two.
    EXPECT_EQ(stock::moveUnitOutOfStock(again, db()), stock::MoveResult::Gone);
    EXPECT_EQ(standInCalls().size(), 2u);
}

// Her own bag reserved for her leaves the stock returned or destroyed with her as its owner: the
// move's gate grants the state for the owner the row names, so the guard lets it through.
TEST_P(StockMove, AnAutologousUnitReservedForHerIsReturnedOrDestroyed)
{
    const struct {
        int way;
        const char* stat;
    } cases[] = {{1, "RET"}, {2, "VRN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stat);
        // Both tables are emptied so that E1 can be used again and the checks below see just the
        // row of this round.
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM ban1old"));
        unit("E1", "EB", QStringLiteral("RES"), "0 +", "2026.04.20", "P1", "0001");
        stock::StockMove move;
        move.way = c.way;
        move.knr = QStringLiteral("E1");
        move.bart = QStringLiteral("EB");
        move.recipient = QStringLiteral("100");
        ASSERT_EQ(stock::moveUnitOutOfStock(move, db()), stock::MoveResult::Moved);
        EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
        // The three values are joined into one string, for the return "RET" + "P1" + "0001" =
        // "RETP10001". TRIM takes off any column padding first.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || TRIM(Pnr) || TRIM(AUFNAHME) FROM ban1old WHERE knr = 'E1'")),
                  QStringList{QString::fromLatin1(c.stat) + QStringLiteral("P10001")});
    }
}

// The booking's question is answered while another workstation reserves the unit: the locked
// re-read refuses it, and no SAP row is written for a unit that stays in stock. A unit still free
// gets its rows inside the unit of work of its change.
TEST_P(StockMove, NoGoodsMovementIsBookedForAUnitReservedDuringItsQuestion)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // A connection of its own, so its update is a foreign change to the session under test and not
    // part of that session's unit of work.
    db::Database other = openAnother();
    enum Action { Delete, Return, Destroy };
    for (const Action a : {Delete, Return, Destroy}) {
        for (const bool reserved : {true, false}) {
            SCOPED_TRACE(testing::Message() << a << reserved);
            // A different number for every combination, from U01 (delete, reserved) to U20
            // (destroy, free), because the refused units stay in blutban1 for the rest of the
            // test.
            const QString knr = QStringLiteral("U%1%2").arg(int(a)).arg(reserved ? 1 : 0);
            unit(knr, QStringLiteral("EK"));
            bookedRows().clear();
            // The hook works in two stages. The outer function stands for the question and runs
            // before the unit is locked; the function it returns writes the rows later, when the
            // change is carried out. The inner one copies the kind and number because it outlives
            // the call that received them as references.
            auto plan = [&, reserved](const QString& bart, const QString& k, db::Database&) -> stock::StockHooks::Booking {
                // The reservation lands while the question is open. On a file database an open
                // unit of work would hold this writer off, so the question has to come before it
                // begins.
                if (reserved) other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', Pnr = 'P1', AUFNAHME = '1' WHERE knr = ?"), {k});
                return [=](db::Database& into) { bookedRows() << bart + k + (into.inTransaction() ? QStringLiteral(" in") : QString()); };
            };
            // The same plan serves all three hooks. The single expected row therefore also shows
            // that no second hook wrote anything for the same action.
            stock::stockHooks().SAPMATBuchung4KonsLoeschen = plan;
            stock::stockHooks().SAPMATBuchung4KonsRetour = plan;
            stock::stockHooks().SAPMATBuchung4KonsVernichten = plan;
            bool refused = false;
            if (a == Delete) {
                refused = stock::deleteUnit(knr, QStringLiteral("EK"), db()) == stock::ActionResult::NoLongerAllowed;
            } else {
                stock::StockMove m;
                m.way = a == Return ? 1 : 2;
                m.knr = knr;
                m.bart = QStringLiteral("EK");
                m.recipient = QStringLiteral("100");
                refused = stock::moveUnitOutOfStock(m, db()) == stock::MoveResult::NoLongerAllowed;
            }
            EXPECT_EQ(refused, reserved);
            // The suffix " in" is added only when the rows are written inside a transaction. A
            // free unit in the delete round gives "EKU00 in"; a refused one gives an empty list.
            EXPECT_EQ(bookedRows(), reserved ? QStringList() : QStringList{QStringLiteral("EK") + knr + QStringLiteral(" in")});
            EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = '%1' AND aktiv = -1 AND stat = 'RES'").arg(knr)),
                      reserved ? 1 : 0);
        }
    }
}

TEST_P(StockMove, RefusalsWriteNothingAndCloseTheFrame)
{
    unit("F1", "EK");
    openList();
    selectUnit(QStringLiteral("F1"));
    listPress("Cmnd_Weiter_Retour");
    // A name followed by a TAB and nothing else: the number behind the TAB is empty, so no
    // recipient counts as selected.
    lw<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Nur ein Name\t"));
    confirm();
    EXPECT_EQ(prompts().last(), QStringLiteral("Sie müssen in der Box Weiter-Retourgabe ein Ziel selektieren"));
    EXPECT_TRUE(lw("Frame2")->isHidden());
    EXPECT_EQ(count(QStringLiteral("blutban1")), 1);

    // A destruction with no active institution at all.
    db().execute(QStringLiteral("UPDATE inst SET Aktiv = 0"));
    selectUnit(QStringLiteral("F1"));
    listPress("Cmnd_Weiter_Retour");
    way(2);
    confirm();
    EXPECT_EQ(prompts().last(), QStringLiteral("Sie müssen einen Empfänger selektieren!)"));
    EXPECT_EQ(count(QStringLiteral("blutban1")), 1);
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    EXPECT_TRUE(logBytes().isEmpty());

    // A typed recipient without TAB is taken whole and stored with its first 8 characters.
    db().execute(QStringLiteral("UPDATE inst SET Aktiv = -1"));
    selectUnit(QStringLiteral("F1"));
    listPress("Cmnd_Weiter_Retour");
    lw<QComboBox>("Combo1")->setCurrentText(QStringLiteral("1234567890"));
    confirm();
    // The column takes 8 characters: "1234567890" is cut to "12345678".
    EXPECT_EQ(one(QStringLiteral("SELECT npnr FROM ban1old")), QStringLiteral("12345678"));
}

TEST_P(StockMove, ForwardingToAnExternalHouseWritesAndPrintsItsDeliveryNote)
{
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    // The value in refinst is what makes an institution an external house. This one is offered in
    // the box, and its KOST goes to the print; the blank refinst of the next row counts as none.
    row("inst", {"INSTNAME", "INSTNR", "pos", "Aktiv", "refinst"}, {QStringLiteral("Klinik Ost"), QStringLiteral("500"), 4, -1, QStringLiteral("KOST")});
    row("inst", {"INSTNAME", "INSTNR", "pos", "Aktiv", "refinst"}, {QStringLiteral("Klinik West"), QStringLiteral("600"), 5, -1, QStringLiteral(" ")});
    unit("F1", "EK");
    unit("F2", "EK");
    openList();
    selectUnit(QStringLiteral("F1"));
    listPress("Cmnd_Weiter_Retour");
    EXPECT_FALSE(lw("Frame4")->isHidden());
    // With the table setting on, only external houses are offered: neither Klinik West nor the
    // institutions seen in the other tests appear.
    EXPECT_EQ(lw<QComboBox>("Combo1")->count(), 1);
    EXPECT_EQ(lw<QComboBox>("Combo1")->currentText(), QStringLiteral("Klinik Ost\t500"));
    lw<QPlainTextEdit>("Txt_Anmerkungen")->setPlainText(QStringLiteral("mit Kühlbox, sofort"));
    // Typed with blanks on both sides; the delivery note is expected to hold "Frau Berg", just as
    // "Fahrer " loses its trailing blank for the print.
    lw<QLineEdit>("Txt_Kontaktperson")->setText(QStringLiteral(" Frau Berg "));
    lw<QLineEdit>("Txt_Transportmittel")->setText(QStringLiteral("Taxi"));
    lw<QLineEdit>("Txt_TT_Nr")->setText(QStringLiteral("TT42"));
    lw<QLineEdit>("Txt_Uebernehmer")->setText(QStringLiteral("Fahrer "));
    confirm();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT lsnr || '|' || KNR || '|' || BART || '|' || PERSON || '|' || Transportmittel || '|' || "
                                      "TempTale_nr || '|' || Datum FROM liefer_daten")),
              QStringList{"2026/00001|F1|EK|Frau Berg|Taxi|TT42|31.03.2026"});
    ASSERT_EQ(standInCalls().size(), 1u);
    EXPECT_EQ(standInCalls()[0].args, (QStringList{"F1", "EK", "mit Kühlbox, sofort", "KOST", "Fahrer"}));

    // A recipient without external house still gets its delivery-note line, but no print.
    selectUnit(QStringLiteral("F2"));
    listPress("Cmnd_Weiter_Retour");
    // This institution isn't in the list, so it is entered as text in the form number-after-TAB
    // that the move reads.
    lw<QComboBox>("Combo1")->setCurrentText(QStringLiteral("Klinik West\t600"));
    confirm();
    // The counter goes on from 2026/00001 to 202600002: the first number carries a slash, the
    // following one is year and five digits without it.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT lsnr FROM liefer_daten WHERE KNR = 'F2'")), QStringList{"202600002"});
    EXPECT_EQ(standInCalls().size(), 1u);
}

TEST_P(StockMove, LeftoverRowsOfAnEarlierVersionAreArchivedAndLoggedOnly)
{
    // This row already has a leaving status while still in blutban1. The next confirmed move takes
    // it along.
    unit("OLD", "TK", QStringLiteral("WTG"), "B -");
    unit("V1", "EK");
    openList();
    selectUnit(QStringLiteral("V1"));
    listPress("Cmnd_Weiter_Retour");
    way(2);
    lw<QPlainTextEdit>("Txt_Anmerkungen")->setPlainText(QStringLiteral("defekt"));
    confirm();
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    // The swept row keeps its own status WTG although the move that carried it was a destruction.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || stat FROM ban1old ORDER BY knr")), (QStringList{"OLDWTG", "V1VRN"}));
    // Remark and destruction count belong to the chosen unit only: there is no key for OLD here
    // and no TK row in VERNI.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT intb1old FROM kons_anm")), QStringList{"V1EK2026.03.3110:15:00"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || anzahl FROM VERNI")), QStringList{"EK1"});
    EXPECT_EQ(logBytes().count("KONSVERBAR "), 2);
    EXPECT_TRUE(logBytes().contains("KONSVERBAR WTGOLD TK B -\t"));
}

TEST_P(StockMove, AStepThatFailsLeavesTheUnitInStockUntouched)
{
    unit("V1", "EK");
    openList();
    selectUnit(QStringLiteral("V1"));
    listPress("Cmnd_Weiter_Retour");
    way(2);
    lw<QPlainTextEdit>("Txt_Anmerkungen")->setPlainText(QStringLiteral("defekt"));
    // The count fails after the unit was marked, copied and remarked; the user goes on.
    Proc::failStepForTest(QStringLiteral("write_to_verab_verni"), 1);
    // Two answers are queued in advance for the error dialogs; going on after the error must not
    // let the half-done move through.
    ErrDesk::instance().scriptChoices({1, 1});
    confirm();
    // An empty status and an empty recipient show that the marking of the stock row was rolled
    // back together with the copy and the remark.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = 'V1'")), QStringList{""});
    EXPECT_EQ(one(QStringLiteral("SELECT npnr FROM blutban1")), QStringLiteral("<NULL>"));
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    EXPECT_EQ(count(QStringLiteral("kons_anm")), 0);
    EXPECT_EQ(count(QStringLiteral("VERNI")), 0);
    // The log isn't covered by the database's rollback, so it may only be written once the move
    // has succeeded.
    EXPECT_TRUE(logBytes().isEmpty());
    EXPECT_EQ(listed(), QStringList{"V1"});
}

TEST_P(StockMove, TwoConnectionsMoveOneUnitOnceAndDrawTwoNumbers)
{
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    unit("F1", "EK");
    unit("F2", "EK");
    db::Database a = openAnother(), b = openAnother();
    stock::StockMove move;
    move.way = 0;
    move.knr = QStringLiteral("F1");
    move.bart = QStringLiteral("EK");
    move.recipient = QStringLiteral("200");
    EXPECT_EQ(stock::moveUnitOutOfStock(move, a), stock::MoveResult::Moved);
    EXPECT_EQ(stock::moveUnitOutOfStock(move, b), stock::MoveResult::Gone);
    EXPECT_EQ(count(QStringLiteral("ban1old")), 1);
    move.knr = QStringLiteral("F2");
    QString second;
    // The optional last argument returns the delivery-note number drawn. Connection b must go on
    // from the number that a used for F1.
    EXPECT_EQ(stock::moveUnitOutOfStock(move, b, &second), stock::MoveResult::Moved);
    // The order by text works out because '/' comes before '0' in ASCII.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT lsnr FROM liefer_daten ORDER BY lsnr")), (QStringList{"2026/00001", "202600002"}));
    EXPECT_EQ(second, QStringLiteral("202600002"));

    // A unit reserved elsewhere since the list was read may not leave.
    unit("F3", "EK", QStringLiteral("RES"));
    move.knr = QStringLiteral("F3");
    // The row still exists, so the answer is NoLongerAllowed and not Gone; callers can tell a
    // blocked unit from one already moved.
    EXPECT_EQ(stock::moveUnitOutOfStock(move, a), stock::MoveResult::NoLongerAllowed);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'F3' AND stat = 'RES'")), 1);
}

// A unit left on its way out is swept along by the next move; another workstation sweeping it at
// the same moment: it reaches the history once.
TEST_P(StockMove, ARowOnItsWayOutSweptByTwoWorkstationsAtOnceReachesTheHistoryOnce)
{
    unit("L1", "EK", QStringLiteral("VRN"));
    unit("F1", "EK");
    // The thread races with the move below. Until it is joined, a check that leaves the test early
    // would destroy a running thread and end the program, hence EXPECT and not ASSERT in between.
    std::thread other = moveToHistoryElsewhere(QStringLiteral("L1"));
    stock::StockMove move;
    move.way = 2;
    move.knr = QStringLiteral("F1");
    move.bart = QStringLiteral("EK");
    // No recipient is set, and the move still succeeds: for a destruction the demand for one lies
    // in the screen, not in this function.
    EXPECT_EQ(stock::moveUnitOutOfStock(move, db()), stock::MoveResult::Moved);
    other.join();
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'L1'")), 1);
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'F1'")), 1);
}

// A bag another workstation sets on its way out (destroyed at a ward) after the move read the
// leaving rows under lock is not taken out of the stock by the move without its history row: it
// stays until the next sweep copies it.
TEST_P(StockMove, ARowSetLeavingAfterTheSweepsReadStaysUntilCopied)
{
    if (!db().isServer()) GTEST_SKIP() << "the file's unit of work holds every writer off";
    // AUS isn't a leaving status, so the move's first read doesn't take in this row; it becomes
    // one only through the update below.
    unit("L2", "EK", QStringLiteral("AUS"));
    unit("F2", "EK");
    // The ward's workstation: a connection of its own on a thread of its own, as a process would be.
    const AfterStatement between(db(), QStringLiteral("INSERT INTO ban1old"), [&] {
        std::thread ward([&] {
            db::Database own = openAnother();
            own.execute(QStringLiteral("UPDATE blutban1 SET stat = 'VRN' WHERE KNR = 'L2'"));
            own.close();
        });
        // Waiting here holds the move right after its copy into ban1old until the ward's update is
        // through, which fixes the order instead of leaving it to chance.
        ward.join();
    });
    stock::StockMove move;
    move.way = 2;
    move.knr = QStringLiteral("F2");
    move.bart = QStringLiteral("EK");
    const stock::MoveResult moved = stock::moveUnitOutOfStock(move, db());
    // Without this check the test would also pass if the statement were never matched and the
    // update never happened.
    EXPECT_TRUE(between.fired());
    EXPECT_EQ(moved, stock::MoveResult::Moved);
    // The sum over both tables must be 1: 0 would mean the row was deleted without a copy, 2 that
    // it was copied but left in stock.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'L2'")) + count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'L2'")), 1)
        << "the ward's destroyed bag is lost";
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'F2'")), 1);
    // The next sweep takes it along into the history.
    move.knr = QStringLiteral("F3");
    unit("F3", "EK");
    EXPECT_EQ(stock::moveUnitOutOfStock(move, db()), stock::MoveResult::Moved);
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'L2' AND stat = 'VRN'")), 1);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
}

HEMORA_DB_TEST_SUITE(StockMove);

}  // namespace
}  // namespace hemora::test
