// Fixture of the stock list and return suites: the unit receipt fixture's site, a logged-on user of
// access level 3, the stand-ins of the SAP bookings and the delivery-note print recorded, and
// helpers for unit rows, the unit log and the two windows.
#pragma once
#include "UnitsFixture.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "units/StockScreens.h"
#include "units/StockServices.h"
#include "units/frmKonsList.h"
#include "units/frmKonsRetour.h"

#include <QTimer>
#include <tuple>

namespace hemora::test {

// One call a recorder received: its name and its arguments.
struct StandInCall {
    QString name;
    QStringList args;
};
inline std::vector<StandInCall>& standInCalls()
{
    static std::vector<StandInCall> calls;
    return calls;
}
// The bookings whose rows were written, each with whether its unit of work was open.
inline QStringList& bookedRows()
{
    static QStringList rows;
    return rows;
}

class StockTest : public UnitsTest {
protected:
    // Her unit released in an emergency ("O_KT", now history) and crossmatched "NEIN" after, for P1's admission 1.
    void crossmatchedIncompatibleAfterRelease(const QString& knr)
    {
        for (const auto& [key, ok, aktiv] : {std::tuple{"KA1", "O_KT", -2}, std::tuple{"KA2", "NEIN", -1}})
            row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "wannein", "aktiv"},
                {QString::fromLatin1(key), QStringLiteral("P1"), QStringLiteral("1"), knr, QStringLiteral("EK"), QString::fromLatin1(ok),
                 QStringLiteral("2026.03.30") + QString::fromLatin1(key).right(1) + QStringLiteral("0:00:00"), aktiv});
    }
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        registerStockScreens();
        gUserLevel = 3;
        stock::resetStockHooks();
        standInCalls().clear();
        bookedRows().clear();
        // The SAP bookings are the hospital folder's and the delivery note the report module's;
        // the stock tests follow their calls.
        for (const auto& [hook, name] : {std::pair{&stock::StockHooks::SAPMATBuchung4KonsVernichten, "SAPMATBuchung4KonsVernichten"},
                                         std::pair{&stock::StockHooks::SAPMATBuchung4KonsRetour, "SAPMATBuchung4KonsRetour"},
                                         std::pair{&stock::StockHooks::SAPMATBuchung4KonsLoeschen, "SAPMATBuchung4KonsLoeschen"}})
            stock::stockHooks().*hook = [name = QString::fromLatin1(name)](const QString& bart, const QString& knr,
                                                                           db::Database&) -> stock::StockHooks::Booking {
                standInCalls().push_back({name, {bart, knr}});
                return [=](db::Database& into) {
                    bookedRows() << name + QLatin1Char(' ') + knr + (into.inTransaction() ? QStringLiteral(" in") : QStringLiteral(" out"));
                };
            };
        stock::stockHooks().LS_WTG_DRUCK_START = [](const QString& knr, const QString& bart, const QString& remark,
                                                    const QString& extKurz, const QString& taker, db::Database&) {
            standInCalls().push_back({QStringLiteral("LS_WTG_DRUCK_START"), {knr, bart, remark, extKurz, taker}});
        };
        QFile::remove(logPath());
        settings::setInteger(QStringLiteral("WEITER_RETOUR"), 1);
        product("EB", "Eigenblut", 42, 3, "", -1, 0);
        // P1 stored AB+: every red-cell group of the stock may go to her without a crossmatch.
        row("patstamm", {"pnr", "Name", "Vorname", "Bgr", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("Muster"), QStringLiteral("Max"), QStringLiteral("AB+"), -1});
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("CHIR"), -1});
    }
    void TearDown() override
    {
        list_.reset();
        back_.reset();
        gUserLevel = 0;
        stock::resetStockHooks();
        standInCalls().clear();
        bookedRows().clear();
        UnitsTest::TearDown();
    }

    static QString logPath() { return platform::ProgramFile(QStringLiteral("TEST_KONSERVEN.LOG")); }
    static QByteArray logBytes()
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // A unit row as receipt and issue leave it.
    void unit(const QString& knr, const QString& bart, const QVariant& stat = QString(""), const QString& bgr = QStringLiteral("A +"),
              const QString& abldat = QStringLiteral("2026.04.20"), const QString& pnr = QString(""),
              const QString& aufnahme = QString(""), const QString& instnr = QStringLiteral("100"), int aktiv = -1)
    {
        row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "abldat", "ABLDATUM", "stat", "Pnr", "AUFNAHME", "instnr", "AKTIV", "WEREIN", "WANNEIN"},
            {bart + knr + QStringLiteral("2026.03.0109:00:00"), knr, bart, bgr, abldat,
             abldat.mid(8, 2) + QLatin1Char('.') + abldat.mid(5, 2) + QLatin1Char('.') + abldat.left(4), stat, pnr, aufnahme, instnr,
             aktiv, 7, QStringLiteral("2026.03.0109:00:00")});
    }

    // The stock list as the menu opens it, with its product list loaded.
    frmKonsList& openList()
    {
        list_.reset(new frmKonsList);
        list_->show();
        list_->Timer1()->stop();
        list_->Timer1_Timer();
        return *list_;
    }
    template <class T = QWidget>
    T* lw(const char* name) const
    {
        T* found = list_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void tick(const char* name, bool on = true) { lw<QCheckBox>(name)->setChecked(on); }
    void pickProduct(const QString& code)
    {
        auto* l = lw<ListView>("ListBart");
        int row = -1;
        for (int r = 0; r < l->rowCount(); ++r)
            if (l->itemText(r) == code) row = r;
        ASSERT_GE(row, 0) << code.toStdString();
        test::userClickItem(*l, row);
    }
    void listPress(const char* name) { lw<QPushButton>(name)->click(); }
    QStringList listed(const QString& caption = QStringLiteral("Konserve Nr.:"))
    {
        QStringList out;
        const DataGrid& g = *list_->SSDBGrid1();
        for (int r = 0; r < g.rowCount(); ++r) out << g.cell(r, caption);
        return out;
    }
    // Searches the free units of a product of group A and selects the given one in the grid.
    void selectUnit(const QString& knr, const QString& bart = QStringLiteral("EK"))
    {
        for (const char* c : {"Check1", "Check2", "Check3", "Check4", "Check11", "Check13", "Check15", "Check17"}) tick(c);
        pickProduct(bart);
        listPress("Command1");
        DataGrid& g = *list_->SSDBGrid1();
        for (int r = 0; r < g.rowCount(); ++r)
            if (g.cell(r, QStringLiteral("Konserve Nr.:")) == knr) {
                userClickRow(g, r);
                return;
            }
        ADD_FAILURE() << "unit not listed " << knr.toStdString();
    }

    frmKonsRetour& openReturn()
    {
        back_.reset(new frmKonsRetour);
        back_->show();
        back_->Form_Activate();
        return *back_;
    }
    template <class T = QWidget>
    T* rw(const char* name) const
    {
        T* found = back_->findChild<T*>(QString::fromLatin1(name));
        if (!found) ADD_FAILURE() << "no control " << name;
        return found;
    }
    void searchReturn(const QString& knr, const QString& bart = QStringLiteral("EK"))
    {
        rw<QLineEdit>("Text1")->setText(knr);
        rw<QComboBox>("Combo1")->setCurrentText(bart);
        rw<QPushButton>("Command2")->click();
    }

    QString one(const QString& sql, const QVariantList& params = {})
    {
        const auto v = db().scalar(sql, params);
        return !v ? QStringLiteral("<none>") : v->isNull() ? QStringLiteral("<NULL>") : v->toString();
    }

    std::unique_ptr<frmKonsList> list_;
    std::unique_ptr<frmKonsRetour> back_;
};

}  // namespace hemora::test
