// Tables of the archive interface: the request and answer mailbox of the findings archive.
#pragma once

namespace hemora::schema {
class Catalog;
struct Table;

// LINDGAUBefundKommunikation: one row per request; the archive reader writes its answer into it.
Table kommunikationTable();
// LINDGAUKreuztest: the crossmatch findings handed to the archive, one row per document.
Table kreuztestTable();
// LINDGAUPatientKommunikation: the patient gateway's answer rows about a case.
Table patientKommunikationTable();
void addArchiveTables(Catalog& catalog);

}  // namespace hemora::schema
