/*
 * Supplies the delimiters for cutting analyser messages and hands out a message's lines one at a
 * time as views. Each call of next shortens the remaining text, and the views hold only while the
 * message's text lives.
 */
#include "instruments/astm/CASTMCut.h"

#include "core/Settings.h"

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
        // In "A\r\nB" the CR ends "A"; the LF left over gives an empty line, which is passed over
        // before "B".
        if (!line.isEmpty()) return true;
    }
}

}  // namespace CASTMWork
