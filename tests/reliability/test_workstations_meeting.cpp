// Two or three workstations meeting head on, started together on the same units, rows or
// numbers: each is changed once and whole, never half and never by both.
#include "core/Guard.h"
#include "MeetingRaceTest.h"
#include "SiteChecks.h"
#include "AnalyserCheck.h"

#include "data/Module7_lookups.h"
#include "app/SiteCheck.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/AnsiFile.h"
#include "core/Db.h"
#include "hospital/PcsCatalog.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <tuple>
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

using namespace hemora;
using namespace hemora::reliability;

namespace {

// Three workstations opening the unit demand screen at once, again and again: the stock count, the
// proposals and the suppliers end as one whole rebuild, never two mixed.
TEST_P(MeetingRaceTest, OpeningsOfTheDemandScreenAtOnceLeaveOneWholeRebuild)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedDemand(db);
        db.execute(QStringLiteral("UPDATE blutart SET instnr = '100' WHERE blutart = 'EK'"));
    }
    site.startTogether();
    const int each = rounds(8, 4);
    figures("demand", race(site, {QStringLiteral("demand"), QStringLiteral("demand"), QStringLiteral("demand")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectWholeDemand(db, true);
    EXPECT_EQ(tableRows(db, QStringLiteral("SELECT InstNr, bart FROM bestinst")), QStringList{QStringLiteral("100|EK")});
}

// Three workstations releasing the standing proposals by EDI and by letter at once: no order number
// twice, no order without positions, no file number twice, and every order marked sent in a file
// or on a letter.
TEST_P(MeetingRaceTest, ReleasesAtOnceNumberEveryOrderOnceAndFileEverySentOne)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedRelease(db);
    }
    site.startTogether();
    const int each = rounds(8, 4);
    figures("release", race(site, {QStringLiteral("release"), QStringLiteral("release"), QStringLiteral("release")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectWholeReleases(db, site.folder());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header"))->toInt(), 3 * each * 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM b_header WHERE gesendet = 0"))->toInt(), 0);
}

// Workstations storing admissions while the assignment workstation (the module lock lets one work
// there) completes assignments with crossmatch orders, all drawing DiaMed numbers: every number
// once, every acknowledged order with its detail row under it.
TEST_P(MeetingRaceTest, AdmissionsAndCrossmatchOrdersDrawEachDayNumberOnce)
{
    Site site(GetParam());
    site.startTogether();
    // A day holds 99 DiaMed numbers.
    const int each = std::min(rounds(10, 3), 30);
    const std::vector<QStringList> acked =
        race(site,
             {QStringLiteral("admission:DAYNR:0:diamed"), QStringLiteral("xmorder:X10000000:") + Site::requestPatient(2),
              QStringLiteral("admission:DAYNR:7:diamed")},
             each);
    figures("daynumber", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QStringList all;
    for (const QStringList& a : acked) all << a;
    expectCrossmatchOrders(db, all);
    int admissions = 0;
    for (const QString& a : all)
        if (a.contains(QLatin1Char('/'))) {
            ++admissions;
            EXPECT_EQ(rows(db, QStringLiteral("bgr_arbeitsplatzliste"), QStringLiteral("pnr = ?"), {a.section(QLatin1Char('/'), 0, 0)}), 1)
                << a.toStdString() << ": an admission without its work-list row";
        }
    EXPECT_EQ(admissions, 2 * each);
    EXPECT_EQ(all.filter(QRegularExpression(QStringLiteral("^ordered "))).size(), each);
}

// Two receipts of the same bags at once, without the supplier-file setting: each bag is stored
// once, by one workstation; the other finds it held at entry or is refused at the save with the
// duplicate message naming it, and counts none (each workstation checks what its receipt said).
// One types each donation number as the bag carries it, the other by turns the same, in lower
// case with the label's blanks, or with its flags; every fourth bag the stock already holds under
// a padded number of an older site, and both find it held.
TEST_P(MeetingRaceTest, TwoReceiptsOfOneUnitStoreItOnce)
{
    Site site(GetParam());
    const int each = rounds(40, 40);
    const auto din = [](int i) { return QStringLiteral("G%1").arg(123400000000LL + i, 12, 10, QLatin1Char('0')); };
    {
        db::Database db = site.open();
        const guard::SetUp setUp(db);
        for (int i = 0; i < each; i += 4)
            db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, ABLDATUM, abldat, stat, AKTIV) "
                                      "VALUES (?, ?, 'EK', 'A +', '01.01.2099', '2099.01.01', '', -1)"),
                       {QStringLiteral("padded") + QString::number(i), din(i) + QLatin1Char(' ')});
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("twin:") + din(0), QStringLiteral("twin:") + din(0) + QStringLiteral(":spelled")}, each);
    figures("twin", acked);
    db::Database db = site.open();
    // The older site's padded rows stay as they stood, named as such; nothing else breaks a rule.
    const qint64 padded = (each + 3) / 4;
    for (const sitecheck::Violation& v : sitecheck::check(db))
        if (v.rule != QStringLiteral("Konservennummer aus Spendennummer und Prüfzeichen") || v.rows != padded)
            ADD_FAILURE() << "after the race: " << v.rule.toStdString() << ": " << v.rows << " (" << v.example.toStdString() << ")";
    QHash<QString, int> stored;
    for (const QStringList& ws : acked)
        for (const QString& a : ws)
            if (a.startsWith(QLatin1String("stored "))) ++stored[a.section(QLatin1Char(' '), 1)];
    for (int i = 0; i < each; ++i) {
        const QString knr = din(i);
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("UPPER(REPLACE(KNR, ' ', '')) = ? AND AKTIV = -1"), {knr}), 1)
            << knr.toStdString();
        EXPECT_EQ(stored.value(knr), i % 4 == 0 ? 0 : 1) << knr.toStdString() << " stored by " << stored.value(knr) << " receipts";
    }
}

// One workstation switching ready units to their irradiated product while another issues the same
// units: each unit is switched wholly or not at all, whichever came first, and never stands under
// the product it left.
TEST_P(MeetingRaceTest, ASwitchMeetingAnIssueSwitchesWhollyOrNotAtAll)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:B00000001:") + Site::requestPatient(1), each));
    {
        // Each unit carries a typing result under its key: it must follow a switch.
        db::Database db = site.open();
        db.execute(QStringLiteral("INSERT INTO kons_anmerkung (intb1Old, anmerkung, werein, wannein, aktiv) SELECT INTB1OLD, 'K neg', 12, "
                                  "'2026.01.0100:00:00', -1 FROM blutban1 WHERE KNR LIKE 'B%' AND AKTIV = -1"));
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("irradiate:B00000001"), QStringLiteral("issueone:B00000001")}, each);
    figures("irradiate", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("B%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const auto bart = db.scalar(QStringLiteral("SELECT bart FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr});
        ASSERT_TRUE(bart.has_value()) << knr.toStdString();
        EXPECT_EQ(Module7::GetKonsAnmerkung(bart->toString(), knr, db), QStringLiteral("K neg")) << knr.toStdString() << " under "
                                                                                             << bart->toString().toStdString();
    }
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("B%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        const bool switched = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND bart = 'FFPB'"), {knr}) == 1;
        EXPECT_EQ(rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND stat = 'CHG'"), {knr}), switched ? 1 : 0) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("switched ") + knr), switched) << knr.toStdString();
        if (switched) {
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND bart = 'FFP' AND aktiv = -1"), {knr}), 0)
                << knr.toStdString() << ": a movement left under the old product";
        }
        if (acked.at(1).contains(QStringLiteral("issued ") + knr)) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1)
                << knr.toStdString();
        }
    }
}

// One workstation withdrawing the requests of ready units while another issues the same units:
// each unit is either issued or given back to the free stock with its return row, never both.
TEST_P(MeetingRaceTest, AWithdrawalMeetingAnIssueGivesBackOrIssuesNeverBoth)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:C00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("withdrawone:C00000001"), QStringLiteral("issueone:C00000001")}, each);
    figures("withdrawone", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("C%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int returned = rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr});
        const int issued = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr});
        EXPECT_EQ(returned + issued, 1) << knr.toStdString() << ": given back " << returned << ", issued " << issued;
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("withdrawn ") + knr), returned == 1) << knr.toStdString();
        EXPECT_EQ(acked.at(1).contains(QStringLiteral("issued ") + knr), issued == 1) << knr.toStdString();
    }
}

// The barcode issue meeting the list issue, then the barcode take-back meeting the barcode issue:
// every unit is issued by exactly one workstation, and none is both issued and given back.
TEST_P(MeetingRaceTest, BarcodeIssuesAndTakeBacksMeetingOtherIssues)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:D00000001:") + Site::requestPatient(1), each));
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:E00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> issued = race(site, {QStringLiteral("bcissueone:D00000001"), QStringLiteral("issueone:D00000001")}, each);
    figures("bcissueone", issued);
    const std::vector<QStringList> back = race(site, {QStringLiteral("bcwithdrawone:E00000001"), QStringLiteral("bcissueone:E00000001")}, each);
    figures("bcwithdrawone", back);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString d = QStringLiteral("D%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const bool byBarcode = issued.at(0).contains(QStringLiteral("issued ") + d), byList = issued.at(1).contains(QStringLiteral("issued ") + d);
        EXPECT_EQ(int(byBarcode) + int(byList), 1) << d.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {d}), 1) << d.toStdString();
        const QString e = QStringLiteral("E%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int returned = rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {e});
        const int out = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {e});
        EXPECT_EQ(returned + out, 1) << e.toStdString() << ": given back " << returned << ", issued " << out;
        EXPECT_EQ(back.at(0).contains(QStringLiteral("withdrawn ") + e), returned == 1) << e.toStdString();
        EXPECT_EQ(back.at(1).contains(QStringLiteral("issued ") + e), out == 1) << e.toStdString();
    }
}

// One workstation sending ready units back to the crossmatch while another issues them: each unit
// either waits for its crossmatch again or is issued, never both.
TEST_P(MeetingRaceTest, ASendBackMeetingAnIssueSendsBackOrIssuesNeverBoth)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("crossmatched:G00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("sendback:G00000001"), QStringLiteral("issueone:G00000001")}, each);
    figures("sendback", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("G%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const int back = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'RES' AND AKTIV = -1"), {knr});
        const int issued = rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr});
        EXPECT_EQ(back + issued, 1) << knr.toStdString() << ": sent back " << back << ", issued " << issued;
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("sentback ") + knr), back == 1) << knr.toStdString();
        EXPECT_EQ(acked.at(1).contains(QStringLiteral("issued ") + knr), issued == 1) << knr.toStdString();
        if (back == 1) {
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0)
                << knr.toStdString() << ": sent back with its movement still open";
        }
    }
}

// The status correction putting ready units to issued while another workstation issues them from
// the list: each unit is issued once, by one of the two, with one issue booking.
TEST_P(MeetingRaceTest, AStatusCorrectionMeetingAnIssueIssuesOnce)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:H00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("restore:H00000001"), QStringLiteral("issueone:H00000001")}, each);
    figures("restoreready", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("H%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("restored ") + knr) + acked.at(1).contains(QStringLiteral("issued ") + knr), 1)
            << knr.toStdString() << ": issued by both or by neither";
        EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0) << knr.toStdString();
    }
}

// Two stock checks and a workstation's unit journeys at once: the checks mark nothing in the shared
// stock, so every assignment finds its free unit as it stands, and no unit is left set aside.
TEST_P(MeetingRaceTest, StockChecksMeetingAssignmentsMarkNothing)
{
    Site site(GetParam());
    site.startTogether();
    const int each = rounds(8, 3);
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("stockcheck"), QStringLiteral("stockcheck"), QStringLiteral("journey:J50000000:") + Site::requestPatient(5)},
             each);
    figures("stockcheck", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, acked.at(2));
    EXPECT_EQ(acked.at(0).size() + acked.at(1).size(), 2 * each);
}

// A site crossmatching a unit for several patients, as its settings say.
void crossmatchSeveral(db::Database& db)
{
    db.execute(QStringLiteral("INSERT INTO syspara (BEZEICHNUN, WERT, AKTIV) VALUES ('MEHRFACHKREUZEN', '1', -1)"));
}

// A second patient's copy of a unit's active row (its reservation, its movement), as the assignment
// and crossmatch write them with several crossmatches: her number, a key of its own, the changes.
void copyFor(db::Database& db, const QString& table, const QString& keyColumn, const QString& knr, const QString& pnr,
             const QMap<QString, QVariant>& changes = {})
{
    const db::Recordset rs = db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE knr = ? AND aktiv = -1"), {knr});
    ASSERT_FALSE(rs.isEOF()) << table.toStdString() << " " << knr.toStdString();
    QStringList cols, marks;
    db::Params values;
    for (int c = 0; c < rs.columns().size(); ++c) {
        const QString col = rs.columns().at(c);
        QVariant v = rs.rows().front().at(c);
        if (col.compare(QLatin1String("pnr"), Qt::CaseInsensitive) == 0) v = pnr;
        else if (col.compare(keyColumn, Qt::CaseInsensitive) == 0) v = pnr + QLatin1Char('-') + knr;
        for (auto it = changes.cbegin(); it != changes.cend(); ++it)
            if (col.compare(it.key(), Qt::CaseInsensitive) == 0) v = it.value();
        cols << col;
        marks << QStringLiteral("?");
        values.push_back(v);
    }
    db.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
                   marks.join(QLatin1Char(',')) + QLatin1Char(')'),
               values);
}

// Her reservation ready, with a crossmatch valid for the next days.
void readyAlsoFor(db::Database& db, const QString& knr, const QString& pnr)
{
    const QDate until = QDate::currentDate().addDays(4);
    ASSERT_NO_FATAL_FAILURE(copyFor(db, QStringLiteral("konszu"), QStringLiteral("INTKZU"), knr, pnr, {{QStringLiteral("stat"), QStringLiteral("BER")}}));
    ASSERT_NO_FATAL_FAILURE(copyFor(db, QStringLiteral("konsbew"), QStringLiteral("INTKRANAL"), knr, pnr,
                                    {{QStringLiteral("aladatum"), until.toString(QStringLiteral("dd.MM.yyyy"))},
                                     {QStringLiteral("aladat"), until.toString(QStringLiteral("yyyy.MM.dd"))}}));
}

// With several crossmatches a unit ready for two patients: one workstation corrects it to issued for
// the first while another issues it from the list. It goes out once, and no other patient keeps a
// reservation of a unit that went.
TEST_P(MeetingRaceTest, ACorrectionMeetingAnIssueToASecondPatientLeavesNobodyElseHoldingIt)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:M00000001:") + Site::requestPatient(1), each));
    {
        db::Database db = site.open();
        // The units as the site stood before the race: written as set-up.
        const guard::SetUp setUp(db);
        crossmatchSeveral(db);
        for (int i = 0; i < each; ++i)
            ASSERT_NO_FATAL_FAILURE(readyAlsoFor(db, QStringLiteral("M%1").arg(i + 1, 8, 10, QLatin1Char('0')), Site::requestPatient(2)));
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("restore:M00000001:FFP:multi"), QStringLiteral("issueone:M00000001::multi")}, each);
    figures("restoremulti", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("M%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("restored ") + knr) + acked.at(1).contains(QStringLiteral("issued ") + knr), 1)
            << knr.toStdString() << ": issued by both or by neither";
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1 AND stat IN ('RES', 'BER', 'BEE')"), {knr}), 0)
            << knr.toStdString() << ": still reserved for somebody";
    }
}

// With several crossmatches a unit reserved for one patient and ready for a second: the crossmatch
// for the first meets the issue to the second. Her "JA" is stored while the unit stands (its stock
// row ready for the other), refused once it went; nobody keeps a reservation of an issued unit.
TEST_P(MeetingRaceTest, ACrossmatchMeetingAnIssueToAnotherPatientLeavesNobodyElseHoldingIt)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:N00000001:") + Site::requestPatient(1), each));
    {
        db::Database db = site.open();
        // The units as the site stood before the race: written as set-up.
        const guard::SetUp setUp(db);
        crossmatchSeveral(db);
        for (int i = 0; i < each; ++i) {
            const QString knr = QStringLiteral("N%1").arg(i + 1, 8, 10, QLatin1Char('0'));
            ASSERT_NO_FATAL_FAILURE(readyAlsoFor(db, knr, Site::requestPatient(2)));
            // Her crossmatch came first: the stock row is ready for her, the first patient's still open.
            db.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER', Pnr = ?, AUFNAHME = '0001' WHERE KNR = ? AND AKTIV = -1"),
                       {Site::requestPatient(2), knr});
            db.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, aufnahme, knr, bart, KR_OK, aktiv) "
                                      "VALUES (?, ?, '0001', ?, 'EK', 'JA', -1)"),
                       {QStringLiteral("X2-") + knr, Site::requestPatient(2), knr});
        }
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("crossmatchone:N00000001:") + Site::requestPatient(1) + QStringLiteral(":multi"),
                    QStringLiteral("issueone:N00000001::multi")},
             each);
    figures("crossmatchmulti", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("N%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        if (!acked.at(1).contains(QStringLiteral("issued ") + knr)) {
            // Not issued: her crossmatch stood on her own reservation and made it ready.
            EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND pnr = ? AND aktiv = -1 AND stat = 'BER'"),
                           {knr, Site::requestPatient(1)}),
                      acked.at(0).contains(QStringLiteral("crossmatched ") + knr + QLatin1Char(' ') + Site::requestPatient(1)) ? 1 : 0)
                << knr.toStdString();
            continue;
        }
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("konszu"), QStringLiteral("knr = ? AND aktiv = -1 AND stat IN ('RES', 'BER', 'BEE')"), {knr}), 0)
            << knr.toStdString() << ": still reserved for somebody";
    }
}

// With several crossmatches a unit reserved in stock for one patient and ready for a second: the
// issue list's rebuild meets the barcode take-back of the same units. Neither waits on the other
// into a window (a deadlock reruns its unit whole); each unit is issued or taken back, never both.
TEST_P(MeetingRaceTest, ARebuildMeetingATakeBackOfAUnitReadyForASecondPatient)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:Q00000001:") + Site::requestPatient(1), each));
    {
        db::Database db = site.open();
        // The units as the site stood before the race: written as set-up.
        const guard::SetUp setUp(db);
        crossmatchSeveral(db);
        for (int i = 0; i < each; ++i) {
            const QString knr = QStringLiteral("Q%1").arg(i + 1, 8, 10, QLatin1Char('0'));
            ASSERT_NO_FATAL_FAILURE(readyAlsoFor(db, knr, Site::requestPatient(2)));
            db.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, aufnahme, knr, bart, KR_OK, aktiv) "
                                      "VALUES (?, ?, '0001', ?, 'EK', 'JA', -1)"),
                       {QStringLiteral("X2-") + knr, Site::requestPatient(2), knr});
        }
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("bcwithdrawone:Q00000001::multi"), QStringLiteral("issueone:Q00000001::multi")}, each);
    figures("rebuildtakeback", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("Q%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_FALSE(acked.at(0).contains(QStringLiteral("withdrawn ") + knr) && acked.at(1).contains(QStringLiteral("issued ") + knr))
            << knr.toStdString() << ": taken back and issued";
        EXPECT_LE(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
    }
}

// Two workstations putting the same administered units back to issued, and billing their emergency
// service, at once: each unit comes back from the history once and whole, and is billed once.
TEST_P(MeetingRaceTest, TwoCorrectionsOfOneAdministeredUnitChangeItOnce)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    {
        db::Database db = site.open();
        seedServices(db);
    }
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("issued:W00000001:") + Site::requestPatient(1), each));
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("transfuse:W00000001"), each));
    {
        // The units' billing rows, as the recording writes them on a site that bills its units.
        db::Database db = site.open();
        for (int i = 0; i < each; ++i) {
            const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
            if (rows(db, QStringLiteral("patend"), QStringLiteral("knr = ? AND indikation = 'FFP'"), {knr}) == 0)
                db.execute(QStringLiteral("INSERT INTO patend (INTPAEND, pnr, aufnahme, knr, indikation, komplika, werein, wannein, aktiv) "
                                          "VALUES (?, ?, '0001', ?, 'FFP', 0, 12, '2026.01.0110:00:00', -1)"),
                           {QStringLiteral("B-") + knr, Site::requestPatient(1), knr});
        }
    }
    site.startTogether();
    std::vector<QStringList> acked = race(site, {QStringLiteral("emergency:W00000001"), QStringLiteral("emergency:W00000001")}, each);
    figures("emergency", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the billings"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("patend"), QStringLiteral("knr = ? AND indikation = 'NOT-9' AND aktiv = -1"), {knr}), 1)
            << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("billed ") + knr) + acked.at(1).contains(QStringLiteral("billed ") + knr), 1)
            << knr.toStdString() << ": billed by both or by neither";
    }
    db.close();
    // The second pair starts together as well.
    QDir shared(site.sharedDir());
    for (const QString& f : shared.entryList({QStringLiteral("ready-*"), QStringLiteral("go")}, QDir::Files)) shared.remove(f);
    acked = race(site, {QStringLiteral("restore:W00000001"), QStringLiteral("restore:W00000001")}, each);
    figures("restore", acked);
    db = site.open();
    expectConsistent(db, QStringLiteral("after the status corrections"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'AUS' AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 0) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 0) << knr.toStdString();
        EXPECT_EQ(acked.at(0).contains(QStringLiteral("restored ") + knr) + acked.at(1).contains(QStringLiteral("restored ") + knr), 1)
            << knr.toStdString() << ": put back by both or by neither";
    }
}

// Two workstations correcting the same units' delivery data at once: each unit keeps one current
// row, holding one of the two corrections, with every correction a version of its own.
TEST_P(MeetingRaceTest, TwoDataCorrectionsOfOneUnitKeepOneCurrentRow)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:Q00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("correct:Q00000001"), QStringLiteral("correct:Q00000001")}, each);
    figures("correct", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("Q%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ?"), {knr}), 3) << knr.toStdString() << ": a correction lost";
        const QString note = db.scalar(QStringLiteral("SELECT LIEFERSCHEIN_NR FROM blutban1 WHERE KNR = ? AND AKTIV = -1"), {knr})->toString().trimmed();
        EXPECT_TRUE(note == QStringLiteral("LS-WS1-%1").arg(i) || note == QStringLiteral("LS-WS2-%1").arg(i)) << knr.toStdString() << " " << note.toStdString();
        // A correction keeps the unit where it was: ready for its patient.
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND stat = 'BER'"), {knr}), 1) << knr.toStdString();
    }
}

// A correction of ready units' expiry while another workstation issues them from the list: each
// unit is issued once, and whichever came first, its reservation and the issue list never show
// another expiry than its stock row (the site check says so). Every other correction is first
// typed a day beyond the unit's receipt plus its shelf life: refused, nothing of it written.
TEST_P(MeetingRaceTest, AnExpiryCorrectionMeetingAnIssueKeepsOneExpiry)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:W00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("correct:W00000001:FFP:beyond"), QStringLiteral("issueone:W00000001")}, each);
    figures("correctissue", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("W%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {knr}), 1) << knr.toStdString();
        EXPECT_LE(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'"), {knr}), 1)
            << knr.toStdString() << ": issued twice";
        for (const QString& a : acked.at(0)) {
            if (a.startsWith(QStringLiteral("refused ") + knr + QLatin1Char(' '))) {
                EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND abldat = ?"), {knr, a.section(QLatin1Char(' '), 2, 2)}), 0)
                    << a.toStdString() << ": a refused correction was written";
            }
            if (a.startsWith(QStringLiteral("corrected ") + knr + QLatin1Char(' '))) {
                EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND abldat = ?"), {knr, a.section(QLatin1Char(' '), 3, 3)}), 1)
                    << a.toStdString() << ": an acknowledged correction is lost";
            }
        }
    }
}

// Two workstations recording the same issued units as transfused at once: each unit is recorded
// once, the other workstation refused (the unit no longer issued when it records).
TEST_P(MeetingRaceTest, TwoRecordingsOfOneUnitRecordItOnce)
{
    Site site(GetParam());
    const int each = rounds(16, 6);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("issued:V00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    figures("transfuse", race(site, {QStringLiteral("transfuse:V00000001"), QStringLiteral("transfuse:V00000001")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("V%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ?"), {knr}), 1) << knr.toStdString() << ": recorded as often";
        EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND stat = 'VER'"), {knr}) +
                      rows(db, QStringLiteral("ban1old"), QStringLiteral("KNR = ? AND stat = 'VER' AND AKTIV = -1"), {knr}),
                  1)
            << knr.toStdString() << ": not transfused once";
    }
}

// A unit at her ward recorded as destroyed on one workstation while another takes it back on the
// return window: one of the two stands, never both, and the unit is where that one left it.
TEST_P(MeetingRaceTest, ADestructionMeetingAReturnOfOneUnitLetsOneStand)
{
    Site site(GetParam());
    const int each = rounds(12, 5);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("issued:U00000001:") + Site::requestPatient(1), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("destroy:U00000001"), QStringLiteral("giveback:U00000001")}, each);
    figures("destroyreturn", acked);
    ASSERT_EQ(acked.size(), 2u);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("U%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        const bool destroyed = acked[0].contains(QStringLiteral("destroyed ") + knr);
        const bool returned = acked[1].contains(QStringLiteral("returned ") + knr);
        EXPECT_NE(destroyed, returned) << knr.toStdString() << (destroyed ? ": destroyed and returned" : ": neither destroyed nor returned") << ' '
                                       << acked[0].join(QLatin1String(", ")).toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("verabr_k"), QStringLiteral("knr = ? AND st_verni = -1 AND aktiv = -1"), {knr}), destroyed ? 1 : 0)
            << knr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("retour"), QStringLiteral("knr = ?"), {knr}), returned ? 1 : 0) << knr.toStdString();
        if (returned) {
            EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1 AND stat NOT IN ('AUS', 'AUE', 'VRN', 'VER')"), {knr}), 1)
                << knr.toStdString() << ": returned, not back in the stock";
        }
    }
}

// Reserved units of one request found incompatible on one workstation while another assigns new
// units to the same request: every count change stays, so the request's units still to provide,
// its assigned and its issued units add up to what it asks for.
TEST_P(MeetingRaceTest, AVerdictMeetingAnAssignmentKeepsTheRequestCounts)
{
    Site site(GetParam());
    const int each = rounds(12, 5);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:X00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("reject:X00000001:") + patient, QStringLiteral("take:Y00000001:") + patient}, each);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});
    figures("reject", acked);
    if (!acked.empty()) {
        EXPECT_EQ(acked.front().filter(QRegularExpression(QStringLiteral("^rejected "))).size(), each)
            << acked.front().join(QLatin1String(", ")).toStdString();
    }
}

// Two workstations printing the crossmatch work sheet of one patient's waiting units at once: each
// unit is on one sheet that printed it, or still waits unmarked.
TEST_P(MeetingRaceTest, TwoWorkSheetsAtOnceListEachUnitOnOne)
{
    Site site(GetParam());
    const int each = rounds(12, 6);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("reserved:W00000001:") + patient, each));
    {
        // The assignment printed their sheet already: they wait for one again.
        db::Database db = site.open();
        db.execute(QStringLiteral("UPDATE blutban1 SET druck = 0 WHERE KNR LIKE 'W%' AND AKTIV = -1"));
        db.execute(QStringLiteral("DELETE FROM k_az_tmp"));
    }
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("worksheet:") + patient, QStringLiteral("worksheet:") + patient}, 2);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    figures("worksheet", acked);
    if (acked.size() != 2) return;
    QHash<QString, int> sheets;
    for (size_t w = 0; w < 2; ++w)
        for (const QString& a : acked[w])
            if (a.startsWith(QLatin1String("sheet "))) ++sheets[a.section(QLatin1Char(' '), 1)];
    const db::Recordset units = db.query(QStringLiteral("SELECT KNR, druck FROM blutban1 WHERE KNR LIKE 'W%' AND AKTIV = -1"));
    EXPECT_EQ(units.rows().size(), size_t(each));
    for (const QVariantList& r : units.rows()) {
        const QString knr = r.at(0).toString().trimmed();
        EXPECT_EQ(sheets.value(knr), r.at(1).toInt() == 0 ? 0 : 1) << knr.toStdString() << " on " << sheets.value(knr)
                                                                    << " sheets, druck " << r.at(1).toInt();
    }
}

// Two workstations storing the result of the same heparin (and platelet-function) request at once: one finding stands,
// stored by the workstation that acknowledged it; the other commit finds no open row and prints
// nothing (the workstation checks that itself), or no longer finds the request in its list.
TEST_P(MeetingRaceTest, TwoCommitsOfOneHeparinOrPlateletRequestStoreOneFinding)
{
    for (const char* kind : {"heparin", "thrombo"}) {
        SCOPED_TRACE(kind);
        const QString k = QString::fromLatin1(kind);
        const QString table = k == QLatin1String("heparin") ? QStringLiteral("hepa_befun") : QStringLiteral("thr_befun");
        Site site(GetParam());
        const int each = rounds(16, 6);
        const QString patient = Site::requestPatient(1);
        ASSERT_NO_FATAL_FAILURE(prepare(site, k + QStringLiteral("req:5000:") + patient, each));
        site.startTogether();
        const std::vector<QStringList> acked =
            race(site, {k + QStringLiteral("meet:5000:") + patient, k + QStringLiteral("meet:5000:") + patient}, each);
        db::Database db = site.open();
        expectConsistent(db, QStringLiteral("after the race"));
        expectWholeHaemostasisFindings(db, {});
        figures(kind, acked);
        if (acked.size() != 2) return;
        for (int i = 0; i < each; ++i) {
            const QString auf = QString::number(5000 + i);
            QStringList storedBy;
            for (int w = 0; w < 2; ++w)
                if (acked[size_t(w)].contains(QStringLiteral("stored ") + auf)) storedBy << QString::number(w + 1);
            ASSERT_EQ(storedBy.size(), 1) << auf.toStdString() << " stored by " << storedBy.join(QLatin1Char(',')).toStdString();
            EXPECT_EQ(rows(db, table, QStringLiteral("pnr = ? AND aufnahme = ? AND werein = ? AND aktiv = -1"),
                           {patient, auf, storedBy.first().toInt()}),
                      1)
                << auf.toStdString() << ": the finding stands as the other workstation's";
        }
    }
}

// Two instrument servers storing the same results at once: each result is filed once, under its
// own order, whichever server came first.
TEST_P(MeetingRaceTest, TwoServersStoringOneResultFileItOnce)
{
    Site site(GetParam());
    const int each = rounds(20, 10);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserorders:M"), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("analysermeet:M"), QStringLiteral("analysermeet:M")}, each);
    figures("analysermeet", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QHash<QString, int> stored;
    for (const QStringList& ws : acked)
        for (const QString& a : ws) stored[a.section(QLatin1Char(' '), 1, 1)] += a.section(QLatin1Char(' '), 2, 2).toInt();
    QStringList numbers;
    for (int i = 0; i < each; ++i) {
        numbers << QStringLiteral("stored M%1").arg(i);
        EXPECT_EQ(stored.value(QStringLiteral("M%1").arg(i)), 4) << i;
    }
    reliability::expectAnalyserResults(db, numbers);

    // Ordered anew, the same samples answered again by both servers at once: a correction and an
    // identical copy. Neither answers the renewed order; each server logs both (the correction with
    // the stored and the corrected value), and the first answer stands once, as filed.
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserreorders:M"), each));
    site.startTogether();
    const std::vector<QStringList> again = race(site, {QStringLiteral("analyseranswer:M"), QStringLiteral("analyseranswer:M")}, each);
    figures("analyseranswer", again);
    for (const QStringList& ws : again) {
        EXPECT_EQ(ws.size(), each);
        for (const QString& a : ws) EXPECT_EQ(a.section(QLatin1Char(' '), 2), QStringLiteral("0 4 4")) << a.toStdString() << ": stored, corrections, copies";
    }
    expectConsistent(db, QStringLiteral("after the second answers"));
    for (int i = 0; i < each; ++i) {
        const QString kisnr = QStringLiteral("M%1").arg(i);
        for (const auto& [patient, test, knr] : {std::tuple{"A", "DCT", ""}, std::tuple{"A", "AKST", ""}, std::tuple{"B", "KP", "K1"},
                                                 std::tuple{"B", "KP", "K2"}}) {
            const QVariantList key{QString::fromLatin1(patient) + kisnr, QString::fromLatin1(test), QString::fromLatin1(knr)};
            const QString same = QStringLiteral("PNR = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ? AND ");
            const std::string what = kisnr.toStdString() + ' ' + test + ' ' + knr;
            EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), same + QStringLiteral("ASTMSTATUS = 'RESULT'"), key), 1) << what;
            EXPECT_EQ(rows(db, QStringLiteral("ASTMSampleDetail"), same + QStringLiteral("DETAILSTATUS = 'RESULT' AND AKTIV = -1"), key), 1) << what;
            EXPECT_EQ(rows(db, QStringLiteral("ASTMSampleDetail"), same + QStringLiteral("DETAILSTATUS = 'RESULT' AND ASTMR LIKE '%POS%'"), key), 0)
                << what << ": the correction was filed";
            EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), same + QStringLiteral("ASTMSTATUS = 'WAITR' AND AKTIV = -1"), key), 1)
                << what << ": the renewed order does not wait";
        }
    }

    // Two servers collecting one exchange folder, each putting its own file of the same results in:
    // each result filed once, each file read once, no result logged as unordered or refused.
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserorders:N"), each));
    site.startTogether();
    const std::vector<QStringList> collected =
        race(site, {QStringLiteral("analysercollect:N"), QStringLiteral("analysercollect:N")}, each);
    figures("analysercollect", collected);
    int filed = 0;
    for (const QStringList& ws : collected)
        for (const QString& a : ws) filed += a.section(QLatin1Char(' '), 2, 2).toInt();
    EXPECT_EQ(filed, 4 * each);
    numbers.clear();
    for (int i = 0; i < each; ++i) numbers << QStringLiteral("stored N%1").arg(i);
    reliability::expectAnalyserResults(db, numbers);
    const QDir exchange(site.folder() + QStringLiteral("/astm-shared"));
    EXPECT_EQ(QDir(exchange.filePath(QStringLiteral("read"))).entryList({QStringLiteral("*.UPL")}, QDir::Files).size(), 2 * each);
    EXPECT_TRUE(exchange.entryList({QStringLiteral("*.UPL*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(exchange.filePath(QStringLiteral("taking"))).entryList(QDir::Files).isEmpty());
    QString log;
    for (const QString& name : QDir(exchange.filePath(QStringLiteral("log"))).entryList({QStringLiteral("ASTMErr*")}, QDir::Files)) {
        QFile f(exchange.filePath(QStringLiteral("log/") + name));
        if (f.open(QIODevice::ReadOnly)) log += QString::fromLatin1(f.readAll());
    }
    // Nothing logged but the other server's claim of the folder, said while it held it.
    log.remove(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d\r\n\r\nErgebnisordner gesperrt durch [^\r]*\r\nSender: S\r\n-----\r\n")));
    EXPECT_TRUE(log.isEmpty()) << log.toStdString();
}

// Two workstations importing and receiving their delivery files at once: each import replaces its
// own workstation's lines only, so every marked unit is stored (or named by its workstation, which
// then stops), and none stands twice.
TEST_P(MeetingRaceTest, TwoDeliveriesReceivedAtOnceKeepTheirLines)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("delivery:Z000000100000"), QStringLiteral("delivery:Z000000200000")}, each);
    figures("deliveries", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (const QStringList& ws : acked)
        for (const QString& a : ws)
            for (const QString& din : a.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                EXPECT_EQ(rows(db, QStringLiteral("blutban1"), QStringLiteral("KNR = ? AND AKTIV = -1"), {din}), 1) << din.toStdString();
}

// Two workstations taking one analyser run over at once: one takes it, the other is refused, and
// the run stands marked by the one that took it.
TEST_P(MeetingRaceTest, TwoReadingsTakingOneRunTakeItOnce)
{
    Site site(GetParam());
    const int each = rounds(20, 10);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserorders:T"), each));
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analysermeet:T"), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("analysertake:T"), QStringLiteral("analysertake:T")}, each);
    figures("analysertake", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QHash<QString, QStringList> took;
    int answers = 0;
    for (const QStringList& ws : acked)
        for (const QString& a : ws) {
            ++answers;
            if (a.startsWith(QLatin1String("took "))) took[a.section(QLatin1Char(' '), 1, 1)] << a.section(QLatin1Char(' '), 2, 2);
        }
    EXPECT_EQ(answers, 2 * each);
    for (int i = 0; i < each; ++i) {
        const QString kisnr = QStringLiteral("T%1").arg(i);
        ASSERT_EQ(took.value(kisnr).size(), 1) << kisnr.toStdString() << " taken by " << took.value(kisnr).join(QLatin1Char(',')).toStdString();
        for (const char* table : {"ASTMSamples", "ASTMSampleDetail"})
            EXPECT_EQ(rows(db, QString::fromLatin1(table),
                           QStringLiteral("PNR = ? AND HEMORATEST = 'DCT' AND AKTIV = -1 AND WerEinErg = ? AND ") +
                               (QLatin1String(table) == QLatin1String("ASTMSamples") ? QStringLiteral("ASTMSTATUS") : QStringLiteral("DETAILSTATUS")) +
                               QStringLiteral(" = 'RESOK'"),
                           {QStringLiteral("A") + kisnr, took.value(kisnr).first().toInt()}),
                      1)
                << kisnr.toStdString() << ' ' << table;
    }
}

// The analyser's correction filed while another workstation takes the run over: either the takeover
// marks first and the correction is left to the finding's correction road (logged), or the
// correction stands beside the run first and the takeover is refused; never the first value taken
// over a correction filed before.
TEST_P(MeetingRaceTest, ACorrectionMeetingATakeoverNeverLetsTheFirstValueThrough)
{
    Site site(GetParam());
    const int each = rounds(20, 10);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserorders:Q"), each));
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analysermeet:Q"), each));
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("analysertake:Q"), QStringLiteral("analysercorrect:Q")}, each);
    figures("analysercorrect", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    QSet<QString> took;
    for (const QString& a : acked.front())
        if (a.startsWith(QLatin1String("took "))) took << a.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(acked.back().size(), each);
    for (int i = 0; i < each; ++i) {
        const QString kisnr = QStringLiteral("Q%1").arg(i);
        const QVariantList run{QStringLiteral("A") + kisnr};
        const qint64 taken = rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("PNR = ? AND HEMORATEST = 'DCT' AND ASTMSTATUS = 'RESOK'"), run);
        const qint64 corrections =
            rows(db, QStringLiteral("ASTMSampleDetail"), QStringLiteral("PNR = ? AND HEMORATEST = 'DCT' AND DETAILSTATUS = 'KORR'"), run);
        EXPECT_EQ(taken, took.contains(kisnr) ? 1 : 0) << kisnr.toStdString();
        EXPECT_EQ(taken + corrections, 1) << kisnr.toStdString() << ": taken " << taken << ", corrections filed " << corrections;
    }
}

// A second person on another workstation reads the AutoVue run of a first reading made meanwhile,
// after its file's time moved, the next patient's run was written into it or it was copied under
// another name: refused, nothing of her second reading stored; a new run with its own completion
// times is taken. Each run is kept once.
TEST_P(MeetingRaceTest, ASecondReaderOfAnAutoVueRunWhoseFileMovedIsRefused)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("autovuefirst:A"), QStringLiteral("autovuesecond:A")}, each);
    figures("autovue", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked.size(), 2u);
    EXPECT_EQ(acked.back().size(), each);
    for (const QString& a : acked.back()) {
        const QString pnr = a.section(QLatin1Char(' '), 1, 1);
        const bool took = a.startsWith(QLatin1String("took "));
        EXPECT_EQ(rows(db, QStringLiteral("Patbgr_a"), QStringLiteral("pnr = ? AND aktiv = -1 AND code1 = 12 AND code2 = ?"), {pnr, took ? 13 : 0}), 1)
            << a.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("PNR = ? AND HEMORATEST = 'AUTOVUE' AND ASTMSTATUS = 'RESOK'"), {pnr}),
                  took ? 2 : 1)
            << a.toStdString();
    }
}

// Two workstations take one AutoVue run's crossmatch "JA" at once, each for a unit of its own, each
// from its own copy of the file: one unit's crossmatch takes the run, the other is refused; the run
// is kept once.
TEST_P(MeetingRaceTest, OneAutoVueRunAnswersOneUnitsCrossmatchOfTwoTakenAtOnce)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("autovuekp:B"), QStringLiteral("autovuekp:B")}, each);
    figures("autovuekp", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    ASSERT_EQ(acked.size(), 2u);
    for (int i = 0; i < each; ++i) {
        const QString pnr = QStringLiteral("XB%1").arg(i);
        int took = 0;
        for (const QStringList& w : acked)
            for (const QString& a : w)
                if (a.section(QLatin1Char(' '), 1, 1) == pnr && a.startsWith(QLatin1String("took "))) ++took;
        EXPECT_EQ(took, 1) << pnr.toStdString();
        EXPECT_EQ(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("PNR = ? AND HEMORATEST = 'AUTOVUEKP' AND ASTMSTATUS = 'RESOK'"), {pnr}), 1)
            << pnr.toStdString();
    }
}

// The random road's reading events, each once on one workstation unkilled: every gate refuses what
// it must (the workstation stops otherwise) and the site keeps its rules. A kill case's life seldom
// reaches the later ones.
TEST_P(MeetingRaceTest, EachReadingEventOfTheRoadHoldsOnce)
{
    Site site(GetParam());
    auto p = site.start(QStringLiteral("reading:G5"), 9, QStringLiteral("WS1"));
    ASSERT_TRUE(p->waitForFinished(300000));
    const QStringList acked = lines(*p);
    ASSERT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) << stopped(QStringLiteral("WS1"), *p, acked);
    QStringList kinds;
    for (const QString& a : acked) kinds << a.section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("ownpage"), QStringLiteral("tube"), QStringLiteral("diamed"), QStringLiteral("takeover"),
                                  QStringLiteral("withdrawn"), QStringLiteral("oneperson"), QStringLiteral("kpa"), QStringLiteral("autovue"),
                                  QStringLiteral("diagate")}));
    // The last turn of the road, which a short kill case seldom reaches: another person's agreeing
    // confirmation of a differing Kell, from no screen that asked.
    auto last = site.start(QStringLiteral("reading:G150000"), 1, QStringLiteral("WS1"));
    ASSERT_TRUE(last->waitForFinished(300000));
    const QStringList lastAcked = lines(*last);
    ASSERT_TRUE(last->exitStatus() == QProcess::NormalExit && last->exitCode() == 0) << stopped(QStringLiteral("WS1"), *last, lastAcked);
    ASSERT_EQ(lastAcked.size(), 1);
    EXPECT_EQ(lastAcked[0].section(QLatin1Char(' '), 1, 1), QStringLiteral("kellunasked"));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the reading events"));
}

// The road's analyser crossmatch events on units whose numbers end in the site's pilot characters
// ("06"), each variant once: every run is filed with the specimen the site's order writer sends, so
// the site check reads each run's records as naming its own unit and order.
TEST_P(MeetingRaceTest, AnalyserEventsOnUnitsEndingInThePilotCharactersNameTheirOwnOrder)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedServices(db);  // the road's site: its crossmatch result definition
    }
    auto p = site.start(QStringLiteral("analyserevents:F00000106:") + Site::requestPatient(1), 8, QStringLiteral("WS1"));
    ASSERT_TRUE(p->waitForFinished(300000));
    const QStringList acked = lines(*p);
    ASSERT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) << stopped(QStringLiteral("WS1"), *p, acked);
    EXPECT_EQ(acked.filter(QRegularExpression(QStringLiteral("^analyser "))).size(), 8);
    db::Database db = site.open();
    EXPECT_GT(rows(db, QStringLiteral("ASTMSamples"), QStringLiteral("KNR LIKE 'I%06' AND ASTMSTATUS = 'RESULT' AND AKTIV = -1")), 0);
    expectConsistent(db, QStringLiteral("after the analyser events"));
}

// Two workstations queueing new patients at once, each then running the blood-group work list,
// which takes every queued patient, the other's too; every other round her hospital number already
// on another master row. Each queued patient has a running number of her own, is taken once and
// whole (without the number another carries), and no workstation stops.
TEST_P(MeetingRaceTest, QueuedPatientsOfTwoWorkstationsTakenByEitherWorkListKeepTheirNumbers)
{
    Site site(GetParam());
    const int each = rounds(16, 8);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("worklist:W100000"), QStringLiteral("worklist:W200000")}, each);
    figures("worklist", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (const QStringList& ws : acked) EXPECT_EQ(ws.filter(QRegularExpression(QStringLiteral("^listed "))).size(), each);
    EXPECT_EQ(rows(db, QStringLiteral("bgr_az"), QStringLiteral("pnr LIKE 'W%' AND aktiv <> 0")), 2 * each);
    EXPECT_EQ(rows(db, QStringLiteral("patein"), QStringLiteral("pnr LIKE 'W%'")), 0);
}

// A road round whose person and reading events number their patients from one tag: each gives
// hospital numbers of its own, so neither's master row finds its number on the other's.
TEST_P(MeetingRaceTest, ThePersonAndReadingEventsOfOneRoadRoundCarryHospitalNumbersOfTheirOwn)
{
    Site site(GetParam());
    auto p = site.start(QStringLiteral("sameround:F80000014"), 1, QStringLiteral("WS1"));
    ASSERT_TRUE(p->waitForFinished(300000));
    const QStringList acked = lines(*p);
    ASSERT_TRUE(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0) << stopped(QStringLiteral("WS1"), *p, acked);
    EXPECT_EQ(acked.filter(QRegularExpression(QStringLiteral("^round "))).size(), 1);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the round"));
}

// Two instrument servers reaching one exchange folder by two names (the second through a link): one
// at a time holds it, collects and writes the work file, the other is refused and says so. No
// order sent is lost from the work file or in it twice.
TEST_P(MeetingRaceTest, TwoServersReachingOneFolderByTwoNamesHoldItOneAtATime)
{
    Site site(GetParam());
    const int each = rounds(12, 12);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("analyserorders:Z"), 1));  // the analyser's test codes
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("servernames:A"), QStringLiteral("servernames:A")}, each);
    figures("servernames", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (const QStringList& ws : acked) {
        EXPECT_EQ(ws.size(), each);
        if (qEnvironmentVariableIsSet("HEMORA_RELIABILITY_TRACE")) std::printf("%s\n", qPrintable(ws.join(QLatin1Char('\n'))));
    }
    QFile file(site.folder() + QStringLiteral("/astm-names/S.WRK"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QHash<QString, int> inFile;
    for (const QString& line : fromAnsi(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        if (line.startsWith(QLatin1String("O|"))) ++inFile[line.section(QLatin1Char('|'), 2, 2)];
    const db::Recordset orders = db.query(QStringLiteral(
        "SELECT KISNR, SUM(CASE WHEN ASTMSTATUS = 'WAITR' THEN 1 ELSE 0 END) FROM ASTMSamples WHERE KISNR LIKE 'NA%' GROUP BY KISNR"));
    int sent = 0;
    for (const QVariantList& r : orders.rows()) {
        const QString kisnr = r.at(0).toString().trimmed();
        const bool wasSent = r.at(1).toInt() > 0;
        sent += wasSent ? 1 : 0;
        EXPECT_EQ(inFile.value(kisnr), wasSent ? 1 : 0) << kisnr.toStdString() << ": in the work file";
    }
    EXPECT_EQ(orders.RecordCount(), 2 * each);
    EXPECT_GT(sent, 0);
}

// Take-backs of ready units meeting assignments to the same request: the request counts stand as
// both workstations left them, never a value one of them read before the other wrote.
TEST_P(MeetingRaceTest, ATakeBackMeetingAnAssignmentKeepsTheRequestCounts)
{
    Site site(GetParam());
    const int each = rounds(10, 5);
    const QString patient = Site::requestPatient(1);
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("ready:C00000001:") + patient, each));
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("withdrawone:C00000001"), QStringLiteral("take:Y00000001:") + patient}, each);
    figures("takeback", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    expectJourneys(db, {});

    // Units of an alternative product (irradiated plasma for her plasma request): each one taken
    // back shrinks the request it was chosen for, never another product's.
    ASSERT_NO_FATAL_FAILURE(prepare(site, QStringLiteral("readyalt:C00000501:") + patient, each));
    const auto plasma = [&] {
        return db.scalar(QStringLiteral("SELECT Kanz FROM Patkr_a WHERE pnr = ? AND BART = 'FFP' AND aktiv = -1"), {patient})->toInt();
    };
    const int before = plasma();
    site.startTogether();
    const std::vector<QStringList> alt =
        race(site, {QStringLiteral("withdrawone:C00000501"), QStringLiteral("take:Y00000501:") + patient}, each);
    figures("takeback-alternative", alt);
    expectConsistent(db, QStringLiteral("after the alternatives' race"));
    if (alt.empty()) return;
    const qsizetype withdrawn = alt.front().filter(QRegularExpression(QStringLiteral("^withdrawn "))).size();
    EXPECT_GT(withdrawn, 0);
    EXPECT_EQ(plasma(), before - int(withdrawn));
}

// Two workstations loading the same hand-overs at once: one open antibody request per admission.
TEST_P(MeetingRaceTest, TwoHandOversOfOneAdmissionFileOneRequest)
{
    Site site(GetParam());
    const int each = rounds(8, 4);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("handover:H2400001"), QStringLiteral("handover:H2400001")}, each);
    figures("handover", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM ak_befun WHERE pnr = 'H2400001' AND aktiv = -1"))->toInt(), each);
}

// Releases meeting the demand screen's openings: every order numbered once with its positions,
// and the rebuild whole.
TEST_P(MeetingRaceTest, ReleasesMeetingDemandOpeningsNumberOnceAndRebuildWhole)
{
    Site site(GetParam());
    {
        db::Database db = site.open();
        seedRelease(db);
    }
    site.startTogether();
    const int each = rounds(6, 3);
    figures("releasedemand", race(site, {QStringLiteral("release"), QStringLiteral("demand")}, each));
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
}

// Two windows of one workstation requesting from the archive at once, again and again: each
// request draws an id of its own, so no answer or fetched document goes to the other's request.
TEST_P(MeetingRaceTest, TwoWindowsRequestingAtOnceDrawDistinctIds)
{
    Site site(GetParam());
    const int each = rounds(8, 5);
    site.startTogether();
    const std::vector<QStringList> acked = race(site, {QStringLiteral("requestid:WSR"), QStringLiteral("requestid:WSR")}, each);
    figures("requestid", acked);
    QStringList all;
    for (const QStringList& ws : acked) all << ws;
    EXPECT_EQ(all.size(), 2 * each);
    const QSet<QString> distinct(all.cbegin(), all.cend());
    EXPECT_EQ(distinct.size(), all.size()) << "an id was drawn twice: " << all.join(QLatin1Char(' ')).toStdString();
    db::Database db = site.open();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM LINDGAUBefundKommunikation"))->toInt(), 2 * each);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BefundId) FROM LINDGAUBefundKommunikation"))->toInt(), 2 * each);
    expectConsistent(db, QStringLiteral("after the race"));
}

// Two program instances of one workstation name handing transfusion reports of one admission to
// the archive at once: each report its own id, row and PDF, whatever second they meet in.
TEST_P(MeetingRaceTest, TwoInstancesHandingOverDocumentsAtOnceShareNoIdOrPdf)
{
    Site site(GetParam());
    QTemporaryDir copies;
    const int each = rounds(6, 4);
    site.startTogether();
    const QString write = QStringLiteral("docid:") + copies.path();
    const std::vector<QStringList> acked = race(site, {write, write}, each);
    figures("docid", acked);
    QStringList all;
    for (const QStringList& ws : acked) all << ws;
    EXPECT_EQ(all.size(), 2 * each);
    EXPECT_EQ(QSet<QString>(all.cbegin(), all.cend()).size(), all.size()) << all.join(QLatin1Char(' ')).toStdString();
    db::Database db = site.open();
    const db::Recordset rs = db.query(QStringLiteral("SELECT BEFUNDID, BEFUNDDATEI, ANM FROM LINDGAUKonserveVerab"));
    EXPECT_EQ(rs.RecordCount(), 2 * each);
    for (const QVariantList& row : rs.rows()) {
        QFile pdf(row.at(1).toString());
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << row.at(1).toString().toStdString();
        EXPECT_EQ(QString::fromUtf8(pdf.readAll()), row.at(2).toString().trimmed()) << "the PDF under a row's name is its own";
    }
    EXPECT_EQ(QDir(copies.path()).entryList(QDir::Files).size(), 2 * each) << "no PDF left under a name of its own";
    expectConsistent(db, QStringLiteral("after the race"));
}

// One workstation making units ready while another issues each the moment it is ready: the booking
// meets the assignment's completion writing the unit's movement, and the unit stands issued on one
// movement, never two.
TEST_P(MeetingRaceTest, AnIssueMeetingTheAssignmentsCompletionMarksOneMovement)
{
    Site site(GetParam());
    const int each = rounds(20, 30);
    site.startTogether();
    const std::vector<QStringList> acked =
        race(site, {QStringLiteral("ready:H00000001:") + Site::requestPatient(1), QStringLiteral("issuewhenready:H00000001")}, each);
    figures("issuewhenready", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    for (int i = 0; i < each; ++i) {
        const QString knr = QStringLiteral("H%1").arg(i + 1, 8, 10, QLatin1Char('0'));
        if (acked.at(1).contains(QStringLiteral("issued ") + knr)) {
            EXPECT_EQ(rows(db, QStringLiteral("konsbew"), QStringLiteral("knr = ? AND aktiv = -1"), {knr}), 1) << knr.toStdString();
        }
    }
}

// The patient window gives its patient a hospital number while a new admission on another
// workstation takes the same one: one row carries it, the other save is refused naming its patient.
TEST_P(MeetingRaceTest, APatientWindowAndANewAdmissionTakingOneHospitalNumberGiveItToOne)
{
    Site site(GetParam());
    site.startTogether();
    const int each = rounds(12, 4);
    const std::vector<QStringList> acked = race(site, {QStringLiteral("licsave:M"), QStringLiteral("licadmit:M")}, each);
    figures("licmeet", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (acked.size() != 2) return;
    for (int i = 0; i < each; ++i) {
        const QString lic = QStringLiteral("KRM_%1").arg(i);
        const bool saved = acked[0].contains(QStringLiteral("saved ") + lic);
        const QStringList admitted = acked[1].filter(QRegularExpression(QStringLiteral("^admitted \\S+ ") + lic + QLatin1Char('$')));
        EXPECT_NE(saved, !admitted.isEmpty()) << lic.toStdString() << ": " << (saved ? "both stood" : "both refused");
        const QString carrier = saved ? QStringLiteral("S000%1").arg(i, 4, 10, QLatin1Char('0')) : admitted.value(0).section(QLatin1Char(' '), 1, 1);
        // The carrier: a master row, or a new patient's queued admission whose master row the work
        // list writes later.
        EXPECT_EQ(tableRows(db, QStringLiteral("SELECT pnr FROM patstamm WHERE dvnr1 = '%1' AND aktiv = -1 UNION "
                                               "SELECT q.pnr FROM patein q WHERE q.LIC = '%1' AND q.aktiv = -1 AND NOT EXISTS "
                                               "(SELECT 1 FROM patstamm p WHERE p.pnr = q.pnr AND p.aktiv = -1)")
                                    .arg(lic)),
                  QStringList{carrier})
            << lic.toStdString();
    }
}

// A hospital takeover and a new admission carrying one hospital number at once, each a process:
// one carries it, the other is refused naming the carrier.
TEST_P(MeetingRaceTest, ATakeoverAndANewAdmissionOfOneNumberGiveOneCarrier)
{
    Site site(GetParam());
    site.startTogether();
    const int each = rounds(12, 4);
    const std::vector<QStringList> acked = race(site, {QStringLiteral("lictake:T"), QStringLiteral("licadmit:T")}, each);
    figures("lictake", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (acked.size() != 2) return;
    for (int i = 0; i < each; ++i) {
        const QString lic = QStringLiteral("KRT_%1").arg(i);
        const bool taken = acked[0].contains(QStringLiteral("taken ") + lic);
        const QStringList admitted = acked[1].filter(QRegularExpression(QStringLiteral("^admitted \\S+ ") + lic + QLatin1Char('$')));
        EXPECT_NE(taken, !admitted.isEmpty()) << lic.toStdString() << ": " << (taken ? "both stood" : "both refused");
        const QString carrier = taken ? QStringLiteral("T000%1").arg(i, 4, 10, QLatin1Char('0')) : admitted.value(0).section(QLatin1Char(' '), 1, 1);
        EXPECT_EQ(tableRows(db, QStringLiteral("SELECT pnr FROM patstamm WHERE TRIM(dvnr1) = '%1' AND aktiv = -1 UNION "
                                               "SELECT q.pnr FROM patein q WHERE q.LIC = '%1' AND q.aktiv = -1 AND NOT EXISTS "
                                               "(SELECT 1 FROM patstamm p WHERE p.pnr = q.pnr AND p.aktiv = -1)")
                                    .arg(lic)),
                  QStringList{carrier})
            << lic.toStdString();
    }
}

// The feed retires a hospital number's older case by its newer one while another workstation admits
// under the older case: a patient without number, or of another number, is refused whether it came
// before or after, the number's own patient is admitted either way.
TEST_P(MeetingRaceTest, ACaseTheFeedRetiresMeanwhileStaysItsHospitalPatients)
{
    Site site(GetParam());
    site.startTogether();
    const int each = rounds(12, 4);
    const std::vector<QStringList> acked = race(site, {QStringLiteral("casefeed:M"), QStringLiteral("caseadmit:M")}, each);
    figures("casefeed", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (acked.size() != 2) return;
    for (int i = 0; i < each; ++i) {
        const QString older = QStringLiteral("KFMA_%1").arg(i);
        EXPECT_TRUE(acked[1].contains(QStringLiteral("refused ") + older) && acked[1].contains(QStringLiteral("admitted ") + older))
            << older.toStdString();
        EXPECT_TRUE(acked[1].contains(QStringLiteral("refused %1 FC%2").arg(older).arg(i, 6, 10, QLatin1Char('0')))) << older.toStdString();
        EXPECT_EQ(tableRows(db, QStringLiteral("SELECT pnr FROM Patdat WHERE TRIM(kisnr) = '%1' AND aktiv = -1").arg(older)),
                  QStringList{QStringLiteral("FA%1").arg(i, 6, 10, QLatin1Char('0'))})
            << older.toStdString();
    }
}

// A numberless patient taken over by name and birth date while another workstation corrects her
// birth date on the patient window, each a process: her admission under the hospital's case never
// stands when the correction was saved after the takeover had read her and before the admission's
// unit began; then it is refused as changed after the takeover and nothing of it stands. (A
// correction saved before the takeover read her is what the takeover took.)
TEST_P(MeetingRaceTest, ANamesakeCorrectedBeforeTheCommitIsNotAdmittedUnderTheCase)
{
    Site site(GetParam());
    site.startTogether();
    const int each = rounds(12, 4);
    const std::vector<QStringList> acked = race(site, {QStringLiteral("nstake:M"), QStringLiteral("nsfix:M")}, each);
    figures("namesake", acked);
    db::Database db = site.open();
    expectConsistent(db, QStringLiteral("after the race"));
    if (acked.size() != 2) return;
    const auto at = [](const QStringList& said, const QString& what, const QString& pnr) {
        const QStringList hit = said.filter(QRegularExpression(QLatin1Char('^') + what + QLatin1Char(' ') + pnr + QStringLiteral(" \\d+$")));
        return hit.isEmpty() ? qint64(-1) : hit.first().section(QLatin1Char(' '), 2, 2).toLongLong();
    };
    for (int i = 0; i < each; ++i) {
        const QString pnr = QStringLiteral("NSM%1").arg(i, 4, 10, QLatin1Char('0'));
        const qint64 admitted = at(acked[0], QStringLiteral("admitted"), pnr), refused = at(acked[0], QStringLiteral("refused"), pnr);
        const qint64 corrected = at(acked[1], QStringLiteral("corrected"), pnr);
        const qint64 correcting = at(acked[1], QStringLiteral("correcting"), pnr), took = at(acked[0], QStringLiteral("took"), pnr);
        ASSERT_NE(admitted < 0, refused < 0) << pnr.toStdString();
        ASSERT_GE(corrected, 0) << pnr.toStdString();
        ASSERT_GE(took, 0) << pnr.toStdString();
        // Saved after the takeover and before the admission's unit began: the unit saw the correction.
        if (admitted >= 0 && correcting >= took) {
            EXPECT_GE(corrected, admitted) << pnr.toStdString() << ": admitted under the case after her birth date was corrected";
        }
        EXPECT_EQ(rows(db, QStringLiteral("Patdat"), QStringLiteral("pnr = ? AND kisnr = ? AND aktiv = -1"), {pnr, QStringLiteral("KNM_%1").arg(i)}),
                  admitted >= 0 ? 1 : 0)
            << pnr.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Meetings, MeetingRaceTest, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         [](const auto& info) { return std::string(info.param == DbEngine::SQLite ? "SQLite" : "Odbc"); });

}  // namespace
