// The crossmatch work sheet with its DiaMed unit and patient labels.
#include "reports/HMLOCREP_1_unitdocs.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/TableLock.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "reports/UnitDocsCommon.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace HMLOCREP_1 {

using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;

namespace worksheet {

using namespace unitdoc;

struct Unit {
    QString knr, pnr, bart, aufnahme, bgr, abldat;
};

// The patient's ward as the sheet's claim read it, for the completion of the rows it wrote.
struct Ward {
    QString stat;
    bool found = false;
};

// The DiaMed label template, on printer set 5 or 4, opened anew for every label.
void printDiamed(const hemora::Released& r, const Pairs& pairs)
{
    Opened o = openTemplate(QStringLiteral("DIAMEDETIK.RPT"));
    reports::fillFormulas(*o.report, pairs);
    reports::PrinterSet printer = reports::printerSet(setting("DIAMED_ETIKDRUCKER") == 5 ? 5 : 4);
    report_out(r, QStringLiteral("DIAMEDETIK.RPT"), 1, 1, printer.name, printer.port, printer.driver, 0,
               static_cast<short>(setting("ANZAHL_DIAMED_ETIKETTEN")), o.report, o.app);
}

void unitLabel(const hemora::Released& r, const Unit& u)
{
    const QString empty;
    printDiamed(r, {{QStringLiteral("PATMACBC"), empty},
                 {QStringLiteral("DiaMedNr"), u.knr},
                 {QStringLiteral("PatName"), u.bart},
                 {QStringLiteral("PatVorname"), u.bgr},
                 {QStringLiteral("PatGebDat"), u.pnr},
                 {QStringLiteral("DiaMedNrBC"), QLatin1Char('*') + u.knr + QLatin1Char('*')},
                 {QStringLiteral("PatGeschl"), empty},
                 {QStringLiteral("PatStat"), empty},
                 {QStringLiteral("PatMAC"), empty}});
}

Pairs patientLabel(const Recordset& pat, const QString& pnr, const QString& aufnahme)
{
    const QString empty;
    return Pairs{{QStringLiteral("PATMACBC"), empty},
                 {QStringLiteral("DiaMedNr"), pnr + aufnahme},
                 {QStringLiteral("PatName"), hemora::vb::trim(must(pat, "name"))},
                 {QStringLiteral("PatVorname"), hemora::vb::trim(must(pat, "vorname"))},
                 {QStringLiteral("PatGebDat"), hemora::vb::trim(must(pat, "gebdat"))},
                 {QStringLiteral("DiaMedNrBC"), QLatin1Char('*') + pnr + aufnahme + QLatin1Char('*')},
                 {QStringLiteral("PatGeschl"), trimmed(pat, "geschlecht")},
                 {QStringLiteral("PatStat"), empty},
                 {QStringLiteral("PatMACBC"), empty},
                 // The unit label empties it too: no value of an earlier label stays on this one.
                 {QStringLiteral("PatMAC"), empty}};
}

// The ward of the patient's latest admission: the last active pat_stat row by admission. `found`
// tells whether the patient has such rows at all.
QString ward(Database& db, const QString& pnr, bool* found = nullptr)
{
    Recordset rs = db.query(QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {pnr});
    if (found) *found = !rs.isEOF();
    QString stat;
    for (; !rs.isEOF(); rs.MoveNext()) stat = trimmed(rs, "stat");
    return stat;
}

QString patientDayNumber(const QString& pnr, const QString& aufnahme, Database& db)
{
    QString number;
    if (settingText("KONSAL_AZ_TAGESNUMMER") == QLatin1String("NO"))
        Module7::get_patdat_tagesnummer(pnr, aufnahme, number, db);
    else
        Module7::get_patdat_tagesnummer4KONSAL_AZ_TAGESNUMMER(pnr, aufnahme, number, db);
    return number;
}

// The rows of this workstation's sheet; every completion is limited to them.
const QString kRows = QStringLiteral(" WHERE pnr = ? AND aktiv = -1 AND compname = ?");

// `ward`: as the claim read it; `onlyProduct`: every row of the patient on this sheet is of `bart`,
// so its product name goes with the patient's columns.
void completeRow(Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart,
                 const Ward& ward, bool onlyProduct, std::optional<Pairs>& patientLabelPairs)
{
    const QString ws = hemora::gWorkstation;
    const int labels = setting("DIAMED_KP_ETIKETTEN");
    // What goes on all of the patient's rows, gathered first and written in one statement (on the
    // server each is a round trip); a later value of a column replaces an earlier one.
    std::vector<std::pair<const char*, QVariant>> patientColumns;
    const auto put = [&](const char* column, const QVariant& value) {
        for (auto& c : patientColumns)
            if (qstrcmp(c.first, column) == 0) {
                c.second = value;
                return;
            }
        patientColumns.emplace_back(column, value);
    };
    // 1. Patient.
    Recordset pat = db.query(QStringLiteral("SELECT name, vorname, gdat, gebdat, geschlecht, bgr FROM patstamm "
                                            "WHERE pnr = ? AND aktiv = -1"),
                             {pnr});
    if (!pat.isEOF()) {
        // The label prints once the rows it is read with stand, in a release step of its own.
        if ((labels == 1 || labels == 2) && !patientLabelPairs) patientLabelPairs = patientLabel(pat, pnr, aufnahme);
        for (; !pat.isEOF(); pat.MoveNext()) {
            const QVariant sex = pat.field(QStringLiteral("geschlecht"));
            const QString name = must(pat, "name"), vorname = must(pat, "vorname"), gebdat = must(pat, "gdat"), bgr = must(pat, "bgr");
            put("name", name);
            put("vorname", vorname);
            put("gebdat", gebdat);
            put("patbgr", bgr);
            if (!sex.isNull()) put("geschlecht", sex.toString());
        }
    }
    // 2. Ward, 3. its account, 4. the product's name: the account and the name in one read (on the
    // server each statement is a round trip), told apart by `src`.
    const QString& stat = ward.stat;
    if (ward.found) put("station", stat);
    Recordset names = !stat.trimmed().isEmpty()
                          ? db.query(QStringLiteral("SELECT 0 AS src, konto, NULL AS bezeichnun FROM konten WHERE stat = ? AND aktiv = -1 "
                                                    "UNION ALL SELECT 1, NULL, bezeichnun FROM blutart WHERE blutart = ? AND aktiv = -1"),
                                     {stat, bart})
                          : db.query(QStringLiteral("SELECT 1 AS src, NULL AS konto, bezeichnun FROM blutart WHERE blutart = ? AND aktiv = -1"),
                                     {bart});
    std::optional<QString> konto, product;
    for (; !names.isEOF(); names.MoveNext()) {
        if (names.field(QStringLiteral("src")).toInt() == 0) konto = trimmed(names, "konto");
        else product = must(names, "bezeichnun");
    }
    if (konto) put("konto", *konto);
    if (product) {
        if (onlyProduct)
            put("bezeichnun", *product);
        else
            Module2::DBExecute(QStringLiteral("UPDATE k_az_tmp SET bezeichnun = ?") + kRows + QStringLiteral(" AND bart = ?"), db,
                               {*product, pnr, ws, bart});
    }
    // 5. Day number: one of its own per unit, or the patient's for all of the patient's rows.
    if (setting("KONSERVEN_TAGESNUMMER") == 1) {
        QString nr;
        Module7::get_new_lfdnr(nr, db);
        if (!nr.trimmed().isEmpty())
            Module2::DBExecute(QStringLiteral("UPDATE k_az_tmp SET tagesnumm = ?") + kRows + QStringLiteral(" AND knr = ?"), db,
                               {nr, pnr, ws, knr});
    } else {
        put("tagesnumm", patientDayNumber(pnr, aufnahme, db));
    }
    if (patientColumns.empty()) return;
    QStringList set;
    hemora::db::Params values;
    for (const auto& [column, value] : patientColumns) {
        set << QString::fromLatin1(column) + QStringLiteral(" = ?");
        values << value;
    }
    values << pnr << ws;
    Module2::DBExecute(QStringLiteral("UPDATE k_az_tmp SET ") + set.join(QStringLiteral(", ")) + kRows, db, values);
}

Pairs sheetPairs(Database& db, const QString& pnr, const QString& aufnahme, bool onePatient = true)
{
    Pairs pairs;  // a fresh list: no value of a label printed in this run reaches the sheet
    const int beiKprobe = onePatient ? setting("AK_SCRE_BEI_KPROBE") : 0;
    const bool aufAnforderung = onePatient && setting("AK_SCRE_AUF_ANFORDERUNG") == 1;
    if (beiKprobe == 1) {
        Recordset rs = db.query(QStringLiteral("SELECT wannein FROM ak_scree WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                {pnr, aufnahme});
        if (rs.isEOF())
            pairs.emplace_back(QStringLiteral("AK-Suchtest"), QStringLiteral("0"));
        else if (rs.isNull(QStringLiteral("wannein")))
            pairs.emplace_back(QStringLiteral("AK-Suchtest"), QStringLiteral("1"));
    }
    if (aufAnforderung) {
        Recordset rs = db.query(QStringLiteral("SELECT wannein, erg, aufnahme FROM ak_scree WHERE wannein IS NOT NULL "
                                               "AND aktiv = -1 AND pnr = ? ORDER BY aufnahme DESC"),
                                {pnr});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("wannein")) && !rs.isNull(QStringLiteral("erg")))
            pairs.emplace_back(QStringLiteral("ANTIKOERPERSUCHTEST"),
                               QStringLiteral("AK-Screening ") + hemora::vb::trim(rs.text(QStringLiteral("erg"))).toUpper() +
                                   QStringLiteral("   VOM: ") +
                                   Module8::ChangeDat2DDMMYYYY(rs.text(QStringLiteral("wannein")).left(10)) +
                                   QStringLiteral("   AUFNAHME: ") + must(rs, "aufnahme"));
        if (setting("BEFUND_LINDGAU") == 1) {
            QString text, second;
            hemora::service(hemora::lookupServices().AKStatus4Patient, "AKStatus4Patient")(pnr, text, second, QString(), 0, db);
            if (!text.trimmed().isEmpty())
                pairs.emplace_back(QStringLiteral("ANTIKOERPERBESTIMMUNG"), QStringLiteral("ANTIKÖRPER ") + hemora::vb::rtrim(text));
        } else {
            Recordset ak = db.query(QStringLiteral("SELECT wannein, befund, aufnahme FROM ak_befun WHERE wannein IS NOT NULL "
                                                   "AND befund IS NOT NULL AND aktiv = -1 AND pnr = ? ORDER BY aufnahme DESC"),
                                    {pnr});
            if (!ak.isEOF())
                pairs.emplace_back(QStringLiteral("ANTIKOERPERBESTIMMUNG"),
                                   QStringLiteral("ANTIKÖRPER ") + hemora::vb::trim(ak.text(QStringLiteral("befund"))) +
                                       QStringLiteral("   VOM: ") + ak.text(QStringLiteral("wannein")).left(10) +
                                       QStringLiteral("   AUFNAHME: ") + must(ak, "aufnahme"));
        }
    }
    const QDateTime now = hemora::clock::now();
    pairs.emplace_back(QStringLiteral("instname"), hemora::gInstName);
    pairs.emplace_back(QStringLiteral("abteilung"), hemora::gDeptName);
    pairs.emplace_back(QStringLiteral("info"), hemora::gWorkstation + QStringLiteral("  ") +
                                                   now.toString(QStringLiteral("yyyy.MM.ddHH:mm:ss")));
    if (onePatient && setting("PAT_LFD_AUF_KRANFORDERUNG") == 1) {
        const QString nr = patientDayNumber(pnr, aufnahme, db);
        if (!nr.trimmed().isEmpty()) pairs.emplace_back(QStringLiteral("tagesnummer_PAT"), nr);
    }
    // The shipped sheets list the rows of this workstation only.
    pairs.emplace_back(QStringLiteral("compname"), hemora::gWorkstation);
    return pairs;
}

}  // namespace worksheet

void kreuz_dru(Database& db1, const QString& sPnr)
{
    using namespace unitdoc;
    Proc p("[HMLOCREP_1] Sub kreuz_dru(db1 As Database)", {{"db1", hemora::objParam}});
    std::vector<worksheet::Unit> units;
    p(1, [&] {
        const QString pnr = hemora::vb::rtrim(sPnr);
        QString sql = QStringLiteral("SELECT knr, pnr, bart, aufnahme, bgr, abldat FROM blutban1 WHERE druck = 0 "
                                     "AND (stat = 'RES' OR stat = 'BER') AND aktiv = -1");
        hemora::db::Params params;
        if (!pnr.isEmpty()) {
            sql += QStringLiteral(" AND pnr = ?");
            params << pnr;
        }
        for (Recordset rs = db1.query(sql, params); !rs.isEOF(); rs.MoveNext()) {
            worksheet::Unit u{hemora::vb::trim(must(rs, "knr")),      hemora::vb::trim(must(rs, "pnr")),
                              hemora::vb::trim(must(rs, "bart")),     hemora::vb::trim(must(rs, "aufnahme")),
                              hemora::vb::trim(must(rs, "bgr")),      must(rs, "abldat")};
            // dd.mm.yyyy becomes yyyy.mm.dd; any other form is taken as it is.
            if (u.abldat.mid(2, 1) == QLatin1String("."))
                u.abldat = u.abldat.mid(6, 4) + QLatin1Char('.') + u.abldat.mid(3, 2) + QLatin1Char('.') + u.abldat.left(2);
            else
                u.abldat = hemora::vb::trim(u.abldat);
            units.push_back(u);
        }
    });
    if (units.empty()) return;
    // One sheet per patient: the antibody lines and day number in a sheet's header are its patient's,
    // so no patient's units ever print under another patient's antibodies.
    std::vector<std::vector<worksheet::Unit>> sheets;
    for (const worksheet::Unit& u : units) {
        auto it = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.front().pnr == u.pnr; });
        if (it == sheets.end()) sheets.push_back({u});
        else it->push_back(u);
    }
    const bool unitLabels = setting("DIAMED_KP_ETIKETTEN") == 1;
    for (const std::vector<worksheet::Unit>& sheetUnits : sheets) {
        // The units this sheet printed, as this workstation's rows of k_az_tmp name them.
        std::vector<std::pair<QString, QString>> printed;
        bool claimed = false;
        const Proc::Outcome sheetOutcome = Proc::outcomeOf([&] {
            // 2, 3: this workstation's rows replaced by the sheet's units in one unit of work, one
            // workstation at a time: a unit still unprinted that another workstation's sheet holds
            // (its rows open, aktiv -1, until that sheet ended) is on that sheet and not on this one.
            std::vector<worksheet::Unit> onSheet;
            // The rows the unit of work wrote for this workstation, with the ward each was written
            // with: the sheet is completed from them.
            std::vector<std::pair<worksheet::Unit, worksheet::Ward>> written;
            p(2, [&] {
                db1.transaction([&] {
                    onSheet.clear();
                    written.clear();
                    hemora::db::lockKey(db1, QStringLiteral("k_az_tmp"), {QStringLiteral("kreuz_dru")});
                    Module5::delete_tabelle(QStringLiteral("K_AZ_TMP"), db1);
                    for (const worksheet::Unit& u : sheetUnits) {
                        // Still unprinted, and on no other workstation's open sheet.
                        if (!db1.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE knr = ? AND bart = ? AND druck = 0 AND aktiv = -1 "
                                                       "AND (stat = 'RES' OR stat = 'BER') AND NOT EXISTS (SELECT 1 FROM k_az_tmp "
                                                       "WHERE knr = ? AND bart = ? AND compname <> ? AND aktiv = -1)"),
                                        {u.knr, u.bart, u.knr, u.bart, hemora::gWorkstation}))
                            continue;
                        p(3, [&] {
                            worksheet::Ward w;
                            w.stat = worksheet::ward(db1, u.pnr, &w.found);
                            Module5::write_to_k_az_tmp(u.knr, u.pnr, u.aufnahme, u.bart, w.stat, u.bgr, u.abldat, db1);
                            written.emplace_back(u, w);
                        });
                        onSheet.push_back(u);
                    }
                });
                claimed = !onSheet.empty();
            });
            if (onSheet.empty()) return;
            for (const worksheet::Unit& u : onSheet) {
                if (unitLabels) p.release(4, [&](const hemora::Released& r) { worksheet::unitLabel(r, u); });
                if (p.left()) return;
            }
            QString lastPnr, lastAufnahme;
            QStringList patients;
            std::optional<Pairs> patientLabelPairs;
            p(6, [&] {
                struct Row {
                    QString pnr, aufnahme, knr, bart;
                    worksheet::Ward ward;
                };
                // This workstation's rows are the ones its claim above replaced them by, in the order
                // written: read back, they would tell what the claim knows.
                std::vector<Row> rows;
                for (const auto& [u, w] : written) rows.push_back({u.pnr, u.aufnahme, u.knr, u.bart, w});
                const auto onlyProduct = [&](const Row& of) {
                    return std::all_of(rows.begin(), rows.end(), [&](const Row& r) { return r.pnr != of.pnr || r.bart == of.bart; });
                };
                printed.clear();
                for (const Row& r : rows) printed.emplace_back(r.knr, r.bart);
                // The sheet's rows completed in one unit of work: one commit for all of them, and
                // a read that fails leaves none half completed.
                db1.transaction([&] {
                    patients.clear();
                    patientLabelPairs.reset();
                    for (const Row& r : rows) {
                        lastPnr = r.pnr;
                        lastAufnahme = r.aufnahme;
                        if (!patients.contains(r.pnr)) patients << r.pnr;
                        worksheet::completeRow(db1, r.pnr, r.aufnahme, r.knr, r.bart, r.ward, onlyProduct(r), patientLabelPairs);
                    }
                });
            });
            p.release(12, [&](const hemora::Released& r) {
                if (patientLabelPairs) worksheet::printDiamed(r, *patientLabelPairs);
            });
            Opened sheet;
            QString form;
            p(7, [&] {
                if (setting("AK_SCRE_BEI_KPROBE") == 0)
                    form = QStringLiteral("krtestb.rpt");
                else
                    form = setting("AK_SCRE_AUF_ANFORDERUNG") == 1 ? QStringLiteral("krtestb2.rpt") : QStringLiteral("krtestb1.rpt");
                sheet = openTemplate(form);
            });
            p(8, [&] {
                // The patient lines only on a sheet that holds one patient.
                const Pairs pairs = patients.size() == 1 ? worksheet::sheetPairs(db1, lastPnr, lastAufnahme)
                                                         : worksheet::sheetPairs(db1, QString(), QString(), false);
                if (sheet.report) reports::fillFormulas(*sheet.report, pairs);
            });
            p(9, [&] {
                Module5::frame::appendLog(hemora::gLogKonserven,
                                          QStringLiteral("KONERVENANFORDERUNG_DRUCK ") + QStringLiteral(" ") +
                                              QString::number(Module5::frame::userCode()) + QStringLiteral(" ") +
                                              hemora::clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss")));
            });
            p.release(10, [&](const hemora::Released& r) {
                if (setting("KP_ANFORDERUNG_DRUCK") != 1 || setting("ALDRUCKKP_STOP") != 0 || !sheet.report) return;
                reports::PrinterSet printer = reports::printerSet(setting("ANFORDERUNGDRUCKER") == 2 ? 2 : 1);
                report_out(r, form, 1, 1, printer.name, printer.port, printer.driver, 1, 0, sheet.report, sheet.app);
            });
        });
        // This sheet's rows end with it: a sheet that failed gives its units back to the next one,
        // whichever workstation prints it.
        const auto closeRows = [&] {
            db1.execute(QStringLiteral("UPDATE k_az_tmp SET aktiv = 0 WHERE compname = ? AND aktiv = -1"), {hemora::gWorkstation});
        };
        if (p.left() || sheetOutcome != Proc::Completed) {
            if (claimed) {
                Proc back("[HMLOCREP_1] Sub kreuz_dru(db1 As Database)", {{"db1", hemora::objParam}});
                back(12, closeRows);
            }
            if (p.left()) return;
            continue;
        }
        if (!claimed) continue;
        // Marked printed only once its sheet completed, by the release step the sheet's units stand
        // on, and only the units on it that nobody marked meanwhile.
        bool closed = false;
        const Proc::Outcome marked = Proc::outcomeOf([&] {
            p.release(11, [&](const hemora::Released& r) {
                db1.transaction([&] {
                    for (const auto& [knr, bart] : printed) {
                        r.grant(db1, QStringLiteral("blutban1"), {knr, bart});
                        Module2::DBExecute(QStringLiteral("UPDATE blutban1 SET druck = -1 WHERE knr = ? AND bart = ? AND druck = 0 "
                                                          "AND aktiv = -1 AND (stat = 'RES' OR stat = 'BER')"),
                                           db1, {knr, bart});
                    }
                    closeRows();
                });
                closed = true;
            });
        });
        // A mark that did not stand (or a run no longer whole) leaves the units for the next sheet,
        // whichever workstation prints it.
        if (marked != Proc::Completed || !closed) {
            Proc back("[HMLOCREP_1] Sub kreuz_dru(db1 As Database)", {{"db1", hemora::objParam}});
            back(12, closeRows);
        }
        if (p.left()) return;
    }
}

}  // namespace HMLOCREP_1
