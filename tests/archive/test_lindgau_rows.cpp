// The detail rows of the association's archive finding, as tables of small fixtures: the Rhesus
// remark and the first test-area number, the antibody, screening and remark rows, the blood-group
// readings, the admissions and the header rows.
#include "LindgauReportFixture.h"
#include "support/AfterStatement.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace hemora::test {
namespace {

// Each test stores a patient's findings, lets build() run the report over them and compares the
// detail rows left in the database as text joined with '|'. A row reads LFDNR, AUFNAHME, BEREICH1,
// BEREICH2, BEREICH3, WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN and HMRAUFNAHMEDATUM, so field 3 is
// the area and field 6 the value. The row numbers are part of the expectations: a row too many or
// too few shifts the numbers after it. build() empties the document tables but not the findings,
// so a test with several cases clears those itself.
class LindgauRows : public LindgauReport {
protected:
    void SetUp() override
    {
        // A skip raised in the base SetUp returns from that function only, so this one has to ask
        // IsSkipped() before it goes on to settings and inserts.
        LindgauReport::SetUp();
        if (IsSkipped()) return;
        set("NO_BEFUND_DRUCK", 1);  // the rows are what these tests look at
        // The expected rows repeat this user: code 7 as WEREIN of the open-test rows, and A77,
        // Berger and Eva in the Arzt rows. The title is null, which leaves the fourth Arzt row
        // without a value.
        user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    }
    // P1 in admission 0001 with `n` negative screenings, one a day from 1 March 2024.
    void screenedPatient(int n)
    {
        patient(QStringLiteral("P1"), QStringLiteral("0 +"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant());
        // The day is one digit behind a fixed 0, so n may be 1 to 9: i = 3 gives key S3 and
        // 2024.03.03, while 10 would give 2024.03.010, which is no date.
        for (int i = 1; i <= n; ++i)
            screening(QByteArray("S").append(QByteArray::number(i)).constData(), "0001", QStringLiteral("NEGATIV"),
                      QStringLiteral("2024.03.0%1").arg(i));
    }
    // A plain print-only run (no case number unless the test gives one: no archive query).
    QStringList build(const QString& pnr, const QString& auf, short vorschau = 0, short duplikat = 0)
    {
        // Emptied first so that details() finds this run's rows alone and one test may build
        // several times.
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        QString aufnahme = auf;
        run(pnr, aufnahme, 3, duplikat, QString(), 0, vorschau, 0);
        return details();
    }
    // Rows of an area as "LFDNR|AUFNAHME|WERT|DRUCK_J_N|WANNEIN".
    QStringList area(const QStringList& rows, const char* bereich2)
    {
        QStringList out;
        for (const QString& r : rows) {
            // The split counts on values without a '|', since one inside a value would push the
            // later fields along. value() gives an empty string past the end, so a row that is too
            // short does not match.
            const QStringList f = r.split(QLatin1Char('|'));
            // Only field 3 is compared, so an area name used under two BEREICH1 values gives both
            // rows: BGR finds the readings' rows and the result row of Analysenergebnisse_BGR.
            if (f.value(3) == QLatin1String(bereich2))
                out << QStringList{f.value(0), f.value(1), f.value(6), f.value(7), f.value(8)}.join(QLatin1Char('|'));
        }
        return out;
    }
    // The defaults make an ordinary result: entered by user 5, with a null codevi and so not held
    // back.
    void screening(const char* key, const char* auf, const QVariant& erg, const QVariant& wannein, const QVariant& werein = 5,
                   const QVariant& codevi = QVariant(), const char* pnr = "P1")
    {
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "codevi", "aktiv"},
            {QString::fromLatin1(key), QString::fromLatin1(pnr), QString::fromLatin1(auf), erg, wannein, werein, codevi, -1});
    }
    // Unlike screening(), this writes for P1 only and keeps the entering user in the column code.
    // A verdacht of -1 with a null befund is a suspicion without a text.
    void antibody(const char* key, const char* auf, const QVariant& befund, const QVariant& wannein, int verdacht = 0,
                  const QVariant& code = 7, const QVariant& codevi = QVariant())
    {
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "befund", "code", "wannein", "codevi", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), verdacht, befund, code, wannein, codevi, -1});
    }
};

// Two inputs decide on the remark: the formula in the patient's blood group and, with RHPOSNEG 1,
// the marker, which then goes before the formula. So marker 0 suppresses the remark for CcDuee,
// although that formula brings it on its own. The numbers in the case comments are those of the
// rules.
TEST_P(LindgauRows, RhesusRemarkRulesAndTheFirstTestAreaNumber)
{
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant());
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("A -"), QVariant(), QVariant());
    screening("S1", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"));
    struct Case {
        const char* bgr;
        QVariant marker;  // patstamm.RHPosNeg
        // With keineSpender 1 the remark that a marker of -1 would bring is left out; with 0 the
        // same patient gets it. The formula cases run with 1 as well and still get theirs.
        short rhposneg, keineSpender;
        bool remark;
    } cases[] = {
        {"A -CcDuee", QVariant(), 0, 1, true},    // 6: "Du"
        {"A +CcDuee", QVariant(), 0, 1, false},   // 2: positive, even with "Du"
        {"A -ccDwee", QVariant(), 0, 1, true},    // 7
        {"A -ccD6ee", QVariant(), 0, 1, true},    // 8
        {"A -ccDpee", QVariant(), 0, 1, true},    // 9
        {"A -ccddee", QVariant(), 0, 1, false},   // 10
        {"A -ccduee", QVariant(), 0, 1, false},   // comparisons are exact
        {"A -ccddee", -1, 1, 1, false},           // 3 before 5
        {"A -ccddee", -1, 1, 0, true},            // 5
        {"A -CcDuee", 0, 1, 0, false},            // 4: marker "0"
        {"A -ccddee", 1, 1, 0, true},             // "1" reads as "-1"
        {"A -ccddee", -1, 0, 0, false},           // the marker counts only with RHPOSNEG 1
    };
    for (const Case& c : cases) {
        // Only the master row changes from case to case. Admission, reading and screening stay, so
        // a different row number can come only from the remark.
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        patient(QStringLiteral("P1"), QString::fromLatin1(c.bgr), c.marker);
        set("RHPOSNEG", c.rhposneg);
        set("RHPOSNEG_KEINE_SPENDER_ANMERKUNG", c.keineSpender);
        const QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0001"));
        const QString what = QString::fromLatin1(c.bgr) + QLatin1Char(' ') + c.marker.toString() + QLatin1Char(' ') + QString::number(c.rhposneg) +
                             QString::number(c.keineSpender);
        const QString remark = QStringLiteral("1|0000|Analysenergebnisse_BGR|Anmerkung||Anmerkung|Als Spender Rhesus POSITIV  -  Als "
                                              "Empfänger Rhesus NEGATIV|J||0|2024.03.01");
        // contains() compares the whole row: the remark has to be row 1, under admission 0000,
        // with WEREIN 0 and no time of its own.
        EXPECT_EQ(rows.contains(remark), c.remark) << what.toStdString();
        // The remark costs two numbers, not one: the first screening stands at 4 with it and at 2
        // without it.
        EXPECT_EQ(area(rows, "AK-Suchtest"), QStringList{c.remark ? "4|0001|NEGATIV|J|2024.03.01" : "2|0001|NEGATIV|J|2024.03.01"})
            << what.toStdString();
    }
}

// Findings are spread over three admissions so that the numbers show the order of the areas:
// antibody and remark go admission by admission (2, 4, 6, 8), and the screening follows after them
// at 10, although its admission 0002 lies before 0003.
TEST_P(LindgauRows, AntibodyScreeningAndRemarkRows)
{
    patient(QStringLiteral("P1"), QStringLiteral("0 +"));
    for (const char* a : {"0001", "0002", "0003"}) {
        admission(QStringLiteral("P1"), QString::fromLatin1(a), QVariant());
        reading(QStringLiteral("P1"), QString::fromLatin1(a), QStringLiteral("0 +"), QVariant(), QVariant());
    }
    // The blanks round the text are cut in the row, while the time stays as stored, with no space
    // between date and hour.
    antibody("A1", "0001", QStringLiteral(" Anti-K "), QStringLiteral("2024.03.0108:00:00"));
    antibody("A3", "0003", QStringLiteral("Anti-E"), QStringLiteral("2024.03.03"), 0, 7, -10);
    // The row's date comes from the end of the key, 05.03.2019 turned to 2019.03.05. The two keys
    // of admission 0001 differ in the number before the date, 000002 here and 000001 below, and
    // only the lower one, "erste", gets a row.
    row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
        {QStringLiteral("P1000100000205.03.2019"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("zweite  "), -1});
    row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
        {QStringLiteral("P1000100000105.03.2019"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("erste  "), -1});
    // This key has its date with the year first, which is kept as 2019.03.07. The remark is empty
    // and still makes a row, number 8.
    row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
        {QStringLiteral("P100030000012019.03.07"), QStringLiteral("P1"), QStringLiteral("0003"), QStringLiteral(""), -1});
    screening("S2", "0002", QStringLiteral("positiv"), QStringLiteral("2024.03.0210:00:00"), 4, -777);

    // Ordinary run: every admission; codevi -10 / -777 are held back ("V", settled later).
    QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0003"));
    EXPECT_EQ(area(rows, "Antikoerper"), (QStringList{"2|0001|Anti-K|N|2024.03.0108:00:00", "6|0003|Anti-E|N|2024.03.03"}));
    EXPECT_EQ(area(rows, "Anmerkung"), (QStringList{"4|0001|erste|J|2019.03.05", "8|0003||J|2019.03.07"}));
    EXPECT_EQ(area(rows, "AK-Suchtest"), QStringList{"10|0002|positiv|J|2024.03.0210:00:00"});

    // Preview for 0002: only 0001 and 0002, every result counts as validated.
    rows = build(QStringLiteral("P1"), QStringLiteral("0002"), -1);
    EXPECT_EQ(area(rows, "Antikoerper"), QStringList{"2|0001|Anti-K|N|2024.03.0108:00:00"});
    // Without admission 0003 the numbers 7 to 10 are not reached: its antibody and remark took 6
    // and 8, so the screening moves from 10 to 6.
    EXPECT_EQ(area(rows, "AK-Suchtest"), QStringList{"6|0002|positiv|J|2024.03.0210:00:00"});
}

// Three findings without a usable result: a suspicion, a text without a time and a blank
// screening. BEFUND_SHOWOPENTEST decides whether they get rows; the suspicion acts on number and
// status even without one.
TEST_P(LindgauRows, OpenTestsAndTheSuspicion)
{
    patient(QStringLiteral("P1"), QStringLiteral("0 +"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant());
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    antibody("A1", "0001", QVariant(), QVariant(), -1);                      // suspicion without text
    antibody("A2", "0001", QStringLiteral("Anti-c"), QVariant());            // text without time
    screening("S1", "0001", QStringLiteral("  "), QStringLiteral("2024.03.01"));
    set("LDGA_AK_AUF_BEFUND_JA", 1);  // keeps the antibody rows printable through the passes

    // Without open-test rows: the suspicion still counts a number and makes the finding "TVID".
    QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0001"));
    EXPECT_TRUE(area(rows, "Antikoerper").isEmpty());
    EXPECT_TRUE(area(rows, "AK-Suchtest").isEmpty());
    EXPECT_EQ(logLines().filter(QStringLiteral("  Status: ")), QStringList{"REPORT P1 0001 Huber PC07  Status: TVID"});
    EXPECT_EQ(rows.first().section(QLatin1Char('|'), 0, 0), "3");  // one higher than without the suspicion

    set("BEFUND_SHOWOPENTEST", 1);
    set("LDGA_AK_AUF_BEFUND_JA", 0);
    QFile::remove(platform::ProgramFile(QStringLiteral("PC07_befu.log")));
    rows = build(QStringLiteral("P1"), QStringLiteral("0001"));
    // The two antibody entries give one open-test row. Its date is the day of the run, 2024.03.05,
    // and so is that of the screening, whose own record says 2024.03.01.
    EXPECT_EQ(area(rows, "Antikoerper"), QStringList{"3|0001|Test ist angefordert|N|2024.03.05"});
    EXPECT_EQ(area(rows, "AK-Suchtest"), QStringList{"5|0001|Test ist angefordert|J|2024.03.05"});
    EXPECT_EQ(rows.filter(QStringLiteral("Test ist angefordert")).first().section(QLatin1Char('|'), 9, 9), "7");  // the user's code
}

// With the hospital code 9563 the entries of user 9999 are left out. Screenings, readings and
// remarks also have entries that must stay, so a filter that drops too much fails as surely as one
// that drops too little.
TEST_P(LindgauRows, MigrationDataAtTheMigrationHospital)
{
    setText("LINDGAU_KHKUERZEL", QStringLiteral("9563"));
    patient(QStringLiteral("P1"), QStringLiteral("0 +"));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant(), QStringLiteral("CHI"), 9999);  // entered by the migration user
    admission(QStringLiteral("P1"), QStringLiteral("0002"), QVariant(), QStringLiteral("CHI"), 3);
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 9999, 6);
    reading(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
    screening("S1", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"), 9999);
    // Same admission and day as S1, only without a user. The filter has to let a null user pass,
    // which a plain "not equal 9999" in SQL would not do.
    screening("S2", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.01"), QVariant());
    antibody("A1", "0001", QStringLiteral("Anti-K"), QStringLiteral("2024.03.01"), 0, 9999);
    // These remarks are judged by the user of their admission: 0001 was entered by 9999 and drops
    // out, 0002 by user 3 and stays. 0009 has no admission to be judged by and stays too.
    row("Dat_An", {"Intpd", "Pnr", "Aufnahme", "Anm1", "aktiv"},
        {QStringLiteral("P1000100000101.03.2024"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("migriert"), -1});
    row("Dat_An", {"Intpd", "Pnr", "Aufnahme", "Anm1", "aktiv"},
        {QStringLiteral("P1000200000102.03.2024"), QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("neu"), -1});
    row("Dat_An", {"Intpd", "Pnr", "Aufnahme", "Anm1", "aktiv"},
        {QStringLiteral("P1000900000103.03.2024"), QStringLiteral("P1"), QStringLiteral("0009"), QStringLiteral("ohne Aufnahme"), -1});

    const QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0002"));
    EXPECT_TRUE(area(rows, "Antikoerper").isEmpty());
    EXPECT_EQ(area(rows, "AK-Suchtest"), QStringList{"2|0001|POSITIV|J|2024.03.01"});  // a screening without WEREIN is read
    EXPECT_EQ(details().filter(QStringLiteral("|POSITIV|")).first().section(QLatin1Char('|'), 9, 9), "0");
    EXPECT_EQ(area(rows, "Anmerkung"), (QStringList{"4|0002|neu|J|2024.03.02", "6|0009|ohne Aufnahme|J|2024.03.03"}));
    // Row 8 is the reading of admission 0002, row 23 the printed result under 0000. The reading of
    // 0001 has no row, since 9999 entered it.
    EXPECT_EQ(area(rows, "BGR"), (QStringList{"8|0002|0|N|2024.03.02", "23|0000|0|J|2024.03.02"}));
}

// A reading is split into up to four rows. Group and sign come from one text, so "0 +" gives 0 and
// +. Formula and Kell get a row only where they hold something, but the sign row comes with the
// group even when it is empty, as for "AB" in admission 0002.
TEST_P(LindgauRows, BloodGroupReadingsAndTheLastReadingTime)
{
    patient(QStringLiteral("P1"), QStringLiteral("AB+"));
    for (const char* a : {"0001", "0002", "0003", "0004"}) admission(QStringLiteral("P1"), QString::fromLatin1(a), QVariant());
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QStringLiteral(" "));
    reading(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("AB"), QStringLiteral("CcDEe"), QStringLiteral("+"));
    // A reading with nothing in it takes no number either: the next one starts at 10, two after
    // row 8, just as 0002 starts at 5, two after row 3.
    reading(QStringLiteral("P1"), QStringLiteral("0003"), QVariant(), QVariant(), QVariant());
    reading(QStringLiteral("P1"), QStringLiteral("0004"), QStringLiteral("AB+"), QStringLiteral("ccDEE"), QStringLiteral("-"), 5, 6, QVariant());
    const QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0004"));
    QStringList readings;
    for (const QString& r : rows)
        if (r.section(QLatin1Char('|'), 2, 2) == QLatin1String("DETAIL_PATBGRA")) readings << r;
    EXPECT_EQ(readings, (QStringList{
                            "2|0001|DETAIL_PATBGRA|BGR|||0|N|2024.03.01|0|2024.03.01",
                            "3|0001|DETAIL_PATBGRA|RHFA|||+|N|2024.03.01|0|2024.03.01",
                            "5|0002|DETAIL_PATBGRA|BGR|||AB|N|2024.03.02|0|2024.03.02",
                            "6|0002|DETAIL_PATBGRA|RHFA||||N|2024.03.02|0|2024.03.02",
                            "7|0002|DETAIL_PATBGRA|RHFO|||CcDEe|N|2024.03.02|0|2024.03.02",
                            "8|0002|DETAIL_PATBGRA|KELL|||+|N|2024.03.02|0|2024.03.02",
                            "10|0004|DETAIL_PATBGRA|BGR|||AB|N|2024.03.04|0|2024.03.04",
                            "11|0004|DETAIL_PATBGRA|RHFA|||+|N|2024.03.04|0|2024.03.04",
                            "12|0004|DETAIL_PATBGRA|RHFO|||ccDEE|N|2024.03.04|0|2024.03.04",
                            "13|0004|DETAIL_PATBGRA|KELL|||-|N|2024.03.04|0|2024.03.04",
                        }))
        << rows.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LindgauRows, AdmissionAndHeaderRows)
{
    // A ward that is known but has no account. For the admission it looks like an unknown ward, an
    // empty value in both cases; only the pair under 0000 tells them apart, with "---" against
    // nothing.
    row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("INT"), QVariant(), QStringLiteral(" Intensiv "), -1});
    struct Case {
        const char* name;
        const char* bgr;
        const char* station;
        // With 1, dwText takes the place of "D." in the formula: CcD.ee and "weak" give "Cc weak
        // ee". A blank text changes nothing, nor does a formula with dd, and a single character
        // ends up with two spaces before it.
        short dwlang;
        QVariant dwText;
        const char* aufnahme;
        QStringList expected;  // WAS/BEREICH2 = WERT of the header rows, and the admission pairs
    } cases[] = {
        {"no konten row", "A +CcDEe", "XYZ", 0, QVariant(), "0001",
         {"AZ:0001=KH1", "STATION:0001=", "BGR=A", "RH-Faktor=+", "RH-Formel=CcDEe", "Arzt=A77", "Arzt=Berger",
          "Arzt=Eva", "Arzt=", "AZ:0000=KH1", "STATION:0000="}},
        {"konten row without konto", "A +CcDEe", "INT", 0, QVariant(), "0001",
         {"AZ:0001=KH1", "STATION:0001=", "BGR=A", "RH-Faktor=+", "RH-Formel=CcDEe", "Arzt=A77", "Arzt=Berger",
          "Arzt=Eva", "Arzt=", "AZ:0000=KH1", "STATION:0000=---"}},
        {"Kell sign and the weak-D text", "A +CcD.ee   +", "XYZ", 1, QStringLiteral("weak"), "0001",
         {"AZ:0001=KH1", "STATION:0001=", "BGR=A", "RH-Faktor=+", "Kell=KELL positiv", "RH-Formel=Cc weak ee",
          "Arzt=A77", "Arzt=Berger", "Arzt=Eva", "Arzt=", "AZ:0000=KH1", "STATION:0000="}},
        {"a one-character weak-D text rewrites twice", "A +CcD.ee", "XYZ", 1, QStringLiteral("X"), "0001",
         {"AZ:0001=KH1", "STATION:0001=", "BGR=A", "RH-Faktor=+", "RH-Formel=Cc  X ee", "Arzt=A77", "Arzt=Berger",
          "Arzt=Eva", "Arzt=", "AZ:0000=KH1", "STATION:0000="}},
        {"dd keeps its formula", "A -ccddee", "XYZ", 1, QStringLiteral("weak"), "0001",
         {"AZ:0001=KH1", "STATION:0001=", "BGR=A", "RH-Faktor=-", "RH-Formel=ccddee", "Arzt=A77", "Arzt=Berger",
          "Arzt=Eva", "Arzt=", "AZ:0000=KH1", "STATION:0000="}},
        {"an empty weak-D text keeps it", "A +CcD.ee", "XYZ", 1, QStringLiteral("  "), "0001",
         {"AZ:0001=KH1", "STATION:0001=", "BGR=A", "RH-Faktor=+", "RH-Formel=CcD.ee", "Arzt=A77", "Arzt=Berger",
          "Arzt=Eva", "Arzt=", "AZ:0000=KH1", "STATION:0000="}},
    };
    for (const Case& c : cases) {
        // Each case stores the same patient and admission again, so these tables are emptied
        // first. The konten row stays for the whole test.
        for (const char* t : {"patstamm", "Patdat", "Pat_stat", "Patbgr_a"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        patient(QStringLiteral("P1"), QString::fromLatin1(c.bgr), QVariant(), c.dwText);
        admission(QStringLiteral("P1"), QString::fromLatin1(c.aufnahme), QStringLiteral("KH1"), QString::fromLatin1(c.station));
        reading(QStringLiteral("P1"), QString::fromLatin1(c.aufnahme), QStringLiteral("A +"), QVariant(), QVariant());
        set("DWLANG", c.dwlang);
        setText("LINDGAU_KHKUERZEL", QString());
        QStringList got;
        for (const QString& r : build(QStringLiteral("P1"), QString::fromLatin1(c.aufnahme))) {
            const QStringList f = r.split(QLatin1Char('|'));
            if (f.value(2) == QLatin1String("Aufnahme"))
                got << f.value(5) + QLatin1Char(':') + f.value(1) + QLatin1Char('=') + f.value(6);
            else if (f.value(2) == QLatin1String("Analysenergebnisse_BGR") && f.value(3) != QLatin1String("Anmerkung"))
                got << f.value(3) + QLatin1Char('=') + f.value(6);
        }
        EXPECT_EQ(got.join(QLatin1Char(',')).toStdString(), c.expected.join(QLatin1Char(',')).toStdString()) << c.name;
    }
}

// Each admission's ward account: its current ward row, the ward trimmed, its account; none for a
// ward without account or an admission without a current ward row (even where an account of the
// empty ward stands). Another patient's ward rows and a former one count
// for nobody.
TEST_P(LindgauRows, EachAdmissionsWardAccount)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    // The ward is stored with a trailing blank and still has to find the account 4711 of CHI.
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH1"), QStringLiteral("CHI "));
    admission(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("KH2"), QStringLiteral("INT"));
    admission(QStringLiteral("P1"), QStringLiteral("0003"), QStringLiteral("KH3"), QStringLiteral("CHI"));
    db().execute(QStringLiteral("UPDATE Pat_stat SET aktiv = 0 WHERE Aufnahme = '0003'"));
    // The only current ward row for 0003 now belongs to p1, which differs from P1 in case alone. A
    // comparison that ignores case would give 0003 the account 4711.
    row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("p10003"), QStringLiteral("p1"), QStringLiteral("0003"),
                                                                      QStringLiteral("CHI"), -1});
    for (const char* a : {"0001", "0002", "0003"})
        reading(QStringLiteral("P1"), QString::fromLatin1(a), QStringLiteral("A +"), QVariant(), QVariant());
    row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("CHI"), QStringLiteral("4711"), QStringLiteral("Chirurgie"), -1});
    row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral(""), QStringLiteral("9999"), QStringLiteral("Ohne"), -1});
    QStringList got;
    for (const QString& r : build(QStringLiteral("P1"), QStringLiteral("0003"))) {
        const QStringList f = r.split(QLatin1Char('|'));
        // The pair under 0000 is left out, as only the admissions' own wards are compared.
        if (f.value(2) == QLatin1String("Aufnahme") && f.value(1) != QLatin1String("0000")) got << f.value(5) + QLatin1Char(':') + f.value(1) + QLatin1Char('=') + f.value(6);
    }
    EXPECT_EQ(got.join(QLatin1Char(',')).toStdString(),
              "AZ:0001=KH1,STATION:0001=4711,AZ:0002=KH2,STATION:0002=,AZ:0003=KH3,STATION:0003=");
}

TEST_P(LindgauRows, AProgressTextAtEveryTenthRowOnly)
{
    screenedPatient(9);
    // The progress texts as the status box is painted with them (the box shown before the run, as
    // a person's earlier run left it on the screen).
    struct Painted : QObject {
        QStringList texts;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            // o is never null, so the comparison also fails while no status box is loaded, and
            // loaded() can be used inside. The same text may be painted several times and is kept
            // once.
            if (e->type() == QEvent::Paint && o == frmBefInfo::loaded()) {
                const QString t = frmBefInfo::loaded()->lInfo()->text();
                if (t.startsWith(QLatin1String("Verarbeite Befunddaten - ")) && !texts.contains(t)) texts << t;
            }
            // false lets the event go on to its widget; true would swallow the painting.
            return false;
        }
    } painted;
    frmBefInfo::load().show();
    QApplication::processEvents();
    qApp->installEventFilter(&painted);
    const QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0001"));
    qApp->removeEventFilter(&painted);
    const QStringList& texts = painted.texts;
    // Every tenth row shows the progress, no other.
    QStringList numbers, tenths;
    // The last two characters are taken as the number, which holds for 10 to 99.
    for (const QString& t : texts) numbers << t.right(2);
    // Taken from the last row's number, not from the count of rows, because numbers are skipped
    // between groups of rows.
    for (int n = 10; n <= rows.last().section(QLatin1Char('|'), 0, 0).toInt(); n += 10) tenths << QString::number(n);
    EXPECT_EQ(numbers.join(QLatin1Char(' ')).toStdString(), tenths.join(QLatin1Char(' ')).toStdString())
        << texts.join(QLatin1Char('\n')).toStdString();
    // With a last number below ten both lists could be empty and equal, so at least two progress
    // texts are demanded.
    EXPECT_GE(tenths.size(), 2);
}

// With the statement trace switched on every detail row's insert is in it, whether a row went alone,
// with a short stretch in one statement or with a long stretch in its unit.
int gDetailInserts = 0;

// The detail inserts are counted twice, in the statement watcher and in the trace file, and the
// sums compared. No number is fixed, so the rows may be grouped into statements in another way as
// long as each statement has its line.
TEST_P(LindgauRows, TheStatementTraceListsEveryDetailInsert)
{
    screenedPatient(3);
    const QString trace = platform::ProgramFile(QStringLiteral("log_idu.txt"));
    QFile::remove(trace);
    gDetailInserts = 0;
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        // This watcher takes the place of the fixture's, so it calls that one to keep it working.
        // The lambda captures nothing, hence the global counter.
        test::fixtureStatementWatcher()(db, sql);
        if (sql.startsWith(QLatin1String("INSERT INTO LINDGAUBefundDetail"))) ++gDetailInserts;
    });
    const int was = gIduTrace;
    gIduTrace = 1;
    const QStringList rows = build(QStringLiteral("P1"), QStringLiteral("0001"));
    // Trace switch and watcher are put back before the first assertion, since a failing ASSERT
    // leaves the test at once and would carry both into later tests.
    gIduTrace = was;
    db::setStatementWatcher(test::fixtureStatementWatcher());
    ASSERT_FALSE(rows.isEmpty());
    // Without this a run that wrote nothing would pass as 0 equal to 0.
    ASSERT_GT(gDetailInserts, 0);
    QFile f(trace);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray lines = f.readAll();
    EXPECT_TRUE(lines.contains("INSERT INTO LINDGAUBefundHeader")) << lines.toStdString();
    int traced = 0;
    for (const QByteArray& line : lines.split('\n'))
        if (line.startsWith("INSERT INTO LINDGAUBefundDetail")) ++traced;
    EXPECT_EQ(traced, gDetailInserts) << lines.toStdString();
}

HEMORA_DB_TEST_SUITE(LindgauRows);

}  // namespace
}  // namespace hemora::test
