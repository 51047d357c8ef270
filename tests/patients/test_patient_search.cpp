// The search of the patient data window (locally and in another hospital's blood-bank database),
// its result list, the edit-button rule, the display of a patient and the mother-child look-up.
#include "PatListFixture.h"

#include "core/ErrDesk.h"
#include "core/HemoraError.h"

#include <QFile>

using namespace hemora;
using namespace hemora::test;

namespace {

// The tests compare these texts character for character, including the \r\n line breaks, so a
// change of wording in the window must be repeated here. They must also stay distinct from one
// another, because the number check recognises the month refusal by its text alone.
const QString kMinimum = QStringLiteral("Mindestens Anfangsbuchstabe und Jahr ist einzugeben (z.B. A93)!");
const QString kLetter = QStringLiteral("Die Patientennummer muß mit einem Buchstaben beginnen!");
const QString kYear = QStringLiteral("Falsche Jahreszahl eingegeben!\r\nDiese muß 2-stellig sein z.B.: 92");
const QString kMonth = QStringLiteral("Falschen Monatswert eingegeben!\r\nDieser muß 2-stellig sein z.B.: 06");
const QString kNone = QStringLiteral("Kein Patient entspricht Ihrer Anfrage!");

}  // namespace

// Calls the check directly, without window or database. The same inputs mostly come back in the
// PatientSearch suite below, which shows what the user sees of each result.
TEST(PatientNumberCheck, RefusesOrCutsAsTheFieldRulesSay)
{
    struct Case {
        const char* typed;
        QString message;
        // Compared only when the input is accepted; in the refused cases it is just an empty
        // filler.
        const char* searched;
    };
    // An accepted number comes back in upper case and without underscores. With underscores behind
    // a month the expected prefix falls back to the year: "a9312___" gives "A93", whereas "A9309"
    // without them keeps its month. A single month digit ("A931") is not judged, but 00 and 13 are
    // refused. The year rule lets "A0A" through while "AX3" fails.
    const Case cases[] = {
        {"A9", kMinimum, ""},
        {"-93", kLetter, ""},
        {"Ä93", kLetter, ""},
        {" A93", kLetter, ""},  // positions count in the text as typed
        {"193", "", "193"},
        {"AX3", kYear, ""},
        {"A0A", "", "A0A"},
        {"A 9", kYear, ""},    // blanks are skipped: 9 alone is no two-digit year
        {"A9313", kMonth, ""},
        {"A9300", kMonth, ""},
        {"A9309", "", "A9309"},
        {"A931", "", "A931"},
        {"A93__", "", "A93"},
        {"a9312___", "", "A93"},
        {"A9312345", "", "A9312345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The input is decoded as UTF-8 because "Ä" takes two bytes in the source; read as Latin-1
        // it would become two characters and shift the positions the check counts.
        const patlist::PnrCheck r = patlist::checkPatientNumber(QString::fromUtf8(c.typed));
        EXPECT_EQ(r.message, c.message);
        if (c.message.isEmpty()) {
            EXPECT_EQ(r.searchNumber, QString::fromLatin1(c.searched));
        }
        // Only a wrong month asks for the focus to go back to the field; the other refusals and
        // accepted numbers must leave the flag false.
        EXPECT_EQ(r.focusField, c.message == kMonth);
    }
}

// The two settings are combined bit by bit, not as truth values. For level 1, 1 and 2 share no bit
// (1 & 2 = 0) and the buttons show, although both are nonzero; 1 and 3 share bit 1 and they hide.
// Two zeros say nothing, hence Keep. Level 3 shows the buttons in its local rows here, and another
// hospital's patient hides them before level or settings count.
TEST(PatientListEditButtons, RuleCombinesLevelAndSettingsBitwise)
{
    using E = patlist::EditButtons;
    struct Case {
        short level, e1, e2;
        bool other;
        E expected;
    };
    const Case cases[] = {
        {3, -1, -1, false, E::Show}, {1, -1, -1, false, E::Hide}, {1, 0, -1, false, E::Show}, {1, -1, 0, false, E::Show},
        {1, 0, 0, false, E::Keep},   {3, 0, 0, false, E::Show},   {1, 1, 2, false, E::Show},  {1, 1, 3, false, E::Hide},
        {3, -1, -1, true, E::Hide},  {1, 0, 0, true, E::Hide},
    };
    for (const Case& c : cases) {
        // The four inputs go into the trace because the cases have no name; a failure would
        // otherwise not tell which row of the table broke.
        SCOPED_TRACE(testing::Message() << c.level << " " << c.e1 << " " << c.e2 << " " << c.other);
        EXPECT_EQ(patlist::editButtons(c.level, c.e1, c.e2, c.other), c.expected);
    }
}

TEST(PatientListConnect, BuildsTheOdbcStringFromTheTrimmedRowValues)
{
    // The seven arguments are all text, so a swapped pair would still compile; the different value
    // in each place is what catches it. The blanks sit on the first and the last three, on both
    // sides or one, and must not reach the string.
    EXPECT_EQ(patlist::hospitalConnect(QStringLiteral(" d "), QStringLiteral("db"), QStringLiteral("h"), QStringLiteral("s"),
                                       QStringLiteral("p "), QStringLiteral(" u"), QStringLiteral(" pw ")),
              QStringLiteral("ODBC;DSN=d;DB=db;HOST=h;SERV=s;PRO=p;UID=u;PWD=pw;"));
}

// Adds one helper to the shared window fixture. The tests are TEST_P, so each body runs once per
// parameter the suite is instantiated with at the end.
struct PatientSearch : PatListTest {
    // The patients the list shows after `typed` is searched for, sorted.
    QStringList foundFor(const char* typed)
    {
        type("Text3", QString::fromUtf8(typed));
        press("CSuchen");
        QStringList rows = listed();
        // Sorting makes the comparison independent of the list's own order but removes nothing, so
        // a patient listed twice still fails the test.
        rows.sort();
        return rows;
    }
};

TEST_P(PatientSearch, PatientNumberChecksStopTheSearchOrFindByThePrefix)
{
    // The numbers are picked to separate the prefixes: two share A93 but differ in month, one
    // starts with a digit, one has a letter in its year, and B9312005 differs from A9312001 in the
    // letter, so it may turn up in none of the results.
    patient(QStringLiteral("A9312001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    patient(QStringLiteral("A9306002"), QStringLiteral("HUBER"), QStringLiteral("MAX"));
    patient(QStringLiteral("19301003"), QStringLiteral("KLEIN"), QStringLiteral("ANNA"));
    patient(QStringLiteral("A0A00004"), QStringLiteral("ALT"), QStringLiteral("OTTO"));
    patient(QStringLiteral("B9312005"), QStringLiteral("BERG"), QStringLiteral("UTE"));
    struct Case {
        const char* typed;
        QString message;
        QStringList found;
        const char* field;
    };
    // "A9312___" has to find the June patient too, since the underscores cut the search back to
    // A93, while "A931" keeps its month digit and finds only A9312001.
    const Case cases[] = {
        {"A9", kMinimum, {}, "A9"},
        {"-93", kLetter, {}, "-93"},
        {"Ä93", kLetter, {}, "Ä93"},
        {"193", "", {"19301003"}, "193"},
        {"AX3", kYear, {}, "AX3"},
        {"A0A", "", {"A0A00004"}, "A0A"},
        {"A9313", kMonth, {}, "A9313"},
        {"A931", "", {"A9312001"}, "A931"},
        {"A93__", "", {"A9306002", "A9312001"}, "A93__"},
        {"A9312___", "", {"A9306002", "A9312001"}, "A9312___"},
    };
    // One window serves all cases, so their order matters: "AX3" comes right after the successful
    // "193" and still expects a hidden list. A search must therefore hide the old result even when
    // its own input is refused.
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Shown prompts add up over the loop; without this the count of exactly one below would
        // fail from the second refusal on.
        platform::script::clearShown();
        auto* field = w<QLineEdit>("MaskEdit1");
        field->setText(QString::fromUtf8(c.typed));
        press("CSuchen");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompts().isEmpty());
            QStringList found = listed();
            found.sort();
            EXPECT_EQ(found, c.found);
            EXPECT_FALSE(w("patdat")->isHidden());
        } else {
            // ASSERT rather than EXPECT, because the next lines read element 0 and must not run on
            // an empty list.
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown()[0].prompt, c.message);
            EXPECT_EQ(platform::script::shown()[0].buttons, platform::vbExclamation);
            EXPECT_TRUE(w("patdat")->isHidden());
        }
        // The cut applies only to the number searched for. The field keeps what was typed,
        // underscores included, whether the search ran or was refused.
        EXPECT_EQ(field->text(), QString::fromUtf8(c.field));
    }
}

TEST_P(PatientSearch, OtherFieldsSearchOnlyWhenTheyCount)
{
    // This patient carries every value the steps below search for. The case number is stored in
    // its wide form, 8 characters, four blanks, 8 characters, which is what the short input has to
    // turn into.
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("W"), -1,
            QStringLiteral("0 -"), QStringLiteral("1234010270"), QStringLiteral("12345678    90123456"));
    patient(QStringLiteral("A2401002"), QStringLiteral("MUSTER"), QStringLiteral("MAX"));
    open();

    // Only a first name, or only a birth date of 8 characters: nothing happens.
    w<QLineEdit>("TVname")->setText(QStringLiteral("EVA"));
    // Enabled by hand, so that the press reaches the search even if the button would be disabled
    // for these fields; the point is that the search itself declines.
    w<QPushButton>("CSuchen")->setEnabled(true);
    press("CSuchen");
    w<QLineEdit>("TVname")->clear();
    w<QLineEdit>("txtGDAT")->setText(QStringLiteral("1.2.1970"));
    press("CSuchen");
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_TRUE(w("patdat")->isHidden());
    // The "no patient" label must stay hidden as well: an empty result would show it, so this
    // tells a search that never ran from one that found nothing.
    EXPECT_TRUE(w("Label1")->isHidden());

    // With a surname the short birth date adds no condition; the first name narrows.
    type("Text3", QStringLiteral("muster"));
    press("CSuchen");
    // The field still holds "1.2.1970" here. Both patients must appear, which shows that the
    // 8-character date is left out of the condition and not compared as it stands.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("A2401001"), QStringLiteral("A2401002")}));
    type("TVname", QStringLiteral("ev"));
    press("CSuchen");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});
    EXPECT_EQ(listed(4), QStringList{QStringLiteral("0 -")});
    EXPECT_EQ(listed(5), QStringList{QStringLiteral("W")});
    EXPECT_EQ(listed(6), QStringList{QStringLiteral("1234010270")});
    EXPECT_EQ(listed(7), QStringList{QStringLiteral("JA")});
    EXPECT_FALSE(w("Picture1")->isHidden());
    // Hidden because the label setting is not on yet; the last step of this test switches it on
    // and expects the frame.
    EXPECT_TRUE(w("Frame3")->isHidden());

    // The social-insurance number alone.
    for (const char* f : {"Text3", "TVname", "txtGDAT"}) w<QLineEdit>(f)->clear();
    type("txtSVNR", QStringLiteral("1234"));
    press("CSuchen");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});

    // A short case number of 16 characters is widened in the field on association sites.
    w<QLineEdit>("txtSVNR")->clear();
    // Set while the window is open and expected to work at the next search, so the value may not
    // be cached when the window opens.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    // The outer blanks do not count towards the 16 characters. After trimming, "1234567890123456"
    // is split after the eighth character and four blanks go in between, which makes 20
    // characters; the search then uses the widened text, otherwise the stored number would not
    // match.
    type("Text2", QStringLiteral(" 1234567890123456 "));
    press("CSuchen");
    EXPECT_EQ(w<QLineEdit>("Text2")->text(), QStringLiteral("12345678    90123456"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});

    // No result: the message, no list, the earlier rows kept in the hidden list.
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    w<QLineEdit>("Text2")->clear();
    type("Text3", QStringLiteral("NIEMAND"));
    press("CSuchen");
    EXPECT_TRUE(w("patdat")->isHidden());
    EXPECT_TRUE(w("Picture1")->isHidden());
    EXPECT_FALSE(w("Label1")->isHidden());
    EXPECT_EQ(w<QLabel>("Label1")->text(), kNone);
    // The row left over is from the case-number search. Code that reads the list must therefore
    // check that it is visible, since filled rows alone do not mean a current result.
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});
    EXPECT_TRUE(prompts().isEmpty());

    // Rows found locally show the autologous-label frame when the site prints those labels.
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    EXPECT_FALSE(w("Frame3")->isHidden());
    EXPECT_TRUE(w("Label1")->isHidden());
}

// "SS" as the screens write it and "ß" as a feed's name keeps it: either spelling finds both.
TEST_P(PatientSearch, ASharpSIsFoundInBothItsSpellings)
{
    // WEIDE shares the start WEI with the others and must stay out, so a search that merely gave
    // up at the "ß" would be noticed.
    patient(QStringLiteral("W2401001"), QStringLiteral("WEIß"), QStringLiteral("EVA"));
    patient(QStringLiteral("W2401002"), QStringLiteral("WEISS"), QStringLiteral("EVA"));
    patient(QStringLiteral("W2401003"), QStringLiteral("WEIDE"), QStringLiteral("EVA"));
    open();
    type("Text3", QStringLiteral("weiß"));
    press("CSuchen");
    // The search rewrites the field to upper case with "SS", so what the user sees no longer tells
    // which spelling was typed.
    EXPECT_EQ(w<QLineEdit>("Text3")->text(), QStringLiteral("WEISS"));
    for (const char* typed : {"weiß", "Weiss"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(foundFor(typed), (QStringList{QStringLiteral("W2401001"), QStringLiteral("W2401002")}));
    }
}

// A name holding "ß" and "ss" both is found in every mix of them, whichever way it is typed.
TEST_P(PatientSearch, ANameHoldingBothSpellingsIsFoundInEveryMix)
{
    // Two places can each be "ß" or "SS", which makes four spellings. Replacing all places at once
    // would try only ß/ß and SS/SS and so miss the first two names, ß/SS and SS/ß; each place has
    // to vary by itself. WEBER is the name that must not match.
    patient(QStringLiteral("G2401001"), QStringLiteral("GROßMANN-WESSEL"), QStringLiteral("EVA"));
    patient(QStringLiteral("G2401002"), QStringLiteral("GROSSMANN-WEßEL"), QStringLiteral("EVA"));
    patient(QStringLiteral("H2401003"), QStringLiteral("GROSSMANN-WESSEL"), QStringLiteral("EVA"));
    patient(QStringLiteral("G2401004"), QStringLiteral("GROßMANN-WEBER"), QStringLiteral("EVA"));
    open();
    for (const char* typed : {"Großmann-Wessel", "grossmann-wessel"}) {
        SCOPED_TRACE(typed);
        EXPECT_EQ(foundFor(typed), (QStringList{QStringLiteral("G2401001"), QStringLiteral("G2401002"), QStringLiteral("H2401003")}));
    }
}

TEST_P(PatientSearch, DeletedPatientsAreListedOncePerVersionWhenAsked)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("W"), -1,
            QStringLiteral("A +"));
    // Two replaced versions of the master, and an inactive admission of a deleted patient.
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("W"), 0,
            QStringLiteral("A"));
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("W"), 0,
            QStringLiteral("A -"));
    patient(QStringLiteral("A2401009"), QStringLiteral("MUSTERFRAU"), QStringLiteral("UTE"), QStringLiteral("W"), 0);
    // The deleted patient has this admission besides the inactive master row. It must not produce
    // a second line, so A2401009 is expected once.
    row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("A24010091"), QStringLiteral("A2401009"), QStringLiteral("1"), 0});
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    EXPECT_EQ(listed(7), QStringList{QStringLiteral("JA")});
    // Ticking the box searches at once.
    w<QCheckBox>("CheckBox1")->click();
    // Three of the lines carry the same number, so blood group and active mark are joined to it to
    // tell the versions apart. The expected order is plain character order, where "+" sorts before
    // "-" and both before a letter.
    QStringList rows;
    for (int r = 0; r < window()->ListView1()->rowCount(); ++r)
        rows << window()->ListView1()->itemText(r) + QLatin1Char(' ') + window()->ListView1()->subItem(r, 4) + QLatin1Char(' ') +
                    window()->ListView1()->subItem(r, 7);
    rows.sort();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A2401001 A + JA"), QStringLiteral("A2401001 A - NEIN"),
                                 QStringLiteral("A2401001 A NEIN"), QStringLiteral("A2401009 A + NEIN")}));
    w<QCheckBox>("CheckBox1")->click();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});
}

TEST_P(PatientSearch, ListSortsByNameThenByTheClickedColumnAlwaysAscending)
{
    // The first names mix upper and lower case on purpose. By character code "eva" would come
    // after "Zora"; the expected order Anna, eva, Zora needs a comparison that ignores case.
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("eva"));
    patient(QStringLiteral("A2401002"), QStringLiteral("ABEL"), QStringLiteral("Zora"));
    patient(QStringLiteral("A2401003"), QStringLiteral("MAIER"), QStringLiteral("Anna"));
    open();
    type("MaskEdit1", QStringLiteral("A24"));
    press("CSuchen");
    EXPECT_EQ(listed(1), (QStringList{QStringLiteral("ABEL"), QStringLiteral("MAIER"), QStringLiteral("MUSTER")}));
    // The second click on the same column must give the same order again, unlike the usual header
    // that turns the direction round.
    for (int click = 0; click < 2; ++click) {
        userClickColumn(*window()->ListView1(), 2);
        EXPECT_EQ(listed(2), (QStringList{QStringLiteral("Anna"), QStringLiteral("eva"), QStringLiteral("Zora")}));
    }
}

TEST_P(PatientSearch, RowClickEnablesTheRowActionsOnlyForALocalResultOutsideThePickers)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    settings::setInteger(QStringLiteral("ANZAHL_DIAMED_ETIKETTEN"), 1);
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // A finished search alone enables nothing; the row click does.
    EXPECT_FALSE(w("CPatBearbeiten")->isEnabled());
    userClickItem(*window()->ListView1(), 0);
    EXPECT_TRUE(w("CPatBearbeiten")->isEnabled());
    EXPECT_TRUE(w("pbPatedit1")->isEnabled());
    EXPECT_TRUE(w("Command2")->isEnabled());
    closeWindow();

    // Set between closing and reopening, so that the new window starts as a picker. The same
    // patient and the same click then leave the edit actions disabled.
    gPatListFromKonsEin = -1;
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    userClickItem(*window()->ListView1(), 0);
    EXPECT_FALSE(w("CPatBearbeiten")->isEnabled());
    EXPECT_FALSE(w("pbPatedit1")->isEnabled());
}

TEST_P(PatientSearch, AnotherHospitalIsSearchedReadOnlyAndEveryLookIsLogged)
{
    settings::setInteger(QStringLiteral("GET_FROM_DUKO"), 1);
    settings::setInteger(QStringLiteral("PRINT_BGRAUSWEIS"), 1);
    hospital(QStringLiteral("Klinikum Nord"), QStringLiteral("42"), 1);
    db::Database& other = otherHospital();
    // The number N2401001 exists in both databases for different people. Any look-up that goes by
    // number to the local database while the other hospital is chosen would bring in ANDERS, 9999
    // or LIC7, and the checks below would show it.
    patientIn(other, QStringLiteral("N2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"), QStringLiteral("W"), -1,
              QStringLiteral("A +"), QStringLiteral("1111"));
    // Locally the same number is another person, with a social-insurance number and LIC of his own.
    row("patstamm", {"intPST", "pnr", "Name", "svnr", "dvnr1", "aktiv"},
        {QStringLiteral("L1"), QStringLiteral("N2401001"), QStringLiteral("ANDERS"), QStringLiteral(" 9999 "), QStringLiteral("LIC7"), -1});
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("LOKAL"));
    open();
    // Index 0 is the local database, so the hospital added above is entry 1.
    w<QComboBox>("Combo1")->setCurrentIndex(1);
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // Exactly one connection is expected for the search, and its string is built from the
    // hospital's stored row.
    EXPECT_EQ(connects, QStringList{QStringLiteral("ODBC;DSN=dsn1;DB=blut;HOST=h1;SERV=s1;PRO=onsoctcp;UID=leser;PWD=geheim;")});
    EXPECT_EQ(listed(), QStringList{QStringLiteral("N2401001")});
    EXPECT_TRUE(w("Picture1")->isHidden());
    // The card would be read from the local namesake N2401001 (ANDERS): not offered.
    EXPECT_TRUE(w("frbgrausweis")->isHidden());
    userClickItem(*window()->ListView1(), 0);
    EXPECT_FALSE(w("CPatBearbeiten")->isEnabled());

    // Two looks, two log rows; the edit buttons are hidden even for level 3.
    for (int look = 0; look < 2; ++look) {
        openRow(QStringLiteral("N2401001"));
        for (const char* b : {"CAendern", "CLoeschen", "CSpeichern"}) EXPECT_TRUE(w(b)->isHidden()) << b;
        // The other hospital's patient with its own social-insurance number, never the local namesake's
        // number or LIC.
        EXPECT_EQ(w<QLineEdit>("Text6")->text(), QStringLiteral("MUSTER"));
        EXPECT_EQ(w<QLineEdit>("Text8")->text(), QStringLiteral("1111"));
        EXPECT_EQ(w<QLineEdit>("Text1")->text(), QString());
        press("CSchliessen2");
    }
    // The log is kept in the local database, although the patient comes from the other one. Both
    // aufnahme and khnr receive the hospital's number 42.
    const db::Recordset log = db().query(QStringLiteral("SELECT pnr, aufnahme, khnr, werein, wannein, aktiv FROM logland"));
    ASSERT_EQ(log.RecordCount(), 2);
    for (const auto& r : log.rows())
        EXPECT_EQ((QVariantList{r[0].toString(), r[1].toString(), r[2].toString(), r[3].toInt(), r[4].toString(), r[5].toInt()}),
                  (QVariantList{QStringLiteral("N2401001"), QStringLiteral("42"), QStringLiteral("42"), 12,
                                QStringLiteral("2026.03.3110:15:00"), -1}));
    // Nothing was written into the other hospital's database.
    EXPECT_EQ(other.scalar(QStringLiteral("SELECT COUNT(*) FROM logland"))->toInt(), 0);

    // Back to the local database: its own result, edit buttons for level 3, no log row.
    w<QComboBox>("Combo1")->setCurrentIndex(0);
    press("CSuchen");
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});
    EXPECT_FALSE(w("frbgrausweis")->isHidden());
    openRow(QStringLiteral("A2401001"));
    EXPECT_FALSE(w("CAendern")->isHidden());
    EXPECT_EQ(count(QStringLiteral("logland")), 2);
}

TEST_P(PatientSearch, AHospitalDeactivatedAfterLoadingIsSearchedLocallyWithoutAWord)
{
    settings::setInteger(QStringLiteral("GET_FROM_DUKO"), 1);
    hospital(QStringLiteral("Klinikum Nord"), QStringLiteral("42"), 1);
    otherHospital();
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("LOKAL"));
    open();
    // Must follow open(): the window has then already loaded its choice of hospitals, and entry 1
    // can still be selected. The search has to look at the active mark again instead of relying on
    // the loaded list.
    db().execute(QStringLiteral("UPDATE landxrb SET aktiv = 0"));
    w<QComboBox>("Combo1")->setCurrentIndex(1);
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    EXPECT_TRUE(connects.isEmpty());
    EXPECT_EQ(listed(), QStringList{QStringLiteral("A2401001")});
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(PatientSearch, AnUnreachableHospitalNeverShowsItsPasswordInTheProtocol)
{
    settings::setInteger(QStringLiteral("GET_FROM_DUKO"), 1);
    hospital(QStringLiteral("Klinikum Nord"), QStringLiteral("42"), 1);
    patlist::setOpenerForTest([](const QString& connect) -> db::Database {
        throw HemoraError(3151, QStringLiteral("ODBC-Verbindung zu '") + connect + QStringLiteral("' fehlgeschlagen."));
    });
    // Entries left by earlier tests would otherwise be searched too. The answer to the error
    // dialog is queued before the search, because the dialog appears during the press.
    QFile::remove(ErrDesk::instance().eptPath());
    ErrDesk::instance().scriptChoices({2});
    open();
    w<QComboBox>("Combo1")->setCurrentIndex(1);
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    QFile ept(ErrDesk::instance().eptPath());
    ASSERT_TRUE(ept.open(QIODevice::ReadOnly));
    const QByteArray protocol = ept.readAll();
    // Proves that this failure was really written; without it the two checks for absent text would
    // also pass on an empty protocol.
    EXPECT_TRUE(protocol.contains("CSuchen_Click"));
    EXPECT_FALSE(protocol.contains("geheim"));
    EXPECT_FALSE(protocol.contains("PWD"));
    EXPECT_TRUE(w("patdat")->isHidden());
}

TEST_P(PatientSearch, EditButtonsFollowTheRuleAndKeepTheirStateWhenItSaysNothing)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    // Below level 3 the settings decide; a level 3 user would see the buttons in every local case.
    gUserLevel = 1;
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    openRow(QStringLiteral("A2401001"));
    EXPECT_TRUE(w("CAendern")->isHidden());
    press("CSchliessen2");

    // Both settings 0 for a user below level 3: the buttons stay as they were.
    settings::setInteger(QStringLiteral("PATEDIT_EXTRALEVEL1"), 0);
    settings::setInteger(QStringLiteral("PATEDIT_EXTRALEVEL2"), 0);
    openRow(QStringLiteral("A2401001"));
    EXPECT_TRUE(w("CAendern")->isHidden());
    press("CSchliessen2");
    // The pair is now 0 and -1, whose common bits are 0, so the rule says Show even for level 1.
    settings::setInteger(QStringLiteral("PATEDIT_EXTRALEVEL2"), -1);
    openRow(QStringLiteral("A2401001"));
    for (const char* b : {"CAendern", "CLoeschen", "CSpeichern"}) EXPECT_FALSE(w(b)->isHidden()) << b;
    press("CSchliessen2");
    settings::setInteger(QStringLiteral("PATEDIT_EXTRALEVEL2"), 0);
    openRow(QStringLiteral("A2401001"));
    EXPECT_FALSE(w("CAendern")->isHidden());
}

TEST_P(PatientSearch, DoubleClickWithoutASelectedRowAsksForOne)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("EVA"));
    frmPatListnew& win = open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // The handler is called directly, because a real double click would select the row under the
    // mouse and the case without a selection could not arise.
    win.ListView1_DblClick();
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Sie müssen ganz links eine Zeile markieren!")});
    EXPECT_FALSE(w("Frame1")->isHidden());
}

TEST_P(PatientSearch, DisplayShowsTheRowAndNeverTheSexOfThePatientBefore)
{
    // The insurance number is stored with blanks around it and must be shown without them.
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("MAX"), QStringLiteral("M"), -1,
            QStringLiteral("AB+"), QStringLiteral(" 5555 "));
    // A null sex, opened right after a man. Qt does not let setChecked(false) switch off the
    // checked button of an exclusive group, so the display needs more than that call to end with
    // neither button set.
    patient(QStringLiteral("A2401002"), QStringLiteral("MUSTER"), QStringLiteral("KIM"), QVariant());
    patient(QStringLiteral("A2401003"), QStringLiteral("MUSTER"), QStringLiteral("UTE"), QStringLiteral("W"));
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    openRow(QStringLiteral("A2401001"));
    EXPECT_EQ(w<QLabel>("Pnr")->text(), QStringLiteral("A2401001"));
    EXPECT_EQ(w<QLabel>("name1")->text(), QStringLiteral("MUSTER"));
    EXPECT_EQ(w<QLabel>("vorname")->text(), QStringLiteral("MAX"));
    EXPECT_EQ(w<QLabel>("gebdat")->text(), QStringLiteral("01.02.1970"));
    EXPECT_EQ(w<QLineEdit>("Text7")->text(), QStringLiteral("AB+"));
    EXPECT_EQ(w<QLabel>("bgr")->text(), QStringLiteral("AB+"));
    EXPECT_EQ(w<QLineEdit>("Text8")->text(), QStringLiteral("5555"));
    EXPECT_TRUE(w<QRadioButton>("Option5_0")->isChecked());
    EXPECT_TRUE(w("LblBGR")->isHidden());
    EXPECT_TRUE(w("Command1")->isHidden());
    press("CSchliessen2");

    openRow(QStringLiteral("A2401002"));
    EXPECT_FALSE(w<QRadioButton>("Option5_0")->isChecked());
    EXPECT_FALSE(w<QRadioButton>("Option5_1")->isChecked());
    EXPECT_EQ(w<QLineEdit>("Text8")->text(), QString());
    press("CSchliessen2");
    openRow(QStringLiteral("A2401003"));
    EXPECT_TRUE(w<QRadioButton>("Option5_1")->isChecked());
}

TEST_P(PatientSearch, DisplayReadsTheWeakDTextAndTheRhMark)
{
    // The name doubles as the patient's first name and as the trace text. With row false the
    // master row is still written but inactive, which for the display counts as having none.
    struct Case {
        const char* name;
        QVariant dwLang;
        QVariant rhPosNeg;
        bool row;
        QString shownText;
        bool ticked;
    };
    // Any nonzero mark ticks the box, so both 1 and -1 do. Trailing blanks of the text are cut,
    // and null or blanks alone give an empty field.
    const Case cases[] = {
        {"mark 1", QStringLiteral("Dw Typ 1   "), 1, true, QStringLiteral("Dw Typ 1"), true},
        {"mark -1", QVariant(), -1, true, QString(), true},
        {"mark 0, blanks only", QStringLiteral("   "), 0, true, QString(), false},
        {"no master row", QVariant(), QVariant(), false, QString(), false},
    };
    settings::setInteger(QStringLiteral("DWLANG"), 1);
    settings::setInteger(QStringLiteral("RHPOSNEG"), 1);
    int n = 0;
    for (const Case& c : cases) {
        // Numbers run from A2401001 to A2401004. Only one digit is appended, so a tenth case would
        // make the number one character longer than the others.
        const QString pnr = QStringLiteral("A240100") + QString::number(++n);
        // The list row comes from the admission; the display reads the active master row.
        row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {pnr + QStringLiteral("1"), pnr, QStringLiteral("1"), -1});
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "DWLang", "RHPosNeg", "aktiv"},
            {pnr, pnr, QStringLiteral("MUSTER"), QString::fromLatin1(c.name), c.dwLang, c.rhPosNeg, c.row ? -1 : 0});
    }
    open();
    // Needed for the fourth patient: its master row is inactive, and the list has to include such
    // patients before the display can be opened.
    w<QCheckBox>("CheckBox1")->setChecked(true);
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // The count starts again so that each case meets the number it was stored under; both loops
    // must go through the table in the same order.
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A tick left from the patient before must go.
        w<QCheckBox>("chkRhPOsNegInfo")->setChecked(!c.ticked);
        openRow(QStringLiteral("A240100") + QString::number(++n));
        EXPECT_EQ(w<QLineEdit>("txtDWLang")->text(), c.shownText);
        EXPECT_EQ(w<QCheckBox>("chkRhPOsNegInfo")->isChecked(), c.ticked);
        press("CSchliessen2");
    }
    // Without the setting the weak-D text is not read.
    settings::setInteger(QStringLiteral("DWLANG"), 0);
    // This patient has "Dw Typ 1" stored, so the empty field comes from the setting and not from
    // missing data.
    openRow(QStringLiteral("A2401001"));
    EXPECT_EQ(w<QLineEdit>("txtDWLang")->text(), QString());
}

TEST_P(PatientSearch, MotherChildButtonShowsForCurrentLinksOnly)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"), QStringLiteral("KIND"));
    patient(QStringLiteral("A2401002"), QStringLiteral("MUSTER"), QStringLiteral("MUTTER"));
    patient(QStringLiteral("A2401003"), QStringLiteral("MUSTER"), QStringLiteral("ALLEIN"));
    // Writes one link row with the mother's number first, then the child's. The key joins both
    // numbers and the time stamp, so each pair may be linked only once here, as the time is fixed.
    const auto link = [this](const char* mu, const char* ki, int aktiv) {
        row("muki", {"INTMUKI", "AKTIV", "WEREIN", "WANNEIN", "PNRMU", "PNRKI"},
            {QString::fromLatin1(mu) + QString::fromLatin1(ki) + QStringLiteral("2021.03.0514:07:09"), aktiv, QStringLiteral("12"),
             QStringLiteral("2021.03.0514:07:09"), QString::fromLatin1(mu), QString::fromLatin1(ki)});
    };
    link("A2401002", "A2401001", -1);
    // The two removed links put A2401003 once in the mother's place and once in the child's, so
    // the active mark has to be respected in both directions of the look-up.
    link("A2401003", "A2401001", 0);  // removed
    link("A2401001", "A2401003", 0);  // removed
    settings::setInteger(QStringLiteral("MUKI"), 1);
    open();
    type("Text3", QStringLiteral("MUSTER"));
    press("CSuchen");
    // The one current link must show the button from either end, for the child and for the mother.
    for (const char* pnr : {"A2401001", "A2401002"}) {
        SCOPED_TRACE(pnr);
        openRow(QString::fromLatin1(pnr));
        EXPECT_FALSE(w("Command3")->isHidden());
        EXPECT_TRUE(w("Command3")->isEnabled());
        press("CSchliessen2");
    }
    openRow(QStringLiteral("A2401003"));
    EXPECT_TRUE(w("Command3")->isHidden());
    EXPECT_FALSE(w("Command3")->isEnabled());
    press("CSchliessen2");

    // Without the setting the button keeps its earlier state.
    openRow(QStringLiteral("A2401001"));
    press("CSchliessen2");
    settings::setInteger(QStringLiteral("MUKI"), 0);
    openRow(QStringLiteral("A2401003"));
    EXPECT_FALSE(w("Command3")->isHidden());
}

// GoogleTest runs TEST_P bodies only for suites that are instantiated; the three plain TEST cases
// at the top do not depend on this line.
HEMORA_DB_TEST_SUITE(PatientSearch);
