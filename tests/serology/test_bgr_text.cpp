// The blood-group text layouts: reading form, patient form and the result label brought to its
// stored form. "_" in the tables stands for one blank.
#include "core/HemoraError.h"
#include "serology/Module10.h"

#include <gtest/gtest.h>

namespace {

QString b(const char* s) { return QString::fromUtf8(s).replace(QLatin1Char('_'), QLatin1Char(' ')); }

TEST(BloodGroupText, ReadingForm)
{
    struct Case {
        const char *c, *d, *e, *in, *kellText, *kel, *rhform, *bgr;
    } cases[] = {
        {"Cc", "D.", "ee", "A_+", "positiv", "+", "CcD.ee", "A_+CcD.ee+"},
        {"", "", "", "0_-", "negativ", "_______-", "", "0_-_______-"},
        {"cc", "dd", "ee", "AB-", "", "", "ccddee", "AB-ccddee"},
        {"Cc", "D", "ee", "B_+", "positiv", "_______+", "", "B_+_______+"},        // five characters: no formula
        {"", "", "", "A_+", "", "_______", "", "A_+_______"},                       // trailing blanks kept
        {"Cc", "D.", "ee", "A_+", "Positiv", "", "CcD.ee", "A_+CcD.ee"},            // other case: no sign
        {"Cc", "D.", "ee", "A_+", "_positiv", "", "CcD.ee", "A_+CcD.ee"},           // blanks count
        {"Cw", "D.", "ee", "0_+CcD.ee+", "negativ", "-", "CwD.ee", "0_+CwD.ee-"},   // only the group of bgrin
        {"", "", "", "A", "positiv", "_______+", "", "A_______+"},                  // a short group as it is
    };
    for (const Case& k : cases) {
        QString kel = QStringLiteral("x"), rhform = QStringLiteral("x"), bgr = QStringLiteral("x");
        Module10::make_bgr(b(k.c), b(k.d), b(k.e), b(k.in), b(k.kellText), kel, rhform, bgr);
        EXPECT_EQ(kel, b(k.kel)) << k.in << " " << k.kellText;
        EXPECT_EQ(rhform, b(k.rhform)) << k.in;
        EXPECT_EQ(bgr, b(k.bgr)) << k.in;
    }
    // The same text for bgrin and bgr, as the DiaMed result screen passes it.
    QString kel, rhform, same = b("AB+");
    Module10::make_bgr(QStringLiteral("cc"), QStringLiteral("D."), QStringLiteral("EE"), same, QStringLiteral("positiv"),
                       kel, rhform, same);
    EXPECT_EQ(same, b("AB+ccD.EE+"));
}

TEST(BloodGroupText, PatientForm)
{
    struct Case {
        const char* in;
        const char* formula;
        short kell;
        const char* out;
    } cases[] = {
        {"A_+", "CcD.ee", -1, "A_+CcD.ee+"},
        {"0_-", "", 1, "0_-______-"},
        {"AB+CcD.ee+", "ccD.EE", 0, "AB+ccD.EE"},
        {"B_-", "_CcD.ee", -1, "B_-_CcD.ee+"},   // the formula untrimmed
        {"B_-", "CcDee", 1, "B_-______-"},       // five characters: blanks
        {"A_+", "CcD.ee___", 2, "A_+CcD.ee___"},  // not determined: no sign
    };
    for (const Case& k : cases) {
        QString bgr = b(k.in);
        Module10::makePatbgr(bgr, b(k.formula), k.kell);
        EXPECT_EQ(bgr, b(k.out)) << k.in << " " << k.formula;
    }
}

TEST(BloodGroupText, ResultLabelNormalised)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"A_+CcD.ee____Kell_positiv", "A_+CcD.ee_+"},
        {"A_+_Kell_positiv", "A_+_______+"},
        {"0_-ccddee____Kell_negativ", "0_-ccddee_-"},
        {"AB+CcD.EE____Kell_", "AB+CcD.EE___"},   // Kell without a result: cut before it
        {"Kell_positiv", "_______+"},             // nothing before Kell
        {"A_+CcD.ee", "<same>"},                  // no Kell: the fallback
        {"A_+CcD.ee_kell_positiv", "<same>"},     // exact case only
    };
    for (const Case& k : cases) {
        const QString expected = QString::fromUtf8(k.out) == QLatin1String("<same>") ? b(k.in) : b(k.out);
        EXPECT_EQ(Module10::normaliseLabel(b(k.in), b(k.in)), expected) << k.in;
    }
    EXPECT_EQ(Module10::normaliseLabel(b("A_+"), QString("")), QString(""));
}

TEST(BloodGroupText, WorkListFileName)
{
    const QDate day(2024, 3, 15);
    EXPECT_EQ(Module10::workListFileName(day, QStringLiteral(" 5")), QStringLiteral("15032405.arb"));
    EXPECT_EQ(Module10::workListFileName(day, QStringLiteral("7")), QStringLiteral("15032407.arb"));
    EXPECT_EQ(Module10::workListFileName(day, QStringLiteral(" 123")), QStringLiteral("150324123.arb"));
    EXPECT_THROW(Module10::workListFileName(day, QStringLiteral("..\\x")), hemora::HemoraError);
}

}  // namespace
