// Saving a receipt: the units into the stock, the delivery record, the logger data; showing the
// list and assigning the patient of an autologous unit.
#include "units/frmKonsEin.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "units/frmKonsEinList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace hemora;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The entry of TT_err.LOG for a logger file that was named but is missing.
void logMissingFile(const QString& path)
{
    // The clock is read once, so the date and the time in the entry belong to the same moment even
    // around midnight.
    const QDateTime now = clock::now();
    const QString entry = now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("H:mm:ss")) +
                          QLatin1Char(' ') + gUserCode + QLatin1Char(' ') + QString::number(gAppWindowCount) + CRLF +
                          QStringLiteral("\tERROR 53 in SUB Command2_click -- Der TT-Filepath ist: ") + path + CRLF + CRLF;
    appendAnsi(platform::ProgramFile(QStringLiteral("TT_err.LOG")), entry);
}

}  // namespace

// Builds the sentence for the user after a save. One unit with the note " 4711 " gives
// "Konserveneingang gespeichert: 1 Konserve, Lieferschein 4711"; three units with a blank note
// give "Konserveneingang gespeichert: 3 Konserven".
QString receiptSaid(qsizetype units, const QString& deliveryNote)
{
    QString text = QStringLiteral("Konserveneingang gespeichert: ") +
                   (units == 1 ? QStringLiteral("1 Konserve") : QStringLiteral("%1 Konserven").arg(units));
    if (!vb::trim(deliveryNote).isEmpty()) text += QStringLiteral(", Lieferschein ") + vb::trim(deliveryNote);
    return text;
}

// Reads the screen first, then lets sel_kons_to_write store the units and call back for the
// delivery record and logger data. The follow-up work (file name, log entry, messages, stock
// check) waits for the result, so a failed save changes nothing but the buttons, which are
// released again.
void frmKonsEin::Command2_Click()
{
    Proc p("[frmKonsEin] Private Sub Command2_Click()");
    QString T, L, N, F;
    p(1, [&] {
        const QDateTime now = clock::now();
        // Date and time are joined without a separator: 5 March 2024, 14:07:09 becomes
        // "2024.03.0514:07:09".
        T = now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("hh:mm:ss"));
    });
    p(2, [&] {
        L = vb::trim(Txt_LSNummer_->text());
        N = vb::trim(Txt_TransportNummer_->text());
    });
    p(3, [&] {
        // The buttons are locked while the save runs, so a second click cannot start the same
        // receipt again. Success closes the screen, so they are released just on the failure path.
        Command1_->setEnabled(false);
        Command3_->setEnabled(false);
        Command2_->setEnabled(false);
    });
    p(4, [&] { F = chkTT_Kontrolle_SOP_->isChecked() ? QStringLiteral("-1") : QString(""); });

    // Both the workstation and the setting must match before logger data is considered.
    const bool loggerStation = gWorkstation == gTempTaleRechner && settings::integer(QStringLiteral("TEMPTALE")) == 1;
    const bool lastRecording = Opt_temperatur_[1]->isChecked(), noRecording = Opt_temperatur_[0]->isChecked(),
               withLogger = Opt_temperatur_[2]->isChecked();
    const QString instNr = supplierInstNr();
    const QString remark = Txt_Anmerkung_->toPlainText();
    const QString typedFile = sTTDatei_;
    bool missingFile = false;
    QString usedFile = typedFile;
    Write_spec_for_hemora::ReceiptOutcome outcome;
    bool received = false;
    // The units, the delivery record and the logger data stand or fall together.
    p(5, [&] {
        const std::vector<Write_spec_for_hemora::KonsEinRow> rows = list_->rows();
        // P goes in as 0, and the callback sees the same variable. Its logger branch therefore
        // runs only if sel_kons_to_write has set P to 1 by then.
        short P = 0;
        received = Write_spec_for_hemora::sel_kons_to_write(T, L, P, F, rows, dbKonsEin_, &outcome, [&] {
            // A retried unit starts again from the values as they were.
            QString t = T, n = N, i = instNr, file = typedFile;
            // An earlier attempt may have set this flag, so each run of the callback clears it.
            missingFile = false;
            if (loggerStation && P == 1) {
                if (lastRecording) {
                    // The latest delivery, not whichever row the server returns last.
                    const db::Recordset last = dbKonsEin_.query(
                        QStringLiteral("SELECT WANNEIN, INSTNR, TRANSPORT_NR, TT_FILE FROM LIEFER_EINGANG ORDER BY WANNEIN DESC"));
                    if (last.isEOF()) {
                        // With no earlier delivery there is nothing to take over: transport number
                        // and file become "0", while time and supplier stay those of this receipt.
                        n = QStringLiteral("0");
                        file = QStringLiteral("0");
                    } else {
                        // The new record takes over the time, supplier, transport number and file
                        // of the latest delivery. NULL in the last two becomes "0".
                        t = last.text(QStringLiteral("WANNEIN"));
                        i = last.text(QStringLiteral("INSTNR"));
                        n = last.isNull(QStringLiteral("TRANSPORT_NR")) ? QStringLiteral("0") : last.text(QStringLiteral("TRANSPORT_NR"));
                        file = last.isNull(QStringLiteral("TT_FILE")) ? QStringLiteral("0") : last.text(QStringLiteral("TT_FILE"));
                    }
                } else if (noRecording) {
                    n = QStringLiteral("0");
                    file = QStringLiteral("0");
                }
                // The call gets its own copies, so the insert further down still uses the n, t and
                // file chosen above, whatever happens to the arguments.
                QString l = L, nn = n, tt = t, ii = i, ff = file, a = remark;
                Module5::write_to_liefer_eingang(l, nn, tt, ii, ff, a, dbKonsEin_);
                const QString path = vb::trim(file);
                // A path needs at least two characters, which rules out both a blank name and the
                // placeholder "0".
                if (withLogger && path.size() > 1) {
                    QFile f(localPath(path));
                    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
                        // A logger file that is absent or cannot be opened does not stop the
                        // receipt; it is noted here and logged after the save.
                        missingFile = true;
                    } else {
                        // The file's whole content goes into one row, under the same transport
                        // number and time as the delivery record just written.
                        dbKonsEin_.execute(
                            QStringLiteral("INSERT INTO LIEFER_TT_DATEN (transport_nr, wannein, tt_daten) VALUES (?, ?, ?)"),
                            {n, t, f.readAll()});
                    }
                }
            } else if (settings::integer(QStringLiteral("KONS_EINGANG_MFD")) == 1) {
                // Without logger handling the record gets transport number "0", file "-" and a
                // time from CreateWannein instead of T.
                QString l = L, nn = QStringLiteral("0"), tt = mod_tools::CreateWannein(), ii = i, ff = QStringLiteral("-"),
                        a = remark;
                Module5::write_to_liefer_eingang(l, nn, tt, ii, ff, a, dbKonsEin_);
            }
            usedFile = file;
        });
    });
    // An error before the assignment leaves received false, so an aborted write cannot pass as
    // stored.
    const bool stored = received && p.outcome() == Proc::Completed;
    // The member changes after success alone; a failed save keeps the typed file name for the next
    // try.
    if (stored) sTTDatei_ = usedFile;
    // Logging waits until the save has succeeded, so attempts that were given up leave no entry.
    if (stored && missingFile) logMissingFile(usedFile);
    if (stored) menus::say(receiptSaid(outcome.stored, L));
    // A save can succeed although single units were left out. The screen closes afterwards, so
    // this message names them first.
    if (stored && !outcome.notStored.isEmpty())
        platform::MsgBox(QStringLiteral("Nicht gespeichert:\r\n") + outcome.notStored.join(QStringLiteral("\r\n")),
                         platform::vbOKOnly | platform::vbExclamation);
    // The stock check reads the stored units, so it runs once they are committed.
    if (stored && settings::integer(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE")) == 1)
        p(6, [&] { screens::load(QStringLiteral("frmKons_aus")); });
    if (!stored) {
        // Nothing was stored: the receipt stays listed so the user can try again.
        Command1_->setEnabled(true);
        Command3_->setEnabled(true);
        Command2_->setEnabled(true);
        return;
    }
    closeScreen();
}

void frmKonsEin::Command3_Click()
{
    Proc p("[frmKonsEin] Private Sub Command3_Click()");
    p(1, [&] { list_->showInFront(); });
}

void frmKonsEin::Command4_Click()
{
    Proc p("[frmKonsEin] Private Sub Command4_Click()");
    p(1, [&] { iPatZuteilung_ = -1; });
    p(2, [&] { Module2::SetHourglass(this); });
    // The flag is raised before the patient list is opened and taken back in the next step if no
    // list appears.
    p(3, [&] { gPatListFromKonsEin = -1; });
    p(4, [&] {
        // No list will answer this screen when the window is missing.
        if (!screens::isRegistered(QStringLiteral("frmPatListnew"))) gPatListFromKonsEin = 0;
        screens::requireRegistered(QStringLiteral("frmPatListnew"));
        QWidget* list = screens::show(QStringLiteral("frmPatListnew"));
        if (!list) {
            gPatListFromKonsEin = 0;
            return;
        }
        // In an MDI area the list sits inside a QMdiSubWindow. Moving the list itself would shift
        // it within its frame, so the frame is moved when there is one.
        QWidget* w = qobject_cast<QMdiSubWindow*>(list->parentWidget()) ? list->parentWidget() : list;
        w->move(0, 0);
    });
    p(5, [&] { Module2::ResetHourglass(this); });
}
