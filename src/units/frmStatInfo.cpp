/*
 * Shows name, birth date, ward and account for one patient admission in a modal window. setPatient
 * must come first, because Form_Activate takes its query values from the texts of Label2 and
 * Label3. showModal then runs a local event loop; the activation it causes reaches Form_Activate
 * through changeEvent, and closing ends the loop through hideEvent and the signal hidden. The
 * screen registry drives these calls through the hooks set at the end.
 */
#include "units/frmStatInfo.h"

#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "platform/Modal.h"

#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace hemora {

namespace {

QLabel* statInfoValue(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setMinimumWidth(140);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

const QString kStatInfoBitte = QStringLiteral("Bitte");
const QString kStatInfoWarten = QStringLiteral("   warten...");

}  // namespace

frmStatInfo::frmStatInfo(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QString::fromLatin1(Name));
    setWindowTitle(QStringLiteral("Stationsinformation"));
    const char* captions[6] = {"Pnr.:", "Station:", "Aufnahme:", "Konto:", "Name:", "Geb.Dat.:"};
    auto* top = new QHBoxLayout(this);
    auto* patient = new QGroupBox(QStringLiteral("Patientendaten..."), this);
    patient->setObjectName(QStringLiteral("Frame1"));
    auto* ward = new QGroupBox(QStringLiteral("Stationsinformation..."), this);
    ward->setObjectName(QStringLiteral("Frame2"));
    for (int i = 0; i < 6; ++i) {
        // Captions 1 and 3, ward and account, belong to the right-hand box, the others to the
        // patient box.
        QWidget* frame = (i == 1 || i == 3) ? ward : patient;
        Label1[static_cast<size_t>(i)] = new QLabel(QString::fromLatin1(captions[i]), frame);
        Label1[static_cast<size_t>(i)]->setObjectName(QStringLiteral("Label1_%1").arg(i));
    }
    Label2 = statInfoValue(patient, "Label2");
    Label3 = statInfoValue(patient, "Label3");
    Label6 = statInfoValue(patient, "Label6");
    Label7 = statInfoValue(patient, "Label7");
    Label4 = statInfoValue(ward, "Label4");
    Label5 = statInfoValue(ward, "Label5");
    auto* gp = new QGridLayout(patient);
    // Pairs a caption's index with its value label, since the two numberings differ: caption 4,
    // "Name:", stands beside Label6.
    const std::pair<int, QLabel*> patientRows[] = {{0, Label2}, {2, Label3}, {4, Label6}, {5, Label7}};
    int r = 0;
    for (const auto& [caption, value] : patientRows) {
        gp->addWidget(Label1[static_cast<size_t>(caption)], r, 0);
        gp->addWidget(value, r++, 1);
    }
    auto* gw = new QGridLayout(ward);
    gw->addWidget(Label1[1], 0, 0);
    gw->addWidget(Label4, 0, 1);
    gw->addWidget(Label1[3], 1, 0);
    gw->addWidget(Label5, 1, 1);
    gw->setRowStretch(2, 1);
    top->addWidget(patient);
    top->addWidget(ward);
    setFixedSize(sizeHint().expandedTo(QSize(520, 150)));
}

void frmStatInfo::setPatient(const QString& pnrTabAufnahme)
{
    // "4711<TAB>88" gives patient "4711" and admission "88". Without a TAB the whole text is the
    // patient number and the admission stays empty.
    const qsizetype tab = pnrTabAufnahme.indexOf(QLatin1Char('\t'));
    Label2->setText(tab < 0 ? pnrTabAufnahme : pnrTabAufnahme.left(tab));
    Label3->setText(tab < 0 ? QString() : pnrTabAufnahme.mid(tab + 1));
}

void frmStatInfo::showModal()
{
    platform::enteringModal(windowTitle());
    // Modality takes effect only when the window is shown anew.
    hide();
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    // Connected after the hide above, whose own hidden signal is not meant for this loop. The
    // second connection ends the loop when the window is deleted, so the caller is not left
    // waiting.
    connect(this, &frmStatInfo::hidden, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    platform::runLoop(loop);
}

void frmStatInfo::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event arrives for losing the activation as well as for gaining it; isActiveWindow keeps
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        guarded("frmStatInfo", "Form_Activate", [this] { Form_Activate(); });
}

void frmStatInfo::closeEvent(QCloseEvent* event)
{
    // Accepting lets Qt hide the window, which emits hidden and so returns control to the caller
    // of showModal.
    Proc p("[frmStatInfo] Private Sub Form_Unload(Cancel As Integer)", {{"Cancel", 0}});
    // Nothing is kept: the registry forgets the instance once it is closed, so the next opening
    // creates a new window.
    event->accept();
}

void frmStatInfo::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window is hidden by the system and still open.
    if (!event->spontaneous()) emit hidden();
}

void frmStatInfo::Form_Activate()
{
    Proc p("[frmStatInfo] Private Sub Form_Activate()");
    // DoEvents in step 4 can deliver a close and even the deletion of this window. The pointer
    // turns null then, and it must be tested before any member is touched.
    QPointer<frmStatInfo> self(this);
    db::Database db1;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        Label6->setText(kStatInfoBitte);
        Label7->setText(kStatInfoWarten);
        Label4->setText(kStatInfoBitte);
        Label5->setText(kStatInfoWarten);
    });
    p(3, [&] { db1 = db::Database::open(gDbArt, gDbName, gDbConnect); });
    // Lets the "Bitte warten..." texts be painted before the queries block the thread.
    p(4, [&] { platform::DoEvents(); });
    // The user may have closed the window while it yielded.
    if (!self || !isVisible()) return;
    p(5, [&] {
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT name, gebdat FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Label2->text()});
        if (rs.rows().empty()) return;
        // Of several active master rows the last one returned is shown.
        const QVariantList& row = rs.rows().back();
        Label6->setText(row.at(0).toString());
        Label7->setText(Module8::ChangeDat2DDMMYYYY(vb::rtrim(row.at(1).toString())));
    });
    p(6, [&] {
        // Ordered by the row key (patient, admission, time written), so the newest active ward of
        // the admission decides on every engine.
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 ORDER BY Intpstat"),
            {vb::trim(Label2->text()), vb::trim(Label3->text())});
        if (rs.rows().empty()) return;
        const QString stat = rs.rows().back().at(0).toString();
        Label4->setText(stat);
        // The account hangs on the ward just found, so it is looked up in the same step; without
        // an active account row a text says so in its place.
        const db::Recordset konto = db1.query(QStringLiteral("SELECT Konto FROM konten WHERE stat = ? AND aktiv = -1"), {stat});
        Label5->setText(konto.rows().empty() ? QStringLiteral("Konto nicht gef.") : konto.rows().front().at(0).toString());
    });
    p(7, [&] {
        // When opening failed in step 3, db1 is still the default object, hence the test of isSet
        // before isOpen.
        if (db1.isSet() && db1.isOpen()) db1.close();
        Module2::ResetHourglass(this);
    });
    // Reached after all steps; an activation abandoned because the window closed is not counted.
    ++activations_;
}

void registerStatInfoWindow()
{
    screens::ScreenHooks h;
    h.create = [] { return static_cast<QWidget*>(new frmStatInfo); };
    // The casts rely on create, which makes nothing but frmStatInfo. An operation other than
    // "showModal" is ignored.
    h.setMode = [](QWidget* w, const QString& value) { static_cast<frmStatInfo*>(w)->setPatient(value); };
    h.operation = [](QWidget* w, const QString& op) {
        if (op == QLatin1String("showModal")) static_cast<frmStatInfo*>(w)->showModal();
    };
    // Nothing was disabled for it.
    h.closed = [] {};
    h.topLevel = true;
    screens::registerScreen(QString::fromLatin1(frmStatInfo::Name), std::move(h));
}

}  // namespace hemora
