// Fixture of the crossmatch screen suites: the site's tables, the main window with the command
// Kreuztest and the crossmatch screen registered, a shared lock folder, and helpers to put reserved
// units in, open the screen through the command, tick its timers and mark rows as a person does.
#pragma once
#include "controls/UserActions.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/AnalyserTables.h"
#include "instruments/InstrumentTables.h"
#include "core/Globals.h"
#include "core/MDIForm1.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_locks.h"
#include "core/ScreenRegistry.h"
#include "core/StartupTables.h"
#include "data/LookupFixture.h"
#include "data/LookupServices.h"
#include "support/AutoVueFile.h"
#include "units/frmKrtst.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace hemora::test {

// The calls of the crossmatch's documents that a test replaced with its recorder, one line per
// call: the name and the arguments joined by "|".
inline QStringList& krtstRecord()
{
    static QStringList r;
    return r;
}

// An AutoVue result file in `dir`: per patient its identifier and its crossmatch readings.
inline QString autoVueCrossmatchFile(const QDir& dir, const QList<std::pair<QString, QStringList>>& patients, const char* name)
{
    QByteArray records;
    for (const auto& [id, readings] : patients) {
        records += "P|1|" + id.toLatin1() + "\r\nO|1|" + id.toLatin1() + "||AV_ZP_KRTST\r\n";
        for (const QString& r : readings) records += "R|1|^^^XM^KREUZ^001|" + r.toLatin1() + "\r\n";
    }
    return hemora::test::autoVueResultFile(dir, name, records);
}

class CrossmatchTest : public LookupTest {
protected:
    // A site reading AutoVue crossmatch files from `folder`, its crossmatch test known.
    void autoVueSite(const QString& folder)
    {
        settings::setInteger(QStringLiteral("ORTHO_AUTOVIEW"), 1);
        settings::setInteger(QStringLiteral("ASTM"), 0);
        settings::setText(QStringLiteral("ORTHO_PATH"), folder + QLatin1Char('/'));
        row("AVTST", {"TESTID", "STUTESTNAME", "TESTNAME", "TESTCODE", "SPRACHE"}, {1, "XM", "KREUZ", "KRTST", "DE"});
    }
    void addTables(schema::Catalog& c) override
    {
        LookupTest::addTables(c);
        schema::addStartupTables(c);
        schema::addAnalyserTables(c);
        // Every site has the result definitions: the verdict's gate reads the analyser's answer.
        schema::addInstrumentTables(c);
    }
    void SetUp() override
    {
        LookupTest::SetUp();
        if (IsSkipped()) return;
        gDbArt = dbArt();
        gDbName = dbName();
        gDbConnect = dbConnect();
        gDaylyPath = shared_.path();
        gWorkstation = QStringLiteral("WS1");
        gUserCode = QStringLiteral("12");
        row("pcode", {"CODE", "NAME", "aktiv"}, {12, QStringLiteral("HUBER"), -1});
        row("pcode", {"CODE", "NAME", "aktiv"}, {25, QStringLiteral("BERG"), -1});
        QFile::remove(Module10::LockAttemptFile());
        screens::resetRegistry();
        registerCrossmatchScreen();
        menus::resetMenuService();
        main_ = new MDIForm1;
        main_->show();
        item()->setEnabled(true);
        menus::show(item(), true);
        savedAkStatus_ = lookupServices().AKStatus4Patient;
        lookupServices().AKStatus4Patient = nullptr;
    }
    void TearDown() override
    {
        if (main_) {
            if (QWidget* s = screens::instance(QStringLiteral("frmKrtst"))) {
                if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
                else s->close();
            }
            delete main_;
        }
        lookupServices().AKStatus4Patient = savedAkStatus_;
        menus::resetMenuService();
        screens::resetRegistry();
        QFile::remove(Module10::LockAttemptFile());
        gDbArt.clear();
        gDbName.clear();
        gDbConnect.clear();
        gDaylyPath.clear();
        gWorkstation.clear();
        gUserCode.clear();
        LookupTest::TearDown();
    }

    QAction* item() { return menus::item(QStringLiteral("Kreuztest"), main_); }

    // A reservation of a unit for an admission (konszu).
    void reserved(const QString& pnr, const QString& auf, const QString& knr, const QString& stat = QStringLiteral("RES"),
                  int aktiv = -1, const QString& bgr = QStringLiteral("A +"), const QString& gebdat = QStringLiteral("1960.02.01"),
                  const QString& name = QStringLiteral("Muster"))
    {
        row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "bgr", "konsbgr", "knr", "stat", "name", "vorname", "abldat",
                       "geschlecht", "gebdat", "aktiv"},
            {pnr + auf + knr, pnr, auf, QStringLiteral("EK"), bgr, QStringLiteral("A +"), knr, stat, name, QStringLiteral("Eva"),
             QStringLiteral("2026.04.20"), QStringLiteral("W"), gebdat, aktiv});
    }

    // Opens the screen through the command as a person does, and lets its first fill run.
    frmKrtst* open(bool fill = true)
    {
        item()->trigger();
        auto* s = screen();
        if (s && fill) tick(s->Timer2());
        return s;
    }
    static frmKrtst* screen() { return qobject_cast<frmKrtst*>(screens::instance(QStringLiteral("frmKrtst"))); }
    static void tick(QTimer* t) { QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection); }
    static void closeScreen(frmKrtst* s)
    {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(s->parentWidget())) sub->close();
        else s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The rows as "PNR/AUFNAHME/KNR".
    static QStringList listed(frmKrtst* s)
    {
        QStringList out;
        for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r)
            out << s->SSDBGrid1->cell(r, QStringLiteral("PNR")) + QLatin1Char('/') + s->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME")) +
                       QLatin1Char('/') + s->SSDBGrid1->cell(r, QStringLiteral("KNR"));
        return out;
    }
    // Marks rows as a person does: the first with a click, the others with Ctrl.
    static void mark(frmKrtst* s, std::initializer_list<int> rows)
    {
        bool first = true;
        for (int r : rows) {
            userClickRow(*s->SSDBGrid1, r, first ? Qt::KeyboardModifiers() : Qt::ControlModifier);
            first = false;
        }
    }
    // The panel state: "list", "entry", "verdict".
    static QString state(frmKrtst* s)
    {
        if (!s->Picture3->isHidden() && s->Picture1->isHidden() && s->Picture2->isHidden() && s->Picture11->isHidden())
            return QStringLiteral("list");
        if (s->Picture3->isHidden() && !s->Picture1->isHidden() && !s->Picture2->isHidden() && s->Picture11->isHidden())
            return QStringLiteral("entry");
        if (s->Picture3->isHidden() && !s->Picture1->isHidden() && s->Picture2->isHidden() && !s->Picture11->isHidden())
            return QStringLiteral("verdict");
        return QStringLiteral("?");
    }
    static QColor back(frmKrtst* s) { return s->CommandButton1->property("BackColor").value<QColor>(); }
    static int fontSize(QWidget* w) { return w->font().pointSize(); }
    QStringList prompts() const { return platform::script::shownPrompts(); }
    QStringList dbColumn(const QString& sql, const QVariantList& params = {})
    {
        QStringList out;
        const db::Recordset rs = db().query(sql, params);
        for (const auto& r : rs.rows()) out << (r.at(0).isNull() ? QStringLiteral("<NULL>") : r.at(0).toString());
        return out;
    }

    QTemporaryDir shared_;
    MDIForm1* main_ = nullptr;
    decltype(LookupServices::AKStatus4Patient) savedAkStatus_;
};

}  // namespace hemora::test
