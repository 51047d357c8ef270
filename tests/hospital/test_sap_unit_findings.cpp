// The unit finding of a transfused unit in the unit-findings outbox, read as the sender reads it.
#include "SapFixture.h"

#include "hospital/sap/mod_rfckonbef.h"

#include "core/Proc.h"

namespace hemora::test {
namespace {

// Checks the message that KonBefRFC leaves in RFCKonBefMain and RFCKonBefDetail for one blood unit
// of an admission. SetUp stores patient P1 with admission A1, ward, account, unit K1 and its
// transfusion; the tests add movements, a crossmatch and remarks through the helpers, as those
// decide most of the varying fields. write() empties both outbox tables, runs KonBefRFC and hands
// back the single message for comparison by field name or row number. Tests about refused or
// earlier messages call KonBefRFC directly, because write() would wipe the outbox and expect
// exactly one message.
struct SapUnitFindings : SapTest {
    void SetUp() override
    {
        SapTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be asked for
        // here before the rows below are written.
        if (IsSkipped()) return;
        user(21, QStringLiteral("ab1"));
        user(22, QStringLiteral("kt2"));
        user(23, QStringLiteral("old"), 0);
        // Stamps are stored as date and time with no separator. This one, 2026.03.29 and 08:05:00,
        // comes out as TDLSDATANF 20260329 and TDLSZEITANF 0805.
        row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "wannein", "aktiv"},
            {QStringLiteral("pd1"), QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("KIS9"),
             QStringLiteral("2026.03.2908:05:00"), -1});
        // The account reaches the message through the ward: P1/A1 is on ST1, and ST1 has konto
        // 4711, which becomes TDLSBST. Without an active Pat_stat row the field is empty.
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("ST1"), -1});
        row("konten", {"stat", "konto", "AbtName", "aktiv"}, {QStringLiteral("ST1"), QStringLiteral("4711"), QStringLiteral("Chir"), -1});
        row("patstamm", {"intPST", "pnr", "Bgr", "rh", "kell", "aktiv"},
            {QStringLiteral("ps1"), QStringLiteral("P1"), QStringLiteral("A +"), QStringLiteral("CcD.ee"), QStringLiteral("neg"), -1});
        // Flags are -1 for yes and 0 for no. EK takes a crossmatch, FFP does not, and EIG has the
        // EIGENBLUT flag set as well.
        product(QStringLiteral("EK"), -1, 0);
        product(QStringLiteral("FFP"), 0, 0);
        product(QStringLiteral("EIG"), -1, -1);
        unit(QStringLiteral("EK"), QStringLiteral("K1"), QStringLiteral("AB-"));
        row("verabr_k", {"intkranal", "knr", "bart", "aufnahme", "pnr", "veraDatum", "veratime", "indikation", "arzt", "komplika",
                         "st_verni", "aktiv"},
            {QStringLiteral("v1"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A1"), QStringLiteral("P1"),
             QStringLiteral("2026.03.30"), QStringLiteral("09:40"), QStringLiteral("Anämie"), QStringLiteral("Dr. T"), 0, 0, -1});
    }
    // krTest decides which crossmatch rows the message gets, eigen whether TDLSBLUTKZ is "E" or
    // "F". The description is the product code plus " Bez", so EK gives TDLSPRODUKT "EK Bez".
    void product(const QString& bart, int krTest, int eigen)
    {
        row("blutart", {"blutart", "BEZEICHNUN", "KR_TEST", "EIGENBLUT", "aktiv"}, {bart, bart + QStringLiteral(" Bez"), krTest, eigen, -1});
    }
    // The unit's rhesus formula and Kell value differ from the patient's (ccddee against CcD.ee,
    // pos against neg), so a mix-up of the patient's fields with the unit's, whose names end in K,
    // shows in the comparison.
    void unit(const QString& bart, const QString& knr, const QVariant& bgr)
    {
        row("blutban1", {"KNR", "bart", "BGR", "rh", "KELL", "AKTIV"}, {knr, bart, bgr, QStringLiteral("ccddee"), QStringLiteral("pos"), -1});
    }
    // An issue is told by vonwo: "AUSGABE2109:12:13" is the word AUSGABE, user 21 and the time
    // 09:12:13. The issue date comes from ausdat. The product is always EK, so a test that needs
    // another one changes the row afterwards.
    void movement(const QString& key, const QString& knr, const QString& wannein, const QVariant& vonwo, const QVariant& ausdat,
                  int werein = 21)
    {
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "Wannein", "Werein", "aktiv", "vonwo", "ausdat"},
            {key, QStringLiteral("P1"), QStringLiteral("A1"), knr, QStringLiteral("EK"), wannein, werein, -1, vonwo, ausdat});
    }
    // User 22 enters the crossmatch while the usual issue names user 21, which keeps TDLSVIDKRT
    // and TDLSVALMTA apart. The key is fixed, so the tests that call this repeatedly empty kr_anal
    // between calls.
    void crossmatch(const QString& result)
    {
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Werein", "aktiv"},
            {QStringLiteral("kr1"), QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("K1"), QStringLiteral("EK"), result,
             QStringLiteral("2026.03.30"), 22, -1});
    }
    SapMessage write(const QString& bart = QStringLiteral("EK"), const QString& knr = QStringLiteral("K1"))
    {
        // Messages of earlier calls go first, so that one test can write several times and still
        // expect exactly one message.
        db().execute(QStringLiteral("DELETE FROM RFCKonBefMain"));
        db().execute(QStringLiteral("DELETE FROM RFCKonBefDetail"));
        mod_rfckonbef::KonBefRFC(QStringLiteral("P1"), QStringLiteral("A1"), bart, knr, db());
        const auto all = unitFindings();
        EXPECT_EQ(all.size(), 1u);
        // The size check above does not stop the test, so an empty outbox has to be caught before
        // front() is called.
        return all.empty() ? SapMessage{} : all.front();
    }
};

TEST_P(SapUnitFindings, CrossmatchedUnitGivesTwentySevenRows)
{
    movement(QStringLiteral("m1"), QStringLiteral("K1"), QStringLiteral("2026.03.3007:00:00"), QStringLiteral("AUSGABE2109:12:13"),
             QStringLiteral("2026.03.30"));
    // The trailing blank is deliberate input: "JA " must still be read as JA and give VERTRÄGLICH.
    crossmatch(QStringLiteral("JA "));
    row("verabanm", {"intkranal", "knr", "bart", "aufnahme", "pnr", "anm"},
        {QStringLiteral("a1"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A1"), QStringLiteral("P1"), QStringLiteral("Fieber")});
    // TDLSANMZWF repeats the remark when komplika is -1. SetUp stores 0, which would leave row 27
    // empty.
    db().execute(QStringLiteral("UPDATE verabr_k SET komplika = -1"));
    const SapMessage m = write();
    EXPECT_EQ(m.status, 0);
    EXPECT_EQ(m.mac, "KIS9");
    // This has to end the test on a mismatch, since the loop below indexes 27 fields without a
    // further check.
    ASSERT_EQ(m.fields.size(), 27u);
    // The order matters as much as the values: the position in this list is the expected lfdnr, so
    // TDLSKOMM is row 12, TDLSKREUZPR row 20 and TDLSVIDKRT row 22. Blood groups are split after
    // two characters, "A +" into "A " and "+", "AB-" into "AB" and "-".
    const std::pair<const char*, const char*> values[] = {
        {"TDLSSTATUS", "30"},       {"TDLSVALMTA", "2Aab1"},     {"TDLSDATANF", "20260329"}, {"TDLSZEITANF", "0805"},
        {"TDLSDATBEF", "20260330"}, {"TDLSZEITBEF", "0912"},     {"TDLSBST", "4711"},        {"TDLSBLUTGR", "A "},
        {"TDLSRHESUS", "+"},        {"TDLSRHESFORM", "CcD.ee"},  {"TDLSKELL", "neg"},        {"TDLSKOMM", "Fieber"},
        {"TDLSPRODUKT", "EK Bez"},  {"TDLSKONSNR", "K1"},        {"TDLSBLUTGRK", "AB"},      {"TDLSRHESUSK", "-"},
        {"TDLSRHESFORK", "ccddee"}, {"TDLSKELLK", "pos"},        {"TDLSBLUTKZ", "F"},        {"TDLSKREUZPR", "VERTRÄGLICH"},
        {"TDLSDATKRT", "20260330"}, {"TDLSVIDKRT", "2Akt2"},     {"TDLSTRARZT", "Dr. T"},    {"TDLSDIAGNOSE", "Anämie"},
        {"TDLSDATVER", "20260330"}, {"TDLSZEITVER", "0940"},     {"TDLSANMZWF", "Fieber"}};
    int n = 0;
    for (const auto& [name, value] : values) {
        ++n;
        EXPECT_EQ(m.fields[n - 1].lfdnr, n);
        EXPECT_EQ(m.fields[n - 1].name, QLatin1String(name));
        EXPECT_EQ(m.fields[n - 1].value, QString::fromUtf8(value)) << name;
        EXPECT_EQ(m.fields[n - 1].group, "AAAAA");
    }
}

TEST_P(SapUnitFindings, CrossmatchResultsAndUnitsWithoutOne)
{
    // A case names what stands in row 20 and whether row 22 exists. Without a crossmatch row 20
    // changes its name to TDLSOKREUZKZ with "X", and the message has 26 rows instead of 27.
    struct Case {
        const char* name;
        QString bart;
        QString result;  // "" no crossmatch row
        QString row20name, row20;
        bool row22;
    };
    const Case cases[] = {
        {"NEIN", "EK", "NEIN", "TDLSKREUZPR", "NICHT VERTRÄGLICH", true},
        {"OB", "EK", "OB", "TDLSKREUZPR", "OHNE BEFUND", true},
        {"O_KT as not crossmatched", "EK", "O_KT", "TDLSOKREUZKZ", "X", false},
        {"no crossmatch row", "EK", "", "TDLSKREUZPR", "", true},
        {"product without crossmatch", "FFP", "", "TDLSOKREUZKZ", "X", false},
        {"unknown product", "XX", "", "TDLSOKREUZKZ", "X", false},
    };
    movement(QStringLiteral("m1"), QStringLiteral("K1"), QStringLiteral("2026.03.3007:00:00"), QStringLiteral("AUSGABE2109:12:13"),
             QStringLiteral("2026.03.30"));
    movement(QStringLiteral("m2"), QStringLiteral("K1x"), QStringLiteral("2026.03.3007:00:00"), QStringLiteral("AUSGABE2109:12:13"),
             QStringLiteral("2026.03.30"));
    movement(QStringLiteral("m3"), QStringLiteral("K1"), QStringLiteral("2026.03.3007:00:00"), QStringLiteral("AUSGABE2109:12:13"),
             QStringLiteral("2026.03.30"));
    // movement() writes EK, so m2 and m3 are moved to FFP and XX here. That gives all three
    // products of the cases an issue of their own on 2026.03.30, the date expected in TDLSDATOKR.
    db().execute(QStringLiteral("UPDATE konsbew SET bart = 'FFP', knr = 'K1' WHERE INTKRANAL = 'm2'"));
    db().execute(QStringLiteral("UPDATE konsbew SET bart = 'XX' WHERE INTKRANAL = 'm3'"));
    for (const Case& c : cases) {
        // The result of the previous case must not linger, above all for the cases that expect no
        // crossmatch row.
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
        if (!c.result.isEmpty()) crossmatch(c.result);
        const SapMessage m = write(c.bart);
        EXPECT_EQ(m.fields.size(), c.row22 ? 27u : 26u) << c.name;
        EXPECT_EQ(m.value(c.row20name), c.row20) << c.name;
        if (c.row22) {
            EXPECT_EQ(m.field(QStringLiteral("TDLSVIDKRT"))->lfdnr, 22) << c.name;
            // The user field is "2A" followed by the user's short name. With no crossmatch there
            // is no user to look up and the bare "2A" remains, while the date stays empty.
            EXPECT_EQ(m.value(QStringLiteral("TDLSVIDKRT")), c.result.isEmpty() ? "2A" : "2Akt2") << c.name;
            EXPECT_EQ(m.value(QStringLiteral("TDLSDATKRT")), c.result.isEmpty() ? "" : "20260330") << c.name;
        } else {
            // The gap stays open: rows numbered 1 to 26 without a break would contain 22.
            EXPECT_FALSE(m.numbers().contains(22)) << c.name;
            EXPECT_EQ(m.value(QStringLiteral("TDLSDATOKR")), "20260330") << c.name << ": the issue date";
        }
    }
    // An unknown product still produces a message; its kind and description are just empty.
    EXPECT_EQ(write(QStringLiteral("XX")).value(QStringLiteral("TDLSBLUTKZ")), "");
    EXPECT_EQ(write(QStringLiteral("XX")).value(QStringLiteral("TDLSPRODUKT")), "");
    product(QStringLiteral("EIG"), 0, -1);
    EXPECT_EQ(write(QStringLiteral("EIG")).value(QStringLiteral("TDLSBLUTKZ")), "E");
}

TEST_P(SapUnitFindings, IssueOfTheFindingsOwnUnit)
{
    // Issue date without text, then the issue, then another dated movement: the issue wins.
    movement(QStringLiteral("m1"), QStringLiteral("K1"), QStringLiteral("2026.03.3006:01:02"), QVariant(), QStringLiteral("2026.03.29"), 22);
    // The issue lies between the other two by stamp, so neither taking the first nor the last
    // movement would find it. Its text gives 0912 and user 21, its ausdat 20260330.
    movement(QStringLiteral("m2"), QStringLiteral("K1"), QStringLiteral("2026.03.3007:00:00"), QStringLiteral("AUSGABE2109:12:13"),
             QStringLiteral("2026.03.30"));
    movement(QStringLiteral("m3"), QStringLiteral("K1"), QStringLiteral("2026.03.3008:00:00"), QVariant(), QStringLiteral("2026.03.31"), 22);
    // Another unit issued later to the same admission does not lend its issue.
    unit(QStringLiteral("EK"), QStringLiteral("K2"), QStringLiteral("0 +"));
    // The row is created by user 21, the default, but the text names 22. The expected "2Akt2"
    // therefore shows that the user is read from the text and not from Werein.
    movement(QStringLiteral("m4"), QStringLiteral("K2"), QStringLiteral("2026.03.3011:00:00"), QStringLiteral("AUSGABE2214:15:16"),
             QStringLiteral("2026.03.31"));
    SapMessage m = write();
    EXPECT_EQ(m.value(QStringLiteral("TDLSDATBEF")), "20260330");
    EXPECT_EQ(m.value(QStringLiteral("TDLSZEITBEF")), "0912");
    EXPECT_EQ(m.value(QStringLiteral("TDLSVALMTA")), "2Aab1");
    m = write(QStringLiteral("EK"), QStringLiteral("K2"));
    EXPECT_EQ(m.value(QStringLiteral("TDLSDATBEF")), "20260331");
    EXPECT_EQ(m.value(QStringLiteral("TDLSZEITBEF")), "1415");
    EXPECT_EQ(m.value(QStringLiteral("TDLSVALMTA")), "2Akt2");

    // Only a dated movement: its stamp and creating user stand in.
    db().execute(QStringLiteral("DELETE FROM konsbew WHERE INTKRANAL IN ('m2', 'm3')"));
    m = write();
    // The date still comes from ausdat, 2026.03.29, although the stamp that supplies 0601 is of
    // 2026.03.30.
    EXPECT_EQ(m.value(QStringLiteral("TDLSDATBEF")), "20260329");
    EXPECT_EQ(m.value(QStringLiteral("TDLSZEITBEF")), "0601");
    EXPECT_EQ(m.value(QStringLiteral("TDLSVALMTA")), "2Akt2");

    db().execute(QStringLiteral("DELETE FROM konsbew"));
    m = write();
    EXPECT_EQ(m.value(QStringLiteral("TDLSDATBEF")), "");
    // With no movement at all the time becomes "0000", while the date is empty and the user field
    // keeps its "2A".
    EXPECT_EQ(m.value(QStringLiteral("TDLSZEITBEF")), "0000");
    EXPECT_EQ(m.value(QStringLiteral("TDLSVALMTA")), "2A");
}

TEST_P(SapUnitFindings, PatientAndTransfusionValuesByTheirRules)
{
    // veratime separates NULL from empty text: NULL gives "0000", an empty string stays empty.
    // Clearing withTransfusion sets the record inactive, which must act like having none, even
    // though its time 09:40 is still stored.
    struct Case {
        const char* name;
        QVariant bgr, veratime;
        int komplika;
        bool withRemark, withWard, withTransfusion;
    };
    const Case cases[] = {
        {"AB- and NULL time", QStringLiteral("AB-"), QVariant(), 0, false, true, true},
        {"NULL group and empty time", QVariant(), QStringLiteral(""), -1, true, false, true},
        {"no transfusion record", QStringLiteral("0 +"), QStringLiteral("09:40"), 0, true, true, false},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("UPDATE patstamm SET bgr = ?"), {c.bgr});
        db().execute(QStringLiteral("UPDATE verabr_k SET veratime = ?, komplika = ?, aktiv = ?"),
                     {c.veratime, c.komplika, c.withTransfusion ? -1 : 0});
        db().execute(QStringLiteral("DELETE FROM verabanm"));
        // An inactive remark still counts.
        if (c.withRemark)
            row("verabanm", {"intkranal", "knr", "bart", "aufnahme", "pnr", "anm"},
                {QStringLiteral("a1"), QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A1"), QStringLiteral("P1"),
                 QStringLiteral("Schüttelfrost")});
        db().execute(QStringLiteral("UPDATE Pat_stat SET aktiv = ?"), {c.withWard ? -1 : 0});
        const SapMessage m = write();
        // Same split as in the message: two characters for the group, the rest for rhesus, so "0
        // +" gives "0 " and "+". A NULL group leaves both empty.
        const QString group = c.bgr.isNull() ? QString() : c.bgr.toString().left(2);
        EXPECT_EQ(m.value(QStringLiteral("TDLSBLUTGR")), group) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("TDLSRHESUS")), c.bgr.isNull() ? QString() : c.bgr.toString().mid(2)) << c.name;
        EXPECT_EQ(m.value(QStringLiteral("TDLSBST")), c.withWard ? "4711" : "") << c.name;
        EXPECT_EQ(m.value(QStringLiteral("TDLSKOMM")), c.withRemark ? "Schüttelfrost" : "") << c.name;
        const QString time = !c.withTransfusion || c.veratime.isNull() ? QStringLiteral("0000") : c.veratime.toString().remove(':');
        EXPECT_EQ(m.value(QStringLiteral("TDLSZEITVER")), time) << c.name;
        // The remark alone is not enough here: the last case has one and fills TDLSKOMM, but
        // without an active transfusion and komplika -1 this field stays empty. The expression
        // leaves out withRemark because the case with -1 has a remark.
        EXPECT_EQ(m.value(QStringLiteral("TDLSANMZWF")), c.withTransfusion && c.komplika == -1 ? "Schüttelfrost" : "") << c.name;
        EXPECT_EQ(m.value(QStringLiteral("TDLSTRARZT")), c.withTransfusion ? "Dr. T" : "") << c.name;
    }
}

TEST_P(SapUnitFindings, AFailedRowDeletesTheWholeMessage)
{
    // A complete message of the admission written earlier in the same second stays untouched.
    mod_rfckonbef::KonBefRFC(QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("EK"), QStringLiteral("K1"), db());
    // Row 12 is TDLSKOMM, so the refusal strikes in the middle of the second message, after its
    // header and earlier rows.
    refuseInserts(QStringLiteral("RFCKonBefDetail"), QStringLiteral("NEW.lfdnr = 12"));
    mod_rfckonbef::KonBefRFC(QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("EK"), QStringLiteral("K1"), db());
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Fehler bei RFCKonBefDetail TDLSKOMM"),
                                    QStringLiteral("Fehler bei RFC-Konserven Befunderstellung - Befund wird NICHT gesendet\r\nPNR = P1 "
                                                   "AUFNAHME = A1")}));
    const auto all = unitFindings();
    ASSERT_EQ(all.size(), 1u);
    // Both calls carry the same stamp, so cleaning up by admission and time would take the first
    // message too. Its 27 rows must survive.
    EXPECT_EQ(all[0].wannein, "2026.03.3110:15:00");
    EXPECT_EQ(all[0].status, 0);
    EXPECT_EQ(all[0].fields.size(), 27u);
}

TEST_P(SapUnitFindings, FieldRowsGoneOnFromAfterAnErrorLeaveTheHeaderBeingWritten)
{
    Proc::failStepForTest(QStringLiteral("KonBefRFC"), 3);
    ErrDesk::instance().scriptChoices({1});
    mod_rfckonbef::KonBefRFC(QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("EK"), QStringLiteral("K1"), db());
    const auto all = unitFindings();
    ASSERT_EQ(all.size(), 1u);
    // A complete message has status 0. The -1 marks a header whose rows were not finished, so
    // going on after the error must not lift it to 0.
    EXPECT_EQ(all[0].status, -1) << "never sent";
}

TEST_P(SapUnitFindings, AFailedLookupSendsNothing)
{
    // A lookup fails and the user goes on: its fields would go out empty or as another unit's.
    for (const char* procedure : {"ReadKonto", "ReadPatAna", "ReadKTAna", "KonBefRFC"}) {
        crossmatch(QStringLiteral("JA"));
        // The texts shown in the previous round would otherwise be compared along with this one's.
        platform::script::clearShown();
        Proc::failStepForTest(QString::fromLatin1(procedure), 1);
        ErrDesk::instance().scriptChoices({1});
        mod_rfckonbef::KonBefRFC(QStringLiteral("P1"), QStringLiteral("A1"), QStringLiteral("EK"), QStringLiteral("K1"), db());
        // The outbox is not emptied between rounds, which works because each round must leave it
        // empty.
        EXPECT_TRUE(unitFindings().empty()) << procedure;
        EXPECT_EQ(shown(), QStringList{"Fehler bei RFC-Konserven Befunderstellung - Befund wird NICHT gesendet\r\nPNR = P1 "
                                       "AUFNAHME = A1"})
            << procedure;
        db().execute(QStringLiteral("DELETE FROM kr_anal"));
    }
}

// ReadPatDat fills its three text arguments only when it finds the admission. A9 does not exist,
// so "k", "d" and "z" stay; A1 replaces them with the KIS number, 20260329 and 0805.
TEST_P(SapUnitFindings, ReadPatDatKeepsTheCallersTextsWithoutARow)
{
    QString kis = QStringLiteral("k"), dat = QStringLiteral("d"), zeit = QStringLiteral("z");
    mod_rfckonbef::ReadPatDat(QStringLiteral("P1"), QStringLiteral("A9"), kis, dat, zeit, db());
    EXPECT_EQ(kis + dat + zeit, "kdz");
    mod_rfckonbef::ReadPatDat(QStringLiteral("P1"), QStringLiteral("A1"), kis, dat, zeit, db());
    EXPECT_EQ(kis, "KIS9");
    EXPECT_EQ(dat + zeit, "202603290805");
}

// GoogleTest runs TEST_P bodies only for a suite that has been instantiated with parameters.
HEMORA_DB_TEST_SUITE(SapUnitFindings);

}  // namespace
}  // namespace hemora::test
