// What a row of reaction cells means: the layouts of the test kinds, the reading of a single
// reaction, the overall result a row's readings give, and the readings a result stands for.
// Pure functions, no widgets: this is the safety core of blood-group entry.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hemora::reaction {

// The fill texts for a positive and a negative reading.
inline const QString Positive = QStringLiteral("++++");
inline const QString Negative = QStringLiteral("-");

bool isPositive(const QString& reading);    // first character after trimming is "+"
bool isNegative(const QString& reading);    // trimmed "-"
// Anything else ("", "NAVI", "(+)", a digit) is undetermined.
bool isControlLabel(const QString& label);  // "Ctrl", "Ctl", "RhKo": a positive one voids the result

enum class Role { None, A, B, AB, D, Ctrl, A1, A2, B_Cell, O_Cell, P1, P2, C, Cw, c, E, e, Kell };
enum class Rule { None, ForwardAbo, ForwardAboAbRequired, ReverseAbo, RhFormula };

struct Layout {
    QString code;
    QStringList labels;
    QList<Role> roles;
    Rule rule;
};

// The layout of a test-kind code (exact case); nullopt for an unknown code.
std::optional<Layout> layoutFor(const QString& code);
// The typed vocabulary of a reaction cell, and the step of a click.
const QStringList& vocabulary();
QString nextInCycle(const QString& reading);  // anything, "++++", "+++", "++", "+", "-", " ", "++++" ...

// The overall result of a row: ABO rows the group padded to 2 ("A ", "AB", "0 "), the Rh-formula row
// the C pair padded to 2, a blank and the E pair, right-trimmed; "" when the readings give none.
// roles, labels and readings are by cell; a shorter list means the cell is absent.
QString deriveResult(Rule rule, const QList<Role>& roles, const QStringList& labels, const QStringList& readings);

// The readings a result stands for (the inverse of deriveResult), cell by cell; cells the rule does
// not cover keep their reading. A blank result empties the covered cells. nullopt when the text is
// no result of this rule or a cell it needs is absent.
std::optional<QStringList> readingsFor(Rule rule, const QList<Role>& roles, const QStringList& readings,
                                       const QString& result);

// The 7-character Rh-formula text a prefill hands to fillFromResult: the C pair padded right and cut
// to 3, then the E pair padded left and cut to its last 4 ("Cc" + "ee" gives "Cc   ee").
QString rhFormulaFillText(const QString& cPair, const QString& ePair);

// The detail cell's reading of the Kell the person chose: "positiv" "++++", "negativ" "-", else none.
QString kellCellReading(const QString& kell);

}  // namespace hemora::reaction
