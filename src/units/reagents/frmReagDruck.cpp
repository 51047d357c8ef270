#include "units/reagents/frmReagDruck.h"

#include "controls/FocusLeave.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_daylists.h"
#include "units/reagents/ReagentLots.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace hemora {

// Named, not anonymous: the unity build joins this file with the folder's others.
namespace reagdruck {

const QString kRdPastDayOnly = QStringLiteral("Das gewünschte Datum muß kleiner dem heutigen Datum sein!");
const QString kRdNoDay = QStringLiteral("Bitte geben Sie das gewünschte Datum ein (T.M.JJJJ)!");

}  // namespace reagdruck

using namespace reagdruck;

frmReagDruck::frmReagDruck(QWidget* parent) : QWidget(parent)
{
    setObjectName(Name);
    setWindowTitle(QStringLiteral("Reagenzienstatus zu einem bestimmten Datum"));
    setFixedSize(6195 / 15, 2850 / 15);
    auto* g = new QGridLayout(this);
    auto* label2 = new QLabel(QStringLiteral("Datum:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(label2, 0, 0);
    TxtKonsnr_ = new QLineEdit(this);
    TxtKonsnr_->setObjectName(QStringLiteral("TxtKonsnr"));
    QFont f = TxtKonsnr_->font();
    f.setBold(true);
    f.setPointSize(12);
    TxtKonsnr_->setFont(f);
    TxtKonsnr_->installEventFilter(this);
    g->addWidget(TxtKonsnr_, 0, 1);
    auto* frame = new QGroupBox(QStringLiteral("Ausgabemedium"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* fv = new QVBoxLayout(frame);
    oMedium0_ = new QRadioButton(QStringLiteral("Bildschirm"), frame);
    oMedium0_->setObjectName(QStringLiteral("oMedium_0"));
    oMedium1_ = new QRadioButton(QStringLiteral("Drucker"), frame);
    oMedium1_->setObjectName(QStringLiteral("oMedium_1"));
    oMedium1_->setChecked(true);
    fv->addWidget(oMedium0_);
    fv->addWidget(oMedium1_);
    g->addWidget(frame, 0, 2, 2, 1);
    pbPrint_ = new QPushButton(QStringLiteral("Ausdruck starten"), this);
    pbPrint_->setObjectName(QStringLiteral("pbPrint"));
    pbPrint_->setDefault(true);
    hemora::screens::greenButton(pbPrint_);
    g->addWidget(pbPrint_, 1, 0, 1, 2);
    auto* label1 = new QLabel(kRdPastDayOnly, this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setWordWrap(true);
    g->addWidget(label1, 2, 0, 1, 3);
    g->setColumnStretch(1, 1);
    connect(pbPrint_, &QPushButton::clicked, this, [this] { guarded("frmReagDruck", "pbPrint_Click", [this] { pbPrint_Click(); }); });
}

bool frmReagDruck::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the box, not the window: the message box of the check itself takes the focus too.
    if (watched == TxtKonsnr_ && event->type() == QEvent::FocusOut && hemora::leftWithinScreen(static_cast<QFocusEvent*>(event), this))
        guarded("frmReagDruck", "TxtKonsnr_LostFocus", [this] { TxtKonsnr_LostFocus(); });
    // Enter presses the default button while the box keeps the focus.
    if (watched == TxtKonsnr_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded("frmReagDruck", "pbPrint_Click", [this] { pbPrint_Click(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmReagDruck::keyPressEvent(QKeyEvent* event)
{
    // Enter anywhere in the window presses the default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        guarded("frmReagDruck", "pbPrint_Click", [this] { pbPrint_Click(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmReagDruck::Form_Load()
{
    Proc p("[frmReagDruck] Private Sub Form_Load()");
    p(1, [&] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            screens::fixedBorder(this);
            sub->move(0, 0);
        } else {
            move(0, 0);
        }
    });
}

bool frmReagDruck::TxtKonsnr_LostFocus()
{
    Proc p("[frmReagDruck] Private Sub TxtKonsnr_LostFocus()");
    bool accepted = false;
    p(1, [&] {
        // An empty box is no entry to check: leaving it says nothing, the print refuses it.
        if (vb::trim(TxtKonsnr_->text()).isEmpty()) return;
        QString typed = TxtKonsnr_->text(), day;
        short err = 0;
        Module8::f_Datum_Check(typed, day, err);
        short checkErr = 0;
        Module8::datum_check(day, checkErr);
        if (checkErr == 0 && day.size() == 10 && reagents::ymd(day) < reagents::todayYmd()) {
            TxtKonsnr_->setText(day);  // shown as typed dates are read; the print takes the stored form
            accepted = true;
            return;
        }
        platform::MsgBox(kRdPastDayOnly, platform::vbOKOnly);
        TxtKonsnr_->clear();
        TxtKonsnr_->setFocus();
    });
    return accepted;
}

void frmReagDruck::pbPrint_Click()
{
    Proc p("[frmReagDruck] Private Sub pbPrint_Click()");
    const short destination = oMedium1_->isChecked() ? 1 : 0;
    // Enter reaches here without leaving the box: a text that is no past day is never printed.
    bool day = false;
    p(1, [&] {
        if (vb::trim(TxtKonsnr_->text()).isEmpty()) {
            platform::MsgBox(kRdNoDay, platform::vbExclamation);
            TxtKonsnr_->setFocus();
            return;
        }
        day = TxtKonsnr_LostFocus();
    });
    if (!day) return;
    // The day's expired lots are marked before the list is read.
    p(2, [&] {
        db::Database db = db::Database::open(gDbArt, gDbName, gDbConnect);
        reagents::markExpired(db);
        db.close();
    });
    p(3, [&] { HMLOCREP_1::reagenz_status(reagents::ymd(vb::trim(TxtKonsnr_->text())), destination); });
}

}  // namespace hemora
