// The case lookups in the inbound patient table (SAP and HL7 feeds) and the case-number check.
#include "HospitalFixture.h"
#include "support/InUnit.h"

#include "data/PersonMatch.h"
#include "hospital/CDBInPat.h"

#include <atomic>
#include <thread>

namespace hemora::test {
namespace {

struct InPatLookup : HospitalTest {};

TEST_P(InPatLookup, SapTakesAnOpenRowAndStopsSilentlyAtATakenOverOne)
{
    struct Case {
        const char* name;
        QVariant status;
        bool shown;
    };
    const Case cases[] = {{"taken over", QStringLiteral("1"), false}, {"taken over, blanks", QStringLiteral(" 1 "), false},
                          {"NULL", QVariant(), true},                 {"empty", QString(), true},
                          {"0", QStringLiteral("0"), true},           {"2", QStringLiteral("2"), true}};
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM InPat"));
        inpat(QStringLiteral("A100"), QStringLiteral("lic7"), {{"StatusUebernahme", c.status}});
        s.setCaption(S::Caption::Lkisname, QStringLiteral("vorher"));
        // The case number typed with blanks around it finds the same row.
        Module7::get_from_SAP(QStringLiteral("amb"), QStringLiteral("  A100 "), db());
        if (c.shown) {
            EXPECT_EQ(cap(S::Caption::Lkisname), "MUSTER") << c.name;
            EXPECT_EQ(cap(S::Caption::Lkislic), "LIC7") << c.name;
            EXPECT_TRUE(s.isTitleVisible(S::Title::LKLIC)) << c.name;
            EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt") << c.name;
            EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Keine Patienten mit diesen Suchkriterien vorhanden!") << c.name;
        } else {
            EXPECT_EQ(cap(S::Caption::Lkisname), "vorher") << c.name;
            EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Idente Patienten in Hemora") << c.name << ": no reconciliation";
            EXPECT_EQ(cap(S::Caption::LkisMeldung), "SQL abgesetzt SELECT * FROM InPat WHERE MAC = 'A100' AND Aktiv = -1")
                << c.name;
        }
    }
}

TEST_P(InPatLookup, PanelValuesAndTheirConversions)
{
    struct Case {
        const char* name;
        QMap<QString, QVariant> cols;
        S::Caption label;
        QString expected;  // "<untouched>": the label keeps "vorher" and stays hidden
    };
    const QString untouched = QStringLiteral("<untouched>");
    const Case cases[] = {
        {"NULL first name shows UBK", {{"Vorname", QVariant()}}, S::Caption::LKISVorname, QStringLiteral("UBK")},
        {"blank first name leaves the label", {{"Vorname", QStringLiteral("   ")}}, S::Caption::LKISVorname, untouched},
        {"mixed-case surname", {{"Name", QStringLiteral(" van Beek ")}}, S::Caption::Lkisname, QStringLiteral("VAN BEEK")},
        {"NULL surname shows empty", {{"Name", QVariant()}}, S::Caption::Lkisname, QString()},
        {"empty birth date", {{"GebDatTTMMJJJJ", QString()}}, S::Caption::LKISGEBDAT, untouched},
        {"birth name cleaned", {{"Geburtsname", QStringLiteral("Mül-ler 2. ")}}, S::Caption::LKISGebname, QStringLiteral("MÜL-LER")},
        {"birth name of digits", {{"Geburtsname", QStringLiteral("1234")}}, S::Caption::LKISGebname, QString()},
        {"class 1", {{"Klasse", QStringLiteral("1")}}, S::Caption::LKISKlasse, QStringLiteral("X")},
        {"class 3", {{"Klasse", QStringLiteral("3")}}, S::Caption::LKISKlasse, QStringLiteral("X")},
        {"class 0", {{"Klasse", QStringLiteral("0")}}, S::Caption::LKISKlasse, untouched},
        {"class 2", {{"Klasse", QStringLiteral("2")}}, S::Caption::LKISKlasse, untouched},
        {"class -1", {{"Klasse", QStringLiteral("-1")}}, S::Caption::LKISKlasse, untouched},
        {"class NULL", {{"Klasse", QVariant()}}, S::Caption::LKISKlasse, untouched},
        {"title", {{"Titel", QStringLiteral(" dr. ")}}, S::Caption::Lkistitel, QStringLiteral("DR.")},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM InPat"));
        inpat(QStringLiteral("A1"), QStringLiteral("L1"), c.cols);
        s.setCaption(c.label, QStringLiteral("vorher"));
        s.setCaptionVisible(c.label, false);
        Module7::get_from_HL7(QString(), QStringLiteral("A1"), db());
        if (c.expected == untouched) {
            EXPECT_EQ(cap(c.label), "vorher") << c.name;
            EXPECT_FALSE(shown(c.label)) << c.name;
        } else {
            EXPECT_EQ(cap(c.label), c.expected) << c.name;
            EXPECT_TRUE(shown(c.label)) << c.name;
        }
        // The reconciliation ran in every case.
        EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt") << c.name;
    }
}

TEST_P(InPatLookup, ClassThatIsNoWholeNumberIsAConversionError)
{
    // The number reader takes "nan" as well: it may not become a class (a NaN turned
    // into a short is undefined and read as some class).
    struct Case {
        const char* klasse;
        const char* number;  // the error window's number
    };
    const Case cases[] = {{"nan", "13"}, {"-NaN", "13"}, {"inf", "13"}, {"-inf", "13"}, {"x", "13"}, {"40000", "6"}};
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM InPat"));
        inpat(QStringLiteral("K1"), QStringLiteral("L1"), {{"Klasse", QString::fromLatin1(c.klasse)}});
        s.setCaption(S::Caption::LKISKlasse, QStringLiteral("vorher"));
        QFile::remove(ErrDesk::instance().eptPath());
        const int before = ErrDesk::instance().errorsShown();
        ErrDesk::instance().scriptChoices({1});  // go on: the panel is filled without the class
        Module7::get_from_HL7(QString(), QStringLiteral("K1"), db());
        EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1) << c.klasse;
        QFile ept(ErrDesk::instance().eptPath());
        ASSERT_TRUE(ept.open(QIODevice::ReadOnly)) << c.klasse;
        const QString protocol = QString::fromLatin1(ept.readAll());
        EXPECT_TRUE(protocol.contains(QStringLiteral("Fehler-Nr:\t%1 ").arg(QLatin1String(c.number)))) << c.klasse;
        EXPECT_TRUE(protocol.contains(QStringLiteral("get_from_HL7"))) << c.klasse;
        EXPECT_EQ(cap(S::Caption::LKISKlasse), "vorher") << c.klasse;
        EXPECT_EQ(cap(S::Caption::Lkisname), "MUSTER") << c.klasse;
    }
}

// The case number is compared trimmed on both sides whatever the trim settings; a row taken over is
// no open case.
TEST_P(InPatLookup, Hl7LookupFindsThePaddedCaseAndSkipsATakenOverOne)
{
    inpat(QStringLiteral("  B7"), QStringLiteral("L1"));
    inpat(QStringLiteral("  B8"), QStringLiteral("L2"), {{"StatusUebernahme", QStringLiteral("  1")}});
    frmPateinneux1& s = open();
    for (const int noDbTrim : {0, 1}) {
        setSetting(QStringLiteral("NODBTRIM"), noDbTrim);
        s.setCaption(S::Caption::Lkislic, QString());
        Module7::get_from_HL7(QString(), QStringLiteral("B7"), db());
        EXPECT_EQ(cap(S::Caption::Lkislic), "L1") << noDbTrim;
        s.setCaption(S::Caption::Lkislic, QString());
        Module7::get_from_HL7(QString(), QStringLiteral("B8"), db());
        EXPECT_EQ(cap(S::Caption::Lkislic), "") << noDbTrim;
    }
}

// A case moved from X1 to Y1 (a merge or move of the hospital system): the feed retires the case's
// older rows, so every lookup gives Y1; rows of one case carrying two numbers give nobody, naming both.
TEST_P(InPatLookup, AMovedCaseIsItsPresentPatientOrNobody)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    const auto feed = [&](const QString& lic, const QString& name) {
        CInPat r;
        r.MAC = QStringLiteral("A100");
        r.LIC = lic;
        r.Name = name;
        r.vorname = QStringLiteral("Anna");
        r.GebDatTTMMJJJJ = QStringLiteral("01.02.1960");
        CDBInPat gw;
        gw.Insert(r, db());
    };
    feed(QStringLiteral("X1"), QStringLiteral("Alt"));
    feed(QStringLiteral("Y1"), QStringLiteral("Neu"));
    EXPECT_EQ(count("InPat", "Aktiv = -1"), 1);
    frmPateinneux1& s = open();
    Module7::get_from_SAP(QString(), QStringLiteral("A100"), db());
    EXPECT_EQ(cap(S::Caption::Lkislic), "Y1");
    s.setCaption(S::Caption::Lkislic, QString());
    Module7::get_from_HL7(QString(), QStringLiteral("A100"), db());
    EXPECT_EQ(cap(S::Caption::Lkislic), "Y1");
    EXPECT_EQ(person::caseOf(db(), QStringLiteral(" A100 ")).lic, "Y1");
    // The case-number check compares with Y1's name alone.
    EXPECT_TRUE(Module7::GetPatinfo4AZ(QStringLiteral("A100"), QStringLiteral("Neu"), QStringLiteral("Anna"),
                                       QStringLiteral("01.02.1960"), QString(), QString(), db()));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('\n').toStdString();

    // Two active rows of the case with two numbers (written before the feed retired by case): nobody.
    inpat(QStringLiteral("A200"), QStringLiteral("X1"));
    inpat(QStringLiteral("A200"), QStringLiteral("Y1"));
    const QString both = QStringLiteral("Der KIS-Fall A200 ist mehreren KIS-Patienten zugeordnet (Y1, X1): er wird keinem Patienten "
                                        "zugeordnet.");
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("A200")).text, both);
    s.setCaption(S::Caption::Lkislic, QString());
    platform::script::clearShown();
    Module7::get_from_SAP(QString(), QStringLiteral("A200"), db());
    EXPECT_EQ(cap(S::Caption::Lkislic), "");
    EXPECT_EQ(prompts(), QStringList{both});
    platform::script::clearShown();
    EXPECT_FALSE(Module7::GetPatinfo4AZ(QStringLiteral("A200"), QStringLiteral("Muster"), QStringLiteral("Anna"),
                                        QStringLiteral("01.02.1960"), QStringLiteral("W"), QString(), db()));
    EXPECT_EQ(prompts(), QStringList{both});
}

// The feed's case and number in lower case are the ones the panel shows in upper case: a newer
// message in either spelling retires the older rows, so the case stays one patient's, current or
// retired, and the HL7 road finds the case typed as the panel shows it.
TEST_P(InPatLookup, ACaseInAnotherSpellingIsOneCase)
{
    const auto feed = [&](const char* mac, const char* lic) {
        CInPat r;
        r.MAC = QString::fromLatin1(mac);
        r.LIC = QString::fromLatin1(lic);
        r.Name = QStringLiteral("Muster");
        CDBInPat gw;
        gw.Insert(r, db());
        ASSERT_EQ(gw.ErrorNumber(), 0);
    };
    feed("az7", "ab12");
    feed("AZ7 ", "x1");
    EXPECT_EQ(count("InPat", "Aktiv = -1"), 1);
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("aZ7")).owner(), "x1");
    feed("az8", "X1");  // the patient's newer case retires AZ7
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ7")).kind, person::Case::Kind::Retired);
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("AZ7")).owner(), "x1");
    open();
    Module7::get_from_HL7(QString(), QStringLiteral("AZ8"), db());
    EXPECT_EQ(cap(S::Caption::Lkislic), "X1");
}

// Whose case it is and who she is change only as the feed's message says: a raw write in a unit of
// work, on this workstation or another, is refused; the feed's next message moves the case.
TEST_P(InPatLookup, TheFeedsRowsChangeOnlyAsItsMessageSays)
{
    const auto feed = [](db::Database& on, const char* lic) {
        CInPat r;
        r.MAC = QStringLiteral("A1");
        r.LIC = QString::fromLatin1(lic);
        r.Name = QStringLiteral("Muster");
        CDBInPat gw;
        gw.Insert(r, on);
        EXPECT_EQ(gw.ErrorNumber(), 0) << gw.ErrorText().toStdString();
    };
    feed(db(), "X1");
    endFixtureSetUp();
    db::Database other = openAnother();
    const std::pair<const char*, const char*> writes[] = {
        {"case moved", "UPDATE InPat SET LIC = 'L2' WHERE MAC = 'A1'"},
        {"name changed", "UPDATE InPat SET Name = 'Anders' WHERE MAC = 'A1'"},
        {"retired", "UPDATE InPat SET aktiv = 0 WHERE MAC = 'A1'"},
        {"deleted", "DELETE FROM InPat WHERE MAC = 'A1'"},
        {"another row", "INSERT INTO InPat (IntPatPK, MAC, LIC, Name, aktiv) VALUES ('9', 'A2', 'X1', 'Muster', -1)"},
    };
    for (const auto& [name, sql] : writes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inUnit(db(), [&] { db().execute(QString::fromLatin1(sql)); }), err::UngrantedWrite);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(sql)); }), err::UngrantedWrite);
    }
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("A1")).owner(), "X1");
    feed(other, "Y1");
    EXPECT_EQ(person::caseOf(db(), QStringLiteral("A1")).owner(), "Y1");
    EXPECT_EQ(count("InPat", "Aktiv = -1"), 1);
    other.close();
}

// Two feeds storing messages of one case at once: one current row of the case stands, every
// message is stored or its failure kept for the feed's error protocol.
TEST_P(InPatLookup, TwoFeedsStoringOneCaseAtOnceLeaveOneCurrentRow)
{
    constexpr int kEach = 15;
    std::atomic<int> failed{0};
    const auto feed = [&](const QString& lic) {
        db::Database own = openAnother();
        for (int i = 0; i < kEach; ++i) {
            CInPat r;
            r.MAC = QStringLiteral("R100");
            r.LIC = lic;
            r.Name = QStringLiteral("Muster");
            CDBInPat gw;
            gw.Insert(r, own);
            if (gw.ErrorNumber() != 0) ++failed;
        }
        own.close();
    };
    std::thread a(feed, QStringLiteral("X1")), b(feed, QStringLiteral("Y1"));
    a.join();
    b.join();
    EXPECT_EQ(count("InPat", "TRIM(MAC) = 'R100' AND Aktiv = -1"), 1);
    EXPECT_EQ(count("InPat", "TRIM(MAC) = 'R100'"), 2 * kEach - failed);
}

TEST_P(InPatLookup, Hl7AlternativeSearchFindsThePatientThroughAReplacedRowsLic)
{
    // The case's only row is replaced; an open row of another case carries the same LIC.
    inpat(QStringLiteral("C1"), QStringLiteral(" L77"), {{"Aktiv", 0}});
    inpat(QStringLiteral("C2"), QStringLiteral("L77"), {{"Name", QStringLiteral("Neu")}});
    frmPateinneux1& s = open();
    Module7::get_from_HL7(QString(), QStringLiteral("C1"), db());
    EXPECT_EQ(cap(S::Caption::Lkisname), "") << "alternative search off";
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "SQL abgesetzt");

    setSetting(QStringLiteral("GETHL7_ALTERNATIVE_AZ"), 1);
    Module7::get_from_HL7(QString(), QStringLiteral("C1"), db());
    EXPECT_EQ(cap(S::Caption::Lkisname), "NEU");
    EXPECT_EQ(cap(S::Caption::Lkismac20), "C2");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");

    // Without an open row for the LIC the label keeps the alternative search's caption.
    db().execute(QStringLiteral("UPDATE InPat SET StatusUebernahme = '1' WHERE MAC = 'C2'"));
    s.setCaption(S::Caption::Lkisname, QString());
    Module7::get_from_HL7(QString(), QStringLiteral("C1"), db());
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Alternativsuche abgesetzt");
    EXPECT_EQ(cap(S::Caption::Lkisname), "");
}

TEST_P(InPatLookup, LookupReconcilesWithTheMaster)
{
    // A person's road: the feed's row, the lookup from the search, the reconciliation's question.
    master(QStringLiteral("P1"), QStringLiteral("OLD"), QVariant());
    inpat(QStringLiteral("D5"), QStringLiteral("L9"), {{"SVNR", QStringLiteral("1234010260")}});
    setSetting(QStringLiteral("GET_FROM_HL7"), 1);
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::TKisNr, QStringLiteral("D5"));
    // P1 carries another hospital number: another person, told once, offered nothing, whatever is answered.
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbYes);
    s.search();
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts().at(0), "Der LIC vom KIS (L9) und der von Patient P1 (OLD) stimmen NICHT überein: ein anderer Patient, es "
                               "wird nichts übernommen.");
    EXPECT_EQ(count("patstamm", "pnr = 'P1' AND aktiv = -1 AND dvnr1 = 'OLD'"), 1);
    EXPECT_EQ(count("patstamm", "dvnr1 = 'L9'"), 0);
    EXPECT_EQ(cap(S::Caption::LkisMeldung), "Ergebnis erfaßt");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3));
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("LIC"), "OLD");
}

TEST_P(InPatLookup, CaseNumberCheckAsksWithItsFourLines)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    inpat(QStringLiteral("E1"), QStringLiteral("L1"), {{"Name", QStringLiteral("Muster")}, {"SVNR", QStringLiteral("77")}});
    // Only the letter case differs: the first question, No returns false without asking about the sex.
    platform::script::answer(platform::vbNo);
    EXPECT_FALSE(Module7::GetPatinfo4AZ(QStringLiteral(" E1 "), QStringLiteral("MUSTER"), QStringLiteral("Anna"),
                                        QStringLiteral("01.02.1960"), QStringLiteral("M"), QString(), db()));
    ASSERT_EQ(platform::script::shown().size(), 1);
    const platform::ShownDialog& d = platform::script::shown().first();
    EXPECT_EQ(d.prompt, "Patientendaten Hemora zu KIS sind unterschiedlich !! \rHemora: MUSTER Anna 01.02.1960 M \r"
                        "KIS: Muster Anna 01.02.1960 W 77\rsoll die AZ gespeichert werden ?");
    EXPECT_EQ(d.title, "Hemora-Vidierung");
    // The question defaults to No: storing another person's case must be chosen.
    EXPECT_EQ(d.buttons, platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2);

    // Trailing blanks alone are no difference; Yes to nothing, then the sex question.
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    EXPECT_TRUE(Module7::GetPatinfo4AZ(QStringLiteral("E1"), QStringLiteral("Muster  "), QStringLiteral("Anna"),
                                       QStringLiteral("01.02.1960"), QStringLiteral("M"), QString(), db()));
    EXPECT_EQ(prompts(), QStringList{"Geschlecht Hemora zu KIS ist unterschiedlich !! \rHemora: Muster   Anna 01.02.1960 M \r"
                                     "KIS: Muster Anna 01.02.1960 W 77\rsoll die AZ gespeichert werden ?"});

    // Without a row: asked with nothing but blanks after "KIS: "; Yes returns true; two empty sexes
    // are never asked about.
    platform::script::clearShown();
    platform::script::answer(platform::vbYes);
    EXPECT_TRUE(Module7::GetPatinfo4AZ(QStringLiteral("NONE"), QStringLiteral("A"), QString(), QString(), QString(),
                                       QString(), db()));
    EXPECT_EQ(prompts(), QStringList{"Patientendaten Hemora zu KIS sind unterschiedlich !! \rHemora: A    \rKIS:     \r"
                                     "soll die AZ gespeichert werden ?"});
    platform::script::clearShown();
    EXPECT_TRUE(Module7::GetPatinfo4AZ(QStringLiteral("NONE"), QString(), QString(), QString(), QString(), QString(), db()));
    EXPECT_TRUE(prompts().isEmpty());

    // Two rows: the newest alone is the case; its NULL surname is no name of the older row.
    inpat(QStringLiteral("E2"), QStringLiteral("L1"), {{"Name", QStringLiteral("Erster")}});
    inpat(QStringLiteral("E2"), QStringLiteral("L1"), {{"Name", QVariant()}, {"Vorname", QStringLiteral("Zweite")}});
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    EXPECT_FALSE(Module7::GetPatinfo4AZ(QStringLiteral("E2"), QStringLiteral("Erster"), QStringLiteral("Zweite"),
                                        QStringLiteral("01.02.1960"), QStringLiteral("W"), QString(), db()));
    EXPECT_EQ(prompts().size(), 1);
}

HEMORA_DB_TEST_SUITE(InPatLookup);

}  // namespace
}  // namespace hemora::test
