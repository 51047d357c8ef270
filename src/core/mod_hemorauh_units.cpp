/*
 * Checks unit numbers for an input form and looks up what belongs to a unit, an admission or a
 * reagent lot. Database work runs in the numbered steps of a Proc, and once p.left() reports an
 * exit through the error window the lookups return false or an empty string; GetBartBezeichnung
 * swallows its errors instead. CheckKonserve4Maske opens its own connection and receives the
 * user's pick through the global gPickedUnitNr, while functions with a db1 parameter query on the
 * caller's connection. currentLotCondition and currentLotDay belong together: the first holds a
 * placeholder that the second fills.
 */
#include "core/mod_hemorauh.h"
#include "core/VbStrings.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Hooks.h"
#include "platform/Platform.h"

#include <QComboBox>
#include <QLineEdit>

using hemora::Proc;
namespace db = hemora::db;

namespace mod_hemorauh {

namespace {
using hemora::vb::rtrim;
using hemora::vb::trim;

QString productText(const QComboBox* cmb) { return cmb->currentText(); }

// Shows a text in either kind of combo box. A box that is not editable can only show its own
// entries, so a missing text is appended, stays in the list and is selected by its index. An empty
// text is never appended: without an empty entry findText gives -1, and setCurrentIndex(-1) clears
// the selection.
void setProductText(QComboBox* cmb, const QString& text)
{
    if (cmb->isEditable()) {
        cmb->setEditText(text);
        return;
    }
    int i = cmb->findText(text);
    if (i < 0 && !text.isEmpty()) {
        cmb->addItem(text);
        i = cmb->count() - 1;
    }
    cmb->setCurrentIndex(i);
}

db::Database openOwn() { return db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); }
}  // namespace

// Step 1 collects the distinct products stored under the typed number; step 2 decides from their
// count n and from found, which tells whether the typed product is among them. True lets the
// caller go on, and by then the product box may hold another product than the one typed.
// withHistory also searches ban1old.
bool CheckKonserve4Maske(QLineEdit* txtKNR, QComboBox* cmbBART, bool withHistory)
{
    Proc p("[mod_hemorauh] Public Function CheckKonserve4Maske(txtKNR As Control, cmbBART As Control) As Boolean",
           {{"txtKNR", hemora::objParam}, {"cmbBART", hemora::objParam}});
    bool result = false;
    const QString knr = rtrim(txtKNR->text());
    // An empty number passes without a query or a message, and gPickedUnitNr keeps its old value.
    if (knr.isEmpty()) return true;

    bool found = false;
    int n = 0;
    QString last;
    QStringList products;  // "code TAB name", for the selection dialog
    p(1, [&] {
        result = true;
        // Cleared before any dialog can run, so that a pick left from an earlier check is not
        // taken for this one.
        hemora::gPickedUnitNr.clear();
        db::Database db = openOwn();
        // The order by covers the whole union and brings equal products together, which the
        // counting below relies on.
        db::Recordset rs = withHistory ? db.query(QStringLiteral("select KNR, bart from blutban1 where KNR = ? union "
                                                                 "select KNR, bart from ban1old where KNR = ? order by bart"),
                                                  {knr, knr})
                                       : db.query(QStringLiteral("select KNR, bart from blutban1 where KNR = ? order by bart"), {knr});
        const QString typed = rtrim(productText(cmbBART));
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QString bart = rtrim(rs.text(QStringLiteral("bart")));
            // Rows without a product count for nothing, so an empty product box can never set
            // found.
            if (bart.isEmpty()) continue;
            if (bart == typed) found = true;
            // Comparing with the previous product is enough because the rows are sorted: A, A, B
            // gives n = 2 and last = B. With n = 1, last is the only product, and step 2 uses it
            // as such.
            if (bart != last) {
                ++n;
                last = bart;
                products << bart + QLatin1Char('\t') + GetBartBezeichnung(bart);
            }
        }
    });
    // Called only inside step 2, so a missing hook raises its error within that step and not
    // outside the Proc.
    auto showDialog = [&] {
        const hemora::hooks::ShowUnitChoice& show = hemora::hooks::showUnitChoice();
        if (!show) throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Konservenauswahl nicht verfügbar"));
        show(products);
    };
    p(2, [&] {
        const QString typed = rtrim(productText(cmbBART));
        if (n == 0) {
            platform::MsgBox(QStringLiteral("Für diese Konservennummer gibt es keine aktuelle Konserve, bitte erneuern sie ihre Eingabe"),
                             platform::vbCritical);
            result = false;
        } else if (n == 1 && found) {
            result = true;
        } else if (n == 1 && !typed.isEmpty()) {
            // One product exists, but another was typed. With B typed and A stored, Yes puts A
            // into the box and returns true; No leaves B there and returns false.
            const int answer = platform::MsgBox(
                QStringLiteral("Es gibt eine Konserve mit dieser Konservennummer, jedoch einer anderen Produktart !!\r\n"
                               "gefundene Produktart: ") + last + QStringLiteral("\r\nWollen sie diese Produktart übernehmen ?"),
                platform::vbYesNo + platform::vbQuestion);
            if (answer == platform::vbYes) setProductText(cmbBART, last);
            result = answer == platform::vbYes;
        } else if (n == 1) {
            // Nothing was typed and there is only one candidate, so it is filled in without
            // asking.
            setProductText(cmbBART, last);
            result = true;
        } else if (found) {
            // The typed product is valid here, so the dialog is only an offer: answering No, or
            // closing it without a pick, keeps the typed product and still returns true.
            const int answer = platform::MsgBox(
                QStringLiteral("Zusätzlich zu ihrem gewählten Produkt gibt es noch weitere mit der identnen Konservennummer\r\n"
                               "wolen sie diese angezeigt bekommen ?"),
                platform::vbYesNo + platform::vbQuestion);
            if (answer == platform::vbYes) {
                showDialog();
                if (!rtrim(hemora::gPickedUnitNr).isEmpty()) setProductText(cmbBART, hemora::gPickedUnitNr);
            }
            result = true;
        } else {
            platform::MsgBox(QStringLiteral("Für diese Konserve gibt es mehr als ein Produkt, bitte wählen sie ihr Produkt"),
                             platform::vbInformation);
            showDialog();
            // Here the typed product is empty or not among those found, so the box takes the pick
            // even when that is empty.
            setProductText(cmbBART, hemora::gPickedUnitNr);
            // Closed without a pick: the field is empty, and the caller must not go on with it.
            result = !rtrim(hemora::gPickedUnitNr).isEmpty();
        }
    });
    // Left through the error window: False, so the caller never goes on with an unchecked unit.
    return p.left() ? false : result;
}

// Gives the name for a product code, or an empty string if there is no row; with several rows the
// last one wins. CheckKonserve4Maske calls it inside its reading loop, once per distinct product,
// and each call opens a connection of its own. Without the catch, an error here would end that
// loop and with it the whole check.
QString GetBartBezeichnung(const QString& bart)
{
    QString result;
    // By definition this lookup fails silently: the product name only labels a row of the
    // selection dialog, and any error gives "" without a message.
    try {
        db::Database db = openOwn();
        db::Recordset rs = db.query(QStringLiteral("select BEZEICHNUN from BLUTART where BLUTART = ?"), {rtrim(bart)});
        for (; !rs.isEOF(); rs.MoveNext()) result = rtrim(rs.text(QStringLiteral("BEZEICHNUN")));
    } catch (...) {
        return {};
    }
    return result;
}

// Finds the name of the person entered in WEREIN of the unit's active konsbew row. "NOUSER" comes
// back when there is no such row, when WEREIN is empty, or when pcode does not know the code.
QString GetKonsZuweiser(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sbart,
                        db::Database& db1)
{
    Proc p("[mod_hemorauh] Public Function GetKonsZuweiser(sPNR As String, sAUFNAHME As String, sknr As String, "
           "sbart As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sknr", sknr}, {"sbart", sbart}, {"db1", hemora::objParam}});
    QString result;
    QString code;
    p(1, [&] {
        code = QStringLiteral("NOUSER");
        result = QStringLiteral("NOUSER");
    });
    p(2, [&] {
        db::Recordset rs = db1.query(QStringLiteral("select WEREIN from konsbew where knr = ? and bart = ? and pnr = ? and "
                                                    "aufnahme = ? and aktiv = -1 order by wannein"),
                                     {trim(sknr), trim(sbart), trim(sPNR), trim(sAUFNAHME)});
        // Sorted by wannein, so the last row decides; if its WEREIN is empty, the code goes back
        // to "NOUSER" even when an earlier row had one.
        for (; !rs.isEOF(); rs.MoveNext()) {
            const QVariant w = rs.field(QStringLiteral("WEREIN"));
            // The detour through a number gives the code one spelling: "0012" becomes "12".
            code = w.isNull() || w.toString().trimmed().isEmpty() ? QStringLiteral("NOUSER")
                                                                   : QString::number(w.toString().trimmed().toDouble(), 'g', 15);
        }
    });
    p(3, [&] {
        if (code == QLatin1String("NOUSER")) return;
        db::Recordset rs = db1.query(QStringLiteral("select titel, vorname, name from pcode where code = ?"), {code.toLongLong()});
        // The blanks between the parts are set even if a part is empty, so a row without titel
        // gives a name with a leading blank.
        for (; !rs.isEOF(); rs.MoveNext())
            result = rtrim(rs.text(QStringLiteral("titel"))) + QLatin1Char(' ') + rtrim(rs.text(QStringLiteral("vorname"))) +
                     QLatin1Char(' ') + rtrim(rs.text(QStringLiteral("name")));
    });
    // Left through the error window: "", never "NOUSER", so the note does not read as looked up.
    return p.left() ? QString("") : result;
}

// True if the unit has more than one active row in kr_anal and also more than one row in blutaust
// with a real name. Rows are counted, not different names: two rows with the same name give true
// as well.
bool CheckAnzPat4Mehrfachkreuzen(const QString& SKNr, const QString& sBART, db::Database& db1)
{
    Proc p("[mod_hemorauh] Public Function CheckAnzPat4Mehrfachkreuzen(SKNr As String, sBART As String, db1 As "
           "Database) As Boolean",
           {{"SKNr", SKNr}, {"sBART", sBART}, {"db1", hemora::objParam}});
    bool result = false;
    int crossmatched = 0;
    p(1, [&] {
        db::Recordset rs = db1.query(QStringLiteral("select knr from kr_anal where knr = ? and bart = ? and aktiv = -1"),
                                     {trim(SKNr), trim(sBART)});
        crossmatched = rs.RecordCount();
    });
    p(2, [&] {
        // With one crossmatch or none the answer is already false, and the second query is saved.
        if (crossmatched <= 1) return;
        db::Recordset rs = db1.query(QStringLiteral("select name from blutaust where knr = ? and bart = ? and name <> '***'"),
                                     {trim(SKNr), trim(sBART)});
        int named = 0;
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("name"))) continue;
            // The second named row settles the answer, so reading stops there.
            if (++named > 1) {
                result = true;
                break;
            }
        }
    });
    return p.left() ? false : result;
}

// The text ends in a placeholder for the day, so a query using it must bind currentLotDay() at
// that position. Because of >= a lot still counts on its last day.
QString currentLotCondition()
{
    // The mark of an expired lot is set only when the reagent window or its print runs: the date
    // itself decides.
    return QStringLiteral("aktiv = -1 and verbraucht = 0 and abgel = 0 and adatum >= ?");
}

// Year first and zero-padded, so that comparing as text gives the order of the days: month 09
// sorts before month 10.
QString currentLotDay() { return hemora::clock::today().toString(QStringLiteral("yyyy.MM.dd")); }

// Takes the current Bedside lot that expires first, with lfdnr deciding between equal dates. An
// empty string means no current lot, while "-" means that the lot exists but has no chb.
QString GetBSTCHB(db::Database& db1)
{
    Proc p("[mod_hemorauh] Public Function GetBSTCHB(db1 As Database) As String", {{"db1", hemora::objParam}});
    QString result;
    p(1, [&] {
        db::Recordset rs = db1.query(QStringLiteral("select chb from PRODUKT where pgruppe = 'Bedside' and ") + currentLotCondition() +
                                         QStringLiteral(" order by adatum, lfdnr"),
                                     {currentLotDay()});
        if (rs.isEOF()) return;
        result = rs.isNull(QStringLiteral("chb")) ? QStringLiteral("-") : trim(rs.text(QStringLiteral("chb")));
    });
    return p.left() ? QString("") : result;
}

// Reads the active admissions in ascending order and keeps overwriting the result, so the last one
// that is not null remains; without any, the result is empty.
QString GetLastHemoraAufnahme(const QString& sPNR, db::Database& db1)
{
    Proc p("[mod_hemorauh] Public Function GetLastHemoraAufnahme(sPNR As String, db1 As Database) As String",
           {{"sPNR", sPNR}, {"db1", hemora::objParam}});
    QString result;
    p(1, [&] {
        db::Recordset rs = db1.query(
            QStringLiteral("select AUFNAHME from patdat where pnr = ? and aktiv = -1 order by aufnahme"), {rtrim(sPNR)});
        for (; !rs.isEOF(); rs.MoveNext())
            if (!rs.isNull(QStringLiteral("AUFNAHME"))) result = rtrim(rs.text(QStringLiteral("AUFNAHME")));
    });
    return p.left() ? QString("") : result;
}

namespace {
// Trailing blanks go first, then every c. With '.' as c, "1.2 3 " becomes "12 3": inner blanks
// stay.
QString removeChar(const QString& sText, QChar c)
{
    QString out;
    for (QChar ch : rtrim(sText))
        if (ch != c) out += ch;
    return out;
}
}  // namespace

QString RemoveBlank(const QString& sText)
{
    Proc p("[mod_hemorauh] Public Function RemoveBlank(sText As String) As String", {{"sText", sText}});
    QString result;
    p(1, [&] { result = removeChar(sText, QLatin1Char(' ')); });
    return result;
}

QString RemovePoint(const QString& sText)
{
    Proc p("[mod_hemorauh] Public Function RemovePoint(sText As String) As String", {{"sText", sText}});
    QString result;
    p(1, [&] { result = removeChar(sText, QLatin1Char('.')); });
    return result;
}

}  // namespace mod_hemorauh
