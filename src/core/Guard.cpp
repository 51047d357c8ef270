#include "core/Guard.h"
#include "core/RecentlyKept.h"

#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/VbStrings.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>

namespace hemora::guard {

namespace {

// A value as the grants compare it: its text trimmed of blanks as the triggers' TRIM does (not of
// other white space), nothing for NULL, -1 / 0 for a bool. `made` holds a text made for it.
QStringView valueText(const QVariant& v, QString& made)
{
    static const QString yes = QStringLiteral("-1"), no = QStringLiteral("0");
    QStringView t;
    if (v.isNull() || !v.isValid()) return t;
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? yes : no;
    if (v.typeId() == QMetaType::QString) t = *static_cast<const QString*>(v.constData());
    else t = made = v.toString();
    while (!t.isEmpty() && t.front() == QLatin1Char(' ')) t = t.sliced(1);
    while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
    return t;
}

// The name schema::valuedGate gives a gate's valued grant for a column, kept for the few a thread
// named last: each unit of a receipt grants the same two (its label's and its expiry's).
QString valuedName(const char* gate, const QString& column)
{
    struct Named {
        QByteArray gate;
        QString column, valued;
    };
    thread_local RecentlyKept<Named, 8> named;
    if (const Named* n = named.find([&](const Named& n) { return !n.gate.isNull() && n.gate == gate && n.column == column; }))
        return n->valued;
    Named& n = named.replaceOldest();
    n = {QByteArray(gate), column, schema::valuedGate(QString::fromLatin1(gate), column)};
    return n.valued;
}

}  // namespace

QString rowText(const QVariantList& values)
{
    // Each value's trimmed characters first, then one text of their exact length: a grant's key
    // and values are made once for every row a gate lets in.
    QVarLengthArray<QString, 8> made(values.size());
    QVarLengthArray<QStringView, 8> part(values.size());
    qsizetype total = std::max<qsizetype>(0, values.size() - 1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        part[i] = valueText(values.at(i), made[i]);
        total += part[i].size();
    }
    QString out(total, Qt::Uninitialized);
    QChar* to = out.data();
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) *to++ = QChar(31);
        to = std::copy(part[i].begin(), part[i].end(), to);
    }
    return out;
}

void Access::grant(db::Database& db, const char* gate, const QStringList& tables, const QVariantList& key, const QVariantList& owner)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Freigabe außerhalb einer Arbeitseinheit: ") + tables.join(QStringLiteral(", ")));
    std::vector<std::array<QString, 5>> rows;
    for (const QString& t : tables)
        rows.push_back({QString::fromLatin1(gate), t.toLower(), rowText(key), owner.isEmpty() ? QString() : rowText(owner), QString()});
    db.grantRows(rows);
}

void Access::grantValues(db::Database& db, const char* gate, const QString& table, const QString& column, const QVariantList& key,
                         const QVariantList& values)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Freigabe außerhalb einer Arbeitseinheit: ") + table);
    db.grantRows({{valuedName(gate, column), table.toLower(), rowText(key), QString(), rowText(values)}});
}

int Access::setUp(db::Database& db, bool outsideUnitsOnly)
{
    const int before = static_cast<int>(db.setUp_);
    if (outsideUnitsOnly) db.setUpOutsideUnits(true);
    else db.setUpGuard(db::Database::SetUp::All);
    return before;
}

void Access::endSetUp(db::Database& db, bool outsideUnitsOnly, int before)
{
    if (outsideUnitsOnly) db.setUpOutsideUnits(false);
    else db.setUpGuard(static_cast<db::Database::SetUp>(before));
}

SetUp::SetUp(db::Database& db, bool outsideUnitsOnly) : db_(db), outside_(outsideUnitsOnly), before_(Access::setUp(db_, outsideUnitsOnly)) {}

SetUp::~SetUp()
{
    try {
        if (db_.isOpen()) Access::endSetUp(db_, outside_, before_);
    } catch (const HemoraError&) {
        // A connection lost meanwhile holds nothing any more.
    }
}

}  // namespace hemora::guard
