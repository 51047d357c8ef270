// Station of a patient or admission, account and department of a station, external houses.
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"

#include "core/Proc.h"
#include "platform/Platform.h"

#include <QCoreApplication>

#include <functional>

using namespace hemora;
using lookups::rtrim;

namespace {

// A column the original read without a NULL test: NULL is a run-time error there.
QString notNull(const db::Recordset& rs, const char* column)
{
    if (rs.isNull(QString::fromLatin1(column))) throw HemoraError(err::InvalidUseOfNull);
    return rs.text(QString::fromLatin1(column));
}

// The account of a station over all its rows, the last row deciding (NULL gives "").
QString accountOf(db::Database& db, const QString& station)
{
    QString konto;
    // Rows are read whatever their aktiv value, unlike the lookup in get_aktual_konto. The station
    // is right-trimmed here, so callers may pass it padded.
    db::Recordset rs = db.query(QStringLiteral("SELECT konto FROM konten WHERE stat = ?"), {rtrim(station)});
    for (; !rs.isEOF(); rs.MoveNext()) {
        // Emptied for each row, so a NULL in a later row also wipes the account of an earlier one:
        // "4711" followed by NULL returns "".
        konto.clear();
        if (!rs.isNull(QStringLiteral("konto"))) konto = rs.text(QStringLiteral("konto"));
    }
    return konto;
}

// The patient's current ward rows, every admission's.
db::Recordset wardRowsOf(db::Database& db, const QString& pnr)
{
    return db.query(QStringLiteral("SELECT * FROM pat_stat WHERE pnr = ? AND aktiv = -1"), {pnr});
}

// The station of the highest admission number; `aufnahme` receives that number ("0001" start).
void highestAdmission(const std::function<db::Recordset()>& read, QString& aufnahme, QString& station, hemora::Proc& p)
{
    db::Recordset rs;
    // The read is a step of its own, and rs is declared outside the steps so that the walk in step
    // 3 can use it.
    p(1, [&] { rs = read(); });
    p(2, [&] {
        // The incoming value of aufnahme is dropped here, so it has no influence on the search. A
        // patient without ward rows ends with "0001" and an empty station.
        aufnahme = QStringLiteral("0001");
        station.clear();
    });
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString a = notNull(rs, "aufnahme");
            // Admissions are compared as numbers, and >= lets a row of "0001" itself match the
            // start value. Among equal numbers the later row wins: 0001/A, 0003/B, 0003/C, 0002/D
            // ends with 0003 and C. A text without leading digits counts as 0 and is passed over.
            if (lookups::leadingNumber(a) >= lookups::leadingNumber(aufnahme)) {
                // The station is read before aufnahme is moved on, so a NULL stat raises its error
                // while both outputs still belong to the same earlier row.
                station = notNull(rs, "stat");
                aufnahme = a;
            }
        }
    });
}

}  // namespace

namespace Module7 {

// Takes the first active ward row of exactly this admission. No row gives an empty station, while
// a row whose stat is NULL is an error.
void get_aktual_station(const QString& Pnr, const QString& AUFNAHME, QString& station, Database& db1)
{
    Proc p("[Module7] Sub get_aktual_station(Pnr As String, AUFNAHME As String, station As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"station", station}, {"db1", objParam}});
    p(1, [&] {
        station.clear();
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT * FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, AUFNAHME});
        if (!rs.isEOF()) station = notNull(rs, "stat");
    });
}

// Works in two steps: the ward row with the latest wannein gives the station, then the active
// konten row of that station gives the account. Both are handed back.
void get_aktual_konto(const QString& Pnr, const QString& AUFNAHME, QString& konto, QString& station, Database& db1)
{
    Proc p("[Module7] Sub get_aktual_konto(Pnr As String, AUFNAHME As String, konto As String, station As String, db1 "
           "As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"konto", konto}, {"station", station}, {"db1", objParam}});
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT * FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 ORDER BY wannein"),
            {Pnr, AUFNAHME});
        // Ordered by wannein, so the last row passed is the newest. Without any row the station
        // handed in by the caller stays and is the one looked up in step 2.
        for (; !rs.isEOF(); rs.MoveNext()) station = notNull(rs, "stat");
    });
    p(2, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT * FROM konten WHERE stat = ? AND aktiv = -1"), {rtrim(station)});
        konto.clear();
        if (!rs.isEOF()) konto = notNull(rs, "konto");
    });
}

// Returns the account of the admission's station, not the station itself, which stays a local
// value between the two steps.
QString GetStation(const QString& sPNR, const QString& sAUFNAHME, Database& db1)
{
    Proc p("[Module7] Function GetStation(sPNR As String, sAUFNAHME As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"db1", objParam}});
    QString station, konto;
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {sPNR, sAUFNAHME});
        for (; !rs.isEOF(); rs.MoveNext()) {
            // Emptied per row, so the last row decides and a NULL stat there gives an empty
            // station instead of an error.
            station.clear();
            if (!rs.isNull(QStringLiteral("stat"))) station = rs.text(QStringLiteral("stat"));
        }
    });
    p(2, [&] { konto = accountOf(db1, station); });
    return konto;
}

// Gives the station of the patient's highest admission number. The search runs on a copy, so the
// caller's AUFNAHME keeps its value; get_last_station is the variant that writes the found number
// back.
void get_station(const QString& Pnr, QString& AUFNAHME, QString& station, Database& db1)
{
    Proc p("[Module7] Sub get_station(Pnr As String, AUFNAHME As String, station As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"station", station}, {"db1", objParam}});
    QString highest = AUFNAHME;
    highestAdmission([&] { return wardRowsOf(db1, Pnr); }, highest, station, p);
}

// Reads the ward rows once so that the overloads taking wardRows can answer several questions
// about the patient without querying again.
db::Recordset patientWardRows(const QString& Pnr, Database& db1)
{
    Proc p("[Module7] patientWardRows", {{"Pnr", Pnr}, {"db1", objParam}});
    db::Recordset rs;
    p(1, [&] { rs = wardRowsOf(db1, Pnr); });
    return rs;
}

// Same search as the overload with a database, but over rows already read by patientWardRows.
void get_station(const QString& Pnr, QString& AUFNAHME, QString& station, const db::Recordset& wardRows)
{
    Proc p("[Module7] Sub get_station(Pnr As String, AUFNAHME As String, station As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"station", station}});
    QString highest = AUFNAHME;
    highestAdmission([&] {
        // wardRows is const, so the walk uses a local recordset. It is rewound first because
        // highestAdmission reads from the current position to the end and would miss the rows
        // before it.
        db::Recordset rs = wardRows;
        rs.MoveFirst();
        return rs;
    }, highest, station, p);
}

void get_aktual_station(const QString& AUFNAHME, QString& station, const db::Recordset& wardRows)
{
    Proc p("[Module7] Sub get_aktual_station(Pnr As String, AUFNAHME As String, station As String, db1 As Database)",
           {{"AUFNAHME", AUFNAHME}, {"station", station}});
    p(1, [&] {
        station.clear();
        // The admission's first row in the read's order, as its own read by the admission finds it
        // (both come by the patient's index, in its order).
        db::Recordset rs = wardRows;
        // The admission is picked out here because wardRows holds the rows of all the patient's
        // admissions. The texts must match exactly, without trimming, and the search stops at the
        // first hit.
        for (rs.MoveFirst(); !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("aufnahme")) && rs.text(QStringLiteral("aufnahme")) == AUFNAHME) {
                station = notNull(rs, "stat");
                return;
            }
    });
}

// Passes AUFNAHME itself into the search, so the caller gets back the highest admission number
// together with its station.
void get_last_station(const QString& Pnr, QString& AUFNAHME, QString& station, Database& db1)
{
    Proc p("[Module7] Sub get_last_station(Pnr As String, AUFNAHME As String, station As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"station", station}, {"db1", objParam}});
    highestAdmission([&] { return wardRowsOf(db1, Pnr); }, AUFNAHME, station, p);
}

QString GetKonto4Station(const QString& sStation, Database& db1)
{
    Proc p("[Module7] Function GetKonto4Station(sStation As String, db1 As Database) As String",
           {{"sStation", sStation}, {"db1", objParam}});
    QString konto;
    p(1, [&] { konto = accountOf(db1, sStation); });
    return konto;
}

// Takes account and department name from the first konten row of the station, active or not,
// whereas GetKonto4Station lets the last row decide. The station is compared as passed; both
// results are trimmed, and a NULL column leaves its output empty.
void GET_KONTO_F_KONTEN(const QString& station, QString& konto, QString& Abtname, Database& db1)
{
    Proc p("[Module7] Sub GET_KONTO_F_KONTEN(station As String, konto As String, Abtname As String, db1 As Database)",
           {{"station", station}, {"konto", konto}, {"Abtname", Abtname}, {"db1", objParam}});
    p(1, [&] {
        konto.clear();
        Abtname.clear();
    });
    // Pending events are handled after both outputs were emptied, so a handler that looks at them
    // does not find the previous station's values.
    p(2, [&] { platform::DoEvents(); });
    p(3, [&] {
        const db::Recordset rs = db1.query(QStringLiteral("SELECT * FROM konten WHERE stat = ?"), {station});
        if (rs.isEOF()) return;
        if (!rs.isNull(QStringLiteral("konto"))) konto = hemora::vb::trim(rs.text(QStringLiteral("konto")));
        if (!rs.isNull(QStringLiteral("AbtName"))) Abtname = hemora::vb::trim(rs.text(QStringLiteral("AbtName")));
    });
}

// The reverse lookup: the first konten row with this account gives the station. An account shared
// by several stations therefore yields just one of them, and an unknown account yields "".
void GET_STATION_FROM_KONTO(const QString& konto, QString& station, Database& db1)
{
    Proc p("[Module7] Sub GET_STATION_FROM_KONTO(konto As String, station As String, db1 As Database)",
           {{"konto", konto}, {"station", station}, {"db1", objParam}});
    p(1, [&] {
        station.clear();
        const db::Recordset rs = db1.query(QStringLiteral("SELECT stat FROM konten WHERE konto = ?"), {konto});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("stat"))) station = hemora::vb::trim(rs.text(QStringLiteral("stat")));
    });
}

void get_station_extern(const QString& station, QString& ext_kurz, Database& db1)
{
    Proc p("[Module7] Sub get_station_extern(station As String, ext_kurz As String, db1 As Database)",
           {{"station", station}, {"ext_kurz", ext_kurz}, {"db1", objParam}});
    p(1, [&] {
        ext_kurz.clear();
        // Both settings must be 1 before the table is asked. ext_kurz was emptied above, so with
        // either one off the caller gets "" and not its old value.
        if (settings::integer("EXTERNES_HAUS") != 1 || settings::integer("EXTERNES_HAUS_NAME_TABELLE") != 1) return;
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT * FROM konten WHERE stat = ? AND aktiv = -1"), {station});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("ext_kurz"))) ext_kurz = hemora::vb::trim(rs.text(QStringLiteral("ext_kurz")));
    });
}

}  // namespace Module7
