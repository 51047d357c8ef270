// Blood-group lookups: first reading outstanding, double determination, serum counter-test, the
// master blood group, and the splitting of a stored blood-group text.
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"

using namespace hemora;
using lookups::rtrim;

namespace Module7 {

// Answers true while the admission has no blood-group code above zero in the first row read from
// patbgr_a.
bool BGRErsteingabe(const QString& sPNR, const QString& sAUFNAHME, Database& db1)
{
    Proc p("[Module7] Function BGRErsteingabe(sPNR As String, sAUFNAHME As String, db1 As Database) As Boolean",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"db1", objParam}});
    bool result = true;
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {sPNR, sAUFNAHME});
        // No row or a NULL code keeps the initial true: nothing has been entered yet.
        if (rs.isEOF() || rs.isNull(QStringLiteral("code1"))) return;
        const QString code = rtrim(rs.text(QStringLiteral("code1")));
        const long long value = lookups::leadingNumber(code);
        // A code starting with a positive number means a reading exists. "0" leaves the answer at
        // true.
        if (!code.isEmpty() && value > 0) result = false;
        else if (value == 0) result = true;
    });
    // When p.left() holds, the answer is false whatever the step has put into result.
    return p.left() ? false : result;
}

// Can be true for admission "0001" only, and there only while rohdata has no active ID result in
// the blood-group section. Other admissions give false without a query.
bool BGREingabeID4ASTM_bei_0001(const QString& sPNR, const QString& sAUFNAHME, Database& db1)
{
    Proc p("[Module7] Function BGREingabeID4ASTM_bei_0001(sPNR As String, sAUFNAHME As String, db1 As Database) As Boolean",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"db1", objParam}});
    bool result = false;
    p(1, [&] {
        if (sAUFNAHME != QLatin1String("0001")) return;
        result = true;
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT ergebnis FROM rohdata WHERE pnr = ? AND aufnahme = ? AND gruppe = 'Blutgruppe' "
                           "AND Bestimmung = 'ID' AND aktiv = -1 AND ergebnis IS NOT NULL"),
            {sPNR, sAUFNAHME});
        if (!rs.isEOF()) result = false;
    });
    return p.left() ? false : result;
}

// Runs without a Proc. Both keys lose their trailing blanks before they are bound, so padded
// values from the caller still match, and a count without a value gives false.
bool IsDoppelbestimmung(const QString& pnr, const QString& aufnahme, Database& db1)
{
    const auto n = db1.scalar(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND "
                                             "aktiv = -1 AND doppelbestimmung = -1"),
                              {rtrim(pnr), rtrim(aufnahme)});
    return n && n->toLongLong() > 0;
}

// Looks at the whole patient: unlike IsDoppelbestimmung it does not restrict the rows to one
// admission.
bool HasSerumGP(const QString& pnr, Database& db1)
{
    const auto n = db1.scalar(
        QStringLiteral("SELECT COUNT(*) FROM rohdata WHERE pnr = ? AND gruppe = 'Serum-GP' AND aktiv = -1"), {rtrim(pnr)});
    return n && n->toLongLong() > 0;
}

void get_patstamm_bgr(const QString& Pnr, QString& patbgr, Database& db1, short& erfolglos)
{
    Proc p("[Module7] Sub get_patstamm_bgr(Pnr As String, patbgr As String, db1 As Database, erfolglos As Integer)",
           {{"Pnr", Pnr}, {"patbgr", patbgr}, {"db1", objParam}, {"erfolglos", int(erfolglos)}});
    p(1, [&] {
        // Both outputs are reset first, so values left over from an earlier call cannot be
        // mistaken for a result.
        erfolglos = 0;
        patbgr.clear();
    });
    p(2, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr});
        // Separates two empty results: erfolglos 1 means there is no active master row, while 0
        // with an empty patbgr means the row exists but its blood group is NULL.
        if (rs.isEOF()) erfolglos = 1;
        else if (!rs.isNull(QStringLiteral("bgr"))) patbgr = rs.text(QStringLiteral("bgr"));
    });
}

// Splits by position: two characters for the group, one for the sign, then the Rhesus formula with
// an optional Kell sign at the end. "A +CcDee-" gives rhesus "CcDee" and KELL "-".
void get_rh_and_kell(const QString& BGR, QString& rhesus, QString& KELL)
{
    Proc p("[Module7] Sub get_rh_and_kell(BGR As String, rhesus As String, KELL As String)",
           {{"BGR", BGR}, {"rhesus", rhesus}, {"KELL", KELL}});
    p(1, [&] {
        rhesus = QStringLiteral(" ");
        KELL = QStringLiteral(" ");
        const QString s = hemora::vb::trim(BGR);
        // Nothing follows the sign here, as in "AB+", so both outputs remain a single blank, not
        // an empty text.
        if (s.size() <= 3) return;
        QString tail = s.mid(3);
        // The Kell sign must be taken off before the rest becomes the formula. If the tail is only
        // "-", rhesus ends up empty.
        if (tail.endsWith(QLatin1Char('+')) || tail.endsWith(QLatin1Char('-'))) {
            KELL = tail.right(1);
            tail.chop(1);
        }
        rhesus = tail;
    });
}

void get_bgr_rh_rhform_kell(const QString& bg, QString& BGR, QString& rh, QString& rhform, QString& KELLtext)
{
    Proc p("[Module7] Sub get_bgr_rh_rhform_kell(bg As String, BGR As String, rh As String, rhform As String, "
           "KELLtext As String)",
           {{"bg", bg}, {"BGR", BGR}, {"rh", rh}, {"rhform", rhform}, {"KELLtext", KELLtext}});
    p(1, [&] {
        QString kell;
        // Fills rhform directly and passes the Kell sign on for its text form. That call trims its
        // own copy, whereas the cuts below use bg as given, so bg must not start with a blank.
        get_rh_and_kell(bg, rhform, kell);
        KELLtext = kell == QLatin1String("-")   ? QStringLiteral("KELL negativ")
                   : kell == QLatin1String("+") ? QStringLiteral("KELL positiv")
                                                : QStringLiteral(" ");
        BGR = bg.left(2);
        const bool variant = rhform.contains(QLatin1String("Du")) || rhform.contains(QLatin1String("Dw")) ||
                             rhform.contains(QLatin1String("D6")) || rhform.contains(QLatin1String("Dp"));
        // With DW4POS 0 these variants get no positive or negative: "A +Dw-" gives group "A ",
        // form "Dw", "KELL negativ" and a blank rh. With another value the sign decides, here
        // "pos". The other outputs are already set before the return.
        if (variant && settings::integer("DW4POS") == 0) {
            rh = QStringLiteral(" ");
            return;
        }
        const QString sign = bg.mid(2, 1);
        // The third character decides; one that is missing or different gives a blank, so rh is
        // not empty after this step.
        rh = sign == QLatin1String("-")   ? QStringLiteral("neg")
             : sign == QLatin1String("+") ? QStringLiteral("pos")
             : sign == QLatin1String("N") ? QStringLiteral("N")
                                          : QStringLiteral(" ");
    });
}

}  // namespace Module7
