// The antibody-screen entry of the blood-group screen: the screening result from its grid, the
// instrument default, and the auto-control note in the remark.
#include "serology/BgranalyseFixture.h"

#include <algorithm>
#include <QLineEdit>

namespace hemora::test {
namespace {

using serology::remarkWithAutoControlNote;

TEST(BgrScreeningNote, NoteIsCutOutWhereverItStandsAndAppendedOnce)
{
    struct Case {
        const char* remark;
        bool positive;
        const char* expected;  // before the handler trims the whole remark
    } cases[] = {
        {"abc", true, "abc Eigenkontrolle positiv."},
        {"abc Eigenkontrolle positiv.", true, "abc Eigenkontrolle positiv."},
        {"abc Eigenkontrolle positiv.", false, "abc"},
        // Text typed after the note is kept; with the note on it moves behind that text.
        {"abc Eigenkontrolle positiv. def", true, "abc def Eigenkontrolle positiv."},
        {"abc Eigenkontrolle positiv. def", false, "abc def"},
        {"Eigenkontrolle positiv. Rest", true, " Rest Eigenkontrolle positiv."},
        {"Eigenkontrolle positiv. Rest", false, " Rest"},
        {"", true, " Eigenkontrolle positiv."},
        {"", false, ""},
        {"abc  ", true, "abc Eigenkontrolle positiv."},
        // A remark that only mentions the auto-control is the user's own text.
        {"Eigenkontrolle negativ", false, "Eigenkontrolle negativ"},
        {"Eigenkontrolle negativ", true, "Eigenkontrolle negativ Eigenkontrolle positiv."},
        {"A Eigenkontrolle positiv. B Eigenkontrolle positiv.", true, "A B Eigenkontrolle positiv."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(remarkWithAutoControlNote(QString::fromUtf8(c.remark), c.positive), QString::fromUtf8(c.expected))
            << c.remark << " / " << c.positive;
}

struct BgrScreening : BgrScreenTest {
    // One patient with a requested screening on the entry panel, the grid shown.
    frmBgranalyse* start(const char* pnr = "100")
    {
        setSetting(QStringLiteral("AK_SCR_DETAIL_BGRANALYSE"), 1);
        patient(QString::fromLatin1(pnr), QStringLiteral("Adam"));
        analysis(QString::fromLatin1(pnr), QStringLiteral("0002"), 0, 0, 0, QStringLiteral("A"));
        row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "codevi", "aktiv"},
            {QString::fromLatin1(pnr) + QStringLiteral("S"), QString::fromLatin1(pnr), QStringLiteral("0002"), QVariant(), 0, -1});
        frmBgranalyse* s = open();
        if (!s || s->gridPatienten->rowCount() == 0) return nullptr;
        mark(s, {0});
        s->pbErgeberf_Click();
        return s;
    }
    static void typeRemark(frmBgranalyse* s, const QString& text)
    {
        s->efAnmerkung->clear();
        QTest::keyClicks(s->efAnmerkung, text);
    }
};

// "negativ" stands only where every examined screening cell holds a reading (rest: the cells not
// named are read "-"); a cell left blank gives no result, a positive one "positiv".
TEST_P(BgrScreening, ResultAndNoteFollowTheGridAsThePersonEntersIt)
{
    struct Reading {
        int line, position;
        const char* value;
    };
    struct Case {
        int anz;
        const char* ek;
        std::vector<Reading> readings;
        bool rest;
        const char* result;
        bool note;
    } cases[] = {
        {3, "", {}, true, "negativ", false},
        {3, "", {{0, 0, "-"}}, false, "", false},           // one cell read: no result
        {3, "", {{1, 2, "+"}}, false, "positiv", false},
        {3, "", {{0, 0, "-"}, {2, 1, "++"}}, false, "positiv", false},
        {3, "EK", {{1, 2, "+"}}, true, "negativ", true},    // auto-control: the note, not the screening
        {3, "EK", {{1, 2, "+"}}, false, "", true},
        {3, "EK", {{1, 2, "+"}, {0, 1, "+"}}, false, "positiv", true},
        {4, "EK", {{2, 3, "+++"}}, true, "negativ", true},
        {4, "", {{2, 3, "+"}}, false, "positiv", false},
        {2, "EK", {{0, 2, "+"}}, true, "negativ", false},   // the auto-control column lies beyond AK_SCR_ANZ
        {1, "EK", {{0, 1, "+"}}, true, "negativ", false},
        {1, "", {{2, 0, "+"}}, false, "positiv", false},
        {4, "EK", {{0, 2, "-"}, {1, 3, "+"}}, true, "negativ", true},  // position 3 alone turns it on
    };
    frmBgranalyse* s = start();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->vlxKT_Erg->visibleFlag());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.anz << c.ek << c.rest << c.readings.size());
        setSetting(QStringLiteral("AK_SCR_ANZ"), c.anz);
        setSetting(QStringLiteral("EK_ON_AKSUCHTEST"), QString::fromLatin1(c.ek));
        Module10::reset_ak_screening(*s->vlxKT_Erg);
        typeRemark(s, QStringLiteral("abc"));
        const bool ek = *c.ek != 0;
        if (c.rest)
            for (int j = 0; j < c.anz; ++j)
                for (int i = 0; i < 3; ++i) {
                    const bool named = std::any_of(c.readings.begin(), c.readings.end(),
                                                   [&](const Reading& r) { return r.line == i && r.position == j; });
                    if (!named && !(ek && (j == 2 || j == 3))) {
                        ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(i, j), QStringLiteral("-")));
                    }
                }
        for (const Reading& r : c.readings)
            ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(r.line, r.position), QString::fromLatin1(r.value)));
        EXPECT_EQ(s->vlxPosNegNT2->text(), QString::fromLatin1(c.result));
        EXPECT_EQ(s->sAksErg, QString::fromLatin1(c.result));
        EXPECT_EQ(s->efAnmerkung->text(), c.note ? QStringLiteral("abc Eigenkontrolle positiv.") : QStringLiteral("abc"));
    }
}

TEST_P(BgrScreening, NoteComesAndGoesWithoutTakingTheRemarkAlong)
{
    setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
    setSetting(QStringLiteral("EK_ON_AKSUCHTEST"), QStringLiteral("EK"));
    frmBgranalyse* s = start();
    ASSERT_NE(s, nullptr);
    const int autoCell = vlxKT_Detail::cellIndex(0, 2);
    typeRemark(s, QStringLiteral("abc"));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, autoCell, QStringLiteral("+")));
    EXPECT_EQ(s->efAnmerkung->text(), QStringLiteral("abc Eigenkontrolle positiv."));
    // The user goes on writing behind the note; the next click keeps that text.
    s->efAnmerkung->end(false);
    QTest::keyClicks(s->efAnmerkung, QStringLiteral(" Nachtrag"));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(1, 0), QStringLiteral("-")));
    EXPECT_EQ(s->efAnmerkung->text(), QStringLiteral("abc Nachtrag Eigenkontrolle positiv."));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, autoCell, QStringLiteral("-")));
    EXPECT_EQ(s->efAnmerkung->text(), QStringLiteral("abc Nachtrag"));

    // A remark beginning with the note keeps its rest.
    typeRemark(s, QStringLiteral("Eigenkontrolle positiv. Rest"));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, autoCell, QStringLiteral("+")));
    EXPECT_EQ(s->efAnmerkung->text(), QStringLiteral("Rest Eigenkontrolle positiv."));
    typeRemark(s, QStringLiteral("Eigenkontrolle positiv. Rest"));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, autoCell, QStringLiteral("-")));
    EXPECT_EQ(s->efAnmerkung->text(), QStringLiteral("Rest"));

    // The person's own choice on the result control is taken as it is.
    ASSERT_TRUE(userChoose(*s->vlxPosNegNT2, vlxPosNegNT::Positive));
    EXPECT_EQ(s->sAksErg, QStringLiteral("positiv"));
}

// No default of the instrument view stands as read: "negativ" needs a reading in every examined
// cell, an empty or partly read grid gives no result.
TEST_P(BgrScreening, InTheAstmViewOnlyReadingsGiveTheResult)
{
    struct Case {
        const char* setting;
        const char* result;
    } cases[] = {{"BLANK", ""}, {"", ""}, {"   ", ""}, {"n.u.", ""}, {"negativ", ""}};
    setSetting(QStringLiteral("ASTM"), 1);
    setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
    row("ASTMSamples", {"PNR", "AUFNAHME", "HEMORATEST", "ASTMSTATUS", "KISNR", "AKTIV"},
        {QStringLiteral("100"), QStringLiteral("0002"), QStringLiteral("BGR"), QStringLiteral("RESULT"), QStringLiteral("75"), -1});
    setSetting(QStringLiteral("AK_SCR_DETAIL_BGRANALYSE"), 1);
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    analysis(QStringLiteral("100"), QStringLiteral("0002"), 0, 0, 0, QStringLiteral("A"));
    row("AK_SCREE", {"INTAks", "pnr", "aufnahme", "erg", "codevi", "aktiv"},
        {QStringLiteral("100S"), QStringLiteral("100"), QStringLiteral("0002"), QVariant(), 0, -1});
    frmBgranalyse* s = open();
    s->pbCheckASTM->click();
    ASSERT_TRUE(s->bASTMListe);
    ASSERT_EQ(listed(s), QStringList{"100/0002"});
    mark(s, {0});
    s->pbErgeberf_Click();
    for (const Case& c : cases) {
        setSetting(QStringLiteral("ASTM_AKSERGDEFAULT"), QString::fromLatin1(c.setting));
        ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(2, 1), QStringLiteral("+")));
        EXPECT_EQ(s->sAksErg, QStringLiteral("positiv")) << c.setting;
        ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(2, 1), QStringLiteral("-")));
        EXPECT_EQ(s->vlxPosNegNT2->text(), QString::fromLatin1(c.result)) << c.setting;
        EXPECT_EQ(s->sAksErg, QString::fromLatin1(c.result)) << c.setting;
    }
    // The takeover's press on an empty grid chooses nothing.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s->vlxKT_Erg->setCellText(vlxKT_Detail::cellIndex(i, j), QString());
    s->vlxKT_Erg_Click();
    EXPECT_EQ(s->sAksErg, QString());
    EXPECT_EQ(s->vlxPosNegNT2->text(), QString());
    // Every examined cell read negative: "negativ"; one cell emptied again: no result.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(i, j), QStringLiteral("-")));
    EXPECT_EQ(s->sAksErg, QStringLiteral("negativ"));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(1, 2), QString()));
    EXPECT_EQ(s->sAksErg, QString());
}

TEST_P(BgrScreening, APersonEntersABloodGroupWithKellAndAScreening)
{
    setSetting(QStringLiteral("AK_SCR_ANZ"), 3);
    frmBgranalyse* s = start();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(page(s), QStringLiteral("entry"));
    ASSERT_TRUE(userPick(*s->vlxBlutgruppePlus1, QStringLiteral("A")));
    ASSERT_TRUE(userPick(*s->vlxRhplus1, QStringLiteral("+")));
    ASSERT_TRUE(userChoose(*s->vlxPosNegNT1, vlxPosNegNT::Negative));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A + Kell negativ"));
    ASSERT_TRUE(userTypeCell(*s->vlxKT_Erg, vlxKT_Detail::cellIndex(1, 0), QStringLiteral("++")));
    EXPECT_EQ(s->vlxPosNegNT2->text(), QStringLiteral("positiv"));
    EXPECT_EQ(s->sAksErg, QStringLiteral("positiv"));
    EXPECT_EQ(s->L_erg->text(), QStringLiteral("A + Kell negativ"));
    QTest::mouseClick(s->pbBGRAbbrechen, Qt::LeftButton);
    EXPECT_EQ(page(s), QStringLiteral("list"));
    EXPECT_EQ(listed(s), QStringList{"100/0002"});
}

HEMORA_DB_TEST_SUITE(BgrScreening);

}  // namespace
}  // namespace hemora::test
