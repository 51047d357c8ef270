#include "core/Guard.h"
#include "core/RecentlyKept.h"

#include "core/HemoraError.h"
#include "core/Schema.h"
#include "core/VbStrings.h"

#include <array>

namespace hemora::guard {

namespace {

void appendValueText(QString& to, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return;
    if (v.typeId() == QMetaType::Bool) {
        to += v.toBool() ? QLatin1StringView("-1") : QLatin1StringView("0");
        return;
    }
    // Trimmed of blanks as the triggers' TRIM does (not of other white space).
    const QString s = v.toString();
    qsizetype from = 0, end = s.size();
    while (from < end && s.at(from) == QLatin1Char(' ')) ++from;
    while (end > from && s.at(end - 1) == QLatin1Char(' ')) --end;
    to += QStringView(s).sliced(from, end - from);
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
    constexpr qsizetype kFew = 8;
    if (values.size() > kFew || values.isEmpty()) {
        QString out;
        out.reserve(16 * values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i > 0) out += QChar(31);
            appendValueText(out, values.at(i));
        }
        return out;
    }
    static const QString yes = QStringLiteral("-1"), no = QStringLiteral("0");
    std::array<QString, kFew> made;
    std::array<QStringView, kFew> part;
    qsizetype total = values.size() - 1;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QVariant& v = values.at(i);
        QStringView t;  // nothing for a NULL
        if (v.isNull() || !v.isValid()) t = QStringView();
        else if (v.typeId() == QMetaType::Bool) t = v.toBool() ? yes : no;
        else if (v.typeId() == QMetaType::QString)
            t = *static_cast<const QString*>(v.constData());
        else {
            made[i] = v.toString();
            t = made[i];
        }
        // Trimmed of blanks as the triggers' TRIM does (not of other white space).
        while (!t.isEmpty() && t.front() == QLatin1Char(' ')) t = t.sliced(1);
        while (!t.isEmpty() && t.back() == QLatin1Char(' ')) t.chop(1);
        part[i] = t;
        total += t.size();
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
