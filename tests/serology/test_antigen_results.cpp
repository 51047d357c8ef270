// The antigen-typing result screen: the work list, the walk through the marked patients, cancel,
// the units of every admission of the patient, "Anforderung löschen" and the result text.
#include "serology/AntigenFixture.h"

#include <QPushButton>

namespace hemora::test {

class AntigenResultsTest : public AntigenTest {
protected:
    void waiting(const char* pnr, const char* auf, const char* knr)
    {
        const QString p = QString::fromLatin1(pnr), a = QString::fromLatin1(auf), k = QString::fromLatin1(knr);
        assigned(p, a, k);
        unit(k, "EKA", QStringLiteral("A +"));
    }
};

TEST_P(AntigenResultsTest, MarkedPatientsOneAfterAnotherAndCancel)
{
    auto& empty = resultScreen();
    EXPECT_FALSE(empty.Command2->isEnabled());
    rs_.reset();
    for (const char* p : {"P1", "P2", "P3"}) {
        patient(QString::fromLatin1(p), QStringLiteral("A +"));
        typingRequest(QString::fromLatin1(p), QStringLiteral("1"), "EKA", 2, 1);
    }
    waiting("P1", "1", "U1");
    waiting("P2", "1", "U2");
    waiting("P3", "1", "U3");
    auto& s = resultScreen();
    EXPECT_EQ(cells(s.SSDataGrid1, "PNR"), QStringList({"P1", "P2", "P3"}));
    platform::script::clearShown();
    s.Command2_Click();
    EXPECT_EQ(platform::script::shownPrompts(), QStringList({"Es sind keine Patienten markiert!"}));
    EXPECT_TRUE(s.Frame1->isHidden());

    mark({"P3", "P1", "P2"});
    s.Command2_Click();
    EXPECT_EQ(s.Label1->text(), "P3");
    EXPECT_EQ(cells(s.grAnaKons, "KNR"), QStringList({"U3"}));
    setCell(QStringLiteral("U3"), "AK", QStringLiteral("K -"));
    s.CWeiter_Click();
    EXPECT_EQ(typing(QStringLiteral("U3")), "ERG|0|-1");
    EXPECT_EQ(s.Label1->text(), "P1");
    EXPECT_TRUE(s.CWeiter->isEnabled());
    s.CAbbrechen_Click();
    EXPECT_FALSE(s.Frame2->isHidden());
    EXPECT_EQ(s.SSDataGrid1->selectedCount(), 0);
    EXPECT_EQ(cells(s.SSDataGrid1, "PNR"), QStringList({"P1", "P2"}));
    EXPECT_EQ(typing(QStringLiteral("U1")), "ANA|-1|-1");
}

TEST_P(AntigenResultsTest, UnitsOfEveryAdmissionCountOnTheirOwnAdmission)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2, 1);
    typingRequest(QStringLiteral("P1"), QStringLiteral("2"), "EKA", 2, 2);
    waiting("P1", "1", "U1");
    waiting("P1", "2", "U2");
    waiting("P1", "2", "U3");
    auto& s = resultScreen();
    EXPECT_EQ(cells(s.SSDataGrid1, "aufnahme"), QStringList({"1", "2"}));
    mark({"P1"});
    s.Command2_Click();
    ASSERT_EQ(s.Label4->text(), "1");
    EXPECT_EQ(cells(s.grAnaKons, "KNR"), QStringList({"U1", "U2", "U3"}));

    // "Anforderung löschen" on a unit of admission 2 counts down admission 2, not the one shown.
    s.grAnaKons->setCurrentRow(unitRow(QStringLiteral("U2")));
    s.pbDeleAna_Click();
    EXPECT_EQ(typing(QStringLiteral("U2")), "DEL|0|-1");
    EXPECT_EQ(typingCount("P1", "1"), "2|1");
    EXPECT_EQ(typingCount("P1", "2"), "2|1");
    EXPECT_EQ(cells(s.grAnaKons, "KNR"), QStringList({"U1", "U3"}));

    // Typing the other admission's unit likewise.
    setCell(QStringLiteral("U3"), "AK", QStringLiteral("Fya -"));
    s.CWeiter_Click();
    EXPECT_EQ(typing(QStringLiteral("U3")), "ERG|0|-1");
    EXPECT_EQ(typingCount("P1", "1"), "2|1");
    EXPECT_EQ(typingCount("P1", "2"), "2|0");
}

TEST_P(AntigenResultsTest, DeletingTheOnlyUnitLeavesWeiterEnabled)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2, 1);
    waiting("P1", "1", "U1");
    auto& s = resultScreen();
    mark({"P1"});
    s.Command2_Click();
    s.pbDeleAna_Click();
    EXPECT_EQ(s.grAnaKons->rowCount(), 0);
    EXPECT_TRUE(s.CWeiter->isEnabled());
    EXPECT_EQ(typingCount("P1"), "2|0");
    // Without a unit row the entry buttons do nothing.
    s.pbDeleAna_Click();
    s.pbClearAK_Click();
    s.pbFreeAK_Click();
    EXPECT_EQ(typingCount("P1"), "2|0");
}

TEST_P(AntigenResultsTest, ResultTextFromChoicesAndFreeEntries)
{
    patient(QStringLiteral("P1"), QStringLiteral("A +"));
    typingRequest(QStringLiteral("P1"), QStringLiteral("1"), "EKA", 2, 2);
    waiting("P1", "1", "U1");
    waiting("P1", "1", "U2");
    auto& s = resultScreen();
    mark({"P1"});
    s.Command2_Click();
    ASSERT_EQ(ak4konsAntigenChoices().size(), 66);
    ASSERT_TRUE(userPick(*s.grAnaKons, 0, QStringLiteral("AKAUSW"), QStringLiteral("Fya -")));
    ASSERT_TRUE(userPick(*s.grAnaKons, 0, QStringLiteral("AKAUSW"), QStringLiteral("K +")));
    ASSERT_TRUE(userPick(*s.grAnaKons, 0, QStringLiteral("AKAUSW"), QStringLiteral("K +")));
    EXPECT_EQ(s.grAnaKons->cell(0, QStringLiteral("AK")), "Fya -;K +;K +");
    EXPECT_EQ(s.grAnaKons->cell(1, QStringLiteral("AK")), "");

    struct Step {
        const char* typed;  // nullptr: emptying
        const char* ak;
    };
    const Step steps[] = {
        {nullptr, ""},
        {" Wra +", " Wra +"},   // kept exactly as typed
        {"   ", " Wra +"},      // blanks only: unchanged
        {"", " Wra +"},         // cancel
        {"a;b", " Wra +;a;b"},
    };
    for (const Step& st : steps) {
        if (!st.typed) {
            s.pbClearAK_Click();
        } else {
            platform::script::answerText(QString::fromLatin1(st.typed));
            platform::script::clearShown();
            s.pbFreeAK_Click();
            ASSERT_EQ(platform::script::shown().size(), 1);
            EXPECT_EQ(platform::script::shown().at(0).prompt, "AG eingeben:\n");
            EXPECT_EQ(platform::script::shown().at(0).title, "Blutprodukt Antigenbestimmung");
        }
        EXPECT_EQ(s.grAnaKons->cell(0, QStringLiteral("AK")), QString::fromLatin1(st.ak)) << (st.typed ? st.typed : "(clear)");
    }
}

HEMORA_DB_TEST_SUITE(AntigenResultsTest);

}  // namespace hemora::test
