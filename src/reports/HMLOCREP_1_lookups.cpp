// The findings lookups: single values of a patient, an admission or a user.
#include "reports/HMLOCREP_1_befund.h"

#include "core/Proc.h"
#include "core/VbStrings.h"

using namespace hemora;

namespace HMLOCREP_1 {

namespace befundLookups {

// The last non-NULL value of a patstamm column of the patient's active rows.
QString patstammValue(const char* column, const QString& sPNR, Database& db1)
{
    QString result;
    // A column name cannot be a bound parameter, so it is joined into the text and must stay a
    // literal of the calling code; the patient number is bound.
    db::Recordset rs = db1.query(QStringLiteral("SELECT ") + QString::fromLatin1(column) +
                                     QStringLiteral(" FROM patstamm WHERE aktiv = -1 AND pnr = ?"),
                                 {vb::rtrim(sPNR)});
    // A NULL in a later row keeps the value found before it.
    for (; !rs.isEOF(); rs.MoveNext())
        if (!rs.field(0).isNull()) result = rs.field(0).toString();
    return result;
}

// Cuts as well as fills, so the result has exactly width characters: "12" at width 4 becomes "12"
// and two blanks, "12345" becomes "1234".
QString padded(const QString& s, int width) { return s.left(width).leftJustified(width, QLatin1Char(' ')); }

}  // namespace befundLookups

QString GetRHPosNeg(const QString& sPNR, Database& db1)
{
    Proc p("[HMLOCREP_1] Function GetRHPosNeg(sPNR As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"db1", objParam}});
    QString result;
    p(1, [&] { result = vb::trim(befundLookups::patstammValue("RHPosNeg", sPNR, db1)); });
    return p.left() ? QString() : result;
}

// Unlike GetRHPosNeg this returns the value untrimmed.
QString GetDWLang(const QString& sPNR, Database& db1)
{
    Proc p("[HMLOCREP_1] Function GetDWLang(sPNR As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"db1", objParam}});
    QString result;
    p(1, [&] { result = befundLookups::patstammValue("DWLang", sPNR, db1); });
    return p.left() ? QString() : result;
}

QString GetWannEin4PatDat(const QString& sPNR, const QString& sAUFNAHME, Database& db1)
{
    Proc p("[HMLOCREP_1] Function GetWannEin4PatDat(sPNR As String, sAUFNAHME As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"db1", objParam}});
    QString result;
    p(1, [&] {
        db::Recordset rs = db1.query(QStringLiteral("SELECT wannein FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                     {sPNR, sAUFNAHME});
        for (; !rs.isEOF(); rs.MoveNext()) {
            // Cleared for each row, so a NULL in the last row gives "", unlike patstammValue.
            result.clear();
            if (!rs.field(0).isNull()) result = rs.field(0).toString();
        }
        // Keeps the first 10 characters of a longer text, such as the date part of a 19-character
        // date and time. Trailing blanks do not count towards the length but are not removed
        // either.
        if (vb::rtrim(result).size() > 10) result = result.left(10);
    });
    return p.left() ? QString() : result;
}

// Returns a fixed-width record of 70 characters: number 10, name 30, first name 30. Readers can
// cut it by position, so the widths must not change.
QString GetBGRFreigeber4Varden(const QString& sCode, Database& db1)
{
    Proc p("[HMLOCREP_1] Function GetBGRFreigeber4Varden(sCode As String, db1 As Database) As String",
           {{"sCode", sCode}, {"db1", objParam}});
    QString nr, name, vorname;
    p(1, [&] {
        bool ok = false;
        // " 12 " is read as 12, while "" or "12a" raises the type mismatch before the table is
        // queried.
        const qlonglong code = vb::trim(sCode).toLongLong(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch) + QStringLiteral(": \"") + sCode + QLatin1Char('"'));
        db::Recordset rs = db1.query(QStringLiteral("SELECT kiscode1nr, kiscode1name, kiscode1vorname FROM pcode WHERE code = ?"),
                                     {code});
        for (; !rs.isEOF(); rs.MoveNext()) {
            nr = rs.text(QStringLiteral("kiscode1nr"));
            name = rs.text(QStringLiteral("kiscode1name"));
            vorname = rs.text(QStringLiteral("kiscode1vorname"));
        }
    });
    // An error gives "", whereas a code without a row gives 70 blanks.
    if (p.left()) return QString();
    return befundLookups::padded(nr, 10) + befundLookups::padded(name, 30) + befundLookups::padded(vorname, 30);
}

}  // namespace HMLOCREP_1
