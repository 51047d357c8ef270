#include "Site.h"

#include "AnalyserCheck.h"
#include "data/Module7_lookups.h"
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Guard.h"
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

namespace hemora::reliability {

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

void Site::seedDifferentiations(db::Database& db, int first, int count)
{
    // Open antibody differentiations, each patient with a negative screening of an earlier admission
    // (seeded numbers: "000" after the letter).
    db.transaction([&] {
        for (int i = first; i < first + count; ++i) {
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
    });
}

Site::Site(DbEngine engine) : engine_(engine)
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
        if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE")) {
            server_->keep();
            std::printf("schema %s\n", qPrintable(server_->name()));
        }
    }
    db::Database db = open(true);
    setup::createSite(db);
    keeper_.emplace(open());
    setUp_.emplace(*keeper_, true);
    // The site's own rows, written past the gates as a site's set-up.
    const guard::SetUp setUp(db);
    // Ten patients whose admissions the versioned-row write copies.
    for (int i = 0; i < 10; ++i) {
        const QString pnr = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, aktiv) VALUES (?, ?, 'Kill', 'Test', -1)"),
                   {pnr, pnr});
        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES (?, ?, '0001', '0', -1)"), {pnr, pnr});
        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                   {pnr, pnr});
    }
    seedDifferentiations(db, 0, 300);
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

QString Site::pcsStandIn() const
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

std::unique_ptr<QProcess> Site::start(const QString& write, int count, const QString& workstation) const
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HEMORA_SHARED_DIR"), dir_.path());
    env.insert(QStringLiteral("HEMORA_WORKSTATION"), workstation);
    // A killed workstation cannot remove its temporary files: they lie in the site's folder and go
    // with it.
    env.insert(QStringLiteral("TMPDIR"), dir_.path());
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

bool Site::go(int workstations, int ms) const
{
    const QDir dir(dir_.path());
    if (!waitUntil([&] { return dir.entryList({QStringLiteral("ready-*")}, QDir::Files).size() >= workstations; }, ms))
        return false;
    QFile go(dir.filePath(QStringLiteral("go")));
    return go.open(QIODevice::WriteOnly);
}

QStringList lines(QProcess& p)
{
    QStringList out;
    for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
        if (!l.isEmpty()) out << QString::fromUtf8(l);
    return out;
}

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

bool finishAll(const std::vector<std::unique_ptr<QProcess>>& children, int ms, const std::function<void()>& meanwhile)
{
    const auto running = [&] { return std::any_of(children.cbegin(), children.cend(), [](const auto& c) { return c->state() != QProcess::NotRunning; }); };
    // Each acknowledged step is a line of output: output that grows is a workstation at work.
    const auto written = [&] {
        qint64 n = 0;
        for (const auto& c : children) n += c->bytesAvailable();
        return n;
    };
    for (qint64 seen = written(); running(); seen = written())
        if (!waitUntil(
                [&] {
                    if (meanwhile) meanwhile();
                    return !running() || written() != seen;
                },
                ms))
            return false;
    return true;
}

void expectConsistent(db::Database& db, const QString& when)
{
    for (const sitecheck::Violation& v : sitecheck::check(db))
        ADD_FAILURE() << when.toStdString() << ": " << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
}

void expectConsistent(db::Database& db, const QString& when, const QString& rule, qint64 standing)
{
    for (const sitecheck::Violation& v : sitecheck::check(db))
        if (v.rule != rule || v.rows != standing)
            ADD_FAILURE() << when.toStdString() << ": " << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
}

QHash<QString, qint64> keyCounts(db::Database& db, const QString& select, const QVariantList& params)
{
    QHash<QString, qint64> counts;
    db.forEachRow(select, params, [&](const QVariantList& r) {
        QStringList key;
        for (const QVariant& v : r) key << v.toString().trimmed();
        ++counts[key.join(QLatin1Char('|'))];
    });
    return counts;
}

qint64 rows(db::Database& db, const QString& table, const QString& where, const QVariantList& params)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)->toLongLong();
}

}  // namespace hemora::reliability
