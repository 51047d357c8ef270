// Product types: long name, barcode, crossmatch flag, billing type, the product of a barcode; the
// remarks of a unit.
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "platform/Platform.h"

#include <QFile>

using namespace hemora;
using lookups::rtrim;

namespace {

// The column of every row in turn, the last non-NULL value winning; `fallback` when none.
QString lastNonNull(db::Recordset rs, const char* column, const QString& fallback)
{
    // An empty text is not NULL and therefore replaces an earlier value. The fallback survives
    // when there are no rows or nothing but NULLs.
    QString result = fallback;
    for (; !rs.isEOF(); rs.MoveNext())
        if (!rs.isNull(QString::fromLatin1(column))) result = rs.text(QString::fromLatin1(column));
    return result;
}

}  // namespace

namespace Module7 {

QString GetBlutartBezeichnung(const QString& sBlutart, Database& db1)
{
    Proc p("[Module7] Function GetBlutartBezeichnung(sBlutart As String, db1 As Database) As String",
           {{"sBlutart", sBlutart}, {"db1", objParam}});
    QString result;
    p(1, [&] {
        // There is no condition on aktiv, so a product no longer active still gets its name.
        result = lastNonNull(db1.query(QStringLiteral("SELECT BEZEICHNUN FROM blutart WHERE blutart = ?"), {rtrim(sBlutart)}),
                             "BEZEICHNUN", kNoFound);
    });
    // When p.left() holds, the caller gets an empty string and not kNoFound, which keeps that case
    // apart from a lookup that found nothing.
    return p.left() ? QString() : result;
}

QString GetBlutart(const QString& sBartCode, Database& db1)
{
    Proc p("[Module7] Function GetBlutart(sBartCode As String, db1 As Database) As String",
           {{"sBartCode", sBartCode}, {"db1", objParam}});
    QString result;
    p(1, [&] {
        result = lastNonNull(
            db1.query(QStringLiteral("SELECT blutart FROM blutart WHERE BARTCODE = ? AND aktiv = -1"), {rtrim(sBartCode)}),
            "blutart", kNoFound);
    });
    p(2, [&] {
        // The product table has precedence; the separate barcode table is asked when no active
        // product carries the code itself.
        if (result == kNoFound) result = GetBlutartFromBlutartBartCode(sBartCode, db1);
    });
    return p.left() ? QString() : result;
}

// Accepts a barcode when exactly one of its rows leads to an active product. None gives kNoFound,
// and so does more than one, after a message to the user.
QString GetBlutartFromBlutartBartCode(const QString& sBartCode, Database& db1)
{
    Proc p("[Module7] Function GetBlutartFromBlutartBartCode(sBartCode As String, db1 As Database) As String",
           {{"sBartCode", sBartCode}, {"db1", objParam}});
    QString result = kNoFound;
    p(1, [&] {
        int current = 0;
        db::Recordset rs =
            db1.query(QStringLiteral("SELECT blutart FROM blutart_bartcode WHERE BARTCODE = ?"), {rtrim(sBartCode)});
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("blutart"))) continue;
            const QString code = rs.text(QStringLiteral("blutart"));
            if (Module8::CheckBARTisAktiv(code)) {
                result = code;
                // Rows are counted, not different products, so two rows naming the same active
                // product also count as ambiguous.
                ++current;
            }
        }
        if (current > 1) {
            platform::MsgBox(QStringLiteral("Es gibt mehr als 1 Blutart für die Produktnummer des Herstellers"),
                             platform::vbOKOnly | platform::vbCritical);
            // result holds the last active code by now and has to be put back, or an arbitrary one
            // of the candidates would be returned.
            result = kNoFound;
        }
    });
    return p.left() ? QString() : result;
}

void get_blutart_langbezeichnung(const QString& bart, QString& BEZEICHNUN, Database& db1)
{
    Proc p("[Module7] Sub get_blutart_langbezeichnung(bart As String, BEZEICHNUN As String, db1 As Database)",
           {{"bart", bart}, {"BEZEICHNUN", BEZEICHNUN}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT BEZEICHNUN FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        // The caller's text is replaced in both cases, whereas Get_Blutart_Kreuzprobe leaves
        // bart_langtext alone when the product is missing.
        BEZEICHNUN = rs.isEOF() ? QString() : rs.text(QStringLiteral("BEZEICHNUN"));
    });
}

void Get_Blutart_Kreuzprobe(const QString& bart, bool& bKreuzprobe, QString& bart_langtext, Database& db1)
{
    Proc p("[Module7] Sub Get_Blutart_Kreuzprobe(bart As String, bKreuzprobe As Boolean, bart_langtext As String, db1 "
           "As Database)",
           {{"bart", bart}, {"bKreuzprobe", bKreuzprobe}, {"bart_langtext", bart_langtext}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT BEZEICHNUN, KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        // Set before the row is tested, so an unknown or inactive product reports false.
        bKreuzprobe = false;
        if (rs.isEOF()) return;
        bart_langtext = hemora::vb::trim(rs.text(QStringLiteral("BEZEICHNUN")));
        // Just -1, the value of True in Visual Basic, switches the flag on; NULL, 0 and also 1
        // give false.
        bKreuzprobe = !rs.isNull(QStringLiteral("KR_TEST")) && rs.field(QStringLiteral("KR_TEST")).toInt() == -1;
    });
}

void GET_BARTTYP_F_BLUTART(QString& verrtyp, const QString& bart, Database& db1)
{
    Proc p("[Module7] Sub GET_BARTTYP_F_BLUTART(verrtyp As String, bart As String, db1 As Database)",
           {{"verrtyp", verrtyp}, {"bart", bart}, {"db1", objParam}});
    p(1, [&] {
        verrtyp.clear();
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT barttyp FROM blutart WHERE blutart = ? AND aktiv = -1"), {hemora::vb::trim(bart)});
        if (!rs.isEOF()) verrtyp = hemora::vb::trim(rs.text(QStringLiteral("barttyp")));
    });
    p(2, [&] {
        // The file is opened for appending, so it gains a line with each call. verrtyp is already
        // set when this step starts, so an error on opening the file does not undo the lookup.
        QFile trace(platform::ProgramFile(gWorkstation + QStringLiteral("_patend.txt")));
        if (!trace.open(QIODevice::Append)) throw HemoraError(err::PathFileAccess, trace.fileName());
        trace.write("Nach G_GET_FROM_DUKO\r\n");
    });
}

QString GetBartCode4Blutart(const QString& bart, Database& db1)
{
    // An unknown product gives an empty string here, not kNoFound as in the reverse lookup
    // GetBlutart.
    return lastNonNull(
        db1.query(QStringLiteral("SELECT bartcode FROM blutart WHERE blutart = ? AND aktiv = -1"), {rtrim(bart)}),
        "bartcode", QString());
}

bool IsUnitRemarkKey(const QString& key, const QString& bart, const QString& knr)
{
    // The unit's key goes on with the date of its receipt or remark: "EKK1000" + "2026.03.31…"
    // belongs to K1000, "EKK10001…" to another unit.
    const QString prefix = rtrim(bart) + rtrim(knr);
    if (!key.startsWith(prefix)) return false;
    // For EK and K1000 the prefix is 7 characters long, so "EKK10002026.03.31" leaves
    // "2026.03.31". The key "EKK100012026.03.31" of unit K10001 starts with the same prefix but
    // leaves "12026.03.3", which has no point at index 4 and is refused.
    const QString d = key.mid(prefix.size(), 10);
    // The length must be tested first: a short key yields fewer than 10 characters, and at() may
    // not reach beyond them. The form alone is checked, not whether month and day exist.
    if (d.size() != 10 || d.at(4) != QLatin1Char('.') || d.at(7) != QLatin1Char('.')) return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!d.at(i).isDigit()) return false;
    return true;
}

QStringList GetKonsAnmerkungen(const QString& bart, const QString& knr, Database& db1)
{
    QStringList out;
    // LIKE makes a rough choice by the beginning of the key, which also catches longer unit
    // numbers; IsUnitRemarkKey then sorts those out. The order by wannein puts the oldest remark
    // first.
    db::Recordset rs = db1.query(
        QStringLiteral("SELECT intb1old, anmerkung FROM kons_anmerkung WHERE intb1old LIKE ? ESCAPE '!' AND aktiv = -1 ORDER BY "
                       "wannein"),
        {lookups::likeEscape(rtrim(bart) + rtrim(knr)) + QStringLiteral("%")});
    for (; !rs.isEOF(); rs.MoveNext()) {
        if (rs.isNull(QStringLiteral("anmerkung")) || rs.isNull(QStringLiteral("intb1old"))) continue;
        if (!IsUnitRemarkKey(rs.text(QStringLiteral("intb1old")), bart, knr)) continue;
        out << rs.text(QStringLiteral("anmerkung"));
    }
    return out;
}

QString GetKonsAnmerkung(const QString& bart, const QString& knr, Database& db1)
{
    QString result;
    // Remarks "a" and "b" become "a; b". While the text so far is blank the next remark replaces
    // it, so the result does not begin with a separator.
    for (const QString& remark : GetKonsAnmerkungen(bart, knr, db1))
        result = rtrim(result).isEmpty() ? remark : result + QStringLiteral("; ") + remark;
    return result;
}

}  // namespace Module7
