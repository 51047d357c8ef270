// Fixture of the ward request workbench suites: the stand-in PCS database with the site's start-up
// tables, the real admission screen the workbench opens from, and helpers for the overview, the
// detail view and the positions.
#pragma once
#include "PcsFixture.h"

#include "controls/DataGrid.h"
#include "core/StartupTables.h"
#include "hospital/frmAnforderungen.h"
#include "hospital/frmAuswahlLeist.h"
#include "units/Mod_Write_and_Check_Leistung.h"
#include "../controls/UserActions.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>

namespace hemora::test {

struct WardRequests : PcsTest {
    void addTables(schema::Catalog& c) override
    {
        PcsTest::addTables(c);
        schema::Catalog startup;
        schema::addStartupTables(startup);
        for (const char* t : {"whoami", "pcode"})
            if (!c.table(QString::fromLatin1(t))) c.add(*startup.table(QString::fromLatin1(t)));
    }
    void SetUp() override
    {
        PcsTest::SetUp();
        if (IsSkipped()) return;
        registerWardRequestWorkbench();
        connection(QStringLiteral("W"));
        connection(QStringLiteral("L"));
        row("whoami", {"INSTNAME", "aktiv", "RPKTONR"}, {QStringLiteral("KH"), -1, QStringLiteral("500")});
        setSetting(QStringLiteral("PCS_ANFORDERUNG"), 1);
        QFile::remove(platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT")));
        account(QStringLiteral("K1"), QStringLiteral("ST1"));
        account(QStringLiteral("K2"), QStringLiteral("ST2"));
        product(QStringLiteral("EK"), 1, -1, -1, QStringLiteral("Erythrozytenkonzentrat"));
        row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("BGR"), QStringLiteral("Blutgruppe"), -1});
        row("ref_leistung", {"kurzbez", "bezeichnung", "aktiv"}, {QStringLiteral("AGTD"), QStringLiteral("Coombs direkt"), -1});
    }
    void TearDown() override
    {
        if (frmAnforderungen* w = workbench()) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        PcsTest::TearDown();
    }

    frmAnforderungen* workbench() const
    {
        return static_cast<frmAnforderungen*>(screens::instance(QString::fromLatin1(frmAnforderungen::Name)));
    }
    // Opens the admission screen (when it is not open) and the workbench through its button.
    frmAnforderungen& openWorkbench()
    {
        if (!screen()) open();
        QPushButton* b = child<QPushButton>("pbAnforderungen");
        if (!b || !b->isEnabled()) throw std::runtime_error("pbAnforderungen not enabled");
        QTest::mouseClick(b, Qt::LeftButton);
        frmAnforderungen* w = workbench();
        if (!w) throw std::runtime_error("workbench did not open");
        return *w;
    }
    template <class T>
    T* wb(const char* name) const
    {
        return workbench()->findChild<T*>(QString::fromLatin1(name));
    }
    DataGrid& grid(const char* name) const { return *wb<DataGrid>(name); }
    QString label(const char* name) const { return wb<QLabel>(name)->text(); }
    void press(const char* name) const { QTest::mouseClick(wb<QPushButton>(name), Qt::LeftButton); }

    // A request head; `cols` override or add columns.
    void request(const QString& fall, int lfdnr, QMap<QString, QVariant> cols = {})
    {
        QMap<QString, QVariant> v{{"medi_zahl", fall},       {"in_lfdnr", lfdnr},         {"in_dringlich", 2},
                                  {"ch_status", "WA"},       {"da_orderdate", "15.03.2024"}, {"in_von_kost", "K1"},
                                  {"in_arzt", 7},            {"in_ordertime", 1422},      {"in_kostnum", 500},
                                  {"pcs_mand", 0}};
        for (auto it = cols.begin(); it != cols.end(); ++it) v[it.key()] = it.value();
        pcs("ordmain", v);
    }
    void position(qlonglong fall, int ord, int nr, const QString& code, int count, const QString& status = QStringLiteral("WA"),
                  const QVariant& info = QVariant(), int mand = 0)
    {
        pcs("ordleist", {"medi_zahl", "in_lfdnrord", "in_lfdnrleist", "ch_kmlcode", "in_kmlanz", "ch_status", "ch_info", "pcs_mand"},
            {fall, ord, nr, code, count, status, info, mand});
    }
    void doctor(const QString& num, const QString& name) { pcs("pat_arzt", {"arzt_num", "arzt_nam", "pcs_mand"}, {num, name, 0}); }
    // A case with its patient and a request of one product and one service.
    void standardRequest(qlonglong fall = 4711, const QString& id = QStringLiteral("A0000001"))
    {
        pcsCase(fall, id);
        patient(id, QStringLiteral("Muster"));
        request(QString::number(fall), 1);
        position(fall, 1, 1, QStringLiteral("EK"), 2);
        position(fall, 1, 2, QStringLiteral("BGR"), 1);
    }
    // Rows of a stand-in table, each as "col=value;..." in column order, sorted.
    QStringList pcsRows(const QString& sql)
    {
        db::Database d = pcsDb();
        const db::Recordset rs = d.query(sql);
        QStringList out;
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            for (int i = 0; i < r.size(); ++i) cells << rs.columns().at(i) + QLatin1Char('=') + (r.at(i).isNull() ? QStringLiteral("NULL") : r.at(i).toString());
            out << cells.join(QLatin1Char(';'));
        }
        return out;
    }
    QStringList gridRows(DataGrid& g, const QStringList& keys)
    {
        QStringList out;
        for (int r = 0; r < g.rowCount(); ++r) {
            QStringList cells;
            for (const QString& k : keys) cells << g.cell(r, k);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Opens the request on overview row `row` in the detail view by a double click.
    void openRequest(int row)
    {
        userClickRow(grid("gridMAIN"), row);
        userDoubleClickRow(grid("gridMAIN"), row);
    }
    QString ept() const { return fileText(platform::ProgramFile(platform::ProgramName() + QStringLiteral(".EPT"))); }
};

}  // namespace hemora::test
