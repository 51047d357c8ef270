#include "instruments/astm/CASTMResultDetail.h"

#include "instruments/astm/CASTMCut.h"

#include <array>
#include <vector>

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
    // Field 4 is copied once; its components are places in that copy, all of one line's held in
    // one block that each list entry shares (the mapping hands the very objects on).
    const QStringView field = CASTMWork::CASTMFields<4>(sResult).F(4);
    const QStringView deli = CASTMWork::componentDelimiter();
    int count = 0;
    {
        CASTMWork::CASTMCut cut(field, deli);
        QStringView piece;
        while (cut.next(piece)) ++count;
    }
    struct Block {
        std::vector<CASTMResultDetail> parts;
    };
    auto block = std::make_shared<Block>();
    block->parts.resize(static_cast<size_t>(count));
    const QString value = field.isEmpty() ? QString() : field.toString();
    if (ResultCollection.Count() == 0) ResultCollection.Reserve(count);
    CASTMWork::CASTMCut cut(field, deli);
    QStringView piece;
    for (int n = 1; cut.next(piece); ++n) {
        CASTMResultDetail& detail = block->parts[static_cast<size_t>(n - 1)];
        if (piece.isEmpty()) {
            // What the piece itself gives: an empty text, or none where field 4 is missing.
            detail.result_ = piece.toString();
        } else {
            detail.value_ = value;
            detail.offset_ = piece.data() - field.data();
            detail.length_ = piece.size();
        }
        detail.POSNR = positionText(n);
        ResultCollection.Add(std::shared_ptr<CASTMResultDetail>(block, &detail));
    }
}
