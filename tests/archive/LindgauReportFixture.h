// Fixture of the archive findings report: the site's tables with the archive's and the report
// engine's, the association's templates, a fixed clock, recording printers, scripted dialogs and
// the archive reader's stand-in program (answers scripted per test, given at a wait pause).
#pragma once
#include "ArchiveFixture.h"

#include "archive/findings/LindgauDruck.h"
#include "archive/report/BefundStatus.h"
#include "archive/report/LindgauBefund.h"
#include "core/AnsiFile.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/StartupTables.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/Printers.h"
#include "reports/ReportsSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <ostream>

// Readable failures: texts and lists of texts as they are.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Stands in the global namespace beside QString so that googletest finds it by argument-dependent
// lookup. Each entry gets a line of its own, which makes two long lists comparable by eye.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << "\n  " << l.join(QStringLiteral("\n  ")).toStdString() << "\n"; }

namespace hemora::test {

// Printers that also keep the formula values each printed report carried.
struct LindgauPrinters : reports::RecordingPrinters {
    using RecordingPrinters::RecordingPrinters;
    // The values are taken from the report before the base class handles it, and the base call
    // still does the recording, so tests can check both.
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
    {
        QMap<QString, QString> f;
        // insert replaces an earlier value, so of two fields with the same plain name the later
        // one is kept.
        for (const reports::Field& field : report.FormulaFields()) f.insert(field.plainName, field.value);
        formulas << f;
        RecordingPrinters::print(released, report, printer, paperSource, copies);
    }
    // One map for each print call, in call order, keyed by the field's plain name.
    QList<QMap<QString, QString>> formulas;
};

class LindgauReport : public ArchiveTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        ArchiveTest::addTables(c);
        // The startup tables are added only when the catalog has no pcode yet, so they are not
        // entered a second time.
        if (!c.table(QStringLiteral("pcode"))) schema::addStartupTables(c);
        schema::addReportTables(c);
    }
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // A skip in the base SetUp returns only from that function, so this one has to stop by
        // itself. TearDown still runs afterwards and must cope with nothing having been set up.
        if (IsSkipped()) return;
        // The clock reads the member at each call, so a change of now by a test or by onPause
        // takes effect at once.
        clock::setForTest([this] { return now; });
        ASSERT_TRUE(QFile::copy(QString::fromUtf8(HEMORA_LDGA_READER_SIM), folder.filePath(QStringLiteral("LDGAReadBef.exe"))));
        platform::setStartProgramsForTest(true);
        platform::setPauseObserverForTest([this](int ms) { onPause(ms); });
        set("BEFUND_LINDGAU", 1);
        set("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS", 2);
        setText("WIN7APP_PATH", folder.path());
        setText("LINDGAU_KHKUERZEL", QStringLiteral("KH1"));
        setText("REPORT_COPY", pdfDir.path());
        // These globals outlive a test, so they are set afresh before each one and a test may
        // change them freely.
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/lindgau/");
        gWorkstation = QStringLiteral("PC07");
        gInstName = QStringLiteral("Klinikum Nord");
        gDeptName = QStringLiteral("Blutdepot");
        gUserDisplayName = QStringLiteral("Eva Berger");
        gAppVersion = QStringLiteral("3.1.4");
        gUserCode = QStringLiteral("7");
        gUserArztCode = QStringLiteral("A77");
        gAcuteIssueMode = 0;
        gBefundValidateOnPrint = -1;
        gMpaFileName.clear();
        // No printer is installed and the PDF folder is the one given as REPORT_COPY. The fixture
        // keeps its share of the pointer, so a test can read the formulas after the run.
        printers = std::make_shared<LindgauPrinters>(QList<reports::InstalledPrinter>{}, pdfDir.path());
        reports::setPrinterSystem(printers);
        reports::setDatabaseOpener([this] { return openAnother(); });
        HMLOCREP_1::lindgau::install();
        // Records the call instead of passing it on: eleven values joined by "|", an empty one
        // keeping its place. The first and the last argument are left out.
        HMLOCREP_1::lindgau::setBefundschreibenRFC2(
            [this](const Released&, const QString& bid, const QString& kisnr, const QString& bgr, const QString& rh, const QString& rhform,
                   const QString& kell, const QString& station, const QString& konto, const QString& pnr, const QString& auf,
                   const QString& jobnr, db::Database&) {
                sap << QStringList{bid, kisnr, bgr, rh, rhform, kell, station, konto, pnr, auf, jobnr}.join(QLatin1Char('|'));
            });
        // The logs lie in the program folder, not in a temporary one, so lines of an earlier test
        // would otherwise show up in logLines.
        for (const char* f : {"PC07_befu.log", "PC07_befunddruck.err"}) QFile::remove(platform::ProgramFile(QString::fromLatin1(f)));
        // Starts each test with an empty answer at the first wait pause; a test calls reader again
        // for its own script.
        reader(QString());
    }
    void TearDown() override
    {
        go();  // a stand-in still waiting for its cue ends now
        waitDone();
        // The observer, the clock, the opener and the recorder above hold this fixture's pointer;
        // each is taken back here so that none is called after the fixture is gone.
        platform::setPauseObserverForTest(nullptr);
        platform::setStartProgramsForTest(false);
        reports::setPrinterSystem(nullptr);
        reports::setDatabaseOpener({});
        reports::setLindgauBefund({});
        HMLOCREP_1::lindgau::setBefundschreibenRFC2({});
        // A window still loaded would be met by the next test, so it is deleted while the database
        // is still there.
        if (frmBefInfo* box = frmBefInfo::loaded()) delete box;
        if (frmBefundVorschau* w = frmBefundVorschau::loaded()) delete w;
        gWorkstation.clear();
        gUserCode.clear();
        gUserArztCode.clear();
        gBefundValidateOnPrint = -1;
        gReportPath.clear();
        clock::setForTest(nullptr);
        ArchiveTest::TearDown();
    }

    void set(const char* key, short v) { settings::setInteger(QString::fromLatin1(key), v); }
    void setText(const char* key, const QString& v) { settings::setText(QString::fromLatin1(key), v); }

    // ---- the reader's stand-in: its answer ("" none) given at wait pause `at`, and the archive's
    // duplicate markers ("wert|kh|wannein").
    void reader(const QString& bgrok, int at = 1, const QStringList& dupl = {})
    {
        answerAt = at;
        pauses = 0;
        for (const char* f : {"go", "done", "calls.txt"}) QFile::remove(folder.filePath(QString::fromLatin1(f)));
        QSettings s(folder.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
        // Without the clear, a shorter list of duplicates would leave the keys of a longer one
        // behind.
        s.clear();
        s.setValue(QStringLiteral("db/driver"), isServer() ? QStringLiteral("QODBC") : QStringLiteral("QSQLITE"));
        // For a server the first five characters of the connection text are dropped and the rest
        // serves as the database name.
        s.setValue(QStringLiteral("db/name"), isServer() ? dbConnect().mid(5) : dbName());
        s.setValue(QStringLiteral("answer/bgrok"), bgrok);
        s.setValue(QStringLiteral("answer/waitfor"), QStringLiteral("go"));
        s.setValue(QStringLiteral("answer/dupl"), dupl.size());
        for (int i = 0; i < dupl.size(); ++i) {
            const QStringList f = dupl.at(i).split(QLatin1Char('|'));
            // Keys count from 1: the first entry "A|KH1|x" becomes dupl_1_wert=A, dupl_1_kh=KH1
            // and dupl_1_wannein=x. A part missing from the entry is written as empty text.
            const QString p = QStringLiteral("answer/dupl_%1_").arg(i + 1);
            s.setValue(p + QStringLiteral("wert"), f.value(0));
            s.setValue(p + QStringLiteral("kh"), f.value(1));
            s.setValue(p + QStringLiteral("wannein"), f.value(2));
        }
        s.sync();
    }
    // The existence of the file is the whole signal, so it stays empty.
    void go()
    {
        QFile f(folder.filePath(QStringLiteral("go")));
        f.open(QIODevice::WriteOnly);
    }
    bool waitDone()
    {
        if (!QFile::exists(folder.filePath(QStringLiteral("calls.txt")))) return true;  // never started
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(folder.filePath(QStringLiteral("done")))) {
            if (t.elapsed() > 20000) return false;
            QThread::msleep(5);
        }
        return true;
    }
    // The stand-in was started before the wait: its answer is in once it is done.
    void waitAnswered()
    {
        // Unlike waitDone, this does not look at calls.txt first: the process may be started but
        // not yet have written its line, and the wait would then end too early.
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(folder.filePath(QStringLiteral("done"))) && t.elapsed() < 20000) QThread::msleep(5);
    }
    // Wait pauses only (the event points pause for 0 ms).
    void onPause(int ms)
    {
        // A test's own hook sees every pause, those of 0 ms included, before the filters below.
        if (onAnyPause) onAnyPause(ms);
        if (ms <= 0) return;
        // The clock stands still by itself, so a run waiting for the next second would not get
        // there. A pause of 500 ms moves 10:11:12 to 10:11:12.500, and a second one reaches
        // 10:11:13.
        if (ms != waitMs) {
            now = now.addMSecs(ms);  // the run waits for the next second
            return;
        }
        // The counter moves before it is compared, so answerAt counts from 1 and 0 means no cue
        // during the run. With 3, the first two pauses pass without an answer and the third gives
        // it.
        if (++pauses != answerAt || !readerStarts) return;
        go();
        waitAnswered();
    }
    QStringList starts()
    {
        QFile f(folder.filePath(QStringLiteral("calls.txt")));
        // The file is made by the first start, so its absence means no starts and gives an empty
        // list.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // ---- fixture rows
    void user(int code, const QVariant& name, const QVariant& vorname, const QVariant& titel, const QVariant& arztcode,
              int aktiv = -1)
    {
        row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "arztcode", "aktiv"}, {code, name, vorname, titel, arztcode, aktiv});
    }
    void patient(const QString& pnr, const QVariant& bgr, const QVariant& rhposneg = QVariant(), const QVariant& dwlang = QVariant(),
                 const QString& vorname = QStringLiteral("Anna"))
    {
        row("patstamm", {"pnr", "Name", "Vorname", "Gdat", "Gebdat", "Geschlecht", "Bgr", "svnr", "RHPosNeg", "DWLang", "aktiv"},
            {pnr, QStringLiteral("Huber"), vorname, QStringLiteral("1950.03.07"), QStringLiteral("1950.03.07"), QStringLiteral("W"), bgr,
             QStringLiteral("1234070350"), rhposneg, dwlang, -1});
    }
    void admission(const QString& pnr, const QString& auf, const QVariant& kisnr, const QString& station = QStringLiteral("CHI"),
                   const QVariant& werein = 3)
    {
        // The day is the last digit of the admission number: "0001" falls on 2024.03.01 and "0005"
        // on the day of the fixed clock. Numbers should end in 1 to 9, since a 0 gives day 00.
        // Date and time are joined without a blank.
        row("Patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "Eindat", "Wannein", "Werein", "TAGESNUMM", "aktiv"},
            {pnr + auf, pnr, auf, kisnr, QStringLiteral("2024.03.0") + auf.right(1), QStringLiteral("2024.03.0") + auf.right(1) + QStringLiteral("07:30:00"),
             werein, QStringLiteral("T") + auf, -1});
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, station, -1});
    }
    void reading(const QString& pnr, const QString& auf, const QVariant& bgr, const QVariant& rh, const QVariant& kell,
                 const QVariant& code1 = 5, const QVariant& code2 = 6, const QVariant& code3 = 7)
    {
        const QString day = QStringLiteral("2024.03.0") + auf.right(1);
        // The three codes get the times 08:00, 09:00 and 10:00 on the admission's day; a null
        // code3 leaves its time null too, as for a reading not yet entered a third time.
        row("Patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "Wanncode1", "Wanncode2", "Wanncode3", "BGR", "rh",
                         "kell", "aktiv"},
            {pnr + auf, pnr, auf, code1, code2, code3, day + QStringLiteral("08:00:00"), day + QStringLiteral("09:00:00"),
             code3.isNull() ? QVariant() : QVariant(day + QStringLiteral("10:00:00")), bgr, rh, kell, -1});
    }

    // One run; returns the job number.
    QString run(const QString& pnr, QString& aufnahme, short ausgabe = 1, short duplikat = 0, const QString& jobnrIn = QString(),
                short vorlaeufig = 0, short vorschau = 0, short vidmodul = 0)
    {
        // Works on a copy of the job number, which the run may fill; aufnahme is passed through by
        // reference, so the caller sees a change of it.
        QString jobnr = jobnrIn;
        db::Database none;
        // The order differs from this helper's: duplikat and a fixed 0 come before ausgabe.
        HMLOCREP_1::LINDGAU_bgrbef_dru(pnr, aufnahme, jobnr, duplikat, 0, ausgabe, vorlaeufig, vorschau, vidmodul, none);
        return jobnr;
    }

    // The documents' rows: "LFDNR|AUFNAHME|BEREICH1|BEREICH2|BEREICH3|WAS|WERT|DRUCK_J_N|WANNEIN|WEREIN|HMRAUFNAHMEDATUM".
    QStringList details(const QString& id = QString())
    {
        QStringList out;
        db::Recordset rs = db().query(
            QStringLiteral("SELECT LFDNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM "
                           "FROM LINDGAUBefundDetail WHERE BEFUNDID = ? ORDER BY LFDNR"),
            {id.isEmpty() ? befundId() : id});
        for (const QVariantList& r : rs.rows()) {
            QStringList f;
            // NULL is spelled out so that an expectation can tell it from an empty text.
            for (const QVariant& v : r) f << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            out << f.join(QLatin1Char('|'));
        }
        return out;
    }
    QString befundId()
    {
        const auto v = db().scalar(QStringLiteral("SELECT MAX(BEFUNDID) FROM LINDGAUBefundHeader"));
        // MAX over an empty table still returns a row, holding NULL, so both cases are caught and
        // give an empty id.
        return v && !v->isNull() ? v->toString() : QString();
    }
    QString header(const char* columns, const QString& id = QString())
    {
        // The column text goes into the statement as it is, so a comma-separated list works and
        // its values come back joined by "|".
        db::Recordset rs = db().query(QStringLiteral("SELECT %1 FROM LINDGAUBefundHeader WHERE BEFUNDID = ?").arg(QString::fromLatin1(columns)),
                                      {id.isEmpty() ? befundId() : id});
        // Tells a missing document from one whose columns are NULL or empty.
        if (rs.isEOF()) return QStringLiteral("none");
        QStringList f;
        for (const QVariant& v : rs.rows().front()) f << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        return f.join(QLatin1Char('|'));
    }
    QStringList logLines(const char* file = "PC07_befu.log")
    {
        QFile f(platform::ProgramFile(QString::fromLatin1(file)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray bytes = f.readAll();
        // Splits at CR LF only, so a bare line feed stays inside its entry; logBytes gives the
        // file untouched for checks of the bytes themselves.
        return QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QByteArray logBytes(const char* file = "PC07_befu.log")
    {
        QFile f(platform::ProgramFile(QString::fromLatin1(file)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString pdfText(const QString& path)
    {
        QProcess p;
        // Needs pdftotext on the search path; the last "-" sends the text to standard output. If
        // it cannot be started, the result is empty text.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QDateTime now{QDate(2024, 3, 5), QTime(10, 11, 12)};
    // Removed with their contents when the fixture is destroyed, which is after TearDown.
    QTemporaryDir folder, pdfDir;
    std::shared_ptr<LindgauPrinters> printers;
    QStringList sap;
    int answerAt = 1;
    int pauses = 0;
    // Must equal the LGAPORTWERK_TRYS2READ_WAIT_MILLISECS set in SetUp: onPause knows a wait for
    // the answer by this length alone and takes any other for the clock's.
    const int waitMs = 2;
    // With false, onPause gives no cue, as nothing would ever write "done" and the wait would last
    // its full 20 seconds.
    bool readerStarts = true;  // false: the test's reader cannot be started
    std::function<void(int)> onAnyPause;
};

}  // namespace hemora::test
