// The analyser exchange on a test site: AstmDbTest with an exchange folder and a log folder of
// its own, a sender "S", the test-code rows, and helpers to refuse inserts and to read files.
#pragma once
#include "AstmDbFixture.h"
#include "core/AnsiFile.h"
#include "core/HemoraError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {

// Points the exchange and log settings at a temporary folder, so that tests can read back what was
// written there through path(), bytes(), errLog() and genLog(). refuseInserts() and allowInserts()
// work as a pair around the step whose inserts should fail.
struct AstmFilesTest : AstmDbTest {
    void SetUp() override
    {
        AstmDbTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkdir(QStringLiteral("log"));
        // dir.path() has no slash at its end, so both settings add one.
        settings::setText(QStringLiteral("ASTM_COMM_DIR"), dir.path() + QLatin1Char('/'));
        settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), dir.path() + QStringLiteral("/log/"));
        db().execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'S', -1)"));
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // A missing file and an empty one both give empty bytes.
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The default is the day of the fixture's starting clock. A test that moves now to 1 October
    // passes "20201001".
    QString errLog(const char* day = "20200930") const
    {
        return fromAnsi(bytes(path(QStringLiteral("log/ASTMErr") + QString::fromLatin1(day) + QStringLiteral(".txt"))));
    }
    QString genLog() const { return fromAnsi(bytes(path(QStringLiteral("log/ASTMGenLog20200930.txt")))); }

    // A trigger of the test that refuses every insert into the table.
    void refuseInserts(const char* table)
    {
        const QString t = QString::fromLatin1(table), name = QStringLiteral("refuse_") + t;
        // PostgreSQL triggers call a function, which must exist before the trigger names it; the
        // other branch puts the RAISE in the trigger body itself.
        if (isServer()) {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION ") + name +
                                    QStringLiteral("() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE INSERT ON ") + t +
                                    QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + name + QStringLiteral("()"));
        } else {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE INSERT ON ") + t +
                                    QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
    }
    void allowInserts(const char* table)
    {
        const QString t = QString::fromLatin1(table), name = QStringLiteral("refuse_") + t;
        // Needs an earlier refuseInserts() for the same table, since DROP without IF EXISTS fails
        // on a missing trigger. The trigger goes before the function because PostgreSQL will not
        // drop a function that a trigger still depends on.
        db().executePassThrough(isServer() ? QStringLiteral("DROP TRIGGER ") + name + QStringLiteral(" ON ") + t
                                           : QStringLiteral("DROP TRIGGER ") + name);
        if (isServer()) db().executePassThrough(QStringLiteral("DROP FUNCTION ") + name + QStringLiteral("()"));
    }

    // Created with the fixture and deleted with it, files included, so the folder is still there
    // during TearDown.
    QTemporaryDir dir;
};

}  // namespace hemora::test
