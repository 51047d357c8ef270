#pragma once
#include "core/Schema.h"

namespace hemora::schema {
// The tables the table writers fill.
void addWriterTables(Catalog& catalog);
// The patients' name search (admission screen, patient window): `Name LIKE 'prefix%'` over every
// master row of the site.
Index patientNameIndex();
// The person gate's search for another patient's current admission under a short case number.
Index shortCaseIndex();
// The person gate's lookups of a hospital number in its one spelling (UPPER(TRIM(...))): the current
// master rows' dvnr1, the admission queue's LIC, of the rows carrying one only (so the server's
// planner never reads the active rows through them for another search); the lookups repeat the
// condition word for word.
Index masterNumberKeyIndex();
// A unit's crossmatch findings by its trimmed number: the issue gate reads every one of them.
Index findingKeyIndex();
// A unit's crossmatch verdicts by its number without trailing blanks: the unit papers read the
// verdict standing now by the key as the verdict's writers may have padded it.
Index verdictKeyIndex();
Index queueNumberKeyIndex();
// The open requests of a Coombs-type test with a work-list view ("offene_" + the table): a few rows
// among the site's whole history. The condition is the view's own, word for word, so that the file
// reads the view from the requests' side (without it, from every current master row).
Index openCoombsRequestIndex(const QString& table);
// Its trimmed result: the statistics that tell the server's planner how few are open.
Index trimmedResultIndex(const QString& table);
// A mark set by a release step only, under its grant for the row's key (Released::grant); a copy of a
// marked row keeps its mark.
Guard releaseMark(const QString& column, QStringList key, Guard::Kind kind, QStringList values);
}  // namespace hemora::schema
