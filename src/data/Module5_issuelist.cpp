// The issue list rebuild: the prepared assignments that may be issued, written to blutaust with a
// few set-based statements whatever the list's length.
#include "data/Module5_Assignment.h"
#include "data/Module5_Frame.h"
#include "data/Module9.h"
#include "core/Settings.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"

#include <optional>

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

// The list's columns in the order the rows are read and written.
const QStringList& listColumns()
{
    static const QStringList columns{"Intb1old", "Pnr", "Aufnahme", "KNR", "Bart", "Bgr", "Name", "Vorname", "Geschlecht",
                                     "Gdat", "PatBgr", "opdatum", "CompName", "Abldatum"};
    return columns;
}
enum ListColumn { LIntb1old, LPnr, LAufnahme, LKnr, LBart, LName = 6, LVorname = 7, LOpdatum = 11, LCompName = 12 };

// A row as the list compares it: every column but the workstation that wrote it, a missing value
// apart from an empty one.
QString listKey(const QVariantList& row)
{
    QStringList cells;
    for (int c = 0; c < row.size(); ++c)
        if (c != LCompName) cells << (row.at(c).isNull() ? QStringLiteral("\x01") : row.at(c).toString());
    return cells.join(QChar(0x1f));
}

// The unit and admission a row lists.
QString unitOfRow(const QVariantList& row)
{
    return QStringList{row.at(LKnr).toString(), row.at(LBart).toString(), row.at(LPnr).toString(), row.at(LAufnahme).toString()}
        .join(QChar(0x1f));
}

namespace {

// What a rebuild would change in the list as it stands now: the rows to go, the rows to come.
struct ListChange {
    std::vector<QVariantList> gone, come;
    // A row standing once whose one new form comes in its place: the same key, unit and admission.
    std::vector<std::pair<QVariantList, QVariantList>> changed;
    bool repeats = false;
    bool empty() const { return gone.empty() && come.empty() && changed.empty(); }
};

// The row key with the unit and admission: what a row that changed keeps.
QString identityOfRow(const QVariantList& row) { return row.at(LIntb1old).toString() + QChar(0x1f) + unitOfRow(row); }

// The patients a plan is limited to: their numbers as the list stores them and as the assignments
// hold them trimmed; none for the whole list.
struct Patients {
    QStringList stored;  // the list's Pnr values
    bool unnamed = false;  // list rows without a patient number
};

// " IN (?, ...)" over `values`, bound into `params`.
QString inList(const QStringList& values, hemora::db::Params& params)
{
    for (const QString& v : values) params << v;
    return QStringLiteral(" IN (") + QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
}

ListChange planList(Database& db1, const std::optional<Patients>& only = std::nullopt)
{
    ListChange change;
    const QString workstation = fit(QStringLiteral("blutaust"), QStringLiteral("CompName"), hemora::vb::trim(hemora::gWorkstation)).toString();
    // Every listed assignment at once, in the order of its row key (the order the repeats below
    // are judged in); the operation date is the admission's ("-" when it has none).
    hemora::db::Params listedParams{workstation};
    const hemora::db::Recordset listed = db1.query(
        QStringLiteral("SELECT SUBSTR(TRIM(z.INTKZU), 1, 48), ") + trimmed("pnr") + QStringLiteral(", ") + trimmed("aufnahme") +
            QStringLiteral(", ") + trimmed("knr") + QStringLiteral(", ") + trimmed("bart") + QStringLiteral(", ") + orBlank("konsbgr") +
            QStringLiteral(", TRIM(z.name), TRIM(z.vorname), ") + trimmed("geschlecht") + QStringLiteral(", ") + trimmed("gebdat") +
            QStringLiteral(", ") + storedGroupOrBlank() +
            QStringLiteral(", (SELECT TRIM(COALESCE(p.opdatum, '-')) FROM Patdat p WHERE p.pnr = ") + trimmed("pnr") +
            QStringLiteral(" AND p.Aufnahme = ") + trimmed("aufnahme") +
            QStringLiteral(" AND p.aktiv = -1 LIMIT 1), CAST(? AS VARCHAR(50)), ") + orBlank("abldat") + QStringLiteral(", z.stat") +
            listedAssignments() +
            (!only                   ? QString()
             : only->stored.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                      : QStringLiteral(" AND ") + trimmed("pnr") + inList(only->stored, listedParams)) +
            QStringLiteral(" ORDER BY 1, z.pnr, z.aufnahme"),
        listedParams);
    std::vector<QVariantList> rows;
    rows.reserve(listed.rows().size());
    const bool houses = hemora::settings::integer("EXTERNES_HAUS") == 1 && hemora::settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1;
    for (const QVariantList& r : listed.rows()) {
        QVariantList row = r.mid(0, listColumns().size());
        // An assignment without row key, name or first name cannot be listed: the rebuild fails.
        for (const auto& [at, column] : {std::pair{int(LIntb1old), "INTKZU"}, {int(LName), "name"}, {int(LVorname), "vorname"}})
            if (row.at(at).isNull())
                throw hemora::HemoraError(hemora::err::InvalidUseOfNull,
                                          hemora::err::text(hemora::err::InvalidUseOfNull) + QStringLiteral(": konszu.") + QLatin1String(column));
        // An assignment for an external house shows the house instead of the date.
        if (houses && hemora::vb::trim(r.at(listColumns().size()).toString()) == QLatin1String("BEE")) {
            const QString pnr = row.at(LPnr).toString(), auf = row.at(LAufnahme).toString();
            const QString ext = hemora::vb::trim(services().get_station_extern(services().get_station(pnr, auf, db1), db1));
            if (!ext.isEmpty()) row[LOpdatum] = fit(QStringLiteral("blutaust"), QStringLiteral("opdatum"), ext);
        }
        rows.push_back(std::move(row));
    }
    // Two assignments sharing the first 48 characters of their key are listed once when they are
    // the same one, else neither.
    std::vector<QVariantList> kept;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i + 1;
        bool same = rows[i].at(LName).toString() != QLatin1String("***");
        for (; j < rows.size() && rows[j].at(LIntb1old).toString() == rows[i].at(LIntb1old).toString(); ++j)
            for (const int c : {int(LKnr), int(LBart), int(LPnr), int(LAufnahme)}) same = same && rows[j].at(c) == rows[i].at(c);
        if (j == i + 1 || same) kept.push_back(rows[i]);
        i = j;
    }
    // A unit listed more than once for one admission shows once: the row of the first key.
    QSet<QString> shown;
    for (QVariantList& row : kept)
        if (shown.contains(unitOfRow(row))) {
            row[LName] = QStringLiteral("***");
            change.repeats = true;
        } else {
            shown.insert(unitOfRow(row));
        }

    // The rows as they stand; a row whose columns changed goes, and its new form comes. The row
    // keys are one a row now, so a key standing more often than wanted goes whole.
    QHash<QString, int> wanted, standing;
    QHash<QString, QVariantList> standingRow;
    for (const QVariantList& row : kept) ++wanted[listKey(row)];
    hemora::db::Params currentParams;
    QString currentWhere;
    if (only) {
        QStringList any;
        if (!only->stored.isEmpty()) any << QStringLiteral("Pnr") + inList(only->stored, currentParams);
        if (only->unnamed) any << QStringLiteral("Pnr IS NULL");
        currentWhere = QStringLiteral(" WHERE ") + (any.isEmpty() ? QStringLiteral("1 = 0") : any.join(QStringLiteral(" OR ")));
    }
    const hemora::db::Recordset current = db1.query(
        QStringLiteral("SELECT ") + listColumns().join(QStringLiteral(", ")) + QStringLiteral(" FROM blutaust") + currentWhere, currentParams);
    for (const QVariantList& row : current.rows()) {
        const QString key = listKey(row);
        if (++standing[key] == 1) standingRow.insert(key, row);
    }
    // A row that stood once and is wanted once in a new form (a corrected group, a new name) is
    // written in place: on the server an update of columns no index holds leaves no dead row for
    // the vacuum, where a delete and an insert leave one each time.
    QHash<QString, QVariantList> goneOnce;
    for (auto it = standingRow.cbegin(); it != standingRow.cend(); ++it) {
        if (standing.value(it.key()) == wanted.value(it.key())) continue;
        if (standing.value(it.key()) == 1 && wanted.value(it.key()) == 0 && !goneOnce.contains(identityOfRow(it.value())))
            goneOnce.insert(identityOfRow(it.value()), it.value());
        else
            change.gone.push_back(it.value());
    }
    for (const QVariantList& row : kept) {
        const QString key = listKey(row);
        if (standing.value(key) == wanted.value(key)) continue;
        const auto was = goneOnce.find(identityOfRow(row));
        if (standing.value(key) == 0 && wanted.value(key) == 1 && was != goneOnce.end()) {
            change.changed.emplace_back(was.value(), row);
            goneOnce.erase(was);
        } else {
            change.come.push_back(row);
        }
    }
    for (const QVariantList& row : goneOnce) change.gone.push_back(row);
    return change;
}

// The patients whose rows `change` writes, with every patient whose assignments or rows share a
// row key with theirs: assignments alike in their first 48 characters are judged together.
Patients patientsChanged(const ListChange& change, Database& db1)
{
    QSet<QString> stored;
    bool unnamed = false;
    const auto add = [&](const QVariantList& row) {
        if (row.at(LPnr).isNull()) unnamed = true;
        else stored.insert(row.at(LPnr).toString());
    };
    for (const QVariantList& row : change.gone) add(row);
    for (const QVariantList& row : change.come) add(row);
    for (const auto& [was, now] : change.changed) {
        add(was);
        add(now);
    }
    for (QSet<QString> asked; asked != stored;) {
        asked = stored;
        hemora::db::Params params;
        const QString keys = QStringLiteral("SELECT SUBSTR(TRIM(z.INTKZU), 1, 48) FROM konszu z WHERE z.aktiv = -1 AND ") + trimmed("pnr") +
                             inList(QStringList(asked.cbegin(), asked.cend()), params);
        params += params;
        const hemora::db::Recordset sharing =
            db1.query(QStringLiteral("SELECT TRIM(COALESCE(y.pnr, '')) FROM konszu y WHERE y.aktiv = -1 AND SUBSTR(TRIM(y.INTKZU), 1, 48) IN (") +
                          keys + QStringLiteral(") UNION SELECT v.Pnr FROM blutaust v WHERE v.Intb1old IN (") + keys + QLatin1Char(')'),
                      params);
        for (const QVariantList& r : sharing.rows()) {
            if (r.at(0).isNull()) unnamed = true;
            else stored.insert(r.at(0).toString());
        }
    }
    return {QStringList(stored.cbegin(), stored.cend()), unnamed};
}

// The listed units no longer in stock, read once: a statement joining the assignments with the
// list probes the list once per assignment.
std::vector<QVariantList> listedGoneFromStock(Database& db1)
{
    const hemora::db::Recordset left = db1.query(
        QStringLiteral("SELECT DISTINCT v.KNR, v.Bart, v.Pnr, v.Aufnahme FROM blutaust v WHERE ") + kVisible +
        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM blutban1 s WHERE s.KNR = v.KNR AND s.bart = v.Bart AND s.AKTIV = -1)"));
    return left.rows();
}

// The condition naming every row equal to `row` in all columns but the workstation's.
QString rowsLike(const QVariantList& row, hemora::db::Params& values)
{
    QStringList where;
    for (int c = 0; c < listColumns().size(); ++c) {
        if (c == LCompName) continue;
        if (row.at(c).isNull()) {
            where << listColumns().at(c) + QStringLiteral(" IS NULL");
        } else {
            where << listColumns().at(c) + QStringLiteral(" = ?");
            values << row.at(c);
        }
    }
    return where.join(QStringLiteral(" AND "));
}

// Rows to a statement: one round trip writes many rows (a corrected group rewrites every row of
// the patient), the statement's values kept well within what either engine binds.
constexpr size_t kRowsAStatement = 40;

// Runs `head` + " WHERE " + the rows' conditions or'ed, `values` bound before them, a chunk at a time.
void execForRows(Database& db1, const QString& head, const hemora::db::Params& values, const std::vector<QVariantList>& rows)
{
    for (size_t at = 0; at < rows.size(); at += kRowsAStatement) {
        hemora::db::Params all = values;
        QStringList any;
        for (size_t i = at; i < rows.size() && i < at + kRowsAStatement; ++i) any << QLatin1Char('(') + rowsLike(rows[i], all) + QLatin1Char(')');
        exec(db1, head + QStringLiteral(" WHERE ") + any.join(QStringLiteral(" OR ")), all);
    }
}

// One cell as the list compares it (listKey's form).
QString cellKey(const QVariant& v) { return v.isNull() ? QStringLiteral("\x01") : v.toString(); }

void writeList(const ListChange& change, Database& db1)
{
    execForRows(db1, QStringLiteral("DELETE FROM blutaust"), {}, change.gone);
    // A changed row gets the columns that changed and the workstation that wrote it; rows changed
    // alike (her corrected group on each of her units) go in one statement.
    struct Alike {
        QStringList set;
        hemora::db::Params values;
        std::vector<QVariantList> rows;
    };
    std::vector<Alike> alike;
    QHash<QString, size_t> alikeAt;
    for (const auto& [was, now] : change.changed) {
        // The new form's values as an insert of it would store them.
        Row form(QStringLiteral("blutaust"));
        for (int c = 0; c < listColumns().size(); ++c) form(qPrintable(listColumns().at(c)), now.at(c));
        const hemora::db::Params formed = form.values();
        QStringList set, key;
        hemora::db::Params values;
        for (int c = 0; c < listColumns().size(); ++c) {
            if (c != LCompName && cellKey(was.at(c)) == cellKey(now.at(c))) continue;
            set << listColumns().at(c) + QStringLiteral(" = ?");
            values << formed.at(c);
            key << listColumns().at(c) + QChar(0x1e) + cellKey(formed.at(c));
        }
        auto it = alikeAt.find(key.join(QChar(0x1f)));
        if (it == alikeAt.end()) {
            it = alikeAt.insert(key.join(QChar(0x1f)), alike.size());
            alike.push_back({set, values, {}});
        }
        alike[it.value()].rows.push_back(was);
    }
    for (const Alike& a : alike)
        execForRows(db1, QStringLiteral("UPDATE blutaust SET ") + a.set.join(QStringLiteral(", ")), a.values, a.rows);
    for (const QVariantList& row : change.come) {
        Row insert(QStringLiteral("blutaust"));
        for (int c = 0; c < listColumns().size(); ++c) insert(qPrintable(listColumns().at(c)), row.at(c));
        insert.insert(db1);
    }
}

// A listed unit no longer in stock leaves the list, and its assignments go, taken out by their keys.
void takeOutGoneUnits(const std::vector<QVariantList>& goneUnits, Database& db1)
{
    const bool several = hemora::settings::integer("MEHRFACHKREUZEN") == 1;
    // Each delete judges the stock row again at its own moment: a unit received anew since the read
    // keeps its assignments and row.
    const QString stillGone = QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM blutban1 s WHERE s.KNR = ? AND s.bart = ? AND s.AKTIV = -1)");
    // Without several crossmatches a unit's assignments and rows go whatever the admission.
    QList<QVariantList> units;
    for (const QVariantList& r : goneUnits) {
        const QVariantList unit{r.at(0), r.at(1)};
        if (!units.contains(unit)) units << unit;
        if (several)
            exec(db1, QStringLiteral("DELETE FROM konszu WHERE knr = ? AND bart = ? AND RTRIM(pnr) = RTRIM(?) AND RTRIM(aufnahme) = RTRIM(?)") +
                          stillGone,
                 {r.at(0), r.at(1), r.at(2), r.at(3), r.at(0), r.at(1)});
    }
    for (const QVariantList& u : units) {
        const QVariantList twice = u + u;
        if (!several) exec(db1, QStringLiteral("DELETE FROM konszu WHERE knr = ? AND bart = ?") + stillGone, twice);
        exec(db1, QStringLiteral("DELETE FROM blutaust WHERE KNR = ? AND Bart = ?") + stillGone, twice);
    }
}

}  // namespace

void write_to_blutaust(short& doppelt, Database& db1)
{
    Proc p("[Module5] Sub write_to_blutaust(db1 As Database)", {{"db1", objParam}});
    // The list is rebuilt as one unit of work: a rebuild that fails leaves the last list standing.
    // Only rows whose standing changed are written, and the list's table is locked only when there
    // is one: the list is rebuilt at every opening of the issue screen, and a lock taken each time
    // keeps every other workstation's booking and rebuild waiting for a list that stays as it is.
    p(1, [&] {
        bool repeats = false;
        db1.transaction([&] {
            ListChange change = planList(db1);
            repeats = change.repeats;
            // The list stands as wanted: its gone units are the ones this rebuild would take out.
            if (!change.empty() || !listedGoneFromStock(db1).empty()) {
                // On the server decided again under the lock: what another workstation booked or
                // rebuilt since the first read is seen, so a unit it issued or released never comes
                // back. Only the patients whose rows the first read would change are read again:
                // every other workstation's booking and rebuild waits for this lock, and the list
                // grows with every unit left ready. A row of another patient changed since the first
                // read is this rebuild's as if that change came after it: the next one writes it.
                // SQLite's unit of work has held the file's write lock since it began.
                if (db1.engine() == hemora::schema::Engine::PostgreSQL) {
                    hemora::db::lockTables(db1, QStringLiteral("blutaust"));
                    change = planList(db1, patientsChanged(change, db1));
                    repeats = repeats || change.repeats;
                }
                writeList(change, db1);
                takeOutGoneUnits(listedGoneFromStock(db1), db1);
            }
        });
        if (repeats) doppelt = 1;
    });
}

void rebuild_issue_list(Database& db1)
{
    // The prepared units' rows first, then the list's table (locked by the list's writer when it has
    // a row to write): a booking locks its unit's row before it writes the list, and the other order
    // deadlocks with it.
    Module9::update_konszu(db1);
    short doppelt = 0;
    write_to_blutaust(doppelt, db1);
    if (doppelt == 1) {
        doppelt = 0;
        write_to_blutaust(doppelt, db1);
    }
}

}  // namespace Module5
