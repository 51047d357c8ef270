#include "instruments/astm/CASTMCut.h"

#include "core/AnsiFile.h"
#include "core/Settings.h"

#include <cstdint>
#include <cstring>

namespace CASTMWork {

QStringView fieldDelimiter()
{
    return hemora::gAstmFieldDelim.isEmpty() ? QStringView(u"|") : QStringView(hemora::gAstmFieldDelim);
}

QStringView componentDelimiter()
{
    return hemora::gAstmComponentDelim.isEmpty() ? QStringView(u"^") : QStringView(hemora::gAstmComponentDelim);
}

bool CASTMLines::next(QStringView& line)
{
    for (;;) {
        if (rest_.isEmpty()) return false;
        // A line is some dozens of characters: looked for in place, shorter than a library search
        // takes to start.
        qsizetype end = -1;
        forEachPlace(rest_.data(), rest_.size(), QLatin1Char('\r'), [&](qsizetype i) {
            end = i;
            return false;
        });
        if (lf_) {
            const qsizetype lf = (end < 0 ? rest_ : rest_.first(end)).indexOf(u'\n');
            if (lf >= 0) end = lf;
        }
        if (end < 0) {
            line = rest_;
            rest_ = QStringView();
            return true;
        }
        line = rest_.first(end);
        rest_ = rest_.sliced(end + 1);
        if (!line.isEmpty()) return true;
    }
}

QString decodeMessage(QByteArrayView bytes)
{
    // Windows-1252 and Latin-1 differ in 0x80..0x9F only: bytes 100x xxxx, looked for eight at a
    // time (bits 6 and 5 of each byte shifted onto its bit 7).
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    bool differs = false;
    for (; !differs && i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        differs = (w & ~(w << 1) & ~(w << 2) & 0x8080808080808080ull) != 0;
    }
    for (; !differs && i < n; ++i) differs = (static_cast<unsigned char>(p[i]) & 0xe0) == 0x80;
    return differs ? hemora::fromAnsi(bytes.toByteArray()) : QString::fromLatin1(bytes);
}

}  // namespace CASTMWork
