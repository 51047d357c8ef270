// Fixture of the SAP request workbench suites: the hospital fixture with the request table, the
// inbound patient key table, the service catalogues and the view of a case's patient. SAP's
// receiving program and the hospital feed are played by rows written through their gateways.
#pragma once
#include "HospitalFixture.h"
#include "controls/DataGrid.h"
#include "controls/UserActions.h"
#include "core/Clock.h"
#include "hospital/CDBInPat.h"
#include "hospital/CDBSAPANF.h"
#include "hospital/frmAnforderungen_SAP.h"

#include <QGroupBox>
#include <QTabWidget>

namespace hemora::test {

class SapAnfTest : public HospitalTest {
protected:
    void addTables(schema::Catalog& c) override
    {
        HospitalTest::addTables(c);
        if (!c.table(QStringLiteral("InPatPK"))) c.add(schema::inPatPKTable());
        schema::addSapRequestTables(c);
    }
    void SetUp() override
    {
        HospitalTest::SetUp();
        if (IsSkipped()) return;
        registerSapRequestWorkbench();
        for (const char* k : {"SAPANF_NOMSG4NOLEISTUNGFOUND", "KIND_NOAKSCREE", "BEFUND_TO_MFD", "AUTOVUE_PATNRTYP"})
            settings::setInteger(QString::fromLatin1(k), 0);
        settings::setInteger(QStringLiteral("SAP_ANFORDERUNG"), 1);
    }
    void TearDown() override
    {
        if (QWidget* w = screens::instance(frmAnforderungen_SAP::Name)) w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        HospitalTest::TearDown();
    }

    // A request position as SAP's receiving program writes it.
    void request(const QString& fall, const QString& order, const QString& activity, const QString& status = QStringLiteral("NEW"),
                 const QString& hmrmenge = QStringLiteral("0"), const QString& actquant = QStringLiteral("1"),
                 const QString& anamnesis = QStringLiteral("Grund"), const QString& prefdate = QStringLiteral("20240316"))
    {
        cSAPANF r;
        r.PatId = QStringLiteral("P") + fall;
        r.Fallnummer = fall;
        r.Einrichtung = QStringLiteral("E1");
        r.OrderID = order;
        r.OrderPri = QStringLiteral("2");
        r.AnfArzt = QStringLiteral("A77");
        r.Anamnesis = anamnesis;
        r.ActivityID = activity;
        r.Demandunip = QStringLiteral("st1");
        r.ActQuant = actquant;
        r.Prefdate = prefdate;
        r.HmrMenge = hmrmenge;
        r.HmrStatus = status;
        r.WANNEIN = QStringLiteral("2024.03.1510:00:00");
        r.WEREIN = QStringLiteral("5");
        CDBSAPANF gw;
        gw.Insert(r, db());
        ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    }
    // A patient as the hospital feed delivers it.
    void feed(const QString& mac, const QString& lic, const QString& name = QStringLiteral("Muster"),
              const QString& vorname = QStringLiteral("Anna"), const QString& gebJ = QStringLiteral("1960.02.01"),
              const QString& status = QString())
    {
        CInPat r;
        r.MAC = mac;
        r.LIC = lic;
        r.Name = name;
        r.vorname = vorname;
        r.GebDatJJJJMMTT = gebJ;
        r.GebDatTTMMJJJJ = gebJ.mid(8, 2) + QLatin1Char('.') + gebJ.mid(5, 2) + QLatin1Char('.') + gebJ.left(4);
        r.GESCHLECHT = QStringLiteral("W");
        r.SVNR = QStringLiteral("1234");
        r.Geburtsname = QStringLiteral("Alt");
        r.station = QStringLiteral("st1");
        r.StatusUebernahme = status;
        r.WEREIN = QStringLiteral("1");
        CDBInPat gw;
        gw.Insert(r, db());
        ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    }
    void service(const QString& refNr, const QString& kurz, const QString& name = QString())
    {
        row("ref_leistung", {"ref_nr", "kurzbez", "bezeichnung", "aktiv"}, {refNr, kurz, name.isEmpty() ? kurz + QStringLiteral(" lang") : name, -1});
    }
    QString status(const QString& order)
    {
        const auto v = db().scalar(QStringLiteral("SELECT hmrstatus FROM SAPANF WHERE orderid = ?"), {order});
        return v ? v->toString() : QStringLiteral("<none>");
    }

    // The workbench opened from the admission screen's button.
    frmAnforderungen_SAP& workbench()
    {
        if (!screen()) open();
        // As the user opens it: the admission screen's button.
        screen()->setButtonVisible(S::Button::pbAnforderungen, true);
        screen()->setButtonEnabled(S::Button::pbAnforderungen, true);
        child<QPushButton>("pbAnforderungen")->click();
        auto* w = static_cast<frmAnforderungen_SAP*>(screens::instance(frmAnforderungen_SAP::Name));
        if (!w) throw std::runtime_error("workbench did not open");
        platform::script::clearShown();
        return *w;
    }
    frmAnforderungen_SAP* openWorkbench() const
    {
        return static_cast<frmAnforderungen_SAP*>(screens::instance(frmAnforderungen_SAP::Name));
    }
    template <class T>
    static T* in(QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QString::fromLatin1(name));
        if (!c) throw std::runtime_error(std::string("no control ") + name);
        return c;
    }
    static DataGrid& grid(QWidget& w, const char* name) { return *in<DataGrid>(w, name); }
    static void press(QWidget& w, const char* name) { in<QPushButton>(w, name)->click(); }
    static QString text(QWidget& w, const char* name) { return in<QLabel>(w, name)->text(); }
    static QStringList rowCells(DataGrid& g, int r)
    {
        QStringList out;
        for (int c = 0; c < g.columnCount(); ++c) out << g.cell(r, c);
        return out;
    }
    // Selects overview rows as the user does (first click, then ctrl-clicks) and presses "Bearbeiten".
    void edit(frmAnforderungen_SAP& w, const QList<int>& rows)
    {
        DataGrid& g = grid(w, "gridMAIN");
        for (int i = 0; i < rows.size(); ++i) userClickRow(g, rows.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        press(w, "pbBearbeiten");
    }
};

}  // namespace hemora::test
