// Extended style of a list view: 32 makes a click select the whole row.
#pragma once

class QAbstractItemView;

namespace mod_advListView {

inline constexpr long LVS_EX_FULLROWSELECT = 32;

// The extended style becomes exactly `style`; bits set before are cleared.
void SetExtendedStyle(QAbstractItemView* lvw, long style);

}  // namespace mod_advListView
