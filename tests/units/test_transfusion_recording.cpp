// Recording an administration: the record, the unit's status, statistics, alarm dates, the
// services by branch, the refusals and a record that does not stand.
#include "data/UnitGate.h"
#include "TransfusionFixture.h"
#include "units/frmKonsRetour.h"

#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace hemora::test {
namespace {

// Drives the recording page as a user would, through its widgets, then checks what the click on
// Command1 left in the database, in the prompts and on the page. Each test issues units, sets the
// stored settings and only then opens the page and picks a unit. The settings-driven cases compare
// a text snapshot of the affected tables, so an unwanted change in one of them shows as well as a
// wanted one. Later tests change the unit through a second connection, before or during the click,
// to stand in for another workstation.
class TransfusionRecording : public TransfusionTest {
protected:
    void SetUp() override
    {
        TransfusionTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // inserts below would run although the fixture was not set up.
        if (IsSkipped()) return;
        // Two further services for EK that differ in aktiv. Reference 2009 (aktiv 9) is expected
        // beside 2001 when LEIST_KONS_ALL is 2, and 2002 (aktiv -2) when a unit is destroyed with
        // LEIST_KONS_ALL 1.
        for (const auto& [ref, aktiv] : std::initializer_list<std::pair<const char*, int>>{{"2002", -2}, {"2009", 9}})
            row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {QStringLiteral("EK"), QString::fromLatin1(ref), aktiv});
        product("OCT", "Octaplas", 42, 4, "", 0, 0, -1, 0);  // no group rule: a unit without a group is recorded
    }
    // Everything a record may change, one line per table.
    QStringList tables()
    {
        // Joins the rows of a one-column query with semicolons, so an empty table leaves only its
        // prefix, as in "verabanm: ". In SQL a NULL operand makes the whole concatenation NULL,
        // which is why columns that may be unset are wrapped in COALESCE in the queries below.
        const auto all = [&](const char* sql) { return dbColumn(QString::fromLatin1(sql)).join(QLatin1Char(';')); };
        // The text before the first colon is the key by which a case replaces a line, so it has to
        // be unique here. The patend line must stay last, because the test for destroyed and
        // missing units reads it with last().
        return {
            QStringLiteral("verabr_k: ") + all("SELECT knr || '/' || veraDatum || '/' || veraDat || '/' || COALESCE(veratime, '') || '/' || "
                                               "COALESCE(veraend, '') || '/' || COALESCE(arzt, '') || '/' || komplika || '/' || st_verni || '/' || "
                                               "COALESCE(BSTPAT, '') || COALESCE(BSTKONS, '') FROM verabr_k ORDER BY knr"),
            QStringLiteral("verabanm: ") + all("SELECT knr || '/' || anm FROM verabanm"),
            QStringLiteral("blutban1: ") + all("SELECT knr || '/' || stat FROM blutban1 ORDER BY knr"),
            QStringLiteral("stats: ") + all("SELECT 'VERAB/' || jjmm || '/' || bart || '/' || bgr || '/' || station || '/' || anzahl FROM VERAB "
                                            "UNION ALL SELECT 'VERNI/' || jjmm || '/' || bart || '/' || bgr || '/' || station || '/' || anzahl FROM VERNI"),
            QStringLiteral("aladat: ") + all("SELECT knr || '/' || aladat FROM konsbew WHERE aktiv = -1 ORDER BY knr"),
            QStringLiteral("pat_stat: ") + all("SELECT stat || '/' || aktiv FROM Pat_stat WHERE pnr = 'P1' ORDER BY aktiv"),
            QStringLiteral("patend: ") + all("SELECT indikation || '/' || akut || '/' || wannein || '/' || COALESCE(knr, '') || '/' || "
                                             "COALESCE(veradat, '') FROM patend ORDER BY wannein, indikation"),
        };
    }
    // Puts U1 onto the page in list mode; the date is the issue date the page fills in.
    void page()
    {
        openRecording();
        pick(QStringLiteral("U1"));
    }
};

// Starts each case from emptied tables, records U1 with the case's settings and page entries, and
// compares the whole snapshot. A case names only the lines that differ from a plain
// administration; the others must come out as in the plain one.
TEST_P(TransfusionRecording, OutcomesBySettings)
{
    struct Case {
        const char* name;
        // Keyed by pointer, so the entries are iterated in address order and not by name. Settings
        // within one case must therefore not depend on the order in which they are applied.
        std::map<const char*, short> settings;
        // Runs after the physician is entered and before Command1 is clicked. An empty function
        // means the page is recorded as it opened.
        std::function<void(TransfusionRecording&)> onPage;
        QStringList changed;  // lines of tables() that differ from the plain administration
    };
    // Reads as unit, sortable date, display date, start, end, physician, complication, destroyed,
    // bedside flags. The run of three slashes is an empty start and end time. The two bedside
    // flags are joined without a separator, so none ticked gives "00" and both ticked gives
    // "-1-1".
    const QString plainRecord = QStringLiteral("verabr_k: U1/2026.03.30/30.03.2026///ARZT/0/0/00");
    // The result with no extra setting or entry. U2 is issued to the same admission and not
    // recorded: it stays AUS, which shows that the record touches only the picked unit's status.
    const QStringList plain = {plainRecord,
                               "verabanm: ",
                               "blutban1: U1/VER;U2/AUS",
                               "stats: VERAB/2603/EK/A +/CHIR/1",
                               "aladat: U1/2026.04.02;U2/2026.04.02",
                               "pat_stat: CHIR/-1",
                               "patend: "};
    // In a patend line the third field is the date with the time straight after it:
    // "2026.03.3009:00" is 2026.03.30 at 09:00. The last two fields are the unit and the
    // administration date, so a line ending in "//" was booked without them.
    const std::vector<Case> cases = {
        {"administered", {}, {}, {}},
        {"destroyed, branch B1", {{"GET_FROM_DUKO", 1}}, [](TransfusionRecording& t) { t.v<QCheckBox>("Check2")->click(); },
         {"verabr_k: U1/2026.03.30/30.03.2026///ARZT/0/-1/00", "blutban1: U1/VRN;U2/AUS", "stats: VERNI/2603/EK/A +/CHIR/1",
          "patend: 4001-LS1/1/2026.03.3009:00//"}},
        {"whereabouts unknown", {{"KONS_STATUS_UBK", 1}}, [](TransfusionRecording& t) { t.v<QCheckBox>("Check4")->click(); },
         {"blutban1: U1/UBK;U2/AUS"}},
        {"branch A with LEIST_KONS_ALL 2", {{"SAP_KONS_MELDUNG_LEISTUNG", 1}, {"LEIST_KONS_ALL", 2}}, {},
         {"patend: 2001/1/2026.03.3009:00/U1/30.03.2026;2009/1/2026.03.3009:00/U1/30.03.2026"}},
        {"branch B2 at the start time", {{"GET_FROM_DUKO", 1}, {"VERABREICHT_TIME", 1}},
         [](TransfusionRecording& t) {
             // Hour and minute are typed without leading zeros and stored padded: 7 and 5 become
             // "07:05", which is also the time expected in the booked service.
             t.enter("Text6", QStringLiteral("7"));
             t.enter("Text7", QStringLiteral("5"));
             // For the end time the hour is in Text9 and the minute in Text8, so 9 and 30 give
             // "09:30". Swapping the two boxes would change the expected record.
             t.enter("Text9", QStringLiteral("9"));
             t.enter("Text8", QStringLiteral("30"));
         },
         {"verabr_k: U1/2026.03.30/30.03.2026/07:05/09:30/ARZT/0/0/00", "patend: 2001-LS1/1/2026.03.3007:05//"}},
        {"branch B3 destroyed counts -2", {{"SAP_KONS_MELDUNG_LEISTUNG", 2}, {"LEIST_KONS_ALL", 1}},
         [](TransfusionRecording& t) { t.v<QCheckBox>("Check2")->click(); },
         {"verabr_k: U1/2026.03.30/30.03.2026///ARZT/0/-1/00", "blutban1: U1/VRN;U2/AUS", "stats: VERNI/2603/EK/A +/CHIR/1",
          "patend: 2002-LS1/1/2026.03.3016:00/U1/30.03.2026"}},
        {"bedside both, BS_RH", {{"BS_RH", 1}},
         [](TransfusionRecording& t) {
             // This tick ends up in BSTPAT and the one on Check3 in BSTKONS. With BS_RH set, the
             // two together are expected to book 3001 and 3002, each with akut 2.
             t.v<QCheckBox>("ChkPatient")->click();
             t.v<QCheckBox>("Check3")->click();
         },
         {"verabr_k: U1/2026.03.30/30.03.2026///ARZT/0/0/-1-1", "patend: 3001-LS1/2/2026.03.3016:00//;3002-LS1/2/2026.03.3016:00//"}},
        {"PCS booking", {{"PCS_ANFORDERUNG", 1}}, {}, {"patend: 2001-LS1/1/2026.03.3016:00//"}},
        {"operator as start time", {{"VERABREICHT_TIME", 2}, {"VERAB_TIME_AS_TEXT", 1}},
         [](TransfusionRecording& t) { t.v<QLineEdit>("Text10")->setText(QStringLiteral("abc")); },
         {"verabr_k: U1/2026.03.30/30.03.2026/  ABC//ARZT/0/0/00"}},
        {"ward change and remark", {},
         [](TransfusionRecording& t) {
             // Changing the ward before recording moves the statistics count to INN and makes INN
             // the active ward of the admission. The CHIR row is kept with aktiv 0 and not
             // deleted.
             t.v<QComboBox>("Combo2")->setCurrentText(QStringLiteral("INN"));
             t.v<QPlainTextEdit>("Text3")->setPlainText(QStringLiteral("gut, vertragen"));
         },
         {"verabanm: U1/gut, vertragen", "stats: VERAB/2603/EK/A +/INN/1", "pat_stat: INN/-1;CHIR/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one database within the test, so the rows written by the case before
        // must go, or they would appear in this one's snapshot.
        for (const char* t : {"blutban1", "konsbew", "verabr_k", "verabanm", "VERAB", "VERNI", "patend", "Pat_stat"})
            db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // The admission needs its active ward back, since Pat_stat was just emptied and the ward
        // change case leaves INN active.
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("CHIR"), -1});
        issued(QStringLiteral("U1"));
        issued(QStringLiteral("U2"));
        // The built-in values go in before the case's own, so that a setting of an earlier case
        // does not carry over and the overrides below are the last to be written. Both happen
        // before the page opens.
        settings::applyBuiltIns();
        for (const auto& [key, value] : c.settings) settings::setInteger(QString::fromLatin1(key), value);
        page();
        enter("Text4", QStringLiteral("arzt"));
        if (c.onPage) c.onPage(*this);
        click("Command1");
        // Lays the case's lines over the plain ones by the text before the first colon. For
        // example "blutban1: U1/VRN;U2/AUS" replaces the entry starting with "blutban1". The
        // colons inside times do no harm, as only the first section is compared. A key has to
        // match one in plain exactly to have an effect.
        QStringList expected = plain;
        for (const QString& line : c.changed)
            for (QString& e : expected)
                if (e.section(QLatin1Char(':'), 0, 0) == line.section(QLatin1Char(':'), 0, 0)) e = line;
        EXPECT_EQ(tables(), expected);
        // Expected to be 1 in each round and not a running total, because every case opens the
        // page anew and records one unit.
        EXPECT_EQ(screen_->mGebucht(), 1);
        EXPECT_EQ(listedUnits(), QStringList{"U2"});
        EXPECT_FALSE(v<QWidget>("Tabelle")->isHidden());
    }
}

// Records two OCT units one after the other on the same page, one with a group and a sub-depot
// entry, the other with neither, to cover the key under which each is counted and the follow-up
// work on the first.
TEST_P(TransfusionRecording, StatisticsKeyAlarmDatesSubDepotAndReport)
{
    settings::setInteger(QStringLiteral("AUSGABE_IN_SUBDEPOT"), 1);
    settings::setInteger(QStringLiteral("KOMPLIKA_DRUCK"), 1);
    issued(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("AUSGABE1210:05:00"), QStringLiteral("OCT"), QStringLiteral("0 -"));
    issued(QStringLiteral("U3"), QStringLiteral("P2"), QStringLiteral("AUSGABE1210:05:00"), QStringLiteral("OCT"), QString(""));
    row("kons_subdepot", {"KNR", "Bart", "Aktiv"}, {QStringLiteral("U1"), QStringLiteral("OCT"), -1});
    openRecording();
    pick(QStringLiteral("U1"));
    // A unit held in a sub-depot preselects the ward "OP" when searched.
    click("Command4");
    userClickRow(*screen_->SSDBGrid1(), 0);
    click("Command2");
    EXPECT_EQ(v<QComboBox>("Combo2")->currentText(), QStringLiteral("OP"));
    v<QComboBox>("Combo2")->setCurrentIndex(0);
    v<QCheckBox>("Check1")->click();
    click("Command1");
    // The second unit is picked without opening the page again. Check1 is not clicked for it, and
    // the single report line expected below shows that the complication of U1 is not carried over.
    pick(QStringLiteral("U3"));
    click("Command1");
    // The key under which OCT is counted depends on the unit's group. "0 -" is counted as "0" and
    // two blanks, without the rhesus sign, and the unit without a group is counted under the
    // product code itself. An EK keeps its full group, as "A +" in the settings cases shows.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bgr || '/' || bart FROM VERAB ORDER BY bart")), (QStringList{"0  /OCT", "OCT/OCT"}));
    // The sub-depot entry of U1 is closed by setting Aktiv from -1 to 0; the row itself remains.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Aktiv FROM kons_subdepot")), QStringList{"0"});
    // Each was the last issued unit of its admission: the alarm dates stay.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT aladat FROM konsbew ORDER BY knr")), (QStringList{"2026.04.10", "2026.04.10"}));
    EXPECT_EQ(transfusionRecord(),
              QStringList{"KONS_KOMPLIKATIONEN.rpt\tU1\tOCT\t1\tP1\t30.03.2026\t1960.02.03\t\t\t\t-1\t0\t2026.04.20\t\tMuster Max"});
}

// Without a test's recorder the complications report is the report module's: it prints.
TEST_P(TransfusionRecording, TheComplicationsReportPrintsWithoutARecorder)
{
    // Puts back the hook saved by the fixture. The empty transfusionRecord() further down proves
    // that the recorder was bypassed, so the print job found must come from the real report.
    transfusionHooks().komplika_druck = savedKomplika_;
    settings::setInteger(QStringLiteral("KOMPLIKA_DRUCK"), 1);
    issued(QStringLiteral("U1"), QStringLiteral("P1"), QStringLiteral("AUSGABE1210:05:00"), QStringLiteral("OCT"), QStringLiteral("0 -"));
    openRecording();
    pick(QStringLiteral("U1"));
    v<QCheckBox>("Check1")->click();
    click("Command1");
    EXPECT_EQ(transfusionRecord(), QStringList());
    QStringList printed;
    for (const reports::PrintJob& j : printers_->jobs()) printed << j.document;
    EXPECT_TRUE(printed.contains(QStringLiteral("KONS_KOMPLIKATIONEN.rpt"))) << printed.join(u' ').toStdString();
}

// Provokes the refusals one after another on the same open page, correcting one entry at a time.
// With both physician and date empty the physician is reported first, so the date prompt appears
// only once Text4 is filled.
TEST_P(TransfusionRecording, RefusalsRecordAndBookNothing)
{
    settings::setInteger(QStringLiteral("VERABR_ARZTCHECK"), 1);
    issued(QStringLiteral("U1"));
    page();
    // Ticked so that a bedside service would be due. Without it the empty patend at the end would
    // say nothing about the refusals.
    v<QCheckBox>("ChkPatient")->click();
    enter("Text2", QString(""));
    click("Command1");
    EXPECT_EQ(prompts().last(), QStringLiteral("Die Eintragung verabreichender Arzt fehlt!"));
    enter("Text4", QStringLiteral("Dr"));
    click("Command1");
    EXPECT_EQ(prompts().last(), QStringLiteral("Datumseintrag fehlt oder falsch!"));
    // A date that is no date is said as it is typed, and the box emptied.
    enter("Text2", QStringLiteral("32.13.2026"));
    EXPECT_EQ(prompts().last(), QStringLiteral("Sie haben ein falsches Datum eingegeben\n(Form = TT.MM.JJJ oder JJJJ.MM.TT)!"));
    EXPECT_EQ(v<QLineEdit>("Text2")->text(), QString());
    click("Command1");
    EXPECT_EQ(prompts().last(), QStringLiteral("Datumseintrag fehlt oder falsch!"));
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    EXPECT_EQ(count(QStringLiteral("patend")), 0);
    EXPECT_FALSE(v<QWidget>("Frame3")->isHidden());
    EXPECT_EQ(v<QLineEdit>("Text4")->text(), QStringLiteral("DR"));
}

// Makes the status update fail in the middle of recording and checks that the steps around it are
// undone too: the record, the ward change and the statistics. Both scripted answers to the error
// must end in the same untouched state.
TEST_P(TransfusionRecording, ARecordWhoseStatusFailsLeavesNothing)
{
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM konsbew"));
        issued(QStringLiteral("U1"));
        page();
        // A ward other than the active one, so that finding CHIR still active afterwards proves
        // the ward change was taken back and not merely never asked for.
        v<QComboBox>("Combo2")->setCurrentText(QStringLiteral("INN"));
        // The answers and the failure have to be in place before the click, because the error is
        // raised and answered while the click is being handled.
        ErrDesk::instance().scriptChoices({choice, choice});
        Proc::failStepForTest(QStringLiteral("Update_Blutban1_STAT_BY_KNR_BART"), 1);
        click("Command1");
        EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = 'U1'")), QStringList{"AUS"});
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM Pat_stat WHERE pnr = 'P1' AND aktiv = -1")), QStringList{"CHIR"});
        EXPECT_EQ(count(QStringLiteral("VERAB")), 0);
        EXPECT_EQ(screen_->mGebucht(), 0);
    }
}

// The page was filled while the unit was still issued to P1/1; meanwhile the ward returned it, it
// went to another admission, or another workstation recorded it. Nothing is written for it, not
// even the bedside services, and the page stays.
TEST_P(TransfusionRecording, AUnitNoLongerIssuedToTheAdmissionIsNotRecorded)
{
    struct Case {
        const char* name;
        const char* change;
        const char* stat;
    };
    // In the second case the status is still AUS and only the patient differs. A check of the
    // status alone would let it pass, so the page has to compare the admission as well.
    const std::vector<Case> cases = {
        {"returned to free stock", "UPDATE blutban1 SET stat = '', pnr = NULL, aufnahme = NULL WHERE KNR = 'U1'", ""},
        {"issued to another admission", "UPDATE blutban1 SET pnr = 'P2' WHERE KNR = 'U1'", "AUS"},
        {"recorded on another workstation", "UPDATE blutban1 SET stat = 'VER' WHERE KNR = 'U1'", "VER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* t : {"blutban1", "konsbew", "verabr_k", "patend"}) db().execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(t));
        // Prompts gather across rounds. Clearing them here lets the comparison below demand
        // exactly one prompt for this case.
        platform::script::clearShown();
        issued(QStringLiteral("U1"));
        page();
        enter("Text4", QStringLiteral("arzt"));
        v<QCheckBox>("ChkPatient")->click();
        // The change is made and the connection closed before the click, while the page still
        // shows what it read earlier. The page can notice it only by reading the unit again when
        // it records.
        db::Database other = openAnother();
        other.execute(QString::fromLatin1(c.change));
        other.close();
        click("Command1");
        EXPECT_EQ(prompts(), QStringList{"Die Konserve U1 EK ist nicht mehr an den Patienten P1 (Aufnahme 1) ausgegeben und wurde nicht "
                                         "als verabreicht eingetragen."});
        EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
        EXPECT_EQ(count(QStringLiteral("patend")), 0);
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{QString::fromLatin1(c.stat)});
        EXPECT_EQ(screen_->mGebucht(), 0);
        EXPECT_FALSE(v<QWidget>("Frame3")->isHidden());
        EXPECT_TRUE(v<QPushButton>("Command1")->isEnabled());
    }
}

// The A unit went out to her under a mistyped "A +"; her stored group reads "0 +" now. It is
// recorded as administered only with its complication ticked: a real incompatible transfusion
// stays on record, a plain one is refused.
TEST_P(TransfusionRecording, AUnitHerStoredGroupForbidsIsRecordedOnlyWithItsComplication)
{
    // The stored group is changed before the page opens, while the unit U1 keeps its "A +". The
    // refusal therefore rests on the patient's stored group and not on anything typed on the page.
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = 'P1'"));
    issued(QStringLiteral("U1"));
    page();
    enter("Text4", QStringLiteral("arzt"));
    platform::script::clearShown();
    click("Command1");
    EXPECT_EQ(prompts(), QStringList{"Die Konserve U1 EK (A +) passt nicht zur Blutgruppe 0 + des Patienten P1 und wurde nicht als "
                                     "verabreicht eingetragen."});
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"AUS"});
    EXPECT_EQ(screen_->mGebucht(), 0);
    // The button must stay usable, as the same page is recorded again below once the complication
    // is ticked.
    EXPECT_TRUE(v<QPushButton>("Command1")->isEnabled());
    // Ticked, it stands with its complication.
    v<QCheckBox>("Check1")->click();
    platform::script::clearShown();
    click("Command1");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '/' || komplika FROM verabr_k")), QStringList{"U1/-1"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"VER"});
}

// A bag destroyed or of unknown whereabouts is recorded as what happened, whatever its group and
// with the bedside tests asked for: no tick waited for, none stored nor billed, no complication.
TEST_P(TransfusionRecording, ADestroyedOrMissingUnitIsRecordedWhateverItsGroupWithoutBedsideTests)
{
    settings::setInteger(QStringLiteral("BEDSIDE_KONSERVE"), 1);
    settings::setInteger(QStringLiteral("BEDSIDE_PATIENT"), 1);
    settings::setInteger(QStringLiteral("KONS_STATUS_UBK"), 1);
    db().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = 'P1'"));
    for (const char* box : {"Check2", "Check4"}) {
        SCOPED_TRACE(box);
        // Takes the unit number from the last character of the box name: "Check2" gives U2 and
        // "Check4" gives U4. Separate units keep the rounds apart, since the tables are not
        // emptied between them.
        const QString knr = QStringLiteral("U") + QLatin1String(box).right(1);
        issued(knr);
        openRecording();
        pick(knr);
        enter("Text4", QStringLiteral("arzt"));
        v<QCheckBox>(box)->click();
        platform::script::clearShown();
        click("Command1");
        // No prompt at all is expected, although the bedside tests are asked for and the group
        // does not fit. Either one would stop a plain administration.
        EXPECT_EQ(prompts(), QStringList());
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {knr}),
                  QStringList{QString::fromLatin1(std::string_view(box) == "Check2" ? "VRN" : "UBK")});
        // The three values are the complication and the two bedside flags, so "0/0/0" means that
        // none of them was set on the person's behalf.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT komplika || '/' || COALESCE(BSTPAT, '') || '/' || COALESCE(BSTKONS, '') FROM verabr_k "
                                          "WHERE knr = ?"),
                           {knr}),
                  QStringList{"0/0/0"});
    }
    EXPECT_FALSE(tables().last().contains(QStringLiteral("3001"))) << tables().last().toStdString();
}

// A bag released in an emergency and crossmatched incompatible after stays RES for her with its
// "NEIN": the list shows it marked, a transfusion goes on record only with its complication, a
// destruction as what happened.
TEST_P(TransfusionRecording, AnEmergencyReleaseCrossmatchedIncompatibleAfterIsRecordedAsWhatHappened)
{
    issued(QStringLiteral("U1"));
    // The fixture issues the unit as AUS; an emergency release whose crossmatch is still open is
    // RES, so the status is set by hand before the incompatible result is added.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES' WHERE KNR = 'U1'"));
    crossmatchedIncompatibleAfterRelease(QStringLiteral("U1"));
    // Her assignment of the bag, kept RES with it.
    row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"},
        {QStringLiteral("Z1"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("U1"), QStringLiteral("RES"), -1});
    openRecording();
    DataGrid& g = *screen_->SSDBGrid1();
    // An assertion that ends the test, because the lines below read row 0 and need it to exist.
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_TRUE(g.cell(0, QStringLiteral("knr")) == QStringLiteral("U1"));
    bool marked = false;
    // Looks through all columns, so the test requires the mark to be visible in the row without
    // fixing the column in which it stands.
    for (int c = 0; c < g.columnCount(); ++c) marked = marked || g.cell(0, c).contains(QStringLiteral("UNVERTRÄGLICH"));
    EXPECT_TRUE(marked);
    pick(QStringLiteral("U1"));
    enter("Text4", QStringLiteral("arzt"));
    platform::script::clearShown();
    click("Command1");
    EXPECT_EQ(prompts(), QStringList{"Die Konserve U1 EK wurde für den Patienten P1 nach der Notfallausgabe unverträglich gekreuzt: eine "
                                     "Transfusion wird nur mit ihrer Komplikation eingetragen und wurde nicht als verabreicht eingetragen."});
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    // The refusal must leave the assignment alone. It is removed only by the successful record at
    // the end of the test.
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 1);
    v<QCheckBox>("Check2")->click();
    platform::script::clearShown();
    click("Command1");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"VRN"});
    // Recording the destruction leaves the incompatible crossmatch as the active finding; it is
    // neither replaced nor deactivated.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KR_OK FROM kr_anal WHERE aktiv = -1")), QStringList{"NEIN"});
    // Its assignment settled with the record, not left RES for the next rebuild.
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 0);
}

// An administration after the unit's expiry is recorded only on the person's "Ja"; the question's
// default records nothing.
TEST_P(TransfusionRecording, AnAdministrationAfterTheExpiryIsRecordedOnlyOnAQuestion)
{
    issued(QStringLiteral("U1"));
    // The expiry is kept in a sortable and a display form, and both are set so that they agree. It
    // is one day before the administration date 30.03.2026 that the page fills in, the smallest
    // step that counts as after the expiry.
    db().execute(QStringLiteral("UPDATE blutban1 SET abldat = '2026.03.29', ABLDATUM = '29.03.2026' WHERE KNR = 'U1'"));
    page();
    enter("Text4", QStringLiteral("arzt"));
    const QString asked = QStringLiteral("Das Verabreichungsdatum ") + v<QLineEdit>("Text2")->text() +
                          QStringLiteral(" liegt nach dem Ablaufdatum 29.03.2026 der Konserve U1 EK. Trotzdem eintragen?");
    platform::script::clearShown();
    click("Command1");
    EXPECT_EQ(prompts(), QStringList{asked});
    // The buttons value combines several flags, so the default button is tested by its mask. The
    // second button being the default is what makes an unthinking Enter record nothing.
    EXPECT_EQ(platform::script::shown().first().buttons & platform::vbDefaultButton2, platform::vbDefaultButton2);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"AUS"});
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    platform::script::clearShown();
    // The answer is queued before the click, since the question is asked and answered within it.
    // The first click had no queued answer and took the default.
    platform::script::answer(platform::vbYes);
    click("Command1");
    EXPECT_EQ(prompts(), QStringList{asked});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"VER"});
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 1);
}

// With the bedside tests asked for, each page opens unticked and the record waits for the person's
// ticks: a test nobody ticked is never on record nor billed.
TEST_P(TransfusionRecording, ABedsideTestIsOnRecordOnlyAsAPersonTickedIt)
{
    settings::setInteger(QStringLiteral("BEDSIDE_KONSERVE"), 1);
    settings::setInteger(QStringLiteral("BEDSIDE_PATIENT"), 1);
    issued(QStringLiteral("U1"));
    page();
    EXPECT_FALSE(v<QCheckBox>("Check3")->isChecked());
    EXPECT_FALSE(v<QCheckBox>("ChkPatient")->isChecked());
    enter("Text4", QStringLiteral("arzt"));
    platform::script::clearShown();
    click("Command1");
    // The bag's test is asked for before the patient's, and one at a time: with both unticked only
    // this prompt appears. After Check3 is ticked the next click reports the patient's.
    EXPECT_EQ(prompts(), QStringList{"Der Bedside-Test der Konserve ist nicht bestätigt!"});
    v<QCheckBox>("Check3")->click();
    platform::script::clearShown();
    click("Command1");
    EXPECT_EQ(prompts(), QStringList{"Der Bedside-Test des Patienten ist nicht bestätigt!"});
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    v<QCheckBox>("ChkPatient")->click();
    click("Command1");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(BSTPAT, '') || '/' || COALESCE(BSTKONS, '') FROM verabr_k")), QStringList{"-1/-1"});
}

// Two workstations record one unit at once: the second waits for the first and records nothing.
TEST_P(TransfusionRecording, TwoWorkstationsRecordAUnitOnce)
{
    issued(QStringLiteral("U1"));
    page();
    enter("Text4", QStringLiteral("arzt"));
    std::atomic<bool> recording{false};
    std::thread first([&] {
        db::Database own = openAnother();
        // The gate, the status and the record belong to one transaction. The unit stays held until
        // it commits, which is what the click on the page has to wait for.
        own.transaction([&] {
            // The other workstation records through the issue gate, as every road does.
            const unitgate::Decision gate =
                unitgate::decide(own, {QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1"), unitgate::Road::Recording});
            if (!gate) throw HemoraError(err::InternalError, gate.text);
            own.execute(QStringLiteral("UPDATE blutban1 SET stat = 'VER' WHERE KNR = 'U1'"));
            own.execute(QStringLiteral("INSERT INTO verabr_k (knr, bart, pnr, aufnahme) VALUES ('U1', 'EK', 'P1', '1')"));
            // Raised only after both writes, while the transaction is still open. The main thread
            // therefore clicks when the unit is already taken but the change is not yet committed.
            recording = true;
            // Keeps the transaction open long enough for the click to run into it. Without the
            // pause the commit could come first, and the test would cover only the simple case of
            // a unit already recorded.
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!recording) std::this_thread::yield();
    click("Command1");
    // Joined before the checks, so that the other workstation's commit is complete and the
    // captured variables outlive the thread.
    first.join();
    // The one record is the other workstation's. The page counts nothing as recorded, which the
    // check on mGebucht confirms.
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 1);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"VER"});
    EXPECT_EQ(screen_->mGebucht(), 0);
}

// The ward records the bag destroyed while the blood bank takes it back: one wins. The return
// holds the unit first; the destruction then finds it no longer at her ward and records nothing.
TEST_P(TransfusionRecording, ADestructionMeetingAReturnOfTheBagLetsOneWin)
{
    issued(QStringLiteral("U1"));
    page();
    enter("Text4", QStringLiteral("arzt"));
    v<QCheckBox>("Check2")->click();
    std::atomic<bool> returning{false};
    // Written by the thread and read only after join(), which makes the access ordered without a
    // lock.
    stock::ReturnOutcome back;
    std::thread blood([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            // Gets the thread's own connection, so the return takes part in the transaction opened
            // there and holds the unit until that ends.
            back = stock::returnIssuedUnit({QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("1")}, 0, true, own);
            returning = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
        });
        own.close();
    });
    while (!returning) std::this_thread::yield();
    platform::script::clearShown();
    click("Command1");
    blood.join();
    EXPECT_TRUE(back.returned);
    EXPECT_EQ(count(QStringLiteral("verabr_k")), 0);
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
    // The returned unit ends with an empty status. COALESCE makes the check hold whether the
    // return stores an empty text or NULL.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(stat, '') FROM blutban1 WHERE KNR = 'U1'")), QStringList{""});
    EXPECT_EQ(prompts().size(), 1);
}

// TEST_P only defines test patterns; they run once the suite is instantiated with its database
// parameters, so this line has to stay with the tests.
HEMORA_DB_TEST_SUITE(TransfusionRecording);

}  // namespace
}  // namespace hemora::test
