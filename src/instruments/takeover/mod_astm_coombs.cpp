/*
 * Brings an analyser's Coombs result into the open Coombs screen. The loader turns the test code
 * into a lookup condition and leaves it to LookupResult to find the sample, ask the user and name
 * the components. The chosen sample is stored in the screen first, then the display routine writes
 * the converted grades. Both routines fetch the current screen themselves and write nothing to it
 * when none is open.
 */
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "data/CoombsScreen.h"
#include "instruments/takeover/mod_astm_grades.h"
#include "instruments/takeover/mod_astm_takeover.h"

using hemora::vb::rtrim;

namespace mod_astm {

void LoadResult4Coombs(const QString& sPNR, const QString& sAUFNAHME, const QString& sTest, bool& okay,
                       hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub LoadResult4Coombs(sPNR As String, sAUFNAHME As String, sTest As String, okay As "
                   "Boolean, db1 As Database)",
                   {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sTest", sTest}, {"okay", okay}, {"db1", hemora::objParam}});
    LookupRequest request;
    // DCT searches for DCT2 as well. Since newestOnly keeps the newest run of each test code, one
    // of each can be offered, and if the user accepts both, the one accepted last is taken.
    if (sTest == QLatin1String("DCT"))
        request.testCondition = {{QStringLiteral("(HEMORATEST = ? or HEMORATEST = ?)"), {QStringLiteral("DCT"), QStringLiteral("DCT2")}}};
    else
        request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {sTest}}};
    request.newestOnly = true;
    ChosenSample chosen;
    CASTMResultDetails HemoraResults;
    if (!LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults)) return;
    // LookupResult has used step numbers up to 10 on this same Proc, so the numbering goes on at
    // 11.
    p(11, [&] {
        hemora::CoombsScreen* screen = hemora::CoombsScreen::current();
        if (!screen) return;
        screen->ClearASTMVAR();
        hemora::CoombsScreen::AstmSample s;
        s.aufnahme = chosen.aufnahme;
        s.hemoratest = chosen.hemoraTest;
        s.kisnr = chosen.kisnr;
        s.pnr = sPNR;
        s.wannein = chosen.wannein;
        screen->setAstmSample(s);
        Show4Coombs(HemoraResults, okay);
    });
}

void Show4Coombs(CASTMResultDetails& HemoraResults, bool& okay)
{
    hemora::Proc p("[mod_astm] Sub Show4Coombs(HemoraResults As CASTMResultDetails, okay As Boolean)",
                   {{"HemoraResults", hemora::objParam}, {"okay", okay}});
    hemora::CoombsScreen* screen = hemora::CoombsScreen::current();
    // Set ahead of the screen check, so okay comes back true even when no screen is open.
    p(1, [&] { okay = true; });
    if (!screen) return;
    p(2, [&] { screen->showIdTab(); });
    p(3, [&] {
        for (int i = 1; i <= HemoraResults.Count(); ++i) {
            const auto c = HemoraResults.Item(i);
            const QString name = c->HemoraDetail.toUpper();
            // TERGn, TIDn, ICTDn with the number of their field.
            const auto numbered = [&](const char* stem, int last) {
                // Exactly one digit within the range must follow the stem: with TID and 6, "TID6"
                // gives 6, while "TID7", "TID" and "TID12" give 0. A non-digit has the digitValue
                // -1 and so gives 0 too.
                const QString st = QString::fromLatin1(stem);
                if (!name.startsWith(st) || name.size() != st.size() + 1) return 0;
                const int n = name.at(st.size()).digitValue();
                return n >= 1 && n <= last ? n : 0;
            };
            const int erg = numbered("TERG", 2), id = numbered("TID", 6), ict = numbered("ICTD", 4);
            if (!erg && !id && !ict) continue;
            // CreateResult1 upper-cases its first argument in place, so it gets a copy and the
            // component keeps its text.
            QString orig = c->Result(), grade;
            CreateResult1(orig, grade);
            if (rtrim(grade).isEmpty()) continue;
            if (erg) screen->setDetailReaction(erg - 1, grade);
            else if (id) screen->setMonoReaction(id - 1, grade);
            else screen->setICTSGPReaction(ict - 1, grade);
        }
    });
}

}  // namespace mod_astm
