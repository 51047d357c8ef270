#include "GroupRaces.h"

#include "Workstation.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "data/BloodGroupCheck.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "serology/Module10.h"
#include "serology/mod_rhformel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace hemora::reliability::groupraces {

namespace {

const QString kAuf = QStringLiteral("0002");

QString mark(const QString& what, long i) { return qEnvironmentVariable("HEMORA_SHARED_DIR") + QStringLiteral("/group-") + what + QString::number(i); }

void waitFor(const QString& what, long i)
{
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(mark(what, i))) {
        if (waited.elapsed() > 120000) fail(QStringLiteral("the other workstation never came to ") + what + QStringLiteral(" in round %1").arg(i));
        QThread::msleep(2);
    }
}

void touch(const QString& what, long i)
{
    QFile f(mark(what, i));
    if (!f.open(QIODevice::WriteOnly)) fail(QStringLiteral("no mark ") + mark(what, i));
}

// Her master, admission 0002 with its open determination and unit request; `firstBy` another
// person's unconfirmed first reading "A +" in it; `confirmed` her group confirmed at admission 0001.
void admitted(db::Database& db, const QString& pnr, int firstBy = 0, bool confirmed = false)
{
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, Bgr, aktiv) "
                                      "VALUES (?, ?, 'GRUPPE', 'RACE', '01.02.1960', '1960.02.01', 'W', 'A +', -1)"),
                       {pnr + QStringLiteral("M"), pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)"), {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, ?, 'STAT1', -1)"),
                       {pnr + kAuf, pnr, kAuf});
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, code3, aktiv) VALUES (?, ?, ?, ?, ?, 0, 0, -1)"),
                       {pnr + kAuf, pnr, kAuf, firstBy ? QVariant(QStringLiteral("A +")) : QVariant(), firstBy});
            db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, Aufnahme, BART, Kanz, K_rest, aktiv) VALUES (?, ?, 'EK', 1, 1, -1)"), {pnr, kAuf});
            if (confirmed) {
                db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr + QStringLiteral("0001"), pnr});
                db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                           {pnr + QStringLiteral("0001"), pnr});
            }
            if (confirmed)
                db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, code3, aktiv) "
                                          "VALUES (?, ?, '0001', 'A +', 7, 8, 0, -1)"),
                           {pnr + QStringLiteral("0001"), pnr});
        });
    });
}

int activeCode2(db::Database& db, const QString& pnr)
{
    return db.scalar(QStringLiteral("SELECT MAX(code2) FROM Patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, kAuf}).value_or(0).toInt();
}

// The one-reading road's two units, the other workstation let in between them.
void singleRoad(const QString& prefix, long i, db::Database& db)
{
    settings::setInteger(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 1);
    settings::setInteger(QStringLiteral("BGR_TEST_TO_STAMM"), 1);
    const QString pnr = patient(prefix, i);
    admitted(db, pnr, 0, true);
    auto& confirm = lookupServices().bgr_zweitergebnis_eintrag;
    const auto kept = confirm;
    confirm = [&, kept](const QString& p, const QString& a, const QString& bgr, db::Database& d, bool abo, bool sign, FiledResult* filed,
                        bloodgroup::Single alone) {
        if (db::unitOpen()) fail(QStringLiteral("the one-reading road confirms inside the unit that recorded the reading"));
        touch(QStringLiteral("recorded-"), i);
        waitFor(QStringLiteral("between-"), i);
        return kept(p, a, bgr, d, abo, sign, filed, alone);
    };
    // As the analysis screen's commit: no first reading of this one recorded yet.
    gBgrFirstResultDone = 0;
    short ok = 0;
    QString master = QStringLiteral("A +"), eoz;
    Module8::bgr_pruefung(QStringLiteral("A +"), master, QString(), 0, 0, kAuf, pnr, ok, QString(), nullptr, db, eoz, QString(), QString(), 0, 0);
    confirm = kept;
    if (!QFile::exists(mark(QStringLiteral("recorded-"), i))) fail(QStringLiteral("the reading never came to its confirmation: ") + pnr);
    if (!db.scalar(QStringLiteral("SELECT 1 FROM Patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = 0 AND code1 = ? AND BGR = 'A +'"),
                   {pnr, kAuf, gUserCode.toInt()}))
        fail(QStringLiteral("the reading was not recorded before the other workstation withdrew it: ") + pnr);
    ack((activeCode2(db, pnr) == gUserCode.toInt() ? QStringLiteral("confirmed ") : QStringLiteral("refused ")) + pnr);
}

void intoSingle(const QString& prefix, long i, db::Database& db)
{
    settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
    const QString pnr = patient(prefix, i);
    waitFor(QStringLiteral("recorded-"), i);
    Module8::reset_codeandbgr(pnr, kAuf, db);
    const bool reread = i % 2 == 1;
    if (reread) {
        gBgrFirstResultDone = 0;
        Module10::bgr_erstergebnis_eintrag(pnr, kAuf, QStringLiteral("A +"), 0, db, {});
        if (gBgrFirstResultDone != 1) fail(QStringLiteral("the first reading after the withdrawal was not recorded: ") + pnr);
    }
    ack((reread ? QStringLiteral("reread ") : QStringLiteral("withdrawn ")) + pnr);
    touch(QStringLiteral("between-"), i);
}

// The Rh-formula commit's read for its questions, its store on what they showed.
void formulaAsked(const QString& pnr, long i, db::Database& db)
{
    const QString mine = QStringLiteral("A +ccD.EE-");
    if (!mod_rhformel::GetRhFormelGroups(pnr, QStringLiteral("0001"), db).agree()) fail(QStringLiteral("her groups disagree: ") + pnr);
    const QString current = bloodgroup::masterAsCompared(db, pnr);
    const QString shown = current.isNull() ? QString("") : current;
    touch(QStringLiteral("asked-"), i);
    waitFor(QStringLiteral("stored-"), i);
    const mod_rhformel::RhFormelStore r = mod_rhformel::StoreErgRhFormel(pnr, QStringLiteral("0001"), mine, db, std::nullopt, shown);
    if (r.stored) ack(QStringLiteral("stored %1").arg(i));
    else ack(QStringLiteral("refused %1 ").arg(i) + QString(r.refusal).replace(QLatin1String("\r\n"), QLatin1String(" ")));
}

void formulaBetween(const QString& pnr, long i, db::Database& db)
{
    // Each differs from the one before in its Kell, then in its formula.
    static const char* const groups[] = {"A +CcD.ee-", "A +CcD.ee+", "A +ccD.Ee+", "A +ccD.Ee-"};
    const QString group = QString::fromLatin1(groups[i % 4]);
    waitFor(QStringLiteral("asked-"), i);
    const mod_rhformel::RhFormelStore r = mod_rhformel::StoreErgRhFormel(pnr, QStringLiteral("0001"), group, db);
    if (!r.stored) fail(QStringLiteral("the formula between was not stored: ") + r.refusal);
    ack(QStringLiteral("formula %1 ").arg(i) + group);
    touch(QStringLiteral("stored-"), i);
}

// The withdrawal of a first reading in the master, the other workstation let in once it decided to
// empty the master (even rounds) or before it (odd rounds).
void withdrawDecided(const QString& prefix, long i, db::Database& db)
{
    settings::setInteger(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
    settings::setInteger(QStringLiteral("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR"), 0);
    const QString pnr = patient(prefix, i);
    admitted(db, pnr, 7);
    touch(QStringLiteral("admitted-"), i);
    const bool between = i % 2 == 0;
    if (!between) waitFor(QStringLiteral("confirmed-"), i);
    auto& empty = lookupServices().Patientenstamm_Leeren4BGR;
    const auto kept = empty;
    empty = [&, kept](const QString& p, db::Database& d) {
        // Decided inside the withdrawal's unit: the other workstation's confirmation comes now and
        // waits for it.
        if (between) {
            touch(QStringLiteral("decided-"), i);
            QThread::msleep(300);
        }
        kept(p, d);
    };
    Module8::reset_codeandbgr(pnr, kAuf, db);
    empty = kept;
    if (between && !QFile::exists(mark(QStringLiteral("decided-"), i)))
        fail(QStringLiteral("the withdrawal did not decide to empty the master: ") + pnr);
    touch(QStringLiteral("decided-"), i);
    ack(QStringLiteral("withdrawn ") + pnr);
}

void confirmDecided(const QString& prefix, long i, db::Database& db)
{
    const QString pnr = patient(prefix, i);
    waitFor(QStringLiteral("admitted-"), i);
    if (i % 2 == 0) waitFor(QStringLiteral("decided-"), i);
    QString group = QStringLiteral("A +");
    const bool confirmed = Module10::bgr_zweitergebnis_eintrag(pnr, kAuf, group, db);
    ack((confirmed ? QStringLiteral("confirmed ") : QStringLiteral("refused ")) + pnr);
    touch(QStringLiteral("confirmed-"), i);
}

}  // namespace

bool handles(const QString& write)
{
    return write == QLatin1String("singleroad") || write == QLatin1String("intosingle") || write == QLatin1String("formulaasked") ||
           write == QLatin1String("formulabetween") || write == QLatin1String("withdrawdecided") || write == QLatin1String("confirmdecided");
}

void round(const QString& write, const QString& argument, const QString& workstation, long i, db::Database& db)
{
    // The second workstation is another person.
    if (workstation == QLatin1String("WS2")) gUserCode = QStringLiteral("13");
    if (write == QLatin1String("singleroad")) singleRoad(argument, i, db);
    else if (write == QLatin1String("intosingle")) intoSingle(argument, i, db);
    else if (write == QLatin1String("formulaasked")) formulaAsked(argument, i, db);
    else if (write == QLatin1String("formulabetween")) formulaBetween(argument, i, db);
    else if (write == QLatin1String("withdrawdecided")) withdrawDecided(argument, i, db);
    else confirmDecided(argument, i, db);
}

}  // namespace hemora::reliability::groupraces
