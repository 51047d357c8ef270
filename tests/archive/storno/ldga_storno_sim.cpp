// A stand-in for the archive's cancel program LDGAStornobef.exe, built from its exchange format: it
// is started with the compact case number, the request id, the mode and the document id, and
// answers by writing BGROK and ANMerkung into the request row of its id under the 20-character
// case number. Before it answers JA it leaves its result files in the workstation folder: for a
// list request (empty document id) "<request id>.txt" and ".xml", for a document request
// "<request id>.pdf".
//
// The test drives it through files in the program's own folder:
//   script.ini  [db] driver (QSQLITE/QODBC), name; [answer] bgrok ("" answers nothing), remark,
//               waitfor (a file to wait for first); [files] folder (default HEMORA_HOME), lines
//               (count) with line_N (the answer file's lines, written Windows-1252 with CR LF)
//   calls.txt   one line per start: the argument count, then the arguments, tab-separated (written)
//   done        created when the run is over (written)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QThread>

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
    qWarning("ldga_storno_sim: %s", qPrintable(q.lastError().text()));
    return false;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir dir(QCoreApplication::applicationDirPath());
    const QStringList args = app.arguments().mid(1);
    {
        QFile calls(dir.filePath(QStringLiteral("calls.txt")));
        if (calls.open(QIODevice::Append))
            calls.write((QString::number(args.size()) + QLatin1Char('\t') + args.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    }
    const QSettings script(dir.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
    const QString bgrok = script.value(QStringLiteral("answer/bgrok")).toString();
    int rc = 0;
    if (!bgrok.isEmpty() && args.size() >= 2) {
        const QString waitFor = script.value(QStringLiteral("answer/waitfor")).toString();
        if (!waitFor.isEmpty()) {
            QElapsedTimer t;
            t.start();
            while (!QFile::exists(dir.filePath(waitFor)) && t.elapsed() < 30000) QThread::msleep(10);
        }
        const QString id = args.at(1);
        if (bgrok == QLatin1String("JA")) {
            const QDir out(script.value(QStringLiteral("files/folder"), qEnvironmentVariable("HEMORA_HOME")).toString());
            if (args.value(3).isEmpty()) {
                QByteArray text;
                QStringEncoder cp1252("windows-1252");
                const int n = script.value(QStringLiteral("files/lines"), 0).toInt();
                for (int i = 1; i <= n; ++i)
                    text += QByteArray(cp1252(script.value(QStringLiteral("files/line_%1").arg(i)).toString())) + "\r\n";
                if (!writeFile(out.filePath(id + QStringLiteral(".txt")), text) ||
                    !writeFile(out.filePath(id + QStringLiteral(".xml")), "<documents/>\r\n"))
                    rc = 4;
            } else if (!writeFile(out.filePath(id + QStringLiteral(".pdf")), "%PDF-1.4\n% " + args.at(3).toUtf8() + "\n%%EOF\n")) {
                rc = 4;
            }
        }
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(script.value(QStringLiteral("db/driver")).toString(), QStringLiteral("sim"));
            db.setDatabaseName(script.value(QStringLiteral("db/name")).toString());
            if (db.driverName() == QLatin1String("QSQLITE")) db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
            if (!db.open()) {
                qWarning("ldga_storno_sim: %s", qPrintable(db.lastError().text()));
                rc = 2;
            } else {
                QSqlQuery q(db);
                const QString az = wide(args.at(0));
                const QString remark = script.value(QStringLiteral("answer/remark")).toString();
                if (!run(q, QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
                         {bgrok, remark, az, id}))
                    rc = 3;
                else if (q.numRowsAffected() == 0 &&
                         !run(q, QStringLiteral("INSERT INTO LINDGAUBefundKommunikation (BefundId, AZ, BGROK, ANMerkung) VALUES (?, ?, ?, ?)"),
                              {id, az, bgrok, remark}))
                    rc = 3;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("sim"));
    }
    QFile done(dir.filePath(QStringLiteral("done")));
    done.open(QIODevice::WriteOnly);
    return rc;
}
