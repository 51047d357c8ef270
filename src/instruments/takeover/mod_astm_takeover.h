// The analyser result takeover: the one lookup every takeover routine runs (sample number,
// candidate samples, the user's choice, the stored result line, its named components), and the
// crossmatch takeover into the open crossmatch screen.
#pragma once
#include "data/UnitGate.h"
#include "core/Db.h"
#include "instruments/astm/CASTMResultDetail.h"

#include <QString>
#include <QVariant>

namespace hemora { class Proc; }

namespace mod_astm {

// One condition of a lookup query with its bound values.
struct LookupKey {
    QString condition;
    QVariantList values;
};

// What a takeover routine adds to the common lookup.
struct LookupRequest {
    QList<LookupKey> testCondition;  // the member's test condition on ASTMSamples
    QList<LookupKey> furtherKeys;    // further keys, on both tables
    bool messageWhenNone = true;     // "Kein Eintrag in ASTMSamples vorhanden"
    // Asked once when candidates exist, before the choice ("Es gibt zusätzliche … Daten …"); No ends the lookup.
    QString additionalQuestion;
    QString severalText = QStringLiteral("Es gibt mehr als 1 Ergebnis, entscheiden Sie welches verwendet wird");
    // Crossmatch, screening and Coombs: only her newest run is offered (an older one would be
    // outvoted by it), saying how many older ones it leaves.
    bool newestOnly = false;
};

// The chosen sample, exactly as read (trailing blanks included).
struct ChosenSample {
    QString aufnahme, hemoraTest, wannein, kisnr;
};

// Runs the common lookup as steps of the caller's procedure, from the sample number to the
// position mapping. True when the mapping ran and set okay to True: HemoraResults then holds the
// named components of the chosen sample. On every other ending the messages have been shown and
// okay keeps the caller's value unless the mapping set it to False. ResultCollection, when given,
// receives every component of the result line once the line was split.
bool LookupResult(hemora::Proc& p, const QString& sPNR, const QString& sAUFNAHME, const LookupRequest& request,
                  bool& okay, hemora::db::Database& db1, ChosenSample& chosen, CASTMResultDetails& HemoraResults,
                  CASTMResultDetails* ResultCollection = nullptr);

// The crossmatch result of unit sknr (product sbart when not blank) into the crossmatch screen:
// its sample variables, the reaction cells and the verdict. The screen's sample variables are
// emptied first, so a takeover that ends early leaves no earlier sample to be marked.
void LoadResult4KP(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sbart, bool& okay,
                   hemora::db::Database& db1);
// KPD1_1..KPD1_8 into the reaction cells 0..7 (cell i: test line i % 4, column i / 4), then the
// verdict: "NEIN" when an examined cell begins with "+" or the analyser's KPERG1 text refuses;
// "JA" only when every examined cell holds "-" and the text is empty or the mode's compatible
// text; otherwise the red state and a message asking for the entry by hand.
void Show4KP(CASTMResultDetails& HemoraResults, bool& okay);
// The analyser's crossmatch text (KPERG1) as the takeover weighs it, by ASTM and ASTM1_KP.
unitgate::AnalyserVerdict crossmatchAnswer(const QString& verdictText);
// The same under the given ASTM and ASTM1_KP values (a site's stored ones, not this process's).
unitgate::AnalyserVerdict crossmatchAnswer(const QString& verdictText, int astm, int astm1Kp);
// The answer at `position` (the result definition's TestPos of KPERG1) of a stored result line.
unitgate::AnalyserVerdict crossmatchAnswerIn(const QString& resultLine, long position);
unitgate::AnalyserVerdict crossmatchAnswerIn(const QString& resultLine, long position, int astm, int astm1Kp);
// The verdict of a crossmatch line: "+" in an examined cell (ERG_DETAIL_KT_ANZ pairs) or a refusing
// text refuses; every examined cell "-" with a confirming or no text confirms; else unclear.
// `shown`: what each cell shows, `known`: its converted grade or empty.
unitgate::AnalyserVerdict judgeCrossmatch(const QString (&shown)[8], const QString (&known)[8], const QString& verdictText, int pairs);
// How a crossmatch line is read: the ASTM and ASTM1_KP modes and the examined pairs
// (ERG_DETAIL_KT_ANZ); this process's settings, or a site's stored ones for the site check.
struct CrossmatchReading {
    int astm = 0, astm1Kp = 0, pairs = 0;
};
unitgate::AnalyserVerdict judgeCrossmatch(const QString (&shown)[8], const QString (&known)[8], const QString& verdictText,
                                          const CrossmatchReading& reading);
// The one reader of the analyser's word on her crossmatch of the unit: her newest run in "RESULT"
// or "RESOK" whatever its marker, judged as Show4KP judges it, and the run's stamp.
unitgate::AnalyserAnswer crossmatchAnswerOf(hemora::db::Database& db, const QString& pnr, const QString& knr, const QString& bart);
unitgate::AnalyserAnswer crossmatchAnswerOf(hemora::db::Database& db, const QString& pnr, const QString& knr, const QString& bart,
                                            const CrossmatchReading& reading);

// The Coombs result of the screen's test (sTest "DCT": a "DCT" or "DCT2" sample) into the open
// Coombs screen: its sample variables, then the grades through Show4Coombs. A takeover that ends
// early changes nothing of the screen.
void LoadResult4Coombs(const QString& sPNR, const QString& sAUFNAHME, const QString& sTest, bool& okay,
                       hemora::db::Database& db1);
// Page 0 of the result tabs, then TERG1/2, TID1..6 and ICTD1..4 by CreateResult1, each written
// only when the grade is known (a field keeps its text otherwise).
void Show4Coombs(CASTMResultDetails& HemoraResults, bool& okay);

}  // namespace mod_astm
