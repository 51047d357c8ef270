#include "serology/SerologySchema.h"

#include "core/Schema.h"
#include "serology/AntigenTables.h"
#include "serology/diamed/DiaMedTables.h"

namespace hemora::schema {

void addSerologyTables(Catalog& catalog)
{
    // The weak-D long texts offered on the blood-group screen; maintained outside the program.
    Table dw;
    dw.name = QStringLiteral("DWLang");
    dw.columns = {col("pos", Type::Short), col("aktiv", Type::Short), text("DWWert", 50)};
    catalog.add(dw);
    // Antigen typing of units: the total paper's print rows and the work list view.
    addAntigenTables(catalog);
    // The archive of transferred DiaMed gel cards.
    addDiaMedTables(catalog);
}

}  // namespace hemora::schema
