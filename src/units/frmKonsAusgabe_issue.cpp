// The issue confirmation and the booking of the marked units.
#include "units/frmKonsAusgabe.h"

#include "controls/DataGrid.h"
#include "controls/HeldPaints.h"
#include "core/Clock.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/HeldPatientRow.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/SqlDialect.h"
#include "data/UnitGate.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>

#include <optional>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

bool issueHouseSettings()
{
    return settings::integer("EXTERNES_HAUS") == 1 && settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1;
}

// Holds the unit's accompanying note back until its booking has been stored: a note is never
// printed for a unit whose booking was undone.
class IssueDeferredNotes {
public:
    IssueDeferredNotes() : saved_(Module9::statusServices().konsbegleitschein_bar)
    {
        if (!saved_) return;
        Module9::statusServices().konsbegleitschein_bar = [this](const QString& knr, const QString& bart, const QString& pnr,
                                                                const QString& auf, const QString& erg, short fk,
                                                                db::Database& db) {
            pending_.push_back([=, this, &db] { saved_(knr, bart, pnr, auf, erg, fk, db); });
        };
    }
    ~IssueDeferredNotes() { Module9::statusServices().konsbegleitschein_bar = saved_; }
    void clear() { pending_.clear(); }
    bool pending() const { return !pending_.empty(); }
    void print()
    {
        Module9::statusServices().konsbegleitschein_bar = saved_;
        for (const auto& note : pending_) note();
        pending_.clear();
    }

private:
    decltype(Module9::StatusServices::konsbegleitschein_bar) saved_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace

void frmKonsAusgabe::schliessen_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub schliessen_Click()");
    // The booking's update points paint nothing: the screen is painted once when it has ended.
    HeldPaints paints(this);
    bool closeNow = false;
    p.guard(1, [&] { closeNow = !dailyRunDone(); });
    if (closeNow) {
        pbExit_Click();
        return;
    }
    if (p.left()) return;

    p(2, [&] {
        schliessen_->setEnabled(false);
        gIssueTakenOverBy.clear();
        mIssueRunning = -1;
        Frame4_->hide();
        OptionButton1_[0]->setChecked(true);
        mLocationKind = OptionButton1_[0]->property("tag").toString();
    });
    const auto end = [&] {
        mIssueRunning = 0;
        schliessen_->setEnabled(PictFrieren_->isHidden());
    };

    short i_ok = 0;
    bool stop = false;
    p.guard(3, [&] {
        if (!issueHouseSettings()) return;
        if (Proc::outcomeOf([&] { check_externe_haeuser(i_ok); }) != Proc::Completed) {
            stop = true;
            return;
        }
        if (i_ok != 2) return;
        platform::MsgBox(QStringLiteral(" Sie haben Konserven für unterschiedliche Standorte markiert - dies ist nicht gestattet. "
                                        "Markieren Sie zur Ausgabe immer nur Konserven eines Standorts und geben Sie diese aus!"),
                         platform::vbCritical);
        stop = true;
    });
    if (stop || p.left()) {
        end();
        return;
    }

    if (SSDBGrid1_->selectedCount() == 0) {
        p(4, [&] { platform::MsgBox(QStringLiteral("Keine Konserve markiert!")); });
        end();
        return;
    }

    p(5, [&] {
        Module2::SetHourglass(this);
        schliessen_->setEnabled(false);
        Command2_->setEnabled(false);
        Command3_->setEnabled(false);
        SSDBGrid1_->setVisibleFlag(false);
        SSDBGrid1_->hide();
        CmdAnforderungRuecknahme_->setEnabled(false);
        Cmd_Konserven_Kreuzprobe_->setEnabled(false);
        Picture2_->hide();
        mLocationKind.clear();
    });
    p(6, [&] {
        if (settings::integer("AUSGABE_IN_SUBDEPOT") != 1) return;
        Picture2_->show();
        OptionButton1_[0]->setText(QStringLiteral("STATION"));
        OptionButton1_[0]->setProperty("tag", QStringLiteral("STATION"));
        OptionButton1_[1]->setText(QStringLiteral("SUBDEPOT"));
        OptionButton1_[1]->setProperty("tag", QStringLiteral("SUBDEPOT"));
    });

    // Every warning is answered before a taker is recorded or the first unit booked; a check that
    // fails drops the issue.
    bool go = false;
    p.guard(8, [&] { go = issueChecks(); });
    if (!go) {
        dropIssue();
        paints.paintNow();
        return;
    }

    if (settings::integer("WER_UEBERNOMMEN") == 1) {
        p(7, [&] {
            Module2::ResetHourglass(this);
            if (issueHouseSettings() && i_ok == 1) {
                Frame4_->show();
                for (QLineEdit* e : {Txt_TT_Nr_, Txt_Transportmittel_, Txt_Kontaktperson_, Txt_TransportNr_}) e->clear();
                mLocationKind = QStringLiteral("EXTERN");
            }
            Frm_Uebernehmer_->show();
            Frm_Uebernehmer_->raise();
            Text1_->clear();
        });
        end();
        return;
    }

    p(9, [&] { set_status_to_aus(mLocationKind); });
    p(10, [&] { platform::DoEvents(); });
    p(11, [&] { refillAfterBooking(); });
    end();
    paints.paintNow();
}

bool frmKonsAusgabe::dailyRunDone()
{
    if (settings::integer("DAYLY_CHECK") != 1) return true;
    const bool ran = settings::integer("BEFUND_LINDGAU") == 1 ? mod_tools::bCheckDaylyRun4Today(db_)
                                                              : mod_tools::bCheckDaylyRun4Today2(db_);
    if (ran) return true;
    platform::MsgBox(QStringLiteral("Für heute wurde das Programm DAYLY noch nicht gestartet\r\n"
                                    "Konserven können deswegen nicht ausgegeben werden !!"),
                     platform::vbCritical, QString::fromUtf8(kCaption));
    return false;
}

bool frmKonsAusgabe::issueChecks()
{
    const QString caption = QString::fromUtf8(kCaption);
    // The products' master read once: each marked row's product and each stock unit's kind come from it.
    QHash<QString, int> autologous;
    QHash<QString, QVariant> marked;  // a product's own row, the first one read as a lookup would
    const db::Recordset master = db_.query(QStringLiteral("SELECT blutart, EIGENBLUT FROM blutart WHERE aktiv = -1"));
    for (const auto& r : master.rows()) {
        autologous.insert(trim(r.at(0).toString()), r.at(1).toInt());
        if (!r.at(0).isNull() && !marked.contains(r.at(0).toString())) marked.insert(r.at(0).toString(), r.at(1));
    }

    for (const Bookmark b : SSDBGrid1_->selectedBookmarks()) {
        const GridRow row = SSDBGrid1_->row(b);
        const auto product = marked.constFind(trim(row.cell(QStringLiteral("BART"))));
        if (product != marked.constEnd() && !product->isNull() && product->toInt() == 0) {
            // Units still in stock: an archived row of the patient's is no unit in the refrigerator.
            const db::Recordset units = db_.query(QStringLiteral("SELECT bart FROM blutban1 WHERE pnr = ? AND stat IN ('BER', 'RES') AND aktiv = -1"),
                                                  {trim(row.cell(QStringLiteral("PNR")))});
            for (const auto& u : units.rows()) {
                if (autologous.value(trim(u.at(0).toString())) != -1) continue;
                const int answer = platform::MsgBox(
                    QStringLiteral("In Ihrem Kühlschrank befinden sich noch autologe Konserven für  ") + QStringLiteral("Patient(in) ") +
                        row.cell(QStringLiteral("NAME")) + QLatin1Char(' ') + row.cell(QStringLiteral("VORNAME")) +
                        QStringLiteral(". Wollen Sie dennoch eine nicht Autologe-Konserve ausgeben?"),
                    platform::vbYesNo);
                if (answer == platform::vbNo) return false;
            }
        }
        const QString pnr = trim(row.cell(QStringLiteral("PNR")));
        const QString auf = rtrim(row.cell(QStringLiteral("AUFNAHME")));
        const QString name = rtrim(row.cell(QStringLiteral("NAME")));
        const QString vorname = rtrim(row.cell(QStringLiteral("VORNAME")));
        const QString gdat = rtrim(row.cell(QStringLiteral("GDAT")));
        const QString bart = rtrim(row.cell(QStringLiteral("BART")));
        if (settings::integer("CHECK_EB_4_NAMENSGLEICHE_PATIENTEN") == 1 &&
            !Module8::Check4AuthologeKonservenWithName_Vorname(name, vorname, gdat, pnr, bart, QStringLiteral("KONSAUS")))
            return false;
        const int eb = settings::integer("LINDGAU_EIGENBLUT");
        if ((eb == 1 || eb == -1) &&
            service(lookupServices().EigenblutVorhanden4Patient, "EigenblutVorhanden4Patient")(pnr, db_) &&
            platform::MsgBox(QStringLiteral("Für den Patienten sind bereits Eigenblut - Konserven im Eigenblutmodul vorhanden !!!!\r\n"
                                            "wollen Sie wirklich Fremdblutkonserven ausgeben ?"),
                             platform::vbInformation + platform::vbYesNo, caption) == platform::vbNo)
            return false;
        // Every marked patient's ward, not the last one's alone: a unit for an external house
        // marked among others would otherwise go out without its delivery note.
        if (settings::integer("BEFUND_LINDGAU") == 1 && Module8::IsStationExtern(pnr, auf, db_)) {
            platform::MsgBox(QStringLiteral("Die Ausgabe für ") + name + QLatin1Char(' ') + vorname +
                                 QStringLiteral(" muss mittels Lieferscheinmodul erfolgen, da es eine Konservenausgabe nach extern ist!!"),
                             platform::vbInformation, caption);
            return false;
        }
    }
    return true;
}

void frmKonsAusgabe::dropIssue()
{
    mIssueRunning = 0;
    schliessen_->setEnabled(true);
    platform::DoEvents();
    fill_grid();
    Module2::ResetHourglass(this);
}

void frmKonsAusgabe::OptionButton1_Click(int index)
{
    mLocationKind.clear();
    if (index > 0) mLocationKind = OptionButton1_[index]->property("tag").toString();
}

void frmKonsAusgabe::Command1_Click()
{
    Proc p("[frmKonsAusgabe] Private Sub Command1_Click()");
    HeldPaints paints(this);
    // The booking runs now: the screen must not close under it.
    mIssueRunning = -1;
    p(1, [&] {
        Frm_Uebernehmer_->hide();
        Module2::SetHourglass(this);
    });
    p(2, [&] {
        const QString taker = trim(Text1_->text());
        if (!taker.isEmpty()) gIssueTakenOverBy = taker;
    });
    p(3, [&] { set_status_to_aus(mLocationKind); });
    p(4, [&] { refillAfterBooking(); });
    p(5, [&] {
        OptionButton1_[0]->setChecked(true);
        mLocationKind = OptionButton1_[0]->property("tag").toString();
    });
    mIssueRunning = 0;
    Frame4_->hide();
    Picture2_->hide();
    paints.paintNow();
}

void frmKonsAusgabe::set_status_to_aus(QString& ort)
{
    Proc p("[frmKonsAusgabe] Sub set_status_to_aus(ort As String)", {{"ort", ort}});
    QString lsnr;  // the run's delivery-note number, once drawn
    mUnitCount = 0;
    listOutdated_ = false;
    // Set once the run's last unit is booked: a run that stops early leaves the list to be read.
    listReadsAtBooking_ = -1;
    mUnitTable.assign(501, QStringList(9));
    const QList<Bookmark> marked = SSDBGrid1_->selectedBookmarks();
    for (const Bookmark b : marked) {
        if (p.left()) break;
        p(1, [&] {
            LStatus_->setText(QStringLiteral("Konserven in der Blutbank den Status auf >AUS< ändern!"));
            platform::DoEvents();
        });
        GridRow row;
        p(2, [&] { row = SSDBGrid1_->row(b); });
        if (p.left()) break;
        QStringList entry;
        for (const char* key : {"PNR", "AUFNAHME", "KNR", "BART", "NAME", "VORNAME", "GDAT", "GESCHLECHT"})
            entry << trim(row.cell(QString::fromLatin1(key)));
        entry << QString();
        bool seen = false;
        for (int i = 0; i < mUnitCount && !seen; ++i)
            seen = mUnitTable[i].at(2) == entry.at(2) && mUnitTable[i].at(3) == entry.at(3);
        if (seen) continue;
        const int at = mUnitCount++;
        if (at >= static_cast<int>(mUnitTable.size())) mUnitTable.resize(at + 1, QStringList(9));
        mUnitTable[at] = entry;
        bool stood = false;
        p(3, [&] {
            QString auf = entry.at(1);
            IssueWay way;
            way.notfall = settings::integer("KONSAUS_NOTFALL") == 1 && chk_notfallausgabe_->isChecked() ? -1 : 0;
            way.subdepot = settings::integer("AUSGABE_IN_SUBDEPOT") == 1 && !OptionButton1_[0]->isChecked();
            way.external = ort == QLatin1String("EXTERN") && issueHouseSettings();
            way.taker = trim(Text1_->text());
            if (bookUnit(entry, trim(row.cells.value(7)), ort, way, lsnr, auf)) {
                mUnitTable[at][1] = auf;
                stood = true;
            }
        });
        if (!stood) {
            // Refused or undone (an error answered "go on"): the unit was not issued, so it is no
            // entry of the run and nothing is frozen for it.
            mUnitTable[at] = QStringList(9);
            --mUnitCount;
        }
    }
    if (p.left()) return;
    listReadsAtBooking_ = listReads_;
    p(4, [&] {
        if (listOutdated_) {
            listOutdated_ = false;
            Timer1_Timer();
        }
        status_end();
    });
    p(5, [&] {
        if (settings::integer("PAT_S_FRIEREN") == 1) pat_frieren_status();
    });
}

bool frmKonsAusgabe::unitIssued(const QString& pnr, const QString& auf, const QString& knr, const QString& bart)
{
    const db::Recordset stock =
        db_.query(QStringLiteral("SELECT stat, pnr, aufnahme FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart});
    if (!stock.isEOF()) {
        const QString stat = trim(stock.text(QStringLiteral("stat")));
        return (stat == QLatin1String("AUS") || stat == QLatin1String("AUE") || stat == QLatin1String("WTG")) &&
               trim(stock.text(QStringLiteral("pnr"))) == pnr && trim(stock.text(QStringLiteral("aufnahme"))) == auf;
    }
    // An issue to an external house moves the unit into the history at once.
    return db_.scalar(QStringLiteral("SELECT 1 FROM ban1old WHERE knr = ? AND bart = ? AND stat = 'WTG' AND pnr = ? AND aufnahme = ?"),
                      {knr, bart, pnr, auf})
        .has_value();
}

bool frmKonsAusgabe::bookUnit(const QStringList& entry, const QString& extKurz, const QString& ort, const IssueWay& way,
                              QString& lsnr, QString& auf)
{
    QString pnr = entry.at(0), knr = entry.at(2), bart = entry.at(3);
    const short notfall = way.notfall;
    const bool subdepot = way.subdepot;
    const bool external = way.external;
    const QString& taker = way.taker;
    const QString lsnrBefore = lsnr;
    const QString aufBefore = auf;
    QString station;
    bool singleNote = false;
    IssueDeferredNotes notes;
    const auto notReady = [&] {
        listOutdated_ = true;
        return HemoraError(err::InternalError, QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart +
                                                   QStringLiteral(" ist für den Patienten ") + pnr +
                                                   QStringLiteral(" nicht zur Ausgabe bereit und wurde nicht ausgegeben."));
    };
    // An undone booking hands back the delivery note and admission it came with.
    bool stored = false;
    const auto restore = qScopeGuard([&] {
        if (stored) return;
        lsnr = lsnrBefore;
        auf = aufBefore;
    });
    QString refusal;  // the gate's refusal, shown once the unit of work ended
    std::optional<db::Recordset> master;
    db_.transaction([&] {
        master.reset();
        lsnr = lsnrBefore;
        auf = aufBefore;
        notes.clear();
        singleNote = false;
        refusal.clear();
        const Proc::Outcome o = Proc::outcomeOf([&] {
            // Only a unit still prepared for this patient, unexpired, of a group her stored group
            // allows and with a crossmatch still valid goes out; the gate holds the stock row's
            // lock until the booking ends, so two workstations issuing one unit cannot both pass.
            const QString admission = trim(auf);
            const unitgate::Decision gate = unitgate::decide(db_, {knr, bart, pnr, admission, unitgate::Road::Issue});
            if (!gate) {
                // Taken meanwhile on another workstation: said as the refusal it is, the list read anew.
                if (gate.cause == unitgate::Cause::Status) listOutdated_ = true;
                refusal = gate.text;
                return;
            }
            // A unit ready without its movement row (the workstation that assigned it stopped before
            // the assignment's completion) gets the row the closing sweep would give it: the issue
            // is marked on that row, and a unit issued without it would be booked nowhere. What the
            // gate read under the stock row's lock in this unit is not read again.
            if (!admission.isEmpty() && !gate.seen.movement.value_or(false)) writeMissingMovement(pnr, admission, knr, bart, gate.seen.krTest);
            // The transition's list and ready checks are this locked read (an admission still to be
            // found is looked up by the transition, which then reads for itself).
            const bool listed = db_.scalar(QStringLiteral("SELECT 1 FROM blutaust WHERE KNR = ? AND Bart = ? AND Pnr = ? AND aufnahme = ?"),
                                           {knr, bart, pnr, admission})
                                    .has_value();
            Module9::LockedIssueUnit locked{listed, gate.seen.status.value_or(QString())};
            Module9::statusänderung(pnr, auf, knr, bart, notfall, db_, admission.isEmpty() ? nullptr : &locked, &*gate.permit);
            auf = trim(auf);
            // The transition issues only a unit still ready for this patient; anything else
            // must not be handed over.
            if (!unitIssued(pnr, auf, knr, bart)) throw notReady();
            if (subdepot) {
                Module5::write_to_subdepot(pnr, auf, knr, bart, entry.at(4), entry.at(5), entry.at(6), entry.at(7), ort,
                                           taker, db_);
            } else if (external) {
                Module5::write_to_subdepot(pnr, auf, knr, bart, entry.at(4), entry.at(5), entry.at(6), entry.at(7), ort,
                                           taker, db_);
                const QString person = trim(Txt_Kontaktperson_->text()), means = trim(Txt_Transportmittel_->text()),
                              transportNr = trim(Txt_TransportNr_->text()), logger = trim(Txt_TT_Nr_->text());
                if (lsnr.isEmpty())
                    Write_spec_for_hemora::write_to_Lieferschein_neu(lsnr, knr, bart, person, means, transportNr, pnr, auf,
                                                                     logger, db_);
                else
                    Write_spec_for_hemora::write_to_Lieferschein(lsnr, knr, bart, person, means, transportNr, pnr, auf,
                                                                 logger, db_);
                if (settings::integer("LS_EINZEL_DRUCK") == 1) {
                    const db::Recordset ward = db_.query(
                        QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, auf});
                    station = ward.isEOF() ? QString("") : trim(ward.text(QStringLiteral("stat")));
                    singleNote = true;
                }
            }
            if (settings::integer("MEHRFACHKREUZEN") == 1) Module9::releaseOtherPatients(knr, bart, pnr, auf, db_);
            Module2::DBExecute(QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ?"), db_, {knr, bart});
            // The notes print the patient as the booking read the master, after its locks.
            if (settings::integer("KONS_BEGL_BEI_AUSGABE") == 1 && pnr == trim(pnr)) master = readPatientMasterRow(pnr, db_);
        });
        if (o != Proc::Completed)
            throw HemoraError(err::InternalError, QStringLiteral("Die Ausgabe der Konserve ") + knr + QLatin1Char(' ') + bart +
                                                       QStringLiteral(" wurde zurückgenommen: ein Teilschritt ist fehlgeschlagen."));
    });
    if (!refusal.isEmpty()) {
        platform::MsgBox(refusal, platform::vbCritical, QString::fromUtf8(kCaption));
        return false;
    }
    stored = true;
    menus::say(QStringLiteral("Konserve ") + trim(knr) + QLatin1Char(' ') + trim(bart) + QStringLiteral(" ausgegeben an Patient ") +
               trim(pnr) + (auf.isEmpty() ? QString() : QStringLiteral(", Aufnahme ") + auf));
    // Stored: now the documents.
    {
        std::optional<HeldPatientRow> held;
        if (master) held.emplace(pnr, *master);
        notes.print();
    }
    if (singleNote)
        issueDocuments().LS_EINZEL_DRUCK_START(QStringLiteral("AUSGABE"), knr, bart, pnr, auf, station, extKurz, db_);
    return true;
}
