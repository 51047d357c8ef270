// frmKrtst: "W&eiter" commits the crossmatch of the unit under entry: remark lines, the report row,
// the antibody screen, services, the completion of the patient's blood group, the verdict's rows
// of the unit (request counters, unit status and statistics, result row) as one unit of work, the
// unit documents, the findings print with the archive hand-over, then the reset to the next unit.
#include "units/frmKrtst.h"
#include "instruments/astm/CASTMResultIntake.h"

#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "core/MainMenu.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Clock.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Module10_counters.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/ArchiveDocumentFile.h"
#include "data/FindingRelease.h"
#include "data/HeldPatientRow.h"
#include "data/LookupServices.h"
#include "data/BloodGroupCheck.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/RequestIds.h"
#include "platform/Platform.h"
#include "reports/FindingHead.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/HMLOCREP_1_output.h"
#include "serology/Module10.h"
#include "units/Module10_crossmatch.h"
#include "units/frmKrtst_documents.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

using namespace hemora;
using hemora::vb::trim;

namespace {

// The warning of a release whose crossmatch follows.
QString krFollowUpWarning()
{
    return QStringList{QStringLiteral("Sie haben"),
                       QStringLiteral("OHNE KREUZPROBE - Mit nachträglicher Kreuzprobe - gewählt."),
                       QString(),
                       QStringLiteral("Es handelt sich um eine NOTFALLADMINISTRATION!"),
                       QString(),
                       QStringLiteral("Bitte beachten Sie, dass jetzt ein Konservenbegleitschein gedruckt wird."),
                       QString(),
                       QStringLiteral("Die Konserven erscheinen erst dann in der KONSERVENAUSGABE, "),
                       QStringLiteral("wenn ein negativer Kreuzprobenbefund erfasst wurde!"),
                       QString(),
                       QStringLiteral("Die Konserven bleiben bis zu diesem Zeitpunkt in der Liste"),
                       QStringLiteral("der offenen Kreuzproben!")}
        .join(QStringLiteral("\r\n"));
}

// The refusal of a verdict whose patient's group another workstation changed since the commit read it.
std::optional<QString> groupChangedText(const QString& expected, const QString& now)
{
    if (bloodgroup::normalised(expected) == bloodgroup::normalised(now)) return std::nullopt;
    return QStringLiteral("Die Blutgruppe des Patienten wurde inzwischen an einem anderen Arbeitsplatz geändert (") + trim(expected) +
           QStringLiteral(" → ") + trim(now) + QStringLiteral("); bitte die Kreuzprobe erneut bestätigen.");
}

// The verdict a button's caption files in kr_anal: the gate is asked for that one, the writer files it.
QString storedVerdict(const QString& caption)
{
    if (caption == QLatin1String("OHNE KREUZTEST")) return QStringLiteral("O_KT");
    if (caption == QLatin1String("OHNE BEFUND")) return QStringLiteral("OB");
    return caption;
}

// Stops a unit of work at the first part that did not complete, so it is rolled back whole.
void krtstWhole(const std::function<void()>& part)
{
    if (Proc::outcomeOf(part) != Proc::Completed)
        throw HemoraError(err::InternalError, QStringLiteral("Änderung zurückgenommen: ein Teilschritt ist fehlgeschlagen"));
}

}  // namespace

void frmKrtst::trace(const char* text) const
{
    if (settings::integer(QStringLiteral("TRACE")) == 1) HMLOCREP_1::trace_print(QString::fromUtf8(text));
}

void frmKrtst::Command8_Click()
{
    Proc p("[frmKrtst] Private Sub Command8_Click()");
    QString aufnahme, pnr, knr, bart, bgrShown, intAnm, base;
    std::vector<QString> datastr(31);
    QString k_rest = QStringLiteral(" "), kanz = QStringLiteral(" ");
    const QString verdictCaption = CommandButton1->text();
    const bool followUp = verdictCaption == QLatin1String("OHNE KREUZTEST") && Check5->isChecked();
    bool groupRefused = false;
    bool confirmAgain = false;  // her group changed meanwhile: the entry stays to be confirmed anew
    QString akRequestNote;  // said after the verdict's own line
    // The master's group as this commit found it (the report row keeps it), and as the commit left
    // it: the verdict's unit finds it so, or another workstation changed it meanwhile.
    QString groupRead;
    std::optional<QString> groupLeft;
    db::Recordset patient;

    // A verdict is stored only as a person chose it, and "JA" never over a reaction read positive.
    if (trim(verdictCaption).isEmpty()) {
        platform::MsgBox(QStringLiteral("Für die Konserve ") + trim(Label7->text()) +
                             QStringLiteral(" ist kein Ergebnis der Kreuzprobe gewählt, es wird nichts gespeichert !"),
                         platform::vbExclamation, windowTitle());
        return;
    }
    if (verdictCaption == QLatin1String("JA") && analyserVerdict_ == unitgate::AnalyserVerdict::Refuses) {
        platform::MsgBox(QStringLiteral("Der Analysator meldet die Kreuzprobe der Konserve ") + trim(Label7->text()) +
                             QStringLiteral(" als unverträglich, \"JA\" wird NICHT gespeichert !"),
                         platform::vbCritical, windowTitle());
        return;
    }
    if (verdictCaption == QLatin1String("JA") && positiveReactionShown()) {
        platform::MsgBox(QStringLiteral("Die Kreuzprobe der Konserve ") + trim(Label7->text()) +
                             QStringLiteral(" zeigt eine positive Reaktion, \"JA\" wird NICHT gespeichert !"),
                         platform::vbCritical, windowTitle());
        return;
    }
    if (const auto basis = verdictBasis(verdictCaption); basis && !basis->linesReadForThisRequest) {
        platform::MsgBox(QStringLiteral("Für die Kreuzprobe der Konserve ") + trim(Label7->text()) +
                             QStringLiteral(" ist nicht jede Reaktion abgelesen, \"JA\" wird NICHT gespeichert !"),
                         platform::vbCritical, windowTitle());
        return;
    }

    p(1, [&] {
        timer1_->stop();
        set_screen_c8();
    });
    p(3, [&] {
        aufnahme = trim(Label23->text());
        pnr = trim(Label9->text());
        knr = trim(Label7->text());
        bart = trim(Label8->text());
        bgrShown = trim(Label28->text());
    });
    p(4, [&] {
        if (trim(TIntAnm->text()).isEmpty()) return;
        TIntAnm->setEnabled(false);
        intAnm = vb::rtrim(TIntAnm->text());
    });
    p(5, [&] {
        QString text = Label28->text();
        if (sPatRhFormel_.size() > 5) {
            text = Label28->text().left(3) + sPatRhFormel_;
            if (trim(Label28->text()).size() >= 10) text += Label28->text().right(1);
        }
        const QString kell = vlxPosNegNT1->text();
        if (kell == QLatin1String("positiv")) text = (text + QStringLiteral("       ")).left(10) + QLatin1Char('+');
        else if (kell == QLatin1String("negativ")) text = (text + QStringLiteral("       ")).left(10) + QLatin1Char('-');
        Label28->setText(text);
        base = text.left(3);
    });
    p(6, [&] { trace("FRMKRTST - COMMAND8_CLICK - VOR OPENDATABASE"); });
    // The remark lines, screening and services a press refused for her changed group stored
    // already: confirmed again for the same unit, they are not stored twice.
    QStringList remarks;
    for (int i = 0; i < 3; ++i)
        if (Check[i]->isChecked()) remarks << LBeftext[2 * i]->text() + QLatin1Char(' ') + LBeftext[2 * i + 1]->text();
    // The remark is stored as typed.
    if (trim(Text1->text()).size() > 1) remarks << Text1->text();
    const QString unitKey = QStringList{pnr, aufnahme, knr, bart}.join(QLatin1Char('|'));
    const bool again = confirmAgain_ && confirmAgain_->unit == unitKey;
    const bool remarksStored = again && confirmAgain_->remarks == remarks;
    confirmAgain_.reset();
    p(7, [&] {
        if (remarksStored) return;
        for (const QString& line : remarks) anm_text(pnr, aufnahme, knr, bart, line);
    });
    p(8, [&] {
        datastr[1] = knr;
        datastr[2] = bart;
        datastr[3] = pnr;
        datastr[4] = aufnahme;
        QString expiry = trim(Labldat->text());
        if (expiry.size() == 10 && expiry.at(2) == QLatin1Char('.'))
            expiry = expiry.mid(6, 4) + QLatin1Char('.') + expiry.mid(3, 2) + QLatin1Char('.') + expiry.left(2);
        datastr[5] = Module8::ChangeDat2DDMMYYYY(expiry);
        datastr[6] = Label4->text();
        // datastr[7], the patient's group: as the entry opened, and only while the master holds it when the verdict stands.
        if (!groupOpened_ || groupOpened_->pnr != pnr) takeGroupAsNow(pnr);
        groupRead = groupOpened_->group;
        datastr[8] = Label1->text();
        datastr[9] = Label2->text();
        datastr[10] = Label3->text();
        datastr[11] = LGeschl->text();
        datastr[12] = Label26->text();
        datastr[13] = LStation->text();
        datastr[14] = LKonto->text();
        datastr[15] = LAK->text();
        datastr[16] = verdictCaption;
    });
    QStringList screenFiled;  // the screening rows this commit resulted: only they are validated
    QString screenResult;     // and the result they were filed with
    p(9, [&] {
        const QString screen = vlxPosNegNT2->text();
        screenResult = screen;
        if (trim(screen).isEmpty() || again) return;
        // Resulted or withdrawn elsewhere meanwhile (or not stored): no request is filed, nothing counted.
        bool taken = false;
        if (Proc::outcomeOf([&] { taken = Module9::edit_to_ak_scree_erg(pnr, aufnahme, screen, db, &screenFiled); }) != Proc::Completed) return;
        if (!taken) {
            platform::MsgBox(Module9::screeningNotStoredText(pnr, aufnahme), platform::vbOKOnly | platform::vbExclamation);
            return;
        }
        const bool positive = screen == QLatin1String("positiv");
        if (positive) {
            if (Module5::ak_anforderung(pnr, aufnahme, -1, db, true) == Module5::AkRequest::Found)
                akRequestNote = Module5::akRequestStandsText();
            if (settings::integer(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT")) == 1) {
                Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("MCoombs"), db);
                Module5::write_to_coombs_anf(pnr, aufnahme, QStringLiteral("dCoombs"), db);
            }
        }
        Module10::ana_anz(QStringLiteral("AKSCR"), positive ? -1 : 0, datastr[13], db);
    });
    p(10, [&] {
        trace("FRMKRTST - COMMAND8_CLICK - VOR KR_KONSANZAHL_READ");
        Module10::kr_kons_anzahl_read(pnr, aufnahme, k_rest, kanz, db);
        datastr[17] = k_rest;
        datastr[18] = kanz;
        datastr[19] = QStringLiteral("0");
    });
    p(11, [&] {
        if (!followUp) return;
        datastr[19] = QStringLiteral("1");
        platform::MsgBox(krFollowUpWarning(), platform::vbExclamation | platform::vbOKOnly);
    });
    p(14, [&] {
        QStringList art, cols, erg(10), eig(10);
        for (int t = 0; t < 5; ++t) art << vlxKT_Detail1->methodCaption(t);
        for (int c = 0; c < 2; ++c) cols << vlxKT_Detail1->lineCaption(c);
        for (int c = 0; c < 2; ++c)
            for (int t = 0; t < 5; ++t) {
                erg[c * 5 + t] = vlxKT_Detail1->cellText(vlxKT_Detail::cellIndex(c, t));
                eig[c * 5 + t] = vlxKT_Detail2->cellText(vlxKT_Detail::cellIndex(c, t));
            }
        if (again) return;
        if (settings::integer(QStringLiteral("ERG_DETAIL_KT")) == 1) {
            QString pp = pnr, aa = aufnahme;
            Module5::write_detail_krtest(pp, aa, erg, eig, art, cols, Label7->text(), db);
        } else if (Module5::services().Write_Leistung) {
            Module5::services().Write_Leistung(pnr, aufnahme, QStringLiteral("KP/L"), 1, db);
        }
    });
    p(15, [&] {
        const QString kellResult = vlxPosNegNT1->text();
        if (!(sPatRhFormel_.size() > 5 || (!trim(kellResult).isEmpty() && bKellEntry_ == 1))) return;
        short kell = 0;
        if (kellResult == QLatin1String("positiv")) kell = -1;
        else if (kellResult == QLatin1String("negativ")) kell = 1;
        // Only what this crossmatch read (its formula and Kell) goes onto the master's own ABO and
        // sign; the label's reservation copy of the group is no reading.
        QString bgr(QStringLiteral("   "));
        Module10::makePatbgr(bgr, sPatRhFormel_, kell);
        std::optional<QString> refusal;
        // The master writer's refusal undoes the unit whole and is said after it.
        try {
            db.transaction([&] {
                bloodgroup::Ask ask{pnr, aufnahme, bloodgroup::Road::Tail, bgr};
                ask.tailName = QStringLiteral("Kell der Kreuzprobe wird");
                const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(db, ask);
                // Completed onto the group this commit found, or nothing of the formula or Kell goes on.
                refusal = groupChangedText(groupRead, bloodgroup::storedGroup(db, pnr));
                confirmAgain = refusal.has_value();
                if (!refusal) refusal = verdict.refusal();
                if (refusal) return;
                short edited = 0;
                if (Module9::edit_patstamm_bgr(verdict.checked(), edited, db))
                    Module2::DBExecute(QStringLiteral("UPDATE konszu SET bgr = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), db,
                                       {verdict.checked().group(), pnr, aufnahme});
                groupLeft = bloodgroup::storedGroup(db, pnr);
            });
        } catch (const bloodgroup::Refused& r) {
            refusal = r.text;
        }
        if (refusal) {
            platform::MsgBox(*refusal, platform::vbCritical, windowTitle());
            groupRefused = true;
            return;
        }
        const short mode = settings::integer(QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"));
        const bool acute = db.scalar(QStringLiteral("SELECT 1 FROM patdat WHERE pnr = ? AND aufnahme = ? AND akut = -1 AND aktiv = -1"),
                                     {pnr, aufnahme})
                               .has_value();
        if (acute && mode >= 1 && p.whole()) {
            QString auf = aufnahme, job;
            krtstDocuments().bgrbef_dru(pnr, auf, job, 0, 0, mode, db);
        }
    });
    // The report row and the verdict's rows are one unit of work. A verdict that was not stored
    // prints nothing and hands nothing on, whatever the user chose: the commit leaves here.
    VerdictRows stored = VerdictRows::Failed;
    // The archive's document of this verdict is due from its unit on, whatever happens after it.
    const bool archiveDue = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1 && verdictCaption != QLatin1String("NEIN") && !followUp &&
                            settings::integer(QStringLiteral("LDGA_KT2KORVADOC_JA")) == 1;
    if (!groupRefused)
        p(16, [&] {
            stored = commitVerdictRows(datastr, groupRead, groupLeft.value_or(groupRead), patient,
                                       archiveDue ? std::optional(archiveFiled(datastr, intAnm)) : std::nullopt);
        });
    if (stored != VerdictRows::Stored) {
        Module2::ResetHourglass(this);
        // Back to the entry or cancel stay open to the user.
        Command6->setEnabled(true);
        Command7->setEnabled(true);
        if (stored == VerdictRows::GateRefused || stored == VerdictRows::GroupChanged)
            platform::MsgBox(gateRefusal_, platform::vbCritical, windowTitle());
        // The file's verdict no longer stands: the person reads the file anew or chooses her own.
        if (orthoRunRefused_) {
            orthoRun_.reset();
            orthoFileRead_ = false;
            analyserVerdict_ = unitgate::AnalyserVerdict::None;
            showNoVerdict();
        }
        // The entry and its verdict stay for the person to confirm against her group as it is now.
        if (stored == VerdictRows::GroupChanged || confirmAgain) {
            takeGroupAsNow(pnr);
            Command8->setEnabled(true);
            // Only what stood: after a step that failed, the next press stores it all again.
            if (p.whole()) confirmAgain_ = ConfirmAgain{unitKey, remarks};
        }
        if (stored == VerdictRows::Refused) {
            platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QStringLiteral(" ist nicht mehr für diesen Patienten reserviert.\r\n"
                                                                                   "Das Ergebnis der Kreuzprobe wurde nicht gespeichert."),
                             platform::vbExclamation, windowTitle());
            reset_status();
            if (!closeAfterHandler_) {
                Command8->setEnabled(true);
                timer1_->start();
            }
            closeIfSeriesClosedScreen();
        }
        return;
    }
    // Said once the verdict stands, before its prints add their notes.
    menus::say(QStringLiteral("Kreuzprobe ") + verdictCaption + QStringLiteral(" gespeichert für Konserve ") + knr + QLatin1Char(' ') + bart +
               QStringLiteral(", Patient ") + pnr + QStringLiteral(", Aufnahme ") + aufnahme);
    if (!akRequestNote.isEmpty()) menus::sayToo(akRequestNote);
    if (releasedIncompatible_) {
        // The bag went out before this crossmatch: the ward must stop the transfusion now.
        platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" für ") + trim(datastr[8]) +
                             QStringLiteral(", ") + trim(datastr[9]) + QStringLiteral(" (") + pnr +
                             QStringLiteral(") wurde bereits als Notfall ohne Kreuzprobe ausgegeben: Station sofort verständigen!\r\n"
                                            "Die Kreuzprobe ist UNVERTRÄGLICH.\r\nStation: ") +
                             releasedIncompatible_->ward,
                         platform::vbCritical | platform::vbOKOnly, windowTitle());
    }
    // The documents below print the patient as the verdict's unit of work read it; nothing of the
    // commit writes the master after it.
    std::optional<HeldPatientRow> heldPatient;
    heldPatient.emplace(pnr, patient);
    p(13, [&] {
        if (SSDBGrid1->selectedCount() > 1) {
            trace("FRMKRTST - COMMAND8_CLICK - VOR kt_db_bef_write");
            return;
        }
        if (!trim(TIntAnm->text()).isEmpty())
            Module5::write_to_anmerkung(pnr, aufnahme, TIntAnm->text(), QStringLiteral("IntAnm"), db);
        TIntAnm->clear();
        TIntAnm->setEnabled(true);
        // The single finding prints as final only when every step of the verdict before it completed.
        if (p.whole()) einzelbefund_druck();
    });
    // A series of one has no collective finding: its own row counts as printed once its single finding
    // printed, by the key and verdict it committed; another workstation's row stays open.
    if (SSDBGrid1->selectedCount() <= 1 && !verdictRow_.key.isEmpty())
        p.release(18, [&](const hemora::Released& r) {
            r.mark(db, QStringLiteral("ktstbef"), {verdictRow_.key}, [&] {
                db.execute(QStringLiteral("UPDATE ktstbef SET DRUCK = -1 WHERE INTktstbef = ? AND K_BEF = ? AND DRUCK = 0"),
                           {verdictRow_.key, verdictRow_.verdict});
            });
        });
    // The unit's paper has no reprint and stands on the committed verdict alone: its mark, written
    // with the verdict, is claimed and printed as an item apart, whatever a step of the finding
    // above did; held back, it stays due for the screen's next opening.
    p(20, [&] {
        if (verdictCaption == QLatin1String("NEIN")) return;
        QStringList said;
        unitPapers({pnr, aufnahme, knr, bart}, false, said);
        if (!said.isEmpty()) platform::MsgBox(said.join(QStringLiteral("\r\n\r\n")), platform::vbOKOnly | platform::vbExclamation, windowTitle());
    });
    // The finding is printed as validated and handed to the archive only after every step above completed.
    p.release(21, [&] { findingsAndArchive(archiveDue, screenFiled, screenResult); });
    heldPatient.reset();
    if (!p.whole()) hemora::findings::holdBack(pnr, aufnahme, db, windowTitle());
    p(22, [&] {
        Command6->setEnabled(true);
        Command7->setEnabled(true);
        Module2::ResetHourglass(this);
        trace("FRMKRTST - COMMAND8_CLICK - VOR reset_status");
    });
    p(23, [&] { reset_status(); });
    p(24, [&] {
        if (closeAfterHandler_) return;
        Command8->setEnabled(true);
        timer1_->start();
    });
    closeIfSeriesClosedScreen();
}

frmKrtst::VerdictRows frmKrtst::commitVerdictRows(std::vector<QString>& datastr, const QString& groupRead,
                                                  const QString& groupLeft, db::Recordset& patient,
                                                  const std::optional<crossmatcharchive::Filed>& archive)
{
    // The report row, the request counters, the unit's status and the result row stand or fall
    // together: a unit is never ready for issue without its result row, nor freed without its
    // request counted back. The verdict was made for this patient's reservation of the unit: both
    // rows are read under lock first (stock row, then reservation), and a unit no longer reserved for the patient gets nothing.
    const QString pnr = trim(datastr[3]), aufnahme = trim(datastr[4]), knr = trim(datastr[1]), bart = trim(datastr[2]);
    const bool several = settings::integer(QStringLiteral("MEHRFACHKREUZEN")) == 1;
    bool reserved = false;
    int pvisStored = bJaVisible_;
    std::vector<QString> stored;
    db::Recordset patientRead;
    VerdictRowKey row;
    std::optional<ReleasedIncompatible> released;
    QString refusal;
    std::optional<QString> groupChanged;
    std::optional<unitgate::Permit> permit;
    bool runRefused = false;
    verdictRow_ = {};
    releasedIncompatible_.reset();
    orthoRunRefused_ = false;
    const Proc::Outcome outcome = Proc::outcomeOf([&] {
        db.transaction([&] {
            reserved = false;
            row = {};
            released.reset();
            refusal.clear();
            runRefused = false;
            groupChanged.reset();
            permit.reset();
            std::vector<QString> d = datastr;
            // Her master first (its lock comes before the unit's): the finding names her group only
            // while she still holds the one this commit left.
            db::Recordset master = lockPatientMasterRow(pnr, db);
            const QString groupNow = master.isEOF() || master.isNull(QStringLiteral("bgr")) ? QString() : master.text(QStringLiteral("bgr"));
            groupChanged = groupChangedText(groupLeft, groupNow);
            if (groupChanged) return;
            // The stock row before the reservation, as the issue and the release take them: two
            // units of work on one unit never wait for each other's rows. Every verdict but "NEIN"
            // stands only under the gate's permit (a release with its crossmatch to follow too),
            // asked before anything of it is written; its gate reads both rows under lock first and
            // tells what it read, so they are read here only for a "NEIN" or where the gate stopped
            // before the reservation. A refusal writes nothing and is said once the unit ended.
            const QString code = CommandButton1->text();
            std::optional<unitgate::Decision> gate;
            if (code != QLatin1String("NEIN")) {
                unitgate::Ask ask{knr, bart, pnr, aufnahme, unitgate::Road::Verdict};
                ask.files = storedVerdict(code);
                ask.verdict = verdictBasis(code);
                if (code == QLatin1String("JA") && !astm_.pnr.isEmpty())
                    ask.sample = unitgate::AnalyserSample{astm_.pnr, astm_.aufnahme, astm_.kisnr, astm_.wannein, astm_.hemoratest,
                                                          astm_.knr, astm_.bart};
                gate.emplace(unitgate::decide(db, ask));
            }
            std::optional<QString> stockStat;
            QString stockPnr, stockAufnahme;
            if (gate) {
                stockStat = gate->seen.stat;
                stockPnr = gate->seen.ownerPnr;
                stockAufnahme = gate->seen.ownerAufnahme;
            } else {
                const db::Recordset unit = db.query(
                    QStringLiteral("SELECT stat, Pnr, AUFNAHME FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db.forUpdate(),
                    {knr, bart});
                if (!unit.isEOF()) {
                    stockStat = trim(unit.text(QStringLiteral("stat")));
                    stockPnr = trim(unit.text(QStringLiteral("Pnr")));
                    stockAufnahme = trim(unit.text(QStringLiteral("AUFNAHME")));
                }
            }
            const bool own = gate && gate->seen.reservation ? *gate->seen.reservation : unitgate::reservedForHer(db, knr, bart, pnr, aufnahme);
            // With several crossmatches the stock row may name another reservation of the unit, one
            // already crossmatched for another patient included: her own reservation decides.
            const QString stat = stockStat.value_or(QString());
            reserved = own && stockStat &&
                       (several ? (stat == QLatin1String("RES") || stat == QLatin1String("BER") || stat == QLatin1String("BEE"))
                                : (stat == QLatin1String("RES") && stockPnr == pnr && stockAufnahme == aufnahme));
            if (!reserved) return;
            if (gate) {
                if (!*gate) {
                    refusal = gate->text;
                    return;
                }
                permit = std::move(gate->permit);
            }
            // A "JA" read from an AutoVue file takes its run by the records the screen showed: a run
            // changed in the file since, or taken for a unit already, stores nothing of the verdict.
            if (code == QLatin1String("JA") && orthoRun_) {
                const OrthoRun& r = *orthoRun_;
                CASTMWork::Take t{pnr, aufnahme, CASTMWork::Reading::AutoVueCrossmatch, knr, bart, r.identifier, QStringLiteral("AUTOVUEKP"),
                                  r.stamp, trim(gUserCode), r.file, r.digest};
                if (auto refused = trim(r.pnr) == pnr ? CASTMWork::takeOver(db, t)
                                                      : std::optional<QString>(QStringLiteral("Das Analysenergebnis der Datei gehört zu einem "
                                                                                              "anderen Patienten und wird nicht übernommen"))) {
                    refusal = *refused;
                    runRefused = true;
                    permit.reset();
                    return;
                }
            }
            // The analyser run the verdict was read from is taken over with it: one taken meanwhile
            // stores nothing of the verdict.
            if (!trim(astm_.pnr).isEmpty()) {
                const CASTMWork::Take t{pnr, aufnahme, CASTMWork::Reading::Crossmatch, knr, bart, astm_.kisnr, astm_.hemoratest,
                                        astm_.wannein, trim(gUserCode)};
                const bool ours = trim(astm_.pnr) == pnr && trim(astm_.knr) == knr;
                if (auto refused = ours ? CASTMWork::takeOver(db, t)
                                        : std::optional<QString>(QStringLiteral("Das Analysenergebnis gehört zu einer anderen Konserve oder einem anderen Patienten und wird nicht übernommen"))) {
                    refusal = *refused;
                    permit.reset();
                    return;
                }
            }
            if (!master.isEOF()) d[7] = groupRead;
            // Read before the finding row is rewritten: a unit released as an emergency is at her ward.
            const db::Recordset before = db.query(
                QStringLiteral("SELECT NACHTEST FROM ktstbef WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?") + db.forUpdate(),
                {pnr, aufnahme, knr.left(19), bart});
            const bool releasedBefore = !before.isEOF() && before.field(QStringLiteral("NACHTEST")).toInt() == -1;
            const bool incompatible = CommandButton1->text() == QLatin1String("NEIN");
            short pvis = short(bJaVisible_);
            Module5::CrossmatchFindingWritten written;
            krtstWhole([&] {
                short unused = 0;
                Module5::kt_db_bef_write(d, pvis, unused, db, &written);
            });
            // Crossmatched anew, her finding names the group this verdict was given on, under its
            // grant: an older finding's group would hold it back for good. A "NEIN" refuses by
            // itself and keeps the older group. A finding inserted just now holds that group already.
            if (permit && !written.inserted)
                krtstWhole([&] {
                    db.execute(QStringLiteral("UPDATE ktstbef SET Patbgr = ? WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?"),
                               {trim(d[7]), pnr, aufnahme, trim(knr.left(19)), bart});
                });
            // The row inserted under this unit's own key is not read back.
            if (written.inserted && trim(knr.left(19)) == knr) {
                row = {written.key, written.verdict};
            } else {
                const db::Recordset finding = db.query(
                    QStringLiteral("SELECT INTktstbef, K_BEF FROM ktstbef WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?"),
                    {pnr, aufnahme, knr, bart});
                if (!finding.isEOF()) row = {finding.text(QStringLiteral("INTktstbef")), finding.text(QStringLiteral("K_BEF"))};
            }
            // The stock row stands as read under lock above until the status below writes it, but
            // where her reservation is withdrawn with the unit's.
            bool stockAsRead = true;
            if (incompatible) {
                d[16] = QStringLiteral("NEIN");
                // A bag released before stays hers at her ward: her request keeps it as served.
                if (!releasedBefore) krtstWhole([&] { Module10::kr_kons_anzahl_zurueck(pnr, aufnahme, knr, bart, db); });
                if (several && !releasedBefore) {
                    stockAsRead = false;
                    krtstWhole([&] { Module9::delete_konszu_select(knr, bart, pnr, aufnahme, db); });
                }
                if (releasedBefore) {
                    QString ward;
                    Module7::get_aktual_station(pnr, aufnahme, ward, db);
                    released = ReleasedIncompatible{trim(ward)};
                }
            }
            trace("FRMKRTST - COMMAND8_CLICK - VOR kr_blutbank_status");
            krtstWhole([&] {
                Module10::kr_blutbank_status(d, pvis, db, permit ? &*permit : nullptr, releasedBefore && incompatible,
                                             stockAsRead ? &stockStat : nullptr);
            });
            set_screen_c8();
            trace("FRMKRTST - COMMAND8_CLICK - VOR Kr_ergebnis");
            krtstWhole([&] { Kr_ergebnis(); });
            // Every verdict but "NEIN" owes the unit's papers from here on, whatever happens after it:
            // marked with the verdict its permit let her result row take.
            if (code != QLatin1String("NEIN")) {
                if (!permit) throw HemoraError(err::InternalError, QStringLiteral("Kreuzprobe ohne Freigabe gespeichert: ") + knr);
                unitpapers::markDue(db, *permit, code == QLatin1String("OHNE KREUZTEST") && Check5->isChecked(), LStation->text());
            }
            if (archive) crossmatcharchive::markDue(db, *archive);
            pvisStored = pvis;
            stored = std::move(d);
            patientRead = std::move(master);
        });
    });
    if (outcome != Proc::Completed) return VerdictRows::Failed;
    if (groupChanged) {
        gateRefusal_ = *groupChanged;
        return VerdictRows::GroupChanged;
    }
    if (!reserved) return VerdictRows::Refused;
    if (!refusal.isEmpty()) {
        gateRefusal_ = refusal;
        orthoRunRefused_ = runRefused;
        return VerdictRows::GateRefused;
    }
    datastr = std::move(stored);
    patient = std::move(patientRead);
    verdictRow_ = row;
    releasedIncompatible_ = released;
    bJaVisible_ = pvisStored;
    return VerdictRows::Stored;
}

void frmKrtst::anm_text(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                        const QString& alltext)
{
    Proc p("[frmKrtst] Private Sub anm_text(Pnr As String, aufnahme As String, KNR As String, bart As String, "
           "alltext As String)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"KNR", KNR}, {"bart", bart}, {"alltext", alltext}});
    p(1, [&] { Module5::write_to_kt_bef_a(Pnr, aufnahme, KNR, bart, alltext, QString(), db); });
}

void frmKrtst::Kr_ergebnis()
{
    Proc p("[frmKrtst] Private Sub Kr_ergebnis()");
    p(1, [&] {
        Module5::write_to_kr_anal(trim(Label9->text()), trim(Label23->text()), trim(Label7->text()), trim(Label8->text()),
                                  storedVerdict(CommandButton1->text()), db);
    });
}

// ---- unit documents --------------------------------------------------------------------------

void frmKrtst::unitPapers(const QStringList& key, bool atOpening, QStringList& said)
{
    const unitpapers::Claim c = unitpapers::claim(db, key.at(0), key.at(1), key.at(2), key.at(3));
    if (c.how == unitpapers::Claim::Ended || c.how == unitpapers::Claim::Busy) said << c.text;
    if (c.how != unitpapers::Claim::Taken) return;
    unitpapers::Due due = c.due;
    if (atOpening) {
        // Where she lies now, by her admission; the ward the verdict's screen showed otherwise.
        QString ward;
        Module7::get_aktual_station(due.pnr, due.aufnahme, ward, db);
        if (!trim(ward).isEmpty()) due.station = trim(ward);
    }
    if (Proc::apart([&] { unitDocuments(due); }) == Proc::Completed) {
        unitpapers::went(db, due);
        return;
    }
    unitpapers::heldBack(db, due, QStringLiteral("nicht vollständig gedruckt"));
    said << QStringLiteral("Der Konservenbegleitschein wurde nicht vollständig gedruckt und bleibt vorgemerkt; er wird beim nächsten "
                           "Öffnen der Kreuzprobe erneut gedruckt.\r\nKonserve: ") +
                due.knr + QLatin1Char(' ') + due.bart + QStringLiteral("  Patient: ") + due.pnr;
}

void frmKrtst::unitDocuments(const unitpapers::Due& due)
{
    Proc p("[frmKrtst] Private Sub Command8_Click()");
    const QString &knr = due.knr, &bart = due.bart, &pnr = due.pnr, &aufnahme = due.aufnahme, &verdict = due.verdict;
    const bool followUp = due.followUp;
    // The verdict as its mark was claimed under lock and who she is as stored, read by key: the
    // screen's copies vouch for nothing here.
    HMLOCREP_1::finding::StoredPatient who;
    p.guard(1, [&] {
        who = HMLOCREP_1::finding::readStoredPatient(pnr, db);
        if (!who.found)
            throw HemoraError(err::NoCurrentRecord, QStringLiteral("Kein Patient ") + pnr + QStringLiteral(" gefunden: kein Konservenbegleitschein"));
    });
    if (p.left()) return;
    const auto note = [&] {
        if (auto& f = Module9::statusServices().konsbegleitschein_bar) f(knr, bart, pnr, aufnahme, verdict, 0, db);
    };
    const short withoutKt = settings::integer(QStringLiteral("OHNE_KT_KONS_BEGL_BEI_AUSGABE"));
    if (followUp || settings::integer(QStringLiteral("KONS_BEGL_BEI_AUSGABE")) == 0) {
        p(2, [&] {
            trace("FRMKRTST - COMMAND8_CLICK - VOR konsbegleitschein_bar");
            if (withoutKt == 0 || followUp) note();
        });
    } else {
        p(3, [&] {
            if (settings::integer(QStringLiteral("SAP_KONS_MELDUNG")) != 1) return;
            gPrintUnitSlipReport = 0;
            // The note only reports the unit to SAP here; printing stays with the issue.
            const auto restore = qScopeGuard([] { gPrintUnitSlipReport = -1; });
            if (withoutKt == 0) note();
        });
        p(4, [&] {
            if (settings::integer(QStringLiteral("KONS_BEGL_ETIKETT")) > 0)
                krtstDocuments().KONS_BEGL_ETIKETT_DRUCK(knr, bart, who.name, who.vorname, who.gebDat, who.geschlecht, due.station);
        });
    }
    p(5, [&] {
        if (settings::integer(QStringLiteral("EXTERNES_HAUS")) != 1 || settings::integer(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE")) != 1)
            return;
        QString ext;
        Module7::get_station_extern(due.station, ext, db);
        if (!trim(ext).isEmpty() && settings::integer(QStringLiteral("LS_EINZEL_DRUCK")) == 1)
            krtstDocuments().LS_EINZEL_DRUCK_START(QStringLiteral("KP"), knr, bart, pnr, aufnahme, due.station, ext, db);
    });
}

void frmKrtst::printDuePapers()
{
    Proc p("[frmKrtst] printDuePapers");
    QList<QStringList> keys;
    p(1, [&] { keys = unitpapers::dueKeys(db); });
    QStringList said;
    p(2, [&] {
        for (const QStringList& key : keys) unitPapers(key, true, said);
    });
    if (!said.isEmpty())
        platform::MsgBox(QStringLiteral("Vorgemerkte Konservenbegleitscheine:\r\n\r\n") + said.join(QStringLiteral("\r\n\r\n")),
                         platform::vbOKOnly | platform::vbExclamation, windowTitle());
}

// ---- findings print and archive hand-over ----------------------------------------------------

void frmKrtst::findingsAndArchive(bool archiveDue, const QStringList& screenFiled, const QString& screenResult)
{
    Proc p("[frmKrtst] Private Sub Command8_Click()");
    const QString pnr = trim(Label9->text()), aufnahme = trim(Label23->text());
    const bool archive = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    const short mode = settings::integer(QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"));
    const bool bloodGroupData =
        !trim(vlxPosNegNT2->text()).isEmpty() || !trim(vlxPosNegNT1->text()).isEmpty() || sPatRhFormel_.size() > 5;
    if (bloodGroupData && mode >= 1) {
        QString job;
        bool print = true, checkLeft = false;
        p(1, [&] {
            job = HMLOCREP_1::neueBefundJobNr();
            gBefundValidateOnPrint = -1;
        });
        if (archive) {
            p(2, [&] {
                KorvadocCheck check;
                check.pnr = pnr;
                check.aufnahme = aufnahme;
                check.caption = windowTitle();
                check.transferTail = QStringLiteral("  Soll dieser Befund ins Korvadoc übertragen werden ?");
                check.traceMessages = false;
                check.resetValidationOnDeclined = true;
                const KorvadocAnswer answer = service(lookupServices().CheckKorvadoc, "CheckKorvadoc")(check, db);
                if (answer.stop) print = false;
                checkLeft = answer.outcome == Proc::LeftAfterError;
            });
            if (checkLeft) return;  // a check that was left ends the commit here
            p.release(3, [&](const hemora::Released& r) {
                if (!print) return;
                if (!vb::rtrim(gUserArztCode).isEmpty() && settings::integer(QStringLiteral("LINDGAU_VIDIERUNG")) == 0)
                    service(lookupServices().SetCodeVI4AKScree, "SetCodeVI4AKScree")(r, pnr, aufnahme, screenFiled, screenResult, trim(gUserCode), db);
            });
        }
        p.release(4, [&] {
            if (!print) return;
            QString auf = aufnahme;
            krtstDocuments().bgrbef_dru(pnr, auf, job, 0, 0, mode, db);
        });
    }
    if (!archiveDue) return;
    // The document its verdict marked due: handed over now, or held back and said, still due.
    p.release(5, [&](const hemora::Released& r) {
        const crossmatcharchive::Outcome o = crossmatcharchive::handOver(r, db, pnr, aufnahme, trim(Label7->text()), trim(Label8->text()));
        if (o.how == crossmatcharchive::Outcome::Held || o.how == crossmatcharchive::Outcome::Ended)
            platform::MsgBox(o.text, platform::vbOKOnly | platform::vbExclamation, windowTitle());
    });
}

// ---- finding prints --------------------------------------------------------------------------

QStringList frmKrtst::findingPrintLines(int maxBefore) const
{
    QStringList lines;
    for (int i = 0; i < 3; ++i)
        if (Check[i]->isChecked()) lines << LBeftext[2 * i]->text() << LBeftext[2 * i + 1]->text();
    const QString free = trim(Text1->text());
    if (free.size() > 1 && lines.size() <= maxBefore) lines << free;
    return lines;
}

void frmKrtst::einzelbefund_druck()
{
    Proc p("[frmKrtst] Private Sub einzelbefund_druck()");
    p(1, [&] { Label28->setText(trim(Label28->text())); });
    QStringList lines;
    p(2, [&] { lines = findingPrintLines(4); });
    // The finding prints only with its header and its lines whole.
    p.release(3, [&](const Released& r) {
        krtstDocuments().kt_einzelbef_druck(r, {Label7->text(), Label9->text(), Label8->text(), Label23->text(), Labldat->text(),
                                             Label4->text(), Label1->text(), Label2->text(), Label3->text(),
                                             Label28->text() + sPatRhFormel_, LGeschl->text(), Label26->text(),
                                             LStation->text(), LKonto->text(), Label10->text()},
                                            lines, db);
    });
}

crossmatcharchive::Filed frmKrtst::archiveFiled(const std::vector<QString>& datastr, const QString& intAnm) const
{
    crossmatcharchive::Filed f;
    f.pnr = trim(datastr[3]);
    f.aufnahme = trim(datastr[4]);
    f.knr = trim(datastr[1]);
    f.bart = trim(datastr[2]);
    f.station = datastr[13];
    f.verdict = datastr[16];
    f.values = {Label7->text(), Label9->text(), Label8->text(), Label23->text(), Labldat->text(), Label4->text(), Label1->text(),
                Label2->text(), Label3->text(), trim(Label28->text()) + sPatRhFormel_, LGeschl->text(), Label26->text(),
                LStation->text(), LKonto->text(), Label10->text()};
    f.lines = findingPrintLines(6);
    QStringList remarks;
    for (int i = 0; i < 3; ++i)
        if (Check[i]->isChecked())
            for (int j = 0; j < 2; ++j)
                if (!vb::rtrim(LBeftext[2 * i + j]->text()).isEmpty()) remarks << LBeftext[2 * i + j]->text();
    f.anm = remarks.join(QStringLiteral("\r\n"));
    if (!vb::rtrim(Text1->text()).isEmpty()) f.anm = Text1->text() + QStringLiteral("\r\n") + f.anm;
    f.anmInt = intAnm;
    return f;
}

void frmKrtst::handOverDueDocuments()
{
    if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1 || settings::integer(QStringLiteral("LDGA_KT2KORVADOC_JA")) != 1) return;
    Proc p("[frmKrtst] handOverDueDocuments");
    QStringList said;
    p.release(1, [&](const hemora::Released& r) {
        for (const crossmatcharchive::Outcome& o : crossmatcharchive::handOverDue(r, db)) said << o.text;
    });
    if (!said.isEmpty())
        platform::MsgBox(QStringLiteral("Vorgemerkte Archivdokumente der Kreuzprobe:\r\n\r\n") + said.join(QStringLiteral("\r\n\r\n")),
                         platform::vbOKOnly | platform::vbExclamation, windowTitle());
}

void frmKrtst::closeIfSeriesClosedScreen()
{
    if (!closeAfterHandler_) return;
    closeAfterHandler_ = false;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close();
    else close();
}
