// The HL7 findings outbox: the rows of one hand-over as the hospital's HL7 side reads them.
#include "FindingsExportFixture.h"
#include "support/Released.h"

#include "core/Proc.h"

namespace hemora::test {
namespace {

const QString P = QStringLiteral("4711");

struct Hl7Outbox : FindingsExportTest {
    void SetUp() override
    {
        FindingsExportTest::SetUp();
        if (IsSkipped()) return;
        for (const char* k : {"BGR", "RH", "RHFORM", "KELL", "AK-S", "AK-I", "DC", "MC"})
            catalogRow(k, QStringLiteral("N-") + QString::fromLatin1(k));
    }
    void catalogRow(const char* kurz, const QString& nr, int aktiv = -1)
    {
        insert("hl7_anal_nr", {"kurzname", "INTHL7NR", "aktiv"}, {QString::fromLatin1(kurz), QStringLiteral(" ") + nr + QStringLiteral(" "), aktiv});
    }
    // A print line of job J1 as the findings print writes it (row keys in the print's order).
    void line(const QVariant& art, const QVariant& inhalt, const QVariant& anm = QVariant(), const QString& ws = QStringLiteral("PC07"))
    {
        static int n = 0;
        insert("befuakan", {"Intbakan", "Aufnahme", "Art", "Inhalt", "ANM", "JOBNR", "COMPNAME", "aktiv"},
               {QStringLiteral("0002 2024.03.0510:11:12%1").arg(++n, 5, 10, QLatin1Char('0')), QStringLiteral("0002"), art, inhalt,
                anm, QStringLiteral("J1"), ws, -1});
    }
    void handOver(const QString& rhform = QStringLiteral("  "), const QString& kell = QString())
    {
        hemora::test::withRelease([&](const hemora::Released& r) { HMLOCREP_1::befundschreiben_HL7(r, QStringLiteral("K200"), QStringLiteral("A "), QStringLiteral("pos "), rhform, kell,
                                        QStringLiteral("INT"), QStringLiteral("4711"), P, QStringLiteral("0002"),
                                        QStringLiteral("Huber"), QStringLiteral("Anna"), QStringLiteral("07.03.1950"),
                                        QStringLiteral("W"), QStringLiteral("J1"), db()); });
    }
    // The rows of the hand-over: "LFDNR|INTHL7NR|WERT|ANMERKUNG|LAST_VALUE".
    QStringList obRows(const QString& header)
    {
        QStringList out;
        for (db::Recordset rs = db().query(QStringLiteral("SELECT * FROM HL7_ANAL_OB WHERE INTHL7HEADER = ? ORDER BY LFDNR"), {header});
             !rs.isEOF(); rs.MoveNext())
            out << QStringList{rs.text(QStringLiteral("LFDNR")), rs.text(QStringLiteral("INTHL7NR")), rs.text(QStringLiteral("WERT")),
                               rs.text(QStringLiteral("ANMERKUNG")),
                               rs.isNull(QStringLiteral("LAST_VALUE")) ? QStringLiteral("null") : rs.text(QStringLiteral("LAST_VALUE"))}
                       .join(QLatin1Char('|'));
        return out;
    }
    QStringList headers()
    {
        QStringList out;
        for (db::Recordset rs = db().query(QStringLiteral("SELECT * FROM HL7_ANAL_HEADER ORDER BY INTHL7HEADER")); !rs.isEOF(); rs.MoveNext())
            out << rs.text(QStringLiteral("INTHL7HEADER"));
        return out;
    }
    QString status(const QString& header)
    {
        return db().scalar(QStringLiteral("SELECT STATUS FROM HL7_ANAL_HEADER WHERE INTHL7HEADER = ?"), {header})->toString();
    }
};

TEST_P(Hl7Outbox, BloodGroupOnlyGivesTwoRowsAndAnOkHeader)
{
    double next = 0.5;
    Module5::setRandomForTest([&] {
        const double r = next;
        next += 0.01;
        return r;
    });
    line(QStringLiteral("ICT/SGP:"), QStringLiteral("negativ"), QVariant(), QStringLiteral("PC08"));
    handOver();
    const QString key = QStringLiteral("47110002K2002024.03.0510:11:121716000");
    ASSERT_EQ(headers(), QStringList{key});
    const db::Recordset h = db().query(QStringLiteral("SELECT * FROM HL7_ANAL_HEADER"));
    EXPECT_EQ(h.text(QStringLiteral("KISNR")), QStringLiteral("K200"));
    EXPECT_EQ(h.text(QStringLiteral("PNR")), P);
    EXPECT_EQ(h.text(QStringLiteral("AUFNAHME")), QStringLiteral("0002"));
    EXPECT_EQ(h.field(QStringLiteral("AKTIV")).toInt(), -1);
    EXPECT_EQ(h.text(QStringLiteral("WANNEIN")), QStringLiteral("20240305101112"));
    EXPECT_EQ(h.text(QStringLiteral("WEREIN")), QStringLiteral("17"));
    EXPECT_EQ(status(key), QStringLiteral("OK"));
    // BGR and Rh keep their blanks; the catalogue's number is trimmed.
    EXPECT_EQ(obRows(key), (QStringList{"1|N-BGR|A ||null", "2|N-RH|pos ||null"}));
}

TEST_P(Hl7Outbox, PrintLinesWithMarkersRemarksAndGaps)
{
    settings::setText(QStringLiteral("AK_SCREE_TESTBEZEICHNUNG"), QStringLiteral("AK-Suchtest:"));
    db().execute(QStringLiteral("UPDATE hl7_anal_nr SET aktiv = 0 WHERE kurzname = 'DC'"));
    line(QStringLiteral("AK-Suchtest:"), QStringLiteral(" Antikörper Suchtest positiv "), QStringLiteral(" Anm1 "));
    line(QStringLiteral("AK-Suchtest:"), QStringLiteral("Antikörper Suchtest"));
    line(QStringLiteral("Antikörper"), QStringLiteral("Anti-D"));
    line(QStringLiteral("Antikörper"), QStringLiteral("Anti-K"));
    line(QStringLiteral("DCT:"), QStringLiteral("positiv"));   // no catalogue row: its number stays unused
    line(QStringLiteral("ICT/SGP:"), QStringLiteral("negativ"));  // other kind: skipped, no number
    line(QStringLiteral("mDCT: "), QStringLiteral("IgG +"));
    line(QStringLiteral("mDCT:"), QStringLiteral("  "));          // blank line of the same kind: skipped, but "CA" before it
    line(QStringLiteral("Anm.:"), QStringLiteral("Antikörper Suchtest wiederholen"));
    line(QStringLiteral("Bemerkung"), QStringLiteral("Rückfrage"), QStringLiteral("x"));
    line(QStringLiteral("mDCT:"), QVariant());
    handOver(QStringLiteral(" CcDuDpee "), QStringLiteral(" KELL negativ "));
    const QString key = headers().value(0);
    EXPECT_EQ(status(key), QStringLiteral("OK"));
    EXPECT_EQ(obRows(key),
              (QStringList{"1|N-BGR|A |Dpartial = Als Spender Rhesus POSITIV --- Als Empfänger Rhesus NEGATIV|null",
                           "2|N-RH|pos ||null", "3|N-RHFORM|CcDuDpee||null", "4|N-KELL|KELL negativ||null",
                           "5|N-AK-S|positiv|Anm1|CA", "6|N-AK-S|Antikörper Suchtest||CM", "7|N-AK-I|Anti-D||CA",
                           "8|N-AK-I|Anti-K||CM", "10|N-MC|IgG +||CA", "11|ANMERKUNG||Antikörper Suchtest wiederholen|null",
                           "12|ANMERKUNG||Rückfrage|null"}));
}

TEST_P(Hl7Outbox, DefaultScreeningKindTakesEmptyAndNullKinds)
{
    line(QVariant(), QStringLiteral("negativ"));
    line(QStringLiteral(""), QStringLiteral("positiv"));
    handOver(QStringLiteral("ccDwee"));
    const QString key = headers().value(0);
    EXPECT_EQ(obRows(key), (QStringList{"1|N-BGR|A |Dweak = Als Spender Rhesus POSITIV --- Als Empfänger Rhesus NEGATIV|null",
                                        "2|N-RH|pos ||null", "3|N-RHFORM|ccDwee||null", "4|N-AK-S|negativ||CA",
                                        "5|N-AK-S|positiv||CM"}));
}

TEST_P(Hl7Outbox, AMissingBloodGroupRowIsAnErrorAndTheHeaderStaysStart)
{
    db().execute(QStringLiteral("DELETE FROM hl7_anal_nr WHERE kurzname = 'BGR'"));
    ErrDesk::instance().scriptChoices({2});
    handOver();
    const QString key = headers().value(0);
    EXPECT_EQ(status(key), QStringLiteral("START"));
    EXPECT_TRUE(obRows(key).isEmpty());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
}

TEST_P(Hl7Outbox, AStepGoneOnFromAfterAnErrorLeavesTheHeaderStart)
{
    // The blood-group row, a print line's row, or a procedure called for the print lines fails
    // and the user goes on: the rows that were written are never marked complete.
    struct Case {
        const char* procedure;
        int step;
    } cases[] = {{"befundschreiben_HL7", 2}, {"befundschreiben_HL7", 8}, {"check_analyse", 1}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM HL7_ANAL_HEADER"));
        db().execute(QStringLiteral("DELETE FROM befuakan"));
        platform::script::clearShown();
        line(QStringLiteral("DCT:"), QStringLiteral("positiv"));
        Proc::failStepForTest(QString::fromLatin1(c.procedure), c.step);
        ErrDesk::instance().scriptChoices({1});
        handOver();
        const QString key = headers().value(0);
        EXPECT_EQ(status(key), QStringLiteral("START")) << c.procedure << c.step;
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{"Fehler bei HL7-Befunderstellung - Befund wird NICHT gesendet\r\nPNR = 4711 AUFNAHME = 0002"})
            << c.procedure << c.step;
    }
}

TEST_P(Hl7Outbox, ATakenKeyIsDrawnAgainAndTwoPrintsGiveTwoHandOvers)
{
    // Header, first row; the second row's first draw repeats the first row's key, the second
    // header's the first header's, the third row's the second row's: each is drawn again.
    QList<double> draws{0.1, 0.2, 0.2, 0.3, 0.1, 0.4, 0.3, 0.5, 0.6};
    Module5::setRandomForTest([&] { return draws.isEmpty() ? 0.9 : draws.takeFirst(); });
    handOver();
    handOver();
    const QString stem = QStringLiteral("47110002K2002024.03.0510:11:1217");
    EXPECT_EQ(headers(), (QStringList{stem + "12800", stem + "3200"}));
    for (const QString& k : headers()) {
        EXPECT_EQ(status(k), QStringLiteral("OK"));
        EXPECT_EQ(obRows(k).size(), 2);
    }
    QStringList obKeys;
    for (db::Recordset rs = db().query(QStringLiteral("SELECT INTHL7OB FROM HL7_ANAL_OB ORDER BY INTHL7OB")); !rs.isEOF(); rs.MoveNext())
        obKeys << rs.text(QStringLiteral("INTHL7OB")).mid(stem.size());
    EXPECT_EQ(obKeys, (QStringList{"16000", "19200", "6400", "9600"}));
    EXPECT_TRUE(draws.isEmpty());
}

HEMORA_DB_TEST_SUITE(Hl7Outbox);

}  // namespace
// A case moved meanwhile to another hospital number carries none of her findings: nothing is
// handed over, and the error names both numbers.
TEST_P(Hl7Outbox, ACaseOfAnotherHospitalPatientCarriesNoFinding)
{
    master(P);
    insert("InPat", {"MAC", "LIC", "wannein", "aktiv", "IntPatPK"}, {QStringLiteral("K200"), QStringLiteral("LIC2"), QStringLiteral("2024.03.0409:00:00"), -1, QStringLiteral("1")});
    line(QStringLiteral("AK-Suchtest"), QStringLiteral("negativ"));
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    handOver();
    EXPECT_TRUE(headers().isEmpty());
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral(
        "Der KIS-Fall K200 gehört zur KIS-Patientennummer LIC2, Patient 4711 trägt LIC1: der Befund wird nicht an das KIS gesendet.")))
        << ErrDesk::instance().protocolText().toStdString();
    // The case back with her number: it goes.
    db().execute(QStringLiteral("UPDATE InPat SET LIC = 'LIC1' WHERE MAC = 'K200'"));
    ErrDesk::instance().resetForTest();
    handOver();
    EXPECT_EQ(headers().size(), 1);
}

}  // namespace hemora::test
