// The work sheets of the unit documents: the crossmatch work sheet with its gel-card labels and
// the crossmatch request work sheet of an admission, printed through the engine on recording
// printers; the values are read from the filled report, the rows from the database.
#include "UnitDocsFixture.h"
#include "support/AfterStatement.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"

#include <QRandomGenerator>

using namespace hemora;
using namespace hemora::test;

namespace {

// ---- crossmatch work sheet -----------------------------------------------------------------

struct WorkSheet : UnitDocs {
    // Gives patient P two waiting units, K1 reserved and K2 in status BER, patient Q the unit K3,
    // and leaves K4 in status FREI. With that each test can tell its own units from another
    // patient's and from stock that belongs on no sheet.
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P"), QStringLiteral("0001"), QStringLiteral("AZ1"), QStringLiteral("17"), QStringLiteral("CHI"));
        // The account is stored with blanks around it; the sheet's rows are expected to hold it
        // trimmed, as 4711.
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', ' 4711 ', -1)"));
        patient(QStringLiteral("Q"), QStringLiteral("0 -ccddee-"), QStringLiteral("Maier"));
        product(QStringLiteral("EK"), -1);
        unit(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P"), QStringLiteral("RES"), 0, QStringLiteral("31.12.2024"));
        unit(QStringLiteral("K2"), QStringLiteral("EK"), QStringLiteral("P"), QStringLiteral("BER"), 0);
        unit(QStringLiteral("K3"), QStringLiteral("EK"), QStringLiteral("Q"), QStringLiteral("RES"), 0);
        unit(QStringLiteral("K4"), QStringLiteral("EK"), QString(""), QStringLiteral("FREI"), 0);
        // Leftovers of an earlier sheet for two workstations. The sheet made on PC07 has to clear
        // its own K0 row and leave the one of PC99 alone.
        for (const char* ws : {"PC07", "PC99"})
            db().execute(QStringLiteral("INSERT INTO k_az_tmp (intkaztmp, pnr, knr, bart, compname, aktiv) VALUES (?, 'OLD', 'K0', 'EK', ?, -1)"),
                         {QStringLiteral("old") + ws, QString::fromLatin1(ws)});
        settings::setText(QStringLiteral("KONSAL_AZ_TAGESNUMMER"), QStringLiteral("NO"));
    }
    // Reads the print mark of a unit: 0 means it still waits for a sheet, -1 that it was printed
    // on one. The result is dereferenced unchecked, so the unit must exist; the number alone is
    // enough because the units here have different ones.
    int druck(const char* knr)
    {
        return db().scalar(QStringLiteral("SELECT druck FROM blutban1 WHERE knr = ?"), {QString::fromLatin1(knr)})->toInt();
    }
    // Returns the work rows of one workstation, sorted by unit number, each joined with bars.
    // Later tests split them again and use the column positions: 8 standort, 9 station, 10 konto,
    // 11 bezeichnun.
    QStringList rows(const QString& ws = QStringLiteral("PC07"))
    {
        QStringList out;
        db::Recordset rs = db().query(QStringLiteral("SELECT knr, abldat, abldatum, name, vorname, gebdat, geschlecht, patbgr, standort, "
                                                     "station, konto, bezeichnun, tagesnumm FROM k_az_tmp WHERE compname = ? ORDER BY knr"),
                                      {ws});
        for (; !rs.isEOF(); rs.MoveNext()) {
            QStringList c;
            // The 13 has to match the number of columns in the SELECT above.
            for (int i = 0; i < 13; ++i) c << rs.field(i).toString();
            out << c.join(QLatin1Char('|'));
        }
        return out;
    }
};

// The sheet's own reads of k_az_tmp while it is made: each unit's claim by another workstation and
// the report's rows; the rows the claim wrote are not read back.
int gSheetReads = 0;

// Prints one patient's sheet, checks rows, marks, log and page, then calls again to show that a
// second sheet without waiting units changes none of them.
TEST_P(WorkSheet, ListsAndMarksExactlyThePatientsWaitingUnits)
{
    gSheetReads = 0;
    db::setStatementWatcher([](const db::Database& db, const QString& sql) {
        // Installing a watcher replaces the one of the fixture, so the fixture's watcher is called
        // from inside the new one to keep it working.
        test::fixtureStatementWatcher()(db, sql);
        if (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) && sql.contains(QLatin1String(" FROM k_az_tmp"), Qt::CaseInsensitive))
            ++gSheetReads;
    });
    // The patient number comes with trailing blanks and must still find the units stored under P.
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P  "));
    db::setStatementWatcher(test::fixtureStatementWatcher());
    // Two units are claimed with one read each, and the report reads its rows once: 2 + 1 = 3.
    EXPECT_EQ(gSheetReads, 3);
    // The expiry date is held twice, once as stored and once turned round as 2024.12.31. Both rows
    // carry the same patient columns; only the unit number differs.
    EXPECT_EQ(rows(), (QStringList{"K1|31.12.2024|2024.12.31|Huber|Anna|1950.03.07|W|A +ccddee-|CHI|CHI|4711|Erythrozyten EK|17",
                                   "K2|31.12.2024|2024.12.31|Huber|Anna|1950.03.07|W|A +ccddee-|CHI|CHI|4711|Erythrozyten EK|17"}));
    // The single row is the leftover from SetUp, which belongs to PC99.
    EXPECT_EQ(rows(QStringLiteral("PC99")).size(), 1) << "another workstation's sheet stays";
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K2"), -1);
    EXPECT_EQ(druck("K3"), 0) << "another patient's unit waits for its own sheet";
    EXPECT_EQ(druck("K4"), 0);
    EXPECT_EQ(log(), QByteArray("KONERVENANFORDERUNG_DRUCK  7 2024.03.0510:11:12\r\n"));
    ASSERT_EQ(documents(), QStringList{"krtestb.rpt"});
    EXPECT_EQ(recorder->jobs().last().printer, QStringLiteral("Laser1"));
    const QString text = pdfText(recorder->jobs().last().file);
    // K0 is the number of the old rows, so finding it on the page would mean that the work table
    // was not cleared or not filtered by workstation.
    EXPECT_TRUE(text.contains(QStringLiteral("K1")) && text.contains(QStringLiteral("K2")) && !text.contains(QStringLiteral("K0")))
        << text.toStdString();
    EXPECT_EQ(last("krtestb.rpt").value("info"), QStringLiteral("PC07  2024.03.0510:11:12"));

    // Nothing waits any more: nothing happens at all.
    clearJobs();
    // Both units carry the mark -1 by now. The two rows of the first sheet stay in the work table,
    // since the call ends before it clears them, and the log gets no second line.
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(log().count('\n'), 1);
}

// The rows are completed from what the claim read and wrote: the ward read once per unit when it is
// claimed, and a patient's product name written with her columns where all her rows are of that
// product, row by row where they are not; a row's account and product name come in one read.
int gWardReads = 0, gNameWrites = 0, gLookupReads = 0;

// Runs the same sheet with one product and then with two, counting statements as well as comparing
// rows, so a change that reads or writes more often is noticed even when the result is the same.
TEST_P(WorkSheet, RowsAreCompletedFromTheClaimsWardAndEachProductsName)
{
    product(QStringLiteral("TK"), -1);
    // The expected writes are 0 or 3, not 0 or 1: as soon as the patient's rows are of different
    // products, each of her three rows gets its own name update.
    struct Case {
        const char* name;
        bool secondProduct;
        int nameWrites;
        QStringList names;
    } cases[] = {{"one product", false, 0, {"Erythrozyten EK", "Erythrozyten EK"}},
                 {"two products", true, 3, {"Erythrozyten EK", "Erythrozyten EK", "Erythrozyten TK"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the units back to waiting; after the first round they carry the print mark and
        // would not be listed.
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
        // K5 stays reserved under the second product TK, which makes three units in this round.
        if (c.secondProduct) unit(QStringLiteral("K5"), QStringLiteral("TK"), QStringLiteral("P"), QStringLiteral("RES"), 0);
        gWardReads = gNameWrites = gLookupReads = 0;
        db::setStatementWatcher([](const db::Database& db, const QString& sql) {
            test::fixtureStatementWatcher()(db, sql);
            if (sql.contains(QLatin1String(" FROM pat_stat WHERE pnr = ?"), Qt::CaseInsensitive)) ++gWardReads;
            if (sql.startsWith(QLatin1String("UPDATE k_az_tmp SET bezeichnun"))) ++gNameWrites;
            // One statement that names both tables counts once. Reading account and product name
            // separately would double the count.
            if (sql.contains(QLatin1String(" FROM konten WHERE")) || sql.contains(QLatin1String(" FROM blutart WHERE"))) ++gLookupReads;
        });
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        db::setStatementWatcher(test::fixtureStatementWatcher());
        EXPECT_EQ(gWardReads, int(c.names.size()));
        EXPECT_EQ(gNameWrites, c.nameWrites);
        // The expected figure is one lookup for each listed row, two in the first round and three
        // in the second.
        EXPECT_EQ(gLookupReads, int(c.names.size()));
        const QStringList all = rows();
        // The loop below indexes both lists together, so their lengths have to agree first.
        ASSERT_EQ(all.size(), c.names.size());
        for (int i = 0; i < all.size(); ++i) {
            const QStringList f = all[i].split(QLatin1Char('|'));
            EXPECT_EQ(f[8], QStringLiteral("CHI")) << "standort";
            EXPECT_EQ(f[9], QStringLiteral("CHI")) << "station";
            EXPECT_EQ(f[10], QStringLiteral("4711")) << "konto";
            EXPECT_EQ(f[11], c.names[i]);
        }
    }
}

// Runs the three antibody settings in combination and checks the template as well as the header
// fields. The fields that must be left alone are listed too, because a wrongly filled one would
// print a statement that the setting does not ask for.
TEST_P(WorkSheet, TemplateAndAntibodyPairsFollowTheSettings)
{
    // The result is stored in lower case with a leading blank and is expected as NEGATIV. The
    // admission 7 is not the patient's current one, and the line names it.
    db().execute(QStringLiteral("INSERT INTO ak_scree (intaks, pnr, aufnahme, erg, wannein, aktiv) VALUES ('s1', 'P', '7', ' negativ', '2024.03.0508:00:00', -1)"));
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, wannein, aktiv) VALUES ('b1', 'P', '6', 'Anti-D', '2024.02.0108:00:00', -1)"));
    struct Case {
        int beiKprobe, aufAnforderung, lindgau;
        const char* form;
        Fields expected;      // pairs that must be there
        QStringList absent;   // pairs that must be left to the template
    };
    // The screening line turns the date round, from 2024.03.05 to 05.03.2024; the antibody line
    // further down keeps the stored form 2024.02.01.
    const QString screening = QStringLiteral("AK-Screening NEGATIV   VOM: 05.03.2024   AUFNAHME: 7");
    // AK_SCRE_BEI_KPROBE picks the template: 0, 1 and 2 give krtestb, krtestb1 and krtestb2. It
    // also gates the antibody lines, as the first row shows: with 0 they stay away although
    // AK_SCRE_AUF_ANFORDERUNG is 1. The last row has the value 1 but ends on krtestb2, because
    // BEFUND_LINDGAU is on and both kinds of field are filled.
    const std::vector<Case> cases = {
        {0, 1, 0, "krtestb.rpt", {}, {"AK-Suchtest", "ANTIKOERPERSUCHTEST"}},
        {1, 0, 0, "krtestb1.rpt", {{"AK-Suchtest", "0"}}, {"ANTIKOERPERSUCHTEST"}},
        {2, 1, 0, "krtestb2.rpt",
         {{"ANTIKOERPERSUCHTEST", screening}, {"ANTIKOERPERBESTIMMUNG", "ANTIKÖRPER Anti-D   VOM: 2024.02.01   AUFNAHME: 6"}},
         {"AK-Suchtest"}},
        {1, 1, 1, "krtestb2.rpt", {{"AK-Suchtest", "0"}, {"ANTIKOERPERSUCHTEST", screening}, {"ANTIKOERPERBESTIMMUNG", "ANTIKÖRPER Anti-K P||0"}}, {}},
    };
    // Two cases share the template krtestb2.rpt; the running number keeps their failure messages
    // apart.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form + std::to_string(n));
        setInt("AK_SCRE_BEI_KPROBE", static_cast<short>(c.beiKprobe));
        setInt("AK_SCRE_AUF_ANFORDERUNG", static_cast<short>(c.aufAnforderung));
        setInt("BEFUND_LINDGAU", static_cast<short>(c.lindgau));
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
        clearJobs();
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        ASSERT_EQ(documents(), QStringList{QString::fromLatin1(c.form)});
        const Fields f = last(QString::fromLatin1(c.form));
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) EXPECT_EQ(f.value(it.key()), it.value()) << it.key().toStdString();
        // The default makes a field that is missing from the report count the same as one that
        // still holds the template's text.
        for (const QString& a : c.absent) EXPECT_EQ(f.value(a, QStringLiteral("tpl")), QStringLiteral("tpl")) << a.toStdString();
        ++n;
    }
}

// Units of several patients print one sheet per patient: the antibody lines in a sheet's header are
// those of the patient whose units it lists, never another patient's.
TEST_P(WorkSheet, EachPatientsUnitsPrintUnderTheirOwnAntibodyLines)
{
    // Screening and finding are stored for P alone. If header values were carried from one sheet
    // to the next, they would show up on the sheet with Q's unit K3.
    db().execute(QStringLiteral("INSERT INTO ak_scree (intaks, pnr, aufnahme, erg, wannein, aktiv) VALUES ('s1', 'P', '0001', 'positiv', '2024.03.0508:00:00', -1)"));
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, wannein, aktiv) VALUES ('b1', 'P', '0001', 'Anti-K', '2024.02.0108:00:00', -1)"));
    setInt("AK_SCRE_BEI_KPROBE", 2);
    setInt("AK_SCRE_AUF_ANFORDERUNG", 1);
    // Without a patient number the call covers the waiting units of both patients.
    HMLOCREP_1::kreuz_dru(db(), QString());
    ASSERT_EQ(documents(), (QStringList{"krtestb2.rpt", "krtestb2.rpt"}));
    QStringList sheets;
    // The recorded jobs and the filled reports run in step, so the same index gives the page and
    // the header fields of one sheet.
    for (int i = 0; i < recorder->jobs().size(); ++i) {
        const QString text = pdfText(recorder->jobs().at(i).file);
        const auto& f = recorder->filled.at(i).formulas;
        QString units;
        for (const char* k : {"K1", "K2", "K3"})
            if (text.contains(QLatin1String(k))) units += QLatin1String(k);
        // Boils each sheet down to "units|antibody|screening". Cutting at the first run of three
        // blanks drops date and admission, which are not the point here.
        sheets << units + QLatin1Char('|') + f.value(QStringLiteral("ANTIKOERPERBESTIMMUNG")).section(QStringLiteral("   "), 0, 0) + QLatin1Char('|') +
                      f.value(QStringLiteral("ANTIKOERPERSUCHTEST")).section(QStringLiteral("   "), 0, 0);
    }
    // The order in which the patients' sheets are printed is not part of the check.
    sheets.sort();
    // "tpl": left to the template, which shows no line.
    EXPECT_EQ(sheets, (QStringList{"K1K2|ANTIKÖRPER Anti-K|AK-Screening POSITIV", "K3|tpl|tpl"}));
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K3"), -1);
    // K4 is in status FREI, so even a call for all patients leaves it unmarked.
    EXPECT_EQ(druck("K4"), 0);
}

// Goes through the label modes first, then through day numbers and the request printer, and last
// through the switch that holds back the sheet. K5 is added so that three units make the two kinds
// of label countable.
TEST_P(WorkSheet, LabelsDayNumbersPrinterAndNoSheet)
{
    unit(QStringLiteral("K5"), QStringLiteral("EK"), QStringLiteral("P"), QStringLiteral("RES"), 0);
    struct Case {
        int labels;
        int unitLabels, patientLabels;
    };
    // The number of copies of one label, not of labels: each label job is expected once, with
    // copies = 2.
    setInt("ANZAHL_DIAMED_ETIKETTEN", 2);
    // The number 5 ends up at the printer Etik5.
    setInt("DIAMED_ETIKDRUCKER", 5);
    // Mode 0 prints no labels, mode 1 one for each of the three units and one for the patient,
    // mode 2 just the patient's.
    for (const Case c : {Case{0, 0, 0}, Case{1, 3, 1}, Case{2, 0, 1}}) {
        SCOPED_TRACE(c.labels);
        setInt("DIAMED_KP_ETIKETTEN", static_cast<short>(c.labels));
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
        clearJobs();
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        int units = 0, patients = 0;
        for (int i = 0; i < recorder->jobs().size(); ++i) {
            // The work sheet itself is among the jobs and is no label.
            if (recorder->jobs().at(i).document != QLatin1String("DIAMEDETIK.RPT")) continue;
            EXPECT_EQ(recorder->jobs().at(i).printer, QStringLiteral("Etik5"));
            EXPECT_EQ(recorder->jobs().at(i).copies, 2);
            const auto& f = recorder->filled.at(i).formulas;
            // The patient's label is recognised by its number, patient P followed by admission
            // 0001.
            if (f.value("DiaMedNr") == QLatin1String("P0001")) {
                ++patients;
                EXPECT_EQ(f.value("DiaMedNrBC"), QStringLiteral("*P0001*"));
                EXPECT_EQ(f.value("PatName"), QStringLiteral("Huber"));
                EXPECT_EQ(f.value("PatGebDat"), QStringLiteral("1950.03.07"));
            } else {
                ++units;
                // Unit labels use the same template, so the fields carry other content than their
                // names say: the product code stands in PatName and the patient number in
                // PatGebDat.
                EXPECT_EQ(f.value("PatName"), QStringLiteral("EK"));
                EXPECT_EQ(f.value("PatGebDat"), QStringLiteral("P"));
                // The barcode field is the plain number between asterisks, the start and stop
                // characters of Code 39.
                EXPECT_EQ(f.value("DiaMedNrBC"), QLatin1Char('*') + f.value("DiaMedNr") + QLatin1Char('*'));
            }
        }
        EXPECT_EQ(units, c.unitLabels);
        EXPECT_EQ(patients, c.patientLabels);
    }

    // Own day numbers, the request printer, and a sheet that is not printed although all else runs.
    setInt("DIAMED_KP_ETIKETTEN", 0);
    // With this setting the rows no longer show the admission's 17. Each unit gets a number made
    // of the date and a three-digit counter, 20240305001 to 20240305003 in the order of the unit
    // numbers.
    setInt("KONSERVEN_TAGESNUMMER", 1);
    // Moves the sheet from Laser1 to Laser2.
    setInt("ANFORDERUNGDRUCKER", 2);
    db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
    clearJobs();
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    QStringList numbers;
    for (db::Recordset rs = db().query(QStringLiteral("SELECT tagesnumm FROM k_az_tmp WHERE compname = 'PC07' ORDER BY knr")); !rs.isEOF(); rs.MoveNext())
        numbers << rs.text(QStringLiteral("tagesnumm"));
    EXPECT_EQ(numbers, (QStringList{"20240305001", "20240305002", "20240305003"}));
    ASSERT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(recorder->jobs().last().printer, QStringLiteral("Laser2"));

    // Holds back the print but not the work around it: the units are still marked and the log
    // still gets its line.
    setInt("ALDRUCKKP_STOP", 1);
    db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
    clearJobs();
    // Earlier sheets in this test have logged already, so the check compares with the count before
    // the call.
    const int logLines = log().count('\n');
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(druck("K5"), -1);
    EXPECT_EQ(log().count('\n'), logLines + 1);
}

// The mark may be set only after the print went through. Otherwise a unit whose sheet never came
// out of the printer would not be listed again.
TEST_P(WorkSheet, ASheetThatDidNotPrintMarksNothing)
{
    // The print fails: with "go on" and with "leave" the units wait for the next sheet.
    for (int choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        SCOPED_TRACE(choice);
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0"));
        clearJobs();
        // Makes step 11 of report_out fail on the next run. It is set anew in each round.
        Proc::failStepForTest(QStringLiteral("report_out"), 11);
        ErrDesk::instance().scriptChoices({choice});
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        EXPECT_TRUE(recorder->jobs().isEmpty());
        EXPECT_EQ(druck("K1"), 0);
        EXPECT_EQ(druck("K2"), 0);
    }
    // The next sheet lists and marks them.
    clearJobs();
    // No failure is set for this call, so it shows that the failed rounds left nothing behind that
    // would keep K1 and K2 off a sheet.
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K2"), -1);
}

// Both sheets write to the same work table and are told apart by the workstation name. The second
// one must neither clear nor take over the rows of the first.
TEST_P(WorkSheet, TwoWorkstationsKeepTheirSheetsApart)
{
    // A connection of its own, as a second workstation would have.
    db::Database other = openAnother();
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    // The sheet's rows are filed under the name in this global at the time of the call, so it is
    // switched just for the second sheet and then put back.
    gWorkstation = QStringLiteral("PC08");
    HMLOCREP_1::kreuz_dru(other, QStringLiteral("Q"));
    gWorkstation = QStringLiteral("PC07");
    // The rows of PC07 must still be there after the sheet of PC08 was made.
    EXPECT_EQ(rows().size(), 2);
    const QStringList q = rows(QStringLiteral("PC08"));
    ASSERT_EQ(q.size(), 1);
    EXPECT_TRUE(q.first().startsWith(QStringLiteral("K3|"))) << q.first().toStdString();
    EXPECT_TRUE(q.first().contains(QStringLiteral("|Maier|")));
}

// Two workstations print their work sheets at once: a unit the first sheet holds while it prints is
// not on the second, and a sheet that failed gives its units to the next one at once.
TEST_P(WorkSheet, TwoSheetsAtOnceListEachUnitOnOne)
{
    db::Database other = openAnother();
    // Prints P's sheet as PC08 on the second connection and returns how many jobs that added. The
    // name has to go back to PC07 before returning, because the lambda also runs in the middle of
    // the first sheet, whose remaining steps work under that name.
    const auto secondSheet = [&] {
        gWorkstation = QStringLiteral("PC08");
        const qsizetype before = recorder->jobs().size();
        HMLOCREP_1::kreuz_dru(other, QStringLiteral("P"));
        gWorkstation = QStringLiteral("PC07");
        return recorder->jobs().size() - before;
    };
    // Starts at -1 so that a hook that never ran cannot pass for a second sheet that printed
    // nothing.
    qsizetype printedMeanwhile = -1;
    // Runs the second sheet while the first is printing. At that moment K1 and K2 are claimed by
    // PC07 but not yet marked, so the mark alone could not keep them off the second sheet.
    recorder->whilePrinting = [&] { printedMeanwhile = secondSheet(); };
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_EQ(printedMeanwhile, 0) << "K1 and K2 printed on two sheets";
    EXPECT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(rows().size(), 2);
    // The second sheet found no unit to claim and so left no rows under its name.
    EXPECT_TRUE(rows(QStringLiteral("PC08")).isEmpty());
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K2"), -1);

    // The second half turns the case round: the first sheet claims both units and then fails to
    // print.
    db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0"));
    clearJobs();
    Proc::failStepForTest(QStringLiteral("report_out"), 11);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    // The claim of the failed sheet must be given up by the time it returns, since the other
    // workstation asks for the same units right after.
    EXPECT_EQ(secondSheet(), 1);
    EXPECT_EQ(rows(QStringLiteral("PC08")).size(), 2);
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K2"), -1);
}

// A step of the sheet or of its print fails at random, and the person goes on or leaves: every unit
// marked printed is on a sheet that printed (one whose print did not complete marks nothing, its
// units wait for the next), and no sheet's rows stay open to keep its units from the next one.
TEST_P(WorkSheet, AStepFailingAnywhereMarksOnlyWhatASheetPrinted)
{
    // A procedure with its first and last step, both included.
    struct Target {
        const char* procedure;
        int first, last;
    };
    const Target targets[] = {{"kreuz_dru", 1, 12}, {"report_out", 1, 14}, {"write_to_k_az_tmp", 1, 1}, {"", 1, 6}};
    // The fixed seed makes the 24 rounds the same on each run, so a failing round can be repeated.
    QRandomGenerator rng(25);
    for (int round = 0; round < 24; ++round) {
        const Target& t = targets[rng.bounded(4)];
        // The upper limit of bounded() is excluded, hence the + 1: for steps 1 to 12 it draws 0 to
        // 11 and adds the first step.
        const int step = t.first + int(rng.bounded(t.last - t.first + 1));
        const int choice = rng.bounded(2) ? ErrDesk::ContinueNext : ErrDesk::LeaveProcedure;
        SCOPED_TRACE(QStringLiteral("round %1: %2 step %3, choice %4").arg(round).arg(QString::fromLatin1(t.procedure)).arg(step).arg(choice).toStdString());
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0"));
        clearJobs();
        Proc::failStepForTest(QString::fromLatin1(t.procedure), step);
        // The same answer is queued twice, in case the failure brings up a second dialog further
        // out.
        ErrDesk::instance().scriptChoices({choice, choice});
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        // A step that was never reached would stay armed and strike in the next round, whose trace
        // would then name the wrong failure.
        Proc::failStepForTest(QString(), 0);
        // Stays empty when nothing was printed, so any marked unit then fails the check below.
        const QString printed = recorder->jobs().isEmpty() ? QString() : pdfText(recorder->jobs().last().file);
        for (const char* knr : {"K1", "K2"})
            if (druck(knr) != 0) {
                // Checked in one direction: a marked unit must be on the page. A unit that was
                // printed but not marked is allowed, as it merely comes up again on the next
                // sheet.
                EXPECT_TRUE(printed.contains(QString::fromLatin1(knr))) << knr << " marked without its sheet";
            }
        // Rows with aktiv = -1 are the open claims. One that is left behind would keep its unit
        // off later sheets, from whichever workstation. The old K0 rows from SetUp are outside
        // this count.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM k_az_tmp WHERE knr IN ('K1', 'K2') AND aktiv = -1"))->toInt(), 0)
            << "a sheet's rows left open";
        // Stops at the first failing round, since the rounds share their database and later ones
        // could fail as a consequence.
        if (HasFailure()) break;
    }
}

HEMORA_DB_TEST_SUITE(WorkSheet);

// ---- crossmatch request work sheet --------------------------------------------------------

struct RequestSheet : UnitDocs {
    // Prepares patient, admission, account and product for the request sheet, and makes two things
    // predictable: the text of an untouched Kell field and the random job number.
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        // The template's Kell field is empty, which could not be told from one that was filled
        // with nothing. The copy in the test folder gets the text tpl, so an unset field can be
        // recognised.
        QByteArray t = readFile(tpl.filePath(QStringLiteral("kt_arb.rpt")));
        t.replace("<formula name=\"Kell\"></formula>", "<formula name=\"Kell\">tpl</formula>");
        writeFile(tpl.filePath(QStringLiteral("kt_arb.rpt")), t);
        // The job number is derived from this value as the whole part of 0.5 * 32000, plus 1,
        // which gives the 16001 in the checks.
        Module5::setRandomForTest([] { return 0.5; });
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QString(), QStringLiteral("CHI"));
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
        product(QStringLiteral("EK"), -1);
    }
    // The random source is global, so it is put back before the base class clears up; later tests
    // would otherwise draw the same number each time.
    void TearDown() override
    {
        Module5::setRandomForTest(nullptr);
        UnitDocs::TearDown();
    }
    // Prints the sheet for P1 and admission 0001. The number of units is passed as text, because
    // it is printed as given, for example "2 Stk".
    void sheet(const QString& konsanzahl = QStringLiteral("2"), const QString& bart = QStringLiteral("EK"))
    {
        HMLOCREP_1::kt_sammelanf_druck(QStringLiteral("P1"), QStringLiteral("0001"), konsanzahl, bart, db());
    }
    // The job rows of a workstation in the order of writing: "running number|Aufnahme|Art|Inhalt|ANM|Datum|JOBNR".
    QStringList jobRows(const QString& ws = QStringLiteral("PC07"))
    {
        QStringList out;
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT Intbakan, Aufnahme, Art, Inhalt, ANM, Datum, JOBNR FROM befuakan WHERE COMPNAME = ?"), {ws});
        for (const auto& r : rs.rows()) {
            QStringList c;
            for (const QVariant& v : r) c << v.toString();
            // The key is made of the admission, an 18-character stamp such as 2024.03.0510:11:12
            // and a five-digit running number. Skipping the admission's length plus 18 leaves that
            // number, which does not depend on the time of the run.
            c[0] = c[0].mid(c[1].size() + 18, 5);
            out << c.join(QLatin1Char('|'));
        }
        // Each string begins with the zero-padded running number, so sorting as text restores the
        // order of writing.
        out.sort();
        return out;
    }
};

// Checks how findings and remarks become job rows, in the table and again on the printed page, and
// then that a sheet without either is still printed.
TEST_P(RequestSheet, JobRowsOfFindingsAndRemarksInTheirOrder)
{
    // Covers a plain finding, a suspicion without finding or date, a suspicion with a date, and an
    // inactive row. The suspicion a2 is written out as a sentence, and a4 must not appear.
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, verdacht, befund, wannein, aktiv) VALUES "
                                "('a1', 'P1', '0001', 0, 'Anti-D', '2024.02.0110:00:00', -1), "
                                "('a2', 'P1', '0002', -1, NULL, NULL, -1), "
                                "('a3', 'P1', '0003', -1, '', '2024.02.0310:00:00', -1), "
                                "('a4', 'P1', '0004', 0, 'Anti-K', NULL, 0)"));
    // The key holds the patient padded to four characters, the admission padded to eight, and the
    // stamp of finding a1. That is how the remark titer 1:8 gets to the row of Anti-D.
    db().execute(QStringLiteral("INSERT INTO Ak_anm (INTpd, pnr, aufnahme, anm, aktiv) VALUES ('P1  0001    2024.02.0110:00:00', 'P1', '0001', 'titer 1:8', -1)"));
    // The date printed for a remark comes from the stamp inside its key: 2024.01.15 becomes
    // 15.01.2024. The second row has neither admission nor text, and both are expected as dashes.
    db().execute(QStringLiteral("INSERT INTO Dat_An (Intpd, Pnr, Aufnahme, Anm1, aktiv) VALUES "
                                "('P1  0001    2024.01.1508:00:00', 'P1', '0001', 'Bemerkung eins', -1), "
                                "('P1  0009    2024.01.1608:00:00', 'P1', NULL, NULL, -1), "
                                "('P1  0002    2024.01.1708:00:00', 'P1', '0002', 'zwei', -1)"));
    // An old row for each of two workstations. The one of PC07 has to be gone after the new job,
    // the one of PC99 must stay.
    db().execute(QStringLiteral("INSERT INTO befuakan (Intbakan, Aufnahme, Inhalt, JOBNR, COMPNAME, aktiv) VALUES "
                                "('alt1', '0001', 'alt', '5', 'PC07', -1), ('fremd', '0001', 'fremd', '5', 'PC99', -1)"));
    sheet();
    const QString antibody = QStringLiteral("Antikörper");
    // Findings come first although their dates are later than those of the remarks; the running
    // number goes on across both groups. The rows share one job number.
    EXPECT_EQ(jobRows(), (QStringList{"00001|0001|" + antibody + "|Anti-D|titer 1:8|01.02.2024|16001",
                                      "00002|0002|" + antibody + "|Verdacht auf irreguläre Antikörper|||16001",
                                      "00003|0003|" + antibody + "||||16001",
                                      "00004|0001|Anm.:|Bemerkung eins||15.01.2024|16001",
                                      "00005|---|Anm.:|---||16.01.2024|16001",
                                      "00006|0002|Anm.:|zwei||17.01.2024|16001"}));
    EXPECT_EQ(jobRows(QStringLiteral("PC99")).size(), 1) << "another workstation's job stays";
    ASSERT_EQ(documents(), QStringList{"kt_arb.rpt"});
    const Fields f = last(QStringLiteral("kt_arb.rpt"));
    EXPECT_EQ(f.value("jobnr"), QStringLiteral("16001"));
    EXPECT_EQ(f.value("compname"), QStringLiteral("PC07"));
    const QString text = pdfText(recorder->jobs().last().file);
    // The search for each line starts where the last one was found, so the lines have to follow
    // each other in this order on the page.
    qsizetype at = 0;
    for (const char* line : {"Anti-D", "Verdacht auf irreguläre Antikörper", "Bemerkung eins", "---", "zwei"}) {
        const qsizetype next = text.indexOf(QString::fromUtf8(line), at);
        // A line that is not found gives -1, which is never greater than at - 1 because at starts
        // at 0 and does not go down.
        EXPECT_GT(next, at - 1) << line << "\n" << text.toStdString();
        // Keeps the position after a miss, so that one missing line does not send the search
        // backwards for the next.
        at = std::max(at, next);
    }

    // Neither findings nor remarks: no rows, the sheet still prints.
    db().execute(QStringLiteral("DELETE FROM ak_befun"));
    db().execute(QStringLiteral("DELETE FROM Dat_An"));
    clearJobs();
    sheet();
    // The rows of the first sheet were still in the table, so this also shows that a job without
    // content clears its predecessor.
    EXPECT_TRUE(jobRows().isEmpty());
    EXPECT_EQ(documents(), QStringList{"kt_arb.rpt"});
}

// Each case alters one thing in the stored data, prints the sheet and compares the fields listed
// for it; the others are not looked at.
TEST_P(RequestSheet, PatientWardProductAndJobValues)
{
    struct Case {
        const char* name;
        const char* arrange;  // a statement run before the sheet, or ""
        double random;
        const char* konsanzahl;
        Fields expected;
    };
    // The random values mark the ends of the job number range: 0.0 gives 1, and 0.99999 gives
    // 31999.68, cut to 31999, plus 1 = 32000. The Kell sign is split off at a length of exactly
    // ten characters: A +ccddee- becomes A +ccddee and KELL -, while groups of nine or eleven are
    // printed whole and leave Kell unset. NULL values show as dashes, two for the birth date and
    // one for the sex.
    const std::vector<Case> cases = {
        {"as stored", "", 0.0, "2 Stk",
         {{"PatName", "Huber"}, {"PatVorname", "Anna"}, {"PatGebDat", "1950.03.07"}, {"PatGeschl", "W"}, {"PatBgr", "A +ccddee"},
          {"Kell", "KELL -"}, {"PatStat", "CHI"}, {"PatKonto", "4711"}, {"Konsart", "EK"}, {"Konsmenge", "2 Stk"},
          {"Konsbez", "Erythrozyten EK"}, {"kisnr", "AZ1"}, {"jobnr", "1"}, {"HemoraUser", "Dr. Berger"}, {"BPnr", "P1"},
          {"BAufnahme", "0001"}}},
        {"last random", "", 0.99999, "2", {{"jobnr", "32000"}, {"Konsmenge", "2"}}},
        {"no active master row", "UPDATE patstamm SET aktiv = 0", 0.5, "2",
         {{"PatName", ""}, {"PatVorname", ""}, {"PatGebDat", ""}, {"PatGeschl", ""}, {"PatBgr", ""}, {"Kell", "tpl"}}},
        {"missing values", "UPDATE patstamm SET name = NULL, vorname = NULL, gebdat = NULL, geschlecht = NULL, bgr = NULL", 0.5, "2",
         {{"PatName", "---"}, {"PatVorname", "---"}, {"PatGebDat", "--"}, {"PatGeschl", "-"}, {"PatBgr", "---"}, {"Kell", "tpl"}}},
        {"nine characters", "UPDATE patstamm SET bgr = 'A +ccddee'", 0.5, "2", {{"PatBgr", "A +ccddee"}, {"Kell", "tpl"}}},
        {"eleven characters", "UPDATE patstamm SET bgr = 'A +ccddee-x'", 0.5, "2", {{"PatBgr", "A +ccddee-x"}, {"Kell", "tpl"}}},
        {"no active ward row", "UPDATE pat_stat SET aktiv = 0", 0.5, "2", {{"PatStat", ""}, {"PatKonto", ""}}},
        {"NULL ward", "UPDATE pat_stat SET stat = NULL", 0.5, "2", {{"PatStat", "---"}, {"PatKonto", ""}}},
        {"account NULL", "UPDATE konten SET konto = NULL", 0.5, "2", {{"PatStat", "CHI"}, {"PatKonto", "---"}}},
        {"no account row", "DELETE FROM konten", 0.5, "2", {{"PatKonto", ""}}},
        {"inactive product", "UPDATE blutart SET aktiv = 0", 0.5, "2", {{"Konsbez", ""}, {"Konsart", "EK"}}},
        {"no admission row", "UPDATE patdat SET aktiv = 0", 0.5, "2", {{"kisnr", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement of a case changes or deletes master data, so the tables are emptied and
        // filled again before the next one; otherwise the cases would add up.
        db().transaction([&] {
            db().execute(QStringLiteral("DELETE FROM patstamm"));
            db().execute(QStringLiteral("DELETE FROM pat_stat"));
            db().execute(QStringLiteral("DELETE FROM patdat"));
            db().execute(QStringLiteral("DELETE FROM konten"));
            // The product row is kept and only made active again, undoing the inactive product
            // case.
            db().execute(QStringLiteral("UPDATE blutart SET aktiv = -1"));
        });
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QString(), QStringLiteral("CHI"));
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
        if (*c.arrange) db().execute(QString::fromLatin1(c.arrange));
        const double r = c.random;
        // The value is captured by copy, because the generator stays installed after this round
        // and is still used by the sheet below the loop.
        Module5::setRandomForTest([r] { return r; });
        clearJobs();
        sheet(QString::fromLatin1(c.konsanzahl));
        const Fields f = last(QStringLiteral("kt_arb.rpt"));
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) EXPECT_EQ(f.value(it.key()), it.value()) << it.key().toStdString();
    }
    clearJobs();
    sheet(QStringLiteral("2"), QStringLiteral("XX"));
    EXPECT_EQ(last(QStringLiteral("kt_arb.rpt")).value("Konsbez"), QString()) << "a product without row";
}

HEMORA_DB_TEST_SUITE(RequestSheet);

}  // namespace
