// Fixture of the antibody-differentiation suites: the serology, settings, patient-list and Coombs
// tables, the main window with the item AKSUCHE, the screen registered as at start-up, an archive
// display recorder, and helpers to put requests in and drive the screen.
#pragma once
#include "app/Screens.h"
#include "controls/UserActions.h"
#include "core/FormZuatzTexte.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/StartupTables.h"
#include "data/IGoodsInScreen.h"
#include "hospital/HospitalTables.h"
#include "patients/AdmissionTables.h"
#include "patients/PatListTables.h"
#include "patients/frmPatListnew.h"
#include "serology/ReactionEntry.h"
#include "serology/SerologyFixture.h"
#include "serology/SerologySchema.h"
#include "serology/frmAntikUnt.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

namespace hemora::test {

class AntikUntTest : public SerologyTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        SerologyTest::addTables(c);
        if (!c.table(QStringLiteral("DWLang"))) schema::addSerologyTables(c);
        schema::addAdmissionTables(c);
        schema::addHospitalTables(c);
        schema::addPatListTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        if (!c.table(QStringLiteral("syspara"))) takeTables(c, startup, {"syspara"});
    }
    void SetUp() override
    {
        SerologyTest::SetUp();
        if (IsSkipped()) return;
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gAkPnr.clear();
        gAkAufnahme.clear();
        gPatListFromAntikUnt = 0;
        gPatListFromKonsEin = 0;
        screens::resetRegistry();
        registerScreens();
        lookupServices().ShowKorvadocDaten = [this](const QString& pnr, const QString& id, const QString& az, const QString& mode,
                                                    const QString& extra) {
            archive << QStringList{pnr, id, az, mode, extra}.join(QLatin1Char('|'));
        };
        menus::resetMenuService();
        main = new MDIForm1;
        main->resize(1280, 1024);  // the screen is laid out for a workstation of this size
        main->show();
        menus::show(item(), true);
        item()->setEnabled(true);
    }
    void TearDown() override
    {
        if (main) {
            for (const char* name : {"frmAntikUnt", "frmPatListnew"})
                if (QWidget* s = screens::instance(QString::fromLatin1(name))) {
                    if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                    else s->close();
                }
            delete main;
        }
        delete FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        menus::resetMenuService();
        screens::resetRegistry();
        gAkPnr.clear();
        gAkAufnahme.clear();
        gPatListFromAntikUnt = 0;
        gPatListFromKonsEin = 0;
        SerologyTest::TearDown();
    }
    QAction* item() { return menus::item(QStringLiteral("AKSUCHE"), main); }
    // The screen as the menu opens it, its window active (leaving a field needs one).
    frmAntikUnt* open()
    {
        item()->trigger();
        auto* s = qobject_cast<frmAntikUnt*>(screens::instance(QStringLiteral("frmAntikUnt")));
        if (s) activate(s);
        return s;
    }
    static void activate(QWidget* s)
    {
        s->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(s->window())) ADD_FAILURE() << "window not active";
    }
    static void closeScreen(frmAntikUnt* s)
    {
        qobject_cast<QMdiSubWindow*>(s->parentWidget())->close();
        QCoreApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A patient's current master row.
    void patient(const QString& pnr, const QVariant& name, const QVariant& vorname = QStringLiteral("Eva"),
                 const QVariant& gebdat = QStringLiteral("1960.02.01"), const QVariant& bgr = QStringLiteral("A +ccddee -"),
                 const QVariant& sex = QStringLiteral("W"), int aktiv = -1)
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gebdat", "Bgr", "Geschlecht", "aktiv"},
            {pnr + QString::number(aktiv), pnr, name, vorname, gebdat, bgr, sex, aktiv});
    }
    // A differentiation request row: open (code NULL) or finished (code set), current or withdrawn.
    void request(const QString& pnr, const QString& auf, const QVariant& code = QVariant(), int aktiv = -1,
                 const QVariant& versand = QVariant())
    {
        static int n = 0;
        row("ak_befun", {"intak", "Pnr", "Aufnahme", "verdacht", "code", "aktiv", "VersandDatum"},
            {pnr + auf + QString::number(++n), pnr, auf, -1, code, aktiv, versand});
    }
    static QStringList listed(frmAntikUnt* s, const QString& key = QString())
    {
        QStringList out;
        for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r)
            out << (key.isEmpty() ? s->SSDBGrid1->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') +
                                        s->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME"))
                                  : s->SSDBGrid1->cell(r, key));
        return out;
    }
    static int rowOf(frmAntikUnt* s, const QString& pnr, const QString& auf)
    {
        for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r)
            if (s->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && s->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME")) == auf)
                return r;
        return -1;
    }
    static QString face(frmAntikUnt* s)
    {
        if (!s->Frame2->isHidden() && s->Frame1->isHidden()) return QStringLiteral("list");
        if (s->Frame2->isHidden() && !s->Frame1->isHidden()) return QStringLiteral("entry");
        return QStringLiteral("?");
    }
    // Marks the rows by clicks (the first plain, the others with Ctrl) in this order.
    static void mark(frmAntikUnt* s, const QList<int>& rows)
    {
        bool first = true;
        for (int r : rows) {
            userClickRow(*s->SSDBGrid1, r, first ? Qt::KeyboardModifiers{} : Qt::ControlModifier);
            first = false;
        }
    }
    // Opens the request of this row as a person does: a double click on it.
    static void openRow(frmAntikUnt* s, int row)
    {
        ASSERT_GE(row, 0);
        userDoubleClickRow(*s->SSDBGrid1, row);
        QCoreApplication::processEvents();  // the panel's layout, before anyone clicks into it
    }
    // The walk of one person through the boxes: real clicks.
    static void tick(frmAntikUnt* s, int box) { clickBox(s->CAKErg[box]); }
    // A click on a check box's own square.
    static void clickBox(QCheckBox* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
    static void clickAntigen(frmAntikUnt* s, int box, int times = 1)
    {
        for (int i = 0; i < times; ++i) QTest::mouseClick(s->TextANTIGEN[box], Qt::LeftButton);
    }
    // Types a titre into Text3 and leaves it for the next field.
    static void typeTitre(frmAntikUnt* s, const QString& titre)
    {
        QTest::mouseClick(s->Text3, Qt::LeftButton);
        s->Text3->selectAll();
        if (titre.isEmpty()) QTest::keyClick(s->Text3, Qt::Key_Delete);  // the person empties the box
        else QTest::keyClicks(s->Text3, titre);
        QTest::mouseClick(s->Txt_Anderer, Qt::LeftButton);  // the box that takes the focus
    }
    static QString finding(frmAntikUnt* s) { return s->TAKErg->toPlainText(); }
    QStringList dbColumn(const QString& sql, const QVariantList& params = {}) { return column(sql, params); }

    MDIForm1* main = nullptr;
    QStringList archive;
};

}  // namespace hemora::test
