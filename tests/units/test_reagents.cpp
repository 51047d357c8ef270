// Reagent management: new lots and their checks, the running number from two workstations, start,
// used-up report and the switches, the lists and views, the window's settings and views, the data
// sheet reset, the extension as one unit of work, the marking of expired lots and the status print
// of a past day. The clock stands at 15.12.2026 09:30:05.
#include "controls/DataGrid.h"
#include "controls/UserActions.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/LookupFixture.h"
#include "data/Module5.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"
#include "support/TestSettings.h"
#include "units/reagents/ReagentLots.h"
#include "units/reagents/frmReagDruck.h"
#include "units/reagents/frmReagVerw.h"

#include <QApplication>
#include <QCheckBox>
#include <QMdiSubWindow>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>

using namespace hemora;
using namespace hemora::test;

namespace {

// Text boxes take dates day first, while the table keeps them year first with dots, so kToday goes
// into entry boxes and kFuture straight into rows. The year-first form sorts and compares by date
// even as plain text. kToday must stay the same day as the clock set in SetUp, because tests
// expect dates the screens fill in to equal it.
const QString kToday = QStringLiteral("15.12.2026");
const QString kFuture = QStringLiteral("2027.06.30");

// Fixture for a window driven through its own controls and checked through the table behind it.
// Tests write rows with lot(), build the window with open() or openAndFill(), click and type by
// control name, then read the outcome with value(), count(), lots() and prompts(). Each test runs
// against a database engine chosen by the suite's parameter.
class Reagents : public LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addReportTables(c);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the code
        // below would go on without a database. TearDown still runs after a skip, which is why it
        // has to cope with windows that were never built.
        if (IsSkipped()) return;
        // Every stamp the tests expect comes from this moment, for example "2026.12.1509:30:05",
        // which is date and time joined without a separator. The clock has to be set before a
        // window is built, since opening already compares expiry dates with it.
        clock::setForTest([] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)); });
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        // This user code is what the tests look for in WEREIN, werstart, weverbr and WVERLAENGERT.
        // Rows made by lot() carry 7 in WEREIN instead, so a value carried over can be told from
        // one written by the code under test.
        gUserCode = QStringLiteral("12");
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR) + QLatin1Char('/');
        // The fixture shares ownership of the recorder, so a test can still read the recorded jobs
        // after the recorder is handed over as the printer system. One installed printer, P1, is
        // on offer.
        printers_ = std::make_shared<reports::RecordingPrinters>(
            QList<reports::InstalledPrinter>{{QStringLiteral("P1"), QStringLiteral("drv"), QStringLiteral("LPT1")}});
        reports::setPrinterSystem(printers_);
    }
    void TearDown() override
    {
        // The windows go first, while the database, the globals and the printer system are still
        // there. Left to the member destructors, they would die only after the base TearDown had
        // run. Resetting an empty pointer does nothing, so a test that opened neither window
        // passes through as well.
        win_.reset();
        druck_.reset();
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
        reports::setPrinterSystem(nullptr);
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        gUserCode.clear();
        gReportPath.clear();
        LookupTest::TearDown();
    }

    // One lot row as the table holds it.
    void lot(long n, const QString& maker, const QString& product, const QString& adatum, int aktiv = -1, int abgel = 0,
             int verbraucht = 0, const QVariant& startflag = QVariant(), const QVariant& print = QVariant(),
             const QString& group = QStringLiteral("ABO"))
    {
        // The key is the number followed by a fixed intake stamp, so lot 3 gets
        // "32026.12.0108:00:00" and two rows with the same n get the same key. The batch is "CH"
        // plus n, which lets a test find an extended copy of a lot by chb. Flags use -1 for yes
        // and 0 for no; startflag and print4dayly stay NULL unless a test passes them.
        row("produkt",
            {"INTprod", "Hersteller", "produkt", "chb", "hdatum", "adatum", "menge", "pgruppe", "print4dayly", "WANNEIN",
             "WEREIN", "LFDNR", "abgel", "Verbraucht", "aktiv", "startflag"},
            {QString::number(n) + QStringLiteral("2026.12.0108:00:00"), maker, product, QStringLiteral("CH%1").arg(n),
             QStringLiteral("2026.11.01"), adatum, QStringLiteral("10"), group, print, QStringLiteral("2026.12.0108:00:00"), 7,
             static_cast<qlonglong>(n), abgel, verbraucht, aktiv, startflag});
    }
    // Three outcomes stay apart: no such row, a NULL, and a text, which may be empty. The text is
    // trimmed, so a test that cares about blanks, such as the " " stored for a missing quantity,
    // reads the cell with scalar() instead. The column name is pasted into the statement and must
    // be a plain literal.
    QString value(const QString& column, long lfdnr)
    {
        const auto v = db().scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM produkt WHERE lfdnr = ?"),
                                   {static_cast<qlonglong>(lfdnr)});
        return !v ? QStringLiteral("<keine Zeile>") : v->isNull() ? QStringLiteral("<NULL>") : vb::trim(v->toString());
    }

    // Form_Load is called by hand after show(). A second call builds the new window before the
    // assignment destroys the old one, so both exist for a moment; a test that needs the old one
    // gone first resets win_ itself.
    frmReagVerw& open()
    {
        win_ = std::make_unique<frmReagVerw>();
        win_->resize(1200, 600);
        win_->show();
        win_->Form_Load();
        return *win_;
    }
    // Timer1_Timer is the window's fill step. Calling it directly gives a filled window without
    // depending on the event loop, and repeats the fill if opening has already done it.
    frmReagVerw& openAndFill()
    {
        open();
        win_->Timer1_Timer();
        return *win_;
    }
    // Controls are found by object name, so renaming one in the window breaks the tests that use
    // it. The ASSERT macros cannot be used in a function that returns a value, so a missing
    // control is recorded as a failure with its name and null is returned.
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* found = win_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    DataGrid& grid(const char* name) { return *w<DataGrid>(name); }
    // Numbers come back in the order the rows are shown, so comparing the result also checks the
    // sorting. Tests that care only about membership sort the list first.
    QStringList lots(const char* g)
    {
        QStringList out;
        for (int r = 0; r < grid(g).rowCount(); ++r) out << grid(g).cell(r, QStringLiteral("lfdnr"));
        return out;
    }
    // Clicks the tab as the user does.
    void tab(int n)
    {
        // Tab numbers here start at 1 while the bar counts from 0, so tab(4) clicks index 3. A
        // real mouse click is used so the window's own handling runs. The ASSERT leaves only this
        // helper; the calling test goes on.
        auto* bar = w<QTabBar>("TabStrip2");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(n - 1).center());
        ASSERT_EQ(bar->currentIndex(), n - 1);
    }
    // Counted from 1 like tab(), so tab(5) followed by page() == 5 means the tab brought its own
    // page to the front.
    int page() { return w<QStackedWidget>("Pict_Tab")->currentIndex() + 1; }
    // The index is part of the control name. As the view test shows, 3 is the current lots, 4
    // started, 5 not started, 0 deactivated, 1 expired and 2 used up. The temporary byte array
    // lives until the end of the full expression, so the pointer stays valid during the lookup.
    QCheckBox* box(int i) { return w<QCheckBox>(QStringLiteral("chkAnzeige_%1").arg(i).toLatin1().constData()); }
    // Clicks the row of the lot in a list as the user does.
    void clickLot(const char* g, long lfdnr)
    {
        DataGrid& d = grid(g);
        for (int r = 0; r < d.rowCount(); ++r)
            if (d.cell(r, QStringLiteral("lfdnr")) == QString::number(lfdnr)) return userClickRow(d, r);
        ADD_FAILURE() << "lot " << lfdnr << " not in " << g;
    }
    void press(const char* name) { w<QPushButton>(name)->click(); }
    // Setting the text moves no focus, so tests of the rules for leaving a box call the matching
    // LostFocus method themselves.
    void type(const char* name, const QString& t) { w<QLineEdit>(name)->setText(t); }
    // Prompts pile up over a test until clearShown() is called. A comparison with the whole list
    // therefore also proves that no further message appeared since the last clearing.
    QStringList prompts() const { return platform::script::shownPrompts(); }
    // Fills the sheet without saving it; the test presses pbAdd itself. Fields 2 to 5 are batch,
    // manufacture date, expiry date and quantity, and the dates are passed day first, as a user
    // types them.
    void newLot(const QString& maker, const QString& product, const QString& chb, const QString& hdatum,
                const QString& adatum, const QString& menge = QStringLiteral("5"))
    {
        w<QComboBox>("cbHersteller")->setEditText(maker);
        w<QComboBox>("cbProdukt")->setEditText(product);
        type("efEintrag_2", chb);
        type("efEintrag_3", hdatum);
        type("efEintrag_4", adatum);
        type("efEintrag_5", menge);
    }

    std::shared_ptr<reports::RecordingPrinters> printers_;
    std::unique_ptr<frmReagVerw> win_;
    std::unique_ptr<frmReagDruck> druck_;
    ScopedSettings settings_;
};

// ---- New lot -----------------------------------------------------------------------------------

TEST_P(Reagents, NewLotChecksRunInOrderAndTheExpiryDateAlsoAfterAFault)
{
    const QString noMaker = QStringLiteral("Sie haben keinen Hersteller eingegeben!");
    // Row 1 lacks maker and product but reports only the maker, so the first fault ends the entry
    // checks. Row 2 also has no expiry date and gets two messages, since that date is checked
    // regardless. Row 3 holds the limits: the current day passes for both dates, although the
    // manufacture message speaks of an earlier day. Tomorrow as manufacture date and yesterday as
    // expiry date are refused.
    const struct Case {
        const char* maker;
        const char* product;
        const char* hdatum;
        const char* adatum;
        QStringList prompts;
        const char* storedH;  // nullptr: nothing stored
        const char* storedA;
    } cases[] = {
        {"", "", "", "30.06.2027", {noMaker}, nullptr, nullptr},
        {"", "Anti-A", "", "", {noMaker, QStringLiteral("Die minimale Datumslänge ist 8 Zeichen (T.M.JJJJ)")}, nullptr, nullptr},
        {"Serolab", "Anti-A", "15.12.2026", "15.12.2026", {}, "2026.12.15", "2026.12.15"},
        {"Serolab", "Anti-A", "16.12.2026", "30.06.2027", {QStringLiteral("Das Herstelldatum muß kleiner dem aktuellen Datum sein!")}, nullptr, nullptr},
        {"Serolab", "Anti-A", "", "14.12.2026", {QStringLiteral("Das Ablaufdatum muß größer dem aktuellen Datum sein!")}, nullptr, nullptr},
        {"Serolab", "", "", "30.06.2027", {QStringLiteral("Sie haben keine Produktbezeichnung eingegeben!")}, nullptr, nullptr},
    };
    openAndFill();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.maker) + "/" + c.product + "/" + c.hdatum + "/" + c.adatum);
        // An empty table before each case means an accepted lot always draws number 1, which the
        // value(..., 1) and lots() checks below rely on.
        db().execute(QStringLiteral("DELETE FROM produkt"));
        platform::script::clearShown();
        newLot(QString::fromUtf8(c.maker), QString::fromUtf8(c.product), QStringLiteral("CH-1"), QString::fromLatin1(c.hdatum),
               QString::fromLatin1(c.adatum));
        press("pbAdd");
        EXPECT_EQ(prompts(), c.prompts);
        EXPECT_TRUE(w<QPushButton>("pbAdd")->isEnabled());
        if (!c.storedH) {
            EXPECT_EQ(count("produkt"), 0);
            // The entries stay for a correction.
            EXPECT_EQ(w<QLineEdit>("efEintrag_2")->text(), QStringLiteral("CH-1"));
            continue;
        }
        ASSERT_EQ(count("produkt"), 1);
        EXPECT_EQ(value("hdatum", 1), QString::fromLatin1(c.storedH));
        EXPECT_EQ(value("adatum", 1), QString::fromLatin1(c.storedA));
        EXPECT_EQ(value("print4dayly", 1), QStringLiteral("-1"));
        EXPECT_EQ(value("pgruppe", 1), QStringLiteral("ABO"));
        EXPECT_EQ(value("WEREIN", 1), QStringLiteral("12"));
        // A new lot has no startflag at all rather than 0. Both forms occur in the table, and the
        // view of lots not started has to show both.
        EXPECT_EQ(value("startflag", 1), QStringLiteral("<NULL>"));
        // The sheet is reset and the current lots are listed.
        EXPECT_EQ(w<QLineEdit>("efEintrag_2")->text(), QString());
        EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    }
}

TEST_P(Reagents, NewLotWithoutQuantityDateAndGroupStoresABlankAndEmptyTexts)
{
    // With this setting the groups come from REAGENZGRUPPEN, which holds no rows here. The group
    // box therefore stays empty and the lot is stored with an empty group instead of the usual
    // ABO.
    settings_.set(QStringLiteral("REAGENZGRUPPEN_AUS_TABELLE"), QStringLiteral("1"));
    openAndFill();
    EXPECT_EQ(w<QComboBox>("cbAnalyse")->count(), 0);
    newLot(QStringLiteral("Serolab"), QStringLiteral("Anti-D"), QStringLiteral("CH-2"), QString(), QStringLiteral("30.06.2027"),
           QString());
    w<QRadioButton>("o_p4d_nein")->setChecked(true);
    press("pbAdd");
    EXPECT_EQ(prompts(), QStringList());
    ASSERT_EQ(count("produkt"), 1);
    // Read without value(), whose trimming would turn the stored single blank into an empty text
    // and hide the difference.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT menge FROM produkt"))->toString(), QStringLiteral(" "));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT hdatum FROM produkt"))->toString(), QString());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT pgruppe FROM produkt"))->toString(), QString());
    EXPECT_EQ(value("print4dayly", 1), QStringLiteral("0"));
}

TEST_P(Reagents, RunningNumberFollowsTheRuleAndTheKeyCarriesNumberDateAndTime)
{
    // The cases fit one rule: the greater of the highest number and the row count, plus one. {1,
    // 2, 7} has highest 7 and count 3 and gives 8; {1, 2, 2} has highest 2 and count 3 and gives
    // 4. With two rows lacking a number only the count of 2 is left, which gives 3.
    const struct {
        std::vector<long> existing;
        long next;
    } cases[] = {{{}, 1}, {{1, 2, 7}, 8}, {{1, 2, 2}, 4},
                 // -1: a row without a number (a server sorts it last), which counts as a row only.
                 {{3, -1}, 4}, {{-1, -1}, 3},
                 {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 17}};
    for (const auto& c : cases) {
        db().execute(QStringLiteral("DELETE FROM produkt"));
        for (long n : c.existing) lot(n, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
        db().execute(QStringLiteral("UPDATE produkt SET LFDNR = NULL WHERE LFDNR = -1"));
        Module5::write_produkt_ein(QStringLiteral("Serolab"), QStringLiteral("Anti-B"), QStringLiteral("X1"), QString(""),
                                   kFuture, QStringLiteral(" "), QStringLiteral("ABO"), QStringLiteral("-1"), db());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT MAX(lfdnr) FROM produkt WHERE chb = 'X1'"))->toLongLong(), c.next);
    }
    // The writer's key keeps its sign position before the number.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT INTprod FROM produkt WHERE chb = 'X1'"))->toString(),
              QStringLiteral(" 172026.12.1509:30:05"));
}

TEST_P(Reagents, TwoWorkstationsTakingInLotsAtOnceDrawDistinctNumbers)
{
    // One lot is in the table beforehand, so the first workstation draws 2 and the second has to
    // draw 3. Had both read the table at the same state, both would have drawn 2.
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    std::atomic<bool> drawn{false};
    std::atomic<long> theirs{0};
    // The other workstation draws its number and holds its unit of work open a moment.
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            theirs = Module5::produkt_neue_lfdnr(own);
            own.execute(QStringLiteral("INSERT INTO produkt (LFDNR, chb, aktiv, abgel, Verbraucht) VALUES (?, 'theirs', -1, 0, 0)"),
                        {static_cast<qlonglong>(theirs.load())});
            // Set after the insert but before the commit. The main thread spins on this flag, so
            // its own write begins while the other unit of work is still open, which is the
            // overlap under test.
            drawn = true;
            // The pause keeps the first unit open long enough for the second writer to run into
            // it. Without it the first could commit before the second starts, and the test would
            // pass without any contention.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!drawn) std::this_thread::yield();
    Module5::write_produkt_ein(QStringLiteral("Serolab"), QStringLiteral("Anti-B"), QStringLiteral("mine"), QString(""), kFuture,
                               QStringLiteral(" "), QStringLiteral("ABO"), QStringLiteral("-1"), db());
    other.join();
    EXPECT_EQ(theirs.load(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT lfdnr FROM produkt WHERE chb = 'mine'"))->toLongLong(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT lfdnr) FROM produkt"))->toInt(), 3);
}

TEST_P(Reagents, LeavingTheMakerCleansItAndListsItsProducts)
{
    // The comma belongs to the maker's name and must survive the cleaning, which takes off only
    // the outer blanks. Lot 2 is used up yet its product is still offered. Anti-A comes before
    // Anti-B although it was entered later, so the products are sorted.
    lot(1, QStringLiteral("Bio, Lab"), QStringLiteral("Anti-B"), kFuture);
    lot(2, QStringLiteral("Bio, Lab"), QStringLiteral("Anti-A"), kFuture, -1, 0, -1);
    lot(3, QStringLiteral("Serolab"), QStringLiteral("Anti-D"), kFuture);
    openAndFill();
    w<QComboBox>("cbProdukt")->setEditText(QStringLiteral("vorher"));
    w<QComboBox>("cbHersteller")->setEditText(QStringLiteral("  Bio, Lab "));
    win_->cbHersteller_LostFocus();
    EXPECT_EQ(w<QComboBox>("cbHersteller")->currentText(), QStringLiteral("Bio, Lab"));
    auto* products = w<QComboBox>("cbProdukt");
    QStringList items;
    for (int i = 0; i < products->count(); ++i) items << products->itemText(i);
    // An empty entry leads the list and becomes the current text, so the "vorher" typed for the
    // previous maker does not stay behind. Anti-D belongs to Serolab and is not offered.
    EXPECT_EQ(items, (QStringList{QString(), QStringLiteral("Anti-A"), QStringLiteral("Anti-B")}));
    EXPECT_EQ(products->currentText(), QString());
}

// ---- Start, used up, switches ------------------------------------------------------------------

TEST_P(Reagents, StartAndUsedUpActOnTheLotOfTheirOwnListOnly)
{
    // Tab 4 and its list of lots to start are there only with this setting, so it is set before
    // the window opens.
    settings_.set(QStringLiteral("REAGENZIEN_START"), QStringLiteral("1"));
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    lot(2, QStringLiteral("Medigel"), QStringLiteral("Anti-B"), kFuture);
    openAndFill();
    tab(4);
    clickLot("SSDBGrid1", 1);
    EXPECT_EQ(w<QLineEdit>("Text1")->text(), kToday);
    EXPECT_EQ(w<QLabel>("Label2")->text(), QStringLiteral("Anti-A"));
    // Yesterday is refused, today is taken.
    type("Text1", QStringLiteral("14.12.2026"));
    press("Command1");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Das Startdatum muß größer oder gleich dem aktuellen Datum sein!")});
    EXPECT_EQ(value("startflag", 1), QStringLiteral("<NULL>"));
    type("Text1", kToday);
    press("Command1");
    EXPECT_EQ(value("startflag", 1), QStringLiteral("-1"));
    EXPECT_EQ(value("SDATUM", 1), QStringLiteral("2026.12.15"));
    EXPECT_EQ(value("werstart", 1), QStringLiteral("12"));
    EXPECT_EQ(value("wannstart", 1), QStringLiteral("2026.12.1509:30:05"));
    // A started lot leaves the start list, but the window still remembers it as the chosen one.
    // That memory is why the next press, made without a new click, writes to lot 1 again.
    EXPECT_EQ(lots("SSDBGrid1"), QStringList{QStringLiteral("2")});
    // A second press without a new click starts the same lot again.
    type("Text1", QStringLiteral("20.12.2026"));
    press("Command1");
    EXPECT_EQ(value("SDATUM", 1), QStringLiteral("2026.12.20"));

    // The used-up page never showed a lot: its button reports nothing.
    tab(3);
    // Both lots are listed, since starting a lot does not use it up. Medigel comes before Serolab
    // because the lists sort by maker when no sort setting is given.
    EXPECT_EQ(lots("gridVerbraucht"), (QStringList{QStringLiteral("2"), QStringLiteral("1")}));
    platform::script::clearShown();
    press("pbVerbraucht");
    // Lot 1 is still the chosen lot of the start page at this point. Had the two pages shared one
    // selection, this press would have marked lot 1 as used up.
    EXPECT_EQ(count("produkt", QStringLiteral("verbraucht = -1")), 0);
    EXPECT_EQ(win_->selectedUsedUp(), 0);
    // Its own click: tomorrow is refused, today is taken.
    clickLot("gridVerbraucht", 2);
    EXPECT_EQ(w<QLabel>("txHersteller")->text(), QStringLiteral("Medigel"));
    // The limit runs the other way from the start page: a start may lie today or later, a used-up
    // date today or earlier.
    type("efVerbraucht", QStringLiteral("16.12.2026"));
    press("pbVerbraucht");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Das Verbrauchsdatum muß kleiner oder gleich dem aktuellen Datum sein!")});
    EXPECT_EQ(value("verbraucht", 2), QStringLiteral("0"));
    type("efVerbraucht", kToday);
    press("pbVerbraucht");
    EXPECT_EQ(value("verbraucht", 2), QStringLiteral("-1"));
    EXPECT_EQ(value("vdatum", 2), QStringLiteral("2026.12.15"));
    EXPECT_EQ(value("weverbr", 2), QStringLiteral("12"));
    EXPECT_EQ(value("verbraucht", 1), QStringLiteral("0"));
    EXPECT_EQ(lots("gridVerbraucht"), QStringList{QStringLiteral("1")});
    // The reset blanks the sheet and sets today; the start list keeps its lot.
    EXPECT_EQ(w<QLabel>("txHersteller")->text(), QString());
    EXPECT_EQ(w<QLineEdit>("efVerbraucht")->text(), kToday);
    EXPECT_EQ(win_->selectedStart(), 1);
}

// A lot another workstation extended or used up since the list showed it: the used-up report
// refuses it with a message and writes nothing (it would otherwise land on the replaced row and
// leave the lot's current row in use), and a used-up lot is not extended back into use.
TEST_P(Reagents, ALotChangedOnAnotherWorkstationIsNeitherReportedNorExtended)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    lot(2, QStringLiteral("Medigel"), QStringLiteral("Anti-B"), kFuture);
    lot(3, QStringLiteral("Medigel"), QStringLiteral("Anti-D"), kFuture);
    openAndFill();
    // Stands for a second workstation. What it changes does not reach the open window, whose lists
    // go on showing the rows as they were read.
    db::Database other = openAnother();
    tab(3);
    clickLot("gridVerbraucht", 2);
    // The copy gets number 4 because three rows exist. Row 2 is now inactive, but the window still
    // has it chosen from the earlier click.
    ASSERT_EQ(reagents::extendLot(other, 2, QStringLiteral("2027.12.31")), 4);
    platform::script::clearShown();
    type("efVerbraucht", kToday);
    press("pbVerbraucht");
    EXPECT_EQ(prompts(), QStringList{reagents::lotChangedMessage()});
    EXPECT_EQ(value("verbraucht", 2), QStringLiteral("0"));
    // The report must not slip over to the copy either: neither the replaced row nor its successor
    // is written.
    EXPECT_EQ(value("verbraucht", 4), QStringLiteral("0"));
    // The copy, chosen anew from the refilled list, is reported.
    clickLot("gridVerbraucht", 4);
    type("efVerbraucht", kToday);
    press("pbVerbraucht");
    EXPECT_EQ(value("verbraucht", 4), QStringLiteral("-1"));

    ASSERT_TRUE(reagents::reportUsedUp(other, 3, QStringLiteral("2026.12.15")));
    // extendLot returns the number of the new copy, or 0 when it writes nothing. Numbers start at
    // 1, so 0 cannot be mistaken for a lot.
    EXPECT_EQ(reagents::extendLot(db(), 3, QStringLiteral("2027.12.31")), 0);
    EXPECT_EQ(count("produkt", QStringLiteral("chb = 'CH3' AND aktiv = -1 AND verbraucht = 0")), 0);
}

TEST_P(Reagents, ALotPastItsDateIsNotCurrentMarkedOrNot)
{
    // Today is 15.12.2026: lot 1 expired yesterday, unmarked (as in a window open overnight, or the
    // old row of an extended lot made active again); lot 2 expires today.
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), QStringLiteral("2026.12.14"));
    lot(2, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), QStringLiteral("2026.12.15"));
    lot(3, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    openAndFill();
    tab(2);
    // The opening has already marked lot 1 as expired. Clearing the mark leaves only its date to
    // keep it out, so the loop tests the date condition and not the flag.
    db().execute(QStringLiteral("UPDATE produkt SET abgel = 0"));
    for (const auto s : {reagents::Selection::Aktuell, reagents::Selection::AktuellErste, reagents::Selection::NichtGestartet}) {
        win_->fill_dataliste(reagents::selectionSql(s), QString());
        EXPECT_EQ(lots("gridListe"), (QStringList{QStringLiteral("2"), QStringLiteral("3")})) << int(s);
    }
}

TEST_P(Reagents, PrintFlagAndActivationSwitchTheClickedRow)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture, -1, 0, 0, QVariant(), QStringLiteral("-1"));
    lot(2, QStringLiteral("Medigel"), QStringLiteral("Anti-B"), kFuture);
    openAndFill();
    tab(2);
    // A list filled without the print column: the empty cell counts as not printed.
    win_->fill_dataliste(reagents::selectionSql(reagents::Selection::Aktuell), QString());
    clickLot("gridListe", 2);
    EXPECT_EQ(grid("gridListe").text(QStringLiteral("print4dayly")), QString());
    press("pbPrint4Dayly");
    EXPECT_EQ(value("print4dayly", 2), QStringLiteral("-1"));
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Druckstatus für Dayly geändert")});
    // "JA" becomes 0.
    clickLot("gridListe", 1);
    // The press before refilled the list, this time with the print column, so lot 1 now shows its
    // stored -1 as "JA". The refill is also why the row is clicked anew.
    EXPECT_EQ(grid("gridListe").text(QStringLiteral("print4dayly")), QStringLiteral("JA"));
    press("pbPrint4Dayly");
    EXPECT_EQ(value("print4dayly", 1), QStringLiteral("0"));
    // Deactivated, the lot leaves the current view and shows under "Deaktivierte Reagenzien".
    clickLot("gridListe", 1);
    // The same button works both ways: here it switches an active lot off, and in the test of the
    // extended lot it switches an inactive row on again.
    press("pbAktiv");
    EXPECT_EQ(value("aktiv", 1), QStringLiteral("0"));
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("2")});
}

TEST_P(Reagents, ReactivatingTheOldRowOfAnExtendedLotMakesBothRowsCurrent)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    ASSERT_EQ(reagents::extendLot(db(), 1, QStringLiteral("2027.12.31")), 2);
    openAndFill();
    tab(2);
    // The box for the current lots outranks the others, so it has to be off before "Deaktivierte"
    // can show anything. The list then holds only row 1, which the extension left inactive.
    box(3)->setChecked(false);
    box(0)->setChecked(true);
    ASSERT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    clickLot("gridListe", 1);
    press("pbAktiv");
    // The switch touches only the clicked row. Number 2, the copy, keeps its own active flag, and
    // both rows now meet every condition of a current lot.
    EXPECT_EQ(count("produkt", QStringLiteral("aktiv = -1 AND abgel = 0 AND verbraucht = 0")), 2);
}

// ---- Lists and views ---------------------------------------------------------------------------

TEST_P(Reagents, EveryLotStateAgainstEveryListAndView)
{
    settings_.set(QStringLiteral("REAGENZIEN_START"), QStringLiteral("1"));
    settings_.set(QStringLiteral("REAGENZIEN_VERLAENGERN"), QStringLiteral("1"));
    const QString a = QStringLiteral("A");
    // One lot for each state, all from one maker, so the order among them carries no meaning and
    // the results are sorted before comparing. Lot 8 holds 1 in abgel, neither the 0 nor the -1
    // used elsewhere, and so falls into none of the six views.
    lot(1, a, QStringLiteral("neu"), kFuture);
    lot(2, a, QStringLiteral("gestartet"), kFuture, -1, 0, 0, QStringLiteral("-1"));
    lot(3, a, QStringLiteral("startflag 0"), kFuture, -1, 0, 0, QStringLiteral("0"));
    lot(4, a, QStringLiteral("abgelaufen"), QStringLiteral("2026.12.01"), -1, -1, 0);
    lot(5, a, QStringLiteral("verbraucht"), kFuture, -1, 0, -1);
    lot(6, a, QStringLiteral("deaktiviert"), kFuture, 0, 0, 0);
    lot(7, a, QStringLiteral("deaktiviert abgelaufen"), QStringLiteral("2026.12.01"), 0, -1, 0);
    lot(8, a, QStringLiteral("abgel 1"), kFuture, -1, 1, 0);
    openAndFill();
    const auto ids = [](std::initializer_list<int> l) {
        QStringList out;
        for (int i : l) out << QString::number(i);
        return out;
    };
    const struct {
        int box;
        QStringList expected;
    } views[] = {{3, ids({1, 2, 3})}, {4, ids({2})}, {5, ids({1, 3})}, {0, ids({6})}, {1, ids({4})}, {2, ids({5})}};
    // All boxes go off first so that each view is seen by itself; a higher ranked box left on
    // would keep a lower one from showing its lots.
    for (int i = 0; i < 6; ++i) box(i)->setChecked(false);
    for (const auto& v : views) {
        SCOPED_TRACE(v.box);
        box(v.box)->setChecked(true);
        QStringList got = lots("gridListe");
        got.sort();
        EXPECT_EQ(got, v.expected);
        box(v.box)->setChecked(false);
        EXPECT_EQ(grid("gridListe").rowCount(), 0);
    }
    win_->fill_reagenzien_aktuell();
    win_->fill_reagenzien_aktuell_start();
    win_->fill_reagenzien_verlaengern();
    QStringList used = lots("gridVerbraucht"), start = lots("SSDBGrid1"), ext = lots("SSDBGrid2");
    used.sort();
    ext.sort();
    EXPECT_EQ(used, ids({1, 2, 3}));
    // Only a lot whose startflag is NULL can be started. Lot 3 with startflag 0 counts as not
    // started in view 5 but is missing here, so the start list and that view follow different
    // conditions.
    EXPECT_EQ(start, ids({1}));
    // Extension is open to every active lot that is not used up, whatever its expiry mark. That
    // brings in the expired lot 4 and lot 8; the used-up lot 5 and the inactive lots 6 and 7 stay
    // out.
    EXPECT_EQ(ext, ids({1, 2, 3, 4, 8}));
    // Every active lot: the cells of the lot with abgel 1 and the row text of the Part.
    win_->fill_dataliste(reagents::selectionSql(reagents::Selection::AlleAktiven), QStringLiteral("AKTUELL"));
    DataGrid& g = grid("gridListe");
    for (int r = 0; r < g.rowCount(); ++r) {
        if (g.cell(r, QStringLiteral("lfdnr")) != QLatin1String("8")) continue;
        // An expiry mark that is neither 0 nor -1 gives an empty cell, not "JA" or "NEIN".
        EXPECT_EQ(g.cell(r, QStringLiteral("abgel")), QString());
        EXPECT_EQ(g.cell(r, QStringLiteral("verbraucht")), QStringLiteral("NEIN"));
        EXPECT_EQ(g.cell(r, QStringLiteral("print4dayly")), QStringLiteral("NEIN"));
        EXPECT_EQ(g.cell(r, QStringLiteral("aktiv")), QStringLiteral("-1"));
    }
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM produkt WHERE lfdnr = 4"));
    // The cells are joined by "|" in a fixed order and an empty value still takes its place, so
    // inserting or dropping a cell shifts all that follow. Lot 4 has abgel -1, shown as "JA",
    // while verbraucht 0 and the missing print flag both read "NEIN"; aktiv stays a bare number.
    EXPECT_EQ(reagents::reagentRowText(rs, true),
              QStringLiteral("abgelaufen|A|ABO|4|CH4|10||2026.12.01|2026.12.0108:00:00||2026.11.01|JA|NEIN|-1|NEIN"));
    // The short form puts the batch before group and number and keeps aktiv as its only flag.
    EXPECT_EQ(reagents::shortRowText(rs), QStringLiteral("abgelaufen|A|CH4|ABO|4|10|2026.12.01|2026.12.0108:00:00||2026.11.01|-1"));
}

TEST_P(Reagents, ListsFollowTheSortSettingAndRefuseAnythingButColumns)
{
    // Number, maker and expiry give three different orders: 1, 2, 3 by number, 2, 3, 1 by maker
    // and 1, 3, 2 by expiry. A list that ignored its setting would therefore show it.
    lot(1, QStringLiteral("Zeta"), QStringLiteral("Anti-A"), QStringLiteral("2027.01.31"));
    lot(2, QStringLiteral("Alpha"), QStringLiteral("Anti-B"), QStringLiteral("2027.03.31"));
    lot(3, QStringLiteral("Mitte"), QStringLiteral("Anti-D"), QStringLiteral("2027.02.28"));
    // A refused setting falls back to the order by maker. Descending expiry happens to give that
    // same 2, 3, 1, so for that case the error count of zero is what shows the setting was
    // accepted.
    const struct {
        const char* setting;
        QStringList order;
        bool refused;
    } cases[] = {{"order by hersteller", {"2", "3", "1"}, false},
                 {"order by adatum", {"1", "3", "2"}, false},
                 {"ORDER BY adatum desc", {"2", "3", "1"}, false},
                 {"order by hersteller; drop table produkt", {"2", "3", "1"}, true},
                 {"order by (select 1)", {"2", "3", "1"}, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        settings_.set(QStringLiteral("REAGENZIEN_SORT"), QString::fromLatin1(c.setting));
        // The refusal raises an error box, and the scripted choice answers it so that the test
        // does not wait for a user.
        if (c.refused) ErrDesk::instance().scriptChoices({1});
        const int before = ErrDesk::instance().errorsShown();
        openAndFill();
        EXPECT_EQ(lots("gridListe"), c.order);
        win_->fill_reagenzien_aktuell();
        EXPECT_EQ(lots("gridVerbraucht"), c.order);
        // Told once per opening.
        EXPECT_EQ(ErrDesk::instance().errorsShown() - before, c.refused ? 1 : 0);
        // The three lots are still there after the setting that carries a second statement, so
        // none of its text reached the database.
        EXPECT_EQ(count("produkt"), 3);
    }
}

// ---- The window --------------------------------------------------------------------------------

TEST_P(Reagents, StartAndExtensionSettingsShapeTheTabsAndTheFirstLists)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    // A tab whose setting is off has no text, and clicking it leads to page 1. With start "1" the
    // start list is filled at opening. With "2" the tab is there but its list stays empty, even
    // after the click. The extension list is empty at opening and filled only when tab 5 is
    // clicked.
    const struct {
        const char* start;
        const char* verl;
        const char* tab4;
        const char* tab5;
        bool boxes;
        int startRowsAtOpening, extRowsAtOpening, page4, page5;
        int startRowsOnTab4;
    } cases[] = {
        {"0", "0", "", "", false, 0, 0, 1, 1, 0},
        {"0", "1", "", "Reagenz verlängern", false, 0, 0, 1, 5, 0},
        {"1", "0", "Reagenz starten", "", true, 1, 0, 4, 1, 1},
        {"1", "1", "Reagenz starten", "Reagenz verlängern", true, 1, 0, 4, 5, 1},
        {"2", "0", "Reagenz starten", "", true, 0, 0, 4, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.verl);
        settings_.set(QStringLiteral("REAGENZIEN_START"), QString::fromLatin1(c.start));
        settings_.set(QStringLiteral("REAGENZIEN_VERLAENGERN"), QString::fromLatin1(c.verl));
        open();
        EXPECT_EQ(w<QWidget>("Pict_Tab")->property("currentIndex").toInt(), 0);
        // The first fill is not left seconds away: it runs at the opening's own turn of the event loop.
        EXPECT_EQ(win_->Timer1()->interval(), 0);
        // The timer has already fired and stopped within open(), so the row counts below are
        // checked without calling Timer1_Timer.
        EXPECT_FALSE(win_->Timer1()->isActive());
        auto* tabs = w<QTabBar>("TabStrip2");
        EXPECT_EQ(tabs->tabText(3), QString::fromUtf8(c.tab4));
        EXPECT_EQ(tabs->tabText(4), QString::fromUtf8(c.tab5));
        // isHidden() tells whether the box itself was hidden. isVisible() would not do, because it
        // is also false for a box on a page that is not in front. Without the start setting box 4
        // is hidden and box 5 disabled.
        EXPECT_EQ(!box(4)->isHidden(), c.boxes);
        EXPECT_EQ(box(5)->isEnabled(), c.boxes);
        EXPECT_EQ(grid("SSDBGrid1").rowCount(), c.startRowsAtOpening);
        EXPECT_EQ(grid("SSDBGrid2").rowCount(), c.extRowsAtOpening);
        EXPECT_EQ(grid("gridVerbraucht").rowCount(), 1);
        EXPECT_TRUE(box(3)->isChecked());
        tab(4);
        EXPECT_EQ(page(), c.page4);
        EXPECT_EQ(grid("SSDBGrid1").rowCount(), c.startRowsOnTab4);
        tab(5);
        EXPECT_EQ(page(), c.page5);
        EXPECT_EQ(grid("SSDBGrid2").rowCount(), c.page5 == 5 ? 1 : 0);
        win_.reset();
    }
}

// The opening reads the lots of its two lists once each and lays out no list nobody sees: the list
// page ends on the current lots, so its lots are not first read and filled with every active one.
TEST_P(Reagents, TheOpeningReadsTheCurrentLotsOnlyForItsTwoLists)
{
    lot(1, QStringLiteral("A"), QStringLiteral("aktuell"), kFuture);
    lot(2, QStringLiteral("A"), QStringLiteral("abgelaufen"), QStringLiteral("2026.12.01"), -1, -1, 0);
    lot(3, QStringLiteral("A"), QStringLiteral("verbraucht"), kFuture, -1, 0, -1);
    // Static, so that the watcher can reach the list without a capture. It outlives the test and
    // would carry its entries into the next engine's run, hence the clear().
    static QStringList reads;
    reads.clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.startsWith(QLatin1String("select "), Qt::CaseInsensitive) && sql.contains(QLatin1String(" from produkt where"), Qt::CaseInsensitive))
            reads << sql;
    });
    // Takes the watcher off even when an ASSERT leaves the test early; otherwise later tests would
    // go on adding to the list.
    const auto unwatch = qScopeGuard([] { db::setStatementWatcher(nullptr); });
    open();  // its first fill runs at the opening's own turn of the event loop
    ASSERT_FALSE(win_->Timer1()->isActive());
    db::setStatementWatcher(nullptr);
    const QString current = reagents::selectionSql(reagents::Selection::Aktuell).trimmed();
    ASSERT_EQ(reads.size(), 2) << reads.join(QLatin1Char('\n')).toStdString();
    // The lists append their sort order to the selection, so only the beginning of each statement
    // is compared.
    for (const QString& sql : reads) EXPECT_TRUE(sql.startsWith(current)) << sql.toStdString();
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(lots("gridVerbraucht"), QStringList{QStringLiteral("1")});
    EXPECT_TRUE(box(3)->isChecked());
}

TEST_P(Reagents, ViewBoxesKeepTheHighestRankAndTabsFollowTheirRule)
{
    lot(1, QStringLiteral("A"), QStringLiteral("aktuell"), kFuture);
    lot(2, QStringLiteral("A"), QStringLiteral("abgelaufen"), QStringLiteral("2026.12.01"), -1, -1, 0);
    lot(3, QStringLiteral("A"), QStringLiteral("verbraucht"), kFuture, -1, 0, -1);
    lot(4, QStringLiteral("A"), QStringLiteral("deaktiviert"), kFuture, 0, 0, 0);
    open();
    // A box checked before the first fill: the fill still ends on the current lots.
    box(3)->setChecked(true);
    tab(3);
    win_->Timer1_Timer();
    EXPECT_EQ(page(), 1);
    EXPECT_TRUE(box(3)->isChecked());
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    // "Abgelaufene" under "Aktuelle": unchecked again, the current lots stay.
    box(1)->setChecked(true);
    // The refusal happens inside setChecked(): by the time it returns, the window has already
    // unchecked the box again, because the current lots outrank the expired ones.
    EXPECT_FALSE(box(1)->isChecked());
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    // Unchecking the only box empties the list; then "Abgelaufene" shows the expired lots.
    box(3)->setChecked(false);
    EXPECT_EQ(grid("gridListe").rowCount(), 0);
    box(1)->setChecked(true);
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("2")});
    // "Verbrauchte" ranks below "Abgelaufene".
    box(2)->setChecked(true);
    EXPECT_FALSE(box(2)->isChecked());
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("2")});
    // After "Deaktivierte", tab 3 then tab 2 shows the current lots and the box stays checked.
    box(1)->setChecked(false);
    box(0)->setChecked(true);
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("4")});
    tab(3);
    EXPECT_EQ(page(), 3);
    tab(2);
    EXPECT_EQ(page(), 2);
    EXPECT_TRUE(box(0)->isChecked());
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    // The reset puts "Aktuelle" back and page 1 in front.
    win_->anzeige_reset();
    EXPECT_TRUE(box(3)->isChecked());
    EXPECT_FALSE(box(0)->isChecked());
    EXPECT_EQ(page(), 1);
}

TEST_P(Reagents, RowClicksFillTheirSheetsAndDates)
{
    settings_.set(QStringLiteral("REAGENZIEN_START"), QStringLiteral("1"));
    settings_.set(QStringLiteral("REAGENZIEN_VERLAENGERN"), QStringLiteral("1"));
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture, -1, 0, 0, QVariant(), QVariant(), QStringLiteral("Bedside"));
    openAndFill();
    tab(5);
    clickLot("SSDBGrid2", 1);
    // The proposed date is 30 days after the clock's day: 15.12.2026 gives 14.01.2027. It does not
    // start from the lot's own expiry on 30.06.2027, so accepting it here would shorten the lot's
    // life.
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), QStringLiteral("14.01.2027"));
    EXPECT_EQ(w<QLabel>("Label10")->text(), QStringLiteral("Anti-A"));
    EXPECT_EQ(w<QLabel>("Label9")->text(), QStringLiteral("Serolab"));
    // The lot was given the group Bedside so that the label cannot be mistaken for the default
    // ABO.
    EXPECT_EQ(w<QLabel>("Label8")->text(), QStringLiteral("Bedside"));
    EXPECT_EQ(win_->selectedExtension(), 1);
    EXPECT_EQ(win_->selectedStart(), 0);
    // A click in the reagent list selects nothing.
    tab(2);
    clickLot("gridListe", 1);
    EXPECT_EQ(win_->selectedUsedUp(), 0);
}

TEST_P(Reagents, NewLotFieldRulesCleanAndCheckOnLeaving)
{
    openAndFill();
    // Batch and quantity only lose their outer blanks; commas and semicolons inside stay. Dates
    // are brought to two-digit day and month, so 1.2.2026 becomes 01.02.2026. An empty date is
    // left alone, while month 13 is reported and replaced by the current day.
    const struct {
        int field;
        const char* typed;
        const char* after;
        QStringList prompts;
    } cases[] = {
        {2, " CH,1;a ", "CH,1;a", {}},
        {5, " 5;Stk ", "5;Stk", {}},
        {3, "1.2.2026", "01.02.2026", {}},
        {4, "", "", {}},
        {4, "01.13.2027", "15.12.2026", {QStringLiteral("Sie haben ein falsches Datum eingegeben\n(Form = TT.MM.JJJ oder JJJJ.MM.TT)!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        platform::script::clearShown();
        auto* f = w<QLineEdit>(QStringLiteral("efEintrag_%1").arg(c.field).toLatin1().constData());
        f->setText(QString::fromLatin1(c.typed));
        win_->efEintrag_LostFocus(c.field);
        EXPECT_EQ(f->text(), QString::fromLatin1(c.after));
        EXPECT_EQ(prompts(), c.prompts);
    }
}

TEST_P(Reagents, HeaderClickOffersThePrintOfTheShownRows)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-Kell"), kFuture);
    openAndFill();
    tab(2);
    // The answer must be in place before the click, since the question comes up while the click is
    // being handled.
    platform::script::answer(platform::vbNo);
    userClickHeader(grid("gridListe"), 0);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?")});
    EXPECT_EQ(printers_->jobs().size(), 0);
    platform::script::answer(platform::vbYes);
    userClickHeader(grid("gridListe"), 1);
    ASSERT_EQ(printers_->jobs().size(), 1);
    const QString text = printers_->jobs()[0].text.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Anti-Kell"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Serolab"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Produkt"))) << text.toStdString();
    // The job names no printer, although P1 is installed.
    EXPECT_EQ(printers_->jobs()[0].printer, QString());
}

TEST_P(Reagents, GroupHeaderOfTheStartListOffersThePrintAndOfTheExtensionListNothing)
{
    settings_.set(QStringLiteral("REAGENZIEN_START"), QStringLiteral("1"));
    settings_.set(QStringLiteral("REAGENZIEN_VERLAENGERN"), QStringLiteral("1"));
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-Kell"), kFuture);
    openAndFill();
    tab(4);
    platform::script::answer(platform::vbYes);
    userClickGroupHeader(grid("SSDBGrid1"), 0);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?")});
    EXPECT_EQ(printers_->jobs().size(), 1);
    tab(5);
    userClickGroupHeader(grid("SSDBGrid2"), 0);
    // Nothing was cleared since the first click, so counts that stay at 1 prove that the second
    // click neither asked nor printed.
    EXPECT_EQ(prompts().size(), 1);
    EXPECT_EQ(printers_->jobs().size(), 1);
}

TEST_P(Reagents, MenuOpensBothWindowsAndClosingGivesTheItemsBack)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    // Menu service and screen registry are shared by the whole process. Starting from a reset
    // keeps screens of earlier tests out, and the same resets at the end leave nothing for later
    // ones.
    menus::resetMenuService();
    screens::resetRegistry();
    registerReagentScreens();
    auto* main = new MDIForm1;
    main->show();
    const auto item = [main](const char* name) { return menus::item(QString::fromLatin1(name), main); };
    // Both items are switched on by hand, so the enabled checks in the loop start from a known
    // state.
    for (const char* name : {"Rbearbeiten", "Rstatinfo"}) {
        item(name)->setVisible(true);
        item(name)->setEnabled(true);
    }
    // The first round leaves a chosen lot and a typed date behind. The second round repeats the
    // checks and so proves that a reopened window starts fresh instead of showing the old state.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        item("Rbearbeiten")->trigger();
        auto* verw = dynamic_cast<frmReagVerw*>(screens::instance(frmReagVerw::Name));
        ASSERT_NE(verw, nullptr);
        EXPECT_EQ(verw->windowTitle(), QStringLiteral("Reagenzienverwaltung"));
        EXPECT_FALSE(item("Rbearbeiten")->isEnabled());
        // A fresh state each time: no lot chosen; the first fill ran once the window stood painted.
        EXPECT_EQ(verw->selectedUsedUp(), 0);
        EXPECT_FALSE(verw->Timer1()->isActive());
        verw->findChild<QTabBar*>(QStringLiteral("TabStrip2"))->setCurrentIndex(2);
        userClickRow(*verw->findChild<DataGrid*>(QStringLiteral("gridVerbraucht")), 0);
        EXPECT_EQ(verw->selectedUsedUp(), 1);
        item("Rstatinfo")->trigger();
        auto* druck = dynamic_cast<frmReagDruck*>(screens::instance(frmReagDruck::Name));
        ASSERT_NE(druck, nullptr);
        EXPECT_FALSE(item("Rstatinfo")->isEnabled());
        EXPECT_EQ(druck->findChild<QLineEdit*>(QStringLiteral("TxtKonsnr"))->text(), QString());
        EXPECT_TRUE(druck->findChild<QRadioButton*>(QStringLiteral("oMedium_1"))->isChecked());
        druck->findChild<QLineEdit*>(QStringLiteral("TxtKonsnr"))->setText(QStringLiteral("2020.01.01"));
        qobject_cast<QMdiSubWindow*>(verw->parentWidget())->close();
        qobject_cast<QMdiSubWindow*>(druck->parentWidget())->close();
        // Closing only schedules the deletion, and no event loop runs here to carry it out.
        // Sending the deferred deletes by hand destroys the windows before the next lines check
        // that the registry entry is gone and the items are enabled again.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screens::instance(frmReagVerw::Name), nullptr);
        EXPECT_TRUE(item("Rbearbeiten")->isEnabled());
        EXPECT_TRUE(item("Rstatinfo")->isEnabled());
    }
    delete main;
    menus::resetMenuService();
    screens::resetRegistry();
}

// ---- Reset -------------------------------------------------------------------------------------

TEST_P(Reagents, ResetOffersTheGroupsAndEveryMakerOnce)
{
    // The positions run against the order of entry, so Bedside first in the list proves sorting by
    // pos.
    row("REAGENZGRUPPEN", {"REAGENZGRUPPE", "pos"}, {QStringLiteral("Serologie"), 2});
    row("REAGENZGRUPPEN", {"REAGENZGRUPPE", "pos"}, {QStringLiteral("Bedside"), 1});
    lot(1, QStringLiteral("Verbraucht GmbH"), QStringLiteral("Anti-A"), kFuture, -1, 0, -1);
    lot(2, QStringLiteral("Verbraucht GmbH"), QStringLiteral("Anti-B"), kFuture, 0, 0, -1);
    lot(3, QStringLiteral("Alpha"), QStringLiteral("Anti-D"), kFuture);
    const auto items = [this](const char* name) {
        QStringList out;
        auto* c = w<QComboBox>(name);
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
        return out;
    };
    openAndFill();
    // The table has two groups, but without the setting the built-in list of 15 is used.
    EXPECT_EQ(items("cbAnalyse").size(), 15);
    EXPECT_EQ(items("cbAnalyse").first(), QStringLiteral("ABO"));
    EXPECT_EQ(items("cbAnalyse").last(), QStringLiteral("Andere"));
    EXPECT_EQ(w<QComboBox>("cbAnalyse")->currentText(), QStringLiteral("ABO"));
    // Makers come from all lots, including the used-up and the deactivated one, each name once and
    // sorted.
    EXPECT_EQ(items("cbHersteller"), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Verbraucht GmbH")}));
    EXPECT_EQ(w<QComboBox>("cbHersteller")->currentText(), QStringLiteral("Alpha"));
    settings_.set(QStringLiteral("REAGENZGRUPPEN_AUS_TABELLE"), QStringLiteral("1"));
    // The setting is read again at each reset, so the change takes effect in the window already
    // open.
    win_->resetpic1();
    EXPECT_EQ(items("cbAnalyse"), (QStringList{QStringLiteral("Bedside"), QStringLiteral("Serologie")}));
    EXPECT_EQ(w<QComboBox>("cbAnalyse")->currentText(), QStringLiteral("Bedside"));
    db().execute(QStringLiteral("DELETE FROM REAGENZGRUPPEN"));
    win_->resetpic1();
    EXPECT_EQ(w<QComboBox>("cbAnalyse")->count(), 0);
    EXPECT_EQ(w<QComboBox>("cbAnalyse")->currentIndex(), -1);
}

// ---- Extension ---------------------------------------------------------------------------------

TEST_P(Reagents, ExtensionReplacesTheRowByACopyAsOneUnit)
{
    settings_.set(QStringLiteral("REAGENZIEN_VERLAENGERN"), QStringLiteral("1"));
    for (long n = 1; n <= 5; ++n) lot(n, QStringLiteral("Serolab"), QStringLiteral("Anti-%1").arg(n), kFuture);
    // Lot 3 gets start data unlike anything the extension itself would write, so the copy shows
    // whether they were carried over.
    db().execute(QStringLiteral("UPDATE produkt SET startflag = '-1', wannstart = '2026.12.0209:00:00', werstart = 9 WHERE lfdnr = 3"));
    openAndFill();
    tab(5);
    clickLot("SSDBGrid2", 3);
    // Yesterday is refused.
    type("Text2", QStringLiteral("14.12.2026"));
    press("Command2");
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Das Verlängerungsdatum muß größer oder gleich dem aktuellen Datum sein!")});
    EXPECT_EQ(count("produkt"), 5);
    // The refused date is still in the box. Clicking the row again puts back the proposal
    // 14.01.2027, which the copy is then expected to carry.
    clickLot("SSDBGrid2", 3);
    press("Command2");
    ASSERT_EQ(count("produkt"), 6);
    // The key of copy 6 begins with 3, the number of the old row, followed by the time of the
    // extension. Batch, group, intake and start data are carried over, the old expiry moves to
    // ALTESVDATUM, and SDATUM becomes the current day. value() trims, so a leading blank in the
    // key would not show here.
    const std::vector<std::pair<const char*, const char*>> copy = {
        {"INTprod", "32026.12.1509:30:05"}, {"Hersteller", "Serolab"}, {"produkt", "Anti-3"}, {"chb", "CH3"},
        {"hdatum", "2026.11.01"}, {"menge", "10"}, {"pgruppe", "ABO"}, {"WANNEIN", "2026.12.0108:00:00"}, {"WEREIN", "7"},
        {"wannstart", "2026.12.0209:00:00"}, {"werstart", "9"}, {"adatum", "2027.01.14"}, {"ALTESVDATUM", "2027.06.30"},
        {"WAVERLAENGRT", "2026.12.1509:30:05"}, {"WVERLAENGERT", "12"}, {"SDATUM", "2026.12.15"}, {"startflag", "-1"},
        {"abgel", "0"}, {"verbraucht", "0"}, {"aktiv", "-1"}, {"print4dayly", "<NULL>"}, {"vdatum", "<NULL>"}};
    for (const auto& [column, expected] : copy) EXPECT_EQ(value(QString::fromLatin1(column), 6), QString::fromLatin1(expected)) << column;
    EXPECT_EQ(value("aktiv", 3), QStringLiteral("0"));
    EXPECT_EQ(value("adatum", 3), QStringLiteral("2027.06.30"));
    // The list shows the copy instead of the old row; a second press finds no active row.
    EXPECT_TRUE(lots("SSDBGrid2").contains(QStringLiteral("6")));
    EXPECT_FALSE(lots("SSDBGrid2").contains(QStringLiteral("3")));
    EXPECT_EQ(page(), 5);
    // Lot 3 is still the chosen one but no longer active, so nothing is written.
    press("Command2");
    EXPECT_EQ(count("produkt"), 6);
}

TEST_P(Reagents, ExtendingANeverStartedLotGivesAStartedCopy)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), QStringLiteral("2026.12.01"), -1, -1, 0);
    EXPECT_EQ(reagents::extendLot(db(), 1, QStringLiteral("2026.12.15")), 2);
    // The start time is stored as an empty text and the starter as 0, not as NULL, although the
    // lot had neither. The extended lot counts as started all the same.
    EXPECT_EQ(value("wannstart", 2), QString());
    EXPECT_EQ(value("werstart", 2), QStringLiteral("0"));
    EXPECT_EQ(value("startflag", 2), QStringLiteral("-1"));
    // The source was marked as expired; its copy begins with the mark cleared, since the new date
    // has not passed.
    EXPECT_EQ(value("abgel", 2), QStringLiteral("0"));
    // An inactive lot is not extended.
    EXPECT_EQ(reagents::extendLot(db(), 1, QStringLiteral("2027.12.15")), 0);
    EXPECT_EQ(count("produkt"), 2);
}

TEST_P(Reagents, ARefusedCopyLeavesTheOldRowActive)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    // The trigger lets the insert of the copy fail at the database. The server needs a function
    // for its trigger to call, while the other engine raises the error inside the trigger body.
    if (isServer()) {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_lot() RETURNS trigger AS $x$ BEGIN RAISE EXCEPTION 'refused'; "
                                               "END $x$ LANGUAGE plpgsql"));
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_lot BEFORE INSERT ON produkt FOR EACH ROW EXECUTE FUNCTION refuse_lot()"));
    } else {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_lot BEFORE INSERT ON produkt BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    ErrDesk::instance().scriptChoices({1});
    EXPECT_EQ(reagents::extendLot(db(), 1, QStringLiteral("2027.12.31")), 0);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(count("produkt"), 1);
    // Replacing a lot means switching off the old row and inserting the copy. The row is still
    // active here, so the failed insert left no half-done extension that would take the lot out of
    // use without a successor.
    EXPECT_EQ(value("aktiv", 1), QStringLiteral("-1"));
}

TEST_P(Reagents, TwoWorkstationsExtendingTheSameLotWriteOneCopy)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), kFuture);
    lot(2, QStringLiteral("Serolab"), QStringLiteral("Anti-B"), kFuture);
    std::atomic<bool> holding{false};
    // The other workstation extends lot 1 and holds its unit open a moment.
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            // This lock conflicts with itself and with ordinary writes, so an extension on the
            // other connection waits until this unit commits. It is taken before the first change
            // and sent as pass-through because it is PostgreSQL syntax.
            if (own.engine() == schema::Engine::PostgreSQL)
                own.executePassThrough(QStringLiteral("LOCK TABLE produkt IN SHARE ROW EXCLUSIVE MODE"));
            own.execute(QStringLiteral("UPDATE produkt SET aktiv = 0 WHERE lfdnr = 1"));
            const long n = Module5::produkt_neue_lfdnr(own);
            own.execute(QStringLiteral("INSERT INTO produkt (LFDNR, chb, adatum, aktiv, abgel, Verbraucht) VALUES (?, 'CH1', '2027.09.30', -1, 0, 0)"),
                        {static_cast<qlonglong>(n)});
            // Raised while the unit is still open, so both extensions below begin before the other
            // workstation's copy is committed.
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!holding) std::this_thread::yield();
    // This call has to see the other unit's result before it decides. Lot 1 is inactive by then,
    // so 0 comes back and no second copy is made. Lot 2 is untouched and gets number 4, the other
    // copy having taken 3.
    EXPECT_EQ(reagents::extendLot(db(), 1, QStringLiteral("2027.12.31")), 0);
    EXPECT_EQ(reagents::extendLot(db(), 2, QStringLiteral("2027.12.31")), 4);
    other.join();
    EXPECT_EQ(count("produkt", QStringLiteral("chb = 'CH1' AND aktiv = -1")), 1);
    // As many distinct numbers as rows means no number was given twice.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT lfdnr) FROM produkt"))->toInt(), count("produkt"));
}

// ---- Expiry ------------------------------------------------------------------------------------

TEST_P(Reagents, OpeningMarksTheLotsExpiredYesterday)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), QStringLiteral("2026.12.14"));
    // Past its date as well, but already used up, so the opening leaves its expiry mark at 0. Lot
    // 3 expires on the current day and still counts as current.
    lot(2, QStringLiteral("Serolab"), QStringLiteral("Anti-B"), QStringLiteral("2026.12.14"), -1, 0, -1);
    lot(3, QStringLiteral("Serolab"), QStringLiteral("Anti-D"), QStringLiteral("2026.12.15"));
    openAndFill();
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("3")});
    box(3)->setChecked(false);
    box(1)->setChecked(true);
    EXPECT_EQ(lots("gridListe"), QStringList{QStringLiteral("1")});
    EXPECT_EQ(value("abgel", 2), QStringLiteral("0"));
}

// ---- Status print ------------------------------------------------------------------------------

TEST_P(Reagents, StatusPrintChecksTheDayAndPrintsTheLotsAsTheyStood)
{
    lot(1, QStringLiteral("Serolab"), QStringLiteral("Anti-A"), QStringLiteral("2026.06.30"));
    lot(2, QStringLiteral("Medigel"), QStringLiteral("Testzellen"), QStringLiteral("2026.11.30"), -1, 0, -1);
    db().execute(QStringLiteral("UPDATE produkt SET vdatum = '2026.12.03' WHERE lfdnr = 2"));
    // Lot 1 was extended on 10.12.2026 to 31.03.2027.
    db().execute(QStringLiteral("UPDATE produkt SET aktiv = 0 WHERE lfdnr = 1"));
    // The copy is written by hand because extendLot would stamp it with the test clock's day,
    // 15.12., while this case needs an extension on 10.12. WAVERLAENGRT holds that moment and
    // ALTESVDATUM the expiry date that applied before it.
    row("produkt",
        {"INTprod", "Hersteller", "produkt", "chb", "adatum", "pgruppe", "WANNEIN", "LFDNR", "abgel", "Verbraucht", "aktiv",
         "ALTESVDATUM", "WAVERLAENGRT", "startflag"},
        {QStringLiteral("12026.12.1011:00:00"), QStringLiteral("Serolab"), QStringLiteral("Anti-A"), QStringLiteral("CH1"),
         QStringLiteral("2027.03.31"), QStringLiteral("ABO"), QStringLiteral("2026.12.0108:00:00"), 3, 0, 0, -1,
         QStringLiteral("2026.06.30"), QStringLiteral("2026.12.1011:00:00"), QStringLiteral("-1")});
    druck_ = std::make_unique<frmReagDruck>();
    druck_->show();
    druck_->Form_Load();
    auto* box = druck_->findChild<QLineEdit*>(QStringLiteral("TxtKonsnr"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(druck_->findChild<QRadioButton*>(QStringLiteral("oMedium_1"))->isChecked());
    const QString refused = QStringLiteral("Das gewünschte Datum muß kleiner dem heutigen Datum sein!");

    // Today is refused, the box emptied.
    box->setText(kToday);
    // False means that the box holds no usable day, true that it does and now shows it day first.
    EXPECT_FALSE(druck_->TxtKonsnr_LostFocus());
    EXPECT_EQ(prompts(), QStringList{refused});
    EXPECT_EQ(box->text(), QString());
    // Enter with a text that is no date prints nothing.
    platform::script::clearShown();
    box->setText(QStringLiteral("gestern"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(printers_->jobs().size(), 0);
    EXPECT_EQ(prompts().last(), refused);
    // Year first with hyphens, and day first without leading zeros: shown day first.
    for (const char* typed : {"2020-02-01", "1.2.2020"}) {
        box->setText(QString::fromLatin1(typed));
        EXPECT_TRUE(druck_->TxtKonsnr_LostFocus());
        EXPECT_EQ(box->text(), QStringLiteral("01.02.2020"));
    }
    // Leaving the box again with the day already in its final form must change nothing.
    EXPECT_TRUE(druck_->TxtKonsnr_LostFocus());
    EXPECT_EQ(box->text(), QStringLiteral("01.02.2020"));

    // Before the extension the old expiry date, expired on that day; used-up lot 2 still listed.
    box->setText(QStringLiteral("09.12.2026"));
    druck_->findChild<QPushButton*>(QStringLiteral("pbPrint"))->click();
    ASSERT_EQ(printers_->jobs().size(), 1);
    QString text = printers_->jobs()[0].text.join(QLatin1Char('\n'));
    EXPECT_EQ(printers_->jobs()[0].document, QStringLiteral("reagenzien.RPT"));
    EXPECT_TRUE(text.contains(QStringLiteral("Prüfdatum: 09.12.2026"))) << text.toStdString();
    // The day appears on the page day first only; the year-first form used for comparing must not
    // show through.
    EXPECT_FALSE(text.contains(QStringLiteral("2026.12.09"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("30.06.2026"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("31.03.2027"))) << text.toStdString();
    // Lot 2 was used up on 03.12., before the printed day, so it is missing here. The print for
    // 02.12. further down does contain it.
    EXPECT_FALSE(text.contains(QStringLiteral("Testzellen"))) << text.toStdString();
    // From the extension day on the copy with the new date.
    box->setText(QStringLiteral("2026.12.10"));
    druck_->pbPrint_Click();
    // Jobs accumulate, so each print is read at its own index.
    ASSERT_EQ(printers_->jobs().size(), 2);
    text = printers_->jobs()[1].text.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("31.03.2027"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("30.06.2026"))) << text.toStdString();
    // Lot 2 on a day before it was used up.
    box->setText(QStringLiteral("2026.12.02"));
    druck_->pbPrint_Click();
    ASSERT_EQ(printers_->jobs().size(), 3);
    EXPECT_TRUE(printers_->jobs()[2].text.join(QLatin1Char('\n')).contains(QStringLiteral("Testzellen")));

    // "Bildschirm": the viewer, nothing printed.
    druck_->findChild<QRadioButton*>(QStringLiteral("oMedium_0"))->setChecked(true);
    druck_->pbPrint_Click();
    EXPECT_EQ(printers_->jobs().size(), 3);
    EXPECT_TRUE(reports::FrmReport::exists());
}

// An empty day box is no entry: leaving it, for the screen's own buttons or another window, says
// nothing and keeps no one in the box; the print refuses it with its own message.
TEST_P(Reagents, AnEmptyDayBoxSaysNothingOnLeavingAndThePrintRefusesIt)
{
    druck_ = std::make_unique<frmReagDruck>();
    druck_->show();
    druck_->Form_Load();
    // Focus changes take effect only in the active window, so the test activates it and waits
    // before moving the focus about.
    QApplication::setActiveWindow(druck_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(druck_.get()));
    auto* box = druck_->findChild<QLineEdit*>(QStringLiteral("TxtKonsnr"));
    ASSERT_TRUE(box);
    platform::script::clearShown();
    box->setFocus(Qt::OtherFocusReason);
    druck_->findChild<QRadioButton*>(QStringLiteral("oMedium_0"))->setFocus(Qt::TabFocusReason);
    // An empty box still yields no day and returns false, but without a message, unlike a day that
    // is refused.
    EXPECT_FALSE(druck_->TxtKonsnr_LostFocus());
    // Another window taking the focus.
    box->setFocus(Qt::OtherFocusReason);
    QLineEdit other;
    other.show();
    QApplication::setActiveWindow(&other);
    other.setFocus(Qt::MouseFocusReason);
    // Lets any focus handling that is still queued run, so that a late message or a jump back into
    // the box would show up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts(), QStringList());
    EXPECT_EQ(QApplication::focusWidget(), &other);

    druck_->pbPrint_Click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Bitte geben Sie das gewünschte Datum ein (T.M.JJJJ)!")});
    EXPECT_EQ(printers_->jobs().size(), 0);
}

}  // namespace

// TEST_P bodies run only for a suite that has been instantiated. Names from the unnamed namespace
// stay visible for the rest of the file, so the fixture can be named here.
HEMORA_DB_TEST_SUITE(Reagents);
