// Fixture of the antibody-screening suites: the serology, archive and screening-view tables, the
// main window with the item akscree, the list's second connection on the test database, the
// findings prints recorded, and helpers to put open requests in and open the screen.
#pragma once
#include "app/Screens.h"
#include "archive/ArchiveTables.h"
#include "archive/exchange/Korvadoc.h"
#include "controls/UserActions.h"
#include "controls/vlxKT_Detail.h"
#include "core/FindingsState.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "serology/ReactionEntry.h"
#include "serology/ScreeningViews.h"
#include "serology/SerologyFixture.h"
#include "serology/SerologySchema.h"
#include "serology/frmAkScree.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>

namespace hemora::test {

class AkScreeTest : public SerologyTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        schema::addSerologyTables(c);
        schema::addArchiveTables(c);
        schema::addScreeningViews(c);
    }
    void SetUp() override
    {
        SerologyTest::SetUp();
        if (IsSkipped()) return;
        gDbNameCopy = gDbName;
        gDbConnectCopy = gDbConnect;
        gWorkstation = QStringLiteral("WS1");
        gBefundValidateOnPrint = -1;
        savedPrints_ = serology::screeningPrints();
        serology::screeningPrints().bgrbef_dru = [this](const QString& pnr, const QString& auf, short mode, db::Database&) {
            printed << QStringLiteral("bgrbef %1/%2 %3").arg(pnr, auf).arg(mode);
        };
        serology::screeningPrints().akscree_dru = [this](const Released&, const QString& pnr, const QString& auf, const QString& erg, db::Database&) {
            printed << QStringLiteral("akscree %1/%2 %3").arg(pnr, auf, erg);
        };
        registerScreens();
        modLindgau4dll::installArchiveServices();
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        menus::show(item(), true);
        item()->setEnabled(true);
    }
    void TearDown() override
    {
        if (main) {
            if (QWidget* s = screens::instance(QStringLiteral("frmAkScree"))) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                else s->close();
            }
            delete main;
        }
        menus::resetMenuService();
        serology::screeningPrints() = savedPrints_;
        gDbNameCopy.clear();
        gDbConnectCopy.clear();
        gAkPnr.clear();
        gAkAufnahme.clear();
        gUserArztCode.clear();
        gWorkstation.clear();
        gBefundValidateOnPrint = -1;
        SerologyTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("akscree"), main); }
    frmAkScree* open()
    {
        item()->trigger();
        return qobject_cast<frmAkScree*>(screens::instance(QStringLiteral("frmAkScree")));
    }
    static void closeScreen(frmAkScree* s)
    {
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::processEvents();
    }
    // An open screening request as the admission writes it, with the patient, admission and ward.
    void request(const QString& pnr, const QString& auf, const QString& name, const QVariant& bgr = QStringLiteral("A +ccddee -"),
                 const QString& kisnr = QStringLiteral("KH000001    00000001"))
    {
        if (count(QStringLiteral("patstamm"), QStringLiteral("pnr = ?"), {pnr}) == 0)
            row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Geschlecht", "Bgr", "aktiv"},
                {pnr + QStringLiteral("M"), pnr, name, QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QStringLiteral("W"), bgr, -1});
        row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "aktiv"}, {pnr + auf + QStringLiteral("S"), pnr, auf, -1});
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + auf, pnr, auf, kisnr, -1});
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("ST1"), -1});
    }
    static QStringList listed(frmAkScree* s)
    {
        QStringList out;
        for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
            out << s->SSDataGrid1->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') + s->SSDataGrid1->cell(r, QStringLiteral("AUFNAHME"));
        return out;
    }
    static int rowOf(frmAkScree* s, const QString& pnr)
    {
        for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
            if (s->SSDataGrid1->cell(r, QStringLiteral("PNR")) == pnr) return r;
        return -1;
    }
    // Selects the listed requests of these patients, in this order, and opens them.
    static void openRequests(frmAkScree* s, const QStringList& pnrs)
    {
        s->SSDataGrid1->clearSelection();
        for (const QString& p : pnrs) s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(rowOf(s, p)));
        s->Command2_Click();
    }
    static QString face(frmAkScree* s)
    {
        if (!s->Frame2->isHidden() && s->Frame1->isHidden()) return QStringLiteral("list");
        if (s->Frame2->isHidden() && !s->Frame1->isHidden()) return QStringLiteral("entry");
        return QStringLiteral("?");
    }

    MDIForm1* main = nullptr;
    QStringList printed;

private:
    serology::ScreeningPrints savedPrints_;
};

}  // namespace hemora::test
