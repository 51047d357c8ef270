// The admission screen's hospital-system road: the request to the request program (played by a small
// simulator of ours that answers the link and writes the reply file), the poll of the reply file,
// the choice of lookup, the extended search and the takeover of hospital-system data onto a local
// patient.
#include "controls/DataGrid.h"
#include "core/AnsiFile.h"
#include "core/DdeLink.h"
#include "core/ErrDesk.h"
#include "core/Module10_files.h"
#include "core/Proc.h"
#include "data/BloodGroupCheck.h"
#include "hospital/HospitalTables.h"
#include "hospital/Module7_hospital.h"
#include "patients/AdmissionFixture.h"
#include "patients/Module6_admission.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QFile>

#include <thread>

namespace hemora::test {
namespace {

// The request program as the admission screen meets it: it takes the four pokes of the link and
// writes the reply file for the case number it received into the workstation folder.
class RequestProgramSimulator {
public:
    explicit RequestProgramSimulator(QByteArray reply) : reply_(std::move(reply)), partner_(QStringLiteral("rfc_anf")) {}
    // Serves one request while `request` runs; the pokes received.
    QStringList serve(const std::function<void()>& request)
    {
        QStringList received;
        std::thread program([&] { received = partner_.serve(4, 5000); });
        request();
        program.join();
        for (const QString& r : received) {
            const QStringList parts = r.split(QLatin1Char('|'));
            if (parts.value(1) == QLatin1String("KISTEXT") && !reply_.isNull()) {
                QFile f(platform::ProgramFile(parts.value(2) + QStringLiteral(".ERG")));
                if (f.open(QIODevice::WriteOnly)) f.write(reply_);
            }
        }
        return received;
    }

private:
    QByteArray reply_;
    dde::Partner partner_;
};

const QByteArray annaReply = "0,\"muster\",Anna,01.02.1960,w,AZ123,L77,ST9,1234567890,Dr,Bauer\r\n";

struct KisRoad : AdmissionTest {
    void addTables(schema::Catalog& c) override
    {
        AdmissionTest::addTables(c);
        schema::addHospitalTables(c);
    }
    void SetUp() override
    {
        AdmissionTest::SetUp();
        if (IsSkipped()) return;
        Module7::installHospitalServices();
        // The link sockets of this test process alone: other test processes run at the same time.
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(platform::ProgramFolder()));
        // The demo site: no request program installed.
        setSetting(QStringLiteral("PATH_KIS_GET_PROGRAMM"), QString());
        setSetting(QStringLiteral("GET_ANFORDERUNG_RFC"), 0);
        setSetting(QStringLiteral("ANZAHL_VERSUCHE"), 50);
        Module10::setPartnerWaitForTest(100);
        platform::clearShellCalls();
        cleanFolder();
    }
    void TearDown() override
    {
        cleanFolder();
        Module10::setPartnerWaitForTest(5000);
        if (savedRuntime_.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
        else qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        AdmissionTest::TearDown();
    }
    QByteArray savedRuntime_;
    static void cleanFolder()
    {
        QDir home(platform::ProgramFolder());
        for (const QString& f : home.entryList({QStringLiteral("*.ERG"), QStringLiteral("RFC.LOG")}, QDir::Files)) home.remove(f);
        QDir up(home.absoluteFilePath(QStringLiteral("..")));
        up.remove(QStringLiteral("X.ERG"));
    }
    static void plant(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static void reply(const QString& number, const QByteArray& bytes) { plant(platform::ProgramFile(number + QStringLiteral(".ERG")), bytes); }
    // A search for the case number up to the armed poll (the request step run, nobody answering).
    void request(frmPateinneux1& s, const QString& number)
    {
        s.setFieldText(S::Field::TKisNr, number);
        s.CSuchen_Click();
        ASSERT_TRUE(s.timer4()->isActive());
        s.Timer4_Timer();
    }
    void master(const QString& pnr, const QString& name, const QString& vorname, const QString& gdat, int aktiv = -1,
                const QVariant& lic = QVariant(), const QVariant& svnr = QVariant(), const QString& bgr = QStringLiteral("A +"))
    {
        row("patstamm", {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "Geschlecht", "svnr", "dvnr1", "DWLang",
                         "RHPosNeg", "aktiv"},
            {pnr + QStringLiteral("2024.01.0100:00:00"), pnr, name, vorname, gdat, gdat.mid(6, 4) + "." + gdat.mid(3, 2) + "." + gdat.left(2),
             bgr, QStringLiteral("W"), svnr, lic, QStringLiteral("schwach D"), 1, aktiv});
    }
    QString meldung(frmPateinneux1& s) const { return s.caption(S::Caption::LkisMeldung); }
    // The hospital's ANNA, 01.02.1960, L77 in the panel, and M2403001 marked in the list.
    void markForTakeover(frmPateinneux1& s, const QString& name, const QString& bgr)
    {
        s.setCaption(S::Caption::Lkisname, name);
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
        s.setCaption(S::Caption::Lkislic, QStringLiteral("L77"));
        s.setCaption(S::Caption::lKISBGR, bgr);
        Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ?"), {QStringLiteral("M2403001")}, db());
        s.selectGridRow(S::Grid::SSDataGrid1, 0);
    }
};

TEST_P(KisRoad, PollUntilTheReplyArrives)
{
    master(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("1234"));
    frmPateinneux1& s = open();
    request(s, QStringLiteral("az123"));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_TRUE(s.timer3()->isActive());
    EXPECT_EQ(s.timer3()->interval(), 5000);
    EXPECT_EQ(s.currentTab(), 0);
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "1. Abfrage negativ");
    // A failed try makes "Neuaufnahme" available and keeps polling; a message showing ends nothing.
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3));
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "2. Abfrage negativ");
    EXPECT_TRUE(s.timer3()->isActive());
    reply(QStringLiteral("az123"), annaReply);
    s.Timer3_Timer();
    EXPECT_FALSE(s.timer3()->isActive());
    EXPECT_EQ(meldung(s), "Ergebnis erfaßt");
    EXPECT_EQ(s.currentTab(), 3);
    EXPECT_EQ(s.caption(S::Caption::Lkisname), "MUSTER");
    EXPECT_EQ(s.caption(S::Caption::LKISVorname), "ANNA");
    EXPECT_EQ(s.caption(S::Caption::LKISGEBDAT), "01.02.1960");
    EXPECT_EQ(s.caption(S::Caption::LKisGeschl), "W");
    EXPECT_EQ(s.caption(S::Caption::Lkissvnr), "1234");
    EXPECT_EQ(s.knownPatient(S::Known::SvNumber), "1234");
    EXPECT_EQ(s.caption(S::Caption::Lkistitel), "DR");
    EXPECT_EQ(s.caption(S::Caption::LKISGebname), "BAUER");
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("PNR"), "M2403001");
    EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Gefundene Patienten");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CKISLOkal));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_TRUE(prompts().isEmpty());
}

TEST_P(KisRoad, RepliesThatEndThePoll)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;
        bool newAdmission;
    };
    const Case cases[] = {
        {"error", "0,FEHLER 17 Fall unbekannt\r\n", "FEHLER 17 Fall unbekannt", true},
        {"no data", "0,muster,,,w,AZ1,,,,,\r\n", " Keine Daten vom KIS-System!", false},
        {"nobody found", "0,huber,Otto,03.03.1933,m,AZ1,L1,ST,,,\r\n", "Ergebnis erfaßt", true},
    };
    frmPateinneux1& s = open();
    for (const Case& c : cases) {
        request(s, QStringLiteral("AZ1"));
        reply(QStringLiteral("AZ1"), c.bytes);
        s.Timer3_Timer();
        EXPECT_EQ(meldung(s), c.message) << c.name;
        EXPECT_EQ(s.currentTab(), 3) << c.name;
        EXPECT_FALSE(s.timer3()->isActive()) << c.name;
        EXPECT_EQ(s.isButtonEnabled(S::Button::Command3), c.newAdmission) << c.name;
        EXPECT_FALSE(s.isButtonEnabled(S::Button::CBefDru2)) << c.name;
    }
    EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Keine Patienten mit diesen Suchkriterien vorhanden!");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command2));
}

TEST_P(KisRoad, GiveUpAfterTheAttempts)
{
    frmPateinneux1& s = open();
    setSetting(QStringLiteral("ANZAHL_VERSUCHE"), 3);
    request(s, QStringLiteral("AZ1"));
    for (int i = 1; i <= 3; ++i) s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "3. Abfrage negativ");
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "Timeout bei mehr als  3 Versuchen");
    EXPECT_FALSE(s.timer3()->isActive());
    EXPECT_EQ(s.currentTab(), 3);

    setSetting(QStringLiteral("ANZAHL_VERSUCHE"), 0);
    request(s, QStringLiteral("AZ1"));
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "Timeout bei mehr als  0 Versuchen");

    // The site default: 2000 attempts from the first request on.
    setSetting(QStringLiteral("GET_ANFORDERUNG_RFC"), 1);
    request(s, QStringLiteral("AZ1"));
    EXPECT_EQ(settings::integer(QStringLiteral("ANZAHL_VERSUCHE")), 2000);
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "1. Abfrage negativ");
}

TEST_P(KisRoad, TypedPathNeverReadsAFileOutsideTheFolder)
{
    const QString up = QDir(platform::ProgramFolder()).absoluteFilePath(QStringLiteral("../X.ERG"));
    plant(up, annaReply);
    reply(QStringLiteral("..\\X"), annaReply);
    frmPateinneux1& s = open();
    for (const char* typed : {"../X", "..\\X"}) {
        request(s, QString::fromLatin1(typed));
        s.Timer3_Timer();
        EXPECT_EQ(meldung(s), "1. Abfrage negativ") << typed;
        EXPECT_TRUE(s.caption(S::Caption::Lkisname).isEmpty()) << typed;
    }
}

TEST_P(KisRoad, ANewSearchStopsTheOldPoll)
{
    frmPateinneux1& s = open();
    request(s, QStringLiteral("AZ1"));
    s.Timer3_Timer();
    ASSERT_TRUE(s.timer3()->isActive());
    s.setFieldText(S::Field::TKisNr, QStringLiteral("AZ2"));
    s.CSuchen_Click();
    EXPECT_FALSE(s.timer3()->isActive());
    EXPECT_TRUE(s.caption(S::Caption::LkisMeldung).isEmpty());
    // The reply of the old number never fills the panel of the new one.
    reply(QStringLiteral("AZ1"), annaReply);
    s.Timer4_Timer();
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "1. Abfrage negativ");
}

TEST_P(KisRoad, RequestReachesTheRequestProgram)
{
    setSetting(QStringLiteral("TRACE_RFC"), 1);
    frmPateinneux1& s = open();
    s.setCaption(S::Caption::lfd, QStringLiteral("7"));
    s.setFieldText(S::Field::TKisNr, QStringLiteral("1234567890123456"));
    s.CSuchen_Click();
    RequestProgramSimulator program(annaReply);
    const QStringList pokes = program.serve([&] { s.Timer4_Timer(); });
    EXPECT_EQ(pokes, (QStringList{"FrmRFCANF|ANWENDERCODE|" + s.caption(S::Caption::l_anwendercode), "FrmRFCANF|LFDNR|7",
                                  "FrmRFCANF|lAkut|0", "FrmRFCANF|KISTEXT|12345678    90123456"}));
    EXPECT_TRUE(platform::shellCalls().isEmpty());
    s.Timer3_Timer();
    EXPECT_EQ(meldung(s), "Ergebnis erfaßt");
    EXPECT_EQ(s.caption(S::Caption::Lkismac20), "AZ123");

    // Every entry of the exchange, byte for byte.
    QFile log(platform::ProgramFile(QStringLiteral("RFC.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString h = QStringLiteral("2024.03.15  14:22:01 12 ") + QString::number(QApplication::topLevelWidgets().size()) +
                      QStringLiteral("\r\n\t");
    const QString n = QStringLiteral("1234567890123456");
    const QString expected =
        h + "CSuchen_Click " + n + "\r\n\r\nSumme aus G_GET_FROM_DUKO + G_PATDAT_SYSTEMA + G_GET_FROM_PCS + G_GET_FROM_SAP + "
        "G_GET_FROM_HL7 =  0\r\n\r\n" +
        h + "VOR Call ANFORDERUNG_SENDEN - Versuche =  1\r\n\r\nVariable TKIsNr = " + n + "\r\n" +
        h + "ANFORDERUNG_SENDEN AN --> " + platform::ProgramFolder() + "\\" + n + ".ERG\r\n" +
        h + "Ergebnisfile erfolgreich geöffnet! \r\n\r\n" + h + "START - TIMER4 \r\n\r\n" + h + "START - CMDDDE \r\n\r\n" +
        h + "START - TIMER3 \r\n\r\n" + h + "ENDE - NACH DATENÜBERNAHME  0\r\n\r\n" + h + "ENDE - TIMER3 \r\n\r\n";
    EXPECT_EQ(log.readAll(), toAnsi(expected));
}

TEST_P(KisRoad, RequestWithoutAnsweringProgram)
{
    frmPateinneux1& s = open();
    // Not startable: silent, the poll runs on.
    request(s, QStringLiteral("AZ1"));
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_TRUE(platform::shellCalls().isEmpty());
    EXPECT_TRUE(s.timer3()->isActive());
    EXPECT_FALSE(QFile::exists(platform::ProgramFile(QStringLiteral("RFC.LOG"))));
    // Started, still not answering: the message, the program started without a shell.
    setSetting(QStringLiteral("PATH_KIS_GET_PROGRAMM"), QStringLiteral("C:\\PROGRA~1\\RFCSEL~1\\RFC_ANF.EXE"));
    gAcuteIssueMode = -1;
    request(s, QStringLiteral("AZ1"));
    EXPECT_EQ(prompts(), QStringList{"Kann leider keine Verbindung aufbauen!"});
    ASSERT_EQ(platform::shellCalls().size(), 1);
    EXPECT_EQ(platform::shellCalls().front().kind, "StartProgram");
    EXPECT_EQ(child<QLabel>("Laktext")->text(), "-1");
}

TEST_P(KisRoad, LookupBySiteSettings)
{
    QStringList calls;
    LookupServices& svc = lookupServices();
    svc.get_from_duko_land_xrb = [&](const QString& prefix, const QString& az, const QString& kh, db::Database&) {
        calls << "duko " + prefix + "|" + az + "|" + kh;
    };
    svc.get_from_HL7 = [&](const QString& prefix, const QString& nr, db::Database&) { calls << "hl7 " + prefix + "|" + nr; };
    svc.get_from_pcs = [&](const QString& nr, db::Database&) { calls << "pcs " + nr; };
    row("landxrb", {"pos", "KHNAME", "hemora_duko", "aktiv"}, {2, QStringLiteral(" KH Zwei "), QStringLiteral("P"), -1});
    row("landxrb", {"pos", "KHNAME", "hemora_duko", "aktiv"}, {1, QStringLiteral("KH Eins"), QStringLiteral("P"), -1});
    frmPateinneux1& s = open();
    const auto search = [&](const QString& number) {
        s.setFieldText(S::Field::TKisNr, number);
        s.CSuchen_Click();
    };
    setSetting(QStringLiteral("GET_FROM_DUKO"), 1);
    search(QStringLiteral("1234567"));
    EXPECT_EQ(s.fieldText(S::Field::TKisNr), "12034567");
    search(QStringLiteral("AB98123456"));
    EXPECT_EQ(s.boxState(S::Box::ChKlasse), 1);
    EXPECT_EQ(s.fieldText(S::Field::TKlasse), "A");
    search(QStringLiteral("12345678901234"));
    EXPECT_EQ(calls, (QStringList{"duko |2012034567|KH Eins", "duko AB|98123456|KH Eins"}));
    EXPECT_FALSE(s.timer4()->isActive());

    calls.clear();
    setSetting(QStringLiteral("GET_FROM_DUKO"), 0);
    setSetting(QStringLiteral("GET_FROM_HL7"), 1);
    setSetting(QStringLiteral("KILL_LEFT_NULL_BEI_AZ"), 1);
    search(QStringLiteral("0012345"));
    EXPECT_EQ(s.fieldText(S::Field::TKisNr), "012345");
    setSetting(QStringLiteral("GET_FROM_PCS"), 1);
    search(QStringLiteral("4711"));
    EXPECT_EQ(calls, (QStringList{"hl7 |012345", "pcs 4711"}));

    // The systema tables: the lookup with the prepared parts, then the reconciliation unless two key
    // values were missing.
    svc.get_from_systema = [&](const QString& prefix, const QString& az, short& errors) {
        calls << "systema " + prefix + "|" + az;
        errors = az.startsWith(QLatin1String("20")) ? 2 : 1;
    };
    svc.set_grid = [&](short&, db::Database&) { calls << QStringLiteral("grid"); };
    calls.clear();
    setSetting(QStringLiteral("GET_FROM_PCS"), 0);
    setSetting(QStringLiteral("GET_FROM_HL7"), 0);
    setSetting(QStringLiteral("PATDAT_SYSTEMA"), 1);
    search(QStringLiteral("1234567"));
    search(QStringLiteral("AB38123456"));
    EXPECT_EQ(calls, (QStringList{"systema |2012034567", "systema AB|38123456", "grid"}));
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();

    // No 'P' row: the message with the statement, the lookup with an empty name.
    db().execute(QStringLiteral("DELETE FROM landxrb"));
    calls.clear();
    setSetting(QStringLiteral("PATDAT_SYSTEMA"), 0);
    setSetting(QStringLiteral("GET_FROM_DUKO"), 1);
    search(QStringLiteral("12345678"));
    EXPECT_EQ(prompts().last(), "In der Tabelle 'LANDXRB' wurde kein gültiger KHNAME gefunden. SELECT KHNAME FROM landxrb "
                                "WHERE hemora_duko = 'P' AND aktiv = -1 ORDER BY pos");
    EXPECT_EQ(calls, QStringList{"duko |2012345678|"});
}

TEST_P(KisRoad, ExtendedSearchTwoOfThree)
{
    master(QStringLiteral("P1"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("03.04.1970"));
    master(QStringLiteral("P2"), QStringLiteral("HUBER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"));
    master(QStringLiteral("P3"), QStringLiteral("MUSTER"), QStringLiteral("ANNE"), QStringLiteral("03.04.1970"));
    master(QStringLiteral("P4"), QStringLiteral("BAUER"), QStringLiteral("ANNA"), QStringLiteral("05.05.1955"));
    master(QStringLiteral("P5"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), 0);
    frmPateinneux1& s = open();
    request(s, QStringLiteral("AZ1"));
    reply(QStringLiteral("AZ1"), annaReply);
    s.Timer3_Timer();
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 0);
    ASSERT_TRUE(s.isButtonEnabled(S::Button::Command2));
    s.Command2_Click();
    QStringList found;
    for (int r = 0; r < s.gridRowCount(S::Grid::SSDataGrid1); ++r) found << s.gridRow(S::Grid::SSDataGrid1, r).cell("PNR");
    found.sort();
    EXPECT_EQ(found, (QStringList{"P1", "P2", "P4"}));
    EXPECT_EQ(s.gridCaption(S::Grid::SSDataGrid1), "Gefundene Patienten der erweiterten Suche");
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CKISLOkal));
    EXPECT_TRUE(s.isButtonEnabled(S::Button::Command3));
    EXPECT_FALSE(s.isButtonEnabled(S::Button::Command2));
    EXPECT_EQ(s.iKisErweitertNeu(), 1);

    // The takeover asks once: Cancel changes nothing, the next press goes through without asking.
    s.selectGridRow(S::Grid::SSDataGrid1, 0);
    platform::script::answer(platform::vbCancel);
    s.CKISLOkal_Click();
    EXPECT_EQ(prompts(), QStringList{"Die neuen angezeigten Patientendaten aus dem KIS werden übernommen. Sind Sie damit "
                                     "einverstanden?"});
    EXPECT_TRUE(s.isButtonEnabled(S::Button::CKISLOkal));
    EXPECT_EQ(count("patstamm", "aktiv = -1"), 4);
}

// A takeover never gives a row the number another row carries: the namesake marked while another
// row carries the case's number is refused naming the carrier, and nothing of the case reaches him.
TEST_P(KisRoad, ATakeoverNeverGivesARowTheNumberAnotherRowCarries)
{
    master(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"));
    master(QStringLiteral("M2403002"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"));
    frmPateinneux1& s = open();
    request(s, QStringLiteral("AZ1"));
    reply(QStringLiteral("AZ1"), annaReply);
    s.Timer3_Timer();
    int namesake = -1;
    for (int r = 0; r < s.gridRowCount(S::Grid::SSDataGrid1); ++r)
        if (s.gridRow(S::Grid::SSDataGrid1, r).cell("PNR") == QLatin1String("M2403002")) namesake = r;
    ASSERT_GE(namesake, 0);
    s.selectGridRow(S::Grid::SSDataGrid1, namesake);
    platform::script::clearShown();
    for (int i = 0; i < 4; ++i) platform::script::answer(platform::vbYes);
    s.CKISLOkal_Click();
    EXPECT_TRUE(prompts().contains(QStringLiteral("Die KIS-Patientennummer L77 trägt bereits Patient M2403001: Patient M2403002 wird "
                                                  "nicht übernommen.")))
        << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(s.taken().has_value());
    EXPECT_EQ(count("patstamm", "aktiv = -1 AND TRIM(dvnr1) = 'L77'"), 1);
    EXPECT_EQ(count("patstamm", "pnr = 'M2403002'"), 1);
}

TEST_P(KisRoad, TakeoverRewritesTheMasterKeepingEveryColumn)
{
    // Names differ only in case: the master gets a new version without a question.
    master(QStringLiteral("M2403001"), QStringLiteral("Muster"), QStringLiteral("Anna"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("1234"));
    setSetting(QStringLiteral("AUTOVUE_PATNRTYP"), 3);
    setSetting(QStringLiteral("PATEIN_FOUNDLIC_ONLY_ONE_PATIENT"), 1);
    frmPateinneux1& s = open();
    request(s, QStringLiteral("AZ1"));
    reply(QStringLiteral("AZ1"), annaReply);
    s.Timer3_Timer();
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    // The laboratory stores the full group after the grid was filled: the new version keeps it.
    db::Database lab = openAnother();
    lab.execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +CcD.ee-', rh = 'CcD.ee', kell = '-' WHERE pnr = 'M2403001'"));
    lab.close();
    s.CKISLOkal_Click();
    EXPECT_TRUE(prompts().isEmpty());
    const db::Recordset rs = db().query(QStringLiteral("SELECT Name, Vorname, DWLang, RHPosNeg, dvnr1, Bgr, rh, kell, svnr, aktiv "
                                                       "FROM patstamm WHERE pnr = ? ORDER BY aktiv"),
                                        {QStringLiteral("M2403001")});
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.text("Name"), "MUSTER");
    EXPECT_EQ(rs.text("Bgr"), "A +CcD.ee-");
    EXPECT_EQ(rs.text("rh"), "CcD.ee");
    EXPECT_EQ(rs.text("kell"), "-");
    // The reply's whole social insurance number, not the four characters the panel shows.
    EXPECT_EQ(rs.text("svnr"), "1234567890");
    EXPECT_EQ(rs.text("DWLang"), "schwach D");
    EXPECT_EQ(rs.field("RHPosNeg").toInt(), 1);
    EXPECT_EQ(rs.text("dvnr1"), "L77");
    EXPECT_EQ(s.caption(S::Caption::LAufnahme), "0001");
    EXPECT_EQ(s.caption(S::Caption::LKisNr1), "L77");
    EXPECT_FALSE(s.isCaptionEnabled(S::Caption::LKisNr1));
    EXPECT_EQ(s.caption(S::Caption::tkisnr3), "AZ123");
    EXPECT_EQ(s.fieldText(S::Field::t_Ortho_ExtAufnr), "AZ1");
    EXPECT_EQ(s.currentTab(), 2);
}

TEST_P(KisRoad, TakeoverQuestionAndFailedRewrite)
{
    // Same names, the SVNR differs: asked; No writes nothing, Yes writes a new version.
    master(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("9999"));
    frmPateinneux1& s = open();
    const auto takeOver = [&](int answer) {
        request(s, QStringLiteral("AZ1"));
        reply(QStringLiteral("AZ1"), annaReply);
        // set_grid proposes the SVNR first; declined.
        platform::script::answer(platform::vbNo);
        s.Timer3_Timer();
        platform::script::answer(answer);
        s.CKISLOkal_Click();
        return prompts().last();
    };
    EXPECT_EQ(takeOver(platform::vbNo), "KIS PatID oder SVNR sind unterschiedlich !! sollen die KIS-Daten übernommen werden ?");
    EXPECT_EQ(count("patstamm"), 1);
    s.cancel();

    // The new version's insert fails: the old one stays the active version.
    Proc::failStepForTest(QStringLiteral("write_to_patstamm"), 5);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    takeOver(platform::vbYes);
    EXPECT_EQ(count("patstamm", "aktiv = -1 AND svnr = '9999'"), 1);
    EXPECT_EQ(count("patstamm"), 1);
    s.cancel();

    takeOver(platform::vbYes);
    EXPECT_EQ(count("patstamm", "aktiv = -1 AND svnr = '1234567890' AND DWLang = 'schwach D'"), 1);
    EXPECT_EQ(count("patstamm", "aktiv = 0"), 1);
    s.cancel();

    // The master deleted on another workstation before the takeover: the gate takes nobody, nothing
    // stored, and said so.
    db().execute(QStringLiteral("UPDATE patstamm SET svnr = '9999' WHERE aktiv = -1"));
    request(s, QStringLiteral("AZ1"));
    reply(QStringLiteral("AZ1"), annaReply);
    platform::script::answer(platform::vbNo);
    s.Timer3_Timer();
    db().execute(QStringLiteral("UPDATE patstamm SET aktiv = 0 WHERE pnr = 'M2403001'"));
    platform::script::answer(platform::vbYes);
    s.CKISLOkal_Click();
    EXPECT_TRUE(prompts().contains(QStringLiteral("Patient M2403001 ist nicht im Patientenstamm: es wird keine Aufnahme unter diesem "
                                                  "KIS-Fall begonnen.")))
        << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count("patstamm", "aktiv = -1"), 0);
}

// The panel shows four characters of the social insurance number; a local number equal to the whole
// number is the same, asks nothing and writes nothing, and the entry field takes the whole number.
TEST_P(KisRoad, TheWholeSocialInsuranceNumberCountsAsTheSame)
{
    master(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("1234567890"));
    frmPateinneux1& s = open();
    request(s, QStringLiteral("AZ1"));
    reply(QStringLiteral("AZ1"), annaReply);
    platform::script::answer(platform::vbNo);  // the grid's own proposal
    s.Timer3_Timer();
    EXPECT_EQ(s.caption(S::Caption::Lkissvnr), "1234");
    platform::script::clearShown();
    s.CKISLOkal_Click();
    EXPECT_TRUE(prompts().isEmpty()) << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count("patstamm"), 1);
    EXPECT_EQ(s.fieldText(S::Field::TSVNR), "1234567890");
}

// The takeover without a marked local patient: the read of the marked row fails and no admission
// starts, so nothing can be stored without a patient number.
TEST_P(KisRoad, NoTakeoverWithoutAMarkedLocalPatient)
{
    master(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("1234"));
    frmPateinneux1& s = open();
    request(s, QStringLiteral("AZ1"));
    reply(QStringLiteral("AZ1"), annaReply);
    s.Timer3_Timer();
    ASSERT_EQ(s.gridRowCount(S::Grid::SSDataGrid1), 1);
    s.findChild<DataGrid*>(QStringLiteral("SSDataGrid1"))->clearSelection();
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    const int before = ErrDesk::instance().errorsShown();
    s.CKISLOkal_Click();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), before + 1);
    EXPECT_NE(s.currentTab(), 2);
    EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "");
    EXPECT_EQ(count("patstamm"), 1);
}

TEST_P(KisRoad, AssociationVariantListsDifferencesAndCompletesTheGroup)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    master(QStringLiteral("M2403001"), QStringLiteral("MEIER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("1234"), QStringLiteral("B +"));
    lookupServices().AKStatus4Patient = [](const QString&, QString&, QString&, const QString&, short, db::Database&) {};
    frmPateinneux1& s = open();
    markForTakeover(s, QStringLiteral("MAYER"), QStringLiteral("B +      +"));
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbYes);
    s.CKISLOkal_Click();
    ASSERT_GE(prompts().size(), 2);
    EXPECT_EQ(prompts().at(0), "Name von KIS und Hemora sind unterschiedlich !! \r\nWollen Sie die Mehrfachaufnahme wirklich "
                               "durchführen ?");
    EXPECT_EQ(prompts().at(1), "Im KIS ist zusätzlich ein Kell vorhanden !  KIS: B +      +   Hemora: B +\r\nWollen Sie den in "
                               "ihre Hemora-Stammdaten übernehmen ?");
    EXPECT_EQ(gKisName, "MEIER");
    EXPECT_TRUE(s.bPatUnterschiedlich());
    EXPECT_EQ(count("patstamm", "aktiv = -1 AND Bgr = 'B +      +' AND kell = '+' AND DWLang = 'schwach D'"), 1);
    EXPECT_EQ(gAdmFromKisLocal, 0);
}

// The hospital's formula and Kell complete only the group the master holds when the writer locks it,
// and only on the row taken for the case: a group corrected elsewhere since the list was filled is
// refused naming both, a marked row of another hospital number is offered nothing at all.
TEST_P(KisRoad, TheHospitalsFormulaAndKellReachOnlyTheMasterAsItStands)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    lookupServices().AKStatus4Patient = [](const QString&, QString&, QString&, const QString&, short, db::Database&) {};
    const struct {
        const char* name;
        const char* lic;
        const char* correctedTo;  // the master's group set on another workstation after the list; nullptr: none
        const char* stored;       // the master's group afterwards
        bool asked;               // the completion question came
    } cases[] = {{"the master as listed", "L77", nullptr, "A +CcD.ee-", true},
                 {"corrected elsewhere", "L77", "B +", "B +", true},
                 {"another person's row", "L99", nullptr, "A +", false}};
    frmPateinneux1& s = open();
    for (const auto& c : cases) {
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        master(QStringLiteral("M2403001"), QStringLiteral("MUSTER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
               QString::fromLatin1(c.lic), QStringLiteral("1234"), QStringLiteral("A +"));
        markForTakeover(s, QStringLiteral("MUSTER"), QStringLiteral("A +CcD.ee-"));
        if (c.correctedTo) {
            db::Database lab = openAnother();
            lab.execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = 'M2403001'"), {QString::fromLatin1(c.correctedTo)});
            lab.close();
        }
        platform::script::end();
        platform::script::begin();
        platform::script::clearShown();
        for (int i = 0; i < 4; ++i) platform::script::answer(platform::vbYes);
        s.CKISLOkal_Click();
        EXPECT_EQ(count("patstamm", "aktiv = -1 AND Bgr = ?", {QString::fromLatin1(c.stored)}), 1) << c.name;
        const QString shown = prompts().join('\n');
        EXPECT_EQ(shown.contains(QStringLiteral("Im KIS ist zusätzlich eine RHFormel und ein Kell vorhanden")), c.asked) << c.name;
        if (c.correctedTo) {
            EXPECT_TRUE(shown.contains(*bloodgroup::checkAgainstGroup(QStringLiteral("B +"), QStringLiteral("A +CcD.ee-"))))
                << c.name << "\n" << shown.toStdString();
            EXPECT_EQ(s.gridRow(S::Grid::SSDataGrid1, 0).cell("BGR"), "A +") << c.name << ": the list is not set to a refused group";
        }
        s.cancel();
    }
}

// The marked row is the user's choice and a married name is taken over; but a row carrying another
// hospital number keeps its person's data, and another birth date is taken only when the user, shown
// both records, says Yes (No preset).
TEST_P(KisRoad, TheTakeoverNeverRewritesAnotherPersonsRow)
{
    const QString another = QStringLiteral("Der LIC vom KIS (L77) und der von Patient M2403001 (L99) stimmen NICHT überein: ein "
                                           "anderer Patient, es wird keine Aufnahme unter diesem KIS-Fall begonnen.");
    const QString birth = QStringLiteral("Das Geburtsdatum vom KIS weicht vom markierten Patienten ab!\r\nKIS: MUSTER ANNA geb. "
                                         "01.02.1960\r\nHemora: M2403001 MEIER ANNA geb. 02.02.1960\r\nSollen die KIS-Daten "
                                         "trotzdem übernommen werden?");
    const struct {
        const char* name;
        const char* lic;
        const char* gdat;
        int answer;
        bool rewritten;
        const QString* shown;
        int lindgau = 0;
    } cases[] = {{"another LIC", "L99", "01.02.1960", platform::vbYes, false, &another},
                 {"another LIC, association", "L99", "01.02.1960", platform::vbYes, false, &another, 1},
                 {"another birth date, No", "L77", "02.02.1960", platform::vbNo, false, &birth},
                 {"another birth date, Yes", "L77", "02.02.1960", platform::vbYes, true, &birth},
                 {"a married name", "L77", "01.02.1960", platform::vbYes, true, nullptr}};
    frmPateinneux1& s = open();
    for (const auto& c : cases) {
        setSetting(QStringLiteral("BEFUND_LINDGAU"), c.lindgau);
        db().execute(QStringLiteral("DELETE FROM patstamm"));
        master(QStringLiteral("M2403001"), QStringLiteral("MEIER"), QStringLiteral("ANNA"), QString::fromLatin1(c.gdat), -1,
               QString::fromLatin1(c.lic), QStringLiteral("1234"));
        s.setCaption(S::Caption::Lkisname, QStringLiteral("MUSTER"));
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
        s.setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
        s.setCaption(S::Caption::Lkislic, QStringLiteral("L77"));
        Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ?"), {QStringLiteral("M2403001")}, db());
        s.selectGridRow(S::Grid::SSDataGrid1, 0);
        platform::script::end();  // no answer of the last case is left over
        platform::script::begin();
        platform::script::clearShown();
        for (int i = 0; i < 4; ++i) platform::script::answer(c.answer);
        s.CKISLOkal_Click();
        EXPECT_EQ(count("patstamm", "aktiv = -1 AND Name = 'MUSTER'"), c.rewritten ? 1 : 0) << c.name;
        EXPECT_EQ(count("patstamm", "aktiv = -1 AND dvnr1 = 'L77'"), QString::fromLatin1(c.lic) == "L77" ? 1 : 0) << c.name;
        const QStringList shown = prompts();
        if (c.shown) {
            ASSERT_TRUE(shown.contains(*c.shown)) << c.name << "\n" << shown.join('\n').toStdString();
            if (c.shown == &birth) {
                for (const auto& m : platform::script::shown())
                    EXPECT_TRUE(m.prompt != birth || (m.buttons & platform::vbDefaultButton2)) << c.name;
            }
        } else {
            EXPECT_FALSE(shown.contains(birth)) << c.name;
        }
        // Another person's row: no admission starts under the case, nothing of it reaches him.
        if (c.shown == &another) {
            EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "") << c.name;
            EXPECT_NE(s.currentTab(), 2) << c.name;
            EXPECT_FALSE(s.taken().has_value()) << c.name;
        } else {
            EXPECT_EQ(s.knownPatient(S::Known::PatientNumber), "M2403001") << c.name;
        }
        s.cancel();
        EXPECT_FALSE(s.taken().has_value()) << c.name << ": the cancel empties the taken person";
    }
}

TEST_P(KisRoad, TheKnownPatientPanelGoesWithTheTakenPerson)
{
    master(QStringLiteral("M2403001"), QStringLiteral("MEIER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L77"), QStringLiteral("1234"));
    master(QStringLiteral("M2403002"), QStringLiteral("MEIER"), QStringLiteral("ANNA"), QStringLiteral("01.02.1960"), -1,
           QStringLiteral("L99"), QStringLiteral("1234"));
    frmPateinneux1& s = open();
    // The panel as a person reads it.
    const auto panel = [&] {
        QStringList shown;
        for (const char* name : {"LName2", "LVorname2", "LGebDat2", "LBgr2", "LPnr2", "LKisNr2", "LKSvNr", "LGeschl2", "L_BGR_Korr"}) {
            const QLabel* l = s.findChild<QLabel*>(QString::fromLatin1(name));
            shown << (l ? l->text() : QStringLiteral("<%1 missing>").arg(QString::fromLatin1(name)));
        }
        return shown.join(QLatin1Char('|'));
    };
    const QString empty = QStringLiteral("||||||||");
    const auto takeOver = [&](const char* pnr, const char* name, int answer) {
        s.setCaption(S::Caption::Lkisname, QString::fromLatin1(name));
        s.setCaption(S::Caption::LKISVorname, QStringLiteral("ANNA"));
        s.setCaption(S::Caption::LKISGEBDAT, QStringLiteral("01.02.1960"));
        s.setCaption(S::Caption::LKisGeschl, QStringLiteral("W"));
        s.setCaption(S::Caption::Lkislic, QStringLiteral("L77"));
        Module6::pateinneu_ssdbgrid1_fill(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ?"), {QString::fromLatin1(pnr)}, db());
        s.selectGridRow(S::Grid::SSDataGrid1, 0);
        platform::script::end();
        platform::script::begin();
        for (int i = 0; i < 4; ++i) platform::script::answer(answer);
        s.CKISLOkal_Click();
    };
    QAbstractButton* cancel = s.findChild<QAbstractButton*>(QStringLiteral("CAbbrPatDat"));
    ASSERT_TRUE(cancel);

    // Taken, then cancelled.
    takeOver("M2403001", "MEIER", platform::vbYes);
    ASSERT_TRUE(s.taken().has_value());
    EXPECT_TRUE(panel().startsWith(QStringLiteral("MEIER|ANNA|01.02.1960|A +|M2403001"))) << panel().toStdString();
    cancel->click();
    EXPECT_FALSE(s.taken().has_value());
    EXPECT_EQ(panel(), empty);

    // Taken, then another person's row refused for the same case.
    takeOver("M2403001", "MEIER", platform::vbYes);
    ASSERT_EQ(s.knownPatient(S::Known::PatientNumber), "M2403001");
    takeOver("M2403002", "MEIER", platform::vbYes);
    EXPECT_TRUE(prompts().join(QLatin1Char('\n')).contains(QStringLiteral("stimmen NICHT überein")));
    EXPECT_FALSE(s.taken().has_value());
    EXPECT_EQ(panel(), empty);
    cancel->click();

    // Taken, then a takeover whose differences the person declines (the association's check).
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    lookupServices().AKStatus4Patient = [](const QString&, QString&, QString&, const QString&, short, db::Database&) {};
    takeOver("M2403001", "MEIER", platform::vbYes);
    ASSERT_EQ(s.knownPatient(S::Known::PatientNumber), "M2403001");
    takeOver("M2403001", "MUSTER", platform::vbNo);
    EXPECT_TRUE(prompts().join(QLatin1Char('\n')).contains(QStringLiteral("Wollen Sie die Mehrfachaufnahme wirklich durchführen ?")))
        << prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(s.taken().has_value());
    EXPECT_EQ(panel(), empty);
}

HEMORA_DB_TEST_SUITE(KisRoad);

}  // namespace
}  // namespace hemora::test
