// The unit history rebuild "KONSHIST" of the stock list and its report.
#include "units/UnitHistory.h"
#include "units/frmKonsList.h"

#include "core/Clock.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "reports/HMLOCREP_1_daylists.h"

#include <QPushButton>

using hemora::Proc;
namespace db = hemora::db;
namespace settings = hemora::settings;

namespace hemora::stock {

namespace {

// A value as the rebuild reads it: trimmed, NULL as empty text.
QString val(const db::Recordset& rs, const QVariantList& row, const char* column)
{
    // The row is passed apart from the recordset because callers loop over rows() instead of
    // moving a cursor. rs serves only to find the column's position, so row must come from that
    // same recordset.
    const QVariant v = row.at(rs.indexOf(QString::fromLatin1(column)));
    return v.isNull() ? QString("") : hemora::vb::trim(v.toString());
}

// Reads the recordset's current row, not a loop row as val does. A missing row and an empty field
// both give empty text, so a caller that must tell them apart tests isEOF() first.
QString col(const db::Recordset& rs, const char* column) { return rs.isEOF() ? QString("") : hemora::vb::trim(rs.text(QString::fromLatin1(column))); }

// Shared by fill_blutban1 and fill_kr_anal, so both passes work on the same set of units.
const QString kActiveUnits = QStringLiteral("SELECT KNR, bart, Pnr, AUFNAHME, BGR, rh, KELL, stat, abldat, ABLDATUM FROM blutban1 WHERE aktiv = -1");
// Rows without a time stamp first on both engines (the server sorts NULL last, the local file first).
const QString kOldestFirst = QStringLiteral("CASE WHEN Wannein IS NULL THEN 0 ELSE 1 END, Wannein");
// Has no WHERE or ORDER BY, so callers can append their own, starting with a blank. int_gesamtinfo
// is the key by which the later passes address a single row.
const QString kTableRows = QStringLiteral("SELECT int_gesamtinfo, knr, bart, pnr, aufnahme, stat, station FROM kons_gesamt_info");

// The crossmatch rows of a unit for any patient, oldest first, so the newest is written last and prevails.
db::Recordset crossmatches(db::Database& db1, const QString& knr, const QString& bart)
{
    // The CASE gives 0 to rows without a stamp and 1 to the others: stamps B, NULL, A come back as
    // NULL, A, B.
    return db1.query(QStringLiteral("SELECT pnr, Aufnahme, KR_OK, Anadat, Anadatum FROM kr_anal WHERE aktiv = -1 AND knr = ? AND bart = ? "
                                    "ORDER BY ") + kOldestFirst,
                     {knr, bart});
}

// A crossmatch row's result and dates into the rows of its unit, patient and admission.
void copyCrossmatch(const db::Recordset& kr, const QVariantList& k, const QString& pnr, const QString& aufnahme, const QString& knr,
                    const QString& bart, db::Database& db1)
{
    // Only the result and the two dates come from the crossmatch row k. The four key values are
    // the caller's and must already have been matched against k.
    DB_UPDATE::update_kons_anal_to_kons_gesamt_info(pnr, aufnahme, knr, bart, val(kr, k, "KR_OK"), val(kr, k, "Anadat"),
                                                    val(kr, k, "Anadatum"), db1);
}

// Step 1 reads the table's rows; step 2 runs `body` for each row whose `column` is not empty.
template <class Body>
void eachRowWith(Proc& p, db::Database& db1, const char* column, Body&& body)
{
    // The rows are read once before the loop. What body writes to the same table therefore does
    // not change the values later rows hand to it.
    db::Recordset rows;
    p(1, [&] { rows = db1.query(kTableRows); });
    for (const auto& r : rows.rows()) {
        if (val(rows, r, column).isEmpty()) continue;
        p(2, [&] { body(rows, r); });
        if (p.left()) break;
    }
}

}  // namespace

// Lays the base of the table: one row for each current unit, with or without a patient. The later
// passes mostly update these rows, so this one must follow the emptying of the table and precede
// them.
void fill_blutban1(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_blutban1(db1 As Database)", {{"db1", objParam}});
    db::Recordset units;
    p(1, [&] { units = db1.query(kActiveUnits); });
    for (const auto& r : units.rows()) {
        p(2, [&] {
            // The arguments go by position: ABLDATUM comes before abldat here, the reverse of
            // their order in the SELECT. The third of the six empty texts is the place where
            // fill_blutaust passes "JA".
            Module5::write_to_kons_gesamt_info(val(units, r, "KNR"), val(units, r, "BGR"), val(units, r, "rh"), val(units, r, "KELL"),
                                               val(units, r, "bart"), val(units, r, "stat"), val(units, r, "ABLDATUM"),
                                               val(units, r, "abldat"), val(units, r, "Pnr"), val(units, r, "AUFNAHME"), QString(""),
                                               QString(""), QString(""), QString(""), QString(""), QString(""), db1);
        });
        if (p.left()) break;
    }
}

// Adds crossmatch data to the rows fill_blutban1 wrote, for units that name a patient in blutban1.
// Units that are tied to a patient only through blutaust get theirs in fill_kr_anal_from_gesinfo.
void fill_kr_anal(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_kr_anal(db1 As Database)", {{"db1", objParam}});
    db::Recordset units;
    p(1, [&] { units = db1.query(kActiveUnits); });
    for (const auto& r : units.rows()) {
        const QString knr = val(units, r, "KNR"), bart = val(units, r, "bart");
        const QString pnr = val(units, r, "Pnr"), aufnahme = val(units, r, "AUFNAHME");
        // Without this an empty Pnr would match a crossmatch row that names no patient either. An
        // empty admission is still accepted here, as long as the crossmatch row's is empty too.
        if (pnr.isEmpty()) continue;
        db::Recordset kr;
        p(2, [&] { kr = crossmatches(db1, knr, bart); });
        if (p.left()) break;
        for (const auto& k : kr.rows()) {
            // Patient and admission each on their own: "12" + "3" is not "1" + "23".
            if (val(kr, k, "pnr") != pnr || val(kr, k, "Aufnahme") != aufnahme) continue;
            p(3, [&] { copyCrossmatch(kr, k, pnr, aufnahme, knr, bart, db1); });
        }
        if (p.left()) break;
    }
}

// Merges the blutaust list into the table in one of two ways. If the unit's current stock row
// names the same patient and admission, the existing row only gets its opdatum. Otherwise a
// further row is written: a unit held for patient 12 but listed for patient 15 ends up with one
// row for each.
void fill_blutaust(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_blutaust(db1 As Database)", {{"db1", objParam}});
    db::Recordset list;
    p(1, [&] { list = db1.query(QStringLiteral("SELECT KNR, Bart, Pnr, Aufnahme, Bgr, opdatum FROM blutaust")); });
    for (const auto& r : list.rows()) {
        const QString knr = val(list, r, "KNR"), bart = val(list, r, "Bart"), pnr = val(list, r, "Pnr");
        const QString opdatum = val(list, r, "opdatum");
        QString aufnahme = val(list, r, "Aufnahme");
        db::Recordset stock;
        p(2, [&] {
            stock = db1.query(QStringLiteral("SELECT Pnr, AUFNAHME, rh, KELL, abldat, ABLDATUM FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"),
                              {knr, bart});
        });
        if (p.left()) break;
        bool own = false;
        for (const auto& s : stock.rows())
            if (val(stock, s, "Pnr") == pnr && val(stock, s, "AUFNAHME") == aufnahme) own = true;
        if (own) {
            p(3, [&] { DB_UPDATE::update_blutaust_to_kons_gesamt_info(pnr, aufnahme, knr, bart, opdatum, db1); });
            if (p.left()) break;
            continue;
        }
        // Status of a row that exists only through blutaust: BER, or BEE when the station has a
        // non-empty external entry. A line that lists no patient or no admission skips the station
        // lookup and keeps BER.
        QString stat = QStringLiteral("BER");
        p(4, [&] {
            if (pnr.isEmpty() || aufnahme.isEmpty()) return;
            // get_station is given a copy, so the admission used further down stays as listed,
            // whatever the call does with its argument.
            QString station, extKurz, given = aufnahme;
            Module7::get_station(pnr, given, station, db1);
            Module7::get_station_extern(station, extKurz, db1);
            if (!hemora::vb::trim(extKurz).isEmpty()) stat = QStringLiteral("BEE");
        });
        p(5, [&] {
            // Only a missing admission is looked up; a listed one is kept. Just the first movement
            // row is used, so rows without a stamp sort last here, the opposite of kOldestFirst.
            // If there is no movement, the admission stays empty.
            if (!aufnahme.isEmpty()) return;
            // The patient's newest open movement of the unit.
            const db::Recordset mv = db1.query(QStringLiteral("SELECT Aufnahme FROM konsbew WHERE knr = ? AND pnr = ? AND aktiv = -1 "
                                                              "ORDER BY CASE WHEN Wannein IS NULL THEN 1 ELSE 0 END, Wannein DESC"),
                                               {knr, pnr});
            aufnahme = col(mv, "Aufnahme");
        });
        p(6, [&] {
            // col reads the current row, so the recordset is set to its first row before rh, KELL
            // and the two dates are taken from it. With no current stock row those four are empty
            // text; the blood group comes from blutaust itself.
            stock.MoveFirst();
            Module5::write_to_kons_gesamt_info(knr, val(list, r, "Bgr"), col(stock, "rh"), col(stock, "KELL"), bart, stat,
                                               col(stock, "ABLDATUM"), col(stock, "abldat"), pnr, aufnahme, QString(""), QString(""),
                                               QStringLiteral("JA"), QString(""), QString(""), QString(""), db1);
        });
        // The insert above has no place for opdatum, so it is added by the same update as in the
        // first case. This must follow the insert and use the admission as completed in step 5, or
        // it would not find the new row.
        p(7, [&] { DB_UPDATE::update_blutaust_to_kons_gesamt_info(pnr, aufnahme, knr, bart, opdatum, db1); });
        if (p.left()) break;
    }
}

// Second crossmatch pass, driven by the table instead of blutban1, so it also reaches the rows
// fill_blutaust added. It has to run after that pass.
void fill_kr_anal_from_gesinfo(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_kr_anal_from_gesinfo(db1 As Database)", {{"db1", objParam}});
    db::Recordset rows;
    p(1, [&] { rows = db1.query(kTableRows + QStringLiteral(" WHERE stat = 'BER' OR stat = 'BEE'")); });
    for (const auto& r : rows.rows()) {
        const QString knr = val(rows, r, "knr"), bart = val(rows, r, "bart");
        const QString pnr = val(rows, r, "pnr"), aufnahme = val(rows, r, "aufnahme");
        // The query below compares patient and admission for equality, so a row lacking either is
        // passed over.
        if (pnr.isEmpty() || aufnahme.isEmpty()) continue;
        db::Recordset kr;
        p(2, [&] {
            kr = db1.query(QStringLiteral("SELECT KR_OK, Anadat, Anadatum FROM kr_anal WHERE aktiv = -1 AND knr = ? AND bart = ? AND pnr = ? "
                                          "AND Aufnahme = ? ORDER BY ") + kOldestFirst,
                           {knr, bart, pnr, aufnahme});
        });
        if (p.left()) break;
        for (const auto& k : kr.rows()) p(3, [&] { copyCrossmatch(kr, k, pnr, aufnahme, knr, bart, db1); });
        if (p.left()) break;
    }
}

// Copies the active patient status onto each row that names a patient, looked up by patient and
// admission together.
void fill_pat_stat(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_pat_stat(db1 As Database)", {{"db1", objParam}});
    eachRowWith(p, db1, "pnr", [&](const db::Recordset& rows, const QVariantList& r) {
        const db::Recordset st = db1.query(QStringLiteral("SELECT stat FROM Pat_stat WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"),
                                           {val(rows, r, "pnr"), val(rows, r, "aufnahme")});
        // Without an active status the row stays as it is; it is neither blanked nor removed.
        if (st.isEOF()) return;
        DB_UPDATE::update_pat_stat_to_kons_gesamt_info(val(rows, r, "int_gesamtinfo"), col(st, "stat"), db1);
    });
}

// Does more than its name says: after filling account and department by station it thins the
// table, by crossmatch patient, by crossmatch age and by status AUS. Steps 1 and 2 of p are used
// inside eachRowWith, so the numbering here goes on at 3.
void fill_konten(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_konten(db1 As Database)", {{"db1", objParam}});
    eachRowWith(p, db1, "station", [&](const db::Recordset& rows, const QVariantList& r) {
        QString konto, abtname;
        Module7::GET_KONTO_F_KONTEN(val(rows, r, "station"), konto, abtname, db1);
        // The update takes the department name before the account, the reverse of the lookup
        // above; both are texts, so a swap would compile unnoticed.
        DB_UPDATE::update_konto_to_kons_gesamt_info(val(rows, r, "int_gesamtinfo"), abtname, konto, db1);
    });
    db::Recordset rows;
    p(3, [&] { rows = db1.query(kTableRows + QStringLiteral(" ORDER BY pnr, aufnahme")); });
    for (const auto& r : rows.rows()) {
        const QString pnr = val(rows, r, "pnr");
        if (p.left()) break;
        // Only a row that names a crossmatch patient can be taken for one: an empty pnr matches none.
        if (pnr.isEmpty()) continue;
        p(4, [&] {
            Module2::DBExecute(QStringLiteral("DELETE FROM kons_gesamt_info WHERE knr = ? AND kr_anal_pnr = ?"), db1,
                               {val(rows, r, "knr"), pnr});
        });
    }
    // Dates are compared as text, which follows the calendar because the form is year first with
    // leading zeros; the column must hold the same form. With KT_ALARM_NORMAL = 3 on the 10th, the
    // cutoff is the 7th: a crossmatch of the 6th is deleted, one of the 7th stays.
    p(5, [&] {
        const QString cutoff =
            hemora::clock::today().addDays(-settings::integer(QStringLiteral("KT_ALARM_NORMAL"))).toString(QStringLiteral("yyyy.MM.dd"));
        // A row without a crossmatch date has no crossmatch that could have expired.
        Module2::DBExecute(QStringLiteral("DELETE FROM kons_gesamt_info WHERE kr_anal_anadatum < ? AND kr_anal_anadatum <> ''"), db1,
                           {cutoff});
    });
    p(6, [&] { Module2::DBExecute(QStringLiteral("DELETE FROM kons_gesamt_info WHERE stat = 'AUS'"), db1); });
}

// Runs last, so patient master data is looked up only for rows that survived the deletions in
// fill_konten.
void fill_patstamm(db::Database& db1)
{
    Proc p("[frmKonsList] Private Sub fill_patstamm(db1 As Database)", {{"db1", objParam}});
    eachRowWith(p, db1, "pnr", [&](const db::Recordset& rows, const QVariantList& r) {
        const db::Recordset ps = db1.query(
            QStringLiteral("SELECT Name, vorname, BGR, GESCHLECHT, gdat, dvnr1, SVNR FROM patstamm WHERE pnr = ? AND aktiv = -1"),
            {val(rows, r, "pnr")});
        // A patient without an active master row keeps the history row, just without name and
        // personal data.
        if (ps.isEOF()) return;
        DB_UPDATE::update_patstamm_to_kons_gesamt_info(val(rows, r, "int_gesamtinfo"), col(ps, "Name"), col(ps, "vorname"), col(ps, "BGR"),
                                                       col(ps, "dvnr1"), col(ps, "SVNR"), col(ps, "GESCHLECHT"), col(ps, "gdat"), db1);
    });
}

// Empties and refills kons_gesamt_info in one unit of work and raises if any pass fails, so the
// former contents remain in that case. onPass may be empty; otherwise it receives the caption of
// each pass as it starts.
void rebuild(db::Database& db1, const std::function<void(const QString& caption)>& onPass)
{
    using Pass = void (*)(db::Database&);
    struct Step {
        const char* caption;
        Pass pass;
    };
    // The order is a dependency chain: each pass builds on rows or columns written by earlier
    // ones. A new pass belongs after the ones whose data it reads.
    static const Step passes[] = {
        {"Tabelle löschen", [](db::Database& d) { Module5::delete_tabelle(QStringLiteral("Kons_gesamt_info"), d); }},
        {"Blutbank füllen", &fill_blutban1},
        {"Kreuztest füllen", &fill_kr_anal},
        {"Bereit füllen", &fill_blutaust},
        {"Kreuztest-2 füllen", &fill_kr_anal_from_gesinfo},
        {"Pat_stat füllen", &fill_pat_stat},
        {"Konten füllen", &fill_konten},
        {"Patstamm füllen", &fill_patstamm},
    };
    const auto tell = [&](const Step& s) {
        if (onPass) onPass(QString::fromUtf8(s.caption));
    };
    // Shown before the unit of work begins, so the caption is already up if taking the lock has to
    // wait. The loop tells it once more.
    tell(passes[0]);
    Module9::frame::atomically(db1, [&] {
        // Taken before the deletion because the passes read back what earlier passes wrote; rows
        // from a rebuild running elsewhere would mix in.
        db::lockTables(db1, QStringLiteral("kons_gesamt_info"));
        for (const Step& s : passes) {
            tell(s);
            // A pass runs its steps through its own Proc, so a failure may show only in the
            // outcome and not as an exception. Throwing here makes atomically undo the earlier
            // passes too, the deletion included.
            if (Proc::outcomeOf([&] { s.pass(db1); }) != Proc::Completed)
                throw HemoraError(err::InternalError, QStringLiteral("Konservenhistorie nicht neu aufgebaut: ") + QString::fromUtf8(s.caption));
        }
    });
}

}  // namespace hemora::stock

void frmKonsList::Command4_Click()
{
    Proc p("[frmKonsList] Private Sub Command4_Click()");
    p(1, [&] {
        Command4_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    // The report prints only a history that committed.
    p(2, [&] {
        // rebuild reports failure by raising, so step 2 completes only when all passes went
        // through.
        hemora::stock::rebuild(db_, [&](const QString& caption) {
            Command4_->setText(caption);
            // The rebuild runs on the GUI thread and keeps the event loop from painting; without
            // an immediate repaint the captions would not appear until the end.
            Command4_->repaint();
        });
    });
    // The button still carries the caption of the last pass told, so its own text is put back.
    p(10, [&] { Command4_->setText(QStringLiteral("KONSHIST")); });
    p.release(11, [&] { HMLOCREP_1::LONG_DEPOTREPORT_druck(); });
    p(12, [&] {
        Command4_->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}
