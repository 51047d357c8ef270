// The workbench's position decisions, their saving, and the admission made from a case.
#include "controls/DataGrid.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "hospital/Module7_hospital.h"
#include "hospital/frmAnforderungen_SAP.h"
#include "hospital/frmAuswahlLeist.h"
#include "hospital/frmAnforderungen_p.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_admission.h"
#include "platform/Platform.h"

#include <cmath>
#include "reports/HMLOCREP_1_befund.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

using hemora::DataGrid;
using hemora::IAdmissionScreen;
using hemora::Proc;
namespace settings = hemora::settings;
namespace vb = hemora::vb;
namespace db = hemora::db;

// Named, not anonymous: the folder builds as one unit, where helpers of other files may share a name.
namespace sapwb_decide {

// The leading number of a text, 0 when it has none.
double leadingNumber(const QString& text)
{
    // Reads an optional sign, then digits and dots, and stops at the first other character, so "12
    // Stk" gives 12 and "2,5" gives 2. Text with no leading number, a lone sign or a run such as
    // "1.2.3" fails the conversion and gives 0. Unlike wholeNumber it raises no error, which suits
    // callers that only ask whether a quantity is above zero.
    const QString t = vb::ltrim(text);
    int i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) ++i;
    while (i < t.size() && (t.at(i).isDigit() || t.at(i) == QLatin1Char('.'))) ++i;
    bool ok = false;
    const double v = t.left(i).toDouble(&ok);
    return ok ? v : 0;
}

}  // namespace sapwb_decide

DataGrid* frmAnforderungen_SAP::requestGrid(int index) const { return gridAnforderungen_[index]; }

DataGrid* frmAnforderungen_SAP::shownRequestGrid() const
{
    const int tab = tabAnforderungen_->currentIndex();
    // Both request tabs have the same index as their grid, so the tab order and the order of
    // gridAnforderungen_ must stay in step.
    return tab == 0 || tab == 1 ? gridAnforderungen_[tab] : nullptr;
}

bool frmAnforderungen_SAP::hasCurrentRow(const DataGrid* grid)
{
    // Accepts a null grid, so the result of shownRequestGrid can be passed in unchecked. The upper
    // bound also rules out a current row that lies past the end of the grid.
    return grid && grid->currentRow() >= 0 && grid->currentRow() < grid->rowCount();
}

// RecNum ties a grid row to its entry in recLeist_, so a row's place in the grid says nothing
// about the entry's index. With three entries, "2" gives 2, while "3", "-1" and text that is no
// number give -1. Callers must test for -1 before they index the vector.
int frmAnforderungen_SAP::entryOf(const DataGrid* grid, int row) const
{
    bool ok = false;
    const int i = grid->cell(row, QStringLiteral("RecNum")).toInt(&ok);
    return ok && i >= 0 && i < anzLeist_ ? i : -1;
}

int frmAnforderungen_SAP::wholeNumber(const QString& text)
{
    bool ok = false;
    // The whole text must be a number here: "3" passes, while "3 Stk" and an empty cell raise the
    // type mismatch.
    const double v = vb::trim(text).toDouble(&ok);
    // "nan" reads as a number too, and would pass the range check.
    if (!ok || !std::isfinite(v)) throw hemora::HemoraError(hemora::err::TypeMismatch, hemora::err::text(hemora::err::TypeMismatch));
    // The upper limit is tested before rounding: 32767.4 still becomes 32767, but 32767.5 would
    // round to 32768 and raises the overflow error instead. Halves round away from zero, so 2.5
    // becomes 3.
    if (v < -32768.5 || v >= 32767.5) throw hemora::HemoraError(hemora::err::Overflow, hemora::err::text(hemora::err::Overflow));
    return static_cast<int>(std::lround(v));
}

// Decides the current position of the shown tab: the status goes into the grid cell first, then
// the row is copied into the working set. Nothing reaches the database here; that takes a later
// SichernAktuellerRec.
void frmAnforderungen_SAP::SetzePositionsstatus(const QString& paraStatus)
{
    Proc p("[frmAnforderungen_SAP] Private Sub SetzePositionsstatus(paraStatus As String)", {{"paraStatus", paraStatus}});
    DataGrid* g = shownRequestGrid();
    if (!hasCurrentRow(g)) return;
    const int row = g->currentRow();
    p(1, [&] {
        // A status other than these three leaves the cell untouched. The copy below still runs, so
        // the entry then takes over whatever status the row already shows.
        if (paraStatus == QLatin1String("OK") || paraStatus == QLatin1String("ZU") || paraStatus == QLatin1String("AB"))
            g->setCell(row, QStringLiteral("ch_status"), paraStatus);
    });
    const int i = entryOf(g, row);
    if (i < 0) return;
    p(2, [&] {
        RecLeistEntry& e = recLeist_[static_cast<size_t>(i)];
        e.Info = g->cell(row, QStringLiteral("ch_info"));
        e.Status = g->cell(row, QStringLiteral("ch_status"));
        // The quantity passes through wholeNumber, so the entry holds a plain whole number as text
        // whatever spacing or decimals the cell had.
        e.Menge = QString::number(wholeNumber(g->cell(row, QStringLiteral("in_kmlanz"))));
    });
}

void frmAnforderungen_SAP::pbPlusMinus_Click(int step)
{
    Proc p(step > 0 ? "[frmAnforderungen_SAP] Private Sub pbPlus_Click()" : "[frmAnforderungen_SAP] Private Sub pbMinus_Click()");
    // The buttons act on the product tab only; on the service grid a quantity is changed through
    // gridAnforderungen_KeyPress.
    if (tabAnforderungen_->currentIndex() != 0) return;
    DataGrid* g = gridAnforderungen_[0];
    if (!hasCurrentRow(g)) return;
    const int row = g->currentRow();
    // A position with status OK is settled, and its quantity is frozen. The key handler keeps the
    // same rule.
    if (g->cell(row, QStringLiteral("ch_status")) == QLatin1String("OK")) return;
    p(1, [&] {
        const int v = wholeNumber(g->cell(row, QStringLiteral("in_kmlanz")));
        // Changes only the cell. The entry's Menge follows when the row is next copied into the
        // working set, for example by SetzePositionsstatus or pbZuteilen_Click. Counting down
        // stops at 0, so no negative quantity comes from here.
        if (step > 0) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(v + 1));
        else if (v > 0) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(v - 1));
    });
}

// Counts the quantity up or down with the plus and minus keys in either request grid. keyAscii is
// passed by reference: a 0 handed back tells the caller that the key has been used up, and other
// keys keep their code on rows that are still open.
void frmAnforderungen_SAP::gridAnforderungen_KeyPress(int index, int& keyAscii)
{
    Proc p("[frmAnforderungen_SAP] Private Sub gridAnforderungen_KeyPress(Index As Integer, KeyAscii As Integer)",
           {{"Index", index}, {"KeyAscii", keyAscii}});
    DataGrid* g = gridAnforderungen_[index];
    if (!hasCurrentRow(g)) return;
    const int row = g->currentRow();
    if (g->cell(row, QStringLiteral("ch_status")) == QLatin1String("OK")) {
        // On a settled row every key is dropped, not just plus and minus, so typing cannot alter
        // the row either.
        keyAscii = 0;
        return;
    }
    // 43 is the character code of "+" and 45 that of "-".
    if (keyAscii != 43 && keyAscii != 45) return;
    const bool plus = keyAscii == 43;
    keyAscii = 0;
    p(1, [&] {
        const int v = wholeNumber(g->cell(row, QStringLiteral("in_kmlanz")));
        if (plus) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(v + 1));
        else if (v > 0) g->setCell(row, QStringLiteral("in_kmlanz"), QString::number(v - 1));
    });
}

// Saves the statuses as the working set holds them. No status or quantity is read from the grids
// first, so a decision must already have been copied into its entry, as SetzePositionsstatus does.
void frmAnforderungen_SAP::pbSichern_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbSichern_Click()");
    p(1, [&] { PruefePositionenAufOK(); });
    p(2, [&] { SichernAktuellerRec(db_); });
}

void frmAnforderungen_SAP::PruefePositionenAufOK()
{
    Proc p("[frmAnforderungen_SAP] Private Sub PruefePositionenAufOK()");
}

// Writes each entry's status to SAPANF, but only where the row still has the status this view last
// knew. Rows that someone else has changed are not overwritten; their present status is read back
// and shown instead. Only the status is written, while Info and Menge stay in the working set.
void frmAnforderungen_SAP::SichernAktuellerRec(db::Database& db1)
{
    Proc p("[frmAnforderungen_SAP] Private Sub SichernAktuellerRec(db1 As Database)", {{"db1", hemora::objParam}});
    if (anzLeist_ < 0) return;
    // Order IDs whose row changed outside this view since it was read: left as they now stand.
    QHash<QString, QString> overtaken;
    for (int i = 0; i < anzLeist_; ++i) {
        // A return inside this step ends the work on one entry only, and the loop goes on with the
        // next.
        p(1, [&] {
            const RecLeistEntry& e = recLeist_[static_cast<size_t>(i)];
            // A position added here stands for no SAP row.
            if (e.OrderID.isEmpty() || overtaken.contains(e.OrderID)) return;
            const auto known = knownStatus_.constFind(e.OrderID);
            // Without a known status there is nothing to compare the row with, so the entry is
            // passed over rather than written blindly.
            if (known == knownStatus_.constEnd()) return;
            // The old status in the WHERE clause makes check and write a single statement, so no
            // other change can slip in between. If "NEW" was read and "ZU" was decided, a row
            // still at "NEW" becomes "ZU"; a row that is by now "ST" does not match and the count
            // is 0.
            const int changed = db1.executePassThrough(
                QStringLiteral("UPDATE SAPANF SET hmrstatus = ? WHERE orderid = ? AND hmrstatus = ?"),
                {e.Status, e.OrderID, known.value()});
            if (changed > 0) {
                // The status just written is the new starting point. Without this, the next save
                // of the same position would still look for the old status and take our own change
                // for a foreign one.
                knownStatus_[e.OrderID] = e.Status;
                return;
            }
            const auto now = db1.scalar(QStringLiteral("SELECT hmrstatus FROM SAPANF WHERE orderid = ?"), {e.OrderID});
            // A row that is gone and a row whose status is null both end up here with an empty
            // status.
            overtaken.insert(e.OrderID, now && !now->isNull() ? now->toString() : QString());
        });
        // Checked between entries so that the save stops once the procedure has been left. Entries
        // written before that point stay written.
        if (p.left()) return;
    }
    if (overtaken.isEmpty()) return;
    // The entries and rows of such an order ID show what the row now holds, so nothing takes them over.
    p(2, [&] {
        for (int i = 0; i < anzLeist_; ++i) {
            RecLeistEntry& e = recLeist_[static_cast<size_t>(i)];
            // Goes over the whole working set again because several entries can carry the same
            // order ID, including ones handled before the conflict showed up.
            if (overtaken.contains(e.OrderID)) e.Status = overtaken.value(e.OrderID);
        }
        for (DataGrid* g : gridAnforderungen_)
            for (int r = 0; r < g->rowCount(); ++r) {
                const int i = entryOf(g, r);
                if (i >= 0 && overtaken.contains(recLeist_[static_cast<size_t>(i)].OrderID))
                    g->setCell(r, QStringLiteral("ch_status"), recLeist_[static_cast<size_t>(i)].Status);
            }
        // Dropping the known status shuts these order IDs out of further saves by this view until
        // knownStatus_ is filled for them again.
        for (auto it = overtaken.constBegin(); it != overtaken.constEnd(); ++it) knownStatus_.remove(it.key());
    });
}

// Tells whether at least one position in either grid shows ZU. It reads the cells, not the working
// set, and moves the current row of each grid to its last row on the way.
void frmAnforderungen_SAP::CheckZU(bool& bOneZu)
{
    Proc p("[frmAnforderungen_SAP] Private Sub CheckZU(bOneZu As Boolean)");
    bOneZu = false;
    p(1, [&] {
        for (DataGrid* g : gridAnforderungen_)
            for (int r = 0; r < g->rowCount(); ++r) {
                g->setCurrentRow(r);
                if (g->cell(r, QStringLiteral("ch_status")) == QLatin1String("ZU")) bOneZu = true;
            }
    });
}

void frmAnforderungen_SAP::pbZuteilen_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbZuteilen_Click()");
    // Lives outside the loop so that the whole product grid shares it. Services on the second tab
    // are not limited.
    bool firstProduct = false;
    for (int i = 0; i < 2; ++i) {
        p(1, [&] {
            showTab(i);
            platform::DoEvents();
            DataGrid* g = gridAnforderungen_[i];
            for (int r = 0; r < g->rowCount(); ++r) {
                g->setCurrentRow(r);
                const int k = entryOf(g, r);
                // The entry decides here, not the cell: a row counts as assigned only once its ZU
                // has been copied into the working set.
                if (k < 0 || recLeist_[static_cast<size_t>(k)].Status != QLatin1String("ZU")) continue;
                RecLeistEntry& e = recLeist_[static_cast<size_t>(k)];
                e.Info = g->cell(r, QStringLiteral("ch_info"));
                e.Menge = QString::number(wholeNumber(g->cell(r, QStringLiteral("in_kmlanz"))));
                // One admission takes one kind of product. With product rows ZU, OK, ZU the first
                // stays ZU, the second is passed over and the third goes back to NEW, in the entry
                // as well as in the cell. The message appears once for each row set back.
                if (i == 0 && firstProduct) {
                    e.Status = QStringLiteral("NEW");
                    g->setCell(r, QStringLiteral("ch_status"), QStringLiteral("NEW"));
                    platform::MsgBox(QStringLiteral("Sie haben versucht mehr als eine Konservenart pro Aufnahme zuzuweisen\r\n"
                                                    "es wird nur die erste Konservenart zugewiesen, alle weiteren zugewiesenen "
                                                    "werden auf Status NEW gesetzt"),
                                     platform::vbOKOnly | platform::vbInformation, Caption);
                } else {
                    e.Status = QStringLiteral("ZU");
                    if (i == 0) firstProduct = true;
                }
            }
        });
        p(2, [&] { PruefePositionenAufOK(); });
    }
    // Saving comes after both tabs are done, so products set back to NEW are written as NEW and
    // never as ZU.
    p(3, [&] { SichernAktuellerRec(db_); });
}

// Settles the whole case: every position on both tabs becomes OK whatever its status was, and with
// it the case's own status in recFaelle_. Notes and quantities are taken from the grids first.
void frmAnforderungen_SAP::pbErledigen_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbErledigen_Click()");
    for (int i = 0; i < 2; ++i) {
        p(1, [&] {
            showTab(i);
            platform::DoEvents();
            DataGrid* g = gridAnforderungen_[i];
            for (int r = 0; r < g->rowCount(); ++r) {
                const int k = entryOf(g, r);
                if (k < 0) continue;
                RecLeistEntry& e = recLeist_[static_cast<size_t>(k)];
                e.Info = g->cell(r, QStringLiteral("ch_info"));
                e.Status = QStringLiteral("OK");
                e.Menge = QString::number(wholeNumber(g->cell(r, QStringLiteral("in_kmlanz"))));
            }
        });
    }
    p(2, [&] { recFaelle_[static_cast<size_t>(aktSatz_)].ch_status = QStringLiteral("OK"); });
    p(3, [&] { PruefePositionenAufOK(); });
    p(4, [&] { SichernAktuellerRec(db_); });
}

void frmAnforderungen_SAP::pbAbweisen_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbAbweisen_Click()");
    bool ok = false;
    p(1, [&] {
        ok = platform::MsgBox(QStringLiteral("Wollen Sie diese Anforderung als ABGEWIESEN kennzeichnen?"), platform::vbOKCancel) ==
             platform::vbOK;
    });
    // Nothing has been changed up to this point, so cancelling the question leaves the case as it
    // was.
    if (!ok || p.left()) return;
    for (int i = 0; i < 2; ++i) {
        p(2, [&] {
            showTab(i);
            platform::DoEvents();
            DataGrid* g = gridAnforderungen_[i];
            // The loop header has no increment: after removeRow the next row moves up into the
            // same index, and advancing would skip it.
            for (int r = 0; r < g->rowCount();) {
                const int k = entryOf(g, r);
                if (g->cell(r, QStringLiteral("in_lfdnrleist")) == QLatin1String("0")) {
                    // The entry is marked with -1 but not erased. The RecNum cells of the other
                    // rows are indexes into recLeist_, and erasing one entry would make every
                    // later row point at the wrong one.
                    if (k >= 0) recLeist_[static_cast<size_t>(k)].ActivityID = QStringLiteral("-1");
                    g->removeRow(r);
                    continue;
                }
                if (k >= 0) {
                    RecLeistEntry& e = recLeist_[static_cast<size_t>(k)];
                    e.Info = g->cell(r, QStringLiteral("ch_info"));
                    // A rejected position gets ST and the quantity 0, while the case below gets
                    // OK, just as in pbErledigen_Click.
                    e.Status = QStringLiteral("ST");
                    e.Menge = QStringLiteral("0");
                }
                ++r;
            }
        });
    }
    p(3, [&] { recFaelle_[static_cast<size_t>(aktSatz_)].ch_status = QStringLiteral("OK"); });
    p(4, [&] { PruefePositionenAufOK(); });
    p(5, [&] { SichernAktuellerRec(db_); });
}

void frmAnforderungen_SAP::pbDetailHinzufuegen_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbDetailHinzufuegen_Click()");
    p(1, [&] {
        // The chosen code, text and tab come back through the gPickedService globals, which are
        // read only when the dialog reports a choice.
        if (frmAuswahlLeist::pick(this)) HinzufuegenLeistung(hemora::gPickedServiceCode, hemora::gPickedServiceText, hemora::gPickedServiceTab);
    });
}

void frmAnforderungen_SAP::HinzufuegenLeistung(const QString& paraLeist, const QString& paraBez, short paraArt)
{
    Proc p("[frmAnforderungen_SAP] Private Sub HinzufuegenLeistung(paraLeist As String, paraBez As String, paraArt As Integer)",
           {{"paraLeist", paraLeist}, {"paraBez", paraBez}, {"paraArt", static_cast<int>(paraArt)}});
    // A code of "-1" or an empty one adds nothing, and neither does a tab number other than 0 or
    // 1, which would index past the two request grids.
    if (paraLeist == QLatin1String("-1") || paraLeist.isEmpty() || paraArt < 0 || paraArt > 1) return;
    p(1, [&] {
        // at() throws when no case is current, before the working set or the grid has been
        // touched.
        const RecFall& f = recFaelle_.at(static_cast<size_t>(aktSatz_));
        RecLeistEntry e;
        e.LeistCode = paraLeist;
        e.Status = QStringLiteral("ZU");
        e.Menge = QStringLiteral("1");
        // The activity number "0" marks a position that was added by hand. pbAbweisen_Click looks
        // for a "0" in in_lfdnrleist to remove such rows instead of rejecting them.
        e.ActivityID = QStringLiteral("0");
        e.OrderID = f.in_lfdnr;
        e.Fallnummer = f.medi_zahl;
        // Entry, count and grid row must be added together, since the row's RecNum is the index of
        // the new entry. With three entries the new one goes to index 3, anzLeist_ becomes 4 and
        // the row gets RecNum "3".
        recLeist_.insert(recLeist_.begin() + anzLeist_, e);
        ++anzLeist_;
        gridAnforderungen_[paraArt]->addRow({QString::number(anzLeist_ - 1), QStringLiteral("0"), paraLeist, paraBez,
                                             QStringLiteral("1"), QStringLiteral("ZU"), QString()});
    });
    p(2, [&] { showTab(paraArt); });
}

// ---- admission

void frmAnforderungen_SAP::pbNeuaufnahme_Click()
{
    using S = IAdmissionScreen;
    Proc p("[frmAnforderungen_SAP] Private Sub pbNeuaufnahme_Click()");
    p(1, [&] {
        pbNeuaufnahme_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    // A copy, not a reference: later steps process events and save, and the admission must keep to
    // the case it began with even if the current case or the vector changes.
    const RecFall f = recFaelle_.at(static_cast<size_t>(aktSatz_));
    bool oneZu = false;
    p(2, [&] { CheckZU(oneZu); });
    // Tested before anything is cleared or saved, so a case without an assigned position leaves
    // the admission screen as it was.
    if (!oneZu) {
        platform::MsgBox(QStringLiteral("Keine Aufnahme ohne min. einer zugwiesenen Anforderung "),
                         platform::vbOKOnly | platform::vbInformation, QStringLiteral("Anforderungen"));
        pbNeuaufnahme_->setEnabled(true);
        Module2::ResetHourglass(this);
        return;
    }
    S* s = nullptr;
    p.guard(3, [&] { s = &hemora::requireAdmissionScreen(); });
    if (p.left()) {
        pbNeuaufnahme_->setEnabled(true);
        Module2::ResetHourglass(this);
        return;
    }
    p(4, [&] { Module6::ClearSAPOrderIDS(); });
    // No patient of an earlier search may stand in for this case's patient.
    p(5, [&] {
        s->resetHospitalPanel();
        s->clearGrid(S::Grid::SSDataGrid1);
        Module7::get_from_SAP(f.in_lfdnr, f.medi_zahl, db_);
    });
    // Saves the assignments and cuts the products down to one kind, which the product step further
    // down relies on. This happens before the patient is settled, so the early return below leaves
    // the assignments saved.
    p(6, [&] { pbZuteilen_Click(); });
    const bool mfd = settings::integer(QStringLiteral("BEFUND_TO_MFD")) == 1;
    // A further admission needs both a matching local patient in this window and a row in the
    // admission screen's grid; otherwise the patient is admitted as new.
    const bool further = gridPatient_->rowCount() > 0 && s->gridRowCount(S::Grid::SSDataGrid1) > 0;
    const person::Match who = further ? ward_requests::furtherAdmissionPatient(db_, *s) : person::Match{};
    const int patientRow = ward_requests::furtherAdmissionRow(*s, who);
    // When no row can be tied to the patient, the user is asked and the window closes without
    // preparing an admission.
    if (further && patientRow < 0) {
        ward_requests::askForThePatient(who, QStringLiteral("Anforderungen"));
        pbNeuaufnahme_->setEnabled(true);
        Module2::ResetHourglass(this);
        p(16, [&] { Form_Unload(); });
        return;
    }
    p(7, [&] {
        QString bgr;
        if (!further) {
            Module6::CNeuaufnahme_sub_Click(QStringLiteral("KIS"), bgr, db_);
            s->setBoxState(S::Box::ChBgrBest, 1);
            s->setBoxState(S::Box::C_AK_scr, 1);
        } else {
            // The row is selected and the patient held before mehrfachaufnahme is called, so that
            // the admission starts from the person decided above.
            s->selectGridRow(S::Grid::SSDataGrid1, patientRow);
            ward_requests::holdFurtherAdmissionPatient(db_, *s, who);
            Module6::mehrfachaufnahme(QStringLiteral("KIS"), bgr, db_);
            s->setBoxState(S::Box::ChBgrBest, 0);
            s->setBoxState(S::Box::C_AK_scr, 1);
            if (mfd) {
                s->setBoxState(S::Box::ChBgrBest, 0);
                s->setBoxState(S::Box::C_AK_scr, 0);
            }
        }
    });
    const auto childRule = [&] {
        if (settings::integer(QStringLiteral("KIND_NOAKSCREE")) == 1 && hemora::gPatIsChild != 0) s->setBoxState(S::Box::C_AK_scr, 0);
    };
    // The child rule runs here and again after the service rows, because a code such as AKS
    // switches C_AK_scr back on.
    p(8, childRule);
    DataGrid* services = gridAnforderungen_[1];
    // The lines go with the person just decided and the case admitted, never to another.
    S::SapOrderLines& lines = s->sapLines();
    lines.caseNo = vb::trim(s->caption(S::Caption::tkisnr3));
    p(9, [&] {
        for (int r = 0; r < services->rowCount(); ++r) {
            services->setCurrentRow(r);
            if (services->cell(r, QStringLiteral("ch_status")) != QLatin1String("ZU")) continue;
            // An assigned service with quantity 0 switches on no test and hands over no order
            // line.
            if (sapwb_decide::leadingNumber(services->cell(r, QStringLiteral("in_kmlanz"))) <= 0) continue;
            const QString code = vb::trim(services->cell(r, QStringLiteral("ch_kmlcode"))).toUpper();
            const QString order = services->cell(r, QStringLiteral("in_lfdnrleist"));
            const auto on = [&](S::Box b) { s->setBoxState(b, 1); };
            if (code == QLatin1String("BGR") || code == QLatin1String("BG") || code == QLatin1String("BGS")) {
                on(S::Box::ChBgrBest);
                lines.bgr = order;
            } else if (code == QLatin1String("NB")) {
                on(S::Box::ChBgrBest);
                s->setBoxState(S::Box::C_AK_scr, 0);
                lines.bgr = order;
            } else if (code == QLatin1String("AK-S") || code == QLatin1String("AKS")) {
                on(S::Box::C_AK_scr);
                lines.aks = order;
                // An antibody order also stands in for bgr while that is empty. AKS with order 12
                // alone fills both aks and bgr with 12; if a BGR row with order 11 follows, bgr
                // becomes 11, and if it came first, 11 is kept.
                if (lines.bgr.isEmpty()) lines.bgr = order;
            } else if (code == QLatin1String("AKS/E") || code == QLatin1String("AKS/L") || code == QLatin1String("AKS/P")) {
                on(S::Box::C_AK_scr);
                lines.aks = order;
            } else if (code == QLatin1String("AK-I") || code == QLatin1String("AKI/E") || code == QLatin1String("AKI/L") ||
                       code == QLatin1String("AKI/P")) {
                on(S::Box::ChAKUnter);
                lines.akDiff = order;
            } else if (code == QLatin1String("KAELTEG")) {
                on(S::Box::ChAKUnter);
                lines.akDiff = order;
                if (lines.bgr.isEmpty()) lines.bgr = order;
            } else if (code == QLatin1String("DC") || code == QLatin1String("DCT")) {
                on(S::Box::CdirCoombs);
                lines.dct = order;
            } else if (code == QLatin1String("MC") || code == QLatin1String("MDCT")) {
                on(S::Box::CMonoCoombs);
                lines.mct = order;
            }
        }
    });
    p(10, childRule);
    DataGrid* products = gridAnforderungen_[0];
    p(11, [&] {
        const QStringList entries = s->listEntries(S::List::ComboBart);
        // With no products or no list to choose from, the selection, amount and text are emptied
        // so that no earlier values remain on the screen.
        if (products->rowCount() == 0 || entries.isEmpty()) {
            s->setListIndex(S::List::ComboBart, -1);
            s->setFieldText(S::Field::TKonsanzahl, QString());
            s->setCaption(S::Caption::LbL_Blutarttext, QString());
            return;
        }
        for (int r = 0; r < products->rowCount(); ++r) {
            products->setCurrentRow(r);
            if (products->cell(r, QStringLiteral("ch_status")) != QLatin1String("ZU")) continue;
            const QString code = vb::trim(products->cell(r, QStringLiteral("ch_kmlcode")));
            for (int j = 0; j < entries.size(); ++j) {
                if (vb::trim(entries.at(j)).compare(code, Qt::CaseInsensitive) != 0) continue;
                const QString qty = products->cell(r, QStringLiteral("in_kmlanz"));
                s->setListIndex(S::List::ComboBart, j);
                s->setFieldText(S::Field::TKonsanzahl, qty);
                s->setCaption(S::Caption::LbL_Blutarttext, QString());
                // The amount is shown on the screen in any case, but the order line is handed over
                // only for a quantity above zero.
                if (sapwb_decide::leadingNumber(qty) > 0) {
                    lines.konserven = products->cell(r, QStringLiteral("in_lfdnrleist"));
                    lines.konservenAnzahl = qty;
                }
                // Ends only the search through the list entries. A later ZU row with a match would
                // replace this one, which is why the surplus products were set back to NEW
                // beforehand.
                break;
            }
        }
    });
    p(12, [&] {
        if (settings::integer(QStringLiteral("AUTOVUE_PATNRTYP")) == 3) s->setFieldText(S::Field::t_Ortho_ExtAufnr, lines.bgr);
    });
    // Doctor and ward of the case being admitted, whichever overview row has the pointer.
    p(13, [&] { s->setFieldText(S::Field::Arzt_0, f.in_arzt); });
    p(14, [&] {
        if (services->rowCount() > 0) {
            // The service loop above has moved the current row to the last service, so the
            // diagnosis text normally comes from that row, and the fallback picks the same one.
            // Products supply the text only when the case has no services.
            const int cur = hasCurrentRow(services) ? services->currentRow() : services->rowCount() - 1;
            s->setFieldText(S::Field::TDiagnose, services->cell(cur, QStringLiteral("ch_info")));
        } else if (products->rowCount() > 0) {
            for (int r = 0; r < products->rowCount(); ++r)
                if (products->cell(r, QStringLiteral("ch_status")) == QLatin1String("ZU")) {
                    s->setFieldText(S::Field::TDiagnose, products->cell(r, QStringLiteral("ch_info")));
                    break;
                }
        }
    });
    p(15, [&] {
        const QString ward = vb::rtrim(f.in_von_kost);
        const QStringList wards = s->listEntries(S::List::ComboStat);
        // A case without a ward selects the first list entry. A ward that is not in the list
        // leaves the selection unchanged.
        if (ward.isEmpty()) {
            if (!wards.isEmpty()) s->setListIndex(S::List::ComboStat, 0);
            return;
        }
        for (int j = 0; j < wards.size(); ++j)
            if (vb::rtrim(wards.at(j)) == ward) {
                s->setListIndex(S::List::ComboStat, j);
                return;
            }
    });
    pbNeuaufnahme_->setEnabled(true);
    Module2::ResetHourglass(this);
    p(16, [&] { Form_Unload(); });
}

void frmAnforderungen_SAP::pbPatienteninfo_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbPatienteninfo_Click()");
    p(1, [&] { platform::DoEvents(); });
    if (gridPatient_->rowCount() == 0 || gridPatient_->selectedCount() == 0) return;
    const QString program = settings::text(QStringLiteral("PAT_DATA_PROGRAM"));
    p(2, [&] { Module10::startApp(program); });
    short r = 0;
    // Tries the link once and, if it fails, starts the program again and tries a second time. Only
    // a failure of the second try is reported to the user.
    p(3, [&] { r = MakeConnection_pat_data(Module10::LinkManual); });
    if (p.left()) return;
    if (r == 0) {
        p(4, [&] { MakeConnection_pat_data(Module10::LinkNone); });
        return;
    }
    bool started = true;
    p(5, [&] { started = Module10::startApp(program) != 0; });
    if (!started || p.left()) return;
    p(6, [&] { r = MakeConnection_pat_data(Module10::LinkManual); });
    p(7, [&] {
        if (r == 282) platform::MsgBox(QStringLiteral("Kann leider keine Verbindung aufbauen!"), platform::vbOKOnly);
    });
}

// Returns 282 when the link could not be made and 0 otherwise; any other code from CreateLink also
// counts as 0. The caller must make sure that a patient row is selected, because the first
// selected bookmark is read unchecked.
short frmAnforderungen_SAP::MakeConnection_pat_data(short clientlinkmode)
{
    Proc p("[frmAnforderungen_SAP] Private Function MakeConnection_pat_data(clientlinkmode As Integer) As Integer",
           {{"clientlinkmode", static_cast<int>(clientlinkmode)}});
    short result = 0;
    p(1, [&] {
        const hemora::Bookmark b = gridPatient_->selectedBookmark(0);
        // The label must hold the patient number before CreateLink is called, since the label is
        // what gets linked.
        LPNR_->setText(gridPatient_->cell(b, QStringLiteral("pnr")));
    });
    p(2, [&] {
        const short e = Module10::CreateLink(LPNR_, QStringLiteral("pat_data"), QStringLiteral("Frm_pat_data"),
                                             QStringLiteral("Text1"), clientlinkmode);
        result = e == 282 ? 282 : 0;
    });
    return result;
}

void frmAnforderungen_SAP::pbBGR_Click()
{
    Proc p("[frmAnforderungen_SAP] Private Sub pbBGR_Click()");
    if (gridPatient_->rowCount() == 0 || gridPatient_->selectedCount() == 0) return;
    p(1, [&] {
        Module2::SetHourglass(this);
        // The detail view is disabled while the report is made, so a second click cannot start
        // another print. It is enabled again after the last step.
        frDetailansicht_->setEnabled(false);
    });
    QString pnr;
    p(2, [&] { pnr = gridPatient_->cell(gridPatient_->selectedBookmark(0), QStringLiteral("pnr")); });
    p(3, [&] {
        QString aufnahme, jobnr;
        HMLOCREP_1::bgrbef_dru(pnr, aufnahme, jobnr, -1, 0, 3, db_);
    });
    frDetailansicht_->setEnabled(true);
    Module2::ResetHourglass(this);
}
