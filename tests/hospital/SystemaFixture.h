// The stand-in systema database: PAT_AUF and PAT_AUF_ARCHIV with the columns the case lookup reads,
// in a SQLite file reached through the SQLite ODBC driver and a DSN of the test's own ODBC
// configuration, which the setting ODBCCONN names.
#pragma once
#include "HospitalFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {

inline schema::Catalog systemaCatalog()
{
    using schema::Type;
    using schema::col;
    using schema::text;
    schema::Catalog c;
    schema::Table auf;
    auf.name = QStringLiteral("PAT_AUF");
    auf.columns = {text("PAT_AUF_NR", 20),   text("PAT_AMBK", 10),    text("pat_az", 20),       col("pat_jhdt", Type::Long),
                   text("PAT_PID_NR", 20),   text("PAT_NAME", 50),    text("PAT_VORNAME", 50),  text("PAT_GEB_NAME", 50),
                   text("PAT_GEB_DATUM", 30), text("PAT_GES", 5),     text("PAT_SVNR_4", 20),   text("PAT_LAST_LST", 20),
                   col("PAT_LAST_KLASSE", Type::Long)};
    c.add(auf);
    schema::Table archiv;
    archiv.name = QStringLiteral("PAT_AUF_ARCHIV");
    archiv.columns = {text("PAT_AUF_NR", 20), text("PAT_TITEL", 30)};
    c.add(archiv);
    return c;
}

// The folder of the stand-in file; its DSN SYSTEMATEST is added to the test's ODBC configuration
// before any connection of the process (the driver manager reads it once).
inline QDir& systemaFolder()
{
    static QTemporaryDir dir;
    static QDir d = [] {
        QDir folder(dir.path());
        QString named = qEnvironmentVariable("ODBCINI");
        if (named.isEmpty()) {
            named = folder.filePath(QStringLiteral("odbc.ini"));
            qputenv("ODBCINI", named.toLocal8Bit());
        }
        QFile target(named);
        QByteArray held;
        if (target.open(QIODevice::ReadOnly)) held = target.readAll();
        target.close();
        if (!held.contains("[SYSTEMATEST]") && target.open(QIODevice::WriteOnly | QIODevice::Append))
            target.write((QStringLiteral("\n[SYSTEMATEST]\nDriver=SQLite3\nDatabase=") + folder.filePath(QStringLiteral("systema.db")) +
                          QStringLiteral("\n"))
                             .toUtf8());
        return folder;
    }();
    return d;
}
inline const QDir& systemaFolderAtStart = systemaFolder();

class SystemaTest : public HospitalTest {
protected:
    // The site's connect string, with a password that holds ";".
    static inline const QString kConnect = QStringLiteral("ODBC;DSN=SYSTEMATEST;UID=hmv;PWD={ge;heim7}");

    void SetUp() override
    {
        HospitalTest::SetUp();
        if (IsSkipped()) return;
        QFile inst(QStringLiteral("/etc/odbcinst.ini"));
        if (!inst.open(QIODevice::ReadOnly) || !inst.readAll().contains("[SQLite3]"))
            GTEST_SKIP() << "SQLite ODBC driver (libsqliteodbc) not installed";
        db::Database::closeIdleConnections();
        const QString path = systemaFolder().filePath(QStringLiteral("systema.db"));
        QFile::remove(path);
        {
            db::Database d = db::Database::openSqlite(path, true);
            d.createSchema(systemaCatalog());
        }
        settings::setText(QStringLiteral("ODBCCONN"), kConnect);
        QFile::remove(abfrage());
    }
    // A case of PAT_AUF with its archive row; `cols` override the defaults.
    void systemaCase(const QString& aufNr, QMap<QString, QVariant> cols = {}, const QVariant& titel = QStringLiteral("dr."))
    {
        QMap<QString, QVariant> v{{"PAT_AUF_NR", aufNr},
                                  {"PAT_AMBK", QStringLiteral("AB")},
                                  {"pat_az", QStringLiteral("12345678")},
                                  {"pat_jhdt", 19},
                                  {"PAT_PID_NR", QStringLiteral("L1")},
                                  {"PAT_NAME", QStringLiteral(" muster ")},
                                  {"PAT_VORNAME", QStringLiteral("anna")},
                                  {"PAT_GEB_NAME", QStringLiteral("Bä-cker 3.")},
                                  {"PAT_GEB_DATUM", QStringLiteral("1960-02-01")},
                                  {"PAT_GES", QStringLiteral("w")},
                                  {"PAT_SVNR_4", QStringLiteral("1234")},
                                  {"PAT_LAST_LST", QStringLiteral("st1")},
                                  {"PAT_LAST_KLASSE", 0}};
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        db::Database d = db::Database::openSqlite(systemaFolder().filePath(QStringLiteral("systema.db")));
        QStringList marks;
        for (int i = 0; i < v.size(); ++i) marks << QStringLiteral("?");
        d.execute(QStringLiteral("INSERT INTO PAT_AUF (%1) VALUES (%2)").arg(v.keys().join(','), marks.join(',')), v.values());
        d.execute(QStringLiteral("INSERT INTO PAT_AUF_ARCHIV (PAT_AUF_NR, PAT_TITEL) VALUES (?, ?)"), {aufNr, titel});
    }
    static QString abfrage() { return platform::ProgramFile(QStringLiteral("Abfrage.txt")); }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

}  // namespace hemora::test
