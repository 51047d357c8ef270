// frmBgranalyse: the work list of open analyses, its two loads and its grid events, and the
// stepping through the marked patients.
#include "serology/frmBgranalyse.h"
#include "controls/CaptionBeside.h"
#include "serology/frmBgranalyse_p.h"

#include "controls/vlxChoice.h"
#include "controls/vlxPosNegNT.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "serology/mod_rhformel.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <optional>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace serology {

QString worklistSortExpression(const QString& database, const QString& dbArt, bool localFile)
{
    if (database == QLatin1String("IFX_UNIX")) return QStringLiteral("patbgr_a.intpatbgr[13,30]");
    if (database == QLatin1String("SQLSERVER")) return QStringLiteral("substring(patbgr_a.intpatbgr,18,13)");
    if (dbArt == QLatin1String("ORACLE")) return QStringLiteral("substr(patbgr_a.intpatbgr,18,13)");
    // The local file cannot run the bracket form; MID is the same part through the compatibility layer.
    if (localFile) return QStringLiteral("MID(patbgr_a.intpatbgr,18,13)");
    return QStringLiteral("patbgr_a.intpatbgr[18,13]");
}

QSet<QString> rhFormulaResultPatients(db::Database& db, const QString& testPattern)
{
    QSet<QString> out;
    const db::Recordset rs = db.query(
        QStringLiteral("SELECT DISTINCT PNR FROM ASTMSamples WHERE HEMORATEST LIKE ? AND ASTMSTATUS = 'RESULT' AND aktiv = -1"),
        {testPattern});
    // A sample without a patient number matches no row, as "PNR = ?" does not.
    for (const QVariantList& r : rs.rows())
        if (!r.at(0).isNull()) out.insert(r.at(0).toString());
    return out;
}

}  // namespace serology

namespace {

QString gridCellText(const QVariant& v) { return v.isNull() ? QString() : trim(v.toString()); }

}  // namespace

namespace {
// An open determination whoever read it first.
const QString kOpenWhoeverRead =
    QStringLiteral("COALESCE(patbgr_a.code2, 0) = 0 AND patbgr_a.intdruck = 0 AND patstamm.aktiv = -1");
}  // namespace

QString frmBgranalyse::openAnalysisCondition() { return QStringLiteral("COALESCE(patbgr_a.code1, 0) <> ? AND ") + kOpenWhoeverRead; }

QString frmBgranalyse::listStatement(bool rhFormula, const QString& restriction, bool withOwnFirst) const
{
    // With the user's own first readings: each row says whether the list condition takes it and
    // whether the count of those waiting for another person's reading does, both bound to the code.
    const QString own = withOwnFirst ? QStringLiteral(", CASE WHEN COALESCE(patbgr_a.code1, 0) <> ? THEN 1 ELSE 0 END AS bgr_listed, "
                                                      "CASE WHEN patbgr_a.code1 = ? THEN 1 ELSE 0 END AS bgr_own_first, "
                                                      "patbgr_a.pnr AS bgr_own_pnr")
                                     : QString();
    const QString head = QStringLiteral(
        "SELECT patbgr_a.bgr AS %1, patbgr_a.code1, patbgr_a.code2, patbgr_a.intpatbgr, patstamm.pnr, patbgr_a.aufnahme, "
        "patstamm.name, patstamm.vorname, patstamm.gdat, patstamm.geschlecht, patstamm.bgr%2 "
        "FROM patbgr_a, patstamm WHERE patbgr_a.pnr = patstamm.pnr AND patbgr_a.aktiv = -1 AND ");
    const QString conditions = rhFormula ? QStringLiteral("patbgr_a.AB0D3 = 'RH' AND patbgr_a.code1 = -9999 AND patstamm.aktiv = -1")
                               : withOwnFirst ? kOpenWhoeverRead
                                              : openAnalysisCondition();
    const bool local = !dbBgr.isSet() || dbBgr.engine() == schema::Engine::SQLite;
    return head.arg(rhFormula ? QStringLiteral("patbgr_abgr") : QStringLiteral("patbgra_bgr"), own) + conditions + restriction +
           QStringLiteral(" ORDER BY ") + serology::worklistSortExpression(gDatabase, gDbArt, local);
}

QVariant frmBgranalyse::userCodeParam() const
{
    bool numeric = false;
    const int code = trim(gUserCode).toInt(&numeric);
    return numeric ? QVariant(code) : QVariant(trim(gUserCode));
}

void frmBgranalyse::reset_patbgr_a_intdruck()
{
    Proc p("[frmBgranalyse] Private Sub reset_patbgr_a_intdruck()");
    p(1, [&] { Module2::DBExecute(QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE intdruck IS NULL AND aktiv = -1"), dbBgr); });
}

// Steps 9 to 11 of both list loads.
void frmBgranalyse::listLoadCommon()
{
    for (int i = 1; i <= 6; ++i) LBeftext[size_t(i - 1)]->setText(settings::text(QStringLiteral("BG_BEFUND_TEXT_%1").arg(i)));
    for (size_t i = 0; i < Check.size(); ++i) hideWithoutCaption(Check[i], {LBeftext[2 * i], LBeftext[2 * i + 1]});
    timer(1)->start();
    vlxPosNegNT1->setMode(QStringLiteral("Kell"));
    vlxPosNegNT2->setMode(QStringLiteral("AK-Suchtest"));
}

void frmBgranalyse::Timer4_Timer()
{
    Proc p("[frmBgranalyse] Private Sub Timer4_Timer()");
    const bool justRead = std::exchange(listJustRead_, false);
    p(1, [&] { timer(4)->stop(); });
    p(2, [&] {
        if (!justRead) reset_patbgr_a_intdruck();
    });
    p(3, [&] { resetKTDetails(); });
    p(4, [&] {
        if (settings::integer("ORTHO_AUTOVIEW") == 1) {
            leaveOrthoFileMode();
            pbReadFile->setVisible(true);
        } else {
            pbReadFile->setVisible(false);
        }
    });
    p(5, [&] {
        const bool astmOn = settings::integer("ASTM") > 0;
        pbCheckASTM->setEnabled(astmOn);
        pbCheckASTM->setVisible(astmOn);
        if (astmOn) pbCheckASTM->setMinimumHeight(pbErgeberf->height());
        if (settings::integer("ASTM") == 3) pbCheckASTM->setText(QStringLiteral("Prüfe Automaten Daten"));
    });
    p(6, [&] { gridPatienten->setVisibleFlag(false); });
    p(7, [&] {
        // The whole list: the count of those waiting for another person's reading comes with it.
        sSQL = listStatement(false, QString(), true);
        sListSQL = sSQL;
        sListParams = {userCodeParam(), userCodeParam()};
    });
    p(8, [&] {
        // While marked patients wait to be worked, the grid keeps its rows and marks.
        if (justRead) return;
        if (gridPatienten->selectedCount() - 1 == iMarkIndex || gridPatienten->selectedCount() == 0) listLoadFill();
    });
    p(9, [&] { listLoadCommon(); });
}

void frmBgranalyse::Timer5_Timer()
{
    Proc p("[frmBgranalyse] Private Sub Timer5_Timer()");
    const bool justRead = std::exchange(listJustRead_, false);
    p(1, [&] {
        timer(5)->stop();
        bRhFormelListe = true;
    });
    p(2, [&] {
        pbErgeberf->setText(QStringLiteral("Untersuchungsergebnis erfassen"));
        gridPatienten->setCaption(QStringLiteral("Offene Rhesusformeluntersuchungen"));
    });
    p(3, [&] { resetKTDetails(); });
    p(4, [&] {
        pbReadFile->setVisible(false);
        if (settings::integer("ORTHO_AUTOVIEW") == 1) leaveOrthoFileMode();
    });
    p(5, [&] {
        const bool astmOn = settings::integer("ASTM") > 0;
        pbCheckASTM->setEnabled(astmOn);
        pbCheckASTM->setVisible(astmOn);
        if (settings::integer("ASTM") == 3) pbCheckASTM->setText(QStringLiteral("Prüfe Automaten Daten"));
    });
    p(6, [&] { gridPatienten->setVisibleFlag(false); });
    p(7, [&] {
        sSQL = listStatement(true);
        sListSQL = sSQL;
        sListParams.clear();
    });
    p(8, [&] {
        if (!justRead) listLoadFill();
    });
    p(9, [&] { listLoadCommon(); });
}

// A list load's fill: counted as a load once its list was read.
void frmBgranalyse::listLoadFill()
{
    const int before = listReads_;
    ssdbgrid_fill(dbBgr);
    if (listReads_ != before) ++listLoads_;
}

void frmBgranalyse::ssdbgrid_fill(db::Database& db1)
{
    Proc p("[frmBgranalyse] Public Sub ssdbgrid_fill(db1 As Database)", {{"db1", objParam}});
    QString prevPnr, prevAuf;
    // The ASTM view of the Rh-formula list: the patients with a waiting result, read once.
    std::optional<QSet<QString>> waiting;
    // The patients whose determination this user read first, when the list's read brings them.
    std::optional<QSet<QString>> ownFirst;
    p(1, [&] { gridPatienten->removeAll(); });
    // No list loaded yet (a cancel or store before the first load): there is nothing to refill.
    if (sListSQL.isEmpty()) return;
    db::Recordset rsBgr;
    p(2, [&] {
        rsBgr = db1.query(sListSQL, sListParams);
        ++listReads_;
    });
    p(3, [&] {
        const int listed = rsBgr.indexOf(QStringLiteral("bgr_listed"));
        if (listed >= 0) ownFirst.emplace();
        QList<QStringList> rows;
        QString pnr, auf;
        // Each row's values read where they stand, not copied out field by field: the columns are
        // checked once, as each field's read would check them.
        if (rsBgr.columns().size() < 11 || (listed >= 0 && listed + 2 >= rsBgr.columns().size())) throw HemoraError(err::ItemNotFound);
        for (const QVariantList& row : rsBgr.rows()) {
            // Columns: bgr, code1, code2, intpatbgr, pnr, aufnahme, name, vorname, gdat, geschlecht, master bgr.
            const auto f = [&](int i) -> const QVariant& { return row[i]; };
            // A row the list condition leaves out is passed by as if it had not been read.
            if (ownFirst && f(listed).toInt() != 1) {
                if (f(listed + 1).toInt() == 1) ownFirst->insert(f(listed + 2).toString());
                continue;
            }
            if (!f(4).isNull()) pnr = rtrim(f(4).toString());
            if (!f(5).isNull()) auf = f(5).toString();
            if (pnr == prevPnr && auf == prevAuf) continue;
            if (bASTMListe && bRhFormelListe) {
                // A failed read raises: it is no "nothing open".
                if (!waiting)
                    waiting = serology::rhFormulaResultPatients(db1, QStringLiteral("RHFO") + settings::text(QStringLiteral("SQL_DELI1")));
                if (pnr.isNull() || !waiting->contains(pnr)) continue;
            }
            rows.append({gridCellText(f(4)), gridCellText(f(5)), gridCellText(f(6)), gridCellText(f(7)), gridCellText(f(8)),
                         gridCellText(f(10)), QString(), gridCellText(f(1)), gridCellText(f(2)), gridCellText(f(9))});
            prevPnr = pnr;
            prevAuf = auf;
        }
        // The rows in one insertion: the grid is laid out once, not once a row.
        gridPatienten->addRows(rows);
    });
    // Determinations whose first reading is this user's own leave the list for another person's
    // second reading: the list says how many wait so, nobody takes them for lost.
    if (!bRhFormelListe) p(4, [&] {
        int n = 0;
        if (ownFirst) {
            n = static_cast<int>(ownFirst->size());
        } else {
            const auto waiting = db1.scalar(
                QStringLiteral("SELECT COUNT(DISTINCT patbgr_a.pnr) FROM patbgr_a, patstamm WHERE patbgr_a.pnr = patstamm.pnr AND "
                               "patbgr_a.aktiv = -1 AND patstamm.aktiv = -1 AND patbgr_a.code1 = ? AND COALESCE(patbgr_a.code2, 0) = 0 AND "
                               "patbgr_a.intdruck = 0"),
                {userCodeParam()});
            n = waiting ? waiting->toInt() : 0;
        }
        gridPatienten->setCaption(QStringLiteral("Offene Blutgruppenbestimmung") +
                                  (n == 0 ? QString()
                                          : QStringLiteral(" – ") + QString::number(n) +
                                                (n == 1 ? QStringLiteral(" Patient wartet") : QStringLiteral(" Patienten warten")) +
                                                QStringLiteral(" auf die zweite Ablesung einer anderen Person")));
    });
}

void frmBgranalyse::gridPatienten_Click()
{
    pbErgeberf->setEnabled(true);
    Cmd_Analyse_Retour->setEnabled(true);
}

void frmBgranalyse::gridPatienten_DblClick() { pbErgeberf_Click(); }

void frmBgranalyse::gridPatienten_HeadClick(int ColIndex)
{
    Proc p("[frmBgranalyse] Private Sub gridPatienten_HeadClick(ColIndex As Integer)", {{"ColIndex", ColIndex}});
    p(1, [&] {
        if (platform::MsgBox(QStringLiteral("Möchten Sie einen Ausdruck der angezeigten Liste?"), platform::vbYesNo) == platform::vbYes)
            gridPatienten->printRows(false);
    });
}

// ---- stepping --------------------------------------------------------------------------------

QString frmBgranalyse::markedCell(const QString& key) const { return gridPatienten->cell(vMarkBookmark, key); }

// The Rh-formula mode needs the patient's stored blood group; false (with the message) without one.
bool frmBgranalyse::rhFormulaBloodGroup()
{
    mod_rhformel::GetBGRRhFoKell4RhFormel(markedCell(QStringLiteral("PNR")), sPatBgrRhFormel, dbBgr);
    if (!rtrim(sPatBgrRhFormel).isEmpty()) return true;
    platform::MsgBox(QStringLiteral("Kann kompl. BGR von Patienten nicht lesen !!"), platform::vbCritical, QStringLiteral("RH-Formel"));
    return false;
}

void frmBgranalyse::pbErgeberf_Click()
{
    Proc p("[frmBgranalyse] Private Sub pbErgeberf_Click()");
    bool go = true;
    p(1, [&] { Module2::SetHourglass(this); });
    p(2, [&] {
        if (gridPatienten->selectedCount() == 0) {
            platform::MsgBox(QStringLiteral("Es sind keine Patienten zur Blutgruppenuntersuchung markiert!"), platform::vbExclamation);
            go = false;
        }
    });
    if (go) {
        p(3, [&] {
            iMarkIndex = 0;
            vMarkBookmark = gridPatienten->selectedBookmark(0);
        });
        p(4, [&] {
            if (gRhFormulaMode == -1 && !rhFormulaBloodGroup()) {
                Module2::ResetHourglass(this);
                go = false;
            }
        });
        if (!go) return;
        // Each its own statement, so "go on" after a failure still runs the others.
        p(5, [&] { resetKTDetails(); });
        p(5, [&] { reset_picPatient(); });
        p(5, [&] { Fill_Label_picPatient(); });
        p(6, [&] {
            const short astm = settings::integer("ASTM");
            if ((!bOrthoDatei && astm != 3) || (astm == 3 && !bASTMListe)) set_reiter();
        });
        p(7, [&] {
            if (settings::integer("ASTM_DOAUTOCLICK4BGR") == 1 && settings::integer("ASTM") == 3 && bASTMListe) vlxRhplus1_Click();
        });
        p(8, [&] { takeScreeningValidation(); });
        p(9, [&] {
            if (gRhFormulaMode == -1) mod_rhformel::ShowAnaRhFormel(sRhFormelAnzeige);
        });
    }
    p(10, [&] {
        Module2::ResetHourglass(this);
        pbErgeberf->setEnabled(true);
        Cmd_Analyse_Retour->setEnabled(true);
        platform::DoEvents();
    });
}

void frmBgranalyse::naechste_eintragung()
{
    Proc p("[frmBgranalyse] Public Sub naechste_eintragung()");
    bool done = false;
    p(1, [&] {
        if (gridPatienten->selectedCount() == 0) {
            all_reset();
            done = true;
        }
    });
    if (done || p.left()) return;
    p(2, [&] {
        if (iMarkIndex >= gridPatienten->selectedCount() - 1) {
            LStatus->setText(QStringLiteral("Reset Variable"));
            all_reset();
            done = true;
        }
    });
    if (done || p.left()) return;
    p(3, [&] {
        ++iMarkIndex;
        platform::DoEvents();
        vMarkBookmark = gridPatienten->selectedBookmark(iMarkIndex);
        platform::DoEvents();
    });
    p(4, [&] {
        if (!trim(markedCell(QStringLiteral("NAME"))).isEmpty()) return;
        if (iMarkIndex >= gridPatienten->selectedCount() - 1) {
            LStatus->setText(QStringLiteral("Reset Variable"));
            all_reset();
            done = true;
            return;
        }
        ++iMarkIndex;
        vMarkBookmark = gridPatienten->selectedBookmark(iMarkIndex);
        platform::DoEvents();
    });
    if (done || p.left()) return;
    p(5, [&] {
        if (gRhFormulaMode == -1 && !rhFormulaBloodGroup()) done = true;
    });
    if (done || p.left()) return;
    p(6, [&] { pbWeiter->setEnabled(true); });
    p(7, [&] { resetKTDetails(); });
    p(7, [&] { reset_picPatient(); });
    p(7, [&] { Fill_Label_picPatient(); });
    p(8, [&] { takeScreeningValidation(); });
    p(9, [&] {
        if (gRhFormulaMode == -1) {
            mod_rhformel::ShowAnaRhFormel(sRhFormelAnzeige);
            Module2::ResetHourglass(this);
        }
    });
}

void frmBgranalyse::takeScreeningValidation()
{
    if (settings::integer("BEFUND_LINDGAU") != 1) return;
    short anf = 0;
    QString erg;
    QStringList rows;
    const QString pnr = markedCell(QStringLiteral("PNR")), aufnahme = markedCell(QStringLiteral("AUFNAHME"));
    shownScreening_ = {};
    Module7::get_ak_scre_vid(pnr, aufnahme, anf, erg, dbBgr, &rows);
    if (!rtrim(gUserArztCode).isEmpty() && anf == 1) {
        vlxPosNegNT2->setText(erg);
        sAksErg = erg;
        shownScreening_ = {pnr, aufnahme, erg, rows};
        aksFromGrid_ = false;
        platform::DoEvents();
    }
}
