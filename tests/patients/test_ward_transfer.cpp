// The ward transfer window: the admissions list, moving an admission to another ward, and the
// case-number changes with the checks that the site has configured.
#include "PatListFixture.h"
#include "units/TransfusionTables.h"

#include "archive/ArchiveTables.h"
#include "core/ErrDesk.h"
#include "data/CaseNumbers.h"
#include "core/Hooks.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/PersonMatch.h"
#include "hospital/CDBInPat.h"
#include "hospital/Module7_hospital.h"
#include "patients/frmPatEdit1.h"
#include "controls/ListView.h"
#include "platform/PlatformPrintWait.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>

using namespace hemora;
using namespace hemora::test;

struct WardTransfer : PatListTest {
    void addTables(schema::Catalog& c) override
    {
        PatListTest::addTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
        if (!c.table(QStringLiteral("InPatPK"))) c.add(schema::inPatPKTable());
        if (!c.table(QStringLiteral("LINDGAUPatientKommunikation"))) c.add(schema::patientKommunikationTable());
    }
    void SetUp() override
    {
        PatListTest::SetUp();
        if (IsSkipped()) return;
        screens::ScreenHooks h;
        h.create = [] { return new frmPatEdit1; };
        screens::registerScreen(frmPatEdit1::Name, h);
        frmPatEdit1::caseNumberPauseMs = 1;
        // As at start-up: the ward change writes its new row through the table writer.
        hooks::setWriteToPatStat([](const QString& pnr, const QString& auf, const QString& stat, db::Database& d) {
            Module5::write_to_Pat_stat(pnr, auf, stat, d);
        });
        platform::setPauseObserverForTest([this](int ms) { pauses << ms; });
        for (const char* ward : {"ST2", "ST1", "ST9"}) row("konten", {"stat", "aktiv"}, {QString::fromLatin1(ward), -1});
        row("konten", {"stat", "aktiv"}, {QStringLiteral("ALT"), 0});
        patient(QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("W"));
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH1', INTNUMMER = 'K1' WHERE pnr = 'A2401001'"));
        ward(QStringLiteral("1"), QStringLiteral("ST1"), QVariant(), QStringLiteral("01.03.2026"));
    }
    void TearDown() override
    {
        platform::setPauseObserverForTest(nullptr);
        lookupServices().GetPatinfo4AZ = nullptr;
        lookupServices().GetPatinfo4AZPortwerk = nullptr;
        lookupServices().ComparePortwerkAnswer = nullptr;
        if (QWidget* w = screens::instance(frmPatEdit1::Name)) (w->parentWidget() ? w->parentWidget() : w)->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PatListTest::TearDown();
    }
    void ward(const QString& auf, const QString& stat, const QVariant& verdatum, const QVariant& verdat)
    {
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "Wannein", "aktiv", "verdatum", "verdat"},
            {QStringLiteral("A2401001") + auf, QStringLiteral("A2401001"), auf, stat, QStringLiteral("2026.03.0108:00:00"), -1, verdatum,
             verdat});
    }
    frmPatEdit1& openWindow(const QString& pnr = QStringLiteral("A2401001"))
    {
        frmPatEdit1* w = frmPatEdit1::open({pnr, QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1970"),
                                            QStringLiteral("W"), QStringLiteral("A +")},
                                           QRect(10, 10, 900, 600));
        if (!w) throw std::runtime_error("window did not open");
        EXPECT_TRUE(w->Timer1()->isActive());
        w->Timer1_Timer();
        EXPECT_FALSE(w->Timer1()->isActive());
        return *w;
    }
    template <class T = QWidget>
    T* c(const char* name) const
    {
        QWidget* w = screens::instance(frmPatEdit1::Name);
        T* found = w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    QStringList listed(frmPatEdit1& w) const
    {
        QStringList out;
        for (int r = 0; r < w.ListView1()->rowCount(); ++r) {
            QStringList cells{w.ListView1()->itemText(r)};
            for (int s = 1; s <= 4; ++s) cells << w.ListView1()->subItem(r, s);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QStringList patdat()
    {
        QStringList out;
        db().forEachRow(QStringLiteral("SELECT intPd, kisnr, INTNUMMER, aktiv FROM Patdat WHERE pnr = 'A2401001' ORDER BY aktiv, intPd"), {},
                        [&](const QVariantList& v) {
                            out << v.at(0).toString() + QLatin1Char('|') + v.at(1).toString() + QLatin1Char('|') + v.at(2).toString() +
                                       QLatin1Char('|') + v.at(3).toString();
                        });
        return out;
    }
    QList<int> pauses;
};

TEST_P(WardTransfer, ListsTheAdmissionsAndMovesOneToAnotherWard)
{
    frmPatEdit1& w = openWindow();
    EXPECT_EQ(w.windowTitle(), "Hemora Patient verlegen");
    EXPECT_EQ(c<QLabel>("lName")->text(), "HUBER ANNA");
    QStringList wards;
    for (int i = 0; i < c<QComboBox>("cmbStation")->count(); ++i) wards << c<QComboBox>("cmbStation")->itemText(i);
    EXPECT_EQ(wards, (QStringList{"ST1", "ST2", "ST9"}));
    EXPECT_EQ(listed(w), QStringList{"1|01.03.2026 08:00:00|ST1|KH1|K1"});
    EXPECT_FALSE(c("txtAZkurz")->isVisible());

    // Nothing chosen.
    c<QPushButton>("pbStart")->click();
    EXPECT_EQ(prompts(), QStringList{"Keine Hemoraaufnahme ausgewählt !"});

    // No ward chosen at opening: the move is refused, nothing written.
    EXPECT_EQ(c<QComboBox>("cmbStation")->currentText(), "");
    platform::script::clearShown();
    userClickItem(*w.ListView1(), 0);
    c<QPushButton>("pbStart")->click();
    EXPECT_EQ(prompts(), QStringList{"Keine Station ausgewählt !"});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Pat_stat"))->toInt(), 1);

    // The same ward: nothing written, and still reported.
    platform::script::clearShown();
    c<QComboBox>("cmbStation")->setCurrentText(QStringLiteral("ST1"));
    userClickItem(*w.ListView1(), 0);
    c<QPushButton>("pbStart")->click();
    EXPECT_EQ(prompts(), QStringList{"Patient(in) verlegt"});
    EXPECT_EQ(platform::script::shown()[0].title, "Hemora Patient verlegen");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM Pat_stat"))->toInt(), 1);

    // Another ward: the closed row keeps verdatum and gets "" where verdat was null.
    c<QComboBox>("cmbStation")->setCurrentText(QStringLiteral("ST9"));
    userClickItem(*w.ListView1(), 0);
    c<QPushButton>("pbStart")->click();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COALESCE(verdatum, '<null>') || '|' || COALESCE(verdat, '<null>') FROM Pat_stat WHERE aktiv = 0"))
                  ->toString(),
              "|01.03.2026");
    EXPECT_EQ(listed(w).value(0).section(QLatin1Char('|'), 2, 2), "ST9");
    EXPECT_TRUE(c("pbStart")->isEnabled());
}

// Opened as its opener opens it, the window lists the admissions at its first turn of the event
// loop and paints the filled list once (its rows laid out with the fill, not inside the paint).
TEST_P(WardTransfer, TheFilledListIsPaintedOnce)
{
    ward(QStringLiteral("2"), QStringLiteral("ST2"), QVariant(), QStringLiteral("02.03.2026"));
    struct FilledPaints : QObject {
        hemora::ListView* list = nullptr;
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && list->rowCount() > 0) ++n;
            return false;
        }
    } paints;
    frmPatEdit1* w = frmPatEdit1::open({QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"),
                                        QStringLiteral("01.02.1970"), QStringLiteral("W"), QStringLiteral("A +")},
                                       QRect(10, 10, 900, 600));
    ASSERT_TRUE(w);
    paints.list = w->ListView1();
    static_cast<QAbstractScrollArea*>(w->ListView1()->view())->viewport()->installEventFilter(&paints);
    for (int i = 0; i < 50 && w->Timer1()->isActive(); ++i) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    ASSERT_FALSE(w->Timer1()->isActive());
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }
    EXPECT_EQ(w->ListView1()->rowCount(), 2);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(paints.n, 1);
}

// The opening hands one session over (on the server each hand-over is a statement of its own):
// the wards and the first list read through it; a reload later reads the rows as they stand then.
QStringList gOpeningStatements;
TEST_P(WardTransfer, TheOpeningReadsThroughOneSession)
{
    gOpeningStatements.clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) { gOpeningStatements << sql.simplified(); });
    frmPatEdit1& w = openWindow();
    db::setStatementWatcher(nullptr);
    QStringList reads;
    int handOvers = 0;
    for (const QString& sql : gOpeningStatements) {
        if (sql.startsWith(QLatin1String("PRAGMA ")) || sql.contains(QLatin1String("set_config('application_name'"))) continue;
        if (sql.contains(QLatin1String("set_config('hemora.setup'"))) ++handOvers;
        else reads << sql;
    }
    EXPECT_EQ(reads, (QStringList{"select stat, aktiv from konten where aktiv = -1 order by stat",
                                  "SELECT * FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme",
                                  "SELECT Aufnahme, kisnr, INTNUMMER FROM patdat WHERE pnr = ? AND aktiv = -1"}));
    EXPECT_EQ(handOvers, isServer() ? 1 : 0);
    EXPECT_EQ(listed(w), QStringList{"1|01.03.2026 08:00:00|ST1|KH1|K1"});
    ward(QStringLiteral("2"), QStringLiteral("ST2"), QVariant(), QStringLiteral("02.03.2026"));
    c<QPushButton>("Command1")->click();
    EXPECT_EQ(listed(w), (QStringList{"1|01.03.2026 08:00:00|ST1|KH1|K1", "2|01.03.2026 08:00:00|ST2||"}));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// Between the opening and its first tick another workstation moves the patient: the first list
// shows the rows as they stand at the tick, the session kept meanwhile holds no transaction open
// on the server (no snapshot, no lock), and it goes with the window, ticked or not.
TEST_P(WardTransfer, TheOpeningsSessionHoldsNothingUntilTheFirstList)
{
    const auto inTransaction = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                                          "pg_backend_pid() AND application_name = current_setting('application_name') AND "
                                          "state LIKE 'idle in transaction%'"))
            ->toInt();
    };
    for (const bool ticked : {true, false}) {
        QPointer<frmPatEdit1> w = frmPatEdit1::open({QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"),
                                                     QStringLiteral("01.02.1970"), QStringLiteral("W"), QStringLiteral("A +")},
                                                    QRect(10, 10, 900, 600));
        ASSERT_TRUE(w);
        if (isServer()) {
            EXPECT_EQ(inTransaction(), 0) << ticked;
        }
        // The other workstation's transfer is not held up by the open window.
        db().transaction([&] {
            db().execute(QStringLiteral("UPDATE Pat_stat SET aktiv = 0 WHERE pnr = 'A2401001'"));
            ward(QStringLiteral("1"), ticked ? QStringLiteral("ST9") : QStringLiteral("ST2"), QVariant(), QStringLiteral("02.03.2026"));
        });
        if (ticked) {
            w->Timer1_Timer();
            EXPECT_EQ(listed(*w), QStringList{"1|01.03.2026 08:00:00|ST9|KH1|K1"});
        }
        (w->parentWidget() ? w->parentWidget() : w.data())->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << ticked;
        if (isServer()) {
            EXPECT_EQ(inTransaction(), 0) << ticked;
        }
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A read of the opening or of its first list that fails leaves no session holding anything, and
// the next reload lists the rows as they stand.
QString gFailingRead;
TEST_P(WardTransfer, AFailedOpeningReadLeavesTheNextReloadWhole)
{
    for (const char* failing : {"select stat, aktiv from konten", "SELECT * FROM pat_stat"}) {
        gFailingRead = QString::fromLatin1(failing);
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (!gFailingRead.isEmpty() && sql.startsWith(gFailingRead)) {
                gFailingRead.clear();
                throw HemoraError(err::InternalError, QStringLiteral("Lesefehler"));
            }
        });
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        QPointer<frmPatEdit1> w = frmPatEdit1::open({QStringLiteral("A2401001"), QStringLiteral("HUBER"), QStringLiteral("ANNA"),
                                                     QStringLiteral("01.02.1970"), QStringLiteral("W"), QStringLiteral("A +")},
                                                    QRect(10, 10, 900, 600));
        ASSERT_TRUE(w);
        w->Timer1_Timer();
        db::setStatementWatcher(nullptr);
        EXPECT_TRUE(gFailingRead.isEmpty()) << failing;
        if (isServer()) {
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                                                 "application_name = current_setting('application_name') AND "
                                                 "state LIKE 'idle in transaction%'"))
                          ->toInt(),
                      0)
                << failing;
        }
        c<QPushButton>("Command1")->click();
        EXPECT_EQ(listed(*w), QStringList{"1|01.03.2026 08:00:00|ST1|KH1|K1"}) << failing;
        (w->parentWidget() ? w->parentWidget() : w.data())->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull()) << failing;
    }
}

TEST_P(WardTransfer, APatientWithoutWardRowHasNothingToChange)
{
    db().execute(QStringLiteral("DELETE FROM Pat_stat"));
    frmPatEdit1& w = openWindow();
    EXPECT_TRUE(listed(w).isEmpty());
    for (const char* b : {"pbStart", "pbAZStart"}) {
        platform::script::clearShown();
        c<QPushButton>(b)->click();
        EXPECT_EQ(prompts(), QStringList{"Keine Hemoraaufnahme ausgewählt !"}) << b;
    }
}

TEST_P(WardTransfer, CaseNumberByTheConfiguredChecks)
{
    settings::setText(QStringLiteral("BEZ_MAC"), QStringLiteral("FZ"));
    QStringList asked;
    QList<bool> inboundAnswers, gatewayAnswers;
    lookupServices().GetPatinfo4AZ = [&](const QString& az, const QString& name, const QString& vorname, const QString& gebdat,
                                         const QString& sex, const QString& svnr, db::Database&) {
        asked << QStringLiteral("KIS ") + az + QLatin1Char('|') + name + QLatin1Char('|') + vorname + QLatin1Char('|') + gebdat +
                     QLatin1Char('|') + sex + QLatin1Char('|') + svnr;
        return inboundAnswers.takeFirst();
    };
    lookupServices().GetPatinfo4AZPortwerk = [&](QString& az) {
        asked << QStringLiteral("GW ") + az;
        return QStringLiteral("ID1");
    };
    lookupServices().ComparePortwerkAnswer = [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                 const QString&, const QString&) { return gatewayAnswers.takeFirst(); };
    const QString changed = QStringLiteral("FZ geändert");
    const QString wrong = QStringLiteral("Für neue FZ wurde falsche Personendaten gefunden ! FZ wird nicht geändert !!!");
    const QString none = QStringLiteral("Derzeit keine KIS-Abfrage möglich");
    struct Case {
        const char* name;
        int lindgau, sap;
        const char* typed;
        QList<bool> gateway, inbound;
        QStringList asked, prompts;
        int versions;  // new patdat rows
        const char* stored;
    };
    const QList<Case> cases = {
        {"no check", 0, 0, "1234567890123456", {}, {}, {}, {none}, 0, "KH1"},
        {"inbound agrees, 16 kept", 0, 1, "1234567890123456", {}, {true}, {"KIS 1234567890123456|HUBER|ANNA|01.02.1970|W|"}, {changed}, 1,
         "1234567890123456"},
        {"inbound refuses", 0, 1, "NEU2", {}, {false}, {"KIS NEU2|HUBER|ANNA|01.02.1970|W|"}, {wrong}, 0, "1234567890123456"},
        {"both, 16 widened", 1, 1, "1234567890123456", {true}, {true}, {"GW 12345678    90123456", "KIS 12345678    90123456|HUBER|ANNA|01.02.1970|W|"},
         {changed, changed}, 2, "12345678    90123456"},
    };
    frmPatEdit1& w = openWindow();
    EXPECT_EQ(c<QLabel>("lMac")->text(), "FZ:");
    EXPECT_EQ(c<QPushButton>("pbAZStart")->text(), "FZ ändern");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), static_cast<short>(k.lindgau));
        settings::setInteger(QStringLiteral("GET_FROM_SAP"), static_cast<short>(k.sap));
        gatewayAnswers = k.gateway;
        inboundAnswers = k.inbound;
        asked.clear();
        pauses.clear();
        platform::script::clearShown();
        const int rowsBefore = patdat().size();
        c<QLineEdit>("txtAZ")->setText(QString::fromLatin1(k.typed));
        userClickItem(*w.ListView1(), 0);
        c<QPushButton>("pbAZStart")->click();
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(prompts(), k.prompts);
        for (const platform::ShownDialog& d : platform::script::shown()) EXPECT_EQ(d.title, "Hemora Patient verlegen");
        EXPECT_EQ(patdat().size(), rowsBefore + k.versions);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE aktiv = -1"))->toString(), k.stored);
        EXPECT_EQ(pauses, QList<int>{1});
        EXPECT_TRUE(c("pbAZStart")->isEnabled());
        EXPECT_EQ(listed(w).value(0).section(QLatin1Char('|'), 3, 3), k.stored);
    }
    // The new version's row id: patient, admission and time stamp.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT intPd FROM Patdat WHERE aktiv = -1"))->toString(), "A240100112026.03.3110:15:00");
}

// The case number is another hospital patient's: refused naming both numbers, nothing asked, nothing
// stored. Hers: stored without the name question, in the feed's spelling. A side without a number:
// the question decides.
TEST_P(WardTransfer, TheCaseNumberChangeNeverStoresAnotherHospitalPatientsCase)
{
    settings::setInteger(QStringLiteral("GET_FROM_SAP"), 1);
    db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L1' WHERE pnr = 'A2401001'"));
    const auto feed = [&](const char* mac, const char* lic, const char* name) {
        row("InPat", {"IntPatPK", "MAC", "LIC", "Name", "Vorname", "GebDatTTMMJJJJ", "Geschlecht", "Aktiv"},
            {QStringLiteral("2026%1").arg(QString::fromLatin1(mac)), QString::fromLatin1(mac), QString::fromLatin1(lic),
             QString::fromLatin1(name), QStringLiteral("ANNA"), QStringLiteral("01.02.1970"), QStringLiteral("W"), -1});
    };
    feed("KH9", "L2", "HUBER");   // a namesake's case
    feed("KH7", "L1", "MEIER");   // hers, under her married name
    feed("KH5", "", "HUBER");     // a case without a number
    feed("kh3", "L1", "MEIER");   // hers, as the feed spells it
    int asked = 0;
    lookupServices().GetPatinfo4AZ = [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                                         const QString&, db::Database&) {
        ++asked;
        return true;
    };
    const struct {
        const char* typed;
        int asked;
        const char* stored;
        const char* shown;
    } cases[] = {{"KH9", 0, "KH1", "MAC KH9 gehört zur KIS-Patientennummer L2, Patient A2401001 trägt L1: ein anderer Patient."},
                 {"KH7", 0, "KH7", "MAC geändert"},
                 {"KH5", 1, "KH5", "MAC geändert"},
                 {"KH3", 0, "kh3", "MAC geändert"}};  // typed as the panel shows it, stored as the feed spells it
    frmPatEdit1& w = openWindow();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        asked = 0;
        platform::script::clearShown();
        c<QLineEdit>("txtAZ")->setText(QString::fromLatin1(k.typed));
        userClickItem(*w.ListView1(), 0);
        c<QPushButton>("pbAZStart")->click();
        EXPECT_EQ(asked, k.asked);
        ASSERT_FALSE(prompts().isEmpty());
        EXPECT_EQ(prompts().first(), QString::fromUtf8(k.shown));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE aktiv = -1"))->toString(), k.stored);
    }
}

// The names question shows her master as stored, not as the window was opened with, and the write
// decides again on what it showed: her birth date corrected, or the case's row replaced by the
// feed, by another workstation while the question stands is refused naming why, nothing stored. A
// case the feed retired shows its newest row.
TEST_P(WardTransfer, TheNamesQuestionIsDecidedAgainAtTheWrite)
{
    settings::setInteger(QStringLiteral("GET_FROM_SAP"), 1);
    db().execute(QStringLiteral("UPDATE patstamm SET Name = 'HUBER-BAUER' WHERE pnr = 'A2401001'"));
    db::Database other = openAnother();
    const auto feed = [&](const char* mac, const char* lic, const char* name) {
        CInPat r;
        r.MAC = QString::fromLatin1(mac);
        r.LIC = QString::fromLatin1(lic);
        r.Name = QString::fromLatin1(name);
        r.vorname = QStringLiteral("ANNA");
        r.GebDatTTMMJJJJ = QStringLiteral("01.02.1970");
        r.GESCHLECHT = QStringLiteral("W");
        CDBInPat gw;
        gw.Insert(r, other);
        ASSERT_EQ(gw.ErrorNumber(), 0);
    };
    feed("KH5", "", "HUBER");
    feed("KH6", "L6", "MEIER");
    feed("KH8", "L6", "MEIER");  // retires KH6, which stays L6's
    const struct {
        const char* typed;
        std::function<void()> meanwhile;
        const char* compared;  // the case's row the question compared with
        const char* shown;     // and showed, read after the other workstation's change
        const char* stored;
        const char* said;
    } cases[] = {
        {"KH5", [&] { other.execute(QStringLiteral("UPDATE patstamm SET Gdat = '01.02.1971' WHERE pnr = 'A2401001'")); }, "HUBER", "HUBER",
         "KH1", "Patient A2401001 wurde nach dem Vergleich geändert (Name oder Geburtsdatum): bitte erneut prüfen."},
        {"KH5", [&] { feed("KH5", "", "BAUER"); }, "HUBER", "BAUER", "KH1",
         "Der KIS-Fall KH5 wurde nach dem Vergleich geändert: bitte erneut prüfen."},
        {"KH5", [] {}, "BAUER", "BAUER", "KH5", "MAC geändert"},
        {"KH6", [] {}, "MEIER", "MEIER", "KH6", "MAC geändert"},
    };
    frmPatEdit1& w = openWindow();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        db().execute(QStringLiteral("UPDATE patstamm SET Gdat = '01.02.1970' WHERE pnr = 'A2401001'"));
        QStringList asked;
        lookupServices().GetPatinfo4AZ = [&](const QString& az, const QString& name, const QString& vorname, const QString& gebdat,
                                             const QString& sex, const QString& svnr, db::Database& d) {
            asked << name + QLatin1Char(' ') + gebdat + QLatin1Char(' ') + person::caseOf(d, az).row.text(QStringLiteral("Name"));
            k.meanwhile();
            return Module7::GetPatinfo4AZ(az, name, vorname, gebdat, sex, svnr, d);
        };
        platform::script::clearShown();
        platform::script::answer(platform::vbYes);
        c<QLineEdit>("txtAZ")->setText(QString::fromLatin1(k.typed));
        userClickItem(*w.ListView1(), 0);
        c<QPushButton>("pbAZStart")->click();
        EXPECT_EQ(asked, QStringList{QStringLiteral("HUBER-BAUER 01.02.1970 ") + QString::fromLatin1(k.compared)});
        EXPECT_TRUE(prompts().value(0).contains(QStringLiteral("KIS: ") + QString::fromLatin1(k.shown) + QStringLiteral(" ANNA 01.02.1970 W")))
            << prompts().value(0).toStdString();
        EXPECT_EQ(prompts().value(1), QString::fromUtf8(k.said));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE aktiv = -1"))->toString(), k.stored);
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH1' WHERE aktiv = -1"));
    }
}

// The association's gateway answers the case with another hospital number: refused naming both
// before any question, nothing stored. Her number: stored without the names question. No number in
// the answer: the names question decides. The short number alike.
TEST_P(WardTransfer, TheGatewaysCaseOfAnotherNumberIsRefusedBeforeAnyQuestion)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L1' WHERE pnr = 'A2401001'"));
    QString answerLic;
    lookupServices().GetPatinfo4AZPortwerk = [&](QString& az) {
        db().execute(QStringLiteral("DELETE FROM LINDGAUPatientKommunikation"));
        row("LINDGAUPatientKommunikation", {"BefundId", "familienname", "vorname", "gebdat", "geschl", "LIC", "az"},
            {QStringLiteral("ID7"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1970"), QStringLiteral("W"),
             answerLic, hemora::compactCaseNumber(az)});
        return QStringLiteral("ID7");
    };
    int asked = 0;
    lookupServices().ComparePortwerkAnswer = [&](const QString& id, const QString&, const QString&, const QString&, const QString&,
                                                 const QString&, const QString&) {
        ++asked;
        return id == QLatin1String("ID7");
    };
    const struct {
        const char* button;
        const char* field;
        const char* lic;
        int asked;
        const char* shown;
        const char* stored;
    } cases[] = {
        {"pbAZStart", "txtAZ", "L2", 0,
         "MAC KH000009    0000AB12 gehört laut LGAPortwerk zur KIS-Patientennummer L2, Patient A2401001 trägt L1: ein anderer Patient.",
         "KH1|K1"},
        {"pbAZkurzStarten", "txtAZkurz", " L2", 0,
         "MAC(kurz) KH000009    0000AB12 gehört laut LGAPortwerk zur KIS-Patientennummer L2, Patient A2401001 trägt L1: ein anderer "
         "Patient.",
         "KH1|K1"},
        {"pbAZStart", "txtAZ", "L1 ", 0, "MAC geändert", "KH000009    0000AB12|K1"},
        {"pbAZkurzStarten", "txtAZkurz", "", 1, "MAC(kurz) geändert", "KH000009    0000AB12|KH000009    0000AB12"},
    };
    frmPatEdit1& w = openWindow();
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.button) + " " + k.lic);
        answerLic = QString::fromLatin1(k.lic);
        asked = 0;
        platform::script::clearShown();
        c<QLineEdit>(k.field)->setText(QStringLiteral("KH0000090000AB12"));
        userClickItem(*w.ListView1(), 0);
        c<QPushButton>(k.button)->click();
        EXPECT_EQ(asked, k.asked);
        EXPECT_EQ(prompts().value(0), QString::fromUtf8(k.shown));
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr || '|' || INTNUMMER FROM Patdat WHERE aktiv = -1"))->toString(),
                  QString::fromLatin1(k.stored));
    }
}

// The gateway's answer names the case's hospital number; she has none. Another patient carrying that
// number, or her own row given another number while the names question was open, keeps the case off
// her admission at the write, whichever button.
TEST_P(WardTransfer, TheGatewaysNumberDecidesAgainAtTheWriteForAPatientWithoutNumber)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    lookupServices().GetPatinfo4AZPortwerk = [&](QString& az) {
        db().execute(QStringLiteral("DELETE FROM LINDGAUPatientKommunikation"));
        row("LINDGAUPatientKommunikation", {"BefundId", "familienname", "vorname", "gebdat", "geschl", "LIC", "az"},
            {QStringLiteral("ID7"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1970"), QStringLiteral("W"),
             QStringLiteral("L2"), hemora::compactCaseNumber(az)});
        return QStringLiteral("ID7");
    };
    db::Database other = openAnother();
    std::function<void()> meanwhile;
    lookupServices().ComparePortwerkAnswer = [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                 const QString&, const QString&) {
        meanwhile();
        return true;
    };
    const auto number = [&](const char* pnr, const char* lic) {
        other.transaction([&] {
            ASSERT_TRUE(person::corrected(other, QString::fromLatin1(pnr), QString::fromLatin1(lic)));
            other.execute(QStringLiteral("UPDATE patstamm SET dvnr1 = ? WHERE pnr = ? AND aktiv = -1"),
                          {QString::fromLatin1(lic), QString::fromLatin1(pnr)});
        });
    };
    patient(QStringLiteral("A2401002"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("W"));
    frmPatEdit1& w = openWindow();
    const struct {
        const char* button;
        const char* field;
        std::function<void()> before, meanwhile;
    } cases[] = {
        {"pbAZStart", "txtAZ", [&] { number("A2401002", "L2"); }, [] {}},
        {"pbAZkurzStarten", "txtAZkurz", [&] { number("A2401002", "L2"); }, [] {}},
        {"pbAZStart", "txtAZ", [] {}, [&] { number("A2401001", "L9"); }},
        {"pbAZkurzStarten", "txtAZkurz", [] {}, [&] { number("A2401001", "L9"); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.button);
        db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = NULL"));
        k.before();
        meanwhile = k.meanwhile;
        platform::script::clearShown();
        c<QLineEdit>(k.field)->setText(QStringLiteral("KH0000090000AB12"));
        userClickItem(*w.ListView1(), 0);
        c<QPushButton>(k.button)->click();
        EXPECT_TRUE(prompts().value(0).contains(QStringLiteral("KIS-Patientennummer L2")) &&
                    prompts().value(0).endsWith(QStringLiteral("wird nicht gespeichert.")))
            << prompts().value(0).toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr || '|' || INTNUMMER FROM Patdat WHERE pnr = 'A2401001' AND aktiv = -1"))->toString(),
                  QStringLiteral("KH1|K1"));
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH1', INTNUMMER = 'K1' WHERE aktiv = -1"));
    }
}

// A case typed in lower case is the gateway's case all the same: its answer's other number refuses.
TEST_P(WardTransfer, TheGatewaysCaseTypedInLowerCaseIsRefusedAlike)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    db().execute(QStringLiteral("UPDATE patstamm SET dvnr1 = 'L1' WHERE pnr = 'A2401001'"));
    lookupServices().GetPatinfo4AZPortwerk = [&](QString&) {
        db().execute(QStringLiteral("DELETE FROM LINDGAUPatientKommunikation"));
        row("LINDGAUPatientKommunikation", {"BefundId", "familienname", "vorname", "gebdat", "geschl", "LIC", "az"},
            {QStringLiteral("ID7"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1970"), QStringLiteral("W"),
             QStringLiteral("L2"), QStringLiteral("KH0000090000AB12")});
        return QStringLiteral("ID7");
    };
    lookupServices().ComparePortwerkAnswer = [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                 const QString&, const QString&) { return true; };
    frmPatEdit1& w = openWindow();
    platform::script::clearShown();
    c<QLineEdit>("txtAZ")->setText(QStringLiteral("kh0000090000ab12"));
    userClickItem(*w.ListView1(), 0);
    c<QPushButton>("pbAZStart")->click();
    EXPECT_TRUE(prompts().value(0).contains(QStringLiteral("gehört laut LGAPortwerk zur KIS-Patientennummer L2"))) << prompts().value(0).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE aktiv = -1"))->toString(), QStringLiteral("KH1"));
}

TEST_P(WardTransfer, ShortCaseNumberOnlyOnAssociationSites)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    frmPatEdit1& w = openWindow();
    EXPECT_TRUE(c("txtAZkurz")->isVisible());
    // The start fills the gateway check: without it the change is an error of the program and nothing is stored.
    lookupServices().GetPatinfo4AZPortwerk = nullptr;
    c<QLineEdit>("txtAZkurz")->setText(QStringLiteral("K2"));
    userClickItem(*w.ListView1(), 0);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    c<QPushButton>("pbAZkurzStarten")->click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("GetPatinfo4AZPortwerk ist nicht verfügbar")));
    EXPECT_EQ(patdat().size(), 1);

    lookupServices().GetPatinfo4AZPortwerk = [](QString&) { return QStringLiteral("ID1"); };
    lookupServices().ComparePortwerkAnswer = [](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                const QString&, const QString&) { return true; };
    platform::script::clearShown();
    userClickItem(*w.ListView1(), 0);
    c<QPushButton>("pbAZkurzStarten")->click();
    EXPECT_EQ(prompts(), QStringList{"MAC(kurz) geändert"});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT kisnr || '|' || INTNUMMER FROM Patdat WHERE aktiv = -1"))->toString(), "KH1|K2");
}

HEMORA_DB_TEST_SUITE(WardTransfer);
