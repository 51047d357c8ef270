#include "core/Schema.h"
#include "core/AnalyserTables.h"
#include "core/CommonTables.h"
#include "core/StartupTables.h"

namespace hemora::schema {

// Tables owned by error handling, start-up, log-on and the main window. Each topic adds its own
// function here as it lands.
void addCoreTables(Catalog& catalog)
{
    addCommonTables(catalog);
    addStartupTables(catalog);
    addAnalyserTables(catalog);
}

}  // namespace hemora::schema
