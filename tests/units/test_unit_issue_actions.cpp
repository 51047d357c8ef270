// The issue screen's list actions: the switch of marked units to their irradiated product (each unit
// wholly or not at all, only the rows copied now marked as changed, a unit taken meanwhile passed
// over), the renewed crossmatch with its work sheets and screening question, the withdrawal of the
// request with its return rows, SAP cancellations and release list, and the serum freezing after
// an issue.
#include "core/Guard.h"
#include "units/IssueFixture.h"

#include "data/SAPKonsbe.h"
#include "units/UnitProductSwitch.h"

#include <QListWidget>

#include <atomic>
#include <chrono>
#include <thread>

namespace hemora::test {
namespace {

struct IssueActions : UnitIssue {
    void addTables(schema::Catalog& c) override
    {
        UnitIssue::addTables(c);
        c.add(schema::sapKonsbeTable());
    }
    void SetUp() override
    {
        UnitIssue::SetUp();
        if (IsSkipped()) return;
        saved_ = issueDocuments();
        issueDocuments().kt_einzelbef_druck = [this](const hemora::Released&, const QStringList& labels, const QStringList& lines, db::Database&) {
            docs_ << QStringLiteral("KONSBEF|") + labels.join(QLatin1Char('|')) + QStringLiteral("|") + lines.join(QLatin1Char('/')) +
                         QStringLiteral("|") + QString::number(lines.size());
        };
        issueDocuments().konsbegleitschein_bar = [this](const QString& knr, const QString& bart, const QString& pnr,
                                                       const QString& auf, const QString& erg, short fk, db::Database&) {
            docs_ << QStringList{"NOTE", knr, bart, pnr, auf, erg, QString::number(fk)}.join(QLatin1Char('|'));
        };
        issueDocuments().kreuz_dru = [this](db::Database&, const QString& pnr) { docs_ << QStringLiteral("KREUZ|") + pnr; };
        // The release list as its template prints it: the pending returns, then marked printed.
        issueDocuments().kons_retour_print = [this](db::Database& db) {
            docs_ << QStringLiteral("RETOUR");
            const QStringList pending = dbColumn(QStringLiteral("SELECT knr FROM retour WHERE aktiv = -2 ORDER BY knr"));
            retourPrinted_ = pending;
            db.execute(QStringLiteral("UPDATE retour SET aktiv = -1 WHERE aktiv = -2"));
        };
        savedText_ = lookupServices().KTErgebnisText;
        lookupServices().KTErgebnisText = [](QString& code) { return code.isEmpty() ? QStringLiteral("OHNE KREUZTEST") : QStringLiteral("T:") + code; };
        settings::setInteger(QStringLiteral("BESTRAHLTE_KONSERVEN"), 1);
        settings::setInteger(QStringLiteral("ERNEUTE_KREUZPROBE"), 1);
        db().execute(QStringLiteral("UPDATE blutart SET bestrahlt = -1, BAEQUV = 'EKB', RESTTAGE = 14, KR_TEST = -1 WHERE blutart = 'EK'"));
        db().execute(QStringLiteral("UPDATE blutart SET bestrahlt = 0, KR_TEST = 0 WHERE blutart = 'TK'"));
        product("EKB", "Erythrozytenkonzentrat bestrahlt", 42, 6, "", 0, 0);
        db().execute(QStringLiteral("UPDATE blutart SET KR_TEST = -1 WHERE blutart = 'EKB'"));
        gLogKonserven = QStringLiteral("\\ACTIONS_KONS.LOG");
        QFile::remove(platform::ProgramFile(QStringLiteral("ACTIONS_KONS.LOG")));
    }
    void TearDown() override
    {
        issue_.reset();
        issueDocuments() = saved_;
        lookupServices().KTErgebnisText = savedText_;
        UnitIssue::TearDown();
    }
    // The unit's code in every table that ties it to its patient.
    QStringList codes(const QString& knr)
    {
        QStringList out;
        for (const char* t : {"blutban1", "kr_anal", "konsbew", "blutaust", "KT_BEF_A", "konszu", "ktstbef"})
            out << QString::fromLatin1(t) + QLatin1Char('=') +
                       dbColumn(QStringLiteral("SELECT DISTINCT bart FROM %1 WHERE knr = ?").arg(QString::fromLatin1(t)), {knr})
                           .join(QLatin1Char(','));
        return out;
    }
    static QStringList codesAll(const char* bart)
    {
        QStringList out;
        for (const char* t : {"blutban1", "kr_anal", "konsbew", "blutaust", "KT_BEF_A", "konszu", "ktstbef"})
            out << QString::fromLatin1(t) + QLatin1Char('=') + QString::fromLatin1(bart);
        return out;
    }
    void remark(const QString& knr, const char* bart, const QString& anm, int n)
    {
        row("KT_BEF_A", {"Intktbefa", "pnr", "Aufnahme", "knr", "bart", "anm", "aktiv"},
            {QStringLiteral("K%1").arg(n, 3, 10, QLatin1Char('0')), "100", "0001", knr, QString::fromLatin1(bart), anm, -1});
    }
    // `patbgr`: the group her crossmatch was made against, as the finding records it.
    void finding(const QString& knr, const char* bart, int nachtest = 0, const QVariant& patbgr = QVariant())
    {
        row("ktstbef", {"INTktstbef", "KNR", "BART", "PNR", "AUFNAHME", "NACHTEST", "DRUCK", "Patbgr"},
            {QStringLiteral("F") + knr, knr, QString::fromLatin1(bart), "100", "0001", nachtest, 0, patbgr});
    }
    // U1 and U2 prepared for patient 100 and marked; then U1 issued on another workstation, its list
    // row deleted, or only marked as the issue of another path marks it.
    void markTwoAndIssueTheFirstElsewhere(bool listRowStays)
    {
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        prepared(QStringLiteral("U2"), "EK", "100", "0001");
        open();
        mark({QStringLiteral("U1"), QStringLiteral("U2")});
        db::Database other = openAnother();
        other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'U1'"));
        other.execute(listRowStays ? QStringLiteral("UPDATE blutaust SET Name = '***' WHERE KNR = 'U1'")
                                   : QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U1'"));
        other.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U1'"));
    }
    QString log() const
    {
        QFile f(platform::ProgramFile(QStringLiteral("ACTIONS_KONS.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QStringList docs_;
    QStringList retourPrinted_;
    IssueDocuments saved_;
    std::function<QString(QString&)> savedText_;
};

// ---- switch to the irradiated product

TEST_P(IssueActions, SwitchMovesTheMarkedUnitsAndPassesOverARefusedProduct)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "TK", "100", "0001");
    prepared(QStringLiteral("U3"), "EK", "100", "0001");
    db().execute(QStringLiteral("UPDATE blutban1 SET abldat = '2027.03.31', ABLDATUM = '31.03.2027', WANNEIN = 'alt' WHERE KNR = 'U1'"));
    db().execute(QStringLiteral("UPDATE blutban1 SET abldat = '2026.04.01', ABLDATUM = '01.04.2026' WHERE KNR = 'U3'"));
    remark(QStringLiteral("U1"), "EK", QStringLiteral("Bemerkung"), 1);
    // Its finding names the group her crossmatch was made against: the switch moves it as it stands.
    finding(QStringLiteral("U1"), "EK", 0, QStringLiteral("A +"));
    open();
    EXPECT_FALSE(c<QPushButton>("CMD_Bestrahlt")->isHidden());
    mark({QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3")});
    click("CMD_Bestrahlt");

    EXPECT_EQ(prompts(), QStringList{"Sie haben ein Blutprodukt gewählt, dem keine Bestrahlung gewährt wird. Überprüfen Sie das "
                                     "Produkt in HemoraAdmin! TK"});
    EXPECT_EQ(c<QLabel>("LStatus")->text(), QStringLiteral("Konserve wird/wurde bestrahlt!"));
    EXPECT_EQ(codes(QStringLiteral("U1")), codesAll("EKB"));
    EXPECT_EQ(codes(QStringLiteral("U2")), (QStringList{"blutban1=TK", "kr_anal=TK", "konsbew=TK", "blutaust=TK", "KT_BEF_A=",
                                                        "konszu=TK", "ktstbef="}));
    // Cut back to today plus 14 days; a nearer expiry stays. The status stays, the key takes the new code.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTB1OLD || '|' || abldat || '|' || ABLDATUM || '|' || stat || '|' || WANNEIN || '|' || "
                                      "WEREIN FROM blutban1 WHERE KNR IN ('U1', 'U3') ORDER BY KNR")),
              (QStringList{"EKBU1|2026.04.14|14.04.2026|BER|2026.03.3110:15:00|12", "EKBU3|2026.04.01|01.04.2026|BER|2026.03.3110:15:00|12"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || bart || '|' || stat || '|' || abldat FROM ban1old ORDER BY KNR")),
              (QStringList{"U1|EK|CHG|2027.03.31", "U3|EK|CHG|2026.04.01"}));
    EXPECT_EQ(docs_, (QStringList{"NOTE|U1|EKB|100|0001|JA|0", "NOTE|U3|EKB|100|0001|JA|0"}));
    EXPECT_EQ(issue_->mUnitCount, 0);
    EXPECT_TRUE(c<QPushButton>("CMD_Bestrahlt")->isEnabled());
    EXPECT_TRUE(list().visibleFlag());
    EXPECT_EQ(listColumn("BART"), (QStringList{"EKB", "EKB", "TK"}));

    // The next rebuild keeps the switched units with their reservation under the new code.
    issue_->Timer1_Timer();
    EXPECT_EQ(listColumn("BART"), (QStringList{"EKB", "EKB", "TK"}));
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("bart = 'EKB' AND aktiv = -1")), 2);

    // Nothing marked: only the message, and the button comes back.
    platform::script::clearShown();
    list().clearSelection();
    issue_->CMD_Bestrahlt_Click();
    EXPECT_EQ(prompts(), QStringList{"Keine Konserve markiert!"});
    EXPECT_TRUE(c<QPushButton>("CMD_Bestrahlt")->isEnabled());
}

// Her older "NEIN" stays current beside the "JA" the unit was made ready on: the switched unit's
// note names her newest word, whichever row the engine returns last.
TEST_P(IssueActions, ASwitchedUnitsNoteNamesHerNewestWord)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    row("kr_anal", {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Anadat", "wannein", "aktiv"},
        {"N1", "100", "0001", "U1", "EK", "NEIN", "2026.03.29", "29.03.2026", "2026.03.2908:00:00", -1});
    open();
    mark({QStringLiteral("U1")});
    click("CMD_Bestrahlt");
    EXPECT_EQ(docs_, QStringList{"NOTE|U1|EKB|100|0001|JA|0"});
}

TEST_P(IssueActions, SwitchShelfLifeKeyAndStampAsOneTable)
{
    struct Case {
        const char* why;
        QVariant restTage;
        QVariant abldat;
        const char* key;
        const char *abldatAfter, *abldatumAfter;
    };
    // Old keys of 46 and 45 characters: 49 and 48 with the new code in front.
    const QString k46 = QString(44, QLatin1Char('k')) + QStringLiteral("U1");
    const QString k45 = QString(43, QLatin1Char('k')) + QStringLiteral("U1");
    const Case cases[] = {
        {"14 days, a year ahead", 14, QStringLiteral("2027.03.31"), "EKU1", "2026.04.14", "14.04.2026"},
        {"14 days, tomorrow", 14, QStringLiteral("2026.04.01"), "EKU1", "2026.04.01", "01.04.2026"},
        {"no remaining days", QVariant(), QStringLiteral("2027.03.31"), "EKU1", "2027.03.31", "31.03.2027"},
        {"zero days", 0, QStringLiteral("2027.03.31"), "EKU1", "2027.03.31", "31.03.2027"},
        {"negative days", -3, QStringLiteral("2027.03.31"), "EKU1", "2027.03.31", "31.03.2027"},
        {"no expiry", 14, QVariant(), "EKU1", "", ""},
        {"49 characters cut to 47", QVariant(), QStringLiteral("2027.03.31"), "k46", "2027.03.31", "31.03.2027"},
        {"48 characters whole", QVariant(), QStringLiteral("2027.03.31"), "k45", "2027.03.31", "31.03.2027"},
    };
    // The writer's keys and dates alone: its rows go in as the gate's grant would let them.
    const guard::SetUp granted(db());
    for (int nochange : {0, 1}) {
        settings::setInteger(QStringLiteral("KONSBESTR_NOCHANGE_WANNEIN"), nochange);
        for (const Case& k : cases) {
            db().execute(QStringLiteral("DELETE FROM blutban1"));
            db().execute(QStringLiteral("DELETE FROM ban1old"));
            const QString oldKey = QString::fromLatin1(k.key) == QLatin1String("k46")   ? k46
                                   : QString::fromLatin1(k.key) == QLatin1String("k45") ? k45
                                                                                          : QString::fromLatin1(k.key);
            const QVariant abldatum = k.abldat.isNull() ? QVariant() : QVariant(k.abldat.toString().mid(8, 2) + QLatin1Char('.') +
                                                                                 k.abldat.toString().mid(5, 2) + QLatin1Char('.') +
                                                                                 k.abldat.toString().left(4));
            row("blutban1", {"INTB1OLD", "KNR", "bart", "abldat", "ABLDATUM", "stat", "WANNEIN", "AKTIV"},
                {oldKey, "U1", "EK", k.abldat, abldatum, "BER", "alt", -1});
            unitswitch::Switched s;
            db().transaction([&] { s = unitswitch::switchUnitProduct(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("EKB"), k.restTage, db()); });
            // A key of the unit's form keeps only its date and time under the new product.
            const QString moved = oldKey.startsWith(QLatin1String("EKU1")) ? QStringLiteral("EKBU1") + oldKey.mid(4) : QStringLiteral("EKB") + oldKey;
            const QString expectedKey = moved.size() > 48 ? moved.left(47) : moved;
            EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || '|' || INTB1OLD || '|' || abldat || '|' || ABLDATUM || '|' || WANNEIN "
                                              "FROM blutban1")),
                      QStringList{QStringLiteral("EKB|") + expectedKey + QLatin1Char('|') + QString::fromLatin1(k.abldatAfter) +
                                  QLatin1Char('|') + QString::fromLatin1(k.abldatumAfter) + QLatin1Char('|') +
                                  (nochange ? QStringLiteral("alt") : QStringLiteral("2026.03.3110:15:00"))})
                << k.why << " nochange " << nochange;
            EXPECT_EQ(s.abldatum, QString::fromLatin1(k.abldatumAfter)) << k.why;
        }
    }
    // The unit under its new product is decided once: already in stock so, the switch changes nothing.
    db().execute(QStringLiteral("DELETE FROM blutban1"));
    db().execute(QStringLiteral("DELETE FROM ban1old"));
    row("blutban1", {"INTB1OLD", "KNR", "bart", "abldat", "stat", "AKTIV"}, {"EKU1", "U1", "EK", "2027.03.31", "BER", -1});
    row("blutban1", {"INTB1OLD", "KNR", "bart", "abldat", "stat", "AKTIV"}, {"EKBU1", "U1", "EKB", "2027.03.31", "", -1});
    EXPECT_THROW(db().transaction([&] {
        unitswitch::switchUnitProduct(QStringLiteral("U1"), QStringLiteral("EK"), QStringLiteral("EKB"), QVariant(), db());
    }), HemoraError);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart FROM blutban1 ORDER BY bart")), (QStringList{"EK", "EKB"}));
    EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
    EXPECT_EQ(unitswitch::newKey(QStringLiteral("EKB"), QStringLiteral("U1"), QStringLiteral("EK"), k46), (QStringLiteral("EKB") + k46).left(47));
    EXPECT_EQ(unitswitch::newKey(QStringLiteral("EKB"), QStringLiteral("U1"), QStringLiteral("EK"), k45), QStringLiteral("EKB") + k45);
    EXPECT_EQ(unitswitch::newKey(QStringLiteral("EKB"), QStringLiteral("K1"), QStringLiteral("EKK"), QStringLiteral("EKKK12026.03.3110:15:00")),
              QStringLiteral("EKBK12026.03.3110:15:00"));
}

TEST_P(IssueActions, SwitchPrintsTheSingleFindingWithWardRemarksAndVerdictText)
{
    settings::setText(QStringLiteral("KTBEF_BEI_BESTRAHLT"), QStringLiteral("1"));
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    db().execute(QStringLiteral("DELETE FROM kr_anal WHERE knr = 'U2'"));
    // Twelve remark lines and an empty one: the first ten with text are passed.
    for (int i = 1; i <= 13; ++i)
        remark(QStringLiteral("U1"), "EK", i == 3 ? QStringLiteral("   ") : QStringLiteral("Zeile %1  ").arg(i), i);
    open();
    mark({QStringLiteral("U1"), QStringLiteral("U2")});
    click("CMD_Bestrahlt");
    ASSERT_EQ(docs_.size(), 2);
    EXPECT_EQ(docs_.at(0), QStringLiteral("KONSBEF|U1|100|EKB|0001|14.04.2026|A +|Alpha|Anna|01.01.1950|A +|W||S1||T:JA|"
                                          "Zeile 1/Zeile 2/Zeile 4/Zeile 5/Zeile 6/Zeile 7/Zeile 8/Zeile 9/Zeile 10/Zeile 11|10"));
    // No crossmatch result: no verdict, the text for none.
    EXPECT_EQ(docs_.at(1), QStringLiteral("KONSBEF|U2|100|EKB|0001|14.04.2026|A +|Alpha|Anna|01.01.1950|A +|W||S1||OHNE KREUZTEST||0"));
    EXPECT_EQ(issue_->GetKTErgebnis(QStringLiteral(" 100 "), QStringLiteral("0001"), QStringLiteral("U1"), QStringLiteral("EKB"), db()),
              QStringLiteral("JA"));
}

// The list read her before another workstation corrected her name, birth date, sex and formula: the
// switched unit's finding shows her as stored, not as listed.
TEST_P(IssueActions, ASwitchedUnitsFindingShowsThePatientAsStoredNotAsListed)
{
    settings::setText(QStringLiteral("KTBEF_BEI_BESTRAHLT"), QStringLiteral("1"));
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    open();
    {
        db::Database other = openAnother();
        other.execute(QStringLiteral("UPDATE patstamm SET name = 'Brenner', vorname = 'Berta', gdat = '08.04.1961', gebdat = '1961.04.08', "
                                     "geschlecht = 'M', bgr = 'A +ccddee' WHERE pnr = '100' AND aktiv = -1"));
    }
    mark({QStringLiteral("U1")});
    click("CMD_Bestrahlt");
    ASSERT_EQ(docs_.size(), 1);
    EXPECT_EQ(docs_.at(0), QStringLiteral("KONSBEF|U1|100|EKB|0001|14.04.2026|A +|Brenner|Berta|08.04.1961|A +ccddee|M||S1||T:JA||0"));
}

// The switched unit's finding shows its remarks and ward: after a failed read of them, gone on
// from, it does not print; the switch itself stands.
TEST_P(IssueActions, ASwitchedUnitsFindingAfterAFailedReadDoesNotPrint)
{
    settings::setText(QStringLiteral("KTBEF_BEI_BESTRAHLT"), QStringLiteral("1"));
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    remark(QStringLiteral("U1"), "EK", QStringLiteral("Zeile 1"), 1);
    open();
    mark({QStringLiteral("U1")});
    Proc::failStepForTest(QStringLiteral("printSwitched"), 3);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    click("CMD_Bestrahlt");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(docs_.isEmpty()) << docs_.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(count(QStringLiteral("blutban1"), QStringLiteral("knr = 'U1' AND bart = 'EKB' AND aktiv = -1")), 1);
}

TEST_P(IssueActions, SwitchMarksOnlyTheRowsCopiedNow)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    // The unit's earlier stay: given, then back to stock.
    row("ban1old", {"INTB1OLD", "KNR", "bart", "stat", "AKTIV"}, {"EKU1alt", "U1", "EK", "VER", 0});
    row("ban1old", {"INTB1OLD", "KNR", "bart", "stat", "AKTIV"}, {"EKU1alt2", "U1", "EK", "RET", 0});
    open();
    mark({QStringLiteral("U1")});
    click("CMD_Bestrahlt");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT INTB1OLD || '|' || stat FROM ban1old ORDER BY INTB1OLD")),
              (QStringList{"EKU1|CHG", "EKU1alt|VER", "EKU1alt2|RET"}));
}

TEST_P(IssueActions, ASwitchThatFailsHalfwayLeavesTheUnitWhollyUnderItsOldCode)
{
    for (const ErrDesk::Choice choice : {ErrDesk::ContinueNext, ErrDesk::LeaveProcedure}) {
        for (const char* t : {"blutban1", "ban1old", "konszu", "kr_anal", "konsbew", "blutaust"}) db().execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        docs_.clear();
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        open();
        mark({QStringLiteral("U1")});
        // The movement rows' statement fails after the stock, history and crossmatch result were written.
        Proc::failStepForTest(QStringLiteral("bestrahlt_umstellen"), 3);
        ErrDesk::instance().scriptChoices({choice});
        click("CMD_Bestrahlt");
        EXPECT_EQ(codes(QStringLiteral("U1")), (QStringList{"blutban1=EK", "kr_anal=EK", "konsbew=EK", "blutaust=EK", "KT_BEF_A=",
                                                            "konszu=EK", "ktstbef="}))
            << choice;
        EXPECT_EQ(count(QStringLiteral("ban1old")), 0) << choice;
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT abldat FROM blutban1")), QStringList{"2026.04.20"}) << choice;
        EXPECT_TRUE(docs_.isEmpty()) << choice;
        EXPECT_TRUE(c<QPushButton>("CMD_Bestrahlt")->isEnabled());
        issue_.reset();
    }
}

TEST_P(IssueActions, AUnitIssuedOnAnotherWorkstationAfterTheListWasReadIsPassedOver)
{
    markTwoAndIssueTheFirstElsewhere(false);
    click("CMD_Bestrahlt");
    EXPECT_EQ(prompts(), QStringList{"Die Konserve U1 EK ist für den Patienten 100 nicht zur Ausgabe bereit und wurde nicht umgestellt."});
    EXPECT_EQ(codes(QStringLiteral("U1")), (QStringList{"blutban1=EK", "kr_anal=EK", "konsbew=EK", "blutaust=", "KT_BEF_A=", "konszu=",
                                                        "ktstbef="}));
    EXPECT_EQ(count(QStringLiteral("ban1old"), QStringLiteral("KNR = 'U1'")), 0);
    EXPECT_EQ(stockStat(QStringLiteral("U2")), QStringLiteral("BER"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart FROM blutban1 WHERE KNR = 'U2'")), QStringList{"EKB"});
    EXPECT_EQ(docs_, QStringList{"NOTE|U2|EKB|100|0001|JA|0"});
}

// Another workstation's issue of the same unit is under way when the switch or the withdrawal
// reaches it: each waits for that booking and then passes the unit over, writing nothing for it.
TEST_P(IssueActions, ASwitchOrWithdrawalMeetingAnIssueUnderWayWaitsAndPassesTheUnitOver)
{
    for (const char* button : {"CMD_Bestrahlt", "CmdAnforderungRuecknahme"}) {
        SCOPED_TRACE(button);
        for (const char* t : {"blutban1", "ban1old", "konszu", "kr_anal", "konsbew", "blutaust", "retour"})
            db().execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        platform::script::clearShown();
        docs_.clear();
        prepared(QStringLiteral("U1"), "EK", "100", "0001");
        open();
        mark({QStringLiteral("U1")});
        std::atomic<bool> booking{false};
        std::thread other([&] {
            db::Database own = openAnother();
            // Its booking as its own gate granted it: only its timing matters here.
            const guard::SetUp booked(own);
            own.transaction([&] {
                own.execute(QStringLiteral("SELECT stat FROM blutban1 WHERE KNR = 'U1' AND AKTIV = -1") + own.forUpdate());
                own.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS' WHERE KNR = 'U1'"));
                own.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U1'"));
                own.execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U1'"));
                booking = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(800));
            });
            own.close();
        });
        while (!booking) std::this_thread::yield();
        click(button);
        other.join();
        EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || '|' || stat FROM blutban1")), QStringList{"EK|AUS"});
        EXPECT_EQ(count(QStringLiteral("ban1old")), 0);
        EXPECT_EQ(count(QStringLiteral("retour")), 0);
        EXPECT_EQ(count(QStringLiteral("kr_anal"), QStringLiteral("bart = 'EK' AND aktiv = -1")), 1);
        EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("bart = 'EK' AND aktiv = -1")), 1);
        EXPECT_TRUE(docs_.isEmpty());
        EXPECT_EQ(prompts(), QStringList{QStringLiteral("Die Konserve U1 EK ist für den Patienten 100 nicht zur Ausgabe bereit und wurde nicht ") +
                                         (QLatin1String(button) == QLatin1String("CMD_Bestrahlt") ? QStringLiteral("umgestellt.")
                                                                                                   : QStringLiteral("zurückgenommen."))});
        issue_.reset();
    }
}

// ---- renewed crossmatch

TEST_P(IssueActions, RenewedCrossmatchOfTwoAdmissions)
{
    patient("300", "Gamma", "Gert");
    admission("300", "0001", "2026.04.03", "S1");
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    prepared(QStringLiteral("U7"), "EK", "300", "0001");
    open();
    EXPECT_FALSE(c<QPushButton>("Cmd_Konserven_Kreuzprobe")->isHidden());
    mark({QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U7")});
    platform::script::answer(platform::vbYes);
    platform::script::answer(platform::vbNo);
    click("Cmd_Konserven_Kreuzprobe");

    const QString q = QStringLiteral("Wollen Sie auch zusätzlich einen neuen AK-Suchtest ?");
    // After the Yes the first admission's screening is open: its second unit brings no question.
    EXPECT_EQ(prompts(), (QStringList{q, q}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr FROM AK_SCREE WHERE aktiv = -1")), QStringList{"100"});
    EXPECT_EQ(docs_, (QStringList{"KREUZ|", "KREUZ|"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || stat || '|' || druck FROM blutban1 ORDER BY KNR")),
              (QStringList{"U1|RES|0", "U2|RES|0", "U7|RES|0"}));
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("stat = 'RES' AND aktiv = -1")), 3);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("aktiv = -2 AND vonwo LIKE 'NEUE_KP%'")), 3);
    EXPECT_EQ(count(QStringLiteral("blutaust")), 0);
    EXPECT_EQ(count(QStringLiteral("kr_anal"), QStringLiteral("aktiv = -1 AND KR_OK = 'JA'")), 3);
    EXPECT_EQ(issue_->mUnitCount, 3);
    EXPECT_EQ(c<QLabel>("LStatus")->text(), QStringLiteral("Konserven zur Kreuzprobe zurücksetzen"));
    EXPECT_TRUE(c<QPushButton>("Cmd_Konserven_Kreuzprobe")->isEnabled());
}

TEST_P(IssueActions, RenewedCrossmatchPassesOverWhatItMustNotSendBack)
{
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_KREUZTEST"), 0);
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    prepared(QStringLiteral("T1"), "TK", "100", "0001");  // no crossmatch for this product
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    addAssignment(QStringLiteral("U1"), "EK", "200", "0001", "BEE");  // the same unit for a second patient
    prepared(QStringLiteral("U3"), "EK", "100", "0001");
    open();
    ASSERT_EQ(list().rowCount(), 4);
    mark({QStringLiteral("T1"), QStringLiteral("U3")});
    for (int r = 0; r < list().rowCount(); ++r)
        if (list().cell(r, QStringLiteral("KNR")) == QLatin1String("U1")) userClickRow(list(), r, Qt::ControlModifier);
    // The list is older than another workstation's change: U3 left the list meanwhile.
    db().execute(QStringLiteral("DELETE FROM blutaust WHERE KNR = 'U3'"));
    click("Cmd_Konserven_Kreuzprobe");
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(stockStat(QStringLiteral("T1")), QStringLiteral("BER"));
    EXPECT_EQ(stockStat(QStringLiteral("U3")), QStringLiteral("BER"));  // collected, but not in the list: unchanged
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("RES"));
    // Only the first of the two rows of U1 was handled.
    EXPECT_EQ(issue_->mUnitCount, 2);
    EXPECT_EQ(count(QStringLiteral("AK_SCREE")), 0);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'T1'")), 1);
}

// The list was read before another workstation issued U1: it is not sent back, U2 is.
TEST_P(IssueActions, RenewedCrossmatchLeavesAUnitIssuedMeanwhile)
{
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_KREUZTEST"), 0);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1"), QStringLiteral("U2")});
    {
        db::Database other = openAnother();
        other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'AUS', druck = -1 WHERE KNR = 'U1'"));
        other.execute(QStringLiteral("DELETE FROM konszu WHERE knr = 'U1'"));
    }
    click("Cmd_Konserven_Kreuzprobe");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || stat || '|' || druck FROM blutban1 ORDER BY KNR")),
              (QStringList{"U1|AUS|-1", "U2|RES|0"}));
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U1' AND aktiv = -1")), 1);
}

// A step of the status change that fails inside it, answered "go on" both times: the unit's change
// is undone whole (its movement still open, still ready and listed), and the pass goes on.
TEST_P(IssueActions, ARenewedCrossmatchThatFailsHalfwayLeavesTheUnitReady)
{
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_KREUZTEST"), 0);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    open();
    mark({QStringLiteral("U1"), QStringLiteral("U2")});
    // The movement row is closed first, then the stock status fails.
    Proc::failStepForTest(QStringLiteral("Update_Blutban1_STAT_BY_KNR_BART"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    click("Cmd_Konserven_Kreuzprobe");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || stat || '|' || druck FROM blutban1 ORDER BY KNR")),
              (QStringList{"U1|BER|0", "U2|RES|0"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '|' || aktiv || '|' || COALESCE(vonwo, '') FROM konsbew WHERE knr = 'U1'")),
              QStringList{"U1|-1|"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '|' || stat FROM konszu WHERE aktiv = -1 ORDER BY knr")),
              (QStringList{"U1|BER", "U2|RES"}));
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U1'")), 1);
}

// Closing marks nothing printed: a unit the work sheet did not print (here its print left everything
// pending) waits for the next sheet, as do units another workstation put there meanwhile.
TEST_P(IssueActions, ClosingMarksNothingTheWorkSheetDidNotPrint)
{
    settings::setInteger(QStringLiteral("AK_SCR_ANZEIGE_KREUZTEST"), 0);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    prepared(QStringLiteral("U3"), "EK", "100", "0001");
    db().execute(QStringLiteral("UPDATE blutban1 SET druck = -1 WHERE KNR IN ('U1', 'U2')"));
    open();
    mark({QStringLiteral("U1")});
    click("Cmd_Konserven_Kreuzprobe");
    ASSERT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("RES"));
    {
        db::Database other = openAnother();  // another workstation renews the crossmatch of U2
        other.execute(QStringLiteral("UPDATE blutban1 SET stat = 'RES', druck = 0 WHERE KNR = 'U2' AND aktiv = -1"));
    }
    EXPECT_TRUE(issue_->Form_Unload());
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || druck FROM blutban1 ORDER BY KNR")),
              (QStringList{"U1|0", "U2|0", "U3|0"}));
}

TEST_P(IssueActions, RenewedCrossmatchAsksNotWhenAScreeningIsOpen)
{
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    row("AK_SCREE", {"INTAks", "pnr", "Aufnahme", "aktiv"}, {"A1", "100", "0001", -1});
    open();
    mark({QStringLiteral("U1")});
    click("Cmd_Konserven_Kreuzprobe");
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("RES"));
    EXPECT_EQ(docs_, QStringList{"KREUZ|"});

    platform::script::clearShown();
    list().clearSelection();
    issue_->Cmd_Konserven_Kreuzprobe_Click();
    EXPECT_EQ(prompts(), QStringList{"Keine Konserve markiert!"});
}

// ---- withdrawal of the request

TEST_P(IssueActions, WithdrawalRefusalsAndReturnRows)
{
    product("INAKT", "Alt", 42, 7, "", 0, 0, 0);
    product("ENULL", "Ohne Angabe", 42, 8, "", 0, 0);
    db().execute(QStringLiteral("UPDATE blutart SET EIGENBLUT = NULL WHERE blutart = 'ENULL'"));
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("E1"), "EB", "100", "0001");
    prepared(QStringLiteral("X1"), "XX", "100", "0001");
    prepared(QStringLiteral("I1"), "INAKT", "100", "0001");
    prepared(QStringLiteral("N1"), "ENULL", "100", "0001");
    prepared(QStringLiteral("U5"), "EK", "200", "0001", "BEE");
    request("100", "EK", 2, 1, -1);
    request("200", "EK", 1, 0, -1);
    // A return another workstation left unprinted.
    row("retour", {"intkranal", "knr", "bart", "aufnahme", "pnr", "aktiv"}, {"R0", "Z9", "EK", "0001", "900", -2});
    settings::setInteger(QStringLiteral("KONS_RETOUR_PRINT"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS"), 1);
    settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), 1);
    open();
    mark({QStringLiteral("E1"), QStringLiteral("X1"), QStringLiteral("I1"), QStringLiteral("N1"), QStringLiteral("U1"),
          QStringLiteral("U5")});
    click("CmdAnforderungRuecknahme");

    const QString unknown = QStringLiteral("Es steht eine Blutart in der Ausgabeliste die in der Tabelle der Blutarten nicht vorhanden oder "
                                           "nicht Aktiv ist: ");
    const QString autolog = QStringLiteral("Autologe Konserven im Status Bereit können nicht in den Status Reserviert zurückgesetzt werden!");
    EXPECT_EQ(prompts(), (QStringList{autolog, unknown + "XX", unknown + "INAKT", autolog}));
    for (const char* knr : {"E1", "X1", "I1", "N1"}) EXPECT_EQ(stockStat(QString::fromLatin1(knr)), QStringLiteral("BER")) << knr;
    // Taken back: free again, out of the list and the assignment, movement closed, request lowered.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || COALESCE(stat, '') || '|' || COALESCE(Pnr, '') FROM blutban1 WHERE KNR IN ('U1', 'U5') "
                                      "ORDER BY KNR")),
              (QStringList{"U1||", "U5||"}));
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR IN ('U1', 'U5')")), 0);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("KNR IN ('U1', 'U5') AND aktiv = -1")), 0);
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("KNR IN ('U1', 'U5') AND aktiv = 0 AND vonwo LIKE 'ANF_RETOUR%'")), 2);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT pnr || '|' || Kanz || '|' || K_rest FROM Patkr_a ORDER BY pnr")),
              (QStringList{"100|1|0", "200|0|0"}));
    // One return row each, all printed with the pending one of the other workstation.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '|' || pnr || '|' || retdat || '|' || retdatum || '|' || werein || '|' || aktiv "
                                      "FROM retour WHERE knr IN ('U1', 'U5') ORDER BY knr")),
              (QStringList{"U1|100|2026.03.31|31.03.2026|12|-1", "U5|200|2026.03.31|31.03.2026|12|-1"}));
    EXPECT_EQ(docs_, QStringList{"RETOUR"});
    EXPECT_EQ(retourPrinted_, (QStringList{"U1", "U5", "Z9"}));
    EXPECT_EQ(count(QStringLiteral("retour"), QStringLiteral("aktiv = -2")), 0);
    // The log line's status by the patient's ward: the external house's patient is BEE.
    EXPECT_TRUE(log().contains(QStringLiteral("KONERVEN-Retour U1 EK")) && log().contains(QStringLiteral("100 0001 Aus Staus = BER")))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("200 0001 Aus Staus = BEE"))) << log().toStdString();
    EXPECT_EQ(c<QLabel>("LStatus")->text(), QStringLiteral("Rücknahme der Konservenanforderung"));
    EXPECT_TRUE(c<QPushButton>("CmdAnforderungRuecknahme")->isEnabled());
}

TEST_P(IssueActions, WithdrawalOnceAUnitWithoutPrintAndNoneMarked)
{
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    addAssignment(QStringLiteral("U1"), "EK", "200", "0001", "BEE");
    open();
    ASSERT_EQ(list().rowCount(), 2);
    userClickRow(list(), 0, Qt::ControlModifier);
    userClickRow(list(), 1, Qt::ControlModifier);
    click("CmdAnforderungRuecknahme");
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
    EXPECT_EQ(count(QStringLiteral("retour"), QStringLiteral("aktiv = -1")), 1);
    EXPECT_TRUE(docs_.isEmpty());
    EXPECT_EQ(issue_->mUnitCount, 1);

    platform::script::clearShown();
    list().clearSelection();
    issue_->CmdAnforderungRuecknahme_Click();
    EXPECT_EQ(prompts(), QStringList{"Keine Konserve markiert!"});
    EXPECT_EQ(count(QStringLiteral("retour")), 1);
}

// A unit issued on another workstation through a path that only marks its list row ("***"), or put
// to issued by the status correction, which leaves the row: the stock row decides, and the unit is
// passed over without a return row or a take-back of its issue.
TEST_P(IssueActions, AWithdrawalPassesOverAUnitIssuedMeanwhileWhoseListRowRemains)
{
    settings::setInteger(QStringLiteral("KONS_RETOUR_PRINT"), 1);
    markTwoAndIssueTheFirstElsewhere(true);
    click("CmdAnforderungRuecknahme");
    EXPECT_EQ(prompts(), QStringList{"Die Konserve U1 EK ist für den Patienten 100 nicht zur Ausgabe bereit und wurde nicht zurückgenommen."});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || COALESCE(stat, '') || '|' || COALESCE(Pnr, '') FROM blutban1 ORDER BY KNR")),
              (QStringList{"U1|AUS|100", "U2||"}));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM retour")), QStringList{"U2"});
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U1' AND aktiv = -1")), 1);
    EXPECT_EQ(docs_, QStringList{"RETOUR"});
}

TEST_P(IssueActions, ATakeBackThatDidNotCompleteWritesNoReturnRow)
{
    settings::setInteger(QStringLiteral("SAP_KONS_MELDUNG"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    for (const char* knr : {"U1", "U2"})
        for (const char* status : {"NEW", "OKS", "SND"})
            row("SAPKONSBE", {"BLUTBARCOD", "BART", "PNR", "AUFNAHME", "SENDESTATUS", "EINRICHTUNG", "ORDERID"},
                {QString::fromLatin1(knr), "EK", "100", "0001", QString::fromLatin1(status), "E1", "O1"});
    open();
    mark({QStringLiteral("U1"), QStringLiteral("U2")});
    Proc::failStepForTest(QStringLiteral("statusänderung_ruecknahme"), 3);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    click("CmdAnforderungRuecknahme");
    // U1's take-back failed: still prepared, no return row, no cancellation. U2 went on.
    EXPECT_EQ(stockStat(QStringLiteral("U1")), QStringLiteral("BER"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr FROM retour")), QStringList{"U2"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT BLUTBARCOD FROM SAPKONSBE WHERE SENDESTATUS = 'STO' ORDER BY BLUTBARCOD")),
              (QStringList{"U2", "U2"}));
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U1'")), 1);
}

// ---- serum freezing

TEST_P(IssueActions, SerumFreezingAfterAnIssue)
{
    settings::setInteger(QStringLiteral("PAT_S_FRIEREN"), 1);
    admission("100", "0002", "2026.04.05", "S1");
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    prepared(QStringLiteral("U3"), "EK", "100", "0002");
    prepared(QStringLiteral("U4"), "EK", "100", "0001");
    request("100", "EK", 4, 0, -1);
    request("100", "TK", 1, 0, -1);
    db().execute(QStringLiteral("UPDATE Patkr_a SET racknr = 'ALT', rackpos = '9' WHERE BART = 'TK'"));
    row("Patkr_a", {"pnr", "Aufnahme", "BART", "Kanz", "K_rest", "aktiv"}, {"100", "0002", "EK", 1, 0, -1});
    row("Patkr_a", {"pnr", "Aufnahme", "BART", "Kanz", "K_rest", "aktiv", "racknr"}, {"200", "0001", "EK", 1, 0, -1, "R0"});
    open();
    // Three units of one admission, apart in the marking, and a second admission of the patient.
    mark({QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U3"), QStringLiteral("U4")});
    click("schliessen");
    EXPECT_EQ(stockStat(QStringLiteral("U4")), QStringLiteral("AUS"));
    auto* list1 = c<QListWidget>("List1");
    ASSERT_EQ(list1->count(), 2);
    EXPECT_EQ(list1->item(0)->text(), QStringLiteral("100\t0001\tAlpha\tAnna"));
    EXPECT_EQ(list1->item(1)->text(), QStringLiteral("100\t0002\tAlpha\tAnna"));
    EXPECT_EQ(issue_->mUnitTable[0].at(8), QStringLiteral("1"));
    EXPECT_EQ(issue_->mUnitTable[1].at(8), QString());
    EXPECT_EQ(issue_->mUnitTable[2].at(8), QStringLiteral("1"));
    EXPECT_EQ(issue_->mUnitTable[3].at(8), QStringLiteral("1"));
    EXPECT_FALSE(c<QFrame>("PictFrieren")->isHidden());
    EXPECT_FALSE(list().visibleFlag());
    EXPECT_FALSE(c<QPushButton>("schliessen")->isEnabled());
    EXPECT_EQ(c<QLabel>("Label2")->text(), QStringLiteral("Patientenserum einfrieren für:"));
    EXPECT_EQ(c<QLabel>("LAufnahme")->text(), QStringLiteral("0001"));

    // A click on the second entry shows that admission; "Weiter" records there and removes that entry.
    list1->setCurrentRow(1);
    issue_->List1_Click();
    EXPECT_EQ(c<QLabel>("LAufnahme")->text(), QStringLiteral("0002"));
    EXPECT_EQ(c<QLabel>("Lknr")->text(), QStringLiteral("U3"));
    c<QLineEdit>("TxtRPos")->setText(QStringLiteral(" 7 "));
    click("Command4");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT racknr || '|' || rackpos FROM Patkr_a WHERE pnr = '100' AND Aufnahme = '0002'")),
              QStringList{"|7"});
    ASSERT_EQ(list1->count(), 1);
    EXPECT_EQ(c<QLabel>("LAufnahme")->text(), QStringLiteral("0001"));

    // The rack overwrites every current request row of the admission, also one with a rack.
    c<QLineEdit>("TxtRack")->setText(QStringLiteral("R12"));
    c<QLineEdit>("TxtRPos")->setText(QStringLiteral("3"));
    click("Command4");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT racknr || '|' || rackpos FROM Patkr_a WHERE pnr = '100' AND Aufnahme = '0001'")),
              (QStringList{"R12|3", "R12|3"}));
    EXPECT_TRUE(c<QFrame>("PictFrieren")->isHidden());
    EXPECT_TRUE(list().visibleFlag());
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT racknr FROM Patkr_a WHERE pnr = '200'")), QStringList{"R0"});
}

TEST_P(IssueActions, SerumFreezingListsAgainThePatientShownBeforeAndWeiterWithoutPositionRecordsNothing)
{
    settings::setInteger(QStringLiteral("PAT_S_FRIEREN"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    request("100", "EK", 2, 0, -1);
    open();
    mark({QStringLiteral("U1")});
    click("schliessen");
    auto* list1 = c<QListWidget>("List1");
    ASSERT_EQ(list1->count(), 1);
    c<QLineEdit>("TxtRack")->setText(QStringLiteral("R1"));
    click("Command4");
    EXPECT_EQ(count(QStringLiteral("Patkr_a"), QStringLiteral("racknr IS NULL")), 1);
    EXPECT_TRUE(c<QFrame>("PictFrieren")->isHidden());

    // The same patient in the next issue, still shown on the panel: listed again.
    mark({QStringLiteral("U2")});
    click("schliessen");
    EXPECT_EQ(list1->count(), 1);
    EXPECT_FALSE(c<QFrame>("PictFrieren")->isHidden());

    // Without the setting: no check.
    click("Command4");
    settings::setInteger(QStringLiteral("PAT_S_FRIEREN"), 0);
    prepared(QStringLiteral("U3"), "EK", "100", "0001");
    issue_->Timer1_Timer();
    mark({QStringLiteral("U3")});
    click("schliessen");
    EXPECT_EQ(stockStat(QStringLiteral("U3")), QStringLiteral("AUS"));
    EXPECT_EQ(list1->count(), 0);
    EXPECT_TRUE(c<QFrame>("PictFrieren")->isHidden());
}

// ---- the journey of three prepared units through the list actions

TEST_P(IssueActions, JourneyOfThreeUnitsThroughTheListActions)
{
    settings::setInteger(QStringLiteral("PAT_S_FRIEREN"), 1);
    settings::setInteger(QStringLiteral("KONS_BEGL_BEI_AUSGABE"), 1);
    settings::setInteger(QStringLiteral("KONS_RETOUR_PRINT"), 1);
    prepared(QStringLiteral("U1"), "EK", "100", "0001");
    prepared(QStringLiteral("U2"), "EK", "100", "0001");
    prepared(QStringLiteral("U3"), "EK", "100", "0001");
    db().execute(QStringLiteral("UPDATE blutban1 SET abldat = '2027.03.31', ABLDATUM = '31.03.2027'"));
    remark(QStringLiteral("U1"), "EK", QStringLiteral("Bemerkung"), 1);
    finding(QStringLiteral("U1"), "EK");
    request("100", "EK", 3, 0, -1);
    open();
    ASSERT_EQ(listColumn("KNR"), (QStringList{"U1", "U2", "U3"}));

    // Irradiated: every row of U1 under the new code, its history, the note.
    mark({QStringLiteral("U1")});
    click("CMD_Bestrahlt");
    EXPECT_TRUE(prompts().isEmpty());
    EXPECT_EQ(codes(QStringLiteral("U1")), codesAll("EKB"));
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || abldat || '|' || ABLDATUM || '|' || INTB1OLD FROM blutban1 WHERE KNR = 'U1'")),
              QStringList{"BER|2026.04.14|14.04.2026|EKBU1"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || '|' || stat || '|' || abldat FROM ban1old")), QStringList{"EK|CHG|2027.03.31"});
    EXPECT_EQ(docs_, QStringList{"NOTE|U1|EKB|100|0001|JA|0"});
    EXPECT_EQ(count(QStringLiteral("blutaust")), 3);

    // Issued under its new code; the serum rack recorded after the issue.
    docs_.clear();
    mark({QStringLiteral("U1")});
    click("schliessen");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT bart || '|' || stat FROM blutban1 WHERE KNR = 'U1'")), QStringList{"EKB|AUS"});
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U1' AND bart = 'EKB' AND aktiv = -1 AND vonwo LIKE 'AUSGABE%'")), 1);
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U1'")), 0);
    EXPECT_EQ(count(QStringLiteral("blutaust"), QStringLiteral("KNR = 'U1'")), 0);
    EXPECT_EQ(notes_, QStringList{"U1 EKB 100 0001"});
    ASSERT_FALSE(c<QFrame>("PictFrieren")->isHidden());
    c<QLineEdit>("TxtRack")->setText(QStringLiteral("R7"));
    c<QLineEdit>("TxtRPos")->setText(QStringLiteral("12"));
    click("Command4");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT racknr || '|' || rackpos FROM Patkr_a")), QStringList{"R7|12"});
    EXPECT_TRUE(c<QFrame>("PictFrieren")->isHidden());
    EXPECT_EQ(listColumn("KNR"), (QStringList{"U2", "U3"}));

    // Back to the crossmatch, with a new screening request.
    mark({QStringLiteral("U2")});
    platform::script::answer(platform::vbYes);
    click("Cmd_Konserven_Kreuzprobe");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat || '|' || druck FROM blutban1 WHERE KNR = 'U2'")), QStringList{"RES|0"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT stat FROM konszu WHERE knr = 'U2' AND aktiv = -1")), QStringList{"RES"});
    EXPECT_EQ(count(QStringLiteral("konsbew"), QStringLiteral("knr = 'U2' AND aktiv = -2 AND vonwo LIKE 'NEUE_KP%'")), 1);
    EXPECT_EQ(count(QStringLiteral("AK_SCREE"), QStringLiteral("pnr = '100' AND aktiv = -1")), 1);
    EXPECT_EQ(docs_, QStringList{"KREUZ|"});
    EXPECT_EQ(listColumn("KNR"), QStringList{"U3"});

    // Withdrawn: free again, its return row printed on the release list, the request lowered.
    docs_.clear();
    mark({QStringLiteral("U3")});
    click("CmdAnforderungRuecknahme");
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT COALESCE(stat, '') || '|' || COALESCE(Pnr, '') FROM blutban1 WHERE KNR = 'U3'")),
              QStringList{"|"});
    EXPECT_EQ(count(QStringLiteral("konszu"), QStringLiteral("knr = 'U3' AND aktiv = -1")), 0);
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT knr || '|' || aktiv FROM retour")), QStringList{"U3|-1"});
    EXPECT_EQ(retourPrinted_, QStringList{"U3"});
    EXPECT_EQ(docs_, QStringList{"RETOUR"});
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT Kanz || '|' || K_rest FROM Patkr_a")), QStringList{"2|0"});
    EXPECT_EQ(list().rowCount(), 0);
    // The other tables as the three roads left them.
    EXPECT_EQ(dbColumn(QStringLiteral("SELECT KNR || '|' || bart FROM blutban1 ORDER BY KNR")), (QStringList{"U1|EKB", "U2|EK", "U3|EK"}));
    EXPECT_EQ(count(QStringLiteral("ban1old")), 1);
}

HEMORA_DB_TEST_SUITE(IssueActions);

}  // namespace
}  // namespace hemora::test
