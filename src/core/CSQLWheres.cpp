#include "core/CSQLWheres.h"
#include "core/CSQLOrderBys.h"

QString CSQLWheres::Where() const
{
    if (list_.count() == 0) return {};
    QStringList parts;
    for (const auto& w : list_) parts << w.Condition();
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

QVariantList CSQLWheres::Parameters() const
{
    QVariantList all;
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
    if (list_.count() == 0) return {};
    QStringList parts;
    for (const auto& o : list_) parts << o.OrderBy();
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(" , "));
}

std::shared_ptr<CSQLOrderBy> CSQLOrderBys::Add(const QString& SQLOrderBy, const QString& sKey)
{
    auto o = std::make_shared<CSQLOrderBy>();
    o->setOrderBy(SQLOrderBy);
    return list_.add(o, sKey);
}
