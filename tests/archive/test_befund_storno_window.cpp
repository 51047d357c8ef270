// The window that lists a patient's findings in the association's archive, opens one as a PDF and
// cancels one: a real window on the offscreen platform whose timers the test ticks, against the
// cancel program's stand-in that answers through the request row and leaves its files in the
// workstation folder; pauses counted and shortened, message boxes scripted.
#include "StornoProgramFixture.h"
#include "UnitDocsFixture.h"
#include "archive/StornoAnswerFile.h"
#include "archive/frmLindgauBefundStorno.h"
#include "core/ScreenRegistry.h"
#include "core/HemoraError.h"
#include "data/LookupServices.h"
#include "platform/PlatformPrintWait.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace hemora::test {
namespace {

const QString kAz = QStringLiteral("KH000001    0000AB12");

struct BefundStornoWindow : UnitDocsTest {
    void SetUp() override
    {
        UnitDocsTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(program.install(isServer() ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"),
                                    isServer() ? dbConnect().mid(5) : dbName(), platform::ProgramFolder()));
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
        settings::setText(QStringLiteral("WIN7APP_PATH"), program.folder.path());
        // Three tries with a wait of one millisecond keep the unanswered case short.
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 3);
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
        // Runs inside the window's own wait, so the reply arrives at an exact pause and not after
        // some elapsed time. The count starts at 1, so an answerAt of -1 is never reached.
        platform::setPauseObserverForTest([this](int) {
            if (++pauses == answerAt) program.answer();
        });
        registerBefundStornoWindow();
        // P1 has a case number in its 20-character stored form. The kisnr of P2 is blanks, which
        // has to be treated as no case number.
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"P10001", "P1", "0001", kAz, -1});
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {"P10002", "P1", "0002", "   ", -1});
        at(0);
    }
    // GoogleTest calls TearDown after a skipped or failed SetUp too, hence the null test on the
    // window. The window goes first, while the database and the services it may use still exist.
    void TearDown() override
    {
        if (QWidget* w = screens::instance(frmLindgauBefundStorno::Name)) w->close();
        // close() alone may leave the deletion as a posted event. It is delivered here because no
        // event loop is running to do it.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        screens::unregisterScreen(frmLindgauBefundStorno::Name);
        lookupServices().openLindgauBefundStorno = nullptr;
        // The observer captures the fixture, so it must not outlive the test.
        platform::setPauseObserverForTest(nullptr);
        UnitDocsTest::TearDown();
    }
    // Freezes the clock s seconds after 10:15:00 on 31 March 2026. At s = 5 a request for P1 gets
    // the id CHKP120260331101505WS7.
    void at(int s)
    {
        clock::setForTest([s] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)).addSecs(s); });
    }
    // The stand-in's next answer ("" none) given at the caller's pause `n`.
    void answer(const QString& bgrok, int n = 1, const QStringList& lines = {}, const QString& remark = QString())
    {
        program.script(bgrok, remark, lines);
        // Counting restarts here, so n refers to pauses after this call. It therefore has to
        // precede the action that sends the request.
        pauses = 0;
        answerAt = bgrok.isEmpty() ? -1 : n;
    }
    frmLindgauBefundStorno* open(const QString& pnr = QStringLiteral("P1"))
    {
        // Goes through the service hook that other screens would use, so the registration is
        // tested along with the window. The static_cast below holds because the screen is looked
        // up by this class's own Name.
        lookupServices().openLindgauBefundStorno(QStringLiteral("Huber Eva 14.07.1980"), pnr, QRect(20, 30, 700, 450));
        return static_cast<frmLindgauBefundStorno*>(screens::instance(frmLindgauBefundStorno::Name));
    }
    // Opened and listed with these lines.
    frmLindgauBefundStorno* listed(const QStringList& lines)
    {
        answer(QStringLiteral("JA"), 1, lines);
        frmLindgauBefundStorno* w = open();
        // Calls the handler directly instead of waiting for the timer; the list is loaded when it
        // returns.
        w->Timer2_Timer();
        // Drops dialogs from opening and loading, so shown() later holds just what the test itself
        // caused.
        platform::script::clearShown();
        return w;
    }
    // A wrong name or type yields null, and the callers use the result unchecked. The object names
    // of the window are therefore part of what these tests fix.
    template <class T>
    T* child(frmLindgauBefundStorno* w, const char* name) { return w->findChild<T*>(QString::fromLatin1(name)); }
    // Lists parents before their children, collapsed nodes included: the root, then a document
    // followed by its AZ and DokID nodes.
    QStringList tree(frmLindgauBefundStorno* w)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(child<QTreeWidget>(w, "tvBefunde")); *it; ++it) out << (*it)->text(0);
        return out;
    }
    // Matches the full text. Without a match the previous selection stays, and among equal texts
    // the last one wins.
    void select(frmLindgauBefundStorno* w, const QString& text)
    {
        for (QTreeWidgetItemIterator it(child<QTreeWidget>(w, "tvBefunde")); *it; ++it)
            if ((*it)->text(0) == text) child<QTreeWidget>(w, "tvBefunde")->setCurrentItem(*it);
    }
    // A real click, which Qt ignores on a disabled button, so a press that has an effect also
    // shows that the button was enabled.
    void press(frmLindgauBefundStorno* w, const char* button) { QTest::mouseClick(child<QPushButton>(w, button), Qt::LeftButton); }
    // Flattens a dialog to prompt|title|buttons, so text, caption and button value are compared in
    // one string and in the order shown.
    QStringList shown()
    {
        QStringList out;
        for (const platform::ShownDialog& d : platform::script::shown())
            out << d.prompt + QLatin1Char('|') + d.title + QLatin1Char('|') + QString::number(d.buttons);
        return out;
    }
    QStringList requestRows() { return column(QStringLiteral("SELECT BefundId, AZ FROM LINDGAUBefundKommunikation ORDER BY BefundId")); }
    // Delivers the pending deletion first; otherwise a window already closed could still be found
    // in the registry.
    bool isOpen()
    {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screens::instance(frmLindgauBefundStorno::Name) != nullptr;
    }
    QString home(const QString& file) { return platform::ProgramFolder() + QLatin1Char('/') + file; }

    StornoProgram program;
    int pauses = 0;
    int answerAt = -1;
};

TEST_P(BefundStornoWindow, OpenedOverTheOpenerWithItsPatientAndTimers)
{
    frmLindgauBefundStorno* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Befunde im Korvadoc stornieren");
    EXPECT_EQ(w->geometry(), QRect(20, 30, 700, 450));
    EXPECT_EQ(child<QLabel>(w, "lPatient")->text(), "Huber Eva 14.07.1980");
    EXPECT_EQ(child<QLabel>(w, "lPNR")->text(), "P1");
    EXPECT_TRUE(child<QTimer>(w, "Timer1")->isActive());
    EXPECT_TRUE(child<QTimer>(w, "Timer2")->isActive());
    // The tree: the window's height less 800 twips, its width less the button and 500 twips; the
    // buttons 150 twips right of it.
    const auto* tv = child<QTreeWidget>(w, "tvBefunde");
    // At 15 twips to a pixel, 800 twips are 53 pixels and 500 are 33, both rounded down. With a
    // button 129 pixels wide the tree is 700 - 129 - 33 = 538 wide.
    EXPECT_EQ(tv->height(), 450 - 53);
    EXPECT_EQ(tv->width(), 700 - 129 - 33);
    // 150 twips make the 10 pixels between the tree and the buttons.
    EXPECT_EQ(child<QPushButton>(w, "pbShow")->x(), tv->x() + tv->width() + 10);
    EXPECT_EQ(child<QPushButton>(w, "pbBefundStorno")->x(), tv->x() + tv->width() + 10);
    EXPECT_EQ(tree(w), QStringList{"BGR-Befunde"});
    EXPECT_TRUE(tv->topLevelItem(0)->isExpanded());
    // linfo blinks with Timer1.
    EXPECT_TRUE(child<QLabel>(w, "linfo")->isVisible());
    // One tick called by hand is enough to see the label change from visible to hidden.
    w->Timer1_Timer();
    EXPECT_FALSE(child<QLabel>(w, "linfo")->isVisible());
}

// Walks the load through the possible outcomes. Just JA leaves a usable window; otherwise the tree
// ends up empty, without even its root, and both buttons are disabled. In every case the info
// label is hidden and both timers stop, so the load is not repeated.
TEST_P(BefundStornoWindow, LoadingTheListAsScenarios)
{
    const QString noAnswer = QStringLiteral("Keine Rückmeldung von Korvadoc !! Keine Korvadoc-Stornierung möglich |Befunde im Korvadoc stornieren|16");
    const struct {
        const char* name;
        int lindgau;
        const char* pnr;
        const char* bgrok;  // "" never answers
        int answerAt;
        QStringList dialogs;
        int pauses;
        QStringList tree;   // after the load
        bool enabled;
    } cases[] = {
        {"archive off", 0, "P1", "", -1, {}, 0, {}, false},
        {"no case number", 1, "P2", "", -1, {"Ohne AZ ist keine Korvadoc Abfrage möglich!|Korvadoc|16", noAnswer}, 2, {}, false},
        {"no answer in time", 1, "P1", "", -1, {noAnswer}, 4, {}, false},
        {"NEIN", 1, "P1", "NEIN", 2, {"Patient gesperrt Keine Korvadoc-Stornierung möglich |Befunde im Korvadoc stornieren|16"}, 2, {}, false},
        {"NODATA", 1, "P1", "NODATA", 3,
         {"Keine Daten im Korvadoc vorhanden !! Keine Korvadoc-Stornierung möglich  |Befunde im Korvadoc stornieren|16"}, 3, {}, false},
        {"JA, empty list", 1, "P1", "JA", 1, {}, 1, {"BGR-Befunde"}, true},
        {"an unknown answer", 1, "P1", "FEHLER", 1,
         {"Unbekannte Rückmeldung von Korvadoc: FEHLER !! Keine Korvadoc-Stornierung möglich |Befunde im Korvadoc stornieren|16"}, 1, {}, false},
    };
    int s = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A second of its own per case gives each request its own id, as rows of earlier cases
        // stay in the table.
        at(s++);
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), short(c.lindgau));
        // The remark ends in two blanks, but the NEIN message has a single blank after it, so the
        // window trims it. The other cases get the same remark and must not show it.
        answer(QString::fromLatin1(c.bgrok), c.answerAt, {}, QStringLiteral("Patient gesperrt  "));
        const int rowsBefore = count(QStringLiteral("LINDGAUBefundKommunikation"));
        frmLindgauBefundStorno* w = open(QString::fromLatin1(c.pnr));
        platform::script::clearShown();
        w->Timer2_Timer();
        EXPECT_EQ(shown(), c.dialogs);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(tree(w), c.tree);
        EXPECT_EQ(child<QPushButton>(w, "pbShow")->isEnabled(), c.enabled);
        EXPECT_EQ(child<QPushButton>(w, "pbBefundStorno")->isEnabled(), c.enabled);
        EXPECT_FALSE(child<QLabel>(w, "linfo")->isVisible());
        EXPECT_FALSE(child<QTimer>(w, "Timer1")->isActive());
        EXPECT_FALSE(child<QTimer>(w, "Timer2")->isActive());
        // s was already advanced, so s - 1 is the second of this case, padded to two digits: the
        // second case expects CHKP220260331101501WS7.
        const QString id = QStringLiteral("CHK") + QString::fromLatin1(c.pnr) + QStringLiteral("202603311015%1WS7").arg(s - 1, 2, 10, QLatin1Char('0'));
        // With the archive switched off nothing may leave the window: no request row, no program
        // start and no id.
        if (c.lindgau == 0) {
            EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation")), rowsBefore);
            EXPECT_TRUE(program.starts().isEmpty());
            EXPECT_EQ(w->requestId(), "");
        } else {
            // The request row holds the stored case number; the program gets the compact one.
            const QString az = QString::fromLatin1(c.pnr) == QLatin1String("P2") ? QString() : kAz;
            EXPECT_EQ(column(QStringLiteral("SELECT AZ FROM LINDGAUBefundKommunikation WHERE BefundId = ?"), {id}), QStringList{az});
            EXPECT_EQ(w->requestId(), id);
            if (!az.isEmpty()) {
                program.waitDone();
                EXPECT_EQ(program.starts(), QStringList{"4\tKH0000010000AB12\t" + id + "\tD\t"});
            }
        }
        // After a JA the answer files have been read and must be gone from the program folder.
        if (c.enabled) {
            EXPECT_FALSE(QFile::exists(home(id + ".txt")));
            EXPECT_FALSE(QFile::exists(home(id + ".xml")));
        }
        // Closed and deleted within the loop, so that the next case opens a new window and does
        // not find this one.
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Needs no database, hence a plain TEST. The fields of a line are date, text, status, document id
// and case number; a status gives its word, as 35 gives VID, and 90 drops the line. A
// year-month-day date is turned round if it has two-digit parts, while 2020-3-12 stays as it is.
TEST(StornoAnswerFile, LinesIntoTheTreesNodes)
{
    const struct {
        const char* line;
        // The document's key ends in '|' and its two children add AZ or DID to it.
        // "D1|A1|VID|AZ=AZ: A1" is thus the key D1|A1|VID|AZ with the text "AZ: A1".
        QStringList nodes;  // key => text, the document first
    } cases[] = {
        {"2020-03-12|x|35|D1|A1", {"D1|A1|VID|=12.03.2020 x Status: 35 / VID", "D1|A1|VID|AZ=AZ: A1", "D1|A1|VID|DID=DokID: D1"}},
        {"12.03.2020|y|33|D2|A2", {"D2|A2|TEVA|=12.03.2020 y Status: 33 / TEVA", "D2|A2|TEVA|AZ=AZ: A2", "D2|A2|TEVA|DID=DokID: D2"}},
        {"2020-3-12|z|30|D3|A3", {"D3|A3|FERTIG|=2020-3-12 z Status: 30 / FERTIG", "D3|A3|FERTIG|AZ=AZ: A3", "D3|A3|FERTIG|DID=DokID: D3"}},
        {"2020-03-12|s|90|D4|A4", {}},
        {"2020-03-12|u|36 |D5|A5", {"D5|A5|Unbekannt|=12.03.2020 u Status: 36 / Unbekannt", "D5|A5|Unbekannt|AZ=AZ: A5",
                                   "D5|A5|Unbekannt|DID=DokID: D5"}},
        // The case number whole, whatever the lengths of the two ids.
        {"2020-03-12|l|35|DOKUMENT-0000000001|A6", {"DOKUMENT-0000000001|A6|VID|=12.03.2020 l Status: 35 / VID",
                                                    "DOKUMENT-0000000001|A6|VID|AZ=AZ: A6", "DOKUMENT-0000000001|A6|VID|DID=DokID: DOKUMENT-0000000001"}},
        {"2020-03-12|k|35|D7|KH000001    0000AB12  ", {"D7|KH000001    0000AB12|VID|=12.03.2020 k Status: 35 / VID",
                                                       "D7|KH000001    0000AB12|VID|AZ=AZ: KH000001    0000AB12",
                                                       "D7|KH000001    0000AB12|VID|DID=DokID: D7"}},
        // A case number of 16 characters enters the key in its stored 20-character form.
        {"2020-03-12|c|35|D10|KH0000010000AB12", {"D10|KH000001    0000AB12|VID|=12.03.2020 c Status: 35 / VID",
                                                  "D10|KH000001    0000AB12|VID|AZ=AZ: KH000001    0000AB12",
                                                  "D10|KH000001    0000AB12|VID|DID=DokID: D10"}},
        {"2020-03-12|e|35|D8|   ", {"D8||VID|=12.03.2020 e Status: 35 / VID", "D8||VID|AZ=AZ: ", "D8||VID|DID=DokID: D8"}},
        {"2020-03-12|m|35|D9|A9|mehr", {"D9|A9|VID|=12.03.2020 m Status: 35 / VID", "D9|A9|VID|AZ=AZ: A9", "D9|A9|VID|DID=DokID: D9"}},
    };
    for (const auto& c : cases) {
        QStringList got;
        // The line end is added because it must not become part of the last field, the case
        // number.
        for (const Lindgau::StornoTreeNode& n : Lindgau::stornoAnswerNodes(QByteArray(c.line) + "\r\n")) got << n.key + "=" + n.text;
        EXPECT_EQ(got, c.nodes) << c.line;
    }
    // Windows-1252 text, two lines.
    EXPECT_EQ(Lindgau::stornoAnswerNodes("2020-03-12|Antik\xF6rper|35|D1|A1\r\n2020-03-12|x|33|D2|A2").size(), 6u);
    // F6 is ö in Windows-1252. The escape ends at the 'r' because that is no hex digit; a letter
    // from a to f in that place would be taken into it.
    EXPECT_EQ(Lindgau::stornoAnswerNodes("2020-03-12|Antik\xF6rper|35|D1|A1").front().text, "12.03.2020 Antikörper Status: 35 / VID");
}

// Date and text are not part of the key, so both lines produce D1|A1|VID| and its AZ and DID keys.
// Each of the three repeated nodes raises an error, and with ContinueNext the load goes on and
// keeps the nodes of the first line.
TEST_P(BefundStornoWindow, ARepeatedDocumentGoesToTheErrorDialog)
{
    // Three choices, one for each repeated node, queued before listed() because the errors arise
    // during the load.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    frmLindgauBefundStorno* w = listed({"2020-03-12|x|35|D1|A1", "2020-03-13|y|35|D1|A1"});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 3);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Timer2_Timer")));
    EXPECT_EQ(tree(w), (QStringList{"BGR-Befunde", "12.03.2020 x Status: 35 / VID", "AZ: A1", "DokID: D1"}));
}

TEST_P(BefundStornoWindow, OpeningADocument)
{
    frmLindgauBefundStorno* w = listed({"2020-03-12|x|35|D1|" + kAz, "2020-03-13|y|33|D2|   "});
    const QString listId = w->requestId();
    const QString missing = QStringLiteral("AZ oder DokID kann nicht bestimmt werden, daher keine Anzeige von korvadoc-Befunden möglich|"
                                           "Befunde im Korvadoc stornieren|16");
    // The root, and a document without case number: the message, nothing sent.
    for (const char* node : {"BGR-Befunde", "13.03.2020 y Status: 33 / TEVA"}) {
        select(w, QString::fromLatin1(node));
        press(w, "pbShow");
        EXPECT_EQ(shown(), QStringList{missing}) << node;
        // The one row is the request for the list, so the refused press has written none.
        EXPECT_EQ(requestRows().size(), 1);
        platform::script::clearShown();
    }
    // The AZ node stands for its document: answered JA, the fetched PDF goes to the viewer.
    at(5);
    // Replying at the second pause shows that the window keeps waiting after a first look without
    // an answer.
    answer(QStringLiteral("JA"), 2);
    platform::clearShellCalls();
    select(w, QStringLiteral("AZ: ") + kAz);
    press(w, "pbShow");
    const QString id = QStringLiteral("CHKP120260331101505WS7");
    EXPECT_EQ(w->requestId(), id);
    EXPECT_NE(listId, id);
    EXPECT_TRUE(shown().isEmpty());
    ASSERT_TRUE(program.waitDone());
    // The start differs from the one for the list in its last field, now D1, and again carries the
    // case number without its inner blanks.
    EXPECT_EQ(program.starts(), QStringList{"4\tKH0000010000AB12\t" + id + "\tD\tD1"});
    QStringList opened;
    // Other kinds of shell calls may be recorded too; just the opening of a document is of
    // interest.
    for (const platform::ShellCall& c : platform::shellCalls())
        if (c.kind.startsWith(QLatin1String("ShellOpen"))) opened << c.kind + QLatin1Char('|') + c.target;
    EXPECT_EQ(opened, QStringList{"ShellOpen:open|" + home(id + ".pdf")});
    // The PDF has to stay as long as the window is open, since the viewer reads it; it is removed
    // on closing.
    EXPECT_TRUE(QFile::exists(home(id + ".pdf")));
    EXPECT_TRUE(isOpen());
    EXPECT_TRUE(child<QPushButton>(w, "pbShow")->isEnabled());
    // NEIN and NODATA with their texts.
    const std::pair<const char*, QString> refusals[] = {
        {"NEIN", "gesperrt Keine Anzeige von korvadoc-Befunden möglich |Befunde im Korvadoc stornieren|16"},
        {"NODATA", "Keine Daten im Korvadoc vorhanden !! Keine Anzeige von korvadoc-Befunden möglich  |Befunde im Korvadoc stornieren|16"},
        {"FEHLER", "Unbekannte Rückmeldung von Korvadoc: FEHLER !! Keine Anzeige von korvadoc-Befunden möglich |Befunde im Korvadoc stornieren|16"}};
    // Continues after second 5, so no refusal reuses the id of the request that was answered JA.
    int s = 6;
    for (const auto& [bgrok, text] : refusals) {
        at(s++);
        answer(QString::fromLatin1(bgrok), 1, {}, QStringLiteral("gesperrt"));
        platform::script::clearShown();
        select(w, QStringLiteral("12.03.2020 x Status: 35 / VID"));
        // The press works again after each refusal, which shows that a refused request leaves the
        // button enabled.
        press(w, "pbShow");
        EXPECT_EQ(shown(), QStringList{text}) << bgrok;
    }
}

// The id is built from the clock's second, so a second request in the same second would repeat it.
// The window has to wait for a free one, and each document must end up with its own row and PDF.
TEST_P(BefundStornoWindow, TwoDocumentRequestsInOneSecondGetTheirOwnIdRowAndFile)
{
    frmLindgauBefundStorno* w = listed({"2020-03-12|x|35|D1|" + kAz, "2020-03-13|y|35|D2|" + kAz});
    // A pause waits for the next second. The first request's answer comes at its first wait; the
    // second request first waits for a second whose id is free.
    int second = 5;
    at(second);
    // Replaces the fixture's observer after the list has loaded. Time moves on by one second per
    // pause; with the clock standing still the wait for a free id could not succeed.
    platform::setPauseObserverForTest([&](int) {
        at(++second);
        if (++pauses == answerAt) program.answer();
    });
    QStringList ids;
    for (const char* doc : {"DokID: D1", "DokID: D2"}) {
        // The first request takes second 05 and is answered at pause 1. The second finds 05 in
        // use, pauses once until 06, and then waits for its answer at pause 2.
        answer(QStringLiteral("JA"), ids.isEmpty() ? 1 : 2);
        platform::clearShellCalls();
        select(w, QString::fromLatin1(doc));
        press(w, "pbShow");
        ASSERT_TRUE(program.waitDone());
        ids << w->requestId();
        // mid(7) cuts off "DokID: " and leaves the document id that the program should have
        // received.
        EXPECT_EQ(program.starts(), QStringList{"4\tKH0000010000AB12\t" + ids.last() + "\tD\t" + QString::fromLatin1(doc).mid(7)});
        // Sets the clock back to 5, so that the second request meets the id already taken.
        at(5);
        second = 5;
    }
    // Fatal, because the checks below index both entries.
    ASSERT_EQ(ids.size(), 2);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(column(QStringLiteral("SELECT BefundId FROM LINDGAUBefundKommunikation WHERE BefundId IN (?, ?)"), {ids[0], ids[1]}).size(), 2);
    EXPECT_TRUE(QFile::exists(home(ids[0] + ".pdf")));
    EXPECT_TRUE(QFile::exists(home(ids[1] + ".pdf")));
}

TEST_P(BefundStornoWindow, CancellingADocument)
{
    // The header's VALIDNAME is expected as "Dr. Huber": title and name, with the null first name
    // leaving no extra blank.
    row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "aktiv"}, {12, "Huber", QVariant(), "Dr.", -1});
    // The archived finding that is to be cancelled. T1 appears in no answer line, so the T1
    // expected in the cancellation header can come just from this row.
    row("LINDGAUBefundHeader", {"BEFUNDID", "LFDNR", "PNR", "AUFNAHME", "VALIDSTATUS", "BEGINNWANNEIN", "AZ", "PORTWERKDOKID", "PORTWERKDOKIDT"},
        {"B1", 1, "P1", "0001", "VIDL", "20260301100000", kAz, "D1", "T1"});
    const QStringList lines{"2020-03-12|x|35|D1|" + kAz};
    const QString ask = QStringLiteral("Wollen Sie den Befund tatsächlich stornieren ?|Befunde im Korvadoc stornieren|36");
    // The root: the message, the window stays.
    frmLindgauBefundStorno* w = listed(lines);
    select(w, QStringLiteral("BGR-Befunde"));
    press(w, "pbBefundStorno");
    EXPECT_EQ(shown(), QStringList{"AZ oder DokID kann nicht bestimmt werden, daher keine Stornierung möglich|Befunde im Korvadoc stornieren|16"});
    EXPECT_TRUE(isOpen());
    // No: the window closes, nothing cancelled.
    platform::script::clearShown();
    // Scripted before the press, because the question is asked while the click is still being
    // handled.
    platform::script::answer(platform::vbNo);
    select(w, QStringLiteral("DokID: D1"));
    press(w, "pbBefundStorno");
    EXPECT_EQ(shown(), QStringList{ask});
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader"), QStringLiteral("VALIDSTATUS = 'STORNO'")), 0);
    // Yes: the cancellation header with its request row, the message, the window closed.
    at(3);
    // Answering No closed the window, so it is opened and listed again.
    w = listed(lines);
    platform::script::answer(platform::vbYes);
    select(w, QStringLiteral("12.03.2020 x Status: 35 / VID"));
    press(w, "pbBefundStorno");
    EXPECT_EQ(shown(), (QStringList{ask, "Stornierung an korvadoc-Schnittstelle gesendet|Korvadoc Befundstorno|64"}));
    EXPECT_FALSE(isOpen());
    // The join returns a line just when header and request row share the id, so one query checks
    // both. The id is P1, 0001, the time 20260331101503 and WS7, without the CHK of the list
    // requests made in the same second. WAIT shows that the window closes without waiting for an
    // answer.
    EXPECT_EQ(column(QStringLiteral("SELECT h.BEFUNDID, h.PORTWERKDOKID, h.PORTWERKDOKIDT, h.VALIDNAME, k.BGROK FROM LINDGAUBefundHeader h "
                                    "JOIN LINDGAUBefundKommunikation k ON k.BefundId = h.BEFUNDID WHERE h.VALIDSTATUS = 'STORNO'")),
              QStringList{"P1000120260331101503WS7|D1|T1|Dr. Huber|WAIT"});
}

// Puts another PDF beside the fetched one in the program folder, so a cleanup that went by the
// extension would be noticed.
TEST_P(BefundStornoWindow, ClosingDeletesOnlyThePdfsItFetched)
{
    QFile other(home(QStringLiteral("Befund des Nutzers.pdf")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    // Closed at once because Windows refuses to delete an open file, which would hide a deletion
    // by the window.
    other.close();
    frmLindgauBefundStorno* w = listed({"2020-03-12|x|35|D1|" + kAz});
    at(1);
    answer(QStringLiteral("JA"), 1);
    select(w, QStringLiteral("DokID: D1"));
    press(w, "pbShow");
    // Taken before closing, as the id is read from the window and that is about to be deleted.
    const QString fetched = home(w->requestId() + QStringLiteral(".pdf"));
    // Fatal, because the later check that the file is gone would mean nothing if it had never
    // existed.
    ASSERT_TRUE(QFile::exists(fetched));
    w->close();
    // isOpen() also completes the deletion of the window, so the files are looked at after any
    // cleanup in its destructor.
    EXPECT_FALSE(isOpen());
    EXPECT_FALSE(QFile::exists(fetched));
    EXPECT_TRUE(QFile::exists(other.fileName()));
    QFile::remove(other.fileName());
}

// Covers the TEST_P bodies of the window; the plain StornoAnswerFile test runs without it.
HEMORA_DB_TEST_SUITE(BefundStornoWindow);

}  // namespace
}  // namespace hemora::test
