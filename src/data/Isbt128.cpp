// The ABO/RhD codes of ISBT 128 data structure 002 as ICCBBA publishes them: the table of ABO/RhD
// groups with their type of collection, the table of special messages and the table of Rh, Kell and
// Mia/Mur phenotypes of the third character. The fourth character is reserved and always "0".
#include "data/Isbt128.h"

namespace isbt {

namespace {

int charValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return c.unicode() - '0';
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) return c.unicode() - 'A' + 10;
    return -1;
}

// One group's eight numeric codes, in the published order of the type of collection.
struct GroupRow {
    int first;  // the code of "directed"
    const char* abo;
    const char* rhD;
};
// O neg 91–98, O pos 47–54, A neg 02–09, A pos 58–65, B neg 13–20, B pos 69–76, AB neg 24–31,
// AB pos 80–87; in each, first directed, then emergency, directed biohazardous, directed eligible
// for crossover, intended use not specified, autologous eligible for crossover, autologous only,
// autologous biohazardous.
const GroupRow kGroups[] = {{91, "0", "-"}, {47, "0", "+"}, {2, "A", "-"},   {58, "A", "+"},
                            {13, "B", "-"}, {69, "B", "+"}, {24, "AB", "-"}, {80, "AB", "+"}};
const Use kOrder[] = {Use::Directed,     Use::Emergency,           Use::DirectedBiohazard, Use::DirectedCrossover,
                      Use::General,      Use::AutologousCrossover, Use::Autologous,        Use::AutologousBiohazard};
const char* const kUseNames[] = {"nur für gerichtete Spende",
                                 "nur für den Notfall",
                                 "gerichtete Spende, biologisch gefährlich",
                                 "gerichtete Spende, auch für andere Empfänger",
                                 "Verwendung nicht festgelegt",
                                 "Eigenblutspende, auch für andere Empfänger",
                                 "nur zur Eigenblutverwendung",
                                 "nur zur Eigenblutverwendung, biologisch gefährlich"};

struct GroupOnly {
    int code;
    const char* abo;
};
const GroupOnly kGroupOnly[] = {{55, "0"}, {66, "A"}, {77, "B"}, {88, "AB"}};

struct Message {
    const char* code;
    const char* name;
};
const Message kMessages[] = {
    {"00", "keine Angabe zu AB0 und Rh"},
    {"Ma", "Eigenblutspende"},
    {"Mb", "biologisch gefährlich"},
    {"Md", "verwerfen (zu vernichten)"},
    {"Mf", "nur zur Fraktionierung"},
    {"Mq", "Quarantäne, weitere Prüfung oder Verarbeitung"},
    {"Mr", "nur zu Forschungszwecken"},
    {"Mx", "nach Testergebnis nicht zur Transfusion"},
    {"T1", "Gewebe: AB0 nicht angegeben, Rh D positiv"},
    {"T2", "Gewebe: AB0 nicht angegeben, Rh D negativ"},
    {"T3", "Gewebe: AB0 und Rh D nicht angegeben"},
    {"T4", "Gewebe: Eigenspende in Quarantäne"},
    {"T5", "Gewebe: Status siehe äußere Verpackung"},
    {"T6", "Gewebe: vor Freigabe zu sterilisieren"},
};

// The third character: 0–9 and X no Kell information, A–I, S, Y Kell negative, J–R, T, Z Kell
// positive; U, V (Mia/Mur) and W (a special testing code to read) say nothing of Kell.
bool knownPhenotype(QChar r) { return charValue(r) >= 0; }
QString kellOf(QChar r)
{
    const char c = char(r.unicode());
    if ((c >= 'A' && c <= 'I') || c == 'S' || c == 'Y') return QStringLiteral("-");
    if ((c >= 'J' && c <= 'R') || c == 'T' || c == 'Z') return QStringLiteral("+");
    return QString();
}

// 1–9 without, A–I with K negative, J–R with K positive: the nine C/c, E/e phenotypes. 0 and S–Z
// give none.
bool rhPhenotypeOf(QChar r)
{
    const char c = char(r.unicode());
    return (c >= '1' && c <= '9') || (c >= 'A' && c <= 'R');
}

// The published table of the third character: 1–9 alone, A–I with K negative, J–R with K positive
// give the same nine C/c, E/e phenotypes in this order; X–Z (C and E negative only) no formula.
QString ceOf(QChar r)
{
    static const char* const kPhenotypes[9] = {"ccee", "Ccee", "CcEe", "CcEE", "ccEe", "ccEE", "CCee", "CCEe", "CCEE"};
    const char c = char(r.unicode());
    if (c >= '1' && c <= '9') return QString::fromLatin1(kPhenotypes[c - '1']);
    if (c >= 'A' && c <= 'I') return QString::fromLatin1(kPhenotypes[c - 'A']);
    if (c >= 'J' && c <= 'R') return QString::fromLatin1(kPhenotypes[c - 'J']);
    return QString();
}

QString groupName(const QString& abo, const QString& rhD)
{
    QString s = abo;
    if (rhD == QLatin1String("+")) s += QStringLiteral(" Rh D positiv");
    if (rhD == QLatin1String("-")) s += QStringLiteral(" Rh D negativ");
    return s;
}

}  // namespace

QString AboRh::formula() const
{
    if (ce.size() != 4 || (rhD != QLatin1String("+") && rhD != QLatin1String("-"))) return QString();
    return ce.left(2) + (rhD == QLatin1String("+") ? QStringLiteral("D.") : QStringLiteral("dd")) + ce.mid(2);
}

int checkValue(const QString& din)
{
    if (din.size() != 13) return -1;
    int p = 0;
    for (QChar c : din) {
        const int v = charValue(c);
        if (v < 0) return -1;
        p = ((p + v) * 2) % 37;
    }
    return (38 - p) % 37;
}

QChar checkCharacter(int value)
{
    if (value < 0 || value > 36) return {};
    if (value < 10) return QChar(u'0' + value);
    if (value < 36) return QChar(u'A' + value - 10);
    return QLatin1Char('*');
}

AboRh aboRh(const QString& text)
{
    AboRh a;
    a.code = text.trimmed();
    a.name = QStringLiteral("unbekannter Code");
    if (a.code.size() != 4 || a.code.at(3) != QLatin1Char('0') || !knownPhenotype(a.code.at(2))) return a;
    const QString gg = a.code.left(2);
    for (const Message& m : kMessages) {
        if (gg == QLatin1String(m.code)) {
            a.use = Use::Special;
            a.name = QString::fromUtf8(m.name);
            return a;
        }
    }
    bool numeric = false;
    const int n = gg.toInt(&numeric);
    if (!numeric || !gg.at(0).isDigit() || !gg.at(1).isDigit()) return a;
    for (const GroupOnly& g : kGroupOnly) {
        if (n == g.code) {
            a.use = Use::GroupOnly;
            a.abo = QString::fromLatin1(g.abo);
            a.kell = kellOf(a.code.at(2));
            a.rhPhenotype = rhPhenotypeOf(a.code.at(2));
            a.ce = ceOf(a.code.at(2));
            a.name = a.abo + QStringLiteral(", Rh D nicht angegeben");
            return a;
        }
    }
    for (const GroupRow& g : kGroups) {
        if (n >= g.first && n < g.first + 8) {
            a.use = kOrder[n - g.first];
            a.abo = QString::fromLatin1(g.abo);
            a.rhD = QString::fromLatin1(g.rhD);
            a.kell = kellOf(a.code.at(2));
            a.rhPhenotype = rhPhenotypeOf(a.code.at(2));
            a.ce = ceOf(a.code.at(2));
            a.name = groupName(a.abo, a.rhD) + QStringLiteral(", ") + QString::fromUtf8(kUseNames[n - g.first]);
            return a;
        }
    }
    return a;
}

}  // namespace isbt
