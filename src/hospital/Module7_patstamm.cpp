// Changes of the patient master with history: the active row replaced by a new version.
#include "hospital/Module7_hospital.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/PersonMatch.h"
#include "patients/Module6_kis.h"
#include "serology/mod_rhformel.h"
#include "platform/Platform.h"
#include "core/CurrentRow.h"
#include "core/UnitOfWork.h"

#include <functional>

namespace Module7 {

using namespace hemora;

namespace {

// The active version's values (trimmed, NULL as empty), read under lock inside the caller's unit of
// work; false without an active row.
bool readActive(const QString& pnr, Module6::PatstammVersion& v, QString* dwlang, QString* rhposneg, Database& db1)
{
    db::Recordset rs =
        db::readCurrentForUpdate(db1, QStringLiteral("patstamm"), {pnr},
                                 QStringLiteral("SELECT Name, vorname, BGR, SVNR, dvnr1, GESCHLECHT, gdat, gebdat, rh, KELL, dwlang, "
                                                "rhPosNeg FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                                 {pnr});
    if (rs.isEOF()) return false;
    const auto t = [&](const char* c) { return vb::trim(rs.text(QString::fromLatin1(c))); };
    v = {t("Name"), t("vorname"), t("gdat"), t("gebdat"), t("BGR"), t("rh"), t("KELL"), t("GESCHLECHT"), t("SVNR"), t("dvnr1")};
    if (dwlang) *dwlang = t("dwlang");
    if (rhposneg) *rhposneg = t("rhPosNeg");
    return true;
}

// A new version built from the active row read under lock and stored in the same unit of work: a
// version another workstation stored meanwhile (a blood group, a name) is never written back over.
// Only the taken row is written. False when nothing was stored; a writer that failed has told the
// user already, a refusal's text goes to `refusal`.
bool replaceActive(const person::Taken& who, const QString& origin, QString* dwlang, QString* rhposneg,
                   const std::function<bool(Module6::PatstammVersion&)>& change, QString& refusal, Database& db1)
{
    struct Undone {};
    bool written = false;
    try {
        db1.transaction([&] {
            written = false;
            refusal.clear();
            Module6::PatstammVersion v;
            if (!readActive(who.pnr(), v, dwlang, rhposneg, db1)) return;
            // The writer decides the person again under lock (person::grant) before it writes.
            if (!change(v)) return;
            if (!Module6::replacePatstamm(who, v, origin, true, db1, &refusal)) throw Undone{};
            written = true;
        });
    } catch (const Undone&) {
        return false;
    }
    return written;
}

void tell(const QString& refusal)
{
    if (!refusal.isEmpty())
        db::afterUnit([refusal] { platform::MsgBox(refusal, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenstamm")); });
}

}  // namespace

void Patientenstamm_Aendern(const QString& s_Message, short i_Art, const QString& s_Wert, const person::Taken& who,
                            bool& bEditYes, const QString& sWertLokal, Database& db1)
{
    const QString s_Pnr = who.pnr();
    Proc p("[Module7] Private Sub Patientenstamm_Aendern(s_Message As String, i_Art As Integer, s_Wert As String, s_Pnr "
           "As String, bEditYes As Boolean, sWertLokal As String, db1 As Database)",
           {{"s_Message", s_Message}, {"i_Art", int(i_Art)}, {"s_Wert", s_Wert}, {"s_Pnr", s_Pnr}, {"bEditYes", bEditYes},
            {"sWertLokal", sWertLokal}, {"db1", objParam}});
    p(1, [&] {
        if (settings::integer(QStringLiteral("HEMORA_TESTMODUS")) == 1) platform::MsgBox(QStringLiteral("Patsatmm_Aendern"));
    });
    if (settings::integer(QStringLiteral("PATEIN_NOCHANGEPATSTAMM")) == 1) return;
    int answer = platform::vbNo;
    p(3, [&] {
        bEditYes = false;
        answer = platform::MsgBox(s_Message + QStringLiteral(" soll der Patientenstamm entsprechend geändert werden?"),
                                  platform::vbYesNo);
    });
    if (p.left()) return;
    if (answer != platform::vbYes) {
        p(5, [&] {
            if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) return;
            QString* globals[] = {&gKisPatNr, &gKisSvNr, &gKisName, &gKisVorname, &gKisGebDat, &gKisGeschlecht};
            if (i_Art >= 1 && i_Art <= 6) *globals[i_Art - 1] = sWertLokal;
        });
        return;
    }
    p(6, [&] {
        bEditYes = true;
        const QString w = vb::trim(s_Wert);
        QString refusal;
        replaceActive(who, QStringLiteral("Patienten_Aufnahme"), nullptr, nullptr, [&](Module6::PatstammVersion& v) {
            switch (i_Art) {
            case 1: v.dvnr1 = w; break;
            case 2: v.svnr = w; break;
            case 3: v.name = w; break;
            case 4: v.vorname = w; break;
            case 5:
                if (w.mid(2, 1) == QLatin1String(".")) {
                    v.gdat = w;
                    v.gebdat = w.mid(6, 4) + QLatin1Char('.') + w.mid(3, 2) + QLatin1Char('.') + w.mid(0, 2);
                } else {
                    v.gebdat = w;
                    v.gdat = w.mid(8, 2) + QLatin1Char('.') + w.mid(5, 2) + QLatin1Char('.') + w.mid(0, 4);
                }
                break;
            case 6: v.geschlecht = w; break;
            default: break;
            }
            return true;
        }, refusal, db1);
        tell(refusal);
    });
}

QString Patientenstamm_Aendern4BGR(const person::Taken& who, const QString& sBGR, const QString& sRHFO, const QString& sKELL,
                                   const QString& shown, Database& db1)
{
    const QString sPNR = who.pnr();
    Proc p("[Module7] Sub Patientenstamm_Aendern4BGR(sPNR As String, sBGR As String, sRHFO As String, sKELL As String, "
           "db1 As Database)",
           {{"sPNR", sPNR}, {"sBGR", sBGR}, {"sRHFO", sRHFO}, {"sKELL", sKELL}, {"db1", objParam}});
    // The weak-D text and the Rh classification come with the other columns of the old version;
    // DWLANG and RHPOSNEG then write them as their own writers do.
    QString dwlang, rhposneg, written, refusal;
    p(1, [&] {
        // The hospital's group is compared with the master as it stands under the lock, and the new
        // group is the stored ABO and sign with the hospital's formula and Kell: a group corrected
        // elsewhere since the list was filled is never written back.
        QString group;
        const bool ok = replaceActive(who, QStringLiteral("Patienten_AufnahmeMoreKISInfo"), &dwlang, &rhposneg,
                                      [&](Module6::PatstammVersion& v) {
                                          // Formula and Kell onto the master's own ABO and sign, only
                                          // where it lacks them; one stored meanwhile is never replaced.
                                          bloodgroup::Ask ask{sPNR, QString(), bloodgroup::Road::Tail,
                                                              (sBGR + QStringLiteral("   ")).left(3) +
                                                                  (sRHFO.isEmpty() ? QStringLiteral("      ") : sRHFO) + sKELL};
                                          ask.shown = shown;
                                          ask.tailName = QStringLiteral("Rhesusformel und Kell vom KIS werden");
                                          const bloodgroup::Verdict tail = bloodgroup::checkAgainstStored(db1, ask);
                                          if (tail) {
                                              refusal = *tail;
                                              return false;
                                          }
                                          group = tail.checked().group();
                                          const auto [formula, kell] = bloodgroup::formulaAndKell(group);
                                          v.bgr = group;
                                          v.rh = formula;
                                          v.kell = kell;
                                          return true;
                                      },
                                      refusal, db1);
        if (ok) written = group;
    });
    tell(refusal);
    if (written.isNull()) return written;
    p(2, [&] {
        if (settings::integer(QStringLiteral("DWLANG")) == 1) mod_rhformel::UpdateDWLang4Patstamm(sPNR, dwlang, db1);
    });
    p(3, [&] {
        if (settings::integer(QStringLiteral("RHPOSNEG")) == 1) mod_rhformel::UpdateRHPosNeg4Patstammm(sPNR, rhposneg, db1);
    });
    return written;
}

void Patientenstamm_Leeren4BGR(const QString& sPNR, Database& db1)
{
    Proc p("[Module7] Sub Patientenstamm_Aendern4BGR(sPNR As String, sBGR As String, sRHFO As String, sKELL As String, "
           "db1 As Database)",
           {{"sPNR", sPNR}, {"sBGR", QString()}, {"sRHFO", QString()}, {"sKELL", QString()}, {"db1", objParam}});
    QString dwlang, rhposneg, refusal;
    bool written = false;
    p(1, [&] {
        // The withdrawal empties the group of the patient it withdraws; no outside number is involved.
        // The patient as the gate decides her; the writer's unit decides again under lock.
        std::optional<person::Taken> who;
        db1.transaction([&] {
            person::Decided d = person::admit(db1, sPNR, QString());
            refusal = d.refusal;
            who = std::move(d.taken);
        });
        if (!who) return;
        written = replaceActive(*who, QStringLiteral("Patienten_AufnahmeMoreKISInfo"), &dwlang, &rhposneg,
                                [&](Module6::PatstammVersion& v) {
                                    v.bgr.clear();
                                    v.rh.clear();
                                    v.kell.clear();
                                    return true;
                                },
                                refusal, db1);
    });
    tell(refusal);
    if (!written) return;
    p(2, [&] {
        if (settings::integer(QStringLiteral("DWLANG")) == 1) mod_rhformel::UpdateDWLang4Patstamm(sPNR, dwlang, db1);
    });
    p(3, [&] {
        if (settings::integer(QStringLiteral("RHPOSNEG")) == 1) mod_rhformel::UpdateRHPosNeg4Patstammm(sPNR, rhposneg, db1);
    });
}

}  // namespace Module7
