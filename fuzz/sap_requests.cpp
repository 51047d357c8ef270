// The ward requests SAP sends (SAPANF rows, as the receiving program writes them) read by the SAP
// request workbench: the overview of the open and cancelled cases, each case's positions, and the
// detail view of every listed case with its urgency, quantities and patient. An input is the rows,
// one a line in Windows-1252, their columns apart by TAB in the order below (fewer columns leave
// the rest empty). The feed knows the patients of the cases F1 and F2.
#include "FuzzSite.h"

#include "../tests/data/AdmissionScreenDouble.h"
#include "controls/DataGrid.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "data/LookupTables.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "hospital/CDBInPat.h"
#include "hospital/CDBSAPANF.h"
#include "hospital/frmAnforderungen_SAP.h"
#include "patients/AdmissionTables.h"
#include "platform/Platform.h"
#include "units/TransfusionTables.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace hemora;

db::Database& database()
{
    static db::Database db = [] {
        db::Database d = fuzz::siteFile("fuzz-sapanf.db", [](schema::Catalog& catalog) {
            schema::addAdmissionTables(catalog);
            if (!catalog.table(QStringLiteral("InPat"))) catalog.add(schema::inPatTable());
            if (!catalog.table(QStringLiteral("InPatPK"))) catalog.add(schema::inPatPKTable());
            schema::addSapRequestTables(catalog);
        });
        for (const char* mac : {"F1", "F2"}) {
            CInPat r;
            r.MAC = QString::fromLatin1(mac);
            r.LIC = QStringLiteral("L") + r.MAC;
            r.Name = QStringLiteral("Muster");
            r.vorname = QStringLiteral("Anna");
            r.GebDatJJJJMMTT = QStringLiteral("1960.02.01");
            r.GebDatTTMMJJJJ = QStringLiteral("01.02.1960");
            r.GESCHLECHT = QStringLiteral("W");
            r.station = QStringLiteral("st1");
            r.AKTIV = QStringLiteral("-1");
            r.WEREIN = QStringLiteral("1");
            CDBInPat gw;
            gw.Insert(r, d);
            if (gw.IsError()) {
                std::fprintf(stderr, "feed row: %s\n", qUtf8Printable(gw.ErrorText()));
                std::abort();
            }
        }
        // The catalogues that place a position: activity 123 is a product (EK), 200 a service.
        d.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, KR_TEST, pos, aktiv, EIGENBLUT) "
                                 "VALUES ('EK', 'Erythrozytenkonzentrat', -1, 1, -1, 0)"));
        d.execute(QStringLiteral("INSERT INTO ref_leistung (ref_nr, kurzbez, bezeichnung, aktiv) VALUES ('123', 'EK', 'EK lang', -1)"));
        d.execute(QStringLiteral("INSERT INTO ref_leistung (ref_nr, kurzbez, bezeichnung, aktiv) VALUES ('200', 'BGR', 'Blutgruppe', -1)"));
        return d;
    }();
    return db;
}

// The detail view is shown: a case was opened.
bool frameVisible(QWidget& w)
{
    QWidget* detail = w.findChild<QWidget*>(QStringLiteral("frDetailansicht"));
    return detail && !detail->isHidden();
}

}  // namespace

HEMORA_FUZZ_TARGET(sap_requests)
{
    db::Database& db = database();
    // SAP's values the workbench reports by design where it reads them: an urgency that is no
    // whole number in range (13, 6) when a case is opened, a quantity on "+" and on a decision.
    hemora::fuzz::allowErrorWindows([](const QString& protocol) {
        using hemora::fuzz::reports;
        for (int number : {13, 6})
            if (reports(protocol, "pbBearbeiten_Click", 4, number) || reports(protocol, "pbPlus_Click", 1, number) ||
                reports(protocol, "SetzePositionsstatus", 2, number))
                return true;
        return false;
    });
    settings::setInteger(QStringLiteral("SAP_ANFORDERUNG"), 1);
    db.execute(QStringLiteral("DELETE FROM SAPANF"));
    const QStringList lines = fromAnsi(hemora::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    int rows = 0;
    for (const QString& line : lines) {
        if (rows == 20) break;
        const QStringList c = QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t'));
        cSAPANF r;
        QString* into[] = {&r.Fallnummer, &r.OrderID, &r.ActivityID, &r.HmrStatus, &r.HmrMenge, &r.ActQuant, &r.Anamnesis,
                           &r.Prefdate,   &r.OrderPri, &r.PatId,     &r.Demandunip, &r.AnfArzt, &r.Einrichtung};
        for (int i = 0; i < int(sizeof into / sizeof *into); ++i) *into[i] = c.value(i);
        r.WANNEIN = QStringLiteral("2024.03.1510:00:00");
        r.WEREIN = QStringLiteral("5");
        CDBSAPANF gw;
        gw.Insert(r, db);
        // A row the table cannot hold (too long for a column) is refused as the receiving program's
        // insert would be: it never reaches the workbench.
        ++rows;
    }

    hemora::test::AdmissionScreenDouble screen;
    setAdmissionScreen(&screen);
    {
        frmAnforderungen_SAP w;
        w.Form_Load();
        DataGrid* main = w.findChild<DataGrid*>(QStringLiteral("gridMAIN"));
        if (!main) std::abort();
        const int cases = std::min(main->rowCount(), 5);
        for (int r = 0; r < cases && r < main->rowCount(); ++r) {
            main->clearSelection();
            main->setCurrentRow(r);
            main->addToSelection(main->bookmark(r));
            w.gridMAIN_Click();
            const QString urgency = main->cell(r, QStringLiteral("in_dringlich")).trimmed();
            const int windows = hemora::fuzz::errorWindowsSeen();
            w.pbBearbeiten_Click();
            // A case taken into the detail view without a report has SAP's urgency as a byte:
            // none (0) or a number that rounds into 0 to 255.
            if (hemora::fuzz::errorWindowsSeen() == windows && !w.RecFaelle().empty()) {
                bool ok = urgency.isEmpty();
                const double v = ok ? 0 : urgency.toDouble(&ok);
                if (!ok || !std::isfinite(v) || std::lround(v) != w.RecFaelle().front().in_dringlich ||
                    w.RecFaelle().front().in_dringlich < 0 || w.RecFaelle().front().in_dringlich > 255)
                    std::abort();
            }
            if (w.AnzLeist() < 0 || static_cast<size_t>(w.AnzLeist()) >= w.RecLeist().size() + 1) std::abort();
            // The positions' decisions: "+" on a product and its assignment. A quantity taken
            // without a report was a whole number, and "+" adds one.
            auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("tabAnforderungen"));
            DataGrid* products = w.findChild<DataGrid*>(QStringLiteral("gridAnforderungen_0"));
            if (tabs && products && frameVisible(w)) {
                tabs->setCurrentIndex(0);
                for (int p = 0; p < std::min(products->rowCount(), 3); ++p) {
                    products->setCurrentRow(p);
                    const QString before = products->cell(p, QStringLiteral("in_kmlanz"));
                    const bool done = products->cell(p, QStringLiteral("ch_status")) == QLatin1String("OK");
                    const int seen = hemora::fuzz::errorWindowsSeen();
                    w.pbPlusMinus_Click(1);
                    if (!done && hemora::fuzz::errorWindowsSeen() == seen) {
                        bool ok = false;
                        const double v = before.trimmed().toDouble(&ok);
                        if (!ok || !std::isfinite(v) ||
                            products->cell(p, QStringLiteral("in_kmlanz")) != QString::number(std::lround(v) + 1))
                            std::abort();
                    }
                    w.SetzePositionsstatus(QStringLiteral("ZU"));
                }
            }
            w.pbDetailAbbrechen_Click();
        }
        w.Form_Unload();
    }
    setAdmissionScreen(nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
