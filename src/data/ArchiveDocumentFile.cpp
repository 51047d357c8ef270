#include "data/ArchiveDocumentFile.h"

#include "core/Settings.h"

namespace hemora {

QString archiveDocumentFile(const QString& kind, const QString& documentId)
{
    return settings::text(QStringLiteral("REPORT_COPY")) + QLatin1Char('\\') + kind + documentId + QStringLiteral(".pdf");
}

}  // namespace hemora
