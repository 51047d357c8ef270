// The one reader of an analyser's Kell text ("KELL1"), for every takeover path.
#pragma once
#include <QString>

namespace mod_astm {

// "positiv", "negativ" or "" (left to the person). A sign of the antigen K decides first: "K" or
// "Kell" (any case) as a word, or the numbered K1/KEL1, blanks or ":" allowed, then "+", a word
// starting "pos"/"neg", or "-" with no letter or digit after it ("Kell-Antigen" is no sign);
// signs of both kinds decide nothing. Without one, a text naming k ("k", "Cellano", K2/KEL2) or
// another numbered Kell antigen (K3, KEL4, …) decides nothing; only then a bare "pos…" or "neg…"
// (any case) in a text naming nothing else decides, both together nothing. So "Kell negativ,
// Cellano positiv" and "K1 neg, K2 pos" are negative, and "Kp(a) pos" says nothing of K.
QString ReadKell(const QString& text);

}  // namespace mod_astm
