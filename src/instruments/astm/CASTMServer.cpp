#include "instruments/astm/CASTMServer.h"

#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CASTMRequestFile.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/astm/COrtho.h"
#include "instruments/astm/mod_ASTMGlob.h"
#include "data/PersonMatch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <optional>

using namespace hemora;

namespace {

// The exchange folder and the file pattern, from the exchange file's name.
void exchange(QString& folder, QString& pattern)
{
    CASTMFile f;
    const QString path = localPath(f.CreateNextASTMExportFile());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    folder = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    pattern = slash < 0 ? path : path.mid(slash + 1);
}

struct Received {
    QString p, o, r;
    QStringList m;
};

// The unit number of a specimen id's second component, without the text around it.
QString unitOf(const QString& specimen)
{
    QString knr;
    CASTMWork::GetKNRFromTest(knr, specimen);
    const QString start = vb::rtrim(settings::text(QStringLiteral("ASTM_STARTCHAR4KONS")));
    const QString pilot = vb::rtrim(settings::text(QStringLiteral("ASTM_PILOTID4KONS")));
    if (!start.isEmpty() && knr.startsWith(start)) knr.remove(0, start.size());
    if (!pilot.isEmpty() && knr.endsWith(pilot)) knr.chop(pilot.size());
    return knr;
}

// A column value as bound text: an empty one is the empty text, never NULL.
QString text(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// What became of one result.
enum class Fate { Stored, Taken, Logged, Failed };

// A result already stored for this order (or, with no order left, for its sample number, test and
// unit) by the server: the file that held it was cut off before it was named read.
bool answered(const QString& kisnr, const QString& hemoraTest, const QString& knr, const QString& since, db::Database& db)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KISNR = ? AND HEMORATEST = ? AND "
                                 "ASTMSTATUS IN ('RESULT', 'RESOK') AND WEREIN = -9999");
    QVariantList v{vb::rtrim(kisnr), vb::rtrim(hemoraTest)};
    const QString unit = vb::rtrim(knr);
    if (!unit.isEmpty() && unit != QLatin1String("-")) {
        sql += QStringLiteral(" AND KNR = ?");
        v << unit;
    }
    if (!since.isEmpty()) {
        sql += QStringLiteral(" AND WANNEIN >= ?");
        v << since;
    }
    return db.scalar(sql, v).value_or(0).toInt() > 0;
}

// The answered order leaves the waiting ones, so no later result is filed under it again (with
// ASTM 1 the result's row already retired it, unless both carry the same second).
void retire(const cASTMSamples& order, db::Database& db)
{
    db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND HEMORATEST = ? AND "
                              "COALESCE(KNR, '') = ? AND ASTMSTATUS = 'WAITR' AND WANNEIN = ? AND AKTIV = -1"),
               {text(order.Pnr), text(order.AUFNAHME), text(order.HemoraTest), text(order.KNR), text(order.WANNEIN)});
}

// The result and the retirement of its order in one unit of work, on the order read again under its
// lock: a result another server filed for it meanwhile leaves nothing to store.
Fate fileUnder(const cASTMSamples& order, const std::function<bool()>& store, db::Database& db)
{
    struct NotStored {};
    Fate fate = Fate::Stored;
    try {
        db.transaction([&] {
            fate = Fate::Stored;
            const QString sql = QStringLiteral("SELECT WANNEIN FROM ASTMSamples WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND "
                                               "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = 'WAITR' AND WANNEIN = ? "
                                               "AND AKTIV = -1") +
                                db.forUpdate();
            if (!db.scalar(sql, {text(order.Pnr), text(order.AUFNAHME), text(order.HemoraTest), text(order.KNR), text(order.WANNEIN)})) {
                fate = Fate::Taken;
                return;
            }
            if (!store()) {
                fate = Fate::Failed;
                throw NotStored{};  // nothing of it stays, the order waits
            }
            retire(order, db);
        });
    } catch (const NotStored&) {
    }
    return fate;
}

// The order of a result, or its fate when it has none: already taken (a file taken up again),
// else logged with sample number, test and unit.
std::optional<cASTMSamples> orderOf(const QString& kisnr, const QString& hemoraTest, const QString& knr, bool resumed,
                                    Fate& fate, db::Database& db)
{
    std::optional<cASTMSamples> order = CASTMWork::waitingOrderFor(kisnr, hemoraTest, knr, db);
    if (order) {
        const QString unit = vb::rtrim(order->KNR);
        if (!answered(kisnr, hemoraTest, unit.isEmpty() ? knr : unit, order->WANNEIN, db)) return order;
        retire(*order, db);
        fate = Fate::Taken;
        return std::nullopt;
    }
    if (resumed && answered(kisnr, hemoraTest, knr, QString(), db)) {
        fate = Fate::Taken;
        return std::nullopt;
    }
    mod_ASTMGlob::WriteASTMErrLog(CASTMWork::noOrderText(kisnr, hemoraTest, knr), QString());
    fate = Fate::Logged;
    return std::nullopt;
}

Fate storeOrtho(const QString& sender, const Received& x, const QString& kisnr, const QString& knr, bool resumed,
                db::Database& db)
{
    QString value, orthoTest, erg1_3, erg5_end;
    CASTMWork::AnalyseResultOrtho(x.r, value, orthoTest, erg1_3, erg5_end);
    const QString testField = erg1_3.section(QLatin1Char('|'), 2, 2);
    QString group, test;
    CASTMWork::AnalyseTestID(testField, group, test);
    const COrtho ortho;
    const QString hemoraTest = ortho.GetHemoraTestID4Ortho(group, db);
    if (hemoraTest == QLatin1String("NOFOUND")) {
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine eindeutige Testzuordnung für: ") + testField, QString());
        return Fate::Logged;
    }
    QStringList components = x.m.isEmpty() ? value.split(QLatin1Char('^')) : QStringList();
    for (const QString& m : x.m) {
        QString score, pos;
        CASTMWork::AnalyseResultDetailM(m, score, pos);
        const short at = ortho.GetOrthoHemoraPos(group, test, pos, db);
        if (at < 1) continue;
        while (components.size() < at) components << QString();
        components[at - 1] = ortho.OrthoDetailStaerke(score);
    }
    const QString rLine = erg1_3 + components.join(QLatin1Char('^')) + erg5_end;

    Fate fate = Fate::Stored;
    const std::optional<cASTMSamples> order = orderOf(kisnr, hemoraTest, knr, resumed, fate, db);
    if (!order) return fate;
    const QString unit = vb::rtrim(knr).isEmpty() ? order->KNR : knr;
    return fileUnder(
        *order,
        [&] {
            QString pnr = order->Pnr, aufnahme;
            return CASTMWork::WriteFinalResult2HemoraOrtho(pnr, aufnahme, hemoraTest, sender, kisnr, x.o, x.p, rLine, QString(), unit,
                                                           order->bart, QString(), db);
        },
        db);
}

// The answer's patient record names a person (field 3, else 6): one other than the order's is
// logged naming both, and the order waits for its own patient's answer.
bool namesAnother(const cASTMSamples& order, const QString& pLine, db::Database& db)
{
    const QStringList got = pLine.split(QLatin1Char('|'));
    QString named = vb::trim(got.value(2));
    if (named.isEmpty()) named = vb::trim(got.value(5));
    if (named.isEmpty()) return false;
    const auto sent = db.scalar(QStringLiteral("SELECT ASTMP FROM ASTMSampleDetail WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ? "
                                               "AND AKTIV = -1 ORDER BY WANNEIN DESC"),
                                {order.Pnr, order.AUFNAHME, order.HemoraTest});
    const QString ours = sent && !sent->isNull() ? vb::trim(sent->toString().split(QLatin1Char('|')).value(2)) : QString();
    named.replace(QLatin1Char('^'), QLatin1Char(' '));
    if (person::sameName(named, ours)) return false;
    mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Ergebnis nicht übernommen: der Auftrag von Patient ") + vb::trim(order.Pnr) +
                                      QStringLiteral(" (") + ours + QStringLiteral(") und das Ergebnis (") + named +
                                      QStringLiteral(") nennen verschiedene Patienten."),
                                  QString());
    return true;
}

Fate storePlain(const QString& sender, const Received& x, const QString& testId, const QString& kisnr, const QString& knr,
                bool resumed, db::Database& db)
{
    const QString hemoraTest = CASTMWork::HemoraTestFor(testId, db);
    if (hemoraTest.isEmpty()) {
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine eindeutige Testzuordnung für: ") + testId, QString());
        return Fate::Logged;
    }
    Fate fate = Fate::Stored;
    const std::optional<cASTMSamples> order = orderOf(kisnr, hemoraTest, knr, resumed, fate, db);
    if (!order) return fate;
    if (namesAnother(*order, x.p, db)) return Fate::Logged;
    // The order's patient, admission, unit and product: the intake then files the result under
    // exactly this order and its row retires it.
    const QString unit = vb::rtrim(knr).isEmpty() ? order->KNR : knr;
    return fileUnder(
        *order,
        [&] {
            QString pnr = order->Pnr, aufnahme = order->AUFNAHME, bart = order->bart;
            return CASTMWork::WriteFinalResult2Hemora(pnr, aufnahme, testId, sender, kisnr, unit, bart, x.o, x.p, x.r, QString(), db);
        },
        db);
}

}  // namespace

QString CASTMServer::workFile()
{
    QString folder, pattern;
    exchange(folder, pattern);
    return folder + sender_ + QStringLiteral(".WRK");
}

bool CASTMServer::sendOpenOrders(db::Database& db, bool repeat)
{
    short sent = 0;
    CASTMWork::WriteNewRequestfile(sender_, workFile(), sent, repeat ? -1 : 0, db);
    return sent == -1;
}

void CASTMServer::take(const QString& text, const QString& name, bool resumed, db::Database& db, Taking& out)
{
    // The whole message first: a malformed one stores nothing of it, and says so.
    out = Taking();
    QString sender = sender_;
    QList<Received> results;
    Received current;
    bool haveO = false, haveR = false;  // of the current P and O
    const auto reject = [&](const QString& line) {
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Ergebnisdatei ") + (name.isEmpty() ? QStringLiteral("-") : name) +
                                          QStringLiteral(" nicht übernommen: Satzart ") + line.left(1),
                                      QString());
        out.rejected = true;
    };
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        if (line.isEmpty()) continue;
        switch (line.at(0).unicode()) {
        case 'H': CASTMWork::AnalyseHeader(line, sender); break;
        case 'P':
            current = Received();
            current.p = line;
            haveO = haveR = false;
            break;
        case 'O':
            current.o = line;
            current.r.clear();
            current.m.clear();
            haveO = true;
            haveR = false;
            break;
        case 'R':
            if (!haveO) return reject(line);
            current.r = line;
            current.m.clear();
            results << current;
            haveR = true;
            break;
        case 'M':
            if (!haveR) return reject(line);
            results.last().m << line;
            break;
        case 'C': break;  // a comment carries no result
        case 'L': break;
        default: return reject(line);
        }
    }
    const bool orthoLink = settings::integer(QStringLiteral("ASTM")) == 3;
    for (const Received& x : results) {
        QString status, testId, specimen;
        CASTMWork::AnalyseTestOrder(x.o, status, testId, specimen);
        QString kisnr;
        CASTMWork::AnalyseKisNrOrthoR(specimen, kisnr);
        const QString knr = unitOf(specimen);
        const Fate fate = orthoLink ? storeOrtho(sender, x, kisnr, knr, resumed, db)
                                    : storePlain(sender, x, testId, kisnr, knr, resumed, db);
        if (fate == Fate::Stored) ++out.stored;
        if (fate == Fate::Failed) ++out.failed;
    }
}

int CASTMServer::intakeMessage(const QString& text, db::Database& db, const QString& name)
{
    Taking t;
    take(text, name, false, db, t);
    return t.stored;
}

int CASTMServer::collectResults(db::Database& db)
{
    errors_.clear();
    QString folder, pattern;
    exchange(folder, pattern);
    const QDir dir(folder);
    const QString taking = QStringLiteral(".taking");
    int stored = 0;
    // Named ".taking" while it is read and ".read" only once each of its results is stored or
    // logged: a run cut off midway leaves it ".taking", and the next run takes it up again first.
    const auto takeFile = [&](const QString& name, bool resumed) {
        const QString path = dir.filePath(name + taking);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            errors_ << QStringLiteral("cannot read ") + path;
            return;
        }
        const QString text = fromAnsi(f.readAll());
        f.close();
        Taking t;
        try {
            take(text, name, resumed, db, t);
        } catch (const HemoraError& e) {
            // What it stored before the error stands, committed result by result.
            stored += t.stored;
            errors_ << name + QStringLiteral(": ") + e.description();
            return;
        }
        stored += t.stored;
        if (t.failed > 0) {
            errors_ << name + QStringLiteral(": %1 result(s) not stored, taken up again on the next run").arg(t.failed);
            return;
        }
        const QString read = dir.filePath(name + QStringLiteral(".read"));
        QString done = read;
        for (int n = 2; QFileInfo::exists(done); ++n) done = read + QString::number(n);
        if (!QFile::rename(path, done)) errors_ << QStringLiteral("cannot rename ") + path;
    };
    for (const QString& name : dir.entryList({pattern + taking}, QDir::Files, QDir::Name))
        takeFile(name.chopped(taking.size()), true);
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // A file of the same name still being taken up is left to wait for the next run.
        if (QFileInfo::exists(path + taking) || !QFile::rename(path, path + taking)) {
            errors_ << QStringLiteral("cannot rename ") + path;
            continue;
        }
        takeFile(name, false);
    }
    return stored;
}

