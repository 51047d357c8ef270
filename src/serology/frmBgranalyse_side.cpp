// frmBgranalyse: the side commands beside the entry — the ward information and the antibody
// examination for the patient in the header, the archive display, and the standard texts of the two
// remark fields on the right mouse button. None of them changes the entry or the screen's state.
#include "serology/frmBgranalyse.h"

#include "core/FormZuatzTexte.h"
#include "core/MDIForm1_menus.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "data/LookupServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>

using namespace hemora;

namespace {

int vbButton(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

}  // namespace

void frmBgranalyse::connectSideCommands()
{
    const auto on = [this](QPushButton* b, const char* procedure, std::function<void()> body) {
        connect(b, &QPushButton::clicked, this, [procedure, body] { guarded("frmBgranalyse", procedure, body); });
    };
    on(pbStatInfo, "pbStatInfo_Click", [this] { pbStatInfo_Click(); });
    on(pbAKErgebnis, "pbAKErgebnis_Click", [this] { pbAKErgebnis_Click(); });
    for (int i = 0; i < 2; ++i) on(pbshowKorvadoc[static_cast<size_t>(i)], "pbshowKorvadoc_Click", [this, i] { pbshowKorvadoc_Click(i); });
    // The right button opens the standard texts; the edit menu of the field would stand in its way.
    for (QLineEdit* e : {efAnmerkung, TInt}) {
        e->setContextMenuPolicy(Qt::NoContextMenu);
        e->installEventFilter(this);
    }
    LStatus->installEventFilter(this);
}

bool frmBgranalyse::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const int button = vbButton(static_cast<QMouseEvent*>(event)->button());
        if (watched == efAnmerkung)
            guarded("frmBgranalyse", "efAnmerkung_MouseDown", [this, button] { efAnmerkung_MouseDown(button); });
        else if (watched == TInt)
            guarded("frmBgranalyse", "TInt_MouseDown", [this, button] { TInt_MouseDown(button); });
        else if (watched == LStatus && button == 1)
            LStatus_Click();
    }
    return QWidget::eventFilter(watched, event);
}

void frmBgranalyse::pbStatInfo_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbStatInfo_Click()");
    const QString name = QStringLiteral("frmStatInfo");
    // The window reads the rest itself; this screen waits until it is closed.
    p(1, [&] {
        screens::requireRegistered(name);
        screens::setMode(name, stPatNr->text() + QLatin1Char('\t') + stAufNr->text());
    });
    p(2, [&] { screens::operation(name, QStringLiteral("showModal")); });
}

void frmBgranalyse::pbAKErgebnis_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbAKErgebnis_Click()");
    const QString name = QStringLiteral("frmAntikUnt");
    // The menu's own command: it disables A&K-Differenzierung until the examination closes, loads
    // the screen without a patient, or says that the screen is not available.
    p(1, [&] { commands::run(QStringLiteral("AKSUCHE")); });
    p(2, [&] {
        if (!screens::instance(name)) return;
        QWidget* w = screens::show(name);
        if (!w) return;
        QWidget* frame = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
        frame->move(0, 0);
    });
}

void frmBgranalyse::pbshowKorvadoc_Click(int Index)
{
    // Both buttons start the same request.
    Proc p("[frmBgranalyse] Private Sub pbshowKorvadoc_Click(Index As Integer)", {{"Index", Index}});
    p(1, [&] {
        service(lookupServices().ShowKorvadocDaten, "ShowKorvadocDaten")(stPatNr->text(), QString(), QString(), QStringLiteral("S"),
                                                                         QStringLiteral("J"));
    });
}

void frmBgranalyse::efAnmerkung_MouseDown(int Button)
{
    Proc p("[frmBgranalyse] Private Sub efAnmerkung_MouseDown(Button As Integer, Shift As Integer, X As Single, Y As Single)",
           {{"Button", Button}});
    p(1, [&] {
        if (Button == 2) FormZuatzTexte::openFor(FormZuatzTexte::Member::BGR, QStringLiteral("frmBgranalyse.efAnmerkung.text"));
    });
}

void frmBgranalyse::TInt_MouseDown(int Button)
{
    if (Button == 2) FormZuatzTexte::openFor(FormZuatzTexte::Member::BGR, QStringLiteral("frmBgranalyse.TInt.text"));
}

void frmBgranalyse::LStatus_Click()
{
    // The status line only tells; a click on it does nothing.
}
