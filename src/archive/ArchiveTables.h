// Tables of the archive interface: the request and answer mailbox of the findings archive.
#pragma once

namespace hemora::schema {
class Catalog;
struct Index;
struct Table;
struct View;

// LINDGAUBefundKommunikation: one row per request; the archive reader writes its answer into it.
Table kommunikationTable();
// Its rows by trimmed request key and case number: the run asks for the archive's answer so.
Index kommunikationTrimmedIdIndex();
// LINDGAUKreuztest: the crossmatch findings handed to the archive, one row per document.
Table kreuztestTable();
// LINDGAUKonserveVerab: the transfusion reports handed to the archive and their cancellations.
Table konserveVerabTable();
// LINDGAUStornoVorgemerkt: a unit's transfusion report whose cancellation the archive did not take
// after a status correction, one row per unit, kept until a cancellation goes through.
Table pendingCancellationTable();
// LINDGAUKreuztestVorgemerkt: a crossmatch document a verdict owes the archive, until handed over.
Table dueCrossmatchDocumentTable();
Table patientKommunikationTable();
// The findings documents for the archive: one header row per document, its lines in the detail table.
Table befundHeaderTable();
Table befundDetailTable();
// A document's header and detail rows by its id without trailing blanks, with the running number
// (the number's maximum read from the index), and its admission's headers by trimmed patient and
// admission: the tables grow with every finding, and the trimmed columns alone are read row by row.
Index befundHeaderTrimmedIdIndex();
Index befundHeaderTrimmedAdmissionIndex();
Index befundDetailTrimmedIdIndex();
// vw_offene_vidierungen: (pnr, aufnahme) of every open validation; a site's own definition stays.
View openValidationsView();
void addArchiveTables(Catalog& catalog);
// The views over the result tables of other folders (after their tables).
void addArchiveViews(Catalog& catalog);

}  // namespace hemora::schema
