#include "CallerFailureEvents.h"

#include "PersonEvents.h"
#include "Workstation.h"

#include "controls/UserActions.h"
#include "core/ErrDesk.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "patients/frmPatListnew.h"
#include "platform/Platform.h"
#include "reports/FrmReport.h"

#include <QCheckBox>
#include <QPushButton>

#include <iterator>

namespace hemora::reliability {

void callerFailedBeforeRelease(db::Database& db, const QString& tag, long turn)
{
    const QString pnr = QStringLiteral("CF") + tag, name = QStringLiteral("CFEVA") + tag;
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                      "VALUES (?, ?, ?, 'EVA', '07.03.1961', '1961.03.07', 'W', 'A +', -1)"),
                       {pnr, pnr, name});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr + QStringLiteral("1"), pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr + QStringLiteral("1"), pnr});
            db.execute(QStringLiteral("INSERT INTO eigspend (intpd, pnr, aufnahme, knr, abnahmed, aktiv) VALUES (?, ?, '0001', ?, '2024.01.10', -1)"),
                       {pnr + QStringLiteral("D"), pnr, QStringLiteral("E") + tag});
        });
    });
    struct Variant {
        const char* what;
        const char* button;
        const char* procedure;
        int step;
    };
    // The card's group parts, the antibody read around the callee, the callee's own read; the
    // labels' header step; the finding's last step before its print and its print's own read of
    // her day number.
    static const Variant variants[] = {{"card", "pbBGRAusweis", "pbBGRAusweis_Click", 4},
                                       {"card", "pbBGRAusweis", "pbBGRAusweis_Click", 5},
                                       {"card", "pbBGRAusweis", "AKText4Befund", 2},
                                       {"labels", "CmdDruck", "CmdDruck_Click", 2},
                                       {"finding", "CBefDrucken", "CBefDrucken_Click", 9},
                                       {"finding", "CBefDrucken", "bgrbef_dru", 6}};
    const Variant& v = variants[turn % std::size(variants)];
    settings::setInteger(QStringLiteral("EIGENBLUT_ETIKETTE"), 1);
    settings::setInteger(QStringLiteral("EB_ETIK"), 2);
    int row = -1;
    frmPatListnew& w = patientListed(pnr, name, row);
    test::userClickItem(*w.ListView1(), row);
    auto* press = control<QPushButton>(&w, v.button);
    // The card goes to the viewer, the labels and the finding's duplicate to their printer.
    const bool card = v.what == QByteArray("card");
    const qsizetype whole = v.what == QByteArray("labels") ? 3 : 1;
    if (auto* senden = w.findChild<QCheckBox*>(QStringLiteral("Check1"))) senden->setChecked(false);
    if (auto* all = w.findChild<QCheckBox*>(QStringLiteral("Chck_Vorbefund"))) all->setChecked(false);
    const auto cardShown = [] {
        return reports::FrmReport::exists() && reports::FrmReport::instance().isVisible() && reports::FrmReport::instance().Report1()->reportSource();
    };
    if (reports::FrmReport::exists()) reports::FrmReport::instance().hide();
    const qsizetype before = printers()->jobs().size();
    const int shownBefore = ErrDesk::instance().errorsShown();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    Proc::failStepForTest(QString::fromLatin1(v.procedure), v.step);
    platform::script::clearShown();
    press->click();
    Proc::failStepForTest(QString(), 0);
    const QString what = QStringLiteral("%1 (%2 step %3)").arg(QString::fromLatin1(v.what), QString::fromLatin1(v.procedure)).arg(v.step);
    if (ErrDesk::instance().errorsShown() == shownBefore) fail(QStringLiteral("the failed step never ran: ") + what);
    if (printers()->jobs().size() != before || cardShown()) fail(QStringLiteral("printed over a failed step: ") + what + QLatin1Char(' ') + pnr);
    siteRulesHold(db, QStringLiteral("the held ") + what, {pnr});
    // Whole, the same press prints: the card once, her label and her bag's two, or her finding once.
    press->click();
    const qsizetype printed = printers()->jobs().size() - before;
    if (card ? !cardShown() : printed != whole) fail(QStringLiteral("the press whole gave no card or not its print once (%1 jobs): ").arg(printed) + what);
    if (reports::FrmReport::exists()) reports::FrmReport::instance().hide();
    ack(QStringLiteral("held ") + QString::fromLatin1(v.what) + QLatin1Char(' ') + pnr);
}

}  // namespace hemora::reliability
