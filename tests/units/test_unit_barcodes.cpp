// A unit's product, blood group and expiry taken from the barcodes on its label: the split of the
// three codes, and the take-over on the goods-in screen into the product list, the blood-group
// controls with their label, and the expiry, as far as taking the unit in.
#include "units/UnitsFixture.h"

#include "core/Clock.h"
#include "data/LookupServices.h"
#include "units/UnitBarcodes.h"

#include <QTest>

namespace hemora::test {
namespace {

using unitbarcode::BloodGroupParts;
using unitbarcode::Expiry;

TEST(UnitBarcodeCodes, IdentifierGroupAnswerAndExpiry)
{
    EXPECT_EQ(unitbarcode::withoutIdentifier("=<E0336V00", "=<"), "E0336V00");
    EXPECT_EQ(unitbarcode::withoutIdentifier("E0336V00", "=<"), "E0336V00");
    EXPECT_EQ(unitbarcode::withoutIdentifier(" =<E03", "=<"), " =<E03");

    const struct {
        const char* answer;
        BloodGroupParts parts;
    } groups[] = {
        {"A +       ", {"A +", "", ""}},
        {"AB-       ", {"AB-", "", ""}},
        {"0 +CcD.ee-", {"0 +", "CcD.ee", "-"}},
        {"0 +CcD.ee ", {"0 +", "CcD.ee", ""}},
        {"A -      +", {"A -", "", "+"}},
        {"          ", {"", "", ""}},
        {"NOFOUND", {"", "", ""}},  // no table entry: no group at all
        {"AB", {"AB", "", ""}},
    };
    for (const auto& g : groups) EXPECT_EQ(unitbarcode::splitBloodGroup(QString::fromLatin1(g.answer)), g.parts) << g.answer;

    const struct {
        const char* scanned;
        Expiry expiry;
    } dates[] = {
        {"&>0200342359", {"020034", "03.02.2020"}},
        {"020034", {"020034", "03.02.2020"}},
        {"&>020001", {"020001", "01.01.2020"}},
        {"020366", {"020366", "31.12.2020"}},  // leap year
        {"021365", {"021365", "31.12.2021"}},
        {"021366", {"021366", ""}},  // no day 366 in 2021
        {"020000", {"020000", ""}},
        {"02A034", {"02A034", ""}},
        {"02003", {"02003", ""}},
        {"&>", {"", ""}},
    };
    for (const auto& d : dates) EXPECT_EQ(unitbarcode::expiryFromCode(QString::fromLatin1(d.scanned), "&>"), d.expiry) << d.scanned;
}

// A box holds one code: a scan appended to the code before is refused by the box's name, never
// read by its first code.
TEST(UnitBarcodeCodes, ABoxHoldingASecondCodeIsRefusedByItsName)
{
    using unitbarcode::Box;
    const unitbarcode::Identifiers ids{"=<", "=%", "&>"};
    const struct {
        Box box;
        const char* text;
        const char* refused;  // the box's name, nullptr when taken
    } cases[] = {
        {Box::Product, "=<E0336V00", nullptr},
        {Box::Product, "E0336V00", nullptr},
        {Box::Product, "E1", nullptr},  // a site's own short code
        {Box::Product, "", nullptr},
        {Box::Product, "E0336V00E3086V00", "Produktcode"},
        {Box::Product, "E0336V00=<E3086V00", "Produktcode"},
        {Box::Product, "E0336V00 E3086V00", "Produktcode"},
        {Box::BloodGroup, "=%6200", nullptr},
        {Box::BloodGroup, "6200", nullptr},
        {Box::BloodGroup, "510", nullptr},
        {Box::BloodGroup, "62009510", "Blutgruppe"},
        {Box::BloodGroup, "6200=%9510", "Blutgruppe"},
        {Box::BloodGroup, "=%6200&>027031", "Blutgruppe"},
        {Box::Expiry, "&>0270312359", nullptr},
        {Box::Expiry, "027031", nullptr},
        {Box::Expiry, "027025027031", "Ablaufdatum"},
        {Box::Expiry, "027025&>027031", "Ablaufdatum"},
        {Box::Expiry, "02702A", nullptr},  // one code naming no day: the expiry check refuses it
    };
    for (const auto& c : cases) {
        const QString refusal = unitbarcode::moreThanOneCode(c.box, QString::fromLatin1(c.text), ids);
        if (!c.refused) {
            EXPECT_EQ(refusal, "") << c.text;
            continue;
        }
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("Das Feld \"") + c.refused + "\" enthält mehr als ")) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("(") + c.text + ")")) << refusal.toStdString();
    }
}

struct UnitBarcodes : UnitsTest {
    std::function<QString(const QString&, db::Database&)> savedLookup;
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        settings::setInteger(QStringLiteral("KONSEIN_WITH_BC"), 1);
        product("EBT1", "Eigenblut", 35, 3, "EBT", 0, 0);
        product("OKT1", "Oktaplas", 365, 4, "OKT", 0, 0);
        product("KNO1", "Knochen", 365, 5, "KNO", 0, 0);
        product("APO1", "Apotheke", 365, 6, "APO", 0, 0);
        for (const auto& [bart, code] : std::vector<std::pair<const char*, const char*>>{
                 {"EK", "E0336V00"}, {"TK", "E3086V00"}, {"EBT1", "E1"}, {"OKT1", "E2"}, {"KNO1", "E3"}, {"APO1", "E4"}})
            db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = ? WHERE blutart = ?"),
                         {QString::fromLatin1(code), QString::fromLatin1(bart)});
        savedLookup = lookupServices().GetBGR4BCCode;
        // The site's table as the archive's lookup reads it: group by the first two characters,
        // formula and Kell by the third when the setting asks for them.
        lookupServices().GetBGR4BCCode = [](const QString& code, db::Database&) -> QString {
            // 73 says AB+ where the published table says B+: only a code without the ISBT 128
            // identifier may be the site's own.
            const QHash<QString, QString> group{{"51", "0 +"}, {"06", "A -"}, {"84", "AB+"}, {"73", "AB+"}, {"66", "A"}, {"80", "A"}};
            if (!group.contains(code.left(2))) return QStringLiteral("NOFOUND");
            // The demo's rows: "0", "1", "2" and "J" all say Kell negative, "1" and "2" a formula
            // too ("1" one the published table contradicts).
            QString formula(6, QLatin1Char(' ')), kell(QStringLiteral(" "));
            const QString third = code.mid(2, 1);
            if (settings::integer(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL")) == 1 &&
                (third == QLatin1String("0") || third == QLatin1String("1") || third == QLatin1String("2") || third == QLatin1String("J"))) {
                if (third == QLatin1String("1") || third == QLatin1String("2")) formula = QStringLiteral("CcD.ee");
                kell = QStringLiteral("-");
            }
            return (group.value(code.left(2)) + QStringLiteral("   ")).left(3) + formula + kell;
        };
    }
    void TearDown() override
    {
        lookupServices().GetBGR4BCCode = savedLookup;
        UnitsTest::TearDown();
    }
    // A scan into a box: the characters and the Enter the scanner sends.
    void scan(const char* box, const QString& code, bool enter = true)
    {
        auto* e = w<QLineEdit>(box);
        e->setFocus();
        QTest::keyClicks(e, code);
        if (enter) QTest::keyClick(e, Qt::Key_Return);
    }
    // The unit's blood-group entry as a user left it for the unit before.
    void groupOfTheUnitBefore()
    {
        pick<vlxBlutgruppe>("vlxBlutgruppe1", "AB");
        pick<vlxRh>("vlxRh1", "-");
        ASSERT_TRUE(userChoose(*w<vlxPosNegNT>("vlxPosNegNT1"), vlxPosNegNT::Positive));
        ASSERT_EQ(w<QLabel>("Label6")->text(), "AB-       +");
    }
    QStringList entry()
    {
        return {w<vlxBlutgruppe>("vlxBlutgruppe1")->value(), w<vlxRh>("vlxRh1")->value(), w<vlxRhC>("vlxRhC1")->value(),
                w<vlxRhD_1_m>("vlxRhD_1_m1")->value(), w<vlxRhE>("vlxRhE1")->value(), w<vlxPosNegNT>("vlxPosNegNT1")->text(),
                w<QLabel>("Label6")->isHidden() ? QStringLiteral("<hidden>") : w<QLabel>("Label6")->text()};
    }
};

TEST_P(UnitBarcodes, TakeOverSetsProductBloodGroupAndExpiryByTheProductType)
{
    struct Case {
        const char* product;
        const char* group;
        int withFormula;
        const char* chosen;
        QStringList entry;  // ABO, Rh, C, D, E, Kell, Label6
        const char* boxes;  // product and group box afterwards
        const char* prompt = nullptr;
    };
    const Case cases[] = {
        {"=<E0336V00", "=%5100", 0, "EK", {"0", "+", "", "D.", "", "", "0 +"}, "E0336V00|5100"},
        {"E3086V00", "06", 0, "TK", {"A", "-", "", "dd", "", "", "A -"}, "E3086V00|06"},
        // No product knows the code: it is said and no product stays chosen; the group is taken in full.
        {"=<X999", "73", 0, "", {"AB", "+", "", "D.", "", "", "AB+"}, "X999|73", "Der Produktcode X999 ist keinem Blutprodukt zugeordnet."},
        // No table entry: the group stays empty, and so does the label; the code is named.
        {"E0336V00", "99", 0, "EK", {"", "", "", "", "", "", "<hidden>"}, "E0336V00|99",
         "Der Blutgruppencode 99 steht nicht in der Tabelle BCCode2BGR! Bitte die Blutgruppe von Hand eingeben."},
        // Behind the ISBT 128 identifier the published table decides first: a unit not for general
        // use, or a site row of another group, is named and its group not taken.
        {"E0336V00", "=%9700", 0, "EK", {"", "", "", "", "", "", "<hidden>"}, "E0336V00|9700",
         "Der Blutgruppencode 9700 (0 Rh D negativ, nur zur Eigenblutverwendung) ist nicht für den allgemeinen Bestand! Die "
         "Konserve wird nicht aufgenommen."},
        {"E0336V00", "=%Md00", 0, "EK", {"", "", "", "", "", "", "<hidden>"}, "E0336V00|Md00",
         "Der Blutgruppencode Md00 (verwerfen (zu vernichten)) ist nicht für den allgemeinen Bestand! Die Konserve wird nicht "
         "aufgenommen."},
        {"E0336V00", "=%7300", 0, "EK", {"", "", "", "", "", "", "<hidden>"}, "E0336V00|7300",
         "Der Blutgruppencode 7300 (B Rh D positiv, Verwendung nicht festgelegt) widerspricht der Blutgruppe AB+ der Tabelle "
         "BCCode2BGR! Die Konserve wird nicht aufgenommen."},
        {"E0336V00", "511", 1, "EK", {"0", "+", "Cc", "D.", "ee", "negativ", "0 +CcD.ee -"}, "E0336V00|511"},
        {"E0336V00", "511", 0, "EK", {"0", "+", "", "D.", "", "", "0 +"}, "E0336V00|511"},
        // An autologous bag's label gives its group like any other's.
        {"E1", "511", 1, "EBT1", {"0", "+", "Cc", "D.", "ee", "negativ", "0 +CcD.ee -"}, "E1|511"},
        {"E2", "511", 1, "OKT1", {"0", "", "", "", "", "", "0 "}, "E2|511"},
        {"E3", "51", 0, "KNO1", {"", "", "", "", "", "", "<hidden>"}, "E3|51"},
        {"E4", "511", 1, "APO1", {"", "", "", "", "", "", "<hidden>"}, "E4|511"},
        // A group without Rh sign sets the ABO group only, whatever the product.
        {"E4", "80", 0, "APO1", {"A", "", "", "", "", "", "<hidden>"}, "E4|80"},
        // Empty boxes: the entry is cleared, the product stays.
        {"", "", 0, "EK", {"", "", "", "", "", "", "<hidden>"}, "|"},
        {"", "06", 0, "EK", {"A", "-", "", "dd", "", "", "A -"}, "|06"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product << " " << c.group << " " << c.withFormula);
        settings::setInteger(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL"), static_cast<short>(c.withFormula));
        frmKonsEin& s = open();
        ASSERT_FALSE(w("fr4BC")->isHidden());
        groupOfTheUnitBefore();
        platform::script::clearShown();
        scan("txtProduktcode4BC", QString::fromLatin1(c.product));
        scan("txtBGR4BC", QString::fromLatin1(c.group));
        press("pbStartBC");
        EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), c.chosen);
        const auto type = db().scalar(QStringLiteral("SELECT BARTTYP FROM blutart WHERE blutart = ?"), {QString::fromLatin1(c.chosen)});
        EXPECT_EQ(s.sBartTyp(), type ? vb::trim(type->toString()) : QString());
        EXPECT_EQ(entry(), c.entry);
        EXPECT_EQ(w<QLineEdit>("txtProduktcode4BC")->text() + "|" + w<QLineEdit>("txtBGR4BC")->text(), c.boxes);
        EXPECT_EQ(s.focusWidget(), w("Text3"));
        EXPECT_EQ(prompts(), c.prompt ? QStringList{QString::fromUtf8(c.prompt)} : QStringList());
    }
}

// An autologous-only code belongs to its donor: refused for general stock, taken for an autologous
// product, whose entry then asks for the patient before the unit is listed.
TEST_P(UnitBarcodes, AnAutologousOnlyCodeIsTakenOnlyForAnAutologousProduct)
{
    product("EB", "Eigenblut", 35, 7, "", -1, 0);
    db().execute(QStringLiteral("UPDATE blutart SET BARTCODE = 'E5' WHERE blutart = 'EB'"));
    frmKonsEin& s = open();
    platform::script::clearShown();
    scan("txtProduktcode4BC", QStringLiteral("=<E5"));
    scan("txtBGR4BC", QStringLiteral("=%9700"));
    press("pbStartBC");
    EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "EB");
    EXPECT_FALSE(prompts().join('|').contains(QStringLiteral("nicht für den allgemeinen Bestand"))) << prompts().join('|').toStdString();
    type("Text2", "20.04.2026");
    type("Text3", "G123498654321");
    platform::script::clearShown();
    press("Command1");
    EXPECT_EQ(prompts(), QStringList{"Sie haben noch keine Patienten ausgewählt"});
    EXPECT_EQ(grid().rowCount(), 0);
    s.close();

    open();
    platform::script::clearShown();
    scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
    scan("txtBGR4BC", QStringLiteral("=%9700"));
    press("pbStartBC");
    EXPECT_TRUE(prompts().join('|').contains(QStringLiteral("nicht für den allgemeinen Bestand"))) << prompts().join('|').toStdString();
}

TEST_P(UnitBarcodes, ExpiryOverwritesTheTypedDateAndADayThatDoesNotExistRefusesTheUnit)
{
    const struct {
        const char* scanned;
        const char* box;
        const char* text2;
    } cases[] = {
        {"&>0261102359", "026110", "20.04.2026"},
        {"026120", "026120", "30.04.2026"},
        {"", "", "01.04.2026"},  // no code: the date typed stays (the product choice proposes none)
        {"026366", "026366", ""},
        {"026000", "026000", ""},
        {"02A110", "02A110", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scanned);
        open();
        scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
        scan("txtBGR4BC", QStringLiteral("=%0600"));
        scan("txtAblDat4BC", QString::fromLatin1(c.scanned), false);
        w<QLineEdit>("Text2")->setText(QStringLiteral("01.04.2026"));  // typed before the scan
        press("pbStartBC");
        EXPECT_EQ(w<QLineEdit>("txtAblDat4BC")->text(), c.box);
        EXPECT_EQ(w<QLineEdit>("Text2")->text(), c.text2);
        type("Text3", QStringLiteral("DE%1").arg(QString::fromLatin1(c.box).rightJustified(7, '0')));
        platform::script::clearShown();
        press("Command1");
        if (*c.text2) {
            EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
            ASSERT_EQ(grid().rowCount(), 1);
            EXPECT_EQ(grid().cell(0, QStringLiteral("Ablaufdatum")), c.text2);
            EXPECT_EQ(grid().cell(0, QStringLiteral("Blutgruppe")), "A -         ");
        } else {
            EXPECT_EQ(prompts(), QStringList{"Das Ablaufdatum der Konserve fehlt! Bitte das Ablaufdatum vom Etikett eingeben."});
            EXPECT_EQ(grid().rowCount(), 0);
        }
    }
}

TEST_P(UnitBarcodes, EnterMovesOnLeerenEmptiesWhatTheFrameFilled)
{
    frmKonsEin& s = open();
    scan("txtProduktcode4BC", QStringLiteral("=<E3086V00"));
    EXPECT_EQ(s.focusWidget(), w("txtBGR4BC"));
    scan("txtBGR4BC", QStringLiteral("=%8400"));
    EXPECT_EQ(s.focusWidget(), w("txtAblDat4BC"));
    scan("txtAblDat4BC", QStringLiteral("&>026110"));
    EXPECT_EQ(s.focusWidget(), w("txtAblDat4BC"));  // the expiry box has no key of its own
    EXPECT_EQ(w<QLineEdit>("txtProduktcode4BC")->text(), "=<E3086V00");  // nothing taken before "Start"
    press("pbStartBC");
    press("pbBCClean");
    for (const char* box : {"txtProduktcode4BC", "txtBGR4BC", "txtAblDat4BC"}) EXPECT_EQ(w<QLineEdit>(box)->text(), "") << box;
    // The group and expiry the codes gave go with them: the next bag is read from its own label.
    EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "TK");
    EXPECT_EQ(entry(), (QStringList{"", "", "", "", "", "", "<hidden>"}));
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");

    // Without the setting the frame is not there.
    settings::setInteger(QStringLiteral("KONSEIN_WITH_BC"), 0);
    open();
    EXPECT_TRUE(w("fr4BC")->isHidden());
}

// A label whose code is not for the general stock: no unit is taken in until "Leeren", even with
// a group chosen by hand meanwhile.
TEST_P(UnitBarcodes, ARefusedCodeBlocksTheUnitUntilTheBoxesAreEmptied)
{
    open();
    scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
    scan("txtBGR4BC", QStringLiteral("=%Mq00"));
    scan("txtAblDat4BC", QStringLiteral("&>026110"), false);
    press("pbStartBC");
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "0");
    pick<vlxRh>("vlxRh1", "+");
    type("Text3", QStringLiteral("DE0000001"));
    platform::script::clearShown();
    press("Command1");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().at(0).startsWith("Der Blutgruppencode Mq00 (Quarantäne")) << prompts().at(0).toStdString();
    EXPECT_TRUE(prompts().at(0).endsWith("Bitte mit \"Leeren\" die Barcodefelder leeren.")) << prompts().at(0).toStdString();
    EXPECT_EQ(grid().rowCount(), 0);

    press("pbBCClean");
    // The expiry the refused codes gave goes with them: it is typed from the label.
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");
    type("Text2", QStringLiteral("20.04.2026"));
    type("Text3", QStringLiteral("DE0000001"));
    platform::script::clearShown();
    press("Command1");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    EXPECT_EQ(grid().rowCount(), 1);
}

// The unit's journey from its label into the stock: scanned, numbered, taken in and stored.
TEST_P(UnitBarcodes, JourneyFromTheLabelsBarcodesIntoTheStock)
{
    clock::setForTest([] { return QDateTime(QDate(2020, 1, 10), QTime(9, 30, 0)); });
    settings::setInteger(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL"), 1);
    frmKonsEin& s = open();
    scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
    scan("txtBGR4BC", QStringLiteral("=%5120"));
    scan("txtAblDat4BC", QStringLiteral("&>0200342359"), false);
    press("pbStartBC");
    EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "EK");
    EXPECT_EQ(w<QLabel>("Label18")->text(), "Erythrozytenkonzentrat");
    // "2" carries the phenotype C+ c+ E- e+ but no Kell: the site row's "-" is not the label's.
    EXPECT_EQ(entry(), (QStringList{"0", "+", "Cc", "D.", "ee", "", "0 +CcD.ee"}));
    EXPECT_EQ(w<QLineEdit>("txtAblDat4BC")->text(), "020034");
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "03.02.2020");
    ASSERT_EQ(s.focusWidget(), w("Text3"));
    QTest::keyClicks(w<QLineEdit>("Text3"), QStringLiteral("DE7654321"));
    press("Command1");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().row(0).cells.mid(0, 4), (QStringList{"03.02.2020", "DE7654321", "0 +CcD.ee   ", "EK"}));
    w<QComboBox>("Combo2")->setCurrentIndex(0);
    press("Command2");
    const auto rs = db().query(QStringLiteral("SELECT KNR, bart, BGR, abldat FROM blutban1"));
    ASSERT_EQ(rs.RecordCount(), 1);
    QStringList stored;
    for (const QVariant& v : rs.rows().at(0)) stored << v.toString();
    EXPECT_EQ(stored, (QStringList{"DE7654321", "EK", "0 +CcD.ee", "2020.02.03"}));
}

// Bags of other groups and expiries in a row: each bag's codes are read from empty boxes, and a
// scan appended to the codes of the bag before refuses the take-over, naming the box.
TEST_P(UnitBarcodes, EachBagIsReadFromEmptyBoxesAndAnAppendedScanIsRefused)
{
    clock::setForTest([] { return QDateTime(QDate(2020, 1, 10), QTime(9, 30, 0)); });
    frmKonsEin& s = open();
    const struct {
        const char* group;
        const char* expiry;
        const char* knr;
        QStringList row;  // expiry, number, group, product
    } bags[] = {{"=%5100", "&>0200342359", "DE7654321", {"03.02.2020", "DE7654321", "0 +", "EK"}},
                {"06", "&>020030", "DE7654322", {"30.01.2020", "DE7654322", "A -", "EK"}}};
    for (const auto& b : bags) {
        SCOPED_TRACE(b.knr);
        platform::script::clearShown();
        scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
        scan("txtBGR4BC", QString::fromLatin1(b.group));
        scan("txtAblDat4BC", QString::fromLatin1(b.expiry), false);
        press("pbStartBC");
        ASSERT_EQ(s.focusWidget(), w("Text3"));
        QTest::keyClicks(w<QLineEdit>("Text3"), QString::fromLatin1(b.knr));
        QTest::keyClick(w<QLineEdit>("Text3"), Qt::Key_Return);
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
        const int last = grid().rowCount() - 1;
        ASSERT_GE(last, 0);
        QStringList cells = grid().row(last).cells.mid(0, 4);
        for (QString& c : cells) c = vb::trim(c);
        EXPECT_EQ(cells, b.row);
        for (const char* box : {"txtProduktcode4BC", "txtBGR4BC", "txtAblDat4BC", "Text2"}) EXPECT_EQ(w<QLineEdit>(box)->text(), "") << box;
    }
    ASSERT_EQ(grid().rowCount(), 2);

    // The next bag's group scanned behind the last one's: nothing of either is taken.
    scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
    scan("txtBGR4BC", QStringLiteral("=%5100"));
    scan("txtAblDat4BC", QStringLiteral("&>020034"), false);
    press("pbStartBC");
    scan("txtBGR4BC", QStringLiteral("06"));
    platform::script::clearShown();
    press("pbStartBC");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_EQ(prompts().at(0), QStringLiteral("Das Feld \"Blutgruppe\" enthält mehr als einen Code (510006)! Die Konserve wird nicht aufgenommen."));
    EXPECT_EQ(entry(), (QStringList{"", "", "", "", "", "", "<hidden>"}));
    EXPECT_EQ(s.focusWidget(), w("txtBGR4BC"));
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "0");
    pick<vlxRh>("vlxRh1", "+");
    type("Text2", QStringLiteral("03.02.2020"));
    type("Text3", QStringLiteral("DE7654323"));
    platform::script::clearShown();
    press("Command1");
    ASSERT_EQ(prompts().size(), 1);
    EXPECT_TRUE(prompts().at(0).endsWith("Bitte mit \"Leeren\" die Barcodefelder leeren.")) << prompts().at(0).toStdString();
    EXPECT_EQ(grid().rowCount(), 2);
}

// A box refused for two codes holds them selected: the next scan replaces them, and that bag is
// taken from its own codes without "Leeren". Pressed again unchanged, the box is refused again.
TEST_P(UnitBarcodes, ABoxRefusedForTwoCodesTakesTheNextScanFresh)
{
    clock::setForTest([] { return QDateTime(QDate(2020, 1, 10), QTime(9, 30, 0)); });
    frmKonsEin& s = open();
    scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
    scan("txtBGR4BC", QStringLiteral("62009510"));
    scan("txtAblDat4BC", QStringLiteral("&>0200342359"), false);
    platform::script::clearShown();
    press("pbStartBC");
    ASSERT_EQ(prompts().size(), 1);
    auto* box = w<QLineEdit>("txtBGR4BC");
    EXPECT_EQ(s.focusWidget(), box);
    EXPECT_EQ(box->selectedText(), box->text());
    platform::script::clearShown();
    press("pbStartBC");
    EXPECT_EQ(prompts().size(), 1) << "the same two codes are refused again";

    scan("txtBGR4BC", QStringLiteral("=%5100"));
    EXPECT_EQ(box->text(), "=%5100");
    platform::script::clearShown();
    press("pbStartBC");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    ASSERT_EQ(s.focusWidget(), w("Text3"));
    QTest::keyClicks(w<QLineEdit>("Text3"), QStringLiteral("DE7654329"));
    press("Command1");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(vb::trim(grid().row(0).cells.at(2)), "0 +");
}

// Kell and formula are the label's: its third character gives them or nothing, the site's rows
// (all saying Kell negative, two a formula) never fill what the label leaves open, and one against
// the label refuses the unit, naming both.
TEST_P(UnitBarcodes, AScannedLabelsKellSignIsTheLabels)
{
    settings::setInteger(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL"), 1);
    const struct {
        const char* code;
        QStringList entry;  // ABO, Rh, C, D, E, Kell, Label6
        const char* prompt;
    } cases[] = {
        {"=%5100", {"0", "+", "", "D.", "", "", "0 +"}, nullptr},
        {"=%5110", {"", "", "", "", "", "", "<hidden>"},
         "Der Blutgruppencode 5110 (Rh-Formel ccD.ee) widerspricht der Rh-Formel CcD.ee der Tabelle BCCode2BGR! Die Konserve wird nicht "
         "aufgenommen."},
        {"=%5120", {"0", "+", "Cc", "D.", "ee", "", "0 +CcD.ee"}, nullptr},
        {"=%5130", {"0", "+", "Cc", "D.", "Ee", "", "0 +CcD.Ee"}, nullptr},
        {"=%51A0", {"0", "+", "cc", "D.", "ee", "negativ", "0 +ccD.ee -"}, nullptr},
        {"=%51J0", {"", "", "", "", "", "", "<hidden>"},
         "Der Blutgruppencode 51J0 (Kell +) widerspricht dem Kell - der Tabelle BCCode2BGR! Die Konserve wird nicht aufgenommen."},
        {"=%51T0", {"0", "+", "", "D.", "", "positiv", "0 +       +"}, nullptr},
        // Without the identifier the code is the site's own: its rows give what they hold.
        {"510", {"0", "+", "", "D.", "", "negativ", "0 +       -"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        open();
        groupOfTheUnitBefore();
        platform::script::clearShown();
        scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
        scan("txtBGR4BC", QString::fromLatin1(c.code));
        press("pbStartBC");
        EXPECT_EQ(entry(), c.entry);
        EXPECT_EQ(prompts(), c.prompt ? QStringList{QString::fromUtf8(c.prompt)} : QStringList());
    }
}

// What the scanned label gives is the bag's: a formula pair or the Kell sign changed afterwards
// never lists the bag under another group than its label says.
TEST_P(UnitBarcodes, AGroupChangedAfterTheLabelsScanIsNeverTheUnits)
{
    clock::setForTest([] { return QDateTime(QDate(2020, 1, 10), QTime(9, 30, 0)); });
    settings::setInteger(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL"), 1);
    const struct {
        const char* code;
        const char* control;
        const char* value;
    } changes[] = {{"5120", "vlxRhC1", "cc"}, {"5120", "vlxRhE1", "EE"}, {"51T0", "vlxPosNegNT1", "negativ"}};
    for (const auto& c : changes) {
        SCOPED_TRACE(c.control);
        open();
        scan("txtProduktcode4BC", QStringLiteral("=<E0336V00"));
        scan("txtBGR4BC", QStringLiteral("=%") + c.code);
        scan("txtAblDat4BC", QStringLiteral("&>0200342359"), false);
        press("pbStartBC");
        const QString control = QString::fromLatin1(c.control), value = QString::fromLatin1(c.value);
        if (control == "vlxRhC1") pick<vlxRhC>(c.control, value);
        else if (control == "vlxRhE1") pick<vlxRhE>(c.control, value);
        else ASSERT_TRUE(userChoose(*w<vlxPosNegNT>(c.control), vlxPosNegNT::Negative));
        QTest::keyClicks(w<QLineEdit>("Text3"), QStringLiteral("DE7654321"));
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(grid().rowCount(), 0);
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Blutgruppe weicht vom gescannten Blutgruppencode ") + c.code +
                                         " ab! Die Konserve wird nicht aufgenommen."});
        // The refused bag leaves nothing for the next but its number.
        EXPECT_EQ(entry(), (QStringList{"", "", "", "", "", "", "<hidden>"}));
        EXPECT_EQ(w<QLineEdit>("txtBGR4BC")->text(), "");
        EXPECT_EQ(w<QLineEdit>("Text3")->text(), "DE7654321");
    }
    // Leeren empties what the frame filled: the bag is then typed from its label by hand.
    press("pbBCClean");
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "0");
    pick<vlxRh>("vlxRh1", "+");
    pick<vlxRhC>("vlxRhC1", "cc");
    w<QLineEdit>("Text2")->setText(QStringLiteral("03.02.2020"));
    platform::script::clearShown();
    press("Command1");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().row(0).cells.at(1), "DE7654321");
}

INSTANTIATE_TEST_SUITE_P(Engines, UnitBarcodes, testing::ValuesIn(engines()), engineName);

}  // namespace
}  // namespace hemora::test
