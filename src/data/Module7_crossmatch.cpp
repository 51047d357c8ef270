// Crossmatch and autologous flags of a product, remark lines of a crossmatch finding, service keys.
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

using namespace hemora;
using lookups::rtrim;

namespace {

// The analysis date in stored form, written back into the caller's variable.
void storedDate(QString& sAnaDatum)
{
    // A point at index 2 marks "dd.mm.yyyy": "31.03.2026" becomes "2026" + "." + "03" + "." +
    // "31". A date already stored as "2026.03.31" has a digit there and passes unchanged, so
    // converting twice does no harm.
    if (sAnaDatum.mid(2, 1) == QLatin1String("."))
        sAnaDatum = sAnaDatum.mid(6, 4) + QLatin1Char('.') + sAnaDatum.mid(3, 2) + QLatin1Char('.') + sAnaDatum.left(2);
}

// The non-blank remark lines of the finding, right-trimmed, in the server's order.
QStringList remarkLines(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr,
                        const QString& bart, const QString& date, int limit)
{
    QStringList lines;
    // The date is searched anywhere inside intktbefa, so it must already be in stored form. It
    // goes through likeEscape, which belongs with the ESCAPE '!' clause; changing one means
    // changing the other.
    db::Recordset rs = db.query(QStringLiteral("SELECT Anm FROM kt_bef_a WHERE pnr = ? AND aufnahme = ? AND knr = ? AND "
                                               "bart = ? AND intktbefa LIKE ? ESCAPE '!' AND aktiv = -1"),
                                {pnr, aufnahme, knr, bart, QStringLiteral("%") + lookups::likeEscape(rtrim(date)) + QStringLiteral("%")});
    // The limit counts lines kept, not rows read: blank remarks are passed over without using up a
    // place.
    for (; !rs.isEOF() && lines.size() < limit; rs.MoveNext()) {
        const QString anm = rs.text(QStringLiteral("Anm"));
        if (!hemora::vb::trim(anm).isEmpty()) lines << rtrim(anm);
    }
    return lines;
}

}  // namespace

namespace Module7 {

// Both flags come from the first row found for the product, whether it is active or not. A blank
// product code returns early and leaves krtest and eblut as the caller had them.
void get_krtest_eblut(const QString& bart, short& krtest, short& eblut, Database& db1)
{
    Proc p("[Module7] Sub get_krtest_eblut(bart As String, krtest As Integer, eblut As Integer, db1 As Database)",
           {{"bart", bart}, {"krtest", int(krtest)}, {"eblut", int(eblut)}, {"db1", objParam}});
    if (hemora::vb::trim(bart).isEmpty()) return;
    db::Recordset rs;
    // A missing row and a NULL column raise different errors instead of yielding 0, so an unknown
    // product is not mistaken for one without the flag.
    const auto flag = [&](const char* column) {
        if (rs.isEOF()) throw HemoraError(err::NoCurrentRecord);
        if (rs.isNull(QString::fromLatin1(column))) throw HemoraError(err::InvalidUseOfNull);
        return short(rs.field(QString::fromLatin1(column)).toInt());
    };
    p(1, [&] { rs = db1.query(QStringLiteral("SELECT kr_test, Eigenblut FROM blutart WHERE blutart = ?"), {bart}); });
    p(2, [&] { krtest = flag("kr_test"); });
    p(3, [&] { eblut = flag("Eigenblut"); });
}

// Both this and GetKTBefAnm convert the date before reading the lines, and since sAnaDatum is a
// reference the caller keeps the converted form.
void GetKTBefAnmBTest(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sBART,
                      QString& sAnaDatum, QStringList& bTest, short& iz, Database& db1)
{
    Proc p("[Module7] Sub GetKTBefAnmBTest(sPNR As String, sAUFNAHME As String, sknr As String, sBART As String, "
           "sAnaDatum As String, bTest() As String, iz As Integer, db1 As Database)",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sknr", sknr}, {"sBART", sBART}, {"sAnaDatum", sAnaDatum},
            {"bTest", QStringLiteral("[ARRAY]")}, {"iz", int(iz)}, {"db1", objParam}});
    p(1, [&] { storedDate(sAnaDatum); });
    p(2, [&] {
        // At most 10 lines are asked for because the list below is padded to 11 entries, which
        // makes 10 the highest index sure to exist. Raising one number without the other would
        // write past the end.
        const QStringList lines = remarkLines(db1, sPNR, sAUFNAHME, sknr, sBART, sAnaDatum, 10);
        iz = 0;
        while (bTest.size() < 11) bTest << QString();
        // The pre-increment keeps position 0 unused. Three remarks fill positions 1 to 3 and leave
        // iz at 3; later positions keep whatever the caller's list held, so iz decides how far to
        // read.
        for (const QString& line : lines) bTest[++iz] = line;
    });
}

QString GetKTBefAnm(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sBART,
                    QString& sAnaDatum, Database& db1)
{
    Proc p("[Module7] Function GetKTBefAnm(sPNR As String, sAUFNAHME As String, sknr As String, sBART As String, "
           "sAnaDatum As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sknr", sknr}, {"sBART", sBART}, {"sAnaDatum", sAnaDatum},
            {"db1", objParam}});
    QString text;
    p(1, [&] { storedDate(sAnaDatum); });
    p(2, [&] {
        // The line break goes before each line, so remarks "A" and "B" give "\r\nA\r\nB" and a
        // non-empty result starts with a break. Up to 11 lines are taken here, against 10 in
        // GetKTBefAnmBTest.
        for (const QString& line : remarkLines(db1, sPNR, sAUFNAHME, sknr, sBART, sAnaDatum, 11))
            text += QStringLiteral("\r\n") + line;
        // The cut to 2000 characters comes last and counts the line breaks too, so a long text can
        // end in the middle of a remark.
        text = rtrim(text).left(2000);
    });
    return text;
}

QString GetRefNr4Leistung(const QString& kurzbez, Database& db1)
{
    QString result;
    db::Recordset rs =
        db1.query(QStringLiteral("SELECT ref_nr FROM ref_leistung WHERE kurzbez = ? AND aktiv = -1"), {rtrim(kurzbez)});
    // With several active rows the last non-NULL number read wins; with none the result stays
    // empty.
    for (; !rs.isEOF(); rs.MoveNext())
        if (!rs.isNull(QStringLiteral("ref_nr"))) result = rs.text(QStringLiteral("ref_nr"));
    return result;
}

QString GetIntPaEnd4Patend(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& indikation,
                           Database& db1)
{
    QString result;
    db::Recordset rs = db1.query(QStringLiteral("SELECT INTPAEND FROM patend WHERE pnr = ? AND aufnahme = ? AND knr = ? "
                                                "AND indikation = ? AND aktiv = -1"),
                                 {rtrim(pnr), rtrim(aufnahme), rtrim(knr), rtrim(indikation)});
    // The query sets no order, so among several active rows whichever the server delivers last
    // decides. No row gives an empty string.
    for (; !rs.isEOF(); rs.MoveNext()) result = rs.text(QStringLiteral("INTPAEND"));
    return result;
}

}  // namespace Module7
