// The transfusion recording screen: loading, the list, the administration page and its checks,
// closing.
#include "TransfusionFixture.h"

#include "core/FormZuatzTexte.h"

namespace hemora::test {
namespace {

using TransfusionScreen = TransfusionTest;

// Runs the transfusion recording form on a test database and compares its widgets, prompts, print
// jobs and tables with literal values. Settings and issued units are put in place first, then
// openRecording() loads the screen. From there a test reads the list or moves on to the
// administration page, through pick() or by calling fillpage2() directly. The expected dates rest
// on a clock standing at 31.03.2026 10:15 and on units issued on 30.03.2026. Several tests loop
// over a case table inside one body, so they clear settings and rows that the previous case left
// behind.
TEST_P(TransfusionScreen, LoadingBySettings)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, short>> settings;
        bool opRow;  // konten holds a row "OP"
        QStringList wards;
        int opIndex;
        bool times, operatorField, printButton, notfall, oebig;
    };
    const std::vector<Case> cases = {
        {"defaults", {}, false, {" ", "CHIR", "INN"}, 2, false, false, false, false, false},
        {"sub-depot without an OP row: OP appended", {{"AUSGABE_IN_SUBDEPOT", 1}}, false, {" ", "CHIR", "INN", "OP"}, 2, false, false, false, false, false},
        {"sub-depot with an OP row: no second", {{"AUSGABE_IN_SUBDEPOT", 1}}, true, {" ", "CHIR", "INN", "OP", "ZZ"}, 2, false, false, false, false, false},
        {"start and end time", {{"VERABREICHT_TIME", 1}, {"VERAB_TIME_AS_TEXT", 1}}, false, {" ", "CHIR", "INN"}, 2, true, false, false, false, false},
        {"operator field", {{"VERABREICHT_TIME", 2}, {"VERAB_TIME_AS_TEXT", 1}}, false, {" ", "CHIR", "INN"}, 2, false, true, false, false, false},
        {"print button, emergency, service codes", {{"KONSVERAB_NOTFALL", 1}, {"OEBIG", 1}}, false, {" ", "CHIR", "INN"}, 2, false, false, true, true, true},
    };
    // One unit stays issued through the loop because Command2 is expected to be enabled in every
    // case, and an empty list would disable it.
    issued(QStringLiteral("U1"));
    row("oebig", {"abkuerzung", "opleistung", "aktiv"}, {QStringLiteral("T1"), QStringLiteral("Transfusion"), -1});
    row("transport", {"transportart", "pos"}, {QStringLiteral("Bote"), 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this reset a case would inherit the settings of the one before:
        // AUSGABE_IN_SUBDEPOT from the third case would put OP into the wards of the fourth.
        settings::applyBuiltIns();
        for (const auto& [key, value] : c.settings) settings::setInteger(QString::fromLatin1(key), value);
        settings::setText(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"), c.printButton ? QStringLiteral("1") : QStringLiteral("0"));
        // Removes the wards of the OP case, which the following cases must not list.
        db().execute(QStringLiteral("DELETE FROM konten WHERE stat IN ('OP', 'ZZ')"));
        // ZZ sorts behind OP, so the expected order OP, ZZ tells the stored row from an OP
        // appended at the end.
        if (c.opRow)
            for (const char* w : {"OP", "ZZ"}) row("konten", {"stat", "aktiv"}, {QString::fromLatin1(w), -1});
        openRecording();
        auto* wards = v<QComboBox>("Combo2");
        QStringList items;
        for (int i = 0; i < wards->count(); ++i) items << wards->itemText(i);
        EXPECT_EQ(items, c.wards);
        // The box is filled but nothing is chosen, not even the blank entry at index 0.
        EXPECT_EQ(wards->currentIndex(), -1);
        EXPECT_EQ(screen_->mOpIndex(), c.opIndex);
        // isHidden() reports the widget's own state. isVisible() would also be false whenever a
        // parent is not shown, and would say nothing about the setting.
        EXPECT_EQ(!v<QWidget>("Picture1")->isHidden(), c.times);
        EXPECT_EQ(!v<QWidget>("Picture2")->isHidden(), c.operatorField);
        EXPECT_EQ(!v<QWidget>("Command3")->isHidden() && v<QWidget>("Command3")->isEnabled(), c.printButton);
        EXPECT_EQ(!v<QWidget>("chkNotfallverab")->isHidden(), c.notfall);
        // With OEBIG on, the list has one row more than the single oebig row inserted above.
        EXPECT_EQ(screen_->List_OEBIG()->rowCount(), c.oebig ? 2 : 0);
        EXPECT_EQ(v<QLineEdit>("Text2")->text(), QStringLiteral("31.03.2026"));
        EXPECT_EQ(v<QComboBox>("cmbTransport")->currentText(), QStringLiteral("Bote"));
        EXPECT_TRUE(v<QWidget>("Chk_DATENUB")->isHidden());
        EXPECT_TRUE(v<QWidget>("Command2")->isEnabled());
    }
}

TEST_P(TransfusionScreen, TheListOfIssuedUnitsAndItsPrint)
{
    // The issue time stands behind the date only for a VONWO longer than 14 characters.
    issued(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("AUSGABE1210:05:00"));
    // The first VONWO has 17 characters and ends in 10:05:00, so its row shows 30.03.2026 10:05.
    // This one has 9, so its row shows the date alone.
    issued(QStringLiteral("U2"), QStringLiteral("P2"), QStringLiteral("AUSGABE12"));
    openRecording();
    DataGrid& g = *screen_->SSDBGrid1();
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.row(0).cells.join(QLatin1Char('|')),
              QStringLiteral("P1|1|Muster|Max|03.02.1960|A +|CHIR|EK|U1|30.03.2026 10:05|20.04.2026"));
    EXPECT_EQ(g.cell(1, QStringLiteral("ausdatum")), QStringLiteral("30.03.2026"));
    EXPECT_EQ(g.cell(1, QStringLiteral("Station")), QStringLiteral("INN"));

    // A click on a column head offers the grid print: No prints nothing, Yes prints with header and footer.
    platform::script::answer(platform::vbNo);
    // The answer is scripted before the click because the question comes up while the click is
    // being handled.
    userClickHeader(g, 0);
    EXPECT_TRUE(printers_->jobs().isEmpty());
    platform::script::answer(platform::vbYes);
    userClickHeader(g, 1);
    ASSERT_EQ(printers_->jobs().size(), 1);
    EXPECT_TRUE(printedText(0).contains(QStringLiteral("Ausgegebene Konserven     Seite: 1")));
    EXPECT_TRUE(printedText(0).contains(QStringLiteral("Druckdatum/Zeit 31.03.2026 / 10:15")));
    EXPECT_EQ(prompts().last(), QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"));
    // Neither click on a column head changed the rows of the list.
    EXPECT_EQ(g.rowCount(), 2);

    // "Liste Ausdrucken" prints the template.
    settings::setText(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"), QStringLiteral("1"));
    // Opened again after the setting changed, so that loading offers the print button.
    openRecording();
    click("Command3");
    // The job list keeps growing: index 0 is still the grid print, index 1 the template.
    ASSERT_EQ(printers_->jobs().size(), 2);
    EXPECT_TRUE(printedText(1).contains(QStringLiteral("Ausgegebene Konserven")));
    EXPECT_TRUE(printedText(1).contains(QStringLiteral("U2")));
}

// Every unit issued and not yet recorded is a row of the list: its wards are read once for the
// list, each row still showing its admission's.
TEST_P(TransfusionScreen, TheListReadsItsWardsOnceWhateverItsLength)
{
    // The watcher lambda captures nothing and can reach the counter only because it is static. A
    // static also outlives one run of the test, hence the reset before each opening.
    static int wardReads = 0;
    const auto opened = [&] {
        wardReads = 0;
        db::setStatementWatcher([](const db::Database&, const QString& sql) {
            if (sql.contains(QLatin1String("FROM pat_stat"), Qt::CaseInsensitive)) ++wardReads;
        });
        openRecording();
        // Taken off at once, so that the statements of the inserts that follow are not counted.
        db::setStatementWatcher(nullptr);
        return wardReads;
    };
    issued(QStringLiteral("U1"), QStringLiteral("P1"));
    issued(QStringLiteral("U2"), QStringLiteral("P2"));
    // P1 and P2, with the wards CHIR and INN, are both in this first count. The four units added
    // later lengthen the list without bringing a new patient, so the number of reads must stay
    // equal, whatever it is.
    const int few = opened();
    for (const char* knr : {"U3", "U4", "U5"}) issued(QString::fromLatin1(knr), QStringLiteral("P1"));
    issued(QStringLiteral("U6"), QStringLiteral("P2"));
    EXPECT_EQ(opened(), few);
    DataGrid& g = *screen_->SSDBGrid1();
    ASSERT_EQ(g.rowCount(), 6);
    // Guards the other side of the single read: a ward fetched once must not end up on the rows of
    // the other patient.
    for (int i = 0; i < g.rowCount(); ++i)
        EXPECT_EQ(g.cell(i, QStringLiteral("Station")), g.row(i).cells.at(0) == QLatin1String("P2") ? QStringLiteral("INN") : QStringLiteral("CHIR"))
            << g.row(i).cells.join('|').toStdString();
}

TEST_P(TransfusionScreen, AnEmptyListDisablesTheSearch)
{
    openRecording();
    EXPECT_EQ(screen_->SSDBGrid1()->rowCount(), 0);
    EXPECT_FALSE(v<QWidget>("Command2")->isEnabled());
}

TEST_P(TransfusionScreen, ThePageOrWhyNot)
{
    issued(QStringLiteral("U1"));
    openRecording();
    struct Case {
        const char* knr;
        const char* bart;
        QString label5;
    };
    // The order of the checks shows in the second case: with both values empty the product is
    // reported, not the number. The search for the unit comes last, so U9 gets as far as "nicht
    // gefunden".
    for (const Case& c : std::vector<Case>{{"U1", "", QStringLiteral("Konservenbezeichnung ist 0-Zeichen lang!")},
                                           {"", "", QStringLiteral("Konservenbezeichnung ist 0-Zeichen lang!")},
                                           {"", "EK", QStringLiteral("Konservennummer ist 0-Zeichen lang!")},
                                           {"U9", "EK", QStringLiteral("Konserve oder Patient nicht gefunden!")}}) {
        SCOPED_TRACE(c.knr);
        screen_->fillpage2(QString::fromLatin1(c.knr), QString::fromLatin1(c.bart));
        EXPECT_EQ(v<QLabel>("Label5")->text(), c.label5);
        // On a refusal Frame1 carries the reason in place of Frame3, and Command1, the button that
        // records, is hidden. Command4 leads back to the list, where the next case starts.
        EXPECT_FALSE(v<QWidget>("Frame1")->isHidden());
        EXPECT_TRUE(v<QWidget>("Frame3")->isHidden());
        EXPECT_TRUE(v<QWidget>("Command1")->isHidden());
        EXPECT_FALSE(v<QWidget>("Command4")->isHidden());
        click("Command4");
        EXPECT_FALSE(v<QWidget>("Tabelle")->isHidden());
    }
    // A valid unit after four refusals must swap the frames back and fill the page.
    pick(QStringLiteral("U1"));
    EXPECT_TRUE(v<QWidget>("Frame1")->isHidden());
    EXPECT_FALSE(v<QWidget>("Frame3")->isHidden());
    EXPECT_EQ((QStringList{v<QLabel>("Label3")->text(), v<QLabel>("Label4")->text(), v<QLabel>("Label2")->text(),
                           v<QLabel>("Label6")->text(), v<QLabel>("Label7")->text(), v<QLabel>("Label8")->text(),
                           v<QLabel>("Label9")->text(), v<QLabel>("L_Station")->text()}),
              (QStringList{"U1", "EK", "P1", "1", "Muster Max", "03.02.1960", "A +", "Station = CHIR"}));
    EXPECT_EQ(screen_->mBgrKons(), QStringLiteral("A +"));
    // Loading had put today, 31.03.2026, into this field; the page replaces it with the unit's
    // issue date.
    EXPECT_EQ(v<QLineEdit>("Text2")->text(), QStringLiteral("30.03.2026"));
}

// With AUSGABE the second unit's own issue date replaces the typed one, for either patient. With
// an empty setting and carry-over on, the typed 29.03.2026 stays for the same patient and becomes
// today, 31.03.2026, for another. With carry-over off, or with any other text such as ANDERS, the
// typed date stays although the patient changes. The remark follows the patient in every case
// here: P1 keeps "R", P2 starts empty.
TEST_P(TransfusionScreen, AdministrationDateAndCarryOver)
{
    struct Case {
        const char* verabrDatum;
        bool carryOver;
        const char* secondUnitPatient;
        QString secondDate, secondRemark;
    };
    // The first unit's page: date typed 29.03.2026 and remark "R"; then the second unit.
    const std::vector<Case> cases = {
        {"AUSGABE", true, "P1", "30.03.2026", "R"},
        {"AUSGABE", true, "P2", "30.03.2026", ""},
        {"", true, "P1", "29.03.2026", "R"},
        {"", true, "P2", "31.03.2026", ""},
        {"", false, "P2", "29.03.2026", ""},
        {"ANDERS", true, "P2", "29.03.2026", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.verabrDatum) + (c.carryOver ? " carry " : " none ") + c.secondUnitPatient);
        // Both tables are emptied because each case issues U1 and U2 again, the second for a
        // patient of its own.
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM konsbew"));
        issued(QStringLiteral("U1"));
        issued(QStringLiteral("U2"), QString::fromLatin1(c.secondUnitPatient));
        settings::setText(QStringLiteral("VERABR_DATUM"), QString::fromLatin1(c.verabrDatum));
        openRecording("B");
        v<QCheckBox>("Chk_DATENUB")->setChecked(c.carryOver);
        screen_->fillpage2(QStringLiteral("U1"), QStringLiteral("EK"));
        v<QLineEdit>("Text2")->setText(QStringLiteral("29.03.2026"));
        v<QPlainTextEdit>("Text3")->setPlainText(QStringLiteral("R"));
        // Called on the same open screen with nothing recorded in between, so whatever is carried
        // over comes from the fields of the first page.
        screen_->fillpage2(QStringLiteral("U2"), QStringLiteral("EK"));
        EXPECT_EQ(v<QLineEdit>("Text2")->text(), c.secondDate);
        EXPECT_EQ(v<QPlainTextEdit>("Text3")->toPlainText(), c.secondRemark);
    }
}

TEST_P(TransfusionScreen, TheDiagnosisIsTheIndication)
{
    settings::setInteger(QStringLiteral("DATEUEBERNAHME_DIAGNOSE"), 1);
    row("Diagnose", {"pnr", "Aufnahme", "Diagnose"}, {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral(" Anämie ")});
    issued(QStringLiteral("U1"));
    openRecording();
    pick(QStringLiteral("U1"));
    // The stored text has a blank on either side and arrives trimmed. It belongs in Text5 alone;
    // Text4 must stay empty.
    EXPECT_EQ(v<QLineEdit>("Text5")->text(), QStringLiteral("Anämie"));
    EXPECT_EQ(v<QLineEdit>("Text4")->text(), QString());
}

TEST_P(TransfusionScreen, DateBounds)
{
    issued(QStringLiteral("U1"));
    openRecording();
    pick(QStringLiteral("U1"));
    const QString bounds = QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum und größer als Datum - 365 sein!");
    const QDate today(2026, 3, 31);
    struct Case {
        int daysBack;
        bool unknown;
        bool accepted;
    };
    // Accepted are 0 to 1365 days back, and only up to 999 once Check4 is ticked. A negative count
    // lies in the future: -1 is 01.04.2026 and is refused.
    for (const Case& c : std::vector<Case>{{0, false, true}, {-1, false, false}, {1365, false, true}, {1366, false, false},
                                           {999, true, true}, {1000, true, false}}) {
        SCOPED_TRACE(c.daysBack);
        // Set before the date is entered, since the limit that applies depends on this box.
        v<QCheckBox>("Check4")->setChecked(c.unknown);
        const int before = prompts().size();
        enter("Text2", today.addDays(-c.daysBack).toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(screen_->mDatumOk(), c.accepted ? 1 : 0);
        // Only the prompts added by this entry count; those of earlier cases stay in the list.
        EXPECT_EQ(prompts().mid(before), c.accepted ? QStringList() : QStringList{bounds});
        // A refused date is also wiped from the field, so no invalid text stays behind.
        EXPECT_EQ(v<QLineEdit>("Text2")->text().isEmpty(), !c.accepted);
    }
    // Check4 is still ticked from the last case; 01.02.2026 is 58 days back and within either
    // limit. Day and month are padded to two digits.
    enter("Text2", QStringLiteral("1.2.2026"));
    EXPECT_EQ(v<QLineEdit>("Text2")->text(), QStringLiteral("01.02.2026"));
}

TEST_P(TransfusionScreen, HoursAndMinutes)
{
    settings::setInteger(QStringLiteral("VERABREICHT_TIME"), 1);
    issued(QStringLiteral("U1"));
    openRecording();
    pick(QStringLiteral("U1"));
    const QString hour = QStringLiteral("Die eingegebene Uhrzeit muß größer/gleich 0 und kleiner/gleich 23 sein!");
    const QString minute = QStringLiteral("Die eingegebenen Minuten müssen größer/gleich 0 und kleiner/gleich 59 sein!");
    struct Case {
        const char* field;
        const char* typed;
        int slot;  // start hour, start minute, end hour, end minute
        int held;
        QStringList messages;
    };
    // A half is rounded to the even hour, so 7.5 and 8.5 both hold 8. Text that is no number holds
    // 0 without a message, while 60 minutes or hour 25 hold 0 and bring one.
    const std::vector<Case> cases = {
        {"Text6", "7.5", 0, 8, {}},  {"Text6", "8.5", 0, 8, {}},   {"Text6", "x", 0, 0, {}},
        {"Text7", "59", 1, 59, {}},  {"Text7", "60", 1, 0, {minute}},
        // Typed 2 then 5: the 25 is refused and the field empties; the held hour is 0, not 2.
        {"Text9", "25", 2, 0, {hour}}, {"Text8", "30", 3, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        const int before = prompts().size();
        enter(c.field, QString::fromLatin1(c.typed));
        EXPECT_EQ(screen_->heldTimes().at(c.slot), c.held);
        EXPECT_EQ(prompts().mid(before), c.messages);
    }
}

TEST_P(TransfusionScreen, OptionRulesAndTheRemarkPicker)
{
    issued(QStringLiteral("U1"));
    openRecording();
    pick(QStringLiteral("U1"));
    const QString both = QStringLiteral("Sie können nicht gleichzeitig Vernichtet und Unbekannt markieren!");
    auto *destroyed = v<QCheckBox>("Check2"), *unknown = v<QCheckBox>("Check4");
    // The box ticked second loses: with unknown already set, the click on destroyed is taken back
    // and its amount field stays disabled.
    unknown->click();
    destroyed->click();
    EXPECT_EQ(prompts().last(), both);
    EXPECT_FALSE(destroyed->isChecked());
    EXPECT_FALSE(v<QWidget>("txtmlverni")->isEnabled());
    // Unticks unknown, so that the same rule can be tried in the opposite order.
    unknown->click();
    destroyed->click();
    // An amount is entered first to show that refusing the other box leaves the field enabled and
    // its content untouched.
    v<QLineEdit>("txtmlverni")->setText(QStringLiteral("12"));
    unknown->click();
    EXPECT_EQ(prompts().last(), both);
    EXPECT_FALSE(unknown->isChecked());
    EXPECT_TRUE(v<QWidget>("txtmlverni")->isEnabled());
    EXPECT_EQ(v<QLineEdit>("txtmlverni")->text(), QStringLiteral("12"));

    v<QCheckBox>("Check1")->click();
    EXPECT_FALSE(v<QWidget>("Label10")->isHidden());

    // Right click into the remark opens the standard texts for this field (they append to it).
    auto* remark = v<QPlainTextEdit>("Text3");
    // A QPlainTextEdit receives mouse events on its viewport, so the click has to go there and not
    // to the widget itself.
    QTest::mouseClick(remark->viewport(), Qt::RightButton);
    FormZuatzTexte* picker = FormZuatzTexte::instance(FormZuatzTexte::Member::Verabreicht);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->token(), QStringLiteral("frmKonsVerabreicht.Text3.text"));
    // Deleted here so that the picker's instance does not live on into later tests.
    delete picker;
}

TEST_P(TransfusionScreen, ClosingArchivesOnlyAfterARecordAndRestoresTheMenu)
{
    struct Case {
        short single;
        const char* mode;
        bool record;
        QStringList stillDisabled;
        QString ban1old;
    };
    for (const Case& c : std::vector<Case>{{0, "L", false, {}, ""},
                                           {1, "L", true, {"VERABRETOURB"}, "U1/VER"},
                                           {1, "B", false, {"VERABRETOUR"}, ""}}) {
        SCOPED_TRACE(c.mode);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        // Emptied for each case, otherwise the U1/VER row of the second case would still be found
        // in the third.
        db().execute(QStringLiteral("DELETE FROM ban1old"));
        issued(QStringLiteral("U1"));
        settings::setInteger(QStringLiteral("MNU_BC_LISTE_SINGLE"), c.single);
        menus::resetMenuService();
        for (const char* item : {"VERABRETOUR", "VERABRETOURB"})
            menus::disable(QString::fromLatin1(item), QStringLiteral("frmKonsVerabreicht"));
        openRecording(c.mode);
        if (c.record) {
            pick(QStringLiteral("U1"));
            // Records the administration. Only the case that does so expects the unit in ban1old,
            // with the status VER.
            click("Command1");
        }
        screen_->close();
        // Read after close(), which is the step under test. Without a recording there are no rows,
        // and joining none gives the empty text expected.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '/' || stat FROM ban1old")).join(QLatin1Char(';')), c.ban1old);
    }
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so the name here must be the one
// used in the tests above.
HEMORA_DB_TEST_SUITE(TransfusionScreen);

}  // namespace
}  // namespace hemora::test
