// The archive reader as a separate program: its start from WIN7APP_PATH with the four arguments,
// the display entry, and the handshake before a finding, against a stand-in program that reads its
// command line and answers into the request row as the exchange format describes.
#include "ArchiveFixture.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/findings/LindgauDruck.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

namespace hemora::test {
namespace {

using modLindgau4dll::CheckKorvadoc;

struct Reader : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be asked for again here
        // before the database is touched.
        if (IsSkipped()) return;
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(HEMORA_LDGA_READER_SIM), program()));
        platform::setStartProgramsForTest(true);
        // The observer captures this fixture, so TearDown must take it out again before the
        // fixture is destroyed.
        platform::setPauseObserverForTest([this](int ms) { onPause(ms); });
        settings::setText(QStringLiteral("WIN7APP_PATH"), folder.path());
        // One millisecond between reads keeps the cases that run through 16 pauses short.
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
        // The blanks are deliberate: the ids expected below end in a bare "WS7".
        gWorkstation = QStringLiteral(" WS7 ");
        gBefundValidateOnPrint = -1;
        admission(QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"));
        check.pnr = QStringLiteral("M100");
        check.aufnahme = QStringLiteral("0001");
        check.caption = QStringLiteral("Blutgruppenanalyse");
        check.transferTail = QStringLiteral("   Soll dieser Befund ins Korvadoc übertragen werden ?");
        check.traceMessages = false;
        answer(QString());
    }
    void TearDown() override
    {
        platform::setPauseObserverForTest(nullptr);
        platform::setStartProgramsForTest(false);
        gWorkstation.clear();
        gBefundValidateOnPrint = -1;
        ArchiveTest::TearDown();
    }
    QString program() const { return folder.filePath(QStringLiteral("LDGAReadBef.exe")); }
    void admission(const QString& auf, const QVariant& kisnr, const QString& pnr = QStringLiteral("M100"))
    {
        // The key joins patient and admission, "M100" and "0001" giving "M1000001", so one patient
        // can have several admissions.
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + auf, pnr, auf, kisnr, -1});
    }
    // The stand-in's script: its answer ("" none), remark and duplicate markers, given at the
    // pause `at` of the caller.
    void answer(const QString& bgrok, const QString& remark = QString(), int at = 1, const QStringList& dupl = {})
    {
        answerAt = at;
        pauses = 0;
        // The markers of an earlier round must go first: an old "done" would satisfy waitDone() at
        // once, an old "go" would release the answer too early, and an old calls.txt would add its
        // starts to the new ones.
        QFile::remove(folder.filePath(QStringLiteral("go")));
        QFile::remove(folder.filePath(QStringLiteral("done")));
        QFile::remove(folder.filePath(QStringLiteral("calls.txt")));
        QSettings s(folder.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
        s.clear();
        s.setValue(QStringLiteral("db/driver"), isServer() ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"));
        s.setValue(QStringLiteral("db/name"), isServer() ? dbConnect().mid(5) : dbName());
        s.setValue(QStringLiteral("answer/bgrok"), bgrok);
        s.setValue(QStringLiteral("answer/remark"), remark);
        s.setValue(QStringLiteral("answer/waitfor"), QStringLiteral("go"));
        s.setValue(QStringLiteral("answer/dupl"), dupl.size());
        // The markers are numbered from 1: "34|9563|2020.05.0110:00:00" as the first entry becomes
        // dupl_1_wert = 34, dupl_1_kh = 9563 and dupl_1_wannein = 2020.05.0110:00:00. A missing
        // part is written as an empty text.
        for (int i = 0; i < dupl.size(); ++i) {
            const QStringList f = dupl.at(i).split(QLatin1Char('|'));
            const QString p = QStringLiteral("answer/dupl_%1_").arg(i + 1);
            s.setValue(p + QStringLiteral("wert"), f.value(0));
            s.setValue(p + QStringLiteral("kh"), f.value(1));
            s.setValue(p + QStringLiteral("wannein"), f.value(2));
        }
        // The reader of this file is another process, so the values have to be on disk before it
        // is started.
        s.sync();
    }
    // Only the existence of the file counts; it stays empty and is closed when f goes out of
    // scope.
    void go()
    {
        QFile f(folder.filePath(QStringLiteral("go")));
        f.open(QIODevice::WriteOnly);
    }
    bool waitDone()
    {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(folder.filePath(QStringLiteral("done")))) {
            if (t.elapsed() > 20000) return false;
            QThread::msleep(5);
        }
        return true;
    }
    void onPause(int)
    {
        if (++pauses != answerAt) return;
        go();
        waitDone();
    }
    // Each start: its argument count and arguments.
    QStringList starts()
    {
        QFile f(folder.filePath(QStringLiteral("calls.txt")));
        // No calls.txt means nothing was started, which gives an empty list.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString requestRow()
    {
        const db::Recordset rs = db().query(QStringLiteral("SELECT BefundId, AZ, BGROK FROM LINDGAUBefundKommunikation"));
        return rs.isEOF() ? QString() : QStringList{rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString()}.join(QLatin1Char('|'));
    }

    QTemporaryDir folder;
    int answerAt = 1;
    int pauses = 0;
    KorvadocCheck check;
};

TEST_P(Reader, StartedFromTheProgramFolderWithFourArguments)
{
    struct Case {
        const char* folderEnd;
        const char* az;
        const char* start;        // "" nothing started
        const char* azAfter;
    } cases[] = {
        {"/", "KH000001    0000AB12  ", "4\tKH0000010000AB12\tCHK1\tD\t", "KH0000010000AB12"},
        {"", "KH0000010000AB12", "4\tKH0000010000AB12\tCHK1\tD\t", "KH0000010000AB12"},
        {"\\", "KH0000010000", "4\tKH0000010000\tCHK1\tD\t", "KH0000010000"},
        {"", "   ", "", "   "},
    };
    for (const Case& c : cases) {
        answer(QString());
        platform::script::clearShown();
        settings::setText(QStringLiteral("WIN7APP_PATH"), folder.path() + QString::fromLatin1(c.folderEnd));
        QString az = QString::fromLatin1(c.az);
        // The id and status carry a trailing blank that must not reach the command line. The case
        // number is passed by reference and comes back compacted: "KH000001", four blanks and
        // "0000AB12" become the 16 characters "KH0000010000AB12". The empty fourth argument still
        // counts, hence the 4 and the trailing tab in the expected start.
        modLindgau4dll::StartReadBef(QStringLiteral("CHK1 "), az, QStringLiteral("D "), QString());
        EXPECT_EQ(az, QString::fromLatin1(c.azAfter));
        if (*c.start) {
            ASSERT_TRUE(waitDone());
            EXPECT_EQ(starts(), QStringList{QString::fromLatin1(c.start)}) << c.az;
            EXPECT_TRUE(platform::script::shown().isEmpty());
        } else {
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().first().prompt, "Ohne AZ ist keine Korvadoc Abfrage möglich!");
            EXPECT_EQ(platform::script::shown().first().title, "Korvadoc");
            EXPECT_EQ(platform::script::shown().first().buttons & platform::vbCritical, platform::vbCritical);
            EXPECT_TRUE(starts().isEmpty());
        }
    }
    // A folder without the program: an error for the caller.
    settings::setText(QStringLiteral("WIN7APP_PATH"), folder.filePath(QStringLiteral("fehlt")));
    QString az = QStringLiteral("KH0000010000AB12");
    EXPECT_THROW(modLindgau4dll::StartReadBef(QStringLiteral("CHK1"), az, QStringLiteral("D"), QString()), HemoraError);
}

TEST_P(Reader, DisplayTakesTheNewestCaseNumberAndAFreshKey)
{
    // Of the four admissions, 0004 has no case number and 0003 only blanks, so 0002 is the newest
    // that can be used.
    admission(QStringLiteral("0002"), QStringLiteral("KH000002    0000CD34"));
    admission(QStringLiteral("0003"), QStringLiteral("    "));
    admission(QStringLiteral("0004"), QVariant());
    // Both are filled by the call: the empty id becomes "SH" plus the test clock's 20260331101500.
    QString id, az;
    modLindgau4dll::ShowKorvadocDaten(QStringLiteral("M100"), id, az, QStringLiteral("S"), QStringLiteral("J"));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(starts(), QStringList{"4\tKH0000020000CD34\tSH20260331101500\tS\tJ"});
    EXPECT_EQ(id, "SH20260331101500");
    EXPECT_EQ(az, "KH0000020000CD34");
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation")), 0);  // a display writes no request row
}

TEST_P(Reader, DataRequestOfADocumentBringsTheArchivesDuplicateMarkers)
{
    answer(QString(), QString(), 1, {"34|9563|2020.05.0110:00:00", "35|9564|2020.06.0110:00:00"});
    QString id = QStringLiteral("M100000120260331101500WS7"), az;
    modLindgau4dll::ShowKorvadocDaten(QStringLiteral("M100"), id, az, QStringLiteral("D"), QString());
    // Released by hand, without relying on a pause in the display call.
    go();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(starts(), QStringList{"4\tKH0000010000AB12\tM100000120260331101500WS7\tD\t"});
    // Read only after "done", since the markers are written by the other process. Of the two, the
    // later one of 2020.06.01 is expected.
    Lindgau::ReadDupl4Befund(id, db());
    EXPECT_EQ(Lindgau::gDuplWert + QLatin1Char('|') + Lindgau::gDuplKh + QLatin1Char('|') + Lindgau::gDuplWannein, "35|9564|2020.06.0110:00:00");
}

TEST_P(Reader, HandshakeAnswers)
{
    // Unanswered, 15 tries end after 16 pauses and 0 tries after 2. The question then decides: Yes
    // goes on with "WAIT", No stops with an empty answer. "NEIN" followed by No does not stop, but
    // sets gBefundValidateOnPrint to 0.
    struct Case {
        const char* name;
        const char* kisnr;
        const char* bgrok;
        int at;
        int tries;
        std::vector<int> answers;
        int pauses;
        const char* finalAnswer;
        bool stop;
        short validate;
    } cases[] = {
        {"JA at the third read", "KH000001    0000AB12", "JA", 3, 15, {}, 3, "JA", false, -1},
        {"16 characters answered wide", "KH0000010000AB12", "NODATA", 2, 15, {}, 2, "NODATA", false, -1},
        {"no answer, go on", "KH000001    0000AB12", "", 1, 15, {platform::vbYes}, 16, "WAIT", false, -1},
        {"no answer, stop", "KH000001    0000AB12", "", 1, 15, {platform::vbNo}, 16, "", true, -1},
        {"no tries", "KH000001    0000AB12", "", 1, 0, {platform::vbYes}, 2, "WAIT", false, -1},
        {"NEIN, not sent", "KH000001    0000AB12", "NEIN", 1, 15, {platform::vbNo}, 1, "NEIN", false, 0},
    };
    for (const Case& c : cases) {
        // requestRow() reads just the first row, so a row left by the previous case would be taken
        // for this one's.
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ?"), {QString::fromLatin1(c.kisnr)});
        settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), static_cast<short>(c.tries));
        gBefundValidateOnPrint = -1;
        platform::script::clearShown();
        // The replies are queued beforehand because the dialogs come up inside CheckKorvadoc().
        for (int a : c.answers) platform::script::answer(a);
        answer(QString::fromLatin1(c.bgrok), QStringLiteral("Archiv: 0 neg"), c.at);
        const KorvadocAnswer a = CheckKorvadoc(check, db());
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_EQ(pauses, c.pauses) << c.name;
        EXPECT_EQ(a.answer, QString::fromLatin1(c.finalAnswer)) << c.name;
        EXPECT_EQ(a.stop, c.stop) << c.name;
        EXPECT_EQ(gBefundValidateOnPrint, c.validate) << c.name;
        const QString compact = modLindgau4dll::compactAZ(QString::fromLatin1(c.kisnr));
        // The id is built from "CHK", patient M100, admission 0001, the clock's 20260331101500 and
        // the workstation WS7.
        EXPECT_EQ(starts(), QStringList{QStringLiteral("4\t%1\tCHKM100000120260331101500WS7\tD\t").arg(compact)}) << c.name;
        if (*c.bgrok) {
            // The reader answered under the 20-character case number.
            EXPECT_EQ(requestRow(), QStringLiteral("CHKM100000120260331101500WS7|KH000001    0000AB12|") + QString::fromLatin1(c.bgrok));
        }
        // The "NEIN" case queues a reply too, but to a different question, so only the cases
        // without an archive answer are checked here.
        if (c.answers.size() == 1 && !*c.bgrok) {
            EXPECT_EQ(platform::script::shown().last().prompt,
                      "Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
        }
    }
}

HEMORA_DB_TEST_SUITE(Reader);

}  // namespace
}  // namespace hemora::test
