// The unit documents: the crossmatch work sheet and its labels, the accompanying note with its SAP
// provision rows, the crossmatch findings (single, duplicate, archive copies, collective) and the
// delivery notes. Each is printed through the
// engine on recording printers; the values are read from the filled report, the rows and logs
// from the database and the workstation folder.
#include "BefundFixture.h"
#include "FieldRecorder.h"

#include "data/CDBSAPORDER.h"
#include "data/LookupServices.h"
#include "data/SAPKonsbe.h"
#include "data/StatusTables.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_unitdocs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlDatabase>

using namespace hemora;
using namespace hemora::test;

namespace {

using Fields = QMap<QString, QString>;

// Prints the documents that go with a blood unit and compares filled fields, PDF text, database
// rows and log files with what is expected. UnitDocs prepares templates, printers, globals and
// helpers that insert rows; the fixtures derived from it add patients, products and units for one
// kind of document. A test inserts rows, calls a procedure of HMLOCREP_1 and reads the outcome
// through documents(), last() and the recorder. Selected empty fields of the templates get the
// text "tpl" beforehand: read back, it means that the document left the field alone, while an
// empty text means it was set to empty. clearJobs() separates the rounds of a test.
struct UnitDocs : BefundTest {
    // The status, external house, order and provision tables are added to those of the base
    // fixture, because the documents read or write them and the helpers below insert into them.
    void addTables(schema::Catalog& c) override
    {
        BefundTest::addTables(c);
        schema::addStatusTables(c);
        c.add(schema::extHausTable());
        c.add(schema::sapOrderTable());
        c.add(schema::sapKonsbeTable());
    }
    void SetUp() override
    {
        BefundTest::SetUp();
        if (IsSkipped()) return;
        // Installs printers for sets 1, 2, 4 and 5, the same numbers that get a name below. Name,
        // driver and port are given for each.
        recorder = std::make_shared<FieldRecorder>(QList<reports::InstalledPrinter>{
            {QStringLiteral("Laser1"), QStringLiteral("w"), QStringLiteral("P1")},
            {QStringLiteral("Laser2"), QStringLiteral("w"), QStringLiteral("P2")},
            {QStringLiteral("Etik4"), QStringLiteral("z"), QStringLiteral("U4")},
            {QStringLiteral("Etik5"), QStringLiteral("z"), QStringLiteral("U5")}},
            pdfDir.path());
        reports::setPrinterSystem(recorder);
        // The shipped templates, with a text of their own in the fields a document may leave unset.
        useShippedTemplatesIn(tpl.path());
        // Goes over the files of the temporary folder. The replacement matches a formula with an
        // empty body only, so a template that brings a text of its own in one of these fields
        // keeps it.
        for (const QString& f : QDir(tpl.path()).entryList(QDir::Files)) {
            QByteArray t = readFile(tpl.filePath(f));
            for (const char* name : {"AK-Suchtest", "ANTIKOERPERSUCHTEST", "ANTIKOERPERBESTIMMUNG", "Kreustest", "BKell", "BANM4",
                                     "Zustext1", "Zustext2", "Zustext3", "Zustext4", "Zustext5", "Zustext6", "Bergebnis",
                                     "Buser", "Ausgabe_user", "Ls_NR", "PatMAC"})
                t.replace(QByteArray("<formula name=\"") + name + "\"></formula>", QByteArray("<formula name=\"") + name + "\">tpl</formula>");
            writeFile(tpl.filePath(f), t);
        }
        for (int n : {1, 2, 4, 5}) {
            const QString i = QString::number(n);
            // Sets below 4 are named Laser and the others Etik, so 2 gives Laser2 and 5 gives
            // Etik5. The byte array behind constData() lives until the end of the statement, which
            // is long enough for the call.
            setText(("PRINTER_NAME_" + i).toLatin1().constData(), (n < 4 ? QStringLiteral("Laser") : QStringLiteral("Etik")) + i);
        }
        gLogKonserven = QStringLiteral("\\PC07_kons.log");
        // The file lies in the program folder and survives a test, so it is removed here; several
        // tests count its lines from zero.
        QFile::remove(logFile());
        // Kept as text although it goes into a number column later. The log lines and the
        // provision rows of the tests show this 7.
        gUserCode = QStringLiteral("7");
        gUserSurname = QStringLiteral("Berger");
        gSapBookOnUnitSlip = -1;
        gPrintUnitSlipReport = -1;
        // Kept before the stub replaces it, so that TearDown can put the real function back for
        // the tests that follow.
        savedAk_ = lookupServices().AKStatus4Patient;
        // The stub returns its arguments inside the text: for patient P, an empty AZ and flag 0
        // the first text is "Anti-K P||0". A test can thus see with which values the document
        // asked.
        lookupServices().AKStatus4Patient = [](const QString& pnr, QString& a, QString& b, const QString& az, short flag, db::Database&) {
            a = QStringLiteral("Anti-K ") + pnr + QLatin1Char('|') + az + QLatin1Char('|') + QString::number(flag);
            b = QStringLiteral("letzter AKS: neg 01.03.2024");
        };
    }
    void TearDown() override
    {
        lookupServices().AKStatus4Patient = savedAk_;
        // Both switches are globals and a test may end early while one of them is 0; they return
        // to -1 here, the value the tests start from.
        gSapBookOnUnitSlip = -1;
        gPrintUnitSlipReport = -1;
        BefundTest::TearDown();
    }
    static QString logFile() { return platform::ProgramFile(QStringLiteral("PC07_kons.log")); }
    // Read afresh on each call, so a test sees the lines added since its last look.
    static QByteArray log() { return readFile(logFile()); }

    // Inserts an active unit. The expiry goes into abldat and abldatum in the same form, which
    // lets a test pass either notation and see how it is rewritten. druck 0 means still waiting
    // for the work sheet, -1 already printed. The table name cannot be bound as a value and is
    // joined into the statement; the callers pass fixed names.
    void unit(const QString& knr, const QString& bart, const QVariant& pnr, const QString& stat, int druck,
              const QString& abldat = QStringLiteral("2024.12.31"), const QString& bgr = QStringLiteral("A +ccddee-"),
              const QString& auf = QStringLiteral("0001"), const char* table = "blutban1")
    {
        db().execute(QStringLiteral("INSERT INTO ") + QString::fromLatin1(table) +
                         QStringLiteral(" (knr, pnr, aufnahme, bgr, abldat, abldatum, stat, druck, bart, aktiv) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                     {knr, pnr, auf, bgr, abldat, abldat, stat, druck, bart});
    }
    // Inserts a product. krTest is -1 for a product that needs a crossmatch and 0 for one that
    // does not; konsben may name a template of its own for the accompanying note and is NULL
    // unless given.
    void product(const QString& bart, int krTest, const QVariant& konsben = QVariant(), int eigenblut = 0)
    {
        db().execute(QStringLiteral("INSERT INTO blutart (blutart, bezeichnun, kr_test, eigenblut, barttyp, konsben, aktiv) "
                                    "VALUES (?, ?, ?, ?, 'EK', ?, -1)"),
                     {bart, QStringLiteral("Erythrozyten ") + bart, krTest, eigenblut, konsben});
    }
    // Inserts a crossmatch result. The key consists of patient, unit and time, so several results
    // for one unit need different times. werein 3 is the user whose name the note looks up.
    void crossmatch(const QString& knr, const QString& bart, const QString& pnr, const QString& ok, int werein = 3,
                    const QString& wann = QStringLiteral("2024.03.0409:00:00"))
    {
        db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, kr_ok, anadat, werein, wannein, aktiv) "
                                    "VALUES (?, ?, '0001', ?, ?, ?, '04.03.2024', ?, ?, -1)"),
                     {pnr + knr + wann, pnr, knr, bart, ok, werein, wann});
    }
    // The key is left to the caller because the duplicate finding picks its remarks by a key that
    // starts with patient, unit, product and crossmatch date. anm is a variant so that a NULL
    // remark can be stored.
    void remark(const QString& key, const QString& pnr, const QString& auf, const QString& knr, const QVariant& anm)
    {
        db().execute(QStringLiteral("INSERT INTO kt_bef_a (intktbefa, pnr, aufnahme, knr, bart, anm, aktiv) VALUES (?, ?, ?, ?, 'EK', ?, -1)"),
                     {key, pnr, auf, knr, anm});
    }
    // The formula values of the last job on a template, by name.
    Fields last(const QString& document) const
    {
        // Searches from the newest job backwards, so that a document printed twice gives its
        // latest values. The names are compared without case. If no job matches, an empty map
        // comes back and each field reads as empty, so tests check documents() first where that
        // would mislead.
        for (int i = recorder->jobs().size() - 1; i >= 0; --i)
            if (recorder->jobs().at(i).document.compare(document, Qt::CaseInsensitive) == 0) {
                Fields f;
                const auto& formulas = recorder->filled.at(i).formulas;
                for (auto it = formulas.begin(); it != formulas.end(); ++it) f.insert(it.key(), it.value());
                return f;
            }
        return {};
    }
    // Empties jobs and values together so that their indexes keep matching. The log file is left
    // alone: its line count runs on through a test.
    void clearJobs()
    {
        recorder->clear();
        recorder->filled.clear();
    }
    QStringList documents() const
    {
        QStringList d;
        for (const auto& j : recorder->jobs()) d << j.document;
        return d;
    }
    // Gives each provision row as one text with its cells between bars. The order by sendestatus
    // puts NEW before OKS and STO, and the cancellation test relies on the STO row being last.
    QStringList sapRows()
    {
        QStringList out;
        db::Recordset rs = db().query(QStringLiteral("SELECT * FROM SAPKONSBE ORDER BY sendestatus, blutkodat"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            for (const char* c : {"EINRICHTUNG", "ORDERID", "BLUTDEBG", "BLUTKODAT", "BLUTKOUHR", "BLUTKONS", "BLUTKOAM",
                                  "BLUTKOBGM", "BLUTBARCOD", "BLUTDERH", "BLUTSTORN", "SENDESTATUS", "LFDNR", "LFDDAY",
                                  "BART", "PNR", "AUFNAHME", "WEREIN"})
                cells << rs.text(QString::fromLatin1(c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    QTemporaryDir tpl;
    std::shared_ptr<FieldRecorder> recorder;
    // Takes its type from the service itself, so it follows a change of the function's signature.
    decltype(LookupServices::AKStatus4Patient) savedAk_;
};

// ---- crossmatch work sheet -----------------------------------------------------------------

struct WorkSheet : UnitDocs {
    // Patient P has two waiting units with different states, K1 and K2. K3 belongs to patient Q
    // and K4 to nobody, so a selection that reaches too far shows up in the rows or in the marks.
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P"), QStringLiteral("0001"), QStringLiteral("AZ1"), QStringLiteral("17"), QStringLiteral("CHI"));
        // The account is stored with blanks around it and is expected as 4711 in the sheet's rows.
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', ' 4711 ', -1)"));
        patient(QStringLiteral("Q"), QStringLiteral("0 -ccddee-"), QStringLiteral("Maier"));
        product(QStringLiteral("EK"), -1);
        // K1 has its expiry day first and K2 year first. The sheet's rows show both as 31.12.2024
        // and 2024.12.31, so either notation is brought into both forms.
        unit(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P"), QStringLiteral("RES"), 0, QStringLiteral("31.12.2024"));
        unit(QStringLiteral("K2"), QStringLiteral("EK"), QStringLiteral("P"), QStringLiteral("BER"), 0);
        unit(QStringLiteral("K3"), QStringLiteral("EK"), QStringLiteral("Q"), QStringLiteral("RES"), 0);
        unit(QStringLiteral("K4"), QStringLiteral("EK"), QString(""), QStringLiteral("FREI"), 0);
        // Leaves one old row for this workstation and one for another. A new sheet has to clear
        // the first and keep the second.
        for (const char* ws : {"PC07", "PC99"})
            db().execute(QStringLiteral("INSERT INTO k_az_tmp (intkaztmp, pnr, knr, bart, compname, aktiv) VALUES (?, 'OLD', 'K0', 'EK', ?, -1)"),
                         {QStringLiteral("old") + ws, QString::fromLatin1(ws)});
        settings::setText(QStringLiteral("KONSAL_AZ_TAGESNUMMER"), QStringLiteral("NO"));
    }
    // Reads the mark of one unit. The result is used without asking whether a row was found, so
    // the number passed must exist in blutban1.
    int druck(const char* knr)
    {
        return db().scalar(QStringLiteral("SELECT druck FROM blutban1 WHERE knr = ?"), {QString::fromLatin1(knr)})->toInt();
    }
    QStringList rows(const QString& ws = QStringLiteral("PC07"))
    {
        QStringList out;
        db::Recordset rs = db().query(QStringLiteral("SELECT knr, abldat, abldatum, name, vorname, gebdat, geschlecht, patbgr, standort, "
                                                     "station, konto, bezeichnun, tagesnumm FROM k_az_tmp WHERE compname = ? ORDER BY knr"),
                                      {ws});
        for (; !rs.isEOF(); rs.MoveNext()) {
            QStringList c;
            // The 13 is the number of columns in the statement above; a column added there needs
            // the same change here, or it is left out of the comparison.
            for (int i = 0; i < 13; ++i) c << rs.field(i).toString();
            out << c.join(QLatin1Char('|'));
        }
        return out;
    }
};

TEST_P(WorkSheet, ListsAndMarksExactlyThePatientsWaitingUnits)
{
    // The patient number comes with trailing blanks and must still find the units stored under
    // "P".
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P  "));
    // Two rows and no more: the old K0 row of this workstation is gone. The surname, birth date
    // and group come from the patient, the account from the ward, the product text from its own
    // table and 17 from the admission.
    EXPECT_EQ(rows(), (QStringList{"K1|31.12.2024|2024.12.31|Huber|Anna|1950.03.07|W|A +ccddee-|CHI|CHI|4711|Erythrozyten EK|17",
                                   "K2|31.12.2024|2024.12.31|Huber|Anna|1950.03.07|W|A +ccddee-|CHI|CHI|4711|Erythrozyten EK|17"}));
    EXPECT_EQ(rows(QStringLiteral("PC99")).size(), 1) << "another workstation's sheet stays";
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K2"), -1);
    EXPECT_EQ(druck("K3"), 0) << "another patient's unit waits for its own sheet";
    EXPECT_EQ(druck("K4"), 0);
    // The line holds a fixed name, the user code and the time, with day and hour written together.
    // One sheet gives one line, however many units it lists.
    EXPECT_EQ(log(), QByteArray("KONERVENANFORDERUNG_DRUCK  7 2024.03.0510:11:12\r\n"));
    ASSERT_EQ(documents(), QStringList{"krtestb.rpt"});
    EXPECT_EQ(recorder->jobs().last().printer, QStringLiteral("Laser1"));
    const QString text = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(text.contains(QStringLiteral("K1")) && text.contains(QStringLiteral("K2")) && !text.contains(QStringLiteral("K0")))
        << text.toStdString();
    EXPECT_EQ(last("krtestb.rpt").value("info"), QStringLiteral("PC07  2024.03.0510:11:12"));

    // Nothing waits any more: nothing happens at all.
    clearJobs();
    // Both units are marked now, so nothing is waiting. The call must end before it clears the
    // workstation's rows or writes to the log; the two rows and the single log line from the first
    // call stand.
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(rows().size(), 2);
    EXPECT_EQ(log().count('\n'), 1);
}

TEST_P(WorkSheet, TemplateAndAntibodyPairsFollowTheSettings)
{
    // The result is stored with a leading blank and in small letters; the sheet shows it trimmed
    // and in capitals, "AK-Screening NEGATIV". The admission in the row is 7, not the 0001 of the
    // units, so the finding is looked up by patient.
    db().execute(QStringLiteral("INSERT INTO ak_scree (intaks, pnr, aufnahme, erg, wannein, aktiv) VALUES ('s1', 'P', '7', ' negativ', '2024.03.0508:00:00', -1)"));
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, wannein, aktiv) VALUES ('b1', 'P', '6', 'Anti-D', '2024.02.0108:00:00', -1)"));
    struct Case {
        int beiKprobe, aufAnforderung, lindgau;
        const char* form;
        Fields expected;      // pairs that must be there
        QStringList absent;   // pairs that must be left to the template
    };
    const QString screening = QStringLiteral("AK-Screening NEGATIV   VOM: 05.03.2024   AUFNAHME: 7");
    // The first setting picks the template: 0 gives krtestb.rpt, 1 krtestb1.rpt, 2 krtestb2.rpt.
    // With the third setting at 1 it is krtestb2.rpt even for 1, and the antibody text then comes
    // from the status service, hence the stub's "Anti-K P||0" in the last case.
    const std::vector<Case> cases = {
        {0, 1, 0, "krtestb.rpt", {}, {"AK-Suchtest", "ANTIKOERPERSUCHTEST"}},
        {1, 0, 0, "krtestb1.rpt", {{"AK-Suchtest", "0"}}, {"ANTIKOERPERSUCHTEST"}},
        {2, 1, 0, "krtestb2.rpt",
         {{"ANTIKOERPERSUCHTEST", screening}, {"ANTIKOERPERBESTIMMUNG", "ANTIKÖRPER Anti-D   VOM: 2024.02.01   AUFNAHME: 6"}},
         {"AK-Suchtest"}},
        {1, 1, 1, "krtestb2.rpt", {{"AK-Suchtest", "0"}, {"ANTIKOERPERSUCHTEST", screening}, {"ANTIKOERPERBESTIMMUNG", "ANTIKÖRPER Anti-K P||0"}}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form + std::to_string(n));
        setInt("AK_SCRE_BEI_KPROBE", static_cast<short>(c.beiKprobe));
        setInt("AK_SCRE_AUF_ANFORDERUNG", static_cast<short>(c.aufAnforderung));
        setInt("BEFUND_LINDGAU", static_cast<short>(c.lindgau));
        // The round before has marked the units as printed; without taking the marks back there
        // would be nothing waiting and no sheet.
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
        clearJobs();
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        ASSERT_EQ(documents(), QStringList{QString::fromLatin1(c.form)});
        const Fields f = last(QString::fromLatin1(c.form));
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it) EXPECT_EQ(f.value(it.key()), it.value()) << it.key().toStdString();
        // A field the template does not offer gets "tpl" as the default here, so the check accepts
        // both a missing field and one that was left unset. It fails as soon as the document
        // writes anything else.
        for (const QString& a : c.absent) EXPECT_EQ(f.value(a, QStringLiteral("tpl")), QStringLiteral("tpl")) << a.toStdString();
        ++n;
    }
}

// Units of several patients print one sheet per patient: the antibody lines in a sheet's header are
// those of the patient whose units it lists, never another patient's.
TEST_P(WorkSheet, EachPatientsUnitsPrintUnderTheirOwnAntibodyLines)
{
    db().execute(QStringLiteral("INSERT INTO ak_scree (intaks, pnr, aufnahme, erg, wannein, aktiv) VALUES ('s1', 'P', '0001', 'positiv', '2024.03.0508:00:00', -1)"));
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, befund, wannein, aktiv) VALUES ('b1', 'P', '0001', 'Anti-K', '2024.02.0108:00:00', -1)"));
    setInt("AK_SCRE_BEI_KPROBE", 2);
    setInt("AK_SCRE_AUF_ANFORDERUNG", 1);
    // Without a patient number the waiting units of all patients are taken: K1 and K2 of P, K3 of
    // Q. K4 is free and assigned to nobody, so it keeps its 0.
    HMLOCREP_1::kreuz_dru(db(), QString());
    ASSERT_EQ(documents(), (QStringList{"krtestb2.rpt", "krtestb2.rpt"}));
    QStringList sheets;
    for (int i = 0; i < recorder->jobs().size(); ++i) {
        const QString text = pdfText(recorder->jobs().at(i).file);
        const auto& f = recorder->filled.at(i).formulas;
        QString units;
        // Collects which units the page lists, so that each sheet is described by its units and
        // its antibody lines together and a mix-up between patients becomes visible.
        for (const char* k : {"K1", "K2", "K3"})
            if (text.contains(QLatin1String(k))) units += QLatin1String(k);
        // The parts of the line are three blanks apart. Part 0 of "ANTIKÖRPER Anti-K   VOM: ..."
        // is "ANTIKÖRPER Anti-K", which leaves date and admission out of the comparison.
        sheets << units + QLatin1Char('|') + f.value(QStringLiteral("ANTIKOERPERBESTIMMUNG")).section(QStringLiteral("   "), 0, 0) + QLatin1Char('|') +
                      f.value(QStringLiteral("ANTIKOERPERSUCHTEST")).section(QStringLiteral("   "), 0, 0);
    }
    // Which patient is printed first is not part of the rule, so the descriptions are sorted
    // before they are compared.
    sheets.sort();
    // "tpl": left to the template, which shows no line.
    EXPECT_EQ(sheets, (QStringList{"K1K2|ANTIKÖRPER Anti-K|AK-Screening POSITIV", "K3|tpl|tpl"}));
    EXPECT_EQ(druck("K1"), -1);
    EXPECT_EQ(druck("K3"), -1);
    EXPECT_EQ(druck("K4"), 0);
}

TEST_P(WorkSheet, LabelsDayNumbersPrinterAndNoSheet)
{
    // A third unit for P, so that the number of unit labels, three, differs from the number of
    // patient labels, one, and from the number of copies, two.
    unit(QStringLiteral("K5"), QStringLiteral("EK"), QStringLiteral("P"), QStringLiteral("RES"), 0);
    struct Case {
        int labels;
        int unitLabels, patientLabels;
    };
    setInt("ANZAHL_DIAMED_ETIKETTEN", 2);
    setInt("DIAMED_ETIKDRUCKER", 5);
    // Mode 0 prints no labels, 1 a label for each of the three units and one for the patient, 2
    // just the patient's. The copies are set on the job, so two copies still count as one job.
    for (const Case c : {Case{0, 0, 0}, Case{1, 3, 1}, Case{2, 0, 1}}) {
        SCOPED_TRACE(c.labels);
        setInt("DIAMED_KP_ETIKETTEN", static_cast<short>(c.labels));
        db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
        clearJobs();
        HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
        int units = 0, patients = 0;
        for (int i = 0; i < recorder->jobs().size(); ++i) {
            // The work sheet itself is among the jobs as well and is passed over here.
            if (recorder->jobs().at(i).document != QLatin1String("DIAMEDETIK.RPT")) continue;
            EXPECT_EQ(recorder->jobs().at(i).printer, QStringLiteral("Etik5"));
            EXPECT_EQ(recorder->jobs().at(i).copies, 2);
            const auto& f = recorder->filled.at(i).formulas;
            // Both kinds use one template, and the number tells them apart: patient P and
            // admission 0001 joined give P0001, while a unit label carries another number.
            if (f.value("DiaMedNr") == QLatin1String("P0001")) {
                ++patients;
                EXPECT_EQ(f.value("DiaMedNrBC"), QStringLiteral("*P0001*"));
                EXPECT_EQ(f.value("PatName"), QStringLiteral("Huber"));
                EXPECT_EQ(f.value("PatGebDat"), QStringLiteral("1950.03.07"));
            } else {
                ++units;
                // On a unit label the fields change their content: the name field holds the
                // product and the birth date field the patient number. The bar code is again the
                // number between asterisks.
                EXPECT_EQ(f.value("PatName"), QStringLiteral("EK"));
                EXPECT_EQ(f.value("PatGebDat"), QStringLiteral("P"));
                EXPECT_EQ(f.value("DiaMedNrBC"), QLatin1Char('*') + f.value("DiaMedNr") + QLatin1Char('*'));
            }
        }
        EXPECT_EQ(units, c.unitLabels);
        EXPECT_EQ(patients, c.patientLabels);
    }

    // Own day numbers, the request printer, and a sheet that is not printed although all else runs.
    setInt("DIAMED_KP_ETIKETTEN", 0);
    // The day numbers now come from a count of their own instead of the admission's 17: the day as
    // 20240305 followed by three digits, 001 to 003 in the order of the units.
    setInt("KONSERVEN_TAGESNUMMER", 1);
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

    // Stops just the paper: the units are still marked and the log still gains its line, as the
    // checks below show.
    setInt("ALDRUCKKP_STOP", 1);
    db().execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE pnr = 'P'"));
    clearJobs();
    // The log has lines from the earlier rounds of this test, so the new line is counted as a
    // difference.
    const int logLines = log().count('\n');
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(druck("K5"), -1);
    EXPECT_EQ(log().count('\n'), logLines + 1);
}

TEST_P(WorkSheet, TwoWorkstationsKeepTheirSheetsApart)
{
    // A second connection stands for the other workstation, so the two sheets do not share one
    // session.
    db::Database other = openAnother();
    HMLOCREP_1::kreuz_dru(db(), QStringLiteral("P"));
    // The workstation name is a global that the procedure writes into its rows; it is changed for
    // the second call and set back right after, so that the rest of the test runs under the first
    // name again.
    gWorkstation = QStringLiteral("PC08");
    HMLOCREP_1::kreuz_dru(other, QStringLiteral("Q"));
    gWorkstation = QStringLiteral("PC07");
    EXPECT_EQ(rows().size(), 2);
    const QStringList q = rows(QStringLiteral("PC08"));
    // Checked before first() is used below, which needs a row to be there.
    ASSERT_EQ(q.size(), 1);
    EXPECT_TRUE(q.first().startsWith(QStringLiteral("K3|"))) << q.first().toStdString();
    EXPECT_TRUE(q.first().contains(QStringLiteral("|Maier|")));
}

HEMORA_DB_TEST_SUITE(WorkSheet);

// ---- accompanying note ----------------------------------------------------------------------

struct Note : UnitDocs {
    // Gives the one unit number K1 three products. Each note is asked for with number and product,
    // so a lookup by number alone could take the wrong group or template.
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QStringLiteral("17"), QStringLiteral("CHI"));
        product(QStringLiteral("EK"), -1);
        product(QStringLiteral("EKT"), -1, QStringLiteral("KONSBEN_KT.RPT"));
        product(QStringLiteral("FFP"), 0);
        for (const char* b : {"EK", "EKT", "FFP"}) unit(QStringLiteral("K1"), QString::fromLatin1(b), QStringLiteral("P1"), QStringLiteral("AUS"), -1);
        // The template for units crossmatched elsewhere comes from this setting; the cases with fk
        // = 1 depend on it.
        setText("FK_REPORT", QStringLiteral("KONSBEN1.RPT"));
    }
    // Asks for the note of one unit for patient P1. An empty ergebnis lets the note read the
    // stored crossmatch result, and fk = 1 marks the unit as crossmatched elsewhere.
    void note(const char* bart, const QString& ergebnis, short fk = 0, const QString& knr = QStringLiteral("K1"))
    {
        HMLOCREP_1::konsbegleitschein_bar(knr, QString::fromLatin1(bart), QStringLiteral("P1"), QStringLiteral("0001"), ergebnis, fk, db());
    }
    // Inserts an order of type KON for the admission; without one the note writes no provision
    // row. The number passed comes back in that row with three digits, 2 as 002.
    void sapOrder(const QString& am = QStringLiteral("2"))
    {
        db().execute(QStringLiteral("INSERT INTO SAPORDER (PNR, AUFNAHME, EINRICHTUNG, ORDERID, AM, TYP) VALUES ('P1', '0001', '0001', 'ORD9', ?, 'KON')"),
                     {am.toInt()});
    }
};

TEST_P(Note, TemplateAndCrossmatchStatementFollowProductAndResult)
{
    struct Case {
        const char* bart;
        const char* ergebnis;
        short fk;
        const char* form;       // "" = no template: the open fails through the error handler
        const char* kreuztest;  // "tpl" = no pair
    };
    // A product's own template wins for EKT, unless the unit was crossmatched elsewhere: then it
    // is the one from FK_REPORT. A product that needs no crossmatch gets KONSBEN2.RPT, an issue
    // without crossmatch KONSBEN1.RPT. For EK with JA nothing names a template, and opening it
    // fails.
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
        // The answer is queued just for the case in which the open fails, so that none is left
        // over for a later case.
        if (!*c.form) ErrDesk::instance().scriptChoices({1});
        note(c.bart, QString::fromUtf8(c.ergebnis), c.fk);
        if (!*c.form) {
            EXPECT_TRUE(recorder->jobs().isEmpty());
            EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
            continue;
        }
        ASSERT_EQ(documents(), QStringList{QString::fromLatin1(c.form)});
        EXPECT_EQ(recorder->jobs().last().printer, QStringLiteral("Laser2"));
        const Fields f = last(QString::fromLatin1(c.form));
        EXPECT_EQ(f.value("Kreustest"), QString::fromUtf8(c.kreuztest));
        EXPECT_EQ(f.value("BKbrBar"), QStringLiteral("*K1*"));
        // The tenth character of the group is the Kell sign. It is cut off here and printed as
        // words in a field of its own: "A +ccddee-" becomes "A +ccddee" and "KELL negativ".
        EXPECT_EQ(f.value("PatBgr"), QStringLiteral("A +ccddee"));
        EXPECT_EQ(f.value("Kell"), QStringLiteral("KELL negativ"));
        EXPECT_EQ(f.value("BartBez").endsWith(QStringLiteral(" Fremdgekreuzt")), c.fk == 1);
    }
    // Five cases give five lines although one of them printed nothing, so the line is written
    // before the template is opened.
    EXPECT_EQ(log().count('\n'), 5) << "every note that reached its template is logged";
    EXPECT_TRUE(log().startsWith("KONSBGLSCHEIN K1 EKT A +ccddee-\t2024.03.0510:11:12\r\n"));
}

TEST_P(Note, AProductTemplateNameCannotLeaveTheTemplateFolder)
{
    // A product's template is meant as a plain file name. With a folder step in front it is not
    // opened; the call ends in the error handler and prints nothing.
    db().execute(QStringLiteral("UPDATE blutart SET konsben = '../KONSBEN1.RPT' WHERE blutart = 'EKT'"));
    ErrDesk::instance().scriptChoices({1});
    note("EKT", QStringLiteral("JA"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

TEST_P(Note, KellTextsRemarksBedsideBatchAndStoredResult)
{
    setInt("ANM_AUF_KONS_BEGL", 1);
    setInt("ANM_KONBEGL_ALL", 1);
    setInt("BEDSIDECHB", 1);
    struct Kell {
        const char* bgr;
        short kurz;
        const char* bbgr;
        const char* bkell;  // "tpl": no pair
    };
    // The last character decides. A minus gives "KELL negativ", a plus with the short form
    // switched on "K+". Another sign, as in "A +ccddeeX", stays in the group and the Kell field is
    // set to empty. With nine characters there is no sign and the field is left alone.
    for (const Kell k : {Kell{"A +ccddee-", 0, "A +ccddee", "KELL negativ"}, Kell{"A +ccddee+", 1, "A +ccddee", "K+"},
                         Kell{"A +ccddeeX", 0, "A +ccddeeX", ""}, Kell{"A +ccddee", 0, "A +ccddee", "tpl"}}) {
        SCOPED_TRACE(k.bgr);
        // Changes the unit held under EKT only; the EK row of the same number keeps its group for
        // the second half of the test.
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
    remark("r2", "P1", "0002", "K1", QStringLiteral("fremd"));
    remark("r3", "P1", "0001", "K1", QStringLiteral("  "));
    remark("r4", "P1", "0001", "K1", QStringLiteral("zwei"));
    remark("r5", "P1", "0002", "K1", QStringLiteral("fremd2"));
    remark("r6", "P1", "0001", "K1", QStringLiteral("drei"));
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("O_KT"));
    // Three remarks count for this admission: eins, zwei and drei. Those of admission 0002 and the
    // blank one are passed over and take up no place, which is why drei lands in the third field
    // and the fourth stays unset.
    clearJobs();
    // With an empty result the note goes to the stored crossmatch: O_KT becomes "OHNE KREUZTEST!",
    // and that in turn selects KONSBEN1.RPT.
    note("EK", QString(""));
    Fields f = last(QStringLiteral("KONSBEN1.RPT"));
    EXPECT_EQ(f.value("BANM1"), QStringLiteral("eins"));
    EXPECT_EQ(f.value("BANM3"), QStringLiteral("drei"));
    EXPECT_EQ(f.value("BANM4"), QStringLiteral("tpl"));
    EXPECT_EQ(f.value("Banm_all"), QStringLiteral("eins zwei drei"));
    EXPECT_EQ(f.value("Bergebnis"), QStringLiteral("OHNE KREUZTEST!"));
    EXPECT_EQ(f.value("Buser"), QStringLiteral("Berger")) << "no pcode row: the logged-on user";
    EXPECT_EQ(f.value("BTagesnummer"), QStringLiteral("17"));
    EXPECT_EQ(f.value("BedsideCHB"), QString());

    // Five counting remarks: four pairs; the oldest current bedside batch has no batch number (an
    // expired one the reagent window never marked is not current).
    remark("r7", "P1", "0001", "K1", QStringLiteral("vier"));
    remark("r8", "P1", "0001", "K1", QStringLiteral("fuenf"));
    // Of the three batches the one of 2020 is out of date, and of the other two the one with the
    // earlier date, 2099.01.01, is taken. Its batch number is NULL, so a dash is printed and not
    // the CH2 of the later one.
    db().execute(QStringLiteral("INSERT INTO produkt (intprod, pgruppe, chb, adatum, lfdnr, abgel, verbraucht, aktiv) VALUES "
                                "('a', 'Bedside', NULL, '2099.01.01', 1, 0, 0, -1), ('b', 'Bedside', 'CH2', '2099.02.01', 1, 0, 0, -1), "
                                "('c', 'Bedside', 'ALT', '2020.01.01', 1, 0, 0, -1)"));
    // Code 3 is the user on the stored crossmatch result. Now that the code has a name, it
    // replaces the logged-on user shown before.
    user(3, QStringLiteral("Kreuzer"), QStringLiteral("Karl"));
    clearJobs();
    note("EK", QString(""));
    f = last(QStringLiteral("KONSBEN1.RPT"));
    EXPECT_EQ(f.value("BANM4"), QStringLiteral("vier"));
    // The remark text is built from the same four that fill the single fields; the fifth, fuenf,
    // is on neither.
    EXPECT_EQ(f.value("Banm_all"), QStringLiteral("eins zwei drei vier"));
    EXPECT_EQ(f.value("BedsideCHB"), QStringLiteral("-"));
    EXPECT_EQ(f.value("Buser"), QStringLiteral("Kreuzer"));
}

TEST_P(Note, TraceTextsInOrder)
{
    setInt("TRACE", 1);
    const QString file = platform::ProgramFile(QStringLiteral("PC07_trace.txt"));
    // The trace file is appended to, so an older one would put its steps before those of this
    // call.
    QFile::remove(file);
    note("EKT", QStringLiteral("JA"));
    QStringList texts;
    for (const QString& l : QString::fromLatin1(readFile(file)).split(QStringLiteral("\r\n")))
        if (l.contains(QStringLiteral("KONSBEGLEITSCHEIN_BAR"))) texts << l.section(QStringLiteral(" - "), 2);
    QStringList expected{"START", "Bestimme Reportvorlage", "VOR OPENREPORT", "NACH OPENREPORT"};
    // These are the numbers the note traces; the gaps between them are part of the expectation.
    for (int i : {1, 2, 6, 9, 10, 14, 15, 16}) expected << QStringLiteral("DATEN AM REPORT %1").arg(i);
    expected << "VOR REPORT_OUT" << "NACH REPORT_OUT";
    EXPECT_EQ(texts, expected);
    setInt("TRACE", 0);
}

TEST_P(Note, SapProvisionRecordAndItsSwitches)
{
    setInt("SAP_KONS_MELDUNG", 1);
    sapOrder();
    note("EKT", QStringLiteral("JA"));
    // The day and time come from the fixed clock, 20240305 and 101112. The order number is taken
    // from the order row, the group is written with its Kell sign, and the crossmatch result JA is
    // reported as POSITIV.
    EXPECT_EQ(sapRows(), QStringList{"0001|ORD9|A +ccddee-|20240305|101112|Erythrozyten EKT|002|001|K1|POSITIV||NEW|0|20240305|EKT|P1|0001|7"});

    // Switched off for one note (also on early ends), then on again; not printed but recorded.
    gSapBookOnUnitSlip = 0;
    note("EKT", QStringLiteral("JA"));
    EXPECT_EQ(gSapBookOnUnitSlip, -1);
    gSapBookOnUnitSlip = 0;
    note("EKT", QStringLiteral("JA"), 0, QStringLiteral("NOUNIT"));
    EXPECT_EQ(gSapBookOnUnitSlip, -1);
    EXPECT_EQ(sapRows().size(), 1);
    gSapBookOnUnitSlip = 0;
    ErrDesk::instance().scriptChoices({2});
    // Takes the product's template away, so the open fails and the queued answer 2 leaves the
    // procedure in the middle.
    db().execute(QStringLiteral("UPDATE blutart SET konsben = '' WHERE blutart = 'EKT'"));
    note("EKT", QStringLiteral("JA"));
    EXPECT_EQ(gSapBookOnUnitSlip, -1) << "a leave chosen in the error dialog";
    db().execute(QStringLiteral("UPDATE blutart SET konsben = 'KONSBEN_KT.RPT' WHERE blutart = 'EKT'"));

    // Suppresses the paper only: the provision row is still written, so the count goes from one to
    // two while no job appears. The test sets this switch back itself.
    gPrintUnitSlipReport = 0;
    clearJobs();
    note("EKT", QStringLiteral("JA"));
    gPrintUnitSlipReport = -1;
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(sapRows().size(), 2);

    // No order of type KON: no row.
    db().execute(QStringLiteral("DELETE FROM SAPORDER"));
    note("EKT", QStringLiteral("JA"));
    EXPECT_EQ(sapRows().size(), 2);
}

TEST_P(Note, CancellationCopiesOnlyRowsTheSenderHasNotTaken)
{
    setInt("SAP_KONS_MELDUNG", 1);
    // Two digits this time, so the row must show 012 where a single digit gives 002.
    sapOrder(QStringLiteral("12"));
    note("EKT", QStringLiteral("JA"));
    // A second row for the same unit, already taken over by the sender. It must not be copied when
    // the unit is cancelled.
    db().execute(QStringLiteral("INSERT INTO SAPKONSBE (EINRICHTUNG, ORDERID, BLUTBARCOD, BART, PNR, AUFNAHME, SENDESTATUS, LFDNR, WEREIN) "
                                "VALUES ('0001', 'ORD9', 'K1', 'EKT', 'P1', '0001', 'OKS', 0, 1)"));
    // Another user cancels than the one who issued the unit. The copied row has to carry 9 as its
    // user, while the values from the issue stay as they were.
    gUserCode = QStringLiteral("9");
    SAPKonsbe::StornoSingle2SAPKONSBE(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EKT"), QStringLiteral("K1"), db());
    QStringList rows = sapRows();
    // One NEW, one OKS and one STO row. If the OKS row had been copied too, there would be four.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.last(), QStringLiteral("0001|ORD9|A +ccddee-|20240305|101112|Erythrozyten EKT|012|001|K1|POSITIV|X|STO|0|20240305|EKT|P1|0001|9"));
    // A second cancellation copies the NEW row once more, which gives two STO rows. Had the first
    // STO row been copied along with it, there would be three.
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
    // The message list must not be empty before its last entry is read.
    ASSERT_FALSE(shown.isEmpty());
    // Compares just the start, as the details of the database error follow after the line break
    // and differ between engines.
    EXPECT_TRUE(shown.last().prompt.startsWith(QStringLiteral("Fehler beim Schreiben nach Tabelle SAPKONSBE\r\n")));
    EXPECT_EQ(shown.last().title, QStringLiteral("Schnittstelle Hemora - SAP bereitgestellte Konserven"));
    EXPECT_TRUE(sapRows().isEmpty());
}

HEMORA_DB_TEST_SUITE(Note);

// ---- crossmatch findings --------------------------------------------------------------------

struct Finding : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        // The surname has an apostrophe, which must survive the way from the database through the
        // formulas into the PDF.
        patient(QStringLiteral("P1"), QStringLiteral("A +"), QStringLiteral("O'Neill"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QString(), QString(), QStringLiteral("CHI"));
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
        product(QStringLiteral("EK"), -1);
    }
    // Fifteen texts whose meaning depends on their position, as the procedure takes them from a
    // form. Number and patient have blanks around them to be trimmed. An "x" stands where the
    // finding has a value from the patient's row, so an x in place of the surname would show that
    // the form's text was used.
    static QStringList labels()
    {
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
    // The finding has six places. Count 3 fills three of them and 8 is cut at six. Count 9 with
    // six lines passes, because reading stops at the sixth place and does not reach the missing
    // ones. Count 5 with three lines runs past the end at the fourth and is an error.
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
        // Queued just for the case that fails; answer 2 leaves the procedure, so no half-filled
        // finding is printed.
        if (c.error) ErrDesk::instance().scriptChoices({2});
        HMLOCREP_1::kt_einzelbef_druck(labels(), lines, c.count, db());
        if (c.error) {
            EXPECT_TRUE(recorder->jobs().isEmpty());
            continue;
        }
        ASSERT_EQ(documents(), QStringList{"KONSBEF.rpt"});
        EXPECT_EQ(recorder->jobs().last().copies, 2);
        const Fields f = last(QStringLiteral("KONSBEF.rpt"));
        QStringList got;
        // Collects the six fields into one list, so a line in the wrong place shows in a single
        // comparison.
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
    HMLOCREP_1::kt_einzelbef_druck(labels(), {}, 0, db());
    const QString printed = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(printed.contains(QStringLiteral("O'Neill")));
    EXPECT_FALSE(printed.contains(QStringLiteral("DUPLIKAT"))) << "the template's copy marker is emptied";

    // Switches the finding off altogether: the call returns without a job and without a message.
    setInt("NO_KREUZTEST_DRUCK", 1);
    clearJobs();
    HMLOCREP_1::kt_einzelbef_druck(labels(), {}, 0, db());
    EXPECT_TRUE(recorder->jobs().isEmpty());
}

TEST_P(Finding, UnitCrossmatchedElsewhere)
{
    // The switch is on for the value 1 alone; 2 counts as off just like 0.
    for (short v : {0, 2}) {
        setInt("KONSBEF_FK_JA", v);
        HMLOCREP_1::PrintKonsBefFK(labels(), db());
    }
    EXPECT_TRUE(recorder->jobs().isEmpty());
    setInt("KONSBEF_FK_JA", 1);
    QStringList l = labels();
    l[1] = QStringLiteral("P1");
    HMLOCREP_1::PrintKonsBefFK(l, db());
    ASSERT_EQ(documents(), QStringList{"KONSBEF_FK.rpt"});
    const Fields f = last(QStringLiteral("KONSBEF_FK.rpt"));
    EXPECT_EQ(f.value("PatStat"), QStringLiteral("CHI"));
    EXPECT_EQ(f.value("PatKonto"), QStringLiteral("4711"));
    // The product text is read from the product's row. The list handed over has "Erys" in that
    // place, which this document does not use.
    EXPECT_EQ(f.value("BartBez"), QStringLiteral("Erythrozyten EK"));
    EXPECT_EQ(f.value("PatGeschl"), QStringLiteral("W"));
}

HEMORA_DB_TEST_SUITE(Finding);

// ---- delivery notes -------------------------------------------------------------------------

struct Delivery : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ77"));
        product(QStringLiteral("EK"), -1);
        // K1 lies in two tables with different groups and expiry dates: "0 -" in blutban1 and "B
        // +" in ban1old. The group printed later tells which of them a note has read.
        unit(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("RES"), -1, QStringLiteral("31.12.2024"), QStringLiteral("0 -"));
        unit(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("AUS"), -1, QStringLiteral("30.11.2024"), QStringLiteral("B +"),
             QStringLiteral("0001"), "ban1old");
        db().execute(QStringLiteral("INSERT INTO ext_haus (ext_kurz, ext_lang, aktiv) VALUES ('H2', 'Klinik Süd', -1)"));
        user(5, QStringLiteral("Ausgeber"), QStringLiteral("A"));
        // Two deliveries of the same unit, a day apart. The notes must show the later one, LS2.
        for (const auto& [ls, werein, wann] : {std::tuple{"LS1", 5, "2024.03.0408:00:00"}, std::tuple{"LS2", 5, "2024.03.0509:00:00"}})
            db().execute(QStringLiteral("INSERT INTO liefer_daten (lsnr, knr, bart, pnr, aufnahme, person, transportmittel, temptale_nr, werein, wannein, aktiv) "
                                        "VALUES (?, 'K1', 'EK', 'P1', '0001', 'Frau X', 'Taxi', 'TT9', ?, ?, -1)"),
                         {QString::fromLatin1(ls), werein, QString::fromLatin1(wann)});
        db().execute(QStringLiteral("INSERT INTO konsbew (intkranal, pnr, aufnahme, knr, bart, uebernommen, aktiv) VALUES ('m', 'P1', '0001', 'K1', 'EK', 'Fahrer', -1)"));
        remark("a1", "P1", "0001", "K1", QStringLiteral("a"));
        // A remark without text between two others: the joined text must be "a b", without a gap
        // for the empty one.
        remark("a2", "P1", "0001", "K1", QVariant());
        remark("a3", "P1", "0001", "K1", QStringLiteral("b"));
        setInt("LS_EINZEL_DRUCK_ANZAHL_AUSGABE", 3);
    }
};

TEST_P(Delivery, SingleUnitNoteByCallingStep)
{
    // The user code is 0, which stands for nobody. The field for the user then stays as the
    // template has it.
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("O_KT"), 0);
    struct Case {
        const char* vonWo;
        const char* kBgr;
        bool delivery;
        int copies;
    };
    // KP prints one copy from the current table, KONSZU the three copies of the setting. AUSGABE
    // also prints three, but reads the older table and adds the delivery data. The step is
    // compared with its case, so "ausgabe" is treated like a step without special rules.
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
        // The stored O_KT reads "OHNE KREUZPROBE" here, while the accompanying note has a wording
        // of its own for the same code.
        EXPECT_EQ(f.value("Bergebnis"), QStringLiteral("OHNE KREUZPROBE"));
        EXPECT_EQ(f.value("Buser"), QStringLiteral("tpl")) << "a crossmatch user code of 0 leaves the pair unset";
        EXPECT_EQ(f.value("Liefer_Ziel"), QStringLiteral("Klinik Süd"));
        EXPECT_EQ(f.value("Ls_NR"), c.delivery ? QStringLiteral("LS2") : QStringLiteral("tpl")) << "the newest delivery row";
        EXPECT_EQ(f.value("Ausgabe_user"), c.delivery ? QStringLiteral("Ausgeber") : QStringLiteral("tpl"));
        // This field was not given the text "tpl", so an empty value here says that no name is
        // shown, not whether the field was set.
        EXPECT_EQ(f.value("Uebernahme_user"), c.delivery ? QStringLiteral("Fahrer") : QString());
    }
    EXPECT_TRUE(pdfText(recorder->jobs().last().file).contains(QStringLiteral("Klinik Süd")));
}

TEST_P(Delivery, ResultTextsAndDeliveryUsers)
{
    struct Case {
        const char* kr;
        const char* text;  // "tpl" = unset
    };
    // Four codes have a text. XY has none, and the field is then left to the template instead of
    // being emptied.
    for (const Case c : {Case{"JA", "VERTRÄGLICH"}, Case{"NEIN", "U N V E R T R Ä G L I C H"}, Case{"OB", "OHNE BEFUND"},
                         Case{"O_KT", "OHNE KREUZPROBE"}, Case{"XY", "tpl"}}) {
        // The helper's key is made of patient, unit and time, which are the same in each round, so
        // the earlier result has to go first.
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
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("JA"), 5, QStringLiteral("2024.03.0511:00:00"));
    // The latest result is inserted between the other two. A note that took the first or the last
    // row it met would print JA or OB.
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("NEIN"), 5, QStringLiteral("2024.03.0609:00:00"));
    crossmatch(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("OB"), 5, QStringLiteral("2024.03.0410:00:00"));
    clearJobs();
    HMLOCREP_1::LS_EINZEL_DRUCK_START(QStringLiteral("KP"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"),
                                      QStringLiteral("0001"), QString(), QStringLiteral("H2"), db());
    EXPECT_EQ(last(QStringLiteral("LS_EINZEL.RPT")).value("Bergebnis"), QStringLiteral("U N V E R T R Ä G L I C H"));
    // The forwarding note: the newest row of the unit; user codes 0, NULL and one without pcode row.
    struct User {
        QVariant werein;
        const char* name;  // "tpl" = unset
    };
    // 0 and NULL mean that no user is recorded, and the field stays unset. 42 is a user without a
    // row in the user table: the field is set, but to an empty name.
    for (const User& u : {User{0, "tpl"}, User{QVariant(), "tpl"}, User{42, ""}}) {
        // Only the newest delivery row is changed. If the note read LS1 instead, it would show the
        // name belonging to code 5.
        db().execute(QStringLiteral("UPDATE liefer_daten SET werein = ? WHERE lsnr = 'LS2'"), {u.werein});
        clearJobs();
        HMLOCREP_1::LS_WTG_DRUCK_START(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("weiter"), QStringLiteral("H2"),
                                       QStringLiteral("Bote"), db());
        ASSERT_EQ(documents(), QStringList{"LS_WTG.RPT"});
        const Fields f = last(QStringLiteral("LS_WTG.RPT"));
        // Forwarding reads the older table: "B +" is the group stored in ban1old.
        EXPECT_EQ(f.value("K_BGR"), QStringLiteral("B +"));
        EXPECT_EQ(f.value("Ls_NR"), QStringLiteral("LS2"));
        EXPECT_EQ(f.value("Banm_all"), QStringLiteral("weiter"));
        // The receiver is the one passed by the caller, not the name stored with the unit's
        // movement, which the issue note shows.
        EXPECT_EQ(f.value("Uebernahme_user"), QStringLiteral("Bote"));
        EXPECT_EQ(f.value("Ausgabe_user"), QString::fromLatin1(u.name));
    }
}

HEMORA_DB_TEST_SUITE(Delivery);

}  // namespace

// ---- crossmatch findings after the crossmatch: duplicate, archive copies, collective finding -------

struct FindingCopies : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        // A text of the template's own in the fields these documents may leave unset.
        for (const auto& [file, fields] : {std::pair{"KONSBEF.rpt", QList<QByteArray>{"PATSVNR", "Zustext7"}},
                                           std::pair{"KONSBEFn.rpt", QList<QByteArray>{"Kell"}}}) {
            QByteArray t = readFile(tpl.filePath(QString::fromLatin1(file)));
            for (const QByteArray& name : fields)
                t.replace("<formula name=\"" + name + "\"></formula>", "<formula name=\"" + name + "\">tpl</formula>");
            writeFile(tpl.filePath(QString::fromLatin1(file)), t);
        }
        // The blanks around the surname have to be gone on the printed finding.
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"), QStringLiteral(" O'Neill "));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QString(), QStringLiteral("CHI"));
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', ' 4711 ', -1)"));
        product(QStringLiteral("EK"), -1);
        // A second product, so that one unit number can hold two results.
        product(QStringLiteral("EKB"), -1);
    }
    // A stored crossmatch result of the unit for P1's admission 0001.
    void result(const QString& knr, const QString& bart, const QVariant& ok, const QString& anadatum = QStringLiteral("2024.03.04"),
                const QString& pnr = QStringLiteral("P1"))
    {
        // Fills anadatum, the date the duplicate prints, and not anadat as crossmatch() does. The
        // key starts with patient, unit, product and date, for example P1K1EK2024.03.04, the same
        // beginning that the remarks of this crossmatch have.
        db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, kr_ok, anadatum, aktiv) "
                                    "VALUES (?, ?, '0001', ?, ?, ?, ?, -1)"),
                     {pnr + knr + bart + anadatum, pnr, knr, bart, ok, anadatum});
    }
    // Calls the duplicate for unit K1 and admission 0001. No connection is passed: the procedure
    // opens one of its own, which is why the tests below watch the list of connections.
    void duplicate(const QString& bart = QStringLiteral("EK"), const QString& bgr = QStringLiteral("A +ccddee-"),
                   const QString& abldat = QStringLiteral("2024.12.31"), const QString& pnr = QStringLiteral("P1"))
    {
        HMLOCREP_1::kt_duplikat_druck(bart, pnr, QStringLiteral("0001"), QStringLiteral("K1"), QString(), abldat, bgr);
    }
    // Every connection of the program, the idle ones let go: one the procedure kept open stays listed.
    static QStringList connections()
    {
        db::Database::closeIdleConnections();
        QStringList names = QSqlDatabase::connectionNames();
        names.sort();
        return names;
    }
    // Reads seven lines, one more than the first finding test looks at, so that the limit of the
    // duplicate and the archive copies is visible.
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
    // Nothing but the keys, the expiry and the group is passed in. Patient, ward, account, product
    // text and verdict have to be read again, and the case number AZ1 comes from the admission.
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
    EXPECT_TRUE(platform::script::shown().isEmpty());

    clearJobs();
    // 0 does not mean no paper: the number is then not applied, and one job goes out with the
    // copies laid down in the template.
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
    // The stored code may have blanks around it. The texts differ from those of the delivery note
    // for the same codes, for instance "O H N E    B E F U N D" with its wide gaps.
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
        // Compared as UTF-8 bytes, so the umlauts and the number of blanks between the words have
        // to match exactly.
        EXPECT_EQ(last(QStringLiteral("KONSBEF.rpt")).value("vertr").toUtf8(), QByteArray(c.vertr));
    }

    struct Group {
        const char* bgr;
        const char* bbgr;
        const char* bkell;
    };
    // The group is nine characters long and a tenth holds the Kell sign. With nine or none there
    // is no sign, and the Kell field keeps the template's text; the group itself is then passed
    // through unchanged.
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
    // Year first is turned round, day first is kept, and an empty date stays empty instead of
    // becoming an error or a default day.
    for (const Date& c : std::vector<Date>{{"2024.03.05", "05.03.2024"}, {"05.03.2024", "05.03.2024"}, {"", ""}}) {
        SCOPED_TRACE(c.stored);
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("JA"), QString::fromLatin1(c.stored));
        clearJobs();
        // The same text is used for the expiry, so one round checks the stored date and the one
        // passed in.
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
    // With no remark the seven fields are left to the template; with nine the last two are
    // dropped. Three remarks fill the first three and do not touch the rest.
    for (const Case& c : std::vector<Case>{{0, {other, other, other, other, other, other, other}},
                                           {3, {"R1", "R2", "R3", other, other, other, other}},
                                           {9, {"R1", "R2", "R3", "R4", "R5", "R6", "R7"}}}) {
        SCOPED_TRACE(c.lines);
        // The keys repeat from round to round, so the remarks of the previous one are removed
        // first.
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
    db().execute(QStringLiteral("UPDATE patstamm SET svnr = NULL"));
    clearJobs();
    duplicate();
    // The three missing values are treated differently: the ward shows a dash, the account is
    // emptied and the insurance number is left unset.
    const Fields f = last(QStringLiteral("KONSBEF.rpt"));
    EXPECT_EQ(f.value("PatStat"), QStringLiteral("-"));
    EXPECT_EQ(f.value("PatKonto"), QString());
    EXPECT_EQ(f.value("PATSVNR"), QStringLiteral("tpl"));
}

// A unit number held under two products carries a result for each: the duplicate of one product
// prints that product's verdict, in whatever order the rows were written.
TEST_P(FindingCopies, DuplicatePrintsTheVerdictOfItsOwnProduct)
{
    // Runs once with each order of insertion, so a lookup that ignores the product and takes the
    // first or last row fails in one of the two rounds.
    for (bool ekFirst : {true, false}) {
        SCOPED_TRACE(ekFirst);
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        if (ekFirst) result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("NEIN"));
        // The product is stored here with trailing blanks and asked for below with blanks on both
        // sides; the comparison must ignore them in both places.
        result(QStringLiteral("K1"), QStringLiteral("EKB  "), QStringLiteral("JA"));
        if (!ekFirst) result(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("NEIN"));
        clearJobs();
        duplicate(QStringLiteral("EK"));
        EXPECT_EQ(last(QStringLiteral("KONSBEF.rpt")).value("vertr"), QStringLiteral("U N V E R T R Ä G L I C H"));
        clearJobs();
        duplicate(QStringLiteral(" EKB "));
        EXPECT_EQ(last(QStringLiteral("KONSBEF.rpt")).value("vertr"), QStringLiteral("VERTRÄGLICH"));
    }
    clearJobs();
    // The unit exists and has results, but none for this product: nothing is printed and no
    // message appears.
    duplicate(QStringLiteral("TK"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

TEST_P(FindingCopies, DuplicateEarlyEndsCloseItsConnection)
{
    // Taken before the first call. After each early end the list must be the same again, otherwise
    // the procedure has kept its own connection.
    const QStringList before = connections();
    // The message box carries the application's name, and "Hemora" where the test program has
    // none.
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
    db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = 0"));
    duplicate();
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(connections(), before);

    // A leave chosen in the error dialog.
    db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = -1"));
    // Makes step 6 of the procedure fail, at a point where its connection is already open. Leaving
    // from the error dialog must close it as a normal end does.
    Proc::failStepForTest(QStringLiteral("kt_duplikat_druck"), 6);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    duplicate();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(connections(), before);

    // On the local file another workstation writes at once.
    if (!isServer()) {
        db::Database other = openAnother();
        // With a local file a connection left open inside a transaction would hold a lock. The
        // write from a second connection would then fail, which makes such a leftover visible
        // beyond the list of names.
        other.transaction([&] { other.execute(QStringLiteral("UPDATE kr_anal SET aktiv = -1")); }, 1);
    }
    // After the three early ends the same call prints as usual, so none of them has left anything
    // behind that gets in its way.
    duplicate();
    EXPECT_EQ(recorder->jobs().size(), 1);
    EXPECT_EQ(connections(), before);
}


// Adds what the two archive documents need: a folder for the PDF copies and short calls for the
// crossmatch finding and the transfusion finding. Both take the same list of form texts and lines,
// so that one test can compare them field by field.
struct ArchiveCopies : FindingCopies {
    void SetUp() override
    {
        FindingCopies::SetUp();
        if (IsSkipped()) return;
        // Names the folder for the copies. The PDF is written only while this setting holds a
        // folder; a case below blanks it and gets none.
        setText("REPORT_COPY", pdfDir.path());
    }
    QString file(const char* name) const { return pdfDir.filePath(QString::fromLatin1(name)); }
    // Lets a test vary the expiry and the birth date, the two texts whose notation the documents
    // treat differently. The other places are the same as for the single finding.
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
    // The case number AZ9 differs from the AZ1 stored with the admission, so the printed value
    // shows which of the two is used.
    void crossmatchCopy(const QString& pdf, const QStringList& l = labels(), const QStringList& text = {}, short count = 0)
    {
        HMLOCREP_1::kt_einzelbef_druck_Lindgau(l, text, count, pdf, QStringLiteral("AZ9"), db());
    }
    // The defaults describe a transfusion that was not cancelled, with the crossmatch date year
    // first. storno comes second because it varies most among the calls.
    void transfusionCopy(const QString& pdf, short storno = 0, const QStringList& l = labels(), const QStringList& text = {},
                         short count = 0, const QString& ktDatum = QStringLiteral("2024.03.04"))
    {
        HMLOCREP_1::kt_verabbef_druck_Lindgau(l, text, count, pdf, QStringLiteral("05.03.2024 08:30"), QStringLiteral("Dr. Maier"),
                                              QStringLiteral("NEIN"), QStringLiteral("ohne Befund"), ktDatum, QStringLiteral("AZ9"),
                                              storno, db());
    }
};

TEST_P(ArchiveCopies, EachDocumentFillsItsColumnAndWritesItsPdf)
{
    setInt("KT_BEFUND_ANZAHL", 2);
    setInt("LDGA_VERABMELDUNG_PRINT_JA", 1);
    // Set on purpose although the plain finding would print nothing with it: here both documents
    // must still come out.
    setInt("NO_KREUZTEST_DRUCK", 1);  // not a switch of the archive copies
    crossmatchCopy(file("KTBEF1.pdf"), labels(), lines(9), 9);
    transfusionCopy(file("KVBEF1.pdf"), -1, labels(), lines(9), 9);
    ASSERT_EQ(documents(), (QStringList{"KONSBEF.rpt", "KONSVERAB.rpt"}));
    for (const auto& job : recorder->jobs()) EXPECT_EQ(job.copies, 2);

    const Fields kt = last(QStringLiteral("KONSBEF.rpt"));
    const Fields kv = last(QStringLiteral("KONSVERAB.rpt"));
    // Values expected alike on both documents. Names and group come from the patient's row and not
    // from the "x" of the form texts, while product text, ward and account are those passed in.
    // PATAZ is the AZ9 of the caller.
    const std::pair<const char*, const char*> common[] = {
        {"BKnr", "K1"}, {"BPnr", "P1"}, {"BBart", "EK"}, {"BAufnahme", "0001"}, {"PatName", "O'Neill"}, {"PatVorname", "Anna"},
        {"PatBgr", "A +ccddee-"}, {"PatGeschl", "W"}, {"BartBez", "Erys"}, {"PatStat", "CHI"}, {"PatKonto", "4711"},
        {"vertr", "VERTRÄGLICH"}, {"duplikat", ""}, {"BBgr", "A +"}, {"HemoraUser", "Dr. Berger"}, {"instname", "Klinikum Nord"},
        {"abteilung", "Blutdepot"}, {"PATSVNR", "1234"}, {"PATAZ", "AZ9"}, {"Uebermittler", "Dr. Berger"}};
    for (const auto& [name, value] : common) {
        EXPECT_EQ(kt.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
        EXPECT_EQ(kv.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    }
    // Nine lines are handed over, and both documents have room for seven.
    const QStringList seven = lines(7);
    EXPECT_EQ(zustext(kt), seven);
    EXPECT_EQ(zustext(kv), seven);
    EXPECT_EQ(kt.value("KTDatum"), QStringLiteral("05.03.2024")) << "the day of printing";
    EXPECT_EQ(kv.value("KTDatum"), QStringLiteral("04.03.2024")) << "the crossmatch date, rewritten";
    EXPECT_EQ(kv.value("STORNO"), QStringLiteral("STORNIERT"));
    EXPECT_EQ(kv.value("VerabWann"), QStringLiteral("05.03.2024 08:30"));
    EXPECT_EQ(kv.value("Verabarzt"), QStringLiteral("Dr. Maier"));
    EXPECT_EQ(kv.value("Verabkomplika"), QStringLiteral("NEIN"));
    EXPECT_EQ(kv.value("VerabAnm"), QStringLiteral("ohne Befund"));

    // Read from the copy in the archive folder, not from the print job, since the copy is a file
    // of its own.
    const QString ktText = pdfText(file("KTBEF1.pdf"));
    const QString kvText = pdfText(file("KVBEF1.pdf"));
    for (const char* shown : {"O'Neill, Anna", "Konserve K1", "VERTRÄGLICH", "L7", "Fall AZ9", "SVNR 1234"}) {
        EXPECT_TRUE(ktText.contains(QString::fromUtf8(shown))) << shown;
        EXPECT_TRUE(kvText.contains(QString::fromUtf8(shown))) << shown;
    }
    // The eighth line must not be on the page, nor the copy marker that the template carries.
    EXPECT_FALSE(ktText.contains(QStringLiteral("L8")));
    EXPECT_FALSE(ktText.contains(QStringLiteral("DUPLIKAT")));
    EXPECT_TRUE(kvText.contains(QStringLiteral("STORNIERT")));
    EXPECT_TRUE(kvText.contains(QStringLiteral("Dr. Maier")));

    clearJobs();
    // Without a cancellation the field is set to an empty text, and the word must not be in the
    // PDF either.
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
        const char* birthOnKv;   // PatGebDat on the transfusion finding
    };
    // The expiry is brought into day-first form on both documents. The birth date is rewritten on
    // the transfusion finding only; the crossmatch finding prints it as passed, so 2020.09.30
    // stays as it is there.
    for (const Case& c : std::vector<Case>{{"2020.09.30", "30.09.2020", "30.09.2020"},
                                           {"30.09.2020", "30.09.2020", "30.09.2020"},
                                           {"", "", ""}}) {
        SCOPED_TRACE(c.passed);
        clearJobs();
        setInt("LDGA_VERABMELDUNG_PRINT_JA", 1);
        const QStringList l = labels(QString::fromLatin1(c.passed), QString::fromLatin1(c.passed));
        crossmatchCopy(file("kt.pdf"), l);
        // The same text serves as crossmatch date, so the expected birth date of this document
        // also holds for KTDatum.
        transfusionCopy(file("kv.pdf"), 0, l, {}, 0, QString::fromLatin1(c.passed));
        ASSERT_EQ(documents(), (QStringList{"KONSBEF.rpt", "KONSVERAB.rpt"})) << platform::script::shownPrompts().join('|').toStdString();
        const Fields kt = last(QStringLiteral("KONSBEF.rpt"));
        const Fields kv = last(QStringLiteral("KONSVERAB.rpt"));
        EXPECT_EQ(kt.value("BAblDat"), QString::fromLatin1(c.expiry));
        EXPECT_EQ(kv.value("BAblDat"), QString::fromLatin1(c.expiry));
        EXPECT_EQ(kt.value("PatGebDat"), QString::fromLatin1(c.passed)) << "as passed on the crossmatch finding";
        EXPECT_EQ(kv.value("PatGebDat"), QString::fromLatin1(c.birthOnKv));
        EXPECT_EQ(kv.value("KTDatum"), QString::fromLatin1(c.birthOnKv));
        EXPECT_EQ(zustext(kt), QStringList({"tpl", "tpl", "tpl", "tpl", "tpl", "tpl", "tpl"})) << "no line: the template's text";
    }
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
    // anzahl above 0 gives the copies, 0 one job with the template's copies, -1 no paper and -2 no
    // paper but the viewer. The transfusion finding prints on paper only if its own switch is on,
    // and the demo setting suppresses paper and file alike.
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
        // A blank stands for an empty setting: no folder, hence no PDF, while the paper still
        // prints.
        setText("REPORT_COPY", c.reportCopy ? pdfDir.path() : QStringLiteral(" "));
        setInt("DEMO", c.demo ? 1 : 0);
        // A new name for each case, so that a PDF from an earlier case cannot be taken for this
        // one's.
        const QString pdf = pdfDir.filePath(QStringLiteral("case%1.pdf").arg(++n));
        if (c.transfusion) transfusionCopy(pdf);
        else crossmatchCopy(pdf);
        ASSERT_EQ(recorder->jobs().size(), c.jobs);
        if (c.jobs) {
            EXPECT_EQ(recorder->jobs().last().copies, c.copies);
        }
        EXPECT_EQ(QFileInfo::exists(pdf), c.pdf);
        EXPECT_EQ(reports::FrmReport::exists() && reports::FrmReport::instance().isVisible(), c.viewer);
        // The viewer is shared and would still be visible in the next case, where it is expected
        // to be closed.
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
    }
}

TEST_P(ArchiveCopies, NoPatientNoDocumentAndAMissingLineIsAnError)
{
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    // Two answers for two calls, each of which raises one error. Going on from it must still not
    // print or write a file.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    crossmatchCopy(file("none1.pdf"));
    transfusionCopy(file("none2.pdf"));
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("none1.pdf")));
    EXPECT_FALSE(QFileInfo::exists(file("none2.pdf")));
    // Without the patient there is no document, and that is an error the caller sees.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);

    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1"));
    // The protocol is appended to, so it is removed to leave just the entry of the next call.
    QFile::remove(ErrDesk::instance().eptPath());
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    // Three lines are announced and two handed over. The missing one is an error, and leaving the
    // procedure must prevent both the job and the PDF.
    transfusionCopy(file("short.pdf"), 0, labels(), lines(2), 3);
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(file("short.pdf")));
    const QString protocol = QString::fromLatin1(readFile(ErrDesk::instance().eptPath()));
    EXPECT_TRUE(protocol.contains(QStringLiteral("kt_einzelbef_druck"))) << protocol.toStdString();
    EXPECT_TRUE(protocol.contains(QStringLiteral(
        "[HMLOCREP_1] Sub kt_einzelbef_druck(Label7, Label9, Label8, Label23,Labldat, Label4, Label1,Label2, Label3, "
        "Label28,LGeschl, Label26, LStation,LKonto, Label10, bText() As String)")));
}

// Prepares rows of the table from which the collective finding is printed: four for P1, one of
// them already marked and one under a different spelling of the name, and one for another patient.
// The tests look at what is listed and, apart from that, at which rows are marked afterwards.
struct Collective : FindingCopies {
    void SetUp() override
    {
        FindingCopies::SetUp();
        if (IsSkipped()) return;
        // The base SetUp stored the surname with blanks around it; here it is set to the plain
        // form that the rows below also use.
        db().execute(QStringLiteral("UPDATE patstamm SET name = 'O''Neill' WHERE pnr = 'P1'"));
        patient(QStringLiteral("Q"), QStringLiteral("0 -"), QStringLiteral("Maier"));
        finding("K1", "P1", "O'Neill", 0, "Zeile eins");
        finding("K2", "P1", "O'Neill", 0);
        finding("K3", "P1", "ONeill", 0);  // written under an earlier spelling of the surname
        finding("K4", "P1", "O'Neill", -1);
        finding("K5", "Q", "Maier", 0);
    }
    // Inserts one row, with druck 0 for not yet listed and -1 for listed. The key joins unit and
    // patient, for example K1P1.
    void finding(const char* knr, const char* pnr, const char* name, int druck, const char* text = "")
    {
        db().execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, Abldat, Konsbgr, Name, Vorname, "
                                    "BartBez, ZusText1, K_BEF, DRUCK) VALUES (?, ?, 'EK', ?, '0001', '31.12.2024', 'A +', ?, 'Anna', "
                                    "'Erythrozyten', ?, 'VERTRÄGLICH', ?)"),
                     {QString::fromLatin1(knr) + pnr, QString::fromLatin1(knr), QString::fromLatin1(pnr), QString::fromLatin1(name),
                      QString::fromLatin1(text), druck});
    }
    // Gives unit and mark as "K1=-1" in the order of the units, so the state of the whole table
    // can be compared at once.
    QStringList druck()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT KNR, DRUCK FROM ktstbef ORDER BY KNR"));
        for (const auto& r : rs.rows()) out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    }
    // Number and surname are passed with blanks, which the procedure has to remove before it
    // searches.
    void collective(const QString& name = QStringLiteral(" O'Neill "))
    {
        HMLOCREP_1::kt_sammel_bef(QStringLiteral("P1 "), name, QStringLiteral("Anna"), db());
    }
    // The state after a complete list for P1: K4 had its mark from the start, and K5 of the other
    // patient keeps 0.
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
    // K3 is on the list although its row has another spelling of the surname, so the units are
    // collected by patient number.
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
    // Called when the report opens its own connection, that is after the procedure has read its
    // rows and before it marks them. This is the moment at which the other workstation's changes
    // have to happen.
    reports::setDatabaseOpener([this, &once] {
        db::Database other = openAnother();
        // Further connections are handed out without a change, as a second insert of K6 would
        // violate its key.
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
    EXPECT_TRUE(text.contains(QStringLiteral("K6")));
    // K2 keeps its 0 because its verdict is no longer the one that was read, and K6 because it was
    // not there yet. K1 and K3 are unchanged and get their mark.
    EXPECT_EQ(druck(), (QStringList{"K1=-1", "K2=0", "K3=-1", "K4=-1", "K5=0", "K6=0"}));
    clearJobs();
    // The second call finds K2 and K6 still waiting and marks them; by then nothing changes in
    // between.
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
    // Three reasons for printing nothing: the switch, a surname under which no row exists, and a
    // patient who is not active. In none of them may the rows of P1 stay open, and no message may
    // appear.
    const std::vector<Case> cases = {
        {"printing switched off", [this] { setInt("NO_KREUZTEST_DRUCK", 1); }, QStringLiteral("O'Neill")},
        {"no row under the name", [] {}, QStringLiteral("Anders")},
        {"no active patient row", [this] { db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'P1'")); },
         QStringLiteral("O'Neill")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the starting state for the rows a previous case has marked; K4 is left out
        // because it starts as marked.
        db().execute(QStringLiteral("UPDATE ktstbef SET DRUCK = 0 WHERE KNR <> 'K4'"));
        db().execute(QStringLiteral("UPDATE patstamm SET aktiv = -1"));
        setInt("NO_KREUZTEST_DRUCK", 0);
        // Runs after the resets above, which would otherwise undo what the case has set up.
        c.arrange();
        clearJobs();
        collective(c.surname);
        EXPECT_TRUE(recorder->jobs().isEmpty());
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
    // The group is cut to nine characters whatever the tenth is: "A +CcD.eex" also prints as "A
    // +CcD.ee". Only plus and minus give a Kell text; with another sign, none at all or a NULL
    // group the field is left to the template.
    const std::vector<Case> cases = {
        {QStringLiteral("A +CcD.ee-"), "A +CcD.ee", "KELL negativ"}, {QStringLiteral("A +CcD.ee+"), "A +CcD.ee", "KELL positiv"},
        {QStringLiteral("A +CcD.eex"), "A +CcD.ee", "tpl"},          {QStringLiteral("A +CcD.ee"), "A +CcD.ee", "tpl"},
        {QVariant(), "", "tpl"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bgr.toString().toStdString());
        // One open row is enough for the finding to print again, so just K1 is taken back.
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
    // Breaks report_out at its step 11, inside the printing. The collective finding itself runs on
    // after the answer and would reach the step that sets the marks.
    Proc::failStepForTest(QStringLiteral("report_out"), 11);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    collective();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    // The same state as before the call: the marks depend on a print that succeeded, not merely on
    // the procedure reaching its end.
    EXPECT_EQ(druck(), (QStringList{"K1=0", "K2=0", "K3=0", "K4=-1", "K5=0"}));
}

// Every template of these documents opens and offers the fields its documents fill.
TEST_P(Collective, TemplatesOfferTheirFields)
{
    const QStringList finding = {"BKnr", "BPnr", "BBart", "BAufnahme", "BAblDat", "PatName", "PatVorname", "PatGebDat", "PatBgr",
                                 "PatGeschl", "BartBez", "PatStat", "PatKonto", "vertr", "duplikat", "BBgr", "HemoraUser", "Zustext1",
                                 "Zustext2", "Zustext3", "Zustext4", "Zustext5", "Zustext6", "Zustext7", "instname", "abteilung",
                                 "KTDatum", "PATSVNR", "PATAZ", "Uebermittler", "BKell"};
    QStringList verab = finding;
    // The transfusion template has the fields of the finding except for the Kell one, and five of
    // its own.
    verab.removeAll(QStringLiteral("BKell"));
    verab << "VerabWann" << "Verabarzt" << "Verabkomplika" << "VerabAnm" << "STORNO";
    const std::vector<std::pair<const char*, QStringList>> templates = {
        {"KONSBEF.rpt", finding},
        {"KONSVERAB.rpt", verab},
        {"KONSBEFn.rpt", {"PatBgr1", "Kell", "instname", "abteilung", "HemoraUser", "BPnr", "PatName", "PatVorname"}}};
    for (const auto& [name, fields] : templates) {
        SCOPED_TRACE(name);
        reports::Application app;
        // Opens the shipped file and not the copy in the temporary folder, because SetUp has
        // changed the copies.
        const reports::ReportPtr r = app.OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/") + QString::fromLatin1(name));
        QStringList offered;
        // Compared in capitals on both sides, as the formula fields are matched without case when
        // they are filled.
        for (const reports::Field& f : r->FormulaFields()) offered << f.plainName.toUpper();
        for (const QString& field : fields) EXPECT_TRUE(offered.contains(field.toUpper())) << field.toStdString();
    }
    reports::Application app;
    const reports::ReportPtr r = app.OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/KONSBEF.rpt"));
    // The template itself carries the copy marker. A first finding therefore has to empty the
    // field, while a field left alone would make it look like a duplicate.
    EXPECT_EQ(r->formula(QStringLiteral("duplikat")), QStringLiteral("DUPLIKAT"));
}

// A derived fixture does not take over the tests of its base, and each TEST_P suite goes by the
// name of its own class, so the three are instantiated one by one.
HEMORA_DB_TEST_SUITE(FindingCopies);
HEMORA_DB_TEST_SUITE(ArchiveCopies);
HEMORA_DB_TEST_SUITE(Collective);

// ---- crossmatch request work sheet --------------------------------------------------------

struct RequestSheet : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        QByteArray t = readFile(tpl.filePath(QStringLiteral("kt_arb.rpt")));
        t.replace("<formula name=\"Kell\"></formula>", "<formula name=\"Kell\">tpl</formula>");
        writeFile(tpl.filePath(QStringLiteral("kt_arb.rpt")), t);
        // Fixes the random number behind the job number: 0.5 times 32000 plus 1 gives 16001, the
        // number the tests expect.
        Module5::setRandomForTest([] { return 0.5; });
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QString(), QStringLiteral("CHI"));
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
        product(QStringLiteral("EK"), -1);
    }
    void TearDown() override
    {
        // Takes the fixed number out again before the base fixture ends, so that later tests get
        // real random numbers.
        Module5::setRandomForTest(nullptr);
        UnitDocs::TearDown();
    }
    // Asks for the sheet of P1's admission. The amount is a text and is printed as it comes, "2
    // Stk" included.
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
            // Cuts the five-digit running number out of the key. Its place moves with the length
            // of the admission text: for 0001 it starts at 4 + 18 = 22, for "---" at 21.
            c[0] = c[0].mid(c[1].size() + 18, 5);
            out << c.join(QLatin1Char('|'));
        }
        // The statement has no order of its own; sorting the texts, which begin with the running
        // number, brings the rows into the order of writing.
        out.sort();
        return out;
    }
};

TEST_P(RequestSheet, JobRowsOfFindingsAndRemarksInTheirOrder)
{
    // Four findings: one with a text, a suspicion with a NULL text, a suspicion with an empty
    // text, and one that is inactive and must not appear. NULL gives the sentence about the
    // suspicion, an empty text gives an empty content.
    db().execute(QStringLiteral("INSERT INTO ak_befun (intak, pnr, aufnahme, verdacht, befund, wannein, aktiv) VALUES "
                                "('a1', 'P1', '0001', 0, 'Anti-D', '2024.02.0110:00:00', -1), "
                                "('a2', 'P1', '0002', -1, NULL, NULL, -1), "
                                "('a3', 'P1', '0003', -1, '', '2024.02.0310:00:00', -1), "
                                "('a4', 'P1', '0004', 0, 'Anti-K', NULL, 0)"));
    db().execute(QStringLiteral("INSERT INTO Ak_anm (INTpd, pnr, aufnahme, anm, aktiv) VALUES ('P1  0001    2024.02.0110:00:00', 'P1', '0001', 'titer 1:8', -1)"));
    // No date column is filled here; the day on the sheet, 15.01.2024 for the first row, is taken
    // from the key. A NULL admission or remark is printed as three dashes.
    db().execute(QStringLiteral("INSERT INTO Dat_An (Intpd, Pnr, Aufnahme, Anm1, aktiv) VALUES "
                                "('P1  0001    2024.01.1508:00:00', 'P1', '0001', 'Bemerkung eins', -1), "
                                "('P1  0009    2024.01.1608:00:00', 'P1', NULL, NULL, -1), "
                                "('P1  0002    2024.01.1708:00:00', 'P1', '0002', 'zwei', -1)"));
    // A row left over from an earlier job of this workstation has to be cleared, while the one of
    // PC99 belongs to somebody else and stays.
    db().execute(QStringLiteral("INSERT INTO befuakan (Intbakan, Aufnahme, Inhalt, JOBNR, COMPNAME, aktiv) VALUES "
                                "('alt1', '0001', 'alt', '5', 'PC07', -1), ('fremd', '0001', 'fremd', '5', 'PC99', -1)"));
    sheet();
    const QString antibody = QStringLiteral("Antikörper");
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
    // Holds the place of the last line found. Each search starts there, so a line that stands
    // further up the page is not found and the check fails.
    qsizetype at = 0;
    for (const char* line : {"Anti-D", "Verdacht auf irreguläre Antikörper", "Bemerkung eins", "---", "zwei"}) {
        const qsizetype next = text.indexOf(QString::fromUtf8(line), at);
        EXPECT_GT(next, at - 1) << line << "\n" << text.toStdString();
        // A missing line gives -1; the larger value keeps the place, so that one failure does not
        // distort the search for the lines after it.
        at = std::max(at, next);
    }

    // Neither findings nor remarks: no rows, the sheet still prints.
    db().execute(QStringLiteral("DELETE FROM ak_befun"));
    db().execute(QStringLiteral("DELETE FROM Dat_An"));
    clearJobs();
    sheet();
    EXPECT_TRUE(jobRows().isEmpty());
    EXPECT_EQ(documents(), QStringList{"kt_arb.rpt"});
}

TEST_P(RequestSheet, PatientWardProductAndJobValues)
{
    struct Case {
        const char* name;
        const char* arrange;  // a statement run before the sheet, or ""
        double random;
        const char* konsanzahl;
        Fields expected;
    };
    // A row that does not exist gives an empty field, a NULL in an existing row gives dashes. The
    // random number runs from 0, job number 1, to just below 1, job number 32000. The Kell sign is
    // split off a group of exactly ten characters; with nine or eleven the group is printed whole.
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
        // Clears what the previous case has changed or deleted, so that each one starts from the
        // same patient, ward, account and product.
        db().transaction([&] {
            db().execute(QStringLiteral("DELETE FROM patstamm"));
            db().execute(QStringLiteral("DELETE FROM pat_stat"));
            db().execute(QStringLiteral("DELETE FROM patdat"));
            db().execute(QStringLiteral("DELETE FROM konten"));
            db().execute(QStringLiteral("UPDATE blutart SET aktiv = -1"));
        });
        patient(QStringLiteral("P1"), QStringLiteral("A +ccddee-"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("AZ1"), QString(), QStringLiteral("CHI"));
        db().execute(QStringLiteral("INSERT INTO konten (stat, konto, aktiv) VALUES ('CHI', '4711', -1)"));
        // Comes after the fresh rows, as these statements change or remove them.
        if (*c.arrange) db().execute(QString::fromLatin1(c.arrange));
        const double r = c.random;
        // Takes the number by value, since the function stays installed beyond this round of the
        // loop.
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

// ---- complication report, antigen-typing list, release list ------------------------------

struct SmallDocs : UnitDocs {
    void SetUp() override
    {
        UnitDocs::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        // Only the lines of the test itself may be in the file, as its whole content is compared.
        QFile::remove(befuLog());
    }
    static QString befuLog() { return platform::ProgramFile(QStringLiteral("PC07_befu.log")); }
    // Passes the values as the form holds them, the remark with blanks to be trimmed. The name
    // given here also goes into the log line, apart from what the report shows.
    void complication(const QString& anmerkung = QStringLiteral("  Schüttelfrost  "))
    {
        HMLOCREP_1::komplika_druck(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("0001"), QStringLiteral("P1"),
                                   QStringLiteral("05.03.2024"), QStringLiteral("07.03.1950"), QStringLiteral("10:00"),
                                   QStringLiteral("Anämie"), QStringLiteral("Dr. Maier"), -1, 0, QStringLiteral("31.12.2024"),
                                   anmerkung, QStringLiteral("Huber Anna"), db());
    }
    Fields parameters() const
    {
        Fields f;
        // Like last(), but for parameters, which this template has instead of formulas. The newest
        // job wins, and without a job the map is empty.
        for (int i = recorder->jobs().size() - 1; i >= 0; --i)
            if (recorder->jobs().at(i).document == QLatin1String("KONS_KOMPLIKATIONEN.rpt")) return recorder->filled.at(i).parameters;
        return f;
    }
    // Inserts a return with aktiv at -2, waiting for the list, or -1, already listed. With a
    // database passed the row is written through that connection, as another workstation would do
    // it.
    void retour(const QString& key, const QString& knr, int aktiv, db::Database* on = nullptr)
    {
        (on ? *on : db()).execute(QStringLiteral("INSERT INTO retour (intkranal, knr, bart, aufnahme, pnr, retdatum, aktiv) "
                                                 "VALUES (?, ?, 'EK', '0001', 'P1', '05.03.2024', ?)"),
                                  {key, knr, aktiv});
    }
    QStringList retourRows()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT knr, aktiv FROM retour ORDER BY knr"));
        for (const auto& r : rs.rows()) out << r.at(0).toString() + QLatin1Char('=') + r.at(1).toString();
        return out;
    }
};

TEST_P(SmallDocs, ComplicationReportParametersAndLogLine)
{
    // The date of this crossmatch goes onto the report as stored, year first; it is not rewritten
    // as on the findings.
    db().execute(QStringLiteral("INSERT INTO kr_anal (intkranal, pnr, aufnahme, knr, bart, anadatum, aktiv) "
                                "VALUES ('k1', 'P1', '0001', 'K1', 'EK', '2024.03.04', -1)"));
    complication();
    ASSERT_EQ(documents(), QStringList{"KONS_KOMPLIKATIONEN.rpt"});
    const Fields p = parameters();
    const std::pair<const char*, const char*> expected[] = {
        {"trafudatum", "05.03.2024"}, {"name", "Huber Anna"},       {"gebdatum", "07.03.1950"},
        {"ablaufdatum", "31.12.2024"}, {"anmerkung", "Schüttelfrost"}, {"Konservenr", "K1"},
        {"datumkreuzprobe", "2024.03.04"}};
    for (const auto& [name, value] : expected) EXPECT_EQ(p.value(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    // The values print as they are, never between the quotes of a formula's text literal.
    const QString printed = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(printed.contains(QStringLiteral("Huber Anna"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QLatin1Char('\''))) << printed.toStdString();
    // One line with patient, admission, name and workstation, ended by CR LF. The comparison
    // covers the whole file, so a second line would be noticed.
    EXPECT_EQ(readFile(befuLog()), QByteArray("REPORT-KOMPLIKATIONEN P1 0001 Huber Anna PC07\r\n"));

    // No active patient row: the name parameter keeps the template's own; no crossmatch, no remark: empty.
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0"));
    db().execute(QStringLiteral("UPDATE kr_anal SET aktiv = 0"));
    clearJobs();
    complication(QStringLiteral("  "));
    // Empty here stands for three different causes: no active patient for the name, a remark of
    // blanks, and no active crossmatch for the date.
    const Fields q = parameters();
    EXPECT_EQ(q.value("name"), QString());
    EXPECT_EQ(q.value("anmerkung"), QString());
    EXPECT_EQ(q.value("datumkreuzprobe"), QString());

    // A print left in the error dialog: the log line stands all the same.
    QFile::remove(befuLog());
    clearJobs();
    // Fails the procedure at step 6 and leaves it. The log line must exist although no job was
    // recorded, so it does not depend on the print.
    Proc::failStepForTest(QStringLiteral("komplika_druck"), 6);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    complication();
    EXPECT_TRUE(recorder->jobs().isEmpty());
    EXPECT_EQ(readFile(befuLog()), QByteArray("REPORT-KOMPLIKATIONEN P1 0001 Huber Anna PC07\r\n"));
}

TEST_P(SmallDocs, ComplicationParameterNamesCompareWithoutCase)
{
    struct Case {
        const char* field;
        const char* value;
    };
    for (const Case& c : std::vector<Case>{{"trafudatum", "05.03.2024"}, {"TrafuDatum", "05.03.2024"}, {"TRAFUDATUM", "05.03.2024"}}) {
        SCOPED_TRACE(c.field);
        // Starts from the shipped file in each round. The copy written in the round before has the
        // changed spelling, and the replacement would no longer find its text in it.
        QByteArray t = readFile(QStringLiteral(HEMORA_TEMPLATE_DIR "/KONS_KOMPLIKATIONEN.rpt"));
        t.replace("<parameter name=\"trafudatum\">", QByteArray("<parameter name=\"") + c.field + "\">");
        writeFile(tpl.filePath(QStringLiteral("KONS_KOMPLIKATIONEN.rpt")), t);
        clearJobs();
        complication();
        const Fields p = parameters();
        // Looked up under the template's spelling. This report fills its parameters without regard
        // to case, whereas the validation list wants the exact name.
        EXPECT_EQ(p.value(QString::fromLatin1(c.field)), QString::fromLatin1(c.value));
    }
}

TEST_P(SmallDocs, AntigenTypingListShowsTheAdmissionsAssignedUnits)
{
    // Four units of which just one fits: KA2 is inactive, KA3 belongs to another admission and KA4
    // to another patient. Each of the others differs in one condition, so a condition that is
    // dropped shows at once.
    for (const auto& [key, pnr, auf, knr, aktiv] : std::vector<std::tuple<const char*, const char*, const char*, const char*, int>>{
             {"a1", "P1", "0001", "KA1", -1}, {"a2", "P1", "0001", "KA2", 0}, {"a3", "P1", "0002", "KA3", -1}, {"a4", "Q", "0001", "KA4", -1}})
        db().execute(QStringLiteral("INSERT INTO ak4kons (INTKZU, pnr, aufnahme, bart, konsbgr, knr, abldat, aktiv) "
                                    "VALUES (?, ?, ?, 'EK', 'A +', ?, '31.12.2024', ?)"),
                     {QString::fromLatin1(key), QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(knr), aktiv});
    HMLOCREP_1::antigen_konserven_druck(QStringLiteral("P1"), QStringLiteral("0001"));
    ASSERT_EQ(documents(), QStringList{"antigen_konserven.rpt"});
    // The second log-on belongs to the report's own connection, which the list needs to read its
    // table.
    EXPECT_EQ(recorder->filled.last().logOns, 2);
    const Fields f = last(QStringLiteral("antigen_konserven.rpt"));
    EXPECT_EQ(f.value("Pnr"), QStringLiteral("P1"));
    EXPECT_EQ(f.value("Aufnahme"), QStringLiteral("0001"));
    EXPECT_EQ(f.value("instname"), QStringLiteral("Klinikum Nord"));
    EXPECT_EQ(f.value("abteilung"), QStringLiteral("Blutdepot"));
    const QString text = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(text.contains(QStringLiteral("KA1"))) << text.toStdString();
    for (const char* other : {"KA2", "KA3", "KA4"}) EXPECT_FALSE(text.contains(QString::fromLatin1(other))) << other;
}

TEST_P(SmallDocs, ReleaseListMarksTheReturnsItListed)
{
    retour(QStringLiteral("r1"), QStringLiteral("R1"), -2);
    retour(QStringLiteral("r2"), QStringLiteral("R2"), -2);
    retour(QStringLiteral("r3"), QStringLiteral("R3"), -2);
    retour(QStringLiteral("r0"), QStringLiteral("R0"), -1);
    // Another workstation writes a return while the list prints.
    db::Database other = openAnother();
    // Runs between printing and marking. R4 has the same -2 as the listed returns, so marking by
    // that value alone would mark it without its ever having been on a list.
    HMLOCREP_1::setRetourMarkHookForTest([&] { retour(QStringLiteral("r4"), QStringLiteral("R4"), -2, &other); });
    HMLOCREP_1::kons_retour_print(db());
    // The function refers to local variables of this test and must not stay installed for the
    // calls below.
    HMLOCREP_1::setRetourMarkHookForTest(nullptr);
    ASSERT_EQ(documents(), QStringList{"FreigabeKonserven.rpt"});
    QString text = pdfText(recorder->jobs().last().file);
    for (const char* shown : {"R1", "R2", "R3"}) EXPECT_TRUE(text.contains(QString::fromLatin1(shown))) << shown;
    EXPECT_FALSE(text.contains(QStringLiteral("R0")));
    // R1 to R3 are marked, R4 still waits, and R0 was done from the beginning.
    EXPECT_EQ(retourRows(), (QStringList{"R0=-1", "R1=-1", "R2=-1", "R3=-1", "R4=-2"}));

    clearJobs();
    // The next list takes up just what was left over: R4 is on it, and the returns marked before
    // do not come again.
    HMLOCREP_1::kons_retour_print(db());
    text = pdfText(recorder->jobs().last().file);
    EXPECT_TRUE(text.contains(QStringLiteral("R4")));
    EXPECT_FALSE(text.contains(QStringLiteral("R1")));
    EXPECT_EQ(retourRows(), (QStringList{"R0=-1", "R1=-1", "R2=-1", "R3=-1", "R4=-1"}));

    // A print that failed, left or gone on from, marks nothing: the returns come on the next list.
    retour(QStringLiteral("r5"), QStringLiteral("R5"), -2);
    for (int choice : {int(ErrDesk::LeaveProcedure), int(ErrDesk::ContinueNext)}) {
        // Set anew in each round, as is the answer. Leaving and going on are both tried, because
        // going on would otherwise run into the marking.
        Proc::failStepForTest(QStringLiteral("kons_retour_print"), 2);
        ErrDesk::instance().scriptChoices({choice});
        HMLOCREP_1::kons_retour_print(db());
        // The rows are sorted by unit number, so the last one is R5.
        EXPECT_EQ(retourRows().last(), QStringLiteral("R5=-2")) << choice;
    }
    clearJobs();
    // With no fault set, the same return is listed and marked, so the two failed attempts have
    // cost nothing but the paper.
    HMLOCREP_1::kons_retour_print(db());
    EXPECT_TRUE(pdfText(recorder->jobs().last().file).contains(QStringLiteral("R5")));
    EXPECT_EQ(retourRows().last(), QStringLiteral("R5=-1"));
}

TEST_P(SmallDocs, TemplatesOfferTheirFields)
{
    // The middle value says whether the names are parameters or formulas. The release list has no
    // field to fill, so for it just the opening is tried.
    const std::vector<std::tuple<const char*, bool, QStringList>> templates = {
        {"kt_arb.rpt", false,
         {"BPnr", "BAufnahme", "PatName", "PatVorname", "PatGebDat", "PatGeschl", "PatStat", "PatKonto", "Konsart", "Konsmenge",
          "Konsbez", "PatBgr", "Kell", "instname", "abteilung", "compname", "jobnr", "kisnr", "HemoraUser"}},
        {"KONS_KOMPLIKATIONEN.rpt", true,
         {"trafudatum", "name", "gebdatum", "ablaufdatum", "anmerkung", "Konservenr", "datumkreuzprobe"}},
        {"antigen_konserven.rpt", false, {"Pnr", "Aufnahme", "instname", "abteilung"}},
        {"FreigabeKonserven.rpt", false, {}}};
    for (const auto& [name, parameters, fields] : templates) {
        SCOPED_TRACE(name);
        reports::Application app;
        const reports::ReportPtr r = app.OpenReport(QStringLiteral(HEMORA_TEMPLATE_DIR "/") + QString::fromLatin1(name));
        QStringList offered;
        // Parameters and formulas are two separate lists of the report; the names are gathered in
        // capitals from the one that applies.
        for (const reports::Field& f : parameters ? r->ParameterFields() : r->FormulaFields()) offered << f.plainName.toUpper();
        for (const QString& field : fields) EXPECT_TRUE(offered.contains(field.toUpper())) << field.toStdString();
    }
}

// Stands after both groups of tests, since the macro refers to fixtures that have to be declared
// before it.
HEMORA_DB_TEST_SUITE(RequestSheet);
HEMORA_DB_TEST_SUITE(SmallDocs);
