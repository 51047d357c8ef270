// frmCoomb: the entry page. Opening a work-list row (header, emptied and preset boxes, the Rh
// presets), the click cycles of the reaction boxes and of the result box, the results and
// proposals derived after each click, and the weak-D rule of the Rh D control.
#include "controls/ResultPreset.h"
#include "serology/coombs/frmCoomb.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "serology/ReactionEntry.h"
#include "serology/coombs/CoombsRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using namespace hemora;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace coombRules = serology::coombs;

// Joins the three Rh controls in the order C, D, E, for example "Cc", "D." and "ee" to "CcD.ee".
// fill_pict2 takes stored formulas apart in the same order, so the two must stay in step.
QString frmCoomb::rhFormula() const { return vlxRhC1->value() + vlxRhD_1_m1->value() + vlxRhE1->value(); }

// Opens a work-list row: the header comes first, then everything left from the previous request is
// emptied, and last the Rh controls are preset. Step 7 reads the blood group back from Label7, so
// step 2 has to fill that label before it.
void frmCoomb::fill_pict2()
{
    Proc p("[frmCoomb] Private Sub fill_pict2()");
    p(1, [&] { ClearASTMVAR(); });
    p(2, [&] {
        // This return ends step 2 alone. With no row selected the header keeps its texts, while
        // the steps below still empty the boxes.
        if (SSDataGrid1->selectedCount() == 0) return;
        Label1->setText(SSDataGrid1->text(QStringLiteral("Pnr")));
        Label4->setText(SSDataGrid1->text(QStringLiteral("AUFNAHME")));
        Label2->setText(SSDataGrid1->text(QStringLiteral("Name")));
        Label3->setText(SSDataGrid1->text(QStringLiteral("vorname")));
        Label5->setText(SSDataGrid1->text(QStringLiteral("gebdat")));
        Label7->setText(SSDataGrid1->text(QStringLiteral("BGR")));
        Label6->setText(SSDataGrid1->text(QStringLiteral("GESCHLECHT")));
        Frame1->setVisible(true);
        Frame2->setVisible(false);
    });
    p(3, [&] {
        Txt_Anmerkung->clear();
        txtIntAnmerkung->clear();
        Text_AK_Screening->clear();
        Check1->setChecked(true);
        Check1->setVisible(false);
        Label15->clear();
        // The proposal is this request's: none survives into the next one's commit.
        sErgebnisvorschlag.clear();
    });
    p(4, [&] {
        // The boxes open empty: a result rests only on boxes a person set; the preset is a hint.
        const QString preset = resultPreset::hint(QStringLiteral("FILL_DCOOMBS_DEFAULT"));
        // The hint is set apart from the text, so text() stays empty and the result rules, which
        // read text(), do not count a preset as a reading.
        for (serology::ClickEntryBox* box : T_Erg) {
            box->clear();
            box->setHint(preset);
        }
    });
    p(5, [&] {
        for (serology::ClickEntryBox* box : T_ID) box->clear();
        for (serology::ClickEntryBox* box : T_ROE) box->clear();
    });
    p(6, [&] { reset_vlxICTSGP(); });
    p(7, [&] {
        const QString bgr = Label7->text();
        // A sign other than "+" or "-" must not leave the previous patient's D in the formula.
        sRhPreset.clear();
        vlxRhD_1_m1->clear();
        vlxRhD_1_m1->presetFromRh(bgr.mid(2, 1));
        vlxRhC1->clear();
        vlxRhE1->clear();
        // Only a group text of more than 8 characters is searched for a stored formula; a shorter
        // one leaves C and E empty and D as its sign, the third character, presets it.
        if (trim(bgr).size() > 8) {
            QString rhesus, kell;
            Module7::get_rh_and_kell(trim(bgr), rhesus, kell);
            const QString formula = trim(rhesus);
            if (!formula.isEmpty()) {
                // The formula is cut from its end, because the C part varies in length while D and
                // E take two characters each: "CwcDwEe" has 7, so C is the left 3, "Cwc", D is
                // "Dw" and E is "Ee".
                vlxRhC1->setValue(formula.left(formula.size() - 4));
                // The D of the stored formula where it agrees with the sign: a weak D ("Dw", "Du" ...) stays
                // one, where the sign alone would read "D.".
                const QString d = formula.size() >= 6 ? formula.mid(formula.size() - 4, 2) : QString();
                const QString sign = bgr.mid(2, 1);
                const bool agrees = (sign == QLatin1String("+") && d.startsWith(QLatin1Char('D'))) ||
                                    (sign == QLatin1String("-") && d == QLatin1String("dd"));
                // setValue is tried only where sign and formula agree, and its false answer also
                // falls back to the sign. "+" with "Dw" tries "Dw"; "-" with "Dw" takes the preset
                // for "-".
                if (!agrees || !vlxRhD_1_m1->setValue(d)) vlxRhD_1_m1->presetFromRh(sign);
                vlxRhE1->setValue(formula.right(2));
            }
        }
        // Read back from the controls, so this holds what they really show after the preset and
        // not the stored text.
        sRhPreset = rhFormula();
    });
    // The result opens empty whatever a site presets: only a person's click chooses it.
    p(8, [&] { Text_AK_Screening->clear(); });
}

void frmCoomb::reset_vlxICTSGP()
{
    Proc p("[frmCoomb] Public Sub reset_vlxICTSGP()");
    p(1, [&] {
        vlxICTSGP->setTitle(QStringLiteral("ICT/SGP"));
        vlxICTSGP->setTest(QStringLiteral("ICTSGP"));
        // The cell count, the caption array and the bound of the loop below belong together: a
        // fifth cell needs all three changed.
        vlxICTSGP->setCellCount(4);
        static const char* captions[] = {"A1", "A2", "B", "0"};
        for (int i = 0; i < 4; ++i) vlxICTSGP->setCellLabel(i, QString::fromLatin1(captions[i]));
        // The readings of the previous request go with the set-up.
        vlxICTSGP->clearCells();
    });
}

// ---- reaction boxes ------------------------------------------------------------------------------

void frmCoomb::T_Erg_Click(int Index)
{
    Proc p("[frmCoomb] Private Sub T_Erg_Click(Index As Integer)", {{"Index", Index}});
    // The box must move to its next reading first, since step 2 derives the result from the new
    // texts.
    p(1, [&] { T_Erg[Index]->setText(coombRules::nextReaction(T_Erg[Index]->text())); });
    p(2, [&] {
        // Boxes 0 and 1 alone decide the result. It replaces whatever the result box held, a value
        // chosen there by click included.
        const QString result = coombRules::directCoombsResult(T_Erg[0]->text(), T_Erg[1]->text());
        Text_AK_Screening->setText(result);
    });
}

// Moves one box on and derives the result from its group of six: 0 to 5 monospecific, 6 to 11 IgG
// subclasses, 12 to 17 weak D, 18 to 23 D variants. The steps test the index themselves, so a
// click feeds the rule of its own group and no other.
void frmCoomb::T_ID_Click(int Index)
{
    Proc p("[frmCoomb] Private Sub T_ID_Click(Index As Integer)", {{"Index", Index}});
    // Collects the box texts from one index to another, both included. A negative step counts
    // down, so boxes(17, 12, -1) hands over 17, 16, 15, 14, 13, 12; the rules receive a list by
    // position, so the direction matters.
    const auto boxes = [&](int from, int to, int step = 1) {
        QStringList out;
        for (int i = from; step > 0 ? i <= to : i >= to; i += step) out << T_ID[i]->text();
        return out;
    };
    p(1, [&] { T_ID[Index]->setText(coombRules::nextReaction(T_ID[Index]->text())); });
    // Outside a step, this return leaves the whole method: on the Dweak table a click changes its
    // box and neither result, label nor proposal.
    if (trim(LTabelle->text()) == QLatin1String("Dweak")) return;
    p(2, [&] {
        if (Index >= 0 && Index <= 5) Text_AK_Screening->setText(coombRules::monospecificResult(boxes(0, 5)));
    });
    p(3, [&] {
        if (Index < 6 || Index > 11) return;
        const QString list = coombRules::iggSubclassList(boxes(6, 11));
        Text_AK_Screening->setText(list);
        Label15->setText(list);
    });
    // Runs for all four groups and has to stay ahead of steps 5 and 6, which set the proposal
    // anew. A click in boxes 0 to 11 therefore drops an earlier one.
    p(4, [&] { sErgebnisvorschlag.clear(); });
    p(5, [&] {
        if (Index < 12 || Index > 17) return;
        const coombRules::Proposal r = coombRules::weakDSearch(boxes(17, 12, -1));
        sErgebnisvorschlag = r.proposal;
        Text_AK_Screening->setText(r.proposal);
        // The setting governs the label only; the proposal is kept and shown in the result box
        // either way.
        if (!r.proposal.isEmpty() && settings::integer("DWEAK_ERGEBNISS") == 1)
            Label15->setText(QStringLiteral(" Ergebnisvorschlag = ") + r.proposal);
        else
            Label15->clear();
    });
    p(6, [&] {
        if (Index < 18 || Index > 23) return;
        const coombRules::Proposal r = coombRules::dVariants(boxes(18, 23));
        // Proposal and display differ here: the member keeps the proposal, while box and label
        // show the list.
        sErgebnisvorschlag = r.proposal;
        Text_AK_Screening->setText(r.list);
        Label15->setText(r.list);
    });
}

void frmCoomb::T_ROE_Click(int Index)
{
    Proc p("[frmCoomb] Private Sub T_ROE_Click(Index As Integer)", {{"Index", Index}});
    // These boxes only cycle; no result is derived from them.
    p(1, [&] { T_ROE[Index]->setText(coombRules::nextReaction(T_ROE[Index]->text())); });
}

void frmCoomb::T_Erg_KeyPress(int Index, int& keyascii)
{
    // A key that does not count as a click goes back to the caller unchanged. One that does is set
    // to 0 through the reference before the click runs.
    if (!serology::keyCountsAsClick(keyascii)) return;
    keyascii = 0;
    T_Erg_Click(Index);
}

void frmCoomb::T_ID_KeyPress(int Index, int& keyascii)
{
    if (!serology::keyCountsAsClick(keyascii)) return;
    keyascii = 0;
    T_ID_Click(Index);
}

void frmCoomb::T_ROE_KeyPress(int Index, int& keyascii)
{
    if (!serology::keyCountsAsClick(keyascii)) return;
    keyascii = 0;
    T_ROE_Click(Index);
}

// ---- result box ----------------------------------------------------------------------------------

void frmCoomb::Text_AK_Screening_Click()
{
    Proc p("[frmCoomb] Private Sub Text_AK_Screening_Click()");
    // Declared outside the steps because steps 2 to 5 all work from the value that step 1 finds.
    QString value;
    p(1, [&] { value = serology::nextResultBoxValue(Text_AK_Screening->text()); });
    p(2, [&] {
        Text_AK_Screening->setText(value);
        sLetztesErgebnis = value;
    });
    // The check box shows for a positive direct Coombs test only, and the next click that moves
    // the value on hides it again.
    p(3, [&] { Check1->setVisible(value == QLatin1String("positiv") && sTestTabelle == QLatin1String("DCoombs")); });
    p(4, [&] {
        if (settings::integer("DC_AUTOFILL") != 1) return;
        // "positiv" hints "++++" and "negativ" hints "-"; any other value gives a blank that trims
        // to nothing and so removes the hint.
        const QString reading = value == QLatin1String("positiv")   ? QStringLiteral("++++")
                                : value == QLatin1String("negativ") ? QStringLiteral("-")
                                                                    : QStringLiteral(" ");
        // A hint in the boxes: the details are filed only as a person reads them.
        for (serology::ClickEntryBox* box : T_Erg) box->setPlaceholderText(trim(reading));
    });
    p(5, [&] {
        const QString text = trim(settings::text(QStringLiteral("ICTSGP_POSITIV_TEXT")));
        // The remark is rewritten at each click, so the text set for "positiv" does not stay
        // behind when the cycle moves on.
        if (sTestTabelle == QLatin1String("Coombs") && value == QLatin1String("positiv") && !text.isEmpty())
            Txt_Anmerkung->setText(text);
        else
            Txt_Anmerkung->clear();
    });
    p(6, [&] { platform::DoEvents(); });
}

void frmCoomb::Text_AK_Screening_KeyPress(int& keyascii)
{
    if (!serology::keyCountsAsClick(keyascii)) return;
    keyascii = 0;
    // The cycle goes on from the value the last click left, whatever text the box holds when the
    // key arrives.
    Text_AK_Screening->setText(sLetztesErgebnis);
    Text_AK_Screening_Click();
}

void frmCoomb::vlxRhD_1_m1_Click()
{
    Proc p("[frmCoomb] Private Sub vlxRhD_1_m1_Click()");
    p(1, [&] {
        const QString v = vlxRhD_1_m1->value();
        // With the setting at 1 the three values D6, Du and Dp are all recorded as "Dw"; others,
        // such as "dd", stay as chosen.
        if (settings::integer("ONLY_DW_ALS_ERGEBNIS") == 1 &&
            (v == QLatin1String("D6") || v == QLatin1String("Du") || v == QLatin1String("Dp"))) {
            vlxRhD_1_m1->setValue(QStringLiteral("Dw"));
            platform::DoEvents();
        }
    });
    p(2, [&] { platform::DoEvents(); });
}
