// Writes cut off by a killed workstation and workstations racing on one database: afterwards the
// site keeps every rule of a consistent site (hemora-check's), every write a workstation
// acknowledged after its commit is there, and no number is handed out twice.
// HEMORA_KILLS sets the kills per write (default: a short form for the test suite).
#include "AnalyserCheck.h"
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
using hemora::test::DbEngine;

namespace {

// Waits, in an event loop, until `done` or `ms` have passed: the workstations' input and output
// move only there. Whether `done` came true.
bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || waited.elapsed() > ms) loop.quit();
    });
    tick.start(5);
    if (!done()) loop.exec();
    return done();
}

struct Case {
    DbEngine engine;
    const char* write;
};

class Site {
public:
    explicit Site(DbEngine engine) : engine_(engine)
    {
        fillSiteSchema();
        if (engine == DbEngine::SQLite) {
            path_ = dir_.filePath(QStringLiteral("site.db"));
            // Traced runs keep the site for a look afterwards.
            if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE")) {
                dir_.setAutoRemove(false);
                std::printf("site %s\n", qPrintable(path_));
            }
        } else {
            server_ = std::make_unique<test::ServerSchema>(QStringLiteral("reliab"));
        }
        db::Database db = open(true);
        setup::createSite(db);
        // Ten patients whose admissions the versioned-row write copies.
        for (int i = 0; i < 10; ++i) {
            const QString pnr = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES (?, ?, 'Kill', 'Test', -1)"),
                       {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES (?, ?, '0001', '0', -1)"), {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr, pnr});
        }
        // Open antibody differentiations, each patient with a negative screening of an earlier admission
        // (seeded numbers: "000" after the letter).
        for (int i = 0; i < 300; ++i) {
            const QString pnr = QStringLiteral("A%1").arg(i, 7, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES (?, ?, 'Kill', 'Test', -1)"),
                       {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, aktiv) VALUES (?, ?, '0001', 'negativ', -1)"),
                       {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, verdacht, aktiv) VALUES (?, ?, '0002', -1, -1)"),
                       {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0002', -1)"), {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0002', 'STAT1', -1)"),
                       {pnr, pnr});
        }
        // The unit world: a ward, a product that needs a crossmatch, a supplier, and standing
        // requests for many units (the shared one R0000000 and one for each workstation).
        db.execute(QStringLiteral("INSERT INTO konten (konto, stat, aktiv) VALUES ('K1', 'STAT1', -1)"));
        // The institution that heads the transfusion message file.
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM whoami"))->toInt() == 0)
            db.execute(QStringLiteral("INSERT INTO whoami (INSTNAME, aktiv) VALUES ('Klinikum', -1)"));
        db.execute(QStringLiteral("UPDATE whoami SET INSTNAME = 'Klinikum' WHERE INSTNAME IS NULL"));
        db.execute(QStringLiteral("INSERT INTO pcode (CODE, NAME, aktiv) VALUES (12, 'HUBER', -1)"));
        db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, CHB, slen, aktiv) "
                                  "VALUES ('EK', 'Erythrozytenkonzentrat', 42, 1, -1, 0, 0, 10, -1)"));
        db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, CHB, slen, aktiv) "
                                  "VALUES ('FFP', 'Frischplasma', 365, 2, 0, 0, 0, 10, -1)"));
        // The stock list irradiates free units of EK into EKB.
        db.execute(QStringLiteral("UPDATE blutart SET bestrahlt = -1, BAEQUV = 'EKB', RESTTAGE = 14 WHERE blutart = 'EK'"));
        db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, CHB, slen, aktiv) "
                                  "VALUES ('EKB', 'Erythrozytenkonzentrat bestrahlt', 42, 4, -1, 0, 0, 10, -1)"));
        db.execute(QStringLiteral("INSERT INTO inst (INSTNAME, INSTNR, pos, Aktiv, extern) VALUES ('Blutspende Nord', '100', 1, -1, 0)"));
        for (int i = 0; i <= 16; ++i) {
            const QString pnr = requestPatient(i);
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, aktiv) "
                                      "VALUES (?, ?, 'Huber', 'Eva', '14.07.1980', '1980.07.14', 'A +', 'M', -1)"),
                       {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr, pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr, pnr});
            for (const char* product : {"EK", "FFP"})
                db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, aufnahme, BART, Kanz, K_rest, bgrMuster, autosearch, aktiv) "
                                          "VALUES (?, '0001', ?, ?, ?, 'A +', 0, -1)"),
                           {pnr, QString::fromLatin1(product), kRequested, kRequested});
        }
        // The pool of free units the journeys take for their patients, several at once.
        for (int i = 1; i <= poolUnits; ++i) {
            const QString knr = poolUnit(i);
            db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, ABLDATUM, druck, status, AKTIV) "
                                      "VALUES (?, ?, 'EK', 'A +', ?, ?, -1, ' ', -1)"),
                       {knr, knr, QDate::currentDate().addDays(30).toString(QStringLiteral("yyyy.MM.dd")),
                        QDate::currentDate().addDays(30).toString(QStringLiteral("dd.MM.yyyy"))});
        }
    }
    // The PCS database the transfused-unit export writes into: a SQLite file over the SQLite ODBC
    // driver, named by a data source of the workstations' ODBC configuration and a 'W' row.
    QString pcsStandIn() const
    {
        const QString file = QDir(dir_.path()).filePath(QStringLiteral("pcs.db"));
        if (QFile::exists(file)) return file;
        {
            db::Database pcs = db::Database::openSqlite(file, true);
            pcs.createSchema(test::pcsCatalog());
        }
        QFile ini(QDir(dir_.path()).filePath(QStringLiteral("odbc.ini")));
        if (ini.open(QIODevice::WriteOnly)) ini.write((QStringLiteral("[KILLPCS]\nDriver=SQLite3\nDatabase=") + file + QStringLiteral("\n")).toUtf8());
        db::Database db = open();
        db.execute(QStringLiteral("INSERT INTO landxrb (pos, KHNAME, KHNR, hemora_duko, dsn, database, uid1, pwd, protocol, aktiv) "
                                  "VALUES (1, 'PCS', '1', 'W', 'KILLPCS', 'pcs', 'pcs', 'geheim', 'tcp', -1)"));
        return file;
    }
    // The folder the workstations share (the road's transfusion message files are in edi/).
    QString sharedDir() const { return dir_.path(); }
    static constexpr int kRequested = 30000;
    static constexpr int poolUnits = 40;
    static QString requestPatient(int i) { return QStringLiteral("R%1").arg(i, 7, 10, QLatin1Char('0')); }
    static QString poolUnit(int i) { return QStringLiteral("S%1").arg(i, 8, 10, QLatin1Char('0')); }
    db::Database open(bool create = false) const
    {
        return engine_ == DbEngine::SQLite ? db::Database::openSqlite(path_, create) : db::Database::openOdbc(server_->connect());
    }
    // A workstation doing `write` `count` times (-1: until it is killed).
    std::unique_ptr<QProcess> start(const QString& write, int count = -1, const QString& workstation = QStringLiteral("WS1")) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HEMORA_SHARED_DIR"), dir_.path());
        env.insert(QStringLiteral("HEMORA_WORKSTATION"), workstation);
        if (atOnce_) env.insert(QStringLiteral("HEMORA_START_TOGETHER"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/hemora-reliability-child");
        QStringList args = engine_ == DbEngine::SQLite ? QStringList{QStringLiteral("--sqlite"), path_}
                                                       : QStringList{QStringLiteral("--odbc"), QStringLiteral("-")};
        args << write;
        if (count >= 0) args << QString::number(count);
        p->start(child, args);
        // The connect string goes in on standard input, never on the command line.
        if (server_) p->write((server_->connect() + QLatin1Char('\n')).toUtf8());
        p->closeWriteChannel();
        return p;
    }

    // The folder the workstations share (their order files, their start marks).
    QString folder() const { return dir_.path(); }
    // The workstations started from now on wait, once they are up, until go() lets all of them
    // begin at the same moment: their start-up no longer spreads their work apart.
    void startTogether() { atOnce_ = true; }
    bool go(int workstations, int ms = 120000) const
    {
        const QDir dir(dir_.path());
        if (!waitUntil([&] { return dir.entryList({QStringLiteral("ready-*")}, QDir::Files).size() >= workstations; }, ms))
            return false;
        QFile go(dir.filePath(QStringLiteral("go")));
        return go.open(QIODevice::WriteOnly);
    }

private:
    DbEngine engine_;
    bool atOnce_ = false;
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<test::ServerSchema> server_;
};

QStringList lines(QProcess& p)
{
    QStringList out;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (!l.isEmpty()) out << QString::fromUtf8(l);
    return out;
}

// What a workstation that stopped by itself left: how it ended, its last acknowledged steps and
// everything it wrote to its error output (the error protocol with its call stack, the messages
// shown), with the protocol's CR LF as plain lines.
std::string stopped(const QString& workstation, QProcess& p, const QStringList& acked)
{
    QString why = workstation + (p.exitStatus() == QProcess::NormalExit ? QStringLiteral(" stopped by itself (exit code %1)").arg(p.exitCode())
                                                                        : QStringLiteral(" crashed"));
    why += QStringLiteral(" after ") + QString::number(acked.size()) + QStringLiteral(" steps; its last: ") +
           acked.mid(std::max<qsizetype>(0, acked.size() - 6)).join(QStringLiteral(", "));
    // The offscreen platform's notes on each window shown are left out.
    QStringList err = QString::fromLocal8Bit(p.readAllStandardError()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    err.removeIf([](const QString& l) { return l.startsWith(QLatin1String("This plugin does not support")) || l.trimmed().isEmpty(); });
    why += QStringLiteral("\n--- its error output ---\n") + (err.isEmpty() ? QStringLiteral("(nothing)") : err.join(QLatin1Char('\n'))) +
           QStringLiteral("\n--- end ---");
    return why.toStdString();
}

// Waits for every workstation, reading the output of all of them as it comes: a workstation whose
// pipe has filled up stops at its next message, perhaps inside a unit of work, and would hold the
// others up until they time out. False when one still runs after `ms`.
bool finishAll(const std::vector<std::unique_ptr<QProcess>>& children, int ms)
{
    return waitUntil(
        [&] { return std::none_of(children.cbegin(), children.cend(), [](const auto& c) { return c->state() != QProcess::NotRunning; }); },
        ms);
}

int kills()
{
    const int n = qEnvironmentVariableIntValue("HEMORA_KILLS");
    return n > 0 ? n : 12;
}

void expectConsistent(db::Database& db, const QString& when)
{
    for (const sitecheck::Violation& v : sitecheck::check(db))
        ADD_FAILURE() << when.toStdString() << ": " << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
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
    if (write == QLatin1String("reagent")) return write + QStringLiteral(":K%1_").arg(k);
    if (write == QLatin1String("pcsexport")) return write + QStringLiteral(":%1").arg(10000000 + qint64(k + 1) * 100000);
    if (write == QLatin1String("receipt")) return write + QStringLiteral(":R%1").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0'));
    if (write == QLatin1String("delivery")) return write + QStringLiteral(":Z%1").arg(qint64(k + 1) * 10000, 12, 10, QLatin1Char('0'));
    if (write == QLatin1String("heparin") || write == QLatin1String("thrombo")) return write + QStringLiteral(":%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("findings")) return write + QStringLiteral(":B%1").arg(qint64(k + 1) * 10000);
    if (write == QLatin1String("xmorder"))
        return write + QStringLiteral(":X%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("journey") || write == QLatin1String("road"))
        return write + QStringLiteral(":%1%2:").arg(write == QLatin1String("road") ? QLatin1Char('F') : QLatin1Char('J')).arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    if (write == QLatin1String("listaction")) return write + QStringLiteral(":L%1:").arg(qint64(k + 1) * 10000, 8, 10, QLatin1Char('0')) + patient;
    return write;
}

// Rows of one table matching a condition.
qint64 rows(db::Database& db, const QString& table, const QString& where, const QVariantList& params = {})
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)->toLongLong();
}

// The admissions the screen stored (patients with drawn numbers, not the seeded ones): each with
// its ward, queue row, blood-group and unit request, or not there at all.
void expectWholeAdmissions(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked) {
        const QVariantList key{a.section(QLatin1Char('/'), 0, 0), a.section(QLatin1Char('/'), 1)};
        EXPECT_EQ(rows(db, QStringLiteral("Patdat"), QStringLiteral("pnr = ? AND aufnahme = ? AND aktiv = -1"), key), 1)
            << a.toStdString() << ": an acknowledged admission is lost";
    }
    db.forEachRow(QStringLiteral("SELECT d.pnr, d.aufnahme FROM Patdat d WHERE d.aktiv = -1 AND SUBSTR(d.pnr, 2, 3) <> '000'"), {},
                  [&](const QVariantList& r) {
                      const QVariantList key{r.at(0), r.at(1)};
                      const QString k = r.at(0).toString() + QLatin1Char('/') + r.at(1).toString();
                      for (const char* t : {"Patbgr_a", "Patkr_a", "Pat_stat", "patein", "rb_daten"})
                          EXPECT_EQ(rows(db, QString::fromLatin1(t), QStringLiteral("pnr = ? AND aufnahme = ?"), key), 1)
                              << k.toStdString() << ": admission stored without its row in " << t;
                  });
    // A lab value stands only with its admission.
    EXPECT_EQ(rows(db, QStringLiteral("rb_daten r"),
                   QStringLiteral("NOT EXISTS (SELECT 1 FROM Patdat d WHERE d.pnr = r.Pnr AND d.aufnahme = r.Aufnahme AND d.aktiv = -1)")),
              0)
        << "a lab value stored without its admission";
}

// Units taken in by the receipt come in pairs: both there or neither.
void expectWholeReceipts(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked)
        for (const QString& knr : a.split(QLatin1Char(' ')))
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged unit is not in the stock";
    QHash<qint64, int> pairs;
    db.forEachRow(QStringLiteral("SELECT KNR FROM blutban1 WHERE KNR LIKE 'R%' AND AKTIV = -1"), {},
                  [&](const QVariantList& r) { ++pairs[r.at(0).toString().mid(1).toLongLong() / 2]; });
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        EXPECT_EQ(it.value(), 2) << "receipt " << it.key() << " stored in part";
}

// A delivery file's units are taken whole: every acknowledged one is in the stock; a line closed
// belongs to a unit in the stock, an open one to a unit not yet there; a file's two units come
// together or not at all.
void expectWholeDeliveries(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked)
        for (const QString& knr : a.split(QLatin1Char(' ')))
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged unit is not in the stock";
    db.forEachRow(QStringLiteral("SELECT knr, aktiv FROM konsein"), {}, [&](const QVariantList& r) {
        const bool stored = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {r.at(0)}) == 1;
        EXPECT_EQ(stored, r.at(1).toInt() == 0) << r.at(0).toString().toStdString() << ": its delivery line and the stock disagree";
    });
    QHash<qint64, int> pairs;
    db.forEachRow(QStringLiteral("SELECT KNR FROM blutban1 WHERE KNR LIKE 'Z%' AND AKTIV = -1"), {},
                  [&](const QVariantList& r) { ++pairs[r.at(0).toString().mid(1).toLongLong() / 2]; });
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) EXPECT_EQ(it.value(), 2) << "delivery " << it.key() << " stored in part";
}

// The unit journeys: every unit received is in the stock or destroyed in the history, each request's
// count and its assigned units add up to what was requested, and a pool unit is held for one
// patient at most.
void expectJourneys(db::Database& db, const QStringList& acked)
{
    // Where each acknowledged step left the unit: the stock or the history, in the state it gave.
    const auto in = [&](const char* table, const char* stat, const QString& knr, const QVariant& also = QVariant()) {
        return rows(db, QString::fromLatin1(table), QStringLiteral("KNR = ? AND AKTIV = -1") + QString::fromLatin1(stat),
                    also.isNull() ? QVariantList{knr} : QVariantList{knr, also});
    };
    // A transfused unit put back to issued by the status correction: its restore decides over the
    // recording and archiving before it.
    QHash<QString, qsizetype> restoredAt;
    for (qsizetype n = 0; n < acked.size(); ++n)
        if (acked.at(n).startsWith(QLatin1String("restored "))) restoredAt[acked.at(n).section(QLatin1Char(' '), 1, 1)] = n;
    QHash<QString, qsizetype> lastMoveAt;
    for (qsizetype n = 0; n < acked.size(); ++n) {
        const QString step = acked.at(n).section(QLatin1Char(' '), 0, 0);
        if (step == QLatin1String("recorded") || step == QLatin1String("archived")) lastMoveAt[acked.at(n).section(QLatin1Char(' '), 1, 1)] = n;
    }
    // The units whose emergency billing was answered and the status correction after it was not.
    QSet<QString> correctionUnanswered;
    for (const QString& a : acked) {
        const QString step = a.section(QLatin1Char(' '), 0, 0), knr = a.section(QLatin1Char(' '), 1, 1);
        if (step == QLatin1String("billed") || step == QLatin1String("unbilled") || step == QLatin1String("billedalready"))
            correctionUnanswered.insert(knr);
        else if (step == QLatin1String("restored") || step == QLatin1String("unrestored") || step == QLatin1String("untraced"))
            correctionUnanswered.remove(knr);
    }
    // The unit's rows in the stock, the history and its movements, for a failure's message.
    const auto where = [&](const QString& knr) {
        std::string o;
        for (const char* t : {"blutban1", "ban1old"}) {
            const db::Recordset rs = db.query(QStringLiteral("SELECT stat, aktiv, pnr FROM %1 WHERE KNR = ?").arg(QLatin1String(t)), {knr});
            for (const auto& r : rs.rows())
                o += std::string(" ") + t + ": " + r.at(0).toString().toStdString() + "/" + r.at(1).toString().toStdString() + "/" +
                     r.at(2).toString().toStdString();
        }
        const db::Recordset moves = db.query(QStringLiteral("SELECT vonwo, aktiv FROM konsbew WHERE knr = ?"), {knr});
        for (const auto& r : moves.rows()) o += " konsbew: " + r.at(0).toString().toStdString() + "/" + r.at(1).toString().toStdString();
        return o;
    };
    for (qsizetype n = 0; n < acked.size(); ++n) {
        const QString& a = acked.at(n);
        const QString knr = a.section(QLatin1Char(' '), 1, 1), step = a.section(QLatin1Char(' '), 0, 0);
        if ((step == QLatin1String("recorded") || step == QLatin1String("archived")) && restoredAt.value(knr, -1) > n) continue;
        // A unit billed afterwards whose status correction never answered: its workstation was
        // killed in the correction, which may have put it back to issued, whole, before its
        // acknowledgement.
        if ((step == QLatin1String("recorded") || step == QLatin1String("archived")) && correctionUnanswered.contains(knr) &&
            in("blutban1", " AND stat = 'AUS'", knr) == 1 && in("ban1old", "", knr) == 0 &&
            rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}) >= 1)
            continue;
        if (step == QLatin1String("restored")) {
            // Back to issued, whole: in the stock with its issue booking, nothing of it left active in the
            // history; or administered again by a recording that committed before its acknowledgement
            // (and perhaps archived since by another closing of the recording screen).
            if (lastMoveAt.value(knr, -1) < n) {
                const qint64 issued = in("blutban1", " AND stat = 'AUS'", knr);
                EXPECT_EQ(issued + in("blutban1", " AND stat = 'VER'", knr) + in("ban1old", " AND stat = 'VER'", knr), 1)
                    << knr.toStdString() << ": an acknowledged status correction is lost";
                if (issued == 1) {
                    EXPECT_EQ(in("ban1old", "", knr), 0) << knr.toStdString() << ": put back to issued and still in the history";
                    EXPECT_GE(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 1)
                        << knr.toStdString() << ": put back to issued without its issue booking";
                }
            }
        } else if (step == QLatin1String("corrected")) {
            // The correction's expiry is the unit's, wherever it went since; the row before it stays as a version.
            EXPECT_EQ(in("blutban1", " AND abldat = ?", knr, a.section(QLatin1Char(' '), 3, 3)) +
                          in("ban1old", " AND abldat = ?", knr, a.section(QLatin1Char(' '), 3, 3)),
                      1)
                << a.toStdString() << ": an acknowledged data correction is lost";
            EXPECT_GE(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = 0"), {knr}), 1) << knr.toStdString();
        } else if (step == QLatin1String("billed")) {
            EXPECT_EQ(rows(db, QStringLiteral("patend"),
                           QStringLiteral("knr = ? AND aktiv = -1 AND indikation IN (SELECT ref_nr FROM ref_leistung WHERE kurzbez = 'NOTTRANS')"),
                           {knr}),
                      1)
                << knr.toStdString() << ": an acknowledged emergency billing is lost or doubled";
        } else if (step == QLatin1String("received")) {
            EXPECT_EQ(in("blutban1", "", knr) + in("ban1old", "", knr), 1) << knr.toStdString() << ": an acknowledged receipt is lost";
        } else if (step == QLatin1String("destroyed")) {
            EXPECT_EQ(in("ban1old", " AND stat = 'VRN'", knr), 1) << knr.toStdString();
            EXPECT_EQ(in("blutban1", "", knr), 0) << knr.toStdString();
        } else if (step == QLatin1String("recorded")) {
            EXPECT_EQ(in("blutban1", " AND stat = 'VER'", knr) + in("ban1old", " AND stat = 'VER'", knr), 1)
                << knr.toStdString() << ": an acknowledged transfusion is lost;" << where(knr);
        } else if (step == QLatin1String("crossmatched")) {
            EXPECT_GE(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ? AND KR_OK = 'JA'"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged crossmatch is lost";
        } else if (step == QLatin1String("returned")) {
            EXPECT_GE(rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr}), 1) << knr.toStdString() << ": an acknowledged return is lost";
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 0)
                << knr.toStdString() << ": returned but still issued";
        } else if (step == QLatin1String("archived")) {
            // The versions a data correction left behind stay in the stock table, inactive.
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV <> 0"), {knr}), 0) << knr.toStdString();
        } else if (step == QLatin1String("irradiated")) {
            // Wholly under the new product: the stock row, its history copy, nothing left under the old one.
            EXPECT_EQ(in("blutban1", " AND bart = 'EKB'", knr), 1) << knr.toStdString() << ": an acknowledged irradiation is lost";
            EXPECT_EQ(in("blutban1", " AND bart = 'EK'", knr), 0) << knr.toStdString();
            EXPECT_EQ(in("ban1old", " AND bart = 'EK' AND stat = 'CHG'", knr), 1) << knr.toStdString();
        } else if (step == QLatin1String("deleted")) {
            EXPECT_EQ(in("blutban1", "", knr), 0) << knr.toStdString() << ": a deleted unit is still in stock";
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = 0 AND NAUFN = '12'"), {knr}), 1) << knr.toStdString();
        }
    }
    // A request's units still to provide, its assigned units and the units issued on it add up to
    // what was requested. A return into the free stock sets every request row of its admission to
    // one count of its own (the site's rule): such admissions are not summed.
    db.forEachRow(QStringLiteral("SELECT r.pnr || ' ' || r.BART, r.K_rest, (SELECT COUNT(*) FROM konszu z WHERE z.pnr = r.pnr "
                                 "AND z.Aufnahme = r.aufnahme AND z.bart = r.BART AND z.aktiv = -1 AND z.stat IN ('RES', 'BER', 'BEE')), "
                                 "(SELECT COUNT(DISTINCT m.knr) FROM konsbew m WHERE m.pnr = r.pnr AND m.Aufnahme = r.aufnahme "
                                 "AND m.bart = r.BART AND m.vonwo LIKE 'AUSGABE%') FROM Patkr_a r WHERE r.aktiv = -1 AND r.pnr LIKE 'R000%' "
                                 "AND NOT EXISTS (SELECT 1 FROM retour t WHERE t.pnr = r.pnr AND t.aufnahme = r.aufnahme)"),
                  {}, [&](const QVariantList& r) {
                      EXPECT_EQ(r.at(1).toLongLong() + r.at(2).toLongLong() + r.at(3).toLongLong(), Site::kRequested)
                          << r.at(0).toString().toStdString() << ": units still to provide " << r.at(1).toLongLong() << ", assigned "
                          << r.at(2).toLongLong() << ", issued " << r.at(3).toLongLong() << " (a count update lost or doubled)";
                  });
    // A pool unit is irradiated or deleted only while free: none is held for a patient without
    // its current row, nor held under the product it left.
    db.forEachRow(QStringLiteral("SELECT z.knr || ' ' || z.bart FROM konszu z WHERE z.aktiv = -1 AND z.knr LIKE 'S%' AND NOT EXISTS "
                                 "(SELECT 1 FROM blutban1 b WHERE b.KNR = z.knr AND b.bart = z.bart AND b.AKTIV = -1)"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << " held without its stock row"; });
    db.forEachRow(QStringLiteral("SELECT knr, COUNT(*) FROM konszu WHERE aktiv = -1 AND stat IN ('RES', 'BER', 'BEE') GROUP BY knr "
                                 "HAVING COUNT(*) > 1"),
                  {}, [&](const QVariantList& r) {
                      ADD_FAILURE() << r.at(0).toString().toStdString() << " assigned to " << r.at(1).toLongLong() << " patients at once";
                  });
}

// Heparin and platelet-function findings: every request open or finished whole (result, user and
// time together), and every result a workstation acknowledged stored in its admission's row.
// The issue screen's list actions: a unit switched stands wholly under its irradiated product, with
// its changed history row; one sent back waits for its crossmatch again; one whose request was withdrawn
// is free again with its return row, never issued.
void expectListActions(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked) {
        const QString knr = a.section(QLatin1Char(' '), 1, 1), step = a.section(QLatin1Char(' '), 0, 0);
        if (step == QLatin1String("switched")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND bart = 'FFPB' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged switch is lost";
            EXPECT_EQ(rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND bart = 'FFP' AND stat = 'CHG'"), {knr}), 1) << knr.toStdString();
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND bart = 'FFP' AND aktiv = -1"), {knr}), 0) << knr.toStdString();
        } else if (step == QLatin1String("sentback")) {
            // Its work sheet is printed at once, and the issue screen's closing counts pending prints as done.
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'RES' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged renewed crossmatch is lost";
            EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND stat = 'RES' AND aktiv = -1"), {knr}), 1) << knr.toStdString();
        } else if (step == QLatin1String("withdrawn")) {
            EXPECT_EQ(rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr}), 1) << knr.toStdString() << ": an acknowledged withdrawal is lost";
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND COALESCE(stat, '') = ''"), {knr}), 1)
                << knr.toStdString() << ": withdrawn and not free";
        }
    }
    // A deletion, return or destruction from the stock list books SAP goods movements only with the
    // unit's change: a unit still in stock has none, an acknowledged destruction has its own.
    for (const QString& a : acked) {
        const QString knr = a.section(QLatin1Char(' '), 1, 1), step = a.section(QLatin1Char(' '), 0, 0);
        if (step == QLatin1String("deleted") || step == QLatin1String("returned") || step == QLatin1String("destroyed")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 0)
                << knr.toStdString() << ": " << step.toStdString() << " and still in stock";
        }
        if (step == QLatin1String("destroyed")) {
            EXPECT_EQ(rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ? AND BEWEGUNGSART = 'WAIB' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged destruction lost its goods movement";
        }
    }
    db.forEachRow(QStringLiteral("SELECT s.KNR FROM SAPMAT_KOMMUNIKATION s, blutban1 b WHERE b.KNR = s.KNR AND b.bart = s.BART "
                                 "AND b.AKTIV = -1 AND s.AKTIV = -1 AND s.BEWEGUNGSART IN ('WAIB', 'RWEE', 'SWEE', 'SWAID', 'SRWAE')"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << ": booked out and still in stock"; });
    // A return row names a unit that is no longer anyone's.
    db.forEachRow(QStringLiteral("SELECT t.knr FROM retour t, blutban1 b WHERE b.KNR = t.knr AND b.bart = t.bart AND b.AKTIV = -1 "
                                 "AND b.stat IN ('AUS', 'BER', 'BEE', 'RES')"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << ": given back and still held"; });
}

// The services the extra-service window bills: the plasma's (its number its code, as the recording
// bills it on the road's site) and the emergency's.
void seedServices(db::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO ref_leistung (kurzbez, ref_nr, aktiv) VALUES ('FFP', 'FFP', -1)"));
    db.execute(QStringLiteral("INSERT INTO ref_leistung (kurzbez, ref_nr, aktiv) VALUES ('NOTTRANS', 'NOT-9', -1)"));
}

// Every open transfusion message file begins with its institution record, whatever moment a
// workstation was killed at.
void expectEdiHeads(db::Database& db, const QString& shared)
{
    const db::Recordset rs = db.query(QStringLiteral("SELECT datei FROM edidatei WHERE art = 'TRANS' AND gesendet = 0"));
    for (const QVariantList& row : rs.rows()) {
        QFile f(shared + QStringLiteral("/edi/") + row.at(0).toString().trimmed() + QStringLiteral(".edi"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.read(4) == "WB04") << row.at(0).toString().toStdString()
                                                                       << ": an open transfusion message file without its head";
    }
}

void expectWholeHaemostasisFindings(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("stored "))) continue;
        EXPECT_EQ(rows(db, QStringLiteral("hepa_befun"), QStringLiteral("aufnahme = ? AND werein IS NOT NULL AND s_ERGEBNIS = 'positiv'"),
                       {a.section(QLatin1Char(' '), 1)}) +
                      rows(db, QStringLiteral("thr_befun"), QStringLiteral("aufnahme = ? AND werein IS NOT NULL AND b_ADP = 'N'"),
                           {a.section(QLatin1Char(' '), 1)}),
                  1)
            << a.toStdString() << ": an acknowledged finding is lost";
    }
    EXPECT_EQ(rows(db, QStringLiteral("hepa_befun"),
                   QStringLiteral("NOT ((werein IS NULL AND s_ERGEBNIS IS NULL AND wannein IS NULL) OR "
                                  "(werein IS NOT NULL AND s_ERGEBNIS IS NOT NULL AND wannein IS NOT NULL))")),
              0)
        << "a heparin finding written in part";
    EXPECT_EQ(rows(db, QStringLiteral("thr_befun"),
                   QStringLiteral("NOT ((werein IS NULL AND b_ADP IS NULL AND s_Hipa_Test IS NULL AND wannein IS NULL) OR "
                                  "(werein IS NOT NULL AND b_ADP IS NOT NULL AND s_Hipa_Test IS NOT NULL AND wannein IS NOT NULL))")),
              0)
        << "a platelet-function finding written in part";
}

// The antibody status writes the archive's exchange tables only: every header with its request row,
// no document that ends as a finding or goes to the archive, and the site's own tables as they were.
const char* const kStatusTables[] = {"patstamm", "Patdat", "Pat_stat", "ak_befun", "Ak_anm", "AK_SCREE", "syspara"};
QStringList siteTableCounts(db::Database& db)
{
    QStringList out;
    for (const char* t : kStatusTables) out << QString::fromLatin1(t) + QLatin1Char('=') + QString::number(rows(db, QString::fromLatin1(t), QStringLiteral("1 = 1")));
    return out;
}
void seedFindings(db::Database& db)
{
    for (int i = 0; i < 10; ++i) {
        const QString pnr = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
        db.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, verdacht, befund, code, wannein, aktiv) VALUES (?, ?, '0001', 0, "
                                  "'Anti-D', 12, '2026.03.0108:00:00', -1)"),
                   {pnr, pnr});
        db.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, Wannein, Werein, aktiv) VALUES (?, ?, '0001', 'POSITIV', "
                                  "'2026.03.0109:00:00', 12, -1)"),
                   {pnr, pnr});
    }
}
void expectScratchDocuments(db::Database& db, const QStringList& before, qint64 acknowledged)
{
    EXPECT_EQ(siteTableCounts(db), before) << "the antibody status changed a table of the site";
    EXPECT_EQ(rows(db, QStringLiteral("LINDGAUBefundHeader h"),
                   QStringLiteral("NOT EXISTS (SELECT 1 FROM LINDGAUBefundKommunikation k WHERE k.BefundId = h.BEFUNDID)")),
              0)
        << "a document header without its request row";
    EXPECT_EQ(rows(db, QStringLiteral("LINDGAUBefundHeader"), QStringLiteral("SENDESTATUS NOT IN ('WAIT', 'NOSEND')")), 0)
        << "a scratch document ended as a finding";
    EXPECT_GE(rows(db, QStringLiteral("LINDGAUBefundHeader"), QStringLiteral("SENDESTATUS = 'NOSEND'")), acknowledged)
        << "an acknowledged status left its document open";
}

// The transfused-unit export writes PCS first and marks its record last: a record marked exported
// has its completed position in PCS, and every acknowledged export is marked.
void expectExportedWithPosition(db::Database& db, const QString& pcsFile, const QStringList& acked)
{
    db::Database pcs = db::Database::openSqlite(pcsFile);
    QSet<qint64> positions;
    pcs.forEachRow(QStringLiteral("SELECT medi_zahl FROM order_leist WHERE in_mode = 2 AND kml_code = 'EK'"), {},
                   [&](const QVariantList& r) { positions.insert(r.at(0).toLongLong()); });
    db.forEachRow(QStringLiteral("SELECT kisnr FROM patend WHERE komplika = -1 AND pnr LIKE 'X%'"), {}, [&](const QVariantList& r) {
        EXPECT_TRUE(positions.contains(r.at(0).toLongLong())) << r.at(0).toString().toStdString()
                                                               << ": marked exported without its PCS position";
    });
    for (const QString& n : acked)
        EXPECT_EQ(rows(db, QStringLiteral("patend"), QStringLiteral("kisnr = ? AND komplika = -1"), {n}), 1)
            << n.toStdString() << ": an acknowledged export is not marked";
}

// Crossmatch orders of completed assignments: an acknowledged one waits with its detail row under
// its DiaMed number, which was drawn once, with its work-list row.
void expectCrossmatchOrders(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("ordered "))) continue;
        const QString knr = a.section(QLatin1Char(' '), 1, 1), kisnr = a.section(QLatin1Char(' '), 2, 2);
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("KNR = ? AND KISNR = ? AND HEMORATEST = 'KP' AND AKTIV = -1"),
                       {knr, kisnr}),
                  1)
            << a.toStdString() << ": an acknowledged order is lost";
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSampleDetail"), QStringLiteral("KNR = ? AND HEMORATEST = 'KP' AND AKTIV = -1"), {knr}), 1)
            << a.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("bgr_arbeitsplatzliste"), QStringLiteral("lfdnr = ?"), {kisnr}), 1)
            << a.toStdString() << ": its DiaMed number without its own work-list row";
    }
}

// Antibody identifications: an acknowledged one stands with its finding; a finished request and
// the deactivated negative screening of its patient go together, never one without the other.
void expectWholeIdentifications(db::Database& db, const QStringList& acked)
{
    for (const QString& pnr : acked)
        EXPECT_EQ(rows(db, QStringLiteral("ak_befun"), QStringLiteral("pnr = ? AND aktiv = -1 AND code IS NOT NULL AND befund LIKE 'Kein%'"),
                       {pnr}),
                  1)
            << pnr.toStdString() << ": an acknowledged identification is lost";
    db.forEachRow(QStringLiteral("SELECT b.pnr, CASE WHEN b.code IS NULL THEN 0 ELSE 1 END, "
                                 "(SELECT COUNT(*) FROM AK_SCREE s WHERE s.pnr = b.pnr AND s.aktiv = 0) "
                                 "FROM ak_befun b WHERE b.pnr LIKE 'A000%' AND b.aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      EXPECT_EQ(r.at(1).toInt(), r.at(2).toInt())
                          << r.at(0).toString().toStdString() << ": finding and screening deactivation stored apart";
                  });
}

// The unit demand's sources: the pool's free units, a minimum stock above them and a shortage alarm.
void seedDemand(db::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO kmindest (bart, bgr, bestand) VALUES ('EK', 'A +', 50)"));
    db.execute(QStringLiteral("INSERT INTO kalarm (intkala, konsbgr, konsanz, konsbart) VALUES ('AL1', '0 -ccddee+', 2, 'EK')"));
}

QStringList tableRows(db::Database& db, const QString& sql)
{
    QStringList out;
    for (const db::Recordset rs = db.query(sql); const auto& r : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : r) cells << (v.isNull() ? QString() : v.toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Each work table holds one whole rebuild, or still the nothing it started from.
void expectWholeDemand(db::Database& db, bool rebuilt)
{
    const QStringList stock = tableRows(db, QStringLiteral("SELECT bgrukell, bart, bestand FROM konsbest"));
    const QStringList lines = tableRows(db, QStringLiteral("SELECT bgr, rh_form, kell, bart, menge FROM besterf"));
    const QStringList suppliers = tableRows(db, QStringLiteral("SELECT InstNr, bart FROM bestinst"));
    const QStringList wholeStock{QStringLiteral("A +|EK|%1").arg(Site::poolUnits)};
    const QStringList wholeLines{QStringLiteral("0 -|ccddee|+|EK|2"), QStringLiteral("A +|||EK|%1").arg(50 - Site::poolUnits)};
    EXPECT_TRUE(stock == wholeStock || (!rebuilt && stock.isEmpty())) << stock.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines == wholeLines || (!rebuilt && lines.isEmpty())) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(suppliers.isEmpty() || suppliers == QStringList{QStringLiteral("100|EK")}) << suppliers.join(QLatin1Char('\n')).toStdString();
}

// Standing proposals of two products for two suppliers, and what the EDI file's header records read.
void seedRelease(db::Database& db)
{
    db.execute(QStringLiteral("UPDATE blutart SET instnr = '100', BARTCODE = 'E1' WHERE blutart = 'EK'"));
    db.execute(QStringLiteral("UPDATE blutart SET instnr = '200', BARTCODE = 'F1' WHERE blutart = 'FFP'"));
    db.execute(QStringLiteral("INSERT INTO bestinst (InstNr, bart) VALUES ('100', 'EK'), ('200', 'FFP')"));
    for (const char* line : {"'A +', 'EK', 3", "'0 -', 'EK', 1", "'AB+', 'FFP', 2"})
        db.execute(QStringLiteral("INSERT INTO besterf (bgr, bart, menge, dringl, aktiv) VALUES (") + QString::fromLatin1(line) +
                   QStringLiteral(", ' 2', -1)"));
    db.execute(QStringLiteral("INSERT INTO edibest_adresse (instname) VALUES ('Spital')"));
}

// Every order has its positions and its own number; every order marked sent stands in an order
// file of the shared folder or on a printed letter (one written but not yet marked is sent again,
// never lost).
void expectWholeReleases(db::Database& db, const QString& folder)
{
    QSet<QString> inFiles;
    QFile letters(QDir(folder).filePath(QStringLiteral("letters.txt")));
    if (letters.open(QIODevice::ReadOnly))
        for (const QByteArray& l : letters.readAll().split('\n'))
            if (!l.isEmpty()) inFiles.insert(QString::fromLatin1(l));
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.edi")}, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("WB01\t")) inFiles.insert(QString::fromLatin1(l.split('\t').at(1)));
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT bnr FROM b_header GROUP BY bnr HAVING COUNT(*) > 1) t"))->toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header h WHERE NOT EXISTS (SELECT 1 FROM b_pos p WHERE p.bnr = h.bnr)"))->toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT nr FROM edidatei WHERE art = 'BEST' GROUP BY nr HAVING COUNT(*) > 1) t"))->toInt(), 0);
    // The transfer collects only whole batches: every order file ends with a batch's closing line.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.edi")}, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        EXPECT_TRUE(f.readAll().endsWith("\r\n\r\n")) << name.toStdString() << ": a partial batch";
    }
    const db::Recordset sent = db.query(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = -1"));
    for (const auto& r : sent.rows()) EXPECT_TRUE(inFiles.contains(r.at(0).toString())) << "order " << r.at(0).toString().toStdString() << " marked sent, in no file and on no letter";
}

// Every reagent lot has one current row (an extension replaces it whole), and every acknowledged
// lot and copy is there under its number.
void expectWholeLots(db::Database& db, const QStringList& acked)
{
    const db::Recordset split = db.query(QStringLiteral(
        "SELECT chb FROM produkt GROUP BY chb HAVING SUM(CASE WHEN aktiv = -1 THEN 1 ELSE 0 END) <> 1"));
    EXPECT_TRUE(split.isEOF()) << "a lot without exactly one current row: " << (split.isEOF() ? std::string() : split.text(QStringLiteral("chb")).toStdString());
    for (const QString& a : acked)
        EXPECT_EQ(rows(db, QStringLiteral("produkt"), QStringLiteral("lfdnr = ?"), {a.section(QLatin1Char(' '), 1).toLongLong()}), 1)
            << a.toStdString() << ": an acknowledged lot row is lost";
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
    if (write == QLatin1String("road")) {
        db::Database db = site.open();
        seedServices(db);
    }
    if (write == QLatin1String("release")) {
        db::Database db = site.open();
        seedRelease(db);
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
    for (; k < kills() && (budget <= 0 || running.elapsed() < budget); ++k) {
        if (k > 0 && k % 100 == 0) {
            std::printf("[ PROGRESS ] %s/%s kills=%d acknowledged=%lld\n", GetParam().engine == DbEngine::SQLite ? "SQLite" : "Odbc",
                        GetParam().write, k, acknowledged);
            std::fflush(stdout);
        }
        auto child = site.start(roundArgument(write, k, acknowledged));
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
        const bool journey = write == QLatin1String("journey") ||
                             write == QLatin1String("road") ||
                             write == QLatin1String("listaction") ||
                             write == QLatin1String("xmorder");
        QThread::usleep(rng->bounded(0, screenWrite ? std::max<int>(30000, int(t.elapsed()) * (journey ? 5000 : 1500)) : 30000));
        child->kill();
        child->waitForFinished(10000);
        const QStringList acked = lines(*child);
        ASSERT_EQ(child->exitStatus(), QProcess::CrashExit) << stopped(QStringLiteral("WS1"), *child, acked);
        acknowledged += acked.size();
        if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE"))
            std::printf("kill %d: %s\n%s", k + 1, qPrintable(acked.join(QLatin1String(", "))), child->readAllStandardError().constData());
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after kill %1").arg(k + 1));
        if (write == QLatin1String("admission")) {
            ackedAll << acked;
            expectWholeAdmissions(db, ackedAll);
        } else if (write == QLatin1String("receipt")) {
            ackedAll << acked;
            expectWholeReceipts(db, ackedAll);
        } else if (write == QLatin1String("delivery")) {
            ackedAll << acked;
            expectWholeDeliveries(db, ackedAll);
        } else if (write == QLatin1String("journey") || write == QLatin1String("road")) {
            ackedAll << acked;
            expectJourneys(db, ackedAll);
            if (write == QLatin1String("road")) expectEdiHeads(db, site.sharedDir());
        } else if (write == QLatin1String("listaction")) {
            ackedAll << acked;
            expectListActions(db, ackedAll);
        } else if (write == QLatin1String("diamed")) {
            // A transfer the workstation acknowledged has archived its four cards and posted its reading.
            for (const QString& pnr : acked) {
                EXPECT_EQ(rows(db, QStringLiteral("DIAE1OLD"), QStringLiteral("PNR = ?"), {pnr}), 4) << pnr.toStdString();
                EXPECT_EQ(rows(db, QStringLiteral("patbgr_a"), QStringLiteral("pnr = ? AND code1 <> 0 AND aktiv = -1"), {pnr}), 1)
                    << pnr.toStdString();
            }
            // Archived cards are all of a patient's or none of them.
            const db::Recordset partial = db.query(QStringLiteral(
                "SELECT PNR FROM DIAE1OLD GROUP BY PNR HAVING COUNT(*) <> 4"));
            EXPECT_TRUE(partial.isEOF()) << "a patient's cards archived in part: " << (partial.isEOF() ? std::string() : partial.text(QStringLiteral("PNR")).toStdString());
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
                EXPECT_EQ(r.at(2).toString().trimmed().left(3) == QLatin1String("A +"), c) << r.at(0).toString().toStdString() << ": master";
                EXPECT_EQ(r.at(3).toString().trimmed() == QLatin1String("A +"), c) << r.at(0).toString().toStdString() << ": pattern";
            }
            for (const QString& a : ackedAll)
                EXPECT_TRUE(confirmed.contains(a.section(QLatin1Char(' '), 1))) << a.toStdString() << ": an acknowledged finding is lost";
        } else if (write == QLatin1String("analyser")) {
            // A stored result is its "RESULT" row with its detail row (the site check finds a row
            // alone, or two results of one order); the order it answered no longer waits.
            // A life is killed only once it acknowledged: none means no round stored its four results.
            EXPECT_FALSE(acked.isEmpty()) << "no sample number's results stored whole";
            reliability::expectAnalyserResults(db, acked);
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
                                         Case{DbEngine::SQLite, "release"}, Case{DbEngine::Odbc, "release"},
                                         Case{DbEngine::SQLite, "xmorder"}, Case{DbEngine::Odbc, "xmorder"},
                                         Case{DbEngine::SQLite, "reagent"}, Case{DbEngine::Odbc, "reagent"},
                                         Case{DbEngine::SQLite, "findings"}, Case{DbEngine::Odbc, "findings"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

class RaceTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().engine == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
};

// Four workstations draw numbers at the same time: every number once, the counter at the last.
TEST_P(RaceTest, WorkstationsDrawingAtOnceNeverShareANumber)
{
    const QString write = QString::fromLatin1(GetParam().write);
    Site site(GetParam().engine);
    const int workstations = qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") > 0 ? qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") : 4;
    // HEMORA_DRAWS: draws per workstation (a day has 999 day numbers, a month 999 patient numbers a letter).
    const int wanted = qEnvironmentVariableIntValue("HEMORA_DRAWS");
    const int each = std::min(wanted > 0 ? wanted : (write == QLatin1String("lfdnr") ? 300 : 200) / workstations, 990 / workstations);
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int i = 0; i < workstations; ++i)
        children.push_back(site.start(write == QLatin1String("patnr") ? QStringLiteral("patnr:R") : write, each, QStringLiteral("WS%1").arg(i + 1)));
    ASSERT_TRUE(site.go(workstations)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    QStringList all;
    for (int w = 0; w < workstations; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList drawn = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, drawn);
        all << drawn;
    }
    EXPECT_EQ(all.size(), workstations * each);
    const QSet<QString> distinct(all.cbegin(), all.cend());
    EXPECT_EQ(distinct.size(), all.size()) << "a number was handed out twice";
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (write == QLatin1String("patnr")) {
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT LFDNR FROM patnr WHERE BJJMM LIKE 'R%'"))->toInt(), workstations * each);
    } else if (write == QLatin1String("reagent")) {
        expectWholeLots(db, all);
    } else {
        const QString last = *std::max_element(all.cbegin(), all.cend());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT LFDNR FROM lfdnr WHERE Aktiv = -1"))->toString(), last);
    }
}

INSTANTIATE_TEST_SUITE_P(Numbers, RaceTest,
                         testing::Values(Case{DbEngine::SQLite, "patnr"}, Case{DbEngine::SQLite, "lfdnr"},
                                         Case{DbEngine::Odbc, "patnr"}, Case{DbEngine::Odbc, "lfdnr"},
                                         Case{DbEngine::SQLite, "reagent"}, Case{DbEngine::Odbc, "reagent"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

// Workstations versioning one admission row at once, each changing a column of its own: one
// current row stays, and it carries the last value each workstation acknowledged (a version built
// from a row read before another's was stored would take that one's value back).
class CopyRaceTest : public RaceTest {};

TEST_P(CopyRaceTest, VersionedCopiesAtOnceLoseNoChange)
{
    Site site(GetParam().engine);
    const int each = qEnvironmentVariableIntValue("HEMORA_DRAWS") > 0 ? qEnvironmentVariableIntValue("HEMORA_DRAWS")
                                                                      : GetParam().engine == DbEngine::SQLite ? 60 : 25;
    const QStringList columns{QStringLiteral("kisnr"), QStringLiteral("INTNUMMER")};
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int w = 0; w < columns.size(); ++w)
        children.push_back(site.start(QStringLiteral("rowcopy:") + columns[w], each, QStringLiteral("WS%1").arg(w + 1)));
    ASSERT_TRUE(site.go(int(columns.size()))) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    for (int w = 0; w < columns.size(); ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        EXPECT_EQ(acked.size(), each);
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    const db::Recordset rs =
        db.query(QStringLiteral("SELECT kisnr, INTNUMMER FROM Patdat WHERE pnr = 'K0000000' AND aufnahme = '0001' AND aktiv = -1"));
    ASSERT_FALSE(rs.isEOF());
    EXPECT_EQ(rs.field(0).toString(), QString::number(each)) << "a change of WS1 was lost";
    EXPECT_EQ(rs.field(1).toString(), QString::number(each)) << "a change of WS2 was lost";
}

// Workstations withdrawing one admission's blood-group result at once: each replaces the current
// request, so one stays current, never two beside each other.
TEST_P(CopyRaceTest, WithdrawalsAtOnceLeaveOneCurrentRequest)
{
    Site site(GetParam().engine);
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('K0000000b', 'K0000000', '0002', -1)"));
        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 'STAT1', -1)"));
        db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 0, -1)"));
    }
    const int each = qEnvironmentVariableIntValue("HEMORA_DRAWS") > 0 ? qEnvironmentVariableIntValue("HEMORA_DRAWS")
                                                                      : GetParam().engine == DbEngine::SQLite ? 60 : 25;
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int w = 0; w < 3; ++w) children.push_back(site.start(QStringLiteral("withdraw"), each, QStringLiteral("WS%1").arg(w + 1)));
    ASSERT_TRUE(site.go(3)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    for (int w = 0; w < 3; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        EXPECT_EQ(acked.size(), each);
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND Aufnahme = '0002' AND aktiv = -1")), 1);
    EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND Aufnahme = '0002'")), 3 * each + 1);
}

// Two workstations confirming two admissions of one patient at once, read with different groups
// (a mislabelled tube) while the master held none: one confirms and sets the stored group, the
// other is refused against it; never two confirmed groups, never the master over a confirmation.
TEST_P(CopyRaceTest, SecondReadingsOfTwoGroupsAtOnceConfirmOne)
{
    Site site(GetParam().engine);
    const int rounds = GetParam().engine == DbEngine::SQLite ? 4 : 3;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        {
            db::Database db = site.open();
            db.execute(QStringLiteral("DELETE FROM Patbgr_a WHERE pnr = 'K0000000'"));
            db.execute(QStringLiteral("UPDATE patstamm SET Bgr = NULL, rh = NULL, kell = NULL WHERE pnr = 'K0000000'"));
            db.execute(QStringLiteral("DELETE FROM Patdat WHERE pnr = 'K0000000' AND Aufnahme = '0002'"));
            db.execute(QStringLiteral("DELETE FROM Pat_stat WHERE pnr = 'K0000000' AND Aufnahme = '0002'"));
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES ('K0000000b', 'K0000000', '0002', -1)"));
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES ('K0000000b', 'K0000000', '0002', 'STAT1', -1)"));
            for (const char* a : {"0001", "0002"})
                db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES (?, 'K0000000', ?, ?, 12, 0, -1)"),
                           {QStringLiteral("K0000000") + QString::fromLatin1(a), QString::fromLatin1(a),
                            QString::fromLatin1(qstrcmp(a, "0001") == 0 ? "A +        -" : "B +        -")});
        }
        std::vector<std::unique_ptr<QProcess>> children;
        site.startTogether();
        children.push_back(site.start(QStringLiteral("secondreading:0001:A +        -"), 1, QStringLiteral("WS1")));
        children.push_back(site.start(QStringLiteral("secondreading:0002:B +        -"), 1, QStringLiteral("WS2")));
        ASSERT_TRUE(site.go(2)) << "the workstations did not come up";
        ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
        QStringList acked;
        for (int w = 0; w < 2; ++w) {
            QProcess& c = *children[size_t(w)];
            const QStringList l = lines(c);
            if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, l);
            acked << l;
        }
        ASSERT_EQ(acked.size(), 2);
        EXPECT_EQ(acked.filter(QStringLiteral("confirmed")).size(), 1) << acked.join(QLatin1Char(',')).toStdString();
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the race"));
        EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = 'K0000000' AND aktiv = -1 AND code2 > 0")), 1);
        const QString winner = acked.filter(QStringLiteral("confirmed")).value(0).section(QLatin1Char(' '), 1);
        const db::Recordset m = db.query(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = 'K0000000' AND aktiv = -1"));
        ASSERT_FALSE(m.isEOF());
        EXPECT_EQ(m.field(0).toString().left(3), winner == QLatin1String("0001") ? QStringLiteral("A +") : QStringLiteral("B +"));
    }
}

// Two workstations committing antibody identifications from the top of the same work list: each
// request is finished by one of them, with one finding, one remark and one screening deactivation.
TEST_P(CopyRaceTest, IdentificationsAtOnceFinishEachRequestOnce)
{
    Site site(GetParam().engine);
    const int each = qEnvironmentVariableIntValue("HEMORA_DRAWS") > 0 ? qEnvironmentVariableIntValue("HEMORA_DRAWS") : 20;
    std::vector<std::unique_ptr<QProcess>> children;
    site.startTogether();
    for (int w = 0; w < 2; ++w) children.push_back(site.start(QStringLiteral("antibody"), each, QStringLiteral("WS%1").arg(w + 1)));
    ASSERT_TRUE(site.go(2)) << "the workstations did not come up";
    ASSERT_TRUE(finishAll(children, 300000)) << "a workstation did not finish";
    QStringList stored;
    for (int w = 0; w < 2; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0) ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        EXPECT_EQ(acked.size(), each);
        for (const QString& a : acked)
            if (!a.startsWith(QLatin1String("lost "))) stored << a;
    }
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectWholeIdentifications(db, stored);
    EXPECT_EQ(QSet<QString>(stored.cbegin(), stored.cend()).size(), stored.size()) << "a request stored by both workstations";
    EXPECT_EQ(rows(db, QStringLiteral("ak_befun"), QStringLiteral("pnr LIKE 'A000%' AND code IS NOT NULL")), stored.size());
    EXPECT_EQ(rows(db, QStringLiteral("Ak_anm"), QStringLiteral("pnr LIKE 'A000%'")), stored.size());
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyRaceTest, testing::Values(Case{DbEngine::SQLite, "rowcopy"}, Case{DbEngine::Odbc, "rowcopy"}),
                         [](const auto& info) { return std::string(info.param.engine == DbEngine::SQLite ? "SQLite" : "Odbc"); });

class JourneyRaceTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        if (GetParam().engine == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
};

// Workstations at once on one database, each on its own patient and units and on shared ones (the
// shared request, the pool of free units; the admissions draw from the same counters): afterwards
// no count update lost, no unit held for two patients or taken twice, every admission whole and
// its number its own.
TEST_P(JourneyRaceTest, WorkstationsAtOnceKeepEveryUnitAndRequestWhole)
{
    const QString write = QString::fromLatin1(GetParam().write);
    Site site(GetParam().engine);
    if (write == QLatin1String("road")) {
        db::Database db = site.open();
        seedServices(db);
    }
    const int workstations = qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") > 0 ? qEnvironmentVariableIntValue("HEMORA_WORKSTATIONS") : 4;
    // HEMORA_JOURNEYS: journeys (or admissions) per workstation; the short form's on the server is
    // shorter, as every screen there reads over the network.
    int each = qEnvironmentVariableIntValue("HEMORA_JOURNEYS") > 0 ? qEnvironmentVariableIntValue("HEMORA_JOURNEYS")
                     : GetParam().engine == DbEngine::SQLite                 ? 40
                                                                             : 5;
    // New patients: a month has 999 numbers a name's first letter.
    if (write == QLatin1String("admission")) each = std::min(each, 20000 / workstations);
    std::vector<std::unique_ptr<QProcess>> children;
    for (int w = 0; w < workstations; ++w)
        children.push_back(site.start(write == QLatin1String("admission")
                                          ? QStringLiteral("admission:RACE:%1").arg(w * 7)
                                          : write + QStringLiteral(":%1%2:").arg(write == QLatin1String("road") ? QLatin1Char('F') : QLatin1Char('J')).arg(qint64(w + 1) * 10000000, 8, 10, QLatin1Char('0')) +
                                                Site::requestPatient(w + 1),
                                      each, QStringLiteral("WS%1").arg(w + 1)));
    // The bound only catches a workstation that hangs: the long forms run for hours.
    ASSERT_TRUE(finishAll(children, std::max(600000, each * 2000))) << "a workstation did not finish";
    QStringList all;
    for (int w = 0; w < workstations; ++w) {
        QProcess& c = *children[size_t(w)];
        const QStringList acked = lines(c);
        all << acked;
        // A workstation that stopped by itself names its cause: its error protocol (or what the
        // screen did not do) and the steps it had done last.
        if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0)
            ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked);
        else if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE"))
            std::printf("WS%d: %lld steps, %lld bytes of error output\n", w + 1, qint64(acked.size()), qint64(c.readAllStandardError().size()));
    }
    // One line for the script's table: the steps done, and the conflicts a workstation met (a unit
    // taken by another, the crossmatch screen held by another, its lock read while another took it
    // over, an issue refused as another workstation issued the unit first).
    QMap<QString, int> steps;
    for (const QString& a : all) ++steps[a.section(QLatin1Char(' '), 0, 0)];
    QStringList counted;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) counted << it.key() + QLatin1Char('=') + QString::number(it.value());
    std::printf("[ FIGURES  ] %s/%s workstations=%d journeys=%d conflicts=%d%s\n", GetParam().engine == DbEngine::SQLite ? "SQLite" : "Odbc",
                GetParam().write, workstations, workstations * each, steps.value(QStringLiteral("lost")) + steps.value(QStringLiteral("locked")) + steps.value(QStringLiteral("lockread")) +
                    steps.value(QStringLiteral("refused")),
                write == QLatin1String("admission") ? "" : qPrintable(QStringLiteral(" steps: ") + counted.join(QLatin1Char(' '))));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (write == QLatin1String("admission")) {
        EXPECT_EQ(all.size(), workstations * each);
        QSet<QString> patients;
        for (const QString& a : all) patients.insert(a.section(QLatin1Char('/'), 0, 0));
        EXPECT_EQ(patients.size(), all.size()) << "a patient number was handed out twice";
        expectWholeAdmissions(db, all);
    } else {
        expectJourneys(db, all);
        if (write == QLatin1String("road")) {
            // Every recorded unit has its line in one of the transfusion message files: no number
            // drawn twice (the site check), no line lost between workstations.
            expectEdiHeads(db, site.sharedDir());
            qint64 lines = 0;
            for (const QString& f : QDir(site.sharedDir() + QStringLiteral("/edi")).entryList({QStringLiteral("T*.edi")}, QDir::Files)) {
                QFile file(site.sharedDir() + QStringLiteral("/edi/") + f);
                if (file.open(QIODevice::ReadOnly)) lines += file.readAll().count("\r\nWB08\t");
            }
            EXPECT_EQ(lines, rows(db, QStringLiteral("verabr_k"), QStringLiteral("st_verni = 0")));
        }
        QHash<QString, int> taken;
        for (const QString& a : all)
            if (a.startsWith(QLatin1String("assigned S"))) ++taken[a.section(QLatin1Char(' '), 1, 1)];
        for (auto it = taken.cbegin(); it != taken.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " assigned by " << it.value() << " workstations";
        // A unit is issued once in its life here (a return puts it back into the free stock, from
        // which it is destroyed): two workstations issuing it at once, one is refused.
        QHash<QString, int> issued;
        for (const QString& a : all)
            if (a.startsWith(QLatin1String("issued "))) ++issued[a.section(QLatin1Char(' '), 1, 1)];
        for (auto it = issued.cbegin(); it != issued.cend(); ++it)
            EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " issued by " << it.value() << " workstations";
        // Every journey received its unit; the road's expired units ("Y…") come on top.
        EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^received (?!Y)"))).size(), workstations * each);
    }
}

INSTANTIATE_TEST_SUITE_P(Journeys, JourneyRaceTest,
                         testing::Values(Case{DbEngine::SQLite, "journey"}, Case{DbEngine::SQLite, "road"},
                                         Case{DbEngine::SQLite, "admission"}, Case{DbEngine::Odbc, "journey"},
                                         Case{DbEngine::Odbc, "road"}, Case{DbEngine::Odbc, "admission"}),
                         [](const auto& info) {
                             return std::string(info.param.engine == DbEngine::SQLite ? "SQLite_" : "Odbc_") + info.param.write;
                         });

// Two workstations meeting on one unit, started together on the same numbers, and the site
// checked afterwards.
class MeetingRaceTest : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        if (GetParam() == DbEngine::Odbc && test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
    }
    // HEMORA_MEETINGS: rounds per workstation (the short form's on the server is shorter, as every
    // screen there reads over the network).
    int rounds(int sqlite, int server) const
    {
        const int n = qEnvironmentVariableIntValue("HEMORA_MEETINGS");
        return n > 0 ? n : GetParam() == DbEngine::SQLite ? sqlite : server;
    }
    // The workstations' acknowledged steps, each list one workstation's; a workstation that stopped
    // by itself fails the test with its cause.
    std::vector<QStringList> race(const Site& site, const QStringList& writes, int each)
    {
        std::vector<std::unique_ptr<QProcess>> children;
        for (int w = 0; w < writes.size(); ++w) children.push_back(site.start(writes[w], each, QStringLiteral("WS%1").arg(w + 1)));
        std::vector<QStringList> acked;
        if (!site.go(int(writes.size()))) {
            ADD_FAILURE() << "the workstations did not come up";
            return acked;
        }
        if (!finishAll(children, 300000)) ADD_FAILURE() << "a workstation did not finish";
        for (int w = 0; w < writes.size(); ++w) {
            QProcess& c = *children[size_t(w)];
            acked.push_back(lines(c));
            if (c.exitStatus() != QProcess::NormalExit || c.exitCode() != 0)
                ADD_FAILURE() << stopped(QStringLiteral("WS%1").arg(w + 1), c, acked.back());
        }
        return acked;
    }
    // The units the race meets on, made by one workstation alone beforehand.
    static void prepare(const Site& site, const QString& write, int each)
    {
        auto p = site.start(write, each, QStringLiteral("WS0"));
        ASSERT_TRUE(p->waitForFinished(300000)) << "the units were not made in time";
        const QStringList acked = lines(*p);
        ASSERT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) << stopped(QStringLiteral("WS0"), *p, acked);
    }
    // One line for the script's table: each workstation's steps by kind, so a race that never met
    // shows.
    void figures(const char* write, const std::vector<QStringList>& acked) const
    {
        QStringList out;
        for (size_t w = 0; w < acked.size(); ++w) {
            QMap<QString, int> steps;
            for (const QString& a : acked[w]) ++steps[a.section(QLatin1Char(' '), 0, 0)];
            QStringList counted;
            for (auto it = steps.cbegin(); it != steps.cend(); ++it) counted << it.key() + QLatin1Char('=') + QString::number(it.value());
            out << QStringLiteral("WS%1: ").arg(w + 1) + counted.join(QLatin1Char(' '));
        }
        std::printf("[ FIGURES  ] %s/%s %s\n", GetParam() == DbEngine::SQLite ? "SQLite" : "Odbc", write, qPrintable(out.join(QStringLiteral("; "))));
    }
};

// Three workstations opening the unit demand screen at once, again and again: the stock count, the
// proposals and the suppliers end as one whole rebuild, never two mixed.
TEST_P(MeetingRaceTest, OpeningsOfTheDemandScreenAtOnceLeaveOneWholeRebuild)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedDemand(db);
        db.execute(QStringLiteral("UPDATE blutart SET instnr = '100' WHERE blutart = 'EK'"));
    }
    site.startTogether();
    const int each = rounds(8, 4);
    figures("demand", race(site, {QStringLiteral("demand"), QStringLiteral("demand"), QStringLiteral("demand")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectWholeDemand(db, true);
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT InstNr, bart FROM bestinst")), QStringList{QStringLiteral("100|EK")});
}

// Three workstations releasing the standing proposals by EDI and by letter at once: no order number
// twice, no order without positions, no file number twice, and every order marked sent in a file
// or on a letter.
TEST_P(MeetingRaceTest, ReleasesAtOnceNumberEveryOrderOnceAndFileEverySentOne)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedRelease(db);
    }
    site.startTogether();
    const int each = rounds(8, 4);
    figures("release", race(site, {QStringLiteral("release"), QStringLiteral("release"), QStringLiteral("release")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectWholeReleases(db, site.folder());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header"))->toInt(), 3 * each * 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header WHERE gesendet = 0"))->toInt(), 0);
}

// Workstations storing admissions while the assignment workstation (the module lock lets one work
// there) completes assignments with crossmatch orders, all drawing DiaMed numbers: every number
// once, every acknowledged order with its detail row under it.
TEST_P(MeetingRaceTest, AdmissionsAndCrossmatchOrdersDrawEachDayNumberOnce)
{
    Site site(GetParam());
    site.startTogether();
    // A day holds 99 DiaMed numbers.
    const int each = std::min(rounds(10, 3), 30);
    const std::vector<QStringList> acked =
        race(site,
             {QStringLiteral("admission:DAYNR:0:diamed"), QStringLiteral("xmorder:X10000000:") + Site::requestPatient(2),
              QStringLiteral("admission:DAYNR:7:diamed")},
             each);
    figures("daynumber", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QStringList all;
    for (const QStringList& a : acked) all << a;
    expectCrossmatchOrders(db, all);
    int admissions = 0;
    for (const QString& a : all)
        if (a.contains(QLatin1Char('/'))) {
            ++admissions;
            EXPECT_EQ(rows(db, QStringLiteral("bgr_arbeitsplatzliste"), QStringLiteral("pnr = ?"), {a.section(QLatin1Char('/'), 0, 0)}), 1)
                << a.toStdString() << ": an admission without its work-list row";
        }
    EXPECT_EQ(admissions, 2 * each);
    EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^ordered "))).size(), each);
}

// Two receipts of the same units at once: each unit is stored once, by one workstation; the other
// finds it held at entry or is refused at the save with the duplicate message, never told nothing
// as though it had stored the unit.
TEST_P(MeetingRaceTest, TwoReceiptsOfOneUnitStoreItOnce)
{
    Site site(GetParam());
    site.startTogether();
    const int each = rounds(40, 40);
    const std::vector<QStringList> acked = race(site, {QStringLiteral("twin:T00000001"), QStringLiteral("twin:T00000001")}, each);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QHash<QString, int> stored;
    for (const QStringList& ws : acked)
        for (const QString& a : ws)
            if (a.startsWith(QLatin1String("stored "))) ++stored[a.section(QLatin1Char(' '), 1)];
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << " stored by " << it.value() << " receipts";
    EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR LIKE 'T%' AND AKTIV = -1")), each);
    figures("twin", acked);
}

// One workstation switching ready units to their irradiated product while another issues the same
// units: each unit is switched wholly or not at all, whichever came first, and never stands under
// the product it left.
TEST_P(MeetingRaceTest, ASwitchMeetingAnIssueSwitchesWhollyOrNotAtAll)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:B00000001:") + Site::requestPatient(1), each));
    {
        // Each unit carries a typing result under its key: it must follow a switch.
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO kons_anmerkung (intb1Old, anmerkung, werein, wannein, aktiv) SELECT INTB1OLD, 'K neg', 12, "
                                  "'2026.01.0100:00:00', -1 FROM blutban1 WHERE KNR LIKE 'B%' AND AKTIV = -1"));
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("irradiate:B00000001"), QStringLiteral("issueone:B00000001")}, each);
    figures("irradiate", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("B%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const auto bart = db.scalar(QStringLiteral("SELECT bart FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
        ASSERT_TRUE(bart.has_value()) << knr.toStdString();
        EXPECT_EQ(Module7::GetKonsAnmerkung(bart->toString(), knr, db), QStringLiteral("K neg")) << knr.toStdString() << " under "
                                                                                             << bart->toString().toStdString();
    }
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("B%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        const bool switched = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND bart = 'FFPB'"), {knr}) == 1;
        EXPECT_EQ(rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND stat = 'CHG'"), {knr}), switched ? 1 : 0) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("switched ") + knr), switched) << knr.toStdString();
        if (switched) {
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND bart = 'FFP' AND aktiv = -1"), {knr}), 0)
                << knr.toStdString() << ": a movement left under the old product";
        }
        if (acked.at(1).contains(QStringLiteral("issued ") + knr)) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString();
        }
    }
}

// One workstation withdrawing the requests of ready units while another issues the same units:
// each unit is either issued or given back to the free stock with its return row, never both.
TEST_P(MeetingRaceTest, AWithdrawalMeetingAnIssueGivesBackOrIssuesNeverBoth)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:C00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("withdrawone:C00000001"), QStringLiteral("issueone:C00000001")}, each);
    figures("withdrawone", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("C%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int returned = rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr});
        const int issued = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr});
        EXPECT_EQ(returned + issued, 1) << knr.toStdString() << ": given back " << returned << ", issued " << issued;
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("withdrawn ") + knr), returned == 1) << knr.toStdString();
        EXPECT_EQ(acked.at(1).contains(QStringLiteral("issued ") + knr), issued == 1) << knr.toStdString();
    }
}

// The barcode issue meeting the list issue, then the barcode take-back meeting the barcode issue:
// every unit is issued by exactly one workstation, and none is both issued and given back.
TEST_P(MeetingRaceTest, BarcodeIssuesAndTakeBacksMeetingOtherIssues)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:D00000001:") + Site::requestPatient(1), each));
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:E00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> issued = race(site, {QStringLiteral("bcissueone:D00000001"), QStringLiteral("issueone:D00000001")}, each);
    figures("bcissueone", issued);
    const std::vector<QStringList> back = race(site, {QStringLiteral("bcwithdrawone:E00000001"), QStringLiteral("bcissueone:E00000001")}, each);
    figures("bcwithdrawone", back);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString d = QStringLiteral("D%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const bool byBarcode = issued.at(0).contains(QStringLiteral("issued ") + d), byList = issued.at(1).contains(QStringLiteral("issued ") + d);
        EXPECT_EQ(int(byBarcode) + int(byList), 1) << d.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {d}), 1) << d.toStdString();
        const QString e = QStringLiteral("E%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int returned = rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {e});
        const int out = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {e});
        EXPECT_EQ(returned + out, 1) << e.toStdString() << ": given back " << returned << ", issued " << out;
        EXPECT_EQ(back.at(0).contains(QStringLiteral("withdrawn ") + e), returned == 1) << e.toStdString();
        EXPECT_EQ(back.at(1).contains(QStringLiteral("issued ") + e), out == 1) << e.toStdString();
    }
}

// One workstation sending ready units back to the crossmatch while another issues them: each unit
// either waits for its crossmatch again or is issued, never both.
TEST_P(MeetingRaceTest, ASendBackMeetingAnIssueSendsBackOrIssuesNeverBoth)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("crossmatched:G00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("sendback:G00000001"), QStringLiteral("issueone:G00000001")}, each);
    figures("sendback", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("G%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int back = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'RES' AND AKTIV = -1"), {knr});
        const int issued = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr});
        EXPECT_EQ(back + issued, 1) << knr.toStdString() << ": sent back " << back << ", issued " << issued;
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("sentback ") + knr), back == 1) << knr.toStdString();
        EXPECT_EQ(acked.at(1).contains(QStringLiteral("issued ") + knr), issued == 1) << knr.toStdString();
        if (back == 1) {
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0)
                << knr.toStdString() << ": sent back with its movement still open";
        }
    }
}

// The status correction putting ready units to issued while another workstation issues them from
// the list: each unit is issued once, by one of the two, with one issue booking.
TEST_P(MeetingRaceTest, AStatusCorrectionMeetingAnIssueIssuesOnce)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:H00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("restore:H00000001"), QStringLiteral("issueone:H00000001")}, each);
    figures("restoreready", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("H%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("restored ") + knr) + acked.at(1).contains(QStringLiteral("issued ") + knr), 1)
            << knr.toStdString() << ": issued by both or by neither";
        EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0) << knr.toStdString();
    }
}

// Two workstations putting the same administered units back to issued, and billing their emergency
// service, at once: each unit comes back from the history once and whole, and is billed once.
TEST_P(MeetingRaceTest, TwoCorrectionsOfOneAdministeredUnitChangeItOnce)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    {
        db::Database db = site.open();
        seedServices(db);
    }
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("issued:W00000001:") + Site::requestPatient(1), each));
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("transfuse:W00000001"), each));
    {
        // The units' billing rows, as the recording writes them on a site that bills its units.
        db::Database db = site.open();
        for (int i = 0; i < each; ++i) {
            const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
            if (rows(db, QStringLiteral("patend"), QStringLiteral("knr = ? AND indikation = 'FFP'"), {knr}) == 0)
                db.execute(QStringLiteral("INSERT INTO patend (INTPAEND, pnr, aufnahme, knr, indikation, komplika, werein, wannein, aktiv) "
                                          "VALUES (?, ?, '0001', ?, 'FFP', 0, 12, '2026.01.0110:00:00', -1)"),
                           {QStringLiteral("B-") + knr, Site::requestPatient(1), knr});
        }
    }
    site.startTogether();
    std::vector<QStringList> acked = race(site, {QStringLiteral("emergency:W00000001"), QStringLiteral("emergency:W00000001")}, each);
    figures("emergency", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the billings"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("patend"), QStringLiteral("knr = ? AND indikation = 'NOT-9' AND aktiv = -1"), {knr}), 1)
            << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("billed ") + knr) + acked.at(1).contains(QStringLiteral("billed ") + knr), 1)
            << knr.toStdString() << ": billed by both or by neither";
    }
    db.close();
    // The second pair starts together as well.
    QDir shared(site.sharedDir());
    for (const QString& f : shared.entryList({QStringLiteral("ready-*"), QStringLiteral("go")}, QDir::Files)) shared.remove(f);
    acked = race(site, {QStringLiteral("restore:W00000001"), QStringLiteral("restore:W00000001")}, each);
    figures("restore", acked);
    db = site.open();
    expectConsistent(db, QStringLiteral("after the status corrections"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 0) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("restored ") + knr) + acked.at(1).contains(QStringLiteral("restored ") + knr), 1)
            << knr.toStdString() << ": put back by both or by neither";
    }
}

// Two workstations correcting the same units' delivery data at once: each unit keeps one current
// row, holding one of the two corrections, with every correction a version of its own.
TEST_P(MeetingRaceTest, TwoDataCorrectionsOfOneUnitKeepOneCurrentRow)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:Q00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("correct:Q00000001"), QStringLiteral("correct:Q00000001")}, each);
    figures("correct", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("Q%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ?"), {knr}), 3) << knr.toStdString() << ": a correction lost";
        const QString note = db.scalar(QStringLiteral("SELECT LIEFERSCHEIN_NR FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr})->toString().trimmed();
        EXPECT_TRUE(note == QStringLiteral("LS-WS1-%1").arg(i) || note == QStringLiteral("LS-WS2-%1").arg(i)) << knr.toStdString() << " " << note.toStdString();
        // A correction keeps the unit where it was: ready for its patient.
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND stat = 'BER'"), {knr}), 1) << knr.toStdString();
    }
}

// Two workstations recording the same issued units as transfused at once: each unit is recorded
// once, the other workstation refused (the unit no longer issued when it records).
TEST_P(MeetingRaceTest, TwoRecordingsOfOneUnitRecordItOnce)
{
    Site site(GetParam());
    const int each = rounds(16, 6);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("issued:V00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    figures("transfuse", race(site, {QStringLiteral("transfuse:V00000001"), QStringLiteral("transfuse:V00000001")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("V%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ?"), {knr}), 1) << knr.toStdString() << ": recorded as often";
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'VER'"), {knr}) +
                      rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND stat = 'VER' AND AKTIV = -1"), {knr}),
                  1)
            << knr.toStdString() << ": not transfused once";
    }
}

// Reserved units of one request found incompatible on one workstation while another assigns new
// units to the same request: every count change stays, so the request's units still to provide,
// its assigned and its issued units add up to what it asks for.
TEST_P(MeetingRaceTest, AVerdictMeetingAnAssignmentKeepsTheRequestCounts)
{
    Site site(GetParam());
    const int each = rounds(12, 5);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:X00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("reject:X00000001:") + patient, QStringLiteral("take:Y00000001:") + patient}, each);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});
    figures("reject", acked);
    if (!acked.empty()) {
        EXPECT_EQ(acked.front().filter(QRegularExpression(QStringLiteral("^crossmatched "))).size(), each)
            << acked.front().join(QLatin1String(", ")).toStdString();
    }
}

// Two workstations storing the result of the same heparin (and platelet-function) request at once: one finding stands,
// stored by the workstation that acknowledged it; the other commit finds no open row and prints
// nothing (the workstation checks that itself), or no longer finds the request in its list.
TEST_P(MeetingRaceTest, TwoCommitsOfOneHeparinOrPlateletRequestStoreOneFinding)
{
    for (const char* kind : {"heparin", "thrombo"}) {
        SCOPED_TRACE(kind);
        const QString k = QString::fromLatin1(kind);
        const QString table = k == QLatin1String("heparin") ? QStringLiteral("hepa_befun") : QStringLiteral("thr_befun");
        Site site(GetParam());
        const int each = rounds(16, 6);
        const QString patient = Site::requestPatient(1);
        ASSERT_NO_FATAL_FAILURE(prepare(site, k + QStringLiteral("req:5000:") + patient, each));
        site.startTogether();
        const std::vector<QStringList> acked =
            race(site, {k + QStringLiteral("meet:5000:") + patient, k + QStringLiteral("meet:5000:") + patient}, each);
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the race"));
        expectWholeHaemostasisFindings(db, {});
        figures(kind, acked);
        if (acked.size() != 2) return;
        for (int i = 0; i < each; ++i) {
            const QString auf = QString::number(5000 + i);
            QStringList storedBy;
            for (int w = 0; w < 2; ++w)
                if (acked[size_t(w)].contains(QStringLiteral("stored ") + auf)) storedBy << QString::number(w + 1);
            ASSERT_EQ(storedBy.size(), 1) << auf.toStdString() << " stored by " << storedBy.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(rows(db, table, QStringLiteral("pnr = ? AND aufnahme = ? AND werein = ? AND aktiv = -1"),
                           {patient, auf, storedBy.first().toInt()}),
                      1)
                << auf.toStdString() << ": the finding stands as the other workstation's";
        }
    }
}

// Two instrument servers storing the same results at once: each result is filed once, under its
// own order, whichever server came first.
TEST_P(MeetingRaceTest, TwoServersStoringOneResultFileItOnce)
{
    Site site(GetParam());
    const int each = rounds(20, 10);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserorders:M"), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("analysermeet:M"), QStringLiteral("analysermeet:M")}, each);
    figures("analysermeet", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QHash<QString, int> stored;
    for (const QStringList& ws : acked)
        for (const QString& a : ws) stored[a.section(QLatin1Char(' '), 1, 1)] += a.section(QLatin1Char(' '), 2, 2).toInt();
    QStringList numbers;
    for (int i = 0; i < each; ++i) {
        numbers << QStringLiteral("stored M%1").arg(i);
        EXPECT_EQ(stored.value(QStringLiteral("M%1").arg(i)), 4) << i;
    }
    reliability::expectAnalyserResults(db, numbers);
}

// Take-backs of ready units meeting assignments to the same request: the request counts stand as
// both workstations left them, never a value one of them read before the other wrote.
TEST_P(MeetingRaceTest, ATakeBackMeetingAnAssignmentKeepsTheRequestCounts)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:C00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("withdrawone:C00000001"), QStringLiteral("take:Y00000001:") + patient}, each);
    figures("takeback", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});
}

// Two workstations loading the same hand-overs at once: one open antibody request per admission.
TEST_P(MeetingRaceTest, TwoHandOversOfOneAdmissionFileOneRequest)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("handover:H2400001"), QStringLiteral("handover:H2400001")}, each);
    figures("handover", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ak_befun WHERE pnr = 'H2400001' AND aktiv = -1"))->toInt(), each);
}

// Releases meeting the demand screen's openings: every order numbered once with its positions,
// and the rebuild whole.
TEST_P(MeetingRaceTest, ReleasesMeetingDemandOpeningsNumberOnceAndRebuildWhole)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedRelease(db);
    }
    site.startTogether();
    const int each = rounds(6, 3);
    figures("releasedemand", race(site, {QStringLiteral("release"), QStringLiteral("demand")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
}

// Two windows of one workstation requesting from the archive at once, again and again: each
// request draws an id of its own, so no answer or fetched document goes to the other's request.
TEST_P(MeetingRaceTest, TwoWindowsRequestingAtOnceDrawDistinctIds)
{
    Site site(GetParam());
    const int each = rounds(8, 5);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("requestid:WSR"), QStringLiteral("requestid:WSR")}, each);
    figures("requestid", acked);
    QStringList all;
    for (const QStringList& ws : acked) all << ws;
    EXPECT_EQ(all.size(), 2 * each);
    const QSet<QString> distinct(all.cbegin(), all.cend());
    EXPECT_EQ(distinct.size(), all.size()) << "an id was drawn twice: " << all.join(QLatin1Char(' ')).toStdString();
    db::Database db = site.open();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundKommunikation"))->toInt(), 2 * each);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BefundId) FROM LINDGAUBefundKommunikation"))->toInt(), 2 * each);
    expectConsistent(db, QStringLiteral("after the race"));
}

INSTANTIATE_TEST_SUITE_P(Meetings, MeetingRaceTest, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         [](const auto& info) { return std::string(info.param == DbEngine::SQLite ? "SQLite" : "Odbc"); });

}  // namespace
