// What the crossmatch finding and its archive copies share: the labels the screens pass, and the
// head of the formula table they fill from them.
#pragma once
#include "core/Globals.h"
#include "reports/HMLOCREP_1_unitdocs.h"
#include "reports/UnitDocsCommon.h"

namespace HMLOCREP_1::finding {

// The positions in FindingLabels.
enum Label { L7, L9, L8, L23, Labldat, L4, L1, L2, L3, L28, LGeschl, L26, LStation, LKonto, L10 };

// What the head shows beyond the labels: read from the patient, or written as the document wants it.
struct Head {
    QString ablDat, name, vorname, gebDat, bgr, sex, productName, station, konto;
};

// Who the patient is and her group as stored: the master row the caller's unit of work holds for
// her, else read now; never a screen's or list's copy.
struct StoredPatient {
    bool found = false;
    QString name, vorname, gebDat, bgr, geschlecht, svnr;
};
StoredPatient readStoredPatient(const QString& pnr, hemora::db::Database& db);

// Rows 1 to 17 of the finding's formula table.
inline unitdoc::Pairs head(const FindingLabels& l, const Head& h)
{
    return {{QStringLiteral("BKnr"), l.value(L7)},
            {QStringLiteral("BPnr"), l.value(L9)},
            {QStringLiteral("BBart"), l.value(L8)},
            {QStringLiteral("BAufnahme"), l.value(L23)},
            {QStringLiteral("BAblDat"), h.ablDat},
            {QStringLiteral("PatName"), h.name},
            {QStringLiteral("PatVorname"), h.vorname},
            {QStringLiteral("PatGebDat"), h.gebDat},
            {QStringLiteral("PatBgr"), h.bgr},
            {QStringLiteral("PatGeschl"), h.sex},
            {QStringLiteral("BartBez"), h.productName},
            {QStringLiteral("PatStat"), h.station},
            {QStringLiteral("PatKonto"), h.konto},
            {QStringLiteral("vertr"), l.value(L10)},
            {QStringLiteral("duplikat"), QString()},
            {QStringLiteral("BBgr"), l.value(L4)},
            {QStringLiteral("HemoraUser"), hemora::gUserDisplayName}};
}

}  // namespace HMLOCREP_1::finding
