// Numbers of an admission: day number, hospital case number ("AZ"), short case number, the latest
// admission and case number of a patient, and the admission range of a case.
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Globals.h"
#include "core/Proc.h"

using namespace hemora;
using lookups::rtrim;

namespace {

// Treats NULL and blank-only text alike, which a plain NULL test would not.
bool filled(const db::Recordset& rs, const char* column)
{
    return !rs.isNull(QString::fromLatin1(column)) && !hemora::vb::trim(rs.text(QString::fromLatin1(column))).isEmpty();
}

// The column order is part of the contract: get_patdat_tagesnummer reads Tagesnumm and kisnr by
// position 0 and 1. The rows carry no sort order, so where several exist for one admission, the
// order in which the database returns them decides the result.
db::Recordset admissionRows(db::Database& db, const QString& pnr, const QString& aufnahme)
{
    return db.query(QStringLiteral("SELECT Tagesnumm, kisnr, INTNUMMER FROM patdat WHERE pnr = ? AND aufnahme = ? AND "
                                   "aktiv = -1"),
                    {pnr, aufnahme});
}

// The column of the admission's current rows, the last row deciding (NULL gives "").
QString lastColumn(db::Database& db, const QString& pnr, const QString& aufnahme, const char* column)
{
    QString result;
    for (db::Recordset rs = admissionRows(db, pnr, aufnahme); !rs.isEOF(); rs.MoveNext()) {
        // Cleared for each row, so a NULL in the last row wins over a number in an earlier one:
        // "4711" followed by NULL gives "".
        result.clear();
        if (!rs.isNull(QString::fromLatin1(column))) result = rs.text(QString::fromLatin1(column));
    }
    return result;
}

// The same through a connection of its own to the site database.
QString lastColumnOwnConnection(const QString& pnr, const QString& aufnahme, const char* column)
{
    // Opens and closes a connection on each call. For many admissions of one patient,
    // caseNumbersOfPatient gets the same numbers with a single query on the caller's connection.
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    const QString result = lastColumn(own, pnr, aufnahme, column);
    own.close();
    return result;
}

}  // namespace

namespace Module7 {

// Chooses the number by settings. Under ASTM 3, AUTOVUE_PATNRTYP 3 takes INTNUMMER, 4 takes
// Tagesnumm and other values take kisnr; without ASTM 3 it is Tagesnumm. Later rows overwrite
// earlier ones.
void get_Patdat_TagesnummerOrtho(const QString& Pnr, const QString& AUFNAHME, QString& tagesnummer, Database& db1)
{
    Proc p("[Module7] Sub get_Patdat_TagesnummerOrtho(Pnr As String, AUFNAHME As String, tagesnummer As String, db1 As "
           "Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"tagesnummer", tagesnummer}, {"db1", objParam}});
    p(1, [&] {
        db::Recordset rs = admissionRows(db1, Pnr, AUFNAHME);
        tagesnummer.clear();
        const bool astm3 = settings::integer("ASTM") == 3;
        const int type = settings::integer("AUTOVUE_PATNRTYP");
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (astm3) {
                if (!rs.isNull(QStringLiteral("kisnr"))) tagesnummer = rs.text(QStringLiteral("kisnr"));
                // Types 3 and 4 discard the kisnr just read and the value of earlier rows. With
                // type 4, Tagesnumm "17" followed by a blank row ends empty, while the branch
                // without ASTM 3 keeps "17".
                if (type == 3) {
                    tagesnummer.clear();
                    if (!rs.isNull(QStringLiteral("INTNUMMER"))) tagesnummer = rs.text(QStringLiteral("INTNUMMER"));
                } else if (type == 4) {
                    tagesnummer.clear();
                    if (filled(rs, "Tagesnumm")) tagesnummer = rs.text(QStringLiteral("Tagesnumm"));
                }
            } else if (filled(rs, "Tagesnumm")) {
                tagesnummer = rs.text(QStringLiteral("Tagesnumm"));
            }
        }
        // Trimmed before the test below, so a number made of blanks counts as missing and the
        // patient number can stand in, which happens only under ASTM 3 with its own setting.
        tagesnummer = rtrim(tagesnummer);
        if (tagesnummer.isEmpty() && astm3 && settings::integer("ASTMORTHOPNR_IST_KISNR") == 1) tagesnummer = rtrim(Pnr);
    });
}

void get_patdat_tagesnummer(const QString& Pnr, const QString& AUFNAHME, QString& tagesnummer, Database& db1)
{
    Proc p("[Module7] Sub get_patdat_tagesnummer(Pnr As String, AUFNAHME As String, tagesnummer As String, db1 As "
           "Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"tagesnummer", tagesnummer}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs = admissionRows(db1, Pnr, AUFNAHME);
        std::vector<std::pair<QVariant, QVariant>> rows;
        // Position 0 is Tagesnumm and 1 is kisnr, as selected in admissionRows; a change to that
        // column list must be repeated here.
        for (const QVariantList& r : rs.rows()) rows.emplace_back(r.at(0), r.at(1));
        tagesnummer = patdatTagesnummer(rows);
    });
}

// Does the choice for get_patdat_tagesnummer on plain value pairs, without a database, so it also
// serves callers that already hold the rows. A key other than TAGESNUMMER or AZ gives an empty
// text.
QString patdatTagesnummer(const std::vector<std::pair<QVariant, QVariant>>& rows)
{
    QString tagesnummer;
    const QString key = settings::text("KONSBEGLEITSCHEIN_AZ_TAGESNUMMER");
    for (const auto& [tagesnumm, kisnr] : rows) {
        if (!tagesnumm.isNull() && key == QLatin1String("TAGESNUMMER")) {
            // Blank day numbers are skipped, but a blank kisnr below is not. Rows ("12", "900")
            // and (" ", "901") give "12" for TAGESNUMMER and "901" for AZ.
            if (!hemora::vb::trim(tagesnumm.toString()).isEmpty()) tagesnummer = tagesnumm.toString();
        } else if (!kisnr.isNull() && key == QLatin1String("AZ")) {
            tagesnummer = kisnr.toString();
        }
    }
    return tagesnummer;
}

// Differs from get_patdat_tagesnummer in its setting and in reading only the first row. A blank
// but non-NULL value is taken over as it is.
void get_patdat_tagesnummer4KONSAL_AZ_TAGESNUMMER(const QString& Pnr, const QString& AUFNAHME, QString& tagesnummer,
                                                  Database& db1)
{
    Proc p("[Module7] Sub get_patdat_tagesnummer4KONSAL_AZ_TAGESNUMMER(Pnr As String, AUFNAHME As String, tagesnummer "
           "As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"tagesnummer", tagesnummer}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs = admissionRows(db1, Pnr, AUFNAHME);
        tagesnummer.clear();
        if (rs.isEOF()) return;
        const QString key = settings::text("KONSAL_AZ_TAGESNUMMER");
        if (!rs.isNull(QStringLiteral("Tagesnumm")) && key == QLatin1String("TAGESNUMMER"))
            tagesnummer = rs.text(QStringLiteral("Tagesnumm"));
        else if (!rs.isNull(QStringLiteral("kisnr")) && key == QLatin1String("AZ"))
            tagesnummer = rs.text(QStringLiteral("kisnr"));
    });
}

// Reads over the caller's connection, so it sees what that connection sees; GetAZ2 returns the
// same column over a connection of its own.
QString GetAZ(const QString& sPNR, const QString& sAUFNAHME, Database& db1)
{
    Proc p("[Module7] Function GetAZ(sPNR As String, sAUFNAHME As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"db1", objParam}});
    QString result;
    p(1, [&] { result = lastColumn(db1, sPNR, sAUFNAHME, "kisnr"); });
    return result;
}

QString GetAZ2(const QString& sPNR, const QString& sAUFNAHME)
{
    Proc p("[Module7] Function GetAZ2(sPNR As String, sAUFNAHME As String) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}});
    QString result;
    p(1, [&] { result = lastColumnOwnConnection(sPNR, sAUFNAHME, "kisnr"); });
    return result;
}

// Same path as GetAZ2 but for INTNUMMER. It needs the global database settings filled, as it takes
// no connection.
QString GetAZkurz(const QString& sPNR, const QString& sAUFNAHME)
{
    Proc p("[Module7] Function GetAZkurz(sPNR As String, sAUFNAHME As String) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}});
    QString result;
    p(1, [&] { result = lastColumnOwnConnection(sPNR, sAUFNAHME, "INTNUMMER"); });
    return result;
}

QHash<QString, CaseNumbers> caseNumbersOfPatient(const QString& sPNR, Database& db1)
{
    Proc p("[Module7] Function caseNumbersOfPatient(sPNR As String, db1 As Database)", {{"sPNR", sPNR}, {"db1", objParam}});
    QHash<QString, CaseNumbers> out;
    // Rows of one admission come in the order of its own read (the index on pnr, Aufnahme, aktiv,
    // or the table order): no sort, which need not keep that order among equal keys.
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT Aufnahme, kisnr, INTNUMMER FROM patdat WHERE pnr = ? AND aktiv = -1"), {sPNR});
        for (; !rs.isEOF(); rs.MoveNext()) {
            // The first row of an admission creates the entry and later ones overwrite both
            // fields, so the last row decides, NULL included, just as in GetAZ and GetAZkurz. The
            // key is the Aufnahme text untrimmed, so look it up with the same text.
            CaseNumbers& n = out[rs.text(QStringLiteral("Aufnahme"))];
            n.kisnr = rs.isNull(QStringLiteral("kisnr")) ? QString() : rs.text(QStringLiteral("kisnr"));
            n.intnummer = rs.isNull(QStringLiteral("INTNUMMER")) ? QString() : rs.text(QStringLiteral("INTNUMMER"));
        }
    });
    return out;
}

// Walks the admissions from the newest back to the first with a usable number. If 0003 has a blank
// kisnr and 0002 has "4711", the result is "4711".
void get_last_kisnr(const QString& Pnr, QString& kisnr, Database& db1)
{
    Proc p("[Module7] Sub get_last_kisnr(Pnr As String, kisnr As String, db1 As Database)",
           {{"Pnr", Pnr}, {"kisnr", kisnr}, {"db1", objParam}});
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme DESC"), {Pnr});
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (filled(rs, "kisnr")) {
                // The only place where kisnr is assigned. If no admission has a number, the caller
                // keeps the value it passed in, so it should be set before the call.
                kisnr = rs.text(QStringLiteral("kisnr"));
                return;
            }
        }
    });
}

void get_last_aufnahme(const QString& Pnr, QString& AUFNAHME, Database& db1)
{
    Proc p("[Module7] Sub get_last_aufnahme(Pnr As String, AUFNAHME As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"db1", objParam}});
    p(1, [&] {
        // Stays in place for a patient without active admissions, so the caller gets a usable
        // admission number in that case as well.
        AUFNAHME = QStringLiteral("0001");
        db::Recordset rs =
            db1.query(QStringLiteral("SELECT aufnahme FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {Pnr});
        if (rs.isEOF()) return;
        // The sort is ascending, so the last row holds the highest number. Leading zeros keep text
        // order and number order the same: "0009" comes before "0010".
        rs.MoveLast();
        AUFNAHME = rs.text(QStringLiteral("aufnahme"));
    });
}

// The lower bound is the patient's first admission, whatever its case; the upper bound is the last
// admission of the given case. With 0001 in case A, 0002 and 0003 in B and 0004 in C, case B gives
// 0001 to 0003.
void get_aufnahme_max_min(const QString& kisnr, const QString& Pnr, QString& AUFNAHME_von, QString& AUFNAHME_bis,
                          Database& db1)
{
    Proc p("[Module7] Sub get_aufnahme_max_min(kisnr As String, Pnr As String, AUFNAHME_von As String, AUFNAHME_bis As "
           "String, db1 As Database)",
           {{"kisnr", kisnr}, {"Pnr", Pnr}, {"AUFNAHME_von", AUFNAHME_von}, {"AUFNAHME_bis", AUFNAHME_bis}, {"db1", objParam}});
    p(1, [&] {
        AUFNAHME_von.clear();
        AUFNAHME_bis.clear();
        const db::Recordset all =
            db1.query(QStringLiteral("SELECT aufnahme FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {Pnr});
        // Without admissions both bounds stay empty, which aufnahmeRangeCondition turns into no
        // condition at all.
        if (all.isEOF() || all.isNull(QStringLiteral("aufnahme"))) return;
        AUFNAHME_von = hemora::vb::trim(all.text(QStringLiteral("aufnahme")));
        const db::Recordset ofCase = db1.query(
            QStringLiteral("SELECT aufnahme FROM patdat WHERE pnr = ? AND kisnr = ? AND aktiv = -1 ORDER BY aufnahme DESC"),
            {Pnr, kisnr});
        // If no admission carries the case number, the upper bound stays empty and the range is
        // open at the top.
        if (!ofCase.isEOF() && !ofCase.isNull(QStringLiteral("aufnahme")))
            AUFNAHME_bis = hemora::vb::trim(ofCase.text(QStringLiteral("aufnahme")));
    });
}

// Turns the bounds of get_aufnahme_max_min into a condition. The values are appended to params in
// the order of their question marks, so the caller must have added the parameters of the preceding
// SQL text first. The column goes into the text unchanged and has to be a name fixed in the code.
QString aufnahmeRangeCondition(const QString& column, const QString& von, const QString& bis, db::Params& params)
{
    // An empty lower bound gives an empty text and adds no parameter, even if bis is set, so the
    // caller must not join an "and" to it unchecked.
    if (von.isEmpty()) return QString();
    params << von;
    if (bis.isEmpty()) return QStringLiteral("(%1 >= ?)").arg(column);
    params << bis;
    // For column "aufnahme" with "0001" and "0003" the text is "(aufnahme >= ? and aufnahme <= ?)"
    // with the two values bound in that order.
    return QStringLiteral("(%1 >= ? and %1 <= ?)").arg(column);
}

}  // namespace Module7
