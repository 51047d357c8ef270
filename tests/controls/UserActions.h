// What a person does to our controls (the blood-group entry controls, the data grid, the list
// view), for screen tests: every helper goes through real mouse and key events, so the controls
// raise their events as they would for the user.
#pragma once
#include "controls/DataGrid.h"
#include "controls/ListView.h"
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QTableView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace hemora::test {

// Opens the drop-down with a click and takes the row showing `text` with the arrow keys and Return
// (the offscreen platform delivers no mouse release to a popup row). False when there is no such row.
inline bool userPick(vlxChoice& c, const QString& text)
{
    QComboBox* box = c.comboBox();
    const int row = box->findText(text, Qt::MatchExactly);
    if (row < 0) return false;
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    if (!view->isVisible()) return false;
    while (view->currentIndex().row() < row) QTest::keyClick(view, Qt::Key_Down);
    while (view->currentIndex().row() > row) QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    return !view->isVisible();
}

// Types into a selector as a person would ("AB", "Cc", "D.").
inline void userType(vlxChoice& c, const QString& keys) { QTest::keyClicks(c.comboBox(), keys); }

// Clicks "pos", "neg" or "n.t." for vlxPosNegNT::Positive, Negative or NotTested.
inline bool userChoose(vlxPosNegNT& c, const QString& text)
{
    const char* suffix = text == vlxPosNegNT::Positive ? "_pos" : text == vlxPosNegNT::Negative ? "_neg" : "_nt";
    auto* b = c.findChild<QToolButton*>(c.objectName() + QLatin1String(suffix));
    if (!b) return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

inline QLineEdit* cellEditor(QWidget& control, int cell)
{
    return control.findChild<QLineEdit*>(control.objectName() + QStringLiteral("_cell_") + QString::number(cell));
}

// One click into a reaction cell: one step of the reaction cycle.
inline bool userClickCell(QWidget& control, int cell)
{
    QLineEdit* e = cellEditor(control, cell);
    if (!e) return false;
    QTest::mouseClick(e, Qt::LeftButton);
    return true;
}

// Types a reading into a reaction cell and presses Return.
inline bool userTypeCell(QWidget& control, int cell, const QString& reading)
{
    QLineEdit* e = cellEditor(control, cell);
    if (!e) return false;
    e->setFocus();
    e->selectAll();
    if (reading.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    else QTest::keyClicks(e, reading);
    QTest::keyClick(e, Qt::Key_Return);
    return true;
}

// ---- data grid ----------------------------------------------------------------------------

// The centre of a cell in the grid's viewport; column -1: the first shown column.
inline QPoint cellPoint(DataGrid& g, int row, int column = -1)
{
    QTableView* v = g.tableView();
    if (column < 0)
        for (column = 0; column < g.columnCount() && v->isColumnHidden(column); ++column) {}
    v->scrollTo(v->model()->index(row, column));
    return v->visualRect(v->model()->index(row, column)).center();
}

// Clicks a row (Ctrl and Shift as given) in its first shown column, or in the column of `key`.
inline void userClickRow(DataGrid& g, int row, Qt::KeyboardModifiers mods = {}, const QString& key = {})
{
    QTest::mouseClick(g.tableView()->viewport(), Qt::LeftButton, mods, cellPoint(g, row, key.isEmpty() ? -1 : g.column(key)));
}

// A person's double click: press, release, double click, release.
inline void userDoubleClick(QWidget* w, QPoint p)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

inline void userDoubleClickRow(DataGrid& g, int row) { userDoubleClick(g.tableView()->viewport(), cellPoint(g, row)); }

inline void userClickHeader(DataGrid& g, int column)
{
    QHeaderView* h = g.tableView()->horizontalHeader();
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

inline void userClickGroupHeader(DataGrid& g, int group)
{
    QTest::mouseClick(g.groupBand(), Qt::LeftButton, {}, g.groupRect(group).center());
}

// Clicks the data area below the last row (the grid must be tall enough to show some).
inline bool userClickEmpty(DataGrid& g)
{
    QTableView* v = g.tableView();
    const int y = g.rowCount() == 0 ? 5 : v->visualRect(v->model()->index(g.rowCount() - 1, 0)).bottom() + 5;
    if (y >= v->viewport()->height()) return false;
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, QPoint(5, y));
    return true;
}

// The widget that takes the keys: an open cell editor, else the grid's view.
inline QWidget* keyTarget(DataGrid& g)
{
    QWidget* f = QApplication::focusWidget();
    for (QWidget* w = f; w; w = w->parentWidget())
        if (w == &g && f != g.tableView()->viewport()) return f;
    return g.tableView();
}

inline void userKey(DataGrid& g, Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(keyTarget(g), key, mods); }
inline void userKey(DataGrid& g, char ch, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(keyTarget(g), ch, mods); }

// The open cell editor (closed ones may linger until deleted).
template <class T>
T* openEditor(DataGrid& g, const char* suffix)
{
    for (T* e : g.findChildren<T*>(g.objectName() + QLatin1String(suffix)))
        if (e->isVisible()) return e;
    return nullptr;
}

// Clicks a cell of an editable column and types `text` over its value; the cell stays open until
// the user leaves it (a key, a click elsewhere). False when no editor opened.
inline bool userEditCell(DataGrid& g, int row, const QString& key, const QString& text)
{
    userClickRow(g, row, {}, key);
    auto* e = openEditor<QLineEdit>(g, "_editor");
    if (!e) return false;
    e->setFocus();
    e->selectAll();
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    else QTest::keyClicks(e, text);
    return true;
}

// Clicks a check-box cell.
inline void userTick(DataGrid& g, int row, const QString& key) { userClickRow(g, row, {}, key); }

// Opens the drop-down of a cell and takes the entry `text` with the arrow keys and Return.
inline bool userPick(DataGrid& g, int row, const QString& key, const QString& text)
{
    userClickRow(g, row, {}, key);
    auto* box = openEditor<QComboBox>(g, "_dropdown");
    if (!box) return false;
    const int entry = box->findText(text, Qt::MatchExactly);
    if (entry < 0) return false;
    QTest::mouseClick(box, Qt::LeftButton);
    QAbstractItemView* view = box->view();
    if (!view->isVisible()) return false;
    while (view->currentIndex().row() < entry) QTest::keyClick(view, Qt::Key_Down);
    while (view->currentIndex().row() > entry) QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    return !view->isVisible();
}

// ---- list view ----------------------------------------------------------------------------

inline QPoint itemPoint(ListView& l, int row, int column)
{
    auto* v = qobject_cast<QTreeView*>(l.view());
    const QModelIndex idx = v->model()->index(row, column);
    v->scrollTo(idx);
    return v->visualRect(idx).center();
}

inline void userClickItem(ListView& l, int row, int column = 0)
{
    QTest::mouseClick(l.view()->viewport(), Qt::LeftButton, {}, itemPoint(l, row, column));
}

inline void userDoubleClickItem(ListView& l, int row)
{
    userDoubleClick(l.view()->viewport(), itemPoint(l, row, 0));
}

inline void userClickColumn(ListView& l, int column)
{
    QHeaderView* h = qobject_cast<QTreeView*>(l.view())->header();
    const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
}

}  // namespace hemora::test
