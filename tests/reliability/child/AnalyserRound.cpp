#include "AnalyserRound.h"

#include "core/AnsiFile.h"
#include "instruments/PeerFile.h"
#include "Workstation.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/astm/CASTMServer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <memory>
#include <unistd.h>

namespace hemora::reliability {

namespace {

struct Ordered {
    const char* pnrPrefix;
    const char* test;
    const char* analyserTest;
    const char* knr;
};
const Ordered kOrders[] = {{"A", "DCT", "DAT", ""}, {"A", "AKST", "IAT", ""}, {"B", "KP", "XM", "K1"}, {"B", "KP", "XM", "K2"}};

void setUp(db::Database& db, const QString& folder)
{
    QDir().mkpath(folder + QStringLiteral("log"));
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder);
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*.UPL"));
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), folder + QStringLiteral("log/"));
    settings::setText(QStringLiteral("ASTM_STARTCHAR4KONS"), QString());
    settings::setText(QStringLiteral("ASTM_PILOTID4KONS"), QString());
    db.transaction([&] {
        for (const Ordered& o : kOrders) {
            const QVariantList key{QString::fromLatin1(o.test), QString::fromLatin1(o.analyserTest)};
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMTESTS WHERE HEMORATEST = ? AND ASTMTest1 = ? AND ASTMTest2 = 'T'"), key)
                    .value_or(0)
                    .toInt() == 0)
                db.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES (?, ?, 'T', -1)"), key);
        }
    });
}

// `sent`: the order's stamp (a renewed order of a sample answered before is sent later).
void insertOrders(db::Database& db, const QString& kisnr, const QString& sent = QStringLiteral("2000.01.0100:00:00"))
{
    db.transaction([&] {
        for (const Ordered& o : kOrders) {
            const QVariantList row{QString::fromLatin1(o.pnrPrefix) + kisnr, QString::fromLatin1(o.test), QString::fromLatin1(o.knr)};
            db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, "
                                      "KISNR, AKTIV) VALUES (?, '0001', ?, 'WAITR', ?, 'S', 12, ?, ?, -1)"),
                       row + QVariantList{sent, kisnr});
            // The order's patient record names the patient its answer names.
            db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, "
                                      "WANNEIN, ASTMP, AKTIV) VALUES (?, '0001', ?, 'NEW', ?, 'B_A', 12, ?, ?, -1)"),
                       row + QVariantList{sent, QStringLiteral("P|1|") + QString::fromLatin1(o.pnrPrefix)});
        }
    });
}

// The exchange folder of a workstation's own server, and the one all servers of the site share.
QString ownFolder(const QString& home) { return home + QStringLiteral("/astm/"); }
QString sharedFolder(const QString& home) { return QFileInfo(home).absolutePath() + QStringLiteral("/astm-shared/"); }

void putFile(const QString& file, const QString& message)
{
    sim::PeerFile out(file);
    out.write(toAnsi(message));
    out.moveIn(file);
}

// `firstNamed`: the name the first patient's P record carries ("" the order's own); `answer` and
// `status` the value and status (R field 9) of every result.
QString resultMessage(const QString& kisnr, const QString& firstNamed = QString(), const QString& answer = QStringLiteral("NEG"),
                      const QString& status = QString())
{
    QString message = QStringLiteral("H|\\^&|||AN1\r\n");
    QString patient;
    for (const Ordered& o : kOrders) {
        if (patient != QLatin1String(o.pnrPrefix)) {
            const bool first = patient.isEmpty();
            patient = QString::fromLatin1(o.pnrPrefix);
            message += QStringLiteral("P|1|") + (first && !firstNamed.isEmpty() ? firstNamed : patient) + QStringLiteral("\r\n");
        }
        const QString specimen = kisnr + (*o.knr ? QStringLiteral("^") + QString::fromLatin1(o.knr) : QString());
        const QString test = QStringLiteral("^^^") + QString::fromLatin1(o.analyserTest) + QStringLiteral("^T");
        message += QStringLiteral("O|1|") + specimen + QStringLiteral("||") + test + QStringLiteral("\r\nR|1|") + test +
                   QLatin1Char('|') + answer + (status.isEmpty() ? QString() : QStringLiteral("|||||") + status) + QStringLiteral("\r\n");
    }
    return message + QStringLiteral("L|1|N\r\n");
}

}  // namespace

void analyserRound(db::Database& db, const QString& home, const QString& argument, int i,
                   const std::function<void(const QString&)>& ack)
{
    CASTMServer server(QStringLiteral("S"));
    if (i == 0) {
        setUp(db, ownFolder(home));
        server.collectResults(db);  // a file an earlier life was taking, or had not read yet
    }
    const QString kisnr = argument + QString::number(i);
    insertOrders(db, kisnr);
    if (i % 10 == 6) {
        // The answer's first patient record names someone else: that patient's results are logged
        // and their orders wait; the other patient's are filed.
        const QString log = ownFolder(home) + QStringLiteral("log/ASTMErr") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                            QStringLiteral(".txt");
        const qint64 logged = QFileInfo(log).size();
        const int stored = server.intakeMessage(resultMessage(kisnr, QStringLiteral("Fremd Frieda")), db);
        const int waiting = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE PNR = ? AND ASTMSTATUS = 'WAITR' AND AKTIV = -1"),
                                      {QStringLiteral("A") + kisnr})
                                .value_or(0)
                                .toInt();
        if (stored != 2 || waiting != 2 || QFileInfo(log).size() <= logged)
            fail(QStringLiteral("an answer naming another patient was filed for A") + kisnr +
                 QStringLiteral(", or its orders do not wait, or nothing was logged (%1 stored, %2 waiting)").arg(stored).arg(waiting));
        return;
    }
    const QString message = resultMessage(kisnr);
    if (i % 2 == 0) {
        if (server.intakeMessage(message, db) == 4) ack(QStringLiteral("stored ") + kisnr);
        return;
    }
    const QString file = ownFolder(home) + QStringLiteral("R") + kisnr + QStringLiteral(".UPL");
    if (i % 4 == 3) {
        // A message cut before its end, written a while ago: refused whole, never filed in part.
        putFile(file, message.left(message.indexOf(QStringLiteral("L|1|N"))));
        QFile f(file);
        if (f.open(QIODevice::ReadWrite)) f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
        f.close();
        server.collectResults(db);
        return;
    }
    putFile(file, message);
    server.collectResults(db);
    if (QFileInfo::exists(home + QStringLiteral("/astm/read/R") + kisnr + QStringLiteral(".UPL"))) ack(QStringLiteral("stored ") + kisnr);
}

void analyserOrders(db::Database& db, const QString& home, const QString& argument, int i,
                    const std::function<void(const QString&)>& ack)
{
    if (i == 0) setUp(db, ownFolder(home));
    insertOrders(db, argument + QString::number(i));
    ack(QStringLiteral("ordered ") + argument + QString::number(i));
}

void analyserMeet(db::Database& db, const QString& home, const QString& argument, int i,
                  const std::function<void(const QString&)>& ack)
{
    if (i == 0) setUp(db, ownFolder(home));
    CASTMServer server(QStringLiteral("S"));
    const QString kisnr = argument + QString::number(i);
    ack(QStringLiteral("stored %1 %2").arg(kisnr).arg(server.intakeMessage(resultMessage(kisnr), db)));
}

void analyserReorders(db::Database& db, const QString& home, const QString& argument, int i,
                      const std::function<void(const QString&)>& ack)
{
    if (i == 0) setUp(db, ownFolder(home));
    insertOrders(db, argument + QString::number(i), QStringLiteral("2000.01.0200:00:00"));
    ack(QStringLiteral("reordered ") + argument + QString::number(i));
}

void analyserAnswerAgain(db::Database& db, const QString& home, const QString& argument, int i,
                         const std::function<void(const QString&)>& ack)
{
    if (i == 0) setUp(db, ownFolder(home));
    CASTMServer server(QStringLiteral("S"));
    const QString kisnr = argument + QString::number(i);
    QFile log(ownFolder(home) + QStringLiteral("log/ASTMErr") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
              QStringLiteral(".txt"));
    const qint64 logged = log.exists() ? log.size() : 0;
    // By turns the correction first or the copy: neither answers the order waiting now.
    const QString correction = resultMessage(kisnr, QString(), QStringLiteral("POS"), QStringLiteral("C"));
    const QString copy = resultMessage(kisnr);
    int stored = 0;
    for (const QString& m : i % 2 == 0 ? QStringList{correction, copy} : QStringList{copy, correction}) stored += server.intakeMessage(m, db);
    QString added;
    if (log.open(QIODevice::ReadOnly)) {
        log.seek(logged);
        added = fromAnsi(log.readAll());
    }
    // Logged as filed beside a run not yet taken over, or as left to the finding's correction road.
    const qsizetype corrected = added.count(QStringLiteral("nicht übernommen für AZ: ") + kisnr + QLatin1Char(' '));
    const qsizetype repeated = added.count(QStringLiteral("Ergebnis gleicht dem gespeicherten vom "));
    // The correction names what is stored and what it would have made of it.
    if (corrected > 0 && !added.contains(QStringLiteral(", gespeichert: NEG, Korrektur: POS")))
        fail(QStringLiteral("the correction of ") + kisnr + QStringLiteral(" is logged without both values"));
    ack(QStringLiteral("answered %1 %2 %3 %4").arg(kisnr).arg(stored).arg(corrected).arg(repeated));
}

void analyserTake(db::Database& db, const QString& home, const QString& argument, int i,
                  const std::function<void(const QString&)>& ack)
{
    const QString kisnr = argument + QString::number(i);
    const QString pnr = QStringLiteral("A") + kisnr;
    // The run as the screen showed it, read before the unit: another workstation may take it meanwhile.
    const auto stamp = db.scalar(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE PNR = ? AND HEMORATEST = 'DCT' AND "
                                                "ASTMSTATUS IN ('RESULT', 'RESOK') AND AKTIV = -1"),
                                 {pnr});
    if (!stamp) fail(QStringLiteral("no run of ") + pnr);
    CASTMWork::Take t;
    t.pnr = pnr;
    t.aufnahme = QStringLiteral("0001");
    t.reading = CASTMWork::Reading::Coombs;
    t.kisnr = kisnr;
    t.hemoraTest = QStringLiteral("DCT");
    t.wannein = stamp->toString();
    t.user = QDir(home).dirName().remove(QRegularExpression(QStringLiteral("\\D")));
    std::optional<QString> refused;
    db.transaction([&] { refused = CASTMWork::takeOver(db, t); });
    ack((refused ? QStringLiteral("refused ") : QStringLiteral("took ")) + kisnr + QLatin1Char(' ') + t.user);
}

void analyserCorrect(db::Database& db, const QString& home, const QString& argument, int i,
                     const std::function<void(const QString&)>& ack)
{
    if (i == 0) setUp(db, ownFolder(home));
    CASTMServer server(QStringLiteral("S"));
    const QString kisnr = argument + QString::number(i);
    if (server.intakeMessage(resultMessage(kisnr, QString(), QStringLiteral("POS"), QStringLiteral("C")), db) != 0)
        fail(QStringLiteral("a correction of ") + kisnr + QStringLiteral(" answered an order"));
    ack(QStringLiteral("corrected ") + kisnr);
}

namespace {

QString errorLog(const QString& folder)
{
    return folder + QStringLiteral("log/ASTMErr") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
}

// What the log gained since it stood at `from` bytes.
QString loggedSince(const QString& folder, qint64 from)
{
    QFile log(errorLog(folder));
    if (!log.open(QIODevice::ReadOnly)) return {};
    log.seek(from);
    return fromAnsi(log.readAll());
}

// A unit's crossmatch runs of a status: every "RESULT" ever filed, the orders still waiting.
qint64 crossmatchRuns(db::Database& db, const QString& knr, const char* status)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KNR = ? AND HEMORATEST = 'KP' AND ASTMSTATUS = ? AND "
                                    "(ASTMSTATUS <> 'WAITR' OR AKTIV = -1)"),
                     {knr, QString::fromLatin1(status)})
        .value_or(0)
        .toLongLong();
}

// Another server of the site (a process of this workstation's own) holding the folder's claim.
std::unique_ptr<QProcess> startClaimHolder(const QString& folder)
{
    auto holder = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("HEMORA_START_TOGETHER"));
    env.insert(QStringLiteral("HEMORA_WORKSTATION"), qEnvironmentVariable("HEMORA_WORKSTATION", QStringLiteral("WS1")) + QStringLiteral("H"));
    holder->setProcessEnvironment(env);
    holder->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList site = siteArguments();
    const bool odbc = site.value(0) == QLatin1String("--odbc");
    holder->start(QCoreApplication::applicationFilePath(),
                  {site.value(0), odbc ? QStringLiteral("-") : site.value(1), QStringLiteral("folderholder:") + QDir::cleanPath(folder), QStringLiteral("1")});
    if (odbc) holder->write((site.value(1) + QLatin1Char('\n')).toUtf8());
    for (int tries = 0; tries < 300 && !holder->canReadLine(); ++tries) holder->waitForReadyRead(100);
    if (!holder->readLine().startsWith("held")) fail(QStringLiteral("the other server did not take the folder's claim"));
    return holder;
}

// A renewed order of her unit's crossmatch, sent later than the one its answer filed.
void reorder(db::Database& db, const QString& knr)
{
    const QString later = QDateTime::currentDateTime().addSecs(1).toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, BART, SENDERID, WEREIN, WANNEIN, KISNR, AKTIV) "
                                  "SELECT PNR, AUFNAHME, HEMORATEST, 'WAITR', KNR, BART, SENDERID, WEREIN, ?, KISNR, -1 FROM ASTMSamples "
                                  "WHERE KNR = ? AND HEMORATEST = 'KP' AND ASTMSTATUS = 'RESULT' AND AKTIV = -1"),
                   {later, knr});
        db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, KNR, BART, WEREIN, WANNEIN, DETAILSTATUS, "
                                  "ASTMO, ASTMP, SENDETYP, AKTIV) SELECT PNR, AUFNAHME, HEMORATEST, KISNR, KNR, BART, WEREIN, ?, 'NEW', ASTMO, "
                                  "ASTMP, SENDETYP, -1 FROM ASTMSampleDetail WHERE KNR = ? AND HEMORATEST = 'KP' AND DETAILSTATUS = 'RESULT' "
                                  "AND AKTIV = -1"),
                   {later, knr});
    });
}

// After her answer was filed: at random nothing, its file once more, or a renewed order answered by
// a correction or an identical copy. None of them files a second answer.
void answerAgain(db::Database& db, CASTMServer& server, const QString& folder, const QString& knr, const QString& file,
                 const QString& message, const std::function<void(const QString&)>& ack)
{
    const int again = QRandomGenerator::global()->bounded(5);
    if (again == 0) return;
    const qint64 logged = QFileInfo(errorLog(folder)).size();
    if (again == 1) {
        putFile(file, message);
        server.collectResults(db);
        const QString name = QFileInfo(file).fileName();
        if (crossmatchRuns(db, knr, "RESULT") != 1 || crossmatchRuns(db, knr, "WAITR") != 0 ||
            !QFileInfo::exists(folder + QStringLiteral("read/") + name + QStringLiteral(".2")))
            fail(QStringLiteral("the repeated file of ") + knr + QStringLiteral(" was filed again or not read"));
        ack(QStringLiteral("repeated ") + knr);
        return;
    }
    if (again == 4) {
        // Corrected before anyone took it over: it stays filed as it was, and no reading takes it.
        QString answer = message;
        const qsizetype r = answer.indexOf(QStringLiteral("\r\nR|")) + 2;
        answer.replace(r, answer.indexOf(QStringLiteral("\r\n"), r) - r, QStringLiteral("R|1|^^^XM^KT|POS|||||C"));
        putFile(folder + QStringLiteral("C") + QFileInfo(file).fileName(), answer);
        server.collectResults(db);
        const db::Recordset run = db.query(QStringLiteral("SELECT PNR, AUFNAHME, KISNR, WANNEIN, BART FROM ASTMSamples WHERE KNR = ? AND "
                                                          "HEMORATEST = 'KP' AND ASTMSTATUS = 'RESULT' AND AKTIV = -1"),
                                           {knr});
        if (run.isEOF()) fail(QStringLiteral("the corrected run of ") + knr + QStringLiteral(" is gone"));
        CASTMWork::Take t;
        t.pnr = run.text(QStringLiteral("PNR"));
        t.aufnahme = run.text(QStringLiteral("AUFNAHME"));
        t.reading = CASTMWork::Reading::Crossmatch;
        t.knr = knr;
        t.bart = run.text(QStringLiteral("BART"));
        t.kisnr = run.text(QStringLiteral("KISNR"));
        t.hemoraTest = QStringLiteral("KP");
        t.wannein = run.text(QStringLiteral("WANNEIN"));
        t.user = QStringLiteral("12");
        std::optional<QString> refused;
        db.transaction([&] { refused = CASTMWork::takeOver(db, t); });
        if (!refused || !refused->contains(QStringLiteral("hat der Analysator korrigiert (gesendet: ")) ||
            !refused->contains(QStringLiteral(", Korrektur: POS)")) ||
            crossmatchRuns(db, knr, "RESULT") != 1)
            fail(QStringLiteral("the run of ") + knr + QStringLiteral(" its analyser corrected was taken over: ") + refused.value_or(QStringLiteral("taken")));
        ack(QStringLiteral("corrected ") + knr);
        return;
    }
    reorder(db, knr);
    ack(QStringLiteral("reordered ") + knr);
    const bool correction = again == 2;
    QString answer = message;
    // The copy sent in another batch: its records numbered anew.
    if (!correction) answer.replace(QStringLiteral("\r\nO|1|"), QStringLiteral("\r\nO|4|")).replace(QStringLiteral("\r\nR|1|"), QStringLiteral("\r\nR|2|"));
    if (correction) {
        // The stored "NEG" corrected to "POS" (status "C").
        const qsizetype r = answer.indexOf(QStringLiteral("\r\nR|")) + 2;
        const qsizetype end = answer.indexOf(QStringLiteral("\r\n"), r);
        answer.replace(r, end - r, QStringLiteral("R|1|^^^XM^KT|POS|||||C"));
    }
    putFile(folder + QStringLiteral("A") + QFileInfo(file).fileName(), answer);
    server.collectResults(db);
    const QString added = loggedSince(folder, logged);
    const bool said = correction ? added.contains(QStringLiteral("nicht übernommen für AZ: ")) && added.contains(QStringLiteral(", Korrektur: POS"))
                                 : added.contains(QStringLiteral("Ergebnis gleicht dem gespeicherten vom "));
    if (crossmatchRuns(db, knr, "RESULT") != 1 || crossmatchRuns(db, knr, "WAITR") != 1 || !said)
        fail(QStringLiteral("a ") + (correction ? QStringLiteral("correction") : QStringLiteral("copy")) + QStringLiteral(" answered the renewed order of ") +
             knr + QStringLiteral(", or was not logged (%1 filed, %2 waiting): ").arg(crossmatchRuns(db, knr, "RESULT")).arg(crossmatchRuns(db, knr, "WAITR")) + added);
    ack((correction ? QStringLiteral("uncorrected ") : QStringLiteral("copied ")) + knr);
}

}  // namespace

[[noreturn]] void holdFolderClaim(db::Database& db, const QString& folder, const std::function<void(const QString&)>& ack)
{
    // A server's run holding the folder, as hemora-astmsim holds it.
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*.UPL"));
    static CASTMServer server(QStringLiteral("S"));
    if (!server.beginRun(db)) fail(QStringLiteral("the folder's claim is held already: ") + server.lastError());
    ack(QStringLiteral("held ") + folder);
    // Killed by the workstation that started it; ends by itself when that one is gone.
    const pid_t parent = getppid();
    while (getppid() == parent) QThread::msleep(100);
    std::_Exit(0);
}

void answerCrossmatch(db::Database& db, const QString& home, const QString& knr, int i,
                      const std::function<void(const QString&)>& ack)
{
    const QString folder = ownFolder(home);
    QDir().mkpath(folder + QStringLiteral("log"));
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder);
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*.UPL"));
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), folder + QStringLiteral("log/"));
    CASTMServer server(QStringLiteral("S"));
    server.sendOpenOrders(db);
    const auto waiting = [&] {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KNR = ? AND HEMORATEST = 'KP' AND ASTMSTATUS = 'WAITR' "
                                        "AND AKTIV = -1"),
                         {knr})
                   .value_or(0)
                   .toInt() == 1;
    };
    // Sent by this server or another workstation's; one still being sent is left alone.
    if (!waiting()) return;
    const db::Recordset d = db.query(QStringLiteral("SELECT ASTMP, ASTMO FROM ASTMSampleDetail WHERE KNR = ? AND HEMORATEST = 'KP' AND AKTIV = -1"),
                                     {knr});
    if (d.RecordCount() != 1) fail(QStringLiteral("no order lines for ") + knr);
    // The analyser's answer, at random one that names another unit, test, person or day number,
    // carries "X" or lacks its end; an operator-approved one ("V") is final.
    const char* const kinds[] = {"sound", "unit", "test", "person", "notdone", "cut", "approved", "otherday", "deadholder", "slowclock"};
    const QString kind = QString::fromLatin1(kinds[QRandomGenerator::global()->bounded(10)]);
    QString p = d.text(QStringLiteral("ASTMP")), o = d.text(QStringLiteral("ASTMO")), r = QStringLiteral("R|1|^^^XM^KT|NEG");
    if (kind == QLatin1String("unit")) o.replace(QLatin1Char('^') + knr, QStringLiteral("^Z") + knr);
    if (kind == QLatin1String("test")) r = QStringLiteral("R|1|^^^DAT^KT|NEG");
    if (kind == QLatin1String("person")) p = QStringLiteral("P|1|Fremd Frieda");
    if (kind == QLatin1String("notdone")) r = QStringLiteral("R|1|^^^XM^KT||||||X");
    if (kind == QLatin1String("approved")) r = QStringLiteral("R|1|^^^XM^KT|NEG|||||V");
    if (kind == QLatin1String("otherday")) p = QStringLiteral("P|1|19990101999");
    // Five minutes slow: by its clock completed before the send, by ours four minutes after now.
    const QDateTime behind = QDateTime::currentDateTime().addSecs(-5 * 60);
    if (kind == QLatin1String("slowclock")) r = QStringLiteral("R|1|^^^XM^KT|NEG|||||F||||") + behind.addSecs(4 * 60).toString(QStringLiteral("yyyyMMddHHmmss"));
    QString message = QStringLiteral("H|\\^&|||AN1") +
                      (kind == QLatin1String("slowclock") ? QStringLiteral("|||||||P|1|") + behind.toString(QStringLiteral("yyyyMMddHHmmss")) : QString()) +
                      QStringLiteral("\r\n") + p + QStringLiteral("\r\n") + o + QStringLiteral("\r\n") + r + QStringLiteral("\r\n");
    if (kind != QLatin1String("cut")) message += QStringLiteral("L|1|N\r\n");
    const QString file = folder + QStringLiteral("X") + knr + QStringLiteral("_%1.UPL").arg(i);
    putFile(file, message);
    if (kind == QLatin1String("cut")) {
        QFile f(file);
        if (f.open(QIODevice::ReadWrite)) f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    }
    const QString log = errorLog(folder);
    const qint64 logged = QFileInfo(log).size();
    if (kind == QLatin1String("deadholder")) {
        // Another server holds the folder, reached under another name (a link), while it lives:
        // nothing of it is read, no work file written, and the log names the holder. Killed, its
        // claim ends with it and this server takes the folder over.
        const QString alias = QDir::cleanPath(folder) + QStringLiteral("-alias");
        if (!QFileInfo(alias).isSymLink() && !QFile::link(QDir::cleanPath(folder), alias)) fail(QStringLiteral("no link to ") + folder);
        std::unique_ptr<QProcess> holder = startClaimHolder(alias);
        server.collectResults(db);
        const bool wrote = server.sendOpenOrders(db, true);
        const QString added = loggedSince(folder, logged);
        if (crossmatchRuns(db, knr, "RESULT") != 0 || !waiting() || wrote ||
            !server.lastError().startsWith(QStringLiteral("Ergebnisordner gesperrt durch ")) ||
            !added.contains(QStringLiteral("Ergebnisordner gesperrt durch ")) || !added.contains(QStringLiteral("/%1 seit").arg(holder->processId())))
            fail(QStringLiteral("the folder was taken while its holder lived, or the holder not named, for ") + knr + QStringLiteral(": ") + added);
        holder->kill();
        holder->waitForFinished();
        for (int tries = 0; tries < 100 && crossmatchRuns(db, knr, "RESULT") == 0; ++tries) {
            server.collectResults(db);
            if (crossmatchRuns(db, knr, "RESULT") == 0) QThread::msleep(100);
        }
    }
    server.collectResults(db);
    const bool filed = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KNR = ? AND HEMORATEST = 'KP' AND "
                                                "ASTMSTATUS = 'RESULT' AND AKTIV = -1"),
                                 {knr})
                           .value_or(0)
                           .toInt() == 1;
    // Nothing of the answer under any other unit either: no screen offers it as a reading.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KNR = ? AND ASTMSTATUS = 'RESULT'"), {QStringLiteral("Z") + knr})
            .value_or(0)
            .toInt() != 0)
        fail(QStringLiteral("an answer for ") + knr + QStringLiteral(" filed under another unit"));
    if (kind == QLatin1String("sound") || kind == QLatin1String("approved") || kind == QLatin1String("deadholder") ||
        kind == QLatin1String("slowclock")) {
        if (!filed || waiting()) fail(QStringLiteral("the crossmatch answer for ") + knr + QStringLiteral(" was not filed"));
    } else if (filed || !waiting() || QFileInfo(log).size() <= logged) {
        fail(QStringLiteral("an answer naming another ") + kind + QStringLiteral(" was filed for ") + knr + QStringLiteral(", or its order does not wait, or nothing was logged"));
    }
    ack(QStringLiteral("answered ") + knr + QLatin1Char(' ') + kind);
    if (filed) answerAgain(db, server, folder, knr, file, message, ack);
}

void analyserCollect(db::Database& db, const QString& home, const QString& argument, int i,
                     const std::function<void(const QString&)>& ack)
{
    const QString folder = sharedFolder(home);
    if (i == 0) setUp(db, folder);
    CASTMServer server(QStringLiteral("S"));
    const QString kisnr = argument + QString::number(i);
    const QString name = QFileInfo(home).fileName() + QLatin1Char('_') + kisnr + QStringLiteral(".UPL");
    putFile(folder + name, resultMessage(kisnr));
    // Collected until this workstation's file is read, by this server or the other one.
    int stored = 0;
    for (int tries = 0; tries < 200 && !QFileInfo::exists(folder + QStringLiteral("read/") + name); ++tries) {
        stored += server.collectResults(db);
        if (!QFileInfo::exists(folder + QStringLiteral("read/") + name)) QThread::msleep(20);
    }
    ack(QStringLiteral("collected %1 %2").arg(kisnr).arg(stored));
}

}  // namespace hemora::reliability

namespace hemora::reliability {

void analyserCorrectionRound(db::Database& db, const QString& home, const QString& argument, int i,
                             const std::function<void(const QString&)>& ack)
{
    CASTMServer server(QStringLiteral("S"));
    if (i == 0) {
        setUp(db, ownFolder(home));
        // A correction an earlier life was taking, or had not read yet. A life killed while making
        // the folder's lock file leaves it empty: taken over once it is a minute old.
        for (int tries = 0; tries < 150; ++tries) {
            server.collectResults(db);
            if (!server.lastError().startsWith(QStringLiteral("Ergebnisordner gesperrt durch "))) break;
            QThread::msleep(500);
        }
    }
    const QString kisnr = argument + QString::number(i);
    insertOrders(db, kisnr);
    if (server.intakeMessage(resultMessage(kisnr), db) != 4) fail(QStringLiteral("the first answers of ") + kisnr + QStringLiteral(" were not filed"));
    // Corrected through the folder before anyone took the runs over: a kill between the commit and
    // the file's move leaves it to the next life, which must not file it a second time.
    const QString name = QStringLiteral("C") + kisnr + QStringLiteral(".UPL");
    putFile(ownFolder(home) + name, resultMessage(kisnr, QString(), QStringLiteral("POS"), QStringLiteral("C")));
    server.collectResults(db);
    if (!QFileInfo::exists(ownFolder(home) + QStringLiteral("read/") + name)) fail(QStringLiteral("the correction of ") + kisnr + QStringLiteral(" was not read: ") + server.errors().join(QStringLiteral(" | ")));
    ack(QStringLiteral("corrected ") + kisnr);
    // The Coombs reading of the corrected run is refused, naming both values.
    const db::Recordset run = db.query(QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE PNR = ? AND HEMORATEST = 'DCT' AND "
                                                      "ASTMSTATUS = 'RESULT' AND AKTIV = -1"),
                                       {QStringLiteral("A") + kisnr});
    if (run.isEOF()) fail(QStringLiteral("the corrected run of A") + kisnr + QStringLiteral(" is gone"));
    CASTMWork::Take t;
    t.pnr = QStringLiteral("A") + kisnr;
    t.aufnahme = QStringLiteral("0001");
    t.reading = CASTMWork::Reading::Coombs;
    t.kisnr = kisnr;
    t.hemoraTest = QStringLiteral("DCT");
    t.wannein = run.text(QStringLiteral("WANNEIN"));
    t.user = QStringLiteral("12");
    std::optional<QString> refused;
    db.transaction([&] { refused = CASTMWork::takeOver(db, t); });
    if (!refused || !refused->contains(QStringLiteral("(gesendet: NEG, Korrektur: POS)")))
        fail(QStringLiteral("the corrected run of A") + kisnr + QStringLiteral(" was taken over: ") + refused.value_or(QStringLiteral("taken")));
    ack(QStringLiteral("refused ") + kisnr);
}

}  // namespace hemora::reliability

namespace hemora::reliability {

void serverByItsName(db::Database& db, const QString& home, const QString& tag, int i, const std::function<void(const QString&)>& ack)
{
    const QString shared = QFileInfo(home).absolutePath();
    const QString ws = QDir(home).dirName().section(QLatin1Char('-'), -1);
    const QString real = shared + QStringLiteral("/astm-names");
    QDir().mkpath(real + QStringLiteral("/log"));
    // The second workstation reaches the folder under another name, as a share and a drive letter do.
    const bool viaLink = ws.endsWith(QLatin1Char('2'));
    const QString link = real + QStringLiteral("-link");
    if (viaLink && !QFileInfo(link).isSymLink() && !QFile::link(real, link) && !QFileInfo(link).isSymLink())
        fail(QStringLiteral("no link to ") + real);
    const QString folder = (viaLink ? link : real) + QLatin1Char('/');
    settings::setInteger(QStringLiteral("ASTM"), 1);
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder);
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*.UPL"));
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), folder + QStringLiteral("log/"));
    // This round's order of a new sample, waiting to be sent.
    const auto sample = [&](int round) { return QStringLiteral("N%1%2_%3").arg(tag, ws).arg(round); };
    const QString kisnr = sample(i);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    db.transaction([&] {
        db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, KISNR, AKTIV) "
                                  "VALUES (?, '0001', 'DCT', 'NEW', '', 'S', 12, ?, ?, -1)"),
                   {kisnr, stamp, kisnr});
        db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, KNR, SENDETYP, WEREIN, WANNEIN, ASTMP, "
                                  "ASTMO, AKTIV) VALUES (?, '0001', 'DCT', 'NEW', '', 'B_A', 12, ?, ?, ?, -1)"),
                   {kisnr, stamp, QStringLiteral("P|1|") + kisnr, QStringLiteral("O|1|") + kisnr + QStringLiteral("||^^^DAT^T")});
    });
    // The answer of the round before, once it was sent (by either server).
    if (i > 0 && db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KISNR = ? AND ASTMSTATUS = 'WAITR' AND AKTIV = -1"), {sample(i - 1)})
                         .value_or(0)
                         .toInt() == 1)
        putFile(folder + QStringLiteral("R") + sample(i - 1) + QStringLiteral(".UPL"),
                QStringLiteral("H|\\^&|||AN1\r\nP|1|%1\r\nO|1|%1||^^^DAT^T\r\nR|1|^^^DAT^T|NEG\r\nL|1|N\r\n").arg(sample(i - 1)));
    CASTMServer server(QStringLiteral("S"));
    if (!server.beginRun(db)) {
        // Held by the other server: said, and no work file written without the claim either.
        const QString said = server.lastError();
        if (!said.startsWith(QStringLiteral("Ergebnisordner gesperrt durch "))) fail(QStringLiteral("the claim was refused without its holder: ") + said);
        if (server.sendOpenOrders(db)) {
            ack(QStringLiteral("sent %1").arg(i));
            return;
        }
        if (!server.lastError().startsWith(QStringLiteral("Ergebnisordner gesperrt durch ")) && !server.lastError().isEmpty())
            fail(QStringLiteral("the work file was refused without its holder: ") + server.lastError());
        ack(QStringLiteral("refused %1 ").arg(i) + said);
        QThread::msleep(100);  // a server's next run comes a while later
        return;
    }
    // While this one holds the folder, the other never does.
    const QString mine = shared + QStringLiteral("/holding-") + ws, theirs = shared + QStringLiteral("/holding-") + (viaLink ? QStringLiteral("WS1") : QStringLiteral("WS2"));
    QFile mark(mine);
    if (!mark.open(QIODevice::WriteOnly)) fail(QStringLiteral("no mark ") + mine);
    mark.close();
    if (QFileInfo::exists(theirs)) fail(QStringLiteral("both servers hold the exchange folder"));
    const int stored = server.collectResults(db);
    server.sendOpenOrders(db);
    // Now and then held past the file claim's wait on the local file, so the other is refused there too.
    QThread::msleep(i % 10 == 5 ? 1200 : QRandomGenerator::global()->bounded(5, 30));
    if (QFileInfo::exists(theirs)) fail(QStringLiteral("both servers hold the exchange folder"));
    QFile::remove(mine);
    server.endRun();
    ack(QStringLiteral("held %1 %2").arg(i).arg(stored));
}

}  // namespace hemora::reliability
