// Recording an administration ("&Weiter"): the record, the unit's status, the ward change, the
// statistics, the alarm dates of the admission's other units and the services.
#include "units/frmKonsVerabreicht.h"

#include "controls/ListView.h"
#include "core/PeerFolders.h"
#include "core/MainMenu.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module10_files.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/Module5.h"
#include "data/UnitExpiry.h"
#include "data/UnitGate.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"
#include "units/Mod_Write_and_Check_Leistung.h"
#include "units/TransfusionMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// The service of a unit destroyed on the ward, by billing type; "" for any other type.
QString verabDestroyedService(const QString& billingType)
{
    // The match is exact and case-sensitive, so the caller trims the type first. For example "BT"
    // gives "ERY/V", while "bt" gives the empty text and leads to a log line instead of a booking.
    static const QList<QPair<QString, QString>> table = {{QStringLiteral("OKT"), QStringLiteral("OKT/V")},
                                                         {QStringLiteral("BT"), QStringLiteral("ERY/V")},
                                                         {QStringLiteral("THT"), QStringLiteral("THT/V")},
                                                         {QStringLiteral("EBT"), QStringLiteral("EBT/V")},
                                                         {QStringLiteral("EPG"), QStringLiteral("EPG/V")}};
    for (const auto& [type, code] : table)
        if (type == billingType) return code;
    return QString();
}

// Turns a database NULL into an empty text, so the callers can trim and compare without a null
// test of their own.
QString verabText(const db::Recordset& rs, const char* column)
{
    return rs.isNull(QString::fromLatin1(column)) ? QString("") : rs.text(QString::fromLatin1(column));
}

}  // namespace

// Runs in phases whose order matters: read the page, refuse what is incomplete, ask about expiry,
// write the record in one transaction, and only then do the follow-up work. The step numbers are
// labels and not the running order; step 6, for example, runs after step 14. A refusal by the gate
// gives the page back as it was, while the normal way out closes it in step 27.
void frmKonsVerabreicht::Command1_Click()
{
    Proc p("[frmKonsVerabreicht] Private Sub Command1_Click()");
    const auto setting = [](const char* key) { return settings::integer(QString::fromLatin1(key)); };

    // 2: the start and end time.
    QString startTime(""), endTime("");
    p(2, [&] {
        // VERABREICHT_TIME wins when both settings are on. With neither on, both times stay empty;
        // the text variant supplies a start time but no end time.
        if (setting("VERABREICHT_TIME") == 1) {
            // Pads both parts to two digits, so 7 and 5 become "07:05". Fields left empty were
            // held as 0 and give "00:00".
            const auto hhmm = [](int h, int m) {
                return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
            };
            startTime = hhmm(mStartStd_, mStartMin_);
            endTime = hhmm(mEndeStd_, mEndeMin_);
        } else if (setting("VERAB_TIME_AS_TEXT") == 1) {
            // Brings a short entry to five characters by filling on the left: "9:30" becomes "
            // 9:30". The bookings trim it again.
            startTime = (QString(5, QLatin1Char(' ')) + trim(Text10_->text())).right(5).toUpper();
        }
    });
    // 3, 4: the page.
    QString arzt, adminDate, knr, bart, aufnahme, pnr, sortDate;
    bool arztMissing = false;
    p(3, [&] {
        arzt = trim(Text4_->text());
        adminDate = trim(Text2_->text());
        knr = trim(Label3_->text());
        bart = trim(Label4_->text());
        aufnahme = trim(Label6_->text());
        pnr = trim(Label2_->text());
        // Cut by position from dd.mm.yyyy: "05.03.2024" becomes "2024.03.05". An empty date would
        // leave just the dots, but step 8 refuses it before the value is used.
        sortDate = adminDate.right(4) + QLatin1Char('.') + adminDate.mid(3, 2) + QLatin1Char('.') + adminDate.left(2);
    });
    // A missing doctor counts only where the site demands one; otherwise the record goes through
    // with an empty entry.
    p(4, [&] { arztMissing = arzt.isEmpty() && setting("VERABR_ARZTCHECK") == 1; });
    // 5: the unit's stock row.
    QString lieferschein(""), ablDatum(""), instnr(""), unitBgr("");
    p(5, [&] {
        const db::Recordset rs = mDb_.query(QStringLiteral("SELECT LIEFERSCHEIN_NR, ABLDATUM, instnr, BGR FROM blutban1 WHERE pnr = ? "
                                                           "AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1"),
                                            {pnr, aufnahme, knr, bart});
        // No active row leaves the four values empty and does not stop the recording here. Whether
        // the unit may be recorded is decided later by the gate inside the transaction.
        if (rs.isEOF()) return;
        lieferschein = trim(verabText(rs, "LIEFERSCHEIN_NR"));
        ablDatum = rtrim(verabText(rs, "ABLDATUM"));
        instnr = rtrim(verabText(rs, "instnr"));
        unitBgr = rtrim(verabText(rs, "BGR"));
    });
    // 7: the statistics blood-group key.
    QString statKey;
    p(7, [&] {
        // For type OCT the third character is replaced by a blank, for other types it is kept: a
        // stored "AB-" gives "AB " for OCT and "AB-" otherwise.
        statKey = bart == QLatin1String("OCT") ? mBgrKons_.left(2) + QLatin1Char(' ') : mBgrKons_.left(3);
        // With no blood group known, the first three characters of the unit type serve as the key,
        // so the count is not filed under a blank one.
        if (trim(statKey).isEmpty()) statKey = bart.left(3);
    });
    // 8: the check.
    bool refused = false;
    p(8, [&] {
        // Where the site asks for the bedside tests, a transfusion waits for the person's tick; a
        // destroyed unit or one of unknown whereabouts had none.
        const bool transfused = !Check2_->isChecked() && !Check4_->isChecked();
        // True also when the test does not apply. With BEDSIDE_KONSERVE at 1 and Check3_ unticked,
        // a transfusion is refused, yet the same page with Check2_ ticked passes.
        const bool unitTest = !transfused || setting("BEDSIDE_KONSERVE") != 1 || Check3_->isChecked();
        const bool patientTest = !transfused || setting("BEDSIDE_PATIENT") != 1 || ChkPatient_->isChecked();
        // The return ends this step only, so the verdict has to leave through the refused flag.
        if (!adminDate.isEmpty() && mDatumOk_ == 1 && !arztMissing && unitTest && patientTest) return;
        refused = true;
        // One message is shown even if several things are missing: doctor first, then the unit's
        // test, then the patient's test, and the date last.
        platform::MsgBox(arztMissing   ? QStringLiteral("Die Eintragung verabreichender Arzt fehlt!")
                         : !unitTest    ? QStringLiteral("Der Bedside-Test der Konserve ist nicht bestätigt!")
                         : !patientTest ? QStringLiteral("Der Bedside-Test des Patienten ist nicht bestätigt!")
                                        : QStringLiteral("Datumseintrag fehlt oder falsch!"));
    });
    // Nothing has been written and no button disabled up to this point, so leaving here needs no
    // clean-up.
    if (refused || p.left()) return;

    const bool destroyed = Check2_->isChecked();
    const bool unknown = Check4_->isChecked();
    const bool transfused = !destroyed && !unknown;
    // A unit given after its expiry is recorded only as the person confirms it, before anything is
    // written.
    const QDate administered = QDate::fromString(adminDate, QStringLiteral("dd.MM.yyyy"));
    // The question comes last in the chain, so it appears only for a transfusion whose date can be
    // read and lies after expiry. The second button, No, is the default: pressing Enter alone does
    // not record the unit.
    if (transfused && administered.isValid() && unitExpired(mAbldat_, administered) &&
        platform::MsgBox(QStringLiteral("Das Verabreichungsdatum ") + adminDate + QStringLiteral(" liegt nach dem Ablaufdatum ") +
                             unitExpiryShown(mAbldat_) + QStringLiteral(" der Konserve ") + trim(knr) + QLatin1Char(' ') + trim(bart) +
                             QStringLiteral(". Trotzdem eintragen?"),
                         platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2) != platform::vbYes)
        return;
    // Destroyed is tested before unknown here and again for the gate's outcome below; both must
    // keep the same precedence, or the gate would judge a different case from the one written.
    const QString status = destroyed ? QStringLiteral("VRN") : unknown ? QStringLiteral("UBK") : QStringLiteral("VER");
    // What the messages after the administration receive.
    transfusion::Administration adm;
    adm.pnr = pnr;
    adm.aufnahme = aufnahme;
    adm.knr = knr;
    adm.bart = bart;
    adm.adminDate = adminDate;
    adm.arzt = arzt;
    adm.destroyed = destroyed;
    adm.status = status;
    adm.lieferschein = lieferschein;
    adm.ablDatum = ablDatum;
    adm.instnr = instnr;
    adm.unitBgr = unitBgr;
    adm.statKey = statKey;
    adm.ediTime = QStringLiteral("00/00");
    // isHidden asks for the field's own state; isVisible would also be false under a hidden frame.
    // A hidden or empty hour keeps "00/00", whatever the minute field holds.
    if (!Text6_->isHidden() && !trim(Text6_->text()).isEmpty()) {
        const QString minute = trim(Text7_->text());
        // Pads by taking the last two characters: hour "7" gives "007" and then "07", so 7 and 5
        // become "07/05". An empty minute counts as "00".
        adm.ediTime = (QStringLiteral("00") + trim(Text6_->text())).right(2) + QLatin1Char('/') +
                      (minute.isEmpty() ? QStringLiteral("00") : (QStringLiteral("00") + minute).right(2));
    }
    // Binds the patient, admission, date and delivery note that all service bookings here share,
    // so each call names just the code, count, time and unit flag. The count may be negative, as
    // step 23 uses it.
    const auto book = [&](const QString& code, long count, const QString& time, short konserve) {
        Mod_Write_and_Check_Leistung::Write_Leistung(pnr, aufnahme, code, count, sortDate, time, lieferschein, konserve, mDb_);
    };

    p(9, [&] {
        // Later steps call DoEvents, which lets waiting clicks through. With the buttons disabled,
        // a second click cannot start another recording or close the page midway; steps 27 and 28
        // enable them again.
        Command1_->setEnabled(false);
        Command2_->setEnabled(false);
        Command4_->setEnabled(false);
        Module2::SetHourglass(this);
    });
    QString indikation, patName, gebdat, monthKey;
    p(10, [&] {
        indikation = trim(Text5_->text());
        patName = trim(Label7_->text());
        gebdat = trim(mGebdat_);
        // Year and month for the statistics, two digits each: "05.03.2024" gives "2403".
        monthKey = Text2_->text().right(2) + Text2_->text().mid(3, 2);
    });
    // From here on Label5_ serves as the progress line, so the frame holding it replaces the entry
    // frame. Step 28 turns this round after a refusal.
    p(12, [&] {
        Frame1_->show();
        Frame3_->hide();
        Label5_->setText(QStringLiteral("Verabreichte Konserven eintragen"));
        Label5_->show();
    });
    short komplika = 0, stVerni = 0, notfall = 0;
    QString serviceCode(""), bstPat, bstKons, remark("");
    p(13, [&] {
        // The flags use -1 for yes and 0 for no, the VB form of a Boolean.
        komplika = Check1_->isChecked() ? -1 : 0;
        stVerni = destroyed ? -1 : 0;
        const int row = List_OEBIG_->selectedRow();
        // The row is tested first because without a selection there is no text to read. The code
        // is the part of the line before the first tab: "X1", tab, "Name" gives "X1".
        if (row >= 0 && setting("OEBIG") == 1 && !List_OEBIG_->itemText(row).isEmpty())
            serviceCode = trim(List_OEBIG_->itemText(row).section(QLatin1Char('\t'), 0, 0));
        // Bedside tests belong to a transfusion only: nobody made one on a bag that was not given.
        bstPat = transfused && ChkPatient_->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
        bstKons = transfused && Check3_->isChecked() ? QStringLiteral("-1") : QStringLiteral("0");
        notfall = setting("KONSVERAB_NOTFALL") == 1 && chkNotfallverab_->isChecked() ? -1 : 0;
    });
    // 14, 15, 18: the record, its remark and the unit's status stand or fall together.
    bool recorded = false, notIssued = false;
    QString refusal;
    p(14, [&] {
        mDb_.transaction([&] {
            // Reset inside the body, so that a refusal from an earlier run could not outlive a
            // later one that passes.
            notIssued = false;
            refusal.clear();
            const Proc::Outcome o = Proc::outcomeOf([&] {
                // The page may be older than a take-back or another workstation's record: only a unit
                // still issued to this admission is recorded, and the lock keeps it so until the end.
                // A unit her stored group forbids is recorded as transfused only with its
                // complication: a real incompatible transfusion stays on record. A destroyed or
                // missing unit is recorded as what happened, whatever its group.
                unitgate::Ask ask{knr, bart, pnr, aufnahme, unitgate::Road::Recording, administered};
                ask.outcome = destroyed ? unitgate::Outcome::Destroyed : unknown ? unitgate::Outcome::Unknown : unitgate::Outcome::Administered;
                ask.complicationRecorded = transfused && komplika == -1;
                // Decided inside the transaction and before the first write, so a refusal has
                // nothing to undo.
                const unitgate::Decision gate = unitgate::decide(mDb_, ask);
                if (!gate) {
                    // Remembers whether the unit's status was the reason, because step 28 then
                    // shows its own text with unit, patient and admission and not the gate's.
                    notIssued = gate.cause == unitgate::Cause::Status;
                    refusal = gate.text;
                    // Leaves the inner body normally. The outcome is still Completed, so nothing
                    // is thrown, and the refusal text alone tells the code below that no record
                    // was made.
                    return;
                }
                Module5::write_to_verabreicht(knr, bart, aufnahme, pnr, adminDate, startTime, endTime, indikation, arzt, komplika,
                                              stVerni, mAbldat_, serviceCode, bstPat, bstKons, txtBSTCHB_->text(),
                                              txtmlverni_->text(), txtvernibegr_->text(), cmbTransport_->currentText(), notfall,
                                              mDb_);
                // A remark of blanks alone writes no row and leaves remark empty for the later
                // report. A real one is stored as typed, without trimming.
                if (!trim(Text3_->toPlainText()).isEmpty()) {
                    Label5_->setText(QStringLiteral("Verabreichte Konserven Anmerkungen eintragen"));
                    remark = Text3_->toPlainText();
                    Module5::write_to_verabreicht_anm(knr, bart, aufnahme, pnr, remark, mDb_);
                }
                Label5_->setText(QStringLiteral("Status der Konserve in der Blutbank auf >VER< ändern"));
                // The permit exists because the gate agreed; it may be dereferenced only behind
                // the refusal test above.
                DB_UPDATE::Update_Blutban1_STAT_BY_KNR_BART(status, knr, bart, mDb_, &*gate.permit);
                // A bag kept RES for her after the incompatible follow-up of its emergency release
                // leaves its assignment with its record, as the rebuild settles an issued unit's.
                if (gate.permit->emergencyIncompatible()) Module8::deleteAssignments(mDb_, trim(bart), trim(knr), trim(pnr), trim(aufnahme));
                Module5::wannaus_bei_Konserven(knr, bart, mDb_);
                // Every message after the record is due with it: a crash or "leave" before one went
                // leaves it for the screen's next opening.
                adm.komplika = komplika == -1;
                adm.remark = remark;
                // Complication and remark must be in adm before this call, as it is handed over
                // here. Patient data and ward are not read yet at this point.
                transfusion::markDue(mDb_, adm);
                // Her other units' crossmatch alarm is only ever brought forward, with the record.
                if (mDb_.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 "
                                               "AND stat IN ('AUS', 'BER', 'BEE')"),
                                {pnr, aufnahme})) {
                    // Counted from today and not from the date of administration: a setting of 3
                    // gives the day three days from now, even if the transfusion is entered late.
                    const QDate alarm = clock::today().addDays(setting("KT_ALARM_NACH_TRANSFU"));
                    unitgate::bringAlarmsForward(mDb_, pnr, aufnahme, alarm);
                }
            });
            // A step that failed or was left must not end the transaction normally with part of
            // the writes done. Throwing turns it into a failure of the whole.
            if (o != Proc::Completed)
                throw HemoraError(err::InternalError,
                                  QStringLiteral("Verabreichung nicht eingetragen: ein Teilschritt ist fehlgeschlagen"));
        });
        // Reached only if the transaction did not throw, so recorded stays false after any
        // failure, and the follow-up work below is skipped.
        recorded = refusal.isEmpty();
    });
    if (p.left()) return;
    if (!refusal.isEmpty()) {
        // Nothing was written: the page stays as the user filled it.
        p(28, [&] {
            // Undoes steps 9 and 12 by hand: frames, buttons and hourglass go back before the
            // message appears, so the user returns to a page that can be used again.
            Frame1_->hide();
            Frame3_->show();
            Command1_->setEnabled(true);
            Command2_->setEnabled(true);
            Command4_->setEnabled(true);
            Module2::ResetHourglass(this);
            platform::MsgBox(notIssued ? QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + bart +
                                             QStringLiteral(" ist nicht mehr an den Patienten ") + pnr + QStringLiteral(" (Aufnahme ") +
                                             aufnahme + QStringLiteral(") ausgegeben und wurde nicht als verabreicht eingetragen.")
                                       : refusal);
        });
        return;
    }
    if (recorded)
        menus::say(QStringLiteral("Konserve ") + trim(knr) + QLatin1Char(' ') + trim(bart) +
                   (destroyed ? QStringLiteral(" als vernichtet eingetragen, Patient ") : QStringLiteral(" als verabreicht eingetragen, Patient ")) +
                   trim(pnr) + QStringLiteral(", Aufnahme ") + trim(aufnahme));
    if (recorded) {
        // 6: the bedside services, booked once the record stands.
        p(6, [&] {
            if (!transfused) return;
            // The count is the number of ticks. With both ticked and BS_RH at 1, BS/AB0 and BS/RH
            // are each booked with 2; with one tick, each with 1. A count of 0 books nothing.
            const int bedside = (ChkPatient_->isChecked() ? 1 : 0) + (Check3_->isChecked() ? 1 : 0);
            const int bedsideRh = setting("BS_RH") == 1 ? bedside : 0;
            if (bedside > 0) book(QStringLiteral("BS/AB0"), bedside, trim(startTime), 0);
            if (bedsideRh > 0) book(QStringLiteral("BS/RH"), bedsideRh, trim(startTime), 0);
        });
        // 11: the supplier's message, for a record that stands.
        const bool patientRead = Proc::outcomeOf([&] {
        p(11, [&] {
            if (destroyed) return;
            const db::Recordset rs = mDb_.query(QStringLiteral("SELECT BGR, name FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
            if (rs.isEOF()) return;
            adm.patientFound = true;
            adm.patBgr = verabText(rs, "BGR");
            adm.surname = verabText(rs, "name");
        });
        }) == Proc::Completed;
        sendMessage(p, patientRead, 11, transfusion::Message::Supplier, adm);
        // 17: the ward change once the record stands, then 16: the complications report.
        p(17, [&] {
            // An empty choice means no ward change. Step 20 reads the ward for the statistics
            // after this, so the change has to be entered first.
            const QString ward = trim(Combo2_->currentText());
            if (ward.isEmpty()) return;
            Label5_->setText(QStringLiteral("Stationswechsel eintragen"));
            mod_hemorauh::StationsWechsel(pnr, aufnahme, adminDate, sortDate, ward);
        });
        p(16, [&] {
            // Prints for a complication on a unit that was not destroyed. The hook is tested last
            // and before its use, since it may not be set.
            if (setting("KOMPLIKA_DRUCK") != 1 || komplika != -1 || destroyed || !transfusionHooks().komplika_druck) return;
            transfusionHooks().komplika_druck({knr, bart, aufnahme, pnr, adminDate, gebdat, endTime, indikation, arzt,
                                               QString::number(komplika), QString::number(stVerni), mAbldat_, remark, patName},
                                              mDb_);
        });
        p(19, [&] {
            if (setting("AUSGABE_IN_SUBDEPOT") != 1) return;
            if (!mDb_.scalar(QStringLiteral("SELECT 1 FROM kons_subdepot WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart}))
                return;
            // The row is switched to inactive and not deleted, so the unit's stay in the sub-depot
            // remains on file.
            Module2::DBExecute(QStringLiteral("UPDATE kons_subdepot SET aktiv = 0 WHERE knr = ? AND bart = ? AND aktiv = -1"), mDb_,
                               {knr, bart});
        });
        QString station("");
        const bool stationRead = Proc::outcomeOf([&] {
        p(20, [&] {
            Label5_->setText(QStringLiteral("Station lesen"));
            platform::DoEvents();
            Module10::read_station(pnr, aufnahme, station, mDb_);
        });
        }) == Proc::Completed;
        // The supplier's message needed just the patient; the messages from here on also carry the
        // ward, so they are told whether both reads went through.
        const bool readsWhole = patientRead && stationRead;
        adm.station = station;
        p(21, [&] {
            Label5_->setText(QStringLiteral("Anzahl der verabreichten Konserven erhöhen"));
            Label5_->setText(QStringLiteral("Statistikdatei aktualisieren"));
            platform::DoEvents();
            // Destroyed units are counted under VERNI and the rest under VERAB, by month, prefixed
            // type, group key and ward. The ward is empty if step 20 found none.
            Module5::write_to_verab_verni(destroyed ? QStringLiteral("VERNI") : QStringLiteral("VERAB"), monthKey,
                                          mProduktPrefix_ + bart, statKey, station, mDb_);
        });
        p(22, [&] {
            Label5_->setText(QStringLiteral("Durchsuche Blutbank nach Konserven mit dem Status 'AUS' und 'BER' oder 'BEE'"));
            platform::DoEvents();
        });
        p(23, [&] {
            const auto serviceLog = [](const QString& line) {
                appendAnsi(Mod_Write_and_Check_Leistung::serviceLogPath(), line + QStringLiteral("\r\n"));
            };
            // The two globals pass unit number and date to the booking code without parameters.
            // They are set just around the body and emptied afterwards, so that a booking outside
            // it does not pick up this unit.
            const auto withUnit = [&](const std::function<void()>& body) {
                gBillingUnitNr = knr;
                gBillingAdminDate = adminDate;
                body();
                gBillingUnitNr.clear();
                gBillingAdminDate.clear();
            };
            // Emptied at the start too, because some of the bookings below run outside withUnit
            // and must not see values from earlier work.
            gBillingUnitNr.clear();
            gBillingAdminDate.clear();
            const short sap = setting("SAP_KONS_MELDUNG_LEISTUNG");
            const short all = setting("LEIST_KONS_ALL");
            if (sap == 1) {
                withUnit([&] {
                    // With LEIST_KONS_ALL at 2, a booking of -1 goes ahead of the +1 for the same
                    // type; with other values the +1 stands alone.
                    if (all == 2) book(bart, -1, QStringLiteral("09:00"), 1);
                    book(bart, 1, QStringLiteral("09:00"), 1);
                });
            } else if (setting("GET_FROM_DUKO") == 1 || sap == 2) {
                QString type;
                Module7::GET_BARTTYP_F_BLUTART(type, bart, mDb_);
                type = trim(type);
                // Three cases for this branch. With LEIST_KONS_ALL at 0, a destroyed unit books
                // its own service ("BT" gives "ERY/V") and another unit books its type once. From
                // 1 upwards the billing type no longer matters. An empty type at 0 books nothing.
                if (destroyed && !type.isEmpty() && all == 0) {
                    serviceLog(QStringLiteral("Nach Check2.Value = 1 = VERNICHTET"));
                    const QString code = verabDestroyedService(type);
                    if (!code.isEmpty()) book(code, 1, QStringLiteral("09:00"), 1);
                    else serviceLog(type + QStringLiteral(" Verrechnungstyp nicht gefunden!"));
                } else if (!type.isEmpty() && all == 0) {
                    book(bart, 1, trim(startTime), 1);
                } else if (all >= 1) {
                    // The sign and size of the count carry the case here: -1 for a unit that was
                    // not destroyed, -2 for a destroyed one, with unit number and date in the
                    // globals.
                    withUnit([&] { book(bart, destroyed ? -2 : -1, trim(startTime), 1); });
                }
            }
        });
        // The findings file at the end of service branch B only.
        sendMessage(p, readsWhole, 23, transfusion::Message::FindingsFile, adm);
        p(24, [&] {
            if (setting("PCS_ANFORDERUNG") != 1) return;
            // Booked in addition to step 23 and without a time of day. An empty type is skipped,
            // as it would be the service code.
            if (!bart.isEmpty()) book(bart, 1, QString(""), 1);
        });
        sendMessage(p, readsWhole, 24, transfusion::Message::Pcs, adm);
        p(25, [&] {
            mGebucht_ = 1;
            // The list is filled again only in list mode, after the record stands, so that it is
            // built from the changed data.
            if (listMode_) ssdbgrid1_fill(QStringLiteral(" "), QStringLiteral("pnr, aufnahme, bgr, bart"), mDb_);
        });
        p(26, [&] { Frame1_->hide(); });
        // Sent in this order, and last of all, when patient, ward and remark are complete in adm.
        for (const transfusion::Message m : {transfusion::Message::SapUnitFinding, transfusion::Message::SapGoodsMovement,
                                             transfusion::Message::Archive, transfusion::Message::Edi})
            sendMessage(p, readsWhole, 26, m, adm);
    }
    // A record that did not stand books nothing further: the unit stays in the list.
    p(27, [&] {
        // Runs after a success as well as after a record that failed without a refusal, so both
        // close the page by the same road as the user's own button. The buttons are enabled
        // afterwards, which ends the lock from step 9.
        Command4_Click();
        Command1_->setEnabled(true);
        Command2_->setEnabled(true);
        Command4_->setEnabled(true);
        // The setting is read as text and converted; an empty or non-numeric value becomes 0 and
        // leaves the button as it is.
        if (trim(settings::text(QStringLiteral("LISTE_AUSGEGEBENE_KONSERVEN"))).toInt() == 1) {
            Command3_->show();
            Command3_->setEnabled(true);
        }
        Module2::ResetHourglass(this);
    });
}
