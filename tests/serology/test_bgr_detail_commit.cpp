// The detail re-entry screen's card layouts, the stored reactions loaded closed, and storing the
// late entry: rows, services, the completed blood group, finishing.
#include "serology/BgrDetailFixture.h"

namespace hemora::test {
namespace {

struct BgrDetailCommit : BgrDetailTest {
    void SetUp() override
    {
        BgrDetailTest::SetUp();
        setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 1);
    }
    // A stored reading; `cell` is the row number in the key as the writer puts it.
    void stored(const QString& pnr, const QString& auf, const QString& best, const QString& gruppe, const QString& art,
                const QVariant& ergebnis, const QString& test = QStringLiteral("Rhesus"), int cell = 0)
    {
        static int n = 0;
        const QString key = pnr + auf + test + best.trimmed() + art + QString::number(cell) + QStringLiteral("2024.03.1514:22:01") +
                            QString::number(++n);
        row("rohdata", {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "Gruppe", "Art", "Ergebnis", "aktiv"},
            {key, pnr, auf, QStringLiteral("BGR1"), best, gruppe, art, ergebnis, -1});
    }
    QStringList rohdata(const QString& where = QStringLiteral("1 = 1"))
    {
        return column(QStringLiteral("SELECT bereich || '|' || bestimmung || '|' || Gruppe || '|' || Art || '|' || Ergebnis FROM rohdata "
                                     "WHERE ") + where + QStringLiteral(" ORDER BY bestimmung, Gruppe, Art, Ergebnis"));
    }
    static QString cells(const vlxBgrDetail* d)
    {
        QStringList out;
        for (int i = 0; i < d->cellCount(); ++i) out << d->cellValue(i) + (d->isCellOpen(i) ? QString() : QStringLiteral("#"));
        return out.join(QLatin1Char('|'));
    }
};

const QString P = QStringLiteral("12345678"), A = QStringLiteral("0002");

TEST_P(BgrDetailCommit, CardLayoutsBySerumCounterCheckKind)
{
    struct Case {
        const char* art;
        const char* p1p2;
        const char* id;
        const char* roe;
    } cases[] = {{"SGP", "0", "SGP", "SGP"}, {"SGPII", "0", "SGPII", "SGPII"}, {"SGPII", "1", "SGPII", "SGP"},
                 {"SGPAB", "0", "SGPAB", "SGP"}, {"SGPAB0Z", "1", "SGPAB0Z", "SGP"}, {"sgpii", "0", "SGP", "SGP"}};
    waiting(P, A, QStringLiteral("A +"));
    FrmBgrDetail* s = open();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("SGP_ART"), QString::fromLatin1(c.art));
        setSetting(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"), QString::fromLatin1(c.p1p2));
        s->resetKTDetails();
        EXPECT_EQ(s->vlxKT_SGPErg[1]->test(), QString::fromLatin1(c.id)) << c.art << c.p1p2;
        EXPECT_EQ(s->vlxKT_SGPErg[0]->test(), QString::fromLatin1(c.roe)) << c.art << c.p1p2;
    }
    QStringList roe, id;
    for (int i = 0; i < 5; ++i) {
        roe << s->vlxKT_RhErg[0]->cellLabel(i);
        id << s->vlxKT_RhErg[1]->cellLabel(i);
    }
    EXPECT_EQ(roe, (QStringList{"D", "D", "CDE", "Du", "RhKo"}));
    EXPECT_EQ(id, (QStringList{"D", "D", "CDE", "Du", "Ctrl"}));
    EXPECT_EQ(s->vlxKT_RhErg[0]->groupText(), QStringLiteral("Rhesus"));
}

TEST_P(BgrDetailCommit, StoredReactionsAreLoadedClosedIntoTheirCells)
{
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    waiting(P, A, QStringLiteral("A +"));
    const QString B = QStringLiteral("Blutgruppe"), S = QStringLiteral("Serum-GP"), R = QStringLiteral("Rhesus");
    stored(P, A, " ID ", B, "B", QStringLiteral("++++"));
    stored(P, A, "id", B, "A", QStringLiteral("+"));              // no determination
    stored(P, A, "Roe", B, "AB", QStringLiteral("-"));
    stored(P, A, "ID", "blutgruppe", "A", QStringLiteral("-"));   // group of another spelling
    stored(P, A, "ID", S, "A1", QStringLiteral("-"));
    stored(P, A, "ID", S, "P2", QStringLiteral("+"));
    stored(P, A, "ID", S, "0", QStringLiteral("   "));             // blanks: open and empty
    stored(P, A, "ROE", S, "P1", QStringLiteral("+"));             // the ROE card has P cells too
    stored(P, A, "ID", R, "D", QStringLiteral("++"), R, 1);
    stored(P, A, "ID", R, "D", QStringLiteral("+++"), R, 0);
    stored(P, A, "ROE", R, "D", QStringLiteral("-"), R, 1);
    stored(P, A, "ROE", R, "D", QStringLiteral("+"), R, 2);        // neither 0 nor 1: not loaded
    stored(P, A, "ID", R, "cde", QStringLiteral("+"));
    stored(P, A, "ID", R, "Ctrl", QStringLiteral("-"));
    stored(P, A, "ROE", R, "Ctrl", QStringLiteral("+"));            // Ctrl belongs to ID
    stored(P, A, "ROE", R, "RhKo", QStringLiteral("-"));
    stored(P, A, "ROE", QStringLiteral("Rh-Fomel"), "c", QStringLiteral("++"));
    stored(P, A, "XYZ", QStringLiteral("Rh-Formel"), "C", QStringLiteral("-"));
    stored(P, A, "ID", QStringLiteral("Rh-Fomel"), "Kell", QStringLiteral("-"));
    stored(P, A, "KELL", QStringLiteral("KELL"), "KELL", QStringLiteral("-"));    // summary rows fill nothing
    stored(P, A, "RHFORM", QStringLiteral("RHFORM"), "RHFORM", QStringLiteral("ccddee"));
    stored(P, A, "ID", S, "A2", QVariant());                         // NULL reading
    FrmBgrDetail* s = open();
    walk(s, {P});
    EXPECT_EQ(cells(s->vlxKT_BGErg[1]), QStringLiteral("|++++#|"));
    EXPECT_EQ(cells(s->vlxKT_BGErg[0]), QStringLiteral("||-#"));
    EXPECT_EQ(cells(s->vlxKT_SGPErg[1]), QStringLiteral("-#|||||+#"));
    EXPECT_EQ(cells(s->vlxKT_SGPErg[0]), QStringLiteral("||||+#|"));
    EXPECT_EQ(cells(s->vlxKT_RhErg[1]), QStringLiteral("+++#|++#|||-#"));
    EXPECT_EQ(cells(s->vlxKT_RhErg[0]), QStringLiteral("|-#|||-#"));
    EXPECT_EQ(cells(s->vlxBgrDetail1), QStringLiteral("-#||++#|||-#"));  // RHFORM: C, Cw, c, E, e, Kell
    EXPECT_FALSE(s->SSIndexTab1->isHidden());

    // With the plain layout stored P readings are not loaded; with RHFORM_CEKELL rows go by caption.
    QTest::mouseClick(s->Command6, Qt::LeftButton);
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGP"));
    setSetting(QStringLiteral("RHFORM_DETAILERGEBNISSE"), 2);
    s->resetKTDetails();
    walk(s, {P});
    EXPECT_EQ(cells(s->vlxKT_SGPErg[1]), QStringLiteral("-#|||"));
    EXPECT_EQ(cells(s->vlxBgrDetail1), QStringLiteral("-#|++#|||-#|"));  // C, c, E, e, Kell, Cw
}

TEST_P(BgrDetailCommit, StoringWritesTheEnteredReactionsAndBooksTheirServices)
{
    setSetting(QStringLiteral("SGP_ART"), QStringLiteral("SGPII"));
    setSetting(QStringLiteral("P1P2_VERRECHNUNG"), 1);
    setSetting(QStringLiteral("P1P2_NUR_EINE_LEISTUNG"), QStringLiteral("P1P2"));
    waiting(P, A, QStringLiteral("A +"));
    stored(P, A, "ID", QStringLiteral("Rhesus"), "D", QStringLiteral("++"), QStringLiteral("Rhesus"), 0);
    FrmBgrDetail* s = open();
    walk(s, {P});
    vlxBgrDetail *aboId = s->vlxKT_BGErg[1], *aboRoe = s->vlxKT_BGErg[0], *sgpId = s->vlxKT_SGPErg[1], *sgpRoe = s->vlxKT_SGPErg[0];
    vlxBgrDetail *rhId = s->vlxKT_RhErg[1], *rhRoe = s->vlxKT_RhErg[0];
    // The person's entries (on both tabs).
    s->SSIndexTab1->setCurrentIndex(0);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(userTypeCell(*aboId, i, i == 1 ? QStringLiteral("-") : QStringLiteral("++++")));
    const QStringList sgp{"-", "-", "++++", "-", "+", ""};
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(userTypeCell(*sgpId, i, sgp.at(i)));
    for (int i : {1, 2, 3}) ASSERT_TRUE(userTypeCell(*rhId, i, QStringLiteral("+")));
    s->SSIndexTab1->setCurrentIndex(1);
    ASSERT_TRUE(userTypeCell(*aboRoe, 0, QStringLiteral("NAVI")));  // not used
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(userTypeCell(*sgpRoe, i, sgp.at(i)));
    for (int i : {0, 2}) ASSERT_TRUE(userTypeCell(*rhRoe, i, QStringLiteral("-")));
    booked.clear();
    QTest::mouseClick(s->Command5, Qt::LeftButton);

    const QStringList rows = rohdata(QStringLiteral("bereich = 'BGRN' AND Art <> 'ERGEBNIS'"));
    EXPECT_EQ(rows.filter(QStringLiteral("|Blutgruppe|")),
              (QStringList{"BGRN|ID|Blutgruppe|A|++++", "BGRN|ID|Blutgruppe|AB|++++", "BGRN|ID|Blutgruppe|B|-"}));
    EXPECT_EQ(rows.filter(QStringLiteral("|ID|Serum-GP|")).size(), 5);   // rows 0 to 5, P1 among them
    EXPECT_EQ(rows.filter(QStringLiteral("|ROE|Serum-GP|")).size(), 4);
    // Stored readings are not written again; the open ones of both Rh cards are.
    EXPECT_EQ(rows.filter(QStringLiteral("|Rhesus|")),
              (QStringList{"BGRN|ID|Rhesus|CDE|+", "BGRN|ID|Rhesus|D|+", "BGRN|ID|Rhesus|Du|+", "BGRN|ROE|Rhesus|CDE|-",
                           "BGRN|ROE|Rhesus|D|-"}));
    EXPECT_TRUE(booked.contains(QStringLiteral("12345678/0002 ISO 1")));
    EXPECT_TRUE(booked.contains(QStringLiteral("12345678/0002 RH 5")));
    EXPECT_EQ(booked.filter(QStringLiteral(" P1P2 ")), (QStringList{"12345678/0002 P1P2 1", "12345678/0002 P1P2 1"}));  // per path
    // The label equals the listed group: no blood group is written back.
    EXPECT_EQ(value(QStringLiteral("SELECT BGR FROM patbgr_a")), QStringLiteral("A +"));
    EXPECT_EQ(value(QStringLiteral("SELECT AB0D2 FROM patbgr_a")), QStringLiteral("DT"));

    // A second walk shows the stored readings closed: nothing is written again, but the serum card
    // counts as entered and its service is booked again, as the site's procedure has it.
    const int before = rohdata(QStringLiteral("bereich = 'BGRN' AND Art <> 'ERGEBNIS'")).size();
    booked.clear();
    walk(s, {P});
    EXPECT_FALSE(s->vlxKT_SGPErg[1]->isCellOpen(0));
    QTest::mouseClick(s->Command5, Qt::LeftButton);
    EXPECT_EQ(rohdata(QStringLiteral("bereich = 'BGRN' AND Art <> 'ERGEBNIS'")).size(), before);
    EXPECT_TRUE(booked.contains(QStringLiteral("12345678/0002 ISO 1")));
    EXPECT_TRUE(booked.filter(QStringLiteral(" RH ")).isEmpty());
}

TEST_P(BgrDetailCommit, ServicesOfTheSerumPathsBySettings)
{
    struct Case {
        const char* art;
        bool idShown;
        bool idUsed;
        QStringList expected;
    } cases[] = {
        {"SGP", true, true, {"ISO 1"}},               // plain layout: no P cells, no P service
        {"SGPII", false, true, {"P1P2 1"}},          // hidden ID card: nothing of it, the ROE path books once
        {"SGPII", true, false, {"P1P2 1"}},
    };
    setSetting(QStringLiteral("P1P2_VERRECHNUNG"), 1);
    setSetting(QStringLiteral("P1P2_NUR_EINE_LEISTUNG"), QStringLiteral("P1P2"));
    // A patient per case: stored readings of an earlier case would count as entries again.
    for (int i = 1; i <= 3; ++i) waiting(P.left(7) + QString::number(i), A, QStringLiteral("A +"));
    FrmBgrDetail* s = open();
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = P.left(7) + QString::number(++n);
        setSetting(QStringLiteral("SGP_ART"), QString::fromLatin1(c.art));
        s->resetKTDetails();
        walk(s, {pnr});
        const QStringList sgp{"-", "-", "++++", "-", "+", "+"};
        for (int i = 0; i < s->vlxKT_SGPErg[0]->cellCount(); ++i) s->vlxKT_SGPErg[0]->setCellValue(i, sgp.at(i));
        if (c.idUsed)
            for (int i = 0; i < s->vlxKT_SGPErg[1]->cellCount(); ++i) s->vlxKT_SGPErg[1]->setCellValue(i, sgp.at(i));
        s->vlxKT_SGPErg[1]->setVisible(c.idShown);
        booked.clear();
        QTest::mouseClick(s->Command5, Qt::LeftButton);
        QStringList got;
        for (const QString& b : booked)
            if (QStringList{"ISO", "P1P2", "RH"}.contains(b.section(QLatin1Char(' '), 1, 1))) got << b.section(QLatin1Char(' '), 1);
        EXPECT_EQ(got, c.expected) << c.art << c.idShown << c.idUsed;
        s->vlxKT_SGPErg[1]->setVisible(true);
    }
}

TEST_P(BgrDetailCommit, CompletedBloodGroupIsWrittenBackWithItsKellAndFormulaRows)
{
    struct Case {
        const char* listed;
        QStringList picks;  // "C:Cc", "E:ee", "K" (a Kell click)
        const char* bgr;
        const char* rh;
        const char* kell;
        QStringList summary;
    } cases[] = {
        {"A +", {"C:Cc", "E:ee", "K"}, "A +CcD.ee -", "CcD.ee", "-", {"KELL|KELL|KELL|KELL|-", "RHFORM|RHFORM|RHFORM|RHFORM|CcD.ee"}},
        {"0 -", {"C:cc", "E:ee", "K", "K"}, "0 -ccddee +", "ccddee", "+", {"KELL|KELL|KELL|KELL|+", "RHFORM|RHFORM|RHFORM|RHFORM|ccddee"}},
        {"A +", {"C:CC", "E:EE"}, "A +CCD.EE", "CCD.EE", "", {"RHFORM|RHFORM|RHFORM|RHFORM|CCD.EE"}},
        // Kell without a formula: the sign after the blank formula place, never inside "Kell".
        {"B -", {"K"}, "B -       -", "", "-", {"KELL|KELL|KELL|KELL|-"}},
        {"A +", {}, "A +", "", "", {}},  // nothing changed: nothing written back
        // The formula known (its frame hidden): a Kell entered alone is stored too.
        {"A +CcD.ee", {"K"}, "A +CcD.ee -", "CcD.ee", "-", {"KELL|KELL|KELL|KELL|-", "RHFORM|RHFORM|RHFORM|RHFORM|CcD.ee"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("1234567") + QString::number(++n);
        waiting(pnr, A, QString::fromLatin1(c.listed));
        waiting(pnr, A, QStringLiteral("A +"), QStringLiteral("DT"), -9999, -1, QStringLiteral("RH"));
    }
    FrmBgrDetail* s = open();
    n = 0;
    for (const Case& c : cases) {
        const QString pnr = QStringLiteral("1234567") + QString::number(++n);
        walk(s, {pnr});
        for (const QString& pick : c.picks) {
            if (pick == QLatin1String("K")) QTest::mouseClick(s->Textkell, Qt::LeftButton);
            else ASSERT_TRUE(userPick(pick.startsWith('C') ? static_cast<vlxChoice&>(*s->vlxRhC1) : static_cast<vlxChoice&>(*s->vlxRhE1), pick.mid(2)));
        }
        QTest::mouseClick(s->Command4, Qt::LeftButton);
        // Every active row of the admission, the Rh-formula request included; finished.
        EXPECT_EQ(column(QStringLiteral("SELECT BGR || '/' || COALESCE(rh, '') || '/' || COALESCE(kell, '') || '/' || AB0D2 FROM patbgr_a "
                                        "WHERE pnr = ? ORDER BY Intpatbgr"),
                         {pnr}),
                  QStringList(2, QString::fromLatin1(c.bgr) + QLatin1Char('/') + QString::fromLatin1(c.rh) + QLatin1Char('/') +
                                     QString::fromLatin1(c.kell) + QStringLiteral("/OK")))
            << c.listed << " " << c.picks.join(' ').toStdString();
        EXPECT_EQ(rohdata(QStringLiteral("pnr = '") + pnr + QStringLiteral("' AND bereich IN ('KELL', 'RHFORM')")), c.summary) << c.listed;
        EXPECT_FALSE(listed(s).contains(pnr + QLatin1Char('/') + A));
    }
    // The master row is not touched.
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT Bgr FROM patstamm")), QStringList{"NB"});
}

TEST_P(BgrDetailCommit, AGroupChangedOnAnotherWorkstationIsNeverOverwritten)
{
    waiting(P, A, QStringLiteral("A +"));
    FrmBgrDetail* s = open();
    walk(s, {P});
    s->vlxKT_BGErg[1]->setCellValue(0, QStringLiteral("++++"));
    ASSERT_TRUE(userPick(*s->vlxRhC1, QStringLiteral("Cc")));
    ASSERT_TRUE(userPick(*s->vlxRhE1, QStringLiteral("ee")));
    QTest::mouseClick(s->Textkell, Qt::LeftButton);
    // The other workstation corrects the determination after the list was read.
    openAnother().execute(QStringLiteral("UPDATE patbgr_a SET BGR = 'B +' WHERE pnr = ?"), {P});
    platform::script::clearShown();
    QTest::mouseClick(s->Command4, Qt::LeftButton);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.contains(QStringLiteral("anderen Arbeitsplatz")));
    // Nothing of the entry stands: no group, no reactions, not finished.
    EXPECT_EQ(value(QStringLiteral("SELECT BGR || '/' || COALESCE(rh, '') || '/' || AB0D2 FROM patbgr_a WHERE pnr = ?"), {P}),
              QStringLiteral("B +//DT"));
    EXPECT_EQ(count(QStringLiteral("rohdata")), 0);
    EXPECT_TRUE(s->Picture2->isHidden());
    EXPECT_EQ(listed(s), QStringList{P + QLatin1Char('/') + A});
}

// Person 7's first reading "A +", completed by person 12: refused, naming her entry as the second
// reading, so nobody confirms a formula or Kell that one person alone read. Nothing of it stands.
TEST_P(BgrDetailCommit, AnotherPersonsFirstReadingIsNotCompletedHere)
{
    waiting(P, A, QStringLiteral("A +"), QStringLiteral("DT"), 7);
    FrmBgrDetail* s = open();
    walk(s, {P});
    ASSERT_TRUE(userPick(*s->vlxRhC1, QStringLiteral("Cc")));
    ASSERT_TRUE(userPick(*s->vlxRhE1, QStringLiteral("ee")));
    QTest::mouseClick(s->Textkell, Qt::LeftButton);
    platform::script::clearShown();
    QTest::mouseClick(s->Command4, Qt::LeftButton);
    ASSERT_EQ(platform::script::shown().size(), 1);
    EXPECT_TRUE(platform::script::shown()[0].prompt.startsWith(QStringLiteral("Die Ersteingabe dieser Blutgruppe hat eine andere Person vorgenommen")))
        << platform::script::shown()[0].prompt.toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT code1 || '/' || BGR || '/' || COALESCE(rh, '') || '/' || AB0D2 FROM patbgr_a WHERE pnr = ?"), {P}),
              QStringLiteral("7/A +//DT"));
    EXPECT_EQ(count(QStringLiteral("rohdata"), QStringLiteral("bereich IN ('KELL', 'RHFORM')")), 0);
}

HEMORA_DB_TEST_SUITE(BgrDetailCommit);

}  // namespace
}  // namespace hemora::test
