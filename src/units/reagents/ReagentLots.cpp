/*
 * Reads and changes the lots in the table produkt. A list is built from selectionSql, run with the
 * values selectionParams derives from that same text and ordered by sortClause; its rows then
 * become cell texts through reagentCells or shortCells. The writers take a lot's number, partly
 * with values as the list showed them, and run inside a Proc step. reportUsedUp and extendLot
 * first check under a lock that the row is still current, while the plain switches update by
 * number alone. Flags are stored as -1 for yes and 0 for no.
 */
#include "units/reagents/ReagentLots.h"

#include "core/Clock.h"
#include "core/mod_hemorauh.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5_Frame.h"
#include "data/SqlDialect.h"

namespace hemora::reagents {

using Module5::frame::Row;
using Module5::frame::stamp;
using Module5::frame::timeOfDay;
using Module5::frame::userCode;

// The text comes without an order, and some cases end without a blank, so a clause appended to it
// needs its own leading blank.
QString selectionSql(Selection s)
{
    // The columns the lists show and the start list's flag: each cell read costs its conversion,
    // twice a lot at the opening (the list and the short list).
    const QString base = QStringLiteral(
        "select produkt, Hersteller, pgruppe, lfdnr, chb, menge, SDATUM, adatum, WANNEIN, vdatum, hdatum, abgel, verbraucht, aktiv, "
        "print4dayly, startflag from produkt ");
    // The current lots by the one condition of the bedside lookup: a lot past its date is not
    // current, whether or not it was marked.
    const QString current = QStringLiteral("where ") + mod_hemorauh::currentLotCondition();
    switch (s) {
    case Selection::Aktuell: return base + current;
    case Selection::Gestartet: return base + current + QStringLiteral(" and startflag = '-1' ");
    // A comparison with NULL is never true in SQL, so without the second test a lot whose
    // startflag was never set would appear neither here nor among the started ones.
    case Selection::NichtGestartet: return base + current + QStringLiteral(" and (startflag <> '-1' or startflag is null) ");
    // This case and the next two fix all three flags differently, so a lot stands in at most one
    // of these lists: aktiv -1, abgel -1, verbraucht 0 is found only under Abgelaufen.
    case Selection::Deaktiviert: return base + QStringLiteral("where aktiv = 0 and abgel = 0 and verbraucht = 0");
    case Selection::Abgelaufen: return base + QStringLiteral("where aktiv = -1 and abgel = -1 and verbraucht = 0");
    case Selection::Verbraucht: return base + QStringLiteral("where aktiv = -1 and abgel = 0 and verbraucht = -1");
    case Selection::AlleAktiven: return base + QStringLiteral("where aktiv = -1");
    case Selection::AktuellErste: return base + current;
    case Selection::KurzListe: return base + current + QLatin1Char(' ');
    // abgel is left out on purpose of the filter: a lot past its date can still be extended. The
    // condition is the one extendLot checks again before it writes.
    case Selection::Verlaengern: return base + QStringLiteral("where aktiv = -1 and verbraucht = 0 ");
    }
    // Reached only by a value outside the cases above; it reads the table unfiltered.
    return base;
}

// The condition's own text is searched for in the statement, so the value bound always fits the
// placeholder. A caller that rewrites the condition inside the statement would lose its parameter.
db::Params selectionParams(const QString& sql)
{
    if (sql.contains(mod_hemorauh::currentLotCondition())) return {mod_hemorauh::currentLotDay()};
    return {};
}

// Named, not anonymous: the unity build joins this file with the folder's others.
namespace reaglots {

const QString kRlBuiltInOrder = QStringLiteral("ORDER BY hersteller");

// Passed to orderClause as the test for names in the sort setting. Without a table definition no
// name passes.
bool rlIsProduktColumn(const QString& name)
{
    const schema::Table* t = Module5::frame::tableDef(QStringLiteral("produkt"));
    return t && t->column(name);
}

QString rlCell(const db::Recordset& rs, const char* column) { return vb::trim(rs.text(QString::fromLatin1(column))); }

// 0 "NEIN", -1 "JA", anything else (NULL included) an empty cell.
QString rlYesNo(const db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull()) return QString();
    bool ok = false;
    // toInt yields 0 for text that is no number; without the check of ok such a cell would read
    // NEIN.
    const int n = vb::trim(v.toString()).toInt(&ok);
    if (!ok) return QString();
    return n == 0 ? QStringLiteral("NEIN") : n == -1 ? QStringLiteral("JA") : QString();
}

}  // namespace reaglots

using namespace reaglots;

// The setting becomes part of the SQL text, so it is used only in the form orderClause returns. An
// empty result selects the built-in order and sets refused, which may be null when the caller does
// not ask.
QString sortClause(bool* refused)
{
    const QString setting = vb::rtrim(settings::text(QStringLiteral("REAGENZIEN_SORT")));
    const QString clause = sqldialect::orderClause(setting, rlIsProduktColumn);
    if (refused) *refused = clause.isEmpty();
    return clause.isEmpty() ? kRlBuiltInOrder : clause;
}

// Throws inside a Proc step so that the message takes the path of any failed step here. The
// setting is read again, untrimmed, to quote it as it was entered.
void reportRefusedSort()
{
    Proc p("[frmReagVerw] Private Sub fill_dataliste(sqlstring As String, modus As String)");
    p(1, [&] {
        throw HemoraError(err::InvalidProcedureCall,
                          QStringLiteral("Der Wert der Einstellung REAGENZIEN_SORT wird nicht verwendet: \"%1\"; die Listen "
                                         "sind nach Hersteller sortiert")
                              .arg(settings::text(QStringLiteral("REAGENZIEN_SORT"))));
    });
}

// The cells are found by position: lfdnr is the fourth. The last cell is filled only for the
// current list but is present in both cases, so a row has 15 cells either way. Here anything but
// -1 gives NEIN, unlike rlYesNo, which leaves unknown values empty.
QStringList reagentCells(const db::Recordset& rs, bool aktuell)
{
    QString flag;
    if (aktuell) flag = rlCell(rs, "print4dayly") == QLatin1String("-1") ? QStringLiteral("JA") : QStringLiteral("NEIN");
    return {rlCell(rs, "produkt"), rlCell(rs, "Hersteller"), rlCell(rs, "pgruppe"), rlCell(rs, "lfdnr"), rlCell(rs, "chb"),
            rlCell(rs, "menge"),   rlCell(rs, "SDATUM"),     rlCell(rs, "adatum"),  rlCell(rs, "WANNEIN"), rlCell(rs, "vdatum"),
            rlCell(rs, "hdatum"),  rlYesNo(rs, "abgel"),     rlYesNo(rs, "verbraucht"), rlCell(rs, "aktiv"), flag};
}

// A different order from reagentCells: chb comes before pgruppe, which puts lfdnr fifth instead of
// fourth.
QStringList shortCells(const db::Recordset& rs)
{
    return {rlCell(rs, "produkt"), rlCell(rs, "Hersteller"), rlCell(rs, "chb"),    rlCell(rs, "pgruppe"), rlCell(rs, "lfdnr"),
            rlCell(rs, "menge"),   rlCell(rs, "adatum"),     rlCell(rs, "WANNEIN"), rlCell(rs, "vdatum"), rlCell(rs, "hdatum"),
            rlCell(rs, "aktiv")};
}

QString reagentRowText(const db::Recordset& rs, bool aktuell) { return reagentCells(rs, aktuell).join(QLatin1Char('|')); }
QString shortRowText(const db::Recordset& rs) { return shortCells(rs).join(QLatin1Char('|')); }

QString ymd(const QString& dmy) { return Module5::frame::dmyToYmd(vb::trim(dmy)); }
// Year first and zero-padded, so comparing as text also compares by date: 2024.02.03 sorts before
// 2024.11.01.
QString todayYmd() { return clock::today().toString(QStringLiteral("yyyy.MM.dd")); }

namespace reaglots {

// The lot's row read under its lock in the unit that writes it: only a row that is still the
// lot's current one, not used up, takes the report (another workstation may have extended,
// deactivated or used it up since the list showed it).
bool rlChangeCurrentLot(db::Database& db, long lfdnr, const QString& update, const db::Params& params)
{
    bool current = false;
    db.transaction([&] {
        const db::Recordset rs = db.query(QStringLiteral("select aktiv, verbraucht from produkt where lfdnr = ?") + db.forUpdate(),
                                          {static_cast<qlonglong>(lfdnr)});
        // Set again inside the unit, so the answer comes from this run of the body alone; a number
        // without a row leaves it false.
        current = false;
        for (const auto& r : rs.rows())
            if (r.at(0).toInt() == -1 && r.at(1).toInt() == 0) current = true;
        if (!current) return;
        // The lot's number is appended last because its placeholder follows those of the update
        // text passed in. That text must therefore end before its where clause.
        Module2::DBExecute(update + QStringLiteral(" where lfdnr = ? and aktiv = -1 and verbraucht = 0"), db,
                           db::Params(params) << static_cast<qlonglong>(lfdnr));
    });
    return current;
}

}  // namespace reaglots

QString lotChangedMessage()
{
    return QStringLiteral("Das gewählte Reagenz wurde inzwischen an einem anderen Arbeitsplatz verlängert, deaktiviert oder als "
                          "verbraucht gemeldet. Bitte wählen Sie es in der Liste neu aus.");
}

void startLot(db::Database& db, long lfdnr, const QString& sdatum)
{
    Proc p("[frmReagVerw] Sub start_reagenz(lfdnr As Long, sdatum As String)", {{"lfdnr", lfdnr}, {"sdatum", sdatum}});
    p(1, [&] {
        Module2::DBExecute(QStringLiteral("update produkt set startflag = '-1', SDATUM = ?, werstart = ?, wannstart = ? "
                                          "where lfdnr = ?"),
                           db, {sdatum, userCode(), stamp(), static_cast<qlonglong>(lfdnr)});
    });
}

// False means the lot was no longer current and nothing was written, the case lotChangedMessage
// words. The result starts as true, so a step that fails with an error is not mistaken for that
// case.
bool reportUsedUp(db::Database& db, long lfdnr, const QString& vdatum)
{
    Proc p("[frmReagVerw] Sub verbraucht_reagenz(lfdnr As Long, vdatum As String)", {{"lfdnr", lfdnr}, {"vdatum", vdatum}});
    bool current = true;
    p(1, [&] {
        current = rlChangeCurrentLot(db, lfdnr, QStringLiteral("update produkt set vdatum = ?, verbraucht = -1, weverbr = ?, wverbr = ?"),
                                     {vdatum, userCode(), stamp()});
    });
    return current;
}

void switchActive(db::Database& db, long lfdnr, const QString& shownAktiv)
{
    Proc p("[frmReagVerw] Sub aktiv_umschalten(lfdnr As Long, aktiv As String)", {{"lfdnr", lfdnr}, {"aktiv", shownAktiv}});
    p(1, [&] {
        // The new value is derived from what the list showed, not from the row: "-1" gives 0,
        // while "0" or an empty cell gives -1. Two workstations showing the same state thus write
        // the same value instead of undoing each other.
        const int neu = vb::trim(shownAktiv).toInt() == 0 ? -1 : 0;
        Module2::DBExecute(QStringLiteral("update produkt set aktiv = ? where lfdnr = ?"), db, {neu, static_cast<qlonglong>(lfdnr)});
    });
}

void switchPrintFlag(db::Database& db, long lfdnr, const QString& shownFlag)
{
    Proc p("[frmReagVerw] Sub print4dayly_umschalten(lfdnr As Long, druck As String)",
           {{"lfdnr", lfdnr}, {"druck", shownFlag}});
    p(1, [&] {
        // Takes the JA or NEIN that reagentCells puts in its last cell; an empty cell counts as
        // not set and switches the flag on.
        const QString neu = vb::rtrim(shownFlag) == QLatin1String("JA") ? QStringLiteral("0") : QStringLiteral("-1");
        Module2::DBExecute(QStringLiteral("update produkt set print4dayly = ? where lfdnr = ?"), db,
                           {neu, static_cast<qlonglong>(lfdnr)});
    });
}

long extendLot(db::Database& db, long lfdnr, const QString& neuesAdatum)
{
    Proc p("[frmReagVerw] Function verlaengern_reagenz(lfdnr As Long, adatum As String) As Long",
           {{"lfdnr", lfdnr}, {"adatum", neuesAdatum}});
    long copy = 0;
    // The deactivation and the copy stand or fall together: a lot never loses its current row.
    p(1, [&] {
        db.transaction([&] {
            copy = 0;
            // The lock first, so the row read and the number drawn cannot cross another workstation's.
            hemora::db::lockTables(db, QStringLiteral("produkt"));
            const db::Recordset rs =
                db.query(QStringLiteral("select * from produkt where lfdnr = ? and aktiv = -1 and verbraucht = 0") + db.forUpdate(),
                         {static_cast<qlonglong>(lfdnr)});
            // Extended, deactivated or used up meanwhile: nothing is written and the result stays
            // 0.
            if (rs.isEOF()) return;
            const auto t = [&](const char* c) { return vb::trim(rs.text(QString::fromLatin1(c))); };
            const auto n = [&](const char* c) { return rs.isNull(QString::fromLatin1(c)) ? 0 : rs.field(QString::fromLatin1(c)).toInt(); };
            db.execute(QStringLiteral("update produkt set aktiv = 0 where lfdnr = ?"), {static_cast<qlonglong>(lfdnr)});
            const long next = Module5::produkt_neue_lfdnr(db);
            // Extending lot 41 from 2024.03.01 to 2024.06.01 leaves row 41 inactive and adds a row
            // under the new number with adatum 2024.06.01 and ALTESVDATUM 2024.03.01. The copy
            // counts as started today, but wannstart and werstart keep the old row's values.
            Row(QStringLiteral("produkt"))("INTprod", t("lfdnr") + todayYmd() + timeOfDay())("Hersteller", t("Hersteller"))(
                "produkt", t("produkt"))("chb", t("chb"))("hdatum", t("hdatum"))("adatum", neuesAdatum)("menge", t("menge"))(
                "pgruppe", t("pgruppe"))("WANNEIN", t("WANNEIN"))("WEREIN", n("WEREIN"))("LFDNR", static_cast<qlonglong>(next))(
                "abgel", 0)("Verbraucht", 0)("aktiv", -1)("startflag", QStringLiteral("-1"))("SDATUM", todayYmd())(
                "wannstart", t("wannstart"))("werstart", n("werstart"))("ALTESVDATUM", t("adatum"))("WAVERLAENGRT", stamp())(
                "WVERLAENGERT", userCode())
                .insert(db);
            copy = next;
        });
    });
    // copy is set before the unit commits, so a failed commit would otherwise return the number of
    // a row that was rolled back.
    if (p.outcome() != Proc::Completed) copy = 0;
    return copy;
}

// The comparison is strict: on 2024.05.10 a lot dated 2024.05.09 is marked and one dated
// 2024.05.10 is not. Rows already marked are skipped, so the result counts only the newly marked
// ones; NULL in abgel is treated as unmarked.
int markExpired(db::Database& db)
{
    Proc p("[frmReagVerw] Function abgelaufene_markieren() As Long");
    int marked = 0;
    p(1, [&] {
        marked = db.execute(QStringLiteral("update produkt set abgel = -1 where aktiv = -1 and verbraucht = 0 "
                                           "and (abgel is null or abgel <> -1) and adatum < ?"),
                            {todayYmd()});
    });
    return marked;
}

}  // namespace hemora::reagents
