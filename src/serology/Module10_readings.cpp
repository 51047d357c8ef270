// Module10: first and second blood-group reading, search pattern, emergency reading, the text
// composers, and the analyser hand-over of the readings.
#include "serology/Module10.h"

#include "core/CurrentRow.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/IAdmissionScreen.h"
#include "data/IBgrAnalysisScreen.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"
#include "data/Module9_frame.h"
#include "instruments/astm/CASTMResultIntake.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

namespace Module10 {

using namespace Module9::frame;
using hemora::objParam;
using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

const QString kKellMarker = QStringLiteral("KELLKELLKELLKELL");
const QString kRhMarker = QStringLiteral("RHFORMRHFORMRHFORMRHFORM");

void book(const QString& Pnr, const QString& aufnahme, const QString& kurzbez, Database& db1)
{
    if (Module5::services().Write_Leistung) Module5::services().Write_Leistung(Pnr, aufnahme, kurzbez, 1, db1);
}

// The Kell and Rh-formula raw rows of a reading, each only when its value is not blank.
void rawReadingRows(const QString& Pnr, const QString& aufnahme, const QString& rh, const QString& kell, Database& db1)
{
    if (!trim(kell).isEmpty()) {
        QString key = Pnr + aufnahme + kKellMarker + today() + timeOfDay();
        const QString k = QStringLiteral("KELL");
        Module5::write_to_rohdata(key, Pnr, aufnahme, k, k, k, k, kell, db1);
    }
    if (!trim(rh).isEmpty()) {
        QString key = Pnr + aufnahme + kRhMarker + today() + timeOfDay();
        const QString r = QStringLiteral("RHFORM");
        Module5::write_to_rohdata(key, Pnr, aufnahme, r, r, r, r, rh, db1);
    }
}

}  // namespace

// ---- analyser hand-over

namespace astm {

std::optional<QString> takeOverShown(const QString& Pnr, const QString& aufnahme, CASTMWork::Reading group, Database& db1)
{
    const hemora::IBgrAnalysisScreen* screen = hemora::bgrAnalysisScreen();
    if (!screen) return std::nullopt;
    using Set = hemora::IBgrAnalysisScreen::AstmSet;
    using CASTMWork::Reading;
    for (const auto& [set, reading] : {std::pair{Set::Bgr, group}, std::pair{Set::Rhfo, Reading::RhFormula},
                                       std::pair{Set::Abd, Reading::Abd}, std::pair{Set::Ab0, Reading::Ab0},
                                       std::pair{Set::Sgp, Reading::Sgp}}) {
        const auto s = screen->astmSample(set);
        // A set of another patient is no run of this reading.
        if (rtrim(s.pnr).isEmpty() || rtrim(s.pnr) != rtrim(Pnr)) continue;
        const CASTMWork::Take t{Pnr, aufnahme, reading, {}, {}, s.kisnr, s.hemoratest, s.wannein, userCodeDigits()};
        if (auto refused = CASTMWork::takeOver(db1, t)) return refused;
    }
    // The AutoVue run the entry shows, by its identifier and the records it read: never two readings of one run.
    if (const auto run = screen->autoVueRun(); !rtrim(run.file).isEmpty())
        return CASTMWork::takeOver(db1, {Pnr, aufnahme, CASTMWork::Reading::AutoVue, {}, {}, run.identifier, QStringLiteral("AUTOVUE"),
                                         run.stamp, userCodeDigits(), run.file, run.digest});
    return std::nullopt;
}

}  // namespace astm

// ---- blood-group text

void make_bgr(const QString& Rh_c_teil, const QString& rh_d_Teil, const QString& rh_eteil, const QString& bgrin,
              const QString& KELLtext, QString& kel, QString& rhform, QString& bgr)
{
    const QString group = bgrin.left(3);
    rhform = Rh_c_teil + rh_d_Teil + rh_eteil;
    kel = QString("");
    if (trim(rhform).size() < 6) rhform = QString("");
    if (!trim(KELLtext).isEmpty()) {
        if (KELLtext == QLatin1String("positiv")) kel = QStringLiteral("+");
        else if (KELLtext == QLatin1String("negativ")) kel = QStringLiteral("-");
    }
    if (trim(rhform).isEmpty()) kel = QString(7, QLatin1Char(' ')) + kel;
    bgr = trim(group + rhform) + kel;
}

void makePatbgr(QString& bgr, const QString& rhformel, short kell)
{
    const QString area = trim(rhformel).size() >= 6 ? rhformel : QString(6, QLatin1Char(' '));
    const QString head = bgr.left(3) + area;
    if (kell == -1) bgr = head + QLatin1Char('+');
    else if (kell == 1) bgr = head + QLatin1Char('-');
    else bgr = head;
}

QString normaliseLabel(const QString& text, const QString& withoutKell)
{
    const qsizetype at = text.indexOf(QLatin1String("Kell"));
    if (at < 0) return withoutKell;
    QString kept = text.left(std::max<qsizetype>(0, at - 1));
    const auto signed10 = [&](QChar sign) { return (kept + QString(7, QLatin1Char(' '))).left(10) + sign; };
    if (text.endsWith(QLatin1String("positiv"))) kept = signed10(QLatin1Char('+'));
    else if (text.endsWith(QLatin1String("negativ"))) kept = signed10(QLatin1Char('-'));
    return kept;
}

// ---- readings

void akut_handling(const QString& Pnr, const QString& AUFNAHME, SetList& sets, Database& db1)
{
    Proc p("[Module10] Sub akut_handling(Pnr As String, AUFNAHME As String, sql As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"sql", QStringLiteral("[SET]")}, {"db1", objParam}});
    p(1, [&] {
        // code2 itself is written by the confirmation of the stored-group gate (the first reading's writer).
        if (hemora::settings::integer(QStringLiteral("BGR_AKUT_IN_ARBPL")) == 0) {
            sets.emplace_back(QStringLiteral("Wanncode2"), stamp());
            sets.emplace_back(QStringLiteral("intdruck"), 1);
        }
        sets.emplace_back(QStringLiteral("Reagenz"), QStringLiteral("AKUT"));
    });
    const hemora::IAdmissionScreen* screen = hemora::admissionScreen();
    if (!screen) return;
    const hemora::ReactionRowReader& card = screen->serumCheckCard();
    if (trim(card.cellValue(0)).isEmpty()) return;
    short n = 5;
    p(2, [&] {
        if (hemora::settings::readNumber(hemora::settings::text(QStringLiteral("P1_UND_P2_NICHT_BEI_ROE"))) == 1 ||
            hemora::settings::text(QStringLiteral("SGP_ART")) == QLatin1String("SGP"))
            n = 3;
    });
    p(3, [&] {
        Write_spec_for_hemora::write_detail(Pnr, AUFNAHME, QStringLiteral("BGR1"), QStringLiteral("Serum-GP"),
                                            QStringLiteral("ID"), n, card, db1);
    });
    p(4, [&] {
        if (n != 5 || hemora::settings::integer(QStringLiteral("P1P2_VERRECHNUNG")) != 1) return;
        const bool p1 = !trim(card.cellValue(4)).isEmpty();
        const bool p2 = !trim(card.cellValue(5)).isEmpty();
        const QString one = trim(hemora::settings::text(QStringLiteral("P1P2_NUR_EINE_LEISTUNG")));
        if (!one.isEmpty()) {
            if (p1 || p2) book(Pnr, AUFNAHME, one, db1);
            return;
        }
        if (p1) book(Pnr, AUFNAHME, QStringLiteral("AKS/P"), db1);
        if (p2) book(Pnr, AUFNAHME, QStringLiteral("AKS/P"), db1);
    });
}

void bgr_erstergebnis_eintrag(const QString& Pnr, const QString& aufnahme, const QString& bgr, short akut,
                              Database& db1, const hemora::ReadingCells& cells)
{
    Proc p("[Module10] Sub bgr_erstergebnis_eintrag(Pnr As String, aufnahme As String, bgr As String, akut As "
           "Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bgr", bgr}, {"akut", int(akut)}, {"db1", objParam}});
    if (hemora::gBgrFirstResultDone == 0) {
        // Raw rows, emergency additions, determination row and service: one reading, whole or not at all.
        bool recorded = false;
        std::optional<QString> refusal;
        bool disagrees = false;
        // Inside a caller's unit a refusal is the caller's: thrown through it, said after it.
        const bool nested = db1.inTransaction();
        p(1, [&] {
            // A run refused after another was taken undoes the unit whole: no mark without its reading.
            try {
                atomically(db1, [&] {
                    // An emergency reading counts as confirmed at once where the gate finds it stands
                    // alone; any other is the first reading, refused when another workstation's stood meanwhile.
                    const bool single = akut != 0 && bloodgroup::acuteStandsAlone(db1, Pnr, aufnahme);
                    bloodgroup::Ask ask{Pnr, aufnahme, single ? bloodgroup::Road::SingleEntry : bloodgroup::Road::FirstReading, bgr};
                    if (single) ask.single = bloodgroup::Single::Acute;
                    const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(db1, ask);
                    refusal = verdict.refusal();
                    disagrees = verdict.disagrees();
                    if (refusal) return;
                    // The runs it was read from are taken over with it, or the reading is not stored.
                    refusal = astm::takeOverShown(Pnr, aufnahme, CASTMWork::Reading::FirstGroup, db1);
                    if (refusal) throw astm::RunRefused{};
                    QString rh(" "), kell(" ");
                    Module7::get_rh_and_kell(bgr, rh, kell);
                    rawReadingRows(Pnr, aufnahme, rh, kell, db1);
                    if (cells) cells(db1);
                    SetList sets;
                    if (akut != 0) akut_handling(Pnr, aufnahme, sets, db1);
                    sets.emplace_back(QStringLiteral("Wanncode1"), stamp());
                    sets.emplace_back(QStringLiteral("rh"), rh);
                    sets.emplace_back(QStringLiteral("kell"), kell);
                    if (single) {
                        sets.emplace_back(QStringLiteral("code1"), verdict.checked().person());
                        bloodgroup::confirm(db1, verdict.checked(), sets);
                    } else {
                        bloodgroup::recordFirstReading(db1, verdict.checked(), sets);
                    }
                    book(Pnr, aufnahme, QStringLiteral("BG"), db1);
                });
            } catch (const astm::RunRefused&) {
            } catch (const bloodgroup::Refused& r) {
                // What the reading's cells rest on is gone meanwhile: the unit is undone, nothing stands.
                refusal = r.text;
                disagrees = r.disagrees;
            }
            recorded = !refusal;
        });
        if (refusal) {
            hemora::gBgrFirstResultDone = kFirstResultRefused;
            if (nested) throw bloodgroup::Refused{*refusal, disagrees};
            platform::MsgBox(*refusal, platform::vbCritical);
            return;
        }
        if (recorded) hemora::gBgrFirstResultDone = 1;
    }
}

bool bgr_zweitergebnis_eintrag(const QString& Pnr, const QString& aufnahme, QString& bgr, Database& db1, bool overwriteAbo,
                               bool overwriteSign, hemora::FiledResult* filed, const hemora::ReadingCells& cells, bloodgroup::Single alone,
                               const QString& shown, bool tailAccepted)
{
    Proc p("[Module10] Sub bgr_zweitergebnis_eintrag(Pnr As String, aufnahme As String, bgr As String, db1 As "
           "Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bgr", bgr}, {"db1", objParam}});
    QString result = bgr;
    bool recorded = false;
    std::optional<QString> refusal;
    bool disagrees = false;
    hemora::FiledResult confirmed;
    // Inside a caller's unit a refusal is the caller's: nothing of its unit may stand without this reading.
    const bool nested = db1.inTransaction();
    p(1, [&] {
        try {
            atomically(db1, [&] {
                confirmed = {};
                // A second person's reading agreeing with this sample's first reading confirms it; on
                // the one-reading road its caller names, the gate finds whether the reading stands
                // alone. Either agrees with the patient's stored group as it stands; a part the reading
                // lacks is the master's.
                const bool single = alone != bloodgroup::Single::None;
                // A Kell the screen spelt out ("Kell positiv") is read as its sign.
                bloodgroup::Ask ask{Pnr, aufnahme, single ? bloodgroup::Road::SingleEntry : bloodgroup::Road::Confirmation,
                                    normaliseLabel(bgr, bgr)};
                ask.single = alone;
                ask.overwriteAbo = overwriteAbo;
                ask.overwriteSign = overwriteSign;
                // The master its screen's formula and Kell questions showed, and the person's answer.
                ask.shown = shown;
                ask.tailAccepted = tailAccepted;
                const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(db1, ask);
                refusal = verdict.refusal();
                disagrees = verdict.disagrees();
                if (refusal) return;
                const bloodgroup::Checked& merged = verdict.checked();
                // The reading is this patient's own as the caller handed it: no screen's label joins in.
                const QString b = normaliseLabel(merged.group(), merged.group());
                result = b;
                QString rh(" "), kell(" ");
                Module7::get_rh_and_kell(b, rh, kell);
                const QString ownRh = rh, ownKell = kell;
                const bool hasKell = !rtrim(kell).isEmpty();
                const bool hasRh = !rtrim(rh).isEmpty();
                const bool align = trim(aufnahme) == QLatin1String("0001") ||
                                   hemora::settings::integer(QStringLiteral("DONT_EDIT_PATSTAMM_BEI_BGR_NACHTEST")) != 1;
                // Never on the first reading's run: the runs it was read from are taken over with it.
                refusal = astm::takeOverShown(Pnr, aufnahme, CASTMWork::Reading::SecondGroup, db1);
                if (refusal) throw astm::RunRefused{};
                confirmed.result = merged.reading();
                confirmed.rows = bloodgroup::confirm(db1, merged,
                                    {{QStringLiteral("rh"), ownRh}, {QStringLiteral("kell"), ownKell}, {QStringLiteral("Wanncode2"), stamp()}});
                if (cells) cells(db1);
                // The master's "NB" or "N" the person answered to be replaced: versioned with this
                // confirmation, or not at all.
                if (merged.group().left(3) != merged.stored().left(3) && (overwriteAbo || overwriteSign) && !trim(merged.stored()).isEmpty())
                    bloodgroup::versionMaster(db1, merged);
                // The confirmed group into a master holding none, only now it is confirmed; a master's
                // own group is aligned below.
                else if (merged.reachesMaster() && trim(merged.stored()).isEmpty()) {
                    short wedit = 0;
                    Module9::edit_patstamm_bgr(merged, wedit, db1);
                }
                // The master alignment is composed on the master as the confirmation left it: a formula
                // of the master joined in against the sign refuses the confirmation as a whole.
                const hemora::db::Recordset master =
                    db1.query(QStringLiteral("SELECT kell, rh, aktiv FROM patstamm WHERE pnr = ? AND aktiv = -1"), {trim(Pnr)});
                std::optional<QString> kellItem, rhItem;
                std::optional<bloodgroup::Verdict> aligned;
                QString masterText;
                // The master's head as it stands after this confirmation: an "NB" or "N" the person
                // declined to replace stays, and a master without ABO and sign takes no formula or Kell.
                const QString storedHead = bloodgroup::normalised(merged.stored());
                QString head = trim(b).left(3);
                if (!trim(storedHead).isEmpty()) {
                    if (bloodgroup::abo(storedHead).isEmpty() && !overwriteAbo) head = (storedHead + QStringLiteral("   ")).left(2) + head.mid(2);
                    if (bloodgroup::sign(storedHead).isEmpty() && !overwriteSign) head = head.left(2) + (storedHead + QStringLiteral("   ")).mid(2, 1);
                }
                if (align && !master.isEOF() && !bloodgroup::aboAndSign(head).isEmpty()) {
                    int marker = 0;
                    const bool kellNull = master.isNull(QStringLiteral("kell"));
                    const QString mKell = trim(master.text(QStringLiteral("kell")));
                    if (hasKell) {
                        if (kellNull) {
                            kellItem = trim(kell);
                            marker = 2;
                        } else if (mKell != trim(kell)) {
                            kellItem = trim(kell);
                            marker = 1;
                        }
                    } else if (!kellNull) {
                        kell = mKell;
                        kellItem = kell;
                        marker = 3;
                    }
                    const bool rhNull = master.isNull(QStringLiteral("rh"));
                    const QString mRh = trim(master.text(QStringLiteral("rh")));
                    if (hasRh) {
                        if (rhNull) {
                            rhItem = trim(rh);
                            marker = 5;
                        } else if (mRh != trim(rh)) {
                            rhItem = trim(rh);
                            marker = 4;
                        }
                    } else if (!rhNull) {
                        rh = mRh;
                        rhItem = rh;
                        marker = 6;
                    }
                    // A Kell unlike the master's the person declared valid is written even where the
                    // formula changes nothing, and so is one filling an empty Kell.
                    if (marker >= 2 || (marker == 1 && (tailAccepted || mKell.isEmpty()))) {
                        masterText = head + (trim(rh) + QString(8, QLatin1Char(' '))).left(8) + (trim(kell) + QLatin1Char(' ')).left(1);
                        aligned = merged.withTail(trim(masterText).mid(3));
                        refusal = aligned->refusal();
                        if (refusal) throw astm::RunRefused{};
                    }
                }
                result = b;
                if (!align) return;
                if (aligned) {
                    bloodgroup::writeMaster(db1, aligned->checked(), rhItem, kellItem);
                    result = masterText;
                }
                rawReadingRows(Pnr, aufnahme, hasRh ? ownRh : QString(""), hasKell ? ownKell : QString(""), db1);
                if (hemora::settings::integer(QStringLiteral("LEISTUNGSSCHNITTSTELLE_BGR_NUR_EINMAL")) == 0 && hemora::gBgrFirstResultDone == 0)
                    book(Pnr, aufnahme, QStringLiteral("BG"), db1);
            });
        } catch (const astm::RunRefused&) {
        } catch (const bloodgroup::Refused& r) {
            // The master's writer refused after the confirmation: the unit is undone, nothing stands.
            refusal = r.text;
            disagrees = r.disagrees;
        }
        recorded = !refusal;
    });
    if (refusal) {
        if (nested) throw bloodgroup::Refused{*refusal, disagrees};
        hemora::db::afterUnit([text = *refusal] { platform::MsgBox(text, platform::vbCritical); });
        return false;
    }
    if (recorded) bgr = result;
    if (filed) *filed = recorded && p.outcome() == Proc::Completed ? confirmed : hemora::FiledResult{};
    platform::DoEvents();
    return recorded && p.outcome() == Proc::Completed;
}

bool bgr_suchmuster_eintrag(const QString& Pnr, const QString& aufnahme, const QString& bgr, Database& db1)
{
    Proc p("[Module10] Sub bgr_suchmuster_eintrag(Pnr As String, aufnahme As String, bgr As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"bgr", bgr}, {"db1", objParam}});
    bool written = false;
    p(1, [&] {
        atomically(db1, [&] {
            written = false;
            // The units are searched for the master's group: a reading against it is no pattern.
            const QString stored = bloodgroup::storedGroup(db1, Pnr);
            if (bloodgroup::checkAgainstGroup(stored, bgr)) return;
            // A master holding a text is the pattern as it stands ("NB" or "N" included); the reading
            // only while it holds none.
            const QString pattern = hemora::vb::trim(stored).isEmpty() ? bloodgroup::normalised(bgr) : bloodgroup::normalised(stored);
            exec(db1, QStringLiteral("UPDATE patkr_a SET bgrmuster = ? WHERE pnr = ? AND aktiv = -1"),
                 {txt(pattern.left(3)), trim(Pnr)});
            written = true;
        });
    });
    return written && p.outcome() == Proc::Completed;
}

std::optional<QString> firstReadingToMaster(const QString& Pnr, const QString& aufnahme, const QString& bgr, Database& db1)
{
    std::optional<QString> refusal;
    const auto store = [&] {
        // The first reading itself, on the one road it may reach the master (the gate decides).
        const bloodgroup::Verdict verdict = bloodgroup::checkAgainstStored(db1, {Pnr, aufnahme, bloodgroup::Road::FirstReading, bgr});
        refusal = verdict.refusal();
        if (refusal) return;
        // A master already holding a text keeps it: the reading waits for its confirmation.
        short wedit = 0;
        if (verdict.checked().reachesMaster()) Module9::edit_patstamm_bgr(verdict.checked(), wedit, db1);
        bgr_suchmuster_eintrag(Pnr, aufnahme, bgr, db1);
    };
    // Inside a caller's unit its refusal is the caller's: thrown through it.
    if (db1.inTransaction()) {
        atomically(db1, store);
        return refusal;
    }
    try {
        atomically(db1, store);
    } catch (const bloodgroup::Refused& r) {
        refusal = r.text;
    }
    return refusal;
}

}  // namespace Module10
