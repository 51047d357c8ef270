#include "core/CDBTblBkutban1.h"
#include "core/Clock.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <array>

namespace {
// Settings read at the moment of the call: barcode at 1, SAP material number at 2.
bool withBarcode() { return hemora::settings::integer(QStringLiteral("BARTCODE4LIEFERUNG")) == 1; }
bool withSapMaterial() { return hemora::settings::integer(QStringLiteral("SAPMAT_GET_SAPMATNR")) == 2; }

QString stamp() { return hemora::clock::stampText(); }

using hemora::vb::rtrim;
using hemora::vb::trim;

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

const QString& CDBTblBkutban1::insertStatement(bool barcode, bool ttk, bool sap)
{
    // Its columns in the order Insert binds them.
    static const std::array<QString, 8> texts = [] {
        std::array<QString, 8> out;
        for (int i = 0; i < 8; ++i) {
            QStringList c{QStringLiteral("bgr"), QStringLiteral("pnr"), QStringLiteral("kell"), QStringLiteral("rh"),
                          QStringLiteral("INTB1OLD"), QStringLiteral("bart"), QStringLiteral("abldatum"), QStringLiteral("abldat"),
                          QStringLiteral("knr"), QStringLiteral("standort"), QStringLiteral("Aktiv"), QStringLiteral("Druck"),
                          QStringLiteral("Werein"), QStringLiteral("Wannein"), QStringLiteral("STAT"), QStringLiteral("INSTNR"),
                          QStringLiteral("LIEFERSCHEIN_NR"), QStringLiteral("WANNEIN_LS")};
            if (i & 1) c << QStringLiteral("BARTCODE");
            if (i & 2) c << QStringLiteral("TTKONTROLLE");
            if (i & 4) c << QStringLiteral("SAPMATERIALNR");
            c << QStringLiteral("aufnahme");
            out[static_cast<size_t>(i)] = insertRow(QStringLiteral("blutban1"), c);
        }
        return out;
    }();
    return texts[static_cast<size_t>((barcode ? 1 : 0) | (ttk ? 2 : 0) | (sap ? 4 : 0))];
}

CDBTblBkutban1::Columns CDBTblBkutban1::columnsNow() { return {withBarcode(), withSapMaterial()}; }

void CDBTblBkutban1::Insert(const CBlutban1& r, hemora::db::Database& db, bool printed) { Insert(r, db, printed, columnsNow()); }

void CDBTblBkutban1::Insert(const CBlutban1& r, hemora::db::Database& db, bool printed, const Columns& columns)
{
    // A new stock row is never issued, ready or administered: only the issue gate's permit makes it so.
    static const QStringList guarded{QStringLiteral("AUS"), QStringLiteral("AUE"), QStringLiteral("WTG"),
                                     QStringLiteral("BER"), QStringLiteral("BEE"), QStringLiteral("VER")};
    if (guarded.contains(trim(r.stat)))
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Die Konserve ") + trim(r.KNR) + QLatin1Char(' ') + trim(r.bart) +
                                                                  QStringLiteral(" wird nicht als ") + trim(r.stat) +
                                                                  QStringLiteral(" angelegt: das gibt nur die Ausgabeprüfung frei."));
    // The column list the settings make is one of eight, its text written once a process (a receipt
    // of 500 stores 500 rows through the same kept statement).
    const bool barcode = columns.barcode, ttk = !rtrim(r.TTKontrolle).isEmpty(), sap = columns.sap;
    insertText(db, insertStatement(barcode, ttk, sap), [&](QVariantList& v) {
        v.reserve(22);
        v << trim(r.BGR) << trim(r.Pnr) << trim(r.KELL) << trim(r.rh) << trim(r.INTB1OLD)
          << trim(r.bart) << trim(r.ABLDATUM) << trim(r.abldat) << trim(r.KNR) << trim(r.STANDORT)
          << -1 << (printed ? -1 : 0) << number(r.WEREIN) << stamp() << trim(r.stat) << trim(r.instnr)
          << trim(r.LIEFERSCHEIN_NR) << trim(r.WANNEIN_LS);
        if (barcode) v << trim(r.bartcode);
        if (ttk) v << number(rtrim(r.TTKontrolle));
        if (sap) v << trim(r.SAPMATNR);
        v << trim(r.AUFNAHME);
    });
}
