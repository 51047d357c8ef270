// The exchange-table gateway on both engines: the one-active-row rule, the Ortho inserts, the
// queries, the taken-over marks, each two-statement operation as one unit of work, the result
// definitions and their mapping, and the quick editor's open results.
#include "core/CommonTables.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/Settings.h"
#include "core/frmsyspara.h"
#include "data/WriterTables.h"
#include "instruments/InstrumentTables.h"
#include "instruments/astm/AnalyserHooks.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/takeover/mod_astm.h"
#include "core/Hooks.h"
#include "platform/Platform.h"
#include "AstmDbFixture.h"

#include <QLabel>
#include <QPushButton>
#include <atomic>
#include <thread>

namespace hemora::test {
namespace {

// The test stands in for the filing and takeover gates, opening their grants of one row.
struct FilingStandIn {
    static constexpr const char* kGate = "filing";
};
struct TakeoverStandIn {
    static constexpr const char* kGate = "takeover";
};

struct AstmGateway : AstmDbTest {
    void tick() { now = now.addSecs(1); }

    // A row of each table as the instrument server or an order wrote it.
    void row(const char* table, const char* test, const QVariant& knr, const QVariant& bart, const char* status,
             const char* stamp, int aktiv = -1, const char* aufnahme = "0001", const char* kisnr = "2020093001")
    {
        const bool samples = QLatin1String(table) == QLatin1String("ASTMSamples");
        db().execute(QStringLiteral("INSERT INTO ") + QString::fromLatin1(table) +
                         (samples ? QStringLiteral(" (ASTMSTATUS") : QStringLiteral(" (DETAILSTATUS")) +
                         QStringLiteral(", PNR, AUFNAHME, HEMORATEST, KNR, BART, WEREIN, WANNEIN, KISNR, AKTIV) "
                                        "VALUES (?, 'P1', ?, ?, ?, ?, -9999, ?, ?, ?)"),
                     {QString::fromLatin1(status), QString::fromLatin1(aufnahme), QString::fromLatin1(test), knr, bart,
                      QString::fromLatin1(stamp), QString::fromLatin1(kisnr), aktiv});
    }
    // "stamp/status/aktiv" of the rows of a test, oldest first.
    QStringList rows(const char* table, const char* test)
    {
        const bool samples = QLatin1String(table) == QLatin1String("ASTMSamples");
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral("SELECT WANNEIN, ") +
                                                (samples ? QStringLiteral("ASTMSTATUS") : QStringLiteral("DETAILSTATUS")) +
                                                QStringLiteral(", AKTIV FROM ") + QString::fromLatin1(table) +
                                                QStringLiteral(" WHERE HEMORATEST = ? ORDER BY WANNEIN, AKTIV"),
                                            {QString::fromLatin1(test)});
        for (const QVariantList& r : rs.rows())
            out << r.at(0).toString().mid(10) + QLatin1Char('/') + r.at(1).toString() + QLatin1Char('/') + r.at(2).toString();
        return out;
    }
    cASTMSamples order(const char* test, const char* knr = "", const char* bart = "")
    {
        cASTMSamples r;
        r.Pnr = QStringLiteral("P1");
        r.AUFNAHME = QStringLiteral("0001");
        r.HemoraTest = QString::fromLatin1(test);
        r.KNR = QString::fromLatin1(knr);
        r.bart = QString::fromLatin1(bart);
        r.ASTMStatus = QStringLiteral("NEW");
        r.SenderID = QStringLiteral("S");
        r.WEREIN = QStringLiteral("12");
        r.kisnr = QStringLiteral("2020093001");
        return r;
    }
    cASTMSampleDetail detailOf(const cASTMSamples& s)
    {
        cASTMSampleDetail d;
        d.Pnr = s.Pnr;
        d.AUFNAHME = s.AUFNAHME;
        d.HemoraTest = s.HemoraTest;
        d.KNR = s.KNR;
        d.bart = s.bart;
        d.WEREIN = s.WEREIN;
        d.DetailStatus = QStringLiteral("NEW");
        d.SendeTyp = QStringLiteral("B_A");
        d.AKTIV = QStringLiteral("-1");
        d.kisnr = s.kisnr;
        return d;
    }
    // A trigger of the test that refuses a statement: "insert" or "update" (only rows set inactive
    // when onlyDeactivation).
    void refuse(const char* table, const char* what, bool onlyDeactivation = false)
    {
        const QString t = QString::fromLatin1(table), w = QString::fromLatin1(what).toUpper();
        const QString name = QStringLiteral("refuse_") + t + QLatin1Char('_') + QString::fromLatin1(what);
        if (isServer()) {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE FUNCTION ") + name +
                                    QStringLiteral("() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + w + QStringLiteral(" ON ") + t +
                                    QStringLiteral(" FOR EACH ROW ") +
                                    (onlyDeactivation ? QStringLiteral("WHEN (NEW.aktiv = 0) ") : QString()) +
                                    QStringLiteral("EXECUTE FUNCTION ") + name + QStringLiteral("()"));
        } else {
            hemora::test::pastTheLayer(db(), QStringLiteral("CREATE TRIGGER ") + name + QStringLiteral(" BEFORE ") + w + QStringLiteral(" ON ") + t +
                                    (onlyDeactivation ? QStringLiteral(" WHEN NEW.AKTIV = 0") : QString()) +
                                    QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
    }
};

TEST_P(AstmGateway, NewRowsRetireTheOlderRowsOfTheirKey)
{
    // The gateway's keys and stamps alone: its rows go in as the filing gate's grant would let them.
    const guard::SetUp granted(db());
    // An untaken result of the key, a row of another unit, a row of another product of the same unit.
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSamples", "KP", QStringLiteral("K1"), QStringLiteral("EK"), "WAITR", "2020.09.3010:00:00");
    row("ASTMSamples", "KP", QStringLiteral("K2"), QStringLiteral("EK"), "WAITR", "2020.09.3010:00:00");
    row("ASTMSampleDetail", "KP", QStringLiteral("K1"), QStringLiteral("EK"), "NEW", "2020.09.3010:00:00");
    CASTMDBWork gw;
    cASTMSamples bgr = order("BGR");
    gw.InsertASTMSamples(bgr, db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    cASTMSamples kp = order("KP", "K1 ", "TK");  // differs only in BART: same key
    gw.InsertASTMSamples(kp, db());
    cASTMSampleDetail kpd = detailOf(kp);
    gw.InsertASTMSampleDetail(kpd, db());
    ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
    // An order retires older orders of its key only: the untaken result stands.
    EXPECT_EQ(rows("ASTMSamples", "BGR"), (QStringList{"10:00:00/RESULT/-1", "14:05:09/NEW/-1"}));
    EXPECT_EQ(rows("ASTMSamples", "KP"), (QStringList{"10:00:00/WAITR/-1", "10:00:00/WAITR/0", "14:05:09/NEW/-1"}));
    EXPECT_EQ(count("ASTMSamples", "KNR = 'K2' AND AKTIV = -1"), 1);
    EXPECT_EQ(count("ASTMSamples", "KNR = 'K1' AND BART = 'TK' AND AKTIV = -1"), 1);
    EXPECT_EQ(rows("ASTMSampleDetail", "KP"), (QStringList{"10:00:00/NEW/0", "14:05:09/NEW/-1"}));

    // The Ortho inserts retire nothing and write KISNR into the detail row, with the given stamp.
    cASTMSamples ortho = order("BGR");
    ortho.AUFNAHME.clear();
    ortho.ASTMStatus = QStringLiteral("RESULT");
    for (int i = 0; i < 2; ++i) {
        tick();
        const QString stamp = mod_GenLibs::GetDateTime1();
        gw.InsertASTMSamplesOrtho(ortho, stamp, db());
        cASTMSampleDetail od = detailOf(ortho);
        od.DetailStatus = QStringLiteral("RESULT");
        gw.InsertASTMSampleDetailOrtho(od, stamp, db());
        ASSERT_FALSE(gw.IsError()) << gw.ErrorText().toStdString();
        EXPECT_EQ(ortho.WANNEIN, stamp);
    }
    EXPECT_EQ(count("ASTMSamples", "HEMORATEST = 'BGR' AND AKTIV = -1"), 4);
    EXPECT_EQ(count("ASTMSampleDetail", "HEMORATEST = 'BGR' AND AKTIV = -1 AND KISNR = '2020093001'"), 2);
    EXPECT_EQ(count("ASTMSampleDetail", "HEMORATEST = 'KP' AND AKTIV = -1 AND KISNR IS NOT NULL"), 0);
}

TEST_P(AstmGateway, QueriesFillEveryPropertyFromItsColumn)
{
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3011:00:00");
    row("ASTMSamples", "BGR", QStringLiteral("K1"), QStringLiteral("EK"), "RESULT", "2020.09.3010:00:00");
    CASTMDBWork gw;
    CSQLWheres w;
    w.Add(QStringLiteral("PNR = ?"), QString(), {QStringLiteral("P1")});
    w.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
    CSQLOrderBys o;
    o.Add(QStringLiteral("WANNEIN"));
    const cASTMSampless found = gw.QueryASTMSamples(w, o, db());
    ASSERT_FALSE(gw.IsError());
    ASSERT_EQ(found.Count(), 2);
    const cASTMSamples& first = *found.Item(1);
    EXPECT_EQ(first.WANNEIN, "2020.09.3010:00:00");
    EXPECT_EQ(first.KNR + first.bart + first.WEREIN + first.AKTIV + first.kisnr, "K1EK-9999-12020093001");
    EXPECT_EQ(found.Item(2)->KNR, "");  // NULL reads empty
    EXPECT_EQ(found.Item(2)->WannEinErg, "");

    // No row: empty and no error; a failing statement: empty, the error kept; then cleared again.
    CSQLWheres none;
    none.Add(QStringLiteral("PNR = ?"), QString(), {QStringLiteral("P1' OR '1' = '1")});
    EXPECT_EQ(gw.QueryASTMSamples(none, CSQLOrderBys(), db()).Count(), 0);
    EXPECT_FALSE(gw.IsError());
    CSQLWheres bad;
    bad.Add(QStringLiteral("NOSUCHCOLUMN = 1"));
    EXPECT_EQ(gw.QueryASTMSampleDetail(bad, CSQLOrderBys(), db()).Count(), 0);
    EXPECT_TRUE(gw.IsError());
    EXPECT_FALSE(gw.ErrorText().isEmpty());
    gw.QueryASTMSampleDetail(CSQLWheres(), CSQLOrderBys(), db());
    EXPECT_FALSE(gw.IsError());
}

// The takeover gate marks the run it decided on, on every link: the sample row by key and stamp,
// the detail row filed with it (an Ortho detail by sample number and stamp, the others' by their
// admission), and nothing else.
TEST_P(AstmGateway, ATakeoverMarksItsRunOnEveryLink)
{
    using CASTMWork::Reading;
    for (const int link : {1, 3}) {
        SCOPED_TRACE(link);
        db().execute(QStringLiteral("DELETE FROM ASTMSamples"));
        db().execute(QStringLiteral("DELETE FROM ASTMSampleDetail"));
        settings::setInteger(QStringLiteral("ASTM"), link);
        // An Ortho run (admission empty), a later one of the same sample, an older inactive row; a
        // run of the order link with its detail row stamped a second later and without sample number.
        row("ASTMSamples", "BGR", QStringLiteral("-"), QVariant(), "RESULT", "2020.09.3010:00:00", -1, "");
        row("ASTMSampleDetail", "BGR", QStringLiteral("-"), QVariant(), "RESULT", "2020.09.3010:00:00", -1, "");
        row("ASTMSamples", "BGR", QStringLiteral("-"), QVariant(), "RESULT", "2020.09.3011:00:00", -1, "");
        row("ASTMSampleDetail", "BGR", QStringLiteral("-"), QVariant(), "RESULT", "2020.09.3011:00:00", -1, "");
        row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3009:00:00", 0, "0001");
        row("ASTMSamples", "DCT", QVariant(), QVariant(), "RESULT", "2020.09.3012:00:00", -1, "0001");
        row("ASTMSampleDetail", "DCT", QVariant(), QVariant(), "RESULT", "2020.09.3012:00:01", -1, "0001", "");
        CASTMWork::Take t{QStringLiteral("P1 "), QStringLiteral("0002"), Reading::FirstGroup, {}, {}, QStringLiteral("2020093001 "),
                          QStringLiteral("BGR "), QStringLiteral("2020.09.3011:00:00"), QStringLiteral("12")};
        std::optional<QString> refused;
        db().transaction([&] { refused = CASTMWork::takeOver(db(), t); });
        ASSERT_FALSE(refused) << refused->toStdString();
        for (const char* table : {"ASTMSamples", "ASTMSampleDetail"}) {
            EXPECT_TRUE(rows(table, "BGR").contains("11:00:00/RESOK/-1")) << table;
            EXPECT_TRUE(rows(table, "BGR").contains("10:00:00/RESULT/-1")) << table;
            EXPECT_EQ(count(QString::fromLatin1(table), "AUFNAHME = '0002' AND WerEinErg = 12 AND WannEinErg = '2020.09.3014:05:09'"), 1);
        }
        EXPECT_EQ(count("ASTMSamples", "AKTIV = 0 AND ASTMSTATUS = 'RESULT'"), 1);

        CASTMWork::Take dct{QStringLiteral("P1"), QStringLiteral("0001"), Reading::Coombs, {}, {}, QStringLiteral("2020093001"),
                            QStringLiteral("DCT"), QStringLiteral("2020.09.3012:00:00"), QStringLiteral("13")};
        db().transaction([&] { refused = CASTMWork::takeOver(db(), dct); });
        ASSERT_FALSE(refused) << refused->toStdString();
        EXPECT_EQ(count("ASTMSamples", "HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESOK' AND WerEinErg = 13"), 1);
        EXPECT_EQ(count("ASTMSampleDetail", "HEMORATEST = 'DCT' AND DETAILSTATUS = 'RESOK' AND WerEinErg = 13"), 1);
        // Taken once: the same run again is refused, and outside a unit of work there is no takeover.
        db().transaction([&] { refused = CASTMWork::takeOver(db(), dct); });
        EXPECT_EQ(refused.value_or(QString()),
                  "Das Analysenergebnis vom 30.09.2020 12:00:00 wurde inzwischen an einem anderen Arbeitsplatz übernommen");
        EXPECT_THROW(CASTMWork::takeOver(db(), dct), HemoraError);
    }
}

// The gate takes only a run of this patient, admission, unit and reading; a second reading never the
// run filed before the first reading was stored (the first's own); nothing is written on a refusal.
TEST_P(AstmGateway, ATakeoverRefusesEveryRunNotTheReadings)
{
    using CASTMWork::Reading;
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSampleDetail", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00", -1, "0001", "");
    row("ASTMSamples", "BGR2", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSamples", "KP", QStringLiteral("K1"), QStringLiteral("EK"), "RESULT", "2020.09.3010:00:00");
    row("ASTMSamples", "AKST", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00", 0);
    db().execute(QStringLiteral("INSERT INTO patbgr_a (pnr, Aufnahme, BGR, code1, Wanncode1, aktiv) VALUES ('P1', '0001', 'A +', 12, "
                                "'2020.09.3010:30:00', -1)"));
    const QString stamp = QStringLiteral("2020.09.3010:00:00");
    const auto take = [&](const char* pnr, const char* auf, Reading r, const char* test, const char* knr = "") {
        return CASTMWork::Take{QString::fromLatin1(pnr), QString::fromLatin1(auf), r, QString::fromLatin1(knr), QStringLiteral("EK"),
                               QStringLiteral("2020093001"), QString::fromLatin1(test), stamp, QStringLiteral("13")};
    };
    const QString run = QStringLiteral("Das Analysenergebnis vom 30.09.2020 10:00:00");
    const struct {
        CASTMWork::Take take;
        QString refusal;
    } cases[] = {
        {take("P2", "0001", Reading::FirstGroup, "BGR"), run + " steht für diese Probe nicht mehr zur Übernahme bereit"},
        {take("P1", "0002", Reading::FirstGroup, "BGR"), run + " steht für diese Probe nicht mehr zur Übernahme bereit"},
        {take("P1", "0001", Reading::FirstGroup, "BGR2"), run + " (Test BGR2) gehört nicht zu dieser Eingabe und wird nicht übernommen"},
        {take("P1", "0001", Reading::Coombs, "BGR"), run + " (Test BGR) gehört nicht zu dieser Eingabe und wird nicht übernommen"},
        {take("P1", "0001", Reading::Crossmatch, "KP", "K2"), run + " steht für diese Probe nicht mehr zur Übernahme bereit"},
        {take("P1", "0001", Reading::Screening, "AKST"), run + " steht für diese Probe nicht mehr zur Übernahme bereit"},
        {take("P1", "0001", Reading::SecondGroup, "BGR"),
         run + " ist der Lauf der Ersteingabe und wird für die Zweiteingabe nicht übernommen. Bitte die Zweiteingabe selbst bestimmen "
               "oder einen neuen Lauf anfordern."},
        {take("", "0001", Reading::FirstGroup, "BGR"), run + " nennt keine Probe und wird nicht übernommen"},
    };
    for (const auto& c : cases) {
        std::optional<QString> refused;
        db().transaction([&] { refused = CASTMWork::takeOver(db(), c.take); });
        EXPECT_EQ(refused.value_or(QStringLiteral("taken")), c.refusal);
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK'") + count("ASTMSampleDetail", "DETAILSTATUS = 'RESOK'"), 0);
    // Its own second test, or a run of its unit, is taken.
    for (const CASTMWork::Take& t : {take("P1", "0001", Reading::SecondGroup, "BGR2"), take("P1", "0001", Reading::Crossmatch, "KP", "K1")}) {
        std::optional<QString> refused;
        db().transaction([&] { refused = CASTMWork::takeOver(db(), t); });
        EXPECT_FALSE(refused) << refused->toStdString();
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK'"), 2);
}

// A crossmatch, screening or Coombs is taken over only from her newest run of the test (and unit):
// one a second workstation still shows is refused once a newer run was filed, taken or not.
TEST_P(AstmGateway, AnOlderRunIsNotTakenOverOnceANewerOneIsFiled)
{
    using CASTMWork::Reading;
    row("ASTMSamples", "KP", QStringLiteral("K1"), QStringLiteral("EK"), "RESULT", "2020.09.3010:00:00");
    row("ASTMSamples", "KP", QStringLiteral("K1"), QStringLiteral("EK"), "RESULT", "2020.09.3010:05:00");
    row("ASTMSamples", "KP", QStringLiteral("K2"), QStringLiteral("EK"), "RESULT", "2020.09.3010:10:00");
    row("ASTMSamples", "AKST", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSamples", "AKST", QVariant(), QVariant(), "RESOK", "2020.09.3010:05:00");
    const auto take = [&](Reading r, const char* test, const char* knr, const char* stamp) {
        std::optional<QString> refused;
        db().transaction([&] {
            refused = CASTMWork::takeOver(db(), {QStringLiteral("P1"), QStringLiteral("0001"), r, QString::fromLatin1(knr), QStringLiteral("EK"),
                                                 QStringLiteral("2020093001"), QString::fromLatin1(test), QString::fromLatin1(stamp),
                                                 QStringLiteral("13")});
        });
        return refused.value_or(QStringLiteral("taken"));
    };
    EXPECT_EQ(take(Reading::Crossmatch, "KP", "K1", "2020.09.3010:00:00"),
              QStringLiteral("Das Analysenergebnis vom 30.09.2020 10:00:00 ist nicht das neueste: ein Ergebnis vom 30.09.2020 10:05:00 "
                             "liegt vor, es wird nicht übernommen"));
    EXPECT_EQ(take(Reading::Screening, "AKST", "", "2020.09.3010:00:00").toStdString(),
              QStringLiteral("Das Analysenergebnis vom 30.09.2020 10:00:00 ist nicht das neueste: ein Ergebnis vom 30.09.2020 10:05:00 "
                             "liegt vor, es wird nicht übernommen")
                  .toStdString());
    // Another unit's run is no newer run of this one.
    EXPECT_EQ(take(Reading::Crossmatch, "KP", "K1", "2020.09.3010:05:00"), QStringLiteral("taken"));
}

// No spelling passes the gates: a "RESULT" or "RESOK" written in a unit of work without their grant is
// refused by the database itself, and the takeover's grant covers its own run alone.
TEST_P(AstmGateway, TheDatabaseRefusesARunOrAMarkNoGateGranted)
{
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSamples", "AKST", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    const auto refused = [&](const QString& sql) {
        try {
            db().transaction([&] { db().execute(sql); });
        } catch (const HemoraError& e) {
            return e.number() == err::UngrantedWrite;
        }
        return false;
    };
    EXPECT_TRUE(refused(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESOK' WHERE HEMORATEST = 'BGR'")));
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, KISNR, WANNEIN, AKTIV) VALUES "
                                       "('P1', '0001', 'DCT', 'RESULT', '2020093001', '2020.09.3011:00:00', -1)")));
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, AKTIV) VALUES "
                                       "('P1', '0001', 'DCT', 'RESULT', -1)")));
    // Nor an analyser's correction beside a run.
    EXPECT_TRUE(refused(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KISNR, WANNEIN, DETAILSTATUS, AKTIV) VALUES "
                                       "('P1', '0001', 'BGR', '2020093001', '2020.09.3010:00:00', ' KORR', -1)")));
    // The takeover of BGR in a unit that also marks AKST: the whole unit is refused.
    const CASTMWork::Take t{QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::FirstGroup, {}, {}, QStringLiteral("2020093001"),
                            QStringLiteral("BGR"), QStringLiteral("2020.09.3010:00:00"), QStringLiteral("12")};
    bool raised = false;
    try {
        db().transaction([&] {
            EXPECT_FALSE(CASTMWork::takeOver(db(), t));
            db().execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESOK' WHERE HEMORATEST = 'AKST'"));
        });
    } catch (const HemoraError& e) {
        raised = e.number() == err::UngrantedWrite;
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK'"), 0);

    // Taken, the run stays taken: neither back to an open order nor to "RESULT" under its own filing.
    db().transaction([&] { EXPECT_FALSE(CASTMWork::takeOver(db(), t)); });
    EXPECT_TRUE(refused(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'NEW' WHERE HEMORATEST = 'BGR'")));
    EXPECT_TRUE(refused(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESULT' WHERE HEMORATEST = 'BGR'")));
    // Nor under the filing grant of its very key (a new answer is a new row), nor under the takeover's.
    bool setBack = false;
    for (const char* gate : {"filing", "takeover"}) {
        SCOPED_TRACE(gate);
        try {
            db().transaction([&] {
                if (QLatin1String(gate) == QLatin1String("filing"))
                    guard::grant(guard::GatePass<FilingStandIn>::make(), db(), QStringLiteral("ASTMSamples"),
                                 {QStringLiteral("P1"), QStringLiteral("BGR"), QString(), QStringLiteral("2020093001")},
                                 {QStringLiteral("P1"), QStringLiteral("0001")});
                else
                    guard::grant(guard::GatePass<TakeoverStandIn>::make(), db(), QStringLiteral("ASTMSamples"),
                                 {QStringLiteral("P1"), QStringLiteral("BGR"), QStringLiteral("2020093001"), QStringLiteral("2020.09.3010:00:00")},
                                 {QStringLiteral("P1"), QStringLiteral("0001")});
                db().execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESULT' WHERE HEMORATEST = 'BGR'"));
                setBack = true;
            });
        } catch (const HemoraError& e) {
            EXPECT_EQ(e.number(), err::UngrantedWrite) << e.description().toStdString();
        }
        EXPECT_FALSE(setBack);
    }
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK'"), 1);
}

// Two workstations take one run: the second waits for the first's unit and is refused, whatever it
// read before; nothing of its reading may follow.
TEST_P(AstmGateway, TwoWorkstationsTakingOneRunTakeItOnce)
{
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSampleDetail", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00", -1, "0001", "");
    const CASTMWork::Take t{QStringLiteral("P1"), QStringLiteral("0001"), CASTMWork::Reading::FirstGroup, {}, {}, QStringLiteral("2020093001"),
                            QStringLiteral("BGR"), QStringLiteral("2020.09.3010:00:00"), QStringLiteral("12")};
    std::optional<QString> first, second;
    std::atomic<bool> holding{false};
    std::thread other;
    db().transaction([&] {
        first = CASTMWork::takeOver(db(), t);
        holding = true;
        other = std::thread([&] {
            db::Database own = openAnother();
            CASTMWork::Take mine = t;
            mine.user = QStringLiteral("13");
            own.transaction([&] { second = CASTMWork::takeOver(own, mine); });
            own.close();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    other.join();
    EXPECT_FALSE(first);
    EXPECT_EQ(second.value_or(QString()),
              "Das Analysenergebnis vom 30.09.2020 10:00:00 wurde inzwischen an einem anderen Arbeitsplatz übernommen");
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK' AND WerEinErg = 12"), 1);
    EXPECT_EQ(count("ASTMSampleDetail", "DETAILSTATUS = 'RESOK' AND WerEinErg = 12"), 1);
}

// The second statement of each operation fails: nothing of the operation stays, the failure is
// reported; inside a caller's unit of work it reaches that unit instead.
TEST_P(AstmGateway, TwoStatementsStandOrFallTogether)
{
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    row("ASTMSampleDetail", "BGR", QVariant(), QVariant(), "RESULT", "2020.09.3010:00:00");
    // An older order of the key, which the new order retires.
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "NEW", "2020.09.3009:00:00");
    row("ASTMSampleDetail", "BGR", QVariant(), QVariant(), "NEW", "2020.09.3009:00:00");
    refuse("ASTMSamples", "update", true);
    refuse("ASTMSampleDetail", "update");

    CASTMDBWork gw;
    cASTMSamples bgr = order("BGR");
    gw.InsertASTMSamples(bgr, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_TRUE(gw.ErrorText().contains(QLatin1String("refused")));
    EXPECT_TRUE(gw.ErrorText().endsWith(QLatin1String(" UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND AUFNAHME = ? "
                                                       "AND HEMORATEST = ? AND WANNEIN < ? AND ASTMSTATUS IN ('NEW', 'WAITR')")))
        << gw.ErrorText().toStdString();
    EXPECT_EQ(rows("ASTMSamples", "BGR"), (QStringList{"09:00:00/NEW/-1", "10:00:00/RESULT/-1"}));

    cASTMSampleDetail d = detailOf(bgr);
    gw.InsertASTMSampleDetail(d, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_EQ(rows("ASTMSampleDetail", "BGR"), (QStringList{"09:00:00/NEW/-1", "10:00:00/RESULT/-1"}));
    db().execute(QStringLiteral("DELETE FROM ASTMSamples WHERE ASTMSTATUS = 'NEW'"));
    db().execute(QStringLiteral("DELETE FROM ASTMSampleDetail WHERE DETAILSTATUS = 'NEW'"));

    CSQLWheres samples, details;
    samples.Add(QStringLiteral("ASTMSTATUS = 'RESULT'"));
    details.Add(QStringLiteral("DETAILSTATUS = 'RESULT'"));
    db().executePassThrough(isServer() ? QStringLiteral("DROP TRIGGER refuse_ASTMSamples_update ON ASTMSamples")
                                       : QStringLiteral("DROP TRIGGER refuse_ASTMSamples_update"));
    gw.DeactivateASTMSamplesOrtho(samples, details, db());
    EXPECT_TRUE(gw.IsError());
    EXPECT_EQ(rows("ASTMSamples", "BGR"), QStringList{"10:00:00/RESULT/-1"});

    // Inside the caller's unit: the failure rolls the whole unit back, IsError stays as it was.
    CASTMDBWork inner;
    bool raised = false;
    try {
        db().transaction([&] {
            row("ASTMSamples", "AKST", QVariant(), QVariant(), "NEW", "2020.09.3012:00:00");
            inner.DeactivateASTMSamplesOrtho(samples, details, db());
        });
    } catch (const HemoraError& e) {
        raised = e.description().contains(QLatin1String("refused"));
    }
    EXPECT_TRUE(raised);
    EXPECT_FALSE(inner.IsError());
    EXPECT_EQ(count("ASTMSamples", "HEMORATEST = 'AKST'"), 0);
    EXPECT_EQ(rows("ASTMSamples", "BGR"), QStringList{"10:00:00/RESULT/-1"});

    // Without the refusal the same unit goes through.
    db().executePassThrough(isServer() ? QStringLiteral("DROP TRIGGER refuse_ASTMSampleDetail_update ON ASTMSampleDetail")
                                       : QStringLiteral("DROP TRIGGER refuse_ASTMSampleDetail_update"));
    db().transaction([&] { inner.DeactivateASTMSamplesOrtho(samples, details, db()); });
    EXPECT_FALSE(inner.IsError());
    EXPECT_EQ(rows("ASTMSampleDetail", "BGR"), QStringList{"10:00:00/RESULT/0"});
    EXPECT_EQ(rows("ASTMSamples", "BGR"), QStringList{"10:00:00/RESULT/0"});
}

TEST_P(AstmGateway, ResultDefinitionsNameTheComponents)
{
    const auto def = [&](const char* test, const QVariant& pos, const char* detail) {
        db().execute(QStringLiteral("INSERT INTO ASTMResultDef (HEMORATEST, TestPos, HemoraDetail) VALUES (?, ?, ?)"),
                     {QString::fromLatin1(test), pos, QString::fromLatin1(detail)});
    };
    def("BGR", 7, "RHFA1");
    def("BGR", 2, "BGR1");
    def("BGR", 3, "KELL1");
    def("BGR", 8, "AKS1");
    def("RHFO", 3.0, "RHFO1");
    def("RHFO", 0, "NULLPOS");
    def("RHFO", QVariant(), "EMPTYPOS");
    def("RHFO", 1, "FIRST");
    def("RHFO", 1, "SECOND");
    def("O'1", 1, "QUOTE");

    const auto map = [&](const char* test, const QString& line, bool& okay) {
        CASTMResultDetails all, named;
        CASTMResultDetail().FillResultDetail(line, all);
        mod_astm::ResultDetail2HemoraDetail(all, named, QString::fromLatin1(test), okay, db());
        QStringList out;
        for (const CASTMResultDetail& d : named) out << d.HemoraDetail + QLatin1Char('=') + d.Result() + QLatin1Char('@') + d.POSNR;
        return out;
    };
    bool okay = true;
    // In the order of the positions: 2 and 3 named, 7 missing ends the mapping (8 is not looked at).
    EXPECT_EQ(map("BGR", QStringLiteral("R|1|T|a^b^c^d^e"), okay), (QStringList{"BGR1=b@2", "KELL1=c@3"}));
    EXPECT_FALSE(okay);
    EXPECT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().last().prompt, "Position von Result lt. Definition ist NICHT vorhanden");
    EXPECT_EQ(platform::script::shown().last().title, "Load ASTM-Result");

    // Position 0 and an empty one name nothing; two definitions of one position append the same
    // component twice, both with the later name.
    platform::script::clearShown();
    const QStringList rhfo = map("RHFO", QStringLiteral("R|1|T|x^y^z"), okay);
    EXPECT_TRUE(okay);
    EXPECT_EQ(rhfo.size(), 3);
    EXPECT_TRUE(rhfo.contains("RHFO1=z@3"));
    const QStringList first = rhfo.filter(QStringLiteral("=x@1"));
    ASSERT_EQ(first.size(), 2);
    EXPECT_EQ(first.at(0), first.at(1));
    EXPECT_TRUE(platform::script::shown().isEmpty());
    EXPECT_EQ(map("O'1", QStringLiteral("R|1|T|q"), okay), QStringList{"QUOTE=q@1"});
    EXPECT_TRUE(map("NONE", QStringLiteral("R|1|T|q"), okay).isEmpty());
    EXPECT_TRUE(okay);

    // The positions read as plain numbers; the Ortho columns empty when NULL.
    CASTMDBWork gw;
    CSQLWheres w;
    w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {QStringLiteral("RHFO")});
    CSQLOrderBys o;
    o.Add(QStringLiteral("HemoraDetail"));
    const CASTMResultDefOrthos defs = gw.QueryASTMResultDefOrtho(w, o, db());
    ASSERT_EQ(defs.Count(), 5);
    EXPECT_EQ(defs.Item(1)->HemoraDetail, "EMPTYPOS");
    EXPECT_EQ(defs.Item(1)->TestPos, "");
    EXPECT_EQ(defs.Item(4)->HemoraDetail, "RHFO1");
    EXPECT_EQ(defs.Item(4)->TestPos, "3");
    EXPECT_EQ(defs.Item(4)->OTestGr + defs.Item(4)->OTest + defs.Item(4)->OPos + defs.Item(4)->OHemoraTest2, "");

    // An unreadable definition table: the message, okay false, nothing named.
    hemora::test::pastTheLayer(db(), QStringLiteral("DROP TABLE ASTMResultDef"));
    platform::script::clearShown();
    EXPECT_TRUE(map("BGR", QStringLiteral("R|1|T|a^b^c"), okay).isEmpty());
    EXPECT_FALSE(okay);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(platform::script::shown().last().prompt, "Fehler beim Lesen von Tabelle ASTMResultDef");
    EXPECT_EQ(platform::script::shown().last().title, "Load-ASTM Result");
}

TEST_P(AstmGateway, QuickEditorCountsAndCancelsTheOpenResults)
{
    for (const char* pnr : {"P1", "P2"}) {
        db().execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, ASTMSTATUS, AKTIV) VALUES (?, '0001', 'BGR', 'RESULT', -1)"),
                     {QString::fromLatin1(pnr)});
        db().execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, DETAILSTATUS, AKTIV) VALUES (?, '0001', 'BGR', 'RESULT', -1)"),
                     {QString::fromLatin1(pnr)});
    }
    row("ASTMSamples", "BGR", QVariant(), QVariant(), "RESOK", "2020.09.3010:00:00");  // taken over: stays
    settings::setInteger(QStringLiteral("ASTM"), 3);
    const auto label = [](frmsyspara& f) { return f.findChild<QLabel*>(QStringLiteral("lASTMopenResults"))->text(); };

    // Without the gateway the count reads as failed.
    hooks::setOpenAnalyserResults({});
    {
        frmsyspara form;
        form.Timer1_Timer();
        EXPECT_EQ(label(form), "Fehler beim Lesen aus Tabelle ASTMSAmples");
    }
    astm::installAnalyserHooks();
    frmsyspara form;
    form.Timer1_Timer();
    EXPECT_EQ(label(form), "2 offene Results vom Analyseautomaten");
    platform::script::answer(platform::vbYes);
    form.findChild<QPushButton*>(QStringLiteral("pbdeleteresults"))->click();
    EXPECT_EQ(platform::script::shownPrompts().last(), "Wollen sie wirklich ALLE offenen Results vom Analysengerät stornieren ?");
    EXPECT_EQ(label(form), "0 offene Results vom Analyseautomaten");
    EXPECT_EQ(count("ASTMSampleDetail", "AKTIV = 0"), 2);
    EXPECT_EQ(count("ASTMSamples", "ASTMSTATUS = 'RESOK' AND AKTIV = -1"), 1);
    hooks::setOpenAnalyserResults({});
}

HEMORA_DB_TEST_SUITE(AstmGateway);

}  // namespace
}  // namespace hemora::test
