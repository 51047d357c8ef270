#include "AnalyserCheck.h"

#include <QDir>
#include <QHash>
#include <tuple>

#include <gtest/gtest.h>

namespace hemora::reliability {

namespace {
qint64 rows(db::Database& db, const char* table, const char* where, const QVariantList& params)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE ") +
                         QString::fromLatin1(where),
                     params)
        ->toLongLong();
}
}  // namespace

void expectAnalyserResults(db::Database& db, const QStringList& acked)
{
    const struct {
        const char* patient;
        const char* test;
        const char* knr;
    } results[] = {{"A", "DCT", ""}, {"A", "AKST", ""}, {"B", "KP", "K1"}, {"B", "KP", "K2"}};
    for (const QString& a : acked) {
        const QString kisnr = a.section(QLatin1Char(' '), 1);
        for (const auto& r : results) {
            const QVariantList key{QString::fromLatin1(r.patient) + kisnr, QString::fromLatin1(r.test), QString::fromLatin1(r.knr)};
            const std::string what = a.toStdString() + " " + r.test + " " + r.knr;
            EXPECT_EQ(rows(db, "ASTMSamples", "PNR = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = 'RESULT' AND AKTIV = -1 "
                                              "AND AUFNAHME = '0001' AND KISNR = ?",
                           key + QVariantList{kisnr}),
                      1)
                << what << ": an acknowledged result is lost or stored twice";
            EXPECT_EQ(rows(db, "ASTMSamples", "PNR = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = 'RESULT'", key), 1)
                << what << ": stored more than once";
            EXPECT_EQ(rows(db, "ASTMSampleDetail", "PNR = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ? AND DETAILSTATUS = 'RESULT' AND AKTIV = -1",
                           key),
                      1)
                << what;
            EXPECT_EQ(rows(db, "ASTMSamples", "PNR = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ASTMSTATUS = 'WAITR' AND AKTIV = -1", key),
                      0)
                << what << ": the answered order still waits";
        }
    }
}

void expectAnalyserFiles(db::Database& db, const QString& folder)
{
    QHash<QString, QString> where;
    for (const char* sub : {"", "taking/", "read/"}) {
        const QDir dir(folder + QLatin1Char('/') + QString::fromLatin1(sub));
        for (const QString& name : dir.entryList({QStringLiteral("R*")}, QDir::Files)) {
            const QString file = name.section(QStringLiteral(".UPL"), 0, 0) + QStringLiteral(".UPL");
            EXPECT_FALSE(where.contains(file)) << file.toStdString() << " in " << where.value(file).toStdString() << " and " << sub;
            where.insert(file, QString::fromLatin1(sub));
        }
    }
    const db::Recordset rs = db.query(QStringLiteral("SELECT DISTINCT KISNR FROM ASTMSamples WHERE ASTMSTATUS = 'RESULT'"));
    for (const QVariantList& r : rs.rows()) {
        const QString kisnr = r.at(0).toString().trimmed();
        EXPECT_NE(kisnr.section(QLatin1Char('_'), -1).toInt() % 4, 3) << kisnr.toStdString() << ": a cut message filed";
    }
}

void expectCorrectionsWhole(db::Database& db, const QStringList& acked)
{
    const db::Recordset korr = db.query(QStringLiteral(
        "SELECT d.PNR, d.HEMORATEST, COALESCE(d.KNR, ''), d.ASTMR, d.ASTMO, d.ASTMP, (SELECT COUNT(*) FROM ASTMSamples s WHERE "
        "TRIM(s.PNR) = TRIM(d.PNR) AND TRIM(s.HEMORATEST) = TRIM(d.HEMORATEST) AND COALESCE(s.KNR, '') = COALESCE(d.KNR, '') AND "
        "TRIM(s.KISNR) = TRIM(d.KISNR) AND "
        "TRIM(s.WANNEIN) = TRIM(d.WANNEIN) AND s.ASTMSTATUS = 'RESULT' AND s.AKTIV = -1) FROM ASTMSampleDetail d "
        "WHERE d.DETAILSTATUS = 'KORR'"));
    QHash<QString, int> perRun;
    for (const QVariantList& r : korr.rows()) {
        const QString run = r.at(0).toString().trimmed() + QLatin1Char(' ') + r.at(1).toString().trimmed() + QLatin1Char(' ') +
                            r.at(2).toString().trimmed();
        ++perRun[run];
        EXPECT_TRUE(r.at(3).toString().contains(QLatin1String("|POS|||||C"))) << run.toStdString() << ": " << r.at(3).toString().toStdString();
        EXPECT_TRUE(r.at(4).toString().startsWith(QLatin1String("O|")) && r.at(5).toString().startsWith(QLatin1String("P|")))
            << run.toStdString() << ": a correction without its records";
        EXPECT_EQ(r.at(6).toInt(), 1) << run.toStdString() << ": a correction beside no open run of its stamp";
    }
    for (auto it = perRun.cbegin(); it != perRun.cend(); ++it) EXPECT_EQ(it.value(), 1) << it.key().toStdString() << ": corrections filed";
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("corrected "))) continue;
        const QString kisnr = a.section(QLatin1Char(' '), 1);
        for (const auto& [patient, test, knr] : {std::tuple{"A", "DCT", ""}, std::tuple{"A", "AKST", ""}, std::tuple{"B", "KP", "K1"},
                                                 std::tuple{"B", "KP", "K2"}}) {
            const QVariantList key{QString::fromLatin1(patient) + kisnr, QString::fromLatin1(test), QString::fromLatin1(knr)};
            const std::string what = a.toStdString() + " " + test + " " + knr;
            EXPECT_EQ(perRun.value(key.at(0).toString() + QLatin1Char(' ') + test + QLatin1Char(' ') + knr), 1) << what << ": its correction is lost";
            EXPECT_EQ(rows(db, "ASTMSampleDetail", "PNR = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ? AND DETAILSTATUS = 'RESULT' AND "
                                                   "ASTMR LIKE '%|NEG' AND AKTIV = -1",
                           key),
                      1)
                << what << ": the run's first value changed";
        }
    }
    EXPECT_EQ(rows(db, "ASTMSamples", "ASTMSTATUS = 'RESOK'", {}), 0) << "a corrected run taken over";
}

}  // namespace hemora::reliability
