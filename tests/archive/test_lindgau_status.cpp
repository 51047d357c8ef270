// The association's archive finding after its rows: the archive's answer and the wait, the
// validation status, the print-flag passes, the report fields, the print decision, the send
// status, the mends of the road and its failures.
#include "LindgauReportFixture.h"

#include "core/ErrDesk.h"
#include "core/Proc.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

namespace hemora::test {
namespace {

// Each test stores findings for patient P1, scripts the archive's answer with reader(), starts
// run() and then looks at the stored header and detail rows, the fields of the printed report, the
// log and the prompts. Admission 0001 has a case number and with it an archive query; 0002 has
// none and holds a screening whose print flag is settled only once the status is known. Tests with
// several cases call clearDocuments() before each one, because counts and the "last" print would
// otherwise take in the case before.
class LindgauStatus : public LindgauReport {
protected:
    void SetUp() override
    {
        LindgauReport::SetUp();
        if (IsSkipped()) return;
        // The master's text holds group, sign, formula and, at its end, the Kell sign: 0, +, CcDEe
        // and -. The printed Kell and formula come from here, as the readings in these tests hold
        // only group and sign.
        patient(QStringLiteral("P1"), QStringLiteral("0 +CcDEe   -"));
        admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"));
        admission(QStringLiteral("P1"), QStringLiteral("0002"), QVariant());
        // codevi -10 marks the result as not validated, so its row is written with the flag V and
        // turned to J or N later in the run.
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "codevi", "aktiv"},
            {QStringLiteral("S9"), QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("NEGATIV"), QStringLiteral("2024.03.02"), 5, -10, -1});
    }
    // The held-back screening row's print flag after the run.
    QString vFlag()
    {
        // The query has no order and one value is taken, so the answer is clear only while the
        // document holds a single screening row.
        const auto v = db().scalar(QStringLiteral("SELECT DRUCK_J_N FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2 = 'AK-Suchtest'"),
                                   {befundId()});
        return v ? v->toString() : QStringLiteral("none");
    }
    QString formula(const char* name, int job = -1)
    {
        // No expectation has the value "no print", so a run that printed nothing fails with a
        // readable text instead of reaching into an empty list. A field the report did not set
        // reads as empty.
        if (printers->formulas.isEmpty()) return QStringLiteral("no print");
        return (job < 0 ? printers->formulas.last() : printers->formulas.at(job)).value(QString::fromLatin1(name));
    }
    void clearDocuments()
    {
        // The first three tables are the documents, the others findings. AK_SCREE, the patient and
        // the admissions stay, so a test that changes those has to set them again itself. With the
        // documents gone the send number starts again at P1_0001_1.
        for (const char* t : {"LINDGAUBefundHeader", "LINDGAUBefundDetail", "LINDGAUBefundKommunikation", "Patbgr_a", "ak_befun", "dCoombs"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        printers->clear();
        printers->formulas.clear();
        platform::script::clearShown();
        // Log lines are counted per case, so the lines of the case before must not be there.
        QFile::remove(platform::ProgramFile(QStringLiteral("PC07_befu.log")));
    }
};

// For a first print the doctor code, open tests, open validations, the second code and
// gBefundValidateOnPrint make the status. For a duplicate answered with JA it is the archive's
// marker: 35 gives VID, 34 gives TVAL, and another code or no marker gives TEVA. An answer of NEIN
// leaves the marker aside, so the case with 35 gets neither the marker's time nor its hospital.
TEST_P(LindgauStatus, ValidationStatus)
{
    struct Case {
        const char* name;
        // Null means no doctor code. The value goes into the user's row and into gUserArztCode, so
        // the two agree in each case.
        QVariant arztcode;
        bool openTest, openValidation;
        short vidOhne;
        bool provisional;
        short duplikat;
        const char* answer;
        // Handed to the reader as code, hospital and time, for example 35|9564|2020.06.0110:00:00.
        // The three parts show up in the status, in KHKUERZEL and in ValidZeitpunkt.
        const char* marker;  // the archive's duplicate marker "wert", "" none
        short validating;    // gBefundValidateOnPrint
        const char* status;
        // The flag does not follow from the status alone: VIDL goes with N for the physician's
        // plain print, but with J when a validation is still open.
        const char* vFlag;
        // For a first print this is the run's own time. A duplicate answered with JA takes the
        // marker's time and has none when no marker came.
        const char* time;    // ValidZeitpunkt
        const char* templ;
    } cases[] = {
        {"physician, plain print", "A77", false, false, 0, false, 0, "JA", "", 0, "VIDL", "N", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"physician, validating print", "A77", false, false, 0, false, 0, "JA", "", -1, "VID", "N", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"no doctor code", QVariant(), false, false, 0, false, 0, "JA", "", 0, "TEVA", "J", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"open test", "A77", true, false, 0, false, 0, "JA", "", 0, "TVID", "N", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"open validations", "A77", false, true, 0, false, 0, "JA", "", -1, "TEVA", "J", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"open validations, plain print", "A77", false, true, 0, false, 0, "JA", "", 0, "VIDL", "J", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"open validations kept by the switch", "A77", false, true, 1, false, 0, "JA", "", -1, "VID", "N", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"the switch keeps no TVID", "A77", true, true, 1, false, 0, "JA", "", -1, "TEVA", "J", "2024.03.05 10:11:12", "bgrbef1.rpt"},
        {"provisional", "A77", false, false, 0, true, 0, "JA", "", -1, "VORL", "J", "2024.03.05 10:11:12", "bgrbefvorl1.rpt"},
        {"duplicate 35", "A77", false, false, 0, false, -1, "JA", "35", -1, "VID", "N", "2020.06.0110:00:00", "bgrbef1.rpt"},
        {"duplicate 34", "A77", false, false, 0, false, -1, "JAMOREKIS", "34", 0, "TVAL", "J", "2020.06.0110:00:00", "bgrbef1.rpt"},
        {"duplicate, other code", "A77", false, false, 0, false, -1, "JA", "12", 0, "TEVA", "J", "2020.06.0110:00:00", "bgrbef1.rpt"},
        {"duplicate without marker", "A77", false, false, 0, false, -1, "JA", "", 0, "TEVA", "J", "", "bgrbef1.rpt"},
        {"duplicate NEIN", "A77", false, false, 0, false, -1, "NEIN", "35", 0, "VID", "N", "2024.03.0110:00:00", "bgrbef1.rpt"},
        {"provisional duplicate 35", "A77", false, false, 0, true, -1, "JA", "35", -1, "VID", "N", "2020.06.0110:00:00", "bgrbefvorl1.rpt"},
    };
    for (const Case& c : cases) {
        clearDocuments();
        // The doctor code is part of the case, so the user is stored anew; a second row for user 7
        // would leave open which of them counts.
        db().execute(QStringLiteral("DELETE FROM pcode"));
        user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), c.arztcode);
        gUserArztCode = c.arztcode.toString();
        // 5 and 6 are the first and the second code of the reading. A null second code, together
        // with the -1 handed to run(), makes the case provisional.
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 5,
                c.provisional ? QVariant() : QVariant(6));
        // A suspicion without text or time is what counts as an open test here.
        if (c.openTest)
            row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "aktiv"}, {QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("0001"), -1, -1});
        // The open validation is a Coombs result that is there but has codeVI -10.
        if (c.openValidation)
            row("dCoombs", {"INTDC", "pnr", "Aufnahme", "erg", "codeVI", "aktiv"},
                {QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("negativ"), -10, -1});
        set("LDGA_VID_OHNE_VIDMODUL4ARZT_JA", c.vidOhne);
        gBefundValidateOnPrint = c.validating;
        reader(QString::fromLatin1(c.answer), 1,
               *c.marker ? QStringList{QString::fromLatin1(c.marker) + QStringLiteral("|9564|2020.06.0110:00:00")} : QStringList{});
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, 3, c.duplikat, QString(), c.provisional ? -1 : 0);
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_EQ(vFlag(), QString::fromLatin1(c.vFlag)) << c.name;
        EXPECT_EQ(formula("Validstatus"), QString::fromLatin1(c.status)) << c.name;
        EXPECT_EQ(formula("ValidZeitpunkt"), QString::fromLatin1(c.time)) << c.name;
        ASSERT_FALSE(printers->jobs().isEmpty()) << c.name;
        // Template and status are decided apart from each other: the provisional duplicate with
        // marker 35 is printed with the provisional template although its status is VID.
        EXPECT_EQ(printers->jobs().last().document.toLower(), QString::fromLatin1(c.templ)) << c.name;
        // The log carries the status of rules 1 and 2.
        EXPECT_EQ(logLines().filter(QStringLiteral("  Status: ")).size(), 1) << c.name;
        // A duplicate in print mode 3 ends "DUPL" with its status, a first print stays "WAIT".
        EXPECT_EQ(header("SENDESTATUS, VALIDSTATUS"),
                  c.duplikat ? QStringLiteral("DUPL|") + QString::fromLatin1(c.status) : QStringLiteral("WAIT|TV"))
            << c.name;
        if (c.duplikat) {
            // The marker's hospital is taken whenever the answer begins with JA, so JAMOREKIS
            // counts too; without a marker or with NEIN the finding keeps KH1.
            EXPECT_EQ(formula("KHKUERZEL"), *c.marker && QString::fromLatin1(c.answer).startsWith(QLatin1String("JA")) ? "9564" : "KH1") << c.name;
        }
    }
}

int heldBackUpdates = 0;
// Only the settling update is counted. It hands the flag over as a parameter, while the print-flag
// passes have 'N' written in the statement itself.
void watchHeldBackUpdates(const db::Database&, const QString& sql)
{
    if (sql.startsWith(QLatin1String("UPDATE LINDGAUBefundDetail SET DRUCK_J_N = ? WHERE"))) ++heldBackUpdates;
}

// The held-back rows are settled by the status; before the archive is asked only the run's own rows
// stand under the document, so without one held back there is nothing to settle. Once asked, its
// reader's rows are settled too.
TEST_P(LindgauStatus, TheHeldBackRowsAreSettledWhereThereAreAny)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    const struct {
        const char* name;
        // heldBack switches the screening S9 between codevi -10 and 7; asked switches the case
        // number of 0001, without which there is no archive query.
        bool heldBack, asked;
        int updates;
        const char* vFlag;
    } cases[] = {
        {"held back, not asked", true, false, 1, "N"},
        {"none held back, not asked", false, false, 0, "J"},
        {"none held back, asked", false, true, 1, "J"},
        {"held back, asked", true, true, 1, "N"},
    };
    for (const auto& c : cases) {
        clearDocuments();
        db().execute(QStringLiteral("UPDATE AK_SCREE SET codevi = ? WHERE INTAks = 'S9'"), {c.heldBack ? -10 : 7});
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ? WHERE Aufnahme = '0001'"),
                     {c.asked ? QVariant(QStringLiteral("KH000001    0000AB12")) : QVariant()});
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, QVariant(6));
        gBefundValidateOnPrint = -1;
        reader(QStringLiteral("JA"), 1);
        heldBackUpdates = 0;
        db::setStatementWatcher(&watchHeldBackUpdates);
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, 3);
        // Taken off before waitDone(), so that the count covers the statements of run() alone.
        db::setStatementWatcher(nullptr);
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_EQ(heldBackUpdates, c.updates) << c.name;
        EXPECT_EQ(vFlag(), QString::fromLatin1(c.vFlag)) << c.name;
        // vFlag() looks at the screening only, so the whole document is searched for a row left at
        // V.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND DRUCK_J_N = 'V'"), {befundId()})->toInt(), 0)
            << c.name;
    }
}

// The pauses measure the wait. An answer at read n costs n pauses, and without one the run gives
// up after tries + 1: 2 tries make 3 pauses, 0 tries make 1. NORESPOND and FEHLER end the wait at
// their first read and still count as a time-out. After a time-out the finding is not released,
// and a first print has the admission's results set back to codevi -10.
TEST_P(LindgauStatus, TheWait)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    // A validated result of the admission that is run. Whether its codevi is still 7 or back at
    // -10 shows if the run has opened the results again.
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "codevi", "aktiv"},
        {QStringLiteral("S1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"), 5, 7, -1});
    struct Case {
        const char* name;
        const char* kisnr;
        const char* answer;
        int at;
        short tries;
        short duplikat, vorschau;
        int pauses;
        bool timeout;
        // Differs from timeout in one case: the unanswered duplicate shows the message but leaves
        // the results validated.
        bool reset;
        const char* sendStatus;
    } cases[] = {
        {"JA at the first read after the start", "KH000001    0000AB12", "JA", 1, 15, 0, 0, 1, false, false, "OPEN"},
        {"WAIT answered at the third read", "KH000001    0000AB12", "JA", 3, 15, 0, 0, 3, false, false, "OPEN"},
        {"an empty answer keeps the wait", "KH000001    0000AB12", "WAIT", 1, 2, 0, 0, 3, true, true, "NOSEND"},
        {"unanswered", "KH000001    0000AB12", "", 1, 2, 0, 0, 3, true, true, "NOSEND"},
        {"unanswered duplicate", "KH000001    0000AB12", "", 1, 2, -1, 0, 3, true, false, "NOSEND"},
        {"no tries", "KH000001    0000AB12", "", 1, 0, 0, 0, 1, true, true, "NOSEND"},
        {"16 characters read widened", "KH0000010000AB12", "JA", 2, 15, 0, 0, 2, false, false, "OPEN"},
        {"no case number", "", "JA", 1, 15, 0, 0, 0, false, false, "NOSEND"},
        // An answer that is no comparison is the time-out: the validated finding does not go out.
        {"NORESPOND is no comparison", "KH000001    0000AB12", "NORESPOND", 1, 15, 0, 0, 1, true, true, "NOSEND"},
        {"FEHLER is no comparison", "KH000001    0000AB12", "FEHLER", 1, 15, 0, 0, 1, true, true, "NOSEND"},
        {"NODATA compared", "KH000001    0000AB12", "NODATA", 1, 15, 0, 0, 1, false, false, "OPEN"},
    };
    for (const Case& c : cases) {
        clearDocuments();
        // An earlier case may have set S1 back to -10, so each one starts from 7 again.
        db().execute(QStringLiteral("UPDATE AK_SCREE SET codevi = 7 WHERE INTAks = 'S1'"));
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ? WHERE Aufnahme = '0001'"), {*c.kisnr ? QVariant(QString::fromLatin1(c.kisnr)) : QVariant()});
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
        set("LGAPORTWERK_TRYS2READ", c.tries);
        gBefundValidateOnPrint = -1;
        // Without a case number a message comes up during the run, so its OK is queued beforehand.
        if (!*c.kisnr) platform::script::answer(platform::vbOK);
        reader(QString::fromLatin1(c.answer), c.at);
        QString aufnahme = QStringLiteral("0001");
        // Output 2 hands the finding over without printing it. For a duplicate the case number is
        // given in the call as well.
        run(QStringLiteral("P1"), aufnahme, 2, c.duplikat, c.duplikat ? QStringLiteral("KH000001    0000AB12") : QString());
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_EQ(pauses, c.pauses) << c.name;
        EXPECT_EQ(platform::script::shownPrompts().contains(QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten")),
                  c.timeout)
            << c.name;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT codevi FROM AK_SCREE WHERE INTAks = 'S1'"))->toInt(), c.reset ? -10 : 7) << c.name;
        EXPECT_EQ(header("SENDESTATUS").toStdString(), std::string(c.sendStatus)) << c.name;
        if (*c.kisnr) {
            // The reader is started once, however many reads the wait takes.
            EXPECT_EQ(starts().size(), 1) << c.name;
            // The log has the number as it is stored: the case with 16 characters is logged with
            // 16, not with the 20 of the widened form.
            EXPECT_EQ(logLines().filter(QStringLiteral("Kisnr: ")), QStringList{QStringLiteral("REPORT P1 0001 Huber PC07  Kisnr: ") + QString::fromLatin1(c.kisnr)})
                << c.name;
        } else {
            EXPECT_TRUE(starts().isEmpty()) << c.name;
            EXPECT_TRUE(platform::script::shownPrompts().contains(QStringLiteral("Keine Übertragung ins Korvadoc möglich da keine AZ vorhanden")))
                << c.name;
        }
    }
}

int valueReads = 0, markWrites = 0;
// Statements are told apart by their text. The first test leaves the column list open, so a read
// that fetches several columns at once counts as one; the second takes only updates with the
// literal 'N', not the settling one with its parameter.
void watchValueReads(const db::Database&, const QString& sql)
{
    if (sql.startsWith(QLatin1String("SELECT ")) && sql.contains(QLatin1String("FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2")))
        ++valueReads;
    if (sql.startsWith(QLatin1String("UPDATE LINDGAUBefundDetail SET DRUCK_J_N = 'N'"))) ++markWrites;
}

// The passes read the printed values of an area once: the screenings' pass answers which negative
// and whether a positive stays printed, and its read of the antibody values serves the text and the
// titres; one read serves both Coombs areas.
TEST_P(LindgauStatus, PrintFlagPassesOnTheRunsOwnDocument)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    // The fixture's S9 is a negative too and would compete with the ones below for the place of
    // the newest.
    db().execute(QStringLiteral("DELETE FROM AK_SCREE"));
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    const auto scree = [&](const char* key, const char* auf, const char* erg, const char* when) {
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), QString::fromLatin1(erg), QString::fromLatin1(when), 5, -1});
    };
    // Dates and words are crossed: the newest row is "schwach" and the positive is the oldest.
    // Each word is judged among its own, so the newer negative and the positive keep their print,
    // while "schwach", which is neither, loses it in spite of its date.
    scree("S1", "0001", "NEGATIV", "2024.02.01");
    scree("S2", "0001", "NEGATIV", "2024.03.01");
    scree("S3", "0002", "POSITIV", "2024.01.01");
    scree("S4", "0002", "schwach", "2024.03.03");
    row("dCoombs", {"INTDC", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
        {QStringLiteral("D1"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("negativ"), QStringLiteral("2024.02.01"), 5, -1});
    reader(QStringLiteral("JA"), 1);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 3);
    ASSERT_TRUE(waitDone());
    // The newer negative and the newest positive stay printed; without an antibody the negative keeps its word.
    QStringList got;
    for (const QString& r : details())
        if (r.section(QLatin1Char('|'), 3, 3) == QLatin1String("AK-Suchtest")) got << r.section(QLatin1Char('|'), 6, 7);
    EXPECT_EQ(got, (QStringList{"NEGATIV|N", "NEGATIV|J", "POSITIV|J", "schwach|N"}));
    // No antibody recorded, but a positive screening: the suspicion wording.
    EXPECT_EQ(details().filter(QStringLiteral("|AKALL|")).size(), 1);
    // Compared with the setting itself, so the test holds when the wording is changed there.
    EXPECT_EQ(formula("ANTIKOERPER").toStdString(), settings::text(QStringLiteral("LDGA_AKTEXT4VERDACHT")).trimmed().toStdString());

    // With an antibody known before the newer negative: "below the detection limit", the AKALL row,
    // and (by default) no antibody value printed.
    row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "befund", "code", "wannein", "aktiv"},
        {QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("0001"), 0, QStringLiteral("Anti-Jka"), 7, QStringLiteral("2024.02.15"), -1});
    clearDocuments();
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    // Entered after clearDocuments(), which empties ak_befun. Its date, 2024.02.15, lies before
    // the newer negative of 2024.03.01, and that order is what replaces the word NEGATIV by the
    // text on the detection limit.
    row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "befund", "code", "wannein", "aktiv"},
        {QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("0001"), 0, QStringLiteral("Anti-Jka"), 7, QStringLiteral("2024.02.15"), -1});
    reader(QStringLiteral("JA"), 1);
    aufnahme = QStringLiteral("0001");
    // Set to 0 right before the watched run, so the first run's reads and marks do not count.
    valueReads = markWrites = 0;
    db::setStatementWatcher(&watchValueReads);
    run(QStringLiteral("P1"), aufnahme, 3);
    db::setStatementWatcher(nullptr);
    ASSERT_TRUE(waitDone());
    // Screenings and antibodies together, the antibody check of the negative on its own connection,
    // the two Coombs areas together.
    EXPECT_EQ(valueReads, 3);
    // The screenings' marks, then the Coombs values' and the areas left off together.
    EXPECT_EQ(markWrites, 2);
    got.clear();
    for (const QString& r : details())
        if (r.section(QLatin1Char('|'), 3, 3) == QLatin1String("AK-Suchtest")) got << r.section(QLatin1Char('|'), 6, 7);
    EXPECT_EQ(got, (QStringList{"NEGATIV|N", "Antikörper unter der Nachweisgrenze|J", "POSITIV|J", "schwach|N"}));
    EXPECT_EQ(details().filter(QStringLiteral("|AKALL|")).size(), 1);
    // The antibody's own row is switched off, yet its name still reaches the paper through the
    // field ANTIKOERPER, checked next.
    EXPECT_EQ(details().filter(QStringLiteral("|Antikoerper|")).first().section(QLatin1Char('|'), 7, 7), "N");
    EXPECT_EQ(formula("ANTIKOERPER"), "Anti-Jka");
}

// Each case sets the switches of the print decision and reads the outcome from the log. "
// Druck2101-16" is put together from 2 for no print (1 would be print), BGR_AKUT_IN_ARBPL 1, acute
// mode 0, NO_BEFUND_DRUCK 1, duplicate -1 and second code 6. A following " Druck3" means that a
// later rule prints after all, as for the acute issue and for a duplicate while printing is
// switched off.
TEST_P(LindgauStatus, ReportFieldsAndThePrintDecision)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QStringLiteral("Dr."), QStringLiteral("A77"));
    struct Case {
        const char* name;
        short duplikat;
        const char* befundReport;  // BEFUND_REPORT
        // A reading without a second code gets onto paper in three ways: VORL_BEFUNDDRUCK 1 or
        // DCOOMBS_DRUCK 1 gives a print marked as provisional, the acute mode one without that
        // mark.
        short arztBgr, akut, acuteMode, noDruck, vorlDruck, dcoombsDruck, drucker;
        QVariant code2;            // of the admission's reading (0: no second reading)
        const char* bgr;           // of the reading rows and the patient
        const char* vorname;
        // Not a plain copy of the duplicate flag: a BEFUND_REPORT of another name puts DUPLIKAT
        // and the physician on a first print as well, and a missing second code or blood group has
        // its own wording.
        const char* duplikatField;
        const char* arzt;          // "-" absent
        const char* log;           // the print lines after the report line
        // The newborn "@K1" gets the 2 copies of ANZ_BGRBEFUND_KIND; the other prints are single.
        int copies;                // 0: no print
        const char* printer;
    } cases[] = {
        {"first print", 0, "bgrbef1.rpt", 1, 1, 0, 0, 1, 0, 1, 6, "0 +", "Anna", "", "-", " Druck110006| DruckEnde", 1, "LASER1"},
        {"duplicate", -1, "bgrbef1.rpt", 1, 1, 0, 0, 1, 0, 1, 6, "0 +", "Anna", "DUPLIKAT", "Dr. Berger Eva", " Druck1100-16| DruckEnde", 1, "LASER1"},
        {"duplicate without the physician", -1, "bgrbef1.rpt", 0, 1, 0, 0, 1, 0, 1, 6, "0 +", "Anna", "DUPLIKAT", "-", " Druck1100-16| DruckEnde", 1, "LASER1"},
        {"another site template", 0, "eigener.rpt", 1, 1, 0, 0, 1, 0, 1, 6, "0 +", "Anna", "DUPLIKAT", "Dr. Berger Eva", " Druck110006| DruckEnde", 1, "LASER1"},
        {"no second reading", 0, "bgrbef1.rpt", 1, 1, 0, 0, 0, 0, 1, 0, "0 +", "Anna", "VORLÄUFIGER BEFUND", "-", " Druck210000| DruckEnde", 0, ""},
        {"no second reading, provisional print", 0, "bgrbef1.rpt", 1, 1, 0, 0, 1, 0, 1, 0, "0 +", "Anna", "VORLÄUFIGER BEFUND", "-", " Druck110000| DruckEnde", 1, "LASER1"},
        {"no second reading, acute issue", 0, "bgrbef1.rpt", 1, 0, -1, 0, 0, 0, 1, 0, "0 +", "Anna", "", "-", " Druck20-1000| Druck3| DruckEnde", 1, "LASER1"},
        {"no second reading, Coombs print", 0, "bgrbef1.rpt", 1, 1, 0, 0, 0, 1, 1, 0, "0 +", "Anna", "VORLÄUFIGER BEFUND", "-", " Druck110000| DruckEnde", 1, "LASER1"},
        {"no ABO text", 0, "bgrbef1.rpt", 1, 1, 0, 0, 1, 0, 1, 6, "", "Anna", "VORLÄUFIGER BEFUND  - KEINE BLUTGRUPPE VORHANDEN!", "-", " Druck110006| DruckEnde", 1, "LASER1"},
        {"no findings print", 0, "bgrbef1.rpt", 1, 1, 0, 1, 1, 0, 1, 6, "0 +", "Anna", "", "-", " Druck210106| DruckEnde", 0, ""},
        {"no findings print, duplicate", -1, "bgrbef1.rpt", 1, 1, 0, 1, 1, 0, 1, 6, "0 +", "Anna", "DUPLIKAT", "Dr. Berger Eva", " Druck2101-16| Druck3| DruckEnde", 1, "LASER1"},
        {"a newborn, printer 3", 0, "bgrbef1.rpt", 1, 1, 0, 0, 1, 0, 3, 6, "0 +", "@K1", "", "-", " Druck110006| DruckEnde", 2, "LASER3"},
    };
    // Two printers, so that BEFUNDDRUCKER 1 and 3 lead to different names. The new object has to
    // be handed to the report system as well, or the jobs would go to the former one while the
    // test reads this one.
    printers = std::make_shared<LindgauPrinters>(
        QList<reports::InstalledPrinter>{{QStringLiteral("LASER1"), QString(), QString()}, {QStringLiteral("LASER3"), QString(), QString()}},
        pdfDir.path());
    reports::setPrinterSystem(printers);
    setText("PRINTER_NAME_1", QStringLiteral("LASER1"));
    setText("PRINTER_NAME_3", QStringLiteral("LASER3"));
    set("ANZ_BGRBEFUND_KIND", 2);
    // A site template of another name: the association's layout copied under it.
    QTemporaryDir templates;
    for (const char* n : {"bgrbef1.rpt", "bgrbefvorl1.rpt"})
        QFile::copy(QStringLiteral(HEMORA_TEMPLATE_DIR "/lindgau/") + QString::fromLatin1(n), templates.filePath(QString::fromLatin1(n)));
    // The copy has the same layout, so what differs in its print comes from the template's name
    // alone.
    QFile::copy(QStringLiteral(HEMORA_TEMPLATE_DIR "/lindgau/bgrbef1.rpt"), templates.filePath(QStringLiteral("eigener.rpt")));
    gReportPath = templates.path() + QLatin1Char('/');
    for (const Case& c : cases) {
        clearDocuments();
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        // The same group text goes to the master here and to the reading below, so an empty one
        // leaves no blood group in either place.
        patient(QStringLiteral("P1"), QString::fromLatin1(c.bgr), QVariant(), QVariant(), QString::fromLatin1(c.vorname));
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QString::fromLatin1(c.bgr), QVariant(), QVariant(), 5, c.code2);
        setText("BEFUND_REPORT", QString::fromLatin1(c.befundReport));
        set("BEFUND_DUPLIKAT_ARZTBGR", c.arztBgr);
        set("BGR_AKUT_IN_ARBPL", c.akut);
        gAcuteIssueMode = c.acuteMode;
        set("NO_BEFUND_DRUCK", c.noDruck);
        set("VORL_BEFUNDDRUCK", c.vorlDruck);
        set("DCOOMBS_DRUCK", c.dcoombsDruck);
        set("BEFUNDDRUCKER", c.drucker);
        reader(QStringLiteral("JA"), 1);
        QString aufnahme = QStringLiteral("0001");
        // The job number stands in front of the run's print lines in the log; it is needed to find
        // them and is cut off with the rest of the head before the comparison.
        const QString jobnr = run(QStringLiteral("P1"), aufnahme, 3, c.duplikat, QString(), -1);
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty()) << c.name << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
        const QString head = QStringLiteral("REPORT P1 0001 Huber PC07  ") + jobnr;
        QStringList printLines;
        for (const QString& l : logLines())
            if (l.startsWith(head + QStringLiteral(" Druck"))) printLines << l.mid(head.size());
        EXPECT_EQ(printLines.join(QLatin1Char('|')).toStdString(), std::string(c.log)) << c.name;
        // Without a print there are no report fields to read, so the remaining checks are passed
        // over.
        if (c.copies == 0) {
            EXPECT_TRUE(printers->jobs().isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(printers->jobs().size(), 1) << c.name;
        EXPECT_EQ(printers->jobs().first().copies, c.copies) << c.name;
        EXPECT_EQ(printers->jobs().first().printer, QString::fromLatin1(c.printer)) << c.name;
        EXPECT_EQ(formula("duplikat"), QString::fromUtf8(c.duplikatField)) << c.name;
        // A field that was not set reads as empty, so "-" is compared as an empty string.
        EXPECT_EQ(formula("Arzt"), *c.arzt == '-' ? QString() : QString::fromLatin1(c.arzt)) << c.name;
        EXPECT_EQ(formula("jobnr"), befundId()) << c.name;  // the finding id, not the job number
        // Five fields in one text: P1, 0001, Huber, 01.03.2024 and P1_0001_1.
        EXPECT_EQ(formula("BPnr") + formula("BAufnahme") + formula("PatName") + formula("AUFDATUM") + formula("SENDENR"),
                  "P10001Huber01.03.2024P1_0001_1")
            << c.name;
        // The case number is put there only for a first print that carries no mark. Provisional
        // prints and the one with another template leave it empty, just as duplicates do.
        EXPECT_EQ(gMpaFileName, c.duplikat == 0 && QString::fromUtf8(c.duplikatField).isEmpty() ? "KH000001    0000AB12" : "") << c.name;
    }
}

// Release and hand-over to SAP are separate decisions. OPEN needs output 1 or 2, a validating run,
// a case number and, with LINDGAU_NOSEND_MTA 1, a doctor code. SAP asks in addition for
// BEFUND_TO_RFC 1, a second code on the reading and a run that is no duplicate, so three of the
// cases end OPEN with nothing handed over.
TEST_P(LindgauStatus, SendStatusAndTheSapHandOver)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    // Validates the fixture's screening, so that no open result has a say in the cases.
    db().execute(QStringLiteral("UPDATE AK_SCREE SET codevi = 7"));
    set("BEFUND_TO_RFC", 1);
    set("NO_BEFUND_DRUCK", 1);
    struct Case {
        const char* name;
        // Output 1 prints and hands over, 2 only hands over, 3 only prints. With 3 there is no
        // decision to send: a first print stays at WAIT and a duplicate ends with DUPL.
        short ausgabe, duplikat, validating;
        const char* userArzt;   // gUserArztCode
        short nosendMta;
        bool kisnr;
        short toRfc;
        QVariant code2;
        const char* sendStatus;
        bool sap;
    } cases[] = {
        {"released", 1, 0, -1, "A77", 0, true, 1, 6, "OPEN", true},
        {"hand-over only", 2, 0, -1, "A77", 0, true, 1, 6, "OPEN", true},
        {"not validating", 1, 0, 0, "A77", 0, true, 1, 6, "NOSEND", false},
        {"no doctor code, NOSEND_MTA", 1, 0, -1, "", 1, true, 1, 6, "NOSEND", false},
        {"no doctor code, MTA may send", 1, 0, -1, "", 0, true, 1, 6, "OPEN", true},
        {"no case number", 1, 0, -1, "A77", 0, false, 1, 6, "NOSEND", false},
        {"duplicate, hand-over", 1, -1, -1, "A77", 0, true, 1, 6, "OPEN", false},
        {"duplicate, print only", 3, -1, -1, "A77", 0, true, 1, 6, "DUPL", false},
        {"first print only", 3, 0, -1, "A77", 0, true, 1, 6, "WAIT", false},
        {"BEFUND_TO_RFC 0", 1, 0, -1, "A77", 0, true, 0, 6, "OPEN", false},
        {"no second reading", 1, 0, -1, "A77", 0, true, 1, 0, "OPEN", false},
    };
    for (const Case& c : cases) {
        clearDocuments();
        sap.clear();
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ? WHERE Aufnahme = '0001'"),
                     {c.kisnr ? QVariant(QStringLiteral("KH000001    0000AB12")) : QVariant()});
        // A confirmed first entry on an earlier admission, this admission's reading as the case has it.
        reading(QStringLiteral("P1"), QStringLiteral("0000"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, c.code2);
        gBefundValidateOnPrint = c.validating;
        gUserArztCode = QString::fromLatin1(c.userArzt);
        set("LINDGAU_NOSEND_MTA", c.nosendMta);
        set("BEFUND_TO_RFC", c.toRfc);
        reader(QStringLiteral("JA"), 1);
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, c.ausgabe, c.duplikat, QString(), -1);
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_EQ(header("SENDESTATUS").toStdString(), std::string(c.sendStatus)) << c.name;
        // The validator is stored with each of the other outcomes, NOSEND and DUPL included, so
        // the check is left out only for WAIT.
        if (QString::fromLatin1(c.sendStatus) != QLatin1String("WAIT")) {
            EXPECT_EQ(header("VALIDWER, VALIDNAME"), "7|Berger Eva") << c.name;
        }
        EXPECT_EQ(sap.size(), c.sap ? 1 : 0) << c.name;
        EXPECT_EQ(platform::script::shownPrompts().contains(QStringLiteral("Keine Übertragung ins Korvadoc möglich da keine AZ vorhanden")), !c.kisnr)
            << c.name;
        // One line for each run that comes to the send decision, whichever way it goes; output 3
        // writes none.
        EXPECT_EQ(logLines().filter(QStringLiteral(" Sendekorvadoc")).size(), c.ausgabe == 3 ? 0 : 1) << c.name;
    }

    // A master without birth date (or without name): the finding is not handed over, said with
    // patient and admission, as without a case number.
    for (const char* column : {"gdat", "name"}) {
        clearDocuments();
        sap.clear();
        platform::script::clearShown();
        // Kept before the column is cleared and written back at the end of the pass, so that in
        // the second pass the name is the only thing missing.
        const QVariant kept = db().scalar(QStringLiteral("SELECT ") + QString::fromLatin1(column) +
                                          QStringLiteral(" FROM patstamm WHERE pnr = 'P1' AND aktiv = -1"))
                                  .value_or(QVariant());
        db().execute(QStringLiteral("UPDATE patstamm SET ") + QString::fromLatin1(column) + QStringLiteral(" = NULL WHERE pnr = 'P1'"));
        // With the case number in place and the other conditions for a release met, the missing
        // master field is the one reason left for NOSEND.
        db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH000001    0000AB12' WHERE Aufnahme = '0001'"));
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
        gBefundValidateOnPrint = -1;
        gUserArztCode = QStringLiteral("A77");
        set("BEFUND_TO_RFC", 1);
        reader(QStringLiteral("JA"), 1);
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, 1, 0, QString(), -1);
        ASSERT_TRUE(waitDone()) << column;
        EXPECT_EQ(header("SENDESTATUS").toStdString(), "NOSEND") << column;
        EXPECT_TRUE(sap.isEmpty()) << column;
        EXPECT_TRUE(platform::script::shownPrompts().contains(QStringLiteral(
            "Keine Übertragung ins Korvadoc möglich, da Name oder Geburtsdatum des Patienten P1 (Aufnahme 0001) fehlen")))
            << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
        db().execute(QStringLiteral("UPDATE patstamm SET ") + QString::fromLatin1(column) + QStringLiteral(" = ? WHERE pnr = 'P1'"), {kept});
    }
}

TEST_P(LindgauStatus, ARunGoneOnFromAfterAFailedStepIsNeverReleased)
{
    // A released, fully validated finding would end "OPEN" and go to SAP; here one step of the
    // road, or a procedure a step calls, fails and the user goes on.
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    db().execute(QStringLiteral("UPDATE AK_SCREE SET codevi = 7"));
    set("BEFUND_TO_RFC", 1);
    set("NO_BEFUND_DRUCK", 1);
    struct Case {
        const char* name;
        const char* procedure;
        // Step 1 of get_station fails in a procedure below the run, not in the run itself, and has
        // to count against the finding all the same.
        int step;
        short ausgabe, duplikat;
    } cases[] = {
        {"antibody rows, hand-over", "LINDGAU_bgrbef_dru", 19, 1, 0},
        {"blood-group readings, hand-over only", "LINDGAU_bgrbef_dru", 20, 2, 0},
        {"the ward lookup inside a step", "get_station", 1, 1, 0},
        {"duplicate print", "LINDGAU_bgrbef_dru", 19, 3, -1},
    };
    const QString notSent = QStringLiteral("Fehler bei der Befunderstellung - Befund wird NICHT gedruckt und NICHT gesendet\r\nPNR = P1 AUFNAHME = 0001");
    for (const Case& c : cases) {
        clearDocuments();
        sap.clear();
        reading(QStringLiteral("P1"), QStringLiteral("0000"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
        gBefundValidateOnPrint = -1;
        // The failure and the user's choice are both set before the run, because it fails and asks
        // while it is under way. Choice 1 is to go on.
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices({1});
        reader(QStringLiteral("JA"), 1);
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, c.ausgabe, c.duplikat, QStringLiteral("KH000001    0000AB12"), -1);
        ASSERT_TRUE(waitDone()) << c.name;
        // This holds for the duplicate print too, which would end with DUPL if no step had failed.
        EXPECT_EQ(header("SENDESTATUS").toStdString(), "NOSEND") << c.name;
        EXPECT_TRUE(sap.isEmpty()) << c.name;
        EXPECT_TRUE(platform::script::shownPrompts().contains(notSent)) << c.name;
    }
    // The same finding without the failure is released and handed over.
    clearDocuments();
    // The counter-check uses the same findings and settings, so OPEN and one entry for SAP show
    // that the cases above were stopped by the failed step and not by their set-up.
    sap.clear();
    reading(QStringLiteral("P1"), QStringLiteral("0000"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant(), 5, 6);
    gBefundValidateOnPrint = -1;
    reader(QStringLiteral("JA"), 1);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 1, 0, QString(), -1);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(header("SENDESTATUS"), "OPEN");
    EXPECT_EQ(sap.size(), 1);
    EXPECT_FALSE(platform::script::shownPrompts().contains(notSent));
}

// A document's id is made of patient, admission, time to the second and PC07: P1, 0001,
// 20240305101112, PC07. A second run in the same second would meet the first one's id, so it is
// expected to move on to 10:11:13, in the id and in the header's time.
TEST_P(LindgauStatus, TwoRunsInOneSecondKeepTwoDocuments)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    // At 999 ms the time has to be cut to the second, not rounded: the first id ends in 12.
    now = QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 999));
    reader(QStringLiteral("JA"), 1);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 2);
    ASSERT_TRUE(waitDone());
    const QString first = QStringLiteral("P1000120240305101112PC07");
    const QStringList firstRows = details(first);
    ASSERT_FALSE(firstRows.isEmpty());
    now = QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12, 999));  // the same second again
    reader(QStringLiteral("JA"), 1);
    aufnahme = QStringLiteral("0001");
    // The second run does not validate and so ends NOSEND where the first ends OPEN, which shows
    // that each header has kept its own status.
    gBefundValidateOnPrint = 0;
    run(QStringLiteral("P1"), aufnahme, 2);
    ASSERT_TRUE(waitDone());
    const QString second = QStringLiteral("P1000120240305101113PC07");
    EXPECT_EQ(header("LFDNR, SENDESTATUS, SENDENR, WANNEIN", first), "1|OPEN|P1_0001_1|2024.03.05 10:11:12");
    EXPECT_EQ(header("LFDNR, SENDESTATUS, SENDENR, WANNEIN", second), "1|NOSEND|P1_0001_2|2024.03.05 10:11:13");
    // Compared as text with the rows read before the second run, so rows added, changed or removed
    // under the first id would show.
    EXPECT_EQ(details(first), firstRows);
    EXPECT_EQ(details(second).size(), firstRows.size());
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation")), 2);
}

// The button's handler calls run() a second time from inside the first one's wait. The inner call
// has to leave without writing or printing anything.
TEST_P(LindgauStatus, AClickDuringTheWaitIsNotTaken)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    QPushButton button(QStringLiteral("&Befund drucken"));
    button.show();
    // headersSeen starts at -1, which no count can give, so a handler that was never reached is
    // told apart from one that found no document.
    int clicks = 0, headersSeen = -1;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++clicks;
        QString a = QStringLiteral("0001");
        run(QStringLiteral("P1"), a, 3);
        // Counted right after the inner call: the 1 is the outer run's own header.
        headersSeen = count(QStringLiteral("LINDGAUBefundHeader"));
    });
    bool posted = false;
    onAnyPause = [&](int ms) {
        // Only the pauses of the wait for the archive matter, and only the first of them clicks.
        if (ms != waitMs || posted) return;
        posted = true;
        const QPoint at = button.rect().center();
        // Posted, not sent: the events stay in the queue, which owns them, until the run lets
        // events through. The button needs press and release to report a click.
        QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonPress, at, button.mapToGlobal(at), Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(&button, new QMouseEvent(QEvent::MouseButtonRelease, at, button.mapToGlobal(at), Qt::LeftButton,
                                                             Qt::NoButton, Qt::NoModifier));
    };
    // An answer only at the second read makes the run go on waiting after the click has been
    // posted.
    reader(QStringLiteral("JA"), 2);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 3);
    ASSERT_TRUE(waitDone());
    // The hook refers to variables of this test, so it must not outlive them.
    onAnyPause = nullptr;
    ASSERT_TRUE(posted);
    // The click reached the screen only at the run's own event point and found the run busy.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(headersSeen, 1);
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")), 1);
    EXPECT_EQ(printers->jobs().size(), 1);
}

TEST_P(LindgauStatus, ARetiredUserVersionGrantsNoPhysiciansValidation)
{
    // Only an inactive row carries the doctor code: the finding is "TEVA", not "VIDL".
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"), 0);
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    gBefundValidateOnPrint = 0;
    reader(QStringLiteral("JA"), 1);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 1);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(header("VALIDSTATUS, VALIDNAME").toStdString(), "TEVA|");
    // The physician's row is still written once; only its value is empty.
    EXPECT_TRUE(details().filter(QStringLiteral("|Arzt|LoginName|IDKey||")).size() == 1);
}

// An apostrophe put into a statement as plain text would end the SQL literal, and one doubled for
// a value that goes over as a parameter would be stored twice. The check follows the name and the
// case number through header, report fields and printed text, so either mistake would show.
TEST_P(LindgauStatus, AnApostropheIsStoredAndPrintedAsItself)
{
    user(7, QStringLiteral("O'Brien"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    db().execute(QStringLiteral("UPDATE Patdat SET kisnr = ? WHERE Aufnahme = '0001'"), {QStringLiteral("KH'00001")});
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    reader(QStringLiteral("JA"), 1);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 1);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(header("AZ, VALIDNAME, SENDESTATUS").toStdString(), "KH'00001|O'Brien Eva|OPEN");
    EXPECT_EQ(formula("Validname").toStdString(), "O'Brien Eva");
    EXPECT_EQ(formula("mac").toStdString(), "KH'00001");
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_TRUE(printers->jobs().first().text.join(QLatin1Char('\n')).contains(QStringLiteral("O'Brien Eva")));
}

TEST_P(LindgauStatus, WithoutTheReaderProgramTheFindingHasLocalDataOnly)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    setText("WIN7APP_PATH", pdfDir.path());  // a folder without the reader
    readerStarts = false;
    set("LGAPORTWERK_TRYS2READ", 2);
    ErrDesk::instance().scriptChoices({1});  // the failed start: go on
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 1);
    // One error window, for the failed start. The wait that then runs out brings a message and no
    // further error.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    // The run waits its full time although no reader was started: 2 tries, 3 pauses.
    EXPECT_EQ(pauses, 3);
    // The failed start was gone on from: the run says that the finding is not sent.
    EXPECT_EQ(platform::script::shownPrompts(),
              (QStringList{"Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten",
                           "Fehler bei der Befunderstellung - Befund wird NICHT gedruckt und NICHT gesendet\r\nPNR = P1 AUFNAHME = 0001"}));
    // Local data: the admission's results are open again and the finding is neither released nor
    // printed: a run gone on from after an error prints nothing that reads final.
    EXPECT_EQ(header("SENDESTATUS, VALIDSTATUS").toStdString(), "NOSEND|VIDL");
    // Opened again by the time-out, as codevi is for a screening.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT code3 FROM Patbgr_a WHERE Aufnahme = '0001'"))->toInt(), -10);
    EXPECT_TRUE(printers->jobs().isEmpty());
}

// Three switches, one for each field, are tried all off and all on. The Kell sign and the formula
// are the master's, since the reading holds only "0 +", and the ward's name loses its outer
// blanks.
TEST_P(LindgauStatus, KellFormulaAndWardNameBySwitch)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("CHI"), QStringLiteral("4711"), QStringLiteral(" Chirurgie "), -1});
    struct Case {
        short kell, formel, langname;
        const char* expected;  // Kell|Rhform|station_langname as printed
    } cases[] = {
        {0, 0, 0, "||"},
        {1, 1, 1, "KELL negativ|CcDEe|Chirurgie"},
    };
    for (const Case& c : cases) {
        clearDocuments();
        reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
        set("LDGA_KELL_AUF_BEFUND_JA", c.kell);
        set("LDGA_RHFORMEL_AUF_BEFUND_JA", c.formel);
        set("LANGNAME_STATION_BEI_BGR_BEFUND", c.langname);
        reader(QStringLiteral("JA"), 1);
        QString aufnahme = QStringLiteral("0001");
        run(QStringLiteral("P1"), aufnahme, 3);
        ASSERT_TRUE(waitDone());
        EXPECT_EQ((formula("Kell") + QLatin1Char('|') + formula("Rhform") + QLatin1Char('|') + formula("station_langname")).toStdString(),
                  std::string(c.expected));
        // The ward's account hangs on none of the three switches and is printed in both cases.
        EXPECT_EQ(formula("PatKonto").toStdString(), "4711");
    }
}

// One run without storage and then three failures in the same test. The error count runs on from
// one to the next, so 1, 2 and 3 are expected and not 1 each time. Choice 2 leaves the run, choice
// 1 goes on.
TEST_P(LindgauStatus, Failures)
{
    user(7, QStringLiteral("Berger"), QStringLiteral("Eva"), QVariant(), QStringLiteral("A77"));
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());

    // BEFUND_LINDGAU 0: the run reads, prints and logs, but writes no row.
    set("BEFUND_LINDGAU", 0);
    QString aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 3);
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")) + count(QStringLiteral("LINDGAUBefundDetail")) +
                  count(QStringLiteral("LINDGAUBefundKommunikation")),
              0);
    EXPECT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(logLines().filter(QStringLiteral(" DruckEnde")).size(), 1);
    set("BEFUND_LINDGAU", 1);

    // A missing template: the run's error, with the user's choice.
    clearDocuments();
    setText("BEFUND_REPORT", QStringLiteral("fehlt.rpt"));
    ErrDesk::instance().scriptChoices({2});
    reader(QStringLiteral("JA"), 1);
    aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 1);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(header("SENDESTATUS"), "WAIT");  // left: the header stays as written
    EXPECT_TRUE(printers->jobs().isEmpty());
    EXPECT_EQ(frmBefInfo::loaded(), nullptr);  // "ENDE"
    setText("BEFUND_REPORT", QStringLiteral("bgrbef1.rpt"));

    // A patient number with path parts would move the archive's PDF elsewhere: the run is left
    // before any document, whatever the user chooses.
    clearDocuments();
    // The user chooses to go on here, and the run ends all the same.
    ErrDesk::instance().scriptChoices({1});
    aufnahme = QStringLiteral("0001");
    run(QStringLiteral("..\\P1"), aufnahme, 1);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 2);
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")) + count(QStringLiteral("LINDGAUBefundDetail")), 0);
    EXPECT_TRUE(printers->jobs().isEmpty());

    // A detail row refused by the database: the statement with its values before the error window.
    if (isServer()) return;
    clearDocuments();
    reading(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("0 +"), QVariant(), QVariant());
    QFile::remove(platform::ProgramFile(QStringLiteral("PC07_befunddruck.err")));
    // The trigger is written for SQLite, so this part is not reached on a server. It refuses the
    // sign row of the reading, which comes right after the row with the group.
    hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_bgr BEFORE INSERT ON LINDGAUBefundDetail WHEN NEW.BEREICH2 = 'RHFA' "
                                "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    ErrDesk::instance().scriptChoices({2});
    reader(QStringLiteral("JA"), 1);
    aufnahme = QStringLiteral("0001");
    run(QStringLiteral("P1"), aufnahme, 1);
    ASSERT_TRUE(waitDone());
    // Dropped as soon as the run is over, so that it refuses no row of a later one.
    db().execute(QStringLiteral("DROP TRIGGER IF EXISTS refuse_bgr"));
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 3);
    const QString err = QString::fromLatin1(logBytes("PC07_befunddruck.err"));
    // The statement stands there with its values filled in instead of placeholders. Number 5 is
    // the sign's row, one after the group's 4.
    EXPECT_TRUE(err.startsWith(QStringLiteral("INSERT INTO LINDGAUBefundDetail (BEFUNDID, LFDNR, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, "
                                              "WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN, HMRAUFNAHMEDATUM) VALUES ('P1000120240305101112PC07', '5', "
                                              "'KH1', 'P1', '0001', 'DETAIL_PATBGRA', 'RHFA', '', '', '+', 'N', '2024.03.01', '0', '2024.03.01')")))
        << err.toStdString() << ErrDesk::instance().errorsShown();
    EXPECT_TRUE(err.endsWith(QStringLiteral("\r\n")));
    // The reading's stretch stands or falls whole: its blood-group row, before the refused one, is gone too.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE BEREICH1 = 'DETAIL_PATBGRA'"))->toInt(), 0);
    EXPECT_EQ(header("SENDESTATUS"), "WAIT");
    EXPECT_TRUE(starts().isEmpty());  // left before the archive query
    EXPECT_EQ(frmBefInfo::loaded(), nullptr);
}

HEMORA_DB_TEST_SUITE(LindgauStatus);

}  // namespace
}  // namespace hemora::test
