/*
 * Turns reaction scores into crosses and finds result positions in the Ortho definition rows. A
 * lookup gathers its conditions in a Lookup, reads the matching rows and takes one of them. With
 * the rows sorted by hemoradetail, the last row stands for the greatest detail and the first for
 * the smallest. The test group is matched in upper case, the test only with its trailing blanks
 * removed.
 */
#include "instruments/astm/COrtho.h"

#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/takeover/mod_astm_grades.h"

#include <QRegularExpression>

#include <cfenv>
#include <cmath>

using hemora::vb::rtrim;

namespace {

// The leading number of a text, as a string conversion that stops at the first foreign character.
double leadingNumber(const QString& text)
{
    // "12abc" gives 12 and "1e2x" gives 100. A decimal comma ends the number, so "2,5" gives 2.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

QString group(const QString& s) { return rtrim(s).toUpper(); }

// Each condition is kept twice, bound for the query and readable for the log. Both helpers add to
// both lists, so the log shows what was asked.
struct Lookup {
    CSQLWheres wheres;
    QStringList written;  // the conditions with their values, for the log
    void text(const char* column, const QString& value)
    {
        wheres.Add(QString::fromLatin1(column) + QStringLiteral(" = ?"), QString(), {value});
        written << QString::fromLatin1(column) + QStringLiteral(" = '") + value + QLatin1Char('\'');
    }
    void number(const char* column, const QString& value)
    {
        // The position is compared as a number: "01" asks for 1, and a blank text asks for 0
        // instead of dropping the condition.
        const double n = leadingNumber(rtrim(value));
        wheres.Add(QString::fromLatin1(column) + QStringLiteral(" = ?"), QString(), {n});
        written << QString::fromLatin1(column) + QStringLiteral(" = ") + QString::number(n, 'g', 15);
    }
    // The definition rows of a test group's test at one position.
    void position(const QString& sOTestGr, const QString& sOTest, const QString& sOPos)
    {
        text("OTESTGR", group(sOTestGr));
        text("OTEST", rtrim(sOTest));
        number("OPOS", sOPos);
    }
    CASTMResultDefOrthos rows(hemora::db::Database& db, bool sorted) const
    {
        CSQLOrderBys o;
        if (sorted) o.Add(QStringLiteral("hemoradetail"));
        CASTMDBWork gw;
        return gw.QueryASTMResultDefOrtho(wheres, o, db);
    }
};

// A score's first two digits as reaction strength: 10 to 40 give one to four crosses, others nothing.
QString tensStrength(const QString& two)
{
    if (two == QLatin1String("10")) return QStringLiteral("+");
    if (two == QLatin1String("20")) return QStringLiteral("++");
    if (two == QLatin1String("30")) return QStringLiteral("+++");
    if (two == QLatin1String("40")) return QStringLiteral("++++");
    return QString();
}

// The collection counts from 1, so Count() is itself the index of the last row.
short lastPos(const CASTMResultDefOrthos& rows)
{
    return rows.Count() == 0 ? short(-1) : COrtho::TestPosNumber(rows.Item(rows.Count())->TestPos);
}

}  // namespace

short COrtho::TestPosNumber(const QString& sTestPos)
{
    const double d = leadingNumber(sTestPos);
    // The rounding mode belongs to the whole thread, so it is set for this one call and put back.
    // 2.5 becomes 2 and 3.5 becomes 4.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(d);
    std::fesetround(saved);
    // Tested after rounding: 32767.4 still fits as 32767, while 32767.5 becomes 32768 and raises.
    if (r < -32768.0 || r > 32767.0) throw hemora::HemoraError(hemora::err::Overflow);
    return static_cast<short>(r);
}

// One digit decides for 0 and 5, two for the rest: "05" gives "-", "50" gives "+", "305" gives
// "+++" and "15" nothing.
QString COrtho::OrthoDetailStaerke(const QString& sScore) const
{
    const QString s = rtrim(sScore);
    if (s.size() < 2) return QString();
    if (s.startsWith(QLatin1Char('0'))) return QStringLiteral("-");
    if (s.startsWith(QLatin1Char('5'))) return QStringLiteral("+");
    return tensStrength(s.left(2));
}

// Here 0 and 5 must be the whole score: "0" gives "-", but "05" falls through to the tens and
// gives nothing.
QString COrtho::OrthoDetailStaerkeR(const QString& sScore) const
{
    const QString s = rtrim(sScore);
    if (s == QLatin1String("0")) return QStringLiteral("-");
    if (s == QLatin1String("5")) return QStringLiteral("+");
    if (s.size() < 2) return QString();
    return tensStrength(s.left(2));
}

QString COrtho::GetHemoraTestID4Ortho(const QString& sOTestGr, hemora::db::Database& db) const
{
    Lookup l;
    l.text("OTESTGR", group(sOTestGr));
    const CASTMResultDefOrthos rows = l.rows(db, false);
    return rows.Count() == 0 ? QStringLiteral("NOFOUND") : rows.Item(rows.Count())->HemoraTest;
}

QString COrtho::GetOrthoHemoraTest2(const QString& sOTestGr, hemora::db::Database& db) const
{
    Lookup l;
    l.text("OTESTGR", group(sOTestGr));
    for (const cASTMResultDefOrtho& r : l.rows(db, false))
        if (!rtrim(r.OHemoraTest2).isEmpty()) return r.OHemoraTest2;
    return QString();
}

short COrtho::GetOrthoHemoraPosResult(const QString& sOTestGr, const QString& sOTest, const QString& sHemoraTest,
                                      hemora::db::Database& db) const
{
    Lookup l;
    l.text("OTESTGR", group(sOTestGr));
    l.text("OTEST", rtrim(sOTest));
    l.text("HEMORATEST", rtrim(sHemoraTest));
    return lastPos(l.rows(db, true));
}

short COrtho::GetOrthoHemoraPosWithHemoraTest(const QString& sHemoraTest, const QString& sOTestGr, const QString& sOTest,
                                              const QString& sOPos, hemora::db::Database& db) const
{
    Lookup l;
    l.text("HEMORATEST", rtrim(sHemoraTest).toUpper());
    l.position(sOTestGr, sOTest, sOPos);
    const short pos = lastPos(l.rows(db, true));
    // Written for a miss as well, which then shows as Pos = -1.
    mod_astm::WriteASTMGenLog(QStringLiteral("HemoraPos bestimmen - ") + QStringLiteral(" WHERE ") +
                              l.written.join(QStringLiteral(" AND ")) + QStringLiteral(" order by hemoradetail") +
                              QStringLiteral(" Pos = ") + QString::number(pos));
    return pos;
}

short COrtho::GetOrthoHemoraPos(const QString& sOTestGr, const QString& sOTest, const QString& sOPos,
                                hemora::db::Database& db) const
{
    Lookup l;
    l.position(sOTestGr, sOTest, sOPos);
    return lastPos(l.rows(db, true));
}

// Same conditions and sort as GetOrthoHemoraPos, but the first row is taken instead of the last.
short COrtho::GetOrthoHemoraPos99(const QString& sOTestGr, const QString& sOTest, const QString& sOPos,
                                  hemora::db::Database& db) const
{
    Lookup l;
    l.position(sOTestGr, sOTest, sOPos);
    const CASTMResultDefOrthos rows = l.rows(db, true);
    return rows.Count() == 0 ? short(-1) : TestPosNumber(rows.Item(1)->TestPos);
}

short COrtho::GetOrthoDefs4OAnz(const QString& sOTestGr, hemora::db::Database& db) const
{
    Lookup l;
    l.text("OTESTGR", group(sOTestGr));
    return static_cast<short>(l.rows(db, false).Count());
}
