// The serum freezing after a list issue: every patient of the issue whose admission has a current
// request row without a rack is asked for the rack and the position where the serum is frozen.
#include "units/frmKonsAusgabe.h"

#include "core/MDIForm1_menus.h"
#include "core/Globals.h"

#include "controls/DataGrid.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace hemora;
using hemora::vb::trim;

// Asks for a rack and position for the serum of each patient just issued to. The booking fills
// mUnitTable and mUnitCount first; pat_frieren_status then walks those rows, checks each admission
// for an open request, fills List1_ and swaps the unit grid for the freezing panel. Command4_Click
// stores the entry, drops the patient from the list and closes the panel once the list is empty.
// The patient labels are shared state: a save takes its patient from LPnr_ and LAufnahme_, not
// from the list, so the labels must be refilled whenever the selection changes.
void frmKonsAusgabe::o_pat_frieren(const QString& Pnr, const QString& aufnahme, short& gefunden)
{
    Proc p("[frmKonsAusgabe] Sub o_pat_frieren(Pnr As String, aufnahme As String, gefunden As Integer)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"gefunden", static_cast<int>(gefunden)}});
    p(1, [&] {
        gefunden = db_.scalar(QStringLiteral("SELECT 1 FROM Patkr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1 AND racknr IS NULL"),
                              {Pnr, aufnahme})
                           .has_value()
                       ? -1
                       : 0;
    });
}

namespace {

// Indexes follow the order in which set_status_to_aus builds a row: 0 and 1 patient and admission,
// 2 and 3 the unit, 4 to 7 the personal data. Index 8, the freezing mark, is not shown.
void showSerumPatient(const QStringList& row, QLabel* pnr, QLabel* auf, QLabel* name, QLabel* vorname, QLabel* gebdat,
                      QLabel* geschl, QLabel* knr, QLabel* bart)
{
    pnr->setText(row.at(0));
    auf->setText(row.at(1));
    name->setText(row.at(4));
    vorname->setText(row.at(5));
    gebdat->setText(row.at(6));
    geschl->setText(row.at(7));
    knr->setText(row.at(2));
    bart->setText(row.at(3));
}

}  // namespace

// Moves the labels to the first marked row whose patient is not the one shown. Ende comes back 0
// when the labels moved and 1 when no such row was found.
void frmKonsAusgabe::next_frieren(short& Ende)
{
    Proc p("[frmKonsAusgabe] Sub next_frieren(Ende As Integer)", {{"Ende", static_cast<int>(Ende)}});
    p(1, [&] {
        Ende = 1;
        const QString shown = LPnr_->text() + LAufnahme_->text();
        // The table is allocated larger than the run, so mUnitCount ends the search before the
        // blank rows.
        for (int i = mSerumRow; i < mUnitCount && i < static_cast<int>(mUnitTable.size()); ++i) {
            const QStringList& row = mUnitTable[i];
            if (row.at(8) != QLatin1String("1") || row.at(0) + row.at(1) == shown) continue;
            showSerumPatient(row, LPnr_, LAufnahme_, LName_, LVorname_, LGebdat_, LGeschl_, Lknr_, LBart_);
            Ende = 0;
            return;
        }
    });
}

// Finds the patient by the first two tab-separated fields of the selected entry. With several
// units for one admission, the first unit's number and product are shown. Without a selection the
// labels stay as they are.
void frmKonsAusgabe::next_frieren_fill()
{
    Proc p("[frmKonsAusgabe] Sub next_frieren_fill()");
    p(1, [&] {
        const QListWidgetItem* item = List1_->currentItem();
        if (!item) return;
        const QStringList fields = item->text().split(QLatin1Char('\t'));
        for (int i = 0; i < mUnitCount && i < static_cast<int>(mUnitTable.size()); ++i) {
            const QStringList& row = mUnitTable[i];
            if (row.at(0) != fields.value(0) || row.at(1) != fields.value(1)) continue;
            showSerumPatient(row, LPnr_, LAufnahme_, LName_, LVorname_, LGebdat_, LGeschl_, Lknr_, LBart_);
            return;
        }
    });
}

void frmKonsAusgabe::update_patserum(const QString& Pnr, const QString& aufnahme, const QString& rackpos, const QString& racknr)
{
    Proc p("[frmKonsAusgabe] Sub update_patserum(Pnr As String, aufnahme As String, rackpos As String, racknr As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"rackpos", rackpos}, {"racknr", racknr}});
    // An empty designation is stored empty, not as "not frozen".
    const auto nonNull = [](const QString& s) { return s.isNull() ? QString("") : s; };
    p(1, [&] {
        // Writes to every active request row of the admission. A stored racknr, even an empty one,
        // no longer meets the IS NULL test in o_pat_frieren.
        Module2::DBExecute(QStringLiteral("UPDATE Patkr_a SET rackpos = ?, racknr = ? WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), db_,
                           {nonNull(rackpos), nonNull(racknr), Pnr, aufnahme});
    });
}

void frmKonsAusgabe::showFreezingPanel(bool on)
{
    if (on) {
        schliessen_->setEnabled(false);
        Command2_->setEnabled(false);
        Command3_->setEnabled(false);
        CmdAnforderungRuecknahme_->setEnabled(false);
        Cmd_Konserven_Kreuzprobe_->setEnabled(false);
        // The switch works on the list's marks, and the list is hidden.
        CMD_Bestrahlt_->setEnabled(false);
        SSDBGrid1_->setVisibleFlag(false);
        SSDBGrid1_->hide();
        // schliessen_Click enables its button at the end only while this panel is hidden, so
        // showing it keeps the screen from being closed by that button.
        PictFrieren_->show();
        PictFrieren_->raise();
        PictRack_->show();
        Frame1_->show();
        TxtRack_->setFocus();
        return;
    }
    PictFrieren_->hide();
    CMD_Bestrahlt_->setEnabled(true);
    SSDBGrid1_->setVisibleFlag(true);
    SSDBGrid1_->show();
    if (gIssueByBarcode == 1) {
        // Back to the barcode panel for the next unit.
        Frame1_->hide();
        Picture1_->show();
        reset_barcode();
    }
}

void frmKonsAusgabe::pat_frieren_status()
{
    Proc p("[frmKonsAusgabe] Sub pat_frieren_status()");
    mSerumRow = 0;
    // Kept across the loop so that neighbouring rows of one admission share one query: rows A, A,
    // B ask twice, and the second A reuses the first answer.
    short gefunden = 0;
    for (int i = 0; i < mUnitCount && i < static_cast<int>(mUnitTable.size()) && !p.left(); ++i) {
        p(1, [&] {
            QStringList& row = mUnitTable[i];
            if (i == 0 || row.at(0) + row.at(1) != mUnitTable[i - 1].at(0) + mUnitTable[i - 1].at(1)) {
                o_pat_frieren(row.at(0), row.at(1), gefunden);
                // Only the first row of such a group gets the mark.
                if (gefunden == -1) row[8] = QStringLiteral("1");
            }
            // The advance only moves the panel: every patient found is listed, also one the panel
            // still shows from an earlier issue.
            short ende = 0;
            next_frieren(ende);
            if (gefunden != -1) return;
            const QString entry = QStringList{row.at(0), row.at(1), row.at(4), row.at(5)}.join(QLatin1Char('\t'));
            // An admission may return further down, as in A, B, A; the exact match keeps it from
            // being listed twice.
            if (List1_->findItems(entry, Qt::MatchExactly).isEmpty()) List1_->addItem(entry);
        });
    }
    if (p.left() || List1_->count() == 0) return;
    p(2, [&] {
        List1_->setCurrentRow(0);
        // The walk can leave a later patient in the labels: with A and B both marked it ends on B,
        // while row 0 is A. Refilling brings labels and selection together before anything can be
        // saved.
        next_frieren_fill();
        showFreezingPanel(true);
        next_frieren_fill();
        Module2::ResetHourglass(this);
        platform::DoEvents();
    });
}

void frmKonsAusgabe::List1_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub List1_Click()");
    p(1, [&] { next_frieren_fill(); });
}

void frmKonsAusgabe::Command4_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Command4_Click()");
    // A rack that was not stored keeps its patient on the list.
    bool stored = true;
    p(1, [&] {
        const QString pos = trim(TxtRPos_->text());
        // An empty position writes nothing, not even a rack that was entered, yet stored stays
        // true: the patient leaves the list and the request row keeps its state.
        if (pos.isEmpty()) return;
        stored = Proc::outcomeOf([&] { update_patserum(trim(LPnr_->text()), trim(LAufnahme_->text()), pos, trim(TxtRack_->text())); }) ==
                 Proc::Completed;
    });
    if (!stored || p.left()) return;
    p(2, [&] {
        if (List1_->count() == 0) return;
        int at = List1_->currentRow();
        if (at < 0) at = 0;
        // takeItem hands the entry over to the caller, so it has to be deleted here.
        delete List1_->takeItem(at);
    });
    p(3, [&] {
        List1_->update();
        // Emptied so that one patient's rack and position are not stored for the next.
        TxtRPos_->clear();
        TxtRack_->clear();
    });
    p(4, [&] {
        if (List1_->count() == 0) {
            showFreezingPanel(false);
            return;
        }
        List1_->setCurrentRow(0);
        next_frieren_fill();
    });
}
