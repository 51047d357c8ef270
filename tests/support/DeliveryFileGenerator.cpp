#include "support/DeliveryFileGenerator.h"

#include "core/AnsiFile.h"

#include <QStringList>

namespace hemora::test {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString isbtCodeOf(const DeliveredUnit& u)
{
    if (!u.isbtCode.isEmpty()) return u.isbtCode;
    const bool pos = u.rh != QLatin1String("-");
    const QString abo = u.abo.left(1) == QLatin1String("A") && u.abo.endsWith(QLatin1Char('B')) ? QStringLiteral("AB") : u.abo.left(1);
    if (abo == QLatin1String("0")) return pos ? QStringLiteral("5100") : QStringLiteral("9500");
    if (abo == QLatin1String("A")) return pos ? QStringLiteral("6200") : QStringLiteral("0600");
    if (abo == QLatin1String("B")) return pos ? QStringLiteral("7300") : QStringLiteral("1700");
    return pos ? QStringLiteral("8400") : QStringLiteral("2800");
}

// Header: record mark, delivery-note number, supplier, date, number of lines (header and end line
// included), then the sender's further fields.
QString header(const QString& lsnr, size_t units)
{
    return QStringLiteral("LS/") + lsnr + QStringLiteral("/BSD/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QLatin1Char('/') + QString::number(units + 2) + QStringLiteral("/1/0/0/0/0") + CRLF;
}

QString slashLine(const DeliveredUnit& u, const QString& field4)
{
    const QStringList f = {QStringLiteral("KO"), u.knr, u.productCode, field4, QStringLiteral("1"),
                           u.expiry.toString(QStringLiteral("yyyyMMdd")), QStringLiteral("1"), u.abo, u.formula, u.kell};
    return f.join(QLatin1Char('/')) + CRLF;
}

QString put(QString line, int position, const QString& text)
{
    while (line.size() < position - 1 + text.size()) line += QLatin1Char(' ');
    line.replace(position - 1, text.size(), text);
    return line;
}

}  // namespace

QByteArray nstobDeliveryFile(const QString& lsnr, const std::vector<DeliveredUnit>& units)
{
    QString out = header(lsnr, units.size());
    for (const DeliveredUnit& u : units) out += slashLine(u, QString());
    out += QStringLiteral("ENDE ") + lsnr + CRLF;
    return toAnsi(out);
}

QByteArray isbtDeliveryFile(const QString& lsnr, const std::vector<DeliveredUnit>& units)
{
    QString out = header(lsnr, units.size());
    for (const DeliveredUnit& u : units) out += slashLine(u, isbtCodeOf(u));
    out += QStringLiteral("ENDE ") + lsnr + CRLF;
    return toAnsi(out);
}

QString fixedPositionLine(const QString& lsnr, const DeliveredUnit& u)
{
    QString line = QStringLiteral("1");
    line = put(line, 2, u.knr.left(7).leftJustified(7));
    line = put(line, 9, u.productCode.rightJustified(4, QLatin1Char('0')).left(4));
    line = put(line, 29, lsnr.left(7).leftJustified(7));
    line = put(line, 49, (u.abo + QLatin1Char(' ')).left(2));
    const QString rh = u.rh == QLatin1String("+") ? QStringLiteral("POS") : u.rh == QLatin1String("-") ? QStringLiteral("NEG") : u.rh;
    line = put(line, 51, rh.left(3).leftJustified(3));
    line = put(line, 54, u.formula.left(10).leftJustified(10));
    const QString kell = u.kell == QLatin1String("+") ? QStringLiteral("POS") : u.kell == QLatin1String("-") ? QStringLiteral("NEG") : QString();
    line = put(line, 64, kell.leftJustified(4));
    line = put(line, 68, u.expiry.toString(QStringLiteral("yyyyMMdd")));
    if (!u.surname.isEmpty()) {
        line = put(line, 101, QStringLiteral("EB:"));
        line += u.surname + QLatin1Char(' ') + u.firstName;
    }
    return line;
}

QByteArray fixedPositionDeliveryFile(const QString& lsnr, const std::vector<DeliveredUnit>& units)
{
    QString out;
    for (const DeliveredUnit& u : units) {
        out += fixedPositionLine(lsnr, u) + CRLF;
        // The birth date is followed by one character the reader drops.
        if (!u.surname.isEmpty()) out += u.birthDate + QLatin1Char('*') + CRLF;
    }
    return toAnsi(out);
}

}  // namespace hemora::test
