// The findings archive's index file, written in a folder of the test with the clock driven by the test.
#include "core/AnsiFile.h"
#include "support/Released.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Settings.h"
#include "hospital/exports/FindingsExports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace hemora::test {
namespace {

// Each test exports one finding into its own temporary folder and then compares the folder's
// listing and the file's raw bytes. The folder setting, the clock, gMpaFileName and the error desk
// are shared by the whole process, so SetUp puts them into a known state before each test.
struct MpaIndex : testing::Test {
    void SetUp() override
    {
        // The tests compare errorsShown() with absolute counts, so the count must start at zero
        // here.
        ErrDesk::instance().resetForTest();
        settings::applyBuiltIns();
        settings::setText(QStringLiteral("MPA_REPORT"), dir.path());
        // run() passes the same digits as its first argument, so the name 100200300_1_1.dat alone
        // does not show which of the two it comes from; the test with "../" changes only this one.
        gMpaFileName = QStringLiteral("100200300");
        // Month, day, hour, minute and second are single digits, so missing zero padding would
        // show: 20240307 and 090503.
        at(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3)));
    }
    void TearDown() override
    {
        // A test's clock may refer to locals of its body, which are gone by now, so it is taken
        // away before anything else can read the time.
        clock::setForTest(nullptr);
        gMpaFileName.clear();
        settings::applyBuiltIns();
    }
    static void at(const QDateTime& t)
    {
        clock::setForTest([t] { return t; });
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
    QByteArray bytes(const QString& name) const
    {
        QFile f(QDir(dir.path()).filePath(name));
        // Opened without the text flag, so the "\r\n" line ends are compared as written. A missing
        // file gives an empty array and fails the comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray index(const char* anlDatum, const char* anlZeit, const char* modDatum, const char* modZeit)
    {
        // The first literal is wrapped in QByteArray because two plain character pointers cannot
        // be joined with +.
        return QByteArray("idAufenthalt = 100200300\r\naz = 100200300\r\nambulanzkz = \r\nanlDatum = ") + anlDatum +
               "\r\nanlZeit = " + anlZeit + "\r\nidAnlUser = \r\nidDiktArzt = \r\nBefundArt = Blutgruppenbefund\r\nBefundID = 4711\r\n"
               "betreff = Blutgruppenbefund\r\nstatus = 9\r\nmodDatum = " + modDatum + "\r\nmodZeit = " + modZeit + "\r\nidModUser = \r\n";
    }
    void run() { hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_MPA(r, QStringLiteral("100200300"), QStringLiteral("4711")); }); }
    QTemporaryDir dir;
};

TEST_F(MpaIndex, CompleteRunsLeaveOnlyTheDatFile)
{
    run();
    EXPECT_EQ(files(), QStringList{"100200300_1_1.dat"});
    EXPECT_EQ(bytes(QStringLiteral("100200300_1_1.dat")), index("20240307", "090503", "20240307", "090503"));
    // An index that already exists is not replaced, so the first one has to go before the second
    // run.
    QFile::remove(QDir(dir.path()).filePath(QStringLiteral("100200300_1_1.dat")));
    // 21:05:03 must give 210503; a twelve-hour format would repeat the 090503 of the first run.
    at(QDateTime(QDate(2024, 3, 7), QTime(21, 5, 3)));
    // The folder as a site writes it, with backslashes.
    settings::setText(QStringLiteral("MPA_REPORT"), QString(dir.path()).replace(QLatin1Char('/'), QLatin1Char('\\')));
    run();
    EXPECT_EQ(files(), QStringList{"100200300_1_1.dat"});
    EXPECT_EQ(bytes(QStringLiteral("100200300_1_1.dat")), index("20240307", "210503", "20240307", "210503"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_F(MpaIndex, EachDateAndTimeLineReadsTheClock)
{
    // Every read of the clock is a second later, across midnight: the modification lines are read
    // after the creation lines and differ from them.
    int reads = 0;
    const QDateTime base(QDate(2024, 3, 7), QTime(23, 59, 57));
    // The counter rises after use, so the last read returned base plus reads - 1. With exactly
    // four reads, the lines would hold 20240307, 235958, 20240307 and 000000.
    clock::setForTest([&reads, base] { return base.addSecs(reads++); });
    run();
    const QStringList l = QString::fromLatin1(bytes(QStringLiteral("100200300_1_1.dat"))).split(QStringLiteral("\r\n"));
    // Fourteen lines, each closed by "\r\n", split into fifteen parts, the last one empty. The
    // assertion stops the test before at() can go out of range.
    ASSERT_EQ(l.size(), 15);
    // anlDatum, anlZeit, modDatum, modZeit: four reads in a row.
    EXPECT_EQ(l.at(3), QStringLiteral("anlDatum = ") + base.addSecs(reads - 4).toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(l.at(4), QStringLiteral("anlZeit = ") + base.addSecs(reads - 3).toString(QStringLiteral("HHmmss")));
    EXPECT_EQ(l.at(11), QStringLiteral("modDatum = ") + base.addSecs(reads - 2).toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(l.at(12), QStringLiteral("modZeit = ") + base.addSecs(reads - 1).toString(QStringLiteral("HHmmss")));
    // "anlZeit = " and "modZeit = " are both ten characters long, so mid(10) leaves only the
    // times.
    EXPECT_NE(l.at(4).mid(10), l.at(12).mid(10)) << "the time lines are read apart";
}

TEST_F(MpaIndex, NothingWithoutAFolderAndNoIndexOutsideIt)
{
    // A folder of blanks counts as none: no file is written and no error is shown.
    settings::setText(QStringLiteral("MPA_REPORT"), QStringLiteral("   "));
    run();
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);

    settings::setText(QStringLiteral("MPA_REPORT"), dir.path());
    gMpaFileName = QStringLiteral("../100200300");
    ErrDesk::instance().scriptChoices({1});
    run();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(files().isEmpty());
    // The parent folder is shared with other programs, so only this index's name is looked for,
    // with any extension.
    EXPECT_TRUE(QDir(dir.path() + QStringLiteral("/..")).entryList({QStringLiteral("100200300_1_1.*")}, QDir::Files).isEmpty());
}

TEST_F(MpaIndex, AnEarlierIndexStaysAndTheRenameIsReported)
{
    {
        // The inner block closes the file before the run, so its content is on disk by then.
        QFile earlier(QDir(dir.path()).filePath(QStringLiteral("100200300_1_1.dat")));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\r\n");
    }
    ErrDesk::instance().scriptChoices({1});
    run();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(bytes(QStringLiteral("100200300_1_1.dat")), "earlier\r\n");
    // The new index was written beside and never moved in: nothing half or second is left.
    EXPECT_EQ(files(), QStringList{"100200300_1_1.dat"});
}

}  // namespace
}  // namespace hemora::test
