// The antibody part of a findings document: the summary, the cold-agglutinin remark, the
// rewording of negative screenings and the last-screening line.
#include "ArchiveFixture.h"
#include "archive/findings/AKText.h"
#include "core/Globals.h"

namespace hemora::test {
namespace {

// Drives the modLindgau4dll functions that turn antibody and screening results into findings text,
// against rows in LINDGAUBefundDetail. A test writes rows with detail(), calls the function, and
// compares the returned text together with what the call changed: the counter or cutoff passed by
// reference, or the table itself. Since the functions read the table afresh, rows left from one
// case would change the next, so the table-driven loops call clear() first. The user code set by
// the fixture comes back as WEREIN in the remark row.
const QString kId = QStringLiteral("B1");

struct AntibodyText : ArchiveTest {
    void SetUp() override
    {
        ArchiveTest::SetUp();
        // A skip in the base SetUp ends just that function, so the derived one has to test for it
        // and stop as well.
        if (IsSkipped()) return;
        gUserCode = QStringLiteral("17");
    }
    void TearDown() override
    {
        // gUserCode is a global and would otherwise carry over into later tests of the same
        // process.
        gUserCode.clear();
        ArchiveTest::TearDown();
    }
    void clear() { db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail")); }
    // Reads the first remark record alone and joins its eleven columns with '|', so one comparison
    // covers the whole row. No remark row gives an empty string. The loop bound has to follow the
    // column list of the SELECT.
    QString remarkRow()
    {
        const db::Recordset rs = db().query(QStringLiteral(
            "SELECT LFDNR, KH, PNR, AUFNAHME, BEREICH1, WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM FROM LINDGAUBefundDetail "
            "WHERE BEREICH2 = 'Anmerkung'"));
        if (rs.isEOF()) return QString();
        QStringList out;
        for (int i = 0; i < 11; ++i) out << rs.field(i).toString();
        return out.join(QLatin1Char('|'));
    }
};

TEST_P(AntibodyText, SummaryAndColdAgglutininRemark)
{
    struct Case {
        const char* name;
        // The position sets both LFDNR and the day, so the second value is row 2 of 2020.01.02.
        // The day pattern has room for one digit, which limits a case to nine values.
        std::vector<const char*> values;  // antibody values, oldest first
        const char* screening;            // "" none
        const char* summary;
        const char* remark;               // WERT of the remark row, "" none
    } cases[] = {
        {"list, each once", {"Anti D; Anti C", "Anti D"}, "", "Anti D; Anti C", ""},
        {"case differs", {"Anti D", "anti D"}, "", "Anti D; anti D", ""},
        {"no antibody", {"Kein Antikörper nachweisbar"}, "", "Keine Antikörper nachweisbar", ""},
        {"no antibody, cold agglutinins", {"Kein Antikörper nachweisbar; Kälteagglutinine positiv"}, "", "Keine Antikörper nachweisbar",
         "Kälteagglutinine positiv"},
        {"enzyme", {"Kein Antikörper nachweisbar; unspezifische Ficinreaktion"}, "", "Unspezifische Enzymreaktion", ""},
        {"unspecific", {"Unspezifischer Antikörper"}, "", "Irreguläre Antikörper nachweisbar, jedoch nicht spezifizierbar", ""},
        {"unspecific wording", {"Keine spezifischen Antikörper nachweisbar"}, "", "Irreguläre Antikörper nachweisbar, jedoch nicht spezifizierbar", ""},
        {"papain is an enzyme", {"unspezifische Papainreaktion"}, "", "Unspezifische Enzymreaktion", ""},
        {"titre names none", {"Anti D Titer 1:8"}, "", "", ""},
        {"doubled separator", {"Kein Antikörper nachweisbar;;"}, "", "", ""},
        {"cold agglutinins alone", {"Kälteagglutinine negativ"}, "", "", "Kälteagglutinine negativ"},
        {"newer cold remark wins", {"Kälteagglutinine positiv", "Anti E; Kälteagglutinine negativ"}, "", "Anti E", "Kälteagglutinine negativ"},
        {"suspicion", {}, "POSITIV", "Verdacht auf irreguläre Antikörper", ""},
        {"nothing", {}, "NEGATIV", "", ""},
    };
    for (const Case& c : cases) {
        clear();
        int n = 0;
        for (const char* v : c.values) {
            ++n;
            detail(kId, n, "Antikoerper", QString::fromUtf8(v), "J", QStringLiteral("2020.01.0%1").arg(n), "0001", "KH1");
        }
        // Present in every case with 'N' in the print column: Anti K turns up in no expected
        // summary, so a row not marked 'J' must not count.
        detail(kId, 50, "Antikoerper", QStringLiteral("Anti K"), "N", QStringLiteral("2020.01.01"));
        if (*c.screening) detail(kId, 60, "AK-Suchtest", QString::fromLatin1(c.screening), "J", QStringLiteral("2020.01.01"));
        qint32 counter = 70;
        EXPECT_EQ(modLindgau4dll::AKText4Befund(kId, QStringLiteral("4711"), counter, db()), QString::fromUtf8(c.summary)) << c.name;
        const bool remark = *c.remark != 0;
        // The counter moves by two when a remark is written: from 70, the row takes LFDNR 71 and
        // the caller gets 72 back. Without a remark it stays at 70.
        EXPECT_EQ(counter, remark ? 72 : 70) << c.name;
        if (remark) {
            // KH1 is taken over from the antibody row, while AUFNAHME becomes 0000 instead of the
            // row's 0001. Both %2 places receive n, so the remark carries the stamp of the newest
            // value: 2020.01.02 in the case with two cold-agglutinin remarks.
            EXPECT_EQ(remarkRow(), QStringLiteral("71|KH1|4711|0000|Analysenergebnisse_Weitere|Wert|%1|J|2020.01.0%2|17|2020.01.0%2")
                                       .arg(QString::fromUtf8(c.remark))
                                       .arg(n))
                << c.name;
        } else {
            EXPECT_EQ(remarkRow(), "") << c.name;
        }
    }
}

// Pins the limit of 500 segments from both sides. With 501 the error desk is asked, and the
// scripted LeaveProcedure makes the function return an empty text and leave the counter at 3.
TEST_P(AntibodyText, MoreThan500SegmentsGoToTheHandler)
{
    QStringList parts;
    for (int i = 0; i < 501; ++i) parts << QStringLiteral("Anti D");
    detail(kId, 1, "Antikoerper", parts.join(QLatin1Char(';')), "J", QStringLiteral("2020.01.01"));
    // The choice has to be queued before the call, because the error desk asks for it while
    // AKText4Befund is still running.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    qint32 n = 3;
    EXPECT_EQ(modLindgau4dll::AKText4Befund(kId, QStringLiteral("4711"), n, db()), "");
    EXPECT_EQ(n, 3);
    // 500 segments are within the limit.
    db().execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET WERT = ?"), {parts.mid(1).join(QLatin1Char(';'))});
    // The UPDATE has no WHERE and relies on this test having written a single row. The 500 equal
    // segments collapse into one "Anti D".
    EXPECT_EQ(modLindgau4dll::AKText4Befund(kId, QStringLiteral("4711"), n, db()), "Anti D");
}

// Stamps are text, a ten-character date with the time appended without a blank, and they compare
// as text. So "2020.05.0108:00:00" sorts after "2020.05.01", and an antibody of that morning is
// not yet known at a cutoff that has just the date.
TEST_P(AntibodyText, AntibodyKnownAtTheTimeOfANegativeScreening)
{
    struct Case {
        const char* antibodyTime;
        const char* cutoff;
        bool found;
        // The cutoff is passed by reference. It comes back cut to its date when the match needed
        // the fallback, and unchanged when the full stamp matched or nothing was found.
        const char* cutoffAfter;
    } cases[] = {
        {"2020.05.01", "2020.05.01", true, "2020.05.01"},
        {"2020.05.02", "2020.05.01", false, "2020.05.01"},
        {"2020.05.01", "2020.05.0110:00:00", true, "2020.05.01"},  // falls back to the date
        {"2020.05.0108:00:00", "2020.05.01", false, "2020.05.01"}, // the day's stamps sort after the date
        {"2020.05.0108:00:00", "2020.05.0110:00:00", true, "2020.05.0110:00:00"},
    };
    for (const Case& c : cases) {
        clear();
        detail(kId, 1, "Antikoerper", QStringLiteral("Anti D"), "J", QString::fromLatin1(c.antibodyTime));
        QString cutoff = QString::fromLatin1(c.cutoff);
        EXPECT_EQ(modLindgau4dll::AKFound4AKSNegativ(kId, cutoff), c.found) << c.antibodyTime << " " << c.cutoff;
        EXPECT_EQ(cutoff, QString::fromLatin1(c.cutoffAfter));
    }
}

// The antibody dates from 2020.05.01, so the screening of the day before keeps its text and the
// one of the same day is reworded. Case and a trailing blank do not matter for the match, but a
// leading blank does: " NEGATIV" stays although it is later than the antibody.
TEST_P(AntibodyText, NegativeScreeningsRewordedAndTheLastScreeningLine)
{
    detail(kId, 1, "Antikoerper", QStringLiteral("Anti D"), "J", QStringLiteral("2020.05.01"));
    detail(kId, 2, "AK-Suchtest", QStringLiteral("negativ "), "J", QStringLiteral("2020.04.30"));
    detail(kId, 3, "AK-Suchtest", QStringLiteral("negativ "), "J", QStringLiteral("2020.05.01"));
    detail(kId, 4, "AK-Suchtest", QStringLiteral(" NEGATIV"), "J", QStringLiteral("2020.05.02"));
    detail(kId, 5, "AK-Suchtest", QStringLiteral("NEGATIV"), "J", QStringLiteral("2020.05.03"));
    // A marker row of the archive with the same number is not a screening.
    detail(kId, 5, "", QStringLiteral("35"), "N", QStringLiteral("2020.05.03"), "DUPL");
    modLindgau4dll::UpdateAKSNegativ4Befund(kId, db());
    QStringList got;
    // LFDNR > 1 leaves out the antibody row. Number 5 occurs twice, and AUFNAHME puts the
    // screening before the DUPL marker, whose value 35 must survive.
    db().forEachRow(QStringLiteral("SELECT WERT FROM LINDGAUBefundDetail WHERE LFDNR > 1 ORDER BY LFDNR, AUFNAHME"), {},
                    [&](const QVariantList& v) { got << v.at(0).toString(); });
    EXPECT_EQ(got, (QStringList{"negativ ", "Antikörper unter der Nachweisgrenze", " NEGATIV", "Antikörper unter der Nachweisgrenze", "35"}));
    EXPECT_FALSE(modLindgau4dll::AKSPositiv(modLindgau4dll::AKSValues4Befund(kId, db())));

    // A stamp of date length is printed as day.month.year. The one with a time, added next,
    // appears as stored.
    EXPECT_EQ(modLindgau4dll::LastAKSText(modLindgau4dll::AKSValues4Befund(kId, db())), "letzter AKS: Antikörper unter der Nachweisgrenze 03.05.2020");
    detail(kId, 6, "AK-Suchtest", QStringLiteral("POSITIV"), "J", QStringLiteral("2020.09.3011:00:00"));
    EXPECT_EQ(modLindgau4dll::LastAKSText(modLindgau4dll::AKSValues4Befund(kId, db())), "letzter AKS: POSITIV 2020.09.3011:00:00");
    EXPECT_TRUE(modLindgau4dll::AKSPositiv(modLindgau4dll::AKSValues4Befund(kId, db())));
    // A finding without screenings gives an empty text, not the bare "letzter AKS:" prefix.
    EXPECT_EQ(modLindgau4dll::LastAKSText(modLindgau4dll::AKSValues4Befund(QStringLiteral("B2"), db())), "");
}

// GoogleTest runs TEST_P bodies just for instantiated parameters, so this line has to name the
// fixture used above.
HEMORA_DB_TEST_SUITE(AntibodyText);

}  // namespace
}  // namespace hemora::test
