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
    QString HemoraDetail, POSNR;

    // The component's text. A filled component keeps its place in the line's value (shared, never
    // copied while filling) and makes its text when read; the screens read only the named ones.
    QString Result() const { return length_ > 0 ? value_.mid(offset_, length_) : result_; }
    void setResult(const QString& result)
    {
        result_ = result;
        value_ = QString();
        offset_ = length_ = 0;
    }

    // Appends the components of the R line sResult to ResultCollection, numbered "1", "2", ... even
    // when the list already holds items; a line without field 4 gives one empty component.
    void FillResultDetail(QStringView sResult, CASTMResultDetails& ResultCollection) const;

private:
    QString result_;  // an empty component's text, or one set by hand
    QString value_;   // the line's field 4, shared by all its components
    qsizetype offset_ = 0, length_ = 0;
};
