// The rule that decides which master row an outside person is: the hospital number decides, a
// namesake of another number is never taken, several without a decision are chosen by a person.
#include "LookupFixture.h"

#include "data/PersonMatch.h"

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

}  // namespace
