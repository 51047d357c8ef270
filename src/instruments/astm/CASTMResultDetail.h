// The numbered components of an analyser result: the data value (field 4) of a stored R line cut
// at every "^", empty pieces included, numbered from 1. The position mapping names them.
#pragma once
#include "core/CDBGateway.h"

#include <QStringView>

class CASTMResultDetail;
// Holds shared objects: the mapping appends the very components it names to a second list.
using CASTMResultDetails = hemora::RecordCollection<CASTMResultDetail>;

class CASTMResultDetail {
public:
    QString Result, HemoraDetail, POSNR;

    // Appends the components of the R line sResult to ResultCollection, numbered "1", "2", ... even
    // when the list already holds items; a line without field 4 gives one empty component.
    void FillResultDetail(QStringView sResult, CASTMResultDetails& ResultCollection) const;
};
