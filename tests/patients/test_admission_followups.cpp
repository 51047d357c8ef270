// What "&Weiter" sets off once the admission stands: the SAP order rows, the ward mail, the request
// rows of the ticked analyses with the Rh-formula request and the work list, and the unit request's
// follow-up; and the order in which one commit sets them off.
#include "patients/FollowUpsFixture.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Module10_locks.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMap>
#include <QScreen>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTemporaryDir>
#include <memory>

namespace hemora::test {
namespace {

struct AdmissionFollowUps : FollowUpsTest {
    // The main window active, the store's assignment a stand-in, no other workstation in it.
    bool standsBesideTheAssignment(MDIForm1& main)
    {
        assignmentStandIn();
        QFile::remove(Module10::ModuleLockFile(QStringLiteral("konszu.txt")));
        return QTest::qWaitForWindowActive(&main);
    }
    QStringList requestTables(const QString& auf)
    {
        QStringList out;
        for (const char* t : {"THR_BEFUN", "HEPA_BEFUN", "dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs",
                              "ET_KAELTE", "ET_WAERME"})
            if (count(QString::fromLatin1(t), QStringLiteral("pnr = 'M2403001' AND Aufnahme = ? AND aktiv = -1"), {auf}) == 1)
                out << QString::fromLatin1(t);
        return out;
    }
    void twoExtraTests()
    {
        row("EXTRATEST_DEFINITION", {"testnr", "bez", "modus", "befunddruck", "Tabelle", "aktiv"},
            {1, QStringLiteral("Kälte"), QStringLiteral("M"), 0, QStringLiteral("ET_KAELTE"), -1});
        row("EXTRATEST_DEFINITION", {"testnr", "bez", "modus", "befunddruck", "Tabelle", "aktiv"},
            {2, QStringLiteral("Wärme"), QStringLiteral("M"), 0, QStringLiteral("ET_WAERME"), -1});
        gExtraTestCount = 2;
        gExtraTestTabelle[0] = QStringLiteral("ET_KAELTE");
        gExtraTestTabelle[1] = QStringLiteral("ET_WAERME");
    }
};

TEST_P(AdmissionFollowUps, RequestRowsFollowTheTickedBoxesAndTheirSettings)
{
    twoExtraTests();
    struct Case {
        const char* what;
        QList<S::Box> ticked;
        bool settingsOn, ictEnabled;
        QStringList rows;
    } cases[] = {
        {"every box, every setting",
         {S::Box::ChK_Thrombo_funktion, S::Box::Chk_HEPA, S::Box::CdirCoombs, S::Box::CMonoCoombs, S::Box::C_IGG_Subklassen,
          S::Box::C_DU_SUCHE, S::Box::C_DU_BEST, S::Box::cICTSGP, S::Box::chk_ExtraTest_0, S::Box::chk_ExtraTest_1, S::Box::Rhesus},
         true, true,
         {"THR_BEFUN", "HEPA_BEFUN", "dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs", "ET_KAELTE", "ET_WAERME"}},
        {"settings empty, ICT/SGP disabled, third extra box without a test",
         {S::Box::C_IGG_Subklassen, S::Box::C_DU_SUCHE, S::Box::C_DU_BEST, S::Box::cICTSGP, S::Box::chk_ExtraTest_2},
         false, false, {}},
    };
    QString auf = QStringLiteral("0002");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* k : {"IGG_SUBKLASSEN", "DU_SUCHE", "DU_BESTIMMUNG"})
            setSetting(QString::fromLatin1(k), c.settingsOn ? QStringLiteral("1") : QStringLiteral(" "));
        frmPateinneux1& s = further(auf == QLatin1String("0002"));
        for (S::Box b : {S::Box::ChK_Thrombo_funktion, S::Box::Chk_HEPA, S::Box::CdirCoombs, S::Box::CMonoCoombs,
                         S::Box::C_IGG_Subklassen, S::Box::C_DU_SUCHE, S::Box::C_DU_BEST, S::Box::cICTSGP,
                         S::Box::chk_ExtraTest_0, S::Box::chk_ExtraTest_1, S::Box::chk_ExtraTest_2, S::Box::Rhesus})
            s.setBoxState(b, c.ticked.contains(b) ? 1 : 0);
        s.setBoxEnabled(S::Box::cICTSGP, c.ictEnabled);
        calls.clear();
        ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
        EXPECT_EQ(requestTables(auf), c.rows);
        EXPECT_EQ(calls, c.ticked.contains(S::Box::Rhesus) ? QStringList{"Write2RhFormelAnf|M2403001|" + auf + "|A +"} : QStringList{});
        auf = QStringLiteral("0003");
    }
}

// Two patients through one screen: what was ticked for the first never reaches the second, whose
// request rows are exactly those ticked for him (none).
TEST_P(AdmissionFollowUps, NothingTickedForOnePatientReachesTheNext)
{
    twoExtraTests();
    for (const char* k : {"IGG_SUBKLASSEN", "DU_SUCHE", "DU_BESTIMMUNG"}) setSetting(QString::fromLatin1(k), QStringLiteral("1"));
    const QList<S::Box> boxes = {S::Box::ChK_Thrombo_funktion, S::Box::Chk_HEPA, S::Box::CdirCoombs, S::Box::CMonoCoombs,
                                 S::Box::C_IGG_Subklassen, S::Box::C_DU_SUCHE, S::Box::C_DU_BEST, S::Box::cICTSGP,
                                 S::Box::chk_ExtraTest_0, S::Box::chk_ExtraTest_1, S::Box::Chk_kaelte, S::Box::chBGRLang4Automat,
                                 S::Box::Kell_Positiv_Chk, S::Box::chk_infektioes, S::Box::C_auftrag, S::Box::ChAKUnter};
    frmPateinneux1& s = further();
    for (S::Box b : boxes) s.setBoxState(b, 1);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    ASSERT_FALSE(requestTables(QStringLiteral("0002")).isEmpty());

    patient(QStringLiteral("M2403002"), QStringLiteral("BAUER"), QStringLiteral("MAX"));
    s.setFieldText(S::Field::Tname, QStringLiteral("BAUER"));
    s.search();
    ASSERT_GE(s.gridRowCount(S::Grid::PatDat), 1);
    s.selectGridRow(S::Grid::PatDat, 0);
    s.CAufnehmen_Click();
    ASSERT_EQ(s.knownPatient(S::Known::PatientNumber), "M2403002");
    for (S::Box b : boxes) EXPECT_EQ(s.boxState(b), 0) << int(b);
    s.chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    QStringList second;
    for (const char* t : {"THR_BEFUN", "HEPA_BEFUN", "dCoombs", "MCoombs", "IGGSUB", "DU_SUCH", "DU_BEST", "Coombs", "ET_KAELTE",
                          "ET_WAERME"})
        if (count(QString::fromLatin1(t), QStringLiteral("pnr = 'M2403002'")) > 0) second << QString::fromLatin1(t);
    EXPECT_EQ(second, QStringList{});
}

TEST_P(AdmissionFollowUps, WardMailLineAndTheImmediateWorkList)
{
    // The record file goes to the working folder.
    QTemporaryDir work;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(work.path());
    // Back to the old folder however the test ends: later tests start child programs from it.
    const std::unique_ptr<const QString, void (*)(const QString*)> back(&cwd, [](const QString* d) { QDir::setCurrent(*d); });
    // The outbox is the process's: the run on the other engine left its mail there.
    QDir(platform::ProgramFile(QStringLiteral("outbox"))).removeRecursively();
    const auto record = [] {
        QFile f(QStringLiteral("SendMail.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    db().execute(QStringLiteral("UPDATE konten SET MAILADRESSE = ' st9@klinik ' WHERE konto = 'K1'"));
    setSetting(QStringLiteral("MAIL_TO_STATION"), 1);
    setSetting(QStringLiteral("ALDRUCK_STOP"), 1);
    frmPateinneux1& s = further();
    s.setBoxState(S::Box::ChBgrBest, 1);
    s.setBoxState(S::Box::C_AK_scr, 0);
    s.setBoxState(S::Box::Chk_HEPA, 1);
    requestUnits(s, QStringLiteral("EK"), QStringLiteral("2"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    const QByteArray line = QStringLiteral(
        "st9@klinik - PNR: M2403001  AUFNAHME: 0002  KH NR.: 12345678 - MUSTER EVA 01.02.1970 - Folgende Analysen werden "
        "durchgeführt:  Blutgruppenbestimmung,  Heparindiagnostik - Konserven in Bearbeitung = 2 Stück EK").toLatin1();
    EXPECT_EQ(record(), line + "\r\n");
    const QStringList mails = QDir(platform::ProgramFile(QStringLiteral("outbox"))).entryList({QStringLiteral("*.eml")});
    ASSERT_EQ(mails.size(), 1);
    QFile mail(QDir(platform::ProgramFile(QStringLiteral("outbox"))).filePath(mails.first()));
    ASSERT_TRUE(mail.open(QIODevice::ReadOnly));
    const QByteArray message = mail.readAll();
    EXPECT_TRUE(message.contains("To: st9@klinik\r\n")) << message.constData();
    EXPECT_TRUE(message.contains("Subject: Hemora-Anforderung\r\n")) << message.constData();
    EXPECT_TRUE(message.contains(line)) << message.constData();
    // All new orders on the work list at once.
    EXPECT_EQ(calls, QStringList{"bgr_arbeitsliste|30000"});

    // A ward whose account has no address: no mail and not a word.
    db().execute(QStringLiteral("UPDATE konten SET MAILADRESSE = '  ' WHERE konto = 'K1'"));
    platform::script::clearShown();
    frmPateinneux1& again = further(false);
    ASSERT_EQ(again.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(record(), line + "\r\n");
    // Only the search's note that the first admission queued the patient; nothing about mail.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Ein Patient mit dem Namen MUSTER befindet sich bereits in Ihrer Arbeitsliste")});
    QDir::setCurrent(cwd);
}

TEST_P(AdmissionFollowUps, SapOrderRowsOfTheAdmission)
{
    setSetting(QStringLiteral("SAP_ANFORDERUNG"), 1);
    row("SAPANF", {"orderid", "hmrmenge"}, {QStringLiteral("O-KON"), 0});
    row("SAPANF", {"orderid", "hmrmenge"}, {QStringLiteral("O-OTHER"), 0});
    const auto orders = [&] {
        QStringList out;
        const db::Recordset rs =
            db().query(QStringLiteral("SELECT PNR, AUFNAHME, EINRICHTUNG, ORDERID, AM, TYP FROM SAPORDER ORDER BY TYP, ORDERID"));
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            for (const QVariant& v : r) cells << v.toString();
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    };
    const auto hmrmenge = [&](const char* id) {
        return value(QStringLiteral("SELECT hmrmenge FROM SAPANF WHERE orderid = ?"), {QString::fromLatin1(id)});
    };
    // Blank lines give no row, leading blanks stay; the unit row takes the requested count, SAPANF
    // the count typed at admission.
    frmPateinneux1& s = further();
    s.sapLines() = {QStringLiteral("12345678"), QStringLiteral(" O-BGR"), QStringLiteral("   "), {}, {}, {}, QStringLiteral("O-KON"),
                    QStringLiteral("3")};
    requestUnits(s, QStringLiteral("EK"), QStringLiteral("2"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(orders(), (QStringList{"M2403001|0002|0001| O-BGR|1|ANA", "M2403001|0002|0001|O-KON|3|KON"}));
    EXPECT_EQ(hmrmenge("O-KON"), "2");
    EXPECT_EQ(hmrmenge("O-OTHER"), "0");
    EXPECT_EQ(s.sapLines().bgr + s.sapLines().aks + s.sapLines().konserven, "");
    EXPECT_EQ(s.sapLines().konservenAnzahl, "0");

    // A row that cannot be written reaches the error dialog; the other rows and SAPANF are still
    // written, and the lines are emptied all the same.
    db().execute(QStringLiteral("DELETE FROM SAPORDER"));
    frmPateinneux1& t = further(false);
    t.sapLines() = {QStringLiteral("12345678"), {}, {}, {}, QStringLiteral("O-DCT"), QStringLiteral("O-MCT"), QStringLiteral("O-KON"),
                    QStringLiteral("drei")};
    ErrDesk::instance().scriptChoices({1});
    requestUnits(t, QStringLiteral("EK"), QStringLiteral("4"));
    ASSERT_EQ(t.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QLatin1String("Write2SAPOrder")));
    EXPECT_EQ(orders(), (QStringList{"M2403001|0003|0001|O-DCT|1|ANA", "M2403001|0003|0001|O-MCT|1|ANA"}));
    EXPECT_EQ(hmrmenge("O-KON"), "4");
    EXPECT_EQ(t.sapLines().dct + t.sapLines().mct + t.sapLines().konserven, "");
    EXPECT_EQ(t.sapLines().konservenAnzahl, "0");

    // A cancelled SAP admission leaves no order line to the patient admitted next.
    db().execute(QStringLiteral("DELETE FROM SAPORDER"));
    frmPateinneux1& v = further(false);
    v.sapLines().caseNo = QStringLiteral("12345678");
    v.sapLines().bgr = QStringLiteral("O-BGR-A");
    v.sapLines().konserven = QStringLiteral("O-KON-A");
    v.cancel();
    EXPECT_EQ(v.sapLines().bgr + v.sapLines().konserven, "");
    frmPateinneux1& x = further(false);
    ASSERT_EQ(x.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(orders(), QStringList{});

    // Lines chosen under another case are that patient's orders: the admission stored under its own
    // case books none of them, and says so.
    frmPateinneux1& y = further(false);
    y.sapLines() = {QStringLiteral("AZ999"), QStringLiteral("O-BGR-B"), {}, {}, {}, {}, QStringLiteral("O-KON-B"), QStringLiteral("1")};
    ASSERT_EQ(y.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(orders(), QStringList{});
    EXPECT_TRUE(prompts().join(u'|').contains(QStringLiteral("für den KIS-Fall AZ999 gewählt"))) << prompts().join(u'|').toStdString();
    EXPECT_EQ(y.sapLines().bgr, "");

    // Without SAP requests at the site nothing is written, whatever the lines hold.
    setSetting(QStringLiteral("SAP_ANFORDERUNG"), 0);
    db().execute(QStringLiteral("DELETE FROM SAPORDER"));
    frmPateinneux1& u = further(false);
    u.sapLines().caseNo = QStringLiteral("12345678");
    u.sapLines().bgr = QStringLiteral("O-BGR");
    ASSERT_EQ(u.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(orders(), QStringList{});
    EXPECT_EQ(u.sapLines().bgr, "");
}

TEST_P(AdmissionFollowUps, UnitRequestOpensAssignmentOrPrintsTheRequestSheet)
{
    QTemporaryDir shared;
    gDaylyPath = shared.path();
    row("pcode", {"CODE", "NAME", "aktiv"}, {25, QStringLiteral("BERG"), -1});
    assignmentStandIn();
    const auto assignmentOpen = [] { return screens::instance(QStringLiteral("frmKonsZuweis")) != nullptr; };

    // Another workstation works in the assignment: its message, the screen stays closed, the
    // admission stands.
    gWorkstation = QStringLiteral("PC3");
    gUserCode = QStringLiteral("25");
    ASSERT_TRUE(Module10::write_konszu_login());
    gWorkstation = QStringLiteral("PC5");
    gUserCode = QStringLiteral("12");
    frmPateinneux1& s = further();
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_FALSE(assignmentOpen());
    EXPECT_TRUE(prompts().join(QLatin1Char('\n')).contains(QLatin1String(" das Modul Konservenzuweisung BERG auf dem Rechner PC3 seit ")))
        << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE pnr = 'M2403001' AND Aufnahme = '0002'")), "1");

    // The lock free: a further admission without any unit request opens the assignment.
    QFile::remove(Module10::ModuleLockFile(QStringLiteral("konszu.txt")));
    QFile::remove(Module10::LockAttemptFile());
    frmPateinneux1& t = further(false);
    ASSERT_EQ(t.commit(), S::CommitOutcome::Stored);
    EXPECT_TRUE(assignmentOpen());
    QWidget* zu = screens::instance(QStringLiteral("frmKonsZuweis"));
    zu->parentWidget() ? zu->parentWidget()->close() : zu->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    struct Case {
        const char* what;
        int modKt2, sheet;
        bool newPatient;
        int acute;
        bool opens;
        QStringList calls;
    } cases[] = {
        {"needs a crossmatch, sheet", 1, 1, false, 0, false, {"kt_sammelanf_druck|M2403001|0004|2|EK"}},
        {"needs a crossmatch, no sheet", 1, 0, false, 0, false, {}},
        {"new patient", 0, 1, true, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(Module10::ModuleLockFile(QStringLiteral("konszu.txt")));
        setSetting(QStringLiteral("MOD_KT2"), c.modKt2);
        setSetting(QStringLiteral("KTSAMMELANF4PATAUF"), c.sheet);
        gAcuteIssueMode = static_cast<short>(c.acute);
        frmPateinneux1& a = c.newPatient ? newPatient() : further(false);
        requestUnits(a, QStringLiteral("EK"), QStringLiteral("2"));
        calls.clear();
        ASSERT_EQ(a.commit(), S::CommitOutcome::Stored);
        EXPECT_EQ(assignmentOpen(), c.opens);
        EXPECT_EQ(calls, c.calls);
    }
    gDaylyPath.clear();
    gWorkstation.clear();
}

// A store that brings the open assignment forward has it show the request just stored; one that
// opens it leaves the list to its opening.
TEST_P(AdmissionFollowUps, TheAssignmentBroughtForwardShowsTheRequestJustStored)
{
    QTemporaryDir shared;
    gDaylyPath = shared.path();
    gWorkstation = QStringLiteral("PC5");
    QStringList asked;
    screens::ScreenHooks hooks;
    hooks.create = [] {
        auto* w = new QLineEdit;
        w->setObjectName(QStringLiteral("frmKonsZuweis"));
        return w;
    };
    hooks.operation = [&](QWidget*, const QString& op) { asked << op; };
    screens::registerScreen(QStringLiteral("frmKonsZuweis"), hooks);
    setSetting(QStringLiteral("K_AUSWAHL"), 1);
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open already" : "opened by the store");
        asked.clear();
        frmPateinneux1& a = further(open ? false : true);
        requestUnits(a, QStringLiteral("EK"), QStringLiteral("2"));
        ASSERT_EQ(a.commit(), S::CommitOutcome::Stored);
        ASSERT_TRUE(screens::instance(QStringLiteral("frmKonsZuweis")));
        EXPECT_EQ(asked, open ? QStringList{"requests"} : QStringList{});
    }
    screens::closeWindow(screens::instance(QStringLiteral("frmKonsZuweis")));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    gDaylyPath.clear();
    gWorkstation.clear();
}

// The main window of a workstation with a day folder of its own, where the store's assignment opens
// beside the admission (the folder and workstation set before the window is made).
struct WorkstationDay {
    QTemporaryDir shared;
    WorkstationDay()
    {
        gDaylyPath = shared.path();
        gWorkstation = QStringLiteral("PC5");
    }
    ~WorkstationDay()
    {
        gDaylyPath.clear();
        gWorkstation.clear();
    }
};
struct BesideTheAssignment : WorkstationDay {
    MDIForm1 main;
    BesideTheAssignment()
    {
        menus::build(main);
        main.resize(1280, 1024);
        main.show();
    }
};

// The assignment an admission opens stands in front of it: the reset's focus moves wait until the
// person comes back to the admission, and then land in its field.
TEST_P(AdmissionFollowUps, TheAssignmentTheStoreOpensStaysInFront)
{
    BesideTheAssignment at;
    MDIForm1& main = at.main;
    ASSERT_TRUE(standsBesideTheAssignment(main));
    frmPateinneux1& s = further();
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    QApplication::processEvents();
    QWidget* zu = screens::instance(QStringLiteral("frmKonsZuweis"));
    ASSERT_TRUE(zu);
    auto* area = qobject_cast<QMdiArea*>(main.centralWidget());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->activeSubWindow(), zu->parentWidget());
    EXPECT_NE(area->activeSubWindow(), s.parentWidget());
    // Back at the admission, its reset's field has the focus.
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(s.parentWidget()));
    QApplication::processEvents();
    EXPECT_TRUE(s.isAncestorOf(QApplication::focusWidget()));
    screens::closeWindow(zu);
    closeScreen();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The store empties the screen behind the assignment it brings forward: each control of the screen
// is painted at most once, and the window shows what its controls draw (nothing left as it was).
TEST_P(AdmissionFollowUps, TheStorePaintsTheEmptiedScreenOnceBehindTheAssignment)
{
    BesideTheAssignment at;
    MDIForm1& main = at.main;
    ASSERT_TRUE(standsBesideTheAssignment(main));
    frmPateinneux1& s = further();
    s.setCurrentTab(2);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    struct Paints : QObject {
        QWidget* screen;
        QMap<QObject*, int> of;
        explicit Paints(QWidget* s) : screen(s) { qApp->installEventFilter(this); }
        ~Paints() override { qApp->removeEventFilter(this); }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && (watched == screen || screen->isAncestorOf(static_cast<QWidget*>(watched))))
                ++of[watched];
            return false;
        }
    } paints(&s);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    // Inside the store only its update points before the reset painted (the screen as filled).
    paints.of.clear();
    QApplication::processEvents();
    EXPECT_FALSE(paints.of.isEmpty());
    for (auto it = paints.of.cbegin(); it != paints.of.cend(); ++it)
        EXPECT_LE(it.value(), 1) << it.key()->metaObject()->className() << " " << qPrintable(it.key()->objectName());
    EXPECT_EQ(s.currentTab(), 0);
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    const QImage shown = main.screen()->grabWindow(main.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = main.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == drawn) << "the window shows pixels its controls no longer draw";
    if (QWidget* zu = screens::instance(QStringLiteral("frmKonsZuweis"))) screens::closeWindow(zu);
    closeScreen();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_P(AdmissionFollowUps, OneCommitSetsOffItsFollowUpsInOrder)
{
    db().execute(QStringLiteral("UPDATE konten SET MAILADRESSE = 'st9@klinik' WHERE konto = 'K1'"));
    for (const char* k : {"MAIL_TO_STATION", "ALDRUCK_STOP", "ORTHO_AUTOVIEW", "ASTM_BGRORDER_DIREKT_JA", "K_AUSWAHL", "MOD_KT2",
                          "KTSAMMELANF4PATAUF"})
        setSetting(QString::fromLatin1(k), 1);
    setSetting(QStringLiteral("ASTM"), 3);
    frmPateinneux1& s = further();
    s.setBoxState(S::Box::ChBgrBest, 1);
    s.setBoxState(S::Box::chkAuftrtag4Automaten, 1);
    s.setBoxState(S::Box::Rhesus, 1);
    requestUnits(s, QStringLiteral("EK"), QStringLiteral("2"));
    // The mail has gone before the analyser order is handed over.
    QTemporaryDir work;
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(work.path());
    lookupServices().Ortho_Export = [this](std::vector<OrthoPatient>&, std::vector<OrthoTest>&, db::Database&) -> short {
        calls << QStringLiteral("Ortho_Export, mail sent: %1").arg(QFile::exists(QStringLiteral("SendMail.dat")) ? "yes" : "no");
        return 0;
    };
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    QDir::setCurrent(cwd);
    EXPECT_EQ(calls.filter(QStringLiteral("Ortho_Export")).size() >= 1, true);
    calls.removeAll(QStringLiteral("Ortho_Export, mail sent: no"));
    EXPECT_EQ(calls, (QStringList{"Ortho_Export, mail sent: yes", "Write2RhFormelAnf|M2403001|0002|A +", "bgr_arbeitsliste|30000",
                                  "kt_sammelanf_druck|M2403001|0002|2|EK"}));
}

HEMORA_DB_TEST_SUITE(AdmissionFollowUps);

}  // namespace
}  // namespace hemora::test
