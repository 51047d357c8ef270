#include "LookupFixture.h"

#include "core/Globals.h"
#include "data/Module7_lookups.h"

using namespace hemora;

namespace {

struct AdmissionLookups : test::LookupTest {
    void admission(const char* pnr, const char* aufnahme, const QVariant& tag, const QVariant& kisnr,
                   const QVariant& intnr = QVariant(), int aktiv = -1)
    {
        row("patdat", {"pnr", "aufnahme", "aktiv", "Tagesnumm", "kisnr", "INTNUMMER"}, {pnr, aufnahme, aktiv, tag, kisnr, intnr});
    }
    QString ortho(const char* aufnahme, const char* pnr = "P1")
    {
        QString t = QStringLiteral("x");
        Module7::get_Patdat_TagesnummerOrtho(QString::fromUtf8(pnr), QString::fromUtf8(aufnahme), t, db());
        return t;
    }
    QString day(const char* aufnahme, bool konsal = false)
    {
        QString t = QStringLiteral("x");
        if (konsal) Module7::get_patdat_tagesnummer4KONSAL_AZ_TAGESNUMMER("P1", QString::fromUtf8(aufnahme), t, db());
        else Module7::get_patdat_tagesnummer("P1", QString::fromUtf8(aufnahme), t, db());
        return t;
    }
};

TEST_P(AdmissionLookups, DayNumberAndCaseNumberChoices)
{
    admission("P1", "0001", "20260331001 ", "AZ1", "K1");
    admission("P1", "0002", "   ", "AZ2 ", QVariant());
    admission("P1", "0003", QVariant(), QVariant());
    EXPECT_EQ(day("0001"), QStringLiteral("20260331001 "));
    EXPECT_EQ(day("0002"), QString());
    EXPECT_EQ(day("0002", true), QString());  // key "NO" by default
    settings::setText(QStringLiteral("KONSAL_AZ_TAGESNUMMER"), QStringLiteral("TAGESNUMMER"));
    EXPECT_EQ(day("0002", true), QStringLiteral("   "));
    settings::setText(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("AZ"));
    EXPECT_EQ(day("0002"), QStringLiteral("AZ2 "));
    settings::setText(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("az"));
    EXPECT_EQ(day("0001"), QString());

    EXPECT_EQ(ortho("0001"), QStringLiteral("20260331001"));
    EXPECT_EQ(ortho("0002"), QString());
    settings::setInteger(QStringLiteral("ASTM"), 3);
    EXPECT_EQ(ortho("0001"), QStringLiteral("AZ1"));
    EXPECT_EQ(ortho("0003"), QString());  // null case number: day number not consulted
    settings::setInteger(QStringLiteral("AUTOVUE_PATNRTYP"), 3);
    EXPECT_EQ(ortho("0001"), QStringLiteral("K1"));
    settings::setInteger(QStringLiteral("AUTOVUE_PATNRTYP"), 4);
    EXPECT_EQ(ortho("0002"), QString());
    settings::setInteger(QStringLiteral("ASTMORTHOPNR_IST_KISNR"), 1);
    EXPECT_EQ(ortho("0002"), QStringLiteral("P1"));
    EXPECT_EQ(ortho("0002", "P9  "), QStringLiteral("P9"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AdmissionLookups, CaseNumbersLastRowDecides)
{
    admission("P1", "0001", QVariant(), "AZ1", "K1");
    admission("P1", "0001", QVariant(), QVariant(), QVariant());
    admission("P1", "0002", QVariant(), "AZ2", "K2");
    EXPECT_EQ(Module7::GetAZ("P1", "0002", db()), QStringLiteral("AZ2"));
    EXPECT_EQ(Module7::GetAZ("P1", "0009", db()), QString());
    EXPECT_EQ(Module7::GetAZ2("P1", "0002"), QStringLiteral("AZ2"));
    EXPECT_EQ(Module7::GetAZkurz("P1", "0002"), QStringLiteral("K2"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AdmissionLookups, OwnConnectionFailureGoesToTheErrorHandler)
{
    const QString saved = gDbName;
    const QString savedConnect = gDbConnect;
    gDbName = QStringLiteral("/nonexistent/none.db");
    gDbConnect = QStringLiteral("DSN=none_such_dsn");
    ErrDesk::instance().scriptChoices({2, 2});
    EXPECT_EQ(Module7::GetAZ2("P1", "0001"), QString());
    EXPECT_EQ(Module7::GetAZkurz("P1", "0001"), QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    gDbName = saved;
    gDbConnect = savedConnect;
}

TEST_P(AdmissionLookups, LatestAdmissionAndCaseNumber)
{
    QString kisnr = QStringLiteral("caller");
    QString aufnahme;
    Module7::get_last_kisnr("P1", kisnr, db());
    Module7::get_last_aufnahme("P1", aufnahme, db());
    EXPECT_EQ(kisnr, QStringLiteral("caller"));
    EXPECT_EQ(aufnahme, QStringLiteral("0001"));
    admission("P1", "0001", QVariant(), "AZ1");
    admission("P1", "0002", QVariant(), "  ");
    admission("P1", "0003", QVariant(), QVariant());
    admission("P1", "0004", QVariant(), "AZ4", QVariant(), 0);
    Module7::get_last_kisnr("P1", kisnr, db());
    Module7::get_last_aufnahme("P1", aufnahme, db());
    EXPECT_EQ(kisnr, QStringLiteral("AZ1"));
    EXPECT_EQ(aufnahme, QStringLiteral("0003"));
}

TEST_P(AdmissionLookups, AdmissionRangeOfACaseAsBoundValues)
{
    QString von = QStringLiteral("x"), bis = QStringLiteral("x");
    Module7::get_aufnahme_max_min("B", "P1", von, bis, db());
    EXPECT_EQ(von, QString());
    EXPECT_EQ(bis, QString());
    admission("P1", "0001", QVariant(), "A");
    admission("P1", "0002", QVariant(), "B");
    admission("P1", "0003", QVariant(), "B");
    admission("P1", "0004", QVariant(), "C");
    Module7::get_aufnahme_max_min("B", "P1", von, bis, db());
    EXPECT_EQ(von, QStringLiteral("0001"));
    EXPECT_EQ(bis, QStringLiteral("0003"));

    // The caller binds the bounds; a case number with a quote stays a value.
    db::Params params{QStringLiteral("P1")};
    const QString where = Module7::aufnahmeRangeCondition(QStringLiteral("aufnahme"), von, bis, params);
    EXPECT_EQ(where, QStringLiteral("(aufnahme >= ? and aufnahme <= ?)"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM patdat WHERE pnr = ? AND ") + where, params)->toInt(), 3);

    Module7::get_aufnahme_max_min("X' OR '1'='1", "P1", von, bis, db());
    EXPECT_EQ(von, QStringLiteral("0001"));
    EXPECT_EQ(bis, QString());
    params = {};
    EXPECT_EQ(Module7::aufnahmeRangeCondition(QStringLiteral("aufnahme"), von, bis, params), QStringLiteral("(aufnahme >= ?)"));
    EXPECT_EQ(params.size(), 1);
    EXPECT_EQ(Module7::aufnahmeRangeCondition(QStringLiteral("aufnahme"), QString(), QString(), params), QString());
}

HEMORA_DB_TEST_SUITE(AdmissionLookups);

}  // namespace
