// The condition list of the table gateways. A condition's text is chosen by the program and holds
// a "?" marker wherever a value from data or a user goes; the values travel as Parameters and are
// bound, never written into the text.
#pragma once
#include "core/KeyedList.h"

#include <QVariant>

class CSQLWhere {
public:
    void setCondition(const QString& condition) { condition_ = condition; }
    const QString& Condition() const { return condition_; }
    void setParameters(const QVariantList& values) { parameters_ = values; }
    const QVariantList& Parameters() const { return parameters_; }

private:
    QString condition_;
    QVariantList parameters_;
};

class CSQLWheres : public hemora::KeyedCollection<CSQLWhere> {
public:
    // "" when empty, else " WHERE " + the conditions joined by " AND " (no brackets added).
    QString Where() const;
    // The values of all conditions in the order of their markers in Where().
    QVariantList Parameters() const;
    std::shared_ptr<CSQLWhere> Add(const QString& SQLWhere, const QString& sKey = QString(),
                                   const QVariantList& parameters = {});
};
