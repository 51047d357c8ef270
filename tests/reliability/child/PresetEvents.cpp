#include "PresetEvents.h"

#include "Workstation.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/IAdmissionScreen.h"

namespace hemora::reliability {

using S = IAdmissionScreen;

namespace {

const char* const kPresets[] = {"KELL_BEI_AKUTEM_BLUTAUSGANG", "AK_SCR_BEI_AKUTEM_BLUTAUSGANG"};

}  // namespace

AcuteEntry acutePresetsAtRandom(QRandomGenerator& rng)
{
    static const QString presets[] = {QString(), QStringLiteral("negativ"), QStringLiteral("positiv")};
    for (const char* key : kPresets) settings::setText(QString::fromLatin1(key), presets[rng.bounded(3)]);
    AcuteEntry e;
    e.screeningShown = rng.bounded(2) == 1;
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), e.screeningShown ? 1 : 0);
    e.kell = presets[rng.bounded(3)];
    // A positive screening starts an antibody differentiation of its own: only a negative one here.
    if (e.screeningShown && rng.bounded(2) == 1) e.screening = QStringLiteral("negativ");
    // The site queues acute determinations on the work list as every other admission.
    settings::setInteger(QStringLiteral("BGR_AKUT_IN_ARBPL"), 1);
    gAcuteIssueMode = -1;
    return e;
}

void enterAcute(IAdmissionScreen& s, const AcuteEntry& e)
{
    s.setFieldText(S::Field::vorname, e.firstName());
    s.sBgrAkut() = QStringLiteral("A +");
    s.setEmergencyValue(S::Emergency::vlxBlutgruppePlus1, QStringLiteral("A"));
    s.setEmergencyValue(S::Emergency::vlxRhplus1, QStringLiteral("+"));
    if (!e.kell.isEmpty()) s.setEmergencyValue(S::Emergency::vlxPosNegNT2, e.kell);
    if (!e.screening.isEmpty()) s.setEmergencyValue(S::Emergency::vlxPosNegNT1, e.screening);
}

void expectAcuteAsEntered(db::Database& db, const QString& pnr, const AcuteEntry& e)
{
    const db::Recordset m = db.query(QStringLiteral("SELECT COALESCE(Bgr, ''), COALESCE(kell, '') FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
    const QString kell = e.kell.isEmpty() ? QString() : e.kell == QLatin1String("positiv") ? QStringLiteral("+") : QStringLiteral("-");
    if (m.isEOF() || m.rows().front().at(0).toString().left(3) != QLatin1String("A +") || m.rows().front().at(1).toString().trimmed() != kell ||
        m.rows().front().at(0).toString().mid(9, 1).trimmed() != kell)
        fail(QStringLiteral("an acute issue stored a group or Kell nobody entered: ") + pnr + QLatin1Char(' ') + e.firstName());
    const db::Recordset ak = db.query(QStringLiteral("SELECT COALESCE(erg, '') FROM AK_SCREE WHERE pnr = ? AND aktiv = -1"), {pnr});
    if (!e.screeningShown && !ak.isEOF()) fail(QStringLiteral("an acute issue stored a screening it did not show: ") + pnr);
    for (const QVariantList& r : ak.rows())
        if (r.at(0).toString().trimmed() != e.screening)
            fail(QStringLiteral("an acute issue stored a screening nobody entered: ") + pnr + QLatin1Char(' ') + e.firstName());
}

void acuteOff()
{
    gAcuteIssueMode = 0;
    for (const char* key : kPresets) settings::setText(QString::fromLatin1(key), QString());
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_AKUTEM_BLUTAUSGANG"), 0);
    settings::setInteger(QStringLiteral("BGR_AKUT_IN_ARBPL"), 0);
}

}  // namespace hemora::reliability
