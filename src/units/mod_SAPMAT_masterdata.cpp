/*
 * Looks up single SAP values of a supplier or unit with parameterised queries. The one-column
 * lookups run through lastValue, while the two order lookups share orderPosition and differ in the
 * column names they pass. Keys are right-trimmed on both sides of the comparison, so blank-padded
 * columns still match. Nothing is kept between calls.
 */
#include "units/mod_SAPMAT.h"

#include "core/Clock.h"
#include "core/VbStrings.h"

namespace mod_SAPMAT {

using hemora::vb::rtrim;

namespace {
// The last non-NULL value of the first column, right-trimmed.
QString lastValue(hemora::db::Database& db, const QString& sql, const hemora::db::Params& params)
{
    QString v("");
    const auto rs = db.query(sql, params);
    // A later row overwrites an earlier one: rows "A", NULL and "B " give "B", and a final row of
    // blanks gives "".
    for (const auto& r : rs.rows())
        if (!r.at(0).isNull()) v = rtrim(r.at(0).toString());
    return v;
}

void orderPosition(const char* numberColumn, const char* positionColumn, const QString& instnr, const QString& sapmatnr,
                   QString& nr, QString& pos, hemora::db::Database& db)
{
    // Cleared before the query, so a query that throws leaves empty strings and not the values of
    // an earlier call.
    nr = QString(""), pos = QString("");
    const auto rs = db.query(QStringLiteral("SELECT %1, %2 FROM SAPMAT_LIEFERANT_BESTELLPOS WHERE aktiv = -1 AND jahr = ? "
                                            "AND RTRIM(INSTNR) = ? AND RTRIM(SAPMATERIALNR) = ?")
                                 .arg(QLatin1String(numberColumn), QLatin1String(positionColumn)),
                             {hemora::clock::now().toString(QStringLiteral("yyyy")), rtrim(instnr), rtrim(sapmatnr)});
    for (const auto& r : rs.rows()) {
        // The columns are tracked apart: rows (17, NULL) and (NULL, 20) give 17 and 20, a pair
        // that stands in no single row.
        if (!r.at(0).isNull()) nr = rtrim(r.at(0).toString());
        if (!r.at(1).isNull()) pos = rtrim(r.at(1).toString());
    }
}
}  // namespace

QString GetSAPMATKostenstelle(const QString& instnr, hemora::db::Database& db)
{
    return lastValue(db, QStringLiteral("SELECT SAPMAT_KOSTENSTELLE FROM inst WHERE RTRIM(INSTNR) = ? AND Aktiv = -1"), {rtrim(instnr)});
}

QString GetSAPMATSAPWerk(const QString& instnr, hemora::db::Database& db)
{
    return lastValue(db, QStringLiteral("SELECT SAPMAT_SAPWERK FROM inst WHERE RTRIM(INSTNR) = ? AND Aktiv = -1"), {rtrim(instnr)});
}

QString GetBGR4Kons(const QString& knr, const QString& bart, hemora::db::Database& db)
{
    return lastValue(db, QStringLiteral("SELECT BGR FROM blutban1 WHERE RTRIM(KNR) = ? AND RTRIM(BART) = ? AND aktiv = -1"),
                     {rtrim(knr), rtrim(bart)})
        .left(3);
}

QString GetSAPMatNr4Kons(const QString& bart, const QString& knr, hemora::db::Database& db)
{
    // Both statements bind in the order bart, knr, so one list serves both.
    const hemora::db::Params key{rtrim(bart), rtrim(knr)};
    const QString stock = lastValue(
        db, QStringLiteral("SELECT SAPMATERIALNR FROM blutban1 WHERE RTRIM(BART) = ? AND RTRIM(KNR) = ? AND aktiv = -1"), key);
    // A stock row whose number is NULL or blank counts like no row, so ban1old is asked then too.
    if (!stock.isEmpty()) return stock;
    return lastValue(db, QStringLiteral("SELECT SAPMATERIALNR FROM ban1old WHERE RTRIM(BART) = ? AND RTRIM(KNR) = ? AND aktiv = -1"),
                     key);
}

void GetBestellPos(const QString& instnr, const QString& sapmatnr, QString& bestellnr, QString& bestellpos,
                   hemora::db::Database& db)
{
    orderPosition("bestellnr", "bestellpos", instnr, sapmatnr, bestellnr, bestellpos, db);
}

void GetBestellRetourPos(const QString& instnr, const QString& sapmatnr, QString& bestellnr, QString& bestellpos,
                         hemora::db::Database& db)
{
    orderPosition("bestellretournr", "bestellretourpos", instnr, sapmatnr, bestellnr, bestellpos, db);
}

}  // namespace mod_SAPMAT
