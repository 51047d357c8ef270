// The reconciliation beyond a single match: several matches, the search by LIC only, the birth
// date's two forms and the archive blood-group comparison.
#include "HospitalFixture.h"

namespace hemora::test {
namespace {

struct Reconciliation : HospitalTest {
    frmPateinneux1& panel(const QString& gebdat, const QString& lic, const QString& svnr)
    {
        frmPateinneux1& s = screen() ? *screen() : open();
        s.setCaption(S::Caption::Lkisname, QStringLiteral("MUSTER"));
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, gebdat);
        s.setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
        s.setCaption(S::Caption::Lkislic, lic);
        s.setCaption(S::Caption::Lkissvnr, svnr);
        return s;
    }
    void twin(const QString& pnr, const QVariant& lic, const QVariant& svnr)
    {
        master(pnr, lic, svnr);
    }
};

// The hospital number decides before any question: the row carrying the case's number is the
// person and gets the proposals; a row carrying another number gets none, whatever is answered.
TEST_P(Reconciliation, SeveralMatchesCodesAndNarrowing)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    struct Case {
        const char* name;
        QVariant lic1, svnr1, lic2, svnr2;
        const char* kisSvnr;
        int showAll;
        short code;
        int questions;  // shown texts, the information on other numbers included
        int rows;
        int answer;
    };
    const QVariant none;
    const Case cases[] = {
        {"missing LIC, then equal: narrowed", none, none, QStringLiteral("L1"), none, "", 0, 0, 0, 1, platform::vbNo},
        {"missing LIC, then equal: all shown", none, none, QStringLiteral("L1"), none, "", 1, 0, 0, 2, platform::vbNo},
        {"empty LIC last", QStringLiteral("L1"), none, QString(""), none, "", 1, 0, 0, 2, platform::vbNo},
        {"both missing", none, none, QString(""), none, "", 1, 1, 2, 2, platform::vbNo},
        {"both differ", QStringLiteral("X1"), none, QStringLiteral("X2"), none, "", 0, 2, 1, 2, platform::vbYes},
        {"one differs, one missing", QStringLiteral("X1"), none, none, none, "", 1, 1, 2, 2, platform::vbNo},
        {"SVNR differs on the row carrying the LIC", QStringLiteral("L1"), QStringLiteral("9999"), QStringLiteral("L1"), none, "1234", 1,
         3, 1, 2, platform::vbNo},
        {"SVNR equal on rows of other numbers", QStringLiteral("X1"), QStringLiteral("1234"), QStringLiteral("X2"), QStringLiteral("1234"),
         "1234", 0, 2, 1, 2, platform::vbYes},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        twin(QStringLiteral("P1"), c.lic1, c.svnr1);
        twin(QStringLiteral("P2"), c.lic2, c.svnr2);
        setSetting(QStringLiteral("PATEIN_SHOWALLPAT"), c.showAll);
        frmPateinneux1& s = panel(QStringLiteral("01.02.1960"), QStringLiteral("L1"), QString::fromLatin1(c.kisSvnr));
        platform::script::end();  // no answer of the last case is left over
        platform::script::begin();
        platform::script::clearShown();
        for (int i = 0; i < 4; ++i) platform::script::answer(c.answer);
        short ok = -1;
        Module7::set_grid(ok, db());
        EXPECT_EQ(ok, c.code) << c.name;
        EXPECT_EQ(prompts().size(), c.questions) << c.name << "\n" << prompts().join('\n').toStdString();
        EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), c.rows) << c.name;
        EXPECT_EQ(count("patstamm"), 2) << c.name;
        if (c.answer == platform::vbYes) {
            EXPECT_EQ(prompts().join('\n'),
                      "Der LIC vom KIS (L1) und der von Patient P1 (X1) stimmen NICHT überein: ein anderer Patient, es wird nichts übernommen.\r"
                      "Der LIC vom KIS (L1) und der von Patient P2 (X2) stimmen NICHT überein: ein anderer Patient, es wird nichts übernommen.")
                << c.name;
            EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3)) << c.name;
        }
    }
    // Two rows without a number: the first that takes the case's number is the only one offered it.
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    twin(QStringLiteral("P1"), none, none);
    twin(QStringLiteral("P2"), none, none);
    panel(QStringLiteral("01.02.1960"), QStringLiteral("L1"), QString());
    platform::script::end();
    platform::script::begin();
    for (int i = 0; i < 4; ++i) platform::script::answer(platform::vbYes);
    short ok = -1;
    Module7::set_grid(ok, db());
    EXPECT_EQ(prompts().size(), 1) << prompts().join('\n').toStdString();
    EXPECT_EQ(count("patstamm", "aktiv = -1 AND dvnr1 = 'L1'"), 1);
}

TEST_P(Reconciliation, SearchByLicOnlyAndTheBirthDatesTwoForms)
{
    setSetting(QStringLiteral("PATEIN_ONLY_SEEK_WITH_LIC"), 1);
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant(), QStringLiteral("MUSTER"), QStringLiteral("01.02.1960"));
    // A date written year first is compared with gebdat and shown day first in the message.
    panel(QStringLiteral("1960.02.02"), QStringLiteral("L1"), QString());
    platform::script::answer(platform::vbNo);
    short ok = 0;
    Module7::set_grid(ok, db());
    EXPECT_EQ(prompts(), QStringList{"Patient MUSTER ANNA Geboren am 1960.02.02 P1\r\rUnterschiedliches Geburtsdatum\rKIS: "
                                     "1960.02.02 Hemora: 1960.02.01 das Geburtsdatum vom KIS 02.02.1960 wird übernommen!\r"
                                     " soll der Patientenstamm entsprechend geändert werden?"});
    platform::script::clearShown();
    panel(QStringLiteral("1960.02.01"), QStringLiteral("L1"), QString());
    Module7::set_grid(ok, db());
    EXPECT_TRUE(prompts().isEmpty()) << "equal in its own form";
    platform::script::clearShown();
    panel(QStringLiteral("02.02.1960"), QStringLiteral("L1"), QString());
    platform::script::answer(platform::vbNo);
    Module7::set_grid(ok, db());
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().first().contains(QStringLiteral("KIS: 02.02.1960 Hemora: 01.02.1960 das Geburtsdatum")));

    // An empty hospital LIC has no number to seek with: a master without one, of another name, is
    // nobody's match.
    master(QStringLiteral("P2"), QString(""), QVariant(), QStringLiteral("ANDERS"));
    ASSERT_EQ(value("SELECT dvnr1 FROM patstamm WHERE pnr = 'P2'"), "");
    platform::script::clearShown();
    frmPateinneux1& s = panel(QStringLiteral("01.02.1960"), QString(), QString());
    platform::script::answer(platform::vbNo);
    Module7::set_grid(ok, db());
    EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 0);
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3));
}

// The row carrying the case's number is found whatever its name (a married name, the other spelling
// of ß, a blank for a hyphen, the names transposed); without a number the names are compared in their
// cleaned form. Several rows carrying the number are all listed and none is marked or narrowed to.
TEST_P(Reconciliation, TheRowCarryingTheCasesNumberIsAlwaysFound)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    const struct {
        const char* name;
        const char* masterName;
        const char* masterFirst;
        const char* masterLic;
        const char* kisName;
        const char* kisLic;
        int rows;
    } cases[] = {{"married name", "SCHMIDT", "ANNA", "L1", "MUSTER", "L1", 1},
                 {"STRAUSS for STRAUß", "STRAUSS", "ANNA", "L1", "STRAUß", "L1", 1},
                 {"a blank for a hyphen", "MUSTER LANG", "ANNA", "L1", "MUSTER-LANG", "L1", 1},
                 {"transposed", "ANNA", "MUSTER", "L1", "MUSTER", "L1", 1},
                 {"no number: the cleaned name", "STRAUSS", "ANNA", "", "STRAUß", "", 1},
                 {"no number: another name", "SCHMIDT", "ANNA", "", "MUSTER", "", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "dvnr1", "aktiv"},
            {QStringLiteral("P1x"), QStringLiteral("P1"), QString::fromUtf8(c.masterName), QString::fromUtf8(c.masterFirst),
             QStringLiteral("01.02.1960"), QStringLiteral("1960.02.01"), QStringLiteral("A +"), QString::fromLatin1(c.masterLic), -1});
        frmPateinneux1& s = panel(QStringLiteral("01.02.1960"), QString::fromLatin1(c.kisLic), QString());
        s.setCaption(S::Caption::Lkisname, QString::fromUtf8(c.kisName));
        platform::script::end();
        platform::script::begin();
        for (int i = 0; i < 6; ++i) platform::script::answer(platform::vbNo);
        short ok = 0;
        Module7::set_grid(ok, db());
        EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), c.rows);
    }

    // Two rows carrying the number: both listed, nothing marked, whatever the settings narrow to.
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    twin(QStringLiteral("P1"), QStringLiteral("L1"), QStringLiteral("1234"));
    twin(QStringLiteral("P2"), QStringLiteral("L1"), QStringLiteral("1234"));
    setSetting(QStringLiteral("PATEIN_FOUNDLIC_ONLY_ONE_PATIENT"), 1);
    frmPateinneux1& s = panel(QStringLiteral("01.02.1960"), QStringLiteral("L1"), QStringLiteral("1234"));
    platform::script::end();
    platform::script::begin();
    short ok = 0;
    Module7::set_grid(ok, db());
    EXPECT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 2);
    EXPECT_LT(s.selectedGridRow(S::Grid::SSDataGrid1), 0);
}

// Two numberless namesakes, P1 (W) and P2 (M, SVNR 9999): the hospital's W, L1, 1234. The number's
// question is the choice: P1 takes L1, and P2 is offered nothing after, whatever is answered.
TEST_P(Reconciliation, OnceARowTookTheNumberNoOtherRowIsOfferedAnything)
{
    master(QStringLiteral("P1"), QVariant(), QVariant());
    master(QStringLiteral("P2"), QVariant(), QStringLiteral("9999"));
    db().execute(QStringLiteral("UPDATE patstamm SET Geschlecht = 'M' WHERE pnr = 'P2'"));
    frmPateinneux1& s = panel(QStringLiteral("01.02.1960"), QStringLiteral("L1"), QStringLiteral("1234"));
    platform::script::end();
    platform::script::begin();
    for (int i = 0; i < 8; ++i) platform::script::answer(platform::vbYes);
    short ok = 0;
    Module7::set_grid(ok, db());
    // The first row listed takes the number; the other is left as it was.
    ASSERT_EQ(count("patstamm", "aktiv = -1 AND dvnr1 = 'L1'"), 1);
    const QString taker = value("SELECT pnr FROM patstamm WHERE aktiv = -1 AND dvnr1 = 'L1'");
    const QString other = taker == QLatin1String("P1") ? QStringLiteral("P2") : QStringLiteral("P1");
    EXPECT_EQ(count("patstamm", "aktiv = -1 AND pnr = ? AND svnr = '1234'", {taker}), 1);
    EXPECT_EQ(count("patstamm", "pnr = ?", {other}), 1) << "no version of " << other.toStdString();
    for (const QString& q : prompts()) EXPECT_FALSE(q.contains(QLatin1Char(' ') + other + QLatin1Char('\r'))) << q.toStdString();
    (void)s;
}

TEST_P(Reconciliation, ArchiveBloodGroupBoxes)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    master(QStringLiteral("P1"), QStringLiteral("L1"), QVariant());
    struct Case {
        const char* archive;
        QStringList boxes;
    };
    const Case cases[] = {
        {"NB", {"Bei Blutgruppe Hemora oder Blutgruppe Korvadoc wurde eine nicht bestimbare Blutgruppe festgestellt  "
                "Hemora: A + Korvadoc: NB"}},
        {"B +", {"Blutgruppe Hemora zu Korvadoc ist unterschiedlich  Hemora: A + Korvadoc: B +\r\nDie Diskrepanz ist abzuklären"}},
        {"A +", {}},
    };
    for (const Case& c : cases) {
        frmPateinneux1& s = panel(QStringLiteral("1960.02.01"), QStringLiteral("L1"), QString());
        s.setCaption(S::Caption::lKISBGR, QString::fromLatin1(c.archive));
        platform::script::clearShown();
        short ok = 0;
        Module7::set_grid(ok, db());
        EXPECT_EQ(prompts(), c.boxes) << c.archive;
        // Found by its LIC: the archive group is not offered for a new patient.
        EXPECT_FALSE(s.isButtonEnabled(S::Button::pbBGRFromKorvadoc)) << c.archive;
    }
}

HEMORA_DB_TEST_SUITE(Reconciliation);

}  // namespace
}  // namespace hemora::test
