// Fixture of the detail re-entry suites: the serology tables with the view of open detail
// determinations, the main window with the item BGR_nach, helpers to put determinations in, open
// the screen through its command and walk the selection.
#pragma once
#include "app/Screens.h"
#include "controls/UserActions.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "serology/BgrDetailView.h"
#include "serology/FrmBgrDetail.h"
#include "serology/ReactionEntry.h"
#include "serology/SerologyFixture.h"
#include "serology/SerologySchema.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace hemora::test {

class BgrDetailTest : public SerologyTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        schema::addSerologyTables(c);
        schema::addBgrDetailView(c);
    }
    void SetUp() override
    {
        registerScreens();
        // The unit fixtures of this binary empty the registry, and the start-up wiring runs once.
        if (!screens::isRegistered(QStringLiteral("FrmBgrDetail"))) {
            screens::ScreenHooks h;
            h.create = [] { return new FrmBgrDetail; };
            h.opened = [](QWidget* w) { static_cast<FrmBgrDetail*>(w)->Form_Load(); };
            h.closed = [] {};
            screens::registerScreen(QStringLiteral("FrmBgrDetail"), h);
        }
        SerologyTest::SetUp();
        if (IsSkipped()) return;
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        menus::show(item(), true);
        item()->setEnabled(true);
    }
    void TearDown() override
    {
        if (main) {
            if (QWidget* s = screens::instance(QStringLiteral("FrmBgrDetail"))) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                else s->close();
            }
            delete main;
        }
        menus::resetMenuService();
        SerologyTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("BGR_nach"), main); }
    // Opens the screen through its command and lets the list show.
    FrmBgrDetail* open()
    {
        item()->trigger();
        auto* s = qobject_cast<FrmBgrDetail*>(screens::instance(QStringLiteral("FrmBgrDetail")));
        if (!s) {
            ADD_FAILURE() << "not opened: registered " << screens::isRegistered(QStringLiteral("FrmBgrDetail")) << " enabled "
                          << item()->isEnabled() << " " << platform::script::shownPrompts().join('|').toStdString();
            return nullptr;
        }
        if (s->timer()->isActive()) QMetaObject::invokeMethod(s->timer(), "timeout", Qt::DirectConnection);
        return s;
    }
    // A determination waiting for its details (first read by the person logged on), with the patient's master row.
    void waiting(const QString& pnr, const QString& auf, const QVariant& bgr, const QString& ab0d2 = QStringLiteral("DT"),
                 int code1 = 12, int aktiv = -1, const QString& ab0d3 = QString(), bool master = true)
    {
        if (master && count(QStringLiteral("patstamm"), QStringLiteral("pnr = ?"), {pnr}) == 0)
            row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Geschlecht", "Bgr", "aktiv"},
                {pnr + QStringLiteral("M"), pnr, QStringLiteral("N") + pnr, QStringLiteral("Eva"), QStringLiteral("01.02.1960"),
                 QStringLiteral("W"), QStringLiteral("NB"), -1});
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "BGR", "AB0D2", "AB0D3", "intdruck", "aktiv"},
            {pnr + auf + ab0d3 + QString::number(aktiv), pnr, auf, code1, 0, 0, bgr, ab0d2,
             ab0d3.isEmpty() ? QVariant() : QVariant(ab0d3), 0, aktiv});
    }
    static QStringList listed(FrmBgrDetail* s)
    {
        QStringList out;
        for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
            out << s->SSDataGrid1->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') + s->SSDataGrid1->cell(r, QStringLiteral("Aufnahme"));
        return out;
    }
    // Selects the listed rows of these patients, in this order, and starts the walk.
    static void walk(FrmBgrDetail* s, const QStringList& pnrs)
    {
        s->SSDataGrid1->clearSelection();
        for (const QString& p : pnrs)
            for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
                if (s->SSDataGrid1->cell(r, QStringLiteral("PNR")) == p) s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(r));
        QTest::mouseClick(s->Command2, Qt::LeftButton);
    }

    MDIForm1* main = nullptr;
};

}  // namespace hemora::test
