// The supplier's messages and code mapping: the simple lookups, the product matching by
// characteristics, the delivery-note and acknowledgement readers against messages the supplier's
// side writes, the statement catalogue, the collections, and the queue of transfusion messages.
#include "RedlineMessages.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "data/LookupFixture.h"
#include "units/UnitsTables.h"
#include "units/cDBRedline.h"

#include <QTemporaryDir>

using namespace hemora;
namespace msg = hemora::test::redline;

namespace {

// Fixture for the TEST_P cases below. It adds the supplier's tables to the catalogue and offers
// helpers that write mapping rows, so each test states the rows its lookups depend on.
class Redline : public test::LookupTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        for (schema::Table& t : schema::redlineTables()) c.add(std::move(t));
    }
    // Writes one code row with a fixed user of 7. The local code is a QVariant so that a test can
    // pass an empty one and store NULL.
    void map(const char* table, const char* rkColumn, const char* hmrColumn, const QString& rk, const QVariant& hmr)
    {
        row(table, {QString::fromLatin1(rkColumn), QString::fromLatin1(hmrColumn), QStringLiteral("werein")}, {rk, hmr, QStringLiteral("7")});
    }
    // One row holds one characteristic, so a local product that needs two of them takes two calls
    // with the same pair of codes.
    void product(const QString& rk, const QString& hmr, const QVariant& characteristic)
    {
        row("RK2HMRProdukt", {QStringLiteral("RKProdukt"), QStringLiteral("HMRProdukt"), QStringLiteral("Characteristics")},
            {rk, hmr, characteristic});
    }
    // The mapping a delivery of msg::threeUnits() needs.
    void deliveryMapping()
    {
        map("RK2HMRBGR", "RKBGR", "HMRBGR", QStringLiteral("A"), QStringLiteral("A"));
        map("RK2HMRBGR", "RKBGR", "HMRBGR", QStringLiteral("0"), QStringLiteral("0"));
        map("RK2HMRBGR", "RKBGR", "HMRBGR", QStringLiteral("AB"), QStringLiteral("AB"));
        map("RK2HMRRHFaktor", "RKRHFak", "HMRRHFak", QStringLiteral("POS"), QStringLiteral("+"));
        map("RK2HMRRHFaktor", "RKRHFak", "HMRRHFak", QStringLiteral("NEG"), QStringLiteral("-"));
        // A unit with both characteristics gets EKBS, because EKBS has two rows and EK one, and
        // the row count must equal the number of names on the unit.
        product(QStringLiteral("EK-LD"), QStringLiteral("EKBS"), QStringLiteral("BESTRAHLT"));
        product(QStringLiteral("EK-LD"), QStringLiteral("EKBS"), QStringLiteral("LEUKODEPL"));
        product(QStringLiteral("EK-LD"), QStringLiteral("EK"), QStringLiteral("LEUKODEPL"));
        product(QStringLiteral("TK-AP"), QStringLiteral("TKA"), QStringLiteral("APHERESE"));
        // The FFP unit arrives without characteristics, so this row does not match it and the
        // delivery test expects NOFOUND for that unit.
        product(QStringLiteral("FFP"), QStringLiteral("GFP"), QStringLiteral("QUARANTAENE"));
    }
};

using Lookup = QString (cDBRedline::*)(const QString&, db::Database&);
// Ties a table and its two column names to the member that reads it. The member pointer lets one
// loop body check all five lookups against the same rules.
struct SimpleTable {
    const char* table;
    const char* rk;
    const char* hmr;
    Lookup lookup;
};

// The simple lookups share one contract: an unknown code gives NOFOUND, while a failure is thrown
// to the caller and not kept in the object.
TEST_P(Redline, SimpleLookupsTakeTheTrimmedCodeAsValueAndPassErrorsOn)
{
    // The names do not follow one pattern: GetHMRRHFormel reads RK2HMRPHAENOTYP through RKTyp and
    // HMRTyp, so each row spells them out.
    const SimpleTable tables[] = {{"RK2HMRAK", "RKAK", "HMRAK", &cDBRedline::GetHMRAK},
                                  {"RK2HMRBGR", "RKBGR", "HMRBGR", &cDBRedline::GetHMRBGR},
                                  {"RK2HMRKell", "RKKell", "HMRKell", &cDBRedline::GetHMRKell},
                                  {"RK2HMRPHAENOTYP", "RKTyp", "HMRTyp", &cDBRedline::GetHMRRHFormel},
                                  {"RK2HMRRHFaktor", "RKRHFak", "HMRRHFak", &cDBRedline::GetHMRRHFaktor}};
    for (const SimpleTable& t : tables) {
        // The same assertion lines run for five tables, so the trace is what tells which table
        // failed.
        SCOPED_TRACE(t.table);
        map(t.table, t.rk, t.hmr, QStringLiteral("X1"), QStringLiteral("L1"));
        map(t.table, t.rk, t.hmr, QStringLiteral("DUP"), QStringLiteral("D1"));
        map(t.table, t.rk, t.hmr, QStringLiteral("DUP"), QStringLiteral("D2"));
        map(t.table, t.rk, t.hmr, QStringLiteral("NUL"), QVariant());
        map(t.table, t.rk, t.hmr, QStringLiteral("O'1"), QStringLiteral("Q1"));
        // A new object for each table, so the error check at the end of the pass speaks for this
        // table alone.
        cDBRedline r;
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("X1"), db()), "L1");
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("X1   "), db()), "L1");
        // Blanks are cut on the right side only. With leading blanks the text is a different code.
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("  X1"), db()), "NOFOUND");
        // Case counts here, unlike in GetHMRProdukt, where "low" finds the rows of LOW.
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("x1"), db()), "NOFOUND");
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("NONE"), db()), "NOFOUND");
        // A quote in the code is a value, never statement text.
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("O'1"), db()), "Q1");
        // Pasted into the statement, this text would make the condition true for every row and
        // bring back some local code. NOFOUND shows that it was compared as a whole.
        EXPECT_EQ((r.*t.lookup)(QStringLiteral("X1' OR '1'='1"), db()), "NOFOUND");
        // Two rows of one code: the row read last (their order is the server's).
        const QString dup = (r.*t.lookup)(QStringLiteral("DUP"), db());
        EXPECT_TRUE(dup == QLatin1String("D1") || dup == QLatin1String("D2")) << dup.toStdString();
        try {
            (r.*t.lookup)(QStringLiteral("NUL"), db());
            ADD_FAILURE() << "a NULL local code must reach the caller";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::InvalidUseOfNull);
        }
        // The thrown NULL error leaves no trace in the object, so a caller of these lookups must
        // catch it and cannot rely on IsError.
        EXPECT_FALSE(r.IsError());
    }
}

// Candidates are tried in order of local product. One matches when its row count equals the number
// of names and each of its rows finds a name. The reverse is not checked, so a name may stay
// without a row.
TEST_P(Redline, ProductMatchesTheCandidateWhoseRowsNameExactlyTheUnitsCharacteristics)
{
    // The rows go in as b, then a, while the unit names A, then B: neither the order nor the case
    // may affect the match.
    product(QStringLiteral("EK"), QStringLiteral("EK2"), QStringLiteral("b"));
    product(QStringLiteral("EK"), QStringLiteral("EK2"), QStringLiteral("a"));
    // Two equal rows count as two. With the names A and B the counts agree and both rows find A,
    // so AA1 matches although B has no row.
    product(QStringLiteral("AA"), QStringLiteral("AA1"), QStringLiteral("A"));
    product(QStringLiteral("AA"), QStringLiteral("AA1"), QStringLiteral("A"));
    product(QStringLiteral("ABC"), QStringLiteral("P3"), QStringLiteral("A"));
    product(QStringLiteral("ABC"), QStringLiteral("P3"), QStringLiteral("B"));
    product(QStringLiteral("ABC"), QStringLiteral("P3"), QStringLiteral("C"));
    // Two candidates that both match: the first by local product.
    product(QStringLiteral("TWO"), QStringLiteral("ZZ"), QStringLiteral("X"));
    // MM is inserted after ZZ and still wins, which rules out insertion order as the deciding
    // rule.
    product(QStringLiteral("TWO"), QStringLiteral("MM"), QStringLiteral("X"));
    // A first candidate rejected by count, then one that matches.
    product(QStringLiteral("SEC"), QStringLiteral("A1"), QStringLiteral("X"));
    // For the single name x, A1 is dropped with two rows against one name. The search must then go
    // on to B1, whose one row matches.
    product(QStringLiteral("SEC"), QStringLiteral("A1"), QStringLiteral("Y"));
    product(QStringLiteral("SEC"), QStringLiteral("B1"), QStringLiteral("X"));
    product(QStringLiteral("LOW"), QStringLiteral("L1"), QStringLiteral("K"));

    struct Case {
        const char* code;
        QStringList names;
        const char* expected;
    };
    const Case cases[] = {
        {"EK", {"A", "B"}, "EK2"},              // rows b and a against A and B: case is ignored
        {"EK", {"A"}, "NOFOUND"},               // counts differ
        {"EK", {"A", "C"}, "NOFOUND"},          // the row b finds no name
        {"AA", {"A", "B"}, "AA1"},              // rows A and A: each finds a name, counts agree
        {"ABC", {"A", "B"}, "NOFOUND"},         // three rows, two names
        {"ABC", {"c", "a", "b"}, "P3"},
        {"TWO", {"X"}, "MM"},
        {"SEC", {"x"}, "B1"},
        {"low  ", {"k"}, "L1"},                 // lower case and trailing blanks
        {"EK", {}, "NOFOUND"},                  // a unit without characteristics matches nothing
        {"NONE", {"A"}, "NOFOUND"},
    };
    // One object serves all cases, so a result or count left over from one call would show up in
    // the next.
    cDBRedline r;
    for (const Case& c : cases) {
        EXPECT_EQ(r.GetHMRProdukt(QString::fromLatin1(c.code), c.names, db()), QString::fromLatin1(c.expected)) << c.code;
        // NOFOUND is a regular answer here and must not set the error state.
        EXPECT_FALSE(r.IsError()) << c.code;
    }
}

// GetHMRProdukt catches its own errors and answers NOFOUND, the same text as for an unknown
// product. Only IsError tells the two apart, so it has to be asked right after the call.
TEST_P(Redline, ProductErrorIsRecordedUntilTheNextSuccess)
{
    // The NULL characteristic is what makes the lookup of BAD fail.
    product(QStringLiteral("BAD"), QStringLiteral("B1"), QVariant());
    product(QStringLiteral("OK"), QStringLiteral("O1"), QStringLiteral("X"));
    cDBRedline r;
    EXPECT_EQ(r.GetHMRProdukt(QStringLiteral("BAD"), {QStringLiteral("X")}, db()), "NOFOUND");
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(r.ErrorText().isEmpty());
    // Other members leave the error state as it is.
    EXPECT_EQ(r.GetHMRBGR(QStringLiteral("A"), db()), "NOFOUND");
    EXPECT_TRUE(r.IsError());
    // A success that finds nothing is a success too.
    EXPECT_EQ(r.GetHMRProdukt(QStringLiteral("OK"), {QStringLiteral("Y")}, db()), "NOFOUND");
    EXPECT_FALSE(r.IsError());
    // A database failure (the table gone) is recorded the same way.
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE RK2HMRProdukt"));
    EXPECT_EQ(r.GetHMRProdukt(QStringLiteral("OK"), {QStringLiteral("X")}, db()), "NOFOUND");
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(r.ErrorText().isEmpty());
}

// Follows a whole message from the XML through the product matching to the boxes, one box per unit
// in message order.
TEST_P(Redline, DeliveryNoteFromTheSupplierShowsEveryMappedUnit)
{
    deliveryMapping();
    cDBRedline r;
    EXPECT_TRUE(r.ReadXMLKons(msg::deliveryNote(msg::threeUnits()), db()));
    // Each prompt joins product code, unit number, local product and the characteristics, each of
    // these followed by " / ". Codes appear as sent: "tk-ap" and "apherese" stay in lower case
    // although they matched TK-AP and APHERESE.
    EXPECT_EQ(platform::script::shownPrompts(),
              (QStringList{QStringLiteral("EK-LD - DE0001234567 - EKBS--- --- LEUKODEPL / BESTRAHLT / "),
                           QStringLiteral("tk-ap - DE0001234568 - TKA--- --- apherese / "),
                           QStringLiteral("FFP - DE0001234569 - NOFOUND--- --- ")}));
    for (const auto& shown : platform::script::shown()) EXPECT_EQ(shown.buttons, platform::vbOKOnly);
    EXPECT_FALSE(r.IsError());
}

TEST_P(Redline, MalformedDeliveryNotesShowNothing)
{
    // The mapping is complete, so a failure below comes from the text and not from a code that
    // cannot be found.
    deliveryMapping();
    cDBRedline r;
    // Text that does not parse: False, no box.
    for (const QString& text : {QString(), QStringLiteral("kein XML"), QStringLiteral("<RedlineMessage><DeliveryNote>"),
                                msg::deliveryNote(msg::threeUnits()).left(300)}) {
        EXPECT_FALSE(r.ReadXMLKons(text, db())) << text.toStdString();
        EXPECT_TRUE(platform::script::shown().isEmpty());
    }
    // A well-formed message without delivered items: True, nothing to show.
    EXPECT_TRUE(r.ReadXMLKons(QStringLiteral("<a><RedlineMessage/></a>"), db()));
    EXPECT_TRUE(platform::script::shown().isEmpty());

    // The last unit lacks one of its seven children: the error reaches the caller before any box.
    const char* const children[] = {"ProductCode", "ExpiryTime", "BloodGroup", "Crossed", "Comment", "BCId", "Rhesus", "Name"};
    for (const char* child : children) {
        QString text = msg::deliveryNote(msg::threeUnits());
        const QString open = QLatin1Char('<') + QString::fromLatin1(child) + QLatin1Char('>');
        const QString close = QStringLiteral("</") + QString::fromLatin1(child) + QLatin1Char('>');
        // The last occurrence is cut, so the units before it are still complete. That no box
        // appears then proves that the units are read before the first one is shown.
        const qsizetype from = text.lastIndexOf(open);
        // The length runs from the start of the opening tag to the end of the closing tag. With
        // the tags at 100 and 115 and a closing tag of 9 characters, 24 characters go.
        text.remove(from, text.indexOf(close, from) + close.size() - from);
        try {
            r.ReadXMLKons(text, db());
            ADD_FAILURE() << child << " missing must reach the caller";
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::ObjectNotSet) << child;
        }
        EXPECT_TRUE(platform::script::shown().isEmpty()) << child;
    }
    // A mapping row without local code: the error reaches the caller, nothing shown.
    db().execute(QStringLiteral("UPDATE RK2HMRRHFaktor SET HMRRHFak = NULL WHERE RKRHFak = 'NEG'"));
    // The lookup of the rhesus factor throws on the NULL local code, and ReadXMLKons lets that
    // error through instead of returning False.
    EXPECT_THROW(r.ReadXMLKons(msg::deliveryNote(msg::threeUnits()), db()), HemoraError);
    EXPECT_TRUE(platform::script::shown().isEmpty());
}

// An entity declared in the document type must stay without effect: its target is not read, and
// the rest of the message is still handled.
TEST_P(Redline, DocumentTypeNeverFetchesNorExpandsAnExternalEntity)
{
    deliveryMapping();
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    // A marker that occurs nowhere else in the message, so finding it in a prompt would prove that
    // the file was read.
    secret.write("GEHEIM");
    secret.close();
    // One target is a file that exists and can be read, the other a loopback address, so the test
    // does not leave the machine.
    for (const QString& system : {QStringLiteral("file://") + secret.fileName(),
                                  QStringLiteral("http://127.0.0.1:9/x")}) {
        std::vector<msg::Unit> units = msg::threeUnits();
        // One unit gives one box, which lets the prompt be compared as a whole.
        units.resize(1);
        // The placeholder is swapped for the entity reference after the message is built, so the
        // ampersand reaches the parser as written, whatever the builder does with special
        // characters.
        units[0].comment = QStringLiteral("@X@");
        units[0].unitNumber = QStringLiteral("@X@");
        QString text = msg::deliveryNote(units);
        text.replace(QStringLiteral("@X@"), QStringLiteral("&ext;"));
        // The declaration has to stand before the root element, so it is put directly in front of
        // the opening tag.
        text.replace(QStringLiteral("<RedlineMessage>"),
                     QStringLiteral("<!DOCTYPE RedlineMessage [<!ENTITY ext SYSTEM \"%1\">]>\n<RedlineMessage>").arg(system));
        cDBRedline r;
        // The loop runs twice, and the box of the first pass would spoil the count of the second.
        platform::script::clearShown();
        EXPECT_TRUE(r.ReadXMLKons(text, db()));
        // ASSERT and not EXPECT, because first() on an empty list is not allowed.
        ASSERT_EQ(platform::script::shownPrompts().size(), 1);
        // The reference leaves an empty unit number, seen as two blanks between the dashes. The
        // product is still matched from the rest of the unit.
        EXPECT_EQ(platform::script::shownPrompts().first(), "EK-LD -  - EKBS--- --- LEUKODEPL / BESTRAHLT / ");
        EXPECT_FALSE(platform::script::shownPrompts().first().contains(QStringLiteral("GEHEIM")));
    }
}

// ReadXMLACK shows the six values in one box and returns the action code as a number. Unlike
// ReadXMLKons, it throws on text that does not parse.
TEST_P(Redline, AcknowledgementShowsItsValuesAndReturnsTheActionCode)
{
    cDBRedline r;
    const msg::Acknowledgement ack{QStringLiteral("1"),     QStringLiteral("E17"), QStringLiteral("Konserve unbekannt"),
                                   QStringLiteral("Nummer"), QStringLiteral("3"),   QStringLiteral("erneut senden")};
    EXPECT_EQ(r.ReadXMLACK(msg::acknowledgement(ack)), 3.0);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("1 - E17 - Konserve unbekannt - Nummer - 3 - erneut senden")});
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbOKOnly);
    platform::script::clearShown();

    msg::Acknowledgement fraction = ack;
    fraction.actionCode = QStringLiteral("2.5");
    // The fraction is kept: 2.5 must not be cut or rounded to a whole number.
    EXPECT_EQ(r.ReadXMLACK(msg::acknowledgement(fraction)), 2.5);
    platform::script::clearShown();

    // An action code that is no number, a missing element, text that does not parse: raised, nothing shown.
    msg::Acknowledgement empty = ack;
    empty.actionCode.clear();
    msg::Acknowledgement word = ack;
    word.actionCode = QStringLiteral("drei");
    QString missing = msg::acknowledgement(ack);
    // The line must equal the builder's output, with its indent and line break. If that layout
    // changes, nothing is removed, the call succeeds and this case reports a failure.
    missing.remove(QStringLiteral("    <ErrorCodeMeaning>Nummer</ErrorCodeMeaning>\n"));
    struct Case {
        QString text;
        long number;
    };
    // Text that does not parse gives the same number as an action code that is no number. A
    // message that parses but lacks an element gives ObjectNotSet.
    for (const Case& c : {Case{msg::acknowledgement(empty), err::TypeMismatch}, Case{msg::acknowledgement(word), err::TypeMismatch},
                          Case{missing, err::ObjectNotSet}, Case{QStringLiteral("<<<"), err::TypeMismatch},
                          Case{QStringLiteral("<RedlineMessage/>"), err::ObjectNotSet}}) {
        try {
            r.ReadXMLACK(c.text);
            ADD_FAILURE() << c.text.toStdString();
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), c.number) << c.text.toStdString();
        }
        // The number is converted before the box appears, so a failed message leaves the screen
        // empty.
        EXPECT_TRUE(platform::script::shown().isEmpty());
    }
}

TEST_P(Redline, QueueRowAsWrittenAtAFixedMoment)
{
    // The key and NEUDATUM contain the time down to the second, so exact values can be compared
    // only with the clock held still.
    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(9, 5, 7)); });
    cDBRedline r;
    r.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("EK"), QStringLiteral("K100"), QStringLiteral("12"), db());
    EXPECT_FALSE(r.IsError());
    db::Recordset rs = db().query(cDBHemoraGetSQLString().GetSQLString(QStringLiteral("redlinetrm_all")));
    ASSERT_EQ(rs.RecordCount(), 1);
    // The key is patient, admission, product, unit number and time without separators: P1, 0002,
    // EK, K100 and 20260331090507.
    EXPECT_EQ(rs.text(QStringLiteral("PKInt")), "P10002EKK10020260331090507");
    EXPECT_EQ(rs.text(QStringLiteral("PNR")), "P1");
    EXPECT_EQ(rs.text(QStringLiteral("AUFNAHME")), "0002");
    EXPECT_EQ(rs.text(QStringLiteral("BART")), "EK");
    EXPECT_EQ(rs.text(QStringLiteral("KNR")), "K100");
    EXPECT_EQ(rs.text(QStringLiteral("STATUS")), "NEU");
    EXPECT_EQ(rs.text(QStringLiteral("NEUDATUM")), "20260331090507");
    // SENDEDATUM starts as an empty string and not as NULL, so a query for unsent rows by IS NULL
    // would miss this one.
    EXPECT_FALSE(rs.isNull(QStringLiteral("SENDEDATUM")));
    EXPECT_EQ(rs.text(QStringLiteral("SENDEDATUM")), "");
    // The user code is passed as the text "12" and stored as a number.
    EXPECT_EQ(rs.field(QStringLiteral("NEUWEREIN")).toInt(), 12);
    EXPECT_EQ(rs.field(QStringLiteral("SENDEWEREIN")).toInt(), 0);
    EXPECT_EQ(rs.field(QStringLiteral("AKTIV")).toInt(), -1);

    // The same unit again within the second: refused by the key, recorded only, nothing shown and
    // no error window (the insert does not go through the statement executor and is not retried).
    r.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("EK"), QStringLiteral("K100"), QStringLiteral("12"), db());
    EXPECT_TRUE(r.IsError());
    EXPECT_FALSE(r.ErrorText().isEmpty());
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(count(QStringLiteral("REDLINETRM")), 1);
    // Kept to show below that a later success leaves even the text of the error unchanged.
    const QString failure = r.ErrorText();

    // A later success leaves the error state as it was.
    clock::setForTest([] { return QDateTime(QDate(2026, 3, 31), QTime(9, 5, 8)); });
    // One second later the key ends in 08 instead of 07, so the same unit is accepted as a second
    // row.
    r.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("EK"), QStringLiteral("K100"), QStringLiteral("12"), db());
    // This differs from GetHMRProdukt, where a success clears the error. After one refused insert
    // the object keeps reporting it, so IsError says nothing about the latest insert.
    EXPECT_TRUE(r.IsError());
    EXPECT_EQ(r.ErrorText(), failure);
    EXPECT_EQ(count(QStringLiteral("REDLINETRM"), QStringLiteral("PKInt = ?"), {QStringLiteral("P10002EKK10020260331090508")}), 1);

    // A value is a value: a quote goes in as written.
    cDBRedline quoted;
    quoted.InsertRedlineTRM(QStringLiteral("P'2"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("K'); DROP TABLE x;--"),
                            QStringLiteral("3"), db());
    EXPECT_FALSE(quoted.IsError());
    EXPECT_EQ(count(QStringLiteral("REDLINETRM"), QStringLiteral("PNR = ?"), {QStringLiteral("P'2")}), 1);

    // A user code that is no number fails while the row is formed: that goes to the caller.
    EXPECT_THROW(quoted.InsertRedlineTRM(QStringLiteral("P3"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("K1"),
                                         QStringLiteral("abc"), db()),
                 HemoraError);
}

TEST_P(Redline, QueueFromTwoWorkstationsInOneSecondKeepsOneRow)
{
    // A second connection to the same database stands for the other workstation, so the table's
    // key has to stop the duplicate and not anything held in one object.
    db::Database other = openAnother();
    cDBRedline first, second;
    first.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("12"), db());
    // The user code is not part of the key, so users 12 and 13 form the same key within one
    // second.
    second.InsertRedlineTRM(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("13"), other);
    EXPECT_FALSE(first.IsError());
    EXPECT_TRUE(second.IsError());
    EXPECT_EQ(count(QStringLiteral("REDLINETRM")), 1);
    // The first row stays as it was, with user 12. The refused insert does not overwrite it.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NEUWEREIN FROM REDLINETRM"))->toInt(), 12);
}

// GoogleTest runs TEST_P cases only when the suite is instantiated. The plain tests below need no
// database and stand outside it.
HEMORA_DB_TEST_SUITE(Redline);

TEST(RedlineCatalogue, KeysWithoutRegardToCase)
{
    const cDBHemoraGetSQLString c;
    const char* const keys[] = {"RK2HMRAK_ALL",  "RK2HMRBGR_ALL",         "RK2HMRKELL_ALL", "RK2HMRPHAENOTYP_ALL", "RK2HMRPRODUKT_ALL",
                                "RK2HMRRHFAKTOR_ALL", "RKCHARACTERISTICS_ALL", "RKPRODUKTE_ALL", "REDLINETRM_ALL", "REDLINETRM_INSERT"};
    for (const char* key : keys) {
        const QString text = c.GetSQLString(QString::fromLatin1(key));
        EXPECT_NE(text, "NOSTRING") << key;
        // The closing blank lets a caller append a condition or a value list without two words
        // running together.
        EXPECT_TRUE(text.endsWith(QLatin1Char(' '))) << key;
        EXPECT_EQ(c.GetSQLString(QString::fromLatin1(key).toLower()), text) << key;
    }
    EXPECT_EQ(c.GetSQLString(QStringLiteral("rk2hmrbgr_all")), "select HMRBGR, RKBGR, BEST, LIEF, werein from RK2HMRBGR ");
    // The bare table name is not a key: the suffix belongs to it.
    EXPECT_EQ(c.GetSQLString(QStringLiteral("RK2HMRBGR")), "NOSTRING");
    EXPECT_EQ(c.GetSQLString(QString()), "NOSTRING");
    // The column list fixes the order in which the values must be appended. A change here has to
    // be matched where the row is formed.
    EXPECT_EQ(c.GetSQLString(QStringLiteral("REDLINETRM_INSERT")),
              "INSERT INTO REDLINETRM (PKInt,PNR,AUFNAHME,BART,KNR,STATUS,NEUDATUM,SENDEDATUM,NEUWEREIN,SENDEWEREIN,AKTIV) VALUES ");
    // Unknown and empty keys were asked for above, yet no error is recorded: NOSTRING is the sole
    // sign a caller gets.
    EXPECT_FALSE(c.IsError());
    EXPECT_TRUE(c.ErrorText().isEmpty());
}

TEST(RedlineCollections, KeysPositionsDuplicatesAndRemoval)
{
    cRK2HMRKonss units;
    cRK2HMRKons a, b, c;
    a.RKKonsNr = QStringLiteral("A");
    b.RKKonsNr = QStringLiteral("B");
    c.RKKonsNr = QStringLiteral("C");
    units.Add(a, QStringLiteral("ka"));
    // A unit may be added without a key and can then be reached by position only.
    units.Add(b);
    units.Add(c, QStringLiteral("kc"));
    EXPECT_EQ(units.Count(), 3);
    // Positions count from 1, so 2 is B, while 0 and 4 throw below.
    EXPECT_EQ(units.Item(2)->RKKonsNr, "B");
    EXPECT_EQ(units.Item(QStringLiteral("kc"))->RKKonsNr, "C");
    try {
        units.Add(b, QStringLiteral("ka"));
        ADD_FAILURE() << "a key held already";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), err::KeyAlreadyAssociated);
    }
    // The refused add must leave the collection unchanged.
    EXPECT_EQ(units.Count(), 3);
    EXPECT_THROW(units.Item(4), HemoraError);
    EXPECT_THROW(units.Item(0), HemoraError);
    EXPECT_THROW(units.Item(QStringLiteral("kb")), HemoraError);
    units.Remove(QStringLiteral("ka"));
    // Positions close up after a removal. With A gone, B is 1 and C is 2, so this removes C and
    // leaves B.
    units.Remove(2);
    QStringList order;
    for (const cRK2HMRKons& k : units) order << k.RKKonsNr;
    EXPECT_EQ(order, QStringList{QStringLiteral("B")});

    // Each unit owns its own list of characteristics.
    cRK2HMRKons x, y;
    x.RKCharackteristics->Add(cRKKonsCharacteristic{QStringLiteral("A")});
    EXPECT_EQ(x.RKCharackteristics->Count(), 1);
    EXPECT_EQ(y.RKCharackteristics->Count(), 0);
    // Copying a unit copies the list behind the pointer too. With a shared list, the B added to
    // the copy would also appear in x.
    cRK2HMRKons copy = x;
    copy.RKCharackteristics->Add(cRKKonsCharacteristic{QStringLiteral("B")});
    EXPECT_EQ(x.RKCharackteristics->Count(), 1);
    EXPECT_EQ(copy.RKCharackteristics->Count(), 2);
    cRK2HMRProdukts products;
    products.Add(cRK2HMRProdukt{QStringLiteral("X"), QStringLiteral("7"), {}, {}, QStringLiteral("EK"), QStringLiteral("EK1")}, QStringLiteral("EK1"));
    // Keys of a collection ignore case: the product added under EK1 is found as ek1.
    EXPECT_EQ(products.Item(QStringLiteral("ek1"))->Characteristics, "X");
}

}  // namespace
