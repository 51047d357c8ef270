// The stand-in PCS hospital database of the hospital suites: a SQLite file reached through the
// SQLite ODBC driver, a DSN of the test's own ODBC configuration and landxrb rows, with the PCS
// tables as the case lookup and the ward request workbench read and write them (date columns as
// text, so the exact text sent can be asserted).
#pragma once
#include "HospitalFixture.h"
#include "PcsCatalog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace hemora::test {

// One folder for the whole run: the ODBC driver manager reads its user configuration from it once
// (it keeps what it read), so the configuration is written before any connection of the process;
// the long connect string's DATABASE=pathpt names the stand-in file in the working directory.
inline QDir& pcsFolder()
{
    static QTemporaryDir dir;
    static QDir d = [] {
        QDir folder(dir.path());
        const QFile ini(folder.filePath(QStringLiteral("odbc.ini")));
        QString text = QStringLiteral("[PCSTEST]\nDriver=SQLite3\nDatabase=") + folder.filePath(QStringLiteral("pathpt")) +
                       QStringLiteral("\n");
        // The test server as a data source too, for the variant with the owner pub.
        const QString base = odbcBase();
        if (!base.isEmpty()) {
            const auto part = [&](const char* key) {
                const QRegularExpression re(QStringLiteral("(?:^|;)\\s*%1\\s*=\\s*([^;]*)").arg(QString::fromLatin1(key)),
                                            QRegularExpression::CaseInsensitiveOption);
                return re.match(base).captured(1).remove(QLatin1Char('{')).remove(QLatin1Char('}'));
            };
            text += QStringLiteral("[PCSPG]\nDriver=") + part("DRIVER") + QStringLiteral("\nServername=") + part("SERVER") +
                    QStringLiteral("\nPort=") + part("PORT") + QStringLiteral("\nDatabase=postgres\n");
            // The stand-in PCS database "pathpt" on the test server, for the statements only a server runs.
            text += QStringLiteral("[PCSPATHPT]\nDriver=") + part("DRIVER") + QStringLiteral("\nServername=") + part("SERVER") +
                    QStringLiteral("\nPort=") + part("PORT") + QStringLiteral("\nDatabase=pathpt\n");
        }
        // Another suite of this program may have named a configuration already: the data sources
        // are added to it.
        QString named = qEnvironmentVariable("ODBCINI");
        if (named.isEmpty()) {
            named = ini.fileName();
            qputenv("ODBCINI", named.toLocal8Bit());
        }
        QFile target(named);
        QByteArray held;
        if (target.open(QIODevice::ReadOnly)) held = target.readAll();
        target.close();
        if (!held.contains("[PCSTEST]") && target.open(QIODevice::WriteOnly | QIODevice::Append))
            target.write(QByteArray("\n") + text.toUtf8());
        return folder;
    }();
    return d;
}
inline const QDir& pcsFolderAtStart = pcsFolder();

class PcsTest : public HospitalTest {
protected:
    void SetUp() override
    {
        HospitalTest::SetUp();
        if (IsSkipped()) return;
        QFile inst(QStringLiteral("/etc/odbcinst.ini"));
        if (!inst.open(QIODevice::ReadOnly) || !inst.readAll().contains("[SQLite3]"))
            GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
        QDir& dir = pcsFolder();
        // A kept ODBC connection still reads the file removed here, and its check ("SELECT 1")
        // cannot tell: no connection of an earlier case may serve this one.
        db::Database::closeIdleConnections();
        QFile::remove(dir.filePath(QStringLiteral("pathpt")));
        savedCwd_ = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            db::Database pcs = db::Database::openSqlite(dir.filePath(QStringLiteral("pathpt")), true);
            pcs.createSchema(pcsCatalog());
        }
        gWorkstation = QStringLiteral("WS1");
        connection(QStringLiteral("P"));
        QFile::remove(logFile());
        QFile::remove(traceFile());
    }
    void TearDown() override
    {
        if (!savedCwd_.isEmpty()) QDir::setCurrent(savedCwd_);
        gWorkstation.clear();
        HospitalTest::TearDown();
    }
    // A landxrb row of a kind for the stand-in.
    void connection(const QString& kind, int pos = 1, const QString& dsn = QStringLiteral("PCSTEST"),
                    const QString& khname = QStringLiteral("KH Mitte"))
    {
        row("landxrb", {"pos", "KHNAME", "KHNR", "hemora_duko", "dsn", "database", "uid1", "pwd", "protocol", "aktiv"},
            {pos, khname, QStringLiteral("1"), kind, dsn, QStringLiteral("x"), QStringLiteral("pcsuser"), QStringLiteral("geheim"),
             QStringLiteral("tcp"), -1});
    }
    // Rows of the stand-in PCS database.
    static db::Database pcsDb() { return db::Database::openSqlite(pcsFolder().filePath(QStringLiteral("pathpt"))); }
    void pcs(const char* table, const QStringList& columns, const QVariantList& values)
    {
        db::Database d = pcsDb();
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        d.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QString::fromLatin1(table), columns.join(','), marks.join(',')),
                  values);
    }
    void pcs(const char* table, const QMap<QString, QVariant>& v) { pcs(table, v.keys(), v.values()); }
    void pcsCase(qlonglong fall, const QString& id, int mand = 0)
    {
        pcs("ka_fall", {"fall_zahl", "i_nummer", "kf_aktiv", "kf_status", "pcs_mand"}, {fall, id, 0, QStringLiteral("A"), mand});
    }
    void history(const QString& from, const QString& log)
    {
        pcs("hist_main", {"hist_tab", "uidx", "hist_log", "pcs_mand"}, {QStringLiteral("dbm.pat_dat"), from, log, 0});
    }
    void ward(qlonglong fall, int klasse, const QString& stelle)
    {
        pcs("bau_fall", {"fall_zahl", "bf_klasse", "bf_lstelle", "bf_aktiv", "pcs_mand"}, {fall, klasse, stelle, 0, 0});
    }
    void patient(const QString& id, const QString& name, QMap<QString, QVariant> cols = {})
    {
        QMap<QString, QVariant> v{{"i_nummer", id},
                                  {"p_name", name},
                                  {"p_vnam", QStringLiteral(" anna ")},
                                  {"p_gebdat", QStringLiteral("01.02.1960")},
                                  {"p_anr", QStringLiteral("F")},
                                  {"p_gname", QVariant()},
                                  {"p_vernum", QVariant()},
                                  {"pcs_mand", 0}};
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        pcs("pat_dat", v.keys(), v.values());
    }
    static QString logFile() { return platform::ProgramFile(QStringLiteral("WS1_pcs.log")); }
    static QString traceFile() { return platform::ProgramFile(QStringLiteral("WS1_sqltext.text")); }
    static QString fileText(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QString savedCwd_;
};

}  // namespace hemora::test
