#include "CrossmatchWord.h"
#include "UnitSteps.h"
#include "Workstation.h"

#include "controls/UserActions.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/BloodGroupCheck.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/mod_ASTMGlob.h"
#include "platform/Platform.h"
#include "units/frmKonsRetour.h"
#include "units/frmKonsZuweis.h"
#include "units/frmKrtst.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

namespace hemora::reliability::xmword {

namespace {

const QString kStamp = QStringLiteral("yyyy.MM.ddhh:mm:ss");

// The two workstations' marks in their shared folder.
QString mark(const QString& what, long i) { return qEnvironmentVariable("HEMORA_SHARED_DIR") + QLatin1Char('/') + what + QString::number(i); }

void waitFor(const QString& what, long i)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(mark(what, i))) {
        if (waited.elapsed() > 120000) fail(QStringLiteral("no %1 came in round %2").arg(what).arg(i));
        QThread::msleep(5);
    }
}

void touch(const QString& what, long i)
{
    QFile f(mark(what, i));
    if (!f.open(QIODevice::WriteOnly)) fail(QStringLiteral("no mark ") + mark(what, i));
}

// The analyser's site: its result lines read as nine components, the eight reaction cells and the
// verdict text; its samples carry the patient number as their day number. Put back when it ends.
class AnalyserSite {
public:
    AnalyserSite()
    {
        for (const QString& n : names_) kept_ << settings::integer(n);
        const QList<int> site{3, 0, 4, 2, 1};
        for (qsizetype n = 0; n < names_.size(); ++n) settings::setInteger(names_.at(n), site.at(n));
        if (gAstmFieldDelim.isEmpty()) gAstmFieldDelim = QStringLiteral("|");
        if (gAstmComponentDelim.isEmpty()) gAstmComponentDelim = QStringLiteral("^");
    }
    ~AnalyserSite()
    {
        for (qsizetype n = 0; n < names_.size(); ++n) settings::setInteger(names_.at(n), kept_.at(n));
    }
    AnalyserSite(const AnalyserSite&) = delete;
    AnalyserSite& operator=(const AnalyserSite&) = delete;

private:
    const QStringList names_{QStringLiteral("ASTM"), QStringLiteral("ERG_DETAIL_KT"), QStringLiteral("ERG_DETAIL_KT_ANZ"),
                             QStringLiteral("ERG_DETAIL_COL_ANZ"), QStringLiteral("ASTMORTHOPNR_IST_KISNR")};
    QList<int> kept_;
};

const QString kCompatible = QStringLiteral("-^-^-^-^-^-^-^-^Kompatibel");
const QString kIncompatible = QStringLiteral("-^-^-^-^-^-^-^-^Inkompatibel");

// A run of the analyser for her unit as its intake files it (the site set up its result
// definition), a second later than every run of the unit before; with `order` the order's own
// record first. A run of a later order carries a day number of its own. Its stamp.
QString fileRun(db::Database& db, const QString& pnr, const QString& knr, const QString& cells, bool order, const QString& kisnr)
{
    QDateTime at = QDateTime::currentDateTime();
    const auto last = db.scalar(QStringLiteral("SELECT MAX(WANNEIN) FROM ASTMSampleDetail WHERE KNR = ? AND HEMORATEST = 'KP'"), {knr});
    if (last && !last->isNull()) {
        const QDateTime before = QDateTime::fromString(last->toString().trimmed(), kStamp);
        if (before.isValid() && before >= at.addMSecs(-at.time().msec())) at = before.addSecs(1);
    }
    const QString stamp = at.toString(kStamp);
    const QString o = crossmatchOrderLine(kisnr, knr), p = QStringLiteral("P|1|") + pnr;
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            if (order)
                db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, KNR, WEREIN, WANNEIN, DETAILSTATUS, "
                                          "ASTMO, ASTMP, SENDETYP, AKTIV) VALUES (?, '0001', 'KP', ?, ?, 12, ?, 'NEW', ?, ?, 'B_A', -1)"),
                           {pnr, kisnr, knr, at.addSecs(-60).toString(kStamp), o, p});
            db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, "
                                      "AKTIV) VALUES (?, '0001', 'KP', 'RESULT', ?, 'S', -9999, ?, ?, -1)"),
                       {pnr, knr, stamp, kisnr});
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, KNR, WEREIN, WANNEIN, DETAILSTATUS, "
                                      "ASTMO, ASTMP, ASTMR, ASTMT, SENDETYP, AKTIV) VALUES (?, '0001', 'KP', ?, ?, -9999, ?, 'RESULT', ?, ?, ?, '', "
                                      "'A_B', -1)"),
                       {pnr, kisnr, knr, stamp, o, p, QStringLiteral("R|1|^^^XM^KT|") + cells + QStringLiteral("|||N||F")});
        });
    });
    return stamp;
}

// The crossmatch screen opened, another workstation's lock waited for a moment; nothing when it
// stays held.
frmKrtst* openHeldScreen()
{
    for (int tries = 0; tries < 20; ++tries) {
        if (frmKrtst* s = openCrossmatch()) return s;
        QThread::msleep(150);
    }
    return nullptr;
}

// Her unit's entry opened on the crossmatch screen: from the view of requests with an analyser
// result (its newest run taken into the entry), or from the list by hand.
frmKrtst* enter(const QString& pnr, const QString& knr, bool fromTheRun)
{
    frmKrtst* s = openHeldScreen();
    if (!s) return nullptr;
    if (fromTheRun) {
        s->pbASTM->click();
        QMetaObject::invokeMethod(s->Timer2(), "timeout", Qt::DirectConnection);
    }
    const int at = crossmatchRow(*s, pnr, knr);
    if (at < 0) fail(QStringLiteral("her unit is not on the crossmatch list: ") + knr);
    test::userClickRow(*s->SSDBGrid1, at);
    s->Command3->click();
    return s;
}

// The entry committed "JA": pressed on the verdict button, or set on it as a stale screen might show
// it where the analyser's word keeps the button from "JA". What the screen said.
QString commitJa(frmKrtst& s)
{
    for (int n = 0; n < 6 && s.verdict() != QLatin1String("JA"); ++n) s.CommandButton1->click();
    if (s.verdict() != QLatin1String("JA")) s.setVerdictButton(QStringLiteral("JA"), QColor(0, 255, 0), 24);
    s.Command1->click();
    platform::script::clearShown();
    s.Command8->click();
    const QString said = platform::script::shownPrompts().join(QLatin1Char('|'));
    closeCrossmatch();
    return said;
}

int verdictsJa(db::Database& db, const QString& knr)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE knr = ? AND KR_OK = 'JA'"), {knr}).value_or(0).toInt();
}

bool reservedForHer(db::Database& db, const QString& pnr, const QString& knr)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND Pnr = ? AND stat = 'RES' AND AKTIV = -1"), {knr, pnr}).has_value();
}

// Nothing stored "JA" over the analyser's word, the unit stays reserved for her and never issues.
void neverOut(db::Database& db, const QString& pnr, const QString& knr, const QString& what, const QString& said)
{
    if (verdictsJa(db, knr) != 0) fail(QStringLiteral("\"JA\" stored ") + what + QStringLiteral(": ") + knr + QStringLiteral(" [said ") + said + QLatin1Char(']'));
    if (!reservedForHer(db, pnr, knr)) fail(QStringLiteral("no longer reserved for her ") + what + QStringLiteral(": ") + knr);
    if (issue(knr, db)) fail(QStringLiteral("issued ") + what + QStringLiteral(": ") + knr);
}

// The unit's crossmatch ordered again for the analyser, as the assignment orders it.
void orderAgain(db::Database& db, const QString& pnr, const QString& knr)
{
    if (!db.scalar(QStringLiteral("SELECT 1 FROM syspara WHERE BEZEICHNUN = 'ASTM_SENDERID1' AND AKTIV = -1")))
        db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('ASTM_SENDERID1', 'S', -1)"));
    astm::AnalyserOrder order{pnr, QStringLiteral("0001"), QStringLiteral("KP"), QStringLiteral("XM"), QStringLiteral("KT"),
                              pnr + QStringLiteral("R"), QStringLiteral("MUSTER EVA"), knr, QStringLiteral("EK"), gUserCode};
    if (astm::writeAnalyserOrder(order, db) != astm::OrderResult::Written) fail(QStringLiteral("the crossmatch was not ordered again: ") + knr);
}

// The analyser's runs of her unit cancelled, as the settings screen's "stornieren" cancels open results.
void cancelRuns(const QString& knr, db::Database& db)
{
    CSQLWheres samples;
    samples.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
    samples.Add(QStringLiteral("AKTIV = -1"));
    samples.Add(QStringLiteral("KNR = ?"), QString(), {knr});
    CSQLWheres details;
    details.Add(QStringLiteral("DETAILSTATUS = 'RESULT'"));
    details.Add(QStringLiteral("AKTIV = -1"));
    details.Add(QStringLiteral("KNR = ?"), QString(), {knr});
    CASTMDBWork gw;
    gw.DeactivateASTMSamplesOrtho(samples, details, db);
    if (gw.IsError()) fail(QStringLiteral("the runs were not cancelled: ") + knr);
}

// The return window: the issued unit given back, ready for her again or into the free stock.
void giveBackAs(const QString& knr, bool ready, db::Database& db)
{
    auto s = std::make_unique<frmKonsRetour>();
    s->show();
    s->Form_Activate();
    control<QLineEdit>(s.get(), "Text1")->setText(knr);
    control<QComboBox>(s.get(), "Combo1")->setCurrentText(QStringLiteral("EK"));
    control<QPushButton>(s.get(), "Command2")->click();
    control<QRadioButton>(s.get(), ready ? "Option2_1" : "Option2_0")->setChecked(true);
    control<QRadioButton>(s.get(), "Kons_OK")->click();
    control<QPushButton>(s.get(), "Command3")->click();
    const bool returned = db.scalar(QStringLiteral("SELECT 1 FROM retour WHERE knr = ?"), {knr}).has_value();
    ack((returned ? (ready ? QStringLiteral("returnedready ") : QStringLiteral("returned ")) : QStringLiteral("passed ")) + knr);
}

void withdrawGroup(db::Database& db, const QString& pnr)
{
    db.transaction([&] {
        const bloodgroup::Verdict v = bloodgroup::checkAgainstStored(db, {pnr, QString(), bloodgroup::Road::Clear, QString()});
        if (v) fail(QStringLiteral("her group could not be withdrawn elsewhere: ") + *v);
        bloodgroup::writeMaster(db, v.checked(), std::nullopt, std::nullopt);
    });
}

// Her reserved unit's compatible run taken on the analyser view; `between` runs once the entry
// holds it, then "JA" is committed.
void olderRunJa(db::Database& db, const QString& pnr, const QString& knr, const std::function<void()>& between)
{
    const AnalyserSite site;
    fileRun(db, pnr, knr, kCompatible, true, pnr);
    frmKrtst* s = enter(pnr, knr, true);
    if (!s) {
        ack(QStringLiteral("locked ") + knr);
        return;
    }
    between();
    const QString said = commitJa(*s);
    const bool refused = said.contains(QStringLiteral("liegt ein neueres Analysenergebnis vom"));
    ack((refused ? QStringLiteral("refused ") : QStringLiteral("judged ")) + knr);
    if (!refused) fail(QStringLiteral("a JA on an older run over a newer incompatible one was not refused by name: ") + knr + QStringLiteral(" [said ") + said + QLatin1Char(']'));
}

// Her reserved unit answered "Inkompatibel"; its entry opened by hand, `between` runs, then "JA".
void handJaOverIncompatible(db::Database& db, const QString& pnr, const QString& knr, const std::function<void()>& between)
{
    const AnalyserSite site;
    fileRun(db, pnr, knr, kIncompatible, true, pnr);
    frmKrtst* s = enter(pnr, knr, false);
    if (!s) {
        ack(QStringLiteral("locked ") + knr);
        return;
    }
    between();
    const QString said = commitJa(*s);
    ack((verdictsJa(db, knr) == 0 ? QStringLiteral("refused ") : QStringLiteral("judged ")) + knr);
    if (verdictsJa(db, knr) != 0) fail(QStringLiteral("\"JA\" stored by hand over the analyser's incompatible: ") + knr + QStringLiteral(" [said ") + said + QLatin1Char(']'));
}

bool assignCrossmatchedElsewhere(const QString& pnr, const QString& knr);

void xmReturn(db::Database& db, const QString& pnr, const QString& knr, long i)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    // Every third unit crossmatched elsewhere: given back ready, its new movement keeps the mark.
    if (i % 3 == 2) {
        if (!assignCrossmatchedElsewhere(pnr, knr) || !issue(knr, db)) return;
        giveBackAs(knr, true, db);
        return;
    }
    if (assign(pnr, knr).isEmpty()) return;
    {
        const AnalyserSite site;
        fileRun(db, pnr, knr, kCompatible, true, pnr);
        ack(QStringLiteral("answered ") + knr);
        frmKrtst* s = enter(pnr, knr, true);
        if (!s) {
            ack(QStringLiteral("locked ") + knr);
            return;
        }
        const QString said = commitJa(*s);
        if (verdictsJa(db, knr) == 0) fail(QStringLiteral("the analyser's compatible run did not give JA: ") + knr + QStringLiteral(" [said ") + said + QLatin1Char(']'));
        ack(QStringLiteral("taken ") + knr);
    }
    if (!issue(knr, db)) return;
    giveBackAs(knr, i % 3 == 0, db);
}

}  // namespace

bool handles(const QString& write)
{
    return write == QLatin1String("olderja") || write == QLatin1String("newerrun") || write == QLatin1String("handjaheld") ||
           write == QLatin1String("reorderbetween") || write == QLatin1String("plasmaheld") || write == QLatin1String("withdrawbetween") ||
           write == QLatin1String("xmreturn");
}

void round(const QString& write, const QString& argument, const QString& second, long i, db::Database& db)
{
    const QString knr = unitNumber(argument, i);
    if (write == QLatin1String("olderja")) {
        olderRunJa(db, second, knr, [&] {
            touch(QStringLiteral("shown-"), i);
            waitFor(QStringLiteral("filed-"), i);
        });
    } else if (write == QLatin1String("newerrun")) {
        waitFor(QStringLiteral("shown-"), i);
        const AnalyserSite site;
        fileRun(db, second, knr, kIncompatible, false, second + QStringLiteral("N"));
        touch(QStringLiteral("filed-"), i);
        ack(QStringLiteral("filed ") + knr);
    } else if (write == QLatin1String("handjaheld")) {
        handJaOverIncompatible(db, second, knr, [&] {
            touch(QStringLiteral("entered-"), i);
            waitFor(QStringLiteral("ordered-"), i);
        });
    } else if (write == QLatin1String("reorderbetween")) {
        waitFor(QStringLiteral("entered-"), i);
        orderAgain(db, second, knr);
        touch(QStringLiteral("ordered-"), i);
        ack(QStringLiteral("ordered ") + knr);
    } else if (write == QLatin1String("plasmaheld")) {
        const bool out = issue(knr, db, QString(), [&] {
            touch(QStringLiteral("listed-"), i);
            waitFor(QStringLiteral("withdrawn-"), i);
        });
        touch(QStringLiteral("booked-"), i);
        const QStringList said = platform::script::shownPrompts();
        if (!out && said.filter(QStringLiteral("ist keine Blutgruppe gespeichert")).isEmpty())
            fail(QStringLiteral("her plasma's issue was refused without the gate's words: ") + knr + QStringLiteral(" [said ") + said.join(QLatin1Char('|')) + QLatin1Char(']'));
    } else if (write == QLatin1String("withdrawbetween")) {
        waitFor(QStringLiteral("listed-"), i);
        withdrawGroup(db, argument);
        touch(QStringLiteral("withdrawn-"), i);
        waitFor(QStringLiteral("booked-"), i);
        correctGroupElsewhere(db, argument, QStringLiteral("A +"));
        ack(QStringLiteral("withdrawn %1").arg(i));
    } else if (write == QLatin1String("xmreturn")) {
        // Each life begins on another of the three returns.
        xmReturn(db, second, knr, i + argument.mid(1).toLong() / 10000);
    }
}

void analyserWordEvent(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty()) return;
    const int variant = int(turn % 4);
    QString what;
    if (variant == 0 || variant == 1) {
        // Ordered anew, or the open results cancelled, after the analyser's "Inkompatibel": the
        // answer stands until a newer run replaces it.
        what = variant == 0 ? QStringLiteral("over the analyser's incompatible ordered anew")
                            : QStringLiteral("over the analyser's incompatible cancelled");
        handJaOverIncompatible(db, pnr, knr, [&] {
            if (variant == 0) orderAgain(db, pnr, knr);
            else cancelRuns(knr, db);
        });
    } else if (variant == 2) {
        // Positive cells without a text: the cells speak.
        what = QStringLiteral("by hand over the analyser's positive cells");
        const AnalyserSite site;
        fileRun(db, pnr, knr, QStringLiteral("M2+^-^-^-^1+^-^-^-^"), true, pnr);
        frmKrtst* s = enter(pnr, knr, false);
        if (!s) {
            ack(QStringLiteral("locked ") + knr);
            return;
        }
        commitJa(*s);
        ack(QStringLiteral("refused ") + knr);
    } else {
        // Her older compatible run taken while the analyser files a newer incompatible one.
        what = QStringLiteral("on an older run");
        olderRunJa(db, pnr, knr, [&] {
            const AnalyserSite site;
            fileRun(db, pnr, knr, kIncompatible, false, pnr + QStringLiteral("N"));
        });
    }
    {
        const AnalyserSite site;
        neverOut(db, pnr, knr, what, platform::script::shownPrompts().join(QLatin1Char('|')));
    }
    siteRulesHold(db, QStringLiteral("the analyser's word ") + what + QLatin1Char(' ') + knr, {pnr, knr});
}

namespace {
bool releaseWithoutCrossmatch(const QString& pnr, const QString& knr);
QString unitState(db::Database& db, const QString& knr);
}  // namespace

void uncertainGroupEvent(db::Database& db, const QString& pnr, const QString& knr, const QString& ffp, long turn)
{
    const int variant = int(turn % 4);
    if (variant == 3) {
        // Her A + red cells reserved while her group stood, the group withdrawn elsewhere, then
        // released "OHNE KREUZTEST": with no group stored only what every recipient tolerates goes.
        receive({knr});
        ack(QStringLiteral("received ") + knr);
        if (assign(pnr, knr).isEmpty()) return;
        withdrawGroup(db, pnr);
        const bool released = releaseWithoutCrossmatch(pnr, knr);
        const bool out = released && issue(knr, db);
        const QString state = unitState(db, knr);
        correctGroupElsewhere(db, pnr, QStringLiteral("A +"));
        if (db.scalar(QStringLiteral("SELECT 1 FROM kr_anal WHERE knr = ? AND KR_OK = 'O_KT' AND aktiv = -1"), {knr}) || out)
            fail(QStringLiteral("her A + red cells released without crossmatch or issued with no group of hers stored: ") + knr + QLatin1Char(' ') + state);
        siteRulesHold(db, QStringLiteral("the release without her group ") + knr, {pnr, knr});
        return;
    }
    if (variant < 2) {
        receive({knr});
        ack(QStringLiteral("received ") + knr);
        if (assign(pnr, knr).isEmpty()) return;
        bool judged = false;
        for (int tries = 0; tries < 20 && !(judged = crossmatch(pnr, knr)); ++tries) QThread::msleep(150);
        if (!judged) return;
        // Her master as an older site wrote it: the sign undeterminable, or no group determinable.
        const QString stored = variant == 0 ? QStringLiteral("A N") : QStringLiteral("NB+");
        asSiteSetUp(db, [&] { db.execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = ? AND aktiv = -1"), {stored, pnr}); });
        const bool out = issue(knr, db);
        correctGroupElsewhere(db, pnr, QStringLiteral("A +"));
        if (out) fail(QStringLiteral("an A + unit went out for her stored group \"") + stored + QStringLiteral("\": ") + knr);
        siteRulesHold(db, QStringLiteral("the issue refused for group ") + stored + QLatin1Char(' ') + knr, {pnr, knr});
        return;
    }
    // Her A plasma ready for her, her group withdrawn on another workstation before the issue:
    // with no group stored only AB goes.
    receive({ffp}, QStringLiteral("FFP"));
    ack(QStringLiteral("received ") + ffp);
    if (assign(pnr, ffp, QStringLiteral("FFP")).isEmpty()) return;
    withdrawGroup(db, pnr);
    const bool out = issue(ffp, db);
    correctGroupElsewhere(db, pnr, QStringLiteral("A +"));
    if (out) fail(QStringLiteral("her A plasma went out with no group of hers stored: ") + ffp);
    siteRulesHold(db, QStringLiteral("her plasma without her group ") + ffp, {pnr, ffp});
}

void multipleCrossmatchReturn(db::Database& db, const QString& pnr, const QString& knr)
{
    const int kept = settings::integer(QStringLiteral("MEHRFACHKREUZEN"));
    const auto keep = qScopeGuard([&] { settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), kept); });
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (assign(pnr, knr).isEmpty()) return;
    bool judged = false;
    for (int tries = 0; tries < 20 && !(judged = crossmatch(pnr, knr)); ++tries) QThread::msleep(150);
    if (!judged || !issue(knr, db)) return;
    giveBackAs(knr, false, db);
    const auto open = db.scalar(QStringLiteral("SELECT COUNT(*) FROM konsbew WHERE knr = ? AND aktiv = -1"), {knr}).value_or(0).toInt();
    const bool free = db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR = ? AND AKTIV = -1 AND (stat IS NULL OR TRIM(stat) = '') "
                                               "AND (Pnr IS NULL OR TRIM(Pnr) = '')"),
                                {knr})
                          .has_value();
    if (!free || open != 0)
        fail(QStringLiteral("given back into the free stock under several crossmatches, not free or a movement of hers open: ") + knr);
    siteRulesHold(db, QStringLiteral("the free-stock return under several crossmatches ") + knr, {pnr, knr});
}

namespace {

// Her unit released on the crossmatch screen "OHNE KREUZTEST", no crossmatch to follow.
bool releaseWithoutCrossmatch(const QString& pnr, const QString& knr)
{
    frmKrtst* s = openHeldScreen();
    if (!s) {
        ack(QStringLiteral("locked ") + knr);
        return false;
    }
    const int at = crossmatchRow(*s, pnr, knr);
    if (at < 0) fail(QStringLiteral("her unit is not on the crossmatch list: ") + knr);
    test::userClickRow(*s->SSDBGrid1, at);
    s->Command3->click();
    for (int n = 0; n < 3; ++n) s->CommandButton1->click();
    s->Check5->setChecked(false);
    s->Command1->click();
    s->Command8->click();
    closeCrossmatch();
    ack(QStringLiteral("releasedokt ") + knr);
    return true;
}

// The assignment screen: her red cells assigned as crossmatched elsewhere and the assignment completed.
bool assignCrossmatchedElsewhere(const QString& pnr, const QString& knr)
{
    const QString keptReport = settings::text(QStringLiteral("FK_REPORT"));
    const auto keptPrint = konsZuweisServices().PrintKonsBefFK;
    const auto keep = qScopeGuard([&] {
        settings::setText(QStringLiteral("FK_REPORT"), keptReport);
        konsZuweisServices().PrintKonsBefFK = keptPrint;
    });
    settings::setText(QStringLiteral("FK_REPORT"), QStringLiteral("FK"));
    konsZuweisServices().PrintKonsBefFK = [](const hemora::Released&, const QString&, const QString&, const QString&, const QString&,
                                             const QString&, const QString&, const QString&, const QString&, KonsZuweisServices::Db&) {};
    auto z = openRequest(pnr, QStringLiteral("EK"));
    const QString unit = pick(z->SSDBGrid3, knr);
    if (unit.isEmpty()) {
        ack(QStringLiteral("none ") + knr);
        z->close();
        return false;
    }
    z->ssdbgrid3_Click();
    if (z->chkFK->isHidden()) fail(QStringLiteral("the assignment offers no crossmatch made elsewhere for ") + knr);
    z->chkFK->setChecked(true);
    z->Command4->click();
    if (z->Command3->isEnabled()) z->Command3->click();
    z->close();
    ack(QStringLiteral("assignedfk ") + knr + QLatin1Char(' ') + pnr);
    return true;
}

QString currentMark(db::Database& db, const QString& knr)
{
    const auto m = db.scalar(QStringLiteral("SELECT COALESCE(Status, '') FROM konsbew WHERE knr = ? AND aktiv = -1"), {knr});
    return m ? m->toString().trimmed() : QStringLiteral("(none)");
}

// The unit's stock row, assignments and movements, for a failure's message.
QString unitState(db::Database& db, const QString& knr)
{
    QStringList out;
    for (const char* sql : {"SELECT 'blutban1', stat, Pnr FROM blutban1 WHERE KNR = ? AND AKTIV = -1",
                            "SELECT 'konszu', stat, pnr, aktiv FROM konszu WHERE knr = ?",
                            "SELECT 'konsbew', was, COALESCE(vonwo, ''), aktiv, COALESCE(Status, ''), COALESCE(aladat, '') FROM konsbew WHERE knr = ?",
                            "SELECT 'kr_anal', KR_OK, aktiv, COALESCE(Anadatum, '') FROM kr_anal WHERE knr = ?"}) {
        const db::Recordset rs = db.query(QString::fromLatin1(sql), {knr});
        for (const auto& r : rs.rows()) {
            QStringList fields;
            for (const QVariant& v : r) fields << v.toString().trimmed();
            out << fields.join(QLatin1Char('/'));
        }
    }
    return out.join(QLatin1Char(' ')) + QStringLiteral(" [said ") + platform::script::shownPrompts().join(QLatin1Char('|')) + QLatin1Char(']');
}

}  // namespace

void returnedReadyEvent(db::Database& db, const QString& pnr, const QString& knr, long turn)
{
    receive({knr});
    ack(QStringLiteral("received ") + knr);
    if (turn % 2 == 0) {
        if (assign(pnr, knr).isEmpty() || !releaseWithoutCrossmatch(pnr, knr)) return;
        if (!db.scalar(QStringLiteral("SELECT 1 FROM kr_anal WHERE knr = ? AND KR_OK = 'O_KT' AND aktiv = -1"), {knr}))
            fail(QStringLiteral("not released without crossmatch: ") + knr + QStringLiteral(" [said ") + platform::script::shownPrompts().join(QLatin1Char('|')) + QLatin1Char(']'));
        if (!issue(knr, db)) return;
        giveBackAs(knr, true, db);
        siteRulesHold(db, QStringLiteral("the release without crossmatch given back ") + knr, {pnr, knr});
        // The next day the release no longer carries it: crossmatched or released anew only.
        // (The day's run of the daily program is not what is asked here.)
        const int daily = settings::integer(QStringLiteral("DAYLY_CHECK"));
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
        clock::setForTest([] { return QDateTime::currentDateTime().addDays(1); });
        const bool out = issue(knr, db);
        clock::setForTest({});
        settings::setInteger(QStringLiteral("DAYLY_CHECK"), daily);
        if (out) fail(QStringLiteral("a unit released without crossmatch went out again the next day: ") + knr + QLatin1Char(' ') + unitState(db, knr));
        siteRulesHold(db, QStringLiteral("the release without crossmatch asked for the next day ") + knr, {pnr, knr});
        return;
    }
    if (!assignCrossmatchedElsewhere(pnr, knr)) return;
    if (currentMark(db, knr) != QLatin1String("FK")) {
        // Another workstation's closing sweep of the issue screen booked the ready unit's movement
        // between the assignment and its completion, without the mark: it goes nowhere without a
        // crossmatch then.
        const QString state = unitState(db, knr);
        if (issue(knr, db)) fail(QStringLiteral("a unit without crossmatch and without the mark of one made elsewhere went out: ") + knr + QLatin1Char(' ') + state);
        ack(QStringLiteral("fkunmarked ") + knr);
        return;
    }
    if (!issue(knr, db)) return;
    giveBackAs(knr, true, db);
    if (currentMark(db, knr) != QLatin1String("FK"))
        fail(QStringLiteral("given back ready, its new movement lost the mark of the crossmatch made elsewhere: ") + knr + QLatin1Char(' ') + unitState(db, knr));
    if (!issue(knr, db)) fail(QStringLiteral("given back ready, it no longer goes out on the crossmatch made elsewhere: ") + knr + QLatin1Char(' ') + unitState(db, knr));
    siteRulesHold(db, QStringLiteral("the unit crossmatched elsewhere given back ready ") + knr, {pnr, knr});
}

}  // namespace hemora::reliability::xmword
