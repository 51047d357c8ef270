// The list actions on the marked units: the switch to the irradiated product, the renewed
// crossmatch and the withdrawal of the request. Each unit's change is one unit of work; a unit
// no longer ready for its row's patient is passed over.
#include "units/frmKonsAusgabe.h"

#include "controls/DataGrid.h"
#include "controls/HeldPaints.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/HeldPatientRow.h"
#include "data/LookupServices.h"
#include "data/UnitGate.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/SAPKonsbe.h"
#include "platform/Platform.h"
#include "units/UnitProductSwitch.h"
#include "units/frmKrtst.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// Thrown inside a unit of work to undo it after a step that did not complete: the step's error
// window has been shown already.
struct Undone {};

const char* const kEntryKeys[] = {"PNR", "AUFNAHME", "KNR", "BART", "NAME", "VORNAME", "GDAT", "GESCHLECHT"};

}  // namespace

QStringList frmKonsAusgabe::unitEntry(const GridRow& row) const
{
    QStringList entry;
    for (const char* key : kEntryKeys) entry << trim(row.cell(QString::fromLatin1(key)));
    entry << QString();
    return entry;
}

bool frmKonsAusgabe::collected(const QString& knr, const QString& bart) const
{
    for (int i = 0; i < mUnitCount && i < static_cast<int>(mUnitTable.size()); ++i)
        if (trim(mUnitTable[i].at(2)) == knr && trim(mUnitTable[i].at(3)) == bart) return true;
    return false;
}

void frmKonsAusgabe::beginListAction()
{
    Module2::SetHourglass(this);
    schliessen_->setEnabled(false);
    CmdAnforderungRuecknahme_->setEnabled(false);
    Cmd_Konserven_Kreuzprobe_->setEnabled(false);
    Command2_->setEnabled(false);
    Command3_->setEnabled(false);
    SSDBGrid1_->setVisibleFlag(false);
    SSDBGrid1_->hide();
    mUnitCount = 0;
    listOutdated_ = false;
}

bool frmKonsAusgabe::readyFor(const QString& pnr, const QString& auf, const QString& knr, const QString& bart, bool anyAdmission)
{
    // As the issue decides it: the stock row under lock, ready, and ready for this patient (and,
    // unless any admission of the patient will do, for this admission).
    const bool multiple = settings::integer("MEHRFACHKREUZEN") == 1;
    const db::Recordset stock = db_.query(QStringLiteral("SELECT pnr, aufnahme FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1 "
                                                         "AND stat IN ") +
                                              (multiple ? QStringLiteral("('BER', 'BEE', 'RES')") : QStringLiteral("('BER', 'BEE')")) +
                                              db_.forUpdate(),
                                          {knr, bart});
    if (stock.isEOF()) return false;
    if (!multiple)
        return trim(stock.text(QStringLiteral("pnr"))) == pnr && (anyAdmission || trim(stock.text(QStringLiteral("aufnahme"))) == auf);
    if (anyAdmission)
        return db_.scalar(QStringLiteral("SELECT 1 FROM konszu WHERE knr = ? AND bart = ? AND pnr = ? AND aktiv = -1 "
                                         "AND stat IN ('BER', 'BEE')") +
                              db_.forUpdate(),
                          {knr, bart, pnr})
            .has_value();
    return db_.scalar(QStringLiteral("SELECT 1 FROM konszu WHERE knr = ? AND bart = ? AND pnr = ? AND aufnahme = ? AND aktiv = -1 "
                                     "AND stat IN ('BER', 'BEE')") +
                          db_.forUpdate(),
                      {knr, bart, pnr, auf})
        .has_value();
}

QString frmKonsAusgabe::GetKTErgebnis(const QString& Pnr, const QString& aufnahme, const QString& KNR, const QString& bart,
                                      db::Database& db1)
{
    // Her word as the gate takes it: her "NEIN" may stay current beside it.
    return unitgate::herWord(db1, KNR, bart, Pnr, aufnahme).verdict.toUpper();
}

// ---- switch to the irradiated product

void frmKonsAusgabe::CMD_Bestrahlt_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub CMD_Bestrahlt_Click()");
    HeldPaints paints(this);
    p(1, [&] { CMD_Bestrahlt_->setEnabled(false); });
    if (SSDBGrid1_->selectedCount() == 0) {
        p(2, [&] { platform::MsgBox(QStringLiteral("Keine Konserve markiert!")); });
    } else {
        p(3, [&] { beginListAction(); });
        const QList<Bookmark> marked = SSDBGrid1_->selectedBookmarks();
        for (const Bookmark b : marked) {
            if (p.left()) break;
            p(4, [&] {
                LStatus_->setText(QStringLiteral("Konserve wird/wurde bestrahlt!"));
                platform::DoEvents();
                switchRow(SSDBGrid1_->row(b));
            });
        }
    }
    p(5, [&] {
        if (!listOutdated_) return;
        listOutdated_ = false;
        Timer1_Timer();
    });
    p(6, [&] { status_end(); });
    p(7, [&] { fill_grid(); });
    schliessen_->setEnabled(true);
    CMD_Bestrahlt_->setEnabled(true);
    Module2::ResetHourglass(this);
    paints.paintNow();
}

bool frmKonsAusgabe::switchRow(const GridRow& row)
{
    const QString knr = trim(row.cell(QStringLiteral("KNR"))), bart = trim(row.cell(QStringLiteral("BART")));
    const QString pnr = trim(row.cell(QStringLiteral("PNR"))), auf = trim(row.cell(QStringLiteral("AUFNAHME")));
    const std::optional<unitswitch::Equivalent> target = unitswitch::irradiatedEquivalent(bart, db_);
    if (!target) return false;
    const QString newBart = target->bart;
    const QVariant restTage = target->restTage;

    // Stock, history, crossmatch result, movements, issue list, remarks, reservation and finding
    // change together, on the unit as it stands now.
    bool ready = false;
    unitswitch::Switched switched;
    try {
        db_.transaction([&] {
            ready = readyFor(pnr, auf, knr, bart);
            if (!ready) return;
            // The gate moves it for her: ready, usable on the day and of a group she may have (its
            // crossmatch is the issue's to judge), with the grant of its rows under the new product.
            unitgate::Ask ask{knr, bart, pnr, auf, unitgate::Road::Assignment};
            ask.switchTo = newBart;
            ready = bool(unitgate::decide(db_, ask));
            if (!ready) return;
            const Proc::Outcome o = Proc::outcomeOf([&] {
                Proc q("[frmKonsAusgabe] Sub bestrahlt_umstellen(Pnr As String, aufnahme As String, KNR As String, bart As String, "
                       "neu As String)",
                       {{"Pnr", pnr}, {"aufnahme", auf}, {"KNR", knr}, {"bart", bart}, {"neu", newBart}});
                const db::Params keys{newBart, pnr, auf, knr, bart};
                q(1, [&] { switched = unitswitch::switchUnitProduct(knr, bart, newBart, restTage, db_); });
                q(2, [&] {
                    Module2::DBExecute(QStringLiteral("UPDATE kr_anal SET bart = ? WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                                      "AND aktiv = -1"),
                                       db_, keys);
                });
                q(3, [&] {
                    Module2::DBExecute(QStringLiteral("UPDATE konsbew SET bart = ? WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                                      "AND aktiv = -1"),
                                       db_, keys);
                });
                q(4, [&] {
                    Module2::DBExecute(QStringLiteral("UPDATE blutaust SET Bart = ? WHERE Pnr = ? AND Aufnahme = ? AND KNR = ? AND Bart = ?"),
                                       db_, keys);
                });
                q(5, [&] {
                    Module2::DBExecute(QStringLiteral("UPDATE KT_BEF_A SET bart = ? WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ?"),
                                       db_, keys);
                });
                // The reservation and the finding follow, or the next rebuild of the list would drop
                // the unit with its reservation, and a pending re-test would no longer apply to it.
                q(6, [&] {
                    Module2::DBExecute(QStringLiteral("UPDATE konszu SET bart = ? WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                                      "AND aktiv = -1"),
                                       db_, keys);
                });
                q(7, [&] {
                    Module2::DBExecute(QStringLiteral("UPDATE ktstbef SET BART = ? WHERE PNR = ? AND AUFNAHME = ? AND KNR = ? AND BART = ?"),
                                       db_, keys);
                });
            });
            if (o != Proc::Completed) throw Undone{};
        });
    } catch (const Undone&) {
        return false;
    }
    if (!ready) {
        listOutdated_ = true;
        platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" ist für den Patienten ") + pnr +
                             QStringLiteral(" nicht zur Ausgabe bereit und wurde nicht umgestellt."),
                         platform::vbCritical, QString::fromUtf8(kCaption));
        return false;
    }
    menus::say(QStringLiteral("Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" als bestrahlt umgestellt auf ") + newBart);
    // Stored: now the unit's document under its new code.
    printSwitched(knr, newBart, pnr, auf, switched.abldatum);
    return true;
}

void frmKonsAusgabe::printSwitched(const QString& knr, const QString& bart, const QString& pnr, const QString& auf,
                                   const QString& abldatum)
{
    // The document prints only after every read it shows.
    Proc p("[frmKonsAusgabe] Private Sub printSwitched()");
    QString verdict;
    p(1, [&] { verdict = GetKTErgebnis(pnr, auf, knr, bart, db_); });
    if (settings::readNumber(settings::text("KTBEF_BEI_BESTRAHLT")) != 1) {
        p.release(2, [&] { service(issueDocuments().konsbegleitschein_bar, "konsbegleitschein_bar")(knr, bart, pnr, auf, verdict, 0, db_); });
        return;
    }
    QStringList labels, lines;
    p(3, [&] {
        QString station(""), a = auf;
        Module7::get_station(pnr, a, station, db_);
        const db::Recordset remarks = db_.query(QStringLiteral("SELECT anm FROM KT_BEF_A WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? "
                                                               "AND aktiv = -1 ORDER BY Intktbefa"),
                                                {pnr, auf, knr, bart});
        for (const auto& r : remarks.rows()) {
            if (lines.size() >= 10) break;
            const QString anm = r.at(0).isNull() ? QString() : r.at(0).toString();
            if (!trim(anm).isEmpty()) lines << rtrim(anm);
        }
        const QString text = service(lookupServices().KTErgebnisText, "KTErgebnisText")(verdict);
        // Who she is and her group as stored now, not as the list read them: a correction made
        // elsewhere since shows on the paper.
        const db::Recordset master = readPatientMasterRow(pnr, db_);
        const auto stored = [&](const char* column) { return master.isEOF() ? QString() : rtrim(master.text(QString::fromLatin1(column))); };
        const auto unitGroup = db_.scalar(QStringLiteral("SELECT bgr FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
        labels = QStringList{knr,
                             pnr,
                             bart,
                             auf,
                             abldatum,
                             unitGroup && !unitGroup->isNull() ? rtrim(unitGroup->toString()) : QString(),
                             stored("name"),
                             stored("vorname"),
                             stored("gebdat").isEmpty() ? stored("gdat") : krtst::birthDateShown(stored("gebdat")),
                             stored("bgr"),
                             stored("geschlecht"),
                             QString(""),
                             station,
                             QString(""),
                             text};
    });
    p.release(4, [&](const Released& r) { service(issueDocuments().kt_einzelbef_druck, "kt_einzelbef_druck")(r, labels, lines, db_); });
}

// ---- renewed crossmatch

void frmKonsAusgabe::Cmd_Konserven_Kreuzprobe_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Cmd_Konserven_Kreuzprobe_Click()");
    HeldPaints paints(this);
    p(1, [&] { Cmd_Konserven_Kreuzprobe_->setEnabled(false); });
    if (SSDBGrid1_->selectedCount() == 0) {
        p(2, [&] { platform::MsgBox(QStringLiteral("Keine Konserve markiert!")); });
    } else {
        p(3, [&] { beginListAction(); });
        const QList<Bookmark> marked = SSDBGrid1_->selectedBookmarks();
        const int n = static_cast<int>(marked.size());
        for (int i = 0; i < n && !p.left(); ++i) {
            p(4, [&] {
                LStatus_->setText(QStringLiteral("Konserven zur Kreuzprobe zurücksetzen"));
                platform::DoEvents();
                const QStringList entry = unitEntry(SSDBGrid1_->row(marked.at(i)));
                QString pnr = entry.at(0), auf = entry.at(1), knr = entry.at(2), bart = entry.at(3);
                if (collected(knr, bart)) return;
                const auto krTest =
                    db_.scalar(QStringLiteral("SELECT KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
                if (!krTest || krTest->isNull() || krTest->toInt() != -1) return;
                if (mUnitCount >= static_cast<int>(mUnitTable.size())) mUnitTable.resize(mUnitCount + 1, QStringList(9));
                for (int c = 0; c < 8; ++c) mUnitTable[mUnitCount][c] = entry.at(c);
                ++mUnitCount;
                // Sent back only while still ready for this patient, decided on the stock row under
                // lock: a unit issued or prepared for someone else meanwhile stays as it is. A change
                // that did not complete (its error answered "go on") is undone whole: the routine runs
                // inside this unit of work, so its own rollback cannot undo its first statements.
                try {
                    db_.transaction([&] {
                        if (!readyFor(pnr, auf, knr, bart)) return;
                        if (Proc::outcomeOf([&] { Module9::statusänderung_erneute_kreuzprobe(pnr, auf, knr, bart, db_); }) !=
                            Proc::Completed)
                            throw Undone{};
                    });
                } catch (const Undone&) {
                }
                if (settings::integer("AK_SCR_ANZEIGE_KREUZTEST") == 1) {
                    short open = 0;
                    Module7::get_ak_scre_anf(pnr, auf, open, db_);
                    if (open == 0 &&
                        platform::MsgBox(QStringLiteral("Wollen Sie auch zusätzlich einen neuen AK-Suchtest ?"),
                                         platform::vbYesNo + platform::vbQuestion, QStringLiteral("Erneute Kreuzprobe")) == platform::vbYes)
                        Module5::write_to_ak_scree_anf(pnr, auf, db_);
                }
                if (i < n - 1) {
                    const GridRow next = SSDBGrid1_->row(marked.at(i + 1));
                    if (trim(next.cell(QStringLiteral("PNR"))) + trim(next.cell(QStringLiteral("AUFNAHME"))) != pnr + auf)
                        service(issueDocuments().kreuz_dru, "kreuz_dru")(db_, QString(""));
                }
            });
        }
        p(5, [&] { status_end(); });
        // The work sheet marks what it printed; a unit it did not print waits for the next sheet.
        p(6, [&] { service(issueDocuments().kreuz_dru, "kreuz_dru")(db_, QString("")); });
    }
    p(7, [&] { fill_grid(); });
    Cmd_Konserven_Kreuzprobe_->setEnabled(true);
    Module2::ResetHourglass(this);    paints.paintNow();
}

// ---- withdrawal of the request

bool frmKonsAusgabe::takeBackUnit(const QString& pnr, const QString& listedAuf, const QString& auf, const QString& knr,
                                  const QString& bart, bool cancelSap, bool& notListed)
{
    // The take-back, its return row and the SAP cancellation stand or fall together: a unit still
    // prepared for the patient never shows on the release list as given back.
    bool done = false;
    notListed = false;
    try {
        db_.transaction([&] {
            done = false;
            // Only a unit that still waits in the list for this patient, and is still ready for the
            // patient, is given back; the stock row is locked first, in the order the issue takes them.
            // A list row without admission (the barcode take-back then books on a fallback
            // admission): the unit must still be ready for the patient.
            const bool ready = listedAuf.trimmed().isEmpty() ? readyFor(pnr, QString(), knr, bart, true) : readyFor(pnr, listedAuf.trimmed(), knr, bart);
            const bool listed =
                db_.scalar(QStringLiteral("SELECT 1 FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND COALESCE(aufnahme, '') = ?") +
                               db_.forUpdate(),
                           {knr, bart, pnr, listedAuf.isNull() ? QStringLiteral("") : listedAuf})
                    .has_value();
            // A unit that left the list meanwhile (issued on another workstation) is passed over:
            // the take-back would reset its stock row and free an issued unit. A list row outlives an
            // issue that only marks it, or a status correction: the stock row decides.
            notListed = !listed || !ready;
            if (notListed) return;
            QString p = pnr, a = auf, k = knr, b = bart;
            if (Proc::outcomeOf([&] { Module9::statusänderung_ruecknahme(p, a, k, b, db_); }) != Proc::Completed) throw Undone{};
            const Proc::Outcome o = Proc::outcomeOf([&] {
                Proc q("[frmKonsAusgabe] Sub retour_schreiben(Pnr As String, aufnahme As String, KNR As String, bart As String)",
                       {{"Pnr", pnr}, {"aufnahme", auf}, {"KNR", knr}, {"bart", bart}});
                QString station(""), ext(""), sa = auf;
                q(1, [&] {
                    Module7::get_station(pnr, sa, station, db_);
                    Module7::get_station_extern(station, ext, db_);
                });
                q(2, [&] {
                    Module5::write_to_retour(pnr, auf, bart, knr, trim(ext).isEmpty() ? QStringLiteral("BER") : QStringLiteral("BEE"), db_);
                });
                q(3, [&] {
                    if (cancelSap && settings::integer("SAP_KONS_MELDUNG") == 1) SAPKonsbe::StornoSingle2SAPKONSBE(pnr, auf, bart, knr, db_);
                });
            });
            if (o != Proc::Completed) throw Undone{};
            done = true;
        });
    } catch (const Undone&) {
        done = false;
    }
    if (done)
        menus::say(QStringLiteral("Konserve ") + knr.trimmed() + QLatin1Char(' ') + bart.trimmed() +
                   QStringLiteral(" zurückgenommen von Patient ") + pnr.trimmed());
    return done;
}

void frmKonsAusgabe::CmdAnforderungRuecknahme_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub CmdAnforderungRuecknahme_Click()");
    HeldPaints paints(this);
    p(1, [&] { CmdAnforderungRuecknahme_->setEnabled(false); });
    int withdrawn = 0;
    if (SSDBGrid1_->selectedCount() == 0) {
        p(2, [&] { platform::MsgBox(QStringLiteral("Keine Konserve markiert!")); });
    } else {
        p(3, [&] { beginListAction(); });
        const QList<Bookmark> marked = SSDBGrid1_->selectedBookmarks();
        for (const Bookmark b : marked) {
            if (p.left()) break;
            p(4, [&] {
                LStatus_->setText(QStringLiteral("Rücknahme der Konservenanforderung"));
                platform::DoEvents();
                const QStringList entry = unitEntry(SSDBGrid1_->row(b));
                QString pnr = entry.at(0), auf = entry.at(1), knr = entry.at(2), bart = entry.at(3);
                const db::Recordset product =
                    db_.query(QStringLiteral("SELECT EIGENBLUT FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
                if (product.isEOF()) {
                    platform::MsgBox(QStringLiteral("Es steht eine Blutart in der Ausgabeliste die in der Tabelle der Blutarten nicht "
                                                    "vorhanden oder nicht Aktiv ist: ") +
                                     bart);
                    return;
                }
                if (product.isNull(QStringLiteral("EIGENBLUT")) || product.field(QStringLiteral("EIGENBLUT")).toInt() == -1) {
                    platform::MsgBox(QStringLiteral("Autologe Konserven im Status Bereit können nicht in den Status Reserviert "
                                                    "zurückgesetzt werden!"));
                    return;
                }
                if (collected(knr, bart)) return;
                if (mUnitCount >= static_cast<int>(mUnitTable.size())) mUnitTable.resize(mUnitCount + 1, QStringList(9));
                for (int c = 0; c < 8; ++c) mUnitTable[mUnitCount][c] = entry.at(c);
                ++mUnitCount;
                bool notListed = false;
                const bool done = takeBackUnit(pnr, auf, auf, knr, bart, true, notListed);
                if (done) ++withdrawn;
                if (notListed) {
                    listOutdated_ = true;
                    platform::MsgBox(QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart + QStringLiteral(" ist für den Patienten ") +
                                         pnr + QStringLiteral(" nicht zur Ausgabe bereit und wurde nicht zurückgenommen."),
                                     platform::vbCritical, QString::fromUtf8(kCaption));
                }
            });
        }
        p(5, [&] {
            if (listOutdated_) {
                listOutdated_ = false;
                Timer1_Timer();
            }
            status_end();
        });
        p(6, [&] {
            if (settings::integer("KONS_RETOUR_PRINT") == 1 && withdrawn >= 1)
                service(issueDocuments().kons_retour_print, "kons_retour_print")(db_);
        });
    }
    p(7, [&] { fill_grid(); });
    CmdAnforderungRuecknahme_->setEnabled(true);
    Module2::ResetHourglass(this);    paints.paintNow();
}
