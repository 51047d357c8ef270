// The first rows of a new site and the first log-on on it: the institution's header, the daily
// control row, the menu rights and the first administrator, whose password is stored only as its
// hash; the set-up tool takes that password from standard input.
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/Schema.h"
#include "core/frmLogon.h"
#include "core/Guard.h"
#include "core/modPWD.h"
#include "platform/EnvGuard.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "FirstVersion.h"
#include "support/DbFixture.h"

#include <QAction>
#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;
using hemora::test::EnvGuard;

namespace {

// Gives a value the form a string has in a registry file: quoted, in UTF-8, with backslashes and
// quotes escaped. The path C:\a comes out as "C:\\a"; an empty value comes out as "", so its entry
// is present but empty.
QByteArray regValue(const QString& v)
{
    QString s = v;
    // Backslashes go first: the other way round, the backslash put before a quote would itself be
    // doubled and the quote would end the value early.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return "\"" + s.toUtf8() + "\"";
}

// Runs its tests once per engine, each on a new site: a file in a temporary folder for SQLite, a
// server schema held by server_ for ODBC. Tests that prepare the database do so in a block of its
// own, so that connection is closed before the log-on or a tool opens the same site.
class FirstSite : public testing::TestWithParam<DbEngine> {
protected:
    void SetUp() override
    {
        fillSiteSchema();
        // The error desk is one instance for the whole test process; errors counted by an earlier
        // test would otherwise fail the checks that errorsShown() is 0.
        ErrDesk::instance().resetForTest();
        if (GetParam() == DbEngine::SQLite) {
            // The path is only named here and no file is made; the password test relies on that
            // when it checks that a refused run leaves none.
            path_ = dir_.filePath(QStringLiteral("site.db"));
            return;
        }
        // The skip leaves SetUp before server_ is filled. TearDown still runs then, and resetting
        // an empty optional does nothing.
        if (test::odbcBase().isEmpty()) GTEST_SKIP() << "HEMORA_TEST_ODBC not set";
        server_.emplace(QStringLiteral("first"));
    }
    void TearDown() override
    {
        // The test body's Workstation and its guards are gone by now, so the registry is read
        // afresh and this site's values do not stay for the next test.
        platform::ReloadRegistry();
        server_.reset();
    }
    bool sqlite() const { return GetParam() == DbEngine::SQLite; }
    QString connect() const { return server_ ? server_->connect() : QString(); }
    db::Database open() { return sqlite() ? db::Database::openSqlite(path_, true) : db::Database::openOdbc(connect()); }

    // The machine's registry file naming this site's database; the guards hold while it lives.
    struct Workstation {
        // The order counts: the file is written and closed, then the variables name it, then the
        // registry is reloaded. A log-on form loaded before this would not find the site. The file
        // check is an EXPECT because ASSERT returns from the function, which a constructor does
        // not allow.
        explicit Workstation(FirstSite& site)
        {
            QDir().mkpath(site.dir_.filePath(QStringLiteral("reports")));
            QFile reg(site.dir_.filePath(QStringLiteral("machine.reg")));
            EXPECT_TRUE(reg.open(QIODevice::WriteOnly));
            const bool sqlite = site.sqlite();
            reg.write("Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\start]\r\n");
            // The two engines fill opposite entries: SQLite has its file path in Ext_Data and an
            // empty Connect, ODBC an empty Ext_Data and a Connect of "ODBC;" followed by the
            // schema's connect string.
            reg.write("\"DB_ART\"=" + regValue(sqlite ? QStringLiteral("ACCESS") : QStringLiteral("SQLSERVER")) + "\r\n\"Ext_Data\"="
                      + regValue(sqlite ? site.path_ : QString()) + "\r\n\"Connect\"=" + regValue(sqlite ? QString() : QStringLiteral("ODBC;") + site.connect())
                      + "\r\n\"REPORT_PATH\"=" + regValue(site.dir_.filePath(QStringLiteral("reports")) + QLatin1Char('/')) + "\r\n\"DSN\"=\"DEMO\"\r\n");
            reg.write("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\VELDMARK\\HEMORA\\LOGDATEIEN]\r\n\"ERROR\"=\"\\\\ERROR.LOG\"\r\n");
            reg.close();
            machine.emplace("HEMORA_REGISTRY", reg.fileName().toLocal8Bit());
            // The fixture writes no none.reg, so the user settings of the machine the tests run on
            // stay out of the result.
            user.emplace("HEMORA_USER_REGISTRY", site.dir_.filePath(QStringLiteral("none.reg")).toLocal8Bit());
            platform::ReloadRegistry();
        }
        // Optional because the file names are known only once the constructor's body runs; client
        // has fixed values and is set before it.
        std::optional<EnvGuard> machine, user;
        EnvGuard client{"CLIENTNAME", "DEMO01"};
    };

    // Declared first and so destroyed last: the folder is removed after the other members are
    // gone.
    QTemporaryDir dir_;
    QString path_;
    std::optional<test::ServerSchema> server_;
};


}  // namespace

TEST_P(FirstSite, FirstRowsAndTheFirstLogOn)
{
    {
        db::Database db = open();
        // The blanks around it do not get a two-letter password accepted. The same connection is
        // used again below, so the refusal must leave it usable as well as the database empty.
        EXPECT_THROW(setup::createSite(db, {QStringLiteral("admin"), QStringLiteral("   ab  ")}), HemoraError);
        EXPECT_TRUE(setup::existingTables(db).isEmpty());  // nothing was left behind
        ASSERT_TRUE(setup::createSite(db, {QStringLiteral("admin"), QStringLiteral("demo")}));
        db::Recordset u = db.query(QStringLiteral("select * from pcode"));
        ASSERT_EQ(u.RecordCount(), 1);
        // The name was given as "admin" and is stored in capitals; the log-on below types it in
        // small letters and must still find it.
        EXPECT_EQ(u.text(QStringLiteral("NAME")), QStringLiteral("ADMIN"));
        EXPECT_EQ(u.field(QStringLiteral("LABEL")).toInt(), 3);
        EXPECT_EQ(u.text(QStringLiteral("PWDV")), QStringLiteral("3"));
        EXPECT_TRUE(modPWD::IsHash(u.text(QStringLiteral("passwort"))));
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from whoami where aktiv = -1"))->toInt(), 1);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from heute"))->toInt(), 1);
        // The rights are one column per role, with -1 for granted and 0 for refused. Changing the
        // system parameters is open to chef but not to tag, while assigning units is open to tag;
        // the & belongs to the stored key.
        EXPECT_EQ(db.scalar(QStringLiteral("select tag from zber where bez = ?"), {QStringLiteral("Ändern Systemparameter")})->toInt(), 0);
        EXPECT_EQ(db.scalar(QStringLiteral("select chef from zber where bez = ?"), {QStringLiteral("Ändern Systemparameter")})->toInt(), -1);
        EXPECT_EQ(db.scalar(QStringLiteral("select tag from zber where bez = ?"), {QStringLiteral("Konserven&zuweisung")})->toInt(), -1);
        EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from zber where bez like '---%'"))->toInt(), 0);
        // On the server the workstations' login writes through the program's role only.
        if (db.isServer()) {
            EXPECT_TRUE(db.scalar(QStringLiteral("SELECT has_table_privilege('hemora_program', 'blutban1', 'UPDATE')"))->toBool());
        }
    }

    // The workstation starts on the new site and the administrator logs on.
    Workstation ws(*this);
    platform::ScriptedDialogs dialogs;
    // Fixes the count of running instances at 1, so that other processes on the machine have no
    // say in the start. The hook outlives the form, so it is taken out again after the log-on.
    frmLogon::setInstanceCounter([] { return 1; });

    MDIForm1 main;
    menus::build(main);
    frmLogon* form = frmLogon::Load(main);
    // A running timer is the sign that loading got through; after a refused start it is stopped or
    // the form is gone.
    ASSERT_TRUE(form->timer()->isActive());
    // The tick is called directly, so the test neither waits for the interval nor depends on the
    // event loop.
    form->Timer1_Timer();
    for (const platform::ShownDialog& d : platform::script::shown())  // only the date-format note may come
        EXPECT_TRUE(d.prompt.startsWith(QStringLiteral("Achtung Datumsformat"))) << d.prompt.toStdString();
    form->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("admin"));
    form->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QStringLiteral("demo"));
    form->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    frmLogon::setInstanceCounter({});

    EXPECT_EQ(gLoggedOn, 1);
    EXPECT_EQ(gUserCode, QStringLiteral("1"));
    EXPECT_TRUE(main.windowTitle().startsWith(QStringLiteral("Hemora [ADMIN]")));
    EXPECT_TRUE(menus::item(QStringLiteral("mnuEditSyspara"))->isVisible());
    EXPECT_TRUE(menus::item(QStringLiteral("Konserven"))->isVisible());
    // Items whose site switch is off stay out of the menu: no rights row shows them again.
    for (const char* item : {"mnuLDGALSM", "mnuSAPCL", "mnuICTSGP", "NETKURS"})
        EXPECT_FALSE(menus::item(QString::fromLatin1(item))->isVisible()) << item;
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A workstation of the new version starts on a database of the first version: the log-on brings
// it to the catalogue's version right after opening it. A database of a newer program ends the
// start-up with a message naming both versions.
TEST_P(FirstSite, StartUpUpgradesAnOlderDatabaseAndRefusesANewerOne)
{
    {
        // The first version's tables are made by hand and only the rows are added, since
        // createSite would make tables of the current version.
        db::Database db = open();
        test::createFirstVersion(db);
        setup::addFirstRows(db);
    }
    Workstation ws(*this);
    platform::ScriptedDialogs dialogs;
    frmLogon::setInstanceCounter([] { return 1; });
    {
        MDIForm1 main;
        menus::build(main);
        frmLogon* form = frmLogon::Load(main);
        EXPECT_TRUE(form->timer()->isActive());
        for (const platform::ShownDialog& d : platform::script::shown())
            EXPECT_TRUE(d.prompt.startsWith(QStringLiteral("Achtung Datumsformat"))) << d.prompt.toStdString();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
        // This test ends with the load; the pending tick is not wanted.
        form->timer()->stop();
    }
    const int program = schema::site().version();
    {
        db::Database db = open();
        EXPECT_EQ(db.schemaVersion(), program);
        // One above the catalogue is the smallest version that counts as newer: with a program at
        // 7 the database now says 8.
        db.execute(QStringLiteral("UPDATE hemora_schema SET version = ?"), {program + 1});
    }
    // Drops the boxes of the first start, so the search below sees only what the second one shows.
    platform::script::clearShown();
    {
        MDIForm1 main;
        menus::build(main);
        // A refused start may delete the form; the QPointer then turns null instead of dangling.
        QPointer<frmLogon> form = frmLogon::Load(main);
        EXPECT_TRUE(!form || !form->timer()->isActive());
        bool refused = false;
        for (const platform::ShownDialog& d : platform::script::shown())
            refused = refused || d.prompt == db::Database::newerSchemaText(program + 1, program);
        EXPECT_TRUE(refused);
    }
    frmLogon::setInstanceCounter({});
    db::Database db = open();
    // The refused start must not have written its own lower version into the newer database.
    EXPECT_EQ(db.schemaVersion(), program + 1);
}

// A site whose stock holds one bag twice (as its number and as typed from its label) starts
// without the stock's identity index: the start names the index and the units, and works on.
TEST_P(FirstSite, StartUpNamesTheIdentityIndexItsRowsKeepFromBeingMade)
{
    {
        db::Database db = open();
        ASSERT_TRUE(setup::createSite(db, {QStringLiteral("admin"), QStringLiteral("demo")}));
        // The index has to go first, or the second insert would be rejected as a duplicate.
        db.execute(QStringLiteral("DROP INDEX IF EXISTS blutban1_unit_id"));
        const guard::SetUp setUp(db);
        // Without blanks and in capitals, g1234 98 654321 is G123498654321, so the first two rows
        // are one unit. U7 stands alone and must not be named.
        for (const char* knr : {"G123498654321", "g1234 98 654321", "U7"})
            db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, stat, AKTIV) VALUES (?, ?, 'EK', 'A +', '', -1)"),
                       {QString::fromLatin1(knr).left(8), QString::fromLatin1(knr)});
    }
    Workstation ws(*this);
    platform::ScriptedDialogs dialogs;
    frmLogon::setInstanceCounter([] { return 1; });
    {
        MDIForm1 main;
        menus::build(main);
        frmLogon* form = frmLogon::Load(main);
        form->Timer1_Timer();
        QStringList named;
        for (const platform::ShownDialog& d : platform::script::shown())
            if (!d.prompt.startsWith(QStringLiteral("Achtung Datumsformat"))) named << d.prompt;
        // The whole list is compared, so a second box would fail too. The count is of keys, not
        // rows: two rows share one key, which gives 1, shown as number and kind of unit.
        EXPECT_EQ(named, QStringList{QStringLiteral("Eindeutiger Index fehlt, weil gültige Zeilen doppelt stehen:\n"
                                                    "blutban1_unit_id, 1 doppelte Schlüssel: G123498654321/EK\n"
                                                    "Bitte verständigen Sie Ihre EDV, damit die doppelten Zeilen bereinigt werden.")});
        EXPECT_FALSE(form->closed());
        form->timer()->stop();
    }
    frmLogon::setInstanceCounter({});
}

TEST_P(FirstSite, ToolReadsThePasswordFromStandardInput)
{
    if (!sqlite()) GTEST_SKIP() << "the tool's database kinds are covered by the site set-up tests";
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/setup/hemora-setup");
    ASSERT_TRUE(QFileInfo(tool).isExecutable());
    // Closing the write channel gives the tool its end of input. Both output streams are merged,
    // so the check that the password is not echoed covers standard error too.
    auto run = [&](const QByteArray& input, QString* out) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, {QStringLiteral("--sqlite"), path_, QStringLiteral("--admin"), QStringLiteral("admin")});
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000));
        *out = QString::fromLocal8Bit(p.readAll());
        return p.exitCode();
    };
    QString out;
    // A refused password ends with 2 before the database file is made, so the next run on the same
    // path starts from nothing.
    EXPECT_EQ(run("ab\n", &out), 2);
    EXPECT_FALSE(QFileInfo::exists(path_));
    EXPECT_EQ(run("s3cret\n", &out), 0) << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("s3cret")));
    db::Database db = db::Database::openSqlite(path_);
    EXPECT_EQ(modPWD::Verify(QStringLiteral("s3cret"), db.scalar(QStringLiteral("select passwort from pcode"))->toString(), QStringLiteral("3")),
              modPWD::Match::Hash);
}

// The check tool compares the site's guard set with its own catalogue: a trigger gone is named.
TEST_P(FirstSite, CheckToolNamesAGuardTriggerGone)
{
    if (!sqlite()) GTEST_SKIP() << "the rules' engines are covered by the site check's tests";
    const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/check/hemora-check");
    ASSERT_TRUE(QFileInfo(tool).isExecutable());
    {
        db::Database db = open();
        ASSERT_TRUE(setup::createSite(db));
    }
    auto run = [&](QString* out) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(tool, {QStringLiteral("--sqlite"), path_});
        EXPECT_TRUE(p.waitForFinished(120000));
        *out = QString::fromLocal8Bit(p.readAll());
        return p.exitCode();
    };
    QString out;
    EXPECT_EQ(run(&out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("konsistent"))) << out.toStdString();
    QString trigger;
    {
        db::Database db = open();
        // The name comes from the catalogue for this engine, so the test holds when triggers are
        // renamed or reordered.
        trigger = schema::site().guardTriggers(db.engine()).front().name;
        test::pastTheLayer(db, QStringLiteral("DROP TRIGGER ") + trigger);
    }
    // The same site that passed above now ends with 1. One trigger was dropped, so the message
    // counts 1 and gives that name as its example.
    EXPECT_EQ(run(&out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Schreibschutz-Trigger fehlt oder ist veraltet: 1 (z. B. ") + trigger)) << out.toStdString();
}

// Without HEMORA_TEST_ODBC the ODBC runs are reported as skipped, not failed; the two tool tests
// skip there in either case.
INSTANTIATE_TEST_SUITE_P(Engines, FirstSite, testing::Values(DbEngine::SQLite, DbEngine::Odbc), hemora::test::engineName);
