// Autologous blood after an admission: the patient's reserved autologous units bound to it, the
// check whether the autologous-blood program holds usable units, the hand-over of the admission to
// that program, and the donation count.
#include "patients/FollowUpsFixture.h"
#include "support/MasterReads.h"
#include "core/SettingsLoad.h"
#include "core/VbStrings.h"
#include "data/HeldPatientRow.h"
#include "data/Module9.h"
#include "patients/Module6_autologous.h"
#include "patients/mLindgauEigenblut.h"

namespace hemora::test {
namespace {

TEST(AutologousBloodGroup, RhPartAndKellSign)
{
    struct Case {
        const char* bgr;
        const char* rh;
        const char* kell;
    } cases[] = {
        {"A +ccddee+", "ccddee", "+"},
        {"A +", "", ""},
        {"AB-", "", ""},
        {"A +ccddee+   ", "ccddee", "+"},
        // The stored form with Kell at position 11: the blanks before it stay with the Rh part
        // (the hand-over right-trims every value).
        {"A +ccddee  + ", "ccddee  ", "+"},
        {"0 -ccddee", "ccddee", ""},
        {"B +CcDEe-", "CcDEe", "-"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        QString rh = QStringLiteral("x"), kell = QStringLiteral("x");
        Module6::bloodGroupRhKell(QLatin1String(c.bgr), rh, kell);
        EXPECT_EQ(rh, c.rh) << c.bgr;
        EXPECT_EQ(kell, c.kell) << c.bgr;
    }
}

struct AutologousUnits : FollowUpsTest {
    void SetUp() override
    {
        FollowUpsTest::SetUp();
        if (IsSkipped()) return;
        row("blutart", {"blutart", "BEZEICHNUN", "KR_TEST", "EIGENBLUT", "pos", "aktiv"},
            {QStringLiteral("EB"), QStringLiteral("Eigenblut"), 0, -1, 2, -1});
        gAdmPnr = QStringLiteral("P1");
        gAdmAufnahme = QStringLiteral("0002");
        // The donor with her stored group: her own bags carry it (a bag is hers only under it).
        row("patstamm", {"pnr", "Name", "Vorname", "Bgr", "aktiv"}, {QStringLiteral("P1"), QStringLiteral("Eigen"), QStringLiteral("Erna"), QStringLiteral("0 +"), -1});
    }
    void unit(const char* knr, const QVariant& auf, const char* abldat, const char* stat = "RES")
    {
        row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "stat", "AKTIV", "abldat", "bart", "BGR"},
            {QLatin1String(knr), QLatin1String(knr), QStringLiteral("P1"), auf, QLatin1String(stat), -1, QLatin1String(abldat),
             QStringLiteral("EB"), QStringLiteral("0 +")});
    }
    void openRow(const QVariant& knr, const char* wannein)
    {
        row("eigblut", {"INTPD", "pnr", "Aufnahme", "knr", "bart", "Wannein", "aktiv"},
            {QStringLiteral("E") + QLatin1String(wannein), QStringLiteral("P1"), QVariant(), knr, QStringLiteral("EB"),
             QLatin1String(wannein), -1});
    }
    void request(int rest)
    {
        row("Patkr_a", {"pnr", "aufnahme", "BART", "Kanz", "K_rest", "aktiv"},
            {QStringLiteral("P1"), QStringLiteral("0002"), QStringLiteral("EB"), 3, rest, -1});
    }
    QStringList units() { return column(QStringLiteral("SELECT KNR || ':' || stat || ':' || COALESCE(AUFNAHME, '') FROM blutban1 ORDER BY 1")); }
    QStringList autologousRows()
    {
        return column(QStringLiteral("SELECT COALESCE(knr, '') || ':' || COALESCE(Aufnahme, '') FROM eigblut WHERE aktiv = -1 "
                                     "ORDER BY 1"));
    }
};

// Her reserved autologous unit is labelled "A +", her stored group reads "0 +": the admission does
// not make it ready for her; it stays reserved, and she is told why, with both groups.
TEST_P(AutologousUnits, AUnitHerStoredGroupForbidsStaysReservedWithAMessage)
{
    db().execute(QStringLiteral("UPDATE blutart SET slen = '10' WHERE blutart = 'EB'"));
    unit("K1", QVariant(), "2099.04.01");
    db().execute(QStringLiteral("UPDATE blutban1 SET BGR = 'A +CcDDee-' WHERE KNR = 'K1'"));
    request(1);
    platform::ScriptedDialogs dialogs;
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 1, db());
    EXPECT_EQ(units(), QStringList{"K1:RES:"});
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{"Blutgruppe A + der Konserve widerspricht der gespeicherten 0 + des Patienten P1"});
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM Patkr_a")), "1");
    EXPECT_TRUE(calls.isEmpty());
}

TEST_P(AutologousUnits, ReservedUnitsBoundToTheAdmission)
{
    // Three units requested, one free reserved unit, no open row: the unit is bound and made
    // ready, the other two passes record rows without a unit.
    unit("K1", QVariant(), "2024.04.01");
    request(3);
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 3, db());
    EXPECT_EQ(units(), QStringList{"K1:BER:0002"});
    EXPECT_EQ(autologousRows(), (QStringList{":0002", ":0002", "K1:0002"}));
    EXPECT_EQ(calls, QStringList{"konsbegleitschein_bar|K1|EB|P1|0002|NEIN|0"});
    EXPECT_EQ(value(QStringLiteral("SELECT was FROM konsbew WHERE knr = 'K1'")), "EIGENBLUT PATEIN");
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM Patkr_a")), "2");

    // Nothing for no units or fewer than none.
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 0, db());
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), -1, db());
    EXPECT_EQ(autologousRows().size(), 3);
}

// Several units bound at once: the patient's master is read once, in the first binding's unit of
// work after its lock, and every unit's note prints the patient as read there.

TEST_P(AutologousUnits, UnitsBoundAtOnceReadThePatientsMasterOnceForTheirNotes)
{
    Module9::statusServices().konsbegleitschein_bar = [this](const QString& knr, const QString&, const QString& pnr, const QString&,
                                                            const QString&, short, db::Database& db) {
        // The note's own read, as the report module makes it when no row is held.
        const db::Recordset* held = heldPatientRow(pnr);
        const db::Recordset rs =
            held ? *held : db.query(QStringLiteral("SELECT name FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
        calls << knr + QLatin1Char(' ') + (held ? QStringLiteral("held ") : QStringLiteral("read ")) + vb::trim(rs.text(QStringLiteral("name")));
    };
    unit("K1", QVariant(), "2099.04.01");
    unit("K2", QVariant(), "2099.04.02");
    unit("K3", QVariant(), "2099.04.03");
    request(3);
    test::watchMasterReads();
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 3, db());
    const test::MasterReads& reads = test::stopMasterReads();
    EXPECT_EQ(units(), (QStringList{"K1:BER:0002", "K2:BER:0002", "K3:BER:0002"}));
    EXPECT_EQ(calls, (QStringList{"K1 held Eigen", "K2 held Eigen", "K3 held Eigen"}));
    // Once for the notes, and the issue gate's read of her stored group in each binding's unit of work
    // (on the server each locked read checked by a plain one).
    EXPECT_EQ(reads.all, 1 + 3 * (db().engine() == schema::Engine::PostgreSQL ? 2 : 1));
    EXPECT_EQ(reads.outsideAUnit, 0);
}

TEST_P(AutologousUnits, OpenRowsWithoutFreeUnits)
{
    // Two requested, no free unit, one open row: pass 1 binds the open row, pass 2 records a row
    // without a unit. An open row with a unit number but no free unit keeps its unit out of it.
    openRow(QStringLiteral("K7"), "2024.03.0110:00:00");
    unit("K7", QStringLiteral("0001"), "2024.04.01");
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 2, db());
    EXPECT_EQ(autologousRows(), (QStringList{":0002", "K7:0002"}));
    EXPECT_EQ(units(), QStringList{"K7:RES:0001"});
    EXPECT_EQ(calls, QStringList{});
}

TEST_P(AutologousUnits, EarliestExpiringReservedUnitOfAnotherAdmissionIsMoved)
{
    openRow(QStringLiteral("K5"), "2024.03.0110:00:00");
    unit("K2", QStringLiteral("0001"), "2024.03.20");
    unit("K3", QVariant(), "2024.04.01");
    request(0);
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 1, db());
    EXPECT_EQ(units(), (QStringList{"K2:BER:0002", "K3:RES:"}));
    EXPECT_EQ(autologousRows(), (QStringList{"K2:0002", "K5:"}));
    // A request already fully served keeps its count.
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM Patkr_a")), "0");
}

TEST_P(AutologousUnits, AUnitMovedFromAnotherAdmissionLeavesThatRequestOneShort)
{
    // Admission 0001 asked for two and holds K2 and K4, its count already one off: moving both to
    // 0002 gives 0001 its units back as outstanding, never beyond what it asked for.
    openRow(QStringLiteral("K5"), "2024.03.0110:00:00");
    unit("K2", QStringLiteral("0001"), "2024.03.20");
    unit("K4", QStringLiteral("0001"), "2024.03.25");
    unit("K3", QVariant(), "2024.04.01");
    row("Patkr_a", {"pnr", "aufnahme", "BART", "Kanz", "K_rest", "aktiv"},
        {QStringLiteral("P1"), QStringLiteral("0001"), QStringLiteral("EB"), 2, 1, -1});
    request(2);
    Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 2, db());
    EXPECT_EQ(units(), (QStringList{"K2:BER:0002", "K3:RES:", "K4:BER:0002"}));
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM Patkr_a WHERE aufnahme = '0001'")), "2");
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM Patkr_a WHERE aufnahme = '0002'")), "0");
}

TEST_P(AutologousUnits, UnitTakenMeanwhileGetsNoNoteMovementOrCount)
{
    unit("K1", QVariant(), "2024.04.01");
    request(2);
    db::Database second = openAnother();
    second.execute(QStringLiteral("UPDATE blutban1 SET stat = 'BER', AUFNAHME = '0009' WHERE KNR = 'K1'"));
    second.close();
    Module6::Butban1_update(QStringLiteral("EB"), QStringLiteral("K1"), db());
    EXPECT_EQ(units(), QStringList{"K1:BER:0009"});
    EXPECT_EQ(calls, QStringList{});
    EXPECT_EQ(count(QStringLiteral("konsbew")), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT K_rest FROM Patkr_a")), "2");
}

TEST_P(AutologousUnits, DialectSettingsOnlyAsKnownFunctionNames)
{
    struct Case {
        const char* trim;
        const char* length;
    } cases[] = {
        {"LTRIM", "LENGTH"}, {"rtrim", "len"}, {"TRIM", "LENGTH"},
        {"LTRIM(x)) OR 1=1 --", "LENGTH"}, {"LTRIM", "LENGTH(pnr)) > 0 OR (1"}, {"", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.trim) + " / " + c.length);
        setSetting(QStringLiteral("DB_TRIM"), QLatin1String(c.trim));
        setSetting(QStringLiteral("SQL_LAENGE"), QLatin1String(c.length));
        const QByteArray knr = "KD" + QByteArray::number(++n);
        unit(knr.constData(), QString(QLatin1String(" ")), "2024.04.01");
        unit((knr + "X").constData(), QStringLiteral("0001"), "2024.03.01");
        Module6::Eigenblut_Eintrag(QStringLiteral("EB"), 1, db());
        // The blank admission is free, the one of "0001" is not.
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {QString::fromLatin1(knr)}), "BER");
        EXPECT_EQ(value(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = ?"), {QString::fromLatin1(knr + "X")}), "RES");
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(AutologousUnits, UsableUnitsOfTheAutologousProgram)
{
    autologousProgramTables();
    struct Case {
        const char* view;
        const char* stat;
        const char* abldat;
        bool usable;
    } cases[] = {
        {"EB_BLUTBAN1", "END", "2024.03.15", true},  {"EB_BLUTBAN1", "END", "2024.03.14", false},
        {"EB_BLUTBAN1", "FRV", "2020.01.01", true},  {"EB_BLUTBAN1", "OKY", "2020.01.01", true},
        {"EB_BLUTBAN1", "NEU", "2020.01.01", true},  {"EB_BLUTBAN1", "OUT", "2020.01.01", true},
        {"EB_BLUTBAN1", "", "2030.01.01", false},    {"EB_BLUTBAN1", "XXX", "2030.01.01", false},
        {"EB_BAN1OLD", "END", "2024.03.15", true},   {"EB_BAN1OLD", "END", "2024.03.14", false},
        {"EB_BAN1OLD", "FRV", "2030.01.01", false},  {"EB_BAN1OLD", "OUT", "2030.01.01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.stat + " " + c.abldat);
        for (const char* t : {"EB_BLUTBAN1", "EB_BAN1OLD"}) db().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        db().execute(QStringLiteral("INSERT INTO %1 (pnr, stat, abldat) VALUES ('P1', ?, ?)").arg(QLatin1String(c.view)),
                     {QLatin1String(c.stat), QLatin1String(c.abldat)});
        EXPECT_EQ(mLindgauEigenblut::EigenblutVorhanden4Patient(QStringLiteral("P1 "), db()), c.usable);
        EXPECT_FALSE(mLindgauEigenblut::EigenblutVorhanden4Patient(QStringLiteral(" P1"), db()));
    }
}

TEST_P(AutologousUnits, HandOverRowAndItsChecksum)
{
    autologousProgramTables();
    clock::setForTest([] { return QDateTime(QDate(2021, 3, 1), QTime(9, 5, 7)); });
    mLindgauEigenblut::Aufnahme2EBZwischenspeicher(QStringLiteral("815 "), QStringLiteral("3"), QStringLiteral("L1 "),
                                                   QStringLiteral("AZ1"), QStringLiteral("O'Brien "), QStringLiteral("Anna"),
                                                   QStringLiteral("01.02.1960"), QStringLiteral("A +ccddee+"),
                                                   QStringLiteral("01.02.1960"), QStringLiteral("W"), QStringLiteral("ccddee"),
                                                   QStringLiteral("+"), QStringLiteral("SV1"), QStringLiteral("-1"), QString(), db());
    // A second hand-over within the same second shares the id; each row gets its checksum.
    mLindgauEigenblut::Aufnahme2EBZwischenspeicher(QStringLiteral("815"), QStringLiteral("3"), QString(), QString(),
                                                   QStringLiteral("X"), QString(), QString(), QString(), QString(),
                                                   QStringLiteral("U"), QString(), QString(), QString(), QStringLiteral("0"),
                                                   QString(), db());
    clock::setForTest(fixedNow);
    const QString id = QStringLiteral("HEMORA815320210301090507");
    const db::Recordset rs = db().query(QStringLiteral("SELECT ID, AKTIV, PNR, AUFNAHME, DVNR1, KISNR, NAME, VORNAME, GDAT, BGR, GEBDAT, "
                                                       "GESCHLECHT, RH, KELL, SVNR, INFEKTIOES, INSTNR FROM EB_ZWISCHENSPEICHER "
                                                       "ORDER BY NAME"));
    ASSERT_EQ(rs.RecordCount(), 2);
    QStringList first;
    for (const QVariant& v : rs.rows().front()) first << v.toString();
    EXPECT_EQ(first, (QStringList{id, "-1", "815", "3", "L1", "AZ1", "O'Brien", "Anna", "01.02.1960", "A +ccddee+", "01.02.1960",
                                  "W", "ccddee", "+", "SV1", "-1", ""}));
    // The first hand-over stored the checksum of its row; the second those of both rows of the id.
    QStringList sums;
    for (const std::vector<QVariantList>::value_type& r : rs.rows()) {
        QStringList values;
        for (const QVariant& v : r) values << v.toString();
        sums << id + QLatin1Char('|') + QString::number(mLindgauEigenblut::RowChecksum(values));
    }
    sums << sums.first();
    sums.sort();
    QStringList stored = column(QStringLiteral("SELECT id || '|' || CAST(checksum AS VARCHAR(20)) FROM eb_zwischenspeicher_chk"));
    stored.sort();
    EXPECT_EQ(stored, sums);
}

TEST_P(AutologousUnits, DonationCountAndHandOverOfTheCommit)
{
    autologousProgramTables();
    setSetting(QStringLiteral("LINDGAU_EIGENBLUT"), 1);
    // Ticked by hand on the screen: the hand-over, no count.
    frmPateinneux1& s = further();
    s.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
    s.setBoxState(S::Box::chk_infektioes, 1);
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(column(QStringLiteral("SELECT ID || '|' || PNR || '|' || AUFNAHME || '|' || KISNR || '|' || NAME || '|' || VORNAME || '|' "
                                    "|| GDAT || '|' || BGR || '|' || GESCHLECHT || '|' || COALESCE(RH, '') || '|' || COALESCE(KELL, '') || '|' || "
                                    "CAST(INFEKTIOES AS VARCHAR(5)) FROM EB_ZWISCHENSPEICHER")),
              QStringList{"HEMORAM2403001000220240315142201|M2403001|0002|12345678|MUSTER|EVA|01.02.1970|A +|M|||-1"});
    EXPECT_EQ(count(QStringLiteral("eb_zwischenspeicher_chk")), 1);
    EXPECT_EQ(count(QStringLiteral("eiganz")), 0);

    // Recorded through the donation screen (box ticked and disabled), no export at the site: the
    // ward's monthly count alone.
    setSetting(QStringLiteral("LINDGAU_EIGENBLUT"), 0);
    frmPateinneux1& t = further(false);
    t.setBoxState(S::Box::C_E_BLUT_SPENDE, 1);
    t.setBoxEnabled(S::Box::C_E_BLUT_SPENDE, false);
    ASSERT_EQ(t.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(count(QStringLiteral("EB_ZWISCHENSPEICHER")), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT anzahl FROM eiganz WHERE STATION = 'STAT1' AND aktiv = -1")), "1");
}

TEST_P(AutologousUnits, AutologousProductRequestedAtAdmission)
{
    // The commit binds the reserved unit of a known patient to the new admission.
    // Her bag under her own stored group "A +".
    row("blutban1", {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "stat", "AKTIV", "abldat", "bart", "BGR"},
        {QStringLiteral("KE1"), QStringLiteral("KE1"), QStringLiteral("M2403001"), QVariant(), QStringLiteral("RES"), -1,
         QStringLiteral("2024.04.01"), QStringLiteral("EB"), QStringLiteral("A +")});
    setSetting(QStringLiteral("K_AUSWAHL"), 1);
    frmPateinneux1& s = further();
    requestUnits(s, QStringLiteral("EB"), QStringLiteral("1"));
    ASSERT_EQ(s.commit(), S::CommitOutcome::Stored);
    EXPECT_EQ(value(QStringLiteral("SELECT stat || ':' || AUFNAHME FROM blutban1 WHERE KNR = 'KE1'")), "BER:0002");
    EXPECT_EQ(calls, QStringList{"konsbegleitschein_bar|KE1|EB|M2403001|0002|NEIN|0"});
    // An autologous product goes no further: no assignment screen was asked for.
    EXPECT_FALSE(prompts().join(QLatin1Char('\n')).contains(QLatin1String("Konservenzuweisung")));
}

HEMORA_DB_TEST_SUITE(AutologousUnits);

}  // namespace
}  // namespace hemora::test
