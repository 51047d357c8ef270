/*
 * Runs the Module7 product, barcode and remark lookups against small seeded tables and pins what
 * each returns for padded keys, inactive rows, nulls, blanks and duplicates. The fixture seeds the
 * product rows before every test, and tests that need barcode mappings or remarks add their own.
 * Results come back by return value or through reference arguments, so variables are often
 * preloaded to show whether a call overwrites or leaves them. Two tests also require that no error
 * was shown, so a missing row counts as a normal outcome.
 */
#include "LookupFixture.h"

#include "core/Globals.h"
#include "data/Module7_lookups.h"

#include <QFile>

using namespace hemora;

namespace {

struct ProductLookups : test::LookupTest {
    void SetUp() override
    {
        test::LookupTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so without this return the
        // rows below would still be inserted.
        if (IsSkipped()) return;
        product("EK", "Erythrozytenkonzentrat", "BC-EK", -1, "EKV", -1);
        // Inactive row: its name is still found by GetBlutartBezeichnung, while the long name and
        // the barcode come back empty.
        product("OLD", "Altprodukt", "BC-OLD", 0, QVariant(), 0);
        product("TK", " Thrombozyten ", "BC-TK", QVariant(), "   ", -1);
        product("FP", QVariant(), QVariant(), 0, QVariant(), -1);
    }
    void product(const char* code, const QVariant& name, const QVariant& barcode, const QVariant& kr, const QVariant& typ,
                 int aktiv)
    {
        row("blutart", {"blutart", "BEZEICHNUN", "BARTCODE", "KR_TEST", "BARTTYP", "aktiv"}, {code, name, barcode, kr, typ, aktiv});
    }
};

TEST_P(ProductLookups, NamesBarcodesAndFlags)
{
    EXPECT_EQ(Module7::GetBlutartBezeichnung("OLD  ", db()), QStringLiteral("Altprodukt"));
    EXPECT_EQ(Module7::GetBlutartBezeichnung("XX", db()), Module7::kNoFound);
    // Preloaded so that the empty result proves the argument was overwritten for the inactive
    // product.
    QString name = QStringLiteral("caller");
    Module7::get_blutart_langbezeichnung("OLD", name, db());
    EXPECT_EQ(name, QString());
    Module7::get_blutart_langbezeichnung("TK", name, db());
    EXPECT_EQ(name, QStringLiteral(" Thrombozyten "));

    bool kreuz = true;
    QString lang = QStringLiteral("caller");
    Module7::Get_Blutart_Kreuzprobe("OLD", kreuz, lang, db());
    EXPECT_FALSE(kreuz);
    // Unlike the long-name lookup, this one leaves the caller's text alone for the inactive
    // product.
    EXPECT_EQ(lang, QStringLiteral("caller"));
    Module7::Get_Blutart_Kreuzprobe("EK", kreuz, lang, db());
    EXPECT_TRUE(kreuz);
    EXPECT_EQ(lang, QStringLiteral("Erythrozytenkonzentrat"));
    Module7::Get_Blutart_Kreuzprobe("TK", kreuz, lang, db());
    // The flag was true from EK, so false here shows that a null KR_TEST is written as false. The
    // name is trimmed here, but not by get_blutart_langbezeichnung.
    EXPECT_FALSE(kreuz);
    EXPECT_EQ(lang, QStringLiteral("Thrombozyten"));

    EXPECT_EQ(Module7::GetBartCode4Blutart("EK ", db()), QStringLiteral("BC-EK"));
    EXPECT_EQ(Module7::GetBartCode4Blutart("OLD", db()), QString());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(ProductLookups, BillingTypeWritesItsTraceLine)
{
    gWorkstation = QStringLiteral("WS7");
    const QString path = platform::ProgramFile(QStringLiteral("WS7_patend.txt"));
    // The calls append to this file, so lines left from an earlier run would break the exact
    // comparison below.
    QFile::remove(path);
    QString typ = QStringLiteral("x");
    Module7::GET_BARTTYP_F_BLUTART(typ, " EK ", db());
    EXPECT_EQ(typ, QStringLiteral("EKV"));
    Module7::GET_BARTTYP_F_BLUTART(typ, "TK", db());
    EXPECT_EQ(typ, QString());
    Module7::GET_BARTTYP_F_BLUTART(typ, "XX", db());
    EXPECT_EQ(typ, QString());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Three calls give three lines: the trace is written for a blank type and an unknown product
    // too.
    EXPECT_EQ(f.readAll(), QByteArray("Nach G_GET_FROM_DUKO\r\nNach G_GET_FROM_DUKO\r\nNach G_GET_FROM_DUKO\r\n"));
    gWorkstation.clear();
}

TEST_P(ProductLookups, ProductOfABarcode)
{
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"BC-EK", "TK"});
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"M1", "OLD"});
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"M1", "TK"});
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"M2", "TK"});
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"M2", "EK"});
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"M3", "EK"});
    row("blutart_bartcode", {"BARTCODE", "blutart"}, {"M3", "EK"});
    EXPECT_EQ(Module7::GetBlutart("BC-EK ", db()), QStringLiteral("EK"));  // the product table wins
    // M1 maps to OLD and TK; the inactive OLD drops out, which leaves one product and no prompt.
    EXPECT_EQ(Module7::GetBlutart("M1", db()), QStringLiteral("TK"));
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(Module7::GetBlutart("M2", db()), Module7::kNoFound);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt,
              QStringLiteral("Es gibt mehr als 1 Blutart für die Produktnummer des Herstellers"));
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbCritical);
    // Two identical rows for EK also count as ambiguous, even though they name the same product.
    EXPECT_EQ(Module7::GetBlutartFromBlutartBartCode("M3", db()), Module7::kNoFound);
    EXPECT_EQ(Module7::GetBlutart("NONE", db()), Module7::kNoFound);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(ProductLookups, RemarksOfAUnit)
{
    const auto remark = [&](const char* key, const QVariant& text, const char* when, int aktiv = -1) {
        row("kons_anmerkung", {"intb1old", "anmerkung", "wannein", "aktiv"}, {key, text, when, aktiv});
    };
    remark("EK1234562026.01.01", "   ", "2026.01.0100:00:01");
    remark("EK1234562026.01.01", "erste", "2026.01.0100:00:02");
    remark("EK1234562026.01.01", QVariant(), "2026.01.0100:00:03");
    remark("EK1234562026.01.01", "dritte", "2026.01.0100:00:04");
    remark("EK1234562026.01.01", "alt", "2026.01.0100:00:05", 0);
    remark("EK_234562026.01.01", "fremd", "2026.01.0100:00:06");
    // The key is product, unit and date run together: EK + 123456 + 2026.01.01. Blank, null and
    // inactive remarks leave no empty piece between the separators.
    EXPECT_EQ(Module7::GetKonsAnmerkung("EK ", "123456 ", db()), QStringLiteral("erste; dritte"));
    EXPECT_EQ(Module7::GetKonsAnmerkung("EK", "_23456", db()), QStringLiteral("fremd"));  // "_" no wildcard
    EXPECT_EQ(Module7::GetKonsAnmerkung("EK", "999", db()), QString());
    // K1000 is not K10001: only a key going on with a date "yyyy.mm.dd" is the unit's.
    remark("EKK10002026.03.3110:00:00", "eigene", "2026.03.3110:00:00");
    // After the prefix EKK1000 this key goes on with "12026.03.3", which does not have the shape
    // of a date.
    remark("EKK100012026.03.3110:00:00", "K neg", "2026.03.3110:00:01");
    remark("EKK1000X2026.03.31", "fremd", "2026.03.3110:00:02");
    EXPECT_EQ(Module7::GetKonsAnmerkung("EK", "K1000", db()), QStringLiteral("eigene"));
    EXPECT_EQ(Module7::GetKonsAnmerkungen("EK", "K10001", db()), QStringList{"K neg"});
}

HEMORA_DB_TEST_SUITE(ProductLookups);

}  // namespace
