// frmBgranalyse: "Weiter" on the findings page completes the admission: the blood group into the
// master and as second reading, the validation mark, the weak-D text, the Rh classification, the
// search pattern and the remarks, the findings texts, the ward's count, then the finding's print.
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module10_counters.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/FindingRelease.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "serology/Module10.h"
#include "serology/mod_rhformel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace serology {

QString kellForm(const QString& bgr)
{
    const int pos = bgr.indexOf(QStringLiteral("Kell"));
    if (pos < 0) return bgr;
    const QString part = bgr.left(std::max(0, pos - 1));
    const auto sign = [&](QChar c) { return (part + QStringLiteral("       ")).left(10) + c; };
    if (bgr.endsWith(QStringLiteral("positiv"))) return sign(QLatin1Char('+'));
    if (bgr.endsWith(QStringLiteral("negativ"))) return sign(QLatin1Char('-'));
    return part;
}

}  // namespace serology

bool frmBgranalyse::findingsPageStoresReading(const QString& aufnahme) const
{
    const int page = trim(setText("BGR_KONTROLLE_TEXTSEITE")).toInt();
    return page == 0 || (page == 1 && trim(aufnahme) == QLatin1String("0001")) || settings::integer("BGR_KONTROLLE_ANZ_EINGABEN") == 2;
}

void frmBgranalyse::pbBefWeiter_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbBefWeiter_Click()");
    const auto status = [this](const char* text) { LStatusp11->setText(QString::fromUtf8(text)); };
    QString pnr, auf, dwLang, job;
    short rhPosNeg = 0;
    short lfd = 1;
    bool storing = false;
    bool confirming = false;
    bool stop = false;

    p(1, [&] {
        pbBefWeiter->setVisible(false);
        pbBefWeiter->setEnabled(false);
        status("Test");
        LStatusp11->setVisible(true);
        Module2::SetHourglass(this);
        pbBefAbbrechen->setVisible(false);
        pbBefAbbrechen->setEnabled(false);
    });
    p(2, [&] {
        pnr = stPatNr->text();
        auf = stAufNr->text();
        dwLang = cmbDWLang->currentText();
        rhPosNeg = chkRHPosNeg->isChecked() ? -1 : 0;
    });
    p(3, [&] {
        gBefundValidateOnPrint = -1;
        lfd = 1;
    });
    p(4, [&] { job = HMLOCREP_1::neueBefundJobNr(); });
    p(5, [&] {
        // The site's setting decides only where the remarks go.
        storing = findingsPageStoresReading(auf);
        // A second reading compared with this sample's first confirms here whatever the setting, or
        // an agreeing one would never be stored; after a first reading the page confirms nothing.
        confirming = bConfirmsFirstReading;
    });
    if (confirming) {
        p(6, [&] {
            status("Patientenstamm Dateneintragung");
            platform::DoEvents();
            sBgrKomplett = serology::kellForm(sBgrKomplett);
        });
        p(6, [&] {
            if (settings::integer("BEFUND_LINDGAU") != 1 || settings::integer("CHECKKORVADOC4BGREINGABE") != 1) return;
            KorvadocCheck check;
            check.pnr = pnr;
            check.aufnahme = auf;  // as shown
            check.caption = windowTitle();
            check.transferTail = QStringLiteral("  Soll dieser Befund ins Korvadoc übertragen werden ?");
            check.traceMessages = false;
            check.askCancelOnDeclined = true;
            stop = service(lookupServices().CheckKorvadoc, "CheckKorvadoc")(check, dbBgr).stop;
        });
    }
    // The master as the formula and Kell questions showed it, and the person's answer: the writer's
    // gate compares it again under lock, and a formula or Kell it holds is replaced only on Yes.
    QString shownMaster;
    bool tailAccepted = false;
    bool declined = false;
    if (confirming && !stop && !p.left()) {
        p(6, [&] {
            shownMaster = bloodgroup::masterAsCompared(dbBgr, pnr);
            const bloodgroup::TailDifference differs = bloodgroup::tailDifference(shownMaster, sBgrKomplett);
            if (!differs) return;
            QString abo, rh, curRhf, curKell, newRhf, newKell;
            Module7::get_bgr_rh_rhform_kell(shownMaster, abo, rh, curRhf, curKell);
            Module7::get_bgr_rh_rhform_kell(sBgrKomplett, abo, rh, newRhf, newKell);
            // Only a part the reading holds is asked: a part it lacks stays the master's.
            tailAccepted = bgranalyse::askFormulaAndKell(differs.formula ? curRhf : QString(), newRhf,
                                                         differs.kell ? curKell : QString(), newKell);
            declined = !tailAccepted;
            // Answered No, nothing of the confirmation is stored: the determination waits, the screen moves on.
            if (declined) stop = true;
        });
    }
    bool stored = false;
    bool changed = false;
    std::optional<QString> refusal;
    FiledResult confirmed;  // the determination rows this confirmation went into, with its reading
    if (!stop && !p.left()) {
        // What follows neither asks nor prints: it stands or falls as one, so a failure leaves no half
        // stored second reading and the page keeps its texts for another try.
        p(7, [&] {
            QString bgr = sBgrKomplett;
            // The writer's gate reads the first reading, its reader and the master under lock:
            // withdrawn, confirmed or read by this person, against the stored group or on the first
            // reading's run, it throws its refusal through this unit and nothing of the page stands.
            try {
            Module9::frame::atomically(dbBgr, [&] {
                if (confirming) {
                    status("Blutgruppenergebnis eintragen");
                    // The second reading's cells go in with its confirmation, or not at all.
                    const hemora::ReadingCells cells = [&](db::Database&) {
                        if (settings::integer("DETAIL_BEI_BLUTGRUPPE") == 1) fileDetailCells(trim(pnr), trim(auf), QStringLiteral("BGR2"));
                    };
                    // A failure of its own was reported and undoes this unit.
                    if (!Module10::bgr_zweitergebnis_eintrag(pnr, auf, bgr, dbBgr, overwrite_.abo, overwrite_.sign, &confirmed, cells,
                                                             bloodgroup::Single::None, shownMaster, tailAccepted))
                        return;
                    if (settings::integer("DWLANG") == 1) mod_rhformel::WriteErgDWLang4BGR(pnr, auf, dwLang, dbBgr);
                    if (settings::integer("RHPOSNEG") == 1) mod_rhformel::WriteRhPosNeg(pnr, auf, rhPosNeg, false, dbBgr);
                    if (settings::integer("KONS_AUSW_NACH_ERSTEINGABE") == 0) {
                        status("Blutgruppen Suchmuster eintragen");
                        Module10::bgr_suchmuster_eintrag(pnr, auf, bgr, dbBgr);
                    }
                }
                if (storing) {
                    status("Anmerkungen eintragen");
                    const QString remark = trim(efAnmerkung->text());
                    if (!remark.isEmpty()) Module5::write_to_anmerkung(pnr, auf, remark, QStringLiteral("Dat_An"), dbBgr);
                    const QString intern = trim(TInt->text());
                    status("Interne Anmerkungen eintragen");
                    if (!intern.isEmpty()) Module5::write_to_anmerkung(pnr, auf, intern, QStringLiteral("IntAnm"), dbBgr);
                }
                const short target = settings::integer("BGR_BEMERKUNG_TO_ANMERKUNG");
                const auto text = [&](QString t) {
                    if (target == 0) {
                        QString none;
                        Module5::write_to_befuakan(auf, QStringLiteral("Bemerkung"), t, QString(), none, job, lfd, dbBgr);
                    }
                    ++lfd;
                    if (target == 1) Module5::write_to_anmerkung(pnr, auf, t, QStringLiteral("Dat_An"), dbBgr);
                };
                for (size_t i = 0; i < Check.size(); ++i) {
                    const QString a = trim(LBeftext[2 * i]->text());
                    const QString b = trim(LBeftext[2 * i + 1]->text());
                    if (Check[i]->isChecked() && (!a.isEmpty() || !b.isEmpty())) text(a + QLatin1Char(' ') + b);
                }
                const QString free = trim(efBefundtxt->toPlainText());
                if (!free.isEmpty()) text(free);
                QString station, aufCopy = auf;
                Module7::get_station(pnr, aufCopy, station, dbBgr);
                Module10::ana_anz(QStringLiteral("BGR"), 0, station, dbBgr);
            });
            } catch (const bloodgroup::Refused& r) {
                refusal = r.text;
                changed = !r.disagrees;
                confirmed = {};
                return;
            }
            sBgrKomplett = bgr;
            stored = true;
        });
    }
    if (refusal && !changed) {
        // Withdrawn as a disagreeing second reading is, the stored group kept; the list read again.
        p(8, [&] {
            platform::MsgBox(*refusal, platform::vbCritical, windowTitle());
            Module8::reset_codeandbgr(pnr, auf, dbBgr, true);
            all_reset();
        });
    }
    if (changed) {
        // Not this sample's first reading any more, or read by the same person: nothing withdrawn.
        p(8, [&] {
            platform::MsgBox(*refusal + QStringLiteral("\r\nDie Liste wird neu gelesen."), platform::vbCritical, windowTitle());
            all_reset();
        });
    }
    if (confirming) {
        const QString whose = QStringLiteral(" für Patient ") + trim(pnr) + QStringLiteral(", Aufnahme ") + trim(auf);
        menus::say(stored     ? QStringLiteral("Blutgruppe ") + trim(sBgrKomplett) + QStringLiteral(" bestätigt") + whose
                   : declined ? QStringLiteral("Blutgruppe") + whose +
                                    QStringLiteral(": nichts gespeichert, Rh-Formel und Kell im Patientenstamm bleiben gültig, die "
                                                   "Zweiteingabe steht aus")
                              : QStringLiteral("Blutgruppe") + whose + QStringLiteral(": nichts gespeichert"));
    }
    if (stored) {
        // Validated only after the archive check and the unit it vouches for both completed.
        if (confirming) p.release(9, [&](const hemora::Released& r) {
            service(lookupServices().SetVidierung4Tabelle, "SetVidierung4Tabelle")(r, QStringLiteral("PATBGR_A"), pnr, auf, confirmed, dbBgr);
        });
        p(10, [&] {
            auf = stAufNr->text();
            status("Befundausdruck");
        });
        // Printed as validated only when everything before it completed.
        p.release(11, [&] {
            if (settings::integer("PRINTBEF_BGR") != 1) return;
            const bool noPrint = settings::integer("NO_BEFUND_DRUCK") != 0;
            const bool first = trim(auf) == QLatin1String("0001");
            if (settings::integer("BGR_AUSDRUCK_WENN_AK_SUCHTEST") >= 1 && iBefundNachKontrolle == 1 && !noPrint)
                printFinding(pnr, auf, 1, job);
            else if (first && !noPrint)
                printFinding(pnr, auf, settings::integer("BEFU_DRUCK_ZWEITEINGABE"), job);
            else if (!first && !noPrint && settings::integer("BGR_KONTROLLE_DRUCK") > 0)
                printFinding(pnr, auf, settings::integer("BGR_KONTROLLE_DRUCK"), job);
        });
    }
    if (stored && !p.whole()) hemora::findings::holdBack(pnr, auf, dbBgr, windowTitle());
    if (stored || stop) {
        p(12, [&] {
            status("Reset BGR-Anforderungen");
            naechste_eintragung();
        });
    }
    p(13, [&] {
        LStatusp11->setVisible(false);
        pbBefWeiter->setVisible(true);
        pbBefWeiter->setEnabled(true);
        pbBefAbbrechen->setVisible(true);
        pbBefAbbrechen->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}
