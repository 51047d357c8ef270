// "Weiter" on the result screen: the checks, per unit the result stored as a unit remark and the
// typing counted off, the reservation of marked units for crossmatch, the closing of the ordinary
// request, the prints, the service booking and the next marked patient.
#include "serology/frmAnaAK4Kons.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/UnitGate.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Requests.h"
#include "data/UnitExpiry.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_labels.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/HMLOCREP_1_unitdocs.h"

#include <QLabel>
#include <QPushButton>

using namespace hemora;

namespace {

const QString kAnCommitTitle = QStringLiteral("Blutprodukt Antigenbestimmung");

bool anTicked(const QString& cell)
{
    const QString t = vb::trim(cell);
    return t == QLatin1String("-1") || t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The row's entry: the result, a blank and the remark, or the remark alone.
QString anEntryOf(const QString& ak, const QString& anm)
{
    return vb::rtrim(ak).isEmpty() ? anm : ak + QLatin1Char(' ') + anm;
}

void anMust(const std::function<void()>& writer)
{
    if (Proc::outcomeOf(writer) != Proc::Completed)
        throw HemoraError(err::InternalError, QStringLiteral("Die Änderung wurde nicht gespeichert"));
}

}  // namespace

bool frmAnaAK4Kons::commitChecks(short& openCount)
{
    const QString pnr = Label1->text(), auf = Label4->text();
    openCount = 0;
    const db::Recordset rs =
        dbAna.query(QStringLiteral("SELECT k_rest FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, auf});
    for (const auto& r : rs.rows())
        if (!r.at(0).isNull()) openCount = static_cast<short>(r.at(0).toInt());
    short marked = 0;
    for (int row = 0; row < grAnaKons->rowCount(); ++row) {
        const QString ak = grAnaKons->cell(row, QStringLiteral("AK"));
        const bool kp = anTicked(grAnaKons->cell(row, QStringLiteral("KP")));
        if (vb::rtrim(anEntryOf(ak, grAnaKons->cell(row, QStringLiteral("ANM")))).size() > 254) {
            platform::MsgBox(QStringLiteral("Eintrag bei Ergebnis und Anmerkung zu lang (zusammen max. 254 Zeichen)"),
                             platform::vbCritical, kAnCommitTitle);
            return false;
        }
        if (kp && vb::rtrim(ak).isEmpty()) {
            platform::MsgBox(QStringLiteral("Ohne AK-Ergebnis kann die Konserve NICHT zur Kreuzprobe markiert werden"),
                             platform::vbCritical, kAnCommitTitle);
            return false;
        }
        if (kp && ++marked > openCount) {
            platform::MsgBox(QStringLiteral("Sie haben mehr Konserven zur KP zugewiesen als offene Konserven sind\r\nOffene Konserven: ") +
                                 QString::number(openCount),
                             platform::vbCritical, QStringLiteral("Blutprodukte Antigenbestimmung"));
            return false;
        }
    }
    return true;
}

void frmAnaAK4Kons::closeOrdinaryRequest(const QString& pnr, const QString& auf)
{
    // A typing request that is done cuts down the ordinary request of its own product only, written
    // relative to that row as it stands; the typing rows are read under lock.
    const db::Recordset typing = dbAna.query(
        QStringLiteral("SELECT k_rest, BART FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -2") + dbAna.forUpdate(), {pnr, auf});
    for (const auto& t : typing.rows()) {
        if (t.at(0).isNull() || t.at(0).toInt() != 0) continue;
        requests::grantOwnRow(dbAna, pnr, auf, vb::trim(t.at(1).toString()));
        dbAna.execute(QStringLiteral("UPDATE patkr_a SET kanz = kanz - k_rest, k_rest = 0 WHERE pnr = ? AND aufnahme = ? AND "
                                     "RTRIM(BART) = ? AND aktiv = -1 AND kanz IS NOT NULL AND k_rest IS NOT NULL"),
                      {pnr, auf, vb::trim(t.at(1).toString())});
    }
}

void frmAnaAK4Kons::printUnit(const QString& templ, const QString& reportName, int printer, short otherConnect,
                              const QList<std::pair<QString, QString>>& formulas, const QString& selectionWorkstation)
{
    Proc p("[frmAnaAK4Kons] Private Sub print_report(Form As String)", {{"Form", reportName}});
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    p(1, [&] {
        app = std::make_shared<reports::Application>();
        report = app->OpenReport(reports::templatePath(templ), 1);
    });
    p(2, [&] {
        if (!report) return;
        std::vector<std::pair<QString, QString>> pairs(formulas.begin(), formulas.end());
        // The total paper selects this workstation's rows through a bound value of its query.
        if (!selectionWorkstation.isNull()) pairs.emplace_back(QStringLiteral("COMPNAME"), selectionWorkstation);
        reports::fillFormulas(*report, pairs);
    });
    p.release(3, [&](const hemora::Released& r) {
        if (!report) return;
        reports::PrinterSet ps = reports::printerSet(printer);
        HMLOCREP_1::report_out(r, reportName, 1, 1, ps.name, ps.port, ps.driver, otherConnect, 0, report, app);
    });
}

bool frmAnaAK4Kons::commitRow(int row, long& typed, QList<std::pair<QString, QString>>& formulas)
{
    Proc p("[frmAnaAK4Kons] Private Sub CWeiter_Click()");
    const QString pnr = Label1->text();
    QString auf = Label4->text();  // the unit's own admission once its typing row is read
    auto cell = [&](const char* key) { return grAnaKons->cell(row, QString::fromLatin1(key)); };
    const QString knr = vb::rtrim(cell("KNR")), bart = vb::rtrim(cell("BART")), ak = vb::rtrim(cell("AK"));
    const QString konsbgr = vb::rtrim(cell("KONSBGR")), abldat = vb::rtrim(cell("ABLDAT"));
    const QString entry = vb::rtrim(anEntryOf(cell("AK"), cell("ANM")));
    const bool kp = anTicked(cell("KP"));
    const QString flag = flagColumn();
    bool stored = false, reserved = false, notFree = false, meanwhile = false;
    QString expiredOn;  // the expiry day of a unit that may no longer be reserved
    QString groupRefusal;  // the gate's, for a unit her stored group forbids

    // The row's result, typing state, counters, reservation and the ordinary request's closing are
    // one unit of work; the prints follow once it stands.
    p(1, [&] {
        bool s = false, r = false, n = false, m = false;
        QString e, g;
        dbAna.transaction([&] {
            s = r = n = m = false;
            e.clear();
            g.clear();
            // The grid lists waiting units of every admission: the unit's own typing row, read under
            // lock, gives the admission its counts, reservation and closing belong to; a unit typed
            // or deleted on another workstation meanwhile is named and nothing is written for it.
            const db::Recordset waiting = dbAna.query(
                QStringLiteral("SELECT Aufnahme FROM ak4kons WHERE aktiv = -1 AND pnr = ? AND knr = ? AND bart = ? AND stat = 'ANA' AND %1 = -1")
                        .arg(flag) +
                    dbAna.forUpdate(),
                {pnr, knr, bart});
            if (waiting.isEOF()) {
                m = true;
                return;
            }
            auf = vb::trim(waiting.text(QStringLiteral("Aufnahme")));
            if (auf.isEmpty()) auf = Label4->text();
            if (!entry.isEmpty()) {
                QString intb1old;
                const db::Recordset rs = dbAna.query(
                    QStringLiteral("SELECT INTB1OLD FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
                for (const auto& r : rs.rows()) intb1old = vb::trim(r.at(0).toString());
                if (!intb1old.isEmpty() &&
                    dbAna.execute(QStringLiteral("UPDATE ak4kons SET %1 = 0, stat = 'ERG' WHERE aktiv = -1 AND pnr = ? AND knr = ? AND bart = ? "
                                                 "AND stat = 'ANA' AND %1 = -1")
                                      .arg(flag),
                                  {pnr, knr, bart}) > 0) {
                    anMust([&] { Module5::write_to_kons_anmerkung(entry, intb1old, dbAna); });
                    dbAna.execute(QStringLiteral("UPDATE patkr_a SET k_rest = k_rest - 1 WHERE aktiv = -2 AND pnr = ? AND aufnahme = ? "
                                                 "AND RTRIM(BART) = ?"),
                                  {pnr, auf, bart});
                    if (settings::integer("AK4KONSGESAMTBEF") == 1)
                        dbAna.execute(QStringLiteral("INSERT INTO AK4KONSGESPRINT (Compname, KNR, BART, ERGEBNIS) VALUES (?, ?, ?, ?)"),
                                      {gWorkstation, knr, bart, ak});
                    s = true;
                }
            }
            if (kp) {
                // Through the issue gate, on the unit's stock row under lock: a unit reserved for
                // someone else meanwhile is not taken, nor one whose expiry day has passed, nor one
                // her stored group (as it stands now) forbids.
                const unitgate::Decision gate = unitgate::decide(dbAna, {knr, bart, pnr, auf, unitgate::Road::Reservation});
                if (gate.cause == unitgate::Cause::Status) {
                    n = true;
                } else if (gate.cause == unitgate::Cause::Expired) {
                    const db::Recordset unit =
                        dbAna.query(QStringLiteral("SELECT abldat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
                    const QString stockExpiry = unit.isEOF() || unit.isNull(QStringLiteral("abldat")) ? QString() : vb::trim(unit.text(QStringLiteral("abldat")));
                    const QDate day = unitExpiryDate(stockExpiry);
                    e = day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : stockExpiry;
                } else if (!gate) {
                    g = gate.text;
                } else {
                    QString res = QStringLiteral("RES");
                    anMust([&] { Module5::write_to_konszu(pnr, auf, bart, knr, res, abldat, konsbgr, bart, dbAna); });
                    dbAna.execute(QStringLiteral("UPDATE konszu SET %1 = 0 WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1")
                                      .arg(flag),
                                  {knr, bart, pnr, auf});
                    anMust([&] { DB_UPDATE::update_blutban1(0, QStringLiteral("RES"), knr, bart, pnr, auf, dbAna); });
                    // update_patkr_a_fromak4kons: the ordinary request the reservation serves has one
                    // unit less to provide, counted on the row as it stands; with none left open it
                    // grows by the unit, as the assignment does.
                    requests::count(dbAna, requests::served(dbAna, knr, bart, pnr, auf), requests::Change::Assigned);
                    r = true;
                }
            }
            if (s || r) closeOrdinaryRequest(pnr, auf);
        });
        stored = s, reserved = r, notFree = n, expiredOn = e, meanwhile = m, groupRefusal = g;
    });
    if (p.left()) return false;
    if (stored) {
        ++typed;
        const bool label = settings::integer("AK4KONSEINZELBEFETIK") == 1, paper = settings::integer("AK4KONSEINZELBEFPAPIER") == 1;
        if (label || paper)
            formulas = {{QStringLiteral("KNR"), vb::trim(knr)}, {QStringLiteral("BART"), vb::trim(bart)}, {QStringLiteral("ERGEBNIS"), vb::trim(ak)}};
        p(2, [&] {
            if (label) printUnit(QStringLiteral("AK4KONSEETIK.RPT"), QStringLiteral("AK4KONSEETIK.rpt"), 4, 0, formulas);
        });
        p(3, [&] {
            if (paper) printUnit(QStringLiteral("AK4KONSEPAPIER.RPT"), QStringLiteral("AK4KONSEPAPIER.rpt"), 1, 0, formulas);
        });
    }
    p(4, [&] {
        if (meanwhile)
            platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz bestimmt "
                                                                          "oder gelöscht; nichts wurde gespeichert."),
                             platform::vbExclamation, QStringLiteral("Blutprodukte Antigenbestimmung"));
        if (notFree)
            platform::MsgBox(QStringLiteral("Diese Konserve ") + bart + QStringLiteral("KNR = ") + knr + QStringLiteral(" ist nicht mehr frei"),
                             platform::vbCritical, QStringLiteral("Blutprodukte Antigenbestimmung"));
        if (!expiredOn.isEmpty())
            platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QStringLiteral(" ist am ") + expiredOn +
                                 QStringLiteral(" abgelaufen und wurde nicht zugewiesen."),
                             platform::vbCritical, QStringLiteral("Blutprodukte Antigenbestimmung"));
        if (!groupRefusal.isEmpty()) platform::MsgBox(groupRefusal, platform::vbCritical, QStringLiteral("Blutprodukte Antigenbestimmung"));
    });
    if (!reserved) return !p.left();
    p(5, [&] {
        if (settings::integer("KEINE_ETIK_BEI_KONSERVEN") == 1) return;
        QString tagesnummer, station;
        Module7::get_Patdat_TagesnummerOrtho(pnr, auf, tagesnummer, dbAna);
        const QString az = Module7::GetAZ(pnr, auf, dbAna);
        Module7::get_aktual_station(pnr, auf, station, dbAna);
        const short anzahl = static_cast<short>(settings::integer("ANZAHL_TAGESETIKETTEN"));
        if (anzahl > 0 && settings::integer("BEFUND_LINDGAU") != 1)
            HMLOCREP_1::tagesnummer_etikette(tagesnummer, pnr, auf, az, station, Label2->text(), Label3->text(), Label5->text(),
                                             Label6->text(), anzahl);
    });
    p(6, [&] {
        std::vector<OrthoPatient> patients{{vb::rtrim(pnr), knr, vb::rtrim(auf)}};
        std::vector<OrthoTest> tests(1);
        const db::Recordset rs =
            dbAna.query(QStringLiteral("SELECT KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        if (!rs.isEOF() && rs.field(0).toInt() == -1) {
            tests[0].pnr = vb::rtrim(pnr);
            tests[0].text2 = settings::integer("ASTM_BART4KNR") == 1 ? knr + bart : knr;
            tests[0].flags[8] = -1;
        }
        if (settings::integer("ORTHO_AUTOVIEW") == 1 && settings::integer("BEFUND_LINDGAU") != 1 &&
            settings::text(QStringLiteral("ASTMGERAET")) != QLatin1String("DATAVUE"))
            service(lookupServices().Ortho_Export, "Ortho_Export")(patients, tests, dbAna);
    });
    return !p.left();
}

void frmAnaAK4Kons::CWeiter_Click()
{
    Proc p("[frmAnaAK4Kons] Private Sub CWeiter_Click()");
    const QString pnr = Label1->text(), auf = Label4->text();
    bool passed = false;
    short openCount = 0;
    p(1, [&] { passed = commitChecks(openCount); });
    if (!passed) return;
    p(4, [&] { dbAna.execute(QStringLiteral("DELETE FROM AK4KONSGESPRINT WHERE Compname = ?"), {gWorkstation}); });
    long typed = 0;
    QList<std::pair<QString, QString>> formulas;
    p(5, [&] { CWeiter->setEnabled(false); });
    bool left = false;
    p(6, [&] {
        for (int row = 0; row < grAnaKons->rowCount() && !left; ++row) left = !commitRow(row, typed, formulas);
    });
    // Leaving a row leaves the commit: what was stored stays, "Weiter" stays disabled.
    if (left) return;
    p(10, [&] {
        if (settings::integer("AK4KONSGESAMTBEF") == 1)
            printUnit(QStringLiteral("AK4KONSGPAPIER.rpt"), QStringLiteral("AK4KONSGPAPIER.rpt"), 1, 1, formulas, gWorkstation);
    });
    p(11, [&] { HMLOCREP_1::kreuz_dru(dbAna, pnr); });
    p(12, [&] {
        if (typed > 0 && Module5::services().Write_Leistung) Module5::services().Write_Leistung(pnr, auf, QStringLiteral("AGNWK"), typed, dbAna);
    });
    p(13, [&] {
        if (SSDataGrid1->selectedCount() == iPatIndex + 1) {
            CAbbrechen_Click();
        } else {
            ++iPatIndex;
            SSDataGrid1->setCurrentRow(SSDataGrid1->rowOf(SSDataGrid1->selectedBookmark(iPatIndex)));
            FillPat();
        }
    });
    p(14, [&] { Module2::ResetHourglass(this); });
    p(15, [&] {
        CWeiter->setEnabled(true);
        CAbbrechen->setEnabled(true);
    });
}
