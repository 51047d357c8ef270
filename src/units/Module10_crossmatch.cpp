// Module10: the request counters and the unit status and statistics after a crossmatch.
#include "units/Module10_crossmatch.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Requests.h"
#include "platform/Platform.h"

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::vb::trim;
namespace err = hemora::err;

namespace {

const QString& krElement(const std::vector<QString>& datastr, size_t i)
{
    if (i >= datastr.size()) throw HemoraError(err::SubscriptOutOfRange);
    return datastr[i];
}

// A counter as the request row holds it; a NULL is an error, as it was.
QString krCounterText(const QVariant& v)
{
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull);
    return trim(v.toString());
}

}  // namespace

namespace Module10 {

void kr_kons_anzahl_read(const QString& Pnr, const QString& aufnahme, QString& k_rest, QString& kanz,
                         hemora::db::Database& db1)
{
    Proc p("[Module10] Public Sub kr_kons_anzahl_read(Pnr As String, aufnahme As String, k_rest As String, "
           "kanz As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"k_rest", k_rest}, {"kanz", kanz}, {"db1", objParam}});
    p(1, [&] {
        k_rest = QStringLiteral("999");
        kanz = QStringLiteral("999");
    });
    p(2, [&] { platform::DoEvents(); });
    p(3, [&] {
        const hemora::db::Recordset rs = db1.query(
            QStringLiteral("SELECT K_rest, kanz FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, aufnahme});
        if (rs.isEOF()) return;
        k_rest = krCounterText(rs.field(QStringLiteral("K_rest")));
        kanz = krCounterText(rs.field(QStringLiteral("kanz")));
    });
}

void kr_kons_anzahl_zurueck(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                            hemora::db::Database& db1)
{
    Proc p("[Module10] Public Sub kr_kons_anzahl_zurueck(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"db1", objParam}});
    // One unit more to provide on the request the unit was chosen for, never on a first row read.
    p(1, [&] {
        db1.transaction([&] {
            requests::count(db1, requests::served(db1, KNR, bart, Pnr, aufnahme), requests::Change::Freed);
        });
    });
}

void kr_blutbank_status(std::vector<QString>& datastr, short p_vis, hemora::db::Database& db1, const unitgate::Permit* herPermit,
                        bool releasedBefore, const std::optional<QString>* lockedStat)
{
    Proc p("[Module10] Public Sub kr_blutbank_status(datastr() As String, p_vis As Integer, db1 As Database)",
           {{"datastr", QStringLiteral("[ARRAY]")}, {"p_vis", int(p_vis)}, {"db1", objParam}});
    QString KNR, BART, PNR, A0, verdict;
    bool later = false;
    QString oldStat;
    p(1, [&] {
        KNR = trim(krElement(datastr, 1));
        BART = trim(krElement(datastr, 2));
        PNR = trim(krElement(datastr, 3));
        A0 = trim(krElement(datastr, 4));
        verdict = trim(krElement(datastr, 16));
        later = trim(krElement(datastr, 19)) == QLatin1String("1");
    });
    bool inStock = false;
    p(2, [&] {
        // The stock row as the caller's unit of work holds it under lock: not read again.
        if (lockedStat) {
            inStock = lockedStat->has_value();
            if (inStock) oldStat = **lockedStat;
            return;
        }
        const hemora::db::Recordset rs =
            db1.query(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {KNR, BART});
        inStock = !rs.isEOF();
        if (inStock) oldStat = rs.text(QStringLiteral("stat"));
    });
    // Her current ward rows, read once for this unit: the station deciding whether her unit goes to
    // an external house and her admission's ward the statistics count stand on one read, so a
    // transfer at another workstation in between cannot split them.
    std::optional<hemora::db::Recordset> wardRows;
    const auto wards = [&]() -> const hemora::db::Recordset& {
        if (!wardRows) wardRows = Module7::patientWardRows(PNR, db1);
        return *wardRows;
    };
    if (!inStock) {
        p(3, [&] { DB_UPDATE::UPDATE_KONSZU_AKTIV0_BY_KNR_BART(KNR, BART, db1); });
    } else {
        QString S, P, A, N;
        p(4, [&] {
            const auto wardStatus = [&] {
                QString auf = A0, station, ext;
                Module7::get_station(PNR, auf, station, wards());
                Module7::get_station_extern(station, ext, db1);
                return trim(ext).isEmpty() ? QStringLiteral("BER") : QStringLiteral("BEE");
            };
            if (later || (releasedBefore && verdict == QLatin1String("NEIN"))) {
                S = verdict == QLatin1String("OHNE KREUZTEST") || verdict == QLatin1String("NEIN") ? QStringLiteral("RES")
                                                                                                  : wardStatus();
                P = PNR;
                A = A0;
            } else if (verdict != QLatin1String("NEIN")) {
                S = wardStatus();
                P = PNR;
                A = A0;
            } else {
                N = PNR;
                if (hemora::settings::integer(QStringLiteral("MEHRFACHKREUZEN")) == 1) {
                    const hemora::db::Recordset rs = db1.query(
                        QStringLiteral("SELECT stat, Pnr, AUFNAHME FROM konszu WHERE knr = ? AND bart = ? AND aktiv = -1"), {KNR, BART});
                    if (!rs.isEOF()) {
                        S = trim(rs.text(QStringLiteral("stat")));
                        P = trim(rs.text(QStringLiteral("Pnr")));
                        A = trim(rs.text(QStringLiteral("AUFNAHME")));
                    }
                }
            }
        });
        std::optional<unitgate::Permit> next;
        const unitgate::Permit* permit = nullptr;
        p(5, [&] {
            // Ready only through the gate: her verdict under the permit her commit asked for, or the
            // next patient's reservation of a unit crossmatched for several. The next patient's unit
            // that may no longer go to her stays reserved.
            next.reset();
            permit = nullptr;
            if (unitgate::needsPermit(S)) {
                if (verdict != QLatin1String("NEIN")) {
                    permit = herPermit;
                } else {
                    unitgate::Decision gate = unitgate::decide(db1, {KNR, BART, P, A, unitgate::Road::Ready});
                    if (gate) next = std::move(gate.permit), permit = &*next;
                    else S = QStringLiteral("RES");
                }
            }
            // A unit already ready or issued for someone else keeps its row.
            if (!trim(oldStat).isEmpty() && oldStat != QLatin1String("RES")) return;
            DB_UPDATE::Update_Blutban1_STAT_OWNER(S, P, A, N, KNR, BART, db1, permit);
        });
        p(6, [&] {
            if (S.isEmpty()) {
                DB_UPDATE::UPDATE_KONSZU_AKTIV0_BY_KNR_BART(KNR, BART, db1);
                Module2::DBExecute(QStringLiteral("DELETE FROM konszu WHERE aktiv = 0"), db1);
            } else {
                // The next patient's row is hers under her own admission, never this verdict's.
                DB_UPDATE::Update_Konszu_STAT(S, KNR, BART, P, verdict == QLatin1String("NEIN") ? A : A0, db1, permit);
            }
        });
    }
    QString ward;
    p(7, [&] { Module7::get_aktual_station(A0, ward, wards()); });
    p(8, [&] {
        if (verdict == QLatin1String("NEIN") && releasedBefore) return;
        if (verdict == QLatin1String("NEIN")) {
            Module2::DBExecute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE pnr = ? AND knr = ? AND bart = ? AND aktiv = -1"),
                               db1, {PNR, KNR, BART});
        } else {
            // A release without crossmatch holds for its own day only.
            const QDate alarm = verdict == QLatin1String("OHNE KREUZTEST")
                                    ? hemora::clock::today()
                                    : hemora::clock::today().addDays(hemora::settings::integer(QStringLiteral("KT_ALARM_NORMAL")));
            DB_UPDATE::Update_KONSBEW_AlaDat_BY_PNR_AUFNAHME_ETC(alarm.toString(QStringLiteral("dd.MM.yyyy")),
                                                                alarm.toString(QStringLiteral("yyyy.MM.dd")), PNR, QString(),
                                                                KNR, BART, 0, db1);
        }
    });
    p(9, [&] { platform::DoEvents(); });
    if (later) return;
    p(11, [&] {
        const QString month = hemora::clock::today().toString(QStringLiteral("yyMM"));
        const char* column = "BVERT";
        if (p_vis != 0) {
            if (verdict == QLatin1String("JA")) column = "vertr";
            else if (verdict == QLatin1String("NEIN")) column = "unvertr";
            else if (verdict == QLatin1String("OHNE KREUZTEST")) column = "OB";
        }
        const QString col = QString::fromLatin1(column);
        // Counted up relatively, and the month's row inserted only once: on the server the table is
        // locked until the unit of work ends, so two workstations never both insert it.
        db1.transaction([&] {
            hemora::db::lockTables(db1, QStringLiteral("krtest"));
            const hemora::db::Recordset rs =
                db1.query(QStringLiteral("SELECT %1 FROM krtest WHERE jjmm = ? AND Station = ?").arg(col), {month, trim(ward)});
            if (!rs.isEOF()) {
                if (rs.field(0).isNull()) throw HemoraError(err::InvalidUseOfNull);
                Module2::DBExecute(QStringLiteral("UPDATE krtest SET %1 = %1 + 1 WHERE jjmm = ? AND Station = ?").arg(col), db1,
                                   {month, trim(ward)});
                return;
            }
            const short one[4] = {short(col == QLatin1String("vertr")), short(col == QLatin1String("unvertr")),
                                  short(col == QLatin1String("OB")), short(col == QLatin1String("BVERT"))};
            Module5::write_to_krtest(month, one[0], one[1], one[2], one[3], ward, db1);
        });
    });
}

}  // namespace Module10
