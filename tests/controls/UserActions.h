// What a person does to the blood-group entry controls, for screen tests: every helper goes through
// real mouse and key events, so the controls raise their Click as they would for the user.
#pragma once
#include "controls/vlxBgrDetail.h"
#include "controls/vlxChoice.h"
#include "controls/vlxKT_Detail.h"
#include "controls/vlxPosNegNT.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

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

}  // namespace hemora::test
