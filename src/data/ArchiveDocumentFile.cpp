#include "data/ArchiveDocumentFile.h"

#include "core/PeerFolders.h"
#include "core/Settings.h"

namespace hemora {

QString archiveDocumentFile(const QString& kind, const QString& documentId)
{
    return peerFolder(PeerFolder::ReportCopy) + QLatin1Char('\\') + kind + documentId + QStringLiteral(".pdf");
}

}  // namespace hemora
