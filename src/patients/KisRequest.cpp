#include "patients/KisRequest.h"

#include "core/AnsiFile.h"

namespace hemora::kis {

QStringList readDelimited(const QByteArray& bytes, int max)
{
    const QString t = fromAnsi(bytes);
    QStringList values;
    qsizetype i = 0;
    const qsizetype n = t.size();
    const auto lineEnd = [&](qsizetype at) { return at < n && (t.at(at) == QLatin1Char('\r') || t.at(at) == QLatin1Char('\n')); };
    const auto skipDelimiter = [&] {
        if (i < n && t.at(i) == QLatin1Char(',')) {
            ++i;
        } else if (lineEnd(i)) {
            if (t.at(i) == QLatin1Char('\r') && i + 1 < n && t.at(i + 1) == QLatin1Char('\n')) ++i;
            ++i;
        }
    };
    while (values.size() < max) {
        while (i < n && (t.at(i) == QLatin1Char(' ') || t.at(i) == QLatin1Char('\t'))) ++i;
        if (i >= n) break;
        QString v;
        if (t.at(i) == QLatin1Char('"')) {
            const qsizetype close = t.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                v = t.mid(i + 1);
                i = n;
            } else {
                v = t.mid(i + 1, close - i - 1);
                i = close + 1;
                // Anything between the closing quote and the delimiter is passed over.
                while (i < n && t.at(i) != QLatin1Char(',') && !lineEnd(i)) ++i;
            }
        } else {
            const qsizetype start = i;
            while (i < n && t.at(i) != QLatin1Char(',') && !lineEnd(i)) ++i;
            v = t.mid(start, i - start);
            while (!v.isEmpty() && (v.back() == QLatin1Char(' ') || v.back() == QLatin1Char('\t'))) v.chop(1);
        }
        values << v;
        skipDelimiter();
    }
    return values;
}

Reply classify(const QStringList& values)
{
    if (values.size() < 2) return Reply::Short;
    if (values.at(1).startsWith(QLatin1String("FEHLER"))) return Reply::Error;
    return values.size() < 11 ? Reply::Short : Reply::Data;
}

QString signedNumber(long n) { return (n >= 0 ? QStringLiteral(" ") : QString()) + QString::number(n); }

QString widened(const QString& trimmed)
{
    return trimmed.size() == 16 ? trimmed.left(8) + QStringLiteral("    ") + trimmed.right(8) : trimmed;
}

bool plainReplyName(const QString& trimmed)
{
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String("..")) return false;
    for (const QChar c : trimmed)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32) return false;
    return !trimmed.contains(QLatin1String(".."));
}

CaseNumber prepareRegional(const QString& trimmed)
{
    CaseNumber c;
    c.number = trimmed.size() == 7 ? trimmed.left(2) + QLatin1Char('0') + trimmed.right(5) : trimmed;
    for (qsizetype i = 0; i < 3 && i < c.number.size(); ++i)
        if (c.number.at(i).unicode() >= 'A' && c.number.at(i).unicode() <= 'Z') c.classLetter = true;
    c.prefix = c.number.left(c.number.size() - 8);
    c.casePart = c.number.right(8);
    // The numeric value of the case part; a part that is no number names no case.
    qlonglong value = 0;
    for (const QChar ch : c.casePart) {
        if (ch == QLatin1Char(' ')) continue;
        if (!ch.isDigit()) {
            c.refused = true;
            return c;
        }
        value = value * 10 + ch.digitValue();
    }
    if (value < 30000000) c.casePart = QString::number(value + 2000000000LL);
    return c;
}

Lookup chooseLookup(const QString& trimmed, const LookupSettings& s)
{
    if (s.duko == 0 && s.systema == 0 && s.pcs == 0 && s.sap == 0 && s.hl7 == 0) return Lookup::Request;
    const qsizetype len = trimmed.size();
    if (len >= 7 && len <= 13 && (s.duko >= 1 || s.systema == 1)) return s.duko == 1 ? Lookup::Duko : Lookup::Systema;
    if (s.pcs == 1) return Lookup::Pcs;
    if (s.pcs == 2) return Lookup::PcsMerant;
    if (s.sap == 1) return Lookup::Sap;
    if (s.hl7 == 1) return Lookup::Hl7;
    return Lookup::None;
}

}  // namespace hemora::kis
