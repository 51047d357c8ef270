// The local patient search of the admission screen, its statement and its search-field handlers.
#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "core/MainMenu.h"
#include "core/Proc.h"
#include "patients/AdmissionFixture.h"
#include "patients/Module6_admission.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

namespace hemora::test {
namespace {

// Seeds a small patient master and drives the admission screen against it through setFieldText,
// search, enterField and leaveField. Each test then reads back what the screen shows: fields, grid
// rows, buttons, message boxes and the status line. The eight seeded rows differ in just the
// points the search must tell apart, so the expected lists depend on them and a new row in SetUp
// can change several tests. Globals, settings and scripted error answers must be set before the
// search they are meant for.
struct AdmissionSearch : AdmissionTest {
    void SetUp() override
    {
        AdmissionTest::SetUp();
        // A skip in the base SetUp leaves only that function, so the derived one has to stop by
        // itself before it writes rows.
        if (IsSkipped()) return;
        // The SVNR is stored with a trailing blank on purpose: the grid must show "1234", and a
        // search typed as "1234  " must still match.
        patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ERIKA"), QStringLiteral("1234 "));
        patient(QStringLiteral("M2403002"), QStringLiteral("MUSTERMANN"), QStringLiteral("MAX"), QStringLiteral("5678"));
        // Holds "MUSTER" but not at its start, and has a number beginning with A, so it must drop
        // out of both the name prefix and the number prefix "m24030".
        patient(QStringLiteral("A2403001"), QStringLiteral("AMUSTER"), QStringLiteral("ANNA"));
        // "@K1" and "@K4" mark the excluded placeholder range at both ends; "@K5" below lies just
        // outside it and must be found.
        patient(QStringLiteral("M2403003"), QStringLiteral("MUSTER"), QStringLiteral("@K1"));
        patient(QStringLiteral("M2403004"), QStringLiteral("MUSTER"), QStringLiteral("@K4"));
        patient(QStringLiteral("M2403005"), QStringLiteral("MUSTER"), QStringLiteral("@K5"));
        // A NULL first name compares as neither true nor false in SQL, so a bare "not one of the
        // placeholders" condition would lose this row. The tests expect it to be found.
        patient(QStringLiteral("M2403006"), QStringLiteral("MUSTER"), QVariant());
        // The closing 0 makes the row inactive. It fits the name searches otherwise, so its
        // absence from the results shows that the active flag is checked.
        patient(QStringLiteral("M2403007"), QStringLiteral("MUSTER"), QStringLiteral("ALT"), QVariant(), 0);
    }
    // The patient numbers of the found rows, in grid order.
    QStringList listed(const frmPateinneux1& s) const
    {
        QStringList out;
        for (int r = 0; r < s.gridRowCount(S::Grid::PatDat); ++r) out << s.gridRow(S::Grid::PatDat, r).cell(QStringLiteral("PNR"));
        return out;
    }
    // The same sorted: where a first name is empty or a placeholder, the engines order differently.
    QStringList found(const frmPateinneux1& s) const
    {
        QStringList out = listed(s);
        out.sort();
        return out;
    }
};

TEST_P(AdmissionSearch, NamePrefixFindsActiveRowsButTheFirstFourPlaceholders)
{
    frmPateinneux1& s = open();
    // Leftovers of an earlier takeover are planted here and in the next three lines, so that the
    // checks at the end can see the search reset them.
    gKisName = QStringLiteral("X");
    s.sapLines().bgr = QStringLiteral("4711");
    s.sapLines().konservenAnzahl = QStringLiteral("2");
    s.setBPatUnterschiedlich(true);
    s.setFieldText(S::Field::Tname, QStringLiteral(" muster "));
    s.search();

    // Sorted by name and first name; "MUSTERMANN" begins with "MUSTER", "AMUSTER" does not.
    EXPECT_EQ(found(s), (QStringList{"M2403001", "M2403002", "M2403005", "M2403006"}));
    // Only these two rows have an order that holds on every engine; the rows with "@K5" and NULL
    // as first name may land elsewhere.
    EXPECT_LT(listed(s).indexOf(QStringLiteral("M2403001")), listed(s).indexOf(QStringLiteral("M2403002")));
    EXPECT_EQ(s.fieldText(S::Field::Tname), "MUSTER");
    EXPECT_EQ(s.gridCaption(S::Grid::PatDat), "Gefundene Patienten");
    EXPECT_TRUE(s.isGridVisible(S::Grid::PatDat));
    EXPECT_TRUE(s.isButtonVisible(S::Button::CAufnehmen) && s.isButtonEnabled(S::Button::CAufnehmen));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
    // The row is looked up by its number and not taken as row 0, because the NULL or placeholder
    // first names may sort ahead of ERIKA.
    const AdmissionGridRow first = s.gridRow(S::Grid::PatDat, int(listed(s).indexOf(QStringLiteral("M2403001"))));
    EXPECT_EQ(first.cells, (QStringList{"M2403001", "1234", "MUSTER", "ERIKA", "01.02.1970", "A +", "M"}));
    // Every search starts from a cleared takeover and no pending SAP order lines.
    EXPECT_FALSE(s.bPatUnterschiedlich());
    EXPECT_EQ(gKisName, "");
    EXPECT_EQ(s.sapLines().bgr, "");
    EXPECT_EQ(s.sapLines().konservenAnzahl, "0");
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
}

// The screen writes "ß" as "SS"; a feed's name keeps "ß": either spelling typed finds both.
TEST_P(AdmissionSearch, ASharpSIsFoundInBothItsSpellings)
{
    patient(QStringLiteral("W2403001"), QStringLiteral("WEIß"), QStringLiteral("EVA"));
    patient(QStringLiteral("W2403002"), QStringLiteral("WEISS"), QStringLiteral("EVA"));
    patient(QStringLiteral("W2403003"), QStringLiteral("WEISSER"), QStringLiteral("EVA"));
    patient(QStringLiteral("W2403004"), QStringLiteral("WEIDE"), QStringLiteral("EVA"));
    patient(QStringLiteral("W2403005"), QStringLiteral("WEIßE"), QStringLiteral("EVA"));
    frmPateinneux1& s = open();
    // "shown" is what the name field must hold after the search, "rows" the expected patient
    // numbers in sorted order, as found() returns them.
    struct Case {
        QString typed, shown;
        QStringList rows;
    };
    // With "ß" read as "SS", WEIßE counts as WEISSE. "WEISSE" therefore finds WEISSER and WEIßE
    // but not WEIß or WEISS, while "WEI" is short enough to take in WEIDE as well.
    const Case cases[] = {
        {QStringLiteral("weiß"), QStringLiteral("WEISS"), {"W2403001", "W2403002", "W2403003", "W2403005"}},
        {QStringLiteral("Weiss"), QStringLiteral("WEISS"), {"W2403001", "W2403002", "W2403003", "W2403005"}},
        {QStringLiteral("WEISSE"), QStringLiteral("WEISSE"), {"W2403003", "W2403005"}},
        {QStringLiteral("WEI"), QStringLiteral("WEI"), {"W2403001", "W2403002", "W2403003", "W2403004", "W2403005"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        s.setFieldText(S::Field::Tname, c.typed);
        s.search();
        EXPECT_EQ(s.fieldText(S::Field::Tname), c.shown);
        EXPECT_EQ(found(s), c.rows);
    }
}

// A name may hold "ß" and "ss" both: the feed keeps "GROßMANN-WESSEL", the screen writes
// "GROSSMANN-WESSEL". Either typed finds both; a plain "SS" name is still found by its "ß" form.
TEST_P(AdmissionSearch, ANameHoldingBothSpellingsIsFoundWhicheverWayTyped)
{
    // The name has two places that can each be spelt "ß" or "SS". Swapping all of them at once
    // would turn the typed name into "GROßMANN-WEßEL", which none of these rows holds, so the
    // mixed forms have to be matched too.
    patient(QStringLiteral("G2403001"), QStringLiteral("GROßMANN-WESSEL"), QStringLiteral("EVA"));
    patient(QStringLiteral("G2403002"), QStringLiteral("GROSSMANN-WESSEL"), QStringLiteral("EVA"));
    patient(QStringLiteral("G2403003"), QStringLiteral("GROSSMANN-WEßEL"), QStringLiteral("EVA"));
    // Agrees with the typed name up to "GROSSMANN-WE" and then differs, so it guards against a
    // match that is too loose.
    patient(QStringLiteral("G2403004"), QStringLiteral("GROSSMANN-WEBER"), QStringLiteral("EVA"));
    // Each spelling's row that the other conditions leave out stays out: a placeholder newborn, a
    // retired row, another first name.
    patient(QStringLiteral("G2403005"), QStringLiteral("GROßMANN-WESSEL"), QStringLiteral("@K1"));
    patient(QStringLiteral("G2403006"), QStringLiteral("GROSSMANN-WEßEL"), QStringLiteral("EVA"), QVariant(), 0);
    patient(QStringLiteral("G2403007"), QStringLiteral("GROßMANN-WESSEL"), QStringLiteral("ANNA"));
    frmPateinneux1& s = open();
    for (const char* typed : {"Großmann-Wessel", "GROSSMANN-WESSEL", "grossmann-weßel"}) {
        SCOPED_TRACE(typed);
        // The "ß" takes more than one byte in the literal, so it must be decoded as UTF-8 to
        // arrive as one character.
        s.setFieldText(S::Field::Tname, QString::fromUtf8(typed));
        s.setFieldText(S::Field::TVname, QStringLiteral("eva"));
        s.search();
        // The last three rows fit by name alone. AND binds tighter than OR in SQL, so spellings
        // joined by OR without brackets would tie the other conditions to just one of them and let
        // such rows in.
        EXPECT_EQ(found(s), (QStringList{"G2403001", "G2403002", "G2403003"}));
    }
}

TEST_P(AdmissionSearch, CriteriaMessagesAndCaptions)
{
    // One search per case. "prompts" lists the status line hint together with the boxes, and the
    // loop separates them; an empty "caption" means the caption is not checked.
    struct Case {
        const char* name;
        QString tname, tvname, tpnr, svnr;
        QStringList rows, prompts;
        QString caption;
    };
    const QString none = QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!");
    const QString shortName = QStringLiteral("Der Name muß mindestens 2 Zeichen lang sein!");
    // The active rows whose name and number both begin with M. M2403003 and M2403004 are excluded
    // placeholders and M2403007 is inactive.
    const QStringList all{"M2403001", "M2403002", "M2403005", "M2403006"};
    // The short name is only a hint: "m" still searches and finds all four rows. First name and
    // SVNR merely narrow a search, so alone they count as no criteria. "MU" with "er" leaves ERIKA
    // and drops MAX.
    const std::vector<Case> cases = {
        {"first name and SVNR alone", "", "ERIKA", "", "1234", {}, {shortName, "Keine Suchkriterien eingegeben"}, ""},
        {"SVNR with trailing blanks", "MUSTER", "", "", "1234  ", {"M2403001"}, {}, "Gefundene Patienten"},
        {"first name narrows", "MU", "er", "", "", {"M2403001"}, {}, "Gefundene Patienten"},
        {"patient number prefix", "", "", "m24030", "", all, {shortName}, "Gefundene Patienten"},
        {"nothing found", "ZZ", "", "", "", {}, {}, none},
        {"one letter", "m", "", "", "", all, {shortName}, "Gefundene Patienten"},
        {"full patient number skips the name check", "m", "", "M2403001", "", {"M2403001"}, {}, "Gefundene Patienten"},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen and the message stores are shared by all cases, so each case first wipes what
        // the one before left behind.
        platform::script::clearShown();
        menus::say(QString());
        // A case number left in this field would send the search to the hospital system and not to
        // the local master.
        s.setFieldText(S::Field::TKisNr, QString());
        s.setFieldText(S::Field::Tname, c.tname);
        s.setFieldText(S::Field::TVname, c.tvname);
        s.setFieldText(S::Field::TPnr, c.tpnr);
        s.setFieldText(S::Field::txtSVNR, c.svnr);
        // A marker caption and an empty grid make sure that what is read afterwards comes from
        // this search, even for a case expected to find nothing.
        s.setGridCaption(S::Grid::PatDat, QStringLiteral("-"));
        s.clearGrid(S::Grid::PatDat);
        s.search();
        // The short name is a hint on the status line; the others are boxes.
        QStringList boxes = c.prompts;
        // removeAll does two jobs: it takes the hint out of the expected boxes, and its count
        // tells whether the case expects the hint at all.
        const bool hint = boxes.removeAll(shortName) > 0;
        EXPECT_EQ(prompts(), boxes);
        // Comparing the two truth values also fails when the hint appears in a case that does not
        // expect it.
        EXPECT_EQ(menus::said() == shortName, hint) << menus::said().toStdString();
        EXPECT_EQ(found(s), c.rows);
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(s.gridCaption(S::Grid::PatDat), c.caption);
        }
        // The takeover button must be visible exactly when there is a row to take over.
        EXPECT_EQ(s.isButtonVisible(S::Button::CAufnehmen), !c.rows.isEmpty());
        EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
    }
}

TEST_P(AdmissionSearch, WorkListWarningOutsideAcuteIssueOnly)
{
    queue(QStringLiteral("M2403001"), QStringLiteral("0002"), 1, QStringLiteral("MUSTER"));
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::Tname, QStringLiteral("Muster"));
    // No MUSTER in the master has the first name EVA, so the grid stays empty and only the work
    // list can answer.
    s.setFieldText(S::Field::TVname, QStringLiteral("eva"));
    s.search();
    EXPECT_EQ(prompts(), QStringList{"Ein Patient mit dem Namen MUSTER EVA befindet sich bereits in Ihrer Arbeitsliste"});
    EXPECT_EQ(platform::script::shown().first().buttons, platform::vbExclamation);
    // Found in the queue alone: the queue stays forward, not an empty search page.
    EXPECT_EQ(s.gridRowCount(S::Grid::PatDat), 0);
    EXPECT_EQ(s.currentTab(), 1);

    platform::script::clearShown();
    // The value -1 switches acute issue on. The fields and the queue row stay as they were, so the
    // missing box can only come from the mode.
    gAcuteIssueMode = -1;
    s.search();
    EXPECT_TRUE(prompts().isEmpty());

    // Also in the master: the found patients are forward.
    gAcuteIssueMode = 0;
    // Without the first name the same search reaches the MUSTER rows of the master, and tab 0 must
    // come forward in place of the queue on tab 1.
    s.setFieldText(S::Field::TVname, QString());
    s.search();
    EXPECT_GT(s.gridRowCount(S::Grid::PatDat), 0);
    EXPECT_EQ(s.currentTab(), 0);
}

TEST_P(AdmissionSearch, NameNormalisation)
{
    struct Case {
        const char* name;
        QString typed;
        bool emergency;
        QString name_, first;
    };
    // Blanks at both ends go and letters become capitals in every case; digits survive only with
    // the emergency box set, so "tag12" gives "TAG" or "TAG12".
    const std::vector<Case> cases = {
        {"umlauts and hyphen kept", QStringLiteral("  müller-lüdenscheid "), false, "MÜLLER-LÜDENSCHEID", ""},
        {"digit dropped", QStringLiteral("tag12"), false, "TAG", ""},
        {"digit kept in an emergency", QStringLiteral("tag12"), true, "TAG12", ""},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set in every case, also to 0, because the screen is reused and a box left over from
        // another case would change which characters are kept.
        s.setBoxState(S::Box::Chk_Notfall, c.emergency ? 1 : 0);
        s.setFieldText(S::Field::Tname, c.typed);
        s.setFieldText(S::Field::TVname, c.typed);
        s.search();
        EXPECT_EQ(s.fieldText(S::Field::Tname), c.name_);
        // The first-name field got the same text and must come out the same, so one expected value
        // serves both fields.
        EXPECT_EQ(s.fieldText(S::Field::TVname), c.name_);
    }
    // A single first-name letter stays as typed.
    s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
    s.setFieldText(S::Field::TVname, QStringLiteral("e"));
    s.search();
    EXPECT_EQ(s.fieldText(S::Field::TVname), "e");
}

TEST_P(AdmissionSearch, FieldHandlers)
{
    frmPateinneux1& s = open();
    // The patient-number field leaves in capitals and searches, also when empty.
    s.setFieldText(S::Field::TPnr, QStringLiteral("m2403002"));
    // Leaving the field runs the search by itself; the rows checked next come without a call to
    // search().
    s.leaveField(S::Field::TPnr);
    EXPECT_EQ(s.fieldText(S::Field::TPnr), "M2403002");
    EXPECT_EQ(found(s), QStringList{"M2403002"});
    s.setFieldText(S::Field::TPnr, QString());
    s.leaveField(S::Field::TPnr);
    EXPECT_EQ(prompts(), QStringList{"Keine Suchkriterien eingegeben"});
    EXPECT_EQ(menus::said(), "Der Name muß mindestens 2 Zeichen lang sein!");

    // Entering the number fields empties the other search fields.
    s.setFieldText(S::Field::Tname, QStringLiteral("X"));
    s.setFieldText(S::Field::TVname, QStringLiteral("Y"));
    s.enterField(S::Field::TPnr);
    EXPECT_EQ(s.fieldText(S::Field::Tname), "");
    EXPECT_FALSE(s.isGridVisible(S::Grid::PatDat));
    EXPECT_FALSE(s.isPanelVisible(S::Panel::FrameKind));
    s.setFieldText(S::Field::TPnr, QStringLiteral("P"));
    s.enterField(S::Field::TKisNr);
    EXPECT_EQ(s.fieldText(S::Field::TPnr), "");
    // Entering the case number field leaves the name check armed, which is the value -1.
    EXPECT_EQ(s.bNamePruefen(), -1);
    s.setFieldText(S::Field::TKisNr, QStringLiteral(" ab12 "));
    s.leaveField(S::Field::TKisNr);
    EXPECT_EQ(s.fieldText(S::Field::TKisNr), "AB12");
    s.enterField(S::Field::Tname);
    EXPECT_EQ(s.fieldText(S::Field::TKisNr), "");
    EXPECT_TRUE(s.isPanelVisible(S::Panel::FrameKind));

    // The name check is disarmed while bNamePruefen is 0.
    platform::script::clearShown();
    // Comes after the last enterField, since entering a field can arm the check again. With 0 the
    // single "x" is neither capitalised nor reported.
    s.setBNamePruefen(0);
    s.setFieldText(S::Field::Tname, QStringLiteral("x"));
    s.leaveField(S::Field::Tname);
    EXPECT_EQ(s.fieldText(S::Field::Tname), "x");
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(AdmissionSearch, ACaseNumberGoesToTheHospitalSystemRoad)
{
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::TKisNr, QStringLiteral("1234567"));
    // The fixture fills no hospital lookup: an error of the program, and the search runs no further.
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure});
    s.search();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("Patientendaten vom KIS ist nicht verfügbar")));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
    // With GET_FROM_DUKO 2 the number is no criterion and the search lists everyone.
    platform::script::clearShown();
    menus::say(QString());
    // The screen is already open, so this also shows that the setting is read at search time.
    setSetting(QStringLiteral("GET_FROM_DUKO"), 2);
    s.search();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(u'|').toStdString();
    EXPECT_EQ(menus::said(), "Der Name muß mindestens 2 Zeichen lang sein!");
    // Eight seeded rows less the two placeholders and the inactive one leave five, AMUSTER among
    // them. The number still in its field keeps the "no criteria" box away although it narrows
    // nothing.
    EXPECT_EQ(s.gridRowCount(S::Grid::PatDat), 5);
}

// The master read failing and the user going on: the grid stays empty with its caption, and that
// one error is all she is shown (no second one for the rows never read).
TEST_P(AdmissionSearch, AFailedMasterReadLeftByContinuingShowsOneErrorAndAnEmptyGrid)
{
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
    // The error count runs on across searches, so only the difference belongs to this one.
    const int before = ErrDesk::instance().errorsShown();
    // The 11 is a step number inside CSuchen_Click. If the steps there are renumbered, this must
    // follow, or the failure hits something other than the master read.
    Proc::failStepForTest(QStringLiteral("CSuchen_Click"), 11);
    // One error is expected but two answers are queued, so a second error would be answered and
    // then show up in the count below.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    s.search();
    EXPECT_EQ(ErrDesk::instance().errorsShown() - before, 1);
    EXPECT_EQ(s.gridRowCount(S::Grid::PatDat), 0);
    EXPECT_FALSE(s.isButtonVisible(S::Button::CAufnehmen));
    EXPECT_EQ(s.gridCaption(S::Grid::PatDat), "Keine Patienten mit diesen Suchkriterien vorhanden!");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CSuchen));
}

TEST_P(AdmissionSearch, StatementTakesOnlyTheTwoTablesAndBindsEveryCriterion)
{
    QString sql;
    QVariantList params;
    // Each filled criterion becomes one bound value with "%" added, and trailing blanks go first:
    // "12  " becomes "12%". The two empty ones add neither condition nor value, so three values
    // remain.
    Module6::pat_such_string(sql, params, QStringLiteral("PATSTAMM"), QStringLiteral("MU'"), QString(), QStringLiteral("M"),
                             QString(), QStringLiteral("12  "));
    EXPECT_FALSE(sql.contains(QLatin1String("MU'")));
    EXPECT_EQ(params, (QVariantList{QStringLiteral("MU'%"), QStringLiteral("M%"), QStringLiteral("12%")}));
    // Running the statement shows that its placeholders and values agree in number; no seeded name
    // begins with "MU'", hence no rows.
    EXPECT_EQ(db().query(sql, params).RecordCount(), 0);

    ErrDesk::instance().scriptChoices({2});
    // Emptied first, so that the statement built above cannot be mistaken for one built from the
    // refused table name. A table name cannot be bound as a value, which is why only known names
    // may enter the text.
    sql.clear();
    Module6::pat_such_string(sql, params, QStringLiteral("patstamm; drop table patstamm"), QString(), QString(), QString(),
                             QString(), QString());
    EXPECT_TRUE(sql.isEmpty());
}

TEST_P(AdmissionSearch, TraceOfEverySearch)
{
    setSetting(QStringLiteral("TRACE_RFC"), 1);
    // Gives the sum at the end of the trace its value: 2 from this setting and nothing from the
    // other four.
    setSetting(QStringLiteral("GET_FROM_PCS"), 2);
    const QString path = platform::ProgramFile(QStringLiteral("RFC.LOG"));
    // An older log would put text ahead of the entry, and the pattern is anchored at both ends to
    // allow exactly one search.
    QFile::remove(path);
    frmPateinneux1& s = open();
    s.setFieldText(S::Field::Tname, QStringLiteral("MUSTER"));
    s.search();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(f.readAll());
    f.close();
    QFile::remove(path);
    // Date and time are matched literally and rely on the fixed clock of the tests; only the
    // number after them may vary.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^2024\\.03\\.15  14:22:01 12 \\d+\r\n\tCSuchen_Click \r\n\r\n"
                                                  "Summe aus G_GET_FROM_DUKO \\+ G_PATDAT_SYSTEMA \\+ G_GET_FROM_PCS \\+ "
                                                  "G_GET_FROM_SAP \\+ G_GET_FROM_HL7 =  2\r\n\r\n$"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
}

TEST_P(AdmissionSearch, ControlsKeepTheirPlacesWhenTheListAppears)
{
    // Has to run before the next line, which inserts M2403001 a second time after SetUp.
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    patient(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ERIKA"));
    frmPateinneux1& s = open();
    QWidget* window = s.window();
    window->show();
    // Positions are only settled once the shown window has worked through its pending events, so
    // each change of visibility below is followed by this call before measuring.
    QApplication::processEvents();
    const char* names[] = {"FrameSuche", "Tname", "CSuchen", "CNeuaufnahme", "FrameLfd"};
    // Writes name, position and size of each control as one text, such as "Tname 10,20 120x24".
    // Positions are taken relative to the window, so a shift of an enclosing frame shows up as
    // well.
    const auto places = [&] {
        QStringList at;
        for (const char* n : names) {
            QWidget* c = child<QWidget>(n);
            at << QStringLiteral("%1 %2,%3 %4x%5").arg(QString::fromLatin1(n)).arg(c->mapTo(window, QPoint()).x())
                      .arg(c->mapTo(window, QPoint()).y()).arg(c->width()).arg(c->height());
        }
        return at;
    };
    // The list is put away as the name field takes the focus; the frames come and go with the fields.
    s.setGridVisible(S::Grid::PatDat, false);
    s.setPanelVisible(S::Panel::FrameKind, false);
    QApplication::processEvents();
    // Pictures are written only when the variable names a folder; the checks do not depend on
    // them.
    if (qEnvironmentVariableIsSet("HEMORA_SHOTS")) window->grab().save(qEnvironmentVariable("HEMORA_SHOTS") + QStringLiteral("/search-empty.png"));
    const QStringList before = places();
    s.setFieldText(S::Field::Tname, QStringLiteral("MU"));
    s.search();
    QApplication::processEvents();
    s.setPanelVisible(S::Panel::FrameKind, true);
    QApplication::processEvents();
    // Stops the test here if the list never appeared, because unchanged places would then prove
    // nothing.
    ASSERT_TRUE(s.isGridVisible(S::Grid::PatDat));
    if (qEnvironmentVariableIsSet("HEMORA_SHOTS")) window->grab().save(qEnvironmentVariable("HEMORA_SHOTS") + QStringLiteral("/search-found.png"));
    EXPECT_EQ(places(), before);
}

// TEST_P bodies run only once their suite is instantiated, so without this line none of the tests
// above would be executed.
HEMORA_DB_TEST_SUITE(AdmissionSearch);

}  // namespace
}  // namespace hemora::test
