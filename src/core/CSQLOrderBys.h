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

class CSQLOrderBys {
public:
    void RemoveAll() { list_.clear(); }
    // "" when empty, else " ORDER BY " + the terms joined by " , ".
    QString OrderBy() const;
    std::shared_ptr<CSQLOrderBy> Add(const QString& SQLOrderBy, const QString& sKey = QString());
    std::shared_ptr<CSQLOrderBy> Item(int position) const { return list_.item(position); }
    std::shared_ptr<CSQLOrderBy> Item(const QString& key) const { return list_.item(key); }
    int Count() const { return list_.count(); }
    void Remove(int position) { list_.remove(position); }
    void Remove(const QString& key) { list_.remove(key); }
    auto begin() const { return list_.begin(); }
    auto end() const { return list_.end(); }

private:
    hemora::KeyedList<CSQLOrderBy> list_;
};
