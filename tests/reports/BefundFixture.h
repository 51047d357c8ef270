// Fixture of the blood-group finding: the site tables on every engine, the shipped templates, the
// built-in settings, a fixed clock, recording printers, scripted dialogs and error choices.
#pragma once
#include "ReportTestSupport.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/SettingsLoad.h"
#include "core/mod_extratests.h"
#include "data/LookupTables.h"
#include "data/Module5.h"
#include "data/WriterTables.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/Printers.h"
#include "reports/ReportContext.h"
#include "reports/ReportsSchema.h"
#include "support/DbFixture.h"

#include <QFile>

namespace hemora::test {

// The result columns of an extra test's table, as a site defines it.
inline schema::Table extraTestTable(const char* name)
{
    // INTDC is the first column and the only one that result() leaves unset. Wannein is 18 wide
    // because the fixture writes date and time with nothing between them: "2024.03.0209:00:00" is
    // 10 + 8 characters.
    schema::Table t;
    t.name = QString::fromLatin1(name);
    t.columns = {schema::text("INTDC", 60), schema::text("pnr", 20), schema::text("Aufnahme", 10), schema::text("erg", 50),
                 schema::text("Wannein", 18), schema::col("aktiv", schema::Type::Short)};
    return t;
}

// The exports as the hospital interfaces would receive them: one line per call.
struct RecordedExports : reports::BefundExports {
    // Lines are appended in call order, so a test can check which exports ran as well as their
    // sequence. Each line starts with a word for the method that wrote it.
    QStringList calls;
    // The two writable text arguments are left untouched, so a caller gets back what it passed in.
    void befundschreiben(const hemora::Released&, const QString& kisnr, const QString&, QString&, QString&, const QString&,
                         const QString&, const QString& Pnr, const QString& jobnr, db::Database&) override
    {
        // Fields are joined by single spaces without quoting. An empty kisnr therefore shows as
        // two adjacent spaces: with Pnr 100 and job 7 the line is "TEXT  100 7".
        calls << QStringLiteral("TEXT ") + kisnr + QLatin1Char(' ') + Pnr + QLatin1Char(' ') + jobnr;
    }
    void befundschreiben_Varden(const hemora::Released&, const QString& kisnr, const QString&, QString&, QString&, QString&, const QString&,
                                const QString&, const QString&, db::Database&) override
    {
        calls << QStringLiteral("VARDEN ") + kisnr;
    }
    void befundschreiben_HL7(const hemora::Released&, const QString& kisnr, const QString& BGR, const QString& rh, const QString&, const QString&,
                             const QString& station, const QString& konto, const QString& Pnr, const QString& Aufnahme,
                             const QString&, const QString&, const QString&, const QString&, const QString&,
                             db::Database&) override
    {
        // The order is kisnr, blood group, rhesus, station, konto, Pnr, Aufnahme. Here konto is
        // text and is recorded as passed, so "007" keeps its zeros.
        calls << QStringLiteral("HL7 ") + kisnr + QLatin1Char(' ') + BGR + QLatin1Char(' ') + rh + QLatin1Char(' ') +
                     station + QLatin1Char(' ') + konto + QLatin1Char(' ') + Pnr + QLatin1Char(' ') + Aufnahme;
    }
    void befundschreiben_BGR_PCS(const hemora::Released&, const QString& kisnr, const QString&, const QString&, const QString&, const QString&,
                                 const QString&, long konto, const QString&, const QString&, const QString&,
                                 const QString&, const QString&, const QString&, const QString&, db::Database&) override
    {
        // In this call konto arrives as a number, so a 7 is recorded as "7" and leading zeros
        // cannot appear.
        calls << QStringLiteral("PCS ") + kisnr + QLatin1Char(' ') + QString::number(konto);
    }
    void befundschreiben_MPA(const hemora::Released&, const QString& kisnr, const QString& befundId) override
    {
        calls << QStringLiteral("MPA ") + kisnr + QLatin1Char(' ') + befundId;
    }
};

// A test seeds rows with the helpers, calls print(), and then checks rows(), printedText() or
// exports->calls. SetUp installs the recorders that make the last two possible, and TearDown takes
// them out again.
class BefundTest : public DbTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        schema::addCoreTables(c);
        schema::addWriterTables(c);
        schema::addLookupTables(c);
        schema::addReportTables(c);
        // The same helper also feeds schema::site() in SetUp, so the catalog and the site schema
        // describe EXTRA1 with identical columns.
        c.add(extraTestTable("EXTRA1"));
    }

    void SetUp() override
    {
        DbTest::SetUp();
        ErrDesk::instance().resetForTest();
        // TearDown does not take EXTRA1 out of the site schema, so the lookup keeps a later test
        // in the same process from adding it a second time.
        if (!schema::site().table(QStringLiteral("EXTRA1"))) schema::site().add(extraTestTable("EXTRA1"));
        // The defaults come before the settings made further down, so that a value chosen by the
        // fixture is not overwritten by a built-in one.
        Module10::syspara_defaults();
        gWorkstation = QStringLiteral("PC07");
        gInstName = QStringLiteral("Klinikum Nord");
        gDeptName = QStringLiteral("Blutdepot");
        gUserDisplayName = QStringLiteral("Dr. Berger");
        gAcuteIssueMode = 0;
        gReprintForMpa = 0;
        gExtraTestCount = 0;
        // The slash is joined to the macro at compile time, so HEMORA_TEMPLATE_DIR has to expand
        // to a string literal.
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR "/");
        settings::setText(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("TAGESNUMMER"));
        // The default row dates, 1 and 2 March 2024, lie before this moment. The default patient,
        // born 7 March 1950, is still 73 on it, two days short of 74.
        clock::setForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)); });
        printers = std::make_shared<reports::RecordingPrinters>(QList<reports::InstalledPrinter>{}, pdfDir.path());
        reports::setPrinterSystem(printers);
        // The lambda holds a pointer to this fixture, so it must be replaced before the fixture
        // goes away; TearDown does that.
        reports::setDatabaseOpener([this] { return openAnother(); });
        exports = std::make_shared<RecordedExports>();
        reports::setBefundExports(exports);
        reports::setLindgauBefund({});
        // Files left by an earlier run would otherwise mix with what this test produces. The names
        // begin with the workstation set above, so the two belong together.
        for (const char* f : {"PC07_befu.log", "PC07_befunddruck.err"}) QFile::remove(platform::ProgramFile(QString::fromLatin1(f)));
        platform::script::begin();
    }
    void TearDown() override
    {
        // The hooks are cleared before the base class tears down, so nothing can reach the
        // recorders or openAnother() through them afterwards.
        platform::script::end();
        reports::setPrinterSystem(nullptr);
        reports::setDatabaseOpener({});
        reports::setBefundExports(nullptr);
        clock::setForTest({});
        DbTest::TearDown();
    }

    void setInt(const char* key, short v) { settings::setInteger(QString::fromLatin1(key), v); }
    void setText(const char* key, const QString& v) { settings::setText(QString::fromLatin1(key), v); }
    // The archive copy of each finding goes to a folder of the test, as PDF.
    void mpaArchive()
    {
        // SetUp hands the same folder to the recording printers, so a test that counts files in it
        // has to allow for both sources.
        setText("MPA_REPORT", pdfDir.path());
        setText("MPA_REPORT_FORMAT_TYPE", QStringLiteral("31"));
        setText("MPA_REPORT_EXTENSION", QStringLiteral("pdf"));
    }

    // Fixture rows.
    void patient(const QString& pnr, const QVariant& bgr, const QString& name = QStringLiteral("Huber"),
                 const QString& vorname = QStringLiteral("Anna"), const QString& gebdat = QStringLiteral("1950.03.07"),
                 const QVariant& rhposneg = QVariant())
    {
        // The birth date fills both gdat and gebdat, and dvnr1 is derived from the number: pnr
        // "100" gives "ID100". Like the other row helpers, this one writes aktiv as -1.
        db().execute(QStringLiteral("INSERT INTO patstamm (pnr, name, vorname, gdat, gebdat, geschlecht, bgr, svnr, dvnr1, "
                                    "rhposneg, aktiv) VALUES (?, ?, ?, ?, ?, 'W', ?, '1234', ?, ?, -1)"),
                     {pnr, name, vorname, gebdat, gebdat, bgr, QStringLiteral("ID") + pnr, rhposneg});
    }
    void admission(const QString& pnr, const QString& auf, const QString& kisnr = QString(),
                   const QString& tagesnummer = QString(), const QString& station = QString())
    {
        db().execute(QStringLiteral("INSERT INTO patdat (pnr, aufnahme, kisnr, klasse, tagesnumm, aktiv) "
                                    "VALUES (?, ?, ?, 'A', ?, -1)"),
                     {pnr, auf, kisnr, tagesnummer});
        // Without a station no pat_stat row exists at all, which differs from a row with an empty
        // stat.
        if (!station.isEmpty())
            db().execute(QStringLiteral("INSERT INTO pat_stat (pnr, aufnahme, stat, aktiv) VALUES (?, ?, ?, -1)"),
                         {pnr, auf, station});
    }
    void bgrRow(const QString& pnr, const QString& auf, const QVariant& code1, const QVariant& code2,
                const QVariant& code3 = QVariant(), const QString& wann = QStringLiteral("2024.03.0108:00:00"))
    {
        db().execute(QStringLiteral("INSERT INTO patbgr_a (pnr, aufnahme, code1, code2, code3, wanncode1, aktiv) "
                                    "VALUES (?, ?, ?, ?, ?, ?, -1)"),
                     {pnr, auf, code1, code2, code3, wann});
    }
    void user(int code, const QString& name, const QString& vorname)
    {
        db().execute(QStringLiteral("INSERT INTO pcode (code, name, vorname, aktiv) VALUES (?, ?, ?, -1)"),
                     {code, name, vorname});
    }
    void result(const QString& table, const QString& pnr, const QString& auf, const QVariant& erg,
                const QVariant& wannein = QStringLiteral("2024.03.0209:00:00"))
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement and must
        // be a plain identifier. The table needs the columns named here, as extraTestTable()
        // provides them.
        db().execute(QStringLiteral("INSERT INTO ") + table +
                         QStringLiteral(" (pnr, aufnahme, erg, wannein, aktiv) VALUES (?, ?, ?, ?, -1)"),
                     {pnr, auf, erg, wannein});
    }
    void reading(const QString& key, const QString& pnr, const QString& auf, const QString& bereich,
                 const QString& bestimmung, const QString& art, const QVariant& ergebnis)
    {
        // The caller chooses introhdata, so a test controls the key of each reading itself.
        db().execute(QStringLiteral("INSERT INTO rohdata (introhdata, pnr, aufnahme, bereich, bestimmung, art, ergebnis, "
                                    "aktiv) VALUES (?, ?, ?, ?, ?, ?, ?, -1)"),
                     {key, pnr, auf, bereich, bestimmung, art, ergebnis});
    }

    // The print rows of a job: "Aufnahme|Art|Inhalt|ANM|Datum" in key order.
    QStringList rows(const QString& jobnr)
    {
        QStringList out;
        db::Recordset rs = db().query(QStringLiteral("SELECT aufnahme, art, inhalt, anm, datum FROM befuakan "
                                                     "WHERE jobnr = ? ORDER BY intbakan"),
                                      {jobnr});
        for (; !rs.isEOF(); rs.MoveNext()) {
            QString inhalt = rs.text(QStringLiteral("inhalt"));
            // Content "x|y" comes out as "x,y" when isServer() holds and stays "x|y" otherwise, so
            // expected lines with a bar must differ by engine. On the latter, splitting a line at
            // the bars yields more than five parts.
            if (isServer()) inhalt.replace(QLatin1Char('|'), QLatin1Char(','));  // the server's writer rule
            out << QStringList{rs.text(QStringLiteral("aufnahme")), rs.text(QStringLiteral("art")), inhalt,
                               rs.text(QStringLiteral("anm")), rs.text(QStringLiteral("datum"))}
                       .join(QLatin1Char('|'));
        }
        return out;
    }

    // One findings print; returns the job number.
    QString print(const QString& pnr, QString aufnahme, short ausgabe = 1, short duplikat = 0, QString jobnr = {})
    {
        // Both aufnahme and jobnr are copies, so changes made by the call do not reach the test's
        // own variables. The job number comes back as the return value, the admission through
        // lastAufnahme.
        HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, duplikat, 0, ausgabe, db());
        lastAufnahme = aufnahme;
        return jobnr;
    }
    // The text of the last printed job's pages.
    QString printedText() const
    {
        // An empty string can mean that no job was printed or that the last one had no text; check
        // printers->jobs() to tell them apart.
        return printers->jobs().isEmpty() ? QString() : printers->jobs().last().text.join(QLatin1Char('\n'));
    }

    // The folder is created with the fixture object, before SetUp passes on its path, and is
    // deleted with its contents when the object is destroyed.
    QTemporaryDir pdfDir;
    // Ownership is shared with the report code, which lets a test read the recorded jobs after
    // printing.
    std::shared_ptr<reports::RecordingPrinters> printers;
    std::shared_ptr<RecordedExports> exports;
    QString lastAufnahme;
};

}  // namespace hemora::test
