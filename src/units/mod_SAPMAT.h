// The SAP lookups of unit receipt: whether a supplier is external, its SAP supplier number, and
// the SAP material numbers of a product.
#pragma once
#include "core/Db.h"

#include <QString>

class QComboBox;

namespace mod_SAPMAT {

bool IsInstExtern(const QString& instnr, hemora::db::Database& db);
QString GetSAPMATLieferantNr(const QString& instnr, hemora::db::Database& db);
// Empties the box (text and list) and lists the product's material numbers.
void FillSAPMatNr4Bart(const QString& bart, QComboBox& box, hemora::db::Database& db);
QString GetSAPMatNr4BartLieferant(const QString& bart, const QString& lieferantNr, hemora::db::Database& db);

}  // namespace mod_SAPMAT

namespace mod_SAPMAT {

// The product type (BARTTYP, trailing blanks removed) of the product's active row; "" when there is
// none; with several rows the last one that has a type.
QString GetBartTyp(const QString& bart, hemora::db::Database& db);

}  // namespace mod_SAPMAT

namespace mod_SAPMAT {

// The SAP master data and the unit's own SAP values. Each reads the active rows in server order and
// takes the last non-NULL value, right-trimmed; "" (false) without one. Errors reach the caller.
QString GetSAPMATKostenstelle(const QString& instnr, hemora::db::Database& db);
QString GetSAPMATSAPWerk(const QString& instnr, hemora::db::Database& db);
// The unit's blood group, at most its first three characters.
QString GetBGR4Kons(const QString& knr, const QString& bart, hemora::db::Database& db);
// From the stock row, else from the history row.
QString GetSAPMatNr4Kons(const QString& bart, const QString& knr, hemora::db::Database& db);
// Order (return order) number and position of the current year; each the last non-NULL of its column.
void GetBestellPos(const QString& instnr, const QString& sapmatnr, QString& bestellnr, QString& bestellpos,
                   hemora::db::Database& db);
void GetBestellRetourPos(const QString& instnr, const QString& sapmatnr, QString& bestellnr, QString& bestellpos,
                         hemora::db::Database& db);

}  // namespace mod_SAPMAT
