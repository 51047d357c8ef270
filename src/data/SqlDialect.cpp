#include "data/SqlDialect.h"

#include <QRegularExpression>
#include <QStringList>

namespace hemora::sqldialect {

QString orderClause(const QString& setting, const std::function<bool(const QString&)>& isColumn)
{
    static const QRegularExpression item(
        QStringLiteral("^\\s*(?:([A-Za-z_][A-Za-z0-9_]*)|substr\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*,\\s*(\\d{1,3})\\s*,"
                       "\\s*(\\d{1,3})\\s*\\))(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString body = vb::trim(setting);
    if (body.left(8).toUpper() == QLatin1String("ORDER BY")) body = body.mid(8);
    if (vb::trim(body).isEmpty()) return {};
    // Items are split at the commas outside parentheses.
    QStringList items;
    int depth = 0;
    QString current;
    for (const QChar ch : body) {
        if (ch == QLatin1Char('(')) ++depth;
        else if (ch == QLatin1Char(')')) --depth;
        if (ch == QLatin1Char(',') && depth == 0) {
            items << current;
            current.clear();
        } else {
            current += ch;
        }
    }
    items << current;
    QStringList parts;
    for (const QString& part : items) {
        const auto m = item.match(part);
        if (!m.hasMatch()) return {};
        const QString dir = m.captured(5).isEmpty() ? QString() : QLatin1Char(' ') + m.captured(5).toUpper();
        if (!m.captured(1).isEmpty()) {
            if (!isColumn(m.captured(1))) return {};
            parts << m.captured(1) + dir;
        } else {
            if (!isColumn(m.captured(2))) return {};
            parts << QStringLiteral("substr(%1,%2,%3)").arg(m.captured(2), m.captured(3), m.captured(4)) + dir;
        }
    }
    return QStringLiteral("ORDER BY ") + parts.join(QStringLiteral(", "));
}

}  // namespace hemora::sqldialect
