#include "data/ArchiveDocumentFile.h"

#include "core/PeerFolders.h"
#include "core/Settings.h"

#include <QUuid>

namespace hemora {

QString archiveDocumentFile(const QString& kind, const QString& documentId)
{
    return peerFolder(PeerFolder::ReportCopy) + QLatin1Char('\\') + kind + documentId + QStringLiteral(".pdf");
}

QString provisionalDocumentFile(const QString& kind)
{
    return archiveDocumentFile(QStringLiteral("~") + kind, QUuid::createUuid().toString(QUuid::Id128));
}

}  // namespace hemora
