// Saving a receipt: the units into the stock, the delivery record by workstation, settings and
// logger option, the logger file's bytes, the log of a missing file; and a unit's whole journey.
#include "units/LoggerFixture.h"
#include "units/UnitsFixture.h"

#include "core/AnsiFile.h"
#include "core/ErrDesk.h"
#include "core/MainMenu.h"
#include "core/Proc.h"
#include "units/frmKons_aus.h"
#include "units/mTempTale.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace hemora::test {
namespace {

struct ReceiptSave : UnitsTest {
    QTemporaryDir exports;
    LoggerSimulation logger;
    void SetUp() override
    {
        UnitsTest::SetUp();
        if (IsSkipped()) return;
        gTempTaleFilePath = exports.path() + QLatin1Char('/');
        QFile::remove(platform::ProgramFile(QStringLiteral("TT_err.LOG")));
    }
    void TearDown() override
    {
        gTempTaleFilePath.clear();
        UnitsTest::TearDown();
    }
    // One unit of EK, A +, taken in on the open screen.
    void takeUnit(const QString& knr)
    {
        pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
        pick<vlxRh>("vlxRh1", "+");
        type("Text2", "20.04.2026");
        type("Text3", knr);
        press("Command1");
    }
    void delivery(int option, const char* transport = "T-9")
    {
        w<QComboBox>("Combo2")->setCurrentIndex(0);
        type("Txt_LSNummer", "LS-1");
        w<QPlainTextEdit>("Txt_Anmerkung")->setPlainText(QStringLiteral("Bemerkung"));
        if (option >= 0) w<QRadioButton>(QStringLiteral("Opt_temperatur_%1").arg(option).toLatin1().constData())->setChecked(true);
        if (!w("Txt_TransportNummer")->isHidden()) type("Txt_TransportNummer", QString::fromLatin1(transport));
        press("Cmnd_weiter");
    }
    QStringList deliveryRow()
    {
        const auto rs = db().query(QStringLiteral("SELECT LIEFERSCHEIN_NR, TRANSPORT_NR, WANNEIN, INSTNR, TT_FILE, ANMERKUNG FROM LIEFER_EINGANG"));
        if (rs.RecordCount() != 1) return {QStringLiteral("rows: %1").arg(rs.RecordCount())};
        QStringList out;
        for (const QVariant& v : rs.rows().at(0)) out << vb::trim(v.toString());
        return out;
    }
};

TEST_P(ReceiptSave, DeliveryRecordByWorkstationSettingsAndLoggerOption)
{
    struct Case {
        const char* workstation;
        int temptale, mfd, option;
        bool unit;
        QStringList row;  // "" where not compared
    };
    const Case cases[] = {
        {"WS1", 0, 1, -1, true, {"LS-1", "0", "2026.03.3110:15:00", "100", "-", "Bemerkung"}},
        {"WS1", 0, 0, -1, true, {"rows: 0"}},
        {"TTPC", 1, 0, 0, true, {"LS-1", "0", "2026.03.3110:15:00", "100", "0", ""}},
        {"TTPC", 1, 0, 2, true, {"LS-1", "T-9", "2026.03.3110:15:00", "100", "", "Bemerkung"}},
        {"TTPC", 1, 1, 2, false, {"LS-1", "0", "2026.03.3110:15:00", "100", "-", "Bemerkung"}},  // nothing listed
        {"TTPC", 1, 0, 2, false, {"rows: 0"}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM LIEFER_EINGANG"));
        gWorkstation = QString::fromLatin1(c.workstation);
        settings::setInteger(QStringLiteral("TEMPTALE"), static_cast<short>(c.temptale));
        settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), static_cast<short>(c.mfd));
        frmKonsEin& s = open();
        SCOPED_TRACE(testing::Message() << c.workstation << c.temptale << c.mfd << c.option << c.unit);
        if (!w("Frm_Lieferung")->isHidden()) {
            delivery(c.option);
        } else {
            w<QComboBox>("Combo2")->setCurrentIndex(0);
            w<QPlainTextEdit>("Txt_Anmerkung")->setPlainText(QStringLiteral("Bemerkung"));
            type("Txt_LSNummer", "LS-1");
        }
        if (c.unit) takeUnit(QStringLiteral("U%1%2").arg(c.option + 1).arg(c.mfd) + QStringLiteral("000001"));
        menus::say(QString());
        press("Command2");
        EXPECT_TRUE(s.isHidden());
        EXPECT_EQ(deliveryRow(), c.row);
        // The status line says what the receipt stored.
        EXPECT_EQ(menus::said(), c.unit ? QStringLiteral("Konserveneingang gespeichert: 1 Konserve, Lieferschein LS-1")
                                        : QStringLiteral("Konserveneingang gespeichert: 0 Konserven, Lieferschein LS-1"));
        EXPECT_EQ(count(QStringLiteral("LIEFER_TT_DATEN")), 0);
        screen_.reset();
    }
}

TEST_P(ReceiptSave, LoggerFileBytesAreStoredWithTheDelivery)
{
    gWorkstation = QStringLiteral("TTPC");
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    settings::setInteger(QStringLiteral("TT_VERSION"), 4);
    frmKonsEin& s = open();
    delivery(2);
    w<QCheckBox>("chkTT_Kontrolle_SOP")->setChecked(true);
    press("CommandButton2");
    const QString file = QDir(exports.path()).filePath(QStringLiteral("LS-1_20260331101500.TT4"));
    EXPECT_EQ(QDir::cleanPath(s.sTTDatei()), QDir::cleanPath(file));
    QByteArray bytes("\x00\x01\xff TT4 data\r\n", 14);
    writeTo(file, bytes);
    takeUnit(QStringLiteral("LOG000001"));
    press("Command2");
    const auto rs = db().query(QStringLiteral("SELECT transport_nr, wannein, tt_daten FROM LIEFER_TT_DATEN"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.rows().at(0).at(0).toString(), "T-9");
    EXPECT_EQ(rs.rows().at(0).at(1).toString(), "2026.03.3110:15:00");
    EXPECT_EQ(rs.rows().at(0).at(2).toByteArray(), bytes);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT TTKONTROLLE FROM blutban1")), QStringList{"-1"});
    EXPECT_EQ(deliveryRow().at(4), s.sTTDatei());
}

TEST_P(ReceiptSave, LastRecordingIsTheLatestDelivery)
{
    gWorkstation = QStringLiteral("TTPC");
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    for (bool earlierRows : {true, false}) {
        db().execute(QStringLiteral("DELETE FROM LIEFER_EINGANG"));
        if (earlierRows) {
            row("LIEFER_EINGANG", {"LIEFERSCHEIN_NR", "TRANSPORT_NR", "WANNEIN", "INSTNR", "TT_FILE", "AKTIV"},
                {"A", "T-NEW", "2026.03.3108:00:00", "200", "new.tt4", -1});
            row("LIEFER_EINGANG", {"LIEFERSCHEIN_NR", "TRANSPORT_NR", "WANNEIN", "INSTNR", "TT_FILE", "AKTIV"},
                {"B", QVariant(), "2026.03.3007:00:00", "300", "old.tt4", -1});
        }
        open();
        delivery(1);
        takeUnit(earlierRows ? QStringLiteral("LAST00001") : QStringLiteral("LAST00002"));
        press("Command2");
        const auto rs = db().query(QStringLiteral("SELECT TRANSPORT_NR, WANNEIN, INSTNR, TT_FILE FROM LIEFER_EINGANG WHERE LIEFERSCHEIN_NR = ?"),
                                   {QStringLiteral("LS-1")});
        ASSERT_EQ(rs.RecordCount(), 1);
        QStringList got;
        for (const QVariant& v : rs.rows().at(0)) got << vb::trim(v.toString());
        EXPECT_EQ(got, earlierRows ? (QStringList{"T-NEW", "2026.03.3108:00:00", "200", "new.tt4"})
                                   : (QStringList{"0", "2026.03.3110:15:00", "100", "0"}));
        // The units keep the time of their own receipt.
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT WANNEIN_LS FROM blutban1 WHERE KNR = ?"),
                           {earlierRows ? QStringLiteral("LAST00001") : QStringLiteral("LAST00002")}),
                  QStringList{"2026.03.3110:15:00"});
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join('|').toStdString();
        screen_.reset();
    }
}

TEST_P(ReceiptSave, MissingLoggerFileIsLoggedAndAPathOutOfTheFolderGivesNoFile)
{
    gWorkstation = QStringLiteral("TTPC");
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    settings::setInteger(QStringLiteral("TT_VERSION"), 3);
    frmKonsEin& s = open();
    delivery(2);
    press("CommandButton2");
    const QString path = s.sTTDatei();
    EXPECT_TRUE(path.endsWith(QStringLiteral("LS-1_20260331101500.TTD")));
    // The logger program wrote nothing and the empty file the run left was taken away.
    ASSERT_TRUE(QFile::remove(path));
    takeUnit(QStringLiteral("MISS00001"));
    press("Command2");
    EXPECT_EQ(count(QStringLiteral("blutban1")), 1);
    EXPECT_EQ(count(QStringLiteral("LIEFER_TT_DATEN")), 0);
    QFile log(platform::ProgramFile(QStringLiteral("TT_err.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), toAnsi(QStringLiteral("2026.03.31  10:15:00 12 0\r\n\tERROR 53 in SUB Command2_click -- Der TT-Filepath ist: ") +
                                    path + QStringLiteral("\r\n\r\n")));

    EXPECT_EQ(mTempTale::TempTaleExportFile(QStringLiteral("c:\\tt\\"), QStringLiteral("..\\x"), QDateTime(), 4), "");
    EXPECT_EQ(mTempTale::TempTaleExportFile(QStringLiteral("c:\\tt\\"), QStringLiteral("a/b"), QDateTime(), 4), "");
    EXPECT_EQ(mTempTale::TempTaleExportFile(QStringLiteral("c:\\tt\\"), QStringLiteral("c:x"), QDateTime(), 4), "");
    open();
    delivery(2);
    type("Txt_LSNummer", "..\\..\\LS");
    press("CommandButton2");
    EXPECT_EQ(screen_->sTTDatei(), "");
    EXPECT_EQ(screen_->deliveryNoteNumber(), "..\\..\\LS");
}

TEST_P(ReceiptSave, RemarkWithTabAndLineBreakIsStoredUnchanged)
{
    settings::setInteger(QStringLiteral("KONSANM4KONSEIN"), 1);
    open();
    choose("EK");
    w<QPlainTextEdit>("txtKonsAnm")->setPlainText(QStringLiteral("eins\tzwei\ndrei"));
    takeUnit(QStringLiteral("ANM000001"));
    ASSERT_EQ(grid().rowCount(), 1);
    EXPECT_EQ(grid().cell(0, QStringLiteral("KONSANM")), "eins\tzwei\ndrei");
    EXPECT_EQ(grid().cell(0, QStringLiteral("Suchlänge")), "10");
    press("Command2");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT anmerkung FROM kons_anmerkung")), QStringList{"eins\tzwei\ndrei"});
}

TEST_P(ReceiptSave, AUnitsJourneyFromReceiptToAFreeStockUnit)
{
    gWorkstation = QStringLiteral("TTPC");
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    settings::setInteger(QStringLiteral("TT_VERSION"), 5);
    settings::setInteger(QStringLiteral("KONS_AUTOM_BESTANDSKONTROLLE"), 1);
    product("OKT1", "Plasma OKT", 365, 3, "OKT", 0, 0);
    product("EB", "Eigenblut", 35, 4, "EBT", -1, 0);
    product("FFP", "Plasma", 700, 5, "", 0, -1);
    // An open request of two A + units, and one for a group nobody delivers.
    row("patstamm", {"pnr", "name", "vorname", "gebdat", "geschlecht", "aktiv"}, {"11111111", "Kranz", "Anna", "01.01.1950", "W", -1});
    row("Patkr_a", {"pnr", "Aufnahme", "bart", "K_rest", "bgrMuster", "Kellog", "aktiv"}, {"11111111", "1", "EK", 2, "A +", "", -1});
    row("Patkr_a", {"pnr", "Aufnahme", "bart", "K_rest", "bgrMuster", "Kellog", "aktiv"}, {"11111111", "1", "TK", 1, "B -", "", -1});

    frmKonsEin& s = open();
    delivery(2);
    press("CommandButton2");
    writeTo(s.sTTDatei(), QByteArray("logger"));
    takeUnit(QStringLiteral("EK0000001"));
    takeUnit(QStringLiteral("EK0000002"));
    choose("OKT1");
    type("Text2", "20.04.2026");
    type("Text3", "OKT000001");
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "AB");
    press("Command1");
    choose("EB");
    s.setAutologousPatient("22222222", "Eigen", "Erna", "0 +");
    // The bag's group is its label's: one contradicting her stored group is refused, naming both.
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
    pick<vlxRh>("vlxRh1", "+");
    type("Text2", "20.04.2026");
    type("Text3", "EIGEN0001");
    platform::script::clearShown();
    press("Command1");
    EXPECT_EQ(prompts(), QStringList{"Blutgruppe A + der Konserve widerspricht der gespeicherten 0 + des Patienten 22222222"});
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "0");
    pick<vlxRh>("vlxRh1", "+");
    type("Text2", "20.04.2026");
    type("Text3", "EIGEN0001");
    press("Command1");
    choose("FFP");
    pick<vlxBlutgruppe>("vlxBlutgruppe1", "A");
    pick<vlxRh>("vlxRh1", "+");
    type("Text2", "20.04.2026");
    type("Text3", "CHARGE");
    type("Text6", "2");
    press("Command1");
    ASSERT_EQ(grid().rowCount(), 6) << prompts().join('|').toStdString();
    press("Command2");

    const auto stock = db().query(QStringLiteral("SELECT KNR, bart, BGR, abldat, ABLDATUM, LIEFERSCHEIN_NR, WANNEIN_LS, Pnr, stat, INTB1OLD "
                                                 "FROM blutban1 ORDER BY KNR"));
    ASSERT_EQ(stock.RecordCount(), 6);
    QStringList got;
    for (const auto& r : stock.rows())
        got << QStringList{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString(), r.at(5).toString(),
                           r.at(6).toString(), vb::trim(r.at(7).toString())}
                   .join('|');
    EXPECT_EQ(got, (QStringList{"CHARGE-001|FFP|A +|2026.04.20|LS-1|2026.03.3110:15:00|",
                                "CHARGE-002|FFP|A +|2026.04.20|LS-1|2026.03.3110:15:00|",
                                "EIGEN0001|EB|0 +|2026.04.20|LS-1|2026.03.3110:15:00|22222222",
                                "EK0000001|EK|A +|2026.04.20|LS-1|2026.03.3110:15:00|",
                                "EK0000002|EK|A +|2026.04.20|LS-1|2026.03.3110:15:00|",
                                "OKT000001|OKT1|AB|2026.04.20|LS-1|2026.03.3110:15:00|"}))
        << got.join('\n').toStdString();
    for (const auto& r : stock.rows()) EXPECT_FALSE(r.at(9).toString().isEmpty());
    EXPECT_EQ(deliveryRow().mid(0, 2), (QStringList{"LS-1", "T-9"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT tt_daten FROM LIEFER_TT_DATEN")), QStringList{"logger"});
    // The stock check ran: the A + request is covered, the B - one raised its alarm.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT konsbgr FROM kalarm")), QStringList{"B -"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM blutban1 WHERE bart = 'EK'")), (QStringList{"", ""}));
    auto* check = dynamic_cast<frmKons_aus*>(screens::instance(QStringLiteral("frmKons_aus")));
    ASSERT_NE(check, nullptr);
    check->Timer1_Timer();
}

TEST_P(ReceiptSave, AFailedDeliveryRecordLeavesNoUnitInStockAndKeepsTheList)
{
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    frmKonsEin& s = open();
    delivery(-1);
    takeUnit(QStringLiteral("FAIL00001"));
    takeUnit(QStringLiteral("FAIL00002"));
    // The user goes on after the failed insert: the units must not stand without their delivery.
    hemora::Proc::failStepForTest(QStringLiteral("write_to_liefer_eingang"), 4);
    ErrDesk::instance().scriptChoices({1, 2});
    press("Command2");
    EXPECT_EQ(count(QStringLiteral("blutban1")), 0);
    EXPECT_EQ(count(QStringLiteral("LIEFER_EINGANG")), 0);
    EXPECT_FALSE(s.isHidden());
    EXPECT_EQ(grid().rowCount(), 2);
    EXPECT_TRUE(w("Command2")->isEnabled());
    // Saved again, it stores the whole receipt.
    press("Command2");
    EXPECT_EQ(count(QStringLiteral("blutban1")), 2);
    EXPECT_EQ(count(QStringLiteral("LIEFER_EINGANG")), 1);
    EXPECT_TRUE(s.isHidden());
}

// A bag in stock under a padded number is the same bag: at entry and at the save it is "Bereits
// vorhanden", and the rest of the receipt is stored.
TEST_P(ReceiptSave, ABagInStockUnderAPaddedNumberIsAlreadyThereAndTheRestIsStored)
{
    open();
    delivery(-1);
    takeUnit(QStringLiteral("F300001"));
    // Meanwhile another workstation stored the bag under its number with a trailing blank.
    stockUnit(QStringLiteral("F300001 "), QStringLiteral("EK"));
    takeUnit(QStringLiteral("F300002"));
    ASSERT_EQ(grid().rowCount(), 2) << prompts().join('|').toStdString();
    const QString already = QStringLiteral("Konserve\nBlutart = EK\nKonservennummer: F300001\nBereits vorhanden");
    platform::script::clearShown();
    press("Command2");
    EXPECT_TRUE(prompts().contains(already)) << prompts().join('|').toStdString();
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR FROM blutban1 WHERE aktiv = -1 ORDER BY KNR")), (QStringList{"F300001 ", "F300002"}));
    // Typed again, spelt as it may be, the bag is refused at entry.
    open();
    delivery(-1);
    for (const char* typed : {"F300001", "f300001", "F30 0001"}) {
        SCOPED_TRACE(typed);
        platform::script::clearShown();
        takeUnit(QString::fromLatin1(typed));
        EXPECT_EQ(prompts(), QStringList{already});
        EXPECT_EQ(grid().rowCount(), 0);
    }
}

HEMORA_DB_TEST_SUITE(ReceiptSave);

}  // namespace
}  // namespace hemora::test
