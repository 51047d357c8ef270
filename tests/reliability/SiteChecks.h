// What each killed or racing write must leave in the site, and the seeds some writes need.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QStringList>

namespace hemora::reliability {

// The admissions the screen stored (patients with drawn numbers, not the seeded ones): each with
// its ward, queue row, blood-group and unit request, or not there at all.
void expectWholeAdmissions(db::Database& db, const QStringList& acked);

// Units taken in by the receipt come in pairs: both there or neither.
void expectWholeReceipts(db::Database& db, const QStringList& acked);

// A delivery file's units are taken whole: every acknowledged one is in the stock; a line closed
// belongs to a unit in the stock, an open one to a unit not yet there; a file's two units come
// together or not at all.
void expectWholeDeliveries(db::Database& db, const QStringList& acked);

// The unit journeys: every unit received is in the stock or destroyed in the history, each request's
// count and its assigned units add up to what was requested, and a pool unit is held for one
// patient at most.
void expectJourneys(db::Database& db, const QStringList& acked);

// The issue screen's list actions: a unit switched stands wholly under its irradiated product, with
// its changed history row; one sent back waits for its crossmatch again; one whose request was withdrawn
// is free again with its return row, never issued.
void expectListActions(db::Database& db, const QStringList& acked);

// The road's site: the services the extra-service window bills, the plasma's (its number its code, as
// the recording bills it) and the emergency's; and its analyser's crossmatch result, eight reaction
// cells and the verdict text ninth.
void seedServices(db::Database& db);

// Every open transfusion message file begins with its institution record, whatever moment a
// workstation was killed at.
void expectEdiHeads(db::Database& db, const QString& shared);

// Heparin and platelet-function findings: every request open or finished whole (result, user and
// time together), and every result a workstation acknowledged stored in its admission's row.
void expectWholeHaemostasisFindings(db::Database& db, const QStringList& acked);

// The antibody status writes the archive's exchange tables only: every header with its request row,
// no document that ends as a finding or goes to the archive, and the site's own tables as they were.
QStringList siteTableCounts(db::Database& db);

void seedFindings(db::Database& db);

void expectScratchDocuments(db::Database& db, const QStringList& before, qint64 acknowledged);

// The transfused-unit export writes PCS first and marks its record last: a record marked exported
// has its completed position in PCS, and every acknowledged export is marked.
void expectExportedWithPosition(db::Database& db, const QString& pcsFile, const QStringList& acked);

// Crossmatch orders of completed assignments: an acknowledged one waits with its detail row under
// its DiaMed number, which was drawn once, with its work-list row.
void expectCrossmatchOrders(db::Database& db, const QStringList& acked);

// Antibody identifications: an acknowledged one stands with its finding; a finished request and
// the deactivated negative screening of its patient go together, never one without the other.
void expectWholeIdentifications(db::Database& db, const QStringList& acked);

// The unit demand's sources: the pool's free units, a minimum stock above them and a shortage alarm.
void seedDemand(db::Database& db);

// A query's rows, sorted, each its values joined by '|'.
QStringList tableRows(db::Database& db, const QString& sql);

// Each work table holds one whole rebuild, or still the nothing it started from.
void expectWholeDemand(db::Database& db, bool rebuilt);

// Standing proposals of two products for two suppliers, and what the EDI file's header records read.
void seedRelease(db::Database& db);
// A site handing each crossmatch document to the archive (the settings the site checker reads).
void seedArchiveHandOver(db::Database& db);
// No crossmatch document handed over twice, each under her case number; with `all` (after the
// list's last opening) none left due, and one for every acknowledged compatible crossmatch.
void expectArchiveDocumentsOnce(db::Database& db, const QStringList& acked, bool all);

// Every order has its positions and its own number; every order marked sent stands in an order
// file of the shared folder or on a printed letter (one written but not yet marked is sent again,
// never lost).
void expectWholeReleases(db::Database& db, const QString& folder);

// Every reagent lot has one current row (an extension replaces it whole), and every acknowledged
// lot and copy is there under its number.
void expectWholeLots(db::Database& db, const QStringList& acked);

}  // namespace hemora::reliability
