// The crossmatch findings: the single finding, its duplicate rebuilt from the stored result, the
// archive copies with their PDFs and the collective finding of a series, printed through the
// engine on recording printers; the values are read from the filled report, the rows from the
// database.
#include "support/Released.h"
#include "UnitDocsFixture.h"

#include "reports/FrmReport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>

using namespace hemora;
using namespace hemora::test;

namespace {

// ---- crossmatch findings --------------------------------------------------------------------

struct Finding : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this check keeps the
        // seeding below from running on in a skipped test.
        if (IsSkipped()) return;
        // The apostrophe in the surname is there on purpose: it has to survive the SQL of the
        // lookups, the filled field and the PDF text. The fields checked below hold this stored
        // name, not the "x" that labels() carries.
        patient(QStringLiteral("P1"), QStringLiteral("A +"), QStringLiteral("O'Neill"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QString(), QString(), QStringLiteral("CHI"));
        // The ward CHI ties the rows together: the admission lies on CHI, and this row gives CHI
        // the account 4711 that the findings are expected to show.
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
        product(QStringLiteral("EK"), -1);
    }
    // The caller's values go by position: unit, patient number, product, admission, expiry, unit's
    // blood group, surname, first name, birth date, patient's blood group, sex, product name,
    // ward, account, verdict. Changing the order here shifts every field of the printed finding.
    static QStringList labels()
    {
        // Unit and patient number carry blanks because the fields must come out trimmed, "K1  " as
        // "K1". The "x" entries sit where the patient's stored name and group have to win, so an
        // "x" in a checked field shows that the caller's copy was printed.
        return {"K1  ", " P1 ", "EK", "0001", "31.12.2024", "A +", "x", "x", "07.03.1950", "x", "W", "Erys", "CHI", "4711", "VERTRÄGLICH"};
    }
};

TEST_P(Finding, FindingLinesAndSwitches)
{
    struct Case {
        short count;
        int lines;  // lines the caller holds
        QStringList zustext;  // Zustext1..6 as filled; "tpl" keeps the template's text
        bool error;
    };
    const QString none = QStringLiteral("tpl");
    // The count decides how many lines are taken, not the length of the list: 0 of 8 lines fills
    // nothing. Six lines are the most this finding reads, so a count of 9 with 6 lines still
    // succeeds, while a count of 5 with 3 lines reaches for the missing fourth and ends in the
    // error dialog.
    const std::vector<Case> cases = {
        {0, 8, {none, none, none, none, none, none}, false},
        {3, 8, {"L1", "L2", "L3", none, none, none}, false},
        {8, 8, {"L1", "L2", "L3", "L4", "L5", "L6"}, false},
        {9, 6, {"L1", "L2", "L3", "L4", "L5", "L6"}, false},
        {5, 3, {}, true},
    };
    setInt("KT_BEFUND_ANZAHL", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        QStringList lines;
        for (int i = 1; i <= c.lines; ++i) lines << QStringLiteral("L%1").arg(i);
        clearJobs();
        // The answer has to be scripted before the call, because the error dialog comes up inside
        // it.
        if (c.error) ErrDesk::instance().scriptChoices({2});
        hemora::test::released([&](const hemora::Released& r) { HMLOCREP_1::kt_einzelbef_druck(r, labels(), lines, c.count, db()); });
        if (c.error) {
            EXPECT_TRUE(recorder->jobs().isEmpty());
            continue;
        }
        // This has to be an ASSERT: the next lines take the last job and the last filled report,
        // and taking the last element of an empty list is not allowed.
        ASSERT_EQ(documents(), QStringList{"KONSBEF.rpt"});
        EXPECT_EQ(recorder->jobs().last().copies, 2);
        const Fields f = last(QStringLiteral("KONSBEF.rpt"));
        QStringList got;
        for (int i = 1; i <= 6; ++i) {
            const QString key = QStringLiteral("Zustext%1").arg(i);
            got << f.value(key);
        }
        EXPECT_EQ(got, c.zustext);
        EXPECT_EQ(f.value("BKnr"), QStringLiteral("K1"));
        EXPECT_EQ(f.value("PatName"), QStringLiteral("O'Neill"));
        EXPECT_EQ(f.value("vertr"), QStringLiteral("VERTRÄGLICH"));
        EXPECT_EQ(f.value("PatKonto"), QStringLiteral("4711"));
    }
    // The PDF prints the name with its apostrophe.
    hemora::test::released([&](const hemora::Released& r) { HMLOCREP_1::kt_einzelbef_druck(r, labels(), {}, 0, db()); });
    // The jobs were not cleared since the loop, so the list still holds the job of its last
    // printing case; last() is the one just printed.
    const QString printed = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(printed.contains(QStringLiteral("O'Neill")));
    // The template itself carries the text "DUPLIKAT" in this field, so an original finding has to
    // overwrite it with an empty value; leaving the field alone would mark each original as a
    // copy.
    EXPECT_FALSE(printed.contains(QStringLiteral("DUPLIKAT"))) << "the template's copy marker is emptied";

    setInt("NO_KREUZTEST_DRUCK", 1);
    clearJobs();
    hemora::test::released([&](const hemora::Released& r) { HMLOCREP_1::kt_einzelbef_druck(r, labels(), {}, 0, db()); });
    EXPECT_TRUE(recorder->jobs().isEmpty());
}

TEST_P(Finding, UnitCrossmatchedElsewhere)
{
    // The setting is compared with 1 and is not a plain yes or no: 2 prints as little as 0 does.
    // Both calls run before the single check, so a job from either one fails it.
    for (short v : {0, 2}) {
        setInt("KONSBEF_FK_JA", v);
        hemora::test::released([&](const hemora::Released& r) { HMLOCREP_1::PrintKonsBefFK(r, labels(), db()); });
    }
    EXPECT_TRUE(recorder->jobs().isEmpty());
    setInt("KONSBEF_FK_JA", 1);
    QStringList l = labels();
    l[1] = QStringLiteral("P1");
    hemora::test::released([&](const hemora::Released& r) { HMLOCREP_1::PrintKonsBefFK(r, l, db()); });
    ASSERT_EQ(documents(), QStringList{"KONSBEF_FK.rpt"});
    const Fields f = last(QStringLiteral("KONSBEF_FK.rpt"));
    EXPECT_EQ(f.value("PatStat"), QStringLiteral("CHI"));
    EXPECT_EQ(f.value("PatKonto"), QStringLiteral("4711"));
    // The product name comes from the product's row here; the label passed "Erys". The archive
    // copies further down do the opposite and print the caller's "Erys".
    EXPECT_EQ(f.value("BartBez"), QStringLiteral("Erythrozyten EK"));
    EXPECT_EQ(f.value("PatGeschl"), QStringLiteral("W"));
}

// Another workstation corrects P1's name, birth date, sex and group; a document shows her so.
void correctPatientElsewhere(db::Database other)
{
    // The birth date is stored twice, day first in gdat and year first in gebdat, and both have to
    // change together. The findings checked with this helper print the day-first form, while the
    // duplicate prints the year-first one.
    other.execute(QStringLiteral("UPDATE patstamm SET name = 'Brenner', vorname = 'Berta', gdat = '08.04.1961', gebdat = '1961.04.08', "
                                 "geschlecht = 'M', bgr = 'B -' WHERE pnr = 'P1' AND aktiv = -1"));
}
// The values match the UPDATE above one for one, so the two functions have to be changed together.
// The form name goes into the trace because callers run this for several documents in a loop.
void expectCorrectedPatient(const Fields& f, const char* form)
{
    SCOPED_TRACE(form);
    EXPECT_EQ(f.value("PatName"), QStringLiteral("Brenner"));
    EXPECT_EQ(f.value("PatVorname"), QStringLiteral("Berta"));
    EXPECT_EQ(f.value("PatGebDat"), QStringLiteral("08.04.1961"));
    EXPECT_EQ(f.value("PatGeschl"), QStringLiteral("M"));
    EXPECT_EQ(f.value("PatBgr"), QStringLiteral("B -"));
}

// The screen's or list's copy of the patient went stale: another workstation corrected her name,
// birth date, sex and group since. The crossmatch findings show her as stored.
TEST_P(Finding, APatientCorrectedElsewhereShowsAsStored)
{
    correctPatientElsewhere(openAnother());
    // The stale copy holds plausible old values instead of "x": surname at 6, first name at 7,
    // group at 9. Birth date and sex are already the old ones in labels(). Each of the five
    // therefore differs from the corrected row, and a field taken from the caller shows up as a
    // failure.
    QStringList stale = labels();
    stale[1] = QStringLiteral("P1");
    stale[6] = QStringLiteral("O'Neill");
    stale[7] = QStringLiteral("Anna");
    stale[9] = QStringLiteral("A +");
    setInt("KONSBEF_FK_JA", 1);
    hemora::test::released([&](const hemora::Released& r) {
        HMLOCREP_1::kt_einzelbef_druck(r, stale, {}, 0, db());
        HMLOCREP_1::PrintKonsBefFK(r, stale, db());
    });
    // The list is in printing order, so this also fixes that the single finding came out before
    // the one for a unit crossmatched elsewhere.
    ASSERT_EQ(documents(), (QStringList{"KONSBEF.rpt", "KONSBEF_FK.rpt"}));
    for (const char* form : {"KONSBEF.rpt", "KONSBEF_FK.rpt"}) expectCorrectedPatient(last(QString::fromLatin1(form)), form);
}

HEMORA_DB_TEST_SUITE(Finding);

// ---- crossmatch findings after the crossmatch: duplicate, archive copies, collective finding -------

struct FindingCopies : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        // A text of the template's own in the fields these documents may leave unset.
        for (const auto& [file, fields] : {std::pair{"KONSBEF.rpt", QList<QByteArray>{"PATSVNR", "Zustext7"}},
                                           std::pair{"KONSBEFn.rpt", QList<QByteArray>{"Kell"}}}) {
            // Only the test's own copy of the template is patched. A field that is empty in the
            // template looks the same whether the document left it alone or filled it with
            // nothing; with "tpl" in it, an untouched field reads "tpl" and a field filled with
            // nothing reads empty.
            QByteArray t = readFile(tpl.filePath(QString::fromLatin1(file)));
            for (const QByteArray& name : fields)
                t.replace("<formula name=\"" + name + "\"></formula>", "<formula name=\"" + name + "\">tpl</formula>");
            writeFile(tpl.filePath(QString::fromLatin1(file)), t);
        }
        // The last character of the group is the Kell sign, kept apart on the documents: "A
        // +ccddee-" gives the group "A +ccddee" and "KELL -". The blanks around the surname have
        // to be gone from the printed field.
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"), QStringLiteral(" O'Neill "));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QString(), QStringLiteral("CHI"));
        // The account is stored with blanks around it, and the duplicate is expected to print
        // "4711".
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', ' 4711 ', -1)"));
        product(QStringLiteral("EK"), -1);
        // The second product's name begins with the first one's, so a lookup that matched only the
        // start of the name would confuse EK with EKB.
        product(QStringLiteral("EKB"), -1);
    }
    // A stored crossmatch result of the unit for P1's admission 0001.
    void result(const QString& knr, const QString& bart, const QVariant& ok, const QString& anadatum = QStringLiteral("2024.03.04"),
                const QString& pnr = QStringLiteral("P1"))
    {
        // The key is built from patient, unit, product and date, for example "P1K1EK2024.03.04".
        // Two results that differ only in their verdict get the same key, which is why the tests
        // that vary the verdict empty the table first.
        db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, kr_ok, anadatum, aktiv) "
                                    "VALUES (?, ?, '0001', ?, ?, ?, ?, -1)"),
                     {pnr + knr + bart + anadatum, pnr, knr, bart, ok, anadatum});
    }
    void duplicate(const QString& bart = QStringLiteral("EK"), const QString& bgr = QStringLiteral("A +ccddee-"),
                   const QString& abldat = QStringLiteral("2024.12.31"), const QString& pnr = QStringLiteral("P1"))
    {
        // The duplicate is given no database, unlike the other findings: it works on a connection
        // of its own. Rows must therefore be committed before the call, and the tests below check
        // that this connection is closed again.
        HMLOCREP_1::kt_duplikat_druck(bart, pnr, QStringLiteral("0001"), QStringLiteral("K1"), QString(), abldat, bgr);
    }
    // Every connection of the program, the idle ones let go: one the procedure kept open stays listed.
    static QStringList connections()
    {
        db::Database::closeIdleConnections();
        QStringList names = QSqlDatabase::connectionNames();
        // Qt gives the connection names in no fixed order, so they are sorted to let a list taken
        // before a call be compared with one taken after it.
        names.sort();
        return names;
    }
    static QStringList zustext(const Fields& f)
    {
        QStringList got;
        for (int i = 1; i <= 7; ++i) got << f.value(QStringLiteral("Zustext%1").arg(i));
        return got;
    }
};

TEST_P(FindingCopies, DuplicateRebuildsTheFindingFromTheStoredResult)
{
    result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("JA"));
    setInt("KT_BEFUND_ANZAHL", 2);
    duplicate();
    ASSERT_EQ(documents(), QStringList{"KONSBEF.rpt"});
    EXPECT_EQ(recorder->jobs().last().copies, 2);
    const Fields f = last(QStringLiteral("KONSBEF.rpt"));
    // The values come from several places: the verdict and KTDatum from the stored result ("JA",
    // 2024.03.04), the expiry from the argument 2024.12.31 turned round to 31.12.2024, and the
    // unit's group from the argument with its Kell sign split off. PatGebDat stays year first, as
    // stored in gebdat.
    const std::pair<const char*, const char*> expected[] = {
        {"BKnr", "K1"}, {"BPnr", "P1"}, {"BBart", "EK"}, {"BAufnahme", "0001"}, {"BAblDat", "31.12.2024"},
        {"PatName", "O'Neill"}, {"PatVorname", "Anna"}, {"PatGebDat", "1950.03.07"}, {"PatBgr", "A +ccddee-"},
        {"PatGeschl", "W"}, {"BartBez", "Erythrozyten EK"}, {"PatStat", "CHI"}, {"PatKonto", "4711"}, {"vertr", "VERTRÄGLICH"},
        {"BBgr", "A +ccddee"}, {"BKell", "KELL -"}, {"instname", "Klinikum Nord"}, {"abteilung", "Blutdepot"},
        {"HemoraUser", "Dr. Berger"}, {"PATSVNR", "1234"}, {"KTDatum", "04.03.2024"}, {"PATAZ", "AZ1"}, {"duplikat", "DUPLIKAT"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(f.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    const QString text = pdfText(recorder->jobs().last().file);
    for (const char* shown : {"DUPLIKAT", "VERTRÄGLICH", "O'Neill", "Kreuzprobe vom 04.03.2024", "Fall AZ1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown;
    // The messages shown are recorded instead of put on the screen, so an unexpected box would
    // pass unnoticed without this check.
    EXPECT_TRUE(platform::script::shown().isEmpty());

    clearJobs();
    setInt("KT_BEFUND_ANZAHL", 0);
    duplicate();
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(recorder->jobs().last().copies, 1) << "one job with the template's copies";
}

TEST_P(FindingCopies, DuplicateResultTextsBloodGroupsAndDates)
{
    struct Verdict {
        const char* krOk;
        const char* vertr;
    };
    // Stored codes are trimmed before they are translated: " JA " and "OB " give the same texts as
    // they would without blanks. The spaced-out letters belong to the printed text and have to
    // match exactly.
    for (const Verdict& c : std::vector<Verdict>{{"JA", "VERTRÄGLICH"},
                                                 {" JA ", "VERTRÄGLICH"},
                                                 {"NEIN", "U N V E R T R Ä G L I C H"},
                                                 {"OB ", "O H N E    B E F U N D"},
                                                 {"O_KT", "O H N E    KREUZTEST"}}) {
        SCOPED_TRACE(c.krOk);
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        result(QStringLiteral("K1"), QStringLiteral("EK"), QString::fromLatin1(c.krOk));
        clearJobs();
        duplicate();
        // The expected texts are UTF-8 bytes in the source, so the field is turned into UTF-8 for
        // the comparison; read as Latin-1 the umlaut in "VERTRÄGLICH" would come out as two
        // characters.
        EXPECT_EQ(last(QStringLiteral("KONSBEF.rpt")).value("vertr").toUtf8(), QByteArray(c.vertr));
    }

    struct Group {
        const char* bgr;
        const char* bbgr;
        const char* bkell;
    };
    // The first nine characters are the group and the tenth is the Kell sign: "A +CcD.ee-" has ten
    // and splits into "A +CcD.ee" and "KELL -". With nine characters or none there is no sign,
    // BKell is not filled and the template's "tpl" stays.
    for (const Group& c : std::vector<Group>{{"A +CcD.ee-", "A +CcD.ee", "KELL -"},
                                             {"A +CcD.ee+", "A +CcD.ee", "KELL +"},
                                             {"A +CcD.ee", "A +CcD.ee", "tpl"},
                                             {"", "", "tpl"}}) {
        SCOPED_TRACE(c.bgr);
        clearJobs();
        duplicate(QStringLiteral("EK"), QString::fromLatin1(c.bgr));
        const Fields f = last(QStringLiteral("KONSBEF.rpt"));
        EXPECT_EQ(f.value("BBgr"), QString::fromLatin1(c.bbgr));
        EXPECT_EQ(f.value("BKell"), QString::fromLatin1(c.bkell));
    }

    struct Date {
        const char* stored;
        const char* printed;
    };
    // A year-first date is turned round, a day-first one is left as it is, and an empty one stays
    // empty instead of becoming an error or today's date.
    for (const Date& c : std::vector<Date>{{"2024.03.05", "05.03.2024"}, {"05.03.2024", "05.03.2024"}, {"", ""}}) {
        SCOPED_TRACE(c.stored);
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("JA"), QString::fromLatin1(c.stored));
        clearJobs();
        // The same text goes in as the result's date and as the expiry passed by the caller, so
        // KTDatum and BAblDat each go through the conversion with the same three inputs.
        duplicate(QStringLiteral("EK"), QStringLiteral("A +"), QString::fromLatin1(c.stored));
        const Fields f = last(QStringLiteral("KONSBEF.rpt"));
        EXPECT_EQ(f.value("KTDatum"), QString::fromLatin1(c.printed));
        EXPECT_EQ(f.value("BAblDat"), QString::fromLatin1(c.printed));
    }
}

TEST_P(FindingCopies, DuplicateRemarkLinesWardAndInsuranceNumber)
{
    result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("JA"));
    const QString other = QStringLiteral("tpl");
    struct Case {
        int lines;
        QStringList zustext;
    };
    // Lines that do not exist leave their field untouched, so "tpl" stays there. Nine remarks fill
    // the seven fields and the last two are dropped without an error.
    for (const Case& c : std::vector<Case>{{0, {other, other, other, other, other, other, other}},
                                           {3, {"R1", "R2", "R3", other, other, other, other}},
                                           {9, {"R1", "R2", "R3", "R4", "R5", "R6", "R7"}}}) {
        SCOPED_TRACE(c.lines);
        db().execute(QStringLiteral("DELETE FROM kt_bef_a"));
        for (int i = 1; i <= c.lines; ++i)
            remark(QStringLiteral("P1K1EK2024.03.04%1").arg(i), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"),
                   QStringLiteral("R%1").arg(i));
        // A remark of another crossmatch date is not on this finding.
        remark(QStringLiteral("P1K1EK2024.02.01"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("K1"), QStringLiteral("alt"));
        clearJobs();
        duplicate();
        const Fields f = last(QStringLiteral("KONSBEF.rpt"));
        EXPECT_EQ(zustext(f), c.zustext);
    }

    // No active ward row of the admission: "-" and no account; no insurance number: the template's text.
    db().execute(QStringLiteral("UPDATE pat_stat SET aktiv = 0"));
    // Setting the number to NULL shows the difference from an empty value: the field is not filled
    // at all and keeps the "tpl" patched in by SetUp.
    db().execute(QStringLiteral("UPDATE patstamm SET svnr = NULL"));
    clearJobs();
    duplicate();
    const Fields f = last(QStringLiteral("KONSBEF.rpt"));
    EXPECT_EQ(f.value("PatStat"), QStringLiteral("-"));
    // QString() equals any empty text, and PatKonto was not patched with "tpl". This shows that no
    // account is printed, not whether the field was filled or left alone.
    EXPECT_EQ(f.value("PatKonto"), QString());
    EXPECT_EQ(f.value("PATSVNR"), QStringLiteral("tpl"));
}

// A unit number held under two products carries a result for each: the duplicate of one product
// prints that product's verdict, in whatever order the rows were written.
TEST_P(FindingCopies, DuplicatePrintsTheVerdictOfItsOwnProduct)
{
    // Running both insertion orders matters because a lookup without the product would take
    // whichever row comes first, and would be right by chance in one of them.
    for (bool ekFirst : {true, false}) {
        SCOPED_TRACE(ekFirst);
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        if (ekFirst) result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("NEIN"));
        result(QStringLiteral("K1"), QStringLiteral("EKB  "), QStringLiteral("JA"));
        if (!ekFirst) result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("NEIN"));
        clearJobs();
        duplicate(QStringLiteral("EK"));
        EXPECT_EQ(last(QStringLiteral("KONSBEF.rpt")).value("vertr"), QStringLiteral("U N V E R T R Ä G L I C H"));
        clearJobs();
        // Blanks must not count on either side: the row holds "EKB  " and the caller passes " EKB
        // ".
        duplicate(QStringLiteral(" EKB "));
        EXPECT_EQ(last(QStringLiteral("KONSBEF.rpt")).value("vertr"), QStringLiteral("VERTRÄGLICH"));
    }
    clearJobs();
    // The unit has no result under TK. That ends quietly with neither paper nor message, and must
    // not fall back on the verdict of EK or EKB.
    duplicate(QStringLiteral("TK"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(FindingCopies, DuplicateEarlyEndsCloseItsConnection)
{
    // Each early way out below is compared with this list, so a connection left open on any one of
    // them fails right after the call that leaked it.
    const QStringList before = connections();
    // The message title is the application's name, with a fixed fallback when none is set, so the
    // test holds under either condition.
    const QString title = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Hemora") : QCoreApplication::applicationName();

    // No active patient row: the message, nothing printed.
    duplicate(QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("2024.12.31"), QStringLiteral("P9"));
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().first().prompt, QStringLiteral("Patienten nicht gefunden"));
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbOKOnly);
    EXPECT_EQ(platform::script::shown().first().title, title);
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(connections(), before);

    // No active result: nothing, no message.
    platform::script::clearShown();
    result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("JA"));
    // The result is stored first and then deactivated, so the patient and a matching row both
    // exist and the aktiv flag alone stops the duplicate.
    db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = 0"));
    duplicate();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(connections(), before);

    // A leave chosen in the error dialog.
    db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = -1"));
    // The step is made to fail in the middle of the procedure, after its connection was opened, so
    // leaving through the error dialog has something to close.
    Proc::failStepForTest(QStringLiteral("kt_duplikat_druck"), 6);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    duplicate();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(connections(), before);

    // On the local file another workstation writes at once.
    if (!isServer()) {
        // A read or write left open by the duplicate would still hold the local file here, and
        // this write from a second connection would fail. It changes nothing in effect, since the
        // row is already active.
        db::Database other = openAnother();
        other.transaction([&] { other.execute(QStringLiteral("UPDATE kr_anal SET aktiv = -1")); }, 1);
    }
    // The forced failure was used up by the call before, so the same duplicate now runs through
    // and prints, and the normal end is checked for a leaked connection as well.
    duplicate();
    EXPECT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(connections(), before);
}


struct ArchiveCopies : FindingCopies {
    void SetUp() override
    {
        FindingCopies::SetUp();
        if (IsSkipped()) return;
        // With a copy folder set, the archive copies write their PDF; a blank setting, tried
        // further down, suppresses the file. The fixture's folder is used so that the files can be
        // read back.
        setText("REPORT_COPY", pdfDir.path());
    }
    QString file(const char* name) const { return pdfDir.filePath(QString::fromLatin1(name)); }
    // The two dates are parameters because the date test passes them in several forms. The "x"
    // entries again stand where the stored patient has to win, and "A +" is the unit's group,
    // different from the patient's stored "A +ccddee-".
    static QStringList labels(const QString& labldat = QStringLiteral("31.12.2024"), const QString& gebdat = QStringLiteral("07.03.1950"))
    {
        return {"K1  ", " P1 ", "EK", "0001", labldat, "A +", "x", "x", gebdat, "x", "W", "Erys", "CHI", "4711", "VERTRÄGLICH"};
    }
    static QStringList lines(int n)
    {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QStringLiteral("L%1").arg(i);
        return l;
    }
    void crossmatchCopy(const QString& pdf, const QStringList& l = labels(), const QStringList& text = {}, short count = 0)
    {
        // The case number "AZ9" is passed by the caller, while the admission was stored with
        // "AZ1". The archive copies print "AZ9"; the duplicate, which gets no case number, prints
        // the stored "AZ1".
        HMLOCREP_1::kt_einzelbef_druck_Lindgau(l, text, count, pdf, QStringLiteral("AZ9"), db());
    }
    void transfusionCopy(const QString& pdf, short storno = 0, const QStringList& l = labels(), const QStringList& text = {},
                         short count = 0, const QString& ktDatum = QStringLiteral("2024.03.04"))
    {
        // The transfusion's details (time, physician, complication, remark) are printed as passed,
        // but the crossmatch date is rewritten day first. A storno of -1 prints "STORNIERT", and 0
        // leaves that field empty.
        HMLOCREP_1::kt_verabbef_druck_Lindgau(l, text, count, pdf, QStringLiteral("05.03.2024 08:30"), QStringLiteral("Dr. Maier"),
                                              QStringLiteral("NEIN"), QStringLiteral("ohne Befund"), ktDatum, QStringLiteral("AZ9"),
                                              storno, db());
    }
};

TEST_P(ArchiveCopies, EachDocumentFillsItsColumnAndWritesItsPdf)
{
    setInt("KT_BEFUND_ANZAHL", 2);
    setInt("LDGA_VERABMELDUNG_PRINT_JA", 1);
    setInt("NO_KREUZTEST_DRUCK", 1);  // not a switch of the archive copies
    // Nine lines are offered for seven fields: L1 to L7 are printed, and the missing "L8" in the
    // PDF shows that the rest is dropped and not run together.
    crossmatchCopy(file("KTBEF1.pdf"), labels(), lines(9), 9);
    transfusionCopy(file("KVBEF1.pdf"), -1, labels(), lines(9), 9);
    ASSERT_EQ(documents(), (QStringList{"KONSBEF.rpt", "KONSVERAB.rpt"}));
    for (const auto& job : recorder->jobs()) EXPECT_EQ(job.copies, 2);

    const Fields kt = last(QStringLiteral("KONSBEF.rpt"));
    const Fields kv = last(QStringLiteral("KONSVERAB.rpt"));
    // Both documents have to agree on these fields. Patient name, group and sex are the stored
    // ones, while the product name "Erys" and the unit's group "A +" are the caller's. The empty
    // duplikat shows that an archive copy does not count as a duplicate.
    const std::pair<const char*, const char*> common[] = {
        {"BKnr", "K1"}, {"BPnr", "P1"}, {"BBart", "EK"}, {"BAufnahme", "0001"}, {"PatName", "O'Neill"}, {"PatVorname", "Anna"},
        {"PatBgr", "A +ccddee-"}, {"PatGeschl", "W"}, {"BartBez", "Erys"}, {"PatStat", "CHI"}, {"PatKonto", "4711"},
        {"vertr", "VERTRÄGLICH"}, {"duplikat", ""}, {"BBgr", "A +"}, {"HemoraUser", "Dr. Berger"}, {"instname", "Klinikum Nord"},
        {"abteilung", "Blutdepot"}, {"PATSVNR", "1234"}, {"PATAZ", "AZ9"}, {"Uebermittler", "Dr. Berger"}};
    for (const auto& [name, value] : common) {
        EXPECT_EQ(kt.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
        EXPECT_EQ(kv.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    }
    const QStringList seven = lines(7);
    EXPECT_EQ(zustext(kt), seven);
    EXPECT_EQ(zustext(kv), seven);
    // This fixed date holds only while the fixture's clock stands on 05.03.2024. The crossmatch
    // copy takes no crossmatch date, whereas the transfusion copy gets one and prints that.
    EXPECT_EQ(kt.value("KTDatum"), QStringLiteral("05.03.2024")) << "the day of printing";
    EXPECT_EQ(kv.value("KTDatum"), QStringLiteral("04.03.2024")) << "the crossmatch date, rewritten";
    EXPECT_EQ(kv.value("STORNO"), QStringLiteral("STORNIERT"));
    EXPECT_EQ(kv.value("VerabWann"), QStringLiteral("05.03.2024 08:30"));
    EXPECT_EQ(kv.value("Verabarzt"), QStringLiteral("Dr. Maier"));
    EXPECT_EQ(kv.value("Verabkomplika"), QStringLiteral("NEIN"));
    EXPECT_EQ(kv.value("VerabAnm"), QStringLiteral("ohne Befund"));

    const QString ktText = pdfText(file("KTBEF1.pdf"));
    const QString kvText = pdfText(file("KVBEF1.pdf"));
    for (const char* shown : {"O'Neill, Anna", "Konserve K1", "VERTRÄGLICH", "L7", "Fall AZ9", "SVNR 1234"}) {
        EXPECT_TRUE(ktText.contains(QString::fromUtf8(shown))) << shown;
        EXPECT_TRUE(kvText.contains(QString::fromUtf8(shown))) << shown;
    }
    EXPECT_FALSE(ktText.contains(QStringLiteral("L8")));
    EXPECT_FALSE(ktText.contains(QStringLiteral("DUPLIKAT")));
    EXPECT_TRUE(kvText.contains(QStringLiteral("STORNIERT")));
    EXPECT_TRUE(kvText.contains(QStringLiteral("Dr. Maier")));

    clearJobs();
    transfusionCopy(file("KVBEF2.pdf"), 0);
    EXPECT_EQ(last(QStringLiteral("KONSVERAB.rpt")).value("STORNO"), QString());
    EXPECT_FALSE(pdfText(file("KVBEF2.pdf")).contains(QStringLiteral("STORNIERT")));
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(ArchiveCopies, DatesAndLinesAsTheDocumentWantsThem)
{
    struct Case {
        const char* passed;
        const char* expiry;      // BAblDat on both
        const char* birthOnKv;   // KTDatum on the transfusion finding
    };
    // One text is passed as expiry, birth date and crossmatch date at once. Year first is turned
    // round, day first is kept, and empty stays empty, also for KTDatum on the transfusion
    // finding, which does not fall back on the day of printing.
    for (const Case& c : std::vector<Case>{{"2020.09.30", "30.09.2020", "30.09.2020"},
                                           {"30.09.2020", "30.09.2020", "30.09.2020"},
                                           {"", "", ""}}) {
        SCOPED_TRACE(c.passed);
        clearJobs();
        setInt("LDGA_VERABMELDUNG_PRINT_JA", 1);
        const QStringList l = labels(QString::fromLatin1(c.passed), QString::fromLatin1(c.passed));
        crossmatchCopy(file("kt.pdf"), l);
        transfusionCopy(file("kv.pdf"), 0, l, {}, 0, QString::fromLatin1(c.passed));
        // The messages shown are added to the failure text, since a document that is missing here
        // may have ended in a message box.
        ASSERT_EQ(documents(), (QStringList{"KONSBEF.rpt", "KONSVERAB.rpt"})) << platform::script::shownPrompts().join('|').toStdString();
        const Fields kt = last(QStringLiteral("KONSBEF.rpt"));
        const Fields kv = last(QStringLiteral("KONSVERAB.rpt"));
        EXPECT_EQ(kt.value("BAblDat"), QString::fromLatin1(c.expiry));
        EXPECT_EQ(kv.value("BAblDat"), QString::fromLatin1(c.expiry));
        // Her birth date as stored, whatever the caller passed.
        EXPECT_EQ(kt.value("PatGebDat"), QStringLiteral("07.03.1950"));
        EXPECT_EQ(kv.value("PatGebDat"), QStringLiteral("07.03.1950"));
        EXPECT_EQ(kv.value("KTDatum"), QString::fromLatin1(c.birthOnKv));
        EXPECT_EQ(zustext(kt), QStringList({"tpl", "tpl", "tpl", "tpl", "tpl", "tpl", "tpl"})) << "no line: the template's text";
    }
}

// The caller's copy of the patient went stale: another workstation corrected her name, birth date,
// sex and group since. Both archive copies show her as stored.
TEST_P(ArchiveCopies, APatientCorrectedElsewhereShowsAsStored)
{
    correctPatientElsewhere(openAnother());
    setInt("LDGA_VERABMELDUNG_PRINT_JA", 1);
    // The labels hold "x" for name and group and the old birth date and sex, so none of the
    // corrected values can come from the caller.
    crossmatchCopy(file("kt.pdf"));
    transfusionCopy(file("kv.pdf"));
    ASSERT_EQ(documents(), (QStringList{"KONSBEF.rpt", "KONSVERAB.rpt"}));
    for (const char* form : {"KONSBEF.rpt", "KONSVERAB.rpt"}) expectCorrectedPatient(last(QString::fromLatin1(form)), form);
}

TEST_P(ArchiveCopies, PaperCopiesAndFileFollowTheSettings)
{
    struct Case {
        const char* name;
        bool transfusion;
        int printJa, anzahl;
        bool reportCopy, demo;
        int jobs, copies;
        bool pdf, viewer;
    };
    // LDGA_VERABMELDUNG_PRINT_JA matters for the transfusion finding alone. KT_BEFUND_ANZAHL above
    // 0 is the number of copies, 0 prints one job with the template's own number, -1 writes the
    // PDF without paper, and -2 also opens the viewer. The demo site gets neither paper nor file,
    // even with a copy folder set.
    const std::vector<Case> cases = {
        {"crossmatch, printer's copies", false, 0, 0, true, false, 1, 1, true, false},
        {"transfusion without paper", true, 0, 2, true, false, 0, 0, true, false},
        {"transfusion with paper", true, 1, 2, true, false, 1, 2, true, false},
        {"transfusion with paper, printer's copies", true, 1, 0, true, false, 1, 1, true, false},
        {"PDF only", false, 0, -1, true, false, 0, 0, true, false},
        {"shown in the viewer", false, 0, -2, true, false, 0, 0, true, true},
        {"no copy folder", false, 0, 0, false, false, 1, 1, false, false},
        {"demo site", true, 1, 0, true, true, 0, 0, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearJobs();
        setInt("LDGA_VERABMELDUNG_PRINT_JA", static_cast<short>(c.printJa));
        setInt("KT_BEFUND_ANZAHL", static_cast<short>(c.anzahl));
        setText("REPORT_COPY", c.reportCopy ? pdfDir.path() : QStringLiteral(" "));
        setInt("DEMO", c.demo ? 1 : 0);
        // Each case gets a file name of its own; with a shared one, the PDF of an earlier case
        // would satisfy or spoil the check for the file.
        const QString pdf = pdfDir.filePath(QStringLiteral("case%1.pdf").arg(++n));
        if (c.transfusion) transfusionCopy(pdf);
        else crossmatchCopy(pdf);
        ASSERT_EQ(recorder->jobs().size(), c.jobs);
        // When no paper is expected the job list is empty, and last() must not be called on it.
        if (c.jobs) {
            EXPECT_EQ(recorder->jobs().last().copies, c.copies);
        }
        EXPECT_EQ(QFileInfo::exists(pdf), c.pdf);
        // exists() is asked first, so that the check itself does not reach for a viewer that was
        // never opened.
        EXPECT_EQ(reports::FrmReport::exists() && reports::FrmReport::instance().isVisible(), c.viewer);
        // The viewer outlives the case that opened it. Left open, it would make the next case,
        // which expects none, fail.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
    }
}

// Made inside the unit of work that hands it over (a cancellation, a transfusion report), the
// document writes its PDF there and goes to paper only once that unit has committed: an undone
// unit leaves no "STORNIERT" paper out, and a retry prints one paper, not two.
TEST_P(ArchiveCopies, ThePaperOfADocumentGoesOnlyOnceItsUnitCommitted)
{
    setInt("LDGA_VERABMELDUNG_PRINT_JA", 1);
    setInt("KT_BEFUND_ANZAHL", 1);
    // A type of its own makes sure that the catch below takes only the deliberate undo; any other
    // exception still fails the test.
    struct Undo {};
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "undone");
        clearJobs();
        const QString pdf = file(commit ? "storno2.pdf" : "storno1.pdf");
        try {
            // The throw leaves the transaction block, so the unit is rolled back and the exception
            // passes on to the catch. The checks inside the block run while the unit is still
            // open, the one after it once its outcome is settled.
            db().transaction([&] {
                transfusionCopy(pdf, -1);
                EXPECT_TRUE(QFileInfo::exists(pdf)) << "the PDF is made in the unit";
                EXPECT_TRUE(recorder->jobs().isEmpty()) << "no paper while the unit is open";
                if (!commit) throw Undo{};
            });
        } catch (const Undo&) {
        }
        EXPECT_EQ(recorder->jobs().size(), commit ? 1 : 0);
    }
    // The loop ends with the committed round and clears the jobs at the start of each, so the
    // report read here belongs to the paper that did go out.
    EXPECT_EQ(last(QStringLiteral("KONSVERAB.rpt")).value("STORNO"), QStringLiteral("STORNIERT"));
}

TEST_P(ArchiveCopies, NoPatientNoDocumentAndAMissingLineIsAnError)
{
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    // One answer is needed per document, since each of the two calls below raises its own error.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    crossmatchCopy(file("none1.pdf"));
    transfusionCopy(file("none2.pdf"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("none1.pdf")));
    EXPECT_FALSE(QFileInfo::exists(file("none2.pdf")));
    // Without the patient there is no document, and that is an error the caller sees.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);

    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1"));
    // The protocol already holds the two errors from above. Removing it makes sure that the texts
    // looked for below were written by the next call.
    QFile::remove(ErrDesk::instance().eptPath());
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    // Two lines with a count of 3: the third does not exist, which is an error and not an empty
    // field. It stops the document before either the PDF or the paper is made.
    transfusionCopy(file("short.pdf"), 0, labels(), lines(2), 3);
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("short.pdf")));
    const QString protocol = QString::fromLatin1(readFile(ErrDesk::instance().eptPath()));
    // The protocol entry carries the name and signature of the single finding although the
    // transfusion copy was called, so the entry alone does not tell which of the documents failed.
    EXPECT_TRUE(protocol.contains(QStringLiteral("kt_einzelbef_druck"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral(
        "[HMLOCREP_1] Sub kt_einzelbef_druck(Label7, Label9, Label8, Label23,Labldat, Label4, Label1,Label2, Label3, "
        "Label28,LGeschl, Label26, LStation,LKonto, Label10, bText() As String)")));
}

struct Collective : FindingCopies {
    void SetUp() override
    {
        FindingCopies::SetUp();
        if (IsSkipped()) return;
        // The base fixture stored the surname with blanks around it. Here it is stored bare, and
        // collective() passes it with blanks instead, so the trimming of the caller's value is
        // what gets tested. The doubled apostrophe is the SQL way of writing one.
        db().execute(QStringLiteral("UPDATE patstamm SET name = 'O''Neill' WHERE pnr = 'P1'"));
        patient(QStringLiteral("Q"), QStringLiteral("0 -"), QStringLiteral("Maier"));
        // DRUCK 0 means still waiting and -1 already printed. K1 to K3 are P1's open rows, K4 is
        // hers but done, and K5 belongs to another patient, so a list that is too wide shows up by
        // K4 or K5 and one that is too narrow by a missing K3.
        finding("K1", "P1", "O'Neill", 0, "Zeile eins");
        finding("K2", "P1", "O'Neill", 0);
        finding("K3", "P1", "ONeill", 0);  // written under an earlier spelling of the surname
        finding("K4", "P1", "O'Neill", -1);
        finding("K5", "Q", "Maier", 0);
    }
    void finding(const char* knr, const char* pnr, const char* name, int druck, const char* text = "")
    {
        // The values are bound, so the apostrophe in the name needs no doubling here. The key is
        // unit plus patient, "K1P1", and must be unique per row.
        db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Abldat, Konsbgr, Name, Vorname, "
                                    "BartBez, ZusText1, K_BEF, DRUCK) VALUES (?, ?, 'EK', ?, '0001', '31.12.2024', 'A +', ?, 'Anna', "
                                    "'Erythrozyten', ?, 'VERTRÄGLICH', ?)"),
                     {QString::fromLatin1(knr) + pnr, QString::fromLatin1(knr), QString::fromLatin1(pnr), QString::fromLatin1(name),
                      QString::fromLatin1(text), druck});
    }
    // The state of all rows as one list, such as "K1=-1". It is ordered by unit so that whole
    // lists can be compared and a row marked by mistake is noticed too.
    QStringList druck()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT KNR, DRUCK FROM ktstbef ORDER BY KNR"));
        for (const auto& r : rs.rows()) out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    }
    void collective(const QString& name = QStringLiteral(" O'Neill "))
    {
        HMLOCREP_1::kt_sammel_bef(QStringLiteral("P1 "), name, QStringLiteral("Anna"), db());
    }
    // The state after a complete list: P1's three open rows have joined K4 as printed, and K5 of
    // the other patient is untouched.
    const QStringList marked{"K1=-1", "K2=-1", "K3=-1", "K4=-1", "K5=0"};
};

TEST_P(Collective, ListsThePatientsUnprintedUnitsAndMarksExactlyThem)
{
    setInt("KT_BEFUND_ANZAHL", 3);
    collective();
    ASSERT_EQ(documents(), QStringList{"KONSBEFn.rpt"});
    EXPECT_EQ(recorder->jobs().last().copies, 3);
    EXPECT_EQ(recorder->filled.last().logOns, 2) << "logged on again with the report log-on";
    const Fields f = last(QStringLiteral("KONSBEFn.rpt"));
    EXPECT_EQ(f.value("BPnr"), QStringLiteral("P1"));
    EXPECT_EQ(f.value("PatName"), QStringLiteral("O'Neill"));
    EXPECT_EQ(f.value("HemoraUser"), QStringLiteral("Dr. Berger"));
    const QString text = pdfText(recorder->jobs().last().file);
    // K3 has to be among them although it was written as "ONeill": the rows are found by patient
    // number. "KELL negativ" comes from the minus at the end of the stored group "A +ccddee-".
    for (const char* unit : {"K1", "K2", "K3", "Zeile eins", "O'Neill, Anna", "KELL negativ"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(unit))) << unit;
    for (const char* unit : {"K4", "K5"}) EXPECT_FALSE(text.contains(QString::fromLatin1(unit))) << unit;
    EXPECT_EQ(druck(), marked);
}

// Another workstation commits a finding and changes a verdict while the list prints: the list marks
// only the rows it printed, with the verdict it printed; the others wait for the next list.
TEST_P(Collective, AFindingCommittedWhileTheListPrintsWaitsForTheNextOne)
{
    bool once = false;
    // The report engine opens its own connection while printing, which is the moment between the
    // procedure reading its rows and marking them. The lambda uses this to slip in the other
    // workstation's changes. It refers to a local variable, so it may only be called while this
    // test runs.
    reports::setDatabaseOpener([this, &once] {
        db::Database other = openAnother();
        // The report asks for a connection more than once, and the second list asks again. Without
        // this check K6 would be inserted twice under the same key and K2 changed again.
        if (once) return other;
        once = true;
        other.execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Abldat, Konsbgr, Name, Vorname, BartBez, "
                                     "K_BEF, DRUCK) VALUES ('K6P1', 'K6', 'EK', 'P1', '0001', '31.12.2024', 'A +', 'O''Neill', 'Anna', "
                                     "'Erythrozyten', 'VERTRÄGLICH', 0)"));
        other.execute(QStringLiteral("UPDATE ktstbef SET K_BEF = 'UNVERTRÄGLICH' WHERE KNR = 'K2'"));
        return other;
    });
    collective();
    const QString text = pdfText(recorder->jobs().last().file);
    // K6 does reach the paper, because the engine reads the table after the insert. It stays
    // unmarked all the same, since the procedure did not have it among its rows; better listed
    // twice than never.
    EXPECT_TRUE(text.contains(QStringLiteral("K6")));
    // K2 stays at 0 as well: its verdict was changed in between, so it no longer matches the row
    // the procedure read. The second list then picks up K2 and K6, and both are marked.
    EXPECT_EQ(druck(), (QStringList{"K1=-1", "K2=0", "K3=-1", "K4=-1", "K5=0", "K6=0"}));
    clearJobs();
    collective();
    EXPECT_EQ(druck(), (QStringList{"K1=-1", "K2=-1", "K3=-1", "K4=-1", "K5=0", "K6=-1"}));
}

TEST_P(Collective, NothingPrintedButTheRowsMarkedAllTheSame)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString surname;
    };
    const std::vector<Case> cases = {
        {"printing switched off", [this] { setInt("NO_KREUZTEST_DRUCK", 1); }, QStringLiteral("O'Neill")},
        {"no row under the name", [] {}, QStringLiteral("Anders")},
        {"no active patient row", [this] { db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1'")); },
         QStringLiteral("O'Neill")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same state. K4 keeps its -1, and the patient and the print
        // switch are put back because the case before may have changed them; arrange() has to come
        // after these resets.
        db().execute(QStringLiteral("UPDATE ktstbef SET DRUCK = 0 WHERE KNR <> 'K4'"));
        db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1"));
        setInt("NO_KREUZTEST_DRUCK", 0);
        c.arrange();
        clearJobs();
        collective(c.surname);
        EXPECT_TRUE(recorder->jobs().isEmpty());
        // None of the three cases is a failure, so the rows count as dealt with and are marked
        // without paper. Even the unknown surname "Anders" marks P1's rows, since the marking goes
        // by patient number.
        EXPECT_EQ(druck(), marked);
    }
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(Collective, BloodGroupAndKell)
{
    struct Case {
        QVariant bgr;
        const char* patBgr1;
        const char* kell;
    };
    // Everything after the ninth character is cut off the group, whatever it is: "A +CcD.eex"
    // loses its "x", but since that is neither plus nor minus, Kell is not filled and "tpl" stays.
    // A NULL group gives an empty field and no error.
    const std::vector<Case> cases = {
        {QStringLiteral("A +CcD.ee-"), "A +CcD.ee", "KELL negativ"}, {QStringLiteral("A +CcD.ee+"), "A +CcD.ee", "KELL positiv"},
        {QStringLiteral("A +CcD.eex"), "A +CcD.ee", "tpl"},          {QStringLiteral("A +CcD.ee"), "A +CcD.ee", "tpl"},
        {QVariant(), "", "tpl"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bgr.toString().toStdString());
        // The list printed in the round before marked all of P1's rows, so one has to be opened
        // again or nothing would be printed; a single row is enough.
        db().execute(QStringLiteral("UPDATE ktstbef SET DRUCK = 0 WHERE KNR = 'K1'"));
        db().execute(QStringLiteral("UPDATE patstamm SET bgr = ? WHERE pnr = 'P1'"), {c.bgr});
        clearJobs();
        collective();
        const Fields f = last(QStringLiteral("KONSBEFn.rpt"));
        EXPECT_EQ(f.value("PatBgr1"), QString::fromLatin1(c.patBgr1));
        EXPECT_EQ(f.value("Kell"), QString::fromLatin1(c.kell));
    }
}

// A print that failed and was gone on from is not taken as done: the rows wait for the next finding.
TEST_P(Collective, AFailedPrintLeavesTheRowsUnprinted)
{
    // The failure is forced in the printing routine, not in the collective finding itself. Even
    // when the user chooses to go on, the caller has to learn that nothing was printed, or the
    // rows would be marked and the finding lost.
    Proc::failStepForTest(QStringLiteral("report_out"), 11);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    collective();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(druck(), (QStringList{"K1=0", "K2=0", "K3=0", "K4=-1", "K5=0"}));
}

// Every template of these documents opens and offers the fields its documents fill.
TEST_P(Collective, TemplatesOfferTheirFields)
{
    const QStringList finding = {"BKnr", "BPnr", "BBart", "BAufnahme", "BAblDat", "PatName", "PatVorname", "PatGebDat", "PatBgr",
                                 "PatGeschl", "BartBez", "PatStat", "PatKonto", "vertr", "duplikat", "BBgr", "HemoraUser", "Zustext1",
                                 "Zustext2", "Zustext3", "Zustext4", "Zustext5", "Zustext6", "Zustext7", "instname", "abteilung",
                                 "KTDatum", "PATSVNR", "PATAZ", "Uebermittler", "BKell"};
    // The transfusion template has no BKell field but five of its own. A field added to the common
    // list is therefore demanded of both templates.
    QStringList verab = finding;
    verab.removeAll(QStringLiteral("BKell"));
    verab << "VerabWann" << "Verabarzt" << "Verabkomplika" << "VerabAnm" << "STORNO";
    const std::vector<std::pair<const char*, QStringList>> templates = {
        {"KONSBEF.rpt", finding},
        {"KONSVERAB.rpt", verab},
        {"KONSBEFn.rpt", {"PatBgr1", "Kell", "instname", "abteilung", "HemoraUser", "BPnr", "PatName", "PatVorname"}}};
    for (const auto& [name, fields] : templates) {
        SCOPED_TRACE(name);
        reports::Application app;
        // The templates are opened from the template directory itself, not from the fixture's
        // copies patched with "tpl", so this checks the files as they are.
        const reports::ReportPtr r = app.OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/") + QString::fromLatin1(name));
        QStringList offered;
        // Both sides are put in upper case, so a difference in case alone, such as PatAz and
        // PATAZ, does not fail the check.
        for (const reports::Field& f : r->FormulaFields()) offered << f.plainName.toUpper();
        for (const QString& field : fields) EXPECT_TRUE(offered.contains(field.toUpper())) << field.toStdString();
    }
    reports::Application app;
    const reports::ReportPtr r = app.OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/KONSBEF.rpt"));
    // The marker is the template's default: the duplicate shows it, and the original finding and
    // the archive copies have to empty it. An empty default here would let the checks for a
    // missing "DUPLIKAT" pass without proving anything.
    EXPECT_EQ(r->formula(QStringLiteral("duplikat")), QStringLiteral("DUPLIKAT"));
}

// Parameterised tests run only for a suite that has been instantiated, and a derived fixture is
// not covered by its base, so each of the three needs its own line.
HEMORA_DB_TEST_SUITE(FindingCopies);
HEMORA_DB_TEST_SUITE(ArchiveCopies);
HEMORA_DB_TEST_SUITE(Collective);

}  // namespace
