// FrmDiErg: listing the result files, the takeover card by card, the log line, the file's new name.
#include "serology/diamed/FrmDiErg.h"
#include "data/PersonMatch.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/MenuService.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "platform/Platform.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace hemora;
using hemora::vb::trim;

// One hook for all windows of the class, returned by reference so that it can be assigned. It
// starts empty, and takeOverCard calls it only when it is set.
std::function<void(const QString&)>& FrmDiErg::beforeCardWriteForTest()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

FrmDiErg::FrmDiErg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmDiErg"));
    setWindowTitle(QStringLiteral("Diamed-Ergebnisse"));
    // 3885 x 3720 twips, bold "MS Sans Serif" 8.25.
    setFixedSize(260, 248);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The label lies under the file list and is larger than it. Hiding File1 is what brings its
    // text into view: the current card line during a takeover, or the message that no files were
    // found.
    Label1->setGeometry(8, 8, 244, 190);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignCenter);
    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(16, 16, 228, 174);
    // Key presses in the list reach File1_KeyPress through eventFilter, which this call hooks up.
    File1->installEventFilter(this);
    Command1 = new QPushButton(QStringLiteral("Daten übernehmen"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(16, 206, 228, 32);
    hemora::screens::greenButton(Command1);
    connect(Command1, &QPushButton::clicked, this, [this] { guarded("FrmDiErg", "Command1_Click", [this] { Command1_Click(); }); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { guarded("FrmDiErg", "File1_DblClick", [this] { File1_DblClick(); }); });
    // Must stay last, since Form_Load fills and hides the widgets made above.
    Form_Load();
}

void FrmDiErg::listFiles()
{
    File1->clear();
    QDir dir(folder_);
    // "*.txt" in any letter case, as the folder listing does on Windows.
    dir.setNameFilters({QStringLiteral("*.txt")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    // A missing folder would give an empty list, just like a folder without files. The throw lets
    // Form_Load tell the two apart.
    if (!dir.exists() || !QFileInfo(folder_).isReadable())
        throw HemoraError(err::PathNotFound, QStringLiteral("Pfad nicht gefunden: ") + folder_);
    File1->addItems(dir.entryList());
}

void FrmDiErg::Form_Load()
{
    Proc p("[FrmDiErg] Private Sub Form_Load()");
    p(1, [&] { Module2::ResetHourglass(this); });
    p(2, [&] {
        // Kept in a member because Command1_Click later builds the full path from the same folder.
        folder_ = localPath(trim(gDiaData));
        try {
            listFiles();
        } catch (const HemoraError&) {
            // After the message the list counts 0, so step 3 goes on to the view without files.
            File1->clear();
            platform::MsgBox(QStringLiteral("Keine Datenverbindung"), platform::vbOKOnly);
        }
    });
    p(3, [&] {
        if (File1->count() > 0) {
            File1->setVisible(true);
            Command1->setVisible(true);
            Command1->setEnabled(true);
            // No row is preselected, so the user has to pick a file before the takeover finds one.
            File1->setCurrentRow(-1);
            return;
        }
        menus::restore(QStringLiteral("DiaMed"));
        File1->setVisible(false);
        Label1->setText(QStringLiteral("KEINE DATENFILES GEFUNDEN"));
        Command1->setVisible(false);
    });
}

bool FrmDiErg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == File1 && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, give code 0 and go straight on to the list.
        int code = k->text().isEmpty() ? 0 : k->text().at(0).unicode();
        // Both Enter keys are brought to 13, the one code that File1_KeyPress acts on.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) code = 13;
        if (code != 0) guarded("FrmDiErg", "File1_KeyPress", [&] { File1_KeyPress(code); });
        // Enter is used up here so that the list does not handle it as well; other keys still
        // reach the list's own handling.
        if (code == 13) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FrmDiErg::File1_DblClick()
{
    Proc p("[FrmDiErg] Private Sub File1_DblClick()");
    p(1, [&] { Command1_Click(); });
}

void FrmDiErg::File1_KeyPress(int keyascii)
{
    Proc p("[FrmDiErg] Private Sub File1_KeyPress(keyascii As Integer)", {{"keyascii", keyascii}});
    p(1, [&] {
        if (keyascii == 13) Command1_Click();
    });
}

// Hands out the next line in line_ and moves the position on. False ends the loop in
// Command1_Click; an empty file gives it at the first call.
bool FrmDiErg::read_data()
{
    Proc p("[FrmDiErg] Private Sub read_data()");
    // The lines were read whole with the file; past the last one the read fails.
    if (nextLine_ >= lines_.size()) {
        readFailed_ = true;
        return false;
    }
    line_ = lines_.at(nextLine_++);
    return true;
}

// Shows the line and splits it into card_. It has to run between read_data and takeOverCard, which
// reads nothing but card_.
void FrmDiErg::stringaufbereitung()
{
    Proc p("[FrmDiErg] Private Sub stringaufbereitung()");
    p(1, [&] { Label1->setText(line_); });
    p(2, [&] { card_ = diamed::splitLine(line_); });
}

// Stores the card in card_, or refuses it. Each refusal returns before the write, and the caller's
// loop goes on with the next line. Of the refusals only the differing surname sets cardKept_ and
// so keeps the file from being renamed.
void FrmDiErg::takeOverCard()
{
    // f counts fields from 1 and the array below from 0, so f(5) here and c[4] further down are
    // the same card number.
    const QString kartennr = card_.f(5);
    const QString& PNR = card_.pnr;
    const QString& AUFNAHME = card_.aufnahme;
    // Taken over before, or transferred already (its row moved to the archive), whatever its blanks.
    const auto activeCard = [&] {
        return db_.scalar(QStringLiteral("SELECT kartennr FROM DiaErg WHERE aktiv = -1 AND TRIM(kartennr) = ?"), {kartennr.trimmed()}).has_value() ||
               db_.scalar(QStringLiteral("SELECT KARTENNR FROM DIAE1OLD WHERE AKTIV = -1 AND TRIM(KARTENNR) = ?"), {kartennr.trimmed()})
                   .has_value();
    };
    if (activeCard()) return;  // skipped without a word
    if (!db_.scalar(QStringLiteral("SELECT pnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {PNR, AUFNAHME})) {
        platform::MsgBox(QStringLiteral("Für den Patienten ") + PNR + QLatin1Char(' ') + AUFNAHME +
                             QStringLiteral(" gibt es keine Eintragung in der Patientenaufnahme (PATDAT)!"),
                         platform::vbExclamation);
        return;
    }
    // The patient needs an active group row that is still open, with code1 or code2 NULL or 0.
    // Codes 5 and NULL pass; 5 and 5 do not, and the card is refused.
    if (!db_.scalar(QStringLiteral("SELECT pnr FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND "
                                   "(COALESCE(code1, 0) = 0 OR COALESCE(code2, 0) = 0)"),
                    {PNR, AUFNAHME})) {
        platform::MsgBox(QStringLiteral("Für den Patienten ") + PNR + QLatin1Char(' ') + AUFNAHME +
                             QStringLiteral(" gibt es keine Eintragung zur Blutgruppenuntersuchung (PATBGR_A)!"),
                         platform::vbExclamation);
        return;
    }
    // The row supplies the name to compare with the card and also the first name, sex and birth
    // date that are stored, since those three are not taken from the file.
    const db::Recordset master =
        db_.query(QStringLiteral("SELECT name, vorname, geschlecht, gdat FROM patstamm WHERE pnr = ? AND aktiv = -1"), {PNR});
    if (master.isEOF()) {
        platform::MsgBox(QStringLiteral("Für den Patienten ") + PNR +
                             QStringLiteral(" gibt es keine Eintragung in der Patienten Stammtabelle (PATSTAMM)!"),
                         platform::vbExclamation);
        return;
    }
    // Without its number a card escapes the check for cards taken over before: a file offered
    // again would store it twice.
    if (trim(kartennr).isEmpty()) {
        platform::MsgBox(QStringLiteral("Die Karte für den Patienten ") + PNR + QLatin1Char(' ') + AUFNAHME +
                             QStringLiteral(" wird nicht übernommen: sie hat keine Kartennummer (DIAERG)!"),
                         platform::vbExclamation);
        return;
    }
    // A value longer than its column would stop the takeover with an error window and leave the
    // file to be offered again with the same line: the card is refused as the others are.
    const auto& c = card_.field;
    // Pairs each column with a pointer into card_, not a copy; card_ must not change while the
    // list is in use. The column names have to match the table definition, or the width check
    // passes over them.
    const std::pair<const char*, const QString*> fromFile[] = {
        {"name", &card_.surname}, {"e1", &c[7]},  {"e2", &c[8]},          {"e3", &c[9]},       {"e4", &c[10]},
        {"e5", &c[11]},           {"e6", &c[12]}, {"ergebnis", &c[13]},   {"test", &c[0]},     {"bezeichnun", &c[1]},
        {"kartennr", &c[4]},      {"knnr1", &c[5]}, {"wannerg", &c[6]},   {"wererg", &c[16]}, {"wannerg2", &c[15]}};
    const auto* def = Module5::frame::tableDef(QStringLiteral("DiaErg"));
    for (const auto& [column, value] : fromFile) {
        const auto* col = def ? def->column(QString::fromLatin1(column)) : nullptr;
        // A column without a definition or a positive width is not checked. A value that just
        // fills its column is accepted: at width 20, 20 characters pass and 21 are refused.
        if (!col || col->width <= 0 || value->size() <= col->width) continue;
        platform::MsgBox(QStringLiteral("Die Karte ") + kartennr + QStringLiteral(" für den Patienten ") + PNR + QLatin1Char(' ') +
                             AUFNAHME + QStringLiteral(" wird nicht übernommen: der Wert für ") + QString::fromLatin1(column) +
                             QStringLiteral(" ist länger als %1 Zeichen (DIAERG)!").arg(col->width),
                         platform::vbExclamation);
        return;
    }
    // A card that names someone else is not the patient's, whatever number it carries: it is
    // skipped and named, never stored on this patient.
    if (!trim(card_.surname).isEmpty() && !person::sameName(card_.surname, master.text(QStringLiteral("name")))) {
        const QString text = QStringLiteral("Karte ") + trim(kartennr) + QStringLiteral(": Name ") + person::nameKey(card_.surname) +
                             QStringLiteral(" passt nicht zu Patient ") + trim(PNR) + QLatin1Char(' ') +
                             person::nameKey(master.text(QStringLiteral("name")));
        platform::MsgBox(text, platform::vbExclamation);
        Module5::frame::appendLog(gLogDiamed, text + QStringLiteral(" - zur Korrektur behalten"));
        // Read in step 9 of Command1_Click after the whole file has been worked through; the cards
        // that follow are still taken over.
        cardKept_ = true;
        return;
    }
    // Called after the first card check and before the lock, the point at which another
    // workstation could store the same card.
    if (beforeCardWriteForTest()) beforeCardWriteForTest()(kartennr);
    // The repeated card check and the write stand together: on the server the table lock keeps a
    // second workstation's takeover of the same card out between them.
    bool taken = false;
    db_.transaction([&] {
        // The lock has to come before the second check. The other way round, a card could be
        // stored between the check and the write.
        hemora::db::lockTables(db_, QStringLiteral("DiaErg"));
        taken = activeCard();
        if (taken) return;
        // The arguments go by position, and many of them are plain texts, so the compiler will not
        // notice two that are swapped.
        Module5::write_to_diaerg(PNR, AUFNAHME, card_.surname, master.text(QStringLiteral("vorname")),
                                 master.text(QStringLiteral("geschlecht")), master.text(QStringLiteral("gdat")), c[7], c[8],
                                 c[9], c[10], c[11], c[12], c[13], c[0], c[1], c[4], c[3], c[5], c[14], c[17], c[18], c[19],
                                 c[6], c[16], c[15], db_);
    });
    if (taken)
        platform::MsgBox(QStringLiteral("Die Kartennummer ") + kartennr + QStringLiteral(" gibt es bereits (DIAERG)!"),
                         platform::vbExclamation);
}

// Takes over the selected file: read it whole, log it, work through its cards, rename it, then
// close and open the review window. Without a selection steps 3 to 9 are left out, but step 10
// still runs, so the window closes in that case too.
void FrmDiErg::Command1_Click()
{
    Proc p("[FrmDiErg] Private Sub Command1_Click()");
    bool selected = true;
    QString fullPath, newName;
    Proc::Outcome cards = Proc::Completed;
    p(1, [&] {
        Command1->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        const QListWidgetItem* item = File1->currentItem();
        // A hidden list counts as no selection, even if it still has a current item.
        const QString name = item && !File1->isHidden() ? item->text() : QString();
        // Step 5 cuts three characters from the end of the path, so a name needs more than three.
        if (trim(name).size() > 3) {
            fullPath = QDir::toNativeSeparators(folder_ + QLatin1Char('/') + name);
            return;
        }
        selected = false;
        platform::MsgBox(QStringLiteral("Keine Datei Selektiert"), platform::vbOKOnly);
    });
    if (selected) {
        p(3, [&] { File1->setVisible(false); });
        p(4, [&] { db_ = db::Database::open(gDbArt, gDbName, gDbConnect); });
        p(5, [&] {
            const QString t = trim(fullPath);
            // "run1.txt" becomes "run1.GEL". The new ending no longer fits the "*.txt" filter of
            // listFiles, which is how a finished file drops out of the list.
            newName = t.left(t.size() - 3) + QStringLiteral("GEL");
        });
        p(6, [&] {
            // The file object ends with this step and closes the file, which matters for step 9:
            // Windows does not rename a file that is still open.
            QFile f(fullPath);
            if (!f.open(QIODevice::ReadOnly)) throw HemoraError(err::FileNotFound, f.errorString() + QStringLiteral(": ") + fullPath);
            lines_ = diamed::readLines(f.readAll());
            // Position and failure mark are members and would otherwise carry over from an earlier
            // file.
            nextLine_ = 0;
            readFailed_ = false;
        });
        // Logged before the first card, so the attempt is on record even if the takeover then
        // breaks off.
        p(7, [&] {
            const QDateTime modified = QFileInfo(fullPath).lastModified();
            Module5::frame::appendLog(gLogDiamed, QStringLiteral("datenübernahme") + QStringLiteral("von") + fullPath +
                                                      QStringLiteral(" Datum: ") +
                                                      platform::FormatDate(modified.date(), platform::ShortDateFormat()) +
                                                      QLatin1Char(' ') + modified.time().toString(QStringLiteral("HH:mm:ss")));
        });
        p(8, [&] {
            // Reset for each run, as one refused name would otherwise keep later files from being
            // renamed as well.
            cardKept_ = false;
            cards = Proc::outcomeOf([&] {
                while (read_data()) {
                    stringaufbereitung();
                    takeOverCard();
                }
            });
        });
        p(9, [&] {
            // A file whose takeover went on after an error keeps its name and is offered again; the
            // cards it did store are skipped then by the card check.
            if (p.outcome() != Proc::Completed || cards != Proc::Completed) return;
            // A card refused for its name is not lost with the renamed file: the file is offered
            // again, its stored cards skipped by the card check.
            if (cardKept_) return;
            // QFile::rename does not overwrite and would merely return false; the check ahead of
            // it gives this case a message of its own.
            if (QFileInfo::exists(newName))
                throw HemoraError(err::PathFileAccess, QStringLiteral("Datei bereits vorhanden: ") + newName);
            if (!QFile::rename(fullPath, newName))
                throw HemoraError(err::PathFileAccess, QStringLiteral("Umbenennen nicht möglich: ") + fullPath);
        });
    }
    p(10, [&] {
        Command1->setEnabled(true);
        Module2::ResetHourglass(this);
        // The database is set only if step 4 was reached and opened it.
        if (db_.isSet()) db_.close();
        // Nothing after this call uses a member of the window, and it should stay that way,
        // because the window has been closed by then.
        screens::closeWindow(this);
        // show may return nothing, and the review may have a parent of another type; in both cases
        // the move to the top left corner is left out.
        if (QWidget* review = screens::show(QStringLiteral("frmDiaData")))
            if (auto* sub = qobject_cast<QMdiSubWindow*>(review->parentWidget())) sub->move(0, 0);
    });
}

void FrmDiErg::Form_Unload(int& Cancel)
{
    Proc p("[FrmDiErg] Private Sub form_unload(Cancel As Integer)", {{"Cancel", Cancel}});
    p(1, [&] { Module2::ResetHourglass(this); });
    p(2, [&] { menus::restore(QStringLiteral("DiaMed")); });
}

void FrmDiErg::closeEvent(QCloseEvent* event)
{
    // More than one close event can arrive for a window; unloaded_ lets the unload steps, which
    // restore the menu, run just once.
    if (!unloaded_) {
        int cancel = 0;
        Form_Unload(cancel);
        unloaded_ = true;
    }
    QWidget::closeEvent(event);
}
