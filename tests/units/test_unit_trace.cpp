// The unit trace of "Änderung Konservenstatus": the end states of the trace against the stock, the
// history, the movements and the patient's rows; the number field, the chooser and the product list.
#include "TraceFixture.h"

namespace hemora::test {
namespace {

struct UnitTrace : TraceTest {};

TEST_P(UnitTrace, EachEndOfTheTraceShowsWhatItFound)
{
    // A free unit in stock with an older history row of the same number: the stock row decides.
    unit(QStringLiteral("FREE01"), QStringLiteral("EK"));
    historyUnit(QStringLiteral("FREE01"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
    unit(QStringLiteral("FREE01"), QStringLiteral("EK"));
    move(QStringLiteral("M-FREE"), QStringLiteral("FREE01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    // Only in the history.
    historyUnit(QStringLiteral("HIST01"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
    move(QStringLiteral("M-HIST"), QStringLiteral("HIST01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    // NULL and empty STAT with a patient.
    unit(QStringLiteral("NULL01"), QStringLiteral("EK"), QVariant(), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-NULL"), QStringLiteral("NULL01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    unit(QStringLiteral("EMPT01"), QStringLiteral("EK"), QString(""), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-EMPT"), QStringLiteral("EMPT01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    unit(QStringLiteral("BER001"), QStringLiteral("EK"), QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-BER"), QStringLiteral("BER001"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    unit(QStringLiteral("RES001"), QStringLiteral("EK"), QStringLiteral("RES"), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-RES"), QStringLiteral("RES001"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    // Three movement rows: the newest decides, whatever their order of entry.
    unit(QStringLiteral("THREE1"), QStringLiteral("EK"), QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    move(QStringLiteral("M-3B"), QStringLiteral("THREE1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0209:00:00"), 0);
    move(QStringLiteral("M-3C"), QStringLiteral("THREE1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0309:00:00"));
    move(QStringLiteral("M-3A"), QStringLiteral("THREE1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"), 0);
    unit(QStringLiteral("NOMOVE"), QStringLiteral("EK"), QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    for (const char* p : {"P2", "P3", "P4", "P5"}) {
        const QString knr = QStringLiteral("PAT-") + QString::fromLatin1(p);
        unit(knr, QStringLiteral("EK"), QStringLiteral("VER"), "A +", "2026.04.20", QString::fromLatin1(p), "1");
        move(QStringLiteral("M-") + QString::fromLatin1(p), knr, QStringLiteral("EK"), QString::fromLatin1(p), QStringLiteral("2026.03.0109:00:00"));
    }
    openStatus();

    struct Case {
        const char* knr;
        const char* label6;
        const char* status;  // lKonsStatus(1); nullptr: the row is empty
        const char* patient0;
        const char* patient3;
        const char* moveId;
        QStringList offered;
        bool change;
    };
    const char* found = "Konserve in der Blutbank gefunden";
    const char* inHistory = "Konserve in der historischen Blutbank gefunden";
    const Case cases[] = {
        {"NOTHERE", "Konserve wurde in der Blutbank nicht erfaßt!", nullptr, "", "", "", {}, false},
        {"FREE01", found, nullptr, "Keine Patientenzuweisung, deswegen keine Änderung möglich", "", "", {}, false},
        {"HIST01", inHistory, "VER", "Patientzuteilung:", "Muster Max geb. 04.05.1960", "M-HIST", {"AUS"}, true},
        {"NULL01", found, "FREI", "Patientzuteilung:", "Muster Max geb. 04.05.1960", "M-NULL", {}, false},
        {"EMPT01", found, "", "Patientzuteilung:", "Muster Max geb. 04.05.1960", "M-EMPT", {}, false},
        {"BER001", found, "BER", "Patientzuteilung:", "Muster Max geb. 04.05.1960", "M-BER", {"AUS"}, true},
        {"RES001", found, "RES", "Patientzuteilung:", "Muster Max geb. 04.05.1960", "M-RES", {}, false},
        {"THREE1", found, "BER", "Patientzuteilung:", "Muster Max geb. 04.05.1960", "M-3C", {"AUS"}, true},
        {"NOMOVE", found, "BER", "Keine historischen Daten gefunden!", "", "", {"AUS"}, false},
        {"PAT-P2", found, "VER", "Patientzuteilung:", "Patient deaktiviert", "", {"AUS"}, false},
        {"PAT-P3", found, "VER", "Patientzuteilung:", "Patient deaktiviert", "", {"AUS"}, false},
        {"PAT-P4", found, "VER", "Patientzuteilung:", "Ohne geb. 24.12.1980", "M-P4", {"AUS"}, true},
        {"PAT-P5", found, "VER", "Patientzuteilung:", "Ohnedatum Eva", "M-P5", {"AUS"}, true},
    };
    for (const Case& c : cases) {
        platform::script::clearShown();
        trace(QString::fromLatin1(c.knr));
        SCOPED_TRACE(c.knr);
        EXPECT_EQ(label("Label6"), QString::fromUtf8(c.label6));
        EXPECT_EQ(label("lKonsStatus_0"), c.status ? QStringLiteral("Konservenstatus: ") : QString());
        EXPECT_EQ(label("lKonsStatus_1"), c.status ? QString::fromLatin1(c.status) : QString());
        EXPECT_EQ(label("lPatient_0"), QString::fromUtf8(c.patient0));
        const bool walked = QString::fromUtf8(c.patient0) == QLatin1String("Patientzuteilung:");
        EXPECT_EQ(label("lPatient_1"), walked ? QString::fromLatin1(c.knr).startsWith(QLatin1String("PAT-")) ? QString::fromLatin1(c.knr).mid(4) : QStringLiteral("P1") : QString());
        EXPECT_EQ(label("lPatient_2"), walked ? QStringLiteral("1") : QString());
        EXPECT_EQ(label("lPatient_3"), QString::fromUtf8(c.patient3));
        EXPECT_EQ(label("lIntKRAnal"), QString::fromLatin1(c.moveId));
        EXPECT_EQ(changeOffered(), c.change);
        if (c.change) {
            EXPECT_EQ(offered(), c.offered);
        }
        // A status that offers no change says so where the choice stands, "Ändern" not to be pressed.
        if (QString::fromLatin1(c.moveId).size() > 0 && c.offered.isEmpty()) {
            EXPECT_FALSE(sw("lNoChange")->isHidden());
            const QString code = c.status ? QString::fromLatin1(c.status) : QString();
            EXPECT_EQ(label("lNoChange"), (code.isEmpty() ? QStringLiteral("Ohne Status") : QStringLiteral("Status ") + code) +
                                             QStringLiteral(": keine Änderung möglich"));
            EXPECT_FALSE(sw("pbEdit")->isHidden());
            EXPECT_FALSE(sw("pbEdit")->isEnabled());
        } else {
            EXPECT_TRUE(sw("lNoChange")->isHidden());
        }
        // The date appears only once a new state is chosen.
        EXPECT_TRUE(sw("txtAusDat")->isHidden());
        // Every end gives the search frame back and closes the trace's connection.
        EXPECT_FALSE(sw("Frame1")->isHidden());
        EXPECT_TRUE(sw("Frame2")->isHidden());
        EXPECT_TRUE(label("Label3").isEmpty() && label("Label4").isEmpty() && label("Label5").isEmpty());
        if (QString::fromLatin1(c.knr) == QLatin1String("NOTHERE")) {
            ASSERT_EQ(dialogs().size(), 1);
            EXPECT_EQ(dialogs().at(0).prompt, QStringLiteral("Konserve wurde in der Blutbank nicht erfaßt!"));
            EXPECT_EQ(dialogs().at(0).buttons, platform::vbCritical);
        } else {
            EXPECT_TRUE(dialogs().isEmpty());
        }
    }
}

TEST_P(UnitTrace, TheNumberFieldEnablesTheSearchAndChecksTheNumberWhenLeft)
{
    unit(QStringLiteral("123456"), QStringLiteral("EK"));
    openStatus();
    auto* text = sw<QLineEdit>("Text1");
    auto* search = sw<QPushButton>("Command2");
    EXPECT_FALSE(search->isEnabled());
    // The length counts blanks.
    struct Case {
        const char* typed;
        bool enabled;
    };
    for (const Case& c : {Case{"12345", false}, Case{" 1234", false}, Case{"123456", true}, Case{"1234 ", false}, Case{" 12345", true},
                          Case{"", false}}) {
        text->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(search->isEnabled(), c.enabled) << '"' << c.typed << '"';
    }

    // Three characters: the window's warning, the normalisation's, then the stock check's.
    platform::script::clearShown();
    text->setText(QStringLiteral("abc"));
    win_->Text1_LostFocus();
    ASSERT_EQ(dialogs().size(), 3);
    EXPECT_EQ(dialogs().at(0).prompt, QStringLiteral("Die Konservennummer mindestens 6-stellig sein!"));
    EXPECT_EQ(dialogs().at(0).buttons, platform::vbExclamation);
    EXPECT_EQ(dialogs().at(1).prompt,
              QStringLiteral("Sie haben eine falsche oder keine Konservennummer eingegeben!\r\nDie Konservennummer mindestens 6-stellig sein!"));
    EXPECT_EQ(dialogs().at(2).prompt,
              QStringLiteral("Für diese Konservennummer gibt es keine aktuelle Konserve, bitte erneuern sie ihre Eingabe"));

    // An empty field: no message at all.
    platform::script::clearShown();
    text->setText(QString());
    win_->Text1_LostFocus();
    EXPECT_TRUE(dialogs().isEmpty());

    // A leading "=" of a scan is stripped; the unit's single product is taken over.
    chooseProduct(QStringLiteral("TK"));
    text->setText(QStringLiteral("=123456"));
    win_->Text1_LostFocus();
    EXPECT_EQ(text->text(), QStringLiteral("123456"));
    EXPECT_EQ(sw<QComboBox>("Combo1")->currentText(), QStringLiteral("EK"));
}

// A transfused unit lives only in the history: leaving the number field says nothing, so the press
// on "S&uche starten" that left it is not taken by a message, and the trace finds the unit.
TEST_P(UnitTrace, AUnitOnlyInTheHistoryPassesTheNumberCheck)
{
    historyUnit(QStringLiteral("HIST01"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
    move(QStringLiteral("M-HIST"), QStringLiteral("HIST01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    openStatus();
    chooseProduct(QStringLiteral("EK"));
    auto* text = sw<QLineEdit>("Text1");
    platform::script::clearShown();
    text->setText(QStringLiteral("HIST01"));
    win_->Text1_LostFocus();
    EXPECT_TRUE(dialogs().isEmpty()) << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sw<QComboBox>("Combo1")->currentText(), QStringLiteral("EK"));
    sw<QPushButton>("Command2")->click();
    EXPECT_EQ(label("lKonsStatus_1"), QStringLiteral("VER"));
    EXPECT_TRUE(changeOffered());
    // A number in neither table is still refused.
    platform::script::clearShown();
    text->setText(QStringLiteral("NIRGENDS"));
    win_->Text1_LostFocus();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Für diese Konservennummer gibt es keine aktuelle Konserve, bitte erneuern sie ihre Eingabe"});
}

TEST_P(UnitTrace, TheChooserPicksTheProductOrLeavesItOpen)
{
    unit(QStringLiteral("TWICE1"), QStringLiteral("EK"));
    unit(QStringLiteral("TWICE1"), QStringLiteral("TK"));
    openStatus();
    auto* text = sw<QLineEdit>("Text1");
    for (bool pick : {true, false}) {
        frmKonserven4Auswahl::setUserForTest([pick](frmKonserven4Auswahl& w) {
            if (!pick) {
                w.pbAbbruch()->click();
                return;
            }
            userClickRow(*w.SSDBGrid1(), 1);
            w.pbSelect()->click();
        });
        sw<QComboBox>("Combo1")->setEditText(QStringLiteral("EB"));
        text->setText(QStringLiteral("TWICE1"));
        win_->Text1_LostFocus();
        EXPECT_EQ(sw<QComboBox>("Combo1")->currentText(), pick ? QStringLiteral("TK") : QString()) << pick;
        EXPECT_EQ(gPickedUnitNr, pick ? QStringLiteral("TK") : QString());
    }
}

TEST_P(UnitTrace, AProductChosenFromTheListEmptiesTheResultAndATypedOneDoesNot)
{
    historyUnit(QStringLiteral("HIST01"), QStringLiteral("EK"), QStringLiteral("VER"), QStringLiteral("P1"));
    move(QStringLiteral("M-HIST"), QStringLiteral("HIST01"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("2026.03.0109:00:00"));
    openStatus();
    trace(QStringLiteral("HIST01"));
    ASSERT_TRUE(changeOffered());
    // Typed into the product's text: the result stays, and so does the unit it belongs to.
    sw<QComboBox>("Combo1")->setEditText(QStringLiteral("TK"));
    EXPECT_TRUE(changeOffered());
    EXPECT_EQ(win_->traced().bart, QStringLiteral("EK"));
    EXPECT_EQ(label("lIntKRAnal"), QStringLiteral("M-HIST"));
    // Chosen from the list: the result is gone.
    chooseProduct(QStringLiteral("TK"));
    EXPECT_FALSE(changeOffered());
    EXPECT_TRUE(label("Label6").isEmpty());
    EXPECT_TRUE(label("lIntKRAnal").isEmpty());
    EXPECT_FALSE(win_->traced().found);
    // So does a changed number.
    trace(QStringLiteral("HIST01"));
    ASSERT_TRUE(changeOffered());
    sw<QLineEdit>("Text1")->setText(QStringLiteral("HIST012"));
    EXPECT_FALSE(changeOffered());
    EXPECT_TRUE(label("lPatient_3").isEmpty());
}

HEMORA_DB_TEST_SUITE(UnitTrace);

}  // namespace
}  // namespace hemora::test
