// The sort list of the table gateways: terms chosen by the program (column names and directions),
// never values.
#pragma once
#include "core/KeyedList.h"

class CSQLOrderBy {
public:
    void setOrderBy(const QString& orderBy) { orderBy_ = orderBy; }
    const QString& OrderBy() const { return orderBy_; }

private:
    QString orderBy_;
};

class CSQLOrderBys : public hemora::KeyedCollection<CSQLOrderBy> {
public:
    // "" when empty, else " ORDER BY " + the terms joined by " , ".
    QString OrderBy() const;
    std::shared_ptr<CSQLOrderBy> Add(const QString& SQLOrderBy, const QString& sKey = QString());
};
