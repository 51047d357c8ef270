// frmAntikUnt: "&Weiter" commits the identification on the panel: the finding into the admission's
// open request, the services, the remarks, the month's count, the archive check and the findings
// print. The commit is no transaction: each routine stores at once; only the deactivated negative
// screening and the stored finding stand or fall together, and only on a request still open.
#include "serology/frmAntikUnt.h"

#include "core/MainMenu.h"
#include "core/Clock.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/FindingRelease.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "serology/frmAkScree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

constexpr int kAkFindingMax = 250;  // ak_befun.befund holds it; the readers of the finding meet no longer text

QString akToday() { return clock::now().toString(QStringLiteral("dd.MM.yyyy")); }

// The part of the finding from "Kälteag..." (any case) up to the next ";".
QString coldAgglutininPhrase(const QString& finding)
{
    const int at = static_cast<int>(lookups::ucase(finding).indexOf(QStringLiteral("KÄLTEAG")));
    if (at < 0) return QString();
    const int end = static_cast<int>(finding.indexOf(QLatin1Char(';'), at));
    return end < 0 ? finding.mid(at) : finding.mid(at, end - at);
}

}  // namespace

// The list again, the buttons and the cursor as a finished or ended commit leaves them.
void frmAntikUnt::backToList()
{
    CAbbrechen_Click();
    Module2::ResetHourglass(this);
    CWeiter->setEnabled(true);
    CAbbrechen->setEnabled(true);
}

void frmAntikUnt::CWeiter_Click()
{
    Proc p("[frmAntikUnt] Private Sub CWeiter_Click()");
    QString Pnr, AUFNAHME, erg, kaelte, rowPnr, rowAufnahme, intak, befund;
    FiledResult filed;  // the requests this finding went into, with it: only they are validated
    short verdacht = 0, gefunden = 0, akerg = 0;
    bool refused = false;
    p(1, [&] {
        Pnr = Label1->text();
        AUFNAHME = Label4->text();
        gBefundValidateOnPrint = -1;
    });
    p(2, [&] {
        erg = TAKErg->toPlainText();
        if (!trim(erg).isEmpty() || Check1->isChecked() || CAKErg[35]->isChecked()) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Sie haben weder ein Antikörperergebnis eingetragen noch den Hinweis auf keinen spezifischen "
                                        "Antiköper. Das Ergebnis kann in dieser Form nicht ausgewertet werden!"),
                         platform::vbOKOnly);
    });
    if (refused || p.left()) return;
    p(3, [&] {
        if (trim(erg).size() <= kAkFindingMax) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Das Ergebnis der Antikörpersuche kann NICHT gespeichert werden. Zeichenfolge zu lange (>250 "
                                        "Zeichen)!!!"),
                         platform::vbOKOnly | platform::vbCritical);
    });
    if (refused || p.left()) return;
    p(4, [&] { kaelte = coldAgglutininPhrase(erg); });
    // Only the admission's open request takes a finding: a finished one keeps its finding and its
    // services, a withdrawn one is not reported as stored.
    p(5, [&] {
        Module2::SetHourglass(this);
        CWeiter->setEnabled(false);
        CAbbrechen->setEnabled(false);
    });
    p.guard(5, [&] {
        const db::Recordset rs = dbAnt.query(
            QStringLiteral("SELECT pnr, aufnahme, intak FROM ak_befun WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND code IS NULL"),
            {trim(Pnr), trim(AUFNAHME)});
        if (rs.isEOF()) throw HemoraError(err::NoCurrentRecord);
        rowPnr = rs.text(QStringLiteral("pnr"));
        rowAufnahme = rs.text(QStringLiteral("aufnahme"));
        intak = rs.text(QStringLiteral("intak"));
    });
    if (p.left()) {
        ssdbgrid_fill(dbAnt);
        backToList();
        return;
    }
    p(6, [&] {
        const bool withDate = settings::integer("AK_BEFUND_WITH_DATUM") == 1;
        if (Check1->isChecked() || CAKErg[35]->isChecked()) {
            verdacht = -1;
            if (Check1->isChecked()) {
                befund = Check1->text() + QLatin1Char('!');
            } else {
                befund = CAKErg[35]->text() + QLatin1Char('!');
                if (!trim(kaelte).isEmpty() && settings::integer("BEFUND_LINDGAU") == 1) befund += QStringLiteral("; ") + kaelte;
            }
            if (withDate) befund += QLatin1Char(' ') + akToday();
        } else {
            verdacht = 0;
            befund = erg;
        }
    });
    p(7, [&] {
        const bool blank = trim(erg).isEmpty();
        gefunden = blank ? 0 : -1;
        akerg = blank ? 0 : 1;
    });
    // Steps 9 and 10 stand or fall together, and only on the request that is still open.
    p.guard(10, [&] {
        Module9::frame::atomically(dbAnt, [&] {
            if (iAKGefunden == 0) {
                verdacht = 0;
                gefunden = 0;
                if (settings::integer("INAKTIV_AKSCREE_NO_AK") == 1) {
                    const db::Recordset rs = dbAnt.query(
                        QStringLiteral("SELECT aufnahme FROM ak_scree WHERE pnr = ? AND erg = 'negativ' AND aktiv = -1 ORDER BY aufnahme"),
                        {rowPnr});
                    if (!rs.rows().empty())
                        dbAnt.execute(QStringLiteral("UPDATE ak_scree SET aktiv = 0 WHERE pnr = ? AND aufnahme = ?"),
                                      {rowPnr, rs.rows().back().at(0)});
                }
            }
            QString sets = QStringLiteral("befund = ?, verdacht = ?, gefunden = ?, code = ?, wannein = ?");
            db::Params params{befund, static_cast<int>(verdacht), static_cast<int>(gefunden), trim(gUserCode).toInt(),
                              clock::now().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"))};
            if (settings::integer("ANZAHL_MILIEU") != 0) {
                sets += QStringLiteral(", manz = ?");
                params << trim(Label16->text()).toInt();
            }
            if (Check2->isChecked() && settings::integer("EXTERNE_UNTERSUCHUNG") == 1) sets += QStringLiteral(", extbefund = 1");
            params << trim(rowPnr) << trim(rowAufnahme);
            // The open requests locked first: their keys name the rows this finding went into.
            filed = {{}, befund};
            dbAnt.forEachRow(QStringLiteral("SELECT intak FROM ak_befun WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND code IS NULL") +
                                 dbAnt.forUpdate(),
                             {trim(rowPnr), trim(rowAufnahme)}, [&](const QVariantList& v) {
                                 if (!trim(v.at(0).toString()).isEmpty()) filed.rows << trim(v.at(0).toString());
                             });
            const int n = dbAnt.execute(QStringLiteral("UPDATE ak_befun SET ") + sets +
                                            QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND code IS NULL"),
                                        params);
            // Finished on another workstation meanwhile: nothing of this commit stands.
            if (n == 0) throw HemoraError(err::NoCurrentRecord);
        });
    });
    if (p.left()) {
        ssdbgrid_fill(dbAnt);
        backToList();
        return;
    }
    // Said once the finding stands, before its prints add their notes.
    menus::say(QStringLiteral("Antikörperdifferenzierung gespeichert für Patient ") + trim(rowPnr) + QStringLiteral(", Aufnahme ") +
               trim(rowAufnahme));
    p(12, [&] {
        const auto& book = Module5::services().Write_Leistung;
        if (!book) return;
        const QString pnr = trim(Pnr), auf = trim(AUFNAHME);
        if (Check2->isChecked()) book(pnr, auf, tag(Check2), 1, dbAnt);
        int ticked = 0;
        for (QCheckBox* m : Chk_Medium)
            if (m->isChecked()) ++ticked;
        if (iAKLeistung == 1 && (!Check2->isChecked() || ticked > 0)) {
            if (settings::integer("VERR_VARDEN") == 1) {
                const char* builtIn[3] = {"AKI/L", "AKI/E", "AKI/P"};
                for (int i = 0; i < 3; ++i) {
                    if (!Chk_Medium[i]->isChecked()) continue;
                    const QString code = rtrim(tag(Chk_Medium[i]));
                    book(pnr, auf, code.isEmpty() ? QString::fromLatin1(builtIn[i]) : code, 1, dbAnt);
                }
            } else if (ticked >= 2) {
                book(pnr, auf, QStringLiteral("AKD"), ticked, dbAnt);
            }
            if (lAntigenAnzahl > 0) book(pnr, auf, QStringLiteral("AGNWP"), lAntigenAnzahl, dbAnt);
        }
        if (iKaelteagglutinine == 1) book(pnr, auf, QStringLiteral("KPAEAGG"), 1, dbAnt);
    });
    p(13, [&] {
        if (!trim(Text1->text()).isEmpty()) {
            QString anm = trim(Text1->text());
            Module8::commacheck2(anm);
            if (!trim(anm).isEmpty() && settings::integer("AK_BEFUND_WITH_DATUM") != 0)
                anm += QStringLiteral(" Antikörperdifferenzierung wurde durchgeführt am ") + akToday();
            Text1->setPlainText(anm);
            if (!trim(anm).isEmpty()) Module5::write_to_ak_anm(rowPnr, rowAufnahme, intak, anm, dbAnt);
        }
        if (!trim(Text2->text()).isEmpty()) {
            QString anm = Text2->text();
            Module8::commacheck2(anm);
            Text2->setPlainText(anm);
            if (!trim(anm).isEmpty()) Module5::write_to_anmerkung(rowPnr, rowAufnahme, anm, QStringLiteral("IntAnm"), dbAnt);
        }
    });
    p(14, [&] {
        ssdbgrid_fill(dbAnt);
        if (SSDBGrid1->rowCount() == 0) Command2->setEnabled(false);
    });
    p(15, [&] {
        QString station, auf = rowAufnahme;
        Module7::get_station(rowPnr, auf, station, dbAnt);
        Module10::ana_anz(QStringLiteral("AK"), akerg, station, dbAnt);
    });
    // Validated, checked with the archive and printed only after every filing step above completed.
    p.release(11, [&](const hemora::Released& r) {
        if (const auto& mark = lookupServices().SetVidierung4Tabelle) mark(r, QStringLiteral("AK_BEFUN"), Pnr, AUFNAHME, filed, dbAnt);
    });
    const short mode = settings::integer("BGR_BEF_DRU_B_AK_DIFF");
    const bool print = mode >= 1 && settings::integer("PRINTBEF_AK") == 1;
    bool stopped = false;
    if (print && settings::integer("BEFUND_LINDGAU") == 1)
        p.release(16, [&] {
            KorvadocCheck check;
            check.pnr = trim(Pnr);
            check.aufnahme = AUFNAHME;
            check.caption = windowTitle();
            check.transferTail = QStringLiteral("  Soll dieser Befund ins Korvadoc übertragen werden ?");
            check.traceMessages = false;
            check.resetValidationOnDeclined = true;
            check.askAgainAfterNo = true;
            if (const auto& ask = lookupServices().CheckKorvadoc) stopped = ask(check, dbAnt).stop;
        });
    // A left archive check: back to the list, nothing printed or sent.
    if (stopped) {
        if (!p.whole()) hemora::findings::holdBack(Pnr, AUFNAHME, dbAnt, windowTitle());
        backToList();
        return;
    }
    if (print) p.release(16, [&] { serology::screeningPrints().bgrbef_dru(rtrim(Pnr), rtrim(AUFNAHME), mode, dbAnt); });
    if (!p.whole()) hemora::findings::holdBack(Pnr, AUFNAHME, dbAnt, windowTitle());
    p(17, [&] {
        backToList();
        Label16->setText(QStringLiteral("1"));
        HScroll1->setValue(1);
    });
}
