// What a peer or a person takes as done is marked only under a release step's grant for that row,
// on a whole site (the outboxes and the archive's tables with the writers' ones), on either
// connection; reopening is free. A due message ends only by its send or with its record.
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "support/InUnit.h"
#include "support/NewSiteFixture.h"
#include "support/Released.h"
#include "units/TransfusionMessages.h"

#include <gtest/gtest.h>

using namespace hemora;
using hemora::test::DbEngine;
using hemora::test::inUnit;

namespace {

class ReleaseMarks : public test::NewSiteTest {
protected:
    void SetUp() override { openNewSite("releasemarks"); }
    db::Database openAnother()
    {
        return GetParam() == DbEngine::SQLite ? db::Database::openSqlite(dir_.filePath(QStringLiteral("site.db")), true)
                                              : db::Database::openOdbc(server_->connect());
    }
    int count(const QString& table, const QString& where = QString())
    {
        return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))->toInt();
    }
    QString value(const QString& sql) { return db_.scalar(sql)->toString(); }
    void exec(const char* sql) { db_.execute(QString::fromLatin1(sql)); }
};

TEST_P(ReleaseMarks, AMarkStandsOnlyUnderItsReleasesGrantForThatRow)
{
    for (const char* k : {"a1", "a2"})
        db_.execute(QStringLiteral("INSERT INTO bgr_az (INTBGR_AZ, pnr, Aufnahme, druck, aktiv) VALUES (?, 'P1', '0001', 0, -1)"), {QString::fromLatin1(k)});
    exec("INSERT INTO b_header (bnr, instnr, gesendet, aktiv) VALUES (1, 'I1', 0, -1)");
    exec("INSERT INTO edidatei (INTedi, nr, art, datei, gesendet) VALUES ('e1', 1, 'TRANS', 'T0000001', 0)");
    exec("INSERT INTO pat_befund (INTPABEFUND, pnr, Aufnahme, versandstatus, aktiv) VALUES ('b1', 'P1', '0001', 0, -1)");
    for (const char* t : {"RFCBefMain", "RFCKonBefMain"})
        db_.execute(QStringLiteral("INSERT INTO ") + QString::fromLatin1(t) +
                    QStringLiteral(" (compname, wannein, pnr, aufnahme, getrfcdlc, sendestatus, werein) VALUES ('WS1', '20260101120000', 'P1', '0001', 0, -1, 1)"));
    exec("INSERT INTO LINDGAUBefundHeader (BEFUNDID, LFDNR, PNR, AUFNAHME, VALIDSTATUS, SENDESTATUS) VALUES ('h1', 1, 'P1', '0001', 'VID', 'OPEN')");
    exec("INSERT INTO LINDGAUBefundHeader (BEFUNDID, LFDNR, PNR, AUFNAHME, VALIDSTATUS, SENDESTATUS) VALUES ('h2', 1, 'P1', '0001', 'TV', 'WAIT')");
    exec("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART) VALUES ('m1', 'F6', 'P1', '0001', 'K1', 'EK')");
    exec("INSERT INTO LINDGAUKreuztestVorgemerkt (PNR, AUFNAHME, KNR, BART, KTKEY, KBEF, KTERGEBNIS) VALUES ('P1', '0001', 'K1', 'EK', 'f1', "
         "'VERTR', 'JA')");
    exec("INSERT INTO LINDGAUStornoVorgemerkt (PNR, AUFNAHME, KNR, BART) VALUES ('P1', '0001', 'K1', 'EK')");
    exec("INSERT INTO KonsBeglVorgemerkt (PNR, AUFNAHME, KNR, BART, KROK, NACHKT) VALUES ('P1', '0001', 'K1', 'EK', 'JA', 0)");
    const auto sql = [](const char* text) { return [text](db::Database& d) { d.execute(QString::fromLatin1(text)); }; };
    const std::vector<std::pair<const char*, std::function<void(db::Database&)>>> writes = {
        {"request printed", sql("UPDATE bgr_az SET druck = -1 WHERE INTBGR_AZ = 'a1'")},
        {"order sent", sql("UPDATE b_header SET gesendet = -1 WHERE bnr = 1")},
        {"file claimed", sql("UPDATE edidatei SET gesendet = 2 WHERE datei = 'T0000001'")},
        {"file shipped", sql("UPDATE edidatei SET gesendet = 1, wanngesend = 'x' WHERE art = 'TRANS'")},
        {"finding sent", sql("UPDATE pat_befund SET versandstatus = -1 WHERE INTPABEFUND IN ('b1')")},
        {"SAP finding complete", sql("UPDATE RFCBefMain SET sendestatus = 0 WHERE pnr = 'P1'")},
        {"SAP unit finding complete", sql("UPDATE RFCKonBefMain SET sendestatus = 1 - 1 WHERE pnr = 'P1'")},
        {"SAP finding inserted complete",
         sql("INSERT INTO RFCBefMain (compname, wannein, pnr, aufnahme, getrfcdlc, sendestatus, werein) VALUES ('WS2', 'x', 'P2', '0001', 0, 0, 1)")},
        {"handed-over header revalidated", sql("UPDATE LINDGAUBefundHeader SET VALIDSTATUS = 'TVAL' WHERE BEFUNDID = 'h1'")},
        {"header handed over", sql("UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'OPEN', VALIDSTATUS = 'VID' WHERE BEFUNDID = 'h2'")},
        {"crossmatch document", sql("INSERT INTO LINDGAUKreuztest (BEFUNDID, LFDNR, PNR, AUFNAHME, SENDESTATUS) VALUES ('k1', 1, 'P1', '0001', 'OPEN')")},
        {"transfusion report", sql("INSERT INTO LINDGAUKonserveVerab (BEFUNDID, LFDNR, PNR, AUFNAHME, SENDESTATUS) VALUES ('v1', 1, 'P1', '0001', 'OPEN')")},
        {"due message dropped", sql("DELETE FROM KonsVerabMeldung WHERE KNR = 'K1'")},
        {"due message renamed", sql("UPDATE KonsVerabMeldung SET MARKE = 'm2' WHERE MARKE = 'm1'")},
        {"due archive document dropped", sql("DELETE FROM LINDGAUKreuztestVorgemerkt WHERE KNR = 'K1'")},
        {"owed cancellation dropped", sql("DELETE FROM LINDGAUStornoVorgemerkt WHERE KNR = 'K1'")},
        {"owed cancellation moved", sql("UPDATE LINDGAUStornoVorgemerkt SET KNR = 'K2' WHERE KNR = 'K1'")},
        {"due archive document's verdict changed", sql("UPDATE LINDGAUKreuztestVorgemerkt SET KTERGEBNIS = 'OHNE BEFUND' WHERE KNR = 'K1'")},
        {"due unit papers dropped", sql("DELETE FROM KonsBeglVorgemerkt WHERE KNR = 'K1'")},
        {"due unit papers' verdict changed", sql("UPDATE KonsBeglVorgemerkt SET KROK = 'O_KT' WHERE KNR = 'K1'")},
    };
    db::Database other = openAnother();
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inUnit(db_, [&] { write(db_); }), err::UngrantedWrite);
        EXPECT_EQ(inUnit(other, [&] { write(other); }), err::UngrantedWrite);
    }
    EXPECT_EQ(count(QStringLiteral("bgr_az"), QStringLiteral("druck <> 0")) + count(QStringLiteral("b_header"), QStringLiteral("gesendet <> 0")) +
                  count(QStringLiteral("edidatei"), QStringLiteral("gesendet <> 0")) + count(QStringLiteral("pat_befund"), QStringLiteral("versandstatus <> 0")),
              0);
    EXPECT_EQ(count(QStringLiteral("RFCBefMain"), QStringLiteral("sendestatus = 0")) + count(QStringLiteral("RFCKonBefMain"), QStringLiteral("sendestatus = 0")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT VALIDSTATUS || SENDESTATUS FROM LINDGAUBefundHeader WHERE BEFUNDID = 'h1'")), QStringLiteral("VIDOPEN"));
    EXPECT_EQ(count(QStringLiteral("LINDGAUKreuztest")) + count(QStringLiteral("LINDGAUKonserveVerab")), 0);
    EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung"), QStringLiteral("MARKE = 'm1'")), 1);
    EXPECT_EQ(count(QStringLiteral("LINDGAUKreuztestVorgemerkt"), QStringLiteral("KTERGEBNIS = 'JA'")), 1);
    EXPECT_EQ(count(QStringLiteral("LINDGAUStornoVorgemerkt"), QStringLiteral("KNR = 'K1'")), 1);
    EXPECT_EQ(count(QStringLiteral("KonsBeglVorgemerkt"), QStringLiteral("KROK = 'JA'")), 1);

    // Reopening, a header not handed over, a message not to be sent, and a due message's facts are free.
    for (const char* free : {"UPDATE bgr_az SET druck = 0 WHERE INTBGR_AZ = 'a1'", "UPDATE LINDGAUBefundHeader SET VALIDSTATUS = 'VID' WHERE BEFUNDID = 'h2'",
                             "UPDATE LINDGAUBefundHeader SET SENDESTATUS = 'NOSEND', VALIDSTATUS = '' WHERE BEFUNDID = 'h1'",
                             "UPDATE RFCBefMain SET sendestatus = 5 WHERE pnr = 'P1'", "UPDATE KonsVerabMeldung SET ANGABEN = 'x' WHERE MARKE = 'm1'",
                             "UPDATE KonsBeglVorgemerkt SET DRUCKWER = 'WS2', DRUCKWANN = 'x' WHERE KNR = 'K1'"}) {
        SCOPED_TRACE(free);
        EXPECT_EQ(inUnit(other, [&] { other.execute(QString::fromLatin1(free)); }), 0);
    }
    // A release's grant lets its row through, and no other.
    test::released([&](const Released& r) {
        EXPECT_EQ(inUnit(other, [&] {
                      r.grant(other, QStringLiteral("bgr_az"), {QStringLiteral("a1")});
                      other.execute(QStringLiteral("UPDATE bgr_az SET druck = -1 WHERE druck = 0"));
                  }),
                  err::UngrantedWrite);
        EXPECT_EQ(inUnit(other, [&] {
                      r.grant(other, QStringLiteral("bgr_az"), {QStringLiteral("a1 ")});
                      other.execute(QStringLiteral("UPDATE bgr_az SET druck = -1 WHERE INTBGR_AZ = 'a1'"));
                      r.grant(other, QStringLiteral("RFCKonBefMain"),
                              {QStringLiteral("WS1"), QStringLiteral("20260101120000"), QStringLiteral("P1"), QStringLiteral("0001")});
                      other.execute(QStringLiteral("UPDATE RFCKonBefMain SET sendestatus = 0 WHERE pnr = 'P1'"));
                  }),
                  0);
        // The release gate's grant is no due message's end.
        EXPECT_EQ(inUnit(other, [&] {
                      r.grant(other, QStringLiteral("KonsVerabMeldung"), {QStringLiteral("m1"), QStringLiteral("F6")});
                      other.execute(QStringLiteral("DELETE FROM KonsVerabMeldung WHERE MARKE = 'm1'"));
                  }),
                  err::UngrantedWrite);
    });
    EXPECT_EQ(value(QStringLiteral("SELECT INTBGR_AZ FROM bgr_az WHERE druck = -1")), QStringLiteral("a1"));
    EXPECT_EQ(count(QStringLiteral("RFCKonBefMain"), QStringLiteral("sendestatus = 0")), 1);
}

// A due message's mark ends with its send (the due gate, under the release), or with the unit that
// undid its record; while the administration stands a correction keeps it due.
TEST_P(ReleaseMarks, ADueMessageEndsByItsSendOrWithItsRecord)
{
    exec("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART) VALUES ('m1', 'F5', 'P1', '0001', 'K1', 'EK')");
    exec("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART) VALUES ('m1', 'F6', 'P1', '0001', 'K1', 'EK')");
    exec("INSERT INTO verabr_k (knr, bart, pnr, aufnahme, aktiv) VALUES ('K1', 'EK', 'P1', '0001', -1)");
    QStringList dropped{QStringLiteral("none")};
    EXPECT_EQ(inUnit(db_, [&] { dropped = transfusion::dropUndoneRecord(db_, QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001")); }), 0);
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung")), 2);

    transfusion::Administration a;
    a.dueMark = QStringLiteral("m1");
    test::released([&](const Released& r) { transfusion::clearDue(r, db_, a, transfusion::messageOf(QStringLiteral("F5"))); });
    EXPECT_EQ(value(QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung")), QStringLiteral("F6"));

    db_.execute(QStringLiteral("UPDATE verabr_k SET aktiv = 0 WHERE knr = 'K1'"));
    EXPECT_EQ(inUnit(db_, [&] { dropped = transfusion::dropUndoneRecord(db_, QStringLiteral("K1 "), QStringLiteral("EK"), QStringLiteral("P1"), QStringLiteral("0001")); }), 0);
    EXPECT_EQ(dropped, QStringList{transfusion::messageName(transfusion::messageOf(QStringLiteral("F6")))});
    EXPECT_EQ(count(QStringLiteral("KonsVerabMeldung")), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReleaseMarks, testing::Values(DbEngine::SQLite, DbEngine::Odbc), hemora::test::engineName);

}  // namespace
