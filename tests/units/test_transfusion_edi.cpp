// The supplier's transfusion message file written after each administered unit where the site
// ships them: the WB04 head of a new file, the WB08 line of the unit, the open file appended to,
// the numbers drawn, a creation that fails, and the transfer command shipping the file.
#include "TransfusionFixture.h"
#include "core/AnsiFile.h"
#include "core/StartupTables.h"
#include "core/MDIForm1_services.h"

#include <QTemporaryDir>

namespace hemora::test {
namespace {

QString fields(const QStringList& f, bool tabAfterEach)
{
    QString line;
    for (const QString& x : f) line += x + QLatin1Char('\t');
    if (!tabAfterEach) line.chop(1);
    return line + QStringLiteral("\r\n");
}

// The head of the fixture's institution: street, post code (NULL), town, phone, country, number.
QString head(const QString& plz = QStringLiteral("plz"))
{
    return fields({"WB04", "", "", "", "", "Klinikum Süd", "", "", "Hauptstraße 1", "", plz, "Graz", "", "", "0316 1", "", "", "AT",
                   "4711", "", "", ""},
                  true);
}

QString unitLine(const QString& when, const QString& sex = QStringLiteral("M"), const QString& last = QStringLiteral("Y"),
                 const QStringList& product = {"", "", "", "EK", "", "Erythrozytenkonzentrat"})
{
    QStringList f{"WB08", "U1", "", "", ""};
    f << product << when << "" << "Muster" << "Max" << sex << "1960/02/03" << "1234" << "P11" << last;
    return fields(f, false);
}

class TransfusionEdi : public TransfusionTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        TransfusionTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        takeTables(c, startup, {"whoami"});
    }
    void SetUp() override
    {
        TransfusionTest::SetUp();
        if (IsSkipped()) return;
        gEdiSendPath = send_.path() + QLatin1Char('/');
        gEdiTrx400 = exchange_.path() + QLatin1Char('/');
        row("whoami", {"INSTNAME", "strasse", "PLZ", "ORT", "TEL", "ctrcode", "instnr", "aktiv"},
            {QStringLiteral(" Klinikum Süd "), QStringLiteral("Hauptstraße 1"), QVariant(), QStringLiteral("Graz"), QStringLiteral("0316 1"),
             QStringLiteral("AT"), QStringLiteral("4711"), -1});
        db().execute(QStringLiteral("UPDATE patstamm SET Geschlecht = 'M', svnr = '1234' WHERE pnr = 'P1'"));
    }
    void TearDown() override
    {
        gEdiSendPath.clear();
        gEdiTrx400.clear();
        TransfusionTest::TearDown();
    }
    void record(const std::function<void()>& onPage = {})
    {
        for (const char* t : {"blutban1", "konsbew", "verabr_k"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        issued(QStringLiteral("U1"));
        openRecording();
        pick(QStringLiteral("U1"));
        enter("Text4", QStringLiteral("Dr. Arzt"));
        if (onPage) onPage();
        click("Command1");
        screen_.reset();
    }
    QString file(int nr) const
    {
        QFile f(send_.filePath(QStringLiteral("T%1.edi").arg(nr, 7, 10, QLatin1Char('0'))));
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QStringLiteral("(keine Datei)");
    }
    QStringList registered()
    {
        return dbColumn(QStringLiteral("SELECT nr || '/' || art || '/' || datei || '/' || gesendet FROM edidatei ORDER BY nr"));
    }
    void sent(int nr, bool gesendet)
    {
        row("edidatei", {"INTedi", "nr", "art", "datei", "gesendet", "quit"},
            {QStringLiteral("E%1").arg(nr), nr, QStringLiteral("TRANS"), QStringLiteral("T%1").arg(nr, 7, 10, QLatin1Char('0')),
             gesendet ? 1 : 0, 0});
    }

    QTemporaryDir send_, exchange_;
};

TEST_P(TransfusionEdi, LinesOfTheUnitByPageAndPatient)
{
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> onPage;
        QString line;
    };
    const std::vector<Case> cases = {
        {"time fields hidden", {}, {}, unitLine("2026/03/30/00/00")},
        {"one-digit hour, empty minute", [] { settings::setInteger(QStringLiteral("VERABREICHT_TIME"), 1); },
         [this] {
             enter("Text6", QStringLiteral("7"));
             enter("Text9", QStringLiteral("9"));
             enter("Text8", QStringLiteral("30"));
         },
         unitLine("2026/03/30/07/00")},
        {"hour and minute", [] { settings::setInteger(QStringLiteral("VERABREICHT_TIME"), 1); },
         [this] {
             enter("Text6", QStringLiteral("14"));
             enter("Text7", QStringLiteral("5"));
             enter("Text9", QStringLiteral("16"));
             enter("Text8", QStringLiteral("30"));
         },
         unitLine("2026/03/30/14/05")},
        {"birth date stored dd.mm.yyyy",
         [this] { db().execute(QStringLiteral("UPDATE patstamm SET Gebdat = '03.02.1960' WHERE pnr = 'P1'")); }, {},
         unitLine("2026/03/30/00/00")},
        {"sex W", [this] { db().execute(QStringLiteral("UPDATE patstamm SET Geschlecht = 'W' WHERE pnr = 'P1'")); }, {},
         unitLine("2026/03/30/00/00", "F")},
        {"sex NULL", [this] { db().execute(QStringLiteral("UPDATE patstamm SET Geschlecht = NULL WHERE pnr = 'P1'")); },
         {}, unitLine("2026/03/30/00/00", "")},
        {"complications ticked", {}, [this] { v<QCheckBox>("Check1")->click(); },
         unitLine("2026/03/30/00/00", "M", "N")},
        {"product with barcode code",
         [this] { db().execute(QStringLiteral("UPDATE blutart SET bartcode = ' E0001 ' WHERE blutart = 'EK'")); }, {},
         unitLine("2026/03/30/00/00", "M", "Y", {"E0001", "", "", "EK", "", "Erythrozytenkonzentrat"})},
        {"product without blutart row: six empty fields",
         [this] { db().execute(QStringLiteral("DELETE FROM blutart WHERE blutart = 'EK'")); }, {},
         unitLine("2026/03/30/00/00", "M", "Y", {"", "", "", "", "", ""})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM edidatei"));
        QFile::remove(send_.filePath(QStringLiteral("T0000001.edi")));
        settings::applyBuiltIns();
        db().execute(QStringLiteral("UPDATE patstamm SET Gebdat = '1960.02.03', Geschlecht = 'M' WHERE pnr = 'P1'"));
        if (c.before) c.before();
        record([&] {
            if (c.onPage) c.onPage();
        });
        EXPECT_EQ(file(1), head() + c.line);
        EXPECT_EQ(registered(), QStringList{"1/TRANS/T0000001/0"});
        if (!db().scalar(QStringLiteral("SELECT 1 FROM blutart WHERE blutart = 'EK'")))
            product("EK", "Erythrozytenkonzentrat", 42, 1, "", 0, 0);
        db().execute(QStringLiteral("UPDATE blutart SET bartcode = NULL, BARTTYP = 'BT' WHERE blutart = 'EK'"));
    }
}

TEST_P(TransfusionEdi, OpenFileAppendedSentFilesFollowedNumbersNeverReused)
{
    // An open file 7: the line goes into it, no second head.
    sent(7, false);
    {
        QFile f(send_.filePath(QStringLiteral("T0000007.edi")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(toAnsi(head()));
    }
    record();
    EXPECT_EQ(file(7), head() + unitLine("2026/03/30/00/00"));
    EXPECT_EQ(registered(), QStringList{"7/TRANS/T0000007/0"});

    // Files 1 to 5 sent: the next number is 6; a later record goes into it.
    db().execute(QStringLiteral("DELETE FROM edidatei"));
    for (int nr = 1; nr <= 5; ++nr) sent(nr, true);
    record();
    record();
    EXPECT_EQ(file(6), head() + unitLine("2026/03/30/00/00") + unitLine("2026/03/30/00/00"));
    EXPECT_EQ(registered().last(), "6/TRANS/T0000006/0");
    // Each line went in by one rename over the file: nothing is left beside it.
    EXPECT_EQ(QDir(send_.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"T0000006.edi", "T0000007.edi"}));

    // The transfer command ships it; the next record starts file 7 with its head.
    gDbArt = dbArt();
    gDbName = dbName();
    gDbConnect = dbConnect();
    services::Trafu_Click();
    QFile shipped(exchange_.filePath(QStringLiteral("T0000006.edi")));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(fromAnsi(shipped.readAll()), file(6));
    EXPECT_EQ(registered().last(), "6/TRANS/T0000006/1");
    QFile::remove(send_.filePath(QStringLiteral("T0000007.edi")));
    record();
    EXPECT_EQ(file(7), head() + unitLine("2026/03/30/00/00"));
    EXPECT_EQ(registered().last(), "7/TRANS/T0000007/0");

    // A file number past the 16-bit range cannot be formed: nothing registered, no file.
    db().execute(QStringLiteral("UPDATE edidatei SET gesendet = 1"));
    sent(32767, true);
    ErrDesk::instance().scriptChoices({1});
    record();
    EXPECT_EQ(count(QStringLiteral("edidatei"), QStringLiteral("gesendet = 0")), 0);
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND stat = 'VER'")), 1);
}

TEST_P(TransfusionEdi, ACreationThatFailsLeavesNoOpenRowAndTheNextFileHasItsHead)
{
    // The send folder is missing: the file cannot be created, nothing is registered, the record stands.
    gEdiSendPath = send_.path() + QStringLiteral("/fehlt/");
    ErrDesk::instance().scriptChoices({1});
    record();
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND stat = 'VER'")), 1);

    // The registration fails (the table's key refuses the row): at the next opening the line still
    // due makes a new file, which is removed again.
    gEdiSendPath = send_.path() + QLatin1Char('/');
    db().execute(QStringLiteral("CREATE UNIQUE INDEX edidatei_test_art ON edidatei (art)"));
    row("edidatei", {"INTedi", "nr", "art", "datei", "gesendet", "quit"},
        {QStringLiteral("X"), 0, QStringLiteral("TRANS"), QStringLiteral("T0000000"), 1, 0});
    ErrDesk::instance().scriptChoices({1, 1});
    openRecording();
    screen_.reset();
    EXPECT_FALSE(QFile::exists(send_.filePath(QStringLiteral("T0000001.edi"))));
    EXPECT_EQ(count(QStringLiteral("edidatei"), QStringLiteral("gesendet = 0")), 0);
    EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung"), QStringLiteral("MELDUNG = 'EDI'")), 1);

    // With the fault gone the next opening starts a proper file with the line still due; the next
    // record adds its own (its unit issued afresh: the record before it stands no more).
    db().execute(QStringLiteral("DELETE FROM edidatei WHERE INTedi = 'X'"));
    openRecording();
    screen_.reset();
    EXPECT_EQ(file(1), head() + unitLine("2026/03/30/00/00"));
    record();
    EXPECT_EQ(file(1), head() + unitLine("2026/03/30/00/00") + unitLine("2026/03/30/00/00"));
}

TEST_P(TransfusionEdi, ALineInPlaceWhoseMarkDidNotClearGoesOnceAtTheNextOpening)
{
    // The unit fails after the line was renamed into the file, before its mark is cleared (as a
    // workstation stopped there): the next opening finds the line where it went and adds no second.
    gDbArt = dbArt();
    gDbName = dbName();
    gDbConnect = dbConnect();
    const struct {
        const char* name;
        bool openFile;  // an open file 7 with its head before the record
        bool shipped;   // the transfer command ships before the next opening
    } cases[] = {
        {"open file", true, false},
        {"open file shipped meanwhile", true, true},
        {"new file", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM edidatei"));
        db().execute(QStringLiteral("DELETE FROM KonsVerabMeldung"));
        for (const QString& f : QDir(send_.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(send_.filePath(f));
        for (const QString& f : QDir(exchange_.path()).entryList(QDir::Files | QDir::Hidden)) QFile::remove(exchange_.filePath(f));
        const int nr = c.openFile ? 7 : 1;
        if (c.openFile) {
            sent(7, false);
            QFile f(send_.filePath(QStringLiteral("T0000007.edi")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(toAnsi(head()));
        }
        Proc::failStepForTest(QStringLiteral("ediLinePlaced"), 1);
        ErrDesk::instance().scriptChoices({1});
        record();
        Proc::failStepForTest(QString(), 0);
        EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung"), QStringLiteral("MELDUNG = 'EDI'")), 1);
        // A new file whose registration did not stand goes with its line; an open one keeps it.
        EXPECT_EQ(file(nr), c.openFile ? head() + unitLine("2026/03/30/00/00") : QStringLiteral("(keine Datei)"));
        if (c.shipped) services::Trafu_Click();

        openRecording();
        screen_.reset();
        EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung"), QString()), 0);
        EXPECT_EQ(file(nr), head() + unitLine("2026/03/30/00/00"));
        EXPECT_EQ(file(nr + 1), QStringLiteral("(keine Datei)"));
        EXPECT_EQ(count(QStringLiteral("edidatei"), QString()), 1);
    }
}

namespace {
// Runs once right after the line's own read of the product, between the send's check and the
// line's unit of work.
std::function<void()> gAfterLineRead;
void afterLineRead(const db::Database&, const QString& sql)
{
    if (!gAfterLineRead || !sql.startsWith(QLatin1String("SELECT bartcode, blutart, bezeichnun FROM blutart"))) return;
    const std::function<void()> once = std::move(gAfterLineRead);
    gAfterLineRead = nullptr;
    once();
}
}  // namespace

// Another workstation corrects the record away after the send checked it and before its line goes
// into the shared file: no line ships for a unit issued again, its marks end and it is said.
TEST_P(TransfusionEdi, NoLineForARecordCorrectedAwayWhileItIsPlaced)
{
    db::Database other = openAnother();
    gAfterLineRead = [&] { other.execute(QStringLiteral("UPDATE verabr_k SET aktiv = 0 WHERE knr = 'U1'")); };
    db::setStatementWatcher(&afterLineRead);
    platform::script::clearShown();
    record();
    db::setStatementWatcher(nullptr);
    other.close();
    EXPECT_FALSE(gAfterLineRead) << "the line was never read";
    EXPECT_TRUE(registered().isEmpty()) << registered().join(',').toStdString();
    EXPECT_TRUE(QDir(send_.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung"), QString()), 0);
    EXPECT_TRUE(platform::script::shownPrompts().contains(QStringLiteral(
        "Die Verabreichung der Konserve U1 EK für Patient P1/1 besteht nicht mehr: ihre fälligen Meldungen wurden gelöscht und nicht gesendet.")))
        << platform::script::shownPrompts().join('|').toStdString();
}

TEST_P(TransfusionEdi, NoFileWithoutTheTransferFolderNorForAnotherOutcome)
{
    gEdiTrx400 = QStringLiteral(" ");
    record();
    EXPECT_TRUE(registered().isEmpty());
    EXPECT_TRUE(QDir(send_.path()).entryList(QDir::Files).isEmpty());
    gEdiTrx400 = exchange_.path() + QLatin1Char('/');
    settings::setInteger(QStringLiteral("KONS_STATUS_UBK"), 1);
    record([this] { v<QCheckBox>("Check2")->click(); });
    EXPECT_TRUE(registered().isEmpty());
}

TEST_P(TransfusionEdi, TwoWorkstationsNeverDrawOneNumber)
{
    // A second workstation holds edidatei for its draw: this one waits, then appends to that file.
    std::atomic<bool> holding{false};
    std::thread second([&] {
        db::Database other = openAnother();
        other.transaction([&] {
            if (other.engine() == schema::Engine::PostgreSQL)
                other.executePassThrough(QStringLiteral("LOCK TABLE edidatei IN SHARE ROW EXCLUSIVE MODE"));
            other.execute(QStringLiteral("INSERT INTO edidatei (INTedi, nr, art, datei, gesendet, quit) VALUES ('W2', 1, 'TRANS', 'T0000001', 0, 0)"));
            QFile f(send_.filePath(QStringLiteral("T0000001.edi")));
            if (f.open(QIODevice::WriteOnly)) f.write(toAnsi(head()));
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        });
    });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    record();
    second.join();
    EXPECT_EQ(registered(), QStringList{"1/TRANS/T0000001/0"});
    EXPECT_EQ(file(1), head() + unitLine("2026/03/30/00/00"));
}

HEMORA_DB_TEST_SUITE(TransfusionEdi);

}  // namespace
}  // namespace hemora::test
