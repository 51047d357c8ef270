// The open validations of an admission, who entered it, and the reset of its marks.
#include "ArchiveFixture.h"
#include "archive/Lindgau.h"
#include "core/Settings.h"

namespace hemora::test {
namespace {

// Seeds two admissions, 0001 and 0002, of patient M1 and runs Lindgau's reset and lookups against
// them. Their rows start with mark 12, which leaves an admission closed, so a test makes one
// change and compares. marks() reads the eight active marks back as one string, and open() asks
// whether a validation is still open. The second admission serves as the control: whatever is done
// to one must not show in the other. Patdat stays empty in the set-up, and the tests that need it
// add their own rows.
struct ValidationLookups : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // A skip in the base set-up only returns from that function, so without this check the
        // rows below would be written for a test that is not going to run.
        if (IsSkipped()) return;
        for (const char* auf : {"0001", "0002"}) {
            const QString a = QString::fromLatin1(auf);
            // Admission 0001 gets the active row B0001 and, from the next line, the inactive
            // X0001. Only patbgr_a has such a pair, which is why marks() filters on aktiv for this
            // table alone.
            row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code3", "aktiv"}, {QStringLiteral("B") + a, "M1", a, 12, -1});
            row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code3", "aktiv"}, {QStringLiteral("X") + a, "M1", a, 12, 0});
            row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "codevi", "aktiv"}, {QStringLiteral("S") + a, "M1", a, 12, -1});
            row("ak_befun", {"intak", "Pnr", "Aufnahme", "codevi", "aktiv"}, {QStringLiteral("A") + a, "M1", a, 12, -1});
            for (const char* t : kCoombs) row(t, {"INTDC", "pnr", "Aufnahme", "codeVI", "aktiv"}, {QStringLiteral("C") + a, "M1", a, 12, -1});
        }
    }
    // The marks of an admission's active rows in the reset's order.
    QString marks(const char* auf)
    {
        QStringList out;
        const QString a = QString::fromLatin1(auf);
        out << db().scalar(QStringLiteral("SELECT code3 FROM patbgr_a WHERE aktiv = -1 AND aufnahme = ?"), {a})->toString();
        // These seven tables hold one row per admission, so no aktiv filter is needed. Right after
        // the set-up the joined result is "12 12 12 12 12 12 12 12".
        for (const char* t : {"AK_SCREE", "ak_befun", "Coombs", "MCoombs", "dCoombs", "DU_SUCH", "DU_BEST"})
            out << db().scalar(QStringLiteral("SELECT codevi FROM %1 WHERE aufnahme = ?").arg(QString::fromLatin1(t)), {a})->toString();
        return out.join(QLatin1Char(' '));
    }
    // The patient number carries a trailing blank while the rows hold "M1", so every expected true
    // also proves that the lookup copes with the padding.
    bool open(const char* auf) { return Lindgau::OffeneVidierung4Aufnahme(QStringLiteral("M1 "), QString::fromLatin1(auf), db()); }
    static constexpr const char* kCoombs[] = {"Coombs", "MCoombs", "dCoombs", "DU_SUCH", "DU_BEST"};
};

// The reset writes -10, the mark that counts as open in the view test below. Admission 0001
// belongs to the same patient, so its unchanged marks prove that the reset goes by admission and
// not by patient alone.
TEST_P(ValidationLookups, ResetMarksExactlyTheAdmissionsActiveRows)
{
    Lindgau::ResetVidierung4Aufnahme(QStringLiteral("M1 "), QStringLiteral("0002"), db());
    EXPECT_EQ(marks("0002"), "-10 -10 -10 -10 -10 -10 -10 -10");
    EXPECT_EQ(marks("0001"), "12 12 12 12 12 12 12 12");
    // marks() does not see the inactive row X0002, so it is read separately; it must keep its 12.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT code3 FROM patbgr_a WHERE aktiv = 0 AND aufnahme = '0002'"))->toInt(), 12);
}

// The eight updates stand or fall together. Four have already gone through when MCoombs refuses,
// so eight marks of 12 afterwards mean those four were taken back.
TEST_P(ValidationLookups, AFailingUpdateLeavesAllEightMarks)
{
    // The fifth update (MCoombs) is refused.
    if (isServer()) {
        // The server needs a function for the trigger to call; the other database takes the RAISE
        // inside the trigger body.
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_mark() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON mcoombs FOR EACH ROW EXECUTE FUNCTION refuse_mark()"));
    } else {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON MCoombs BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    // The answer has to be queued before the reset runs, because the error is raised inside that
    // call. Even when the user chooses to go on, no partial reset may remain.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Lindgau::ResetVidierung4Aufnahme(QStringLiteral("M1"), QStringLiteral("0002"), db());
    EXPECT_EQ(marks("0002"), "12 12 12 12 12 12 12 12");
}

TEST_P(ValidationLookups, OpenValidationsFromTheView)
{
    EXPECT_FALSE(open("0001"));
    // Each case gives the active row of one table a mark and an aktiv value; open is the expected
    // answer. The same mark can count differently by table: -777 leaves patbgr_a closed but opens
    // AK_SCREE. A positive mark such as 17 is closed, and -10 on a row set inactive does not
    // count.
    struct Case {
        const char* table;
        const char* column;
        int mark;
        int aktiv;
        bool open;
    } cases[] = {
        {"patbgr_a", "code3", -10, -1, true},   {"patbgr_a", "code3", -777, -1, false}, {"AK_SCREE", "codevi", -777, -1, true},
        {"DU_BEST", "codevi", -10, -1, true},   {"dCoombs", "codevi", 17, -1, false},   {"ak_befun", "codevi", -10, 0, false},
    };
    for (const Case& c : cases) {
        // The filter on aktiv keeps X0001 out, so a patbgr_a case changes B0001 only.
        db().execute(QStringLiteral("UPDATE %1 SET %2 = ?, aktiv = ? WHERE aufnahme = '0001' AND aktiv = -1")
                         .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)),
                     {c.mark, c.aktiv});
        EXPECT_EQ(open("0001"), c.open) << c.table << " " << c.mark;
        EXPECT_FALSE(open("0002"));
        // The restore cannot filter on aktiv, since the last case has just set it to 0. For
        // patbgr_a it therefore also turns X0001 active, and the statement after it makes that row
        // inactive again before the next case.
        db().execute(QStringLiteral("UPDATE %1 SET %2 = 12, aktiv = -1 WHERE aufnahme = '0001'")
                         .arg(QString::fromLatin1(c.table), QString::fromLatin1(c.column)));
        db().execute(QStringLiteral("UPDATE patbgr_a SET aktiv = 0 WHERE Intpatbgr = 'X0001'"));
    }
}

TEST_P(ValidationLookups, WhoEnteredTheAdmission)
{
    // "NO" is the answer both when the admission has no Patdat row and, after the next insert,
    // when its row has no enterer.
    EXPECT_EQ(Lindgau::GetWerein4Aufnahme(QStringLiteral("M1"), QStringLiteral("0001"), db()), "NO");
    row("Patdat", {"intpd", "pnr", "Aufnahme", "werein", "aktiv"}, {"P1", "M1", "0001", QVariant(), -1});
    EXPECT_EQ(Lindgau::GetWerein4Aufnahme(QStringLiteral("M1"), QStringLiteral("0001"), db()), "NO");
    row("Patdat", {"intpd", "pnr", "Aufnahme", "werein", "aktiv"}, {"P2", "M1", "0001", 9999, -1});
    row("Patdat", {"intpd", "pnr", "Aufnahme", "werein", "aktiv"}, {"P3", "M1", "0001", 17, 0});
    // Three rows now compete: P1 without an enterer, P2 with 9999 and the inactive P3 with 17.
    // Only P2 qualifies, and both arguments are padded to show that blanks do not matter.
    EXPECT_EQ(Lindgau::GetWerein4Aufnahme(QStringLiteral("M1 "), QStringLiteral("0001 "), db()), "9999");
}

// The card's journal number: the newest admission with a day number; at the migration site the
// migration user's admissions are passed over.
TEST_P(ValidationLookups, LastDayNumberOfThePatient)
{
    EXPECT_EQ(Lindgau::LastTagesnummer4Patient(QStringLiteral("M1"), db()), "");
    // The key is built from patient, admission and aktiv, so the two versions of admission 0001
    // become "M10001-1" and "M100010" and do not collide.
    const auto admission = [&](const char* auf, const QVariant& tagesnumm, const QVariant& werein, int aktiv = -1) {
        row("Patdat", {"intpd", "pnr", "Aufnahme", "TAGESNUMM", "werein", "aktiv"},
            {QStringLiteral("M1") + QString::fromLatin1(auf) + QString::number(aktiv), "M1", QString::fromLatin1(auf), tagesnumm, werein, aktiv});
    };
    admission("0001", "T-0007  ", 12);
    admission("0002", "T-0011", 9999);
    admission("0003", "   ", 12);
    admission("0004", QVariant(), 12);
    admission("0005", "T-0099", 12, 0);  // inactive
    admission("0001", "T-0001", 12, 0);  // an older version of the first admission
    // With this site code no enterer is left out: 0004 has a null day number and 0003 a blank one,
    // so 0002 answers with T-0011 although 9999 entered it.
    settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("4711"));
    // The newest two have no day number: the one before them; the patient number trimmed on both sides.
    EXPECT_EQ(Lindgau::LastTagesnummer4Patient(QStringLiteral(" M1 "), db()), "T-0011");
    // At the migration site the migration user's admission is left out ("09999" is the same number).
    settings::setText(QStringLiteral("LINDGAU_KHKUERZEL"), QStringLiteral("9563"));
    // 0002 now drops out because of its enterer 9999, before the test has set any migration user.
    // The answer falls back to 0001, whose stored "T-0007  " comes back without its blanks.
    EXPECT_EQ(Lindgau::LastTagesnummer4Patient(QStringLiteral("M1"), db()), "T-0007");
    settings::setText(QStringLiteral("LINDGAU_ZOK_MIGUSER"), QStringLiteral("09999"));
    EXPECT_EQ(Lindgau::LastTagesnummer4Patient(QStringLiteral("M1"), db()), "T-0007");
    // A row without its enterer counts as not migrated.
    admission("0006", "T-0020", QVariant());
    // In SQL a comparison with NULL is never true, so a plain "not equal to the migration user"
    // would lose this row.
    EXPECT_EQ(Lindgau::LastTagesnummer4Patient(QStringLiteral("M1"), db()), "T-0020");
}

HEMORA_DB_TEST_SUITE(ValidationLookups);

}  // namespace
}  // namespace hemora::test
