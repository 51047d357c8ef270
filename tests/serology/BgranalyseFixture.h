// Fixture of the blood-group screen suites: the serology tables with the weak-D texts, the main
// window with its menus and the registered screens, the work list's DATABASE per engine (the server
// run sorts with the SQLSERVER form), and helpers to open the screen, fire its timers and put rows in.
#pragma once
#include "units/TransfusionTables.h"
#include "app/Screens.h"
#include "controls/UserActions.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "serology/SerologyFixture.h"
#include "serology/SerologySchema.h"
#include "serology/frmBgranalyse.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace hemora::test {

class BgrScreenTest : public SerologyTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        schema::addSerologyTables(c);
        // The feed's cases: the withdrawal's queue row is admitted under its case by the person gate.
        if (!c.table(QStringLiteral("InPat"))) c.add(schema::inPatTable());
    }
    void SetUp() override
    {
        // The start-up wiring first, so the recording service hook of the fixture stays in place.
        registerScreens();
        SerologyTest::SetUp();
        if (IsSkipped()) return;
        gDatabase = isServer() ? QStringLiteral("SQLSERVER") : QString();
        menus::resetMenuService();
        main = new MDIForm1;
        main->show();
        // The rights of the user show both items.
        for (const char* n : {"BGR", "rhesus"}) {
            menus::show(item(n), true);
            item(n)->setEnabled(true);
        }
    }
    void TearDown() override
    {
        if (main) {
            if (QWidget* s = screens::instance(QStringLiteral("frmBgranalyse"))) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                else s->close();
            }
            delete main;
        }
        menus::resetMenuService();
        gRhFormulaMode = 0;
        gDatabase.clear();
        gUserArztCode.clear();
        SerologyTest::TearDown();
    }

    // Opens the screen from a menu item and lets the list load and the list layout run.
    frmBgranalyse* open(const char* item = "BGR")
    {
        menus::item(QString::fromLatin1(item), main)->trigger();
        auto* s = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
        if (!s) return nullptr;
        fire(s, 4);
        fire(s, 5);
        fire(s, 1);
        return s;
    }
    // Runs a pending one-shot timer as its tick would; false when it was not started.
    static bool fire(frmBgranalyse* s, int n)
    {
        if (!s->timer(n)->isActive()) return false;
        QMetaObject::invokeMethod(s->timer(n), "timeout", Qt::DirectConnection);
        return true;
    }
    QAction* item(const char* name) { return menus::item(QString::fromLatin1(name), main); }

    // A patient master row.
    void patient(const QString& pnr, const QString& name, const QString& vorname = QStringLiteral("Eva"),
                 const QString& gdat = QStringLiteral("01.02.1960"), const QVariant& bgr = QVariant())
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Geschlecht", "Bgr", "aktiv"},
            {pnr + QStringLiteral("M"), pnr, name, vorname, gdat, QStringLiteral("W"), bgr, -1});
    }
    // An active determination row; `order` fills the key's sorting part (characters 18 to 30).
    void analysis(const QString& pnr, const QString& auf, int code1, int code2, const QVariant& intdruck, const QString& order,
                  const QVariant& bgr = QVariant(), const QString& ab0d3 = QString())
    {
        const QString key = (pnr + auf).leftJustified(17, QLatin1Char('x')) + order;
        row("patbgr_a", {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "BGR", "AB0D3", "intdruck", "aktiv"},
            {key, pnr, auf, code1, code2, 0, bgr, ab0d3.isEmpty() ? QVariant() : QVariant(ab0d3), intdruck, -1});
    }
    // The grid's rows as "PNR/ANr".
    static QStringList listed(frmBgranalyse* s)
    {
        QStringList out;
        for (int r = 0; r < s->gridPatienten->rowCount(); ++r)
            out << s->gridPatienten->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') + s->gridPatienten->cell(r, QStringLiteral("AUFNAHME"));
        return out;
    }
    static void mark(frmBgranalyse* s, std::initializer_list<int> rows)
    {
        for (int r : rows) s->gridPatienten->addToSelection(s->gridPatienten->bookmark(r));
    }
    // The panel shown: "list", "entry", "findings".
    static QString page(frmBgranalyse* s)
    {
        if (!s->picmain->isHidden() && s->picPatient->isHidden()) return QStringLiteral("list");
        if (!s->picPatient->isHidden() && !s->picBlutgruppen->isHidden() && s->picBefund->isHidden()) return QStringLiteral("entry");
        if (!s->picPatient->isHidden() && !s->picBefund->isHidden()) return QStringLiteral("findings");
        return QStringLiteral("?");
    }

    MDIForm1* main = nullptr;
};

}  // namespace hemora::test
