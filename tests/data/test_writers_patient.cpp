#include "test_writers_fixture.h"

#include "core/CurrentRow.h"
#include "core/HemoraError.h"
#include "core/mod_hemorauh.h"
#include "support/InUnit.h"
#include "support/GroupAsk.h"
#include "support/TakenPerson.h"

#include <QRegularExpression>

#include <atomic>
#include <thread>

using namespace hemora;
using namespace Module5;
using hemora::test::takenAs;

namespace {

struct PatientWriters : test::WriterTest {
    void SetUp() override
    {
        WriterTest::SetUp();
        gLogPatstamm = QStringLiteral("\\WS1_patstamm.log");
        gLogPatdat = QStringLiteral("\\WS1_patdat.log");
        QFile::remove(platform::ProgramFile("WS1_patstamm.log"));
        QFile::remove(platform::ProgramFile("WS1_patdat.log"));
    }
    // A unique key lets a test make the insert of a multi-statement writer fail.
    void uniqueKey(const char* table, const char* column)
    {
        db().execute(QStringLiteral("CREATE UNIQUE INDEX u_%1 ON %1 (%2)").arg(table, column));
    }
    void patstamm(const QString& pnr, const QString& gdat, short aktivflag, QString werein = "", QString wann = "",
                  bool version = false, const QString& lic = "LIC1")
    {
        auto fn = version ? write_to_patstamm_version : write_to_patstamm;
        db().transaction([&] {
            // The person gate's grant, as the writers' callers open it in their unit.
            const person::Decided who = version ? person::corrected(db(), pnr, lic) : person::newPatient(db(), pnr, lic, QString());
            ASSERT_TRUE(who) << who.refusal.toStdString();
            // A patient on the master keeps its own group (a new version, or a writer stopped by her
            // row); a new patient's is the admission's.
            const bool onMaster = !db().query(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr.trimmed()}).isEOF();
            const bloodgroup::Ask ask =
                version || onMaster ? bloodgroup::Ask{pnr, QString(), bloodgroup::Road::Keep, QString()} : test::admitted(pnr, "A");
            fn(*who.taken, "O'Brien", "Anna", gdat, gdat, bloodgroup::checkAgainstStored(db(), ask).checked(), "+",
               "K-", "W", "1234010170", werein, wann, aktivflag, db());
        });
        lastWerein = werein;
        lastWann = wann;
    }
    void patdat(const QString& pnr, const QString& auf, QString hb = "", QString end = "0", QString akstatus = "")
    {
        QString tn = "";
        // The gate admits only a patient on the master.
        if (db().query(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr.trimmed()}).isEOF())
            db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, aktiv) VALUES (?, ?, -1)"), {pnr.trimmed() + "M", pnr.trimmed()});
        // The case as the person gate admits it; the writer keeps its own unit inside this one.
        db().transaction([&] {
            const person::Decided who = person::admit(db(), pnr, "K1");
            ASSERT_TRUE(who) << who.refusal.toStdString();
            write_to_Patdat(*who.taken, auf, "A", "0", 0, tn, "2020.10.01", end, hb, "150", "", "", akstatus, db());
        });
        lastTagesnummer = tn;
        lastHb = hb;
    }
    QString lastWerein, lastWann, lastTagesnummer, lastHb;
};

TEST_P(PatientWriters, MasterRowsTakeTheirKeyDatesDefaultsAndLog)
{
    struct Case {
        const char* gdat;
        short aktivflag;
        const char* gdatCol;
        const char* gebdatCol;
        int aktiv;
    };
    const Case cases[] = {{"1970.05.31", -1, "31.05.1970", "1970.05.31", -1},
                          {"31.05.1970", 0, "31.05.1970", "1970.05.31", -2},
                          {"", -1, "", "", -1}};
    int n = 0;
    for (const auto& c : cases) {
        const QString pnr = QStringLiteral("1000000%1").arg(++n);
        // Each patient her own hospital number: one number is one person's.
        patstamm(pnr, c.gdat, c.aktivflag, "", "", false, QStringLiteral("LIC%1").arg(n));
        auto rs = rows("SELECT * FROM patstamm WHERE pnr = ?", {pnr});
        ASSERT_FALSE(rs.isEOF()) << c.gdat;
        EXPECT_EQ(rs.text("intPST"), pnr + "2020.09.3014:05:09");
        EXPECT_EQ(rs.text("Gdat"), c.gdatCol);
        EXPECT_EQ(rs.text("Gebdat"), c.gebdatCol);
        EXPECT_FALSE(rs.isNull("Gdat"));
        EXPECT_EQ(rs.field("aktiv").toInt(), c.aktiv);
        EXPECT_EQ(rs.text("Name"), "O'Brien");
        EXPECT_EQ(rs.field("Werein").toInt(), 12);
        EXPECT_EQ(rs.text("Wannein"), "2020.09.3014:05:09");
        EXPECT_EQ(lastWerein, " 12");
    }
    const QByteArray log = readFile("WS1_patstamm.log");
    // Her rh and kell are her checked group's own ("A" holds none), never the caller's "+" and "K-" beside it.
    EXPECT_TRUE(log.startsWith("PATSTAMM ADD | 12 | 10000001 | O'Brien | Anna | 1970.05.31 | 1970.05.31 | A |  |  | W | "
                               "1234010170 | LIC1 |  12 | 2020.09.3014:05:09\r\n"))
        << log.constData();
    EXPECT_EQ(log.count('\n'), 3);
}

TEST_P(PatientWriters, AnActiveMasterRowStopsTheWriterButNotTheVersionWriter)
{
    patstamm("10000001", "1970.05.31", -1);
    patstamm(" 10000001 ", "1970.05.31", -1);  // found in its trimmed form
    EXPECT_EQ(count("patstamm"), 1);
    EXPECT_EQ(readFile("WS1_patstamm.log").count('\n'), 1);

    patstamm("10000001", "1970.05.31", -2, " 7", "2019.01.0101:02:03", true);
    EXPECT_EQ(count("patstamm"), 2);
    auto rs = rows("SELECT * FROM patstamm WHERE aktiv = -2");
    EXPECT_EQ(rs.field("Werein").toInt(), 7);
    EXPECT_EQ(rs.text("Wannein"), "2019.01.0101:02:03");
    EXPECT_EQ(rs.text("intPST"), "100000012020.09.3014:05:09");
    EXPECT_EQ(lastWann, "2019.01.0101:02:03");
}

TEST_P(PatientWriters, PrenameAndTitle)
{
    write_to_prename("K1", "Maria", db());
    write_to_titel("K1", "Dr.", db());
    EXPECT_EQ(count("prename", "intpst = 'K1' AND prename = 'Maria' AND aktiv = -1"), 1);
    EXPECT_EQ(count("titel", "intpst = 'K1' AND titel = 'Dr.'"), 1);
}

TEST_P(PatientWriters, AdmissionDataKeepsExactlyOneCurrentRow)
{
    patdat("10000001", "0001", "12,5");
    clock = clock.addDays(1);
    patdat("10000001", "0001");
    patdat("10000001", "0002");
    EXPECT_EQ(count("Patdat", "pnr = '10000001' AND aufnahme = '0001'"), 2);
    auto rs = rows("SELECT * FROM Patdat WHERE aufnahme = '0001' AND aktiv = -1");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text("Eindat"), "2020.10.01");
    EXPECT_EQ(rs.text("Eindatum"), "01.10.2020");
    EXPECT_EQ(rs.text("TAGESNUMM"), " ");
    EXPECT_EQ(rs.text("INTNUMMER"), " ");
    EXPECT_TRUE(rs.isNull("end"));  // KREUZBLUT 0
    EXPECT_TRUE(rs.isNull("AKSTATUS"));
    EXPECT_EQ(lastTagesnummer, " ");
    auto first = rows("SELECT HB, THROMBO FROM Patdat WHERE aktiv = 0");
    EXPECT_DOUBLE_EQ(first.field("HB").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(first.field("THROMBO").toDouble(), 150);
    EXPECT_EQ(count("Patdat", "aufnahme = '0002' AND aktiv = -1"), 1);
    EXPECT_TRUE(readFile("WS1_patdat.log").startsWith("PDAT ADD | 12 | 10000001 | 0001 | K1 |  | 2020.10.01 |  | "));
}

// Two workstations storing the same further admission at once: the second waits for the first's
// grant (the patient's master row), so the one deactivation before the insert leaves one current
// row whichever holds its unit open, before or after its write.
TEST_P(PatientWriters, TwoWorkstationsStoringOneAdmissionLeaveOneCurrentRow)
{
    patstamm("10000001", "", -1);
    patdat("10000001", "0001");
    endFixtureSetUp();
    for (const bool holdAfterWrite : {false, true}) {
        SCOPED_TRACE(holdAfterWrite ? "the first holds its unit after its write" : "the first holds its unit before its write");
        std::atomic<bool> holding{false};
        std::atomic<int> failed{0};
        const auto store = [&](bool first) {
            try {
                db::Database d = openAnother();
                d.transaction([&] {
                    const person::Decided who = person::admit(d, "10000001", "K1");
                    if (!who) throw HemoraError(err::InternalError, who.refusal);
                    const auto hold = [&](bool now) {
                        if (!first || now != holdAfterWrite) return;
                        holding = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    };
                    hold(false);
                    QString tn, hb;
                    write_to_Patdat(*who.taken, "0002", "A", "0", 0, tn, "", "0", hb, "", "", "", "", d);
                    hold(true);
                });
                d.close();
            } catch (...) {
                ++failed;
            }
        };
        std::thread a([&] { store(true); });
        while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::thread b([&] { store(false); });
        a.join();
        b.join();
        EXPECT_EQ(failed.load(), 0);
        EXPECT_EQ(count("Patdat", "pnr = '10000001' AND aufnahme = '0002' AND aktiv = -1"), 1);
        EXPECT_EQ(count("Patdat", "pnr = '10000001' AND aufnahme = '0001' AND aktiv = -1"), 1);
        clock = clock.addSecs(1);
    }
    EXPECT_EQ(count("Patdat", "pnr = '10000001' AND aufnahme = '0002'"), 4);
}

// The admission's writers pass the guard of its current row and acute mark: a patient admitted
// without case numbers, an acute admission (its writer's own grant) and its version copy (the copy
// of what the layer locked). The person gate's grant alone puts in no acute row, and a copy moves
// to no other patient.
TEST_P(PatientWriters, AdmissionWritersPassTheGuardOfTheirCurrentRowAndAcuteMark)
{
    for (const char* pnr : {"P1", "P2"}) db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, aktiv) VALUES (?, ?, -1)"), {pnr, pnr});
    endFixtureSetUp();
    struct AcuteOff {
        ~AcuteOff() { gAcuteIssueMode = 0; }
    } off;
    const auto store = [&](const char* auf, short acute) {
        gAcuteIssueMode = acute;
        return test::inUnit(db(), [&] {
            const person::Decided who = person::admit(db(), QStringLiteral("P1"), QString());
            ASSERT_TRUE(who) << who.refusal.toStdString();
            QString tn, hb;
            write_to_Patdat(*who.taken, QString::fromLatin1(auf), "A", "0", 0, tn, "", "0", hb, "", "", "", "", db());
        });
    };
    EXPECT_EQ(store("0001", 0), 0);
    EXPECT_EQ(store("0002", -1), 0);
    EXPECT_EQ(store("0002", -1), 0);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(count("Patdat", "pnr = 'P1' AND aktiv = -1 AND akut = -1"), 1);
    EXPECT_EQ(count("Patdat", "pnr = 'P1' AND Aufnahme = '0002' AND aktiv = 0 AND akut = -1"), 1);
    gAcuteIssueMode = 0;

    // Her version without case number (the withdrawal's and the work list's) keeps the mark.
    clock = clock.addSecs(1);
    mod_hemorauh::DuplicateDBRow("PATDAT", "P1", "0002", true, "kisnr", "", "INTPD", "P1v3", "", "", "", "", "", "", db());
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(count("Patdat", "intPd = 'P1v3' AND aktiv = -1 AND akut = -1"), 1);

    const auto copied = [&](const char* pnr) {
        return test::inUnit(db(), [&] {
            db::readCurrentForUpdate(db(), QStringLiteral("Patdat"), {QStringLiteral("P1"), QStringLiteral("0002")},
                                     QStringLiteral("SELECT * FROM Patdat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"),
                                     {QStringLiteral("P1"), QStringLiteral("0002")});
            db().execute(QStringLiteral("UPDATE Patdat SET aktiv = 0 WHERE pnr = 'P1' AND Aufnahme = '0002' AND aktiv = -1"));
            db().execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, akut, aktiv) VALUES ('copy', ?, '0002', -1, -1)"),
                         {QString::fromLatin1(pnr)});
        });
    };
    EXPECT_EQ(copied("P2"), err::UngrantedWrite);
    // Nor under the person gate's grant for her alone.
    EXPECT_EQ(test::inUnit(db(), [&] {
                  ASSERT_TRUE(person::admit(db(), QStringLiteral("P1"), QString()));
                  db().execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, akut, aktiv) VALUES ('plain', 'P1', '0003', -1, -1)"));
              }),
              err::UngrantedWrite);
    EXPECT_EQ(copied("P1"), 0);
    EXPECT_EQ(count("Patdat", "aktiv = -1 AND akut = -1"), 1);
    EXPECT_EQ(count("Patdat", "pnr = 'P2'"), 0);
}

// One deactivation of the admission's rows, before its insert: no second pass after it.
TEST_P(PatientWriters, AdmissionDataDeactivatesOnceBeforeItsInsert)
{
    patdat("10000001", "0001");
    static QStringList writes;
    writes.clear();
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.contains(QStringLiteral("Patdat"), Qt::CaseInsensitive) && !sql.startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
            writes << sql.section(QLatin1Char(' '), 0, 0).toUpper();
    });
    clock = clock.addSecs(1);
    patdat("10000001", "0001");
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(writes, (QStringList{"UPDATE", "INSERT"}));
    EXPECT_EQ(count("Patdat", "pnr = '10000001' AND aufnahme = '0001' AND aktiv = -1"), 1);
}

TEST_P(PatientWriters, AdmissionDataMatchesEarlierRowsWithoutRegardToTrailingBlanksOnly)
{
    // Earlier rows written with blanks after the keys are the admission's too; rows of other
    // patients that only begin with the number stay current.
    for (const char* pnr : {"10000001  ", "10000001", "100000011", "10000001!", "1000000"})
        db().execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001 ', -1)"),
                     {QStringLiteral("old ") + QString::fromLatin1(pnr), QString::fromLatin1(pnr)});
    patdat("10000001", "0001");
    EXPECT_EQ(count("Patdat", "RTRIM(pnr) = '10000001' AND aktiv = -1"), 1);
    EXPECT_EQ(count("Patdat", "RTRIM(pnr) = '10000001' AND aktiv = 0"), 2);
    EXPECT_EQ(count("Patdat", "RTRIM(pnr) <> '10000001' AND aktiv = -1"), 3);
}

TEST_P(PatientWriters, AdmissionDataSettingColumnsAndHbComeBack)
{
    settings::setInteger("KREUZBLUT", 2);
    settings::setInteger("BEFUND_LINDGAU", 1);
    patdat("10000001", "0001", "9,8", "2020 09301605", "");
    EXPECT_EQ(lastHb, "9.8");
    auto rs = rows("SELECT * FROM Patdat");
    EXPECT_DOUBLE_EQ(rs.field("end").toDouble(), 202009301605.0);
    EXPECT_FALSE(rs.isNull("AKSTATUS"));
    EXPECT_EQ(rs.text("AKSTATUS"), "");
}

TEST_P(PatientWriters, AFailedInsertLeavesTheCurrentAdmissionRowAsItWas)
{
    patdat("10000001", "0001");
    clock = clock.addSecs(60);
    uniqueKey("Patdat", "intPd");
    // A row with the key the next write will compose: the insert fails after the deactivation ran.
    db().execute("INSERT INTO Patdat (intPd, pnr, aufnahme, aktiv) VALUES ('1000000100012020.09.3014:06:09', 'X', 'X', 0)");
    // Inside the caller's unit the failure is the unit's: undone whole, reported by its caller.
    EXPECT_THROW(patdat("10000001", "0001"), HemoraError);
    EXPECT_EQ(errors(), 0);
    EXPECT_EQ(count("Patdat", "pnr = '10000001' AND aktiv = -1"), 1);
}

TEST_P(PatientWriters, WardOfAFirstAdmissionReplacesTheOldOne)
{
    for (auto [auf, stat] : {std::pair{"0001", "ST1"}, {"0001", "ST2"}, {"0002", "ST1"}, {"0002", "ST3"}}) {
        write_to_Pat_stat("10000001", auf, stat, db());
        clock = clock.addSecs(1);
    }
    EXPECT_EQ(count("Pat_stat", "aufnahme = '0001' AND aktiv = -1 AND stat = 'ST2'"), 1);
    EXPECT_EQ(count("Pat_stat", "aufnahme = '0001' AND aktiv = 0"), 1);
    EXPECT_EQ(count("Pat_stat", "aufnahme = '0002' AND aktiv = -1"), 2);

    uniqueKey("Pat_stat", "Intpstat");
    db().execute("INSERT INTO Pat_stat (Intpstat, aktiv) VALUES ('1000000100012020.09.3014:05:13', 0)");
    ErrDesk::instance().scriptChoices({2});
    write_to_Pat_stat("10000001", "0001", "ST4", db());
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(count("Pat_stat", "aufnahme = '0001' AND aktiv = -1 AND stat = 'ST2'"), 1);
}

TEST_P(PatientWriters, AntigenRequestAddsASecondRowOneSecondLater)
{
    int calls = 0;
    clock::setForTest([&] { return clock.addSecs(calls++ / 3); });
    // The pattern is the patient's stored group.
    for (const char* pnr : {"10000001", "10000002"})
        db().execute("INSERT INTO patstamm (intPST, pnr, Bgr, aktiv) VALUES (?, ?, 'A+', -1)", {QString::fromLatin1(pnr) + "x", QString::fromLatin1(pnr)});
    write_to_patkr_a("10000001", "0001", 2, 2, "K", "EK", "A+", 0, -1, db());
    write_to_patkr_a("10000002", "0001", 2, 2, "K", "EK", "A+", 0, 0, db());
    auto rs = rows("SELECT * FROM Patkr_a WHERE pnr = '10000001' ORDER BY aktiv DESC");
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.field("K_rest").toInt(), 2);
    const QString firstKey = rs.text("intPD");
    rs.MoveNext();
    EXPECT_EQ(rs.field("K_rest").toInt(), -9999);
    EXPECT_EQ(rs.field("aktiv").toInt(), -2);
    EXPECT_GT(rs.text("intPD"), firstKey);
    EXPECT_EQ(count("Patkr_a", "pnr = '10000002'"), 1);
}

TEST_P(PatientWriters, AntigenRequestWhoseSecondInsertFailsLeavesNoFirstRow)
{
    // The protocol's stamp, the day and the time of the first row read :09; the second row reads :11.
    int calls = 0;
    clock::setForTest([&] { return clock.addSecs(calls++ / 3); });
    uniqueKey("Patkr_a", "intPD");
    for (int s = 1; s < 4; ++s)
        db().execute("INSERT INTO Patkr_a (intPD, pnr) VALUES (?, 'X')",
                     {"1000000100012020.09.3014:05:" + QString::number(9 + s)});
    ErrDesk::instance().scriptChoices({2});
    write_to_patkr_a("10000001", "0001", 2, 2, "K", "EK", "A+", 0, -1, db());
    EXPECT_EQ(errors(), 1);
    EXPECT_EQ(count("Patkr_a", "pnr = '10000001'"), 0);
}

TEST_P(PatientWriters, EmptyBloodGroupDeterminationIsTrimmed)
{
    settings::setInteger("DETAIL_BEI_BLUTGRUPPE", 1);
    write_to_Patbgr_a(" 10000001 ", " 0001", db());
    settings::setInteger("DETAIL_BEI_BLUTGRUPPE", 2);
    write_to_Patbgr_a("10000002", "0001", db());
    auto rs = rows("SELECT * FROM Patbgr_a ORDER BY pnr");
    EXPECT_EQ(rs.text("Intpatbgr"), "1000000100012020.09.3014:05:09");
    EXPECT_EQ(rs.text("pnr"), "10000001");
    EXPECT_EQ(rs.text("Wanncode2"), " ");
    EXPECT_EQ(rs.text("AB0D2"), "DT");
    rs.MoveNext();
    EXPECT_EQ(rs.text("AB0D2"), "");
    EXPECT_FALSE(rs.isNull("AB0D2"));
}

TEST_P(PatientWriters, AFailingWriterRegistersItselfAndItsParametersInDeclaredOrder)
{
    hemora::test::pastTheLayer(db(), QString::fromLatin1("DROP TABLE titel"));
    ErrDesk::instance().scriptChoices({2});
    write_to_titel("K1", "Dr.", db());
    EXPECT_EQ(errors(), 1);
    const QStringList stack = ErrDesk::instance().callStackLines();
    const int at = stack.indexOf(QRegularExpression(".*\\[Module5\\] Sub write_to_titel\\(intpst As String, titel As String\\)$"));
    ASSERT_GE(at, 0) << stack.join("\n").toStdString();
    ASSERT_GT(stack.size(), at + 2);
    EXPECT_TRUE(stack[at + 1].contains("intpst") && stack[at + 1].contains("K1")) << stack[at + 1].toStdString();
    EXPECT_TRUE(stack[at + 2].contains("titel") && stack[at + 2].contains("Dr.")) << stack[at + 2].toStdString();
}

TEST_P(PatientWriters, TheVersionWriterLeavesItsFailureToTheCaller)
{
    // The site's views read the master table: they go with it.
    hemora::test::pastTheLayer(db(), QString::fromLatin1(isServer() ? "DROP TABLE patstamm CASCADE" : "DROP TABLE patstamm"));
    QString werein, wann;
    EXPECT_THROW(db().transaction([&] {
        write_to_patstamm_version(takenAs("10000001"), "A", "B", "", "", bloodgroup::checkAgainstStored(db(), {"10000001", {}, bloodgroup::Road::Clear, ""}).checked(),
                                  "", "", "", "", werein, wann, -2, db());
    }),
                 HemoraError);
    EXPECT_EQ(errors(), 0);
    EXPECT_TRUE(readFile("WS1_patstamm.log").isEmpty());
}

HEMORA_DB_TEST_SUITE(PatientWriters);

}  // namespace
