#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The stock's identity of a unit number: one bag is one key however its number was typed.
inline constexpr const char* kUnitIdentity = "UPPER(REPLACE(KNR, ' ', ''))";
// The identity index of the current stock: one row per unit number and product with a group.
inline constexpr const char* kUnitIdentityIndex = "blutban1_unit_id";
// Tables of the common helpers: the daily control row, the running-number and analysis counters,
// the unit stock and the view of open administrations.
void addCommonTables(Catalog& catalog);
// The unit stock `blutban1`, and its history `ban1old` with the same columns in the same order.
Table unitStockTable();
// The issue gate's guard of a unit's status column: an issued, ready or administered state only
// under its grant for that unit and owner.
Guard unitStatusGuard(const QString& stat, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme);
// The guard for the table's current rows only (`aktiv` -1): a row retired leaves it freely, a row made
// current again enters it as a write of its value does.
Guard currentOnly(Guard guard, const QString& aktiv);
Table unitHistoryTable();
// The view of open administrations alone (tests that build their own tables).
View openAdministrationsView();
}  // namespace hemora::schema
