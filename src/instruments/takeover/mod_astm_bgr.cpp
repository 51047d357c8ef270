/*
 * Writes an analyser's blood-group and antibody-screening results into the open entry screens.
 * LoadResult4BGR decides whether this is a first reading, picks the test code, fetches the named
 * components and hands them to a Show routine. Five of these share showBgr and differ by a Variant
 * record; it writes the components by detail name, presses hidden buttons of the screen and then
 * sets some fields again. Two others share showAkst, which reaches its screen through callbacks.
 * The ASTM setting steers the path: with 3 further takeovers follow, otherwise there is a single
 * display. Without an open screen the Show routines return with okay true.
 */
#include "instruments/takeover/mod_astm_bgr.h"

#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAntibodyScreeningScreen.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "instruments/takeover/KellText.h"
#include "instruments/takeover/mod_astm_grades.h"
#include "instruments/takeover/mod_astm_takeover.h"
#include "platform/Platform.h"

#include <QRegularExpression>

#include <functional>

using hemora::IBgrAnalysisScreen;
using hemora::vb::rtrim;

namespace mod_astm {

namespace {
// Read from the settings at each call; showBgr keeps one value for its whole run, so its steps
// cannot disagree about the mode.
short astmMode() { return hemora::settings::integer(QStringLiteral("ASTM")); }

// "<prefix><n><suffix>" with n from 1 to 6: n, else 0.
int rowNumber(const QString& name, const QString& prefix, const QString& suffix = QString())
{
    // The exact length is tested first, so the digit's place exists and longer names fall out.
    // With prefix "RHERGD" and suffix "_RO", "RHERGD4_RO" gives 4, while "RHERGD4" and
    // "RHERGD12_RO" give 0. A character that is no digit has the value -1 and also ends as 0.
    if (name.size() != prefix.size() + 1 + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix)) return 0;
    const int n = name.at(prefix.size()).digitValue();
    return n >= 1 && n <= 6 ? n : 0;
}

QString grade(const QString& result)
{
    // CreateResult1 works on a copy, so the caller's text stays as it was. out starts empty, and
    // callers take a blank grade as nothing to write.
    QString orig = result, out;
    CreateResult1(orig, out);
    return out;
}

// "positiv", "negativ" or "" for AKS1 (Kell texts: ReadKell).
QString posNeg(const QString& result)
{
    // POS is tested first, so a text holding both words reads as "positiv".
    const QString r = result.toUpper();
    if (r.contains(QLatin1String("POS"))) return QStringLiteral("positiv");
    if (r.contains(QLatin1String("NEG"))) return QStringLiteral("negativ");
    return QString();
}

// A group sent with its Rh factor in one text ("A +", "AB-", "O POS"): the group keeps the ABO part ("0" for "O"),
// sign the factor as "+" or "-". Any other text is left whole, with no sign.
void splitGroup(QString& group, QString& sign)
{
    // Anchored at both ends, so "AB-" splits into "AB" and "-", while "A1 +" or a plain "O" does
    // not match and stays whole. Without a match sign is not touched either.
    static const QRegularExpression re(QStringLiteral("^\\s*(A|B|AB|0|O)\\s*(\\+|-|POS|NEG)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(group);
    if (!m.hasMatch()) return;
    group = m.captured(1).toUpper();
    if (group == QLatin1String("O")) group = QStringLiteral("0");
    const QString f = m.captured(2).toUpper();
    sign = f == QLatin1String("+") || f == QLatin1String("POS") ? QStringLiteral("+") : QStringLiteral("-");
}

// The blood-group display routines differ only in these points.
enum class Screening { BlankFallback, HashOnly, HashOnlyWhileFrameShown, None };
// The five constants below fill this record by position, so a field that is added or moved has to
// be matched in each of them.
struct Variant {
    const char* signature;
    int element;          // reaction rows of page "ID" (0) or "RÖ" (1); 1 takes the "_RO" names
    bool clearScreen;     // ClearScreenErg with ASTM 3
    bool pageAlways;      // the page is set whatever ASTM is, else with ASTM 3 only
    Screening screening;  // the "AKSD" and "AKS1" names
    bool weakDWithAstm1;  // the weak-D rule with ASTM 1 as well as 3
    bool rhergd4;         // "RHERGD4" into row 3 of page "RÖ" with ASTM 3
    bool blankKellResets; // a blank "KELL1" empties the Kell text
};

const Variant kShow4BGR{"[mod_astm] Sub Show4BGR(HemoraResults As CASTMResultDetails, okay As Boolean)",
                        0, true, false, Screening::BlankFallback, false, false, false};
const Variant kShow4BGR2{"[mod_astm] Sub Show4BGR2(HemoraResults As CASTMResultDetails, okay As Boolean)",
                         1, true, false, Screening::HashOnlyWhileFrameShown, false, false, false};
// Page 1 rows need the "_RO" names here, so rhergd4 opens a separate way in for the plain
// "RHERGD4".
const Variant kShow4BGRBekannt{"[mod_astm] Sub Show4BGRBekannt(HemoraResults As CASTMResultDetails, okay As Boolean)",
                               1, true, true, Screening::HashOnly, true, true, true};
const Variant kShow4BGRZus1{"[mod_astm] Sub Show4BGRZus1(HemoraResults As CASTMResultDetails, okay As Boolean)",
                            0, false, false, Screening::HashOnly, true, false, false};
const Variant kShow4BGRZus2{"[mod_astm] Sub Show4BGRZus2(HemoraResults As CASTMResultDetails, okay As Boolean)",
                            1, false, true, Screening::None, true, false, false};

// Step 3 writes the components and keeps group, factor, SGP, C, E, Kell and the first D reaction
// in locals. The later steps press buttons and write from those locals, so their order counts.
// okay is set to true at the start and nothing further down makes it false.
void showBgr(CASTMResultDetails& HemoraResults, bool& okay, const Variant& v)
{
    hemora::Proc p(v.signature, {{"HemoraResults", hemora::objParam}, {"okay", okay}});
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    QString group, rhFactor, sgp, partC, partE, firstRhD, kell, groupSign;
    bool rhGiven = false;
    p(1, [&] { okay = true; });
    if (!s) return;
    const short astm = astmMode();
    using Row = IBgrAnalysisScreen::DetailRow;
    const int element = v.element;
    const QString own = element == 1 ? QStringLiteral("_RO") : QString();
    p(2, [&] {
        // The page change clears the entry, so it comes before anything is written.
        if (astm == 3 && v.clearScreen) ClearScreenErg();
        if (astm == 3 || v.pageAlways) s->setDetailPage(element);
    });
    p(3, [&] {
        // Decided once before the walk, so the frame's visibility cannot change the treatment
        // halfway through the components.
        const bool screening = v.screening != Screening::None &&
                               (v.screening != Screening::HashOnlyWhileFrameShown || s->antibodyFrameVisible());
        for (int i = 1; i <= HemoraResults.Count(); ++i) {
            const auto c = HemoraResults.Item(i);
            // Names are compared in capitals, so the literals below must be capitals too. A
            // component without a known name falls through all branches and is ignored; of two
            // with the same name the later one is written last.
            const QString name = c->HemoraDetail.toUpper();
            const QString result = c->Result();
            int n = 0;
            if (name == QLatin1String("BGR1")) {
                group = result;
                splitGroup(group, groupSign);
                s->setAboGroup(group);
            } else if (name == QLatin1String("RHFA1")) {
                rhGiven = true;
                QString f = result;
                // Anything but a bare POS or NEG in any case is shown to the user, even "POSITIV"
                // or "+". The cut to three characters affects only f; the sign is decided from the
                // whole result below.
                if (f.toUpper() != QLatin1String("POS") && f.toUpper() != QLatin1String("NEG")) {
                    platform::MsgBox(QStringLiteral("Ergebnis Rh-Faktor  = ") + result, platform::vbInformation,
                                     QStringLiteral("Load ASTMResults"));
                    if (rtrim(f).size() > 3) f = f.left(3);
                }
                // Only a whole sign word gives a sign: "POS" cut from "POSSIBLE …" is none, and a
                // shown piece that reads as one is left for the person to type.
                const QString word = hemora::vb::trim(result).toUpper();
                // "POSITIV" was cut to "POS" but still becomes "+" through word. "POSSIBLE" is
                // also cut to "POS", matches no whole word and is emptied. A text without either
                // sign word, such as "+" or "weak", stays as "+" or "wea".
                if (word == QLatin1String("POS") || word == QLatin1String("POSITIV") || word == QLatin1String("POSITIVE"))
                    f = QStringLiteral("+");
                else if (word == QLatin1String("NEG") || word == QLatin1String("NEGATIV") || word == QLatin1String("NEGATIVE"))
                    f = QStringLiteral("-");
                else if (f.toUpper().contains(QLatin1String("POS")) || f.toUpper().contains(QLatin1String("NEG")))
                    f.clear();
                rhFactor = f;
                s->setRhSign(rhFactor);
            } else if ((n = rowNumber(name, QStringLiteral("BGRERGD"), own))) {
                const QString g = grade(result);
                // A blank grade leaves the reading on the screen alone. Rows count from 0 there,
                // so "BGRERGD3" goes to row 2.
                if (!rtrim(g).isEmpty()) s->setDetailReading(Row::Abo, element, n - 1, g);
            } else if (name == QLatin1String("SGPERG")) {
                sgp = result;
                s->setSgpResult(0, sgp);
            } else if ((n = rowNumber(name, QStringLiteral("SGPERGD"), own))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setDetailReading(Row::Sgp, element, n - 1, g);
            } else if ((n = rowNumber(name, QStringLiteral("RHERGD"), own))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) {
                    s->setDetailReading(Row::Rh, element, n - 1, g);
                    // Kept for the weak-D rule in step 9. It comes from row 1 of this variant's
                    // own page and stays empty when that row has no grade.
                    if (n == 1) firstRhD = g;
                }
            } else if (v.rhergd4 && name == QLatin1String("RHERGD4")) {
                // Without "_RO" this name is no row of page 1 for rowNumber, so it arrives here;
                // index 3 is the fourth row.
                const QString g = grade(result);
                if (astm == 3 && !rtrim(g).isEmpty()) s->setDetailReading(Row::Rh, 1, 3, g);
            } else if (name == QLatin1String("RHFO1")) {
                QString marker, c1, d1, e1;
                CreateResult2(result, marker, c1, d1, e1);
                // Skips the whole component, so C, D and E keep what they had.
                if (marker == QLatin1String("NI")) continue;
                if (!rtrim(c1).isEmpty()) {
                    partC = c1;
                    // Drops the leading C before "Cw": "CCwc" becomes "Cwc" and "CCwC" becomes
                    // "CwC", while a plain "CCw" is too short and stays. The comparison depends on
                    // case, since C and c are different antigens.
                    if (rtrim(partC).size() > 3 && (partC.left(4) == QLatin1String("CCwC") || partC.left(4) == QLatin1String("CCwc")))
                        partC = QStringLiteral("Cw") + partC.mid(3);
                    s->setRhC(partC);
                }
                if (!rtrim(d1).isEmpty()) s->setRhD(d1);
                if (!rtrim(e1).isEmpty()) {
                    partE = e1;
                    s->setRhE(partE);
                }
            } else if ((n = rowNumber(name, QStringLiteral("RHFOD")))) {
                // These names carry no page suffix, so the same six readings are filled from
                // either page variant.
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setRhFormulaReading(n - 1, g);
            } else if (name.size() == 7 && name.startsWith(QLatin1String("AKSD")) && name.at(5) == QLatin1Char('_')) {
                const int a = name.at(4).digitValue(), b = name.at(6).digitValue();
                if (a < 1 || a > 4 || b < 1 || b > 3 || !screening) continue;
                // The screen numbers the cells in three runs of five, of which the first four are
                // used: "AKSD2_3" gives 1 + 5 * 2 = 11, and cells 4, 9 and 14 are not written
                // here.
                const int cell = (a - 1) + 5 * (b - 1);
                const QString g = grade(result);
                // For a blank grade the variants part: BlankFallback overwrites the cell with a
                // space, the others touch it only when the result is "#", so an unknown text
                // leaves the old reading standing.
                if (!rtrim(g).isEmpty()) s->setScreeningReading(cell, g);
                else if (v.screening == Screening::BlankFallback) s->setScreeningReading(cell, QStringLiteral(" "));
                else if (result.toUpper() == QLatin1String("#")) s->setScreeningReading(cell, g);
            } else if (name == QLatin1String("AKS1")) {
                if (!screening || rtrim(result).isEmpty()) continue;
                // An overall text with neither word leaves the screen's verdict unchanged.
                const QString o = posNeg(result);
                if (!o.isEmpty()) s->setScreening(o);
            } else if (name == QLatin1String("KELL1")) {
                // A skipped blank keeps the reading of an earlier "KELL1"; with blankKellResets it
                // replaces that reading by nothing. A filled text that ReadKell cannot decide
                // empties kell in every variant, and step 11 then writes a space.
                if (rtrim(result).isEmpty() && !v.blankKellResets) continue;
                kell = ReadKell(result);
                if (!kell.isEmpty()) s->setKell(kell);
            }
        }
        // The sign of a group sent as one text stands in for a missing Rh factor; against the
        // analyser's own Rh factor a differing sign leaves the factor for the user to enter.
        if (!groupSign.isEmpty()) {
            // Done after the walk, so it does not matter which of "BGR1" and "RHFA1" comes first.
            // "A +" alone gives "+"; beside a negative Rh factor the result is empty. An Rh factor
            // that was sent but could not be read also stays empty: the group's sign does not
            // replace it.
            if (!rhGiven) rhFactor = groupSign;
            else if (rhFactor != groupSign) rhFactor.clear();
            s->setRhSign(rhFactor);
        }
    });
    p(4, [&] { s->press(IBgrAnalysisScreen::HiddenButton::Click); });
    // Repeated after Click so that C and E hold the analyser's values whatever that button left in
    // them. Blank parts are passed over and keep what the screen shows.
    p(5, [&] {
        if (!rtrim(partC).isEmpty()) s->setRhC(partC);
        if (!rtrim(partE).isEmpty()) s->setRhE(partE);
    });
    p(6, [&] { s->press(IBgrAnalysisScreen::HiddenButton::SetASTMLERG); });
    p(7, [&] {
        // Again a repeat after a button press. The Rh sign is written even when empty, so an
        // undecided factor clears the field, but only with ASTM 1 or 3.
        if (!rtrim(sgp).isEmpty()) s->setSgpResult(0, sgp);
        if (astm == 1 || astm == 3) s->setRhSign(rhFactor);
    });
    p(8, [&] {
        // Without a group the button is not pressed either; the return ends this step, not the
        // routine.
        if (rtrim(group).isEmpty()) return;
        s->setAboGroup(group);
        s->press(IBgrAnalysisScreen::HiddenButton::ASTMBGRClick);
    });
    p(9, [&] {
        if (!(astm == 3 || (astm == 1 && v.weakDWithAstm1))) return;
        // splitGroup turns "O" into "0" only when a sign follows, so a group sent as plain "O" is
        // converted here.
        if (group == QLatin1String("O")) group = QStringLiteral("0");
        s->setAboGroup(group);
        // The test on firstRhD must come after this line, because it empties the sign again. "+++"
        // empties it, and so does a missing reaction, since an empty firstRhD equals neither of
        // the two accepted grades.
        s->setRhSign(rhFactor);
        // Only a clearly negative or strongly positive D reaction keeps the Rh factor.
        if (firstRhD != QLatin1String("-") && firstRhD != QLatin1String("++++")) s->setRhSign(QString());
    });
    p(10, [&] {
        if (astm == 3) s->setResultText(QString());
    });
    // Runs in every mode, so an undecided or missing Kell replaces the screen's earlier entry with
    // a space.
    p(11, [&] { s->setKell(rtrim(kell).isEmpty() ? QStringLiteral(" ") : kell); });
}
}  // namespace

void Show4BGR(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, kShow4BGR); }
void Show4BGR2(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, kShow4BGR2); }
void Show4BGRBekannt(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, kShow4BGRBekannt); }
void Show4BGRZus1(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, kShow4BGRZus1); }
void Show4BGRZus2(CASTMResultDetails& HemoraResults, bool& okay) { showBgr(HemoraResults, okay, kShow4BGRZus2); }

void ClearScreenErg()
{
    hemora::Proc p("[mod_astm] Sub ClearScreenErg()");
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    if (!s) return;
    p(1, [&] {
        // LoadResult4BGR runs the Rh formula takeovers before the display that calls this routine.
        // A flag other than 0 keeps those six readings from being wiped.
        if (gAstmRhfoDetailShown == 0)
            for (int r = 0; r < 6; ++r) s->setRhFormulaReading(r, QString());
    });
    p(2, [&] {
        // Clears all 15 places, including the fifth of each run that the "AKSD" names do not
        // reach.
        for (int c = 0; c < 15; ++c) s->setScreeningReading(c, QString());
    });
}

void Show4RHFO(CASTMResultDetails& HemoraResults, bool bErsteingabe, const QString& sBGRTest, bool& okay)
{
    hemora::Proc p("[mod_astm] Sub Show4RHFO(HemoraResults As CASTMResultDetails, bErsteingabe As Boolean, sBGRTest As "
                   "String, okay As Boolean)",
                   {{"HemoraResults", hemora::objParam}, {"bErsteingabe", bErsteingabe}, {"sBGRTest", sBGRTest}, {"okay", okay}});
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    QString kell;
    p(1, [&] { okay = true; });
    if (!s) return;
    using Row = IBgrAnalysisScreen::DetailRow;
    // Chosen before any reading is written; a "RHERGD4" component below may switch the page again.
    p(2, [&] { s->setDetailPage(1); });
    p(3, [&] {
        for (int i = 1; i <= HemoraResults.Count(); ++i) {
            const auto c = HemoraResults.Item(i);
            const QString name = c->HemoraDetail.toUpper();
            const QString result = c->Result();
            int n = 0;
            if (name == QLatin1String("RHFO1")) {
                QString marker, c1, d1, e1;
                CreateResult2(result, marker, c1, d1, e1);
                if (marker == QLatin1String("NI")) continue;
                // C is passed on as CreateResult2 gives it, without the shortening of "CCwc" that
                // showBgr does.
                if (!rtrim(c1).isEmpty()) s->setRhC(c1);
                if (!rtrim(d1).isEmpty()) s->setRhD(d1);
                if (!rtrim(e1).isEmpty()) s->setRhE(e1);
            } else if ((n = rowNumber(name, QStringLiteral("RHFOD")))) {
                const QString g = grade(result);
                if (!rtrim(g).isEmpty()) s->setRhFormulaReading(n - 1, g);
            } else if (name == QLatin1String("KELL1")) {
                // Each "KELL1" replaces the one before, so after a readable and then an undecided
                // text the last step writes a space.
                kell = ReadKell(result);
                if (!rtrim(kell).isEmpty()) s->setKell(kell);
            } else if (name == QLatin1String("RHERGD4") || name == QLatin1String("RHERGD4_RO")) {
                const QString g = grade(result);
                if (rtrim(g).isEmpty() || sBGRTest == QLatin1String("NO")) continue;
                // Only the first reading of an adult's blood group goes to the ID card.
                const bool card = name == QLatin1String("RHERGD4") && bErsteingabe && sBGRTest == QLatin1String("BGR");
                // The page is set for each reading to match the element written next. With
                // "RHERGD4", a first reading and test "BGR" that is page 0; "RHERGD4_RO", a repeat
                // or another test such as "BGRNB" gives page 1. The last such component decides
                // which page stays open.
                s->setDetailPage(card ? 0 : 1);
                s->setDetailReading(Row::Rh, card ? 0 : 1, 3, g);
            }
        }
    });
    p(4, [&] { s->setResultText(QString()); });
    p(5, [&] { s->setKell(rtrim(kell).isEmpty() ? QStringLiteral(" ") : kell); });
}

namespace {
// The antibody-screening walk of showAKST4BGR and Show4AKST: the twelve "AKSD" cells and "AKS1".
// The overall verdict never reads more negative than the cells: a cell beginning with "+" makes it
// "positiv"; without a usable verdict ("positiv" or "negativ"), or beside a grade the table does not
// know, the result is emptied for the user to enter. Either way the user is told.
void showAkst(CASTMResultDetails& HemoraResults, const QString& startGrade, const std::function<void(int, const QString&)>& cell,
              const std::function<void(const QString&)>& overall)
{
    // Cells are written during the walk, but the verdict waits until the end because a later cell
    // can still overrule "AKS1".
    QString verdict;
    bool positiveCell = false, unknownGrade = false;
    for (int i = 1; i <= HemoraResults.Count(); ++i) {
        const auto c = HemoraResults.Item(i);
        const QString name = c->HemoraDetail.toUpper();
        if (name.size() == 7 && name.startsWith(QLatin1String("AKSD")) && name.at(5) == QLatin1Char('_')) {
            const int a = name.at(4).digitValue(), b = name.at(6).digitValue();
            if (a < 1 || a > 4 || b < 1 || b > 3) continue;
            QString copy = c->Result(), g = startGrade;
            CreateResult1(copy, g);
            // A "#" is written even with a blank grade, so it can empty a cell; other blank grades
            // leave the cell alone. "AKSD4_2" goes to cell 5 + 3 = 8.
            if (copy == QLatin1String("#") || !rtrim(g).isEmpty()) cell((b - 1) * 5 + (a - 1), g);
            // Tested on the trimmed grade, so any strength from "+" upwards counts. An unknown
            // grade is one that stays blank although the result has text other than "#".
            if (hemora::vb::trim(g).startsWith(QLatin1Char('+'))) positiveCell = true;
            else if (rtrim(g).isEmpty() && copy != QLatin1String("#") && !hemora::vb::trim(copy).isEmpty()) unknownGrade = true;
        } else if (name == QLatin1String("AKS1")) {
            const QString r = c->Result().toUpper();
            if (rtrim(r).isEmpty()) continue;
            // A blank "AKS1" was skipped above and keeps an earlier verdict, whereas a filled one
            // without POS or NEG empties it.
            verdict = posNeg(r);
        }
    }
    // Comes first, so a positive cell outweighs a negative verdict and an unknown grade alike.
    // "++" in a cell beside a negative "AKS1" gives "positiv" with the message; beside a positive
    // one it gives "positiv" silently.
    if (positiveCell) {
        overall(QStringLiteral("positiv"));
        if (verdict != QLatin1String("positiv"))
            platform::MsgBox(QStringLiteral("Das Gerät meldet eine positive Reaktion ohne positives Gesamtergebnis des "
                                            "AK-Screenings.\r\nDas Ergebnis wird auf \"positiv\" gesetzt, bitte prüfen."),
                             platform::vbExclamation, QStringLiteral("Load ASTM Results"));
        return;
    }
    // A "positiv" from "AKS1" stands here even though no cell is positive; only the other
    // direction is corrected.
    if (!verdict.isEmpty() && !unknownGrade) {
        overall(verdict);
        return;
    }
    // Also reached when no "AKS1" was sent: negative cells alone do not make a negative result.
    // The old verdict is emptied before the message appears.
    overall(QString());
    platform::MsgBox(QStringLiteral("Das Gerät liefert kein verwertbares Gesamtergebnis des AK-Screenings.\r\n"
                                    "Bitte das Ergebnis von Hand eintragen."),
                     platform::vbExclamation, QStringLiteral("Load ASTM Results"));
}
}  // namespace

void showAKST4BGR(CASTMResultDetails& HemoraResults, bool& okay)
{
    hemora::Proc p("[mod_astm] Sub showAKST4BGR(HemoraResults As CASTMResultDetails, okay As Boolean)",
                   {{"HemoraResults", hemora::objParam}, {"okay", okay}});
    p(1, [&] { okay = true; });
    IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
    if (!s) return;
    p(2, [&] {
        // The start grade of one space counts as blank in the tests of showAkst, just like the
        // empty one that Show4AKST passes.
        showAkst(HemoraResults, QStringLiteral(" "), [s](int c, const QString& g) { s->setScreeningReading(c, g); },
                 [s](const QString& o) { s->setScreening(o); });
    });
}

void Show4AKST(CASTMResultDetails& HemoraResults, bool& okay)
{
    hemora::Proc p("[mod_astm] Sub Show4AKST(HemoraResults As CASTMResultDetails, okay As Boolean)",
                   {{"HemoraResults", hemora::objParam}, {"okay", okay}});
    p(1, [&] { okay = true; });
    hemora::IAntibodyScreeningScreen* s = hemora::IAntibodyScreeningScreen::current();
    if (!s) return;
    p(2, [&] {
        showAkst(HemoraResults, QString(), [s](int c, const QString& g) { s->setReactionCell(c, g); },
                 [s](const QString& o) { s->setScreeningResult(o); });
    });
}

bool FirstReading(const QString& sPNR, const QString& sAUFNAHME, hemora::db::Database& db1)
{
    bool first = Module7::BGRErsteingabe(sPNR, sAUFNAHME, db1);
    // Replaces the first answer instead of being combined with it, so this setting alone can turn
    // a no into a yes.
    if (hemora::settings::integer(QStringLiteral("ASTM_CHECK_ROHDATA4ERSTEINGABE")) == 1)
        first = Module7::BGREingabeID4ASTM_bei_0001(sPNR, sAUFNAHME, db1);
    if (sAUFNAHME != QLatin1String("0001")) first = false;
    // Stands last on purpose of order: for a double determination it overrides the rule on "0001"
    // above. With sAUFNAHME "0002" the answer is then that of BGRErsteingabe, not false.
    if ((hemora::settings::integer(QStringLiteral("CHECKPAT4SGPDETAIL")) == 1 ||
         hemora::settings::integer(QStringLiteral("BGR_LANG4AUTOMAT")) == 1) &&
        Module7::IsDoppelbestimmung(sPNR, sAUFNAHME, db1))
        first = Module7::BGRErsteingabe(sPNR, sAUFNAHME, db1);
    return first;
}

std::pair<QString, QString> BgrTestCondition(bool firstReading)
{
    // Outside mode 3 firstReading and the child flag play no part: one LIKE pattern, "BG" plus the
    // text of the setting, covers the tests.
    if (astmMode() != 3)
        return {QStringLiteral("HEMORATEST LIKE ?"), QStringLiteral("BG") + hemora::settings::text(QStringLiteral("SQL_DELI1"))};
    // Only -1 counts as a child. In mode 3 a first reading of a child asks for "BGRNB" and a
    // repeat for "BGRNB2"; for others it is "BGR" and "BGR2".
    const bool child = hemora::gPatIsChild == -1;
    if (firstReading) return {QStringLiteral("HEMORATEST = ?"), child ? QStringLiteral("BGRNB") : QStringLiteral("BGR")};
    return {QStringLiteral("HEMORATEST = ?"), child ? QStringLiteral("BGRNB2") : QStringLiteral("BGR2")};
}

void LoadResult4BGR(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub LoadResult4BGR(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)",
                   {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"okay", okay}, {"db1", hemora::objParam}});
    bool first = false;
    p(2, [&] { first = FirstReading(sPNR, sAUFNAHME, db1); });
    // The reading kind selects the test code, so nothing is looked up once the routine is to be
    // left.
    if (p.left()) return;
    const auto [condition, test] = BgrTestCondition(first);
    LookupRequest request;
    request.testCondition = {{condition, {test}}};
    ChosenSample chosen;
    CASTMResultDetails HemoraResults, ResultCollection;
    const bool mapped = LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults, &ResultCollection);
    if (p.left() || ResultCollection.Count() == 0) return;
    const long posBgr = hemora::settings::integer(QStringLiteral("ASTM_POS_BGR"));
    const long posSgp = hemora::settings::integer(QStringLiteral("ASTM_POS_SGPBGR"));
    // A negative setting switches the comparison off. Zero does not: it passes this test and then
    // fails the range check in at, since positions count from 1.
    if (posBgr >= 0 && posSgp >= 0) {
        bool same = false;
        p(5, [&] {
            // A position outside the result goes to the error handler; going on refuses the result.
            const auto at = [&](long pos) {
                if (pos < 1 || pos > ResultCollection.Count()) throw hemora::HemoraError(hemora::err::SubscriptOutOfRange);
                return ResultCollection.Item(int(pos))->Result();
            };
            // Compares the raw texts exactly, so case and blanks count. same starts as false, and
            // only a completed comparison can make it true.
            same = at(posBgr) == at(posSgp);
        });
        if (p.left()) return;
        if (!same) {
            okay = false;
            platform::MsgBox(QStringLiteral("Es werden keine Werte angezeigt, da BGR und SGP-BGR unterschiedlich sind"),
                             platform::vbCritical, QStringLiteral("Load ASTM Results"));
        }
    }
    // mapped is tested after the comparison, so differing groups are reported even when the
    // components could not be named.
    if (p.left() || !mapped || !okay) return;
    p(6, [&] {
        IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
        if (!s) return;
        // Reached only with an accepted result, so a refused one leaves the screen's sample data
        // alone. The sample is set after both Clear calls and before any display presses a button.
        s->ClearASTMVAR();
        s->ClearASTMVARRHFO();
        s->setAstmSample(IBgrAnalysisScreen::AstmSet::Bgr, {sPNR, chosen.aufnahme, chosen.hemoraTest, chosen.kisnr, chosen.wannein});
    });
    if (p.left()) return;
    if (astmMode() != 3) {
        p(7, [&] { Show4BGR(HemoraResults, okay); });
        return;
    }
    // Each further takeover runs whatever the one before left in okay.
    const QString& t = chosen.hemoraTest;
    // The Rh formula takeovers come before the blood-group display, whose ClearScreenErg checks
    // gAstmRhfoDetailShown before it empties their readings.
    p(8, [&] { LoadResult4RHFO(sPNR, sAUFNAHME, t, okay, db1); });
    p(9, [&] { LoadResult4RHFO2(sPNR, sAUFNAHME, t, okay, db1); });
    // first alone is not enough: a first reading under another test code goes to Show4BGRBekannt
    // below, and a repeat goes to Show4BGR2.
    if (first && (t == QLatin1String("BGR") || t == QLatin1String("BGRNB") || t == QLatin1String("BGRO50"))) {
        p(10, [&] { Show4BGR(HemoraResults, okay); });
        p(11, [&] { LoadResult4AB0(sPNR, sAUFNAHME, okay, db1); });
        p(12, [&] { LoadResult4SGP(sPNR, sAUFNAHME, okay, db1); });
    } else {
        p(13, [&] {
            if (first) Show4BGRBekannt(HemoraResults, okay);
            else Show4BGR2(HemoraResults, okay);
        });
        p(14, [&] { LoadResult4ABD(sPNR, sAUFNAHME, okay, db1); });
    }
    p(15, [&] {
        // Only a repeat reading brings the antibody screening along, and only where the site's
        // setting is 1.
        if (!first && hemora::settings::integer(QStringLiteral("ASTM_BGR2_UND_AKST")) == 1)
            LoadResultAKST4BGR(sPNR, sAUFNAHME, okay, db1);
    });
}

}  // namespace mod_astm
