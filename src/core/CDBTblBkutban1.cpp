#include "core/CDBTblBkutban1.h"
#include "core/VbStrings.h"

#include "core/Hooks.h"

namespace {
// Settings read at the moment of the call: barcode at 1, SAP material number at 2.
bool withBarcode() { return hemora::hooks::settingInt(QStringLiteral("BARTCODE4LIEFERUNG"), 0) == 1; }
bool withSapMaterial() { return hemora::hooks::settingInt(QStringLiteral("SAPMAT_GET_SAPMATNR"), 0) == 2; }

QString stamp()
{
    const QDateTime t = hemora::hooks::now();
    return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss"));
}

using hemora::vb::rtrim;
}  // namespace

cBlutban1s CDBTblBkutban1::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db)
{
    cBlutban1s units;
    const bool barcode = withBarcode();
    const bool sap = withSapMaterial();
    readRows(db, QStringLiteral("Select * from Blutban1 "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        auto u = std::make_shared<CBlutban1>();
        u->KNR = cell(rs, QStringLiteral("KNR"));
        u->WANNEIN = cell(rs, QStringLiteral("WANNEIN"));
        u->WEREIN = cell(rs, QStringLiteral("WEREIN"));
        u->Pnr = cell(rs, QStringLiteral("Pnr"));
        u->AUFNAHME = cell(rs, QStringLiteral("AUFNAHME"));
        u->bart = cell(rs, QStringLiteral("bart"));
        u->INTB1OLD = cell(rs, QStringLiteral("INTB1OLD"));
        u->BGR = cell(rs, QStringLiteral("BGR"));
        u->ABLDATUM = cell(rs, QStringLiteral("ABLDATUM"));
        u->STANDORT = cell(rs, QStringLiteral("STANDORT"));
        u->stat = cell(rs, QStringLiteral("stat"));
        u->AKTIV = cell(rs, QStringLiteral("AKTIV"));
        u->abldat = cell(rs, QStringLiteral("abldat"));
        u->NAUFN = cell(rs, QStringLiteral("NAUFN"));
        u->druck = cell(rs, QStringLiteral("druck"));
        u->NPNR = cell(rs, QStringLiteral("NPNR"));
        u->rh = cell(rs, QStringLiteral("rh"));
        u->KELL = cell(rs, QStringLiteral("KELL"));
        u->instnr = cell(rs, QStringLiteral("instnr"));
        u->LIEFERSCHEIN_NR = cell(rs, QStringLiteral("LIEFERSCHEIN_NR"));
        u->WANNEIN_LS = cell(rs, QStringLiteral("WANNEIN_LS"));
        u->status = cell(rs, QStringLiteral("status"));
        u->LIEFERUNG = cell(rs, QStringLiteral("LIEFERUNG"));
        if (barcode) u->bartcode = cell(rs, QStringLiteral("bartcode"), Trim::Right);
        if (sap) u->SAPMATNR = cell(rs, QStringLiteral("sapmaterialnr"), Trim::Right);
        units.Add(u);
    });
    return units;
}

void CDBTblBkutban1::Insert(const CBlutban1& r, hemora::db::Database& db)
{
    insertRow(db, QStringLiteral("blutban1"), [&](QStringList& c, QVariantList& v) {
        c << QStringLiteral("bgr") << QStringLiteral("pnr") << QStringLiteral("kell") << QStringLiteral("rh")
          << QStringLiteral("INTB1OLD") << QStringLiteral("bart") << QStringLiteral("abldatum") << QStringLiteral("abldat")
          << QStringLiteral("knr") << QStringLiteral("standort") << QStringLiteral("Aktiv") << QStringLiteral("Druck")
          << QStringLiteral("Werein") << QStringLiteral("Wannein") << QStringLiteral("STAT") << QStringLiteral("INSTNR")
          << QStringLiteral("LIEFERSCHEIN_NR") << QStringLiteral("WANNEIN_LS");
        v << r.BGR.trimmed() << r.Pnr.trimmed() << r.KELL.trimmed() << r.rh.trimmed() << r.INTB1OLD.trimmed()
          << r.bart.trimmed() << r.ABLDATUM.trimmed() << r.abldat.trimmed() << r.KNR.trimmed() << r.STANDORT.trimmed()
          << -1 << 0 << number(r.WEREIN) << stamp() << r.stat.trimmed() << r.instnr.trimmed()
          << r.LIEFERSCHEIN_NR.trimmed() << r.WANNEIN_LS.trimmed();
        if (withBarcode()) {
            c << QStringLiteral("BARTCODE");
            v << r.bartcode.trimmed();
        }
        if (!rtrim(r.TTKontrolle).isEmpty()) {
            c << QStringLiteral("TTKONTROLLE");
            v << number(rtrim(r.TTKontrolle));
        }
        if (withSapMaterial()) {
            c << QStringLiteral("SAPMATERIALNR");
            v << r.SAPMATNR.trimmed();
        }
        c << QStringLiteral("aufnahme");
        v << r.AUFNAHME.trimmed();
    });
}
