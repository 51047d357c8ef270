// frmBgranalyse: the instrument side. The ASTM view of the work list with its forced detail
// switches, the operations of the hidden buttons that the result takeover presses, and the Ortho
// result file with the Ortho-file mode of the work list.
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/vlxBgrDetail.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "instruments/ortho/Schnittstelle.h"
#include "platform/FileDialog.h"
#include "platform/Platform.h"

#include <algorithm>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::trim;

namespace {

// The five switches the ASTM view forces, with their forced values.
struct Forced {
    // Plain ASCII, since both users turn it into a QString with fromLatin1.
    const char* key;
    short value;
};
// pbCheckASTM_Click writes these values and leaveAstmView puts the saved ones back from the same
// table, so a switch added here is both forced and restored without further code. The restored
// value comes from settings::saved, not from whatever was in force just before the view opened.
constexpr Forced forcedSwitches[] = {{"DONT_FILL_BGR_DETAIL", 1}, {"DONT_FILL_SGP_DETAIL", 1}, {"DONT_FILL_RHFORMEL_DETAIL", 1},
                                     {"DONT_FILL_KELL_DETAIL", 1}, {"RH_DETAIL_ERG", 0}};

// The caption tells what the next press does: with the view off it offers the analyser data, with
// it on the way back to the open list. The kind of list counts only when the view is on and ASTM
// is 3; for other values of ASTM both kinds read "Lade alle offenen BGR".
QString astmViewCaption(bool on, bool rhFormulaList)
{
    const bool astm3 = settings::integer("ASTM") == 3;
    if (!on) return astm3 ? QStringLiteral("Prüfe Automaten Daten") : QStringLiteral("Prüfe ASTM-Daten");
    if (rhFormulaList) return astm3 ? QStringLiteral("Lade alle offenen Rhesusformeln") : QStringLiteral("Lade alle offenen BGR");
    return astm3 ? QStringLiteral("Lade alle offenen BG") : QStringLiteral("Lade alle offenen BGR");
}

// One text for daten_lesen and enterOrthoFileMode, which both put it into stHinweis.
const QString orthoHint = QStringLiteral("Achtung: Sie arbeiten zur Zeit mit einer Ortho-Datei!");

}  // namespace

// ---- the ASTM view ---------------------------------------------------------------------------

void frmBgranalyse::leaveAstmView()
{
    // Ends the view's state but does not refill the grid. That stays with the caller:
    // pbCheckASTM_Click starts a timer for it, enterOrthoFileMode fills the grid with its own
    // statement.
    bASTMListe = false;
    for (const Forced& f : forcedSwitches)
        settings::setInteger(QString::fromLatin1(f.key), settings::saved(QString::fromLatin1(f.key)));
    // The hint stays while it speaks of the Ortho file.
    if (!bOrthoDatei) stHinweis->setVisible(false);
    pbCheckASTM->setText(astmViewCaption(false, bRhFormelListe));
}

// A toggle: step 2 flips bASTMListe, and what follows reads the flipped flag. Switched on, it runs
// steps 3, 4, 9 (blood group list only) and 5; switched off, step 6 alone; steps 7 and 8 close
// both ways.
void frmBgranalyse::pbCheckASTM_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbCheckASTM_Click()");
    // Keeps a second press from toggling the view while its queries run; step 8 enables the button
    // again.
    p(1, [&] { pbCheckASTM->setEnabled(false); });
    p(2, [&] {
        if (bASTMListe) {
            leaveAstmView();
            return;
        }
        bASTMListe = true;
        for (const Forced& f : forcedSwitches) settings::setInteger(QString::fromLatin1(f.key), f.value);
        // The list is the analyser list now, no longer the Ortho file's.
        if (bOrthoDatei) leaveOrthoFileMode();
    });
    if (bASTMListe) {
        p(3, [&] {
            // Text and visibility are both set here because leaveOrthoFileMode may have hidden the
            // label in step 2. Setting the text afresh also drops the patients that step 9
            // appended on an earlier visit.
            stHinweis->setText(bRhFormelListe ? QStringLiteral("Achtung Ansicht offene Rhesusformel-Analysen mit ASTM-Ergebnissen")
                                              : QStringLiteral("Achtung Ansicht offene BGR-Analysen mit ASTM-Ergebnissen"));
            stHinweis->setVisible(true);
            gridPatienten->setVisibleFlag(false);
        });
        p(4, [&] {
            if (bRhFormelListe) {
                // The fill keeps only the patients with a waiting Rh-formula result.
                sSQL = listStatement(true);
                // The parameters must match the statement's placeholders in number; this statement
                // is run with none, so values left from the previous list have to go.
                sListParams.clear();
            } else {
                // One row per analysis however many samples wait for the patient (matched by patient only).
                sSQL = listStatement(false, QStringLiteral(
                    " AND EXISTS (SELECT 1 FROM ASTMSamples WHERE ASTMSamples.pnr = patbgr_a.pnr "
                    "AND ASTMSamples.ASTMStatus = 'RESULT' AND ASTMSamples.HEMORATEST IN ('BGR', 'BGR2', 'BGRO50', 'BGRNB2', 'BGRNB') "
                    "AND ASTMSamples.aktiv = -1)"));
                // Belongs to the placeholder inside listStatement(false); the EXISTS condition
                // added here brings none of its own.
                sListParams = {userCodeParam()};
            }
            sListSQL = sSQL;
            ssdbgrid_fill(dbBgr);
        });
        // A result whose patient is not on this view is named with why, so nobody takes it for lost:
        // she waits in the admission's queue, or her open determination is not yet on a printed work
        // list, or its first reading is this person's own (a determination done is not named).
        if (!bRhFormelListe) p(9, [&] {
            // The same five tests as in the list's EXISTS condition above; keep the two in step. A
            // test added only here would go unreported for a patient with an open analysis:
            // onView, which does not look at the test, counts her as shown, while the list leaves
            // her out.
            static const QString kGroupTests = QStringLiteral("('BGR', 'BGR2', 'BGRO50', 'BGRNB2', 'BGRNB')");
            // Shown on the view: a row the list's own condition takes.
            const QString onView = QStringLiteral("EXISTS (SELECT 1 FROM patbgr_a, patstamm WHERE patbgr_a.pnr = s.PNR AND "
                                                  "patstamm.pnr = patbgr_a.pnr AND patbgr_a.aktiv = -1 AND ") +
                                   openAnalysisCondition() + QLatin1Char(')');
            // Bound once for each placeholder: one sits in onView, and the second query has two
            // more of its own. A change to openAnalysisCondition that alters its number of
            // placeholders must be followed in both parameter lists.
            const QVariant user = userCodeParam();
            struct Waiting {
                QString pnr, name, why;
            };
            QList<Waiting> waiting;
            // Lets the first reason stand: a patient found in the admission queue is not named
            // again by the second query.
            const auto named = [&](const QString& pnr) {
                return std::any_of(waiting.cbegin(), waiting.cend(), [&](const Waiting& w) { return w.pnr == pnr; });
            };
            // The package size becomes part of the button name quoted to the user: a setting of 12
            // gives "Arbeitsliste 12er Paket Drucken".
            const QString package = QString::number(settings::integer("BGR_ARBPL_ANZAHL"));
            const QString afterList = QStringLiteral("steht erst nach \"Arbeitsliste ") + package + QStringLiteral("er Paket Drucken\" in dieser Liste");
            // Patients still in patein with a waiting result. DISTINCT is needed because the join
            // gives one row per sample, so three waiting samples would name the same patient three
            // times.
            const db::Recordset queued = dbBgr.query(
                QStringLiteral("SELECT DISTINCT e.Pnr, e.Name, e.vorname FROM ASTMSamples s, patein e WHERE s.PNR = e.Pnr AND e.aktiv = -1 "
                               "AND s.ASTMStatus = 'RESULT' AND s.HEMORATEST IN ") + kGroupTests +
                    QStringLiteral(" AND s.aktiv = -1 AND NOT ") + onView + QStringLiteral(" ORDER BY e.Pnr"),
                {user});
            for (const QVariantList& r : queued.rows())
                waiting.push_back({trim(r.at(0).toString()), trim(r.at(1).toString()) + QStringLiteral(", ") + trim(r.at(2).toString()),
                                   QStringLiteral("wartet in \"Aufnahmen zur BGR-Bestg.\" und ") + afterList});
            // Takes open determinations without a second reader, code2 being NULL or 0, that are
            // either not yet printed (intdruck NULL) or first read by this user. The CASE gives 1
            // for the latter and 0 for the former, and MIN lets the unprinted one win: a patient
            // with one row of each kind gets 0 and so the work list reason, while 1 means that all
            // her rows are the user's own first readings.
            const db::Recordset left = dbBgr.query(
                QStringLiteral("SELECT s.PNR, m.name, m.vorname, MIN(CASE WHEN a.intdruck = 0 AND a.code1 = ? THEN 1 ELSE 0 END) "
                               "FROM ASTMSamples s, patbgr_a a, patstamm m WHERE a.pnr = s.PNR AND m.pnr = a.pnr AND a.aktiv = -1 "
                               "AND m.aktiv = -1 AND COALESCE(a.code2, 0) = 0 AND (a.intdruck IS NULL OR (a.intdruck = 0 AND a.code1 = ?)) "
                               "AND s.ASTMStatus = 'RESULT' AND s.HEMORATEST IN ") + kGroupTests +
                    QStringLiteral(" AND s.aktiv = -1 AND NOT ") + onView + QStringLiteral(" GROUP BY s.PNR, m.name, m.vorname ORDER BY s.PNR"),
                {user, user, user});
            for (const QVariantList& r : left.rows()) {
                const QString pnr = trim(r.at(0).toString());
                if (named(pnr)) continue;
                waiting.push_back({pnr, trim(r.at(1).toString()) + QStringLiteral(", ") + trim(r.at(2).toString()),
                                   r.at(3).toInt() == 1 ? QStringLiteral("die Ersteingabe ist Ihre eigene, die Zweiteingabe macht eine andere Person")
                                                        : afterList});
            }
            // With nobody to name, the hint keeps the plain text from step 3.
            if (waiting.isEmpty()) return;
            QStringList said;
            for (const Waiting& w : waiting) said << w.name + QStringLiteral(" (") + w.pnr + QStringLiteral("): ") + w.why;
            const QString line = QStringLiteral("Analysator-Ergebnis für ") + said.join(QStringLiteral("; ")) + QLatin1Char('.');
            // Appends to the text set in step 3, so that step has to come first. The tooltip
            // carries the patients' line alone.
            stHinweis->setText(stHinweis->text() + QStringLiteral(" \u2013 ") + line);
            stHinweis->setToolTip(line);
            menus::say(line);
        });
        p(5, [&] { listLoadCommon(); });
    } else {
        p(6, [&] {
            stHinweis->setVisible(false);
            // The ordinary list is not filled here; that is left to the timer for the kind of
            // list, 5 for Rh formulas and 4 for blood groups.
            timer(bRhFormelListe ? 5 : 4)->start();
        });
    }
    // When the view is switched on this is the one place that changes the caption, and it must
    // follow the toggle since it reads the new flag.
    p(7, [&] { pbCheckASTM->setText(astmViewCaption(bASTMListe, bRhFormelListe)); });
    p(8, [&] { pbCheckASTM->setEnabled(true); });
}

// ---- the hidden buttons ----------------------------------------------------------------------

void frmBgranalyse::pbClick_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbClick_Click()");
    // Read back from the control, so whoever sets a Kell result must set vlxPosNegNT1 as well as
    // sKellErg, as setFileResults does; a value put into the member alone is overwritten here.
    p(1, [&] { sKellErg = vlxPosNegNT1->text(); });
    p(2, [&] {
        // Takes what the takeover left pending in the rows.
        for (int n = 0; n < 6; ++n)
            for (vlxBgrDetail* d : {vlxKT_BGErg[0], vlxKT_SGPErg[0], vlxKT_RhErg[0], vlxKT_BGErg[1], vlxKT_SGPErg[1],
                                    vlxKT_RhErg[1], vlxBgrDetail1})
                d->confirm(0);
    });
    // The screening control is not among those confirmed above; its own click handler is run
    // instead.
    p(3, [&] { vlxKT_Erg_Click(); });
    p(4, [&] { vlxRhplus1_Click(); });
    p(5, [&] { rhsub(); });
    p(6, [&] { ery_bg(); });
}

// The label states the Rh sign the control shows: the analyser's factor where the Rh reactions gave
// none, the reactions' sign where the analyser gave none; when the two differ, neither is taken and
// the label is emptied, so the commit asks for the group.
void frmBgranalyse::takeShownRhSign()
{
    // Only the first character of the control's value counts, so a longer value is compared by its
    // sign alone. If both sides agree or both are empty, nothing is changed.
    const QString shown = trim(vlxRhplus1->value().left(1));
    const QString read = trim(sRhErg);
    if (!shown.isEmpty() && !read.isEmpty() && shown != read) {
        vlxRhplus1->clear();
        // A blank stands for no sign: it trims to empty, so a later call treats it as no reading
        // and not as a contradiction. With "+" shown and "-" read, both sides end up without a
        // sign.
        sRhErg = QStringLiteral(" ");
        L_erg->clear();
    } else if (read.isEmpty() && !shown.isEmpty()) {
        vlxRhplus1_Click();
    } else if (shown.isEmpty() && !read.isEmpty()) {
        // Only the control lacks the sign in this case; sRhErg holds it already, so the click
        // handler is not run.
        vlxRhplus1->setText(read);
    }
}

void frmBgranalyse::pbSetASTMLERG_Click()
{
    // Gathers the shown results into the members, has bgr_ergebnis_check judge them and passes its
    // text to l_erg_check. sRhDErg and sKellErg are not read from a control here: they go in as
    // earlier steps left them, so pbClick_Click, which sets the Kell, belongs before this one.
    Proc p("[frmBgranalyse] Private Sub pbSetASTMLERG_Click()");
    QString text;
    p(1, [&] {
        sRhCErg = vlxRhC1->value();
        sRhEErg = vlxRhE1->value();
        // Must come before step 3, which hands sRhErg to the check; otherwise a contradictory sign
        // would be judged as if it were settled.
        takeShownRhSign();
    });
    p(2, [&] {
        // Brings the group to exactly two characters: "A" becomes "A" and a blank, "AB" stays, and
        // an empty value becomes two blanks.
        sAB0Eingabe = (vlxBlutgruppePlus1->value() + QStringLiteral("  ")).left(2);
        sAB0Erg = sAB0Eingabe;
    });
    p(3, [&] { Module8::bgr_ergebnis_check(sAB0Erg, sRhErg, sRhCErg, sRhDErg, sRhEErg, sKellErg, text); });
    p(4, [&] { l_erg_check(text); });
    p(5, [&] { platform::DoEvents(); });
}

void frmBgranalyse::pbASTMBGRClick_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbASTMBGRClick_Click()");
    p(1, [&] {
        // The takeover writes the Rh factor after the label was composed.
        takeShownRhSign();
        // Follows takeShownRhSign so that the handler meets the settled sign, or none where the
        // two disagreed.
        vlxBlutgruppeplus1_Click();
    });
}

void frmBgranalyse::pbCheckRhFo_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbCheckRhFo_Click()");
    p(1, [&] {
        // Narrower than pbClick_Click: only the phenotype control is confirmed, and no evaluation
        // follows.
        for (int n = 0; n < 6; ++n) vlxBgrDetail1->confirm(0);
    });
}

// Each operation runs synchronously through guarded, so the caller can rely on its effects when
// press returns. There is no default branch: a new HiddenButton value does nothing until it gets a
// case.
void frmBgranalyse::press(HiddenButton button)
{
    // A disabled button ignores click(), so a press runs the operation itself, to its end.
    switch (button) {
    case HiddenButton::Click: guarded("frmBgranalyse", "pbClick_Click", [this] { pbClick_Click(); }); break;
    case HiddenButton::SetASTMLERG: guarded("frmBgranalyse", "pbSetASTMLERG_Click", [this] { pbSetASTMLERG_Click(); }); break;
    case HiddenButton::ASTMBGRClick: guarded("frmBgranalyse", "pbASTMBGRClick_Click", [this] { pbASTMBGRClick_Click(); }); break;
    case HiddenButton::CheckRhFo: guarded("frmBgranalyse", "pbCheckRhFo_Click", [this] { pbCheckRhFo_Click(); }); break;
    }
}

// ---- the Ortho result file -------------------------------------------------------------------

void frmBgranalyse::pbReadFile_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbReadFile_Click()");
    QString file;
    p(1, [&] {
        // A cancelled dialog gives no value and becomes an empty name, which ends the method
        // below; so does the bare file mask.
        file = platform::GetOpenFileName(QStringLiteral("Orthodatei einlesen"), localPath(setText("ORTHO_PATH")),
                                         QStringLiteral("*.upl"), QStringLiteral("Importdatei (*.upl)|*.upl"))
                   .value_or(QString());
    });
    if (file.isEmpty() || file == QLatin1String("*.upl")) return;
    qint64 length = 0;
    p(3, [&] {
        const QFileInfo info(file);
        // After this throw length is still 0, so step 4 would read nothing even if it were
        // reached.
        if (!info.isFile()) throw HemoraError(err::FileNotFound);
        length = info.size();
    });
    // An empty file is passed over without a word.
    p(4, [&] {
        if (length > 0) daten_lesen(file);
    });
}

void frmBgranalyse::daten_lesen(const QString& path)
{
    Proc p("[frmBgranalyse] Sub daten_lesen(file As String)", {{"file", path}});
    // Stays false if the import throws, so a failed import takes the same way as one that returns
    // false.
    bool read = false;
    p(1, [&] {
        Module2::SetHourglass(this);
        stHinweis->setText(orthoHint);
        stHinweis->setVisible(true);
        gridPatienten->setVisibleFlag(false);
        platform::DoEvents();
    });
    p(2, [&] {
        // Fills the AV_ tables of Schnittstelle, which translate_pnr and later setFileResults
        // read. They are shared state, so setFileResults works on whichever file was imported
        // last.
        read = Schnittstelle::Import_from_Ortho(path);
        // The run is known by its records; when it was read in is only shown.
        orthoFile_ = path;
        // Date and time run together, with no blank between day and hour. setFileResults copies
        // the stamp and the path into autoVueRun_.
        orthoFileStamp_ = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    });
    if (!read) {
        // The work list keeps its rows.
        p(3, [&] {
            bOrthoDatei = false;
            stHinweis->setVisible(false);
        });
    } else {
        p(4, [&] {
            // Has to run before step 5, which collects the PatNr values set here.
            translate_pnr();
            bOrthoDatei = true;
        });
        p(5, [&] {
            // The tables count from 1, so the loop runs up to and including AV_PatCount. A file
            // without patients leaves the rows of the work list as they are, with the mode flag
            // and the hint still on.
            if (Schnittstelle::AV_PatCount < 1) return;
            QStringList numbers;
            for (int i = 1; i <= Schnittstelle::AV_PatCount; ++i) numbers << Schnittstelle::AV_Patient[i].PatNr;
            // An entry without a patient number lists nothing.
            enterOrthoFileMode(numbers);
        });
    }
    p(6, [&] {
        // Undoes step 1 for both outcomes: grid visible, pointer back to normal.
        gridPatienten->setVisibleFlag(true);
        Module2::ResetHourglass(this);
        platform::DoEvents();
    });
}

void frmBgranalyse::translate_pnr()
{
    Proc p("[frmBgranalyse] Sub translate_pnr()");
    // Pnr is the identifier from the file, PatNr the patient number found for it in the database.
    // Once p.left() is true the loop ends, and the remaining entries keep the PatNr they had.
    for (int i = 1; i <= Schnittstelle::AV_PatCount && !p.left(); ++i)
        p(1, [&] { Schnittstelle::AV_Patient[i].PatNr = Schnittstelle::PatNrOfIdentifier(Schnittstelle::AV_Patient[i].Pnr, dbBgr); });
}

namespace {

// Where a file result goes: the test code and position choose a row of one of the controls.
enum class Target { Abo, Rh, Sgp, Phenotype, Screening, PhenotypeText };
// One rule of the mapping: the result with this test code at this position belongs in this row of
// the control that target names. PhenotypeText has no row; its value is the whole formula, which
// goes to ExtrahiereRh.
struct FileTarget {
    const char* code;
    short pos;
    Target target;
    int row;
};
// Codes are in capitals because setFileResults converts to upper case before the lookup. The rows
// are not always consecutive: NBLUGR position 5 goes to Rh row 4. For ANTISCR, three positions in
// turn lie five cells apart before the next line begins: positions 1, 2, 3 go to 0, 5, 10 and
// positions 4, 5, 6 to 1, 6, 11.
constexpr FileTarget fileTargets[] = {
    {"BLUGR", 1, Target::Abo, 0},        {"BLUGR", 2, Target::Abo, 1},        {"BLUGR", 3, Target::Abo, 2},
    {"BLUGR", 4, Target::Rh, 0},         {"BLUGR", 5, Target::Rh, 2},         {"BLUGR", 6, Target::Rh, 4},
    {"NBLUGR", 1, Target::Abo, 0},       {"NBLUGR", 2, Target::Abo, 1},       {"NBLUGR", 3, Target::Abo, 2},
    {"NBLUGR", 4, Target::Rh, 0},        {"NBLUGR", 5, Target::Rh, 4},        {"KEBLGR", 1, Target::Abo, 0},
    {"KEBLGR", 2, Target::Abo, 1},       {"KEBLGR", 3, Target::Rh, 0},        {"SERUM", 1, Target::Sgp, 0},
    {"SERUM", 2, Target::Sgp, 1},        {"SERUM", 3, Target::Sgp, 2},        {"SERUM", 4, Target::Sgp, 3},
    // Positions 2 and 3 of the phenotype go to rows 3 and 2.
    {"RH", 1, Target::Phenotype, 0},     {"RH", 2, Target::Phenotype, 3},     {"RH", 3, Target::Phenotype, 2},
    {"RH", 4, Target::Phenotype, 4},     {"RH", 5, Target::Phenotype, 5},     {"RH", 99, Target::PhenotypeText, 0},
    {"ANTISCR", 1, Target::Screening, 0}, {"ANTISCR", 2, Target::Screening, 5}, {"ANTISCR", 3, Target::Screening, 10},
    {"ANTISCR", 4, Target::Screening, 1}, {"ANTISCR", 5, Target::Screening, 6}, {"ANTISCR", 6, Target::Screening, 11},
};

// Code and position must both match exactly. A null result means that the table has no place for
// the value, and the caller passes over it.
const FileTarget* fileTarget(const QString& code, short pos)
{
    for (const FileTarget& t : fileTargets)
        if (code == QLatin1String(t.code) && pos == t.pos) return &t;
    return nullptr;
}

}  // namespace

// Carries one patient's results from the imported file into the controls: it finds her entry,
// notes the run, writes each result into its cell, derives the Kell and finally presses the hidden
// button that evaluates everything. The file must have been imported and its numbers translated
// before.
void frmBgranalyse::setFileResults(const QString& PatNr, const QString& aufnahme)
{
    Proc p("[frmBgranalyse] Sub setFileResults(PatNr As String)", {{"PatNr", PatNr}});
    // Admission "0001" uses the first set of blood group, serum and Rh controls, every other one
    // the second. The phenotype and screening controls exist once and serve both.
    const size_t tab = aufnahme == QLatin1String("0001") ? 0 : 1;
    QString key, digest;
    bool found = false;
    // Emptied first, so that a patient who is not in the file does not keep the run of the one
    // before.
    autoVueRun_ = {};
    p(1, [&] {
        // The later of two file patients with the same number decides.
        for (int i = 1; i <= Schnittstelle::AV_PatCount; ++i)
            if (!PatNr.isEmpty() && Schnittstelle::AV_Patient[i].PatNr == PatNr) {
                // Results carry the number form of the identifier, so GetNumber's outcome is the
                // key that the loop below compares with r.Pnr. With two entries for one patient
                // only the later one's key survives, and the earlier one's results are not used.
                key = Schnittstelle::GetNumber(Schnittstelle::AV_Patient[i].Pnr);
                digest = Schnittstelle::AV_Patient[i].Digest;
                found = true;
            }
    });
    if (!found) return;
    autoVueRun_ = {orthoFile_, key, orthoFileStamp_, digest};
    // The Kell is the file's own reading of the Kell cell, never what the cell held before.
    std::optional<QString> fileKell;
    for (int i = 1; i <= Schnittstelle::AV_ResCount && !p.left(); ++i) {
        const Schnittstelle::OrthoResult& r = Schnittstelle::AV_Result[i];
        if (r.Pnr != key) continue;
        p(2, [&] {
            // Drops the last three characters of the test text before looking up its code, so a
            // text of eight is looked up by its first five. The lower bound of 0 matters for
            // shorter texts: QString::left returns the whole string for a negative length.
            const QString code =
                Schnittstelle::GetTestCode(r.TestText.left(std::max<qsizetype>(0, r.TestText.size() - 3)), dbBgr).toUpper();
            const FileTarget* t = fileTarget(code, r.Pos);
            if (!t) return;
            if (t->target == Target::PhenotypeText) {
                ExtrahiereRh(r.Wert);
                return;
            }
            // A value that getValue does not know gives an empty grade, which is still written and
            // so replaces what the cell held.
            const QString grade = getValue(r.Wert);
            switch (t->target) {
            case Target::Abo: vlxKT_BGErg[tab]->setCellValue(t->row, grade); break;
            case Target::Rh: vlxKT_RhErg[tab]->setCellValue(t->row, grade); break;
            case Target::Sgp: vlxKT_SGPErg[tab]->setCellValue(t->row, grade); break;
            case Target::Phenotype:
                vlxBgrDetail1->setCellValue(t->row, grade);
                // Row 5 is the Kell cell, filled from RH position 5. If the file holds several
                // such results, the last one counts.
                if (t->row == 5) fileKell = grade;
                break;
            case Target::Screening: vlxKT_Erg->setCellText(t->row, grade); break;
            case Target::PhenotypeText: break;
            }
        });
    }
    p(3, [&] {
        // Without a Kell result in the file, control and sKellErg stay as they were. The same
        // holds for an empty grade, which matches neither branch below; one plus or four make no
        // difference, both are "positiv".
        if (!fileKell) return;
        const QString& kell = *fileKell;
        if (kell == QLatin1String("-")) {
            vlxPosNegNT1->setText(QStringLiteral("negativ"));
            sKellErg = QStringLiteral("negativ");
        } else if (kell == QLatin1String("+") || kell == QLatin1String("++") || kell == QLatin1String("+++") ||
                   kell == QLatin1String("++++")) {
            vlxPosNegNT1->setText(QStringLiteral("positiv"));
            sKellErg = QStringLiteral("positiv");
        }
    });
    p(4, [&] {
        // Last on purpose: pbClick_Click confirms the cells written above and reads the Kell from
        // the control set in step 3.
        press(HiddenButton::Click);
        platform::DoEvents();
    });
}

// Turns the file's number into plus signs by exact text, not by value: "5" and "10" both give "+",
// "30" gives "+++", while "05" or an unlisted number gives an empty grade.
QString frmBgranalyse::getValue(const QString& Value)
{
    Proc p("[frmBgranalyse] Function getValue(Value As String) As String", {{"Value", Value}});
    QString grade;
    p(1, [&] {
        if (Value == QLatin1String("0")) grade = QStringLiteral("-");
        else if (Value == QLatin1String("5") || Value == QLatin1String("10")) grade = QStringLiteral("+");
        else if (Value == QLatin1String("20")) grade = QStringLiteral("++");
        else if (Value == QLatin1String("30")) grade = QStringLiteral("+++");
        else if (Value == QLatin1String("40")) grade = QStringLiteral("++++");
    });
    return grade;
}

// Splits a formula into its C and E letters, keeping case and order and dropping everything else:
// "CcDee" gives "Cc" and "ee", and the D is not kept.
void frmBgranalyse::ExtrahiereRh(const QString& rhform)
{
    Proc p("[frmBgranalyse] Sub ExtrahiereRh(rhform As String)", {{"rhform", rhform}});
    QString c, e;
    p(1, [&] {
        for (const QChar ch : rhform) {
            if (ch == QLatin1Char('e') || ch == QLatin1Char('E')) e += ch;
            else if (ch == QLatin1Char('c') || ch == QLatin1Char('C')) c += ch;
        }
    });
    p(2, [&] {
        vlxRhE1->setText(e);
        vlxRhC1->setText(c);
    });
    p(3, [&] {
        // The members must match the controls set in step 2, because pbSetASTMLERG_Click reads
        // both back from those controls.
        sRhEErg = e;
        sRhCErg = c;
    });
}

void frmBgranalyse::enterOrthoFileMode(const QStringList& patientNumbers)
{
    Proc p("[frmBgranalyse] Public Sub enterOrthoFileMode()");
    // Blank numbers and repeats are dropped and the order is kept: " 12", "12" and "" leave the
    // single entry "12".
    QStringList numbers;
    for (const QString& n : patientNumbers)
        if (!trim(n).isEmpty() && !numbers.contains(trim(n))) numbers << trim(n);
    p(1, [&] {
        // Comes before the hint is set, since leaveAstmView can hide the label; it also restores
        // the detail switches that the analyser view had forced.
        if (bASTMListe) leaveAstmView();
        orthoPatients = numbers;
        bOrthoDatei = true;
        stHinweis->setText(orthoHint);
        stHinweis->setVisible(true);
    });
    p(2, [&] {
        // The file's patient numbers are values bound into the fixed list statement.
        QStringList marks;
        // One placeholder per number, so two patients give IN (?, ?). With none the condition 1 =
        // 0 yields an empty list, because an empty IN () is not valid standard SQL.
        for (qsizetype i = 0; i < numbers.size(); ++i) marks << QStringLiteral("?");
        sSQL = listStatement(false, numbers.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                                      : QStringLiteral(" AND patbgr_a.pnr IN (") + marks.join(QStringLiteral(", ")) +
                                                            QLatin1Char(')'));
        sListSQL = sSQL;
        // The user code comes first because its placeholder stands in the fixed part of the
        // statement, ahead of the appended IN list; the numbers follow in the order of their
        // marks.
        sListParams = {userCodeParam()};
        for (const QString& n : numbers) sListParams << n;
        ssdbgrid_fill(dbBgr);
    });
    p(3, [&] { timer(1)->start(); });
}

void frmBgranalyse::leaveOrthoFileMode()
{
    // Clears the mode only and leaves the rows in the grid to the caller. It hides the hint
    // whatever it says, so a caller with a hint of its own must show it afterwards, as
    // pbCheckASTM_Click does in step 3.
    orthoPatients.clear();
    bOrthoDatei = false;
    stHinweis->setVisible(false);
}
