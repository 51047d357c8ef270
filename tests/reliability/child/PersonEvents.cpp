#include "PersonEvents.h"

#include "Workstation.h"
#include "core/ScreenRegistry.h"
#include "data/IAdmissionScreen.h"
#include "patients/frmPateinneux1.h"
#include "platform/Platform.h"

namespace hemora::reliability {

using S = IAdmissionScreen;

IAdmissionScreen& newPatientEntered(const QString& name)
{
    auto* s = dynamic_cast<S*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    s->setFieldText(S::Field::Tname, name);
    static_cast<frmPateinneux1*>(dynamic_cast<QWidget*>(s))->CNeuaufnahme_Click();
    s->setFieldText(S::Field::vorname, QStringLiteral("EVA"));
    s->setFieldText(S::Field::TGebdat, QStringLiteral("07.03.1961"));
    s->setBoxState(S::Box::OptionGeschlecht_1, 1);
    if (!s->chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"))) fail(QStringLiteral("no ward STAT1"));
    s->setBoxState(S::Box::ChBgrBest, 1);
    return *s;
}

void refusedHospitalAdmission(db::Database& other, const QString& name, const QString& tag, int event)
{
    const QString lic = QStringLiteral("KL") + tag, caseNo = QStringLiteral("KC") + tag;
    other.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv, wannein) VALUES (?, ?, ?, -1, ?)"),
                  {QStringLiteral("A") + tag, caseNo, lic, QStringLiteral("2024.01.0100:00:00")});
    S* s = &newPatientEntered(name);
    s->setCaption(S::Caption::LKisNr1, lic);
    s->setCaption(S::Caption::tkisnr3, caseNo);
    const QString pnr = s->caption(S::Caption::LPnr).trimmed();
    if (event == 0)
        other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, dvnr1, aktiv) VALUES (?, ?, 'ANDERER', 'EVA', ?, -1)"),
                      {QStringLiteral("X") + tag, QStringLiteral("X") + tag, lic});
    else
        // The feed moves the case as it does (an ADT move): its older rows retired, the new one active.
        other.transaction([&] {
            other.execute(QStringLiteral("UPDATE InPat SET Aktiv = 0 WHERE MAC = ?"), {caseNo});
            other.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv, wannein) VALUES (?, ?, ?, -1, ?)"),
                          {QStringLiteral("B") + tag, caseNo, QStringLiteral("KM") + tag, QStringLiteral("2024.01.0200:00:00")});
        });
    if (s->commit() == S::CommitOutcome::Stored)
        fail(QStringLiteral("admitted under another hospital patient's number or case: ") + pnr + QLatin1Char(' ') + caseNo);
    if (other.scalar(QStringLiteral("SELECT COUNT(*) FROM patdat WHERE pnr = ?"), {pnr}).value_or(0).toInt() != 0)
        fail(QStringLiteral("a refused admission left rows: ") + pnr);
    if (other.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE dvnr1 = ? AND aktiv = -1"), {lic}).value_or(0).toInt() > (event == 0 ? 1 : 0))
        fail(QStringLiteral("a second row carries ") + lic);
    s->setCaption(S::Caption::LKisNr1, QString());
    s->setCaption(S::Caption::tkisnr3, QString());
    s->cancel();
}

}  // namespace hemora::reliability
