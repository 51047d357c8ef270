// A stand-in for the archive reader LDGAReadBef.exe, built from its exchange format: it is started
// with the compact case number, the request key, the mode and one more argument, and answers by
// writing BGROK and ANMerkung into the request row of its key under the 20-character case number.
// It may also write the archive's duplicate-marker rows and value rows into the document of its key,
// before it answers.
//
// The test drives it through files in the program's own folder:
//   script.ini  [db] driver (QSQLITE/QODBC), name; [answer] bgrok ("" answers nothing), remark,
//               dupl (count) with dupl_N_wert/_kh/_wannein; values (count) with value_N_area/_wert/
//               _wannein/_kh (printable "Wert" rows); waitfor (a file to wait for first)
//   calls.txt   one line per start: the argument count, then the arguments, tab-separated (written)
//   done        created when the run is over (written)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QElapsedTimer>

namespace {

QString wide(const QString& az)
{
    QString t = az;
    while (t.endsWith(QLatin1Char(' '))) t.chop(1);
    return t.size() == 16 ? t.left(8) + QStringLiteral("    ") + t.mid(8) : az;
}

bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    if (q.exec()) return true;
    qWarning("ldga_reader_sim: %s", qPrintable(q.lastError().text()));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir dir(QCoreApplication::applicationDirPath());
    QStringList args = app.arguments().mid(1);
    {
        QFile calls(dir.filePath(QStringLiteral("calls.txt")));
        if (calls.open(QIODevice::Append)) calls.write((QString::number(args.size()) + QLatin1Char('\t') + args.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    }
    const QSettings script(dir.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
    const QString bgrok = script.value(QStringLiteral("answer/bgrok")).toString();
    const int dupl = script.value(QStringLiteral("answer/dupl"), 0).toInt();
    const int values = script.value(QStringLiteral("answer/values"), 0).toInt();
    int rc = 0;
    if ((!bgrok.isEmpty() || dupl > 0 || values > 0) && args.size() >= 2) {
        const QString waitFor = script.value(QStringLiteral("answer/waitfor")).toString();
        if (!waitFor.isEmpty()) {
            QElapsedTimer t;
            t.start();
            while (!QFile::exists(dir.filePath(waitFor)) && t.elapsed() < 30000) QThread::msleep(10);
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(script.value(QStringLiteral("db/driver")).toString(), QStringLiteral("sim"));
            db.setDatabaseName(script.value(QStringLiteral("db/name")).toString());
            if (db.driverName() == QLatin1String("QSQLITE")) db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                qWarning("ldga_reader_sim: %s", qPrintable(db.lastError().text()));
                rc = 2;
            } else {
                QSqlQuery q(db);
                const QString az = wide(args.at(0));
                const QString key = args.at(1);
                for (int i = 1; i <= values; ++i) {
                    const QString p = QStringLiteral("answer/value_%1_").arg(i);
                    if (!run(q, QStringLiteral("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, "
                                               "WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN) VALUES (?, ?, ?, 'ARCHIV', '0000', "
                                               "'Analysenergebnisse_Weitere', ?, 'Wert', ?, 'J', ?, '0')"),
                             {key, 800 + i, script.value(p + QStringLiteral("kh")), script.value(p + QStringLiteral("area")),
                              script.value(p + QStringLiteral("wert")), script.value(p + QStringLiteral("wannein"))}))
                        rc = 3;
                }
                if (!bgrok.isEmpty()) {
                    const QString remark = script.value(QStringLiteral("answer/remark")).toString();
                    if (!run(q, QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
                             {bgrok, remark, az, key}))
                        rc = 3;
                    else if (q.numRowsAffected() == 0 &&
                             !run(q, QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK, ANMerkung) VALUES (?, ?, ?, ?)"),
                                  {key, az, bgrok, remark}))
                        rc = 3;
                }
                for (int i = 1; i <= dupl; ++i) {
                    const QString p = QStringLiteral("answer/dupl_%1_").arg(i);
                    if (!run(q, QStringLiteral("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, AUFNAHME, WERT, WANNEIN) VALUES (?, ?, ?, 'DUPL', ?, ?)"),
                             {key, 900 + i, script.value(p + QStringLiteral("kh")), script.value(p + QStringLiteral("wert")),
                              script.value(p + QStringLiteral("wannein"))}))
                        rc = 3;
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sim"));
    }
    QFile done(dir.filePath(QStringLiteral("done")));
    done.open(QIODevice::WriteOnly);
    return rc;
}
