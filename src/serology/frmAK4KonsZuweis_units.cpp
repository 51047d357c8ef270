// The patient page's units: the search of free compatible units, assigning units for typing and
// releasing them, the scanned unit number and "Weiter" with the list of units for typing.
#include "serology/frmAK4KonsZuweis.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/Module7_lookups.h"

#include <map>
#include "data/Module5.h"
#include "data/Module8_checks.h"
#include "data/SqlDialect.h"
#include "data/UnitExpiry.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_unitdocs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

using namespace hemora;

namespace {

const QString kAgUnitsCaption = QStringLiteral("Konservenzuweisung zur Antigenbestimmung bei Blutprodukten");

// Column names in an ORDER BY cannot be bound as parameters, so sqldialect::orderClause gets this
// list as its filter for the configured text. The lookup lowers the name first, so "KNR" and "knr"
// both match.
bool agIsStockColumn(const QString& c)
{
    static const QSet<QString> columns = {
        QStringLiteral("intb1old"), QStringLiteral("knr"),    QStringLiteral("pnr"),     QStringLiteral("aufnahme"),
        QStringLiteral("bgr"),      QStringLiteral("abldatum"), QStringLiteral("standort"), QStringLiteral("stat"),
        QStringLiteral("aktiv"),    QStringLiteral("wannein"), QStringLiteral("abldat"),  QStringLiteral("werein"),
        QStringLiteral("druck"),    QStringLiteral("bart"),   QStringLiteral("npnr"),    QStringLiteral("rh"),
        QStringLiteral("kell"),     QStringLiteral("instnr"), QStringLiteral("status"),
    };
    return columns.contains(c.toLower());
}

// Runs a writer inside a unit of work: a writer that did not complete rolls the unit back.
void agMust(const std::function<void()>& writer)
{
    // outcomeOf hands back the writer's result as a value, so a failed write would otherwise go
    // unnoticed here. Throwing turns it into an exception that leaves the caller's transaction
    // block, and the count changed earlier in that block is undone with it.
    if (Proc::outcomeOf(writer) != Proc::Completed)
        throw HemoraError(err::InternalError, QStringLiteral("Die Änderung wurde nicht gespeichert"));
}

}  // namespace

// An empty clause from the parser is taken as a refusal and raised as an error, so the search does
// not run unsorted. The error passes through freeUnitsQuery to the guarded step of filldata2.
QString ak4konsOrderClause(const QString& setting)
{
    const QString clause = sqldialect::orderClause(setting, agIsStockColumn);
    if (clause.isEmpty())
        throw HemoraError(err::InvalidProcedureCall,
                          QStringLiteral("Der Wert der Einstellung SORT_BEI_KONSZU ist nicht zulässig: \"%1\"").arg(setting));
    return clause;
}

// Besides building the statement this shows or hides Frm_NBN and reads the check boxes, so it
// depends on the state of the page. iBgrLen and iThrombo must already be set for the current
// product, which filldata2 does just before the call.
AK4FreeUnitsQuery frmAK4KonsZuweis::freeUnitsQuery()
{
    AK4FreeUnitsQuery q;
    // The conditions are joined in the order they are added and the placeholders are positional. A
    // new condition with a "?" must append its value to q.params at the same point, or the later
    // values bind to the wrong columns.
    QStringList where;
    where << QStringLiteral("(stat IS NULL OR stat = ' ' OR %1(%2(stat)) = 0)")
                 .arg(sqldialect::lengthFunction(), sqldialect::trimFunction());
    // Units already chosen for this request are read afresh and excluded by number, one bound
    // condition per row. That is why a unit leaves the free list as soon as Command4_Click has
    // stored it and filldata2 runs again.
    const db::Recordset chosen = dbZuweis.query(
        QStringLiteral("SELECT KNR FROM ak4kons WHERE pnr = ? AND aufnahme = ? AND stat = 'ANA' AND aktiv = -1"), {sPnr, sAufnahme});
    for (const auto& r : chosen.rows()) {
        where << QStringLiteral("knr <> ?");
        q.params << r.at(0).toString();
    }
    where << QStringLiteral("(NPNR IS NULL OR NPNR <> ?)") << QStringLiteral("bart = ?");
    q.params << sPnr << sBart;

    // With iBgrLen 2 the first two characters are kept untrimmed; otherwise three are taken and
    // trimmed. "AB+" therefore stays three long and goes to the LIKE branch below, while "A+ "
    // becomes "A+" and can take the exact comparison.
    const QString g = iBgrLen == 2 ? sBgr.left(2) : vb::trim(sBgr.left(3));
    Frm_NBN->hide();
    // A group starting with "NB", or with "N" as its third character, adds no group condition: the
    // statement then returns units of every group for the product, and Frm_NBN is shown on top.
    if (sBgr.left(2) == QLatin1String("NB") || sBgr.mid(2, 1) == QLatin1String("N")) {
        Frm_NBN->show();
        // The exact comparison needs a two-character group and a product that is not of type THT.
        // Here just Check2 to Check4 widen the search, whereas the branch below goes through all
        // of boxes().
        Frm_NBN->raise();
    } else if (g.size() == 2 && iThrombo == 0) {
        QStringList ors{QStringLiteral("bgr = ?")};
        q.params << g;
        for (QCheckBox* b : {Check2, Check3, Check4}) {
            if (!b->isChecked()) continue;
            ors << QStringLiteral("bgr = ?");
            q.params << b->text();
        }
        where << QLatin1Char('(') + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    } else {
        // The SQL_DELI1 setting is appended after escaping, so it stays active in the pattern
        // while the group text is matched literally. The ESCAPE '!' in the statement has to agree
        // with the character likeEscape uses.
        const QString any = settings::text(QStringLiteral("SQL_DELI1"));
        QStringList ors{QStringLiteral("bgr LIKE ? ESCAPE '!'")};
        q.params << lookups::likeEscape(g) + any;
        for (QCheckBox* b : boxes()) {
            if (!b->isChecked()) continue;
            ors << QStringLiteral("bgr LIKE ? ESCAPE '!'");
            q.params << lookups::likeEscape(b->text()) + any;
        }
        where << QLatin1Char('(') + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    where << QStringLiteral("aktiv = -1");
    q.sql = QStringLiteral("SELECT * FROM blutban1 WHERE ") + where.join(QStringLiteral(" AND ")) + QLatin1Char(' ') +
            ak4konsOrderClause(settings::text(QStringLiteral("SORT_BEI_KONSZU")));
    return q;
}

// Sets the product's values from blutart first, then builds the statement from them and fills the
// grid. The assign and release buttons call it again after their changes to refresh the free
// units.
void frmAK4KonsZuweis::filldata2()
{
    Proc p("[frmAK4KonsZuweis] Private Sub filldata2()");
    p(1, [&] { iThrombo = 0; });
    p(2, [&] {
        iBgrLen = 3;
        const db::Recordset rs = dbZuweis.query(
            QStringLiteral("SELECT BARTTYP, slen, kr_test FROM blutart WHERE blutart = ? AND aktiv = -1"), {sBart});
        // A missing active row and a null slen or kr_test are treated alike as missing master
        // data, because the values below would otherwise be converted from nothing.
        if (rs.isEOF() || rs.isNull(QStringLiteral("slen")) || rs.isNull(QStringLiteral("kr_test")))
            throw HemoraError(err::NoCurrentRecord, QStringLiteral("Blutart %1 ohne aktive Stammdaten").arg(sBart));
        if (vb::trim(rs.text(QStringLiteral("BARTTYP"))) == QLatin1String("THT")) iThrombo = 1;
        // slen is compared by its leading number: 9 gives a group length of 2, while 10 keeps the
        // default of 3 set at the start of this step.
        if (lookups::leadingNumber(vb::trim(rs.text(QStringLiteral("slen")))) < 10) iBgrLen = 2;
        iKrTest = static_cast<short>(rs.field(QStringLiteral("kr_test")).toInt());
    });
    // Declared outside the steps because one lambda fills it and the next one uses it.
    AK4FreeUnitsQuery q;
    // A refused sort setting stops the search: nothing of the statement is run.
    p.guard(3, [&] { q = freeUnitsQuery(); });
    p(4, [&] { ssdbgrid3_fill(q); });
}

void frmAK4KonsZuweis::ssdbgrid3_fill(const AK4FreeUnitsQuery& q)
{
    Proc p("[frmAK4KonsZuweis] Public Sub ssdbgrid3_fill(sqlstmt As String, db1 As Database)",
           {{"sqlstmt", q.sql}, {"db1", objParam}});
    // The rows are fetched before the grid is emptied, and the recordset outlives the step that
    // reads it so that the last step can walk it.
    db::Recordset rs;
    p(1, [&] { rs = dbZuweis.query(q.sql, q.params); });
    p(2, [&] { SSDBGrid3->removeAll(); });
    p(3, [&] {
        const bool remarks = settings::integer("KONSERVEN_ANMERKUNG") == 1;
        const QDate today = clock::today();
        for (; !rs.isEOF(); rs.MoveNext()) {
            // An expired unit is not offered for typing: it may never be reserved for the patient.
            if (unitExpired(rs.isNull(QStringLiteral("abldat")) ? QString() : rs.text(QStringLiteral("abldat")), today)) continue;
            QString remark = QStringLiteral(" ");
            if (remarks) {
                // The unit's remarks by the one key rule: also those written after its receipt.
                const QStringList own = Module7::GetKonsAnmerkungen(rs.text(QStringLiteral("bart")), rs.text(QStringLiteral("KNR")), dbZuweis);
                if (!own.isEmpty()) remark = own.join(QStringLiteral("; "));
            }
            // Command4_Click later reads these cells back by column name, so the expiry date it
            // stores is the dd.mm.yyyy text shown here, not the database form.
            SSDBGrid3->addRow({rs.text(QStringLiteral("KNR")), rs.text(QStringLiteral("bart")), rs.text(QStringLiteral("BGR")),
                               Module8::ChangeDat2DDMMYYYY(rs.text(QStringLiteral("abldat"))), remark});
        }
    });
}

// Selecting free units enables assigning and turns releasing off; SSDBGRID2_Click does the reverse
// for the assigned units, so the two actions are not offered together after a selection.
void frmAK4KonsZuweis::ssdbgrid3_Click()
{
    if (SSDBGrid3->selectedCount() > 0) {
        Command4->setEnabled(true);
        Command5->setEnabled(false);
    } else {
        Command4->setEnabled(false);
    }
}

void frmAK4KonsZuweis::SSDBGRID2_Click()
{
    Command4->setEnabled(false);
    if (SSDBGrid2->selectedCount() > 0) Command5->setEnabled(true);
}

// Prints the list at most once per set of assignments, then returns to the request list.
// bListeGedruckt carries this between calls: Command4_Click clears it, so newly assigned units
// lead to a new print.
void frmAK4KonsZuweis::Command3_Click()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Command3_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        Command3->setEnabled(false);
    });
    p(2, [&] {
        // This return leaves the lambda, not the method: without a patient number or with the list
        // already printed, the steps below still restore the button and go back to the request
        // list.
        if (vb::trim(sPnr).isEmpty() || bListeGedruckt) return;
        // The print handles its own errors: the list counts as printed only when it printed.
        bListeGedruckt = Proc::outcomeOf([&] { HMLOCREP_1::antigen_konserven_druck(sPnr, sAufnahme); }) == Proc::Completed;
    });
    p(3, [&] {
        Module2::ResetHourglass(this);
        Command3->setEnabled(true);
    });
    p(4, [&] {
        requery_list();
        Frame1->hide();
        Frame2->hide();
        Picture12->show();
    });
}

void frmAK4KonsZuweis::Command4_Click()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Command4_Click()");
    // A return inside a step cannot end the method, so the refusal is carried out in this flag and
    // the screen is closed after the step.
    bool refused = false;
    p(1, [&] {
        if (settings::integer("DAYLY_CHECK") != 1) return;
        const bool ran = settings::integer("BEFUND_LINDGAU") == 1 ? mod_tools::bCheckDaylyRun4Today(dbZuweis)
                                                                   : mod_tools::bCheckDaylyRun4Today2(dbZuweis);
        if (ran) return;
        refused = true;
        platform::MsgBox(QStringLiteral("Für heute wurde das Programm DAYLY noch nicht gestartet\r\n"
                                        "Konserven können deswegen nicht zugewiesen werden !!"),
                         platform::vbCritical, kAgUnitsCaption);
    });
    if (refused) {
        closeScreen();
        return;
    }
    if (p.left()) return;
    p(2, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
        Command4->setEnabled(false);
        Command3->setEnabled(false);
        bListeGedruckt = false;
    });
    // Plain copies of the selected cells, so the writing step works without the grid. Number,
    // product and group are trimmed; the product must be, as it is compared with RTRIM(BART).
    struct Unit {
        QString knr, bart, bgr, abldat;
    };
    std::vector<Unit> units;
    bool no = false;
    // All selected units are collected and all Kell questions asked before anything is written, so
    // one "No" stops the whole selection with no unit stored.
    p(3, [&] {
        for (const Bookmark b : SSDBGrid3->selectedBookmarks()) {
            const Unit u{vb::trim(SSDBGrid3->cell(b, QStringLiteral("KNR"))), vb::trim(SSDBGrid3->cell(b, QStringLiteral("BART"))),
                         vb::trim(SSDBGrid3->cell(b, QStringLiteral("BGR"))), SSDBGrid3->cell(b, QStringLiteral("ABLDAT"))};
            units.push_back(u);
            // The question needs more than three characters ending in "+": "AB+" passes without
            // it, "AB++" is asked about when bKellWarnung is set.
            if (u.bgr.size() <= 3 || !u.bgr.endsWith(QLatin1Char('+')) || !bKellWarnung) continue;
            if (platform::MsgBox(QStringLiteral("Sie wollen einer Frau unter 50 Jahren eine Kell positive Konserve zuweisen. \n"
                                                "(Blutgruppe Konserve: ") +
                                     u.bgr + QStringLiteral(", Konservennummer: ") + u.knr + QStringLiteral(") \nIst das Richtig?"),
                                 platform::vbYesNo + platform::vbDefaultButton2 + platform::vbCritical,
                                 QStringLiteral("Kell bei FRAUEN!")) != platform::vbYes) {
                no = true;
                return;
            }
        }
    });
    // The units gathered so far are simply dropped. Command4 is not enabled again here;
    // ssdbgrid3_Click does that when units are selected.
    if (no || p.left()) {
        Module2::ResetHourglass(this);
        Command3->setEnabled(true);
        return;
    }
    // The count changes from the stored value, so two workstations on one request add up; the
    // rows and the count stand or fall together.
    p(4, [&] {
        const int n = static_cast<int>(units.size());
        if (n == 0) return;
        // -9999 stands for a stored zero, so two units turn -9999 into 2, 1 into 3 and -2 into 0.
        // The counts are updated before the units are written, and a failed write undoes both.
        dbZuweis.transaction([&] {
            // Each product's typing request counts its own units.
            std::map<QString, int> perProduct;
            for (const Unit& u : units) ++perProduct[u.bart];
            for (const auto& [bart, count] : perProduct)
                Module2::DBExecute(QStringLiteral("UPDATE patkr_a SET k_rest = CASE WHEN k_rest = -9999 THEN ? ELSE k_rest + ? END "
                                                  "WHERE pnr = ? AND aufnahme = ? AND RTRIM(BART) = ? AND aktiv = -2"),
                                   dbZuweis, {count, count, vb::trim(sPnr), vb::trim(sAufnahme), bart});
            for (const Unit& u : units)
                agMust([&] {
                    // Two groups are passed: sBgr is the patient's, u.bgr the unit's own. Keep
                    // them apart when changing the argument list.
                    Module5::write_to_ak4kons(sPnr, sAufnahme, u.bart, sBgr, u.knr, QStringLiteral("ANA"), sName, sVorname, u.abldat,
                                              sGeschlecht, sGdat, u.bgr, dbZuweis);
                });
        });
        const db::Recordset rs = dbZuweis.query(
            QStringLiteral("SELECT k_rest FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -2"),
            {vb::trim(sPnr), vb::trim(sAufnahme)});
        if (!rs.isEOF()) Label9->setText(QString::number(rs.field(0).toInt()));
    });
    // Both lists are read again from the database, so the stored units move from the free grid to
    // the assigned one.
    p(5, [&] {
        SSDBGrid3->clearSelection();
        requery_assigned();
        filldata2();
    });
    p(6, [&] {
        Module2::ResetHourglass(this);
        Command4->setEnabled(false);
        Command3->setEnabled(true);
        Command5->setEnabled(false);
    });
    p(7, [&] {
        // A remaining count of exactly 0, for example -2 plus two units, continues as if "Weiter"
        // had been pressed, provided the product's kr_test is 0. It comes last because
        // Command3_Click changes the button states and leaves the page.
        if (vb::trim(Label9->text()) == QLatin1String("0") && iKrTest == 0) Command3_Click();
    });
}

void frmAK4KonsZuweis::Command5_Click()
{
    Proc p("[frmAK4KonsZuweis] Private Sub Command5_Click()");
    p(1, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
    });
    p(2, [&] {
        const QList<Bookmark> sel = SSDBGrid2->selectedBookmarks();
        // With nothing selected just this step ends; the lists are still refreshed and the
        // hourglass is reset below.
        if (sel.isEmpty()) return;
        // Each unit is deleted first and counted off only if a row was really removed. A count of
        // 3 becomes 2, 1 becomes -9999, and 0 becomes -1. All selected units share one
        // transaction.
        dbZuweis.transaction([&] {
            for (const Bookmark b : sel) {
                const QString knr = vb::trim(SSDBGrid2->cell(b, QStringLiteral("KNR")));
                const QString bart = vb::trim(SSDBGrid2->cell(b, QStringLiteral("BART")));
                // delete_konszu_select_ak4kons, on the row as it stands: a unit typed or released on
                // another workstation since the list was read is neither released nor counted again.
                if (dbZuweis.execute(QStringLiteral("DELETE FROM ak4kons WHERE PNR = ? AND Aufnahme = ? AND BART = ? AND KNR = ? "
                                                    "AND stat = 'ANA' AND aktiv = -1"),
                                     {sPnr, sAufnahme, bart, knr}) == 0)
                    continue;
                // update_patkr_a_ak4kons: one unit off the stored count; 0 is stored as -9999.
                Module2::DBExecute(QStringLiteral("UPDATE patkr_a SET k_rest = CASE WHEN k_rest - 1 = 0 THEN -9999 ELSE k_rest - 1 END "
                                                  "WHERE pnr = ? AND aufnahme = ? AND RTRIM(BART) = ? AND aktiv = -2"),
                                   dbZuweis, {vb::trim(sPnr), vb::trim(sAufnahme), bart});
            }
        });
        const db::Recordset rs = dbZuweis.query(
            QStringLiteral("SELECT k_rest FROM patkr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -2"),
            {vb::trim(sPnr), vb::trim(sAufnahme)});
        if (!rs.isEOF()) Label9->setText(QString::number(rs.field(0).toInt()));
    });
    p(3, [&] {
        requery_assigned();
        filldata2();
    });
    p(4, [&] {
        Command5->setEnabled(false);
        Command4->setEnabled(false);
        Module2::ResetHourglass(this);
    });
}

// Lets units be picked by number instead of by mouse: a match is added to the selection, so
// several numbers entered in turn build up one assignment for Command4_Click.
void frmAK4KonsZuweis::txt_knr_LostFocus()
{
    Proc p("[frmAK4KonsZuweis] Private Sub txt_knr_LostFocus()");
    p(1, [&] {
        QString t = vb::trim(txt_knr->text());
        if (t.isEmpty()) return;
        short test = 0;
        Module8::tstknr(t, sBart, test, dbZuweis);
        // The text is written back after tstknr, so the field shows the same number the grid is
        // searched for. Without a match it stays there.
        txt_knr->setText(t);
        for (int row = 0; row < SSDBGrid3->rowCount(); ++row) {
            if (vb::trim(SSDBGrid3->cell(row, QStringLiteral("KNR"))) != t) continue;
            SSDBGrid3->addToSelection(SSDBGrid3->bookmark(row));
            // Called directly so that Command4 is enabled for a selection made from code. Clearing
            // the field and taking the focus back then readies it for the next number; leaving it
            // empty does nothing.
            ssdbgrid3_Click();
            txt_knr->clear();
            txt_knr->setFocus();
            return;
        }
    });
}
