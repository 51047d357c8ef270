// Whether a blood-group reading may stand: against the master data for a first reading, against
// the first reading for a second one. A disagreement is warned, logged and withdrawn.
#include "core/Clock.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module8_common.h"
#include "core/Settings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/BloodGroupCheck.h"
#include "data/Module8_checks.h"

#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/mod_hemorauh.h"
#include "platform/Platform.h"


using namespace hemora;
using Module8::common::warn;
using Module8::common::CRLF;
using lookups::rtrim;

namespace {


std::function<void()>& pauseHook()
{
    static std::function<void()> p;
    return p;
}

// One entry of BLUTGRUPPE.LOG: the stamp line, an empty line, the given lines, two empty lines.
void logMismatch(const QStringList& lines)
{
    const QDateTime now = clock::now();
    QString entry = now.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral("  ") + now.toString(QStringLiteral("H:mm:ss")) +
                    QLatin1Char(' ') + gUserCode + QLatin1Char(' ') + QString::number(gAppWindowCount) + CRLF + CRLF;
    for (const QString& l : lines) entry += l + CRLF;
    entry += CRLF + CRLF;
    appendAnsi(platform::ProgramFile(QStringLiteral("BLUTGRUPPE.LOG")), entry);
}

bool detailCheckDemanded()
{
    return settings::integer("CHECKPAT4SGPDETAIL") == 1 || settings::integer("BGR_LANG4AUTOMAT") == 1;
}

// The reading after its ABO group and Rh sign, split into the rest and the Kell sign.
std::pair<QString, QString> restAndKell(const QString& reading)
{
    QString rest = hemora::vb::trim(hemora::vb::trim(reading).mid(3));
    QString kell;
    if (rest.endsWith(QLatin1Char('+')) || rest.endsWith(QLatin1Char('-'))) {
        kell = rest.right(1);
        rest.chop(1);
    }
    return {rest, kell};
}

// The Ortho order after a mismatch with the master data.
void orthoOrder(const QString& Pnr, const QString& AUFNAHME, db::Database& db1)
{
    if (settings::integer("ORTHO_AUTOVIEW") != 1) return;
    QString name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst;
    short none = 0;
    Module7::get_patstamm_info(Pnr, name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst, db1, none);
    const QString limit =
        clock::today().addDays(-settings::integer("KIND_TAGE")).toString(QStringLiteral("yyyy.MM.dd"));
    const bool child = !gebdat.isEmpty() && gebdat >= limit;
    const bool first = AUFNAHME == QLatin1String("0001");
    const bool withFormula = settings::integer("ORTHO_BGRLANGWITHRHFO") == 1;
    OrthoTest test;
    test.pnr = Pnr;
    short* f = test.flags;  // flag n is f[n - 1]
    if (!child) {
        if (!first) {
            f[0] = f[1] = -1;
            if (detailCheckDemanded() && Module7::IsDoppelbestimmung(Pnr, AUFNAHME, db1)) {
                f[0] = 0;
                f[3] = f[4] = f[1] = -1;
                if (withFormula) f[7] = -1;
            }
        } else {
            f[3] = f[4] = f[1] = -1;
            if (withFormula) f[7] = -1;
        }
    } else if (settings::integer("KIND_ORTHO") == 1) {
        f[3] = f[0] = f[1] = -1;
        if (first) f[7] = -1;
    }
    std::vector<OrthoPatient> patients{{Pnr, QString(), AUFNAHME}};
    std::vector<OrthoTest> tests{test};
    service(lookupServices().Ortho_Export, "Ortho_Export")(patients, tests, db1);
}

}  // namespace

namespace Module8 {

void setBgrPruefungPauseForTest(std::function<void()> p)
{
    pauseHook() = std::move(p);
}

void bgr_pruefung(const QString& bgrtest, QString& bgrstamm1, const QString& bgr0, short code, short codecount,
                  const QString& AUFNAHME, const QString& Pnr, short& OK, const QString& efAnmerkung, QObject* stammform,
                  db::Database& db1, QString& eoz, const QString& sDWLang, const QString& sDWLangStamm, short iRhPosNeg,
                  short iRhPosNegstamm, BgrOverwrite* overwrite, const hemora::ReadingCells& cells)
{
    Proc p("[Module8] Sub bgr_pruefung(bgrtest As String, bgrstamm1 As String, bgr0 As String, code As Integer, "
           "codecount As Integer, AUFNAHME As String, Pnr As String, OK As Integer, efAnmerkung As String, stammform As "
           "Form, db1 As Database, eoz As String, sDWLang As String, sDWLangStamm As String, iRhPosNeg As Integer, "
           "iRhPosNegstamm As Integer)",
           {{"bgrtest", bgrtest}, {"bgrstamm1", bgrstamm1}, {"bgr0", bgr0}, {"code", int(code)},
            {"codecount", int(codecount)}, {"AUFNAHME", AUFNAHME}, {"Pnr", Pnr}, {"OK", int(OK)},
            {"efAnmerkung", efAnmerkung}, {"stammform", objParam}, {"db1", objParam}, {"eoz", eoz},
            {"sDWLang", sDWLang}, {"sDWLangStamm", sDWLangStamm}, {"iRhPosNeg", int(iRhPosNeg)},
            {"iRhPosNegstamm", int(iRhPosNegstamm)}});
    Q_UNUSED(stammform);
    LookupServices& svc = lookupServices();
    // Compared with the group as it stands, not as the screen read it (its dialogs came between).
    QString stored;
    db1.transaction([&] { stored = bloodgroup::storedGroup(db1, Pnr); });
    if (!stored.isNull()) bgrstamm1 = stored;
    const int masterLen = int(hemora::vb::trim(bgrstamm1).size());
    const int readLen = int(hemora::vb::trim(bgrtest).size());
    const int firstLen = int(hemora::vb::trim(bgr0).size());
    int cmp = 3;
    const QString remark = hemora::vb::trim(efAnmerkung);

    const auto withdraw = [&] { reset_codeandbgr(Pnr, AUFNAHME, db1); };
    // The patient's stored group as it stands now (not as the screen read it) is the reference of
    // every reading that confirms or records: a contradiction is said once and the determination
    // withdrawn, the stored group kept.
    // Judged on the read above, no dialog between them; the recording unit's gate reads it again.
    const auto contradictsMaster = [&] {
        const std::optional<QString> refusal = bloodgroup::checkAgainstGroup(stored, bgrtest);
        if (!refusal) return false;
        OK = 0;
        warn(*refusal);
        reset_codeandbgr(Pnr, AUFNAHME, db1, true);
        return true;
    };
    const auto recordFirst = [&] {
        OK = 1;
        // The cells go in with the reading, in its unit of work: neither stands without the other.
        service(svc.bgr_erstergebnis_eintrag, "bgr_erstergebnis_eintrag")(Pnr, AUFNAHME, bgrtest, 0, db1, cells);
        // -1: the writer refused it (another first reading stood meanwhile); 0: it failed and was
        // undone whole with its cells. Either way nothing else of it is stored.
        if (hemora::gBgrFirstResultDone != 1) {
            OK = 0;
            return;
        }
        if (settings::integer("DWLANG") == 1) service(svc.WriteErgDWLang4BGR, "WriteErgDWLang4BGR")(Pnr, AUFNAHME, sDWLang, db1);
        if (settings::integer("RHPOSNEG") == 1) service(svc.WriteRhPosNeg, "WriteRhPosNeg")(Pnr, AUFNAHME, iRhPosNeg, true, db1);
        if (remark.size() > 5) Module5::write_to_anmerkung(Pnr, AUFNAHME, remark, QStringLiteral("Dat_An"), db1);
        eoz = QStringLiteral("BGR1");
    };
    // A master "NB" or Rh "N" takes the reading's part only from a reading that confirms (a second
    // person's agreeing one, or one standing alone on a one-reading road): asked before the
    // confirming unit, which versions the master with the confirmation or not at all.
    BgrOverwrite answers;
    const auto askOverwrite = [&] {
        answers = {};
        if (settings::integer("BGRNB_OVERWRITE") != 1) return;
        QString current;
        db1.transaction([&] { current = bloodgroup::storedGroup(db1, Pnr); });
        if (bloodgroup::checkAgainstGroup(current, bgrtest)) return;
        if (current.left(2) == QLatin1String("NB") && !bloodgroup::abo(bgrtest).isEmpty())
            answers.abo = platform::MsgBox(QStringLiteral("BGR Stammdaten ist NB, wollen sie den Wert mit der aktuellen BGR ") +
                                               bgrtest.left(2) + QStringLiteral(" überschreiben ?"),
                                           platform::vbYesNo | platform::vbQuestion) == platform::vbYes;
        if (current.mid(2, 1) == QLatin1String("N") && !bloodgroup::sign(bgrtest).isEmpty())
            answers.sign = platform::MsgBox(QStringLiteral("RH-Faktor Stammdaten ist N, wollen sie den Wert mit dem aktuellen RH-Faktor ") +
                                                bgrtest.mid(2, 1) + QStringLiteral(" überschreiben ?"),
                                            platform::vbYesNo | platform::vbQuestion) == platform::vbYes;
        if (overwrite) *overwrite = answers;
        if ((answers.abo || answers.sign) && pauseHook()) pauseHook()();
    };
    if (overwrite) *overwrite = {};

    p(1, [&] {
        OK = 0;
        if (readLen < masterLen) cmp = std::max(readLen, 3);
    });
    const bool firstAdmission = hemora::vb::trim(AUFNAHME) == QLatin1String("0001");
    enum class Case { AgainstMaster, AgainstFirst, RecordOnly } which = Case::RecordOnly;
    if (codecount == 0) which = (!firstAdmission || masterLen >= 3) ? Case::AgainstMaster : Case::RecordOnly;
    else if (codecount == 1) which = Case::AgainstFirst;

    if (which == Case::RecordOnly) {
        p(4, [&] { recordFirst(); });
        return;
    }

    if (which == Case::AgainstMaster) {
        enum class Outcome { Failed, Ended, RecordOnly, Mismatch, Agrees } outcome = Outcome::Failed;
        p(5, [&] {
            if (settings::integer("BGR_TEST_TO_STAMM") != 1) {
                outcome = Outcome::Ended;
                return;
            }
            if (masterLen < 3) {
                outcome = Outcome::RecordOnly;
                return;
            }
            // A master without ABO or sign ("NBN", "A N") is compared in the parts it holds.
            if (bloodgroup::aboAndSign(bloodgroup::normalised(bgrstamm1)).isEmpty() && !bloodgroup::checkAgainstGroup(bgrstamm1, bgrtest)) {
                outcome = Outcome::Agrees;
                return;
            }
            cmp = std::min<int>(cmp, settings::integer("BGR_TEST_TO_STAMM_LEN"));
            const QString master = hemora::vb::trim(bgrstamm1).left(cmp);
            const QString reading = hemora::vb::trim(bgrtest).left(cmp);
            QString message;
            if (master != reading) {
                logMismatch({QStringLiteral("PATSTAMM-BGR -->   ") + master, QStringLiteral("EINGABE-BGR --->   ") + reading});
                message = QStringLiteral("Die eingegebene Blutgruppen stimmt nicht mit der im Patientenstamm überein! ");
            } else if (settings::integer("RHPOSNEG") == 1 && iRhPosNegstamm != iRhPosNeg) {
                message = QStringLiteral("Die eingegebene Kennung für RH-Faktor pos/neg Kennung stimmt nicht mit der im "
                                         "Patientenstamm überein! ");
            } else if (settings::integer("DWLANG") == 1 && rtrim(sDWLang) != rtrim(sDWLangStamm)) {
                message = QStringLiteral("Die Eingabe für DW-Lang stimmt nicht mit der im Patientenstamm überein! ");
            }
            outcome = message.isEmpty() ? Outcome::Agrees : Outcome::Mismatch;
            if (!message.isEmpty()) warn(message);
        });
        switch (outcome) {
        case Outcome::Failed:
        case Outcome::Ended: return;
        case Outcome::RecordOnly: p(8, [&] { recordFirst(); }); return;
        case Outcome::Mismatch:
            p(6, [&] { orthoOrder(Pnr, AUFNAHME, db1); });
            p(7, [&] { withdraw(); });
            return;
        case Outcome::Agrees: break;
        }
        bool refused = false;
        p(8, [&] { refused = contradictsMaster(); });
        if (refused) return;
        p(8, [&] { recordFirst(); });
        bool single = false;
        p(9, [&] {
            if (OK != 1) return;
            const bool doppel = detailCheckDemanded() && Module7::IsDoppelbestimmung(Pnr, AUFNAHME, db1);
            // Onto a master without ABO and sign ("NBN", "A N") the reading waits for another person's.
            single = !firstAdmission && settings::integer("BGR_KONTROLLE_ANZ_EINGABEN") == 1 && !doppel &&
                     !bloodgroup::aboAndSign(bloodgroup::normalised(bgrstamm1)).isEmpty();
            if (single) askOverwrite();
        });
        // Confirmed and validated only after the first reading was recorded.
        p.release(9, [&](const hemora::Released& r) {
            if (OK != 1 || !single) return;
            FiledResult confirmed;
            if (!service(svc.bgr_zweitergebnis_eintrag, "bgr_zweitergebnis_eintrag")(Pnr, AUFNAHME, bgrtest, db1, answers.abo,
                                                                                      answers.sign, &confirmed,
                                                                                      bloodgroup::Single::OwnFirstReading)) {
                OK = 0;
                return;
            }
            service(svc.SetVidierung4Tabelle, "SetVidierung4Tabelle")(r, QStringLiteral("PATBGR_A"), Pnr, AUFNAHME, confirmed, db1);
            if (settings::integer("DWLANG") == 1) service(svc.WriteErgDWLang4BGR, "WriteErgDWLang4BGR")(Pnr, AUFNAHME, sDWLang, db1);
            if (settings::integer("RHPOSNEG") == 1)
                service(svc.WriteRhPosNeg, "WriteRhPosNeg")(Pnr, AUFNAHME, iRhPosNeg, false, db1);
            eoz = QStringLiteral("BGR1");
        });
        return;
    }

    // Second reading against the first.
    QString message;
    p(10, [&] {
        cmp = std::min(firstLen, readLen);
        if (cmp < 3) {
            warn(QStringLiteral("Die Länge der Blutgruppeingabe 1 oder 2 ist kleiner 3!"));
            return;
        }
        bool detail = false;
        const int testLen = settings::integer("BGR_TEST_LEN");
        if (cmp < testLen) cmp = testLen;
        if (settings::integer("BGR_2_CHECK_TOTAL_LENGTH") == 0) cmp = testLen;
        if (settings::integer("BGR_1_UND_2_UNGLEICH_LANG") == 1) {
            cmp = std::min(firstLen, readLen);
            cmp = int(hemora::vb::trim(bgr0.left(cmp)).size());
            if (bgr0.left(3) != bgrtest.left(3)) detail = true;
            if (cmp >= 4) {
                const auto [rest0, kell0] = restAndKell(bgr0);
                const auto [rest1, kell1] = restAndKell(bgrtest);
                if (hemora::vb::trim(rest0).size() == hemora::vb::trim(rest1).size() && rest0 != rest1) detail = true;
                if (kell0.size() == kell1.size() && kell0 != kell1) detail = true;
            }
        }
        const QString first = (hemora::vb::trim(bgr0) + QString(9, QLatin1Char(' '))).left(cmp);
        const QString second = (hemora::vb::trim(bgrtest) + QString(12, QLatin1Char(' '))).left(cmp);
        if (first != second) {
            logMismatch({QStringLiteral("ERSTEINGABE-BGR   -->   ") + first, QStringLiteral("ZWEITEINGABE-BGR --->   ") + second,
                         QStringLiteral("AUFNAHME         --->   ") + AUFNAHME});
            message = QStringLiteral("Die Blutgruppe stimmt nicht mit der Ersteingabe überein!");
        } else if (detail) {
            message = QStringLiteral("Die Rhesusformel und/oder Kell stimmt nicht mit der Ersteingabe überein!");
        } else if (settings::integer("DWLANG") == 1 && !rtrim(sDWLangStamm).isEmpty() && rtrim(sDWLangStamm) != rtrim(sDWLang)) {
            message = QStringLiteral("Der DW-Langtext stimmt nicht mit der Ersteingabe überein!");
        }
        if (message.isEmpty()) {
            OK = 1;
            return;
        }
        warn(message);
    });
    if (!message.isEmpty()) p(11, [&] { withdraw(); });
    else if (OK == 1) p(12, [&] {
            if (!contradictsMaster()) askOverwrite();
        });
}

}  // namespace Module8
