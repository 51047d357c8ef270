// The unit history rebuild "KONSHIST" of the stock list: the rows of kons_gesamt_info from stock,
// crossmatches, issue list, stations, accounts and patients, the deletes of expired crossmatches and
// issued units, the button's captions and the report; and a unit's whole journey through the remark
// window, the stock list and the rebuild.
#include "StockFixture.h"
#include "data/Module5.h"
#include "support/AfterStatement.h"
#include "units/Frm_Konserven_Anmerkung.h"

#include <QPlainTextEdit>

namespace hemora::test {
namespace {

// The caption and state of the button at each statement the rebuild runs.
QPushButton* gWatchedButton = nullptr;
QStringList gCaptions;
void watchCaption(const db::Database& d, const QString& sql)
{
    if (auto before = fixtureStatementWatcher()) before(d, sql);
    if (!gWatchedButton) return;
    const QString now = gWatchedButton->text() + (gWatchedButton->isEnabled() ? QStringLiteral(" (an)") : QString());
    if (gCaptions.isEmpty() || gCaptions.last() != now) gCaptions << now;
}

class UnitHistory : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        if (IsSkipped()) return;
        settings::setInteger(QStringLiteral("LONG_DEPOTREPORT"), 1);
    }
    void TearDown() override
    {
        Module5::setRandomForTest({});
        gWatchedButton = nullptr;
        StockTest::TearDown();
    }
    // A crossmatch row; its time stamp orders a unit's rows.
    void crossmatch(const char* knr, const char* pnr, const char* auf, const char* result, const QString& anadatum, const char* wannein)
    {
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Anadat", "Wannein", "aktiv"},
            {QString::fromLatin1(knr) + QString::fromLatin1(wannein), QString::fromLatin1(pnr), QString::fromLatin1(auf),
             QString::fromLatin1(knr), QStringLiteral("EK"), QString::fromLatin1(result), anadatum,
             anadatum.mid(8, 2) + QLatin1Char('.') + anadatum.mid(5, 2) + QLatin1Char('.') + anadatum.left(4),
             QString::fromLatin1(wannein), -1});
    }
    // A row of the issue list.
    void issueList(const char* knr, const char* pnr, const char* auf, const char* bgr, const QVariant& opdatum)
    {
        row("blutaust", {"Intb1old", "Pnr", "Aufnahme", "KNR", "Bart", "Bgr", "opdatum"},
            {QString::fromLatin1(knr) + QString::fromLatin1(pnr), QString::fromLatin1(pnr), QString::fromLatin1(auf),
             QString::fromLatin1(knr), QStringLiteral("EK "), QString::fromLatin1(bgr), opdatum});
    }
    void station(const char* pnr, const char* auf, const char* stat)
    {
        row("Pat_stat", {"pnr", "Aufnahme", "stat", "aktiv"}, {QString::fromLatin1(pnr), QString::fromLatin1(auf), QString::fromLatin1(stat), -1});
    }
    void account(const char* stat, const char* konto, const char* abt, const QVariant& ext, int aktiv = -1)
    {
        row("konten", {"stat", "konto", "AbtName", "ext_kurz", "aktiv"},
            {QString::fromLatin1(stat), QString::fromLatin1(konto), QString::fromUtf8(abt), ext, aktiv});
    }
    void patient(const char* pnr, const char* name, const char* vorname, const char* bgr)
    {
        row("patstamm", {"pnr", "Name", "Vorname", "Bgr", "Geschlecht", "Gdat", "dvnr1", "svnr", "aktiv"},
            {QString::fromLatin1(pnr), QString::fromUtf8(name), QString::fromUtf8(vorname), QString::fromLatin1(bgr), QStringLiteral("W"),
             QStringLiteral("01.02.1960"), QStringLiteral("D-") + QString::fromLatin1(pnr), QStringLiteral("1234010260"), -1});
    }
    void rebuild()
    {
        if (!list_) openList();
        listPress("Command4");
    }
    // Each row of the table: unit, patient, admission, status, blood group, crossmatch result and
    // date, operation date, station, department, account and surname.
    QStringList table()
    {
        QStringList out;
        const db::Recordset rs = db().query(QStringLiteral(
            "SELECT knr, pnr, aufnahme, stat, bgr, kr_anal_kr_ok, kr_anal_anadatum, blutaust_opdatum, station, abtname, konto, name "
            "FROM kons_gesamt_info"));
        for (const auto& r : rs.rows()) {
            // The columns no pass reached stay NULL; the report shows them empty either way.
            QStringList cells;
            for (const QVariant& v : r) cells << (v.isNull() ? QString() : v.toString());
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }
    QString cells(const char* columns, const char* knr, const char* pnr)
    {
        const db::Recordset rs = db().query(QStringLiteral("SELECT ") + QString::fromLatin1(columns) +
                                                QStringLiteral(" FROM kons_gesamt_info WHERE knr = ? AND pnr = ?"),
                                            {QString::fromLatin1(knr), QString::fromLatin1(pnr)});
        if (rs.isEOF()) return QStringLiteral("<none>");
        QStringList out;
        for (const QVariant& v : rs.rows().front()) out << (v.isNull() ? QStringLiteral("<NULL>") : v.toString());
        return out.join(QLatin1Char('|'));
    }
};

TEST_P(UnitHistory, RebuildFillsCompletesAndThinsTheTable)
{
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    // What an earlier rebuild left goes.
    row("kons_gesamt_info", {"int_gesamtinfo", "knr", "bart"}, {QStringLiteral("ALT"), QStringLiteral("X1"), QStringLiteral("EK")});

    // A free unit, on the issue list for an external and an in-house patient.
    unit("F1", "EK");
    issueList("F1", "P3", "1", " B + ", QStringLiteral("04.04.2026"));
    station("P3", "1", "AMB");
    station("P3", "2", "EXT1");  // the highest admission's station belongs to an external house
    account("EXT1", "9000", "Haus X", QStringLiteral("KHX"));
    issueList("F1", "P4", "1", "A +", QVariant());
    station("P4", "1", "CHIR");
    // A free unit on the issue list without admission: the movement's, and no external check.
    unit("F2", "EK");
    issueList("F2", "P5", "", "0 -", QVariant());
    row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aktiv", "Wannein"},
        {QStringLiteral("M5"), QStringLiteral("P5"), QStringLiteral("7"), QStringLiteral("F2"), QStringLiteral("TK"), -1, QStringLiteral("2026.03.3008:00:00")});
    station("P5", "7", "EXT1");
    // A unit held for P1 with two crossmatches, its own issue-list row, and one for P2.
    unit("H1", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    db().execute(QStringLiteral("UPDATE blutban1 SET rh = 'CcDee', KELL = 'K-' WHERE KNR = 'H1'"));
    crossmatch("H1", "P1", "1", "NEIN", QStringLiteral("2026.03.30"), "2026.03.3008:00:00");
    crossmatch("H1", "P1", "1", "JA", QStringLiteral("2026.03.31"), "2026.03.3009:00:00");
    crossmatch("H1", "P2", "1", "OB", QStringLiteral("2026.03.29"), "2026.03.2907:00:00");
    issueList("H1", "P1", "1", "A +", QStringLiteral("02.04.2026"));
    issueList("H1", "P2", "1", "A +", QStringLiteral("03.04.2026"));
    station("P2", "1", "INT");  // no account row
    patient("P2", "Zweit", "Eva", "0 +");
    account("CHIR", "4711", "Chirurgie", QVariant(), 0);  // an inactive account row serves as well
    // Patient "12" admission "3" is not patient "1" admission "23".
    unit("M1", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "12", "3");
    crossmatch("M1", "1", "23", "JA", QStringLiteral("2026.03.31"), "2026.03.3010:00:00");
    // A unit gone from the stock, still on the issue list.
    issueList("G1", "P6", "1", "0 -", QStringLiteral("05.04.2026"));
    // The crossmatch alarm period: today 31.03.2026, four days, cut-off 2026.03.27.
    unit("C1", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P7", "1");
    crossmatch("C1", "P7", "1", "JA", QStringLiteral("2026.03.26"), "2026.03.2610:00:00");
    unit("C2", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P7", "2");
    crossmatch("C2", "P7", "2", "JA", QStringLiteral("2026.03.27"), "2026.03.2710:00:00");
    // An issued unit, a reserved one without crossmatch, and a deleted stock row.
    unit("A1", "EK", QStringLiteral("AUS"), "A +", "2026.04.20", "P8", "1");
    unit("U1", "EK", QStringLiteral("RES"), "A +", "2026.04.20", "P9", "1");
    unit("D1", "EK", QString(""), "A +", "2026.04.20", {}, {}, QStringLiteral("100"), 0);

    rebuild();
    EXPECT_EQ(table(), (QStringList{
                           "C2|P7|2|BER|A +|JA|2026.03.27|||||",
                           "F1|P3|1|BEE|B +|JA||04.04.2026|AMB|||",
                           "F1|P4|1|BER|A +|JA|||CHIR|Chirurgie|4711|",
                           "F1||||A +|||||||",
                           "F2|P5|7|BER|0 -|JA|||EXT1|Haus X|9000|",
                           "F2||||A +|||||||",
                           "G1|P6|1|BER|0 -|JA||05.04.2026||||",
                           "H1|P1|1|BER|A +|JA|2026.03.31|02.04.2026|CHIR|Chirurgie|4711|Muster",
                           "H1|P2|1|BER|A +|OB|2026.03.29|03.04.2026|INT|||Zweit",
                           "M1|12|3|BER|A +|||||||",
                           "U1|P9|1|RES|A +|||||||",
                       }));
    // The unit's data come from the stock, also for a further patient's row; a unit gone has none.
    EXPECT_EQ(cells("rh, kell, abldat, abldatum, kr_anal_anadat", "H1", "P2"), QStringLiteral("CcDee|K-|2026.04.20|20.04.2026|29.03.2026"));
    EXPECT_EQ(cells("rh, kell, abldat, abldatum, kr_anal_pnr, kr_anal_aufnahme", "G1", "P6"), QStringLiteral("|||||"));
    EXPECT_EQ(cells("name, vorname, patbgr, geschlecht, gebdat, dvnr1, svnr", "H1", "P2"),
              QStringLiteral("Zweit|Eva|0 +|W|01.02.1960|D-P2|1234010260"));
    EXPECT_EQ(cells("bart", "F2", "P5"), QStringLiteral("EK"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM kons_gesamt_info WHERE bart <> 'EK'")), QStringLiteral("0"));

    // The report, with no message of the rebuild's own.
    EXPECT_TRUE(prompts().isEmpty());
    ASSERT_EQ(printers_->jobs().size(), 1);
    EXPECT_EQ(printers_->jobs().at(0).document, QStringLiteral("konservenbericht.rpt"));
    const QString printed = printedText(0);
    EXPECT_TRUE(printed.contains(QStringLiteral("P2 Zweit Eva 0 +"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Tage: 0"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("A1"))) << printed.toStdString();

    // A rebuild replaces what the last one left.
    rebuild();
    EXPECT_EQ(table().size(), 11);
}

TEST_P(UnitHistory, AnEmptyStockGivesAnEmptyTableAndTheReportAllTheSame)
{
    row("kons_gesamt_info", {"int_gesamtinfo", "knr", "bart"}, {QStringLiteral("ALT"), QStringLiteral("X1"), QStringLiteral("EK")});
    rebuild();
    EXPECT_TRUE(table().isEmpty());
    EXPECT_EQ(printers_->jobs().size(), 1);
    EXPECT_TRUE(lw("Command4")->isEnabled());
    EXPECT_EQ(lw<QPushButton>("Command4")->text(), QStringLiteral("KONSHIST"));
}

TEST_P(UnitHistory, TheButtonNamesEachStepWhileDisabled)
{
    unit("H1", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    issueList("H1", "P2", "1", "A +", QVariant());
    openList();
    gCaptions.clear();
    gWatchedButton = lw<QPushButton>("Command4");
    {
        const db::StatementWatcher before = fixtureStatementWatcher();
        db::setStatementWatcher(&watchCaption);
        listPress("Command4");
        db::setStatementWatcher(before);
    }
    EXPECT_EQ(gCaptions, (QStringList{"Tabelle löschen", "Blutbank füllen", "Kreuztest füllen", "Bereit füllen", "Kreuztest-2 füllen",
                                      "Pat_stat füllen", "Konten füllen", "Patstamm füllen", "KONSHIST"}));
    EXPECT_TRUE(gWatchedButton->isEnabled());

    // Leaving the click after an error of its own: the button stays disabled, nothing printed.
    const int before = printers_->jobs().size();
    Proc::failStepForTest(QStringLiteral("Command4_Click"), 11);
    ErrDesk::instance().scriptChoices({2});
    listPress("Command4");
    EXPECT_FALSE(gWatchedButton->isEnabled());
    EXPECT_EQ(printers_->jobs().size(), before);
}

// A pass that failed undoes the whole rebuild whatever the user answered, and nothing is printed:
// no expired crossmatch is shown as "JA" from a half-thinned table.
TEST_P(UnitHistory, AFailedPassLeavesTheLastHistoryAndPrintsNothing)
{
    row("kons_gesamt_info", {"int_gesamtinfo", "knr", "bart"}, {QStringLiteral("ALT"), QStringLiteral("X1"), QStringLiteral("EK")});
    unit("C1", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P7", "1");
    crossmatch("C1", "P7", "1", "JA", QStringLiteral("2026.03.20"), "2026.03.2010:00:00");
    Proc::failStepForTest(QStringLiteral("fill_konten"), 5);
    // One window, after the rebuild's unit is undone.
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    rebuild();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_EQ(table(), QStringList{"X1|||||||||||"});
    EXPECT_TRUE(printers_->jobs().isEmpty());
    EXPECT_TRUE(lw("Command4")->isEnabled());
    // The next rebuild that completes replaces it and prints.
    rebuild();
    EXPECT_EQ(cells("knr", "C1", "P7"), QStringLiteral("<none>"));
    EXPECT_EQ(printers_->jobs().size(), 1);
}

TEST_P(UnitHistory, RowsOfOneUnitWrittenInTheSameSecondKeepTheirOwnPatient)
{
    // The clock stands still and the random source gives one number: every row of the unit would
    // get the same key, and the key is what the stations and master data are written by.
    Module5::setRandomForTest([] { return 0.5; });
    unit("H1", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    issueList("H1", "P2", "1", "A +", QVariant());
    issueList("H1", "P3", "1", "A +", QVariant());
    station("P2", "1", "INT");
    station("P3", "1", "AMB");
    patient("P2", "Zweit", "Eva", "0 +");
    patient("P3", "Dritt", "Udo", "B -");
    rebuild();
    EXPECT_EQ(cells("station, name", "H1", "P1"), QStringLiteral("CHIR|Muster"));
    EXPECT_EQ(cells("station, name", "H1", "P2"), QStringLiteral("INT|Zweit"));
    EXPECT_EQ(cells("station, name", "H1", "P3"), QStringLiteral("AMB|Dritt"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(DISTINCT int_gesamtinfo) FROM kons_gesamt_info")), QStringLiteral("3"));
    EXPECT_EQ(one(QStringLiteral("SELECT MIN(int_gesamtinfo) FROM kons_gesamt_info")), QStringLiteral("EKH12026.03.3110:15:005000"));
}

TEST_P(UnitHistory, AUnitsJourneyFromItsRemarkToTheHistoryReport)
{
    patient("P2", "Zweit", "Eva", "0 +");
    station("P2", "1", "INT");
    account("INT", "5000", "Innere", QVariant());
    unit("J00001", "EK");

    // The remark: written, replaced, shown in the stock list, withdrawn.
    const auto remark = [&](const char* box, const QString& text, const char* button) {
        auto* w = new Frm_Konserven_Anmerkung;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
        w->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("J00001"));
        w->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentText(QStringLiteral("EK"));
        w->Command4_Click();
        if (box) w->findChild<QPlainTextEdit*>(QString::fromLatin1(box))->setPlainText(text);
        w->findChild<QPushButton*>(QString::fromLatin1(button))->click();
    };
    const auto shown = [&] {
        openList();
        selectUnit(QStringLiteral("J00001"));
        return listed(QStringLiteral("Anmerkung"));
    };
    remark("Text2", QStringLiteral("Erstes, Wort"), "Command3");
    EXPECT_EQ(shown(), QStringList{"Erstes, Wort"});
    remark("Text3", QStringLiteral("ersetzt"), "Command3");
    EXPECT_EQ(shown(), QStringList{"ersetzt"});
    remark(nullptr, QString(), "Command1");
    EXPECT_EQ(shown(), QStringList{""});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT aktiv FROM kons_anmerkung ORDER BY anmerkung")), (QStringList{"0", "0"}));

    // The stock around it, and the rebuild.
    unit("J00002", "EK", QStringLiteral("BER"), "A +", "2026.04.20", "P1", "1");
    crossmatch("J00002", "P1", "1", "JA", QStringLiteral("2026.03.30"), "2026.03.3010:00:00");
    unit("J00003", "EK", QStringLiteral("BER"), "0 -", "2026.04.22", "P1", "1");
    issueList("J00003", "P2", "1", "0 -", QStringLiteral("01.04.2026"));
    crossmatch("J00003", "P2", "1", "JA", QStringLiteral("2026.03.30"), "2026.03.3011:00:00");
    issueList("J00004", "P2", "1", "B +", QVariant());
    unit("J00005", "EK", QStringLiteral("AUS"), "A +", "2026.04.20", "P1", "1");
    rebuild();
    EXPECT_EQ(table(), (QStringList{
                           "J00001||||A +|||||||",
                           "J00002|P1|1|BER|A +|JA|2026.03.30||CHIR|||Muster",
                           "J00003|P1|1|BER|0 -||||CHIR|||Muster",
                           "J00003|P2|1|BER|0 -|JA|2026.03.30|01.04.2026|INT|Innere|5000|Zweit",
                           "J00004|P2|1|BER|B +|JA|||INT|Innere|5000|Zweit",
                       }));
    ASSERT_FALSE(printers_->jobs().isEmpty());
    const QString printed = printedText(printers_->jobs().size() - 1);
    EXPECT_TRUE(printed.contains(QStringLiteral("J00003"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("P2 Zweit Eva 0 +"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("J00005"))) << printed.toStdString();
}

HEMORA_DB_TEST_SUITE(UnitHistory);

}  // namespace
}  // namespace hemora::test
