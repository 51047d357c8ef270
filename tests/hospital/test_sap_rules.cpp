// The follow-up booking rules: for each cell of the state tables of an external and an internal
// supplier, the booking written (read back as the clearing program reads it) or the message shown.
#include "SapFixture.h"
#include "support/ListedUnits.h"
#include "core/ErrDesk.h"
#include "core/HemoraError.h"
#include "core/Proc.h"

#include <QFile>

#include "hospital/sap/frmSAPMAT1.h"
#include "hospital/sap/frmSAPMATNR.h"
#include "hospital/sap/mod_SAPMAT_bookings.h"

#include "data/Module9.h"
#include "support/TestEnv.h"
#include "units/StockServices.h"
#include "units/mod_SAPMAT.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace hemora::test {
namespace {

using namespace mod_SAPMAT;

enum class Event { Receipt, Delete, Return, Destroy };

struct SapRules : SapTest {
    int key = 0;
    void SetUp() override
    {
        SapTest::SetUp();
        if (IsSkipped()) return;
        settings::setText(QStringLiteral("SAPMAT_SAPWERK4BLUTDEPOT"), QStringLiteral("7"));
        settings::setText(QStringLiteral("SAPMAT_SAPKOSTENSTELLE4BLUTDEPOT"), QStringLiteral("KST1"));
        settings::setText(QStringLiteral("SAPMAT_SQL_LOG_PFAD"), homeFolder() + QLatin1Char('/'));
        row("inst", {"INSTNR", "INSTNAME", "Aktiv", "extern"}, {QStringLiteral("I1"), QStringLiteral("Extern"), -1, -1});
        row("inst", {"INSTNR", "INSTNAME", "Aktiv", "extern"}, {QStringLiteral("I2"), QStringLiteral("Intern"), -1, 0});
        // An inactive external row does not make the institution external.
        row("inst", {"INSTNR", "INSTNAME", "Aktiv", "extern"}, {QStringLiteral("I2"), QStringLiteral("Intern"), 0, -1});
        row("blutart", {"blutart", "BEZEICHNUN", "BARTCODE", "BARTTYP", "aktiv"},
            {QStringLiteral("EK"), QStringLiteral("Erythrozyten"), QStringLiteral("BC1"), QStringLiteral("EKT"), -1});
        row("blutart", {"blutart", "BEZEICHNUN", "BARTCODE", "BARTTYP", "aktiv"},
            {QStringLiteral("EB"), QStringLiteral("Eigenblut"), QStringLiteral("BC2"), QStringLiteral("EBT1"), -1});
        row("blutban1", {"KNR", "bart", "BGR", "instnr", "AKTIV"},
            {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("A +x"), QStringLiteral("I1"), -1});
        row("blutban1", {"KNR", "bart", "BGR", "instnr", "AKTIV"},
            {QStringLiteral("K1"), QStringLiteral("EB"), QStringLiteral("A +"), QStringLiteral("I1"), -1});
    }
    void TearDown() override
    {
        frmSAPMATChoice::setUserForTest(nullptr);
        frmSAPMATNR::setUserForTest(nullptr);
        SapTest::TearDown();
    }
    // An earlier booking of the unit, as stored by an earlier event.
    void booked(const QString& type, const QString& bart = QStringLiteral("EK"))
    {
        const QString pk = QStringLiteral("2025%1").arg(++key, 8, 10, QLatin1Char('0'));
        row("SAPMAT_KOMMUNIKATION", {"PK", "SENDKEY", "KNR", "BART", "BEWEGUNGSART", "AKTIV", "LSNUMMER", "KONSERVE_SPENDENNR",
                                     "PATIENTENKENNUNG", "MATERIALNUMMER"},
            {pk, pk, QStringLiteral("K1"), bart, type, -1, QStringLiteral("LS") + type, type + QStringLiteral("#SP"),
             QStringLiteral("PAT") + type, QStringLiteral("M1")});
    }
    void run(Event e, const QString& supplier, const QString& bart = QStringLiteral("EK"))
    {
        db().execute(QStringLiteral("UPDATE blutban1 SET instnr = ?"), {supplier});
        const QString typ = bart == QLatin1String("EB") ? QStringLiteral("EBT1") : QStringLiteral("EKT");
        switch (e) {
        case Event::Receipt:
            SAPMATBuchung4KonsEingang(bart, QStringLiteral("K1"), QStringLiteral("2026.03.3009:00:00"), QStringLiteral("LS9"), supplier,
                                      QStringLiteral("2026.04.30"), QStringLiteral("A +"), typ, QStringLiteral("BC1"), db());
            break;
        case Event::Delete: SAPMATBuchung4KonsLoeschen(bart, QStringLiteral("K1"), db()); break;
        case Event::Return: SAPMATBuchung4KonsRetour(bart, QStringLiteral("K1"), db()); break;
        case Event::Destroy: SAPMATBuchung4KonsVernichten(bart, QStringLiteral("K1"), db()); break;
        }
    }
    // The newest booking written by the event: type and the field that shows where it came from.
    QStringList newest(int before)
    {
        if (count(QStringLiteral("SAPMAT_KOMMUNIKATION")) == before) return {};
        const auto rs = db().query(QStringLiteral("SELECT BEWEGUNGSART, KONSERVE_SPENDENNR, PATIENTENKENNUNG, LSNUMMER FROM "
                                                  "SAPMAT_KOMMUNIKATION WHERE PK LIKE '2026%' ORDER BY PK"));
        const auto& r = rs.rows().back();
        return {r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString()};
    }
};

const QString kL1 = QStringLiteral("Es kann keine Stornomeldung von der Konserve nach SAP gemeldet werden, da die letzte SAP-Buchung "
                                   "nicht vom Typ WEE Wareneingang extern ist !\r\nletzte SAP-Buchung war vom Typ ");
const QString kL2 = QStringLiteral("Es kann keine Stornomeldung von der Konserve nach SAP gemeldet werden, da keine SAP-Buchung  vom "
                                   "Typ WEE Wareneingang extern oder RWAE Retoure Weitergabe extern existiert !");
const QString kL3 = QStringLiteral("Es kann keine Stornomeldung von der Konserve nach SAP gemeldet werden, da die letzte SAP-Buchung "
                                   "nicht vom Typ WAID Weitergabe LDGA-intern ist !\r\nletzte SAP-Buchung war vom Typ ");
const QString kR = QStringLiteral("Es kann keine Retoure an Lieferant von der Konserve nach SAP gemeldet werden, da keine Buchung "
                                  "für den Wareneingang existiert !\r\nletzte SAP-Buchung war vom Typ ");
const QString kV = QStringLiteral("Es kann keine Storno oder Vernichtung von der Konserve nach SAP gemeldet werden, da die letzte "
                                  "SAP-Buchung nicht vom Typ WEE Wareneingang extern ist !\r\nletzte SAP-Buchung war vom Typ ");
QString kE(const QString& last)
{
    return QStringLiteral("Es kann keine Buchung nach SAP gemeldet werden, da die für letzte SAP-Buchung ") + last +
           QStringLiteral(" keine logische Folgebuchung möglich ist !\r\nBitte manuelle Buchung durchführen");
}

TEST_P(SapRules, StateTables)
{
    struct Case {
        const char* name;
        Event event;
        const char* supplier;
        QStringList history;
        QStringList booking;  // type, donation number, patient, delivery note; empty: nothing booked
        QString message;
        QString title;
    };
    const QString built = QStringLiteral("BC1#A +#K1");
    const std::vector<Case> cases = {
        // External supplier, receipt.
        {"ext receipt -", Event::Receipt, "I1", {}, {"WEE", "BC1#A +#K1", "", "LS9"}, {}, {}},
        {"ext receipt SWEE", Event::Receipt, "I1", {"WEE", "SWEE"}, {"WEE", "BC1#A +#K1", "", "LS9"}, {}, {}},
        {"ext receipt RWEE", Event::Receipt, "I1", {"WEE", "RWEE"}, {"SRWEE", "RWEE#SP", "PATRWEE", "LSRWEE"}, {}, {}},
        {"ext receipt WAIB", Event::Receipt, "I1", {"WEE", "WAIB"}, {"SWAIB", "WAIB#SP", "PATWAIB", ""}, {}, {}},
        {"ext receipt WEE", Event::Receipt, "I1", {"WEE"}, {}, kE("WEE"), "SAP-Materialschnittstelle"},
        {"ext receipt RWAE", Event::Receipt, "I1", {"RWAE"}, {}, kE("RWAE"), "SAP-Materialschnittstelle"},
        {"ext receipt SRWAE", Event::Receipt, "I1", {"SRWAE"}, {}, kE("SRWAE"), "SAP-Materialschnittstelle"},
        {"ext receipt other S", Event::Receipt, "I1", {"SWAIC"}, {}, kE("SWAIC"), "SAP-Materialschnittstelle"},
        {"ext receipt other", Event::Receipt, "I1", {"WAIA"}, {}, kE("WAIA"), "SAP-Materialschnittstelle"},
        // External supplier, delete.
        {"ext delete -", Event::Delete, "I1", {}, {}, kL1 + "-", "Konserven löschen"},
        {"ext delete WEE", Event::Delete, "I1", {"WEE"}, {"SWEE", "WEE#SP", "PATWEE", "LSWEE"}, {}, {}},
        {"ext delete RWAE", Event::Delete, "I1", {"WEE", "RWAE"}, {"SRWAE", "RWAE#SP", "PATRWAE", "LSRWAE"}, {}, {}},
        {"ext delete SWEE", Event::Delete, "I1", {"WEE", "SWEE"}, {"SWEE", "WEE#SP", "PATWEE", "LSWEE"}, {}, {}},
        {"ext delete other S without WEE", Event::Delete, "I1", {"SWAIB"}, {}, kL2, "Konserven löschen"},
        {"ext delete SRWAE", Event::Delete, "I1", {"WEE", "SRWAE"}, {}, kL1 + "SRWAE", "Konserven löschen"},
        {"ext delete RWEE", Event::Delete, "I1", {"WEE", "RWEE"}, {}, kL1 + "RWEE", "Konserven löschen"},
        {"ext delete WAIB", Event::Delete, "I1", {"WEE", "WAIB"}, {}, kL1 + "WAIB", "Konserven löschen"},
        // External supplier, return.
        {"ext return -", Event::Return, "I1", {}, {}, kR + "-", "Konserven retour"},
        {"ext return WEE", Event::Return, "I1", {"WEE"}, {"RWEE", "WEE#SP", "PATWEE", "LSWEE"}, {}, {}},
        {"ext return RWAE", Event::Return, "I1", {"WEE", "RWAE"}, {"RWEE", "WEE#SP", "PATWEE", "LSWEE"}, {}, {}},
        {"ext return other S without WEE", Event::Return, "I1", {"SWAIB"}, {}, kR + "SWAIB", "Konserven retour"},
        {"ext return SRWAE", Event::Return, "I1", {"WEE", "SRWAE"}, {}, kR + "SRWAE", "Konserven retour"},
        {"ext return WAE", Event::Return, "I1", {"WAE"}, {}, kR + "WAE", "Konserven retour"},
        // External supplier, destroy.
        {"ext destroy -", Event::Destroy, "I1", {}, {"WAIB", built, "", ""}, {}, {}},
        {"ext destroy WEE", Event::Destroy, "I1", {"WEE"}, {"WAIB", "WEE#SP", "", ""}, {}, {}},
        {"ext destroy other S without WEE", Event::Destroy, "I1", {"SWAIB"}, {"WAIB", built, "", ""}, {}, {}},
        {"ext destroy SRWAE", Event::Destroy, "I1", {"WEE", "SRWAE"}, {}, kV + "SRWAE", "Konserven vernichten"},
        {"ext destroy RWEE", Event::Destroy, "I1", {"WEE", "RWEE"}, {}, kV + "RWEE", "Konserven vernichten"},
        // Internal supplier.
        {"int receipt -", Event::Receipt, "I2", {}, {"WAID", "BC1#A +#K1", "", "LS9"}, {}, {}},
        {"int receipt WAID", Event::Receipt, "I2", {"WAID"}, {"SWAID", "WAID#SP", "PATWAID", "LSWAID"}, {}, {}},
        {"int receipt WAIB", Event::Receipt, "I2", {"WAID", "WAIB"}, {"SWAIB", "WAIB#SP", "PATWAIB", ""}, {}, {}},
        {"int receipt other", Event::Receipt, "I2", {"WEE"}, {}, kE("WEE"), "SAP-Materialschnittstelle"},
        {"int delete -", Event::Delete, "I2", {}, {}, kL3 + "-", "Konserven löschen"},
        {"int delete WAIB", Event::Delete, "I2", {"WAID", "WAIB"}, {}, kL3 + "WAIB", "Konserven löschen"},
        {"int return WAID", Event::Return, "I2", {"WAID"}, {}, {}, {}},
        {"int return -", Event::Return, "I2", {}, {}, {}, {}},
        {"int destroy -", Event::Destroy, "I2", {}, {"WAIB", built, "", ""}, {}, {}},
        {"int destroy WAID", Event::Destroy, "I2", {"WAID"}, {"WAIB", built, "", ""}, {}, {}},
        {"int destroy WAIB", Event::Destroy, "I2", {"WAID", "WAIB"}, {}, kV + "WAIB", "Konserven vernichten"},
        {"int destroy other", Event::Destroy, "I2", {"WEE"}, {}, kV + "WEE", "Konserven vernichten"},
        // An unknown supplier counts as internal.
        {"unknown supplier", Event::Receipt, "I9", {}, {"WAID", "BC1#A +#K1", "", "LS9"}, {}, {}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION"));
        for (const QString& t : c.history) booked(t);
        platform::script::clearShown();
        const int before = count(QStringLiteral("SAPMAT_KOMMUNIKATION"));
        run(c.event, QString::fromLatin1(c.supplier));
        EXPECT_EQ(newest(before), c.booking) << c.name;
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown().isEmpty()) << c.name << ": " << shown().join('|').toStdString();
        } else {
            ASSERT_EQ(platform::script::shown().size(), 1) << c.name;
            EXPECT_EQ(shown().at(0), c.message) << c.name;
            EXPECT_EQ(platform::script::shown().at(0).title, c.title) << c.name;
            EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbCritical) << c.name;
        }
    }
}

TEST_P(SapRules, InternalDeleteAsksBeforeItCancels)
{
    for (const int answer : {platform::vbNo, platform::vbYes}) {
        db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION"));
        booked(QStringLiteral("WAID"));
        platform::script::clearShown();
        platform::script::answer(answer);
        run(Event::Delete, QStringLiteral("I2"));
        ASSERT_EQ(platform::script::shown().size(), 1);
        EXPECT_TRUE(shown().at(0).startsWith("Wollen sie an SAP eine Stornomeldung für Konserveneingang nach interner Weitergabe "
                                             "schicken\r\nBitte nicht stornieren"));
        EXPECT_EQ(platform::script::shown().at(0).buttons, platform::vbQuestion | platform::vbYesNo);
        const QStringList expected = answer == platform::vbYes ? QStringList{"SWAID", "WAID#SP", "PATWAID", "LSWAID"} : QStringList{};
        EXPECT_EQ(newest(1), expected);
    }
}

TEST_P(SapRules, ProductsOfTypeEBT1AreNeverBooked)
{
    for (const Event e : {Event::Receipt, Event::Delete, Event::Return, Event::Destroy}) {
        booked(QStringLiteral("WEE"), QStringLiteral("EB"));
        run(e, QStringLiteral("I1"), QStringLiteral("EB"));
    }
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("PK LIKE '2026%'")), 0);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_P(SapRules, ReceiptAfterAForwardingAsksWhichBookingFollows)
{
    struct Case {
        const char* name;
        const char* choose;  // object name of the option, "" none, nullptr: closed by its frame
        QString stale;
        QString booked;
    };
    const Case cases[] = {{"SWAE", "oSWAE", "", "SWAE"},
                          {"RWAE", "oRWAE", "", "RWAE"},
                          {"nothing selected", "", "", ""},
                          {"closed by its frame after an earlier choice", nullptr, "SWAE", ""}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION"));
        booked(QStringLiteral("WAE"));
        gSAPMATAuswahl = c.stale;
        bool noneSelected = false;
        frmSAPMATChoice::setUserForTest([&](frmSAPMATChoice& dlg) {
            EXPECT_EQ(dlg.objectName(), "frmSAPMAT1");
            EXPECT_EQ(dlg.windowTitle(), "SAP-Materialschnittstelle");
            noneSelected = !dlg.first()->isChecked() && !dlg.second()->isChecked();
            if (!c.choose) return;
            if (*c.choose) dlg.findChild<QRadioButton*>(QString::fromLatin1(c.choose))->click();
            dlg.pbWeiter()->click();
        });
        run(Event::Receipt, QStringLiteral("I1"));
        EXPECT_TRUE(noneSelected) << c.name;
        const QStringList b = newest(1);
        EXPECT_EQ(b.value(0), c.booked) << c.name;
        if (!c.booked.isEmpty()) {
            EXPECT_EQ(b.value(1), "WAE#SP") << c.name;
        }
        EXPECT_TRUE(shown().isEmpty()) << c.name;
    }
}

TEST_P(SapRules, DestroyChoiceDialogStartsOnDiscard)
{
    struct Case {
        const char* choose;
        QString expected;
    };
    for (const Case& c : {Case{nullptr, "WAIB"}, Case{"oSWEE", "SWEE"}}) {
        gSAPMATAuswahl = QStringLiteral("alt");
        frmSAPMAT4VRN dlg;
        EXPECT_EQ(dlg.windowTitle(), "SAP-Materialschnittstelle");
        EXPECT_EQ(dlg.pbWeiter()->text(), "&Weiter");
        EXPECT_TRUE(dlg.findChild<QRadioButton*>(QStringLiteral("oWAIB"))->isChecked());
        if (c.choose) dlg.findChild<QRadioButton*>(QString::fromLatin1(c.choose))->click();
        dlg.pbWeiter()->click();
        EXPECT_EQ(gSAPMATAuswahl, c.expected);
    }
}

TEST_P(SapRules, PriorBookingAndLastMovementType)
{
    EXPECT_EQ(GetLetzteBewegungsart(QStringLiteral("K1"), QStringLiteral("EK"), db()), "-");
    booked(QStringLiteral("WEE"));
    booked(QStringLiteral("WEE"));
    db().execute(QStringLiteral("UPDATE SAPMAT_KOMMUNIKATION SET KONSERVE_SPENDENNR = NULL, CHB = 'old' WHERE PK = '202500000002'"));
    db().execute(QStringLiteral("UPDATE SAPMAT_KOMMUNIKATION SET CHB = 'old' WHERE PK = '202500000001'"));
    booked(QStringLiteral("RWEE"));
    db().execute(QStringLiteral("UPDATE SAPMAT_KOMMUNIKATION SET AKTIV = 0 WHERE PK = '202500000003'"));
    EXPECT_EQ(GetLetzteBewegungsart(QStringLiteral("K1"), QStringLiteral("EK"), db()), "WEE");
    SAPMATKopfdaten k;
    SAPMATBuchungsdaten b;
    ReadSAPMATBuchung(QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("WEE"), k, b, db());
    EXPECT_EQ(k[SAPMATKopfdaten::SENDKEY], "202500000002");
    EXPECT_EQ(b.get(SAPMATBuchungsdaten::KONSERVE_SPENDENNR), QString(26, QLatin1Char(' '))) << "NULL of the newest stays empty";
    EXPECT_EQ(b.get(SAPMATBuchungsdaten::CHB), QStringLiteral("old").leftJustified(10));
    // The built donation number takes at most three characters of the unit's blood group.
    EXPECT_EQ(GetBGR4Kons(QStringLiteral("K1"), QStringLiteral("EK"), db()), "A +");
}

TEST_P(SapRules, UnitEventsBookThroughTheirHooks)
{
    installBookingHooks();
    gLogKonserven = QStringLiteral("WS1_Konserven.log");
    ASSERT_TRUE(Module9::statusServices().SAPMATBuchung4KonsEingang);
    // The stock list's return, destruction and deletion reach the rules.
    hemora::stock::resetStockHooks();
    EXPECT_FALSE(hemora::stock::stockHooks().SAPMATBuchung4KonsVernichten);
    installBookingHooks();
    db().execute(QStringLiteral("UPDATE blutban1 SET instnr = 'I2'"));
    for (const auto& hook : {hemora::stock::stockHooks().SAPMATBuchung4KonsVernichten, hemora::stock::stockHooks().SAPMATBuchung4KonsRetour,
                             hemora::stock::stockHooks().SAPMATBuchung4KonsLoeschen}) {
        // Planned: the question and the messages now, the rows only in the unit of work of the
        // unit's change, on its connection; a unit of work undone leaves none.
        const int before = count(QStringLiteral("SAPMAT_KOMMUNIKATION"));
        const auto rows = hook(QStringLiteral("EK"), QStringLiteral("K1"), db());
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), before);
        if (!rows) continue;
        struct Undone {};
        try {
            db().transaction([&] {
                rows(db());
                throw Undone{};
            });
        } catch (const Undone&) {
        }
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), before);
        EXPECT_THROW(rows(db()), hemora::HemoraError);  // never outside a unit of work
        db().transaction([&] { rows(db()); });
    }
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("BEWEGUNGSART = 'WAIB'")), 1);
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION_PK")), 1);
    EXPECT_EQ(shown(), QStringList{kL3 + "WAIB"});
    platform::script::clearShown();
    db().execute(QStringLiteral("DELETE FROM blutban1"));
    const Write_spec_for_hemora::KonsEinRow unitRow = test::listedUnit(
        {QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"), QStringLiteral("Kons.Nr.:"),
         QStringLiteral("Standort"), QStringLiteral("PNR"), QStringLiteral("Hersteller"), QStringLiteral("BartTyp"),
         QStringLiteral("Suchlänge")},
        {QStringLiteral("A +"), QStringLiteral("EK"), QStringLiteral("30.04.2026"), QStringLiteral("K7"), QStringLiteral("KS1"),
         QString(), QStringLiteral("I1"), QStringLiteral("EKT"), QStringLiteral("8")});
    for (const int lindgau : {0, 1}) {
        settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), static_cast<short>(lindgau));
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        short vorhanden = 0;
        Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2026.03.3110:00:00"), QStringLiteral("LS5"), vorhanden, QString(""),
                                                 {unitRow}, db());
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'K7'")), 1);
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = 'K7' AND BEWEGUNGSART = 'WEE'")), lindgau)
            << lindgau;
    }
    hemora::stock::resetStockHooks();
    Module9::statusServices().SAPMATBuchung4KonsEingang = nullptr;
    const auto rs = db().query(QStringLiteral("SELECT WANNEIN, LSNUMMER FROM SAPMAT_KOMMUNIKATION WHERE KNR = 'K7'"));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.field(0).toString(), "2026.03.3110:00:00");
    EXPECT_EQ(rs.field(1).toString(), "LS5");
    EXPECT_TRUE(QFile::exists(homeFolder() + QStringLiteral("/20260331_SAPMATSQLLOG_HEMORA_WS1.txt")));
    QFile::remove(platform::ProgramFile(gLogKonserven));
    gLogKonserven.clear();
}

TEST_P(SapRules, MaterialNumberDialogHandsItsNumberBack)
{
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"},
        {QStringLiteral("EK"), QStringLiteral("L1"), QStringLiteral("M1 "), -1});
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"},
        {QStringLiteral("EK"), QStringLiteral("L2"), QStringLiteral("M2"), -1});
    row("SAPMAT_BART_LIEFERANT_SAPMATNR", {"BLUTART", "SAPLIEFERANTNR", "sapmaterialnr", "aktiv"},
        {QStringLiteral("EK"), QStringLiteral("L3"), QStringLiteral("M3"), 0});
    struct Case {
        const char* name;
        std::function<void(frmSAPMATNR&)> user;
        QString label;
    };
    const std::vector<Case> cases = {
        {"chosen", [](frmSAPMATNR& d) { d.cmbSAPMATNR()->setCurrentIndex(1); d.pbSpeichern()->click(); }, "M2"},
        {"typed", [](frmSAPMATNR& d) { d.cmbSAPMATNR()->setEditText(QStringLiteral("X9")); d.pbSpeichern()->click(); }, "X9"},
        {"empty", [](frmSAPMATNR& d) { d.pbSpeichern()->click(); }, ""},
        {"cancelled", [](frmSAPMATNR& d) { d.cmbSAPMATNR()->setCurrentIndex(0); d.pbAbbr()->click(); }, "<unchanged>"},
    };
    for (const Case& c : cases) {
        QString label = QStringLiteral("<unchanged>");
        QStringList listed;
        QString info, caption;
        frmSAPMATNR::setUserForTest([&](frmSAPMATNR& d) {
            info = d.lInfo()->text();
            caption = d.windowTitle();
            for (int i = 0; i < d.cmbSAPMATNR()->count(); ++i) listed << d.cmbSAPMATNR()->itemText(i);
            c.user(d);
        });
        frmSAPMATNR::ask(QStringLiteral("EK"), QStringLiteral("K1  "), [&](const QString& nr) { label = nr; });
        EXPECT_EQ(label, c.label) << c.name;
        EXPECT_EQ(info, "Produkt: EK - KNR: K1");
        EXPECT_EQ(caption, "SAP-Materialnummer eingeben");
        EXPECT_EQ(listed, (QStringList{"M1", "M2"})) << "every supplier's active number";
    }
}

TEST_P(SapRules, MasterDataLookupsTakeTheLastValue)
{
    row("inst", {"INSTNR", "Aktiv", "SAPMAT_KOSTENSTELLE", "SAPMAT_SAPWERK"}, {QStringLiteral("I5"), -1, QStringLiteral("C1"), QVariant()});
    row("inst", {"INSTNR", "Aktiv", "SAPMAT_KOSTENSTELLE", "SAPMAT_SAPWERK"}, {QStringLiteral("I5"), -1, QVariant(), QStringLiteral("W5 ")});
    EXPECT_EQ(GetSAPMATKostenstelle(QStringLiteral("I5 "), db()), "C1");
    EXPECT_EQ(GetSAPMATSAPWerk(QStringLiteral("I5"), db()), "W5");
    EXPECT_EQ(GetSAPMATSAPWerk(QStringLiteral("I6"), db()), "");
    // Two active rows, the first external: external, whatever the later row says.
    row("inst", {"INSTNR", "Aktiv", "extern"}, {QStringLiteral("I7"), -1, -1});
    row("inst", {"INSTNR", "Aktiv", "extern"}, {QStringLiteral("I7"), -1, 0});
    EXPECT_TRUE(IsInstExtern(QStringLiteral("I7"), db()));
    // Material number from the stock, else the history.
    row("ban1old", {"KNR", "bart", "sapmaterialnr", "AKTIV"}, {QStringLiteral("K1"), QStringLiteral("EK"), QStringLiteral("H1"), -1});
    EXPECT_EQ(GetSAPMatNr4Kons(QStringLiteral("EK"), QStringLiteral("K1"), db()), "H1");
    db().execute(QStringLiteral("UPDATE blutban1 SET sapmaterialnr = 'S1' WHERE bart = 'EK'"));
    EXPECT_EQ(GetSAPMatNr4Kons(QStringLiteral("EK"), QStringLiteral("K1"), db()), "S1");
    // Order positions of the current year only; number and position each the last non-NULL one.
    row("SAPMAT_LIEFERANT_BESTELLPOS", {"jahr", "INSTNR", "SAPMATERIALNR", "bestellnr", "bestellpos", "aktiv"},
        {QStringLiteral("2026"), QStringLiteral("I1"), QStringLiteral("M1"), QStringLiteral("B1"), QVariant(), -1});
    row("SAPMAT_LIEFERANT_BESTELLPOS", {"jahr", "INSTNR", "SAPMATERIALNR", "bestellnr", "bestellpos", "aktiv"},
        {QStringLiteral("2026"), QStringLiteral("I1"), QStringLiteral("M1"), QVariant(), QStringLiteral("P2"), -1});
    row("SAPMAT_LIEFERANT_BESTELLPOS", {"jahr", "INSTNR", "SAPMATERIALNR", "bestellnr", "bestellpos", "aktiv"},
        {QStringLiteral("2025"), QStringLiteral("I1"), QStringLiteral("M1"), QStringLiteral("OLD"), QStringLiteral("OLD"), -1});
    QString nr = QStringLiteral("x"), pos = QStringLiteral("x");
    GetBestellPos(QStringLiteral("I1"), QStringLiteral("M1"), nr, pos, db());
    EXPECT_EQ(nr + "/" + pos, "B1/P2");
    GetBestellRetourPos(QStringLiteral("I1"), QStringLiteral("M1"), nr, pos, db());
    EXPECT_EQ(nr + "/" + pos, "/");
}

// Goods-in asks its SAP question before its unit of work, so another workstation writes the stock
// while it stands. The answer rests on the unit's bookings as they stood: changed meanwhile, the
// receipt is undone and says so. Bookings stand or fall with the receipt and are made only for the
// units it stored.
TEST_P(SapRules, GoodsInAsksBeforeItsUnitAndBooksWithIt)
{
    installBookingHooks();
    settings::setInteger(QStringLiteral("BEFUND_LINDGAU"), 1);
    gLogKonserven = QStringLiteral("WS1_Konserven.log");
    const auto unitRow = [](const char* knr, const char* supplier) {
        return test::listedUnit(
            {QStringLiteral("Blutgruppe"), QStringLiteral("Blutart"), QStringLiteral("Ablaufdatum"), QStringLiteral("Kons.Nr.:"),
             QStringLiteral("Standort"), QStringLiteral("PNR"), QStringLiteral("Hersteller"), QStringLiteral("BartTyp"),
             QStringLiteral("Suchlänge")},
            {QStringLiteral("A +"), QStringLiteral("EK"), QStringLiteral("30.04.2026"), QString::fromLatin1(knr), QStringLiteral("KS1"),
             QString(), QString::fromLatin1(supplier), QStringLiteral("EKT"), QStringLiteral("8")});
    };
    const auto receive = [&](const std::vector<Write_spec_for_hemora::KonsEinRow>& rows, const std::function<void()>& alsoStore = {}) {
        short vorhanden = 0;
        return Write_spec_for_hemora::sel_kons_to_write(QStringLiteral("2026.03.3110:00:00"), QStringLiteral("LS5"), vorhanden,
                                                        QString(""), rows, db(), nullptr, alsoStore);
    };
    const auto fresh = [&] {
        db().execute(QStringLiteral("DELETE FROM blutban1"));
        db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION"));
        db().execute(QStringLiteral("DELETE FROM SAPMAT_KOMMUNIKATION_PK"));
        QFile::remove(platform::ProgramFile(gLogKonserven));
        platform::script::clearShown();
    };
    const auto readLog = [] {
        QFile f(platform::ProgramFile(gLogKonserven));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    const QString stockUnit = QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, BGR, abldat, ABLDATUM, stat, AKTIV) "
                                             "VALUES (?, ?, 'EK', 'A +', '2026.04.30', '30.04.2026', '', -1)");
    struct Case {
        const char* name;
        bool changeMeanwhile;
    };
    for (const Case& c : {Case{"answered", false}, Case{"bookings changed meanwhile", true}}) {
        SCOPED_TRACE(c.name);
        fresh();
        booked(QStringLiteral("WAE"));
        bool askedInUnit = true;
        frmSAPMATChoice::setUserForTest([&](frmSAPMATChoice& dlg) {
            askedInUnit = db().inTransaction();
            // Another workstation's unit goes into the stock while the question stands (as set-up: its
            // own receipt is not what is asked here).
            db::Database other = openAnother();
            other.execute(stockUnit, {QStringLiteral("EKOTHER"), QStringLiteral("OTHER")});
            if (c.changeMeanwhile)
                other.transaction([&] {
                    other.execute(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION (PK, SENDKEY, KNR, BART, BEWEGUNGSART, AKTIV) "
                                                 "VALUES ('202699999999', '202699999999', 'K1', 'EK', 'SWAE', -1)"));
                });
            other.close();
            dlg.findChild<QRadioButton*>(QStringLiteral("oSWAE"))->click();
            dlg.pbWeiter()->click();
        });
        const bool stored = receive({unitRow("K1", "I1")});
        EXPECT_FALSE(askedInUnit);
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'OTHER'")), 1);
        EXPECT_EQ(stored, !c.changeMeanwhile);
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'K1'")), c.changeMeanwhile ? 0 : 1);
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = 'K1' AND BEWEGUNGSART = 'SWAE'")), 1);
        EXPECT_EQ(shown(), c.changeMeanwhile ? QStringList{"Die SAP-Buchungen der Konserve K1 EK wurden inzwischen geändert; bitte erneut speichern."}
                                             : QStringList{});
        EXPECT_EQ(readLog().count(QStringLiteral("KONERVENEINGANG K1 ")), c.changeMeanwhile ? 0 : 1);
    }
    frmSAPMATChoice::setUserForTest(nullptr);

    // A unit the stock holds books nothing and is named; its neighbour books its own receipt.
    fresh();
    db().execute(stockUnit, {QStringLiteral("EKK2"), QStringLiteral("K2")});
    EXPECT_TRUE(receive({unitRow("K2", "I1"), unitRow("K3", "I1")}));
    EXPECT_EQ(shown(), QStringList{"Konserve\nBlutart = EK\nKonservennummer: K2\nBereits vorhanden"});
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = 'K2'")), 0);
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = 'K3' AND BEWEGUNGSART = 'WEE'")), 1);

    // A receipt undone by a failing unit leaves no booking of any of its units.
    fresh();
    ErrDesk::instance().scriptChoices({1, 1, 1});
    Proc::failStepForTest(QStringLiteral("f_write_to_kons"), 2);
    EXPECT_FALSE(receive({unitRow("K4", "I1"), unitRow("K5", "I2")}));
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr IN ('K4', 'K5')")), 0);
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 0);
    EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION_PK")), 0);
    EXPECT_EQ(readLog().count(QStringLiteral("KONERVENEINGANG ")), 0);

    // A busy file or a deadlock at any step of the receipt's unit reruns it whole: each unit with
    // its one booking, journalled once, and no window. The caller's own rows (a delivery record)
    // come after the bookings, so a failure there undoes bookings already written.
    const auto delivery = [] {
        Proc p("[Test] Sub delivery()");
        p(1, [] {});
    };
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE(step);
        fresh();
        QFile::remove(JournalPath(false));
        const long transient = db().isServer() ? err::SerializationFailure : err::Locked;
        if (step == 0) Proc::failStepForTest(QStringLiteral("delivery"), 1, transient);
        else Proc::failStepForTest(QString(), step, transient);
        EXPECT_TRUE(receive({unitRow("K6", "I1"), unitRow("K7", "I2")}, delivery));
        Proc::failStepForTest(QString(), 0);
        EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr IN ('K6', 'K7') AND AKTIV = -1")), 2);
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = 'K6' AND BEWEGUNGSART = 'WEE' AND AKTIV = -1")), 1);
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION"), QStringLiteral("KNR = 'K7' AND BEWEGUNGSART = 'WAID' AND AKTIV = -1")), 1);
        EXPECT_EQ(count(QStringLiteral("SAPMAT_KOMMUNIKATION")), 2);
        QFile journal(JournalPath(false));
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLatin1(journal.readAll()).count(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION")), 2);
        EXPECT_EQ(shown(), QStringList{});
        EXPECT_EQ(readLog().count(QStringLiteral("KONERVENEINGANG ")), 2);
    }

    Module9::statusServices().SAPMATBuchung4KonsEingang = nullptr;
    hemora::stock::resetStockHooks();
    QFile::remove(platform::ProgramFile(gLogKonserven));
    QFile::remove(JournalPath(false));
    gLogKonserven.clear();
}

HEMORA_DB_TEST_SUITE(SapRules);

}  // namespace
}  // namespace hemora::test
