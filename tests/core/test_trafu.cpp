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

#include <atomic>
#include <chrono>
#include <thread>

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
    void writeMessage(const QByteArray& message) { writeMessageOn(db(), message); }
    void writeMessageOn(db::Database& on, const QByteArray& message)
    {
        on.transaction([&] {
            auto open = on.scalar(QStringLiteral("select datei from edidatei where art = 'TRANS' and gesendet = 0"));
            QString name;
            if (open) {
                name = open->toString().trimmed();
            } else {
                const int nr = on.scalar(QStringLiteral("select max(nr) from edidatei where art = 'TRANS'"))->toInt() + 1;
                name = QStringLiteral("T%1").arg(nr, 7, 10, QLatin1Char('0'));
                on.execute(QStringLiteral("insert into edidatei (INTedi, nr, art, datei, gesendet, quit) values (?, ?, 'TRANS', ?, 0, 0)"),
                           {QString::number(nr), nr, name});
            }
            QFile f(dir.filePath("send/" + name + ".edi"));
            if (f.open(QIODevice::Append)) f.write(message);
        });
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
    // Another workstation writes while the copy runs (the local file lets it in after the copy's unit).
    std::thread other;
    trafu::setBeforeCopyHookForTest([&] {
        other = std::thread([&] {
            db::Database second = openAnother();
            writeMessageOn(second, "MSG2\r\n");
        });
        if (isServer()) other.join();
    });
    services::Trafu_Click();
    if (other.joinable()) other.join();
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

// A claim is held by the lock of the workstation copying it, however long the copy takes: another
// click leaves it alone while that lock stands, and ships it once its holder has gone (no clock
// decides). The server shows it with a second connection holding the lock; on the local file a
// holder keeps every writer out.
TEST_P(Trafu, AClaimIsShippedOnceWhateverItsAgeAndOnlyByWhoeverHoldsIt)
{
    writeMessage("MSG1\r\n");
    db().execute(QStringLiteral("update edidatei set gesendet = 2, wanngesend = ? where nr = 1"), {QStringLiteral("2026121609:05:00")});
    if (isServer()) {
        std::atomic<bool> holding{false}, done{false};
        std::thread copier([&] {
            db::Database other = openAnother();
            other.transaction([&] {
                other.query(QStringLiteral("select datei from edidatei where nr = 1 FOR UPDATE"));
                holding = true;
                while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        });
        while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        services::Trafu_Click();
        done = true;
        copier.join();
        EXPECT_FALSE(QFile::exists(dir.filePath("trx/T0000001.edi"))) << "held by a workstation copying it";
        EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "2");
    }
    // Its holder gone, a claim a minute old is shipped at once.
    services::Trafu_Click();
    EXPECT_EQ(read(dir.filePath("trx/T0000001.edi")), QByteArray("MSG1\r\n"));
    EXPECT_EQ(col("select gesendet from edidatei where nr = 1"), "1");
    EXPECT_EQ(col("select wanngesend from edidatei where nr = 1"), "2026121609:05:07");
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // Shipped once: a second click copies nothing again.
    QFile::remove(dir.filePath("trx/T0000001.edi"));
    services::Trafu_Click();
    EXPECT_FALSE(QFile::exists(dir.filePath("trx/T0000001.edi")));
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
