// The stock list's actions on one unit and its prints: irradiation of a free unit, deletion of a
// unit entered in error, the stock list of the last search and the sub-depot list.
#include "units/frmKonsList.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_daylists.h"
#include "units/StockServices.h"
#include "units/UnitProductSwitch.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <functional>
#include <optional>

using hemora::Proc;
using hemora::vb::trim;
namespace db = hemora::db;
namespace settings = hemora::settings;

namespace hemora::stock {

// Named, not anonymous: the unity build joins this file with the library's others.
namespace actions {

bool autologousProduct(const QString& bart, db::Database& db)
{
    // A product without an active row counts as not autologous.
    const db::Recordset rs = db.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
    return !rs.isEOF() && !rs.isNull(QStringLiteral("EIGENBLUT")) && rs.field(QStringLiteral("EIGENBLUT")).toInt() == -1;
}

// The unit's current status, read under its lock when `locked`; empty optional when it has no
// current row.
std::optional<QString> currentStat(const QString& knr, const QString& bart, db::Database& db, bool locked)
{
    const db::Recordset rs = db.query(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") +
                                          (locked ? db.forUpdate() : QString()),
                                      {knr, bart});
    if (rs.isEOF()) return std::nullopt;
    return rs.isNull(QStringLiteral("stat")) ? QString("") : trim(rs.text(QStringLiteral("stat")));
}

// Runs `write` in one unit of work on the unit read again under its lock, when `allowed` accepts
// its current status.
ActionResult onCurrentUnit(const QString& knr, const QString& bart, db::Database& db, const std::function<bool(const QString&)>& allowed,
                           const std::function<ActionResult()>& write)
{
    ActionResult pending = ActionResult::Failed;
    Module9::frame::atomically(db, [&] {
        pending = ActionResult::Failed;
        const std::optional<QString> stat = currentStat(knr, bart, db, true);
        if (!stat) {
            pending = ActionResult::Gone;
            return;
        }
        if (!allowed(*stat)) {
            pending = ActionResult::NoLongerAllowed;
            return;
        }
        pending = write();
    });
    return pending;
}

const QString kNotFreeForIrradiation = QStringLiteral("Sie können nur Konserven aus dem freien Bestand hier zu Bestrahlung geben!");
const QString kNotDeletable =
    QStringLiteral("Sie können nur Konserven aus dem freien Bestand oder Autologe mit den Status <RES> löschen!");

}  // namespace actions

using namespace actions;

bool mayDeleteUnit(const QString& stat, bool autologous)
{
    const QString s = trim(stat);
    return s.isEmpty() || (s == QLatin1String("RES") && autologous);
}

ActionResult irradiateUnit(const QString& knr, const QString& bart, const QString& newBart, const QVariant& restTage,
                           db::Database& db)
{
    Proc p("[frmKonsList] Private Function bestrahlt_umstellen(KNR As String, BART As String, neu As String) As Boolean",
           {{"KNR", knr}, {"BART", bart}, {"neu", newBart}});
    ActionResult result = ActionResult::Failed;
    // Stamp, history copy and stock rows stand or fall together, on the unit as it stands now: a
    // unit reserved since the list was read keeps its product and its reservation.
    p(1, [&] {
        result = onCurrentUnit(
            knr, bart, db, [](const QString& stat) { return stat.isEmpty(); },
            [&] {
                unitswitch::switchUnitProduct(knr, bart, newBart, restTage, db);
                return ActionResult::Done;
            });
    });
    return p.outcome() == Proc::Completed ? result : ActionResult::Failed;
}

ActionResult deleteUnit(const QString& knr, const QString& bart, db::Database& db, QString* holder)
{
    Proc p("[frmKonsList] Private Function KonsLoeschen(KNR As String, BART As String) As Boolean", {{"KNR", knr}, {"BART", bart}});
    ActionResult result = ActionResult::Failed;
    bool autologous = false;
    // Nothing is booked or logged for a unit deleted or taken elsewhere since the list was read.
    p.guard(1, [&] {
        autologous = autologousProduct(bart, db);
        const std::optional<QString> stat = currentStat(knr, bart, db, false);
        result = !stat ? ActionResult::Gone : mayDeleteUnit(*stat, autologous) ? ActionResult::Done : ActionResult::NoLongerAllowed;
    });
    if (p.left() || result != ActionResult::Done) return p.left() ? ActionResult::Failed : result;
    result = ActionResult::Failed;

    // The cancellation reads the unit's supplier from its current row and may ask: planned before
    // the unit of work, its rows written in it only once the locked re-read accepted the unit.
    StockHooks::Booking booking;
    p(2, [&] {
        if (settings::integer("BEFUND_LINDGAU") == 1) booking = stockHooks().SAPMATBuchung4KonsLoeschen(bart, knr, db);
    });

    const QDateTime now = clock::now();
    const QString stamp = now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
    p(3, [&] {
        result = onCurrentUnit(
            knr, bart, db, [&](const QString& stat) { return mayDeleteUnit(stat, autologousProduct(bart, db)); },
            [&] {
                // A unit reserved through the assignment keeps its request counted as served: it is
                // released there first, so no reservation is left on a deleted unit.
                const db::Recordset assigned =
                    db.query(QStringLiteral("SELECT pnr FROM konszu WHERE knr = ? AND bart = ? AND aktiv = -1 AND stat IN ('RES', 'BER', 'BEE')") +
                                 db.forUpdate(),
                             {knr, bart});
                if (!assigned.isEOF()) {
                    if (holder) *holder = trim(assigned.text(QStringLiteral("pnr")));
                    return ActionResult::Assigned;
                }
                if (booking) booking(db);
                Module5::wannaus_bei_Konserven(knr, bart, db);
                Module2::DBExecute(QStringLiteral("UPDATE blutban1 SET aktiv = 0, NAUFN = ?, INTB1OLD = ? WHERE knr = ? AND bart = ? "
                                                  "AND aktiv = -1"),
                                   db, {QString::number(Module5::frame::userCode()), knr + bart + stamp, knr, bart});
                return ActionResult::Done;
            });
    });
    if (p.outcome() != Proc::Completed) return ActionResult::Failed;
    if (result != ActionResult::Done) return result;

    p(4, [&] {
        Module5::frame::appendLog(gLogKonserven, QStringLiteral("KONERVENLÖSCH ") + knr + QLatin1Char(' ') + bart + QLatin1Char(' ') +
                                                     QString::number(Module5::frame::userCode()) + QStringLiteral("\t ") + stamp);
    });
    return result;
}

void copyStockList(const DataGrid& grid, db::Database& db)
{
    Module9::frame::atomically(db, [&] {
        Module5::delete_tabelle(QStringLiteral("Kon_Temp"), db);
        const auto blankIfEmpty = [](const QString& v) { return v.isEmpty() ? QStringLiteral(" ") : v; };
        for (int r = 0; r < grid.rowCount(); ++r) {
            const auto cell = [&](const char* name) { return trim(grid.cell(r, QString::fromLatin1(name))); };
            Module5::write_to_kon_temp(cell("knr1"), blankIfEmpty(cell("stat")), cell("bgr"), cell("bart"), cell("abldatum"),
                                       blankIfEmpty(cell("pnr")), blankIfEmpty(cell("aufnahme")), db);
        }
    });
}

}  // namespace hemora::stock

void frmKonsList::CMD_Bestrahlt_Click()
{
    Proc p("[frmKonsList] Private Sub CMD_Bestrahlt_Click()");
    p(1, [&] {
        CMD_Bestrahlt_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    // Without a selected row nothing is switched; the list is searched again.
    QString bart, knr, stat;
    bool chosen = false;
    p(2, [&] {
        if (grid_->selectedCount() < 1) return;
        const hemora::Bookmark b = grid_->selectedBookmark(0);
        bart = trim(grid_->cell(b, QStringLiteral("Blutart")));
        knr = trim(grid_->cell(b, QStringLiteral("Konserve Nr.:")));
        stat = trim(grid_->cell(b, QStringLiteral("Status")));
        chosen = true;
    });
    if (chosen && !p.left()) {
        if (!stat.isEmpty()) {
            platform::MsgBox(hemora::stock::actions::kNotFreeForIrradiation);
        } else {
            std::optional<unitswitch::Equivalent> target;
            p(3, [&] { target = unitswitch::irradiatedEquivalent(bart, db_); });
            hemora::stock::ActionResult r = hemora::stock::ActionResult::Failed;
            if (target) p(4, [&] { r = hemora::stock::irradiateUnit(knr, bart, target->bart, target->restTage, db_); });
            if (r == hemora::stock::ActionResult::Done)
                menus::say(QStringLiteral("Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" als bestrahlt umgestellt auf ") +
                           target->bart);
            if (r == hemora::stock::ActionResult::Gone || r == hemora::stock::ActionResult::NoLongerAllowed)
                platform::MsgBox(hemora::stock::actions::kNotFreeForIrradiation);
        }
    }
    // The search, the button and the cursor come back whatever happened above.
    hemora::guarded("frmKonsList", "CMD_Bestrahlt_Click", [&] { Command1_Click(); });
    CMD_Bestrahlt_->setEnabled(true);
    Module2::ResetHourglass(this);
}

void frmKonsList::Command2_Click()
{
    Proc p("[frmKonsList] Private Sub Command2_Click()");
    if (grid_->selectedCount() < 1) return;
    QString bart, knr, stat;
    bool autologous = false;
    p(1, [&] {
        const hemora::Bookmark b = grid_->selectedBookmark(0);
        bart = trim(grid_->cell(b, QStringLiteral("Blutart")));
        knr = trim(grid_->cell(b, QStringLiteral("Konserve Nr.:")));
        stat = trim(grid_->cell(b, QStringLiteral("Status")));
    });
    p.guard(2, [&] { autologous = hemora::stock::actions::autologousProduct(bart, db_); });
    if (p.left()) return;
    if (!hemora::stock::mayDeleteUnit(stat, autologous)) {
        platform::MsgBox(hemora::stock::actions::kNotDeletable, platform::vbOKOnly);
        return;
    }
    if (platform::MsgBox(QStringLiteral("Wollen Sie diese Konserve wirklich löschen?\r\rKNr.: ") + knr + QStringLiteral("\rBlutart: ") + bart,
                         platform::vbYesNo) != platform::vbYes)
        return;
    hemora::stock::ActionResult r = hemora::stock::ActionResult::Failed;
    QString holder;
    p(3, [&] {
        Module2::SetHourglass(this);
        r = hemora::stock::deleteUnit(knr, bart, db_, &holder);
    });
    Module2::ResetHourglass(this);
    if (r == hemora::stock::ActionResult::NoLongerAllowed) platform::MsgBox(hemora::stock::actions::kNotDeletable, platform::vbOKOnly);
    if (r == hemora::stock::ActionResult::Assigned)
        platform::MsgBox(QStringLiteral("Die Konserve ist dem Patienten ") + holder +
                             QStringLiteral(" zugeordnet. Bitte zuerst in der Konservenzuweisung freigeben."),
                         platform::vbExclamation);
    p(4, [&] { Command1_Click(); });
}

void frmKonsList::Command3_Click()
{
    Proc p("[frmKonsList] Private Sub Command3_Click()");
    p(1, [&] { Module2::SetHourglass(this); });
    // The workstation's rows are emptied and refilled together: a copy cut off by an error prints
    // nothing rather than part of the list.
    bool filled = false;
    p(2, [&] {
        hemora::stock::copyStockList(*grid_, db_);
        filled = true;
    });
    p(3, [&] { platform::DoEvents(); });
    p(4, [&] {
        if (filled) HMLOCREP_1::kons_lager_druck(1, Chk_komprimiert_->isChecked() ? 1 : 0);
    });
    Module2::ResetHourglass(this);
}

void frmKonsList::Command6_Click()
{
    Proc p("[frmKonsList] Private Sub Command6_Click()");
    p(1, [&] { Command6_->setEnabled(false); });
    p(2, [&] { HMLOCREP_1::kons_subdepot_druck(0); });
    p(3, [&] { Command6_->setEnabled(true); });
}
