// Reserving and releasing units on the assignment page: the assign button with its checks, the
// findings-text page, the booking of the selected units, the release, the unit count and the
// scanned unit number.
#include "units/frmKonsZuweis.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/BloodGroupCheck.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "data/UnitExpiry.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace hemora;

// Books stock units for the opened request and takes them back, keeping three tables in step: the
// stock row, the assignment row and the request's counts. Command4_Click checks the selection and
// either goes straight to zuweisung_start or first shows the findings page, from which
// Command1_Click goes on to it; Command5_Click is the way back. Both directions read the data
// again inside one unit of work, stock rows before the counts, because the grids may be out of
// date. bKrTest carries the crossmatch decision between the handlers: -1 leaves units reserved, 0
// makes them ready and leads on to the completion. A scanned number joins the same path as a click
// in the grid.
db::Recordset frmKonsZuweis::lockedCounts()
{
    return db1.query(QStringLiteral("SELECT Kanz, K_rest FROM Patkr_a WHERE pnr = ? AND aufnahme = ? AND BART = ? AND aktiv = -1") +
                         db1.forUpdate(),
                     {sPnr, sAufnahme, vb::trim(sBart)});
}

// An empty result differs from 0: 0 says the product needs no crossmatch, empty says the active
// master has no such product, so the caller can keep the value it already has. A KR_TEST that is
// null reads as 0.
std::optional<short> frmKonsZuweis::productKrTest(const QString& bart)
{
    const db::Recordset rs = db1.query(QStringLiteral("SELECT KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"), {vb::trim(bart)});
    if (rs.isEOF()) return std::nullopt;
    return static_cast<short>(rs.field(QStringLiteral("KR_TEST")).toInt());
}

// Three cases, not two: ticked gives 0/0, unticked but shown gives -1/1, and unticked and hidden
// changes nothing. The last one lets a value taken from the product master survive. isHidden()
// asks about the box itself, so the result is the same while the findings page covers its frame.
void frmKonsZuweis::fkFromBox()
{
    if (chkFK->isChecked()) {
        bKrTest = 0;
        iFK = 0;
    } else if (!chkFK->isHidden()) {
        bKrTest = -1;
        iFK = 1;
    }
}

// Works in three stages: copy the selection from the grid, check and write everything in one unit
// of work, then report and refill the lists. The lists filled inside the unit of work (gone,
// expired, refused) carry its result out to the messages. Expects a selection in SSDBGrid3 and an
// opened request; called from Command4_Click, or from Command1_Click after the findings page.
void frmKonsZuweis::zuweisung_start()
{
    Proc p("[frmKonsZuweis] Public Sub zuweisung_start(db1 As Database)", {{"db1", objParam}});
    struct Unit {
        QString knr, bart, bgr, abldat;
    };
    // `selected` holds what the user ticked, with group and expiry still empty; `units` holds what
    // passed the checks, with both filled from the stock row.
    std::vector<Unit> selected, units;
    QStringList gone;     // units another workstation took since the list was read
    QStringList expired;  // units whose expiry day passed since the list was read
    QStringList refused;  // the issue gate's refusals, said after the unit of work
    p(1, [&] {
        for (const Bookmark b : SSDBGrid3->selectedBookmarks())
            selected.push_back({vb::trim(SSDBGrid3->cell(b, QStringLiteral("KNR"))), vb::trim(SSDBGrid3->cell(b, QStringLiteral("BART"))), {}, {}});
    });
    // Must come before the unit of work: bKrTest decides there between reserving the units and
    // making them ready.
    p(3, [&] { fkFromBox(); });
    // The stock rows, the request's counts and the assignment rows stand or fall together; a unit
    // or count changed on another workstation since the list was read is read again under lock.
    QString kRestShown;
    QString groupNow;  // the patient's group as it stands, when it is no longer the one the units were chosen for
    p(2, [&] {
        Module9::frame::atomically(db1, [&] {
            // Everything the body reports is emptied first, so a body run again would not name a
            // unit twice or show a count from an earlier attempt.
            units.clear();
            gone.clear();
            expired.clear();
            refused.clear();
            kRestShown.clear();
            groupNow.clear();
            // The units were chosen for the group shown: a group corrected meanwhile assigns nothing.
            const QString stored = vb::trim(bloodgroup::storedGroup(db1, sPnr));
            // Returning here ends the unit of work before any write. Both sides are trimmed, so
            // padding alone does not count as a changed group.
            if (stored != vb::trim(sPatBgr)) {
                // A non-empty groupNow is the signal for the message and the early return further
                // down, so a group that was removed needs the placeholder text; an empty string
                // would look like an unchanged group.
                groupNow = stored.isEmpty() ? QStringLiteral("(keine)") : stored;
                return;
            }
            const bool several = settings::integer("MEHRFACHKREUZEN") == 1;
            // Only units that still have their stock row are booked, and only those lower the counts;
            // one irradiated, deleted or moved out on another workstation meanwhile is named as gone,
            // so the user never takes it for assigned.
            for (const Unit& s : selected) {
                // The row is read with the lock clause before it is judged, so the status checked
                // here is still the status when the unit is booked below.
                const db::Recordset rs = db1.query(
                    QStringLiteral("SELECT BGR, abldat, stat, NPNR FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") +
                        db1.forUpdate(),
                    {s.knr, s.bart});
                if (rs.isEOF()) {
                    gone << s.knr;
                    continue;
                }
                // Only a unit the list could show: free, or with several crossmatches also reserved or
                // prepared for another patient; never one issued meanwhile or found incompatible here.
                const QString stat = rs.isNull(QStringLiteral("stat")) ? QString() : vb::trim(rs.text(QStringLiteral("stat")));
                // With MEHRFACHKREUZEN at 1 a stock row in RES, BER or BEE may be booked again;
                // otherwise just an empty status passes. A unit in RES is therefore accepted in
                // the first case and named as gone in the second.
                const bool open = stat.isEmpty() || (several && (stat == QLatin1String("RES") || stat == QLatin1String("BER") ||
                                                                  stat == QLatin1String("BEE")));
                // NPNR holding this patient's number bars the unit for this patient alone; another
                // patient's number there does not stop the booking.
                const bool incompatible = !rs.isNull(QStringLiteral("NPNR")) && vb::trim(rs.text(QStringLiteral("NPNR"))) == vb::trim(sPnr);
                if (!open || incompatible) {
                    gone << s.knr;
                    continue;
                }
                const QString abldat = rs.isNull(QStringLiteral("abldat")) ? QString() : vb::trim(rs.text(QStringLiteral("abldat")));
                if (unitExpired(abldat, clock::today())) {
                    const QDate day = unitExpiryDate(abldat);
                    // An expiry text that gives no valid date is shown as stored, so the message
                    // never has a blank in place of the day.
                    expired << QStringLiteral("Die Konserve %1 ist am %2 abgelaufen und wurde nicht zugewiesen.")
                                   .arg(s.knr, day.isValid() ? day.toString(QStringLiteral("dd.MM.yyyy")) : abldat);
                    continue;
                }
                // Number and product come from the selection, group and expiry from the locked
                // row, so the assignment row gets the values in stock now and not those the grid
                // displayed.
                Unit u = s;
                u.bgr = rs.isNull(QStringLiteral("BGR")) ? QString() : vb::trim(rs.text(QStringLiteral("BGR")));
                u.abldat = vb::trim(rs.text(QStringLiteral("abldat")));
                units.push_back(u);
            }
            // The status is the admission's, the same for every unit.
            QString station, ext, auf = vb::trim(Label7->text());
            Module7::get_station(vb::trim(Label6->text()), auf, station, db1);
            Module7::get_station_extern(station, ext, db1);
            // One decision sets both values: bKrTest at -1 gives druck 0 with RES, anything else
            // gives druck -1 with BER, or with BEE when get_station_extern delivered a text for
            // the station.
            const short druck = bKrTest == -1 ? short(0) : short(-1);
            const QString status = bKrTest == -1 ? QStringLiteral("RES") : ext.isEmpty() ? QStringLiteral("BER") : QStringLiteral("BEE");
            // Ready at once (a product without crossmatch) only through the gate, asked for every
            // unit before anything is written: a unit it refuses is named and left as it is.
            std::vector<std::optional<unitgate::Permit>> permits;
            // `permits` and `granted` grow together, one entry each per accepted unit, because the
            // writing loop pairs them by index. A reserved unit gets an empty permit to hold its
            // place; a refused unit must add to neither, or every later unit would be written with
            // its neighbour's permit.
            std::vector<Unit> granted;
            for (const Unit& u : units) {
                if (status == QLatin1String("RES")) {
                    permits.emplace_back();
                    granted.push_back(u);
                    continue;
                }
                unitgate::Decision gate = unitgate::decide(db1, {u.knr, u.bart, sPnr, sAufnahme, unitgate::Road::Assignment});
                if (!gate) {
                    refused << gate.text;
                    continue;
                }
                permits.push_back(std::move(gate.permit));
                granted.push_back(u);
            }
            // From here on `units` contains the accepted ones alone, so the number taken off the
            // counts equals the number of rows written.
            units = std::move(granted);
            const int n = static_cast<int>(units.size());
            // With nothing to book the counts stay untouched, and kRestShown stays empty, which
            // leaves the label as it is.
            if (n == 0) return;
            const db::Recordset rs = lockedCounts();
            if (!rs.isEOF()) {
                const int r = rs.field(QStringLiteral("K_rest")).toInt();
                const int kanzRow = rs.field(QStringLiteral("Kanz")).toInt();
                int kanz = kanzRow, kRest = 0;
                // K_rest never goes below zero; units beyond it raise the requested number
                // instead. With Kanz 3 and K_rest 2, two units give 3 and 0, while three units
                // give Kanz 3 + (3 - 2) = 4 and K_rest 0.
                if (r - n >= 0) {
                    kRest = r - n;
                } else {
                    kanz = kanzRow + (n - r);
                }
                kRestShown = QString::number(kRest);
                DB_UPDATE::update_patkr_a(static_cast<short>(kanz), static_cast<short>(kRest), sPnr, sAufnahme, sBart, db1);
            }
            for (size_t i = 0; i < units.size(); ++i) {
                const Unit& u = units[i];
                QString stat = status;  // the writer may change its copy
                // Null for a unit that is merely reserved; otherwise the gate's permit, handed to
                // both writers so stock row and assignment row rest on the same decision.
                const unitgate::Permit* permit = permits[i] ? &*permits[i] : nullptr;
                DB_UPDATE::update_blutban1(druck, stat, u.knr, u.bart, sPnr, sAufnahme, db1, permit);
                // Takes both products: u.bart is the unit's own, sBart the requested one, and they
                // can differ when an equivalent product was chosen.
                Module5::write_to_konszu(sPnr, sAufnahme, u.bart, u.knr, stat, u.abldat, u.bgr, sBart, db1, permit);
            }
        });
    });
    if (!kRestShown.isEmpty()) Label9->setText(kRestShown);
    // The units were picked for a group that no longer holds, so the request list is read again
    // and the method ends here, without going on to the completion.
    if (!groupNow.isEmpty()) {
        p(4, [&] {
            platform::MsgBox(QStringLiteral("Die Blutgruppe des Patienten ") + vb::trim(sPnr) +
                                 QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz geändert (jetzt ") + groupNow +
                                 QStringLiteral("), es wird keine Konserve zugewiesen.\r\nDie Liste wird neu gelesen."),
                             platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
            ssdbgrid1_fill();
            Module2::ResetHourglass(this);
        });
        return;
    }
    // The messages wait until the unit of work is over, so no stock row stays locked while a box
    // is open on the screen.
    p(4, [&] {
        if (!gone.isEmpty())
            platform::MsgBox(QStringLiteral("Die Konserve ") + gone.join(QStringLiteral(", ")) +
                                 QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz vergeben und nicht zugewiesen."),
                             platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
        if (!expired.isEmpty())
            platform::MsgBox(expired.join(QStringLiteral("\r\n")), platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
        if (!refused.isEmpty())
            platform::MsgBox(refused.join(QStringLiteral("\r\n")), platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
    });
    p(5, [&] { SSDBGrid3->clearSelection(); });
    p(6, [&] {
        // Both grids are refilled, since a booked unit moves from the offered units to the
        // assigned ones.
        ssdbgrid2_fill();
        Fill_Grid_Konserven();
    });
    p(7, [&] { enableMinus(); });
    p(8, [&] { Module2::ResetHourglass(this); });
    // bManuellWeiter stands at 0 while a completion started from here runs and goes back to -1 at
    // the end of the method.
    p(9, [&] {
        Command4->setEnabled(false);
        Command3->setEnabled(true);
        Command5->setEnabled(false);
        bManuellWeiter = 0;
    });
    p(10, [&] { fkFromBox(); });
    // With no crossmatch to wait for, the completion follows at once as the last step. With
    // bKrTest at -1 the units stay reserved and the user goes on later with Command3, enabled
    // above.
    if (bKrTest == 0) completeAfter(p, 11);
    bManuellWeiter = -1;
}

// The questions come in a fixed order before anything is written: the daily run, an unusable
// patient group, then Kell for women under 50. A No to any of them leaves the stock as it was.
// After them the crossmatch need is settled, and the assignment starts here or on the findings
// page.
void frmKonsZuweis::Command4_Click()
{
    Proc p("[frmKonsZuweis] Private Sub Command4_Click()");
    bool refused = false;
    p(1, [&] {
        // Any setting other than 1 skips the check altogether, and BEFUND_LINDGAU then has no
        // effect.
        if (settings::integer("DAYLY_CHECK") != 1) return;
        const bool ran = settings::integer("BEFUND_LINDGAU") == 1 ? mod_tools::bCheckDaylyRun4Today(db1)
                                                                   : mod_tools::bCheckDaylyRun4Today2(db1);
        if (ran) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Für heute wurde das Programm DAYLY noch nicht gestartet\r\n"
                                        "Konserven können deswegen nicht zugewiesen werden !!"),
                         platform::vbCritical, QStringLiteral("Konservenzuweisung"));
    });
    // The screen closes after the step has ended, and the method must return directly, as nothing
    // below makes sense on a closed screen.
    if (refused) {
        closeScreen();
        return;
    }
    if (p.left()) return;
    p(2, [&] {
        Module2::SetHourglass(this);
        // Both buttons go off before the first question, so neither can be pressed while this run
        // is under way. Selecting units anew switches Command4 on again through ssdbgrid3_Click.
        Command4->setEnabled(false);
        Command3->setEnabled(false);
    });
    bool no = false;
    p(3, [&] {
        // The patient's group could not be evaluated, so the list was searched without a blood-group
        // condition: assigning from it is the user's explicit decision.
        if (!TxtAlarm->isHidden() && !vb::trim(TxtAlarm->text()).isEmpty() &&
            platform::MsgBox(QStringLiteral("Die Blutgruppe des Patienten \"") + vb::trim(sPatBgr) +
                                 QStringLiteral("\" ist nicht verwendbar: die Konserven wurden ohne Blutgruppenbedingung gesucht.\r\n"
                                                "Wollen Sie die Konserven trotzdem zuweisen?"),
                             platform::vbYesNo + platform::vbDefaultButton2 + platform::vbCritical,
                             QStringLiteral("Konservenzuweisung")) != platform::vbYes) {
            no = true;
            return;
        }
        // Only -1 marks the group concerned; for everyone else the loop over the units is skipped.
        if (bFrauUnter50 != -1) return;
        for (const Bookmark b : SSDBGrid3->selectedBookmarks()) {
            const QString bgr = vb::trim(SSDBGrid3->cell(b, QStringLiteral("BGR")));
            // A trailing plus counts as Kell positive only in a text longer than three characters,
            // as a short one ends in the Rhesus sign: "A+" and "AB+" pass without a question,
            // "AB+K+" is asked about.
            if (bgr.size() <= 3 || !bgr.endsWith(QLatin1Char('+'))) continue;
            const QString knr = SSDBGrid3->cell(b, QStringLiteral("KNR"));
            if (platform::MsgBox(QStringLiteral("Sie wollen einer Frau unter 50 Jahren eine Kell positive Konserve zuweisen. \r\n"
                                                "(Blutgruppe Konserve: ") +
                                     bgr + QStringLiteral(", Konservennummer: ") + knr + QStringLiteral(") \r\nIst das Richtig?"),
                                 platform::vbYesNo + platform::vbDefaultButton2 + platform::vbCritical,
                                 QStringLiteral("Kell bei FRAUEN!")) != platform::vbYes) {
                // One No stops the whole selection, not just the unit in question, so the user has
                // to choose again.
                no = true;
                return;
            }
        }
    });
    if (no || p.left()) {
        Module2::ResetHourglass(this);
        return;
    }
    p(4, [&] {
        // Hiding the unticked box makes fkFromBox leave bKrTest alone. Without this the product's
        // value read in the next step would be overwritten with -1 when zuweisung_start calls it.
        if (!chkFK->isChecked()) chkFK->hide();
    });
    p(5, [&] {
        const QList<Bookmark> sel = SSDBGrid3->selectedBookmarks();
        if (sel.isEmpty()) return;
        // The first selected unit's product decides for the whole selection. A product missing
        // from the active master keeps the former bKrTest, and a ticked box sets it back to 0 in
        // zuweisung_start.
        if (const auto krTest = productKrTest(SSDBGrid3->cell(sel.first(), QStringLiteral("BART")))) bKrTest = *krTest;
    });
    bool page3 = false;
    p(6, [&] {
        // The findings page appears only for units that will be ready without a crossmatch, and
        // only if ANM_BEI_KONSERVENZUWEISUNG is 1.
        if (!((chkFK->isChecked() || bKrTest == 0) && settings::integer("ANM_BEI_KONSERVENZUWEISUNG") == 1)) return;
        page3 = true;
        // The settings are numbered from 1 and the labels from 0, so KR_BEFUND_TEXT_1 fills
        // LBeftext[0]. The texts must be in place before showFindingLines, which hides boxes whose
        // lines are empty.
        for (int k = 0; k < 6; ++k) LBeftext[k]->setText(settings::text(QStringLiteral("KR_BEFUND_TEXT_%1").arg(k + 1)));
        showFindingLines();
        Frame2->hide();
        Picture12->show();
        Picture12->raise();
        Module2::ResetHourglass(this);
    });
    // Nothing has been booked yet; the selection stays in the grid, and Command1_Click carries on
    // from it.
    if (page3) return;
    p(7, [&] { zuweisung_start(); });
}

// Leaves the findings page: stores the ticked remarks and the free text for the first selected
// unit, then books the whole selection. Number and product are copied beforehand because
// zuweisung_start clears the selection.
void frmKonsZuweis::Command1_Click()
{
    Proc p("[frmKonsZuweis] Private Sub Command1_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    QString knr, bart;
    p(2, [&] {
        const QList<Bookmark> sel = SSDBGrid3->selectedBookmarks();
        if (sel.isEmpty()) return;
        knr = vb::trim(SSDBGrid3->cell(sel.first(), QStringLiteral("KNR")));
        bart = vb::trim(SSDBGrid3->cell(sel.first(), QStringLiteral("BART")));
    });
    // Each box stands for two neighbouring label lines joined by a blank, so the three calls pass
    // 0, 2 and 4 and together cover all six lines. Without a selected unit nothing is stored.
    auto remark = [&](QCheckBox* box, int line) {
        if (!box->isChecked() || knr.isEmpty()) return;
        Module5::write_to_kt_bef_a(sPnr, sAufnahme, knr, bart,
                                   vb::trim(LBeftext[line]->text()) + QLatin1Char(' ') + vb::trim(LBeftext[line + 1]->text()),
                                   QString(), db1);
    };
    p(3, [&] { remark(Check11, 0); });
    p(4, [&] { remark(Check10, 2); });
    p(5, [&] { remark(Check9, 4); });
    p(6, [&] {
        const QString free = vb::trim(Text1->toPlainText());
        // A free text of a single character is treated like an empty one and not stored.
        if (free.size() <= 1 || knr.isEmpty()) return;
        Module5::write_to_kt_bef_a(sPnr, sAufnahme, knr, bart, free, QString(), db1);
    });
    p(7, [&] { zuweisung_start(); });
    // Ticks and text are cleared so they are not stored again with the next unit. Frame2 returns
    // only while Frame1 is hidden; if the assignment has already brought Frame1 up, it must not be
    // covered.
    p(8, [&] {
        for (QCheckBox* b : {Check11, Check10, Check9}) b->setChecked(false);
        Text1->clear();
        Picture12->hide();
        if (Frame1->isHidden()) Frame2->show();
    });
}

// Sorts the selected units under lock into open, moved and awaiting a crossmatch, and writes only
// the open ones. The other two groups keep their rows and are named to the user afterwards.
void frmKonsZuweis::Command5_Click()
{
    Proc p("[frmKonsZuweis] Private Sub Command5_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Command5->setEnabled(false);
    });
    struct Shown {
        QString knr, bart;
    };
    QList<Shown> sel;
    for (const Bookmark b : SSDBGrid2->selectedBookmarks())
        sel.push_back({vb::trim(SSDBGrid2->cell(b, QStringLiteral("KNR"))), vb::trim(SSDBGrid2->cell(b, QStringLiteral("BART")))});
    // The reserved list was read earlier: only a unit whose assignment row of this admission is still
    // reserved and whose stock row still stands for it (not issued meanwhile) is freed and counted
    // back; the freed stock rows, the request's count and the removed assignment rows stand or fall
    // together.
    QStringList moved, awaitingCrossmatch;
    int released = 0;
    QString kRestStored;
    p(3, [&] {
        Module9::frame::atomically(db1, [&] {
            moved.clear();
            awaitingCrossmatch.clear();
            released = 0;
            kRestStored.clear();
            const bool several = settings::integer("MEHRFACHKREUZEN") == 1;
            // Every unit's stock row and assignment first, the request's count after them: the
            // documented lock order, so an assignment or verdict never waits on this in reverse.
            std::vector<Shown> open;
            for (const Shown& s : sel) {
                const db::Recordset unit = db1.query(
                    QStringLiteral("SELECT stat, Pnr, AUFNAHME FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db1.forUpdate(),
                    {s.knr, s.bart});
                // The assignment row is looked up with patient, admission and status RES, so a
                // unit already made ready for this patient finds no row and ends up among the
                // moved ones.
                const db::Recordset zu = db1.query(QStringLiteral("SELECT stat FROM konszu WHERE knr = ? AND bart = ? AND pnr = ? AND "
                                                                  "Aufnahme = ? AND stat = 'RES' AND aktiv = -1") +
                                                       db1.forUpdate(),
                                                   {s.knr, s.bart, sPnr, sAufnahme});
                bool stillOpen = !unit.isEOF() && !zu.isEOF();
                if (stillOpen) {
                    const QString stat = vb::trim(unit.text(QStringLiteral("stat")));
                    stillOpen = stat == QLatin1String("RES") || stat == QLatin1String("BER") || stat == QLatin1String("BEE");
                    // With several crossmatches the stock row can name another patient who also
                    // has the unit reserved, so the assignment row alone decides. Otherwise the
                    // stock row must name this patient and this admission.
                    if (stillOpen && !several)
                        stillOpen = vb::trim(unit.text(QStringLiteral("Pnr"))) == vb::trim(sPnr) &&
                                    vb::trim(unit.text(QStringLiteral("AUFNAHME"))) == vb::trim(sAufnahme);
                }
                // Released as an emergency with its crossmatch to follow: the unit is on its way to
                // her ward and keeps her reservation, so freeing its stock row would offer it to
                // another patient and count it back to her request a second time.
                if (stillOpen) {
                    const db::Recordset finding = db1.query(QStringLiteral("SELECT NACHTEST FROM ktstbef WHERE pnr = ? AND aufnahme = ? "
                                                                           "AND knr = ? AND bart = ?") +
                                                                db1.forUpdate(),
                                                            {sPnr, sAufnahme, s.knr, s.bart});
                    // Only a finding with NACHTEST at -1 holds the unit back; no finding or a null
                    // there lets the release go on.
                    if (!finding.isEOF() && !finding.isNull(QStringLiteral("NACHTEST")) &&
                        finding.field(QStringLiteral("NACHTEST")).toInt() == -1) {
                        awaitingCrossmatch << s.knr;
                        continue;
                    }
                }
                if (stillOpen) open.push_back(s);
                else moved << s.knr;
            }
            for (const Shown& s : open) {
                // With several crossmatches a separate routine resets the stock row; otherwise
                // status, patient and admission are all written empty, which makes the unit free
                // again.
                if (several) DB_UPDATE::Update_Blutban1_reset_PNR_AUFNAHME_STATUS(s.knr, s.bart, db1);
                else DB_UPDATE::update_blutban1(-1, QString(), s.knr, s.bart, QString(), QString(), db1);
                // Read again for each unit, so each step builds on the one before: K_rest 0
                // becomes 1 and then 2 for two units. Kanz is written back unchanged, even where
                // an assignment had raised it.
                const db::Recordset rs = lockedCounts();
                if (!rs.isEOF())
                    DB_UPDATE::update_patkr_a(static_cast<short>(rs.field(QStringLiteral("Kanz")).toInt()),
                                              static_cast<short>(rs.field(QStringLiteral("K_rest")).toInt() + 1), sPnr, sAufnahme,
                                              sBart, db1);
                Module9::delete_konszu_select(s.knr, s.bart, sPnr, sAufnahme, db1);
                ++released;
            }
            // Read once more after the loop, so the label gets the stored count even if no unit
            // was released. Without a request row kRestStored stays empty and the label is worked
            // out from the shown count.
            const db::Recordset rs = lockedCounts();
            if (!rs.isEOF()) kRestStored = QString::number(rs.field(QStringLiteral("K_rest")).toInt());
        });
    });
    // The count as stored, not the shown one raised by the selection.
    p(2, [&] { Label9->setText(kRestStored.isEmpty() ? QString::number(label9() + released) : kRestStored); });
    p(7, [&] {
        if (!moved.isEmpty())
            platform::MsgBox(QStringLiteral("Die Konserve ") + moved.join(QStringLiteral(", ")) +
                                 QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz weiterbearbeitet und nicht freigegeben."),
                             platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
        if (!awaitingCrossmatch.isEmpty())
            platform::MsgBox(QStringLiteral("Die Konserve ") + awaitingCrossmatch.join(QStringLiteral(", ")) +
                                 QStringLiteral(" wurde ohne Kreuzprobe für den Patienten freigegeben, die Kreuzprobe steht noch aus: "
                                                "sie bleibt ihm zugeordnet und wurde nicht freigegeben."),
                             platform::vbExclamation, QStringLiteral("Konservenzuweisung"));
    });
    p(4, [&] {
        ssdbgrid2_fill();
        Fill_Grid_Konserven();
    });
    p(5, [&] {
        Command5->setEnabled(false);
        Command4->setEnabled(false);
        enableMinus();
    });
    p(6, [&] { Module2::ResetHourglass(this); });
}

void frmKonsZuweis::Command6_Click() { konsanzahl_aendern(QStringLiteral("AUF")); }

void frmKonsZuweis::Command7_Click()
{
    // Lowering stops at zero open units, because konsanzahl_aendern subtracts without a limit of
    // its own.
    if (lookups::leadingNumber(Label9->text()) <= 0) return;
    konsanzahl_aendern(QStringLiteral("AB"));
}

// Compares the selection with the open count and sets the buttons. With 2 open units, selecting 2
// enables the assignment, 3 gives the warning and disables it, and 0 disables it without a word.
// Also called by hand after a scan.
void frmKonsZuweis::ssdbgrid3_Click()
{
    const int n = SSDBGrid3->selectedCount();
    const int r = label9();
    if (n > r)
        platform::MsgBox(QStringLiteral("W A R N U N G !\r\nSie vergeben bereits mehr Konserven als angefordert wurden!\r\n"
                                        "Sie müssen die Konservenanzahl erhöhen um die Zuweisung zu ermöglichen!"));
    if (n > 0 && n <= r) {
        Command4->setEnabled(true);
        Command5->setEnabled(false);
    } else {
        Command4->setEnabled(false);
    }
}

// Assigning and releasing exclude each other: a click in the assigned units switches the assign
// button off, as a valid selection in the offered units switches off the release.
void frmKonsZuweis::SSDBGRID2_Click()
{
    Command4->setEnabled(false);
    if (SSDBGrid2->selectedCount() > 0) Command5->setEnabled(true);
}

// Sets bKrTest alone; iFK follows when fkFromBox runs during the booking. A hidden box changes
// nothing, as there.
void frmKonsZuweis::chkFK_Click()
{
    if (chkFK->isChecked()) bKrTest = 0;
    else if (!chkFK->isHidden()) bKrTest = -1;
}

// "AUF" raises by one, any other text lowers by one. Kanz and K_rest move together so that their
// difference, the units already assigned, stays the same: 3 and 1 become 4 and 2, still two
// assigned.
void frmKonsZuweis::konsanzahl_aendern(const QString& aufab)
{
    Proc p("[frmKonsZuweis] Public Sub konsanzahl_aendern(aufab As String)", {{"aufab", aufab}});
    const int step = aufab == QLatin1String("AUF") ? 1 : -1;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        // Read under lock: another workstation may change the counts meanwhile.
        Module9::frame::atomically(db1, [&] {
            const db::Recordset rs = lockedCounts();
            if (rs.isEOF()) return;
            DB_UPDATE::update_patkr_a(static_cast<short>(rs.field(QStringLiteral("Kanz")).toInt() + step),
                                      static_cast<short>(rs.field(QStringLiteral("K_rest")).toInt() + step), sPnr, sAufnahme, sBart, db1);
        });
    });
    p(4, [&] {
        Label9->setText(QString::number(lookups::leadingNumber(Label9->text()) + step));
        Label13->setText(QString::number(lookups::leadingNumber(Label13->text()) + step));
    });
    // Command7 is switched on even after a decrease, since its own handler turns away a count of
    // zero.
    p(5, [&] {
        Command4->setEnabled(false);
        Command5->setEnabled(false);
        Command7->setEnabled(true);
    });
    p(6, [&] {
        ssdbgrid2_fill();
        Fill_Grid_Konserven();
    });
    p(7, [&] { Module2::ResetHourglass(this); });
}

// Turns a scanned number into a selection in three steps: tidy the text, let tstknr check it, then
// look for it among the offered units. An empty field ends quietly, which matters because the
// field is emptied after each hit.
void frmKonsZuweis::txt_knr_LostFocus()
{
    Proc p("[frmKonsZuweis] Private Sub txt_knr_LostFocus()");
    p(1, [&] { txt_knr->setText(Module8::StripLeadingEquals(txt_knr->text())); });
    p(2, [&] {
        QString t = txt_knr->text();
        // A leading "Á" is read as "A", so "Á1234" becomes "A1234". Since it is the first
        // character after trimming, indexOf finds exactly that one and later characters stay as
        // they are.
        if (!vb::trim(t).isEmpty() && vb::trim(t).at(0) == QChar(0xC1)) {
            t[t.indexOf(QChar(0xC1))] = QLatin1Char('A');
            txt_knr->setText(t);
        }
    });
    p(3, [&] {
        QString t = vb::trim(txt_knr->text());
        if (t.isEmpty()) return;
        short test = 0;
        // Works on t itself, so the field and the search below use the number as the check left
        // it.
        Module8::tstknr(t, sBart, test, db1);
        txt_knr->setText(t);
        for (int row = 0; row < SSDBGrid3->rowCount(); ++row) {
            if (vb::trim(SSDBGrid3->cell(row, QStringLiteral("KNR"))) != t) continue;
            // Added to the selection, not replacing it, so several units can be scanned one after
            // another. ssdbgrid3_Click then measures the new total against the open count, and the
            // emptied field with the focus is ready for the next scan.
            SSDBGrid3->addToSelection(SSDBGrid3->bookmark(row));
            ssdbgrid3_Click();
            txt_knr->clear();
            txt_knr->setFocus();
            return;
        }
        // A number no offered unit carries is said with the unit's standing, never passed over.
        if (test == 0) {
            platform::MsgBox(notOfferedText(t), platform::vbOKOnly | platform::vbExclamation);
            // The rejected number stays visible but marked, so the next scan overwrites it.
            txt_knr->selectAll();
            txt_knr->setFocus();
        }
    });
}

// Why a scanned unit is not among those offered for this patient: its stock row, read now.
QString frmKonsZuweis::notOfferedText(const QString& knr)
{
    const QString patient = vb::trim(sName) + QStringLiteral(" (") + vb::trim(sPatBgr) + QLatin1Char(')');
    const db::Recordset rs = db1.query(QStringLiteral("SELECT bart, BGR, stat, abldat FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
    if (rs.isEOF()) return QStringLiteral("Die Konserve ") + knr + QStringLiteral(" ist nicht im Bestand und wird nicht zugewiesen.");
    // One number can stand in stock under several products. The first row is the fallback, and a
    // row of the requested product takes its place, so "not this product" is said only when no
    // such row exists.
    QVariantList row = rs.rows().front();
    for (const QVariantList& r : rs.rows())
        if (vb::trim(r.at(0).toString()) == vb::trim(sBart)) row = r;
    const QString bart = vb::trim(row.at(0).toString()), bgr = vb::trim(row.at(1).toString()), stat = vb::trim(row.at(2).toString());
    const QString unit = QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" (") + bgr + QLatin1Char(')');
    // The first reason that applies is the one given: product, then status, then expiry. A unit
    // both reserved and expired is therefore reported with its status.
    if (bart != vb::trim(sBart))
        return unit + QStringLiteral(" ist kein ") + vb::trim(sBart) + QStringLiteral(" und wird für ") + patient + QStringLiteral(" nicht angeboten.");
    if (!stat.isEmpty())
        return unit + QStringLiteral(" hat den Status ") + stat + QStringLiteral(" und ist nicht frei: sie wird nicht zugewiesen.");
    const QString abldat = row.at(3).toString();
    if (unitExpired(abldat, clock::today()))
        return unit + QStringLiteral(" ist abgelaufen (Ablaufdatum ") + unitExpiryShown(abldat) + QStringLiteral(") und wird nicht zugewiesen.");
    // What is left has the right product, is free and has not expired, so the search conditions
    // must have kept it out; the text lists them without saying which one it was.
    return unit + QStringLiteral(" passt nicht zur Auswahl für ") + patient +
           QStringLiteral(" (Blutgruppe, Kell oder angekreuzte Alternativen) und wird nicht zugewiesen.");
}
