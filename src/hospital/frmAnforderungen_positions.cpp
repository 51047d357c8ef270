// The ward request workbench: the positions of the request shown, their counts and status.
#include "hospital/frmAnforderungen.h"
#include "hospital/frmAuswahlLeist.h"

#include "controls/DataGrid.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "hospital/Module7_hospital.h"
#include "hospital/frmAnforderungen_p.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "units/Mod_Write_and_Check_Leistung.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using namespace hemora;
using namespace ward_requests;

// ---- positions

void frmAnforderungen::FuelleRecLeist()
{
    // Rebuilds the position list from the request heads. With no heads it returns before clearing,
    // so recLeist_ and anzLeist_ keep their contents. A record's index in recLeist_ is what the
    // grids carry as RecNum, so reordering or removing records would break that link.
    Proc p("[frmAnforderungen] Sub FuelleRecLeist()");
    if (anzahlRec_ < 1) return;
    recLeist_.clear();
    anzLeist_ = 0;
    // Read once for the whole fill; with any value but 1, ch_info stays empty in every record.
    const bool withInfo = settings::integer(QStringLiteral("PCS_SHOW_CHINFO")) == 1;
    for (int h = 0; h < anzahlRec_ && h < recAnforderung_.size() && !p.left(); ++h) {
        const AnforderungsKopf& head = recAnforderung_.at(h);
        // Declared outside the step and fresh for each head: if the query raises, rs is empty and
        // the row loop adds nothing, rather than repeating the previous head's rows.
        db::Recordset rs;
        p(3, [&] {
            QString sql = QStringLiteral("SELECT medi_zahl, in_lfdnrord, in_lfdnrleist, ch_kmlcode, in_kmlanz, ch_status, ch_info "
                                         "FROM ordleist WHERE medi_zahl = ? AND in_lfdnrord = ?");
            db::Params ps{toWhole(head.medi_zahl), head.in_lfdnr};
            addClient(sql, ps);
            rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("FuelleRecLeist"));
        });
        // One step per row: a row that cannot be read is reported and leaves out only itself.
        for (const QVariantList& r : rs.rows()) {
            if (p.left()) break;
            p(4, [&] {
                LeistRec e;
                e.medi_zahl = head.medi_zahl;
                // NULL in the two numbers or the count raises an error, as does a value out of
                // range, such as a count of 300, which does not fit 0 to 255. The text columns
                // accept NULL as empty text.
                e.in_lfdnrord = toShort(notNull(r.at(1)));
                e.in_lfdnrleist = toShort(notNull(r.at(2)));
                e.ch_kmlcode = cellText(r.at(3));
                e.in_kmlanz = toByte(notNull(r.at(4)));
                e.ch_status = cellText(r.at(5));
                e.ch_info = withInfo ? cellText(r.at(6)) : QString();
                // Appended only after every conversion has succeeded, so no half-filled record
                // enters the list; anzLeist_ is then brought back in line with its size.
                recLeist_ << e;
                anzLeist_ = static_cast<short>(recLeist_.size());
            });
        }
    }
}

DataGrid* frmAnforderungen::shownPositionsGrid() const
{
    // Only the first two tabs have a positions grid; on any other the result is null, and callers
    // must check for it.
    const int tab = tabAnforderungen_->currentIndex();
    return tab == 0 || tab == 1 ? gridAnforderungen_[tab] : nullptr;
}

void frmAnforderungen::stepCount(int delta)
{
    // Serves both count buttons and runs inside their step, where a conversion error from toShort
    // ends up. Only the sign of delta matters, as the count moves by one.
    DataGrid* g = shownPositionsGrid();
    if (!g) return;
    const int row = g->currentRow();
    if (row < 0 || row >= g->rowCount()) return;
    // A position with status "OK" is completed and its count is locked.
    if (g->cell(row, QStringLiteral("ch_status")) == QLatin1String("OK")) return;
    const short count = toShort(g->cell(row, QStringLiteral("in_kmlanz")));
    // Changes the grid cell alone; SetzePositionsstatus is what copies the count into recLeist_.
    // At 0 a further decrease does nothing.
    if (delta > 0) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(count + 1));
    else if (count > 0) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(count - 1));
}

void frmAnforderungen::gridAnforderungen_KeyPress(short Index, int& KeyAscii)
{
    Proc p("[frmAnforderungen] Private Sub gridAnforderungen_KeyPress(Index As Integer, KeyAscii As Integer)",
           {{"Index", static_cast<int>(Index)}, {"KeyAscii", KeyAscii}});
    DataGrid* g = gridAnforderungen_[Index == 0 ? 0 : 1];
    const int row = g->currentRow();
    if (row < 0 || row >= g->rowCount()) return;
    p(1, [&] {
        if (g->cell(row, QStringLiteral("ch_status")) == QLatin1String("OK")) {
            KeyAscii = 0;  // nothing is typed into a completed position
            return;
        }
        // 43 is "+" and 45 is "-"; every other key goes on unchanged to the cell.
        if (KeyAscii != 43 && KeyAscii != 45) return;
        const short count = toShort(g->cell(row, QStringLiteral("in_kmlanz")));
        if (KeyAscii == 43) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(count + 1));
        else if (count > 0) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(count - 1));
        // Swallows the sign so that it does not land in the cell as text, also when "-" met a
        // count of 0.
        KeyAscii = 0;
    });
}

void frmAnforderungen::pbPlus_Click()
{
    Proc p("[frmAnforderungen] Private Sub pbPlus_Click()");
    p(1, [&] { stepCount(1); });
}

void frmAnforderungen::pbMinus_Click()
{
    Proc p("[frmAnforderungen] Private Sub pbMinus_Click()");
    p(1, [&] { stepCount(-1); });
}

void frmAnforderungen::SetzePositionsstatus(const QString& paraStatus)
{
    // Works in two steps: the status goes into the grid row first, then the row is copied into its
    // record, so the grid is the source for both.
    Proc p("[frmAnforderungen] Sub SetzePositionsstatus(paraStatus As String)", {{"paraStatus", paraStatus}});
    DataGrid* g = shownPositionsGrid();
    if (!g) return;
    const int row = g->currentRow();
    if (row < 0 || row > g->rowCount() - 1) return;
    p(2, [&] {
        if (paraStatus == QLatin1String("OK") || paraStatus == QLatin1String("ZU")) {
            g->setCell(row, QStringLiteral("ch_status"), paraStatus);
        } else if (paraStatus == QLatin1String("AB")) {
            g->setCell(row, QStringLiteral("ch_status"), QStringLiteral("OK"));
            g->setCell(row, QStringLiteral("in_kmlanz"), QStringLiteral("0"));
        }
    });
    p(3, [&] {
        // RecNum leads from the grid row to its record; a number outside the list is ignored.
        // Reading the cells back also takes over counts changed earlier with the buttons or keys.
        // The count must fit 0 to 255, or toByte raises an overflow.
        const int rec = toShort(g->cell(row, QStringLiteral("RecNum")));
        if (rec < 0 || rec > anzLeist_ - 1 || rec >= recLeist_.size()) return;
        LeistRec& l = recLeist_[rec];
        l.ch_info = g->cell(row, QStringLiteral("ch_info"));
        l.ch_status = g->cell(row, QStringLiteral("ch_status"));
        l.in_kmlanz = toByte(g->cell(row, QStringLiteral("in_kmlanz")));
    });
}

void frmAnforderungen::pbDetailHinzufuegen_Click()
{
    Proc p("[frmAnforderungen] Private Sub pbDetailHinzufuegen_Click()");
    p(1, [&] {
        // The picked code, text and tab arrive in globals, which are read only when the dialog
        // reports a choice.
        if (frmAuswahlLeist::pick(this)) HinzufuegenLeistung(gPickedServiceCode, gPickedServiceText, gPickedServiceTab);
    });
}

void frmAnforderungen::HinzufuegenLeistung(const QString& paraLeist, const QString& paraBez, short paraArt)
{
    Proc p("[frmAnforderungen] Sub HinzufuegenLeistung(paraLeist As String, paraBez As String, paraArt As Integer)",
           {{"paraLeist", paraLeist}, {"paraBez", paraBez}, {"paraArt", static_cast<int>(paraArt)}});
    // Both "-1" and an empty code mean that there is no service to add.
    if (paraLeist == QLatin1String("-1") || paraLeist.isEmpty()) return;
    p(1, [&] {
        // The new position takes its keys from the request shown and starts with status "ZU" and
        // count 1. It is added to the list and the grid only; nothing is written to the database
        // here.
        const AnforderungsKopf& head = current();
        LeistRec l;
        l.ch_kmlcode = paraLeist;
        l.ch_status = QStringLiteral("ZU");
        l.in_kmlanz = 1;
        l.in_lfdnrleist = 0;
        l.in_lfdnrord = head.in_lfdnr;
        l.medi_zahl = head.medi_zahl;
        recLeist_ << l;
        anzLeist_ = static_cast<short>(recLeist_.size());
        DataGrid* g = gridAnforderungen_[paraArt == 0 ? 0 : 1];
        g->setFieldSeparator(QLatin1Char('|'));
        // The record must be appended before this, because RecNum is its index: with four
        // positions present the list grows to five and the row gets 4. The cells must follow the
        // grid's column order.
        g->addRow({QString::number(anzLeist_ - 1), QStringLiteral("0"), paraLeist, paraBez, QStringLiteral("1"),
                   QStringLiteral("ZU"), QString()});
    });
}

void frmAnforderungen::tabAnforderungen_Click(short PreviousTab)
{
    Proc p("[frmAnforderungen] Private Sub tabAnforderungen_Click(PreviousTab As Integer)",
           {{"PreviousTab", static_cast<int>(PreviousTab)}});
    p(1, [&] {
        // The third tab has no positions grid, so the four buttons that act on positions are
        // disabled while it is shown.
        const bool on = tabAnforderungen_->currentIndex() != 2;
        for (QPushButton* b : {pbDetailHinzufuegen_, pbDetailZuteilen_, pbDetailErledigen_, pbDetailAbweisen_}) b->setEnabled(on);
    });
}
