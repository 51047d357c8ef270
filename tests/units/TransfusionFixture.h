// Fixture of the transfusion recording suites: the stock fixture's site with the recording's own
// tables, an issued unit helper, the service catalogue, and the recording screen opened as the menu
// opens it.
#pragma once
#include "StockFixture.h"
#include "core/MDIForm1_menus.h"
#include "core/Hooks.h"
#include "core/MenuService.h"
#include "data/Module5.h"
#include "units/Mod_Write_and_Check_Leistung.h"
#include "units/TransfusionTables.h"
#include "units/frmKonsVerabreicht.h"

#include <QApplication>
#include <QTest>

namespace hemora::test {

// The complications reports the recording asked for, one line per call: the template and the
// arguments by TAB.
inline QStringList& transfusionRecord()
{
    static QStringList r;
    return r;
}

class TransfusionTest : public StockTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        StockTest::addTables(c);
        schema::addTransfusionTables(c);
    }
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped()) return;
        transfusionRecord().clear();
        // The complications report is the report module's; here only its call counts.
        savedKomplika_ = transfusionHooks().komplika_druck;
        transfusionHooks().komplika_druck = [](const QStringList& args, db::Database&) {
            transfusionRecord() << QStringLiteral("KONS_KOMPLIKATIONEN.rpt\t") + args.join(QLatin1Char('\t'));
        };
        // The ward change writes its row through the writers, as the program wires it at start-up.
        hooks::setWriteToPatStat([](const QString& pnr, const QString& aufnahme, const QString& stat, db::Database& db) {
            Module5::write_to_Pat_stat(pnr, aufnahme, stat, db);
        });
        menus::resetMenuService();
        QFile::remove(Mod_Write_and_Check_Leistung::serviceLogPath());
        Module5::setRandomForTest([] { return 0.25; });
        row("patstamm", {"pnr", "Name", "Vorname", "Gebdat", "Bgr", "aktiv"},
            {QStringLiteral("P2"), QStringLiteral("Berg"), QStringLiteral("Anna"), QStringLiteral("1980.05.06"), QStringLiteral("0 -"), -1});
        db().execute(QStringLiteral("UPDATE patstamm SET Gebdat = '1960.02.03', Bgr = 'A +' WHERE pnr = 'P1'"));
        row("Patdat", {"pnr", "Aufnahme", "Eindat", "Klasse", "kisnr", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("2026.03.01"), QStringLiteral("A"), QStringLiteral("K1"), -1});
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P2"), QStringLiteral("1"), QStringLiteral("INN"), -1});
        for (const char* ward : {"CHIR", "INN"})
            row("konten", {"stat", "konto", "aktiv"}, {QString::fromLatin1(ward), QStringLiteral("K-") + QString::fromLatin1(ward), -1});
        for (const auto& [code, ref] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"KP/L", "1001"}, {"EK", "2001"}, {"BS/AB0", "3001"}, {"BS/RH", "3002"}, {"ERY/V", "4001"}})
            row("ref_leistung", {"kurzbez", "ref_nr", "aktiv"}, {QString::fromLatin1(code), QString::fromLatin1(ref), -1});
        db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'BT' WHERE blutart = 'EK'"));
    }
    void TearDown() override
    {
        screen_.reset();
        transfusionHooks().komplika_druck = savedKomplika_;
        hooks::setWriteToPatStat(nullptr);
        Module5::setRandomForTest(nullptr);
        menus::resetMenuService();
        gTransfusionEntryCode.clear();
        gTransfusionEntryMode.clear();
        gBillingUnitNr.clear();
        gBillingAdminDate.clear();
        StockTest::TearDown();
    }

public:
    // A unit issued to a patient's admission: stock row AUS and its movement row.
    void issued(const QString& knr, const QString& pnr = QStringLiteral("P1"), const QString& vonwo = QStringLiteral("AUSGABE1210:05:00"),
                const QString& bart = QStringLiteral("EK"), const QString& bgr = QStringLiteral("A +"))
    {
        unit(knr, bart, QStringLiteral("AUS"), bgr, QStringLiteral("2026.04.20"), pnr, QStringLiteral("1"));
        db().execute(QStringLiteral("UPDATE blutban1 SET LIEFERSCHEIN_NR = 'LS1' WHERE KNR = ?"), {knr});
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "was", "vonwo", "ausdatum", "ausdat", "aktiv"},
            {knr, pnr, QStringLiteral("1"), knr, bart, QStringLiteral("10.04.2026"), QStringLiteral("2026.04.10"), QStringLiteral("AUSGABE"),
             vonwo, QStringLiteral("30.03.2026"), QStringLiteral("2026.03.30"), -1});
    }

    frmKonsVerabreicht& openRecording(const char* code = "L")
    {
        gTransfusionEntryCode = QString::fromLatin1(code);
        gTransfusionEntryMode = QString::fromLatin1(code[0] == 'L' ? "LISTE" : "BC");
        screen_.reset(new frmKonsVerabreicht);
        screen_->show();
        QApplication::setActiveWindow(screen_.get());
        screen_->activateWindow();
        screen_->Form_Load();
        return *screen_;
    }
    template <class T = QWidget>
    T* v(const char* name) const
    {
        T* found = screen_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    // A person's click on a button: the focus moves to it first, so the field left checks itself.
    void click(const char* name)
    {
        auto* b = v<QPushButton>(name);
        b->setFocus();
        QApplication::processEvents();
        b->click();
    }
    // Types into a field and leaves it.
    void enter(const char* name, const QString& text)
    {
        auto* e = v<QLineEdit>(name);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, text);
        v<QPlainTextEdit>("Text3")->setFocus();
        QApplication::processEvents();
    }
    QStringList listedUnits()
    {
        QStringList out;
        DataGrid& g = *screen_->SSDBGrid1();
        for (int r = 0; r < g.rowCount(); ++r) out << g.cell(r, QStringLiteral("knr"));
        return out;
    }
    // Puts a listed unit onto the administration page with a double click.
    void pick(const QString& knr)
    {
        DataGrid& g = *screen_->SSDBGrid1();
        for (int r = 0; r < g.rowCount(); ++r)
            if (g.cell(r, QStringLiteral("knr")) == knr) {
                userClickRow(g, r);
                userDoubleClickRow(g, r);
                return;
            }
        ADD_FAILURE() << "not listed " << knr.toStdString();
    }
    QString serviceLog() const
    {
        QFile f(Mod_Write_and_Check_Leistung::serviceLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    std::unique_ptr<frmKonsVerabreicht> screen_;
    decltype(TransfusionHooks::komplika_druck) savedKomplika_;
};

}  // namespace hemora::test
