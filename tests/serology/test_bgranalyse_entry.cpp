// The entry panel of the blood-group screen: detail layouts, the panel reset, the loading of an
// open analysis with its stored readings, the derived results and the result label, the ABO, Rh
// and Kell entries, the weak-D list, the screening grid and the interface the other modules use.
#include "core/FormZuatzTexte.h"
#include "serology/BgranalyseFixture.h"
#include "serology/mod_rhformel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>

namespace hemora::test {
namespace {

// Drives the blood-group screen's entry panel against prepared database rows and settings, then
// reads its widgets and state fields. startWith files one patient with one analysis, opens the
// screen, marks the row and clicks through to the panel; readings that the panel should load must
// be filed through reading before that. Settings go in before the call that reads them, be it
// opening, a panel reset or a layout reset. The BgrRules tests need no screen and call the
// serology functions directly, while the BgrEntry tests are parameterised and share this fixture.
// Many tests separate a cell's value, which counts as a reading, from its hint, which does not.
struct BgrEntry : BgrScreenTest {
    // Opens the screen with one patient and puts that patient on the entry panel.
    frmBgranalyse* startWith(const QString& pnr = QStringLiteral("100"), const QString& auf = QStringLiteral("0002"),
                             int code1 = 0, const QString& vorname = QStringLiteral("Eva"))
    {
        patient(pnr, QStringLiteral("Adam"), vorname);
        // With code1 at 0 the analysis carries a null result, the state before a first reading;
        // with a code such as 17 it carries "A +", so the panel opens for a second reading and has
        // a stored result to show.
        analysis(pnr, auf, code1, 0, 0, QStringLiteral("A"), code1 ? QVariant(QStringLiteral("A +")) : QVariant());
        frmBgranalyse* s = open();
        // An empty list has no row 0 to mark, so the screen goes back as it stands, still without
        // a patient on the entry panel.
        if (!s || s->gridPatienten->rowCount() == 0) return s;
        mark(s, {0});
        // The click takes the marked rows over, so mark has to come first; loading the analysis
        // and its stored readings happens on this path.
        s->pbErgeberf_Click();
        return s;
    }
    // Files one active raw reading. The cell number is not a column of its own: it stands only
    // inside the key, which is how two readings of the same determination, such as the two D
    // cells, are told apart.
    void reading(const QString& pnr, const QString& auf, const QString& technique, const QString& group, const QString& art,
                 const QString& result, int cell = 0)
    {
        // Static, so it runs on across tests and keeps each key distinct even when patient,
        // technique, determination and cell repeat under the same fixed time stamp.
        static int n = 0;
        // For patient 1234567, admission 0002, technique ID, determination D and cell 1 the key
        // starts "12345670002RhesusIDD1" and goes on with the time stamp and the counter. "Rhesus"
        // stands in the key whatever the group is; the real group goes into the Gruppe column.
        const QString key = pnr + auf + QStringLiteral("Rhesus") + technique.trimmed() + art + QString::number(cell) +
                            QStringLiteral("2024.03.1514:22:01") + QString::number(++n);
        row("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "Gruppe", "Art", "Ergebnis", "aktiv"},
            {key, pnr, auf, QStringLiteral("1"), technique, group, art, result, -1});
    }
};

// ---- pure rules

TEST(BgrRules, ResultLabelTakesOnlyValidTexts)
{
    // The ABO part takes two characters, padded with a blank, and the Rh sign is the third: "A +"
    // passes, "AB" stops before the sign and "A  " has a blank in its place. The group 0 is the
    // digit, so the letter in "O +" fails. Text after the sign, as in "A +Kell", does not spoil a
    // valid start.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {{"A +", true},  {"AB-CcD.ee", true}, {"0 N", true},   {"NB+", true},  {"O +", false},
                 {"A  ", false}, {"B x", false},      {"A +Kell", true}, {"AB", false}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(serology::resultTextValid(QString::fromLatin1(c.text)), c.valid) << c.text;
}

// Both result labels show a longer text only when valid, and a shorter one as it is: a pick cut
// back to its ABO part, or emptied, leaves no earlier result standing.
TEST(BgrRules, ResultLabelShowsWhatTheTextNowIs)
{
    // The flag is handed in and not worked out by the function, so each case pairs a text with its
    // own verdict. "O +" has three characters and is invalid, hence nothing is shown; "A " is
    // invalid too but only two characters long, hence it stays; two blanks come out empty.
    struct Case {
        const char* text;
        bool valid;
        const char* shown;
    } cases[] = {{"A +CcD.ee", true, "A +CcD.ee"}, {"O +", false, ""}, {"A ", false, "A "}, {"AB", false, "AB"}, {"  ", false, ""}, {"", false, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(serology::resultLabelText(QString::fromLatin1(c.text), c.valid), QString::fromLatin1(c.shown)) << c.text;
}

// The formula row against a result as the label shows it and as it is filed: the Cw pairs are three
// characters, and the filed form carries Kell as a sign after the formula.
TEST(BgrRules, FormulaRowAgainstTheLabelAndTheFiledText)
{
    // The readings are C negative, Cw and c positive, E negative, e positive and Kell negative, so
    // the formula that fits is "CwcD.ee" with a Kell minus. Each case below departs from it in
    // known places.
    const serology::AboCells row{{"C", "Cw", "c", "E", "e", "Kell"}, {"-", "++", "++++", "-", "++++", "-"}, QString()};
    struct Case {
        const char* result;
        // Lists the contradicted cells in row order, each with the reading found. For "A
        // +CwCD.ee-" the pair claims C, which was read "-", and leaves out c, which was read
        // "++++", giving "Anti-C -, Anti-c ++++". A result without a formula is compared by its
        // Kell part alone, and plain "A +" has nothing to compare.
        const char* against;  // "": agrees
    } cases[] = {
        // Cw read positive: a pair without Cw contradicts it.
        {"A +ccD.ee    Kell negativ", "Anti-Cw ++"},
        {"A +ccD.ee-", "Anti-Cw ++"},
        {"A +ccD.ee+", "Anti-Cw ++, Anti-Kell -"},
        {"A +       +", "Anti-Kell -"},
        {"A +CwcD.ee-", ""},  // C beside Cw is not said by the pair
        {"A +CwcD.Ee-", "Anti-E -"},
        {"A +CwCD.ee-", "Anti-C -, Anti-c ++++"},
        {"A +CwcD.ee    Kell positiv", "Anti-Kell -"},
        {"A +CcD.EE", "Anti-C -, Anti-Cw ++, Anti-E -, Anti-e ++++"},
        {"A +", ""},
    };
    for (const Case& c : cases) {
        // Agreement is a missing optional, not an empty message, so the two outcomes are checked
        // apart.
        const auto refusal = serology::resultAgainstCells(QString::fromLatin1(c.result), {row});
        if (!*c.against) {
            EXPECT_EQ(refusal, std::nullopt) << c.result;
            continue;
        }
        // The message quotes the result trimmed, while the comparison itself gets the untrimmed
        // text, whose blanks hold the formula's place in "A +       +".
        EXPECT_EQ(refusal, QStringLiteral("Das gewählte Ergebnis ") + QString::fromLatin1(c.result).trimmed() +
                               QStringLiteral(" passt nicht zu den abgelesenen Reaktionen (") + QString::fromLatin1(c.against) +
                               QStringLiteral("). Bitte prüfen."))
            << c.result;
    }
}

TEST(BgrRules, RhSignOfADetailRow)
{
    // The five readings stand for D, D, CDE, weak D and control. A positive control voids the row:
    // four clear reactions followed by "+" in the last cell give no sign. Readings must match
    // exactly, so "1" and " -" with its leading blank give no sign either, and neither does a row
    // left empty.
    struct Case {
        QStringList readings;
        const char* sign;
    } cases[] = {
        {{"++++", "++++", "++++", "-", "-"}, "+"},
        {{"+", "", "++", "+", "-"}, "+"},  // second D cell empty: the weak-D cell is not looked at
        {{"-", "-", "-", "-", "-"}, "-"},
        {{"-", "-", "-", "+", "-"}, "-"},  // weak D positive only
        {{"++++", "++++", "++++", "-", "+"}, ""},
        {{"1", "-", "-", "-", "-"}, ""},
        {{" -", "-", "-", "-", "-"}, ""},
        {{"", "", "", "", ""}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(serology::rhSignOfRow(c.readings), QString::fromLatin1(c.sign)) << c.readings.join('|').toStdString();
}

TEST(BgrRules, StoredDReadingGoesToTheCellItWasEnteredIn)
{
    // The cell digit follows directly on patient, admission, "Rhesus", technique and "D": after
    // "1000002RhesusIDD" comes "1", then the date. Since the date also starts with a digit, the
    // cell can be found only by its position behind that known prefix.
    EXPECT_EQ(serology::storedDCell(QStringLiteral("1000002RhesusIDD12024.03.1514:22:01"), QStringLiteral("100"),
                                    QStringLiteral("0002"), QStringLiteral("ID")),
              1);
    // The patient number is passed with blanks around it and still has to match the key, which
    // holds it trimmed. The digit before "2024" is 0, so the reading belongs to the first D cell.
    EXPECT_EQ(serology::storedDCell(QStringLiteral("12345670001RhesusROED02024.03.1514:22:01"), QStringLiteral(" 1234567 "),
                                    QStringLiteral("0001"), QStringLiteral("ROE")),
              0);
    // Here the technique comes in lower case while the key holds "ROE"; the match ignores case and
    // the answer is cell 1.
    EXPECT_EQ(serology::storedDCell(QStringLiteral("12345670001RhesusROED12024.03.1514:22:01"), QStringLiteral("1234567"),
                                    QStringLiteral("0001"), QStringLiteral("roe")),
              1);
}

// ---- layouts and reset

TEST_P(BgrEntry, DetailLayoutsFollowTheSettings)
{
    // Index 0 of the detail rows is the ID page, index 1 the ROE page. BGRAB_CTRL changes only the
    // ROE row unless BGRAB_ALL is set too, and it wins over BGRABD_ALL: the third case has both
    // and still gets "BGR" and "BGRAB". P1_UND_P2_NICHT_BEI_ROE at "1" turns the ROE serum row
    // from "SGPII" into "SGP". The last case shows SGP_ART recognised in lower case and with
    // further characters behind it.
    struct Case {
        int bgrabAll, bgrabCtrl, bgrabdAll;
        const char* sgpArt;
        const char* p1p2;
        const char* id;
        const char* roe;
        const char* sgpId;
        const char* sgpRoe;
    } cases[] = {
        {0, 0, 0, "SGP", "1", "BGR", "BGR", "SGP", "SGP"},
        {1, 1, 0, "SGPII", "1", "BGRAB", "BGRAB", "SGPII", "SGP"},
        {0, 1, 1, "SGPII", "0", "BGR", "BGRAB", "SGPII", "SGPII"},
        {0, 0, 1, "SGPAB", "0", "BGRABD50492", "BGRABD", "SGPAB", "SGPII"},  // RÖ keeps its kind
        {0, 0, 0, "sgpab0z", "0", "BGR", "BGR", "SGPAB", "SGPII"},
    };
    frmBgranalyse* s = open();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("BGRAB_ALL"), c.bgrabAll);
        setSetting(QStringLiteral("BGRAB_CTRL"), c.bgrabCtrl);
        setSetting(QStringLiteral("BGRABD_ALL"), c.bgrabdAll);
        setSetting(QStringLiteral("SGP_ART"), QString::fromLatin1(c.sgpArt));
        setSetting(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"), QString::fromLatin1(c.p1p2));
        // Reads the settings at this moment, so it must follow them. One screen serves all cases,
        // which also proves that a new layout replaces the one before it.
        s->resetKTDetails();
        EXPECT_EQ(s->vlxKT_BGErg[0]->test(), QString::fromLatin1(c.id)) << c.sgpArt;
        EXPECT_EQ(s->vlxKT_BGErg[1]->test(), QString::fromLatin1(c.roe)) << c.sgpArt;
        EXPECT_EQ(s->vlxKT_SGPErg[0]->test(), QString::fromLatin1(c.sgpId)) << c.sgpArt;
        EXPECT_EQ(s->vlxKT_SGPErg[1]->test(), QString::fromLatin1(c.sgpRoe)) << c.sgpArt;
        EXPECT_EQ(s->vlxKT_SGPErg[1]->groupText(), QStringLiteral("Serum-GP"));
    }
    // The label for the weak-D cell comes from this setting and is trimmed: "  Dweak " shows as
    // "Dweak" on both pages.
    setSetting(QStringLiteral("D_U"), QStringLiteral("  Dweak "));
    s->resetKTDetails();
    QStringList id, roe;
    // The first two cells carry the same label D, so a label alone cannot say which of them a
    // stored reading belongs to. Only the control cell is named differently on the two pages.
    for (int c = 0; c < 5; ++c) {
        id << s->vlxKT_RhErg[0]->cellLabel(c);
        roe << s->vlxKT_RhErg[1]->cellLabel(c);
    }
    EXPECT_EQ(id, (QStringList{"D", "D", "CDE", "Dweak", "Ctrl"}));
    EXPECT_EQ(roe, (QStringList{"D", "D", "CDE", "Dweak", "RhKo"}));
    EXPECT_EQ(s->vlxKT_RhErg[0]->groupText(), QStringLiteral("Rhesus"));
}

TEST_P(BgrEntry, ScreeningGridLayoutPerMediaAndAutoControl)
{
    // AK_SCR_ANZ gives the number of media. With "EK" set, a count of 1 or 2 gains one more column
    // for it, whereas from 3 on the third and later columns turn into EK and the count stays.
    // Cells under ordinary media start as a single blank; EK columns and positions beyond the
    // layout start empty.
    struct Case {
        int anz;
        const char* ek;
        int methods;
        QStringList captions;
        QStringList rowI;  // positions 0..4
    } cases[] = {
        {3, "", 3, {"LISS", "ENZYM", "PAPAIN"}, {" ", " ", " ", "", ""}},
        {2, "EK", 3, {"LISS", "ENZYM", "EK"}, {" ", " ", "", "", ""}},
        {1, "EK", 2, {"LISS", "EK"}, {" ", "", "", "", ""}},
        {0, "", 0, {}, {"", "", "", "", ""}},
        {3, "EK", 3, {"LISS", "ENZYM", "EK"}, {" ", " ", "", "", ""}},
        {4, "EK", 4, {"LISS", "ENZYM", "EK", "EK"}, {" ", " ", "", "", ""}},
        {4, "", 4, {"LISS", "ENZYM", "PAPAIN", ""}, {" ", " ", " ", " ", ""}},
    };
    frmBgranalyse* s = open();
    vlxKT_Detail* g = s->vlxKT_Erg;
    for (const Case& c : cases) {
        setSetting(QStringLiteral("AK_SCR_ANZ"), c.anz);
        setSetting(QStringLiteral("EK_ON_AKSUCHTEST"), QString::fromLatin1(c.ek));
        // Fills every position first, so a cell the reset passes over would still show "x". The
        // check below reads five positions per line for the same reason, even where the layout has
        // fewer columns.
        for (int i = 0; i < vlxKT_Detail::MaxCells; ++i) g->setCellText(i, QStringLiteral("x"));
        Module10::reset_ak_screening(*g);
        EXPECT_EQ(g->methodCount(), c.methods) << c.anz << c.ek;
        EXPECT_EQ(g->lineCount(), 3);
        QStringList captions, rowI, rowIII;
        for (int m = 0; m < g->methodCount(); ++m) captions << g->methodCaption(m);
        for (int m = 0; m < 5; ++m) {
            rowI << g->cellText(vlxKT_Detail::cellIndex(0, m));
            rowIII << g->cellText(vlxKT_Detail::cellIndex(2, m));
        }
        EXPECT_EQ(captions, c.captions) << c.anz << c.ek;
        EXPECT_EQ(rowI, c.rowI) << c.anz << c.ek;
        EXPECT_EQ(rowIII, c.rowI) << c.anz << c.ek;
        EXPECT_EQ(g->lineCaption(2), QStringLiteral("III"));
    }
    // A fifth medium has no default text: reported, not passed over.
    const int before = ErrDesk::instance().errorsShown();
    // The answer to the error report has to be queued before the reset that raises it.
    ErrDesk::instance().scriptChoices({2});
    setSetting(QStringLiteral("AK_SCR_ANZ"), 5);
    setSetting(QStringLiteral("EK_ON_AKSUCHTEST"), QString());
    Module10::reset_ak_screening(*g);
    // Exactly one report is expected, although the grid has three lines; the protocol must also
    // name the routine.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("reset_ak_screening")));
}

TEST_P(BgrEntry, PanelResetShowsTheAntibodyPartsThePatientNeeds)
{
    // The frame shows for a requested screening, a requested identification, or a validated result
    // when BEFUND_LINDGAU is on and the user has a doctor code. Only that last case disables the
    // frame, so the "negativ" is shown but cannot be changed. A code of blanks counts as no
    // doctor. Screening brings up the choice control, identification the button.
    struct Case {
        const char* what;
        bool screening, identification, validated;
        int lindgau;
        const char* arzt;
        bool frame, frameEnabled, control, button;
        const char* aks;
    } cases[] = {
        {"nothing requested", false, false, false, 0, "", false, true, false, false, ""},
        {"screening", true, false, false, 0, "", true, true, true, false, ""},  // the site's preset is not a reading
        {"identification", false, true, false, 0, "", true, true, false, true, ""},
        {"validated, doctor", false, false, true, 1, "A1", true, false, true, false, "negativ"},
        {"validated, no doctor", false, false, true, 1, "  ", false, true, false, false, ""},
    };
    // A preset that differs from every expected result: if the reset took it for a reading,
    // "positiv" would turn up in sAksErg.
    setSetting(QStringLiteral("AK_SCR_BEI_BGRANALYSE"), QStringLiteral("positiv"));
    int n = 0;
    for (const Case& c : cases) {
        // Numbers 101 to 105, with matching names, keep the grid rows in the order of the cases,
        // so row r can be checked against cases[r].
        const QString pnr = QString::number(100 + ++n);
        patient(pnr, QStringLiteral("P") + pnr);
        analysis(pnr, QStringLiteral("0002"), 0, 0, 0, pnr);
        // A requested screening is a row with a null result and codevi 0; a validated one has
        // "negativ" and codevi -10.
        if (c.screening || c.validated)
            row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "codevi", "aktiv"},
                {pnr + QStringLiteral("S"), pnr, QStringLiteral("0002"), c.screening ? QVariant() : QVariant(QStringLiteral("negativ")),
                 c.validated ? -10 : 0, -1});
        if (c.identification)
            row("ak_befun", {"intak", "Pnr", "aufnahme", "aktiv"}, {pnr + QStringLiteral("B"), pnr, QStringLiteral("0002"), -1});
    }
    frmBgranalyse* s = open();
    ASSERT_EQ(s->gridPatienten->rowCount(), 5);
    for (int r = 0; r < 5; ++r) {
        const Case& c = cases[r];
        setSetting(QStringLiteral("BEFUND_LINDGAU"), c.lindgau);
        gUserArztCode = QString::fromLatin1(c.arzt);
        // The reset takes its patient from this bookmark, so bookmark, setting and doctor code
        // must all be in place before it runs.
        s->vMarkBookmark = s->gridPatienten->bookmark(r);
        s->reset_picPatient();
        EXPECT_EQ(!s->FrAK->isHidden(), c.frame) << c.what;
        EXPECT_EQ(s->FrAK->isEnabled(), c.frameEnabled) << c.what;
        EXPECT_EQ(s->vlxPosNegNT2->visibleFlag(), c.control) << c.what;
        EXPECT_EQ(!s->pbAKErgebnis->isHidden(), c.button) << c.what;
        EXPECT_EQ(s->sAksErg.trimmed(), QString::fromLatin1(c.aks)) << c.what;
        EXPECT_EQ(s->sKellErg, QString()) << c.what;  // the blank Kell preset chooses nothing
        // No analysis is loaded by the reset alone, and the details count as untouched, which
        // later lets an Rh pick fill in its hints.
        EXPECT_EQ(s->iLadeStatus, 0);
        EXPECT_EQ(s->iDetailUnberuehrt, 1);
    }
}

// The result label grows by its Kell part: the patient's name beside it stays where it is.
TEST_P(BgrEntry, TheResultTextMovesNotThePatientsName)
{
    frmBgranalyse* s = startWith();
    s->stNachname->setText(QStringLiteral("Mustermann"));
    s->setResultText(QStringLiteral("A +"));
    // Lets the layout settle before the position is taken; without it the comparison could use the
    // geometry from before the text change.
    QCoreApplication::processEvents();
    // Measured against the whole screen, so a shift of any container around the label is noticed
    // as well.
    const QPoint name = s->stNachname->mapTo(s, QPoint());
    for (const char* text : {"A +CcD.ee    Kell positiv", "AB-ccddee   Kell negativ", ""}) {
        s->setResultText(QString::fromLatin1(text));
        QCoreApplication::processEvents();
        EXPECT_EQ(s->stNachname->mapTo(s, QPoint()), name) << text;
    }
}

TEST_P(BgrEntry, PanelResetEmptiesTheDetailsAndThePreviousPatient)
{
    // The first two settings make the detail frame and the formula row visible, and the third
    // selects the layout whose cells 4 and 5 carry presets. All three must be set before the panel
    // opens.
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 2);
    setSetting(QStringLiteral("BGRABD_ALL"), 1);
    frmBgranalyse* s = startWith();
    s->vlxKT_RhErg[0]->setCellValue(0, QStringLiteral("++++"));
    s->L_erg->setText(QStringLiteral("A +"));
    s->efAnmerkung->setText(QStringLiteral("alt"));
    // The analyser sample belongs to the patient as much as the readings do; left standing,
    // patient 100's sample would still be there when the next patient is entered.
    s->setAstmSample(IBgrAnalysisScreen::AstmSet::Rhfo, {QStringLiteral("100"), QStringLiteral("0002"), {}, {}, {}});
    s->iBefundNachKontrolle = 1;  // the last patient's findings print after a check
    s->reset_picPatient();
    EXPECT_EQ(s->iBefundNachKontrolle, 0);
    EXPECT_TRUE(s->vlxKT_RhErg[0]->cellValue(0).isEmpty());
    EXPECT_TRUE(s->L_erg->text().isEmpty());
    EXPECT_TRUE(s->efAnmerkung->text().isEmpty());
    EXPECT_TRUE(s->astmSample(IBgrAnalysisScreen::AstmSet::Rhfo).pnr.isEmpty());
    // The presets of cells nobody read are hints, no readings.
    EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(4), QString());
    // The preset minus must not arrive as a value, because a value would pass for a reading
    // somebody took.
    EXPECT_EQ(s->vlxKT_BGErg[0]->cellHint(4), QStringLiteral("-"));
    EXPECT_EQ(s->vlxKT_BGErg[0]->cellHint(5), QStringLiteral("-"));
    EXPECT_EQ(s->vlxBgrDetail1->cellValue(5), QString());
    EXPECT_EQ(s->vlxBgrDetail1->cellHint(5), QStringLiteral("-"));
    EXPECT_EQ(s->vlxBgrDetail1->groupText(), QStringLiteral("Rh-Formel"));
    EXPECT_TRUE(s->vlxBgrDetail1->visibleFlag());
    EXPECT_FALSE(s->frDetail->isHidden());
    // A formula row the site hides now keeps nothing of the last patient: it would be filed with the next.
    s->vlxBgrDetail1->setCellValue(0, QStringLiteral("++++"));
    // The visible flag and the cell are checked separately: hiding the row does not in itself
    // prove that its "++++" is gone.
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 0);
    s->reset_picPatient();
    EXPECT_FALSE(s->vlxBgrDetail1->visibleFlag());
    EXPECT_EQ(s->vlxBgrDetail1->cellValue(0), QString());
}

TEST_P(BgrEntry, TabChoicePerSettingsAndReading)
{
    // Page 0 is ID, page 1 ROE. A first reading (code1 0) opens on DETAIL_FIRST in either case of
    // letters; a second goes to the other page unless ALWAYS_ROE is 1. With one entry asked for,
    // BGR_KONTROLLE_ID_ROE names the page, but only in capitals and not for admission 0001. With
    // REITER_SET_NACH_VORUNTERSUCHUNG the stored technique decides: stored "ID" gives page 1, and
    // with nothing stored it stays on page 0.
    struct Case {
        const char* detailFirst;
        const char* kontrolle;
        int anzEingaben, reiter, alwaysRoe, code1;
        const char* auf;
        const char* stored;
        int page;
    } cases[] = {
        {"roe", "", 2, 0, 1, 0, "0002", "", 1},
        {"ROE", "", 2, 0, 0, 5, "0002", "", 0},
        {"ROE", "", 2, 0, 1, 5, "0002", "", 1},
        {"ID", "ROE", 1, 0, 1, 0, "0002", "", 1},
        {"ID", "roe", 1, 0, 1, 0, "0002", "", 0},
        {"ID", "ROE", 1, 0, 1, 0, "0001", "", 0},
        {"ID", "", 2, 1, 0, 5, "0001", "ID", 1},
        {"ID", "", 2, 1, 0, 5, "0001", "", 0},
        {"ID", "", 2, 0, 0, 5, "0002", "", 1},
        {"ID", "", 2, 0, 1, 5, "0002", "", 0},
    };
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    frmBgranalyse* s = startWith();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("DETAIL_FIRST"), QString::fromLatin1(c.detailFirst));
        setSetting(QStringLiteral("BGR_KONTROLLE_ID_ROE"), QString::fromLatin1(c.kontrolle));
        setSetting(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), c.anzEingaben);
        setSetting(QStringLiteral("REITER_SET_NACH_VORUNTERSUCHUNG"), c.reiter);
        setSetting(QStringLiteral("ALWAYS_ROE"), c.alwaysRoe);
        // These three fields are normally filled by loading an analysis; they are written directly
        // here so that one open screen can run through every case.
        s->iCode1 = c.code1;
        s->sDetailBestimmung = QString::fromLatin1(c.stored);
        s->stAufNr->setText(QString::fromLatin1(c.auf));
        // Starts each case from the opposite page, so a choice that does nothing cannot pass by
        // chance.
        s->setDetailPage(1 - c.page);
        s->set_reiter();
        EXPECT_EQ(s->SSTab1->currentIndex(), c.page) << c.detailFirst << " " << c.kontrolle << " " << c.auf << " " << c.code1;
    }
    // With the detail frame hidden nothing is chosen.
    s->frDetail->setVisible(false);
    s->setDetailPage(0);
    // The page set just before may have started this timer. Stopped here, it can be found running
    // afterwards only if set_reiter had started it again.
    s->timer(2)->stop();
    setSetting(QStringLiteral("DETAIL_FIRST"), QStringLiteral("ROE"));
    s->set_reiter();
    EXPECT_EQ(s->SSTab1->currentIndex(), 0);
    EXPECT_FALSE(s->timer(2)->isActive());
}

// ---- loading an open analysis

TEST_P(BgrEntry, StoredReadingsAreShownClosedInTheirCells)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("ANZEIGE_DETAIL_FIRST"), 1);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    // A seven-digit number this time, so the D cell has to be read from a key with a longer prefix
    // than in the tests with patient 100.
    const QString p = QStringLiteral("1234567"), a = QStringLiteral("0002");
    // Filed with blanks around it and B before A: the reading is trimmed and finds its cell by
    // determination, not by the order of the rows.
    reading(p, a, QStringLiteral("ID"), QStringLiteral("Blutgruppe"), QStringLiteral("B"), QStringLiteral(" ++++ "));
    reading(p, a, QStringLiteral("ID"), QStringLiteral("Blutgruppe"), QStringLiteral("A"), QStringLiteral("-"));
    // A derived result filed among the readings. No cell is called ERGEBNIS, so it must not land
    // in one.
    reading(p, a, QStringLiteral("ID"), QStringLiteral("Blutgruppe"), QStringLiteral("ERGEBNIS"), QStringLiteral("B "));
    // Cell 1, the second D cell; the first has to stay empty, which is checked below.
    reading(p, a, QStringLiteral("ID"), QStringLiteral("Rhesus"), QStringLiteral("D"), QStringLiteral("+"), 1);
    // The group is stored here as "Rh-Fomel" and in the next row as "Rh-Formel"; both spellings
    // have to reach the formula row.
    reading(p, a, QStringLiteral("ID"), QStringLiteral("Rh-Fomel"), QStringLiteral("Cw"), QStringLiteral("-"));
    reading(p, a, QStringLiteral("ID"), QStringLiteral("Rh-Formel"), QStringLiteral("c"), QStringLiteral("++"));
    reading(p, a, QStringLiteral("ROE"), QStringLiteral("Rh-Fomel"), QStringLiteral("C"), QStringLiteral("++"));
    reading(p, a, QStringLiteral("ROE"), QStringLiteral("Rhesus"), QStringLiteral("D"), QStringLiteral("++"), 0);
    reading(p, a, QStringLiteral("ROE"), QStringLiteral("Rhesus"), QStringLiteral("RhKo"), QStringLiteral("-"));
    reading(p, a, QStringLiteral("id"), QStringLiteral("Rhesus"), QStringLiteral("CDE"), QStringLiteral("+"));
    frmBgranalyse* s = startWith(p, a, 17);
    ASSERT_EQ(s->stPatNr->text(), p);
    EXPECT_EQ(s->iCode1, 17);
    EXPECT_EQ(s->sRhFormelAnzeige, QStringLiteral("A +"));
    EXPECT_EQ(s->iLadeStatus, 1);
    EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(1), QStringLiteral("++++"));
    // A cell filled from a stored reading is closed, while its neighbour without one remains open
    // for entry.
    EXPECT_FALSE(s->vlxKT_BGErg[0]->isCellOpen(1));
    EXPECT_TRUE(s->vlxKT_BGErg[0]->isCellOpen(2));
    EXPECT_EQ(s->vlxKT_RhErg[0]->cellValue(1), QStringLiteral("+"));
    EXPECT_TRUE(s->vlxKT_RhErg[0]->cellValue(0).isEmpty());
    EXPECT_EQ(s->vlxBgrDetail1->cellValue(1), QStringLiteral("-"));
    EXPECT_EQ(s->vlxBgrDetail1->cellValue(2), QStringLiteral("++"));
    EXPECT_TRUE(s->vlxBgrDetail1->cellValue(0).isEmpty());  // the tube technique has no Rh-formula row
    EXPECT_EQ(s->vlxKT_RhErg[1]->cellValue(0), QStringLiteral("++"));
    EXPECT_EQ(s->vlxKT_RhErg[1]->cellValue(4), QStringLiteral("-"));
    EXPECT_TRUE(s->vlxKT_RhErg[0]->cellValue(2).isEmpty());  // "id" is no technique
    EXPECT_FALSE(s->sDetailBestimmung.isEmpty());
    // The ABO group derived from the stored card readings.
    EXPECT_EQ(s->vlxBlutgruppePlus1->value(), s->SSTab1->currentIndex() == 0 ? QStringLiteral("B") : QString());
}

TEST_P(BgrEntry, NoOpenRowMeansAFirstReadingAndNoBloodGroupOfThePreviousPatient)
{
    patient("100", "Adam");
    patient("200", "Berg");
    analysis("100", "0002", 17, 0, 0, "A", QStringLiteral("AB-"));
    analysis("200", "0002", 0, 0, 0, "B");
    frmBgranalyse* s = open();
    // Marking both rows queues them: the first comes up with the click, the second with
    // naechste_eintragung.
    mark(s, {0, 1});
    s->pbErgeberf_Click();
    EXPECT_EQ(s->sRhFormelAnzeige, QStringLiteral("AB-"));
    EXPECT_EQ(s->iCode1, 17);
    s->naechste_eintragung();
    EXPECT_EQ(s->stPatNr->text(), QStringLiteral("200"));
    // Patient 200 has a null result and code 0, so "AB-" and 17 would be left over from patient
    // 100 if loading only overwrote what it finds.
    EXPECT_TRUE(s->sRhFormelAnzeige.isEmpty());
    EXPECT_EQ(s->iCode1, 0);
}

// The entry panel names the reading it takes: the second one, entered without the first in view,
// says "Zweiteingabe"; the next patient's first reading says "Ersteingabe".
TEST_P(BgrEntry, ThePanelNamesTheReadingItTakes)
{
    patient("100", "Adam");
    patient("200", "Berg");
    analysis("100", "0002", 17, 0, 0, "A", QStringLiteral("AB-"));
    analysis("200", "0002", 0, 0, 0, "B");
    frmBgranalyse* s = open();
    mark(s, {0, 1});
    s->pbErgeberf_Click();
    ASSERT_EQ(s->stPatNr->text(), QStringLiteral("100"));
    EXPECT_TRUE(s->L_Eingabe->isVisible());
    EXPECT_EQ(s->L_Eingabe->text(), QStringLiteral("Zweiteingabe"));
    // Saves a picture only when the environment variable names a folder; the outcome of the test
    // does not depend on it.
    if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
        s->grab().save(shots + QStringLiteral("/bgr_second_reading.png"));
    s->naechste_eintragung();
    ASSERT_EQ(s->stPatNr->text(), QStringLiteral("200"));
    EXPECT_EQ(s->L_Eingabe->text(), QStringLiteral("Ersteingabe"));
}

TEST_P(BgrEntry, SerumCounterCheckPresetAndTheNewbornRule)
{
    // The preset " - " goes, trimmed, into cells 4 and 5 of the serum row. Unlike the minus of the
    // ABO and formula rows it is a value, not a hint. P1_UND_P2_NICHT_BEI_ROE at "1" keeps it off
    // the ROE page.
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    setSetting(QStringLiteral("SGP_P1P2_WERT"), QStringLiteral(" - "));
    setSetting(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"), QStringLiteral("1"));
    frmBgranalyse* s = startWith();
    EXPECT_EQ(s->vlxKT_SGPErg[0]->cellValue(4), QStringLiteral("-"));
    EXPECT_EQ(s->vlxKT_SGPErg[0]->cellValue(5), QStringLiteral("-"));
    EXPECT_TRUE(s->vlxKT_SGPErg[1]->cellValue(4).isEmpty());
    // Leaves the entry of the first patient so that another one can be taken from the list.
    s->pbBGRAbbrechen->click();

    // Now the ROE page would get the preset too. Empty cells on both pages can then come only from
    // the newborn rule, not from this switch.
    setSetting(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"), QStringLiteral("0"));
    setSetting(QStringLiteral("DONT_VISIBLE_SGP_DETAIL_NEUGEBORENES"), 1);
    patient("300", "Kind", QStringLiteral("@Kind"), QStringLiteral("01.01.1990"));
    analysis("300", "0001", 0, 0, 0, "C");
    // Patient 300 was filed after the screen had opened, so the list has to be loaded again before
    // the row can be marked.
    s->Form_Activate();
    fire(s, 4);
    s->gridPatienten->clearSelection();
    // Finds the row by its patient number, since its place depends on the order of the list; the
    // selection is cleared beforehand so that no other patient is queued.
    for (int r = 0; r < s->gridPatienten->rowCount(); ++r)
        if (s->gridPatienten->cell(r, QStringLiteral("PNR")) == QLatin1String("300")) mark(s, {r});
    s->pbErgeberf_Click();
    ASSERT_EQ(s->stPatNr->text(), QStringLiteral("300"));
    for (int e = 0; e < 2; ++e) {
        EXPECT_TRUE(s->vlxKT_SGPErg[e]->cellValue(4).isEmpty());
        EXPECT_TRUE(s->vlxKT_SGPErg[e]->cellValue(5).isEmpty());
    }
}

// ---- derived results, entry, label

TEST_P(BgrEntry, AboGroupFromTheDetailRows)
{
    // Anti-A and the third ABO cell positive give A; the matching serum pattern has its reaction
    // in the third cell, while the first two reacting stand for B. Either row alone is enough. The
    // fourth case joins an A pattern with a B serum and yields nothing. Groups of one letter come
    // out padded to two characters.
    struct Case {
        QStringList abo, sgp;
        const char* expected;
    } cases[] = {
        {{"++++", "-", "++++"}, {"-", "-", "++++", "-"}, "A "},
        {{"++++", "-", "++++"}, {}, "A "},
        {{}, {"++++", "++++", "-", "-"}, "B "},
        {{"++++", "-", "++++"}, {"++++", "++++", "-", "-"}, ""},  // contradicting rows give nothing
        {{}, {}, ""},
    };
    frmBgranalyse* s = startWith();
    for (const Case& c : cases) {
        // The group is derived from the rows of the page in view, so the readings go there. Both
        // rows are cleared first, otherwise the serum of one case would count in the next, which
        // may have none.
        const int page = s->SSTab1->currentIndex();
        s->vlxKT_BGErg[size_t(page)]->clearCells();
        s->vlxKT_SGPErg[size_t(page)]->clearCells();
        for (int i = 0; i < c.abo.size(); ++i) s->vlxKT_BGErg[size_t(page)]->setCellValue(i, c.abo.at(i));
        for (int i = 0; i < c.sgp.size(); ++i) s->vlxKT_SGPErg[size_t(page)]->setCellValue(i, c.sgp.at(i));
        s->bg_erg();
        EXPECT_EQ(s->sAB0Eingabe, QString::fromLatin1(c.expected)) << c.expected;
        EXPECT_EQ(s->sAB0Erg, s->sAB0Eingabe);
    }
}

TEST_P(BgrEntry, LabelFollowsEveryEntry)
{
    frmBgranalyse* s = startWith();
    // userPick acts like a person at the control, so the handlers run and carry the pick on into
    // the fields and the label; the interface setters in the last test do not do that.
    EXPECT_TRUE(userPick(*s->vlxBlutgruppePlus1, QStringLiteral("0")));
    // The padding keeps the Rh sign in third place: "0 " and "+" join to "0 +", "AB" and "N" to
    // "ABN".
    EXPECT_EQ(s->sAB0Eingabe, QStringLiteral("0 "));
    EXPECT_EQ(s->L_erg->text().trimmed(), QStringLiteral("0"));  // shown as it is: not yet a result
    EXPECT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("+")));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("0 +"));
    // An Rh "+" brings the D part "D." with it, in the field and in its control, without a pick of
    // its own.
    EXPECT_EQ(s->sRhDErg, QStringLiteral("D."));
    EXPECT_EQ(s->vlxRhD_1_m1->value(), QStringLiteral("D."));
    EXPECT_TRUE(userChoose(*s->vlxPosNegNT1, vlxPosNegNT::Positive));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("0 + Kell positiv"));
    EXPECT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("N")));
    // No D part is left from the "+" before: the label and the text filed carry none.
    EXPECT_EQ(s->sRhDErg, QString());
    EXPECT_EQ(s->vlxRhD_1_m1->value(), QString());
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("0 N Kell positiv"));
    EXPECT_TRUE(userPick(*s->vlxBlutgruppePlus1, QStringLiteral("AB")));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("ABN Kell positiv"));
}

TEST_P(BgrEntry, RhEntryPrefillsTheRhDetailUntilADetailIsWorked)
{
    // Everything the prefill depends on is set before the panel opens: the detail frame, the
    // prefill itself, its CDE cell and the control preset.
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("RH_DETAIL_ERG"), 1);
    settings::setSaved(QStringLiteral("RH_DETAIL_ERG"), 1);
    setSetting(QStringLiteral("RH_DETAIL_ERG_CDE"), 1);
    setSetting(QStringLiteral("DEFAULT_CTRL"), QStringLiteral("x"));
    frmBgranalyse* s = startWith();
    s->setDetailPage(1);
    // The pick's pattern is a hint only: no cell is read by it.
    ASSERT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("+")));
    EXPECT_EQ(s->vlxKT_RhErg[1]->cellHint(0), QStringLiteral("++++"));
    EXPECT_TRUE(s->vlxKT_RhErg[1]->cellValue(0).isEmpty());
    EXPECT_TRUE(s->vlxKT_RhErg[1]->cellHint(2).isEmpty());  // not on the tube page without its own switch
    // The control cell's preset is a hint: nobody read it.
    EXPECT_TRUE(s->vlxKT_RhErg[1]->cellValue(4).isEmpty());
    EXPECT_EQ(s->vlxKT_RhErg[1]->cellHint(4), QStringLiteral("-"));
    s->setDetailPage(0);
    // On the ID page the CDE switch applies, so a minus reaches cell 2 as well as cell 0, both as
    // hints.
    ASSERT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("-")));
    EXPECT_EQ(s->vlxKT_RhErg[0]->cellHint(0), QStringLiteral("-"));
    EXPECT_EQ(s->vlxKT_RhErg[0]->cellHint(2), QStringLiteral("-"));
    EXPECT_TRUE(s->vlxKT_RhErg[0]->cellValue(0).isEmpty());
    // With the flag at 0 a new pick leaves the pattern alone: cell 0 still hints "-" from the pick
    // before, although "+" is now chosen.
    s->iDetailUnberuehrt = 0;  // a detail was clicked
    ASSERT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("+")));
    EXPECT_EQ(s->vlxKT_RhErg[0]->cellHint(0), QStringLiteral("-"));
    // A cell a person read keeps its reading whatever is picked.
    s->iDetailUnberuehrt = 1;
    // The flag is back at 1, so the prefill is active again and only the reading itself can be
    // what protects the cell. The pick "-" contradicts "++" on purpose.
    s->vlxKT_RhErg[0]->setCellValue(0, QStringLiteral("++"));
    ASSERT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("-")));
    EXPECT_EQ(s->vlxKT_RhErg[0]->cellValue(0), QStringLiteral("++"));
}

TEST_P(BgrEntry, PageChangeEmptiesTheDetailsAndTheEntry)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    frmBgranalyse* s = startWith();
    // Which page opens depends on the settings, so the target is worked out from the current one;
    // setting the same page again would be no change.
    const int other = 1 - s->SSTab1->currentIndex();
    // One cell on each page is filled, because the change has to empty the page it enters as well
    // as the one it leaves.
    s->vlxKT_BGErg[0]->setCellValue(0, QStringLiteral("++++"));
    s->vlxKT_RhErg[1]->setCellValue(2, QStringLiteral("-"));
    ASSERT_TRUE(userPick(*s->vlxBlutgruppePlus1, QStringLiteral("A")));
    s->L_erg->setText(QStringLiteral("A +"));
    s->setDetailPage(other);
    EXPECT_TRUE(s->vlxKT_BGErg[0]->cellValue(0).isEmpty());
    EXPECT_TRUE(s->vlxKT_RhErg[1]->cellValue(2).isEmpty());
    EXPECT_TRUE(s->vlxBlutgruppePlus1->value().isEmpty());
    EXPECT_TRUE(s->L_erg->text().isEmpty());
    // The detail controls' redraw ran, or waits for no more than the next turn of the loop.
    EXPECT_EQ(s->timer(2)->interval(), 0);
}

TEST_P(BgrEntry, KellComesIntoTheRhFormulaRow)
{
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 2);
    frmBgranalyse* s = startWith();
    // The Kell chosen shows in the cell as a hint; nobody read the cell.
    ASSERT_TRUE(userChoose(*s->vlxPosNegNT1, vlxPosNegNT::Negative));
    // With this setting the Kell stands in cell 4 of the formula row. A choice of negative hints
    // "-", positive "++++", each replacing the hint before it.
    EXPECT_EQ(s->vlxBgrDetail1->cellHint(4), QStringLiteral("-"));
    ASSERT_TRUE(userChoose(*s->vlxPosNegNT1, vlxPosNegNT::Positive));
    EXPECT_EQ(s->vlxBgrDetail1->cellHint(4), QStringLiteral("++++"));
    EXPECT_TRUE(s->vlxBgrDetail1->cellValue(4).isEmpty());
    ASSERT_TRUE(userChoose(*s->vlxPosNegNT1, vlxPosNegNT::NotTested));
    EXPECT_TRUE(s->vlxBgrDetail1->cellValue(4).isEmpty());
}

TEST_P(BgrEntry, WeakDListOfTheActiveTextsByPosition)
{
    setSetting(QStringLiteral("DWLANG"), 1);
    // Filed out of order and with one inactive text, so the list can be right only if it sorts by
    // pos and leaves out rows with aktiv 0.
    row("DWLang", {"pos", "aktiv", "DWWert"}, {2, -1, QStringLiteral("Weak D Typ 2")});
    row("DWLang", {"pos", "aktiv", "DWWert"}, {1, -1, QStringLiteral("Weak D Typ 1")});
    row("DWLang", {"pos", "aktiv", "DWWert"}, {3, 0, QStringLiteral("alt")});
    frmBgranalyse* s = open();
    QStringList entries;
    for (int i = 0; i < s->cmbDWLang->count(); ++i) entries << s->cmbDWLang->itemText(i);
    // The blank entry comes last and is the one selected, so no weak-D text stands chosen until
    // somebody picks one.
    EXPECT_EQ(entries, (QStringList{"Weak D Typ 1", "Weak D Typ 2", " "}));
    EXPECT_EQ(s->cmbDWLang->currentText(), QStringLiteral(" "));
    s->Form_Activate();
    EXPECT_EQ(s->cmbDWLang->count(), 3);  // filled anew, not appended
}

// ---- the interface

TEST_P(BgrEntry, OtherModulesWorkOnTheScreenThroughItsInterface)
{
    // Nothing is registered before a screen is open, so other modules have to expect a null
    // pointer here.
    EXPECT_EQ(bgrAnalysisScreen(), nullptr);
    frmBgranalyse* s = startWith();
    IBgrAnalysisScreen* screen = bgrAnalysisScreen();
    // The cast matters: the interface is one base of the screen, and its address need not equal
    // that of the widget.
    ASSERT_EQ(screen, static_cast<IBgrAnalysisScreen*>(s));
    using Set = IBgrAnalysisScreen::AstmSet;
    using Row = IBgrAnalysisScreen::DetailRow;
    screen->setAstmSample(Set::Abd, {QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("ABD"), QStringLiteral("K1"), QStringLiteral("w")});
    EXPECT_EQ(screen->astmSample(Set::Abd).hemoratest, QStringLiteral("ABD"));
    screen->ClearASTMABD();
    EXPECT_TRUE(screen->astmSample(Set::Abd).pnr.isEmpty());
    // These setters place values without running the handlers, so nothing is derived from them.
    // That is why the result text is set by itself further down and sKellErg stays blank although
    // the Kell control shows "negativ".
    screen->setAboGroup(QStringLiteral("B"));
    screen->setRhSign(QStringLiteral("-"));
    screen->setRhC(QStringLiteral("cc"));
    screen->setRhD(QStringLiteral("dd"));
    screen->setRhE(QStringLiteral("ee"));
    screen->setKell(QStringLiteral("negativ"));
    screen->setDetailReading(Row::Rh, 1, 3, QStringLiteral("+"));
    screen->setRhFormulaReading(5, QStringLiteral("-"));
    screen->setScreeningReading(vlxKT_Detail::cellIndex(1, 0), QStringLiteral("++"));
    screen->setResultText(QStringLiteral("B -ccddee   Kell negativ"));
    EXPECT_EQ(s->vlxBlutgruppePlus1->value(), QStringLiteral("B"));
    EXPECT_EQ(s->vlxRhplus1->value(), QStringLiteral("-"));
    EXPECT_EQ(s->vlxRhE1->value(), QStringLiteral("ee"));
    EXPECT_EQ(s->vlxPosNegNT1->text(), QStringLiteral("negativ"));
    EXPECT_EQ(screen->detailReading(Row::Rh, 1, 3), QStringLiteral("+"));
    EXPECT_EQ(screen->screeningReading(5), QStringLiteral("++"));
    EXPECT_EQ(screen->resultText(), QStringLiteral("B -ccddee   Kell negativ"));
    EXPECT_TRUE(s->sKellErg.trimmed().isEmpty());  // no handler ran
    // The buttons are pressed only to show that each can be reached through the interface; no
    // result of theirs is checked.
    for (auto b : {IBgrAnalysisScreen::HiddenButton::Click, IBgrAnalysisScreen::HiddenButton::SetASTMLERG,
                   IBgrAnalysisScreen::HiddenButton::ASTMBGRClick, IBgrAnalysisScreen::HiddenButton::CheckRhFo})
        screen->press(b);

    // The standard-text picker writes into the remark fields by name.
    FormZuatzTexte* picker = FormZuatzTexte::openFor(FormZuatzTexte::Member::BGR, QStringLiteral("frmBgranalyse.efAnmerkung.text"));
    ASSERT_NE(picker, nullptr);
    picker->combo()->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand.
    emit picker->combo()->activated(0);
    EXPECT_EQ(s->efAnmerkung->text(), picker->combo()->itemText(0));
    // Deleted here so that the picker does not outlive the screen whose field it writes to.
    delete picker;
}

// Supplies the parameters for the BgrEntry tests; a parameterised test without an instantiation
// would not run. The BgrRules tests do not depend on it.
HEMORA_DB_TEST_SUITE(BgrEntry);

}  // namespace
}  // namespace hemora::test
