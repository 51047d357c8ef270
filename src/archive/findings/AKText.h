// The antibody part of a findings document: the one-line summary of its antibody values, the
// cold-agglutinin remark, and the screening lines.
#pragma once
#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace hemora::db {
class Database;
}

namespace modLindgau4dll {

// The antibody summary of the document (the named antibodies, or one of the standard sentences).
// A cold-agglutinin finding becomes a remark row (lfdNr then comes back two higher). More than 500
// segments are an error for the handler; leaving gives an empty summary.
// `screenedPositive`: whether a printed screening value reads positive, where the caller knows it
// from its own read; `antibodyValues` gets the printed antibody values as read (LFDNR, WERT,
// WANNEIN, KH, PNR, AUFNAHME, WEREIN, oldest first), left unset when their read failed; `readValues`:
// those values where the caller read them (no row of theirs written since), else they are read here.
QString AKText4Befund(const QString& befundId, const QString& pnr, qint32& lfdNr, hemora::db::Database& db1,
                      std::optional<bool> screenedPositive = std::nullopt,
                      std::optional<std::vector<QVariantList>>* antibodyValues = nullptr,
                      const std::vector<QVariantList>* readValues = nullptr);
// Whether an antibody is named in the document's values up to the cut-off (text comparison; the
// cut-off falls back to its date when the forms differ, and comes back so). Own connection.
bool AKFound4AKSNegativ(const QString& befundId, QString& cutoff);
// Every negative screening at whose time an antibody was known reads "Antikörper unter der
// Nachweisgrenze". Own connection; db1 is not used.
void UpdateAKSNegativ4Befund(const QString& befundId, hemora::db::Database& db1);
// The document's printed screening values (LFDNR, WERT, WANNEIN, KH, PNR, AUFNAHME, WEREIN, oldest
// first), read once for both below.
std::vector<QVariantList> AKSValues4Befund(const QString& befundId, hemora::db::Database& db1);
// Whether any of them is positive.
bool AKSPositiv(const std::vector<QVariantList>& screenings);
// "letzter AKS: <result> <date>" of the newest of them; "" without one.
QString LastAKSText(const std::vector<QVariantList>& screenings);

}  // namespace modLindgau4dll
