// Lindgau: the association's archive and gateway lookups.
#pragma once
#include <QString>

namespace hemora::db {
class Database;
}

namespace Lindgau {

// "letzter DCT: <result> <dd.mm.yyyy>" of the patient's last direct Coombs test with a result (by
// admission, active or not); "" when there is none.
QString LastDCT4Patient(const QString& pnr, hemora::db::Database& db1);

}  // namespace Lindgau
