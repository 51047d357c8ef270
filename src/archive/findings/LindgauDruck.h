// Which detail rows of a findings document are printed: the provisional marks, the newest
// screening and Coombs values, the areas a site leaves off, the antibody titres, and the archive's
// duplicate markers.
#pragma once
#include <QString>
#include <QVariantList>

#include <optional>
#include <utility>
#include <vector>

namespace hemora::db {
class Database;
}

namespace Lindgau {

// The archive's duplicate marker of the last ReadDupl4Befund (status code, hospital, time).
inline QString gDuplWert;
inline QString gDuplKh;
inline QString gDuplWannein;

// Every "V" row of the document takes the given mark.
void SetDruck4Befund(const QString& befundId, const QString& druckJN, hemora::db::Database& db1);
// The printed screening values as the screening pass left them, from the rows it read: the
// negative value a later pass looks at (its time and number) and whether a printed value reads
// positive. Not known where two negatives stay printed (the archive's markers under a kept number).
struct PrintedScreenings {
    bool known = false;
    std::optional<std::pair<QString, qint32>> negative;  // WANNEIN right-trimmed, LFDNR
    bool positive = false;
    // The printed antibody values, read with the screenings (LFDNR, WERT, WANNEIN, KH, PNR,
    // AUFNAHME, WEREIN, oldest first): the screening pass writes none of them.
    std::vector<QVariantList> antibodyValues;
};
// Only the newest "POSITIV" and the newest "NEGATIV" screening value stay printed.
PrintedScreenings AKSDruck4Befund(const QString& befundId, hemora::db::Database& db1);
// Only the newest direct / monospecific Coombs value stays printed, and not even that one when it
// is older than DCT_MAXZEIT4BEFUNDDRUCK / MCT_MAXZEIT4BEFUNDDRUCK days (0: no limit); the printed
// values of the two areas read once.
void CoombsDruck4Befund(const QString& befundId, hemora::db::Database& db1);
// The value rows of the areas whose site switch is 0 are not printed.
void ResetDruck4Bereiche(const QString& befundId, hemora::db::Database& db1);
// Both of the above in one statement: the Coombs values' marks and the areas left off.
void CoombsUndBereiche4Befund(const QString& befundId, hemora::db::Database& db1);
// One "AK-Titer" row per printed antibody value that holds a titre (AKTITER_MONATE4BEFUND months
// back at most); lfdNr comes back two higher per row written.
// `antibodyValues`: the document's printed antibody values as read just before (LFDNR, WERT,
// WANNEIN, KH, PNR, AUFNAHME, WEREIN, oldest first); without them they are read.
void AKTiter4Befund(const QString& befundId, qint32& lfdNr, hemora::db::Database& db1,
                    const std::vector<QVariantList>* antibodyValues = nullptr);
// The titre parts of an antibody value joined by "; ", each once; "" without one. More than 201
// parts raise an error.
QString TiterText4Wert(const QString& wert);
// Reads the document's last duplicate marker (by WANNEIN) into gDuplWert, gDuplKh, gDuplWannein.
void ReadDupl4Befund(const QString& befundId, hemora::db::Database& db1);

}  // namespace Lindgau
