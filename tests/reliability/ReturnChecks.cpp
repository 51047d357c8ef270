#include "ReturnChecks.h"
#include "Site.h"

#include <gtest/gtest.h>

namespace hemora::reliability {

void expectVerdictsAndReturnsWhole(db::Database& db, const QStringList& acked)
{
    const auto count = [&](const QString& sql, const QString& knr) { return db.scalar(sql, {knr}).value_or(0).toLongLong(); };
    QStringList units;
    db.forEachRow(QStringLiteral("SELECT DISTINCT KNR FROM blutban1 WHERE KNR LIKE 'T%' AND AKTIV = -1"), {},
                  [&](const QVariantList& r) { units << r.at(0).toString().trimmed(); });
    for (const QString& knr : units) {
        const std::string k = knr.toStdString();
        const qint64 ja = count(QStringLiteral("SELECT COUNT(*) FROM kr_anal WHERE knr = ? AND KR_OK = 'JA' AND aktiv = -1"), knr);
        const qint64 taken = count(QStringLiteral("SELECT COUNT(*) FROM ASTMSamples WHERE KNR = ? AND HEMORATEST = 'KP' AND ASTMSTATUS = 'RESOK'"), knr);
        EXPECT_EQ(ja > 0, taken > 0) << k << ": \"JA\" " << ja << " times, its run taken over " << taken << " times";
        EXPECT_LE(taken, 1) << k;
        const db::Recordset stock = db.query(QStringLiteral("SELECT stat, Pnr FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
        const QString stat = stock.isNull(QStringLiteral("stat")) ? QString() : stock.text(QStringLiteral("stat")).trimmed();
        const bool free = stock.isNull(QStringLiteral("Pnr")) || stock.text(QStringLiteral("Pnr")).trimmed().isEmpty();
        const qint64 returned = count(QStringLiteral("SELECT COUNT(*) FROM retour WHERE knr = ?"), knr);
        const qint64 open = count(QStringLiteral("SELECT COUNT(*) FROM konsbew WHERE knr = ? AND aktiv = -1"), knr);
        const qint64 issues = count(QStringLiteral("SELECT COUNT(*) FROM konsbew WHERE knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), knr);
        EXPECT_LE(returned, 1) << k << ": given back twice";
        if (stat == QLatin1String("AUS")) {
            EXPECT_EQ(returned, 0) << k << ": given back and still issued";
            EXPECT_EQ(issues, 1) << k << ": issued with " << issues << " issue movements";
            EXPECT_EQ(open, 1) << k << ": issued with " << open << " current movements";
        } else if (returned == 1 && free) {
            EXPECT_EQ(open, 0) << k << ": free with a movement of hers current";
        } else if (returned == 1) {
            // Ready or reserved for her again: one new movement, keeping the closed one's alarm.
            EXPECT_TRUE(stat == QLatin1String("BER") || stat == QLatin1String("RES")) << k << ": given back as " << stat.toStdString();
            EXPECT_EQ(open, 1) << k << ": given back ready with " << open << " current movements";
            EXPECT_EQ(issues, 0) << k << ": given back ready, its issue still current";
            const auto current = db.scalar(QStringLiteral("SELECT aladat FROM konsbew WHERE knr = ? AND aktiv = -1"), {knr});
            const auto closed = db.scalar(QStringLiteral("SELECT aladat FROM konsbew WHERE knr = ? AND aktiv = 0 ORDER BY Wannein DESC"), {knr});
            // A crossmatch made elsewhere keeps its mark on the new movement where the unit is ready again.
            const auto mark = [&](const char* current) {
                return db.scalar(QStringLiteral("SELECT COALESCE(Status, '') FROM konsbew WHERE knr = ? AND aktiv = %1 ORDER BY Wannein DESC")
                                     .arg(QLatin1String(current)),
                                 {knr})
                    .value_or(QString())
                    .toString()
                    .trimmed();
            };
            if (stat == QLatin1String("BER") && mark("0") == QLatin1String("FK")) {
                EXPECT_EQ(mark("-1"), QStringLiteral("FK")) << k << ": given back ready, the new movement without the mark of the crossmatch made elsewhere";
            }
            EXPECT_TRUE(current && closed && current->toString().trimmed() == closed->toString().trimmed() && !closed->toString().trimmed().isEmpty())
                << k << ": the new movement's alarm is not the closed one's ("
                << (current ? current->toString().toStdString() : std::string("none")) << " against "
                << (closed ? closed->toString().toStdString() : std::string("none")) << ")";
        } else {
            EXPECT_EQ(issues, 0) << k << ": not issued, with an issue movement";
        }
    }
    for (const QString& a : acked) {
        const QString step = a.section(QLatin1Char(' '), 0, 0), knr = a.section(QLatin1Char(' '), 1, 1);
        if (!knr.startsWith(QLatin1Char('T'))) continue;
        if (step == QLatin1String("taken")) {
            EXPECT_GE(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ? AND KR_OK = 'JA' AND aktiv = -1"), {knr}), 1) << a.toStdString() << ": lost";
        } else if (step == QLatin1String("returnedready")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND stat IN ('BER', 'RES') AND Pnr IS NOT NULL"), {knr}), 1)
                << a.toStdString() << ": not ready for her";
        } else if (step == QLatin1String("returned")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND (Pnr IS NULL OR TRIM(Pnr) = '')"), {knr}), 1)
                << a.toStdString() << ": not free";
        } else if (step == QLatin1String("issued")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND stat = 'AUS'"), {knr}) +
                          rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr}),
                      1)
                << a.toStdString() << ": neither issued nor given back";
        }
    }
}

}  // namespace hemora::reliability
