// Three prepared units of one admission through the issue screen and the transfusion recording
// into the history: administered, destroyed on the ward, whereabouts unknown; every table checked
// at each step.
#include "TransfusionFixture.h"
#include "units/FrmEditKonsStatus.h"
#include "units/IssueTables.h"
#include "units/frmKonsAusgabe.h"

#include <QTimer>

namespace hemora::test {
namespace {

// Walks blood units through the screens a ward uses and compares the database after each step.
// Units start as rows written straight into the tables, the issue form turns them into issued
// units, and the recording screen then books an outcome for each. Closing that screen archives
// them, and the second test goes on to bring one back through the status correction. The order
// matters: rows must exist before the issue form loads, and units must be issued before recording
// opens. The database is the only state carried from one screen to the next.
class TransfusionJourney : public TransfusionTest {
protected:
    // The base call stays first so the fixture's own tables are in the same catalog as the ones
    // the issue screen needs.
    void addTables(schema::Catalog& c) override
    {
        TransfusionTest::addTables(c);
        schema::addIssueTables(c);
    }
    // Writes one unit as ready for issue. The four rows must agree on unit number, patient P1 and
    // admission 1. Keys are built by prefix: for J1, blutban1 gets EKJ1 and the other three tables
    // get P11J1, so calling it twice with one number would repeat the keys.
    void prepared(const QString& knr)
    {
        row("blutban1", {"INTB1OLD", "KNR", "bart", "BGR", "abldat", "ABLDATUM", "stat", "Pnr", "AUFNAHME", "LIEFERSCHEIN_NR", "AKTIV", "druck"},
            {QStringLiteral("EK") + knr, knr, QStringLiteral("EK"), QStringLiteral("A +"), QStringLiteral("2026.04.20"),
             QStringLiteral("20.04.2026"), QStringLiteral("BER"), QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("LS1"), -1, 0});
        row("konszu", {"INTKZU", "pnr", "Aufnahme", "bart", "bgr", "konsbgr", "knr", "stat", "name", "vorname", "abldat", "geschlecht",
                       "gebdat", "aktiv"},
            {QStringLiteral("P11") + knr, QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("EK"), QStringLiteral("A +"),
             QStringLiteral("A +"), knr, QStringLiteral("BER"), QStringLiteral("Muster"), QStringLiteral("Max"), QStringLiteral("2026.04.20"),
             QStringLiteral("M"), QStringLiteral("1960.02.03"), -1});
        // ausdatum is left unset until the unit is issued, which is why tables() wraps it in
        // COALESCE: a NULL would blank the whole concatenated row.
        row("konsbew", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "was", "aladatum", "aladat", "aktiv"},
            {QStringLiteral("P11") + knr, QStringLiteral("P1"), QStringLiteral("1"), knr, QStringLiteral("EK"), QStringLiteral("KT"),
             QStringLiteral("10.04.2026"), QStringLiteral("2026.04.10"), -1});
        // Here Anadatum takes the year-first text and Anadat the day-first one, the reverse of
        // aladatum and aladat in konsbew. wannein is date and time joined without a space.
        row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Anadat", "wannein", "aktiv"},
            {QStringLiteral("P11") + knr, QStringLiteral("P1"), QStringLiteral("1"), knr, QStringLiteral("EK"), QStringLiteral("JA"),
             QStringLiteral("2026.03.30"), QStringLiteral("30.03.2026"), QStringLiteral("2026.03.3009:00:00"), -1});
    }
    // Renders each group of tables as one labelled string, rows joined by semicolons, so a failed
    // comparison names the table. An empty table still yields its label. Only konsbew is filtered
    // to active rows; inactive rows in the others would show up.
    QStringList tables()
    {
        const auto all = [&](const char* sql) { return dbColumn(QString::fromLatin1(sql)).join(QLatin1Char(';')); };
        return {
            QStringLiteral("blutban1: ") + all("SELECT knr || '/' || stat FROM blutban1 ORDER BY knr"),
            QStringLiteral("ban1old: ") + all("SELECT knr || '/' || stat FROM ban1old ORDER BY knr"),
            QStringLiteral("konsbew: ") + all("SELECT knr || '/' || COALESCE(ausdatum, '') || '/' || aladat FROM konsbew WHERE aktiv = -1 ORDER BY knr"),
            QStringLiteral("verabr_k: ") + all("SELECT knr || '/' || st_verni FROM verabr_k ORDER BY knr"),
            QStringLiteral("stats: ") + all("SELECT 'VERAB/' || bart || '/' || anzahl FROM VERAB UNION ALL SELECT 'VERNI/' || bart || '/' || anzahl FROM VERNI"),
            QStringLiteral("patend: ") + all("SELECT indikation || '/' || akut || '/' || wannein FROM patend ORDER BY indikation"),
        };
    }
    // Needs the recording screen already open and leaves it open, so several units can be booked
    // in a row. An empty option ticks no box, which books the unit as administered (VER); the
    // pointer itself must not be null.
    void record(const QString& knr, const char* option)
    {
        pick(knr);
        if (*option) v<QCheckBox>(option)->click();
        click("Command1");
    }
};

TEST_P(TransfusionJourney, IssuedRecordedAndMovedToTheHistory)
{
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    settings::setInteger(QStringLiteral("GET_FROM_DUKO"), 1);
    settings::setInteger(QStringLiteral("KONS_STATUS_UBK"), 1);
    for (const char* knr : {"J1", "J2", "J3"}) prepared(QString::fromLatin1(knr));

    // The issue screen issues all three to the admission's ward.
    gIssueByBarcode = 0;
    gIssueEntryMode = QStringLiteral("LISTE");
    auto issue = std::make_unique<frmKonsAusgabe>();
    issue->show();
    issue->Form_Load();
    // Called directly, so the list is filled without waiting for the event loop to fire the timer.
    issue->Timer1_Timer();
    DataGrid& list = *issue->SSDBGrid1();
    ASSERT_EQ(list.rowCount(), 3);
    // The Control modifier adds each row to the selection; plain clicks would leave only the last
    // one selected.
    for (int r = 0; r < 3; ++r) userClickRow(list, r, Qt::ControlModifier);
    issue->findChild<QPushButton*>(QStringLiteral("schliessen"))->click();
    issue->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Schwester Eva"));
    issue->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(issue->Form_Unload());
    issue.reset();
    // Issuing changes BER to AUS and fills ausdatum, while aladat still holds the prepared
    // 2026.04.10.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1/AUS;J2/AUS;J3/AUS", "ban1old: ",
                                     "konsbew: J1/31.03.2026/2026.04.10;J2/31.03.2026/2026.04.10;J3/31.03.2026/2026.04.10",
                                     "verabr_k: ", "stats: ", "patend: "}));

    // Recorded: administered, then destroyed on the ward, then whereabouts unknown.
    openRecording();
    EXPECT_EQ(listedUnits(), (QStringList{"J1", "J2", "J3"}));
    record(QStringLiteral("J1"), "");
    // Booking J1 alone moves aladat from 2026.04.10 to 2026.04.02 on all three units, since they
    // share the admission.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1/VER;J2/AUS;J3/AUS", "ban1old: ",
                                     "konsbew: J1/31.03.2026/2026.04.02;J2/31.03.2026/2026.04.02;J3/31.03.2026/2026.04.02",
                                     "verabr_k: J1/0", "stats: VERAB/EK/1", "patend: 2001-LS1/1/2026.03.3116:00"}));
    record(QStringLiteral("J2"), "Check2");
    // The destroyed unit gets st_verni -1 and is counted in VERNI; VERAB stays at 1.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1/VER;J2/VRN;J3/AUS", "ban1old: ",
                                     "konsbew: J1/31.03.2026/2026.04.02;J2/31.03.2026/2026.04.02;J3/31.03.2026/2026.04.02",
                                     "verabr_k: J1/0;J2/-1", "stats: VERAB/EK/1;VERNI/EK/1",
                                     "patend: 2001-LS1/1/2026.03.3116:00;4001-LS1/1/2026.03.3109:00"}));
    record(QStringLiteral("J3"), "Check4");
    EXPECT_EQ(listedUnits(), QStringList{});
    // J3 ends as UBK but is counted with the administered ones: VERAB goes from 1 to 2, st_verni
    // is 0 and patend gains no row.
    EXPECT_EQ(tables(), (QStringList{"blutban1: J1/VER;J2/VRN;J3/UBK", "ban1old: ",
                                     "konsbew: J1/31.03.2026/2026.04.02;J2/31.03.2026/2026.04.02;J3/31.03.2026/2026.04.02",
                                     "verabr_k: J1/0;J2/-1;J3/0", "stats: VERAB/EK/2;VERNI/EK/1",
                                     "patend: 2001-LS1/1/2026.03.3116:00;4001-LS1/1/2026.03.3109:00"}));

    // Closing moves the finished units into the history.
    screen_->close();
    // Only the first two strings change: the rows leave blutban1 and appear in ban1old with their
    // states kept.
    EXPECT_EQ(tables(), (QStringList{"blutban1: ", "ban1old: J1/VER;J2/VRN;J3/UBK",
                                     "konsbew: J1/31.03.2026/2026.04.02;J2/31.03.2026/2026.04.02;J3/31.03.2026/2026.04.02",
                                     "verabr_k: J1/0;J2/-1;J3/0", "stats: VERAB/EK/2;VERNI/EK/1",
                                     "patend: 2001-LS1/1/2026.03.3116:00;4001-LS1/1/2026.03.3109:00"}));
}

TEST_P(TransfusionJourney, AnAdministeredUnitIsPutBackToIssuedThroughTheStatusCorrection)
{
    settings::setInteger(QStringLiteral("DAYLY_CHECK"), 0);
    settings::setInteger(QStringLiteral("GET_FROM_DUKO"), 1);
    prepared(QStringLiteral("JOUR01"));
    gIssueByBarcode = 0;
    gIssueEntryMode = QStringLiteral("LISTE");
    auto issue = std::make_unique<frmKonsAusgabe>();
    issue->show();
    issue->Form_Load();
    issue->Timer1_Timer();
    userClickRow(*issue->SSDBGrid1(), 0);
    issue->findChild<QPushButton*>(QStringLiteral("schliessen"))->click();
    issue->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("Schwester Eva"));
    issue->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    EXPECT_TRUE(issue->Form_Unload());
    issue.reset();
    openRecording();
    record(QStringLiteral("JOUR01"), "");
    screen_->close();
    // One query serves both tables through %1. stat is left out because the correction is meant to
    // change it; everything else listed must survive the round trip.
    const QString columns = QStringLiteral("SELECT INTB1OLD || '|' || KNR || '|' || Pnr || '|' || AUFNAHME || '|' || BGR || '|' || abldat || '|' || "
                                           "LIEFERSCHEIN_NR || '|' || COALESCE(WANNEIN, '') || '|' || druck FROM %1 WHERE knr = 'JOUR01' AND AKTIV = -1");
    const QStringList archived = dbColumn(columns.arg(QStringLiteral("ban1old")));
    // Without this stop, an empty result here would match an empty result from blutban1 later and
    // prove nothing.
    ASSERT_EQ(archived.size(), 1);

    // Traced and put back to issued with an issue date.
    auto status = std::make_unique<FrmEditKonsStatus>();
    status->show();
    status->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("JOUR01"));
    status->findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    EXPECT_EQ(status->findChild<QLabel*>(QStringLiteral("lKonsStatus_1"))->text(), QStringLiteral("VER"));
    EXPECT_EQ(status->findChild<QLabel*>(QStringLiteral("lPatient_3"))->text(), QStringLiteral("Muster Max geb. 03.02.1960"));
    auto* state = status->findChild<QComboBox*>(QStringLiteral("cmbNewState"));
    state->setCurrentIndex(state->findText(QStringLiteral("AUS")));
    // Typed as bare digits; 01042026 is stored below as 01.04.2026 and 2026.04.01.
    QTest::keyClicks(status->findChild<QLineEdit*>(QStringLiteral("txtAusDat")), QStringLiteral("01042026"));
    // Drops earlier prompts so the comparison after the click sees only what the correction shows.
    platform::script::clearShown();
    status->findChild<QPushButton*>(QStringLiteral("pbEdit"))->click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Änderung erfolgreich durchgeführt")});
    status.reset();

    EXPECT_EQ(dbColumn(columns.arg(QStringLiteral("blutban1"))), archived);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE knr = 'JOUR01' AND AKTIV = -1")), QStringList{"AUS"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM ban1old WHERE AKTIV = -1")), QStringList{});
    // The administration record is kept, not deleted: its product becomes --- and aktiv 0.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || '/' || aktiv || '/' || st_verni FROM verabr_k")), QStringList{"---/0/0"});
    // The corrected date replaces the 31.03.2026 set at issue. Only the first seven characters of
    // vonwo are compared, exactly the length of AUSGABE.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT ausdatum || '/' || ausdat || '/' || SUBSTR(vonwo, 1, 7) FROM konsbew WHERE knr = 'JOUR01' AND aktiv = -1")),
              QStringList{"01.04.2026/2026.04.01/AUSGABE"});
}

HEMORA_DB_TEST_SUITE(TransfusionJourney);

}  // namespace
}  // namespace hemora::test
