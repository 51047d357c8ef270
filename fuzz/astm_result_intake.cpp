// An analyser's result file as the instrument server takes it from the exchange folder: cut by
// the parser, mapped by the Ortho definitions and stored by the result intake, on a site with a
// waiting order, its test codes and definitions. The first byte picks the link (odd: Ortho, ASTM
// 3; even: ASTM 1); the rest is the file, in Windows-1252.
#include "FuzzSite.h"

#include "instruments/astm/CASTMServer.h"
#include "instruments/InstrumentTables.h"
#include "core/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

using namespace hemora;

db::Database& database()
{
    static db::Database db = [] {
        db::Database d = fuzz::siteFile("fuzz-astm-intake.db", [](schema::Catalog& c) { schema::addInstrumentTables(c); });
        d.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES "
                                 "('DCT', 'DAT', 'T', -1), ('KP', 'XM', 'T', -1), ('D1', 'DUP', '', -1), ('D2', 'DUP', '', -1)"));
        d.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail, OTestGr, OTest, OPos) VALUES "
                                 "('DCT', 1, 'TERG1', 'DAT', 'IgG', 1), ('DCT', 2, 'TERG2', 'DAT', 'IgG', 2), "
                                 "('DCT', 40000, 'TERG2', 'DAT', 'IgG', 3)"));
        for (const char* knr : {"", "K1"})
            d.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KNR, SENDERID, WEREIN, WANNEIN, "
                                     "KISNR, AKTIV) VALUES ('P1', '0001', ?, 'WAITR', ?, 'S', 12, '2020.09.3014:00:00', '4711', -1)"),
                      {QString::fromLatin1(knr[0] ? "KP" : "DCT"), QString::fromLatin1(knr)});
        return d;
    }();
    return db;
}

}  // namespace

HEMORA_FUZZ_TARGET(astm_result_intake)
{
    if (size == 0) return;
    db::Database& db = database();
    const QString folder = QDir(fuzz::homeFolder()).filePath(QStringLiteral("astm-exchange"));
    QDir().mkpath(folder);
    settings::setInteger(QStringLiteral("ASTM"), data[0] % 2 ? 3 : 1);
    settings::setText(QStringLiteral("ASTM_COMM_DIR"), folder + QLatin1Char('/'));
    settings::setText(QStringLiteral("ASTM_OUTFILE"), QStringLiteral("*.UPL"));
    settings::setText(QStringLiteral("ASTMORTHOLOGDIR"), folder + QLatin1Char('/'));
    gAstmFieldDelim = QStringLiteral("|");
    gAstmComponentDelim = QStringLiteral("^");
    {
        QFile f(QDir(folder).filePath(QStringLiteral("IN.UPL")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(data + 1), static_cast<qint64>(size - 1));
        // Past the minute a message without its end may still be written in.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    }
    CASTMServer server(QStringLiteral("S"));
    const int stored = server.collectResults(db);
    // Taken once: the file is in "read/", or in "taking/" after an error, whatever it held.
    const QDir dir(folder);
    if (QFile::exists(dir.filePath(QStringLiteral("IN.UPL"))) ||
        QFile::exists(dir.filePath(QStringLiteral("read/IN.UPL"))) == QFile::exists(dir.filePath(QStringLiteral("taking/IN.UPL"))))
        std::abort();
    // Every stored result is a sample row with its detail row.
    const int samples = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE ASTMSTATUS = 'RESULT'")).value_or(0).toInt();
    const int details = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ASTMSampleDetail WHERE DETAILSTATUS = 'RESULT'")).value_or(0).toInt();
    if (samples != stored || details != stored) std::abort();
    db.execute(QStringLiteral("DELETE FROM ASTMSamples WHERE ASTMSTATUS = 'RESULT'"));
    db.execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
    db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = -1"));
    for (const QString& f : QDir(folder).entryList(QDir::Files)) QFile::remove(QDir(folder).filePath(f));
    for (const char* sub : {"read", "taking"}) QDir(dir.filePath(QString::fromLatin1(sub))).removeRecursively();
}
