// The haemostasis screens' fixture: the heparin/PF4 and the platelet-function windows share their
// work list, old-findings search and prints, and the tests of both drive them through this.
#pragma once
#include "app/Screens.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"
#include "core/FormZuatzTexte.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "reports/FieldRecorder.h"
#include "reports/FrmReport.h"
#include "serology/SerologyFixture.h"
#include "serology/frmHepaFunktion.h"
#include "serology/frmThromboFunktion.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace hemora::test {
namespace {

// Records each print's formulas, and what the screen showed while it printed.
struct HepaPrinters : FieldRecorder {
    using FieldRecorder::FieldRecorder;
    // The hook runs before the base class records the print, so a test that reads the screen in it
    // sees the state at the moment the print was asked for.
    void print(const Released& released, reports::Report& report, const QString& printer, int paperSource, int copies) override
    {
        // Calling an empty std::function throws std::bad_function_call, so this check is what
        // makes the hook optional.
        if (duringPrint) duringPrint();
        FieldRecorder::print(released, report, printer, paperSource, copies);
    }
    // Set by a test through `printers`. SetUp makes a new recorder for each case, so a hook does
    // not carry over into the next one.
    std::function<void()> duringPrint;
};

const QString kNeg = QStringLiteral("negativ");
const QString kPos = QStringLiteral("positiv");

// Brings up the main window with a recording printer system and opens the heparin screen through
// its menu item. The helpers write database rows and read the screen back as short strings, so one
// comparison covers a whole row, face or print.
class HepaTest : public SerologyTest {
protected:
    // The order counts: templates and printers stand before a screen can print, the screens are
    // registered before the menu can open them, and the main window exists before item() looks up
    // its action there.
    void SetUp() override
    {
        SerologyTest::SetUp();
        // A skip in the base set-up leaves only that function, so it has to be asked for again
        // here. `main` then stays null.
        if (IsSkipped()) return;
        // Read before useShippedTemplatesIn runs, so that TearDown puts back the path the case
        // started with.
        savedReportPath_ = gReportPath;
        useShippedTemplatesIn(tpl_.path());
        printers = std::make_shared<HepaPrinters>(labelPrinters(), tpl_.path());
        // Recorder and printer system are the same object: the screens print into it through the
        // system, and the tests read it through `printers`.
        reports::setPrinterSystem(printers);
        setSetting(QStringLiteral("PRINTER_NAME_1"), QStringLiteral("Laser1"));
        registerScreens();
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        menus::show(item(), true);
        // QAction::trigger() does nothing on a disabled action, so open() would get no screen
        // without this.
        item()->setEnabled(true);
    }
    void TearDown() override
    {
        // Null after a skipped set-up. Otherwise the two screens are closed through the registry
        // while their main window still exists, and the window is deleted afterwards.
        if (main) {
            for (const char* name : {"frmHepaFunktion", "frmThromboFunktion"})
            if (QWidget* s = screens::instance(QString::fromLatin1(name))) screens::closeWindow(s);
            delete main;
        }
        for (auto m : {FormZuatzTexte::Member::Antibody})
            if (FormZuatzTexte* f = FormZuatzTexte::instance(m)) delete f;
        if (reports::FrmReport::exists()) reports::FrmReport::instance().close();
        menus::resetMenuService();
        reports::setPrinterSystem(nullptr);
        gReportPath = savedReportPath_;
        SerologyTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("Hepa_f"), main); }
    // Returns null when no frmHepaFunktion is registered after the click, so callers have to check
    // the result. The window is made active because QApplication::focusWidget() reports a widget
    // only in an active window.
    frmHepaFunktion* open()
    {
        item()->trigger();
        auto* s = qobject_cast<frmHepaFunktion*>(screens::instance(QStringLiteral("frmHepaFunktion")));
        if (s) {
            s->window()->activateWindow();
            QApplication::setActiveWindow(s->window());
        }
        return s;
    }
    // The key joins number and state: P1 gives "P1-1" with aktiv -1 and "P10" with aktiv 0, so an
    // active and a withdrawn row of one patient can stand side by side. A null birth date leaves
    // Gebdat and Gdat both null.
    void patient(const QString& pnr, const QString& name, const QString& vorname, const QVariant& gebdat = QStringLiteral("1950.03.07"),
                 const QVariant& bgr = QStringLiteral("A +"), const QVariant& sex = QStringLiteral("W"), int aktiv = -1)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gebdat", "Gdat", "Bgr", "Geschlecht", "aktiv"},
            {pnr + QString::number(aktiv), pnr, name, vorname, gebdat, gebdat.isNull() ? QVariant() : QVariant(dmy(gebdat.toString())),
             bgr, sex, aktiv});
    }
    // Cuts by position, so the text must have the form yyyy.mm.dd: "1950.03.07" gives "07", "03"
    // and "1950", joined as "07.03.1950".
    static QString dmy(const QString& ymd) { return ymd.mid(8, 2) + QLatin1Char('.') + ymd.mid(5, 2) + QLatin1Char('.') + ymd.left(4); }
    // `aktiv` reaches the Patdat row alone; the Pat_stat row is written with -1 even for a
    // withdrawn admission.
    void admission(const QString& pnr, const QString& auf, const QString& stat = QStringLiteral("CHI"), int aktiv = -1)
    {
        row("Patdat", {"intpd", "pnr", "Aufnahme", "aktiv"}, {pnr + auf, pnr, auf, aktiv});
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, stat, -1});
    }
    // A heparin request row; with werein a finished finding.
    void request(const QString& pnr, const QString& auf, const QVariant& werein = QVariant(), int aktiv = -1, const QString& key = {})
    {
        // The key ends in "o" for an open and "f" for a finished row: P1 with 0001 gives "P10001o"
        // or "P10001f". `key` goes in before that letter and keeps several rows of one admission
        // and state apart. stored() wants this full key.
        row("HEPA_BEFUN", {"INTHEPA", "pnr", "Aufnahme", "s_ERGEBNIS", "s_BEFUND", "werein", "wannein", "aktiv"},
            {pnr + auf + key + (werein.isNull() ? QStringLiteral("o") : QStringLiteral("f")), pnr, auf,
             werein.isNull() ? QVariant() : QVariant(QStringLiteral("alt")), werein.isNull() ? QVariant() : QVariant(QStringLiteral("alt")),
             werein, werein.isNull() ? QVariant() : QVariant(QStringLiteral("2020.01.0110:00:00")), aktiv});
    }
    // One string per row in the grid's own order, so a comparison checks the sorting along with
    // the contents.
    static QStringList listed(frmHepaFunktion* s)
    {
        QStringList out;
        for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r) {
            QStringList cells;
            for (const char* c : {"PNR", "AUFNAHME", "NAME", "VORNAME", "GEBURTSDATUM", "BLUTGRUPPE", "M/W"})
                cells << s->SSDBGrid1->cell(r, QString::fromLatin1(c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // An empty `auf` matches any admission, and the first such row wins. The answer is -1 when the
    // request is not listed.
    static int rowOf(frmHepaFunktion* s, const QString& pnr, const QString& auf = {})
    {
        for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r)
            if (s->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && (auf.isEmpty() || s->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME")) == auf))
                return r;
        return -1;
    }
    // isHidden() tells whether the frame itself was hidden, whatever its parents do. Both frames
    // shown, or neither, gives "?", so a half-done switch fails the comparison.
    static QString face(frmHepaFunktion* s)
    {
        if (!s->Frame2->isHidden() && s->Frame1->isHidden()) return QStringLiteral("list");
        if (s->Frame2->isHidden() && !s->Frame1->isHidden()) return QStringLiteral("result");
        return QStringLiteral("?");
    }
    static QString displays(frmHepaFunktion* s) { return s->Label11->text() + QLatin1Char('|') + s->Label12->text(); }
    // One character per option, its number when checked and a dash when not: the second of Option1
    // and the fourth of Option2 read "-2--/---4".
    static QString marks(frmHepaFunktion* s)
    {
        QString m;
        for (int i = 0; i < 4; ++i) m += s->Option1[i]->isChecked() ? QLatin1Char('1' + i) : QLatin1Char('-');
        m += QLatin1Char('/');
        for (int i = 0; i < 4; ++i) m += s->Option2[i]->isChecked() ? QLatin1Char('1' + i) : QLatin1Char('-');
        return m;
    }
    // Marks the rows of these requests, in this order, with the control key as a person does.
    static void select(frmHepaFunktion* s, const QStringList& keys)
    {
        // The first click carries no modifier and so replaces an earlier selection; the later ones
        // add to it.
        bool first = true;
        for (const QString& k : keys) {
            // A key is "pnr/auf". Without the slash the second section is empty, and rowOf takes
            // the patient's first row.
            userClickRow(*s->SSDBGrid1, rowOf(s, k.section(QLatin1Char('/'), 0, 0), k.section(QLatin1Char('/'), 1)),
                         first ? Qt::KeyboardModifiers{} : Qt::KeyboardModifiers{Qt::ControlModifier});
            first = false;
        }
    }
    // A person's click, once the window has laid out what it just showed; an option is clicked on
    // its button.
    static void click(QWidget* w)
    {
        QCoreApplication::processEvents();
        // QTest clicks the centre by default, which on a wide radio button can lie beyond the part
        // that reacts. Seven pixels from the left edge hits the round button.
        if (qobject_cast<QRadioButton*>(w)) QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(7, w->height() / 2));
        else QTest::mouseClick(w, Qt::LeftButton);
    }
    // Typing, also letters beyond ASCII.
    static void type(QWidget* w, const QString& text)
    {
        for (const QChar c : text) {
            // The keyClick overload used here takes a plain char, which cannot carry an "ä". Such
            // letters are sent as a key event with their text instead.
            if (c.unicode() < 128 && c != QLatin1Char('\n')) QTest::keyClick(w, char(c.unicode()));
            else if (c == QLatin1Char('\n')) QTest::keyClick(w, Qt::Key_Return);
            else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Text already in the box is not cleared first.
    static void typeInto(QWidget* w, const QString& text)
    {
        QCoreApplication::processEvents();
        w->setFocus();
        type(w, text);
    }
    // "<fehlt>" stands for a formula the print did not set, and also for a job that was not
    // printed, so neither passes for an empty value.
    QString formula(int job, const char* name) const
    {
        return printers->filled.value(job).formulas.value(QString::fromLatin1(name), QStringLiteral("<fehlt>"));
    }
    // The values a print carried, in the order of the finding's parameters.
    QString printed(int job) const
    {
        QStringList v;
        for (const char* f : {"BPnr", "BAufnahme", "PatName", "PatVorname", "PatGebDat", "PatBgr", "PatGeschl", "PatStat", "duplikat", "Unter"})
            v << formula(job, f);
        return v.join(QLatin1Char('|'));
    }
    // The old-findings face as a person meets it: at the opening the surname box holds the focus
    // and no list is built yet; reached, the list stands in its place in the face (full-row
    // selection, its seven columns the shares of its laid-out width) and in the tab order, between
    // the search button and the duplicate print.
    static void expectOldFindingsAtOpening(serology::haemostasis::ScreenControls& c, QWidget* screen)
    {
        // Lets pending show and focus events arrive before the focus is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.Text16);
        EXPECT_EQ(screen->findChild<ListView*>(QStringLiteral("ListView1")), nullptr);
    }
    static void expectOldFindingsListStands(serology::haemostasis::ScreenControls& c, QWidget* screen)
    {
        QCoreApplication::processEvents();
        // Found standing before the test reaches it.
        auto* list = screen->findChild<ListView*>(QStringLiteral("ListView1"));
        // An ASSERT here leaves this helper, not the calling test, which runs on after the
        // failure.
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->isVisible());
        EXPECT_EQ(list, c.ListView1);
        EXPECT_EQ(list->parentWidget(), c.Frame3);
        auto* tree = qobject_cast<QTreeWidget*>(list->view());
        ASSERT_TRUE(tree);
        EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
        // Laid out between the name boxes and the buttons, across the face.
        EXPECT_GT(list->y(), c.Text16->geometry().bottom());
        EXPECT_LT(list->geometry().bottom(), c.CBefDrucken->y());
        EXPECT_GT(list->width(), c.Frame3->width() * 9 / 10);
        const QStringList headers{"PNR", "AUFNAHME", "NAME", "VORNAME", "GEBDATUM", "BGR", "M/W"};
        // Shares of the list's width, cut to whole pixels. At a width of 810 the last column comes
        // to 24.3, so 24 is expected, or the header's minimum section size if that is larger.
        const double shares[] = {0.07, 0.10, 0.26, 0.18, 0.09, 0.12, 0.03};
        ASSERT_EQ(tree->columnCount(), 7);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tree->headerItem()->text(i), headers.at(i));
            EXPECT_EQ(tree->columnWidth(i), std::max(static_cast<int>(list->width() * shares[i]), tree->header()->minimumSectionSize()));
        }
        QStringList order;
        QWidget* w = c.Text16;
        // Follows the focus chain, a ring, from the surname box and notes the tab stops inside
        // Frame3. It ends at six names; the limit of 200 steps ends it when there are fewer.
        for (int steps = 0; order.size() < 6 && steps < 200; ++steps, w = w->nextInFocusChain())
            if (c.Frame3->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) order << w->objectName();
        EXPECT_EQ(order, (QStringList{"Text16", "TVname", "CSuchen", "ListView1_view", "CBefDrucken", "Command3"}));
    }
    QString stored(const QString& key)
    {
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT s_ERGEBNIS, s_BEFUND, s_ANMERKUNG, werein, wannein, aktiv FROM HEPA_BEFUN WHERE INTHEPA = ?"), {key});
        if (rs.isEOF()) return QStringLiteral("<none>");
        QStringList v;
        for (int i = 0; i < 6; ++i) v << (rs.field(i).isNull() ? QStringLiteral("<NULL>") : rs.field(i).toString());
        return v.join(QLatin1Char('|'));
    }

    // Owned by the fixture through TearDown; null tells that set-up did not get this far.
    MDIForm1* main = nullptr;
    std::shared_ptr<HepaPrinters> printers;

private:
    // The directory is removed with the fixture object, after TearDown has already pointed
    // gReportPath elsewhere.
    QTemporaryDir tpl_;
    QString savedReportPath_;
};

}  // namespace
}  // namespace hemora::test
