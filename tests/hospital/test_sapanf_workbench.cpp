// The SAP request workbench on the main road: opened from the admission screen, the overview with
// rejection and cancellation, the detail view, the position decisions and their saving, and the
// admission prepared on the admission screen.
#include "SapAnfFixture.h"

#include "core/DdeLink.h"
#include "core/Module10_files.h"
#include "patients/AdmissionGlobals.h"

#include <thread>

namespace hemora::test {
namespace {

// Shared base of both suites: SAPANF rows are written first, then the workbench is opened and
// driven by row clicks, button presses and prepared answers, and finally the grids, the shown
// prompts and the table are compared. Rows must be in place before the window opens or is opened
// again, because the tests count on what it read at that moment.
struct SapWorkbench : SapAnfTest {
    // Makes each row update of the given table fail while reads and inserts keep working. Call it
    // after the setup, since a later UPDATE of the test's own on that table would be refused too.
    // The name goes into the SQL text unquoted, so pass a plain table literal.
    void refuseUpdates(const char* table)
    {
        const QString t = QString::fromLatin1(table);
        if (isServer()) {
            // On the server a trigger can only call a function, so the function has to exist
            // before the trigger that names it. Both names are fixed and there is no OR REPLACE,
            // so a second call on the same database would fail here.
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_upd() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_upd BEFORE UPDATE ON ") + t +
                                    QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION refuse_upd()"));
        } else {
            // The other dialect takes the refusal directly in the trigger body. RAISE(ABORT)
            // undoes the running statement and hands the text back as its error.
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_upd BEFORE UPDATE ON ") + t +
                                    QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
    }
    // Asks for the widget's own hidden flag, not isVisible(): a button on a tab that is not in
    // front, or in a window never shown, still counts as shown unless it was itself hidden.
    static bool shown(QWidget& w, const char* name) { return !in<QWidget>(w, name)->isHidden(); }
};

// The list names the case's present patient as the detail view does: a case whose active rows carry
// two hospital numbers is nobody's, whichever row the view would read last.
TEST_P(SapWorkbench, TheListNamesTheCasesPresentPatient)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    feed(QStringLiteral("F1"), QStringLiteral("L1"), QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("19600201"));
    feed(QStringLiteral("F5"), QStringLiteral("L5"), QStringLiteral("Huber"), QStringLiteral("Eva"), QStringLiteral("19700101"));
    // Written straight into the table so that F5 carries two active rows with different hospital
    // numbers, L5 and L6.
    db().execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Name, Vorname, GebDatJJJJMMTT, Aktiv) "
                                "VALUES ('99999', 'F5', 'L6', 'Beck', 'Ida', '19800101', -1)"));
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("000123"));
    request(QStringLiteral("F5"), QStringLiteral("O5"), QStringLiteral("000123"));
    DataGrid& main = grid(workbench(), "gridMAIN");
    ASSERT_EQ(main.rowCount(), 2);
    EXPECT_EQ(rowCells(main, 0).mid(0, 6), QStringList({"F1", "", "2", "Muster", "Anna", "19600201"}));
    // The text for the unknown patient is spread over the name and first name cells, and the birth
    // date stays empty, so nothing of Huber or Beck shows through.
    EXPECT_EQ(rowCells(main, 1).mid(0, 6), QStringList({"F5", "", "2", "FEHLER: UNBEKANNTER", "PATIENT", ""}));
}

// Six requests shrink to three overview rows: the three "NEW" orders of F1 share one, its "STO"
// order has a row of its own, F2 has one, and F3 at "ZU" is not listed. The test then walks these
// rows through selection, rejection and cancellation, each step building on the grid the step
// before left.
TEST_P(SapWorkbench, OverviewListsEachCaseOncePerStatusWithItsPositions)
{
    feed(QStringLiteral("F1"), QStringLiteral("L1"), QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("19600201"));
    // The patient of F2 moved on to another case: the view has only inactive rows for F2.
    feed(QStringLiteral("F2"), QStringLiteral("L2"));
    // Feeding F9 with the same hospital number L2 is what takes the patient away from F2, so the
    // F2 row below shows the unknown-patient text.
    feed(QStringLiteral("F9"), QStringLiteral("L2"));
    request(QStringLiteral("F1"), QStringLiteral("O3"), QStringLiteral(" 0123"), QStringLiteral("NEW"), QStringLiteral("3"), QStringLiteral("1"));
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("000123"), QStringLiteral("NEW"), QStringLiteral("0"), QStringLiteral("2"));
    request(QStringLiteral("F1"), QStringLiteral("O2"), QStringLiteral("000000"), QStringLiteral("NEW"), QStringLiteral("0"), QStringLiteral("4"));
    request(QStringLiteral("F1"), QStringLiteral("O4"), QStringLiteral("000500"), QStringLiteral("STO"));
    request(QStringLiteral("F2"), QStringLiteral("O5"), QStringLiteral("1"), QStringLiteral("NEW"), QStringLiteral("0"), QStringLiteral("1"),
            QStringLiteral("Blutung | Hb 7"), QString());
    request(QStringLiteral("F3"), QStringLiteral("O6"), QStringLiteral("1"), QStringLiteral("ZU"));  // off the work list
    // Third way of having no quantity in hmrmenge, next to a value and a zero. O3 was given 3 and
    // 1 and shows 3; O1 was given 0 and 2 and shows 2; O2, now NULL here, shows its 4.
    db().execute(QStringLiteral("UPDATE SAPANF SET hmrmenge = NULL WHERE orderid = 'O2'"));

    frmAnforderungen_SAP& w = workbench();
    EXPECT_EQ(w.windowTitle(), "SAP-Anforderungen zuteilen/erledigen/abweisen");
    EXPECT_FALSE(screen()->isButtonEnabled(S::Button::pbAnforderungen)) << "disabled while the workbench is open";
    DataGrid& main = grid(w, "gridMAIN");
    ASSERT_EQ(main.rowCount(), 3);
    EXPECT_EQ(rowCells(main, 0), QStringList({"F1", "", "2", "Muster", "Anna", "19600201", "NEW", "st1", "2024.03.15",
                                              "2024.03.16", "A77", "", "", "PF1"}));
    // O5 was requested with an empty last argument. Its second date therefore has nothing between
    // the separators and appears as "..", where F1 shows 2024.03.16.
    EXPECT_EQ(rowCells(main, 1).mid(0, 10), QStringList({"F2", "", "2", "FEHLER: UNBEKANNTER", "PATIENT", "", "NEW", "st1",
                                                         "2024.03.15", ".."}));
    EXPECT_EQ(main.cell(2, QStringLiteral("medi_zahl")) + main.cell(2, QStringLiteral("ch_status")), "F1STO");

    DataGrid& leist = grid(w, "gridLEIST");
    userClickRow(main, 0);
    ASSERT_EQ(leist.rowCount(), 3);
    QStringList codes, quantities;
    for (int r = 0; r < 3; ++r) {
        codes << leist.cell(r, QStringLiteral("ch_kmlcode"));
        quantities << leist.cell(r, QStringLiteral("in_kmlanz"));
    }
    // The positions come as O1, O2, O3 although O3 was written first. Leading zeros are dropped,
    // so "000123" becomes "123" and "000000" becomes empty; the blank in front of " 0123" stops
    // that, and the code stays as sent.
    EXPECT_EQ(codes, QStringList({"123", "", " 0123"}));
    EXPECT_EQ(quantities, QStringList({"2", "4", "3"}));
    // Which buttons are offered depends on the status of the selected row: "NEW" can be opened for
    // editing, "STO" can only have its cancellation confirmed, as the third row shows further
    // down.
    EXPECT_TRUE(shown(w, "pbBearbeiten"));
    EXPECT_FALSE(shown(w, "pbSTO_OK"));

    // A "|" in SAP's text stays in its cell.
    userClickRow(main, 1);
    ASSERT_EQ(leist.rowCount(), 1);
    EXPECT_EQ(leist.cell(0, QStringLiteral("ch_info")), "Blutung | Hb 7");
    EXPECT_EQ(leist.cell(0, QStringLiteral("ch_status")), "NEW");

    // The cancelled position: "Storno OK" offered; "Abweisen" leaves a "STO" row as it is.
    userClickRow(main, 2);
    EXPECT_TRUE(shown(w, "pbSTO_OK"));
    EXPECT_FALSE(shown(w, "pbBearbeiten"));
    platform::script::answer(platform::vbYes);
    press(w, "pbAB");
    // The question was asked and answered with yes, and still the status stands: a cancellation
    // that came from SAP is not overwritten by a rejection.
    EXPECT_EQ(status("O4"), "STO");
    EXPECT_EQ(prompts(), QStringList({"Abweisung bestätigen ?"}));
    ASSERT_EQ(main.rowCount(), 3);

    // The row is selected again because the rejection before it refilled the grid. The shown
    // prompts are cleared as well, so that the comparison below sees just the two cancellation
    // questions.
    userClickRow(main, 2);
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    press(w, "pbSTO_OK");
    EXPECT_EQ(status("O4"), "STO");
    platform::script::answer(platform::vbYes);
    press(w, "pbSTO_OK");
    EXPECT_EQ(status("O4"), "STE");
    EXPECT_EQ(prompts(), QStringList({"Storno bestätigen ?", "Storno bestätigen ?"}));
    EXPECT_EQ(platform::script::shown().back().title, "Storno von Anforderungen");
    // "STE" is off the work list, so the row of the confirmed cancellation disappears.
    ASSERT_EQ(main.rowCount(), 2);

    // Rejecting the open case.
    userClickRow(main, 0);
    platform::script::answer(platform::vbYes);
    press(w, "pbAB");
    // Rejecting an overview row reaches each position behind it, not just the one shown first, and
    // leaves O5 of the other case alone.
    for (const char* o : {"O1", "O2", "O3"}) EXPECT_EQ(status(QString::fromLatin1(o)), "STE") << o;
    EXPECT_EQ(status("O5"), "NEW");
    EXPECT_EQ(main.rowCount(), 1);

    // Closing gives the admission screen its button back.
    w.close();
    // Closing only schedules the window for deletion, and no event loop runs here to carry it out.
    // Without this call openWorkbench() would still find the window; after it, w must not be used
    // any more.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen()->isButtonEnabled(S::Button::pbAnforderungen));
    EXPECT_EQ(openWorkbench(), nullptr);
}

// Two positions stand behind the selected row, but just one error message is expected: the loop
// ends at the first refused update instead of reporting the same failure for each position.
TEST_P(SapWorkbench, AFailedStatusChangeStopsTheLoopWithItsMessage)
{
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("1"));
    request(QStringLiteral("F1"), QStringLiteral("O2"), QStringLiteral("1"));
    frmAnforderungen_SAP& w = workbench();
    userClickRow(grid(w, "gridMAIN"), 0);
    // The refusal is set up after the requests are written and the row is selected, so the status
    // change of the button is the first update to meet it.
    refuseUpdates("SAPANF");
    platform::script::answer(platform::vbYes);
    press(w, "pbAB");
    EXPECT_EQ(prompts(), QStringList({"Abweisung bestätigen ?", "Fehler beim Ändern Status von Storno Anforderung"}));
    EXPECT_EQ(platform::script::shown().back().title, "Storno Anforderungen");
    EXPECT_EQ(status("O1"), "NEW");
    EXPECT_EQ(grid(w, "gridMAIN").rowCount(), 1) << "refilled all the same";
}

TEST_P(SapWorkbench, UrgencyOrQuantityOfNanIsAConversionError)
{
    // The number reader takes "nan" as well: it passed the range checks and read as 0, so an
    // urgency of "nan" showed 0 and a quantity of "nan" became 1 on "+".
    product(QStringLiteral("EK"), 1, -1, -1, QStringLiteral("Erythrozytenkonzentrat"));
    service(QStringLiteral("123"), QStringLiteral("EK"));
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("000123"), QStringLiteral("NEW"), QStringLiteral("0"),
            QStringLiteral("nan"));
    // Runs an action that must end in exactly one handled error with number 13 and returns the
    // error protocol, or an empty string when one of these conditions fails. The caller then looks
    // for the handler's name in the result, which an empty string cannot contain. The old protocol
    // is removed first so that the text can only stem from this action.
    const auto reported = [](const std::function<void()>& action) {
        QFile::remove(ErrDesk::instance().eptPath());
        const int before = ErrDesk::instance().errorsShown();
        // The choice for the error dialog has to be laid down before the action, because the
        // dialog is answered while the action is still running.
        ErrDesk::instance().scriptChoices({2});
        action();
        QFile ept(ErrDesk::instance().eptPath());
        const bool read = ept.open(QIODevice::ReadOnly);
        const QString protocol = QString::fromLatin1(ept.readAll());
        return ErrDesk::instance().errorsShown() == before + 1 && read && protocol.contains(QStringLiteral("Fehler-Nr:\t13 "))
                   ? protocol
                   : QString();
    };

    // The quantity: "+" on the position leaves it as SAP sent it.
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0});
    DataGrid& products = grid(w, "gridAnforderungen_0");
    ASSERT_EQ(products.rowCount(), 1);
    // The grid shows the text as it was sent; the conversion happens when "+" has to calculate
    // with it. This makes sure the error below comes from the button and not from filling the
    // grid.
    ASSERT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "nan");
    userClickRow(products, 0);
    EXPECT_TRUE(reported([&] { press(w, "pbPlus"); }).contains(QStringLiteral("pbPlus_Click")));
    EXPECT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "nan");
    w.close();
    // The first window has to be really gone before workbench() is called again, so that the
    // second one reads the changed rows.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The urgency: opening the case reports it.
    db().execute(QStringLiteral("UPDATE SAPANF SET orderpri = 'nan', actquant = '1'"));
    frmAnforderungen_SAP& again = workbench();
    // The overview only displays the urgency, so "nan" gets through here and fails when the case
    // is opened. The quantity was set back to 1 above so that the urgency alone can cause the
    // error.
    ASSERT_EQ(grid(again, "gridMAIN").cell(0, QStringLiteral("in_dringlich")), "nan");
    EXPECT_TRUE(reported([&] { edit(again, {0}); }).contains(QStringLiteral("pbBearbeiten_Click")));
}

// The position's number is looked up without its leading zeros. 123 leads to EK, which is in the
// product catalogue, and goes to the first grid; 200 leads to a service and goes to the second;
// 300 is known only to HL7_ANAL_NR and still lands there as DCT; 999 is in neither catalogue and
// produces the message.
TEST_P(SapWorkbench, DetailViewSplitsPositionsByTheCatalogues)
{
    product(QStringLiteral("EK"), 1, -1, -1, QStringLiteral("Erythrozytenkonzentrat"));
    service(QStringLiteral("123"), QStringLiteral("EK"));
    service(QStringLiteral("200"), QStringLiteral("BGR"), QStringLiteral("Blutgruppe"));
    row("HL7_ANAL_NR", {"INTHL7NR", "kurzname", "langname", "aktiv"}, {QStringLiteral("300"), QStringLiteral("DCT"), QStringLiteral("Dir. Coombs"), -1});
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    feed(QStringLiteral("F2"), QStringLiteral("L2"));
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("000123"), QStringLiteral("NEW"), QStringLiteral("0"), QStringLiteral("2"));
    request(QStringLiteral("F1"), QStringLiteral("O2"), QStringLiteral("000200"));
    request(QStringLiteral("F1"), QStringLiteral("O3"), QStringLiteral("000300"));
    request(QStringLiteral("F1"), QStringLiteral("O4"), QStringLiteral("000999"));
    request(QStringLiteral("F2"), QStringLiteral("O5"), QStringLiteral("000200"));
    request(QStringLiteral("F3"), QStringLiteral("O6"), QStringLiteral("000200"));  // no InPat row

    frmAnforderungen_SAP& w = workbench();
    edit(w, {0, 1, 2});
    EXPECT_EQ(in<QGroupBox>(w, "frDetailansicht")->title(), "Detailansicht - Satz 1/3");
    EXPECT_EQ(w.AnzFaelle(), 3);
    // The count covers all opened cases, not the one displayed: four positions of F1 and one each
    // of F2 and F3. O4 counts too, although no grid shows it.
    EXPECT_EQ(w.AnzLeist(), 6);
    EXPECT_EQ(prompts(), QStringList({"Keinen Eintrag Leistungen gefunden\r\nLeistungsnummer: 999"}));
    DataGrid& products = grid(w, "gridAnforderungen_0");
    DataGrid& services = grid(w, "gridAnforderungen_1");
    ASSERT_EQ(products.rowCount(), 1);
    EXPECT_EQ(rowCells(products, 0), QStringList({"0", "O1", "EK", "Erythrozytenkonzentrat", "2", "NEW", "Grund"}));
    ASSERT_EQ(services.rowCount(), 2);
    EXPECT_EQ(services.cell(0, QStringLiteral("ch_kmlcode")) + "/" + services.cell(0, QStringLiteral("bezeichnung")), "BGR/Blutgruppe");
    EXPECT_EQ(services.cell(1, QStringLiteral("ch_kmlcode")) + "/" + services.cell(1, QStringLiteral("bezeichnung")), "DCT/Dir. Coombs");
    EXPECT_EQ(text(w, "stKisnr"), "L1");
    EXPECT_EQ(text(w, "stName"), "Muster");
    EXPECT_EQ(text(w, "stDringlich"), "2");

    // A case without patient shows nothing of the case before it.
    w.NaechsterSatz();
    w.NaechsterSatz();
    // F3 does have a position with the known code 200, yet both grids stay empty, because the case
    // has no patient row. Two steps forward lead from case 1 to case 3.
    EXPECT_EQ(in<QGroupBox>(w, "frDetailansicht")->title(), "Detailansicht - Satz 3/3");
    EXPECT_EQ(products.rowCount() + services.rowCount(), 0);
    EXPECT_EQ(text(w, "stDringlich"), "");
    EXPECT_EQ(text(w, "stName"), "");

    // With the setting no message; "Abbrechen" returns to the overview.
    press(w, "pbDetailAbbrechen");
    EXPECT_FALSE(in<QGroupBox>(w, "frDetailansicht")->isVisibleTo(&w));
    // Going back drops the positions that were read, so opening a case again starts from the table
    // and not from decisions left in the window.
    EXPECT_EQ(w.AnzLeist(), 0);
    settings::setInteger(QStringLiteral("SAPANF_NOMSG4NOLEISTUNGFOUND"), 1);
    platform::script::clearShown();
    // The same case with the unknown number 999 is opened again; the prompts were cleared just
    // before, so an empty list can only mean that the setting held the message back.
    edit(w, {0});
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join("/").toStdString();
}

// Sets the labels of the patient tab by hand and refills the grid, so that each spelling of the
// birth date is tried without a new request. The local patient is stored with 12.04.1965, day
// first.
TEST_P(SapWorkbench, LocalPatientsByTheBirthDateForms)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("S1"), QStringLiteral("MUSTER"), QStringLiteral("12.04.1965"));
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("1"));
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0});
    // Found are four-digit years with two-digit day and month, year first with dots or slashes or
    // day first with dots or slashes, and blanks around the date do not matter. A date without
    // separators or with a one-digit month finds nothing by itself.
    const struct {
        const char* date;
        bool found;
    } cases[] = {{"1965.04.12", true}, {"1965/04/12", true}, {"12.04.1965", true}, {"12/04/1965", true},
                 {"19650412", false},  {"12.4.1965", false}, {" 1965.04.12 ", true}};
    // Without the case's hospital number the birth date's forms decide; with it, the row carrying
    // it is listed whatever the date's form.
    for (const char* lic : {"", "L1"}) {
        for (const auto& c : cases) {
            in<QLabel>(w, "stKisnr")->setText(QString::fromLatin1(lic));
            in<QLabel>(w, "stGeburtsdatum")->setText(QString::fromLatin1(c.date));
            in<QLabel>(w, "stName")->setText(QStringLiteral(" muster"));
            in<QLabel>(w, "stVorname")->setText(QStringLiteral("anna "));
            w.FuellePatientenInfoGrid();
            // *lic is the first character of the number, so it is zero for "" and the table
            // decides alone, and non-zero for "L1", where a row is expected for each date.
            const bool found = c.found || *lic;
            EXPECT_EQ(grid(w, "gridPatient").rowCount(), found ? 1 : 0) << c.date << lic;
            // The button's text follows the grid: a listed local patient makes it a further
            // admission, an empty grid a new one. The names were set with other case and stray
            // blanks, so the match must tolerate both.
            EXPECT_EQ(in<QPushButton>(w, "pbNeuaufnahme")->text(), found ? "Mehrfachaufnahme" : "Neuaufnahme") << c.date;
            EXPECT_EQ(shown(w, "pbBGR"), found) << c.date;
        }
    }
}

// Follows the decisions from the grid to the table. Up to "Sichern" they live in the window only;
// the save writes them but gives way to a status SAP has changed meanwhile; the commit then lets
// one product kind through. The second case F2 is opened along with the first to show that its
// position is not touched.
TEST_P(SapWorkbench, DecisionsAndTheGuardedSave)
{
    product(QStringLiteral("EK"), 1);
    product(QStringLiteral("TK"), 2);
    product(QStringLiteral("FFP"), 3);
    service(QStringLiteral("1"), QStringLiteral("EK"));
    service(QStringLiteral("2"), QStringLiteral("TK"));
    service(QStringLiteral("3"), QStringLiteral("FFP"));
    service(QStringLiteral("10"), QStringLiteral("BGR"));
    service(QStringLiteral("11"), QStringLiteral("AKS"));
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    feed(QStringLiteral("F2"), QStringLiteral("L2"));
    request(QStringLiteral("F1"), QStringLiteral("P1"), QStringLiteral("1"));
    request(QStringLiteral("F1"), QStringLiteral("P2"), QStringLiteral("2"));
    request(QStringLiteral("F1"), QStringLiteral("P3"), QStringLiteral("3"));
    request(QStringLiteral("F1"), QStringLiteral("S1"), QStringLiteral("10"));
    request(QStringLiteral("F1"), QStringLiteral("S2"), QStringLiteral("11"));
    request(QStringLiteral("F1"), QStringLiteral("S3"), QStringLiteral("11"));
    request(QStringLiteral("F2"), QStringLiteral("X1"), QStringLiteral("10"));
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0, 1});
    DataGrid& products = grid(w, "gridAnforderungen_0");
    DataGrid& services = grid(w, "gridAnforderungen_1");
    auto* tabs = in<QTabWidget>(w, "tabAnforderungen");
    ASSERT_EQ(products.rowCount(), 3);
    ASSERT_EQ(services.rowCount(), 3);

    // Quantities: buttons on "Produkte" only, keys in both grids; never below 0.
    userClickRow(products, 0);
    press(w, "pbPlus");
    press(w, "pbPlus");
    // The quantity starts at 1, two presses give 3, and the "-" key takes it back to 2.
    EXPECT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "3");
    userKey(products, '-');
    EXPECT_EQ(products.cell(0, QStringLiteral("in_kmlanz")), "2");
    tabs->setCurrentIndex(1);
    userClickRow(services, 0);
    press(w, "pbPlus");
    // The button did nothing on the services tab, so 1 is still there. Of the two "-" keys that
    // follow, the first gives 0 and the second has no effect.
    EXPECT_EQ(services.cell(0, QStringLiteral("in_kmlanz")), "1");
    userKey(services, '-');
    userKey(services, '-');
    EXPECT_EQ(services.cell(0, QStringLiteral("in_kmlanz")), "0");
    userKey(services, '+');
    // Tab "Patienteninfo" disables the position buttons.
    tabs->setCurrentIndex(2);
    EXPECT_FALSE(in<QPushButton>(w, "pbDetailZuteilen")->isEnabled());
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(in<QPushButton>(w, "pbDetailZuteilen")->isEnabled());

    // "ZU" then "AB" leaves "AB"; nothing reaches the table before the save.
    press(w, "pbDetailZuteilen");
    press(w, "pbDetailAbweisen");
    // The first row is still the selected one from the quantity checks above, so both decisions
    // fall on S1 and the later one replaces the earlier.
    EXPECT_EQ(services.cell(0, QStringLiteral("ch_status")), "AB");
    EXPECT_EQ(status("S1"), "NEW");
    userClickRow(services, 1);
    press(w, "pbDetailZuteilen");
    // SAP cancels S3 after it was read; the save must not replace the cancellation.
    userClickRow(services, 2);
    press(w, "pbDetailZuteilen");
    // A second connection plays the part of SAP, so the change reaches the table behind the
    // window's back: the grid still says "ZU" for S3 while the row already says "STO".
    db::Database sap = openAnother();
    sap.execute(QStringLiteral("UPDATE SAPANF SET hmrstatus = 'STO' WHERE orderid = 'S3'"));
    press(w, "pbSichern");
    EXPECT_EQ(status("S1"), "AB");
    EXPECT_EQ(status("S2"), "ZU");
    EXPECT_EQ(status("S3"), "STO");
    // The save does more than skip the row: it takes the cancellation over into the grid, so the
    // user sees why the assignment did not hold.
    EXPECT_EQ(services.cell(2, QStringLiteral("ch_status")), "STO");
    EXPECT_EQ(status("X1"), "NEW") << "the other case's untouched position";
    EXPECT_EQ(status("P1"), "NEW");

    // The commit: one product kind per admission.
    tabs->setCurrentIndex(0);
    // Each of the three products is of a different kind and each is set to "ZU". The commit keeps
    // the first, P1, and puts P2 and P3 back to "NEW" in both the table and the grid, with one
    // message for each kind too many.
    for (int r = 0; r < 3; ++r) {
        userClickRow(products, r);
        press(w, "pbDetailZuteilen");
    }
    platform::script::clearShown();
    w.pbZuteilen_Click();
    const QString twoLines = QStringLiteral("Sie haben versucht mehr als eine Konservenart pro Aufnahme zuzuweisen\r\n"
                                            "es wird nur die erste Konservenart zugewiesen, alle weiteren zugewiesenen werden auf Status NEW gesetzt");
    EXPECT_EQ(prompts(), QStringList({twoLines, twoLines}));
    EXPECT_EQ(status("P1"), "ZU");
    EXPECT_EQ(status("P2"), "NEW");
    EXPECT_EQ(status("P3"), "NEW");
    EXPECT_EQ(products.cell(1, QStringLiteral("ch_status")), "NEW");
    EXPECT_EQ(status("S2"), "ZU");
    // The commit was started with the products tab in front and leaves the services tab in front.
    EXPECT_EQ(tabs->currentIndex(), 1);
    // An added position writes no row.
    w.HinzufuegenLeistung(QStringLiteral("DCT"), QStringLiteral("Coombs"), 1);
    // Counted after the position was added but before the save, so a row written by either the
    // save or an insert on saving would show as a difference. The added position has no order
    // behind it, which is why the last check also looks for rows with an empty order id.
    const int before = count(QStringLiteral("SAPANF"));
    press(w, "pbSichern");
    EXPECT_EQ(count(QStringLiteral("SAPANF")), before);
    EXPECT_EQ(count(QStringLiteral("SAPANF"), QStringLiteral("orderid = '' OR orderid IS NULL")), 0);
}

// Two table rows share the order id S1, and the window lists both. They get different decisions,
// "ZU" on the first and "AB" on the second; after the save both rows carry "AB", since a decision
// saved for an order reaches each row with its id and the later one stands.
TEST_P(SapWorkbench, TwoEntriesOfOneOrderTheLastWins)
{
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    service(QStringLiteral("10"), QStringLiteral("BGR"));
    request(QStringLiteral("F1"), QStringLiteral("S1"), QStringLiteral("10"));
    request(QStringLiteral("F1"), QStringLiteral("S1"), QStringLiteral("10"));
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0});
    DataGrid& services = grid(w, "gridAnforderungen_1");
    in<QTabWidget>(w, "tabAnforderungen")->setCurrentIndex(1);
    ASSERT_EQ(services.rowCount(), 2);
    userClickRow(services, 0);
    press(w, "pbDetailZuteilen");
    userClickRow(services, 1);
    press(w, "pbDetailAbweisen");
    press(w, "pbSichern");
    EXPECT_EQ(count(QStringLiteral("SAPANF"), QStringLiteral("hmrstatus = 'AB'")), 2);
}

// Base for the tests that press "Neuaufnahme" and then look at the admission screen. prepared()
// needs the case F1 to be fed beforehand; it creates the requests, opens the case and assigns its
// positions, and the pressing is left to the test.
struct Admission : SapWorkbench {
    // The case F1 opened in the detail view with the given service codes (ref_nr = code) at "ZU".
    frmAnforderungen_SAP& prepared(const QStringList& services, const QString& quantity = QStringLiteral("1"))
    {
        int n = 0;
        for (const QString& code : services) {
            // The number ties the catalogue entry and the request together. It starts at 100 on
            // each call, so a test that calls prepared() repeatedly must first empty ref_leistung
            // and SAPANF, or 100 would stand for two services.
            const QString nr = QString::number(100 + n);
            service(nr, code);
            // The order id is "O" plus the code, so the service AKS gives "OAKS". The expected
            // order lines in the tests below are these ids.
            request(QStringLiteral("F1"), QStringLiteral("O") + code, nr, QStringLiteral("NEW"), QStringLiteral("0"), quantity,
                    QStringLiteral("Grund ") + code);
            ++n;
        }
        // Done before the window opens, so that the requesting unit is already in the rows it
        // reads. It applies to each row of the table, not only to those written above.
        db().execute(QStringLiteral("UPDATE SAPANF SET demandunip = ?"), {ward});
        frmAnforderungen_SAP& w = workbench();
        edit(w, {0});
        DataGrid& g = grid(w, "gridAnforderungen_1");
        // The assign button works on the tab in front, so the services tab has to be chosen before
        // the rows are clicked. Products would not be assigned here, as only the services grid is
        // walked through.
        in<QTabWidget>(w, "tabAnforderungen")->setCurrentIndex(1);
        for (int r = 0; r < g.rowCount(); ++r) {
            userClickRow(g, r);
            press(w, "pbDetailZuteilen");
        }
        return w;
    }
    int box(S::Box b) { return screen()->boxState(b); }
    // Requesting unit written into the requests by prepared(); a test wanting another one sets it
    // before that call.
    QString ward = QStringLiteral("st1");
};

TEST_P(Admission, RefusedWithoutAnAssignedPosition)
{
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    service(QStringLiteral("10"), QStringLiteral("BGR"));
    request(QStringLiteral("F1"), QStringLiteral("S1"), QStringLiteral("10"));
    frmAnforderungen_SAP& w = workbench();
    ASSERT_NE(screen(), nullptr);
    // A marker on the admission screen: if the refused admission had begun to fill the order
    // lines, this text would be gone.
    screen()->sapLines().bgr = QStringLiteral("before");
    edit(w, {0});
    press(w, "pbNeuaufnahme");
    EXPECT_EQ(prompts(), QStringList({"Keine Aufnahme ohne min. einer zugwiesenen Anforderung "}));
    EXPECT_EQ(platform::script::shown().back().title, "Anforderungen");
    EXPECT_EQ(screen()->sapLines().bgr, "before");
    EXPECT_EQ(status("S1"), "NEW");
    // A refusal keeps the workbench and its button usable, so the user can assign a position and
    // try again.
    EXPECT_NE(openWorkbench(), nullptr);
    EXPECT_TRUE(in<QPushButton>(w, "pbNeuaufnahme")->isEnabled());
}

TEST_P(Admission, ServicesSetTheBoxesAndOrderLines)
{
    struct Case {
        const char* name;
        QStringList codes;
        QString bgr, aks, akdiff;
        int chBgr, akScr, akUnter;
    };
    // Columns are the three order lines and then the three boxes. AKS alone fills the bgr line
    // too, while AKS/E alone leaves it empty and still sets ChBgrBest. KAELTEG takes the bgr line
    // only when nothing stands there: alone it gives OKAELTEG in both bgr and akDiff, after BGR
    // the bgr line remains OBGR.
    const Case cases[] = {
        {"AKS only", {"AKS"}, "OAKS", "OAKS", "", 1, 1, 0},
        {"AKS/E only", {"AKS/E"}, "", "OAKS/E", "", 1, 1, 0},
        {"NB then AKS", {"NB", "AKS"}, "ONB", "OAKS", "", 1, 1, 0},
        {"NB only", {"NB"}, "ONB", "", "", 1, 0, 0},
        {"KAELTEG with empty line", {"KAELTEG"}, "OKAELTEG", "", "OKAELTEG", 1, 1, 1},
        {"BGR then KAELTEG", {"BGR", "KAELTEG"}, "OBGR", "", "OKAELTEG", 1, 1, 1},
    };
    settings::setInteger(QStringLiteral("AUTOVUE_PATNRTYP"), 3);
    for (const Case& c : cases) {
        // All cases of the table run in one database, and each uses F1 and numbers from 100 on, so
        // the rows of the case before have to go first.
        db().execute(QStringLiteral("DELETE FROM SAPANF"));
        db().execute(QStringLiteral("DELETE FROM ref_leistung"));
        db().execute(QStringLiteral("DELETE FROM InPat"));
        feed(QStringLiteral("F1"), QStringLiteral("L1"));
        frmAnforderungen_SAP& w = prepared(c.codes);
        press(w, "pbNeuaufnahme");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openWorkbench(), nullptr) << c.name;
        EXPECT_EQ(screen()->sapLines().caseNo, "F1") << c.name << ": the lines go with the case admitted";
        EXPECT_EQ(screen()->sapLines().bgr, c.bgr) << c.name;
        EXPECT_EQ(screen()->sapLines().aks, c.aks) << c.name;
        EXPECT_EQ(screen()->sapLines().akDiff, c.akdiff) << c.name;
        EXPECT_EQ(box(S::Box::ChBgrBest), c.chBgr) << c.name;
        EXPECT_EQ(box(S::Box::C_AK_scr), c.akScr) << c.name;
        EXPECT_EQ(box(S::Box::ChAKUnter), c.akUnter) << c.name;
        // With the setting made before the loop this field is expected to show the bgr order line,
        // whatever service filled it.
        EXPECT_EQ(screen()->fieldText(S::Field::t_Ortho_ExtAufnr), c.bgr) << c.name;
        EXPECT_EQ(screen()->fieldText(S::Field::Arzt_0), "A77") << c.name;
        // With several services the reason of the last one remains: for NB then AKS the diagnosis
        // reads "Grund AKS".
        EXPECT_EQ(screen()->fieldText(S::Field::TDiagnose), QStringLiteral("Grund ") + c.codes.back()) << c.name;
        // The test never pressed "Sichern", so it is the admission itself that wrote the
        // assignment to the table.
        EXPECT_EQ(status(QStringLiteral("O") + c.codes.front()), "ZU") << c.name;
        // Leaves the running admission, so the next case of the table does not start on filled
        // fields.
        screen()->cancel();
    }
}

// A quantity of 0 is carried over as it is and not raised to 1. The product kind is still chosen
// in the list, but the konserven order line remains empty.
TEST_P(Admission, ProductWithQuantityZeroAndTheWard)
{
    product(QStringLiteral("EK"), 1);
    account(QStringLiteral("st1"), QStringLiteral("st1"));
    service(QStringLiteral("1"), QStringLiteral("EK"));
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    request(QStringLiteral("F1"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("NEW"), QStringLiteral("0"), QStringLiteral("0"));
    open();
    screen()->cancel();
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0});
    DataGrid& products = grid(w, "gridAnforderungen_0");
    ASSERT_EQ(products.rowCount(), 1);
    userClickRow(products, 0);
    press(w, "pbDetailZuteilen");
    press(w, "pbNeuaufnahme");
    EXPECT_EQ(screen()->listText(S::List::ComboBart), "EK");
    EXPECT_EQ(screen()->fieldText(S::Field::TKonsanzahl), "0");
    EXPECT_EQ(screen()->sapLines().konserven, "");
    EXPECT_EQ(screen()->sapLines().konservenAnzahl, "0");
    EXPECT_EQ(screen()->fieldText(S::Field::TDiagnose), "Grund") << "the product position's reason";
    // The ward is compared only if the list offers st1; otherwise this part of the test checks
    // nothing.
    const QStringList wards = screen()->listEntries(S::List::ComboStat);
    if (wards.contains(QStringLiteral("st1"))) {
        EXPECT_EQ(screen()->listText(S::List::ComboStat), "st1");
    }
}

TEST_P(Admission, AnEarlierSearchsPatientNeverStandsInForTheCase)
{
    // This local patient matches the case, so the workbench offers a further admission; that is
    // the path on which a row left in the grid could be mistaken for the result of the look-up.
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("S1"));
    // The hospital feed marks the case as taken over: the lookup takes nothing.
    feed(QStringLiteral("F1"), QStringLiteral("L1"), QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("1960.02.01"),
         QStringLiteral("1"));
    open();
    // An earlier search left a patient in the found-patients grid.
    screen()->addGridRow(S::Grid::SSDataGrid1, {QStringLiteral("P9"), QStringLiteral("FREMD")});
    // Grid row and caption together imitate a finished search for somebody else. Both must be set
    // before the workbench hands over its case.
    screen()->setCaption(S::Caption::Lkisname, QStringLiteral("FREMD"));
    frmAnforderungen_SAP& w = prepared({"BGR"});
    ASSERT_EQ(grid(w, "gridPatient").rowCount(), 1) << "a local patient matches the case";
    press(w, "pbNeuaufnahme");
    // The look-up finds nobody, so the grid must end up empty. If the old row stayed, P9 would get
    // the orders of F1.
    EXPECT_EQ(screen()->gridRowCount(S::Grid::SSDataGrid1), 0);
    EXPECT_EQ(screen()->caption(S::Caption::Lkisname), "");
    EXPECT_NE(screen()->knownPatient(S::Known::PatientNumber), "P9");
    // The orders themselves are still carried over, even though no patient was taken.
    EXPECT_EQ(box(S::Box::ChBgrBest), 1);
    EXPECT_EQ(box(S::Box::C_AK_scr), 1);
}

TEST_P(SapWorkbench, AFailedReadOfTheRequestsShowsTheGatewaysError)
{
    open();
    // The admission screen is opened first and the table dropped afterwards, so the failure meets
    // the reading of the requests and not the opening of the screen.
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE SAPANF"));
    screen()->setButtonVisible(S::Button::pbAnforderungen, true);
    // click() does nothing on a disabled button, so the test makes sure the button can be pressed
    // whatever the screen decided about it.
    screen()->setButtonEnabled(S::Button::pbAnforderungen, true);
    platform::script::clearShown();
    child<QPushButton>("pbAnforderungen")->click();
    frmAnforderungen_SAP* w = openWorkbench();
    ASSERT_NE(w, nullptr);
    // One failed read gives one message, and the window is open all the same with an empty
    // overview.
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(prompts().front().startsWith(QStringLiteral("Fehler "))) << prompts().front().toStdString();
    EXPECT_GT(prompts().front().size(), 7) << "the gateway's error text follows";
    EXPECT_EQ(platform::script::shown().front().title, frmAnforderungen_SAP::Caption);
    EXPECT_EQ(grid(*w, "gridMAIN").rowCount(), 0);
}

TEST_P(SapWorkbench, TheLastOfTwoActiveFeedRowsNamesThePatient)
{
    feed(QStringLiteral("F1"), QStringLiteral("L1"), QStringLiteral("Erst"));
    // The same case is fed a second time with another hospital number. Overview and detail view
    // have to agree on the later row, for the name as well as for the number.
    feed(QStringLiteral("F1"), QStringLiteral("L2"), QStringLiteral("Zweit"));
    service(QStringLiteral("10"), QStringLiteral("BGR"));
    request(QStringLiteral("F1"), QStringLiteral("S1"), QStringLiteral("10"));
    frmAnforderungen_SAP& w = workbench();
    EXPECT_EQ(grid(w, "gridMAIN").cell(0, QStringLiteral("Name")), "Zweit");
    edit(w, {0});
    EXPECT_EQ(text(w, "stName"), "Zweit");
    EXPECT_EQ(text(w, "stKisnr"), "L2");
}

TEST_P(SapWorkbench, PatientInfoHandsTheSelectedPatientToThePatientDataProgram)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("S1"));
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    service(QStringLiteral("1"), QStringLiteral("BGR"));
    request(QStringLiteral("F1"), QStringLiteral("O1"), QStringLiteral("1"));
    // With no program named there is nothing to start, so the last press below really ends without
    // a partner.
    settings::setText(QStringLiteral("PAT_DATA_PROGRAM"), QString());
    Module10::setPartnerWaitForTest(50);
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0});
    in<QTabWidget>(w, "tabAnforderungen")->setCurrentIndex(2);
    DataGrid& patients = grid(w, "gridPatient");
    ASSERT_EQ(patients.rowCount(), 1);
    // No patient selected: nothing happens.
    press(w, "pbPatienteninfo");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join("/").toStdString();
    userClickRow(patients, 0);
    {
        // The partner has to be listening before the button is pressed, and it lives only inside
        // these braces, so that nobody answers the press after them.
        dde::Partner partner(QStringLiteral("pat_data"));
        ASSERT_TRUE(partner.listening());
        QStringList received;
        // The partner serves on a thread of its own because the press runs on this one, and each
        // side waits for the other. join() comes before the comparison, since received is written
        // by that thread.
        std::thread program([&] { received = partner.serve(1, 5000); });
        press(w, "pbPatienteninfo");
        program.join();
        EXPECT_EQ(received, QStringList{QStringLiteral("Frm_pat_data|Text1|P1")});
    }
    // No program answers and none can be started: no message.
    press(w, "pbPatienteninfo");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join("/").toStdString();
    EXPECT_NE(openWorkbench(), nullptr);
}

// Runs the further admission of a patient already known locally and looks at how two settings
// change the boxes. A Coombs test sets the screening box too, unless BEFUND_TO_MFD is on;
// KIND_NOAKSCREE takes the screening away from children but not from adults.
TEST_P(Admission, FurtherAdmissionOfTheKnownPatientAndTheChildRule)
{
    struct Case {
        const char* name;
        const char* gdat;  // dd.mm.yyyy
        short mfd, noScreeningForChildren;
        QStringList codes;
        int chBgr, akScr, dct;
    };
    const Case cases[] = {
        {"findings to MFD, Coombs only", "01.02.1960", 1, 0, {"DC"}, 0, 0, 1},
        {"without MFD", "01.02.1960", 0, 0, {"DC"}, 0, 1, 1},
        {"child without screening", "01.02.2020", 0, 1, {"AKS"}, 0, 0, 0},  // children: the last ten years
        {"adult keeps screening", "01.02.1960", 0, 1, {"AKS"}, 0, 1, 0},
    };
    // Kept so that the value found here can be put back after the loop. The test sets its own
    // limit because the child rule depends on it: a birth in 1960 lies far more than 3650 days
    // back.
    const short childDays = settings::integer(QStringLiteral("KIND_TAGE"));
    settings::setInteger(QStringLiteral("KIND_TAGE"), 3650);
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM SAPANF"));
        db().execute(QStringLiteral("DELETE FROM ref_leistung"));
        db().execute(QStringLiteral("DELETE FROM InPat"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        settings::setInteger(QStringLiteral("BEFUND_TO_MFD"), c.mfd);
        settings::setInteger(QStringLiteral("KIND_NOAKSCREE"), c.noScreeningForChildren);
        const QString gdat = QString::fromLatin1(c.gdat);
        // The local patient is stored day first, the feed delivers year first: "01.02.1960"
        // becomes "1960" + "." + "02" + "." + "01". Both must mean the same day, or the workbench
        // would list no local patient.
        const QString gebJ = gdat.mid(6, 4) + QLatin1Char('.') + gdat.mid(3, 2) + QLatin1Char('.') + gdat.left(2);
        master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"), QStringLiteral("MUSTER"), gdat);
        feed(QStringLiteral("F1"), QStringLiteral("L1"), QStringLiteral("Muster"), QStringLiteral("Anna"), gebJ);
        frmAnforderungen_SAP& w = prepared(c.codes);
        ASSERT_EQ(grid(w, "gridPatient").rowCount(), 1) << c.name;
        EXPECT_EQ(in<QPushButton>(w, "pbNeuaufnahme")->text(), "Mehrfachaufnahme") << c.name;
        press(w, "pbNeuaufnahme");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(openWorkbench(), nullptr) << c.name;
        EXPECT_EQ(screen()->gridRowCount(S::Grid::SSDataGrid1), 1) << c.name;
        EXPECT_EQ(box(S::Box::ChBgrBest), c.chBgr) << c.name;
        EXPECT_EQ(box(S::Box::C_AK_scr), c.akScr) << c.name;
        EXPECT_EQ(box(S::Box::CdirCoombs), c.dct) << c.name;
        if (c.codes.front() == QLatin1String("AKS")) {
            // For the child the box is off, but the order id is kept, so the request from SAP
            // stays connected to the admission.
            EXPECT_EQ(screen()->sapLines().aks, "OAKS") << c.name << ": the order line stays set";
        } else {
            EXPECT_EQ(screen()->sapLines().dct, "ODC") << c.name;
        }
        screen()->cancel();
    }
    settings::setInteger(QStringLiteral("KIND_TAGE"), childDays);
}

// Two local patients of the case patient's name and birth date: the one carrying the case's
// hospital number is admitted; when none does, nothing starts and the user chooses.
TEST_P(Admission, AFurtherAdmissionTakesThePatientOfTheCasesHospitalNumber)
{
    settings::setInteger(QStringLiteral("PATEIN_SHOWALLPAT"), 1);  // both rows stay listed
    // The case carries L1. A null lic2 means that only one local patient is created. The second
    // row is the delicate one: a single namesake with the number L9, and each question answered
    // with yes, must still not be admitted.
    const struct {
        const char* name;
        const char* lic1;
        const char* lic2;
        const char* admitted;  // "" when nothing starts
        int answer;  // to every question of the look-up
    } cases[] = {{"no row carries it", "L9", "L8", "", platform::vbNo},
                 {"one namesake with another number", "L9", nullptr, "", platform::vbYes},
                 {"second row carries it", "L9", "L1", "P2", platform::vbNo}};
    for (const auto& c : cases) {
        db().execute(QStringLiteral("DELETE FROM SAPANF"));
        db().execute(QStringLiteral("DELETE FROM ref_leistung"));
        db().execute(QStringLiteral("DELETE FROM InPat"));
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        master(QStringLiteral("P1"), QString::fromLatin1(c.lic1), QStringLiteral("1234"));
        if (c.lic2) master(QStringLiteral("P2"), QString::fromLatin1(c.lic2), QStringLiteral("1234"));
        feed(QStringLiteral("F1"), QStringLiteral("L1"));
        frmAnforderungen_SAP& w = prepared({"DC"});
        ASSERT_EQ(grid(w, "gridPatient").rowCount(), c.lic2 ? 2 : 1) << c.name;
        // A namesake of another number is offered nothing, whatever is answered.
        platform::script::end();
        // Ending and beginning the script anew separates the preparation from the admission. Eight
        // equal answers are then laid in, so the result does not depend on how many questions come
        // or in which order.
        platform::script::begin();
        for (int i = 0; i < 8; ++i) platform::script::answer(c.answer);
        platform::script::clearShown();
        press(w, "pbNeuaufnahme");
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The workbench closes in each of the three cases, even when no patient was taken and the
        // user has to choose on the admission screen.
        EXPECT_EQ(openWorkbench(), nullptr) << c.name;
        EXPECT_EQ(screen()->knownPatient(S::Known::PatientNumber), c.admitted) << c.name;
        const bool asked = prompts().join('\n').contains("Bitte den Patienten in der Patientenaufnahme auswählen");
        EXPECT_EQ(asked, !*c.admitted) << c.name;
        // Also guards the local records: when nobody is admitted, no patient may have been given
        // the case's number L1. In the third case it is just P2, which had it from the start.
        EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("aktiv = -1 AND dvnr1 = 'L1'")), *c.admitted ? 1 : 0) << c.name;
        if (!c.lic2) {
            // The message names the number that was looked for and the patient found instead, so
            // the user can tell the namesake from the case's patient.
            EXPECT_TRUE(prompts().join('\n').contains("Kein lokaler Patient trägt die KIS-Patientennummer L1; gefunden: P1 (L9)"))
                << prompts().join('\n').toStdString();
        }
        screen()->cancel();
    }
    settings::setInteger(QStringLiteral("PATEIN_SHOWALLPAT"), 0);
}

TEST_P(Admission, WardOfTheRequestingUnit)
{
    account(QStringLiteral("K1"), QStringLiteral("st1"));
    account(QStringLiteral("K2"), QStringLiteral("st2"));
    // "st2 " with its trailing blank must still find the ward st2. An empty unit must not pick a
    // ward at all: the list stands on its first entry, whose text is blank.
    const struct {
        const char* unit;
        const char* expected;
    } cases[] = {{"st2 ", "st2"}, {"", ""}};
    for (const auto& c : cases) {
        db().execute(QStringLiteral("DELETE FROM SAPANF"));
        db().execute(QStringLiteral("DELETE FROM ref_leistung"));
        db().execute(QStringLiteral("DELETE FROM InPat"));
        feed(QStringLiteral("F1"), QStringLiteral("L1"));
        // Has to come before prepared(), which copies the value into the requests.
        ward = QString::fromLatin1(c.unit);
        frmAnforderungen_SAP& w = prepared({"BGR"});
        press(w, "pbNeuaufnahme");
        EXPECT_EQ(vb::trim(screen()->listText(S::List::ComboStat)), QString::fromLatin1(c.expected)) << c.unit;
        if (!*c.unit) {
            EXPECT_EQ(screen()->listIndex(S::List::ComboStat), 0);
        }
        screen()->cancel();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_P(SapWorkbench, WholeCaseRejection)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("S1"));
    feed(QStringLiteral("F1"), QStringLiteral("L1"));
    service(QStringLiteral("10"), QStringLiteral("BGR"));
    request(QStringLiteral("F1"), QStringLiteral("S1"), QStringLiteral("10"));
    request(QStringLiteral("F1"), QStringLiteral("S2"), QStringLiteral("10"));
    frmAnforderungen_SAP& w = workbench();
    edit(w, {0});
    // A position added in the window goes again; the SAP positions are rejected with the request.
    w.HinzufuegenLeistung(QStringLiteral("DCT"), QStringLiteral("Coombs"), 1);
    // Two positions from SAP and the one added in the window.
    ASSERT_EQ(grid(w, "gridAnforderungen_1").rowCount(), 3);
    platform::script::answer(platform::vbCancel);
    w.pbAbweisen_Click();
    // "Abbrechen" in the question leaves the request as it was; the status changes only on OK.
    EXPECT_EQ(status("S1"), "NEW");
    platform::script::answer(platform::vbOK);
    w.pbAbweisen_Click();
    EXPECT_EQ(prompts().back(), "Wollen Sie diese Anforderung als ABGEWIESEN kennzeichnen?");
    // Rejecting the whole case writes "ST" for its positions, unlike "AB" for a single rejected
    // position and "STE" for a rejection from the overview.
    EXPECT_EQ(status("S1"), "ST");
    EXPECT_EQ(status("S2"), "ST");
    EXPECT_EQ(grid(w, "gridAnforderungen_1").rowCount(), 2);
    // The added position leaves the grid, but its record stays at index 2 and is marked with "-1".
    // Code that goes through RecLeist() must therefore expect such entries.
    EXPECT_EQ(w.RecLeist().at(2).ActivityID, "-1");
    EXPECT_EQ(w.RecFaelle().at(0).ch_status, "OK");

    // The duplicate print needs a selected local patient.
    in<QTabWidget>(w, "tabAnforderungen")->setCurrentIndex(2);
    printers->clear();
    press(w, "pbBGR");
    EXPECT_TRUE(printers->jobs().isEmpty()) << "no patient selected";
    // A press without a selected patient ends early, and the detail view must not remain locked
    // after it.
    EXPECT_TRUE(in<QGroupBox>(w, "frDetailansicht")->isEnabled());
}

HEMORA_DB_TEST_SUITE(SapWorkbench);
// Admission needs its own line although it derives from SapWorkbench: GoogleTest runs a TEST_P
// suite only once it is instantiated by its name, and the tests of the base are not repeated for
// the derived fixture.
HEMORA_DB_TEST_SUITE(Admission);

}  // namespace
}  // namespace hemora::test
