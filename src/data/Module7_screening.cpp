// The state of an admission's antibody work: open and validated screenings, open identifications,
// and the screening result of earlier admissions.
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

using namespace hemora;
using lookups::rtrim;

namespace Module7 {

// The first active ak_scree row of the admission decides: anf becomes 1 when its erg is NULL or
// blank, so the screening has no result yet. A filled erg gives 0, and so does an admission
// without an active row.
void get_ak_scre_anf(const QString& Pnr, const QString& AUFNAHME, short& anf, Database& db1)
{
    Proc p("[Module7] Sub get_ak_scre_anf(Pnr As String, AUFNAHME As String, anf As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"anf", int(anf)}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT erg FROM ak_scree WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, AUFNAHME});
        anf = 0;
        if (!rs.isEOF() && (rs.isNull(QStringLiteral("erg")) || hemora::vb::trim(rs.text(QStringLiteral("erg"))).isEmpty()))
            anf = 1;
    });
}

// Reads the admission's active screening once for three answers. The first row decides anf and
// sAKSErg; rows is optional (nullptr skips it) and collects the INTAks of the rows that share that
// result.
void get_ak_scre_vid(const QString& Pnr, const QString& AUFNAHME, short& anf, QString& sAKSErg, Database& db1, QStringList* rows)
{
    Proc p("[Module7] Sub get_ak_scre_vid(Pnr As String, AUFNAHME As String, anf As Integer, sAKSErg As String, db1 "
           "As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"anf", int(anf)}, {"sAKSErg", sAKSErg}, {"db1", objParam}});
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT codevi, erg, INTAks FROM ak_scree WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
            {Pnr, AUFNAHME});
        anf = 0;
        sAKSErg.clear();
        if (rows) rows->clear();
        if (rs.isEOF()) return;
        if (!rs.isNull(QStringLiteral("codevi")) && rs.field(QStringLiteral("codevi")).toLongLong() == -10) anf = 1;
        if (!rs.isNull(QStringLiteral("erg"))) sAKSErg = rtrim(rs.text(QStringLiteral("erg")));
        // Without a result there is nothing to match the rows against, so the list stays empty.
        if (!rows || vb::trim(sAKSErg).isEmpty()) return;
        // The cursor still stands on the first row here, so that row's own INTAks is collected
        // too.
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString key = rs.isNull(QStringLiteral("INTAks")) ? QString() : vb::trim(rs.text(QStringLiteral("INTAks")));
            // Both sides are trimmed before the comparison, so "neg" and "neg " count as the same
            // result. Rows with a blank INTAks are left out.
            if (!key.isEmpty() && !rs.isNull(QStringLiteral("erg")) && vb::trim(rs.text(QStringLiteral("erg"))) == vb::trim(sAKSErg)) *rows << key;
        }
    });
}

void get_ak_anf(const QString& Pnr, const QString& AUFNAHME, short& anf, Database& db1)
{
    Proc p("[Module7] Sub get_ak_anf(Pnr As String, AUFNAHME As String, anf As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"anf", int(anf)}, {"db1", objParam}});
    p(1, [&] {
        const auto n = db1.scalar(QStringLiteral("SELECT COUNT(*) FROM ak_befun WHERE pnr = ? AND aufnahme = ? AND "
                                                 "code IS NULL AND aktiv = -1"),
                                  {hemora::vb::trim(Pnr), hemora::vb::trim(AUFNAHME)});
        // n is tested before it is read, so a count that yields no value gives 0 like a count of
        // zero.
        anf = n && n->toLongLong() > 0 ? 1 : 0;
    });
}

// Walks the patient's active screenings from oldest to newest by wannein and keeps overwriting
// found, so the newest result outside sAUFNAHME remains.
QString GetLastAKSErg(const QString& sPNR, const QString& sAUFNAHME, Database& db1)
{
    Proc p("[Module7] Function GetLastAKSErg(sPNR As String, sAUFNAHME As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"db1", objParam}});
    QString found;
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT aufnahme, wannein, erg FROM ak_scree WHERE pnr = ? AND aktiv = -1 ORDER BY wannein"),
            {sPNR});
        for (; !rs.isEOF(); rs.MoveNext()) {
            // Only the column is right-trimmed, so sAUFNAHME must come without trailing blanks or
            // its own rows would count as another admission's. Rows without wannein have no place
            // in the time order and are skipped.
            if (rtrim(rs.text(QStringLiteral("aufnahme"))) == sAUFNAHME || rs.isNull(QStringLiteral("wannein"))) continue;
            // A NULL erg leaves the older result standing: "neg" followed by NULL still returns
            // "neg".
            if (!rs.isNull(QStringLiteral("erg"))) found = rs.text(QStringLiteral("erg"));
        }
    });
    return p.left() ? QString() : found;
}

}  // namespace Module7
