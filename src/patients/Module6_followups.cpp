// The follow-ups of a stored admission that send and request: the SAP order rows, the mail to the
// ward, the request rows of the ticked analyses with the Rh-formula request and the immediate work
// list, and the unit request's follow-up (assignment screen or crossmatch request sheet). Each
// reports its own failures; the commit goes on.
#include "core/Globals.h"
#include "core/MDIForm1_menus.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_extratests.h"
#include "core/mod_sendEmail1.h"
#include "data/CDBSAPORDER.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_admission.h"
#include "patients/Module6_autologous.h"
#include "patients/Module6_followups.h"
#include "patients/Module6_store.h"
#include "platform/Platform.h"

namespace Module6 {

using hemora::HemoraError;
using hemora::IAdmissionScreen;
using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace err = hemora::err;
namespace settings = hemora::settings;
using S = IAdmissionScreen;

FollowUpServices& followUpServices()
{
    static FollowUpServices s;
    return s;
}

namespace {
// A typed count as the Integer it is stored as: a whole number, else 13; beyond Integer 6.
short integerOf(const QString& text)
{
    bool ok = false;
    const long long n = trim(text).toLongLong(&ok);
    if (!ok) throw HemoraError(err::TypeMismatch);
    if (n < -32768 || n > 32767) throw HemoraError(err::Overflow);
    return static_cast<short>(n);
}
}  // namespace

void Write2SAPOrder(const person::Taken& who, const QString& aufnahme, const S::SapOrderLines& lines, Database& db1)
{
    Proc p("[frmPateinneux1] Sub Write2SAPOrder(sPNR As String, sAufnahme As String)", {{"sPNR", who.pnr()}, {"sAufnahme", aufnahme}});
    const bool any = !rtrim(lines.bgr + lines.aks + lines.akDiff + lines.dct + lines.mct + lines.konserven).isEmpty();
    // Lines chosen under another case are another patient's orders: none of them is booked here.
    if (any && !person::sameNumber(lines.caseNo, who.caseNo())) {
        p(1, [&] {
            platform::MsgBox(QStringLiteral("Die SAP-Aufträge wurden für den KIS-Fall ") + trim(lines.caseNo) +
                                 QStringLiteral(" gewählt, die Aufnahme von Patient ") + who.pnr() +
                                 QStringLiteral(" steht unter dem Fall ") + who.caseNo() +
                                 QStringLiteral(": es wird kein SAP-Auftrag geschrieben."),
                             platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
        });
        return;
    }
    CSAPORDER rec;
    CDBSAPORDER gateway;
    p(1, [&] {
        rec.Pnr = who.pnr();
        rec.AUFNAHME = aufnahme;
        rec.Einrichtung = QStringLiteral("0001");
    });
    // Each row stands alone: a row that cannot be written is reported and the next is tried, so
    // that the later unit-provision bookings never miss an order without a word.
    const auto insert = [&](const QString& orderId, const char* typ, const QString& am) {
        rec.OrderID = orderId;
        rec.Typ = QString::fromLatin1(typ);
        rec.AM = am;
        gateway.Insert(rec, db1);
        gateway.RaiseError(QStringLiteral("SAPORDER ") + orderId + QStringLiteral(": "));
    };
    int step = 2;
    for (const QString* line : {&lines.bgr, &lines.aks, &lines.akDiff, &lines.dct, &lines.mct}) {
        p(step++, [&] {
            if (!rtrim(*line).isEmpty()) insert(*line, "ANA", QStringLiteral("1"));
        });
    }
    const bool unitLine = !rtrim(lines.konserven).isEmpty();
    p(7, [&] {
        if (unitLine) insert(lines.konserven, "KON", lines.konservenAnzahl);
    });
    p(8, [&] {
        if (!unitLine) return;
        const QString count = hemora::requireAdmissionScreen().fieldText(S::Field::TKonsanzahl);
        if (rtrim(count).isEmpty()) return;
        db1.executePassThrough(QStringLiteral("UPDATE SAPANF SET hmrmenge = ? WHERE orderid = ?"),
                               {integerOf(count), lines.konserven});
    });
}

void mailToStation(CommitRun& run, Database& db1)
{
    if (settings::integer("MAIL_TO_STATION") != 1) return;
    Proc p("[frmPateinneux1] Sub CWeiter_Click()");
    S* s = nullptr;
    QString line1, analysen, address;
    p.guard(1601, [&] { s = &hemora::requireAdmissionScreen(); });
    p(1602, [&] {
        line1 = QStringLiteral("PNR: ") + run.pnr + QStringLiteral("  AUFNAHME: ") + run.aufnahme + QStringLiteral("  KH NR.: ") +
                trim(s->caption(S::Caption::tkisnr3));
        analysen = QStringLiteral("Folgende Analysen werden durchgeführt: ");
        const std::pair<S::Box, const char*> pieces[] = {
            {S::Box::ChBgrBest, " Blutgruppenbestimmung, "},
            {S::Box::C_AK_scr, " Antikörpersuchtest, "},
            {S::Box::ChAKUnter, " Antikörperbestimmung, "},
            {S::Box::CdirCoombs, " Direkter Coombs, "},
            {S::Box::CMonoCoombs, " Monospezifischer Coombs, "},
            {S::Box::ChK_Thrombo_funktion, " Thrombozytenfunktionsdiagnostik"},
            {S::Box::Chk_HEPA, " Heparindiagnostik"},
        };
        for (const auto& [box, piece] : pieces)
            if (s->boxState(box) == 1) analysen += QString::fromUtf8(piece);
    });
    p(1603, [&] {
        const hemora::db::Recordset rs = db1.query(
            QStringLiteral("SELECT MAILADRESSE FROM konten WHERE STAT = ? AND aktiv = -1"), {trim(s->listText(S::List::ComboStat))});
        if (rs.RecordCount() > 0 && !rs.isNull(QStringLiteral("MAILADRESSE")))
            address = trim(rs.text(QStringLiteral("MAILADRESSE")));
    });
    // No address: the ward gets no mail and nobody is told.
    if (address.isEmpty() || p.left()) return;
    p(1604, [&] {
        s->setBlinking(false);
        mod_sendEmail1::Send_Mail_to_Station(line1, run.patinfo, analysen, run.konsinfo, address);
        s->setBlinking(true);
    });
}

void analysisRequestsAndWorkList(CommitRun& run, Database& db1)
{
    Proc p("[frmPateinneux1] Sub CWeiter_Click()");
    S* s = nullptr;
    p.guard(1901, [&] { s = &hemora::requireAdmissionScreen(); });
    if (p.left()) return;
    const QString& pnr = run.pnr;
    const QString& auf = run.aufnahme;
    const auto ticked = [&](S::Box b) { return s->boxState(b) != 0; };
    const auto coombs = [&](const QString& table) { Module5::write_to_coombs_anf(pnr, auf, table, db1); };
    // Each writer reports its own failure; the next request is written all the same.
    p(1902, [&] {
        if (s->boxState(S::Box::ChK_Thrombo_funktion) == 1) Module5::write_to_thrombo_anf(pnr, auf, db1);
    });
    p(1903, [&] {
        if (s->boxState(S::Box::Chk_HEPA) == 1) Module5::write_to_HEPA_anf(pnr, auf, db1);
    });
    p(1904, [&] {
        if (ticked(S::Box::CdirCoombs)) coombs(QStringLiteral("dCoombs"));
    });
    p(1905, [&] {
        if (ticked(S::Box::CMonoCoombs)) coombs(QStringLiteral("MCoombs"));
    });
    p(1906, [&] {
        if (ticked(S::Box::C_IGG_Subklassen) && !trim(settings::text("IGG_SUBKLASSEN")).isEmpty()) coombs(QStringLiteral("IGGSUB"));
    });
    p(1907, [&] {
        if (ticked(S::Box::C_DU_SUCHE) && !trim(settings::text("DU_SUCHE")).isEmpty()) coombs(QStringLiteral("DU_SUCH"));
    });
    p(1908, [&] {
        if (ticked(S::Box::C_DU_BEST) && !trim(settings::text("DU_BESTIMMUNG")).isEmpty()) coombs(QStringLiteral("DU_BEST"));
    });
    p(1909, [&] {
        if (s->isBoxEnabled(S::Box::cICTSGP) && ticked(S::Box::cICTSGP)) coombs(QStringLiteral("Coombs"));
    });
    // The screen shows three extra-test boxes; a further loaded test has no box and no request.
    const S::Box extra[] = {S::Box::chk_ExtraTest_0, S::Box::chk_ExtraTest_1, S::Box::chk_ExtraTest_2};
    for (int i = 0; i < std::min<int>(hemora::gExtraTestCount, 3); ++i) {
        p(1910, [&] {
            if (ticked(extra[i])) coombs(hemora::gExtraTestTabelle.at(static_cast<size_t>(i)));
        });
    }
    p(1911, [&] {
        if (s->boxState(S::Box::Rhesus) == 1)
            hemora::service(hemora::lookupServices().Write2RhFormelAnf, "Write2RhFormelAnf")(
                pnr, auf, s->knownPatient(S::Known::BloodGroup), db1);
    });
    p(1912, [&] {
        if (settings::integer("ALDRUCK_STOP") != 1) return;
        short alle = 0;
        Module6::arbeitsliste(alle, db1);
    });
}

void unitRequestFollowUps(CommitRun& run, Database& db1)
{
    Proc p("[frmPateinneux1] Sub CWeiter_Click()");
    S* s = nullptr;
    p.guard(2001, [&] { s = &hemora::requireAdmissionScreen(); });
    if (p.left()) return;
    // A new patient in the ordinary admission has no units of their own and no crossmatch yet.
    if (s->isPanelVisible(S::Panel::PicNeuaufnahme) && hemora::gAcuteIssueMode != -1) return;
    QString bart, anzahlText;
    short anzahl = 0, krtest = 0, eblut = 0;
    p(2002, [&] {
        bart = trim(s->listText(S::List::ComboBart));
        anzahlText = trim(s->fieldText(S::Field::TKonsanzahl));
        const long n = countOf(anzahlText);
        if (n < -32768 || n > 32767) throw HemoraError(err::Overflow);
        anzahl = static_cast<short>(n);
    });
    p(2003, [&] {
        if (!bart.isEmpty()) Module7::get_krtest_eblut(bart, krtest, eblut, db1);
    });
    if (eblut != 0) {
        p(2004, [&] { Eigenblut_Eintrag(bart, anzahl, db1); });
        return;
    }
    if (settings::integer("MEHRFACHKREUZEN") != 0) return;
    p(2005, [&] {
        if (settings::integer("K_AUSWAHL") == 1 && (settings::integer("MOD_KT2") == 0 || krtest == 0)) {
            // Through the menu command, which holds the assignment to one workstation: when another
            // holds it, its message shows and the screen stays closed. Open already, the screen is
            // brought forward with the request just stored in its list.
            const QString assignment = QStringLiteral("frmKonsZuweis");
            const bool open = screens::instance(assignment) != nullptr;
            hemora::commands::run(QStringLiteral("Konservenzuweisung"));
            if (open) screens::operation(assignment, QStringLiteral("requests"));
        } else if (settings::integer("KTSAMMELANF4PATAUF") == 1) {
            if (const auto& print = followUpServices().kt_sammelanf_druck)
                print(run.pnr, run.aufnahme, anzahlText, bart, db1);
        }
    });
}

}  // namespace Module6
