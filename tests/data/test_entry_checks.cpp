/*
 * Checks how blood group entries are corrected, composed and stepped through, using tables of
 * input and expected text. The functions change the caller's string in place or fill a result
 * string, and the Rhesus check also reports through a flag and message boxes. Blanks are part of
 * the expected results, because the composed texts have fixed columns.
 */
#include "LookupFixture.h"

#include "data/Module8_checks.h"

using namespace hemora;

namespace {

struct EntryChecks : test::PlainLookupTest {};

TEST_F(EntryChecks, RhFormulaRules)
{
    // What happens to the middle pair depends on both the sign and the origin. Du with a negative
    // group becomes dd without a warning for KONS but stays for PATI. A group with neither plus
    // nor minus, or another origin, leaves the pair alone.
    struct Case {
        const char* formula;
        const char* bgr;
        const char* vonwo;
        const char* result;
        short testrh;  // 9: left unchanged
        const char* warning;
    };
    const Case cases[] = {
        {"CcD.e", "A +", "KONS", "CcD.e", 1, "Die Rhesusformel muß 6 Zeichen oder 0 Zeichen lang sein!"},
        {"", "A +", "KONS", "", 0, ""},
        {"", "A", "KONS", "", 1, "Die Blutgruppe + Rh muß mindestens 3 Zeichen lang sein!"},
        {"ccDdEE", "0 +", "KONS", "ccD.EE", 1,
         "Die mittleren zwei Zeichen der Rhesusformel bei Konserven sind falsch (bei positiver Blutgruppe ist nur "
         "<D.> oder <Du> erlaubt)!"},
        {"XcD.ee", "A +", "PATI", "CCD.ee", 1,
         "Die ersten zwei Zeichen der Rhesusformel sind falsch (nur <CC> erlaubt)!"},
        {"CcD.xe", "A +", "PATI", "CcD.EE", 1,
         "Die letzten zwei Zeichen der Rhesusformel sind falsch (nur <EE> erlaubt)!"},
        {"CcDuee", "A -", "KONS", "Ccddee", 0, ""},
        {"CcDuee", "A -", "PATI", "CcDuee", 9, ""},
        {"CcD.ee", "A -", "PATI", "Ccddee", 1,
         "Die mittleren zwei Zeichen der Rhesusformel bei Patienten sind falsch (bei negativer Blutgruppe ist nur "
         "<dd> oder <Du> erlaubt)!"},
        {"CcD6ee", "A +", "PATI", "CcD.ee", 0, ""},
        {"CcD6ee", "A +", "KONS", "CcD6ee", 9, ""},
        {"CcDpee", "A +", "KONS", "CcD.ee", 1,
         "Die mittleren zwei Zeichen der Rhesusformel bei Konserven sind falsch (bei positiver Blutgruppe ist nur "
         "<D.> oder <Du> erlaubt)!"},
        {"CcDpee", "A N", "KONS", "CcDpee", 9, ""},
        {"ccddee", "0 -", "XXXX", "ccddee", 9, ""},
    };
    for (const Case& c : cases) {
        // Shown boxes pile up across rows, and the count of one below holds only if each row
        // starts with none.
        platform::script::clearShown();
        QString f = QString::fromUtf8(c.formula);
        // 9 is a value the check does not set in these rows, so it tells an untouched flag from
        // one set to 0.
        short testrh = 9;
        Module8::rh_form_check(f, testrh, QString::fromUtf8(c.bgr), QString::fromUtf8(c.vonwo));
        EXPECT_EQ(f, QString::fromUtf8(c.result)) << c.formula << " " << c.bgr << " " << c.vonwo;
        EXPECT_EQ(testrh, c.testrh) << c.formula << " " << c.bgr;
        if (*c.warning) {
            ASSERT_EQ(platform::script::shown().size(), 1) << c.formula;
            EXPECT_EQ(platform::script::shown().first().prompt, QString::fromUtf8(c.warning));
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbExclamation);
        } else {
            EXPECT_TRUE(platform::script::shown().isEmpty()) << c.formula;
        }
    }
}

TEST_F(EntryChecks, RhFormulaIsCorrectedOneFaultPerCall)
{
    // Three faults take three calls, each with its own box: first the front pair XC becomes CC,
    // then the end pair xe becomes EE, and last the middle pair Dd becomes D. with its dot.
    QString f = QStringLiteral("XcDdxe");
    short testrh = 0;
    Module8::rh_form_check(f, testrh, QStringLiteral("A +"), QStringLiteral("KONS"));
    EXPECT_EQ(f, QStringLiteral("CCDdxe"));
    Module8::rh_form_check(f, testrh, QStringLiteral("A +"), QStringLiteral("KONS"));
    EXPECT_EQ(f, QStringLiteral("CCDdEE"));
    Module8::rh_form_check(f, testrh, QStringLiteral("A +"), QStringLiteral("KONS"));
    EXPECT_EQ(f, QStringLiteral("CCD.EE"));
    EXPECT_EQ(platform::script::shown().size(), 3);
}

TEST_F(EntryChecks, ResultTextOfTheAnalysis)
{
    // With an empty last pair the whole formula is left out, not just that pair. A blank Kell
    // value drops the word Kell, but the text keeps its padding to twelve characters.
    QString r;
    Module8::bgr_ergebnis_check("A ", "+", "Cc", "D.", "ee", "positiv", r);
    EXPECT_EQ(r, QStringLiteral("A +CcD.ee    Kell positiv"));
    Module8::bgr_ergebnis_check("A ", "+", "Cc", "D.", "", "positiv", r);
    EXPECT_EQ(r, QStringLiteral("A + Kell positiv"));
    Module8::bgr_ergebnis_check("A ", "+", "Cc", "D.", "ee", "       ", r);
    EXPECT_EQ(r, QStringLiteral("A +CcD.ee   "));
}

TEST_F(EntryChecks, StoredUnitForm)
{
    // The group and formula fill twelve characters and the Kell sign stands in the thirteenth.
    // Outer blanks go first, and a sign written straight after the formula stays there and is
    // repeated: AB+ccddee- ends up with a minus in places ten and thirteen. Without a Kell value
    // the text stops at twelve.
    const std::pair<const char*, const char*> cases[] = {
        {"A +CcD.ee negativ", "A +CcD.ee   -"},
        {"0 -", "0 -         "},
        {"B +      positiv", "B +         +"},
        {"AB+ccddee-", "AB+ccddee-  -"},
        {" A +CcD.ee+ ", "A +CcD.ee+  +"},
    };
    for (const auto& [in, out] : cases) {
        QString r;
        Module8::check_to_kell(QString::fromUtf8(in), r);
        EXPECT_EQ(r, QString::fromUtf8(out)) << in;
    }
}

TEST_F(EntryChecks, ThreeStateFieldsStepRound)
{
    // The field starts empty, which steps to negativ just as the blank state does. That state is
    // seven spaces, as long as either word.
    QString k;
    const char* expected[] = {"negativ", "positiv", "       ", "negativ"};
    for (const char* e : expected) {
        Module8::textkell_check(k);
        EXPECT_EQ(k, QString::fromUtf8(e));
    }
    // The screening field steps in another order: negativ, here in capitals, goes to blank, where
    // the Kell field goes on to positiv.
    QString s = QStringLiteral("NEGATIV");
    Module8::ak_screening_check(s);
    EXPECT_EQ(s, QStringLiteral("       "));
    Module8::ak_screening_check(s);
    EXPECT_EQ(s, QStringLiteral("negativ"));
}

}  // namespace
