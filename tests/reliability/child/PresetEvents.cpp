#include "PresetEvents.h"
#include "ReadingEvents.h"

#include "Workstation.h"
#include "controls/ReactionRules.h"
#include "core/Globals.h"
#include "platform/Platform.h"
#include "core/Settings.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/ScreenRegistry.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "serology/coombs/frmCoomb.h"
#include "serology/frmBgranalyse.h"
#include "controls/UserActions.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/DataGrid.h"

#include <QAction>
#include <QSet>
#include <cstdio>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

namespace hemora::reliability {

using S = IAdmissionScreen;

namespace {

const char* const kPresets[] = {"KELL_BEI_AKUTEM_BLUTAUSGANG", "AK_SCR_BEI_AKUTEM_BLUTAUSGANG"};

// The main window the serology screens open from (one a workstation).
MDIForm1& mainWindow()
{
    static MDIForm1* main = nullptr;
    if (!main) {
        main = new MDIForm1;
        menus::build(*main);
        main->show();
    }
    return *main;
}

QAction* command(const char* name)
{
    QAction* a = menus::item(QString::fromLatin1(name), &mainWindow());
    menus::show(a, true);
    a->setEnabled(true);
    return a;
}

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
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                      "VALUES (?, ?, 'COOMBS', ?, '01.02.1960', '1960.02.01', 'W', 'A -ccddee-', -1)"),
                       {pnr + QStringLiteral("M"), pnr, e.firstName()});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                       {pnr + auf, pnr, auf});
            Module5::write_to_coombs_anf(pnr, auf, QStringLiteral("dCoombs"), db);
        });
    });
    // The screen opens from the main window's command; a later command refills its list.
    command("dcoombs")->trigger();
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

void controlCellsUnderPresets(db::Database& db, const QString& pnr, QRandomGenerator& rng)
{
    settings::setInteger(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    settings::setInteger(QStringLiteral("PRINTBEF_BGR"), 0);
    settings::setInteger(QStringLiteral("BGRABD_ALL"), rng.bounded(2));
    settings::setInteger(QStringLiteral("RHFORM_DETAILERGEBNISSE"), rng.bounded(2) * 2);
    settings::setText(QStringLiteral("DEFAULT_CTRL"), rng.bounded(2) == 1 ? QStringLiteral("x") : QString());
    // The Rh cells filled from the picked sign (a reading of the person's own), or not.
    const short rhDetail = short(rng.bounded(2));
    settings::setInteger(QStringLiteral("RH_DETAIL_ERG"), rhDetail);
    settings::setSaved(QStringLiteral("RH_DETAIL_ERG"), rhDetail);
    const int cells = rng.bounded(4);
    const QString auf = QStringLiteral("0002");
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, aktiv) "
                                      "VALUES (?, ?, 'BGRZELLE', ?, '01.02.1960', '1960.02.01', 'W', -1)"),
                       {pnr + QStringLiteral("M"), pnr, QStringLiteral("BGR-%1").arg(cells)});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + auf, pnr, auf});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                       {pnr + auf, pnr, auf});
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, aktiv) VALUES (?, ?, ?, 0, 0, 0, -1)"),
                       {pnr + auf, pnr, auf});
        });
    });
    auto* s = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
    const auto fire = [](frmBgranalyse* f, int n) {
        if (f->timer(n)->isActive()) QMetaObject::invokeMethod(f->timer(n), "timeout", Qt::DirectConnection);
    };
    if (s) {
        // The screen stays open from round to round: its list is loaded again.
        fire(s, 1);
        s->gridPatienten->clearSelection();
        s->Timer4_Timer();
        fire(s, 1);
    } else {
        command("BGR")->trigger();
        s = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
        if (!s) fail(QStringLiteral("the blood-group screen did not open"));
        for (int n : {4, 5, 1}) fire(s, n);
    }
    startListedEntry(s, pnr);
    // The person works the card's page or the tube's, where the Rh control cell shows its preset.
    const int page = rng.bounded(2);
    if (s->SSTab1->currentIndex() != page) {
        s->setDetailPage(page);
        fire(s, 2);
    }
    hemora::vlxBgrDetail* abo = s->vlxKT_BGErg[size_t(page)];
    // The presets the site shows in cells nobody read, as the page opens and once the group is picked.
    QSet<QString> hinted;
    QSet<int> controlsRead;  // the card's own control cells, read by the person below
    const auto collectHints = [&] {
        for (hemora::vlxBgrDetail* d : {s->vlxKT_BGErg[0], s->vlxKT_BGErg[1], s->vlxKT_SGPErg[0], s->vlxKT_SGPErg[1], s->vlxKT_RhErg[0],
                                        s->vlxKT_RhErg[1], s->vlxBgrDetail1})
            for (int cell = 0; cell < d->cellCount(); ++cell)
                if (!d->cellHint(cell).isEmpty() && !(d == abo && (cell < cells || controlsRead.contains(cell))))
                    hinted.insert(d->groupText() + QLatin1Char('/') + d->cellLabel(cell));
    };
    collectHints();
    // The person reads group A: anti-A "++++" (one click), anti-B "-" (five), the third cell "++++".
    static const int clicks[] = {1, 5, 1};
    QStringList clicked;
    for (int cell = 0; cell < cells; ++cell) {
        for (int k = 0; k < clicks[cell]; ++k)
            if (!test::userClickCell(*abo, cell)) fail(QStringLiteral("no ABO cell %1").arg(cell));
        clicked << abo->cellValue(cell);
    }
    // A card with D has its own control: read "-" (five clicks), so a "+" stands on it.
    for (int cell = 0; cell < abo->cellCount(); ++cell)
        if (reaction::isControlLabel(abo->cellLabel(cell)) && abo->cellValue(cell).trimmed().isEmpty()) {
            for (int k = 0; k < 5; ++k)
                if (!test::userClickCell(*abo, cell)) fail(QStringLiteral("no control cell %1").arg(cell));
            // Read now, so filed as read: no longer a preset.
            controlsRead.insert(cell);
            hinted.remove(abo->groupText() + QLatin1Char('/') + abo->cellLabel(cell));
        }
    if (!test::userPick(*s->vlxBlutgruppePlus1, QStringLiteral("A")) || !test::userPick(*s->vlxRhplus1, QStringLiteral("+")))
        fail(QStringLiteral("the group could not be picked"));
    collectHints();
    s->pbWeiter->click();
    QStringList stored;
    db.forEachRow(QStringLiteral("SELECT COALESCE(Gruppe, '') || '/' || COALESCE(Art, '') || '=' || COALESCE(Ergebnis, '') FROM rohdata WHERE pnr = ?"),
                  {pnr}, [&](const QVariantList& r) { stored << r.at(0).toString(); });
    // The cells clicked are filed, and those filled from the picked group; never a preset's.
    for (const QString& r : stored)
        if (hinted.contains(r.section(QLatin1Char('='), 0, 0)))
            fail(QStringLiteral("a preset filed as a raw reading: ") + pnr + QLatin1Char(' ') + r + QStringLiteral(" (presets shown: ") +
                 QStringList(hinted.values()).join(QLatin1Char(',')) + QLatin1Char(')'));
    for (int cell = 0; cell < cells; ++cell)
        if (!stored.contains(abo->groupText() + QLatin1Char('/') + abo->cellLabel(cell) + QLatin1Char('=') + clicked.at(cell)))
            fail(QStringLiteral("a clicked cell was not filed: ") + pnr + QStringLiteral(" cell %1, stored ").arg(cell) + stored.join(QLatin1Char(',')) +
                 QStringLiteral(", said: ") + platform::script::shownPrompts().join(QLatin1Char('|')));
    if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE"))
        std::fprintf(stderr, "%s hinted %s clicked %s stored %s\n", qPrintable(pnr), qPrintable(QStringList(hinted.values()).join(QLatin1Char(','))),
                     qPrintable(clicked.join(QLatin1Char(','))), qPrintable(stored.join(QLatin1Char(','))));
}

}  // namespace hemora::reliability
