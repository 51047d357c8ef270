// What the stand-ins for the archive's programs share: the start logged to calls.txt, the wait for
// the test's file, the database named in script.ini, and the answer in the request row of a key.
#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace ldgasim {

// The 16-character case number as the archive writes it: 20 characters, four blanks after the eighth.
inline QString wide(const QString& az)
{
    QString t = az;
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    return t.size() == 16 ? t.left(8) + QStringLiteral("    ") + t.mid(8) : az;
}

inline bool run(const char* program, QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (q.exec()) return true;
    qWarning("%s: %s", program, qPrintable(q.lastError().text()));
    return false;
}

// One line per start: the argument count, then the arguments, tab-separated.
inline void logCall(const QDir& dir, const QStringList& args)
{
    QFile calls(dir.filePath(QStringLiteral("calls.txt")));
    if (calls.open(QIODevice::Append))
        calls.write((QString::number(args.size()) + QLatin1Char('\t') + args.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
}

// The file the test names in answer/waitfor, for 30 seconds at the most.
inline void waitForTest(const QDir& dir, const QSettings& script)
{
    const QString waitFor = script.value(QStringLiteral("answer/waitfor")).toString();
    if (waitFor.isEmpty()) return;
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(dir.filePath(waitFor)) && t.elapsed() < 30000) QThread::msleep(10);
}

// Runs `work` on the database of script.ini's [db]; 2 when it does not open, else what `work` returns.
template <class F>
int withDatabase(const char* program, const QSettings& script, F work)
{
    int rc = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(script.value(QStringLiteral("db/driver")).toString(), QStringLiteral("sim"));
        db.setDatabaseName(script.value(QStringLiteral("db/name")).toString());
        if (db.driverName() == QLatin1String("QSQLITE")) db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            qWarning("%s: %s", program, qPrintable(db.lastError().text()));
            rc = 2;
        } else {
            QSqlQuery q(db);
            rc = work(q);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sim"));
    return rc;
}

// BGROK and ANMerkung into the request row of the key under the wide case number, the row made
// when there is none; false when a statement failed.
inline bool answer(const char* program, QSqlQuery& q, const QString& key, const QString& az, const QString& bgrok,
                   const QString& remark)
{
    if (!run(program, q, QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
             {bgrok, remark, az, key}))
        return false;
    return q.numRowsAffected() != 0 ||
           run(program, q, QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK, ANMerkung) VALUES (?, ?, ?, ?)"),
               {key, az, bgrok, remark});
}

// Marks the run as over for the test.
inline void done(const QDir& dir)
{
    QFile f(dir.filePath(QStringLiteral("done")));
    f.open(QIODevice::WriteOnly);
}

}  // namespace ldgasim
