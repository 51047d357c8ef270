// The candidate search of the assignment screen: the blood-group rules applied to the boxes, the
// stock statement, and the two unit lists.
#include "units/frmKonsZuweis.h"

#include "data/UnitGate.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/ErrDesk.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/SqlDialect.h"
#include "data/UnitExpiry.h"
#include "data/CHemoraPatBGR_to_KonsBGR.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>

using namespace hemora;

namespace {

// Turns a patient's blood group into a list of stock units that can be assigned. set_selektion
// runs the group rules and puts the alternatives they admit on the check boxes, leaving the main
// pattern in sKonsBgr and the count in iAnzAlternativBGR. Fill_Grid_Konserven gathers these, the
// ticks, the product and the admission's reservations into one search object, buildStockQuery
// makes SQL text and bound values of it, and ssdbgrid3_fill runs that and drops further rows in
// code. set_selektion therefore has to run before a fill that should reflect a new patient.
// ssdbgrid2_fill stands apart and lists the admission's own reservations.
const QString kZuDefaultOrder = QStringLiteral(" substr(bgr,1,3), abldat");

// Decides which names a configured sort order may contain. Column names cannot be bound as
// parameters, so the order becomes part of the SQL text and is held to this list. The name is
// lowered before the lookup, so ABLDAT passes as abldat; a new entry must be written in lower case
// to be found.
bool zuIsStockColumn(const QString& c)
{
    static const QSet<QString> columns = {
        QStringLiteral("intb1old"), QStringLiteral("knr"), QStringLiteral("pnr"), QStringLiteral("aufnahme"),
        QStringLiteral("bgr"), QStringLiteral("abldatum"), QStringLiteral("standort"), QStringLiteral("stat"),
        QStringLiteral("aktiv"), QStringLiteral("wannein"), QStringLiteral("abldat"), QStringLiteral("werein"),
        QStringLiteral("naufn"), QStringLiteral("druck"), QStringLiteral("bart"), QStringLiteral("npnr"),
        QStringLiteral("rh"), QStringLiteral("kell"), QStringLiteral("instnr"), QStringLiteral("lieferschein_nr"),
        QStringLiteral("wannein_ls"), QStringLiteral("status"), QStringLiteral("lieferung"), QStringLiteral("bartcode"),
        QStringLiteral("ttkontrolle"), QStringLiteral("sapmaterialnr"), QStringLiteral("wannaus")};
    return columns.contains(c.toLower());
}

QString zuWildcard() { return settings::text("SQL_DELI1"); }

// A refused setting is told once per value in a program run; the search goes on with the default.
void zuReportRefusedSetting(const QString& key, const QString& value)
{
    static QSet<QString> told;
    if (told.contains(key + QLatin1Char('\n') + value)) return;
    told.insert(key + QLatin1Char('\n') + value);
    Proc p("[frmKonsZuweis] Private Sub Fill_Grid_Konserven()");
    p(1, [&] {
        throw HemoraError(err::InvalidProcedureCall,
                          QStringLiteral("Der Wert der Einstellung %1 wird nicht verwendet: \"%2\"").arg(key, value));
    });
}

}  // namespace

// An empty clause from the dialect check is the sign of refusal, and the default then takes its
// place, so the caller gets a usable ORDER BY either way. The default constant begins with a blank
// because it is joined directly to the keyword. The refused pointer may be null.
QString stockOrderClause(const QString& setting, bool* refused)
{
    const QString clause = sqldialect::orderClause(setting, zuIsStockColumn);
    if (refused) *refused = clause.isEmpty();
    return clause.isEmpty() ? QStringLiteral("ORDER BY") + kZuDefaultOrder : clause;
}

// The placeholders are positional: values must enter q.params in the order their question marks
// stand in the finished text, which is reservations, patient number, products, group patterns,
// Kell sign. A new condition has to append its text and its value at the same point, or the later
// values shift to the wrong placeholder.
KonsZuweisQuery buildStockQuery(const KonsZuweisSearch& s)
{
    KonsZuweisQuery q;
    QStringList where;
    QString free = QStringLiteral("stat IS NULL OR stat = ' ' OR ") + sqldialect::lengthFunction() + QLatin1Char('(') +
                   sqldialect::trimFunction() + QStringLiteral("(stat)) = 0");
    // Multiple crossmatching also admits units that already carry one of these three statuses. The
    // alternatives are joined with OR, so the brackets added next are needed before AND joins them
    // to the other conditions.
    if (s.multiple) free += QStringLiteral(" OR stat IN ('RES', 'BER', 'BEE')");
    where << QLatin1Char('(') + free + QLatin1Char(')');
    // The admission's reserved units in one list: a condition a unit would nest one level deeper per
    // unit, past what the database parses (1,000 on SQLite) for a long-staying patient's reservations.
    QStringList reserved;
    // An entry is number, tab, product: "4711", tab, "EK" gives the two values 4711 and EK.
    // Trailing blanks go here because the SQL trims the columns in the same way before comparing.
    for (const QString& r : s.reserved) {
        reserved << QStringLiteral("(?, ?)");
        q.params << vb::rtrim(r.section(QLatin1Char('\t'), 0, 0)) << vb::rtrim(r.section(QLatin1Char('\t'), 1, 1));
    }
    // Without reservations the condition is left out, since an empty VALUES list is not valid SQL.
    if (!reserved.isEmpty())
        where << QStringLiteral("(RTRIM(knr), RTRIM(bart)) NOT IN (VALUES ") + reserved.join(QStringLiteral(", ")) + QLatin1Char(')');
    where << QStringLiteral("(NPNR IS NULL OR NPNR <> ?)");
    // A unit whose NPNR is this patient is kept from them. NULL is tested separately because NULL
    // <> value is not true in SQL, and units without an entry would drop out.
    q.params << s.pnr;
    QStringList marks;
    // Fill_Grid_Konserven puts the requested product in first, so the list it hands over has at
    // least one entry.
    for (const QString& b : s.products) {
        marks << QStringLiteral("?");
        q.params << b;
    }
    where << (marks.size() == 1 ? QStringLiteral("bart = ?") : QStringLiteral("bart IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    // Blood group by the form of the rules' first choice.
    const QStringList likes = admittedGroupPrefixes(s.konsBgr, s.tickedAlternatives, s.allAlternatives);
    // With no prefixes there is no condition on the group at all, and units of any blood group
    // come through.
    if (!likes.isEmpty()) {
        QStringList ors;
        for (const QString& l : likes) {
            ors << QStringLiteral("bgr LIKE ?");
            // The wildcard is part of the bound value, not of the SQL text: if it is "%", the
            // prefix "A+" is bound as "A+%".
            q.params << l + zuWildcard();
        }
        where << QLatin1Char('(') + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    const QString pat = vb::trim(s.patBgr);
    // The Kell tick counts only when the patient's trimmed group has at least ten characters and
    // ends in a sign. "A+ CcD.ee +" has eleven, so units with kell "+" are asked for; "A+ CcD.ee"
    // has nine and adds no condition.
    if (s.kell && pat.size() >= 10 && (pat.endsWith(QLatin1Char('+')) || pat.endsWith(QLatin1Char('-')))) {
        where << QStringLiteral("kell = ?");
        q.params << pat.right(1);
    }
    where << QStringLiteral("aktiv = -1");
    bool refused = false;
    const QString setting = settings::text("SORT_BEI_KONSZU");
    const QString order = stockOrderClause(setting, &refused);
    if (refused) zuReportRefusedSetting(QStringLiteral("SORT_BEI_KONSZU"), setting);
    q.sql = QStringLiteral("SELECT * FROM blutban1 WHERE ") + where.join(QStringLiteral(" AND ")) + QLatin1Char(' ') + order;
    return q;
}

void frmKonsZuweis::set_selektion()
{
    Proc p("[frmKonsZuweis] Public Sub set_selektion()");
    p(1, [&] {
        TxtWarnung->hide();
        TxtAlarm->hide();
        // The ticks are cleared as well as the boxes hidden, because the boxes are reused: a tick
        // left from the previous selection would otherwise count for whatever group is labelled on
        // that box next.
        for (QCheckBox* b : Check_BGR) {
            b->setEnabled(false);
            b->hide();
            b->setChecked(false);
        }
    });
    CHemoraPatBGR_to_KonsBGR rule;
    p(2, [&] {
        rule.konsbgr.clear();
        rule.KonsArt = QString::number(iKonsArt);
        // Her stored group as the issue gate reads it: a group without its sign or with the
        // letter O searched as the gate will judge it, her recipient mark as a "-".
        const QString read = unitgate::ruleGroup(patGroup_);
        // Where the gate's reading yields nothing, the group goes to the rules as it is stored,
        // merely trimmed.
        rule.patbgr = read.isEmpty() ? vb::trim(sPatBgr) : read;
        rule.Regel = QStringLiteral("0");
    });
    p(3, [&] {
        // The Rh-positive rule needs all three: the tick, a product kind of 3 or more, and the
        // gate's consent for this patient. Otherwise Regel keeps the "0" set above.
        if (Check_Pos_by_Neg->isChecked() && iKonsArt >= 3 && unitgate::rhPositiveChoice(patGroup_))
            rule.Regel = QStringLiteral("PatNegBlutPos");
    });
    p(4, [&] {
        const bool offer = settings::integer("AEQUIVALENTE_BLUTGRUPPE") == 1;
        Chk_Alternative_Blutprodukte->setEnabled(offer);
        Chk_Alternative_Blutprodukte->setVisible(offer);
        if (offer) Chk_Alternative_Blutprodukte->setChecked(false);
    });
    p(5, [&] {
        const QString t = vb::trim(sPatBgr);
        // The lengths tell how much of the group is stored. "A+ CcD.ee" has nine characters,
        // enough to offer the Rh formula box, while the Kell box needs ten.
        if (t.size() > 3 && iKonsArt >= 3) {
            Check_Kell->setVisible(t.size() >= 10);
            Check_Kell->setEnabled(t.size() >= 10);
            Check_RhForm->setVisible(true);
            Check_RhForm->setEnabled(true);
        } else {
            for (QCheckBox* b : {Check_Kell, Check_RhForm}) {
                b->hide();
                b->setEnabled(false);
            }
        }
    });
    p(6, [&] {
        const bool offer = iKonsArt >= 3 && settings::integer("MEHRFACHKREUZEN") == 1;
        Check_Mehrfachkreuzen->setVisible(offer);
        Check_Mehrfachkreuzen->setEnabled(offer);
        if (offer) Check_Mehrfachkreuzen->setChecked(false);
    });
    p(7, [&] {
        // The rule works on the group, product kind and Regel filled in above, and the steps below
        // read its results, so this call must stay between them.
        rule.Erlaubte_KonsBGR();
        Frame6->show();
    });
    p(8, [&] {
        // The rule counts its alternatives from 1, the boxes from 0. Alternatives beyond the
        // eighth get no box.
        for (int n = 1; n <= rule.Count() && n <= 8; ++n) {
            Check_BGR[n - 1]->setEnabled(true);
            Check_BGR[n - 1]->setText(rule.AlternativBGR(n));
            Check_BGR[n - 1]->show();
        }
    });
    p(9, [&] {
        sKonsBgr = rule.konsbgr;
        // The full count is stored, even above eight, so whoever loops over the boxes with it must
        // apply the limit of eight as well.
        iAnzAlternativBGR = static_cast<short>(rule.Count());
    });
    p(10, [&] {
        // For these two product types neither the warning nor the alarm text is shown; the boxes
        // and the stored pattern above are set all the same.
        if (sBartTyp == QLatin1String("APO") || sBartTyp == QLatin1String("KNO")) return;
        if (!vb::trim(rule.Warnung).isEmpty()) {
            Frm_Warnung->show();
            TxtWarnung->show();
            Frm_Warnung->raise();
            TxtWarnung->setPlainText(rule.Warnung);
        }
        if (!vb::trim(rule.ErrText).isEmpty()) {
            TxtAlarm->show();
            TxtAlarm->setText(rule.ErrText);
        }
    });
}

void frmKonsZuweis::Fill_Grid_Konserven()
{
    Proc p("[frmKonsZuweis] Public Sub Fill_Grid_Konserven()");
    QString productType;
    bool found = false;
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT slen, BARTTYP, KR_TEST FROM blutart WHERE blutart = ? AND aktiv = -1"), {vb::trim(sBart)});
        if (rs.isEOF()) return;
        found = true;
        // The product's slen becomes the kind that set_selektion compares with 3 and that the
        // universal groups below are chosen by.
        iKonsArt = static_cast<short>(lookups::leadingNumber(rs.text(QStringLiteral("slen"))));
        productType = vb::rtrim(rs.text(QStringLiteral("BARTTYP")));
        bKrTest = static_cast<short>(rs.field(QStringLiteral("KR_TEST")).toInt());
    });
    // Without an active product row the search ends here. The unit list is emptied only in
    // ssdbgrid3_fill, so it keeps the rows it had.
    if (!found || p.left()) return;
    KonsZuweisSearch s;
    p(2, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT KNR, bart FROM konszu WHERE pnr = ? AND Aufnahme = ? AND stat = 'RES' AND aktiv = -1"),
            {sPnr, sAufnahme});
        // The tab is the separator buildStockQuery splits at; both places must change together.
        for (db::Recordset r = rs; !r.isEOF(); r.MoveNext())
            s.reserved << r.text(QStringLiteral("KNR")) + QLatin1Char('\t') + r.text(QStringLiteral("bart"));
    });
    p(3, [&] {
        s.pnr = sPnr;
        s.bart = vb::trim(sBart);
        s.patBgr = sPatBgr;
        s.konsBgr = sKonsBgr;
        s.multiple = Check_Mehrfachkreuzen->isChecked();
        s.kell = Check_Kell->isChecked();
        s.products << vb::trim(sBart);
        // Equivalents come either from the active products of the same BARTTYP or from the aequv
        // table, depending on the setting. The two queries name their column differently, so it is
        // read by position.
        if (Chk_Alternative_Blutprodukte->isChecked()) {
            const db::Recordset rs =
                settings::integer("KONSERVEN_EQUIVALENT_TYP") == 1
                    ? db1.query(QStringLiteral("SELECT blutart FROM blutart WHERE aktiv = -1 AND RTRIM(BARTTYP) = ?"), {vb::trim(productType)})
                    : db1.query(QStringLiteral("SELECT BAEQUV FROM aequv WHERE aktiv = -1 AND bart = ?"), {vb::trim(sBart)});
            for (db::Recordset r = rs; !r.isEOF(); r.MoveNext()) {
                const QString code = vb::trim(r.field(0).toString());
                // The requested product is already in the list and may turn up again among its own
                // type, so duplicates are skipped.
                if (!r.field(0).isNull() && !s.products.contains(code)) s.products << code;
            }
        }
        for (int i = 0; i < iAnzAlternativBGR && i < 8; ++i) {
            // The box's caption is the group that is searched for, so changing how the captions
            // read would change the search.
            s.allAlternatives << Check_BGR[i]->text();
            if (Check_BGR[i]->isChecked()) s.tickedAlternatives << Check_BGR[i]->text();
        }
        // An undeterminable ABO, or none stored for a product the issue takes without a crossmatch:
        // only what every recipient tolerates, as the issue gate admits it.
        if (unitgate::onlyUniversal(patGroup_) && (patGroup_.known() || bKrTest != -1)) {
            const QStringList universal = unitgate::universalGroups(iKonsArt, unitgate::heldSign(patGroup_));
            if (!universal.isEmpty()) {
                s.konsBgr = universal.first();
                // The first universal group becomes the main pattern and the rest count as both
                // offered and ticked. For a list X, Y, Z the search takes X as its pattern with Y
                // and Z ticked, whatever the user had chosen.
                s.allAlternatives = s.tickedAlternatives = universal.mid(1);
                for (QCheckBox* b : Check_BGR) {
                    b->setEnabled(false);
                    b->hide();
                }
            }
        }
        // For the patterns with "*" the alternatives belong to the condition: the user cannot drop them.
        const QString k = sKonsBgr;
        // This tests the pattern the rules gave, not the one possibly replaced by a universal
        // group above. "A+*" matches through its length and last character, "A+" does not.
        if (k == QLatin1String("**-") || k == QLatin1String("**+") || k == QLatin1String("***") ||
            (k.size() == 3 && k.endsWith(QLatin1Char('*')) && k != QLatin1String("*"))) {
            // The captions and ticks were copied into the search above, so hiding the boxes takes
            // nothing from this fill.
            for (QCheckBox* b : Check_BGR) {
                b->setEnabled(false);
                b->hide();
            }
        }
    });
    KonsZuweisQuery q;
    p(4, [&] { q = buildStockQuery(s); });
    p(5, [&] { ssdbgrid3_fill(q); });
}

void frmKonsZuweis::ssdbgrid2_fill()
{
    Proc p("[frmKonsZuweis] Public Sub ssdbgrid2_fill(db1 As Database)", {{"db1", objParam}});
    db::Recordset rs;
    p(1, [&] {
        rs = db1.query(QStringLiteral("SELECT KNR, bart, stat, abldat, konsbgr, pnr, Aufnahme FROM konszu WHERE pnr = ? AND "
                                      "Aufnahme = ? AND stat = 'RES' AND aktiv = -1 ORDER BY abldat"),
                       {sPnr, sAufnahme});
    });
    p(2, [&] { SSDBGrid2->removeAll(); });
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext()) {
            QStringList cells;
            // The cells follow the column order of the SELECT, with NULL as an empty text. Index 3
            // below is abldat, so a reordered SELECT needs that index changed too.
            for (int i = 0; i < 7; ++i) cells << (rs.field(i).isNull() ? QString() : vb::trim(rs.field(i).toString()));
            cells[3] = Module8::ChangeDat2DDMMYYYY(cells[3]);
            SSDBGrid2->addRow(cells);
        }
    });
}

// Expiry and the Rh formula are judged row by row here rather than in the SQL, so the list can be
// shorter than the query's result.
void frmKonsZuweis::ssdbgrid3_fill(const KonsZuweisQuery& q)
{
    Proc p("[frmKonsZuweis] Public Sub ssdbgrid3_fill(sqlstmt As String, db1 As Database)",
           {{"sqlstmt", q.sql}, {"db1", objParam}});
    db::Recordset rs;
    p(1, [&] { rs = db1.query(q.sql, q.params); });
    p(2, [&] { SSDBGrid3->removeAll(); });
    const bool remarks = settings::integer("KONSERVEN_ANMERKUNG") == 1 || settings::integer("KONSANM4KONSZU") == 1;
    QString patientFormula;
    bool rhFilter = false;
    {
        const QString t = vb::trim(sPatBgr);
        rhFilter = Check_RhForm->isChecked() && t.size() >= 9;
        // The formula is what follows the first three characters, without a closing Kell sign and
        // without blanks: "A+ CcD.ee +" becomes "CcD.ee".
        patientFormula = t.mid(3);
        if (patientFormula.endsWith(QLatin1Char('+')) || patientFormula.endsWith(QLatin1Char('-'))) patientFormula.chop(1);
        patientFormula.remove(QLatin1Char(' '));
    }
    // Read once, so that all rows are judged against the same day even if the fill runs past
    // midnight.
    const QDate today = clock::today();
    p(3, [&] {
        for (; !rs.isEOF(); rs.MoveNext()) {
            // An expired unit never reaches a patient: it is not offered.
            if (unitExpired(rs.isNull(QStringLiteral("abldat")) ? QString() : rs.text(QStringLiteral("abldat")), today)) continue;
            // A unit with no stored formula passes the filter and stays in the list.
            if (rhFilter && !rs.isNull(QStringLiteral("rh"))) {
                QString rh = vb::rtrim(rs.text(QStringLiteral("rh")));
                // Blanks are removed on both sides, so padding does not matter. The comparison
                // keeps upper and lower case apart, as it must: C and c are different antigens.
                rh.remove(QLatin1Char(' '));
                if (rh != patientFormula) continue;
            }
            const QString knr = rs.text(QStringLiteral("KNR"));
            const QString bart = rs.isNull(QStringLiteral("bart")) ? QString() : rs.text(QStringLiteral("bart"));
            QString remark = QStringLiteral(" ");
            if (remarks) {
                const QStringList own = Module7::GetKonsAnmerkungen(bart, knr, db1);
                if (!own.isEmpty()) {
                    remark.clear();
                    for (const QString& r : own) remark += vb::rtrim(r) + QStringLiteral("\r\n");
                }
            }
            SSDBGrid3->addRow({knr, rs.isNull(QStringLiteral("bart")) ? QStringLiteral(" ") : bart,
                               rs.isNull(QStringLiteral("BGR")) ? QStringLiteral(" ") : vb::trim(rs.text(QStringLiteral("BGR"))),
                               rs.isNull(QStringLiteral("abldat")) ? QStringLiteral(" ")
                                                                   : Module8::ChangeDat2DDMMYYYY(vb::rtrim(rs.text(QStringLiteral("abldat")))),
                               remark});
        }
    });
}
