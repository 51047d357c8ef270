#include "core/Schema.h"

namespace hemora::schema {

// Tables owned by error handling, start-up, log-on and the main window. Each topic adds its own
// function here as it lands.
void addCoreTables(Catalog& catalog)
{
    Q_UNUSED(catalog);
}

}  // namespace hemora::schema
