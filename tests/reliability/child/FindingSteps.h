// The heparin screen and the platelet-function window as the reliability workstation drives them.
#pragma once
#include "PersonEvents.h"
#include "Workstation.h"
#include "core/Globals.h"
#include "patients/frmPatListnew.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"
#include "reports/HMLOCREP_1_findings.h"
#include "serology/frmHepaFunktion.h"
#include "serology/frmThromboFunktion.h"
#include "controls/UserActions.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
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
    // Now and then the print's read of her name and group fails: the finding is stored, not printed.
    QString what;
    {
        // Not where another workstation meets the request: its refusal is an error window too.
        std::vector<std::pair<const char*, int>> reads;
        if (meetIn.isEmpty()) reads.emplace_back(std::is_same_v<Screen, frmHepaFunktion> ? "Hepa_Dru" : "thrombo_dru", 1);
        const RandomFailedRead read(reads);
        s->CWeiter->click();
        if (read.fired()) what = read.what();
    }
    const bool refused = heparinRefused();
    if (!what.isEmpty()) {
        ack(QStringLiteral("failed read ") + aufnahme + QLatin1Char(' ') + what);
        if (printers()->jobs().size() != printed) fail(QStringLiteral("the finding printed after its failed read (") + what + QStringLiteral("): ") + aufnahme);
    } else if (refused != (printers()->jobs().size() == printed)) {
        fail(QStringLiteral("the finding printed against its store: ") + aufnahme);
    }
    s->close();
    return refused ? QStringLiteral("refused") : QStringLiteral("stored");
}

// The blood-group card of `pnr` (listed under `name`) from the patient data window, with now and
// then one of its reads failing ("go on" or "leave"): after a failed read no card is shown or
// printed; a card shown carries her stored group and her antibodies as read whole now. The site's
// rules hold for her after.
inline void printCardAfterAFailedRead(db::Database& db, const QString& pnr, const QString& name)
{
    int row = -1;
    frmPatListnew* w = &patientListed(pnr, name, row);
    test::userClickItem(*w->ListView1(), row);
    auto& viewer = reports::FrmReport::instance();
    viewer.hide();
    const qsizetype printed = printers()->jobs().size();
    QString what;
    {
        const RandomFailedRead read({{"AKText4Befund", 2}, {"AKScreePositiv4Patient", 1}, {"get_patstamm_info", 3}});
        platform::script::clearShown();
        control<QPushButton>(w, "pbBGRAusweis")->click();
        if (read.fired()) what = read.what();
    }
    const bool shown = viewer.isVisible() && viewer.Report1()->reportSource();
    if (!what.isEmpty()) {
        ack(QStringLiteral("failed read ") + pnr + QLatin1Char(' ') + what);
        if (shown || printers()->jobs().size() != printed) fail(QStringLiteral("a card went after its failed read (") + what + QStringLiteral("): ") + pnr);
    } else {
        if (!shown) fail(QStringLiteral("no card for ") + pnr + QStringLiteral(": ") + platform::script::shownPrompts().join(QLatin1Char('|')));
        const auto stored = db.scalar(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
        QString abo, rh, formel, kell;
        HMLOCREP_1::bgrausweisTeile(stored && !stored->isNull() ? stored->toString() : QString(), abo, rh, formel, kell);
        const std::optional<QString> antibodies = HMLOCREP_1::AKText4BefundStandard(pnr);
        if (!antibodies) fail(QStringLiteral("her antibodies were not read whole: ") + pnr);
        const auto& card = viewer.Report1()->reportSource();
        if (card->formula(QStringLiteral("BGR")).trimmed() != abo.trimmed() || card->formula(QStringLiteral("RHFAKTOR")).trimmed() != rh.trimmed() ||
            card->formula(QStringLiteral("AK")).trimmed() != antibodies->trimmed() || antibodies->trimmed().isEmpty())
            fail(QStringLiteral("the card of %1 shows %2 %3 / %4, she stands %5 %6 / %7")
                     .arg(pnr, card->formula(QStringLiteral("BGR")), card->formula(QStringLiteral("RHFAKTOR")), card->formula(QStringLiteral("AK")),
                          abo, rh, *antibodies));
        ack(QStringLiteral("card ") + pnr);
    }
    viewer.hide();
    siteRulesHold(db, QStringLiteral("the card of ") + pnr + (what.isEmpty() ? QString() : QStringLiteral(" after ") + what), {pnr});
}

}  // namespace hemora::reliability
