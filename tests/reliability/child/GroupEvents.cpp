#include "GroupEvents.h"

#include "Workstation.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "data/BloodGroupCheck.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "patients/Module6_admission.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"
#include "serology/frmBgranalyse.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace hemora::reliability {

void confirmOnFindingsPage(db::Database& db, const QString& pnr, const QString& stored, const QString& reading)
{
    const QString auf = QStringLiteral("0002");
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Bgr, aktiv) VALUES (?, ?, 'Kill', 'Test', ?, -1)"),
                       {pnr, pnr, stored.isEmpty() ? QVariant() : QVariant(stored)});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                       {pnr + auf, pnr, auf});
            // Another person's first reading (7), with which this workstation's person (12) compared hers.
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, aktiv) VALUES (?, ?, ?, ?, 7, 0, -1)"),
                       {pnr + auf, pnr, auf, reading});
            db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES (?, ?, 'EK', 1, 1, -1)"), {pnr, auf});
        });
    });
    auto* s = qobject_cast<frmBgranalyse*>(screens::load(QStringLiteral("frmBgranalyse")));
    if (!s) fail(QStringLiteral("the blood-group screen did not open"));
    s->stPatNr->setText(pnr);
    s->stAufNr->setText(auf);
    s->sBgrKomplett = reading;
    s->bConfirmsFirstReading = true;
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

void correctedBeforeTakeover(db::Database& other, const QString& pnr, const QString& lic)
{
    using S = IAdmissionScreen;
    asSiteSetUp(other, [&] {
        other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Bgr, Geschlecht, dvnr1, aktiv) "
                                     "VALUES (?, ?, 'MUSTER', 'ANNA', '01.02.1960', '1960.02.01', 'A +', 'W', ?, -1)"),
                      {pnr, pnr, lic});
    });
    auto* s = dynamic_cast<frmPateinneux1*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    // The association's takeover offers the hospital's formula and Kell; its antibody status is
    // the archive's, which this site has not.
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    auto& status = lookupServices().AKStatus4Patient;
    const auto keptStatus = status;
    status = [](const QString&, QString&, QString&, const QString&, short, db::Database&) {};
    s->setCaption(S::Caption::Lkisname, QStringLiteral("MUSTER"));
    s->setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
    s->setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
    s->setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
    s->setCaption(S::Caption::Lkislic, lic);
    s->setCaption(S::Caption::lKISBGR, QStringLiteral("A +CcD.ee-"));
    Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ?"), {pnr}, other);
    s->selectGridRow(S::Grid::SSDataGrid1, 0);
    // The lab corrects her group while the list shows "A +".
    correctGroupElsewhere(other, pnr, QStringLiteral("B +"));
    platform::script::clearShown();
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    s->CKISLOkal_Click();
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 0);
    status = keptStatus;
    const QString refusal = bloodgroup::checkAgainstGroup(QStringLiteral("B +"), QStringLiteral("A +CcD.ee-")).value_or(QString());
    bool named = false;
    for (const platform::ShownDialog& d : platform::script::shown()) named = named || (!refusal.isEmpty() && d.prompt.contains(refusal));
    if (!named) fail(QStringLiteral("a takeover over a corrected group was not refused naming both: ") + pnr);
    const db::Recordset rs = other.query(QStringLiteral("SELECT Bgr, rh, kell FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    if (rs.RecordCount() != 1 || rs.text(QStringLiteral("Bgr")).trimmed() != QLatin1String("B +") ||
        !rs.text(QStringLiteral("rh")).trimmed().isEmpty() || !rs.text(QStringLiteral("kell")).trimmed().isEmpty())
        fail(QStringLiteral("the hospital's group reached a master corrected meanwhile: ") + pnr);
    if (other.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ?"), {pnr}).value_or(0).toInt() != 1)
        fail(QStringLiteral("a refused takeover versioned the master: ") + pnr);
    if (s->gridRowCount(S::Grid::SSDataGrid1) > 0 && s->gridRow(S::Grid::SSDataGrid1, 0).cell(QStringLiteral("BGR")).contains(QLatin1String("CcD")))
        fail(QStringLiteral("the list shows a refused group: ") + pnr);
    // Answers the takeover did not ask for are dropped, not left to the next round's questions.
    platform::script::end();
    platform::script::begin();
    s->cancel();
}

}  // namespace hemora::reliability
