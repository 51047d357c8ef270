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
    FillResultDetailOfValue(CASTMWork::CASTMFields<4>(sResult).F(4), ResultCollection);
}

void CASTMResultDetail::FillResultDetail(const QString& sResult, CASTMResultDetails& ResultCollection) const
{
    FillResultDetailOfValue(sResult, CASTMWork::CASTMFields<4>(sResult).F(4), ResultCollection);
}

void CASTMResultDetail::FillResultDetailOfValue(QStringView field, CASTMResultDetails& ResultCollection) const
{
    // Field 4 is copied once; its components are places in that copy, made objects only when a
    // reader asks for them.
    ResultCollection.settle();
    ResultCollection.pending_ = true;
    if (!field.isEmpty()) ResultCollection.value_ = field.toString();
    ResultCollection.place(field, 0);
}

void CASTMResultDetail::FillResultDetailOfValue(const QString& sOwner, QStringView field,
                                                CASTMResultDetails& ResultCollection) const
{
    // A text without a block of its own (a literal, or raw data that another owns) is not kept.
    const QChar* const begin = sOwner.constData();
    if (field.isEmpty() || !sOwner.data_ptr().isMutable() || field.data() < begin ||
        field.data() + field.size() > begin + sOwner.size()) {
        FillResultDetailOfValue(field, ResultCollection);
        return;
    }
    // The components are places in the caller's text, which they share: a change to that text
    // afterwards gives it a copy of its own and leaves theirs as it was.
    ResultCollection.settle();
    ResultCollection.pending_ = true;
    ResultCollection.value_ = sOwner;
    ResultCollection.place(field, field.data() - begin);
}

void CASTMResultDetails::place(QStringView field, qsizetype base) const
{
    pieces_.clear();
    const QStringView deli = CASTMWork::componentDelimiter();
    if (deli.size() == 1 && !field.isEmpty()) {
        // The usual one-character delimiter: one pass over the value, a place at each delimiter.
        qsizetype start = 0;
        CASTMWork::forEachPlace(field.data(), field.size(), deli.front(), [&](qsizetype i) {
            pieces_.append({base + start, i - start, false});
            start = i + 1;
            return true;
        });
        pieces_.append({base + start, field.size() - start, false});
        return;
    }
    CASTMWork::CASTMCut cut(field, deli);
    QStringView piece;
    while (cut.next(piece)) pieces_.append({base + (piece.data() - field.data()), piece.size(), piece.isNull()});
}

void CASTMResultDetails::settle() const
{
    if (!pending_) return;
    struct Pending {
        QString value;
        QVarLengthArray<Piece, 16> pieces;
    };
    const Pending pending{std::move(value_), std::move(pieces_)};
    dropPending();
    // All of one line's components in one block that each list entry shares (the mapping hands the
    // very objects on).
    struct Block {
        std::vector<CASTMResultDetail> parts;
    };
    const auto count = static_cast<int>(pending.pieces.size());
    auto block = std::make_shared<Block>();
    block->parts.resize(static_cast<size_t>(count));
    if (list_.count() == 0) list_.reserve(count);
    static const QChar nothing{};
    for (int n = 1; n <= count; ++n) {
        const Piece& piece = pending.pieces[n - 1];
        CASTMResultDetail& detail = block->parts[static_cast<size_t>(n - 1)];
        if (piece.length == 0) {
            // What the piece itself gave: an empty text, or none where field 4 is missing.
            detail.result_ = piece.null ? QString() : QStringView(&nothing, 0).toString();
        } else {
            detail.value_ = pending.value;
            detail.offset_ = piece.offset;
            detail.length_ = piece.length;
        }
        detail.POSNR = positionText(n);
        list_.add(std::shared_ptr<CASTMResultDetail>(block, &detail), QString());
    }
}
