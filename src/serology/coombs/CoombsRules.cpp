/*
 * Turns the texts of reaction boxes into results, lists and proposals, with no state kept between
 * calls. nextReaction steps one box through its cycle, while the other public functions read a
 * family of boxes. readingList serves the two functions that list readings, and boxFilled decides
 * which boxes enter a list or pattern. weakDSearch and dVariants first reduce the boxes to a
 * pattern and then compare it with fixed ones.
 */
#include "serology/coombs/CoombsRules.h"

#include "core/VbStrings.h"

namespace serology::coombs {

using hemora::vb::trim;

namespace {

bool boxFilled(const QString& box) { return !trim(box).isEmpty(); }

// The list of "name = reading" entries of the filled boxes, joined by ", ".
QString readingList(const QStringList& boxes, const QStringList& names)
{
    QStringList out;
    // value(i) yields an empty string past the end of boxes, so a short list reads as unfilled
    // boxes; names sets the length.
    for (int i = 0; i < names.size(); ++i)
        if (boxFilled(boxes.value(i))) out << names.at(i) + trim(boxes.value(i));
    return out.join(QStringLiteral(", "));
}

}  // namespace

QString nextReaction(const QString& box)
{
    if (box == QLatin1String("++++")) return QStringLiteral("+++");
    if (box == QLatin1String("+++")) return QStringLiteral("++");
    if (box == QLatin1String("++")) return QStringLiteral("+");
    if (box == QLatin1String("+")) return QStringLiteral("-");
    if (box == QLatin1String("-")) return QStringLiteral(" ");
    return QStringLiteral("++++");
}

QString directCoombsResult(const QString& t0, const QString& t1)
{
    const auto blank = [](const QString& t) { return t.isEmpty() || t == QLatin1String(" "); };
    const auto neg = [](const QString& t) { return t == QLatin1String("-"); };
    // Two blanks give "", and "-" beside a blank gives "negativ". Any other text in either box
    // falls through to "positiv", so "-" beside "+" is positive.
    if ((neg(t0) || blank(t0)) && (neg(t1) || blank(t1))) return blank(t0) && blank(t1) ? QString() : QStringLiteral("negativ");
    return QStringLiteral("positiv");
}

QString monospecificResult(const QStringList& boxes)
{
    // One "+" outweighs any number of "-": "-", "++", "-" gives "positiv".
    bool positive = false, negative = false;
    for (int i = 0; i < 6; ++i) {
        const QString first = boxes.value(i).left(1);
        positive = positive || first == QLatin1String("+");
        negative = negative || first == QLatin1String("-");
    }
    if (positive) return QStringLiteral("positiv");
    return negative ? QStringLiteral("negativ") : QString();
}

QString iggSubclassList(const QStringList& boxes)
{
    static const QStringList names{QStringLiteral("IgG1 1:1 = "), QStringLiteral("IgG1 1:100 = "), QStringLiteral("IgG3 1:1 = "),
                                   QStringLiteral("IgG3 1:100 = "), QStringLiteral("ctl = "), QStringLiteral("Anti-IgG 1:10 = ")};
    return readingList(boxes, names);
}

Proposal weakDSearch(const QStringList& boxesLeftToRight)
{
    Proposal r;
    for (const QString& box : boxesLeftToRight) {
        if (!boxFilled(box)) continue;
        const QString t = trim(box);
        // Readings of two or three characters and a bare "+" become "*"; others keep their first
        // character, so "++++" counts as "+". The boxes "++", "+", "-", "++++", "++++", "-" give
        // "**-++-" and so "Dweak".
        r.pattern += (t.size() == 2 || t.size() == 3 || box == QLatin1String("+")) ? QStringLiteral("*") : t.left(1);
    }
    if (r.pattern == QLatin1String("---++-")) r.proposal = QStringLiteral("Rh neg");
    else if (r.pattern == QLatin1String("++-++-")) r.proposal = QStringLiteral("Rh pos");
    else if (r.pattern == QLatin1String("**-++-")) r.proposal = QStringLiteral("Dweak");
    return r;
}

Proposal dVariants(const QStringList& boxes)
{
    static const QStringList names{QStringLiteral("D1 = "), QStringLiteral("D2 = "), QStringLiteral("D3 = "),
                                   QStringLiteral("D4 = "), QStringLiteral("D5 = "), QStringLiteral("D6 = ")};
    static const std::pair<const char*, const char*> table[] = {
        {"+-++++", "D II"},  {"++++++", "D III"}, {"---+++", "D IV a/b"}, {"++-+++", "D V"},    {"++----", "D VI"},
        {"+++-++", "D VII"}, {"++--+-", "DFR"},   {"---+-+", "DBT"},      {"-----+", "R0 Har"}, {"------", "R0 Har"},
    };
    Proposal r;
    r.list = readingList(boxes, names);
    for (int i = 0; i < 6; ++i)
        if (boxFilled(boxes.value(i))) r.pattern += trim(boxes.value(i)).left(1);
    // Unfilled boxes add no character, so a shorter pattern is an incomplete row and gets no
    // proposal. "+++", "-", "+", "+", "+", "+" gives "+-++++" and so "D II".
    if (r.pattern.size() == 6)
        for (const auto& [pattern, proposal] : table)
            if (r.pattern == QLatin1String(pattern)) {
                r.proposal = QString::fromLatin1(proposal);
                break;
            }
    if (!r.proposal.isEmpty()) r.list += QStringLiteral(" Ergebnisvorschlag = ") + r.proposal;
    return r;
}

}  // namespace serology::coombs
