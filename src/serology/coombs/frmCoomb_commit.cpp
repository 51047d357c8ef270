// frmCoomb: "&Weiter" stores the finding of the shown request (result and validation mark, services,
// raw readings, the monospecific follow-up request, remarks, the archive check and the findings
// print, the analyser sample) and opens the next selected request. "Ab&brechen", the withdrawal of
// requests and the patient master change for a complete Rh formula. The commit is no transaction:
// each routine it calls stores at once in its own unit of work.
#include "serology/coombs/frmCoomb.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/CurrentRow.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_extratests.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "data/FindingRelease.h"
#include "data/LookupServices.h"
#include "data/BloodGroupCheck.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "serology/Module10.h"
#include "serology/ReactionEntry.h"
#include "serology/frmAkScree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

bool isWeakDMode(const QString& mode)
{
    return mode == QLatin1String("Dweak-Suche") || mode == QLatin1String("Dweak") || mode == QLatin1String("Dweak-Bestimmung");
}

}  // namespace

void frmCoomb::archiveCheckAndPrint(const QString& Pnr, const QString& AUFNAHME, const QString& erg, int extra, bool& stop)
{
    const QString mode = trim(LTabelle->text());
    const bool lindgau = settings::integer("BEFUND_LINDGAU") == 1;
    const auto print = [&](short ausgabe) { serology::screeningPrints().bgrbef_dru(Pnr, AUFNAHME, ausgabe, dbCoomb); };
    const auto check = [&] {
        gBefundValidateOnPrint = -1;
        KorvadocCheck c;
        c.pnr = Pnr;
        c.aufnahme = AUFNAHME;
        c.caption = windowTitle();
        c.transferTail = QStringLiteral("  Soll dieser Befund ins Korvadoc übertragen werden ?");
        c.traceMessages = false;
        c.resetValidationOnDeclined = true;
        stop = service(lookupServices().CheckKorvadoc, "CheckKorvadoc")(c, dbCoomb).stop;
    };
    const short dc = settings::integer("BGR_BEF_DRU_B_DCOOMBS");
    const short mc = settings::integer("BGR_BEF_DRU_B_MCOOMBS");
    const short ict = settings::integer("BGR_BEF_DRU_B_ICTSGP");
    const bool isDc = mode == QLatin1String("DCoombs"), isMc = mode == QLatin1String("MCoombs"),
               isIct = mode == QLatin1String("Coombs"), isIgg = mode == QLatin1String("IGG-Subklassen");
    if (extra >= 0 || (isDc && dc > 0) || (isMc && mc > 0) || (isIct && ict > 0) || isIgg) {
        if (isDc && settings::integer("KEIN_DRUCK_WENN_DCT_POSITIV") == 1 && erg == QLatin1String("positiv")) return;
        if (trim(Label7->text()).isEmpty()) return;
        const bool skipCheck = (isDc && settings::integer("PRINTBEF_DC") == 0) || (isMc && settings::integer("PRINTBEF_MC") == 0) ||
                               (isIct && settings::integer("PRINTBEF_ICTSGP") == 0) ||
                               (extra >= 0 && gExtraTestBefunddruck[extra] != -1);
        if (!skipCheck) {
            gBefundValidateOnPrint = -1;
            if (lindgau) check();
            if (stop) return;
        }
        if (isDc && dc >= 1 && settings::integer("PRINTBEF_DC") == 1) print(dc);
        else if (isMc && mc >= 1 && settings::integer("PRINTBEF_MC") == 1) print(mc);
        else if (isIct && ict >= 1 && settings::integer("PRINTBEF_ICTSGP") == 1) print(ict);
        else if (extra >= 0) print(1);
        return;
    }
    if (!isWeakDMode(mode) || !lindgau) return;
    const short key = settings::integer(mode == QLatin1String("Dweak-Bestimmung") ? "PRINTBEF_DUBEST" : "PRINTBEF_DUSUCHE");
    if (key != 0) {
        check();
        if (stop) return;
    }
    if (key == 1) print(1);
}

void frmCoomb::CWeiter_Click()
{
    Proc p("[frmCoomb] Private Sub CWeiter_Click()");
    int extra = -1;
    QString Pnr, AUFNAHME, rh, remark, intRemark, erg;
    bool store = false;
    bool stop = false;
    const QString mode = trim(LTabelle->text());
    p(1, [&] { extra = extraTestIndex(); });
    p(2, [&] {
        Pnr = Label1->text();
        AUFNAHME = Label4->text();
        CWeiter->setEnabled(false);
    });
    p(3, [&] {
        // Only the weak-D modes show the Rh controls: elsewhere they hold the presets of the blood
        // group, which the user never saw (a weak D shows as "D."), and must not rewrite the master.
        if (isWeakDMode(mode)) rh = rhFormula();
        remark = trim(Txt_Anmerkung->text());
        intRemark = rtrim(txtIntAnmerkung->text());
    });
    p(4, [&] { store = !trim(Text_AK_Screening->text()).isEmpty() || mode == QLatin1String("Dweak"); });
    if (store) {
        p(5, [&] {
            if (mode == QLatin1String("IGG-Subklassen")) erg = Label15->text();
            else if (mode == QLatin1String("Dweak")) erg = QStringLiteral("Dweak");
            else erg = Text_AK_Screening->text();
        });
        // The result first: withdrawn or resulted on another workstation meanwhile, it stores
        // nothing, and nothing of this commit follows (no booking, no request, no print, no master).
        // The analyser run it came from is taken over in the same unit: a run taken meanwhile stores
        // no result, a result not stored takes no run.
        int resulted = 0;
        std::optional<QString> takeRefusal;
        p(7, [&] {
            struct NotTaken {};
            QString table = sTestTabelle;
            takeRefusal.reset();
            try {
                Module9::frame::atomically(dbCoomb, [&] {
                    resulted = Module9::edit_to_coombs_erg(Pnr, AUFNAHME, table, erg, rh, dbCoomb);
                    // A sample of another patient is no run of this result.
                    if (resulted == 0 || trim(sASTMPNR).isEmpty() || trim(sASTMPNR) != trim(Pnr)) return;
                    takeRefusal = CASTMWork::takeOver(dbCoomb, {Pnr, AUFNAHME, CASTMWork::Reading::Coombs, {}, {}, sASTMKISNR,
                                                                 sASTMHEMORATEST, sASTMWANNEIN, trim(gUserCode)});
                    if (takeRefusal) throw NotTaken{};
                });
            } catch (const NotTaken&) {
                resulted = 0;
            }
        });
        if (resulted == 0) {
            p(7, [&] {
                platform::MsgBox(takeRefusal ? *takeRefusal : Module9::screeningNotStoredText(Pnr, AUFNAHME, mode),
                                 platform::vbOKOnly | platform::vbExclamation, windowTitle());
                CAbbrechen_Click();
            });
            p(15, [&] {
                CWeiter->setEnabled(true);
                CAbbrechen->setEnabled(true);
                Module2::ResetHourglass(this);
            });
            return;
        }
        p(6, [&] {
            if (mode != QLatin1String("DCoombs") || !Module5::services().Write_Leistung) return;
            for (serology::ClickEntryBox* box : T_Erg)
                if (!trim(box->text()).isEmpty()) Module5::services().Write_Leistung(Pnr, AUFNAHME, QStringLiteral("DCT"), 1, dbCoomb);
        });
        p(8, [&] {
            // Only a formula the user changed rewrites the master; the one shown at opening is the master's own.
            if (trim(rh).size() >= 6 && rh != sRhPreset) aenderung_patstamm(Pnr, rh, dbCoomb);
        });
        p(9, [&] {
            if (settings::integer("DETAIL_BEI_BLUTGRUPPE") != 1 && settings::integer("DC_DETAIL") != 1 &&
                settings::integer("MC_DETAIL") != 1)
                return;
            QString code, proposal;
            if (mode == QLatin1String("Coombs")) code = QStringLiteral("ICTSGP");
            else if (mode == QLatin1String("DCoombs")) code = QStringLiteral("DCMBS");
            else if (mode == QLatin1String("IGG-Subklassen")) code = QStringLiteral("IGGSUB");
            else if (mode == QLatin1String("Dweak-Suche") || mode == QLatin1String("Dweak")) code = QStringLiteral("DU_SUCH"), proposal = sErgebnisvorschlag;
            else if (mode == QLatin1String("Dweak-Bestimmung")) code = QStringLiteral("DU_BEST"), proposal = sErgebnisvorschlag;
            else if (mode == QLatin1String("MCoombs")) code = QStringLiteral("MCMBS");
            else if (extra >= 0) code = gExtraTestBereichRohdata[extra];
            if (code.isEmpty()) return;
            Write_spec_for_hemora::CoombsFields fields;
            for (int i = 0; i < 2; ++i) fields.T_Erg[i] = T_Erg[i]->text();
            for (int i = 0; i < 24; ++i) fields.T_ID[i] = T_ID[i]->text();
            for (int i = 0; i < 6; ++i) {
                fields.T_ROE[i] = T_ROE[i]->text();
                fields.L_MonoC[i] = L_MonoC[i]->text();
            }
            fields.vlxICTSGP = vlxICTSGP;
            Write_spec_for_hemora::write_detail_KT_COOMBS(Pnr, AUFNAHME, code, proposal, fields, dbCoomb);
        });
        p(10, [&] {
            if (mode == QLatin1String("DCoombs") && erg == QLatin1String("positiv") && Check1->isChecked() &&
                settings::integer("NOT_DC_TO_MCOOMBS") == 0)
                Module5::write_to_coombs_anf(Pnr, AUFNAHME, QStringLiteral("MCoombs"), dbCoomb);
        });
        p(11, [&] {
            if (!remark.isEmpty()) Module5::write_to_anmerkung(Pnr, AUFNAHME, remark, QStringLiteral("Dat_An"), dbCoomb);
            if (!trim(intRemark).isEmpty()) Module5::write_to_anmerkung(Pnr, AUFNAHME, intRemark, QStringLiteral("INTANM"), dbCoomb);
        });
        // Checked with the archive and printed only after every step above completed.
        p.release(12, [&] { archiveCheckAndPrint(Pnr, AUFNAHME, erg, extra, stop); });
        if (!p.whole()) hemora::findings::holdBack(Pnr, AUFNAHME, dbCoomb, windowTitle());
    }
    p(14, [&] {
        if (SSDataGrid1->selectedCount() <= iAuswahlIndex + 1) {
            CAbbrechen_Click();
            return;
        }
        ++iAuswahlIndex;
        openSelected(iAuswahlIndex);
    });
    p(15, [&] {
        CWeiter->setEnabled(true);
        CAbbrechen->setEnabled(true);
        Module2::ResetHourglass(this);
    });
}

// ---- cancel and withdrawal -----------------------------------------------------------------------

void frmCoomb::CAbbrechen_Click()
{
    Proc p("[frmCoomb] Private Sub CAbbrechen_Click()");
    p(1, [&] { Frame1->setVisible(false); });
    p(2, [&] {
        Frame2->setVisible(true);
        SSDataGrid1->setVisible(true);
        SSDataGrid1->raise();
    });
    p(3, [&] { platform::DoEvents(); });
    p(4, [&] { Timer1->start(); });
}

void frmCoomb::Command3_Click()
{
    Proc p("[frmCoomb] Private Sub Command3_Click()");
    int selected = 0;
    p(1, [&] {
        Command3->setEnabled(false);
        Command2->setEnabled(false);
        Module2::SetHourglass(this);
    });
    p(2, [&] { selected = SSDataGrid1->selectedCount(); });
    for (int i = 0; i < selected && !p.left(); ++i) {
        QString Pnr, AUFNAHME;
        p(3, [&] {
            const int row = SSDataGrid1->rowOf(SSDataGrid1->selectedBookmark(i));
            SSDataGrid1->setCurrentRow(row);
            Pnr = SSDataGrid1->cell(row, 0);
            AUFNAHME = SSDataGrid1->cell(row, 1);
        });
        p(4, [&] { Module9::edit_reset_ANF(Pnr, AUFNAHME, sTestTabelle, dbCoomb); });
    }
    p(5, [&] {
        platform::DoEvents();
        Timer1->start();
    });
    p(6, [&] {
        Command3->setEnabled(true);
        Command2->setEnabled(true);
        Module2::ResetHourglass(this);
        platform::DoEvents();
    });
}

// ---- patient master change -----------------------------------------------------------------------

void frmCoomb::aenderung_patstamm(const QString& Pnr, const QString& Rh_erg, db::Database& db1)
{
    Proc p("[frmCoomb] Public Sub aenderung_patstamm(Pnr As String, Rh_erg As String, db1 As Database)",
           {{"Pnr", Pnr}, {"Rh_erg", Rh_erg}, {"db1", objParam}});
    QString masterRh(""), name, vorname, gdat, bgr, kell, svnr, dvnr1, geschlecht;
    db::Recordset rs;
    p(2, [&] { rs = db1.query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {Pnr}); });
    if (p.left() || rs.isEOF()) return;
    // Of several active versions the new one is built from the row the versioned copy takes.
    rs.MoveLast();
    // A NULL in these is the standard error; going on keeps the value "".
    const auto required = [&](int step, const char* column, QString& out) {
        p(step, [&] {
            const QVariant v = rs.field(QString::fromLatin1(column));
            if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
            out = trim(v.toString());
        });
    };
    required(3, "Name", name);
    required(4, "vorname", vorname);
    required(5, "gdat", gdat);
    required(6, "BGR", bgr);
    p(7, [&] {
        const auto optional = [&](const char* column) {
            const QVariant v = rs.field(QString::fromLatin1(column));
            return v.isNull() ? QString("") : trim(v.toString());
        };
        masterRh = optional("rh");
        kell = optional("KELL");
        svnr = optional("SVNR");
        dvnr1 = optional("dvnr1");
        geschlecht = optional("GESCHLECHT");
    });
    if (p.left() || (masterRh == Rh_erg && bgr.size() != 3)) return;
    QString newBgr = bgr.left(3) + Rh_erg + kell;
    bool written = false;
    std::optional<QString> refusal;
    // Deactivating the old version and writing the new one stand or fall together; the new version
    // carries every column of the old one that the change does not set, and its group and Kell are
    // the ones of the row read under lock, not of the read above.
    p(8, [&] {
        bool stored = false;
        written = Proc::outcomeOf([&] {
                      Module9::frame::atomically(db1, [&] {
                          stored = false;
                          refusal.reset();
                          const db::Recordset row = db::readCurrentForUpdate(
                              db1, QStringLiteral("patstamm"), {trim(Pnr)}, QStringLiteral("SELECT Bgr, KELL FROM patstamm WHERE pnr = ? AND aktiv = -1"), {trim(Pnr)});
                          if (row.isEOF()) return;
                          kell = trim(row.text(QStringLiteral("KELL")));
                          newBgr = trim(row.text(QStringLiteral("Bgr"))).left(3) + Rh_erg + kell;
                          // A D part against the stored sign is no formula of this patient.
                          bloodgroup::Ask ask{Pnr, QString(), bloodgroup::Road::SingleEntry, newBgr};
                          ask.single = bloodgroup::Single::WeakD;
                          const bloodgroup::Verdict group = bloodgroup::checkAgainstStored(db1, ask);
                          refusal = group.refusal();
                          if (refusal) return;
                          stored = bloodgroup::versionMaster(db1, group.checked(), {QStringLiteral("rh")}, {Rh_erg});
                      });
                  }) == Proc::Completed && stored;
    });
    if (refusal) {
        platform::MsgBox(*refusal, platform::vbCritical, windowTitle());
        return;
    }
    if (!written) return;
    p(9, [&] {
        using namespace Module5::frame;
        const QString now = stamp();
        appendLog(gLogPatstamm, QStringLiteral("PATSTAMM LÖSCHUNG | ") + QString::number(userCode()) + QStringLiteral(" | ") + Pnr +
                                    QStringLiteral(" | ") + now + QStringLiteral(" | frm_Coomb_aenderung_patstamm_50240"));
        const QStringList fields{QStringLiteral("PATSTAMM ADD | ") + userCodeDigits(), Pnr, name, vorname, gdat, gdat, newBgr, Rh_erg,
                                 kell, geschlecht, svnr, dvnr1, userCodeText(), now};
        appendLog(gLogPatstamm, fields.join(QStringLiteral(" | ")));
    });
}
