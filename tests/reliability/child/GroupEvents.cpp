#include "GroupEvents.h"

#include "Workstation.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "serology/frmBgranalyse.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hemora::reliability {

void confirmOnFindingsPage(db::Database& db, const QString& pnr, const QString& stored, const QString& reading)
{
    const QString auf = QStringLiteral("0002");
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Bgr, aktiv) VALUES (?, ?, 'Kill', 'Test', ?, -1)"),
                   {pnr, pnr, stored.isEmpty() ? QVariant() : QVariant(stored)});
        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                   {pnr + auf, pnr, auf});
        db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES (?, ?, ?, ?, 12, 0, -1)"),
                   {pnr + auf, pnr, auf, reading});
        db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES (?, ?, 'EK', 1, 1, -1)"), {pnr, auf});
    });
    auto* s = qobject_cast<frmBgranalyse*>(screens::load(QStringLiteral("frmBgranalyse")));
    if (!s) fail(QStringLiteral("the blood-group screen did not open"));
    s->stPatNr->setText(pnr);
    s->stAufNr->setText(auf);
    s->sBgrKomplett = reading;
    s->bConfirmsFirstReading = false;
    s->picBefund->setVisible(true);
    s->efBefundtxt->setPlainText(QStringLiteral("Text"));
    s->pbBefWeiter->click();
}

void mislabelledTube(db::Database& db, const QString& pnr, bool storedUnsigned)
{
    const QString stored = storedUnsigned ? QStringLiteral("A N") : QStringLiteral("A +");
    settings::setInteger(QStringLiteral("BGRNB_OVERWRITE"), storedUnsigned ? 1 : 0);
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    confirmOnFindingsPage(db, pnr, stored, storedUnsigned ? QStringLiteral("B +") : QStringLiteral("B N"));
    settings::setInteger(QStringLiteral("BGRNB_OVERWRITE"), 0);
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Patbgr_a WHERE pnr = ? AND aktiv = -1 AND code2 <> 0"), {pnr}).value_or(0).toInt() != 0)
        fail(QStringLiteral("a mislabelled tube was confirmed: ") + pnr);
    const auto master = db.scalar(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    if (!master || master->toString().trimmed() != stored) fail(QStringLiteral("a mislabelled tube changed the master: ") + pnr);
    const auto pattern = db.scalar(QStringLiteral("SELECT bgrmuster FROM Patkr_a WHERE pnr = ? AND aktiv = -1"), {pnr});
    if (pattern && !pattern->isNull() && pattern->toString().startsWith(QLatin1Char('B')))
        fail(QStringLiteral("units searched for a mislabelled tube's group: ") + pnr);
}

}  // namespace hemora::reliability
