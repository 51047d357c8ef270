// Grids bound to a read-only statement: every bound grid refilled in the statement's order,
// NULL as "", a missing field refused before any grid changes, rowLoaded once per row.
#include "controls/UserActions.h"
#include "core/HemoraError.h"
#include "support/DbFixture.h"

#include <QVBoxLayout>

using namespace hemora;

namespace {

// Adds its own table to the test database and fills it afresh for each test.
struct GridSource : test::DbTest {
    void addTables(schema::Catalog& c) override
    {
        schema::Table t;
        t.name = QStringLiteral("konsliste");
        t.columns = {schema::col("lfd", schema::Type::Long), schema::text("knr", 20), schema::text("bart", 10), schema::text("bemerkung", 60)};
        c.add(t);
    }
    void SetUp() override
    {
        // The base must have set up first, because the insert below already uses db().
        test::DbTest::SetUp();
        // Inserted as 2, 1, 3, so a fill that ignored "order by" would show. The remarks hold both
        // a NULL and an empty string, and both are expected as "".
        db().execute(QStringLiteral("insert into konsliste (lfd, knr, bart, bemerkung) values (2, 'K2', 'TK', NULL), (1, 'K1', 'EK', 'bestrahlt'), (3, 'K3', 'EK', '')"));
    }
};

// Without a field the column takes the statement's field of its own name, whatever the case:
// "Bemerkung" shows bemerkung. "Konserve" matches no field and so names knr.
GridColumn column(const char* name, const char* field = "")
{
    GridColumn c;
    c.name = c.caption = QString::fromLatin1(name);
    c.field = QString::fromLatin1(field);
    c.editable = true;  // a bound grid stays read-only all the same
    return c;
}

// One string per row with the cells joined by "|", so an empty last cell shows as a trailing bar:
// "K2|TK|".
QStringList cellsOf(const DataGrid& g)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) out << g.row(r).cells.join(QLatin1Char('|'));
    return out;
}

}  // namespace

TEST_P(GridSource, RefreshFillsEveryBoundGridInOrder)
{
    QWidget w;
    auto* g1 = new DataGrid(QStringLiteral("SSDBGrid1"), &w);
    g1->setColumns({column("Konserve", "knr"), column("bart"), column("Bemerkung")});
    auto* g2 = new DataGrid(QStringLiteral("SSDBGrid2"), &w);  // no columns: the statement's fields
    auto* lay = new QVBoxLayout(&w);
    lay->addWidget(g1);
    lay->addWidget(g2);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    GridDataSource source;
    // The 1 is bound to the "?", and lfd >= 1 keeps all three rows.
    source.setRecordSource(&db(), QStringLiteral("select knr, bart, bemerkung from konsliste where lfd >= ? order by lfd"), {1});
    source.bind(g1);
    source.bind(g2);
    QList<Bookmark> loaded;
    // Runs in the middle of the fill. The row's cells must be readable by then, and the mark and
    // current row set here must outlast the rest of the refresh.
    QObject::connect(g1, &DataGrid::rowLoaded, g1, [&](Bookmark b) {
        loaded << b;
        // A handler that marks a row and reads it.
        if (g1->cell(b, QStringLiteral("bart")) == QLatin1String("TK")) {
            g1->addToSelection(b);
            g1->setCurrentRow(g1->rowOf(b));
        }
    });
    source.refresh();
    EXPECT_EQ(cellsOf(*g1), (QStringList{"K1|EK|bestrahlt", "K2|TK|", "K3|EK|"}));
    EXPECT_EQ(cellsOf(*g2), cellsOf(*g1));
    // The columns made from the statement's fields are found whatever the case of the name.
    EXPECT_EQ(g2->cell(1, QStringLiteral("KNR")), "K2");
    EXPECT_EQ(loaded, (QList<Bookmark>{g1->bookmark(0), g1->bookmark(1), g1->bookmark(2)}));
    EXPECT_EQ(g1->selectedBookmarks(), QList<Bookmark>{g1->bookmark(1)});
    EXPECT_EQ(g1->text(QStringLiteral("Konserve")), "K2");
    // The handler touched only the first grid. The second, filled from the same rows, keeps no
    // mark and no current row.
    EXPECT_EQ(g2->selectedCount(), 0);
    EXPECT_EQ(g2->currentRow(), -1);

    // Read-only: a click opens no editor.
    EXPECT_FALSE(test::userEditCell(*g1, 0, QStringLiteral("bart"), QStringLiteral("XX")));
    EXPECT_EQ(g1->cell(0, QStringLiteral("bart")), "EK");

    // A refresh replaces rows, marks, pointer and bookmarks.
    const Bookmark old = g2->bookmark(0);
    db().execute(QStringLiteral("delete from konsliste where lfd = 2"));
    source.refresh();
    EXPECT_EQ(cellsOf(*g1), (QStringList{"K1|EK|bestrahlt", "K3|EK|"}));
    EXPECT_EQ(g1->selectedCount(), 0);
    EXPECT_EQ(g1->currentRow(), -1);
    // K1 is row 0 before and after the refresh, yet its old bookmark must raise an error and not
    // find the new row.
    try {
        g2->row(old);
        ADD_FAILURE() << "a bookmark of the earlier fill";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), 3021);
    }
}

TEST_P(GridSource, MissingFieldChangesNoGrid)
{
    DataGrid g1(QStringLiteral("SSDBGrid1"));
    // This grid could be filled, as the statement delivers knr. It is also bound first, so a
    // refresh that checked and filled grid by grid would have replaced its row before failing on
    // "stat".
    g1.setColumns({column("knr")});
    DataGrid g2(QStringLiteral("SSDBGrid2"));
    g2.setColumns({column("knr"), column("Station", "stat")});
    // The row that must still be there after the failed refresh.
    g1.addItem(QStringLiteral("alt"));
    GridDataSource source;
    source.setRecordSource(&db(), QStringLiteral("select knr from konsliste order by lfd"));
    source.bind(&g1);
    source.bind(&g2);
    try {
        source.refresh();
        ADD_FAILURE() << "no error for a missing field";
    } catch (const HemoraError& e) {
        EXPECT_EQ(e.number(), 3265);
    }
    EXPECT_EQ(cellsOf(g1), QStringList{"alt"});
    EXPECT_EQ(g2.rowCount(), 0);
}

HEMORA_DB_TEST_SUITE(GridSource);
