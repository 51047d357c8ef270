#include "AutoVueRound.h"

#include "Workstation.h"
#include "core/Globals.h"
#include "core/VbStrings.h"
#include "data/IBgrAnalysisScreen.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/Platform.h"
#include "serology/Module10.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace hemora::reliability {

namespace {

// The entry's AutoVue run as the analysis screen holds it once it read the file.
struct ShownRun : IBgrAnalysisScreen {
    AutoVueRun run;
    QString resultText() const override { return {}; }
    void showDisplayForm(const QString&) override {}
    AstmSample astmSample(AstmSet) const override { return {}; }
    AutoVueRun autoVueRun() const override { return run; }
};

QString folder(const QString& shared) { return shared + QStringLiteral("/autovue/"); }
QString patient(const QString& tag, int i) { return QStringLiteral("V%1%2").arg(tag).arg(i); }

// A patient's records in an AutoVue result file, completed at `done`.
QByteArray records(const QString& pnr, const QString& done)
{
    return "P|1|" + pnr.toLatin1() + "\rO|1|S" + pnr.toLatin1() + "||^^^ABO\rR|1|^^^ABO^A|A|||||F||||" + done.toLatin1() + "\r";
}

void putFile(const QString& path, const QByteArray& body)
{
    const QString part = path + QStringLiteral(".part");
    QFile f(part);
    if (!f.open(QIODevice::WriteOnly) || f.write("H|\\^&|||AutoVue\r" + body + "L|1|N\r") < 0) fail(QStringLiteral("no file ") + part);
    f.close();
    QFile::remove(path);
    if (!QFile::rename(part, path)) fail(QStringLiteral("the file was not put in: ") + path);
}

// The file read as the analysis screen reads it, the patient's run shown on the entry.
ShownRun read(const QString& path, const QString& pnr)
{
    ShownRun s;
    if (!Schnittstelle::Import_from_Ortho(path)) fail(QStringLiteral("the AutoVue file was not read: ") + path);
    for (int k = 1; k <= Schnittstelle::AV_PatCount; ++k)
        if (vb::trim(Schnittstelle::AV_Patient[k].Pnr) == pnr)
            s.run = {path, pnr, QFileInfo(path).lastModified().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss")), Schnittstelle::AV_Patient[k].Digest};
    if (s.run.digest.isEmpty()) fail(QStringLiteral("no run of ") + pnr + QStringLiteral(" in ") + path);
    return s;
}

QString said() { return platform::script::shownPrompts().join(QLatin1Char('|')); }

}  // namespace

void autoVueFirstReading(db::Database& db, const QString& shared, const QString& tag, int i)
{
    const QString pnr = patient(tag, i);
    QDir().mkpath(folder(shared));
    asSiteSetUp(db, [&] {
        db.transaction([&] {
            db.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Geschlecht, aktiv) VALUES (?, ?, 'AUTOVUE', 'LAUF', 'W', -1)"),
                       {pnr + QStringLiteral("M"), pnr});
            db.execute(QStringLiteral("INSERT INTO Patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, '0001', -1)"), {pnr + QStringLiteral("0001"), pnr});
            db.execute(QStringLiteral("INSERT INTO Pat_stat (Intpstat, pnr, Aufnahme, stat, aktiv) VALUES (?, ?, '0001', 'STAT1', -1)"),
                       {pnr + QStringLiteral("0001"), pnr});
            db.execute(QStringLiteral("INSERT INTO Patbgr_a (Intpatbgr, pnr, Aufnahme, code1, code2, code3, aktiv) VALUES (?, ?, '0001', 0, 0, 0, -1)"),
                       {pnr + QStringLiteral("0001"), pnr});
        });
    });
    const QString path = folder(shared) + QStringLiteral("lauf%1.upl").arg(i);
    putFile(path, records(pnr, QStringLiteral("20240315100000")));
    ShownRun s = read(path, pnr);
    setBgrAnalysisScreen(&s);
    gBgrFirstResultDone = 0;
    platform::script::clearShown();
    Module10::bgr_erstergebnis_eintrag(pnr, QStringLiteral("0001"), QStringLiteral("A +"), 0, db);
    setBgrAnalysisScreen(nullptr);
    if (db.scalar(QStringLiteral("SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}).value_or(0).toInt() == 0)
        fail(QStringLiteral("the first reading from the AutoVue run was not stored: ") + pnr + QStringLiteral(", said ") + said());
    ack(QStringLiteral("first ") + pnr);
}

void autoVueSecondReading(db::Database& db, const QString& shared, const QString& tag, int i)
{
    const QString pnr = patient(tag, i);
    QElapsedTimer waited;
    waited.start();
    while (db.scalar(QStringLiteral("SELECT code1 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}).value_or(0).toInt() == 0) {
        if (waited.elapsed() > 120000) fail(QStringLiteral("no first reading of ") + pnr);
        QThread::msleep(20);
    }
    QString path = folder(shared) + QStringLiteral("lauf%1.upl").arg(i);
    const int turn = i % 4;
    if (turn == 0) {
        // The file's time moved, its records as they were.
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(QDateTime::currentDateTime().addSecs(600), QFileDevice::FileModificationTime))
            fail(QStringLiteral("the file's time was not moved: ") + path);
    } else if (turn == 1) {
        // The analyser wrote the next patient's run into it.
        putFile(path, records(pnr, QStringLiteral("20240315100000")) + records(patient(tag, i + 1), QStringLiteral("20240315101500")));
    } else if (turn == 2) {
        // A copy under another name.
        const QString copy = folder(shared) + QStringLiteral("kopie%1.upl").arg(i);
        if (!QFile::copy(path, copy)) fail(QStringLiteral("no copy of ") + path);
        path = copy;
    } else {
        // A new run of hers, with its own completion time.
        putFile(path, records(pnr, QStringLiteral("20240315110000")));
    }
    ShownRun s = read(path, pnr);
    setBgrAnalysisScreen(&s);
    platform::script::clearShown();
    QString group = QStringLiteral("A +");
    const bool stored = Module10::bgr_zweitergebnis_eintrag(pnr, QStringLiteral("0001"), group, db);
    setBgrAnalysisScreen(nullptr);
    const int code2 = db.scalar(QStringLiteral("SELECT code2 FROM Patbgr_a WHERE pnr = ? AND aktiv = -1"), {pnr}).value_or(0).toInt();
    if (turn == 3) {
        if (!stored || code2 == 0) fail(QStringLiteral("a new AutoVue run was refused for ") + pnr + QStringLiteral(", said ") + said());
        ack(QStringLiteral("took ") + pnr);
        return;
    }
    if (stored || code2 != 0 || !said().contains(QStringLiteral("wurde bereits übernommen (Datei ") + QFileInfo(path).fileName() +
                                                     QStringLiteral("): eine weitere Eingabe wird selbst bestimmt")))
        fail(QStringLiteral("the first reading's AutoVue run was taken again for ") + pnr + QStringLiteral(", said ") + said());
    ack(QStringLiteral("refused ") + pnr);
}

void autoVueCrossmatchRace(db::Database& db, const QString& shared, const QString& tag, int i)
{
    const QString pnr = QStringLiteral("X%1%2").arg(tag).arg(i);
    const QString knr = QStringLiteral("K%1%2").arg(i).arg(gWorkstation);
    QDir().mkpath(folder(shared));
    // Each workstation's own copy of the one run: the same records under another name.
    const QString path = folder(shared) + QStringLiteral("kp%1%2-%3.upl").arg(tag).arg(i).arg(gWorkstation);
    putFile(path, "P|1|" + pnr.toLatin1() + "\rO|1|" + pnr.toLatin1() + "||AV_ZP_KRTST\rR|1|^^^XM^KREUZ^001|40\r");
    const ShownRun s = read(path, pnr);
    std::optional<QString> refused;
    db.transaction([&] {
        refused = CASTMWork::takeOver(db, {pnr, QStringLiteral("0001"), CASTMWork::Reading::AutoVueCrossmatch, knr, QStringLiteral("EK"), pnr,
                                           QStringLiteral("AUTOVUEKP"), s.run.stamp, gUserCode, path, s.run.digest});
    });
    if (refused && !refused->contains(QStringLiteral(" wurde bereits für die Konserve K%1").arg(i)))
        fail(QStringLiteral("the crossmatch's AutoVue run was refused for another cause: ") + *refused);
    ack((refused ? QStringLiteral("refused ") : QStringLiteral("took ")) + pnr + QLatin1Char(' ') + knr);
}

void autoVueRunMoved(db::Database& db, const QString& pnr, const QString& aufnahme, long round)
{
    const QString shared = qEnvironmentVariable("HEMORA_SHARED_DIR", QDir::tempPath());
    QDir().mkpath(folder(shared));
    const QString path = folder(shared) + pnr + QStringLiteral(".upl");
    IBgrAnalysisScreen* const shownBefore = bgrAnalysisScreen();
    const QString own = gUserCode, other = gUserCode == QLatin1String("13") ? QStringLiteral("14") : QStringLiteral("13");
    const auto back = [&] {
        setBgrAnalysisScreen(shownBefore);
        gUserCode = own;
    };
    putFile(path, records(pnr, QStringLiteral("20240315100000")));
    ShownRun s = read(path, pnr);
    setBgrAnalysisScreen(&s);
    gBgrFirstResultDone = 0;
    platform::script::clearShown();
    Module10::bgr_erstergebnis_eintrag(pnr, aufnahme, QStringLiteral("A +"), 0, db);
    if (db.scalar(QStringLiteral("SELECT code1 FROM Patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {pnr, aufnahme}).value_or(0).toInt() == 0) {
        back();
        fail(QStringLiteral("the first reading from an AutoVue run was not stored: ") + pnr + QStringLiteral(", said ") + said());
    }
    // The file touched, or the next patient's run written into it: the same records of hers.
    if (round % 2 == 1) {
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(QDateTime::currentDateTime().addSecs(900), QFileDevice::FileModificationTime)) {
            back();
            fail(QStringLiteral("the file's time was not moved: ") + path);
        }
    } else {
        putFile(path, records(pnr, QStringLiteral("20240315100000")) + records(pnr + QStringLiteral("N"), QStringLiteral("20240315102000")));
    }
    gUserCode = other;
    const auto second = [&] {
        s = read(path, pnr);
        setBgrAnalysisScreen(&s);
        platform::script::clearShown();
        QString group = QStringLiteral("A +");
        const bool stored = Module10::bgr_zweitergebnis_eintrag(pnr, aufnahme, group, db);
        return stored && db.scalar(QStringLiteral("SELECT code2 FROM Patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1"), {pnr, aufnahme})
                             .value_or(0)
                             .toInt() != 0;
    };
    if (second() || !said().contains(QStringLiteral("wurde bereits übernommen (Datei ") + QFileInfo(path).fileName())) {
        back();
        fail(QStringLiteral("the first reading's AutoVue run was taken again for ") + pnr + QStringLiteral(", said ") + said());
    }
    // A new run of hers, completed later.
    putFile(path, records(pnr, QStringLiteral("20240315110000")));
    const bool stored = second();
    back();
    if (!stored) fail(QStringLiteral("a new AutoVue run was refused for ") + pnr + QStringLiteral(", said ") + said());
}

}  // namespace hemora::reliability
