// Earlier autologous donations: with EIGENBLUT_EDIT 1 the collection screen's scroll bar shows the
// donation and analyses of an earlier admission of the donor; "&Weiter" then stores the admission
// screen's commit and the changes as new versions, each change's deactivation and new row together.
#include "controls/DataGrid.h"
#include "core/ErrDesk.h"
#include "core/MDIForm1.h"
#include "core/Proc.h"
#include "patients/CommitFixture.h"
#include "patients/FrmEigenblut.h"
#include "platform/Platform.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>

namespace hemora::test {
namespace {

// The messages expected in AnEarlierAdmissionWithoutDonationOrAnalyses spell out both values, so a
// change here has to be repeated there. The donor's own admission is "0002" throughout.
const QString kPnr = QStringLiteral("M2403001");
const QString kEarlier = QStringLiteral("0001");

// Each test first writes the rows of admission "0001", then opens the screen for "0002" and moves
// between the two with HScroll1. Results are read back from the tables, where aktiv -1 marks the
// valid version and 0 a replaced one.
struct EarlierDonations : CommitTest {
    void SetUp() override
    {
        CommitTest::SetUp();
        // A skip in the base SetUp only ends that function, so without this check the rows below
        // would still be written.
        if (IsSkipped()) return;
        registerEigenblutScreen();
        resetEigenblutPrints();
        // The catalogue behind the own admission's grid: sample set P10001 holds A1 with Muss -1
        // and A2 with Muss 0. A7 and X1 are left out on purpose, so they can reach the grid only
        // through stored results.
        for (const QVariantList& r : {QVariantList{"A1", "Hb", "g/dl", -1}, QVariantList{"A2", "Hkt", "%", -1}})
            row("anadescr", {"ananr", "anashort", "anaunit", "aktiv"}, r);
        for (const QVariantList& r : {QVariantList{"P10001", "A1", -1, -1}, QVariantList{"P10001", "A2", 0, -1}})
            row("probdesc", {"probenr", "ananr", "Muss", "aktiv"}, r);
        // Set before any test opens the screen. WithoutTheSettingOnlyTheOwnAdmission sets it back
        // to 0 before its own openDonation().
        setSetting(QStringLiteral("EIGENBLUT_EDIT"), 1);
    }
    void TearDown() override
    {
        // A test may have closed the screen already, so eb() can be null here. No event loop runs
        // between tests, so the deferred deletions are delivered by hand, before the base class
        // tears down what the screen worked with.
        if (QWidget* w = eb()) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetEigenblutPrints();
        CommitTest::TearDown();
    }

    // The donation of the first admission: unit, incident and analyses (one of another sample set).
    void earlierDonation(bool analyses = true)
    {
        // An incident is stored in two places: the flag zwfall = -1 in this row and the text
        // "Kreislauf" in eigzw. The date is stored as yyyy.mm.dd.
        row("eigspend", {"intpd", "pnr", "aufnahme", "knr", "abnahmed", "menge", "zeit", "geschwind", "zwfall", "abperson",
                         "mengeery", "mengeplasma", "aktiv"},
            {QStringLiteral("E1"), kPnr, kEarlier, QStringLiteral("47110"), QStringLiteral("2024.01.10"), 450,
             QStringLiteral("09:15"), 60, -1, QStringLiteral("Sr. Berta"), 200, 250, -1});
        row("eigblut", {"INTPD", "pnr", "Aufnahme", "knr", "bart", "aktiv"}, {"B1", kPnr, kEarlier, "47110", "", -1});
        row("eigzw", {"intpd", "pnr", "aufnahme", "descr", "aktiv"}, {"Z1", kPnr, kEarlier, "Kreislauf", -1});
        if (!analyses) return;
        // Four different situations: R1 has a result, R2 is known but was never entered (NULL), R3
        // is an analysis missing from the catalogue rows of SetUp, and R4 belongs to another
        // sample set. The list appended below supplies pnr, Aufnahme and aktiv for all four.
        for (const QVariantList& r : {QVariantList{"R1", "P10001", "A1", "Hb", "g/dl", -1, "13.1"},
                                      QVariantList{"R2", "P10001", "A2", "Hkt", "%", 0, QVariant()},
                                      QVariantList{"R3", "P10001", "A7", "AK", "", 0, "pos"},
                                      QVariantList{"R4", "P20002", "X1", "X", "u", 0, "1"}})
            row("anaerg", {"INTANA", "Probenr", "ananr", "anashort", "anaunit", "muss", "ergebnis", "pnr", "Aufnahme", "aktiv"},
                r + QVariantList{kPnr, kEarlier, -1});
    }
    // The known patient's further admission "0002" with the donation screen open.
    FrmEigenblut* openDonation()
    {
        frmPateinneux1& s = knownPatient();
        s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
        // Throws because the ASSERT macros work only in functions returning void. The exception
        // still fails the test.
        if (!eb()) throw std::runtime_error("donation screen did not open");
        return eb();
    }

    // Looked up anew on each call, because storing can close the screen; the result is then null.
    // The helpers below go through eb() and therefore need an open screen.
    FrmEigenblut* eb() const { return static_cast<FrmEigenblut*>(screens::instance(FrmEigenblut::Name)); }
    QLineEdit* field(const char* name) const { return eb()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QCheckBox* check1() const { return eb()->findChild<QCheckBox*>(QStringLiteral("Check1")); }
    QScrollBar* scroll() const { return eb()->findChild<QScrollBar*>(QStringLiteral("HScroll1")); }
    QString shown() const { return eb()->findChild<QLabel*>(QStringLiteral("L_akt_aufnahme"))->text(); }
    DataGrid* grid() const { return eb()->findChild<DataGrid*>(QStringLiteral("SSDBGrid1")); }
    // One string per row with the cells joined, for example "A1|Hb|13.1|g/dl|-1": number, short
    // name, result, unit, Muss. Sorting makes the expectations independent of the grid's row
    // order.
    QStringList gridRows() const
    {
        QStringList out;
        for (int i = 0; i < grid()->rowCount(); ++i) out << grid()->row(i).cells.join(QLatin1Char('|'));
        out.sort();
        return out;
    }
    // Finds the row by analysis number because the grid's order is not fixed by the tests. It
    // throws instead of returning -1, so an edit can't land in a wrong row unnoticed.
    int gridRowOf(const QString& nr) const
    {
        for (int i = 0; i < grid()->rowCount(); ++i)
            if (grid()->cell(i, QStringLiteral("Analysen Nr.:")) == nr) return i;
        throw std::runtime_error("no grid row");
    }
    // click() runs the connected slots before it returns, so the tables can be checked right
    // after. On a disabled button it does nothing.
    void weiter() { eb()->findChild<QPushButton*>(QStringLiteral("CWeiter"))->click(); }
    // The rows of a table for the earlier admission, "value|aktiv" in the order of the value.
    QStringList versions(const char* table, const char* column, const QString& where = QStringLiteral("1 = 1"))
    {
        // "this->" is needed because the parameter hides the base class's column(). Sorting by
        // aktiv first puts the valid version (-1) before replaced ones (0), hence expectations
        // such as "neg|-1", "pos|0". COALESCE keeps a NULL value visible, since joining NULL with
        // || would make the whole string NULL. The condition is inserted as SQL text, not bound.
        return this->column(QStringLiteral("SELECT COALESCE(%1, '<NULL>') || '|' || aktiv FROM %2 WHERE pnr = ? AND "
                                           "aufnahme = ? AND %3 ORDER BY aktiv, %1")
                                .arg(QString::fromLatin1(column), QString::fromLatin1(table), where),
                            {kPnr, kEarlier});
    }
};

// ---- showing an admission

TEST_P(EarlierDonations, ShowingAnEarlierDonationAndComingBack)
{
    setSetting(QStringLiteral("EB_PLASMATRENNUNG"), 1);
    earlierDonation();
    openDonation();
    // Asks whether the bar would show if the screen itself were shown, so the check doesn't depend
    // on the window being visible.
    ASSERT_TRUE(scroll()->isVisibleTo(eb()));
    // One position for each admission of the donor: 1 is "0001", 2 is the own "0002".
    EXPECT_EQ(scroll()->minimum(), 1);
    EXPECT_EQ(scroll()->maximum(), 2);
    const QStringList own = gridRows();
    EXPECT_EQ(own, (QStringList{"A1|Hb||g/dl|-1", "A2|Hkt||%|0"}));
    // What the own admission held before the earlier donation was shown.
    check1()->setChecked(true);
    // The two texts fare differently: the incident text has to be back after the return to "0002",
    // while "Sr. Anna" is expected to be gone.
    field("TAbnZw")->setText(QStringLiteral("eigener Zwischenfall"));
    field("TAbnPers")->setText(QStringLiteral("Sr. Anna"));
    // Forgets the dialogs of opening the screen, so that prompts() below reports only what turning
    // the page raised.
    platform::script::clearShown();

    // setValue() calls the connected slots before returning, so the page has been filled when the
    // next line runs.
    scroll()->setValue(1);
    // HEMORA_SCREENSHOTS names a folder for a picture of the screen.
    if (const QString dir = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !dir.isEmpty())
        eb()->grab().save(dir + QStringLiteral("/FrmEigenblut_earlier.png"));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shown(), "0001");
    // Mode 1 stands for a stored donation being changed, mode 0 for the entry of a new one. In
    // mode 1 the unit number is locked.
    EXPECT_EQ(eb()->changeMode(), 1);
    EXPECT_EQ(field("TKNR")->text(), "47110");
    EXPECT_FALSE(field("TKNR")->isEnabled());
    // The stored date appears unchanged as yyyy.mm.dd. Text1 and Text2 show mengeery 200 and
    // mengeplasma 250 of the eigspend row.
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TDatum", "2024.01.10"}, {"TZeit", "09:15"}, {"TAbnPers", "Sr. Berta"}, {"TMenge", "450"}, {"TGeschw", "60"},
             {"TAbnZw", "Kreislauf"}, {"Text1", "200"}, {"Text2", "250"}})
        EXPECT_EQ(field(name)->text(), text) << name;
    EXPECT_TRUE(check1()->isChecked());
    // Every active analysis of the admission, with its stored result.
    EXPECT_EQ(gridRows(), (QStringList{"A1|Hb|13.1|g/dl|-1", "A2|Hkt||%|0", "A7|AK|pos||0", "X1|X|1|u|0"}));

    // Back to the own admission: a new donation's entry, the own incident text as it was.
    scroll()->setValue(2);
    EXPECT_EQ(shown(), "0002");
    EXPECT_EQ(eb()->changeMode(), 0);
    EXPECT_TRUE(field("TKNR")->isEnabled());
    // Date and time are preset again as for a new donation, here in the form dd.mm.yyyy. Nothing
    // of the earlier donation may remain, as a leftover amount or person could be stored with the
    // new one.
    for (const auto& [name, text] : std::initializer_list<std::pair<const char*, const char*>>{
             {"TKNR", ""}, {"TDatum", "15.03.2024"}, {"TZeit", "14:22"}, {"TAbnPers", ""}, {"TMenge", ""}, {"TGeschw", ""},
             {"Text1", ""}, {"Text2", ""}, {"TAbnZw", "eigener Zwischenfall"}})
        EXPECT_EQ(field(name)->text(), text) << name;
    EXPECT_TRUE(check1()->isChecked());
    EXPECT_EQ(gridRows(), own);
    EXPECT_TRUE(prompts().isEmpty());

    // An activation moves back as well.
    scroll()->setValue(1);
    ASSERT_EQ(eb()->changeMode(), 1);
    // Called directly while the scroll bar still stands on "0001", so the return to the own
    // admission comes from the activation alone.
    eb()->Form_Activate();
    EXPECT_EQ(shown(), "0002");
    EXPECT_EQ(eb()->changeMode(), 0);
    EXPECT_EQ(field("TAbnZw")->text(), "eigener Zwischenfall");
}

TEST_P(EarlierDonations, AnEarlierAdmissionWithoutDonationOrAnalyses)
{
    struct Case {
        const char* name;
        std::function<void()> rows;
        // The expected changeMode(): the donation row decides it, so a donation without analyses
        // can still be changed.
        short mode;
        const char* datum;
        const char* message;
    };
    const Case cases[] = {
        {"no donation", [] {}, 0, "", "Zu Patient M2403001 und Aufnahme 0001 gibt es keine Konservennummer!"},
        {"a donation without analyses", [&] { earlierDonation(false); }, 1, "2024.01.10",
         "Zu Aufnahme 0001 gibt es keine Analysendaten!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the previous case stored. No case writes to anaerg, so that table needs no
        // clearing.
        for (const char* t : {"eigspend", "eigblut", "eigzw"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        c.rows();
        // Only the first case opens the screen. The second adds its donation while the screen is
        // already open, so the page has to read the tables when it is turned to.
        if (!eb()) openDonation();
        // The previous case left the bar at 1, and setting the value it already has emits no
        // signal. Going to 2 first makes the later step to 1 a real change.
        scroll()->setValue(2);
        const QStringList own = gridRows();
        platform::script::clearShown();
        scroll()->setValue(1);
        // Exactly one message is expected. With no donation there are no analyses either, yet only
        // the missing unit number is reported.
        EXPECT_EQ(prompts(), QStringList{QString::fromUtf8(c.message)});
        for (const platform::ShownDialog& d : platform::script::shown()) EXPECT_EQ(d.buttons, platform::vbOKOnly);
        EXPECT_EQ(eb()->changeMode(), c.mode);
        EXPECT_EQ(field("TDatum")->text(), c.datum);
        // The grid keeps the own admission's analyses.
        EXPECT_EQ(gridRows(), own);
    }
    // Without a donation the unit number can be typed: a new donation would go to the admission shown.
    scroll()->setValue(2);
    // Deleted while the own page is shown, so the next move to 1 finds no donation. The eigblut
    // row with number 47110 is still there, and the field must stay empty all the same.
    db().execute(QStringLiteral("DELETE FROM eigspend"));
    scroll()->setValue(1);
    EXPECT_TRUE(field("TKNR")->isEnabled());
    EXPECT_TRUE(field("TKNR")->text().isEmpty());
    EXPECT_TRUE(field("TAbnPers")->text().isEmpty());
}

TEST_P(EarlierDonations, WithoutTheSettingOnlyTheOwnAdmission)
{
    setSetting(QStringLiteral("EIGENBLUT_EDIT"), 0);
    earlierDonation();
    openDonation();
    EXPECT_FALSE(scroll()->isVisibleTo(eb()));
    EXPECT_FALSE(scroll()->isEnabled());
    platform::script::clearShown();
    // Disabling a scroll bar stops the user but not setValue() from code, so this checks that the
    // page stays put even then.
    scroll()->setValue(1);
    EXPECT_EQ(shown(), "0002");
    EXPECT_EQ(eb()->changeMode(), 0);
    EXPECT_TRUE(prompts().isEmpty());
}

// ---- storing changes

TEST_P(EarlierDonations, ChangesAreStoredAsNewVersions)
{
    earlierDonation();
    openDonation();
    scroll()->setValue(1);
    // The edits cover three outcomes: "pos" to "neg" needs a new version, the empty A2 is filled
    // in place, and X1 is ignored. A1 is left alone as the unchanged case.
    grid()->setCell(gridRowOf(QStringLiteral("A7")), QStringLiteral("Ergebnis"), QStringLiteral("neg"));
    grid()->setCell(gridRowOf(QStringLiteral("A2")), QStringLiteral("Ergebnis"), QStringLiteral("40"));
    // Another sample set's analysis is not changed from this screen.
    grid()->setCell(gridRowOf(QStringLiteral("X1")), QStringLiteral("Ergebnis"), QStringLiteral("2"));
    field("TZeit")->setText(QStringLiteral("09:30"));
    field("TAbnZw")->setText(QStringLiteral("Kollaps"));
    platform::script::clearShown();
    weiter();
    // The donation keeps its own unit number; the admission screen's commit ran first.
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    // The admission "0002" is stored by the same click, although the page shown belongs to "0001".
    EXPECT_EQ(count(QStringLiteral("Patdat"), QStringLiteral("pnr = ? AND Aufnahme = '0002' AND aktiv = -1"), {kPnr}), 1);

    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A7'")), (QStringList{"neg|-1", "pos|0"}));
    // The new row has to carry over short name and muss from the replaced one. werein comes from
    // the storing itself, as earlierDonation() doesn't set it.
    EXPECT_EQ(value(QStringLiteral("SELECT anashort || '|' || muss || '|' || werein FROM anaerg WHERE ananr = 'A7' AND aktiv = -1")),
              "AK|0|12");
    // A result never entered is filled in on its row; an unchanged one and the other set stay.
    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A2'")), QStringList{"40|-1"});
    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A1'")), QStringList{"13.1|-1"});
    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'X1'")), QStringList{"1|-1"});
    // The whole donation row anew, the unit row untouched.
    EXPECT_EQ(column(QStringLiteral("SELECT knr || '|' || abnahmed || '|' || menge || '|' || zeit || '|' || geschwind || '|' || "
                                    "zwfall || '|' || abperson || '|' || aktiv FROM eigspend ORDER BY aktiv")),
              (QStringList{"47110|2024.01.10|450|09:30|60|-1|Sr. Berta|-1", "47110|2024.01.10|450|09:15|60|-1|Sr. Berta|0"}));
    EXPECT_EQ(column(QStringLiteral("SELECT INTPD || '|' || aktiv FROM eigblut")), QStringList{"B1|-1"});
    EXPECT_EQ(versions("eigzw", "descr"), (QStringList{"Kollaps|-1", "Kreislauf|0"}));
    // No new donation: no unit row, no service; the screen stays open for further changes.
    EXPECT_TRUE(booked.isEmpty());
    ASSERT_NE(eb(), nullptr);
    EXPECT_EQ(eb()->changeMode(), 1);
    EXPECT_TRUE(eb()->findChild<QPushButton*>(QStringLiteral("CWeiter"))->isEnabled());

    // Stored again unchanged: no further version anywhere.
    const auto rows = [&] {
        // Counts rows whatever their aktiv. A needless new version would leave the number of
        // active rows the same but raise this total by one.
        return count(QStringLiteral("anaerg")) + count(QStringLiteral("eigspend")) + count(QStringLiteral("eigzw")) +
               count(QStringLiteral("eigblut")) + count(QStringLiteral("Patdat"));
    };
    const int before = rows();
    weiter();
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
}

// Another workstation changed the donation and a result while the page showed them: those are
// kept and named, nothing stands twice; what nobody else touched is changed.
TEST_P(EarlierDonations, ChangesMadeElsewhereSinceThePageShowedThemAreKept)
{
    earlierDonation();
    openDonation();
    scroll()->setValue(1);
    grid()->setCell(gridRowOf(QStringLiteral("A7")), QStringLiteral("Ergebnis"), QStringLiteral("neg"));
    grid()->setCell(gridRowOf(QStringLiteral("A2")), QStringLiteral("Ergebnis"), QStringLiteral("40"));
    field("TZeit")->setText(QStringLiteral("09:30"));
    field("TAbnZw")->setText(QStringLiteral("Kollaps"));
    {
        // A second connection plays the other workstation. It replaces the donation by a new
        // version E2 with 09:20, but changes the A2 result in place, so both kinds of foreign
        // change are covered.
        db::Database other = openAnother();
        // One transaction, so the donation is never left without an active row between the two
        // statements.
        other.transaction([&] {
            other.execute(QStringLiteral("UPDATE eigspend SET aktiv = 0 WHERE intpd = 'E1'"));
            other.execute(QStringLiteral("INSERT INTO eigspend (intpd, pnr, aufnahme, knr, abnahmed, menge, zeit, geschwind, zwfall, "
                                         "abperson, mengeery, mengeplasma, aktiv) VALUES ('E2', ?, ?, '47110', '2024.01.10', 450, "
                                         "'09:20', 60, -1, 'Sr. Berta', 200, 250, -1)"),
                          {kPnr, kEarlier});
            other.execute(QStringLiteral("UPDATE anaerg SET ergebnis = '38' WHERE INTANA = 'R2'"));
        });
    }
    platform::script::clearShown();
    weiter();
    // Refused items are listed one per line, an analysis by its short name and the donation as a
    // whole. A7 and the incident text are not named because they were stored.
    EXPECT_EQ(prompts(), QStringList{QStringLiteral("Diese Angaben wurden inzwischen an einem anderen Arbeitsplatz geändert und nicht "
                                                    "überschrieben:\r\nAnalyse Hkt\r\nSpendedaten")});
    // The typed 09:30 appears nowhere: there is no third row, and 09:20 stays the valid version.
    EXPECT_EQ(versions("eigspend", "zeit"), (QStringList{"09:20|-1", "09:15|0"}));
    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A2'")), QStringList{"38|-1"});
    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A7'")), (QStringList{"neg|-1", "pos|0"}));
    // The incident text is checked on its own, so it is stored even though the donation row was
    // refused.
    EXPECT_EQ(versions("eigzw", "descr"), (QStringList{"Kollaps|-1", "Kreislauf|0"}));
}

TEST_P(EarlierDonations, IncidentRule)
{
    earlierDonation();
    openDonation();
    struct Case {
        const char* name;
        // A flat list read in pairs: {"alt", 0, "neu", -1} means a replaced row "alt" and an
        // active row "neu". An empty list stores nothing.
        QVariantList stored;  // descr and aktiv of each stored row
        const char* typed;
        QStringList after;
    };
    const Case cases[] = {
        {"no incident: none is added", {}, "Schwindel", {}},
        {"a NULL text counts as empty", {QVariant(), -1}, "Schwindel", {"Schwindel|-1", "<NULL>|0"}},
        {"a NULL text and an empty field", {QVariant(), -1}, "", {"<NULL>|-1"}},
        {"the active text is compared, not a replaced one", {"alt", 0, "neu", -1}, "neu", {"neu|-1", "alt|0"}},
        {"stored text trimmed", {"Kollaps  ", -1}, "Kollaps", {"Kollaps  |-1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM eigzw"));
        // Steps by two through the pairs, so the keys become Z0, Z2 and so on.
        for (int i = 0; i < c.stored.size(); i += 2)
            row("eigzw", {"intpd", "pnr", "aufnahme", "descr", "aktiv"},
                {QStringLiteral("Z%1").arg(i), kPnr, kEarlier, c.stored.at(i), c.stored.at(i + 1)});
        // Called directly with the admission as argument, so the page need not be turned. For
        // "neu" typed against "alt" (0) and "neu" (-1) nothing may be written; a comparison with
        // "alt" would add a second "neu".
        eb()->Zw_Fall_Aenderung(kPnr, kEarlier, QString::fromUtf8(c.typed), db());
        EXPECT_EQ(column(QStringLiteral("SELECT COALESCE(descr, '<NULL>') || '|' || aktiv FROM eigzw ORDER BY aktiv, intpd DESC")),
                  c.after);
    }
}

TEST_P(EarlierDonations, AUnitNumberStoredWithBlanksIsReplacedNotDoubled)
{
    earlierDonation();
    // The field shows the number trimmed, as "47110". If the old row were looked up by exactly
    // that text it could be missed, and two active donations would stand side by side.
    db().execute(QStringLiteral("UPDATE eigspend SET knr = '47110  '"));
    openDonation();
    scroll()->setValue(1);
    ASSERT_EQ(field("TKNR")->text(), "47110");
    field("TZeit")->setText(QStringLiteral("09:30"));
    weiter();
    EXPECT_EQ(versions("eigspend", "zeit"), (QStringList{"09:30|-1", "09:15|0"}));
}

TEST_P(EarlierDonations, AFailingNewVersionLeavesTheOldOneActive)
{
    earlierDonation();
    openDonation();
    scroll()->setValue(1);
    // This edit stays in the grid through all the failed attempts and is what the final weiter()
    // stores.
    grid()->setCell(gridRowOf(QStringLiteral("A7")), QStringLiteral("Ergebnis"), QStringLiteral("neg"));
    struct Case {
        // The name of the step that is made to fail, namely the writing of the new row. The old
        // row's deactivation has to be undone with it.
        const char* writer;
        std::function<void()> change;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"write_to_anaerg", [&] { eb()->Analysen_Aenderung(kPnr, kEarlier, db()); },
         [&] { EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A7'")), QStringList{"pos|-1"}); }},
        {"write_to_eigspend",
         [&] {
             // The new time 09:30 is passed only as an argument; the field TZeit keeps 09:15. The
             // final weiter() therefore finds the donation unchanged.
             eb()->Konserven_Aenderung(kPnr, QStringLiteral("2024.01.10"), QStringLiteral("47110"), 450, kEarlier,
                                       QStringLiteral("09:30"), 60, -1, QStringLiteral("Sr. Berta"), 0, 0, db());
         },
         [&] { EXPECT_EQ(versions("eigspend", "zeit"), QStringList{"09:15|-1"}); }},
        {"write_to_eigzw", [&] { eb()->Zw_Fall_Aenderung(kPnr, kEarlier, QStringLiteral("Kollaps"), db()); },
         [&] { EXPECT_EQ(versions("eigzw", "descr"), QStringList{"Kreislauf|-1"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        // Armed afresh for each case, directly before the call it is meant to hit.
        Proc::failStepForTest(QString::fromLatin1(c.writer), 1);
        // The writer's own error, then the undone change's.
        ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
        c.change();
        // No error may be left over beyond the two answered above.
        EXPECT_EQ(ErrDesk::instance().errorsWaiting(), 0);
        c.check();
    }
    // Stored once the writers work again.
    weiter();
    // This works only if the failed attempt left "pos" active and the grid's "neg" untouched.
    EXPECT_EQ(versions("anaerg", "ergebnis", QStringLiteral("ananr = 'A7'")), (QStringList{"neg|-1", "pos|0"}));
    EXPECT_EQ(count(QStringLiteral("eigspend"), QStringLiteral("aktiv = -1")), 1);
}

TEST_P(EarlierDonations, StoringANewDonationClosesItsChildWindowInTheMainWindow)
{
    // Created before the donation screen opens, so that the screen is placed in a child window of
    // it.
    auto* main = new MDIForm1;
    main->show();
    openDonation();
    // A QPointer turns null when the frame is deleted, so the check below can accept either a
    // deleted or a hidden frame without touching freed memory.
    QPointer<QMdiSubWindow> frame(qobject_cast<QMdiSubWindow*>(eb()->parentWidget()));
    ASSERT_FALSE(frame.isNull());
    field("TKNR")->setText(QStringLiteral("12345"));
    // A1 has Muss -1 and gets a result; A2 with Muss 0 is left empty.
    grid()->setCell(gridRowOf(QStringLiteral("A1")), QStringLiteral("Ergebnis"), QStringLiteral("13"));
    weiter();
    // Delivers the pending deletion of the closed screen; until then eb() could still find it.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Unlike a change to an earlier donation, which leaves the screen open, storing a new one ends
    // it.
    EXPECT_EQ(eb(), nullptr);
    EXPECT_TRUE(frame.isNull() || !frame->isVisible());
    EXPECT_EQ(count(QStringLiteral("eigspend"), QStringLiteral("aufnahme = '0002'")), 1);
    delete main;
}

// Cases written with TEST_P run only once their suite is instantiated with parameters.
HEMORA_DB_TEST_SUITE(EarlierDonations);

}  // namespace
}  // namespace hemora::test
