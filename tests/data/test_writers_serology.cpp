#include "test_writers_fixture.h"

using namespace hemora;
using namespace Module5;

namespace {

schema::Table extraTestTable(const char* name)
{
    schema::Table t;
    t.name = QString::fromLatin1(name);
    t.columns = {schema::text("INTDC", 60), schema::text("pnr", 20), schema::text("Aufnahme", 10),
                 schema::col("aktiv", schema::Type::Short)};
    return t;
}

struct SerologyWriters : test::WriterTest {
    void addTables(schema::Catalog& c) override
    {
        WriterTest::addTables(c);
        c.add(extraTestTable("ET_KAELTE"));
        c.add(extraTestTable("ET_FREMD"));  // configured, but no request table of the site
        if (!schema::site().table("ET_KAELTE")) schema::site().add(extraTestTable("ET_KAELTE"));
    }
};

TEST_P(SerologyWriters, AntibodyIdentificationIsOrderedOncePerAdmission)
{
    platform::ScriptedDialogs dialogs;
    // Any length of number and admission takes the request; an empty key is refused through the
    // error handler, never written.
    ak_anforderung("1000001", "0001", -1, db());        // 7 characters
    ak_anforderung("1000002", "00001", -1, db());       // 5 characters
    EXPECT_EQ(count("ak_befun", "Pnr = '1000001' AND Aufnahme = '0001'"), 1);
    EXPECT_EQ(count("ak_befun", "Pnr = '1000002' AND Aufnahme = '00001'"), 1);
    ErrDesk::instance().scriptChoices({1, 1});
    ak_anforderung("  ", "0001", -1, db());
    ak_anforderung("1000003", " ", -1, db());
    EXPECT_EQ(errors(), 2);
    db().execute("DELETE FROM ak_befun");
    EXPECT_EQ(count("ak_befun"), 0);
    ak_anforderung(" 10000001 ", "0001", -1, db());
    auto rs = rows("SELECT * FROM ak_befun");
    EXPECT_EQ(rs.text("intak"), "1000000100012020.09.3014:05:09");
    EXPECT_EQ(rs.text("Pnr"), "10000001");
    EXPECT_EQ(rs.field("verdacht").toInt(), -1);
    ak_anforderung(" 10000001 ", "0001", -1, db());
    EXPECT_EQ(count("ak_befun"), 1);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt,
              "Für den Patienten  10000001  und die Aufnahme 0001 ist bereits eine Antikörperuntersuchung vorhanden. "
              "Bitte nehmen Sie diesen Patienten neu auf!");
    // The follow-up of a positive screening takes the standing request as done, asking nothing.
    platform::script::clearShown();
    EXPECT_EQ(ak_anforderung("10000001", "0001", -1, db(), true), AkRequest::Found);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(count("ak_befun"), 1);
    db().execute("UPDATE ak_befun SET aktiv = 0");
    EXPECT_EQ(ak_anforderung("10000001", "0001", -1, db(), true), AkRequest::Written);
    EXPECT_EQ(count("ak_befun", "aktiv = -1"), 1);

    write_to_ak_befun("10000002", "0001", 2, db());
    EXPECT_TRUE(rows("SELECT verdacht FROM ak_befun WHERE Pnr = '10000002'").isNull("verdacht"));
}

TEST_P(SerologyWriters, RequestRowsOfEachTest)
{
    write_to_ak_scree_anf(" 10000001", "0001", db());
    write_to_ak_scree_anf(" 10000001", "0001", db());
    write_to_ak_scree_erg("10000001", "0001", "negativ", db());
    write_to_thrombo_anf("10000001", "0001", db());
    write_to_HEPA_anf("10000001", "0001", db());
    write_to_ak_anm("10000001", "0001", "AKKEY", "Anti-D", db());
    write_to_ak_anm("10000001", "0001", "AKKEY", "Anti-K", db());
    EXPECT_EQ(count("AK_SCREE", "pnr = ' 10000001' AND INTAks = ' 1000000100012020.09.3014:05:09' AND erg IS NULL"), 2);
    EXPECT_EQ(count("AK_SCREE", "erg = 'negativ' AND Werein = 12 AND Wannein = '2020.09.3014:05:09'"), 1);
    EXPECT_EQ(count("THR_BEFUN", "INTTHR = '1000000100012020.09.3014:05:09' AND aktiv = -1"), 1);
    EXPECT_EQ(count("HEPA_BEFUN", "INTHEPA = '1000000100012020.09.3014:05:09'"), 1);
    EXPECT_EQ(count("Ak_anm", "INTpd = 'AKKEY'"), 2);
}

TEST_P(SerologyWriters, CoombsRequestsOnlyIntoFixedOrConfiguredRequestTables)
{
    db().execute("INSERT INTO EXTRATEST_DEFINITION (testnr, bez, modus, befunddruck, Tabelle, aktiv) VALUES (1, 'T1', 'M', 0, 'ET_KAELTE  ', -1)");
    db().execute("INSERT INTO EXTRATEST_DEFINITION (testnr, bez, modus, befunddruck, Tabelle, aktiv) VALUES (2, 'T2', 'M', 0, 'ET_FREMD', -1)");
    db().execute("INSERT INTO EXTRATEST_DEFINITION (testnr, bez, modus, befunddruck, Tabelle, aktiv) VALUES (3, 'T3', 'M', 0, 'patstamm', -1)");
    for (const char* name : {"MCOOMBS", "dCoombs", "et_kaelte", "ET_FREMD", "patstamm", "x; DROP TABLE patdat"})
        write_to_coombs_anf("10000001", "0001", name, db());
    EXPECT_EQ(count("MCoombs", "INTDC = '1000000100012020.09.3014:05:09'"), 1);
    EXPECT_EQ(count("dCoombs"), 1);
    EXPECT_EQ(count("ET_KAELTE"), 1);
    EXPECT_EQ(count("ET_FREMD"), 0);
    EXPECT_EQ(count("patstamm"), 0);
    EXPECT_EQ(errors(), 0);
}

TEST_P(SerologyWriters, GelCardWellsFollowTheControlNumber)
{
    struct Case {
        const char* control;
        const char* wells;  // which of e1..e6 are set
    };
    const Case cases[] = {{"38", "111000"}, {"07", "000111"}, {"38 ", "111111"}, {"99", "111111"}};
    int n = 0;
    for (const auto& c : cases) {
        const QString card = QString::number(++n);
        write_to_diaerg("10000001", "0001", "HUBER", "Eva", "W", "31.05.1970", "a", "b", "c", "d", "e", "f", "pos",
                        card, "Bez", "CHB" + card, "K0", c.control, "i2", "i3", "i4", "i5", "20200930", "LAB",
                        "20200930", db());
        auto rs = rows("SELECT * FROM DiaErg WHERE test = ?", {card});
        QString set;
        for (int w = 1; w <= 6; ++w) set += rs.isNull(QStringLiteral("e%1").arg(w)) ? '0' : '1';
        EXPECT_EQ(set, c.wells) << c.control;
        EXPECT_EQ(rs.text("kartennr"), "CHB" + card);
        EXPECT_EQ(rs.text("intdia"), "100000010001" + card + "20200930140509");
        EXPECT_EQ(rs.field("transmit").toInt(), 0);
    }
}

TEST_P(SerologyWriters, AutologousRows)
{
    setRandomForTest([] { return 0.5; });
    write_to_eigblut("10000001", "EK", "K1", 0, "0001", db());
    write_to_eigblut("10000001", "EK", "K2", 1, "0001", db());
    write_to_eigblut("10000001", "EK", "K3", 2, "0001", db());
    EXPECT_EQ(count("eigblut", "INTPD = '10000001K1EK2020.09.3014:05:095001' AND Aufnahme = ''"), 1);
    EXPECT_EQ(count("eigblut", "INTPD = '100000010001K2EK2020.09.3014:05:095001' AND Aufnahme = '0001'"), 1);
    EXPECT_EQ(count("eigblut", "knr = 'K3' AND Aufnahme = ''"), 1);

    clock = QDateTime(QDate(2020, 9, 30), QTime(9, 5, 3));
    write_to_eigspend("10000001", "30.09.2020", "K1", 450, "0001", "09:05", 3, 0, "Sr. A", 200, 250, db());
    EXPECT_EQ(rows("SELECT intpd FROM eigspend").text("intpd"), "10000001K195320200930");
    EXPECT_TRUE(rows("SELECT mengeery FROM eigspend").isNull("mengeery"));
    settings::setInteger("EB_PLASMATRENNUNG", 1);
    clock = QDateTime(QDate(2020, 9, 30), QTime(19, 15, 13));
    write_to_eigspend("10000001", "30.09.2020", "K2345678901", 450, "0001", "19:15", 3, -1, "Sr. A", 0, 250, db());
    auto rs = rows("SELECT * FROM eigspend WHERE knr = 'K2345678901'");
    EXPECT_EQ(rs.text("intpd"), "10000001K23456789011915132020093");  // 33 characters: the last one cut
    EXPECT_EQ(rs.text("intpd").size(), 32);
    EXPECT_FALSE(rs.isNull("mengeery"));
    EXPECT_EQ(rs.field("mengeplasma").toInt(), 250);

    write_to_eigzw("10000001", "0001", "", db());
    EXPECT_EQ(count("eigzw", "descr = '' AND intpd = '1000000100012020.09.3019:15:13'"), 1);
}

HEMORA_DB_TEST_SUITE(SerologyWriters);

}  // namespace
