// Fixture of the Coombs screen suites: the serology, archive and work-list view tables, one extra
// test's request table with its view, the main window with the Coombs menu items, the findings
// prints recorded, and helpers to put requests in, open the screen in a mode and walk its pages.
#pragma once
#include "app/Screens.h"
#include "archive/ArchiveTables.h"
#include "archive/exchange/Korvadoc.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/FindingsState.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/mod_extratests.h"
#include "serology/ReactionEntry.h"
#include "serology/SerologyFixture.h"
#include "serology/SerologySchema.h"
#include "serology/coombs/CoombsViews.h"
#include "serology/coombs/frmCoomb.h"
#include "serology/frmAkScree.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

namespace hemora::test {

// A site's own extra-test table: the columns of the Coombs-type result tables.
inline schema::Table extraTestTable(const char* name)
{
    schema::Table t;
    t.name = QString::fromLatin1(name);
    // A row counts as open while erg is NULL, and request() fills only the first five of these
    // columns, so a column added for the result part stays NULL in rows put in through that
    // helper.
    t.columns = {schema::text("INTDC", 60), schema::text("pnr", 20), schema::text("Aufnahme", 10), schema::col("aktiv", schema::Type::Short),
                 schema::text("erg", 50), schema::text("Wannein", 18), schema::col("Werein", schema::Type::Short),
                 schema::text("rhform", 20)};
    return t;
}

// Each test gets its own main window and recorders. SetUp puts recording lambdas over the print
// and booking hooks, so a test drives frmCoomb and then compares the strings in printed and
// booked. The extra-test definitions are global arrays; setExtraTests() fills them and TearDown
// empties them for the next test.
class CoombTest : public SerologyTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        schema::addSerologyTables(c);
        schema::addArchiveTables(c);
        schema::addCoombsViews(c);
        c.add(extraTestTable("ET_KAELTE"));
        // The view selects from ET_KAELTE, so its table goes into the catalog first.
        c.addView(schema::View{QStringLiteral("offene_ET_KAELTE"), schema::openRequestsView(QStringLiteral("ET_KAELTE")), true});
    }
    void SetUp() override
    {
        SerologyTest::SetUp();
        // A skipped test leaves main null, which is why TearDown checks it before closing the
        // screen and deleting the window.
        if (IsSkipped()) return;
        gWorkstation = QStringLiteral("WS1");
        gBefundValidateOnPrint = -1;
        // The copy has to be taken before the next assignment, or TearDown would put the recorder
        // back instead of the former hook.
        savedPrints_ = serology::screeningPrints();
        // Patient 4711, admission 2 and mode 1 are recorded as "bgrbef 4711/2 1".
        serology::screeningPrints().bgrbef_dru = [this](const QString& pnr, const QString& auf, short mode, db::Database&) {
            printed << QStringLiteral("bgrbef %1/%2 %3").arg(pnr, auf).arg(mode);
        };
        registerScreens();
        modLindgau4dll::installArchiveServices();
        // Set after the two wiring calls above, so that a hook installed by them cannot take the
        // recorder's place. An entry reads patient/admission, service key and count, for example
        // "4711/2 K1 3".
        Module5::services().Write_Leistung = [this](const QString& pnr, const QString& auf, const QString& k, long n, db::Database&) {
            booked << QStringLiteral("%1/%2 %3 %4").arg(pnr, auf, k).arg(n);
        };
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        for (const char* n : {"dcoombs", "mcoombs", "mnuICTSGP", "IGG_SUB", "DW_SUCHE", "DW_BEST"}) {
            menus::show(item(n), true);
            item(n)->setEnabled(true);
        }
    }
    void TearDown() override
    {
        if (main) {
            // The screen is closed while its main window still exists. Inside an MDI subwindow the
            // subwindow is closed, as closing by hand would do; otherwise the screen itself is.
            if (QWidget* s = screens::instance(QStringLiteral("frmCoomb"))) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                else s->close();
            }
            delete main;
        }
        menus::resetMenuService();
        serology::screeningPrints() = savedPrints_;
        // The window is already deleted here and main still holds its old address. The empty list
        // keeps the loop that reads main from running, so only pass an empty list at this point.
        setExtraTests({});
        // SetUp does not set this one; clearing it keeps a doctor code set by one test out of the
        // next.
        gUserArztCode.clear();
        gWorkstation.clear();
        gBefundValidateOnPrint = -1;
        SerologyTest::TearDown();
    }

    // extra() fills this by position, so the order of the fields must match its brace list.
    struct ExtraTest {
        QString bez, tabelle, modus, d1bez, d2bez, bereich, leistung;
        short befunddruck;
    };
    static ExtraTest extra(const QString& bez, const QString& tabelle, const QString& modus, const QString& d1bez = {},
                           const QString& d2bez = {}, const QString& bereich = {}, const QString& leistung = {}, short befunddruck = 0)
    {
        return ExtraTest{bez, tabelle, modus, d1bez, d2bez, bereich, leistung, befunddruck};
    }
    // The loaded extra-test definitions; each gets its menu item's caption, shown and enabled.
    void setExtraTests(const QList<ExtraTest>& tests)
    {
        // Count and all slots are reset first, so a call replaces the earlier definitions instead
        // of adding to them.
        gExtraTestCount = 0;
        for (size_t i = 0; i < gExtraTestBez.size(); ++i) {
            for (auto* t : {&gExtraTestBez, &gExtraTestModus, &gExtraTestBereichRohdata, &gExtraTestTabelle, &gExtraTestD1Bez,
                            &gExtraTestD2Bez, &gExtraTestBezLeistung})
                (*t)[i].clear();
            gExtraTestBefunddruck[i] = 0;
            gExtraTestAktiv[i] = 0;
        }
        for (const ExtraTest& t : tests) {
            // The old count is the slot: two tests land in slots 0 and 1 and leave the count at 2.
            // The list must fit into the arrays.
            const int i = gExtraTestCount++;
            gExtraTestBez[i] = t.bez;
            gExtraTestTabelle[i] = t.tabelle;
            gExtraTestModus[i] = t.modus;
            gExtraTestD1Bez[i] = t.d1bez;
            gExtraTestD2Bez[i] = t.d2bez;
            gExtraTestBereichRohdata[i] = t.bereich;
            gExtraTestBezLeistung[i] = t.leistung;
            gExtraTestBefunddruck[i] = t.befunddruck;
            gExtraTestAktiv[i] = -1;
            // Only slots 0 to 2 get a menu item here; a fourth test is loaded without one. Before
            // SetUp has made the window, just the arrays are filled.
            if (main && i < 3) {
                QAction* a = item(QStringLiteral("mnuExtratest_%1").arg(i));
                a->setText(t.bez);
                menus::show(a, true);
                a->setEnabled(true);
            }
        }
    }

    QAction* item(const QString& name) { return menus::item(name, main); }
    QAction* item(const char* name) { return item(QString::fromLatin1(name)); }
    static frmCoomb* screen() { return qobject_cast<frmCoomb*>(screens::instance(QStringLiteral("frmCoomb"))); }
    // The menu command of the item (enabled first: a command disables its own item while the
    // screen is open, and the tests switch modes freely).
    void command(const char* menuItem)
    {
        item(menuItem)->setEnabled(true);
        item(menuItem)->trigger();
    }
    // Opens the screen from the menu item and lets its first tick fill the work list.
    frmCoomb* open(const char* menuItem)
    {
        item(menuItem)->trigger();
        frmCoomb* s = screen();
        // The tick is called directly, so the list is filled on return without waiting for the
        // timer. command() leaves this step out.
        if (s) s->Timer1_Timer();
        return s;
    }
    static void closeScreen(frmCoomb* s)
    {
        // Needs a screen that sits in an MDI subwindow; there is no fallback as in TearDown.
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::processEvents();
    }
    void patient(const QString& pnr, const QString& name, const QVariant& bgr = QStringLiteral("A +ccddee-"), int aktiv = -1)
    {
        // The key is the patient number plus "M", so a second row for the same patient, such as an
        // inactive one, gets the same key.
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Geschlecht", "Bgr", "aktiv"},
            {pnr + QStringLiteral("M"), pnr, name, QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("1960.02.01"),
             QStringLiteral("W"), bgr, aktiv});
    }
    // A request row as the request writer files it; erg as given (NULL for an open request).
    void request(const char* table, const QString& pnr, const QString& auf, const QVariant& erg = QVariant(), int aktiv = -1,
                 const QString& key = QString())
    {
        // Without a key, 4711, 2 and ET_KAELTE give "47112ET_KAELTE". Pass a key of your own for a
        // second request of the same admission in the same table.
        row(table, {"INTDC", "pnr", "Aufnahme", "aktiv", "erg"},
            {key.isEmpty() ? pnr + auf + QString::fromLatin1(table) : key, pnr, auf, aktiv, erg});
    }
    void admission(const QString& pnr, const QString& auf, const QString& kisnr = QStringLiteral("KH000001    00000001"))
    {
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + auf, pnr, auf, kisnr, -1});
    }
    static QStringList listed(frmCoomb* s)
    {
        QStringList out;
        for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r) out << s->SSDataGrid1->cell(r, 0) + QLatin1Char('/') + s->SSDataGrid1->cell(r, 1);
        return out;
    }
    static int rowOf(frmCoomb* s, const QString& pnr, const QString& auf = QString())
    {
        // An empty admission matches the patient's first listed row, whichever admission it has.
        for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
            if (s->SSDataGrid1->cell(r, 0) == pnr && (auf.isEmpty() || s->SSDataGrid1->cell(r, 1) == auf)) return r;
        return -1;
    }
    // Marks the listed requests (patient or "patient/admission"), in this order, and opens them.
    static void openRequests(frmCoomb* s, const QStringList& keys)
    {
        s->SSDataGrid1->clearSelection();
        // "4711/2" splits into patient and admission; a bare "4711" gives an empty admission and
        // so the patient's first row. Every key must be listed, because the row goes to bookmark()
        // as it is.
        for (const QString& k : keys)
            s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(rowOf(s, k.section(QLatin1Char('/'), 0, 0), k.section(QLatin1Char('/'), 1, 1))));
        s->Command2_Click();
    }
    static QString page(frmCoomb* s)
    {
        // isHidden() looks at the panel's own state, so the answer does not depend on whether the
        // main window is showing. Both panels shown or both hidden gives "?".
        if (!s->Frame2->isHidden() && s->Frame1->isHidden()) return QStringLiteral("list");
        if (s->Frame2->isHidden() && !s->Frame1->isHidden()) return QStringLiteral("entry");
        return QStringLiteral("?");
    }
    static void clicks(QWidget* box, int n)
    {
        // The signal is emitted without a mouse event, so the box's enabled state is not tested.
        // The cast is unchecked: box must be a ClickEntryBox.
        for (int i = 0; i < n; ++i) emit static_cast<serology::ClickEntryBox*>(box)->clicked();
    }

    MDIForm1* main = nullptr;
    QStringList printed;

private:
    serology::ScreeningPrints savedPrints_;
};

}  // namespace hemora::test
