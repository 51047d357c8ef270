// The write road into the PCS database that both PCS exports take: the write row of landxrb, the
// connect string, the client condition and the statement trace.
#pragma once
#include "core/Db.h"

#include <QString>
#include <optional>

namespace Write_spec_for_hemora {

// The trimmed KHNAME of the first active 'W' row of landxrb by pos; nullopt without one. `last`
// receives the statement, for the callers' error lines.
std::optional<QString> pcsWriteRowName(hemora::db::Database& db, QString& last);
// "DSN=…;UID=…;PWD=…;" of the active row of that name and kind. The password is used only to
// connect: never log, trace or show this text.
QString pcsConnectString(const QString& khname, const QString& kind, hemora::db::Database& db);

// The client condition of PCS_MANDANT: it applies when the trimmed value is not empty and does not
// read as a negative number.
struct PcsClient {
    bool applies = false;
    qlonglong value = 0;
    // " AND pcs_mand = ?" with its value, when it applies.
    void condition(QString& sql, hemora::db::Params& params) const;
    // ", pcs_mand" with its value, when it applies.
    void column(QString& columns, hemora::db::Params& params) const;
};
PcsClient pcsClient();

// With TRACE_PCS 1: the statement with its values written in, into the statement trace.
void pcsTrace(const QString& sql, const hemora::db::Params& params, const QString& caller);

}  // namespace Write_spec_for_hemora

namespace Write_spec_for_hemora {

// The products an admission received, into the PCS order of its case: the first open service record
// of the code completes the open PCS position of its order, or is added as a completed position;
// then the admission's open records of the code are marked exported (komplika -1).
void write_konserven_to_pcs(const QString& pnr, const QString& aufnahme, const QString& code, hemora::db::Database& db1);

}  // namespace Write_spec_for_hemora
