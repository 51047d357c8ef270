/*
 * Checks three antibody summaries, each a text with a flag, against small sets of ak_befun rows,
 * and then the query for an active finding without a code. Tests insert rows through the fixture,
 * pick a summary by its Which value and compare the returned pair. Settings change what is
 * summarised, and one set during a test still applies to the calls after it.
 */
#include "LookupFixture.h"

#include "data/Module6_summaries.h"

using namespace hemora;

namespace {

enum class Which { Befund, OhneTiter, Alle };

// One ak_befun row to insert; both flags hold -1 for yes and 0 for no.
struct Finding {
    const char* befund;  // nullptr: NULL
    int gefunden;
    int verdacht;
};

struct AntibodySummary : test::LookupTest {
    // Numbers the admissions within a test, 1 as "0001". Emptying ak_befun doesn't reset it, so a
    // finding added later has the higher number.
    int next = 1;
    void finding(const Finding& f, const char* pnr = "P1", int aktiv = -1, const QVariant& code = 1)
    {
        row("ak_befun", {"pnr", "aufnahme", "aktiv", "gefunden", "verdacht", "befund", "code"},
            {pnr, QStringLiteral("%1").arg(next++, 4, 10, QLatin1Char('0')), aktiv, f.gefunden, f.verdacht,
             f.befund ? QVariant(QString::fromUtf8(f.befund)) : QVariant(), code});
    }
    std::pair<QString, short> run(Which which, short akscreen = 0, const char* pnr = "P1")
    {
        QString text;
        // The expected flags are 0 or -1, so a 7 coming back shows that the call left it unset.
        short found = 7;
        if (which == Which::Befund) Module6::get_ak_befund(text, found, pnr, akscreen, db());
        if (which == Which::OhneTiter) Module6::get_ak_befund_ohne_Titer(text, found, pnr, akscreen, db());
        if (which == Which::Alle) Module6::get_ak_befund_alle(text, found, pnr, akscreen, db());
        return {text, found};
    }
};

struct SummaryCase {
    std::vector<Finding> findings;
    Which which;
    const char* summary;
    short found;
};

TEST_P(AntibodySummary, SummariesOfSmallFixtures)
{
    // Befund and OhneTiter join rows with ";", Alle with "; ", and Befund shows a text found in
    // two rows once. Befund drops a leading part that names no antibody: "Auto-AK; Anti D" gives
    // "Anti D", while "Anti D; Auto-AK" stays whole. OhneTiter drops titre parts too: "Anti D
    // Titer = 1:32; Anti C" gives "Anti C". If nothing is left but a row carries a flag, the
    // suspicion text stands in.
    const SummaryCase cases[] = {
        {{}, Which::Befund, "", 0},
        {{{nullptr, 0, -1}}, Which::Befund, "Verdacht auf irreguläre Antikörper!", -1},
        {{{"Kälteagglutinine positiv", -1, 0}}, Which::Befund, "Verdacht auf irreguläre Antikörper!", -1},
        {{{"Kälteagglutinine positiv", -1, 0}}, Which::Alle, "Kälteagglutinine positiv", -1},
        {{{"Anti D", -1, 0}, {"Anti D", -1, 0}}, Which::Befund, "Anti D", -1},
        {{{"Anti E", 0, 0}, {"Anti K", 0, 0}}, Which::Befund, "Anti E;Anti K", 0},
        {{{"Anti E; Anti K", 0, 0}}, Which::Befund, "Anti E; Anti K", 0},
        {{{"Anti E", 0, 0}, {"Anti K", 0, 0}}, Which::Alle, "Anti E; Anti K", 0},
        {{{"Anti E; Anti K", 0, 0}}, Which::Alle, "Anti E; Anti K", 0},
        {{{"Anti Cw", 0, 0}, {"Anti C", 0, 0}}, Which::Befund, "Anti Cw;Anti C", 0},
        {{{"Kälteagglutinine positiv; Anti E; Anti K", 0, 0}}, Which::Befund, "Anti E; Anti K", 0},
        {{{"Antikörper nachweisbar aber nicht spezifizierbar; Anti D", 0, 0}}, Which::Befund,
         "Antikörper nachweisbar aber nicht spezifizierbar; Anti D", 0},
        {{{"Auto-AK; Anti D", 0, 0}}, Which::Befund, "Anti D", 0},
        {{{"Anti D; Auto-AK", 0, 0}}, Which::Befund, "Anti D; Auto-AK", 0},
        {{{"unspezifische Kälteautoantikörper; unspezifische Wärmeautoantikörper", 0, 0}}, Which::Befund,
         "autoantikörper; unspezifische Wärmeautoantikörper", 0},
        {{{"Anti D Titer = 1:32; Anti C", 0, 0}}, Which::OhneTiter, "Anti C", 0},
        {{{"Anti C; Anti D Titer = 1:32; Anti E; Anti K", 0, 0}}, Which::OhneTiter, "Anti C; Anti E; Anti K", 0},
        {{{"Anti C; Kälteagglutinine positiv; Kälteagglutinine Titer 1:64", 0, 0}}, Which::OhneTiter, "Anti C", 0},
        {{{"Anti D Titer = 1:32", -1, 0}}, Which::OhneTiter, "Verdacht auf irreguläre Antikörper!", -1},
        {{{"Anti D", -1, 0}, {"Anti E", 0, 0}}, Which::OhneTiter, "Anti D;Anti E", -1},
        {{{"straße; Anti S", 0, 0}}, Which::Befund, "Anti S", 0},
        // An antibody written with a hyphen counts as one written with a blank.
        {{{"Anti K", -1, 0}, {"Anti-E", -1, 0}}, Which::Befund, "Anti K;Anti-E", -1},
        {{{"Anti-E; Kälteagglutinine positiv", 0, 0}}, Which::Befund, "Anti-E", 0},
        {{{"Anti-E; Anti K", 0, 0}}, Which::OhneTiter, "Anti-E; Anti K", 0},
    };
    for (const SummaryCase& c : cases) {
        db().execute(QStringLiteral("DELETE FROM ak_befun"));
        for (const Finding& f : c.findings) finding(f);
        const auto [text, found] = run(c.which);
        const QString label = c.findings.empty() || !c.findings.front().befund ? QStringLiteral("-")
                                                                              : QString::fromUtf8(c.findings.front().befund);
        EXPECT_EQ(text, QString::fromUtf8(c.summary)) << label.toStdString() << " proc " << int(c.which);
        EXPECT_EQ(found, c.found) << label.toStdString();
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AntibodySummary, InactiveRowsAndOtherPatientsDoNotCount)
{
    // Either row would set the flag if it were read: the first is inactive, the second belongs to
    // P2.
    finding({"Anti D", -1, 0}, "P1", 0);
    finding({"Anti K", -1, 0}, "P2");
    const auto [text, found] = run(Which::Befund);
    EXPECT_EQ(text, QString());
    EXPECT_EQ(found, 0);
}

TEST_P(AntibodySummary, LastFindingOnlyForThePrint)
{
    finding({"Anti D", 0, 0});
    finding({"Anti E", 0, 0});
    // With 1, OhneTiter takes the last finding alone, while Befund still joins both.
    settings::setInteger(QStringLiteral("ONLY_LAST_AK_BEI_AUSDRUCK"), 1);
    EXPECT_EQ(run(Which::OhneTiter).first, QStringLiteral("Anti E"));
    EXPECT_EQ(run(Which::Befund).first, QStringLiteral("Anti D;Anti E"));

    db().execute(QStringLiteral("DELETE FROM ak_befun"));
    finding({"Anti D", -1, 0});
    finding({"Anti E", 0, 0});
    EXPECT_EQ(run(Which::OhneTiter).second, 0);  // the flag of the last row alone

    // With 2, only the titre part goes. In the case table, where the setting is untouched,
    // OhneTiter drops "Kälteagglutinine positiv" as well.
    finding({"Kälteagglutinine positiv; Kälteagglutinine Titer 1:64", 0, 0});
    settings::setInteger(QStringLiteral("ONLY_LAST_AK_BEI_AUSDRUCK"), 2);
    EXPECT_EQ(run(Which::OhneTiter).first, QStringLiteral("Kälteagglutinine positiv"));
}

TEST_P(AntibodySummary, LastScreeningIsAppended)
{
    finding({"Anti D", -1, 0});
    row("ak_scree", {"pnr", "aufnahme", "aktiv", "erg", "wannein"}, {"P1", "0001", -1, "negativ", "2019.01.0108:00:00"});
    // wannein has no blank between date and time: "2020.03.1210:15:00" is shown as "12.03.2020
    // 10:15:00". The blanks around the result are trimmed.
    row("ak_scree", {"pnr", "aufnahme", "aktiv", "erg", "wannein"}, {"P1", "0002", -1, " positiv ", "2020.03.1210:15:00"});
    EXPECT_EQ(run(Which::Befund, 1).first, QStringLiteral("Anti D"));  // setting off
    // The addition needs both this setting and akscreen 1: the call above lacks the first, the
    // call with 0 below lacks the second.
    settings::setInteger(QStringLiteral("POS_AK_SUCHTEST_ANZEIGE"), 1);
    EXPECT_EQ(run(Which::Befund, 1).first, QStringLiteral("Anti D; Letzter AK-ST positiv vom 12.03.2020 10:15:00"));
    EXPECT_EQ(run(Which::Alle, 1).first, QStringLiteral("Anti D; Letzter AK-ST positiv vom 12.03.2020 10:15:00"));
    EXPECT_EQ(run(Which::Befund, 0).first, QStringLiteral("Anti D"));
    EXPECT_EQ(run(Which::Befund, 1, "P9").first, QString());  // no findings: nothing appended

    // erg is left out, and the summary doesn't fall back to the older positive screening.
    row("ak_scree", {"pnr", "aufnahme", "aktiv", "wannein"}, {"P1", "0003", -1, "2021.01.0100:00:00"});
    EXPECT_EQ(run(Which::Befund, 1).first, QStringLiteral("Anti D"));  // newest has no result
}

TEST_P(AntibodySummary, OpenFindingWithoutCode)
{
    // Neither row counts: the first is active but has a code, the second has no code but is
    // inactive.
    finding({"Anti D", 0, 0}, "P1", -1, 3);
    finding({"Anti E", 0, 0}, "P1", 0, QVariant());
    EXPECT_FALSE(Module6::HasAKBefundOhneCode("P1", db()));
    finding({nullptr, 0, -1}, "P1", -1, QVariant());
    EXPECT_TRUE(Module6::HasAKBefundOhneCode("P1   ", db()));
}

HEMORA_DB_TEST_SUITE(AntibodySummary);

}  // namespace
