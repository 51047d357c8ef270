#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/DdeLink.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module10_files.h"
#include "platform/Platform.h"
#include "data/WriterTables.h"
#include "support/DbFixture.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QThread>
#include <thread>

using namespace hemora;

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Files, FileExistsFindsOrdinaryFilesOnly)
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("a.pdf")));
    touch(dir.filePath(QStringLiteral(".hidden.pdf")));
    QDir(dir.path()).mkdir(QStringLiteral("folder.pdf"));
    const QString base = dir.path() + QLatin1Char('/');
    EXPECT_TRUE(Module10::FileExists(base + QStringLiteral("a.pdf")));
    EXPECT_TRUE(Module10::FileExists(base + QStringLiteral("*.pdf")));
    EXPECT_TRUE(Module10::FileExists(QString(base).replace(QLatin1Char('/'), QLatin1Char('\\')) + QStringLiteral("a.pdf")));
    EXPECT_FALSE(Module10::FileExists(base + QStringLiteral(".hidden.pdf")));
    EXPECT_FALSE(Module10::FileExists(base + QStringLiteral("folder.pdf")));
    EXPECT_FALSE(Module10::FileExists(base + QStringLiteral("*.txt")));
    EXPECT_FALSE(Module10::FileExists(base + QStringLiteral("nofolder/a.pdf")));
}

TEST(Files, DeleteFilesAndDeleteFileIfExists)
{
    QTemporaryDir dir;
    for (const char* n : {"a.pdf", "b.pdf", "c.txt"}) touch(dir.filePath(QString::fromLatin1(n)));
    Module10::DeleteFiles(dir.path() + QLatin1Char('/'), QStringLiteral("*.pdf"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("c.txt")});
    Module10::DeleteFileIfExists(dir.filePath(QStringLiteral("c.txt")));
    Module10::DeleteFileIfExists(dir.filePath(QStringLiteral("none.txt")));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table decode gives what the code page's converter gives: every byte (the five the code page
// leaves undefined too) alone, among plain text at each offset of an eight-byte word, all 256 in
// one text, a NUL within, and no bytes (an empty text, not a null one).
TEST(Files, FromAnsiGivesWhatTheConverterGives)
{
    QTextCodec* const codec = QTextCodec::codecForName("Windows-1252");
    ASSERT_NE(codec, nullptr);
    const auto same = [&](const QByteArray& bytes) {
        const QString got = fromAnsi(bytes), want = codec->toUnicode(bytes);
        EXPECT_EQ(got, want) << bytes.toHex().toStdString();
        EXPECT_EQ(got.isNull(), want.isNull()) << bytes.toHex().toStdString();
    };
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
        same(QByteArray(1, char(b)));
        for (int at = 0; at <= 17; ++at) {
            QByteArray text("R|1|^^^ABO|A^B|||N");
            text.insert(at, char(b));
            same(text);
        }
    }
    same(all);
    same(QByteArray("P|1|M\xfcller \x80\x9f"));
    same(QByteArray("a\0b\x8d", 4));
    same(QByteArray());
    same(QByteArray(""));
    EXPECT_EQ(fromAnsi("P|1|M\xfcller \x80"), QString::fromUtf8("P|1|Müller €"));
}

// A held log: every writer of its path in the program appends through one handle, each line on
// disk as it is said, in the order said; other paths and the time after it are as before.
TEST(Files, HeldAppendFileKeepsEachLineInOrderAsItIsSaid)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("PC07_befu.log"));
    const QString other = dir.filePath(QStringLiteral("other.log"));
    appendAnsi(log, QStringLiteral("before\r\n"));
    {
        const HeldAppendFile held(log);
        appendAnsi(log, QStringLiteral("Grüße\r\n"));
        EXPECT_EQ(contents(log), QByteArray("before\r\nGr\xfc\xdf" "e\r\n"));
        // A second writer of the file meanwhile (another program's handle): its line stays between ours.
        {
            QFile peer(log);
            ASSERT_TRUE(peer.open(QIODevice::WriteOnly | QIODevice::Append));
            peer.write("peer\r\n");
        }
        appendAnsi(log, QStringLiteral("second\r\n"));
        appendAnsi(other, QStringLiteral("elsewhere\r\n"));
        EXPECT_EQ(contents(log), QByteArray("before\r\nGr\xfc\xdf" "e\r\npeer\r\nsecond\r\n"));
        EXPECT_EQ(contents(other), QByteArray("elsewhere\r\n"));
    }
    // Once the run ends its handle is gone: a log removed meanwhile is made anew.
    ASSERT_TRUE(QFile::remove(log));
    appendAnsi(log, QStringLiteral("after\r\n"));
    EXPECT_EQ(contents(log), QByteArray("after\r\n"));
}

// A log that cannot be opened fails at the line that is said, as it did unheld, and a later line
// tries the file again.
TEST(Files, HeldAppendFileFailsAtTheLineAndTriesAgain)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("later"));
    const QString log = folder + QStringLiteral("/x.log");
    const HeldAppendFile held(log);
    try {
        appendAnsi(log, QStringLiteral("lost\r\n"));
        ADD_FAILURE() << "a log in a missing folder was written";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::PathFileAccess);
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    appendAnsi(log, QStringLiteral("kept\r\n"));
    EXPECT_EQ(contents(log), QByteArray("kept\r\n"));
}

TEST(Files, StartAppWithoutShellAndItsTrace)
{
    test::ScopedSettings settings;
    settings.set(QStringLiteral("TRACE_RFC"), QStringLiteral("1"));
    gUserCode = QStringLiteral("17");
    clock::setForTest([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); });
    const QString log = platform::ProgramFile(QStringLiteral("RFC.LOG"));
    QFile::remove(log);

    EXPECT_EQ(Module10::startApp(QStringLiteral("/nonexistent/pat_data.exe 123")), 0.0);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.startsWith("2024.05.06  7:08:09 17 ")) << text.constData();
    EXPECT_TRUE(text.endsWith("\r\n\tSTART -->   /nonexistent/pat_data.exe 123\r\n\r\n")) << text.constData();
    f.close();

    // A semicolon is an argument, not a second command.
    EXPECT_GT(Module10::startApp(QStringLiteral("/bin/true ; touch /tmp/hemora-s1-shell")), 0.0);
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/hemora-s1-shell")));

    // An unwritable trace does not keep the program from starting.
    QFile::remove(log);
    QDir().mkpath(log);
    EXPECT_GT(Module10::startApp(QStringLiteral("/bin/true")), 0.0);
    QDir(log).removeRecursively();
    clock::setForTest(nullptr);
    gUserCode.clear();
}

TEST(Links, CreateLinkHandsTheTextToThePartner)
{
    QLineEdit pnr(QStringLiteral("P\t0815"));
    EXPECT_EQ(Module10::CreateLink(&pnr, QStringLiteral("s1_partner"), QStringLiteral("T"), QStringLiteral("Text1"), 0), 0);
    EXPECT_EQ(pnr.property("LinkTopic").toString(), QStringLiteral("s1_partner|T"));
    EXPECT_EQ(Module10::CreateLink(&pnr, QStringLiteral("s1_partner"), QStringLiteral("T"), QStringLiteral("Text1"), 2),
              dde::NoPartner);

    dde::Partner partner(QStringLiteral("s1_partner"));
    ASSERT_TRUE(partner.listening());
    QStringList received;
    std::thread server([&] { received = partner.serve(1, 5000); });
    EXPECT_EQ(Module10::CreateLink(&pnr, QStringLiteral("s1_partner"), QStringLiteral("T"), QStringLiteral("Text1"), 2), 0);
    server.join();
    EXPECT_EQ(received, QStringList{QStringLiteral("T|Text1|P\t0815")});
    EXPECT_EQ(dde::socketPath(QStringLiteral("../x")), QString());
}

TEST(Links, PatDataLinkStartsTheProgramOnceAndSaysWhenNoLinkComesUp)
{
    platform::ScriptedDialogs dialogs;
    test::ScopedSettings settings;
    Module10::setPartnerWaitForTest(3000);
    QLineEdit pnr(QStringLiteral("0815"));

    // The program starts and comes up a moment later: the second attempt hands the number over.
    settings.set(QStringLiteral("PAT_DATA_PROGRAM"), QStringLiteral("c:\\programme\\pat_data.exe"));
    QStringList received;
    std::thread program([&] {
        QThread::msleep(800);
        dde::Partner partner(QStringLiteral("pat_data"));
        received = partner.serve(1, 5000);
    });
    EXPECT_EQ(Module10::PatDataLink(&pnr), 0);
    program.join();
    EXPECT_EQ(received, QStringList{QStringLiteral("Frm_pat_data|Text1|0815")});
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls().front().target, QStringLiteral("c:/programme/pat_data.exe"));
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());

    // It never comes up: 282 and the message.
    Module10::setPartnerWaitForTest(100);
    EXPECT_EQ(Module10::PatDataLink(&pnr), dde::NoPartner);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Kann leider keine Verbindung aufbauen!")});
    platform::clearShellCalls();
    Module10::setPartnerWaitForTest(5000);
}

struct Station : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Catalog all;
        schema::addWriterTables(all);
        test::takeTables(c, all, {"Pat_stat"});
    }
};

TEST_P(Station, ReadStationGivesTheLastCurrentWard)
{
    db().execute(QStringLiteral("insert into pat_stat (pnr, aufnahme, stat, aktiv) values "
                                "('P1', '0001', 'OLD', 0), ('P1', '0001', 'W1 ', -1), ('P1', '0001', NULL, -1)"));
    QString station = QStringLiteral("x");
    Module10::read_station(QStringLiteral("P1"), QStringLiteral("0001"), station, db());
    EXPECT_EQ(station, QStringLiteral("W1 "));
    Module10::read_station(QStringLiteral("P'1"), QStringLiteral("0001"), station, db());
    EXPECT_EQ(station, QString());
}

HEMORA_DB_TEST_SUITE(Station);

}  // namespace
