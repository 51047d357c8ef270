// The issue list rebuild: the prepared assignments that may be issued, written to blutaust with a
// few set-based statements whatever the list's length.
#include "data/Module5_Assignment.h"
#include "data/Module5_Frame.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

namespace Module5 {

using namespace frame;
using hemora::objParam;
using hemora::Proc;

namespace {

// A text of an assignment as the list keeps it: trimmed, a missing value empty.
QString trimmed(const char* column) { return QStringLiteral("TRIM(COALESCE(z.") + QLatin1String(column) + QStringLiteral(", ''))"); }

// Trimmed, and one blank where nothing is left.
QString orBlank(const char* column)
{
    return QStringLiteral("COALESCE(NULLIF(") + trimmed(column) + QStringLiteral(", ''), ' ')");
}

// The patient's group as the master holds it now, never the one the assignment copied: a group
// corrected since stands in the list the issue is chosen from. The master is read once a row.
QString storedGroupOrBlank()
{
    return QStringLiteral("COALESCE(NULLIF(TRIM(COALESCE((SELECT s.bgr FROM patstamm s WHERE s.pnr = ") + trimmed("pnr") +
           QStringLiteral(" AND s.aktiv = -1 LIMIT 1), '')), ''), ' ')");
}

// The assignments that make a list row: ready (BER, BEE), with a current admission row, and no
// crossmatch finding asking for a retest. The writer keeps one finding per unit and admission, so
// "the finding" and "any finding" are the same row.
QString listedAssignments()
{
    const QString pnr = trimmed("pnr"), auf = trimmed("aufnahme");
    return QStringLiteral(" FROM konszu z WHERE z.aktiv = -1 AND z.stat IN ('BER', 'BEE') "
                          "AND EXISTS (SELECT 1 FROM Patdat p WHERE p.pnr = ") + pnr + QStringLiteral(" AND p.Aufnahme = ") + auf +
           QStringLiteral(" AND p.aktiv = -1) AND NOT EXISTS (SELECT 1 FROM ktstbef t WHERE t.PNR = ") + pnr +
           QStringLiteral(" AND t.AUFNAHME = ") + auf + QStringLiteral(" AND t.BART = ") + trimmed("bart") + QStringLiteral(" AND t.KNR = ") +
           trimmed("knr") + QStringLiteral(" AND t.NACHTEST = -1)");
}

const QString kVisible = QStringLiteral("(v.Name IS NULL OR v.Name <> '***')");

}  // namespace

void write_to_blutaust(short& doppelt, Database& db1)
{
    Proc p("[Module5] Sub write_to_blutaust(db1 As Database)", {{"db1", objParam}});
    // The list is rebuilt as one unit of work: a rebuild that fails leaves the last list standing.
    p(1, [&] {
        bool repeats = false;
        db1.transaction([&] {
            repeats = false;
            exec(db1, QStringLiteral("DELETE FROM blutaust"));
            // Every listed assignment at once; the operation date is the admission's ("-" when it has none).
            exec(db1,
                 QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, Gdat, PatBgr, "
                                "opdatum, CompName, Abldatum) SELECT SUBSTR(TRIM(z.INTKZU), 1, 48), ") +
                     trimmed("pnr") + QStringLiteral(", ") + trimmed("aufnahme") + QStringLiteral(", ") + trimmed("knr") +
                     QStringLiteral(", ") + trimmed("bart") + QStringLiteral(", ") + orBlank("konsbgr") +
                     QStringLiteral(", TRIM(z.name), TRIM(z.vorname), ") + trimmed("geschlecht") + QStringLiteral(", ") + trimmed("gebdat") +
                     QStringLiteral(", ") + storedGroupOrBlank() +
                     QStringLiteral(", (SELECT TRIM(COALESCE(p.opdatum, '-')) FROM Patdat p WHERE p.pnr = ") + trimmed("pnr") +
                     QStringLiteral(" AND p.Aufnahme = ") + trimmed("aufnahme") +
                     QStringLiteral(" AND p.aktiv = -1 LIMIT 1), CAST(? AS VARCHAR(50)), ") + orBlank("abldat") + listedAssignments() +
                     // In the assignments' order, as they were listed one by one.
                     QStringLiteral(" ORDER BY z.pnr, z.aufnahme"),
                 {fit(QStringLiteral("blutaust"), QStringLiteral("CompName"), hemora::vb::trim(hemora::gWorkstation))});
            // An assignment for an external house shows the house instead of the date.
            if (hemora::settings::integer("EXTERNES_HAUS") == 1 && hemora::settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1) {
                const hemora::db::Recordset bee = db1.query(QStringLiteral("SELECT SUBSTR(TRIM(z.INTKZU), 1, 48), ") + trimmed("pnr") +
                                                            QStringLiteral(", ") + trimmed("aufnahme") + listedAssignments() +
                                                            QStringLiteral(" AND z.stat = 'BEE'"));
                for (const QVariantList& r : bee.rows()) {
                    const QString pnr = r.at(1).toString(), auf = r.at(2).toString();
                    const QString ext = hemora::vb::trim(services().get_station_extern(services().get_station(pnr, auf, db1), db1));
                    if (!ext.isEmpty())
                        exec(db1, QStringLiteral("UPDATE blutaust SET opdatum = ? WHERE Intb1old = ? AND Pnr = ? AND Aufnahme = ?"),
                             {fit(QStringLiteral("blutaust"), QStringLiteral("opdatum"), ext), r.at(0), pnr, auf});
                }
            }
            // An assignment without row key, name or first name cannot be listed: the rebuild
            // fails. Two assignments sharing the first 48 characters of their key are listed once
            // when they are the same one, else neither.
            const QStringList columns{"Intb1old", "Name", "Vorname", "KNR", "Bart", "Pnr", "Aufnahme", "Bgr", "Geschlecht",
                                      "Gdat", "PatBgr", "opdatum", "CompName", "Abldatum"};
            const hemora::db::Recordset odd = db1.query(
                QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM blutaust WHERE Intb1old IS NULL OR Name IS NULL OR Vorname IS NULL OR Intb1old IN "
                               "(SELECT Intb1old FROM blutaust GROUP BY Intb1old HAVING COUNT(*) > 1) ORDER BY Intb1old"));
            for (const QVariantList& r : odd.rows())
                for (const auto& [at, column] : {std::pair{0, "INTKZU"}, {1, "name"}, {2, "vorname"}})
                    if (r.at(at).isNull())
                        throw hemora::HemoraError(hemora::err::InvalidUseOfNull, hemora::err::text(hemora::err::InvalidUseOfNull) +
                                                                                     QStringLiteral(": konszu.") + QLatin1String(column));
            for (size_t i = 0; i < odd.rows().size();) {
                const QVariantList& first = odd.rows()[i];
                bool same = first.at(1).toString() != QLatin1String("***");
                size_t j = i + 1;
                for (; j < odd.rows().size() && odd.rows()[j].at(0) == first.at(0); ++j)
                    for (int c = 3; c < 7; ++c) same = same && odd.rows()[j].at(c) == first.at(c);
                exec(db1, QStringLiteral("DELETE FROM blutaust WHERE Intb1old = ?"), {first.at(0)});
                if (same) {
                    Row row(QStringLiteral("blutaust"));
                    for (int c = 0; c < columns.size(); ++c) row(qPrintable(columns.at(c)), first.at(c));
                    row.insert(db1);
                }
                i = j;
            }

            // A unit listed more than once for one admission shows once: the row of the first key.
            repeats = db1.execute(QStringLiteral("UPDATE blutaust SET Name = '***' WHERE EXISTS (SELECT 1 FROM blutaust v WHERE "
                                                 "v.KNR = blutaust.KNR AND v.Bart = blutaust.Bart AND v.Pnr = blutaust.Pnr "
                                                 "AND v.Aufnahme = blutaust.Aufnahme AND v.Intb1old < blutaust.Intb1old)")) > 0;

            // A listed unit no longer in stock leaves the list, and its assignments go. The gone
            // units are read once and taken out by their keys: a statement joining the assignments
            // with the list probes the list once per assignment, and the list, refilled at every
            // rebuild, holds many dead rows on a busy server.
            const bool several = hemora::settings::integer("MEHRFACHKREUZEN") == 1;
            const hemora::db::Recordset gone = db1.query(
                QStringLiteral("SELECT DISTINCT v.KNR, v.Bart, v.Pnr, v.Aufnahme FROM blutaust v WHERE ") + kVisible +
                QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM blutban1 s WHERE s.KNR = v.KNR AND s.bart = v.Bart AND s.AKTIV = -1)"));
            // Each delete judges the stock row again at its own moment: a unit received anew since
            // the read keeps its assignments and row.
            const QString stillGone = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM blutban1 s WHERE s.KNR = ? AND s.bart = ? AND s.AKTIV = -1)");
            // Without several crossmatches a unit's assignments and rows go whatever the admission.
            QList<QVariantList> units;
            for (const QVariantList& r : gone.rows()) {
                const QVariantList unit{r.at(0), r.at(1)};
                if (!units.contains(unit)) units << unit;
                if (several)
                    exec(db1, QStringLiteral("DELETE FROM konszu WHERE knr = ? AND bart = ? AND RTRIM(pnr) = RTRIM(?) "
                                             "AND RTRIM(aufnahme) = RTRIM(?)") + stillGone,
                         {r.at(0), r.at(1), r.at(2), r.at(3), r.at(0), r.at(1)});
            }
            for (const QVariantList& u : units) {
                const QVariantList twice = u + u;
                if (!several) exec(db1, QStringLiteral("DELETE FROM konszu WHERE knr = ? AND bart = ?") + stillGone, twice);
                exec(db1, QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ?") + stillGone, twice);
            }
        });
        if (repeats) doppelt = 1;
    });
}

}  // namespace Module5
