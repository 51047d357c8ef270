// The one reader of an analyser's Kell text ("KELL1"), for every takeover path.
#pragma once
#include <QString>

namespace mod_astm {

// "positiv", "negativ" or "" (left to the person). "POS" and "NEG" are found in any case anywhere
// in the text, "POS" first; then only the antigen K decides: a capital "K" followed by "+" or "-".
// Its antithetical k (Cellano) says nothing about Kell, so "K+k-" is positive, "k+" alone decides
// nothing, and a text with both "K+" and "K-" contradicts itself and decides nothing either.
QString ReadKell(const QString& text);

}  // namespace mod_astm
