// The temperature-logger import: "TempTale starten" replays the site's script of table temptale
// against the logger program's simulator; the file named, the keys the program received, the
// export's bytes and the trace "Formcheck.txt"; the errors of the run; and the delivery saved
// with the logger data.
#include "units/LoggerFixture.h"
#include "units/UnitsFixture.h"

#include "core/AnsiFile.h"
#include "core/ErrDesk.h"
#include "units/mTempTale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

using platform::TempTaleSimulator;

struct Row {
    int lfdnr;
    const char* kommando;
    const char* inhalt;
};

// The script of the demo site: to the logger program, the remark with the numbers, its desktop
// view until the user closes it, then the export into the file named.
const std::vector<Row> kScript = {
    {10, "", "%{TAB}"},     {20, "TRANSPORT", ""}, {30, "", "{ENTER}"},     {40, "", "^d"},
    {50, "FINDWINDOW", ""}, {60, "  sleep ", "250 ms"}, {70, "Taste", " ^e "}, {80, "dateipfad", ""},
    {90, "", "{ENTER}"},
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList chars(const QString& text)
{
    QStringList out;
    for (const QChar c : text) out << QString(c);
    return out;
}

struct LoggerImport : UnitsTest {
    QTemporaryDir exports;
    LoggerSimulation logger;
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        gWorkstation = QStringLiteral("TTPC");
        gTempTaleFilePath = exports.path() + QLatin1Char('/');
        gTempTaleProgramPath = QStringLiteral("c:\\WinTale\\tt4cust.exe");
        settings::setInteger(QStringLiteral("TEMPTALE"), 1);
        QFile::remove(formcheck());
    }
    void TearDown() override
    {
        gTempTaleFilePath.clear();
        gTempTaleProgramPath.clear();
        UnitsTest::TearDown();
    }
    static QString formcheck() { return platform::ProgramFile(QStringLiteral("Formcheck.txt")); }
    void script(const std::vector<Row>& rows)
    {
        db().execute(QStringLiteral("DELETE FROM temptale"));
        for (const Row& r : rows)
            row("temptale", {"lfdnr", "kommando", "Inhalt"},
                {r.lfdnr, QString::fromLatin1(r.kommando), QString::fromLatin1(r.inhalt)});
    }
    // The delivery frame filled for a delivery with a logger, then "TempTale starten".
    frmKonsEin& start(const QString& ls = QStringLiteral("LS-1"), const QString& transport = QStringLiteral("T-9"))
    {
        frmKonsEin& s = open();
        w<QComboBox>("Combo2")->setCurrentIndex(0);
        type("Txt_LSNummer", ls);
        w<QRadioButton>("Opt_temperatur_2")->setChecked(true);
        type("Txt_TransportNummer", transport);
        press("CommandButton2");
        return s;
    }
    QString exportFile(const char* name) const { return QDir(exports.path()).filePath(QString::fromLatin1(name)); }
    QString protocol() const
    {
        QFile f(ErrDesk::instance().eptPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

TEST_P(LoggerImport, ScriptDrivesTheLoggerProgramIntoTheExportFile)
{
    script(kScript);
    settings::setInteger(QStringLiteral("TT_VERSION"), 4);
    frmKonsEin& s = start();
    const QString file = exportFile("LS-1_20260331101500.TT4");
    EXPECT_EQ(QDir::cleanPath(s.sTTDatei()), QDir::cleanPath(file));
    TempTaleSimulator& sim = logger.sim();
    EXPECT_EQ(sim.starts(), 1);
    EXPECT_EQ(QDir::cleanPath(sim.lastExport()), QDir::cleanPath(file));
    EXPECT_EQ(readAll(file), QByteArray("TempTale-Simulator Export\r\nTransport = T-9 Lieferung = LS-1\r\n"));
    QStringList keys = chars(QStringLiteral("Transport = T-9 Lieferung = LS-1"));
    keys << "{ENTER}" << "^d" << "^e" << chars(s.sTTDatei()) << "{ENTER}";
    EXPECT_EQ(sim.received(), keys);
    const QString desktopClass = QStringLiteral(" WindowsForms10.Window.8.app.0.378734a ");
    EXPECT_EQ(QString::fromLatin1(readAll(formcheck())),
              QStringLiteral("SendKeys %{TAB}\r\n"
                             "Transport = T-9 Lieferung = LS-1\r\n"
                             "SendKeys {ENTER}\r\n"
                             "SendKeys ^d\r\n"
                             "START- ") + desktopClass + QStringLiteral("TempTale Manager Desktop\r\n"
                             "FOKUS-  1 1 1\r\n"
                             "CHILD-  10:15:00") + desktopClass + QStringLiteral("TempTale Manager Desktop\r\n"
                             "CHILD-  10:15:00") + desktopClass + QStringLiteral("TempTale Manager Desktop\r\n"
                             "CHILD-  10:15:00  Program Manager\r\n"
                             "SLEEP 250 ms\r\n"
                             "SendKeys ^e\r\n"
                             "DATEIPFAD ") + s.sTTDatei() + QStringLiteral("\r\n"
                             "SendKeys {ENTER}\r\n"));
    // The start's 5 s, the second wait's 1 s steps, 5 s after the logger window closed, the pause asked for.
    EXPECT_EQ(logger.desktop.pauses, (QList<int>{5000, 1000, 1000, 1000, 1000, 5000, 250}));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();

    // A second run finds the program running and starts nothing.
    script({});
    logger.desktop.pauses.clear();
    press("CommandButton2");
    EXPECT_EQ(sim.starts(), 1);
    EXPECT_TRUE(logger.desktop.pauses.isEmpty());
}

TEST_P(LoggerImport, FileNameByVersionAndPathsAndTheEmptyScript)
{
    script({});
    struct Case {
        int version;
        QString folder;   // export path setting
        QString program;  // program path setting
        QString file;     // "" : the caller's value stays
        bool started;
    };
    const QString dir = exports.path() + QLatin1Char('/');
    const Case cases[] = {
        {0, dir, "c:\\WinTale\\tt4cust.exe", exportFile("LS-1_20260331101500.TTD"), true},
        {3, dir, "", exportFile("LS-1_20260331101500.TTD"), true},
        {4, dir, "C:\\Programme\\TT4CUST.EXE", exportFile("LS-1_20260331101500.TT4"), true},
        {5, dir, "c:\\WinTale\\tt4cust.exe", exportFile("LS-1_20260331101500.TTX"), true},
        {6, dir + QStringLiteral("fest.csv"), "c:\\WinTale\\tt4cust.exe", exportFile("fest.csv"), true},
        {7, dir, "c:\\WinTale\\tt4cust.exe", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        logger.sim().reset();
        logger.desktop.pauses.clear();
        QFile::remove(formcheck());
        settings::setInteger(QStringLiteral("TT_VERSION"), static_cast<short>(c.version));
        gTempTaleFilePath = c.folder;
        gTempTaleProgramPath = c.program;
        frmKonsEin& s = start();
        EXPECT_EQ(logger.sim().starts(), c.started ? 1 : 0);
        EXPECT_EQ(QDir::cleanPath(s.sTTDatei()), c.file.isEmpty() ? QString() : QDir::cleanPath(c.file));
        if (!c.file.isEmpty()) {
            // The empty script types nothing; the run still leaves an (empty) export file.
            EXPECT_EQ(readAll(c.file), QByteArray());
            EXPECT_EQ(readAll(formcheck()), QByteArray("<missing>"));
        }
        EXPECT_TRUE(logger.sim().received().isEmpty());
        EXPECT_EQ(logger.desktop.pauses, QList<int>{5000});
    }
    // Empty paths: the program's and the export's defaults, the file name appended to the latter.
    gTempTaleFilePath.clear();
    gTempTaleProgramPath.clear();
    settings::setInteger(QStringLiteral("TT_VERSION"), 3);
    logger.sim().reset();
    ErrDesk::instance().scriptChoices({2});
    start();
    EXPECT_EQ(mTempTale::TempTalePath(), "c:\\WinTale\\tt4cust.exe");
    EXPECT_EQ(logger.sim().starts(), 1);
    EXPECT_EQ(mTempTale::FilePath(), localPath(QStringLiteral("c:\\temp\\temp.csvLS-1_20260331101500.TTD")));
}

TEST_P(LoggerImport, ProbeSleepAndTypedNumbers)
{
    settings::setInteger(QStringLiteral("TT_VERSION"), 4);
    // An export folder that cannot take a file: the probe's error comes before any key is typed,
    // whatever the user chooses, and the screen keeps no file.
    for (int choice : {1, 2}) {
        script(kScript);
        logger.sim().reset();
        gTempTaleFilePath = exports.path() + QStringLiteral("/fehlt/");
        ErrDesk::instance().scriptChoices({choice});
        const int before = ErrDesk::instance().errorsShown();
        frmKonsEin& s = start();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
        EXPECT_TRUE(protocol().contains(QStringLiteral("GetAllTemperatures"))) << protocol().toStdString();
        EXPECT_TRUE(logger.sim().received().isEmpty());
        EXPECT_EQ(s.sTTDatei(), "");
        EXPECT_EQ(readAll(formcheck()), QByteArray("<missing>"));
    }
    gTempTaleFilePath = exports.path() + QLatin1Char('/');

    // "SLEEP": its leading number; above 32767 an overflow, gone on from to the next row; a
    // negative one or a text pauses 0 ms.
    script({{1, "SLEEP", "40000"}, {2, "SLEEP", "-5"}, {3, "sleep", "abc"}, {4, "SLEEP", "32767"}, {5, "", "x"}});
    logger.sim().reset();
    logger.desktop.pauses.clear();
    ErrDesk::instance().scriptChoices({1});
    const int before = ErrDesk::instance().errorsShown();
    frmKonsEin& s = start();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
    EXPECT_EQ(logger.desktop.pauses, (QList<int>{5000, 0, 0, 32767}));
    EXPECT_EQ(readAll(formcheck()),
              QByteArray("SLEEP 40000\r\nSLEEP -5\r\nSLEEP abc\r\nSLEEP 32767\r\nSendKeys x\r\n"));
    EXPECT_FALSE(s.sTTDatei().isEmpty());

    // Numbers with the key notation's signs arrive as the characters typed; the trace shows them so.
    script(kScript);
    logger.sim().reset();
    frmKonsEin& t = start(QStringLiteral("%{F4}+1"), QStringLiteral("^T~(2)"));
    const QString file = exportFile("%{F4}+1_20260331101500.TT4");
    EXPECT_EQ(QDir::cleanPath(t.sTTDatei()), QDir::cleanPath(file));
    EXPECT_EQ(readAll(file), QByteArray("TempTale-Simulator Export\r\nTransport = ^T~(2) Lieferung = %{F4}+1\r\n"));
    QStringList keys = chars(QStringLiteral("Transport = ^T~(2) Lieferung = %{F4}+1"));
    keys << "{ENTER}" << "^d" << "^e" << chars(t.sTTDatei()) << "{ENTER}";
    EXPECT_EQ(logger.sim().received(), keys);
    const QString trace = QString::fromLatin1(readAll(formcheck()));
    EXPECT_TRUE(trace.contains(QStringLiteral("\r\nTransport = ^T~(2) Lieferung = %{F4}+1\r\n"))) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QStringLiteral("\r\nDATEIPFAD ") + t.sTTDatei() + QStringLiteral("\r\n")));
}

TEST_P(LoggerImport, NumbersRequiredAndNoSecondStartDuringARun)
{
    script(kScript);
    open();
    type("Txt_LSNummer", "4711");
    w<QRadioButton>("Opt_temperatur_2")->setChecked(true);
    type("Txt_TransportNummer", "   ");
    press("CommandButton2");
    EXPECT_EQ(prompts(), QStringList{"Die Lieferschein-Nummer und die Transport-Nummer MÜSSEN vorhanden sein!"});
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbOKOnly);
    EXPECT_EQ(logger.sim().starts(), 0);
    EXPECT_EQ(screen_->focusWidget(), w("Txt_LSNummer"));

    // While the run waits, the button is off and a second start does nothing.
    type("Txt_TransportNummer", "T-9");
    bool checked = false;
    logger.desktop.onPause = [&](int ms) {
        if (ms != 1000 || checked) return;
        checked = true;
        EXPECT_FALSE(w<QPushButton>("CommandButton2")->isEnabled());
        EXPECT_TRUE(mTempTale::Running());
        QString other = QStringLiteral("unverändert");
        EXPECT_FALSE(mTempTale::GetAllTemperatures(other, db()));
        EXPECT_EQ(other, "unverändert");
    };
    press("CommandButton2");
    logger.desktop.onPause = nullptr;
    EXPECT_TRUE(checked);
    EXPECT_TRUE(w<QPushButton>("CommandButton2")->isEnabled());
    EXPECT_FALSE(mTempTale::Running());
    EXPECT_FALSE(screen_->sTTDatei().isEmpty());
}

// A delivery's logger data from the logger program into the delivery record.
TEST_P(LoggerImport, JourneyFromTheLoggerProgramIntoTheDeliveryRecord)
{
    script(kScript);
    settings::setInteger(QStringLiteral("TT_VERSION"), 3);
    frmKonsEin& s = start();
    w<QCheckBox>("chkTT_Kontrolle_SOP")->setChecked(true);
    press("Cmnd_weiter");
    ASSERT_TRUE(w("Frm_Lieferung")->isHidden());
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
    pick<vlxRh>("vlxRh1", "+");
    type("Text2", "20.04.2026");
    type("Text3", "TT0000001");
    press("Command1");
    ASSERT_EQ(grid().rowCount(), 1);
    const QString file = s.sTTDatei();
    press("Command2");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    const auto rs = db().query(QStringLiteral("SELECT transport_nr, tt_daten FROM LIEFER_TT_DATEN"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.rows().at(0).at(0).toString(), "T-9");
    EXPECT_EQ(rs.rows().at(0).at(1).toByteArray(), QByteArray("TempTale-Simulator Export\r\nTransport = T-9 Lieferung = LS-1\r\n"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT TT_FILE FROM LIEFER_EINGANG")), QStringList{file});
    EXPECT_TRUE(QDir::cleanPath(file).endsWith(QStringLiteral("/LS-1_20260331101500.TTD")));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT TTKONTROLLE FROM blutban1 WHERE KNR = 'TT0000001'")), QStringList{"-1"});
}

INSTANTIATE_TEST_SUITE_P(Engines, LoggerImport, testing::ValuesIn(engines()), engineName);

}  // namespace
}  // namespace hemora::test
