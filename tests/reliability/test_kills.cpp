// Writes cut off by a killed workstation: afterwards the site keeps every rule of a consistent
// site (hemora-check's) and every write a workstation acknowledged after its commit is there.
// HEMORA_KILLS sets the kills per write (default: a short form for the test suite).
#include "Site.h"
#include "SiteChecks.h"

#include "AnalyserCheck.h"
#include "CaseChecks.h"
#include "CorrectionChecks.h"
#include "DonationChecks.h"
#include "GateChecks.h"
#include "ReturnChecks.h"
#include "ReadingChecks.h"
#include "child/ReadingEvents.h"
#include "data/Module7_lookups.h"
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "hospital/PcsCatalog.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace hemora;
using namespace hemora::reliability;

namespace {

int kills()
{
    const int n = qEnvironmentVariableIntValue("HEMORA_KILLS");
    return n > 0 ? n : 12;
}

class KillTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().engine == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
};

// What a workstation's write is asked to do in kill round k: numbers apart from every other round,
// so a lost write shows.
QString roundArgument(const QString& write, int k, qint64 done, const QString& patient = Site::requestPatient(1))
{
    // New patients' names and patient numbers go on over the letters where the last round stopped
    // (a month has 999 patient numbers a letter).
    if (write == QLatin1String("admission")) return QStringLiteral("admission:KILL:%1").arg(done);
    // A month has 999 patient numbers a letter: every 20,000 numbers the rounds draw a month later.
    if (write == QLatin1String("patnr")) return QStringLiteral("patnr::%1:%2").arg(done).arg(done / 20000);
    if (write == QLatin1String("patdat")) return write + QStringLiteral(":%1").arg(qint64(k + 1) * 1000000);
    if (write == QLatin1String("diamed")) return write + QStringLiteral(":%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("storno")) return write + QStringLiteral(":V%1").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0'));
    if (write == QLatin1String("analyser")) return write + QStringLiteral(":S%1_").arg(k);
    if (write == QLatin1String("analyserkorr")) return write + QStringLiteral(":K%1_").arg(k);
    if (write == QLatin1String("reagent")) return write + QStringLiteral(":K%1_").arg(k);
    if (write == QLatin1String("pcsexport")) return write + QStringLiteral(":%1").arg(10000000 + qint64(k + 1) * 100000);
    if (write == QLatin1String("receipt")) return write + QStringLiteral(":R%1").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0'));
    if (write == QLatin1String("delivery")) return write + QStringLiteral(":Z%1").arg(qint64(k + 1) * 10000, 12, 10, QLatin1Char('0'));
    if (write == QLatin1String("heparin") || write == QLatin1String("thrombo")) return write + QStringLiteral(":%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("findings")) return write + QStringLiteral(":B%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("coombs")) return write + QStringLiteral(":Q%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("cells")) return write + QStringLiteral(":Z%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("worklist")) return write + QStringLiteral(":W%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("requeue")) return write + QStringLiteral(":R%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("reading") || write == QLatin1String("firstwithdrawn"))
        return write + QStringLiteral(":G%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("xmorder"))
        return write + QStringLiteral(":X%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("journey") || write == QLatin1String("road"))
        return write + QStringLiteral(":%1%2:").arg(write == QLatin1String("road") ? QLatin1Char('F') : QLatin1Char('J')).arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("xmreturn")) return write + QStringLiteral(":T%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("orderfiles")) return write + QStringLiteral(":%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("xmarchive")) return write + QStringLiteral(":A%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("correction")) return write + QStringLiteral(":K%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("donation")) return write + QStringLiteral(":D%1").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0'));
    if (write == QLatin1String("recording")) return write + QStringLiteral(":C%1").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0'));
    if (write == QLatin1String("emergencyrelease"))
        return write + QStringLiteral(":E%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("listaction")) return write + QStringLiteral(":L%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    return write;
}

// The WB08 lines of each unit in the EDI files the transfer takes: those registered. A new file killed between its rename and its
// commit stands unregistered; the next line's unit draws its number again and writes over it.
QHash<QString, int> ediLinesByUnit(db::Database& db, const QString& ediFolder)
{
    QHash<QString, int> lines;
    const db::Recordset files = db.query(QStringLiteral("SELECT datei FROM edidatei WHERE art = 'TRANS'"));
    for (const QVariantList& r : files.rows()) {
        QFile file(QDir(ediFolder).filePath(r.at(0).toString().trimmed() + QStringLiteral(".edi")));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : fromAnsi(file.readAll()).split(QStringLiteral("\r\n")))
            if (line.startsWith(QLatin1String("WB08"))) ++lines[line.section(QLatin1Char('\t'), 1, 1)];
    }
    return lines;
}

// The messages after each record: the supplier's queue row sent or due, never both and never twice;
// the EDI line sent or due and never twice, both only when its mark notes where the line went; the other messages (off at this site) due at most until the next opening;
// no due mark without its record.
void expectRecordingMessages(db::Database& db, const QString& ediFolder)
{
    const QHash<QString, int> lines = ediLinesByUnit(db, ediFolder);
    const db::Recordset recorded = db.query(QStringLiteral("SELECT DISTINCT knr FROM verabr_k WHERE knr LIKE 'C%' AND aktiv = -1"));
    for (const QVariantList& r : recorded.rows()) {
        const QString knr = r.at(0).toString().trimmed();
        const auto due = [&](const char* message) {
            return rows(db, QStringLiteral("KonsVerabMeldung"), QStringLiteral("KNR = ? AND MELDUNG = ?"), {knr, QString::fromLatin1(message)});
        };
        EXPECT_EQ(rows(db, QStringLiteral("REDLINETRM"), QStringLiteral("knr = ?"), {knr}) + due("F1"), 1)
            << knr.toStdString() << ": the supplier's row neither queued nor due, or twice";
        EXPECT_LE(lines.value(knr), 1) << knr.toStdString() << ": the EDI line twice";
        EXPECT_GE(lines.value(knr) + due("EDI"), 1) << knr.toStdString() << ": the EDI line neither sent nor due";
        // Killed between the line's rename and its commit: still due, its mark notes where the line
        // went, and the next opening only clears it.
        if (lines.value(knr) == 1 && due("EDI") == 1) {
            EXPECT_EQ(rows(db, QStringLiteral("KonsVerabMeldung"), QStringLiteral("KNR = ? AND MELDUNG = 'EDI' AND ANGABEN LIKE ?"),
                           {knr, QStringLiteral("%\"ediDatei\"%")}),
                      1)
                << knr.toStdString() << ": the EDI line sent and due, its mark noting no file";
        }
    }
    EXPECT_EQ(rows(db, QStringLiteral("KonsVerabMeldung m"),
                   QStringLiteral("NOT EXISTS (SELECT 1 FROM verabr_k v WHERE v.knr = m.KNR AND v.bart = m.BART AND v.pnr = m.PNR "
                                  "AND v.aktiv = -1)")),
              0)
        << "a due mark without its record";
}

// What went for a unit so far: its EDI lines, its supplier's queue rows and its due marks.
struct UnitMessages {
    int ediLines = 0, queued = 0, due = 0;
};
UnitMessages messagesOf(db::Database& db, const QString& ediFolder, const QString& knr)
{
    UnitMessages m;
    m.ediLines = ediLinesByUnit(db, ediFolder).value(knr);
    m.queued = rows(db, QStringLiteral("REDLINETRM"), QStringLiteral("knr = ?"), {knr});
    m.due = rows(db, QStringLiteral("KonsVerabMeldung"), QStringLiteral("KNR = ?"), {knr});
    return m;
}

// A record corrected away sends nothing after its correction, and none of its messages stays due,
// unless the unit stands recorded again.
void expectCorrectedRecordsSilent(db::Database& db, const QString& ediFolder, const QHash<QString, UnitMessages>& corrected)
{
    for (auto it = corrected.begin(); it != corrected.end(); ++it) {
        if (rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1"), {it.key()}) > 0) continue;
        const UnitMessages now = messagesOf(db, ediFolder, it.key());
        EXPECT_EQ(now.ediLines, it->ediLines) << it.key().toStdString() << ": an EDI line went after its record was corrected away";
        EXPECT_EQ(now.queued, it->queued) << it.key().toStdString() << ": the supplier's row queued after the correction";
        EXPECT_EQ(now.due, 0) << it.key().toStdString() << ": a message of a record corrected away still due";
    }
}

// Units released in an emergency and crossmatched incompatible after: each stays reserved for her
// until its transfusion stands recorded with its complication, never without one; an acknowledged
// record is there.
void expectEmergencyRecords(db::Database& db, const QStringList& acked)
{
    EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr LIKE 'E%' AND COALESCE(komplika, 0) <> -1")), 0)
        << "an incompatible emergency unit recorded without its complication";
    const db::Recordset judged = db.query(QStringLiteral("SELECT DISTINCT knr, pnr FROM kr_anal WHERE knr LIKE 'E%' AND KR_OK = 'NEIN' AND aktiv = -1"));
    for (const QVariantList& r : judged.rows()) {
        const QString knr = r.at(0).toString().trimmed(), pnr = r.at(1).toString().trimmed();
        if (rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}) > 0) continue;
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND Pnr = ? AND stat = 'RES' AND AKTIV = -1"), {knr, pnr}), 1)
            << knr.toStdString() << ": incompatible after its emergency release, no longer reserved for her";
    }
    for (const QString& a : acked.filter(QRegularExpression(QStringLiteral("^recorded E")))) {
        const QString knr = a.section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND komplika = -1 AND aktiv = -1"), {knr}), 1)
            << a.toStdString() << ": acknowledged, its record is lost";
    }
}

// The EDI order files: each order's lines once, an order marked sent only with its lines in a
// file, every acknowledged order marked, and none left unsent once a later one went (a release
// killed between its rename and its commit is marked by the next, its lines not written again).
void expectOrdersSentOnce(db::Database& db, const QString& folder, const QStringList& acked)
{
    QHash<QString, int> lines;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.edi")}, QDir::Files)) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n")) << f.fileName().toStdString() << ": an order file ends inside a record";
        for (const QString& line : fromAnsi(bytes).split(QStringLiteral("\r\n")))
            if (line.startsWith(QLatin1String("WB01"))) ++lines[line.section(QLatin1Char('\t'), 1, 1)];
    }
    qlonglong newestSent = -1;
    QList<qlonglong> unsent;
    const db::Recordset orders = db.query(QStringLiteral("SELECT bnr, gesendet FROM b_header WHERE bnr >= 10000 ORDER BY bnr"));
    for (const QVariantList& r : orders.rows()) {
        const QString bnr = r.at(0).toString();
        const bool sent = r.at(1).toInt() != 0;
        EXPECT_LE(lines.value(bnr), 1) << bnr.toStdString() << ": the order's lines twice";
        if (sent) {
            EXPECT_EQ(lines.value(bnr), 1) << bnr.toStdString() << ": marked sent, not in a file";
            newestSent = std::max(newestSent, r.at(0).toLongLong());
        } else {
            unsent << r.at(0).toLongLong();
        }
    }
    for (qlonglong bnr : unsent) EXPECT_GT(bnr, newestSent) << bnr << ": left unsent by a later release";
    for (const QString& a : acked)
        EXPECT_EQ(rows(db, QStringLiteral("b_header"), QStringLiteral("bnr = ? AND gesendet = -1"), {a.section(QLatin1Char(' '), 1, 1).toLongLong()}), 1)
            << a.toStdString() << ": acknowledged, not marked sent";
}

// The ASTM work file the analyser takes: whole frames only (each header with its end, the file
// ending in one), each order in it once and stored "WAITR", both orders of every acknowledged round
// in it; the site checker's file rules hold.
void expectWholeWorkFile(db::Database& db, const QString& folder, const QStringList& acked)
{
    for (const sitecheck::Violation& v : sitecheck::check(db, folder))
        ADD_FAILURE() << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
    QFile file(folder + QStringLiteral("S.WRK"));
    if (!file.exists()) {
        EXPECT_TRUE(acked.isEmpty()) << "acknowledged orders without their work file";
        return;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = fromAnsi(file.readAll());
    EXPECT_TRUE(text.endsWith(QStringLiteral("L|1|N\r\n"))) << "the work file ends without its end";
    bool open = false;
    QHash<QString, int> orders;
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("H|"))) {
            EXPECT_FALSE(open) << "a header inside a frame";
            open = true;
        } else if (line.startsWith(QLatin1String("L|"))) {
            EXPECT_TRUE(open) << "an end without its header";
            open = false;
        } else {
            EXPECT_TRUE(open) << line.toStdString() << ": outside a frame";
            if (line.startsWith(QLatin1String("O|"))) ++orders[line.section(QLatin1Char('|'), 2, 2) + QLatin1Char(' ') + line.section(QLatin1Char('^'), 3, 3)];
        }
    }
    for (auto it = orders.cbegin(); it != orders.cend(); ++it) {
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << ": in the work file " << it.value() << " times";
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("PNR = ? AND HEMORATEST = ? AND ASTMSTATUS = 'WAITR' AND AKTIV = -1"),
                       {it.key().section(QLatin1Char(' '), 0, 0), it.key().section(QLatin1Char(' '), 1, 1)}),
                  1)
            << it.key().toStdString() << ": in the work file, not waiting for its result";
    }
    for (const QString& a : acked)
        for (const char* test : {"DCT", "AKST"})
            EXPECT_TRUE(orders.contains(a.section(QLatin1Char(' '), 1, 1) + QLatin1Char(' ') + QString::fromLatin1(test)))
                << a.toStdString() << " " << test << ": acknowledged, not in the work file";
    // The AutoVue order files: only whole ones in the folder (the file rules above), one for each
    // acknowledged patient.
    QHash<QString, int> dnl;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.dnl")}, QDir::Files)) {
        QFile in(f.filePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        for (const QString& line : fromAnsi(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("P|"))) ++dnl[line.section(QLatin1Char('|'), 2, 2)];
    }
    for (const QString& a : acked) EXPECT_EQ(dnl.value(a.section(QLatin1Char(' '), 1, 1)), 1) << a.toStdString() << ": AutoVue order files";
}

TEST_P(KillTest, AWorkstationKilledMidWriteLeavesTheSiteWhole)
{
    const QString write = QString::fromLatin1(GetParam().write);
    Site site(GetParam().engine);
    QStringList statusTablesBefore;
    if (write == QLatin1String("demand")) {
        db::Database db = site.open();
        seedDemand(db);
        db.execute(QStringLiteral("UPDATE blutart SET instnr = '100' WHERE blutart = 'EK'"));
    }
    bool demandRebuilt = false;
    if (write == QLatin1String("road") || write == QLatin1String("xmreturn")) {
        db::Database db = site.open();
        seedServices(db);
    }
    if (write == QLatin1String("release")) {
        db::Database db = site.open();
        seedRelease(db);
    }
    if (write == QLatin1String("xmarchive")) {
        db::Database db = site.open();
        seedArchiveHandOver(db);
    }
    if (write == QLatin1String("akstatus")) {
        db::Database db = site.open();
        seedFindings(db);
        statusTablesBefore = siteTableCounts(db);
        db.close();
    }
    QSet<QString> handedOut;               // numbers acknowledged, over all kills
    QHash<QString, qint64> lastCopy;         // patient -> last acknowledged version of its admission
    QStringList ackedAll;                    // the screens' writes acknowledged, over all kills
    QHash<QString, UnitMessages> corrected;  // records corrected away, with what had gone before
    auto* rng = QRandomGenerator::global();
    int k = 0;
    qint64 acknowledged = 0;
    // One line for the script's table.
    const auto summary = qScopeGuard([&] {
        std::printf("[ FIGURES  ] %s/%s kills=%d acknowledged=%lld violations=%d\n", GetParam().engine == DbEngine::SQLite ? "SQLite" : "Odbc",
                    GetParam().write, k, acknowledged, HasFailure() ? 1 : 0);
    });
    // HEMORA_KILL_SECONDS bounds a long form's time: the kills reached stand in its figures.
    const qint64 budget = qEnvironmentVariableIntValue("HEMORA_KILL_SECONDS") * qint64(1000);
    QElapsedTimer running;
    running.start();
    if (write == QLatin1String("pcsexport")) {
        QFile inst(QStringLiteral("/etc/odbcinst.ini"));
        if (!inst.open(QIODevice::ReadOnly) || !inst.readAll().contains("[SQLite3]"))
            GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
        site.pcsStandIn();
    }
    // The antibody differentiations to commit and the day's 99 DiaMed numbers run out in a long form:
    // more requests are seeded, and the crossmatch orders go on on a later day, as a site's next
    // day would, so no round just waits to be killed.
    int differentiations = 300;
    int daysAhead = 0;
    for (; k < kills() && (budget <= 0 || running.elapsed() < budget); ++k) {
        if (write == QLatin1String("antibody")) {
            db::Database db = site.open();
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ak_befun WHERE aktiv = -1 AND code IS NULL")).value_or(0).toInt() < 20) {
                Site::seedDifferentiations(db, differentiations, 300);
                differentiations += 300;
            }
        } else if (write == QLatin1String("xmorder")) {
            db::Database db = site.open();
            const QString day = QDate::currentDate().addDays(daysAhead).toString(QStringLiteral("yyyyMMdd"));
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM bgr_arbeitsplatzliste WHERE lfdnr LIKE ?"), {day + QLatin1Char('%')})
                    .value_or(0)
                    .toInt() >= 80)
                ++daysAhead;
        }
        if (k > 0 && k % 100 == 0) {
            std::printf("[ PROGRESS ] %s/%s kills=%d acknowledged=%lld\n", GetParam().engine == DbEngine::SQLite ? "SQLite" : "Odbc",
                        GetParam().write, k, acknowledged);
            std::fflush(stdout);
        }
        QString argument = roundArgument(write, k, acknowledged);
        if (write == QLatin1String("xmorder")) argument += QStringLiteral(":%1").arg(daysAhead);
        auto child = site.start(argument);
        ASSERT_TRUE(child->waitForStarted(10000));
        // Killed only once it writes, at a random moment of its work (a screen's write: up to half
        // as long again as its start and first write took; a unit's journey, whose first step is
        // the shortest, up to five times as long).
        QElapsedTimer t;
        t.start();
        while (child->bytesAvailable() == 0 && child->state() == QProcess::Running && t.elapsed() < 60000)
            child->waitForReadyRead(100);
        const bool screenWrite = write != QLatin1String("patdat") &&
                                 write != QLatin1String("patnr") &&
                                 write != QLatin1String("lfdnr") &&
                                 write != QLatin1String("reagent");
        const bool journey = write == QLatin1String("journey") || write == QLatin1String("recording") ||
                             write == QLatin1String("emergencyrelease") ||
                             write == QLatin1String("road") ||
                             write == QLatin1String("listaction") ||
                             write == QLatin1String("xmorder") || write == QLatin1String("xmarchive") ||
                             write == QLatin1String("xmreturn");
        // The archive's crossmatch comes after a receipt and an assignment: up to twenty times as long.
        const int reach = write == QLatin1String("xmarchive") ? 20000 : journey ? 5000 : 1500;
        // The correction's kills go from its record on: up to twice as long as the way there took.
        if (write == QLatin1String("correction")) {
            while (!child->peek(1 << 20).contains("recorded ") && child->state() == QProcess::Running && t.elapsed() < 120000)
                child->waitForReadyRead(50);
            QThread::usleep(rng->bounded(0, std::max<int>(30000, int(t.elapsed()) * 2000)));
        } else {
            QThread::usleep(rng->bounded(0, screenWrite ? std::max<int>(30000, int(t.elapsed()) * reach) : 30000));
        }
        child->kill();
        child->waitForFinished(10000);
        const QStringList acked = lines(*child);
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << stopped(QStringLiteral("WS1"), *child, acked);
        ASSERT_TRUE(acked.filter(QRegularExpression(QStringLiteral("^FAILED "))).isEmpty()) << stopped(QStringLiteral("WS1"), *child, acked);
        acknowledged += acked.size();
        // Ended by the kill, not by a fault of its own (a write its guard refused ends it as a crash too).
        const QByteArray said = child->readAllStandardError();
        ASSERT_FALSE(said.contains("terminate called")) << stopped(QStringLiteral("WS1"), *child, acked) << said.toStdString();
        if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE"))
            std::printf("kill %d: %s\n%s", k + 1, qPrintable(acked.join(QLatin1String(", "))), said.constData());
        db::Database db = site.open();
        // The receipt's older-site rows of bags under padded numbers stand as they were set up.
        if (write == QLatin1String("receipt"))
            expectConsistent(db, QStringLiteral("after kill %1").arg(k + 1), QStringLiteral("Konservennummer aus Spendennummer und Prüfzeichen"),
                             rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR LIKE 'P%' AND AKTIV = -1")));
        // The feed's and the set-up's own states before the run takes them up.
        else if (write == QLatin1String("worklist") || write == QLatin1String("road"))
            expectConsistent(db, QStringLiteral("after kill %1").arg(k + 1), takenNumberRule(), takenNumbersWaiting(db));
        else if (write == QLatin1String("requeue"))
            expectConsistent(db, QStringLiteral("after kill %1").arg(k + 1), movedCaseRule(), movedCasesStanding(db));
        else
            expectConsistent(db, QStringLiteral("after kill %1").arg(k + 1));
        if (write == QLatin1String("admission")) {
            ackedAll << acked;
            expectWholeAdmissions(db, ackedAll);
            expectNoHospitalGroupOverACorrection(db);
            expectAcuteAsEntered(db);
            expectHospitalTakeoversWhole(db);
            expectNoCancelledSapOrders(db);
        } else if (write == QLatin1String("receipt")) {
            ackedAll << acked;
            expectWholeReceipts(db, ackedAll);
        } else if (write == QLatin1String("delivery")) {
            ackedAll << acked;
            expectWholeDeliveries(db, ackedAll);
        } else if (write == QLatin1String("xmarchive")) {
            ackedAll << acked;
            expectArchiveDocumentsOnce(db, ackedAll, false);
        } else if (write == QLatin1String("journey") || write == QLatin1String("road")) {
            ackedAll << acked;
            expectJourneys(db, ackedAll);
            if (write == QLatin1String("road")) expectEdiHeads(db, site.sharedDir());
        } else if (write == QLatin1String("correction")) {
            ackedAll << acked;
            expectCorrectionsOwedWhole(db, ackedAll, false);
            if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE"))
                std::printf("corrected away %lld, pending %lld, cancelled %lld\n",
                            rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr LIKE 'K%' AND bart = '---'")),
                            rows(db, QStringLiteral("LINDGAUStornoVorgemerkt"), QStringLiteral("1 = 1")),
                            rows(db, QStringLiteral("LINDGAUKonserveVerab"), QStringLiteral("VALIDSTATUS = 'STORNO'")));
        } else if (write == QLatin1String("donation")) {
            // By the print log: no label for a donation not stored, one set a stored one.
            ackedAll << acked;
            expectDonationLabels(db, donationPrintLog(site.folder()), ackedAll);
        } else if (write == QLatin1String("recording")) {
            expectRecordingMessages(db, site.sharedDir() + QStringLiteral("/edi"));
            expectCorrectedRecordsSilent(db, site.sharedDir() + QStringLiteral("/edi"), corrected);
            // Now and then a second workstation corrects the newest record back to issued before the
            // next opening sends what stays due: nothing of it may go after that.
            const db::Recordset newest = db.query(QStringLiteral("SELECT knr FROM verabr_k WHERE knr LIKE 'C%' AND aktiv = -1 ORDER BY knr DESC"));
            if (!newest.isEOF() && rng->bounded(3) == 0) {
                const QString knr = newest.text(QStringLiteral("knr")).trimmed();
                auto fixer = site.start(QStringLiteral("restore:") + knr, 1, QStringLiteral("WS2"));
                ASSERT_TRUE(fixer->waitForFinished(120000));
                const QStringList said = lines(*fixer);
                ASSERT_TRUE(fixer->exitStatus() == QProcess::NormalExit && fixer->exitCode() == 0) << stopped(QStringLiteral("WS2"), *fixer, said);
                if (said.contains(QStringLiteral("restored ") + knr)) {
                    corrected.insert(knr, messagesOf(db, site.sharedDir() + QStringLiteral("/edi"), knr));
                    std::printf("[ PROGRESS ] record of %s corrected away (%lld so far)\n", qPrintable(knr), qlonglong(corrected.size()));
                }
            }
        } else if (write == QLatin1String("worklist")) {
            // Each queued patient whole: waiting under her case, or taken with her master row and
            // without the case, unless the kill came before the feed moved it; every one listed taken.
            ackedAll << acked;
            const QStringList waiting = tableRows(db, QStringLiteral("SELECT q.pnr FROM patein q WHERE q.pnr LIKE 'WQ%' AND q.aktiv = -1 AND "
                                                                     "NOT EXISTS (SELECT 1 FROM patstamm p WHERE p.pnr = q.pnr AND p.aktiv = -1) AND "
                                                                     "EXISTS (SELECT 1 FROM Patdat d WHERE d.pnr = q.pnr AND d.aktiv = -1 AND "
                                                                     "TRIM(d.kisnr) = 'C' || TRIM(q.pnr))"));
            const QStringList taken = tableRows(db, QStringLiteral("SELECT p.pnr FROM patstamm p WHERE p.pnr LIKE 'WQ%' AND p.aktiv = -1 AND "
                                                                   "TRIM(p.dvnr1) = 'L' || TRIM(p.pnr) AND NOT EXISTS (SELECT 1 FROM patein q "
                                                                   "WHERE q.pnr = p.pnr AND q.aktiv = -1) AND EXISTS (SELECT 1 FROM Patdat d "
                                                                   "WHERE d.pnr = p.pnr AND d.aktiv = -1 AND (TRIM(COALESCE(d.kisnr, '')) = '' OR "
                                                                   "NOT EXISTS (SELECT 1 FROM InPat i WHERE TRIM(i.MAC) = 'C' || TRIM(p.pnr) AND "
                                                                   "TRIM(i.LIC) = 'M' || TRIM(p.pnr))))"));
            const QStringList all = tableRows(db, QStringLiteral("SELECT pnr FROM Patdat WHERE pnr LIKE 'WQ%' AND aktiv = -1"));
            EXPECT_EQ(waiting.size() + taken.size(), all.size()) << "after kill " << k + 1 << ": " << all.join(QLatin1Char(' ')).toStdString();
            for (const QString& a : ackedAll) {
                if (a.startsWith(QLatin1String("listed WQ"))) {
                    EXPECT_TRUE(taken.contains(a.mid(7))) << a.toStdString();
                }
            }
            expectQueuedWithoutTakenNumber(db, ackedAll);
        } else if (write == QLatin1String("requeue")) {
            ackedAll << acked;
            expectRequeuesWhole(db, ackedAll);
        } else if (write == QLatin1String("emergencyrelease")) {
            ackedAll << acked;
            expectEmergencyRecords(db, ackedAll);
        } else if (write == QLatin1String("orderfiles")) {
            ackedAll << acked;
            expectWholeWorkFile(db, site.folder() + QStringLiteral("/home-WS1/orders/"), ackedAll.filter(QRegularExpression(QStringLiteral("^sent "))));
            expectOrdersSentOnce(db, site.folder() + QStringLiteral("/home-WS1/edisend/"), ackedAll.filter(QRegularExpression(QStringLiteral("^ordered "))));
        } else if (write == QLatin1String("listaction")) {
            ackedAll << acked;
            expectListActions(db, ackedAll);
        } else if (write == QLatin1String("diamed")) {
            // A transfer the workstation acknowledged has archived its four cards and posted its
            // reading; one the gate refused left them listed, none archived, nothing posted.
            for (const QString& a : acked) {
                if (!a.startsWith(QLatin1String("refused "))) continue;
                const QString pnr = a.mid(8);
                EXPECT_EQ(rows(db, QStringLiteral("DiaErg"), QStringLiteral("pnr = ? AND aktiv = -1"), {pnr}), 4) << a.toStdString();
                EXPECT_EQ(rows(db, QStringLiteral("DIAE1OLD"), QStringLiteral("PNR = ?"), {pnr}), 0) << a.toStdString();
                EXPECT_EQ(rows(db, QStringLiteral("patbgr_a"), QStringLiteral("pnr = ? AND code1 <> 0"), {pnr}), 0) << a.toStdString();
            }
            for (const QString& pnr : acked) {
                if (pnr.startsWith(QLatin1String("refused "))) continue;
                EXPECT_EQ(rows(db, QStringLiteral("DIAE1OLD"), QStringLiteral("PNR = ?"), {pnr}), 4) << pnr.toStdString();
                EXPECT_EQ(rows(db, QStringLiteral("patbgr_a"), QStringLiteral("pnr = ? AND code1 <> 0 AND aktiv = -1"), {pnr}), 1)
                    << pnr.toStdString();
            }
            // Archived cards are all of a patient's or none of them.
            const db::Recordset partial = db.query(QStringLiteral(
                "SELECT PNR FROM DIAE1OLD GROUP BY PNR HAVING COUNT(*) <> 4"));
            EXPECT_TRUE(partial.isEOF()) << "a patient's cards archived in part: " << (partial.isEOF() ? std::string() : partial.text(QStringLiteral("PNR")).toStdString());
            // The cards are archived with their reading or not at all: archived cards without a
            // reading, or a reading beside cards still listed, is half a transfer.
            const db::Recordset half = db.query(QStringLiteral(
                "SELECT o.PNR FROM DIAE1OLD o WHERE NOT EXISTS (SELECT 1 FROM patbgr_a b WHERE TRIM(b.pnr) = TRIM(o.PNR) AND b.code1 <> 0 "
                "AND b.aktiv = -1) UNION SELECT d.pnr FROM DiaErg d WHERE d.aktiv = -1 AND EXISTS (SELECT 1 FROM patbgr_a b "
                "WHERE TRIM(b.pnr) = TRIM(d.pnr) AND b.code1 <> 0 AND b.aktiv = -1)"));
            EXPECT_TRUE(half.isEOF()) << "a DiaMed transfer in half: " << (half.isEOF() ? std::string() : half.text(QStringLiteral("PNR")).toStdString());
        } else if (write == QLatin1String("storno")) {
            // Every acknowledged cancellation is there: a report with archive id marked, with its row.
            for (const QString& a : acked) {
                const QString knr = a.section(QLatin1Char(' '), 1, 1);
                EXPECT_EQ(rows(db, QStringLiteral("LINDGAUKonserveVerab"), QStringLiteral("KNR = ? AND VALIDSTATUS = 'STORNO'"), {knr}), 1)
                    << knr.toStdString() << ": an acknowledged cancellation is lost";
            }
            // No cancellation to be handed over names a PDF that is not there, whole.
            const db::Recordset open = db.query(QStringLiteral("SELECT BEFUNDID, BEFUNDDATEI FROM LINDGAUKonserveVerab WHERE VALIDSTATUS = 'STORNO' "
                                                               "AND SENDESTATUS = 'OPEN' AND (ERRORNR IS NULL OR ERRORNR <> 'JA')"));
            for (const auto& r : open.rows()) {
                const QFileInfo pdf(localPath(r.at(1).toString()));
                EXPECT_TRUE(pdf.isFile() && pdf.size() > 0) << r.at(0).toString().toStdString() << ": an OPEN row without its PDF";
            }
            // A PDF under a document's name without its row is only a killed unit's, moved in last
            // before its commit: at most one a kill, written over by the next document of its id.
            QSet<QString> named;
            const db::Recordset files = db.query(QStringLiteral("SELECT BEFUNDDATEI FROM LINDGAUKonserveVerab"));
            for (const auto& r : files.rows()) named << QFileInfo(localPath(r.at(0).toString())).fileName();
            QStringList unnamed;
            for (const QFileInfo& pdf : QDir(site.sharedDir() + QStringLiteral("/archive")).entryInfoList({QStringLiteral("KVBEF*.pdf")}, QDir::Files))
                if (!named.contains(pdf.fileName())) unnamed << pdf.fileName();
            EXPECT_LE(unnamed.size(), k + 1) << "final PDFs without their row: " << unnamed.join(QLatin1Char(' ')).toStdString();
        } else if (write == QLatin1String("heparin") || write == QLatin1String("thrombo")) {
            ackedAll << acked;
            expectWholeHaemostasisFindings(db, ackedAll);
        } else if (write == QLatin1String("findings")) {
            // A findings page confirmed whole or not at all: confirmation, master group and search
            // pattern together; every acknowledged one confirmed.
            ackedAll << acked;
            const db::Recordset rs = db.query(QStringLiteral(
                "SELECT b.pnr, b.code2, COALESCE(p.Bgr, ''), COALESCE(k.bgrmuster, '') FROM Patbgr_a b, patstamm p, Patkr_a k "
                "WHERE b.aktiv = -1 AND b.pnr LIKE 'B%' AND p.pnr = b.pnr AND p.aktiv = -1 AND k.pnr = b.pnr AND k.aktiv = -1"));
            QSet<QString> confirmed;
            for (const QVariantList& r : rs.rows()) {
                const bool c = r.at(1).toInt() != 0;
                if (c) confirmed.insert(r.at(0).toString());
                // Odd rounds read "A N" against a stored "A +": the master stands, the pattern takes its sign.
                const bool unsignedRound = r.at(0).toString().mid(1).toLongLong() % 2 == 1;
                EXPECT_EQ(r.at(2).toString().trimmed().left(3) == QLatin1String("A +"), c || unsignedRound)
                    << r.at(0).toString().toStdString() << ": master";
                EXPECT_EQ(r.at(3).toString().trimmed() == QLatin1String("A +"), c) << r.at(0).toString().toStdString() << ": pattern";
            }
            for (const QString& a : ackedAll) {
                if (!a.startsWith(QLatin1String("stored "))) continue;
                EXPECT_TRUE(confirmed.contains(a.section(QLatin1Char(' '), 1))) << a.toStdString() << ": an acknowledged finding is lost";
            }
            // The mislabelled tubes ("M…", another ABO read): never confirmed, the master keeps its
            // group, no search pattern takes the tube's ABO, whenever the kill came.
            const db::Recordset tubes = db.query(QStringLiteral(
                "SELECT p.pnr, COALESCE(p.Bgr, ''), (SELECT COUNT(*) FROM Patbgr_a b WHERE b.pnr = p.pnr AND b.aktiv = -1 AND b.code2 <> 0), "
                "(SELECT COUNT(*) FROM Patkr_a k WHERE k.pnr = p.pnr AND k.aktiv = -1 AND k.bgrmuster LIKE 'B%') "
                "FROM patstamm p WHERE p.pnr LIKE 'M%' AND p.aktiv = -1"));
            for (const QVariantList& r : tubes.rows()) {
                const QString group = r.at(1).toString().trimmed();
                EXPECT_TRUE(group == QLatin1String("A +") || group == QLatin1String("A N")) << r.at(0).toString().toStdString() << ": " << group.toStdString();
                EXPECT_EQ(r.at(2).toInt(), 0) << r.at(0).toString().toStdString() << ": a mislabelled tube confirmed";
                EXPECT_EQ(r.at(3).toInt(), 0) << r.at(0).toString().toStdString() << ": searched for the tube's group";
            }
        } else if (write == QLatin1String("coombs")) {
            expectCoombsAsRead(db);
        } else if (write == QLatin1String("cells") || write == QLatin1String("reading")) {
            if (write == QLatin1String("cells")) {
                expectNoControlCellFiled(db);
                expectReadingsWithTheirCells(db);
            }
            if (write == QLatin1String("reading")) expectReadingEventsWhole(db);
            // Each filed pick against the cells filed with it, whenever the kill came.
            db.forEachRow(QStringLiteral("SELECT pnr FROM Patbgr_a WHERE (pnr LIKE 'Z%' OR (pnr LIKE 'R%' AND pnr NOT LIKE 'R0%')) AND aktiv = -1 AND code1 <> 0"), {},
                          [&](const QVariantList& r) {
                const auto refusal = pickAgainstItsCells(db, r.at(0).toString(), QStringLiteral("0002"));
                EXPECT_FALSE(refusal) << r.at(0).toString().toStdString() << ": " << refusal.value_or(QString()).toStdString();
            });
        } else if (write == QLatin1String("analyser")) {
            // A stored result is its "RESULT" row with its detail row (the site check finds a row
            // alone, or two results of one order); the order it answered no longer waits.
            // A life is killed only once it acknowledged: none means no round stored its four results.
            EXPECT_FALSE(acked.isEmpty()) << "no sample number's results stored whole";
            reliability::expectAnalyserResults(db, acked);
            reliability::expectAnalyserFiles(db, site.folder() + QStringLiteral("/home-WS1/astm"));
            expectNoResultForAnother(db);
        } else if (write == QLatin1String("analyserkorr")) {
            ackedAll << acked;
            reliability::expectCorrectionsWhole(db, ackedAll);
        } else if (write == QLatin1String("xmorder")) {
            ackedAll << acked;
            expectCrossmatchOrders(db, ackedAll);
        } else if (write == QLatin1String("akstatus")) {
            expectScratchDocuments(db, statusTablesBefore, acknowledged);
        } else if (write == QLatin1String("pcsexport")) {
            ackedAll << acked;
            expectExportedWithPosition(db, site.pcsStandIn(), ackedAll);
        } else if (write == QLatin1String("antibody")) {
            ackedAll << acked;
            expectWholeIdentifications(db, ackedAll);
        } else if (write == QLatin1String("demand")) {
            demandRebuilt = demandRebuilt || !acked.isEmpty();
            expectWholeDemand(db, demandRebuilt);
        } else if (write == QLatin1String("release")) {
            expectWholeReleases(db, site.folder());
        } else if (write == QLatin1String("reagent")) {
            ackedAll << acked;
            expectWholeLots(db, ackedAll);
        } else if (write == QLatin1String("xmreturn")) {
            ackedAll << acked;
            expectVerdictsAndReturnsWhole(db, ackedAll);
        }
        if (HasFailure()) {
            ADD_FAILURE() << "after kill " << k + 1 << "; the workstation acknowledged: " << acked.join(QLatin1String(", ")).toStdString();
            break;
        }
        for (const QString& a : acked) {
            if (write == QLatin1String("patdat")) {
                lastCopy[a.section(QLatin1Char(' '), 0, 0)] = a.section(QLatin1Char(' '), 1).toLongLong();
            } else if (write == QLatin1String("patnr") || write == QLatin1String("lfdnr") || write == QLatin1String("reagent")) {
                EXPECT_FALSE(handedOut.contains(a)) << a.toStdString() << " handed out twice";
                handedOut.insert(a);
            }
        }
        if (write == QLatin1String("patdat")) {
            // The current row of each admission is the last acknowledged copy or a later one.
            for (auto it = lastCopy.cbegin(); it != lastCopy.cend(); ++it) {
                const auto v = db.scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE pnr = ? AND aufnahme = '0001' AND aktiv = -1"),
                                         {it.key()});
                ASSERT_TRUE(v.has_value()) << it.key().toStdString();
                EXPECT_GE(v->toString().toLongLong(), it.value()) << it.key().toStdString() << ": an acknowledged copy is lost";
            }
        } else if (write == QLatin1String("patnr")) {
            for (const QString& a : acked) {
                const auto n = db.scalar(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM = ?"), {a.left(5)});
                ASSERT_TRUE(n.has_value()) << a.toStdString();
                EXPECT_GE(n->toInt(), a.mid(5).toInt()) << a.toStdString() << ": the counter fell below it";
            }
        } else if (write == QLatin1String("lfdnr")) {
            const auto n = db.scalar(QStringLiteral("SELECT LFDNR FROM lfdnr WHERE Aktiv = -1"));
            ASSERT_TRUE(n.has_value());
            for (const QString& a : acked) {
                if (a.left(8) == n->toString().left(8)) {
                    EXPECT_GE(n->toString(), a) << "the day counter fell below " << a.toStdString();
                }
            }
            // A day has 999 numbers: each round is a day of its own (the counter's day set back, as
            // at midnight), checked against the numbers of that round.
            db.execute(QStringLiteral("UPDATE lfdnr SET DATUM = '20000101' WHERE Aktiv = -1"));
            handedOut.clear();
        }
        db.close();
    }
    // The list's next opening hands over what every kill left due: then each document once.
    if (write == QLatin1String("xmarchive") && !HasFailure()) {
        auto opener = site.start(QStringLiteral("xmarchiveopen::") + Site::requestPatient(1), 1, QStringLiteral("WS2"));
        ASSERT_TRUE(opener->waitForFinished(120000));
        const QStringList said = lines(*opener);
        if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE")) std::printf("opening: %s\n", qPrintable(said.join(QLatin1Char('|'))));
        ASSERT_TRUE(opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0) << stopped(QStringLiteral("WS2"), *opener, said);
        // A kill with the list open leaves WS1's module lock: the list stays closed, said with its
        // holder, until the lock's override lets the person in; nothing due waits past that.
        for (qsizetype n = 0; n < said.size(); ++n)
            if (said.at(n) == QLatin1String("held")) {
                EXPECT_TRUE(n > 0 && said.at(n - 1).contains(QLatin1String("auf dem Rechner WS1 "))) << said.join(QLatin1Char('|')).toStdString();
            }
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the last opening"));
        expectArchiveDocumentsOnce(db, ackedAll, true);
        if (HasFailure()) ADD_FAILURE() << "the opening said: " << said.join(QLatin1Char('|')).toStdString();
    }
    // The correction's next opening offers what every kill left pending: then none is.
    if (write == QLatin1String("correction") && !HasFailure()) {
        auto opener = site.start(QStringLiteral("correctionopen"), 1, QStringLiteral("WS2"));
        ASSERT_TRUE(opener->waitForFinished(120000));
        const QStringList said = lines(*opener);
        ASSERT_TRUE(opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0) << stopped(QStringLiteral("WS2"), *opener, said);
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the last opening"));
        expectCorrectionsOwedWhole(db, ackedAll, true);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, KillTest,
                         testing::Values(Case{DbEngine::SQLite, "patdat"}, Case{DbEngine::SQLite, "patnr"},
                                         Case{DbEngine::SQLite, "lfdnr"}, Case{DbEngine::SQLite, "admission"},
                                         Case{DbEngine::SQLite, "receipt"}, Case{DbEngine::SQLite, "journey"},
                                         Case{DbEngine::SQLite, "road"}, Case{DbEngine::SQLite, "diamed"},
                                         Case{DbEngine::SQLite, "storno"}, Case{DbEngine::SQLite, "listaction"},
                                         Case{DbEngine::Odbc, "listaction"}, Case{DbEngine::Odbc, "diamed"},
                                         Case{DbEngine::Odbc, "patdat"}, Case{DbEngine::Odbc, "patnr"},
                                         Case{DbEngine::Odbc, "lfdnr"}, Case{DbEngine::Odbc, "admission"},
                                         Case{DbEngine::Odbc, "receipt"}, Case{DbEngine::Odbc, "journey"}, Case{DbEngine::Odbc, "road"},
                                         Case{DbEngine::SQLite, "delivery"}, Case{DbEngine::Odbc, "delivery"},
                                         Case{DbEngine::Odbc, "storno"},
                                         Case{DbEngine::SQLite, "heparin"}, Case{DbEngine::Odbc, "heparin"},
                                         Case{DbEngine::SQLite, "thrombo"}, Case{DbEngine::Odbc, "thrombo"},
                                         Case{DbEngine::SQLite, "analyser"}, Case{DbEngine::Odbc, "analyser"},
                                         Case{DbEngine::SQLite, "akstatus"}, Case{DbEngine::Odbc, "akstatus"},
                                         Case{DbEngine::SQLite, "pcsexport"}, Case{DbEngine::Odbc, "pcsexport"},
                                         Case{DbEngine::SQLite, "antibody"}, Case{DbEngine::Odbc, "antibody"},
                                         Case{DbEngine::SQLite, "demand"}, Case{DbEngine::Odbc, "demand"},
                                         Case{DbEngine::SQLite, "stockcheck"}, Case{DbEngine::Odbc, "stockcheck"},
                                         Case{DbEngine::SQLite, "release"}, Case{DbEngine::Odbc, "release"},
                                         Case{DbEngine::SQLite, "xmorder"}, Case{DbEngine::Odbc, "xmorder"},
                                         Case{DbEngine::SQLite, "reagent"}, Case{DbEngine::Odbc, "reagent"},
                                         Case{DbEngine::SQLite, "findings"}, Case{DbEngine::Odbc, "findings"},
                                         Case{DbEngine::SQLite, "coombs"}, Case{DbEngine::Odbc, "coombs"},
                                         Case{DbEngine::SQLite, "cells"}, Case{DbEngine::Odbc, "cells"},
                                         Case{DbEngine::SQLite, "reading"}, Case{DbEngine::Odbc, "reading"},
                                         Case{DbEngine::SQLite, "firstwithdrawn"}, Case{DbEngine::Odbc, "firstwithdrawn"},
                                         Case{DbEngine::SQLite, "recording"}, Case{DbEngine::Odbc, "recording"},
                                         Case{DbEngine::SQLite, "emergencyrelease"}, Case{DbEngine::Odbc, "emergencyrelease"},
                                         Case{DbEngine::SQLite, "orderfiles"}, Case{DbEngine::Odbc, "orderfiles"},
                                         Case{DbEngine::SQLite, "worklist"}, Case{DbEngine::Odbc, "worklist"},
                                         Case{DbEngine::SQLite, "xmarchive"}, Case{DbEngine::Odbc, "xmarchive"},
                                         Case{DbEngine::SQLite, "xmreturn"}, Case{DbEngine::Odbc, "xmreturn"},
                                         Case{DbEngine::SQLite, "requeue"}, Case{DbEngine::Odbc, "requeue"},

                                         Case{DbEngine::SQLite, "analyserkorr"}, Case{DbEngine::Odbc, "analyserkorr"},
                                         Case{DbEngine::SQLite, "correction"}, Case{DbEngine::Odbc, "correction"},
                                         Case{DbEngine::SQLite, "donation"}, Case{DbEngine::Odbc, "donation"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

}  // namespace
