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
