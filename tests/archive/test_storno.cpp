// Cancellation of documents handed to the association's archive: the cancel program's start, the
// cancellation of a unit's transfusion report after a status correction, and the cancellation of
// an archived finding found by the archive's document id.
#include "StornoProgramFixture.h"
#include "UnitDocsFixture.h"
#include "archive/Lindgau_storno.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/UnitOfWork.h"
#include "data/ArchiveDocumentFile.h"
#include "data/PendingCancellation.h"
#include "support/AfterStatement.h"
#include "support/InUnit.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <future>

namespace hemora::test {
namespace {

struct StornoStart : UnitDocsTest {
    void SetUp() override
    {
        UnitDocsTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(program.install(QStringLiteral("QSQLITE"), dbName(), program.folder.path()));
    }
    StornoProgram program;
};

TEST_P(StornoStart, StartedFromTheProgramFolderWithFourSeparateArguments)
{
    const struct {
        const char* folderEnd;
        const char* az;
        const char* dokId;
        const char* start;  // "" nothing started
        const char* azAfter;
    } cases[] = {
        {"", "KH000001    0000AB12", "", "4\tKH0000010000AB12\tCHK1\tD\t", "KH0000010000AB12"},
        {"/", "KH000001   0000AB12", "DOK 7 \"a\";x  ", "4\tKH000001   0000AB12\tCHK1\tD\tDOK 7 \"a\";x", "KH000001   0000AB12"},
        {"\\", "KH000001    0000AB123", "D1", "4\tKH000001    0000AB123\tCHK1\tD\tD1", "KH000001    0000AB123"},
        {"", "   ", "D1", "", "   "},
    };
    for (const auto& c : cases) {
        program.script(QString());
        platform::script::clearShown();
        const QString path = program.folder.path() + QString::fromLatin1(c.folderEnd);
        settings::setText(QStringLiteral("WIN7APP_PATH"), path);
        QString az = QString::fromLatin1(c.az);
        Lindgau::StartStornoBef(QStringLiteral("CHK1 "), az, QStringLiteral("D "), QString::fromUtf8(c.dokId));
        EXPECT_EQ(az, QString::fromLatin1(c.azAfter));
        EXPECT_EQ(settings::text(QStringLiteral("WIN7APP_PATH")), path);
        if (*c.start) {
            ASSERT_TRUE(program.waitDone()) << c.az;
            EXPECT_EQ(program.starts(), QStringList{QString::fromUtf8(c.start)}) << c.az;
            EXPECT_TRUE(platform::script::shown().isEmpty());
        } else {
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().first().prompt, "Ohne AZ ist keine Korvadoc Abfrage möglich!");
            EXPECT_EQ(platform::script::shown().first().title, "Korvadoc");
            EXPECT_EQ(platform::script::shown().first().buttons, platform::vbCritical);
            EXPECT_TRUE(program.starts().isEmpty());
        }
    }
}

struct StornoReport : UnitDocsTest {
    void SetUp() override
    {
        UnitDocsTest::SetUp();
        if (IsSkipped()) return;
        at(0);
        row("patstamm", {"intPST", "pnr", "Name", "Bgr", "aktiv"}, {"p1", "P1", "Huber", "A +", -1});
        row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "ABLDATUM", "WANNEIN", "AKTIV"},
            {"b1", "U1", "EK", "0 -", "30.04.2026", "2026.03.0108:00:00", -1});
        // U2 has left the stock for its history.
        row("ban1old", {"INTB1OLD", "KNR", "bart", "BGR", "ABLDATUM", "WANNEIN", "AKTIV"},
            {"o1", "U2", "EK", "B +", "15.04.2026", "2026.03.0208:00:00", -1});
    }
    // The clock `s` seconds after 31.03.2026 10:15.
    void at(int s)
    {
        clock::setForTest([s] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)).addSecs(s); });
    }
    void cancel(const char* knr) { Lindgau::StornoKonsVerab(QStringLiteral("P1"), QStringLiteral("0001"), QString::fromLatin1(knr), QStringLiteral("EK"), db()); }
    QStringList states() { return column(QStringLiteral("SELECT BEFUNDID, VALIDSTATUS FROM LINDGAUKonserveVerab WHERE VALIDSTATUS <> 'STORNO' ORDER BY BEFUNDID")); }
    // The cancellation rows: id, the cancelled report's archive id (or the mark) and ERRORNR.
    QStringList cancellations()
    {
        return column(QStringLiteral("SELECT BEFUNDID, LFDNR, ERRORTEXT, ERRORNR FROM LINDGAUKonserveVerab WHERE VALIDSTATUS = 'STORNO' ORDER BY BEGINNWANNEIN, LFDNR"));
    }
};

TEST_P(StornoReport, AReportWithArchiveIdGetsItsCancellationRowItsMarkAndThePrint)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    cancel("U1");  // another unit: nothing
    EXPECT_TRUE(cancellations().isEmpty());
    EXPECT_TRUE(printed().isEmpty());

    cancel("U2");
    const QString id = QStringLiteral("P1000120260331101500WS7");
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM LINDGAUKonserveVerab WHERE VALIDSTATUS = 'STORNO'"));
    ASSERT_EQ(rs.RecordCount(), 1);
    const std::pair<const char*, QString> expected[] = {
        {"BEFUNDID", id},
        {"LFDNR", "1"},
        {"KH", "KH1"},
        {"PNR", "P1"},
        {"AUFNAHME", "0001"},
        {"HMRSTATUS", "START"},
        {"HMRSTATUSWANN", "20260331101500"},
        {"SENDESTATUS", "OPEN"},
        {"BEGINNWANNEIN", "20260331101500"},
        {"ENDEWANNEIN", ""},
        {"ERRORTEXT", "PW1"},
        {"ERRORNR", ""},
        {"WANNEIN", "2026.03.3110:15:00"},
        {"VALIDWER", "12"},
        {"VALIDNAME", "Dr. Arzt"},
        {"XMLVERSION", "1.0"},
        {"HEMORAVERSION", "4.2.1"},
        {"NAME", "Huber"},
        {"VORNAME", "Eva"},
        {"GEBDAT", "1980.07.14"},
        {"GESCHLECHT", "W"},
        {"PID", "PID"},
        {"AZ", "KH000001    0000AB12"},
        {"STATION", "ST1"},
        {"BART", "EK"},
        {"KNR", "U2"},
        {"KTERGEBNIS", "JA"},
        {"VERABDATUM", "30.03.2026"},
        {"KOMPLIKATIONEN", "NEIN"},
        {"BEFUNDDATEI", pdfName(id)},
        {"ANM", "gut vertragen"},
        {"ANMINT", ""},
        {"SVNR", "1234140780"},
    };
    for (const auto& [c, v] : expected) EXPECT_EQ(rs.text(QString::fromLatin1(c)), v) << c;
    EXPECT_TRUE(rs.isNull(QStringLiteral("PORTWERKDOKID")));
    EXPECT_EQ(states(), QStringList{"R1|FERTIGS"});
    // The cancelled report printed with the unit's values from its history and the patient's group.
    ASSERT_EQ(printed().size(), 1);
    const QStringList print = printed().first().split(QLatin1Char('|'));
    EXPECT_EQ(print.mid(0, 11).join(QLatin1Char('|')), "U2|P1|EK|0001|15.04.2026|B +|Huber|Eva|1980.07.14|A +|W");
    // Made beside under a name of its own, then moved to the row's name.
    EXPECT_EQ(print.mid(print.size() - 7).join(QLatin1Char('|')), "30.03.2026|Dr. Arzt|NEIN|gut vertragen||KH000001    0000AB12|-1");
    EXPECT_TRUE(print.at(print.size() - 8).startsWith(copies_.path() + QStringLiteral("\\~KVBEF"))) << print.at(print.size() - 8).toStdString();
    EXPECT_EQ(QDir(copies_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("KVBEF") + id + QStringLiteral(".pdf")});
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

// The cancellation's PDF is made inside its unit of work: when it is not made, neither the
// cancellation row nor the report's mark stands, no file is left, and the caller hears of it.
TEST_P(StornoReport, ACancellationWithoutItsPdfLeavesNeitherRowNorMark)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    pdfWritten_ = false;
    EXPECT_THROW(cancel("U2"), HemoraError);
    EXPECT_TRUE(cancellations().isEmpty());
    EXPECT_EQ(states(), QStringList{"R1|FERTIG"});
    EXPECT_TRUE(QDir(copies_.path()).entryList(QDir::Files).isEmpty());
    // Once the PDF can be made, the report is cancelled once.
    pdfWritten_ = true;
    cancel("U2");
    EXPECT_EQ(cancellations().size(), 1);
    EXPECT_EQ(states(), QStringList{"R1|FERTIGS"});
    EXPECT_TRUE(QFileInfo::exists(localPath(pdfName(QStringLiteral("P1000120260331101500WS7")))));
}

TEST_P(StornoReport, AReportWithoutArchiveIdGetsAMarkedRowAtEveryCall)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"));
    cancel("U1");
    at(1);
    cancel("U1");
    EXPECT_EQ(cancellations(), (QStringList{"P1000120260331101500WS7|1|KEINE DOKID ZUM STORNIEREN|JA",
                                            "P1000120260331101501WS7|1|KEINE DOKID ZUM STORNIEREN|JA"}));
    EXPECT_EQ(states(), QStringList{"R1|FERTIG"});
    EXPECT_TRUE(printed().isEmpty());
}

// Two corrections of one admission in one second write their rows under one new id: the mark of
// the one without archive id stays on its own row.
TEST_P(StornoReport, AMarkedRowLeavesAnotherCancellationOfTheSameSecondAlone)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"));
    report(QStringLiteral("R2"), QStringLiteral("20260330100000"), QString(), QStringLiteral("U2"));
    cancel("U1");
    cancel("U2");
    // Each cancellation its own id, even within one second.
    EXPECT_EQ(cancellations(), (QStringList{"P1000120260331101500WS7|1|PW1|", "P1000120260331101501WS7|1|KEINE DOKID ZUM STORNIEREN|JA"}));
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIG"}));
}

// A report written in the very second of its cancellation keeps its PDF when the cancellation's
// print fails and rolls back: the cancellation drew an id of its own.
TEST_P(StornoReport, ARolledBackCancellationLeavesTheReportOfItsSecondAlone)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"));
    const QString sameSecond = QStringLiteral("P1000120260331101500WS7");
    report(sameSecond, QStringLiteral("20260331101500"), QString(), QStringLiteral("U2"));
    QFile pdf(localPath(pdfName(sameSecond)));
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    pdfWritten_ = false;
    EXPECT_THROW(cancel("U1"), HemoraError);
    pdfWritten_ = true;
    EXPECT_TRUE(QFileInfo::exists(localPath(pdfName(sameSecond))));
    EXPECT_EQ(states(), (QStringList{sameSecond + "|FERTIG", "R1|FERTIG"}));
    ASSERT_EQ(printed().size(), 1);
    EXPECT_EQ(QDir(copies_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("KVBEF") + sameSecond + QStringLiteral(".pdf")});
}

// The row's name cannot take the PDF (a folder stands there): the cancellation does not stand, the
// report keeps its mark for the next try, the PDF made beside goes, and the caller hears of it.
TEST_P(StornoReport, APdfThatCannotBeMovedInLeavesNoCancellation)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const QString id = QStringLiteral("P1000120260331101500WS7");
    ASSERT_TRUE(QDir().mkpath(localPath(pdfName(id))));
    platform::script::clearShown();
    EXPECT_THROW(cancel("U2"), HemoraError);
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_TRUE(cancellations().isEmpty());
    EXPECT_EQ(states(), QStringList{"R1|FERTIG"});
    EXPECT_TRUE(QDir(copies_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A workstation stopped right after the cancellation's commit (nothing after it runs) leaves no
// OPEN row without its PDF: the PDF stands under the row's name by the time the row does.
TEST_P(StornoReport, ACancellationStandsWithItsPdfInPlaceAtItsCommit)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const QString id = QStringLiteral("P1000120260331101500WS7");
    QStringList atCommit;
    Lindgau::setKonsVerabPrintForTest([&](const QStringList&, const QStringList&, short, const QString& file, const QString&, const QString&,
                                          const QString&, const QString&, const QString&, const QString&, short, db::Database&) {
        QFile pdf(localPath(file));
        ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
        pdf.write("%PDF-1.4\n");
        // The first thing once the unit has committed: what a stop there would leave.
        db::afterCommit([&] {
            atCommit = column(QStringLiteral("SELECT BEFUNDDATEI FROM LINDGAUKonserveVerab WHERE VALIDSTATUS = 'STORNO' AND SENDESTATUS = 'OPEN'"));
            atCommit << QDir(copies_.path()).entryList(QDir::Files | QDir::Hidden);
        });
    });
    cancel("U2");
    recordPrints();
    EXPECT_EQ(atCommit, (QStringList{pdfName(id), QStringLiteral("KVBEF") + id + QStringLiteral(".pdf")}));
    EXPECT_EQ(states(), QStringList{"R1|FERTIGS"});
}

TEST_P(StornoReport, TwoReportsAreCancelledOldestFirstOnePerCall)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"));
    report(QStringLiteral("R0"), QStringLiteral("20260329100000"), QStringLiteral("PW0"));
    cancel("U1");
    EXPECT_EQ(states(), (QStringList{"R0|FERTIGS", "R1|FERTIG"}));
    at(1);
    cancel("U1");
    at(2);
    cancel("U1");  // nothing left to cancel
    EXPECT_EQ(cancellations(), (QStringList{"P1000120260331101500WS7|1|PW0|", "P1000120260331101501WS7|1|PW1|"}));
    EXPECT_EQ(states(), (QStringList{"R0|FERTIGS", "R1|FERTIGS"}));
    EXPECT_EQ(printed().size(), 2);
}

// Another workstation cancels the report between this correction's first look at the unit's
// reports and its unit of work: the report is chosen again under its lock, so the archive gets one
// cancellation, not two.
namespace stornorace {
db::Database* other = nullptr;
bool fired = false;
void cancelledElsewhere(const db::Database&, const QString& sql)
{
    if (fired || !other || !sql.contains(QLatin1String("FROM LINDGAUKonserveVerab WHERE RTRIM(PNR)"))) return;
    fired = true;
    other->transaction([] {
        other->execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, PNR, AUFNAHME, VALIDSTATUS, KNR, BART, ERRORTEXT, "
                                      "BEGINNWANNEIN) VALUES ('WS2', 1, 'P1', '0001', 'STORNO', 'U1', 'EK', 'PW1', '20260331101459')"));
        other->execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET VALIDSTATUS = 'FERTIGS' WHERE BEFUNDID = 'R1'"));
    });
}
}  // namespace stornorace

TEST_P(StornoReport, AReportCancelledMeanwhileElsewhereIsNotCancelledTwice)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"));
    db::Database other = openAnother();
    stornorace::other = &other;
    stornorace::fired = false;
    db::setStatementWatcher(stornorace::cancelledElsewhere);
    cancel("U1");
    db::setStatementWatcher(nullptr);
    stornorace::other = nullptr;
    other.close();
    EXPECT_TRUE(stornorace::fired);
    EXPECT_EQ(cancellations(), QStringList{"WS2|1|PW1|<NULL>"});
    EXPECT_EQ(states(), QStringList{"R1|FERTIGS"});
    EXPECT_TRUE(printed().isEmpty());
}

// The report's mark refused: the cancellation row goes with it, so the next correction cancels
// the report once, and the error reaches the caller's dialog.
// The status correction stands when the archive does not take its cancellation: the cancellation is
// kept for the unit with the error, tried again until it goes through, and a unit whose report is no
// longer there leaves nothing kept.
TEST_P(StornoReport, ACancellationTheArchiveDidNotTakeIsKeptUntilItGoesThrough)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const auto kept = [&] { return column(QStringLiteral("SELECT KNR || '/' || BART || '/' || PNR || '/' || AUFNAHME || '/' || FEHLER FROM LINDGAUStornoVorgemerkt")); };
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    pdfWritten_ = false;
    EXPECT_THROW(Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db()),
                 HemoraError);
    EXPECT_EQ(kept(), QStringList{QStringLiteral("U2/EK/P1/0001/") + kArchiveNotHandedOver});
    EXPECT_EQ(Lindgau::retryPendingCancellations(db()).size(), 1) << "still not made";
    EXPECT_EQ(kept().size(), 1);
    EXPECT_EQ(states(), QStringList{"R1|FERTIG"});
    pdfWritten_ = true;
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_TRUE(kept().isEmpty());
    EXPECT_EQ(states(), QStringList{"R1|FERTIGS"});
    EXPECT_EQ(cancellations().size(), 1);
    // Kept for a unit whose report was cancelled meanwhile: cleared at the next try, nothing cancelled twice.
    row("LINDGAUStornoVorgemerkt", {"PNR", "AUFNAHME", "KNR", "BART", "WANNEIN"},
        {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("2026.03.3110:00:00")});
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(cancellations().size(), 1);
}

// Another workstation renews the owed cancellation (its correction of the unit, or its failed
// try) while this call cancels: the renewed one stays owed; only the version read before ends.
TEST_P(StornoReport, ACancellationRenewedElsewhereMeanwhileStaysOwed)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    row("LINDGAUStornoVorgemerkt", {"PNR", "AUFNAHME", "KNR", "BART", "WANNEIN", "WEREIN", "FEHLER"},
        {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("2026.03.3110:00:00"),
         QStringLiteral("12"), QStringLiteral("alt")});
    db::Database other = openAnother();
    {
        AfterStatement between(db(), QStringLiteral("SELECT BEFUNDID, VALIDNAME"), [&] {
            other.transaction([&] { keepCancellationPending(other, unit, QStringLiteral("erneuert")); });
        });
        Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db());
        EXPECT_TRUE(between.fired());
    }
    other.close();
    EXPECT_EQ(states(), QStringList{"R1|FERTIGS"});
    EXPECT_EQ(column(QStringLiteral("SELECT KNR || '/' || FEHLER FROM LINDGAUStornoVorgemerkt")), QStringList{"U2/erneuert"});
    // Not renewed, the next try ends it.
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
}

// A second report of the unit, corrected away on another workstation while this call cancels the
// first, is owed by the same user in the same second for the same reason: still owed.
TEST_P(StornoReport, AReportCorrectedAwayMeanwhileStaysOwedWhateverItsRenewalLooksLike)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("alt")); });
    db::Database other = openAnother();
    {
        AfterStatement between(db(), QStringLiteral("SELECT BEFUNDID, VALIDNAME"), [&] {
            report(QStringLiteral("R2"), QStringLiteral("20260330110000"), QStringLiteral("PW2"), QStringLiteral("U2"), &other);
            other.transaction([&] { keepCancellationPending(other, unit, QStringLiteral("alt")); });
        });
        Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db());
        EXPECT_TRUE(between.fired());
    }
    other.close();
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIG"}));
    EXPECT_EQ(column(QStringLiteral("SELECT KNR FROM LINDGAUStornoVorgemerkt")), QStringList{"U2"});
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIGS"}));
}

// A unit with an older report that has no archive id and a newer one that has: the marked row of
// the older does not stand for the newer, which is cancelled, or its cancellation stays owed.
TEST_P(StornoReport, AnOlderReportWithoutArchiveIdDoesNotEndTheNewersOwedCancellation)
{
    report(QStringLiteral("R0"), QStringLiteral("20260329100000"), QString(), QStringLiteral("U2"));
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("alt")); });
    Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db());
    const bool owed = !column(QStringLiteral("SELECT KNR FROM LINDGAUStornoVorgemerkt")).isEmpty();
    EXPECT_TRUE(owed || states().contains(QStringLiteral("R1|FERTIGS"))) << states().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(states(), (QStringList{"R0|FERTIG", "R1|FERTIGS"}));
    EXPECT_EQ(printed().size(), 1);
}

// The owed cancellation of a report corrected away, retried after the unit was transfused to her
// again (same admission), leaves the standing administration's new report alone.
TEST_P(StornoReport, AnOwedCancellationLeavesTheReportOfTheUnitsStandingAdministration)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    pdfWritten_ = false;
    EXPECT_THROW(Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db()),
                 HemoraError);
    pdfWritten_ = true;
    // Issued again and transfused to her: its administration stands, with its own report.
    row("verabr_k", {"intkranal", "knr", "bart", "pnr", "aufnahme", "aktiv"}, {"v2", "U2", "EK", "P1", "0001", -1});
    report(QStringLiteral("R2"), QStringLiteral("20260331090000"), QStringLiteral("PW2"), QStringLiteral("U2"));
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIG"}));
}

// What a row owes is kept through its renewals: a second correction of the unit adds its report, a
// failed retry loses none, and the third administration's report, standing, is left alone.
TEST_P(StornoReport, AnOwedCancellationOwesEachCorrectedReportThroughItsRenewals)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    pdfWritten_ = false;
    EXPECT_THROW(Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db()),
                 HemoraError);
    report(QStringLiteral("R2"), QStringLiteral("20260330120000"), QStringLiteral("PW2"), QStringLiteral("U2"));
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("korrigiert")); });
    EXPECT_EQ(Lindgau::retryPendingCancellations(db()).size(), 1) << "still not made";
    pdfWritten_ = true;
    row("verabr_k", {"intkranal", "knr", "bart", "pnr", "aufnahme", "aktiv"}, {"v3", "U2", "EK", "P1", "0001", -1});
    report(QStringLiteral("R3"), QStringLiteral("20260331090000"), QStringLiteral("PW3"), QStringLiteral("U2"));
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIGS", "R3|FERTIG"}));
    EXPECT_EQ(cancellations().size(), 2);
}

// A row kept before it named its reports owes every finished report of the unit, as it did then,
// and its renewal leaves it so: no report it may owe is left uncancelled.
TEST_P(StornoReport, AnOwedCancellationKeptBeforeItNamedItsReportsOwesEveryFinishedOne)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    report(QStringLiteral("R2"), QStringLiteral("20260331090000"), QStringLiteral("PW2"), QStringLiteral("U2"));
    row("LINDGAUStornoVorgemerkt", {"PNR", "AUFNAHME", "KNR", "BART", "WANNEIN", "ERNEUERT"},
        {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("2026.03.3010:00:00"), 0});
    pdfWritten_ = false;
    EXPECT_EQ(Lindgau::retryPendingCancellations(db()).size(), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT KNR FROM LINDGAUStornoVorgemerkt WHERE BEFUNDIDS IS NULL")), QStringList{"U2"});
    pdfWritten_ = true;
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIGS"}));
}

// The owed row is ended on another workstation while this call cancels, and the unit, issued to
// her again and corrected away again, owes its new report in a row written the same second by the
// same user for the same reason: that row owes another report and stays owed.
TEST_P(StornoReport, AnOwedCancellationEndedAndOwedAnewMeanwhileStaysOwed)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    db::Database other = openAnother();
    {
        AfterStatement between(db(), QStringLiteral("SELECT BEFUNDID, VALIDNAME"), [&] {
            Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), other);
            report(QStringLiteral("R2"), QStringLiteral("20260331090000"), QStringLiteral("PW2"), QStringLiteral("U2"), &other);
            other.transaction([&] { keepCancellationPending(other, unit, QStringLiteral("noch nicht versucht")); });
        });
        Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db());
        EXPECT_TRUE(between.fired());
    }
    other.close();
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIG"}));
    EXPECT_EQ(column(QStringLiteral("SELECT KNR || '/' || BEFUNDIDS FROM LINDGAUStornoVorgemerkt")), QStringList{"U2/[\"R2\"]"});
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIGS"}));
}

// The correction's own try comes after another workstation's retry took what it owed and the unit
// was transfused to her again (same admission): with nothing owed, the standing administration's
// report stays.
TEST_P(StornoReport, ATryAfterTheOwedCancellationWentThroughLeavesTheStandingAdministrationsReport)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    row("verabr_k", {"intkranal", "knr", "bart", "pnr", "aufnahme", "aktiv"}, {"v2", "U2", "EK", "P1", "0001", -1});
    report(QStringLiteral("R2"), QStringLiteral("20260331090000"), QStringLiteral("PW2"), QStringLiteral("U2"));
    Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIG"}));
    EXPECT_EQ(cancellations().size(), 1);
}

// Two reports of the unit without archive id, both owed: each gets its own marked cancellation
// row, carrying what it says, none a second one.
TEST_P(StornoReport, EachOwedReportWithoutArchiveIdGetsItsOwnMarkedRow)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QString(), QStringLiteral("U2"));
    report(QStringLiteral("R2"), QStringLiteral("20260330120000"), QString(), QStringLiteral("U2"));
    db().execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET ANM = 'Fieber' WHERE BEFUNDID = 'R2'"));
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), db());
    QStringList marked = column(QStringLiteral("SELECT ANM FROM LINDGAUKonserveVerab WHERE VALIDSTATUS = 'STORNO' AND ERRORNR = 'JA'"));
    marked.sort();
    EXPECT_EQ(marked, (QStringList{"Fieber", "gut vertragen"}));
}

// A plain write of another workstation, no grant, changing which reports an owed row names (its
// cancellation would reach the standing administration's report, or end with the one it owed left
// standing), or writing an owed row of its own, is refused.
TEST_P(StornoReport, WhatAnOwedCancellationNamesChangesOnlyUnderItsGrant)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK")};
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    db().transaction([&] { keepCancellationPending(db(), unit, QStringLiteral("noch nicht versucht")); });
    row("verabr_k", {"intkranal", "knr", "bart", "pnr", "aufnahme", "aktiv"}, {"v2", "U2", "EK", "P1", "0001", -1});
    report(QStringLiteral("R2"), QStringLiteral("20260331090000"), QStringLiteral("PW2"), QStringLiteral("U2"));
    db::Database other = openAnother();
    for (const QVariant& names : {QVariant(), QVariant(QStringLiteral("[]")), QVariant(QStringLiteral("[\"R2\"]")), QVariant(QStringLiteral("R1"))}) {
        SCOPED_TRACE(names.toString().toStdString());
        EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE LINDGAUStornoVorgemerkt SET BEFUNDIDS = ? WHERE KNR = 'U2'"), {names}); }),
                  err::UngrantedWrite);
        EXPECT_EQ(column(QStringLiteral("SELECT BEFUNDIDS FROM LINDGAUStornoVorgemerkt")), QStringList{"[\"R1\"]"});
    }
    for (const char* version : {"WANNEIN = '2026.03.3111:00:00'", "ERNEUERT = 7", "FEHLER = 'x'", "AUFNAHME = '0002'"}) {
        SCOPED_TRACE(version);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QStringLiteral("UPDATE LINDGAUStornoVorgemerkt SET ") + QString::fromLatin1(version)); }),
                  err::UngrantedWrite);
    }
    EXPECT_EQ(inUnit(other, [&] {
                  other.execute(QStringLiteral("INSERT INTO LINDGAUStornoVorgemerkt (PNR, AUFNAHME, KNR, BART, WANNEIN, WEREIN, FEHLER, ERNEUERT, "
                                               "BEFUNDIDS) VALUES ('P1', '0001', 'U2', 'EK', '2026.03.3111:00:00', '7', 'x', 0, '[\"R2\"]')"));
              }),
              err::UngrantedWrite);
    other.close();
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIG"}));
}

// A row kept before it named its reports, retried once the unit was transfused to her again in the
// same admission, cancels neither report and stays owed, saying why; once that administration is
// corrected away it cancels both.
TEST_P(StornoReport, AnOwedCancellationKeptBeforeItNamedItsReportsLeavesTheStandingAdministrationsReport)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"), QStringLiteral("U2"));
    row("LINDGAUStornoVorgemerkt", {"PNR", "AUFNAHME", "KNR", "BART", "WANNEIN", "ERNEUERT"},
        {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U2"), QStringLiteral("EK"), QStringLiteral("2026.03.3010:30:00"), 0});
    row("verabr_k", {"intkranal", "knr", "bart", "pnr", "aufnahme", "aktiv"}, {"v2", "U2", "EK", "P1", "0001", -1});
    report(QStringLiteral("R2"), QStringLiteral("20260331090000"), QStringLiteral("PW2"), QStringLiteral("U2"));
    EXPECT_EQ(Lindgau::retryPendingCancellations(db()).size(), 1);
    EXPECT_EQ(states(), (QStringList{"R1|FERTIG", "R2|FERTIG"}));
    EXPECT_EQ(column(QStringLiteral("SELECT FEHLER FROM LINDGAUStornoVorgemerkt WHERE BEFUNDIDS IS NULL")),
              QStringList{"Konserve U2 EK ist Patient P1 (Aufnahme 0001) erneut verabreicht, die offene Stornierung nennt ihre Berichte "
                          "nicht: bitte von Hand prüfen."});
    db().execute(QStringLiteral("UPDATE verabr_k SET aktiv = 0 WHERE intkranal = 'v2'"));
    EXPECT_TRUE(Lindgau::retryPendingCancellations(db()).isEmpty());
    EXPECT_EQ(states(), (QStringList{"R1|FERTIGS", "R2|FERTIGS"}));
}

// The document's name is drawn from her patient and admission numbers: one carrying path parts
// puts no PDF outside the copy folder, and its cancellation stays owed.
TEST_P(StornoReport, AnAdmissionWithPathPartsPutsNoPdfOutsideTheCopyFolder)
{
    const QString aufnahme = QStringLiteral("1/../../x");
    hemora::test::released([&](const hemora::Released& rel) {
        QStringList v{QStringLiteral("R1"), QStringLiteral("KH1"), QStringLiteral("P1"), aufnahme, QStringLiteral("FERTIG"),
                      QStringLiteral("START"), QStringLiteral("20260330100000"), QStringLiteral("OPEN"), QStringLiteral("20260330100000")};
        v << QString() << QString() << QString() << QStringLiteral("2026.03.3010:00:00") << QStringLiteral("7") << QStringLiteral("Dr. Arzt")
          << QStringLiteral("1.0") << QStringLiteral("4.2.0") << QStringLiteral("Huber") << QStringLiteral("Eva") << QStringLiteral("1980.07.14")
          << QStringLiteral("W") << QStringLiteral("PID") << QStringLiteral("KH000001    0000AB12") << QStringLiteral("ST1") << QStringLiteral("EK")
          << QStringLiteral("U2") << QStringLiteral("JA") << QStringLiteral("30.03.2026") << QStringLiteral("NEIN") << pdfName(QStringLiteral("R1"))
          << QStringLiteral("gut") << QString() << QStringLiteral("1234140780");
        Lindgau::InsertKonsVerab(rel, v, db());
    });
    db().execute(QStringLiteral("UPDATE LINDGAUKonserveVerab SET PORTWERKDOKID = 'PW1' WHERE BEFUNDID = 'R1'"));
    // The copy folder one down, and the folder the name steps through, so that it resolves here as
    // it would on any workstation.
    settings::setText(QStringLiteral("REPORT_COPY"), copies_.path() + QStringLiteral("/in"));
    QDir(copies_.path()).mkpath(QStringLiteral("in/KVBEFP11"));
    db().transaction([&] { keepCancellationPending(db(), {QStringLiteral("P1"), aufnahme, QStringLiteral("U2"), QStringLiteral("EK")}, QStringLiteral("noch nicht versucht")); });
    EXPECT_THROW(Lindgau::StornoKonsVerabOrKeep(QStringLiteral("P1"), aufnahme, QStringLiteral("U2"), QStringLiteral("EK"), db()), HemoraError);
    EXPECT_EQ(QDir(copies_.path()).entryList(QDir::Files), QStringList{});
    EXPECT_EQ(states(), QStringList{"R1|FERTIG"});
    EXPECT_EQ(column(QStringLiteral("SELECT KNR FROM LINDGAUStornoVorgemerkt")), QStringList{"U2"});
}

// Two workstations keeping one unit's cancellation owed at once write one row: the second waits for
// the first's and renews it.
TEST_P(StornoReport, TwoWorkstationsKeepingOneCancellationOwedWriteOneRow)
{
    const db::Params unit{QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("U1"), QStringLiteral("EK")};
    const auto otherKeeps = [&] {
        db::Database other = openAnother();
        other.transaction([&] { keepCancellationPending(other, unit, QStringLiteral("WS2")); });
        other.close();
    };
    std::future<void> second;
    db().transaction([&] {
        AfterStatement between(db(), QStringLiteral("SELECT BEFUNDIDS FROM LINDGAUStornoVorgemerkt"), [&] {
            second = std::async(std::launch::async, otherKeeps);
            // Time for the other workstation to finish, unless it waits for this one.
            second.wait_for(std::chrono::milliseconds(500));
        });
        keepCancellationPending(db(), unit, QStringLiteral("WS1"));
        EXPECT_TRUE(between.fired());
    });
    second.get();
    EXPECT_EQ(column(QStringLiteral("SELECT KNR || '/' || FEHLER FROM LINDGAUStornoVorgemerkt")), QStringList{"U1/WS2"});
}

TEST_P(StornoReport, ARefusedMarkLeavesNoCancellationRow)
{
    report(QStringLiteral("R1"), QStringLiteral("20260330100000"), QStringLiteral("PW1"));
    if (isServer()) {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_mark() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_mark BEFORE UPDATE ON lindgaukonserveverab FOR EACH ROW "
                                               "WHEN (NEW.validstatus = 'FERTIGS') EXECUTE FUNCTION refuse_mark()"));
    } else {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse_mark BEFORE UPDATE ON LINDGAUKonserveVerab WHEN NEW.VALIDSTATUS = 'FERTIGS' "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    {
        Proc p("[frmKonsKorrektur] Private Sub cmdKorrektur_Click()");
        p(1, [&] { cancel("U1"); });
        EXPECT_EQ(p.outcome(), Proc::LeftAfterError);
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(cancellations().isEmpty());
    EXPECT_EQ(states(), QStringList{"R1|FERTIG"});
    EXPECT_TRUE(printed().isEmpty());
}

struct StornoBefund : StornoReport {
    void SetUp() override
    {
        StornoReport::SetUp();
        if (IsSkipped()) return;
        row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "aktiv"}, {12, "Huber", QVariant(), "Dr.", -1});
        header("B1", "P1", "0002", "VIDL", "20260301100000", "D1", "T1", "KH000001    0000AB12");
        header("B2", "P1", "0003", "TEVA", "20260302100000", "D2", "T2a", "KH000002    0000AB12");
        header("B3", "P1", "0004", "VIDL", "20260303100000", "D2", "T2b", "KH000001    0000AB12");
        header("B4", "P2", "0005", "VID", "20260304100000", "D1", "T4", "KH000001    0000AB12");
    }
    void header(const char* id, const char* pnr, const char* auf, const char* status, const char* beginn, const char* dok,
                const char* dokT, const char* az)
    {
        row("LINDGAUBefundHeader",
            {"BEFUNDID", "LFDNR", "PNR", "AUFNAHME", "VALIDSTATUS", "BEGINNWANNEIN", "NAME", "VORNAME", "GEBDAT", "GESCHLECHT",
             "STATION", "SVNR", "AZ", "PORTWERKDOKID", "PORTWERKDOKIDT"},
            {id, 1, pnr, auf, status, beginn, "Huber ", "Eva", "14.07.1980", "W", "ST1", "1234140780", az, dok, dokT});
    }
};

TEST_P(StornoBefund, AFindingIsFoundByItsArchiveIdAndThePatient)
{
    const QString tail = QStringLiteral("|STORNO|START|OPEN|12|Dr. Huber|Huber|Eva|14.07.1980|W|ST1|1234140780|");
    const QString info = QStringLiteral("Stornierung an korvadoc-Schnittstelle gesendet|Korvadoc Befundstorno|64");
    const QString ask = QStringLiteral("Für die DokID vom Korvadoc gibt es keinen Eintrag in Hemora\r\nWollen sie trotzdem stornieren (es "
                                       "wird kein Technischer Record storniert sondern nur der pdf-Befund) ?|Befundstorno Korvadoc|36");
    const struct {
        const char* dok;
        const char* word;
        const char* az;
        int answer;           // to the question, when asked
        QString header;       // the cancellation header written ("" none)
        QStringList dialogs;  // prompt|title|buttons
    } cases[] = {
        // A finding printed "VIDL" (listed as "VID" by the archive) is found at once.
        {"D1", "VID", "KH000001    0000AB12", 0, "P1000220260331101500WS7|0002|D1|T1|KH000001    0000AB12" + tail, {info}},
        // Among several the status word chooses; else the newest.
        {"D2", "TEVA", "KH000002    0000AB12", 0, "P1000320260331101501WS7|0003|D2|T2a|KH000002    0000AB12" + tail, {info}},
        {"D2", "Unbekannt", "KH000001    0000AB12", 0, "P1000420260331101502WS7|0004|D2|T2b|KH000001    0000AB12" + tail, {info}},
        // No header under the id: the question; Yes falls back to the newest of case number and patient.
        {"D9", "VID", "KH000001    0000AB12", platform::vbNo, QString(), {ask + "|7"}},
        {"D9", "VID", "KH000001    0000AB12", platform::vbYes, "P1000420260331101504WS7|0004|D9||KH000001    0000AB12" + tail,
         {ask + "|6", info}},
        {"D9", "VID", "KH000009    0000AB12", platform::vbYes, QString(), {ask + "|6", "Keine Stornierung möglich|Befundstorno Korvadoc|16"}},
    };
    int s = 0;
    for (const auto& c : cases) {
        at(s++);
        platform::script::clearShown();
        if (c.answer) platform::script::answer(c.answer);
        const int before = count(QStringLiteral("LINDGAUBefundHeader"));
        hemora::Proc cancel("cancel");
        cancel.release(1, [&](const hemora::Released& r) {
            Lindgau::StornoBefund4DokID(r, QString::fromLatin1(c.az), QString::fromLatin1(c.dok), QString::fromLatin1(c.word),
                                        QStringLiteral("P1"), db());
        });
        QStringList shown;
        for (const platform::ShownDialog& d : platform::script::shown())
            shown << d.prompt + QLatin1Char('|') + d.title + QLatin1Char('|') + QString::number(d.buttons) +
                         (d.buttons & platform::vbYesNo ? QLatin1Char('|') + d.answer : QString());
        EXPECT_EQ(shown, c.dialogs) << c.dok << " " << c.word;
        const QStringList written = column(
            QStringLiteral("SELECT h.BEFUNDID, h.AUFNAHME, h.PORTWERKDOKID, h.PORTWERKDOKIDT, h.AZ, h.VALIDSTATUS, h.HMRSTATUS, "
                           "h.SENDESTATUS, h.VALIDWER, h.VALIDNAME, h.NAME, h.VORNAME, h.GEBDAT, h.GESCHLECHT, h.STATION, h.SVNR, "
                           "k.BGROK, h.WANNEIN, h.HMRSTATUSWANN FROM LINDGAUBefundHeader h LEFT JOIN LINDGAUBefundKommunikation k "
                           "ON k.BefundId = h.BEFUNDID WHERE h.BEGINNWANNEIN = ?"),
            {QStringLiteral("2026033110150%1").arg(s - 1)});
        if (c.header.isEmpty()) {
            EXPECT_TRUE(written.isEmpty()) << c.dok;
            EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")), before);
        } else {
            EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")), before + 1);
            EXPECT_EQ(written, QStringList{c.header + QStringLiteral("WAIT|2026.03.3110:15:0%1|2026033110150%1").arg(s - 1)})
                << c.dok << " " << c.word;
        }
    }
    // The findings' own headers stay as they were.
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader"), QStringLiteral("VALIDSTATUS = 'STORNO'")), 4);
    EXPECT_EQ(column(QStringLiteral("SELECT VALIDSTATUS FROM LINDGAUBefundHeader WHERE BEFUNDID IN ('B1', 'B2', 'B3') ORDER BY BEFUNDID")),
              (QStringList{"VIDL", "TEVA", "VIDL"}));
}

HEMORA_DB_TEST_SUITE(StornoStart);
HEMORA_DB_TEST_SUITE(StornoReport);
HEMORA_DB_TEST_SUITE(StornoBefund);

}  // namespace
}  // namespace hemora::test
