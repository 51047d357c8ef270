#include "LookupFixture.h"

#include "data/IBgrAnalysisScreen.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"

using namespace hemora;

namespace {

// One stored text with the parts expected from both splitters. The rhesus value serves twice,
// since get_rh_and_kell and the form output of get_bgr_rh_rhform_kell must agree. A part that is
// absent comes back as a single blank, not as an empty string; abo is the exception and stays
// empty for empty input.
struct Split {
    const char* stored;
    const char* rhesus;
    const char* kell;
    const char* abo;
    const char* rh;
    const char* kellText;
};

struct BloodGroupTexts : test::PlainLookupTest {};

TEST_F(BloodGroupTexts, SplittingStoredTexts)
{
    // Splitting goes by position: "A +CcD.ee+" gives "A " from the first two characters, "+" as
    // the sign, then "CcD.ee", and the last "+" as Kell. An extra blank before the Kell sign stays
    // in the rhesus part, hence "CcD.ee " in the second row. With nine characters, "0 -ccddee" has
    // no Kell sign left.
    const Split cases[] = {
        {"A +CcD.ee+", "CcD.ee", "+", "A ", "pos", "KELL positiv"},
        {"A +CcD.ee +", "CcD.ee ", "+", "A ", "pos", "KELL positiv"},
        {"AB-       -", "       ", "-", "AB", "neg", "KELL negativ"},
        {"0 -ccddee", "ccddee", " ", "0 ", "neg", " "},
        {"NBN", " ", " ", "NB", "N", " "},
        {"0 -", " ", " ", "0 ", "neg", " "},
        {"A +CcDuee+", "CcDuee", "+", "A ", " ", "KELL positiv"},
        {"", " ", " ", "", " ", " "},
    };
    for (const Split& c : cases) {
        QString rhesus, kell;
        Module7::get_rh_and_kell(QString::fromUtf8(c.stored), rhesus, kell);
        EXPECT_EQ(rhesus, QString::fromUtf8(c.rhesus)) << c.stored;
        EXPECT_EQ(kell, QString::fromUtf8(c.kell)) << c.stored;
        QString abo, rh, form, kellText;
        Module7::get_bgr_rh_rhform_kell(QString::fromUtf8(c.stored), abo, rh, form, kellText);
        EXPECT_EQ(abo, QString::fromUtf8(c.abo)) << c.stored;
        EXPECT_EQ(rh, QString::fromUtf8(c.rh)) << c.stored;
        EXPECT_EQ(form, QString::fromUtf8(c.rhesus)) << c.stored;
        EXPECT_EQ(kellText, QString::fromUtf8(c.kellText)) << c.stored;
    }
    // With this setting at 1, the same "A +CcDuee+" that gave a blank rh in the table above now
    // gives "pos", so the setting has to be made after the loop.
    settings::setInteger(QStringLiteral("DW4POS"), 1);
    QString abo, rh, form, kellText;
    Module7::get_bgr_rh_rhform_kell(QStringLiteral("A +CcDuee+"), abo, rh, form, kellText);
    EXPECT_EQ(rh, QStringLiteral("pos"));
}

TEST_F(BloodGroupTexts, DisplayFormOfStoredTexts)
{
    // Padding before the Kell sign does not matter here: none, one or three blanks all show as "K+
    // ". A leading blank is dropped, an unknown sign as in "A X" leaves just the group, and the
    // lone "-" after "A +" is not taken as Kell.
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"AB", "AB"},
        {"A +", "A  pos "},
        {"NBN", "NB NB  "},
        {"A +CcD.ee+", "A  pos   CcD.ee K+ "},
        {"A +CcD.ee +", "A  pos   CcD.ee K+ "},
        {"A +CcD.ee   +", "A  pos   CcD.ee K+ "},
        {"0 -       -", "0  neg  K- "},
        {"B -ccddee", "B  neg   ccddee"},
        {"A +-", "A  pos "},
        {" A +", "A  pos "},
        {"A X", "A "},
    };
    for (const auto& [stored, shown] : cases) {
        QString s = QString::fromUtf8(stored);
        // The text is converted in place, so a fresh copy is made for every row.
        Module6::Display_Blutgruppe_allg(s);
        EXPECT_EQ(s, QString::fromUtf8(shown)) << stored;
    }
}

struct AnalysisScreenDouble : IBgrAnalysisScreen {
    QString result;
    QString display;
    // Starts true and is cleared by showDisplayForm alone, so a false value later proves that the
    // display form was really delivered.
    bool resultVisible = true;
    QString resultText() const override { return result; }
    void showDisplayForm(const QString& caption) override
    {
        resultVisible = false;
        display = caption;
    }
    AstmSample astmSample(AstmSet) const override { return {}; }
};

TEST_F(BloodGroupTexts, DisplayOfTheAnalysisResult)
{
    // This input spells Kell out as a word, and the output has two blanks before "K+", where the
    // stored form above has one.
    EXPECT_EQ(Module6::displayFromResultText(QStringLiteral("A +CcD.ee    Kell positiv")),
              QStringLiteral("A  pos   CcD.ee  K+ "));
    EXPECT_EQ(Module6::displayFromResultText(QStringLiteral("0 +")), QStringLiteral("0  pos "));
    EXPECT_EQ(Module6::displayFromResultText(QStringLiteral("B -ccddee    Kell negativ")),
              QStringLiteral("B  neg   ccddee  K- "));
    // Unlike Display_Blutgruppe_allg, this function keeps a leading blank: the positions shift by
    // one, " A" is read as the group and the sign is lost.
    EXPECT_EQ(Module6::displayFromResultText(QStringLiteral(" A +")), QStringLiteral(" A"));

    Module6::Display_Blutgruppe();  // no screen open: nothing to write, no error
    AnalysisScreenDouble screen;
    screen.result = QStringLiteral("AB-ccddee    Kell negativ");
    setBgrAnalysisScreen(&screen);
    Module6::Display_Blutgruppe();
    // The registered pointer refers to a local object, so it must be cleared before the test ends
    // or later calls would reach a dead screen.
    setBgrAnalysisScreen(nullptr);
    EXPECT_FALSE(screen.resultVisible);
    EXPECT_EQ(screen.display, QStringLiteral("AB neg   ccddee  K- "));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

struct BloodGroupLookups : test::LookupTest {
    // Inserts one determination for patient P1. By default the row is active (-1) and its double
    // flag is NULL.
    void determination(const char* aufnahme, const QVariant& code1, const QVariant& doppel = QVariant(), int aktiv = -1)
    {
        row("patbgr_a", {"pnr", "aufnahme", "code1", "doppelbestimmung", "aktiv"},
            {"P1", aufnahme, code1, doppel, aktiv});
    }
};

TEST_P(BloodGroupLookups, FirstReadingOutstanding)
{
    // A reading counts as outstanding when code1 is -9999, 0 or NULL. 0005 has a code of 12 but is
    // inactive, so it is treated like 0009, which has no row at all.
    determination("0001", -9999);
    determination("0002", 0);
    determination("0003", QVariant());
    determination("0004", 12);
    determination("0005", 12, QVariant(), 0);
    const std::pair<const char*, bool> cases[] = {
        {"0001", true}, {"0002", true}, {"0003", true}, {"0004", false}, {"0005", true}, {"0009", true}};
    for (const auto& [aufnahme, outstanding] : cases)
        EXPECT_EQ(Module7::BGRErsteingabe("P1", QString::fromUtf8(aufnahme), db()), outstanding) << aufnahme;

    // Admission 0002 gives false although its first reading is outstanding as well. For 0001 the
    // answer stays true while the ID row has a NULL result, and turns false once a row with a
    // filled result is added beside it.
    EXPECT_FALSE(Module7::BGREingabeID4ASTM_bei_0001("P1", "0002", db()));
    EXPECT_TRUE(Module7::BGREingabeID4ASTM_bei_0001("P1", "0001", db()));
    row("rohdata", {"pnr", "aufnahme", "gruppe", "Bestimmung", "ergebnis", "aktiv"},
        {"P1", "0001", "Blutgruppe", "ID", QVariant(), -1});
    EXPECT_TRUE(Module7::BGREingabeID4ASTM_bei_0001("P1", "0001", db()));
    row("rohdata", {"pnr", "aufnahme", "gruppe", "Bestimmung", "ergebnis", "aktiv"},
        {"P1", "0001", "Blutgruppe", "ID", "A+", -1});
    EXPECT_FALSE(Module7::BGREingabeID4ASTM_bei_0001("P1", "0001", db()));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(BloodGroupLookups, FailureNeverReadsAsOutstanding)
{
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE patbgr_a"));
    // The answer to the error prompt must be queued before the call that fails. The result is then
    // false, whereas a missing row in an intact table gives true.
    ErrDesk::instance().scriptChoices({2});
    EXPECT_FALSE(Module7::BGRErsteingabe("P1", "0001", db()));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

TEST_P(BloodGroupLookups, DoubleDeterminationAndSerumCounterTest)
{
    // Two rows share admission 0001, one with a NULL flag and one with -1; the single set flag is
    // enough. The keys are passed with trailing blanks to show that padding does not prevent a
    // match.
    determination("0001", 0, QVariant());
    determination("0001", 0, -1);
    determination("0002", 0, 0);
    EXPECT_TRUE(Module7::IsDoppelbestimmung("P1  ", "0001 ", db()));
    EXPECT_FALSE(Module7::IsDoppelbestimmung("P1", "0002", db()));
    EXPECT_FALSE(Module7::IsDoppelbestimmung("P1", "0003", db()));

    EXPECT_FALSE(Module7::HasSerumGP("P1", db()));
    row("rohdata", {"pnr", "aufnahme", "gruppe", "aktiv"}, {"P1", "0001", "Serum-GP", -1});
    EXPECT_TRUE(Module7::HasSerumGP("P1 ", db()));
}

TEST_P(BloodGroupLookups, MasterBloodGroup)
{
    row("patstamm", {"pnr", "bgr", "aktiv"}, {"P1", "A +CcD.ee+", -1});
    row("patstamm", {"pnr", "bgr", "aktiv"}, {"P2", QVariant(), -1});
    row("patstamm", {"pnr", "bgr", "aktiv"}, {"P3", "0 -", 0});
    // Both outputs start with values no lookup should return, so an output left unwritten would
    // show up.
    QString bgr = QStringLiteral("x");
    short none = 9;
    Module7::get_patstamm_bgr("P1", bgr, db(), none);
    EXPECT_EQ(bgr, QStringLiteral("A +CcD.ee+"));
    EXPECT_EQ(none, 0);
    // A row with a NULL blood group still counts as found: the text is emptied and none stays 0.
    // The inactive row of P3 sets none to 1.
    Module7::get_patstamm_bgr("P2", bgr, db(), none);
    EXPECT_EQ(bgr, QString());
    EXPECT_EQ(none, 0);
    Module7::get_patstamm_bgr("P3", bgr, db(), none);
    EXPECT_EQ(none, 1);
}

HEMORA_DB_TEST_SUITE(BloodGroupLookups);

}  // namespace
