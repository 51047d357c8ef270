#include "data/SAPKonsbe.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/CDBSAPORDER.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

using hemora::Proc;

void CDBSAPKONSBE::Insert(const CSAPKONSBE& r, hemora::db::Database& db)
{
    try {
        const QVariantList values{r.Einrichtung,  r.OrderID,   hemora::vb::rtrim(r.BlutDeBG), r.BlutKoDat, r.BlutKoUhr,
                                  r.BlutKons,     r.BlutKoAM,  r.BlutKoBGM,                   r.BlutBarcod, r.BlutDeRH,
                                  r.BlutStorn.toUpper(), r.SendeStatus, 0, r.LFDDAY, r.bart, r.Pnr, r.AUFNAHME,
                                  number(r.WEREIN)};
        Module2::DBExecute(QStringLiteral("INSERT INTO SAPKONSBE (EINRICHTUNG, ORDERID, BLUTDEBG, BLUTKODAT, BLUTKOUHR, "
                                          "BLUTKONS, BLUTKOAM, BLUTKOBGM, BLUTBARCOD, BLUTDERH, BLUTSTORN, SENDESTATUS, "
                                          "LFDNR, LFDDAY, BART, PNR, AUFNAHME, WEREIN) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           db, values);
        clearError();
    } catch (const hemora::HemoraError& e) {
        storeError(e);
    }
}

CSAPKONSBENS CDBSAPKONSBE::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db)
{
    CSAPKONSBENS result;
    readRows(db, QStringLiteral("Select * from SAPKONSBE "), CWheres, COrderBys, [&](const hemora::db::Recordset& rs) {
        CSAPKONSBE r;
        const auto c = [&](const char* column) { return cell(rs, QString::fromLatin1(column), Trim::None); };
        r.Einrichtung = c("EINRICHTUNG");
        r.OrderID = c("ORDERID");
        r.BlutDeBG = c("BLUTDEBG");
        r.BlutKoDat = c("BLUTKODAT");
        r.BlutKoUhr = c("BLUTKOUHR");
        r.BlutKons = c("BLUTKONS");
        r.BlutKoAM = c("BLUTKOAM");
        r.BlutKoBGM = c("BLUTKOBGM");
        r.BlutBarcod = c("BLUTBARCOD");
        r.BlutDeRH = c("BLUTDERH");
        r.BlutStorn = c("BLUTSTORN");
        r.SendeStatus = c("SENDESTATUS");
        r.lfdnr = c("LFDNR");
        r.LFDDAY = c("LFDDAY");
        r.bart = c("BART");
        r.Pnr = c("PNR");
        r.AUFNAHME = c("AUFNAHME");
        r.WEREIN = c("WEREIN");
        result.Add(r);
    });
    return result;
}

namespace SAPKonsbe {

namespace {

// The leading number of a text as the quantity code is read: blanks, a sign, digits; 0 without.
long leadingNumber(const QString& s)
{
    int i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' ')) ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('-') || s.at(i) == QLatin1Char('+'))) negative = s.at(i++) == QLatin1Char('-');
    long n = 0;
    for (; i < s.size() && s.at(i).isDigit() && n < 100000000; ++i) n = n * 10 + s.at(i).digitValue();
    return negative ? -n : n;
}

}  // namespace

void CheckWrite2SAPKONSBE(const QString& sPnr, const QString& sAufnahme, QString& sEinrichtung, QString& sOrderID,
                          QString& sAM, hemora::db::Database& db1)
{
    Proc p("[SAPKonsbe] Sub CheckWrite2SAPKONSBE(sPnr As String, sAufnahme As String, sEinrichtung As String, "
           "sOrderID As String, sAM As String, db1 As Database)",
           {{"sPnr", sPnr}, {"sAufnahme", sAufnahme}, {"sEinrichtung", sEinrichtung}, {"sOrderID", sOrderID},
            {"sAM", sAM}, {"db1", hemora::objParam}});
    p(1, [&] {
        sEinrichtung = QStringLiteral("NO");
        sOrderID = QStringLiteral("NO");
        sAM = QStringLiteral("000");
    });
    p(2, [&] {
        CSQLWheres w;
        w.Add(QStringLiteral("PNR = ?"), QString(), {sPnr});
        w.Add(QStringLiteral("AUFNAHME = ?"), QString(), {sAufnahme});
        w.Add(QStringLiteral("TYP = 'KON'"));
        CDBSAPORDER gateway;
        const CSAPORDERS rows = gateway.Query(w, CSQLOrderBys(), db1);
        if (gateway.IsError()) return;
        for (int i = 1; i <= rows.Count(); ++i) {
            const auto row = rows.Item(i);
            if (!hemora::vb::rtrim(row->Einrichtung).isEmpty()) sEinrichtung = row->Einrichtung;
            if (!hemora::vb::rtrim(row->OrderID).isEmpty()) sOrderID = row->OrderID;
            if (!hemora::vb::rtrim(row->AM).isEmpty()) sAM = row->AM;
        }
    });
}

void Write2SAPKONSBE(const QString& sPnr, const QString& sAufnahme, const QString& sWerein, const QString& sEinri,
                     const QString& sAnfID, const QString& sBlutDeBG, const QString& sBlutKons, const QString& sbart,
                     const QString& sBlutKoAM, const QString& sBlutKoBarcod, const QString& sBlutDeRH,
                     const QString& sBlutStorn, const QString& sSendeStatus, hemora::db::Database& db1)
{
    Proc p("[SAPKonsbe] Sub Write2SAPKONSBE(sPnr As String, sAufnahme As String, sWerein As String, sEinri As String, "
           "sAnfID As String, sBlutDeBG As String, sBlutKons As String, sbart As String, sBlutKoAM As String, "
           "sBlutKoBarcod As String, sBlutDeRH As String, sBlutStorn As String, sSendeStatus As String, db1 As Database)",
           {{"sPnr", sPnr}, {"sAufnahme", sAufnahme}, {"sWerein", sWerein}, {"sEinri", sEinri}, {"sAnfID", sAnfID},
            {"sBlutDeBG", sBlutDeBG}, {"sBlutKons", sBlutKons}, {"sbart", sbart}, {"sBlutKoAM", sBlutKoAM},
            {"sBlutKoBarcod", sBlutKoBarcod}, {"sBlutDeRH", sBlutDeRH}, {"sBlutStorn", sBlutStorn},
            {"sSendeStatus", sSendeStatus}, {"db1", hemora::objParam}});
    CSAPKONSBE r;
    p(1, [&] {
        const QDateTime now = hemora::clock::now();
        r.Einrichtung = sEinri;
        r.OrderID = sAnfID;
        r.BlutDeBG = sBlutDeBG;
        r.BlutKoDat = now.toString(QStringLiteral("yyyyMMdd"));
        r.BlutKoUhr = now.toString(QStringLiteral("HHmmss"));
        r.BlutKons = hemora::vb::trim(sBlutKons);
        const long am = leadingNumber(sBlutKoAM);
        r.BlutKoAM = am < 0 ? QLatin1Char('-') + QString::number(-am).rightJustified(3, QLatin1Char('0'))
                            : QString::number(am).rightJustified(3, QLatin1Char('0'));
        r.BlutKoBGM = QStringLiteral("001");
        r.BlutBarcod = sBlutKoBarcod;
        r.BlutDeRH = sBlutDeRH;
        r.BlutStorn = sBlutStorn.toUpper();
        r.SendeStatus = sSendeStatus.toUpper();
        r.LFDDAY = hemora::clock::now().toString(QStringLiteral("yyyyMMdd"));
        r.bart = sbart;
        r.Pnr = sPnr;
        r.AUFNAHME = sAufnahme;
        r.WEREIN = sWerein;
    });
    p(2, [&] {
        CDBSAPKONSBE gateway;
        gateway.Insert(r, db1);
        if (gateway.IsError())
            hemora::db::afterUnit([text = QStringLiteral("Fehler beim Schreiben nach Tabelle SAPKONSBE\r\n") + gateway.ErrorText()] {
                platform::MsgBox(text, platform::vbOKOnly | platform::vbCritical,
                                 QStringLiteral("Schnittstelle Hemora - SAP bereitgestellte Konserven"));
            });
    });
}

void StornoSingle2SAPKONSBE(const QString& sPnr, const QString& sAufnahme, const QString& sbart, const QString& sknr,
                            hemora::db::Database& db1)
{
    Proc p("[SAPKonsbe] Sub StornoSingle2SAPKONSBE(sPnr As String, sAufnahme As String, sbart As String, "
           "sknr As String, db1 As Database)",
           {{"sPnr", sPnr}, {"sAufnahme", sAufnahme}, {"sbart", sbart}, {"sknr", sknr}, {"db1", hemora::objParam}});
    CSAPKONSBENS rows;
    p(1, [&] {
        CSQLWheres w;
        w.Add(QStringLiteral("BART = ?"), QString(), {sbart});
        w.Add(QStringLiteral("BLUTBARCOD = ?"), QString(), {sknr});
        w.Add(QStringLiteral("PNR = ?"), QString(), {sPnr});
        w.Add(QStringLiteral("AUFNAHME = ?"), QString(), {sAufnahme});
        w.Add(QStringLiteral("SENDESTATUS <> 'OKS'"));
        w.Add(QStringLiteral("SENDESTATUS <> 'STO'"));
        CDBSAPKONSBE gateway;
        rows = gateway.Query(w, CSQLOrderBys(), db1);
    });
    p(2, [&] {
        const QString werein = hemora::vb::trim(hemora::gUserCode);
        for (int i = 1; i <= rows.Count(); ++i) {
            const auto row = rows.Item(i);
            Write2SAPKONSBE(row->Pnr, row->AUFNAHME, werein, row->Einrichtung, row->OrderID, row->BlutDeBG, row->BlutKons,
                            row->bart, row->BlutKoAM, row->BlutBarcod, row->BlutDeRH, QStringLiteral("X"),
                            QStringLiteral("STO"), db1);
        }
    });
}

}  // namespace SAPKonsbe

namespace hemora::schema {

Table sapKonsbeTable()
{
    // Only appended to; the outside sender reads and marks the rows.
    Table t;
    t.name = QStringLiteral("SAPKONSBE");
    t.columns = {text("EINRICHTUNG", 10), text("ORDERID", 20),  text("BLUTDEBG", 20),   text("BLUTKODAT", 8),
                 text("BLUTKOUHR", 6),    text("BLUTKONS", 100), text("BLUTKOAM", 10),   text("BLUTKOBGM", 3),
                 text("BLUTBARCOD", 30),  text("BLUTDERH", 10),  text("BLUTSTORN", 1),   text("SENDESTATUS", 3),
                 col("LFDNR", Type::Long), text("LFDDAY", 8),    text("BART", 10),       text("PNR", 20),
                 text("AUFNAHME", 10),    col("WEREIN", Type::Long)};
    t.indexes = {{QStringLiteral("sapkonsbe_unit"), {QStringLiteral("BLUTBARCOD"), QStringLiteral("BART")}, false}};
    return t;
}

void addSapKonsbeTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("SAPKONSBE"))) catalog.add(sapKonsbeTable());
}

}  // namespace hemora::schema
