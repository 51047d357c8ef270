// A receipt list's row as goods-in lists a unit: its cells, and the reading the stock takes (here
// a delivery line's, made from the row's own cells).
#pragma once
#include "data/Module9.h"
#include "data/UnitLabel.h"

namespace hemora::test {

inline Write_spec_for_hemora::KonsEinRow listedUnit(const QStringList& captions, const QStringList& cells)
{
    Write_spec_for_hemora::KonsEinRow row{captions, cells};
    const unitlabel::Made unit = unitlabel::fromLine(row.cell(QStringLiteral("Kons.Nr.:")), row.cell(QStringLiteral("Blutart")),
                                                     row.cell(QStringLiteral("BartTyp")), row.cell(QStringLiteral("Blutgruppe")),
                                                     row.cell(QStringLiteral("Ablaufdatum")));
    if (unit) row.reading = *unit.reading;
    return row;
}

}  // namespace hemora::test
