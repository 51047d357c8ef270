// The rule that decides which master row an outside person is: the hospital number decides, a
// namesake of another number is never taken, several without a decision are chosen by a person.
#include "units/TransfusionTables.h"
#include "LookupFixture.h"

#include "core/HemoraError.h"
#include "data/PersonMatch.h"
#include "support/TakenPerson.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

using namespace hemora;

namespace {

struct PersonMatch : test::PlainLookupTest {};

TEST_F(PersonMatch, TheHospitalNumberDecides)
{
    using K = person::Match::Kind;
    const struct {
        const char* name;
        const char* outside;
        QList<person::Candidate> rows;
        K kind;
        QList<int> taken;  // Person: its row; Choose: the rows offered
        const char* text;
    } cases[] = {
        {"nobody found", "A1", {}, K::Nobody, {}, "Kein Patient im Patientenstamm gefunden."},
        {"one row of the number", "A1", {{"P1", "A1"}}, K::Person, {0}, ""},
        {"one row without a number", "A1", {{"P1", ""}}, K::Person, {0}, ""},
        {"one row of another number", "A1", {{"P1", "Z9"}}, K::Nobody, {},
         "Kein lokaler Patient trägt die KIS-Patientennummer A1; gefunden: P1 (Z9)."},
        {"the row of the number among namesakes", "A1", {{"P1", "Z9"}, {"P2", ""}, {"P3", " A1 "}}, K::Person, {2}, ""},
        {"another number is never offered", "A1", {{"P1", "Z9"}, {"P2", ""}}, K::Person, {1}, ""},
        {"several without a number", "A1", {{"P1", "Z9"}, {"P2", ""}, {"P3", ""}}, K::Choose, {1, 2}, ""},
        {"no outside number: one row", "", {{"P1", "Z9"}}, K::Person, {0}, ""},
        {"no outside number: several", "", {{"P1", "Z9"}, {"P2", ""}}, K::Choose, {0, 1}, ""},
        {"one number on two rows", "A1", {{"P1", "A1"}, {"P2", "A1"}}, K::Choose, {0, 1}, ""},
    };
    for (const auto& c : cases) {
        const person::Match m = person::match(QString::fromLatin1(c.outside), c.rows);
        EXPECT_EQ(m.kind, c.kind) << c.name;
        EXPECT_EQ(c.kind == K::Person ? QList<int>{m.row} : m.rows, c.taken) << c.name;
        EXPECT_EQ(m.text, QString::fromUtf8(c.text)) << c.name;
    }
    // Nobody can choose in a file import: every candidate is named.
    const person::Match alone = person::decideAlone(QString(), {{"P1", ""}, {"P2", ""}});
    EXPECT_TRUE(alone.isNobody());
    EXPECT_EQ(alone.text, "Mehrere Patienten passen: P1, P2. Keiner wird genommen.");
}

TEST_F(PersonMatch, NamesAreComparedInTheirCleanedForm)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"Müller", "MUELLER", true},   {" muster ", "MUSTER", true}, {"Strauß", "STRAUSS", true},
                 {"Öztürk", "OEZTUERK", true},  {"Beck", "MUSTER", false},  {"M", "MUSTER", false},
                 {"Meier-Lüdenscheid", "MEIER-LUEDENSCHEID", true}, {"O'Neil", "ONEIL", true}};
    for (const auto& c : cases)
        EXPECT_EQ(person::sameName(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " / " << c.b;
}

// The taken person is made only by the gate: a Choose's row is taken only when it was offered, a
// row carrying another number never; a new patient only while no active row carries the number.
struct PersonGate : test::LookupTest {
    // The feed's cases as the gate reads them, in the table a site has.
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void inPat(const char* mac, const char* lic, const char* when)
    {
        row("InPat", {"MAC", "LIC", "wannein", "aktiv", "IntPatPK"},
            {QString::fromLatin1(mac), QString::fromLatin1(lic), QString::fromLatin1(when), -1, QString::fromLatin1(mac) + QString::fromLatin1(lic)});
    }
};

TEST_P(PersonGate, OnlyTheGateMakesATakenPerson)
{
    const QList<person::Candidate> rows{{"P1", "Z9"}, {"P2", ""}, {"P3", ""}};
    const person::Match m = person::match(QStringLiteral("A1"), rows);
    ASSERT_TRUE(m.isChoose());
    EXPECT_FALSE(person::take(m, rows, QStringLiteral("A1"), QStringLiteral("F1")).has_value());
    EXPECT_FALSE(person::chosen(m, rows, 0, QStringLiteral("A1"), QStringLiteral("F1")).has_value()) << "another number";
    const auto p3 = person::chosen(m, rows, 2, QStringLiteral("A1"), QStringLiteral("F1"));
    ASSERT_TRUE(p3.has_value());
    EXPECT_EQ(p3->pnr() + QLatin1Char('|') + p3->lic() + QLatin1Char('|') + p3->caseNo(), "P3|A1|F1");
    EXPECT_EQ(person::movedSince(*p3, QStringLiteral("A2")).value_or(QString()),
              "Patient P3 trägt inzwischen die KIS-Patientennummer A2 statt A1: es wird nichts gespeichert.");
    EXPECT_FALSE(person::movedSince(*p3, QString()).has_value());

    row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "dvnr1", "aktiv"},
        {QStringLiteral("P1x"), QStringLiteral("P1"), QStringLiteral("SCHMIDT"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"),
         QStringLiteral("L1"), -1});
    row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gebdat", "aktiv"},
        {QStringLiteral("P2x"), QStringLiteral("P2"), QStringLiteral("STRAUSS"), QStringLiteral("ANNA"), QStringLiteral("1960.02.01"), -1});
    QStringList found;
    for (const person::Candidate& c : person::find(db(), {QStringLiteral("L1"), QStringLiteral("Strauß"), QStringLiteral("Anna"),
                                                          QStringLiteral("01.02.1960")}))
        found << c.pnr + QLatin1Char('=') + c.lic;
    EXPECT_EQ(found, (QStringList{"P1=L1", "P2="}));
    db().transaction([&] {
        const person::NewPatient carried = person::newPatient(db(), QStringLiteral("P9"), QStringLiteral(" L1 "), QStringLiteral("F1"));
        EXPECT_FALSE(carried.taken.has_value());
        EXPECT_EQ(carried.refusal, "Die KIS-Patientennummer L1 trägt bereits Patient P1: es wird kein neuer Patient angelegt.");
        EXPECT_TRUE(person::newPatient(db(), QStringLiteral("P9"), QStringLiteral("L2"), QStringLiteral("F1")).taken.has_value());
    });
}

// Every road to an admission or a master row decides its case and number in the writing unit: a
// case another number's newest row carries, or two numbers share, admits nobody; a correction to a
// carried number is refused; a writer's row that took a number meanwhile is another person's.
TEST_P(PersonGate, AdmissionsCorrectionsAndWritersDecideUnderLock)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    row("patstamm", {"intPST", "pnr", "dvnr1", "aktiv"}, {QStringLiteral("P1x"), QStringLiteral("P1"), QStringLiteral("L1"), -1});
    row("patstamm", {"intPST", "pnr", "aktiv"}, {QStringLiteral("P2x"), QStringLiteral("P2"), -1});
    inPat("AZ123", "L1", "2024.03.0110:00:00");
    inPat("AZ9", "L1", "2024.03.0110:00:00");
    inPat("AZ9", "L99", "2024.03.0211:00:00");
    EXPECT_THROW(person::admit(db(), QStringLiteral("P1"), QStringLiteral("AZ123")), HemoraError) << "outside a unit of work";
    db().transaction([&] {
        const auto text = [](const person::NewPatient& n) {
            return n.taken ? n.taken->pnr() + QLatin1Char('|') + n.taken->lic() + QLatin1Char('|') + n.taken->caseNo() : n.refusal;
        };
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QStringLiteral(" AZ123 "))), "P1|L1|AZ123");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QString())), "P1|L1|");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P2"), QStringLiteral("AZ123"))), "P2||AZ123") << "no number on the row";
        EXPECT_EQ(text(person::newPatient(db(), QStringLiteral("P9"), QStringLiteral("L77"), QStringLiteral("AZ123"))),
                  "Der KIS-Fall AZ123 gehört zur KIS-Patientennummer L1, Patient P9 trägt L77: die Aufnahme wird nicht gespeichert.");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QStringLiteral("AZ9"))),
                  "Der KIS-Fall AZ9 ist mehreren KIS-Patienten zugeordnet (L99, L1): er wird keinem Patienten zugeordnet.");
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral(" L1"))),
                  "Die KIS-Patientennummer L1 trägt bereits Patient P1: Ihre Änderung wurde nicht gespeichert.");
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P1"), QStringLiteral("L1"))), "P1|L1|") << "its own number";
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral("L5"))), "P2|L5|");
    });
    const person::Taken bare = test::takenAs(QStringLiteral("P2"), QString(), QStringLiteral("AZ1"));
    EXPECT_EQ(person::underLock(bare, QStringLiteral(" L5 "))->lic(), "L5") << "keeps the row's own number";
    EXPECT_FALSE(person::underLock(test::takenAs(QStringLiteral("P2"), QStringLiteral("L4")), QStringLiteral("L5")).has_value());
    EXPECT_EQ(person::underLock(test::takenAs(QStringLiteral("P2"), QStringLiteral("L4")), QString())->lic(), "L4");
}

// A new patient's master row is written only when the work list takes the queued entry: the number
// the queued admission took is carried all the same, so neither the patient window nor a second new
// admission takes it meanwhile, and the work list still writes the queued patient's own row.
TEST_P(PersonGate, ANumberAQueuedNewPatientTookIsCarried)
{
    row("patstamm", {"intPST", "pnr", "aktiv"}, {QStringLiteral("P2x"), QStringLiteral("P2"), -1});
    row("patein", {"intPE", "pnr", "Aufnahme", "LIC", "aktiv"}, {QStringLiteral("N1q"), QStringLiteral("N1"), QStringLiteral("0001"), QStringLiteral("L5"), -1});
    db().transaction([&] {
        const auto text = [](const person::NewPatient& n) { return n.taken ? n.taken->pnr() + QLatin1Char('|') + n.taken->lic() : n.refusal; };
        const struct {
            const char* name;
            std::function<person::NewPatient()> decide;
            const char* expected;
        } cases[] = {
            {"the patient window", [&] { return person::corrected(db(), QStringLiteral("P2"), QStringLiteral("L5")); },
             "Die KIS-Patientennummer L5 trägt bereits Patient N1: Ihre Änderung wurde nicht gespeichert."},
            {"a second new admission", [&] { return person::newPatient(db(), QStringLiteral("N2"), QStringLiteral(" L5"), QString()); },
             "Die KIS-Patientennummer L5 trägt bereits Patient N1: es wird kein neuer Patient angelegt."},
            {"the work list's own entry", [&] { return person::newPatient(db(), QStringLiteral("N1"), QStringLiteral("L5"), QString()); }, "N1|L5"},
            {"another number", [&] { return person::corrected(db(), QStringLiteral("P2"), QStringLiteral("L6")); }, "P2|L6"},
        };
        for (const auto& c : cases) EXPECT_EQ(text(c.decide()), QString::fromUtf8(c.expected)) << c.name;
        // Once the queued patient has a master row, that row is the carrier.
        db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, dvnr1, aktiv) VALUES ('N1x', 'N1', 'L5', -1)"));
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral("L5"))),
                  "Die KIS-Patientennummer L5 trägt bereits Patient N1: Ihre Änderung wurde nicht gespeichert.");
    });
}

// Two workstations admit one hospital patient as new at once: one row carries the number, the other
// admission is refused.
TEST_P(PersonGate, TwoWorkstationsAdmittingOneHospitalPatientAsNewGiveOneRow)
{
    std::atomic<int> refused{0};
    std::atomic<bool> holding{false};
    // Each workstation opens its connection in its own thread.
    const auto admit = [&](const QString& pnr, bool hold) {
        db::Database d = openAnother();
        d.transaction([&] {
            const person::NewPatient fresh = person::newPatient(d, pnr, QStringLiteral("L7"), QStringLiteral("F7"));
            if (!fresh.taken) {
                ++refused;
                return;
            }
            if (hold) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            d.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, dvnr1, aktiv) VALUES (?, ?, ?, -1)"),
                      {pnr + QStringLiteral("x"), pnr, fresh.taken->lic()});
        });
        d.close();
    };
    std::thread first([&] { admit(QStringLiteral("N1"), true); });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread second([&] { admit(QStringLiteral("N2"), false); });
    first.join();
    second.join();
    EXPECT_EQ(count("patstamm", "dvnr1 = 'L7' AND aktiv = -1"), 1);
    EXPECT_EQ(refused.load(), 1);
}

HEMORA_DB_TEST_SUITE(PersonGate);

}  // namespace
