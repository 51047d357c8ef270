// The Coombs, ICT/SGP, IgG-subclass and weak-D rows and the raw readings of the association's
// archive finding, as tables of small fixtures: the rows as the builder writes them (the run left
// before the archive query, so no later pass has touched a print flag), and a validating print
// end to end with the passes and the printed document.
#include "LindgauReportFixture.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "data/LookupServices.h"

#include <QApplication>
#include <QEvent>

#include <tuple>

namespace hemora::test {
namespace {

// Fixture for the tests below. A test fills the tables through test(), raw(), screening() or
// row(), starts the builder through asWritten() or built(), and compares the detail rows that
// area() or rawRows() pick out. Settings and rows stay in place between two runs of one test, so a
// later expectation builds on everything set before it.
class LindgauTests : public LindgauReport {
protected:
    // Gives each test the same patient P1 with admissions 0001 to 0003, each with one blood-group
    // reading 0 +. Expected rows rely on this base: the three admissions supply the DETAIL_PATBGRA
    // rows, and user 7 is the WEREIN of requested tests.
    void SetUp() override
    {
        LindgauReport::SetUp();
        // A skip raised in the base SetUp ends just that function, not this one, so it has to be
        // asked for here before the fixture rows are written.
        if (IsSkipped()) return;
        set("NO_BEFUND_DRUCK", 1);
        user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
        patient(QStringLiteral("P1"), QStringLiteral("0 +"));
        for (const char* a : {"0001", "0002", "0003"}) {
            admission(QStringLiteral("P1"), QString::fromLatin1(a), QVariant());
            reading(QStringLiteral("P1"), QString::fromLatin1(a), QStringLiteral("0 +"), QVariant(), QVariant());
        }
    }
    void clearTests()
    {
        // Empties the six test tables and the raw readings. Identifications, screens, remarks,
        // admissions and settings stay, so a test that calls this between cases still has those
        // rows in its next run.
        for (const char* t : {"dCoombs", "MCoombs", "Coombs", "IGGSUB", "DU_BEST", "DU_SUCH", "rohdata"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
    }
    // The rows as the builder wrote them: the run is left at the archive query, before the passes.
    QStringList asWritten(const QString& auf, short vorschau = 0)
    {
        // Both document tables are emptied first because a test calls this several times and
        // compares running numbers that start at 2; rows of an earlier run would mix with the new
        // ones.
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        Proc::failStepForTest(QStringLiteral("LINDGAU_bgrbef_dru"), 25);
        // The forced failure asks the user what to do, and the scripted answer 2 leaves the run at
        // that point. Answer 1, used in the error test further down, goes on instead. Without a
        // scripted answer the question would have none prepared.
        ErrDesk::instance().scriptChoices({2});
        // A run left after an error holds the finding back (its results to be validated again); the
        // next case reads the rows under the validations as the fixture set them.
        LookupServices& services = lookupServices();
        // The callback is swapped for an empty one during this run and put back afterwards,
        // because built() and the direct run() calls use the same services object and need it as
        // it was.
        const auto reset = std::exchange(services.ResetVidierung4Aufnahme, {});
        // The run works on a copy, so the caller's admission number is the same after it, whatever
        // the run does with its argument.
        QString aufnahme = auf;
        run(QStringLiteral("P1"), aufnahme, 3, 0, QString(), 0, vorschau, 0);
        services.ResetVidierung4Aufnahme = reset;
        return details();
    }
    // A whole run, the passes included.
    QStringList built(const QString& auf, short vorschau = 0)
    {
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        // status() takes the first status line it finds, so a log left by an earlier run would
        // answer for this one.
        QFile::remove(platform::ProgramFile(QStringLiteral("PC07_befu.log")));
        QString aufnahme = auf;
        // No step is made to fail and no answer is scripted here, so the passes after the archive
        // query run too and may change the print flags that asWritten() shows as first written.
        run(QStringLiteral("P1"), aufnahme, 3, 0, QString(), 0, vorschau, 0);
        return details();
    }
    // Rows of an area as "LFDNR|AUFNAHME|WERT|DRUCK_J_N|WANNEIN|WEREIN".
    static QStringList area(const QStringList& rows, const char* bereich2)
    {
        QStringList out;
        for (const QString& r : rows) {
            // A detail row has the area name in field 3 and the value in field 6.
            // "2|0001|Analysenergebnisse_Weitere|DirekterCoombs||Wert|negativ|N|2024.03.0109:00:00|5|2024.03.01"
            // becomes "2|0001|negativ|N|2024.03.0109:00:00|5". The name must match exactly, and a
            // field missing at the end reads as empty.
            const QStringList f = r.split(QLatin1Char('|'));
            if (f.value(3) == QLatin1String(bereich2))
                out << QStringList{f.value(0), f.value(1), f.value(6), f.value(7), f.value(8), f.value(9)}.join(QLatin1Char('|'));
        }
        return out;
    }
    // Picks the rows of the raw readings by the DETAIL_ prefix in field 2 and returns them whole.
    // DETAIL_PATBGRA has the same prefix but comes from the blood-group readings, which every
    // admission of the fixture has, so it is left out.
    static QStringList rawRows(const QStringList& rows)
    {
        QStringList out;
        for (const QString& r : rows)
            if (r.section(QLatin1Char('|'), 2, 2).startsWith(QLatin1String("DETAIL_")) &&
                r.section(QLatin1Char('|'), 2, 2) != QLatin1String("DETAIL_PATBGRA"))
                out << r;
        return out;
    }
    // Writes one active row for P1; the six test tables share these columns, so one helper serves
    // them all. A null erg makes it a requested test without a result. A null codevi leaves the
    // validation column empty, and the tests pass a negative code for an open validation.
    void test(const char* table, const char* key, const char* auf, const QVariant& erg, const QVariant& wannein,
              const QVariant& werein = 5, const QVariant& codevi = QVariant())
    {
        row(table, {"INTDC", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "codeVI", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), erg, wannein, werein, codevi, -1});
    }
    // Writes one raw reading. The key decides the order in which readings are printed, so tests
    // insert keys out of order on purpose. The defaults give an active reading of P1; the last two
    // arguments make a retired one or another patient's.
    void raw(const char* key, const char* auf, const QVariant& bereich, const QVariant& bestimmung, const QVariant& gruppe,
             const QVariant& art, const QVariant& ergebnis, int aktiv = -1, const char* pnr = "P1")
    {
        row("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "Gruppe", "Art", "Ergebnis", "JJMM", "aktiv"},
            {QString::fromLatin1(key), QString::fromLatin1(pnr), QString::fromLatin1(auf), bereich, bestimmung, gruppe, art, ergebnis,
             QStringLiteral("2403"), aktiv});
    }
    // Screens have their own table and key column, so test() can't write them. clearTests()
    // doesn't remove them either.
    void screening(const char* key, const char* auf, const QVariant& erg, const QVariant& wannein)
    {
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), erg, wannein, 5, -1});
    }
    // Returns what follows "Status: " in the first matching log line, or an empty string if the
    // log has none.
    QString status() { return logLines().filter(QStringLiteral("  Status: ")).value(0).section(QStringLiteral("Status: "), 1); }
};

// Each case sets up its own rows and settings and names the complete list of direct Coombs rows it
// expects, so a surplus row fails as well as a missing one.
TEST_P(LindgauTests, DirectCoombsRows)
{
    const QString stamp = QStringLiteral("2024.03.0108:00:00");
    struct Case {
        const char* name;
        std::function<void()> setup;
        QStringList expected;  // LFDNR|AUFNAHME|WERT|DRUCK_J_N|WANNEIN|WEREIN
    } cases[] = {
        {"readings named by method, in the order of their keys",
         [&] {
             // K2 is stored before K1, yet the value reads "positiv, ID ++, IgG +": readings
             // follow their keys, the method ID1 prints under the configured name ID, and the
             // blanks around " ++ " are dropped.
             test("dCoombs", "D1", "0001", QStringLiteral("positiv"), stamp);
             raw("K2", "0001", QStringLiteral("DCMBS"), QStringLiteral("IgG"), QVariant(), QVariant(), QStringLiteral("+"));
             raw("K1", "0001", QStringLiteral("DCMBS"), QStringLiteral("ID1"), QVariant(), QVariant(), QStringLiteral(" ++ "));
             // Not of this test, admission, patient or not active.
             raw("K3", "0001", QStringLiteral("MCMBS"), QStringLiteral("C3d"), QVariant(), QStringLiteral("C3d"), QStringLiteral("+"));
             raw("K4", "0002", QStringLiteral("DCMBS"), QStringLiteral("ID2"), QVariant(), QVariant(), QStringLiteral("-"));
             raw("K5", "0001", QStringLiteral("DCMBS"), QStringLiteral("ID2"), QVariant(), QVariant(), QStringLiteral("-"), 0);
             raw("K6", "0001", QStringLiteral("DCMBS"), QStringLiteral("ID2"), QVariant(), QVariant(), QStringLiteral("-"), -1, "P2");
         },
         {"2|0001|positiv, ID ++, IgG +|J|2024.03.0108:00:00|5"}},
        {"the site's names for the two cards",
         [&] {
             // The name is configured with trailing blanks and must print without them, as
             // "Gelkarte +".
             setText("COOMBS_DETAIL_TEST_NAME1", QStringLiteral("Gelkarte  "));
             test("dCoombs", "D1", "0001", QStringLiteral("positiv"), stamp);
             // "id1 " has the wrong case and a trailing blank and must still be recognised as the
             // first card. ID2 in the next reading prints as Roe, a name this case doesn't set.
             raw("K1", "0001", QStringLiteral("DCMBS"), QStringLiteral("id1 "), QVariant(), QVariant(), QStringLiteral("+"));
             raw("K2", "0001", QStringLiteral("DCMBS"), QStringLiteral("ID2"), QVariant(), QVariant(), QStringLiteral("-"));
         },
         {"2|0001|positiv, Gelkarte +, Roe -|J|2024.03.0108:00:00|5"}},
        {"a reading without method or result adds nothing",
         [&] {
             // K1 has a result but no method and K2 a method but no result. Either gap drops the
             // reading, and the value must stay "negativ" without a trailing comma.
             test("dCoombs", "D1", "0001", QStringLiteral("negativ"), stamp);
             raw("K1", "0001", QStringLiteral("DCMBS"), QVariant(), QVariant(), QVariant(), QStringLiteral("+"));
             raw("K2", "0001", QStringLiteral("DCMBS"), QStringLiteral("IgG"), QVariant(), QVariant(), QVariant());
         },
         {"2|0001|negativ|J|2024.03.0108:00:00|5"}},
        {"readings off",
         [&] {
             set("DCOOMBS_DETAIL_AUF_BEFUND", 0);
             // The same kind of reading as in the first case, which would add "ID +" if the
             // setting above didn't turn the readings off.
             test("dCoombs", "D1", "0001", QStringLiteral("positiv"), stamp);
             raw("K1", "0001", QStringLiteral("DCMBS"), QStringLiteral("ID1"), QVariant(), QVariant(), QStringLiteral("+"));
         },
         {"2|0001|positiv|J|2024.03.0108:00:00|5"}},
        {"day-first stamp, date alone, time after a blank",
         [&] {
             // The day-first stamp is turned to year first, giving 2019.03.0514:22:10. The stamp
             // of D3 also has 18 characters but already starts with the year, so it must come
             // through unchanged: length alone doesn't decide the conversion.
             test("dCoombs", "D1", "0001", QStringLiteral("negativ"), QStringLiteral("05.03.201914:22:10"));
             test("dCoombs", "D2", "0002", QStringLiteral("negativ"), QStringLiteral("2024.03.02"));
             test("dCoombs", "D3", "0003", QStringLiteral("negativ"), QStringLiteral("2019.03.05 14:22:1"));
         },
         {"2|0001|negativ|J|2019.03.0514:22:10|5", "4|0002|negativ|J|2024.03.02|5", "6|0003|negativ|J|2019.03.05 14:22:1|5"}},
        {"an empty result counts; a result without time stamp gives no row and no number",
         [&] {
             // D1 has a result but a null time and is passed over without using a number, so the
             // row of D2 gets 2 and not 4. The empty string in D2 is a result and gives a row with
             // an empty value.
             test("dCoombs", "D1", "0001", QStringLiteral("positiv"), QVariant());
             test("dCoombs", "D2", "0002", QStringLiteral(""), stamp);
         },
         {"2|0002||J|2024.03.0108:00:00|5"}},
        {"held back: the area switched off",
         [&] {
             set("LDGA_DCOOMBS_AUF_BEFUND_JA", 0);
             // The result carries validation code 7, so nothing but the area switch can hold it
             // back. The row is still written, with V in place of J.
             test("dCoombs", "D1", "0001", QStringLiteral("negativ"), stamp, 5, 7);
         },
         {"2|0001|negativ|V|2024.03.0108:00:00|5"}},
        {"an open validation",
         [&] { test("dCoombs", "D1", "0001", QStringLiteral("negativ"), stamp, 5, -10); },
         {"2|0001|negativ|V|2024.03.0108:00:00|5"}},
        {"a requested test without open-test rows", [&] { test("dCoombs", "D1", "0001", QVariant(), QVariant()); }, {}},
        {"a requested test",
         [&] {
             set("BEFUND_SHOWOPENTEST", 1);
             // With the setting on, the missing result becomes a row of its own with the text for
             // a requested test, dated 2024.03.05 and entered by 7. It takes a number, so the
             // result of 0002 moves to 4.
             test("dCoombs", "D1", "0001", QVariant(), QVariant(), QVariant());
             test("dCoombs", "D2", "0002", QStringLiteral("negativ"), stamp);
         },
         {"2|0001|Test ist angefordert|J|2024.03.05|7", "4|0002|negativ|J|2024.03.0108:00:00|5"}},
        {"a requested test, the area switched off",
         [&] {
             set("BEFUND_SHOWOPENTEST", 1);
             set("LDGA_DCOOMBS_AUF_BEFUND_JA", 0);
             // The stored row has the default user 5, but 7 is expected: the user isn't taken from
             // the requested test. With the area off the row gets N, where a result would get V.
             test("dCoombs", "D1", "0001", QVariant(), QVariant());
         },
         {"2|0001|Test ist angefordert|N|2024.03.05|7"}},
    };
    for (const Case& c : cases) {
        // Every setting that a case changes is put back here, ahead of the case's own setup, which
        // may then override it. A new case that touches another setting needs that setting added
        // to this list, or it carries over into the cases after it.
        clearTests();
        set("DCOOMBS_DETAIL_AUF_BEFUND", 1);
        set("LDGA_DCOOMBS_AUF_BEFUND_JA", 1);
        set("BEFUND_SHOWOPENTEST", 0);
        setText("COOMBS_DETAIL_TEST_NAME1", QStringLiteral("ID"));
        c.setup();
        // 0003 is the last admission of the fixture, so results of all three admissions appear in
        // the rows.
        EXPECT_EQ(area(asWritten(QStringLiteral("0003")), "DirekterCoombs"), c.expected) << c.name;
    }
}

// Runs the builder again after each change of a setting on the same two results, so each
// expectation differs from the one before by the effect of that setting.
TEST_P(LindgauTests, MonospecificCoombsRows)
{
    test("MCoombs", "M1", "0001", QStringLiteral("positiv"), QStringLiteral("05.03.201914:22:10"));
    // The code -777 marks an open validation, as -10 does in the direct Coombs cases; both make
    // the row V.
    test("MCoombs", "M2", "0002", QStringLiteral("negativ"), QStringLiteral("2024.03.02"), 6, -777);
    // The cell is stored with blanks around it and ahead of K1. It must print trimmed and second,
    // as "C3d -, IgG +".
    raw("K2", "0001", QStringLiteral("MCMBS"), QStringLiteral("ID"), QVariant(), QStringLiteral(" IgG "), QStringLiteral("+"));
    raw("K1", "0001", QStringLiteral("MCMBS"), QStringLiteral("ID"), QVariant(), QStringLiteral("C3d"), QStringLiteral("-"));
    raw("K3", "0001", QStringLiteral("MCMBS"), QStringLiteral("ID"), QVariant(), QVariant(), QStringLiteral("+"));  // no cell

    // Defaults: no readings; the day-first date is kept; the open validation held back.
    EXPECT_EQ(area(asWritten(QStringLiteral("0002")), "MonospezifischerCoombs"),
              (QStringList{"2|0001|positiv|J|05.03.201914:22:10|5", "4|0002|negativ|V|2024.03.02|6"}));

    set("DETAIL_BEI_BLUTGRUPPE", 1);
    // The prefix is trimmed and then set before each cell with one blank, giving "Anti C3d -, Anti
    // IgG +".
    setText("ANTI_BEI_BGR_BEFUND", QStringLiteral(" Anti "));
    EXPECT_EQ(area(asWritten(QStringLiteral("0002")), "MonospezifischerCoombs").value(0),
              "2|0001|positiv, Anti C3d -, Anti IgG +|J|05.03.201914:22:10|5");
    // A prefix of blanks counts as none. The cells must then start directly after the comma and
    // blank, without a second blank.
    setText("ANTI_BEI_BGR_BEFUND", QStringLiteral("  "));
    EXPECT_EQ(area(asWritten(QStringLiteral("0002")), "MonospezifischerCoombs").value(0), "2|0001|positiv, C3d -, IgG +|J|05.03.201914:22:10|5");
    set("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND", 0);
    // This setting takes the readings off again although DETAIL_BEI_BLUTGRUPPE is still on, so
    // both are needed for readings in this area.
    EXPECT_EQ(area(asWritten(QStringLiteral("0002")), "MonospezifischerCoombs").value(0), "2|0001|positiv|J|05.03.201914:22:10|5");

    // Its own switch; a requested test.
    set("LDGA_MCOOMBS_AUF_BEFUND_JA", 0);
    set("BEFUND_SHOWOPENTEST", 1);
    test("MCoombs", "M3", "0003", QVariant(), QVariant(), QVariant());
    // The switch turns the finished results to V, while the requested test becomes N. The row of
    // 0002 was V before because of its open validation and stays so.
    EXPECT_EQ(area(asWritten(QStringLiteral("0003")), "MonospezifischerCoombs"),
              (QStringList{"2|0001|positiv|V|05.03.201914:22:10|5", "4|0002|negativ|V|2024.03.02|6", "6|0003|Test ist angefordert|N|2024.03.05|7"}));
}

// One statement serves the direct and the monospecific area, so their rows must be told apart
// again afterwards. The running number goes on across both: the direct rows take 2, 4 and 6, the
// monospecific ones 8 and 10.
TEST_P(LindgauTests, TheAreasReadTogetherKeepEachItsOwnRowsInItsOwnOrder)
{
    // Rows stored out of order, a retired one and another patient's, in both Coombs areas.
    const QString stamp = QStringLiteral("2024.03.0108:00:00");
    // Stored as D9, D5, D2 and expected as D2, D5, D9: first by admission, then by key within
    // 0001.
    test("dCoombs", "D9", "0002", QStringLiteral("negativ"), stamp);
    test("dCoombs", "D5", "0001", QStringLiteral("schwach"), stamp);
    test("dCoombs", "D2", "0001", QStringLiteral("positiv"), stamp);
    test("MCoombs", "M7", "0001", QStringLiteral("IgG"), stamp);
    test("MCoombs", "M1", "0003", QStringLiteral("C3d"), stamp);
    // Written with row() because test() always stores an active result of P1. D1 would sort first
    // in the area if the retired row were read.
    row("dCoombs", {"INTDC", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
        {QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("alt"), stamp, 5, 0});
    // M0 belongs to P2 and would sort ahead of M7 within 0001 if the patient weren't checked.
    row("MCoombs", {"INTDC", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
        {QStringLiteral("M0"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("fremd"), stamp, 5, -1});
    const QStringList rows = asWritten(QStringLiteral("0003"));
    EXPECT_EQ(area(rows, "DirekterCoombs"), (QStringList{"2|0001|positiv|J|2024.03.0108:00:00|5", "4|0001|schwach|J|2024.03.0108:00:00|5",
                                                         "6|0002|negativ|J|2024.03.0108:00:00|5"}));
    EXPECT_EQ(area(rows, "MonospezifischerCoombs"),
              (QStringList{"8|0001|IgG|J|2024.03.0108:00:00|5", "10|0003|C3d|J|2024.03.0108:00:00|5"}));
    // A preview of 0002 leaves out the later admission in each area alike.
    const QStringList preview = asWritten(QStringLiteral("0002"), -1);
    // The direct results belong to 0001 and 0002, so all three stay. In the other area M1 of 0003
    // drops out, and M7 keeps number 8 because the rows ahead of it are unchanged.
    EXPECT_EQ(area(preview, "DirekterCoombs").size(), 3);
    EXPECT_EQ(area(preview, "MonospezifischerCoombs"), QStringList{"8|0001|IgG|J|2024.03.0108:00:00|5"});

    // Identifications and screens alike, each by admission and key.
    clearTests();
    // Stores an identification for P1. Its user column is called code, so the 7 given here is the
    // WEREIN expected in the rows.
    const auto identification = [&](const char* key, const char* auf, const char* befund) {
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "befund", "verdacht", "wannein", "code", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), QString::fromLatin1(befund), 0,
             QStringLiteral("2024.03.01"), 7, -1});
    };
    identification("A8", "0002", "Anti-K");
    identification("A6", "0001", "Anti-E");
    identification("A3", "0001", "Anti-D");
    // The screens arrive as S9, S2, S4 and must come out as S4, S9, S2. S2 has the smallest key
    // but belongs to 0003, so admission outranks key.
    screening("S9", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"));
    screening("S2", "0003", QStringLiteral("POSITIV"), QStringLiteral("2024.03.03"));
    screening("S4", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.02"));
    const QStringList antibodies = asWritten(QStringLiteral("0003"));
    EXPECT_EQ(area(antibodies, "Antikoerper"), (QStringList{"2|0001|Anti-D|J|2024.03.01|7", "4|0001|Anti-E|J|2024.03.01|7",
                                                            "6|0002|Anti-K|J|2024.03.01|7"}));
    EXPECT_EQ(area(antibodies, "AK-Suchtest"), (QStringList{"8|0001|POSITIV|J|2024.03.02|5", "10|0001|NEGATIV|J|2024.03.01|5",
                                                            "12|0003|POSITIV|J|2024.03.03|5"}));

    // The printed remarks before the internal ones, each kind by its key; a preview leaves out the
    // printed remarks of later admissions only.
    const auto remark = [&](const char* table, const char* text, const char* key, const char* auf) {
        // The text column is Anm1 in Dat_An and Anm in IntAnm. No date is stored beside it: the
        // last ten characters of the key supply it, so a key ending in 04.03.2024 gives the
        // WANNEIN 2024.03.04.
        row(table, {"Intpd", "Pnr", "Aufnahme", QLatin1String(table) == QLatin1String("Dat_An") ? "Anm1" : "Anm", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), QString::fromLatin1(text), -1});
    };
    clearTests();
    remark("IntAnm", "intern spaet", "RMK00000000204.03.2024", "0001");
    remark("Dat_An", "spaet", "RMK00000000405.03.2024", "0003");
    remark("IntAnm", "intern frueh", "RMK00000000102.03.2024", "0003");
    remark("Dat_An", "frueh", "RMK00000000301.03.2024", "0001");
    const auto remarks = [&](const QStringList& all) {
        QStringList out;
        for (const char* a : {"Anmerkung", "IntAnmerkung"})
            for (const QString& r : area(all, a)) out << QString::fromLatin1(a) + QLatin1Char(' ') + r.section(QLatin1Char('|'), 1, 4);
        return out;
    };
    // For the internal remarks key order goes against admission order: key number 1 belongs to
    // 0003 and 2 to 0001, and the one of 0003 comes first. Remarks are therefore sorted by key
    // alone, unlike results.
    EXPECT_EQ(remarks(asWritten(QStringLiteral("0003"))),
              (QStringList{"Anmerkung 0001|frueh|J|2024.03.01", "Anmerkung 0003|spaet|J|2024.03.05",
                           "IntAnmerkung 0003|intern frueh|J|2024.03.02", "IntAnmerkung 0001|intern spaet|J|2024.03.04"}));
    // The preview of 0002 loses the printed remark of 0003 but keeps the internal one of the same
    // admission.
    EXPECT_EQ(remarks(asWritten(QStringLiteral("0002"), -1)),
              (QStringList{"Anmerkung 0001|frueh|J|2024.03.01", "IntAnmerkung 0003|intern frueh|J|2024.03.02",
                           "IntAnmerkung 0001|intern spaet|J|2024.03.04"}));
}

// At the migration hospital the rows its migration user entered are left out of every area read
// together, each by its own user column (an identification by its code, the others by who entered
// them); elsewhere the same user's rows are printed.
TEST_P(LindgauTests, TheMigrationUsersRowsAreLeftOutOfEachAreaReadTogether)
{
    const QString stamp = QStringLiteral("2024.03.0108:00:00");
    // The weak-D search area gives rows only under a name that is neither blank nor exactly
    // "Dweak", so one is set before its part of the rule can be seen.
    setText("DU_SUCHE", QStringLiteral("dweak"));
    // Each area gets one row by user 99 and one by someone else, and which admission has which
    // changes from area to area. A filter that dropped a whole admission, or that missed one area,
    // would show in the result.
    test("dCoombs", "D1", "0001", QStringLiteral("positiv"), stamp, 99);
    test("dCoombs", "D2", "0002", QStringLiteral("negativ"), stamp, 5);
    test("MCoombs", "M1", "0001", QStringLiteral("IgG"), stamp, 5);
    test("MCoombs", "M2", "0002", QStringLiteral("C3d"), stamp, 99);
    test("Coombs", "C1", "0001", QStringLiteral("negativ"), stamp, 99);
    test("Coombs", "C2", "0002", QStringLiteral("positiv"), stamp, 5);
    test("DU_SUCH", "S1", "0001", QStringLiteral("negativ"), stamp, 5);
    test("DU_SUCH", "S2", "0002", QStringLiteral("positiv"), stamp, 99);
    for (const auto& [key, auf, befund, code] : {std::tuple{"A1", "0001", "Anti-D", 99}, std::tuple{"A2", "0002", "Anti-E", 7}})
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "befund", "verdacht", "wannein", "code", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), QString::fromLatin1(befund), 0,
             QStringLiteral("2024.03.01"), code, -1});
    // A screen entered by the migration user, one by another; an identification's code 99 is no user.
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
        {QStringLiteral("K1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("POSITIV"), QStringLiteral("2024.03.01"), 99, -1});
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
        {QStringLiteral("K2"), QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("NEGATIV"), QStringLiteral("2024.03.02"), 7, -1});
    // Reduces each area to one line such as "DirekterCoombs 0001|positiv,0002|negativ". An area
    // without rows still gives its name, so a filter that removes too much is visible.
    const auto admissions = [&](const QStringList& rows) {
        QStringList out;
        for (const char* a : {"DirekterCoombs", "MonospezifischerCoombs", "ICT/SGP", "DweakSuche", "Antikoerper", "AK-Suchtest"}) {
            QStringList auf;
            for (const QString& r : area(rows, a)) auf << r.section(QLatin1Char('|'), 1, 2);
            out << QString::fromLatin1(a) + QLatin1Char(' ') + auf.join(QLatin1Char(','));
        }
        return out;
    };
    // The hospital's short name equals the identifier here, which makes this the migration
    // hospital, and 99 is its migration user.
    setText("LINDGAU_KHKUERZEL", QStringLiteral("ZOK"));
    setText("LINDGAU_ZOK_KENNUNG", QStringLiteral("ZOK"));
    setText("LINDGAU_ZOK_MIGUSER", QStringLiteral("99"));
    EXPECT_EQ(admissions(asWritten(QStringLiteral("0003"))),
              (QStringList{"DirekterCoombs 0002|negativ", "MonospezifischerCoombs 0001|IgG", "ICT/SGP 0002|positiv",
                           "DweakSuche 0001|negativ", "Antikoerper 0002|Anti-E", "AK-Suchtest 0002|NEGATIV"}));
    // Only the identifier changes; user 99 stays configured. All twelve rows must return, so the
    // user number alone doesn't leave anything out.
    setText("LINDGAU_ZOK_KENNUNG", QStringLiteral("ANDERE"));
    EXPECT_EQ(admissions(asWritten(QStringLiteral("0003"))),
              (QStringList{"DirekterCoombs 0001|positiv,0002|negativ", "MonospezifischerCoombs 0001|IgG,0002|C3d",
                           "ICT/SGP 0001|negativ,0002|positiv", "DweakSuche 0001|negativ,0002|positiv",
                           "Antikoerper 0001|Anti-D,0002|Anti-E", "AK-Suchtest 0001|POSITIV,0002|NEGATIV"}));
}

// Starts with the names of the other tests unset, then turns areas on and off by name, and last
// changes validation, switch and preview. The expected running numbers show that an area that is
// off takes no numbers.
TEST_P(LindgauTests, IctSgpIggSubclassAndWeakDRows)
{
    const QString stamp = QStringLiteral("2024.03.0108:00:00");
    set("DETAIL_BEI_BLUTGRUPPE", 1);
    test("Coombs", "C1", "0001", QStringLiteral("negativ"), stamp);
    raw("K1", "0001", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("A1"), QStringLiteral(" ++ "));
    raw("K2", "0001", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("B "), QStringLiteral("-"));
    raw("K3", "0001", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("I"), QStringLiteral("+"));
    test("Coombs", "C2", "0002", QStringLiteral("negativ"), QStringLiteral("2019.03.05 14:22"));
    // Two readings for the same cell, stored against key order. K5 has the higher key and wins, so
    // A2 prints "+" although K4 was stored last.
    raw("K5", "0002", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("A2"), QStringLiteral("+"));
    raw("K4", "0002", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("A2"), QStringLiteral("++"));
    // Without any reading the value stays plain "positiv"; the empty places for the four cells
    // appear only when the result has readings.
    test("Coombs", "C3", "0003", QStringLiteral("positiv"), stamp);  // no reading
    // These three results exist from the start but are missing from the first expectation, because
    // their areas depend on the names that are set further down.
    test("IGGSUB", "G1", "0001", QStringLiteral("IgG1"), stamp);
    test("DU_BEST", "B1", "0001", QStringLiteral("Dweak Typ 1"), stamp);
    test("DU_SUCH", "S1", "0002", QStringLiteral("negativ"), stamp);
    // Collects the four areas in a fixed order and puts the area name before each row, so one
    // comparison covers all of them.
    const auto areas = [&](const QStringList& rows) {
        QStringList out;
        for (const char* a : {"ICT/SGP", "IGG-SUB", "DweakBestimmung", "DweakSuche"})
            for (const QString& r : area(rows, a)) out << QString::fromLatin1(a) + QLatin1Char(' ') + r;
        return out;
    };

    // Only ICT/SGP is read without the site's names of the other tests; the cells in the order
    // A1, A2, B, 0, empty ones too; the last A2 reading by key; a 16-character stamp gives its date.
    EXPECT_EQ(areas(asWritten(QStringLiteral("0003"))),
              (QStringList{"ICT/SGP 2|0001|negativ, A1 ++, , B -,|V|2024.03.0108:00:00|5",
                           "ICT/SGP 4|0002|negativ, , A2 +, ,|V|2019.03.05|5", "ICT/SGP 6|0003|positiv|V|2024.03.0108:00:00|5"}));

    setText("IGG_SUBKLASSEN", QStringLiteral("IgG-Subklassen"));
    setText("DU_BESTIMMUNG", QStringLiteral("Du"));
    setText("DU_SUCHE", QStringLiteral("dweak"));
    set("DETAIL_BEI_BLUTGRUPPE", 0);
    // Kept as a list because the next expectations are parts of it. ICT/SGP and IGG-SUB are held
    // back with V under the settings at this point, the two weak-D areas print with J.
    const QStringList all{"ICT/SGP 2|0001|negativ|V|2024.03.0108:00:00|5", "ICT/SGP 4|0002|negativ|V|2019.03.05|5",
                          "ICT/SGP 6|0003|positiv|V|2024.03.0108:00:00|5", "IGG-SUB 8|0001|IgG1|V|2024.03.0108:00:00|5",
                          "DweakBestimmung 10|0001|Dweak Typ 1|J|2024.03.0108:00:00|5", "DweakSuche 12|0002|negativ|J|2024.03.0108:00:00|5"};
    EXPECT_EQ(areas(asWritten(QStringLiteral("0003"))), all);

    // "Dweak" exactly switches both weak-D areas off, whatever DU_BESTIMMUNG holds.
    setText("DU_SUCHE", QStringLiteral("Dweak"));
    EXPECT_EQ(areas(asWritten(QStringLiteral("0003"))), all.mid(0, 4));
    // A blank name turns off the search area alone; the determination still prints. With IGG-SUB
    // blank as well, its row moves from number 10 to 8.
    setText("DU_SUCHE", QStringLiteral("  "));
    setText("IGG_SUBKLASSEN", QStringLiteral(" "));
    EXPECT_EQ(areas(asWritten(QStringLiteral("0003"))),
              (QStringList{all.at(0), all.at(1), all.at(2), "DweakBestimmung 8|0001|Dweak Typ 1|J|2024.03.0108:00:00|5"}));
    setText("DU_SUCHE", QStringLiteral("dweak"));
    setText("IGG_SUBKLASSEN", QStringLiteral("IgG-Subklassen"));

    // An open validation holds a result back even under the area's switch, outside preview only;
    // a preview for 0002 leaves 0003 out.
    set("LDGA_ICTSGP_AUF_BEFUND_JA", 1);
    // Opens the validation of C1 alone. With the area switch now on, C2 and C3 change to J and C1
    // stays V, which separates the two reasons for holding a result back.
    db().execute(QStringLiteral("UPDATE Coombs SET codeVI = -777 WHERE INTDC = 'C1'"));
    QStringList rows = areas(asWritten(QStringLiteral("0003")));
    EXPECT_EQ(rows.mid(0, 3), (QStringList{"ICT/SGP 2|0001|negativ|V|2024.03.0108:00:00|5", "ICT/SGP 4|0002|negativ|J|2019.03.05|5",
                                          "ICT/SGP 6|0003|positiv|J|2024.03.0108:00:00|5"}));
    // In the preview C1 prints in spite of its open validation. C3 of 0003 is left out, so every
    // row after ICT/SGP moves down by two numbers.
    rows = areas(asWritten(QStringLiteral("0002"), -1));
    EXPECT_EQ(rows, (QStringList{"ICT/SGP 2|0001|negativ|J|2024.03.0108:00:00|5", "ICT/SGP 4|0002|negativ|J|2019.03.05|5",
                                 "IGG-SUB 6|0001|IgG1|V|2024.03.0108:00:00|5", "DweakBestimmung 8|0001|Dweak Typ 1|J|2024.03.0108:00:00|5",
                                 "DweakSuche 10|0002|negativ|J|2024.03.0108:00:00|5"}));
    set("BGRBEFUND_NUR_VIDIERTE_DATEN", 0);
    // Outside preview too C1 now prints with J: its open validation holds it back only while this
    // setting asks for validated data.
    EXPECT_EQ(areas(asWritten(QStringLiteral("0003"))).value(0), "ICT/SGP 2|0001|negativ|J|2024.03.0108:00:00|5");
}

// Kept outside the test because the statement watcher is a plain function and can't capture a
// local counter.
int areaReads = 0;
void watchAreaReads(const db::Database&, const QString& sql)
{
    // Recognises the query by a piece of its SQL text. If the builder's statement is reworded,
    // this has to follow, or the count stays 0 and the test fails.
    if (sql.contains(QLatin1String("FROM rohdata WHERE bereich"))) ++areaReads;
}

// A test's readings are those of its own area, patient and admission as stored: the admission's
// blanks around it trimmed as given, nothing else folded (a blank inside the stored key, another
// case, another area's name are other readings), an admission's readings in the order of their
// keys; the patient's readings of every area are read once, by one statement, for all its admissions.
TEST_P(LindgauTests, ATestsReadingsAreThoseOfItsOwnAdmissionAndArea)
{
    const QString stamp = QStringLiteral("2024.03.0108:00:00");
    set("DETAIL_BEI_BLUTGRUPPE", 1);
    set("DCOOMBS_DETAIL_AUF_BEFUND", 1);
    const QString dc = QStringLiteral("DCMBS"), mc = QStringLiteral("MCMBS"), ict = QStringLiteral("ICTSGP");
    // The admission is stored with a trailing blank. Its readings are looked up under "0001" while
    // the row itself keeps "0001 ", as the expected value shows.
    test("dCoombs", "D1", "0001 ", QStringLiteral("positiv"), stamp);
    test("dCoombs", "D2", "0002", QStringLiteral("negativ"), stamp);
    raw("R02", "0001", dc, QStringLiteral("IgG"), QVariant(), QVariant(), QStringLiteral("+"));
    raw("R01", "0001", dc, QStringLiteral("Gel"), QVariant(), QVariant(), QStringLiteral("++"));
    // R03 to R05 each differ from D1's readings in one respect: a trailing blank, a leading blank,
    // a lower-case patient number. If one were taken, its method name Blank, Lead or Case would
    // appear in the value and tell which.
    raw("R03", "0001 ", dc, QStringLiteral("Blank"), QVariant(), QVariant(), QStringLiteral("-"));
    raw("R04", " 0001", dc, QStringLiteral("Lead"), QVariant(), QVariant(), QStringLiteral("-"));
    raw("R05", "0001", dc, QStringLiteral("Case"), QVariant(), QVariant(), QStringLiteral("-"), -1, "p1");
    // The area name in lower case is another area, so D2 shows the reading R07 alone.
    raw("R06", "0002", QStringLiteral("dcmbs"), QStringLiteral("Area"), QVariant(), QVariant(), QStringLiteral("-"));
    raw("R07", "0002", dc, QStringLiteral("C3d"), QVariant(), QVariant(), QStringLiteral("+"));
    test("MCoombs", "M1", "0002", QStringLiteral("positiv"), stamp);
    test("MCoombs", "M2", "0003", QStringLiteral("negativ"), stamp);
    raw("R09", "0002", mc, QStringLiteral("ID"), QVariant(), QStringLiteral("IgG"), QStringLiteral("+"));
    raw("R08", "0002", mc, QStringLiteral("ID"), QVariant(), QStringLiteral("C3d"), QStringLiteral("++"));
    raw("R10", "0002 ", mc, QStringLiteral("ID"), QVariant(), QStringLiteral("Blank"), QStringLiteral("-"));
    // Retired, so M2 has no reading left and prints plain "negativ".
    raw("R11", "0003", mc, QStringLiteral("ID"), QVariant(), QStringLiteral("IgA"), QStringLiteral("-"), 0);
    test("Coombs", "C1", "0003", QStringLiteral("negativ"), stamp);
    test("Coombs", "C2", "0001", QStringLiteral("negativ"), stamp);
    // R13 and R12 fill the same cell A1; R13 has the higher key, so "++" is printed. R14 has a
    // blank in its admission and R15 one in its patient number, and neither may fill the cells B
    // and 0.
    raw("R13", "0003", ict, QStringLiteral("ID"), QVariant(), QStringLiteral("A1"), QStringLiteral("++"));
    raw("R12", "0003", ict, QStringLiteral("ID"), QVariant(), QStringLiteral("A1"), QStringLiteral("+"));
    raw("R14", "0003 ", ict, QStringLiteral("ID"), QVariant(), QStringLiteral("B"), QStringLiteral("-"));
    raw("R15", "0003", ict, QStringLiteral("ID"), QVariant(), QStringLiteral("0"), QStringLiteral("-"), -1, "P1 ");

    // The counter outlives a test, so it is cleared directly before the run it measures. The
    // watcher is taken off right after, so later statements aren't counted.
    areaReads = 0;
    db::setStatementWatcher(&watchAreaReads);
    const QStringList rows = asWritten(QStringLiteral("0003"));
    db::setStatementWatcher(nullptr);
    QStringList got;
    for (const char* a : {"DirekterCoombs", "MonospezifischerCoombs", "ICT/SGP"}) got << area(rows, a);
    // Compared as one text so that a failure shows all rows together. ICT/SGP comes out with 0001
    // before 0003 although C1 was stored for 0003 first.
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(),
              QStringList({"2|0001 |positiv, Gel ++, IgG +|J|2024.03.0108:00:00|5", "4|0002|negativ, C3d +|J|2024.03.0108:00:00|5",
                           "6|0002|positiv, C3d ++, IgG +|J|2024.03.0108:00:00|5", "8|0003|negativ|J|2024.03.0108:00:00|5",
                           "10|0001|negativ|V|2024.03.0108:00:00|5", "12|0003|negativ, A1 ++, , ,|V|2024.03.0108:00:00|5"})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_EQ(areaReads, 1);
}

// The readings change while the run is between the direct test's area and the ICT/SGP area: both
// results carry the readings of one moment, the ones read with the first area.
int changedBetweenAreas = 0;
// The watcher receives a const database and has no access to the fixture, so the test leaves the
// connection for the update here.
db::Database* fixtureDb = nullptr;
void changeReadingsBetweenAreas(const db::Database&, const QString& sql)
{
    // Matches the ICT/SGP query alone: the names dcoombs and mcoombs have a letter before
    // "coombs", so "FROM coombs" isn't found in their statement. At that moment the direct area
    // has been read and ICT/SGP hasn't.
    if (changedBetweenAreas || !sql.contains(QLatin1String("FROM coombs WHERE"))) return;
    // Set before the update, so the change is made once even if the update reaches the watcher as
    // a statement of its own.
    changedBetweenAreas = 1;
    fixtureDb->execute(QStringLiteral("UPDATE rohdata SET Ergebnis = '++++' WHERE introhdata IN ('R01', 'R12')"));
}

TEST_P(LindgauTests, ReadingsThatChangeBetweenTwoAreasShowAsTheyStoodForBoth)
{
    const QString stamp = QStringLiteral("2024.03.0108:00:00");
    set("DETAIL_BEI_BLUTGRUPPE", 1);
    set("DCOOMBS_DETAIL_AUF_BEFUND", 1);
    test("dCoombs", "D1", "0001", QStringLiteral("positiv"), stamp);
    raw("R01", "0001", QStringLiteral("DCMBS"), QStringLiteral("IgG"), QVariant(), QVariant(), QStringLiteral("+"));
    test("Coombs", "C1", "0001", QStringLiteral("negativ"), stamp);
    raw("R12", "0001", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("A1"), QStringLiteral("+"));
    changedBetweenAreas = 0;
    fixtureDb = &db();
    db::setStatementWatcher(&changeReadingsBetweenAreas);
    const QStringList rows = asWritten(QStringLiteral("0001"));
    db::setStatementWatcher(nullptr);
    // Without this check the test would also pass if the change had never been made, since the
    // expected values are the old ones.
    ASSERT_EQ(changedBetweenAreas, 1);
    EXPECT_EQ(area(rows, "DirekterCoombs").value(0).section(QLatin1Char('|'), 2, 2), "positiv, IgG +");
    // Reading again for ICT/SGP would show "A1 ++++" here. With A1 filled and A2, B and 0 empty,
    // the value ends in three commas.
    EXPECT_EQ(area(rows, "ICT/SGP").value(0).section(QLatin1Char('|'), 2, 2), "negativ, A1 +, , ,");
}

// A reading changes after the two-person rule read the readings: the document's reading rows are
// the rows the rule judged, read once.
int readingReads = 0;
void changeReadingAfterTheRule(const db::Database&, const QString& sql)
{
    // Counted ahead of the early return, so a second read after the change is noticed as well. The
    // update below names the table without FROM and doesn't add to the count.
    if (sql.contains(QLatin1String("FROM patbgr_a"))) ++readingReads;
    // The query on pcode is the sign that the rule has its readings; the change made here comes
    // too late for it.
    if (changedBetweenAreas || !sql.contains(QLatin1String("FROM pcode"))) return;
    changedBetweenAreas = 1;
    fixtureDb->execute(QStringLiteral("UPDATE patbgr_a SET BGR = 'A +' WHERE Aufnahme = '0002'"));
}

TEST_P(LindgauTests, TheReadingRowsAreTheReadingsTheTwoPersonRuleJudged)
{
    // Both counters are shared between tests; a flag left at 1 by the previous test would keep the
    // change from being made.
    changedBetweenAreas = readingReads = 0;
    fixtureDb = &db();
    db::setStatementWatcher(&changeReadingAfterTheRule);
    const QStringList rows = asWritten(QStringLiteral("0003"));
    db::setStatementWatcher(nullptr);
    ASSERT_EQ(changedBetweenAreas, 1);
    QStringList groups;
    // Keeps admission and value of the group rows. "0002 0" means the row still shows the group
    // the rule judged; a second read would give A for 0002.
    for (const QString& r : rows.filter(QStringLiteral("|DETAIL_PATBGRA|BGR|"))) groups << r.section(QLatin1Char('|'), 1, 1) + QLatin1Char(' ') + r.section(QLatin1Char('|'), 6, 6);
    EXPECT_EQ(groups, (QStringList{"0001 0", "0002 0", "0003 0"}));
    EXPECT_EQ(readingReads, 1);
}

// The progress line of a long run is painted at every tenth row, alone: a window beside it, which
// the run does not change, is painted at the run's own update points only, as often for forty rows
// more.
TEST_P(LindgauTests, TheProgressOfARunPaintsNoWindowBesideIt)
{
    // An event filter that counts the paint events of one widget. It returns false, so each event
    // goes on to its receiver and the painting itself isn't altered.
    struct Paints : QObject {
        QWidget* beside = nullptr;
        int n = 0;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint && o == beside) ++n;
            return false;
        }
    } paints;
    QWidget beside;
    beside.resize(300, 200);
    beside.show();
    // Handles the paints that come from showing the window, so they don't fall into the first
    // count.
    QApplication::processEvents();
    paints.beside = &beside;
    const auto besidePaints = [&](int readings) {
        clearTests();
        // The keys are padded to two digits, R00 to R39, so each reading has its own key and the
        // key order is the order of storing.
        for (int i = 0; i < readings; ++i)
            raw(QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), "0001", QStringLiteral("DCMBS"),
                QStringLiteral("IgG"), QVariant(), QVariant(), QStringLiteral("+"));
        // Changed before the run: a pause of it paints it once, and nothing of the run again.
        beside.update();
        // update() merely queues a paint, which is delivered when the run next handles events. The
        // counter is cleared after queuing and before the run, so that one paint belongs to the
        // count.
        paints.n = 0;
        // Installed on the application, the filter sees the events of every widget, and the check
        // on the receiver picks out the window.
        qApp->installEventFilter(&paints);
        const QStringList rows = asWritten(QStringLiteral("0003"));
        qApp->removeEventFilter(&paints);
        // Confirms that the run really wrote one row for each reading; otherwise equal paint
        // counts would say nothing about long runs.
        EXPECT_EQ(rawRows(rows).size(), readings);
        return paints.n;
    };
    const int few = besidePaints(0);
    // The one paint is the queued update. Forty rows pass the ten-row mark several times, and a
    // progress paint that also handled other windows' events could raise the second count.
    EXPECT_EQ(few, 1);
    EXPECT_EQ(besidePaints(40), few);
}

TEST_P(LindgauTests, AnAreaKeepsItsAdmissionAsTheTestAreaRuleGivesIt)
{
    // ICT/SGP takes the admission number without blanks, the other areas as stored.
    setText("IGG_SUBKLASSEN", QStringLiteral("IgG-Subklassen"));
    // Both results have the same admission with blanks on either side, so the two rows differ in
    // nothing but how their area treats it: "0001" for ICT/SGP, " 0001 " for IGG-SUB.
    test("Coombs", "C1", " 0001 ", QStringLiteral("negativ"), QStringLiteral("2024.03.01"));
    test("IGGSUB", "G1", " 0001 ", QStringLiteral("IgG1"), QStringLiteral("2024.03.01"));
    const QStringList rows = asWritten(QStringLiteral("0003"));
    EXPECT_EQ(area(rows, "ICT/SGP"), QStringList{"2|0001|negativ|V|2024.03.01|5"});
    EXPECT_EQ(area(rows, "IGG-SUB"), QStringList{"4| 0001 |IgG1|V|2024.03.01|5"});
}

// Uses whole runs because the status is read from the log. The open search of 0001 is there both
// times; what changes between the runs is whether open tests are shown.
TEST_P(LindgauTests, AnOpenWeakDSearchMakesTheFindingTentative)
{
    setText("DU_SUCHE", QStringLiteral("Dweak-Suche"));
    test("DU_SUCH", "S1", "0001", QVariant(), QVariant(), QVariant());
    test("DU_SUCH", "S2", "0002", QStringLiteral("negativ"), QStringLiteral("2024.03.02"));

    QStringList rows = built(QStringLiteral("0002"));
    EXPECT_EQ(area(rows, "DweakSuche"), QStringList{"2|0002|negativ|J|2024.03.02|5"});
    // The status without the open test is kept for comparison, so the second check needs to know
    // no more than that a T is put before it.
    const QString closed = status();

    set("BEFUND_SHOWOPENTEST", 1);
    rows = built(QStringLiteral("0002"));
    EXPECT_EQ(area(rows, "DweakSuche"), (QStringList{"2|0001|Test ist angefordert|J|2024.03.05|7", "4|0002|negativ|J|2024.03.02|5"}));
    EXPECT_EQ(status(), QStringLiteral("T") + closed);
}

TEST_P(LindgauTests, RawReadingRows)
{
    row("Patdat", {"intPd", "pnr", "Aufnahme", "Wannein", "aktiv"},
        {QStringLiteral("P10009"), QStringLiteral("P1"), QStringLiteral("0009"), QStringLiteral("2024.03.09"), 0});  // retired
    // The digit after the cell in the key numbers the D readings: 1 here gives D2, 0 in the next
    // key gives D1. The cells d and C have such a digit too but print without a number.
    raw("P10003RhesusIDD120240303", "0003", QStringLiteral("BGR"), QStringLiteral("ID"), QStringLiteral("Rhesus"), QStringLiteral("D"),
        QStringLiteral("+"));
    // Group and cell have trailing blanks that are dropped, but the lower-case group is kept and
    // sorts after Rhesus, so this D1 comes after the D2 and d rows.
    raw("P10003RhesusIDD020240303", "0003", QStringLiteral("BGR"), QStringLiteral("ID"), QStringLiteral("rhesus "), QStringLiteral("D "),
        QStringLiteral("++"));
    raw("P10003RhesusROED120240303", "0003", QStringLiteral("BGR"), QStringLiteral("ROE"), QStringLiteral("Rhesus"), QStringLiteral("D"),
        QStringLiteral("+"));
    raw("P10003RhesusIDd120240303", "0003", QStringLiteral("BGR"), QStringLiteral("ID"), QStringLiteral("Rhesus"), QStringLiteral("d"),
        QStringLiteral("-"));
    // The cell loses the blanks on both sides, the result only the trailing one: the expected row
    // has "C" and " +".
    raw("P10003RhesusIDC220240303", "0003", QStringLiteral("BGR"), QStringLiteral("ID"), QStringLiteral("Rhesus"), QStringLiteral(" C "),
        QStringLiteral(" + "));
    raw("P10001ICT1", "0001", QStringLiteral(" ICTSGP "), QStringLiteral(" ID "), QVariant(), QStringLiteral("A1"), QStringLiteral("++"));
    raw("P10001ICT2", "0001", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QVariant(), QStringLiteral("B"), QVariant());  // no row
    // An empty result still gives a row, unlike the null result in the reading above.
    raw("P10001DC1", "0001", QStringLiteral("DCMBS"), QStringLiteral("ID1"), QVariant(), QVariant(), QStringLiteral(""));
    raw("P10002KT1", "0002", QStringLiteral("KT"), QStringLiteral("LISS"), QStringLiteral("4711"), QStringLiteral("AHG"), QStringLiteral("negativ"));
    // Its admission exists only as a retired row, so the reading is printed with both date fields
    // empty.
    raw("P10009X", "0009", QStringLiteral("AKSCREE"), QStringLiteral("ID"), QStringLiteral("Screening"), QStringLiteral("I"), QStringLiteral("-"));
    // The retired reading and P2's reading share method, group and cell with the valid one of
    // 0002. Either would add a second DETAIL_KT row if it were read.
    raw("P10002OLD", "0002", QStringLiteral("KT"), QStringLiteral("LISS"), QStringLiteral("4711"), QStringLiteral("AHG"), QStringLiteral("+"), 0);
    raw("P2X", "0001", QStringLiteral("KT"), QStringLiteral("LISS"), QStringLiteral("4711"), QStringLiteral("AHG"), QStringLiteral("+"), -1, "P2");

    // Every admission in order of admission, area, method, group and cell, one number between the
    // readings; the admission's date, or none without an active admission row.
    const QStringList expected{
        "2|0001|DETAIL_ICTSGP|ID||A1|++|N|2024.03.01|0|2024.03.01",  // " ICTSGP " sorts first, as stored
        "4|0001|DETAIL_DCMBS|ID1||||N|2024.03.01|0|2024.03.01",
        "6|0002|DETAIL_KT|LISS|4711|AHG|negativ|N|2024.03.02|0|2024.03.02",
        "8|0003|DETAIL_BGR|ID|Rhesus|C| +|N|2024.03.03|0|2024.03.03",
        "10|0003|DETAIL_BGR|ID|Rhesus|D2|+|N|2024.03.03|0|2024.03.03",
        "12|0003|DETAIL_BGR|ID|Rhesus|d|-|N|2024.03.03|0|2024.03.03",
        "14|0003|DETAIL_BGR|ID|rhesus|D1|++|N|2024.03.03|0|2024.03.03",
        "16|0003|DETAIL_BGR|ROE|Rhesus|D2|+|N|2024.03.03|0|2024.03.03",
        "18|0009|DETAIL_AKSCREE|ID|Screening|I|-|N||0|",
    };
    EXPECT_EQ(rawRows(built(QStringLiteral("0003"))).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // The same in a preview of the first admission.
    EXPECT_EQ(rawRows(built(QStringLiteral("0001"), -1)).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_P(LindgauTests, AResultWithoutItsUserOrTimeIsAnErrorOfTheRun)
{
    // Stored once outside the loop; clearTests() leaves screens alone, so every case has a row
    // that is written before its error.
    screening("S1", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"));
    struct Case {
        const char* table;
        QVariant wannein, werein;
        const char* statement;  // the last statement, in the error file
    } cases[] = {
        {"dCoombs", QStringLiteral("2024.03.01"), QVariant(), "SELECT CASE WHEN bereich = 'DCMBS' THEN 0 END, aufnahme, bestimmung, art, ergebnis FROM rohdata"},
        // The direct and monospecific areas are read by one statement.
        {"MCoombs", QVariant(), 5,
         "SELECT 0, aufnahme, erg, wannein, werein, codevi, intdc FROM dcoombs WHERE pnr = 'P1' AND aktiv = -1 UNION ALL SELECT 1, "
         "aufnahme, erg, wannein, werein, codevi, intdc FROM mcoombs"},
        {"Coombs", QStringLiteral("2024.03.01"), QVariant(), "SELECT aufnahme, erg, wannein, werein, codevi FROM coombs"},
    };
    // asWritten() isn't used here because it leaves the run at the first question, while these
    // cases need the run to continue.
    for (const Case& c : cases) {
        clearTests();
        test(c.table, "T1", "0001", QStringLiteral("positiv"), c.wannein, c.werein);
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        // The file is checked from its first character, so an entry of the previous case would be
        // taken for this one's.
        QFile::remove(platform::ProgramFile(QStringLiteral("PC07_befunddruck.err")));
        // "Go on": the run builds the rest of the document, which is never released.
        ErrDesk::instance().scriptChoices({1});
        // The count of shown errors goes on over all cases, so the difference is compared. Exactly
        // one more means the run reports the fault once and not for each area after it.
        const int before = ErrDesk::instance().errorsShown();
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, 3);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1) << c.table;
        // The start of the file must be the last statement before the fault. For dCoombs that is
        // the query for the readings, so the results had been read by then and the fault arose
        // while the row was put together.
        EXPECT_TRUE(QString::fromLatin1(logBytes("PC07_befunddruck.err")).startsWith(QString::fromLatin1(c.statement)))
            << c.table << " " << logBytes("PC07_befunddruck.err").toStdString();
        const QStringList rows = details();
        EXPECT_EQ(area(rows, "AK-Suchtest").size(), 1) << c.table;  // written before the error, kept
        EXPECT_EQ(area(rows, "DirekterCoombs").size() + area(rows, "MonospezifischerCoombs").size() + area(rows, "ICT/SGP").size(), 0)
            << c.table;
        // The blood-group rows come after the failed area, so their presence shows that the rest
        // of the document was built. The status in the next check keeps this incomplete document
        // from being sent.
        EXPECT_FALSE(rows.filter(QStringLiteral("|DETAIL_PATBGRA|BGR|")).isEmpty()) << c.table;
        EXPECT_EQ(header("SENDESTATUS"), "NOSEND") << c.table;
    }
}

int stampReads = 0, caseNumberReads = 0, wardReads = 0, admissionReads = 0;
void watchStampReads(const db::Database&, const QString& sql)
{
    // Counts every read of the admissions, the two special forms below included. One in all and
    // one with stamps therefore means there was no other read of that table.
    if (sql.contains(QLatin1String("FROM patdat"))) ++admissionReads;
    if (sql.startsWith(QLatin1String("SELECT aufnahme, kisnr, eindat, werein, wannein,")) && sql.contains(QLatin1String("FROM patdat")))
        ++stampReads;
    if (sql.startsWith(QLatin1String("SELECT Tagesnumm, kisnr, INTNUMMER FROM patdat"))) ++caseNumberReads;
    if (sql.contains(QLatin1String("FROM pat_stat")) || sql.contains(QLatin1String("FROM konten"))) ++wardReads;
}

// Takes one document through build, passes, validation and print, and checks the number of
// statements, the stored rows, the header and the text of the printed file against each other.
TEST_P(LindgauTests, AValidatingPrintWithCoombsIctSgpAndRawReadings)
{
    set("NO_BEFUND_DRUCK", 0);
    set("DETAIL_BEI_BLUTGRUPPE", 1);
    // The case number is set for 0002 alone. It must appear in that admission's AZ row and in the
    // document's own AZ row under 0000, while the other two stay empty.
    db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH000002    0000CD34' WHERE Aufnahme = '0002'"));
    // Two direct results, the one of 0001 older. It passes the builder as printable and is set to
    // N later, which is why a whole run is needed here.
    test("dCoombs", "D1", "0001", QStringLiteral("negativ"), QStringLiteral("2024.03.0109:00:00"), 5);
    test("dCoombs", "D2", "0002", QStringLiteral("positiv"), QStringLiteral("2024.03.0211:15:00"), 6, 7);
    raw("P10002DCMBSID1", "0002", QStringLiteral("DCMBS"), QStringLiteral("ID1"), QStringLiteral("DC"), QStringLiteral("IgG"),
        QStringLiteral("++"));
    test("Coombs", "C2", "0002", QStringLiteral("negativ"), QStringLiteral("2024.03.0211:20:00"), 6);
    raw("P10002ICTA1", "0002", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QStringLiteral("SGP"), QStringLiteral("A1"), QStringLiteral("++++"));
    raw("P10002ICTB", "0002", QStringLiteral("ICTSGP"), QStringLiteral("ID"), QStringLiteral("SGP"), QStringLiteral("B"), QStringLiteral("-"));
    reader(QStringLiteral("JA"), 1);
    QString aufnahme = QStringLiteral("0002");
    setText("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER", QStringLiteral("TAGESNUMMER"));
    stampReads = caseNumberReads = wardReads = admissionReads = 0;
    db::setStatementWatcher(&watchStampReads);
    run(QStringLiteral("P1"), aufnahme, 1);
    // Taken off before waitDone(), so statements from the time after the run aren't counted.
    db::setStatementWatcher(nullptr);
    // The stamps, case and day numbers of the patient's three admissions are read once for all
    // their rows and the document's head, with the admission the document is of, their wards with
    // the accounts once; the head its own ward and account.
    EXPECT_EQ(stampReads, 1);
    EXPECT_EQ(caseNumberReads, 0);
    EXPECT_EQ(admissionReads, 1);
    EXPECT_EQ(wardReads, 1 + 2);
    // What was printed is looked at only after this has succeeded; the checks on formulas, jobs
    // and the file depend on it.
    ASSERT_TRUE(waitDone());
    // The day number is the document's admission's, not another's of the same read.
    ASSERT_FALSE(printers->formulas.isEmpty());
    EXPECT_EQ(printers->formulas.last().value(QStringLiteral("tagesnummer")), "T0002");
    ASSERT_TRUE(platform::script::shown().isEmpty()) << platform::script::shownPrompts().join(QLatin1Char('\n')).toStdString();

    // The older direct Coombs value is held back by the newest-value pass, ICT/SGP by its default
    // switch; the raw readings follow the test areas, one number apart, before the blood-group readings.
    const QStringList expected{
        "2|0001|Analysenergebnisse_Weitere|DirekterCoombs||Wert|negativ|N|2024.03.0109:00:00|5|2024.03.01",
        "4|0002|Analysenergebnisse_Weitere|DirekterCoombs||Wert|positiv, ID ++|J|2024.03.0211:15:00|6|2024.03.02",
        "6|0002|Analysenergebnisse_Weitere|ICT/SGP||Wert|negativ, A1 ++++, , B -,|N|2024.03.0211:20:00|6|2024.03.02",
        "8|0002|DETAIL_DCMBS|ID1|DC|IgG|++|N|2024.03.02|0|2024.03.02",
        "10|0002|DETAIL_ICTSGP|ID|SGP|A1|++++|N|2024.03.02|0|2024.03.02",
        "12|0002|DETAIL_ICTSGP|ID|SGP|B|-|N|2024.03.02|0|2024.03.02",
        "14|0001|DETAIL_PATBGRA|BGR|||0|N|2024.03.01|0|2024.03.01",
        "15|0001|DETAIL_PATBGRA|RHFA|||+|N|2024.03.01|0|2024.03.01",
        "17|0002|DETAIL_PATBGRA|BGR|||0|N|2024.03.02|0|2024.03.02",
        "18|0002|DETAIL_PATBGRA|RHFA|||+|N|2024.03.02|0|2024.03.02",
        "20|0003|DETAIL_PATBGRA|BGR|||0|N|2024.03.03|0|2024.03.03",
        "21|0003|DETAIL_PATBGRA|RHFA|||+|N|2024.03.03|0|2024.03.03",
        "23|0001|Aufnahme|||AZ||N|2024.03.01|0|2024.03.01",
        "25|0001|Aufnahme|||STATION||N|2024.03.01|0|2024.03.01",
        "27|0002|Aufnahme|||AZ|KH000002    0000CD34|N|2024.03.02|0|2024.03.02",
        "29|0002|Aufnahme|||STATION||N|2024.03.02|0|2024.03.02",
        "31|0003|Aufnahme|||AZ||N|2024.03.03|0|2024.03.03",
        "33|0003|Aufnahme|||STATION||N|2024.03.03|0|2024.03.03",
        "35|0000|Analysenergebnisse_BGR|BGR||Wert|0|J|2024.03.02|0|2024.03.02",
        "36|0000|Analysenergebnisse_BGR|RH-Faktor||Wert|+|J|2024.03.02|0|2024.03.02",
        "37|0000|Analysenergebnisse_BGR|RH-Formel||Wert||J|2024.03.02|0|2024.03.02",
        "38|0000|Analysenergebnisse_BGR|Arzt|LoginName|IDKey|A77|J|2024.03.02|0|2024.03.02",
        "39|0000|Analysenergebnisse_BGR|Arzt|Name|Name|Berger|J|2024.03.02|0|2024.03.02",
        "40|0000|Analysenergebnisse_BGR|Arzt|Vorname|Vorname|Eva|J|2024.03.02|0|2024.03.02",
        "41|0000|Analysenergebnisse_BGR|Arzt|Titel|Titel||J|2024.03.02|0|2024.03.02",
        "42|0000|Aufnahme|||AZ|KH000002    0000CD34|N|2024.03.02|0|2024.03.02",
        "43|0000|Aufnahme|||STATION||N|2024.03.02|0|2024.03.02",
    };
    // The gaps in the numbers are part of the expectation: one number is left out between results,
    // while the rows of one blood-group reading, such as 14 and 15, follow directly. The rows
    // under 0000 take date and case number from 0002.
    EXPECT_EQ(details().join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());

    EXPECT_EQ(header("SENDESTATUS, VALIDSTATUS"), "OPEN|VID");
    ASSERT_EQ(printers->jobs().size(), 1);
    const QString text = pdfText(pdfDir.filePath(QStringLiteral("BGRBEF") + befundId() + QStringLiteral(".pdf")));
    // The time a row was written prints as a person reads it.
    for (const char* s : {"positiv, ID ++", "02.03.2024 11:15:00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // Each text stands for something that must not reach the paper: the held-back ICT/SGP result,
    // the raw rows and their values, the older direct result, and a stamp in its stored form.
    for (const char* s : {"negativ, A1", "DETAIL_", "++++", "01.03.2024 09:00:00", "2024.03.0211:15:00"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so the tests depend
// on this line. The counters above are shared between those runs, which is another reason each
// test resets them.
HEMORA_DB_TEST_SUITE(LindgauTests);

}  // namespace
}  // namespace hemora::test
