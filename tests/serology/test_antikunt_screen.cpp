// The antibody-differentiation screen: loading against the settings, the work list, the
// blood-group analysis's hand-over, opening requests, the dispatch date, the withdrawal, a new
// investigation through the patient list, the archive display, cancelling, the configured
// connection and one request's walk from hand-over to withdrawal.
#include "core/Guard.h"
#include "core/Db.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "platform/Platform.h"
#include "serology/AntikUntFixture.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <thread>

namespace hemora::test {
namespace {

// The watcher given to the database layer is a plain function with no state of its own, so the
// count lives here. A test zeroes it before the click it measures.
int gListFills = 0;
void countListFills(const db::Database&, const QString& sql)
{
    // Only statements holding this exact FROM fragment count as a list fill; updates and look-ups
    // on ak_befun alone pass by. If the screen's list query names its tables in another order or
    // spacing, the count stays 0 and the withdrawal test fails.
    if (sql.contains(QLatin1String("FROM patstamm, ak_befun"))) ++gListFills;
}

struct AntikUntScreen : AntikUntTest {
    // A click that leaves the edited cell or row; the list refills once the click is done.
    static void leaveTo(DataGrid& g, int row, const QString& key = QString())
    {
        // The key picks the cell to click. The test of a one-row list depends on it, because there
        // the only way to leave a cell is to click another one in the same row.
        userClickRow(g, row, {}, key);
        QCoreApplication::processEvents();
    }
    QString versand(const QString& pnr, const QString& auf)
    {
        // The filter on aktiv = -1 keeps withdrawn rows of the same admission out of the answer. A
        // NULL date comes back as "<NULL>" and a stored empty text as "", so the tests can tell
        // the two apart.
        return value(QStringLiteral("SELECT VersandDatum FROM ak_befun WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, auf});
    }
};

TEST_P(AntikUntScreen, LoadingFollowsTheSettings)
{
    // The first case runs on the built-in settings alone, the second overrides each label, font
    // value and switch tested here. An AKERG48_BEZ of three blanks counts as no label: the box
    // text is empty once trimmed and the box is hidden, although no setting switches it off.
    struct Case {
        QList<QPair<const char*, QVariant>> settings;
        QString check1;
        int size;
        bool bold;
        QString box34, box47, box48;
        bool shown48, shown35, korvadoc, versand;
    } cases[] = {
        {{}, "Keine spezifischen Antikörper nachweisbar", 12, true, "Unspezifischer Antikörper", "unspezifische Papainreaktion",
         "unspezifische Ficinreaktion", true, true, false, false},
        {{{"AK_NOT_FOUND_TEXT", QStringLiteral("Kein AK")}, {"AK_NOT_FOUND_FONTSIZE", 9}, {"AK_NOT_FOUND_FONTBOLD", 0},
          {"AKERG34_BEZ", QStringLiteral("AK unklar")}, {"AKERG47_BEZ", QStringLiteral("Papain")}, {"AKERG48_BEZ", QStringLiteral("   ")},
          {"AKERG35_VISIBLE", 0}, {"BEFUND_LINDGAU", 1}, {"AK_BEFUN_VERSANDDATUM", 1}},
         "Kein AK", 9, false, "AK unklar", "Papain", "", false, false, true, true},
    };
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    request(QStringLiteral("100"), QStringLiteral("0001"));
    for (const Case& c : cases) {
        // Each case starts from the built-in values again, so the overrides of one cannot carry
        // over into the next. They must be in place before open(), since the checks look at the
        // screen as it was loaded.
        settings::applyBuiltIns();
        for (const auto& [key, v] : c.settings) setSetting(QString::fromLatin1(key), v);
        frmAntikUnt* s = open();
        ASSERT_TRUE(s);
        // The item is off for as long as the screen is open and comes back on closing, which the
        // last line of the loop checks.
        EXPECT_FALSE(item()->isEnabled());
        EXPECT_EQ(s->windowTitle(), "Antikörperbestimmung");
        EXPECT_EQ(s->parentWidget()->pos(), QPoint(0, 0));
        EXPECT_EQ(face(s), "list");
        EXPECT_TRUE(s->Command2->isEnabled());
        EXPECT_FALSE(s->Text3->isEnabled());
        EXPECT_EQ(s->Check1->text(), c.check1);
        EXPECT_EQ(s->Check1->font().pointSize(), c.size);
        EXPECT_EQ(s->Check1->font().bold(), c.bold);
        EXPECT_EQ(s->CAKErg[34]->text(), c.box34);
        EXPECT_EQ(s->CAKErg[47]->text(), c.box47);
        EXPECT_EQ(s->CAKErg[48]->text().trimmed(), c.box48);
        // isHidden() reads the widget's own state. isVisible() would also be false whenever a
        // parent is hidden, and the list face is up here, so it could not show what the setting
        // did.
        EXPECT_EQ(!s->CAKErg[48]->isHidden() && s->CAKErg[48]->isEnabled(), c.shown48);
        EXPECT_EQ(!s->CAKErg[35]->isHidden() && s->CAKErg[35]->isEnabled(), c.shown35);
        EXPECT_EQ(!s->pbKorvadoc->isHidden() && s->pbKorvadoc->isEnabled(), c.korvadoc);
        // Column 7 is the dispatch date, the last cell of a list row. The setting decides only
        // whether it is seen; the column is there in both cases.
        EXPECT_EQ(s->SSDBGrid1->columnAt(7).visible, c.versand);
        closeScreen(s);
        EXPECT_TRUE(item()->isEnabled());
    }
}

TEST_P(AntikUntScreen, WorkListShowsTheOpenRequestsOfCurrentPatients)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("1960.02.01"), QStringLiteral("A +ccddee -"),
            QStringLiteral("W"));
    // Admission 0002 is filed before 0001, so the expected order 100/0001, 100/0002 can only come
    // from the list's own sorting, not from the order of insertion.
    request(QStringLiteral("100"), QStringLiteral("0002"));
    request(QStringLiteral("100"), QStringLiteral("0001"), QVariant(), -1, QStringLiteral(" 12.03.2024 "));
    patient(QStringLiteral("200"), QStringLiteral("Berta"));
    request(QStringLiteral("200"), QStringLiteral("0001"), 12);           // finished
    request(QStringLiteral("200"), QStringLiteral("0002"), QVariant(), 0);  // withdrawn
    patient(QStringLiteral("300"), QStringLiteral("Abel"), QStringLiteral("Old"), QStringLiteral("1950.01.01"), QStringLiteral("0 +"),
            QStringLiteral("M"), 0);  // no current master row
    request(QStringLiteral("300"), QStringLiteral("0001"));
    // Birth date and blood group are NULL here and have to appear as empty cells; the row itself
    // must not drop out of the list.
    patient(QStringLiteral("400"), QStringLiteral("Cäsar"), QStringLiteral("Karl"), QVariant(), QVariant(), QStringLiteral("M"));
    request(QStringLiteral("400"), QStringLiteral("0001"));

    // The stored date has blanks around it and is listed trimmed. With the setting off its cell is
    // empty, so the text is held back and not just the column hidden.
    for (int shown : {0, 1}) {
        setSetting(QStringLiteral("AK_BEFUN_VERSANDDATUM"), shown);
        frmAntikUnt* s = open();
        ASSERT_TRUE(s);
        EXPECT_EQ(listed(s), (QStringList{"100/0001", "100/0002", "400/0001"}));
        EXPECT_EQ(s->SSDBGrid1->row(0).cells,
                  (QStringList{"100", "0001", "Adam", "Eva", "01.02.1960", "A +ccddee -", "W", shown ? "12.03.2024" : ""}));
        EXPECT_EQ(s->SSDBGrid1->row(2).cells, (QStringList{"400", "0001", "Cäsar", "Karl", "", "", "M", ""}));
        closeScreen(s);
    }
}

TEST_P(AntikUntScreen, HandOverOfTheBloodGroupAnalysis)
{
    patient(QStringLiteral("500"), QStringLiteral("Dora"));
    // The hand-over consists of these two globals, which have to be set before open() because the
    // screen reads them while loading.
    gAkPnr = QStringLiteral("500");
    gAkAufnahme = QStringLiteral("0003");

    // No request yet: one is filed without a suspicion and listed; loading again files none.
    for (int load = 0; load < 2; ++load) {
        frmAntikUnt* s = open();
        ASSERT_TRUE(s);
        // dbColumn gives one entry per row, so comparing with a one-element list checks two things
        // at once: the suspicion is NULL, and the second load has added no further row.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT verdacht FROM ak_befun WHERE pnr = '500' AND aufnahme = '0003' AND aktiv = -1")),
                  QStringList{"<NULL>"});
        EXPECT_EQ(listed(s), QStringList{"500/0003"});
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
        closeScreen(s);
    }
    EXPECT_EQ(gAkPnr, "500");  // the screen only reads the hand-over

    // A finished request: named, nothing written, the window stays on its list with the item off.
    db().execute(QStringLiteral("UPDATE ak_befun SET code = 12"));
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Für diesen Patienten 500 0003 wurde die Antikörperuntersuchung bereits durchgeführt!"});
    EXPECT_EQ(platform::script::shown().last().buttons, platform::vbOKOnly | platform::vbCritical);
    // The whole table is counted, without a filter on aktiv, so a new row would be noticed even if
    // it were filed as withdrawn.
    EXPECT_EQ(count(QStringLiteral("ak_befun")), 1);
    EXPECT_EQ(screens::instance(QStringLiteral("frmAntikUnt")), s);
    EXPECT_EQ(face(s), "list");
    EXPECT_FALSE(item()->isEnabled());
    closeScreen(s);
    EXPECT_TRUE(item()->isEnabled());
}

TEST_P(AntikUntScreen, OpeningARequest)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("1960.02.01"), QStringLiteral("A +ccddee -"),
            QStringLiteral("W"));
    patient(QStringLiteral("200"), QStringLiteral("Berta"), QStringLiteral("Maria"), QStringLiteral("1970.05.06"), QStringLiteral("0 -"),
            QStringLiteral("W"));
    patient(QStringLiteral("300"), QStringLiteral("Cäsar"), QStringLiteral("Karl"), QStringLiteral("1980.07.08"), QStringLiteral("B +"),
            QStringLiteral("M"));
    for (const char* p : {"100", "200", "300"}) request(QString::fromLatin1(p), QStringLiteral("0001"));
    // A medium's box takes its text from the setting and its tag from KBEZREFLSTG of the active
    // syspara row. " AKI/X " is trimmed to AKI/X, while NULL and blanks fall back to AKI/E and
    // AKI/P. The third box reads PAPAIN although its row says Papain, which shows that WERT is not
    // used for the text.
    row("syspara", {"BEZEICHNUN", "WERT", "AKTIV", "KBEZREFLSTG"}, {QStringLiteral("AK_SCR_NAME1"), QStringLiteral("LISS"), -1, QStringLiteral(" AKI/X ")});
    row("syspara", {"BEZEICHNUN", "WERT", "AKTIV", "KBEZREFLSTG"}, {QStringLiteral("AK_SCR_NAME2"), QStringLiteral("Ficin"), -1, QVariant()});
    row("syspara", {"BEZEICHNUN", "WERT", "AKTIV", "KBEZREFLSTG"}, {QStringLiteral("AK_SCR_NAME3"), QStringLiteral("Papain"), -1, QStringLiteral("  ")});
    // A second row of the same name, but inactive. If it were read, the third medium would carry
    // AKI/Z where AKI/P is expected.
    row("syspara", {"BEZEICHNUN", "WERT", "AKTIV", "KBEZREFLSTG"}, {QStringLiteral("AK_SCR_NAME3"), QStringLiteral("alt"), 0, QStringLiteral("AKI/Z")});
    setSetting(QStringLiteral("AK_SCR_NAME2"), QStringLiteral("Ficin"));
    setSetting(QStringLiteral("ANZAHL_MILIEU"), 1);
    setSetting(QStringLiteral("AK_EXTERNER_BEFUND_JA"), 1);

    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    // The label and scroll bar of the count stay hidden after loading even with ANZAHL_MILIEU on.
    // It is the click on Command2 that shows them, also when no row is marked.
    EXPECT_TRUE(s->Label15->isHidden());
    EXPECT_TRUE(s->HScroll1->isHidden());

    // Nothing marked: the panel stays closed, yet the free texts, the media and the count are reset.
    s->Text1->setPlainText(QStringLiteral("alt"));
    s->Txt_Anderer->setText(QStringLiteral("Anti X"));
    s->Chk_Medium[0]->setChecked(true);
    s->Command2->click();
    EXPECT_EQ(face(s), "list");
    EXPECT_EQ(s->Text1->toPlainText(), "");
    EXPECT_EQ(s->Txt_Anderer->text(), "");
    EXPECT_FALSE(s->Chk_Medium[0]->isChecked());
    EXPECT_FALSE(s->Label15->isHidden());
    EXPECT_FALSE(s->HScroll1->isHidden());
    EXPECT_TRUE(s->HScroll1->isEnabled());
    EXPECT_EQ(s->Label16->text(), "1");
    QStringList media;
    // Text and tag are joined into one string per box, so a single comparison covers the number of
    // media, their order and both values.
    for (QCheckBox* m : s->Chk_Medium) media << m->text() + QLatin1Char('=') + frmAntikUnt::tag(m);
    EXPECT_EQ(media, (QStringList{"LISS=AKI/X", "Ficin=AKI/E", "PAPAIN=AKI/P"}));

    // Several marked: the first in marking order opens, with its header; boxes, antigens and the
    // finding start empty, box 36 goes with its setting, the external finding is preset.
    s->CAKErg[3]->setChecked(true);
    s->TextANTIGEN[4]->setText(QStringLiteral("+"));
    s->Check1->setChecked(true);
    // Row 2 is marked before row 0, so patient 300 has to open. Taking the topmost marked row
    // instead would open patient 100.
    mark(s, {2, 0});
    s->Command2->click();
    EXPECT_EQ(face(s), "entry");
    EXPECT_EQ((QStringList{s->Label1->text(), s->Label4->text(), s->Label2->text(), s->Label3->text(), s->Label5->text(),
                           s->Label6->text(), s->Label7->text()}),
              (QStringList{"300", "0001", "Cäsar", "Karl", "08.07.1980", "M", "B +"}));
    EXPECT_FALSE(s->CAKErg[3]->isChecked());
    EXPECT_EQ(s->TextANTIGEN[4]->text(), "");
    EXPECT_FALSE(s->Check1->isChecked());
    EXPECT_TRUE(s->Check2->isChecked());
    EXPECT_EQ(finding(s), "");
    // AK_NACHWEISBAR_NICHT_BESTIMMBAR has not been set up to here, so box 36 is hidden. The second
    // opening below sets it to 1 and expects the box.
    EXPECT_TRUE(s->CAKErg[36]->isHidden());

    // The scroll bar shows its value in the label, also at its ends.
    for (int v : {0, 9}) {
        s->HScroll1->setValue(v);
        EXPECT_EQ(s->Label16->text(), QString::number(v));
    }
    s->CAbbrechen_Click();
    closeScreen(s);

    // The second round turns all three switches the other way, and the screen is opened anew for
    // it: box 36 appears, the external finding is not preset and the scroll bar stays hidden even
    // after a request has been opened.
    setSetting(QStringLiteral("AK_NACHWEISBAR_NICHT_BESTIMMBAR"), 1);
    setSetting(QStringLiteral("AK_EXTERNER_BEFUND_JA"), 0);
    setSetting(QStringLiteral("ANZAHL_MILIEU"), 0);
    s = open();
    ASSERT_TRUE(s);
    openRow(s, 1);
    EXPECT_EQ(s->Label1->text(), "200");
    EXPECT_FALSE(s->CAKErg[36]->isHidden());
    EXPECT_FALSE(s->Check2->isChecked());
    EXPECT_TRUE(s->HScroll1->isHidden());
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AntikUntScreen, RequestWithdrawnElsewhereStillOpensAndAVanishedOneNeverOpensUnderTheLastPatient)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    patient(QStringLiteral("200"), QStringLiteral("Berta"));
    request(QStringLiteral("100"), QStringLiteral("0001"));
    request(QStringLiteral("200"), QStringLiteral("0001"));
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    // A connection of its own plays the other workstation. The list was filled before its changes
    // and is not refilled, so both rows can still be clicked.
    db::Database other = openAnother();
    other.execute(QStringLiteral("UPDATE ak_befun SET aktiv = 0 WHERE pnr = '100'"));
    openRow(s, 0);
    EXPECT_EQ(s->Label1->text(), "100");
    s->CAbbrechen_Click();

    other.execute(QStringLiteral("DELETE FROM ak_befun WHERE pnr = '200'"));
    // The answer has to be queued before the click, because the error comes up while the row is
    // being opened and nobody is there to choose.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    openRow(s, 1);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(face(s), "list");
    // Label1 showed "100" from the request opened before. It must be empty now, or the vanished
    // request would stand under the previous patient's number.
    EXPECT_EQ(s->Label1->text(), "");
    EXPECT_EQ(s->Label4->text(), "");
}

TEST_P(AntikUntScreen, DispatchDateIsStoredForTheEditedRequest)
{
    setSetting(QStringLiteral("AK_BEFUN_VERSANDDATUM"), 1);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    request(QStringLiteral("100"), QStringLiteral("0001"));
    // This row shares patient and admission with the edited one and differs by aktiv = 0. Its
    // "alt" must survive, so the update may not go by pnr and aufnahme alone.
    request(QStringLiteral("100"), QStringLiteral("0001"), 12, 0, QStringLiteral("alt"));  // withdrawn row of the admission
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    DataGrid& g = *s->SSDBGrid1;

    // One row: stored as soon as the cell is left, trimmed, on the current row only.
    ASSERT_TRUE(userEditCell(g, 0, QStringLiteral("VERSANDDATUM"), QStringLiteral(" 12.03.2024 ")));
    leaveTo(g, 0, QStringLiteral("PNR"));
    EXPECT_EQ(versand(QStringLiteral("100"), QStringLiteral("0001")), "12.03.2024");
    EXPECT_EQ(value(QStringLiteral("SELECT VersandDatum FROM ak_befun WHERE aktiv = 0")), "alt");
    EXPECT_EQ(listed(s, QStringLiteral("VERSANDDATUM")), QStringList{"12.03.2024"});

    // Longer than its column: refused with the grid's box, nothing stored, the stored value shown.
    ASSERT_TRUE(userEditCell(g, 0, QStringLiteral("VERSANDDATUM"), QString(51, QLatin1Char('x'))));
    // Leaving the cell triggers the refusal. The grid afterwards shows 12.03.2024 again and not
    // the 51 characters, so list and database agree.
    leaveTo(g, 0, QStringLiteral("PNR"));
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"error"});
    EXPECT_EQ(versand(QStringLiteral("100"), QStringLiteral("0001")), "12.03.2024");
    EXPECT_EQ(listed(s, QStringLiteral("VERSANDDATUM")), QStringList{"12.03.2024"});
    closeScreen(s);

    // Several rows: stored when the row is left, for the row edited, not the one marked first.
    patient(QStringLiteral("200"), QStringLiteral("Berta"));
    patient(QStringLiteral("300"), QStringLiteral("Cäsar"));
    request(QStringLiteral("200"), QStringLiteral("0001"));
    request(QStringLiteral("300"), QStringLiteral("0001"), QVariant(), -1, QStringLiteral("x"));
    // The list now has three rows, sorted by name: row 0 is patient 100, row 1 is 200 and row 2 is
    // 300. The row numbers below rest on this order.
    s = open();
    ASSERT_TRUE(s);
    DataGrid& h = *s->SSDBGrid1;
    ASSERT_TRUE(userEditCell(h, 1, QStringLiteral("VERSANDDATUM"), QStringLiteral("irgendwann")));
    leaveTo(h, 1, QStringLiteral("PNR"));
    EXPECT_EQ(versand(QStringLiteral("200"), QStringLiteral("0001")), "<NULL>");  // the cell alone is not stored
    leaveTo(h, 0);
    EXPECT_EQ(versand(QStringLiteral("200"), QStringLiteral("0001")), "irgendwann");
    EXPECT_EQ(versand(QStringLiteral("100"), QStringLiteral("0001")), "12.03.2024");
    EXPECT_EQ(versand(QStringLiteral("300"), QStringLiteral("0001")), "x");

    // An emptied cell stores an empty text.
    ASSERT_TRUE(userEditCell(h, 2, QStringLiteral("VERSANDDATUM"), QString()));
    leaveTo(h, 0);
    // An empty text is expected, not "<NULL>": clearing a date differs in the table from never
    // having entered one.
    EXPECT_EQ(versand(QStringLiteral("300"), QStringLiteral("0001")), "");

    // Row 0 marked first, row 2 marked beside it and edited: the date goes to row 2's request.
    userClickRow(h, 0);
    userClickRow(h, 2, Qt::ControlModifier, QStringLiteral("VERSANDDATUM"));
    // Both conditions must hold for the case to mean anything. The first mark is on row 0 while
    // the cell being edited is in row 2, so code that went by the first mark would overwrite the
    // date of patient 100.
    ASSERT_EQ(h.selectedBookmark(0), h.bookmark(0));
    ASSERT_EQ(h.currentRow(), 2);
    for (const QChar c : QStringLiteral("01.04.2024")) QTest::keyClick(keyTarget(h), c.toLatin1());
    leaveTo(h, 1);
    EXPECT_EQ(versand(QStringLiteral("300"), QStringLiteral("0001")), "01.04.2024");
    EXPECT_EQ(versand(QStringLiteral("100"), QStringLiteral("0001")), "12.03.2024");

    // Without the setting no edit reaches the database.
    setSetting(QStringLiteral("AK_BEFUN_VERSANDDATUM"), 0);
    ASSERT_TRUE(userEditCell(h, 1, QStringLiteral("VERSANDDATUM"), QStringLiteral("nie")));
    leaveTo(h, 0);
    EXPECT_EQ(versand(QStringLiteral("200"), QStringLiteral("0001")), "irgendwann");
}

TEST_P(AntikUntScreen, WithdrawalTakesEveryMarkedAdmissionWhole)
{
    for (const char* p : {"100", "200", "300", "400"}) {
        patient(QString::fromLatin1(p), QStringLiteral("P") + QString::fromLatin1(p));
        request(QString::fromLatin1(p), QStringLiteral("0001"));
    }
    // The list never shows this row, since it is finished, yet withdrawing 200/0001 has to take it
    // along. The other finished row belongs to the unmarked patient 400 and must stay active.
    request(QStringLiteral("200"), QStringLiteral("0001"), 12);  // a finished row of a marked admission
    request(QStringLiteral("400"), QStringLiteral("0002"), 12);
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);

    // Nothing marked: only the refill.
    s->Command4->click();
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("aktiv = 0")), 0);
    EXPECT_EQ(listed(s).size(), 4);

    // The watcher is set after open() and removed right after the click, so the fill from loading
    // and those of later steps are not counted.
    db::setStatementWatcher(&countListFills);
    gListFills = 0;
    mark(s, {2, 0, 1});
    s->Command4->click();
    db::setStatementWatcher(nullptr);
    // Three admissions are withdrawn, but the list is read once at the end and not after each of
    // them.
    EXPECT_EQ(gListFills, 1);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty());
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT DISTINCT pnr FROM ak_befun WHERE aktiv = 0 ORDER BY pnr")), (QStringList{"100", "200", "300"}));
    // Of six rows four are withdrawn: one each for patients 100 and 300, and two for 200. The
    // remaining two are the open and the finished request of patient 400.
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("aktiv = -1")), 2);
    EXPECT_EQ(listed(s), QStringList{"400/0001"});
    EXPECT_TRUE(s->Command2->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());

    // A click on the emptied grid leaves nothing to open or withdraw.
    mark(s, {0});
    s->Command4->click();
    EXPECT_EQ(s->SSDBGrid1->rowCount(), 0);
    ASSERT_TRUE(userClickEmpty(*s->SSDBGrid1));
    EXPECT_FALSE(s->Command2->isEnabled());
    EXPECT_FALSE(s->Command4->isEnabled());
    EXPECT_TRUE(s->Command3->isEnabled());
}

TEST_P(AntikUntScreen, NewInvestigationThroughThePatientList)
{
    patient(QStringLiteral("A2401001"), QStringLiteral("MUSTER"));
    row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("A1"), QStringLiteral("A2401001"), QStringLiteral("0002"), -1});
    // Admission 0003 is on an inactive Patdat row and 0002 on the active one. The request is
    // expected under 0003 all the same.
    row("Patdat", {"intPd", "pnr", "Aufnahme", "aktiv"}, {QStringLiteral("A2"), QStringLiteral("A2401001"), QStringLiteral("0003"), 0});
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    request(QStringLiteral("100"), QStringLiteral("0001"));
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);

    s->Command3->click();
    // The flag tells the patient list that this screen called it. It is back at 0 once the request
    // has been filed, and the flag of the other caller is 0 as well.
    EXPECT_EQ(gPatListFromAntikUnt, -1);
    EXPECT_EQ(gPatListFromKonsEin, 0);
    auto* list = dynamic_cast<frmPatListnew*>(screens::instance(frmPatListnew::Name));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->parentWidget()->pos(), QPoint(0, 0));
    EXPECT_EQ(screens::instance(QStringLiteral("frmAntikUnt")), s);
    // The list has to be the active window before setFocus(), or the name field may not get the
    // keyboard focus.
    activate(list);
    auto* name = list->findChild<QLineEdit*>(QStringLiteral("Text3"));
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("MUSTER"));
    list->findChild<QPushButton*>(QStringLiteral("CSuchen"))->click();
    ListView* found = list->ListView1();
    ASSERT_EQ(found->rowCount(), 1);
    userClickItem(*found, 0);
    auto* ak = list->findChild<QPushButton*>(QStringLiteral("CAKUntersuchung"));
    ASSERT_TRUE(ak);
    EXPECT_EQ(ak->text(), "AK-Untersuchung");
    ak->click();
    // Qt carries out a deleteLater() only when the DeferredDelete event is delivered. It is sent
    // explicitly here so that the closed list is really gone before the instance is looked up.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(screens::instance(frmPatListnew::Name), nullptr);
    // A request started by hand is filed with verdacht -1, whereas the hand-over of the
    // blood-group analysis leaves it NULL.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT verdacht FROM ak_befun WHERE pnr = 'A2401001' AND aufnahme = '0003' AND aktiv = -1")),
              QStringList{"-1"});
    EXPECT_EQ(gPatListFromAntikUnt, 0);
    EXPECT_EQ(listed(s), QStringList{"100/0001"});  // shown at the next fill only
}

TEST_P(AntikUntScreen, ArchiveDisplayAndCancel)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    request(QStringLiteral("100"), QStringLiteral("0001"));
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    openRow(s, 0);
    s->pbKorvadoc->click();
    EXPECT_EQ(archive, QStringList{"100|||S|J"});


    // Cancel: back to the list, the remarks emptied, the entries kept, nothing stored.
    tick(s, 0);
    s->Txt_Anderer->setText(QStringLiteral("Anti Wra"));
    s->Text1->setPlainText(QStringLiteral("öffentlich"));
    s->Text2->setPlainText(QStringLiteral("intern"));
    s->CAbbrechen->click();
    EXPECT_EQ(face(s), "list");
    EXPECT_EQ(s->Text1->toPlainText(), "");
    EXPECT_EQ(s->Text2->toPlainText(), "");
    EXPECT_TRUE(s->CAKErg[0]->isChecked());
    EXPECT_EQ(s->Txt_Anderer->text(), "Anti Wra");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT befund FROM ak_befun")), QStringList{"<NULL>"});
    // Neither count can be negative, so a sum of 0 means that both remark tables are empty.
    EXPECT_EQ(count(QStringLiteral("Ak_anm")) + count(QStringLiteral("IntAnm")), 0);
    EXPECT_EQ(listed(s), QStringList{"100/0001"});
}

TEST_P(AntikUntScreen, ConnectionIsTheConfiguredDatabase)
{
    // On a server there is no second file to point to, so this run only compares the screen's
    // connection with one opened from the same three configuration values.
    if (isServer()) {
        frmAntikUnt* s = open();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->dbAnt.describe(), db::Database::open(gDbArt, gDbName, gDbConnect).describe());
        return;
    }
    // A second site file named by the configuration: the screen reads that one.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zweit.db"));
    {
        // The inner block closes this connection before the screen opens the same file.
        db::Database other = db::Database::openSqlite(path, true);
        other.createSchema(catalog());
        const guard::SetUp ownRows(other);  // the second site's rows, as its set-up
        other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, aktiv) VALUES ('Z', '900', 'Zweit', -1)"));
        other.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, aktiv) VALUES ('Z1', '900', '0001', -1)"));
    }
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    request(QStringLiteral("100"), QStringLiteral("0001"));
    // The name must be changed before open(), which connects by it. Patient 100 is in the usual
    // database, so seeing only 900/0001 proves which file was read. The usual name is put back at
    // the end.
    gDbName = path;
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(listed(s), QStringList{"900/0001"});
    EXPECT_EQ(s->dbAnt.describe(), db::Database::openSqlite(path).describe());
    closeScreen(s);
    gDbName = dbName();
}

// Two workstations load the same hand-over at once: the second waits for the first's request and
// files none of its own.
TEST_P(AntikUntScreen, TwoHandOversOfOneAdmissionFileOneRequest)
{
    patient(QStringLiteral("510"), QStringLiteral("Emil"));
    gAkPnr = QStringLiteral("510");
    gAkAufnahme = QStringLiteral("0001");
    // The flag is shared between two threads and therefore atomic. It holds back the main thread
    // until the other one has its lock and its request.
    std::atomic<bool> holding{false};
    std::thread other([&] {
        db::Database own = openAnother();
        own.transaction([&] {
            // The lock comes before the look-up, so that looking and filing form one step. Without
            // it both sides could find no row and each file one.
            db::lockTables(own, QStringLiteral("ak_befun"));
            if (own.query(QStringLiteral("SELECT code FROM ak_befun WHERE pnr = '510' AND aufnahme = '0001' AND aktiv = -1")).isEOF())
                Module5::write_to_ak_befun(QStringLiteral("510"), QStringLiteral("0001"), 2, own);
            // The flag is raised inside the transaction, and the pause keeps the lock for another
            // 800 ms. The screen thus starts loading while the new row is still uncommitted, which
            // is the overlap under test.
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
        });
        own.close();
    });
    while (!holding) std::this_thread::yield();
    frmAntikUnt* s = open();
    // The thread is joined before the assertion. ASSERT_TRUE leaves the function on failure, and
    // destroying a std::thread that is still joinable ends the whole program.
    other.join();
    ASSERT_TRUE(s);
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("pnr = '510' AND aufnahme = '0001' AND aktiv = -1")), 1);
    closeScreen(s);
    gAkPnr.clear();
    gAkAufnahme.clear();
}

// One request from the blood-group analysis's hand-over to its withdrawal, entered as a person does.
TEST_P(AntikUntScreen, RequestWalk)
{
    patient(QStringLiteral("700"), QStringLiteral("Walk"));
    gAkPnr = QStringLiteral("700");
    gAkAufnahme = QStringLiteral("0005");
    frmAntikUnt* s = open();
    ASSERT_TRUE(s);
    ASSERT_EQ(listed(s), QStringList{"700/0005"});
    openRow(s, 0);
    ASSERT_EQ(face(s), "entry");

    // Box 0 is Anti D and asks for a titre, so 16 becomes "Anti D Titer = 1:16". Box 6, Anti K,
    // asks for none and is expected ahead of Anti D although it was ticked later.
    tick(s, 0);
    typeTitre(s, QStringLiteral("16"));
    tick(s, 6);
    clickAntigen(s, 0);  // K: "-"
    // One click on an antigen gives "-", a second turns it into "+". Two clicks therefore yield
    // "Kälteagglutinine positiv", and 32 is added as "Titer 1:32".
    clickAntigen(s, 27, 2);  // cold agglutinins "+", which asks for their titre
    typeTitre(s, QStringLiteral("32"));
    QTest::keyClicks(s->Txt_Anderer, QStringLiteral("Anti Wra"));
    // The free text is confirmed with Return, as a person would do it, before the finding is
    // compared.
    QTest::keyClick(s->Txt_Anderer, Qt::Key_Return);
    EXPECT_EQ(finding(s),
              "Anti K; Anti D Titer = 1:16; K negativ; Kälteagglutinine positiv; Kälteagglutinine Titer 1:32; Anti Wra");
    // Two antibodies are ticked and two antigens clicked, yet each of the four values is 1. The
    // cast is there because a braced QList<int> accepts no narrowing from a wider type.
    EXPECT_EQ((QList<int>{s->iAKGefunden, s->iAKLeistung, s->iKaelteagglutinine, static_cast<int>(s->lAntigenAnzahl)}),
              (QList<int>{1, 1, 1, 1}));

    s->CAbbrechen->click();
    EXPECT_EQ(face(s), "list");
    EXPECT_EQ(listed(s), QStringList{"700/0005"});
    mark(s, {0});
    s->Command4->click();
    EXPECT_TRUE(listed(s).isEmpty());
    // Withdrawal keeps the row and sets aktiv to 0. The one-element list also shows that the walk
    // left a single row for the admission.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT aktiv FROM ak_befun WHERE pnr = '700' AND aufnahme = '0005'")), QStringList{"0"});
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// TEST_P only defines the test bodies; googletest runs them once the suite has been instantiated
// with its parameters.
HEMORA_DB_TEST_SUITE(AntikUntScreen);

}  // namespace
}  // namespace hemora::test
