// The platelet-function window, which shares the heparin screen's work list and search: grading,
// the analysis date, its commit and its duplicate print.
#include "serology/HaemostasisFixture.h"
#include "core/MainMenu.h"

namespace hemora::test {
namespace {

class ThromboTest : public HepaTest {
protected:
    void SetUp() override
    {
        HepaTest::SetUp();
        if (IsSkipped()) return;
        savedLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        menus::show(thromboItem(), true);
        thromboItem()->setEnabled(true);
    }
    void TearDown() override
    {
        QLocale::setDefault(savedLocale_);
        HepaTest::TearDown();
    }
    QAction* thromboItem() { return menus::item(QStringLiteral("Thrombo_f"), main); }
    frmThromboFunktion* openThrombo()
    {
        thromboItem()->trigger();
        auto* s = qobject_cast<frmThromboFunktion*>(screens::instance(QStringLiteral("frmThromboFunktion")));
        if (s) {
            s->window()->activateWindow();
            QApplication::setActiveWindow(s->window());
        }
        return s;
    }
    void thrRequest(const QString& pnr, const QString& auf, const QVariant& werein = QVariant(), int aktiv = -1,
                    const QVariant& hipa = QVariant(), const QVariant& datum = QVariant())
    {
        row("THR_BEFUN", {"INTTHR", "pnr", "Aufnahme", "d_ADP", "s_Hipa_Test", "ANALYSEDATUM", "werein", "aktiv"},
            {pnr + auf + (werein.isNull() ? QStringLiteral("o") : QStringLiteral("f")), pnr, auf,
             werein.isNull() ? QVariant() : QVariant(QStringLiteral("alt")), hipa, datum, werein, aktiv});
    }
    static int thrRow(frmThromboFunktion* s, const QString& pnr)
    {
        for (int r = 0; r < s->SSDBGrid1->rowCount(); ++r)
            if (s->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr) return r;
        return -1;
    }
    QString thrStored(const QString& key)
    {
        const db::Recordset rs = db().query(
            QStringLiteral("SELECT s_TCA, d_ADP, b_ADP, d_Kollagen, b_Kollagen, d_Epinephrin, b_Epinephrin, d_Ristocetin12, b_Ristocetin12, "
                           "d_Ristocetin06, b_Ristocetin06, d_Ristocetin_Co_F, b_Ristocetin_Co_F, ANALYSEDATUM, s_ANMERKUNG, s_Hipa_Test, "
                           "werein, wannein FROM THR_BEFUN WHERE INTTHR = ?"),
            {key});
        if (rs.isEOF()) return QStringLiteral("<none>");
        QStringList v;
        for (int i = 0; i < 18; ++i) v << (rs.field(i).isNull() ? QStringLiteral("<NULL>") : rs.field(i).toString());
        return v.join(QLatin1Char('|'));
    }
    QString thrPrinted(int job) const
    {
        return printed(job) + QLatin1Char('|') + formula(job, "Analysedatum") + QLatin1Char('|') + printers->jobs().value(job).document;
    }

private:
    QLocale savedLocale_;
};

// Opening from the menu on the configured database, a request opening on empty boxes (also after a
// cancel with values typed), the standard texts landing in the summary, closing.
TEST_P(ThromboTest, OpensOnItsOwnConnectionAndEachRequestStartsEmpty)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    thrRequest(QStringLiteral("P1"), QStringLiteral("0001"));
    frmThromboFunktion* s = openThrombo();
    ASSERT_TRUE(s);
    EXPECT_FALSE(thromboItem()->isEnabled());
    expectOldFindingsAtOpening(*s, s);
    EXPECT_EQ(s->db.describe(), db().describe());
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(s->parentWidget())->pos(), QPoint(0, 0));
    // None selected: the list stays.
    click(s->Command2);
    EXPECT_TRUE(s->Frame1->isHidden());
    userDoubleClickRow(*s->SSDBGrid1, 0);
    ASSERT_FALSE(s->Frame1->isHidden());
    typeInto(s->value[0], QStringLiteral("1200"));
    typeInto(s->Txt_Thromboanzahl, QStringLiteral("150"));
    click(s->Text2);
    s->Text17->setText(QStringLiteral("01.03.2024"));
    click(s->CAbbrechen);
    EXPECT_EQ(count(QStringLiteral("THR_BEFUN"), QStringLiteral("werein IS NULL AND d_ADP IS NULL")), 1);
    EXPECT_EQ(s->Text17->text(), "15.03.2024");
    userDoubleClickRow(*s->SSDBGrid1, 0);
    EXPECT_TRUE(s->value[0]->text().isEmpty());
    EXPECT_TRUE(s->gradeBox[0]->text().isEmpty());
    EXPECT_TRUE(s->Txt_Thromboanzahl->text().isEmpty());
    EXPECT_EQ(s->heldValue[0], 0.0);
    EXPECT_TRUE(s->heldCount.isEmpty());
    // The right mouse button in the summary names this window's target; a pick lands there.
    s->Text1->setPlainText(QStringLiteral("Probe"));
    QTest::mouseClick(s->Text1->viewport(), Qt::RightButton);
    FormZuatzTexte* picker = FormZuatzTexte::instance(FormZuatzTexte::Member::Antibody);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->token(), "frmthrombofunktion.Text1.text");
    picker->Combo1_Click(0);
    EXPECT_EQ(s->Text1->toPlainText(), QStringLiteral("Probe ") + FormZuatzTexte::builtInTexts(FormZuatzTexte::Member::Antibody).at(0));
    screens::closeWindow(s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(thromboItem()->isEnabled());
}

// Each test's bounds and the values just outside them, the number format, 0, a point under German,
// an empty box right after opening and an emptied box that held a value.
TEST_P(ThromboTest, GradedBoxesClassTheirValuesWhenLeft)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    thrRequest(QStringLiteral("P1"), QStringLiteral("0001"));
    frmThromboFunktion* s = openThrombo();
    ASSERT_TRUE(s);
    userDoubleClickRow(*s->SSDBGrid1, 0);
    ASSERT_EQ(s->Label1->text(), "P1");
    if (const QString dir = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !dir.isEmpty()) s->grab().save(dir + QStringLiteral("/frmThromboFunktion.png"));
    // Each graded box shows the range it is graded against.
    QStringList ranges;
    for (int i = 0; i < 5; ++i)
        if (auto* l = s->findChild<QLabel*>(QStringLiteral("Label_Range%1").arg(i)); l && l->isVisibleTo(s)) ranges << l->text();
    EXPECT_EQ(ranges, (QStringList{"Normbereich 941 - 1563", "Normbereich 945 - 1361", "Normbereich 311 - 1071",
                                   "Normbereich 449 - 1166", "Normbereich 896 - 2013"}));
    // An empty box left right after opening.
    typeInto(s->value[0], QString());
    click(s->Text2);
    EXPECT_EQ(s->value[0]->text(), "");
    EXPECT_EQ(s->gradeBox[0]->text(), "");
    EXPECT_EQ(s->heldGrade[0], "");
    struct Case {
        int test;
        const char* typed;
        const char* shown;
        const char* grade;
    };
    const std::vector<Case> cases = {
        {0, "940,9", "940,9", "-"}, {0, "941", "941", "N"}, {0, "1563", "1563", "N"}, {0, "1563,1", "1563,1", "+"},
        {1, "944,9", "944,9", "-"}, {1, "945", "945", "N"}, {1, "1361", "1361", "N"}, {1, "1361,1", "1361,1", "+"},
        {2, "310,9", "310,9", "-"}, {2, "311", "311", "N"}, {2, "1071", "1071", "N"}, {2, "1071,1", "1071,1", "+"},
        {3, "448,9", "448,9", "-"}, {3, "449", "449", "N"}, {3, "1166", "1166", "N"}, {3, "1166,1", "1166,1", "+"},
        {4, "868,9", "868,9", "-"}, {4, "869", "869", "-"}, {4, "895,9", "895,9", "-"}, {4, "896", "896", "N"},
        {4, "2013", "2013", "N"}, {4, "2013,1", "2013,1", "+"},
        {0, "1000,50", "1000,5", "N"},
        {1, "0", "", ""},
        {1, " 1200 ", "1200", "N"},
        {1, "", "1200", ""},  // emptied: the held value again, no grade
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(frmThromboFunktion::kTests[c.test].caption) + " " + c.typed);
        s->value[c.test]->clear();
        typeInto(s->value[c.test], QString::fromLatin1(c.typed));
        click(s->Text2);
        EXPECT_EQ(s->value[c.test]->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(s->gradeBox[c.test]->text(), QString::fromLatin1(c.grade));
        EXPECT_EQ(s->heldGrade[c.test], QString::fromLatin1(c.grade));
    }
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
    // German numbers whatever the workstation's locale (the demo runs under C): a point is the
    // decimal separator too; no number is said in a message and stands for nothing.
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::C), QLocale(QLocale::German), QLocale(QLocale::English)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        struct Typed {
            const char* typed;
            const char* shown;
            const char* grade;
            bool told;
        } typedCases[] = {{"20,5", "20,5", "-", false}, {"1563.1", "1563,1", "+", false}, {"1.563,1", "", "", true},
                          {"abc", "", "", true}, {"12,", "", "", true}};
        for (const Typed& c : typedCases) {
            SCOPED_TRACE(c.typed);
            platform::script::clearShown();
            s->value[0]->clear();
            typeInto(s->value[0], QString::fromLatin1(c.typed));
            click(s->Text2);
            EXPECT_EQ(s->value[0]->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(s->heldGrade[0], QString::fromLatin1(c.grade));
            EXPECT_EQ(platform::script::shownPrompts().size(), c.told ? 1 : 0);
            if (c.told) {
                EXPECT_EQ(platform::script::shownPrompts().value(0),
                          QStringLiteral("\"%1\" ist keine Zahl! Bitte geben Sie den Wert als Zahl ein, z. B. 20,5.").arg(QString::fromLatin1(c.typed)));
            }
        }
        // The keys typed after a refused value reach the next box.
        s->value[1]->clear();
        typeInto(s->value[1], QStringLiteral("1200"));
        EXPECT_EQ(s->value[1]->text(), "1200");
    }
    QLocale::setDefault(before);
    EXPECT_EQ(ErrDesk::instance().errorsShown(), 0);
}

TEST_P(ThromboTest, AnalysisDateIsCheckedAgainstTheLast365Days)
{
    patient(QStringLiteral("P1"), QStringLiteral("MAYER"), QStringLiteral("ANNA"));
    thrRequest(QStringLiteral("P1"), QStringLiteral("0001"));
    frmThromboFunktion* s = openThrombo();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Text17->text(), "15.03.2024");
    userDoubleClickRow(*s->SSDBGrid1, 0);
    const QString span = QStringLiteral("Datum muß kleiner oder gleich dem heutigen Datum und größer als Datum - 365 sein!");
    struct Case {
        const char* typed;
        const char* shown;
        QString message;
    };
    const std::vector<Case> cases = {
        {"15.03.2024", "15.03.2024", ""},
        {"16.03.2023", "16.03.2023", ""},  // today less 365 days
        {"16.03.2024", "", span},
        {"15.03.2023", "", span},
        {"1.2.2024", "01.02.2024", ""},
        {"01-02-2024", "01.02.2024", ""},
        {"2024.02.01", "01.02.2024", ""},
        {"01.02.24", "01.02.2024", ""},
        {"", "", ""},
        // No date: the check's own text, the box emptied.
        {"32.13.2024", "", QStringLiteral("Sie haben ein falsches Datum eingegeben\n(Form = TT.MM.JJJ oder JJJJ.MM.TT)!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform::script::clearShown();
        s->Text17->clear();
        typeInto(s->Text17, QString::fromLatin1(c.typed));
        click(s->Text2);
        EXPECT_EQ(s->Text17->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(platform::script::shownPrompts().join(QLatin1Char(';')), c.message);
    }
    // A box that holds no date is never stored: the commit says so and writes nothing.
    for (const char* typed : {"32.13.2024", ""}) {
        SCOPED_TRACE(typed);
        platform::script::clearShown();
        s->Text17->setText(QString::fromLatin1(typed));
        click(s->CWeiter);
        ASSERT_EQ(platform::script::shownPrompts().size(), 1);
        EXPECT_EQ(column(QStringLiteral("SELECT werein FROM THR_BEFUN WHERE pnr = 'P1' AND werein IS NOT NULL")), QStringList{});
        EXPECT_EQ(printers->jobs().size(), 0);
    }
}

// The journey: the admission's request through the entry face and "&Weiter", the row column by
// column, the remark, the print; then the duplicate, a withdrawal, and the mend: a request stored
// elsewhere after opening is refused with 3021, nothing written, no remark, no print.
TEST_P(ThromboTest, JourneyAndOpenRowsOnly)
{
    patient(QStringLiteral("P77"), QStringLiteral("REISE"), QStringLiteral("ROSA"), QStringLiteral("1944.05.06"), QStringLiteral("AB+"),
            QStringLiteral("W"));
    admission(QStringLiteral("P77"), QStringLiteral("0001"), QStringLiteral("CHI"));
    admission(QStringLiteral("P77"), QStringLiteral("0002"), QStringLiteral("KAR"));
    Module5::write_to_thrombo_anf(QStringLiteral("P77"), QStringLiteral("0001"), db());
    Module5::write_to_thrombo_anf(QStringLiteral("P77"), QStringLiteral("0002"), db());
    // A finding stored before keeps its values.
    thrRequest(QStringLiteral("P77"), QStringLiteral("0001"), 7, -1, QStringLiteral("NEU"), QStringLiteral("14.03.2024"));
    frmThromboFunktion* s = openThrombo();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->SSDBGrid1->rowCount(), 2);
    userClickRow(*s->SSDBGrid1, 0);
    click(s->Command2);
    ASSERT_EQ(s->Label4->text(), "0001");
    typeInto(s->Txt_Thromboanzahl, QStringLiteral("212"));
    const char* typed[5] = {"900", "1400", "500", "1000", "1000,50"};
    for (int i = 0; i < 5; ++i) typeInto(s->value[i], QString::fromLatin1(typed[i]));
    s->Text17->clear();
    typeInto(s->Text17, QStringLiteral("14.03.2024"));
    typeInto(s->Text1, QStringLiteral("unauffällig, bitte\nKontrolle "));
    typeInto(s->Text2, QStringLiteral("Arzt informiert"));
    click(s->CWeiter);
    EXPECT_TRUE(menus::said().startsWith("Thrombozyten Funktionsuntersuchung: Befund gespeichert für Patient P77, Aufnahme 0001"))
        << menus::said().toStdString();
    const QString key = column(QStringLiteral("SELECT INTTHR FROM THR_BEFUN WHERE pnr = 'P77' AND Aufnahme = '0001' AND werein = 12")).value(0);
    const QString row = thrStored(key);
    EXPECT_EQ(row.section(QLatin1Char('|'), 0, 16),
              QStringLiteral("212|900|-|1400|+|500|N|1000|N|1000,5|N|||14.03.2024|unauffällig, bitte\nKontrolle|NEU|12"));
    EXPECT_EQ(row.section(QLatin1Char('|'), 17).size(), 18);
    EXPECT_EQ(thrStored(QStringLiteral("P770001f")).section(QLatin1Char('|'), 1, 1), "alt");
    EXPECT_EQ(thrStored(QStringLiteral("P770001f")).section(QLatin1Char('|'), 16, 16), "7");
    EXPECT_EQ(value(QStringLiteral("SELECT Anm FROM IntAnm WHERE Pnr = 'P77' AND Aufnahme = '0001'")), "Arzt informiert");
    EXPECT_EQ(s->SSDBGrid1->rowCount(), 1);
    EXPECT_EQ(s->Text17->text(), "15.03.2024");
    EXPECT_TRUE(s->Frame1->isHidden());
    ASSERT_EQ(printers->jobs().size(), 1);
    EXPECT_EQ(thrPrinted(0), "P77|0001|REISE|ROSA|06.05.1944|AB+|W|KAR||Unterschrift des Arztes|14.03.2024|Thrombobef_NEU.rpt");

    // Old findings: the stored finding's duplicate, an open request's, a hit withdrawn meanwhile.
    click(s->Command1);
    expectOldFindingsListStands(*s, s);
    ASSERT_TRUE(s->Frame3->isVisible());
    click(s->CBefDrucken);  // no hit selected: nothing
    EXPECT_EQ(printers->jobs().size(), 1);
    typeInto(s->Text16, QStringLiteral("reise"));
    click(s->CSuchen);
    ASSERT_EQ(s->ListView1->rowCount(), 2);
    userClickItem(*s->ListView1, 0);  // admission 0001, the finding
    click(s->CBefDrucken);
    ASSERT_EQ(printers->jobs().size(), 2);
    EXPECT_EQ(thrPrinted(1), "P77|0001|REISE|ROSA|06.05.1944|AB+|W|KAR|DUPLIKAT||14.03.2024|Thrombobef_NEU.rpt");
    userClickItem(*s->ListView1, 1);  // admission 0002, the open request
    click(s->CBefDrucken);
    ASSERT_EQ(printers->jobs().size(), 3);
    EXPECT_EQ(thrPrinted(2), "P77|0002|REISE|ROSA|06.05.1944|AB+|W|KAR|DUPLIKAT||" "|Thrombobef.rpt");
    db().execute(QStringLiteral("UPDATE THR_BEFUN SET aktiv = 0 WHERE Aufnahme = '0002'"));
    platform::script::clearShown();
    click(s->CBefDrucken);
    EXPECT_EQ(platform::script::shownPrompts(), QStringList{"Keinen Thrombo-Befund für REISE ROSA und Aufnahme 0002 gefunden!"});
    EXPECT_EQ(printers->jobs().size(), 3);
    click(s->Command3);
    EXPECT_FALSE(s->Frame3->isVisible());

    // Stored on another workstation after opening here: refused whatever the choice.
    db().execute(QStringLiteral("UPDATE THR_BEFUN SET aktiv = -1 WHERE Aufnahme = '0002'"));
    s->ssdbgrid_fill(s->db);
    for (int choice : {1, 2}) {
        SCOPED_TRACE(choice);
        db().execute(QStringLiteral("UPDATE THR_BEFUN SET werein = NULL, d_ADP = NULL WHERE Aufnahme = '0002'"));
        s->ssdbgrid_fill(s->db);
        userDoubleClickRow(*s->SSDBGrid1, thrRow(s, QStringLiteral("P77")));
        typeInto(s->value[0], QStringLiteral("1000"));
        typeInto(s->Text2, QStringLiteral("interne Notiz"));
        openAnother().execute(QStringLiteral("UPDATE THR_BEFUN SET werein = 99, d_ADP = 'dort' WHERE Aufnahme = '0002'"));
        ErrDesk::instance().resetForTest();
        ErrDesk::instance().scriptChoices({choice});
        printers->clear();
        click(s->CWeiter);
        EXPECT_EQ(ErrDesk::instance().errorsShown(), 1);
        EXPECT_TRUE(ErrDesk::instance().protocolText().contains(QStringLiteral("3021")));
        EXPECT_EQ(value(QStringLiteral("SELECT d_ADP FROM THR_BEFUN WHERE Aufnahme = '0002'")), "dort");
        EXPECT_EQ(count(QStringLiteral("IntAnm"), QStringLiteral("Aufnahme = '0002'")), 0);
        EXPECT_TRUE(printers->jobs().isEmpty());
        EXPECT_TRUE(s->Frame1->isHidden());
    }
}

}  // namespace

HEMORA_DB_TEST_SUITE(ThromboTest);

}  // namespace hemora::test
