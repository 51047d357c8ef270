// The crossmatch finding duplicate "Kreuztest - Duplikat": the unit found crossmatched in the stock
// or closed in the history and its finding printed again for the patient that row names; the
// messages of units not crossmatched or not found; the window's menu item.
#include "units/CrossmatchFixture.h"

#include "reports/FieldRecorder.h"
#include "reports/ReportsSchema.h"
#include "units/UnitsTables.h"
#include "units/frmKrtst_documents.h"
#include "units/frmKtrstDup.h"
#include "data/Module5.h"
#include "data/Module9.h"

#include <QComboBox>

namespace hemora::test {
namespace {

// Both texts are compared in full with the prompts shown. One click can raise both in this order:
// a unit found in the stock with an unsuitable status gives the status message first and then the
// not-found one.
const QString kNotCrossmatched = QStringLiteral("Konservennummer gefunden aber Konservenstatus entspricht nicht einer Kreuztestuntersuchung");
const QString kNotFound = QStringLiteral("Konservennummer nicht gefunden");

// Builds on the crossmatch fixture: the report and units tables join its catalog, and a recorder
// stands in for the printer system, so a print ends as a recorded job with its formula values.
// Each test seeds units, opens the window through its menu item, presses the print button and
// compares prompts and recorded jobs. Printer system and report path are global state, set in
// SetUp and taken back in TearDown.
struct CrossmatchDuplicate : CrossmatchTest {
    void addTables(schema::Catalog& c) override
    {
        CrossmatchTest::addTables(c);
        schema::addReportTables(c);
        schema::addUnitsTables(c);
    }
    void SetUp() override
    {
        CrossmatchTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so without this return the
        // seeding below would still run for a skipped test.
        if (IsSkipped()) return;
        gReportPath = QStringLiteral(HEMORA_TEMPLATE_DIR) + QLatin1Char('/');
        recorder_ = std::make_shared<Recorder>(labelPrinters());
        reports::setPrinterSystem(recorder_);
        // The positions run against the order of insertion, EK at 2 and TK at 1, so a product list
        // that ignored pos would show up as EK before TK.
        product("EK", -1, -1, 2);
        product("TK", -1, -1, 1);
        product("FFP", -1, 0, 3);   // needs no crossmatch
        product("EKALT", 0, -1, 4); // no longer in use
        row("patstamm", {"pnr", "Name", "Vorname", "Gdat", "Bgr", "Geschlecht", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("Huber"), QStringLiteral("Eva"), QStringLiteral("14.07.1980"), QStringLiteral("A +"),
             QStringLiteral("W"), -1});
        // The item starts shown and enabled, so finding it disabled after the opening proves that
        // the window did it.
        menus::show(dupItem(), true);
        dupItem()->setEnabled(true);
    }
    void TearDown() override
    {
        // A test may have closed the window itself, so there may be none. When it sits in an MDI
        // subwindow, that frame is closed rather than the inner widget. This comes before the
        // printer system and the report path are withdrawn, so no open window outlives them.
        if (QWidget* s = screens::instance(QString::fromLatin1(frmKtrstDup::Name))) {
            if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
            else s->close();
        }
        reports::setPrinterSystem(nullptr);
        gReportPath.clear();
        CrossmatchTest::TearDown();
    }
    // The flags follow the database's convention of -1 for yes and 0 for no; krTest says whether
    // the product needs a crossmatch, and pos is its place in the list.
    void product(const char* code, int aktiv, int krTest, int pos)
    {
        row("blutart", {"blutart", "aktiv", "Kr_test", "pos"}, {QString::fromLatin1(code), aktiv, krTest, pos});
    }
    // A unit in the stock or the history with the patient it was crossmatched for.
    void unitIn(const char* table, const QString& knr, const QVariant& stat, const char* bart = "EK")
    {
        // The key joins table name and unit number, so one number can stand in both tables: R1
        // becomes blutban1R1 in the stock and ban1oldR1 in the history. The result row below uses
        // the same key and so stays distinct as well.
        row(table, {"INTB1OLD", "KNR", "bart", "stat", "Pnr", "AUFNAHME", "BGR", "abldat", "AKTIV"},
            {QString::fromLatin1(table) + knr, knr, QString::fromLatin1(bart), stat, QStringLiteral("P1"), QStringLiteral("0001"),
             QStringLiteral("A +"), QStringLiteral("2026.04.20"), -1});
        // The crossmatch result the finding is rebuilt from.
        row("kr_anal", {"intkranal", "pnr", "aufnahme", "knr", "bart", "kr_ok", "anadatum", "aktiv"},
            {QString::fromLatin1(table) + knr, QStringLiteral("P1"), QStringLiteral("0001"), knr, QString::fromLatin1(bart),
             QStringLiteral("JA"), QStringLiteral("2026.03.30"), -1});
    }
    QAction* dupItem() { return menus::item(QStringLiteral("KonsDupl"), main_); }
    // Opens by way of the menu item, so its handler is tested too. The result is null when no such
    // window came up, which callers must check before using it.
    frmKtrstDup* openDup()
    {
        dupItem()->trigger();
        return dynamic_cast<frmKtrstDup*>(screens::instance(QString::fromLatin1(frmKtrstDup::Name)));
    }
    // Gives one "document|unit|patient" text for each job. Jobs and filled reports are matched by
    // index, so a test that prints repeatedly has to empty both lists together.
    QStringList printed() const
    {
        QStringList out;
        for (int i = 0; i < recorder_->jobs().size(); ++i) {
            const auto& f = recorder_->filled.at(i).formulas;
            out << recorder_->jobs().at(i).document + QLatin1Char('|') + f.value(QStringLiteral("BKnr")) + QLatin1Char('|') +
                       f.value(QStringLiteral("BPnr"));
        }
        return out;
    }
    // The recording printers, with a look at the window while a print goes out.
    struct Recorder : FieldRecorder {
        using FieldRecorder::FieldRecorder;
        // The hook runs before the job is recorded and while the button's click is still being
        // handled. That is the one moment to read the search label, which is hidden again once the
        // click returns.
        void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
        {
            if (onPrint) onPrint();
            FieldRecorder::print(released, report, printer, paperSource, copies);
        }
        // Empty means no hook. One that captures a test's locals must be removed before they go
        // out of scope.
        std::function<void()> onPrint;
    };
    QString dbValue(const char* sql)
    {
        const db::Recordset rs = db().query(QString::fromLatin1(sql));
        return rs.isEOF() ? QStringLiteral("<none>") : vb::trim(rs.field(0).toString());
    }
    std::shared_ptr<Recorder> recorder_;
};

TEST_P(CrossmatchDuplicate, FindsTheUnitAndPrintsItsFindingAgain)
{
    unitIn("blutban1", QStringLiteral("R1"), QStringLiteral("RES"));
    // This history row could be printed on its own, as V1 below shows. If the search went on past
    // the reserved stock row, R1 would yield a finding and its case would fail.
    unitIn("ban1old", QStringLiteral("R1"), QStringLiteral("VER"));
    unitIn("blutban1", QStringLiteral("F1"), QString(""));
    unitIn("blutban1", QStringLiteral("B1"), QStringLiteral("BER"));
    unitIn("blutban1", QStringLiteral("A1"), QStringLiteral("AUS"));
    unitIn("ban1old", QStringLiteral("V1"), QStringLiteral("VER"));
    unitIn("blutban1", QStringLiteral("T1"), QStringLiteral("BER"), "TK");

    frmKtrstDup* s = openDup();
    ASSERT_TRUE(s);
    EXPECT_FALSE(dupItem()->isEnabled());
    EXPECT_EQ(s->windowTitle(), QStringLiteral("Kreuztest - Duplikat"));
    EXPECT_TRUE(s->LStatus->isHidden());
    // The products that need a crossmatch and are in use, in their order; the first chosen.
    QStringList products;
    for (int i = 0; i < s->CoBart->count(); ++i) products << s->CoBart->itemText(i);
    EXPECT_EQ(products, (QStringList{QStringLiteral("TK"), QStringLiteral("EK")}));
    EXPECT_EQ(s->CoBart->currentText(), QStringLiteral("TK"));
    // Index 1 is EK by the order just checked. It stays chosen for all the cases, which is why T1,
    // stored as TK, counts as not found.
    s->CoBart->setCurrentIndex(1);

    struct Case {
        const char* knr;
        QStringList messages;
        bool printed;
    } cases[] = {
        {"R1", {kNotCrossmatched, kNotFound}, false},  // reserved only: the history is not searched
        {"F1", {kNotCrossmatched, kNotFound}, false},  // free
        {"B1", {}, true},                             // ready for issue
        {"A1", {}, true},                             // issued
        {"V1", {}, true},                             // transfused: from the history row
        {"T1", {kNotFound}, false},                   // entered under the wrong product
        {"X9", {kNotFound}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knr);
        // Jobs, filled reports and prompts all accumulate, so each case starts with them emptied;
        // otherwise a print or message of the case before would be counted again.
        recorder_->clear();
        recorder_->filled.clear();
        platform::script::clearShown();
        s->Text1->setText(QString::fromLatin1(c.knr));
        s->CBefDru->click();
        EXPECT_EQ(platform::script::shownPrompts(), c.messages);
        for (const platform::ShownDialog& d : platform::script::shown()) EXPECT_EQ(d.buttons, platform::vbOKOnly);
        EXPECT_EQ(printed(), c.printed ? QStringList{QStringLiteral("KONSBEF.rpt|") + QString::fromLatin1(c.knr) + QStringLiteral("|P1")}
                                       : QStringList());
        // The number field empties only after a print; after a message it keeps what was entered.
        // The product stays chosen either way.
        EXPECT_EQ(s->Text1->text(), c.printed ? QString() : QString::fromLatin1(c.knr));
        EXPECT_EQ(s->CoBart->currentText(), QStringLiteral("EK"));
        EXPECT_TRUE(s->CBefDru->isEnabled());
        EXPECT_TRUE(s->LStatus->isHidden());
        EXPECT_FALSE(s->Frame1->isHidden());
    }

    // Closing gives the menu item back; a second opening reads the products anew.
    row("blutart", {"blutart", "aktiv", "Kr_test", "pos"}, {QStringLiteral("AAA"), -1, -1, 0});
    qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
    // Deferred deletions wait for an event loop, which does not run here. Delivering them by hand
    // completes the closing before the item is checked and the window opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dupItem()->isEnabled());
    s = openDup();
    ASSERT_TRUE(s);
    // AAA at position 0 comes before TK at 1 and EK at 2, while FFP and EKALT stay out, which
    // makes three.
    EXPECT_EQ(s->CoBart->count(), 3);
    EXPECT_EQ(s->CoBart->currentText(), QStringLiteral("AAA"));
}

// A five-character number gets the check's warning on leaving the field, and the print still runs.
TEST_P(CrossmatchDuplicate, TheNumberChecksWarningDoesNotBlockThePrint)
{
    // Stored as TK because that is the product chosen when the window opens, and this test does
    // not change it.
    unitIn("blutban1", QStringLiteral("K1234"), QStringLiteral("BER"), "TK");
    frmKtrstDup* s = openDup();
    ASSERT_TRUE(s);
    s->Text1->setText(QStringLiteral("K1234"));
    // Setting the text moves no focus, so the handler is called directly.
    s->Text1_LostFocus();
    ASSERT_EQ(platform::script::shownPrompts().size(), 1);
    EXPECT_TRUE(platform::script::shownPrompts().first().startsWith(QStringLiteral("Sie haben eine falsche oder keine Konservennummer")));
    EXPECT_EQ(s->Text1->text(), QStringLiteral("K1234"));
    s->CBefDru->click();
    EXPECT_EQ(printed(), QStringList{QStringLiteral("KONSBEF.rpt|K1234|P1")});
}

// A unit crossmatched "JA" on the crossmatch screen: its duplicate printed from the stock row, and
// once transfused and closed, from the history row while the window says where it searches.
TEST_P(CrossmatchDuplicate, UnitJourneyFromTheCrossmatchToTheHistory)
{
    // The crossmatch screen's own documents are the report module's: only the duplicate prints here.
    resetKrtstDocuments();
    krtstDocuments().kt_einzelbef_druck = [](const hemora::Released&, const QStringList&, const QStringList&, db::Database&) {};
    krtstDocuments().kt_sammel_bef = [](const QString&, const QString&, const QString&, db::Database&) {};
    krtstDocuments().kreuz_dru = [](db::Database&, const QString&) {};
    // Kept to be put back at the end, because the service tables are shared beyond this test.
    const auto savedNote = Module9::statusServices().konsbegleitschein_bar;
    Module9::statusServices().konsbegleitschein_bar = [](const QString&, const QString&, const QString&, const QString&, const QString&,
                                                         short, db::Database&) {};
    const auto savedService = Module5::services().Write_Leistung;
    Module5::services().Write_Leistung = [](const QString&, const QString&, const QString&, long, db::Database&) {};
    settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 0);
    row("patdat", {"intPd", "pnr", "Aufnahme", "kisnr", "akut", "aktiv"}, {QStringLiteral("P11"), QStringLiteral("P1"), QStringLiteral("1"),
                                                                          QStringLiteral("FALL1"), 0, -1});
    row("pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "Wannein", "aktiv"},
        {QStringLiteral("P11"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("ST1"), QStringLiteral("2026.03.0108:00:00"), -1});
    row("patkr_a", {"pnr", "Aufnahme", "Kanz", "BART", "K_rest", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("1"), 1, QStringLiteral("EK"), 0, -1});
    // The unit starts as RES, a status that prints no duplicate. Unlike unitIn, no kr_anal row is
    // seeded: the result has to come from the crossmatch screen itself.
    row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "abldat", "stat", "AKTIV", "bart", "druck"},
        {QStringLiteral("EKK00001"), QStringLiteral("K00001"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("A +"),
         QStringLiteral("2026.04.20"), QStringLiteral("RES"), -1, QStringLiteral("EK"), -1});
    reserved(QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("K00001"));
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "aktiv"},
        {QStringLiteral("P11K00001"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("K00001"), QStringLiteral("EK"),
         QStringLiteral("01.04.2026"), QStringLiteral("2026.04.01"), -1});

    frmKrtst* k = open();
    // The presses follow the screen's own order: mark the row, start the entry, choose the
    // verdict, go on to the verdict panel, commit. The commit takes the unit from RES to BER.
    mark(k, {0});
    k->Command3->click();
    k->CommandButton1->click();  // "JA" chosen
    k->Command1->click();
    k->Command8->click();
    closeScreen(k);
    ASSERT_EQ(dbValue("SELECT stat FROM blutban1 WHERE KNR = 'K00001' AND AKTIV = -1"), "BER");

    frmKtrstDup* s = openDup();
    ASSERT_TRUE(s);
    s->CoBart->setCurrentText(QStringLiteral("EK"));
    // Collects across both prints, one label text for each, and is compared only at the end.
    QStringList searching;
    recorder_->onPrint = [&] { searching << s->LStatus->text(); };
    const auto print = [&] {
        recorder_->clear();
        recorder_->filled.clear();
        platform::script::clearShown();
        s->Text1->setText(QStringLiteral("K00001"));
        s->CBefDru->click();
        EXPECT_TRUE(platform::script::shownPrompts().isEmpty()) << platform::script::shownPrompts().join(u'|').toStdString();
        EXPECT_EQ(recorder_->jobs().size(), 1);
        // A failed EXPECT does not stop the lambda, and ASSERT cannot be used where a value is
        // returned, so an empty list is caught here before first() is called on it.
        if (recorder_->filled.isEmpty()) return QString();
        const auto& f = recorder_->filled.first().formulas;
        return QStringList{recorder_->jobs().first().document, f.value(QStringLiteral("BKnr")), f.value(QStringLiteral("BPnr")),
                           f.value(QStringLiteral("BAufnahme")), f.value(QStringLiteral("BAblDat")), f.value(QStringLiteral("BBgr")),
                           f.value(QStringLiteral("PatName"))}
            .join(QLatin1Char('|'));
    };
    // The expiry stored as 2026.04.20 is printed as 20.04.2026; the admission and patient name
    // come from the rows seeded above.
    EXPECT_EQ(print(), QStringLiteral("KONSBEF.rpt|K00001|P1|1|20.04.2026|A +|Huber"));

    // Transfused, then closed by the archiving sweep, which moves the ended unit into the history.
    db().execute(QStringLiteral("UPDATE blutban1 SET stat = 'VER' WHERE KNR = 'K00001'"));
    const QString savedLog = gLogKonserven;
    gLogKonserven = QStringLiteral("KONSERVEN.LOG");  // the sweep logs each unit it moves
    Module9::edit_blutban1_to_ban1old(db());
    gLogKonserven = savedLog;
    // With the stock row gone, the second print can only come from the history.
    ASSERT_EQ(dbValue("SELECT COUNT(*) FROM blutban1 WHERE KNR = 'K00001'"), "0");
    ASSERT_EQ(dbValue("SELECT stat FROM ban1old WHERE KNR = 'K00001' AND AKTIV = -1"), "VER");
    // The same text as before the move: the finding does not depend on which table holds the unit.
    EXPECT_EQ(print(), QStringLiteral("KONSBEF.rpt|K00001|P1|1|20.04.2026|A +|Huber"));
    EXPECT_EQ(searching, (QStringList{QStringLiteral("Suche in der Blutbank"), QStringLiteral("Suche in den verabreichten Bluten")}));
    EXPECT_TRUE(s->LStatus->isHidden());

    // The hook refers to locals of this test, so it goes before they do; the recorder lives on
    // into TearDown.
    recorder_->onPrint = nullptr;
    Module9::statusServices().konsbegleitschein_bar = savedNote;
    Module5::services().Write_Leistung = savedService;
    resetKrtstDocuments();
}

HEMORA_DB_TEST_SUITE(CrossmatchDuplicate);

}  // namespace
}  // namespace hemora::test
