#include "core/CDBBlutart.h"

#include "core/Clock.h"
#include "core/VbStrings.h"

using hemora::vb::trim;

CBlutarts CDBBlutart::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db)
{
    CBlutarts products;
    readRows(db, QStringLiteral("Select * from Blutart "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        auto b = std::make_shared<CBlutart>();
        b->WANNEIN = cell(rs, QStringLiteral("WANNEIN"));
        b->WEREIN = cell(rs, QStringLiteral("WEREIN"));
        b->blutart = cell(rs, QStringLiteral("blutart"));
        b->bartcode = cell(rs, QStringLiteral("bartcode"));
        b->slen = cell(rs, QStringLiteral("slen"));
        b->RETOUR = cell(rs, QStringLiteral("RETOUR"));
        b->AKTIV = cell(rs, QStringLiteral("AKTIV"));
        b->BARTTYP = cell(rs, QStringLiteral("BARTTYP"));
        b->BEZEICHNUN = cell(rs, QStringLiteral("BEZEICHNUN"));
        b->CHB = cell(rs, QStringLiteral("CHB"));
        b->EIGENBLUT = cell(rs, QStringLiteral("EIGENBLUT"));
        b->HALTBAR = cell(rs, QStringLiteral("HALTBAR"));
        b->KMAX = cell(rs, QStringLiteral("KMAX"));
        b->KMIN = cell(rs, QStringLiteral("KMIN"));
        b->instnr = cell(rs, QStringLiteral("instnr"));
        b->pos = cell(rs, QStringLiteral("pos"));
        b->KR_TEST = cell(rs, QStringLiteral("KR_TEST"));
        b->KONSBEN = cell(rs, QStringLiteral("KONSBEN"));
        products.Add(b);
    });
    return products;
}

void CDBBlutart::Insert(const CBlutart& r, hemora::db::Database& db)
{
    insertRow(db, QStringLiteral("blutart"), [&](QStringList& c, QVariantList& v) {
        const QDateTime t = hemora::clock::now();
        c << QStringLiteral("blutart") << QStringLiteral("bezeichnun") << QStringLiteral("bartcode")
          << QStringLiteral("konsben") << QStringLiteral("haltbar") << QStringLiteral("kmin") << QStringLiteral("kmax")
          << QStringLiteral("slen") << QStringLiteral("werein") << QStringLiteral("kr_test") << QStringLiteral("retour")
          << QStringLiteral("eigenblut") << QStringLiteral("chb") << QStringLiteral("wannein")
          << hemora::schema::Catalog::ident(QStringLiteral("pos"), db.engine()) << QStringLiteral("barttyp")
          << QStringLiteral("aktiv") << QStringLiteral("instnr");
        v << trim(r.blutart) << trim(r.BEZEICHNUN) << trim(r.bartcode) << trim(r.KONSBEN)
          << number(r.HALTBAR) << number(r.KMIN) << number(r.KMAX) << number(r.slen) << number(r.WEREIN)
          << number(r.KR_TEST) << number(r.RETOUR) << number(r.EIGENBLUT) << number(r.CHB)
          << t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss")) << number(r.pos)
          << trim(r.BARTTYP) << -1 << trim(r.instnr);
    });
}
