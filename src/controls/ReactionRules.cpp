#include "controls/ReactionRules.h"

namespace hemora::reaction {

namespace {

enum class State { Undetermined, Pos, Neg };

State stateOf(const QString& r)
{
    if (isPositive(r)) return State::Pos;
    if (isNegative(r)) return State::Neg;
    return State::Undetermined;
}

// The reading of the first cell with this role; Undetermined when there is none.
State stateOfRole(Role role, const QList<Role>& roles, const QStringList& readings, bool* present = nullptr)
{
    for (int i = 0; i < roles.size() && i < readings.size(); ++i) {
        if (roles.at(i) == role) {
            if (present) *present = true;
            return stateOf(readings.at(i));
        }
    }
    if (present) *present = false;
    return State::Undetermined;
}

bool anyControlPositive(const QList<Role>& roles, const QStringList& labels, const QStringList& readings)
{
    for (int i = 0; i < readings.size(); ++i) {
        const bool control = (i < roles.size() && roles.at(i) == Role::Ctrl) || (i < labels.size() && isControlLabel(labels.at(i)));
        if (control && isPositive(readings.at(i))) return true;
    }
    return false;
}

QString padded2(const QString& s) { return s.leftJustified(2, QLatin1Char(' ')); }

QString forwardAbo(const QList<Role>& roles, const QStringList& readings, bool abRequired)
{
    const State a = stateOfRole(Role::A, roles, readings);
    const State b = stateOfRole(Role::B, roles, readings);
    if (a == State::Undetermined || b == State::Undetermined) return {};
    bool abPresent = false;
    const State ab = stateOfRole(Role::AB, roles, readings, &abPresent);
    if (abRequired && ab == State::Undetermined) return {};
    // The anti-A,B serum reacts with every cell that carries A or B.
    if (ab != State::Undetermined && (ab == State::Pos) != (a == State::Pos || b == State::Pos)) return {};
    if (a == State::Pos) return b == State::Pos ? QStringLiteral("AB") : QStringLiteral("A ");
    return b == State::Pos ? QStringLiteral("B ") : QStringLiteral("0 ");
}

QString reverseAbo(const QList<Role>& roles, const QStringList& readings)
{
    const State a1 = stateOfRole(Role::A1, roles, readings);
    const State b = stateOfRole(Role::B_Cell, roles, readings);
    if (a1 == State::Undetermined || b == State::Undetermined) return {};
    if (stateOfRole(Role::O_Cell, roles, readings) == State::Pos) return {};
    // A2 cells carry A as A1 cells do: a reading against A1 contradicts nothing only when it agrees.
    const State a2 = stateOfRole(Role::A2, roles, readings);
    if (a2 != State::Undetermined && a2 != a1) return {};
    if (a1 == State::Pos) return b == State::Pos ? QStringLiteral("0 ") : QStringLiteral("B ");
    return b == State::Pos ? QStringLiteral("A ") : QStringLiteral("AB");
}

QString cPart(const QList<Role>& roles, const QStringList& readings)
{
    const State C = stateOfRole(Role::C, roles, readings);
    const State c = stateOfRole(Role::c, roles, readings);
    const State cw = stateOfRole(Role::Cw, roles, readings);
    if (C == State::Pos && c == State::Pos) return cw == State::Pos ? QStringLiteral("Cwc") : QStringLiteral("Cc");
    if (C == State::Pos && c == State::Neg) return cw == State::Pos ? QStringLiteral("CwC") : QStringLiteral("CC");
    if (C == State::Neg && c == State::Pos) return cw == State::Pos ? QString() : QStringLiteral("cc");
    return {};
}

QString ePart(const QList<Role>& roles, const QStringList& readings)
{
    const State E = stateOfRole(Role::E, roles, readings);
    const State e = stateOfRole(Role::e, roles, readings);
    if (E == State::Pos && e == State::Pos) return QStringLiteral("Ee");
    if (E == State::Pos && e == State::Neg) return QStringLiteral("EE");
    if (E == State::Neg && e == State::Pos) return QStringLiteral("ee");
    return {};
}

// Sets the reading of every cell with this role; false when the row has no such cell.
bool setRole(Role role, const QString& reading, const QList<Role>& roles, QStringList& out)
{
    bool found = false;
    for (int i = 0; i < roles.size() && i < out.size(); ++i) {
        if (roles.at(i) == role) {
            out[i] = reading;
            found = true;
        }
    }
    return found;
}

QString pn(bool positive) { return positive ? Positive : Negative; }

}  // namespace

bool isPositive(const QString& reading)
{
    const QString t = reading.trimmed();
    return !t.isEmpty() && t.at(0) == QLatin1Char('+');
}

bool isNegative(const QString& reading) { return reading.trimmed() == QLatin1String("-"); }

bool isControlLabel(const QString& label)
{
    const QString t = label.trimmed();
    for (const char* c : {"Ctrl", "Ctl", "RhKo"})
        if (t.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return true;
    return false;
}

std::optional<Layout> layoutFor(const QString& code)
{
    using R = Role;
    const QStringList sgp{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("0")};
    const QStringList sgpP = sgp + QStringList{QStringLiteral("P1"), QStringLiteral("P2")};
    const QList<Role> sgpRoles{R::A1, R::A2, R::B_Cell, R::O_Cell};
    const QList<Role> sgpPRoles = sgpRoles + QList<Role>{R::P1, R::P2};
    const QStringList abo{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")};
    if (code == QLatin1String("BGR")) return Layout{code, abo, {R::A, R::B, R::AB}, Rule::ForwardAbo};
    if (code == QLatin1String("BGRAB")) return Layout{code, abo, {R::A, R::B, R::AB}, Rule::ForwardAboAbRequired};
    if (code == QLatin1String("BGRABD"))
        return Layout{code, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}, {R::A, R::B, R::D},
                      Rule::ForwardAbo};
    if (code == QLatin1String("BGRABD50492"))
        return Layout{code,
                      {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("D"),
                       QStringLiteral("Ctrl"), QStringLiteral("Ctrl")},
                      {R::A, R::B, R::D, R::D, R::Ctrl, R::Ctrl},
                      Rule::ForwardAbo};
    if (code == QLatin1String("SGP")) return Layout{code, sgp, sgpRoles, Rule::ReverseAbo};
    if (code == QLatin1String("SGPII") || code == QLatin1String("SGPAB") || code == QLatin1String("SGPAB0Z"))
        return Layout{code, sgpP, sgpPRoles, Rule::ReverseAbo};
    if (code == QLatin1String("RHFORM"))
        return Layout{code,
                      {QStringLiteral("C"), QStringLiteral("Cw"), QStringLiteral("c"), QStringLiteral("E"),
                       QStringLiteral("e"), QStringLiteral("Kell")},
                      {R::C, R::Cw, R::c, R::E, R::e, R::Kell},
                      Rule::RhFormula};
    if (code == QLatin1String("RHFORM_CEKELL"))
        return Layout{code,
                      {QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("E"), QStringLiteral("e"),
                       QStringLiteral("Kell"), QStringLiteral("Cw")},
                      {R::C, R::c, R::E, R::e, R::Kell, R::Cw},
                      Rule::RhFormula};
    if (code == QLatin1String("ICTSGP")) return Layout{code, sgp, sgpRoles, Rule::None};
    return std::nullopt;
}

const QStringList& vocabulary()
{
    static const QStringList v{QString(),           QStringLiteral("-"),   QStringLiteral("(+)"),
                               QStringLiteral("+"), QStringLiteral("++"),  QStringLiteral("+++"),
                               QStringLiteral("++++"), QStringLiteral("NAVI")};
    return v;
}

QString nextInCycle(const QString& reading)
{
    const QString t = reading.trimmed();
    if (t == QLatin1String("++++")) return QStringLiteral("+++");
    if (t == QLatin1String("+++")) return QStringLiteral("++");
    if (t == QLatin1String("++")) return QStringLiteral("+");
    if (t == QLatin1String("+")) return QStringLiteral("-");
    if (t == QLatin1String("-")) return QStringLiteral(" ");
    return QStringLiteral("++++");
}

QString deriveResult(Rule rule, const QList<Role>& roles, const QStringList& labels, const QStringList& readings)
{
    if (rule == Rule::None) return {};
    if (anyControlPositive(roles, labels, readings)) return {};
    switch (rule) {
    case Rule::ForwardAbo: return forwardAbo(roles, readings, false);
    case Rule::ForwardAboAbRequired: return forwardAbo(roles, readings, true);
    case Rule::ReverseAbo: return reverseAbo(roles, readings);
    case Rule::RhFormula: {
        const QString c = cPart(roles, readings);
        const QString e = ePart(roles, readings);
        if (c.isEmpty() && e.isEmpty()) return {};
        QString r = padded2(c) + QLatin1Char(' ') + e;
        while (r.endsWith(QLatin1Char(' '))) r.chop(1);
        return r;
    }
    case Rule::None: break;
    }
    return {};
}

std::optional<QStringList> readingsFor(Rule rule, const QList<Role>& roles, const QStringList& readings,
                                       const QString& result)
{
    QStringList out = readings;
    const QString t = result.trimmed();
    switch (rule) {
    case Rule::None: return std::nullopt;
    case Rule::ForwardAbo:
    case Rule::ForwardAboAbRequired: {
        if (t.isEmpty()) {
            for (Role r : {Role::A, Role::B, Role::AB}) setRole(r, QString(), roles, out);
            return out;
        }
        if (t != QLatin1String("A") && t != QLatin1String("B") && t != QLatin1String("AB") && t != QLatin1String("0"))
            return std::nullopt;
        const bool a = t.contains(QLatin1Char('A'));
        const bool b = t.contains(QLatin1Char('B'));
        if (!setRole(Role::A, pn(a), roles, out) || !setRole(Role::B, pn(b), roles, out)) return std::nullopt;
        const bool abSet = setRole(Role::AB, pn(a || b), roles, out);
        if (rule == Rule::ForwardAboAbRequired && !abSet) return std::nullopt;
        return out;
    }
    case Rule::ReverseAbo: {
        if (t.isEmpty()) {
            for (Role r : {Role::A1, Role::A2, Role::B_Cell, Role::O_Cell}) setRole(r, QString(), roles, out);
            return out;
        }
        if (t != QLatin1String("A") && t != QLatin1String("B") && t != QLatin1String("AB") && t != QLatin1String("0"))
            return std::nullopt;
        // The serum holds the antibodies against what the cells of the group lack.
        const bool antiA = !t.contains(QLatin1Char('A'));
        const bool antiB = !t.contains(QLatin1Char('B'));
        if (!setRole(Role::A1, pn(antiA), roles, out) || !setRole(Role::B_Cell, pn(antiB), roles, out))
            return std::nullopt;
        setRole(Role::A2, pn(antiA), roles, out);
        setRole(Role::O_Cell, Negative, roles, out);
        return out;
    }
    case Rule::RhFormula: {
        static const QStringList cPairs{QStringLiteral("CC"), QStringLiteral("Cc"), QStringLiteral("cc"),
                                        QStringLiteral("CwC"), QStringLiteral("Cwc")};
        static const QStringList ePairs{QStringLiteral("EE"), QStringLiteral("Ee"), QStringLiteral("ee")};
        QString cTok, eTok;
        for (const QString& tok : t.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (cPairs.contains(tok) && cTok.isEmpty()) cTok = tok;
            else if (ePairs.contains(tok) && eTok.isEmpty()) eTok = tok;
            else return std::nullopt;
        }
        if (cTok.isEmpty()) {
            for (Role r : {Role::C, Role::Cw, Role::c}) setRole(r, QString(), roles, out);
        } else {
            const bool cw = cTok.startsWith(QLatin1String("Cw"));
            const QString pair = cw ? QStringLiteral("C") + cTok.mid(2) : cTok;  // Cwc: C and c; CwC: C only
            const bool bigC = pair.contains(QLatin1Char('C'));
            const bool smallC = pair.contains(QLatin1Char('c'));
            if (!setRole(Role::C, pn(bigC), roles, out) || !setRole(Role::c, pn(smallC), roles, out)) return std::nullopt;
            if (!setRole(Role::Cw, pn(cw), roles, out) && cw) return std::nullopt;
        }
        if (eTok.isEmpty()) {
            for (Role r : {Role::E, Role::e}) setRole(r, QString(), roles, out);
        } else if (!setRole(Role::E, pn(eTok.contains(QLatin1Char('E'))), roles, out)
                   || !setRole(Role::e, pn(eTok.contains(QLatin1Char('e'))), roles, out)) {
            return std::nullopt;
        }
        return out;
    }
    }
    return std::nullopt;
}

QString kellCellReading(const QString& kell)
{
    if (kell == QLatin1String("positiv")) return QStringLiteral("++++");
    if (kell == QLatin1String("negativ")) return QStringLiteral("-");
    return QString();
}

QString rhFormulaFillText(const QString& cPair, const QString& ePair)
{
    const QString e = ePair.rightJustified(4, QLatin1Char(' '));
    return cPair.leftJustified(3, QLatin1Char(' ')).left(3) + e.right(4);
}

}  // namespace hemora::reaction
