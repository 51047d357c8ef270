// The PDF file of a document handed to the findings archive: REPORT_COPY + "\" + kind + id + ".pdf"
// (kinds "BGRBEF" findings, "KVBEF" transfusion reports, "KTBEF" crossmatch findings).
#pragma once
#include <QString>

namespace hemora {
QString archiveDocumentFile(const QString& kind, const QString& documentId);
// The name a document's PDF is made under before its id is drawn: in the same folder, of this
// document alone, and under no name the archive takes.
QString provisionalDocumentFile(const QString& kind);
// Said when a document's PDF could not be made: no row hands it to the archive.
inline const QString kArchiveNotHandedOver =
    QStringLiteral("Das Dokument konnte nicht erstellt werden und wurde NICHT an das Archiv übergeben.");
}
