// The delivery-file import and the receipt against the file: the import window over its folder,
// the reader chosen by the site's supplier, the receipt window's marking, takeover and save.
#include "units/DeliveryFixture.h"

#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Globals.h"
#include "data/LookupServices.h"
#include "data/Module5.h"

#include <QMdiSubWindow>

#include <tuple>

namespace hemora::test {
namespace {

// Drives the delivery import from a file in a folder to units stored in blutban1, through the real
// windows and a test database. The import window reads the chosen file into table konsein and
// opens the receipt window, where lines are marked, taken over into a second list and then saved.
// The import suite checks the file list, the choice of reader and the rows written; the receipt
// suite starts with LS1.txt already imported. Message boxes are scripted: answers are queued
// before the action that asks, and clearing the shown prompts lets a test compare the whole list
// afterwards. Closed windows go by deferred deletion, so those events are sent before a test
// expects a window to be gone.
struct DeliveryImport : DeliveryTest {};

// The menu item and the import button are held back for different spans: the item from the
// window's opening until an import or its closing, the button for as long as the receipt window is
// open.
TEST_P(DeliveryImport, MenuOpensTheWindowOnceAndItsClosingEnablesTheItem)
{
    // B is written before A, so the expected order A, B comes from the list's sorting and not from
    // the order of creation.
    threeUnits(QStringLiteral("B.txt"));
    threeUnits(QStringLiteral("A.txt"));
    menus::resetMenuService();
    auto main = std::make_unique<MDIForm1>();
    main->show();
    QAction* command = menus::item(QStringLiteral("Kons_lief"), main.get());
    ASSERT_NE(command, nullptr);
    // The site switch LS_DISKETTE shows the item at log-on.
    command->setVisible(true);
    command->setEnabled(true);
    command->trigger();
    // The cast gives null both for a missing window and for one of another type, so the assertion
    // after it covers both.
    auto* w = dynamic_cast<frmLiDi*>(screens::instance(QStringLiteral("frmLiDi")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Lieferscheindiskette - Dateiselektion");
    EXPECT_FALSE(command->isEnabled());
    EXPECT_NE(qobject_cast<QMdiSubWindow*>(w->parentWidget()), nullptr);
    QStringList files;
    for (int i = 0; i < w->filFile1()->count(); ++i) files << w->filFile1()->item(i)->text();
    EXPECT_EQ(files, (QStringList{"A.txt", "B.txt"}));
    // The import gives the item back while the window stays; a second click brings it forward.
    import_ = w;
    // An import enables the menu item again, yet the button stays off because the import has
    // opened the receipt window.
    importFile(QStringLiteral("A.txt"));
    EXPECT_TRUE(command->isEnabled()) << prompts().join('|').toStdString();
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdCommand1")->isEnabled());
    // A second window would have another address, so comparing pointers proves that the first one
    // is reused. Bringing it forward must not enable the button while the receipt window is still
    // open.
    command->trigger();
    EXPECT_EQ(screens::instance(QStringLiteral("frmLiDi")), w);
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdCommand1")->isEnabled());
    // The receipt window's closing gives the button back.
    qobject_cast<QMdiSubWindow*>(receipt()->parentWidget())->close();
    // Objects given to deleteLater stay alive until their DeferredDelete event is handled. Sending
    // those events for all receivers does that at once; without it the lookup on the next line
    // could still find the window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(receipt(), nullptr);
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdCommand1")->isEnabled());
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screens::instance(QStringLiteral("frmLiDi")), nullptr);
    EXPECT_TRUE(command->isEnabled());
    // The window is already destroyed here, so the fixture's pointer is cleared and nothing can
    // use or delete it a second time.
    import_ = nullptr;
    main.reset();
    menus::resetMenuService();
}

// An empty folder gives one message, while a folder that does not exist asks again and again until
// the user says no.
TEST_P(DeliveryImport, EmptyAndUnreadableFolders)
{
    frmLiDi& w = openImport();
    EXPECT_EQ(w.filFile1()->count(), 0);
    EXPECT_EQ(prompts(), QStringList{"Keine Diskette oder Diskette unleserlich in Lauferk A:"});
    delete import_;
    platform::script::clearShown();
    // The path now names a subfolder that was never created. Yes makes the window try again, which
    // fails in the same way, and No ends the questions: two answers, two prompts. Both must be
    // queued before the window opens, as it asks while opening.
    settings::setText(QStringLiteral("LS_DISK_PATH"), folder.path() + QStringLiteral("/fehlt/"));
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    frmLiDi& again = openImport();
    EXPECT_EQ(prompts(), (QStringList{"Haben Sie eine Diskette eingelegt?", "Haben Sie eine Diskette eingelegt?"}));
    EXPECT_EQ(again.filFile1()->count(), 0);
}

// Every case imports one file under one supplier setting and compares the stored rows in the form
// knr/lsnr/lsfilenr. The second unit is given as A99992600000200 and is expected as A999926000002,
// so the two trailing digits must not reach the table.
TEST_P(DeliveryImport, TheSupplierSettingChoosesTheReader)
{
    const std::vector<DeliveredUnit> units = {unit("A999926000001", "E0001", "A", "+", "CcDee"), unit("A99992600000200", "E0001", "0", "-", "ccddee")};
    // Both units carry the product code E0001, so a product with that bar code has to exist before
    // the files are read.
    db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = 'E0001' WHERE blutart = 'TK'"));
    // The four files lie in the folder together, so a case differs from its neighbours by the
    // setting and the file picked, not by what the folder holds.
    file(QStringLiteral("LS1.txt"), fixedPositionDeliveryFile(QStringLiteral("LS00001"), {unit("F000001", "42", "A", "+", "CcDDee")}));
    file(QStringLiteral("ls2.ork"), isbtDeliveryFile(QStringLiteral("ISBT2"), units));
    file(QStringLiteral("LS3_cave_unverbindlich"), isbtDeliveryFile(QStringLiteral("ISBT3"), units));
    file(QStringLiteral("LS4.nst"), nstobDeliveryFile(QStringLiteral("NST4"), units));
    // rows is the exact content expected in konsein by position, and messages is the exact list of
    // prompts; an empty list means that nothing may be stored or shown.
    struct Case {
        const char* supplier;
        const char* file;
        QStringList rows;  // knr/lsnr/lsfilenr
        QStringList messages;
    };
    // The supplier alone does not settle the reader: under the same ISBT setting ls2.ork is read
    // as ISBT, while LS1.txt still gives its fixed-position unit F000001. The cave file is
    // recorded under the name of its working copy, LSWorkCave.ORK. An unknown supplier stores
    // nothing, yet the receipt window opens with an empty list.
    const Case cases[] = {
        {"", "LS1.txt", {"F000001/LS00001/LS1.txt"}, {}},
        // A donation number with its flags is the bag's number whatever the file's reader.
        {"DRK-BLUTSPENDEDIENST NSTOB", "LS4.nst", {"A999926000001/NST4/LS4.nst", "A999926000002/NST4/LS4.nst"}, {}},
        {"KORNAU_ISBT128_V2.2", "ls2.ork", {"A999926000001/ISBT2/ls2.ork", "A999926000002/ISBT2/ls2.ork"}, {}},
        // Both names of the ISBT 128 V2.2 format choose its reader.
        {"BSDNORD_ISBT128_V2.2", "ls2.ork", {"A999926000001/ISBT2/ls2.ork", "A999926000002/ISBT2/ls2.ork"}, {}},
        {"KORNAU_ISBT128_V2.2", "LS3_cave_unverbindlich",
         {"A999926000001/ISBT3/LSWorkCave.ORK", "A999926000002/ISBT3/LSWorkCave.ORK"}, {}},
        {"KORNAU_ISBT128_V2.2", "LS1.txt", {"F000001/LS00001/LS1.txt"}, {}},
        {"BSDNORD_ISBT128_V2.2", "LS1.txt", {"F000001/LS00001/LS1.txt"}, {}},
        {"  KORNAU_ISBT128_V2.2  ", "LS1.txt", {"F000001/LS00001/LS1.txt"}, {}},
        {"ANDERER", "LS1.txt", {}, {"Unbekannter Lieferant"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.supplier << " " << c.file);
        settings::setText(QStringLiteral("LS_LIEFERANT"), vb::trim(QString::fromLatin1(c.supplier)));
        // This workstation's earlier import goes in any case.
        db().execute(QStringLiteral("INSERT INTO konsein (knr, bart, posnr, aktiv, compname) VALUES ('ALT', 'EK', '009', -1, ?)"),
                     {gWorkstation});
        openImport();
        // Prompts from opening the window are dropped here, so the comparison below sees those of
        // the import alone.
        platform::script::clearShown();
        konseinbest* r = importFile(QString::fromLatin1(c.file));
        ASSERT_NE(r, nullptr);
        // The row ALT is missing from all the expected lists, also from the empty one of the
        // unknown supplier, so the old lines are deleted even when no reader is found.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '/' || lsnr || '/' || lsfilenr FROM konsein ORDER BY posnr")), c.rows);
        EXPECT_EQ(prompts(), c.messages);
        // Label and captions carry the name the user picked. For the cave file this differs from
        // the stored lsfilenr, which names the working copy.
        EXPECT_EQ(rw<QLabel>("Lbl_LsNr")->text(), c.file);
        EXPECT_EQ(delivery().caption(), QStringLiteral("Konserven entsprechend der Lieferungsdatei ") + c.file);
        EXPECT_EQ(r->windowTitle(), QStringLiteral("Konserveneingang aus Lieferungsdatei ") + c.file);
        EXPECT_EQ(delivery().rowCount(), c.rows.size());
        EXPECT_TRUE(delivery().multiSelect());
        EXPECT_FALSE(import_->findChild<QPushButton*>("cmdCommand1")->isEnabled());
        // Both windows are destroyed before the next case, so its setting is met by newly opened
        // ones.
        delete r;
        delete import_;
    }
    // The working copy is written into the delivery folder itself and is still there after the
    // import.
    EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("LSWorkCave.ORK"))));
}

// Goes through the three ways to start an import: the button, a double click and the Return key.
TEST_P(DeliveryImport, NoFileChosenThenADoubleClickAndASecondImportReplacesTheFirst)
{
    threeUnits();
    file(QStringLiteral("LS2.txt"), fixedPositionDeliveryFile(QStringLiteral("LS00002"), {unit("G000001", "5", "AB", "+", "CCDee")}));
    // A line from an earlier import shows when the old data goes: it survives the refused click
    // below and is replaced by the first real import.
    db().execute(QStringLiteral("INSERT INTO konsein (knr, bart, posnr, aktiv, compname) VALUES ('ALT', 'EK', '009', -1, ?)"),
                 {gWorkstation});
    frmLiDi& w = openImport();
    platform::script::clearShown();
    w.findChild<QPushButton*>("cmdCommand1")->click();
    EXPECT_EQ(prompts(), QStringList{"Keine Datei Selektiert"});
    EXPECT_EQ(count(QStringLiteral("konsein")), 1);
    // The button is off after the refused click, and the double click below imports all the same,
    // so that path does not depend on the button.
    EXPECT_FALSE(w.findChild<QPushButton*>("cmdCommand1")->isEnabled());
    EXPECT_EQ(receipt(), nullptr);
    choose(QStringLiteral("LS1.txt"));
    // An item view takes mouse events on its viewport, and visualItemRect is given in viewport
    // coordinates, so the click is sent there and not to the list widget.
    userDoubleClick(w.filFile1()->viewport(), w.filFile1()->visualItemRect(w.filFile1()->currentItem()).center());
    ASSERT_NE(receipt(), nullptr);
    EXPECT_EQ(deliveryUnits(), (QStringList{"F000001", "F000002", "F000003"}));
    // One expiry date is stored twice: abldat day first for display, abldatum year first so that
    // sorting it as text gives date order. wannein holds the test's current day, 31.03.2026, and
    // posnr counts from 001 in three digits.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT posnr || '/' || abldat || '/' || abldatum || '/' || wannein || '/' || aktiv FROM konsein ORDER BY posnr")),
              (QStringList{"001/20.04.2026/2026.04.20/2026.03.31/-1", "002/20.04.2026/2026.04.20/2026.03.31/-1",
                           "003/20.04.2026/2026.04.20/2026.03.31/-1"}));
    // Enter on a file imports it again; the receipt window shows the new file.
    choose(QStringLiteral("LS2.txt"));
    QTest::keyClick(w.filFile1(), Qt::Key_Return);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM konsein")), QStringList{"G000001"});
    EXPECT_EQ(deliveryUnits(), QStringList{"G000001"});
    EXPECT_EQ(rw<QLabel>("Lbl_LsNr")->text(), "LS2.txt");
}

// A unit number with a control character is refused with its message and nothing of it is stored;
// the file's other units are read as before. A lone CR ends the line itself, so the number never
// reaches the table whole.
TEST_P(DeliveryImport, AUnitNumberWithAControlCharacterIsRefusedAndNothingOfItStored)
{
    db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = 'E0001' WHERE blutart = 'TK'"));
    // The refused number is badHead, one control character and badTail, for example F00, a tab and
    // 002. code is the product code written into the file and bart the product it must resolve to,
    // which the message then names.
    struct Format {
        const char* supplier;
        const char* file;
        QByteArray (*build)(const QString&, const std::vector<DeliveredUnit>&);
        const char *code, *bart, *good, *badHead, *badTail;
    };
    // The three writers share one signature, so a plain function pointer can stand in the table
    // and the loop below runs the same steps for each format.
    const Format formats[] = {
        {"", "LS1.txt", &fixedPositionDeliveryFile, "42", "EK", "F000001", "F00", "002"},
        {"DRK-BLUTSPENDEDIENST NSTOB", "LS4.nst", &nstobDeliveryFile, "E0001", "TK", "N700001", "N700", "002"},
        {"KORNAU_ISBT128_V2.2", "ls2.ork", &isbtDeliveryFile, "E0001", "TK", "A999926000001", "A99992", "6000002"},
    };
    // With three formats this makes twelve runs. The zero character is among them because it would
    // end a C string early, and a number cut there could pass for a valid shorter one.
    const char16_t controls[] = {0x00, 0x09, 0x0D, 0x7F};
    for (const Format& f : formats) {
        for (const char16_t c : controls) {
            SCOPED_TRACE(testing::Message() << f.file << " " << int(c));
            settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(f.supplier));
            DeliveredUnit bad = unit(f.badHead, f.code, "A", "+", "CcDee");
            // The number is joined from QString pieces, since fromLatin1 on a single char array
            // would stop at an embedded zero and lose the tail.
            bad.knr = QString::fromLatin1(f.badHead) + QChar(c) + QString::fromLatin1(f.badTail);
            // The good unit comes first, so it is already read when the bad one is refused; it
            // must remain the one row in the table.
            file(QString::fromLatin1(f.file), f.build(QStringLiteral("LS9"), {unit(f.good, f.code, "0", "-", "ccddee"), bad}));
            openImport();
            platform::script::clearShown();
            konseinbest* r = importFile(QString::fromLatin1(f.file));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM konsein")), QStringList{QString::fromLatin1(f.good)});
            // For the other three characters the message shows a question mark in place of the
            // control character, as in F00?002. A search within the prompts is used, so further
            // messages do not fail the test.
            if (c != 0x0D) {
                EXPECT_TRUE(prompts().contains(QStringLiteral("Bei dem Blutprodukt ") + QString::fromLatin1(f.bart) +
                                               QStringLiteral(" Konserve Nr.: ") + QString::fromLatin1(f.badHead) + QLatin1Char('?') +
                                               QString::fromLatin1(f.badTail) +
                                               QStringLiteral(" enthält ein Steuerzeichen!\r\nDie Konserve wird nicht aufgenommen.")))
                    << prompts().join(QLatin1Char('|')).toStdString();
            }
            EXPECT_EQ(deliveryUnits(), QStringList{QString::fromLatin1(f.good)});
            delete r;
            delete import_;
        }
    }
}

HEMORA_DB_TEST_SUITE(DeliveryImport);

// Gives every test a receipt window already open on the units F000001 to F000003 of LS1.txt, with
// the prompts of the set-up cleared.
struct DeliveryReceipt : DeliveryTest {
    void SetUp() override
    {
        DeliveryTest::SetUp();
        // A skip in the base set-up returns from that function alone, so it has to be asked for
        // here; otherwise the import would run in a test already marked as skipped.
        if (IsSkipped()) return;
        threeUnits();
        openImport();
        importFile(QStringLiteral("LS1.txt"));
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // receipt window without checking it again.
        ASSERT_NE(receipt(), nullptr);
        platform::script::clearShown();
    }
    // A log that cannot be opened reads as empty, so a test that expects text also proves that the
    // file was written.
    QByteArray scanLog()
    {
        QFile f(platform::ProgramFile(QStringLiteral("KONSERVENNUMMER.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Sends real key events as a scanner does, ending with Return, so the field's own key handling
    // runs; setting the text directly would pass it by.
    void scan(const QString& knr)
    {
        auto* field = rw<QLineEdit>("txt_knr");
        field->setFocus();
        QTest::keyClicks(field, knr);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Lists the lines still to be received, in file position order. There is no filter on
    // compname, so open lines of other workstations appear as well.
    QStringList openRows() { return dbColumn(QStringLiteral("SELECT knr FROM konsein WHERE aktiv = -1 ORDER BY posnr")); }
};

TEST_P(DeliveryReceipt, TheDeliveryListAndMarkingByScan)
{
    EXPECT_EQ(delivery().columnCount(), 7);
    QStringList captions;
    for (int c = 0; c < delivery().columnCount(); ++c) captions << delivery().columnAt(c).caption;
    EXPECT_EQ(captions, (QStringList{"Bestell.Nr.:", "Bestell.Pos.:", "Kons.Nr.:", "Blutart", "Bezeichnung", "Ablaufdatum", "PNR"}));
    EXPECT_EQ(delivery().cell(0, QStringLiteral("Ablaufdatum")), "2026.04.20");
    // Shown as a person reads a date; the cell keeps the stored form the rows are ordered by.
    EXPECT_EQ(delivery().tableView()->model()->index(0, 5).data().toString(), "20.04.2026");
    EXPECT_EQ(delivery().cell(0, QStringLiteral("Bestell.Pos.:")), "001");
    // The dot is dropped before the search: F00000.2 becomes F000002, which stands in row 1. A hit
    // marks the row and empties the field for the next scan.
    scan(QStringLiteral("F00000.2"));
    EXPECT_EQ(delivery().selectedCount(), 1);
    EXPECT_EQ(markedRow(0), 1);
    EXPECT_EQ(rw<QLineEdit>("txt_knr")->text(), "");
    // F0.00009 becomes F000009, which is not in the delivery. The marks stay as they are, and the
    // field keeps the cleaned number for the user to see.
    scan(QStringLiteral("F0.00009"));
    EXPECT_EQ(delivery().selectedCount(), 1);
    EXPECT_EQ(rw<QLineEdit>("txt_knr")->text(), "F000009");
    rw<QLineEdit>("txt_knr")->clear();
    // Scanning a marked unit again must leave it marked; if a scan toggled the row, the count
    // would fall to 0.
    scan(QStringLiteral("F00000.2"));
    EXPECT_EQ(delivery().selectedCount(), 1);
    // The log takes the raw input with its dots, between exclamation marks, for hits and misses
    // alike.
    EXPECT_EQ(scanLog(), QByteArray("!F00000.2!\r\n!F0.00009!\r\n!F00000.2!\r\n"));
    EXPECT_EQ(prompts(), QStringList());
    rw<QPushButton>("Command4")->click();
    EXPECT_EQ(delivery().selectedCount(), 3);
}

// Rows are marked 2, 0, 1, so the received list must read F000003, F000001, F000002 and not follow
// the order of the file.
TEST_P(DeliveryReceipt, MarkedUnitsAreTakenOverInTheirMarkingOrder)
{
    mark(2);
    mark(0);
    mark(1);
    takeOver(false);  // the condition unconfirmed: nothing is taken
    EXPECT_EQ(received().rowCount(), 0);
    EXPECT_EQ(openRows().size(), 3);
    takeOver();
    EXPECT_EQ(receivedUnits(), (QStringList{"F000003", "F000001", "F000002"}));
    EXPECT_EQ(deliveryUnits(), QStringList());
    // The lines close with the save that stores their units, not before.
    EXPECT_EQ(openRows(), (QStringList{"F000001", "F000002", "F000003"}));
    // Row 1 is the unit marked second, F000001, which came from row 0 of the delivery list.
    const GridRow row = received().row(1);
    EXPECT_EQ(row.cells, (QStringList{"20.04.2026", "F000001", "A +CcD.ee-", "EK", "", " ", " ", "", "10"}));
    rw<QPushButton>("Command3")->click();
    EXPECT_FALSE(receipt()->list()->isHidden());
}

TEST_P(DeliveryReceipt, NothingMarkedOrTheDialogClosedTakesNothingOver)
{
    int asked = 0;
    // The callback plays the user in the confirmation dialog. Counting its calls shows that the
    // dialog is not opened at all while nothing is marked.
    konseinok::setUserForTest([&](konseinok&) { ++asked; });
    rw<QPushButton>("Command2")->click();
    EXPECT_EQ(asked, 0);
    mark(0);
    rw<QPushButton>("Command2")->click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(received().rowCount(), 0);
    EXPECT_EQ(openRows().size(), 3);
    konseinok::setUserForTest([&](konseinok& d) {
        EXPECT_EQ(d.windowTitle(), "Konserveneingang nach Bestellung");
        // The whole title shows beside the title bar's icon and buttons.
        EXPECT_GE(d.width(), d.fontMetrics().horizontalAdvance(d.windowTitle()) + 180);
        // The dialog must start unconfirmed every time, so that a confirmation given for one
        // delivery is not carried over to the next.
        EXPECT_FALSE(d.Check1()->isChecked()) << "the condition stood confirmed unseen";
        d.close();
    });
    rw<QPushButton>("Command2")->click();
    EXPECT_EQ(received().rowCount(), 0);
    // Nothing is marked anew here: the mark on row 0 has outlived both unconfirmed dialogs, and so
    // F000001 is taken over.
    takeOver();
    EXPECT_EQ(receivedUnits(), QStringList{"F000001"});
}

TEST_P(DeliveryReceipt, EachMarkedLineIsTakenOverFromItsOwnRow)
{
    // Two open lines of one unit, as an older import may have left them: each keeps its own data.
    for (const auto& [posnr, bgr, abldat] : {std::tuple{"004", "B +", "01.05.2026"}, std::tuple{"005", "0 -", "02.05.2026"}})
        db().execute(QStringLiteral("INSERT INTO konsein (knr, bart, posnr, bgr, abldat, abldatum, aktiv) VALUES ('F000009', 'EK', ?, ?, ?, ?, -1)"),
                     {QString::fromLatin1(posnr), QString::fromLatin1(bgr), QString::fromLatin1(abldat), QString::fromLatin1(abldat)});
    // The extra lines were inserted behind the window's back, so the list is loaded again before
    // its rows are marked.
    receipt()->setDeliveryFile(QStringLiteral("LS1.txt"));
    ASSERT_EQ(delivery().cell(4, QStringLiteral("Bestell.Pos.:")), "005");
    // Rows 0 to 2 are the imported units, row 3 is position 004 and row 4 position 005. A lookup
    // by unit number could land on 004 and bring in its B + and 01.05.2026.
    mark(4);
    takeOver(true);
    ASSERT_EQ(received().rowCount(), 1);
    EXPECT_EQ(received().row(0).cells.mid(0, 3), (QStringList{"02.05.2026", "F000009", "0 -"}));
    EXPECT_FALSE(deliveryUnits().isEmpty());
    rw<QPushButton>("Command1")->click();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT BGR FROM blutban1 WHERE KNR = 'F000009' AND AKTIV = -1")), QStringList{"0 -"});
    // The save closes the one line that was taken over, position 005; closing by unit number would
    // have closed 004 too.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT posnr FROM konsein WHERE knr = 'F000009' AND aktiv = -1")), QStringList{"004"});
}

TEST_P(DeliveryReceipt, AnExpiredUnitIsNotTakenOver)
{
    // Today is 31.03.2026: usable on its expiry day, not after.
    for (const auto& [posnr, knr, abldat] : {std::tuple{"004", "F000010", "30.03.2026"}, std::tuple{"005", "F000011", "31.03.2026"}})
        db().execute(QStringLiteral("INSERT INTO konsein (knr, bart, posnr, bgr, abldat, abldatum, aktiv) VALUES (?, 'EK', ?, 'A +', ?, ?, -1)"),
                     {QString::fromLatin1(knr), QString::fromLatin1(posnr), QString::fromLatin1(abldat), QString::fromLatin1(abldat)});
    receipt()->setDeliveryFile(QStringLiteral("LS1.txt"));
    // Rows 3 and 4 are the two added lines, which follow the three imported ones by position.
    mark(3);
    mark(4);
    takeOver();
    EXPECT_EQ(prompts(), QStringList{"Die Konserve F000010 EK ist abgelaufen (Ablaufdatum 30.03.2026) und wird nicht aufgenommen."});
    EXPECT_EQ(receivedUnits(), QStringList{"F000011"});
    EXPECT_TRUE(deliveryUnits().contains(QStringLiteral("F000010")));
}

// A line's expiry past today plus the product's shelf life (a mistyped year in the supplier's
// file) is refused as by hand: the bag is not taken in, its line stays open. The bound's day is taken.
TEST_P(DeliveryReceipt, ALineExpiringBeyondTheShelfLifeIsNotTakenOver)
{
    // Today is 31.03.2026; EK keeps 42 days: the bound is 12.05.2026.
    for (const auto& [posnr, knr, abldat] : {std::tuple{"004", "F000012", "20.04.2027"}, std::tuple{"005", "F000013", "12.05.2026"},
                                             std::tuple{"006", "F000014", "13.05.2026"}})
        db().execute(QStringLiteral("INSERT INTO konsein (knr, bart, posnr, bgr, abldat, abldatum, aktiv) VALUES (?, 'EK', ?, 'A +', ?, ?, -1)"),
                     {QString::fromLatin1(knr), QString::fromLatin1(posnr), QString::fromLatin1(abldat), QString::fromLatin1(abldat)});
    receipt()->setDeliveryFile(QStringLiteral("LS1.txt"));
    // Rows 3 to 5 are the added lines. From 31.03.2026, 30 days lead to 30.04. and the remaining
    // 12 to 12.05.2026, so F000013 lies exactly on the bound and F000014 one day past it.
    mark(3);
    mark(4);
    mark(5);
    takeOver();
    // Refusals come in marking order, and a refused line does not stop the ones after it: F000013
    // stands between the two and is taken over.
    EXPECT_EQ(prompts(), (QStringList{"Die Konserve F000012 EK hat ein Ablaufdatum nach heute + Laufzeit des Produkts (20.04.2027, "
                                      "bis 12.05.2026) und wird nicht aufgenommen. Bitte das Ablaufdatum vom Etikett prüfen.",
                                      "Die Konserve F000014 EK hat ein Ablaufdatum nach heute + Laufzeit des Produkts (13.05.2026, "
                                      "bis 12.05.2026) und wird nicht aufgenommen. Bitte das Ablaufdatum vom Etikett prüfen."}));
    EXPECT_EQ(receivedUnits(), QStringList{"F000013"});
    EXPECT_TRUE(deliveryUnits().contains(QStringLiteral("F000012")));
}

TEST_P(DeliveryReceipt, HistoryStockAndProductChecks)
{
    // Two units are put into the history table ban1old and the third into current stock. History
    // can be overruled by the user, stock cannot.
    stockUnit(QStringLiteral("F000001"), QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("2026.04.20"), QString(""), "ban1old");
    stockUnit(QStringLiteral("F000002"), QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("2026.04.20"), QString(""), "ban1old");
    stockUnit(QStringLiteral("F000003"), QStringLiteral("EK"));
    rw<QPushButton>("Command4")->click();
    // The answers are used in marking order: No leaves F000001 out, Yes takes F000002 in. F000003
    // gets a plain message, so no third answer is queued.
    platform::script::answer(platform::vbNo);
    platform::script::answer(platform::vbYes);
    takeOver();
    const QString history = QStringLiteral("Konserve ist in der\nHistorien Datenbank bereits aufgenommen! Wollen Sie diese Konserve dennoch aufnehmen?");
    EXPECT_EQ(prompts(), (QStringList{history, history, "Konserve\nBlutart = EK\nKonservennummer: F000003\nBereits vorhanden"}));
    EXPECT_EQ(receivedUnits(), QStringList{"F000002"});
    EXPECT_EQ(openRows(), (QStringList{"F000001", "F000002", "F000003"}));
    // A product the site no longer keeps: its message, the unit stays open.
    db().execute(QStringLiteral("DELETE FROM blutban1"));
    // With stock and history both empty, the earlier checks stay silent and the product check is
    // the one that speaks.
    db().execute(QStringLiteral("DELETE FROM ban1old"));
    db().execute(QStringLiteral("UPDATE blutart SET aktiv = 0 WHERE blutart = 'EK'"));
    platform::script::clearShown();
    // F000002 has moved to the received list, so row 0 is F000001 again.
    mark(0);
    takeOver();
    EXPECT_EQ(prompts(), QStringList{"Die Blutart > EK < wurde in der Tabelle der Blutprodukte nicht gefunden. Bitte überprüfen Sie diese mit HemoraAdmin!"});
    EXPECT_EQ(openRows(), (QStringList{"F000001", "F000002", "F000003"}));
    // A NULL search length gives 10.
    db().execute(QStringLiteral("UPDATE blutart SET aktiv = -1, slen = NULL, BARTTYP = 'EKT' WHERE blutart = 'EK'"));
    mark(0);
    takeOver();
    // Row 0 of the received list still holds F000002 from the first take-over; the new unit is row
    // 1.
    EXPECT_EQ(received().cell(1, QStringLiteral("Suchlänge")), "10");
    EXPECT_EQ(received().cell(1, QStringLiteral("BartTyp")), "EKT");
}

TEST_P(DeliveryReceipt, SapMaterialNumbers)
{
    // These settings are made before the receipt window is created, which is why the window from
    // the set-up is deleted and the file imported again below.
    settings::setInteger(QStringLiteral("SAPMAT_GET_SAPMATNR"), 2);
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    settings::setText(QStringLiteral("SAPMAT_LD_INSTNR"), QStringLiteral("100"));
    // The number is found in two steps: institution 100 leads to the supplier number L100, and
    // L100 together with product EK leads to M-EK in the table filled next.
    db().execute(QStringLiteral("UPDATE inst SET SAPMAT_LIEFERANTNR = 'L100' WHERE INSTNR = '100'"));
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"}, {"EK", "L100", "M-EK", -1});
    lookupServices().SAPMATNRDialog = &frmSAPMATNR::ask;
    delete receipt();
    importFile(QStringLiteral("LS1.txt"));
    platform::script::clearShown();
    EXPECT_EQ(rw<QComboBox>("cmbLieferant")->currentText(), "Blutspende Nord |100");
    // A number found for the supplier.
    mark(0);
    takeOver();
    EXPECT_EQ(received().cell(0, QStringLiteral("SAPMATNR")), "M-EK");
    EXPECT_EQ(received().cell(0, QStringLiteral("Hersteller")), "100");
    EXPECT_EQ(prompts(), QStringList());
    // No number for another supplier: the messages and the dialog, cancelled; then one typed.
    rw<QComboBox>("cmbLieferant")->setCurrentIndex(1);
    int dialogs = 0;
    frmSAPMATNR::setUserForTest([&](frmSAPMATNR& d) {
        ++dialogs;
        EXPECT_EQ(d.lInfo()->text(), "Produkt: EK - KNR: F000002");
        d.pbAbbr()->click();
    });
    // F000001 has left the delivery list, so row 0 is now F000002, the unit named in the dialog.
    mark(0);
    takeOver();
    const QString none = QStringLiteral("Von diesem Lieferanten kann für Produkt: EK - KNR: F000002 keine SAP-Materialnummer bestimmt werden, "
                                        "bitte manuell eingeben oder in HemoraAdmin eine SAP-Materialnummer anlegen !!");
    EXPECT_EQ(prompts(), (QStringList{none, "Produkt: EK - KNR: F000002  wird nicht aufgenommen da keine SAPMaterialNr eingegeben wurde !!!!!!!"}));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(receivedUnits(), QStringList{"F000001"});
    // A unit the history check refused still asks for its number, and stays refused.
    stockUnit(QStringLiteral("F000002"), QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("2026.04.20"), QString(""), "ban1old");
    platform::script::clearShown();
    // Answers the history question with No. The dialog count still rises to 2 below, although the
    // number typed there cannot bring the unit in.
    platform::script::answer(platform::vbNo);
    frmSAPMATNR::setUserForTest([&](frmSAPMATNR& d) {
        ++dialogs;
        d.cmbSAPMATNR()->setEditText(QStringLiteral("M-TIPP"));
        d.pbSpeichern()->click();
    });
    mark(0);
    takeOver();
    EXPECT_EQ(dialogs, 2);
    EXPECT_EQ(prompts().size(), 2);
    EXPECT_EQ(receivedUnits(), QStringList{"F000001"});
    db().execute(QStringLiteral("DELETE FROM ban1old"));
    // The history entry is gone and the callback is still set, so the same unit is asked for once
    // more and now comes in with M-TIPP.
    mark(0);
    takeOver();
    EXPECT_EQ(received().cell(1, QStringLiteral("SAPMATNR")), "M-TIPP");
    // The dialog hook sits in a shared service, so it is taken out again for the tests that
    // follow.
    lookupServices().SAPMATNRDialog = nullptr;
}

TEST_P(DeliveryReceipt, TheSupplierIsTheEntryWithTheConfiguredNumber)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    db().execute(QStringLiteral("DELETE FROM inst"));
    supplier("Zentrale", "123", 1, -1);
    supplier("Klein", "12", 2, -1);
    // The configured number is compared as a whole after trimming: 12 must not pick 123, and 1,
    // the start of both, picks neither. An unknown or empty number leaves the choice blank instead
    // of falling back to the first entry.
    for (const auto& [preset, chosen] : std::vector<std::pair<QString, QString>>{
             {"12", "Klein |12"}, {"123 ", "Zentrale |123"}, {"1", ""}, {"", ""}}) {
        settings::setText(QStringLiteral("SAPMAT_LD_INSTNR"), preset);
        // The supplier is preset when the window is created, so each setting needs a new receipt
        // window.
        delete receipt();
        importFile(QStringLiteral("LS1.txt"));
        EXPECT_EQ(rw<QComboBox>("cmbLieferant")->currentText(), chosen) << preset.toStdString();
    }
    EXPECT_EQ(rw<QComboBox>("cmbLieferant")->count(), 2);
}

TEST_P(DeliveryReceipt, SavingWithTheDeliveryNoteNumber)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    delete receipt();
    importFile(QStringLiteral("LS1.txt"));
    platform::script::clearShown();
    auto* lsnr = rw<QLineEdit>("txtLSNR");
    EXPECT_FALSE(lsnr->isHidden());
    // The first take-over fills the empty field with the number from the file, LS00001. After the
    // user has typed TIPP-7, the second take-over must not overwrite it.
    mark(0);
    takeOver();
    EXPECT_EQ(lsnr->text(), "LS00001");
    lsnr->setText(QStringLiteral("TIPP-7"));
    mark(0);
    takeOver();
    EXPECT_EQ(lsnr->text(), "TIPP-7");
    // An empty number stops the save before anything is written: blutban1 stays empty and the
    // window stays open, so the user can type the number and save again.
    lsnr->clear();
    rw<QPushButton>("Command1")->click();
    EXPECT_EQ(prompts(), QStringList{"Sie müssen eine Lieferscheinnummer eingeben"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKOnly | platform::vbCritical);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    ASSERT_NE(receipt(), nullptr);
    lsnr->setText(QStringLiteral("LS-GETIPPT"));
    rw<QPushButton>("Command1")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(receipt(), nullptr);
    // Both units get the number that stands in the field at the save, not the one from the file.
    // WANNEIN_LS is date and time joined without a separator, 2026.03.31 and 10:15:00.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '/' || LIEFERSCHEIN_NR || '/' || WANNEIN_LS FROM blutban1 ORDER BY KNR")),
              (QStringList{"F000001/LS-GETIPPT/2026.03.3110:15:00", "F000002/LS-GETIPPT/2026.03.3110:15:00"}));
    // The stored units' lines closed with them.
    EXPECT_EQ(openRows(), QStringList{"F000003"});
    EXPECT_TRUE(import_->findChild<QPushButton*>("cmdCommand1")->isEnabled());
}

TEST_P(DeliveryReceipt, SavingWithoutUnitsAndClosingWithoutSaving)
{
    // With nothing taken over, the save just closes the window; it asks nothing and stores
    // nothing.
    rw<QPushButton>("Command1")->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(receipt(), nullptr);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    importFile(QStringLiteral("LS1.txt"));
    mark(0);
    takeOver();
    // Closing drops the received list, although a unit had already been taken over into it.
    receipt()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(receipt(), nullptr);
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    // Not stored: the unit's line stays open for the next receipt.
    EXPECT_EQ(openRows(), (QStringList{"F000001", "F000002", "F000003"}));
}

// Two deliveries received at once: another workstation's import replaces its own lines only, so
// the lines marked here are taken over and the other's stay open beside them. A marked line this
// workstation's own next import replaced is named, never passed over.
TEST_P(DeliveryReceipt, AnImportOnAnotherWorkstationKeepsTheLinesMarkedHere)
{
    mark(0);
    mark(1);
    // gWorkstation is a global that decides whose lines an import deletes and which name it
    // writes, so it is switched for the other import and restored before this window goes on.
    const QString here = gWorkstation;
    db::Database other = openAnother();
    gWorkstation = QStringLiteral("WS-ANDERER");
    // Delete and write run in one transaction on the second connection, under the other
    // workstation's name. F000001 to F000003 carry this workstation's name and must survive the
    // delete.
    other.transaction([&] {
        Module5::delete_tabelle(QStringLiteral("KonsEin"), other);
        Module5::write_to_konsein(QStringLiteral("G000001"), QStringLiteral("0 -"), QStringLiteral("20.04.2026"), QString(),
                                  QStringLiteral("LS9"), QStringLiteral("LS9.txt"), QString(), QStringLiteral("EK"), QStringLiteral("EK"),
                                  QStringLiteral(" 1"), QString(), other);
    });
    gWorkstation = here;
    takeOver();
    EXPECT_EQ(receivedUnits(), (QStringList{"F000001", "F000002"}));
    EXPECT_EQ(prompts(), QStringList{});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '/' || compname FROM konsein WHERE aktiv = -1 ORDER BY knr")),
              (QStringList{"F000001/" + here, "F000002/" + here, "F000003/" + here, "G000001/WS-ANDERER"}));

    // This workstation's own next import replaces its lines: the one still marked is named.
    for (int r = 0; r < delivery().rowCount(); ++r)
        if (delivery().cell(r, QStringLiteral("Kons.Nr.:")) == QLatin1String("F000003")) mark(r);
    // Deleting this workstation's lines is the first step of a new import and is enough here. The
    // open window still shows F000003, now without a row behind it in the table.
    db().transaction([&] { Module5::delete_tabelle(QStringLiteral("KonsEin"), db()); });
    platform::script::clearShown();
    takeOver();
    EXPECT_EQ(prompts(), QStringList{"Lieferdatei-Zeile F000003 EK Pos. 003 nicht mehr offen"});
    EXPECT_EQ(openRows(), QStringList{"G000001"});
}

// Another workstation took a marked unit in from its line meanwhile: this save finds it in stock,
// stores the other, and names the line it no longer found open.
TEST_P(DeliveryReceipt, AMarkedLineClosedMeanwhileIsNamed)
{
    mark(0);
    mark(1);
    takeOver();
    ASSERT_EQ(receivedUnits(), (QStringList{"F000001", "F000002"}));
    // As set-up: the other workstation's own receipt is not what is asked here.
    db::Database other = openAnother();
    // The unit is written straight into stock over a second connection, after this window took it
    // over and before it saves; the check at take-over could not have seen it.
    other.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, ABLDATUM, stat, AKTIV) "
                                 "VALUES ('EKF000001x', 'F000001', 'EK', 'A +', '2026.04.20', '20.04.2026', '', -1)"));
    other.execute(QStringLiteral("UPDATE konsein SET aktiv = 0 WHERE knr = 'F000001'"));
    other.close();
    platform::script::clearShown();
    // The save checks again: F000001 is reported as in stock and is not stored, its line is
    // reported as closed with position 001, and F000002 is still saved.
    rw<QPushButton>("Command1")->click();
    EXPECT_EQ(prompts(), (QStringList{"Konserve\nBlutart = EK\nKonservennummer: F000001\nBereits vorhanden",
                                      "Lieferdatei-Zeile nicht mehr offen:\r\nKonserve F000001 EK (Position 001)"}));
    // A count of 1 is the row of the other workstation; a second row would mean that the bag had
    // been received twice.
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'F000001'")), 1);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("KNR = 'F000002' AND AKTIV = -1")), 1);
    EXPECT_EQ(openRows(), QStringList{"F000003"});
}

HEMORA_DB_TEST_SUITE(DeliveryReceipt);

}  // namespace
}  // namespace hemora::test
