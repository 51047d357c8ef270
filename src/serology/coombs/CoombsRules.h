// The rules of the Coombs entry page as plain functions: the reaction cycle of the boxes and the
// results and proposals derived from a family of boxes. No widgets, no database.
#pragma once
#include <QString>
#include <QStringList>

namespace serology::coombs {

// One click on a reaction box: "++++" > "+++" > "++" > "+" > "-" > " " > "++++"; the comparison is
// exact, so any other text (empty, a preset, a typed text) becomes "++++".
QString nextReaction(const QString& box);

// The direct Coombs result of the two detail boxes: "negativ", "positiv" or "" (emptied).
QString directCoombsResult(const QString& t0, const QString& t1);
// The monospecific result of T_ID(0..5): "positiv", "negativ" or "".
QString monospecificResult(const QStringList& boxes);
// The IgG-subclass list of T_ID(6..11), e.g. "IgG1 1:1 = ++, IgG1 1:100 = -".
QString iggSubclassList(const QStringList& boxes);

struct Proposal {
    QString pattern;   // one character per filled box
    QString proposal;  // "" when the pattern is incomplete or fits no row
    QString list;      // the D-variant list (empty for the weak-D search)
};
// The weak-D search: the boxes in the order T_ID(17), 16, 15, 14, 13, 12.
Proposal weakDSearch(const QStringList& boxesLeftToRight);
// The D variants: T_ID(18..23), D1 to D6.
Proposal dVariants(const QStringList& boxes);

}  // namespace serology::coombs
