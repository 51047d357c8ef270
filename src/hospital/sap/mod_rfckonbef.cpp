#include "hospital/sap/mod_rfckonbef.h"

#include "hospital/sap/RfcOutbox.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"

namespace mod_rfckonbef {

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::vb::rtrim;
namespace db = hemora::db;
namespace err = hemora::err;

namespace {

const QString kTitle = QStringLiteral("RFC-Befund");

QString datePart(const QString& s) { return s.mid(0, 4) + s.mid(5, 2) + s.mid(8, 2); }
QString timePart(const QString& s) { return s.mid(10, 2) + s.mid(13, 2); }
// A column read without a NULL test: a NULL is the conversion error it always was.
QString required(const QVariant& v)
{
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
    return v.toString();
}
// "A +" gives "A " and "+", "AB-" gives "AB" and "-".
void splitBgr(const QVariant& bgr, QString& group, QString& rhFactor)
{
    if (bgr.isNull()) return;
    const QString b = bgr.toString();
    const int n = rtrim(b).size();
    if (n >= 1) group = b.left(1);
    if (n >= 2) group = b.left(2);
    if (n >= 3) rhFactor = b.mid(2, 1);
}
// The doctor code of the active user with this code; `into` keeps its value without one.
void doctorOf(const QString& userCode, QString& into, db::Database& db1)
{
    bool numeric = false;
    const qlonglong code = rtrim(userCode).trimmed().toLongLong(&numeric);
    if (rtrim(userCode).isEmpty() || !numeric) return;
    const auto rs = db1.query(QStringLiteral("SELECT arztcode FROM pcode WHERE aktiv = -1 AND code = ?"), {code});
    for (const auto& r : rs.rows())
        if (!r.at(0).isNull()) into = r.at(0).toString();
}

}  // namespace

void ReadPatDat(const QString& sPNR, const QString& sAufnahme, QString& sKISNR, QString& sAnfdatum, QString& sAnfzeit,
                db::Database& db1)
{
    Proc p("[mod_rfckonbef] Public Sub ReadPatDat(sPNR As String, sAufnahme As String, sKISNR As String, "
           "sAnfdatum As String, sAnfzeit As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sKISNR", sKISNR}, {"sAnfdatum", sAnfdatum}, {"sAnfzeit", sAnfzeit},
            {"db1", objParam}});
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT kisnr, WANNEIN FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                  {sPNR, sAufnahme});
        for (const auto& r : rs.rows()) {
            if (!r.at(0).isNull()) sKISNR = r.at(0).toString();
            if (!r.at(1).isNull()) {
                sAnfdatum = datePart(r.at(1).toString());
                sAnfzeit = timePart(r.at(1).toString());
            }
        }
    });
}

void ReadKonsAusDat(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sKonsNr,
                    QString& sAusMTA, QString& sAusDat, QString& sAusZeit, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadKonsAusDat(sPNR As String, sAufnahme As String, sbart As String, "
           "sKonsNr As String, sAusMTA As String, sAusDat As String, sAusZeit As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sbart", sbart}, {"sKonsNr", sKonsNr}, {"sAusMTA", sAusMTA},
            {"sAusDat", sAusDat}, {"sAusZeit", sAusZeit}, {"db1", objParam}});
    sAusMTA = QString(""), sAusDat = QString(""), sAusZeit = QStringLiteral("0000");
    QString user("");
    bool issued = false;
    // Only the movements of this unit count: another unit issued to the admission has its own issue.
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT VONWO, AUSDAT, WANNEIN, WEREIN FROM konsbew WHERE pnr = ? AND "
                                                 "aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1 ORDER BY wannein"),
                                  {sPNR, sAufnahme, sKonsNr, sbart});
        for (const auto& r : rs.rows()) {
            const QVariant vonwo = r.at(0), ausdat = r.at(1);
            if (!vonwo.isNull() && vonwo.toString().left(7) == QLatin1String("AUSGABE")) {
                issued = true;
                sAusDat = datePart(required(ausdat));
                const QString v = vonwo.toString();
                const int colon = static_cast<int>(v.indexOf(QLatin1Char(':'))) + 1;
                // Without a time the issue has no defined time or user: both stay as they are.
                if (colon > 2) {
                    const int at = colon - 2;  // 1-based position of the hour
                    sAusZeit = v.mid(at - 1, 2) + v.mid(at + 2, 2);
                    user = v.mid(7, std::max(0, at - 8));
                }
            }
            if (!issued && !ausdat.isNull() && !rtrim(ausdat.toString()).isEmpty()) {
                sAusDat = datePart(ausdat.toString());
                sAusZeit = timePart(required(r.at(2)));
                user = required(r.at(3)).trimmed();
            }
        }
    });
    p(2, [&] { doctorOf(user, sAusMTA, db1); });
}

void ReadKonto(const QString& sPNR, const QString& sAufnahme, QString& sKonto, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadKonto(sPNR As String, sAufnahme As String, sKonto As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sKonto", sKonto}, {"db1", objParam}});
    sKonto = QString("");
    QString stat("");
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                  {sPNR, sAufnahme});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) stat = r.at(0).toString();
    });
    p(2, [&] {
        if (stat.trimmed().isEmpty()) return;
        QString konto, abtname;
        Module7::GET_KONTO_F_KONTEN(stat.trimmed(), konto, abtname, db1);
        sKonto = konto;
    });
}

void ReadPatAna(const QString& sPNR, QString& sbgr, QString& sRHFaktor, QString& sRhFormel, QString& sKell, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadPatAna(sPNR As String, sbgr As String, sRHFaktor As String, "
           "sRhFormel As String, sKell As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sbgr", sbgr}, {"sRHFaktor", sRHFaktor}, {"sRhFormel", sRhFormel}, {"sKell", sKell},
            {"db1", objParam}});
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT KELL, rh, BGR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {sPNR});
        for (const auto& r : rs.rows()) {
            if (!r.at(0).isNull()) sKell = r.at(0).toString();
            if (!r.at(1).isNull()) sRhFormel = r.at(1).toString();
            splitBgr(r.at(2), sbgr, sRHFaktor);
        }
    });
}

void ReadVerabAnm(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sknr, QString& sAnm,
                  db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadVerabAnm(sPNR As String, sAufnahme As String, sbart As String, "
           "sknr As String, sAnm As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sbart", sbart}, {"sknr", sknr}, {"sAnm", sAnm}, {"db1", objParam}});
    sAnm = QString("");
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT Anm FROM verabanm WHERE pnr = ? AND aufnahme = ? AND bart = ? AND knr = ?"),
                                  {sPNR, sAufnahme, sbart, sknr});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) sAnm = r.at(0).toString();
    });
}

void ReadBart(const QString& sbart, QString& sBez, QString& sEigBlut, bool& bKP, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadBart(sbart As String, sBez As String, sEigBlut As String, bKP As Boolean, "
           "db1 As Database)",
           {{"sbart", sbart}, {"sBez", sBez}, {"sEigBlut", sEigBlut}, {"bKP", bKP}, {"db1", objParam}});
    sBez = QString(""), sEigBlut = QString("");
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT BEZEICHNUN, EIGENBLUT, KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"),
                                  {sbart});
        for (const auto& r : rs.rows()) {
            if (!r.at(0).isNull()) sBez = r.at(0).toString();
            sEigBlut = !r.at(1).isNull() && r.at(1).toInt() == -1 ? QStringLiteral("E") : QStringLiteral("F");
            bKP = required(r.at(2)).toDouble() != 0;
        }
    });
}

void ReadKonsAna(const QString& sbart, const QString& sKonsNr, QString& sbgr, QString& sRHFaktor, QString& sRhFormel,
                 QString& sKell, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadKonsAna(sbart As String, sKonsNr As String, sbgr As String, "
           "sRHFaktor As String, sRhFormel As String, sKell As String, db1 As Database)",
           {{"sbart", sbart}, {"sKonsNr", sKonsNr}, {"sbgr", sbgr}, {"sRHFaktor", sRHFaktor}, {"sRhFormel", sRhFormel},
            {"sKell", sKell}, {"db1", objParam}});
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT KELL, rh, BGR FROM blutban1 WHERE bart = ? AND knr = ? AND aktiv = -1"),
                                  {sbart, sKonsNr});
        for (const auto& r : rs.rows()) {
            if (!r.at(0).isNull()) sKell = r.at(0).toString();
            if (!r.at(1).isNull()) sRhFormel = r.at(1).toString();
            splitBgr(r.at(2), sbgr, sRHFaktor);
        }
    });
}

void ReadKTAna(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sKonsNr, QString& sKTBef,
               QString& sKTDatum, QString& sKTArzt, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadKTAna(sPNR As String, sAufnahme As String, sbart As String, "
           "sKonsNr As String, sKTBef As String, sKTDatum As String, sKTArzt As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sbart", sbart}, {"sKonsNr", sKonsNr}, {"sKTBef", sKTBef},
            {"sKTDatum", sKTDatum}, {"sKTArzt", sKTArzt}, {"db1", objParam}});
    QString user("");
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT kr_ok, anadatum, WEREIN FROM kr_anal WHERE bart = ? AND knr = ? AND "
                                                 "pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                  {sbart, sKonsNr, sPNR, sAufnahme});
        for (const auto& r : rs.rows()) {
            if (!r.at(0).isNull()) sKTBef = r.at(0).toString();
            if (!r.at(1).isNull()) sKTDatum = datePart(r.at(1).toString());
            if (!r.at(2).isNull()) user = r.at(2).toString();
        }
    });
    p(2, [&] {
        const QString r = rtrim(sKTBef);
        if (r == QLatin1String("JA")) sKTBef = QStringLiteral("VERTRÄGLICH");
        else if (r == QLatin1String("NEIN")) sKTBef = QStringLiteral("NICHT VERTRÄGLICH");
        else if (r == QLatin1String("O_KT")) sKTBef = QStringLiteral("OHNE KREUZPROBE");
        else if (r == QLatin1String("OB")) sKTBef = QStringLiteral("OHNE BEFUND");
    });
    p(3, [&] { doctorOf(user, sKTArzt, db1); });
}

void ReadVerab(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sKonsNr, QString& sVerArzt,
               QString& sVerIndikation, QString& sVerDatum, QString& sVerZeit, QString& sVerZWAnm, const QString& sTempAnm,
               db::Database& db1)
{
    Proc p("[mod_rfckonbef] Private Sub ReadVerab(sPNR As String, sAufnahme As String, sbart As String, "
           "sKonsNr As String, sVerArzt As String, sVerIndikation As String, sVerDatum As String, sVerZeit As String, "
           "sVerZWAnm As String, sTempAnm As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sbart", sbart}, {"sKonsNr", sKonsNr}, {"sVerArzt", sVerArzt},
            {"sVerIndikation", sVerIndikation}, {"sVerDatum", sVerDatum}, {"sVerZeit", sVerZeit}, {"sVerZWAnm", sVerZWAnm},
            {"sTempAnm", sTempAnm}, {"db1", objParam}});
    p(1, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT arzt, indikation, veraDatum, veratime, komplika FROM verabr_k WHERE "
                                                 "bart = ? AND knr = ? AND pnr = ? AND aufnahme = ? AND st_verni = 0 AND aktiv = -1"),
                                  {sbart, sKonsNr, sPNR, sAufnahme});
        for (const auto& r : rs.rows()) {
            if (!r.at(0).isNull()) sVerArzt = r.at(0).toString();
            if (!r.at(1).isNull()) sVerIndikation = r.at(1).toString();
            if (!r.at(2).isNull()) sVerDatum = datePart(r.at(2).toString());
            if (!r.at(3).isNull()) sVerZeit = r.at(3).toString().mid(0, 2) + r.at(3).toString().mid(3, 2);
            if (!r.at(4).isNull() && r.at(4).toInt() == -1) sVerZWAnm = sTempAnm;
        }
    });
}

void KonBefRFC(const QString& sPNR, const QString& sAufnahme, const QString& sKons, const QString& sKonsNr, db::Database& db1)
{
    Proc p("[mod_rfckonbef] Public Sub KonBefRFC(sPNR As String, sAufnahme As String, sKons As String, "
           "sKonsNr As String, db1 As Database)",
           {{"sPNR", sPNR}, {"sAufnahme", sAufnahme}, {"sKons", sKons}, {"sKonsNr", sKonsNr}, {"db1", objParam}});
    QString kisnr(""), anfDat(""), anfZeit(""), ausMTA(""), ausDat(""), ausZeit(""), konto(""), bgr(""), rhF(""), rhFo(""),
        kell(""), anm(""), bez(""), eig(""), kbgr(""), krhF(""), krhFo(""), kkell(""), ktBef(""), ktDat(""), ktArzt(""),
        verArzt(""), verInd(""), verDat(""), verZeit(QStringLiteral("0000")), verZW("");
    bool bKP = false;
    // A lookup gone on from after an error leaves its fields empty or stale: nothing is sent.
    Proc::Outcome read = Proc::Completed;
    p(1, [&] {
        read = Proc::outcomeOf([&] {
            ReadPatDat(sPNR, sAufnahme, kisnr, anfDat, anfZeit, db1);
            ReadKonsAusDat(sPNR, sAufnahme, sKons, sKonsNr, ausMTA, ausDat, ausZeit, db1);
            ReadKonto(sPNR, sAufnahme, konto, db1);
            ReadPatAna(sPNR, bgr, rhF, rhFo, kell, db1);
            ReadVerabAnm(sPNR, sAufnahme, sKons, sKonsNr, anm, db1);
            ReadBart(sKons, bez, eig, bKP, db1);
            ReadKonsAna(sKons, sKonsNr, kbgr, krhF, krhFo, kkell, db1);
            if (bKP) {
                ReadKTAna(sPNR, sAufnahme, sKons, sKonsNr, ktBef, ktDat, ktArzt, db1);
                if (rtrim(ktBef) == QLatin1String("OHNE KREUZPROBE")) bKP = false;
            }
            ReadVerab(sPNR, sAufnahme, sKons, sKonsNr, verArzt, verInd, verDat, verZeit, verZW, anm, db1);
        });
    });
    if (p.left()) return;
    if (read != Proc::Completed || p.outcome() != Proc::Completed) {
        platform::MsgBox(QStringLiteral("Fehler bei RFC-Konserven Befunderstellung - Befund wird NICHT gesendet\r\nPNR = ") + sPNR +
                             QStringLiteral(" AUFNAHME = ") + sAufnahme,
                         platform::vbCritical, kTitle);
        return;
    }

    QString wannein;
    CDBRFCKONBFMAIN mainGw;
    p.guard(2, [&] {
        wannein = hemora::rfc::freeStamp("RFCKonBefMain", hemora::gWorkstation, sPNR, sAufnahme, hemora::clock::now(), db1);
        mainGw.Insert(hemora::rfc::openingHeader(wannein, sPNR, sAufnahme, kisnr), db1);
    });
    if (p.left()) return;
    if (mainGw.IsError()) {
        platform::MsgBox(QStringLiteral("Fehler beim RFC-Befund schreiben !! (DBRFCBefMain)"), platform::vbCritical, kTitle);
        return;
    }

    const std::pair<const char*, QString> fields[] = {
        {"TDLSSTATUS", QStringLiteral("30")},
        {"TDLSVALMTA", QStringLiteral("2A") + ausMTA},
        {"TDLSDATANF", anfDat},
        {"TDLSZEITANF", anfZeit},
        {"TDLSDATBEF", ausDat},
        {"TDLSZEITBEF", ausZeit},
        {"TDLSBST", konto},
        {"TDLSBLUTGR", bgr},
        {"TDLSRHESUS", rhF},
        {"TDLSRHESFORM", rhFo},
        {"TDLSKELL", kell},
        {"TDLSKOMM", anm},
        {"TDLSPRODUKT", bez},
        {"TDLSKONSNR", sKonsNr},
        {"TDLSBLUTGRK", kbgr},
        {"TDLSRHESUSK", krhF},
        {"TDLSRHESFORK", krhFo},
        {"TDLSKELLK", kkell},
        {"TDLSBLUTKZ", eig},
        {bKP ? "TDLSKREUZPR" : "TDLSOKREUZKZ", bKP ? ktBef : QStringLiteral("X")},
        {bKP ? "TDLSDATKRT" : "TDLSDATOKR", bKP ? ktDat : ausDat},
        {bKP ? "TDLSVIDKRT" : nullptr, QStringLiteral("2A") + ktArzt},
        {"TDLSTRARZT", verArzt},
        {"TDLSDIAGNOSE", verInd},
        {"TDLSDATVER", verDat},
        {"TDLSZEITVER", verZeit},
        {"TDLSANMZWF", verZW},
    };

    bool failed = false;
    p(3, [&] {
        CDBRFCKONBEFDETAIL detailGw;
        CRFCBEFDETAIL rec;
        rec.compname = hemora::gWorkstation;
        rec.WANNEIN = wannein;
        rec.Pnr = sPNR;
        rec.AUFNAHME = sAufnahme;
        rec.WEREIN = hemora::gUserCode.trimmed();
        rec.Gruppe = QStringLiteral("AAAAA");
        int n = 0;
        for (const auto& [field, value] : fields) {
            ++n;
            if (!field) continue;
            rec.lfdnr = QString::number(n);
            rec.RFCTDLS = QString::fromLatin1(field);
            rec.RFCWERT = value;
            detailGw.Insert(rec, db1);
            if (detailGw.IsError()) {
                platform::MsgBox(QStringLiteral("Fehler bei RFCKonBefDetail ") + rec.RFCTDLS, platform::vbCritical, kTitle);
                failed = true;
                return;
            }
        }
    });
    if (p.left()) return;
    if (failed) {
        p(4, [&] {
            platform::MsgBox(QStringLiteral("Fehler bei RFC-Konserven Befunderstellung - Befund wird NICHT gesendet\r\nPNR = ") +
                                 sPNR + QStringLiteral(" AUFNAHME = ") + sAufnahme,
                             platform::vbCritical, kTitle);
            const db::Params key{hemora::gWorkstation, wannein, sPNR, sAufnahme};
            db1.executePassThrough(QStringLiteral("DELETE FROM RFCKonBefMain WHERE compname = ? AND wannein = ? AND pnr = ? AND aufnahme = ?"), key);
            db1.executePassThrough(QStringLiteral("DELETE FROM RFCKonBefDetail WHERE compname = ? AND wannein = ? AND pnr = ? AND aufnahme = ?"), key);
        });
        return;
    }
    // A field row that went to the error handler leaves the header at -1: never sent incomplete.
    p.release(5, [&](const hemora::Released& r) {
        const db::Params key{hemora::gWorkstation, wannein, sPNR, sAufnahme};
        r.mark(db1, QStringLiteral("RFCKonBefMain"), key, [&] {
            db1.executePassThrough(QStringLiteral("UPDATE RFCKonBefMain SET sendestatus = 0 WHERE compname = ? AND wannein = ? AND "
                                                  "pnr = ? AND aufnahme = ?"),
                                   key);
        });
    });
}

}  // namespace mod_rfckonbef
