// frmBgranalyse: the detail layouts, the panel reset and the return to the list, the patient
// header with the loading of the open analysis and its stored readings, the prefill of the detail
// readings, and the ABO, Rh and Kell entry with the result label.
#include "controls/ResultPreset.h"
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/ReactionRules.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"
#include "instruments/takeover/mod_astm_bgr.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "serology/Module10.h"

#include <QComboBox>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include <algorithm>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// An empty reading gives a null character, which equals neither "+" nor "-", so callers need no
// length check of their own.
QChar firstChar(const QString& s) { return s.isEmpty() ? QChar() : s.at(0); }

}  // namespace

namespace serology {

// The text is positional: two characters of group, padded with a blank, then the sign. "A +" is
// valid, "A+" is too short, and "AB " fails because a blank is no sign. What follows the third
// character is not looked at here.
bool resultTextValid(const QString& teststr)
{
    static const QStringList abo = {QStringLiteral("A "), QStringLiteral("B "), QStringLiteral("AB"), QStringLiteral("0 "),
                                    QStringLiteral("NB")};
    if (teststr.size() < 3) return false;
    const QChar rh = teststr.at(2);
    return abo.contains(teststr.left(2)) && (rh == QLatin1Char('-') || rh == QLatin1Char('+') || rh == QLatin1Char('N'));
}

// A text of more than two characters after trimming is shown only if valid, otherwise the label
// goes empty. Shorter ones pass unchecked, so a group picked before its sign, such as "A ",
// already appears.
QString resultLabelText(const QString& teststr, bool valid)
{
    if (trim(teststr).size() > 2) return valid ? teststr : QString();
    return trim(teststr).isEmpty() ? QString() : teststr;
}

// The cells are expected in the order D, D, CDE, Du, control, and only the first character of each
// counts. An empty second D also waives the Du condition: "++++", "", "+", "", "-" gives "+".
// Without a negative control no sign comes out at all.
QString rhSignOfRow(const QStringList& readings)
{
    // A short row is filled up to five cells, because the patterns below reach for index 4.
    QStringList r = readings;
    while (r.size() < 5) r << QString();
    const auto is = [&](int i, char c) { return firstChar(r.at(i)) == QLatin1Char(c); };
    const bool secondEmpty = r.at(1).isEmpty();
    if (is(0, '+') && (is(1, '+') || secondEmpty) && is(2, '+') && (is(3, '-') || secondEmpty) && is(4, '-'))
        return QStringLiteral("+");
    if (is(0, '-') && (is(1, '-') || secondEmpty) && is(2, '-') && (is(3, '-') || secondEmpty) && is(4, '-'))
        return QStringLiteral("-");
    // Covers a second D that was read negative beside a positive Du: the pattern above then
    // demands a negative Du and does not match. The sign still follows the D cells and is "-".
    if (is(0, '-') && (is(1, '-') || secondEmpty) && is(2, '-') && is(3, '+') && is(4, '-')) return QStringLiteral("-");
    return QString();
}

namespace {

// A read reaction: "(+)" and every "+" strength count as positive, "-" as negative; blank and
// "NAVI" are no reading.
bool readPositive(const QString& reading)
{
    const QString t = trim(reading);
    return t == QLatin1String("(+)") || (!t.isEmpty() && t.at(0) == QLatin1Char('+'));
}
bool readNegative(const QString& reading) { return trim(reading) == QLatin1String("-"); }

}  // namespace

// Returns the refusal text for the first contradiction found, or nothing if the picked text
// stands. Three passes follow its positions: the group in characters 0 and 1, the sign in
// character 2, the Rh formula and Kell from character 3 on. An unread cell contradicts nothing,
// except a control beside a positive D.
std::optional<QString> resultAgainstCells(const QString& picked, const QList<AboCells>& rows)
{
    const auto refusal = [](const QString& chosen, const QString& read) {
        return QStringLiteral("Das gewählte Ergebnis ") + chosen + QStringLiteral(" passt nicht zu den abgelesenen Reaktionen (") + read +
               QStringLiteral("). Bitte prüfen.");
    };
    const auto cell = [](const QString& label, const QString& reading) { return QStringLiteral("Anti-") + label + QLatin1Char(' ') + trim(reading); };
    // "NB" (not determinable) and the sign "N" claim nothing the cells could contradict.
    static const QStringList groups = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB"), QStringLiteral("0")};
    // The padding blank is removed so that "A " is found as "A". A blank or unknown group skips
    // the whole ABO pass.
    const QString group = trim(picked.left(2));
    if (groups.contains(group)) {
        const bool a = group.contains(QLatin1Char('A'));
        const bool b = group.contains(QLatin1Char('B'));
        for (const AboCells& row : rows) {
            QStringList against;
            bool aboRow = false;
            for (int c = 0; c < row.labels.size() && c < row.readings.size(); ++c) {
                const QString label = trim(row.labels.at(c));
                const QString reading = row.readings.at(c);
                bool expected;
                // Anti-AB is expected to react with either antigen. For group B the cells A, B and
                // AB should read negative, positive, positive; for group 0 all three should read
                // negative.
                if (label == QLatin1String("A")) expected = a;
                else if (label == QLatin1String("B")) expected = b;
                else if (label == QLatin1String("AB")) expected = a || b;
                else continue;
                aboRow = true;
                const bool positive = readPositive(reading);
                // Blank cells and "NAVI" are skipped, so a partly read row is judged only by the
                // cells that were read.
                if (!positive && !readNegative(reading)) continue;
                if (positive != expected) against << cell(label, reading);
            }
            const QString read = trim(row.result);
            // The row's own result is compared before its single cells and names the refusal if it
            // differs. The aboRow condition keeps the result text of a row without ABO cells from
            // being taken for a group.
            if (aboRow && !read.isEmpty() && groups.contains(read) && read != group) return refusal(group, read);
            if (!against.isEmpty()) return refusal(group, against.join(QStringLiteral(", ")));
        }
    }
    // The sign: the anti-D cells alone (Rh rows and ABO cards with D); a "+" on a read positive D
    // stands only where every control cell of its row reads negative, whoever read the row.
    const QString sign = picked.mid(2, 1);
    if (sign == QLatin1String("+") || sign == QLatin1String("-")) {
        const auto name = [](const QString& s) { return s == QLatin1String("+") ? QStringLiteral("Rh positiv") : QStringLiteral("Rh negativ"); };
        for (const AboCells& row : rows) {
            QStringList contrary;
            bool positiveD = false;
            // Holds the first positive control reading, which the refusal quotes. Both control
            // findings are only collected in the loop, because the D cell they concern may stand
            // before or after the control.
            std::optional<QString> positiveControl;
            bool unreadControl = false;
            for (int c = 0; c < row.labels.size(); ++c) {
                const QString label = trim(row.labels.at(c));
                // Here the loop runs over all captions, even beyond the readings. A control cell
                // without a reading then counts as unread instead of dropping out unnoticed.
                const QString reading = c < row.readings.size() ? row.readings.at(c) : QString();
                if (reaction::isControlLabel(label)) {
                    if (readPositive(reading)) {
                        if (!positiveControl) positiveControl = trim(reading);
                    } else if (!readNegative(reading)) {
                        unreadControl = true;
                    }
                    continue;
                }
                if (label != QLatin1String("D")) continue;
                if (readPositive(reading)) positiveD = true;
                if ((sign == QLatin1String("+") && readNegative(reading)) || (sign == QLatin1String("-") && readPositive(reading)))
                    contrary << cell(label, reading);
            }
            if (!contrary.isEmpty()) return refusal(name(sign), contrary.join(QStringLiteral(", ")));
            // The control matters only for a picked "+" with a positive D in the same row. A
            // picked "-" is decided by the D cells alone.
            if (sign != QLatin1String("+") || !positiveD) continue;
            // A positive control voids the D reaction; an unread one leaves it unproven.
            if (positiveControl) return refusal(name(sign), QStringLiteral("Kontrolle ") + *positiveControl);
            if (unreadControl) return refusal(name(sign), QStringLiteral("Kontrolle nicht abgelesen"));
        }
    }
    // The Rh formula's C, c, E, e and Kell cells against the picked pairs. The C pair is three
    // characters with Cw ("CwC", "Cwc"); Kell comes as " Kell positiv" (label) or as a sign after the
    // formula (the text filed, "A +CcD.ee-", "A +       +").
    QString rest = picked.mid(3), kell;
    // For "A +CcD.ee-" the rest is "CcD.ee-", which splits into Kell "-" and the formula "CcD.ee".
    // If neither form is found, kell stays empty and the Kell cells are not checked.
    if (const qsizetype at = rest.indexOf(QLatin1String("Kell")); at >= 0) {
        kell = rest.endsWith(QLatin1String("positiv")) ? QStringLiteral("+") : rest.endsWith(QLatin1String("negativ")) ? QStringLiteral("-") : QString();
        rest = rest.left(at);
    } else if (const QString t = hemora::vb::rtrim(rest); t.endsWith(QLatin1Char('+')) || t.endsWith(QLatin1Char('-'))) {
        kell = t.right(1);
        rest = t.chopped(1);
    }
    // After the C pair come two characters of D part ("D." or "dd"), then the E pair, hence the
    // offset of cLength + 2. In "CcD.ee" the E pair starts at 4, in "CwcD.ee" at 5.
    const int cLength = rest.startsWith(QLatin1String("Cw")) ? 3 : 2;
    const QString cPair = rest.left(cLength), ePair = rest.mid(cLength + 2, 2);
    // Which antigen a pair shows; none where the pair does not say (C beside Cw on "Cwc").
    const auto cShows = [&](QChar antigen) -> std::optional<bool> {
        static const QStringList pairs = {QStringLiteral("CC"), QStringLiteral("Cc"), QStringLiteral("cc"), QStringLiteral("CwC"), QStringLiteral("Cwc")};
        // A blank or unknown pair gives no expectation, so a formula left open does not contradict
        // any reading of C or c.
        if (!pairs.contains(cPair)) return std::nullopt;
        if (antigen == QLatin1Char('C') && cPair == QLatin1String("Cwc")) return std::nullopt;
        // In a three-character pair only the last character is looked at, because the "C" in front
        // belongs to "Cw". "CwC" shows C but not c, "Cwc" shows c. The search is case-sensitive,
        // so "cc" does not show C.
        return cPair.right(cLength == 3 ? 1 : 2).contains(antigen);
    };
    const auto eShows = [&](QChar antigen) -> std::optional<bool> {
        static const QStringList pairs = {QStringLiteral("EE"), QStringLiteral("Ee"), QStringLiteral("ee")};
        if (!pairs.contains(ePair)) return std::nullopt;
        return ePair.contains(antigen);
    };
    for (const AboCells& row : rows) {
        QStringList against;
        for (int c = 0; c < row.labels.size() && c < row.readings.size(); ++c) {
            const QString label = trim(row.labels.at(c));
            const QString reading = row.readings.at(c);
            if (!readPositive(reading) && !readNegative(reading)) continue;
            std::optional<bool> expected;
            // In the Cw branch cShows is only asked whether the pair is a known one: the presence
            // of the optional counts, not the value in it. For "CC" it holds false, and Cw is
            // still expected to be negative.
            if (label == QLatin1String("C") || label == QLatin1String("c")) expected = cShows(label.at(0));
            // Cw is read in the pair too: "CwC"/"Cwc" show it, "CC"/"Cc"/"cc" do not.
            else if (label == QLatin1String("Cw") && cShows(QLatin1Char('c'))) expected = cLength == 3;
            else if (label == QLatin1String("E") || label == QLatin1String("e")) expected = eShows(label.at(0));
            else if (label == QLatin1String("Kell") && !kell.isEmpty()) expected = kell == QLatin1String("+");
            if (expected && *expected != readPositive(reading)) against << cell(label, reading);
        }
        if (!against.isEmpty()) return refusal(trim(picked), against.join(QStringLiteral(", ")));
    }
    return std::nullopt;
}

// Copies captions and readings cell by cell, so both lists have the same length and the same index
// means the same cell. resultAgainstCells relies on that pairing.
AboCells cellsOf(const hemora::vlxBgrDetail& row)
{
    AboCells cells;
    for (int c = 0; c < row.cellCount(); ++c) {
        cells.labels << row.cellLabel(c);
        cells.readings << row.cellValue(c);
    }
    cells.result = row.resultText();
    return cells;
}

// A Rhesus row has two cells captioned "D", so the caption cannot tell them apart and the stored
// cell digit decides. Anything other than 1, including a key without a usable digit, goes to the
// first D cell.
int storedDCell(const QString& introhdata, const QString& pnr, const QString& aufnahme, const QString& bestimmung)
{
    return storedCell(introhdata, pnr, aufnahme, QStringLiteral("Rhesus"), bestimmung, QStringLiteral("D")) == 1 ? 1 : 0;
}

// The digit's position is the sum of the lengths in front of it. With a 5-character patient
// number, admission "0001", "Rhesus", "ID" and "D" that is 5 + 4 + 6 + 2 + 1 = 18, so the cell is
// the character at index 18. A shorter key or a non-digit gives -1. As one digit is read, only
// cells 0 to 9 can be expressed.
int storedCell(const QString& introhdata, const QString& pnr, const QString& aufnahme, const QString& group, const QString& bestimmung,
               const QString& label)
{
    // The writer keys a reading as patient, admission, group, technique, caption, cell, time.
    const int at = int(trim(pnr).size() + trim(aufnahme).size() + group.size() + trim(bestimmung).size() + label.size());
    const QChar digit = introhdata.size() > at ? introhdata.at(at) : QChar();
    return digit.isDigit() ? digit.digitValue() : -1;
}

QString remarkWithAutoControlNote(const QString& remark, bool positive)
{
    // Only the note's own words are the note: a remark that merely mentions the auto-control keeps
    // its text, and text typed after the note is never cut off.
    static const QString words = QStringLiteral("Eigenkontrolle positiv.");
    QString a = remark;
    // After a cut the search goes on from the place of the cut, so several copies of the note are
    // all removed. "ok Eigenkontrolle positiv. x" becomes "ok x".
    for (qsizetype p = a.indexOf(words); p >= 0; p = a.indexOf(words, p)) {
        const qsizetype from = p > 0 && a.at(p - 1) == QLatin1Char(' ') ? p - 1 : p;
        a.remove(from, p + words.size() - from);
        p = from;
    }
    // With an empty remark this leaves a leading blank, which vlxKT_Erg_Click trims off in its
    // last step.
    if (positive) a = rtrim(a) + QLatin1Char(' ') + words;
    return a;
}

}  // namespace serology

// ---- detail layouts --------------------------------------------------------------------------

void frmBgranalyse::resetKTDetails()
{
    Proc p("[frmBgranalyse] Private Sub resetKTDetails()");
    p(1, [&] {
        // Index 0 is the "ID" row and index 1 the "ROE" row, the same order load_rohdata uses. The
        // settings are ranked: BGRAB_ALL comes before BGRAB_CTRL, which changes only the second
        // row, and BGRABD_ALL counts only if both are off.
        QString id = QStringLiteral("BGR"), roe = QStringLiteral("BGR");
        if (settings::integer("BGRAB_ALL") == 1) id = roe = QStringLiteral("BGRAB");
        else if (settings::integer("BGRAB_CTRL") == 1) roe = QStringLiteral("BGRAB");
        else if (settings::integer("BGRABD_ALL") == 1) {
            id = QStringLiteral("BGRABD50492");
            roe = QStringLiteral("BGRABD");
        }
        vlxKT_BGErg[0]->setTest(id);
        vlxKT_BGErg[1]->setTest(roe);
    });
    p(2, [&] {
        vlxKT_BGErg[0]->setTitle(QStringLiteral("Blutgruppe"));
        vlxKT_BGErg[1]->setTitle(QStringLiteral("Blutgruppe"));
    });
    p(3, [&] {
        const QString art = setText("SGP_ART");
        if (art == QLatin1String("SGP") || art == QLatin1String("SGPII")) {
            vlxKT_SGPErg[0]->setTest(art);
            // With this setting the second row gets the plain "SGP" layout even if the first one
            // runs as "SGPII". fill_data2 asks the same setting before it writes P1 and P2 into
            // the second row.
            const bool plainRoe = settings::readNumber(setText("P1_UND_P2_NICHT_BEI_ROE")) == 1;
            vlxKT_SGPErg[1]->setTest(plainRoe ? QStringLiteral("SGP") : art);
        } else if (art == QLatin1String("SGPAB") || art == QLatin1String("SGPAB0Z")) {
            vlxKT_SGPErg[0]->setTest(art);
        }
    });
    p(4, [&] {
        vlxKT_SGPErg[0]->setTitle(QStringLiteral("Serum-GP"));
        vlxKT_SGPErg[1]->setTitle(QStringLiteral("Serum-GP"));
    });
    p(5, [&] {
        // rhSignOfRow, rhsub and load_rohdata address these five cells by index, not by caption. A
        // change of order or count here has to be made there as well.
        vlxKT_RhErg[0]->setCellCount(5);
        vlxKT_RhErg[1]->setCellCount(5);
        vlxBgrDetail* idRow = vlxKT_RhErg[0];
        idRow->setTitle(QStringLiteral("Rhesus"));
        idRow->setCellLabel(0, QStringLiteral("D"));
        idRow->setCellLabel(1, QStringLiteral("D"));
        idRow->setCellLabel(2, QStringLiteral("CDE"));
        const QString du = trim(setText("D_U"));
        vlxKT_RhErg[0]->setCellLabel(3, du.isEmpty() ? QStringLiteral("Du") : du);
        vlxKT_RhErg[1]->setCellLabel(3, du.isEmpty() ? QStringLiteral("Du") : du);
        idRow->setCellLabel(4, QStringLiteral("Ctrl"));
        vlxBgrDetail* roeRow = vlxKT_RhErg[1];
        roeRow->setTitle(QStringLiteral("Rhesus"));
        roeRow->setCellLabel(0, QStringLiteral("D"));
        roeRow->setCellLabel(1, QStringLiteral("D"));
        roeRow->setCellLabel(2, QStringLiteral("CDE"));
        roeRow->setCellLabel(4, QStringLiteral("RhKo"));
    });
    p(6, [&] {
        if (settings::integer("RHFORM_DETAILERGEBNISSE") == 1) vlxBgrDetail1->setTest(QStringLiteral("RHFORM"));
        else if (settings::integer("RHFORM_DETAILERGEBNISSE") == 2) vlxBgrDetail1->setTest(QStringLiteral("RHFORM_CEKELL"));
    });
    p(7, [&] { Module10::reset_ak_screening(*vlxKT_Erg); });
}

// ---- panel reset and return to the list ------------------------------------------------------

void frmBgranalyse::reset_picPatient()
{
    // Opens the entry panel for the patient marked in the list. The form keeps its own copies of
    // the results beside the controls, and the label is built from those copies, so a control and
    // its copy have to be reset together.
    Proc p("[frmBgranalyse] Private Sub reset_picPatient()");
    // The lookups below fill these flags by reference. They start at 0, so without an answer
    // nothing counts as requested or validated.
    short screeningRequested = 0, identificationRequested = 0, screeningValidated = 0;
    QString pnr, auf, validatedResult;
    // Nothing composed or confirmed for the previous patient is ever stored for this one.
    sBgrKomplett.clear();
    sRhFormelAnzeige.clear();
    sFirstReadingKey.clear();
    iCode1 = 0;
    bConfirmsFirstReading = false;
    overwrite_ = {};
    iBefundNachKontrolle = 0;
    p(1, [&] {
        vlxBlutgruppePlus1->clear();
        vlxRhplus1->clear();
    });
    p(2, [&] {
        picmain->setVisible(false);
        picPatient->setVisible(true);
        picBlutgruppen->setVisible(true);
    });
    p(3, [&] {
        efAnmerkung->setText(QString());
        TInt->setText(QString());
    });
    p(4, [&] {
        for (vlxChoice* c : std::initializer_list<vlxChoice*>{vlxRhC1, vlxRhD_1_m1, vlxRhE1}) c->setText(QString());
        for (vlxChoice* c : std::initializer_list<vlxChoice*>{vlxRhC1, vlxRhD_1_m1, vlxRhE1}) c->setValue(QString());
    });
    p(5, [&] { sRhCErg = sRhDErg = sRhEErg = QString(); });
    p(6, [&] {
        vlxPosNegNT1->setHint(resultPreset::hint(QStringLiteral("KELL_BEI_BGRANALYSE")));
        sKellErg = vlxPosNegNT1->text();
    });
    p(7, [&] { LStatus->setVisible(false); });
    p(8, [&] {
        // Patient and admission come from the marked list row. The three antibody lookups further
        // down all use them, so they have to be read before those steps.
        pnr = markedCell(QStringLiteral("PNR"));
        auf = trim(markedCell(QStringLiteral("AUFNAHME")));
    });
    p(9, [&] {
        FrAK->setVisible(true);
        FrAK->setEnabled(true);
        chkRHPosNeg->setChecked(false);
        platform::DoEvents();
    });
    p(10, [&] { Module7::get_ak_scre_anf(pnr, auf, screeningRequested, dbBgr); });
    p(11, [&] {
        // A hidden formula row keeps nothing of the last patient either: it is filed with the next.
        vlxBgrDetail1->clearCells();
        // With the details switched off the return leaves only this step; the steps for the
        // antibody controls, the copies and the flags still run.
        if (settings::integer("DETAIL_BEI_BLUTGRUPPE") != 1) {
            frDetail->setVisible(false);
            return;
        }
        frDetail->setVisible(true);
        const short rhForm = settings::integer("RHFORM_DETAILERGEBNISSE");
        if (rhForm == 1 || rhForm == 2) {
            vlxBgrDetail1->setVisible(true);
            vlxBgrDetail1->setTitle(QStringLiteral("Rh-Formel"));
            vlxBgrDetail1->setResult(QStringLiteral("  "));
            vlxBgrDetail1->setTest(rhForm == 1 ? QStringLiteral("RHFORM") : QStringLiteral("RHFORM_CEKELL"));
        } else {
            vlxBgrDetail1->setVisible(false);
        }
        clearDetailResults(true);
        set_reiter();
    });
    p(15, [&] {
        vlxKT_Erg->setVisible(false);
        vlxPosNegNT2->setVisible(false);
    });
    p(16, [&] {
        // The screening field opens only if the site shows it here and the screening was requested
        // for this admission. The detail grid depends on a further setting and stays hidden
        // otherwise.
        if (settings::integer("AK_SCR_ANZEIGE_BGRANALYSE") == 1 && screeningRequested == 1) {
            vlxPosNegNT2->setVisible(true);
            vlxPosNegNT2->setActive(true);
            vlxPosNegNT2->raise();
            // The screening result is the person's: it opens empty, whatever a site preset.
            vlxPosNegNT2->setText(QString());
            sAksErg.clear();
            // The field's content is no proposal of the grid, so vlxKT_Erg_Click must not withdraw
            // it later as its own.
            aksFromGrid_ = false;
            platform::DoEvents();
            if (settings::integer("AK_SCR_DETAIL_BGRANALYSE") == 1) {
                vlxKT_Erg->setVisible(true);
                vlxKT_Erg->raise();
                platform::DoEvents();
            } else {
                vlxKT_Erg->setVisible(false);
            }
        } else {
            vlxPosNegNT2->setVisible(false);
            vlxPosNegNT2->setText(QStringLiteral(" "));
            sAksErg = QString();
            aksFromGrid_ = false;
        }
    });
    // The copy is read back from the control, so field and copy agree whichever branch of the step
    // before has run.
    p(17, [&] { sAksErg = vlxPosNegNT2->text(); });
    p(18, [&] { pbAKErgebnis->setVisible(false); });
    p(19, [&] { Module7::get_ak_anf(pnr, auf, identificationRequested, dbBgr); });
    p(20, [&] {
        if (identificationRequested == 1) {
            pbAKErgebnis->setVisible(true);
            pbAKErgebnis->raise();
            platform::DoEvents();
        }
    });
    p(21, [&] {
        // The frame goes only if neither screening nor identification was requested, because it
        // serves both. This has to stand before the validated result below, which shows the frame
        // again.
        if (screeningRequested != 1 && identificationRequested != 1) FrAK->setVisible(false);
    });
    bool validatedLookup = false;
    QStringList shownRows;
    shownScreening_ = {};
    p(22, [&] {
        // A validated screening result is looked up only if no new screening is requested, so it
        // cannot take the place of a result still to be entered.
        if (settings::integer("BEFUND_LINDGAU") == 1 && screeningRequested != 1) {
            validatedLookup = true;
            Module7::get_ak_scre_vid(pnr, auf, screeningValidated, validatedResult, dbBgr, &shownRows);
        }
    });
    p(23, [&] {
        // The validated result is for display: the frame is disabled, the text filled in. It
        // appears only for a user with a non-blank gUserArztCode.
        if (validatedLookup && !rtrim(gUserArztCode).isEmpty() && screeningValidated == 1) {
            FrAK->setEnabled(false);
            FrAK->setVisible(true);
            vlxPosNegNT2->setVisible(true);
            vlxPosNegNT2->setActive(true);
            vlxPosNegNT2->raise();
            vlxPosNegNT2->setText(validatedResult);
            sAksErg = validatedResult;
            // Keeps what was shown and for whom: patient, admission, result text and the list
            // filled by the lookup. The member was emptied above, so it holds nothing from the
            // patient before.
            shownScreening_ = {pnr, auf, validatedResult, shownRows};
            aksFromGrid_ = false;
            platform::DoEvents();
        }
    });
    p(24, [&] {
        if (settings::integer("RHERG_VISIBLE") == 0) {
            vlxKT_RhErg[0]->setVisible(false);
            vlxKT_RhErg[1]->setVisible(false);
        }
    });
    p(25, [&] {
        // A missing sign is held as one blank, the same value rhsub starts from, while a missing
        // group is an empty text.
        sRhEingabe = sRhErg = QStringLiteral(" ");
        sAB0Eingabe = sAB0Erg = QString();
    });
    p(26, [&] { L_erg->setText(QString()); });
    p(27, [&] {
        if (settings::integer("DISPLAY_BLUTGRUPPE") == 1) Module6::Display_Blutgruppe();
    });
    p(28, [&] {
        iLadeStatus = 0;
        // From here the details count as untouched, and fill_rohdata may lay hints into them. The
        // first click into an ABO, serum or Rh row ends that.
        iDetailUnberuehrt = 1;
    });
    p(29, [&] {
        picBefund->setVisible(false);
        picBlutgruppen->setVisible(true);
    });
    p(30, [&] {
        // Presets of cells nobody read: shown, never filed as readings.
        if (settings::integer("BGRABD_ALL") == 1) {
            vlxKT_BGErg[0]->setCellHint(4, QStringLiteral("-"));
            vlxKT_BGErg[0]->setCellHint(5, QStringLiteral("-"));
        }
    });
    p(31, [&] {
        if (settings::integer("RHFORM_DETAILERGEBNISSE") == 2 && settings::integer("ASTM") != 3) vlxBgrDetail1->setCellHint(5, QStringLiteral("-"));
    });
    p(32, [&] {
        ClearASTMABD();
        ClearASTMAB0();
        ClearASTMSGP();
        ClearASTMVAR();
        ClearASTMVARRHFO();
    });
    p(33, [&] {
        pbCheckRhFo->setEnabled(false);
        pbCheckRhFo->setVisible(false);
    });
    p(34, [&] { cmbDWLang->setEditText(QString()); });
    p(35, [&] { platform::DoEvents(); });
}

// Closes the entry and returns to the list. The fields are emptied and the entry panels hidden
// first, then the list panel is shown, refilled and painted, so that nothing of the last patient
// stays visible beside the new rows.
void frmBgranalyse::all_reset()
{
    Proc p("[frmBgranalyse] Public Sub all_reset()");
    p(1, [&] { efBefundtxt->setPlainText(QString()); });
    p(2, [&] {
        vlxRhC1->setText(QString());
        vlxRhD_1_m1->setText(QString());
        vlxRhE1->setText(QString());
        sRhCErg = sRhDErg = sRhEErg = QString();
    });
    p(3, [&] {
        efAnmerkung->setText(QString());
        TInt->setText(QString());
        Check[0]->setChecked(false);
        Check[1]->setChecked(false);
    });
    p(4, [&] {
        picPatient->setVisible(false);
        picBlutgruppen->setVisible(false);
        picBefund->setVisible(false);
    });
    p(5, [&] {
        pbErgeberf->setEnabled(false);
        Cmd_Analyse_Retour->setEnabled(false);
        picmain->setVisible(true);
    });
    p(6, [&] {
        iMarkIndex = 0;
        // The bookmark is taken before the refill replaces the rows; without a selection it is 0.
        vMarkBookmark = gridPatienten->selectedCount() > 0 ? gridPatienten->selectedBookmark(0) : Bookmark(0);
    });
    p(7, [&] {
        // The rows shown give way to the refill: the list is painted once, with its new rows.
        gridPatienten->setUpdatesEnabled(false);
        // The guard turns painting back on even if the refill is left by an exception; otherwise
        // the list would stay frozen. The explicit call further down is still needed, so that the
        // DoEvents after it can already paint.
        const auto paintAgain = qScopeGuard([&] { gridPatienten->setUpdatesEnabled(true); });
        platform::DoEvents();
        ssdbgrid_fill(dbBgr);
        gridPatienten->tableView()->doItemsLayout();  // now, not on a later round of events
        gridPatienten->setUpdatesEnabled(true);
        platform::DoEvents();
    });
    // Shown at once in its final form: nothing comes or jumps a second later.
    p(8, [&] { showList(); });
    p(9, [&] { Module2::ResetHourglass(this); });
    p(10, [&] {
        if (gridPatienten->rowCount() == 0) timer(1)->start();
    });
}

// ---- patient header, loading ----------------------------------------------------------------

void frmBgranalyse::Fill_Label_picPatient()
{
    Proc p("[frmBgranalyse] Private Sub Fill_Label_picPatient()");
    p(1, [&] {
        // Number and admission must be in the labels before the next step, because the loading and
        // its queries take both from there.
        stPatNr->setText(markedCell(QStringLiteral("PNR")));
        stAufNr->setText(markedCell(QStringLiteral("AUFNAHME")));
        platform::DoEvents();
    });
    p(2, [&] {
        // The results come from one of three sources: a results file, the ASTM list, or the stored
        // analysis through fill_data2. In the file case admission "0001" stays on the first page
        // and any other one opens the second.
        if (bOrthoDatei) {
            set_reiter();
            setPage(0);
            if (stAufNr->text() != QLatin1String("0001")) setPage(1);
            setFileResults(stPatNr->text(), stAufNr->text());
        } else if (bASTMListe) {
            const short astm = settings::integer("ASTM");
            if (astm == 1 || astm == 3) {
                // The last step sets the birth date for all sources, but kind_check needs it here
                // already.
                stGebDatum->setText(markedCell(QStringLiteral("GDAT")));
                Module8::kind_check(stGebDatum->text());
                bool firstEntry = Module7::BGRErsteingabe(stPatNr->text(), stAufNr->text(), dbBgr);
                if (settings::integer("ASTM_CHECK_ROHDATA4ERSTEINGABE") == 1)
                    firstEntry = Module7::BGREingabeID4ASTM_bei_0001(stPatNr->text(), stAufNr->text(), dbBgr);
                // This line overrides both lookups: any admission other than "0001" goes through
                // fill_data2, even if a lookup reported a first entry.
                if (stAufNr->text() != QLatin1String("0001")) firstEntry = false;
                if (!firstEntry) {
                    fill_data2();
                } else {
                    // The takeover's panel says which reading it takes, as the entry's does.
                    iCode1 = 0;
                    L_Eingabe->setText(QStringLiteral("Ersteingabe"));
                    // The caption for first or second entry is hidden in Rh formula mode, which is
                    // the value -1.
                    L_Eingabe->setVisible(gRhFormulaMode != -1);
                }
            }
            bool okay = false;
            if (bRhFormelListe)
                mod_astm::LoadResult4RHFO(stPatNr->text(), stAufNr->text(), QStringLiteral("NO"), okay, dbBgr);
            else
                mod_astm::LoadResult4BGR(stPatNr->text(), stAufNr->text(), okay, dbBgr);
        } else {
            fill_data2();
        }
    });
    p(3, [&] {
        stNachname->setText(markedCell(QStringLiteral("NAME")));
        stVorname->setText(markedCell(QStringLiteral("VORNAME")));
        stGebDatum->setText(markedCell(QStringLiteral("GDAT")));
        platform::DoEvents();
    });
}

// Empties cells 4 and 5 of both serum rows, the places where load_rohdata puts P1 and P2. It does
// not check for a newborn itself; the callers do, by the setting together with the "@K" prefix of
// the first name or gPatIsChild.
void frmBgranalyse::newbornRule()
{
    for (vlxBgrDetail* d : vlxKT_SGPErg) {
        d->setCellValue(4, QString());
        d->setCellValue(5, QString());
    }
}

void frmBgranalyse::fill_data2()
{
    Proc p("[frmBgranalyse] Private Sub fill_data2()");
    // Stays false if no open analysis exists, and then load_rohdata is not called further down.
    bool found = false;
    // The previous patient's blood group must never show or be committed for this one.
    sRhFormelAnzeige.clear();
    sFirstReadingKey.clear();
    p(1, [&] { set_reiter(); });
    p(2, [&] { iCode1 = 0; });
    p(3, [&] {
        // In Rh formula mode the row marked "RH" is wanted. Otherwise it is a row with a first
        // code but no second one, that is, an analysis still waiting for its second reading.
        const QString cond = gRhFormulaMode == -1
            ? QStringLiteral("AB0D3 = 'RH'")
            : QStringLiteral("code1 IS NOT NULL AND code1 <> 0 AND (code2 = 0 OR code2 IS NULL)");
        const db::Recordset rs = dbBgr.query(
            QStringLiteral("SELECT code1, BGR, Intpatbgr FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND ") + cond,
            {stPatNr->text(), trim(stAufNr->text())});
        // Without a row the key and the display text stay empty and iCode1 stays 0, so the panel
        // is captioned "Ersteingabe".
        if (rs.isEOF()) return;
        found = true;
        sFirstReadingKey = rs.field(2).toString();
        const QVariant bgr = rs.field(1);
        if (!bgr.isNull() && !bgr.toString().isEmpty()) sRhFormelAnzeige = bgr.toString();
        // Null or an empty text leaves iCode1 at 0. In formula mode the query does not demand a
        // code1, so this can happen there.
        const QVariant code1 = rs.field(0);
        if (!code1.isNull() && !code1.toString().isEmpty()) iCode1 = code1.toInt();
    });
    p(4, [&] {
        // A first reading by another person stands: the panel is the second reading's.
        L_Eingabe->setText(iCode1 != 0 ? QStringLiteral("Zweiteingabe") : QStringLiteral("Ersteingabe"));
        L_Eingabe->setVisible(gRhFormulaMode != -1);
    });
    p(5, [&] { sDetailBestimmung.clear(); });
    p(6, [&] {
        if (settings::integer("DETAIL_BEI_BLUTGRUPPE") != 1 || settings::integer("ANZEIGE_DETAIL_FIRST") != 1) return;
        // Only an analysis that was found has readings to load, but the derivation runs in both
        // cases. rhsub goes first, because ery_bg ends in the label and needs the sign by then.
        if (found) load_rohdata();
        rhsub();
        ery_bg();
    });
    p(7, [&] {
        const QString value = setText("SGP_P1P2_WERT");
        // The fixed P1/P2 reading is used only with the "SGPII" layout and a non-blank setting.
        if (setText("SGP_ART") != QLatin1String("SGPII") || trim(value).isEmpty()) return;
        const QString reading = trim(value);
        vlxKT_SGPErg[0]->setCellValue(4, reading);
        vlxKT_SGPErg[0]->setCellValue(5, reading);
        if (settings::readNumber(setText("P1_UND_P2_NICHT_BEI_ROE")) == 0) {
            vlxKT_SGPErg[1]->setCellValue(4, reading);
            vlxKT_SGPErg[1]->setCellValue(5, reading);
        }
    });
    p(8, [&] { Module8::kind_check(markedCell(QStringLiteral("GDAT"))); });
    p(9, [&] {
        // This has to come after the fixed P1/P2 reading above; the other way round a newborn's
        // cells 4 and 5 would be filled again.
        if (settings::integer("DONT_VISIBLE_SGP_DETAIL_NEUGEBORENES") == 1 &&
            (markedCell(QStringLiteral("VORNAME")).left(2) == QLatin1String("@K") || gPatIsChild == -1))
            newbornRule();
    });
}

void frmBgranalyse::load_rohdata()
{
    // Puts the stored readings back into the detail rows. The technique picks the row, the group
    // the kind of row, and the stored caption the cell; a record that does not resolve in all
    // three is skipped.
    Proc p("[frmBgranalyse] Private Sub load_rohdata()");
    db::Recordset rsRohdata;
    p(1, [&] {
        rsRohdata = dbBgr.query(QStringLiteral("SELECT introhdata, pnr, aufnahme, Bestimmung, Gruppe, Art, ergebnis FROM rohdata "
                                               "WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                {stPatNr->text(), trim(stAufNr->text())});
    });
    p(2, [&] {
        for (rsRohdata.MoveFirst(); !rsRohdata.isEOF(); rsRohdata.MoveNext()) {
            const QString technique = trim(rsRohdata.text(QStringLiteral("Bestimmung")));
            int element;
            if (technique == QLatin1String("ID")) element = 0;
            else if (technique.toUpper() == QLatin1String("ROE")) element = 1;
            else continue;
            // Set anew for each record with a known technique, so after the loop it names the
            // technique of the last such record.
            sDetailBestimmung = element == 0 ? QStringLiteral("ID") : QStringLiteral("ROE");
            const QString group = trim(rsRohdata.text(QStringLiteral("Gruppe")));
            const QString art = trim(rsRohdata.text(QStringLiteral("Art")));
            if (group == QLatin1String("Blutgruppe") || group == QLatin1String("Serum-GP")) iLadeStatus = 1;
            vlxBgrDetail* target = nullptr;
            int cell = -1;
            if (group == QLatin1String("Blutgruppe")) {
                target = vlxKT_BGErg[size_t(element)];
                // indexOf gives -1 for a caption outside the list. That value leads to the check
                // for D and control cells below, or drops the record.
                cell = QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB")}.indexOf(art);
                // A card with D: its D and control cells back where they were read.
                if (cell < 0 && !art.isEmpty() && art != QLatin1String("ERGEBNIS")) {
                    const int at = serology::storedCell(rsRohdata.text(QStringLiteral("introhdata")), rsRohdata.text(QStringLiteral("pnr")),
                                                        rsRohdata.text(QStringLiteral("aufnahme")), group, technique, art);
                    // The stored position counts only if it lies within the row and the cell there
                    // carries the same caption today. If the site has since changed to another
                    // card layout, the reading is left out rather than shown in the wrong cell.
                    if (at >= 0 && at < target->cellCount() && target->cellLabel(at) == art) cell = at;
                }
            } else if (group == QLatin1String("Serum-GP")) {
                target = vlxKT_SGPErg[size_t(element)];
                // The position in this list is the cell index, so it has to follow the serum row's
                // order, with P1 and P2 at 4 and 5.
                cell = QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("0"),
                                   QStringLiteral("P1"), QStringLiteral("P2")}
                           .indexOf(art);
            } else if ((group == QLatin1String("Rh-Fomel") || group == QLatin1String("Rh-Formel")) && element == 0) {
                // Both spellings of the group name are accepted. There is only one formula row,
                // and it takes "ID" records only.
                target = vlxBgrDetail1;
                cell = QStringList{QStringLiteral("C"), QStringLiteral("Cw"), QStringLiteral("c"), QStringLiteral("E"),
                                   QStringLiteral("e"), QStringLiteral("Kell")}
                           .indexOf(art);
            } else if (group == QLatin1String("Rhesus")) {
                target = vlxKT_RhErg[size_t(element)];
                // "D" is the one caption this row has twice, so its cell comes from the stored
                // key. The other captions are unique and map to fixed cells.
                if (art == QLatin1String("D"))
                    cell = serology::storedDCell(rsRohdata.text(QStringLiteral("introhdata")), rsRohdata.text(QStringLiteral("pnr")),
                                                 rsRohdata.text(QStringLiteral("aufnahme")), technique);
                else if (art == QLatin1String("CDE")) cell = 2;
                else if (art == QLatin1String("Du")) cell = 3;
                else if (art == QLatin1String("Ctrl") || art == QLatin1String("Ctl") || (element == 1 && art == QLatin1String("RhKo")))
                    cell = 4;
            }
            if (!target || cell < 0) continue;
            target->setCellValue(cell, trim(rsRohdata.text(QStringLiteral("ergebnis"))));
            target->setCellOpen(cell, false);
        }
    });
}

// Derives the group from the detail rows and passes it on to the picker. If the rows give no
// group, the picker is left as it is.
void frmBgranalyse::ery_bg()
{
    Proc p("[frmBgranalyse] Public Sub ery_bg()");
    p(1, [&] { bg_erg(); });
    p(2, [&] {
        if (!trim(sAB0Eingabe).isEmpty()) vlxBlutgruppePlus1->setText(sAB0Eingabe);
    });
    p(3, [&] { platform::DoEvents(); });
}

// ---- prefill of the detail readings ----------------------------------------------------------

void frmBgranalyse::fill_rohdata()
{
    // Lays the readings that fit the picked result into the detail rows of the current tab, as
    // hints. The newborn check runs first, because it also decides whether the serum row gets any
    // hints.
    Proc p("[frmBgranalyse] Private Sub fill_rohdata()");
    bool newborn = false;
    int page = 0;
    p(1, [&] { Module8::kind_check(stGebDatum->text()); });
    p(2, [&] {
        if (settings::integer("DONT_VISIBLE_SGP_DETAIL_NEUGEBORENES") == 1 &&
            (stVorname->text().left(2) == QLatin1String("@K") || gPatIsChild == -1)) {
            newborn = true;
            newbornRule();
        }
    });
    p(3, [&] { page = SSTab1->currentIndex() == 1 ? 1 : 0; });
    // Readings the person made by hand are never replaced by the ones the picked result stands for,
    // even before the first prefill: they are filed as read.
    const bool skip = iDetailUnberuehrt != 1 || bopenASTM;
    if (!skip) {
        p(5, [&] {
            // The general switch and the one for the current page must both be 0. A site can thus
            // turn the hints off for one technique and keep them for the other.
            if (settings::integer("DONT_FILL_BGR_DETAIL") == 0 && settings::integer(page == 0 ? "DONT_FILL_BGR_DETAIL_ID" : "DONT_FILL_BGR_DETAIL_ROE") == 0)
                vlxKT_BGErg[size_t(page)]->hintFromResult(QStringLiteral("JA"), sAB0Eingabe);
        });
        p(6, [&] {
            if (settings::integer("DONT_FILL_SGP_DETAIL") == 0 && !newborn &&
                settings::integer(page == 0 ? "DONT_FILL_SGP_DETAIL_ID" : "DONT_FILL_SGP_DETAIL_ROE") == 0)
                vlxKT_SGPErg[size_t(page)]->hintFromResult(QStringLiteral("JA"), sAB0Eingabe);
        });
        p(7, [&] {
            if (settings::integer("DONT_FILL_RHFORMEL_DETAIL") == 0) {
                vlxBgrDetail1->hintFromResult(QStringLiteral("JA"), reaction::rhFormulaFillText(vlxRhC1->value(), vlxRhE1->value()));
            }
        });
        p(8, [&] {
            if (settings::integer("DONT_FILL_KELL_DETAIL") != 0) return;
            const short layout = settings::integer("RHFORM_DETAILERGEBNISSE");
            // Kell sits in cell 5 of the "RHFORM" layout and in cell 4 of "RHFORM_CEKELL". With
            // any other setting there is no Kell cell to fill.
            const int cell = layout == 1 ? 5 : layout == 2 ? 4 : -1;
            if (cell < 0) return;
            if (trim(vlxBgrDetail1->cellValue(cell)).isEmpty()) vlxBgrDetail1->setCellHint(cell, reaction::kellCellReading(vlxPosNegNT1->text()));
        });
    }
    p(9, [&] {
        // Set even if the hints were skipped, since it stands outside that condition.
        iLadeStatus = 1;
        platform::DoEvents();
    });
}

// ---- entry -----------------------------------------------------------------------------------

void frmBgranalyse::updateLabel()
{
    // bgr_ergebnis_check composes the text from the six result parts held by the form, and
    // l_erg_check shows it. A caller therefore has to update its own part first, or the label
    // shows the old one.
    QString text;
    Module8::bgr_ergebnis_check(sAB0Erg, sRhErg, sRhCErg, sRhDErg, sRhEErg, sKellErg, text);
    l_erg_check(text);
}

void frmBgranalyse::vlxBlutgruppeplus1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxBlutgruppeplus1_Click()");
    // The group is padded to two characters: "A" becomes "A ", "AB" stays, nothing becomes two
    // blanks. The fixed width keeps the sign at index 2, where resultTextValid looks for it.
    p(1, [&] { sAB0Eingabe = (vlxBlutgruppePlus1->value() + QStringLiteral("  ")).left(2); });
    p(2, [&] {
        sAB0Erg = sAB0Eingabe;
        updateLabel();
    });
    p(3, [&] {
        platform::DoEvents();
        // The hints are made from sAB0Eingabe, so this has to follow the steps that set it.
        fill_rohdata();
        platform::DoEvents();
    });
}

void frmBgranalyse::vlxRhplus1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxRhplus1_Click()");
    QString s;
    p(1, [&] {
        s = vlxRhplus1->value().left(1);
        sRhEingabe = s;
        sRhErg = s;
    });
    p(2, [&] {
        if (settings::integer("ASTM") == 1) sKellErg = vlxPosNegNT1->text();
    });
    p(4, [&] { dPartFollowsSign(s); });
    // Sets sRhDErg, so it has to run before updateLabel; otherwise a new sign would stand beside
    // the old D part in the label.
    p(5, [&] { updateLabel(); });
    p(6, [&] {
        // Once a person has clicked into the details, a changed sign lays no more hints there.
        if (settings::integer("RH_DETAIL_ERG") != 1 || iDetailUnberuehrt != 1) return;
        const int k = SSTab1->currentIndex() == 1 ? 1 : 0;
        const bool known = s == QLatin1String("-") || s == QLatin1String("+") || s == QLatin1String("N");
        // A picked "+" suggests "++++", a picked "-" suggests "-". "N" is a known pick too, but
        // its hint is empty.
        const QString r = s == QLatin1String("-") ? QStringLiteral("-") : s == QLatin1String("+") ? QStringLiteral("++++") : QString();
        // The pick's pattern is a hint in the cells nobody read; only a person's reading is filed.
        const auto hint = [&](vlxBgrDetail* row, int cell) {
            if (trim(row->cellValue(cell)).isEmpty()) row->setCellHint(cell, r);
        };
        if (known) {
            // Cell 0 is the first D and cell 2 is CDE. The CDE hint has its own setting, and the
            // second row needs RH_DETAIL_ERG_CDE_ROE as well.
            hint(vlxKT_RhErg[size_t(k)], 0);
            if (settings::integer("RH_DETAIL_ERG_CDE") == 1 && (k == 0 || settings::integer("RH_DETAIL_ERG_CDE_ROE") == 1))
                hint(vlxKT_RhErg[size_t(k)], 2);
        }
        if (!trim(resultPreset::hint(QStringLiteral("DEFAULT_CTRL"))).isEmpty()) vlxKT_RhErg[size_t(k)]->setCellHint(4, QStringLiteral("-"));
        if (known && settings::integer("BGRABD_ALL") == 1) {
            // With BGRABD_ALL the ABO rows carry the sign too. resetKTDetails gives the two rows
            // different layouts, so the hint goes to cell 2 of the second row but to cells 2 and 3
            // of the first.
            if (k == 1) {
                hint(vlxKT_BGErg[1], 2);
            } else {
                hint(vlxKT_BGErg[0], 2);
                hint(vlxKT_BGErg[0], 3);
            }
        }
    });
}

void frmBgranalyse::vlxPosNegNT1_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxPosNegNT1_Click()");
    // Does something only in Rh formula mode, where it repeats the Rh and ABO clicks. It runs
    // before Kell is read, so the label built afterwards contains all parts.
    p(1, [&] { CheckAnaRhFormel(); });
    p(2, [&] {
        sKellErg = vlxPosNegNT1->text();
        updateLabel();
    });
    p(3, [&] { fill_rohdata(); });
}

void frmBgranalyse::vlxPosNegNT2_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxPosNegNT2_Click()");
    p(1, [&] {
        sAksErg = vlxPosNegNT2->text();
        // A result picked by a person no longer counts as the grid's proposal, so an incomplete
        // grid will not withdraw it.
        aksFromGrid_ = false;
    });
}

void frmBgranalyse::vlxKT_Erg_Click()
{
    Proc p("[frmBgranalyse] Private Sub vlxKT_Erg_Click()");
    const auto setResult = [&](const QString& x) {
        vlxPosNegNT2->setText(x);
        sAksErg = x;
    };
    const auto reads = [&](int line, int position, QChar c) {
        // Only the first character of the trimmed reading is compared, so "+" and "++++" count
        // alike.
        const QString r = trim(vlxKT_Erg->cellText(vlxKT_Detail::cellIndex(line, position)));
        return !r.isEmpty() && r.at(0) == c;
    };
    // No starting value (neither "negativ" nor the instrument default): "negativ" only when every
    // examined screening cell holds a reading, "positiv" when one reads positive. Otherwise the grid
    // proposes nothing: its own earlier proposal is withdrawn, a result the person or the analyser
    // gave stays.
    p(1, [&] { sAksErg = vlxPosNegNT2->text(); });
    bool autoPositive = false;
    p(3, [&] {
        const bool ek = !trim(setText("EK_ON_AKSUCHTEST")).isEmpty();
        // A line has five positions; a larger count would read the next line's cells.
        const int count = std::min<int>(settings::integer("AK_SCR_ANZ"), vlxKT_Detail::MaxMethods);
        bool anyPositive = false;
        // With a count of 0 nothing was examined. If this started as true, the empty loop would
        // leave it so and propose "negativ".
        bool allRead = count > 0;
        for (int j = 0; j < count; ++j) {
            // With the auto-control switched on, positions 2 and 3 belong to it and are kept out
            // of the screening result. With a count of 4, positions 0 and 1 decide the result,
            // while 2 and 3 affect only the remark.
            const bool autoControl = ek && (j == 2 || j == 3);
            if (!autoControl) {
                for (int i = 0; i < 3; ++i) {
                    if (reads(i, j, QLatin1Char('+'))) anyPositive = true;
                    if (trim(vlxKT_Erg->cellText(vlxKT_Detail::cellIndex(i, j))).isEmpty()) allRead = false;
                }
                continue;
            }
            const bool positive = reads(0, j, QLatin1Char('+')) || reads(1, j, QLatin1Char('+')) || reads(2, j, QLatin1Char('+'));
            // Position 2 sets the flag, position 3 can only raise it. A positive at 2 followed by
            // a negative at 3 therefore keeps the note in the remark.
            if (j == 2) autoPositive = positive;
            else if (positive) autoPositive = true;
            efAnmerkung->setText(serology::remarkWithAutoControlNote(efAnmerkung->text(), autoPositive));
        }
        if (anyPositive || allRead) {
            // One positive cell is enough for "positiv", even if others are still unread.
            // "negativ" needs the full set.
            setResult(anyPositive ? vlxPosNegNT::Positive : vlxPosNegNT::Negative);
            aksFromGrid_ = true;
        } else if (aksFromGrid_) {
            setResult(QString());
            aksFromGrid_ = false;
        }
    });
    p(4, [&] { efAnmerkung->setText(trim(efAnmerkung->text())); });
}

void frmBgranalyse::bg_erg()
{
    Proc p("[frmBgranalyse] Public Sub bg_erg()");
    // Get_Detail_Endergebnis sets the group only in certain cases and otherwise leaves it alone.
    // Without clearing it here, the group from before would survive a contradiction between the
    // rows.
    p(1, [&] { sAB0Eingabe.clear(); });
    p(2, [&] { Get_Detail_Endergebnis(SSTab1->currentIndex()); });
    p(3, [&] {
        sAB0Erg = sAB0Eingabe;
        updateLabel();
    });
}

void frmBgranalyse::Get_Detail_Endergebnis(int i)
{
    Proc p("[frmBgranalyse] Private Sub Get_Detail_Endergebnis(i As Integer)", {{"i", i}});
    p(1, [&] {
        const vlxBgrDetail* a = vlxKT_BGErg.at(size_t(i));
        const vlxBgrDetail* s = vlxKT_SGPErg.at(size_t(i));
        // Joins the readings of cells 0 to last; an empty text means that none of them was read.
        const auto joined = [](const vlxBgrDetail* d, int last) {
            QString t;
            for (int c = 0; c <= last; ++c) t += d->cellValue(c);
            return trim(t);
        };
        // Agreement gives the group, and one side alone is enough if the other has no readings.
        // ABO "A" with an unread serum row gives "A"; ABO "A" against serum "B" with readings on
        // both sides gives none. For the serum only cells 0 to 3 count, so P1 and P2 do not block
        // the ABO result.
        if (a->resultText() == s->resultText()) sAB0Eingabe = s->resultText();
        else if (!trim(a->resultText()).isEmpty() && joined(s, 3).isEmpty()) sAB0Eingabe = a->resultText();
        else if (!trim(s->resultText()).isEmpty() && joined(a, 2).isEmpty()) sAB0Eingabe = s->resultText();
    });
}

void frmBgranalyse::rhsub()
{
    Proc p("[frmBgranalyse] Public Sub rhsub()");
    // The blank means "no sign" and is what remains if neither row shows a complete pattern; the
    // picker is then cleared.
    p(1, [&] { sRhEingabe = QStringLiteral(" "); });
    p(2, [&] {
        for (const vlxBgrDetail* row : vlxKT_RhErg) {
            QStringList readings;
            for (int c = 0; c < 5; ++c) readings << row->cellValue(c);
            const QString sign = serology::rhSignOfRow(readings);
            // A row without a clear sign leaves the one found before it untouched, so one complete
            // row is enough.
            if (!sign.isEmpty()) sRhEingabe = sign;
        }
    });
    p(3, [&] { sRhErg = sRhEingabe; });
    p(4, [&] {
        if (sRhEingabe == QLatin1String(" ")) vlxRhplus1->clear();
        else vlxRhplus1->setText(sRhEingabe);
    });
    // The sign read off the row gives the D part its form, as a picked sign does; a weak D the person
    // chose stays.
    p(5, [&] {
        if (!serology::isWeakD(vlxRhD_1_m1->value())) dPartFollowsSign(trim(sRhEingabe));
    });
}

// "+" gives the D part "D.", "-" gives "dd". Without a sign ("N", none) the D part an earlier sign
// gave goes with it, a weak D stays: the label and the text filed (the D control's) carry one D part.
void frmBgranalyse::dPartFollowsSign(const QString& sign)
{
    if (sign == QLatin1String("+") || sign == QLatin1String("-")) vlxRhD_1_m1->presetFromRh(sign);
    else if (!serology::isWeakD(vlxRhD_1_m1->value())) vlxRhD_1_m1->clear();
    // Read back from the control after either branch, so that the copy used for the label matches
    // what the D part shows.
    sRhDErg = vlxRhD_1_m1->value();
}

void frmBgranalyse::l_erg_check(const QString& teststr)
{
    Proc p("[frmBgranalyse] Public Sub l_erg_check(teststr As String)", {{"teststr", teststr}});
    p(1, [&] {
        L_erg->setText(serology::resultLabelText(teststr, serology::resultTextValid(teststr)));
    });
    p(2, [&] {
        if (settings::integer("DISPLAY_BLUTGRUPPE") == 1) Module6::Display_Blutgruppe();
    });
}

void frmBgranalyse::rh_len_test()
{
    Proc p("[frmBgranalyse] Public Sub rh_len_test()");
    p(1, [&] { sRhDErg = vlxRhD_1_m1->value(); });
    p(2, [&] {
        // In Rh formula mode the group may not have been entered on this panel. It is then taken
        // from the loaded result text, where "A +CcD.ee" gives "A ".
        if (trim(sAB0Erg).isEmpty() && gRhFormulaMode == -1 && !trim(sRhFormelAnzeige).isEmpty()) sAB0Erg = sRhFormelAnzeige.left(2);
    });
    p(3, [&] { updateLabel(); });
}

void frmBgranalyse::CheckAnaRhFormel()
{
    Proc p("[frmBgranalyse] Public Sub CheckAnaRhFormel()");
    if (gRhFormulaMode != -1) return;
    p(2, [&] {
        // An empty D part is derived from the picked sign by repeating the Rh click; one already
        // chosen is left alone. The ABO click afterwards renews the group and the label.
        if (rtrim(vlxRhD_1_m1->value()).isEmpty()) vlxRhplus1_Click();
    });
    p(3, [&] { vlxBlutgruppeplus1_Click(); });
}

void frmBgranalyse::LoadDWLang(db::Database& db1)
{
    Proc p("[frmBgranalyse] Private Sub LoadDWLang(db1 As Database)", {{"db1", objParam}});
    p(1, [&] { cmbDWLang->clear(); });
    p(2, [&] {
        // Only active entries are offered, in the order of their pos column.
        const db::Recordset rs = db1.query(QStringLiteral("SELECT DWWert FROM DWLang WHERE aktiv = -1 ORDER BY pos"));
        for (const QVariantList& row : rs.rows()) cmbDWLang->addItem(row.value(0).toString());
    });
    p(3, [&] {
        cmbDWLang->addItem(QStringLiteral(" "));
        // Qt selects the first item added to an empty combo box, so the blank has to be set
        // explicitly; otherwise the first entry would look like a choice.
        cmbDWLang->setEditText(QStringLiteral(" "));
    });
}
