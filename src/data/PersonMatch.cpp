#include "data/PersonMatch.h"

#include "core/VbStrings.h"
#include "data/Module8_checks.h"

#include <QStringList>

using namespace hemora;

namespace person {

namespace {

QString numbers(const QList<Candidate>& rows, const QList<int>& which)
{
    QStringList out;
    for (const int i : which) out << vb::trim(rows.at(i).pnr);
    return out.join(QStringLiteral(", "));
}

}  // namespace

bool carriesOther(const QString& outsideLic, const QString& rowLic)
{
    const QString o = vb::trim(outsideLic), r = vb::trim(rowLic);
    return !o.isEmpty() && !r.isEmpty() && o != r;
}

Match match(const QString& outsideLic, const QList<Candidate>& rows)
{
    const QString lic = vb::trim(outsideLic);
    Match m;
    QList<int> equal, open, other;
    for (int i = 0; i < rows.size(); ++i) {
        const QString r = vb::trim(rows.at(i).lic);
        if (!lic.isEmpty() && r == lic) equal << i;
        else if (!lic.isEmpty() && !r.isEmpty()) other << i;
        else open << i;
    }
    if (equal.size() == 1) {
        m.kind = Match::Kind::Person;
        m.row = equal.front();
        return m;
    }
    // Several rows of one number: the master itself is in doubt, a person decides among them only.
    const QList<int>& eligible = equal.isEmpty() ? open : equal;
    if (eligible.size() == 1) {
        m.kind = Match::Kind::Person;
        m.row = eligible.front();
        return m;
    }
    if (eligible.size() > 1) {
        m.kind = Match::Kind::Choose;
        m.rows = eligible;
        return m;
    }
    m.kind = Match::Kind::Nobody;
    if (rows.isEmpty()) {
        m.text = QStringLiteral("Kein Patient im Patientenstamm gefunden.");
    } else {
        QStringList carried;
        for (const int i : other)
            carried << QStringLiteral("%1 (%2)").arg(vb::trim(rows.at(i).pnr), vb::trim(rows.at(i).lic));
        m.text = QStringLiteral("Kein lokaler Patient trägt die KIS-Patientennummer %1; gefunden: %2.")
                     .arg(lic, carried.join(QStringLiteral(", ")));
    }
    return m;
}

Match decideAlone(const QString& outsideLic, const QList<Candidate>& rows)
{
    Match m = match(outsideLic, rows);
    if (!m.isChoose()) return m;
    m.kind = Match::Kind::Nobody;
    m.text = QStringLiteral("Mehrere Patienten passen: %1. Keiner wird genommen.").arg(numbers(rows, m.rows));
    m.rows.clear();
    return m;
}

QString nameKey(const QString& name)
{
    QString t = name;
    Module8::namencheck(t);
    QString out;
    out.reserve(t.size() + 4);
    for (const QChar c : t) {
        switch (c.unicode()) {
        case 0x00C4: out += QStringLiteral("AE"); break;
        case 0x00D6: out += QStringLiteral("OE"); break;
        case 0x00DC: out += QStringLiteral("UE"); break;
        case 0x00DF: out += QStringLiteral("SS"); break;
        default: out += c;
        }
    }
    return out;
}

bool sameName(const QString& a, const QString& b) { return nameKey(a) == nameKey(b); }

}  // namespace person
