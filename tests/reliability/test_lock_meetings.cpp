// Workstations meeting on rows one unit of work locks while another already holds some of them:
// neither waits into a window (a deadlock or serialization failure reruns its unit whole), and each
// row ends as one of the two left it.
#include "MeetingRaceTest.h"
#include "SiteChecks.h"

#include "app/SiteCheck.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <gtest/gtest.h>

using namespace hemora;
using namespace hemora::reliability;

namespace {

QString unit(const char* letter, int i) { return QLatin1String(letter) + QStringLiteral("%1").arg(i + 1, 8, 10, QLatin1Char('0')); }

// The step a workstation acknowledged for a unit ("released K…", "judged K… JA"): its verb and the
// rest, empty when it named the unit in none.
QString stepFor(const QStringList& acked, const QString& knr)
{
    for (const QString& a : acked)
        if (a.section(QLatin1Char(' '), 1, 1) == knr) return a.section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ') + a.section(QLatin1Char(' '), 2);
    return QString();
}

// The assignment screen releasing her reserved units back to the stock while the crossmatch
// screen judges the same units for her, by turns compatible, incompatible and released as an
// emergency with the crossmatch to follow. Each unit is released or judged, never both: a released
// unit is free with no verdict stored, a judged one stands as its verdict left it, and her request's
// count adds up.
TEST_P(MeetingRaceTest, AReleaseMeetingAVerdictLeavesEachUnitReleasedOrJudged)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:Z00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("releaseheld:Z00000001:") + patient, QStringLiteral("verdictby:Z00000001:") + patient}, each);
    figures("releaseverdict", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});
    for (int i = 0; i < each; ++i) {
        const QString knr = unit("Z", i);
        const QString released = stepFor(acked[0], knr), judged = stepFor(acked[1], knr);
        const bool wasReleased = released.startsWith(QLatin1String("released ")), wasJudged = judged.startsWith(QLatin1String("judged "));
        EXPECT_EQ(int(wasReleased) + int(wasJudged), 1) << knr.toStdString() << ": " << released.toStdString() << " / " << judged.toStdString();
        const qint64 held = rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1 AND stat IN ('RES', 'BER', 'BEE')"), {knr});
        const qint64 free = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND (stat IS NULL OR stat NOT IN ('RES', 'BER', 'BEE'))"), {knr});
        const qint64 verdicts = rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ? AND aktiv = -1"), {knr});
        if (wasReleased) {
            EXPECT_EQ(held, 0) << knr.toStdString() << ": released and still held";
            EXPECT_EQ(free, 1) << knr.toStdString() << ": released and not free";
            EXPECT_EQ(verdicts, 0) << knr.toStdString() << ": a verdict stored for a released unit";
        } else if (wasJudged) {
            const QString code = judged.section(QLatin1Char(' '), 1, 1);
            EXPECT_GE(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ? AND KR_OK = ?"), {knr, code}), 1) << knr.toStdString() << ": " << code.toStdString() << " lost";
            if (code == QLatin1String("NEIN")) {
                EXPECT_EQ(held, 0) << knr.toStdString() << ": incompatible and still held";
                EXPECT_EQ(free, 1) << knr.toStdString() << ": incompatible and not free";
            } else {
                // Compatible: ready for her. Released as an emergency: hers, reserved until its
                // crossmatch follows.
                const QString stats = code == QLatin1String("JA") ? QStringLiteral("('BER', 'BEE')") : QStringLiteral("('RES')");
                EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND pnr = ? AND aktiv = -1 AND stat IN ") + stats, {knr, patient}), 1)
                    << knr.toStdString() << ": " << code.toStdString() << " and no longer hers";
                EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND Pnr = ? AND stat IN ") + stats, {knr, patient}), 1)
                    << knr.toStdString() << ": " << code.toStdString() << " and its stock row no longer hers";
            }
        }
    }
}

// Her master corrected on the patient window between the crossmatch's completion of her group (its
// unit committed, its finding printing) and the verdict's unit: every verdict is refused, nothing of
// it stored, each unit still reserved for her, and her master holds the last correction.
TEST_P(MeetingRaceTest, AMasterCorrectionBetweenTheCompletionAndTheVerdictRefusesTheVerdict)
{
    Site site(GetParam());
    const int each = rounds(6, 4);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:Z00000001:") + patient, each));
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("UPDATE Patdat SET akut = -1 WHERE pnr = ? AND Aufnahme = '0001'"), {patient});
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("verdictacross:Z00000001:") + patient, QStringLiteral("correctbetween:") + patient}, each);
    figures("verdictacross", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    ASSERT_EQ(acked[1].size(), each) << acked[1].join(QLatin1String(", ")).toStdString();
    for (int i = 0; i < each; ++i) {
        const QString knr = unit("Z", i);
        EXPECT_EQ(acked[0][i], QStringLiteral("refused ") + knr);
        EXPECT_EQ(rows(db, QStringLiteral("kr_anal"), QStringLiteral("knr = ?"), {knr}), 0) << knr.toStdString() << ": a verdict stored";
        EXPECT_EQ(rows(db, QStringLiteral("ktstbef"), QStringLiteral("knr = ?"), {knr}), 0) << knr.toStdString() << ": a finding stored";
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND pnr = ? AND stat = 'RES' AND aktiv = -1"), {knr, patient}), 1)
            << knr.toStdString() << ": no longer reserved for her";
    }
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = '") + patient + QStringLiteral("' AND aktiv = -1")),
              QStringList{acked[1].back().section(QLatin1Char(' '), 1)});
}

// Her crossmatched A + units marked on the issue list while a second workstation, before the
// booking, sets her recipient mark (Rh-negative units only) or corrects her master to "A" without
// its sign: every booking is refused, each unit still ready for her and never at her ward.
TEST_P(MeetingRaceTest, HerGroupRestrictedBetweenTheCrossmatchAndTheIssueRefusesTheIssue)
{
    Site site(GetParam());
    const int each = rounds(6, 4);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("crossmatched:H00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("issueacross:H00000001:") + patient, QStringLiteral("markacross:") + patient}, each);
    figures("issueacross", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    ASSERT_EQ(acked[1].size(), each) << acked[1].join(QLatin1String(", ")).toStdString();
    for (int i = 0; i < each; ++i) {
        const QString knr = unit("H", i);
        EXPECT_EQ(acked[0][i], QStringLiteral("refused ") + knr) << acked[1][i].toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND Pnr = ? AND stat IN ('BER', 'BEE') AND AKTIV = -1"), {knr, patient}), 1)
            << knr.toStdString() << ": no longer ready for her";
        EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND (ausdat IS NOT NULL OR vonwo LIKE 'AUSGABE%')"), {knr}), 0)
            << knr.toStdString() << ": booked to her ward";
    }
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = '") + patient + QStringLiteral("' AND aktiv = -1")),
              QStringList{QStringLiteral("A +")});
}

// Autologous units taken in for her, each bound to her standing request of its product, while a
// second workstation assigns units to her and a third finds reserved units of hers incompatible:
// each autologous unit is stored once, ready for her with its movement, and every request of hers
// counts what it holds.
TEST_P(MeetingRaceTest, AnAutologousReceiptMeetingAnAssignmentAndANeinBindsEachUnitOnce)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    const QString patient = Site::requestPatient(1);
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO blutart (blutart, BEZEICHNUN, HALTBAR, pos, KR_TEST, EIGENBLUT, BARTTYP, CHB, slen, aktiv) "
                                  "VALUES ('EB', 'Eigenblut', 35, 5, 0, -1, 'EBT', 0, 10, -1)"));
        db.execute(QStringLiteral("INSERT INTO Patkr_a (pnr, aufnahme, BART, Kanz, K_rest, bgrMuster, autosearch, aktiv) "
                                  "VALUES (?, '0001', 'EB', ?, ?, 'A +', 0, -1)"),
                   {patient, Site::kRequested, Site::kRequested});
    }
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:X00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site,
             {QStringLiteral("autologous:A00000001:") + patient, QStringLiteral("take:Y00000001:") + patient,
              QStringLiteral("reject:X00000001:") + patient},
             each);
    figures("autologous", acked);
    ASSERT_EQ(acked.size(), 3u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});
    EXPECT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    for (const QString& a : acked[0]) {
        const QString knr = a.section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND bart = 'EB' AND AKTIV = -1 AND Pnr = ? AND AUFNAHME = '0001' "
                                                                      "AND stat IN ('BER', 'BEE')"),
                       {knr, patient}),
                  1)
            << knr.toStdString() << ": not stored once ready for her";
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND pnr = ? AND aktiv = -1 AND stat IN ('BER', 'BEE')"), {knr, patient}), 1)
            << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND pnr = ? AND aktiv = -1"), {knr, patient}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("eigblut"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 1) << knr.toStdString();
    }
    EXPECT_EQ(acked[2].filter(QRegularExpression(QStringLiteral("^rejected "))).size(), each) << acked[2].join(QLatin1String(", ")).toStdString();
    for (int i = 0; i < each; ++i)
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {unit("X", i)}), 0)
            << unit("X", i).toStdString() << ": incompatible and still held";
}

// Her Rh formula stored again and again while another workstation assigns units to her: the
// master and her Rh row change together, each store stands, and every assignment read her group
// whole, as it stood before a store or after it.
TEST_P(MeetingRaceTest, AnRhFormulaStoreMeetingAnAssignmentLeavesHerGroupWhole)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    const QString patient = Site::requestPatient(1);
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO patbgr_a (Intpatbgr, pnr, Aufnahme, BGR, code1, code2, AB0D3, Druck, aktiv) "
                                  "VALUES (?, ?, '0001', 'A +', -9999, -9999, 'RH', 0, -1)"),
                   {patient + QStringLiteral("RH"), patient});
    }
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("rhformula:") + patient, QStringLiteral("take:Y00000001:") + patient}, each);
    figures("rhformula", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});
    ASSERT_EQ(acked[0].size(), each) << acked[0].join(QLatin1String(", ")).toStdString();
    const QString last = acked[0].back().section(QLatin1Char(' '), 2);
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = '") + patient + QStringLiteral("' AND aktiv = -1")), QStringList{last});
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT BGR FROM patbgr_a WHERE pnr = '") + patient + QStringLiteral("' AND AB0D3 = 'RH' AND aktiv = -1")),
              QStringList{last});
    const QStringList whole{QStringLiteral("A +"), QStringLiteral("A +CcD.ee-"), QStringLiteral("A +ccD.Ee-")};
    // An assignment whose list was read before a store assigns nothing and says so.
    EXPECT_EQ(acked[1].filter(QRegularExpression(QStringLiteral("^(completed|lost) "))).size(), each) << acked[1].join(QLatin1String(", ")).toStdString();
    for (const QString& a : acked[1].filter(QRegularExpression(QStringLiteral("^lost "))))
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {a.section(QLatin1Char(' '), 1, 1)}), 0) << a.toStdString();
    for (const QString& g : tableRows(db, QStringLiteral("SELECT DISTINCT bgr FROM konszu WHERE pnr = '") + patient + QStringLiteral("' AND knr LIKE 'Y%'")))
        EXPECT_TRUE(whole.contains(g)) << "an assignment read her group as " << g.toStdString();
}

// Goods-in takes back units it gave to an external house: before its unit of work it asks which
// SAP booking follows, and while the question stands another workstation issues a unit from the
// list (goods-in answers only once that issue is through). Nothing waits on goods-in's locks, each
// unit is stored with the one booking chosen, and every issue went out.
TEST_P(MeetingRaceTest, AnIssueWhileGoodsInsSapQuestionStandsWaitsForNothing)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:D00000001:") + Site::requestPatient(1), each));
    {
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO inst (INSTNAME, INSTNR, pos, Aktiv, extern) VALUES ('Klinik Süd', '200', 2, -1, -1)"));
        for (int i = 0; i < each; ++i) {
            const QString pk = QStringLiteral("2025%1").arg(i + 1, 8, 10, QLatin1Char('0'));
            db.execute(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION (PK, SENDKEY, KNR, BART, BEWEGUNGSART, AKTIV, LSNUMMER, "
                                      "KONSERVE_SPENDENNR, PATIENTENKENNUNG, MATERIALNUMMER) VALUES (?, ?, ?, 'EK', 'WAE', -1, 'LS-W', ?, 'PAT', 'M1')"),
                       {pk, pk, unit("U", i), unit("U", i)});
        }
    }
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("sapasked:U00000001"), QStringLiteral("issueasked:D00000001")}, each);
    figures("sapasked", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString u = unit("U", i), d = unit("D", i);
        EXPECT_TRUE(acked[0].contains(QStringLiteral("stored ") + u)) << u.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {u}), 1) << u.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ? AND AKTIV = -1 AND BEWEGUNGSART <> 'WAE'"), {u}), 1)
            << u.toStdString() << ": not one booking for the unit stored";
        EXPECT_EQ(rows(db, QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = ? AND BEWEGUNGSART = 'SWAE'"), {u}), 1) << u.toStdString();
        EXPECT_TRUE(acked[1].contains(QStringLiteral("issued ") + d)) << d.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {d}), 1) << d.toStdString();
    }
}

// Two workstations taking the crossmatch module by turns, each holding its screen a moment: a press
// meeting the other's lock is refused with the holder and the time it holds the module since, the
// fourth takes it over, and no press meets a lock it cannot read, also in the moment between an
// override's claim and the full lock. Every take-over is logged once, and the lock stays whole.
TEST_P(MeetingRaceTest, TwoWorkstationsTakingTheCrossmatchModuleAlwaysMeetAWholeLock)
{
    Site site(GetParam());
    const int each = rounds(400, 120);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("krtestturns"), QStringLiteral("krtestturns")}, each);
    figures("krtestturns", acked);
    ASSERT_EQ(acked.size(), 2u);
    static const QRegularExpression since(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    int takeovers = 0, claimsLost = 0;
    for (int w = 0; w < 2; ++w) {
        const QString other = QStringLiteral("WS%1").arg(2 - w);
        int refusals = 0;
        for (const QString& a : acked[size_t(w)]) {
            const QStringList f = a.split(QLatin1Char(' '));
            QString verb = f.value(0);
            const QString result = f.value(1);
            // A take-over claimed and logged, then taken over by the other's: its presses count anew.
            if (verb == QLatin1String("lost")) {
                ++claimsLost;
                refusals = 0;
                verb = QStringLiteral("taken");
            }
            // A write lost to the other workstation, and the module found free again: nothing shown.
            if (verb == QLatin1String("taken") && result == QLatin1String("0")) continue;
            if (verb == QLatin1String("refused") || (verb == QLatin1String("taken") && result != QLatin1String("4"))) {
                // Told in German who holds the module, since when; the refusals count up.
                EXPECT_EQ(f.value(2), other) << a.toStdString();
                EXPECT_TRUE(since.match(f.mid(3).join(QLatin1Char(' '))).hasMatch()) << a.toStdString();
                EXPECT_EQ(result.toInt(), ++refusals) << a.toStdString();
            } else if (verb == QLatin1String("entered") || verb == QLatin1String("taken")) {
                // In over the other's lock only after three refusals; a free module clears the count.
                if (result == QLatin1String("4")) {
                    EXPECT_EQ(refusals, 3) << "WS" << w + 1 << ": " << a.toStdString();
                    ++takeovers;
                }
                refusals = 0;
            }
        }
    }
    EXPECT_GT(takeovers, 0) << "the workstations never took the module over from each other";
    QFile log(site.sharedDir() + QStringLiteral("/konszu.err"));
    const QStringList logged = log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts) : QStringList();
    EXPECT_EQ(logged.size(), takeovers + claimsLost);
    for (const QString& l : logged)
        EXPECT_TRUE(l == QLatin1String("Besetzt durch: WS1 12 Freigabe an: WS2  12") || l == QLatin1String("Besetzt durch: WS2 12 Freigabe an: WS1  12"))
            << l.toStdString();
    QFile lock(site.sharedDir() + QStringLiteral("/krtest.txt"));
    if (lock.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromLatin1(lock.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.value(0) == QLatin1String("WS1\t12") || lines.value(0) == QLatin1String("WS2\t12")) << lines.value(0).toStdString();
    }
    EXPECT_TRUE(QDir(site.sharedDir()).entryList({QStringLiteral("*.aside"), QStringLiteral("lock*")}).isEmpty());
}

// A workstation whose unit of work stands without a statement (a window inside it would do so)
// holds its locks while the depot waits: the site check names it by the workstation's session once
// it stood longer than allowed, and says nothing once the unit ended. Here it is allowed 5 s; the
// site's 30 s do not count it yet.
TEST_P(MeetingRaceTest, AUnitOfWorkLeftOpenWithoutAStatementIsNamedByTheSiteCheck)
{
    if (GetParam() == DbEngine::SQLite) GTEST_SKIP() << "the local file has no sessions to look at";
    Site site(GetParam());
    // Open 28 s: the checks below may take seconds each on a loaded server; the last one comes either
    // before 30 s of idleness or after the unit ended.
    auto p = site.start(QStringLiteral("idleunit:28"), 1, QStringLiteral("WS1"));
    QByteArray out;
    ASSERT_TRUE(waitUntil(
        [&] {
            out += p->readAllStandardOutput();
            return out.contains("open 0");
        },
        120000))
        << "the workstation never opened its unit of work";
    db::Database db = site.open();
    const auto idleRule = [&](std::chrono::seconds after) {
        for (const sitecheck::Violation& v : sitecheck::check(db, after))
            if (v.rule == QLatin1String("Transaktion offen ohne Anweisung seit mehr als 30 s")) return v.example + QStringLiteral(" %1").arg(v.rows);
        return QString();
    };
    EXPECT_EQ(idleRule(std::chrono::seconds(30)), QString());
    QThread::sleep(7);
    const QString named = idleRule(std::chrono::seconds(5));
    EXPECT_TRUE(named.startsWith(QSysInfo::machineHostName().left(48) + QStringLiteral(" pid ")) && named.endsWith(QStringLiteral(" 1")))
        << named.toStdString();
    EXPECT_EQ(idleRule(std::chrono::seconds(30)), QString());
    ASSERT_TRUE(p->waitForFinished(60000));
    out += p->readAllStandardOutput();
    EXPECT_TRUE(out.contains("closed 0")) << out.toStdString();
    EXPECT_EQ(idleRule(std::chrono::seconds(5)), QString());
}

}  // namespace
