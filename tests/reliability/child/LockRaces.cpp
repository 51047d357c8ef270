#include "LockRaces.h"
#include "UnitSteps.h"
#include "Workstation.h"

#include "controls/UserActions.h"
#include "controls/vlxChoice.h"
#include "core/MDIForm1.h"
#include "core/MDIForm1_menus.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "core/Module10_locks.h"
#include "core/ScreenRegistry.h"
#include "platform/Platform.h"
#include "core/Settings.h"
#include "core/UnitOfWork.h"
#include "data/BloodGroupCheck.h"
#include "hospital/sap/frmSAPMAT1.h"
#include "patients/frmPatListnew.h"
#include "serology/mod_rhformel.h"
#include "units/frmKrtst_documents.h"
#include "units/frmKonsEin.h"
#include "units/frmKonsEinList.h"
#include "units/frmKonsZuweis.h"
#include "units/frmKrtst.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <future>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

namespace hemora::reliability::lockraces {

namespace {

void releaseHeld(const QString& pnr, const QString& knr)
{
    auto z = openRequest(pnr, QStringLiteral("EK"));
    if (pick(z->SSDBGrid2, knr) != knr) {
        ack(QStringLiteral("unlisted ") + knr);
        z->close();
        return;
    }
    z->SSDBGRID2_Click();
    platform::script::clearShown();
    z->Command5->click();
    const bool kept = !platform::script::shownPrompts().filter(QStringLiteral("nicht freigegeben")).isEmpty();
    ack((kept ? QStringLiteral("kept ") : QStringLiteral("released ")) + knr);
    z->close();
}

// The verdict button turns JA, NEIN, OHNE KREUZTEST in this order from its unchosen look.
void judge(const QString& pnr, const QString& knr, int presses)
{
    frmKrtst* s = openCrossmatch();
    if (!s) {
        ack(QStringLiteral("locked ") + knr);
        return;
    }
    const int at = crossmatchRow(*s, pnr, knr);
    if (at < 0) {
        ack(QStringLiteral("unlisted ") + knr);
    } else {
        test::userClickRow(*s->SSDBGrid1, at);
        s->Command3->click();
        for (int n = 0; n < presses; ++n) s->CommandButton1->click();
        const QString code = presses == 1 ? QStringLiteral("JA") : presses == 2 ? QStringLiteral("NEIN") : QStringLiteral("O_KT");
        // "OHNE KREUZTEST" here is the emergency release, the crossmatch to follow.
        if (presses == 3) s->Check5->setChecked(true);
        s->Command1->click();
        platform::script::clearShown();
        s->Command8->click();
        const bool refused = !platform::script::shownPrompts().filter(QStringLiteral("nicht mehr für diesen Patienten reserviert")).isEmpty();
        ack(refused ? QStringLiteral("refused ") + knr : QStringLiteral("judged ") + knr + QLatin1Char(' ') + code);
    }
    closeCrossmatch();
}

// The verdict "JA" with her Rh formula entered: the completion's unit commits, its blood-group
// finding prints, and the other workstation corrects her master before the verdict's unit runs.
void judgeAcrossACorrection(const QString& pnr, const QString& knr, long i);

void receiveAutologous(const QString& pnr, const QString& knr, db::Database& db)
{
    receiveAutologousBag(pnr, knr, QStringLiteral("A +"), QStringLiteral("LS-A"));
    if (!db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND bart = 'EB' AND AKTIV = -1"), {knr}))
        fail(QStringLiteral("the autologous unit was not stored: ") + platform::script::shownPrompts().join(QLatin1Char('|')));
    ack(QStringLiteral("stored ") + knr);
}

// The two workstations' marks in their shared folder.
QString mark(const QString& what, long i) { return qEnvironmentVariable("HEMORA_SHARED_DIR") + QLatin1Char('/') + what + QString::number(i); }

bool waitFor(const QString& file, int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(file)) {
        if (waited.elapsed() > ms) return false;
        QThread::msleep(5);
    }
    return true;
}

void touch(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) fail(QStringLiteral("no mark ") + file);
}

void judgeAcrossACorrection(const QString& pnr, const QString& knr, long i)
{
    settings::setInteger(QStringLiteral("RHFORM_ANZEIGE_KREUZTEST"), 1);
    settings::setInteger(QStringLiteral("BEFUND_BGR_PRINT_BEI_KREUZPROBE"), 1);
    settings::setInteger(QStringLiteral("DONT_EDIT_PATSTAMM_BEI_BGR_NACHTEST"), 1);
    krtstDocuments().bgrbef_dru = [i](const QString&, QString&, QString&, short, short, short, db::Database&) {
        if (db::unitOpen()) fail(QStringLiteral("the blood-group finding prints inside a unit of work"));
        touch(mark(QStringLiteral("completed-"), i));
        if (!waitFor(mark(QStringLiteral("corrected-"), i), 60000)) fail(QStringLiteral("no correction came in round %1").arg(i));
    };
    frmKrtst* s = openCrossmatch();
    if (!s) fail(QStringLiteral("the crossmatch screen is held"));
    const int at = crossmatchRow(*s, pnr, knr);
    if (at < 0) fail(QStringLiteral("not listed: ") + knr);
    test::userClickRow(*s->SSDBGrid1, at);
    s->Command3->click();
    s->vlxRhC1->setValue(QStringLiteral("Cc"));
    s->vlxRhD_1_m1->setValue(QStringLiteral("D."));
    s->vlxRhE1->setValue(QStringLiteral("ee"));
    s->rh_ges_check();
    s->CommandButton1->click();
    s->Command1->click();
    platform::script::clearShown();
    s->Command8->click();
    const bool refused = !platform::script::shownPrompts().filter(QStringLiteral("inzwischen an einem anderen Arbeitsplatz geändert")).isEmpty();
    ack(refused ? QStringLiteral("refused ") + knr : QStringLiteral("judged ") + knr + QStringLiteral(" JA"));
    closeCrossmatch();
    resetKrtstDocuments();
}

// Her master (the site's request patient) stored anew with `bgr` on the patient window's road.
void correctMaster(const QString& pnr, const QString& bgr, db::Database& db)
{
    patlist::MasterVersion v;
    v.pnr = pnr;
    v.name = QStringLiteral("Huber");
    v.vorname = QStringLiteral("Eva");
    v.gebdat = QStringLiteral("14.07.1980");
    v.sex = QStringLiteral("M");
    v.bgr = bgr;
    patlist::storeMasterVersion(db, v, QStringLiteral("race"));
}

// Her master's Kell corrected on the patient window's road once the other workstation's
// completion stood: by turns "-" and "+".
void correctBetween(const QString& pnr, long i, db::Database& db)
{
    if (!waitFor(mark(QStringLiteral("completed-"), i), 120000)) fail(QStringLiteral("no completion came in round %1").arg(i));
    const QString bgr = i % 2 == 0 ? QStringLiteral("A +      -") : QStringLiteral("A +      +");
    correctMaster(pnr, bgr, db);
    ack(QStringLiteral("corrected ") + bgr);
    touch(mark(QStringLiteral("corrected-"), i));
}

void receiveAsked(const QString& knr, long i)
{
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    bool asked = false;
    frmSAPMATChoice::setUserForTest([&](frmSAPMATChoice& dlg) {
        asked = true;
        if (db::unitOpen()) fail(QStringLiteral("the SAP question stands inside a unit of work"));
        touch(mark(QStringLiteral("asking-"), i));
        if (!waitFor(mark(QStringLiteral("issued-"), i), 60000)) fail(QStringLiteral("no issue came through while the SAP question stood"));
        dlg.first()->click();
        dlg.pbWeiter()->click();
    });
    auto s = openReceipt(QStringLiteral("EK"));
    auto* suppliers = control<QComboBox>(s.get(), "Combo2");
    int external = -1;
    for (int n = 0; n < suppliers->count(); ++n)
        if (suppliers->itemText(n).endsWith(QLatin1String("\t200"))) external = n;
    if (external < 0) fail(QStringLiteral("no external supplier 200"));
    suppliers->setCurrentIndex(external);
    control<QLineEdit>(s.get(), "Txt_LSNummer")->setText(QStringLiteral("LS-X"));
    if (!test::userPick(*control<vlxBlutgruppe>(s.get(), "vlxBlutgruppe1"), QStringLiteral("A"))) fail(QStringLiteral("group"));
    if (!test::userPick(*control<vlxRh>(s.get(), "vlxRh1"), QStringLiteral("+"))) fail(QStringLiteral("Rh"));
    control<QLineEdit>(s.get(), "Text2")->setText(QDate::currentDate().addDays(21).toString(QStringLiteral("dd.MM.yyyy")));
    control<QLineEdit>(s.get(), "Text3")->setText(knr);
    platform::script::clearShown();
    control<QPushButton>(s.get(), "Command1")->click();
    if (s->list()->grdGrid1()->rowCount() != 1) fail(QStringLiteral("the unit was not taken: ") + platform::script::shownPrompts().join(QLatin1Char('|')));
    control<QPushButton>(s.get(), "Command2")->click();
    frmSAPMATChoice::setUserForTest(nullptr);
    if (!s->isHidden()) fail(QStringLiteral("the receipt was not saved: ") + platform::script::shownPrompts().join(QLatin1Char('|')));
    if (!asked) fail(QStringLiteral("goods-in did not ask for the booking of ") + knr);
    ack(QStringLiteral("stored ") + knr);
}

void issueAsked(const QString& knr, long i, db::Database& db)
{
    if (!waitFor(mark(QStringLiteral("asking-"), i), 120000)) fail(QStringLiteral("goods-in never asked in round %1").arg(i));
    const bool issued = issue(knr, db);
    touch(mark(QStringLiteral("issued-"), i));
    if (!issued) fail(QStringLiteral("not issued while the SAP question stood: ") + knr);
}

// Her unit of the round marked on the issue list while her stored group still allowed it; the
// booking once the other workstation restricted her ("marked-").
void issueAcross(const QString& knr, long i, db::Database& db)
{
    issue(knr, db, QString(), [&] {
        touch(mark(QStringLiteral("listed-"), i));
        if (!waitFor(mark(QStringLiteral("marked-"), i), 120000)) fail(QStringLiteral("no mark came in round %1").arg(i));
    });
    touch(mark(QStringLiteral("booked-"), i));
}

// Between the other workstation's list and its booking: by turns her recipient mark set (Rh
// negative units only) or her master's group corrected to "A" without its sign; after the booking
// both put back, so each round starts on "A +" unmarked.
void markAcross(const QString& pnr, long i, db::Database& db)
{
    if (!waitFor(mark(QStringLiteral("listed-"), i), 120000)) fail(QStringLiteral("no listing came in round %1").arg(i));
    const bool sign = i % 2 == 0;
    if (sign) mod_rhformel::WriteRhPosNeg(pnr, QStringLiteral("0001"), -1, true, db);
    else correctMaster(pnr, QStringLiteral("A"), db);
    touch(mark(QStringLiteral("marked-"), i));
    if (!waitFor(mark(QStringLiteral("booked-"), i), 120000)) fail(QStringLiteral("no booking came in round %1").arg(i));
    // Her mark comes off only as a person correcting her master takes it off.
    if (sign)
        db.transaction([&] {
            const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, {pnr, QString(), bloodgroup::Road::Correction, QStringLiteral("A +")});
            if (v) fail(*v);
            bloodgroup::openRecipientMark(db, v.checked(), 0);
            mod_rhformel::UpdateRHPosNeg4Patstammm(pnr, QStringLiteral("0"), db);
        });
    else correctMaster(pnr, QStringLiteral("A +"), db);
    ack(sign ? QStringLiteral("marked %1 RHPosNeg").arg(i) : QStringLiteral("marked %1 A").arg(i));
}

// The crossmatch module's lock as its menu command takes it (check; on 0 or 4 the write and the
// attempt file gone; a write lost to another workstation checked again), the screen then kept open
// for three rounds of 2 ms and closed with the lock's clean-up.
void crossmatchTurn()
{
    static int working = -1;
    if (working >= 0) {
        QThread::msleep(2);
        if (++working < 3) {
            ack(QStringLiteral("working"));
            return;
        }
        Module10::krtest_check_on_login();
        working = -1;
        ack(QStringLiteral("closed"));
        return;
    }
    // The holder the last message named, with the time since which it holds the module.
    const auto holder = [] {
        static const QRegularExpression named(QStringLiteral("^Derzeit benutzt (?:noch immer )?das Modul KREUZTEST .* auf dem Rechner (\\S+) seit "
                                                             "(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d)(?: Bitte informieren|$)"));
        const QStringList shown = platform::script::shownPrompts();
        const QRegularExpressionMatch m = named.match(shown.value(shown.size() - 1));
        return m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) : QStringLiteral("unnamed ") + shown.join(QLatin1Char('|'));
    };
    short result = 0;
    Module10::check_krtest_login(result);
    if (result != 0 && result != 4) {
        ack(QStringLiteral("refused %1 ").arg(result) + holder());
        return;
    }
    if (Module10::write_krtest_login()) {
        if (QFile::exists(Module10::LockAttemptFile())) QFile::remove(Module10::LockAttemptFile());
        working = 0;
        ack(QStringLiteral("entered %1").arg(result));
        return;
    }
    short again = 0;
    Module10::check_krtest_login(again);
    // Its own take-over claimed (and logged) but taken over by the other's before the write: the
    // count of its presses begins anew.
    ack((result == 4 ? QStringLiteral("lost %1 ") : QStringLiteral("taken %1 ")).arg(again) + (again == 4 ? QString() : holder()));
}

}  // namespace

bool handles(const QString& write)
{
    return write == QLatin1String("releaseheld") || write == QLatin1String("verdictby") || write == QLatin1String("autologous") ||
           write == QLatin1String("rhformula") || write == QLatin1String("sapasked") || write == QLatin1String("issueasked") ||
           write == QLatin1String("idleunit") || write == QLatin1String("verdictacross") || write == QLatin1String("correctbetween") ||
           write == QLatin1String("issueacross") || write == QLatin1String("markacross") || write == QLatin1String("krtestturns");
}

void round(const QString& write, const QString& argument, const QString& second, long i, db::Database& db)
{
    const QString knr = unitNumber(argument, i);
    if (write == QLatin1String("releaseheld")) releaseHeld(second, knr);
    else if (write == QLatin1String("verdictby")) judge(second, knr, int(i % 3) + 1);
    else if (write == QLatin1String("autologous")) receiveAutologous(second, knr, db);
    else if (write == QLatin1String("sapasked")) receiveAsked(knr, i);
    else if (write == QLatin1String("issueasked")) issueAsked(knr, i, db);
    else if (write == QLatin1String("verdictacross")) judgeAcrossACorrection(second, knr, i);
    else if (write == QLatin1String("correctbetween")) correctBetween(argument, i, db);
    else if (write == QLatin1String("issueacross")) issueAcross(knr, i, db);
    else if (write == QLatin1String("markacross")) markAcross(argument, i, db);
    else if (write == QLatin1String("krtestturns")) crossmatchTurn();
    else if (write == QLatin1String("idleunit")) {
        db.transaction([&] {
            db.query(QStringLiteral("SELECT COUNT(*) FROM blutban1 WHERE AKTIV = -1"));
            ack(QStringLiteral("open %1").arg(i));
            QThread::sleep(argument.toULong());
        });
        ack(QStringLiteral("closed %1").arg(i));
    }
    else if (write == QLatin1String("rhformula")) {
        // Ten stores a round: an assignment's round takes about as long.
        QString group;
        for (int k = 0; k < 10; ++k) {
            group = k % 2 == 0 ? QStringLiteral("A +CcD.ee-") : QStringLiteral("A +ccD.Ee-");
            const mod_rhformel::RhFormelStore r = mod_rhformel::StoreErgRhFormel(argument, QStringLiteral("0001"), group, db);
            if (!r.stored)
                fail(QStringLiteral("the formula was not stored: ") + r.refusal + QLatin1Char(' ') + r.groups.master + QLatin1Char('/') +
                     r.groups.request);
        }
        ack(QStringLiteral("formula %1 ").arg(i) + group);
    }
}

StockRowHold::StockRowHold(bool sqlite, const QString& target, const QString& knr, const QString& bart)
{
    std::promise<void> taken;
    std::future<void> held = taken.get_future();
    const int ms = int(QRandomGenerator::global()->bounded(20, 200));
    thread_ = std::thread([this, sqlite, target, knr, bart, ms, taken = std::move(taken)]() mutable {
        bool signalled = false;
        try {
            db::Database other = sqlite ? db::Database::openSqlite(target) : db::Database::openOdbc(target);
            other.transaction([&] {
                other.query(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ? AND bart = ? AND AKTIV = -1") + other.forUpdate(), {knr, bart});
                if (!signalled) taken.set_value();
                signalled = true;
                QThread::msleep(ms);
            });
            other.close();
        } catch (const std::exception& e) {
            failure_ = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure_ = QStringLiteral("unknown");
        }
        if (!signalled) taken.set_value();
    });
    held.wait();
}

StockRowHold::~StockRowHold()
{
    thread_.join();
    if (!failure_.isEmpty()) fail(QStringLiteral("the second connection's hold failed: ") + failure_);
}

}  // namespace hemora::reliability::lockraces
