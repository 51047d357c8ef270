/*
 * Puts one workstation through events that test which hospital case an admission may stand under.
 * Most events first deliver the feed's messages, then write the house's patient rows, press the
 * real windows or ask the person gate, and finally check prompts and rows; a broken expectation
 * goes to fail, a kept one to ack. personRoadEvent picks one of its scenarios by turn, while
 * namesakeTake and namesakeCorrect are two halves of one race, run by two workstations on the same
 * names. The database, the settings and the list of shown prompts are shared state, so prompts are
 * cleared right before the step whose messages count.
 */
#include "CaseEvents.h"

#include "PersonEvents.h"
#include "Workstation.h"
#include "controls/ListView.h"
#include "controls/UserActions.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/PeerFolders.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "data/PersonMatch.h"
#include "instruments/ortho/Schnittstelle.h"
#include "patients/AdmissionGlobals.h"
#include "patients/frmPatEdit1.h"
#include "patients/frmPatListnew.h"
#include "platform/Platform.h"
#include "serology/Module10.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>

namespace hemora::reliability {

namespace {

using S = IAdmissionScreen;

// Wall-clock time since the epoch, not a timer of this process: the times in the acks of two
// workstations have to be comparable.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// No row, a NULL and a blank value all come back as "", so a caller can't tell a missing admission
// from one without a case.
QString one(db::Database& db, const QString& sql, const QVariantList& params)
{
    return vb::trim(db.scalar(sql, params).value_or(QVariant()).toString());
}

int count(db::Database& db, const QString& sql, const QVariantList& params)
{
    return db.scalar(sql, params).value_or(0).toInt();
}

// A patient of the house with one admission, as the windows list her; `lic` empty for none.
void housePatient(db::Database& db, const QString& pnr, const QString& name, const QString& lic, const QString& caseNo = {})
{
    asSiteSetUp(db, [&] {
        // The three rows commit together. namesakeCorrect on another workstation polls for the
        // patstamm row alone and then looks her up in the patient window, so her admission must
        // not lag behind.
        db.transaction([&] {
            // ANNA and 01.02.1960 are repeated by caseChanged and takenByName, and the takeover by
            // name compares against this row: change them in all three places. The birth date is
            // held in two spellings, day first in Gdat and year first in Gebdat. An empty `lic` is
            // stored as NULL, which makes her numberless.
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, dvnr1, aktiv) "
                                      "VALUES (?, ?, ?, 'ANNA', '01.02.1960', '1960.02.01', 'W', ?, -1)"),
                       {pnr, pnr, name, lic.isEmpty() ? QVariant() : QVariant(lic)});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, kisnr, aktiv) VALUES (?, ?, '0001', ?, -1)"),
                       {pnr + QStringLiteral("1"), pnr, caseNo.isEmpty() ? QVariant() : QVariant(caseNo)});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr + QStringLiteral("1"), pnr});
        });
    });
}

// Her admission 0001 under `caseNo`, decided by the gate and written in one unit as the case change
// and the store write it: "" when stored, else the refusal.
QString admittedUnder(db::Database& db, const QString& pnr, const QString& caseNo)
{
    QString refusal;
    // Gate and write share one transaction, so the answer still holds when the row is written. A
    // refusal writes nothing and leaves through the captured string.
    db.transaction([&] {
        const person::Decided who = person::admit(db, pnr, caseNo);
        refusal = who.refusal;
        // Writes the case as the gate returns it, not as it was typed: lowerCaseEvent types "AZ1K"
        // and expects "az1k" in the row. The new row's key is her number, 0001 and a fresh stamp.
        if (who)
            mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), pnr, QStringLiteral("0001"), true, QStringLiteral("kisnr"), who.taken->caseNo(),
                                         QStringLiteral("INTPD"), pnr + QStringLiteral("0001") + mod_tools::CreateWannein(), QString(),
                                         QString(), QString(), QString(), QString(), QString(), db);
    });
    return refusal;
}

QString currentCase(db::Database& db, const QString& pnr)
{
    return one(db, QStringLiteral("SELECT kisnr FROM Patdat WHERE pnr = ? AND aufnahme = '0001' AND aktiv = -1"), {pnr});
}

// No current admission of `pnrs` stands under a case another number owns, whether she carries a
// number or none (the gate's own reading of whose the case is).
void noAdmissionUnderAnothersCase(db::Database& db, const QString& step, const QStringList& pnrs)
{
    // Puts each current case to the gate again as if it were newly asked for, and writes nothing.
    // An admission without a case is skipped, which is how refused patients pass: after the
    // retired case p2 and p3 have none, and p1 holds a case of his own number.
    for (const QString& pnr : pnrs) {
        const QString caseNo = currentCase(db, pnr);
        if (caseNo.isEmpty()) continue;
        QString refusal;
        db.transaction([&] { refusal = person::admit(db, pnr, caseNo).refusal; });
        if (!refusal.isEmpty())
            fail(QStringLiteral("after ") + step + QStringLiteral(": ") + pnr + QStringLiteral(" stands under ") + caseNo + QStringLiteral(": ") +
                 refusal);
    }
}

// Joins everything shown since the last clearShown, so callers search it with contains and must
// clear it before the step they judge.
QString shown() { return platform::script::shownPrompts().join(QLatin1Char('|')); }

// The case change ("AZ ändern") of the patient window for her admission 0001; the prompts it showed.
QString caseChanged(const QString& pnr, const QString& name, const QString& caseNo)
{
    // The old value is kept and put back after the window has closed, so later events on this
    // workstation run with the setting they had.
    const int sap = settings::integer(QStringLiteral("GET_FROM_SAP"));
    settings::setInteger(QStringLiteral("GET_FROM_SAP"), 1);
    frmPatEdit1* w = frmPatEdit1::open({pnr, name, QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), QStringLiteral("W"), QString()},
                                       QRect(10, 10, 900, 600));
    // fail ends the workstation, so `w` is not null from here on.
    if (!w) fail(QStringLiteral("the patient's transfer window did not open"));
    // Called directly instead of waiting for the timer to fire, since the row count is checked
    // right after it.
    w->Timer1_Timer();
    if (w->ListView1()->rowCount() < 1) fail(QStringLiteral("the transfer window lists no admission of ") + pnr);
    platform::script::clearShown();
    control<QLineEdit>(w, "txtAZ")->setText(caseNo);
    // Row 0 is enough: housePatient gives each patient a single admission.
    test::userClickItem(*w->ListView1(), 0);
    control<QPushButton>(w, "pbAZStart")->click();
    // Read before the window closes, so the result holds what the case change itself showed.
    const QString said = shown();
    w->close();
    settings::setInteger(QStringLiteral("GET_FROM_SAP"), sap);
    return said;
}

// The hospital patient admitted as new on the admission screen under the case: Stored or not.
bool newPatientStored(const QString& name, const QString& lic, const QString& caseNo, QString& pnr)
{
    S* s = &newPatientEntered(name);
    s->setCaption(S::Caption::LKisNr1, lic);
    s->setCaption(S::Caption::tkisnr3, caseNo);
    // The number on the screen serves as the answer when the store is refused; after a successful
    // store the number in gAdmPnr replaces it. Either way the caller has a number to name in its
    // message and to check the site rules on.
    pnr = s->caption(S::Caption::LPnr).trimmed();
    platform::script::clearShown();
    const bool stored = s->commit() == S::CommitOutcome::Stored;
    if (stored) pnr = gAdmPnr;
    // Both captions are blanked whatever the outcome, so this hospital number and case don't stay
    // on the screen for a later entry. A refused entry is still open and has to be cancelled.
    s->setCaption(S::Caption::LKisNr1, QString());
    s->setCaption(S::Caption::tkisnr3, QString());
    if (!stored) s->cancel();
    return stored;
}

// Her birth date corrected on the patient window, as a person does it.
void birthCorrected(db::Database& db, const QString& pnr, const QString& name, const QString& birth)
{
    int row = -1;
    frmPatListnew* window = &patientListed(pnr, name, row);
    test::userDoubleClickItem(*window->ListView1(), row);
    control<QPushButton>(window, "CAendern")->click();
    control<QLineEdit>(window, "Text5")->setText(birth);
    platform::script::clearShown();
    control<QPushButton>(window, "CSpeichern")->click();
    // Judged by the active row in the database, not by the window's field, so a save that was
    // refused or silently dropped ends here with the prompts it showed.
    if (one(db, QStringLiteral("SELECT Gdat FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}) != birth)
        fail(QStringLiteral("the patient window did not correct the birth date of ") + pnr + QStringLiteral(": ") + shown());
}

QString changedText(const QString& pnr)
{
    // Compared for equality with the gate's refusal, not searched for in it: a change of a single
    // character in the gate's wording has to be made here too.
    return QStringLiteral("Patient %1 wurde nach der Übernahme geändert (Name oder Geburtsdatum): bitte erneut übernehmen.").arg(pnr);
}

// Taken over by name and birth date onto her numberless row, as the takeover decides it.
person::Taken takenByName(db::Database& db, const QString& pnr, const QString& name, const QString& lic, const QString& caseNo)
{
    const person::Decided d =
        person::chosen(db, person::Outside{lic, name, QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), caseNo}, pnr);
    // A takeover by hospital number would not do: the refusal under test depends on name and birth
    // date having been the grounds for taking her.
    if (!d || !d.taken->byName()) fail(QStringLiteral("the takeover by name did not take ") + pnr + QStringLiteral(": ") + d.refusal);
    return *d.taken;
}

// The admission of a person taken over, granted again in its unit and written under her case.
QString takenAdmitted(db::Database& db, const person::Taken& taken)
{
    QString refusal;
    // The decision in `taken` may be old by now. Granting it again inside the writing transaction
    // is what notices a name or birth date changed since, where admittedUnder asks afresh from
    // number and case.
    db.transaction([&] {
        const person::Decided granted = person::grant(db, taken);
        refusal = granted.refusal;
        if (granted)
            mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), taken.pnr(), QStringLiteral("0001"), true, QStringLiteral("kisnr"),
                                         granted.taken->caseNo(), QStringLiteral("INTPD"),
                                         taken.pnr() + QStringLiteral("0001") + mod_tools::CreateWannein(), QString(), QString(), QString(),
                                         QString(), QString(), QString(), db);
    });
    return refusal;
}

// Both workstations build number and name from the same `tag` and `i`, with no other message
// between them. Tag "7" and 12 give NS70012; the counter is padded to four digits.
QString namesakePnr(const QString& tag, int i) { return QStringLiteral("NS%1%2").arg(tag).arg(i, 4, 10, QLatin1Char('0')); }
QString namesakeName(const QString& tag, int i) { return QStringLiteral("MUSTER") + tag + letterTag(i); }

}  // namespace

void namesakeTake(db::Database& db, const QString& tag, int i)
{
    const QString pnr = namesakePnr(tag, i), name = namesakeName(tag, i);
    const QString lic = QStringLiteral("LN%1_%2").arg(tag).arg(i), caseNo = QStringLiteral("KN%1_%2").arg(tag).arg(i);
    delivered(db, caseNo, lic);
    housePatient(db, pnr, name, QString());
    const person::Taken taken = takenByName(db, pnr, name, lic, caseNo);
    ack(QStringLiteral("took %1 %2").arg(pnr).arg(nowMs()));
    // The person's questions take a while; the patient window's save falls before or after the commit.
    QThread::msleep(QRandomGenerator::global()->bounded(0, 300));
    // Taken before the transaction, so the ack tells when the admission began. It can then be set
    // against the other workstation's "correcting" and "corrected" times.
    const qint64 begun = nowMs();
    const QString refusal = takenAdmitted(db, taken);
    // Either outcome of the race is right, but answer and row must agree: no refusal with one
    // active row under the case, or exactly the changed-patient refusal with none. A different
    // refusal, or a refusal with the row written, fails.
    const int under = count(db, QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE pnr = ? AND kisnr = ? AND aktiv = -1"), {pnr, caseNo});
    if (refusal.isEmpty() && under == 1) ack(QStringLiteral("admitted %1 %2").arg(pnr).arg(begun));
    else if (refusal == changedText(pnr) && under == 0) ack(QStringLiteral("refused %1 %2").arg(pnr).arg(begun));
    else fail(QStringLiteral("the admission of a namesake taken by name neither stood nor was refused as changed: ") + pnr + QLatin1Char(' ') + refusal);
}

void namesakeCorrect(db::Database& db, const QString& tag, int i)
{
    const QString pnr = namesakePnr(tag, i);
    // Her row comes with the other workstation's round.
    for (int waited = 0; !db.scalar(QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr}); waited += 5) {
        // `waited` adds up the 5 ms sleeps and not the time of the queries, so the limit is 24000
        // sleeps, at least two minutes.
        if (waited > 120000) fail(QStringLiteral("the namesake never came: ") + pnr);
        QThread::msleep(5);
    }
    // A varying pause of 0 to 79 ms moves the save around within the other workstation's pause of
    // 0 to 299 ms, so rounds can fall on both sides of its commit.
    QThread::msleep(QRandomGenerator::global()->bounded(0, 80));
    // This ack and the next enclose the save: the birth date changed at some moment between the
    // two times.
    ack(QStringLiteral("correcting %1 %2").arg(pnr).arg(nowMs()));
    birthCorrected(db, pnr, namesakeName(tag, i), QStringLiteral("01.02.1961"));
    ack(QStringLiteral("corrected %1 %2").arg(pnr).arg(nowMs()));
}

void requeueCaseMoved(db::Database& db, const QString& pnr)
{
    // For number P1 the hospital number is LP1, the case CP1 and the case's later owner MP1.
    const QString lic = QStringLiteral("L") + pnr, caseNo = QStringLiteral("C") + pnr, other = QStringLiteral("M") + pnr;
    delivered(db, caseNo, lic);
    housePatient(db, pnr, QStringLiteral("WIEDER"), lic, caseNo);
    // Her first reading, which the withdrawal takes back.
    asSiteSetUp(db, [&] {
        db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, bgr, aktiv) "
                                  "VALUES (?, ?, '0001', 12, 0, 0, 'A +', -1)"),
                   {pnr + QStringLiteral("1"), pnr});
    });
    // The same case delivered again with another number moves it away. This has to follow
    // housePatient, so that she already stands under the case when it goes.
    delivered(db, caseNo, other);
    settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 1);
    settings::setInteger(QStringLiteral("WRITEARBLISTE4RESETBGR"), 0);
    platform::script::clearShown();
    Module8::reset_codeandbgr(pnr, QStringLiteral("0001"), db);
    const QString said = shown();
    const QString kept = currentCase(db, pnr);
    const int queued = count(db, QStringLiteral("SELECT COUNT(*) FROM patein WHERE pnr = ?"), {pnr});
    const int listed = count(db, QStringLiteral("SELECT COUNT(*) FROM bgr_az WHERE pnr = ?"), {pnr});
    // All four signs are needed: her admission lost the case, nothing waits in patein, she is in
    // the work list exactly once, and the prompt names case, new owner and patient. The prompts go
    // in as the last arg, so a percent sign in them can't be taken for a placeholder.
    if (!kept.isEmpty() || queued != 0 || listed != 1 ||
        !said.contains(QStringLiteral("Der KIS-Fall %1 gehört inzwischen zur KIS-Patientennummer %2: %3 wird ohne diesen Fall in die "
                                      "Blutgruppen-Arbeitsliste gestellt")
                           .arg(caseNo, other, pnr)))
        fail(QStringLiteral("the withdrawal did not queue her again without her moved case: %1 case '%2' queued %3 listed %4: %5")
                 .arg(pnr, kept)
                 .arg(queued)
                 .arg(listed)
                 .arg(said));
    ack(QStringLiteral("requeued ") + pnr);
}

namespace {

// L1's case A retired by his newer case B; P1 carries L1, P2 another number, P3 none.
void retiredCaseEvent(db::Database& db, const QString& tag, const QString& letters)
{
    const QString l1 = QStringLiteral("RL") + tag, older = QStringLiteral("RA") + tag, newer = QStringLiteral("RN") + tag;
    const QString p1 = QStringLiteral("RP1") + tag, p2 = QStringLiteral("RP2") + tag, p3 = QStringLiteral("RP3") + tag;
    delivered(db, older, l1);
    housePatient(db, p1, QStringLiteral("ALT") + letters, l1, older);
    housePatient(db, p2, QStringLiteral("ZWEI") + letters, QStringLiteral("RM") + tag);
    housePatient(db, p3, QStringLiteral("DREI") + letters, QString());
    // The newer case comes only after p1 is admitted under the older one, so his row stands under
    // a case that is retired afterwards.
    delivered(db, newer, l1);
    // The refusals below rest on this: a retired case must still name its owner, or the gate would
    // have nobody to protect it for.
    if (person::caseOf(db, older).owner() != l1) fail(QStringLiteral("a retired case is nobody's: ") + older);
    // The case change: refused before any question, naming both numbers.
    const QString said = caseChanged(p2, QStringLiteral("ZWEI") + letters, older);
    // With tag 7 the prompt must say that RA7 belongs to RL7 while patient RP27 carries RM7. The
    // row is checked as well, since a prompt alone doesn't prove that nothing was stored.
    if (!said.contains(QStringLiteral(" %1 gehört zur KIS-Patientennummer %2, Patient %3 trägt RM%4: ein anderer Patient.").arg(older, l1, p2, tag)) ||
        !currentCase(db, p2).isEmpty())
        fail(QStringLiteral("the case change took another patient's retired case: ") + p2 + QLatin1Char(' ') + said);
    // The store of a numberless patient's further admission.
    if (const QString r = admittedUnder(db, p3, older); !r.contains(QStringLiteral("Die KIS-Patientennummer ") + l1 + QStringLiteral(" trägt bereits Patient ") + p1))
        fail(QStringLiteral("a numberless patient was admitted under another's retired case: ") + p3 + QLatin1Char(' ') + r);
    // A new patient of another number.
    QString fresh;
    if (newPatientStored(QStringLiteral("NEU") + letters, QStringLiteral("RX") + tag, older, fresh))
        fail(QStringLiteral("a new patient was admitted under another's retired case: ") + fresh + QLatin1Char(' ') + older);
    // The one expected row is p1's from the set-up. This count has to come before his own
    // admission is written again below.
    if (count(db, QStringLiteral("SELECT COUNT(*) FROM Patdat WHERE kisnr = ? AND aktiv = -1"), {older}) != 1)
        fail(QStringLiteral("a refused admission stands under ") + older);
    // His own older case stays his: the case change stores it again without a question.
    if (const QString own = admittedUnder(db, p1, older); !own.isEmpty())
        fail(QStringLiteral("a patient was refused his own retired case: ") + p1 + QLatin1Char(' ') + own);
    noAdmissionUnderAnothersCase(db, QStringLiteral("the retired case ") + older, {p1, p2, p3});
    siteRulesHold(db, QStringLiteral("the retired case ") + older, {p1, p2, p3, older, fresh});
}

// Her case corrected away before her AutoVue order; the old case now another number's: the order
// file names her sample by her current case.
void autoVueEvent(db::Database& db, const QString& tag, const QString& letters)
{
    const QString lic = QStringLiteral("VL") + tag, first = QStringLiteral("VA") + tag, now = QStringLiteral("VB") + tag;
    const QString pnr = QStringLiteral("VP") + tag, name = QStringLiteral("AUTOVUE") + letters;
    delivered(db, first, lic);
    delivered(db, now, lic);
    housePatient(db, pnr, name, lic, first);
    if (const QString r = admittedUnder(db, pnr, now); !r.isEmpty()) fail(QStringLiteral("her own case was refused: ") + pnr + QLatin1Char(' ') + r);
    // Moved only once she has left the case; earlier, her own admission would have stood under
    // another number's case. An order still using the old case would now point at someone else.
    delivered(db, first, QStringLiteral("VO") + tag);
    // The site's AutoVue order files, by case (the folder one workstation of the site set first).
    db.transaction([&] {
        const QString folder = QDir::tempPath() + QStringLiteral("/hemora-autovue/");
        QDir().mkpath(folder);
        // A key already present keeps its value, so the site's first workstation decides the
        // folder. That is why the folder is read back through peerFolder below instead of reusing
        // the one built here.
        for (const auto& [key, value] : {std::pair{"AUTOVUE_PATH", folder}, std::pair{"AUTOVUE_WRITE", QStringLiteral("1")},
                                         std::pair{"AUTOVUE_PATNRTYP", QStringLiteral("2")}})
            if (count(db, QStringLiteral("SELECT COUNT(*) FROM syspara WHERE BEZEICHNUN = ?"), {QString::fromLatin1(key)}) == 0)
                db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES (?, ?, -1)"), {QString::fromLatin1(key), value});
    });
    const QString folder = localPath(peerFolder(PeerFolder::AutoVue, db));
    QDir().mkpath(folder);
    std::vector<OrthoPatient> patients{{pnr, QString(), QStringLiteral("0001")}};
    std::vector<OrthoTest> tests(1);
    tests[0].pnr = pnr;
    tests[0].flags[3] = -1;
    Schnittstelle::Ortho_Export(patients, tests, db);
    QStringList named;
    // The folder is shared, so other patients' orders turn up too. Her lines are found by the name
    // in field 5, counted from 0, and the "^" keeps a longer name with the same beginning from
    // matching. In "P|1|VB7|||AUTOVUEX^ANNA" field 2 gives VB7.
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("*.dnl")}, QDir::Files)) {
        QFile in(f.filePath());
        if (!in.open(QIODevice::ReadOnly)) continue;
        for (const QString& line : fromAnsi(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            if (line.startsWith(QLatin1String("P|")) && line.section(QLatin1Char('|'), 5, 5).startsWith(name + QLatin1Char('^')))
                named << line.section(QLatin1Char('|'), 2, 2);
    }
    // Compares whole lists: no line for her, which includes a file that could not be opened, fails
    // just like a wrong case or a second line.
    if (named != QStringList{now}) fail(QStringLiteral("the AutoVue order file names her sample by another case than her current ") + now + QStringLiteral(": ") + named.join(QLatin1Char(',')));
    noAdmissionUnderAnothersCase(db, QStringLiteral("the AutoVue order of ") + pnr, {pnr});
    siteRulesHold(db, QStringLiteral("the AutoVue order of ") + pnr, {pnr, first, now});
}

// A namesake without number taken by name, her birth date corrected before the commit: refused.
void namesakeEvent(db::Database& db, const QString& tag, const QString& letters)
{
    const QString pnr = QStringLiteral("NP") + tag, name = QStringLiteral("MUSTERN") + letters;
    const QString lic = QStringLiteral("NL") + tag, caseNo = QStringLiteral("NC") + tag;
    delivered(db, caseNo, lic);
    housePatient(db, pnr, name, QString());
    const person::Taken taken = takenByName(db, pnr, name, lic, caseNo);
    // The same race as namesakeTake, but with its order fixed: the correction always lies between
    // takeover and grant, so only the refusal is right here.
    birthCorrected(db, pnr, name, QStringLiteral("01.02.1961"));
    if (const QString r = takenAdmitted(db, taken); r != changedText(pnr) || !currentCase(db, pnr).isEmpty())
        fail(QStringLiteral("a namesake corrected after the takeover was admitted under the hospital's case: ") + pnr + QLatin1Char(' ') + r);
    noAdmissionUnderAnothersCase(db, QStringLiteral("the namesake ") + pnr, {pnr});
    siteRulesHold(db, QStringLiteral("the namesake ") + pnr, {pnr, caseNo});
}

// The feed's message in lower case: her own admission under the case in either spelling stands,
// written as the feed spells it; another patient's is refused in either spelling.
void lowerCaseEvent(db::Database& db, const QString& tag, const QString& /*letters*/)
{
    // Tag 1K gives case az1k and number ab1k in the feed, while her own row carries AB1K. So the
    // number as well as the case has to be matched regardless of upper and lower case.
    const QString low = QStringLiteral("az") + tag.toLower(), lic = QStringLiteral("ab") + tag.toLower();
    const QString own = QStringLiteral("LP1") + tag, other = QStringLiteral("LP2") + tag;
    delivered(db, low, lic);
    housePatient(db, own, QStringLiteral("KLEIN"), lic.toUpper());
    housePatient(db, other, QStringLiteral("GROSS"), QStringLiteral("AX") + tag);
    // The other patient tries first, while nobody is admitted under the case, so the refusal can
    // only come from the feed's owner and not from an existing admission.
    for (const QString& typed : {low, low.toUpper()})
        if (const QString r = admittedUnder(db, other, typed); !r.contains(QStringLiteral(" gehört zur KIS-Patientennummer ")))
            fail(QStringLiteral("another patient was admitted under a case in another spelling: ") + other + QLatin1Char(' ') + typed + QLatin1Char(' ') + r);
    // Typed as the feed spells it, or in the panel's upper case: hers, written as the feed spells it.
    for (const QString& typed : {low, low.toUpper()}) {
        if (const QString r = admittedUnder(db, own, typed); !r.isEmpty())
            fail(QStringLiteral("her own case in the feed's lower case was refused: ") + own + QLatin1Char(' ') + typed + QLatin1Char(' ') + r);
        // This comparison does tell upper from lower case, so a row holding AZ1K fails although
        // the gate treats both spellings as one case.
        if (currentCase(db, own) != low)
            fail(QStringLiteral("her case is written in another spelling than the feed's: ") + own + QLatin1Char(' ') + currentCase(db, own));
    }
    noAdmissionUnderAnothersCase(db, QStringLiteral("the lower-case case ") + low, {own, other});
    siteRulesHold(db, QStringLiteral("the lower-case case ") + low, {own, other, low, low.toUpper()});
}

// A queued new patient whose case the feed moved, or whose number another master row took, before
// the run; a second run refuses her nothing.
void queuedEvent(db::Database& db, const QString& tag, bool numberTaken)
{
    const QString pnr = (numberTaken ? QStringLiteral("WN") : QStringLiteral("WR")) + tag;
    queuedCaseMoved(db, pnr, numberTaken);
    // Cleared after queuedCaseMoved, whose own prompts may name her; only what the run below shows
    // is judged.
    platform::script::clearShown();
    QString series = QStringLiteral(" 5");
    short all = 0;
    Module10::bgr_arbeitsliste(all, series, db);
    // Her number in any prompt means the run took her up again, and a row left in patein means the
    // queue never let go of her.
    if (shown().contains(pnr) || count(db, QStringLiteral("SELECT COUNT(*) FROM patein WHERE pnr = ?"), {pnr}) != 0)
        fail(QStringLiteral("a queued entry was refused or kept by a second run: ") + pnr + QLatin1Char(' ') + shown());
    noAdmissionUnderAnothersCase(db, QStringLiteral("the queued ") + pnr, {pnr});
    siteRulesHold(db, QStringLiteral("the queued ") + pnr, {pnr, QStringLiteral("C") + pnr, QStringLiteral("L") + pnr});
}

}  // namespace

void personRoadEvent(db::Database& db, qint64 n, long turn)
{
    // Numbers, cases and names are all built from `n`, so repeating it for the same scenario would
    // insert the same patient again. The tag is base 36 in upper case: 71 becomes 1Z.
    const QString tag = QString::number(n, 36).toUpper(), letters = letterTag(n);
    switch (turn % 5) {
    case 0: retiredCaseEvent(db, tag, letters); break;
    case 1: autoVueEvent(db, tag, letters); break;
    case 2: namesakeEvent(db, tag, letters); break;
    case 3: lowerCaseEvent(db, tag, letters); break;
    // turn / 5 alternates the two queued variants: turn 4 moves the case, turn 9 takes the number.
    // Ten turns in a row therefore cover every scenario and both variants.
    default: queuedEvent(db, tag, (turn / 5) % 2 == 1); break;
    }
    // Reached only when the chosen event did not fail, so the ack stands for all of its checks.
    ack(QStringLiteral("person ") + tag);
}

}  // namespace hemora::reliability
