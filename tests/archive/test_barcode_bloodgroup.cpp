// A unit label's blood-group barcode translated by the site's table BCCode2BGR.
#include "archive/mod_ldgaqrm.h"
#include "core/Settings.h"
#include "data/LookupFixture.h"

namespace hemora::test {
namespace {

struct BarcodeBloodGroup : LookupTest {
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        c.add(schema::bcCode2BgrTable());
    }
    void code(const QVariant& bccode, const char* typ, const QString& bgr)
    {
        row("BCCode2BGR", {"BCCode", "typ", "BGR"}, {bccode, QString::fromLatin1(typ), bgr});
    }
};

TEST_P(BarcodeBloodGroup, TranslatesGroupFormulaAndKell)
{
    code(QStringLiteral("A1"), "BGR", QStringLiteral("A +"));
    code(QStringLiteral("A2"), "BGR", QStringLiteral("0 -"));
    code(QStringLiteral("B1"), "BGR", QStringLiteral("AB+X"));  // longer than its part: cut
    code(QStringLiteral("7"), "RHFO", QStringLiteral("Ccee"));
    code(QStringLiteral("7"), "KELL", QStringLiteral("+"));
    code(QStringLiteral("8"), "RHFO", QStringLiteral("ccEe"));
    code(QStringLiteral("8"), "KELL", QStringLiteral("-"));
    code(QStringLiteral("9"), "RHFO", QStringLiteral("CCee"));  // formula without group row
    code(QString(""), "KELL", QStringLiteral("-"));              // the empty code's rows
    code(QString(""), "RHFO", QStringLiteral("ccee"));
    code(QStringLiteral("O'"), "BGR", QStringLiteral("0 +"));   // an apostrophe is a value like any other

    struct Case {
        short withFormula;
        const char* scanned;
        const char* expected;
    };
    const Case cases[] = {
        {0, "A17", "A +       "},  // switch 0: only the group, whatever the third character
        {0, "A1", "A +       "},
        {1, "A17", "A +CcD.ee+"},
        {1, "A28", "0 -ccddEe-"},
        {1, "A17  ", "A +CcD.ee+"},  // trailing blanks of the scan removed
        {1, "B18", "AB+ccD.Ee-"},
        {1, "A1", "A +ccD.ee-"},    // exactly two characters: the empty code's rows
        {1, "A1X", "A +       "},   // a single code without rows leaves formula and Kell blank
        {1, "Z97", "NOFOUND"},      // a formula row but no group row
        {1, "X9", "NOFOUND"},       // an unknown group code
        {0, "", "NOFOUND"},
        {0, "O'", "0 +       "},
    };
    for (const Case& c : cases) {
        settings::setInteger(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL"), c.withFormula);
        EXPECT_EQ(mod_ldgaqrm::GetBGR4BCCode(QString::fromLatin1(c.scanned), db()), QString::fromLatin1(c.expected))
            << c.scanned << " with switch " << c.withFormula;
    }
}

HEMORA_DB_TEST_SUITE(BarcodeBloodGroup);

}  // namespace
}  // namespace hemora::test
