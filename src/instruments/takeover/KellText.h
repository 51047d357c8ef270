// The one reader of an analyser's Kell text ("KELL1"), for every takeover path.
#pragma once
#include <QString>

namespace mod_astm {

// "positiv", "negativ" or "" (left to the person). A sign of the antigen K decides first: "K" as a
// word of its own or "Kell" (any case), blanks or ":" allowed, then "+", "-" or a word starting
// "pos"/"neg"; signs of both kinds decide nothing. Without one, a text naming k ("k" alone or
// "Cellano", the antithetical antigen) decides nothing; only then "POS", then "NEG", anywhere and
// in any case. So "Kell negativ, Cellano positiv" is negative and "K+k-" positive.
QString ReadKell(const QString& text);

}  // namespace mod_astm
