/*
 * Keeps the style value as a dynamic property of the view and turns its full-row bit into Qt's
 * selection behaviour.
 */
#include "core/mod_advListView.h"

#include <QAbstractItemView>
#include <QVariant>

namespace mod_advListView {

void SetExtendedStyle(QAbstractItemView* lvw, long style)
{
    lvw->setProperty("ExtendedStyle", static_cast<qlonglong>(style));
    lvw->setSelectionBehavior((style & LVS_EX_FULLROWSELECT) ? QAbstractItemView::SelectRows
                                                             : QAbstractItemView::SelectItems);
}

}  // namespace mod_advListView
