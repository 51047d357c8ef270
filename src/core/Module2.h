// Statement executor, busy cursor and quiet file delete.
#pragma once
#include "core/Db.h"

class QWidget;

namespace Module2 {

// Runs one action statement. Server kinds ("ORACLE", "INFORMIX", "SQLSERVER") pass it through
// unchanged, otherwise the local engine runs it. Traces to log_idu.txt when gIduTrace is 1.
// A lost handle (3420, 91) is reopened from gDbName/gDbConnect into `db` and the statement run
// again, a bounded number of times; any other error is retried once as pass-through. Errors that
// remain reach the caller. Inside a transaction nothing is retried: the unit of work decides.
void DBExecute(const QString& sql, hemora::db::Database& db, const hemora::db::Params& params = {});

// How many times one call reopens a lost database before the error reaches the caller.
inline constexpr int kMaxReopen = 3;

void SetHourglass(QWidget* window);
void ResetHourglass(QWidget* window);

// Deletes the file; any failure is ignored.
void DeleteFile(const QString& path);

}  // namespace Module2
