#include "AnalyserRound.h"

#include "core/AnsiFile.h"
#include "instruments/PeerFile.h"
#include "Workstation.h"
#include "core/Settings.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/astm/CASTMServer.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QFileInfo>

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
    const qsizetype corrected = added.count(QStringLiteral("Korrektur nicht übernommen für AZ: ") + kisnr + QLatin1Char(' '));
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
    const char* const kinds[] = {"sound", "unit", "test", "person", "notdone", "cut", "approved", "otherday"};
    const QString kind = QString::fromLatin1(kinds[QRandomGenerator::global()->bounded(8)]);
    QString p = d.text(QStringLiteral("ASTMP")), o = d.text(QStringLiteral("ASTMO")), r = QStringLiteral("R|1|^^^XM^KT|NEG");
    if (kind == QLatin1String("unit")) o.replace(QLatin1Char('^') + knr, QStringLiteral("^Z") + knr);
    if (kind == QLatin1String("test")) r = QStringLiteral("R|1|^^^DAT^KT|NEG");
    if (kind == QLatin1String("person")) p = QStringLiteral("P|1|Fremd Frieda");
    if (kind == QLatin1String("notdone")) r = QStringLiteral("R|1|^^^XM^KT||||||X");
    if (kind == QLatin1String("approved")) r = QStringLiteral("R|1|^^^XM^KT|NEG|||||V");
    if (kind == QLatin1String("otherday")) p = QStringLiteral("P|1|19990101999");
    QString message = QStringLiteral("H|\\^&|||AN1\r\n") + p + QStringLiteral("\r\n") + o + QStringLiteral("\r\n") + r + QStringLiteral("\r\n");
    if (kind != QLatin1String("cut")) message += QStringLiteral("L|1|N\r\n");
    const QString file = folder + QStringLiteral("X") + knr + QStringLiteral("_%1.UPL").arg(i);
    putFile(file, message);
    if (kind == QLatin1String("cut")) {
        QFile f(file);
        if (f.open(QIODevice::ReadWrite)) f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    }
    const QString log = folder + QStringLiteral("log/ASTMErr") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    const qint64 logged = QFileInfo(log).size();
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
    if (kind == QLatin1String("sound") || kind == QLatin1String("approved")) {
        if (!filed || waiting()) fail(QStringLiteral("the crossmatch answer for ") + knr + QStringLiteral(" was not filed"));
    } else if (filed || !waiting() || QFileInfo(log).size() <= logged) {
        fail(QStringLiteral("an answer naming another ") + kind + QStringLiteral(" was filed for ") + knr + QStringLiteral(", or its order does not wait, or nothing was logged"));
    }
    ack(QStringLiteral("answered ") + knr + QLatin1Char(' ') + kind);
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
