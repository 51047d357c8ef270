// The admission screen's opening and closing, its search, request, emergency-entry and notice
// handlers, and its registration.
#include "patients/frmPateinneux1.h"
#include "controls/FocusLeave.h"
#include "core/ErrDesk.h"
#include "patients/Frm_MutterKind.h"
#include "patients/KisRequest.h"

#include "controls/DataGrid.h"
#include "controls/HeldUpdates.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_extratests.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_admission.h"
#include "platform/Platform.h"
#include "data/LookupServices.h"

#include <array>
#include <QPointer>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <utility>

namespace hemora {

namespace {

// Turns a scoped enum value into the index of the widget arrays (fields_, buttons_, boxes_,
// captions_). No range check is made, so an enumerator's position and the place of its widget in
// the array have to stay in step.
template <class E>
constexpr size_t ix(E e) { return static_cast<size_t>(e); }


}  // namespace

// Wires buttons, boxes, grids and timers to their handlers. The text fields are not wired here:
// their keys, clicks and focus changes come through eventFilter(). With this as the context
// object, the connections end with the screen.
void frmPateinneux1::connectHandlers()
{
    connect(buttons_[ix(Button::CSuchen)], &QPushButton::clicked, this, [this] { CSuchen_Click(); });
    connect(buttons_[ix(Button::CAbbrPatDat)], &QPushButton::clicked, this, [this] { CAbbrPatDat_Click(); });
    // The outcome is dropped here. What follows from it (message, focus, emptied screen) has
    // already been done inside commit().
    connect(buttons_[ix(Button::CWeiter)], &QPushButton::clicked, this, [this] { commit(); });
    connect(buttons_[ix(Button::CBGRBest)], &QPushButton::clicked, this, [this] { CBGRBest_Click(); });
    connect(buttons_[ix(Button::pbAnforderungen)], &QPushButton::clicked, this, [this] { pbAnforderungen_Click(); });
    connect(buttons_[ix(Button::CAufnehmen)], &QPushButton::clicked, this,
            [this] { CAufnehmen_Click(); });
    connect(buttons_[ix(Button::CNeuaufnahme)], &QPushButton::clicked, this,
            [this] { CNeuaufnahme_Click(); });
    connect(buttons_[ix(Button::Command3)], &QPushButton::clicked, this, [this] { Command3_Click(); });
    // Buttons whose work comes with later parts of the program.
    connect(buttons_[ix(Button::Command1)], &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(buttons_[ix(Button::Command5)], &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(buttons_[ix(Button::Command_MUKI)], &QPushButton::clicked, this, [this] { Command_MUKI_Click(); });
    connect(buttons_[ix(Button::Command2)], &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(buttons_[ix(Button::CKISLOkal)], &QPushButton::clicked, this, [this] { CKISLOkal_Click(); });
    connect(buttons_[ix(Button::cmddde)], &QPushButton::clicked, this, [this] { cmddde_Click(); });
    connect(timer3_, &QTimer::timeout, this, [this] { Timer3_Timer(); });
    connect(timer4_, &QTimer::timeout, this, [this] { Timer4_Timer(); });
    connect(buttons_[ix(Button::CArbeitsliste)], &QPushButton::clicked, this, [this] { CArbeitsliste_Click(); });
    connect(buttons_[ix(Button::Command4)], &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(buttons_[ix(Button::CBefDru)], &QPushButton::clicked, this, [this] { CBefDru_Click(); });
    connect(buttons_[ix(Button::CBefDru2)], &QPushButton::clicked, this, [this] { CBefDru2_Click(); });
    connect(buttons_[ix(Button::pbBGRFromKorvadoc)], &QPushButton::clicked, this, [this] { pbBGRFromKorvadoc_Click(); });
    connect(buttons_[ix(Button::pbshowKorvadoc)], &QPushButton::clicked, this, [this] { pbshowKorvadoc_Click(); });
    connect(buttons_[ix(Button::pbshowKorvadoc2)], &QPushButton::clicked, this, [this] { pbshowKorvadoc2_Click(); });
    // stateChanged is sent when the state really changes, by a click or by code setting the box.
    // These handlers can therefore also run while another handler or a reset changes the boxes.
    // The cast is unchecked: a box passed here must be a QCheckBox.
    const auto onChange = [this](Box b, void (frmPateinneux1::*handler)()) {
        connect(static_cast<QCheckBox*>(boxes_[ix(b)]), &QCheckBox::stateChanged, this, [this, handler] { (this->*handler)(); });
    };
    onChange(Box::Ch_Kreuzblut, &frmPateinneux1::Ch_Kreuzblut_Click);
    onChange(Box::ChBgrBest, &frmPateinneux1::ChBgrBest_Click);
    onChange(Box::Chk_Notfall, &frmPateinneux1::Chk_Notfall_Click);
    onChange(Box::Chkind, &frmPateinneux1::chkind_Click);
    onChange(Box::C_E_BLUT_SPENDE, &frmPateinneux1::C_E_BLUT_SPENDE_Click);
    // activated comes from a choice by the user, even of the entry already current, and not from
    // setCurrentIndex(). Code that moves the list and wants the product's consequences has to call
    // ComboBart_Click() itself.
    connect(comboBart_, &QComboBox::activated, this, [this] { ComboBart_Click(); });
    connect(grid(Grid::PatDat), &DataGrid::clicked, this, [this] { patdat_Click(); });
    connect(grid(Grid::PatDat), &DataGrid::doubleClicked, this, [this] { patdat_DblClick(); });
    connect(abo_, &vlxEntryBase::clicked, this, [this] { vlxBlutgruppePlus1_Click(); });
    connect(rh_, &vlxEntryBase::clicked, this, [this] { vlxRhplus1_Click(); });
    connect(timer1_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(timer5_, &QTimer::timeout, this, [this] { Timer5_Timer(); });
}

// Sees the events of the watched widgets before they do. Only a key press that fieldEvent()
// refused is swallowed; focus changes start the enter and leave handlers and are then passed on,
// so the widgets still draw their cursor and selection.
bool frmPateinneux1::eventFilter(QObject* watched, QEvent* event)
{
    // True means that the typed character was set to 0 and must not reach the field. An "x" typed
    // in TKlasse, for instance, steps the class on and is then dropped here.
    if (fieldEvent(watched, event)) return true;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // A window losing or regaining activation is no focus change inside the screen; a field is
        // left only for another control of this screen, never for another window or the closing.
        const auto* focus = static_cast<QFocusEvent*>(event);
        const auto it = fieldOf_.constFind(watched);
        if (it != fieldOf_.constEnd()) {
            if (event->type() == QEvent::FocusIn) {
                // Closing a context menu gives the focus back with PopupFocusReason. Taken as an
                // entry, it would run TPnr_GotFocus() again, for example, and put the list of
                // found patients away.
                if (focus->reason() != Qt::ActiveWindowFocusReason && focus->reason() != Qt::PopupFocusReason) enterField(*it);
            } else if (hemora::leftWithinScreen(focus, this)) {
                leaveField(*it);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The reset puts the cursor into the first search field for the next patient: the list of found
// patients stays in view with its rows (the next admission is often one of them). A person entering
// the field starts a new search and puts the list away.
void frmPateinneux1::placeResetFocus(QLineEdit* field)
{
    // A window a follow-up opened (the unit assignment) stays in front: the field takes the focus
    // when this screen is worked again, never by pulling it over that window.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Stays null when the screen does not sit in an MDI area. The field then takes the focus at
    // once, further down.
    QMdiSubWindow* front = sub && sub->mdiArea() ? sub->mdiArea()->activeSubWindow() : nullptr;
    if (front && front != sub && front->isVisible()) {
        // The wait for the next activation can outlast the field, so the lambda holds a guarded
        // pointer that turns null when the widget is destroyed.
        QPointer<QLineEdit> later(field);
        connect(sub, &QMdiSubWindow::aboutToActivate, this, [this, later] {
            if (!later || !later->isVisible() || !later->isEnabled()) return;
            // The flag is raised again here because the reset that asked for the focus ended long
            // ago. Without it, Tname_GotFocus() would take this move for a person's and hide the
            // found patients.
            const bool before = std::exchange(resetFocus_, true);
            later->setFocus(Qt::OtherFocusReason);
            resetFocus_ = before;
        }, Qt::SingleShotConnection);
        return;
    }
    // The former value is put back, not false: resetScreen() calls this with the flag already
    // raised and still needs it raised for its later page switch.
    const bool before = std::exchange(resetFocus_, true);
    field->setFocus(Qt::OtherFocusReason);
    resetFocus_ = before;
}

// The three fields handled here are competing ways to search. Entering one empties the others, so
// that a leftover number or name does not steer the next search.
void frmPateinneux1::enterField(Field f)
{
    switch (f) {
    case Field::Tname: Tname_GotFocus(); break;
    case Field::TPnr: TPnr_GotFocus(); break;
    case Field::TKisNr: Tkisnr_GotFocus(); break;
    default: break;
    }
}

// Runs when the focus goes to another control of this screen. Most handlers only clean the text,
// but TPnr starts a search and TGebdat may show a message and take the focus back.
void frmPateinneux1::leaveField(Field f)
{
    switch (f) {
    case Field::Tname: Tname_LostFocus(); break;
    case Field::TVname: TVname_LostFocus(); break;
    case Field::TPnr: TPnr_LostFocus(); break;
    case Field::TKisNr: Tkisnr_LostFocus(); break;
    case Field::TGebdat: TGebdat_lostfocus(); break;
    case Field::vorname: vorname_LostFocus(); break;
    default: break;
    }
}

// ---- opening and closing

void frmPateinneux1::Form_Load()
{
    // Runs once the registry has opened the screen. The steps build on one another: the database
    // opened in step 3 serves the later queries, and the reset in step 19 comes before the lists
    // and proposals are filled.
    Proc p("[frmPateinneux1] Private Sub Form_Load()");
    // Null when the screen is not inside an MDI sub window. The steps below then leave the size
    // alone and move the widget itself.
    auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
    p(1, [&] {
        // The 7 pixels taken off below are 100 / 15 = 6.7, rounded up. Only the width changes; the
        // height stays as it is.
        if (settings::integer("MAXIMIZE_PATEIN") != 1 || !sub || !sub->mdiArea()) return;
        // The main window's inner width less 100 twips (15 twips a pixel).
        sub->resize(sub->mdiArea()->viewport()->width() - 7, sub->height());
    });
    // "0" stands for no end time. Ch_Kreuzblut_Click() replaces it with a twelve-digit time, and
    // commit() hands the string on to the store.
    p(2, [&] {
        sKreuzblutBis_ = QStringLiteral("0");
        platform::DoEvents();
        iKisErweitertNeu_ = 0;
    });
    p(3, [&] {
        // keep_ is built on db_, so it is let go before db_ is replaced and built anew afterwards.
        // In another order it would belong to the previous connection.
        keep_.reset();
        db_ = db::Database::open(gDbArt, gDbName, gDbConnect);
        keep_.emplace(db_);
        platform::DoEvents();
    });
    p(4, [&] {
        if (sub) sub->move(0, 0);
        else move(0, 0);
    });
    p(5, [&] {
        const int len = settings::integer("ANM1_MAX_LEN");
        fields_[ix(Field::TAnm)]->setMaxLength(len);
        fields_[ix(Field::TInt)]->setMaxLength(len);
        gAdmFromKisLocal = 0;
    });
    p(6, [&] { captions_[ix(Caption::l_anwendercode)]->setText(gUserCode); });
    p(7, [&] { tab_->setCurrentIndex(0); });
    // Starts the blinking of the notices. Timer1_Timer() sets the interval anew at each tick, so
    // the one the timer starts with holds for the first tick only.
    p(8, [&] { timer1_->start(); });
    p(9, [&] { menus::holdForWindow(QStringLiteral("PAt_auf"), Name); });
    p(10, [&] { buttons_[ix(Button::CBGRBest)]->hide(); });
    p(11, [&] {
        const short n = settings::integer("BGR_ARBPL_ANZAHL");
        buttons_[ix(Button::CArbeitsliste)]->setText(QStringLiteral("Arbeitsliste ") + QString::number(n) +
                                                      QStringLiteral("er Paket Drucken"));
        captions_[ix(Caption::Label7)]->clear();
        combo1_->hide();
    });
    p(12, [&] {
        const QString mac = settings::text(QStringLiteral("BEZ_MAC"));
        // Looked up by object name because the same setting captions several labels. A name that
        // is not found is passed over, so a renamed label silently keeps its old text.
        for (const char* n : {"LKisNr", "Label5", "LKMAC20"})
            if (auto* l = findChild<QLabel*>(QString::fromLatin1(n))) l->setText(mac);
        if (auto* l = findChild<QLabel*>(QStringLiteral("LKLIC"))) l->setText(settings::text(QStringLiteral("BEZ_LIC")));
    });
    p(13, [&] {
        setBoxCaption(Box::C_AK_scr, settings::text(QStringLiteral("AKSCR_CAPTION")));
        const short v = settings::integer("AK_SCR_VALUE");
        // Only 1 and 2 are taken over from the setting; another value, such as 3 or -1, counts as
        // 0.
        setBoxState(Box::C_AK_scr, v == 1 || v == 2 ? v : 0);
        setBoxCaption(Box::ChAKUnter, settings::text(QStringLiteral("AKSUCHE_CAPTION")));
        setBoxVisible(Box::ChAKUnter, settings::integer("AKSUCHE_VISIBLE") != 0);
        setBoxVisible(Box::Chk_kaelte, settings::integer("KAELTEAGGLUTININE_VISIBLE") != 0);
        setBoxVisible(Box::CdirCoombs, settings::integer("DIRCOOMBS_VISIBLE") != 0);
        setBoxVisible(Box::CMonoCoombs, settings::integer("MONOCOOMBS_VISIBLE") != 0);
        setBoxVisible(Box::C_E_BLUT_SPENDE, settings::integer("E_BLUT_SPENDE") != 0);
    });
    // Comes after E_BLUT_SPENDE has set the autologous box in step 13. chkind_Click() and
    // resetScreen() keep the same order, general setting first, so that this call has the last
    // word on the box.
    p(14, [&] { Module6::applyLindgauAutologous(*this); });
    p(15, [&] { setFieldEnabled(Field::TKlasse, true); });
    p(16, [&] {
        // One of two button sets stays: without BEFUND_LINDGAU the Korvadoc buttons and captions
        // go, with it the two CBefDru buttons go. Disabling them as well as hiding them also shuts
        // off their keyboard shortcuts.
        if (settings::integer("BEFUND_LINDGAU") != 1) {
            for (Button b : {Button::pbshowKorvadoc, Button::pbBGRFromKorvadoc, Button::pbshowKorvadoc2}) {
                setButtonEnabled(b, false);
                setButtonVisible(b, false);
            }
            for (Caption c : {Caption::lkorvadoc, Caption::lKISkorvadoc, Caption::lKISBGR, Caption::lKISBGRKH}) {
                captions_[ix(c)]->setEnabled(false);
                setCaptionVisible(c, false);
            }
        } else {
            for (Button b : {Button::CBefDru, Button::CBefDru2}) {
                setButtonEnabled(b, false);
                setButtonVisible(b, false);
            }
        }
    });
    p(17, [&] { setPanelVisible(Panel::Frame1, settings::integer("PAT_LFDNR") == 1); });
    p(18, [&] {
        fields_[ix(Field::Arzt_0)]->setMaxLength(settings::integer("ANFARZT_MAXLENGTH"));
        fields_[ix(Field::Arzt_1)]->setMaxLength(settings::integer("ABNARZT_MAXLENGTH"));
    });
    // Needs the open database, and runs before the product and account lists, the start series and
    // the sample time are filled below, so that emptying the screen cannot undo them.
    p(19, [&] { Module6::reset_patein(db_); });
    p(20, [&] {
        // 0 is the normal admission. In the other modes the title goes on the sub window too, as
        // that is the frame the user sees.
        if (gAcuteIssueMode == 0) return;
        setWindowTitle(QStringLiteral("Akuter Blutausgang"));
        if (sub) sub->setWindowTitle(windowTitle());
    });
    p(21, [&] { service(lookupServices().Killbgraz_liste, "Killbgraz_liste")(db_); });
    p(22, [&] {
        // The list begins with an entry of blanks, so index 0 is no product and the products added
        // in step 24 start at index 1. The list has to be cleared before that step, not after it.
        comboBart_->clear();
        comboBart_->addItem(QStringLiteral("      "));
    });
    p(23, [&] {
        // Handed over by reference for the service to fill. The field and the caption then show
        // the same series.
        QString serie = QStringLiteral(" ");
        service(lookupServices().bgr_startserie, "bgr_startserie")(serie, db_);
        fields_[ix(Field::TStartSerie)]->setText(serie);
        captions_[ix(Caption::Serie)]->setText(serie);
    });
    p(24, [&] {
        // The trimmed text of an entry is also its key: ComboBart_Click() passes the shown text to
        // the product lookup. A change to how entries are written here therefore has to suit that
        // lookup.
        const db::Recordset rs = db_.query(QStringLiteral("select blutart, pos, aktiv from Blutart where aktiv = -1 order by pos"));
        for (const QVariantList& r : rs.rows()) comboBart_->addItem(vb::trim(r.at(0).toString()));
    });
    p(25, [&] {
        comboStat_->clear();
        comboStat_->addItem(QStringLiteral("    "));
        const db::Recordset rs = db_.query(QStringLiteral("select stat, aktiv from konten where aktiv = -1"));
        for (const QVariantList& r : rs.rows()) comboStat_->addItem(vb::trim(r.at(0).toString()));
    });
    p(26, [&] {
        // Either request system brings the button. Step 27 may take it away again, so the two
        // steps must keep this order.
        if (settings::integer("PCS_ANFORDERUNG") != 1 && settings::integer("SAP_ANFORDERUNG") != 1) return;
        setButtonVisible(Button::pbAnforderungen, true);
        setButtonEnabled(Button::pbAnforderungen, true);
    });
    p(27, [&] {
        // Narrows step 26 for SAP sites: with no order in state NEW or STO at opening, there is
        // nothing to work on and the button goes. A site that has only PCS_ANFORDERUNG keeps it
        // without this check.
        if (settings::integer("SAP_ANFORDERUNG") != 1) return;
        const db::Recordset rs =
            db_.query(QStringLiteral("select * from SAPANF where HMRSTATUS = 'NEW' or HMRSTATUS = 'STO'"));
        if (rs.isEOF()) {
            setButtonVisible(Button::pbAnforderungen, false);
            setButtonEnabled(Button::pbAnforderungen, false);
        }
    });
    p(28, [&] {
        const std::pair<Box, const char*> bySetting[] = {{Box::ChK_Thrombo_funktion, "THROMBO_FUNKTION"},
                                                         {Box::Chk_HEPA, "HEPARIN"},
                                                         {Box::cICTSGP, "ICTSGP_BEI_AUFNAHME"}};
        for (const auto& [b, key] : bySetting) {
            // Only 1 switches these boxes on, while step 13 takes any value but 0. A setting of -1
            // would show a box there and hide one here.
            const bool on = settings::integer(key) == 1;
            setBoxVisible(b, on);
            setBoxEnabled(b, on);
        }
    });
    p(29, [&] {
        // Three boxes: an active extra test beyond the third has none and is never requested here.
        const Box boxes[] = {Box::chk_ExtraTest_0, Box::chk_ExtraTest_1, Box::chk_ExtraTest_2};
        for (int i = 0; i < gExtraTestCount && i < 3; ++i) {
            // -1 marks an active test. A skipped test leaves its box unused and the others do not
            // move up: with tests 0 and 2 active, boxes 0 and 2 appear, so box i always belongs to
            // test i.
            if (gExtraTestAktiv[static_cast<size_t>(i)] != -1) continue;
            setBoxCaption(boxes[i], gExtraTestBez[static_cast<size_t>(i)]);
            setBoxVisible(boxes[i], true);
            setBoxEnabled(boxes[i], true);
        }
    });
    p(30, [&] {
        // -1 switches the name check in Tname_LostFocus() on. With NAME_FIRST the cursor is not
        // moved here but by the timer, when the event loop runs again after the opening.
        bNamePruefen_ = -1;
        if (settings::integer("NAME_FIRST") == 1) timer5_->start();
    });
    p(31, [&] { setGridVisible(Grid::SSDBGrid_RB, false); });
    // Switches the two buttons off as step 16 did, now after the reset of step 19, so the result
    // holds whatever that reset did to them.
    p(32, [&] {
        if (settings::integer("BEFUND_LINDGAU") != 1) return;
        for (Button b : {Button::CBefDru, Button::CBefDru2}) {
            setButtonEnabled(b, false);
            setButtonVisible(b, false);
        }
    });
    p(33, [&] {
        const bool on = settings::integer("ASTM") == 3 && settings::integer("AUTOVUE_PATNRTYP") == 3;
        setBoxVisible(Box::chkAuftrtag4Automaten, on);
        setBoxEnabled(Box::chkAuftrtag4Automaten, on);
    });
    p(34, [&] {
        // Visible and enabled are set together for the caption and its field. The enabled state
        // also decides later proposals: step 35 and proposeSampleTime() ask for it before they
        // fill the field.
        const bool date = settings::integer("PATAUF_ABDATUM_ENABLED") == 1;
        for (QWidget* w : {static_cast<QWidget*>(captions_[ix(Caption::lAbnahmeDat)]), static_cast<QWidget*>(fields_[ix(Field::txtAbDat)])}) {
            w->setVisible(date);
            w->setEnabled(date);
        }
        const bool time = settings::integer("PATAUF_ABZEIT_ENABLED") == 1;
        for (QWidget* w : {static_cast<QWidget*>(captions_[ix(Caption::lAbnahmeZeit)]), static_cast<QWidget*>(fields_[ix(Field::txtAbZeit)])}) {
            w->setVisible(time);
            w->setEnabled(time);
        }
        // The screen's reset proposed them while they were still on: a field the site switched off
        // holds nothing, or the admission would store a sample time nobody saw.
        if (!date) setFieldText(Field::txtAbDat, QString());
        if (!time) setFieldText(Field::txtAbZeit, QString());
    });
    p(35, [&] {
        // The clock is read once for both fields so that they belong together. With two readings
        // around midnight, the old day could be paired with 00:00 of the new one.
        const QDateTime now = clock::now();
        if (isFieldEnabled(Field::txtAbDat) && settings::integer("PATAUF_ABDATUM_VORSCHLAGEN") == 1)
            setFieldText(Field::txtAbDat, now.date().toString(QStringLiteral("dd.MM.yyyy")));
        if (isFieldEnabled(Field::txtAbZeit) && settings::integer("PATAUF_ABZEIT_VORSCHLAGEN") == 1)
            setFieldText(Field::txtAbZeit, now.time().toString(QStringLiteral("HH:mm")));
    });
    p(36, [&] { Module2::ResetHourglass(this); });
}

void frmPateinneux1::closeEvent(QCloseEvent* event)
{
    // Set before form_unload() runs, because its question box and DoEvents() process events: a
    // second close arriving meanwhile must not start the unload, and the question, again.
    if (!closing_) {
        closing_ = true;
        form_unload();
    }
    QWidget::closeEvent(event);
}

void frmPateinneux1::form_unload()
{
    Proc p("[frmPateinneux1] Private Sub form_unload(Cancel As Integer)", {{"Cancel", 0}});
    p(1, [&] { hide(); });
    p(2, [&] {
        // The question is asked only when it makes sense: not in acute issue mode (-1), not with
        // an empty queue grid, and not where ALDRUCK_STOP is 1.
        if (gAcuteIssueMode == -1 || gridRowCount(Grid::PatEinGrid) < 1 || settings::integer("ALDRUCK_STOP") == 1) return;
        const int answer = platform::MsgBox(QStringLiteral("Wollen Sie jetzt einen Arbeitsplatzzettel?"),
                                            platform::vbQuestion | platform::vbYesNo);
        platform::DoEvents();
        if (answer == platform::vbYes) {
            short all = 0;
            Module6::arbeitsliste(all, db_);
        } else {
            // Until their work list is printed these admissions are on no blood-group list: said.
            const int n = gridRowCount(Grid::PatEinGrid);
            // The sentence follows the count: with n = 1 it reads "1 Aufnahme wartet ... steht
            // sie", with n = 3 "3 Aufnahmen warten ... stehen sie". Both places that depend on n
            // have to be changed together.
            menus::say(QString::number(n) + (n == 1 ? QStringLiteral(" Aufnahme wartet") : QStringLiteral(" Aufnahmen warten")) +
                       QStringLiteral(" in \"Aufnahmen zur BGR-Bestg.\": erst nach \"Arbeitsliste 10er Paket Drucken\" ") +
                       (n == 1 ? QStringLiteral("steht sie") : QStringLiteral("stehen sie")) +
                       QStringLiteral(" in der Blutgruppenliste und unter \"Prüfe ASTM-Daten\"."));
        }
    });
    // The menu items come back with the registry's closing of the screen.
    p(3, [&] { platform::DoEvents(); });
    // Outside the numbered steps, so that the timers stop and the screen is signed off even when a
    // step above has failed.
    timer1_->stop();
    timer5_->stop();
    // Only this screen's own entry is cleared. If another instance has registered itself
    // meanwhile, its pointer stays.
    if (admissionScreen() == this) setAdmissionScreen(nullptr);
}

// ---- search

void frmPateinneux1::traceSearch()
{
    // One reading of the clock supplies the date and the time of the log entry. The entry is
    // appended and changes nothing in the search itself.
    const QDateTime now = clock::now();
    // A blank user code is logged as "0", so the line keeps the same number of parts.
    const QString user = vb::trim(gUserCode).isEmpty() ? QStringLiteral("0") : vb::trim(gUserCode);
    // The sum goes into the log only. It does not tell which source is on: GET_FROM_DUKO at 2
    // gives 2, and so do two other settings at 1 each.
    const int sum = settings::integer("GET_FROM_DUKO") + settings::integer("PATDAT_SYSTEMA") + settings::integer("GET_FROM_PCS") + settings::integer("GET_FROM_SAP") +
                    settings::integer("GET_FROM_HL7");
    appendAnsi(platform::ProgramFile(QStringLiteral("RFC.LOG")),
               now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("H:mm:ss")) +
                   QLatin1Char(' ') + user + QLatin1Char(' ') + QString::number(QApplication::topLevelWidgets().size()) +
                   QStringLiteral("\r\n\tCSuchen_Click ") + fieldText(Field::TKisNr) + QStringLiteral("\r\n\r\n") +
                   QStringLiteral("Summe aus G_GET_FROM_DUKO + G_PATDAT_SYSTEMA + G_GET_FROM_PCS + G_GET_FROM_SAP + "
                                  "G_GET_FROM_HL7 = ") +
                   kis::signedNumber(sum) + QStringLiteral("\r\n\r\n"));
}

// Searches in one of two ways. A number in TKisNr normally goes to kisSearch(); otherwise the
// local tables are read, first the queue PATEIN for a warning, then PATSTAMM for the list of found
// patients. Besides the button, TPnr_LostFocus() starts it too.
void frmPateinneux1::CSuchen_Click()
{
    Proc p("[frmPateinneux1] Private Sub CSuchen_Click()");
    // A person taken over by an earlier search and the order lines belonging to that choice go
    // first, before anything can fail. Otherwise a search without a result could leave them
    // attached to the next patient.
    setTaken(std::nullopt);
    Module6::ClearSAPOrderIDS();
    p(1, [&] {
        Module2::SetHourglass(this);
        bPatUnterschiedlich_ = false;
        for (QString* g : {&gKisName, &gKisVorname, &gKisGebDat, &gKisGeschlecht, &gKisSvNr, &gKisPatNr}) g->clear();
        // Off while the search runs: the DoEvents() calls below would let a second click start
        // another search inside this one.
        setButtonEnabled(Button::CSuchen, false);
    });
    p(2, [&] {
        if (settings::integer("TRACE_RFC") == 1) traceSearch();
    });
    p(3, [&] { Module6::ClearSAPOrderIDS(); });
    bool local = true;
    // GET_FROM_DUKO at 2 keeps even a search with a typed number local. If this step fails, local
    // keeps its starting value true and the database is searched.
    p(4, [&] { local = vb::trim(fieldText(Field::TKisNr)).isEmpty() || settings::integer("GET_FROM_DUKO") == 2; });
    if (!local) {
        kisSearch(p);
    } else {
        p(6, [&] {
            // The search can start while the cursor is still in a name field, so both names are
            // cleaned as if it had left them. A patient number of 8 characters finds its patient
            // without names, and this is skipped.
            if (vb::trim(fieldText(Field::TPnr)).size() != 8) {
                Tname_LostFocus();
                TVname_LostFocus();
            }
        });
        bool criteria = true;
        p(7, [&] {
            // A first name or a social security number alone is no criterion. With only TVname
            // filled, the message appears and no table is read.
            criteria = !(vb::trim(fieldText(Field::TPnr)).isEmpty() && vb::trim(fieldText(Field::Tname)).isEmpty() &&
                         vb::trim(fieldText(Field::TKisNr)).isEmpty());
            if (!criteria) platform::MsgBox(QStringLiteral("Keine Suchkriterien eingegeben"), platform::vbExclamation);
        });
        if (criteria) {
            QString name, vname, pnr;
            bool queued = false;
            p(8, [&] {
                name = vb::trim(fieldText(Field::Tname)).toUpper();
                vname = vb::trim(fieldText(Field::TVname)).toUpper();
                pnr = vb::trim(fieldText(Field::TPnr)).toUpper();
            });
            p(9, [&] {
                QString sql;
                QVariantList params;
                // Whether she is queued is all this asks.
                Module6::pat_such_string(sql, params, QStringLiteral("PATEIN"), name, vname, pnr, QString(), QString(),
                                         QLatin1StringView("pnr"));
                // An empty statement means that the search text gave no condition. The queue is
                // then not asked and queued stays false.
                if (sql.isEmpty()) return;
                const db::Recordset rs = db_.query(sql, params);
                // Only a warning: the search goes on into PATSTAMM afterwards. In acute issue mode
                // it is left out and the queue page is not brought forward.
                if (!rs.isEOF() && gAcuteIssueMode == 0) {
                    queued = true;
                    // The queue is in view behind the message. Step 10 goes back to the first
                    // page, and step 12 returns here only if PATSTAMM gave no hit.
                    tab_->setCurrentIndex(1);
                    // The name as typed, without a blank left by an empty first name.
                    const QString whole = vb::trim(vb::trim(name) + QLatin1Char(' ') + vb::trim(vname));
                    platform::MsgBox(QStringLiteral("Ein Patient mit dem Namen ") + whole +
                                         QStringLiteral(" befindet sich bereits in Ihrer Arbeitsliste"),
                                     platform::vbExclamation);
                }
                platform::DoEvents();
            });
            QString svnr;
            p(10, [&] {
                tab_->setCurrentIndex(0);
                const QString typed = fieldText(Field::txtSVNR);
                if (!vb::trim(typed).isEmpty()) svnr = vb::rtrim(typed);
            });
            db::Recordset found;
            p(11, [&] {
                QString sql;
                QVariantList params;
                // The grid's columns only: the others would be read and converted for nothing.
                Module6::pat_such_string(sql, params, QStringLiteral("PATSTAMM"), name, vname, pnr, QString(), svnr,
                                         QLatin1StringView("Pnr, SVNR, Name, vorname, gdat, BGR, GESCHLECHT"));
                // Emptied before the query, so that a failing read leaves an empty list and not
                // the patients of the last search, who could still be chosen.
                clearGrid(Grid::PatDat);
                if (!sql.isEmpty()) found = db_.query(sql, params);
            });
            p(12, [&] {
                // The names must all be in the select list of step 11, and their order is the
                // order of the cells in each grid row. A new column has to be added there, here
                // and in the grid.
                static const char* columns[] = {"Pnr", "SVNR", "Name", "vorname", "gdat", "BGR", "GESCHLECHT"};
                // Each column found once by its name, the rows handed to the grid together; a read
                // that failed and was passed over gave no rows and has no columns to find.
                std::array<int, std::size(columns)> at{};
                found.MoveFirst();
                if (!found.isEOF())
                    for (size_t c = 0; c < std::size(columns); ++c) {
                        at[c] = found.indexOf(QString::fromLatin1(columns[c]));
                        if (at[c] < 0) found.field(QString::fromLatin1(columns[c]));  // raises the missing column
                    }
                QList<QStringList> rows;
                rows.reserve(found.RecordCount());
                for (; !found.isEOF(); found.MoveNext()) {
                    QStringList cells;
                    cells.reserve(qsizetype(at.size()));
                    for (const int i : at) cells << vb::trim(found.text(i));
                    rows << cells;
                }
                addGridRows(Grid::PatDat, rows);
                // Taken from the grid, not from the result, so that CAufnehmen is offered only
                // when there is a row to choose.
                const bool any = gridRowCount(Grid::PatDat) > 0;
                setButtonVisible(Button::CAufnehmen, any);
                setButtonEnabled(Button::CAufnehmen, any);
                setGridCaption(Grid::PatDat, any ? QStringLiteral("Gefundene Patienten")
                                                 : QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!"));
                // Found only in the queue: the queue stays forward, where she is.
                if (!any && queued) tab_->setCurrentIndex(1);
            });
            // The list is shown only now, filled and captioned. Entering a search field had hidden
            // it.
            p(13, [&] {
                setGridVisible(Grid::PatDat, true);
                platform::DoEvents();
            });
        }
    }
    // Whatever the user chose at an error: the search button comes back.
    setButtonEnabled(Button::CSuchen, true);
    // Placed after both ways of searching and outside the steps, so the hourglass set in step 1
    // goes even after a failure or a search without criteria.
    Module2::ResetHourglass(this);
}

// ---- search fields

namespace {

// Trimmed, in capitals and, unless "Notaufnahme" is ticked, only the letters a name may hold.
QString normalisedName(const QString& text, bool emergency)
{
    // Capitals come first, because namencheck() works on the text in place and should see it in
    // its final case: "  anna " reaches it as "ANNA".
    QString t = vb::trim(text).toUpper();
    if (!emergency) Module8::namencheck(t);
    return t;
}

}  // namespace

void frmPateinneux1::Tname_GotFocus()
{
    Proc p("[frmPateinneux1] Private Sub Tname_GotFocus()");
    p(1, [&] {
        // During a reset the list stays. Only a person entering the field starts a new search and
        // hides it.
        if (!resetFocus_) setGridVisible(Grid::PatDat, false);
        setPanelVisible(Panel::FrameKind, true);
        // A number left in TKisNr would send the next search to the hospital system instead of to
        // the name, and one left in TPnr would be passed on as a further search value.
        setFieldText(Field::TKisNr, QString());
        setFieldText(Field::TPnr, QString());
    });
}

void frmPateinneux1::Tname_LostFocus()
{
    Proc p("[frmPateinneux1] Private Sub tname_lostfocus()");
    // 0 means that the program itself is emptying or moving fields. The name then is neither
    // rewritten nor reported as too short.
    if (bNamePruefen_ == 0) return;
    QString name;
    p(1, [&] { name = normalisedName(fieldText(Field::Tname), boxState(Box::Chk_Notfall) == 1); });
    p(2, [&] {
        setFieldText(Field::Tname, name);
        // Two characters are the least a name search takes. A shorter name is written back cleaned
        // and brings a hint, but a search button that is already on stays on.
        if (name.size() >= 2) {
            setButtonEnabled(Button::CSuchen, true);
            return;
        }
        // A hint on the status line: a box would swallow the keys typed on into the next field.
        if (settings::integer("NAME_FIRST") != 1) menus::say(QStringLiteral("Der Name muß mindestens 2 Zeichen lang sein!"));
        platform::DoEvents();
    });
}

void frmPateinneux1::TVname_LostFocus()
{
    Proc p("[frmPateinneux1] Private Sub TVname_LostFocus()");
    p(1, [&] {
        QString t = vb::trim(fieldText(Field::TVname)).toUpper();
        // A first name of fewer than two characters is left exactly as typed, without trimming or
        // capitals. "karl " becomes "KARL", while "k " stays "k ".
        if (t.size() < 2) return;
        if (boxState(Box::Chk_Notfall) != 1) Module8::namencheck(t);
        setFieldText(Field::TVname, t);
    });
}

void frmPateinneux1::TPnr_GotFocus()
{
    Proc p("[frmPateinneux1] Private Sub TPnr_GotFocus()");
    p(1, [&] {
        // Hidden without asking resetFocus_: placeResetFocus() is used for Tname and TKisNr, not
        // for this field.
        setGridVisible(Grid::PatDat, false);
        setPanelVisible(Panel::FrameKind, false);
        for (Field f : {Field::TKisNr, Field::Tname, Field::TVname}) setFieldText(f, QString());
    });
}

void frmPateinneux1::TPnr_LostFocus()
{
    Proc p("[frmPateinneux1] Private Sub TPnr_LostFocus()");
    p(1, [&] { setFieldText(Field::TPnr, fieldText(Field::TPnr).toUpper()); });
    // Leaving the field is enough to start the search, after the number was put in capitals. If it
    // was left empty, CSuchen_Click() answers with its message about missing criteria, since the
    // entry into this field had emptied the others.
    p(2, [&] { CSuchen_Click(); });
}

void frmPateinneux1::Tkisnr_GotFocus()
{
    // The reset's focus move leaves the tab as it opened: only a person entering the field starts a
    // search by number, without the child frame.
    if (!resetFocus_) {
        setGridVisible(Grid::PatDat, false);
        setPanelVisible(Panel::FrameKind, false);
    }
    // The name check is off while the name fields are emptied, so that an empty name brings no
    // hint, and on again right after.
    bNamePruefen_ = 0;
    for (Field f : {Field::Tname, Field::TVname, Field::TPnr}) setFieldText(f, QString());
    bNamePruefen_ = -1;
}

void frmPateinneux1::Tkisnr_LostFocus() { setFieldText(Field::TKisNr, vb::trim(fieldText(Field::TKisNr).toUpper())); }

void frmPateinneux1::tkisnr3_Change()
{
    // 1 and -1 both switch this rule on; with another value the box is left alone. The box follows
    // the caption in both directions: a number enables it, and blanks disable it again.
    const short lindgau = settings::integer("LINDGAU_EIGENBLUT");
    if (lindgau == 1 || lindgau == -1) setBoxEnabled(Box::C_E_BLUT_SPENDE, !vb::trim(caption(Caption::tkisnr3)).isEmpty());
}

void frmPateinneux1::LAufnahme_Change()
{
    // Compared as text, which orders correctly because the numbers are padded with zeros: "0012"
    // is greater than "0001". An empty caption sorts before it and counts as no further admission.
    const bool further = caption(Caption::LAufnahme).compare(QLatin1String("0001")) > 0 && settings::integer("BGR_LANG4AUTOMAT") == 1;
    setBoxEnabled(Box::chBGRLang4Automat, further);
    setBoxVisible(Box::chBGRLang4Automat, further);
}

void frmPateinneux1::LkisMeldung_Change()
{
    // Recognised by its wording, apart from case and outer blanks. Whoever changes the text of
    // this message where it is set must change it here too, or Command3 stays usable without data.
    if (vb::trim(caption(Caption::LkisMeldung)).toUpper() == QLatin1String("KEINE DATEN VOM KIS-SYSTEM!")) {
        setButtonEnabled(Button::Command3, false);
        setButtonEnabled(Button::CBefDru2, false);
    } else if (!isGridVisible(Grid::SSDataGrid1)) {
        // Reached only while SSDataGrid1 is hidden. As long as that grid is in view, a new message
        // changes neither button.
        setButtonEnabled(Button::Command3, true);
        setButtonEnabled(Button::CBefDru2, false);
    }
}

// ---- request fields

void frmPateinneux1::ComboBart_Click()
{
    Proc p("[frmPateinneux1] Private Sub ComboBart_Click()");
    // Both keep these starting values if the lookup in step 2 gives nothing: the product then
    // counts as one without crossmatch and its text is empty.
    bool kreuzprobe = false;
    QString langtext;
    p(1, [&] { captions_[ix(Caption::LbL_Blutarttext)]->clear(); });
    // The reset puts the list on its first entry after it cleared the antigen box, and empties the
    // product's text after it: there the product decides only the boxes of a site sending findings
    // to MFD, and is not read for nothing.
    if (resetting_ && settings::integer("BEFUND_TO_MFD") != 1 && boxState(Box::Antigen_Konserven) != 1) return;
    p(2, [&] { Module7::Get_Blutart_Kreuzprobe(comboBart_->currentText(), kreuzprobe, langtext, db_); });
    p(3, [&] { captions_[ix(Caption::LbL_Blutarttext)]->setText(langtext); });
    p(4, [&] {
        if (comboBart_->currentIndex() < 0 || settings::integer("BEFUND_TO_MFD") != 1) return;
        // Ticking ChBgrBest also ticks C_AK_scr through its own handler, but unticking it does not
        // untick the other. That is why the second box is set explicitly as well.
        setBoxState(Box::ChBgrBest, kreuzprobe ? 1 : 0);
        setBoxState(Box::C_AK_scr, kreuzprobe ? 1 : 0);
    });
    p(5, [&] {
        // Only a change to a product without crossmatch takes the antigen analysis back. The box
        // is already cleared when the message appears, so the screen shows what the text says.
        if (boxState(Box::Antigen_Konserven) != 1 || kreuzprobe) return;
        const QString text = QStringLiteral("Analyse Antigene bei Blutprodukten wird deaktiviert, \r\n"
                                            "da Sie die Blutart gewechselt haben, und diese nun keine Kreuzprobe verlangt");
        setBoxState(Box::Antigen_Konserven, 0);
        platform::MsgBox(text, platform::vbInformation, QStringLiteral("Antigene bei Blutprodukten"));
    });
}

void frmPateinneux1::Ch_Kreuzblut_Click()
{
    Proc p("[frmPateinneux1] Private Sub Ch_Kreuzblut_Click()");
    p(1, [&] {
        if (boxState(Box::Ch_Kreuzblut) != 1) return;
        // KREUZBLUT is in hours: 72 gives 72 * 3600 = 259200 seconds, three days from the moment
        // of the tick. Year first and fixed width, so these strings sort in time order.
        sKreuzblutBis_ = clock::now().addSecs(qint64(settings::integer("KREUZBLUT")) * 3600).toString(QStringLiteral("yyyyMMddHHmm"));
    });
}

void frmPateinneux1::ChBgrBest_Click()
{
    Proc p("[frmPateinneux1] Private Sub ChBgrBest_Click()");
    p(1, [&] {
        // One direction only: confirming the blood group asks for the antibody screen too, but
        // taking the confirmation back leaves the screen as it is.
        if (boxState(Box::ChBgrBest) == 1) setBoxState(Box::C_AK_scr, 1);
    });
    p(2, [&] {
        // "0001" reads as 1 and changes nothing; from "0002" on, a further admission, the Rhesus
        // box becomes usable. It is never disabled here.
        if (settings::integer("RHFORMEL") == 1 && settings::readNumber(caption(Caption::LAufnahme)) > 1) setBoxEnabled(Box::Rhesus, true);
    });
}

void frmPateinneux1::Chk_Notfall_Click()
{
    Proc p("[frmPateinneux1] Private Sub Chk_Notfall_Click()");
    // -1 and 0 are the yes and no of the global flags, as with gPatIsChild. Tests elsewhere
    // compare with these numbers, so a plain 1 would not do.
    p(1, [&] { gAdmEmergency = boxState(Box::Chk_Notfall) == 1 ? -1 : 0; });
}

void frmPateinneux1::chkind_Click()
{
    Proc p("[frmPateinneux1] Private Sub chkind_Click()");
    // For a child the normal search is closed: its buttons, number fields and list go, and the
    // panel PictureNKind takes over. The autologous box is off as long as the tick stands.
    if (boxState(Box::Chkind) == 1) {
        p(1, [&] {
            setButtonEnabled(Button::CAufnehmen, false);
            setButtonEnabled(Button::CSuchen, false);
            setFieldVisible(Field::TPnr, false);
            setFieldVisible(Field::TKisNr, false);
            setGridVisible(Grid::PatDat, false);
            setPanelVisible(Panel::PictureNKind, true);
            setBoxEnabled(Box::C_E_BLUT_SPENDE, false);
        });
        return;
    }
    // Opens the search again. CAufnehmen and the list of found patients are not brought back here:
    // the next search decides about them.
    p(2, [&] {
        setFieldVisible(Field::TPnr, true);
        setFieldVisible(Field::TKisNr, true);
        setButtonEnabled(Button::CSuchen, true);
        setPanelVisible(Panel::PictureNKind, false);
    });
    p(3, [&] {
        // Takes back the Coombs tests that TGebdat_lostfocus() presets for a child, so they are
        // not ordered for the patient entered next.
        for (Box b : {Box::CdirCoombs, Box::CMonoCoombs}) {
            setBoxState(b, 0);
            setBoxEnabled(b, true);
        }
    });
    p(4, [&] {
        // The box was disabled by the tick. The general setting comes first, then the Lindgau
        // rule, as in resetScreen().
        setBoxEnabled(Box::C_E_BLUT_SPENDE, settings::integer("E_BLUT_SPENDE") != 0);
        Module6::applyLindgauAutologous(*this);
    });
}

// ---- emergency blood group

void frmPateinneux1::buildBgrAkutText()
{
    // Padding the group to two characters keeps the Rh sign in the third place: "A" and "+" give
    // "A +", "AB" and "+" give "AB+". As long as no sign is chosen, the text has two characters
    // only.
    sBgrAkut_ = (abo_->value() + QStringLiteral("  ")).left(2) + rh_->value().left(1);
}

void frmPateinneux1::vlxBlutgruppePlus1_Click()
{
    Proc p("[frmPateinneux1] Private Sub vlxBlutgruppePlus1_Click()");
    p(1, [&] { buildBgrAkutText(); });
}

void frmPateinneux1::vlxRhplus1_Click()
{
    Proc p("[frmPateinneux1] Private Sub vlxRhplus1_Click()");
    const QString sign = rh_->value().left(1);
    // The formula follows the sign: "+" gives "D.", and whatever else stands there gives "dd".
    p(1, [&] { rhD_->setValue(sign == QLatin1String("+") ? QStringLiteral("D.") : QStringLiteral("dd")); });
    p(2, [&] { rhD_->setRhFactor(sign); });
    p(3, [&] { buildBgrAkutText(); });
}

void frmPateinneux1::CBGRBest_Click()
{
    Proc p("[frmPateinneux1] Private Sub CBGRBest_Click()");
    // Every change between the two panels begins without an emergency group, so one chosen earlier
    // cannot go into the store unseen. commit() passes this text on as it stands.
    p(1, [&] { sBgrAkut_.clear(); });
    p(2, [&] {
        // Both states are read before anything changes, because each branch sets both panels. The
        // entry is reset only on the way to the emergency panel.
        const bool analyses = isPanelVisible(Panel::FrameAnalysen), akut = isPanelVisible(Panel::FrameBgrAkut);
        if (analyses && !akut) {
            setPanelVisible(Panel::FrameAnalysen, false);
            setPanelVisible(Panel::FrameBgrAkut, true);
            Module6::reset_bgr_eingabe();
        } else if (!analyses && akut) {
            setPanelVisible(Panel::FrameAnalysen, true);
            setPanelVisible(Panel::FrameBgrAkut, false);
        } else {
            // Reached when both panels are in view or neither is. Both end up hidden, and a
            // further press stays in this branch until something else shows one of them.
            setPanelVisible(Panel::FrameAnalysen, false);
            setPanelVisible(Panel::FrameBgrAkut, false);
        }
    });
    p(3, [&] {
        posNeg2_->show();
        posNeg1_->show();
    });
    p(4, [&] { Module6::showSerumCheck(*this); });
}

// ---- notices, name focus, found patients, request workbench

void frmPateinneux1::Timer1_Timer()
{
    Proc p("[frmPateinneux1] Private Sub Timer1_Timer()");
    p(1, [&] {
        const bool akstBlinks = settings::integer("AKSUCHTEST_BLINKEN") == 1;
        // The visibility of LabelInfo is the state of the whole blinking group: visible means that
        // this tick hides, hidden means that it shows. Hiding LabelInfo elsewhere therefore shifts
        // the phase of the others.
        if (isCaptionVisible(Caption::LabelInfo)) {
            for (Caption c : {Caption::LabelInfo, Caption::Label24, Caption::LIntAnm, Caption::lblEigenblut,
                              Caption::LblKonserveAusgegeben})
                setCaptionVisible(c, false);
            // Where the antibody notice does not blink, it is kept in view during the dark phase.
            setCaptionVisible(Caption::L_AKST, !akstBlinks);
            // The dark phase lasts 100 ms, the light one as many milliseconds as BLINKEN says.
            timer1_->setInterval(100);
            return;
        }
        for (Caption c : {Caption::LabelInfo, Caption::Label24, Caption::LIntAnm, Caption::lblEigenblut})
            setCaptionVisible(c, true);
        // Hidden in the dark phase with the rest but shown again only where the setting asks for
        // it. Elsewhere it stays out of view after the first dark phase.
        if (settings::integer("KONS_AUSGABE_ANZEIGE") == 1) setCaptionVisible(Caption::LblKonserveAusgegeben, true);
        if (akstBlinks) setCaptionVisible(Caption::L_AKST, true);
        timer1_->setInterval(settings::integer("BLINKEN"));
    });
}

void frmPateinneux1::Timer5_Timer()
{
    Proc p("[frmPateinneux1] Private Sub Timer5_Timer()");
    // Makes the timer fire once per start. It is stopped before DoEvents(), which could otherwise
    // deliver the next tick into this one.
    p(1, [&] { timer5_->stop(); });
    p(2, [&] { platform::DoEvents(); });
    // The name field may be hidden or disabled now: the focus is a wish, the flag is set anyway.
    if (QLineEdit* name = fields_[ix(Field::Tname)]; name->isVisible() && name->isEnabled()) placeResetFocus(name);
    // Ends the pause of the name check that resetScreen() began. Outside the steps, so that the
    // check returns even if the focus could not be placed.
    bNamePruefen_ = -1;
}

void frmPateinneux1::patdat_Click()
{
    Proc p("[frmPateinneux1] Private Sub patdat_Click()");
    p(1, [&] {
        if (gridRowCount(Grid::PatDat) < 1) return;
        setButtonEnabled(Button::CBefDru, true);
        // A site with BEFUND_LINDGAU has no use of this button: it goes off and out of view again
        // in the same step, before anything is painted.
        if (settings::integer("BEFUND_LINDGAU") == 1) {
            setButtonEnabled(Button::CBefDru, false);
            setButtonVisible(Button::CBefDru, false);
        }
    });
}

void frmPateinneux1::patdat_DblClick()
{
    Proc p("[frmPateinneux1] Private Sub patdat_DblClick()");
    p(1, [&] {
        if (gridRowCount(Grid::PatDat) >= 1) startFurtherAdmission(QStringLiteral("STD"));
    });
}

void frmPateinneux1::pbAnforderungen_Click()
{
    Proc p("[frmPateinneux1] Private Sub pbAnforderungen_Click()");
    // Off at once, so that an impatient second click cannot ask for the workbench twice while it
    // is opening.
    p(1, [&] { setButtonEnabled(Button::pbAnforderungen, false); });
    p(2, [&] {
        const QString workbench = settings::integer("SAP_ANFORDERUNG") == 1 ? QStringLiteral("frmAnforderungen_SAP")
                                                                  : QStringLiteral("frmAnforderungen");
        // The workbench enables the button again when it closes.
        // The button is ready again whatever the outcome, unless the workbench opens.
        if (!screens::isRegistered(workbench)) setButtonEnabled(Button::pbAnforderungen, true);
        // The button was enabled beforehand because an error raised here would skip the lines that
        // follow.
        screens::requireRegistered(workbench);
        // The one case in which the button stays off: the workbench is open.
        if (screens::show(workbench)) return;
        setButtonEnabled(Button::pbAnforderungen, true);
    });
}

// ---- reset

void frmPateinneux1::CAbbrPatDat_Click() { resetScreen(true); }

// Empties the screen for the next patient, after the user's cancel (true) or after a stored
// admission (false). Only a cancel may remove the order: after a store it belongs to the admission
// just made.
void frmPateinneux1::resetScreen(bool userCancel)
{
    Proc p("[frmPateinneux1] Private Sub CAbbrPatDat_Click()");
    // The focus moves of the reset (a page switch moves it too) are the reset's, not a new search.
    struct ResetFocus {
        bool& flag;
        bool before;
        // The former values come back however the method is left. Both flags are raised while the
        // guards are being built, hence before the first field is emptied.
        ~ResetFocus() { flag = before; }
    } resetting{resetFocus_, std::exchange(resetFocus_, true)}, emptying{resetting_, std::exchange(resetting_, true)};
    // The reset's update point paints nothing of this screen: it would show it half emptied, on the
    // page it leaves. The event loop paints what the reset changed when it has ended.
    HeldUpdates paints(this);
    // The order's patient and admission as the screen shows them before the reset empties it.
    const QString orderPnr =
        vb::trim(isPanelVisible(Panel::PicPatN2) ? knownPatient(Known::PatientNumber) : caption(Caption::LPnr));
    const QString orderAufnahme = vb::trim(caption(Caption::LAufnahme));
    // Nobody taken for the last admission is the next one's patient, nor are its SAP order lines.
    setTaken(std::nullopt);
    Module6::ClearSAPOrderIDS();
    p(1, [&] {
        // The notices belong to the patient leaving the screen. CAufnehmen_Click() starts the
        // blinking again for the next one.
        timer1_->stop();
        setGridVisible(Grid::SSDBGrid_RB, false);
    });
    p(2, [&] { Module6::reset_patientendaten(); });
    p(3, [&] { Module6::reset_patein(db_); });
    p(4, [&] {
        // With NAME_FIRST the cursor goes to the name later, through Timer5_Timer(), and the name
        // check is paused until then. Otherwise it goes to TKisNr at once, provided the child
        // entry has not hidden that field.
        if (settings::integer("NAME_FIRST") == 1) {
            bNamePruefen_ = 0;
            timer5_->start();
        } else if (QLineEdit* kis = fields_[ix(Field::TKisNr)]; kis->isVisible() && kis->isEnabled()) {
            placeResetFocus(kis);
        }
    });
    p(5, [&] {
        // Works with the numbers saved at the top, as steps 2 and 3 have emptied the captions by
        // now.
        if (userCancel && settings::integer("LINDGAU_EIGENBLUT") == 0) removeAbandonedOrder(orderPnr, orderAufnahme);
    });
    p(6, [&] {
        setBoxEnabled(Box::C_E_BLUT_SPENDE, settings::integer("E_BLUT_SPENDE") != 0);
        Module6::applyLindgauAutologous(*this);
    });
    p(7, [&] { setBoxState(Box::C_E_BLUT_SPENDE, 0); });
    // Changing the page can move the focus by itself; resetFocus_ is still raised here, so the
    // list of found patients survives it.
    p(8, [&] { tab_->setCurrentIndex(0); });
    // A new admission that got no patient number left "&Weiter" off.
    p(9, [&] { setButtonEnabled(Button::CWeiter, true); });
}

// ---- operations of later parts

void frmPateinneux1::CNeuaufnahme_Click()
{
    Proc p("[frmPateinneux1] Private Sub CNeuaufnahme_Click()");
    p(1, [&] {
        setCaption(Caption::Lkislic, QString());
        setCaption(Caption::Lkismac20, QString());
    });
    p(2, [&] { setBoxState(Box::Ch_Kreuzblut, 0); });
    p(3, [&] {
        // The same minimum of two characters as in Tname_LostFocus(). A single letter also ends in
        // the message, and no admission is started.
        if (vb::trim(fieldText(Field::Tname)).size() > 1) startNewAdmission(QStringLiteral("STD"));
        else platform::MsgBox(QStringLiteral("Kein Patientenname eingegeben!"), platform::vbExclamation);
    });
}

void frmPateinneux1::Command3_Click()
{
    Proc p("[frmPateinneux1] Private Sub Command3_Click()");
    // Off before the admission starts, so the same hospital data are not taken over twice.
    // LkisMeldung_Change() can enable the button again.
    p(1, [&] { setButtonEnabled(Button::Command3, false); });
    p(2, [&] { startNewAdmission(QStringLiteral("KIS")); });
    p(3, [&] {
        const short type = settings::integer("AUTOVUE_PATNRTYP");
        // Only an empty field is filled, so a number that is already there stays. Type 3 takes the
        // hospital number, type 4 the day number; other types leave the field alone.
        if (type == 3 && vb::rtrim(fieldText(Field::t_Ortho_ExtAufnr)).isEmpty())
            setFieldText(Field::t_Ortho_ExtAufnr, fieldText(Field::TKisNr));
        if (type == 4 && vb::rtrim(fieldText(Field::t_Ortho_ExtAufnr)).isEmpty())
            setFieldText(Field::t_Ortho_ExtAufnr, caption(Caption::lTagesnummer));
    });
}

// ---- patient details

// The patient-data program is started on every press; the link hands it the patient number.
void frmPateinneux1::start_detailinfo(QWidget* patientNumber)
{
    // The program is started before the number is handed over, as the link needs a receiver. The
    // parameter is the widget that shows the number, not its text.
    Proc p("[frmPateinneux1] Private Sub start_detailinfo()");
    p(1, [] { platform::DoEvents(); });
    p(2, [] { Module10::startApp(settings::text(QStringLiteral("PAT_DATA_PROGRAM"))); });
    p(3, [&] { Module10::PatDataLink(patientNumber); });
}

void frmPateinneux1::Command1_Click()
{
    Proc p("[frmPateinneux1] Private Sub Command1_Click()");
    p(1, [&] { start_detailinfo(knownLabel(Known::PatientNumber)); });
}

void frmPateinneux1::Command5_Click()
{
    Proc p("[frmPateinneux1] Private Sub Command5_Click()");
    p.guard(1, [&] {
        // Without a selected row there is no patient to show. The error is raised before lPNR3_ is
        // written, so no blank number gets into it.
        if (selectedGridRow(Grid::SSDataGrid1) < 0) throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord));
        lPNR3_->setText(vb::trim(matchingPatientCell(QStringLiteral("PNR"))));
    });
    // lPNR3_ carries the number of the chosen row, because start_detailinfo() takes a widget and a
    // grid cell is none.
    p(2, [&] { start_detailinfo(lPNR3_); });
}

void frmPateinneux1::Command_MUKI_Click()
{
    Proc p("[frmPateinneux1] Private Sub Command_MUKI_Click()");
    p(1, [&] { Frm_MutterKind::open(QStringLiteral("ANZEIGEN"), vb::trim(knownPatient(Known::PatientNumber)), this); });
}

void frmPateinneux1::startNewAdmission(const QString& woher)
{
    // Shared by CNeuaufnahme_Click() with "STD" and Command3_Click() with "KIS". The emergency
    // group goes along as it stands at this moment.
    Module6::CNeuaufnahme_sub_Click(woher, sBgrAkut_, db_);
}

void frmPateinneux1::CAufnehmen_Click()
{
    Proc p("[frmPateinneux1] Private Sub CAufnehmen_Click()");
    p(1, [&] {
        setCaption(Caption::Lkislic, QString());
        setCaption(Caption::Lkismac20, QString());
    });
    p(2, [&] { setBoxState(Box::Ch_Kreuzblut, 0); });
    p(3, [&] { startFurtherAdmission(QStringLiteral("STD")); });
    // resetScreen() had stopped the timer; from here on the notices of the patient taken over
    // blink again.
    p(4, [&] { timer1_->start(); });
}

void frmPateinneux1::startFurtherAdmission(const QString& woher)
{
    // Shared by the button and the double click on a found patient, both with "STD".
    Module6::mehrfachaufnahme(woher, sBgrAkut_, db_);
}

void registerAdmissionScreen()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new frmPateinneux1); };
    // Form_Load() is not called by the constructor, because the screen is created without a parent
    // and the loading looks for its sub window. The cast holds because the widget is the one that
    // create made.
    h.opened = [](QWidget* w) { static_cast<frmPateinneux1*>(w)->Form_Load(); };
    screens::registerScreen(frmPateinneux1::Name, std::move(h));
}

}  // namespace hemora
