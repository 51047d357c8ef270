/*
 * Feeds one query's result to several grids. The source and the grids are only noted at first; a
 * refresh runs the query once, matches each grid's columns to result fields by name, and replaces
 * the rows. Row signals go out last, after the grids have been refilled.
 */
#include "controls/DataGrid.h"

#include "core/Db.h"
#include "core/HemoraError.h"

namespace hemora {

void GridDataSource::setRecordSource(db::Database* db, const QString& sql, const QVariantList& params)
{
    db_ = db;
    sql_ = sql;
    params_ = params;
}

void GridDataSource::bind(DataGrid* grid)
{
    // Binding the same grid twice would fill it and signal its rows twice.
    if (!grid || grids_.contains(grid)) return;
    grids_.append(grid);
    // GridModel::flags offers no cell editor while this is set.
    grid->bound_ = true;
}

void GridDataSource::refresh()
{
    if (!db_) throw HemoraError(err::ObjectNotSet);
    const db::Recordset rs = db_->query(sql_, params_);
    // Grids destroyed since binding have become null here; the next loop dereferences each entry
    // unchecked.
    grids_.removeAll(nullptr);

    // Resolve every grid's fields before any grid changes, so a missing field leaves all as they were.
    std::vector<QList<int>> fieldsOf;
    for (DataGrid* g : std::as_const(grids_)) {
        if (g->columns_.isEmpty()) {
            QList<GridColumn> cols;
            for (const QString& f : rs.columns()) {
                GridColumn c;
                c.name = c.caption = f;
                cols.append(c);
            }
            g->setColumns(cols);
        }
        QList<int> fields;
        for (const GridColumn& c : std::as_const(g->columns_)) {
            // A column without a field name is looked up by its own name, as are those just made
            // from the result.
            const QString name = c.field.isEmpty() ? c.name : c.field;
            const int i = rs.indexOf(name);
            if (i < 0) throw HemoraError(err::ItemNotFound, err::text(err::ItemNotFound) + QStringLiteral(": ") + name);
            fields << i;
        }
        fieldsOf.push_back(fields);
    }

    // This copy keeps index k in step with fieldsOf even if grids_ changes meanwhile.
    const QList<QPointer<DataGrid>> grids = grids_;
    for (qsizetype k = 0; k < grids.size(); ++k) {
        DataGrid* g = grids[k];
        std::vector<DataGrid::Row> rows;
        rows.reserve(rs.rows().size());
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            for (int i : fieldsOf[static_cast<size_t>(k)]) cells << (r[i].isNull() ? QString() : r[i].toString());
            rows.push_back({0, std::move(cells)});
        }
        g->resetRows(std::move(rows));
    }
    for (const QPointer<DataGrid>& g : grids) {
        if (!g) continue;
        // A handler may remove or refill rows: walk the bookmarks taken once.
        QList<Bookmark> loaded;
        for (const DataGrid::Row& r : g->rows_) loaded << r.id;
        for (Bookmark b : loaded) {
            if (!g) break;
            emit g->rowLoaded(b);
        }
    }
}

}  // namespace hemora
