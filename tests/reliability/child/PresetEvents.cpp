#include "PresetEvents.h"

#include "Workstation.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "serology/coombs/frmCoomb.h"
#include "controls/DataGrid.h"

#include <QAction>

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

void coombsUnderPresets(db::Database& db, const QString& pnr, QRandomGenerator& rng)
{
    static const char* const boxPresets[] = {"", "-", "+", "++"};
    static const char* const resultPresets[] = {"", "negativ", "positiv"};
    settings::setText(QStringLiteral("FILL_DCOOMBS_DEFAULT"), QString::fromLatin1(boxPresets[rng.bounded(4)]));
    settings::setText(QStringLiteral("FILL_DCOOMBS_DEFAULT_ERGEBNIS"), QString::fromLatin1(resultPresets[rng.bounded(3)]));
    // The site keeps the boxes as raw readings.
    settings::setInteger(QStringLiteral("DC_DETAIL"), 1);
    CoombsEntry e;
    for (int& n : e.clicks) n = rng.bounded(7);
    const QString auf = QStringLiteral("0001");
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                  "VALUES (?, ?, 'COOMBS', ?, '01.02.1960', '1960.02.01', 'W', 'A -ccddee-', -1)"),
                   {pnr + QStringLiteral("M"), pnr, e.firstName()});
        db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
        db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                   {pnr + auf, pnr, auf});
        Module5::write_to_coombs_anf(pnr, auf, QStringLiteral("dCoombs"), db);
    });
    // The screen opens from the main window's command; a later command refills its list.
    static MDIForm1* main = nullptr;
    if (!main) {
        main = new MDIForm1;
        menus::build(*main);
        main->show();
    }
    QAction* command = menus::item(QStringLiteral("dcoombs"), main);
    menus::show(command, true);
    command->setEnabled(true);
    command->trigger();
    auto* s = qobject_cast<frmCoomb*>(screens::instance(QStringLiteral("frmCoomb")));
    if (!s) fail(QStringLiteral("the Coombs screen did not open"));
    s->Timer1_Timer();
    int at = -1;
    for (int r = 0; r < s->SSDataGrid1->rowCount(); ++r)
        if (s->SSDataGrid1->cell(r, 0) == pnr) at = r;
    if (at < 0) fail(QStringLiteral("the direct Coombs request is not listed: ") + pnr);
    s->SSDataGrid1->clearSelection();
    s->SSDataGrid1->addToSelection(s->SSDataGrid1->bookmark(at));
    s->Command2_Click();
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < e.clicks[b]; ++k) s->T_Erg_Click(b);
    s->CWeiter_Click();
    // What stands is what the clicks read.
    const QString expected = e.result();
    const auto erg = db.scalar(QStringLiteral("SELECT erg FROM dCoombs WHERE pnr = ? AND aktiv = -1"), {pnr});
    const QString stored = erg && !erg->isNull() ? erg->toString().trimmed() : QString();
    if (stored != expected)
        fail(QStringLiteral("a direct Coombs result nobody read: ") + pnr + QLatin1Char(' ') + e.firstName() + QStringLiteral(" stored '") + stored +
             QStringLiteral("'"));
    db.forEachRow(QStringLiteral("SELECT bestimmung, COALESCE(Ergebnis, '') FROM rohdata WHERE pnr = ?"), {pnr}, [&](const QVariantList& r) {
        const QString which = r.at(0).toString().trimmed();
        const int b = which == QLatin1String("ID1") ? 0 : which == QLatin1String("ID2") ? 1 : -1;
        if (b < 0 || e.box(b).isEmpty() || r.at(1).toString().trimmed() != e.box(b))
            fail(QStringLiteral("a raw Coombs reading nobody made: ") + pnr + QLatin1Char(' ') + e.firstName() + QLatin1Char(' ') + which +
                 QLatin1Char('=') + r.at(1).toString());
    });
}

}  // namespace hemora::reliability
