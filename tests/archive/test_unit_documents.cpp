// The unit documents handed to the association's archive: the running number both tables share,
// the transfusion report's row and its print, the words of the archive's status codes and the
// display name of a user.
#include "support/Released.h"
#include "UnitDocsFixture.h"
#include "archive/Lindgau_kreuztest.h"
#include "archive/Lindgau_storno.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "core/Clock.h"
#include "data/ArchiveDocumentFile.h"
#include "data/RequestIds.h"

#include <QDir>
#include <QSet>
#include <thread>

namespace hemora::test {
namespace {

using Lindgau::UnitDocument;

// Shared base of the cases here. Both unit tables carry LFDNR as second column, and the insert
// helpers work the number out themselves, so a value list leaves it out.
struct UnitDocuments : UnitDocsTest {
    // Values of every column but LFDNR: "v" and the column's number; the id first.
    static QStringList values(int n, const QString& id)
    {
        // The list holds n entries and its labels follow the column numbers: for n = 33 it is the
        // id, then v3 to v34. Column c, from 3 on, therefore sits at index c - 2.
        QStringList v{id};
        for (int c = 3; c <= n + 1; ++c) v << QStringLiteral("v%1").arg(c);
        return v;
    }
};

// A unit document reaches the archive ("OPEN") only from a release step: the database refuses the
// row under any other road, in any spelling; opening it again ("NOSEND") is never guarded.
TEST_P(UnitDocuments, AnOpenRowGoesInOnlyUnderTheReleaseGrant)
{
    for (const char* table : {"LINDGAUKonserveVerab", "LINDGAUKreuztest"}) {
        SCOPED_TRACE(table);
        const QString t = QString::fromLatin1(table);
        try {
            db().transaction([&] {
                // The leading blank is deliberate: the guard has to recognise the status in this
                // spelling too, not just the bare word.
                db().execute(QStringLiteral("INSERT INTO %1 (BEFUNDID, LFDNR, SENDESTATUS) VALUES ('X1', 1, ' OPEN')").arg(t));
            });
            ADD_FAILURE() << "an OPEN row without the release's grant went in";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::UngrantedWrite) << e.description().toStdString();
        }
        // The refusal has to undo the whole transaction, so no row may be left behind.
        EXPECT_EQ(count(t), 0);
        // From a release step it goes in; it is opened again without a grant.
        const bool transfusion = t == QLatin1String("LINDGAUKonserveVerab");
        // The insert first puts a placeholder such as v9 into SENDESTATUS; the update then turns
        // the row to OPEN inside the same transaction and the same release step.
        released([&](const Released& r) {
            db().transaction([&] {
                if (transfusion) Lindgau::InsertKonsVerab(r, values(33, QStringLiteral("X2")), db());
                else Lindgau::InsertKreuztest(r, values(31, QStringLiteral("X2")), db());
                db().execute(QStringLiteral("UPDATE %1 SET SENDESTATUS = 'OPEN' WHERE BEFUNDID = 'X2'").arg(t));
            });
        });
        // Runs outside any release step on purpose: leaving OPEN for NOSEND must work without one.
        db().transaction([&] { db().execute(QStringLiteral("UPDATE %1 SET SENDESTATUS = 'NOSEND' WHERE BEFUNDID = 'X2'").arg(t)); });
        EXPECT_EQ(count(t, QStringLiteral("SENDESTATUS = 'NOSEND'")), 1);
    }
    // A finding's header alike, opened only by its release for its own id.
    const QString header = QStringLiteral("LINDGAUBefundHeader");
    // Rows in WAIT need no release, so both headers can be laid down plainly. H2 is there to be
    // the row that no grant ever names.
    db().transaction([&] {
        db().execute(QStringLiteral("INSERT INTO LINDGAUBefundHeader (BEFUNDID, LFDNR, SENDESTATUS) VALUES ('H1', 1, 'WAIT'), ('H2', 1, 'WAIT')"));
    });
    // Tries to open headers and gives back the error number, or 0 when the transaction went
    // through. Without a release it tries H1 alone. With one it grants H1, opens it, then also
    // tries H2, which the grant does not cover. The 0L keeps both returns of one type, as the
    // lambda's deduced result demands.
    const auto open = [&](const Released* r) {
        try {
            db().transaction([&] {
                if (r) r->grant(db(), header, {QStringLiteral("H1")});
                db().execute(QStringLiteral("UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'OPEN' WHERE BEFUNDID = 'H1'"));
                if (r) db().execute(QStringLiteral("UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'OPEN' WHERE BEFUNDID = 'H2'"));
            });
        } catch (const HemoraError& e) {
            return e.number();
        }
        return 0L;
    };
    EXPECT_EQ(open(nullptr), err::UngrantedWrite);
    // H1 is granted here, so the refusal comes from H2. The count of 0 that follows shows that
    // H1's update was rolled back along with it.
    released([&](const Released& r) { EXPECT_EQ(open(&r), err::UngrantedWrite); });
    EXPECT_EQ(count(header, QStringLiteral("SENDESTATUS = 'OPEN'")), 0);
    // The counterpart: the same grant with H1 alone succeeds, and H2 stays in WAIT.
    released([&](const Released& r) {
        db().transaction([&] {
            r.grant(db(), header, {QStringLiteral("H1")});
            db().execute(QStringLiteral("UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'OPEN' WHERE BEFUNDID = 'H1'"));
        });
    });
    EXPECT_EQ(count(header, QStringLiteral("SENDESTATUS = 'OPEN'")), 1);
}

TEST_P(UnitDocuments, BothTablesNumberTheirRowsByTheTrimmedDocumentId)
{
    // The two tables differ in width, so the number of values and the place of the remark are kept
    // per table. A new column before ANM shifts both figures.
    const struct {
        UnitDocument kind;
        const char* table;
        int values;
        const char* anm;  // the remark's column, counted with LFDNR
        int anmColumn;
    } tables[] = {{UnitDocument::Transfusion, "LINDGAUKonserveVerab", 33, "ANM", 32},
                  {UnitDocument::Crossmatch, "LINDGAUKreuztest", 31, "ANM", 30}};
    for (const auto& t : tables) {
        const auto insert = [&](const char* id, const QString& anm = QString()) {
            QStringList v = values(t.values, QString::fromLatin1(id));
            // A null string means "keep the placeholder", while an empty one would be stored.
            // Column 32 lands at index 30, which held v32.
            if (!anm.isNull()) v[t.anmColumn - 2] = anm;
            if (t.kind == UnitDocument::Transfusion)
                hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKonsVerab(rel, v, db()); });
            else
                hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKreuztest(rel, v, db()); });
        };
        // The order of these four inserts sets the expected numbers: ID1 gets 1, then 2, the
        // blank-ended ID1 continues with 3, and ID2 starts again at 1.
        insert("ID1", QStringLiteral("Bemerkung  "));
        insert("ID1");
        insert("ID1 ");  // stored with a trailing blank, counted with the trimmed id
        insert("ID2");
        const QString table = QString::fromLatin1(t.table);
        EXPECT_EQ(column(QStringLiteral("SELECT BEFUNDID, LFDNR FROM %1 ORDER BY LFDNR, BEFUNDID").arg(table)),
                  (QStringList{"ID1|1", "ID2|1", "ID1|2", "ID1 |3"}))
            << t.table;
        // Trimming applies to the id when counting, not to the remark: its two trailing blanks
        // must survive storage.
        EXPECT_EQ(column(QStringLiteral("SELECT ANM FROM %1 WHERE LFDNR = 1 AND BEFUNDID = 'ID1'").arg(table)),
                  QStringList{"Bemerkung  "});
        // Three rows share the trimmed id by now, so the next number is 4, even when asked with
        // two trailing blanks.
        EXPECT_EQ(Lindgau::NextLfdNr4Dokument(t.kind, QStringLiteral("ID1  "), db()), 4);
        // A list one value short must be refused, since every later value would otherwise slide
        // into the wrong column.
        EXPECT_THROW(Lindgau::InsertUnitDocument(t.kind, values(t.values - 1, QStringLiteral("ID3")), db()), HemoraError);
    }
}

TEST_P(UnitDocuments, TheTransfusionReportStoresItsValuesInColumnOrder)
{
    hemora::test::released([&](const hemora::Released& rel) { Lindgau::InsertKonsVerab(rel, values(33, QStringLiteral("ID1")), db()); });
    // The table's columns in their order, counted from 1, so that columns.at(c - 1) is the column
    // expected to hold the placeholder v and c. KH, the third, must hold v3. The last one gets no
    // value from the insert.
    const QStringList columns{"BEFUNDID", "LFDNR", "KH", "PNR", "AUFNAHME", "VALIDSTATUS", "HMRSTATUS", "HMRSTATUSWANN",
                              "SENDESTATUS", "BEGINNWANNEIN", "ENDEWANNEIN", "ERRORTEXT", "ERRORNR", "WANNEIN", "VALIDWER",
                              "VALIDNAME", "XMLVERSION", "HEMORAVERSION", "NAME", "VORNAME", "GEBDAT", "GESCHLECHT", "PID",
                              "AZ", "STATION", "BART", "KNR", "KTERGEBNIS", "VERABDATUM", "KOMPLIKATIONEN", "BEFUNDDATEI",
                              "ANM", "ANMINT", "SVNR", "PORTWERKDOKID"};
    const db::Recordset rs = db().query(QStringLiteral("SELECT * FROM LINDGAUKonserveVerab"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.text(QStringLiteral("BEFUNDID")), "ID1");
    EXPECT_EQ(rs.field(QStringLiteral("LFDNR")).toInt(), 1);
    for (int c = 3; c <= 34; ++c) EXPECT_EQ(rs.text(columns.at(c - 1)), QStringLiteral("v%1").arg(c)) << columns.at(c - 1).toStdString();
    EXPECT_TRUE(rs.isNull(QStringLiteral("PORTWERKDOKID")));  // the archive side's
}

struct KonsVerabPrint : UnitDocuments {
    void SetUp() override
    {
        // A skip raised in the base SetUp merely returns from that function, so it has to be asked
        // for here before rows are written.
        UnitDocuments::SetUp();
        if (IsSkipped()) return;
        // Patient P1's admission 0001 leads to ward ST1, and the ward to account K100. The second
        // account row, with a blank-ended ward and a null account, must not displace K100 in the
        // print.
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {"s1", "P1", "0001", "ST1", -1});
        row("konten", {"stat", "konto", "aktiv"}, {"ST1", "K100", -1});
        row("konten", {"stat", "konto", "aktiv"}, {"ST1 ", QVariant(), -1});
        row("blutart", {"blutart", "BEZEICHNUN", "aktiv"}, {"EK", "Erythrozytenkonzentrat", -1});
        // U1: crossmatched twice (the later result NEIN on the 30th); an empty and an inactive later row.
        crossmatch("U1", "JA", "2026.03.2808:00:00");
        crossmatch("U1", "NEIN", "2026.03.3009:00:00");
        crossmatch("U1", "", "2026.03.3110:00:00");
        crossmatch("U1", "OB", "2026.03.3111:00:00", 0);
        // The remark's key carries patient, unit and day, and the day is what ties a remark to a
        // crossmatch. With the result of the 30th chosen, the remark of the 28th drops out, as do
        // the empty and the inactive one, leaving one remark, printed without its trailing blanks.
        remark("U1", "P1U12026.03.2808", "vom 28.");
        remark("U1", "P1U12026.03.3009a", "Nachtrag 30.  ");
        remark("U1", "P1U12026.03.3009b", "");
        remark("U1", "P1U12026.03.3009c", "inaktiv", 0);
        // U2: no crossmatch, remarks of two days.
        remark("U2", "P1U22026.03.28", "erste");
        remark("U2", "P1U22026.03.29", "zweite");
        // U3: twelve remarks of its day.
        crossmatch("U3", "JA", "2026.03.3009:00:00");
        // Two more than the print takes. The counter is padded to two digits so that the keys sort
        // as text in the order of the numbers; unpadded, -10 would come before -2.
        for (int i = 1; i <= 12; ++i)
            remark("U3", QStringLiteral("P1U32026.03.30-%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(),
                   QStringLiteral("Zeile %1").arg(i).toLatin1().constData());
    }
    // The key is made of unit and stamp, so two results of one stamp would get the same key here;
    // the case of equal stamps writes its rows itself. An aktiv of -1 marks a live row, 0 an
    // inactive one.
    void crossmatch(const char* knr, const char* ok, const char* wannein, int aktiv = -1)
    {
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Wannein", "aktiv"},
            {QString::fromLatin1(knr) + QString::fromLatin1(wannein), "P1", "0001", knr, "EK", ok, wannein, aktiv});
    }
    void remark(const char* knr, const char* key, const char* anm, int aktiv = -1)
    {
        row("KT_BEF_A", {"Intktbefa", "pnr", "Aufnahme", "knr", "bart", "anm", "aktiv"}, {key, "P1", "0001", knr, "EK", anm, aktiv});
    }
    // The values are positional, so their order must match what fromValues expects. The
    // cancellation flag travels beside them and comes out as the last field of the printed line.
    Lindgau::KonsVerabDruck druck(const char* knr, short storno)
    {
        return Lindgau::KonsVerabDruck::fromValues({"P1", "0001", knr, "EK", "30.04.2026", "0 -", "Huber", "Eva", "1980.07.14",
                                                    "A +", "W", "30.03.2026", "Dr. Arzt", "JA", "gut vertragen", "\\\\srv\\KVBEF1.pdf",
                                                    "KH000001    0000AB12"},
                                                   storno);
    }
};

TEST_P(KonsVerabPrint, ThePrintGetsTheLatestCrossmatchItsDaysRemarksAndTheWardsAccount)
{
    // The expected line is head, crossmatch result, remarks, number of remarks, then tail,
    // crossmatch day, document id and cancellation flag. Blood product text, ward and account at
    // the end of head come from the tables, not from the values handed in.
    const QString head = QStringLiteral("%1|P1|EK|0001|30.04.2026|0 -|Huber|Eva|1980.07.14|A +|W|Erythrozytenkonzentrat|ST1|K100|");
    const QString tail = QStringLiteral("|\\\\srv\\KVBEF1.pdf|30.03.2026|Dr. Arzt|JA|gut vertragen|");
    QStringList twelve;
    // Ten lines of U3's twelve are expected, and the printed number is 10 as well, not 12.
    for (int i = 1; i <= 10; ++i) twelve << QStringLiteral("Zeile %1").arg(i);
    const struct {
        const char* knr;
        short storno;
        QString line;
    } cases[] = {
        {"U1", 0, head.arg("U1") + "UNVERTRÄGLICH|Nachtrag 30.|1" + tail + "2026.03.30|KH000001    0000AB12|0"},
        {"U1", -1, head.arg("U1") + "UNVERTRÄGLICH|Nachtrag 30.|1" + tail + "2026.03.30|KH000001    0000AB12|-1"},
        {"U2", 0, head.arg("U2") + "OHNE KREUZTEST|erste|zweite|2" + tail + "|KH000001    0000AB12|0"},
        {"U3", 0, head.arg("U3") + "VERTRÄGLICH|" + twelve.join(QLatin1Char('|')) + "|10" + tail + "2026.03.30|KH000001    0000AB12|0"},
    };
    for (const auto& c : cases) {
        // Each case expects exactly one line, so the output of the case before has to go first.
        clearPrinted();
        Lindgau::KonsVerabBefund(druck(c.knr, c.storno), db());
        EXPECT_EQ(printed(), QStringList{c.line}) << c.knr << " " << c.storno;
    }
    // Printing alone stores nothing; the report's row is a separate step.
    EXPECT_EQ(count(QStringLiteral("LINDGAUKonserveVerab")), 0);
}

// Two results of one stamp tell no order, whichever the engine returns first: the print names the
// most cautious, as the issue gate takes her word.
TEST_P(KonsVerabPrint, TwoResultsOfOneStampPrintTheMostCautious)
{
    // Both insertion orders are tried, so a print that simply took the first or the last row would
    // fail in one of the rounds.
    for (const char* first : {"JA", "NEIN"}) {
        SCOPED_TRACE(first);
        // Clears the round before; its rows would otherwise still stand and blur which result came
        // first.
        db().execute(QStringLiteral("DELETE FROM kr_anal WHERE knr = 'U4'"));
        for (const char* ok : {first, QByteArray(first) == "JA" ? "NEIN" : "JA"})
            row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Wannein", "aktiv"},
                {QStringLiteral("U4") + QString::fromLatin1(ok), "P1", "0001", "U4", "EK", ok, "2026.03.3009:00:00", -1});
        clearPrinted();
        Lindgau::KonsVerabBefund(druck("U4", 0), db());
        ASSERT_EQ(printed().size(), 1);
        EXPECT_TRUE(printed().front().contains(QStringLiteral("|UNVERTRÄGLICH|"))) << printed().front().toStdString();
    }
}

// Two workstations of one name record a unit of one admission at the same moment, each on its own
// connection: each document gets its own id, row and PDF, and no PDF is left under a name of its own.
TEST_P(UnitDocuments, TwoDocumentsOfOneAdmissionInOneSecondShareNoIdRowOrPdf)
{
    // With the clock held still, both workstations start from the same stamp and must collide. The
    // second id can then differ only because the claim moves on to another stamp, not because time
    // passed.
    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(10, 15, 0)); });
    QString ids[2];
    const auto workstation = [&](int i) {
        db::Database own = db::Database::open(dbArt(), dbName(), dbConnect());
        // The PDF is written before the id is known, under a provisional name, and its content
        // carries the workstation's number so that it can be recognised later.
        const QString made = provisionalDocumentFile(QStringLiteral("KVBEF"));
        QFile pdf(localPath(made));
        if (pdf.open(QIODevice::WriteOnly)) pdf.write(QByteArray("%PDF ") + QByteArray::number(i));
        pdf.close();
        test::withRelease([&](const Released& released) {
        // The claim gets the parts of the id, the provisional file, a way to name the final file
        // for an id, and the insert to run for the id it draws. Each thread writes its own slot of
        // ids, read only after the joins.
        ids[i] = claimDocumentId(released, own, QStringLiteral("LINDGAUKonserveVerab"), QStringLiteral("P10001"), QStringLiteral("WS7"), made,
                                 [](const QString& id) { return archiveDocumentFile(QStringLiteral("KVBEF"), id); },
                                 [&](const QString& id, const QString& file) {
                                     // Goes through the thread's own connection, so that the row
                                     // belongs to its claim. ANM repeats the PDF's content, which
                                     // lets row and file be compared at the end.
                                     own.execute(QStringLiteral("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, BEFUNDDATEI, ANM) "
                                                                "VALUES (?, 1, ?, ?)"),
                                                 {id, file, QStringLiteral("%PDF %1").arg(i)});
                                     // The other workstation draws while this row stands uncommitted.
                                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                                 });
        });
        own.close();
    };
    std::thread a(workstation, 0), b(workstation, 1);
    a.join();
    b.join();
    EXPECT_NE(ids[0], ids[1]);
    // Which thread wins is left to chance, so the ids are compared as a set. Each is P10001, the
    // stamp and WS7; the later claim shows second 01 instead of 00.
    EXPECT_EQ(QSet<QString>({ids[0], ids[1]}), QSet<QString>({"P1000120260331101500WS7", "P1000120260331101501WS7"}));
    const db::Recordset rs = db().query(QStringLiteral("SELECT BEFUNDID, BEFUNDDATEI, ANM FROM LINDGAUKonserveVerab ORDER BY BEFUNDID"));
    ASSERT_EQ(rs.RecordCount(), 2);
    for (const QVariantList& row : rs.rows()) {
        EXPECT_EQ(row.at(1).toString(), pdfName(vb::rtrim(row.at(0).toString())));
        QFile pdf(localPath(row.at(1).toString()));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << row.at(1).toString().toStdString();
        EXPECT_EQ(QString::fromLatin1(pdf.readAll()), vb::rtrim(row.at(2).toString())) << "each row names its own PDF";
    }
    // Exactly two files may remain: a third would be a provisional one left behind.
    EXPECT_EQ(QDir(copies_.path()).entryList(QDir::Files).size(), 2);
}

TEST_P(UnitDocuments, StatusWordsOfTheArchivesCodes)
{
    const std::pair<const char*, const char*> cases[] = {{"30", "FERTIG"}, {"33", "TEVA"},      {"34", "TVID"},
                                                         {"35 ", "VID"},   {"90", "STORNO"},    {"36", "Unbekannt"},
                                                         {"", "Unbekannt"}, {" 35", "Unbekannt"}, {"035", "Unbekannt"}};
    for (const auto& [code, word] : cases) {
        // A changeable copy, because the function trims its argument in place. Only trailing
        // blanks go: "35 " becomes "35" and is known, while " 35" and "035" stay as they are and
        // count as unknown, since codes are compared as text.
        QString c = QString::fromLatin1(code);
        EXPECT_EQ(Lindgau::StatusText4Code(c), QString::fromLatin1(word)) << code;
        EXPECT_EQ(c, vb::rtrim(QString::fromLatin1(code)));
    }
}

TEST_P(UnitDocuments, DisplayNameOfAUser)
{
    // Title, name and first name are trimmed singly, joined by one blank each, and the whole
    // trimmed again. User 12 thus gives "Dr. Huber", while the missing name of user 13 leaves two
    // blanks in "Prof.  Eva". An inactive user, an unknown code and an empty code give an empty
    // name.
    row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "aktiv"}, {12, " Huber ", QVariant(), "Dr. ", -1});
    row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "aktiv"}, {13, QVariant(), " Eva ", "Prof.", -1});
    row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "aktiv"}, {14, "Maier", "Max", QVariant(), 0});
    row("pcode", {"CODE", "NAME", "VORNAME", "TITEL", "aktiv"}, {15, "Maier", "Max", QVariant(), -1});
    const std::pair<const char*, const char*> cases[] = {
        {"12", "Dr. Huber"}, {" 12 ", "Dr. Huber"}, {"13", "Prof.  Eva"}, {"14", ""}, {"15", "Maier Max"}, {"16", ""}, {"", ""}};
    for (const auto& [code, name] : cases) EXPECT_EQ(Lindgau::GetUserName4Code(QString::fromLatin1(code)), QString::fromLatin1(name)) << code;
}

// A TEST_P case runs only once its suite is instantiated. KonsVerabPrint inherits the fixture but
// not the instantiation, so each suite needs a line of its own.
HEMORA_DB_TEST_SUITE(UnitDocuments);
HEMORA_DB_TEST_SUITE(KonsVerabPrint);

}  // namespace
}  // namespace hemora::test
