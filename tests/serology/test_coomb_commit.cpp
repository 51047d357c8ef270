// The Coombs commit ("&Weiter"), cancel, withdrawal and the patient master change: the rows each
// mode leaves, services, raw readings, the follow-up request, remarks, the findings branches with
// the archive check, the open and finished rows of an admission, and one request's journey.
#include "controls/frmAnmerkung.h"
#include "core/Proc.h"
#include "data/Module5.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"
#include "serology/CoombFixture.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

namespace hemora::test {
namespace {

// Steps the box by its clicked signal instead of setting the text, so the screen's own click
// handling runs as it does for a user. The text is compared before each click: "" needs no click,
// and a value the box does not reach within seven clicks leaves it on whatever it shows last,
// without a failure here. The cast is unchecked, so the widget must be a ClickEntryBox.
void setBox(QWidget* box, const QString& value)
{
    auto* b = static_cast<serology::ClickEntryBox*>(box);
    b->clear();
    for (int i = 0; i < 7 && b->text() != value; ++i) emit b->clicked();
}

// The archive reader as the exchange format describes it: started with the case number, the
// request key, mode and extra; after `answerAfterPauses` pauses it writes its answer into the
// request row of its key under the 20-character case number, from a connection of its own.
struct ReaderSimulator {
    // Must be set before the first pause and closed before the fixture goes down; CoombArchive
    // does both. Being separate from the screen's session, it lets the screen find the answer as
    // something written from outside.
    db::Database conn;
    QString answer;  // "" never answers
    QString comment;
    // Compared for equality with the pause counter, so the answer is written at one pause and not
    // repeated at later ones. A test that reuses the simulator has to set pauses back to 0 first,
    // or the count is already past this number and no answer comes.
    int answerAfterPauses = 1;
    int pauses = 0;
    QStringList commandLine;

    // Runs inside the program's wait for the archive; the length of the pause plays no part. With
    // answerAfterPauses at 1, the first pause raises the counter to 1, picks up the reader's
    // arguments and writes the row; the second pause raises it to 2 and returns early.
    void onPause(int)
    {
        ++pauses;
        // The last matching start wins. The list of shell calls grows until it is cleared, so the
        // tests empty it between cases; otherwise a case that starts no reader would find the
        // arguments of an earlier one.
        for (const platform::ShellCall& c : platform::shellCalls())
            if (c.kind == QLatin1String("StartProgram") && c.target.endsWith(QLatin1String("LDGAReadBef.exe"))) commandLine = c.arguments;
        // An incomplete command line counts as no reader. Because the pause number must match
        // exactly, a reader started after that pause gets no answer at all, not a late one.
        if (answer.isEmpty() || commandLine.size() != 4 || pauses != answerAfterPauses) return;
        // Updates a row that must exist already under the request key, the second argument. With a
        // wrong key or case number no row matches, nothing is reported here, and the screen sees
        // an archive that stays silent.
        conn.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?, AZ = ? WHERE BefundId = ?"),
                     {answer, comment, modLindgau4dll::widenAZ(commandLine.at(0)), commandLine.at(1)});
    }
};

// Base of the commit tests and of CoombArchive. start() returns nullptr both when the screen does
// not open and when a wanted request is not on the list, so its callers assert the pointer before
// they touch a control.
struct CoombCommit : CoombTest {
    // Opens the screen in the mode of the menu item (or refills it) and puts these requests on the page.
    frmCoomb* start(const char* menuItem, const QStringList& keys)
    {
        // An open screen is reused, so a test can walk through several modes on one form. The
        // timer handler is called by hand to fill the list at once, without waiting for the real
        // timer.
        frmCoomb* s = screen();
        if (!s) s = open(menuItem);
        else {
            command(menuItem);
            s->Timer1_Timer();
        }
        if (!s) return nullptr;
        // A key is "pnr" or "pnr/admission"; without the slash the admission part is passed on
        // empty. All keys are looked up before any is opened, so a missing request ends in nullptr
        // and not in a half-opened series.
        for (const QString& k : keys)
            if (rowOf(s, k.section(QLatin1Char('/'), 0, 0), k.section(QLatin1Char('/'), 1, 1)) < 0) return nullptr;
        openRequests(s, keys);
        return s;
    }
    // Gives the patient's raw readings as one comparable string, for example "DCMBS:ID1:=+
    // DCMBS:ID2:=-". The COALESCE calls matter because joining with a NULL would make the whole
    // entry NULL. Sorting makes the result independent of the order of storing, and a patient
    // without readings gives "".
    QString rohdata(const QString& pnr)
    {
        return column(QStringLiteral("SELECT bereich || ':' || bestimmung || ':' || COALESCE(Art, '') || '=' || COALESCE(Ergebnis, '') FROM rohdata WHERE pnr = ? "
                                     "ORDER BY bereich, bestimmung, Art"),
                      {pnr})
            .join(QLatin1Char(' '));
    }
};

// Each case gets a patient of its own, C1, C2 and so on, in the order of the table. Since these
// numbers stand in the expected bookings and prints, a case inserted in the middle shifts the
// expectations of all that follow it.
TEST_P(CoombCommit, WhatEachModeStores)
{
    struct Case {
        const char* item;
        const char* table;
        QList<std::pair<const char*, int>> settings;
        std::function<void(frmCoomb*)> enter;
        const char* erg;       // of the request row afterwards
        // Each entry is patient/admission, service code and quantity, in the order of booking. Two
        // filled boxes in the direct test give two entries of quantity 1, while the monospecific
        // test puts the quantity of a group of boxes into one entry.
        QStringList booked;
        const char* raw;       // rohdata of the patient
        int mcoombs;           // MCoombs requests of the admission afterwards
        const char* printed;
    };
    const QList<Case> cases = {
        {"dcoombs", "dCoombs", {{"DC_DETAIL", 1}, {"NOT_DC_TO_MCOOMBS", 0}},
         [](frmCoomb* s) {
             // The result text is not typed here: "+" in one box is enough for the commit to store
             // "positiv". With the derived result and NOT_DC_TO_MCOOMBS at 0, one MCoombs request
             // is expected as the follow-up.
             setBox(s->T_Erg[0], QStringLiteral("+"));
             setBox(s->T_Erg[1], QStringLiteral("-"));
         },
         "positiv", {"C1/0001 DCT 1", "C1/0001 DCT 1"}, "DCMBS:ID1:=+ DCMBS:ID2:=-", 1, ""},
        // Derived, but the box untouched: the follow-up wants a "positiv" result and the tick.
        {"dcoombs", "dCoombs", {{"NOT_DC_TO_MCOOMBS", 0}, {"BGR_BEF_DRU_B_DCOOMBS", 3}},
         [](frmCoomb* s) { s->Check1->setChecked(false), s->Text_AK_Screening->setText(QStringLiteral("positiv")); },
         "positiv", {}, "", 0, "bgrbef C2/0001 3"},
        {"dcoombs", "dCoombs", {{"NOT_DC_TO_MCOOMBS", 0}, {"BGR_BEF_DRU_B_DCOOMBS", 1}, {"KEIN_DRUCK_WENN_DCT_POSITIV", 1}},
         [](frmCoomb* s) { s->Text_AK_Screening->setText(QStringLiteral("Positiv")); },
         "Positiv", {}, "", 0, "bgrbef C3/0001 1"},
        {"dcoombs", "dCoombs", {{"BGR_BEF_DRU_B_DCOOMBS", 1}, {"KEIN_DRUCK_WENN_DCT_POSITIV", 1}},
         [](frmCoomb* s) { s->Text_AK_Screening->setText(QStringLiteral("positiv")); }, "positiv", {}, "", 0, ""},
        {"mcoombs", "MCoombs", {{"MC_DETAIL", 1}, {"BGR_BEF_DRU_B_MCOOMBS", 2}},
         [](frmCoomb* s) {
             // T_ID and T_ROE are counted apart. Of the two T_ID boxes one is the control, which
             // leaves a quantity of 1; the two T_ROE boxes give a quantity of 2. The control is
             // missing from the raw readings as well, so three rows are expected from four filled
             // boxes.
             setBox(s->T_ID[0], QStringLiteral("+"));
             setBox(s->T_ID[5], QStringLiteral("-"));  // the control is no reading of its own
             setBox(s->T_ROE[1], QStringLiteral("++"));
             setBox(s->T_ROE[4], QStringLiteral("-"));
         },
         "positiv", {"C5/0001 MDCT 1", "C5/0001 MDCT 2"}, "MCMBS:ID:IgG=+ MCMBS:ROE:C3d=- MCMBS:ROE:IgA=++", 0, "bgrbef C5/0001 2"},
        {"mcoombs", "MCoombs", {{"BGR_BEF_DRU_B_MCOOMBS", 2}, {"PRINTBEF_MC", 0}},
         [](frmCoomb* s) { setBox(s->T_ID[0], QStringLiteral("-")); }, "negativ", {}, "", 0, ""},
        {"mnuICTSGP", "Coombs", {{"DETAIL_BEI_BLUTGRUPPE", 1}},
         [](frmCoomb* s) {
             // Cell 0 is stored as A1 and cell 3 as 0. The expected string lists them the other
             // way round because the readings come back sorted by name. The result is typed, as
             // the cells are set directly here.
             s->vlxICTSGP->setCellValue(0, QStringLiteral("+"));
             s->vlxICTSGP->setCellValue(3, QStringLiteral("-"));
             s->Text_AK_Screening->setText(QStringLiteral("positiv"));
         },
         "positiv", {"C7/0001 ICT 1", "C7/0001 ICT 1"}, "ICTSGP:ID:0=- ICTSGP:ID:A1=+", 0, ""},
        {"IGG_SUB", "IGGSUB", {{"MC_DETAIL", 1}, {"BEFUND_LINDGAU", 0}},
         [](frmCoomb* s) { setBox(s->T_ID[6], QStringLiteral("++")); },
         "IgG1 1:1 = ++", {"C8/0001 NAV 1"},
         "IGGSUB:ID:ANTIIGG 10= IGGSUB:ID:CTRL= IGGSUB:ID:IGG1 1=++ IGGSUB:ID:IGG1 100= IGGSUB:ID:IGG3 1= IGGSUB:ID:IGG3 100=", 0, ""},
        // "Dweak" stores its name even with a blank result box.
        {"DW_SUCHE", "DU_SUCH", {{"DC_DETAIL", 1}}, [](frmCoomb*) {}, "Dweak", {"C9/0001 NAV 1"},
         "DU_SUCH:ID:DCT= DU_SUCH:ID:DHuman= DU_SUCH:ID:DW KO= DU_SUCH:ID:MonoKL= DU_SUCH:ID:ROE= DU_SUCH:ID:Totem=", 0, ""},
        // A blank result stores nothing, remarks included.
        {"dcoombs", "dCoombs", {{"DC_DETAIL", 1}},
         [](frmCoomb* s) { s->Txt_Anmerkung->setText(QStringLiteral("nicht gespeichert")); }, "<NULL>", {}, "", 0, ""},
    };
    setSetting(QStringLiteral("IGG_SUBKLASSEN"), QStringLiteral("IgG-Sub"));
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("C%1").arg(++n);
        // Returns to the built-in settings so that a switch turned on by one case does not reach
        // the next. The order matters: the mode names are set again after the defaults, and the
        // case's own settings come last so that they win.
        settings::applyBuiltIns();
        Module10::syspara_defaults();
        setSetting(QStringLiteral("IGG_SUBKLASSEN"), QStringLiteral("IgG-Sub"));
        setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("Dweak"));
        for (const auto& [key, value] : c.settings) setSetting(QString::fromLatin1(key), value);
        patient(pnr, QStringLiteral("N") + pnr);
        request(c.table, pnr, QStringLiteral("0001"));
        frmCoomb* s = start(c.item, {pnr});
        ASSERT_TRUE(s) << pnr.toStdString();
        c.enter(s);
        // Emptied after the entry and directly before the commit, so that what is compared below
        // was booked and printed by the commit alone.
        booked.clear();
        printed.clear();
        s->CWeiter_Click();
        const QVariantList key{pnr};
        // The table name is put into the statement by arg() because a table cannot be a bound
        // parameter; the patient stays bound. "<NULL>" stands for an SQL NULL and so differs from
        // a stored empty text.
        EXPECT_EQ(value(QStringLiteral("SELECT erg FROM %1 WHERE pnr = ?").arg(QString::fromLatin1(c.table)), key), QString::fromUtf8(c.erg))
            << pnr.toStdString();
        EXPECT_EQ(booked, c.booked) << pnr.toStdString();
        EXPECT_EQ(rohdata(pnr), QString::fromLatin1(c.raw)) << pnr.toStdString();
        // In the MCoombs mode the patient's own request lies in the counted table, so one is
        // added: C5 expects 0 follow-ups and therefore 1 row, C1 expects 1 follow-up and also 1
        // row.
        EXPECT_EQ(count(QStringLiteral("MCoombs"), QStringLiteral("pnr = ?"), key), c.mcoombs + (QLatin1String(c.table) == QLatin1String("MCoombs") ? 1 : 0))
            << pnr.toStdString();
        EXPECT_EQ(printed.join(QLatin1Char(';')), QString::fromLatin1(c.printed)) << pnr.toStdString();
        // Holds for each case, including the last, where a remark was typed but the blank result
        // keeps it from being stored.
        EXPECT_EQ(count(QStringLiteral("Dat_An"), QStringLiteral("Pnr = ?"), key), 0) << pnr.toStdString();
        EXPECT_EQ(page(s), "list");
        EXPECT_TRUE(s->CWeiter->isEnabled());
        // User and time are checked where a result was stored. The time is the fixture's fixed
        // test clock, with the date and the time of day written together without a blank.
        if (QLatin1String(c.erg) != QLatin1String("<NULL>")) {
            EXPECT_EQ(value(QStringLiteral("SELECT Wannein FROM %1 WHERE pnr = ?").arg(QString::fromLatin1(c.table)), key), "2024.03.1514:22:01");
            EXPECT_EQ(value(QStringLiteral("SELECT Werein FROM %1 WHERE pnr = ?").arg(QString::fromLatin1(c.table)), key), "12");
        }
    }
}

TEST_P(CoombCommit, ExtraTestsAndTheRemarks)
{
    setSetting(QStringLiteral("DC_DETAIL"), 1);
    // K1 and K2 name the two result boxes in the raw readings, KAELTE is their area and KAE the
    // service booked. Filling the second box alone therefore gives the single reading
    // "KAELTE:K2:=++" and a single booking of KAE.
    setExtraTests({extra(QStringLiteral("Kälte"), QStringLiteral("ET_KAELTE"), QStringLiteral("DCT"), QStringLiteral("K1"), QStringLiteral("K2"),
                         QStringLiteral("KAELTE"), QStringLiteral("KAE"), 0)});
    patient(QStringLiteral("E1"), QStringLiteral("Berg"));
    request("ET_KAELTE", QStringLiteral("E1"), QStringLiteral("0001"));
    frmCoomb* s = start("mnuExtratest_0", {"E1"});
    ASSERT_TRUE(s);
    setBox(s->T_Erg[1], QStringLiteral("++"));
    // Both remarks carry blanks at their ends to show that they are trimmed. The two fields go to
    // different tables, the public one to Dat_An and the internal one to IntAnm.
    s->Txt_Anmerkung->setText(QStringLiteral("  öffentlich  "));
    s->txtIntAnmerkung->setText(QStringLiteral("intern  "));
    booked.clear();
    s->CWeiter_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM ET_KAELTE")), "positiv");
    EXPECT_EQ(booked, QStringList{"E1/0001 KAE 1"});
    EXPECT_EQ(rohdata(QStringLiteral("E1")), "KAELTE:K2:=++");
    // A findings-print flag 0: printed with output mode 1 and no archive check.
    EXPECT_EQ(printed, QStringList{"bgrbef E1/0001 1"});
    EXPECT_EQ(value(QStringLiteral("SELECT Anm1 FROM Dat_An WHERE Pnr = 'E1'")), "öffentlich");
    EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE Pnr = 'E1'")), "intern");
}

TEST_P(CoombCommit, OnlyTheOpenRowsOfTheAdmissionTakeTheResult)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    gUserArztCode = QStringLiteral("A12");
    patient(QStringLiteral("F1"), QStringLiteral("Berg"));
    admission(QStringLiteral("F1"), QStringLiteral("0001"));
    // The finished row carries values of its own in all the result and validation columns, so any
    // overwriting by the commit would show in the comparison below.
    row("dCoombs", {"INTDC", "pnr", "Aufnahme", "aktiv", "erg", "Wannein", "Werein", "codeVI", "wannVI"},
        {QStringLiteral("F1-alt"), QStringLiteral("F1"), QStringLiteral("0001"), -1, QStringLiteral("negativ"), QStringLiteral("2024.01.0208:00:00"),
         7, 42, QStringLiteral("2024.01.0209:00:00")});
    // Two kinds of open row: one whose result is NULL and one holding a single blank. A blank has
    // to count as open too, and one commit fills both rows.
    request("dCoombs", QStringLiteral("F1"), QStringLiteral("0001"), QVariant(), -1, QStringLiteral("F1-neu1"));
    request("dCoombs", QStringLiteral("F1"), QStringLiteral("0001"), QStringLiteral(" "), -1, QStringLiteral("F1-neu2"));
    frmCoomb* s = start("dcoombs", {"F1"});
    ASSERT_TRUE(s);
    s->Text_AK_Screening->setText(QStringLiteral("positiv"));
    s->CWeiter_Click();
    EXPECT_EQ(column(QStringLiteral("SELECT INTDC || ' ' || erg || ' ' || Wannein || ' ' || Werein || ' ' || codeVI || ' ' || wannVI "
                                    "FROM dCoombs ORDER BY INTDC")),
              (QStringList{"F1-alt negativ 2024.01.0208:00:00 7 42 2024.01.0209:00:00",
                           "F1-neu1 positiv 2024.03.1514:22:01 12 12 2024.03.1514:22:01",
                           "F1-neu2 positiv 2024.03.1514:22:01 12 12 2024.03.1514:22:01"}));
}

TEST_P(CoombCommit, TheHiddenRhControlsRewriteNoMasterRecord)
{
    // A weak D in the master: the hidden controls show the master's own formula, which a mode
    // without Rh controls never writes anyway.
    row("patstamm", {"intPST", "pnr", "Name", "Bgr", "rh", "kell", "aktiv"},
        {QStringLiteral("H1M"), QStringLiteral("H1"), QStringLiteral("Berg"), QStringLiteral("A +CcDwee-"), QStringLiteral("CcDwee"),
         QStringLiteral("-"), -1});
    request("dCoombs", QStringLiteral("H1"), QStringLiteral("0001"));
    frmCoomb* s = start("dcoombs", {"H1"});
    ASSERT_TRUE(s);
    // Proves that the controls do hold a formula. Without this check, the empty rhform below could
    // simply mean that there was nothing to write.
    EXPECT_EQ(s->rhFormula(), "CcDwee");
    s->Text_AK_Screening->setText(QStringLiteral("negativ"));
    s->CWeiter_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM dCoombs")), "negativ");
    EXPECT_EQ(value(QStringLiteral("SELECT rhform FROM dCoombs")), "<NULL>");
    EXPECT_EQ(column(QStringLiteral("SELECT intPST || '|' || Bgr || '|' || aktiv FROM patstamm")), QStringList{"H1M|A +CcDwee-|-1"});
}

// A weak-D determination with the Rh controls left alone keeps the master's weak D; only a formula
// the user changed makes a new master version.
TEST_P(CoombCommit, AWeakDIsNeverTurnedIntoD)
{
    setSetting(QStringLiteral("DU_BESTIMMUNG"), QStringLiteral("Dw-Best"));
    struct Case {
        const char* pnr;
        const char* bgr;
        const char* change;   // D part the user picks; nullptr: controls left alone
        const char* preset;   // the formula the controls show on opening
        const char* master;   // the active master's Bgr afterwards
    } cases[] = {
        {"WD1", "A +CcDwee-", nullptr, "CcDwee", "A +CcDwee-"},
        {"WD2", "0 -ccddee+", nullptr, "ccddee", "0 -ccddee+"},
        {"WD3", "A +CcDwee-", "D.", "CcDwee", "A +CcD.ee-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pnr);
        const QString pnr = QString::fromLatin1(c.pnr);
        // rh and kell are cut from the fixed layout of the group text: three characters for group
        // and sign, six for the formula, the last for kell. "A +CcDwee-" gives "CcDwee" and "-". A
        // case with another layout would file a master whose columns contradict each other.
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "rh", "kell", "Geschlecht", "DWLang", "aktiv"},
            {pnr + QStringLiteral("M"), pnr, QStringLiteral("Berg"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("1960.02.01"),
             QString::fromLatin1(c.bgr), QString::fromLatin1(c.bgr).mid(3, 6), QString::fromLatin1(c.bgr).right(1), QStringLiteral("W"),
             QStringLiteral("weak D Typ 1"), -1});
        request("DU_BEST", pnr, QStringLiteral("0001"));
        frmCoomb* s = start("DW_BEST", {pnr});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->rhFormula(), QString::fromLatin1(c.preset));
        // Replaces the D part alone: "CcDwee" becomes "CcD.ee", and C and E keep what the master
        // preset. With nullptr the formula shown is the one the screen loaded.
        if (c.change) s->vlxRhD_1_m1->setValue(QString::fromLatin1(c.change));
        s->Text_AK_Screening->setText(QStringLiteral("Rh pos"));
        s->CWeiter_Click();
        EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}), c.master);
        // A change keeps the old row as inactive beside the new active one, hence two rows;
        // untouched controls leave the one row. The long weak-D text must be found on the active
        // row in both cases.
        EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("pnr = ?"), {pnr}), c.change ? 2 : 1);
        EXPECT_EQ(value(QStringLiteral("SELECT DWLang FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}), "weak D Typ 1");
    }
}

// The request withdrawn on another workstation after the page opened: the result stores nothing,
// and nothing of the commit follows it (no master change, no raw readings, no request, no print).
TEST_P(CoombCommit, AResultThatWasNotStoredTakesNothingOfItsCommit)
{
    setSetting(QStringLiteral("DU_BESTIMMUNG"), QStringLiteral("Dw-Best"));
    // The raw readings are switched on and, further down, the formula is changed, so that a commit
    // which went on after the refusal would leave traces the checks can find.
    setSetting(QStringLiteral("DC_DETAIL"), 1);
    const QString pnr = QStringLiteral("WX1");
    row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "rh", "kell", "Geschlecht", "aktiv"},
        {pnr + QStringLiteral("M"), pnr, QStringLiteral("Berg"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"),
         QStringLiteral("1960.02.01"), QStringLiteral("A +CcDwee-"), QStringLiteral("CcDwee"), QStringLiteral("-"), QStringLiteral("W"), -1});
    request("DU_BEST", pnr, QStringLiteral("0001"));
    frmCoomb* s = start("DW_BEST", {pnr});
    ASSERT_TRUE(s);
    s->vlxRhD_1_m1->setValue(QStringLiteral("D."));
    s->Text_AK_Screening->setText(QStringLiteral("Rh pos"));
    // Must come after the page is open, since a request withdrawn earlier would not be on the list
    // and start() would fail. The update goes through a second connection, as from another
    // workstation.
    openAnother().execute(QStringLiteral("UPDATE DU_BEST SET aktiv = 0 WHERE pnr = ?"), {pnr});
    platform::script::clearShown();
    s->CWeiter_Click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("zurückgenommen")));
    EXPECT_EQ(column(QStringLiteral("SELECT Bgr || '|' || aktiv FROM patstamm WHERE pnr = ?"), {pnr}), QStringList{"A +CcDwee-|-1"});
    EXPECT_EQ(rohdata(pnr), "");
    // The refusal is an ordinary message to the user, so the error desk must have counted nothing.
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(CoombCommit, PatientMasterChange)
{
    dropIdentityIndexes();  // rows an older site may hold: its identities not yet unique
    const QString log = platform::ProgramFile(QStringLiteral("TEST_PATSTAMM.LOG"));
    // The new group text is the stored group and sign, then the formula, then kell: "A +" with
    // "CcD.ee" and "-" gives "A +CcD.ee-". An equal group text alone does not prevent a new
    // version: M5 already holds the expected one but lacks rh, and is versioned. M2, where both
    // agree, is left alone.
    struct Case {
        const char* pnr;
        QVariant bgr, rh, kell;
        // How many active master rows the patient starts with. M7 has two, which is why the unique
        // indexes are dropped first, and M8 has none, so there is nothing to copy.
        int activeRows;
        const char* formula;
        const char* newBgr;  // nullptr: no new version
    } cases[] = {
        {"M1", QStringLiteral("A +ccddee-"), QStringLiteral("ccddee"), QStringLiteral("-"), 1, "CcD.ee", "A +CcD.ee-"},
        {"M2", QStringLiteral("A +ccddee-"), QStringLiteral("ccddee"), QStringLiteral("-"), 1, "ccddee", nullptr},
        {"M3", QStringLiteral("A -ccddee-"), QStringLiteral("ccddee"), QStringLiteral("-"), 1, "ccddee ", "A -ccddee -"},
        {"M4", QStringLiteral("A -"), QStringLiteral("ccddee"), QStringLiteral("-"), 1, "ccddee", "A -ccddee-"},
        // A D part against the stored sign is refused: no new version.
        {"M9", QStringLiteral("A +CcD.ee-"), QStringLiteral("CcD.ee"), QStringLiteral("-"), 1, "ccddee", nullptr},
        {"M5", QStringLiteral("0 -ccddee+"), QVariant(), QStringLiteral("+"), 1, "ccddee", "0 -ccddee+"},
        {"M6", QStringLiteral("0 -ccddee"), QStringLiteral("ccdd"), QVariant(), 1, "ccddee", "0 -ccddee"},
        {"M7", QStringLiteral("B +CCD.EE+"), QStringLiteral("CCD.EE"), QStringLiteral("+"), 2, "CcD.Ee", "B +CcD.Ee+"},
        {"M8", QVariant(), QVariant(), QVariant(), 0, "CcD.Ee", nullptr},
    };
    frmCoomb* s = open("dcoombs");
    ASSERT_TRUE(s);
    for (const Case& c : cases) {
        // Removed before each case, so that the file's existence shows whether this very call
        // wrote to it.
        QFile::remove(log);
        const QString pnr = QString::fromLatin1(c.pnr);
        for (int r = 0; r < c.activeRows; ++r)
            row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "rh", "kell", "svnr", "dvnr1", "Geschlecht", "DWLang",
                             "RHPosNeg", "Werein", "Wannein", "aktiv"},
                {pnr + QString::number(r), pnr, QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"),
                 QStringLiteral("1960.02.01"), c.bgr, c.rh, c.kell, QStringLiteral("1234010260"), QVariant(), QStringLiteral("W"),
                 QStringLiteral("weak D Typ 1"), -1, 3, QStringLiteral("2020.01.0100:00:00"), -1});
        // Called directly, without an open request, so the formula comes from the table and not
        // from the Rh controls.
        s->aenderung_patstamm(pnr, QString::fromLatin1(c.formula), s->dbCoomb);
        const QVariantList key{pnr};
        if (!c.newBgr) {
            EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("pnr = ?"), key), c.activeRows) << c.pnr;
            EXPECT_FALSE(QFile::exists(log)) << c.pnr;
            continue;
        }
        // All earlier rows must be inactive, also when there were two. The next check expects a
        // single active row, so M7 goes from two active versions to one.
        EXPECT_EQ(count(QStringLiteral("patstamm"), QStringLiteral("pnr = ? AND aktiv = 0"), key), c.activeRows) << c.pnr;
        // Checks what the copy takes over and what it sets anew. Name, birth dates, weak-D text
        // and sign flag come from the old row; user, time and key are new, the key being the
        // patient number followed by the time. The nullable columns need COALESCE, as one NULL
        // would blank the whole line.
        EXPECT_EQ(column(QStringLiteral("SELECT Bgr || '|' || rh || '|' || COALESCE(kell, '<NULL>') || '|' || Name || '|' || Vorname || '|' || "
                                        "Gdat || '|' || Gebdat || '|' || svnr || '|' || COALESCE(dvnr1, '<NULL>') || '|' || Geschlecht || '|' || "
                                        "DWLang || '|' || RHPosNeg || '|' || Werein || '|' || Wannein || '|' || intPST "
                                        "FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                         key),
                  QStringList{QString::fromLatin1(c.newBgr) + QLatin1Char('|') + QString::fromLatin1(c.formula) + QLatin1Char('|') +
                              (c.kell.isNull() ? QStringLiteral("<NULL>") : c.kell.toString()) +
                              QStringLiteral("|Muster|Eva|01.02.1960|1960.02.01|1234010260|<NULL>|W|weak D Typ 1|-1|12|2024.03.1514:22:01|") + pnr +
                              QStringLiteral("2024.03.1514:22:01")})
            << c.pnr;
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.pnr;
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One line for the retired version and one for the new, in that order. M7 retires two rows
        // and still has a single deletion line.
        ASSERT_EQ(lines.size(), 2) << c.pnr;
        EXPECT_EQ(lines[0], QStringLiteral("PATSTAMM LÖSCHUNG | 12 | ") + pnr + QStringLiteral(" | 2024.03.1514:22:01 | frm_Coomb_aenderung_patstamm_50240"));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("PATSTAMM ADD | 12 | ") + pnr + QStringLiteral(" | Muster | Eva | 01.02.1960 | 01.02.1960 | ") +
                                        QString::fromLatin1(c.newBgr) + QStringLiteral(" | ") + QString::fromLatin1(c.formula)))
            << lines[1].toStdString();
    }
    // A master without ABO and sign (a newborn's, a withdrawn one) never takes a formula as its group.
    for (const char* stored : {"", "NBN", "A N"}) {
        const QString pnr = QStringLiteral("E") + QString::number(int(qstrlen(stored)));
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Bgr", "aktiv"},
            {pnr, pnr, QStringLiteral("Muster"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QString::fromLatin1(stored), -1});
        platform::script::clearShown();
        s->aenderung_patstamm(pnr, QStringLiteral("CcD.ee"), s->dbCoomb);
        EXPECT_EQ(platform::script::shownPrompts(),
                  QStringList{QStringLiteral("Patient ") + pnr +
                              QStringLiteral(" hat keine Blutgruppe im Patientenstamm: die Rh-Formel des Coombs-Befunds wird nicht übernommen.")})
            << stored;
        EXPECT_EQ(value(QStringLiteral("SELECT COALESCE(Bgr, '') || '/' || COUNT(*) FROM patstamm WHERE pnr = ? GROUP BY Bgr"), {pnr}),
                  QString::fromLatin1(stored) + QStringLiteral("/1"))
            << stored;
    }
    // A failure of the versioned copy leaves the old version current and writes no log line; the
    // change's unit of work is undone as a whole and says so.
    QFile::remove(log);
    // The fault is planted inside the copying procedure, and the answers to the error desk are
    // queued before the call because nobody is there to choose.
    Proc::failStepForTest(QStringLiteral("DuplicateDBRowOnlyPNR"), 4);
    ErrDesk::instance().scriptChoices({ErrDesk::LeaveProcedure, ErrDesk::LeaveProcedure});
    s->aenderung_patstamm(QStringLiteral("M1"), QStringLiteral("CCD.ee"), s->dbCoomb);
    // M1 was versioned in the loop above, so the row that has to survive is that new version and
    // not the one first inserted.
    EXPECT_EQ(value(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = 'M1' AND aktiv = -1")), "A +CcD.ee-");
    EXPECT_FALSE(QFile::exists(log));
}

TEST_P(CoombCommit, CancelWithdrawalAndASeriesOfRequests)
{
    for (const char* p : {"S1", "S2", "S3"}) {
        patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p));
        request("dCoombs", QString::fromLatin1(p), QStringLiteral("0001"));
    }
    // The keys are deliberately not in alphabetical order: the series has to follow the marking,
    // S3 first and then S1.
    frmCoomb* s = start("dcoombs", {"S3", "S1", "S2"});
    ASSERT_TRUE(s);
    // Entered in the order of marking, without going back to the list.
    EXPECT_EQ(s->Label1->text(), "S3");
    s->Text_AK_Screening->setText(QStringLiteral("negativ"));
    s->CWeiter_Click();
    EXPECT_EQ(page(s), "entry");
    EXPECT_EQ(s->Label1->text(), "S1");
    s->Text_AK_Screening->setText(QStringLiteral("positiv"));
    // Cancelling ends the whole series, not just the current request. S1 stays open although a
    // result had been typed, and S3, committed before, keeps its own.
    s->CAbbrechen_Click();  // nothing of S1 is stored; S2 is not opened
    EXPECT_EQ(page(s), "list");
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), (QStringList{"S1/0001", "S2/0001"}));
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM dCoombs WHERE pnr = 'S3'")), "negativ");
    // Withdrawal: every row of the admission, resulted ones too; two marked rows of one admission
    // are harmless.
    request("dCoombs", QStringLiteral("S1"), QStringLiteral("0001"), QStringLiteral("positiv"), -1, QStringLiteral("S1-fertig"));
    // Together with the row already there and the finished one, S1 now has three rows in one
    // admission. S2 gets a second admission, which must outlive the withdrawal of the first.
    request("dCoombs", QStringLiteral("S1"), QStringLiteral("0001"), QVariant(), -1, QStringLiteral("S1-zwei"));
    request("dCoombs", QStringLiteral("S2"), QStringLiteral("0002"), QVariant(), -1);
    s->Timer1_Timer();
    s->SSDataGrid1->clearSelection();
    for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
        if (s->SSDataGrid1->cell(r, 0) == QLatin1String("S1")) s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(r));
    s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(rowOf(s, QStringLiteral("S2"), QStringLiteral("0001"))));
    // Two listed rows of S1 and one of S2. The finished row of S1 is not on the list and cannot be
    // marked, yet it is withdrawn with its admission.
    EXPECT_EQ(s->SSDataGrid1->selectedCount(), 3);
    platform::script::clearShown();
    s->Command3_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{});
    EXPECT_EQ(column(QStringLiteral("SELECT INTDC || ' ' || aktiv FROM dCoombs WHERE pnr IN ('S1', 'S2') ORDER BY INTDC")),
              (QStringList{"S1-fertig 0", "S1-zwei 0", "S10001dCoombs 0", "S20001dCoombs 0", "S20002dCoombs -1"}));
    s->Timer1_Timer();
    EXPECT_EQ(listed(s), QStringList{"S2/0002"});
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());
}

// Adds the archive to the commit tests: the simulator is driven by the program's own pauses, so no
// real reader and no second thread is needed.
struct CoombArchive : CoombCommit {
    void SetUp() override
    {
        CoombCommit::SetUp();
        if (IsSkipped()) return;
        sim.conn = openAnother();
        // The observer holds a pointer to this fixture and has to be removed before the fixture is
        // gone.
        platform::setPauseObserverForTest([this](int ms) { sim.onPause(ms); });
        setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
        setSetting(QStringLiteral("BGR_BEF_DRU_B_MCOOMBS"), 1);
        // Four tries of one millisecond keep the cases without an answer short, and still leave
        // room for the reply that the simulator gives at the first pause.
        setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ"), 4);
        setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 1);
        setSetting(QStringLiteral("WIN7APP_PATH"), QStringLiteral("C:\\hmro_ws"));
        gUserArztCode = QStringLiteral("A12");
    }
    void TearDown() override
    {
        // The observer goes first because it uses the connection closed next. isSet() covers a
        // skipped test, where SetUp returned before opening one.
        platform::setPauseObserverForTest(nullptr);
        if (sim.conn.isSet()) sim.conn.close();
        CoombCommit::TearDown();
    }
    // Has to be called before the commit, since the remark dialog is modal and blocks it. The zero
    // timer then fires in the dialog's own event loop, types the text and saves. If another window
    // or none is active at that moment, nothing happens and the timer is used up. The text is
    // captured by value because this function has returned by then.
    void answerRemark(const QString& text)
    {
        QTimer::singleShot(0, [text] {
            if (auto* d = qobject_cast<frmAnmerkung*>(QApplication::activeModalWidget())) {
                d->text1()->setPlainText(text);
                d->pbSave_Click();
            }
        });
    }
    ReaderSimulator sim;
};

TEST_P(CoombArchive, AnswersOfTheArchive)
{
    const QString neinQuestion =
        QStringLiteral("Daten weichen ab  Soll dieser Befund ins Korvadoc übertragen werden ?\r\nDie Diskrepanz ist abzuklären");
    const QString noAnswer =
        QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten   -  Befundung weiter führen ?");
    // The cases cross the archive's reply with the user's decision. A "NEIN" prints either way,
    // but the No of K2 stores -10 as codeVI and clears the print flag, while the Yes of K3 asks
    // for a remark and keeps 12. Without a reply, Yes prints and No does not.
    struct Case {
        const char* pnr;
        const char* answer;
        const char* kisnr;
        QList<int> answers;
        bool remark;
        QStringList prompts;
        bool printed;
        const char* codevi;  // mcoombs after the commit
        int flag;            // gBefundValidateOnPrint
    } cases[] = {
        {"K1", "JA", "KH000001    00000001", {}, false, {}, true, "12", -1},
        {"K2", "NEIN", "KH000001    00000001", {platform::vbNo}, false, {neinQuestion}, true, "-10", 0},
        {"K3", "NEIN", "KH000001    00000001", {platform::vbYes}, true, {neinQuestion}, true, "12", -1},
        {"K4", "", "KH000001    00000001", {platform::vbNo}, false, {noAnswer}, false, "12", -1},
        {"K5", "", "", {platform::vbYes}, false, {QStringLiteral("Ohne AZ ist keine Korvadoc Abfrage möglich!"), noAnswer}, true, "-10", -1},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        patient(pnr, QStringLiteral("N") + pnr);
        admission(pnr, QStringLiteral("0001"), QString::fromLatin1(c.kisnr));
        request("MCoombs", pnr, QStringLiteral("0001"));
        sim.answer = QString::fromLatin1(c.answer);
        // This comment comes back as the beginning of the "NEIN" question, which is why the
        // expected text above starts with the same words.
        sim.comment = QStringLiteral("Daten weichen ab");
        // Counter and command line live on between cases. Both are reset, or the simulator would
        // miss its pause or answer with the key of an earlier patient.
        sim.pauses = 0;
        sim.commandLine.clear();
        platform::clearShellCalls();
        frmCoomb* s = start("mcoombs", {pnr});
        ASSERT_TRUE(s);
        s->Text_AK_Screening->setText(QStringLiteral("negativ"));
        platform::script::clearShown();
        for (int a : c.answers) platform::script::answer(a);
        if (c.remark) answerRemark(QStringLiteral("Begründung der Übertragung"));
        printed.clear();
        // A value no case expects, so that the -1 or 0 found afterwards must have been set by the
        // commit.
        gBefundValidateOnPrint = 5;
        s->CWeiter_Click();
        const QVariantList key{pnr};
        EXPECT_EQ(platform::script::shownPrompts(), c.prompts) << c.pnr;
        EXPECT_EQ(printed.size(), c.printed ? 1 : 0) << c.pnr;
        // No answer and No: the result stays stored, only the print is skipped.
        EXPECT_EQ(value(QStringLiteral("SELECT erg FROM MCoombs WHERE pnr = ?"), key), "negativ") << c.pnr;
        EXPECT_EQ(value(QStringLiteral("SELECT codeVI FROM MCoombs WHERE pnr = ?"), key), QString::fromLatin1(c.codevi)) << c.pnr;
        EXPECT_EQ(gBefundValidateOnPrint, c.flag) << c.pnr;
        EXPECT_EQ(count(QStringLiteral("Dat_An"), QStringLiteral("Pnr = ?"), key), c.remark ? 1 : 0) << c.pnr;
        EXPECT_EQ(page(s), "list") << c.pnr;
    }
}

TEST_P(CoombArchive, WeakDFindingsAndTheIgGSubclasses)
{
    setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("Dw-Suche"));
    setSetting(QStringLiteral("IGG_SUBKLASSEN"), QStringLiteral("IgG-Sub"));
    sim.answer = QStringLiteral("JA");
    struct Case {
        const char* item;
        const char* table;
        const char* key;
        // For the weak-D determination, 1 checks and prints, 2 checks without printing and 0 does
        // neither. Settings are not reset in this loop, so a case also runs with those of the
        // cases before it.
        int value;
        bool checked, printed;
    } cases[] = {
        {"DW_BEST", "DU_BEST", "PRINTBEF_DUBEST", 1, true, true},
        {"DW_BEST", "DU_BEST", "PRINTBEF_DUBEST", 2, true, false},
        {"DW_BEST", "DU_BEST", "PRINTBEF_DUBEST", 0, false, false},
        {"DW_SUCHE", "DU_SUCH", "PRINTBEF_DUSUCHE", 1, true, true},
        {"IGG_SUB", "IGGSUB", "PRINTBEF_DUSUCHE", 1, true, false},  // checked, never printed
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("W%1").arg(++n);
        setSetting(QString::fromLatin1(c.key), c.value);
        patient(pnr, QStringLiteral("N") + pnr);
        admission(pnr, QStringLiteral("0001"));
        request(c.table, pnr, QStringLiteral("0001"));
        sim.pauses = 0;
        platform::clearShellCalls();
        frmCoomb* s = start(c.item, {pnr});
        ASSERT_TRUE(s);
        s->Text_AK_Screening->setText(QStringLiteral("Rh pos"));
        // Filled in the form of an IgG subclass result, next to the typed result, so that every
        // mode of the table finds something to store.
        s->Label15->setText(QStringLiteral("IgG1 1:1 = +"));
        printed.clear();
        s->CWeiter_Click();
        // The request key begins with CHK and the patient number; the rest is left open by the
        // wildcard. The count stays exact for single-digit patients: a tenth case, W10, would also
        // be counted under W1, and a ninth would collide with the W9 used below.
        EXPECT_EQ(count(QStringLiteral("LINDGAUBefundKommunikation"), QStringLiteral("BefundId LIKE ?"), {QStringLiteral("CHK") + pnr + QStringLiteral("%")}),
                  c.checked ? 1 : 0)
            << pnr.toStdString();
        EXPECT_EQ(printed.size(), c.printed ? 1 : 0) << pnr.toStdString();
    }
    // Without the archive the weak-D modes print nothing from this screen.
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 0);
    // The same value printed for W1 above, so it is the archive switch alone that makes the
    // difference here.
    setSetting(QStringLiteral("PRINTBEF_DUBEST"), 1);
    patient(QStringLiteral("W9"), QStringLiteral("Nw9"));
    request("DU_BEST", QStringLiteral("W9"), QStringLiteral("0001"));
    frmCoomb* s = start("DW_BEST", {"W9"});
    ASSERT_TRUE(s);
    s->Text_AK_Screening->setText(QStringLiteral("Rh pos"));
    printed.clear();
    s->CWeiter_Click();
    EXPECT_EQ(printed, QStringList{});
}

TEST_P(CoombCommit, JourneyOfADirectCoombsRequest)
{
    setSetting(QStringLiteral("NOT_DC_TO_MCOOMBS"), 0);
    setSetting(QStringLiteral("DC_DETAIL"), 1);
    setSetting(QStringLiteral("MC_DETAIL"), 1);
    setSetting(QStringLiteral("DU_BESTIMMUNG"), QStringLiteral("Dw-Best"));
    row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "rh", "kell", "Geschlecht", "DWLang", "RHPosNeg", "aktiv"},
        {QStringLiteral("J1alt"), QStringLiteral("10000001"), QStringLiteral("Reise"), QStringLiteral("Jana"), QStringLiteral("03.04.1970"),
         QStringLiteral("1970.04.03"), QStringLiteral("A +ccddee-"), QStringLiteral("ccddee"), QStringLiteral("-"), QStringLiteral("W"),
         QStringLiteral("weak D Typ 2"), -1, -1});
    admission(QStringLiteral("10000001"), QStringLiteral("0001"));
    // The direct Coombs request as the antibody-screening commit files it.
    Module5::write_to_coombs_anf(QStringLiteral("10000001"), QStringLiteral("0001"), QStringLiteral("dCoombs"), db());
    frmCoomb* s = start("dcoombs", {"10000001"});
    ASSERT_TRUE(s);
    setBox(s->T_Erg[0], QStringLiteral("++"));
    setBox(s->T_Erg[1], QStringLiteral("+"));
    // The boxes may already have derived a text. Clearing it gives the clicks a known starting
    // point, from which the second one lands on "positiv".
    s->Text_AK_Screening->clear();
    s->Text_AK_Screening_Click();
    s->Text_AK_Screening_Click();  // "positiv" by the box: Check1 shows, ticked
    // isHidden() asks for the box's own state; isVisible() would also depend on the windows around
    // it being shown.
    EXPECT_FALSE(s->Check1->isHidden());
    booked.clear();
    s->CWeiter_Click();
    EXPECT_EQ(column(QStringLiteral("SELECT erg || ' ' || Wannein || ' ' || Werein FROM dCoombs")), QStringList{"positiv 2024.03.1514:22:01 12"});
    EXPECT_EQ(booked, (QStringList{"10000001/0001 DCT 1", "10000001/0001 DCT 1"}));
    // The follow-up's key is made of patient, admission and the time of the commit, and the
    // request is active. The next step opens this row, not one the test filed itself.
    EXPECT_EQ(column(QStringLiteral("SELECT INTDC || ' ' || aktiv FROM MCoombs")), QStringList{"1000000100012024.03.1514:22:01 -1"});
    // The monospecific follow-up is now on its list.
    s = start("mcoombs", {"10000001"});
    ASSERT_TRUE(s);
    setBox(s->T_ID[0], QStringLiteral("+++"));
    setBox(s->T_ID[3], QStringLiteral("-"));
    setBox(s->T_ROE[0], QStringLiteral("++"));
    booked.clear();
    s->CWeiter_Click();
    EXPECT_EQ(value(QStringLiteral("SELECT erg FROM MCoombs")), "positiv");
    // Two T_ID readings and one T_ROE reading, the reverse of case C5 above. The negative one is
    // booked as well, and three raw rows result.
    EXPECT_EQ(booked, (QStringList{"10000001/0001 MDCT 2", "10000001/0001 MDCT 1"}));
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich = 'MCMBS'")), 3);
    // A weak-D determination with a new Rh formula.
    Module5::write_to_coombs_anf(QStringLiteral("10000001"), QStringLiteral("0001"), QStringLiteral("DU_BEST"), db());
    s = start("DW_BEST", {"10000001"});
    ASSERT_TRUE(s);
    // Positive with the first two reagents and negative with the other four: the screen suggests D
    // VI for this pattern. No result is typed, so the text stored below is built from the boxes.
    const char* d[] = {"+", "+", "-", "-", "-", "-"};
    for (int i = 0; i < 6; ++i) setBox(s->T_ID[18 + i], QString::fromLatin1(d[i]));
    // The three controls are joined to "CcD6ee". This differs from the master's "ccddee", and the
    // D part agrees with the stored plus sign, so the commit makes a new master version.
    s->vlxRhC1->setValue(QStringLiteral("Cc"));
    s->vlxRhD_1_m1->setValue(QStringLiteral("D6"));
    s->vlxRhE1->setValue(QStringLiteral("ee"));
    booked.clear();
    s->CWeiter_Click();
    EXPECT_EQ(column(QStringLiteral("SELECT erg || '|' || rhform FROM DU_BEST")),
              QStringList{"D1 = +, D2 = +, D3 = -, D4 = -, D5 = -, D6 = - Ergebnisvorschlag = D VI|CcD6ee"});
    EXPECT_EQ(booked, QStringList{"10000001/0001 NAV 1"});
    EXPECT_EQ(value(QStringLiteral("SELECT Ergebnis FROM rohdata WHERE bereich = 'DU_BEST' AND Art = 'ERGEBNIS'")), "D VI");
    // Sorted by aktiv, the new version (-1) comes before the retired one (0). The earlier weak-D
    // text stays on the new row: the suggestion goes to the result and the raw readings, not to
    // the master.
    EXPECT_EQ(column(QStringLiteral("SELECT intPST || '|' || aktiv || '|' || Bgr || '|' || rh || '|' || DWLang || '|' || RHPosNeg FROM patstamm "
                                    "ORDER BY aktiv")),
              (QStringList{"100000012024.03.1514:22:01|-1|A +CcD6ee-|CcD6ee|weak D Typ 2|-1", "J1alt|0|A +ccddee-|ccddee|weak D Typ 2|-1"}));
    EXPECT_EQ(page(s), "list");
}

// Parameterised tests run only once their suite is instantiated. CoombArchive needs a line of its
// own, since deriving from CoombCommit does not bring that suite's tests or its instantiation
// along.
HEMORA_DB_TEST_SUITE(CoombCommit);
HEMORA_DB_TEST_SUITE(CoombArchive);

}  // namespace
}  // namespace hemora::test
