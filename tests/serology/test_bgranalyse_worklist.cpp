// The blood-group screen as a person opens it: the work list of both modes, the marks across an
// activation, stepping through the marked patients and the cancel back to the list.
#include "serology/BgranalyseFixture.h"

#include <QApplication>
#include <QImage>
#include <QMdiArea>

namespace hemora::test {
namespace {

struct BgrWorkList : BgrScreenTest {};

TEST(BgrWorkListSort, ExpressionPerDatabaseAndKind)
{
    struct Case {
        const char* database;
        const char* dbArt;
        bool local;
        const char* expected;
    } cases[] = {
        {"IFX_UNIX", "ORACLE", false, "patbgr_a.intpatbgr[13,30]"},
        {"ifx_unix", "INFORMIX", false, "patbgr_a.intpatbgr[18,13]"},
        {"SQLSERVER", "SQLSERVER", false, "substring(patbgr_a.intpatbgr,18,13)"},
        {"SQLSERVER", "ACCESS", true, "substring(patbgr_a.intpatbgr,18,13)"},
        {"", "ORACLE", false, "substr(patbgr_a.intpatbgr,18,13)"},
        {"", "ACCESS", true, "MID(patbgr_a.intpatbgr,18,13)"},
        {"ACCESS", "INFORMIX", false, "patbgr_a.intpatbgr[18,13]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serology::worklistSortExpression(QString::fromLatin1(c.database), QString::fromLatin1(c.dbArt), c.local),
                  QString::fromLatin1(c.expected))
            << c.database << "/" << c.dbArt;
}

TEST_P(BgrWorkList, BloodGroupModeListsWhatThisUserStillHasToRead)
{
    patient("100", "Adam");
    patient("200", "Berg");
    patient("300", "Cron");
    patient("400", "Dorn");
    patient("500", "Eich");
    patient("600", "Falk");
    analysis("100", "0001", 0, 0, 0, "C");            // no reading yet
    analysis("200", "0001", 12, 0, 0, "A");           // first reading by this user
    analysis("300", "0001", 7, 0, QVariant(), "B");   // by another user, print marker NULL
    analysis("400", "0001", 7, 9, 0, "D");            // second reading done
    analysis("500", "0001", 0, 0, 1, "E");            // printed
    analysis("600", "0002", -9999, -9999, 0, "F", QStringLiteral("A+"), QStringLiteral("RH"));  // Rh-formula request

    frmBgranalyse* s = open("BGR");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Blutgruppenanalyse"));
    // Berg's determination, read first by this user, waits for another person's reading: it
    // leaves this list, and the list says so.
    EXPECT_EQ(s->gridPatienten->caption(),
              QStringLiteral("Offene Blutgruppenbestimmung – 1 Patient wartet auf die zweite Ablesung einer anderen Person"));
    EXPECT_EQ(listed(s), (QStringList{"300/0001", "100/0001"}));
    EXPECT_EQ(value(QStringLiteral("SELECT intdruck FROM patbgr_a WHERE pnr = '300'")), QStringLiteral("0"));
    EXPECT_TRUE(s->gridPatienten->visibleFlag());
    EXPECT_EQ(s->gridPatienten->row(0).cell(QStringLiteral("name")), QStringLiteral("Cron"));
    EXPECT_EQ(s->gridPatienten->row(0).cell(QStringLiteral("CODE1")), QStringLiteral("7"));
    EXPECT_EQ(s->LBeftext[4]->text(), QStringLiteral("Die Beschriftung der eingesandten Probe ist mangelhaft!"));
    // The findings page's second box has no lines (texts 3 and 4 are empty): hidden, not a bare box.
    EXPECT_FALSE(s->Check[0]->isHidden());
    EXPECT_TRUE(s->Check[1]->isHidden());
    EXPECT_FALSE(s->Check[2]->isHidden());
    EXPECT_FALSE(item("BGR")->isEnabled());
    EXPECT_FALSE(item("rhesus")->isEnabled());
}

// The list page covers the entry and findings pages whole, also in the moment after the opening
// before its timers ran: none of their controls shows through beside the list's own buttons.
TEST_P(BgrWorkList, TheListPageCoversTheOtherPages)
{
    patient("100", "Adam");
    analysis("100", "0001", 0, 0, 0, "C");
    item("BGR")->trigger();
    auto* s = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->picmain->isVisible());
    QApplication::processEvents();
    const QImage shown = s->grab().toImage();
    const bool entry = s->picBlutgruppen->isVisible(), findings = s->picBefund->isVisible();
    s->picBlutgruppen->setVisible(false);
    s->picBefund->setVisible(false);
    EXPECT_TRUE(shown == s->grab().toImage());
    s->picBlutgruppen->setVisible(entry);
    s->picBefund->setVisible(findings);
}

TEST_P(BgrWorkList, RhFormulaModeListsTheOpenRequests)
{
    patient("100", "Adam");
    patient("600", "Falk");
    analysis("100", "0001", 0, 0, 0, "A");
    analysis("600", "0002", -9999, -9999, 0, "F", QStringLiteral("A+"), QStringLiteral("RH"));

    frmBgranalyse* s = open("rhesus");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->windowTitle(), QStringLiteral("RHESUSFORMEL-BESTIMMUNG"));
    EXPECT_EQ(s->gridPatienten->caption(), QStringLiteral("Offene Rhesusformeluntersuchungen"));
    EXPECT_EQ(s->pbErgeberf->text(), QStringLiteral("Untersuchungsergebnis erfassen"));
    EXPECT_EQ(listed(s), QStringList{"600/0002"});
    EXPECT_TRUE(s->bRhFormelListe);
}

// Each row shows its values as read, trimmed: padded texts, a NULL as empty, the codes as numbers,
// the determination's own group left out, in the grid's column order.
TEST_P(BgrWorkList, EachRowShowsItsValuesTrimmedAndANullEmpty)
{
    row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Geschlecht", "Bgr", "aktiv"},
        {QStringLiteral("100M"), QStringLiteral("100  "), QStringLiteral("  Adam "), QVariant(), QStringLiteral("01.02.1960"),
         QStringLiteral("M "), QStringLiteral(" A +ccddee - "), -1});
    patient("200", "Berg");
    analysis("100  ", "0001", 7, 0, 0, "A", QStringLiteral("0 +"));
    analysis("200", " 0002 ", 0, 0, 0, "B");
    frmBgranalyse* s = open();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->gridPatienten->rowCount(), 2);
    EXPECT_EQ(s->gridPatienten->row(0).cells,
              (QStringList{"100", "0001", "Adam", "", "01.02.1960", "A +ccddee -", "", "7", "0", "M"}));
    EXPECT_EQ(s->gridPatienten->row(1).cells, (QStringList{"200", "0002", "Berg", "Eva", "01.02.1960", "", "", "0", "0", "W"}));
}

TEST_P(BgrWorkList, ConsecutiveRowsOfOneAdmissionShowOnce)
{
    patient("100", "Adam");
    patient("200", "Berg");
    analysis("100", "0001", 0, 0, 0, "A");
    analysis("100", "0001", 0, 0, 0, "B");
    analysis("200", "0001", 0, 0, 0, "C");
    analysis("100", "0001", 0, 0, 0, "D");
    frmBgranalyse* s = open();
    EXPECT_EQ(listed(s), (QStringList{"100/0001", "200/0001", "100/0001"}));
}

// The user's own first readings come in the list's one read and are passed by there: a row of
// them between two rows of one admission does not part them, a patient with two of them counts
// once, a row nobody has read (code NULL) is listed; no second statement counts them.
TEST_P(BgrWorkList, OwnFirstReadingsAreCountedFromTheListsOneRead)
{
    for (const char* p : {"100", "200", "300", "400"}) patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p));
    analysis("100", "0001", 0, 0, 0, "A");
    analysis("200", "0001", 12, 0, 0, "B");  // this user's own
    analysis("100", "0001", 7, 0, 0, "C");
    analysis("200", "0002", 12, 0, 0, "D");  // her second admission, own again
    analysis("300", "0001", 12, 0, 0, "E");  // own
    analysis("400", "0001", 0, 0, 0, "F");
    db().execute(QStringLiteral("UPDATE patbgr_a SET code1 = NULL WHERE pnr = '400'"));
    static int reads = 0, counts = 0;
    reads = counts = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        reads += sql.contains(QStringLiteral("FROM patbgr_a, patstamm"));
        counts += sql.contains(QStringLiteral("COUNT(DISTINCT patbgr_a.pnr)"));
    });
    frmBgranalyse* s = open();
    db::setStatementWatcher(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(listed(s), (QStringList{"100/0001", "400/0001"}));
    EXPECT_EQ(s->gridPatienten->caption(),
              QStringLiteral("Offene Blutgruppenbestimmung – 2 Patienten warten auf die zweite Ablesung einer anderen Person"));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(counts, 0);
}

TEST_P(BgrWorkList, AnEmptyListShowsTheGridAndADisabledButton)
{
    frmBgranalyse* s = open();
    EXPECT_EQ(s->gridPatienten->rowCount(), 0);
    EXPECT_TRUE(s->gridPatienten->visibleFlag());
    EXPECT_FALSE(s->gridPatienten->isHidden());
    EXPECT_FALSE(s->pbErgeberf->isHidden());
    EXPECT_FALSE(s->pbErgeberf->isEnabled());
    EXPECT_TRUE(s->Cmd_Analyse_Retour->isHidden());
}

// The composed result stands where it stood when "Kell negativ" comes behind it: its first
// painted column does not move.
TEST_P(BgrWorkList, TheResultDoesNotMoveWhenItsKellPartComes)
{
    frmBgranalyse* s = open();
    const auto firstInk = [&](const QString& text) {
        s->L_erg->setText(text);
        const QImage img = s->L_erg->grab().toImage();
        const QRgb background = img.pixel(0, 0);
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (img.pixel(x, y) != background) return x;
        return -1;
    };
    const int alone = firstInk(QStringLiteral("A +CcD.ee"));
    ASSERT_GE(alone, 0);
    EXPECT_EQ(firstInk(QStringLiteral("A +CcD.ee    Kell negativ")), alone);
}

// A reset shows the list in its final form at once: no step waits on a timer above 0 ms, and no
// button moves when the rejection comes or goes with the rows.
TEST_P(BgrWorkList, AResetShowsTheFinalListAtOnceAndNoButtonMoves)
{
    settings::setInteger(QStringLiteral("ASTM"), 1);
    patient("100", "Adam");
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    ASSERT_EQ(listed(s), QStringList{"100/0001"});
    QApplication::processEvents();
    const int checkAt = s->pbCheckASTM->x(), resultAt = s->pbErgeberf->x();
    ASSERT_FALSE(s->pbCheckASTM->isHidden());
    const auto settled = [&](const char* when) {
        for (int n = 1; n <= 5; ++n)
            EXPECT_FALSE(s->timer(n)->isActive() && s->timer(n)->interval() > 0) << when << ": Timer" << n;
        QApplication::processEvents();
        EXPECT_EQ(s->pbCheckASTM->x(), checkAt) << when;
        EXPECT_EQ(s->pbErgeberf->x(), resultAt) << when;
        EXPECT_FALSE(s->gridPatienten->isHidden()) << when;
        EXPECT_FALSE(s->pbErgeberf->isHidden()) << when;
    };
    s->all_reset();
    settled("with a row");
    EXPECT_FALSE(s->Cmd_Analyse_Retour->isHidden());
    db().execute(QStringLiteral("DELETE FROM patbgr_a"));
    s->all_reset();
    settled("empty");
    EXPECT_TRUE(s->Cmd_Analyse_Retour->isHidden());
    EXPECT_FALSE(s->pbErgeberf->isEnabled());
    fire(s, 1);
    settled("after the list's timer");
    EXPECT_TRUE(s->Cmd_Analyse_Retour->isHidden());
}

TEST_P(BgrWorkList, AnActivationKeepsSeveralMarksAndRefillsForOne)
{
    for (const char* p : {"100", "200", "300"}) {
        patient(QString::fromLatin1(p), QStringLiteral("N") + QString::fromLatin1(p));
        analysis(QString::fromLatin1(p), QStringLiteral("0001"), 0, 0, 0, QString::fromLatin1(p));
    }
    frmBgranalyse* s = open();
    mark(s, {0, 2});
    s->pbErgeberf_Click();
    EXPECT_EQ(s->stPatNr->text(), QStringLiteral("100"));
    s->Form_Activate();
    ASSERT_TRUE(fire(s, 4));
    EXPECT_EQ(s->gridPatienten->selectedCount(), 2);  // kept: one marked patient still waits

    s->naechste_eintragung();
    EXPECT_EQ(s->stPatNr->text(), QStringLiteral("300"));
    s->Form_Activate();
    ASSERT_TRUE(fire(s, 4));
    EXPECT_EQ(s->gridPatienten->selectedCount(), 0);  // the last one: the list is read anew
    EXPECT_EQ(s->gridPatienten->rowCount(), 3);
}

TEST_P(BgrWorkList, HeadingClickPrintsTheShownRowsAfterAsking)
{
    patient("100", "Adam");
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    platform::script::clearShown();
    platform::script::answer(platform::vbNo);
    test::userClickHeader(*s->gridPatienten, 2);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"));
    EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbYesNo);
    EXPECT_EQ(s->gridPatienten->rowCount(), 1);
}

TEST_P(BgrWorkList, SteppingLoadsTheMarkedPatientsInOrderAndSkipsNamelessRows)
{
    patient("100", "Adam");
    patient("200", QString());
    patient("300", "Cron");
    patient("400", "Dorn");
    for (const char* p : {"100", "200", "300", "400"}) analysis(QString::fromLatin1(p), QStringLiteral("0001"), 0, 0, 0, QString::fromLatin1(p));
    frmBgranalyse* s = open();
    ASSERT_EQ(s->gridPatienten->rowCount(), 4);
    mark(s, {3, 1, 2});  // the order of marking: Dorn, the nameless one, Cron

    s->pbErgeberf_Click();
    EXPECT_EQ(page(s), QStringLiteral("entry"));
    EXPECT_EQ(s->stPatNr->text(), QStringLiteral("400"));
    EXPECT_EQ(s->stNachname->text(), QStringLiteral("Dorn"));
    s->naechste_eintragung();
    EXPECT_EQ(s->stPatNr->text(), QStringLiteral("300"));  // the nameless one skipped
    EXPECT_EQ(s->iMarkIndex, 2);
    s->naechste_eintragung();
    EXPECT_EQ(page(s), QStringLiteral("list"));
    EXPECT_EQ(s->gridPatienten->selectedCount(), 0);
    EXPECT_EQ(s->LStatus->text(), QStringLiteral("Reset Variable"));
    EXPECT_FALSE(s->pbErgeberf->isEnabled());
}

TEST_P(BgrWorkList, StartingWithoutMarksWarns)
{
    patient("100", "Adam");
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open();
    platform::script::clearShown();
    test::userDoubleClickRow(*s->gridPatienten, 0);  // marks the row and starts
    EXPECT_EQ(page(s), QStringLiteral("entry"));
    s->pbBGRAbbrechen->click();
    EXPECT_EQ(page(s), QStringLiteral("list"));
    EXPECT_EQ(s->gridPatienten->selectedCount(), 0);
    EXPECT_FALSE(s->pbErgeberf->isEnabled());
    EXPECT_FALSE(s->timer(3)->isActive());  // the list stands in its final form at once
    EXPECT_FALSE(s->Cmd_Analyse_Retour->isHidden());
    test::userClickRow(*s->gridPatienten, 0);
    EXPECT_TRUE(s->pbErgeberf->isEnabled());
    EXPECT_TRUE(s->Cmd_Analyse_Retour->isEnabled());
    s->gridPatienten->clearSelection();
    s->pbErgeberf_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Es sind keine Patienten zur Blutgruppenuntersuchung markiert!"});
    EXPECT_EQ(page(s), QStringLiteral("list"));
}

TEST_P(BgrWorkList, RhFormulaModeNeedsTheStoredBloodGroup)
{
    patient("600", "Falk", QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("A+"));
    patient("700", "Gast");
    analysis("600", "0002", -9999, -9999, 0, "F", QStringLiteral("A +"), QStringLiteral("RH"));
    analysis("700", "0002", -9999, -9999, 0, "G", QStringLiteral("B -"), QStringLiteral("RH"));
    frmBgranalyse* s = open("rhesus");
    ASSERT_EQ(listed(s), (QStringList{"600/0002", "700/0002"}));
    platform::script::clearShown();
    mark(s, {1});
    s->pbErgeberf_Click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().at(0).prompt, QStringLiteral("Kann kompl. BGR von Patienten nicht lesen !!"));
    EXPECT_EQ(platform::script::shown().at(0).title, QStringLiteral("RH-Formel"));
    EXPECT_EQ(page(s), QStringLiteral("list"));

    s->gridPatienten->clearSelection();
    mark(s, {0});
    s->pbErgeberf_Click();
    EXPECT_EQ(page(s), QStringLiteral("entry"));
    EXPECT_EQ(s->sPatBgrRhFormel, QStringLiteral("A+"));
    // The request row's blood group on the Rh-formula entry.
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A +"));
    EXPECT_EQ(s->vlxBlutgruppePlus1->value(), QStringLiteral("A"));
    EXPECT_EQ(s->vlxRhplus1->value(), QStringLiteral("+"));
    EXPECT_EQ(s->vlxRhD_1_m1->value(), QStringLiteral("D."));
    EXPECT_TRUE(s->frBlutgruppe->isHidden());
    EXPECT_TRUE(s->frDetail->isHidden());
    EXPECT_TRUE(s->FrAK->isHidden());
}

TEST_P(BgrWorkList, ClosingRestoresTheMenuItemsAndTheNextOpeningStartsFresh)
{
    patient("100", "Adam");
    analysis("100", "0001", 0, 0, 0, "A");
    frmBgranalyse* s = open("BGR");
    mark(s, {0});
    s->pbErgeberf_Click();
    ASSERT_EQ(bgrAnalysisScreen(), s);
    qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(screens::instance(QStringLiteral("frmBgranalyse")), nullptr);
    EXPECT_EQ(bgrAnalysisScreen(), nullptr);
    EXPECT_TRUE(item("BGR")->isEnabled());
    EXPECT_FALSE(item("rhesus")->isEnabled());  // RHFORMEL 0

    s = open("BGR");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(page(s), QStringLiteral("list"));
    EXPECT_EQ(s->iMarkIndex, 0);
    EXPECT_TRUE(s->stPatNr->text().isEmpty());
}

TEST_P(BgrWorkList, WithRhFormelTheRhesusItemComesBackToo)
{
    setSetting(QStringLiteral("RHFORMEL"), 1);
    frmBgranalyse* s = open("rhesus");
    qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
    EXPECT_TRUE(item("BGR")->isEnabled());
    EXPECT_TRUE(item("rhesus")->isEnabled());
}

HEMORA_DB_TEST_SUITE(BgrWorkList);

}  // namespace
}  // namespace hemora::test
