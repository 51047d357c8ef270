// The list of day numbers (both sources, NULL first values, deactivated rows) and the fee note of a
// blood-group determination (selection, the date cut, the printer by BEFUNDDRUCKER, a second
// opening for another patient), driven by object name.
#include "controls/UserActions.h"
#include "core/Clock.h"
#include "core/CommonTables.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "data/WriterTables.h"
#include "patients/PrintListWindows.h"
#include "platform/Platform.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"
#include "support/DbFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace hemora::test {
namespace {

// Drives the day-number list and the fee note through a real main window and a test database.
// SetUp fills the globals, the fixed clock, the printer settings and a recording printer system,
// registers the two windows and only then builds the main window; TearDown closes the windows
// before taking those parts away again. The tests insert rows with SQL, open a window by its menu
// item or its opening function, work the controls, and compare grid text, labels and recorded
// print jobs. The error desk is a singleton, so it is reset for each test and its count is checked
// at the end.
struct PrintListWindows : DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::addCommonTables(c);
        schema::addWriterTables(c);
        schema::addReportTables(c);
    }
    void SetUp() override
    {
        // The base fixture goes first because the database values copied into the globals below
        // come from it. A skip raised there only leaves the base function, hence the test for it
        // before going on.
        DbTest::SetUp();
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        Module10::syspara_defaults();
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gWorkstation = QStringLiteral("PC07");
        gInstName = QStringLiteral("Klinikum Nord");
        gDeptName = QStringLiteral("Blutdepot");
        gUserDisplayName = QStringLiteral("Dr. Berger");
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
        // The fixed day, 5 March 2024, ties the parts together: the date field opens with
        // 05.03.2024, and the rows seeded as 2024.03.05 are the rows of today.
        clock::setForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)); });
        // Numbers 1 and 3 are named here and number 2 is not. The fee-note test uses this gap:
        // BEFUNDDRUCKER 3 prints on Laser3, while 0 and 2 both end on Laser1.
        settings::setText(QStringLiteral("PRINTER_NAME_1"), QStringLiteral("Laser1"));
        settings::setText(QStringLiteral("PRINTER_NAME_3"), QStringLiteral("Laser3"));
        // The fixture shares ownership with the printer system, so a test can read the recorded
        // jobs from the same object that the windows print to.
        printers = std::make_shared<reports::RecordingPrinters>(
            QList<reports::InstalledPrinter>{{QStringLiteral("Laser1"), QStringLiteral("winspool"), QStringLiteral("NE01:")},
                                             {QStringLiteral("Laser3"), QStringLiteral("winspool"), QStringLiteral("NE03:")}});
        reports::setPrinterSystem(printers);
        platform::script::begin();
        screens::resetRegistry();
        registerPrintListWindows();
        menus::resetMenuService();
        main = std::make_unique<MDIForm1>();
        main->show();
    }
    void TearDown() override
    {
        for (const QString& n : {frmLiTagNr::Name, frmHonorarnote::Name})
            if (QWidget* s = screens::instance(n)) {
                // A screen shown inside the main window has an MDI frame as its parent; the frame
                // is closed then, so that no empty one is left behind. A screen without a frame is
                // closed itself.
                if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                else s->close();
            }
        // No event loop runs here, so deletions that the closing put off with deleteLater are
        // carried out by hand while the main window still exists.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // GoogleTest calls TearDown after a skipped SetUp too. The pointer is null in that case,
        // which reset() accepts.
        main.reset();
        menus::resetMenuService();
        screens::resetRegistry();
        platform::script::end();
        reports::setPrinterSystem(nullptr);
        clock::setForTest({});
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        DbTest::TearDown();
    }
    // Looks a control up by object name on an open screen. The result is null when the screen is
    // not open, or when it has no child of type T with that name.
    template <class T = QWidget>
    T* w(const QString& screen, const char* name)
    {
        QWidget* s = screens::instance(screen);
        return s ? s->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    QStringList gridRows()
    {
        // Joins the six cells of a row with bars, so an empty cell stays visible in the
        // comparison: a row without a number reads "|P1|0001|...".
        auto* g = w<DataGrid>(frmLiTagNr::Name, "grLiTagNr");
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c) cells << g->cell(r, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    void bgrRow(const QString& pnr, const QString& auf, const QVariant& bgr, const QVariant& wann, int aktiv = -1)
    {
        // The values are bound, so an invalid QVariant for the time is stored as NULL. The default
        // of -1 marks an active row, 0 a deactivated one.
        db().execute(QStringLiteral("INSERT INTO patbgr_a (pnr, aufnahme, bgr, wanncode1, aktiv) VALUES (?, ?, ?, ?, ?)"),
                     {pnr, auf, bgr, wann, aktiv});
    }
    frmHonorarnote* openNote(const QString& pnr, const QString& name)
    {
        // The surname gets three trailing blanks, as from a padded column; the label test expects
        // them gone. First name and birth date are the same for any patient number passed in.
        honorarnoteOeffnen({pnr, name + QStringLiteral("   "), QStringLiteral("Anna"), QStringLiteral("07.03.1950"),
                            QStringLiteral("PATIENTEN-BGR"), QRect(10, 20, 600, 400)});
        auto* note = dynamic_cast<frmHonorarnote*>(screens::instance(frmHonorarnote::Name));
        if (!note) return nullptr;
        // The list fills on the timer's first tick.
        EXPECT_TRUE(note->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        // The tick is called directly instead of waiting for the event loop. It must also stop the
        // timer, or the list would be filled again and again.
        note->Timer1_Timer();
        EXPECT_FALSE(note->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
        return note;
    }

    std::shared_ptr<reports::RecordingPrinters> printers;
    std::unique_ptr<MDIForm1> main;
};

TEST_P(PrintListWindows, DayNumbersOfTheDayFromEitherSource)
{
    const char* cols = "(pnr, aufnahme, name, vorname, gebdat, anfdat, lfdnr, tagesnumme, aktiv)";
    // P2 is inserted before P1, so the expected order P1, P2 can only come from sorting, with the
    // NULL day number first. The padded 'T2  ' has to appear as T2.
    db().execute(QStringLiteral("INSERT INTO bgr_az ") + QString::fromLatin1(cols) +
                 QStringLiteral(" VALUES ('P2', '0002', 'Gruber', 'Berta', '01.01.1960', '2024.03.05', 2, 'T2  ', 0), "
                                "('P1', '0001', 'Huber', 'Anna', '07.03.1950', '2024.03.05', 1, NULL, -1), "
                                "('P3', '0003', 'Moser', 'Carl', '02.02.1970', '2024.03.04', 3, 'T3', -1)"));
    // The running number is text here. P2 has neither that nor a first name, yet stays second,
    // because T1 and T2 decide the order and not the empty number shown.
    db().execute(QStringLiteral("INSERT INTO bgr_arbeitsplatzliste ") + QString::fromLatin1(cols) +
                 QStringLiteral(" VALUES ('P1', '0001', 'Huber', 'Anna', '07.03.1950', '2024.03.05', 'L9', 'T1', -1), "
                                "('P2', '0002', 'Gruber', NULL, '01.01.1960', '2024.03.05', NULL, 'T2', 0)"));
    QAction* item = menus::item(QStringLiteral("mnuLiTagNr"), main.get());
    ASSERT_NE(item, nullptr);
    // Set by hand, so the test does not depend on the state in which the menu starts.
    item->setVisible(true);
    item->setEnabled(true);
    item->trigger();
    ASSERT_NE(screens::instance(frmLiTagNr::Name), nullptr);
    EXPECT_EQ(screens::instance(frmLiTagNr::Name)->windowTitle(), QStringLiteral("Liste Tagesnummern"));
    EXPECT_EQ(w<QLineEdit>(frmLiTagNr::Name, "txtDatum")->text(), QStringLiteral("05.03.2024"));
    EXPECT_TRUE(item->isEnabled());
    auto* start = w<QPushButton>(frmLiTagNr::Name, "pbStart");

    struct Case {
        short source;
        const char* datum;
        QStringList rows;
    };
    // Source 1 reads bgr_az and source 2 bgr_arbeitsplatzliste; 0 and 3 give an empty list. So
    // does 5.3.2024, although it names the same day as the first case without the leading zeros.
    const std::vector<Case> cases = {
        // The day's rows by day number, deactivated ones too; a NULL day number shows an empty cell.
        {1, "05.03.2024", {"|P1|0001|Huber|Anna|07.03.1950", "T2|P2|0002|Gruber|Berta|01.01.1960"}},
        // The work-place list shows its running numbers, still in the order of the day numbers.
        {2, "05.03.2024", {"L9|P1|0001|Huber|Anna|07.03.1950", "|P2|0002|Gruber||01.01.1960"}},
        {1, "04.03.2024", {"T3|P3|0003|Moser|Carl|02.02.1970"}},
        {1, "5.3.2024", {}},
        {0, "05.03.2024", {}},
        {3, "05.03.2024", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.source).arg(QString::fromLatin1(c.datum)).toStdString());
        // The window stays open through all cases, so the click itself must read the setting and
        // drop the old rows: the fourth case expects none right after the third has shown one.
        settings::setInteger(QStringLiteral("SHOW_LISTE_TAGESNUMMERN"), c.source);
        w<QLineEdit>(frmLiTagNr::Name, "txtDatum")->setText(QString::fromLatin1(c.datum));
        start->click();
        EXPECT_EQ(gridRows(), c.rows);
        EXPECT_TRUE(start->isEnabled());
    }
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_EQ(printers->jobs().size(), 0);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(PrintListWindows, FeeNoteOfTheSelectedDetermination)
{
    // The time column holds date and time without a gap: 2020.09.30 followed by 14:05:11. The rows
    // go in out of order, and a single blank stands for a missing time.
    bgrRow(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("0 Rh neg"), QStringLiteral("2020.09.3014:05:11"));
    bgrRow(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("A Rh pos"), QStringLiteral(" "));
    bgrRow(QStringLiteral("P1"), QStringLiteral("0003"), QStringLiteral("ALT"), QStringLiteral("2019.01.0100:00:00"), 0);
    bgrRow(QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("B Rh pos"), QVariant());

    frmHonorarnote* note = openNote(QStringLiteral("P1"), QStringLiteral("O'Brien"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->windowTitle(), QStringLiteral("Hemora Honorarnote"));
    EXPECT_EQ(w<QLabel>(frmHonorarnote::Name, "lName")->text(), QStringLiteral("O'Brien Anna"));
    EXPECT_EQ(w<QLabel>(frmHonorarnote::Name, "lPNR")->text(), QStringLiteral("P1"));
    auto* list = w<ListView>(frmHonorarnote::Name, "ListView1");
    // Of the four rows, 0003 falls out as deactivated and the last one as belonging to P2.
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->itemText(0), QStringLiteral("0001"));
    EXPECT_EQ(list->itemText(1), QStringLiteral("0002"));
    EXPECT_EQ(list->subItem(1, 1), QStringLiteral("2020.09.3014:05:11"));

    // No selection: the message, nothing printed.
    auto* start = w<QPushButton>(frmHonorarnote::Name, "pbStart");
    EXPECT_EQ(start->text(), QStringLiteral("Start &Ausgabe"));
    list->setSelectedRow(-1);
    start->click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Keine BGR-Bestimmung ausgewählt !")});
    // Masked, so further button flags beside the information icon do not matter.
    EXPECT_EQ(platform::script::shown().last().buttons & platform::vbInformation, platform::vbInformation);
    EXPECT_EQ(printers->jobs().size(), 0);

    struct Case {
        int row;
        short befunddrucker;
        const char* printer;
        const char* datum;
        const char* bgr;
    };
    // The row counts in the sorted list, so row 1 is admission 0002 with its date, and row 0 is
    // 0001 with none.
    const std::vector<Case> cases = {
        {1, 0, "Laser1", "2020.09.30", "0 Rh neg"},
        {0, 3, "Laser3", "", "A Rh pos"},
        {1, 2, "Laser1", "2020.09.30", "0 Rh neg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Emptied in each round, so that exactly one job per click can be required.
        printers->clear();
        settings::setInteger(QStringLiteral("BEFUNDDRUCKER"), c.befunddrucker);
        userClickItem(*list, c.row);
        start->click();
        ASSERT_EQ(printers->jobs().size(), 1);
        const reports::PrintJob& job = printers->jobs()[0];
        EXPECT_EQ(job.document, QStringLiteral("honorarnote.rpt"));
        EXPECT_EQ(job.printer, QString::fromLatin1(c.printer));
        const QString text = job.text.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QStringLiteral("O'Brien, Anna"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.bgr)));
        // The caption handed over on opening must not get into the printed note, nor may the time
        // of day, which the list does show.
        EXPECT_FALSE(text.contains(QStringLiteral("PATIENTEN-BGR")));
        EXPECT_FALSE(text.contains(QStringLiteral("14:05:11")));
        // Every text contains the empty string, so the check would say nothing for a row without a
        // date.
        if (QByteArray(c.datum).size()) {
            EXPECT_TRUE(text.contains(QString::fromLatin1(c.datum)));
        }
        EXPECT_TRUE(text.contains(QStringLiteral("Klinikum Nord")));
        EXPECT_TRUE(text.contains(QStringLiteral("Dr. Berger")));
        EXPECT_TRUE(start->isEnabled());
        // Printing leaves the list as it was.
        EXPECT_EQ(list->rowCount(), 2);
    }

    // A second opening for another patient lists only that patient's determinations.
    frmHonorarnote* again = openNote(QStringLiteral("P2"), QStringLiteral("Gruber"));
    // The open window is used again, not replaced, which also keeps the list pointer taken above
    // valid.
    EXPECT_EQ(again, note);
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->subItem(0, 2), QStringLiteral("B Rh pos"));
    EXPECT_EQ(list->subItem(0, 1), QString());
    EXPECT_EQ(w<QLabel>(frmHonorarnote::Name, "lName")->text(), QStringLiteral("Gruber Anna"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(PrintListWindows);

}  // namespace
}  // namespace hemora::test
