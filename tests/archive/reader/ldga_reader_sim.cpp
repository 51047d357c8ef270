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
#include "../LdgaSim.h"

namespace {

constexpr const char* kProgram = "ldga_reader_sim";

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir dir(QCoreApplication::applicationDirPath());
    QStringList args = app.arguments().mid(1);
    ldgasim::logCall(dir, args);
    const QSettings script(dir.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
    const QString bgrok = script.value(QStringLiteral("answer/bgrok")).toString();
    const int dupl = script.value(QStringLiteral("answer/dupl"), 0).toInt();
    const int values = script.value(QStringLiteral("answer/values"), 0).toInt();
    int rc = 0;
    if ((!bgrok.isEmpty() || dupl > 0 || values > 0) && args.size() >= 2) {
        ldgasim::waitForTest(dir, script);
        rc = ldgasim::withDatabase(kProgram, script, [&](QSqlQuery& q) {
            int result = 0;
            const QString az = ldgasim::wide(args.at(0));
            const QString key = args.at(1);
            for (int i = 1; i <= values; ++i) {
                const QString p = QStringLiteral("answer/value_%1_").arg(i);
                if (!ldgasim::run(kProgram, q,
                                  QStringLiteral("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, "
                                                 "WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN) VALUES (?, ?, ?, 'ARCHIV', '0000', "
                                                 "'Analysenergebnisse_Weitere', ?, 'Wert', ?, 'J', ?, '0')"),
                                  {key, 800 + i, script.value(p + QStringLiteral("kh")), script.value(p + QStringLiteral("area")),
                                   script.value(p + QStringLiteral("wert")), script.value(p + QStringLiteral("wannein"))}))
                    result = 3;
            }
            if (!bgrok.isEmpty() &&
                !ldgasim::answer(kProgram, q, key, az, bgrok, script.value(QStringLiteral("answer/remark")).toString()))
                result = 3;
            for (int i = 1; i <= dupl; ++i) {
                const QString p = QStringLiteral("answer/dupl_%1_").arg(i);
                if (!ldgasim::run(kProgram, q,
                                  QStringLiteral("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, AUFNAHME, WERT, WANNEIN) VALUES (?, ?, ?, 'DUPL', ?, ?)"),
                                  {key, 900 + i, script.value(p + QStringLiteral("kh")), script.value(p + QStringLiteral("wert")),
                                   script.value(p + QStringLiteral("wannein"))}))
                    result = 3;
            }
            return result;
        });
    }
    ldgasim::done(dir);
    return rc;
}
