// A unit's reading: the label's codes read by the published table with the site's rows only where
// the code is silent, the number read by the one reader, no group set refused.
#include "core/Settings.h"
#include "data/UnitLabel.h"

#include <gtest/gtest.h>

using namespace hemora;
using unitlabel::Source;

namespace {

TEST(UnitLabel, TheLabelsCodeDecidesAndTheSitesRowFillsOnlyWhatItLeavesOpen)
{
    const struct {
        const char* code;
        bool published;
        const char* siteGroup;
        const char* siteFormula;
        const char* siteKell;
        const char* group;
        const char* formula;
        const char* kell;
        const char* refusal;
    } cases[] = {
        // "0": no phenotype, no Kell; the row's "-" is not the label's.
        {"5100", true, "0 +", "", "-", "0 +", "", "", nullptr},
        // "1" carries C/c E/e (C- c+ E- e+) but no Kell: the label's formula, not the row's Kell;
        // a row saying other pairs is refused, as "2" (C+ c+ E- e+) agrees with it.
        {"5110", true, "0 +", "", "-", "0 +", "ccD.ee", "", nullptr},
        {"5110", true, "0 +", "CcD.ee", "-", "", "", "",
         "Der Blutgruppencode 5110 (Rh-Formel ccD.ee) widerspricht der Rh-Formel CcD.ee der Tabelle BCCode2BGR! Die Konserve wird nicht "
         "aufgenommen."},
        {"5120", true, "0 +", "CcD.ee", "-", "0 +", "CcD.ee", "", nullptr},
        {"06R0", true, "A -", "", "", "A -", "CCddEE", "+", nullptr},
        {"51A0", true, "0 +", "", "", "0 +", "ccD.ee", "-", nullptr},
        {"51T0", true, "0 +", "CcD.ee", "", "0 +", "", "+", nullptr},
        {"51J0", true, "0 +", "", "-", "", "", "",
         "Der Blutgruppencode 51J0 (Kell +) widerspricht dem Kell - der Tabelle BCCode2BGR! Die Konserve wird nicht aufgenommen."},
        {"0600", true, "A +", "", "", "", "", "",
         "Der Blutgruppencode 0600 (A Rh D negativ, Verwendung nicht festgelegt) widerspricht der Blutgruppe A + der Tabelle BCCode2BGR! "
         "Die Konserve wird nicht aufgenommen."},
        // Without the identifier the code is the site's own.
        {"510", false, "0 +", "CcD.ee", "-", "0 +", "CcD.ee", "-", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const unitlabel::CodeGroup g =
            unitlabel::fromCodes(QString::fromLatin1(c.code), c.published, QString::fromLatin1(c.siteGroup),
                                 QString::fromLatin1(c.siteFormula), QString::fromLatin1(c.siteKell));
        EXPECT_EQ(g.refusal, c.refusal ? QString::fromUtf8(c.refusal) : QString());
        if (c.refusal) continue;
        EXPECT_EQ(g.group, QString::fromLatin1(c.group));
        EXPECT_EQ(g.formula, QString::fromLatin1(c.formula));
        EXPECT_EQ(g.kell, QString::fromLatin1(c.kell));
    }
}

TEST(UnitLabel, AnEntryWithoutGroupIsRefusedAndTheNumberIsTheReadersForm)
{
    settings::applyBuiltIns();
    settings::setText(QStringLiteral("LS_LIEFERANT"), QStringLiteral("KORNAU_ISBT128_V2.2"));
    const auto typed = [](const char* text) { return unitlabel::Value{QString::fromLatin1(text), Source::Typed}; };
    const auto entry = [&](const char* knr, const char* abo, const char* rh = "", const char* formula = "", const char* kell = "") {
        return unitlabel::fromEntry(QString::fromLatin1(knr), QStringLiteral("EK"), QStringLiteral("EK"), typed(abo), typed(rh),
                                    typed(formula), typed(kell), QStringLiteral("20.04.2026"));
    };
    EXPECT_EQ(entry("F100002", "").refusal, "Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen.");
    // Typed as the label prints it: the reader's number; transposed: refused by its check.
    const unitlabel::Made label = entry("g1234 98 654321 h", "A", "+", "CcD.ee", "-");
    ASSERT_TRUE(label) << label.refusal.toStdString();
    EXPECT_EQ(label.reading->knr.text, "G123498654321");
    EXPECT_EQ(label.reading->group(), "A +CcD.ee   -");
    EXPECT_FALSE(entry("G1234 98 654312 H", "A", "+"));
    // The stock's layout of a group: ABO alone, ABO and sign, no formula without its C part.
    EXPECT_EQ(entry("F1", "A").reading->group(), "A         ");
    EXPECT_EQ(entry("F1", "0", "-", "D.ee", "+").reading->group(), "0 -         +");
    // A line keeps its reader's group as it stands.
    const unitlabel::Made line =
        unitlabel::fromLine(QStringLiteral("=G12349865432100"), QStringLiteral("EK"), QString(), QStringLiteral("A +CcDee-"),
                            QStringLiteral("20.04.2026"));
    ASSERT_TRUE(line) << line.refusal.toStdString();
    EXPECT_EQ(line.reading->knr, (unitlabel::Value{QStringLiteral("G123498654321"), Source::Line}));
    EXPECT_EQ(line.reading->group(), "A +CcDee-");
    settings::applyBuiltIns();
}

// The expiry's two forms from the reading's day, as the stock row and its grants take them: the
// other form built from the day's parts, a day not of ten characters gives neither.
TEST(UnitLabel, TheExpiryGivesBothFormsOfATenCharacterDayAndNoneOtherwise)
{
    struct Case {
        const char* expiry;
        const char* abldat;
        const char* abldatum;
    };
    const Case cases[] = {
        {"20.04.2030", "2030.04.20", "20.04.2030"},
        {"2030.04.20", "2030.04.20", "20.04.2030"},
        {"  01.12.2029 ", "2029.12.01", "01.12.2029"},  // trimmed first
        {"31.12.9999", "9999.12.31", "31.12.9999"},
        {"2030-04-20", "2030-04-20", "20.04.2030"},  // not dotted at its third place: read as year first, as always
        {"1.4.2030", "", ""},
        {"20.04.20301", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        unitlabel::Reading r;
        r.expiry = {QString::fromLatin1(c.expiry), Source::Line};
        const unitlabel::ExpiryColumns e = unitlabel::expiryColumns(r);
        EXPECT_EQ(e.abldat, QString::fromLatin1(c.abldat)) << c.expiry;
        EXPECT_EQ(e.abldatum, QString::fromLatin1(c.abldatum)) << c.expiry;
        const unitlabel::StockColumns s = unitlabel::stockColumns(r);
        EXPECT_EQ(s.abldat, e.abldat) << c.expiry;
        EXPECT_EQ(s.abldatum, e.abldatum) << c.expiry;
    }
    // A day beyond Latin-1 is moved character by character, never narrowed.
    unitlabel::Reading wide;
    wide.expiry = {QStringLiteral("20.04.20\u20AC\u20AC"), Source::Line};
    EXPECT_EQ(unitlabel::expiryColumns(wide).abldat, QStringLiteral("20\u20AC\u20AC.04.20"));
}

}  // namespace
