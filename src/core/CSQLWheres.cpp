/*
 * Turns lists of conditions and sort terms into the tail of an SQL statement, with the conditions'
 * values collected apart for binding.
 */
#include "core/CSQLWheres.h"
#include "core/CSQLOrderBys.h"

namespace {
// "" for an empty list, else the head and the items' texts joined.
template <class List, class Text>
QString clause(const List& list, const QString& head, const QString& separator, Text text)
{
    // Without this a bare head such as " WHERE " would break the statement.
    if (list.Count() == 0) return {};
    QStringList parts;
    for (const auto& item : list) parts << text(item);
    return head + parts.join(separator);
}
}  // namespace

QString CSQLWheres::Where() const
{
    // AND binds tighter than OR, so a condition containing OR must bring its own brackets.
    return clause(*this, QStringLiteral(" WHERE "), QStringLiteral(" AND "), [](const CSQLWhere& w) { return w.Condition(); });
}

QVariantList CSQLWheres::Parameters() const
{
    QVariantList all;
    // Appends element by element: conditions with two values and one give three entries, not two
    // nested lists.
    for (const auto& w : list_) all << w.Parameters();
    return all;
}

std::shared_ptr<CSQLWhere> CSQLWheres::Add(const QString& SQLWhere, const QString& sKey, const QVariantList& parameters)
{
    auto w = std::make_shared<CSQLWhere>();
    w->setCondition(SQLWhere);
    w->setParameters(parameters);
    return list_.add(w, sKey);
}

QString CSQLOrderBys::OrderBy() const
{
    // Terms "A" and "B DESC" give " ORDER BY A , B DESC"; the earlier term sorts first.
    return clause(*this, QStringLiteral(" ORDER BY "), QStringLiteral(" , "),
                  [](const CSQLOrderBy& o) { return o.OrderBy(); });
}

std::shared_ptr<CSQLOrderBy> CSQLOrderBys::Add(const QString& SQLOrderBy, const QString& sKey)
{
    auto o = std::make_shared<CSQLOrderBy>();
    o->setOrderBy(SQLOrderBy);
    return list_.add(o, sKey);
}
