// The antibody status of a patient: the scratch document with its numbering, the local rows it
// gathers, the archive's rows it waits for (the reader's stand-in program answering), and the slot
// the screens call it through.
#include "LindgauReportFixture.h"

#include "archive/exchange/AKStatus.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/Lindgau.h"
#include "core/ErrDesk.h"
#include "data/AdmissionScreenDouble.h"
#include "data/LookupServices.h"
#include "data/Module6_summaries.h"

namespace hemora::test {
namespace {

class AKStatus : public LindgauReport {
protected:
    void SetUp() override
    {
        LindgauReport::SetUp();
        if (IsSkipped()) return;
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
    }
    // One call; the document's rows.
    QStringList call(short ask, const QString& az = QString(), const QString& pnr = QStringLiteral("P1"))
    {
        akText = QStringLiteral("vorher");
        letzterAks = QStringLiteral("vorher");
        modLindgau4dll::AKStatus4Patient(pnr, akText, letzterAks, az, ask, db());
        return details();
    }
    void antibody(const char* key, const char* auf, const QVariant& befund, const QVariant& wannein, int verdacht = 0, const QVariant& code = 7)
    {
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "befund", "code", "wannein", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), verdacht, befund, code, wannein, -1});
    }
    void screening(const char* key, const char* auf, const QVariant& erg, const QVariant& wannein, const QVariant& werein = 5)
    {
        row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "erg", "Wannein", "Werein", "aktiv"},
            {QString::fromLatin1(key), QStringLiteral("P1"), QString::fromLatin1(auf), erg, wannein, werein, -1});
    }
    // Value rows the archive writes into the document before it answers.
    void archiveValues(const QStringList& values)
    {
        QSettings s(folder.filePath(QStringLiteral("script.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("answer/values"), values.size());
        for (int i = 0; i < values.size(); ++i) {
            const QStringList f = values.at(i).split(QLatin1Char('|'));
            const QString p = QStringLiteral("answer/value_%1_").arg(i + 1);
            s.setValue(p + QStringLiteral("area"), f.value(0));
            s.setValue(p + QStringLiteral("wert"), f.value(1));
            s.setValue(p + QStringLiteral("wannein"), f.value(2));
            s.setValue(p + QStringLiteral("kh"), QStringLiteral("KH9"));
        }
        s.sync();
    }
    static QStringList areas(const QStringList& rows)
    {
        QStringList out;
        for (const QString& r : rows) out << r.section(QLatin1Char('|'), 0, 0) + QLatin1Char(':') + r.section(QLatin1Char('|'), 3, 3) +
                                             QLatin1Char('/') + r.section(QLatin1Char('|'), 5, 5);
        return out;
    }
    QString akText, letzterAks;
};

TEST_P(AKStatus, TheDocumentOfOneFindingAndOneScreening)
{
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant(), QStringLiteral("CHI"));
    row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("CHI"), QStringLiteral("4711"), QStringLiteral("Chirurgie"), -1});
    antibody("A1", "0001", QStringLiteral(" Anti-D "), QStringLiteral("2024.03.0108:30:00"));
    screening("S1", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.0109:00:00"));

    const QStringList rows = call(0);
    const QString id = QStringLiteral("P1000120240305101112PC07");
    EXPECT_EQ(befundId(), id);
    EXPECT_EQ(rows.join(QLatin1Char('\n')).toStdString(),
              QStringList({
                              "2|0001|Analysenergebnisse_Weitere|Antikoerper||Wert|Anti-D|J|2024.03.01|7|2024.03.01",
                              "3|0001|Analysenergebnisse_Weitere|AK-Suchtest||Wert|POSITIV|J|2024.03.01|5|2024.03.01",
                              "5|0001|Aufnahme|||AZ||N|2024.03.01|0|2024.03.01",
                              "7|0001|Aufnahme|||STATION|4711|N|2024.03.01|0|2024.03.01",
                              "10|0000|Analysenergebnisse_BGR|AKALL||Wert|Anti-D|J|2024.03.01|0|2024.03.01",
                          })
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_EQ(akText, "Anti-D");
    EXPECT_EQ(letzterAks, "letzter AKS: POSITIV 01.03.2024");
    EXPECT_EQ(header("KH, PNR, AUFNAHME, HMRSTATUS, SENDESTATUS, VALIDWER, VALIDNAME, VALIDSTATUS, WANNEIN, NAME, GEBDAT, AZ, STATION, PID"),
              "KH1|P1|0001|START|NOSEND|7|||2024.03.05 10:11:12|Huber|07.03.1950||CHI|PID");
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT BGROK FROM LINDGAUBefundKommunikation WHERE BefundId = ?"), {id})->toString(), "WAIT");
    EXPECT_TRUE(starts().isEmpty());
    EXPECT_EQ(gMpaFileName, "");

    // A cold-agglutinin finding gives the wording's remark row (10): the status line moves to 12.
    db().execute(QStringLiteral("UPDATE ak_befun SET befund = 'Anti-D; Kälteagglutinine positiv'"));
    now = now.addSecs(1);
    EXPECT_EQ(areas(call(0)), (QStringList{"2:Antikoerper/Wert", "3:AK-Suchtest/Wert", "5:/AZ", "7:/STATION", "10:Anmerkung/Wert",
                                          "12:AKALL/Wert"}));
}

// The header, its request row and the local rows stand or fall together: a fault among the rows
// leaves none of them, and the next call builds the whole document under the same id.
int gDetailInserts = 0;
TEST_P(AKStatus, AFaultAmongTheLocalRowsLeavesNoHalfDocument)
{
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant(), QStringLiteral("CHI"));
    antibody("A1", "0001", QStringLiteral("Anti-D"), QStringLiteral("2024.03.0108:30:00"));
    screening("S1", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.0109:00:00"));
    gDetailInserts = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.startsWith(QLatin1String("INSERT INTO LINDGAUBefundDetail")) && ++gDetailInserts == 2)
            throw HemoraError(err::InternalError, QStringLiteral("Schreibfehler"));
    });
    EXPECT_THROW(call(0), HemoraError);
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(gDetailInserts, 2);
    for (const char* table : {"LINDGAUBefundHeader", "LINDGAUBefundDetail", "LINDGAUBefundKommunikation"})
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table)))->toInt(), 0) << table;

    EXPECT_EQ(areas(call(0)), (QStringList{"2:Antikoerper/Wert", "3:AK-Suchtest/Wert", "5:/AZ", "7:/STATION", "10:AKALL/Wert"}));
    EXPECT_EQ(befundId(), QStringLiteral("P1000120240305101112PC07"));
    EXPECT_EQ(header("SENDESTATUS"), "NOSEND");
}

// A unit failed by the server (deadlock, serialization) is run again whole: the document stands
// once, numbered from its start, as if the first try had never been.
TEST_P(AKStatus, AUnitRunAgainBuildsTheDocumentOnce)
{
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant(), QStringLiteral("CHI"));
    row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("CHI"), QStringLiteral("4711"), QStringLiteral("Chirurgie"), -1});
    antibody("A1", "0001", QStringLiteral("Anti-D"), QStringLiteral("2024.03.0108:30:00"));
    screening("S1", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.0109:00:00"));
    for (const int failAt : {1, 3, 4}) {
        gDetailInserts = 0;
        static int sFailAt;
        sFailAt = failAt;
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (sql.startsWith(QLatin1String("INSERT INTO LINDGAUBefundDetail")) && ++gDetailInserts == sFailAt)
                throw HemoraError(err::SerializationFailure, QStringLiteral("could not serialize access"));
        });
        const QStringList rows = call(0);
        db::setStatementWatcher(nullptr);
        EXPECT_EQ(areas(rows), (QStringList{"2:Antikoerper/Wert", "3:AK-Suchtest/Wert", "5:/AZ", "7:/STATION", "10:AKALL/Wert"})) << failAt;
        EXPECT_TRUE(rows.filter(QStringLiteral("|STATION|4711|")).size() == 1) << rows.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundHeader"))->toInt(), 1) << failAt;
        EXPECT_EQ(header("SENDESTATUS"), "NOSEND") << failAt;
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
        db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AKStatus, LocalRowsAsTheyAreGathered)
{
    struct Case {
        const char* name;
        std::function<void()> setup;
        const char* az;           // sAZ of the call
        const char* head;         // header AUFNAHME|NAME|GEBDAT|AZ
        QStringList expected;     // LFDNR:BEREICH2/WAS
        const char* status;       // sAKText
    } cases[] = {
        {"no active admission: no admission part, the caller's case number",
         [&] { antibody("A1", "0001", QStringLiteral("Anti-K"), QStringLiteral("2024.03.01")); }, "KH9", "|Huber|07.03.1950|KH9",
         {"2:Antikoerper/Wert", "3:/AZ", "5:/STATION", "8:AKALL/Wert"}, "Anti-K"},
        {"master without name and birth date; a finding without time, its remark not read",
         [&] {
             db().execute(QStringLiteral("UPDATE patstamm SET Name = NULL, Gdat = NULL"));
             admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"));
             antibody("A1", "0001", QStringLiteral("Anti-K"), QStringLiteral("  "));
             row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
                 {QStringLiteral("P1000100000102.03.2024"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("x"), -1});
         },
         "", "0001|---|--|KH000001    0000AB12", {}, ""},
        {"a day-first birth date kept; a blank screening; a remark dated year first",
         [&] {
             db().execute(QStringLiteral("UPDATE patstamm SET Gebdat = '07.03.1950'"));
             admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant());
             antibody("A1", "0001", QStringLiteral("Anti-K"), QStringLiteral("2024.03.01"));
             row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
                 {QStringLiteral("P1000100000202.03.2024"), QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("x"), -1});
             screening("S1", "0001", QStringLiteral("   "), QStringLiteral("2024.03.01"));
         },
         "", "0001|Huber|07.03.1950|", {"2:Antikoerper/Wert", "3:Antikoerper/Anmerkung", "5:/AZ", "7:/STATION", "10:AKALL/Wert"}, "Anti-K"},
        {"latest admission 0000: no admission rows",
         [&] {
             admission(QStringLiteral("P1"), QStringLiteral("0000"), QVariant());
             screening("S1", "0000", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"));
         },
         "", "0000|Huber|07.03.1950|", {"2:AK-Suchtest/Wert"}, ""},
        {"a suspicion counts a number and writes no row",
         [&] {
             admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant());
             antibody("A0", "0001", QVariant(), QVariant(), -1);
             screening("S1", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.01"));
         },
         "", "0001|Huber|07.03.1950|", {"3:AK-Suchtest/Wert", "5:/AZ", "7:/STATION", "10:AKALL/Wert"},
         nullptr},
    };
    for (const Case& c : cases) {
        for (const char* t : {"Patdat", "Pat_stat", "ak_befun", "Ak_anm", "AK_SCREE", "patstamm", "LINDGAUBefundHeader",
                              "LINDGAUBefundDetail", "LINDGAUBefundKommunikation"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        patient(QStringLiteral("P1"), QStringLiteral("A +"));
        c.setup();
        now = now.addSecs(1);
        const QStringList rows = call(0, QString::fromLatin1(c.az));
        EXPECT_EQ(areas(rows), c.expected) << c.name;
        EXPECT_EQ(header("AUFNAHME, NAME, GEBDAT, AZ"), QString::fromLatin1(c.head)) << c.name;
        if (c.status) {
            EXPECT_EQ(akText, QString::fromLatin1(c.status)) << c.name;
        }
        EXPECT_EQ(header("SENDESTATUS"), "NOSEND") << c.name;
    }
}

TEST_P(AKStatus, TheMigrationUsersRowsAndTheStoredStatus)
{
    setText("LINDGAU_KHKUERZEL", QStringLiteral("9563"));
    setText("LINDGAU_ZOK_MIGUSER", QStringLiteral("9999 "));
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"));
    admission(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("KH000002    0000CD34"), QStringLiteral("CHI"), 9999);
    antibody("A1", "0001", QStringLiteral("Anti-K"), QStringLiteral("2024.03.01"), 0, 9999);
    antibody("A2", "0001", QStringLiteral("Anti-E"), QStringLiteral("2024.03.01"), 0, 5);
    screening("S1", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.01"), 9999);
    screening("S2", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.02"), 5);
    db().execute(QStringLiteral("UPDATE Patdat SET akstatus = 'Anti-Fya  ' WHERE Aufnahme = '0001'"));

    // The migration user's admission, finding and screening take no part; the stored status is the
    // highest remaining admission's and counts in the line; the negative screening keeps its word.
    const QStringList rows = call(0);
    EXPECT_EQ(header("AUFNAHME, AZ"), "0001|KH000001    0000AB12");
    EXPECT_EQ(rows.filter(QStringLiteral("|Wert|")).join(QLatin1Char('\n')).toStdString(),
              QStringList({"2|0001|Analysenergebnisse_Weitere|Antikoerper||Wert|Anti-E|J|2024.03.01|7|2024.03.01",
                           "3|0001|Analysenergebnisse_Weitere|AK-Suchtest||Wert|NEGATIV|J|2024.03.02|5|2024.03.01",
                           "9|0000|Analysenergebnisse_Weitere|Antikoerper||Wert|Anti-Fya|J|2024.03.01|7|2024.03.01",
                           QStringLiteral("12|0000|Analysenergebnisse_BGR|AKALL||Wert|") + akText + QStringLiteral("|J|2024.03.01|0|2024.03.01")})
                  .join(QLatin1Char('\n'))
                  .toStdString());
    EXPECT_TRUE(akText.contains(QStringLiteral("Anti-E")) && akText.contains(QStringLiteral("Anti-Fya")) && !akText.contains(QStringLiteral("Anti-K")))
        << akText.toStdString();
    EXPECT_EQ(gMpaFileName, "KH000001    0000AB12");

    // A setting that is no number filters on 0: the migration user's rows count again, and no
    // text of it reaches a statement.
    setText("LINDGAU_ZOK_MIGUSER", QStringLiteral("x' OR '1'='1"));
    now = now.addSecs(1);
    call(0);
    EXPECT_EQ(header("AUFNAHME"), "0002");
    EXPECT_TRUE(akText.contains(QStringLiteral("Anti-K"))) << akText.toStdString();
}

TEST_P(AKStatus, TheArchiveAsked)
{
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"));
    screening("S1", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"));
    db().execute(QStringLiteral("UPDATE Patdat SET akstatus = 'Anti-Fya'"));

    // The reader gets the 16-character number; it writes the archive's antibody and answers "JA" at
    // the second read: the line names it, the stored status does not count when the archive is asked.
    reader(QStringLiteral("JA"), 2);
    archiveValues({QStringLiteral("Antikoerper|Anti-c|2019.05.04")});
    QStringList rows = call(-1);
    ASSERT_TRUE(waitDone());
    const QString id = befundId();
    EXPECT_EQ(starts(), QStringList{QStringLiteral("4\tKH0000010000AB12\t") + id + QStringLiteral("\tD\t")});
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(akText, "Anti-c");
    EXPECT_EQ(letzterAks, "letzter AKS: Antikörper unter der Nachweisgrenze 01.03.2024");
    EXPECT_TRUE(rows.filter(QStringLiteral("|Anti-Fya|")).isEmpty());
    EXPECT_EQ(areas(rows).last(), "804:AKALL/Wert");  // on after the archive's row 801
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(gBefundValidateOnPrint, -1);

    // No answer: sixteen pauses under the defaults, the message after the last, the status from
    // the rows there are, and the next validating print held back.
    set("LGAPORTWERK_TRYS2READ", 15);
    reader(QString());
    now = now.addSecs(1);
    rows = call(-1);
    EXPECT_EQ(pauses, 16);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keine Rückmeldung von Korvadoc !!  Info nur mit lokalen Daten"});
    EXPECT_EQ(gBefundValidateOnPrint, 0);
    EXPECT_EQ(akText, "");
    EXPECT_EQ(letzterAks, "letzter AKS: NEGATIV 01.03.2024");
    gBefundValidateOnPrint = -1;
    platform::script::clearShown();

    // No case number: the information, no reader, no wait, no stored-status row.
    db().execute(QStringLiteral("UPDATE Patdat SET kisnr = NULL"));
    reader(QStringLiteral("JA"), 1);
    now = now.addSecs(1);
    rows = call(-1);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keine Aufnahmezahl daher nur lokale Daten für AK-Status"});
    EXPECT_TRUE(starts().isEmpty());
    EXPECT_EQ(pauses, 0);
    EXPECT_TRUE(rows.filter(QStringLiteral("|Anti-Fya|")).isEmpty());
    platform::script::clearShown();

    // BEFUND_LINDGAU 0: nothing written, nothing awaited.
    set("BEFUND_LINDGAU", 0);
    db().execute(QStringLiteral("UPDATE Patdat SET kisnr = 'KH000001    0000AB12'"));
    db().execute(QStringLiteral("DELETE FROM LINDGAUBefundHeader"));
    db().execute(QStringLiteral("DELETE FROM LINDGAUBefundDetail"));
    db().execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
    reader(QString());
    now = now.addSecs(1);
    call(-1);
    waitDone();
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")) + count(QStringLiteral("LINDGAUBefundDetail")) +
                  count(QStringLiteral("LINDGAUBefundKommunikation")),
              0);
    EXPECT_EQ(pauses, 0);
    EXPECT_EQ(akText, "");
}

// The archive reads the document's local rows: they stand, committed, for any other connection
// when the first answer is read, just before the reader is started.
int gDetailsSeen = -1;
db::Database* gCaller = nullptr;
TEST_P(AKStatus, TheLocalRowsStandBeforeTheArchiveIsAsked)
{
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"), QStringLiteral("CHI"));
    antibody("A1", "0001", QStringLiteral("Anti-D"), QStringLiteral("2024.03.0108:30:00"));
    screening("S1", "0001", QStringLiteral("POSITIV"), QStringLiteral("2024.03.0109:00:00"));
    reader(QStringLiteral("JA"), 1);
    gDetailsSeen = -1;
    gCaller = &db();
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (gDetailsSeen >= 0 || !sql.startsWith(QLatin1String("SELECT")) || !sql.contains(QLatin1String("BGROK"))) return;
        gDetailsSeen = 0;
        gDetailsSeen = gCaller->scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail"))->toInt();
    });
    const QStringList rows = call(-1);
    db::setStatementWatcher(nullptr);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(gDetailsSeen, 4) << rows.join(QLatin1Char('\n')).toStdString();
}

TEST_P(AKStatus, TheScreensReachTheRoutineThroughTheSlot)
{
    const auto saved = lookupServices().AKStatus4Patient;
    lookupServices().AKStatus4Patient = nullptr;
    modLindgau4dll::installArchiveServices();
    ASSERT_TRUE(lookupServices().AKStatus4Patient);
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QVariant());
    antibody("A1", "0001", QStringLiteral("Anti-Jka"), QStringLiteral("2024.03.01"));
    QString a, b;
    lookupServices().AKStatus4Patient(QStringLiteral("P1"), a, b, QString(), 0, db());
    EXPECT_EQ(a, "Anti-Jka");
    EXPECT_EQ(header("SENDESTATUS"), "NOSEND");
    lookupServices().AKStatus4Patient = saved;
}

TEST_P(AKStatus, TheAdmissionSummaryShowsTheArchivesAntibody)
{
    // The local findings name no antibody; the archive's row does, and the summary of a further
    // admission shows the routine's two lines.
    const LookupServices saved = lookupServices();
    modLindgau4dll::installArchiveServices();
    lookupServices().LastDCT4Patient = &Lindgau::LastDCT4Patient;
    test::AdmissionScreenDouble screen;
    setAdmissionScreen(&screen);
    admission(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("KH000001    0000AB12"));
    screening("S1", "0001", QStringLiteral("NEGATIV"), QStringLiteral("2024.03.01"));
    reader(QStringLiteral("JA"), 1);
    archiveValues({QStringLiteral("Antikoerper|Anti-Lua|2023.11.20")});
    Module6::Info_daten(QStringLiteral("P1"), QString(), db());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(screen.field["AK_TXT"], "Anti-Lua");
    EXPECT_EQ(screen.field["LAK"], "Anti-Lua");
    EXPECT_EQ(screen.field["Label24"], "AK-Befund in der Patientenhistorie gefunden");
    EXPECT_EQ(screen.field["L_AKST"], "letzter AKS: Antikörper unter der Nachweisgrenze 01.03.2024");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    setAdmissionScreen(nullptr);
    lookupServices() = saved;
}

// The admissions' rows are read once for the whole document, not once an admission, though its
// finding, remark, screening and admission rows all carry its stamp, case number and ward; every
// row still carries its own admission's.
int gPerAdmissionReads = 0, gStampReads = 0, gRemarkReads = 0;
TEST_P(AKStatus, TheAdmissionsAreReadOnceForTheDocument)
{
    for (const char* auf : {"0001", "0002", "0003"}) {
        const QString ward = QStringLiteral("W") + QString::fromLatin1(auf).right(1);
        admission(QStringLiteral("P1"), QString::fromLatin1(auf), QStringLiteral("KH") + QString::fromLatin1(auf), ward);
        row("konten", {"stat", "konto", "AbtName", "aktiv"}, {ward, QStringLiteral("47") + QString::fromLatin1(auf), ward, -1});
        const QByteArray key = QByteArray("A") + auf;
        antibody(key.constData(), auf, QStringLiteral("Anti-D"), QStringLiteral("2024.03.0108:30:00"));
        row("Ak_anm", {"INTpd", "pnr", "Aufnahme", "Anm", "aktiv"},
            {QStringLiteral("P1") + QString::fromLatin1(auf) + QStringLiteral("00000102.03.2024"), QStringLiteral("P1"), QString::fromLatin1(auf),
             QStringLiteral("x"), -1});
        screening((QByteArray("S") + auf).constData(), auf, QStringLiteral("NEGATIV"), QStringLiteral("2024.03.0109:00:00"));
    }
    gPerAdmissionReads = gStampReads = gRemarkReads = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        const QString s = sql.toLower();
        for (const char* table : {"from patdat ", "from pat_stat ", "from ak_anm "})
            if (s.contains(QLatin1String(table)) && s.contains(QLatin1String("aufnahme = ?"))) ++gPerAdmissionReads;
        gStampReads += s.contains(QLatin1String("wannein")) && s.contains(QLatin1String("from patdat "));
        gRemarkReads += s.contains(QLatin1String("from ak_anm "));
    });
    const QStringList rows = call(0);
    db::setStatementWatcher(nullptr);
    EXPECT_EQ(gPerAdmissionReads, 0);
    EXPECT_EQ(gStampReads, 1);
    EXPECT_EQ(gRemarkReads, 1);
    int checked = 0;
    for (const QString& r : rows) {
        const QString auf = r.section(QLatin1Char('|'), 1, 1);
        if (auf == QLatin1String("0000")) continue;
        EXPECT_EQ(r.section(QLatin1Char('|'), 10, 10), QStringLiteral("2024.03.0") + auf.right(1)) << r.toStdString();
        const QString was = r.section(QLatin1Char('|'), 5, 5), wert = r.section(QLatin1Char('|'), 6, 6);
        if (was == QLatin1String("AZ")) {
            EXPECT_EQ(wert, QStringLiteral("KH") + auf);
        } else if (was == QLatin1String("STATION")) {
            EXPECT_EQ(wert, QStringLiteral("47") + auf);
        }
        ++checked;
    }
    // Per admission: the finding, its remark, the screening, its case number and its ward.
    EXPECT_EQ(checked, 15);
    EXPECT_EQ(akText, "Anti-D");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

HEMORA_DB_TEST_SUITE(AKStatus);

}  // namespace
}  // namespace hemora::test
