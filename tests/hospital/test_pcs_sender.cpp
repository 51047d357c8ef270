// The PCS findings hand-over and the sender, against a stand-in PCS database (SQLite through the
// SQLite ODBC driver) made from the statements the sender runs, reached through landxrb rows and
// DSNs of the test's own ODBC configuration.
#include "FindingsExportFixture.h"
#include "support/Released.h"
#include "PcsCatalog.h"
#include "reports/BefundFixture.h"

#include "core/Proc.h"
#include "core/ScreenRegistry.h"

#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace hemora::test {
namespace {

using schema::Type;
using schema::col;
using schema::text;

// The test's ODBC configuration: the data sources FINDEXP_W and FINDEXP_P. The driver manager
// reads the configuration named by ODBCINI; another suite of this program may have named one
// already, so the data sources are added to that file, before any connection where possible.
QDir& standInFolder()
{
    // Function-local statics are created at the first call, which already happens while
    // dataSourcesAtStart is initialised, before main. The folder lasts until the program ends,
    // because the ODBC configuration points to files in it.
    static QTemporaryDir dir;
    static QDir d(dir.path());
    return d;
}
// A part of the test server's connect string.
QString serverPart(const char* key)
{
    // The key must stand at the start or after a semicolon and be followed by the equals sign, so
    // SERVER does not match SERVERNAME. Braces are removed: "DRIVER={X};PORT=5433" gives X for
    // DRIVER. A missing key gives an empty text.
    const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*([^;]*)").arg(QString::fromLatin1(key)),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(odbcBase()).captured(1).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
}
// Can be called repeatedly: if the file ODBCINI names already has the section, nothing is written.
// It returns false only when the file cannot be opened for writing.
bool ensureDataSources()
{
    QDir& d = standInFolder();
    QString ini = qEnvironmentVariable("ODBCINI");
    // With no configuration named, the suite names one of its own. That file does not exist yet,
    // so the read below yields nothing and opening it for appending creates it.
    if (ini.isEmpty()) {
        ini = d.filePath(QStringLiteral("odbc.ini"));
        qputenv("ODBCINI", ini.toLocal8Bit());
    }
    QFile f(ini);
    QByteArray text;
    if (f.open(QIODevice::ReadOnly)) text = f.readAll();
    f.close();
    // One section stands for all of them, because they are written together in a single step.
    if (text.contains("[FINDEXP_W]")) return true;
    // The leading line break keeps the section header on a line of its own even if the existing
    // file does not end with one.
    QString add = QStringLiteral("\n[FINDEXP_W]\nDriver=SQLite3\nDatabase=") + d.filePath(QStringLiteral("pcs_w.db")) +
                  QStringLiteral("\n[FINDEXP_P]\nDriver=SQLite3\nDatabase=") + d.filePath(QStringLiteral("pcs_p.db")) +
                  QStringLiteral("\n");
    // The test server as a PCS database too, when one is configured.
    if (!odbcBase().isEmpty())
        add += QStringLiteral("[FINDEXP_PG]\nDriver=") + serverPart("DRIVER") + QStringLiteral("\nServername=") +
               serverPart("SERVER") + QStringLiteral("\nPort=") + serverPart("PORT") + QStringLiteral("\nDatabase=") +
               serverPart("DATABASE") + QStringLiteral("\n");
    // Append keeps the data sources that another suite has already entered in the same file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    f.write(add.toUtf8());
    return true;
}
// Initialising a namespace constant runs the function before main, and so before a test can open a
// connection. The order relative to other source files is not fixed by the language, which is why
// SetUp calls it again: by then ODBCINI may name a different file.
const bool dataSourcesAtStart = ensureDataSources();

struct PcsSender : FindingsExportTest {
    void SetUp() override
    {
        FindingsExportTest::SetUp();
        // GTEST_SKIP in the base class leaves only that function, so without this line the set-up
        // would carry on for a skipped case.
        if (IsSkipped()) return;
        // The driver is looked for in the system-wide list only. Without it the connections
        // through the DSNs could not work, so the case is skipped rather than failed.
        QFile inst(QStringLiteral("/etc/odbcinst.ini"));
        if (!inst.open(QIODevice::ReadOnly) || !inst.readAll().contains("[SQLite3]"))
            GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
        ASSERT_TRUE(dataSourcesAtStart && ensureDataSources());
        // Kept ODBC connections still read the files removed here: none may serve this case.
        db::Database::closeIdleConnections();
        for (const char* f : {"pcs_w.db", "pcs_p.db"}) {
            // Both files are made anew for each case, so no position, header or trigger from an
            // earlier one remains.
            const QString path = standInFolder().filePath(QString::fromLatin1(f));
            QFile::remove(path);
            db::Database pcs = db::Database::openSqlite(path, true);
            pcs.createSchema(pcsCatalog());
        }
        // The workstation name is the start of the names of the error and trace files. It has to
        // agree with the PC07 written out in errFile() and traceFile().
        gWorkstation = QStringLiteral("PC07");
        writeRow(QStringLiteral("KH Nord"));
        for (const QString& f : {errFile(), traceFile()}) QFile::remove(f);
    }
    // Kind "W" marks the connection the sender writes to, "P" the one through which it looks up
    // order and position numbers. The defaults describe the row that SetUp enters.
    void writeRow(const QString& name, int pos = 1, const char* kind = "W", const char* dsn = "FINDEXP_W")
    {
        insert("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
               {pos, name, QStringLiteral("1"), QString::fromLatin1(kind), QString::fromLatin1(dsn), QStringLiteral("x"),
                QStringLiteral("pcsuser"), QStringLiteral("geheim"), QStringLiteral("tcp"), -1});
    }
    // Opens the file directly instead of through ODBC, so the checks see what was really stored,
    // independently of the connection the sender uses.
    static db::Database standIn(const char* which = "pcs_w.db")
    {
        return db::Database::openSqlite(standInFolder().filePath(QString::fromLatin1(which)));
    }
    // A waiting finding as the queue writer leaves it.
    void queued(const QString& key, const QString& pnr, const QString& auf, const QVariant& kisnr,
                QMap<QString, QVariant> cols = {})
    {
        // versandstatus 0 with aktiv -1 means waiting. The two dates differ in form: eindatum
        // starts with the day, befunddatum with the year. The last two characters of the key
        // become the seconds of wannein, so Q01 comes before Q02 in time as well as by key. The
        // blanks around befund are there to be trimmed by the sender.
        QMap<QString, QVariant> v{{"INTPABEFUND", key},
                                  {"pnr", pnr},
                                  {"Aufnahme", auf},
                                  {"kisnr", kisnr},
                                  {"eindatum", QStringLiteral("05.03.2021")},
                                  {"befunddatum", QStringLiteral("2021.03.06")},
                                  {"befund", QStringLiteral(" A #+#ccDee## BLUTGRUPPE A pos ")},
                                  {"versandstatus", 0},
                                  {"wannein", QStringLiteral("2024.03.0510:00:") + key.right(2)},
                                  {"aktiv", -1}};
        // A column given by the caller replaces the default of the same name, and a new one is
        // added. QMap compares keys exactly, so a column must be spelled as above: "aufnahme"
        // would be added beside "Aufnahme" instead of replacing it.
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        // keys() and values() of a QMap come in the same order, so each column meets its own
        // value.
        insert("pat_befund", v.keys(), v.values());
    }
    // "pnr aufnahme versandstatus aktiv" of every queue row, in key order.
    QStringList queue()
    {
        // In the results "0 -1" is a waiting finding and "-1 -1" a sent one. With the status still
        // 0, an aktiv of -3 or -2 marks a finding that was taken out of the sending because of its
        // case number.
        QStringList out;
        for (db::Recordset rs = db().query(QStringLiteral("SELECT * FROM pat_befund ORDER BY INTPABEFUND")); !rs.isEOF(); rs.MoveNext())
            out << QStringList{rs.text(QStringLiteral("pnr")), rs.text(QStringLiteral("aufnahme")),
                               rs.text(QStringLiteral("versandstatus")), rs.text(QStringLiteral("aktiv"))}
                       .join(QLatin1Char(' '));
        return out;
    }
    static QStringList rows(const char* sql, const QVariantList& params = {})
    {
        QStringList out;
        db::Database d = standIn();
        for (db::Recordset rs = d.query(QString::fromLatin1(sql), params); !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            // NULL is written as a word, because an empty text and NULL are different results
            // here: a broken date is stored as an empty text, a missing client as NULL.
            for (int i = 0; i < rs.columns().size(); ++i)
                cells << (rs.field(i).isNull() ? QStringLiteral("null") : rs.field(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    static QStringList positions()
    {
        // rowid follows the order of insertion in these tables, so the expected lists can name the
        // rows in the order they were sent.
        return rows("SELECT medi_zahl, in_lfdnrord, in_lfdnrleist, in_mode, kml_code, kml_anz, kml_datum, kml_vzeit, "
                    "kml_bzeit, befund, pcs_mand, erledigt, erstellt_am FROM order_leist ORDER BY rowid");
    }
    static QStringList heads()
    {
        return rows("SELECT medi_zahl, ch_status, erledigt, in_lfdnr, pcs_mand, erstellt_am, erledigt_am FROM order_main ORDER BY rowid");
    }
    static QString errFile() { return platform::ProgramFile(QStringLiteral("PC07_pcsbefx_err.txt")); }
    static QString traceFile() { return platform::ProgramFile(QStringLiteral("PC07_sqltext.text")); }
    static QString fileText(const QString& path)
    {
        QFile f(path);
        // A file that was never written reads as empty text. A check that something is absent
        // therefore also holds when there is no file.
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QString();
    }
    void send() { Write_spec_for_hemora::write_befund_to_pcs(db()); }
};

TEST_P(PcsSender, EmptyQueueAndNoWriteRowChangeNothing)
{
    // The first run has a connection row but no finding, the second a finding but no row. Neither
    // is an error: the finding goes on waiting and no error file appears.
    send();
    EXPECT_TRUE(positions().isEmpty());
    db().execute(QStringLiteral("DELETE FROM landxrb"));
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"));
    send();
    EXPECT_TRUE(positions().isEmpty());
    EXPECT_EQ(queue(), QStringList{"P1 0001 0 -1"});
    EXPECT_FALSE(QFile::exists(errFile()));
}

TEST_P(PcsSender, SendsPositionAndHeaderAndConfirms)
{
    // The row from SetUp has to go, since it has pos 1 too. The new rows are entered against the
    // order of pos, so taking the first one inserted would give the codes of the wrong hospital.
    db().execute(QStringLiteral("DELETE FROM landxrb"));
    writeRow(QStringLiteral("NORHAVWRITE"), 2);
    writeRow(QStringLiteral("TALORTWRITE"), 1);
    // The blanks around the case and order numbers must disappear before these are stored as
    // numbers; " 3 " arrives as 3.
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral(" 100 "));
    queued(QStringLiteral("Q02"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"),
           {{"auftragnr", QStringLiteral(" 3 ")}, {"lfdauftragnr", QStringLiteral("4")}});
    send();
    // The first 'W' row by pos: service code and slashed dates of TALORTWRITE.
    EXPECT_EQ(positions(), (QStringList{"100|0|0|2|BLUTGRUPPE|1|03/05/2021|1011|1011|A #+#ccDee## BLUTGRUPPE A pos|null|0|03/06/2021",
                                        "100|3|4|2|BLUTGRUPPE|1|03/05/2021|1011|1011|A #+#ccDee## BLUTGRUPPE A pos|null|0|03/06/2021"}));
    // Each finding gets a header of its own, even within one case. Its in_lfdnr repeats the order
    // number of the position: 0 for the finding without one, 3 for the other.
    EXPECT_EQ(heads(), (QStringList{"100|OK|0|0|null|03/06/2021|null", "100|OK|0|3|null|03/06/2021|null"}));
    EXPECT_EQ(queue(), (QStringList{"P1 0001 -1 -1", "P1 0001 -1 -1"}));
    EXPECT_FALSE(QFile::exists(errFile()));
}

TEST_P(PcsSender, ServiceCodesDatesVersionsAndClients)
{
    struct Case {
        const char* khname;
        short version;
        const char* mandant;
        const char* eindatum;
        const char* position;  // medi_zahl|kml_code|kml_datum|pcs_mand|erstellt_am
    };
    // The name in landxrb decides the service code and is compared exactly: NORHAVWRITE gives
    // BGRH, the same name in small letters the usual bgr. Version 0 turns 05.03.2021 into
    // 03.05.2021, version 1 leaves it, and the creation date is month first in both. A negative
    // client is stored as NULL. A date with a letter or with single digits becomes an empty text.
    const Case cases[] = {
        {"NORHAVWRITE", 0, "", "05.03.2021", "100|BGRH|03.05.2021|null|03.06.2021"},
        {"NORHAVWRITE", 1, "-3", "05.03.2021", "100|BGRH|05.03.2021|null|03.06.2021"},
        {"norhavwrite", 0, "7", "05.03.2021", "100|bgr|03.05.2021|7|03.06.2021"},
        {"OSTHAVWRITE", 0, "", "05.0x.2021", "100|BG||null|03.06.2021"},
        {"WESTHAVWRITE", 0, "", "1.3.2021", "100|BLUTGRUPPE||null|03.06.2021"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.khname);
        // Each round starts with one connection row, one finding and no positions. The trace file
        // is left alone on purpose, because the checks after the loop look for statements from
        // several rounds.
        db().execute(QStringLiteral("DELETE FROM landxrb"));
        db().execute(QStringLiteral("DELETE FROM pat_befund"));
        standIn().execute(QStringLiteral("DELETE FROM order_leist"));
        writeRow(QString::fromLatin1(c.khname));
        settings::setInteger(QStringLiteral("PCS_VERSION"), c.version);
        settings::setText(QStringLiteral("PCS_MANDANT"), QString::fromLatin1(c.mandant));
        settings::setInteger(QStringLiteral("TRACE_PCS"), 1);
        queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"),
               {{"eindatum", QString::fromLatin1(c.eindatum)}});
        send();
        EXPECT_EQ(rows("SELECT medi_zahl, kml_code, kml_datum, pcs_mand, erstellt_am FROM order_leist"), QStringList{c.position});
        // A broken date does not hold the finding back: it is sent with an empty date and
        // confirmed like the others.
        EXPECT_EQ(queue(), QStringList{"P1 0001 -1 -1"});
    }
    // The statements in the trace carry their values; no password anywhere, and no character of
    // a broken date.
    const QString trace = fileText(traceFile());
    // This is the statement of the third round, the only one with client 7. The time 10:11:12 also
    // explains the 1011 in both time columns.
    EXPECT_TRUE(trace.contains("write_befund_to_pcs -- 10:11:12 -- INSERT INTO order_leist (medi_zahl, in_lfdnrord, "
                               "in_lfdnrleist, in_mode, kml_code, kml_anz, kml_datum, kml_vzeit, kml_bzeit, befund, pcs_mand, "
                               "erledigt, erstellt_am) VALUES (100, 0, 0, 2, 'bgr', 1, '03.05.2021', '1011', '1011', "
                               "'A #+#ccDee## BLUTGRUPPE A pos', 7, 0, '03.06.2021')"))
        << trace.toStdString();
    // The read-back looks for the position by case, service code, mode and client, so it needs the
    // same values with which the position was inserted.
    EXPECT_TRUE(trace.contains("SELECT medi_zahl FROM order_leist WHERE medi_zahl = 100 AND kml_code = 'bgr' "
                               "AND in_mode = 2 AND pcs_mand = 7"));
    // "0x" comes from the broken date of the fourth round. Not even part of an invalid date may
    // get into a statement.
    EXPECT_FALSE(trace.contains("0x"));
    EXPECT_FALSE(trace.contains("geheim"));
}

// PCS completes the position before the run confirms it: the finding is confirmed all the same and
// not sent (and billed) again at the next run.
TEST_P(PcsSender, APositionPcsCompletedFirstIsConfirmed)
{
    writeRow(QStringLiteral("KH1"));
    // The trigger completes the position within the insert itself, so it is done before the sender
    // can read it back.
    hemora::test::pastTheLayer(standIn(), QStringLiteral("CREATE TRIGGER pcs_done AFTER INSERT ON order_leist BEGIN "
                                     "UPDATE order_leist SET erledigt = 1 WHERE rowid = NEW.rowid; END"));
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"));
    send();
    EXPECT_EQ(queue(), QStringList{"P1 0001 -1 -1"});
    // A finding left waiting by the first run would be sent again here, and the count below would
    // be 2.
    send();
    EXPECT_EQ(rows("SELECT COUNT(*) FROM order_leist"), QStringList{"1"});
}

TEST_P(PcsSender, TheLookupConnectionGivesOrderAndPositionNumbers)
{
    writeRow(QStringLiteral("KH Lookup"), 1, "P", "FINDEXP_P");
    {
        db::Database p = standIn("pcs_p.db");
        // The row for case 100 has the right service code but no order number. The row for case
        // 200 has a different code from the one the sender uses for this hospital.
        p.execute(QStringLiteral("INSERT INTO ordleist (medi_zahl, ch_kmlcode, in_lfdnrord, in_lfdnrleist, pcs_mand) "
                                 "VALUES (100, 'bgr', NULL, 5, 0)"));
        p.execute(QStringLiteral("INSERT INTO ordleist (medi_zahl, ch_kmlcode, in_lfdnrord, in_lfdnrleist, pcs_mand) "
                                 "VALUES (200, 'BG', 8, 9, 0)"));
    }
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"),
           {{"auftragnr", QStringLiteral("3")}, {"lfdauftragnr", QStringLiteral("4")}});
    queued(QStringLiteral("Q02"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("200"),
           {{"auftragnr", QStringLiteral("3")}, {"lfdauftragnr", QStringLiteral("4")}});
    send();
    // Each number falls back on its own. Case 100 takes position 5 from the lookup but order 3
    // from the queue, because the order number there is NULL. For case 200 the code does not
    // match, so 3 and 4 both come from the queue and not 8 and 9.
    EXPECT_EQ(rows("SELECT medi_zahl, in_lfdnrord, in_lfdnrleist FROM order_leist ORDER BY rowid"),
              (QStringList{"100|3|5", "200|3|4"}));
}

TEST_P(PcsSender, MarksEndTheSendingAndOnlyWhatThisRunSentIsConfirmed)
{
    // Case 300 already holds a position of an earlier finding.
    standIn().execute(QStringLiteral("INSERT INTO order_leist (medi_zahl, kml_code, erledigt, in_mode) VALUES (300, 'bgr', 0, 2)"));
    // Q02 has no case number and ends the run after Q01. Q03 has one, but shares patient and
    // admission with Q02. Q04 comes after the stop, for a case that already has a position.
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"));
    queued(QStringLiteral("Q02"), QStringLiteral("P2"), QStringLiteral("0002"), QVariant());
    queued(QStringLiteral("Q03"), QStringLiteral("P2"), QStringLiteral("0002"), QStringLiteral("777"));
    queued(QStringLiteral("Q04"), QStringLiteral("P3"), QStringLiteral("0003"), QStringLiteral("300"));
    send();
    EXPECT_EQ(positions().size(), 2);  // the earlier one and case 100
    // Q03 is marked together with Q02, since the mark goes by patient and admission. Q04 still
    // waits: the older position of case 300 must not pass for a confirmation, because this run did
    // not send it.
    EXPECT_EQ(queue(), (QStringList{"P1 0001 -1 -1", "P2 0002 0 -3", "P2 0002 0 -3", "P3 0003 0 -1"}));
    // The next run sends the waiting finding; a case number that reads as 0 is marked.
    queued(QStringLiteral("Q05"), QStringLiteral("P4"), QStringLiteral("0004"), QStringLiteral("0"));
    // Q04 is now sent before Q05 is reached. The number 0 gets the mark -2, distinct from the -3
    // for a missing one.
    send();
    EXPECT_EQ(queue(), (QStringList{"P1 0001 -1 -1", "P2 0002 0 -3", "P2 0002 0 -3", "P3 0003 -1 -1", "P4 0004 0 -2"}));
    // The older position of case 300 was entered without a header, so the one header for 300
    // belongs to Q04.
    EXPECT_EQ(rows("SELECT medi_zahl FROM order_main ORDER BY rowid"), (QStringList{"100", "300"}));
    // A finding and its correction wait for one admission. PCS takes the first and refuses the
    // correction, the user goes on: only the finding PCS took is confirmed, the correction waits.
    hemora::test::pastTheLayer(standIn(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON order_leist WHEN NEW.befund = '0 neg' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The two findings differ only in key and text, and the trigger refuses by the text. A
    // confirmation by patient and admission alone would mark both as sent.
    queued(QStringLiteral("Q06"), QStringLiteral("P5"), QStringLiteral("0005"), QStringLiteral("500"), {{"befund", QStringLiteral("A pos")}});
    queued(QStringLiteral("Q07"), QStringLiteral("P5"), QStringLiteral("0005"), QStringLiteral("500"), {{"befund", QStringLiteral("0 neg")}});
    ErrDesk::instance().scriptChoices({1});
    send();
    // mid(5) skips the five rows of the first part of the case.
    EXPECT_EQ(queue().mid(5), (QStringList{"P5 0005 -1 -1", "P5 0005 0 -1"}));
    // Once PCS takes the correction, it is sent and confirmed too.
    standIn().execute(QStringLiteral("DROP TRIGGER refuse"));
    send();
    EXPECT_EQ(queue().mid(5), (QStringList{"P5 0005 -1 -1", "P5 0005 -1 -1"}));
}

TEST_P(PcsSender, AFailedInsertIsNotConfirmedAndLeavesALineWithoutPassword)
{
    // Case 666 already has a position with the same code and mode. A sender that only looked for
    // an existing position would take the refused finding for a sent one.
    standIn().execute(QStringLiteral("INSERT INTO order_leist (medi_zahl, kml_code, erledigt, in_mode) VALUES (666, 'bgr', 0, 2)"));
    hemora::test::pastTheLayer(standIn(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON order_leist WHEN NEW.befund = 'kaputt' "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    queued(QStringLiteral("Q01"), QStringLiteral("P6"), QStringLiteral("0006"), QStringLiteral("666"), {{"befund", QStringLiteral("kaputt")}});
    // 70000 is larger than 32767, the highest value a signed 16-bit number can hold, so this
    // finding fails before its position is stored.
    queued(QStringLiteral("Q02"), QStringLiteral("P7"), QStringLiteral("0007"), QStringLiteral("700"),
           {{"auftragnr", QStringLiteral("70000")}});
    queued(QStringLiteral("Q03"), QStringLiteral("P8"), QStringLiteral("0008"), QStringLiteral("800"));
    // One choice for each of the two errors. The run goes on after both, which is why the third
    // finding is still sent.
    ErrDesk::instance().scriptChoices({1, 1});
    send();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    EXPECT_EQ(queue(), (QStringList{"P6 0006 0 -1", "P7 0007 0 -1", "P8 0008 -1 -1"}));
    // Every entry ends with a line break; skipping empty parts drops the piece after the last one,
    // so the size is the number of entries.
    const QStringList lines = fileText(errFile()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // ASSERT instead of EXPECT, because the lines are accessed by index below.
    ASSERT_EQ(lines.size(), 2) << fileText(errFile()).toStdString();
    EXPECT_TRUE(lines[0].startsWith("10:11:12 -- INSERT INTO order_leist (")) << lines[0].toStdString();
    // With no client set the statement leaves out the column pcs_mand altogether, so the text is
    // followed directly by the 0 for erledigt.
    EXPECT_TRUE(lines[0].contains("VALUES (666, 0, 0, 2, 'bgr', 1, '03.05.2021', '1011', '1011', 'kaputt', 0, '03.06.2021')"));
    // the 16-bit overflow of the order number is the failure of its own step
    EXPECT_TRUE(lines[1].startsWith("10:11:12 -- ")) << lines[1].toStdString();
    for (const QString& f : {errFile(), ErrDesk::instance().eptPath()}) EXPECT_FALSE(fileText(f).contains("geheim")) << f.toStdString();
}

TEST_P(PcsSender, APositionGoesOnlyWithItsHeader)
{
    // The header is refused: the position goes back with it, and the finding waits.
    hemora::test::pastTheLayer(standIn(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON order_main BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    queued(QStringLiteral("Q01"), QStringLiteral("P6"), QStringLiteral("0006"), QStringLiteral("666"));
    ErrDesk::instance().scriptChoices({1});
    send();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // When the trigger refused the header, the position had already been handed over. The empty
    // table shows that both belong to one unit that is undone as a whole.
    EXPECT_TRUE(rows("SELECT medi_zahl FROM order_leist").isEmpty());
    EXPECT_EQ(queue(), QStringList{"P6 0006 0 -1"});
    // The next run sends the pair once.
    standIn().execute(QStringLiteral("DROP TRIGGER refuse"));
    send();
    // Exactly one row: nothing from the failed attempt is left beside the new one.
    EXPECT_EQ(rows("SELECT medi_zahl FROM order_leist"), QStringList{"666"});
    EXPECT_EQ(rows("SELECT medi_zahl FROM order_main"), QStringList{"666"});
}

// A step of the sending fails at random, and the person goes on or leaves: PCS holds no position
// without its header, a finding is marked sent only with its pair in PCS, and the next run sends and
// marks every finding.
TEST_P(PcsSender, AStepFailingAnywhereMarksSentOnlyWhatWentAsAPair)
{
    // Step numbers of write_befund_to_pcs at which a failure can be planted. They have to follow
    // the numbering of the steps in that procedure; a number that no longer exists would plant
    // nothing.
    const int steps[] = {1, 3, 4, 5, 6, 7, 8, 9, 11, 12};
    // The fixed seed makes every run draw the same steps and choices, so a round reported as
    // failing can be repeated.
    QRandomGenerator rng(134);
    int failedRounds = 0;
    for (int round = 0; round < 30; ++round) {
        const int step = steps[rng.bounded(int(std::size(steps)))];
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        SCOPED_TRACE(QStringLiteral("round %1: step %2, choice %3").arg(round).arg(step).arg(choice).toStdString());
        // Each round starts with an empty PCS side and three findings of different patients: for i
        // = 2 these are Q02, P2, admission 0002 and case 200.
        db().execute(QStringLiteral("DELETE FROM pat_befund"));
        standIn().execute(QStringLiteral("DELETE FROM order_leist"));
        standIn().execute(QStringLiteral("DELETE FROM order_main"));
        for (int i = 1; i <= 3; ++i)
            queued(QStringLiteral("Q0%1").arg(i), QStringLiteral("P%1").arg(i), QStringLiteral("000%1").arg(i), QString::number(i * 100));
        const int errorsBefore = ErrDesk::instance().errorsShown();
        // The planted failure is in force until it is cleared after the run. Left in place, it
        // would hit the second run too, which has to succeed.
        Proc::failStepForTest(QStringLiteral("write_befund_to_pcs"), step);
        // Ten equal choices, so that several errors in one run are all answered in the same way.
        ErrDesk::instance().scriptChoices(QList<int>(10, choice));
        send();
        Proc::failStepForTest(QString(), 0);
        // A planted step need not be reached. Only rounds in which an error was really shown are
        // counted, for the check after the loop.
        failedRounds += ErrDesk::instance().errorsShown() != errorsBefore ? 1 : 0;
        // The rules that must hold after every run, whether it failed or not. They are checked per
        // case number, so that a missing header of one finding cannot be balanced by an extra one
        // of another.
        const auto check = [&] {
            for (int i = 1; i <= 3; ++i) {
                const QByteArray medi = QByteArray::number(i * 100);
                const int positions = rows("SELECT medi_zahl FROM order_leist WHERE medi_zahl = ?", {i * 100}).size();
                const int headers = rows("SELECT medi_zahl FROM order_main WHERE medi_zahl = ?", {i * 100}).size();
                EXPECT_EQ(positions, headers) << medi.constData() << ": a position without its header";
                const bool marked = db().scalar(QStringLiteral("SELECT versandstatus FROM pat_befund WHERE INTPABEFUND = ?"),
                                                {QStringLiteral("Q0%1").arg(i)})->toInt() == -1;
                // The rule works in one direction only: a marked finding must be in PCS, while one
                // that is there may still be waiting. At least one position is asked for, not
                // exactly one, which leaves room for a pair that went twice.
                if (marked) {
                    EXPECT_GE(positions, 1) << medi.constData() << ": marked sent, not in PCS";
                }
            }
        };
        check();
        // Choices left over from the failing run are dropped before the run that is expected to
        // send everything.
        ErrDesk::instance().scriptChoices({});
        send();
        check();
        EXPECT_EQ(queue(), (QStringList{"P1 0001 -1 -1", "P2 0002 -1 -1", "P3 0003 -1 -1"}));
        // Stops after the first failing round, so that its messages are not buried under those of
        // later ones.
        if (HasFailure()) break;
    }
    // If hardly a planted failure were reached, the loop would pass without testing anything. More
    // than 10 of the 30 rounds must have shown an error.
    EXPECT_GT(failedRounds, 10);
}

TEST_P(PcsSender, ThePrefixOfTableNamesIsAPlainName)
{
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"));
    // The prefix is put in front of the table names in the statement text, where parameters are
    // not possible. A value with a semicolon is refused as a whole, and the finding keeps waiting.
    settings::setText(QStringLiteral("PRAE_PCS"), QStringLiteral("a;b"));
    ErrDesk::instance().scriptChoices({1});
    send();
    EXPECT_TRUE(positions().isEmpty());
    EXPECT_EQ(queue(), QStringList{"P1 0001 0 -1"});
    // "main" is SQLite's name for the opened database itself, so main.order_leist is the same
    // table as order_leist and the finding goes through.
    settings::setText(QStringLiteral("PRAE_PCS"), QStringLiteral("main."));
    send();
    EXPECT_EQ(positions().size(), 1);
    EXPECT_EQ(queue(), QStringList{"P1 0001 -1 -1"});
}

// The PCS database on the test server, its tables in a schema of their own named by PRAE_PCS.
TEST_P(PcsSender, ThePcsDatabaseOnTheServer)
{
    if (odbcBase().isEmpty()) GTEST_SKIP() << "no test server (HEMORA_TEST_ODBC)";
    // Stays in scope to the end of the case, since the sender and the checks after it both work in
    // this schema.
    ServerSchema pcsSchema(QStringLiteral("pcs"));
    {
        db::Database d = db::Database::openOdbc(pcsSchema.connect());
        d.createSchema(pcsCatalog());
        // Code BGRH and client 7 match the hospital name and the client set below, so this row has
        // to be found by the lookup.
        d.execute(QStringLiteral("INSERT INTO ordleist (medi_zahl, ch_kmlcode, in_lfdnrord, in_lfdnrleist, pcs_mand) "
                                 "VALUES (100, 'BGRH', 11, 12, 7)"));
    }
    db().execute(QStringLiteral("DELETE FROM landxrb"));
    // The two rows differ only in kind: writing and looking up go to the same database here.
    for (const char* kind : {"W", "P"})
        insert("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
               {1, QStringLiteral("NORHAVWRITE"), QStringLiteral("1"), QString::fromLatin1(kind), QStringLiteral("FINDEXP_PG"),
                QStringLiteral("x"), serverPart("UID"), serverPart("PWD"), QStringLiteral("tcp"), -1});
    // The full stop belongs to the setting; the prefix and the table name are joined without
    // anything in between.
    settings::setText(QStringLiteral("PRAE_PCS"), pcsSchema.name() + QLatin1Char('.'));
    settings::setText(QStringLiteral("PCS_MANDANT"), QStringLiteral("7"));
    settings::setInteger(QStringLiteral("TRACE_PCS"), 1);
    queued(QStringLiteral("Q01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"),
           {{"eindatum", QStringLiteral("05.0x.2021")}});
    send();
    db::Database d = db::Database::openOdbc(pcsSchema.connect());
    QStringList got;
    for (db::Recordset rs = d.query(QStringLiteral("SELECT medi_zahl, in_lfdnrord, in_lfdnrleist, kml_code, kml_datum, pcs_mand, "
                                                   "erstellt_am FROM order_leist"));
         !rs.isEOF(); rs.MoveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.columns().size(); ++i) cells << rs.field(i).toString();
        got << cells.join(QLatin1Char('|'));
    }
    // 11 and 12 can only come from the lookup, as the queued finding has no order numbers of its
    // own. The broken eindatum arrives as an empty text on the server too.
    EXPECT_EQ(got, QStringList{"100|11|12|BGRH||7|03.06.2021"});
    // The header takes over the looked-up order number as well, not just the position.
    EXPECT_EQ(d.scalar(QStringLiteral("SELECT in_lfdnr FROM order_main"))->toInt(), 11);
    EXPECT_EQ(queue(), QStringList{"P1 0001 -1 -1"});
    // Every text contains the empty text, so with a server that needs no password the check would
    // fail without reason.
    if (!serverPart("PWD").isEmpty()) {
        for (const QString& f : {traceFile(), errFile()}) {
            EXPECT_FALSE(fileText(f).contains(serverPart("PWD"))) << f.toStdString();
        }
    }
}

TEST(PcsDates, OnlyDigitPositionsMakeADate)
{
    using Write_spec_for_hemora::pcsDate;
    // The first flag tells whether the text starts with the day or the year. The second keeps the
    // order of a text that starts with the day. The third asks for slashes and puts the month
    // first even if the second is set, as the third call shows.
    EXPECT_EQ(pcsDate(QStringLiteral("05.03.2021"), true, false, false), QStringLiteral("03.05.2021"));
    EXPECT_EQ(pcsDate(QStringLiteral("05.03.2021"), true, true, false), QStringLiteral("05.03.2021"));
    EXPECT_EQ(pcsDate(QStringLiteral("05.03.2021"), true, true, true), QStringLiteral("03/05/2021"));
    EXPECT_EQ(pcsDate(QStringLiteral("2021.03.06"), false, true, false), QStringLiteral("03.06.2021"));
    EXPECT_EQ(pcsDate(QStringLiteral("2021.03.06"), false, false, true), QStringLiteral("03/06/2021"));
    // The text must have ten characters with digits in all the places where digits belong.
    // Anything else gives an empty text rather than a partly converted date.
    for (const char* bad : {"", "05.0x.2021", "5.3.2021", "05.03.21", "'5.03.2021", "2021-3-06"})
        EXPECT_EQ(pcsDate(QString::fromLatin1(bad), true, false, false), QString()) << bad;
    // The quote sits in the very last place, so the check must reach to the end of the text and
    // not just cover the year and month.
    EXPECT_EQ(pcsDate(QStringLiteral("2021.03.0'"), false, false, false), QString());
}

HEMORA_DB_TEST_SUITE(PcsSender);

// The hand-over: the findings text and the queue row.
TEST(PcsHandOver, TheFindingsTextIs118Characters)
{
    struct Case {
        const char* bgr;
        const char* rh;
        const char* rhform;
        const char* kell;
        QVariant inhalt, anm;
        QString text;
    };
    // The Rh field between the first two hash signs is the word if there is a Kell text, otherwise
    // a sign: pos becomes +, neg becomes -, and any other value such as N leaves it empty. The
    // parts of the sentence are joined by two blanks, and blank parts drop out. In the last case
    // the text before the z's has 26 characters, so 92 of the 150 fit into 118.
    const Case cases[] = {
        {"A ", "pos", "CcDee", "KELL negativ", QStringLiteral(" Antikörper negativ "), QVariant(),
         "A #pos#CcDee##BLUTGRUPPE A  pos  RH-FORMEL CcDee  KELL negativ  Antikörper negativ"},
        {"A ", "pos", "CcDee", " ", QStringLiteral("x"), QStringLiteral(" y "), "A #+#CcDee##BLUTGRUPPE A  pos  RH-FORMEL CcDee  x  y"},
        {"0 ", "neg", "", "", QVariant(), QVariant(), "0 #-###BLUTGRUPPE 0  neg"},
        {"B ", "N", "  ", "", QVariant(), QVariant(), "B ####BLUTGRUPPE B  N"},
        {"AB", "neg", "ccdee", "KELL positiv", QStringLiteral(""), QVariant(),
         "AB#neg#ccdee##BLUTGRUPPE AB neg  RH-FORMEL ccdee  KELL positiv"},
        {"A ", "pos", "", "", QString(150, QLatin1Char('z')), QVariant(),
         "A #+###BLUTGRUPPE A  pos  " + QString(92, QLatin1Char('z'))},
    };
    for (const Case& c : cases) {
        const QString t = HMLOCREP_1::pcsBefundText(QString::fromLatin1(c.bgr), QString::fromLatin1(c.rh), QString::fromLatin1(c.rhform),
                                                    QString::fromLatin1(c.kell), c.inhalt, c.anm);
        EXPECT_EQ(t, c.text.leftJustified(118, QLatin1Char(' '))) << c.text.toStdString();
        // Checked separately because leftJustified fills up but does not cut: both texts could be
        // equal and still be longer than 118.
        EXPECT_EQ(t.size(), 118);
    }
    // An empty, not NULL, INHALT adds two blanks (inside the text they stay).
    EXPECT_EQ(HMLOCREP_1::pcsBefundText(QStringLiteral("A "), QStringLiteral("pos"), {}, {}, QString(""), QStringLiteral("y")),
              QStringLiteral("A #+###BLUTGRUPPE A  pos    y").leftJustified(118));
}

struct PcsQueue : PcsSender {
    void handOver(const QString& jobnr = QStringLiteral("J1"))
    {
        // The hand-over takes this variable by reference and changes it, "A " becoming "A  pos",
        // so it cannot be a literal like the other arguments. The result is kept in bgrBack for
        // the checks.
        QString bgr = QStringLiteral("A ");
        hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_BGR_PCS(r, QStringLiteral("100"), bgr, QStringLiteral("pos"), QStringLiteral("CcDee"),
                                            QStringLiteral("KELL negativ"), QStringLiteral(" INT "), 1234567, QStringLiteral("P1"),
                                            QStringLiteral("0001"), QStringLiteral("Huber"), QStringLiteral("Anna"),
                                            QStringLiteral("07.03.1950"), QStringLiteral("W"), jobnr, db()); });
        bgrBack = bgr;
    }
    QString bgrBack;
};

TEST_P(PcsQueue, TheQueueRowWaitsOrGoesWithTheOlderOnes)
{
    master(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"));
    // The blanks around the name are deliberate: the queue row must hold it trimmed.
    insert("prename", {"intpst", "prename", "aktiv"}, {QStringLiteral("IP1"), QStringLiteral(" Maier "), -1});
    // The job's print lines, written by this workstation as its findings print does.
    const auto line = [&](const char* key, const char* auf, const QVariant& inhalt, const QVariant& anm) {
        insert("befuakan", {"Intbakan", "Aufnahme", "Inhalt", "ANM", "JOBNR", "COMPNAME", "aktiv"},
               {QString::fromLatin1(key), QString::fromLatin1(auf), inhalt, anm, QStringLiteral("J1"), gWorkstation, -1});
    };
    // The later line is inserted first. The finding contains its text and its remark, so which
    // line counts does not depend on the order of insertion.
    line("k2", "0002", QStringLiteral("letzte Zeile"), QStringLiteral("Anm"));
    line("k1", "0001", QStringLiteral("erste Zeile"), QVariant());
    handOver();
    EXPECT_EQ(bgrBack, QStringLiteral("A  pos"));
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM pat_befund"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("befund")),
              QStringLiteral("A #pos#CcDee##BLUTGRUPPE A  pos  RH-FORMEL CcDee  KELL negativ  letzte Zeile  Anm").leftJustified(118));
    EXPECT_EQ(rs.text(QStringLiteral("patbgr")), QStringLiteral("A  pos"));
    EXPECT_EQ(rs.text(QStringLiteral("prename")), QStringLiteral("Maier"));
    // The account 1234567 was handed over with seven digits; the queue row holds the first six.
    EXPECT_EQ(rs.text(QStringLiteral("konto")), QStringLiteral("123456"));
    EXPECT_EQ(rs.text(QStringLiteral("station")), QStringLiteral("INT"));
    EXPECT_EQ(rs.text(QStringLiteral("licnr")), QStringLiteral("LIC1"));
    EXPECT_EQ(rs.field(QStringLiteral("versandstatus")).toInt(), 0);
    EXPECT_TRUE(positions().isEmpty());  // PCS_BEFUNDSCHREIBEN 0: the row waits

    // With the switch on, the hand-over starts the sender itself. The run takes everything that
    // waits, so the row from the first hand-over goes out together with the new one, which gives
    // two positions.
    settings::setInteger(QStringLiteral("PCS_BEFUNDSCHREIBEN"), 1);
    handOver(QStringLiteral("J2"));
    EXPECT_EQ(positions().size(), 2);
    EXPECT_EQ(queue().size(), 2);
    for (const QString& q : queue()) EXPECT_TRUE(q.endsWith(QLatin1String("-1 -1"))) << q.toStdString();

    // Without an active master row no queue row is written.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    handOver();
    // Still the two rows from before: the third hand-over added none.
    EXPECT_EQ(count(QStringLiteral("pat_befund")), 2);
}

// Two workstations printing in the same second can draw the same job number: the other one's print
// line (another patient's text) never goes into this patient's finding.
TEST_P(PcsQueue, AnotherWorkstationsJobUnderTheSameNumberStaysOut)
{
    master(QStringLiteral("P1"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("100"));
    const auto line = [&](const char* key, const char* auf, const char* inhalt, const QString& ws) {
        insert("befuakan", {"Intbakan", "Aufnahme", "Inhalt", "ANM", "JOBNR", "COMPNAME", "aktiv"},
               {QString::fromLatin1(key), QString::fromLatin1(auf), QString::fromLatin1(inhalt), QVariant(), QStringLiteral("J1"), ws, -1});
    };
    line("k1", "0001", "eigene Zeile", gWorkstation);
    // The foreign line has the higher key and the same job number. Choosing by job number and last
    // line alone would pick it, so only the workstation name keeps it out.
    line("k2", "0009", "Anti-K fremder Patient", QStringLiteral("PC09"));
    handOver();
    const QString text = db().scalar(QStringLiteral("SELECT befund FROM pat_befund"))->toString();
    EXPECT_TRUE(text.contains(QStringLiteral("eigene Zeile"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("fremder"))) << text.toStdString();
}

// PcsQueue derives from PcsSender but is a suite of its own, so it needs its own instantiation;
// the cases of PcsSender are not run again with it.
HEMORA_DB_TEST_SUITE(PcsQueue);


// A person prints a confirmed blood-group finding: the findings print hands it to the exports.
struct FindingsPrint : BefundTest {
    void addTables(schema::Catalog& c) override
    {
        BefundTest::addTables(c);
        schema::addHospitalTables(c);
        schema::addFindingsExportTables(c);
        // The tables come from several sources and InPat may already be among them, so it is added
        // only if it is missing.
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void SetUp() override
    {
        BefundTest::SetUp();
        if (IsSkipped()) return;
        QFile inst(QStringLiteral("/etc/odbcinst.ini"));
        if (!inst.open(QIODevice::ReadOnly) || !inst.readAll().contains("[SQLite3]"))
            GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
        ASSERT_TRUE(dataSourcesAtStart && ensureDataSources());
        // Only the file to be written is made anew. This fixture has no connection row of kind
        // "P", so pcs_p.db is not needed.
        const QString path = standInFolder().filePath(QStringLiteral("pcs_w.db"));
        // Has to come before the file is removed, as in PcsSender: a kept connection would go on
        // reading the old file.
        db::Database::closeIdleConnections();
        QFile::remove(path);
        db::Database pcs = db::Database::openSqlite(path, true);
        pcs.createSchema(pcsCatalog());
        findings::installFindingsExports();
        gUserCode = QStringLiteral("17");
        const QString P = QStringLiteral("4711");
        patient(P, QStringLiteral("A +ccDee-"));
        db().execute(QStringLiteral("UPDATE patstamm SET intpst = 'I4711', rh = 'ccDee'"));
        admission(P, QStringLiteral("0001"), QStringLiteral("100200300"), QStringLiteral("T-1"), QStringLiteral("INT"));
        bgrRow(P, QStringLiteral("0001"), 12, 17, 0);
        user(12, QStringLiteral("Maier"), QStringLiteral("Eva"));
        user(17, QStringLiteral("Koch"), QStringLiteral("Paul"));
        // Each short name gets an identifier made from it, N-BGR for BGR, so the HL7 export finds
        // an active entry for each of these values.
        for (const char* k : {"BGR", "RH", "RHFORM", "KELL", "AK-S", "AK-I", "DC", "MC"})
            db().execute(QStringLiteral("INSERT INTO hl7_anal_nr (kurzname, INTHL7NR, aktiv) VALUES (?, ?, -1)"),
                         {QString::fromLatin1(k), QStringLiteral("N-") + QString::fromLatin1(k)});
        db().execute(QStringLiteral("INSERT INTO landxrb (pos, KHNAME, KHNR, hemora_duko, dsn, database, uid1, pwd, protocol, aktiv) "
                                    "VALUES (1, 'KH Nord', '1', 'W', 'FINDEXP_W', 'x', 'pcsuser', 'geheim', 'tcp', -1)"));
        // QTemporaryDir gives its path without a slash at the end, so it is added for the setting.
        setText("REP_EXPORT_PATH", exportDir.path() + QLatin1Char('/'));
        setText("REP_EXPORT_FNAME", QStringLiteral("BEF"));
        setText("REP_EXPORT_EXT", QStringLiteral("txt"));
    }
    QStringList exportFiles() const { return QDir(exportDir.path()).entryList(QDir::Files); }
    // A new folder for each case, removed together with the fixture, so files from an earlier
    // print cannot be counted.
    QTemporaryDir exportDir;
};

TEST_P(FindingsPrint, AConfirmedFindingGoesToAllThreeHospitalExportsWhenSwitchedOn)
{
    // The first print runs with the switches untouched and must leave nothing in any of the three
    // exports. It is also the reason why the counts after the second print can be exact.
    print(QStringLiteral("4711"), QStringLiteral("0001"));
    EXPECT_TRUE(exportFiles().isEmpty());
    EXPECT_EQ(count(QStringLiteral("HL7_ANAL_HEADER")), 0);
    EXPECT_EQ(count(QStringLiteral("pat_befund")), 0);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());

    setInt("BEFUNDSENDEN", 1);
    setInt("HL7_BEFUND_BEI_BGR_KONTROLLE", 1);
    setInt("BEFUNDSENDEN_BGR_PCS", 1);
    setInt("PCS_BEFUNDSCHREIBEN", 1);
    // The KIS file replaces the Rh text by the donor/recipient text; the PCS queue gets it too.
    setInt("RHPOSNEG", 1);
    db().execute(QStringLiteral("UPDATE patstamm SET rhposneg = 1"));
    print(QStringLiteral("4711"), QStringLiteral("0001"));
    // ASSERT, because the content of this one file is examined next.
    ASSERT_EQ(exportFiles().size(), 1);
    QFile f(QDir(exportDir.path()).filePath(exportFiles().value(0)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The case number 100200300 has nine digits; the field in the file holds the last eight,
    // 00200300.
    EXPECT_TRUE(bytes.startsWith("BK        1  00200300BLUTDEPOT  BGS")) << bytes.left(60).toStdString();
    EXPECT_TRUE(bytes.contains("Blutgruppe:             A \n"));
    // The lines end with a line feed alone, unlike the log and error files, which use both
    // characters.
    EXPECT_FALSE(bytes.contains('\r'));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT STATUS FROM HL7_ANAL_HEADER"))->toString(), QStringLiteral("OK"));
    EXPECT_GE(count(QStringLiteral("HL7_ANAL_OB")), 2);
    EXPECT_TRUE(bytes.contains(toAnsi(QStringLiteral("Rhesus:                 als Empfänger neg. / als Spender pos.\n"))));
    // Both columns at -1: the finding was not only queued but sent and confirmed within the print.
    EXPECT_EQ(count(QStringLiteral("pat_befund"), QStringLiteral("versandstatus = -1 AND aktiv = -1")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT patbgr FROM pat_befund"))->toString(),
              QStringLiteral("A  als Empfänger neg. / als Spender pos."));
    db::Database pcs = db::Database::openSqlite(standInFolder().filePath(QStringLiteral("pcs_w.db")));
    // "KH Nord" is none of the names with a code of their own, so the usual code bgr is expected.
    EXPECT_EQ(pcs.scalar(QStringLiteral("SELECT COUNT(*) FROM order_leist WHERE medi_zahl = 100200300 AND kml_code = 'bgr'"))->toInt(), 1);
    EXPECT_EQ(pcs.scalar(QStringLiteral("SELECT COUNT(*) FROM order_main WHERE medi_zahl = 100200300"))->toInt(), 1);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
}

// The customer layout and the archive index file through the findings print: the PCS queue gets the
// Kell text as the customer file shortened it, and the index lies beside the archive copy.
TEST_P(FindingsPrint, CustomerFileAndArchiveIndexThroughThePrint)
{
    // Chooses the customer layout before the first print, so that it is shown to write nothing
    // while the sending is switched off.
    setInt("BGRBEFUND_VARDEN_VERSION", 1);
    // Switches off (no findings sending, no archive folder): neither export writes.
    print(QStringLiteral("4711"), QStringLiteral("0001"));
    EXPECT_TRUE(exportFiles().isEmpty());
    EXPECT_TRUE(QDir(pdfDir.path()).entryList({QStringLiteral("*_1_1.dat")}, QDir::Files).isEmpty());

    mpaArchive();
    setInt("BEFUNDSENDEN", 1);
    setInt("BEFUNDSENDEN_BGR_PCS", 1);
    // The formula ends in a plus here, where the fixture has a minus; this makes the Kell result
    // positive for the second print.
    db().execute(QStringLiteral("UPDATE patstamm SET bgr = 'A +ccDee+'"));
    print(QStringLiteral("4711"), QStringLiteral("0001"));
    ASSERT_EQ(exportFiles().size(), 1);
    QFile f(QDir(exportDir.path()).filePath(exportFiles().value(0)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The first line of this layout has a fixed length of 293 characters, so one field of the
    // wrong width would move the line break.
    EXPECT_EQ(bytes.indexOf('\n'), 293) << bytes.left(320).toStdString();
    EXPECT_TRUE(bytes.contains("Kell:                   K positiv\n")) << bytes.toStdString();
    const QString text = db().scalar(QStringLiteral("SELECT befund FROM pat_befund"))->toString();
    EXPECT_TRUE(text.contains(QStringLiteral("  K positiv"))) << text.toStdString();
    // The long wording must be gone from the queue text entirely: the short form replaces it and
    // does not stand beside it.
    EXPECT_FALSE(text.contains(QStringLiteral("KELL"))) << text.toStdString();
    // Exactly one index file, and it belongs to the second print, as the check after the first
    // found none.
    EXPECT_EQ(QDir(pdfDir.path()).entryList({QStringLiteral("*_1_1.dat")}, QDir::Files).size(), 1)
        << QDir(pdfDir.path()).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty()) << platform::script::shownPrompts().join(QLatin1Char('\n')).toStdString();
}

HEMORA_DB_TEST_SUITE(FindingsPrint);

}  // namespace
}  // namespace hemora::test
