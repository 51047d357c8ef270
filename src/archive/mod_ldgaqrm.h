// mod_ldgaqrm: the association's day numbers ("BB-" + two-digit year + "-" + five digits, table
// QRMTagesnummer) and the running number STAND_KST of an admission (counter table LFDNR4DATAVUE).
// No error handling of their own: a failure reaches the caller. Text arguments are used with
// trailing blanks removed; every value is bound.
#pragma once
#include "core/Schema.h"

#include <QString>

namespace hemora::db {
class Database;
}

namespace hemora::schema {
Table qrmTagesnummerTable();
Table lfdnr4DatavueTable();
// Both tables, each with its unique index on LFDNR.
void addDayNumberTables(Catalog& catalog);
// The site's translation of a unit label's blood-group barcode (kept by the site; read only here).
Table bcCode2BgrTable();
}  // namespace hemora::schema

namespace mod_ldgaqrm {

using hemora::db::Database;

// The questions before a number is drawn: a blank case number becomes patient number followed by
// admission number (handed back in `AZ`); for each number drawn for the case during the last 24
// hours the user is asked whether to use it. Returns the number taken by the last Yes, "" when none.
QString AskQRMTagesnummer(QString& AZ, const QString& pnr, const QString& aufnahme, Database& db);
// Draws the next number of the year and stores it with the admission, in one unit of work (the
// caller's when one is open) holding the table, so two workstations never draw the same number.
// A refused insert raises: no retry inside a unit of work.
QString DrawQRMTagesnummer(const QString& AZ, const QString& pnr, const QString& aufnahme, Database& db);
// Both: the number the user took (neu 0), else a new one (neu -1).
QString GetQRMTagesnummer(QString& AZ, const QString& pnr, const QString& aufnahme, short& neu, Database& db);

// The admission's STAND_KST, given a new one first when it has none.
QString GetStandKst4Aufnahme(const QString& pnr, const QString& aufnahme, Database& db);
// The STAND_KST of another active admission with this day number, else a new one; always written
// to the given admission.
QString GetStandKst4Tagesnummer(const QString& tagesnumm, const QString& pnr, const QString& aufnahme, Database& db);
void SetStandKst4Aufnahme(const QString& pnr, const QString& aufnahme, const QString& standKst, Database& db);
// The next number of LFDNR4DATAVUE as text, stored.
QString GetNextLfdNr4DataVue(Database& db);

// A unit label's blood-group barcode as ten characters: group (3), Rh formula C-D-E (6), Kell (1),
// from BCCode2BGR; the formula and Kell only with KONSEIN_BGR_WITH_RHFO_KELL 1. A group code the
// table does not hold gives "NOFOUND", so a receipt never takes blanks for a group. Reads only.
QString GetBGR4BCCode(const QString& code, Database& db);

}  // namespace mod_ldgaqrm
