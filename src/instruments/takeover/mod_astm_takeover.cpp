#include "instruments/takeover/mod_astm_takeover.h"

#include "core/CSQLOrderBys.h"
#include "core/CSQLWheres.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/ICrossmatchScreen.h"
#include "data/Module7_lookups.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "instruments/takeover/mod_astm.h"
#include "instruments/takeover/mod_astm_grades.h"
#include "instruments/takeover/mod_bgrtagesnum.h"
#include "platform/Platform.h"

#include <algorithm>
#include <memory>
#include <vector>

using hemora::vb::rtrim;

namespace mod_astm {

namespace {
const QString kCaption = QStringLiteral("Load ASTM-Result");

void addKeys(CSQLWheres& w, const QList<LookupKey>& keys)
{
    for (const LookupKey& k : keys) w.Add(k.condition, QString(), k.values);
}
}  // namespace

bool LookupResult(hemora::Proc& p, const QString& sPNR, const QString& sAUFNAHME, const LookupRequest& request,
                  bool& okay, hemora::db::Database& db1, ChosenSample& chosen, CASTMResultDetails& HemoraResults,
                  CASTMResultDetails* allComponents)
{
    const int astm = hemora::settings::integer(QStringLiteral("ASTM"));
    QString kisnr;
    p(1, [&] {
        if (hemora::settings::integer(QStringLiteral("DIAMED_DATABASE_LOCAL")) == 1)
            mod_bgrtagesnum::GetBGRTagesNumTestbetrieb(sPNR, sAUFNAHME, kisnr, db1);
        else if (astm == 3)
            Module7::get_Patdat_TagesnummerOrtho(sPNR, sAUFNAHME, kisnr, db1);
        else
            mod_bgrtagesnum::GetBGRTagesNum(sPNR, sAUFNAHME, kisnr, db1);
    });
    if (p.left()) return false;
    if (kisnr == QLatin1String("NOFOUND") || rtrim(kisnr).isEmpty()) {
        platform::MsgBox(QStringLiteral("Ohne KISNR bzw. TagesNummer kann keine Result-Zuordnung erfolgen !"));
        return false;
    }

    chosen = ChosenSample();
    bool found = false;
    CSQLOrderBys order;
    order.Add(QStringLiteral("wannein"));
    cASTMSampless samples;
    bool readError = false, detailUnread = false;
    p(3, [&] {
        CSQLWheres w;
        w.Add(QStringLiteral("PNR = ?"), QString(), {sPNR});
        w.Add(QStringLiteral("KISNR = ?"), QString(), {kisnr});
        w.Add(QStringLiteral("ASTMSTATUS = ?"), QString(), {QStringLiteral("RESULT")});
        addKeys(w, request.testCondition);
        addKeys(w, request.furtherKeys);
        w.Add(QStringLiteral("aktiv = -1"));
        CASTMDBWork gw;
        samples = gw.QueryASTMSamplesJudged(w, order, db1);
        readError = gw.IsError();
        // The judgement reads the detail rows too: a failure the samples' own read does not share is
        // the detail table's, and named so.
        if (readError) {
            CASTMDBWork plain;
            plain.QueryASTMSamples(w, order, db1);
            detailUnread = !plain.IsError();
            readError = !detailUnread;
        }
    });
    if (p.left()) return false;
    if (readError) {
        platform::MsgBox(QStringLiteral("Kann aus Tabelle ASTMSamples nicht lesen !"), platform::vbCritical, kCaption);
        return false;
    }
    if (detailUnread) {
        platform::MsgBox(QStringLiteral("Kann nicht aus Tabelle ASTMSampleDetail lesen"), platform::vbCritical, kCaption);
        return false;
    }
    const auto take = [&](const cASTMSamples& r) {
        chosen.aufnahme = r.AUFNAHME;
        chosen.hemoraTest = r.HemoraTest;
        chosen.wannein = r.WANNEIN;
        chosen.kisnr = r.kisnr;
        found = true;
    };
    // A message shown since the samples' read let time pass: the read's judgement of a correction
    // may be old by then, and the correction is asked again.
    bool waited = false;
    bool declined = false;
    p(4, [&] {
        if (request.additionalQuestion.isEmpty() || samples.Count() == 0) return;
        waited = true;
        declined = platform::MsgBox(request.additionalQuestion, platform::vbQuestion | platform::vbYesNo | platform::vbDefaultButton1,
                                    QStringLiteral("Load ASTM Result")) != platform::vbYes;
    });
    if (p.left() || declined) return false;
    p(5, [&] {
        // The candidates in stamp order; for crossmatch, screening and Coombs only the newest run
        // of each test, the older ones named by their number.
        std::vector<std::shared_ptr<cASTMSamples>> offered;
        for (int i = 1; i <= samples.Count(); ++i) {
            const auto r = samples.Item(i);
            // Ordered again since: the new order waits for its own run, this answer is not offered.
            if (!r->newerOrder.isEmpty()) {
                waited = true;
                platform::MsgBox(QStringLiteral("Das Ergebnis von: ") + r->WANNEIN + QStringLiteral(" gehört zu einem älteren Auftrag und wird nicht "
                                                                                                  "angeboten: der Auftrag vom ") +
                                     r->newerOrder + QStringLiteral(" wartet auf sein eigenes Ergebnis"),
                                 platform::vbInformation, kCaption);
                continue;
            }
            offered.push_back(r);
        }
        qsizetype older = 0;
        if (request.newestOnly) {
            std::vector<std::shared_ptr<cASTMSamples>> newest;
            for (auto it = offered.rbegin(); it != offered.rend(); ++it) {
                const bool seen = std::any_of(newest.begin(), newest.end(), [&](const auto& n) { return rtrim(n->HemoraTest) == rtrim((*it)->HemoraTest); });
                if (seen) ++older;
                else newest.insert(newest.begin(), *it);
            }
            offered = std::move(newest);
        }
        if (older > 0) {
            waited = true;
            platform::MsgBox(QStringLiteral("Es gibt mehr als 1 Ergebnis: angeboten wird nur das neueste, ") + QString::number(older) +
                                 (older == 1 ? QStringLiteral(" älteres bleibt unberücksichtigt") : QStringLiteral(" ältere bleiben unberücksichtigt")),
                             platform::vbInformation, kCaption);
        }
        // A run its analyser corrected is offered by its correction alone: the person reads both
        // values and enters the reading, the screen shows neither as the run's.
        // A failed read of the detail rows ends the lookup as the detail read's own failure does.
        // The sample's read says whether a correction stood: only then are its rows read for the
        // message, unless a message has waited since (the commit's gate asks again under lock).
        const auto corrected = [&](const cASTMSamples& r) {
            if (detailUnread || (!r.corrected && !waited)) return QString();
            try {
                return CASTMWork::correctionOf(db1, sPNR, r.HemoraTest, r.kisnr, r.WANNEIN, r.KNR);
            } catch (const hemora::HemoraError&) {
                detailUnread = true;
                return QString();
            }
        };
        if (offered.size() == 1 && older == 0) {
            const QString c = corrected(*offered.front());
            if (!c.isEmpty()) platform::MsgBox(c, platform::vbExclamation, kCaption);
            else if (!detailUnread) take(*offered.front());
        } else if (!offered.empty()) {
            if (offered.size() > 1) {
                waited = true;
                platform::MsgBox(request.severalText, platform::vbInformation, kCaption);
            }
            for (const auto& r : offered) {
                const QString c = corrected(*r);
                if (detailUnread) break;
                if (!c.isEmpty()) {
                    platform::MsgBox(QStringLiteral("Ergebnis von: ") + r->WANNEIN + QStringLiteral("\r\n") + c, platform::vbExclamation, kCaption);
                    continue;
                }
                if (platform::MsgBox(QStringLiteral("Ergebnis von: ") + r->WANNEIN + QStringLiteral("\r\nDieses Ergebnis verwenden ?"),
                                     platform::vbInformation | platform::vbYesNo | platform::vbDefaultButton1,
                                     kCaption) == platform::vbYes)
                    take(*r);
            }
        } else if (request.messageWhenNone) {
            platform::MsgBox(QStringLiteral("Kein Eintrag in ASTMSamples vorhanden"), platform::vbCritical, kCaption);
        }
    });
    if (detailUnread) {
        platform::MsgBox(QStringLiteral("Kann nicht aus Tabelle ASTMSampleDetail lesen"), platform::vbCritical, kCaption);
        return false;
    }
    if (p.left() || !found) return false;

    cASTMSampleDetails details;
    p(7, [&] {
        CSQLWheres w;
        w.Add(QStringLiteral("PNR = ?"), QString(), {sPNR});
        if (astm == 3) {
            w.Add(QStringLiteral("WANNEIN = ?"), QString(), {rtrim(chosen.wannein)});
            w.Add(QStringLiteral("KISNR = ?"), QString(), {rtrim(chosen.kisnr)});
        } else {
            w.Add(QStringLiteral("AUFNAHME = ?"), QString(), {chosen.aufnahme});
        }
        w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {chosen.hemoraTest});
        // A fixed text, not a bound one: SQLite weighs a bound status against the correction's
        // partial index and prepares the kept statement again at every new binding.
        w.Add(QStringLiteral("DETAILSTATUS = 'RESULT'"));
        addKeys(w, request.furtherKeys);
        w.Add(QStringLiteral("aktiv = -1"));
        CASTMDBWork gw;
        details = gw.QueryASTMSampleDetail(w, order, db1);
        readError = gw.IsError();
    });
    if (p.left()) return false;
    if (readError) {
        platform::MsgBox(QStringLiteral("Kann nicht aus Tabelle ASTMSampleDetail lesen"), platform::vbCritical, kCaption);
        return false;
    }
    const QString line = details.Count() == 1 ? details.Item(1)->ASTMR : QString();
    if (rtrim(line).isEmpty()) {
        platform::MsgBox(QStringLiteral("Kein Result vorhanden"), platform::vbCritical, kCaption);
        return false;
    }
    CASTMResultDetails ResultCollection;
    p(10, [&] {
        CASTMResultDetail().FillResultDetail(line, ResultCollection);
        if (allComponents) *allComponents = ResultCollection;
        ResultDetail2HemoraDetail(ResultCollection, HemoraResults, chosen.hemoraTest, okay, db1);
    });
    return !p.left() && okay;
}

void LoadResult4KP(const QString& sPNR, const QString& sAUFNAHME, const QString& sknr, const QString& sbart, bool& okay,
                   hemora::db::Database& db1)
{
    hemora::Proc p("[mod_astm] Sub LoadResult4KP(sPNR As String, sAUFNAHME As String, sknr As String, sbart As String, "
                   "okay As Boolean, db1 As Database)",
                   {{"sPNR", sPNR},
                    {"sAUFNAHME", sAUFNAHME},
                    {"sknr", sknr},
                    {"sbart", sbart},
                    {"okay", okay},
                    {"db1", hemora::objParam}});
    hemora::ICrossmatchScreen* screen = hemora::ICrossmatchScreen::current();
    // The screen's commit marks whatever sample these name: an ending before a new sample is
    // chosen must leave none of an earlier takeover.
    if (screen) screen->ClearASTMVAR();
    LookupRequest request;
    request.testCondition = {{QStringLiteral("HEMORATEST = ?"), {QStringLiteral("KP")}}};
    request.furtherKeys = {{QStringLiteral("KNR = ?"), {sknr}}};
    request.newestOnly = true;
    if (!rtrim(sbart).isEmpty()) request.furtherKeys.append({QStringLiteral("BART = ?"), {sbart}});
    ChosenSample chosen;
    CASTMResultDetails HemoraResults;
    if (!LookupResult(p, sPNR, sAUFNAHME, request, okay, db1, chosen, HemoraResults)) return;
    p(11, [&] {
        screen = hemora::ICrossmatchScreen::current();
        if (!screen) return;
        screen->ClearASTMVAR();
        hemora::ICrossmatchScreen::AstmSample s;
        s.aufnahme = chosen.aufnahme;
        s.hemoratest = chosen.hemoraTest;
        s.kisnr = chosen.kisnr;
        s.pnr = sPNR;
        s.wannein = chosen.wannein;
        s.bart = sbart;
        s.knr = sknr;
        screen->setAstmSample(s);
        Show4KP(HemoraResults, okay);
    });
}

namespace {
using Detail = hemora::ICrossmatchScreen::Detail;
// The analyser's cell n: cells 0..3 are the ID column of test lines 0..3, cells 4..7 the ROE column.
QString kpCell(const hemora::ICrossmatchScreen& s, int n) { return s.detailCell(Detail::Crossmatch, n % 4, n / 4); }

void setVerdict(hemora::ICrossmatchScreen& s, bool compatible)
{
    if (compatible) {
        s.setVerdictButton(QStringLiteral("JA"), QColor(0, 255, 0), 24);
        s.setFindingText(QString());
    } else {
        s.setVerdictButton(QStringLiteral("NEIN"), QColor(255, 0, 0), 24);
        s.setVerdictButtonShown(true, true);
        s.setFollowUpVisible(false);
        platform::DoEvents();
    }
}
}  // namespace

unitgate::AnalyserVerdict crossmatchAnswer(const QString& verdictText)
{
    return crossmatchAnswer(verdictText, hemora::settings::integer(QStringLiteral("ASTM")),
                            hemora::settings::integer(QStringLiteral("ASTM1_KP")));
}

unitgate::AnalyserVerdict crossmatchAnswer(const QString& verdictText, int astm, int astm1Kp)
{
    using unitgate::AnalyserVerdict;
    if (astm == 3) {
        const QString t = verdictText.trimmed().toUpper();
        // Incompatible in either language, or naming a positive reaction.
        if (t.startsWith(QLatin1Char('I')) || t.startsWith(QLatin1String("UNVERTR")) || t.startsWith(QLatin1String("POS")))
            return AnalyserVerdict::Refuses;
        if (t.isEmpty()) return AnalyserVerdict::None;
        return t == QLatin1String("KOMPATIBEL") || t == QLatin1String("COMPATIBLE") ? AnalyserVerdict::Confirms : AnalyserVerdict::Unclear;
    }
    if (astm == 1 && astm1Kp == 1) {
        const QString t = rtrim(verdictText.toUpper());
        if (t.isEmpty()) return AnalyserVerdict::None;
        return t == QStringLiteral("VERTRÄGLICH") ? AnalyserVerdict::Confirms : AnalyserVerdict::Refuses;
    }
    return AnalyserVerdict::None;
}

unitgate::AnalyserVerdict judgeCrossmatch(const QString (&shown)[8], const QString (&known)[8], const QString& verdictText, int pairs)
{
    return judgeCrossmatch(shown, known, verdictText, {hemora::settings::integer(QStringLiteral("ASTM")),
                                                       hemora::settings::integer(QStringLiteral("ASTM1_KP")), pairs});
}

unitgate::AnalyserVerdict judgeCrossmatch(const QString (&shown)[8], const QString (&known)[8], const QString& verdictText,
                                          const CrossmatchReading& reading)
{
    using unitgate::AnalyserVerdict;
    int pairs = reading.pairs;
    // Cell i pairs with cell i + 4: there are four pairs at most.
    pairs = std::clamp(pairs, 0, 4);
    bool positive = false, allNegative = pairs > 0;
    for (int i = 0; i < pairs; ++i)
        for (const int cell : {i, i + 4}) {
            if (shown[cell].trimmed().startsWith(QLatin1Char('+'))) positive = true;
            if (known[cell] != QLatin1String("-")) allNegative = false;
        }
    // The analyser's own text may refuse or confirm, never outvote a reaction.
    const AnalyserVerdict text = crossmatchAnswer(verdictText, reading.astm, reading.astm1Kp);
    if (positive || text == AnalyserVerdict::Refuses) return AnalyserVerdict::Refuses;
    if (allNegative && (text == AnalyserVerdict::Confirms || text == AnalyserVerdict::None)) return AnalyserVerdict::Confirms;
    return AnalyserVerdict::Unclear;
}

namespace {

// The cells and text of one stored result line, named by the result definition as the takeover
// names them; the grades by the takeover's conversion.
unitgate::AnalyserVerdict judgeStoredLine(const QString& line, const QList<std::pair<long, QString>>& defs,
                                          const CrossmatchReading& reading)
{
    CASTMResultDetails components;
    CASTMResultDetail().FillResultDetail(line, components);
    QString shown[8], known[8], text;
    for (const auto& [pos, name] : defs) {
        for (int i = 1; i <= components.Count(); ++i) {
            const auto c = components.Item(i);
            if (c->POSNR.trimmed().toLong() != pos) continue;
            const QString n = name.toUpper();
            if (n == QLatin1String("KPERG1")) {
                text = c->Result();
            } else if (n.startsWith(QLatin1String("KPD1_")) && n.size() == 6) {
                const int cell = n.at(5).digitValue();
                if (cell < 1 || cell > 8) continue;
                QString orig = c->Result(), grade;
                CreateResult1(orig, grade);
                known[cell - 1] = rtrim(grade).isEmpty() ? QString() : grade;
                shown[cell - 1] = rtrim(grade).isEmpty() ? c->Result().trimmed() : grade;
            }
        }
    }
    return judgeCrossmatch(shown, known, text, reading);
}

}  // namespace

unitgate::AnalyserAnswer crossmatchAnswerOf(hemora::db::Database& db, const QString& pnr, const QString& knr, const QString& bart)
{
    return crossmatchAnswerOf(db, pnr, knr, bart,
                              {hemora::settings::integer(QStringLiteral("ASTM")), hemora::settings::integer(QStringLiteral("ASTM1_KP")),
                               hemora::settings::integer(QStringLiteral("ERG_DETAIL_KT_ANZ"))});
}

unitgate::AnalyserAnswer crossmatchAnswerOf(hemora::db::Database& db, const QString& pnr, const QString& knr, const QString& bart,
                                            const CrossmatchReading& reading)
{
    // Every filed run of her unit whatever its marker: an order or a cancel never lifts an answer,
    // only a newer run replaces it. Both tables belong to every site the program runs on.
    unitgate::AnalyserAnswer out;
    const hemora::db::Params keys{rtrim(pnr), rtrim(knr), rtrim(bart)};
    const QString unitRows = QStringLiteral("RTRIM(PNR) = ? AND RTRIM(KNR) = ? AND HEMORATEST = 'KP' AND (COALESCE(RTRIM(BART), '') = '' "
                                            "OR RTRIM(BART) = ?)");
    const hemora::db::Recordset latest = db.query(
        QStringLiteral("SELECT ASTMR, WANNEIN FROM ASTMSampleDetail WHERE ") + unitRows +
            QStringLiteral(" AND DETAILSTATUS IN ('RESULT', 'RESOK') ORDER BY WANNEIN DESC"),
        keys);
    if (latest.isEOF()) return out;
    const auto run = db.scalar(QStringLiteral("SELECT MAX(WANNEIN) FROM ASTMSamples WHERE ") + unitRows +
                                   QStringLiteral(" AND ASTMSTATUS IN ('RESULT', 'RESOK')"),
                               keys);
    out.wannein = run && !run->isNull() ? rtrim(run->toString()) : rtrim(latest.text(QStringLiteral("WANNEIN")));
    const hemora::db::Recordset defs = db.query(QStringLiteral("SELECT TestPos, HemoraDetail FROM ASTMResultDef WHERE Hemoratest = 'KP'"));
    QList<std::pair<long, QString>> named;
    for (const QVariantList& d : defs.rows())
        if (!d.at(0).isNull() && !d.at(1).isNull()) named.append({d.at(0).toString().trimmed().toLong(), d.at(1).toString().trimmed()});
    out.verdict = latest.isNull(QStringLiteral("ASTMR")) ? unitgate::AnalyserVerdict::Unclear
                                                       : judgeStoredLine(latest.text(QStringLiteral("ASTMR")), named, reading);
    // The analyser's corrections of that run answer as it does: either refusing refuses, and a
    // correction that says otherwise leaves the run unclear.
    const hemora::db::Recordset corrections = db.query(
        QStringLiteral("SELECT ASTMR FROM ASTMSampleDetail WHERE ") + unitRows + QStringLiteral(" AND DETAILSTATUS = 'KORR' AND RTRIM(WANNEIN) = ?"),
        hemora::db::Params(keys) << out.wannein);
    for (const QVariantList& c : corrections.rows()) {
        using unitgate::AnalyserVerdict;
        const AnalyserVerdict v = c.at(0).isNull() ? AnalyserVerdict::Unclear : judgeStoredLine(c.at(0).toString(), named, reading);
        if (v == AnalyserVerdict::Refuses || out.verdict == AnalyserVerdict::Refuses) out.verdict = AnalyserVerdict::Refuses;
        else if (v != out.verdict) out.verdict = AnalyserVerdict::Unclear;
    }
    return out;
}

unitgate::AnalyserVerdict crossmatchAnswerIn(const QString& resultLine, long position)
{
    return crossmatchAnswerIn(resultLine, position, hemora::settings::integer(QStringLiteral("ASTM")),
                              hemora::settings::integer(QStringLiteral("ASTM1_KP")));
}

unitgate::AnalyserVerdict crossmatchAnswerIn(const QString& resultLine, long position, int astm, int astm1Kp)
{
    CASTMResultDetails components;
    CASTMResultDetail().FillResultDetail(resultLine, components);
    for (int i = 1; i <= components.Count(); ++i) {
        const auto c = components.Item(i);
        if (c->POSNR.trimmed().toLong() == position) return crossmatchAnswer(c->Result(), astm, astm1Kp);
    }
    return unitgate::AnalyserVerdict::None;
}

namespace {
// The issue gate reads the analyser's answer itself when a verdict names its sample.
const bool readerRegistered = (unitgate::registerAnalyserAnswerReader(&crossmatchAnswerOf), true);
}  // namespace

void Show4KP(CASTMResultDetails& HemoraResults, bool& okay)
{
    hemora::Proc p("[mod_astm] Sub Show4KP(HemoraResults As CASTMResultDetails, okay As Boolean)",
                   {{"HemoraResults", hemora::objParam}, {"okay", okay}});
    hemora::ICrossmatchScreen* screen = hemora::ICrossmatchScreen::current();
    QString verdictText;
    // What this takeover brought for each cell: the program grade, or empty when the cell got
    // nothing or a grade the conversion does not know.
    QString known[8];
    bool written[8] = {};
    p(1, [&] { okay = true; });
    if (!screen) return;
    p(2, [&] {
        for (int i = 1; i <= HemoraResults.Count(); ++i) {
            const auto c = HemoraResults.Item(i);
            const QString name = c->HemoraDetail.toUpper();
            if (name == QLatin1String("KPERG1")) {
                verdictText = c->Result();
                continue;
            }
            if (!name.startsWith(QLatin1String("KPD1_")) || name.size() != 6) continue;
            const int n = name.at(5).digitValue();
            if (n < 1 || n > 8) continue;
            QString orig = c->Result(), grade;
            CreateResult1(orig, grade);
            // An unknown grade is shown as the analyser sent it, so the user sees what to judge.
            const QString shown = rtrim(grade).isEmpty() ? c->Result().trimmed() : grade;
            known[n - 1] = rtrim(grade).isEmpty() ? QString() : grade;
            written[n - 1] = !shown.isEmpty();
            if (written[n - 1]) screen->setDetailCell(Detail::Crossmatch, (n - 1) % 4, (n - 1) / 4, shown);
        }
    });
    p(3, [&] {
        const int pairs = std::clamp<int>(hemora::settings::integer(QStringLiteral("ERG_DETAIL_KT_ANZ")), 0, 4);
        QString shown[8];
        for (int i = 0; i < pairs; ++i)
            for (const int cell : {i, i + 4}) {
                // An examined cell this result left empty must not keep an earlier reading.
                if (!written[cell]) screen->setDetailCell(Detail::Crossmatch, cell % 4, cell / 4, QString());
                shown[cell] = kpCell(*screen, cell);
            }
        // The analyser's own text: kept for this request beside the cells, so neither the ring nor
        // the commit makes it "JA".
        const unitgate::AnalyserVerdict text = crossmatchAnswer(verdictText);
        screen->setAnalyserVerdict(text);
        const unitgate::AnalyserVerdict judged = judgeCrossmatch(shown, known, verdictText, pairs);
        using unitgate::AnalyserVerdict;
        if (judged == AnalyserVerdict::Refuses) {
            setVerdict(*screen, false);
        } else if (judged == AnalyserVerdict::Confirms) {
            setVerdict(*screen, true);
        } else {
            // No verdict of the analyser's: the red state keeps the unit from release until the
            // user has judged the reactions.
            setVerdict(*screen, false);
            platform::MsgBox(QStringLiteral("Das Analyseergebnis ergibt keine eindeutige Verträglichkeit.\r\n"
                                            "Bitte die Kreuzprobe von Hand eingeben."),
                             platform::vbExclamation, kCaption);
        }
    });
}

}  // namespace mod_astm
