// The content of the blood-group finding: small patient fixtures -> the exact print rows.
#include "BefundFixture.h"

#include "core/Proc.h"
#include "data/Module5.h"

#include <atomic>
#include <functional>

using namespace hemora;
using namespace hemora::test;

namespace {

// One row of the table-driven tests: arrange puts rows and settings into a prepared database,
// BefundContent::run prints the finding for patient 4711 and compares the job's rows with
// expected. The cases of a table share one database, so each test loop clears the tables and
// resets the settings before the next run. The later tests work on the same fixture but check what
// the rows alone cannot show: how many reads were made, the running numbers, what follows a failed
// step, and the error file.
struct ContentCase {
    const char* name;
    std::function<void(BefundTest&)> arrange;  // rows and settings
    QStringList expected;                       // "Aufnahme|Art|Inhalt|ANM|Datum" in key order
};

struct BefundContent : BefundTest {
    // The order is fixed: arrange first, then the print, then the comparison, which reads only the
    // rows of the job number the print handed back. The arrange functions may cast their
    // BefundTest down to BefundContent because this object is what they are given.
    void run(const ContentCase& c)
    {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        const QString job = print(QStringLiteral("4711"), QStringLiteral("0001"), 2);
        EXPECT_EQ(rows(job), c.expected) << rows(job).join(QLatin1Char('\n')).toStdString();
        // The error count is not reset here, so an error in one case also fails the cases after it
        // in the same test. The text is built only when the check fails, and then shows the
        // content of the error files in the program folder.
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << [] {
            QString all;
            for (const QString& f : QDir(platform::ProgramFolder()).entryList({QStringLiteral("*.EPT")}))
                all += fromAnsi(test::readFile(platform::ProgramFolder() + QLatin1Char('/') + f));
            return all.toStdString();
        }();
    }
    // Public access for the case tables.
    using BefundTest::patient;
    using BefundTest::result;
    using BefundTest::reading;
    using BefundTest::setInt;
    using BefundTest::setText;
    db::Database& database() { return db(); }
};

const QString P = QStringLiteral("4711");

// Covers the lines drawn from the blood group itself, which carry --- in place of an admission,
// and the antibody findings with their remarks. A weak D gives two lines, one for the patient as
// donor and one as recipient, and only with a negative sign: 0 -ccDwee prints both, A +Du none.
TEST_P(BefundContent, WeakDAndAntibodySections)
{
    // A suspicion is a row with verdacht -1 and no befund; a finding has a befund and verdacht 0.
    // Both befund and wann may be NULL.
    const auto ab = [](BefundContent& t, const QString& auf, const QVariant& befund, const QVariant& wann, int verdacht) {
        t.database().execute(QStringLiteral("INSERT INTO ak_befun (pnr, aufnahme, befund, wannein, verdacht, aktiv) "
                                            "VALUES (?, ?, ?, ?, ?, -1)"),
                             {P, auf, befund, wann, verdacht});
    };
    // The key decides the order in which the remarks of one admission print, whatever order they
    // were stored in.
    const auto anm = [](BefundContent& t, const QString& auf, const QString& key, const QVariant& text) {
        t.database().execute(QStringLiteral("INSERT INTO ak_anm (intpd, pnr, aufnahme, anm, aktiv) VALUES (?, ?, ?, ?, -1)"),
                             {key, P, auf, text});
    };
    const QString spender = QStringLiteral("Als Spender Rhesus POSITIV"), empf = QStringLiteral("Als Empfänger Rhesus NEGATIV");
    const std::vector<ContentCase> cases = {
        {"weak D, negative sign",
         [&](BefundTest& t) { static_cast<BefundContent&>(t).patient(P, QStringLiteral("0 -ccDwee")); },
         {"---|BLUTGRUPPE|Dweak|" + spender + "|", "---|BLUTGRUPPE|Dweak|" + empf + "|"}},
        {"Du with a positive sign prints nothing",
         [&](BefundTest& t) { static_cast<BefundContent&>(t).patient(P, QStringLiteral("A +Du")); }, {}},
        {"Du before Dp",
         [&](BefundTest& t) { static_cast<BefundContent&>(t).patient(P, QStringLiteral("B -DpDu")); },
         {"---|BLUTGRUPPE|Du|" + spender + "|", "---|BLUTGRUPPE|Du|" + empf + "|"}},
        {"Rh classification in use, no donor remarks",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             // The donor-remark switch keeps its default here and the group prints nothing. The
             // next case clears that switch and gets the two D(VI) lines for the same group.
             c.setInt("RHPOSNEG", 1);
             c.patient(P, QStringLiteral("0 -D6"));
         },
         {}},
        {"Rh classification without the flag",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("RHPOSNEG", 1);
             c.setInt("RHPOSNEG_KEINE_SPENDER_ANMERKUNG", 0);
             c.patient(P, QStringLiteral("0 -D6"), QStringLiteral("Huber"), QStringLiteral("Anna"),
                       QStringLiteral("1950.03.07"), QStringLiteral("0"));
         },
         {"---|BLUTGRUPPE|D(VI)|" + spender + "|", "---|BLUTGRUPPE|D(VI)|" + empf + "|"}},
        {"Rh classification flag set",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("RHPOSNEG", 1);
             c.setInt("RHPOSNEG_KEINE_SPENDER_ANMERKUNG", 0);
             // Differs from the case before only in the last argument, 1 in place of 0. That flag
             // on the patient alone is enough to drop both lines.
             c.patient(P, QStringLiteral("0 -D6"), QStringLiteral("Huber"), QStringLiteral("Anna"),
                       QStringLiteral("1950.03.07"), QStringLiteral("1"));
         },
         {}},
        {"suspicion, finding with two remarks, later suspicion",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.patient(P, QStringLiteral("A +"));
             // The undated suspicion of 0001 prints, while the one of 0003, dated a day after the
             // Anti-K finding, does not. Admission 0002 prints its finding once per remark, with a
             // before b although b was stored first.
             ab(c, QStringLiteral("0001"), QVariant(), QVariant(), -1);
             ab(c, QStringLiteral("0002"), QStringLiteral("Anti-K"), QStringLiteral("2024.02.1010:00:00"), 0);
             ab(c, QStringLiteral("0003"), QVariant(), QStringLiteral("2024.02.1110:00:00"), -1);
             anm(c, QStringLiteral("0002"), QStringLiteral("b"), QStringLiteral("zweite"));
             anm(c, QStringLiteral("0002"), QStringLiteral("a"), QStringLiteral("erste"));
         },
         {"0001|Antikörper|Verdacht auf irreguläre Antikörper||", "0002|Antikörper|Anti-K|erste|10.02.2024",
          "0002|Antikörper|Anti-K|zweite|10.02.2024"}},
        {"only the last remark; a NULL remark prints empty",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             // The switch thins out the remarks and not the findings: both admissions still print,
             // 0002 with zweite only because its key b is the higher one. For 0003 the NULL remark
             // still leaves a line, with an empty remark cell.
             c.setInt("ONLY_LAST_AK_BEI_AUSDRUCK", 1);
             c.patient(P, QStringLiteral("A +"));
             ab(c, QStringLiteral("0002"), QStringLiteral("Anti-K"), QStringLiteral("2024.02.1010:00:00"), 0);
             ab(c, QStringLiteral("0003"), QStringLiteral("Anti-E"), QStringLiteral("2024.02.1210:00:00"), 0);
             anm(c, QStringLiteral("0002"), QStringLiteral("a"), QStringLiteral("erste"));
             anm(c, QStringLiteral("0002"), QStringLiteral("b"), QStringLiteral("zweite"));
             anm(c, QStringLiteral("0003"), QStringLiteral("c"), QVariant());
         },
         {"0002|Antikörper|Anti-K|zweite|10.02.2024", "0003|Antikörper|Anti-E||12.02.2024"}},
        {"weak-D lines number 1 and 2, the antibody line goes on from 3",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             // This case has to stay last, since the check after the loop reads the rows it leaves
             // in befuakan.
             c.patient(P, QStringLiteral("0 -Dw"));
             ab(c, QStringLiteral("0001"), QStringLiteral("Anti-D"), QStringLiteral("2024.02.1010:00:00"), 0);
         },
         {"---|BLUTGRUPPE|Dweak|" + spender + "|", "---|BLUTGRUPPE|Dweak|" + empf + "|",
          "0001|Antikörper|Anti-D||10.02.2024"}},
    };
    for (const auto& c : cases) {
        // The cases reuse patient 4711 and the same admissions, so a row left by one would print
        // in the next. Emptying befuakan also makes sure the key read after the loop belongs to
        // the last case.
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM ak_befun"));
        db().execute(QStringLiteral("DELETE FROM ak_anm"));
        db().execute(QStringLiteral("DELETE FROM befuakan"));
        // Undoes the switches of the case before. The defaults come first, then the one setting
        // this test needs on top, and only then the case's own changes inside run.
        Module10::syspara_defaults();
        settings::setText(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("TAGESNUMMER"));
        run(c);
    }
    // The running number: the antibody line of the last case carries 00003 in its key.
    const auto key = db().scalar(QStringLiteral("SELECT intbakan FROM befuakan WHERE aufnahme = '0001' AND art = 'Antikörper'"));
    // The value is dereferenced next, so a missing row has to end the test here.
    ASSERT_TRUE(key.has_value());
    // The key starts with the admission in 4 characters, the day in 10 and the time in 8, which
    // puts the running number at offset 22. In 0001, 2024.02.10, 10:00:00, 00003 run together, the
    // five characters from there are 00003.
    EXPECT_EQ(key->toString().mid(4 + 10 + 8, 5), QStringLiteral("00003"));
}

// Covers the sections read from the result tables. A result without a date counts as open: it
// prints as requested when BEFUND_SHOWOPENTEST is on and is left out otherwise.
TEST_P(BefundContent, ScreeningRemarksAndTestTables)
{
    const std::vector<ContentCase> cases = {
        {"screening with the built-in texts; open screening with open tests shown",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("BEFUND_SHOWOPENTEST", 1);
             c.result(QStringLiteral("ak_scree"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
             c.result(QStringLiteral("ak_scree"), P, QStringLiteral("0002"), QVariant(), QVariant());
             // A result that belongs to no admission prints nothing, even though it is complete.
             c.result(QStringLiteral("ak_scree"), P, QString(), QStringLiteral("positiv"));
         },
         {"0001||Antikörper Suchtest  negativ||02.03.2024", "0002|Antikörper Suchtest|Test ist angefordert||"}},
        {"only the newest screening, which is open",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("BEFUND_SHOWOPENTEST", 1);
             // The newest screening is picked first and then found to be open, so the older
             // negative result does not step in for it. The open one is not printed as requested
             // either, although open tests are switched on.
             c.setInt("ONLY_LAST_AKS_BEI_AUSDRUCK", 1);
             c.result(QStringLiteral("ak_scree"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
             c.result(QStringLiteral("ak_scree"), P, QStringLiteral("0002"), QVariant(), QVariant());
         },
         {}},
        {"remarks of admissions; a NULL remark gives no line",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             // No date column is filled, so the printed 01.03.2024 can only come from the key: the
             // patient number padded to 8 characters, the admission in 4, the day in 10, the time
             // in 8.
             c.database().execute(QStringLiteral("INSERT INTO dat_an (intpd, pnr, aufnahme, anm1, aktiv) VALUES "
                                                 "('4711    00012024.03.0111:00:00', ?, '0001', 'Patient verlegt', -1), "
                                                 "('4711    00022024.03.0211:00:00', ?, '0002', NULL, -1)"),
                                  {P, P});
         },
         {"0001|Anm.:|Patient verlegt||01.03.2024"}},
        {"direct Coombs needs its date; open tests shown; one mDCT line per admission",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("BEFUND_SHOWOPENTEST", 1);
             c.result(QStringLiteral("dCoombs"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
             // The value positiv is present but the date is missing, so the line says the test is
             // requested and the value stays off the finding.
             c.result(QStringLiteral("dCoombs"), P, QStringLiteral("0002"), QStringLiteral("positiv"), QVariant());
             c.result(QStringLiteral("MCoombs"), P, QStringLiteral("0001"), QStringLiteral("IgG"));
             // A second identical row for the same admission must not give a second line.
             c.result(QStringLiteral("MCoombs"), P, QStringLiteral("0001"), QStringLiteral("IgG"));
             c.result(QStringLiteral("MCoombs"), P, QStringLiteral("0002"), QVariant(), QVariant());
         },
         {"0001|DCT:|negativ||02.03.2024", "0001|mDCT:|IgG||02.03.2024", "0002|DCT:|Test ist angefordert||",
          "0002|mDCT:|Test ist angefordert||"}},
        {"readings of DCT, mDCT and ICT/SGP with empty cells",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("DETAIL_BEI_BLUTGRUPPE", 1);
             c.setText("ANTI_BEI_BGR_BEFUND", QStringLiteral("Anti"));
             c.result(QStringLiteral("dCoombs"), P, QStringLiteral("0001"), QStringLiteral("positiv"));
             c.reading(QStringLiteral("r1"), P, QStringLiteral("0001"), QStringLiteral("DCMBS"), QStringLiteral("Poly"), {}, QStringLiteral("2+"));
             // A reading with a NULL value is left out together with its name, so the DCT line
             // ends after Poly 2+.
             c.reading(QStringLiteral("r2"), P, QStringLiteral("0001"), QStringLiteral("DCMBS"), QStringLiteral("Ctl"), {}, QVariant());
             c.result(QStringLiteral("MCoombs"), P, QStringLiteral("0001"), QStringLiteral("IgG"));
             // The mDCT readings carry their name in the other column, and the text of
             // ANTI_BEI_BGR_BEFUND goes before it: Anti IgG 3+.
             c.reading(QStringLiteral("r3"), P, QStringLiteral("0001"), QStringLiteral("MCMBS"), {}, QStringLiteral("IgG"), QStringLiteral("3+"));
             c.result(QStringLiteral("Coombs"), P, QStringLiteral("0001"), QStringLiteral("pos"));
             c.reading(QStringLiteral("r4"), P, QStringLiteral("0001"), QStringLiteral("ICTSGP"), {}, QStringLiteral("B"), QStringLiteral("0"));
             c.reading(QStringLiteral("r5"), P, QStringLiteral("0001"), QStringLiteral("ICTSGP"), {}, QStringLiteral("A1"), QStringLiteral("2+"));
             // The ICT/SGP readings go to fixed places and not in stored order, so A1 comes before
             // B although B was stored first. A place without a reading still leaves its comma,
             // and X, which has no place, leaves no trace.
             c.reading(QStringLiteral("r6"), P, QStringLiteral("0001"), QStringLiteral("ICTSGP"), {}, QStringLiteral("X"), QStringLiteral("9"));
         },
         {"0001|DCT:|positiv, Poly 2+||02.03.2024", "0001|mDCT:|IgG, Anti IgG 3+||02.03.2024",
          "0001|ICT/SGP:|pos, A1 2+, , B 0,||02.03.2024"}},
        {"IgG subclasses and weak-D determination and search by their switches",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setText("IGG_SUBKLASSEN", QStringLiteral("1"));
             c.setText("DU_BESTIMMUNG", QStringLiteral("1"));
             c.setText("DU_SUCHE", QStringLiteral("1"));
             c.result(QStringLiteral("IGGSUB"), P, QStringLiteral("0001"), QStringLiteral("IgG1"));
             c.result(QStringLiteral("DU_BEST"), P, QStringLiteral("0001"), QStringLiteral("Dweak Typ 1"));
             c.result(QStringLiteral("DU_SUCH"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
         },
         {"0001|IGG-SUB:|IgG1||02.03.2024", "0001|Dweak-Bestimmung:|Dweak Typ 1||02.03.2024",
          "0001|Dweak-Suche:|negativ||02.03.2024"}},
        {"DU_SUCHE \"Dweak\" suppresses both weak-D sections",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setText("DU_BESTIMMUNG", QStringLiteral("1"));
             // This value works against the other switch: DU_BESTIMMUNG is on, yet its section is
             // dropped along with the search.
             c.setText("DU_SUCHE", QStringLiteral("Dweak"));
             c.result(QStringLiteral("DU_BEST"), P, QStringLiteral("0001"), QStringLiteral("Dweak Typ 1"));
             c.result(QStringLiteral("DU_SUCH"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
         },
         {}},
        {"extra test with reading names in places 1 and 3",
         [&](BefundTest& t) {
             auto& c = static_cast<BefundContent&>(t);
             c.setInt("DETAIL_BEI_BLUTGRUPPE", 1);
             gExtraTestCount = 1;
             // The trailing blanks here and in the KAELTE range below must be cut for the title to
             // read Kälte: and for the readings to be found. The second name is a single blank and
             // counts as unused, so the line goes from the first place straight to the third.
             gExtraTestBez[0] = QStringLiteral("Kälte  ");
             gExtraTestTabelle[0] = QStringLiteral("EXTRA1");
             gExtraTestBereichRohdata[0] = QStringLiteral("KAELTE ");
             gExtraTestD1Bez[0] = QStringLiteral("4 Grad");
             gExtraTestD2Bez[0] = QStringLiteral(" ");
             gExtraTestD3Bez[0] = QStringLiteral("RT");
             c.result(QStringLiteral("EXTRA1"), P, QStringLiteral("0001"), QStringLiteral("positiv"));
             // Open, as it has no date, and without the switch for open tests it gives no line.
             c.result(QStringLiteral("EXTRA1"), P, QStringLiteral("0002"), QStringLiteral("offen"), QVariant());
             c.reading(QStringLiteral("r1"), P, QStringLiteral("0001"), QStringLiteral("KAELTE"), QStringLiteral("RT"), {}, QStringLiteral("1+"));
             c.reading(QStringLiteral("r2"), P, QStringLiteral("0001"), QStringLiteral("KAELTE"), QStringLiteral("4 Grad"), {}, QStringLiteral("3+"));
         },
         {"0001|Kälte:|positiv, 4 Grad 3+, RT 1+||02.03.2024"}},
    };
    for (const auto& c : cases) {
        // The names come from this fixed list, so joining them into the statement is enough; a
        // table used by a new case has to be added here.
        for (const char* t : {"ak_scree", "dat_an", "dCoombs", "MCoombs", "Coombs", "IGGSUB", "DU_BEST", "DU_SUCH", "EXTRA1", "rohdata"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        Module10::syspara_defaults();
        settings::setText(QStringLiteral("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER"), QStringLiteral("TAGESNUMMER"));
        // The number of extra tests is a plain global, so it is set back by hand; otherwise a case
        // that follows one with an extra test would read that table too.
        gExtraTestCount = 0;
        run(c);
    }
}

std::atomic<int> historyReads{0};
// Adds one per statement, however many of the tables it names: a joined read of all six counts 1,
// six separate reads count 6. The comparison ignores case because the spelling of the table names
// depends on the database.
void watchHistoryReads(const db::Database&, const QString& sql)
{
    for (const char* t : {"FROM ak_befun", "FROM ak_scree", "FROM dat_an", "FROM dCoombs", "FROM MCoombs", "FROM Coombs"})
        if (sql.contains(QLatin1String(t), Qt::CaseInsensitive)) {
            ++historyReads;
            return;
        }
}

// Every fixed section at once, rows stored out of their order and beside another patient's: each
// section keeps its place, its own rows and their order, and one statement reads them all.
TEST_P(BefundContent, TheFixedSectionsComeByOneReadInTheirOwnOrder)
{
    const QString other = QStringLiteral("4712");
    for (const QString& pnr : {other, P}) {
        for (const char* auf : {"0002", "0001"}) {
            // Rows of the other patient carry fremd in place of the admission, so one that slips
            // into the print shows by its text.
            const QString a = QString::fromLatin1(auf), mark = pnr == P ? a : QStringLiteral("fremd");
            db().execute(QStringLiteral("INSERT INTO ak_befun (pnr, aufnahme, befund, wannein, verdacht, aktiv) "
                                        "VALUES (?, ?, ?, '2024.02.1010:00:00', 0, -1)"),
                         {pnr, a, QStringLiteral("Anti-K ") + mark});
            result(QStringLiteral("ak_scree"), pnr, a, QStringLiteral("neg ") + mark);
            // Remarks go by their key, which here runs against the admissions.
            db().execute(QStringLiteral("INSERT INTO dat_an (intpd, pnr, aufnahme, anm1, aktiv) VALUES (?, ?, ?, ?, -1)"),
                         {pnr.leftJustified(8) + (a == QLatin1String("0001") ? QStringLiteral("b0012024.03.0111:00:00")
                                                                              : QStringLiteral("a0022024.03.0211:00:00")),
                          pnr, a, QStringLiteral("Anm ") + mark});
            for (const char* table : {"dCoombs", "MCoombs", "Coombs"})
                result(QString::fromLatin1(table), pnr, a, QString::fromLatin1(table) + QLatin1Char(' ') + mark);
        }
    }
    // Set to zero and watched only now, after the rows are in, so that just the statements of the
    // print are counted.
    historyReads = 0;
    db::setStatementWatcher(&watchHistoryReads);
    // Nothing is left to arrange, as the rows are already stored. The expected list goes by
    // admission first and by section within it.
    run({"all fixed sections", [](BefundTest&) {},
         {"0001|Antikörper|Anti-K 0001||10.02.2024", "0001||Antikörper Suchtest  neg 0001||02.03.2024",
          "0001|Anm.:|Anm 0001||01.03.2024", "0001|DCT:|dCoombs 0001||02.03.2024", "0001|mDCT:|MCoombs 0001||02.03.2024",
          "0001|ICT/SGP:|Coombs 0001||02.03.2024", "0002|Antikörper|Anti-K 0002||10.02.2024",
          "0002||Antikörper Suchtest  neg 0002||02.03.2024", "0002|Anm.:|Anm 0002||02.03.2024",
          "0002|DCT:|dCoombs 0002||02.03.2024", "0002|mDCT:|MCoombs 0002||02.03.2024",
          "0002|ICT/SGP:|Coombs 0002||02.03.2024"}});
    // Taken off before the queries below, and before any later test runs in this process.
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(historyReads, 1);
    // The order written: the running number after admission, day and time in each row's key.
    QStringList written;
    for (db::Recordset rs = db().query(QStringLiteral("SELECT intbakan, inhalt FROM befuakan")); !rs.isEOF(); rs.MoveNext())
        written << rs.text(QStringLiteral("intbakan")).mid(4 + 10 + 8, 5) + QLatin1Char(' ') + rs.text(QStringLiteral("inhalt"));
    // The query has no order of its own. The numbers are padded to five digits, so sorting them as
    // text gives their numeric order.
    written.sort();
    // Numbers run section by section and then by admission, 1 and 2 for the antibodies up to 11
    // and 12 for Coombs. The remarks are the exception: their keys begin a002 for admission 0002
    // and b001 for 0001 after the patient number, so 0002 gets 5 and 0001 gets 6.
    EXPECT_EQ(written, (QStringList{"00001 Anti-K 0001", "00002 Anti-K 0002", "00003 Antikörper Suchtest  neg 0001",
                                    "00004 Antikörper Suchtest  neg 0002", "00005 Anm 0002", "00006 Anm 0001",
                                    "00007 dCoombs 0001", "00008 dCoombs 0002", "00009 MCoombs 0001", "00010 MCoombs 0002",
                                    "00011 Coombs 0001", "00012 Coombs 0002"}));
}

// A failed joint read, gone on from: the steps after it read their rows themselves, so the job's
// rows and the admission handed back are those of a print without the failure.
TEST_P(BefundContent, AfterAFailedJointReadTheLaterStepsReadTheirOwnRows)
{
    // The weak-D group gives two lines and the four results below one each, which makes the six
    // rows the complete print must have.
    patient(P, QStringLiteral("0 -ccDwee"));
    db().execute(QStringLiteral("INSERT INTO ak_befun (pnr, aufnahme, befund, wannein, verdacht, aktiv) "
                                "VALUES (?, '0001', 'Anti-K', '2024.02.1010:00:00', 0, -1)"),
                 {P});
    result(QStringLiteral("ak_scree"), P, QStringLiteral("0002"), QStringLiteral("negativ"));
    result(QStringLiteral("dCoombs"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
    result(QStringLiteral("Coombs"), P, QStringLiteral("0002"), QStringLiteral("pos"));
    // Calls the print procedure directly because the test also needs the admission it hands back
    // through its reference argument. Each call starts with an empty job number and reads the rows
    // of the number found there afterwards.
    const auto printed = [&](QString& aufnahme) {
        QString jobnr;
        HMLOCREP_1::bgrbef_dru(P, aufnahme, jobnr, 0, 0, 2, db());
        return rows(jobnr);
    };
    // The undisturbed print comes first, since its rows and its admission are the measure for each
    // failing run.
    QString wholeAufnahme = QStringLiteral("0001");
    const QStringList whole = printed(wholeAufnahme);
    ASSERT_EQ(whole.size(), 6) << whole.join(QLatin1Char('\n')).toStdString();
    // 8: her group rows with her master and admissions; 12: master and admissions; 102: the history.
    for (const int step : {8, 12, 102}) {
        SCOPED_TRACE(step);
        // The failure is armed for one step of one procedure, and the scripted choice answers the
        // error it raises by going on with the next step. It is disarmed right after the print,
        // before anything is checked.
        Proc::failStepForTest(QStringLiteral("bgrbef_dru"), step);
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
        const int shown = ErrDesk::instance().errorsShown();
        QString aufnahme = QStringLiteral("0001");
        const QStringList got = printed(aufnahme);
        Proc::failStepForTest(QString(), 0);
        // Exactly one more error than before: the failed step reports once, and the later steps
        // that read for themselves report nothing.
        EXPECT_EQ(ErrDesk::instance().errorsShown(), shown + 1);
        EXPECT_EQ(aufnahme, wholeAufnahme);
        // A failed step leaves out what it gave itself: the master's group its weak-D lines (12), the
        // history's step its own section, the antibodies (102); the others stand.
        QStringList want = whole;
        // Step 8 removes nothing, so all six rows must be there. Step 12 takes the two weak-D
        // lines and leaves four; step 102 takes the one antibody line and leaves five.
        if (step == 12) want.removeIf([](const QString& r) { return r.contains(QStringLiteral("|BLUTGRUPPE|")); });
        if (step == 102) want.removeIf([](const QString& r) { return r.contains(QStringLiteral("Anti-K")); });
        EXPECT_EQ(got, want) << got.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_P(BefundContent, LongRemarksAndManyReadingsPrintWhole)
{
    setInt("DETAIL_BEI_BLUTGRUPPE", 1);
    gExtraTestCount = 1;
    gExtraTestBez[0] = QStringLiteral("Zusatz");
    gExtraTestTabelle[0] = QStringLiteral("extra1");
    gExtraTestBereichRohdata[0] = QStringLiteral("ZUS");
    // Pointers to the six name globals of the first extra test let the loop fill them by number.
    std::array<QString*, 6> names{&gExtraTestD1Bez[0], &gExtraTestD2Bez[0], &gExtraTestD3Bez[0],
                                  &gExtraTestD4Bez[0], &gExtraTestD5Bez[0], &gExtraTestD6Bez[0]};
    QString expected = QStringLiteral("positiv");
    // Each reading adds 49 characters: a comma and blank, a name of 27, a blank and a value of 19.
    // Six of them after positiv make 7 + 294 = 301.
    for (int i = 0; i < 6; ++i) {
        *names[i] = QStringLiteral("Ablesung %1 mit langem Namen").arg(i + 1);
        const QString value = QStringLiteral("Reaktion %1 ").arg(i + 1) + QString(8, QLatin1Char('x'));
        reading(QStringLiteral("r%1").arg(i), P, QStringLiteral("0001"), QStringLiteral("ZUS"), *names[i], {}, value);
        expected += QStringLiteral(", ") + *names[i] + QLatin1Char(' ') + value;
    }
    // Stored under EXTRA1 while the setting says extra1, so the table must be found whatever its
    // case.
    result(QStringLiteral("EXTRA1"), P, QStringLiteral("0001"), QStringLiteral("positiv"));
    // Guards the purpose of the test: if the texts above were shortened to 255 characters or
    // fewer, it would no longer show that a longer content prints whole.
    ASSERT_GT(expected.size(), 255);
    // A remark of the findings page, written into the job before the findings print.
    const QString remark = QString(1024, QLatin1Char('r'));
    QString inhalt = QStringLiteral("Bemerkung zur Bestimmung"), datum;
    const QString job = QStringLiteral("2024.03.0510:11:1277");
    // Has to run before the print, which is then given the same job number and must add to that
    // job without dropping this row. The empty datum is why the expected line ends in a bare
    // separator.
    Module5::write_to_befuakan(QStringLiteral("0001"), QStringLiteral("Bemerkung"), inhalt, remark, datum, job, 0, db());
    EXPECT_EQ(print(P, QStringLiteral("0001"), 2, 0, job), job);
    EXPECT_EQ(rows(job), (QStringList{"0001|Bemerkung|Bemerkung zur Bestimmung|" + remark + "|",
                                      "0001|Zusatz:|" + expected + "||02.03.2024"}));
}

TEST_P(BefundContent, AnExtraTestNamingATableOutsideTheCatalogueReadsNothing)
{
    // One answer for each of the two errors the extra tests raise.
    ErrDesk::instance().scriptChoices({1, 1});
    result(QStringLiteral("dCoombs"), P, QStringLiteral("0001"), QStringLiteral("negativ"));
    gExtraTestCount = 2;
    gExtraTestBez[0] = QStringLiteral("Fremd");
    // Not the name of a catalogued table, so it must be turned down as a whole; the DCT line
    // expected below shows that the job's rows are still there.
    gExtraTestTabelle[0] = QStringLiteral("patstamm; DELETE FROM befuakan");
    gExtraTestBez[1] = QStringLiteral("Stamm");
    gExtraTestTabelle[1] = QStringLiteral("patstamm");  // in the catalogue, but no result columns
    const QString job = print(P, QStringLiteral("0001"), 2);
    EXPECT_EQ(rows(job), QStringList{"0001|DCT:|negativ||02.03.2024"});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    // The error file holds the last statement prepared, its values written in: the history's read,
    // whose last section is the Coombs table's.
    const QString err = fromAnsi(test::readFile(platform::ProgramFile(QStringLiteral("PC07_befunddruck.err"))));
    EXPECT_TRUE(err.endsWith(QStringLiteral("\r\n")));
    const QStringList lines = err.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << err.toStdString();
    // Both errors come after the same last prepared statement, since neither extra test gets as
    // far as preparing one of its own. That is why the two lines are equal.
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_FALSE(lines[0].contains(QLatin1Char('?'))) << lines[0].toStdString();
    // One condition for each of the six sections in the joined read, with the patient number
    // written in where the placeholder stood.
    EXPECT_EQ(lines[0].count(QStringLiteral("WHERE pnr = '4711' AND aktiv = -1")), 6) << lines[0].toStdString();
    // The table name is expected in lower case on a server and as Coombs elsewhere.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("FROM %1 WHERE pnr = '4711' AND aktiv = -1 ORDER BY part, k")
                                      .arg(isServer() ? "coombs" : "Coombs")))
        << lines[0].toStdString();
}

// The tests above are parameterized, so they depend on this line for the databases they run on.
HEMORA_DB_TEST_SUITE(BefundContent);

}  // namespace
