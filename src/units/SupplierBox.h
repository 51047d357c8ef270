// The supplier lists of goods-in, the delivery takeover, the stock list and the data correction:
// entries "name<TAB>number" (or "name |number"), drawn with the TAB expanded.
#pragma once

class QComboBox;

namespace hemora::units {

// Sizes the box's popup, and with `boxToo` the box itself, to its widest entry as it is drawn: a
// supplier number cut at the edge ("10" of 100) reads as another supplier. Called after each fill.
void fitSupplierBox(QComboBox& box, bool boxToo = false);

}  // namespace hemora::units
