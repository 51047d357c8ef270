#include "instruments/astm/CASTMResultDetail.h"

#include "instruments/astm/CASTMCut.h"

#include <array>

namespace {

// "1", "2", ...: shared texts for the usual positions, so numbering a component copies nothing.
QString positionText(int n)
{
    static const std::array<QString, 32> texts = [] {
        std::array<QString, 32> t;
        for (int i = 0; i < 32; ++i) t[static_cast<size_t>(i)] = QString::number(i + 1);
        return t;
    }();
    return n >= 1 && n <= 32 ? texts[static_cast<size_t>(n - 1)] : QString::number(n);
}

}  // namespace

void CASTMResultDetail::FillResultDetail(QStringView sResult, CASTMResultDetails& ResultCollection) const
{
    // Field 4 is cut where it stands; each component becomes the one text the list keeps.
    CASTMWork::CASTMCut cut(CASTMWork::CASTMFields<4>(sResult).F(4), CASTMWork::componentDelimiter());
    QStringView piece;
    for (int n = 1; cut.next(piece); ++n) {
        auto detail = std::make_shared<CASTMResultDetail>();
        detail->Result = piece.toString();
        detail->POSNR = positionText(n);
        ResultCollection.Add(std::move(detail));
    }
}
