/*
 * Plays hospital and admission events against the real screens, gateways and work list, and checks
 * in the database and in the shown prompts that a hospital number or case never ends up with the
 * wrong patient. Some events plant a conflict themselves, while the case and race events build the
 * same number from tag and i, so that separate workstations meet on it after a random wait. An
 * accepted outcome is reported with ack or by returning, another one goes to fail, and the code
 * after fail relies on it not returning. Screens are reached through the registry, so several
 * events empty, cancel or close what they used before the next one begins.
 */
#include "PersonEvents.h"

#include "Workstation.h"
#include "core/ScreenRegistry.h"
#include "data/IAdmissionScreen.h"
#include "core/Settings.h"
#include "patients/frmPateinneux1.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_admission.h"
#include "patients/frmPatListnew.h"
#include "platform/Platform.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "core/TableLock.h"
#include "data/PersonMatch.h"
#include "hospital/CDBInPat.h"
#include "core/VbStrings.h"
#include "serology/Module10.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QThread>
#include <QPushButton>
#include <QTest>

#include <QMap>
#include <algorithm>

namespace hemora::reliability {

using S = IAdmissionScreen;

// Leaves the admission screen filled with a new patient but not committed, so that a caller can
// add the hospital number and case and let something happen before the commit. The reference is to
// the screen the registry handed out, which the caller does not own.
IAdmissionScreen& newPatientEntered(const QString& name)
{
    auto* s = dynamic_cast<S*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    s->setFieldText(S::Field::Tname, name);
    // The interface type is crossed over to the widget side first, as the click handler belongs to
    // the concrete form and not to the interface. The family name is set before the click and the
    // other fields after it.
    static_cast<frmPateinneux1*>(dynamic_cast<QWidget*>(s))->CNeuaufnahme_Click();
    s->setFieldText(S::Field::vorname, QStringLiteral("EVA"));
    s->setFieldText(S::Field::TGebdat, QStringLiteral("07.03.1961"));
    s->setBoxState(S::Box::OptionGeschlecht_1, 1);
    if (!s->chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"))) fail(QStringLiteral("no ward STAT1"));
    s->setBoxState(S::Box::ChBgrBest, 1);
    return *s;
}

// The conflict is written between filling the form and committing it, so the commit has to look at
// the database again and not rely on what was true when the form was filled. Event 0 gives the
// number to another master row, any other value moves the case to another number. With tag "7" the
// number is "KL7", the case "KC7", and the move goes to "KM7".
void refusedHospitalAdmission(db::Database& other, const QString& name, const QString& tag, int event)
{
    const QString lic = QStringLiteral("KL") + tag, caseNo = QStringLiteral("KC") + tag;
    asSiteSetUp(other, [&] {
        other.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv, wannein) VALUES (?, ?, ?, -1, ?)"),
                      {QStringLiteral("A") + tag, caseNo, lic, QStringLiteral("2024.01.0100:00:00")});
    });
    S* s = &newPatientEntered(name);
    s->setCaption(S::Caption::LKisNr1, lic);
    s->setCaption(S::Caption::tkisnr3, caseNo);
    // Read before the commit, because the check for leftover rows needs the patient number after
    // the refusal.
    const QString pnr = s->caption(S::Caption::LPnr).trimmed();
    if (event == 0)
        asSiteSetUp(other, [&] {
            other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, dvnr1, aktiv) VALUES (?, ?, 'ANDERER', 'EVA', ?, -1)"),
                          {QStringLiteral("X") + tag, QStringLiteral("X") + tag, lic});
        });
    else
        // The feed moves the case as it does (an ADT move): its older rows retired, the new one active.
        asSiteSetUp(other, [&] { other.transaction([&] {
            other.execute(QStringLiteral("UPDATE InPat SET Aktiv = 0 WHERE MAC = ?"), {caseNo});
            other.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv, wannein) VALUES (?, ?, ?, -1, ?)"),
                          {QStringLiteral("B") + tag, caseNo, QStringLiteral("KM") + tag, QStringLiteral("2024.01.0200:00:00")});
        }); });
    // Only Stored is wrong here; how the commit refuses is left open.
    if (s->commit() == S::CommitOutcome::Stored)
        fail(QStringLiteral("admitted under another hospital patient's number or case: ") + pnr + QLatin1Char(' ') + caseNo);
    if (other.scalar(QStringLiteral("SELECT COUNT(*) FROM patdat WHERE pnr = ?"), {pnr}).value_or(0).toInt() != 0)
        fail(QStringLiteral("a refused admission left rows: ") + pnr);
    // In event 0 the planted patient rightfully carries the number, so one active row is allowed.
    // After a case move nobody may carry it, so the limit is 0.
    if (other.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE dvnr1 = ? AND aktiv = -1"), {lic}).value_or(0).toInt() > (event == 0 ? 1 : 0))
        fail(QStringLiteral("a second row carries ") + lic);
    // Number and case are emptied here instead of leaving that to cancel, so that the next use of
    // the screen does not start with them.
    s->setCaption(S::Caption::LKisNr1, QString());
    s->setCaption(S::Caption::tkisnr3, QString());
    s->cancel();
}

// Stores a case through the program's own gateway, not by plain SQL, so that whatever Insert does
// with older rows of the case happens here too. The gateway reports trouble through its error
// number, which is why that is checked after the call.
void delivered(db::Database& db, const QString& mac, const QString& lic)
{
    CInPat r;
    r.MAC = mac;
    r.LIC = lic;
    r.Name = QStringLiteral("FALL");
    CDBInPat gw;
    gw.Insert(r, db);
    if (gw.ErrorNumber() != 0) fail(QStringLiteral("the feed did not store ") + mac + QStringLiteral(": ") + gw.ErrorText());
}

namespace {

// Shared by caseFeed and caseAdmit, which must arrive at the same number without talking to each
// other: tag "3" and i 12 give "KF3_12".
QString feedLic(const QString& tag, int i) { return QStringLiteral("KF%1_%2").arg(tag).arg(i); }

}  // namespace

// The counterpart of caseAdmit: it delivers a second case, such as "KF3B_12", for the number under
// which caseAdmit delivers "KF3A_12". The wait of 0 to 79 ms varies which of the two comes first.
void caseFeed(db::Database& db, const QString& tag, int i)
{
    const QString lic = feedLic(tag, i);
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    delivered(db, QStringLiteral("KF%1B_%2").arg(tag).arg(i), lic);
    ack(QStringLiteral("fed ") + lic);
}

// Tries three patients on one case: one without a number, one with a different number and the one
// who carries the case's number. The first two must be refused and the last admitted, whatever
// caseFeed delivers meanwhile. The patient numbers are built from i alone, so i must not repeat on
// one database even under another tag.
void caseAdmit(db::Database& db, const QString& tag, int i)
{
    const QString lic = feedLic(tag, i), older = QStringLiteral("KF%1A_%2").arg(tag).arg(i);
    const QString own = QStringLiteral("FA%1").arg(i, 6, 10, QLatin1Char('0')), other = QStringLiteral("FB%1").arg(i, 6, 10, QLatin1Char('0'));
    // A patient of another hospital number, refused under the case whether current or retired.
    const QString foreign = QStringLiteral("FC%1").arg(i, 6, 10, QLatin1Char('0')), foreignLic = lic + QStringLiteral("X");
    db.transaction([&] {
        asSiteSetUp(db, [&] {
            for (const QString& pnr : {own, other, foreign}) {
                // With i 12 and tag "3", FA000012 carries "KF3_12", FC000012 carries "KF3_12X" and
                // FB000012 has a null number.
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, dvnr1, aktiv) VALUES (?, ?, 'FALL', 'EVA', ?, -1)"),
                           {pnr, pnr, pnr == own ? QVariant(lic) : pnr == foreign ? QVariant(foreignLic) : QVariant()});
                db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr + QStringLiteral("1"), pnr});
                db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                           {pnr + QStringLiteral("1"), pnr});
            }
        });
    });
    // Delivered after the patients are committed, so the case's number already has its carrier
    // when the first admission is decided.
    delivered(db, older, lic);
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    // Each admission decided and written in its unit, as the patient window's case change does.
    const auto admitted = [&](const QString& pnr) {
        QString refusal;
        // The row is duplicated only when the decision allows it, and the refusal text is carried
        // out of the unit for the caller. An empty text is what the last check below takes as
        // admitted.
        db.transaction([&] {
            const person::Decided who = person::admit(db, pnr, older);
            refusal = who.refusal;
            if (who)
                mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), pnr, QStringLiteral("0001"), true, QStringLiteral("kisnr"), older,
                                             QStringLiteral("INTPD"), pnr + QStringLiteral("0001") + mod_tools::CreateWannein(), QString(),
                                             QString(), QString(), QString(), QString(), QString(), db);
        });
        return refusal;
    };
    const QString refused = admitted(other);
    // The message must name both the number and its carrier, so a refusal for some other reason
    // does not count.
    if (!refused.contains(QStringLiteral("Die KIS-Patientennummer ") + lic + QStringLiteral(" trägt bereits Patient ") + own))
        fail(QStringLiteral("a numberless patient was admitted under another hospital patient's case: ") + other + QLatin1Char(' ') + older +
             QStringLiteral(" ") + refused);
    ack(QStringLiteral("refused ") + older);
    // This refusal has its own wording, naming the case, its number and the number the patient
    // carries; the text for an already carried number would not pass.
    if (const QString refusal = admitted(foreign);
        !refusal.contains(QStringLiteral("Der KIS-Fall ") + older + QStringLiteral(" gehört zur KIS-Patientennummer ") + lic +
                          QStringLiteral(", Patient ") + foreign + QStringLiteral(" trägt ") + foreignLic))
        fail(QStringLiteral("a patient of another hospital number was admitted under the case: ") + foreign + QLatin1Char(' ') + older +
             QLatin1Char(' ') + refusal);
    ack(QStringLiteral("refused ") + older + QLatin1Char(' ') + foreign);
    // The rightful patient comes last, so the two refusals before her must not have spoiled the
    // case for her.
    if (const QString refusal = admitted(own); !refusal.isEmpty())
        fail(QStringLiteral("a patient was refused her own hospital number's case: ") + own + QLatin1Char(' ') + refusal);
    ack(QStringLiteral("admitted ") + older);
}

// Queues a patient whose case or number no longer fits, runs the work list and expects her to be
// taken all the same, without the case. For pnr "Q1" the number is "LQ1" and the case "CQ1"; with
// numberTaken the row "XQ1" also carries "LQ1", otherwise the case is delivered again under "MQ1".
void queuedCaseMoved(db::Database& db, const QString& pnr, bool numberTaken)
{
    const QString lic = QStringLiteral("L") + pnr, caseNo = QStringLiteral("C") + pnr;
    const QString carrier = QStringLiteral("X") + pnr;
    // Queued, her case delivered and then moved or her number on another master row, in one unit:
    // every workstation's work list takes each queued patient, so none may find her half set up.
    db.transaction([&] {
        asSiteSetUp(db, [&] {
            // The day's next running number, as the admission draws it: under the lock of the queue
            // and the work list, which every other workstation's draw and work list wait for.
            db::lockTables(db, QStringList{QStringLiteral("patein"), QStringLiteral("bgr_az")});
            // Starts at 1 because MAX over an empty table is null, which converts to 0. With 7 in
            // bgr_az and 9 in patein the steps give 8 and then 10.
            int next = 1;
            for (const char* sql : {"SELECT MAX(lfdnr) FROM bgr_az", "SELECT MAX(lfdnr) FROM patein"})
                next = std::max(next, db.scalar(QString::fromLatin1(sql)).value_or(QVariant()).toInt() + 1);
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES (?, ?, '0001', ?, -1)"),
                       {pnr + QStringLiteral("1"), pnr, caseNo});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr + QStringLiteral("1"), pnr});
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, aktiv) VALUES (?, ?, '0001', 0, 0, 0, -1)"),
                       {pnr + QStringLiteral("1"), pnr});
            delivered(db, caseNo, lic);
            // Her number on another master row meanwhile, as a site's older rows may hold it.
            if (numberTaken)
                db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, dvnr1, aktiv) VALUES (?, ?, 'TRAEGER', 'EVA', ?, -1)"),
                           {carrier, carrier, lic});
            else
                delivered(db, caseNo, QStringLiteral("M") + pnr);
            // The queue row keeps the number from before the move, so the work list has to
            // discover the conflict itself.
            db.execute(QStringLiteral("INSERT INTO patein (intPE, pnr, Aufnahme, Name, Vorname, Gdat, Geschlecht, LIC, lfdnr, AKUT, Werein, "
                                      "Wannein, aktiv) VALUES (?, ?, '0001', 'WARTEND', 'EVA', '07.03.1961', 'W', ?, ?, 0, 12, "
                                      "'2024.03.1514:22:01', -1)"),
                       {pnr + QStringLiteral("q"), pnr, lic, next});
        });
    });
    // Cleared after the setup, so that the prompts read below belong to the work list run alone.
    platform::script::clearShown();
    QString series = QStringLiteral(" 5");
    short all = 0;
    Module10::bgr_arbeitsliste(all, series, db);
    const QString said = platform::script::shownPrompts().join(QLatin1Char('|'));
    // Without a number another carries she carries none; her number's case is then not hers either.
    const bool taken =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ? AND aktiv = -1 AND ") +
                      (numberTaken ? QStringLiteral("TRIM(COALESCE(dvnr1, '')) = ''") : QStringLiteral("dvnr1 = ?")),
                  numberTaken ? QVariantList{pnr} : QVariantList{pnr, lic})
            .value_or(0)
            .toInt() == 1;
    // Null, blanks and an empty text all count as no case.
    const QString kept = vb::trim(db.scalar(QStringLiteral("SELECT kisnr FROM Patdat WHERE pnr = ? AND aktiv = -1"), {pnr})
                                      .value_or(QVariant())
                                      .toString());
    // Another workstation's work list may have taken her first: then it told its person.
    const bool takenHere = said.contains(QStringLiteral("Patient ") + pnr);
    // The master row and the missing case are required in either case. The message naming the
    // carrier is required only when the number was taken and this run's prompts mention the
    // patient, since otherwise it appeared at another workstation.
    if (!taken || !kept.isEmpty() ||
        (numberTaken && takenHere && !said.contains(QStringLiteral("Die KIS-Patientennummer %1 trägt bereits Patient %2").arg(lic, carrier))))
        fail(QStringLiteral("the work list did not take a queued patient without her moved case or taken number: ") + pnr + QLatin1Char(' ') + kept +
             QLatin1Char(' ') + said);
    ack(QStringLiteral("listed ") + pnr);
}

// Writes a non-negative number in base 26 with A as zero, so different numbers give different
// texts of letters only: 0 is "A", 25 is "Z", 26 is "BA" and 27 is "BB". The loop runs at least
// once, as 0 would otherwise give an empty text.
QString letterTag(qint64 n)
{
    QString out;
    do {
        out.prepend(QChar(char16_t(u'A' + n % 26)));
        n /= 26;
    } while (n > 0);
    return out;
}

// Puts order lines on the admission screen and cancels it without a commit. The lines must then
// not be booked with whoever is admitted next, which expectNoCancelledSapOrders checks after that
// admission.
void cancelledSapAdmission(const QString& tag)
{
    settings::setInteger(QStringLiteral("SAP_ANFORDERUNG"), 1);
    auto* s = dynamic_cast<S*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    // Every other one without a case, so that only the cancel stands between its lines and the
    // next patient (an admission by hand has no case either).
    static int n = 0;
    // The first call has a case, the second none, and so on in turn, because the counter lives as
    // long as the process. The order numbers contain "-X" so that the later check can pick them
    // out of SAPORDER.
    s->sapLines() = {++n % 2 ? QStringLiteral("KS") + tag : QString(), QStringLiteral("O-BGR-X") + tag, {}, {}, {}, {}, QStringLiteral("O-KON-X") + tag,
                     QStringLiteral("2")};
    s->cancel();
}

// Switches the setting back off that cancelledSapAdmission switched on. The pattern carries no
// tag, so a line booked from any earlier cancel is found too, not just the last one.
void expectNoCancelledSapOrders(db::Database& db, const QString& pnr)
{
    settings::setInteger(QStringLiteral("SAP_ANFORDERUNG"), 0);
    const int booked = db.scalar(QStringLiteral("SELECT COUNT(*) FROM SAPORDER WHERE OrderID LIKE 'O-%-X%'")).value_or(0).toInt();
    if (booked != 0) fail(QStringLiteral("a cancelled SAP admission's order lines were booked, after the admission of ") + pnr);
}

namespace {

// Common to licSave, licAdmit and licTake, so that all three compete for one number: tag "2" and i
// 5 give "KR2_5".
QString raceLic(const QString& tag, int i) { return QStringLiteral("KR%1_%2").arg(tag).arg(i); }

// Finds a control by object name and type at any depth below the widget. A missing control, or one
// of another type, goes to fail, so callers use the result without a null check.
template <class T = QWidget>
T* in(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    if (!found) fail(QStringLiteral("no control ") + QString::fromLatin1(name));
    return found;
}

}  // namespace

// Searches the patient window by name as a user would, then picks the row by patient number, so
// that other patients in the list do not matter. The row index is valid only until the list is
// filled again.
frmPatListnew& patientListed(const QString& pnr, const QString& name, int& row)
{
    auto* w = static_cast<frmPatListnew*>(screens::load(frmPatListnew::Name));
    if (!w) fail(QStringLiteral("the patient window did not open"));
    // An earlier event may have left the detail panel open, so it is closed before searching.
    if (QWidget* detail = in(w, "Picture11"); detail->isVisible()) in<QPushButton>(w, "CSchliessen2")->click();
    w->window()->activateWindow();
    QLineEdit* search = in<QLineEdit>(w, "Text3");
    search->setFocus();
    search->selectAll();
    // The old search text is deleted first, as typing would otherwise add to what the last search
    // left. Real key events are sent, so the field's key handling runs as well.
    QTest::keyClick(search, Qt::Key_Delete);
    QTest::keyClicks(search, name);
    in<QPushButton>(w, "CSuchen")->click();
    row = -1;
    for (int r = 0; r < w->ListView1()->rowCount(); ++r)
        if (w->ListView1()->itemText(r).trimmed() == pnr) row = r;
    if (row < 0) fail(QStringLiteral("the patient window does not list ") + pnr);
    return *w;
}

// Saves the contested number on an existing patient through the patient window. Either the save
// stands without a prompt or it is refused with the carrier's message. The patient number comes
// from i alone, for example "S0000005" for 5, so i must not repeat on one database.
void licSave(db::Database& db, const QString& tag, int i)
{
    const QString lic = raceLic(tag, i), pnr = QStringLiteral("S000%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString name = QStringLiteral("SAVE") + letterTag(i);
    // A patient of the house with an admission, as the window lists them.
    db.transaction([&] {
        asSiteSetUp(db, [&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                      "VALUES (?, ?, ?, 'EVA', '07.03.1961', '1961.03.07', 'W', 'A +', -1)"),
                       {pnr, pnr, name});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr + QStringLiteral("1"), pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr + QStringLiteral("1"), pnr});
        });
    });
    int row = -1;
    frmPatListnew* window = &patientListed(pnr, name, row);
    QWidget* w = window;
    // The order is that of a user: open the patient, switch to editing, then change the number.
    // Everything up to the save is done before the random wait, so that the wait shifts only the
    // moment of saving.
    test::userDoubleClickItem(*window->ListView1(), row);
    in<QPushButton>(w, "CAendern")->click();
    in<QLineEdit>(w, "Text1")->setText(lic);
    platform::script::clearShown();
    // A random moment, so that either workstation comes first.
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    in<QPushButton>(w, "CSpeichern")->click();
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    // Asks the database and not the window, so a save that merely looks done is noticed.
    const int carried = db.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ? AND dvnr1 = ? AND aktiv = -1"), {pnr, lic})
                            .value_or(0)
                            .toInt();
    // Row and prompt must agree. A number stored together with a prompt, or one not stored and
    // without the refusal text, falls through to fail.
    if (carried == 1 && shown.isEmpty()) ack(QStringLiteral("saved ") + lic);
    else if (carried == 0 && shown.contains(QStringLiteral("Die KIS-Patientennummer ") + lic + QStringLiteral(" trägt bereits Patient ")))
        ack(QStringLiteral("refused ") + lic);
    else
        fail(QStringLiteral("the patient window's save of ") + lic + QStringLiteral(" neither stood nor was refused: ") + shown);
}

// The contested number arrives with a new patient and a case of its own, such as "KCKR2_5", so
// that only the number is disputed and not the case.
void licAdmit(db::Database& db, const QString& tag, int i)
{
    const QString lic = raceLic(tag, i), caseNo = QStringLiteral("KC") + lic;
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv, wannein) VALUES (?, ?, ?, -1, ?)"),
                   {QStringLiteral("R") + lic, caseNo, lic, QStringLiteral("2024.01.0100:00:00")});
    });
    S* s = &newPatientEntered(QStringLiteral("ADMIT") + letterTag(i));
    s->setCaption(S::Caption::LKisNr1, lic);
    s->setCaption(S::Caption::tkisnr3, caseNo);
    platform::script::clearShown();
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    const S::CommitOutcome outcome = s->commit();
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    // A stored admission ends here without a cancel; only the refused one below still has an open
    // form to clear.
    if (outcome == S::CommitOutcome::Stored) {
        // A new patient's master row comes with the work list; till then the queue carries the number.
        const auto carried = db.scalar(QStringLiteral("SELECT LIC FROM patein WHERE pnr = ? AND aktiv = -1"), {gAdmPnr});
        // A missing queue row and a wrong number both fail, but the message tells them apart.
        if (!carried || carried->toString().trimmed() != lic)
            fail(QStringLiteral("admitted ") + gAdmPnr + QStringLiteral(" without its hospital number ") + lic + QStringLiteral(": ") +
                 (carried ? carried->toString() : QStringLiteral("no queue row")));
        ack(QStringLiteral("admitted ") + gAdmPnr + QLatin1Char(' ') + lic);
        return;
    }
    if (!shown.contains(QStringLiteral("Die KIS-Patientennummer ") + lic + QStringLiteral(" trägt bereits Patient ")))
        fail(QStringLiteral("the admission carrying ") + lic + QStringLiteral(" neither stood nor was refused: ") + shown);
    // After a refusal the form still holds the number and case, so they are emptied before the
    // cancel.
    s->setCaption(S::Caption::LKisNr1, QString());
    s->setCaption(S::Caption::tkisnr3, QString());
    s->cancel();
    ack(QStringLiteral("refused ") + lic);
}

// The contested number reaches an existing patient by takeover from the hospital data. She has no
// number before, and for i 5 her patient number is "T0000005", which again depends on i alone.
void licTake(db::Database& db, const QString& tag, int i)
{
    const QString lic = raceLic(tag, i), pnr = QStringLiteral("T000%1").arg(i, 4, 10, QLatin1Char('0'));
    const QString name = QStringLiteral("TAKE") + letterTag(i);
    // A patient of the house without hospital number, as the takeover lists her.
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, aktiv) "
                                  "VALUES (?, ?, ?, 'EVA', '07.03.1961', '1961.03.07', 'W', -1)"),
                   {pnr, pnr, name});
    });
    auto* s = dynamic_cast<frmPateinneux1*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    // These captions stand in for a hospital search result. Name, birth date and sex equal the
    // local row, so the number is the only thing in dispute.
    s->setCaption(S::Caption::Lkisname, name);
    s->setCaption(S::Caption::LKISVorname, QStringLiteral("EVA"));
    s->setCaption(S::Caption::LKISGEBDAT, QStringLiteral("07.03.1961"));
    s->setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
    s->setCaption(S::Caption::Lkislic, lic);
    // The query names just this patient, so exactly one row must appear and row 0 is surely hers.
    Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}, db);
    if (s->gridRowCount(S::Grid::SSDataGrid1) != 1) fail(QStringLiteral("the takeover does not list ") + pnr);
    s->selectGridRow(S::Grid::SSDataGrid1, 0);
    platform::script::clearShown();
    // Up to four questions are answered with yes, as the takeover may ask before it writes.
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    s->CKISLOkal_Click();
    // The prompts are read before the script is ended and begun anew, which gives the next event a
    // fresh script.
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    platform::script::end();
    platform::script::begin();
    // The stored number is trimmed before the comparison, so padding does not make a successful
    // takeover look lost.
    const int carried = db.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm WHERE pnr = ? AND TRIM(dvnr1) = ? AND aktiv = -1"), {pnr, lic})
                            .value_or(0)
                            .toInt();
    s->cancel();
    if (carried == 1) ack(QStringLiteral("taken ") + lic);
    else if (carried == 0 && shown.contains(QStringLiteral("Die KIS-Patientennummer ") + lic + QStringLiteral(" trägt bereits Patient ")))
        ack(QStringLiteral("refused ") + lic);
    else
        fail(QStringLiteral("the takeover of ") + lic + QStringLiteral(" neither stood nor was refused: ") + shown);
}

namespace {

// What a hospital event may never change on a row it did not take.
QMap<QString, QString> personColumns(db::Database& db, const QString& name)
{
    // Maps each active patient number to its hospital number, sex, svnr and blood group, for
    // example "KH4|W||A +". The name is left out because a takeover may change it, and values are
    // trimmed so that padding is not seen as a change. Callers pass the tag, which completes both
    // family names.
    QMap<QString, QString> out;
    db.forEachRow(QStringLiteral("SELECT pnr, COALESCE(dvnr1, ''), COALESCE(Geschlecht, ''), COALESCE(svnr, ''), COALESCE(Bgr, '') FROM patstamm "
                                 "WHERE Name IN (?, ?) AND aktiv = -1"),
                  {QStringLiteral("MUSTER") + name, QStringLiteral("MEIER") + name}, [&](const QVariantList& r) {
                      out.insert(r.at(0).toString(), QStringList{r.at(1).toString().trimmed(), r.at(2).toString().trimmed(),
                                                                 r.at(3).toString().trimmed(), r.at(4).toString().trimmed()}
                                                         .join(QLatin1Char('|')));
                  });
    return out;
}

}  // namespace

// Takes over a local row for a hospital case and expects success only for kind 2, where the row
// carries the case's number under another family name. Kind 0 has one namesake with a different
// number and kind 1 has three. In kinds 3 and 4 the namesake has no number, but a master row or a
// queued patient already carries it.
void hospitalTakeover(db::Database& other, const QString& tag, int kind)
{
    const QString lic = QStringLiteral("KH") + tag, caseNo = QStringLiteral("KF") + tag;
    const QString name = QStringLiteral("MUSTER") + tag;
    asSiteSetUp(other, [&] {
        other.execute(QStringLiteral("INSERT INTO InPat (IntPatPK, MAC, LIC, Aktiv, wannein) VALUES (?, ?, ?, -1, ?)"),
                      {QStringLiteral("H") + tag, caseNo, lic, QStringLiteral("2024.01.0100:00:00")});
    });
    // The local rows: namesakes of other hospital numbers, or her own under her maiden name.
    QStringList rows;
    const int namesakes = kind == 1 ? 3 : kind == 2 ? 0 : 1;
    // Kinds 3 and 4: the namesake has no number while another carries the case's.
    const bool numberless = kind >= 3;
    for (int n = 0; n < namesakes; ++n) rows << QStringLiteral("W000%1%2").arg(tag).arg(n);
    const QString own = QStringLiteral("W000%1M").arg(tag);
    // All local rows of the event appear in one unit, before the snapshot and the screen.
    asSiteSetUp(other, [&] {
        other.transaction([&] {
            for (int n = 0; n < namesakes; ++n)
                other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, svnr, dvnr1, Bgr, aktiv) "
                                             "VALUES (?, ?, ?, 'ANNA', '01.02.1960', '1960.02.01', 'W', ?, ?, 'B +', -1)"),
                              {rows.at(n), rows.at(n), name, QStringLiteral("99%1").arg(n),
                               numberless ? QVariant() : QVariant(QStringLiteral("KO%1%2").arg(tag).arg(n))});
            if (kind == 2 || kind == 3)
                other.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, dvnr1, Bgr, aktiv) "
                                             "VALUES (?, ?, ?, 'ANNA', '01.02.1960', '1960.02.01', 'W', ?, 'A +', -1)"),
                              {own, own, QStringLiteral("MEIER") + tag, kind == 3 ? lic + QLatin1Char(' ') : lic});
            if (kind == 4)
                other.execute(QStringLiteral("INSERT INTO patein (intPE, pnr, Aufnahme, LIC, aktiv) VALUES (?, ?, '0001', ?, -1)"),
                              {own + QStringLiteral("q"), own, lic});
        });
    });
    // Taken before the screen is touched, so the later comparison covers everything the takeover
    // does.
    const QMap<QString, QString> before = personColumns(other, tag);
    auto* s = dynamic_cast<frmPateinneux1*>(screens::load(frmPateinneux1::Name));
    if (!s) fail(QStringLiteral("the admission screen did not open"));
    s->setCaption(S::Caption::Lkisname, name);
    s->setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
    s->setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
    s->setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
    s->setCaption(S::Caption::Lkislic, lic);
    s->setCaption(S::Caption::tkisnr3, caseNo);
    // The case the person searched the hospital for, as its answer shows it.
    s->setFieldText(S::Field::TKisNr, caseNo);
    s->setCaption(S::Caption::Lkismac20, caseNo);
    // Kind 1 marks the middle of three, index 3 / 2 = 1, so taking simply the first or last row
    // would show. Kind 2 has no namesakes, and its own row is chosen without touching the empty
    // list.
    const QString marked = kind == 2 ? own : rows.at(namesakes / 2);
    Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE (Name = ? OR Name = ?) AND aktiv = -1 ORDER BY pnr"),
                                      {name, QStringLiteral("MEIER") + tag}, other);
    int at = -1;
    // The row is looked up by patient number, so the test does not depend on the position the grid
    // gives it.
    for (int r = 0; r < s->gridRowCount(S::Grid::SSDataGrid1); ++r)
        if (s->gridRow(S::Grid::SSDataGrid1, r).cell(QStringLiteral("pnr")).trimmed() == marked) at = r;
    if (at < 0) fail(QStringLiteral("the marked row is not listed: ") + marked);
    s->selectGridRow(S::Grid::SSDataGrid1, at);
    platform::script::clearShown();
    for (int k = 0; k < 4; ++k) platform::script::answer(platform::vbYes);
    s->CKISLOkal_Click();
    // The known patient and the prompts are read before the script restarts and before cancel or
    // commit can change them.
    const QString takenPnr = s->knownPatient(S::Known::PatientNumber).trimmed();
    const QString shown = platform::script::shownPrompts().join(QLatin1Char('|'));
    platform::script::end();
    platform::script::begin();
    if (kind != 2) {
        // Another person's row: no admission begins under the case, nothing of it reaches the row
        // (the known patient's panel may still show the last patient the screen admitted).
        if (takenPnr == marked || s->taken().has_value() || s->currentTab() == 2)
            fail(QStringLiteral("a namesake of another hospital number was taken: ") + marked + QStringLiteral(" as ") + takenPnr +
                 QStringLiteral(" (taken: ") + (s->taken() ? s->taken()->pnr() : QString()) + QStringLiteral("), shown: ") + shown);
        // Equality of the whole map covers the namesakes that were not marked as well, including a
        // row that vanished or became inactive.
        if (personColumns(other, tag) != before) fail(QStringLiteral("a refused takeover changed a namesake: ") + marked);
        s->cancel();
        // The queued new patient was a stand-in of this event alone.
        if (kind == 4) other.execute(QStringLiteral("DELETE FROM patein WHERE intPE = ?"), {own + QStringLiteral("q")});
        return;
    }
    if (takenPnr != own) fail(QStringLiteral("her own row under a married name was not taken: ") + own + QLatin1Char(' ') + takenPnr);
    // The takeover does not settle the ward here, so it is chosen before the commit.
    if (!s->chooseListEntry(S::List::ComboStat, QStringLiteral("STAT1"))) fail(QStringLiteral("no ward STAT1"));
    if (s->commit() != S::CommitOutcome::Stored) fail(QStringLiteral("the further admission under the case was not stored: ") + own);
    platform::script::end();
    platform::script::begin();
    // Her row alone changed, and only its name.
    const QMap<QString, QString> after = personColumns(other, tag);
    // Equal keys mean that no row was added, lost or given a name outside the two; her own values
    // must be the same as before.
    if (after.keys() != before.keys() || after.value(own) != before.value(own))
        fail(QStringLiteral("a takeover changed the hospital number, sex, SVNR or group: ") + own);
    // Exactly one active admission may carry the case, so both a missing and a doubled one fail.
    // The message gathers what was shown and stored, to tell where the case went instead.
    if (other.scalar(QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE pnr = ? AND kisnr = ? AND aktiv = -1"), {own, caseNo}).value_or(0).toInt() != 1)
        fail(QStringLiteral("the further admission is not under the hospital's case: ") + own + QStringLiteral(", shown: ") + shown +
             QStringLiteral(", admitted: ") + gAdmPnr + QLatin1Char('/') + gAdmAufnahme + QStringLiteral(", name now: ") +
             other.scalar(QStringLiteral("SELECT Name FROM patstamm WHERE pnr = ? AND aktiv = -1"), {own}).value_or(QVariant()).toString() +
             QStringLiteral(", stored under: ") +
             other.scalar(QStringLiteral("SELECT MAX(kisnr) FROM Patdat WHERE pnr = ?"), {own}).value_or(QVariant()).toString());
}

}  // namespace hemora::reliability
