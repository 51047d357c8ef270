// Rh-formula request and result rows, weak-D text and Rh pos-neg mark; the catalogue step that
// brings an older database to these columns.
#include "app/SiteUpgrades.h"
#include "core/ErrDesk.h"
#include "data/BloodGroupCheck.h"
#include "data/WriterTables.h"
#include "serology/SerologyFixture.h"
#include "serology/mod_rhformel.h"

#include <QTemporaryDir>
#include <optional>

namespace hemora::test {
namespace {

struct RhFormula : SerologyTest {
    void SetUp() override
    {
        SerologyTest::SetUp();
        if (IsSkipped()) return;
        // The blood-group row and the Rh-formula row of admission 0001, another admission, the master.
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "BGR", "aktiv"}, {QStringLiteral("B"), QStringLiteral("P1"), QStringLiteral("0001"), 5, QStringLiteral("A +"), -1});
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "AB0D3", "aktiv"}, {QStringLiteral("R"), QStringLiteral("P1"), QStringLiteral("0001"), -9999, QStringLiteral("RH"), -1});
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "aktiv"}, {QStringLiteral("O"), QStringLiteral("P1"), QStringLiteral("0002"), 5, -1});
        master(QStringLiteral("P1"), QStringLiteral("A +"), QVariant(), QVariant());
    }
    // "column of the blood-group row | of the Rh row | of admission 0002 | of the master"
    QString state(const char* column, const char* masterColumn = nullptr)
    {
        const QString c = QString::fromLatin1(column);
        QStringList parts;
        for (const char* key : {"B", "R", "O"})
            parts << value(QStringLiteral("SELECT %1 FROM patbgr_a WHERE Intpatbgr = ?").arg(c), {QString::fromLatin1(key)});
        parts << (masterColumn ? value(QStringLiteral("SELECT %1 FROM patstamm").arg(QString::fromLatin1(masterColumn)))
                               : QStringLiteral("-"));
        return parts.join(QLatin1Char('|'));
    }
};

TEST_P(RhFormula, TimeStamp) { EXPECT_EQ(mod_rhformel::GetNow(), QStringLiteral("2024.03.1514:22:01")); }

TEST_P(RhFormula, RequestRow)
{
    struct Case {
        const char *bgr, *group, *kell;
    } cases[] = {{"AB-CcD.ee-", "AB-", "-"}, {"0 +", "0 +", " "}, {"B -ccddee+", "B -", "+"}};
    int n = 0;
    for (const Case& k : cases) {
        const QString pnr = QStringLiteral(" Q%1 ").arg(++n);
        mod_rhformel::Write2RhFormelAnf(pnr, QStringLiteral(" 0003"), QString::fromLatin1(k.bgr), db());
        const auto rs = db().query(QStringLiteral("SELECT Intpatbgr, pnr, Aufnahme, BGR, kell, rh, code1, code2, code3, "
                                                  "Wanncode1, Wanncode2, Wanncode3, AB0D3, Druck, aktiv FROM patbgr_a WHERE pnr = ?"),
                                   {pnr.trimmed()});
        ASSERT_EQ(rs.RecordCount(), 1) << n;
        QStringList got;
        for (const QVariant& v : rs.rows()[0]) got << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        EXPECT_EQ(got, (QStringList{pnr.trimmed() + QStringLiteral("00032024.03.1514:22:01"), pnr.trimmed(), QStringLiteral("0003"),
                                    QString::fromLatin1(k.group), QString::fromLatin1(k.kell), QStringLiteral("<NULL>"),
                                    QStringLiteral("-9999"), QStringLiteral("-9999"), QStringLiteral("-9999"), QStringLiteral(" "),
                                    QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("RH"), QStringLiteral("0"),
                                    QStringLiteral("-1")}))
            << k.bgr;
    }
}

TEST_P(RhFormula, ResultIntoTheRequestRowAndTheMaster)
{
    gUserCode = QStringLiteral("7");
    const auto ask = [](const char* auf, const char* group) {
        bloodgroup::Ask a{QStringLiteral("P1"), QString::fromLatin1(auf), bloodgroup::Road::SingleEntry, QString::fromLatin1(group)};
        a.single = bloodgroup::Single::RhFormula;
        return a;
    };
    const auto write = [&](const char* auf, const char* group) {
        db().transaction([&] {
            mod_rhformel::WriteErgRhFormel(bloodgroup::checkAgainstStored(db(), ask(auf, group)).checked(), QString::fromLatin1(auf), db());
        });
    };
    write("0001", "A +CcD.ee+");
    EXPECT_EQ(state("bgr", "bgr"), QStringLiteral("A +|A +CcD.ee+|<NULL>|A +CcD.ee+"));
    EXPECT_EQ(state("rh", "rh"), QStringLiteral("<NULL>|CcD.ee|<NULL>|CcD.ee"));
    EXPECT_EQ(state("kell", "kell"), QStringLiteral("<NULL>|+|<NULL>|+"));
    EXPECT_EQ(state("code1"), QStringLiteral("5|7|5|-"));
    EXPECT_EQ(state("code2"), QStringLiteral("<NULL>|7|<NULL>|-"));
    EXPECT_EQ(state("Wanncode2", "wannein"), QStringLiteral("<NULL>|2024.03.1514:22:01|<NULL>|2024.03.1514:22:01"));
    EXPECT_EQ(value(QStringLiteral("SELECT werein FROM patstamm")), QStringLiteral("7"));

    // An admission without its Rh-formula row and a master without ABO and sign: no one-reading road.
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'NBN'"));
    std::optional<QString> refusal;
    db().transaction([&] { refusal = bloodgroup::checkAgainstStored(db(), ask("0002", "A +")).refusal(); });
    EXPECT_TRUE(refusal.has_value());
    EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm")), QStringLiteral("NBN"));
}

TEST_P(RhFormula, WeakDTextAndPosNegMark)
{
    const QString fifty = QString(49, QLatin1Char('x')) + QStringLiteral("Ä   ");
    struct Step {
        std::function<void(db::Database&)> call;
        const char *column, *masterColumn, *expected;
    } steps[] = {
        {[](db::Database& d) { mod_rhformel::WriteErgDWLang(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("DVI  "), d); },
         "DWLang", "DWLang", "<NULL>|DVI|<NULL>|DVI"},
        {[](db::Database& d) { mod_rhformel::WriteErgDWLang4BGR(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("weak D 1"), d); },
         "DWLang", "DWLang", "weak D 1|weak D 1|<NULL>|weak D 1"},
        {[&](db::Database& d) { mod_rhformel::UpdateDWLang4Patstamm(QStringLiteral("P1"), fifty, d); },
         "DWLang", "DWLang", nullptr},
        {[](db::Database& d) { mod_rhformel::UpdateDWLang4Patstamm(QStringLiteral("P1"), QString(""), d); },
         "DWLang", "DWLang", "weak D 1|weak D 1|<NULL>|"},
        {[](db::Database& d) { mod_rhformel::WriteRhPosNeg(QStringLiteral("P1"), QStringLiteral("0001"), -1, true, d); },
         "RHPosNeg", "RHPosNeg", "-1|-1|<NULL>|-1"},
        // A second reading's mark without a second reading stored: her mark stays, nothing of it is written.
        {[](db::Database& d) {
             ErrDesk::instance().scriptChoices({1});
             mod_rhformel::WriteRhPosNeg(QStringLiteral("P1"), QStringLiteral("0001"), 0, false, d);
         },
         "RHPosNeg2", "RHPosNeg", "<NULL>|<NULL>|<NULL>|-1"},
        {[](db::Database& d) {
             d.execute(QStringLiteral("UPDATE patbgr_a SET code2 = 7 WHERE Intpatbgr = 'B'"));
             mod_rhformel::WriteRhPosNeg(QStringLiteral("P1"), QStringLiteral("0001"), 0, false, d);
         },
         "RHPosNeg2", "RHPosNeg", "0|0|<NULL>|0"},
        {[](db::Database& d) { mod_rhformel::UpdateRHPosNeg4Patstammm(QStringLiteral("P1"), QStringLiteral("-1"), d); },
         "RHPosNeg", "RHPosNeg", "-1|-1|<NULL>|-1"},
        {[](db::Database& d) { mod_rhformel::UpdateRHPosNeg4Patstammm(QStringLiteral("P1"), QStringLiteral(" "), d); },
         "RHPosNeg", "RHPosNeg", "-1|-1|<NULL>|-1"},
        // Off -1 as the person correcting her master chose it.
        {[](db::Database& d) {
             d.transaction([&] {
                 const bloodgroup::Verdict v =
                     bloodgroup::checkAgainstStored(d, {QStringLiteral("P1"), QString(), bloodgroup::Road::Correction, QStringLiteral("A +")});
                 bloodgroup::openRecipientMark(d, v.checked(), 0);
                 mod_rhformel::UpdateRHPosNeg4Patstammm(QStringLiteral("P1"), QStringLiteral("0"), d);
             });
         },
         "RHPosNeg", "RHPosNeg", "-1|-1|<NULL>|0"},
    };
    int n = 0;
    for (const Step& s : steps) {
        s.call(db());
        const QString expected = s.expected ? QString::fromUtf8(s.expected)
                                            : QStringLiteral("weak D 1|weak D 1|<NULL>|") + fifty.trimmed();
        EXPECT_EQ(state(s.column, s.masterColumn), expected) << ++n;
    }
    EXPECT_EQ(state("RHPosNeg2", "RHPosNeg"), QStringLiteral("0|0|<NULL>|0"));
}

TEST_P(RhFormula, AWeakDTextBeyondFiftyCharactersIsRefusedWhole)
{
    ErrDesk::instance().scriptChoices({1});
    mod_rhformel::WriteErgDWLang4BGR(QStringLiteral("P1"), QStringLiteral("0001"), QString(51, QLatin1Char('x')), db());
    EXPECT_EQ(state("DWLang", "DWLang"), QStringLiteral("<NULL>|<NULL>|<NULL>|<NULL>"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

TEST_P(RhFormula, CatalogueUpgradeKeepsTheRows)
{
    // A database of the previous version: the two tables as they were, with rows in them.
    QTemporaryDir dir;
    std::optional<ServerSchema> server;
    db::Database old;
    if (isServer()) {
        server.emplace(QStringLiteral("upgrade"));
        old = db::Database::openOdbc(server->connect());
    } else {
        old = db::Database::openSqlite(dir.filePath(QStringLiteral("old.db")), true);
    }
    const bool pg = isServer();
    old.execute(pg ? QStringLiteral("CREATE TABLE patbgr_a (intpatbgr varchar(60), pnr varchar(20), aufnahme varchar(10), code1 smallint, aktiv smallint)")
                   : QStringLiteral("CREATE TABLE Patbgr_a (Intpatbgr TEXT, pnr TEXT, Aufnahme TEXT, code1 INTEGER, aktiv INTEGER)"));
    old.execute(pg ? QStringLiteral("CREATE TABLE patstamm (intpst varchar(60), pnr varchar(20), bgr varchar(20), dwlang varchar(10), rhposneg varchar(10), aktiv smallint)")
                   : QStringLiteral("CREATE TABLE patstamm (intPST TEXT, pnr TEXT, Bgr TEXT, DWLang TEXT, RHPosNeg TEXT, aktiv INTEGER)"));
    old.execute(QStringLiteral("CREATE TABLE hemora_schema (version integer NOT NULL)"));
    old.execute(QStringLiteral("INSERT INTO hemora_schema (version) VALUES (4)"));
    old.execute(QStringLiteral("INSERT INTO patbgr_a (intpatbgr, pnr, aufnahme, code1, aktiv) VALUES ('X', 'P1', '0001', 5, -1)"));
    old.execute(QStringLiteral("INSERT INTO patstamm (intpst, pnr, bgr, dwlang, rhposneg, aktiv) VALUES ('M1', 'P1', 'A +', 'DVI', '-1', -1)"));
    old.execute(QStringLiteral("INSERT INTO patstamm (intpst, pnr, bgr, dwlang, rhposneg, aktiv) VALUES ('M2', 'P2', '0 -', '', ' ', -1)"));
    old.execute(QStringLiteral("INSERT INTO patstamm (intpst, pnr, bgr, dwlang, rhposneg, aktiv) VALUES ('M3', 'P3', 'B +', NULL, '0', -1)"));

    // The site's step that brings the readings' columns (version 5), alone.
    schema::Catalog site, next;
    schema::addSiteUpgrades(site);
    for (const schema::Upgrade& u : site.upgrades())
        if (u.version == 5) next.addUpgrade(u);
    ASSERT_EQ(next.version(), 5);
    old.upgradeSchema(next);
    EXPECT_EQ(old.schemaVersion(), 5);
    const auto col = [&](const QString& sql) {
        QStringList out;
        for (const auto rs = old.query(sql); const auto& r : rs.rows()) out << (r.at(0).isNull() ? QStringLiteral("<NULL>") : r.at(0).toString());
        return out.join(QLatin1Char('|'));
    };
    EXPECT_EQ(col(QStringLiteral("SELECT code1 FROM patbgr_a")), QStringLiteral("5"));
    EXPECT_EQ(col(QStringLiteral("SELECT bgr FROM patstamm ORDER BY intpst")), QStringLiteral("A +|0 -|B +"));
    EXPECT_EQ(col(QStringLiteral("SELECT RHPosNeg FROM patstamm ORDER BY intpst")), QStringLiteral("-1|<NULL>|0"));
    EXPECT_EQ(col(QStringLiteral("SELECT DWLang FROM patstamm ORDER BY intpst")), QStringLiteral("DVI||<NULL>"));
    mod_rhformel::WriteErgDWLang4BGR(QStringLiteral("P1"), QStringLiteral("0001"), QString(50, QLatin1Char('w')), old);
    mod_rhformel::WriteRhPosNeg(QStringLiteral("P1"), QStringLiteral("0001"), -1, false, old);
    EXPECT_EQ(col(QStringLiteral("SELECT DWLang || ':' || RHPosNeg2 FROM patbgr_a")), QString(50, QLatin1Char('w')) + QStringLiteral(":-1"));
    EXPECT_EQ(col(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE RHPosNeg = -1")), QStringLiteral("1"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    // A database of this version is not upgraded again.
    old.upgradeSchema(next);
    EXPECT_EQ(old.schemaVersion(), 5);
}

HEMORA_DB_TEST_SUITE(RhFormula);

}  // namespace
}  // namespace hemora::test
