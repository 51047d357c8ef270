// The association's patient gateway: a stand-in gateway program of the tests, installed under the
// program's name in WIN7APP_PATH, writes its answer rows into the test database with the request id
// it was given; the admission screen's panel, grid and buttons follow the answer.
#include "HospitalFixture.h"

#include "archive/gateway/PatientGateway.h"
#include "core/Clock.h"
#include "platform/PlatformPrintWait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace hemora::test {
namespace {

// The stand-in: records nothing itself (the platform records the call), holds while the test's
// "hold" file exists, then writes answer.sql (its @ID@ replaced by the request id) and leaves "done".
const char* const Program = R"SH(#!/bin/sh
dir=$(dirname "$0")
[ -f "$dir/answer.sql" ] || exit 0
while [ -f "$dir/hold" ]; do sleep 0.05; done
sed "s/@ID@/$2/g" "$dir/answer.sql" | sqlite3 -cmd ".timeout 10000" "$(cat "$dir/db.txt")"
touch "$dir/done"
)SH";

struct PatientGateway : HospitalTest {
    void SetUp() override
    {
        HospitalTest::SetUp();
        if (IsSkipped()) return;
        if (isServer()) GTEST_SKIP() << "the stand-in gateway program writes with the sqlite3 tool";
        frmPateinneux1_gateway::installGatewayServices();
        gWorkstation = QStringLiteral(" WS7 ");
        const QString exe = dir_.filePath(QStringLiteral("LDGAPATAUSKUNFT.EXE"));
        QFile f(exe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Program);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile db(dir_.filePath(QStringLiteral("db.txt")));
        ASSERT_TRUE(db.open(QIODevice::WriteOnly));
        db.write(dbName().toLocal8Bit());
        setSetting(QStringLiteral("WIN7APP_PATH"), dir_.path());
        setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
        setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 20);
        platform::setStartProgramsForTest(true);
        platform::clearShellCalls();
        platform::setPauseObserverForTest([this](int ms) {
            pauses << ms;
            if (pauses.size() == releaseAt) release();
        });
    }
    void TearDown() override
    {
        platform::setPauseObserverForTest(nullptr);
        platform::setStartProgramsForTest(false);
        gWorkstation.clear();
        HospitalTest::TearDown();
    }
    // The program's answer: one row per map, written once the test releases it.
    void answer(const QList<QMap<QString, QString>>& rows, int atPause)
    {
        QString sql;
        for (const auto& r : rows) {
            QStringList cols{QStringLiteral("BefundId")}, vals{QStringLiteral("'@ID@'")};
            for (auto it = r.begin(); it != r.end(); ++it) {
                cols << it.key();
                vals << QLatin1Char('\'') + it.value() + QLatin1Char('\'');
            }
            sql += QStringLiteral("INSERT INTO LINDGAUPatientKommunikation (%1) VALUES (%2);\n").arg(cols.join(','), vals.join(','));
        }
        QFile f(dir_.filePath(QStringLiteral("answer.sql")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sql.toUtf8());
        QFile hold(dir_.filePath(QStringLiteral("hold")));
        ASSERT_TRUE(hold.open(QIODevice::WriteOnly));
        releaseAt = atPause;
    }
    void release()
    {
        QFile::remove(dir_.filePath(QStringLiteral("hold")));
        QDeadlineTimer deadline(15000);
        while (!QFile::exists(dir_.filePath(QStringLiteral("done"))) && !deadline.hasExpired()) QThread::msleep(20);
    }
    QStringList startedWith() const
    {
        QStringList out;
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.kind == QLatin1String("StartProgram")) out << c.target + QLatin1Char('|') + c.arguments.join(QLatin1Char('|'));
        return out;
    }

    QTemporaryDir dir_;
    QList<int> pauses;
    int releaseAt = -1;
};

TEST_P(PatientGateway, CaseNumberFormsAndNoAnswer)
{
    struct Case {
        const char* az;
        const char* passed;
        const char* after;
    };
    const Case cases[] = {{"12345678    ABCDEFGH", "12345678ABCDEFGH", "12345678    ABCDEFGH"},
                          {"12345678XXXXABCDEFGH", "12345678ABCDEFGH", "12345678    ABCDEFGH"},
                          {"12345678ABCDEFGH", "12345678ABCDEFGH", "12345678    ABCDEFGH"},
                          {"ABC123", "ABC123", "ABC123"}};
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ"), 0);
    open();
    for (const Case& c : cases) {
        platform::clearShellCalls();
        platform::script::clearShown();
        QString az = QString::fromLatin1(c.az);
        frmPateinneux1_gateway::GetPatInfoLindgauPortwerk(az);
        EXPECT_EQ(az, c.after) << c.az;
        EXPECT_EQ(startedWith(), QStringList{dir_.path() + "/LDGAPATAUSKUNFT.EXE|" + c.passed + "|20240315142201WS7"}) << c.az;
        // No read at all: the message at once.
        EXPECT_EQ(prompts(), QStringList{"Keine LGaPortwerk Information für Patient erhalten"}) << c.az;
        EXPECT_TRUE(pauses.isEmpty());
        EXPECT_EQ(platform::script::shown().first().buttons, platform::vbCritical);
    }
}

TEST_P(PatientGateway, AnswerAtTheThirdReadFillsThePanel)
{
    master(QStringLiteral("P1"), QStringLiteral("L5"), QStringLiteral("1234"), QStringLiteral("MUSTER"));
    answer({{{"familienname", " Muster "},
             {"vorname", "anna"},
             {"gebdat", "1960.02.01"},
             {"geschl", "w"},
             {"SVNR", "1234567890"},
             {"LIC", "L5"},
             {"az", "12345678    ABCDEFGH"},
             {"konto", "ST4 "},
             {"Klasse", "Sonderklasse"},
             {"korvadoc_j_n", "J"},
             {"korvadocBGR", "A +"},
             {"korvadocBGRKH", "KH Nord"}}},
           2);
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::TKisNr, QStringLiteral("12345678    ABCDEFGH"));
    s.search();
    // Three reads with a pause after each, the last one after the read that found the answer.
    EXPECT_EQ(pauses, (QList<int>{20, 20, 20}));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('\n').toStdString();
    EXPECT_EQ(cap(S::Caption::Lkisname), "MUSTER");
    EXPECT_EQ(cap(S::Caption::LKISVorname), "ANNA");
    EXPECT_EQ(cap(S::Caption::LKISGEBDAT), "01.02.1960");
    EXPECT_EQ(cap(S::Caption::LKisGeschl), "W");
    EXPECT_EQ(cap(S::Caption::Lkissvnr), "1234");
    EXPECT_EQ(s.knownPatient(S::Known::SvNumber), "1234");
    EXPECT_EQ(cap(S::Caption::Lkismac20), "12345678    ABCDEFGH");
    EXPECT_EQ(cap(S::Caption::Lkisstation), "ST4");
    EXPECT_EQ(cap(S::Caption::LKISKlasse), "X");
    EXPECT_EQ(cap(S::Caption::lKISkorvadoc), "J");
    EXPECT_EQ(s.captionColor(S::Caption::lKISkorvadoc), 0xC80000u);
    EXPECT_EQ(s.captionColor(S::Caption::lkorvadoc), 0xC80000u);
    EXPECT_EQ(cap(S::Caption::lKISBGR), "A +");
    EXPECT_EQ(cap(S::Caption::lKISBGRKH), "KH Nord");
    EXPECT_EQ(s.captionColor(S::Caption::lKISBGR), 0xC80000u);
    // The local patient found by name: the grid with one row, no new admission offered.
    EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Gefundene Patienten");
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CKISLOkal));
    // Found by its LIC: the archive group is not offered for a new patient.
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc));
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
}

TEST_P(PatientGateway, TwoAnswerRowsShowTheSecondAndNoArchiveGroupDisablesItsButtons)
{
    master(QStringLiteral("P2"), QStringLiteral("L2"), QVariant(), QStringLiteral("ZWEI"));
    answer({{{"familienname", "Eins"}, {"vorname", "Anna"}, {"gebdat", "01.02.1960"}, {"geschl", "W"}, {"LIC", "L1"}, {"korvadoc_j_n", "N"}, {"az", "X1"}},
            {{"familienname", "Zwei"}, {"vorname", "Anna"}, {"gebdat", "01.02.1960"}, {"geschl", "W"}, {"LIC", "L2"}, {"Klasse", "allgemein"}, {"az", "X1"}}},
           1);
    frmPateinneux1& s = open();
    QString az = QStringLiteral("X1");
    frmPateinneux1_gateway::GetPatInfoLindgauPortwerk(az);
    EXPECT_EQ(pauses.size(), 2);
    EXPECT_EQ(cap(S::Caption::Lkisname), "ZWEI");
    EXPECT_EQ(cap(S::Caption::Lkislic), "L2");
    EXPECT_EQ(cap(S::Caption::LKISKlasse), " ");
    EXPECT_EQ(cap(S::Caption::lKISkorvadoc), "N");
    EXPECT_EQ(s.captionColor(S::Caption::lKISkorvadoc), 0u);
    // The second row's reconciliation: its patient in the grid.
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("PNR"), "P2");
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::pbshowKorvadoc2));
}

TEST_P(PatientGateway, EachSearchReadsOnlyTheAnswerToItsOwnCase)
{
    QDateTime now(QDate(2024, 3, 15), QTime(14, 22, 1, 250));
    clock::setForTest([&] { return now; });
    struct Release {
        ~Release() { clock::setForTest(nullptr); }
    } restoreClock;  // the clock reads `now` no longer than the test runs
    platform::setPauseObserverForTest([&](int ms) {
        pauses << ms;
        now = now.addMSecs(ms);
        if (pauses.size() == releaseAt) release();
    });
    frmPateinneux1& s = open();
    // The first search: its own row, then a row of another case under the same id, which is no answer.
    answer({{{"familienname", "Erster"}, {"az", "12345678    ABCDEFGH"}}, {{"familienname", "Fremd"}, {"az", "99999999    00000000"}}}, 1);
    QString az = QStringLiteral("12345678ABCDEFGH");
    frmPateinneux1_gateway::GetPatInfoLindgauPortwerk(az);
    EXPECT_EQ(cap(S::Caption::Lkisname), "ERSTER");

    // A second search of another case within the same second: the first search's rows still
    // stand under its id, so the request waits for the next second and reads its own answer.
    QFile::remove(dir_.filePath(QStringLiteral("done")));
    pauses.clear();
    platform::clearShellCalls();
    s.setCaption(S::Caption::Lkisname, QString());
    answer({{{"familienname", "Zweiter"}, {"az", "ABC123"}}}, 2);
    az = QStringLiteral("ABC123");
    frmPateinneux1_gateway::GetPatInfoLindgauPortwerk(az);
    EXPECT_EQ(startedWith(), QStringList{dir_.path() + "/LDGAPATAUSKUNFT.EXE|ABC123|20240315142202WS7"});
    EXPECT_EQ(pauses, (QList<int>{710, 20, 20}));
    EXPECT_EQ(cap(S::Caption::Lkisname), "ZWEITER");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('\n').toStdString();

    // Rows of other cases only: no answer.
    QFile::remove(dir_.filePath(QStringLiteral("done")));
    pauses.clear();
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ"), 3);
    now = now.addSecs(5);
    answer({{{"familienname", "Fremd"}, {"az", "ABC1234"}}, {{"familienname", "Leer"}}}, 1);
    az = QStringLiteral("ABC123");
    frmPateinneux1_gateway::GetPatInfoLindgauPortwerk(az);
    EXPECT_EQ(pauses.size(), 3);
    EXPECT_EQ(prompts(), QStringList{"Keine LGaPortwerk Information für Patient erhalten"});
}

HEMORA_DB_TEST_SUITE(PatientGateway);

}  // namespace
}  // namespace hemora::test
