// Autologous units: the namesake check, the patient's own units, product-type predicates.
#include "data/Module8_checks.h"
#include "data/Module8_common.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QSet>

using namespace hemora;
using Module8::common::CRLF;
using lookups::rtrim;

namespace {


// Opens a connection of its own from the global site settings. Whoever calls this has to close it.
db::Database siteDatabase()
{
    return db::Database::open(gDbArt, gDbName, gDbConnect);
}

db::Recordset productRows(const QString& bart)
{
    db::Database own = siteDatabase();
    // Callers walk these rows after the connection below is closed, so the recordset must go on
    // holding them without it.
    db::Recordset rs = own.query(QStringLiteral("SELECT EIGENBLUT, aktiv FROM blutart WHERE blutart = ?"), {rtrim(bart)});
    own.close();
    return rs;
}

}  // namespace

namespace Module8 {

// Asks the user before a non-autologous product is used while autologous units exist for other
// patients of the same name. An autologous product or an empty search passes without a question.
// sGEBDAT is shown in the message but does not narrow the search.
bool Check4AuthologeKonservenWithName_Vorname(const QString& sNAME, const QString& sVORNAME, const QString& sGEBDAT,
                                              const QString& sPNR, const QString& sBART, const QString& sVonWo)
{
    Proc p("[Module8] Function Check4AuthologeKonservenWithName_Vorname(sNAME As String, sVORNAME As String, sGEBDAT "
           "As String, sPNR As String, sBART As String, sVonWo As String) As Boolean",
           {{"sNAME", sNAME}, {"sVORNAME", sVORNAME}, {"sGEBDAT", sGEBDAT}, {"sPNR", sPNR}, {"sBART", sBART},
            {"sVonWo", sVonWo}});
    bool result = false;  // true only once the check has been made
    db::Database own;
    p(1, [&] { own = siteDatabase(); });
    p(2, [&] {
        QString text = QStringLiteral("Folgende Autologe-Konserven sind für namensgleiche Patienten von PNR: ") + sPNR +
                       QStringLiteral(" - ") + rtrim(sNAME) + QLatin1Char(' ') + rtrim(sVORNAME) +
                       QStringLiteral(" - geb.: ") + rtrim(sGEBDAT) + QStringLiteral(" vorhanden ") + CRLF + CRLF;
        // When the requested product is itself autologous the namesake question does not arise,
        // and the check counts as passed.
        const auto own_ = own.scalar(QStringLiteral("SELECT COUNT(*) FROM blutart WHERE blutart = ? AND EIGENBLUT = -1"),
                                     {rtrim(sBART)});
        if (own_ && own_->toLongLong() > 0) {
            result = true;
            return;
        }
        // Each condition appended below pushes its parameter in the same breath, which keeps the
        // placeholders and params in the same order. A blank name or first name leaves its
        // condition out.
        QString sql = QStringLiteral("SELECT Pnr, gebdat, bart, KNR FROM vw_eb4patient2check WHERE Pnr <> ?");
        db::Params params{rtrim(sPNR)};
        if (!rtrim(sNAME).isEmpty()) {
            sql += QStringLiteral(" AND UCASE(RTRIM(name)) = ?");
            // Upper case and right-trimmed on both sides, so case and padding in the stored name
            // do not hide a namesake.
            params << lookups::ucase(rtrim(sNAME));
        }
        if (!rtrim(sVORNAME).isEmpty()) {
            sql += QStringLiteral(" AND UCASE(RTRIM(vorname)) = ?");
            params << lookups::ucase(rtrim(sVORNAME));
        }
        db::Recordset rs = own.query(sql + QStringLiteral(" ORDER BY Pnr, bart, KNR"), params);
        if (rs.isEOF()) {
            result = true;
            return;
        }
        // One line per unit found, in the order of patient, product and unit number set by the
        // query.
        for (; !rs.isEOF(); rs.MoveNext())
            text += QStringLiteral("PNR: ") + rtrim(rs.text(QStringLiteral("Pnr"))) + QStringLiteral(" - GebDat: ") +
                    ChangeDat2DDMMYYYY(rtrim(rs.text(QStringLiteral("gebdat")))) + QStringLiteral(" -  BART: ") +
                    rtrim(rs.text(QStringLiteral("bart"))) + QStringLiteral(" KNR: ") + rtrim(rs.text(QStringLiteral("KNR"))) +
                    CRLF;
        text += CRLF;
        // sVonWo only chooses the closing sentence, for assignment or for issue; the search before
        // it is the same for both.
        if (sVonWo == QLatin1String("KONSZU")) text += QStringLiteral("Wollen Sie mit der Konservenzuweisung fortfahren ?");
        else if (sVonWo == QLatin1String("KONSAUS")) text += QStringLiteral("Wollen Sie mit der Konservenausgabe fortfahren ?");
        // Only an explicit No turns the result to false.
        result = platform::MsgBox(text, platform::vbYesNo | platform::vbQuestion,
                                  QStringLiteral("Prüfung auf zusätzliche autologe Konserven")) != platform::vbNo;
    });
    // The returns in step 2 leave just that step, so the connection is closed here on those paths
    // too. isSet covers an open that did not succeed.
    p(3, [&] {
        if (own.isSet()) own.close();
    });
    return result;
}

// Collects the products of the patient's units in status BER or RES and asks CheckBARTisAutho
// about each until one is autologous. No such units gives false.
bool CheckKonsAutho4Patient(const QString& sPNR, db::Database& db1)
{
    Proc p("[Module8] Function CheckKonsAutho4Patient(sPNR As String, db1 As Database) As Boolean",
           {{"sPNR", sPNR}, {"db1", objParam}});
    bool result = true;  // stays true unless the patient's units were read to the end
    p(1, [&] {
        // Each product of her units asked once: a patient with hundreds of units held for her has
        // a handful of products.
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT DISTINCT bart FROM blutban1 WHERE (stat = 'BER' OR stat = 'RES') AND Pnr = ?"), {rtrim(sPNR)});
        QSet<QString> asked;
        bool autologous = false;
        for (const QVariantList& r : rs.rows()) {
            // DISTINCT may still deliver padded variants of one product. Trimming makes them one
            // key in asked, and NULL is treated like a blank product.
            const QString bart = r.at(0).isNull() ? QString("") : rtrim(r.at(0).toString());
            // Each question opens a connection, so nothing more is asked once an autologous
            // product was found.
            if (autologous || asked.contains(bart)) continue;
            asked.insert(bart);
            autologous = CheckBARTisAutho(bart);
        }
        // Assigned only after the loop: an error thrown by CheckBARTisAutho skips this line and
        // leaves the cautious true.
        result = autologous;
    });
    return result;
}

// The first blutart row decides, with -1 as the stored value for true. An unknown product or a
// NULL EIGENBLUT is not autologous.
bool CheckBARTisAutho(const QString& sBART)
{
    Proc p("[Module8] Function CheckBARTisAutho(sBART As String) As Boolean", {{"sBART", sBART}});
    const db::Recordset rs = productRows(sBART);  // a failure reaches the caller
    return !rs.isEOF() && !rs.isNull(QStringLiteral("EIGENBLUT")) && rs.field(QStringLiteral("EIGENBLUT")).toInt() == -1;
}

// Unlike CheckBARTisAutho this looks at all rows of the product: one active row is enough.
bool CheckBARTisAktiv(const QString& sBART)
{
    Proc p("[Module8] Function CheckBARTisAktiv(sBART As String) As Boolean", {{"sBART", sBART}});
    for (db::Recordset rs = productRows(sBART); !rs.isEOF(); rs.MoveNext())
        if (!rs.isNull(QStringLiteral("aktiv")) && rs.field(QStringLiteral("aktiv")).toInt() == -1) return true;
    return false;
}

}  // namespace Module8
