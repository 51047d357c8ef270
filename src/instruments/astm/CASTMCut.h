// Cutting a received analyser message into record lines, fields and components as views into the
// message's text: nothing is copied while cutting, a caller makes a string only of a value it keeps.
// The pieces are those of the record format: k delimiters give k + 1 pieces, empty ones included,
// and an empty text is one empty piece. A piece of a null text is null, a piece of any other text
// is not (an empty field reads as an empty text, a missing one as none).
#pragma once
#include <QString>
#include <QStringView>

#include <array>
#include <bit>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CASTMWork {

// Calls at(i) for each place i of d in text[0..n), in order, until at gives false. A line is long
// and its delimiters many: sixteen characters are compared at once where the processor can (each
// block's places are a loop of unforeseen length: fewer blocks, fewer mispredicted ends), then
// eight, then one by one.
template <typename At>
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void forEachPlace(const QChar* text, qsizetype n, QChar d, At&& at)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i dv = _mm_set1_epi16(static_cast<short>(d.unicode()));
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), dv);
        const __m128i hi = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 8)), dv);
        // The two compares' words (all ones or none) packed to bytes: one bit for each character.
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lo, hi)));
        while (mask != 0) {
            if (!at(i + std::countr_zero(mask))) return;
            mask &= mask - 1;
        }
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Two bits for each matching character, one for each of its bytes.
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(c, dv)));
        while (mask != 0) {
            if (!at(i + std::countr_zero(mask) / 2)) return;
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (text[i] == d && !at(i)) return;
}

// Calls at(i) for each line end (CR or LF) i in text[0..n), in order, eight characters at a time
// as forEachPlace looks.
template <typename At>
#if defined(__GNUC__)
[[gnu::always_inline]]
#endif
inline void forEachLineEnd(const QChar* text, qsizetype n, At&& at)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(c, cr), _mm_cmpeq_epi16(c, lf))));
        while (mask != 0) {
            at(i + std::countr_zero(mask) / 2);
            mask &= mask - 1;
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i)
        if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) at(i);
}

// Blanks off the end (rtrim) or both ends (trim) of a field's view; a view of a null text stays null.
inline QStringView rtrimmed(QStringView s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    return s.first(n);
}
inline QStringView trimmed(QStringView s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == QLatin1Char(' ')) ++i;
    return rtrimmed(s.sliced(i));
}

// The delimiters the start-up sets; the fixed characters should a caller run before it.
QStringView fieldDelimiter();
QStringView componentDelimiter();

// The pieces of a text one after the other.
class CASTMCut {
public:
    CASTMCut(QStringView text, QStringView deli) : rest_(text), deli_(deli) {}
    // The next piece; false once the last one was handed out. An empty delimiter never cuts.
    bool next(QStringView& piece)
    {
        if (done_) return false;
        const qsizetype p = find();
        if (p < 0) {
            piece = rest_;
            done_ = true;
        } else {
            piece = rest_.first(p);
            rest_ = rest_.sliced(p + deli_.size());
        }
        return true;
    }
    // Piece n (from 1), or none when the text has fewer.
    static std::optional<QStringView> at(QStringView text, QStringView deli, int n)
    {
        CASTMCut cut(text, deli);
        QStringView piece;
        for (int i = 1; cut.next(piece); ++i)
            if (i == n) return piece;
        return std::nullopt;
    }

private:
    // A one-character delimiter (the usual case) is looked for in place: a field is a few
    // characters, shorter than a library search takes to start.
    qsizetype find() const
    {
        if (deli_.size() != 1) return deli_.isEmpty() ? -1 : rest_.indexOf(deli_);
        qsizetype found = -1;
        forEachPlace(rest_.data(), rest_.size(), deli_.front(), [&](qsizetype i) {
            found = i;
            return false;
        });
        return found;
    }

    QStringView rest_, deli_;
    bool done_ = false;
};

// The first N fields of a record line (cut at the field delimiter); pieces beyond N are dropped.
template <int N>
class CASTMFields {
public:
    explicit CASTMFields(QStringView line)
    {
        const QStringView deli = fieldDelimiter();
        barred_ = deli.size() == 1 && deli.front() == u'|';
        if (deli.size() != 1) {
            CASTMCut cut(line, deli);
            while (count_ < N && cut.next(fields_[static_cast<size_t>(count_)])) ++count_;
            return;
        }
        // The usual one-character delimiter: one pass over the line up to the end of field N, the
        // same pieces as CASTMCut gives.
        const QChar* const text = line.data();
        const qsizetype n = line.size();
        QStringView* const out = fields_.data();
        qsizetype start = 0;
        int count = 0;
        forEachPlace(text, n, deli.front(), [&](qsizetype i) {
            out[count++] = QStringView(text + start, i - start);
            start = i + 1;
            return count < N;
        });
        if (count < N) out[count++] = QStringView(text + start, n - start);
        count_ = count;
    }
    // Field n (1..N); a field the line does not reach is null.
    QStringView F(int n) const { return n <= count_ ? fields_[static_cast<size_t>(n - 1)] : QStringView(); }
    int count() const { return count_; }
    // Cut at a single "|": the fields stand in the line one after the other, a "|" between two, so
    // a stretch of them is one view of the line.
    bool barred() const { return barred_; }

private:
    std::array<QStringView, N> fields_{};
    int count_ = 0;
    bool barred_ = false;
};

// The record lines of a message: cut at CR LF, CR or LF, empty lines left out.
class CASTMLines {
public:
    explicit CASTMLines(QStringView text) : rest_(text), lf_(text.contains(u'\n')) {}
    bool next(QStringView& line);

private:
    QStringView rest_;
    bool lf_;  // a line feed anywhere: analysers end their records with CR alone
};

}  // namespace CASTMWork
