// The further takeovers of a blood-group work: the Rh formula, the serum counter-check, AB0, ABD
// and the antibody screening, each the common lookup with its own test condition, questions,
// sample set and display routine.
#include "core/MDIForm1_menus.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "data/IAntibodyScreeningScreen.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module7_lookups.h"
#include "instruments/takeover/mod_astm_bgr.h"
#include "instruments/takeover/mod_astm_takeover.h"

using hemora::IBgrAnalysisScreen;

namespace mod_astm {

namespace {
short astmLink() { return hemora::settings::integer(QStringLiteral("ASTM")); }

// LookupResult shows this once when more than one sample is left to offer, then asks about each in
// turn; the last one accepted is taken.
QString severalFor(const char* test)
{
    return QStringLiteral("Es gibt mehr als 1 Ergebnis für %1, entscheiden Sie welches verwendet wird").arg(QLatin1String(test));
}

// Asked before any sample is offered, and not at all when the search found none. Any answer but
// yes ends the lookup, so nothing is displayed.
QString additionalFor(const char* test)
{
    return QStringLiteral("Es gibt zusätzliche %1 Daten wollen sie diese verwenden ?").arg(QLatin1String(test));
}

// Copies the chosen sample into the form the blood-group screen stores. The PNR comes from the
// caller, because the lookup searched under it and does not write it into ChosenSample.
IBgrAnalysisScreen::AstmSample bgrSample(const QString& sPNR, const ChosenSample& c)
{
    IBgrAnalysisScreen::AstmSample s;
    s.aufnahme = c.aufnahme;
    s.hemoratest = c.hemoraTest;
    s.kisnr = c.kisnr;
    s.pnr = sPNR;
    s.wannein = c.wannein;
    return s;
}

// Common body of both Rh-formula takeovers. It settles whether this is a first reading, looks the
// sample up, records it in the screen's Rhfo set and then displays it. Both variants fill that
// same set, so a second takeover that finds a sample replaces the first one's entry.
void loadRhfo(bool second, const QString& sPNR, const QString& sAUFNAHME, const QString& sBGRTest, bool& okay,
              hemora::db::Database& db1)
{
    hemora::Proc p(second ? "[mod_astm] Sub LoadResult4RHFO2(sPNR As String, sAUFNAHME As String, sBGRTest As String, "
                            "okay As Boolean, db1 As Database)"
                          : "[mod_astm] Sub LoadResult4RHFO(sPNR As String, sAUFNAHME As String, sBGRTest As String, "
                            "okay As Boolean, db1 As Database)",
                   {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"sBGRTest", sBGRTest}, {"okay", okay}, {"db1", hemora::objParam}});
    // The second takeover leaves the flag alone, so a -1 set by the first still stands after a
    // second that finds nothing or is declined.
    if (!second) p(20, [&] { gAstmRhfoDetailShown = 0; });
    bool first = false;
    p(21, [&] {
        // With ASTM_CHECK_ROHDATA4ERSTEINGABE at 1 the second query's answer replaces this one;
        // the two are not combined.
        first = Module7::BGRErsteingabe(sPNR, sAUFNAHME, db1);
        if (hemora::settings::integer(QStringLiteral("ASTM_CHECK_ROHDATA4ERSTEINGABE")) == 1)
            first = Module7::BGREingabeID4ASTM_bei_0001(sPNR, sAUFNAHME, db1);
    });
    if (p.left()) return;
    LookupRequest request;
    // The second takeover is tested first, so it searches for exactly RHFO2 in every mode. In mode
    // -1 the first one uses LIKE, and which codes it finds beyond RHFO depends on the text of the
    // setting SQL_DELI1.
    if (second)
        request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QStringLiteral("RHFO2")}}};
    else if (hemora::gRhFormulaMode == -1)
        request.testCondition = {{QStringLiteral("HEMORATEST LIKE ?"),
                                  {QStringLiteral("RHFO") + hemora::settings::text(QStringLiteral("SQL_DELI1"))}}};
    else
        request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QStringLiteral("RHFO")}}};
    request.messageWhenNone = false;
    request.severalText = severalFor("RHFO");
    // The first takeover sets no such question, so a single sample that stands uncorrected is
    // taken without asking.
    if (second) request.additionalQuestion = additionalFor("RHFO");
    ChosenSample chosen;
    CASTMResultDetails HemoraResults;
    if (!LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults)) return;
    // The return inside a step leaves the lambda, not the method: without an open screen the
    // sample is not recorded, yet step 31 still runs.
    p(30, [&] {
        IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
        if (!s) return;
        s->ClearASTMVARRHFO();
        s->setAstmSample(IBgrAnalysisScreen::AstmSet::Rhfo, bgrSample(sPNR, chosen));
    });
    p(31, [&] {
        // With any other ASTM value the sample stays recorded in the screen, but nothing is
        // displayed and the flag does not change.
        if (astmLink() != 3) return;
        // The six single reactions now come from the analyser: the blood-group display keeps them.
        gAstmRhfoDetailShown = -1;
        Show4RHFO(HemoraResults, first, sBGRTest, okay);
    });
}

// Selects the signature, test code, sample set, clearing call and display routine in loadPart. The
// conditions there treat whatever is neither Sgp nor Ab0 as ABD, apart from the display, which
// singles out Abd; a new value needs its own branch in each.
enum class Part { Sgp, Ab0, Abd };

// Common body of the three partial takeovers. It empties the part's sample set, looks the sample
// up with a question beforehand, then records and displays it. A declined or failed lookup returns
// early and leaves the set empty.
void loadPart(Part part, const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    const char* signature = part == Part::Sgp ? "[mod_astm] Sub LoadResult4SGP(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)"
                            : part == Part::Ab0 ? "[mod_astm] Sub LoadResult4AB0(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)"
                                                : "[mod_astm] Sub LoadResult4ABD(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)";
    hemora::Proc p(signature, {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"okay", okay}, {"db1", hemora::objParam}});
    const char* test = part == Part::Sgp ? "SGP" : part == Part::Ab0 ? "AB0" : "ABD";
    const auto set = part == Part::Sgp ? IBgrAnalysisScreen::AstmSet::Sgp
                     : part == Part::Ab0 ? IBgrAnalysisScreen::AstmSet::Ab0
                                         : IBgrAnalysisScreen::AstmSet::Abd;
    const auto clear = [part](IBgrAnalysisScreen& s) {
        if (part == Part::Sgp) s.ClearASTMSGP();
        else if (part == Part::Ab0) s.ClearASTMAB0();
        else s.ClearASTMABD();
    };
    // The set names the sample the commit marks: it describes this call's sample or none.
    p(20, [&] {
        if (IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen()) clear(*s);
    });
    LookupRequest request;
    if (part == Part::Sgp)
        request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QStringLiteral("SGP")}}};
    else
        request.testCondition = {{QStringLiteral("HEMORATEST LIKE ?"), {QLatin1String(test) + QStringLiteral("%")}}};
    request.messageWhenNone = false;
    request.severalText = severalFor(test);
    request.additionalQuestion = additionalFor(test);
    ChosenSample chosen;
    CASTMResultDetails HemoraResults;
    if (!LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults)) return;
    p(30, [&] {
        // The screen is fetched anew, since the lookup may have shown message boxes since step 20
        // and the earlier pointer was not kept.
        IBgrAnalysisScreen* s = hemora::bgrAnalysisScreen();
        if (!s) return;
        clear(*s);
        s->setAstmSample(set, bgrSample(sPNR, chosen));
        // Recording comes before this check, so the sample set is filled even when the ASTM
        // setting rules out the display.
        if (astmLink() != 3) return;
        // SGP and AB0 share one display routine for the page "ID"; ABD goes to the page "RÖ".
        if (part == Part::Abd) Show4BGRZus2(HemoraResults, okay);
        else Show4BGRZus1(HemoraResults, okay);
    });
}

// Common body of both antibody-screening takeovers, which differ in the target screen and in
// whether the sample is recorded.
void loadAkst(bool intoBgr, const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    hemora::Proc p(intoBgr ? "[mod_astm] Sub LoadResultAKST4BGR(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)"
                           : "[mod_astm] Sub LoadResult4AKST(sPNR As String, sAUFNAHME As String, okay As Boolean, db1 As Database)",
                   {{"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME}, {"okay", okay}, {"db1", hemora::objParam}});
    LookupRequest request;
    request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QStringLiteral("AKST")}}};
    // With one exact test code and the newest run alone, a single candidate remains, so the
    // request needs no text for choosing among several.
    request.newestOnly = true;
    ChosenSample chosen;
    CASTMResultDetails HemoraResults;
    if (!LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults)) return;
    p(30, [&] {
        // This branch ends before the sample variables are set, so the blood-group screen gets the
        // reactions without a record of the sample they came from.
        if (intoBgr) {
            showAKST4BGR(HemoraResults, okay);
            return;
        }
        hemora::IAntibodyScreeningScreen* s = hemora::IAntibodyScreeningScreen::current();
        if (!s) return;
        // The old sample is cleared and the new one recorded before the display, so the reactions
        // appear with their own sample already in place.
        s->ClearASTMVAR();
        hemora::IAntibodyScreeningScreen::AstmSample v;
        v.aufnahme = chosen.aufnahme;
        v.hemoratest = chosen.hemoraTest;
        v.kisnr = chosen.kisnr;
        v.pnr = sPNR;
        v.wannein = chosen.wannein;
        s->setAstmSample(v);
        Show4AKST(HemoraResults, okay);
    });
}
}  // namespace

void LoadResult4RHFO(const QString& sPNR, const QString& sAUFNAHME, const QString& sBGRTest, bool& okay, hemora::db::Database& db1)
{
    loadRhfo(false, sPNR, sAUFNAHME, sBGRTest, okay, db1);
}

// Belongs after LoadResult4RHFO within one takeover, because that call resets gAstmRhfoDetailShown
// and would wipe the -1 set here.
void LoadResult4RHFO2(const QString& sPNR, const QString& sAUFNAHME, const QString& sBGRTest, bool& okay, hemora::db::Database& db1)
{
    loadRhfo(true, sPNR, sAUFNAHME, sBGRTest, okay, db1);
}

void LoadResult4SGP(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    loadPart(Part::Sgp, sPNR, sAUFNAHME, okay, db1);
}

void LoadResult4AB0(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    loadPart(Part::Ab0, sPNR, sAUFNAHME, okay, db1);
}

void LoadResult4ABD(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    loadPart(Part::Abd, sPNR, sAUFNAHME, okay, db1);
}

// Needs the antibody-screening screen to be open: without it the lookup and its questions still
// run, but the result goes nowhere.
void LoadResult4AKST(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    loadAkst(false, sPNR, sAUFNAHME, okay, db1);
}

void LoadResultAKST4BGR(const QString& sPNR, const QString& sAUFNAHME, bool& okay, hemora::db::Database& db1)
{
    loadAkst(true, sPNR, sAUFNAHME, okay, db1);
}

}  // namespace mod_astm
