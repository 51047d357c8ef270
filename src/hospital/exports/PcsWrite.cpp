/*
 * Gives the PCS exports their connection data and their client filter. A caller takes the row name
 * from LandXRB, turns it into a connect string, and lets PcsClient extend SQL and parameters
 * together before the statement is traced and run.
 */
#include "hospital/exports/PcsWrite.h"

#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "hospital/Module7_hospital.h"

namespace Write_spec_for_hemora {

using namespace hemora;
using vb::trim;

std::optional<QString> pcsWriteRowName(db::Database& db, QString& last)
{
    // Set before the query, so a caller that logs a failure has this statement.
    last = QStringLiteral("Select KHNAME from LandXRB where hemora_duko = 'W' and aktiv = -1 order by pos");
    const db::Recordset rs = db.query(last);
    if (rs.isEOF()) return std::nullopt;
    return trim(rs.text(QStringLiteral("KHNAME")));
}

QString pcsConnectString(const QString& khname, const QString& kind, db::Database& db)
{
    QString khnr, dsn, database, uid, pwd, protocol;
    Module7::get_kh_landxrb(khname, khnr, dsn, database, uid, pwd, protocol, kind, db);
    return QStringLiteral("DSN=") + trim(dsn) + QStringLiteral(";UID=") + trim(uid) + QStringLiteral(";PWD=") + trim(pwd) +
           QLatin1Char(';');
}

PcsClient pcsClient()
{
    const QString mandant = trim(settings::text(QStringLiteral("PCS_MANDANT")));
    PcsClient c;
    // Empty or negative means no client; "0" still applies and filters on pcs_mand = 0.
    c.applies = !mandant.isEmpty() && settings::readNumber(mandant) >= 0;
    c.value = c.applies ? static_cast<qlonglong>(settings::readNumber(mandant)) : 0;
    return c;
}

void PcsClient::condition(QString& sql, db::Params& params) const
{
    if (!applies) return;
    // Marks bind by position: the WHERE must already stand, with params holding exactly its values
    // so far.
    sql += QStringLiteral(" AND pcs_mand = ?");
    params << value;
}

void PcsClient::column(QString& columns, db::Params& params) const
{
    if (!applies) return;
    // Columns added after this call need their values appended after it too.
    columns += QStringLiteral(", pcs_mand");
    params << value;
}

void pcsTrace(const QString& sql, const db::Params& params, const QString& caller)
{
    if (settings::integer(QStringLiteral("TRACE_PCS")) == 1)
        mod_tools::PCS_LOG_SQLSTMT(Module7::pcsStatementText(sql, params), caller);
}

}  // namespace Write_spec_for_hemora
