#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The stock's identity of a unit number: one bag is one key however its number was typed.
inline constexpr const char* kUnitIdentity = "UPPER(REPLACE(KNR, ' ', ''))";
// The identity index of the current stock: one row per unit number and product with a group.
inline constexpr const char* kUnitIdentityIndex = "blutban1_unit_id";
// Every current stock row by that identity, also one without a group (which the identity index
// leaves out): the receipt asks for each of its units whether the stock holds the bag.
Index unitHeldIndex();
// Tables of the common helpers: the daily control row, the running-number and analysis counters,
// the unit stock and the view of open administrations.
void addCommonTables(Catalog& catalog);
// The unit stock `blutban1`, and its history `ban1old` with the same columns in the same order.
Table unitStockTable();
// The issue gate grants under the name of the road that decided ("unit:Issue"): a guard names the
// roads whose decision writes its value, and no other road's grant lets it through.
namespace unitroad {
inline constexpr const char* kIssue = "unit:Issue";
inline constexpr const char* kCorrection = "unit:Correction";
inline constexpr const char* kRecording = "unit:Recording";
inline constexpr const char* kReIssue = "unit:ReIssue";
inline constexpr const char* kReady = "unit:Ready";
inline constexpr const char* kAssignment = "unit:Assignment";
inline constexpr const char* kVerdict = "unit:Verdict";
inline constexpr const char* kReturn = "unit:Return";
inline constexpr const char* kAutologous = "unit:Autologous";
inline constexpr const char* kForward = "unit:Forward";
inline constexpr const char* kReservation = "unit:Reservation";
// A unit moved to another product for her (the irradiation switch): every row of it, as it stands.
inline constexpr const char* kSwitch = "unit:Switch";
// The crossmatch findings of a unit whose stored expiry passed, removed: no road lets it go on them.
inline constexpr const char* kExpiredFindings = "unit:ExpiredFindings";
// A bag's donation recorded at its collection from its donor.
inline constexpr const char* kDonation = "unit:Donation";
}  // namespace unitroad
// The guard let through only by these roads of the issue gate (the first is its own).
Guard onRoads(Guard guard, const QStringList& roads);
// The issue gate's guard of a unit's status column: an issued, ready or administered state only
// under its grant for that unit and owner, each state by the roads that write it.
Guard unitStatusGuard(const QString& stat, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme);
std::vector<Guard> unitStateGuards(const QString& stat, const QString& knr, const QString& bart, const QString& pnr,
                                   const QString& aufnahme);
// The guard for the table's current rows only (`aktiv` -1): a row retired leaves it freely, a row made
// current again enters it as a write of its value does.
Guard currentOnly(Guard guard, const QString& aktiv);
Table unitHistoryTable();
// The view of open administrations alone (tests that build their own tables).
View openAdministrationsView();
}  // namespace hemora::schema
