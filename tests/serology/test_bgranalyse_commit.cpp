// The commit of the blood-group screen: "&Weiter" on the entry panel (checks, screening, the reading,
// the detail readings, the Rh-formula mode) and "Weiter" on the findings page, up to the rows a
// double determination leaves, and a failure of the findings commit that leaves nothing half stored.
#include "data/BloodGroupCheck.h"
#include "core/MainMenu.h"
#include "archive/ArchiveTables.h"
#include "platform/PlatformPrintWait.h"
#include "reports/Printers.h"
#include "archive/exchange/Korvadoc.h"
#include "core/Proc.h"
#include "data/FindingRelease.h"
#include "data/Module8_checks.h"
#include "serology/BgranalyseFixture.h"
#include "support/Released.h"

#include <QCheckBox>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace hemora::test {
namespace {

TEST(BgrFindingsRules, KellFormOfTheComposedBloodGroup)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"A +CcD.ee    Kell negativ", "A +CcD.ee -"},
        {"A +CcD.ee    Kell positiv", "A +CcD.ee +"},
        {"0 -    Kell negativ", "0 -       -"},
        {"A + Kell", "A +"},           // no sign: the Kell part is dropped
        {"A +CcD.ee +", "A +CcD.ee +"},  // no "Kell": unchanged
        {"Kell positiv", "       +"},  // seven blanks: there is nothing before "Kell"
    };
    for (const Case& c : cases) EXPECT_EQ(serology::kellForm(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

struct BgrCommit : BgrScreenTest {
    void addTables(schema::Catalog& c) override
    {
        BgrScreenTest::addTables(c);
        schema::addArchiveTables(c);
    }
    void SetUp() override
    {
        BgrScreenTest::SetUp();
        if (IsSkipped()) return;
        modLindgau4dll::installArchiveServices();
        gWorkstation = QStringLiteral("WS1");
    }
    void TearDown() override
    {
        gWorkstation.clear();
        BgrScreenTest::TearDown();
    }
    // The findings page of her analysis, the reading `composed` on it; `first` another person's
    // (user 7) first reading it was compared with, or none.
    frmBgranalyse* onFindingsPage(const QString& pnr, const QVariant& master, const char* first, const QString& composed)
    {
        frmBgranalyse* s = start(pnr, QStringLiteral("0002"), master);
        if (!s) return nullptr;
        if (first) db().execute(QStringLiteral("UPDATE patbgr_a SET code1 = 7, BGR = ? WHERE pnr = ?"), {QString::fromLatin1(first), pnr});
        s->sBgrKomplett = composed;
        s->bConfirmsFirstReading = first != nullptr;
        s->picBefund->setVisible(true);
        s->picBlutgruppen->setVisible(false);
        return s;
    }
    // One patient's open analysis on the entry panel.
    frmBgranalyse* start(const QString& pnr = QStringLiteral("100"), const QString& auf = QStringLiteral("0002"),
                         const QVariant& masterBgr = QVariant())
    {
        patient(pnr, QStringLiteral("Adam"), QStringLiteral("Eva"), QStringLiteral("01.02.1960"), masterBgr);
        analysis(pnr, auf, 0, 0, 0, QStringLiteral("A"));
        row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "codevi", "aktiv"}, {pnr + QStringLiteral("S"), pnr, auf, QVariant(), 0, -1});
        row("Patdat", {"intpd", "pnr", "Aufnahme", "kisnr", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("KH1"), -1});
        row("Pat_stat", {"Intpstat", "pnr", "Aufnahme", "stat", "aktiv"}, {pnr + auf, pnr, auf, QStringLiteral("ST1"), -1});
        // The screen stays open from case to case: its list is loaded again.
        auto* s = qobject_cast<frmBgranalyse*>(screens::instance(QStringLiteral("frmBgranalyse")));
        if (s) {
            fire(s, 1);
            s->gridPatienten->clearSelection();
            s->Timer4_Timer();
            fire(s, 1);
        } else {
            s = open();
        }
        if (!s || s->gridPatienten->rowCount() == 0) return nullptr;
        int r = 0;
        while (r < s->gridPatienten->rowCount() && s->gridPatienten->cell(r, QStringLiteral("PNR")) != pnr) ++r;
        mark(s, {r});
        s->pbErgeberf_Click();
        return s;
    }
    // The group and Rh sign as the person picks them.
    static void enter(frmBgranalyse* s, const char* abo, const char* rh)
    {
        userPick(*s->vlxBlutgruppePlus1, QString::fromLatin1(abo));
        userPick(*s->vlxRhplus1, QString::fromLatin1(rh));
    }
    // The second reader: another user lists the analysis again and takes it.
    void secondReader(frmBgranalyse* s, const char* user)
    {
        gUserCode = QString::fromLatin1(user);
        fire(s, 1);  // the list's layout tick of the first commit has long passed
        s->gridPatienten->clearSelection();
        s->Timer4_Timer();
        fire(s, 1);
        ASSERT_EQ(s->gridPatienten->rowCount(), 1);
        mark(s, {0});
        s->pbErgeberf_Click();
    }
    // "A +" by the first reader and the same by user 13: the page the screen shows then.
    QString agreeingReadings(frmBgranalyse* s)
    {
        enter(s, "A", "+");
        s->pbWeiter->click();
        secondReader(s, "13");
        enter(s, "A", "+");
        s->pbWeiter->click();
        return page(s);
    }
};

TEST_P(BgrCommit, ChecksBeforeTheStore)
{
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    const int yesNoError = platform::vbYesNo | platform::vbCritical;
    const int noDefault = yesNoError | platform::vbDefaultButton2;
    struct Case {
        const char* setting;
        std::function<void(frmBgranalyse*)> entry;
        std::function<bool(frmBgranalyse*)> check;
        int answer;
        const char* message;
        int buttons;
        bool goesOn;
    } cases[] = {
        {"BGR_CHECK_DETAIL4LEISTUNG",
         [](frmBgranalyse* f) {
             f->SSTab1->setCurrentIndex(0);
             f->vlxKT_BGErg[0]->setCellValue(0, QStringLiteral("++++"));
             f->vlxKT_BGErg[0]->setCellValue(1, QStringLiteral("-"));
             f->vlxKT_Erg->setVisible(false);
         },
         [](frmBgranalyse* f) { return f->checkDetailStrengths(); }, platform::vbNo,
         "Es fehlen die Detailstärken bei: D,\r\nWollen Sie trotzdem speichern ?", yesNoError, false},
        {"BGR_CHECK_DETAIL4LEISTUNG",
         [](frmBgranalyse* f) {
             f->SSTab1->setCurrentIndex(1);
             f->vlxKT_Erg->setVisible(true);
         },
         [](frmBgranalyse* f) { return f->checkDetailStrengths(); }, platform::vbYes,
         "Es fehlen die Detailstärken bei: A,B,D,AKS LISS,AKS ENZYM,\r\nWollen Sie trotzdem speichern ?", yesNoError, true},
        {"SGP_GEGEN_BGR_CHECK_WARNUNG",
         [](frmBgranalyse* f) {
             f->SSTab1->setCurrentIndex(0);
             f->vlxKT_SGPErg[0]->setResult(QStringLiteral("B"));
             f->L_erg->setText(QStringLiteral("A +"));
         },
         [](frmBgranalyse* f) { return f->checkSgpAgainstAbo(); }, platform::vbNo,
         "Das Ergebnis der Serumgegenprobe stimmt NICHT mit der Blutgruppe überein!Soll dieses ingnoriert werden?", noDefault,
         false},
        {"AKS_EINGABE_TEST",
         [](frmBgranalyse* f) {
             f->SSTab1->setCurrentIndex(1);
             f->FrAK->setVisible(true);
             f->vlxPosNegNT2->setVisible(true);
             f->sAksErg.clear();
         },
         [](frmBgranalyse* f) { return f->checkMissingScreening(); }, platform::vbNo,
         "Sie haben keinen Antikörper-Suchtest eingegeben! Es erfolgt ein Blutgruppenbefund OHNE Antikörper-Suchtest!Sind Sie "
         "damit einverstanden?",
         noDefault, false},
        {"RHPOSNEG", [](frmBgranalyse* f) { f->sBgrKomplett = QStringLiteral("A +      -"); },
         [](frmBgranalyse* f) { return f->checkRhClassification(-1); }, 0,
         "Eingaben für RH-Faktor und RH-Kennung Empfänger - / Spender + sind nicht plausibel", platform::vbCritical, false},
        {"RHPOSNEG", [](frmBgranalyse* f) { f->sBgrKomplett = QStringLiteral("A -      -"); },
         [](frmBgranalyse* f) { return f->checkRhClassification(-1); }, 0, nullptr, 0, true},
        {"BGR_2_CHECK_TOTAL_LENGTH",
         [](frmBgranalyse* f) {
             f->sBgrKomplett = QStringLiteral("A +");
             f->sRhFormelAnzeige = QStringLiteral("A +CcD.ee -");
         },
         [](frmBgranalyse* f) { return f->checkFirstReadingComplete(); }, 0,
         "Es fehlt entweder die Rh-Formel oder Kell Eingabe oder beide!", platform::vbCritical, false},
        {"SGP_MUSS_VORHANDEN_SEIN",
         [](frmBgranalyse* f) {
             f->sStammBgr = QStringLiteral("A +");
             f->vlxKT_SGPErg[0]->setResult(QString());
             f->vlxKT_SGPErg[1]->setResult(QString());
         },
         [](frmBgranalyse* f) { return f->checkSgpOnRecord(QStringLiteral("100")); }, platform::vbNo,
         "Es wurde bisher keine Serumgegenprobe erfasst!  Soll dieses ingnoriert werden?", noDefault, false},
    };
    for (const Case& c : cases) {
        setSetting(QString::fromLatin1(c.setting), 1);
        c.entry(s);
        platform::script::clearShown();
        if (c.answer) platform::script::answer(c.answer);
        EXPECT_EQ(c.check(s), c.goesOn) << c.setting;
        if (!c.message) {
            EXPECT_TRUE(platform::script::shown().isEmpty());
        } else {
            ASSERT_EQ(platform::script::shown().size(), 1) << c.setting;
            EXPECT_EQ(platform::script::shown().first().prompt, QString::fromUtf8(c.message));
            EXPECT_EQ(platform::script::shown().first().buttons, c.buttons) << c.setting;
        }
        setSetting(QString::fromLatin1(c.setting), 0);
    }
    // The length of the stored blood group: 0 never checks; 10 against 11 characters ends the commit.
    s->sStammBgr = QStringLiteral("A +CcD.ee -");
    platform::script::clearShown();
    EXPECT_TRUE(s->checkStoredLength());
    setSetting(QStringLiteral("BGR_MAXLEN"), 10);
    EXPECT_FALSE(s->checkStoredLength());
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Gespeicherte BGR ist länger als die erlaubte max. Anzahl an Zeichen (vermutlich migrierte Daten), "
                                         "deswegen kein Vergleich möglich\r\nBitte mit Cheflevel die gespeicherte BGR überprüfen")});
}

TEST_P(BgrCommit, NoBloodGroupChosenLeavesEverythingAndEnablesTheButtons)
{
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    setSetting(QStringLiteral("SCREENCOPY"), 1);
    s->pbWeiter->click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Sie müssen eine Blutgruppe wählen!")});
    EXPECT_EQ(platform::printedImageCount(), 1);  // the screen's copy
    EXPECT_TRUE(s->pbWeiter->isEnabled());
    EXPECT_TRUE(s->pbBGRAbbrechen->isEnabled());
    EXPECT_TRUE(s->pbAKErgebnis->isHidden());
    EXPECT_EQ(page(s), "entry");
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "0");
}

TEST_P(BgrCommit, AResultTheReadCellsContradictIsRefusedAndTheEntryKept)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("DEFAULT_CTRL"), QStringLiteral("-"));
    const QString minus = QStringLiteral("-"), plus = QStringLiteral("++++");
    struct Case {
        bool pickFirst;       // the group picked before the cells are read, or after
        QStringList abo, rh;  // readings typed into the ID rows, cell by cell
        const char* group;    // the ABO the person picks; "" keeps what the cells proposed
        const char* sign;
        const char* refusal;  // nullptr: filed
        const char* label;
    } cases[] = {
        // Picked first, the pick's pattern only a hint: the cells read afterwards give the result.
        {true, {plus, plus, plus}, {}, "A", "+", nullptr, "AB+"},
        // Anti-A read negative beside the prefilled anti-B and anti-AB: no group, and anti-A against "A".
        {true, {minus}, {}, "A", "+", "Das gewählte Ergebnis A passt nicht zu den abgelesenen Reaktionen (Anti-A -). Bitte prüfen.", "A +"},
        // Read by hand first: the pick afterwards leaves the readings as they were read.
        {false, {plus, plus, plus}, {}, "A", "+", "Das gewählte Ergebnis A passt nicht zu den abgelesenen Reaktionen (AB). Bitte prüfen.", "A +"},
        {false, {plus, minus, plus}, {minus, minus, minus, minus, minus}, "A", "+",
         "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Anti-D -, Anti-D -). Bitte prüfen.", "A +"},
        // The anti-D cells alone give the sign, whatever the control (its "-" only a hint) and CDE.
        {false, {plus, minus, plus}, {plus, plus, plus}, "A", "-",
         "Das gewählte Ergebnis Rh negativ passt nicht zu den abgelesenen Reaktionen (Anti-D ++++, Anti-D ++++). Bitte prüfen.", "A -"},
        {false, {plus, minus, plus}, {minus, minus, minus, minus}, "A", "+",
         "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Anti-D -, Anti-D -). Bitte prüfen.", "A +"},
        // A "+" stands only on a read negative control: the prefilled "-" is a hint, not a reading.
        {false, {plus, minus, plus}, {plus, plus, plus, minus}, "A", "+",
         "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Kontrolle nicht abgelesen). Bitte prüfen.", "A +"},
        {false, {plus, minus, plus}, {plus, plus, plus, minus, plus}, "A", "+",
         "Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Kontrolle ++++). Bitte prüfen.", "A +"},
        // "(+)" reads positive.
        {false, {QStringLiteral("(+)"), minus, QStringLiteral("(+)")}, {}, "0", "-",
         "Das gewählte Ergebnis 0 passt nicht zu den abgelesenen Reaktionen (Anti-A (+), Anti-AB (+)). Bitte prüfen.", "0 -"},
        {false, {plus, minus, plus}, {plus, plus, plus, minus, minus}, "A", "+", nullptr, "A +"},
        {false, {plus, plus, plus}, {}, "", "+", nullptr, "AB+"},  // the cells' proposal, taken as it stands
        {true, {minus, minus, minus}, {}, "0", "-", nullptr, "0 -"},
        {false, {}, {}, "B", "-", nullptr, "B -"},  // nothing read decides nothing
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("50%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        s->SSTab1->setCurrentIndex(0);
        const auto pick = [&] {
            if (*c.group != 0) {
                ASSERT_TRUE(userPick(*s->vlxBlutgruppePlus1, QString::fromLatin1(c.group)));
            }
            ASSERT_TRUE(userPick(*s->vlxRhplus1, QString::fromLatin1(c.sign)));
        };
        if (c.pickFirst) pick();
        for (int i = 0; i < c.abo.size(); ++i) ASSERT_TRUE(userTypeCell(*s->vlxKT_BGErg[0], i, c.abo.at(i)));
        for (int i = 0; i < c.rh.size(); ++i) ASSERT_TRUE(userTypeCell(*s->vlxKT_RhErg[0], i, c.rh.at(i)));
        if (!c.pickFirst) pick();
        ASSERT_EQ(s->L_erg->text().left(3), QString::fromLatin1(c.label)) << n;
        platform::script::clearShown();
        s->pbWeiter->click();
        if (!c.refusal) {
            EXPECT_FALSE(platform::script::shownPrompts().join(QString()).contains(QStringLiteral("passt nicht"))) << n;
            EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), "12") << n;
            continue;
        }
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{QString::fromUtf8(c.refusal)}) << n;
        EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), "0") << n;
        EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ?"), {pnr}), 0) << n;
        // The entry stands for the person to correct.
        EXPECT_EQ(page(s), "entry") << n;
        EXPECT_EQ(s->L_erg->text().left(3), QString::fromLatin1(c.label)) << n;
        for (int i = 0; i < c.abo.size(); ++i) EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(i), c.abo.at(i)) << n;
        EXPECT_TRUE(s->pbWeiter->isEnabled());
        s->pbBGRAbbrechen->click();
    }
}

// A card with D (anti-A, anti-B, two anti-D, two controls): every cell read is filed, so the filed
// pick can be judged against its D and control cells, and the second reader sees them where they were read.
TEST_P(BgrCommit, ACardWithDFilesItsDAndControlCellsAsRead)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("BGRABD_ALL"), 1);
    setSetting(QStringLiteral("ANZEIGE_DETAIL_FIRST"), 1);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    s->SSTab1->setCurrentIndex(0);
    const QStringList read{"++++", "-", "+++", "++++", "-", "-"};
    for (int i = 0; i < read.size(); ++i) ASSERT_TRUE(userTypeCell(*s->vlxKT_BGErg[0], i, read.at(i)));
    enter(s, "A", "+");
    s->pbWeiter->click();
    ASSERT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "12");
    QMap<int, std::pair<QString, QString>> byCell;
    db().forEachRow(QStringLiteral("SELECT introhdata, Art, Ergebnis FROM rohdata WHERE pnr = '100' AND bereich = 'BGR1' AND "
                                   "bestimmung = 'ID' AND Gruppe = 'Blutgruppe' AND Art <> 'ERGEBNIS'"),
                    {}, [&](const QVariantList& r) {
                        const QString art = r.at(1).toString();
                        byCell.insert(serology::storedCell(r.at(0).toString(), QStringLiteral("100"), QStringLiteral("0002"),
                                                           QStringLiteral("Blutgruppe"), QStringLiteral("ID"), art),
                                      {art, r.at(2).toString()});
                    });
    serology::AboCells filed;
    for (const auto& [label, reading] : byCell) {
        filed.labels << label;
        filed.readings << reading;
    }
    EXPECT_EQ(byCell.keys(), (QList<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(filed.labels, (QStringList{"A", "B", "D", "D", "Ctrl", "Ctrl"}));
    EXPECT_EQ(filed.readings, read);
    EXPECT_EQ(serology::resultAgainstCells(QStringLiteral("A +"), {filed}), std::nullopt);
    EXPECT_EQ(serology::resultAgainstCells(QStringLiteral("A -"), {filed}),
              QStringLiteral("Das gewählte Ergebnis Rh negativ passt nicht zu den abgelesenen Reaktionen (Anti-D +++, Anti-D ++++). Bitte prüfen."));
    filed.readings[5] = QStringLiteral("(+)");
    EXPECT_EQ(serology::resultAgainstCells(QStringLiteral("A +"), {filed}),
              QStringLiteral("Das gewählte Ergebnis Rh positiv passt nicht zu den abgelesenen Reaktionen (Kontrolle (+)). Bitte prüfen."));

    secondReader(s, "13");
    for (int i = 0; i < read.size(); ++i) {
        EXPECT_EQ(s->vlxKT_BGErg[0]->cellValue(i), read.at(i)) << i;
        EXPECT_FALSE(s->vlxKT_BGErg[0]->isCellOpen(i)) << i;
    }
    s->pbBGRAbbrechen->click();
}

TEST_P(BgrCommit, ScreeningAtCommit)
{
    setSetting(QStringLiteral("AK_SCR_DETAIL_BGRANALYSE"), 1);
    struct Case {
        const char* result;
        const char* remark;
        int ekpos;
        int coombs;
        bool positive;
    } cases[] = {
        {"positiv", "", 0, 1, true},
        {"Positiv", "", 0, 0, false},
        {"negativ", "Eigenkontrolle positiv.", 0, 0, false},
        {"negativ", "Eigenkontrolle positiv.", 1, 0, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("M200000%1").arg(++n);  // the identification needs eight characters
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        booked.clear();
        setSetting(QStringLiteral("EKPOS_TO_AKBEST"), QString::number(c.ekpos));
        setSetting(QStringLiteral("AKSTPOS_TO_AKB_DCT_MCT"), c.coombs);
        s->FrAK->setEnabled(true);
        s->vlxKT_Erg->setVisible(true);
        s->vlxKT_Erg->setMethodCaption(0, QStringLiteral("LISS"));
        s->vlxKT_Erg->setMethodCaption(1, QStringLiteral("Papain"));
        s->vlxKT_Erg->setCellText(vlxKT_Detail::cellIndex(0, 0), QStringLiteral("-"));
        s->vlxKT_Erg->setCellText(vlxKT_Detail::cellIndex(2, 0), QStringLiteral("+"));
        s->vlxKT_Erg->setCellText(vlxKT_Detail::cellIndex(1, 1), QStringLiteral("-"));  // row 0 empty: no service
        s->efAnmerkung->setText(QString::fromUtf8(c.remark));
        s->sAksErg = QString::fromLatin1(c.result);
        s->storeScreening(pnr, QStringLiteral("0002"));
        EXPECT_EQ(value("SELECT erg FROM AK_SCREE WHERE pnr = ?", {pnr}), QString::fromLatin1(c.result));
        EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("pnr = ?"), {pnr}), c.positive ? 1 : 0) << c.result;
        EXPECT_EQ(count(QStringLiteral("MCoombs"), QStringLiteral("pnr = ?"), {pnr}), c.positive && c.coombs ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("dCoombs"), QStringLiteral("pnr = ?"), {pnr}), c.positive && c.coombs ? 1 : 0);
        EXPECT_EQ(booked, QStringList{pnr + QStringLiteral("/0002 AKS/L 1")});
        EXPECT_EQ(column("SELECT gruppe || '/' || art || '/' || ergebnis FROM rohdata WHERE pnr = ? AND bereich = 'AKSCREE' "
                         "AND bestimmung = 'IDCOOMBS' ORDER BY gruppe, art",
                         {pnr}),
                  (QStringList{"LISS/" + s->vlxKT_Erg->lineCaption(0) + "/-", "LISS/" + s->vlxKT_Erg->lineCaption(2) + "/+",
                               "Papain/" + s->vlxKT_Erg->lineCaption(1) + "/-"}));
        s->pbBGRAbbrechen->click();
    }
    // The month's screening counts of the ward: positive and negative apart.
    EXPECT_EQ(value("SELECT anzahl || '/' || positiv || '/' || negativ FROM akscraz"), "4/2/2");
    // A count that cannot be written takes its result back: the request stays open, nothing follows.
    const QString pnr = QStringLiteral("M2000009");
    frmBgranalyse* s = start(pnr);
    ASSERT_TRUE(s);
    booked.clear();
    s->FrAK->setEnabled(true);
    s->sAksErg = QStringLiteral("positiv");
    Proc::failStepForTest(QStringLiteral("ana_anz"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext});
    platform::script::clearShown();
    s->storeScreening(pnr, QStringLiteral("0002"));
    Proc::failStepForTest(QString(), 0);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
    EXPECT_TRUE(platform::script::shownPrompts().isEmpty()) << platform::script::shownPrompts().join('|').toStdString();
    EXPECT_EQ(value("SELECT erg FROM AK_SCREE WHERE pnr = ?", {pnr}), "<NULL>");
    EXPECT_EQ(count(QStringLiteral("ak_befun"), QStringLiteral("pnr = ?"), {pnr}), 0);
    EXPECT_TRUE(booked.isEmpty()) << booked.join('|').toStdString();
    EXPECT_EQ(value("SELECT anzahl || '/' || positiv || '/' || negativ FROM akscraz"), "4/2/2");
}

TEST_P(BgrCommit, DetailReadingsServicesAndTheWeakDOffer)
{
    setSetting(QStringLiteral("AUTOMAT_DUSUCHE"), 1);
    setSetting(QStringLiteral("DU_SUCHE"), QStringLiteral("DU"));
    struct Case {
        std::vector<std::pair<int, const char*>> rhId;  // cell, reading of the ID Rh row
        bool activeRequest;
        int answer;
        QStringList services;
        bool asked;
        int requests;
    } cases[] = {
        {{}, false, 0, {}, false, 0},
        {{{2, "++++"}}, false, platform::vbYes, {"RH 0", "AGNWP 1"}, true, 1},
        {{{0, "+"}, {1, "+"}, {2, "++++"}}, false, platform::vbNo, {"RH 2", "AGNWP 1"}, true, 0},
        {{{0, "++++"}, {2, "++++"}}, false, 0, {"RH 1", "AGNWP 1"}, false, 0},
        {{{0, "+"}, {2, "+++"}}, false, 0, {"RH 1", "AGNWP 1"}, false, 0},
        {{{2, "++++"}}, true, 0, {"RH 0", "AGNWP 1"}, false, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("30%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        booked.clear();
        platform::script::clearShown();
        if (c.activeRequest) row("DU_SUCH", {"INTDC", "pnr", "Aufnahme", "aktiv"}, {pnr + "D", pnr, QStringLiteral("0002"), -1});
        for (vlxBgrDetail* d : {s->vlxKT_BGErg[0], s->vlxKT_BGErg[1], s->vlxKT_SGPErg[0], s->vlxKT_SGPErg[1], s->vlxKT_RhErg[0],
                                s->vlxKT_RhErg[1], s->vlxBgrDetail1})
            d->clearCells();
        for (const auto& [cell, reading] : c.rhId) s->vlxKT_RhErg[0]->setCellValue(cell, QString::fromLatin1(reading));
        if (c.answer) platform::script::answer(c.answer);
        QString p = QStringLiteral(" ") + pnr, a = QStringLiteral("0002 ");
        s->bgr_detail_prepare(p, a, QStringLiteral("BGR1"));
        EXPECT_EQ(p, pnr);
        EXPECT_EQ(a, "0002");
        QStringList services;
        for (const QString& b : booked) services << b.section(QLatin1Char(' '), 1);
        EXPECT_EQ(services, c.services) << n;
        EXPECT_EQ(platform::script::shownPrompts().contains(
                      QStringLiteral("Die Teststärke von D ist geringer als jene von CDE. Möchten Sie eine Du-Suche in Auftrag geben?")),
                  c.asked)
            << n;
        EXPECT_EQ(count(QStringLiteral("DU_SUCH"), QStringLiteral("pnr = ?"), {pnr}), c.requests) << n;
        EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ? AND gruppe = 'Rhesus'"), {pnr}) > 0, !c.rhId.empty());
        s->pbBGRAbbrechen->click();
    }
}

// The reaction rows of one reading stand or fall together: a failure after the first row's cells
// leaves none of them, so no reading is later judged against half its cells.
TEST_P(BgrCommit, AFailedReactionRowLeavesNoneOfTheReadingsCells)
{
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    for (int k = 0; k < 3; ++k) s->vlxKT_BGErg[0]->setCellValue(k, k == 1 ? QStringLiteral("-") : QStringLiteral("++++"));
    for (int k = 0; k < 5; ++k) s->vlxKT_RhErg[0]->setCellValue(k, k >= 3 ? QStringLiteral("-") : QStringLiteral("++++"));
    // The first row's cells are written, then its own booking step fails; the user goes on.
    Proc::failStepForTest(QStringLiteral("write_detail"), 2);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    QString p = QStringLiteral("100"), a = QStringLiteral("0002");
    s->bgr_detail_prepare(p, a, QStringLiteral("BGR1"));
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = '100'")), 0);
    // A second try files them whole.
    s->bgr_detail_prepare(p, a, QStringLiteral("BGR1"));
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = '100' AND gruppe = 'Blutgruppe'")), 4);  // A, B, AB, the result
    EXPECT_GT(count(QStringLiteral("rohdata"), QStringLiteral("pnr = '100' AND gruppe = 'Rhesus'")), 4);
}

// A reading and the cells it rests on are one unit of work: a failed cell row leaves no reading, a
// refused reading no cells, a confirming one files its cells with the confirmation, and a withdrawn
// first reading takes its cells with it.
struct ReadingWithCells : BgrCommit {
    void SetUp() override
    {
        BgrCommit::SetUp();
        if (IsSkipped()) return;
        setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
        setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    }
    // The first reader's ABO cells of group A and her pick "A +".
    static void readA(frmBgranalyse* s)
    {
        s->SSTab1->setCurrentIndex(0);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(userTypeCell(*s->vlxKT_BGErg[0], k, k == 1 ? QStringLiteral("-") : QStringLiteral("++++")));
        enter(s, "A", "+");
    }
    // The second reader's own Rh cells (D, D, CDE positive, both controls negative) and her pick.
    static void readRh(frmBgranalyse* s, const char* abo)
    {
        s->SSTab1->setCurrentIndex(0);
        for (int k = 0; k < 5; ++k) ASSERT_TRUE(userTypeCell(*s->vlxKT_RhErg[0], k, k >= 3 ? QStringLiteral("-") : QStringLiteral("++++")));
        enter(s, abo, "+");
    }
    int cells(const char* where) { return count(QStringLiteral("rohdata"), QStringLiteral("pnr = '100' AND ") + QString::fromLatin1(where)); }
};

TEST_P(ReadingWithCells, AFailedCellRowLeavesNoReading)
{
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    readA(s);
    // A cell row fails inside the reading's unit and the person goes on: nothing of either stays.
    Proc::failStepForTest(QStringLiteral("write_detail"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    s->pbWeiter->click();
    EXPECT_GT(ErrDesk::instance().errorsShown(), 0);
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "0");
    EXPECT_EQ(cells("1 = 1"), 0);
}

TEST_P(ReadingWithCells, ARefusedSecondReadingLeavesNoCellsAndTakesTheFirstReadingsWithIt)
{
    setSetting(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 0);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    readA(s);
    s->pbWeiter->click();
    ASSERT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "12");
    ASSERT_GT(cells("bereich = 'BGR1' AND aktiv = -1"), 0);
    secondReader(s, "13");
    readRh(s, "B");
    platform::script::clearShown();
    s->pbWeiter->click();
    EXPECT_TRUE(platform::script::shownPrompts().contains(QStringLiteral("Die Blutgruppe stimmt nicht mit der Ersteingabe überein!")))
        << platform::script::shownPrompts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "0");
    EXPECT_EQ(cells("bereich = 'BGR2'"), 0);
    EXPECT_EQ(cells("aktiv = -1"), 0);
    EXPECT_GT(cells("bereich = 'BGR1' AND aktiv = 0"), 0);
}

// The refused second reading prints the work sheet again (no printer: a file): the line says that
// nothing was stored and keeps the reprint's note.
TEST_P(ReadingWithCells, ARefusedSecondReadingKeepsTheNoteOfItsReprintedWorkSheet)
{
    setSetting(QStringLiteral("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG"), 1);
    QTemporaryDir templates;
    QFile::copy(qEnvironmentVariable("HEMORA_SOURCE_DIR") + QStringLiteral("/templates/bgrarb.rpt"), templates.filePath(QStringLiteral("bgrarb.rpt")));
    gReportPath = templates.path() + QLatin1Char('/');
    // A workstation without a printer: each print's file is noted on the line.
    struct FilePrinters : reports::RecordingPrinters {
        void print(const Released& r, reports::Report& report, const QString& printer, int paperSource, int copies) override
        {
            RecordingPrinters::print(r, report, printer, paperSource, copies);
            menus::sayPrinted(QStringLiteral("bgrarb.pdf"), QStringLiteral("Druckausgabe"));
        }
    };
    auto filePrinters = std::make_shared<FilePrinters>();
    reports::setPrinterSystem(filePrinters);
    reports::setDatabaseOpener([this] { return openAnother(); });
    const auto restore = qScopeGuard([] {
        reports::setPrinterSystem(nullptr);
        reports::setDatabaseOpener({});
        gReportPath.clear();
    });
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    readA(s);
    s->pbWeiter->click();
    secondReader(s, "13");
    readRh(s, "B");
    menus::say(QStringLiteral("eine ältere Zeile"));
    QTest::mouseClick(s->pbWeiter, Qt::LeftButton);
    ASSERT_FALSE(filePrinters->jobs().isEmpty());
    EXPECT_EQ(menus::said(), QStringLiteral("Blutgruppe für Patient 100, Aufnahme 0002: nichts gespeichert \u2013 "
                                            "Kein Drucker eingerichtet: Ausdruck gespeichert als bgrarb.pdf"));
}

TEST_P(ReadingWithCells, AConfirmingReadingFilesItsCellsWithTheConfirmation)
{
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    readA(s);
    s->pbWeiter->click();
    secondReader(s, "13");
    readRh(s, "A");
    s->pbWeiter->click();
    ASSERT_EQ(page(s), "findings");
    EXPECT_EQ(cells("bereich = 'BGR2'"), 0);
    s->pbBefWeiter->click();
    EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE aktiv = -1"), "13");
    EXPECT_GT(cells("bereich = 'BGR2' AND gruppe = 'Rhesus' AND aktiv = -1"), 0);
}

TEST_P(BgrCommit, SerumCounterCheckRowsAndP1P2Billing)
{
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    setSetting(QStringLiteral("P1P2_VERRECHNUNG"), 1);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    booked.clear();
    for (vlxBgrDetail* d : s->vlxKT_SGPErg) d->setCellCount(6);
    s->vlxKT_SGPErg[0]->setCellValue(0, QStringLiteral("-"));
    s->vlxKT_SGPErg[0]->setCellValue(4, QStringLiteral("+"));
    s->vlxKT_SGPErg[1]->setCellValue(4, QStringLiteral("+"));
    s->vlxKT_SGPErg[1]->setCellValue(1, QStringLiteral("NAVI"));
    QString p = QStringLiteral("100"), a = QStringLiteral("0002");
    s->bgr_detail_prepare(p, a, QStringLiteral("BGR2"));
    // "ISO" for the ID part; P1 filled in both rows and P2 in neither: "AKS/P" once.
    EXPECT_EQ(booked, (QStringList{"100/0002 ISO 1", "100/0002 AKS/P 1"}));
    EXPECT_GT(count(QStringLiteral("rohdata"), QStringLiteral("gruppe = 'Serum-GP' AND bestimmung = 'ROE' AND bereich = 'BGR2'")), 0);
}

TEST_P(BgrCommit, RhFormulaCommit)
{
    setSetting(QStringLiteral("LEISTUNG_RHFORMEL"), 1);
    struct Case {
        const char* current;  // the patient's blood group
        const char* entered;  // the composed text
        std::vector<int> answers;
        QStringList titles;
        bool stored;
    } cases[] = {
        {"A +CcD.ee -", "A +CcD.e  -", {}, {}, false},             // five characters: refused
        {"A +", "A +CcD.ee -", {}, {}, true},                        // nothing current: no question
        {"A +CCD.ee -", "A +CcD.ee -", {platform::vbNo}, {"RH-FORMEL"}, false},
        {"A +CcD.ee +", "A +CcD.ee -", {platform::vbYes}, {"KELL"}, true},
        {"A +CCD.ee +", "A +CcD.ee -", {platform::vbNo, platform::vbYes}, {"RH-FORMEL", "KELL"}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("40%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        booked.clear();
        platform::script::clearShown();
        for (int a : c.answers) platform::script::answer(a);
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = ?"), {QString::fromLatin1(c.current), pnr});
        s->sBgrKomplett = QString::fromLatin1(c.entered);
        s->vlxBgrDetail1->setCellCount(6);
        s->vlxBgrDetail1->clearCells();
        s->vlxBgrDetail1->setCellValue(1, QStringLiteral("+"));  // no reading in cell 0: no detail rows
        s->rhFormulaCommit(pnr, QStringLiteral("0002"), QString());
        QStringList titles;
        for (const auto& d : platform::script::shown()) {
            if (d.prompt == QStringLiteral("Rh-Formel unvollständig eingegeben, das Ergebnis wird NICHT gespeichert !")) {
                EXPECT_EQ(n, 1);
            } else {
                titles << d.title;
            }
        }
        EXPECT_EQ(titles, c.titles) << n;
        EXPECT_EQ(booked, c.stored ? QStringList{pnr + QStringLiteral("/0002 AKI/E 1")} : QStringList{}) << n;
        EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ?"), {pnr}), 0);
        EXPECT_EQ(page(s), "list");
    }
}

// The master's text "A +" with formula "CcD.ee" and Kell "-" in its rh and kell columns: the mode
// asks about them like a formula in the text, and No leaves them standing.
TEST_P(BgrCommit, RhFormulaCommitAsksAboutTheMastersFormulaColumns)
{
    int n = 0;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        const QString pnr = QStringLiteral("45%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        platform::script::clearShown();
        for (int i = 0; i < 2; ++i) platform::script::answer(yes ? platform::vbYes : platform::vbNo);
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'A +', rh = 'CcD.ee', kell = '-' WHERE pnr = ?"), {pnr});
        s->sBgrKomplett = QStringLiteral("A +ccD.EE +");
        s->vlxBgrDetail1->setCellCount(6);
        s->vlxBgrDetail1->clearCells();
        s->rhFormulaCommit(pnr, QStringLiteral("0002"), QString());
        QStringList titles;
        for (const auto& d : platform::script::shown()) titles << d.title;
        EXPECT_EQ(titles, (QStringList{"RH-FORMEL", "KELL"})) << platform::script::shownPrompts().join('|').toStdString();
        EXPECT_EQ(value("SELECT rh FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr}).trimmed(), yes ? "ccD.EE" : "CcD.ee");
        EXPECT_EQ(value("SELECT kell FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr}).trimmed(), yes ? "+" : "-");
    }
}

TEST_P(BgrCommit, DoubleDeterminationByTwoUsersUpToTheFindingsPage)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    // User 12: the first reading with a detail reading, a screening and a remark.
    enter(s, "A", "+");
    s->vlxKT_BGErg[0]->setCellValue(0, QStringLiteral("++++"));
    s->vlxPosNegNT2->setText(QStringLiteral("negativ"));
    s->efAnmerkung->setText(QStringLiteral("Probe leicht hämolytisch"));
    s->pbWeiter->click();
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "12");
    EXPECT_EQ(value("SELECT erg FROM AK_SCREE WHERE pnr = '100'"), "negativ");
    EXPECT_EQ(value("SELECT Anm1 FROM Dat_An WHERE pnr = '100'"), "Probe leicht hämolytisch");
    EXPECT_GT(count(QStringLiteral("rohdata"), QStringLiteral("pnr = '100' AND bereich = 'BGR1' AND gruppe = 'Blutgruppe'")), 0);
    EXPECT_EQ(page(s), "list");
    EXPECT_TRUE(s->pbWeiter->isEnabled());
    EXPECT_TRUE(menus::said().startsWith(QStringLiteral("Blutgruppe A +"))) << menus::said().toStdString();
    EXPECT_TRUE(menus::said().endsWith(QStringLiteral("Zweiteingabe durch eine andere Person ausstehend"))) << menus::said().toStdString();

    // User 13: an agreeing second reading opens the findings page.
    secondReader(s, "13");
    enter(s, "A", "+");
    s->pbWeiter->click();
    ASSERT_EQ(page(s), "findings");
    EXPECT_EQ(s->iBefundNachKontrolle, 1);
    s->Check[2]->setChecked(true);
    s->efBefundtxt->setPlainText(QStringLiteral("Kälteagglutinine, bitte\nKontrolle; danke"));
    s->TInt->setText(QStringLiteral("intern"));
    s->pbBefWeiter->click();
    EXPECT_EQ(page(s), "list");
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = '100' AND aktiv = -1").left(3), "A +");
    EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE pnr = '100' AND aktiv = -1"), "13");
    EXPECT_EQ(column("SELECT Inhalt FROM befuakan ORDER BY Intbakan"),
              (QStringList{"Die Beschriftung der eingesandten Probe ist mangelhaft! Für die Identität derselben wird keine Gewähr übernommen!",
                           "Kälteagglutinine, bitte\nKontrolle; danke"}));
    EXPECT_EQ(value("SELECT Anm FROM IntAnm WHERE pnr = '100'"), "intern");
    EXPECT_EQ(value("SELECT anzahl FROM bgranz"), "1");
    EXPECT_TRUE(s->pbBefWeiter->isEnabled());
    EXPECT_TRUE(s->LStatusp11->isHidden());
    EXPECT_FALSE(menus::said().contains(QStringLiteral("Zweiteingabe"))) << menus::said().toStdString();
}

TEST_P(BgrCommit, AFailingRemarkWriteLeavesTheFindingsCommitUndone)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    ASSERT_EQ(agreeingReadings(s), "findings");
    const QString code2 = value("SELECT code2 FROM patbgr_a WHERE aktiv = -1");
    const QString master = value("SELECT Bgr FROM patstamm WHERE aktiv = -1");
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("CHECKKORVADOC4BGREINGABE"), 0);
    gUserArztCode = QStringLiteral("A13");
    s->TInt->setText(QStringLiteral("intern"));
    s->efBefundtxt->setPlainText(QStringLiteral("freier Befundtext"));
    // The internal remark is written last in the storing block; it fails and the user goes on.
    Proc::failStepForTest(QStringLiteral("write_to_anmerkung"), 1);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    s->pbBefWeiter->click();
    EXPECT_EQ(page(s), "findings");
    EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE aktiv = -1"), code2);
    EXPECT_EQ(value("SELECT code3 FROM patbgr_a WHERE aktiv = -1"), "0");
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE aktiv = -1"), master);
    EXPECT_EQ(count(QStringLiteral("befuakan")), 0);
    EXPECT_EQ(count(QStringLiteral("bgranz")), 0);
    EXPECT_EQ(s->efBefundtxt->toPlainText(), "freier Befundtext");
    EXPECT_TRUE(s->pbBefWeiter->isEnabled());
    // A second try stores it whole.
    s->pbBefWeiter->click();
    EXPECT_EQ(page(s), "list");
    EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE aktiv = -1"), "13");
    EXPECT_EQ(value("SELECT code3 FROM patbgr_a WHERE aktiv = -1"), "13");
    EXPECT_EQ(count(QStringLiteral("befuakan")), 1);
}

TEST_P(BgrCommit, AFindingsPageWithAFailedArchiveCheckStoresTheReadingButValidatesNothing)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    ASSERT_EQ(agreeingReadings(s), "findings");
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("CHECKKORVADOC4BGREINGABE"), 1);
    setSetting(QStringLiteral("LGAPORTWERK_TRYS2READ"), 1);
    gUserArztCode = QStringLiteral("A13");
    s->efBefundtxt->setPlainText(QStringLiteral("freier Befundtext"));
    // The archive request cannot be written; the user goes on and takes the local data.
    Proc::failStepForTest(QStringLiteral("CheckKorvadoc"), 3);
    ErrDesk::instance().scriptChoices({ErrDesk::ContinueNext, ErrDesk::ContinueNext, ErrDesk::ContinueNext});
    platform::script::answer(platform::vbYes);
    platform::script::clearShown();
    s->pbBefWeiter->click();
    // The second reading stands, but nobody vouched for it: not physician-validated, back to validation.
    EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE aktiv = -1"), "13");
    EXPECT_EQ(value("SELECT code3 FROM patbgr_a WHERE aktiv = -1"), "-10");
    EXPECT_TRUE(platform::script::shownPrompts().contains(findings::kHeldBackText)) << platform::script::shownPrompts().join('|').toStdString();
}

// Formula cells read by hand stay as read, and a pick of other pairs is refused against them.
TEST_P(BgrCommit, FormulaCellsReadByHandStayAndMustAgreeWithThePick)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);  // C, Cw, c, E, e, Kell
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    const QStringList read{QStringLiteral("++++"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("++++")};
    for (int i = 0; i < read.size(); ++i) ASSERT_TRUE(userTypeCell(*s->vlxBgrDetail1, i, read.at(i)));
    enter(s, "A", "+");
    ASSERT_TRUE(userPick(*s->vlxRhC1, QStringLiteral("cc")));
    ASSERT_TRUE(userPick(*s->vlxRhE1, QStringLiteral("EE")));
    platform::script::clearShown();
    s->pbWeiter->click();
    for (int i = 0; i < read.size(); ++i) EXPECT_EQ(s->vlxBgrDetail1->cellValue(i), read.at(i)) << i;
    ASSERT_EQ(platform::script::shownPrompts().size(), 1) << platform::script::shownPrompts().join('|').toStdString();
    EXPECT_TRUE(platform::script::shownPrompts().at(0).contains(QStringLiteral("Anti-C ++++, Anti-c -, Anti-E -, Anti-e ++++")))
        << platform::script::shownPrompts().at(0).toStdString();
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE aktiv = -1"), "0");
    EXPECT_EQ(page(s), "entry");
}

// A formula read off the row by hand, beside an Rh row read by hand, is the person's formula reading:
// it is filed with the group, or the commit says why not; never left out in silence.
TEST_P(BgrCommit, FormulaReadByHandIsFiledOrRefusedNeverDropped)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);  // C, Cw, c, E, e, Kell
    setSetting(QStringLiteral("RH_DETAIL_ERG"), 0);
    const QString pos = QStringLiteral("++++"), neg = QStringLiteral("-");
    struct Case {
        QStringList formula;
        const char* filed;  // nullptr: refused, nothing filed
    } cases[] = {
        {{pos, neg, pos, neg, pos}, "A +CcD.ee"},
        {{neg, neg, pos, pos, pos}, "A +ccD.Ee"},
        {{pos, neg, pos}, nullptr},            // only the C pair read
        {{QString(), QString(), QString(), pos, neg}, nullptr},  // only the E pair read
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("M6000%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(userTypeCell(*s->vlxKT_BGErg[0], k, k == 1 ? neg : pos));
        for (int k = 0; k < 5; ++k) ASSERT_TRUE(userTypeCell(*s->vlxKT_RhErg[0], k, k >= 3 ? neg : pos));
        for (int k = 0; k < c.formula.size(); ++k) {
            if (!c.formula.at(k).isEmpty()) {
                ASSERT_TRUE(userTypeCell(*s->vlxBgrDetail1, k, c.formula.at(k)));
            }
        }
        enter(s, "A", "+");
        platform::script::clearShown();
        s->pbWeiter->click();
        const QString reading = value("SELECT BGR FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr});
        if (c.filed) {
            EXPECT_EQ(reading.trimmed(), QString::fromLatin1(c.filed)) << n;
            EXPECT_FALSE(platform::script::shownPrompts().contains(serology::kFormulaNotTakenText)) << n;
        } else {
            EXPECT_EQ(platform::script::shownPrompts(), QStringList{serology::kFormulaNotTakenText}) << n;
            EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), "0") << n;
            EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ?"), {pnr}), 0) << n;
            EXPECT_EQ(page(s), "entry") << n;
            for (int k = 0; k < c.formula.size(); ++k) EXPECT_EQ(s->vlxBgrDetail1->cellValue(k), c.formula.at(k)) << n << ' ' << k;
            s->pbBGRAbbrechen->click();
        }
    }
}

// The text filed follows the sign as it is read now: no D part of an earlier sign, and no longer
// result once only the ABO part is left, stays in the label or goes into the reading.
TEST_P(BgrCommit, TheResultFiledFollowsTheSignNowReadNotAnEarlierOne)
{
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("RH_DETAIL_ERG"), 0);
    const QString pos = QStringLiteral("++++"), neg = QStringLiteral("-");
    const QStringList rhPos{pos, pos, pos, neg, neg}, rhNeg{neg, neg, neg, neg, neg}, unread(5, QString());
    struct Case {
        const char* what;
        QStringList steps;  // "RH:<sign>" picked, "ROW:+" / "ROW:-" / "ROW:" the Rh row read or emptied, "C:", "E:"
        const char* label;  // trimmed
        const char* filed;  // nullptr: nothing filed, a group must be chosen
    } cases[] = {
        {"picked +, then N", {"RH:+", "C:Cc", "E:ee", "RH:N"}, "A N", "A N"},
        {"read +, read again -", {"ROW:+", "C:cc", "E:ee", "ROW:-"}, "A -ccddee", "A -ccddee"},
        {"read +, emptied", {"ROW:+", "ROW:"}, "A", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pnr = QStringLiteral("M7000%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        s->SSTab1->setCurrentIndex(0);
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(userTypeCell(*s->vlxKT_BGErg[0], k, k == 1 ? neg : pos));
        for (const QString& step : c.steps) {
            const QString what = step.section(QLatin1Char(':'), 0, 0), v = step.section(QLatin1Char(':'), 1);
            if (what == QLatin1String("RH")) ASSERT_TRUE(userPick(*s->vlxRhplus1, v));
            else if (what == QLatin1String("C")) ASSERT_TRUE(userPick(*s->vlxRhC1, v));
            else if (what == QLatin1String("E")) ASSERT_TRUE(userPick(*s->vlxRhE1, v));
            else {
                const QStringList& row = v == QLatin1String("+") ? rhPos : v == QLatin1String("-") ? rhNeg : unread;
                for (int k = 0; k < row.size(); ++k) ASSERT_TRUE(userTypeCell(*s->vlxKT_RhErg[0], k, row.at(k)));
            }
        }
        EXPECT_EQ(s->L_erg->text().trimmed(), QString::fromLatin1(c.label));
        platform::script::clearShown();
        s->pbWeiter->click();
        if (c.filed) {
            EXPECT_EQ(value("SELECT BGR FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}).trimmed(), QString::fromLatin1(c.filed))
                << platform::script::shownPrompts().join(u'|').toStdString();
            continue;
        }
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{QStringLiteral("Sie müssen eine Blutgruppe wählen!")});
        EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), "0");
        s->pbBGRAbbrechen->click();
    }
}

// The page confirms a second reading compared with another person's first reading of this sample
// on every setting of the site; after a first reading (or with none) it keeps its texts and
// confirms nothing.
TEST_P(BgrCommit, FindingsPageStoresAComparedSecondReadingOnEverySetting)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    struct Case {
        const char* page;
        int entries;
        const char* auf;
        bool remarks;  // the page stores the remarks: the site leaves them to it
    } cases[] = {
        {"0", 1, "0002", true}, {"1", 1, "0001", true}, {"1", 1, "0002", false}, {"1", 2, "0002", true}, {"2", 1, "0001", false},
    };
    int n = 0;
    for (const bool compared : {false, true}) {
        for (const Case& c : cases) {
            const QString pnr = QStringLiteral("M50000%1").arg(++n, 2, 10, QLatin1Char('0'));
            setSetting(QStringLiteral("BGR_KONTROLLE_TEXTSEITE"), QString::fromLatin1(c.page));
            setSetting(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), c.entries);
            frmBgranalyse* s = start(pnr, QString::fromLatin1(c.auf));
            ASSERT_TRUE(s);
            // Another person's first reading, with which this one was compared, or none at all.
            if (compared) db().execute(QStringLiteral("UPDATE patbgr_a SET code1 = 7, BGR = 'A +' WHERE pnr = ?"), {pnr});
            s->sBgrKomplett = QStringLiteral("A +");
            s->bConfirmsFirstReading = compared;
            s->picBefund->setVisible(true);
            s->picBlutgruppen->setVisible(false);
            s->efBefundtxt->setPlainText(QStringLiteral("Text"));
            s->efAnmerkung->setText(QStringLiteral("Bemerkung"));
            s->pbBefWeiter->click();
            const bool stores = compared;
            EXPECT_EQ(count(QStringLiteral("Dat_An"), QStringLiteral("pnr = ?"), {pnr}), c.remarks ? 1 : 0) << n;
            EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = ?", {pnr}), stores ? "A +" : "<NULL>") << n;
            EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), stores ? "12" : "0") << n;
            // The texts and the ward's count come either way.
            EXPECT_EQ(count(QStringLiteral("befuakan")), n);
            EXPECT_EQ(value("SELECT anzahl FROM bgranz"), QString::number(n));
        }
    }
}

// Master "NBN"; person 7 read "A +", person 12 reads "A +" Kell negative: confirmed either way.
// Answered Yes, the master takes ABO, sign and Kell with it; answered No, the master stays.
TEST_P(BgrCommit, AConfirmationOverANotDeterminableMasterIsStoredWithItsKell)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    struct Case {
        bool yes;
        const char* master;
    } cases[] = {{true, "A +        -"}, {false, "NBN"}};
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("N60000%1").arg(++n);
        frmBgranalyse* s = onFindingsPage(pnr, QStringLiteral("NBN"), "A +", QStringLiteral("A +       -"));
        ASSERT_TRUE(s);
        s->overwrite_ = {c.yes, c.yes};
        platform::script::clearShown();
        s->pbBefWeiter->click();
        EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), "12") << c.yes;
        EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr}), c.master) << c.yes;
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0) << c.yes;
        EXPECT_TRUE(platform::script::shown().isEmpty()) << platform::script::shownPrompts().join('|').toStdString();
    }
}

// Master "A +CcD.ee-" (Kell negative); person 7 read "A +CcD.ee+", person 12 reads the same: two
// agreeing readings of one tube, which may be the wrong tube of her ABO and sign. The page asks
// "KELL" first: No stores nothing of the confirmation and the page moves on, Yes stores it and the
// master takes the Kell.
TEST_P(BgrCommit, AConfirmationReplacesTheMastersKellOnlyOnTheAnswerToItsQuestion)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    int n = 0;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        const QString pnr = QStringLiteral("K70000%1").arg(++n);
        frmBgranalyse* s = onFindingsPage(pnr, QStringLiteral("A +CcD.ee-"), "A +CcD.ee+", QStringLiteral("A +CcD.ee+"));
        ASSERT_TRUE(s);
        s->efBefundtxt->setPlainText(QStringLiteral("Text"));
        platform::script::clearShown();
        platform::script::answer(yes ? platform::vbYes : platform::vbNo);
        s->pbBefWeiter->click();
        ASSERT_GE(platform::script::shown().size(), 1);
        const platform::ShownDialog& q = platform::script::shown()[0];
        EXPECT_EQ(q.title, QStringLiteral("KELL"));
        EXPECT_TRUE(q.prompt.startsWith(QStringLiteral("Kell ist unterschiedlich zum aktuell gültigen für den Patienten !!\r\nKell aktuell: "
                                                       "\r\nKELL negativ\r\nKell jetzt eingegeben: \r\nKELL positiv\r\n")))
            << q.prompt.toStdString();
        EXPECT_EQ(q.buttons, platform::vbYesNo | platform::vbQuestion);
        EXPECT_EQ(platform::script::shown().size(), 1) << platform::script::shownPrompts().join('|').toStdString();
        EXPECT_EQ(value("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), yes ? "12" : "0");
        EXPECT_EQ(value("SELECT kell FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr}), yes ? "+" : "<NULL>");
        const QString master = value("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr});
        EXPECT_EQ(master.endsWith(QLatin1Char('+')), yes) << master.toStdString();
        EXPECT_EQ(count(QStringLiteral("befuakan")), yes ? 1 : 0);
        EXPECT_EQ(menus::said().contains(QStringLiteral("nichts gespeichert")), !yes) << menus::said().toStdString();
        EXPECT_TRUE(s->pbBefWeiter->isEnabled());
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    }
}

// User 12 reads "A +" as the first reading of a further admission, the page follows, "Weiter": the
// same person's page confirms nothing, the empty master stays empty; the remark stays with it.
TEST_P(BgrCommit, AFirstReadingIsNeverConfirmedByItsOwnFindingsPage)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("BGR_KONTROLLE_TEXTSEITE"), QStringLiteral("1"));
    setSetting(QStringLiteral("BGR_KONTROLLE_ANZ_EINGABEN"), 2);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    enter(s, "A", "+");
    s->pbWeiter->click();
    ASSERT_EQ(page(s), "findings");
    ASSERT_EQ(value("SELECT code1 || '/' || code2 FROM patbgr_a WHERE aktiv = -1"), "12/0");
    s->efAnmerkung->setText(QStringLiteral("Probe leicht hämolytisch"));
    s->pbBefWeiter->click();
    EXPECT_EQ(value("SELECT code1 || '/' || code2 || '/' || BGR FROM patbgr_a WHERE aktiv = -1"), "12/0/A +");
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE aktiv = -1"), "<NULL>");
    EXPECT_EQ(count(QStringLiteral("Dat_An")), 1);

    // Nor by the same person's second reading: refused, the first reading kept for another person.
    platform::script::clearShown();
    {
        std::optional<QString> refusal;
        db().transaction([&] {
            refusal = bloodgroup::checkAgainstStored(db(), {QStringLiteral("100"), QStringLiteral("0002"), bloodgroup::Road::Confirmation,
                                                            QStringLiteral("A +")})
                          .refusal();
        });
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(*refusal, bloodgroup::sameReaderText());
    }
}

TEST_P(BgrCommit, ASecondReadingConfirmsOnlyTheFirstReadingThatStillStands)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    ASSERT_EQ(agreeingReadings(s), "findings");
    // Another workstation withdraws the first reading while the findings page is open (and
    // prints no request list here).
    setSetting(QStringLiteral("ONLY_ONE_BGARBLISTE"), 2);
    db::Database other = openAnother();
    Module8::reset_codeandbgr(QStringLiteral("100"), QStringLiteral("0002"), other);
    platform::script::clearShown();
    s->efBefundtxt->setPlainText(QStringLiteral("Text"));
    s->pbBefWeiter->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("anderen Arbeitsplatz")));
    EXPECT_EQ(value("SELECT code1 || '/' || code2 || '/' || COALESCE(BGR, '') FROM patbgr_a WHERE aktiv = -1"), "0/0/");
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE aktiv = -1"), "<NULL>");
    EXPECT_EQ(count(QStringLiteral("befuakan")), 0);
    EXPECT_EQ(count(QStringLiteral("bgranz")), 0);
    EXPECT_EQ(page(s), "list");
    EXPECT_TRUE(s->pbBefWeiter->isEnabled());
}

// The second reading's writer refuses the run the first reading was read from: nothing of the
// page's unit stands, neither the master nor the confirmation nor the texts, and the line says so.
TEST_P(BgrCommit, AFindingsPageStoresNothingOfASecondReadingItsWriterRefused)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("ASTM"), 1);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    ASSERT_EQ(agreeingReadings(s), "findings");
    // The link's one group test, filed before the first reading was stored, shown beside the second.
    row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "WANNEIN", "AKTIV"},
        {"100", "0002", "BGR", "RESULT", "KH1", "2000.01.0100:00:00", -1});
    s->astm[static_cast<size_t>(IBgrAnalysisScreen::AstmSet::Bgr)] = {QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("BGR"),
                                                                       QStringLiteral("KH1"), QStringLiteral("2000.01.0100:00:00")};
    platform::script::clearShown();
    s->efBefundtxt->setPlainText(QStringLiteral("Text"));
    s->pbBefWeiter->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("ist der Lauf der Ersteingabe"))) << platform::script::shown()[0].prompt.toStdString();
    EXPECT_EQ(value("SELECT code1 || '/' || code2 FROM patbgr_a WHERE aktiv = -1"), "12/0");
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE aktiv = -1"), "<NULL>");
    EXPECT_EQ(value("SELECT ASTMSTATUS FROM ASTMSamples WHERE PNR = '100'"), "RESULT");
    EXPECT_EQ(count(QStringLiteral("befuakan")), 0);
    EXPECT_EQ(count(QStringLiteral("bgranz")), 0);
    EXPECT_FALSE(menus::said().contains(QStringLiteral("bestätigt"))) << menus::said().toStdString();
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(BgrCommit, AFirstReadingStoredOnAnotherWorkstationIsNeitherOverwrittenNorBuiltUpon)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("KONS_AUSW_NACH_ERSTEINGABE"), 1);
    setSetting(QStringLiteral("DETAIL_BEI_BLUTGRUPPE"), 1);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    enter(s, "A", "+");
    s->vlxKT_BGErg[0]->setCellValue(0, QStringLiteral("++++"));
    s->efAnmerkung->setText(QStringLiteral("Probe leicht hämolytisch"));
    s->TInt->setText(QStringLiteral("Probe nachfordern"));
    openAnother().execute(QStringLiteral("UPDATE patbgr_a SET code1 = 13, BGR = 'B +' WHERE pnr = '100'"));
    platform::script::clearShown();
    s->pbWeiter->click();
    EXPECT_EQ(value("SELECT code1 || '/' || BGR FROM patbgr_a WHERE aktiv = -1"), "13/B +");
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE aktiv = -1"), "<NULL>");
    EXPECT_EQ(count(QStringLiteral("patkr_a")), 0);
    EXPECT_EQ(count(QStringLiteral("Dat_An")), 0);
    EXPECT_EQ(count(QStringLiteral("IntAnm")), 0);
    EXPECT_EQ(count(QStringLiteral("rohdata")), 0);
    EXPECT_EQ(platform::script::shown().size(), 1);
    EXPECT_EQ(page(s), "list");
    EXPECT_TRUE(s->pbWeiter->isEnabled());
}

TEST_P(BgrCommit, TheInternalRemarkOfEveryReadingIsStoredOnce)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    enter(s, "A", "+");
    s->TInt->setText(QStringLiteral("Probe nachfordern"));
    s->pbWeiter->click();
    EXPECT_EQ(column(QStringLiteral("SELECT Anm FROM IntAnm")), QStringList{QStringLiteral("Probe nachfordern")});
    // The second reading's remark goes with the findings page, once.
    secondReader(s, "13");
    enter(s, "A", "+");
    s->TInt->setText(QStringLiteral("Kontrolle ok"));
    s->pbWeiter->click();
    ASSERT_EQ(page(s), "findings");
    s->pbBefWeiter->click();
    EXPECT_EQ(column(QStringLiteral("SELECT Anm FROM IntAnm ORDER BY Anm")),
              (QStringList{QStringLiteral("Kontrolle ok"), QStringLiteral("Probe nachfordern")}));
}

// The Rh-formula mode: patients with their master group and open Rh-formula request, on the panel.
// The master corrected on another workstation while the findings page was open: the second reading
// confirms nothing against it, the stored group stays, the determination is queued again.
TEST_P(BgrCommit, ASecondReadingAgainstAGroupCorrectedMeanwhileConfirmsNothing)
{
    setSetting(QStringLiteral("PRINTBEF_BGR"), 0);
    setSetting(QStringLiteral("ONLY_ONE_BGARBLISTE"), 2);
    setSetting(QStringLiteral("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR"), 1);
    frmBgranalyse* s = start();
    ASSERT_TRUE(s);
    ASSERT_EQ(agreeingReadings(s), "findings");
    openAnother().execute(QStringLiteral("UPDATE patstamm SET Bgr = 'B +        -' WHERE pnr = '100' AND aktiv = -1"));
    platform::script::clearShown();
    s->efBefundtxt->setPlainText(QStringLiteral("Text"));
    s->pbBefWeiter->click();
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! \r\n"
                                         "Patientenstamm: B +  Eingabe: A +")});
    EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = '100' AND aktiv = -1"), "B +        -");
    EXPECT_EQ(value("SELECT code1 || '/' || code2 FROM patbgr_a WHERE aktiv = -1"), "0/0");
    EXPECT_EQ(count(QStringLiteral("patbgr_a"), QStringLiteral("aktiv = 0 AND code2 = 13")), 0);
    EXPECT_EQ(count(QStringLiteral("befuakan")), 0);
    EXPECT_EQ(count(QStringLiteral("bgranz")), 0);
    EXPECT_EQ(page(s), "list");
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

// A first reading against the stored group reads the master in two units of work: once after the
// commit's dialogs, to compare with (a contradiction the compared length hides is refused from that
// read and the determination withdrawn), and once in the unit that records or withdraws it.
TEST_P(BgrCommit, AFirstReadingReadsTheMasterOnceBeforeItsUnit)
{
    settings::setInteger(QStringLiteral("BGR_TEST_TO_STAMM_LEN"), 1);
    setSetting(QStringLiteral("ONLY_ONE_BGARBLISTE"), 2);
    static int masterReads = 0;
    db::setStatementWatcher([](const db::Database&, const QString& sql) {
        if (sql.startsWith(QStringLiteral("SELECT bgr, rh, kell, RHPosNeg FROM patstamm"))) ++masterReads;
    });
    const auto unwatch = qScopeGuard([] { db::setStatementWatcher(nullptr); });
    const int perUnit = isServer() ? 2 : 1;  // the server's row is locked, then read
    struct Case {
        const char* pnr;
        const char* master;
        const char* code1;  // afterwards
        int units;          // that read the master
        const char* prompt;
    } cases[] = {
        {"100", "A +", "12", 2, ""},
        // The withdrawal's own unit reads it as its gate.
        {"101", "A -", "0", 2, "Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! \r\nPatientenstamm: A -  Eingabe: A +"},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        frmBgranalyse* s = start(pnr, QStringLiteral("0002"), QString::fromLatin1(c.master));
        ASSERT_TRUE(s) << c.pnr;
        enter(s, "A", "+");
        platform::script::clearShown();
        masterReads = 0;
        s->pbWeiter->click();
        EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1", {pnr}), c.code1) << c.pnr;
        EXPECT_EQ(masterReads, c.units * perUnit) << c.pnr;
        EXPECT_EQ(platform::script::shownPrompts().join(QLatin1Char('|')), QString::fromUtf8(c.prompt)) << c.pnr;
        EXPECT_EQ(page(s), "list") << c.pnr;
        // Its connection keeps them prepared for the next patient.
        EXPECT_GT(db::KeepStatements::kept(s->dbBgr), 0) << c.pnr;
    }
}

// A formula whose D part contradicts the stored sign is no formula of this patient; a patient
// without a stored group is told so in one message.
TEST_P(BgrCommit, AnRhFormulaAgainstTheStoredSignOrWithoutAStoredGroupIsNotStored)
{
    setSetting(QStringLiteral("LEISTUNG_RHFORMEL"), 1);
    struct Case {
        QVariant master;
        const char* entered;
        const char* message;  // "" stored
    } cases[] = {
        {QStringLiteral("A +"), "A +ccddee -", "Der D-Anteil der Rh-Formel (dd) widerspricht dem Rhesusfaktor (+)"},
        {QStringLiteral("A -"), "A -CcD.ee -", "Der D-Anteil der Rh-Formel (D.) widerspricht dem Rhesusfaktor (-)"},
        {QVariant(), "A +CcD.ee -", "Für den Patienten ist keine Blutgruppe gespeichert, das Ergebnis wird NICHT gespeichert !"},
        {QStringLiteral("A -"), "A -CcDwee -", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("41%1").arg(++n);
        frmBgranalyse* s = start(pnr);
        ASSERT_TRUE(s);
        db().execute(QStringLiteral("UPDATE patstamm SET Bgr = ? WHERE pnr = ?"), {c.master, pnr});
        booked.clear();
        platform::script::clearShown();
        s->sBgrKomplett = QString::fromLatin1(c.entered);
        s->vlxBgrDetail1->setCellCount(6);
        s->vlxBgrDetail1->clearCells();
        s->vlxBgrDetail1->setCellValue(1, QStringLiteral("+"));
        s->rhFormulaCommit(pnr, QStringLiteral("0002"), QString());
        const bool stored = QString::fromUtf8(c.message).isEmpty();
        if (stored) {
            EXPECT_TRUE(platform::script::shown().isEmpty()) << n;
        } else {
            ASSERT_EQ(platform::script::shown().size(), 1) << n;
            EXPECT_TRUE(platform::script::shown()[0].prompt.startsWith(QString::fromUtf8(c.message))) << n;
        }
        EXPECT_EQ(booked, stored ? QStringList{pnr + QStringLiteral("/0002 AKI/E 1")} : QStringList{}) << n;
        EXPECT_EQ(value("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1", {pnr}),
                  stored ? QString::fromLatin1(c.entered).trimmed() : (c.master.isNull() ? QStringLiteral("<NULL>") : c.master.toString()))
            << n;
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    }
}

struct BgrRhFormulaCommit : BgrCommit {
    frmBgranalyse* startRh(const std::vector<std::array<const char*, 3>>& patients)  // pnr, master, request group
    {
        setSetting(QStringLiteral("RHFORMEL"), 1);
        for (const auto& p : patients) {
            const QString pnr = QString::fromLatin1(p[0]);
            patient(pnr, QStringLiteral("N") + pnr, QStringLiteral("Eva"), QStringLiteral("01.02.1960"), QString::fromLatin1(p[1]));
            analysis(pnr, QStringLiteral("0002"), -9999, -9999, 0, pnr, p[2] ? QVariant(QString::fromLatin1(p[2])) : QVariant(),
                     QStringLiteral("RH"));
        }
        frmBgranalyse* s = open("rhesus");
        if (!s || s->gridPatienten->rowCount() != int(patients.size())) return nullptr;
        for (int r = 0; r < s->gridPatienten->rowCount(); ++r) mark(s, {r});
        s->pbErgeberf_Click();
        return s;
    }
    // "C:Cc", "D:dd", "E:ee", "K:positiv".
    static void formula(frmBgranalyse* s, const QStringList& steps)
    {
        for (const QString& step : steps) {
            const QString what = step.section(QLatin1Char(':'), 0, 0), v = step.section(QLatin1Char(':'), 1);
            bool ok = true;
            if (what == QLatin1String("C")) ok = userPick(*s->vlxRhC1, v);
            else if (what == QLatin1String("D")) ok = userPick(*s->vlxRhD_1_m1, v);
            else if (what == QLatin1String("E")) ok = userPick(*s->vlxRhE1, v);
            else if (what == QLatin1String("K")) ok = userChoose(*s->vlxPosNegNT1, v);
            EXPECT_TRUE(ok) << step.toStdString();
        }
    }
    QString master(const char* pnr) { return value(QStringLiteral("SELECT Bgr FROM patstamm WHERE pnr = ? AND aktiv = -1"), {QString::fromLatin1(pnr)}); }
};

TEST_P(BgrRhFormulaCommit, EachPatientGetsOnlyTheFormulaComposedForThem)
{
    // The second request carries no group, so the label shows none: the text is composed anyway.
    frmBgranalyse* s = startRh({{"100", "A +", "A +"}, {"200", "B -", nullptr}});
    ASSERT_TRUE(s);
    ASSERT_EQ(s->stPatNr->text(), "100");
    formula(s, {"C:Cc", "E:ee", "K:positiv"});
    s->pbWeiter->click();
    EXPECT_EQ(master("100"), "A +CcD.ee+");
    ASSERT_EQ(s->stPatNr->text(), "200");
    formula(s, {"C:cc", "D:dd", "E:ee"});
    s->pbWeiter->click();
    EXPECT_EQ(master("200"), "B -ccddee");
    EXPECT_EQ(value("SELECT BGR FROM patbgr_a WHERE pnr = '200'"), "B -ccddee");
    EXPECT_EQ(page(s), "list");
}

TEST_P(BgrRhFormulaCommit, NothingComposedNothingStored)
{
    frmBgranalyse* s = startRh({{"100", "A +", "A +"}, {"200", "B -", "B -"}});
    ASSERT_TRUE(s);
    formula(s, {"C:Cc", "E:ee"});
    s->pbWeiter->click();
    ASSERT_EQ(s->stPatNr->text(), "200");
    platform::script::clearShown();
    s->pbWeiter->click();  // no formula entered for this patient
    EXPECT_EQ(platform::script::shownPrompts(),
              QStringList{QStringLiteral("Rh-Formel unvollständig eingegeben, das Ergebnis wird NICHT gespeichert !")});
    EXPECT_EQ(master("200"), "B -");
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = '200'"), "-9999");
}

TEST_P(BgrRhFormulaCommit, TheGroupComesFromTheMasterAndARequestOfAnotherGroupStoresNothing)
{
    // The request row's copy of the group was made at admission; the master says otherwise.
    frmBgranalyse* s = startRh({{"100", "B +", "A +"}, {"200", "0 -", "0 -"}});
    ASSERT_TRUE(s);
    formula(s, {"C:Cc", "E:ee"});
    platform::script::clearShown();
    s->pbWeiter->click();
    ASSERT_EQ(platform::script::shown().size(), 1);
    const QString prompt = platform::script::shown()[0].prompt;
    EXPECT_TRUE(prompt.contains(QStringLiteral("(A +)")) && prompt.contains(QStringLiteral("(B +)"))) << prompt.toStdString();
    EXPECT_EQ(master("100"), "B +");
    EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = '100'"), "-9999");

    // The master changed on another workstation after the patient was loaded: its group counts.
    ASSERT_EQ(s->stPatNr->text(), "200");
    openAnother().execute(QStringLiteral("UPDATE patstamm SET Bgr = '0 +' WHERE pnr = '200'"));
    formula(s, {"C:cc", "D:dd", "E:ee"});
    platform::script::clearShown();
    s->pbWeiter->click();
    EXPECT_EQ(master("200"), "0 +");
    EXPECT_EQ(platform::script::shown().size(), 1);
}

// The formula mode files the pairs and Kell the person picked: judged against the formula row as
// read by hand, refused with the entry kept, and filed once the picks agree with the cells.
TEST_P(BgrRhFormulaCommit, APickTheReadFormulaCellsContradictIsRefusedAndTheEntryKept)
{
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);  // C, Cw, c, E, e, Kell
    frmBgranalyse* s = startRh({{"100", "A +", "A +"}, {"200", "0 -", "0 -"}, {"300", "A +", "A +"}, {"400", "A +", "A +"}});
    ASSERT_TRUE(s);
    const QString pos = QStringLiteral("++++"), neg = QStringLiteral("-");
    struct Case {
        const char* pnr;
        const char* stored;
        QStringList read;    // the formula row, cell by cell
        QStringList picks;   // then picked against it
        const char* refusal;
        QStringList agreeing;  // the corrected picks
        const char* filed;
    } cases[] = {
        {"100", "A +", {pos, neg, neg, neg, pos}, {"C:cc", "E:EE"},
         "Das gewählte Ergebnis A +ccD.EE passt nicht zu den abgelesenen Reaktionen (Anti-C ++++, Anti-c -, Anti-E -, Anti-e ++++). "
         "Bitte prüfen.",
         {"C:CC", "E:ee"}, "A +CCD.ee"},
        {"200", "0 -", {neg, neg, pos, neg, pos, neg}, {"D:dd", "K:positiv"},
         "Das gewählte Ergebnis 0 -ccddee+ passt nicht zu den abgelesenen Reaktionen (Anti-Kell -). Bitte prüfen.", {"K:negativ"},
         "0 -ccddee-"},
        // The Cw cell against the C pair: read positive beside a pair without Cw, negative beside one with it.
        {"300", "A +", {pos, pos, pos, neg, pos}, {"C:Cc", "E:ee"},
         "Das gewählte Ergebnis A +CcD.ee passt nicht zu den abgelesenen Reaktionen (Anti-Cw ++++). Bitte prüfen.", {"C:Cwc"},
         "A +CwcD.ee"},
        {"400", "A +", {pos, neg, pos, neg, pos}, {"C:Cwc", "E:ee"},
         "Das gewählte Ergebnis A +CwcD.ee passt nicht zu den abgelesenen Reaktionen (Anti-Cw -). Bitte prüfen.", {"C:Cc"},
         "A +CcD.ee"},
    };
    for (const Case& c : cases) {
        const QString pnr = QString::fromLatin1(c.pnr);
        ASSERT_EQ(s->stPatNr->text(), pnr);
        for (int i = 0; i < c.read.size(); ++i) ASSERT_TRUE(userTypeCell(*s->vlxBgrDetail1, i, c.read.at(i)));
        formula(s, c.picks);
        platform::script::clearShown();
        s->pbWeiter->click();
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{QString::fromUtf8(c.refusal)}) << c.pnr;
        EXPECT_EQ(master(c.pnr), c.stored) << c.pnr;
        EXPECT_EQ(value("SELECT code1 FROM patbgr_a WHERE pnr = ?", {pnr}), "-9999") << c.pnr;
        EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("pnr = ?"), {pnr}), 0) << c.pnr;
        // The entry stands for the person to correct.
        EXPECT_EQ(s->stPatNr->text(), pnr);
        EXPECT_EQ(page(s), "entry");
        EXPECT_TRUE(s->pbWeiter->isEnabled());
        for (int i = 0; i < c.read.size(); ++i) EXPECT_EQ(s->vlxBgrDetail1->cellValue(i), c.read.at(i)) << c.pnr << ' ' << i;
        formula(s, c.agreeing);
        platform::script::clearShown();
        s->pbWeiter->click();
        EXPECT_EQ(platform::script::shownPrompts(), QStringList{}) << c.pnr;
        EXPECT_EQ(master(c.pnr), c.filed);
    }
    EXPECT_EQ(page(s), "list");
}

// The read-only frame shows a validated screening; the physician's mark goes to the rows read with
// it, each still holding it: a row another workstation files meanwhile with the same result was
// never shown, and one corrected since is not marked and named.
TEST_P(BgrCommit, ThePhysiciansScreeningMarkTakesOnlyTheRowsShownAsShown)
{
    setSetting(QStringLiteral("BEFUND_LINDGAU"), 1);
    setSetting(QStringLiteral("LINDGAU_VIDIERUNG"), 0);
    struct Case {
        const char* what;
        const char* elsewhere;
        const char* expected;  // INTAks=codevi of the admission's rows
        bool said;
    } cases[] = {
        {"filed meanwhile with the same result", "INSERT INTO AK_SCREE (INTAks, pnr, aufnahme, erg, codevi, aktiv) VALUES ('%1T', '%1', '0002', 'negativ', -10, -1)",
         "%1S=12 %1T=-10", false},
        {"corrected meanwhile", "UPDATE AK_SCREE SET erg = 'positiv' WHERE INTAks = '%1S'", "%1S=-10", true},
        {"withdrawn meanwhile", "UPDATE AK_SCREE SET aktiv = 0 WHERE INTAks = '%1S'", "", true},
    };
    int n = 0;
    for ([[maybe_unused]] const Case& c : cases) {
        const QString pnr = QString::number(100 + n++);
        patient(pnr, QStringLiteral("P") + pnr);
        analysis(pnr, QStringLiteral("0002"), 0, 0, 0, pnr);
        row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "codevi", "aktiv"},
            {pnr + QStringLiteral("S"), pnr, QStringLiteral("0002"), QStringLiteral("negativ"), -10, -1});
    }
    endFixtureSetUp();
    gUserArztCode = QStringLiteral("A1");
    gUserCode = QStringLiteral("12");
    frmBgranalyse* s = open();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->gridPatienten->rowCount(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int r = 0;
        const QString pnr = QString::number(100 + int(&c - cases));
        while (r < s->gridPatienten->rowCount() && s->gridPatienten->cell(r, QStringLiteral("PNR")) != pnr) ++r;
        s->vMarkBookmark = s->gridPatienten->bookmark(r);
        s->reset_picPatient();
        ASSERT_FALSE(s->FrAK->isEnabled());
        ASSERT_EQ(s->sAksErg.trimmed(), QStringLiteral("negativ"));
        openAnother().execute(QString::fromLatin1(c.elsewhere).arg(pnr));
        platform::script::clearShown();
        hemora::test::released([&](const hemora::Released& rel) { s->screeningValidationMark(rel, pnr, QStringLiteral("0002")); });
        QStringList codes;
        db().forEachRow(QStringLiteral("SELECT INTAks, codevi FROM AK_SCREE WHERE pnr = ? AND aktiv = -1 ORDER BY INTAks"), {pnr},
                        [&](const QVariantList& v) { codes << v.at(0).toString().trimmed() + QLatin1Char('=') + v.at(1).toString(); });
        EXPECT_EQ(codes.join(QLatin1Char(' ')), QString::fromLatin1(c.expected).arg(pnr));
        EXPECT_EQ(platform::script::shown().size(), c.said ? 1 : 0);
        if (c.said && !platform::script::shown().isEmpty()) {
            EXPECT_TRUE(platform::script::shown()[0].prompt.startsWith(QStringLiteral("Das Antikörper-Screening ") + pnr + QStringLiteral("S des Patienten ")))
                << platform::script::shown()[0].prompt.toStdString();
        }
    }
}

HEMORA_DB_TEST_SUITE(BgrCommit);
HEMORA_DB_TEST_SUITE(BgrRhFormulaCommit);
HEMORA_DB_TEST_SUITE(ReadingWithCells);

}  // namespace
}  // namespace hemora::test
