#pragma once
// What the gate tests read of one call in a tokenised source: its punctuation and the literals among
// its arguments.
#include "SourceScan.h"

namespace srcscan {

inline bool isPunct(const Token& t, const char* p) { return t.kind == Token::Punct && t.text == QLatin1String(p); }

// The literals among the arguments of the call whose name is token `nameToken`, nested no deeper
// than `maxDepth` parentheses; `keep` may pass one over (by its index in f.tokens).
template <typename Keep>
QStringList callLiterals(const SourceFile& f, size_t nameToken, int maxDepth, Keep keep)
{
    QStringList out;
    int depth = 0;
    for (size_t i = nameToken + 1; i < f.tokens.size(); ++i) {
        const Token& t = f.tokens[i];
        if (isPunct(t, "(")) ++depth;
        else if (isPunct(t, ")") && --depth == 0) break;
        else if (t.kind == Token::Literal && depth <= maxDepth && keep(i)) out << t.text;
    }
    return out;
}

}  // namespace srcscan
