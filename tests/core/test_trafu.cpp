// Shipping of the open transfusion-message file to the supplier's EDI transfer folder.
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1_services.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/Trafu.h"
#include "platform/Platform.h"
#include "data/WriterTables.h"
#include "support/DbFixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace hemora;

namespace {

struct Trafu : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog all;
        schema::addWriterTables(all);
        test::takeTables(c, all, {"edidatei"});
    }
    void SetUp() override
    {
        test::DbTest::SetUp();
        if (IsSkipped()) return;
        ErrDesk::instance().resetForTest();
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        QDir().mkpath(dir.filePath("send"));
        QDir().mkpath(dir.filePath("trx"));
        gEdiSendPath = dir.filePath("send") + QLatin1Char('/');
        gEdiTrx400 = dir.filePath("trx") + QLatin1Char('/');
        clock::setForTest([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7)); });
    }
    void TearDown() override
    {
        trafu::setBeforeCopyHookForTest({});
        clock::setForTest({});
        test::DbTest::TearDown();
    }
    void file(const QString& path, const QByteArray& bytes, bool append = false)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(append ? QIODevice::Append : QIODevice::WriteOnly));
        f.write(bytes);
    }
    void registerFile(int nr, const char* art, const QString& datei)
    {
        db().execute(QStringLiteral("insert into edidatei (INTedi, nr, art, datei, gesendet, quit) values (?, ?, ?, ?, 0, 0)"),
                     {QString::number(nr), nr, QString::fromLatin1(art), datei});
    }
    // The transfusion-message writer: appends to the open file, or starts a new one.
    void writeMessage(const QByteArray& message)
    {
        auto open = db().scalar(QStringLiteral("select datei from edidatei where art = 'TRANS' and gesendet = 0"));
        QString name;
        if (open) {
            name = open->toString().trimmed();
        } else {
            const int nr = db().scalar(QStringLiteral("select max(nr) from edidatei where art = 'TRANS'"))->toInt() + 1;
            name = QStringLiteral("T%1").arg(nr, 7, 10, QLatin1Char('0'));
            registerFile(nr, "TRANS", name);
        }
        file(dir.filePath("send/" + name + ".edi"), message, true);
    }
    QString col(const char* sql) { return db().scalar(QString::fromLatin1(sql))->toString(); }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    platform::ScriptedDialogs dialogs;
};

TEST_P(Trafu, NothingOpenShipsNothing)
{
    registerFile(1, "BEST", QStringLiteral("B0000001"));
    services::Trafu_Click();
    EXPECT_TRUE(QDir(dir.filePath("trx")).isEmpty());
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "0");
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(Trafu, OpenFileIsCopiedOverTheOldOneAndOnlyItsRowIsMarked)
{
    writeMessage("MSG1\r\n");
    registerFile(5, "BEST", QStringLiteral("B0000005"));
    file(dir.filePath("trx/T0000001.edi"), "old content that is longer\r\n");
    services::Trafu_Click();
    EXPECT_EQ(read(dir.filePath("trx/T0000001.edi")), QByteArray("MSG1\r\n"));
    EXPECT_TRUE(QFile::exists(dir.filePath("send/T0000001.edi")));
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "1");
    EXPECT_EQ(col("select wanngesend from edidatei where nr = 1"), "2026121609:05:07");
    EXPECT_EQ(col("select gesendet from edidatei where art = 'BEST'"), "0");  // the order file stays open
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // The next message starts a new file.
    writeMessage("MSG2\r\n");
    EXPECT_EQ(col("select datei from edidatei where gesendet = 0 and art = 'TRANS'"), "T0000002");
}

TEST_P(Trafu, AMessageWrittenWhileShippingGoesIntoANewFile)
{
    writeMessage("MSG1\r\n");
    trafu::setBeforeCopyHookForTest([this] { writeMessage("MSG2\r\n"); });
    services::Trafu_Click();
    EXPECT_EQ(read(dir.filePath("trx/T0000001.edi")), QByteArray("MSG1\r\n"));
    EXPECT_EQ(col("select datei from edidatei where art = 'TRANS' and gesendet = 0"), "T0000002");
    trafu::setBeforeCopyHookForTest({});
    services::Trafu_Click();
    EXPECT_EQ(read(dir.filePath("trx/T0000002.edi")), QByteArray("MSG2\r\n"));
}

TEST_P(Trafu, AFailedCopyLeavesTheRowOpen)
{
    registerFile(1, "TRANS", QStringLiteral("T0000001"));  // its file is missing
    ErrDesk::instance().scriptChoices({2});
    services::Trafu_Click();
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "0");
    EXPECT_TRUE(db().scalar(QStringLiteral("select wanngesend from edidatei where nr = 1"))->isNull());
    file(dir.filePath("send/T0000001.edi"), "LATE\r\n");
    services::Trafu_Click();
    EXPECT_EQ(read(dir.filePath("trx/T0000001.edi")), QByteArray("LATE\r\n"));
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "1");
}

// A step of the shipping fails at random, and the person goes on or leaves: a row is marked shipped
// only with its whole file in the transfer folder, one left open has none there, and the next
// click ships every file once.
TEST_P(Trafu, AStepFailingAnywhereMarksShippedOnlyWhatWentWhole)
{
    const auto trx = [&](const QString& name) { return dir.filePath("trx/" + name + ".edi"); };
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 30; ++round) {
        const bool inUnit = rng.bounded(4) == 0;
        const int step = inUnit ? 1 + int(rng.bounded(2)) : 1 + int(rng.bounded(5));
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4").arg(round).arg(inUnit ? "unit" : "Trafu_Click").arg(step).arg(choice).toStdString());
        db().execute(QStringLiteral("delete from edidatei"));
        for (const QString& f : QDir(dir.filePath("trx")).entryList(QDir::Files | QDir::Hidden)) QFile::remove(dir.filePath("trx/" + f));
        for (int nr : {1, 2}) {
            const QString name = QStringLiteral("T%1").arg(nr, 7, 10, QLatin1Char('0'));
            registerFile(nr, "TRANS", name);
            file(dir.filePath("send/" + name + ".edi"), "WB04\\r\\nWB08 " + QByteArray::number(nr) + "\\r\\n");
        }
        const int errorsBefore = ErrDesk::instance().errorsShown();
        Proc::failStepForTest(inUnit ? QString() : QStringLiteral("Trafu_Click"), step);
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        services::Trafu_Click();
        Proc::failStepForTest(QString(), 0);
        failedRounds += ErrDesk::instance().errorsShown() != errorsBefore ? 1 : 0;
        const auto check = [&] {
            for (const QString& name : {QStringLiteral("T0000001"), QStringLiteral("T0000002")}) {
                const bool shipped = db().scalar(QStringLiteral("select gesendet from edidatei where datei = ?"), {name})->toInt() == 1;
                if (shipped) {
                    EXPECT_EQ(read(trx(name)), read(dir.filePath("send/" + name + ".edi"))) << name.toStdString() << ": marked shipped";
                } else {
                    EXPECT_FALSE(QFile::exists(trx(name))) << name.toStdString() << ": open, yet in the transfer folder";
                }
            }
            for (const QString& f : QDir(dir.filePath("trx")).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(f.startsWith(QLatin1Char('~'))) << "left beside: " << f.toStdString();
        };
        check();
        // The next click ships what is left.
        services::Trafu_Click();
        check();
        EXPECT_EQ(col("select count(*) from edidatei where gesendet = 1"), "2");
        if (HasFailure()) break;
    }
    EXPECT_GT(failedRounds, 10);
}

// A workstation that ended between its claim and its copy: its claim is left alone while it may
// still be copying, and shipped by a later click once it is old.
TEST_P(Trafu, AClaimWhoseWorkstationEndedBeforeItsCopyIsShippedLater)
{
    writeMessage("MSG1\r\n");
    db().execute(QStringLiteral("update edidatei set gesendet = 2, wanngesend = ? where nr = 1"), {QStringLiteral("2026121609:01:00")});
    services::Trafu_Click();
    EXPECT_FALSE(QFile::exists(dir.filePath("trx/T0000001.edi")));
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "2");
    // Another workstation's message meanwhile went into a new file.
    EXPECT_EQ(col("select count(*) from edidatei where art = 'TRANS' and gesendet = 0"), "0");
    clock::setForTest([] { return QDateTime(QDate(2026, 12, 16), QTime(9, 11, 7)); });
    services::Trafu_Click();
    EXPECT_EQ(read(dir.filePath("trx/T0000001.edi")), QByteArray("MSG1\r\n"));
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "1");
    EXPECT_EQ(col("select wanngesend from edidatei where nr = 1"), "2026121609:11:07");
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(Trafu, ARowNamingAnotherFolderIsRefused)
{
    registerFile(1, "TRANS", QStringLiteral("..\\..\\x"));
    ErrDesk::instance().scriptChoices({2});
    services::Trafu_Click();
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "0");
    EXPECT_TRUE(QDir(dir.filePath("trx")).isEmpty());
}

}  // namespace

HEMORA_DB_TEST_SUITE(Trafu);
