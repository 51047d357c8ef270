// Which rows of a findings document stay printed: provisional marks, the newest screening and
// Coombs values, the site's area switches, the antibody titres and the archive's duplicate markers.
#include "ArchiveFixture.h"
#include "archive/findings/LindgauDruck.h"
#include "core/HemoraError.h"
#include "support/FixedClock.h"

namespace hemora::test {
namespace {

// Checks which detail rows of a document keep the print mark J after each selection pass. A test
// writes numbered rows with a value, a mark and a time, runs one pass, and reads the marks back as
// text such as "1:J 2:N", where the number is the row's own. The passes change rows in place and
// depend on site settings and on today's date, so tests fix the clock wherever an age limit
// applies. Rows under "B2" stand for a foreign document that a pass must leave alone.
const QString kId = QStringLiteral("B1");

// Fills the three duplicate globals with an old value before each test, so a read that finds
// nothing has to empty them visibly rather than happen to find them empty.
struct PrintSelection : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        if (IsSkipped()) return;
        Lindgau::gDuplWert = Lindgau::gDuplKh = Lindgau::gDuplWannein = QStringLiteral("alt");
    }
    // Loops over cases use the same row numbers again, so the rows of the previous case have to go
    // first.
    void clear() { db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail")); }
};

TEST_P(PrintSelection, ProvisionalMarksAreSettled)
{
    detail(kId, 1, "BGR", "A", "V", "2026.03.31");
    detail(kId, 2, "BGR", "A", "N", "2026.03.31");
    detail(QStringLiteral("B2"), 1, "BGR", "A", "V", "2026.03.31");
    // The id is passed with trailing blanks and must still match the rows of "B1". Only the
    // provisional V becomes J; a row already set to N is not brought back.
    Lindgau::SetDruck4Befund(kId + QStringLiteral("  "), QStringLiteral("J"), db());
    EXPECT_EQ(marks(kId, "BGR"), "1:J 2:N");
    EXPECT_EQ(marks(QStringLiteral("B2"), "BGR"), "1:V");
}

TEST_P(PrintSelection, NewestPositiveAndNegativeScreeningOnly)
{
    // The newest positive and the newest negative row keep J, and the rest become N. In the last
    // case "fraglich" loses its mark although it is newer than the positive row. If no row is
    // positive or negative, as in the third case, nothing changes. Case and trailing blanks of the
    // value do not count.
    struct Case {
        std::vector<std::pair<const char*, const char*>> values;  // value, time (newest last in number)
        const char* expected;
    } cases[] = {
        {{{"POSITIV", "2020.01.01"}, {"NEGATIV", "2020.02.01"}, {"POSITIV", "2020.03.01"}, {"NEGATIV", "2020.04.01"}}, "1:N 2:N 3:J 4:J"},
        {{{"NEGATIV", "2020.01.01"}, {"NEGATIV", "2020.02.01"}}, "1:N 2:J"},
        {{{"fraglich", "2020.01.01"}, {"", "2020.02.01"}}, "1:J 2:J"},
        {{{"positiv  ", "2020.01.01"}, {"fraglich", "2020.02.01"}, {"negativ ", "2020.03.01"}}, "1:J 2:N 3:J"},
    };
    for (const Case& c : cases) {
        clear();
        int n = 0;
        for (const auto& [wert, wann] : c.values) detail(kId, ++n, "AK-Suchtest", QString::fromLatin1(wert), "J", QString::fromLatin1(wann));
        Lindgau::AKSDruck4Befund(kId, db());
        EXPECT_EQ(marks(kId, "AK-Suchtest"), c.expected);
    }
}

// The screening pass hands on the printed antibody values it read with the screenings, oldest
// first, as the antibody text's own read gives them: only this document's printed values.
TEST_P(PrintSelection, TheScreeningReadCarriesThePrintedAntibodyValues)
{
    detail(kId, 1, "AK-Suchtest", "POSITIV", "J", "2020.01.01");
    detail(kId, 2, "Antikoerper", "Anti-K;", "J", "2020.03.01");
    detail(kId, 3, "Antikoerper", "Anti-E;", "N", "2020.01.15");
    detail(kId, 4, "Antikoerper", "Anti-D Titer 1:8;", "J", "2020.02.01");
    detail(kId, 5, "AK-Suchtest", "POSITIV", "J", "2020.02.01");
    detail(kId, 6, "Antikoerper", "Anti-c;", "J", QVariant());
    detail(QStringLiteral("B2"), 7, "Antikoerper", "Anti-Fya;", "J", "2020.01.01");
    // Row 3 is missing from the result because it is marked N, and row 7 because it belongs to
    // another document. Row 6 has no time and sorts before the dated ones.
    const Lindgau::PrintedScreenings left = Lindgau::AKSDruck4Befund(kId, db());
    QStringList got;
    for (const QVariantList& r : left.antibodyValues) got << r.at(0).toString() + QLatin1Char(':') + r.at(1).toString().trimmed();
    EXPECT_EQ(got.join(QLatin1Char(' ')), QStringLiteral("6:Anti-c; 4:Anti-D Titer 1:8; 2:Anti-K;"));
    // Both screenings are positive, so just the newer one stays printed. The antibody rows take no
    // part in this choice.
    EXPECT_EQ(marks(kId, "AK-Suchtest"), "1:N 5:J");
    EXPECT_TRUE(left.known && left.positive);
}

TEST_P(PrintSelection, NewestCoombsValueWithinTheDayLimit)
{
    // The limit is a number of days, and 0 switches it off. That is why the monospecific value of
    // 2020 still prints in 2030, while the direct one, limited to 30 days, does not.
    settings::setLong(QStringLiteral("DCT_MAXZEIT4BEFUNDDRUCK"), 30);
    settings::setLong(QStringLiteral("MCT_MAXZEIT4BEFUNDDRUCK"), 0);
    struct Case {
        QDate today;
        const char* area;
        QVariant newest;
        const char* expected;
        // These two rows share the day 30.09.2020. Row 6 also carries a time, which makes it the
        // newer one.
        const char* other;  // the other area's two values, its newest of 30.09.2020
    } cases[] = {
        {QDate(2020, 10, 1), "DirekterCoombs", "2020.09.0108:00:00", "1:N 2:N 3:J 4:N", "5:N 6:J"},
        {QDate(2020, 10, 2), "DirekterCoombs", "2020.09.0108:00:00", "1:N 2:N 3:N 4:N", "5:N 6:J"},
        {QDate(2030, 1, 1), "MonospezifischerCoombs", "2020.09.0108:00:00", "1:N 2:N 3:J 4:N", "5:N 6:N"},
        // The only printed value has no time: it counts as of 1900.01.01.
        {QDate(2020, 10, 1), "DirekterCoombs", QVariant(), "1:N 2:N 3:N 4:N", "5:N 6:J"},
    };
    for (const Case& c : cases) {
        clear();
        FixedClock clock(QDateTime(c.today, QTime(9, 0)));
        // For the value without a time the older rows are set to N beforehand, so that row 3 is
        // the only printed one and its missing time decides alone.
        const bool only = c.newest.isNull();
        detail(kId, 1, c.area, "negativ", only ? "N" : "J", "2020.01.10");
        detail(kId, 2, c.area, "negativ", only ? "N" : "J", "2020.05.02");
        detail(kId, 3, c.area, "positiv", "J", c.newest);
        // Newer than row 3 but only provisional, so it does not compete for newest. It still ends
        // as N, because the area has a printed value.
        detail(kId, 4, c.area, "negativ", "V", "2020.12.01");
        // The other area's values, newer than every one of this area: each area keeps its own newest.
        const char* other = QLatin1String(c.area) == QLatin1String("DirekterCoombs") ? "MonospezifischerCoombs" : "DirekterCoombs";
        detail(kId, 5, other, "negativ", "J", "2020.09.30");
        detail(kId, 6, other, "positiv", "J", "2020.09.3010:00:00");
        Lindgau::CoombsDruck4Befund(kId, db());
        EXPECT_EQ(marks(kId, c.area), c.expected) << c.area << c.today.toString().toStdString();
        EXPECT_EQ(marks(kId, other), c.other) << c.area << c.today.toString().toStdString();
    }
    // One area at a time, as before.
    clear();
    detail(kId, 1, "MonospezifischerCoombs", "negativ", "J", "2020.01.10");
    detail(kId, 2, "MonospezifischerCoombs", "positiv", "J", "2020.05.02");
    // No fixed clock is needed here: the limit for this area is 0, so the age of the values plays
    // no part.
    Lindgau::CoombsDruck4Befund(kId, db());
    EXPECT_EQ(marks(kId, "MonospezifischerCoombs"), "1:N 2:J");
    // Without a printed value nothing changes, not even the "V" rows.
    clear();
    detail(kId, 1, "DirekterCoombs", "negativ", "N", "2020.01.10");
    detail(kId, 2, "DirekterCoombs", "negativ", "V", "2020.01.11");
    // The pass starts from the printed values. With none in the area it has no newest row to keep
    // and leaves the V row provisional.
    Lindgau::CoombsDruck4Befund(kId, db());
    EXPECT_EQ(marks(kId, "DirekterCoombs"), "1:N 2:V");
}

// A printed value whose time is no date stops the passes there, as it always did: the marks the
// passes before it set stay set, so a print gone on from the error leaves those values off.
TEST_P(PrintSelection, ACoombsTimeThatIsNoDateKeepsTheMarksSetBeforeIt)
{
    settings::setLong(QStringLiteral("DCT_MAXZEIT4BEFUNDDRUCK"), 30);
    settings::setLong(QStringLiteral("MCT_MAXZEIT4BEFUNDDRUCK"), 30);
    // The direct value of 20 May is 12 days old on this date, so it stays within the limit and its
    // area finishes normally.
    FixedClock clock(QDateTime(QDate(2020, 6, 1), QTime(9, 0)));
    detail(kId, 1, "DirekterCoombs", "negativ", "J", "2020.01.10");
    detail(kId, 2, "DirekterCoombs", "positiv", "J", "2020.05.20");
    detail(kId, 3, "MonospezifischerCoombs", "negativ", "J", "2020.01.10");
    detail(kId, 4, "MonospezifischerCoombs", "positiv", "J", "2020.13.4508:00:00");
    // Month 13 cannot be read as a date. Row 3 is N afterwards, so the older rows are marked
    // before the newest time is converted, and the error does not roll those marks back.
    EXPECT_THROW(Lindgau::CoombsDruck4Befund(kId, db()), HemoraError);
    EXPECT_EQ(marks(kId, "DirekterCoombs"), "1:N 2:J");
    EXPECT_EQ(marks(kId, "MonospezifischerCoombs"), "3:N 4:J");
}

TEST_P(PrintSelection, AreasSwitchedOffAreNotPrinted)
{
    // The two arrays belong together by index: keys[i] switches areas[i], and row i + 1 holds that
    // area's value. A new area has to be added at the same place in both.
    const char* areas[] = {"MonospezifischerCoombs", "DirekterCoombs", "Antikoerper", "DweakBestimmung", "DweakSuche", "IGG-SUB", "ICT/SGP"};
    const char* keys[] = {"LDGA_MCOOMBS_AUF_BEFUND_JA", "LDGA_DCOOMBS_AUF_BEFUND_JA", "LDGA_AK_AUF_BEFUND_JA", "LDGA_DWBEST_AUF_BEFUND_JA",
                          "LDGA_DWSUCHE_AUF_BEFUND_JA", "G_LDGA_IGGSUB_AUF_BEFUND_JA", "LDGA_ICTSGP_AUF_BEFUND_JA"};
    // Each area alone, then none (7) and every other one (8): the areas left off go together.
    for (int off = 0; off < 9; ++off) {
        // In pass 8 the even indexes 0, 2, 4 and 6 are off, so rows 1, 3, 5 and 7 become N and the
        // others keep J.
        const auto isOff = [&](int i) { return off < 7 ? i == off : off == 8 ? i % 2 == 0 : false; };
        clear();
        for (int i = 0; i < 7; ++i) {
            settings::setInteger(QString::fromLatin1(keys[i]), isOff(i) ? 0 : 1);
            detail(kId, i + 1, areas[i], "x", "J", "2020.01.01");
        }
        // The titre row has none of the seven switches and must stay printed in every pass.
        detail(kId, 8, "AK-Titer", "Titer 1:8", "J", "2020.01.01");
        Lindgau::ResetDruck4Bereiche(kId, db());
        for (int i = 0; i < 7; ++i) EXPECT_EQ(marks(kId, areas[i]), QStringLiteral("%1:%2").arg(i + 1).arg(QLatin1Char(isOff(i) ? 'N' : 'J'))) << off;
        EXPECT_EQ(marks(kId, "AK-Titer"), "8:J");
    }
    // With the Coombs values' marks in one statement: each area as its own pass leaves it.
    for (int i = 0; i < 7; ++i) settings::setInteger(QString::fromLatin1(keys[i]), i == 0 ? 0 : 1);
    settings::setLong(QStringLiteral("DCT_MAXZEIT4BEFUNDDRUCK"), 0);
    clear();
    detail(kId, 1, "DirekterCoombs", "negativ", "J", "2020.01.10");
    detail(kId, 2, "DirekterCoombs", "positiv", "J", "2020.05.02");
    detail(kId, 3, "MonospezifischerCoombs", "negativ", "J", "2020.01.10");
    detail(kId, 4, "MonospezifischerCoombs", "negativ", "J", "2020.02.10");
    detail(kId, 5, "Antikoerper", "x", "J", "2020.01.01");
    Lindgau::CoombsUndBereiche4Befund(kId, db());
    EXPECT_EQ(marks(kId, "DirekterCoombs"), "1:N 2:J");
    // Row 4 would survive as the newest value of its area, but the area is switched off, so it
    // ends as N too. The combined call must not let the first rule undo the second.
    EXPECT_EQ(marks(kId, "MonospezifischerCoombs"), "3:N 4:N");
    EXPECT_EQ(marks(kId, "Antikoerper"), "5:J");
}

TEST_P(PrintSelection, TitreTexts)
{
    // The text is cut at the semicolons, and pieces that mention a titre in upper or lower case
    // are kept, each once. Pieces keep their leading blank and are joined with "; ", which
    // explains the two blanks before "Anti C" in the first case.
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"Anti D; Anti D Titer 1:8; Anti C titer 1:4", " Anti D Titer 1:8;  Anti C titer 1:4"},
        {"Anti D; Anti D Titer 1:8; Anti D Titer 1:8", " Anti D Titer 1:8"},
        {"Anti D; Anti C", ""},
        {"Titer 1:2;   ", "Titer 1:2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Lindgau::TiterText4Wert(QString::fromUtf8(c.value)), QString::fromUtf8(c.expected)) << c.value;
    // Marks the upper bound: 200 separators are accepted, 201 raise an error instead of being cut
    // off silently.
    EXPECT_NO_THROW(Lindgau::TiterText4Wert(QString(200, QLatin1Char(';'))));
    EXPECT_THROW(Lindgau::TiterText4Wert(QStringLiteral("a") + QString(201, QLatin1Char(';')) + QStringLiteral("b")), HemoraError);
}

TEST_P(PrintSelection, TitreRowsWithinTheMonthLimit)
{
    // A row is copied while today lies before its date plus the months. 15 March plus six months
    // is 15 September, so the 14th copies and the 15th no longer does. 31 August plus six months
    // falls on the last day of February, the 28th in 2021. A limit of 0 months always copies.
    struct Case {
        short months;
        QDate today;
        const char* date;
        bool copied;
    } cases[] = {
        {0, QDate(2030, 1, 1), "2020.03.15", true},
        {6, QDate(2020, 9, 14), "2020.03.15", true},
        {6, QDate(2020, 9, 15), "2020.03.15", false},
        {6, QDate(2021, 2, 28), "2020.08.31", false},
        {6, QDate(2021, 2, 27), "2020.08.31", true},
    };
    for (const Case& c : cases) {
        clear();
        FixedClock clock(QDateTime(c.today, QTime(9, 0)));
        settings::setInteger(QStringLiteral("AKTITER_MONATE4BEFUND"), c.months);
        detail(kId, 1, "Antikoerper", QString::fromLatin1("Anti D; Anti D Titer 1:16"), "J", QString::fromLatin1(c.date) + QStringLiteral("08:00:00"),
               "0002", "KH7 ");
        // Rows 2 and 3 each miss one condition: the first has a titre but is not printed, the
        // second is printed but has no titre.
        detail(kId, 2, "Antikoerper", QStringLiteral("Anti K Titer 1:2"), "N", QString::fromLatin1(c.date));
        detail(kId, 3, "Antikoerper", QStringLiteral("Anti E"), "J", QString::fromLatin1(c.date));
        // The counter is passed by reference and moves on only when a row is copied: from 10, the
        // copy gets number 11 and the counter ends at 12.
        qint32 n = 10;
        Lindgau::AKTiter4Befund(kId, n, db());
        EXPECT_EQ(n, c.copied ? 12 : 10) << c.today.toString().toStdString();
        EXPECT_EQ(count(QStringLiteral("LINDGAUBefundDetail"), QStringLiteral("BEREICH2 = 'AK-Titer'")), c.copied ? 1 : 0);
    }
    // Reads the copy left by the last case, so that case has to remain one that copies.
    const db::Recordset rs = db().query(QStringLiteral(
        "SELECT LFDNR, KH, AUFNAHME, BEREICH1, WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM FROM LINDGAUBefundDetail WHERE BEREICH2 = 'AK-Titer'"));
    ASSERT_FALSE(rs.isEOF());
    QStringList got;
    for (int i = 0; i < 9; ++i) got << rs.field(i).toString();
    // The copy takes over patient data from row 1, with KH trimmed and the time of day cut from
    // the date. Its value is the titre text alone, without the plain "Anti D".
    EXPECT_EQ(got.join(QLatin1Char('|')), "11|KH7|0002|Analysenergebnisse_Weitere| Anti D Titer 1:16|J|2020.08.31|12|2020.08.31");
}

TEST_P(PrintSelection, DuplicateMarkers)
{
    // No rows exist yet, so the read must clear the old value from all three globals.
    Lindgau::ReadDupl4Befund(kId, db());
    EXPECT_EQ(Lindgau::gDuplWert + Lindgau::gDuplKh + Lindgau::gDuplWannein, "");
    detail(kId, 901, "", "34", "N", "2020.05.0110:00:00", "DUPL", "9563");
    detail(kId, 902, "", "35 ", "N", "2020.06.0110:00:00", "DUPL", "x");
    // The newest marker has no KH. It has to come back empty and must not be filled from the older
    // row 901.
    db().execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET KH = NULL WHERE LFDNR = 902"));
    // Has the highest row number but not the admission "DUPL", so it is no marker and its value 99
    // must not appear.
    detail(kId, 903, "", "99", "N", "2020.05.1510:00:00", "0001", "9563");
    Lindgau::ReadDupl4Befund(kId, db());
    // Row 902 is the later of the two markers; its value loses the trailing blank, while its time
    // is handed on complete.
    EXPECT_EQ(Lindgau::gDuplWert, "35");
    EXPECT_EQ(Lindgau::gDuplKh, "");
    EXPECT_EQ(Lindgau::gDuplWannein, "2020.06.0110:00:00");
}

HEMORA_DB_TEST_SUITE(PrintSelection);

}  // namespace
}  // namespace hemora::test
