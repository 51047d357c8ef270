// What the unit documents share: a fresh formula table per document, opening a template from the
// template folder, reading columns that may or may not be NULL, and the trace of a document.
#pragma once
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "reports/HMLOCREP_1_output.h"

#include <utility>
#include <vector>

namespace HMLOCREP_1::unitdoc {

namespace reports = hemora::reports;

using Pairs = std::vector<std::pair<QString, QString>>;

// The template opened as the report engine does it: a name from a table or a setting that leaves
// the template folder is refused (error 75), a missing file raises 53.
struct Opened {
    reports::ApplicationPtr app;
    reports::ReportPtr report;
};
inline Opened openTemplate(const QString& name)
{
    Opened o;
    o.app = std::make_shared<reports::Application>();
    o.report = o.app->OpenReport(reports::templatePath(name), 1);
    return o;
}

// A column read with a NULL test: NULL gives "".
inline QString text(const hemora::db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString();
}
inline QString trimmed(const hemora::db::Recordset& rs, const char* column) { return hemora::vb::trim(text(rs, column)); }
// A column read without a NULL test: NULL is an error (94) as it was.
inline QString must(const hemora::db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull())
        throw hemora::HemoraError(hemora::err::InvalidUseOfNull,
                                  hemora::err::text(hemora::err::InvalidUseOfNull) + QStringLiteral(" (") +
                                      QString::fromLatin1(column) + QLatin1Char(')'));
    return v.toString();
}

inline void trace(const QString& text)
{
    if (hemora::settings::integer(QStringLiteral("TRACE")) == 1) trace_print(text);
}

inline int setting(const char* key) { return hemora::settings::integer(QString::fromLatin1(key)); }
inline QString settingText(const char* key) { return hemora::settings::text(QString::fromLatin1(key)); }

}  // namespace HMLOCREP_1::unitdoc
