// The findings documents' rows: header numbering and its request row, detail rows and their
// running number, rows written on a connection of their own, and the answer lookups.
#include "ArchiveFixture.h"
#include "archive/Lindgau.h"
#include "archive/exchange/Exchange.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/report/BefundStatus.h"
#include "core/Globals.h"

#include <QLabel>

namespace hemora::test {
namespace {

using modLindgau4dll::BefundDetail;
using modLindgau4dll::BefundHeader;

struct Exchange : ArchiveTest {
    // The progress box outlives the call that loaded it. It is deleted here so that loaded() does
    // not find it in the next test; the base teardown comes last.
    void TearDown() override
    {
        if (frmBefInfo* box = frmBefInfo::loaded()) delete box;
        ArchiveTest::TearDown();
    }
    // Some values are chosen to be awkward: the apostrophe in NAME would end a literal if the text
    // were pasted into SQL, and the blanks after NAME and AZ show which columns are trimmed. NAME
    // keeps them in the header row, AZ loses them in the request row.
    static BefundHeader header(const QString& id)
    {
        BefundHeader h;
        h.BEFUNDID = id;
        h.KH = QStringLiteral("9563");
        h.PNR = QStringLiteral("4711");
        h.AUFNAHME = QStringLiteral("0001");
        h.VALIDSTATUS = QStringLiteral("TV");
        h.HMRSTATUS = QStringLiteral("START");
        h.SENDESTATUS = QStringLiteral("WAIT");
        h.WANNEIN = QStringLiteral("2026.03.31 10:15:00");
        h.NAME = QStringLiteral("O'Brien  ");
        h.PID = QStringLiteral("PID");
        h.AZ = QStringLiteral("KH000001    0000AB12  ");
        return h;
    }
    QString headerRow(const QString& id, int lfdnr)
    {
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT SENDENR, NAME, PORTWERKDOKID, PORTWERKDOKIDT, VALIDSTATUS FROM LINDGAUBefundHeader WHERE BEFUNDID = ? AND LFDNR = ?"),
            {id, lfdnr});
        if (rs.isEOF()) return QStringLiteral("<none>");
        QStringList out;
        for (int i = 0; i < 5; ++i) out << (rs.field(i).isNull() ? QStringLiteral("NULL") : rs.field(i).toString());
        return out.join(QLatin1Char('|'));
    }
};

TEST_P(Exchange, HeadersAreNumberedPerIdAndPerAdmission)
{
    // In order: a document, a cancellation (the passed send number is replaced), the next
    // document, and a second header under the same id within one second.
    struct Case {
        // The rows build on each other, so their order matters. LFDNR counts within the id, hence
        // 1 and then 2 for 47110001B, while the last part of the send number counts within patient
        // and admission and runs from 1 to 4 across all three ids.
        const char* id;
        bool cancellation;
        const char* sendeNrIn;
        int lfdnr;
        const char* row;
    } cases[] = {
        {"47110001A", false, "", 1, "4711_0001_1|O'Brien  |NULL|NULL|TV"},
        {"47110001S", true, "4711_0001_1STORNO", 1, "4711_0001_2|O'Brien  |DOK1|DOK1T|STORNO"},
        {"47110001B", false, "x", 1, "4711_0001_3|O'Brien  |NULL|NULL|TV"},
        {"47110001B", false, "", 2, "4711_0001_4|O'Brien  |NULL|NULL|TV"},
    };
    for (const Case& c : cases) {
        BefundHeader h = header(QString::fromLatin1(c.id));
        QString sendeNr = QString::fromLatin1(c.sendeNrIn);
        // A cancellation goes through its own function, which also stores the two document ids; a
        // plain header leaves those columns NULL.
        if (c.cancellation) {
            h.VALIDSTATUS = QStringLiteral("STORNO");
            Lindgau::InsertBefundHeader4DokID(h, sendeNr, QStringLiteral("DOK1"), QStringLiteral("DOK1T"), db());
        } else {
            modLindgau4dll::InsertBefundHeader(h, sendeNr, db());
        }
        EXPECT_EQ(headerRow(QString::fromLatin1(c.id), c.lfdnr), QString::fromLatin1(c.row)) << c.id;
        // The send number is handed back through the argument and must equal the stored one, the
        // part before the first bar: 4711_0001_2 for the cancellation, whatever was passed in.
        EXPECT_EQ(sendeNr, QString::fromLatin1(c.row).section(QLatin1Char('|'), 0, 0));
    }
    // One request row per header: the id and case number right-trimmed, waiting, no remark.
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation"),
                    QStringLiteral("BefundId = '47110001B' AND AZ = 'KH000001    0000AB12' AND BGROK = 'WAIT' AND ANMerkung = ''")),
              2);
    // Four headers have four request rows, so the cancellation has one as well.
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation")), 4);
}

TEST_P(Exchange, AFailingRequestRowLeavesNoHeader)
{
    // The trigger makes the insert of the request row fail. PostgreSQL needs a function for a
    // trigger to call, while SQLite takes RAISE(ABORT) in the trigger body.
    if (isServer()) {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION refuse_request() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON lindgaubefundkommunikation FOR EACH ROW EXECUTE FUNCTION refuse_request()"));
    } else {
        hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON LINDGAUBefundKommunikation BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    QString sendeNr;
    EXPECT_THROW(modLindgau4dll::InsertBefundHeader(header(QStringLiteral("47110001A")), sendeNr, db()), HemoraError);
    // Header and request row stand or fall together: a header without its request row must not
    // remain. The caller's send number also stays empty, so it never names a header that was not
    // stored.
    EXPECT_EQ(count(QStringLiteral("LINDGAUBefundHeader")), 0);
    EXPECT_EQ(sendeNr, "");
}

TEST_P(Exchange, DetailRowsTakeTheNextNumberAndShowProgressAtEveryTenth)
{
    // The number is raised first and then tested: 9 becomes 10 and shows progress, 10 becomes 11
    // and does not, 19 becomes 20 and does. An empty WEREIN is stored as 0, but a single blank is
    // not empty and stays as it is.
    struct Case {
        qint32 counter;
        const char* werein;
        const char* storedWerein;
        bool progress;
    } cases[] = {{9, "", "0", true}, {10, "12", "12", false}, {19, " ", " ", true}};
    for (const Case& c : cases) {
        // A box left from the case with counter 9 would make the case with counter 10, which
        // expects none, fail.
        if (frmBefInfo* box = frmBefInfo::loaded()) delete box;
        BefundDetail d{QStringLiteral("B1"), QStringLiteral(" KH "), QStringLiteral("4711"), QStringLiteral("0001"),
                       QStringLiteral("Analysenergebnisse_BGR  "), QStringLiteral("BGR"), QString(), QStringLiteral("Wert"),
                       QStringLiteral("A Rh pos  "), QStringLiteral("J"), QStringLiteral("2026.03.31"),
                       QString::fromLatin1(c.werein), QStringLiteral("2026.03.30  ")};
        qint32 n = c.counter;
        // Both n and d are changed for the caller: n becomes the number of the stored row, and
        // d.WEREIN receives the replaced value.
        modLindgau4dll::WriteBefundDetail(d, n, 0, db());
        EXPECT_EQ(n, c.counter + 1);
        EXPECT_EQ(d.WEREIN, QString::fromLatin1(c.storedWerein));
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT KH, WERT, WEREIN, HMRAUFNAHMEDATUM FROM LINDGAUBefundDetail WHERE LFDNR = ?"), {n});
        ASSERT_FALSE(rs.isEOF());
        // KH keeps its blanks on both sides, while WERT and HMRAUFNAHMEDATUM lose those at the
        // end.
        EXPECT_EQ(rs.field(0).toString(), " KH ");
        EXPECT_EQ(rs.field(1).toString(), "A Rh pos");
        EXPECT_EQ(rs.field(2).toString(), QString::fromLatin1(c.storedWerein));
        EXPECT_EQ(rs.field(3).toString(), "2026.03.30");
        ASSERT_EQ(frmBefInfo::loaded() != nullptr, c.progress) << c.counter;
        if (c.progress) {
            // The row number follows the name without a blank, as in Analysenergebnisse_BGR10, and
            // the two blanks after the name passed in are gone.
            EXPECT_EQ(frmBefInfo::loaded()->lInfo()->text(),
                      QStringLiteral("Verarbeite Befunddaten - 4711 Analysenergebnisse_BGR Analysenergebnisse_BGR") + QString::number(n));
            EXPECT_FALSE(frmBefInfo::loaded()->isVisible());  // loaded for the text, not shown
        }
    }
    // The loop stored rows 10, 11 and 20 under B1, and the blank in the id asked for is ignored.
    // An id without rows gives 0, so counting up from the result starts at 1.
    EXPECT_EQ(Lindgau::MaxLfdNr4Befund(QStringLiteral("B1 "), db()), 20);
    EXPECT_EQ(Lindgau::MaxLfdNr4Befund(QStringLiteral("B2"), db()), 0);
}

// A document's rows by its trimmed id: rows stored with blanks after the id count, neighbouring
// ids do not, and on both engines the trimmed id's index finds them (the table grows with every
// finding; the server told to prefer an index where one serves, its table here being small).
TEST_P(Exchange, ADocumentsRowsAreFoundByItsTrimmedIdThroughTheIndex)
{
    // Two rows belong to B1, numbers 3 and 7. The other ids have greater numbers, so a match that
    // is too wide, such as a prefix search or one that also drops tabs, would lift the maximum
    // above 7.
    const struct {
        const char* id;
        qint32 lfdnr;
    } rows[] = {{"B1", 3}, {"B1   ", 7}, {"B1 X", 30}, {"B10", 40}, {"B1!", 50}, {"B1\t", 60}, {"B", 70}, {"A1", 80}};
    for (const auto& r : rows) {
        BefundDetail d{QString::fromLatin1(r.id), QString::fromLatin1(r.id), QStringLiteral("4711"), QStringLiteral("0001"),
                       QStringLiteral("Analysenergebnisse_BGR"), QStringLiteral("BGR"), QString(), QStringLiteral("Wert"),
                       QStringLiteral("A"), QStringLiteral("J"), QStringLiteral("2026.03.31"), QString(), QStringLiteral("2026.03.30")};
        // WriteBefundDetail raises the counter before it stores the row, so it is passed one less:
        // 2 gives row 3.
        qint32 n = r.lfdnr - 1;
        modLindgau4dll::WriteBefundDetail(d, n, 0, db());
    }
    // Makes sure the blanks really reached the table; had they been trimmed on writing, the
    // lookups below would prove nothing about trimming on reading.
    ASSERT_EQ(count(QStringLiteral("LINDGAUBefundDetail"), QStringLiteral("BEFUNDID = 'B1   '")), 1);
    EXPECT_EQ(Lindgau::MaxLfdNr4Befund(QStringLiteral("B1"), db()), 7);
    EXPECT_EQ(Lindgau::MaxLfdNr4Befund(QStringLiteral("B1 "), db()), 7);
    // A blank inside the id counts; the trimming affects the end alone.
    EXPECT_EQ(Lindgau::MaxLfdNr4Befund(QStringLiteral("B1 X"), db()), 30);

    db::Params params;
    // The same text and params serve the query and its EXPLAIN, so the plan checked is that of the
    // statement whose rows were checked.
    const QString sql = QStringLiteral("SELECT LFDNR FROM LINDGAUBefundDetail WHERE ") + Lindgau::befundIdIs(QStringLiteral("B1  "), params) +
                        QStringLiteral(" ORDER BY LFDNR");
    QStringList found;
    for (auto rs = db().query(sql, params); !rs.isEOF(); rs.MoveNext()) found << rs.field(0).toString();
    EXPECT_EQ(found.join(QLatin1Char(' ')), "3 7");
    QStringList plan;
    // SET LOCAL lasts until the end of the transaction and has no effect outside one, so it must
    // share a transaction with the EXPLAIN.
    db().transaction([&] {
        if (isServer()) db().executePassThrough(QStringLiteral("SET LOCAL enable_seqscan = off"));
        // The plan text is read from the last column, which fits both engines: PostgreSQL returns
        // one column, SQLite puts the detail after several others.
        for (auto rs = db().query((isServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, params); !rs.isEOF();
             rs.MoveNext())
            plan << rs.field(rs.columns().size() - 1).toString();
    });
    // The comparison ignores case because PostgreSQL folds unquoted names to lower case.
    EXPECT_TRUE(plan.join(QLatin1Char('\n')).contains(QLatin1String("lindgaubefdetail_id_rtrim"), Qt::CaseInsensitive))
        << plan.join(QLatin1Char('\n')).toStdString();
}

TEST_P(Exchange, OwnConnectionRowIsCommittedWhileTheCallerReads)
{
    // Two rows are needed so that the read still has one to deliver when the callback for the
    // first row inserts.
    detail(QStringLiteral("B1"), 1, "BGR", QStringLiteral("A"), "J", QStringLiteral("2026.03.31"));
    detail(QStringLiteral("B1"), 2, "BGR", QStringLiteral("A"), "J", QStringLiteral("2026.03.31"));
    // A separate connection sees what is committed and not what is pending on db(), which is what
    // the counts below rely on.
    db::Database third = openAnother();
    // The table ends at 2, so the new row 5 shows that the number comes from the passed counter
    // and not from the table.
    qint32 n = 4;
    BefundDetail d{QStringLiteral("B1"), QStringLiteral("KH1"), QStringLiteral("4711"), QStringLiteral("0000"),
                   QStringLiteral("Analysenergebnisse_Weitere"), QStringLiteral("Anmerkung"), QString(), QStringLiteral("Wert"),
                   QStringLiteral("Kälteagglutinine positiv"), QStringLiteral("J"), QString(), QString(), QString()};
    int seen = -1;
    // The caller is in the middle of a read on its connection.
    db().forEachRow(QStringLiteral("SELECT LFDNR FROM LINDGAUBefundDetail ORDER BY LFDNR"), {}, [&](const QVariantList& v) {
        if (v.at(0).toInt() != 1) return;
        modLindgau4dll::InsertBefundDetail(d, n, db());
        // Runs while the read on db() is still open; finding the row here means it has already
        // been committed. Its empty WEREIN was stored as 0.
        seen = third.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE LFDNR = 5 AND WEREIN = '0'"))->toInt();
    });
    EXPECT_EQ(n, 5);
    EXPECT_EQ(seen, 1);
    // Inside the caller's unit of work the row is the unit's: on its connection, committed with it.
    db().transaction([&] {
        // The update makes the caller's transaction a writer before the insert. SQLite allows one
        // writer at a time, so a row sent over another connection would be blocked here.
        db().execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET DRUCK_J_N = 'N' WHERE LFDNR = 1"));
        modLindgau4dll::InsertBefundDetail(d, n, db());
        // On the server the uncommitted row 6 is invisible to the third connection, so seen drops
        // from 1 to 0. The count is left out for SQLite.
        if (isServer()) seen = third.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE LFDNR = 6"))->toInt();
    });
    if (isServer()) {
        EXPECT_EQ(seen, 0);
    }
    EXPECT_EQ(third.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE LFDNR = 6"))->toInt(), 1);
    // The exception after the insert undoes the unit of work and row 7 with it; a row committed on
    // its own connection would have survived.
    EXPECT_THROW(db().transaction([&] {
        modLindgau4dll::InsertBefundDetail(d, n, db());
        throw HemoraError(err::FileNotFound);
    }),
                 HemoraError);
    EXPECT_EQ(third.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundDetail WHERE LFDNR = 7"))->toInt(), 0);
    third.close();
}

TEST_P(Exchange, AnswerLookupsSkipNullAndTakeTheLastRow)
{
    const QString az = QStringLiteral("KH000001    0000AB12");
    // Without a matching row the answer is an empty string, not an error.
    EXPECT_EQ(modLindgau4dll::GetBGROK(QStringLiteral("CHK1"), az, db()), "");
    // Four rows for one id: WAIT, NEIN with trailing blanks, a NULL row, and JA under another AZ.
    // The expected answer is NEIN: it comes after WAIT, the NULL after it does not erase it, and
    // JA belongs to a different case although it was stored last.
    row("LINDGAUBefundKommunikation", {"BefundId", "AZ", "BGROK", "ANMerkung"}, {"CHK1", az, "WAIT", "erste"});
    row("LINDGAUBefundKommunikation", {"BefundId", "AZ", "BGROK", "ANMerkung"}, {"CHK1", az, "NEIN  ", "Archiv: 0 neg  "});
    row("LINDGAUBefundKommunikation", {"BefundId", "AZ", "BGROK", "ANMerkung"}, {"CHK1", az, QVariant(), QVariant()});
    row("LINDGAUBefundKommunikation", {"BefundId", "AZ", "BGROK", "ANMerkung"}, {"CHK1", "other", "JA", "x"});
    // Blanks after the id and the AZ are ignored in the search, and those after the stored answer
    // are removed from the result.
    EXPECT_EQ(modLindgau4dll::GetBGROK(QStringLiteral("CHK1 "), az + QStringLiteral("  "), db()), "NEIN");
    EXPECT_EQ(Lindgau::GetAnmerkung4Kommunikation(QStringLiteral("CHK1"), az, db()), "Archiv: 0 neg");
}

TEST_P(Exchange, ThePdfNameOfAFinding)
{
    settings::setText(QStringLiteral("REPORT_COPY"), QStringLiteral("C:\\befunde"));
    // The setting has no backslash at its end; the function adds one, then the prefix BGRBEF, the
    // id unchanged and the extension.
    EXPECT_EQ(modLindgau4dll::BefundDatei(QStringLiteral("4711000120260331101500WS7")), "C:\\befunde\\BGRBEF4711000120260331101500WS7.pdf");
}

HEMORA_DB_TEST_SUITE(Exchange);

}  // namespace
}  // namespace hemora::test
