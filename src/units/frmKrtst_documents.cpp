/*
 * Binds each slot of KrtstDocuments to its HMLOCREP_1 function and keeps the set in one shared
 * object. Callers get it by reference, so a slot assigned through krtstDocuments stays replaced
 * for later callers until resetKrtstDocuments.
 */
#include "units/frmKrtst_documents.h"

#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_labels.h"
#include "reports/HMLOCREP_1_unitdocs.h"

namespace {

KrtstDocuments krDocDefaults()
{
    using Db = KrtstDocuments::Db;
    KrtstDocuments d;
    d.kt_einzelbef_druck = [](const hemora::Released& r, const QStringList& values, const QStringList& lines, Db& db) {
        // The line count is derived from the list here, so the two cannot disagree.
        HMLOCREP_1::kt_einzelbef_druck(r, values, lines, static_cast<short>(lines.size()), db);
    };
    d.kt_einzelbef_druck_Lindgau = [](const QStringList& values, const QStringList& lines, const QString& file,
                                      const QString& az, Db& db) {
        HMLOCREP_1::kt_einzelbef_druck_Lindgau(values, lines, static_cast<short>(lines.size()), file, az, db);
    };
    d.kt_sammel_bef = HMLOCREP_1::kt_sammel_bef;
    d.kreuz_dru = HMLOCREP_1::kreuz_dru;
    d.LS_EINZEL_DRUCK_START = HMLOCREP_1::LS_EINZEL_DRUCK_START;
    d.KONS_BEGL_ETIKETT_DRUCK = HMLOCREP_1::KONS_BEGL_ETIKETT_DRUCK;
    d.bgrbef_dru = HMLOCREP_1::bgrbef_dru;
    return d;
}

}  // namespace

KrtstDocuments& krtstDocuments()
{
    // Built at the first call.
    static KrtstDocuments docs = krDocDefaults();
    return docs;
}

// Assigns into the same object, so references already held stay valid.
void resetKrtstDocuments() { krtstDocuments() = krDocDefaults(); }
