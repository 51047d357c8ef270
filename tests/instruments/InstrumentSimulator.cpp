#include "InstrumentSimulator.h"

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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace hemora::sim {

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

// The one open order of the sample number, or none.
bool openOrder(const QString& kisnr, cASTMSamples& order, db::Database& db)
{
    CSQLWheres w;
    w.Add(QStringLiteral("KISNR = ?"), QString(), {vb::rtrim(kisnr)});
    w.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
    w.Add(QStringLiteral("aktiv = -1"));
    CASTMDBWork gw;
    const cASTMSampless rows = gw.QueryASTMSamples(w, CSQLOrderBys(), db);
    if (rows.Count() != 1) return false;
    order = *rows.Item(1);
    return true;
}

bool storeOrtho(const QString& sender, const Received& x, const QString& kisnr, const QString& knr, db::Database& db)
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
        return false;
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

    QString pnr, aufnahme, bart;
    QString unit = knr;
    cASTMSamples order;
    if (openOrder(kisnr, order, db)) {
        pnr = order.Pnr;
        if (vb::rtrim(unit).isEmpty()) unit = order.KNR;
        bart = order.bart;
    }
    return CASTMWork::WriteFinalResult2HemoraOrtho(pnr, aufnahme, hemoraTest, sender, kisnr, x.o, x.p, rLine, QString(),
                                                   unit, bart, QString(), db);
}

}  // namespace

QString InstrumentSimulator::workFile()
{
    QString folder, pattern;
    exchange(folder, pattern);
    return folder + sender_ + QStringLiteral(".WRK");
}

bool InstrumentSimulator::sendOpenOrders(db::Database& db, bool repeat)
{
    short sent = 0;
    CASTMWork::WriteNewRequestfile(sender_, workFile(), sent, repeat ? -1 : 0, db);
    return sent == -1;
}

int InstrumentSimulator::intakeMessage(const QString& text, db::Database& db)
{
    // The whole message first: a malformed one stores nothing of it.
    QString sender = sender_;
    QList<Received> results;
    Received current;
    bool haveO = false, haveR = false;  // of the current P and O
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
            if (!haveO) return 0;
            current.r = line;
            current.m.clear();
            results << current;
            haveR = true;
            break;
        case 'M':
            if (!haveR) return 0;
            results.last().m << line;
            break;
        case 'L': break;
        default: return 0;
        }
    }
    const bool orthoLink = settings::integer(QStringLiteral("ASTM")) == 3;
    int stored = 0;
    for (const Received& x : results) {
        QString status, testId, specimen;
        CASTMWork::AnalyseTestOrder(x.o, status, testId, specimen);
        QString kisnr;
        CASTMWork::AnalyseKisNrOrthoR(specimen, kisnr);
        const QString knr = unitOf(specimen);
        if (orthoLink) {
            if (storeOrtho(sender, x, kisnr, knr, db)) ++stored;
            continue;
        }
        QString pnr, aufnahme, bart;
        if (CASTMWork::WriteFinalResult2Hemora(pnr, aufnahme, testId, sender, kisnr, knr, bart, x.o, x.p, x.r, QString(), db))
            ++stored;
    }
    return stored;
}

int InstrumentSimulator::collectResults(db::Database& db)
{
    errors_.clear();
    QString folder, pattern;
    exchange(folder, pattern);
    const QDir dir(folder);
    int stored = 0;
    for (const QString& name : dir.entryList({pattern}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            errors_ << QStringLiteral("cannot read ") + path;
            continue;
        }
        const QString text = fromAnsi(f.readAll());
        f.close();
        // Renamed before it is stored: whatever happens next, it is not read again.
        QString done = path + QStringLiteral(".read");
        for (int n = 2; QFileInfo::exists(done); ++n) done = path + QStringLiteral(".read") + QString::number(n);
        if (!QFile::rename(path, done)) {
            errors_ << QStringLiteral("cannot rename ") + path;
            continue;
        }
        try {
            stored += intakeMessage(text, db);
        } catch (const HemoraError& e) {
            errors_ << name + QStringLiteral(": ") + e.description();
        }
    }
    return stored;
}

bool InstrumentSimulator::storeOrthoResult(const QString& pnr, const QString& hemoraTest, const QString& kisnr,
                                           const QString& rLine, db::Database& db, const QString& knr)
{
    QString p, o, patient = pnr, aufnahme;
    cDiamed::CreatePatient(QStringLiteral("1"), kisnr, p);
    cDiamed::CreateTestOrder(QStringLiteral("1"), kisnr, hemoraTest, QString(), o);
    return CASTMWork::WriteFinalResult2HemoraOrtho(patient, aufnahme, hemoraTest, sender_, kisnr, o, p, rLine, QString(), knr,
                                                   QString(), QString(), db);
}

}  // namespace hemora::sim
