// Module6: the texts that tell the user about a patient: blood group in display form, antibody
// findings, the history and master-data panels of the admission screen.
#pragma once
#include "core/Db.h"

#include <QString>

namespace Module6 {

using hemora::db::Database;

// ---- blood-group display
// Writes the display form of the analysis screen's result into its display label.
void Display_Blutgruppe();
// The display form of a result text in the analysis entry form.
QString displayFromResultText(const QString& e);
// Replaces a stored blood-group text by its display form.
void Display_Blutgruppe_allg(QString& S_Blutgruppe);

}  // namespace Module6

namespace Module6 {

// ---- antibody findings summary
// Summary of the antibody entries of the patient's active findings; ak_gefunden -1 when a finding
// marks an antibody as found or suspected. Switch 1 appends the last screening (with the setting).
void get_ak_befund(QString& ak_text, short& ak_gefunden, const QString& Pnr, short akscreen, Database& db1);
// The same without the titre entries, optionally of the last finding only.
void get_ak_befund_ohne_Titer(QString& ak_text, short& ak_gefunden, const QString& Pnr, short akscreen, Database& db1);
// Every entry of every active finding.
void get_ak_befund_alle(QString& ak_text, short& ak_gefunden, const QString& Pnr, short akscreen, Database& db1);
// Not instrumented: whether the patient has an active finding without code.
bool HasAKBefundOhneCode(const QString& Pnr, Database& db1);

// The suspicion text of a summary without entries.
inline const QString kVerdachtText = QStringLiteral("Verdacht auf irreguläre Antikörper!");

}  // namespace Module6

namespace Module6 {

// ---- admission screen panels
// The history of a known patient on the admission screen.
void Info_daten(const QString& Pnr, const QString& sMAC, Database& db1);
// The master-data panel of a further admission; bgr receives the blood group as shown.
void PATSTAMM_INFO(const QString& vonwo, const QString& Pnr, QString& bgr, Database& db1);

// Design text of the issued-units label.
inline const QString kAusgegebeneKonserven = QStringLiteral("Ausgegebene Konserven");

}  // namespace Module6
