// The heparin screen and the platelet-function window as the reliability workstation drives them.
#pragma once
#include "Workstation.h"
#include "core/Globals.h"
#include "serology/frmHepaFunktion.h"
#include "serology/frmThromboFunktion.h"
#include "controls/UserActions.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <memory>
#include <type_traits>

namespace hemora::reliability {

// The heparin screen or the platelet-function window: the request of this admission opened with
// "&Untersuchungsergebnis erfassen", "positiv" or a TRAP-Test value entered and "&Weiter" pressed. "stored", "refused" (the commit found no open row: no
// print may follow) or "gone" (not in the work list when the screen loaded). With `meetIn` (the
// shared folder) the workstation waits, once its request is open, until another one has opened
// the same request too (at most two seconds), so both press "&Weiter" on one open request.
template <class Screen>
QString storeFinding(const QString& pnr, const QString& aufnahme, const QString& meetIn = {})
{
    auto s = std::make_unique<Screen>();
    s->show();
    s->Form_Load();
    int at = -1;
    for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r)
        if (s->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr && s->SSDBGrid1->cell(r, QStringLiteral("AUFNAHME")) == aufnahme) at = r;
    if (at < 0) return QStringLiteral("gone");
    test::userClickRow(*s->SSDBGrid1, at);
    s->Command2->click();
    if (s->Label4->text() != aufnahme) fail(QStringLiteral("the request did not open: ") + aufnahme);
    if constexpr (std::is_same_v<Screen, frmHepaFunktion>) {
        s->Option1[1]->click();
    } else {
        s->value[0]->setText(QStringLiteral("1000"));
        s->gradedLostFocus(0);
    }
    if (!meetIn.isEmpty()) {
        QFile mark(meetIn + QStringLiteral("/heparin-") + gWorkstation + QLatin1Char('-') + aufnahme);
        if (!mark.open(QIODevice::WriteOnly)) fail(QStringLiteral("no meeting mark"));
        mark.close();
        const QDir dir(meetIn);
        for (int waited = 0; waited < 2000 && dir.entryList({QStringLiteral("heparin-*-") + aufnahme}, QDir::Files).size() < 2; ++waited)
            QThread::msleep(1);
    }
    heparinRefused() = false;
    const qsizetype printed = printers()->jobs().size();
    s->CWeiter->click();
    const bool refused = heparinRefused();
    if (refused != (printers()->jobs().size() == printed)) fail(QStringLiteral("the finding printed against its store: ") + aufnahme);
    s->close();
    return refused ? QStringLiteral("refused") : QStringLiteral("stored");
}

}  // namespace hemora::reliability
