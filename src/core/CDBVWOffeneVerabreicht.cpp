#include "core/CDBVWOffeneVerabreicht.h"

CVWOffeneVerabrechts CDBVWOffeneVerabreicht::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                                   hemora::db::Database& db)
{
    CVWOffeneVerabrechts rows;
    readRows(db, QStringLiteral("SELECT * from Offene_Verabreicht "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        auto r = std::make_shared<CVWOffeneVerabreicht>();
        r->Pnr = cell(rs, QStringLiteral("Pnr"));
        r->Name = cell(rs, QStringLiteral("Name"));
        r->vorname = cell(rs, QStringLiteral("vorname"));
        r->gebdat = cell(rs, QStringLiteral("gebdat"));
        r->KNR = cell(rs, QStringLiteral("KNR"));
        r->BGR = cell(rs, QStringLiteral("BGR"));
        r->stat = cell(rs, QStringLiteral("stat"));
        r->AUFNAHME = cell(rs, QStringLiteral("AUFNAHME"));
        r->bart = cell(rs, QStringLiteral("bart"));
        r->abldat = cell(rs, QStringLiteral("abldat"));
        r->AUSDATUM = cell(rs, QStringLiteral("AUSDATUM"));
        r->VONWO = cell(rs, QStringLiteral("VONWO"));
        rows.Add(r);
    });
    return rows;
}
