// The order proposals: demand from requests and shortage alarms, open orders taken off, the
// minimum stock against the fresh stock count. One unit of work on the screen's connection.
#include "units/ordering/fKonsBedarf.h"

#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "platform/PlatformPrintWait.h"
#include "units/ordering/Module11.h"

#include <vector>

namespace hemora {

namespace ordering_detail {

// One demand on its way from a source table into `besterf`. Besterf_Kontrolle takes the fields by
// reference, so after the merge `menge` holds the line's new total and no longer the single
// demand.
struct DemandEntry {
    QString bgr, kell, rh, bart;
    short menge = 0;
};

// A checked 16-bit sum or difference, as the quantities were computed.
short int16(long long v)
{
    // Callers add and subtract in long long, so the check sees the true result instead of one
    // already wrapped to 16 bits.
    return settings::toInt16(static_cast<double>(v));
}

QString tomorrow()
{
    return clock::now().date().addDays(1).toString(QStringLiteral("dd.MM.yyyy"));
}

// "*" as formula asks for any formula and any Kell; "*" as Kell for any Kell.
void wildcard(DemandEntry& e)
{
    // Clearing is what makes "any" work: sameOrEmpty then matches the line whose column is blank.
    // A "*" formula clears `kell` too, so the demand lands on the plain group line.
    if (vb::trim(e.rh) == QLatin1String("*")) {
        e.rh.clear();
        e.kell.clear();
    }
    if (e.kell == QLatin1String("*")) e.kell.clear();
}

// `col` equal to the trimmed value, or empty / Null when the value is empty.
QString sameOrEmpty(const char* col, const QString& value, db::Params& params)
{
    // An empty value does not match everything; it finds just the lines where the column is Null
    // or blank. `col` goes into the SQL text itself and must be a fixed column name, while the
    // value is bound. A parameter is pushed only when a "?" is written, so conditions must be
    // joined in the order they were built.
    const QString c = QString::fromLatin1(col);
    if (vb::trim(value).isEmpty()) return QStringLiteral("(") + c + QStringLiteral(" IS NULL OR TRIM(") + c + QStringLiteral(") = '')");
    params << vb::trim(value);
    return QStringLiteral("TRIM(") + c + QStringLiteral(") = ?");
}

// The stored key of one line: its columns exactly, Null as Null.
QString exactly(const char* col, const QVariant& value, db::Params& params)
{
    // Unlike sameOrEmpty nothing is trimmed here, so lines that differ in blanks or in Null
    // against empty stay apart. Null needs its own form because "= NULL" is never true in SQL.
    const QString c = QString::fromLatin1(col);
    if (value.isNull()) return c + QStringLiteral(" IS NULL");
    params << value.toString();
    return c + QStringLiteral(" = ?");
}

// Sets the quantity of the one line read as `line` (columns Intberf, bgr, rh_form, kell, bart).
void setLineQuantity(db::Database& db, const QVariantList& line, short menge)
{
    // Built in order: the conditions push their values one after the other.
    db::Params params{static_cast<int>(menge)};
    // `menge` is already the first parameter, since its "?" in SET precedes those of WHERE.
    QString where = exactly("Intberf", line.at(0), params);
    const char* const cols[] = {"bgr", "rh_form", "kell", "bart"};
    for (int i = 0; i < 4; ++i) where += QStringLiteral(" AND ") + exactly(cols[i], line.at(i + 1), params);
    db.execute(QStringLiteral("UPDATE besterf SET menge = ? WHERE ") + where, params);
}

// The column order is a contract: setLineQuantity reads 0 to 4 as the key, and callers read the
// quantity at index 5. The text ends in WHERE, so a condition must follow.
const QString kLineColumns = QStringLiteral("SELECT Intberf, bgr, rh_form, kell, bart, menge FROM besterf WHERE ");

void mergeAll(std::vector<DemandEntry>& entries, db::Database& db)
{
    for (auto& e : entries) {
        // A merge the user left after an error ends the rebuild; the unit rolls back.
        if (Proc::outcomeOf([&] { fKonsBedarf::Besterf_Kontrolle(e.bgr, e.kell, e.rh, e.bart, e.menge, db); }) == Proc::LeftAfterError)
            throw HemoraError(err::InternalError, QStringLiteral("Die Bestellvorschläge wurden nicht neu berechnet."));
        platform::Pause(0);
    }
}

// The order of the steps matters. Demand is merged first, open orders are taken off it, and
// used-up lines are deleted. Minimum stock comes last because its shortfall already subtracts what
// is on order; added earlier, it would be reduced by the same orders twice.
void buildProposals(db::Database& db)
{
    using Module11::stored;
    stored(db, [&] { Module5::delete_tabelle(QStringLiteral("BestInst"), db); });
    stored(db, [&] { Module5::delete_tabelle(QStringLiteral("BestErf"), db); });

    // Open requests with automatic unit search.
    std::vector<DemandEntry> entries;
    for (const db::Recordset rs_ = db.query(QStringLiteral("SELECT bgrMuster, Kellog, K_rest, BART FROM Patkr_a "
                                                 "WHERE K_rest > 0 AND aktiv = -1 AND autosearch = -1")); const auto& r : rs_.rows()) {
        // The pattern is cut by position: three characters of group, then up to six of formula. "A
        // +CcD.Ee" gives "A +" and "CcD.Ee".
        const QString muster = r.at(0).toString();
        if (r.at(0).isNull() || vb::trim(muster).isEmpty()) continue;
        DemandEntry e{muster.left(3), r.at(1).toString(), muster.mid(3, 6), vb::trim(r.at(3).toString()), int16(r.at(2).toLongLong())};
        wildcard(e);
        entries.push_back(e);
    }
    mergeAll(entries, db);
    platform::Pause(0);

    // Shortage alarms of the automatic unit selection.
    entries.clear();
    for (const db::Recordset rs_ = db.query(QStringLiteral("SELECT konsbgr, konsanz, konsbart FROM kalarm")); const auto& r : rs_.rows()) {
        const QString bgr = r.at(0).toString();
        if (r.at(0).isNull() || vb::trim(bgr).isEmpty()) continue;
        // A Null count aborts the whole rebuild. The requests need no such check, as K_rest > 0
        // already drops Null.
        if (r.at(1).isNull()) throw HemoraError(err::InvalidUseOfNull);
        // Here the Kell is the last character of the same text: "0 -ccddeeK" gives group "0 -",
        // formula "ccddee" and Kell "K".
        DemandEntry e{bgr.left(3), bgr.right(1), bgr.mid(3, 6), vb::trim(r.at(2).toString()), int16(r.at(1).toLongLong())};
        wildcard(e);
        entries.push_back(e);
    }
    mergeAll(entries, db);
    platform::Pause(0);

    // What is on order already comes off the first matching line.
    for (const db::Recordset rs_ = db.query(QStringLiteral("SELECT anz, erhalten, bgr, blutart, rhform, kell FROM b_pos "
                                                   "WHERE aktiv = -1 AND anz - erhalten > 0")); const auto& pos : rs_.rows()) {
        const short open = int16(pos.at(0).toLongLong() - pos.at(1).toLongLong());
        db::Params params{vb::trim(pos.at(2).toString()), vb::trim(pos.at(3).toString())};
        QString where = QStringLiteral("TRIM(bgr) = ? AND TRIM(bart) = ? AND ") + sameOrEmpty("rh_form", pos.at(4).toString(), params);
        where += QStringLiteral(" AND ") + sameOrEmpty("kell", pos.at(5).toString(), params);
        // Read anew for each position, so several orders on one line add up: a line of 5 with 2
        // and 4 open goes to 3, then to -1.
        const db::Recordset line = db.query(kLineColumns + where, params);
        // An order without a matching demand line is not lost; it still counts in the minimum
        // stock below.
        if (line.isEOF()) continue;
        const QVariantList& first = line.rows().front();
        setLineQuantity(db, first, int16(first.at(5).toLongLong() - open));
    }
    platform::Pause(0);
    // Runs only after the last position, because a line at zero or below must stay findable until
    // then.
    db.execute(QStringLiteral("DELETE FROM besterf WHERE menge <= 0"));

    // Minimum stock per product and group against the counted stock and what is on order.
    struct Product { QString bart, bartcode; int slen; };
    std::vector<Product> products;
    for (const db::Recordset rs_ = db.query(QStringLiteral("SELECT blutart, slen, bartcode FROM blutart WHERE aktiv = -1 ORDER BY pos, blutart")); const auto& r : rs_.rows())
        products.push_back({vb::trim(r.at(0).toString()), vb::trim(r.at(2).toString()), r.at(1).toInt()});
    // The blank pads the group to two characters, so that the sign lands in the third place, as in
    // "A +".
    static const char* const groups[] = {"A ", "B ", "AB", "0 "};
    for (const Product& prod : products) {
        for (const char* g : groups) {
            QStringList keys;
            // Products with `slen` above 2 are checked per group and sign, eight keys; the others
            // per group alone, four keys.
            if (prod.slen > 2) keys << QString::fromLatin1(g) + QLatin1Char('+') << QString::fromLatin1(g) + QLatin1Char('-');
            else keys << QString::fromLatin1(g);
            for (const QString& key : keys) {
                platform::Pause(0);
                // The length is taken before trimming. For "A " two characters are compared, so
                // "AB" stays "AB" and does not match; with a length of 1 it would count as "A".
                const QString cut = QString::number(key.size());
                const QString k = vb::trim(key);
                const auto min = db.scalar(QStringLiteral("SELECT bestand FROM kmindest WHERE TRIM(bart) = ? AND TRIM(bgr) = ?"), {prod.bart, k});
                // No row, Null or a minimum of zero or less means that nothing is kept in stock
                // for this key.
                if (!min || min->isNull() || min->toLongLong() <= 0) continue;
                const auto counted = db.scalar(QStringLiteral("SELECT SUM(bestand) FROM konsbest WHERE TRIM(bart) = ? AND TRIM(LEFT(bgrukell, ") +
                                                   cut + QStringLiteral(")) = ?"),
                                               {prod.bart, k});
                const auto ordered = db.scalar(QStringLiteral("SELECT SUM(anz - erhalten) FROM b_pos WHERE aktiv = -1 AND anz - erhalten > 0 "
                                                              "AND TRIM(blutart) = ? AND TRIM(LEFT(bgr, ") +
                                                   cut + QStringLiteral(")) = ?"),
                                               {prod.bart, k});
                // SUM over no rows yields Null, which counts as zero here.
                const short stock = int16(counted && !counted->isNull() ? counted->toLongLong() : 0);
                const short onOrder = int16(ordered && !ordered->isNull() ? ordered->toLongLong() : 0);
                // With a minimum of 10, 4 in stock and 2 on order the shortfall is 4.
                const short shortfall = int16(int16(int16(min->toLongLong()) - stock) - onOrder);
                if (shortfall < 1) continue;
                // Only lines without formula and Kell can take the shortfall, since the minimum is
                // set per group.
                const db::Recordset lines = db.query(kLineColumns + QStringLiteral("TRIM(bart) = ? AND TRIM(LEFT(bgr, ") + cut +
                                                         QStringLiteral(")) = ? AND (kell IS NULL OR TRIM(kell) = '') "
                                                                        "AND (rh_form IS NULL OR TRIM(rh_form) = '')"),
                                                     {prod.bart, k});
                if (lines.isEOF()) {
                    // The key is passed with its padding blank. The new line gets 3 where merged
                    // demand gets 2; an existing line keeps its own value, as only its quantity
                    // changes.
                    stored(db, [&] { Module5::write_to_besterf(key, QString(), QString(), prod.bart, prod.bartcode, shortfall, 3, tomorrow(), db); });
                } else {
                    // The shortfall is added once, to the first such line; the others keep their own.
                    const QVariantList& first = lines.rows().front();
                    setLineQuantity(db, first, int16(first.at(5).toLongLong() + shortfall));
                }
            }
        }
    }
}

}  // namespace ordering_detail

void fKonsBedarf::fill_form(db::Database& db)
{
    Proc p("[fKonsBedarf] Public Sub fill_form()");
    // The rebuild stands or falls whole; a second workstation's rebuild waits for it on the lock.
    p(1, [&] {
        db.transaction([&] {
            // The lock comes before the first delete and inside the transaction, so no other
            // rebuild can slip in between emptying and refilling.
            hemora::db::lockTables(db, QStringList{QStringLiteral("besterf"), QStringLiteral("bestinst")});
            ordering_detail::buildProposals(db);
        });
    });
}

// Looks for a line equal in group, Kell, formula and product, blank matching blank. Without one a
// new line is written; otherwise the quantity is added to the first line found.
void fKonsBedarf::Besterf_Kontrolle(QString& BGR, QString& KELL, QString& rh, QString& konsbart, short& menge, db::Database& db)
{
    Proc p("[fKonsBedarf] Public Sub Besterf_Kontrolle(BGR As String, KELL As String, rh As String, konsbart As String, menge As Integer)",
           {{"BGR", BGR}, {"KELL", KELL}, {"rh", rh}, {"konsbart", konsbart}, {"menge", static_cast<int>(menge)}});
    db::Recordset line;
    p(1, [&] {
        db::Params params;
        QString where = ordering_detail::sameOrEmpty("bgr", BGR, params);
        where += QStringLiteral(" AND ") + ordering_detail::sameOrEmpty("kell", KELL, params);
        where += QStringLiteral(" AND ") + ordering_detail::sameOrEmpty("rh_form", rh, params);
        where += QStringLiteral(" AND ") + ordering_detail::sameOrEmpty("bart", konsbart, params);
        line = db.query(ordering_detail::kLineColumns + where, params);
    });
    // Without this return a failed read would look like "no such line" and a second line would be
    // inserted.
    if (p.left()) return;
    if (line.isEOF()) {
        QString bartcode;
        p(2, [&] {
            // Active rows carry -1, so the ascending order puts them ahead of rows with 0 when a
            // product is listed twice.
            const db::Recordset rs =
                db.query(QStringLiteral("SELECT bartcode FROM blutart WHERE TRIM(blutart) = ? ORDER BY aktiv"), {vb::trim(konsbart)});
            bartcode = vb::trim(rs.text(QStringLiteral("bartcode")));
        });
        p(3, [&] {
            Module11::stored(db, [&] {
                // The formula goes before the Kell here, the reverse of this method's own
                // parameters.
                Module5::write_to_besterf(BGR, rh, KELL, vb::trim(konsbart), bartcode, menge, 2, ordering_detail::tomorrow(), db);
            });
        });
        // `menge` stays as passed in, which is already the total of the new line.
        return;
    }
    p(4, [&] {
        const QVariantList& first = line.rows().front();
        // The sum goes back to the caller and into the table: 2 stored plus 3 demanded gives 5 in
        // both.
        menge = ordering_detail::int16(first.at(5).toLongLong() + menge);
        ordering_detail::setLineQuantity(db, first, menge);
    });
}

}  // namespace hemora
