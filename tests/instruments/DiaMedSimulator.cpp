#include "DiaMedSimulator.h"

#include "AnswerFile.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace hemora::test::diamed {

namespace {

const QString plus = QStringLiteral("++++");
const QString minus = QStringLiteral("-");

QString grade(bool positive) { return positive ? plus : minus; }

// Windows-1252 for the characters a card line holds (Latin-1 plus a few); others become "?".
QByteArray ansi(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        out.append(u < 0x100 ? static_cast<char>(u) : u == 0x20AC ? '\x80' : '?');
    }
    return out;
}

}  // namespace

QString groupText(const QString& group, bool rhPositive)
{
    return QStringLiteral("Gruppe: ") + group + QStringLiteral(" Rh (D): ") +
           (rhPositive ? QStringLiteral("positiv") : QStringLiteral("negativ"));
}

QString phenotypeText(const QString& phenotype, bool kellPositive)
{
    return QStringLiteral("Phänotyp: ") + phenotype + QStringLiteral(" Kell: ") +
           (kellPositive ? QStringLiteral("positiv") : QStringLiteral("negativ"));
}

QString screenText(const QString& enzyme, const QString& coombs)
{
    return QStringLiteral("A.S. Enzymtest: ") + enzyme + QStringLiteral(" A.S. Coombstest: ") + coombs;
}

QString reverseText(const QString& group) { return QStringLiteral("Gruppe: ") + group; }

QList<Card> cardsFor(const Patient& p, int& nextCardNr)
{
    const bool a = p.group.contains(QLatin1Char('A')), b = p.group.contains(QLatin1Char('B'));
    const auto card = [&](const char* test, const char* designation, const QString& result, const QStringList& wells,
                          const QString& control) {
        Card c;
        c.test = QString::fromLatin1(test);
        c.designation = QString::fromLatin1(designation);
        c.pnr = p.pnr;
        c.aufnahme = p.aufnahme;
        c.surname = p.surname;
        c.controlNr = QStringLiteral("5001");
        c.cardNr = QStringLiteral("%1").arg(nextCardNr++, 8, 10, QLatin1Char('0'));
        c.controlNr1 = control;
        c.readAt = QStringLiteral("15.03.2024 13:05");
        c.wells = wells;
        c.result = result;
        c.evaluatedAt = QStringLiteral("15.03.2024 13:06");
        c.user = QStringLiteral("LAB1");
        return c;
    };
    const bool screenPositive = p.screen != QLatin1String("negativ");
    return {
        // anti-A, anti-B, anti-AB, D, CDE, control
        card("PR01", "ABO/D + Revers", groupText(p.group, p.rhPositive),
             {grade(a), grade(b), grade(a || b), grade(p.rhPositive), grade(p.rhPositive), p.control}, QString()),
        card("PR09a", "Rh-Subgroups + K", phenotypeText(p.phenotype, p.kellPositive),
             {grade(p.phenotype.contains(QLatin1Char('C'))), grade(p.phenotype.contains(QLatin1Char('c'))),
              grade(p.phenotype.contains(QLatin1Char('E'))), grade(p.phenotype.contains(QLatin1Char('e'))), grade(p.kellPositive), minus},
             QString()),
        card("PR13g", "ID-DiaCell I-II-III", screenText(p.screen, p.screen),
             {minus, grade(screenPositive), minus, grade(screenPositive), minus, minus}, QString()),
        // The reverse grouping in the card's second half: A1, A2 and B cells.
        card("PR07", "ABO Revers", reverseText(p.group), {QString(), QString(), QString(), grade(!a), grade(!a), grade(!b)},
             QStringLiteral("07")),
    };
}

QString cardLine(const Card& c)
{
    const QString field3 = c.field3.isNull() ? c.pnr.leftJustified(8, QLatin1Char(' '), true) + QLatin1Char(' ') +
                                                   c.aufnahme + QLatin1Char(' ') + c.surname
                                             : c.field3;
    QStringList f{c.test, c.designation, field3, c.controlNr, c.cardNr, c.controlNr1, c.readAt};
    for (int i = 0; i < 6; ++i) f << c.wells.value(i);
    f << c.result << QStringLiteral("1") << c.evaluatedAt << c.user << QString() << QString() << QString();
    f << c.extra;
    const qsizetype n = c.fieldCount < 20 ? c.fieldCount : f.size();
    QString line;
    for (qsizetype i = 0; i < n; ++i) line += f.at(i) + QLatin1Char('|');
    return line;
}

QString writeResultFile(const QString& folder, const QString& fileName, const QList<Card>& cards)
{
    QByteArray bytes;
    for (const Card& c : cards) bytes += ansi(cardLine(c)) + "\r\n";
    QString path;
    hemora::sim::answerfile::put(folder, fileName, bytes, &path);
    return path;
}

}  // namespace hemora::test::diamed
