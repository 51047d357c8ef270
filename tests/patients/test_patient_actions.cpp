// The further actions of the patient data window: the picker's hand-over to the goods-in screen or
// to a new antibody investigation (the window closing in every case), the link to the patient-data
// program, the mother-child display, the fee note, the ward transfer, and the association archive's
// display and cancellation. The goods-in screen and the archive's windows are test doubles that
// record what they are given; the patient-data program is a link partner on the local socket.
#include "PatEditFixture.h"

#include "core/ErrDesk.h"
#include "core/DdeLink.h"
#include "patients/Frm_MutterKind.h"
#include "patients/PrintListWindows.h"
#include "patients/frmPatEdit1.h"
#include "archive/frmLindgauBefundStorno.h"

#include <QDir>
#include <QRect>
#include <QRegularExpression>

#include <thread>

using namespace hemora;
using namespace hemora::test;

namespace {

// The goods-in screen as the picker sees it: records each patient handed over.
class GoodsInDouble : public IGoodsInScreen {
public:
    // Takes the place of the current goods-in screen for as long as the object lives, so it must
    // be created before the picker's button is pressed. The destructor clears the pointer, which
    // would otherwise refer to a dead object.
    GoodsInDouble() { setCurrent(this); }
    ~GoodsInDouble() override { setCurrent(nullptr); }
    void setAutologousPatient(const QString& pnr, const QString& name, const QString& firstName, const QString& bloodGroup) override
    {
        // Joins the four values untrimmed, so that the tests see whether blanks were handed over,
        // as in "MUSTER  |EVA |A +". Passing them in one arg() call keeps a percent sign in a
        // value from being taken as a placeholder.
        handed << QStringLiteral("%1|%2|%3|%4").arg(pnr, name, firstName, bloodGroup);
        // The blood-group entry of the unit is shown exactly when the patient has none.
        panelShown = vb::trim(bloodGroup).isEmpty();
    }
    QString deliveryNoteNumber() const override { return {}; }
    QString transportNumber() const override { return {}; }
    // Grows with each hand-over; a test that uses the double for several rounds has to clear it
    // itself.
    QStringList handed;
    bool panelShown = false;
};

// Starts each test with two patients: one with a blood group and one whose blood group is only
// blanks. The helpers share the fixture's single list window and its database.
struct PatientActions : PatEditTest {
    void SetUp() override
    {
        PatEditTest::SetUp();
        // A skip in the base set-up only leaves that function. Without this check the inserts
        // below would run although the test is skipped.
        if (IsSkipped()) return;
        // Name and first name carry trailing blanks on purpose: the goods-in hand-over keeps them,
        // while other paths show them shortened.
        patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER  "), QStringLiteral("EVA "), QStringLiteral("W"), -1, QStringLiteral("A +"));
        patient(QStringLiteral("A2401002"), QStringLiteral("OHNE"), QStringLiteral("BGR"), QStringLiteral("M"), -1, QStringLiteral("   "));
    }
    void TearDown() override
    {
        // Closes whatever windows the test opened, through the surrounding parent where there is
        // one, so that the frame goes with its content.
        for (const QString& name : {Frm_MutterKind::Name, frmHonorarnote::Name, frmPatEdit1::Name, frmLindgauBefundStorno::Name})
            if (QWidget* w = screens::instance(name)) (w->parentWidget() ? w->parentWidget() : w)->close();
        // No event loop runs between tests, so deferred deletions have to be carried out here,
        // before the base class tears down what the windows may still use.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The tests put lambdas here that capture their local variables by reference; left in
        // place, they would point to variables that no longer exist.
        lookupServices().openLindgauBefundStorno = nullptr;
        lookupServices().ShowKorvadocDaten = nullptr;
        PatEditTest::TearDown();
    }
    void choose(const QString& name, const QString& pnr)
    {
        // An already open window is kept, so a reference a test holds from open() stays valid, and
        // a context flag set before open() keeps its effect.
        if (!window()) open();
        type("Text3", name);
        press("CSuchen");
        userClickItem(*window()->ListView1(), rowOf(pnr));
        // Drops what the search and the click may have shown, so that prompts() afterwards holds
        // only the messages of the action under test.
        platform::script::clearShown();
    }
    bool closed()
    {
        // Closing may only schedule the deletion. It is carried out first, otherwise a window
        // already closed could still be found.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screens::instance(frmPatListnew::Name) == nullptr;
    }
    void admissionRow(const QString& pnr, const QString& auf, int aktiv)
    {
        // The key is the patient number followed by the admission, such as "A24010010003", so one
        // pair can be inserted only once per test.
        insert(db(), "Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {pnr + auf, pnr, auf, aktiv});
    }
    QStringList requests(const char* table)
    {
        QStringList out;
        // The table name goes into the text because SQL cannot bind identifiers; the callers pass
        // literals. The rows come in no fixed order, which is enough here since the tests expect
        // one active row at most. Both columns are trimmed on the right, giving "A2401001|0003".
        db().forEachRow(QStringLiteral("SELECT pnr, aufnahme FROM %1 WHERE aktiv = -1").arg(QString::fromLatin1(table)), {},
                        [&](const QVariantList& v) { out << vb::rtrim(v.at(0).toString()) + QLatin1Char('|') + vb::rtrim(v.at(1).toString()); });
        return out;
    }
};

TEST_P(PatientActions, GoodsInPickerHandsThePatientOverAndCloses)
{
    GoodsInDouble goodsIn;
    struct Case {
        const char* name;
        const char* pnr;
        const char* handed;
        bool panel;
    };
    for (const Case& c : {Case{"MUSTER", "A2401001", "A2401001|MUSTER  |EVA |A +", false},
                          Case{"OHNE", "A2401002", "A2401002|OHNE|BGR|   ", true}}) {
        SCOPED_TRACE(c.pnr);
        // The double lives through both rounds, so the first patient must be removed before the
        // second is compared.
        goodsIn.handed.clear();
        // Set before the window opens, since the button's text depends on it. The picker has to
        // put it back to 0 when it closes, which the end of the round checks.
        gPatListFromKonsEin = -1;
        open();
        EXPECT_EQ(w<QPushButton>("CAKUntersuchung")->text(), "Patient-Eigenblut");
        choose(QString::fromLatin1(c.name), QString::fromLatin1(c.pnr));
        press("CAKUntersuchung");
        EXPECT_EQ(goodsIn.handed, QStringList{QString::fromLatin1(c.handed)});
        EXPECT_EQ(goodsIn.panelShown, c.panel);
        EXPECT_TRUE(closed());
        EXPECT_EQ(gPatListFromKonsEin, 0);
    }
    // The same button starts an antibody investigation in the other context; from goods-in it must
    // not create a request.
    EXPECT_TRUE(requests("ak_befun").isEmpty());
}

TEST_P(PatientActions, AntibodyPickerRequestsTheHighestAdmission)
{
    admissionRow(QStringLiteral("A2401001"), QStringLiteral("0003"), 0);  // inactive rows count too
    // The active admission is the lower one, so a search limited to active rows would give 0002
    // and not the expected 0003.
    admissionRow(QStringLiteral("A2401001"), QStringLiteral("0002"), -1);
    struct Case {
        const char* name;
        const char* pnr;
        short coombs;
        const char* request;
    };
    // A2401001 holds the admissions 1 (the fixture's), 0003 and 0002; A2401002 has none.
    for (const Case& c : {Case{"MUSTER", "A2401001", 0, "A2401001|0003"}, Case{"OHNE", "A2401002", 1, "A2401002|0000"}}) {
        SCOPED_TRACE(c.pnr);
        // Leaves the round's own request as the only row. The Coombs tables are not emptied, so
        // the check after the loop also proves that the first round, with the setting at 0, wrote
        // nothing there.
        db().execute(QStringLiteral("DELETE FROM ak_befun"));
        settings::setInteger(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT"), c.coombs);
        gPatListFromAntikUnt = -1;
        open();
        EXPECT_EQ(w<QPushButton>("CAKUntersuchung")->text(), "AK-Untersuchung");
        choose(QString::fromLatin1(c.name), QString::fromLatin1(c.pnr));
        // The search lists patients with admissions only: the second one loses its row after it.
        if (c.coombs == 1) db().execute(QStringLiteral("DELETE FROM Patdat WHERE pnr = 'A2401002'"));
        press("CAKUntersuchung");
        // Without any admission the request is still made, under "0000".
        EXPECT_EQ(requests("ak_befun"), QStringList{QString::fromLatin1(c.request)});
        EXPECT_TRUE(closed());
        EXPECT_EQ(gPatListFromAntikUnt, 0);
    }
    // The two Coombs requests only with the setting, for the same admission.
    EXPECT_EQ(requests("MCoombs"), QStringList{QStringLiteral("A2401002|0000")});
    EXPECT_EQ(requests("dCoombs"), QStringList{QStringLiteral("A2401002|0000")});
}

// Without a result chosen the picker only closes: Esc is its cancel.
TEST_P(PatientActions, PickerWithoutAResultOnlyCloses)
{
    GoodsInDouble goodsIn;
    // Runs through both contexts by pointing at the global flag, so that Esc is tried once as
    // goods-in picker and once as antibody picker.
    for (short* context : {&gPatListFromKonsEin, &gPatListFromAntikUnt}) {
        *context = -1;
        open();
        QTest::keyClick(window(), Qt::Key_Escape);
        EXPECT_TRUE(closed());
    }
    EXPECT_TRUE(goodsIn.handed.isEmpty());
    EXPECT_TRUE(requests("ak_befun").isEmpty());
}

TEST_P(PatientActions, DetailsInThePatientDataProgram)
{
    settings::setText(QStringLiteral("PAT_DATA_PROGRAM"), QStringLiteral("C:\\hmro_ws\\pat_data.exe"));
    settings::setInteger(QStringLiteral("TRACE_RFC"), 1);
    const QString log = platform::ProgramFile(QStringLiteral("RFC.LOG"));
    // The log is compared as a whole further down, so entries from an earlier run would spoil the
    // count.
    QFile::remove(log);
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    openRow(QStringLiteral("A2401001"));
    // Counts only program starts whose target is the patient-data program; other shell calls are
    // ignored.
    const auto starts = [] {
        int n = 0;
        for (const platform::ShellCall& c : platform::shellCalls()) n += c.kind == QLatin1String("StartProgram") && c.target.endsWith(QLatin1String("pat_data.exe"));
        return n;
    };
    {
        // The program answers: one start, the number poked, no message.
        platform::clearShellCalls();
        platform::script::clearShown();
        // Has to listen before the button is pressed. It lives only in this block, and its end is
        // what makes the second press below find nobody.
        dde::Partner partner(QStringLiteral("pat_data"));
        ASSERT_TRUE(partner.listening());
        QStringList received;
        // The press below runs in this thread and needs an answer meanwhile, so the partner serves
        // from a second one. The ASSERT stands before the thread starts: leaving the test with an
        // unjoined thread would end the whole program.
        std::thread program([&] { received = partner.serve(1, 5000); });
        press("cmddde");
        // Only after the join may the list be read, as the other thread writes it.
        program.join();
        EXPECT_EQ(received, QStringList{QStringLiteral("frm_pat_data|Text1|A2401001")});
        EXPECT_EQ(starts(), 1);
        EXPECT_TRUE(prompts().isEmpty());
    }
    // Two entries for the one use: the start's and the window's own.
    QFile f(log);
    // Opened without text mode so that the CR LF line ends stay in the data and the pattern can
    // check them.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(f.readAll());
    f.close();
    // Both entries must be alike and nothing else may be in the file. Only the last number of the
    // first line is left open, as any run of digits.
    const QRegularExpression twoEntries(QStringLiteral(
        "^(2026\\.03\\.31  10:15:00 12 \\d+\r\n\tSTART -->   C:\\\\hmro_ws\\\\pat_data\\.exe\r\n\r\n){2}$"));
    EXPECT_TRUE(twoEntries.match(written).hasMatch()) << written.toStdString();

    // Nobody answers: a second start, then the message.
    platform::clearShellCalls();
    platform::script::clearShown();
    press("cmddde");
    // The failed link is tried again after another start; the message comes only when that fails
    // too.
    EXPECT_EQ(starts(), 2);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt, "Kann leider keine Verbindung aufbauen!");
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbOKOnly);
    QFile::remove(log);
}

TEST_P(PatientActions, MotherChildFeeNoteAndWardTransferTakeThePatient)
{
    settings::setInteger(QStringLiteral("HONORARNOTE"), 1);
    Frm_MutterKind::registerWindow();
    registerPrintListWindows();
    screens::ScreenHooks edit;
    edit.create = [] { return new frmPatEdit1; };
    screens::registerScreen(frmPatEdit1::Name, edit);

    choose(QStringLiteral("MUSTER"), QStringLiteral("A2401001"));
    // Taken before the other windows open, to compare the ward transfer window's size with it
    // later.
    const QRect opener = window()->geometry();
    press("pbHonorarnote");
    auto* fee = screens::instance(frmHonorarnote::Name);
    ASSERT_NE(fee, nullptr);
    // The two blanks after MUSTER shrink to one, while the one after EVA stays.
    EXPECT_EQ(fee->findChild<QLabel*>(QStringLiteral("lName"))->text(), "MUSTER EVA ");
    EXPECT_EQ(fee->findChild<QLabel*>(QStringLiteral("lPNR"))->text(), "A2401001");
    EXPECT_EQ(fee->findChild<QLabel*>(QStringLiteral("lBGR"))->text(), "A +");

    press("pbPatedit1");
    auto* transfer = screens::instance(frmPatEdit1::Name);
    ASSERT_NE(transfer, nullptr);
    EXPECT_EQ(transfer->findChild<QLabel*>(QStringLiteral("lPNR"))->text(), "A2401001");
    EXPECT_EQ(transfer->findChild<QLabel*>(QStringLiteral("lGeschl"))->text(), "W");
    EXPECT_EQ((transfer->parentWidget() ? transfer->parentWidget() : transfer)->geometry().size(), opener.size());

    // The detail page's patient in the mother-child display.
    openRow(QStringLiteral("A2401001"));
    window()->Command3_Click();
    // The cast is unchecked and rests on registerWindow() having registered this very class under
    // the name.
    auto* muk = static_cast<Frm_MutterKind*>(screens::instance(Frm_MutterKind::Name));
    ASSERT_NE(muk, nullptr);
    EXPECT_EQ(muk->mode(), "ANZEIGEN");
    EXPECT_EQ(muk->front(), "Frame4");
    EXPECT_EQ(muk->findChild<QLabel*>(QStringLiteral("LBL_PNR"))->text(), "A2401001");
    // The display itself ran for this patient (who has no links).
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Patientennummer wurde in der MUKI-Verknüpfung nicht gefunden A2401001")});
}

TEST_P(PatientActions, ArchiveDisplayOfTheChosenPatient)
{
    QStringList shown;
    lookupServices().ShowKorvadocDaten = [&](const QString& pnr, const QString& id, const QString& az, const QString& mode,
                                             const QString& extra) { shown << QStringList{pnr, id, az, mode, extra}.join(QLatin1Char('|')); };
    frmPatListnew& win = open();
    // Three stages on one window: no patient listed, patients listed but no line marked, and a
    // marked line. Only the last may reach the display.
    win.pbshowKorvadoc_Click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt, "Ohne Patienten keine Anzeige möglich");
    EXPECT_EQ(platform::script::shown().first().title, "Patientendaten");
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbOKOnly | platform::vbCritical);

    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    platform::script::clearShown();
    win.pbshowKorvadoc_Click();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Sie müssen ganz links eine Zeile markieren!")});
    // Covers both refusals above, since the list has been filled by nothing so far.
    EXPECT_TRUE(shown.isEmpty());

    userClickItem(*win.ListView1(), rowOf(QStringLiteral("A2401001")));
    platform::script::clearShown();
    win.pbshowKorvadoc_Click();
    // Id and az are handed over empty, so the number is followed by three separators before "S"
    // and "J".
    EXPECT_EQ(shown, QStringList{QStringLiteral("A2401001|||S|J")});
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(PatientActions, ArchiveCancellationOpenerTakesTheTrimmedPatientLine)
{
    frmPatListnew& win = open();
    choose(QStringLiteral("MUSTER"), QStringLiteral("A2401001"));
    // The start fills the opener: without it the button is an error of the program, nothing else.
    lookupServices().openLindgauBefundStorno = nullptr;
    // Answers the error raised by the empty opener. It has to end up in the protocol and must not
    // show the user a message, as the next two checks require.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    win.pbStornoKorvadoc_Click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("openLindgauBefundStorno ist nicht verfügbar")));

    QStringList opened;
    QRect at;
    lookupServices().openLindgauBefundStorno = [&](const QString& line, const QString& pnr, const QRect& geometry) {
        opened << line + QLatin1Char('|') + pnr;
        at = geometry;
    };
    platform::script::clearShown();
    win.pbStornoKorvadoc_Click();
    // The end of the line is read from the list and trimmed, so the test does not repeat the
    // fixture's value. The patient number comes as a separate argument.
    EXPECT_EQ(opened, QStringList{QStringLiteral("MUSTER EVA ") + listed(3).first().trimmed() + QStringLiteral("|A2401001")});
    EXPECT_EQ(at.size(), win.geometry().size());
    EXPECT_TRUE(prompts().isEmpty());
}

// With the slot filled as at start-up the list opens the cancellation window over itself.
TEST_P(PatientActions, ArchiveCancellationWindowOpensOverTheList)
{
    frmPatListnew& win = open();
    choose(QStringLiteral("MUSTER"), QStringLiteral("A2401001"));
    // Fills the slot that the test before filled with a lambda, so here the real window opens.
    registerBefundStornoWindow();
    win.pbStornoKorvadoc_Click();
    QWidget* w = screens::instance(frmLindgauBefundStorno::Name);
    ASSERT_TRUE(w);
    EXPECT_TRUE(prompts().isEmpty());
    // Position and size must both match, each measured on the surrounding parent where there is
    // one.
    EXPECT_EQ((w->parentWidget() ? w->parentWidget() : w)->geometry(), (win.parentWidget() ? win.parentWidget() : &win)->geometry());
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lPatient"))->text(), QStringLiteral("MUSTER EVA ") + listed(3).first().trimmed());
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("lPNR"))->text(), "A2401001");
    EXPECT_TRUE(w->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    EXPECT_TRUE(w->findChild<QTimer*>(QStringLiteral("Timer2"))->isActive());
    // TearDown closes the window and empties the opener but does not undo this registration, so
    // the test does it itself.
    screens::unregisterScreen(frmLindgauBefundStorno::Name);
}

HEMORA_DB_TEST_SUITE(PatientActions);

}  // namespace
