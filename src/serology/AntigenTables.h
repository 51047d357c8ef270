// Tables of the antigen typing of units that no writer owns: the print rows of a commit's total
// paper and the work list of units waiting for their typing.
#pragma once
#include <QStringList>

namespace hemora::schema {
class Catalog;
struct Table;
enum class Engine;
void addAntigenTables(Catalog& catalog);
Table ak4konsGesPrintTable();
// The site's work list view, created only where the database holds no object of that name.
QStringList offeneAk4konsStatements(Engine engine);
}  // namespace hemora::schema
