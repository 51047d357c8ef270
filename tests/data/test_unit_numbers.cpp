#include "LookupFixture.h"

#include "core/Globals.h"
#include "data/Module8_checks.h"

using namespace hemora;

namespace {

const QString kShort = QStringLiteral(
    "Sie haben eine falsche oder keine Konservennummer eingegeben!\r\nDie Konservennummer mindestens 6-stellig sein!");

struct UnitNumbers : test::LookupTest {
    void SetUp() override
    {
        test::LookupTest::SetUp();
        if (IsSkipped()) return;
        row("blutart", {"blutart", "BARTTYP", "aktiv"}, {"EK", "EK", -1});
        row("blutart", {"blutart", "BARTTYP", "aktiv"}, {"APH", "APO", -1});
        row("blutart", {"blutart", "BARTTYP", "aktiv"}, {"KN", " KNO ", -1});
        row("blutart", {"blutart", "BARTTYP", "aktiv"}, {"OLD", "APO", 0});
        row("blutart", {"blutart", "aktiv"}, {"NUL", -1});
    }
    QString check(const QString& entry, const QString& bart, short* test = nullptr)
    {
        QString t = entry;
        short flag = 0;
        Module8::tstknr(t, bart, flag, db());
        if (test) *test = flag;
        return t;
    }
};

TEST_P(UnitNumbers, DelimitersLengthAndInsertion)
{
    short test = 0;
    EXPECT_EQ(check(QStringLiteral("   "), QString(), &test), QString());
    EXPECT_EQ(test, 0);
    EXPECT_TRUE(platform::script::shown().isEmpty());

    EXPECT_EQ(check(QStringLiteral("12.34.5"), QString(), &test), QStringLiteral("12345"));
    EXPECT_EQ(test, 1);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt, kShort);

    EXPECT_EQ(check(QStringLiteral(" 1234567.8 "), QString()), QStringLiteral("12345678"));
    EXPECT_EQ(check(QStringLiteral("Á123456"), QString()), QStringLiteral("A123456"));

    settings::setInteger(QStringLiteral("KONS_DELIMITER_INSERT"), 1);
    EXPECT_EQ(check(QStringLiteral("1234567.8"), QString()), QStringLiteral("1234567.8"));
    EXPECT_EQ(check(QStringLiteral("12345678"), QString()), QStringLiteral("1234567.8"));
    EXPECT_EQ(check(QStringLiteral("123456789"), QString()), QStringLiteral("123456789"));
    settings::setInteger(QStringLiteral("KONS_DELIMITER_POS"), 4);
    EXPECT_EQ(check(QStringLiteral("1234"), QString(), &test), QStringLiteral("1234"));  // below 6: never inserted

    settings::setText(QStringLiteral("KONS_ELIMINATOR"), QStringLiteral("-"));
    settings::setInteger(QStringLiteral("KONS_DELIMITER_INSERT"), 0);
    EXPECT_EQ(check(QStringLiteral("12-34-56.78"), QString()), QStringLiteral("12345678"));
    settings::setText(QStringLiteral("KONS_ELIMINATOR"), QStringLiteral("-/"));  // two characters match nothing
    EXPECT_EQ(check(QStringLiteral("12-34-5678"), QString()), QStringLiteral("12-34-5678"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(UnitNumbers, IsbtDonationNumberLimit)
{
    const QString scan = QStringLiteral("=A99992612345600");  // 16 characters: "=", number, flags
    // Labels are ISBT 128 whatever the delivery file: the setting changes nothing of a number.
    for (const char* supplier : {"", "KORNAU_ISBT128_V2.2", " BSDNORD_ISBT128_V2.2 "}) {
        SCOPED_TRACE(supplier);
        settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(supplier));
        EXPECT_EQ(check(scan, QStringLiteral("EK")), QStringLiteral("A999926123456"));
        EXPECT_EQ(check(scan, QString()), QStringLiteral("A999926123456"));
        EXPECT_EQ(check(scan, QStringLiteral("APH")), scan);
        EXPECT_EQ(check(scan, QStringLiteral("KN")), scan);
        EXPECT_EQ(check(scan, QStringLiteral("OLD")), QStringLiteral("A999926123456"));  // no active row
        EXPECT_EQ(check(scan, QStringLiteral("NUL")), QStringLiteral("A999926123456"));  // type NULL
        EXPECT_EQ(check(scan, QStringLiteral("XX")), QStringLiteral("A999926123456"));
        EXPECT_EQ(check(QStringLiteral("A99992612345600"), QString()), QStringLiteral("A999926123456"));
        EXPECT_EQ(check(QStringLiteral("A999926123456"), QString()), QStringLiteral("A999926123456"));
        // A longer number that is no donation number is another unit's: it is never cut.
        EXPECT_EQ(check(QStringLiteral("A999926123456001"), QString()), QStringLiteral("A999926123456001"));
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// The label prints the donation number with a boxed check character for typing: typed with it,
// the number is that unit's; a mistyped one (often another real bag's number) is refused and
// emptied, so no caller looks it up or stores it.
TEST_P(UnitNumbers, IsbtNumberTypedWithItsCheckCharacter)
{
    settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(Module8::kIsbtSupplier));
    short test = 0;
    // Also in lower case or with the label's blanks: the same number, checked the same.
    for (const char* typed : {"G123498654321H", "g123498654321h", "G1234 98 654321 H", "g1234 98 654321", " G123498654321h "}) {
        SCOPED_TRACE(typed);
        platform::script::clearShown();
        EXPECT_EQ(check(QString::fromLatin1(typed), QStringLiteral("EK"), &test), QStringLiteral("G123498654321"));
        EXPECT_EQ(test, 0);
        EXPECT_TRUE(platform::script::shown().isEmpty());
    }
    for (const char* typed : {"G123498654312H", "A9999261234560", "=G12349865432161", "g123498654312h", "G1234 98 654312 H"}) {
        SCOPED_TRACE(typed);
        platform::script::clearShown();
        test = 0;
        EXPECT_EQ(check(QString::fromLatin1(typed), QStringLiteral("EK"), &test), QString());
        EXPECT_EQ(test, 1);
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_EQ(platform::script::shown().first().prompt,
                  QStringLiteral("Die Spendennummer ") + QString::fromLatin1(typed) + QStringLiteral(" passt nicht zu ihrem Prüfzeichen"));
    }
    // Not for the products whose numbers are no donation numbers.
    platform::script::clearShown();
    EXPECT_EQ(check(QStringLiteral("G123498654312H"), QStringLiteral("APH"), &test), QStringLiteral("G123498654312H"));
    EXPECT_TRUE(platform::script::shown().isEmpty());
    // Under any other delivery-file setting the same: the label is read, never the setting.
    settings::setText(QStringLiteral("LS_LIEFERANT"), QString());
    EXPECT_EQ(check(QStringLiteral("g123498654312h"), QStringLiteral("EK"), &test), QString());
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die Spendennummer g123498654312h passt nicht zu ihrem Prüfzeichen")});
    EXPECT_EQ(check(QStringLiteral("g1234 98 654321"), QStringLiteral("EK"), &test), QStringLiteral("G123498654321"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(UnitNumbers, OpensTheSiteDatabaseOnlyWhenAProductIsGiven)
{
    db::Database empty;
    QString t = QStringLiteral("12345678");
    short test = 0;
    Module8::tstknr(t, QString(), test, empty);
    EXPECT_FALSE(empty.isSet());
    Module8::tstknr(t, QStringLiteral("EK"), test, empty);
    EXPECT_TRUE(empty.isSet());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

struct Receipt : test::LookupTest {
    void SetUp() override
    {
        test::LookupTest::SetUp();
        if (IsSkipped()) return;
        row("blutban1", {"knr", "bart", "aktiv"}, {"1000001", "EK", -1});
        row("blutban1", {"knr", "bart", "aktiv"}, {"1000002", "EK", 0});
        row("ban1old", {"knr", "bart", "aktiv"}, {"2000001", "EK", -1});
        row("ban1old", {"knr", "bart", "aktiv"}, {"2000001", "EK", -1});
        row("blutban1", {"knr", "bart", "aktiv"}, {"4711-001", "APH", -1});
        row("blutban1", {"knr", "bart", "aktiv"}, {"4711-002", "APH", -1});
        row("blutban1", {"knr", "bart", "aktiv"}, {"4711_X", "APH", -1});
        row("blutban1", {"knr", "bart", "aktiv"}, {"47119", "APH", -1});
    }
    short check(const char* knr, const char* bart, const char* table, const char* group = "")
    {
        short ok = 99;
        Module8::check_knr_in_blutban(QString::fromUtf8(knr), QString::fromUtf8(bart), QString::fromUtf8(table), ok,
                                      QString::fromUtf8(group), db());
        return ok;
    }
};

TEST_P(Receipt, StockRefusesHistoryAsks)
{
    EXPECT_EQ(check("1000001", "EK", "BLUTBAN1"), 0);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt,
              QStringLiteral("Konserve\nBlutart = EK\nKonservennummer: 1000001\nBereits vorhanden"));
    EXPECT_EQ(check("1000002", "EK", "blutban1"), -1);  // inactive row
    EXPECT_EQ(check("1000001", "EC", "BLUTBAN1"), -1);

    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    EXPECT_EQ(check("2000001", "EK", "BAN1OLD"), -1);
    EXPECT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbYesNo | platform::vbExclamation);
    platform::script::answer(platform::vbNo);
    platform::script::answer(platform::vbYes);
    EXPECT_EQ(check("2000001", "EK", "BAN1OLD"), 0);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(Receipt, BatchNumbersCountTheirUnitsWithWildcardsTakenLiterally)
{
    EXPECT_EQ(check("4711", "APH", "BLUTBAN1", "APO"), 4);
    EXPECT_EQ(check("4711-", "APH", "BLUTBAN1", "APO"), 2);
    EXPECT_EQ(check("4711_", "APH", "BLUTBAN1", "APO"), 1);  // "_" is no wildcard here
    EXPECT_EQ(check("47%", "APH", "BLUTBAN1", "APO"), -1);
    EXPECT_EQ(check("4712", "APH", "BLUTBAN1", "APO"), -1);
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(Receipt, OnlyTheStockAndItsHistoryMayBeNamed)
{
    ErrDesk::instance().scriptChoices({2});
    EXPECT_EQ(check("1000001", "EK", "blutban1 WHERE 1=1; DROP TABLE blutart; --"), 99);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM blutart")).has_value());
}

// The receipt's read of many units at once holds each as the one unit's read holds it: by its
// identity (blanks and case), its product trimmed in its own case, current rows only, a row without
// a product holding none, a product asked as NULL finding none; past a read's hundred too.
TEST_P(Receipt, ManyUnitsAreHeldAsEachOnesReadHoldsThem)
{
    row("blutban1", {"knr", "bart", "aktiv"}, {" 10 00003 ", " EK ", -1});
    row("blutban1", {"knr", "bart", "aktiv"}, {"k1000004", "EK", -1});
    row("blutban1", {"knr", "aktiv"}, {"1000005", -1});
    row("blutban1", {"knr", "bart", "aktiv"}, {"1000006", "PL", -1});
    row("blutban1", {"knr", "bart", "aktiv"}, {"1000007", QStringLiteral("  "), -1});
    row("blutban1", {"knr", "bart", "aktiv"}, {"1000008", "EK", 0});
    row("blutban1", {"knr", "bart", "aktiv"}, {"1000009", "ek", -1});
    row("blutban1", {"knr", "bart", "aktiv"}, {QStringLiteral("   "), "EK", -1});
    std::vector<std::pair<QString, QString>> asked;
    for (int i = 0; i < 230; ++i) asked.emplace_back(QStringLiteral("9%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("EK"));
    const std::vector<std::pair<const char*, const char*>> probes = {
        {"1000001", "EK"}, {"1000002", "EK"}, {"1000001", "EC"}, {"1000003", "EK"}, {"K1000004", " EK"}, {"1000005", "EK"},
        {"1000006", "EK"}, {"1000006", "PL"}, {"2000001", "EK"}, {" 1000001 ", "EK"}, {"1000007", nullptr}, {"1000007", ""},
        {"1000008", "EK"}, {"1000009", "EK"}, {"1000009", "ek"}, {"", "EK"}, {nullptr, "EK"}};
    // nullptr: a NULL asked, "": an empty text.
    const auto text = [](const char* t) { return t ? QString::fromUtf8(t, qsizetype(std::strlen(t))) : QString(); };
    for (size_t i = 0; i < probes.size(); ++i) asked[i * 13] = {text(probes[i].first), text(probes[i].second)};
    asked[100] = asked[99] = asked[0];
    const std::vector<bool> held = Module8::unitsHeld(db(), QStringLiteral("blutban1"), asked);
    ASSERT_EQ(held.size(), asked.size());
    int n = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
        SCOPED_TRACE((asked[i].first + QLatin1Char('/') + asked[i].second).toStdString());
        EXPECT_EQ(held[i], Module8::unitHeld(db(), QStringLiteral("blutban1"), asked[i].first, asked[i].second));
        n += held[i] ? 1 : 0;
    }
    // 1000001 four times (once padded), 1000003, K1000004, 1000006 as PL, 1000007's blank product
    // asked as an empty one (asked as NULL it holds none), 1000009 in its own case and the blank
    // number asked as an empty one (asked as NULL it holds none).
    EXPECT_EQ(n, 10);
    EXPECT_EQ(Module8::unitsHeld(db(), QStringLiteral("ban1old"), {{QStringLiteral("2000001"), QStringLiteral("EK")}}), std::vector<bool>{true});
}

HEMORA_DB_TEST_SUITE(UnitNumbers);
HEMORA_DB_TEST_SUITE(Receipt);

}  // namespace
