// Taking units into the receipt list: the expiry check, the checks in their order, single units,
// batches, and the blood group composed from the entry controls.
#include "units/UnitsFixture.h"

#include "data/Isbt128.h"

#include "controls/vlxPosNegNT.h"
#include "data/Module8_checks.h"

namespace hemora::test {
namespace {

struct UnitEntry : UnitsTest {
    // Sets the normal blood group A + through the user's clicks.
    void groupAPlus()
    {
        pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
        pick<vlxRh>("vlxRh1", "+");
    }
};

TEST_P(UnitEntry, ExpiryIsAcceptedFromTodayToTheShelfLife)
{
    // TK keeps five days: today is 31.03.2026, the limit 05.04.2026.
    struct Case {
        const char* typed;
        bool ok;
        QStringList messages;
        const char* after;
    };
    const Case cases[] = {
        {"31.03.2026", true, {}, "31.03.2026"},
        {"05.04.2026", true, {}, "05.04.2026"},
        {"2026.04.02", true, {}, "02.04.2026"},
        {"30.03.2026", false, {"Es wurde ein Ablaufdatum kleiner als das heutige Datum eingegeben (30.03.2026)"}, ""},
        {"06.04.2026", false, {"Es wurde ein Ablaufdatum größer als heute + Laufzeit der Konserve eingegeben (06.04.2026)"}, ""},
        // No date: the check's own text once, the box emptied.
        {"31.2.26x", false, {"Sie haben ein falsches Datum eingegeben\n(Form = TT.MM.JJJ oder JJJJ.MM.TT)!"}, ""},
        // None at all: the missing date is named (no date is ever proposed).
        {"", false, {"Das Ablaufdatum der Konserve fehlt! Bitte das Ablaufdatum vom Etikett eingeben."}, ""},
    };
    frmKonsEin& s = open();
    choose("TK");
    for (const Case& c : cases) {
        platform::script::clearShown();
        type("Text2", QString::fromLatin1(c.typed));
        EXPECT_EQ(s.CheckAblDat(), c.ok) << c.typed;
        EXPECT_EQ(prompts(), c.messages) << c.typed;
        // Every refusal of the date carries its warning icon.
        for (const auto& shown : platform::script::shown()) EXPECT_NE(shown.buttons & platform::vbExclamation, 0) << c.typed;
        EXPECT_EQ(w<QLineEdit>("Text2")->text(), QString::fromLatin1(c.after));
    }
}

TEST_P(UnitEntry, ChecksRunInOrderWithTheirTextsAndIcons)
{
    product("EB", "Eigenblut", 35, 3, "EBT", -1, 0);
    product("FFP", "Plasma", 700, 4, "", 0, -1);
    product("OKT1", "Plasma OKT", 365, 5, "OKT", 0, 0);
    struct Case {
        const char* product;
        const char* quantity;
        bool group;
        const char* number;
        const char* message;
    };
    const Case cases[] = {
        {"FFP", "0", true, "123456", "Sie haben keine Menge ausgewählt"},
        {"FFP", "", true, "123456", "Sie haben keine Menge ausgewählt"},
        {"FFP", "abc", true, "123456", "Sie haben keine Menge ausgewählt"},
        {"EB", nullptr, true, "123456", "Sie haben noch keine Patienten ausgewählt"},
        {"EK", nullptr, false, "123456", "Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."},
        {"OKT1", nullptr, false, "123456", "Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."},
        {"FFP", "2", false, "123456", "Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."},
        {"EK", nullptr, true, "12345", "Die Konservennummer/Ch.B.: muß mindestens 6-stellig sein!"},
    };
    for (const Case& c : cases) {
        open();
        SCOPED_TRACE(c.product);
        choose(QString::fromLatin1(c.product));
        type("Text2", "02.04.2026");
        if (c.group) groupAPlus();
        if (c.quantity) type("Text6", QString::fromLatin1(c.quantity));
        type("Text3", QString::fromLatin1(c.number));
        platform::script::clearShown();
        press("Command1");
        ASSERT_EQ(platform::script::shown().size(), 1) << prompts().join('|').toStdString();
        EXPECT_EQ(platform::script::shown().at(0).prompt, QString::fromUtf8(c.message));
        EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical);
        EXPECT_EQ(grid().rowCount(), 0);
    }
}

// A scanner types the number and Enter: the number is normalised and the unit taken at once; the
// focus stays in the number field, so the next scan is taken too and none is lost on a button.
TEST_P(UnitEntry, AScannersEnterTakesTheUnitAndKeepsTheFieldForTheNextScan)
{
    settings::setText(QStringLiteral("KONS_DELIMITER"), QStringLiteral("="));
    frmKonsEin& s = open();
    groupAPlus();
    type("Text2", "20.04.2026");
    QApplication::setActiveWindow(&s);
    s.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    auto* number = w<QLineEdit>("Text3");
    number->setFocus();
    number->clear();
    QTest::keyClicks(number, QStringLiteral("=DE12=34567"));
    QTest::keyClick(number, Qt::Key_Return);
    ASSERT_EQ(grid().rowCount(), 1) << prompts().join('|').toStdString();
    EXPECT_EQ(grid().row(0).cells.at(1), "DE1234567");
    EXPECT_EQ(QApplication::focusWidget(), number);
    // The expiry and the group are each unit's own: the boxes are empty again, and the next
    // unit's are set from its label.
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "");
    groupAPlus();
    type("Text2", "20.04.2026");
    number->setFocus();
    // The next scan goes into the field and is taken as well.
    number->clear();
    QTest::keyClicks(number, QStringLiteral("DE7654321"));
    QTest::keyClick(number, Qt::Key_Return);
    ASSERT_EQ(grid().rowCount(), 2) << prompts().join('|').toStdString();
    EXPECT_EQ(grid().row(1).cells.at(1), "DE7654321");
    EXPECT_EQ(QApplication::focusWidget(), number);
    // A number too short is refused by its check once, and nothing is taken.
    groupAPlus();
    type("Text2", "20.04.2026");
    number->setFocus();
    platform::script::clearShown();
    number->clear();
    QTest::keyClicks(number, QStringLiteral("DE1"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(prompts(), QStringList{Module8::knrTooShortText()});
    EXPECT_EQ(grid().rowCount(), 2);
}

// A donation number typed as the label prints it is the bag's number, checked by its check character.
TEST_P(UnitEntry, ADonationNumberTypedFromTheLabelIsListedAsTheBagCarriesIt)
{
    settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(Module8::kIsbtSupplier));
    open();
    const struct {
        const char* typed;
        const char* listed;  // "" when refused
    } cases[] = {{"g123498654321h", "G123498654321"}, {"G1234 98 654321 H", "G123498654321"}, {"g123498654312h", ""}, {"G1234 98 654312 H", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        grid().removeAll();
        groupAPlus();
        type("Text2", "20.04.2026");
        type("Text3", QString::fromLatin1(c.typed));
        platform::script::clearShown();
        press("Command1");
        if (*c.listed) {
            ASSERT_EQ(grid().rowCount(), 1) << prompts().join('|').toStdString();
            EXPECT_EQ(grid().row(0).cells.at(1), QString::fromLatin1(c.listed));
        } else {
            EXPECT_EQ(grid().rowCount(), 0);
            EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Spendennummer ") + QString::fromLatin1(c.typed) +
                                             QStringLiteral(" passt nicht zu ihrem Prüfzeichen")});
        }
    }
}

// One bag is one unit whatever the delivery-file setting: every spelling of a donation number in
// stock is "Bereits vorhanden"; a transposed one its check character refuses is named.
TEST_P(UnitEntry, EverySpellingOfADonationNumberInStockIsAlreadyThere)
{
    stockUnit(QStringLiteral("G123498654321"), QStringLiteral("EK"));
    open();
    const QString already = QStringLiteral("Konserve\nBlutart = EK\nKonservennummer: G123498654321\nBereits vorhanden");
    const struct {
        const char* typed;
        QString said;
    } cases[] = {{"g123498654321", already},
                 {"G12349865432100", already},
                 {"=G12349865432100", already},
                 {"G123498654321H", already},
                 {"G1234 98 654321", already},
                 {"G123498654312H", QStringLiteral("Die Spendennummer G123498654312H passt nicht zu ihrem Prüfzeichen")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        groupAPlus();
        type("Text2", "20.04.2026");
        type("Text3", QString::fromLatin1(c.typed));
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(prompts(), QStringList{c.said});
        EXPECT_EQ(grid().rowCount(), 0);
    }
}

// A non-breaking space (AltGr+Space, a copied label text) in a number is a blank: the bag in
// stock is "Bereits vorhanden", never a second unit under an invisible character.
TEST_P(UnitEntry, ANonBreakingSpaceInANumberIsTheSameBag)
{
    stockUnit(QStringLiteral("F300001"), QStringLiteral("EK"));
    stockUnit(QStringLiteral("G123498654321"), QStringLiteral("EK"));
    open();
    const QChar nbsp(0x00A0), narrow(0x202F);
    const struct {
        QString typed;
        const char* held;
    } cases[] = {{QStringLiteral("F300001") + nbsp, "F300001"},
                 {narrow + QStringLiteral("F300001"), "F300001"},
                 {QStringLiteral("F300") + nbsp + QStringLiteral("001"), "F300001"},
                 {QStringLiteral("G1234") + nbsp + QStringLiteral("98") + nbsp + QStringLiteral("654321"), "G123498654321"},
                 {nbsp + QStringLiteral("G123498654321H"), "G123498654321"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toUtf8().toPercentEncoding().constData());
        groupAPlus();
        type("Text2", "20.04.2026");
        type("Text3", c.typed);
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("Konserve\nBlutart = EK\nKonservennummer: ") + QString::fromLatin1(c.held) +
                                         QStringLiteral("\nBereits vorhanden")});
        EXPECT_EQ(grid().rowCount(), 0);
    }
}

// A number with a control character (a pasted tab) is no second unit beside the bag in stock: it is
// refused by name, nothing listed.
TEST_P(UnitEntry, ANumberWithAControlCharacterIsNotListed)
{
    stockUnit(QStringLiteral("F300001"), QStringLiteral("EK"));
    open();
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", QStringLiteral("F300001\t"));
    platform::script::clearShown();
    press("Command1");
    EXPECT_EQ(grid().rowCount(), 0);
    EXPECT_TRUE(prompts().contains(
        QStringLiteral("Die Konservennummer enthält ein unsichtbares Zeichen (z. B. einen Tabulator): bitte die Nummer neu eingeben.")))
        << prompts().join('|').toStdString();
}

// A scanned number its check character refuses ends the Enter road with that one message: the
// number stays in its box, selected, and the next scan replaces it.
TEST_P(UnitEntry, ANumberItsCheckCharacterRefusesEndsTheEnterRoadAndStaysSelected)
{
    settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(Module8::kIsbtSupplier));
    frmKonsEin& s = open();
    groupAPlus();
    type("Text2", "20.04.2026");
    auto* number = w<QLineEdit>("Text3");
    number->setFocus();
    number->clear();
    platform::script::clearShown();
    QTest::keyClicks(number, QStringLiteral("A999926100001X"));
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Spendennummer A999926100001X passt nicht zu ihrem Prüfzeichen")});
    EXPECT_EQ(grid().rowCount(), 0);
    EXPECT_EQ(number->text(), "A999926100001X");
    EXPECT_EQ(number->selectedText(), "A999926100001X");
    EXPECT_EQ(s.focusWidget(), number);
    // The refused number ended the bag: its group and expiry are read again from its label. The
    // next scan replaces the refused number and is taken.
    EXPECT_EQ(w<QLabel>("Label6")->text(), "");
    groupAPlus();
    type("Text2", "20.04.2026");
    number->setFocus();
    const QChar check = isbt::checkCharacter(isbt::checkValue(QStringLiteral("A999926100001")));
    platform::script::clearShown();
    QTest::keyClicks(number, QStringLiteral("A999926100001") + check);
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(vb::trim(grid().row(0).cells.at(1)), "A999926100001");
}

TEST_P(UnitEntry, SingleUnitIsListedAndTheEntryIsResetForTheNext)
{
    settings::setText(QStringLiteral("KONSNR_VORGABE"), QStringLiteral("DE1"));
    frmKonsEin& s = open();
    w<QComboBox>("Combo2")->setCurrentIndex(1);
    EXPECT_EQ(w<QLineEdit>("Text3")->text(), "DE1");
    groupAPlus();
    ASSERT_TRUE(userChoose(*w<vlxPosNegNT>("vlxPosNegNT1"), vlxPosNegNT::Negative));
    EXPECT_EQ(w<QLabel>("Label6")->text(), "A +       -");
    type("Text3", "DE1234567");
    type("Text2", "20.04.2026");
    press("Command1");
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().row(0).cells, (QStringList{"20.04.2026", "DE1234567", "A +         -", "EK", "", "-", "200", "", "10"}));
    EXPECT_EQ(w<QLabel>("Label10")->text(), "2");
    EXPECT_EQ(w<QLineEdit>("Text3")->text(), "DE1");
    // The next unit's expiry and group are its own label's: none stays from the unit before.
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "");
    EXPECT_EQ(w<vlxBlutgruppe>("vlxBlutgruppe1")->value(), "");
    EXPECT_EQ(w<vlxRh>("vlxRh1")->value(), "");
    EXPECT_EQ(w<vlxPosNegNT>("vlxPosNegNT1")->text(), "");
    EXPECT_EQ(w<QComboBox>("Combo2")->currentIndex(), 1);  // the manufacturer stays
    EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "EK");  // and the product
    EXPECT_EQ(s.focusWidget(), w("Text3"));
    EXPECT_EQ(w<QLineEdit>("Text3")->cursorPosition(), 3);

    // Without its expiry, or without its group, a unit is not taken, its number kept.
    type("Text3", "DE7777777");
    for (const char* refusal : {"Das Ablaufdatum der Konserve fehlt! Bitte das Ablaufdatum vom Etikett eingeben.",
                                "Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."}) {
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(refusal)});
        EXPECT_EQ(w<QLineEdit>("Text3")->text(), "DE7777777");
        EXPECT_EQ(grid().rowCount(), 1);
        type("Text2", "20.04.2026");  // the expiry typed: the group is still missing
    }

    // The same number again, then with another product.
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", "DE1234567");
    press("Command1");
    EXPECT_EQ(prompts().last(), "Konserve ist in der\naktuellen Liste bereits aufgenommen!");
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbExclamation);
    EXPECT_EQ(grid().rowCount(), 1);
    choose("TK");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "");  // the product choice empties the shown group
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "0");
    pick<vlxRh>("vlxRh1", "-");
    type("Text2", "02.04.2026");
    type("Text3", "DE1234567");
    press("Command1");
    ASSERT_EQ(grid().rowCount(), 2) << prompts().join('|').toStdString();
    EXPECT_EQ(grid().row(1).cells.at(2).left(3), "0 -");
}

TEST_P(UnitEntry, StockAndHistoryDecideAboutASingleUnit)
{
    stockUnit("777777", "EK");
    stockUnit("888888", "EK", QStringLiteral("A +"), QStringLiteral("2025.01.01"), QString(""), "ban1old");
    open();
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", "777777");
    press("Command1");
    EXPECT_EQ(prompts().last(), "Konserve\nBlutart = EK\nKonservennummer: 777777\nBereits vorhanden");
    EXPECT_EQ(grid().rowCount(), 0);

    platform::script::answer(platform::vbNo);
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", "888888");
    press("Command1");
    EXPECT_EQ(grid().rowCount(), 0);
    platform::script::answer(platform::vbYes);
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", "888888");
    press("Command1");
    EXPECT_EQ(grid().rowCount(), 1);
}

TEST_P(UnitEntry, BatchesNumberTheirUnitsPastWhatStockAndListHold)
{
    product("APO1", "Apotheke", 700, 3, "APO", 0, -1);
    product("FFP", "Plasma", 700, 4, "", 0, -1);
    row("instnrbart", {"instnr", "bart", "aktiv"}, {"100", "APO1", -1});
    stockUnit("BATCH1-001", "APO1");
    stockUnit("BATCH1-002", "APO1");
    // A plasma batch received before: its first two units stand in stock.
    stockUnit("PLAS01-001", "FFP");
    stockUnit("PLAS01-002", "FFP");
    open();
    const auto batch = [&](const char* productCode, const char* number, const char* quantity) {
        choose(QString::fromLatin1(productCode));
        // Each batch's group is set from its label: none stays from the batch before.
        groupAPlus();
        type("Text2", "20.04.2026");
        type("Text3", QString::fromLatin1(number));
        type("Text6", QString::fromLatin1(quantity));
        press("Command1");
    };
    batch("APO1", "BATCH1", "3");
    EXPECT_EQ(column("Kons.Nr.:"), (QStringList{"BATCH1-003", "BATCH1-004", "BATCH1-005"}));
    EXPECT_EQ(column("Hersteller"), (QStringList{"", "", ""}));
    EXPECT_EQ(column("PNR"), (QStringList{" ", " ", " "}));
    EXPECT_EQ(w<QLabel>("Label10")->text(), "4");
    EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "EK");  // the product choice starts anew
    EXPECT_TRUE(w("Text6")->isHidden());

    grid().removeAll();
    platform::script::clearShown();
    batch("FFP", "PLAS01", "2");
    EXPECT_EQ(column("Kons.Nr.:"), (QStringList{"PLAS01-003", "PLAS01-004"}));
    batch("FFP", "PLAS02", "2");
    batch("FFP", "PLAS02", "2");
    EXPECT_EQ(column("Kons.Nr.:"), (QStringList{"PLAS01-003", "PLAS01-004", "PLAS02-001", "PLAS02-002", "PLAS02-003", "PLAS02-004"}));
    EXPECT_EQ(column("Hersteller").first(), "");  // no supplier chosen

    grid().removeAll();
    batch("FFP", "PLAS03", "0.4");  // passes the check, adds nothing
    EXPECT_EQ(grid().rowCount(), 0);
    EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "EK");
}

TEST_P(UnitEntry, BatchNumbersKeepAllTheirDigitsPast999)
{
    product("APO1", "Apotheke", 700, 3, "APO", 0, -1);
    row("instnrbart", {"instnr", "bart", "aktiv"}, {"100", "APO1", -1});
    for (int i = 1; i <= 998; ++i) stockUnit(QStringLiteral("BIG001-%1").arg(i, 3, 10, QLatin1Char('0')), "APO1");
    open();
    choose("APO1");
    type("Text2", "20.04.2026");
    type("Text3", "BIG001");
    type("Text6", "3");
    press("Command1");
    EXPECT_EQ(column("Kons.Nr.:"), (QStringList{"BIG001-999", "BIG001-1000", "BIG001-1001"}));
}

TEST_P(UnitEntry, BloodGroupTextsAreComposedFromTheControls)
{
    product("OKT1", "Plasma OKT", 365, 3, "OKT", 0, 0);
    struct Case {
        const char *abo, *rh, *c, *d, *e;
        QString kell;
        const char* display;
        const char* stored;
    };
    const Case cases[] = {
        {"AB", "+", nullptr, nullptr, nullptr, vlxPosNegNT::NotTested, "AB+", "AB+         "},
        {"0", "-", "cc", "dd", "ee", vlxPosNegNT::Negative, "0 -ccddee -", "0 -ccddee   -"},
        {"A", "+", nullptr, nullptr, nullptr, vlxPosNegNT::Positive, "A +       +", "A +         +"},
        {"B", "+", "Cc", nullptr, "ee", vlxPosNegNT::NotTested, "B +", "B +         "},
    };
    for (const Case& c : cases) {
        open();
        SCOPED_TRACE(c.display);
        pick<vlxBlutgruppe>("vlxBlutgruppe1", QString::fromLatin1(c.abo));
        pick<vlxRh>("vlxRh1", QString::fromLatin1(c.rh));
        if (c.c) pick<vlxRhC>("vlxRhC1", QString::fromLatin1(c.c));
        if (c.d) {
            pick<vlxRhD_1_m>("vlxRhD_1_m1", QString::fromLatin1(c.d));
        } else if (c.c) {
            w<vlxRhD_1_m>("vlxRhD_1_m1")->clear();
        }
        if (c.e) pick<vlxRhE>("vlxRhE1", QString::fromLatin1(c.e));
        if (c.kell != vlxPosNegNT::NotTested) {
            ASSERT_TRUE(userChoose(*w<vlxPosNegNT>("vlxPosNegNT1"), c.kell));
        }
        EXPECT_EQ(w<QLabel>("Label6")->text(), QString::fromLatin1(c.display));
        type("Text2", "20.04.2026");
        type("Text3", "ABC123456");
        press("Command1");
        ASSERT_EQ(grid().rowCount(), 1);
        EXPECT_EQ(grid().cell(0, QStringLiteral("Blutgruppe")), QString::fromLatin1(c.stored));
    }
    // An ABO group while the Rh factor is empty: nothing to show.
    open();
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "");
    EXPECT_TRUE(w("Label6")->isHidden());
    // OKT: the ABO part alone, whatever the rest holds.
    pick<vlxRh>("vlxRh1", "-");
    choose("OKT1");
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "B");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "B ");
}

TEST_P(UnitEntry, AnRhDSignItsFormulaContradictsRefusesTheUnit)
{
    struct Case {
        const char *rh, *d;
        bool taken;
    };
    // In a donor unit D., Du and Dw are D positive: only dd stands with "-".
    const Case cases[] = {{"-", "D.", false}, {"-", "Du", false}, {"-", "Dw", false}, {"+", "dd", false},
                          {"-", "dd", true},  {"+", "D.", true},  {"+", "Du", true}};
    for (const Case& c : cases) {
        open();
        SCOPED_TRACE(testing::Message() << c.rh << c.d);
        pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
        pick<vlxRh>("vlxRh1", QString::fromLatin1(c.rh));
        pick<vlxRhC>("vlxRhC1", "cc");
        pick<vlxRhD_1_m>("vlxRhD_1_m1", QString::fromLatin1(c.d));
        pick<vlxRhE>("vlxRhE1", "ee");
        type("Text2", "20.04.2026");
        type("Text3", "ABC123456");
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(grid().rowCount(), c.taken ? 1 : 0);
        if (c.taken) continue;
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("Bei dem Blutprodukt EK Konserve Nr.: ABC123456 widersprechen sich Rh D ") +
                                         QString::fromLatin1(c.rh) + QStringLiteral(" und die Rh-Formel cc") + QString::fromLatin1(c.d) +
                                         QStringLiteral("ee! Die Konserve wird nicht aufgenommen.")});
    }
}

TEST_P(UnitEntry, AUnitWithoutProductIsRefused)
{
    open();
    groupAPlus();
    w<QComboBox>("Combo1")->setCurrentIndex(-1);
    type("Text2", "20.04.2026");
    type("Text3", "ABC123456");
    platform::script::clearShown();
    press("Command1");
    EXPECT_EQ(prompts(), QStringList{"Sie haben kein Blutprodukt ausgewählt!"});
    EXPECT_EQ(grid().rowCount(), 0);
}

TEST_P(UnitEntry, WeakDIsShownAsDwOnlyWhereTheSiteAsks)
{
    for (const short only : {short(0), short(1)}) {
        settings::setInteger(QStringLiteral("ONLY_DW_ALS_ERGEBNIS"), only);
        open();
        pick<vlxRhD_1_m>("vlxRhD_1_m1", "Du");
        EXPECT_EQ(w<vlxRhD_1_m>("vlxRhD_1_m1")->value(), only ? "Dw" : "Du");
    }
}

// An autologous bag's group is its own label's, read on the normal set: her stored group is shown
// beside it, never taken for it, and a label contradicting it is refused naming both. No group of
// the bag before stays for the next.
TEST_P(UnitEntry, AnOrdinaryUnitAfterAnAutologousOneKeepsItsOwnAboGroup)
{
    product("EB", "Eigenblut", 35, 3, "EBT", -1, 0);
    frmKonsEin& s = open();
    choose("EB");
    s.setAutologousPatient("12345678", "Muster", "Max", "0 -");
    EXPECT_EQ(s.findChild<QWidget*>(QStringLiteral("Picture1")), nullptr);  // no entry set of her own
    EXPECT_FALSE(w("Frame3")->isHidden());
    EXPECT_EQ(w<QLabel>("Label11")->text(), "0 -");
    // Without the label's group the bag is refused: her stored group is not the bag's.
    type("Text2", "20.04.2026");
    type("Text3", "EIGEN0001");
    platform::script::clearShown();
    press("Command1");
    EXPECT_EQ(prompts(), QStringList{"Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."});
    // A label of another group: another person's bag, or she was chosen wrongly.
    const struct {
        const char *abo, *rh;
        QStringList said;
    } labels[] = {{"A", "-", {"Blutgruppe A - der Konserve widerspricht der gespeicherten 0 - des Patienten 12345678"}},
                  {"0", "+", {"Blutgruppe 0 + der Konserve widerspricht der gespeicherten 0 - des Patienten 12345678"}},
                  {"0", "-", {}}};
    for (const auto& l : labels) {
        SCOPED_TRACE(l.abo + std::string(l.rh));
        pick<vlxBlutgruppe>("vlxBlutgruppe1", QString::fromLatin1(l.abo));
        pick<vlxRh>("vlxRh1", QString::fromLatin1(l.rh));
        type("Text2", "20.04.2026");
        type("Text3", "EIGEN0001");
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(prompts(), l.said);
    }
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().cell(0, QStringLiteral("PNR")), "12345678");
    EXPECT_EQ(grid().cell(0, QStringLiteral("Blutgruppe")), "0 -         ");

    // The ordinary unit after it is refused until its own group is chosen.
    choose("EK");
    pick<vlxRhE>("vlxRhE1", "ee");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "");
    type("Text2", "20.04.2026");
    type("Text3", "NORMAL0001");
    platform::script::clearShown();
    press("Command1");
    EXPECT_EQ(prompts(), QStringList{"Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."});
    EXPECT_EQ(w<QLineEdit>("Text3")->text(), "NORMAL0001");
    pick<vlxRh>("vlxRh1", "+");
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
    EXPECT_EQ(w<QLabel>("Label6")->text(), "A +");
    type("Text2", "20.04.2026");  // the refusal ended the bag: its expiry is typed again
    press("Command1");
    ASSERT_EQ(grid().rowCount(), 2) << prompts().join('|').toStdString();
    EXPECT_EQ(grid().cell(1, QStringLiteral("Blutgruppe")), "A +         ");
}

TEST_P(UnitEntry, SapMaterialNumberMustBeFoundOrTyped)
{
    settings::setInteger(QStringLiteral("SAPMAT_GET_SAPMATNR"), 2);
    open();
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", "SAP123456");
    press("Command1");
    EXPECT_EQ(prompts(), (QStringList{"Für dieses Blutprodukt von diesem Lieferanten kann keine SAP-Materialnummer bestimmt "
                                      "werden, bitte manuell eingeben oder in HemoraAdmin eine SAP-Materialnummer anlegen !!",
                                      "Sie müssen eine SAP-Materialnummer eingeben !!!"}));
    EXPECT_EQ(grid().rowCount(), 0);
    w<QComboBox>("cmbSAPMATNR")->setEditText("M-77");
    // The refused press ended the bag: its group and expiry are read again from its label.
    groupAPlus();
    type("Text2", "20.04.2026");
    type("Text3", "SAP123456");
    press("Command1");
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().cell(0, QStringLiteral("SAPMATNR")), "M-77");
}

// Whatever refused a bag, the next bag typed with its number and expiry alone takes nothing of
// it: no group, formula, Kell, expiry or scanned code stays.
TEST_P(UnitEntry, ARefusedBagLeavesNothingForTheNext)
{
    settings::setInteger(QStringLiteral("KONSEIN_WITH_BC"), 1);
    struct Case {
        const char* name;
        const char* expiry;
        const char* number;
        const char* d;     // the formula's D pair (with cc and ee)
        bool leaveField;   // the number is refused on leaving its field
    };
    const Case cases[] = {
        {"expiry yesterday", "30.03.2026", "F100001", "D.", false},
        {"number too short", "20.04.2026", "F1000", "D.", false},
        {"formula against Rh D", "20.04.2026", "F100001", "dd", false},
        {"check character on leaving", "20.04.2026", "A999926100001X", "D.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.leaveField) settings::setText(QStringLiteral("LS_LIEFERANT"), QString::fromLatin1(Module8::kIsbtSupplier));
        frmKonsEin& s = open();
        groupAPlus();
        pick<vlxRhC>("vlxRhC1", "Cc");
        pick<vlxRhD_1_m>("vlxRhD_1_m1", QString::fromLatin1(c.d));
        pick<vlxRhE>("vlxRhE1", "ee");
        ASSERT_TRUE(userChoose(*w<vlxPosNegNT>("vlxPosNegNT1"), vlxPosNegNT::Negative));
        type("txtProduktcode4BC", "=<E0001");
        type("Text2", QString::fromLatin1(c.expiry));
        type("Text3", QString::fromLatin1(c.number));
        platform::script::clearShown();
        if (c.leaveField) s.text3_lostfocus();
        else press("Command1");
        ASSERT_FALSE(prompts().isEmpty());
        EXPECT_EQ(grid().rowCount(), 0);
        EXPECT_EQ(w<QLabel>("Label6")->text(), "");
        EXPECT_EQ(w<vlxBlutgruppe>("vlxBlutgruppe1")->value(), "");
        EXPECT_EQ(w<vlxRh>("vlxRh1")->value(), "");
        EXPECT_EQ(w<vlxRhC>("vlxRhC1")->value(), "");
        EXPECT_EQ(w<vlxRhD_1_m>("vlxRhD_1_m1")->value(), "");
        EXPECT_EQ(w<vlxRhE>("vlxRhE1")->value(), "");
        EXPECT_EQ(w<vlxPosNegNT>("vlxPosNegNT1")->text(), "");
        EXPECT_EQ(w<QLineEdit>("Text2")->text(), "");
        EXPECT_EQ(w<QLineEdit>("txtProduktcode4BC")->text(), "");
        EXPECT_EQ(w<QComboBox>("Combo1")->currentText(), "EK");  // the product stays
        settings::setText(QStringLiteral("LS_LIEFERANT"), QString());
        // The next bag, typed with number and expiry only, is refused for its missing group.
        type("Text2", "20.04.2026");
        type("Text3", "F100002");
        platform::script::clearShown();
        press("Command1");
        EXPECT_EQ(prompts(), QStringList{"Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen."});
        EXPECT_EQ(grid().rowCount(), 0);
        EXPECT_EQ(w<QLineEdit>("Text3")->text(), "F100002");  // the refused number stays
    }
}

HEMORA_DB_TEST_SUITE(UnitEntry);

}  // namespace
}  // namespace hemora::test
