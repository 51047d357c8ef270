#include "serology/ScreeningViews.h"

#include "core/Schema.h"

namespace hemora::schema {

namespace {

// An open request: the admission's active screening row without a result, with the patient's
// current master row. The birth date in its display form.
QString openRequests(const QString& extra)
{
    return QStringLiteral(
               "SELECT s.pnr AS pnr, s.aufnahme AS aufnahme, p.Name AS NAME, p.Vorname AS VORNAME, p.Gdat AS gebdat, "
               "p.Bgr AS BGR, p.Geschlecht AS geschlecht FROM AK_SCREE s INNER JOIN patstamm p ON p.pnr = s.pnr AND p.aktiv = -1 "
               "WHERE s.aktiv = -1 AND (s.erg IS NULL OR TRIM(s.erg) = '')") +
           extra;
}

}  // namespace

void addScreeningViews(Catalog& catalog)
{
    View open{QStringLiteral("offene_ak_sc"), openRequests(QString()), true};
    catalog.addView(open);
    // Only the requests for which an antibody-screening result of an analyser waits.
    View astm{QStringLiteral("offene_ak_sc_astm3"),
              openRequests(QStringLiteral(" AND EXISTS (SELECT 1 FROM ASTMSamples a WHERE a.PNR = s.pnr AND a.HEMORATEST = 'AKST' "
                                          "AND a.ASTMSTATUS = 'RESULT' AND a.AKTIV = -1)")),
              true};
    catalog.addView(astm);
}

}  // namespace hemora::schema
