// frmHepaFunktion: the result panel (result and interpretation options, their displays, the free
// interpretation), the commit with its findings print, the cancel and the duplicate print.
#include "serology/frmHepaFunktion.h"

#include "controls/ListView.h"
#include "core/MainMenu.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_findings.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

using namespace hemora;
using hemora::vb::trim;
namespace hs = serology::haemostasis;

void frmHepaFunktion::Option1_Click(int Index)
{
    Proc p("[frmHepaFunktion] Private Sub Option1_Click(Index As Integer)", {{"Index", Index}});
    p(1, [&] { Label11->setText(resultCaptions().at(Index)); });
    p(2, [&] { platform::DoEvents(); });
}

void frmHepaFunktion::Option2_Click(int Index)
{
    Proc p("[frmHepaFunktion] Private Sub Option2_Click(Index As Integer)", {{"Index", Index}});
    p(1, [&] {
        if (Index < 3) {
            Label12->setText(interpretationCaptions().at(Index));
            Text3->clear();
        } else {
            Label12->setText(Text3->text());
            Text3->setFocus();
        }
    });
    p(2, [&] { platform::DoEvents(); });
}

void frmHepaFunktion::text3_lostfocus()
{
    Proc p("[frmHepaFunktion] Private Sub text3_lostfocus()");
    p(1, [&] {
        if (Option2[3]->isChecked()) Label12->setText(Text3->text());
        else Text3->clear();
    });
}

void frmHepaFunktion::CWeiter_Click()
{
    Proc p("[frmHepaFunktion] Private Sub CWeiter_Click()");
    const QString pnr = trim(Label1->text());
    const QString aufnahme = trim(Label4->text());
    // A result is stored only as a person chose it for this request.
    if (!request_.resultChosen) {
        platform::MsgBox(QStringLiteral("Für den Patienten ") + pnr +
                             QStringLiteral(" ist kein Untersuchungsergebnis gewählt, es wird nichts gespeichert !"),
                         platform::vbExclamation, windowTitle());
        return;
    }
    // Only the admission's open requests take the result: a finished finding keeps its result,
    // time and user, and a request withdrawn or stored at another workstation meanwhile is never
    // printed as though this result had been stored. One statement, so a second workstation's
    // commit of the same request waits for this one and then finds no open row.
    p.guard(2, [&] {
        // Empty displays store empty texts, never NULL.
        const auto text = [](const QString& t) { return QVariant(trim(t).isNull() ? QStringLiteral("") : trim(t)); };
        const int stored = db.execute(
            QStringLiteral("UPDATE hepa_befun SET s_ANMERKUNG = ?, s_ERGEBNIS = ?, s_BEFUND = ?, werein = ?, wannein = ? "
                           "WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND werein IS NULL"),
            {text(Text1->toPlainText()), text(Label11->text()), text(Label12->text()), Module5::frame::userCode(),
             Module5::frame::stamp(), pnr, aufnahme});
        if (stored == 0)
            throw HemoraError(err::NoCurrentRecord,
                              err::text(err::NoCurrentRecord) + QStringLiteral(": keine offene Heparin-Anforderung für ") + pnr +
                                  QLatin1Char('/') + aufnahme);
    });
    if (p.left()) {
        // Nothing stored: no remark, no print; back to the list as it now stands.
        ssdbgrid_fill(db);
        CAbbrechen_Click();
        Module2::ResetHourglass(this);
        return;
    }
    // Said once stored, before the print adds its own note.
    menus::say(windowTitle() + QStringLiteral(": Ergebnis ") + trim(Label11->text()) + QStringLiteral(" gespeichert für Patient ") + pnr +
               QStringLiteral(", Aufnahme ") + aufnahme);
    p(3, [&] { hs::fileInternalRemark(Text2, pnr, aufnahme, db); });
    p(4, [&] { ssdbgrid_fill(db); });
    QString station;
    p(5, [&] { station = hs::station(pnr, aufnahme, db); });
    p.release(6, [&](const hemora::Released& r) { HMLOCREP_1::Hepa_Dru(r, pnr, aufnahme, station, 0, db); });
    p(7, [&] { CAbbrechen_Click(); });
    p(8, [&] { Module2::ResetHourglass(this); });
}

void frmHepaFunktion::CAbbrechen_Click()
{
    Proc p("[frmHepaFunktion] Private Sub CAbbrechen_Click()");
    p(1, [&] { hs::showListFace(*this); });
    p(2, [&] {
        Text1->clear();
        Text2->clear();
    });
}

void frmHepaFunktion::CBefDrucken_Click()
{
    Proc p("[frmHepaFunktion] Private Sub CBefDrucken_Click()");
    QStringList v;
    // Without a selected entry the read fails (error 91); nothing is printed whatever the choice.
    p.guard(1, [&] {
        for (int sub = 0; sub <= 6; ++sub) v << trim(ListView1->selectedText(sub));
    });
    QString station;
    p(2, [&] { station = hs::station(v.at(0), v.at(1), db); });
    p.release(3, [&](const hemora::Released& r) { HMLOCREP_1::Hepa_Dru(r, v.at(0), v.at(1), station, -1, db); });
}
