/*
 * Moves a traced unit to the status AUS with an issue date typed by the user. During the trace,
 * statusShown fills the list of new states, walkRowStarted hides the controls, and walkRowReady
 * shows either the choice or the reason why there is none. Choosing AUS opens the date field;
 * pbEdit_Click then checks the input, has the stock corrected and afterwards deals with the
 * archive's cancellations. The unit is taken from traced_, the date from the form.
 */
#include "units/FrmEditKonsStatus.h"

#include "data/UnitExpiry.h"

#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace db = hemora::db;


namespace {

hemora::trace::Options statusOptions()
{
    hemora::trace::Options o;
    o.module = "FrmEditKonsStatus";
    o.caption = QStringLiteral("Änderung Konservenstatus");
    o.editCaption = QStringLiteral("Änd&ern");
    return o;
}

// kCheckTitle heads the refusals and failures, kChangeTitle the success box.
const QString kChangeTitle = QStringLiteral("Änderung Konservenstatus");
const QString kCheckTitle = QStringLiteral("Ändern Konservenstatus");
const QString kNotDone = QStringLiteral("Die Änderung wurde NICHT durchgeführt.");

}  // namespace

FrmEditKonsStatus::FrmEditKonsStatus(QWidget* parent)
    : UnitTraceWindow(statusOptions(), parent)
{
    lNewState_[0] = new QLabel(QStringLiteral("In folgenden Status versetzen: "), this);
    lNewState_[0]->setObjectName(QStringLiteral("lNewState_0"));
    lNewState_[1] = new QLabel(QStringLiteral("Ausgabedatum (TT.MM.JJJJ): "), this);
    lNewState_[1]->setObjectName(QStringLiteral("lNewState_1"));
    cmbNewState_ = new QComboBox(this);
    cmbNewState_->setObjectName(QStringLiteral("cmbNewState"));
    txtAusDat_ = new QLineEdit(this);
    txtAusDat_->setObjectName(QStringLiteral("txtAusDat"));
    txtAusDat_->setMaxLength(10);
    lNoChange_ = new QLabel(this);
    lNoChange_->setObjectName(QStringLiteral("lNoChange"));
    lNoChange_->hide();
    auto* grid = new QGridLayout;
    grid->addWidget(lNewState_[0], 0, 0);
    grid->addWidget(cmbNewState_, 0, 1);
    // Lies in the same cell as cmbNewState_: the two must not be visible together, which
    // walkRowReady sees to.
    grid->addWidget(lNoChange_, 0, 1, 1, 2);
    grid->addWidget(lNewState_[1], 1, 0);
    grid->addWidget(txtAusDat_, 1, 1);
    grid->addWidget(pbEdit_, 1, 2);
    grid->setColumnStretch(3, 1);
    extraLayout()->addLayout(grid);
    // The date's row comes only with "AUS": every control keeps its place while hidden, so "Ändern"
    // stands where the person saw it.
    hemora::screens::keepPlaceWhenHidden({lNewState_[0], lNewState_[1], cmbNewState_, txtAusDat_, pbEdit_});
    setFixedSize(620, 340);

    // currentIndexChanged also fires when code changes the list, so cleanExtra and statusShown
    // block the signals while they do.
    connect(cmbNewState_, &QComboBox::currentIndexChanged, this,
            [this] { guardedCall("cmbNewState_Click", [this] { cmbNewState_Click(); }); });
    connect(txtAusDat_, &QLineEdit::textChanged, this, [this] { guardedCall("txtAusDat_Change", [this] { txtAusDat_Change(); }); });
    connect(pbEdit_, &QPushButton::clicked, this, [this] { guardedCall("pbEdit_Click", [this] { pbEdit_Click(); }); });
    txtAusDat_->installEventFilter(this);
    // Comes after the widgets, connections and filter, since the overrides work on them and a
    // virtual call from the base constructor would not reach this class.
    Form_Load();
    // What the archive did not take last time is offered first.
    if (hemora::settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1)
        guardedCall("Form_Load", [] {
            hemora::db::Database own = hemora::db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
            hemora::stock::offerPendingCancellations(own);
            own.close();
        });
}

bool FrmEditKonsStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtAusDat_ && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without a character (arrows, function keys) are the field's own.
        if (text.size() == 1) {
            // Characters are judged one by one: a key set to 0 is dropped, and returning true
            // keeps the event from the field. Putting the date into shape is left to
            // txtAusDat_Change.
            int key = text.at(0).unicode();
            Proc p(sig("Private Sub txtAusDat_KeyPress(KeyAscii As Integer)"), {{"KeyAscii", key}});
            p(1, [&] { mod_tools::only_number_point(key); });
            if (key == 0) return true;
        }
    }
    return UnitTraceWindow::eventFilter(watched, event);
}

void FrmEditKonsStatus::cleanExtra()
{
    lNewState_[0]->hide();
    lNewState_[1]->hide();
    {
        // Without the blocker, clear() could run cmbNewState_Click in the middle of the cleaning.
        const QSignalBlocker quiet(cmbNewState_);
        cmbNewState_->clear();
    }
    cmbNewState_->setEnabled(false);
    cmbNewState_->hide();
    lNoChange_->hide();
    lNoChange_->clear();
    txtAusDat_->setEnabled(false);
    txtAusDat_->hide();
    pbEdit_->setEnabled(false);
    pbEdit_->setToolTip(QString());
    pbEdit_->hide();
}

// Decides from the unit's status whether AUS is offered. Just the seven codes listed lead there;
// for others, AUS itself included, the list stays empty. walkRowReady reads an empty list as no
// change possible, so it has to run after this method.
void FrmEditKonsStatus::statusShown(const QString& code)
{
    static const QStringList toIssued{QStringLiteral("VRN"), QStringLiteral("VER"), QStringLiteral("BER"), QStringLiteral("ABG"),
                                      QStringLiteral("BEE"), QStringLiteral("UBK"), QStringLiteral("WTG")};
    const QSignalBlocker quiet(cmbNewState_);
    cmbNewState_->clear();
    shownCode_ = rtrim(code);
    if (toIssued.contains(code)) cmbNewState_->addItem(QStringLiteral("AUS"));
    // Offered, not chosen: the date appears only once the user picks the new state.
    cmbNewState_->setCurrentIndex(-1);
}

// Takes away choice and button until walkRowReady brings them back, so that the state of an
// earlier row cannot be acted on meanwhile.
void FrmEditKonsStatus::walkRowStarted()
{
    lNewState_[0]->hide();
    cmbNewState_->setEnabled(false);
    cmbNewState_->hide();
    lNoChange_->hide();
    pbEdit_->setEnabled(false);
    pbEdit_->hide();
}

void FrmEditKonsStatus::walkRowReady()
{
    pbEdit_->show();
    // Status AUS, for example, reads "Status AUS: keine Änderung möglich", a blank one "Ohne
    // Status: keine Änderung möglich". The button stays visible, so its tooltip can give the same
    // reason.
    if (cmbNewState_->count() == 0) {
        // Nothing to choose: said where the choice would stand, and "Ändern" cannot be pressed.
        const QString why = (shownCode_.isEmpty() ? QStringLiteral("Ohne Status") : QStringLiteral("Status ") + shownCode_) +
                            QStringLiteral(": keine Änderung möglich");
        lNewState_[0]->hide();
        cmbNewState_->setEnabled(false);
        cmbNewState_->hide();
        lNoChange_->setText(why);
        lNoChange_->show();
        pbEdit_->setEnabled(false);
        pbEdit_->setToolTip(why);
        return;
    }
    lNoChange_->hide();
    lNewState_[0]->show();
    cmbNewState_->setEnabled(true);
    cmbNewState_->show();
    pbEdit_->setEnabled(true);
    pbEdit_->setToolTip(QString());
}

void FrmEditKonsStatus::cmbNewState_Click()
{
    Proc p(sig("Private Sub cmbNewState_Click()"));
    p(1, [&] {
        // No selection gives an empty text and takes the other branch, which also empties the
        // date.
        if (cmbNewState_->currentText() == QLatin1String("AUS")) {
            lNewState_[1]->show();
            txtAusDat_->setEnabled(true);
            txtAusDat_->show();
            // Focus comes last, as a disabled field does not take it.
            txtAusDat_->setFocus();
        } else {
            txtAusDat_->clear();
            lNewState_[1]->hide();
            txtAusDat_->setEnabled(false);
            txtAusDat_->hide();
        }
    });
}

// Brings the date into shape while it is typed. setText raises textChanged and so calls this
// method once more; the comparison ends that as soon as create_dd_mm_yyyy has nothing left to
// change. The cursor is set to the end of the new text, so typing goes on there.
void FrmEditKonsStatus::txtAusDat_Change()
{
    Proc p(sig("Private Sub txtAusDat_Change()"));
    p(1, [&] {
        QString date = txtAusDat_->text();
        mod_tools::create_dd_mm_yyyy(date, QStringLiteral("."));
        if (date != txtAusDat_->text()) {
            txtAusDat_->setText(date);
            txtAusDat_->setCursorPosition(date.size());
        }
    });
}

// Steps 1 to 4 lock the button and test choice, date and movement; step 5 makes the correction,
// and a result other than Done ends the method after one box. Steps 7, 8 and 81 concern the
// archive and come after the correction is stored, so an error in them does not take the new
// status back.
void FrmEditKonsStatus::pbEdit_Click()
{
    Proc p(sig("Private Sub pbEdit_Click()"));
    p(1, [&] { pbEdit_->setEnabled(false); });
    bool go = false;
    p(2, [&] {
        go = cmbNewState_->currentText() == QLatin1String("AUS");
        if (!go) pbEdit_->setEnabled(true);
    });
    if (!go || p.left()) return;
    // Reset before the next check, so a step broken off by an error counts as not passed.
    go = false;
    p(3, [&] {
        go = mod_tools::validate_ddmmyyyy(txtAusDat_->text());
        if (go) return;
        platform::MsgBox(QStringLiteral("Falsches Datumsformat !!"), platform::vbCritical, kCheckTitle);
        txtAusDat_->setFocus();
        pbEdit_->setEnabled(true);
    });
    if (!go || p.left()) return;
    go = false;
    p(4, [&] {
        // Without a movement key, or while the trace has not marked its row ready, there is
        // nothing to correct.
        go = !rtrim(traced_.moveId).isEmpty() && traced_.ready;
        if (!go) platform::MsgBox(QStringLiteral("Für Konswervenbewegung keine entsprechenden Eintrag !!"), platform::vbCritical, kCheckTitle);
    });
    if (!go || p.left()) return;

    // The unit the trace ran with, whatever the fields hold by now.
    const hemora::stock::StatusCorrection c{traced_.knr, traced_.bart, traced_.pnr, traced_.aufnahme, traced_.stat, rtrim(traced_.moveId),
                                    txtAusDat_->text()};
    // Failed from the start: an error thrown in step 5 leaves it so and is reported as one.
    hemora::stock::CorrectionResult result = hemora::stock::CorrectionResult::Failed;
    QString refusal;
    QStringList dropped, owed;
    p(5, [&] { result = hemora::stock::correctToIssued(c, &refusal, &dropped, &owed); });
    if (result != hemora::stock::CorrectionResult::Done) {
        p(6, [&] {
            // One box: the unit, why, and that nothing was changed.
            QString why;
            if (result == hemora::stock::CorrectionResult::Failed)
                why = QStringLiteral("Die Konserve ") + c.knr + QLatin1Char(' ') + c.bart +
                      QStringLiteral(" konnte wegen eines Fehlers nicht geändert werden.");
            else if (result == hemora::stock::CorrectionResult::Changed)
                why = QStringLiteral("Die Konserve ") + c.knr + QLatin1Char(' ') + c.bart +
                      QStringLiteral(" wurde seit der Suche an einem anderen Arbeitsplatz geändert, bitte neu suchen.");
            else if (result == hemora::stock::CorrectionResult::Refused)
                why = refusal;
            else if (result == hemora::stock::CorrectionResult::NoMovement)
                why = QStringLiteral("Die Konservenbewegung der Konserve ") + c.knr + QLatin1Char(' ') + c.bart +
                      QStringLiteral(" gibt es nicht mehr, bitte neu suchen.");
            // A refusal that brings no text still tells the user that the change was not made.
            platform::MsgBox(why.isEmpty() ? kNotDone : why + QStringLiteral("\r\n") + kNotDone, platform::vbCritical, kCheckTitle);
            pbEdit_->setEnabled(true);
        });
        return;
    }
    // Stays open until the next trace or the window's closing.
    p(7, [&] { db_ = db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); });
    p(8, [&] {
        if (hemora::settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1) hemora::stock::reverseAfterCorrection(c, db_);
    });
    // Committed: the user learns of it, whatever became of the archive and SAP afterwards; a
    // cancellation the archive did not take is named, kept and offered again.
    QString kept;
    if (!dropped.isEmpty())
        kept = QStringLiteral("\r\nNicht mehr gesendet (die Verabreichung besteht nicht mehr): ") + dropped.join(QStringLiteral(", "));
    // What the change noted pending stays so until a try took it: without the connection, all of it.
    QStringList pending = owed;
    // Reads again what is still noted, so cancellations taken in step 8 drop off the list. With
    // the setting off, or without an open connection, the list stays as correctToIssued gave it.
    p(81, [&] {
        if (hemora::settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) return;
        if (db_.isSet() && db_.isOpen()) pending = hemora::stock::pendingCancellations(db_, c.knr, c.bart);
    });
    if (!pending.isEmpty())
        kept += QStringLiteral("\r\nDie Stornierung des Transfusionsberichts ") + pending.join(QStringLiteral(", ")) +
                QStringLiteral(" hat das Archiv NICHT übernommen: sie ist vorgemerkt und wird beim nächsten Öffnen erneut angeboten.");
    hemora::menus::say(QStringLiteral("Konserve ") + c.knr + QLatin1Char(' ') + c.bart + QStringLiteral(" auf Status AUS gesetzt, Ausgabedatum ") +
               c.ausdatum + QStringLiteral(", Patient ") + rtrim(c.pnr) + QStringLiteral(" Aufnahme ") + rtrim(c.aufnahme));
    platform::MsgBox(QStringLiteral("Änderung erfolgreich durchgeführt") + kept, platform::vbInformation, kChangeTitle);
    p(9, [&] { DoClean(); });
    pbEdit_->setEnabled(true);
}
