#include "hospital/CDBSAPANF.h"

#include "core/VbStrings.h"

using hemora::HemoraError;
namespace db = hemora::db;

// Named, not anonymous: the folder builds as one unit, where helpers of other files may share a name.
namespace sapanf_gw {

// A numeric column as its decimal text; "" when it is NULL, missing or no number.
QString numberCell(const db::Recordset& rs, const QString& column)
{
    const QString t = hemora::CDBGateway::cell(rs, column, hemora::CDBGateway::Trim::Both);
    if (t.isEmpty()) return {};
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) return {};
    return QString::number(d, 'g', 15);
}

}  // namespace sapanf_gw

void CDBSAPANF::BackStorno4Entl(const QString& fallnummer, db::Database& db)
{
    try {
        db.executePassThrough(QStringLiteral("UPDATE SAPANF SET hmrstatus = 'NEW' WHERE fallnummer = ? AND hmrstatus = 'ENTLNEW'"),
                              {hemora::vb::rtrim(fallnummer)});
    } catch (const HemoraError& e) {
        storeError(e);
    }
}

void CDBSAPANF::Storno4Entl(const QString& fallnummer, db::Database& db)
{
    try {
        db.executePassThrough(QStringLiteral("UPDATE SAPANF SET hmrstatus = 'ENTLNEW' WHERE fallnummer = ? AND hmrstatus = 'NEW'"),
                              {hemora::vb::rtrim(fallnummer)});
    } catch (const HemoraError& e) {
        storeError(e);
    }
}

void CDBSAPANF::AnfStornoSTE(const cSAPANF& rec, db::Database& db)
{
    try {
        db.executePassThrough(QStringLiteral("UPDATE SAPANF SET hmrstatus = 'STE' WHERE orderid = ? AND hmrstatus = 'STO'"),
                              {hemora::vb::rtrim(rec.OrderID)});
    } catch (const HemoraError& e) {
        storeError(e);
    }
}

void CDBSAPANF::AnfStornoNew(const cSAPANF& rec, db::Database& db)
{
    try {
        db.executePassThrough(QStringLiteral("UPDATE SAPANF SET hmrstatus = 'STE' WHERE orderid = ? AND hmrstatus = 'NEW'"),
                              {hemora::vb::rtrim(rec.OrderID)});
    } catch (const HemoraError& e) {
        storeError(e);
    }
}

CSAPANFs CDBSAPANF::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db)
{
    CSAPANFs result;
    readRows(db, QStringLiteral("Select * from SAPANF "), CWheres, COrderBys, [&](const db::Recordset& rs) {
        cSAPANF r;
        const auto t = [&](const char* c) { return cell(rs, QString::fromLatin1(c), Trim::None); };
        r.ActivityID = t("activityid");
        r.ActivityTx = t("activitytx");
        r.ActQuant = t("actquant");
        r.Anamnesis = t("anamnesis");
        r.AnfArzt = t("anfarzt");
        r.HmrMenge = sapanf_gw::numberCell(rs, QStringLiteral("hmrmenge"));
        r.HmrStatus = t("hmrstatus");
        r.Demandunip = t("demandunip");
        r.Einrichtung = t("einrichtung");
        r.Fallnummer = t("fallnummer");
        r.OrdentID = t("ordentid");
        r.OrderID = t("orderid");
        r.OrderPri = t("orderpri");
        r.OrderSta = t("ordersta");
        r.OrderStaTx = t("orderstatx");
        r.PatId = t("patid");
        r.Prefdate = t("prefdate");
        r.WANNEIN = t("wannein");
        r.WEREIN = sapanf_gw::numberCell(rs, QStringLiteral("werein"));
        result.Add(r);
    });
    return result;
}

void CDBSAPANF::Insert(cSAPANF& rec, db::Database& db)
{
    rec.AnfArzt = CheckTxt(rec.AnfArzt);
    rec.Anamnesis = CheckTxt(rec.Anamnesis);
    if (hemora::vb::trim(rec.ActivityID).isEmpty()) rec.ActivityID = QStringLiteral("000000");
    try {
        const QVariantList values{rec.PatId,      rec.Fallnummer, rec.Einrichtung, rec.OrderID,    rec.OrderPri,
                                  rec.OrderSta,   rec.OrderStaTx, rec.AnfArzt,     rec.Anamnesis,  rec.ActivityID,
                                  rec.ActivityTx, rec.Demandunip, rec.ActQuant,    rec.OrdentID,   rec.Prefdate,
                                  number(rec.HmrMenge), rec.HmrStatus, rec.WANNEIN, number(rec.WEREIN)};
        db.executePassThrough(
            QStringLiteral("INSERT INTO SAPANF (patid, fallnummer, einrichtung, orderid, orderpri, ordersta, orderstatx, "
                           "anfarzt, anamnesis, activityid, activitytx, demandunip, actquant, ordentid, prefdate, hmrmenge, "
                           "hmrstatus, wannein, werein) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
    } catch (const HemoraError& e) {
        storeError(e);
    }
}

void CDBSAPANF::namencheck(QString& ntext)
{
    const QString upper = hemora::vb::trim(ntext);
    QString out;
    out.reserve(upper.size());
    for (QChar c : upper) {
        c = c.toUpper();  // per character: "ß" stays one letter
        const ushort u = c.unicode();
        const bool keep = (u >= 'A' && u <= 'Z') || u == 0x00C4 || u == 0x00D6 || u == 0x00DC || u == 0x00DF ||
                          u == ' ' || u == '-';
        if (keep) out += c;
    }
    ntext = out;
}

QString CDBSAPANF::CheckTxt(const QString& text)
{
    QString t = hemora::vb::rtrim(text);
    t.remove(QLatin1Char('\''));
    return hemora::vb::rtrim(t);
}

CVWSAPANF1s CDBVWSAPANF1::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db)
{
    CVWSAPANF1s result;
    readRows(db, QStringLiteral("Select * from VW_SAPAnf1 "), CWheres, COrderBys, [&](const db::Recordset& rs) {
        cVWSAPANF1 r;
        r.Name = cell(rs, QStringLiteral("Name"), Trim::None);
        r.vorname = cell(rs, QStringLiteral("vorname"), Trim::None);
        r.gebdat = cell(rs, QStringLiteral("GebDatJJJJMMTT"), Trim::None);
        result.Add(r);
    });
    return result;
}

namespace hemora::schema {

namespace {
// The patient of a SAP case as the hospital feed delivered it.
const char* const kVwSapAnf1Select =
    "SELECT MAC AS Fallnummer, Aktiv AS aktiv, Name AS Name, Vorname AS Vorname, GebDatJJJJMMTT AS GebDatJJJJMMTT FROM InPat";
}  // namespace

Table hl7AnalNrTable()
{
    Table t;
    t.name = QStringLiteral("HL7_ANAL_NR");
    t.columns = {text("INTHL7NR", 30), text("kurzname", 20), text("langname", 80), col("aktiv", Type::Short)};
    t.indexes = {{QStringLiteral("hl7_anal_nr_nr"), {QStringLiteral("INTHL7NR")}, false},
                 {QStringLiteral("hl7_anal_nr_kurzname"), {QStringLiteral("kurzname")}, false}};
    return t;
}

View vwSapAnf1View() { return {QStringLiteral("VW_SAPAnf1"), QString::fromLatin1(kVwSapAnf1Select), true}; }

QStringList vwSapAnf1Statements(Engine engine)
{
    const QString select = QString::fromLatin1(kVwSapAnf1Select);
    if (engine == Engine::SQLite) return {QStringLiteral("CREATE VIEW IF NOT EXISTS VW_SAPAnf1 AS ") + select};
    // A site's own definition (or a table of that name) stays.
    return {QStringLiteral("DO $$ BEGIN IF to_regclass('vw_sapanf1') IS NULL THEN EXECUTE 'CREATE VIEW VW_SAPAnf1 AS ") + select +
            QStringLiteral("'; END IF; END $$")};
}

void addSapRequestTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("HL7_ANAL_NR"))) catalog.add(hl7AnalNrTable());
    if (!catalog.view(QStringLiteral("VW_SAPAnf1"))) catalog.addView(vwSapAnf1View());
}

}  // namespace hemora::schema
