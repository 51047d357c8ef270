// The candidate search: which stock units a request lists under the rules, the boxes and the
// settings, in which order; the sort setting's accepted forms; the unit lists' filters.
#include "units/KonsZuweisFixture.h"

#include "core/ErrDesk.h"
#include "data/CHemoraPatBGR_to_KonsBGR.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace hemora::test {
namespace {

// Each database test puts stock in, opens one or more patients on the assignment screen and
// compares the unit numbers in the candidate grid, joined by blanks, with a literal list, so every
// expectation checks both selection and order. openFor adds a patient and request and selects it,
// reusing one screen within a test; ticking a box refreshes the list, while a direct change to a
// table or setting needs Fill_Grid_Konserven first. The sort setting's parsing is checked
// separately, without screen or database.
struct AssignmentSearch : KonsZuweisTest {
    // Counts the openFor calls of one test and forms the patient number: the first call gives
    // 90000000, the second 90000001. The unit "NP" is incompatible with 90000001, so an openFor
    // inserted before the "A +" patient of the rules test would move that number to another
    // patient and change the lists.
    int patients_ = 0;
    // A new patient with a request for the product, opened on the screen.
    void openFor(const QString& bgr, const char* bart = "EK3")
    {
        const QString pnr = QStringLiteral("9000000%1").arg(patients_++);
        patient(pnr, bgr);
        request(pnr, QStringLiteral("0001"), bart, 9, 9, bgr);
        if (!zu_) openScreen();
        // A screen left open by an earlier call does not yet hold the request just inserted, so
        // the request grid is filled again before the search. Requests of earlier patients may be
        // listed too, hence the match by PNR instead of a fixed row.
        zu_->ssdbgrid1_fill();
        for (int r = 0; r < zu_->SSDBGrid1->rowCount(); ++r)
            if (zu_->SSDBGrid1->cell(r, QStringLiteral("PNR")) == pnr) {
                openRequest(r);
                return;
            }
        ADD_FAILURE() << "request not listed";
    }
    // Stock shared by the rules test and the Kell/Rh test. The EK3 units cover the ABO groups with
    // both signs, then the states that keep a unit out: reserved, issued for crossmatch, marked,
    // gone, incompatible. A unit added here also changes the count of twelve and possibly several
    // literal lists.
    void stockFixture()
    {
        blutart("EK2", -1, 2);
        blutart("TK0", 0, 0);
        blutart("APO0", 0, 0, "APO");
        unit("0N1", "EK3", QStringLiteral("0 -"), QStringLiteral("2026.04.10"));
        unit("0N2", "EK3", QStringLiteral("0 -"), QStringLiteral("2026.04.05"));
        unit("0P1", "EK3", QStringLiteral("0 +"), QStringLiteral("2026.04.07"));
        unit("AN1", "EK3", QStringLiteral("A -"));
        // AP1, AP2 and AP3 carry one blank, an empty text and three blanks as status; all three
        // must count as free.
        unit("AP1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.11"), QStringLiteral(" "));
        unit("AP2", "EK3", QStringLiteral("A + CcDee  +"), QStringLiteral("2026.04.12"), QStringLiteral(""), {}, {},
             QStringLiteral("+"), QStringLiteral("Cc Dee"));
        unit("AP3", "EK3", QStringLiteral("A + ccDee  -"), QStringLiteral("2026.04.13"), QStringLiteral("   "), {}, {},
             QStringLiteral("-"), QStringLiteral("ccDee"));
        unit("BN1", "EK3", QStringLiteral("B -"));
        unit("BP1", "EK3", QStringLiteral("B +"));
        unit("ABN", "EK3", QStringLiteral("AB-"));
        unit("ABP", "EK3", QStringLiteral("AB+"));
        // RES1 and BER1 belong to another patient, 77777777, and are listed only while multiple
        // crossmatching is ticked. MARK and AUS1 stay out even then.
        unit("RES1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.14"), QStringLiteral("RES"), QStringLiteral("77777777"), QStringLiteral("0001"));
        unit("BER1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.15"), QStringLiteral("BER"), QStringLiteral("77777777"), QStringLiteral("0001"));
        unit("MARK", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.01"), QStringLiteral("+++"));
        unit("AUS1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.01"), QStringLiteral("AUS"));
        unit("NP", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.01"), {}, {}, {}, {}, {}, QStringLiteral("90000001"));
        unit("2ON", "EK2", QStringLiteral("0 -"));
        unit("2A", "EK2", QStringLiteral("A +"), QStringLiteral("2026.04.21"));
        unit("2AB", "EK2", QStringLiteral("AB+"), QStringLiteral("2026.04.22"));
        unit("T1", "TK0", QStringLiteral("B +"));
        unit("T2", "TK0", QStringLiteral("0 -"));
    }
};

// Runs one stock through a series of patients on the same screen. The steps depend on their order:
// patient numbers follow the calls, and reservations added on the way stay in the database.
TEST_P(AssignmentSearch, RulesBoxesAndStatusDecideTheCandidatesInOrder)
{
    stockFixture();
    settings::setInteger(QStringLiteral("PATNEG_BLUTPOS"), 1);
    settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), 1);
    auto list = [&] { return candidates().join(QLatin1Char(' ')); };

    openFor(QStringLiteral("0 -"));
    // 0N2 comes before 0N1 because it expires on 5 April, five days earlier; within one group and
    // sign the expiry date decides.
    EXPECT_EQ(list(), QStringLiteral("0N2 0N1"));
    ASSERT_FALSE(zu_->Check_Pos_by_Neg->isHidden());
    zu_->Check_Pos_by_Neg->setChecked(true);
    EXPECT_EQ(zu_->Check_BGR[0]->text(), QStringLiteral("0 +"));
    // Ticking this box only offers the positive group as a further box; the list grows once that
    // one is ticked as well.
    EXPECT_EQ(list(), QStringLiteral("0N2 0N1"));
    zu_->Check_BGR[0]->setChecked(true);
    // 0P1 leads despite its later date: the group text is sorted first, and "+" comes before "-"
    // in character order.
    EXPECT_EQ(list(), QStringLiteral("0P1 0N2 0N1"));

    openFor(QStringLiteral("A +"));  // patient 90000001: "NP" is incompatible for it
    EXPECT_EQ(list(), QStringLiteral("AP1 AP2 AP3"));
    EXPECT_TRUE(zu_->Check_Pos_by_Neg->isHidden());
    zu_->Check_Mehrfachkreuzen->setChecked(true);
    EXPECT_EQ(list(), QStringLiteral("AP1 AP2 AP3 RES1 BER1"));
    // Units reserved for this admission never come back, whatever the boxes say.
    row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"},
        {zu_->sPnr, QStringLiteral("0001"), QStringLiteral("EK3"), QStringLiteral("RES1"), QStringLiteral("RES"), -1});
    // The reservation went straight into the table, so the grid has to be filled again to take
    // notice of it.
    zu_->Fill_Grid_Konserven();
    EXPECT_EQ(list(), QStringLiteral("AP1 AP2 AP3 BER1"));
    // However many units the admission holds reserved.
    db().transaction([&] {
        // The numbers R0 to R1199 match no stock unit, so the list must stay as it was; together
        // with RES1 the admission now holds 1201 reservations.
        for (int i = 0; i < 1200; ++i)
            row("konszu", {"pnr", "Aufnahme", "bart", "knr", "stat", "aktiv"},
                {zu_->sPnr, QStringLiteral("0001"), QStringLiteral("EK3"), QStringLiteral("R%1").arg(i), QStringLiteral("RES"), -1});
    });
    zu_->Fill_Grid_Konserven();
    EXPECT_EQ(list(), QStringLiteral("AP1 AP2 AP3 BER1"));
    // The count for the unusable group at the end presumes this box is off, as RES1 and BER1 would
    // raise it from 12 to 14.
    zu_->Check_Mehrfachkreuzen->setChecked(false);

    // An undeterminable ABO: only what every recipient of the sign tolerates, as the issue gate
    // admits it; an undeterminable sign as none.
    openFor(QStringLiteral("NB-"));
    EXPECT_EQ(list(), QStringLiteral("0N2 0N1"));
    EXPECT_TRUE(zu_->Check_BGR[0]->isHidden());
    EXPECT_EQ(zu_->TxtWarnung->toPlainText(), CHemoraPatBGR_to_KonsBGR::W2);

    openFor(QStringLiteral("A N"));
    EXPECT_EQ(list(), QStringLiteral("AN1"));
    EXPECT_EQ(zu_->Check_BGR[0]->text(), QStringLiteral("0 -"));
    zu_->Check_BGR[0]->setChecked(true);
    EXPECT_EQ(list(), QStringLiteral("0N2 0N1 AN1"));

    openFor(QStringLiteral("NB+"));
    EXPECT_EQ(list(), QStringLiteral("0P1 0N2 0N1"));

    // ABO only: "0 " matches every group-0 unit; the box "A " adds "A" and "AB".
    openFor(QStringLiteral("0 +"), "EK2");
    // 2ON is Rh negative and the patient positive; for this product the sign plays no part.
    EXPECT_EQ(list(), QStringLiteral("2ON"));
    EXPECT_EQ(zu_->Check_BGR[0]->text(), QStringLiteral("A "));
    zu_->Check_BGR[0]->setChecked(true);
    EXPECT_EQ(list(), QStringLiteral("2ON 2A 2AB"));

    // No restriction: every group, and the advice over the list.
    openFor(QStringLiteral("A +"), "TK0");
    EXPECT_EQ(list(), QStringLiteral("T2 T1"));
    EXPECT_FALSE(zu_->Frm_Warnung->isHidden());
    EXPECT_EQ(zu_->TxtWarnung->toPlainText(),
              QStringLiteral("Für dieses Blutprodukt gibt es keine Einschränkung im Zusammenhang mit der Patientenblutgruppe!"));
    zu_->Cmd_Warnung_Akzeptiert->click();
    EXPECT_TRUE(zu_->Frm_Warnung->isHidden());

    // An unusable patient group: the error text, and no blood-group condition.
    openFor(QStringLiteral("X"));
    EXPECT_FALSE(zu_->TxtAlarm->isHidden());
    EXPECT_TRUE(zu_->TxtAlarm->text().startsWith(QStringLiteral("Die Blutgruppe des Patienten muss")));
    // The eleven EK3 units from 0N1 to ABP plus NP, which is incompatible only with patient
    // 90000001. RES1, BER1, MARK and AUS1 are still left out by their status.
    EXPECT_EQ(candidates().size(), 12);
}

// The remark keys begin with product and unit number, followed by date and time, as in "EK3AP2" +
// "2026.03.01" + "09:00:00". Finding a unit's remarks therefore must not stop at a common
// beginning, which AP21 shares with AP2.
TEST_P(AssignmentSearch, KellRhFormulaAndRemarks)
{
    stockFixture();
    settings::setInteger(QStringLiteral("KONSANM4KONSZU"), 1);
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv"}, {QStringLiteral("EK3AP22026.03.0109:00:00"), QStringLiteral("erste"), -1});
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv"}, {QStringLiteral("EK3AP22026.03.0109:00:01"), QStringLiteral("zweite"), -1});
    // The remark of unit AP21 is not AP2's.
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv"}, {QStringLiteral("EK3AP212026.03.0109:00:00"), QStringLiteral("K neg"), -1});
    // A wildcard in a unit number matches only itself.
    unit("A_1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.30"));
    row("kons_anmerkung", {"intb1Old", "anmerkung", "aktiv"}, {QStringLiteral("EK3AX1"), QStringLiteral("fremd"), -1});
    openFor(QStringLiteral("A + CcDee  +"));
    ASSERT_FALSE(zu_->Check_Kell->isHidden());
    // NP is listed here, unlike in the rules test, because this patient is 90000000.
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("NP AP1 AP2 AP3 A_1"));
    // Several remarks of a unit are joined in key order, each ending in a line break; a unit
    // without remarks shows a single blank.
    EXPECT_EQ(cells(zu_->SSDBGrid3, "ANMERKUNG"),
              (QStringList{QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("erste\r\nzweite\r\n"), QStringLiteral(" "), QStringLiteral(" ")}));
    EXPECT_EQ(cells(zu_->SSDBGrid3, "ABLDAT").value(2), QStringLiteral("12.04.2026"));
    zu_->Check_Kell->setChecked(true);
    // AP1, NP and A_1 have no Kell value and drop out along with the negative AP3: for Kell,
    // unlike the Rh formula below, a missing value does not pass.
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("AP2"));
    zu_->Check_Kell->setChecked(false);
    zu_->Check_RhForm->setChecked(true);  // blanks do not count, case does; no formula passes
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("NP AP1 AP2 A_1"));
}

// EKB is equivalent to EK3 only by the aequv table, EKT only by the shared type ERY, so E2 or E3
// in the list shows which source was used. The type setting replaces the table and does not add to
// it.
TEST_P(AssignmentSearch, EquivalentProductsByTableAndByType)
{
    settings::setInteger(QStringLiteral("AEQUIVALENTE_BLUTGRUPPE"), 1);
    blutart("EKB", -1, 3, "X");
    blutart("EKT", -1, 3, "ERY");
    db().execute(QStringLiteral("UPDATE blutart SET BARTTYP = 'ERY' WHERE blutart = 'EK3'"));
    row("aequv", {"bart", "BAEQUV", "aktiv"}, {QStringLiteral("EK3"), QStringLiteral("EKB"), -1});
    unit("E1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.01"));
    unit("E2", "EKB", QStringLiteral("A +"), QStringLiteral("2026.04.02"));
    unit("E3", "EKT", QStringLiteral("A +"), QStringLiteral("2026.04.03"));
    openFor(QStringLiteral("A +"));
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("E1"));
    zu_->Chk_Alternative_Blutprodukte->setChecked(true);
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("E1 E2"));
    settings::setInteger(QStringLiteral("KONSERVEN_EQUIVALENT_TYP"), 1);
    zu_->Fill_Grid_Konserven();
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("E1 E3"));
}

// The two dates run against the unit numbers: sorting by knr gives S1 S2, the default by expiry
// gives S2 S1. The order alone thus tells whether the setting or the fallback was applied.
TEST_P(AssignmentSearch, RefusedSortSettingFallsBackToTheDefaultAndIsReportedOnce)
{
    unit("S1", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.09"));
    unit("S2", "EK3", QStringLiteral("A +"), QStringLiteral("2026.04.01"));
    settings::setText(QStringLiteral("SORT_BEI_KONSZU"), QStringLiteral("order by knr"));
    openFor(QStringLiteral("A +"));
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("S1 S2"));
    settings::setText(QStringLiteral("SORT_BEI_KONSZU"), QStringLiteral("knr; DELETE FROM blutban1"));
    ErrDesk::instance().scriptChoices({1});
    zu_->Fill_Grid_Konserven();
    zu_->Fill_Grid_Konserven();  // reported once: a second error window would fail the test
    EXPECT_EQ(candidates().join(QLatin1Char(' ')), QStringLiteral("S2 S1"));
}

// An accepted setting is rebuilt in a normal form: ORDER BY is added if absent, keywords are put
// in capitals, substr loses its inner blanks and column names keep their spelling. One bad item
// refuses the whole text, so "abldat, (SELECT 1)" yields the default and not "ORDER BY abldat".
TEST(AssignmentSortSetting, OnlyStockColumnsAndSubstrItemsPass)
{
    const QString def = QStringLiteral("ORDER BY substr(bgr,1,3), abldat");
    struct C {
        const char* setting;
        QString clause;
        bool refused;
    } cases[] = {
        {" substr(bgr,1,3), abldat", def, false},
        {"ORDER BY abldat DESC, knr", QStringLiteral("ORDER BY abldat DESC, knr"), false},
        {"order by SUBSTR( BGR , 1 , 3 ) asc", QStringLiteral("ORDER BY substr(BGR,1,3) ASC"), false},
        {"Kell, NPNR desc", QStringLiteral("ORDER BY Kell, NPNR DESC"), false},
        {"", def, true},
        {"ORDER BY", def, true},
        {"abldat; DELETE FROM blutban1", def, true},
        {"abldat, (SELECT 1)", def, true},
        {"nosuchcolumn", def, true},
        {"abldat desc desc", def, true},
        {"substr(bgr,1)", def, true},
        {"abldat,", def, true},
        {"abldat -- x", def, true},
    };
    for (const C& c : cases) {
        // The flag matters beside the clause: the first case yields the same text as the default
        // yet is accepted, while the empty setting yields it as a refusal.
        bool refused = false;
        EXPECT_EQ(stockOrderClause(QString::fromLatin1(c.setting), &refused), c.clause) << c.setting;
        EXPECT_EQ(refused, c.refused) << c.setting;
    }
}

}  // namespace
// TEST_P cases run only when their suite is instantiated; the plain TEST for the sort setting does
// not depend on this line.
HEMORA_DB_TEST_SUITE(AssignmentSearch);
}  // namespace hemora::test
