/*
 * Answers look-ups on institutions, material numbers and blood product types from the master
 * tables, each function with one query of its own and no state kept between calls. Only rows whose
 * aktiv is -1 count, and null values are skipped. Where no row matches, the caller gets false, an
 * empty text or an empty box.
 */
#include "units/mod_SAPMAT.h"

#include "core/Proc.h"
#include "core/VbStrings.h"

#include <QComboBox>

namespace mod_SAPMAT {

using hemora::objParam;
using hemora::Proc;
using hemora::vb::rtrim;

// Only the value -1 counts as external; 0, null or 1 does not. Both sides of the number comparison
// lose their trailing blanks, so padded column values still match.
bool IsInstExtern(const QString& instnr, hemora::db::Database& db)
{
    Proc p("[mod_SAPMAT] Function IsInstExtern(sInstNr As String, db As Database) As Boolean",
           {{"sInstNr", instnr}, {"db", objParam}});
    bool ext = false;
    p(1, [&] {
        const auto rs = db.query(QStringLiteral("SELECT extern FROM inst WHERE RTRIM(INSTNR) = ? AND Aktiv = -1"), {rtrim(instnr)});
        // One active external row makes the institution external; a later row never turns it back.
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull() && r.at(0).toInt() == -1) ext = true;
    });
    return ext;
}

// With several active rows for one number the last non-null value wins, and the query sets no
// order among them.
QString GetSAPMATLieferantNr(const QString& instnr, hemora::db::Database& db)
{
    Proc p("[mod_SAPMAT] Function GetSAPMATLieferantNr(sInstNr As String, db As Database) As String",
           {{"sInstNr", instnr}, {"db", objParam}});
    QString nr("");
    p(1, [&] {
        const auto rs = db.query(QStringLiteral("SELECT SAPMAT_LIEFERANTNR FROM inst WHERE RTRIM(INSTNR) = ? AND Aktiv = -1"),
                                 {rtrim(instnr)});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) nr = rtrim(r.at(0).toString());
    });
    return nr;
}

void FillSAPMatNr4Bart(const QString& bart, QComboBox& box, hemora::db::Database& db)
{
    Proc p("[mod_SAPMAT] Sub FillSAPMatNr4Bart(sBart As String, cmb As ComboBox, db As Database)",
           {{"sBart", bart}, {"cmb", objParam}, {"db", objParam}});
    // Emptied before the query, so the numbers of the previously chosen bart are gone even when
    // the query fails or finds nothing.
    box.clear();
    box.setEditText(QString());
    p(1, [&] {
        const auto rs = db.query(QStringLiteral("SELECT sapmaterialnr FROM SAPMAT_BART_LIEFERANT_SAPMATNR "
                                                "WHERE RTRIM(BLUTART) = ? AND aktiv = -1"),
                                 {rtrim(bart)});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) box.addItem(rtrim(r.at(0).toString()));
        // Qt selects the first item added to an empty box by itself. Without this reset the first
        // number would look like the user's choice.
        box.setCurrentIndex(-1);
        box.setEditText(QString());
    });
}

// Both keys must match the same active row; there is no fallback to a row that fits bart alone. If
// several fit, the last non-null number is returned.
QString GetSAPMatNr4BartLieferant(const QString& bart, const QString& lieferantNr, hemora::db::Database& db)
{
    Proc p("[mod_SAPMAT] Function GetSAPMatNr4BartLieferant(sBart As String, sLieferantNr As String, db As Database) "
           "As String",
           {{"sBart", bart}, {"sLieferantNr", lieferantNr}, {"db", objParam}});
    QString nr("");
    p(1, [&] {
        const auto rs = db.query(QStringLiteral("SELECT sapmaterialnr FROM SAPMAT_BART_LIEFERANT_SAPMATNR "
                                                "WHERE aktiv = -1 AND RTRIM(BLUTART) = ? AND RTRIM(SAPLIEFERANTNR) = ?"),
                                 {rtrim(bart), rtrim(lieferantNr)});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) nr = rtrim(r.at(0).toString());
    });
    return nr;
}

}  // namespace mod_SAPMAT

namespace mod_SAPMAT {

// Unlike the look-ups above, this one trims neither the column nor bart before comparing, so
// whether trailing blanks matter is up to the database. Only the returned type is trimmed.
QString GetBartTyp(const QString& bart, hemora::db::Database& db)
{
    hemora::Proc p("[mod_SAPMAT] Function GetBartTyp(sBart As String, db As Database) As String",
                   {{"sBart", bart}, {"db", hemora::objParam}});
    QString typ("");
    p(1, [&] {
        const auto rs = db.query(QStringLiteral("SELECT BARTTYP FROM blutart WHERE blutart = ? AND aktiv = -1"), {bart});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) typ = hemora::vb::rtrim(r.at(0).toString());
    });
    return typ;
}

}  // namespace mod_SAPMAT
