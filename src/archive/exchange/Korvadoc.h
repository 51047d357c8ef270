// The exchange with the findings archive's reader program: its start, the answer lookups of the
// request mailbox and the handshake the screens run before a finding is stored or printed.
#pragma once
#include "data/CaseNumbers.h"
#include "data/LookupServices.h"

#include <QString>

class QWidget;

namespace modLindgau4dll {

using hemora::db::Database;

inline QString compactAZ(const QString& az) { return hemora::compactCaseNumber(az); }
inline QString widenAZ(const QString& az) { return hemora::widenCaseNumber(az); }

// Starts LDGAReadBef.exe from WIN7APP_PATH with the case number (compacted in place when it has
// 20 characters), the request key, the mode and the extra argument; does not wait. Without a case
// number it says so and starts nothing.
void StartReadBef(const QString& befundId, QString& az, const QString& mode, const QString& extra);
// The archive's display of a case (the screens' "Anzeige Daten Korvadoc"): without a case number the
// patient's newest one is taken; mode "S" gets a new "SH" request key. Starts the reader.
void ShowKorvadocDaten(const QString& pnr, QString& befundId, QString& az, const QString& mode, const QString& extra);
// The kisnr of the patient's newest active admission that has one; az stays as it was otherwise.
void LastKisnr4Patient(const QString& pnr, QString& az, Database& db1);
// The answer of a request row (last non-null BGROK of the rows with this key and case number),
// right-trimmed; "" without one. Reads through a connection of its own.
QString GetBGROK(const QString& befundId, const QString& az, Database& db1);
// "JA", "JAMOREKIS", "NEIN" and "NODATA": the archive compared; any other answer is none.
bool isComparisonAnswer(const QString& answer);

// The handshake: request row, reader start, polling with pauses, the no-answer question and the
// reactions to the answer, as the calling screen varies them. The pauses take no input.
hemora::KorvadocAnswer CheckKorvadoc(const hemora::KorvadocCheck& check, Database& db1, QWidget* dialogParent = nullptr);

// Fills the archive's slots of the lookup services.
void installArchiveServices();

}  // namespace modLindgau4dll

namespace Lindgau {
// The archive's comment on a request's answer, right-trimmed; "" without one.
QString GetAnmerkung4Kommunikation(const QString& befundId, const QString& az, hemora::db::Database& db1);
}  // namespace Lindgau
