// The accompanying note with its SAP provision rows and the delivery notes, printed through the
// engine on recording printers; the values are read from the filled report, the rows and the unit
// log from the database and the workstation folder.
#include "UnitDocsFixture.h"

using namespace hemora;
using namespace hemora::test;

namespace {

// ---- accompanying note ----------------------------------------------------------------------

struct Note : UnitDocs {
    // A skip raised in the base SetUp only leaves that function, so the override has to ask
    // IsSkipped() before it writes any row. The patient's stored blood group ends in the Kell
    // sign; the cases below watch how it is split off for printing.
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QStringLiteral("17"), QStringLiteral("CHI"));
        // EKT is the product with a template name of its own, KONSBEN_KT.RPT. EK and FFP have none
        // here, and FFP also differs by its 0 flag; in the first test its note lands on
        // KONSBEN2.RPT.
        product(QStringLiteral("EK"), -1);
        product(QStringLiteral("EKT"), -1, QStringLiteral("KONSBEN_KT.RPT"));
        product(QStringLiteral("FFP"), 0);
        // The three units share the number K1, so the product code is what tells them apart. A
        // lookup by number alone could pick the wrong row.
        for (const char* b : {"EK", "EKT", "FFP"}) unit(QStringLiteral("K1"), QString::fromLatin1(b), QStringLiteral("P1"), QStringLiteral("AUS"), -1);
        setText("FK_REPORT", QStringLiteral("KONSBEN1.RPT"));
    }
    // Prints one accompanying note for patient P1, admission 0001. ergebnis is the crossmatch
    // result handed in by the caller; fk = 1 marks a foreign crossmatch. Another knr is passed to
    // reach the path of a unit that does not exist.
    void note(const char* bart, const QString& ergebnis, short fk = 0, const QString& knr = QStringLiteral("K1"))
    {
        HMLOCREP_1::konsbegleitschein_bar(knr, QString::fromLatin1(bart), QStringLiteral("P1"), QStringLiteral("0001"), ergebnis, fk, db());
    }
    // Stores the SAP order of type KON that a provision row needs. AM is given as text but bound
    // as a number, and the provision row shows it padded to three digits: 2 becomes 002, 12
    // becomes 012.
    void sapOrder(const QString& am = QStringLiteral("2"))
    {
        db().execute(QStringLiteral("INSERT INTO SAPORDER (PNR, AUFNAHME, EINRICHTUNG, ORDERID, AM, TYP) VALUES ('P1', '0001', '0001', 'ORD9', ?, 'KON')"),
                     {am.toInt()});
    }
};

// Runs the choice of template as a table, then reads the filled report and the unit log. The log
// is read once after the loop because it grows over the cases, while the recorded jobs are cleared
// for each.
TEST_P(Note, TemplateAndCrossmatchStatementFollowProductAndResult)
{
    struct Case {
        const char* bart;
        const char* ergebnis;
        short fk;
        const char* form;       // "" = no template: the open fails through the error handler
        const char* kreuztest;  // "tpl" = no pair
    };
    // The first two rows show the order of precedence: EKT with fk = 0 takes its own
    // KONSBEN_KT.RPT, but with fk = 1 the FK_REPORT setting wins and KONSBEN1.RPT is used. For EK,
    // which has no template name, the result text decides: OHNE KREUZTEST! finds KONSBEN1.RPT,
    // while a plain JA finds none.
    const std::vector<Case> cases = {
        {"EKT", "NEIN", 0, "KONSBEN_KT.RPT", "AUSGABE OHNE KREUZTEST!!"},
        {"EKT", "JA", 1, "KONSBEN1.RPT", "tpl"},
        {"FFP", "NEIN", 0, "KONSBEN2.RPT", "ausgegeben für:"},
        {"EK", "OHNE KREUZTEST!", 0, "KONSBEN1.RPT", "AUSGABE OHNE KREUZTEST!!"},
        {"EK", "JA", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bart) + " " + c.ergebnis);
        clearJobs();
        // The answer to the error dialog has to be queued before the call, since the dialog comes
        // up inside it.
        if (!*c.form) ErrDesk::instance().scriptChoices({1});
        note(c.bart, QString::fromUtf8(c.ergebnis), c.fk);
        if (!*c.form) {
            EXPECT_TRUE(recorder->jobs().isEmpty());
            EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
            // No report was filled in this case, so the field checks below would have nothing to
            // read.
            continue;
        }
        ASSERT_EQ(documents(), QStringList{QString::fromLatin1(c.form)});
        EXPECT_EQ(recorder->jobs().last().printer, QStringLiteral("Laser2"));
        const Fields f = last(QString::fromLatin1(c.form));
        EXPECT_EQ(f.value("Kreustest"), QString::fromUtf8(c.kreuztest));
        EXPECT_EQ(f.value("BKbrBar"), QStringLiteral("*K1*"));
        // The stored group A +ccddee- is printed in two pieces: the first nine characters here,
        // and the closing minus as the text KELL negativ in its own field.
        EXPECT_EQ(f.value("PatBgr"), QStringLiteral("A +ccddee"));
        EXPECT_EQ(f.value("Kell"), QStringLiteral("KELL negativ"));
        // Comparing the two booleans checks both directions: the suffix must be there for the
        // foreign crossmatch and must be missing from the other notes.
        EXPECT_EQ(f.value("BartBez").endsWith(QStringLiteral(" Fremdgekreuzt")), c.fk == 1);
    }
    // Five cases give five lines, so the case that ended without a printed job counts as well.
    EXPECT_EQ(log().count('\n'), 5) << "every note that reached its template is logged";
    // The log keeps the full group with its Kell sign, unlike the printed field. Date and time
    // stand without a gap between them: 2024.03.05 and 10:11:12 become 2024.03.0510:11:12.
    EXPECT_TRUE(log().startsWith("KONSBGLSCHEIN K1 EKT A +ccddee-\t2024.03.0510:11:12\r\n"));
}

TEST_P(Note, AProductTemplateNameCannotLeaveTheTemplateFolder)
{
    // KONSBEN1.RPT is a template that other notes do open, so the leading ../ is what makes this
    // name fail. The expected outcome is one error shown and no job, not a fallback to another
    // template.
    db().execute(QStringLiteral("UPDATE blutart SET konsben = '../KONSBEN1.RPT' WHERE blutart = 'EKT'"));
    ErrDesk::instance().scriptChoices({1});
    note("EKT", QStringLiteral("JA"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

// Works in three stages on one admission: how the unit's Kell sign is split off, then three
// counting remarks without a bedside batch, then five remarks with batches. The rows of one stage
// stay for the next, so their order matters.
TEST_P(Note, KellTextsRemarksBedsideBatchAndStoredResult)
{
    // This switch brings the day number onto the note, as the day number test below shows; the
    // remark fields are read with it on.
    setInt("ANM_AUF_KONS_BEGL", 1);
    setInt("ANM_KONBEGL_ALL", 1);
    setInt("BEDSIDECHB", 1);
    struct Kell {
        const char* bgr;
        short kurz;
        const char* bbgr;
        const char* bkell;  // "tpl": no pair
    };
    // The tenth character decides. A minus gives KELL negativ, a plus with KELL_KURZ = 1 gives the
    // short K+. An X is no sign, so it is not cut off and BBgr keeps all ten characters. A group
    // of nine characters has no such place, and BKell stays as the template has it.
    for (const Kell k : {Kell{"A +ccddee-", 0, "A +ccddee", "KELL negativ"}, Kell{"A +ccddee+", 1, "A +ccddee", "K+"},
                         Kell{"A +ccddeeX", 0, "A +ccddeeX", ""}, Kell{"A +ccddee", 0, "A +ccddee", "tpl"}}) {
        SCOPED_TRACE(k.bgr);
        // The group is changed on the unit, not on the patient: BBgr and BKell come from blutban1,
        // while PatBgr and Kell in the first test show the patient's.
        db().execute(QStringLiteral("UPDATE blutban1 SET bgr = ? WHERE bart = 'EKT'"), {QString::fromLatin1(k.bgr)});
        setInt("KELL_KURZ", k.kurz);
        clearJobs();
        note("EKT", QStringLiteral("JA"));
        const Fields f = last(QStringLiteral("KONSBEN_KT.RPT"));
        EXPECT_EQ(f.value("BBgr"), QString::fromLatin1(k.bbgr));
        EXPECT_EQ(f.value("BKell"), QString::fromLatin1(k.bkell));
    }
    // Remarks: two of another admission, one blank; no open bedside batch yet.
    remark("r1", "P1", "0001", "K1", QStringLiteral(" eins "));
    // Admission 0002 is foreign to this note, so r2 and r5 drop out, and so does the blank r3.
    // That leaves r1, r4 and r6, which are numbered without gaps as BANM1 to BANM3.
    remark("r2", "P1", "0002", "K1", QStringLiteral("fremd"));
    remark("r3", "P1", "0001", "K1", QStringLiteral("  "));
    remark("r4", "P1", "0001", "K1", QStringLiteral("zwei"));
    remark("r5", "P1", "0002", "K1", QStringLiteral("fremd2"));
    remark("r6", "P1", "0001", "K1", QStringLiteral("drei"));
    // The stored code O_KT is what the note later prints as OHNE KREUZTEST!.
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("O_KT"));
    clearJobs();
    note("EK", QString(""));
    Fields f = last(QStringLiteral("KONSBEN1.RPT"));
    // The remark was stored with blanks around it and is printed trimmed; the joined Banm_all line
    // would otherwise show double gaps.
    EXPECT_EQ(f.value("BANM1"), QStringLiteral("eins"));
    EXPECT_EQ(f.value("BANM3"), QStringLiteral("drei"));
    // Three remarks count, so the fourth field is not written and keeps the template's own text.
    EXPECT_EQ(f.value("BANM4"), QStringLiteral("tpl"));
    EXPECT_EQ(f.value("Banm_all"), QStringLiteral("eins zwei drei"));
    EXPECT_EQ(f.value("Bergebnis"), QStringLiteral("OHNE KREUZTEST!"));
    EXPECT_EQ(f.value("Buser"), QStringLiteral("Berger")) << "no pcode row: the logged-on user";
    EXPECT_EQ(f.value("BTagesnummer"), QStringLiteral("17"));
    EXPECT_EQ(f.value("BedsideCHB"), QString());

    // Five counting remarks: four pairs; the oldest current bedside batch has no batch number (an
    // expired one the reagent window never marked is not current).
    remark("r7", "P1", "0001", "K1", QStringLiteral("vier"));
    // This is the fifth counting remark and there are four fields. It is left out of Banm_all too,
    // so the joined line ends with vier.
    remark("r8", "P1", "0001", "K1", QStringLiteral("fuenf"));
    // Row a runs out first of the two that are still current, but has a NULL batch number. The
    // dash expected below therefore proves that a was chosen: skipping it would print CH2, and
    // taking the expired row c would print ALT.
    db().execute(QStringLiteral("INSERT INTO produkt (intprod, pgruppe, chb, adatum, lfdnr, abgel, verbraucht, aktiv) VALUES "
                                "('a', 'Bedside', NULL, '2099.01.01', 1, 0, 0, -1), ('b', 'Bedside', 'CH2', '2099.02.01', 1, 0, 0, -1), "
                                "('c', 'Bedside', 'ALT', '2020.01.01', 1, 0, 0, -1)"));
    // With a pcode row for code 3 the name on the note changes from the logged-on Berger to
    // Kreuzer.
    user(3, QStringLiteral("Kreuzer"), QStringLiteral("Karl"));
    clearJobs();
    note("EK", QString(""));
    f = last(QStringLiteral("KONSBEN1.RPT"));
    EXPECT_EQ(f.value("BANM4"), QStringLiteral("vier"));
    EXPECT_EQ(f.value("Banm_all"), QStringLiteral("eins zwei drei vier"));
    EXPECT_EQ(f.value("BedsideCHB"), QStringLiteral("-"));
    EXPECT_EQ(f.value("Buser"), QStringLiteral("Kreuzer"));
}

// Two stored results of one stamp tell no order, whichever the engine returns first: the note names
// the most cautious, as the issue gate takes her word.
// The admission's day number is read only for a note that shows it, beside its remarks.
namespace {
// The counter stands at namespace scope because the watcher lambda captures nothing and can reach
// it only there.
int gDayNumberReads = 0;
}
TEST_P(Note, TheDayNumberIsReadOnlyForANoteThatShowsIt)
{
    for (const int anm : {0, 1}) {
        SCOPED_TRACE(anm);
        setInt("ANM_AUF_KONS_BEGL", anm);
        clearJobs();
        gDayNumberReads = 0;
        // Counts statements that mention the day number column in any spelling of upper and lower
        // case, so a read through another query would be noticed as well.
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (sql.contains(QLatin1String("Tagesnumm"), Qt::CaseInsensitive)) ++gDayNumberReads;
        });
        note("EKT", QStringLiteral("JA"));
        // The watcher is taken off before the first ASSERT, which could leave the test early and
        // keep the watcher installed for later tests.
        db::setStatementWatcher(nullptr);
        ASSERT_EQ(documents().size(), 1);
        // The setting's value doubles as the expected count: no read with 0, exactly one with 1.
        EXPECT_EQ(gDayNumberReads, anm);
        EXPECT_EQ(last(documents().front()).value("BTagesnummer"), anm ? QStringLiteral("17") : QString());
    }
}

TEST_P(Note, TwoStoredResultsOfOneStampNameTheMostCautious)
{
    setInt("ANM_AUF_KONS_BEGL", 1);
    // Both insertion orders are tried with equal stamps. If the note simply took the first or the
    // last row returned, one of the two rounds could print JA.
    for (const QStringList& order : {QStringList{"JA", "NEIN"}, QStringList{"NEIN", "JA"}}) {
        SCOPED_TRACE(order.join(' ').toStdString());
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        for (const QString& ok : order)
            db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, kr_ok, anadat, werein, wannein, aktiv) "
                                        "VALUES (?, 'P1', '0001', 'K1', 'EK', ?, '04.03.2024', 3, '2024.03.0409:00:00', -1)"),
                         {QStringLiteral("X") + ok, ok});
        clearJobs();
        // No result is handed in, so the stored rows have to supply Bergebnis.
        note("EK", QString());
        ASSERT_EQ(documents().size(), 1);
        EXPECT_EQ(last(documents().front()).value("Bergebnis"), QStringLiteral("NEIN"));
    }
}

// The note that goes with the bag to the bedside names the patient's antibodies when the site
// prints them on it; the printed page is read, not only the field.
TEST_P(Note, TheNoteNamesThePatientsAntibodyWhenTheSitePrintsThem)
{
    // One active finding with gefunden = -1. It stays in the table for both rounds, so its absence
    // in the second one comes from the setting alone.
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, gefunden, wannein, aktiv) "
                                "VALUES ('a1', 'P1', '0001', 'Anti E', -1, '2024.02.0108:00:00', -1)"));
    for (const int on : {1, 0}) {
        SCOPED_TRACE(on);
        setInt("ANTIKOERPER_ON_KP_BEGLEITSCHEIN", on);
        clearJobs();
        note("EKT", QStringLiteral("JA"));
        ASSERT_EQ(documents(), QStringList{QStringLiteral("KONSBEN_KT.RPT")});
        // The recorder keeps the page as separate lines; they are joined so that one search covers
        // the whole page.
        const QString page = recorder->jobs().last().text.join(QLatin1Char('\n'));
        EXPECT_EQ(page.contains(QStringLiteral("Antikörper: Anti E")), on == 1) << page.toStdString();
    }
}

// Traces one note and compares the texts as a list, so a missing, additional or swapped step fails
// the test.
TEST_P(Note, TraceTextsInOrder)
{
    setInt("TRACE", 1);
    const QString file = platform::ProgramFile(QStringLiteral("PC07_trace.txt"));
    // Lines of an earlier run in the same folder would otherwise be mixed into the comparison.
    QFile::remove(file);
    note("EKT", QStringLiteral("JA"));
    QStringList texts;
    // The lines end in CRLF and carry fields parted by " - ". Taking everything from the third
    // field on leaves the step text, without what stands before it on the line.
    for (const QString& l : QString::fromLatin1(readFile(file)).split(QStringLiteral("\r\n")))
        if (l.contains(QStringLiteral("KONSBEGLEITSCHEIN_BAR"))) texts << l.section(QStringLiteral(" - "), 2);
    QStringList expected{"START", "Bestimme Reportvorlage", "VOR OPENREPORT", "NACH OPENREPORT"};
    // The data steps that leave a trace are not numbered in sequence: after 2 comes 6, after 10
    // comes 14. A changed step number in the procedure shows up here.
    for (int i : {1, 2, 6, 9, 10, 14, 15, 16}) expected << QStringLiteral("DATEN AM REPORT %1").arg(i);
    expected << "VOR REPORT_OUT" << "NACH REPORT_OUT";
    EXPECT_EQ(texts, expected);
    setInt("TRACE", 0);
}

// Follows the number of rows in SAPKONSBE: one after the first note, still one while booking is
// switched off, two after a note that is recorded without being printed, and still two once the
// order is gone.
TEST_P(Note, SapProvisionRecordAndItsSwitches)
{
    setInt("SAP_KONS_MELDUNG", 1);
    sapOrder();
    note("EKT", QStringLiteral("JA"));
    // The result JA is passed on as POSITIV, the date and time lose their separators, and the row
    // starts in status NEW with an empty cancellation field. The last field is the user code.
    EXPECT_EQ(sapRows(), QStringList{"0001|ORD9|A +ccddee-|20240305|101112|Erythrozyten EKT|002|001|K1|POSITIV||NEW|0|20240305|EKT|P1|0001|7"});

    // Switched off for one note (also on early ends), then on again; not printed but recorded.
    gSapBookOnUnitSlip = 0;
    note("EKT", QStringLiteral("JA"));
    // The 0 holds for one note: the note itself sets the flag back to -1, and the next one books
    // again.
    EXPECT_EQ(gSapBookOnUnitSlip, -1);
    gSapBookOnUnitSlip = 0;
    // There is no unit NOUNIT, so this note ends early. The flag must be back all the same, or the
    // following note would go unbooked.
    note("EKT", QStringLiteral("JA"), 0, QStringLiteral("NOUNIT"));
    EXPECT_EQ(gSapBookOnUnitSlip, -1);
    EXPECT_EQ(sapRows().size(), 1);
    gSapBookOnUnitSlip = 0;
    // Choice 2 leaves the procedure at the failed open. This is a third way out that has to
    // restore the flag.
    ErrDesk::instance().scriptChoices({2});
    db().execute(QStringLiteral("UPDATE blutart SET konsben = '' WHERE blutart = 'EKT'"));
    note("EKT", QStringLiteral("JA"));
    EXPECT_EQ(gSapBookOnUnitSlip, -1) << "a leave chosen in the error dialog";
    // The template name is put back so that the next part fails or passes on the print switch and
    // not on a missing template.
    db().execute(QStringLiteral("UPDATE blutart SET konsben = 'KONSBEN_KT.RPT' WHERE blutart = 'EKT'"));

    gPrintUnitSlipReport = 0;
    clearJobs();
    note("EKT", QStringLiteral("JA"));
    // Set back by the test before the checks, so that later notes print again.
    gPrintUnitSlipReport = -1;
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(sapRows().size(), 2);

    // No order of type KON: no row.
    db().execute(QStringLiteral("DELETE FROM SAPORDER"));
    note("EKT", QStringLiteral("JA"));
    EXPECT_EQ(sapRows().size(), 2);
}

// Two rows lie ready for the same unit, one NEW from the note and one already taken with status
// OKS. Cancelling must copy the first and pass over the second.
TEST_P(Note, CancellationCopiesOnlyRowsTheSenderHasNotTaken)
{
    setInt("SAP_KONS_MELDUNG", 1);
    sapOrder(QStringLiteral("12"));
    note("EKT", QStringLiteral("JA"));
    db().execute(QStringLiteral("INSERT INTO SAPKONSBE (EINRICHTUNG, ORDERID, BLUTBARCOD, BART, PNR, AUFNAHME, SENDESTATUS, LFDNR, WEREIN) "
                                "VALUES ('0001', 'ORD9', 'K1', 'EKT', 'P1', '0001', 'OKS', 0, 1)"));
    // The user changes between note and cancellation, so the copy can be told by its last field:
    // it carries the 9 of the person who cancels.
    gUserCode = QStringLiteral("9");
    SAPKonsbe::StornoSingle2SAPKONSBE(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EKT"), QStringLiteral("K1"), db());
    QStringList rows = sapRows();
    // One NEW, one OKS and one STO row make three; the original rows stay, since cancelling adds a
    // row and removes none.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.last(), QStringLiteral("0001|ORD9|A +ccddee-|20240305|101112|Erythrozyten EKT|012|001|K1|POSITIV|X|STO|0|20240305|EKT|P1|0001|9"));
    // The second call finds NEW, OKS and one STO. Copying just the NEW row gives two STO rows;
    // copying the STO row as well would give three.
    SAPKonsbe::StornoSingle2SAPKONSBE(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EKT"), QStringLiteral("K1"), db());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SAPKONSBE WHERE sendestatus = 'STO'"))->toInt(), 2)
        << "the NEW row again, never a STO row";
}

TEST_P(Note, AFailingSapInsertIsShownAndTheNoteEnds)
{
    setInt("SAP_KONS_MELDUNG", 1);
    sapOrder();
    gUserCode = QStringLiteral("x7");  // no number for the numeric WEREIN: the gateway refuses the row
    note("EKT", QStringLiteral("JA"));
    const auto shown = platform::script::shown();
    // The checks below read the last dialog, so the list must not be empty.
    ASSERT_FALSE(shown.isEmpty());
    // Only the fixed beginning is compared; the text after the line break is left open.
    EXPECT_TRUE(shown.last().prompt.startsWith(QStringLiteral("Fehler beim Schreiben nach Tabelle SAPKONSBE\r\n")));
    EXPECT_EQ(shown.last().title, QStringLiteral("Schnittstelle Hemora - SAP bereitgestellte Konserven"));
    EXPECT_TRUE(sapRows().isEmpty());
}

HEMORA_DB_TEST_SUITE(Note);

// ---- delivery notes -------------------------------------------------------------------------

struct Delivery : UnitDocs {
    // Sets up one unit number with two rows, two delivery rows and three remarks, so that each
    // printed field shows which row it was read from.
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ77"));
        product(QStringLiteral("EK"), -1);
        // K1 lies twice in the stock table: reserved with group 0 - and issued with group B +. The
        // groups differ on purpose, because K_BGR then tells which of the two rows the note used.
        unit(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("RES"), -1, QStringLiteral("31.12.2024"), QStringLiteral("0 -"));
        unit(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("AUS"), -1, QStringLiteral("30.11.2024"), QStringLiteral("B +"),
             QStringLiteral("0001"), "ban1old");
        db().execute(QStringLiteral("INSERT INTO ext_haus (ext_kurz, ext_lang, aktiv) VALUES ('H2', 'Klinik Süd', -1)"));
        user(5, QStringLiteral("Ausgeber"), QStringLiteral("A"));
        // Two delivery rows for the same unit, a day apart; LS2 is the later one, and the notes
        // are expected to show it.
        for (const auto& [ls, werein, wann] : {std::tuple{"LS1", 5, "2024.03.0408:00:00"}, std::tuple{"LS2", 5, "2024.03.0509:00:00"}})
            db().execute(QStringLiteral("INSERT INTO liefer_daten (lsnr, knr, bart, pnr, aufnahme, person, transportmittel, temptale_nr, werein, wannein, aktiv) "
                                        "VALUES (?, 'K1', 'EK', 'P1', '0001', 'Frau X', 'Taxi', 'TT9', ?, ?, -1)"),
                         {QString::fromLatin1(ls), werein, QString::fromLatin1(wann)});
        db().execute(QStringLiteral("INSERT INTO konsbew (intkranal, pnr, aufnahme, knr, bart, uebernommen, aktiv) VALUES ('m', 'P1', '0001', 'K1', 'EK', 'Fahrer', -1)"));
        remark("a1", "P1", "0001", "K1", QStringLiteral("a"));
        // A remark with a NULL text. The joined line is expected as "a b", so it leaves neither a
        // word nor a gap.
        remark("a2", "P1", "0001", "K1", QVariant());
        remark("a3", "P1", "0001", "K1", QStringLiteral("b"));
        setInt("LS_EINZEL_DRUCK_ANZAHL_AUSGABE", 3);
    }
};

// The calling step decides three things: which row of the unit is read, whether the delivery data
// are filled in, and how many copies are printed.
TEST_P(Delivery, SingleUnitNoteByCallingStep)
{
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("O_KT"), 0);
    struct Case {
        const char* vonWo;
        const char* kBgr;
        bool delivery;
        int copies;
    };
    // KONSZU and AUSGABE take the copy count 3 from the setting, KP prints one. Only AUSGABE reads
    // the issued row and the delivery data. The comparison is case-sensitive: "ausgabe" behaves
    // like KP, with group 0 - and one copy.
    for (const Case c : {Case{"KP", "0 -", false, 1}, Case{"KONSZU", "0 -", false, 3}, Case{"AUSGABE", "B +", true, 3},
                         Case{"ausgabe", "0 -", false, 1}}) {
        SCOPED_TRACE(c.vonWo);
        clearJobs();
        HMLOCREP_1::LS_EINZEL_DRUCK_START(QString::fromLatin1(c.vonWo), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                          QStringLiteral("0001"), QStringLiteral("EXT1"), QStringLiteral("H2"), db());
        ASSERT_EQ(documents(), QStringList{"LS_EINZEL.RPT"});
        EXPECT_EQ(recorder->jobs().last().copies, c.copies);
        const Fields f = last(QStringLiteral("LS_EINZEL.RPT"));
        EXPECT_EQ(f.value("K_BGR"), QString::fromLatin1(c.kBgr));
        EXPECT_EQ(f.value("Banm_all"), QStringLiteral("a b"));
        EXPECT_EQ(f.value("KISNR"), QStringLiteral("AZ77"));
        // The same stored code O_KT has another wording on this note than on the accompanying
        // note, where it reads OHNE KREUZTEST!.
        EXPECT_EQ(f.value("Bergebnis"), QStringLiteral("OHNE KREUZPROBE"));
        EXPECT_EQ(f.value("Buser"), QStringLiteral("tpl")) << "a crossmatch user code of 0 leaves the pair unset";
        EXPECT_EQ(f.value("Liefer_Ziel"), QStringLiteral("Klinik Süd"));
        EXPECT_EQ(f.value("Ls_NR"), c.delivery ? QStringLiteral("LS2") : QStringLiteral("tpl")) << "the newest delivery row";
        EXPECT_EQ(f.value("Ausgabe_user"), c.delivery ? QStringLiteral("Ausgeber") : QStringLiteral("tpl"));
        // Unlike the two fields above, this one does not keep the template's tpl when there is no
        // delivery; it reads empty.
        EXPECT_EQ(f.value("Uebernahme_user"), c.delivery ? QStringLiteral("Fahrer") : QString());
    }
    EXPECT_TRUE(pdfText(recorder->jobs().last().file).contains(QStringLiteral("Klinik Süd")));
}

// Goes through the stored result codes one by one, then through several results at once, and
// finally through the forwarding note with different user codes.
TEST_P(Delivery, ResultTextsAndDeliveryUsers)
{
    struct Case {
        const char* kr;
        const char* text;  // "tpl" = unset
    };
    // A code outside the known four, here XY, leaves the field to the template instead of printing
    // the raw code.
    for (const Case c : {Case{"JA", "VERTRÄGLICH"}, Case{"NEIN", "U N V E R T R Ä G L I C H"}, Case{"OB", "OHNE BEFUND"},
                         Case{"O_KT", "OHNE KREUZPROBE"}, Case{"XY", "tpl"}}) {
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QString::fromLatin1(c.kr), 5);
        clearJobs();
        HMLOCREP_1::LS_EINZEL_DRUCK_START(QStringLiteral("KP"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                          QStringLiteral("0001"), QString(), QStringLiteral("H2"), db());
        EXPECT_EQ(last(QStringLiteral("LS_EINZEL.RPT")).value("Bergebnis"), QString::fromUtf8(c.text)) << c.kr;
        EXPECT_EQ(last(QStringLiteral("LS_EINZEL.RPT")).value("Buser"), QStringLiteral("Ausgeber"));
    }
    // Several active results of the unit: the note shows the latest, whatever order the rows lie in.
    db().execute(QStringLiteral("DELETE FROM kr_anal"));
    // The latest row is the NEIN of March 6. It is inserted second, so neither the first nor the
    // last row inserted gives the right answer, and its 09:00 is the earliest time of day, so the
    // date has to count before the time.
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("JA"), 5, QStringLiteral("2024.03.0511:00:00"));
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("NEIN"), 5, QStringLiteral("2024.03.0609:00:00"));
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("OB"), 5, QStringLiteral("2024.03.0410:00:00"));
    clearJobs();
    HMLOCREP_1::LS_EINZEL_DRUCK_START(QStringLiteral("KP"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                      QStringLiteral("0001"), QString(), QStringLiteral("H2"), db());
    EXPECT_EQ(last(QStringLiteral("LS_EINZEL.RPT")).value("Bergebnis"), QStringLiteral("U N V E R T R Ä G L I C H"));
    // The forwarding note: the newest row of the unit; user codes 0, NULL and one without pcode row.
    struct User {
        // A QVariant, because the column must also be set to NULL, which an int could not express.
        QVariant werein;
        const char* name;  // "tpl" = unset
    };
    for (const User& u : {User{0, "tpl"}, User{QVariant(), "tpl"}, User{42, ""}}) {
        // LS2 is the row changed because it is the newest, the one the forwarding note reads.
        db().execute(QStringLiteral("UPDATE liefer_daten SET werein = ? WHERE lsnr = 'LS2'"), {u.werein});
        clearJobs();
        HMLOCREP_1::LS_WTG_DRUCK_START(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("weiter"), QStringLiteral("H2"),
                                       QStringLiteral("Bote"), db());
        ASSERT_EQ(documents(), QStringList{"LS_WTG.RPT"});
        const Fields f = last(QStringLiteral("LS_WTG.RPT"));
        EXPECT_EQ(f.value("K_BGR"), QStringLiteral("B +"));
        EXPECT_EQ(f.value("Ls_NR"), QStringLiteral("LS2"));
        // On the forwarding note this field holds the text handed in by the caller, not the stored
        // remarks "a b".
        EXPECT_EQ(f.value("Banm_all"), QStringLiteral("weiter"));
        EXPECT_EQ(f.value("Uebernahme_user"), QStringLiteral("Bote"));
        EXPECT_EQ(f.value("Ausgabe_user"), QString::fromLatin1(u.name));
    }
}

HEMORA_DB_TEST_SUITE(Delivery);

}  // namespace
