// The rule that decides which master row an outside person is: the hospital number decides, a
// namesake of another number is never taken, several without a decision are chosen by a person.
#include "units/TransfusionTables.h"
#include "LookupFixture.h"

#include "core/HemoraError.h"
#include "core/CurrentRow.h"
#include "data/BloodGroupCheck.h"
#include "data/PersonMatch.h"
#include "support/TakenPerson.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

using namespace hemora;

namespace {

struct PersonMatch : test::PlainLookupTest {};

TEST_F(PersonMatch, NamesAreComparedInTheirCleanedForm)
{
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {{"Müller", "MUELLER", true},   {" muster ", "MUSTER", true}, {"Strauß", "STRAUSS", true},
                 {"Öztürk", "OEZTUERK", true},  {"Beck", "MUSTER", false},  {"M", "MUSTER", false},
                 {"Meier-Lüdenscheid", "MEIER-LUEDENSCHEID", true}, {"O'Neil", "ONEIL", true},
                 // Digits name a person of their own: twins, emergency placeholders.
                 {"MANN 1", "MANN 2", false}, {"Kind  1", "KIND 1", true}, {"KIND 1", "KIND", false},
                 {"@K1", "@K2", false}, {"@K1", "K1", false}, {"@k3", "@K3", true},
                 // Other accents fold to the base letter; Ä/Ö/Ü keep their German spelling.
                 {"José", "JOSE", true}, {"Françoise", "FRANCOISE", true}, {"Dvořák", "DVORAK", true},
                 {"José", "JOS", false}, {"Åsa", "ASA", true}, {"Müller", "MULLER", false}};
    for (const auto& c : cases)
        EXPECT_EQ(person::sameName(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same) << c.a << " / " << c.b;
}

// The taken person is made only by the gate, which reads the master and the admission queue itself.
struct PersonGate : test::LookupTest {
    // The feed's cases as the gate reads them, in the table a site has.
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    // The feed's row as it stands, whatever unit of work the test holds open.
    void inPat(const char* mac, const char* lic, const char* when, int aktiv = -1)
    {
        const hemora::guard::SetUp feedAlone(db());
        row("InPat", {"MAC", "LIC", "wannein", "aktiv", "IntPatPK"},
            {QString::fromLatin1(mac), QString::fromLatin1(lic), QString::fromLatin1(when), aktiv, QString::number(++feedKey)});
    }
    int feedKey = 0;
    // An active master row; the first name keeps the namesake or makes another person.
    // A new patient's master row goes in as her road writes one: without a group, as the group gate
    // let it (the row's insert below stands for the writer's).
    static void blankMasterGranted(db::Database& d, const QString& pnr)
    {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(d, {pnr, {}, bloodgroup::Road::Clear, QStringLiteral("")});
        if (v) throw HemoraError(err::InternalError, *v);
        bloodgroup::openNewMasterRow(d, v.checked());
    }
    void master(const QString& pnr, const QString& lic, const QString& vorname = QStringLiteral("ANNA"),
                const QString& name = QStringLiteral("MUSTER"))
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "dvnr1", "aktiv"},
            {pnr + QStringLiteral("x"), pnr, name, vorname, QStringLiteral("01.02.1960"), lic.isNull() ? QVariant() : QVariant(lic), -1});
    }
    // A new patient admitted with a determination: waiting in the queue, no master row yet.
    void queued(const QString& pnr, const QString& lic)
    {
        row("patein", {"intPE", "pnr", "Aufnahme", "LIC", "aktiv"}, {pnr + QStringLiteral("q"), pnr, QStringLiteral("0001"), lic, -1});
    }
    person::Outside anna(const QString& lic, const QString& caseNo = QString()) const
    {
        return {lic, QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("01.02.1960"), caseNo};
    }
    static QString text(const person::Decided& d)
    {
        return d.taken ? d.taken->pnr() + QLatin1Char('|') + d.taken->lic() + QLatin1Char('|') + d.taken->caseNo() : d.refusal;
    }
};

// The hospital number decides, compared trimmed; a namesake carrying another number is never taken;
// a number a queued new patient took is hers; names differing in a digit are other persons.
TEST_P(PersonGate, TheHospitalNumberDecides)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    using K = person::Match::Kind;
    struct R {
        const char* pnr;
        const char* lic;
        const char* vorname;  // "" a namesake; otherwise another first name
        bool queued;
    };
    const struct {
        const char* name;
        const char* outside;
        QList<R> rows;
        K kind;
        QStringList taken;  // Person: its pnr; Choose: the pnrs offered
        const char* text;
        const char* first = "Anna";  // the outside first name
    } cases[] = {
        {"nobody found", "A1", {}, K::Nobody, {}, "Kein Patient im Patientenstamm gefunden."},
        {"one row of the number", "A1", {{"P1", "A1", "", false}}, K::Person, {"P1"}, ""},
        {"the number whatever the name", "A1", {{"P1", "A1", "EVA", false}}, K::Person, {"P1"}, ""},
        {"one row without a number", "A1", {{"P1", "", "", false}}, K::Person, {"P1"}, ""},
        {"one row of another number", "A1", {{"P1", "Z9", "", false}}, K::Nobody, {},
         "Kein lokaler Patient trägt die KIS-Patientennummer A1; gefunden: P1 (Z9)."},
        {"the number stored with blanks", "A1", {{"P1", "Z9", "", false}, {"P2", "", "", false}, {"P3", " A1 ", "", false}}, K::Person,
         {"P3"}, ""},
        {"the number stored with a trailing blank, another name", "L1", {{"P1", "L1 ", "EVA", false}}, K::Person, {"P1"}, ""},
        {"another number is never offered", "A1", {{"P1", "Z9", "", false}, {"P2", "", "", false}}, K::Person, {"P2"}, ""},
        {"several without a number", "A1", {{"P1", "Z9", "", false}, {"P2", "", "", false}, {"P3", "", "", false}}, K::Choose,
         {"P2", "P3"}, ""},
        {"no outside number: one row", "", {{"P1", "Z9", "", false}}, K::Person, {"P1"}, ""},
        {"no outside number: several", "", {{"P1", "Z9", "", false}, {"P2", "", "", false}}, K::Choose, {"P1", "P2"}, ""},
        {"one number on two rows", "A1", {{"P1", "A1", "", false}, {"P2", "A1", "", false}}, K::Choose, {"P1", "P2"}, ""},
        {"a queued new patient's number: the namesake is offered nothing", "L1", {{"M2403001", "L1", "", true}, {"M2403002", "", "", false}},
         K::Person, {"M2403001"}, "Patient M2403001 trägt die KIS-Patientennummer L1 und wartet auf die Blutgruppen-Arbeitsliste."},
        {"names differing in a digit", "L2", {{"M2403002", "", "ANNA 1", false}}, K::Nobody, {}, "Kein Patient im Patientenstamm gefunden.",
         "Anna 2"},
        {"names equal with their digit", "L2", {{"M2403002", "", "ANNA 1", false}}, K::Person, {"M2403002"}, "", "Anna  1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        db().execute(QStringLiteral("DELETE FROM patein"));
        for (const R& r : c.rows) {
            const QString vorname = *r.vorname ? QString::fromLatin1(r.vorname) : QStringLiteral("ANNA");
            if (r.queued) queued(QString::fromLatin1(r.pnr), QString::fromLatin1(r.lic));
            else master(QString::fromLatin1(r.pnr), QString::fromLatin1(r.lic), vorname);
        }
        person::Outside o = anna(QString::fromLatin1(c.outside));
        o.vorname = QString::fromLatin1(c.first);
        const person::Match m = person::decide(db(), o);
        EXPECT_EQ(m.kind, c.kind);
        QStringList taken;
        if (m.isPerson()) taken << m.person()->pnr;
        for (const int i : m.rows) taken << m.candidates.at(i).pnr;
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
    }
    // Nobody can choose in a file import: every candidate is named.
    db().execute(QStringLiteral("DELETE FROM patein"));
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    master(QStringLiteral("P1"), QString());
    master(QStringLiteral("P2"), QString());
    const person::Match alone = person::decideAlone(db(), anna(QString()));
    EXPECT_TRUE(alone.isNobody());
    EXPECT_EQ(alone.text, "Mehrere Patienten passen: P1, P2. Keiner wird genommen.");
}

// A row the user marks is taken only where the gate would: never while another row or a queued new
// patient carries the case's number, never carrying another number.
TEST_P(PersonGate, AMarkedRowIsTakenOnlyWhereTheGateWould)
{
    master(QStringLiteral("M2403001"), QStringLiteral("L77"));
    master(QStringLiteral("M2403002"), QString());                                               // the namesake
    master(QStringLiteral("M2403003"), QStringLiteral("L9"), QStringLiteral("EVA"), QStringLiteral("BECK"));  // another number
    master(QStringLiteral("M2403004"), QString(), QStringLiteral("EVA"), QStringLiteral("BECK"));  // found by a typed search
    queued(QStringLiteral("M2403005"), QStringLiteral("L5"));
    const struct {
        const char* name;
        const char* lic;
        const char* pnr;
        const char* expected;
    } cases[] = {
        {"the carrier", "L77", "M2403001", "M2403001|L77|AZ123"},
        {"the namesake while another carries the number", "L77", "M2403002",
         "Die KIS-Patientennummer L77 trägt bereits Patient M2403001: Patient M2403002 wird nicht übernommen."},
        {"a typed search's row carrying another number", "L8", "M2403003",
         "Der LIC vom KIS (L8) und der von Patient M2403003 (L9) stimmen NICHT überein: ein anderer Patient, es wird keine Aufnahme "
         "unter diesem KIS-Fall begonnen."},
        {"a typed search's row while nobody carries the number", "L8", "M2403004", "M2403004|L8|AZ123"},
        {"a typed search's row while a queued new patient carries it", "L5", "M2403004",
         "Die KIS-Patientennummer L5 trägt bereits Patient M2403005: Patient M2403004 wird nicht übernommen. Patient M2403005 trägt die "
         "KIS-Patientennummer L5 und wartet auf die Blutgruppen-Arbeitsliste."},
        {"no master row", "L8", "M2409999",
         "Patient M2409999 ist nicht im Patientenstamm: es wird keine Aufnahme unter diesem KIS-Fall begonnen."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(person::chosen(db(), anna(QString::fromLatin1(c.lic), QStringLiteral("AZ123")), QString::fromLatin1(c.pnr))),
                  QString::fromUtf8(c.expected))
            << c.name;
    EXPECT_EQ(text(person::take(db(), anna(QStringLiteral("L5")))),
              "Patient M2403005 trägt die KIS-Patientennummer L5 und wartet auf die Blutgruppen-Arbeitsliste.");
    EXPECT_EQ(text(person::take(db(), anna(QStringLiteral(" L77"), QStringLiteral("AZ1")))), "M2403001|L77|AZ1");
}

// The writer's unit decides again under lock: the row that took another number meanwhile, and the
// number another workstation's new patient took after the decision, are refused naming the carrier.
TEST_P(PersonGate, TheWritersGrantDecidesAgainUnderLock)
{
    master(QStringLiteral("M2403002"), QString());
    master(QStringLiteral("P3"), QStringLiteral("A1"), QStringLiteral("EVA"));
    const person::Decided decided = person::chosen(db(), anna(QStringLiteral("L77"), QStringLiteral("AZ123")), QStringLiteral("M2403002"));
    ASSERT_TRUE(decided) << decided.refusal.toStdString();
    EXPECT_THROW(person::grant(db(), *decided.taken), HemoraError) << "outside a unit of work";
    db().transaction([&] { EXPECT_EQ(text(person::grant(db(), *decided.taken)), "M2403002|L77|AZ123"); });
    // Another workstation admits L77 as new after the decision.
    db::Database other = openAnother();
    other.transaction([&] {
        ASSERT_TRUE(person::newPatient(other, QStringLiteral("N1"), QStringLiteral("L77"), QString()));
        blankMasterGranted(other, QStringLiteral("N1"));
        other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, dvnr1, aktiv) VALUES ('N1x', 'N1', 'L77 ', -1)"));
    });
    other.close();
    db().transaction([&] {
        EXPECT_EQ(text(person::grant(db(), *decided.taken)),
                  "Die KIS-Patientennummer L77 trägt bereits Patient N1: es wird nichts gespeichert.");
        const person::Taken p3 = test::takenAs(QStringLiteral("P3"), QStringLiteral("A2"));
        EXPECT_EQ(text(person::grant(db(), p3)),
                  "Patient P3 trägt inzwischen die KIS-Patientennummer A1 statt A2: es wird nichts gespeichert.");
        EXPECT_EQ(text(person::grant(db(), test::takenAs(QStringLiteral("P3"), QString(), QStringLiteral("AZ1")))), "P3|A1|AZ1")
            << "keeps the row's own number";
    });
}

// A person taken by name and birth date is taken again by them at the write: her row corrected on
// another workstation meanwhile (birth date, name) is refused; a column the decision did not read,
// or the number she was taken for written into her row, passes.
TEST_P(PersonGate, APersonTakenByNameIsTakenAgainByNameAtTheWrite)
{
    const struct {
        const char* what;
        const char* meanwhile;
        bool stands;
    } cases[] = {
        {"nothing changed", "", true},
        {"birth date corrected", "UPDATE patstamm SET Gdat = '01.02.1961' WHERE pnr = 'M2403002'", false},
        {"name corrected", "UPDATE patstamm SET Name = 'MUSTERER' WHERE pnr = 'M2403002'", false},
        {"another column", "UPDATE patstamm SET Geschlecht = 'W' WHERE pnr = 'M2403002'", true},
        {"her number written", "UPDATE patstamm SET dvnr1 = 'L5', Gdat = '01.02.1961' WHERE pnr = 'M2403002'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        master(QStringLiteral("M2403002"), QString());
        const person::Decided decided = person::chosen(db(), anna(QStringLiteral("L5"), QStringLiteral("AZ5")), QStringLiteral("M2403002"));
        ASSERT_TRUE(decided) << decided.refusal.toStdString();
        EXPECT_TRUE(decided.taken->byName());
        if (*c.meanwhile) {
            db::Database other = openAnother();
            other.execute(QString::fromLatin1(c.meanwhile));
            other.close();
        }
        db().transaction([&] {
            const person::Decided again = person::grant(db(), *decided.taken);
            EXPECT_EQ(text(again), c.stands ? QStringLiteral("M2403002|L5|AZ5")
                                            : QStringLiteral("Patient M2403002 wurde nach der Übernahme geändert (Name oder Geburtsdatum): "
                                                             "bitte erneut übernehmen."));
        });
    }
    // Taken by the number her row carries: her name is the hospital's to correct.
    db().execute(QStringLiteral("DELETE FROM patstamm"));
    master(QStringLiteral("M2403003"), QStringLiteral("L6"));
    const person::Decided byNumber = person::take(db(), anna(QStringLiteral("L6")));
    ASSERT_TRUE(byNumber) << byNumber.refusal.toStdString();
    EXPECT_FALSE(byNumber.taken->byName());
}

// A message naming no number finds her by name and birth date alone; the number her row carries is
// her own, not one the hospital named, so a correction of her name or date meanwhile refuses the
// write as for a row without number.
TEST_P(PersonGate, APersonFoundByNameAloneIsTakenAgainByNameThoughHerRowCarriesANumber)
{
    master(QStringLiteral("M2403002"), QStringLiteral("L5"));
    const person::Decided decided = person::take(db(), anna(QString()));
    ASSERT_TRUE(decided) << decided.refusal.toStdString();
    EXPECT_TRUE(decided.taken->byName());
    db::Database other = openAnother();
    other.execute(QStringLiteral("UPDATE patstamm SET Gdat = '01.02.1961' WHERE pnr = 'M2403002'"));
    other.close();
    db().transaction([&] {
        EXPECT_EQ(text(person::grant(db(), *decided.taken)),
                  "Patient M2403002 wurde nach der Übernahme geändert (Name oder Geburtsdatum): bitte erneut übernehmen.");
    });
}

// Taken by the number her row carried: a workstation taking that number off her row meanwhile says
// she is not that hospital patient; the write neither stores her under it nor gives it back.
TEST_P(PersonGate, APersonTakenByHerNumberIsRefusedOnceTheNumberWasCorrectedOffHerRow)
{
    master(QStringLiteral("M2403003"), QStringLiteral("L6"));
    const person::Decided decided = person::take(db(), anna(QStringLiteral("L6"), QStringLiteral("AZ6")));
    ASSERT_TRUE(decided) << decided.refusal.toStdString();
    ASSERT_FALSE(decided.taken->byName());
    db::Database other = openAnother();
    other.execute(QStringLiteral("UPDATE patstamm SET dvnr1 = NULL WHERE pnr = 'M2403003'"));
    other.close();
    db().transaction([&] {
        EXPECT_EQ(text(person::grant(db(), *decided.taken)),
                  "Patient M2403003 trägt die KIS-Patientennummer L6 nicht mehr: es wird nichts gespeichert.");
        // The store's own question for a screen holding her.
        EXPECT_EQ(person::takenChanged(db(), *decided.taken),
                  "Patient M2403003 trägt die KIS-Patientennummer L6 nicht mehr: es wird nichts gespeichert.");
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
    inPat("AZ7", "L7", "2024.03.0110:00:00");
    inPat("AZ5", "L1", "2024.03.0110:00:00", 0);
    inPat("AZ5", "", "2024.03.0311:00:00");
    inPat("AZ1", "L1", "2024.02.0110:00:00", 0);
    inPat("AZ2", "L1", "2024.03.0410:00:00");
    row("patstamm", {"intPST", "pnr", "dvnr1", "aktiv"}, {QStringLiteral("P3x"), QStringLiteral("P3"), QStringLiteral("L3"), -1});
    db().execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, dvnr1, aktiv) VALUES ('P4x', 'P4', ' L4 ', -1)"));
    row("patstamm", {"intPST", "pnr", "dvnr1", "aktiv"}, {QStringLiteral("P6x"), QStringLiteral("P6"), QStringLiteral("L6"), 0});
    EXPECT_THROW(person::admit(db(), QStringLiteral("P1"), QStringLiteral("AZ123")), HemoraError) << "outside a unit of work";
    db().transaction([&] {
        const auto text = [](const person::NewPatient& n) {
            return n.taken ? n.taken->pnr() + QLatin1Char('|') + n.taken->lic() + QLatin1Char('|') + n.taken->caseNo() : n.refusal;
        };
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QStringLiteral(" AZ123 "))), "P1|L1|AZ123");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QString())), "P1|L1|");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P2"), QStringLiteral("AZ123"))),
                  "Die KIS-Patientennummer L1 trägt bereits Patient P1: die Aufnahme unter dem KIS-Fall AZ123 wird nicht gespeichert.")
            << "no number on the row, the case's number on another";
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P2"), QStringLiteral("AZ7"))), "P2||AZ7") << "nobody carries the case's number";
        // A number without a current master row admits nobody, with or without a case.
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P8"), QStringLiteral("AZ7"))),
                  "Patient P8 ist nicht mehr im Patientenstamm: es wird nichts gespeichert.");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral(" P6 "), QString())),
                  "Patient P6 ist nicht mehr im Patientenstamm: es wird nichts gespeichert.")
            << "its only row deactivated";
        // A message without number leaves the case its number.
        EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ5")).lic, "L1");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P3"), QStringLiteral("AZ5"))),
                  "Der KIS-Fall AZ5 gehört zur KIS-Patientennummer L1, Patient P3 trägt L3: die Aufnahme wird nicht gespeichert.");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QStringLiteral("AZ5"))), "P1|L1|AZ5");
        EXPECT_EQ(text(person::newPatient(db(), QStringLiteral("P9"), QStringLiteral("L77"), QStringLiteral("AZ123"))),
                  "Der KIS-Fall AZ123 gehört zur KIS-Patientennummer L1, Patient P9 trägt L77: die Aufnahme wird nicht gespeichert.");
        // A case the feed retired (its patient's newer case replaced it) stays that patient's.
        EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ1")).kind, person::Case::Kind::Retired);
        EXPECT_FALSE(person::caseOf(db(), QStringLiteral("AZ1")).found());
        EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ1")).owner(), "L1");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P3"), QStringLiteral("AZ1"))),
                  "Der KIS-Fall AZ1 gehört zur KIS-Patientennummer L1, Patient P3 trägt L3: die Aufnahme wird nicht gespeichert.");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P2"), QStringLiteral("AZ1"))),
                  "Die KIS-Patientennummer L1 trägt bereits Patient P1: die Aufnahme unter dem KIS-Fall AZ1 wird nicht gespeichert.");
        EXPECT_EQ(text(person::newPatient(db(), QStringLiteral("N1"), QStringLiteral("L9"), QStringLiteral("AZ1"))),
                  "Der KIS-Fall AZ1 gehört zur KIS-Patientennummer L1, Patient N1 trägt L9: die Aufnahme wird nicht gespeichert.");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QStringLiteral("AZ1"))), "P1|L1|AZ1") << "his own older case";
        // A case the site holds no row of is admitted as typed.
        EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ404")).kind, person::Case::Kind::Nobody);
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P2"), QStringLiteral("AZ404"))), "P2||AZ404");
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QStringLiteral("AZ9"))),
                  "Der KIS-Fall AZ9 ist mehreren KIS-Patienten zugeordnet (L99, L1): er wird keinem Patienten zugeordnet.");
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral(" L1"))),
                  "Die KIS-Patientennummer L1 trägt bereits Patient P1: Ihre Änderung wurde nicht gespeichert.");
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P1"), QStringLiteral("L1"))), "P1|L1|") << "its own number";
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral("L5"))), "P2|L5|");
        // A number stored with blanks (older versions, imports) is carried all the same.
        EXPECT_EQ(text(person::newPatient(db(), QStringLiteral("N4"), QStringLiteral("L4"), QString())),
                  "Die KIS-Patientennummer L4 trägt bereits Patient P4: es wird kein neuer Patient angelegt.");
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral("L4"))),
                  "Die KIS-Patientennummer L4 trägt bereits Patient P4: Ihre Änderung wurde nicht gespeichert.");
    });
}

// A number or case the feed delivers in lower case is the one the panel shows and a person types in
// upper case: her own admission goes through under either spelling, written as the feed spells the
// case (one case, one spelling on the site), another patient's is refused under both, and the row
// keeps its own spelling of the number.
TEST_P(PersonGate, ANumberInLowerCaseIsOneNumber)
{
    inPat("az7", "ab12", "2024.03.0110:00:00");
    inPat("AZ7 ", "AB12", "2024.03.0210:00:00", 0);  // an older row of the case in the other spelling: no conflict
    master(QStringLiteral("P1"), QStringLiteral("AB12"));
    master(QStringLiteral("P2"), QStringLiteral("L2"), QStringLiteral("EVA"));
    master(QStringLiteral("P3"), QString(), QStringLiteral("CLARA"));
    EXPECT_TRUE(person::caseOf(db(), QStringLiteral("AZ7")).found());
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ7")).owner(), "ab12");
    const struct {
        const char* pnr;
        const char* caseNo;
        const char* expected;
    } cases[] = {
        {"P1", "az7", "P1|AB12|az7"},
        {"P1", "AZ7", "P1|AB12|az7"},
        {"P2", "az7", "Der KIS-Fall az7 gehört zur KIS-Patientennummer ab12, Patient P2 trägt L2: die Aufnahme wird nicht gespeichert."},
        {"P2", "AZ7", "Der KIS-Fall AZ7 gehört zur KIS-Patientennummer ab12, Patient P2 trägt L2: die Aufnahme wird nicht gespeichert."},
        {"P3", "Az7",
         "Die KIS-Patientennummer ab12 trägt bereits Patient P1: die Aufnahme unter dem KIS-Fall Az7 wird nicht gespeichert."},
    };
    db().transaction([&] {
        for (const auto& c : cases)
            EXPECT_EQ(text(person::admit(db(), QString::fromLatin1(c.pnr), QString::fromLatin1(c.caseNo))), QString::fromUtf8(c.expected))
                << c.pnr << " " << c.caseNo;
        EXPECT_EQ(text(person::newPatient(db(), QStringLiteral("N1"), QStringLiteral("ab12"), QString())),
                  "Die KIS-Patientennummer ab12 trägt bereits Patient P1: es wird kein neuer Patient angelegt.");
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral(" Ab12"))),
                  "Die KIS-Patientennummer Ab12 trägt bereits Patient P1: Ihre Änderung wurde nicht gespeichert.");
    });
    // Taken by the feed's spelling, she keeps her row's; her grant at the write too.
    const person::Decided taken = person::take(db(), anna(QStringLiteral("ab12"), QStringLiteral("az7")));
    ASSERT_TRUE(taken) << taken.refusal.toStdString();
    EXPECT_EQ(text(taken), "P1|AB12|az7");
    EXPECT_FALSE(taken.taken->byName());
    db().transaction([&] { EXPECT_EQ(text(person::grant(db(), *taken.taken)), "P1|AB12|az7"); });
    // Taken with the case as the panel shows it, her write goes under the feed's spelling.
    const person::Decided shown = person::take(db(), anna(QStringLiteral("AB12"), QStringLiteral("AZ7")));
    ASSERT_TRUE(shown) << shown.refusal.toStdString();
    db().transaction([&] { EXPECT_EQ(text(person::grant(db(), *shown.taken)), "P1|AB12|az7"); });
    // A queued new patient's number in another spelling is carried all the same.
    queued(QStringLiteral("N2"), QStringLiteral("q5"));
    db().transaction([&] {
        EXPECT_EQ(text(person::corrected(db(), QStringLiteral("P2"), QStringLiteral("Q5"))),
                  "Die KIS-Patientennummer Q5 trägt bereits Patient N2: Ihre Änderung wurde nicht gespeichert.");
    });
}

// A run nobody can ask takes the person without what the gate refuses, naming each: a case in
// conflict, a short case another patient's admission carries; nothing left out when all is hers, and
// nobody taken who left the master.
TEST_P(PersonGate, ARunNobodyCanAskLeavesOutWhatIsRefused)
{
    dropIdentityIndexes();
    inPat("AZ9", "L1", "2024.03.0110:00:00");
    inPat("AZ9", "L99", "2024.03.0211:00:00");
    inPat("AZ4", "L4", "2024.03.0110:00:00");
    master(QStringLiteral("P2"), QStringLiteral("L2"), QStringLiteral("BERTA"));
    master(QStringLiteral("P4"), QStringLiteral("L4"), QStringLiteral("DORA"));
    row("Patdat", {"intPd", "pnr", "Aufnahme", "INTNUMMER", "aktiv"},
        {QStringLiteral("d2"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral("S7"), -1});
    const auto text = [](const person::Leaving& l) {
        return (l.decided ? l.decided.taken->pnr() + QLatin1Char('|') + l.decided.taken->lic() + QLatin1Char('|') +
                                l.decided.taken->caseNo() + QLatin1Char('|') + l.decided.taken->internal()
                          : l.decided.refusal) +
               (l.withoutCase ? QStringLiteral(" -case") : QString()) + (l.left.isEmpty() ? QString() : QStringLiteral(" / ") + l.left);
    };
    db().transaction([&] {
        EXPECT_EQ(text(person::newPatientLeaving(db(), QStringLiteral("N1"), QStringLiteral("L5"), QStringLiteral("AZ9"), QStringLiteral("S7"))),
                  "N1|L5|| -case / Der KIS-Fall AZ9 ist mehreren KIS-Patienten zugeordnet (L99, L1): N1 wird ohne diesen Fall angelegt; den "
                  "Fall im Patientenfenster über „AZ ändern“ eintragen. Die kurze Fallnummer S7 gehört zu Patient P2, nicht zu Patient N1: "
                  "N1 wird ohne sie angelegt.");
        EXPECT_EQ(text(person::admitLeaving(db(), QStringLiteral("P4"), QStringLiteral("az4"), QStringLiteral("S4"))), "P4|L4|AZ4|S4")
            << "all hers, the case as the feed spells it";
        EXPECT_EQ(text(person::admitLeaving(db(), QStringLiteral("P8"), QStringLiteral("AZ4"))),
                  "Patient P8 ist nicht mehr im Patientenstamm: es wird nichts gespeichert.");
    });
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
        blankMasterGranted(db(), QStringLiteral("N1"));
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
            blankMasterGranted(d, pnr);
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

// A takeover's number write on one workstation against a new admission of that number on another,
// each holding its decision a while in turn: one row carries the number, the other is refused.
TEST_P(PersonGate, ATakeoverAndANewAdmissionOfOneNumberGiveOneCarrier)
{
    for (const bool takeoverFirst : {true, false}) {
        SCOPED_TRACE(takeoverFirst ? "the takeover decides first" : "the new admission decides first");
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        master(QStringLiteral("P2"), QString());
        std::atomic<int> refused{0};
        std::atomic<bool> holding{false};
        const auto hold = [&](bool mine) {
            if (!mine) return;
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        const person::Taken decided = test::takenAs(QStringLiteral("P2"), QStringLiteral("L7"), QStringLiteral("F7"));
        const auto takeover = [&] {
            db::Database d = openAnother();
            d.transaction([&] {
                const person::Decided g = person::grant(d, decided);
                if (!g) {
                    ++refused;
                    return;
                }
                hold(takeoverFirst);
                // The row it replaces under lock, as every version writer takes it.
                db::readCurrentForUpdate(d, QStringLiteral("patstamm"), {QStringLiteral("P2")},
                                         QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {QStringLiteral("P2")});
                d.execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P2' AND aktiv = -1"));
                d.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, dvnr1, aktiv) VALUES ('P2y', 'P2', ?, -1)"), {g.taken->lic()});
            });
            d.close();
        };
        const auto admission = [&] {
            db::Database d = openAnother();
            d.transaction([&] {
                const person::Decided fresh = person::newPatient(d, QStringLiteral("N1"), QStringLiteral("L7 "), QString());
                if (!fresh) {
                    ++refused;
                    return;
                }
                hold(!takeoverFirst);
                blankMasterGranted(d, QStringLiteral("N1"));
                d.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, dvnr1, aktiv) VALUES ('N1x', 'N1', ?, -1)"), {fresh.taken->lic()});
            });
            d.close();
        };
        std::thread first(takeoverFirst ? std::function<void()>(takeover) : std::function<void()>(admission));
        while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::thread second(takeoverFirst ? std::function<void()>(admission) : std::function<void()>(takeover));
        first.join();
        second.join();
        EXPECT_EQ(count("patstamm", "TRIM(dvnr1) = 'L7' AND aktiv = -1"), 1);
        EXPECT_EQ(count("patstamm", "pnr = ? AND TRIM(dvnr1) = 'L7' AND aktiv = -1",
                        {takeoverFirst ? QStringLiteral("P2") : QStringLiteral("N1")}),
                  1);
        EXPECT_EQ(refused.load(), 1);
    }
}

// A short case number typed in lower case is the one another patient's admission carries.
TEST_P(PersonGate, AShortCaseNumberInLowerCaseIsTheOneAnotherPatientCarries)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"));
    master(QStringLiteral("P2"), QStringLiteral("L2"), QStringLiteral("BERTA"));
    row("Patdat", {"intPd", "pnr", "Aufnahme", "INTNUMMER", "aktiv"}, {QStringLiteral("d2"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral(" S7 "), -1});
    db().transaction([&] {
        EXPECT_EQ(text(person::admit(db(), QStringLiteral("P1"), QString(), QStringLiteral("s7"))),
                  "Die kurze Fallnummer s7 gehört zu Patient P2, nicht zu Patient P1: es wird nichts gespeichert.");
        EXPECT_FALSE(person::newPatient(db(), QStringLiteral("N1"), QString(), QString(), QStringLiteral(" s7")));
        EXPECT_TRUE(person::admit(db(), QStringLiteral("P2"), QString(), QStringLiteral("s7"))) << "her own";
    });
}

// The short case number names one patient's case: another patient's current admission under it
// refuses the admission, two workstations giving it to two patients at once leave one carrier, and
// the number reaches an admission row only as the gate took it.
TEST_P(PersonGate, AShortCaseNumberBelongsToOnePatient)
{
    master(QStringLiteral("P1"), QStringLiteral("L1"));
    master(QStringLiteral("P2"), QStringLiteral("L2"), QStringLiteral("BERTA"));
    master(QStringLiteral("P3"), QStringLiteral("L3"), QStringLiteral("CLARA"));
    row("Patdat", {"intPd", "pnr", "Aufnahme", "INTNUMMER", "aktiv"}, {QStringLiteral("d2"), QStringLiteral("P2"), QStringLiteral("0001"), QStringLiteral(" S7 "), -1});
    row("Patdat", {"intPd", "pnr", "Aufnahme", "INTNUMMER", "aktiv"}, {QStringLiteral("d1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral(" "), -1});
    endFixtureSetUp();
    db::Database other = openAnother();
    QString refusal;
    other.transaction([&] { refusal = person::admit(other, QStringLiteral("P1"), QString(), QStringLiteral("S7")).refusal; });
    EXPECT_EQ(refusal, QStringLiteral("Die kurze Fallnummer S7 gehört zu Patient P2, nicht zu Patient P1: es wird nichts gespeichert."));
    other.transaction([&] { refusal = person::newPatient(other, QStringLiteral("N1"), QString(), QString(), QStringLiteral("S7")).refusal; });
    EXPECT_FALSE(refusal.isEmpty());
    // Her own admissions may share it.
    other.transaction([&] { EXPECT_TRUE(person::admit(other, QStringLiteral("P2"), QString(), QStringLiteral("S7"))); });

    const auto written = [&](const char* sql) -> long {
        try {
            other.transaction([&] {
                ASSERT_TRUE(person::admit(other, QStringLiteral("P1"), QStringLiteral("AZ1"), QStringLiteral("S1")));
                other.execute(QString::fromLatin1(sql));
            });
        } catch (const HemoraError& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(written("UPDATE Patdat SET INTNUMMER = 'S2' WHERE pnr = 'P1'"), err::UngrantedWrite);
    EXPECT_EQ(written("UPDATE Patdat SET INTNUMMER = 'S1' WHERE pnr = 'P2'"), err::UngrantedWrite);
    EXPECT_EQ(written("UPDATE Patdat SET kisnr = 'S1' WHERE pnr = 'P1'"), err::UngrantedWrite);  // a case is not a short number
    EXPECT_EQ(written("UPDATE Patdat SET INTNUMMER = 'AZ1' WHERE pnr = 'P1'"), err::UngrantedWrite);
    EXPECT_EQ(written("UPDATE Patdat SET INTNUMMER = ' S1 ' WHERE pnr = 'P1'"), 0);
    try {
        other.transaction([&] { other.execute(QStringLiteral("UPDATE Patdat SET INTNUMMER = 'S9' WHERE pnr = 'P2'")); });
        ADD_FAILURE() << "a short case number without the gate went in";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::UngrantedWrite);
    }

    // Two workstations give S5 to P1 and P3 at once, the first holding its decision a while.
    std::atomic<int> refused{0};
    std::atomic<bool> holding{false};
    const auto give = [&](const QString& pnr, bool hold) {
        db::Database d = openAnother();
        d.transaction([&] {
            const person::Decided who = person::admit(d, pnr, QString(), QStringLiteral("S5"));
            if (!who) {
                ++refused;
                return;
            }
            if (hold) {
                holding = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            d.execute(QStringLiteral("UPDATE Patdat SET INTNUMMER = ? WHERE pnr = ? AND aktiv = -1"), {who.taken->internal(), pnr});
            if (pnr == QLatin1String("P3"))
                d.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, INTNUMMER, aktiv) VALUES ('d3', 'P3', '0001', ?, -1)"),
                          {who.taken->internal()});
        });
        d.close();
    };
    std::thread first([&] { give(QStringLiteral("P1"), true); });
    while (!holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::thread second([&] { give(QStringLiteral("P3"), false); });
    first.join();
    second.join();
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(count("Patdat", "TRIM(INTNUMMER) = 'S5' AND aktiv = -1"), 1);
    EXPECT_EQ(count("Patdat", "pnr = 'P1' AND TRIM(INTNUMMER) = 'S5'"), 1);
}

HEMORA_DB_TEST_SUITE(PersonGate);

}  // namespace
