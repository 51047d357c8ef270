// frmAkScree: "&Weiter" commits the shown request (the comparison with the previous result, the
// analyser sample, the result, the follow-up requests, statistics, services and raw readings, the
// remarks, the findings print with the archive check, the validation), the findings print paths
// and the withdrawal of requests. The result, the analyser sample it came from and the month's
// counter that counts it stand or fall together; the later steps' routines store at once.
#include "serology/frmAkScree.h"

#include "controls/vlxKT_Detail.h"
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
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "serology/Module10.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

void frmAkScree::CWeiter_Click()
{
    Proc p("[frmAkScree] Private Sub CWeiter_Click()");
    QString Pnr, AUFNAHME;
    QString finding = QStringLiteral("Antkörper-Suchtest NEGATIV");
    bool stored = false;    // a result was entered, then: the open row took it (steps 7 to 19 run)
    bool findings = false;  // the findings gate let the print through (step 14)
    bool archive = false;   // the archive check runs (steps 15 to 18)
    bool stopped = false;   // no answer from the archive and the user stopped: on to step 20
    const short media = std::min<short>(settings::integer("AK_SCR_ANZ"), vlxKT_Detail::MaxMethods);
    p(1, [&] {
        gBefundValidateOnPrint = -1;
        CWeiter->setEnabled(false);
        CAbbrechen->setEnabled(false);
    });
    p(2, [&] {
        Pnr = Label1->text();
        AUFNAHME = Label4->text();
    });
    p(3, [&] {
        if (settings::integer("MSGBOX_CHANGEBGR") != 1) return;
        const QString current = rtrim(sAKSErgebnis);
        const QString previous = rtrim(Module7::GetLastAKSErg(Pnr, AUFNAHME, dbAks));
        if (!current.isEmpty() && !previous.isEmpty() && current != previous)
            platform::MsgBox(QStringLiteral("AKS ist unterschiedlich Stamm: ") + previous + QStringLiteral(" Test: ") + current +
                                 QStringLiteral("\r\n"),
                             platform::vbOKOnly | platform::vbInformation,
                             QStringLiteral("RH-Formel, Kell oder AKS unterschiedliche Daten zum Stamm"));
    });
    p(5, [&] { stored = !trim(Text_AK_Screening->text()).isEmpty(); });
    // Counted as positive: a positive result, or a positive self-control where the setting asks so.
    const bool positive = Text_AK_Screening->text() == QLatin1String("positiv") ||
                          (Text2->text().contains(QStringLiteral("Eigenkontrolle positiv")) &&
                           trim(settings::text(QStringLiteral("EKPOS_TO_AKBEST"))).toDouble() == 1.0);
    QStringList filed;  // the screening rows this result went into: only they are validated
    QString filedResult;  // and the result they were filed with
    if (stored) {
        // The open screening row takes the result and the analyser run it came from is taken over in
        // the same unit of work: a result that is not stored takes no run, a run taken meanwhile
        // stores no result.
        bool completed = false;
        std::optional<QString> takeRefusal;
        struct NotWritten {};
        p(6, [&] {
            bool written = false;
            stored = false;
            takeRefusal.reset();
            try {
                Module9::frame::atomically(dbAks, [&] {
                    // The run first, under its lock: one taken meanwhile stores nothing of the result. A
                    // sample of another patient is no run of this result.
                    if (!trim(sASTMPNR).isEmpty() && trim(sASTMPNR) == trim(Pnr)) {
                        takeRefusal = CASTMWork::takeOver(dbAks, {Pnr, AUFNAHME, CASTMWork::Reading::Screening, {}, {}, sASTMKISNR,
                                                                  sASTMHEMORATEST, sASTMWANNEIN, trim(gUserCode)});
                        if (takeRefusal) return;
                    }
                    filedResult = Text_AK_Screening->text();
                    written = Module9::edit_to_ak_scree_erg(Pnr, AUFNAHME, filedResult, dbAks, &filed);
                    // Nothing stored: the run stays for its own result.
                    if (!written) throw NotWritten{};
                    // The month's statistics count stored results: neither stands without the other.
                    QString station, auf = AUFNAHME;
                    Module7::get_station(Pnr, auf, station, dbAks);
                    Module10::ana_anz(QStringLiteral("AKSCR"), positive ? -1 : 0, station, dbAks);
                });
            } catch (const NotWritten&) {
            }
            stored = written;
            completed = true;
        });
        if (stored)
            menus::say(QStringLiteral("Antikörper-Suchtest ") + trim(Text_AK_Screening->text()) + QStringLiteral(" gespeichert für Patient ") +
                       trim(Pnr) + QStringLiteral(", Aufnahme ") + trim(AUFNAHME));
        // Resulted or withdrawn on another workstation meanwhile: nothing is printed, filed or counted.
        if (completed && takeRefusal)
            p(6, [&] { platform::MsgBox(*takeRefusal, platform::vbOKOnly | platform::vbCritical, windowTitle()); });
        else if (completed && !stored)
            p(6, [&] {
                platform::MsgBox(Module9::screeningNotStoredText(Pnr, AUFNAHME), platform::vbOKOnly | platform::vbExclamation,
                                 windowTitle());
            });
    }
    if (stored) {
        p(8, [&] {
            if (!positive) return;
            finding = QStringLiteral("Antkörper-Suchtest POSITIV");
            if (Module5::ak_anforderung(Pnr, AUFNAHME, -1, dbAks, true) == Module5::AkRequest::Found)
                menus::sayToo(Module5::akRequestStandsText());
            const bool both = settings::integer("AKSTPOS_TO_AKB_DCT_MCT") == 1;
            if (both) {
                Module5::write_to_coombs_anf(Pnr, AUFNAHME, QStringLiteral("MCoombs"), dbAks);
                Module5::write_to_coombs_anf(Pnr, AUFNAHME, QStringLiteral("dCoombs"), dbAks);
            }
            // With both switches the direct Coombs request is written once.
            if (settings::integer("AKSTPOS_TO_AKB_DCT") == 1 && !both)
                Module5::write_to_coombs_anf(Pnr, AUFNAHME, QStringLiteral("dCoombs"), dbAks);
        });
        p(11, [&] {
            if (Frame3->isHidden()) return;
            for (int c = 0; c < media; ++c) {
                const QString name = vlxKT_DetErg->methodCaption(c);
                if (!trim(vlxKT_DetErg->cellText(vlxKT_Detail::cellIndex(0, c))).isEmpty()) {
                    const QString code = serology::screeningMediumService(name);
                    if (!code.isEmpty() && Module5::services().Write_Leistung)
                        Module5::services().Write_Leistung(Pnr, AUFNAHME, code, 1, dbAks);
                }
                for (int r = 0; r < 3; ++r) {
                    const QString reading = vlxKT_DetErg->cellText(vlxKT_Detail::cellIndex(r, c));
                    if (trim(reading).isEmpty()) continue;
                    const QDateTime now = clock::now();
                    QString key = Pnr + AUFNAHME + QStringLiteral("AKSCREE") + trim(name) + QString::number(r + 1) +
                                  now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
                    Module5::write_to_rohdata(key, Pnr, AUFNAHME, QStringLiteral("AKSCREE"), QStringLiteral("IDCOOMBS"), name,
                                              QString::number(r + 1), reading, dbAks);
                }
            }
        });
        p(12, [&] {
            if (!trim(Text2->text()).isEmpty()) Module5::write_to_anmerkung(Pnr, AUFNAHME, trim(Text2->text()), QStringLiteral("DAT_AN"), dbAks);
            if (!trim(Text1->text()).isEmpty()) Module5::write_to_anmerkung(Pnr, AUFNAHME, trim(Text1->text()), QStringLiteral("IntAnm"), dbAks);
        });
        // Validated and printed only after every filing step above completed (the suspicion filed).
        p.release(7, [&](const hemora::Released& r) { service(lookupServices().SetVidierung4Tabelle, "SetVidierung4Tabelle")(r, QStringLiteral("AK_SCREE"), Pnr, AUFNAHME, {filed, filedResult}, dbAks); });
        p.release(10, [&] {
            if (settings::integer("BGR_AUSDRUCK_WENN_AK_SUCHTEST") == 1) befund_wenn_noch_nicht_gedruckt(Pnr, AUFNAHME);
        });
        p(13, [&] {
            if (AUFNAHME != QLatin1String("0001")) {
                findings = true;
                return;
            }
            // The first admission: only once the second, independent blood-group reading is done.
            db::Recordset rs = dbAks.query(QStringLiteral("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {Pnr});
            findings = !rs.isEOF() && !rs.field(0).isNull() && rs.field(0).toDouble() > 0;
        });
        if (findings) {
            p(14, [&] { archive = settings::integer("BEFUND_LINDGAU") == 1 && settings::integer("PRINTBEF_AKS") == 1; });
            if (settings::integer("BEFUND_LINDGAU") != 1) p.release(14, [&] { befund_out(Pnr, AUFNAHME); });
            if (archive) {
                p.release(15, [&] {
                    KorvadocCheck check;
                    check.pnr = Pnr;
                    check.aufnahme = AUFNAHME;
                    check.caption = windowTitle();
                    check.transferTail = QStringLiteral("  Soll dieser Befund ins Korvadoc übertragen werden ?");
                    check.traceMessages = false;
                    check.resetValidationOnDeclined = true;
                    stopped = service(lookupServices().CheckKorvadoc, "CheckKorvadoc")(check, dbAks).stop;
                });
                if (!stopped) {
                    p.release(17, [&] { befund_out(Pnr, AUFNAHME); });
                    p.release(18, [&](const hemora::Released& r) {
                        if (!rtrim(gUserArztCode).isEmpty() && settings::integer("LINDGAU_VIDIERUNG") == 0)
                            service(lookupServices().SetCodeVI4AKScree, "SetCodeVI4AKScree")(r, Pnr, AUFNAHME, filed, filedResult, trim(gUserCode), dbAks);
                    });
                }
            }
        }
        if (!stopped) {
            p.release(19, [&](const hemora::Released& r) {
                if (trim(Label7->text()).isEmpty() && settings::integer("AK_SCREE_BEFUND_DRUCK") == 1)
                    serology::screeningPrints().akscree_dru(r, Pnr, AUFNAHME, finding, dbAks);
            });
        }
        if (!p.whole()) hemora::findings::holdBack(Pnr, AUFNAHME, dbAks, windowTitle());
    }
    if (p.left()) return;
    p(20, [&] {
        const int selected = SSDataGrid1->selectedCount();
        if (selected == iAuswahlNr + 1) {
            CAbbrechen_Click();
            return;
        }
        ++iAuswahlNr;
        if (iAuswahlNr <= selected - 1) vAuswahlBookmark = SSDataGrid1->selectedBookmark(iAuswahlNr);
        fill_pict2();
    });
    p(21, [&] {
        Module2::ResetHourglass(this);
        platform::DoEvents();
        CWeiter->setEnabled(true);
        CAbbrechen->setEnabled(true);
    });
}

// ---- findings print ------------------------------------------------------------------------------

void frmAkScree::befund_out(const QString& Pnr, const QString& AUFNAHME)
{
    Proc p("[frmAkScree] Public Sub befund_out(Pnr As String, AUFNAHME As String)", {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}});
    p(1, [&] {
        const short mode = settings::integer("BGR_BEF_DRU_B_AK_SCREE");
        if (!trim(Label7->text()).isEmpty() && mode >= 1 && settings::integer("BGR_AUSDRUCK_WENN_AK_SUCHTEST") == 0 &&
            settings::integer("PRINTBEF_AKS") == 1)
            serology::screeningPrints().bgrbef_dru(Pnr, AUFNAHME, mode, dbAks);
    });
}

void frmAkScree::befund_wenn_noch_nicht_gedruckt(const QString& Pnr, const QString& AUFNAHME)
{
    Proc p("[frmAkScree] Public Sub befund_wenn_noch_nicht_gedruckt(Pnr As String, AUFNAHME As String)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}});
    bool print = false;
    p(1, [&] {
        db::Recordset rs = dbAks.query(QStringLiteral("SELECT druck FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                       {Pnr, AUFNAHME});
        print = !rs.isEOF() && (rs.field(0).isNull() || rs.field(0).toInt() == 0);
    });
    if (!print) return;
    p(2, [&] { update_und_druck(Pnr, AUFNAHME); });
}

void frmAkScree::update_und_druck(const QString& Pnr, const QString& AUFNAHME)
{
    Proc p("[frmAkScree] Public Sub update_und_druck(Pnr As String, AUFNAHME As String)", {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}});
    // Printed first, marked only once the print completed: a failed print is printed again later.
    p(2, [&] {
        if (settings::integer("PRINTBEF_AKS") == 1)
            serology::screeningPrints().bgrbef_dru(Pnr, AUFNAHME, settings::integer("BGR_BEF_DRU_B_AK_SCREE"), dbAks);
    });
    p.release(1, [&](const hemora::Released& r) { DB_UPDATE::UPDATE_PATBGR_A_SETDRUCK1_BY_PNRAUFNAHME(r, Pnr, AUFNAHME, dbAks); });
}

// ---- withdrawal ----------------------------------------------------------------------------------

void frmAkScree::Command3_Click()
{
    Proc p("[frmAkScree] Private Sub Command3_Click()");
    p(1, [&] {
        Command3->setEnabled(false);
        Command2->setEnabled(false);
        Module2::SetHourglass(this);
    });
    const int selected = SSDataGrid1->selectedCount();
    for (int i = 0; i < selected && !p.left(); ++i) {
        QString Pnr, AUFNAHME;
        p(2, [&] {
            vAuswahlBookmark = SSDataGrid1->selectedBookmark(i);
            Pnr = rowCell(vAuswahlBookmark, QStringLiteral("PNR"));
            AUFNAHME = rowCell(vAuswahlBookmark, QStringLiteral("AUFNAHME"));
        });
        p(3, [&] {
            if (settings::integer("BGR_AUSDRUCK_WENN_AK_SUCHTEST") == 1) befund_wenn_noch_nicht_gedruckt(Pnr, AUFNAHME);
        });
        p(4, [&] { Module9::edit_reset_ANF(Pnr, AUFNAHME, QStringLiteral("AK_SCREE"), dbAks); });
    }
    if (p.left()) return;
    p(5, [&] { refreshList(); });
    p(6, [&] {
        Command3->setEnabled(true);
        Command2->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}
