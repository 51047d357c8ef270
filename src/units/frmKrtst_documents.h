// The documents and analyser marks the crossmatch commit hands on: crossmatch findings (single,
// archive PDF, collective), the work sheet, the single delivery note, the accompanying label, the
// blood-group finding and the taking over of an analyser sample. Each starts as the report
// module's or the gateway's own; tests replace any of them.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QStringList>
#include <functional>

struct KrtstDocuments {
    using Db = hemora::db::Database;
    // The fifteen screen values of a crossmatch finding in the order of the print: unit, patient,
    // product, admission, expiry, unit group, surname, first name, birth date, patient group with
    // the Rh formula, sex, product name, ward, account, verdict text.
    using FindingValues = QStringList;

    std::function<void(const hemora::Released&, const FindingValues& values, const QStringList& lines, Db&)> kt_einzelbef_druck;
    std::function<void(const FindingValues& values, const QStringList& lines, const QString& file, const QString& az, Db&)>
        kt_einzelbef_druck_Lindgau;
    std::function<void(const QString& pnr, const QString& name, const QString& vorname, Db&)> kt_sammel_bef;
    std::function<void(Db&, const QString& pnr)> kreuz_dru;
    std::function<void(const QString& origin, const QString& knr, const QString& bart, const QString& pnr,
                       const QString& aufnahme, const QString& station, const QString& extKurz, Db&)>
        LS_EINZEL_DRUCK_START;
    std::function<void(const QString& knr, const QString& bart, const QString& name, const QString& vorname,
                       const QString& gebdat, const QString& geschl, const QString& station)>
        KONS_BEGL_ETIKETT_DRUCK;
    std::function<void(const QString& pnr, QString& aufnahme, QString& jobnr, short duplikat, short sendestufe,
                       short ausgabe, Db&)>
        bgrbef_dru;
};
KrtstDocuments& krtstDocuments();
// Puts the starting services back (tests).
void resetKrtstDocuments();
