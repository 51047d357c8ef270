/*
 * Registers the site's tables, views and upgrade steps in the one catalogue that schema::site()
 * returns. createSite and upgradeSite both call this before they hand that catalogue to the
 * database. A new database is created from the definitions added here, while an existing one gets
 * its changes through the upgrade steps, so a new table needs both.
 */
#include "app/SiteSchema.h"

#include "app/SiteUpgrades.h"
#include "archive/mod_ldgaqrm.h"

#include "archive/ArchiveTables.h"

#include "core/Schema.h"
#include "data/WriterTables.h"
#include "hospital/HospitalTables.h"
#include "hospital/CDBSAPANF.h"
#include "hospital/exports/ExportTables.h"
#include "hospital/sap/SapOutboxTables.h"
#include "data/LookupTables.h"
#include "data/StatusTables.h"
#include "patients/AddressTables.h"
#include "patients/AdmissionTables.h"
#include "patients/PatListTables.h"
#include "reports/ReportsSchema.h"
#include "serology/SerologySchema.h"
#include "serology/ScreeningViews.h"
#include "serology/BgrDetailView.h"
#include "serology/coombs/CoombsViews.h"
#include "units/UnitsTables.h"
#include "units/IssueTables.h"
#include "data/CDBSAPORDER.h"
#include "data/SAPKonsbe.h"
#include "instruments/InstrumentTables.h"
#include "instruments/ortho/AutoVueTables.h"
#include "units/TransfusionTables.h"

#include <mutex>

namespace hemora {

void fillSiteSchema()
{
    static std::once_flag once;
    // Concurrent callers wait here until the first one has finished. If a step throws, the flag
    // stays unset and the next call runs the whole list again, over whatever was already added.
    std::call_once(once, [] {
        // Must stay a reference: a copy would be filled and then dropped at the end of the lambda.
        schema::Catalog& site = schema::site();
        schema::addCoreTables(site);
        schema::addWriterTables(site);
        schema::addLookupTables(site);
        schema::addStatusTables(site);
        schema::addReportTables(site);
        schema::addSerologyTables(site);
        schema::addAdmissionTables(site);
        schema::addAddressTables(site);
        schema::addUnitsTables(site);
        schema::addHospitalTables(site);
        schema::addFindingsExportTables(site);
        schema::addIssueTables(site);
        schema::addTransfusionTables(site);
        schema::addArchiveTables(site);
        schema::addDayNumberTables(site);
        // Added only when no call above has registered a table of this name; upgrade step 38
        // creates it from the same definition in existing databases.
        if (!site.table(QStringLiteral("BCCode2BGR"))) site.add(schema::bcCode2BgrTable());
        schema::addPatListTables(site);
        schema::addSapOrderTables(site);
        schema::addSapKonsbeTables(site);
        schema::addSapOutboxTables(site);
        schema::addInstrumentTables(site);
        schema::addAutoVueTables(site);
        schema::addScreeningViews(site);
        schema::addBgrDetailView(site);
        schema::addCoombsViews(site);
        schema::addArchiveViews(site);
        schema::addSapRequestTables(site);
        // Each further folder adds its tables here as it lands.
        schema::addSiteUpgrades(site);
    });
}

}  // namespace hemora
