#include "app/SiteSetup.h"

#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/MainMenu.h"
#include "core/frmLogon.h"
#include "core/Schema.h"
#include "core/modPWD.h"
#include "core/TableLock.h"

namespace hemora::setup {

QStringList existingTables(db::Database& db)
{
    const QString sql = db.engine() == schema::Engine::SQLite
        ? QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")
        : QStringLiteral("SELECT table_name FROM information_schema.tables "
                         "WHERE table_schema = current_schema() ORDER BY table_name");
    db::Recordset rs = db.query(sql);
    QStringList names;
    for (; !rs.isEOF(); rs.MoveNext()) names << rs.field(0).toString();
    return names;
}

namespace {

// The workstations' login reaches the site's tables through the program's role only: the tables
// stay the set-up login's, so that login alone alters them or their triggers.
void grantProgramRole(db::Database& db)
{
    if (db.engine() != schema::Engine::PostgreSQL) return;
    if (!db.scalar(QStringLiteral("SELECT to_regrole('hemora_program') IS NOT NULL"))->toBool()) return;
    // The schema's name as the server quotes it: no block of code, which the layer refuses.
    const QString schemaName = db.scalar(QStringLiteral("SELECT quote_ident(current_schema())"))->toString();
    db.execute(QStringLiteral("GRANT USAGE ON SCHEMA ") + schemaName + QStringLiteral(" TO hemora_program"));
    db.execute(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA ") + schemaName + QStringLiteral(" TO hemora_program"));
    db.execute(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA ") + schemaName + QStringLiteral(" TO hemora_program"));
}

}  // namespace

bool createSite(db::Database& db) { return createSite(db, FirstAdmin{}); }

bool createSite(db::Database& db, const FirstAdmin& admin)
{
    fillSiteSchema();
    bool created = false;
    db.transaction([&] {
        // Checked inside the unit: on the local file its write lock keeps a second set-up out.
        if (!existingTables(db).isEmpty()) return;
        db.createSchema(schema::site());
        addFirstRows(db, admin.name.isEmpty() ? nullptr : &admin);
        grantProgramRole(db);
        created = true;
    });
    return created;
}

int upgradeSite(db::Database& db, QStringList* indexesLeft)
{
    fillSiteSchema();
    const auto before = db.scalar(QStringLiteral("SELECT version FROM hemora_schema"));
    for (const auto& [name, duplicates] : db.upgradeSchema(schema::site()))
        if (indexesLeft) *indexesLeft << db.identityIndexLeft(schema::site(), name, duplicates);
    grantProgramRole(db);
    return before ? before->toInt() : 0;
}

void addFirstRows(db::Database& db) { addFirstRows(db, nullptr); }

namespace {

QString checkAccount(const FirstAdmin& account, const QString& who)
{
    const QString name = account.name.trimmed();
    if (name.isEmpty() || name.size() > 20) return QStringLiteral("the %1's name must have 1 to 20 characters").arg(who);
    const QString password = account.password.trimmed();
    if (password.size() < 4 || password.size() > 10)
        return QStringLiteral("the %1's password must have 4 to 10 characters (blanks at both ends do not count)").arg(who);
    return QString();
}

}  // namespace

QString checkAdmin(const FirstAdmin& admin) { return checkAccount(admin, QStringLiteral("administrator")); }

QString addUser(db::Database& db, const FirstAdmin& user, short level)
{
    QString problem = checkAccount(user, QStringLiteral("user"));
    if (!problem.isEmpty()) return problem;
    const QString name = user.name.trimmed().toUpper();
    const QString hash = modPWD::HashPassword(user.password);
    db.transaction([&] {
        problem.clear();
        // The next free code is drawn under the table's lock on the server; the local file's write
        // lock already keeps a second writer out.
        hemora::db::lockTables(db, QStringLiteral("pcode"));
        const auto taken = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pcode WHERE UCASE(TRIM(NAME)) = ? AND aktiv = -1"), {name});
        if (taken && taken->toLongLong() > 0) {
            problem = QStringLiteral("a user named %1 exists already").arg(name);
            return;
        }
        const auto last = db.scalar(QStringLiteral("SELECT MAX(CODE) FROM pcode"));
        const qint64 code = (last && !last->isNull() ? last->toLongLong() : 0) + 1;
        db.execute(QStringLiteral("insert into pcode (CODE, NAME, passwort, PWDV, aktiv, LABEL) values (?, ?, ?, ?, -1, ?)"),
                   {code, name, hash, QString::fromLatin1(modPWD::kHashScheme), level});
    });
    return problem;
}

void addFirstRows(db::Database& db, const FirstAdmin* admin)
{
    const schema::Catalog& site = schema::site();
    if (site.table(QStringLiteral("whoami")))
        db.execute(QStringLiteral("insert into whoami (INSTNAME, ABTEILUNG, GESLEITER, ABTLEITER, aktiv) values (?, ?, ?, ?, -1)"),
                   {QStringLiteral("Krankenhaus"), QStringLiteral("Blutdepot"), QVariant(), QVariant()});
    if (site.table(QStringLiteral("heute")))
        db.execute(QStringLiteral("insert into heute (intheute, datum, lfdnr, okend) values ('1', '01.01.2000', 1, 0)"));
    if (site.table(QStringLiteral("syspara"))) {
        // Rows the settings quick editor may update; the program itself never inserts settings.
        const QStringList keys = {QStringLiteral("ALDRUCK_STOP"), QStringLiteral("ALDRUCKKP_STOP")};
        for (const QString& key : keys)
            db.execute(QStringLiteral("insert into syspara (BEZEICHNUN, WERT, AKTIV) values (?, '0', -1)"), {key});
        db.execute(QStringLiteral("insert into syspara (BEZEICHNUN, WERT, AKTIV) values ('ANZAHL_TAGESETIKETTEN', '1', -1)"));
    }
    if (site.table(QStringLiteral("zber"))) {
        // One rights row for every caption the menu shows at load, and the settings editor, which
        // only a rights row shows. Every group may use them; the settings editor only "chef".
        QStringList seen;
        int modul = 0;
        for (const menus::ItemDef& d : menus::designTree()) {
            const QString caption = QString::fromUtf16(d.caption);
            const bool editor = qstrcmp(d.name, "mnuEditSyspara") == 0;
            // The late entry of blood-group details is hidden until a rights row shows it.
            const bool lateEntry = qstrcmp(d.name, "BGR_nach") == 0;
            // An item a site switch removes gets no row: the row would show it whatever the switch says.
            const bool switched = frmLogon::switchRemovedItems().contains(QString::fromLatin1(d.name));
            if ((!d.visible && !editor && !lateEntry) || switched || caption.startsWith(QLatin1Char('-')) || seen.contains(caption))
                continue;
            seen << caption;
            const int others = editor ? 0 : -1;
            db.execute(QStringLiteral("insert into zber (bez, modul, MDINAME, aktiv, C9, nacht, tag, chef, C1, C2, C3, C4, C5, C6, c7, c8) "
                                      "values (?, ?, ?, -1, ?, ?, ?, -1, ?, ?, ?, ?, ?, ?, 0, 0)"),
                       {caption, ++modul, caption, others, others, others, others, others, others, others, others, others});
        }
    }
    if (admin && site.table(QStringLiteral("pcode"))) {
        const QString problem = checkAdmin(*admin);
        if (!problem.isEmpty()) throw HemoraError(err::InternalError, problem);
        const QString name = admin->name.trimmed().toUpper();
        db.execute(QStringLiteral("insert into pcode (CODE, NAME, passwort, PWDV, aktiv, LABEL) values (1, ?, ?, ?, -1, 3)"),
                   {name, modPWD::HashPassword(admin->password), QString::fromLatin1(modPWD::kHashScheme)});
        if (site.table(QStringLiteral("syspara")))
            db.execute(QStringLiteral("insert into syspara (BEZEICHNUN, WERT, AKTIV) values ('ADMINISTRATION_MENU_USER', ?, -1)"), {name});
    }
}

}  // namespace hemora::setup
