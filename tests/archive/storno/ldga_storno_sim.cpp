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
#include "../LdgaSim.h"

#include <QStringEncoder>

namespace {

constexpr const char* kProgram = "ldga_storno_sim";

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
    ldgasim::logCall(dir, args);
    const QSettings script(dir.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
    const QString bgrok = script.value(QStringLiteral("answer/bgrok")).toString();
    int rc = 0;
    if (!bgrok.isEmpty() && args.size() >= 2) {
        ldgasim::waitForTest(dir, script);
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
        const int dbRc = ldgasim::withDatabase(kProgram, script, [&](QSqlQuery& q) {
            const QString remark = script.value(QStringLiteral("answer/remark")).toString();
            return ldgasim::answer(kProgram, q, id, ldgasim::wide(args.at(0)), bgrok, remark) ? 0 : 3;
        });
        if (dbRc != 0) rc = dbRc;
    }
    ldgasim::done(dir);
    return rc;
}
