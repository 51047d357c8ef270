#include "SiteChecks.h"
#include "AnalyserCheck.h"
#include "Site.h"
#include "JourneyBookings.h"

#include "data/Module7_lookups.h"
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "hospital/PcsCatalog.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace hemora::reliability {

// The admissions the screen stored (patients with drawn numbers, not the seeded ones): each with
// its ward, queue row, blood-group and unit request, or not there at all.
void expectWholeAdmissions(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked) {
        const QVariantList key{a.section(QLatin1Char('/'), 0, 0), a.section(QLatin1Char('/'), 1)};
        EXPECT_EQ(rows(db, QStringLiteral("Patdat"), QStringLiteral("pnr = ? AND aufnahme = ? AND aktiv = -1"), key), 1)
            << a.toStdString() << ": an acknowledged admission is lost";
    }
    db.forEachRow(QStringLiteral("SELECT d.pnr, d.aufnahme FROM Patdat d WHERE d.aktiv = -1 AND SUBSTR(d.pnr, 2, 3) <> '000'"), {},
                  [&](const QVariantList& r) {
                      const QVariantList key{r.at(0), r.at(1)};
                      const QString k = r.at(0).toString() + QLatin1Char('/') + r.at(1).toString();
                      for (const char* t : {"Patbgr_a", "Patkr_a", "Pat_stat", "patein", "rb_daten"})
                          EXPECT_EQ(rows(db, QString::fromLatin1(t), QStringLiteral("pnr = ? AND aufnahme = ?"), key), 1)
                              << k.toStdString() << ": admission stored without its row in " << t;
                  });
    // A lab value stands only with its admission.
    EXPECT_EQ(rows(db, QStringLiteral("rb_daten r"),
                   QStringLiteral("NOT EXISTS (SELECT 1 FROM Patdat d WHERE d.pnr = r.Pnr AND d.aufnahme = r.Aufnahme AND d.aktiv = -1)")),
              0)
        << "a lab value stored without its admission";
}

// Units taken in by the receipt come in pairs: both there or neither.
void expectWholeReceipts(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked)
        for (const QString& knr : a.split(QLatin1Char(' ')))
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged unit is not in the stock";
    QHash<qint64, int> pairs;
    db.forEachRow(QStringLiteral("SELECT KNR FROM blutban1 WHERE KNR LIKE 'R%' AND AKTIV = -1"), {},
                  [&](const QVariantList& r) { ++pairs[r.at(0).toString().mid(1).toLongLong() / 2]; });
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        EXPECT_EQ(it.value(), 2) << "receipt " << it.key() << " stored in part";
    // A bag under a padded number is held once, by its older row; a donor's bag is free or held for
    // her with its donation row, as the gate gave it; an ordinary bag whose line named a donor is
    // free, without a donation row.
    db.forEachRow(QStringLiteral("SELECT UPPER(REPLACE(KNR, ' ', '')), COUNT(*) FROM blutban1 WHERE KNR LIKE 'P%' AND AKTIV = -1 "
                                 "GROUP BY UPPER(REPLACE(KNR, ' ', ''))"),
                  {}, [&](const QVariantList& r) { EXPECT_EQ(r.at(1).toInt(), 1) << r.at(0).toString().toStdString() << ": held twice"; });
    db.forEachRow(QStringLiteral("SELECT b.KNR, b.stat, b.Pnr, (SELECT COUNT(*) FROM eigblut e WHERE e.knr = b.KNR AND e.bart = b.bart "
                                 "AND e.aktiv = -1 AND e.Pnr = b.Pnr) FROM blutban1 b WHERE b.KNR LIKE 'E%' AND b.bart = 'EB' AND b.AKTIV = -1"),
                  {}, [&](const QVariantList& r) {
                      const bool free = r.at(2).toString().trimmed().isEmpty() && r.at(1).toString().trimmed().isEmpty();
                      const bool held = r.at(1).toString().trimmed() == QLatin1String("RES") && r.at(3).toInt() == 1;
                      EXPECT_TRUE(free || held) << r.at(0).toString().toStdString() << ": a donor's bag bound as "
                                                << r.at(1).toString().toStdString() << " for " << r.at(2).toString().toStdString();
                  });
    db.forEachRow(QStringLiteral("SELECT b.KNR, b.stat, b.Pnr, (SELECT COUNT(*) FROM eigblut e WHERE e.knr = b.KNR) FROM blutban1 b "
                                 "WHERE b.KNR LIKE 'D%' AND b.AKTIV = -1"),
                  {}, [&](const QVariantList& r) {
                      EXPECT_TRUE(r.at(1).toString().trimmed().isEmpty() && r.at(2).toString().trimmed().isEmpty() && r.at(3).toInt() == 0)
                          << r.at(0).toString().toStdString() << ": an ordinary bag bound to the donor its line named, as "
                          << r.at(1).toString().toStdString() << " for " << r.at(2).toString().toStdString();
                  });
    // Each stored unit with its one SAP goods receipt (a booking without its unit is the site
    // check's "SAP-Wareneingang ohne Konserve").
    db.forEachRow(QStringLiteral("SELECT b.KNR, (SELECT COUNT(*) FROM SAPMAT_KOMMUNIKATION s WHERE s.KNR = b.KNR AND s.BART = b.bart "
                                 "AND s.AKTIV = -1 AND s.BEWEGUNGSART IN ('WEE', 'WAID')) FROM blutban1 b WHERE b.KNR LIKE 'R%' AND b.AKTIV = -1"),
                  {}, [&](const QVariantList& r) {
                      EXPECT_EQ(r.at(1).toInt(), 1) << r.at(0).toString().toStdString() << ": stored without its one SAP goods receipt";
                  });
}

// A delivery file's units are taken whole: every acknowledged one is in the stock; a line closed
// belongs to a unit in the stock, an open one to a unit not yet there; a file's two units come
// together or not at all.
void expectWholeDeliveries(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked)
        for (const QString& knr : a.split(QLatin1Char(' ')))
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged unit is not in the stock";
    db.forEachRow(QStringLiteral("SELECT knr, aktiv FROM konsein"), {}, [&](const QVariantList& r) {
        const bool stored = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {r.at(0)}) == 1;
        // "X…" units another receipt stored meanwhile: their line may still be open when the
        // workstation was killed before its save, never closed without the unit.
        if (r.at(0).toString().startsWith(QLatin1Char('X')) && stored) return;
        EXPECT_EQ(stored, r.at(1).toInt() == 0) << r.at(0).toString().toStdString() << ": its delivery line and the stock disagree";
    });
    // A unit delivered without its group never enters the stock.
    EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR LIKE 'Y%'")), 0) << "a unit without its group was stored";
    QHash<qint64, int> pairs;
    db.forEachRow(QStringLiteral("SELECT KNR FROM blutban1 WHERE KNR LIKE 'Z%' AND AKTIV = -1"), {},
                  [&](const QVariantList& r) { ++pairs[r.at(0).toString().mid(1).toLongLong() / 2]; });
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it) EXPECT_EQ(it.value(), 2) << "delivery " << it.key() << " stored in part";
}

namespace {
// The journeys' SAP goods movements as the acknowledged steps imply: a unit received with them has
// its one receipt booking (WEE or WAID), destroyed its one WAIB, kept none; a unit received without
// them has no booking at all. No unit carries an active movement type twice, and no receipt booking
// stands without its unit.
void expectJourneyBookings(db::Database& db, const QStringList& acked)
{
    const auto booked = [&](const QString& knr, const QString& types) {
        return rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ? AND AKTIV = -1 AND BEWEGUNGSART IN (") + types + QLatin1Char(')'),
                    {knr});
    };
    for (const QString& a : acked) {
        const QString step = a.section(QLatin1Char(' '), 0, 0), knr = a.section(QLatin1Char(' '), 1, 1);
        if (!knr.startsWith(QLatin1Char('J'))) continue;
        const bool sap = journeyBooksSap(knr);
        if (step == QLatin1String("received")) {
            EXPECT_EQ(booked(knr, QStringLiteral("'WEE', 'WAID'")), sap ? 1 : 0)
                << knr.toStdString() << ": received with SAP bookings " << (sap ? "on" : "off");
            if (!sap) {
                EXPECT_EQ(rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ?"), {knr}), 0)
                    << knr.toStdString() << ": booked with SAP off";
            }
        } else if (step == QLatin1String("destroyed")) {
            EXPECT_EQ(booked(knr, QStringLiteral("'WAIB'")), sap ? 1 : 0)
                << knr.toStdString() << ": destroyed with SAP bookings " << (sap ? "on" : "off");
        } else if (step == QLatin1String("kept")) {
            EXPECT_EQ(booked(knr, QStringLiteral("'WAIB'")), 0) << knr.toStdString() << ": kept in stock and booked as destroyed";
        }
    }
    db.forEachRow(QStringLiteral("SELECT KNR, BART, BEWEGUNGSART, COUNT(*) FROM SAPMAT_KOMMUNIKATION WHERE AKTIV = -1 "
                                 "GROUP BY KNR, BART, BEWEGUNGSART HAVING COUNT(*) > 1"),
                  {}, [&](const QVariantList& r) {
                      ADD_FAILURE() << r.at(0).toString().toStdString() << "/" << r.at(1).toString().toStdString() << ": "
                                    << r.at(2).toString().toStdString() << " booked " << r.at(3).toLongLong() << " times";
                  });
    EXPECT_EQ(rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION s"),
                   QStringLiteral("s.AKTIV = -1 AND s.BEWEGUNGSART IN ('WEE', 'WAID') "
                                  "AND NOT EXISTS (SELECT 1 FROM blutban1 b WHERE b.KNR = s.KNR AND b.bart = s.BART) "
                                  "AND NOT EXISTS (SELECT 1 FROM ban1old o WHERE o.KNR = s.KNR AND o.bart = s.BART)")),
              0)
        << "SAP-Wareneingang ohne Konserve";
}
}  // namespace

// The unit journeys: every unit received is in the stock or destroyed in the history, each request's
// count and its assigned units add up to what was requested, and a pool unit is held for one
// patient at most.
void expectJourneys(db::Database& db, const QStringList& acked)
{
    // Where each acknowledged step left the unit: the stock or the history, in the state it gave.
    const auto in = [&](const char* table, const char* stat, const QString& knr, const QVariant& also = QVariant()) {
        return rows(db, QString::fromLatin1(table), QStringLiteral("KNR = ? AND AKTIV = -1") + QString::fromLatin1(stat),
                    also.isNull() ? QVariantList{knr} : QVariantList{knr, also});
    };
    // The ISBT 128 units: a file's good unit is in the stock, its refused line's never (under its
    // number or with flags); a number typed with its check character is stored as the number alone,
    // a transposed one not at all.
    for (const QString& a : acked) {
        const QString verb = a.section(QLatin1Char(' '), 0, 0), din = a.section(QLatin1Char(' '), 1, 1);
        if (verb == QLatin1String("isbt") || verb == QLatin1String("typed")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {din}), 1) << a.toStdString();
        } else if (verb == QLatin1String("refusedline") || verb == QLatin1String("mistyped") || verb == QLatin1String("refusedformula")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR LIKE ?"), {din + QLatin1Char('%')}), 0) << a.toStdString();
        } else if (verb == QLatin1String("expiry")) {
            // The label's expiry, wherever the unit went.
            for (const char* table : {"blutban1", "ban1old"})
                EXPECT_EQ(rows(db, QString::fromLatin1(table), QStringLiteral("KNR = ? AND bart = 'EK' AND COALESCE(abldat, '') <> ?"),
                               {din, a.section(QLatin1Char(' '), 2, 2)}),
                          0)
                    << table << ": " << a.toStdString();
        }
    }
    // A transfused unit put back to issued by the status correction: its restore decides over the
    // recording and archiving before it.
    QHash<QString, qsizetype> restoredAt;
    for (qsizetype n = 0; n < acked.size(); ++n)
        if (acked.at(n).startsWith(QLatin1String("restored "))) restoredAt[acked.at(n).section(QLatin1Char(' '), 1, 1)] = n;
    QHash<QString, qsizetype> lastMoveAt;
    for (qsizetype n = 0; n < acked.size(); ++n) {
        const QString step = acked.at(n).section(QLatin1Char(' '), 0, 0);
        if (step == QLatin1String("recorded") || step == QLatin1String("archived")) lastMoveAt[acked.at(n).section(QLatin1Char(' '), 1, 1)] = n;
    }
    // The units whose emergency billing was answered and the status correction after it was not.
    QSet<QString> correctionUnanswered;
    for (const QString& a : acked) {
        const QString step = a.section(QLatin1Char(' '), 0, 0), knr = a.section(QLatin1Char(' '), 1, 1);
        if (step == QLatin1String("billed") || step == QLatin1String("unbilled") || step == QLatin1String("billedalready"))
            correctionUnanswered.insert(knr);
        else if (step == QLatin1String("restored") || step == QLatin1String("unrestored") || step == QLatin1String("untraced"))
            correctionUnanswered.remove(knr);
    }
    // The unit's rows in the stock, the history and its movements, for a failure's message.
    const auto where = [&](const QString& knr) {
        std::string o;
        for (const char* t : {"blutban1", "ban1old"}) {
            const db::Recordset rs = db.query(QStringLiteral("SELECT stat, aktiv, pnr FROM %1 WHERE KNR = ?").arg(QLatin1String(t)), {knr});
            for (const auto& r : rs.rows())
                o += std::string(" ") + t + ": " + r.at(0).toString().toStdString() + "/" + r.at(1).toString().toStdString() + "/" +
                     r.at(2).toString().toStdString();
        }
        const db::Recordset moves = db.query(QStringLiteral("SELECT vonwo, aktiv FROM konsbew WHERE knr = ?"), {knr});
        for (const auto& r : moves.rows()) o += " konsbew: " + r.at(0).toString().toStdString() + "/" + r.at(1).toString().toStdString();
        return o;
    };
    QSet<QString> leftStock;
    for (const QString& a : acked)
        if (a.startsWith(QLatin1String("discarded "))) leftStock.insert(a.section(QLatin1Char(' '), 1, 1));
    for (qsizetype n = 0; n < acked.size(); ++n) {
        const QString& a = acked.at(n);
        const QString knr = a.section(QLatin1Char(' '), 1, 1), step = a.section(QLatin1Char(' '), 0, 0);
        if ((step == QLatin1String("recorded") || step == QLatin1String("archived")) && restoredAt.value(knr, -1) > n) continue;
        // A unit billed afterwards whose status correction never answered: its workstation was
        // killed in the correction, which may have put it back to issued, whole, before its
        // acknowledgement.
        if ((step == QLatin1String("recorded") || step == QLatin1String("archived")) && correctionUnanswered.contains(knr) &&
            in("blutban1", " AND stat = 'AUS'", knr) == 1 && in("ban1old", "", knr) == 0 &&
            rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}) >= 1)
            continue;
        if (step == QLatin1String("restored")) {
            // Back to issued, whole: in the stock with its issue booking, nothing of it left active in the
            // history; or administered again by a recording that committed before its acknowledgement
            // (and perhaps archived since by another closing of the recording screen).
            if (lastMoveAt.value(knr, -1) < n) {
                const qint64 issued = in("blutban1", " AND stat = 'AUS'", knr);
                EXPECT_EQ(issued + in("blutban1", " AND stat = 'VER'", knr) + in("ban1old", " AND stat = 'VER'", knr), 1)
                    << knr.toStdString() << ": an acknowledged status correction is lost";
                if (issued == 1) {
                    EXPECT_EQ(in("ban1old", "", knr), 0) << knr.toStdString() << ": put back to issued and still in the history";
                    EXPECT_GE(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 1)
                        << knr.toStdString() << ": put back to issued without its issue booking";
                }
            }
        } else if (step == QLatin1String("corrected")) {
            // The correction's expiry is the unit's, wherever it went since; the row before it stays as a version.
            EXPECT_EQ(in("blutban1", " AND abldat = ?", knr, a.section(QLatin1Char(' '), 3, 3)) +
                          in("ban1old", " AND abldat = ?", knr, a.section(QLatin1Char(' '), 3, 3)),
                      1)
                << a.toStdString() << ": an acknowledged data correction is lost";
            EXPECT_GE(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = 0"), {knr}), 1) << knr.toStdString();
        } else if (step == QLatin1String("billed")) {
            EXPECT_EQ(rows(db, QStringLiteral("patend"),
                           QStringLiteral("knr = ? AND aktiv = -1 AND indikation IN (SELECT ref_nr FROM ref_leistung WHERE kurzbez = 'NOTTRANS')"),
                           {knr}),
                      1)
                << knr.toStdString() << ": an acknowledged emergency billing is lost or doubled";
        } else if (step == QLatin1String("received")) {
            EXPECT_EQ(in("blutban1", "", knr) + in("ban1old", "", knr), 1) << knr.toStdString() << ": an acknowledged receipt is lost";
        } else if (step == QLatin1String("scanned")) {
            // A bag scanned in a row stands once, as its own label's group: the workstation checked
            // the label's group and expiry at the save.
            EXPECT_EQ(in("blutban1", "", knr) + in("ban1old", "", knr), 1) << knr.toStdString() << ": an acknowledged scanned bag is lost";
        } else if (step == QLatin1String("destroyed")) {
            // Destroyed at her ward, the unit stays in the stock as destroyed until a closing of the
            // recording screen moves it into the history; a workstation killed before that close
            // leaves it so. Destroyed from the stock, it is in the history at once.
            const bool closedAfter = acked.indexOf(QStringLiteral("archived ") + knr, n + 1) > n;
            const bool onTheWard = rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1 AND st_verni = -1"), {knr}) >= 1;
            if (onTheWard && !closedAfter) {
                EXPECT_EQ(in("blutban1", " AND stat = 'VRN'", knr) + in("ban1old", " AND stat = 'VRN'", knr), 1) << knr.toStdString() << where(knr);
                EXPECT_EQ(in("blutban1", " AND stat <> 'VRN'", knr), 0) << knr.toStdString() << where(knr);
            } else {
                EXPECT_EQ(in("ban1old", " AND stat = 'VRN'", knr), 1) << knr.toStdString() << where(knr);
                EXPECT_EQ(in("blutban1", "", knr), 0) << knr.toStdString() << where(knr);
            }
        } else if (step == QLatin1String("recorded")) {
            EXPECT_EQ(in("blutban1", " AND stat = 'VER'", knr) + in("ban1old", " AND stat = 'VER'", knr), 1)
                << knr.toStdString() << ": an acknowledged transfusion is lost;" << where(knr);
        } else if (step == QLatin1String("crossmatched")) {
            EXPECT_GE(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ? AND KR_OK = 'JA'"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged crossmatch is lost";
        } else if (step == QLatin1String("returned")) {
            EXPECT_GE(rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr}), 1) << knr.toStdString() << ": an acknowledged return is lost";
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 0)
                << knr.toStdString() << ": returned but still issued";
        } else if (step == QLatin1String("archived") && n > 0 && acked.at(n - 1) == QStringLiteral("unrecorded ") + knr) {
            // Closed without a record (the unit was not listed at her ward): nothing went into the history.
        } else if (step == QLatin1String("archived")) {
            // The versions a data correction left behind stay in the stock table, inactive.
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV <> 0"), {knr}), 0) << knr.toStdString();
        } else if (step == QLatin1String("irradiated")) {
            // Wholly under the new product: the stock row, its history copy, nothing left under the old one.
            EXPECT_EQ(in("blutban1", " AND bart = 'EKB'", knr), 1) << knr.toStdString() << ": an acknowledged irradiation is lost";
            EXPECT_EQ(in("blutban1", " AND bart = 'EK'", knr), 0) << knr.toStdString();
            EXPECT_EQ(in("ban1old", " AND bart = 'EK' AND stat = 'CHG'", knr), 1) << knr.toStdString();
        } else if (step == QLatin1String("takenback")) {
            // Taken back at the end of the road's round: free in the stock, no one's, never issued
            // since; or sent out of the stock after.
            if (!leftStock.contains(knr)) {
                EXPECT_EQ(in("blutban1", " AND TRIM(COALESCE(stat, '')) = '' AND TRIM(COALESCE(Pnr, '')) = ''", knr), 1)
                    << a.toStdString() << ": taken back and not free;" << where(knr);
            }
            EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0)
                << a.toStdString() << ": taken back and still assigned";
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 0)
                << a.toStdString() << ": taken back and issued after;" << where(knr);
        } else if (step == QLatin1String("ended")) {
            // Her request ended at its round (its count taken down): nothing left to provide since.
            EXPECT_EQ(rows(db, QStringLiteral("Patkr_a"), QStringLiteral("pnr = ? AND aktiv = -1 AND K_rest > 0"), {knr}), 0)
                << a.toStdString() << ": an ended request is open again";
        } else if (step == QLatin1String("discarded")) {
            // Free at the round's end and moved out of the stock: wholly in the history, destroyed
            // ("VRN") or returned to its supplier ("RET").
            EXPECT_EQ(in("blutban1", "", knr), 0) << a.toStdString() << ": moved out and still in stock;" << where(knr);
            EXPECT_EQ(in("ban1old", " AND stat = ?", knr, a.section(QLatin1Char(' '), 2, 2)), 1) << a.toStdString() << ": its move is lost;" << where(knr);
        } else if (step == QLatin1String("deleted")) {
            EXPECT_EQ(in("blutban1", "", knr), 0) << knr.toStdString() << ": a deleted unit is still in stock";
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = 0 AND NAUFN = '12'"), {knr}), 1) << knr.toStdString();
        }
    }
    // A request's units still to provide, its assigned units and the units issued on it add up to
    // what was requested; a bag released in an emergency and recorded at her ward (never issued at
    // the counter) is given on it too. A unit whose request was withdrawn (taken back ready from the
    // issue list, its return row written) shrinks the request by the unit and its count still to
    // provide by one. A return from the ward into the free stock sets every request row of its
    // admission to one count of its own (the site's rule): such admissions are not summed.
    db.forEachRow(QStringLiteral("SELECT r.pnr || ' ' || r.BART, r.K_rest, (SELECT COUNT(*) FROM konszu z WHERE z.pnr = r.pnr "
                                 "AND z.Aufnahme = r.aufnahme AND z.bart = r.BART AND z.aktiv = -1 AND z.stat IN ('RES', 'BER', 'BEE')), "
                                 "(SELECT COUNT(DISTINCT m.knr) FROM konsbew m WHERE m.pnr = r.pnr AND m.Aufnahme = r.aufnahme "
                                 "AND m.bart = r.BART AND (m.vonwo LIKE 'AUSGABE%' OR EXISTS (SELECT 1 FROM verabr_k v WHERE v.knr = m.knr "
                                 "AND v.bart = m.bart AND v.pnr = m.pnr AND v.aufnahme = m.aufnahme AND v.aktiv = -1))), "
                                 "(SELECT COUNT(*) FROM retour t WHERE t.pnr = r.pnr AND t.aufnahme = r.aufnahme AND t.bart = r.BART), r.Kanz "
                                 "FROM Patkr_a r WHERE r.aktiv = -1 AND r.pnr LIKE 'R000%' "
                                 "AND NOT EXISTS (SELECT 1 FROM retour t, konsbew m WHERE t.pnr = r.pnr AND t.aufnahme = r.aufnahme "
                                 "AND m.knr = t.knr AND m.bart = t.bart AND m.vonwo LIKE 'KNS_RETOUR%')"),
                  {}, [&](const QVariantList& r) {
                      const qint64 withdrawn = r.at(4).toLongLong();
                      EXPECT_EQ(r.at(1).toLongLong() + r.at(2).toLongLong() + r.at(3).toLongLong() + 2 * withdrawn, Site::kRequested)
                          << r.at(0).toString().toStdString() << ": units still to provide " << r.at(1).toLongLong() << ", assigned "
                          << r.at(2).toLongLong() << ", issued " << r.at(3).toLongLong() << ", withdrawn " << withdrawn
                          << " (a count update lost or doubled)";
                      EXPECT_EQ(r.at(5).toLongLong() + withdrawn, Site::kRequested)
                          << r.at(0).toString().toStdString() << ": requested " << r.at(5).toLongLong() << " after " << withdrawn << " withdrawn";
                  });
    // A product of an admission that no unit of it ever moved for keeps its request as requested,
    // whatever the take-backs, issues and returns of the other product did.
    db.forEachRow(QStringLiteral("SELECT r.pnr || ' ' || r.BART, r.K_rest, r.Kanz FROM Patkr_a r WHERE r.aktiv = -1 AND r.pnr LIKE 'R000%' "
                                 "AND NOT EXISTS (SELECT 1 FROM konszu z WHERE z.pnr = r.pnr AND z.Aufnahme = r.aufnahme AND z.bart = r.BART) "
                                 "AND NOT EXISTS (SELECT 1 FROM konsbew m WHERE m.pnr = r.pnr AND m.Aufnahme = r.aufnahme AND m.bart = r.BART)"),
                  {}, [&](const QVariantList& r) {
                      EXPECT_EQ(r.at(1).toLongLong(), Site::kRequested) << r.at(0).toString().toStdString() << ": changed by another product";
                      EXPECT_EQ(r.at(2).toLongLong(), Site::kRequested) << r.at(0).toString().toStdString() << ": changed by another product";
                  });
    // A pool unit is irradiated or deleted only while free: none is held for a patient without
    // its current row, nor held under the product it left.
    db.forEachRow(QStringLiteral("SELECT z.knr || ' ' || z.bart FROM konszu z WHERE z.aktiv = -1 AND z.knr LIKE 'S%' AND NOT EXISTS "
                                 "(SELECT 1 FROM blutban1 b WHERE b.KNR = z.knr AND b.bart = z.bart AND b.AKTIV = -1)"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << " held without its stock row"; });
    db.forEachRow(QStringLiteral("SELECT knr, COUNT(*) FROM konszu WHERE aktiv = -1 AND stat IN ('RES', 'BER', 'BEE') GROUP BY knr "
                                 "HAVING COUNT(*) > 1"),
                  {}, [&](const QVariantList& r) {
                      ADD_FAILURE() << r.at(0).toString().toStdString() << " assigned to " << r.at(1).toLongLong() << " patients at once";
                  });
    expectJourneyBookings(db, acked);
}

// Heparin and platelet-function findings: every request open or finished whole (result, user and
// time together), and every result a workstation acknowledged stored in its admission's row.
// The issue screen's list actions: a unit switched stands wholly under its irradiated product, with
// its changed history row; one sent back waits for its crossmatch again; one whose request was withdrawn
// is free again with its return row, never issued.
void expectListActions(db::Database& db, const QStringList& acked)
{
    for (const QString& a : acked) {
        const QString knr = a.section(QLatin1Char(' '), 1, 1), step = a.section(QLatin1Char(' '), 0, 0);
        if (step == QLatin1String("switched")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND bart = 'FFPB' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged switch is lost";
            EXPECT_EQ(rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND bart = 'FFP' AND stat = 'CHG'"), {knr}), 1) << knr.toStdString();
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND bart = 'FFP' AND aktiv = -1"), {knr}), 0) << knr.toStdString();
        } else if (step == QLatin1String("sentback")) {
            // Its work sheet is printed at once, and the issue screen's closing counts pending prints as done.
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'RES' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged renewed crossmatch is lost";
            EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND stat = 'RES' AND aktiv = -1"), {knr}), 1) << knr.toStdString();
        } else if (step == QLatin1String("withdrawn")) {
            EXPECT_EQ(rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr}), 1) << knr.toStdString() << ": an acknowledged withdrawal is lost";
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND COALESCE(stat, '') = ''"), {knr}), 1)
                << knr.toStdString() << ": withdrawn and not free";
        }
    }
    // A deletion, return or destruction from the stock list books SAP goods movements only with the
    // unit's change: a unit still in stock has none, an acknowledged destruction has its own.
    for (const QString& a : acked) {
        const QString knr = a.section(QLatin1Char(' '), 1, 1), step = a.section(QLatin1Char(' '), 0, 0);
        if (step == QLatin1String("deleted") || step == QLatin1String("returned") || step == QLatin1String("destroyed")) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 0)
                << knr.toStdString() << ": " << step.toStdString() << " and still in stock";
        }
        if (step == QLatin1String("destroyed")) {
            EXPECT_EQ(rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ? AND BEWEGUNGSART = 'WAIB' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString() << ": an acknowledged destruction lost its goods movement";
        }
    }
    db.forEachRow(QStringLiteral("SELECT s.KNR FROM SAPMAT_KOMMUNIKATION s, blutban1 b WHERE b.KNR = s.KNR AND b.bart = s.BART "
                                 "AND b.AKTIV = -1 AND s.AKTIV = -1 AND s.BEWEGUNGSART IN ('WAIB', 'RWEE', 'SWEE', 'SWAID', 'SRWAE')"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << ": booked out and still in stock"; });
    // A return row names a unit that is no longer anyone's.
    db.forEachRow(QStringLiteral("SELECT t.knr FROM retour t, blutban1 b WHERE b.KNR = t.knr AND b.bart = t.bart AND b.AKTIV = -1 "
                                 "AND b.stat IN ('AUS', 'BER', 'BEE', 'RES')"),
                  {}, [&](const QVariantList& r) { ADD_FAILURE() << r.at(0).toString().toStdString() << ": given back and still held"; });
}

void seedServices(db::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO ref_leistung (kurzbez, ref_nr, aktiv) VALUES ('FFP', 'FFP', -1)"));
    db.execute(QStringLiteral("INSERT INTO ref_leistung (kurzbez, ref_nr, aktiv) VALUES ('NOTTRANS', 'NOT-9', -1)"));
    for (int n = 1; n <= 8; ++n)
        db.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('KP', ?, ?)"), {n, QStringLiteral("KPD1_%1").arg(n)});
    db.execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES ('KP', 9, 'kperg1')"));
    db.execute(QStringLiteral("INSERT INTO ASTMTESTS (HEMORATEST, ASTMTest1, ASTMTest2, AKTIV) VALUES ('KP', 'XM', 'KT', -1)"));
}

// Every open transfusion message file begins with its institution record, and every file of the
// send folder holds whole lines only, whatever moment a workstation was killed at.
void expectEdiHeads(db::Database& db, const QString& shared)
{
    const db::Recordset rs = db.query(QStringLiteral("SELECT datei FROM edidatei WHERE art = 'TRANS' AND gesendet = 0"));
    for (const QVariantList& row : rs.rows()) {
        QFile f(shared + QStringLiteral("/edi/") + row.at(0).toString().trimmed() + QStringLiteral(".edi"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.read(4) == "WB04") << row.at(0).toString().toStdString()
                                                                       << ": an open transfusion message file without its head";
    }
    for (const QString& name : QDir(shared + QStringLiteral("/edi")).entryList({QStringLiteral("T*.edi")}, QDir::Files)) {
        QFile f(shared + QStringLiteral("/edi/") + name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n")) << name.toStdString() << ": a transfusion message file with half a line";
        for (const QByteArray& line : bytes.split('\n')) {
            if (line.isEmpty()) continue;
            EXPECT_TRUE((line.startsWith("WB04\t") || line.startsWith("WB08\t")) && line.count("WB0") == 1)
                << name.toStdString() << ": a line glued to half a line: " << line.toStdString();
        }
    }
    // The site checker's rule for the folder a peer collects from.
    for (const sitecheck::Violation& v : sitecheck::check(db, shared + QStringLiteral("/edi")))
        EXPECT_NE(v.rule, QStringLiteral("Unvollständige Datei im Übergabeordner")) << v.example.toStdString();
}

void expectWholeHaemostasisFindings(db::Database& db, const QStringList& acked)
{
    const QHash<QString, qint64> heparin =
        keyCounts(db, QStringLiteral("SELECT aufnahme FROM hepa_befun WHERE werein IS NOT NULL AND s_ERGEBNIS = 'positiv'"));
    const QHash<QString, qint64> thrombo = keyCounts(db, QStringLiteral("SELECT aufnahme FROM thr_befun WHERE werein IS NOT NULL AND b_ADP = 'N'"));
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("stored "))) continue;
        const QString admission = a.section(QLatin1Char(' '), 1).trimmed();
        EXPECT_EQ(heparin.value(admission) + thrombo.value(admission), 1) << a.toStdString() << ": an acknowledged finding is lost";
    }
    EXPECT_EQ(rows(db, QStringLiteral("hepa_befun"),
                   QStringLiteral("NOT ((werein IS NULL AND s_ERGEBNIS IS NULL AND wannein IS NULL) OR "
                                  "(werein IS NOT NULL AND s_ERGEBNIS IS NOT NULL AND wannein IS NOT NULL))")),
              0)
        << "a heparin finding written in part";
    EXPECT_EQ(rows(db, QStringLiteral("thr_befun"),
                   QStringLiteral("NOT ((werein IS NULL AND b_ADP IS NULL AND s_Hipa_Test IS NULL AND wannein IS NULL) OR "
                                  "(werein IS NOT NULL AND b_ADP IS NOT NULL AND s_Hipa_Test IS NOT NULL AND wannein IS NOT NULL))")),
              0)
        << "a platelet-function finding written in part";
}

// The antibody status writes the archive's exchange tables only: every header with its request row,
// no document that ends as a finding or goes to the archive, and the site's own tables as they were.
const char* const kStatusTables[] = {"patstamm", "Patdat", "Pat_stat", "ak_befun", "Ak_anm", "AK_SCREE", "syspara"};
QStringList siteTableCounts(db::Database& db)
{
    QStringList out;
    for (const char* t : kStatusTables) out << QString::fromLatin1(t) + QLatin1Char('=') + QString::number(rows(db, QString::fromLatin1(t), QStringLiteral("1 = 1")));
    return out;
}
void seedFindings(db::Database& db)
{
    for (int i = 0; i < 10; ++i) {
        const QString pnr = QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
        db.execute(QStringLiteral("INSERT INTO ak_befun (intak, Pnr, Aufnahme, verdacht, befund, code, wannein, aktiv) VALUES (?, ?, '0001', 0, "
                                  "'Anti-D', 12, '2026.03.0108:00:00', -1)"),
                   {pnr, pnr});
        db.execute(QStringLiteral("INSERT INTO AK_SCREE (INTAks, pnr, Aufnahme, erg, Wannein, Werein, aktiv) VALUES (?, ?, '0001', 'POSITIV', "
                                  "'2026.03.0109:00:00', 12, -1)"),
                   {pnr, pnr});
    }
}
void expectScratchDocuments(db::Database& db, const QStringList& before, qint64 acknowledged)
{
    EXPECT_EQ(siteTableCounts(db), before) << "the antibody status changed a table of the site";
    EXPECT_EQ(rows(db, QStringLiteral("LINDGAUBefundHeader h"),
                   QStringLiteral("NOT EXISTS (SELECT 1 FROM LINDGAUBefundKommunikation k WHERE k.BefundId = h.BEFUNDID)")),
              0)
        << "a document header without its request row";
    EXPECT_EQ(rows(db, QStringLiteral("LINDGAUBefundHeader"), QStringLiteral("SENDESTATUS NOT IN ('WAIT', 'NOSEND')")), 0)
        << "a scratch document ended as a finding";
    EXPECT_GE(rows(db, QStringLiteral("LINDGAUBefundHeader"), QStringLiteral("SENDESTATUS = 'NOSEND'")), acknowledged)
        << "an acknowledged status left its document open";
}

// The transfused-unit export writes PCS first and marks its record last: a record marked exported
// has its completed position in PCS, and every acknowledged export is marked.
void expectExportedWithPosition(db::Database& db, const QString& pcsFile, const QStringList& acked)
{
    db::Database pcs = db::Database::openSqlite(pcsFile);
    QSet<qint64> positions;
    pcs.forEachRow(QStringLiteral("SELECT medi_zahl FROM order_leist WHERE in_mode = 2 AND kml_code = 'EK'"), {}, [&](const QVariantList& r) {
        // Each record is one transfused unit: a case billed twice is an export repeated after its mark failed.
        EXPECT_FALSE(positions.contains(r.at(0).toLongLong())) << r.at(0).toString().toStdString() << ": billed twice";
        positions.insert(r.at(0).toLongLong());
    });
    db.forEachRow(QStringLiteral("SELECT kisnr FROM patend WHERE komplika = -1 AND pnr LIKE 'X%'"), {}, [&](const QVariantList& r) {
        EXPECT_TRUE(positions.contains(r.at(0).toLongLong())) << r.at(0).toString().toStdString()
                                                               << ": marked exported without its PCS position";
    });
    const QHash<QString, qint64> marked = keyCounts(db, QStringLiteral("SELECT kisnr FROM patend WHERE komplika = -1"));
    for (const QString& n : acked)
        EXPECT_EQ(marked.value(n.trimmed()), 1) << n.toStdString() << ": an acknowledged export is not marked";
}

// Crossmatch orders of completed assignments: an acknowledged one waits with its detail row under
// its DiaMed number, which was drawn once, with its work-list row.
void expectCrossmatchOrders(db::Database& db, const QStringList& acked)
{
    const QHash<QString, qint64> samples =
        keyCounts(db, QStringLiteral("SELECT KNR, KISNR FROM ASTMSamples WHERE HEMORATEST = 'KP' AND AKTIV = -1"));
    // An analyser's correction stands beside its run, no order of its own.
    const QHash<QString, qint64> details = keyCounts(db, QStringLiteral("SELECT KNR FROM ASTMSampleDetail WHERE HEMORATEST = 'KP' AND AKTIV = -1 AND DETAILSTATUS <> 'KORR'"));
    const QHash<QString, qint64> workList = keyCounts(db, QStringLiteral("SELECT lfdnr FROM bgr_arbeitsplatzliste"));
    // A unit's crossmatch ordered anew after its answer was filed stands twice, the renewed order waiting.
    QHash<QString, qint64> renewed;
    for (const QString& a : acked)
        if (a.startsWith(QLatin1String("reordered "))) ++renewed[a.section(QLatin1Char(' '), 1, 1)];
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("ordered "))) continue;
        const QString knr = a.section(QLatin1Char(' '), 1, 1), kisnr = a.section(QLatin1Char(' '), 2, 2);
        // A life killed after renewing an order and before saying so leaves one more.
        const qint64 orders = samples.value(knr + QLatin1Char('|') + kisnr);
        EXPECT_GE(orders, 1 + renewed.value(knr)) << a.toStdString() << ": an acknowledged order is lost";
        EXPECT_LE(orders, 2 + renewed.value(knr)) << a.toStdString() << ": ordered more often than renewed";
        EXPECT_EQ(details.value(knr), orders) << a.toStdString();
        EXPECT_EQ(workList.value(kisnr), 1) << a.toStdString() << ": its DiaMed number without its own work-list row";
    }
}

// Antibody identifications: an acknowledged one stands with its finding; a finished request and
// the deactivated negative screening of its patient go together, never one without the other.
void expectWholeIdentifications(db::Database& db, const QStringList& acked)
{
    const QHash<QString, qint64> found =
        keyCounts(db, QStringLiteral("SELECT pnr FROM ak_befun WHERE aktiv = -1 AND code IS NOT NULL AND befund LIKE 'Kein%'"));
    for (const QString& pnr : acked)
        EXPECT_EQ(found.value(pnr.trimmed()), 1) << pnr.toStdString() << ": an acknowledged identification is lost";
    db.forEachRow(QStringLiteral("SELECT b.pnr, CASE WHEN b.code IS NULL THEN 0 ELSE 1 END, "
                                 "(SELECT COUNT(*) FROM AK_SCREE s WHERE s.pnr = b.pnr AND s.aktiv = 0) "
                                 "FROM ak_befun b WHERE b.pnr LIKE 'A000%' AND b.aktiv = -1"),
                  {}, [&](const QVariantList& r) {
                      EXPECT_EQ(r.at(1).toInt(), r.at(2).toInt())
                          << r.at(0).toString().toStdString() << ": finding and screening deactivation stored apart";
                  });
}

// The unit demand's sources: the pool's free units, a minimum stock above them and a shortage alarm.
void seedDemand(db::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO kmindest (bart, bgr, bestand) VALUES ('EK', 'A +', 50)"));
    db.execute(QStringLiteral("INSERT INTO kalarm (intkala, konsbgr, konsanz, konsbart) VALUES ('AL1', '0 -ccddee+', 2, 'EK')"));
}

QStringList tableRows(db::Database& db, const QString& sql)
{
    QStringList out;
    for (const db::Recordset rs = db.query(sql); const auto& r : rs.rows()) {
        QStringList cells;
        for (const QVariant& v : r) cells << (v.isNull() ? QString() : v.toString().trimmed());
        out << cells.join(QLatin1Char('|'));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Each work table holds one whole rebuild, or still the nothing it started from.
void expectWholeDemand(db::Database& db, bool rebuilt)
{
    const QStringList stock = tableRows(db, QStringLiteral("SELECT bgrukell, bart, bestand FROM konsbest"));
    const QStringList lines = tableRows(db, QStringLiteral("SELECT bgr, rh_form, kell, bart, menge FROM besterf"));
    const QStringList suppliers = tableRows(db, QStringLiteral("SELECT InstNr, bart FROM bestinst"));
    const QStringList wholeStock{QStringLiteral("A +|EK|%1").arg(Site::poolUnits)};
    const QStringList wholeLines{QStringLiteral("0 -|ccddee|+|EK|2"), QStringLiteral("A +|||EK|%1").arg(50 - Site::poolUnits)};
    EXPECT_TRUE(stock == wholeStock || (!rebuilt && stock.isEmpty())) << stock.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines == wholeLines || (!rebuilt && lines.isEmpty())) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(suppliers.isEmpty() || suppliers == QStringList{QStringLiteral("100|EK")}) << suppliers.join(QLatin1Char('\n')).toStdString();
}

// Standing proposals of two products for two suppliers, and what the EDI file's header records read.
void seedRelease(db::Database& db)
{
    db.execute(QStringLiteral("UPDATE blutart SET instnr = '100', BARTCODE = 'E1' WHERE blutart = 'EK'"));
    db.execute(QStringLiteral("UPDATE blutart SET instnr = '200', BARTCODE = 'F1' WHERE blutart = 'FFP'"));
    db.execute(QStringLiteral("INSERT INTO bestinst (InstNr, bart) VALUES ('100', 'EK'), ('200', 'FFP')"));
    for (const char* line : {"'A +', 'EK', 3", "'0 -', 'EK', 1", "'AB+', 'FFP', 2"})
        db.execute(QStringLiteral("INSERT INTO besterf (bgr, bart, menge, dringl, aktiv) VALUES (") + QString::fromLatin1(line) +
                   QStringLiteral(", ' 2', -1)"));
    db.execute(QStringLiteral("INSERT INTO edibest_adresse (instname) VALUES ('Spital')"));
}

// Every order has its positions and its own number; every order marked sent stands in an order
// file of the shared folder or on a printed letter (one written but not yet marked is sent again,
// never lost).
void expectWholeReleases(db::Database& db, const QString& folder)
{
    QSet<QString> inFiles;
    QFile letters(QDir(folder).filePath(QStringLiteral("letters.txt")));
    if (letters.open(QIODevice::ReadOnly))
        for (const QByteArray& l : letters.readAll().split('\n'))
            if (!l.isEmpty()) inFiles.insert(QString::fromLatin1(l));
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.edi")}, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("WB01\t")) inFiles.insert(QString::fromLatin1(l.split('\t').at(1)));
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT bnr FROM b_header GROUP BY bnr HAVING COUNT(*) > 1) t"))->toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header h WHERE NOT EXISTS (SELECT 1 FROM b_pos p WHERE p.bnr = h.bnr)"))->toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT nr FROM edidatei WHERE art = 'BEST' GROUP BY nr HAVING COUNT(*) > 1) t"))->toInt(), 0);
    // The transfer collects only whole batches: every order file ends with a batch's closing line.
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.edi")}, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (!f.open(QIODevice::ReadOnly)) continue;
        EXPECT_TRUE(f.readAll().endsWith("\r\n\r\n")) << name.toStdString() << ": a partial batch";
    }
    const db::Recordset sent = db.query(QStringLiteral("SELECT bnr FROM b_header WHERE gesendet = -1"));
    for (const auto& r : sent.rows()) EXPECT_TRUE(inFiles.contains(r.at(0).toString())) << "order " << r.at(0).toString().toStdString() << " marked sent, in no file and on no letter";
}

// Every reagent lot has one current row (an extension replaces it whole), and every acknowledged
// lot and copy is there under its number.
void expectWholeLots(db::Database& db, const QStringList& acked)
{
    const db::Recordset split = db.query(QStringLiteral(
        "SELECT chb FROM produkt GROUP BY chb HAVING SUM(CASE WHEN aktiv = -1 THEN 1 ELSE 0 END) <> 1"));
    EXPECT_TRUE(split.isEOF()) << "a lot without exactly one current row: " << (split.isEOF() ? std::string() : split.text(QStringLiteral("chb")).toStdString());
    const QHash<QString, qint64> lots = keyCounts(db, QStringLiteral("SELECT lfdnr FROM produkt"));
    for (const QString& a : acked)
        EXPECT_EQ(lots.value(QString::number(a.section(QLatin1Char(' '), 1).toLongLong())), 1) << a.toStdString() << ": an acknowledged lot row is lost";
}

void seedArchiveHandOver(db::Database& db)
{
    for (const char* k : {"BEFUND_LINDGAU", "LDGA_KT2KORVADOC_JA"})
        db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES (?, '1', -1)"), {QString::fromLatin1(k)});
}

void expectArchiveDocumentsOnce(db::Database& db, const QStringList& acked, bool all)
{
    const QHash<QString, qint64> documents =
        keyCounts(db, QStringLiteral("SELECT RTRIM(KNR) FROM LINDGAUKreuztest WHERE KNR LIKE 'A%'"));
    for (auto it = documents.cbegin(); it != documents.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toStdString() << ": a crossmatch document handed over twice";
    EXPECT_EQ(rows(db, QStringLiteral("LINDGAUKreuztest"), QStringLiteral("KNR LIKE 'A%' AND (AZ IS NULL OR RTRIM(AZ) <> 'AZ' || RTRIM(PNR))")), 0)
        << "a crossmatch document without her case number";
    if (!all) return;
    EXPECT_EQ(rows(db, QStringLiteral("LINDGAUKreuztestVorgemerkt"), QStringLiteral("1 = 1")), 0)
        << "a document left due after the list's opening: "
        << tableRows(db, QStringLiteral("SELECT m.KNR, m.KTKEY, m.KBEF, m.FEHLER, f.K_BEF, (SELECT COUNT(*) FROM LINDGAUKreuztest d WHERE d.KNR = m.KNR) "
                                        "FROM LINDGAUKreuztestVorgemerkt m LEFT JOIN ktstbef f ON f.INTktstbef = m.KTKEY"))
               .join(QStringLiteral("; "))
               .toStdString();
    // A verdict's papers go at the opening too; only a print a killed workstation had claimed waits
    // out its hold (said at the opening).
    EXPECT_EQ(rows(db, QStringLiteral("KonsBeglVorgemerkt"), QStringLiteral("DRUCKWER IS NULL")), 0)
        << "a unit's papers left due after the list's opening: "
        << tableRows(db, QStringLiteral("SELECT KNR, KROK, FEHLER FROM KonsBeglVorgemerkt")).join(QStringLiteral("; ")).toStdString();
    const QHash<QString, qint64> compatible =
        keyCounts(db, QStringLiteral("SELECT RTRIM(KNR) FROM ktstbef WHERE KNR LIKE 'A%' AND K_BEF = 'VERTRÄGLICH'"));
    int judged = 0;
    for (const QString& a : acked) {
        if (!a.startsWith(QLatin1String("crossmatched "))) continue;
        const QString knr = a.section(QLatin1Char(' '), 1, 1);
        if (compatible.value(knr) == 0) continue;
        ++judged;
        EXPECT_EQ(documents.value(knr), 1) << a.toStdString() << ": its crossmatch document is lost";
    }
    EXPECT_EQ(judged == 0, acked.filter(QStringLiteral("crossmatched ")).isEmpty()) << "no acknowledged crossmatch stands as compatible";
}

}  // namespace hemora::reliability
