// The demo site as a new user gets it: made from scratch by the demo's own script (set-up tool,
// sample, the demo's extra rows and registry files), the administrator logs on, admits one of the
// sample patients with a blood-group request on the admission screen and finds the request on the
// blood-group work list; then opens the unit demand screen and releases its proposals by EDI, and
// opens the reagent windows.
#include "app/Screens.h"
#include "app/SiteSchema.h"
#include "app/DemoSite.h"
#include "core/Db.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "core/frmLogon.h"
#include "data/IAdmissionScreen.h"
#include "platform/Platform.h"
#include "platform/Registry.h"
#include "serology/frmBgranalyse.h"
#include "controls/DataGrid.h"
#include "controls/vlxChoice.h"
#include "units/ordering/fKonsBedarf.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace hemora;
using S = IAdmissionScreen;

namespace {

// Runs a pending one-shot timer of the blood-group screen as its tick would.
void fire(frmBgranalyse* s, int n)
{
    if (s->timer(n)->isActive()) QMetaObject::invokeMethod(s->timer(n), "timeout", Qt::DirectConnection);
}

QStringList prompts()
{
    QStringList out;
    for (const platform::ShownDialog& d : platform::script::shown()) out << d.prompt;
    return out;
}

void closeScreen(const char* name)
{
    if (QWidget* s = screens::instance(QString::fromLatin1(name))) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
        else s->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(DemoSite, ANewUserAdmitsASamplePatientAndFindsTheRequestOnTheWorkList)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString demo = dir.filePath(QStringLiteral("demo"));
    // The demo's script, on the build these tests belong to.
    ASSERT_EQ(test::demosite::create(demo), QString());
    QString pnr, name;
    {
        db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
        // The sample: patients, open requests of both kinds, units of every group in stock.
        EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE aktiv = -1"))->toInt(), 100);
        EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE aktiv = -1 AND code2 = 0"))->toInt(), 1);
        EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM patkr_a WHERE aktiv = -1"))->toInt(), 1);
        EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BGR) FROM blutban1 WHERE AKTIV = -1"))->toInt(), 8);
        // One delivery file of each format in the folder of the delivery-file import.
        const QString lsDisk = db.scalar(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = 'LS_DISK_PATH'"))->toString();
        EXPECT_EQ(QDir(lsDisk).entryList(QDir::Files, QDir::Name), (QStringList{"LS_FEST.txt", "LS_ISBT.ORK", "LS_NSTOB.nst"}));
        // The note that goes with a bag names the patient's antibodies.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = 'ANTIKOERPER_ON_KP_BEGLEITSCHEIN'"))
                      .value_or(QVariant())
                      .toString(),
                  "1");
        // A patient without an open determination: what the work list shows of them comes from this admission.
        const db::Recordset rs = db.query(QStringLiteral(
            "SELECT pnr, name FROM patstamm p WHERE aktiv = -1 AND NOT EXISTS (SELECT 1 FROM patbgr_a a WHERE a.pnr = p.pnr "
            "AND a.aktiv = -1 AND a.code2 = 0) ORDER BY pnr"));
        ASSERT_FALSE(rs.EOF_());
        pnr = rs.text(QStringLiteral("pnr"));
        name = rs.text(QStringLiteral("name"));
    }

    // The workstation as the demo starts it: its registry files, its home, from the demo folder.
    test::demosite::Workstation workstation(demo);
    platform::ScriptedDialogs dialogs;
    // The program's start: the site's catalogue, the screens.
    fillSiteSchema();
    registerScreens();
    menus::resetMenuService();
    {
        MDIForm1 main;
        menus::build(main);
        main.show();
        ASSERT_TRUE(test::demosite::logOn(main, QStringLiteral("admin"), QStringLiteral("demo"))) << prompts().join(u'|').toStdString();
        ASSERT_EQ(gLoggedOn, 1) << prompts().join(u'|').toStdString();

        // The admission screen: search by name, take the patient, a ward and a blood-group request.
        QAction* admit = menus::item(QStringLiteral("PAt_auf"), &main);
        ASSERT_TRUE(admit->isEnabled() && admit->isVisible());
        admit->trigger();
        auto* screen = dynamic_cast<S*>(screens::instance(QStringLiteral("frmPateinneux1")));
        ASSERT_NE(screen, nullptr);
        QWidget* window = screens::instance(QStringLiteral("frmPateinneux1"));
        window->findChild<QLineEdit*>(QStringLiteral("Tname"))->setText(name);
        window->findChild<QPushButton*>(QStringLiteral("CSuchen"))->click();
        int row = 0;
        while (row < screen->gridRowCount(S::Grid::PatDat) && screen->gridRow(S::Grid::PatDat, row).cell(QStringLiteral("pnr")) != pnr)
            ++row;
        ASSERT_LT(row, screen->gridRowCount(S::Grid::PatDat)) << name.toStdString() << " " << pnr.toStdString();
        screen->selectGridRow(S::Grid::PatDat, row);
        window->findChild<QPushButton*>(QStringLiteral("CAufnehmen"))->click();
        QString ward;
        for (const QString& w : screen->listEntries(S::List::ComboStat))
            if (ward.isEmpty() && !w.trimmed().isEmpty()) ward = w;
        ASSERT_FALSE(ward.isEmpty());
        ASSERT_TRUE(screen->chooseListEntry(S::List::ComboStat, ward));
        window->findChild<QCheckBox*>(QStringLiteral("ChBgrBest"))->setChecked(true);
        window->findChild<QPushButton*>(QStringLiteral("CWeiter"))->click();
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
        QCoreApplication::processEvents();
        if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty())
            main.grab().save(shots + QStringLiteral("/admission_after_store.png"));

        QString aufnahme;
        {
            db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
            const db::Recordset rs =
                db.query(QStringLiteral("SELECT aufnahme FROM patbgr_a WHERE pnr = ? AND aktiv = -1 AND code2 = 0"), {pnr});
            ASSERT_FALSE(rs.EOF_()) << "no blood-group request stored; messages: " << prompts().join(u'|').toStdString();
            aufnahme = rs.text(QStringLiteral("aufnahme"));
        }
        closeScreen("frmPateinneux1");

        // The blood-group work list shows the new request.
        QAction* bgr = menus::item(QStringLiteral("BGR"), &main);
        ASSERT_TRUE(bgr->isEnabled() && bgr->isVisible());
        bgr->trigger();
        auto* list = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
        ASSERT_NE(list, nullptr);
        for (int n : {4, 5, 1}) fire(list, n);
        QStringList listed;
        for (int r = 0; r < list->gridPatienten->rowCount(); ++r)
            listed << list->gridPatienten->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') +
                          list->gridPatienten->cell(r, QStringLiteral("AUFNAHME"));
        EXPECT_TRUE(listed.contains(pnr + QLatin1Char('/') + aufnahme)) << listed.join(u' ').toStdString();
        closeScreen("frmBgranalyse");
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();

        // The analyser road: the admission ordered the blood group under its day number; the
        // instrument server sends it, the analyser answers group and Rh factor, the server stores the result.
        EXPECT_FALSE(prompts().join(u'|').contains(QStringLiteral("keine Aufnahme für Analysenautomaten")))
            << prompts().join(u'|').toStdString();
        {
            db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
            const db::Recordset rs = db.query(
                QStringLiteral("SELECT HEMORATEST, ASTMSTATUS, KISNR FROM ASTMSamples WHERE PNR = ? AND AUFNAHME = ? AND AKTIV = -1"),
                {pnr, aufnahme});
            ASSERT_FALSE(rs.EOF_()) << "no analyser order; messages: " << prompts().join(u'|').toStdString();
            EXPECT_EQ(rs.text(QStringLiteral("HEMORATEST")), QStringLiteral("BGR"));
            EXPECT_EQ(rs.text(QStringLiteral("ASTMSTATUS")), QStringLiteral("NEW"));
            EXPECT_FALSE(rs.text(QStringLiteral("KISNR")).trimmed().isEmpty());
        }
        // The analyser finds the group the patient's master holds (the sample has one for most patients).
        QString abo = QStringLiteral("A"), rh = QStringLiteral("+");
        {
            db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
            const QString master = db.scalar(QStringLiteral("SELECT BGR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr})->toString();
            if (master.trimmed().size() >= 2) {
                abo = master.left(2).trimmed();
                rh = master.mid(2, 1);
            }
        }
        const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/");
        const auto run = [&](const QString& program, const QStringList& args) {
            QProcess p;
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(bin + program, args);
            EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
            EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAll().toStdString();
        };
        const QStringList server{QStringLiteral("--sqlite"), demo + QStringLiteral("/hemora.db")};
        run(QStringLiteral("astmsim/hemora-astmsim"), server);
        run(QStringLiteral("analysersim/hemora-analysersim"),
            {QStringLiteral("--folder"), demo + QStringLiteral("/astm"), QStringLiteral("--work"), QStringLiteral("HEMORA.WRK"),
             QStringLiteral("--answer"), QStringLiteral("ABO=") + abo + (rh == QLatin1String("-") ? "^NEG" : "^POS")});
        run(QStringLiteral("astmsim/hemora-astmsim"), server);
        {
            db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE PNR = ? AND AUFNAHME = ? AND AKTIV = -1 "
                                               "AND ASTMSTATUS = 'RESULT'"),
                                {pnr, aufnahme})
                          ->toInt(),
                      1);
        }

        // The blood-group screen's analyser view lists the admission; starting its entry takes the
        // result over, and "Weiter" stores it as the first reading.
        bgr->trigger();
        list = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
        ASSERT_NE(list, nullptr);
        for (int n : {4, 5, 1}) fire(list, n);
        list->pbCheckASTM->click();
        for (int n : {4, 5, 1}) fire(list, n);
        int at = -1;
        for (int r = 0; r < list->gridPatienten->rowCount(); ++r)
            if (list->gridPatienten->cell(r, QStringLiteral("PNR")) == pnr && list->gridPatienten->cell(r, QStringLiteral("AUFNAHME")) == aufnahme)
                at = r;
        ASSERT_GE(at, 0) << "the admission is not in the analyser view";
        list->gridPatienten->addToSelection(list->gridPatienten->bookmark(at));
        platform::script::clearShown();
        list->pbErgeberf_Click();
        ASSERT_EQ(list->stPatNr->text(), pnr);
        const QString group = (abo + QStringLiteral("  ")).left(2) + rh;
        EXPECT_EQ(list->vlxBlutgruppePlus1->value(), abo);
        EXPECT_EQ(list->vlxRhplus1->value(), rh);
        EXPECT_TRUE(list->L_erg->text().startsWith(group)) << list->L_erg->text().toStdString();
        list->pbWeiter->click();
        EXPECT_FALSE(prompts().contains(QStringLiteral("Sie müssen eine Blutgruppe wählen!"))) << prompts().join(u'|').toStdString();
        {
            db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
            const db::Recordset rs =
                db.query(QStringLiteral("SELECT BGR, code1 FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, aufnahme});
            ASSERT_FALSE(rs.EOF_());
            EXPECT_EQ(rs.text(QStringLiteral("BGR")).left(3), group);
            EXPECT_NE(rs.field(1).toInt(), 0) << prompts().join(u'|').toStdString();
        }
        closeScreen("frmBgranalyse");
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();

        // The unit demand screen shows the stock and the proposals below the minimum stock, and
        // releases them by EDI into the demo's send folder.
        QAction* demand = menus::item(QStringLiteral("konsbest"), &main);
        ASSERT_TRUE(demand->isEnabled() && demand->isVisible());
        demand->trigger();
        auto* bedarf = dynamic_cast<fKonsBedarf*>(screens::instance(QStringLiteral("fKonsBedarf")));
        ASSERT_NE(bedarf, nullptr);
        EXPECT_GT(bedarf->SSDBGrid2->rowCount(), 0);
        EXPECT_GT(bedarf->SSDBGrid3->rowCount(), 0);
        EXPECT_GT(bedarf->SSDBGrid4->rowCount(), 0);
        bedarf->Option1[1]->setChecked(true);
        bedarf->senden->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(screens::instance(QStringLiteral("fKonsBedarf")), nullptr);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
        {
            db::Database db = db::Database::openSqlite(demo + QStringLiteral("/hemora.db"));
            EXPECT_GT(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header WHERE gesendet = -1"))->toInt(), 0);
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header WHERE gesendet = 0"))->toInt(), 0);
        }
        QFile order(demo + QStringLiteral("/edi/send/B0000001.edi"));
        ASSERT_TRUE(order.open(QIODevice::ReadOnly));
        const QByteArray orderFile = order.readAll();
        EXPECT_TRUE(orderFile.startsWith("WB00\t")) << orderFile.left(200).toStdString();
        EXPECT_TRUE(orderFile.contains("\r\nWB01\t")) << orderFile.left(400).toStdString();

        // The reagent menu opens reagent management and the reagent status print.
        for (const auto& [item, window] : {std::pair{"Rbearbeiten", "frmReagVerw"}, std::pair{"Rstatinfo", "frmReagDruck"}}) {
            QAction* a = menus::item(QString::fromLatin1(item), &main);
            ASSERT_TRUE(a->isEnabled() && a->isVisible()) << item;
            a->trigger();
            EXPECT_NE(screens::instance(QString::fromLatin1(window)), nullptr) << window;
            closeScreen(window);
        }
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << ErrDesk::instance().protocolText().toStdString();
    }
}

}  // namespace
