// The hospital-system part of the further admission.
#include "patients/Module6_kis.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "core/CurrentRow.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "data/PersonMatch.h"
#include "patients/KisLabValues.h"
#include "patients/Module6_admission.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

namespace Module6 {

using namespace hemora;
using S = IAdmissionScreen;

namespace {

// A writer that failed has reported its error already; the unit is rolled back without a second one.
struct Abandoned {};

void mustComplete(const std::function<void()>& writer)
{
    if (Proc::outcomeOf(writer) != Proc::Completed) throw Abandoned{};
}

// The columns the writer sets on a new version; every other column is carried from the old one.
void anotherNumber(const QString& pnr, const QString& hospital, const QString& local)
{
    platform::MsgBox(QStringLiteral("Der LIC vom KIS (") + vb::trim(hospital) + QStringLiteral(") und der von Patient ") + vb::trim(pnr) +
                         QStringLiteral(" (") + vb::trim(local) +
                         QStringLiteral(") stimmen NICHT überein: die Stammdaten des Patienten werden nicht überschrieben."),
                     platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
}

}  // namespace

bool sameSvnr(const QString& local, const QString& whole, const QString& shown)
{
    const QString l = vb::trim(local);
    return l == vb::trim(whole) || l == vb::trim(shown);
}

bool replacePatstamm(const person::Taken& who, const PatstammVersion& given, const QString& origin, bool pending, Database& db1,
                     QString* refusal)
{
    const QString pnr = who.pnr();
    bool written = false;
    QString refused;
    try {
        db1.transaction([&] {
            refused.clear();
            const db::Recordset old =
                db::readCurrentForUpdate(db1, QStringLiteral("patstamm"), {pnr}, QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {pnr});
            if (old.isEOF()) return;
            const QString oldLic = old.isNull(QStringLiteral("dvnr1")) ? QString() : old.text(QStringLiteral("dvnr1"));
            // The decision taken again on the locked row: another number meanwhile, or the number
            // it takes carried by another row or a queued new patient, is refused.
            person::Decided granted = person::grant(db1, who);
            if (!granted) {
                refused = granted.refusal;
                return;
            }
            const person::Taken row = *granted.taken;
            PatstammVersion v = given;
            // No number but its own or the one it was taken for reaches the row.
            if (!vb::trim(v.dvnr1).isEmpty() && vb::trim(v.dvnr1) != vb::trim(oldLic) && vb::trim(v.dvnr1) != who.lic()) {
                refused = QStringLiteral("Patient %1 wurde nicht für die KIS-Patientennummer %2 zugeordnet: es wird nichts gespeichert.")
                              .arg(pnr, vb::trim(v.dvnr1));
                return;
            }
            if (v.keepBloodGroup) {
                const auto column = [&](const char* c) { return old.isNull(QString::fromLatin1(c)) ? QString() : old.text(QString::fromLatin1(c)); };
                v.bgr = column("Bgr");
                v.rh = column("rh");
                v.kell = column("kell");
            }
            // The group as the locked row holds it, emptied by a withdrawal, or a new one compared with it.
            const QString stored = old.isNull(QStringLiteral("Bgr")) ? QString() : old.text(QStringLiteral("Bgr"));
            const bloodgroup::Road road = v.keepBloodGroup || v.bgr == stored ? bloodgroup::Road::Keep
                                          : vb::trim(v.bgr).isEmpty()         ? bloodgroup::Road::Clear
                                                                              : bloodgroup::Road::SingleEntry;
            bloodgroup::Ask ask{pnr, {}, road, v.bgr};
            ask.single = bloodgroup::Single::Admission;
            const bloodgroup::Verdict group = bloodgroup::checkAgainstStored(db1, ask);
            if (group) return;
            QString werein = QStringLiteral(" "), wannein = QStringLiteral(" ");
            if (pending) {
                // A pending row left over from an abandoned change stays pending: it is parked for the
                // moment of the activation, which then takes only the row written here.
                db1.execute(QStringLiteral("UPDATE patstamm SET aktiv = -9 WHERE pnr = ? AND aktiv = -2"), {pnr});
                mustComplete([&] {
                    Module5::write_to_patstamm_version(row, v.name, v.vorname, v.gdat, v.gebdat, group.checked(), v.rh, v.kell,
                                                       v.geschlecht, v.svnr, werein, wannein, -2, db1);
                });
                mustComplete([&] { DB_UPDATE::update_patstamm_aktiv(pnr, origin, db1); });
                db1.execute(QStringLiteral("UPDATE patstamm SET aktiv = -1 WHERE pnr = ? AND aktiv = -2"), {pnr});
                db1.execute(QStringLiteral("UPDATE patstamm SET aktiv = -2 WHERE pnr = ? AND aktiv = -9"), {pnr});
            } else {
                mustComplete([&] { DB_UPDATE::update_patstamm_aktiv(pnr, origin, db1); });
                mustComplete([&] {
                    Module5::write_to_patstamm(row, v.name, v.vorname, v.gdat, v.gebdat, group.checked(), v.rh, v.kell, v.geschlecht,
                                               v.svnr, werein, wannein, -1, db1);
                });
            }
            // Columns outside the writer's (weak-D text, Rh classification, ...) must not be lost.
            Module5::carryOverMasterColumns(pnr, old, db1);
            written = true;
        });
    } catch (const Abandoned&) {
        return false;
    }
    if (refusal) *refusal = refused;
    else if (!refused.isEmpty())
        hemora::db::afterUnit([refused] { platform::MsgBox(refused, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenstamm")); });
    return written;
}

void kis_abgleich(Proc& p, IAdmissionScreen& s, const person::Taken& who, QString& birth, Database& db1)
{
    const QString pnr = who.pnr();
    QString lname, lfirst, sex, hname, hfirst;
    p(31, [&] {
        lname = vb::trim(s.matchingPatientCell(QStringLiteral("Name")));
        lfirst = vb::trim(s.matchingPatientCell(QStringLiteral("vorname")));
    });
    p(32, [&] {
        birth = vb::trim(s.caption(S::Caption::LKISGEBDAT));
        sex = vb::trim(s.caption(S::Caption::LKisGeschl).toUpper());
        hname = vb::trim(s.caption(S::Caption::Lkisname).toUpper());
        hfirst = vb::trim(s.caption(S::Caption::LKISVorname).toUpper());
    });
    if (settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1) {
        QString hlic, llic;
        p(33, [&] {
            hlic = vb::trim(s.caption(S::Caption::Lkislic));
            llic = vb::trim(s.matchingPatientCell(QStringLiteral("LIC")));
        });
        // An empty hospital number is never offered over the local one.
        if (p.left() || vb::rtrim(hlic) == vb::rtrim(llic) || hlic.isEmpty()) return;
        // A marked row carrying another number is another person: his number is never overwritten.
        if (person::carriesOther(hlic, llic)) {
            p(34, [&] { anotherNumber(pnr, hlic, llic); });
            p(37, [&] { s.setCaption(S::Caption::Lkislic, llic); });
            return;
        }
        int answer = platform::vbNo;
        p(34, [&] {
            answer = platform::MsgBox(QStringLiteral("LIC vom KIS (") + vb::rtrim(hlic) +
                                          QStringLiteral(") ungleich zum LIC von Hemora (") + vb::rtrim(llic) +
                                          QStringLiteral(") !!\r\nsoll der LIC vom KIS übernommen werden "),
                                      platform::vbYesNo | platform::vbCritical, QStringLiteral("Patientenaufnahme"));
        });
        if (answer == platform::vbYes) {
            bool refusedNumber = false;
            p(35, [&] {
                // The taken row alone takes the number, decided again under lock: carried meanwhile
                // by another row or a queued new patient, it is refused naming the carrier.
                QString moved;
                db1.transaction([&] {
                    moved.clear();
                    const person::Decided granted = person::grant(db1, who);
                    if (!granted) {
                        moved = granted.refusal;
                        return;
                    }
                    mod_hemorauh::DuplicateDBRowOnlyPNR(QStringLiteral("PATSTAMM"), pnr, true, QStringLiteral("DVNR1"), granted.taken->lic(),
                                                        QStringLiteral("INTPST"), vb::rtrim(pnr) + mod_tools::CreateWannein(),
                                                        QString(), QString(), QString(), QString(), QString(), QString(), db1);
                });
                if (!moved.isEmpty()) platform::MsgBox(moved, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
                refusedNumber = !moved.isEmpty();
            });
            // A refused number is not shown as hers.
            p(36, [&] { s.setCaption(S::Caption::Lkislic, refusedNumber ? llic : hlic); });
        } else {
            p(37, [&] { s.setCaption(S::Caption::Lkislic, llic); });
        }
        return;
    }
    QString tag;
    p(38, [&] {
        // The marking is the user's choice, but a row carrying another number keeps its person's data.
        const QString llic = s.matchingPatientCell(QStringLiteral("LIC"));
        if (person::carriesOther(s.caption(S::Caption::Lkislic), llic)) {
            anotherNumber(pnr, s.caption(S::Caption::Lkislic), llic);
            return;
        }
        // A spelling of the same name is taken over as the hospital writes it; another name is asked below.
        if (hname + hfirst != lname + lfirst) {
            tag = QStringLiteral("M6_mehrfachaufnahme_53250");
            return;
        }
        const bool licDiffers = vb::rtrim(s.caption(S::Caption::Lkislic)) != vb::rtrim(s.matchingPatientCell(QStringLiteral("LIC")));
        const bool svnrDiffers = !sameSvnr(s.matchingPatientCell(QStringLiteral("SVNR")), s.hospitalPatient(S::Hospital::SvNumber),
                                           s.caption(S::Caption::Lkissvnr));
        if (!licDiffers && !svnrDiffers) return;
        if (platform::MsgBox(QStringLiteral("KIS PatID oder SVNR sind unterschiedlich !! sollen die KIS-Daten übernommen werden ?"),
                             platform::vbYesNo | platform::vbQuestion, QStringLiteral("Patientenaufnahme")) == platform::vbYes)
            tag = QStringLiteral("M6_mehrfachaufnahme_53251");
    });
    if (p.left() || tag.isEmpty()) return;
    // Another birth date or name ("MANN 1" is not "MANN 2") may be another person: only a person who
    // saw both records decides.
    p(381, [&] {
        const QString local = vb::trim(s.matchingPatientCell(QStringLiteral("gdat")));
        const QString hospital = Module8::ChangeDat2DDMMYYYY(birth);
        const bool otherBirth = !local.isEmpty() && local != vb::trim(hospital);
        const bool otherName = !person::sameName(hname, lname) || !person::sameName(hfirst, lfirst);
        if (!otherBirth && !otherName) return;
        const QString head = otherBirth ? QStringLiteral("Das Geburtsdatum vom KIS weicht vom markierten Patienten ab!")
                                        : QStringLiteral("Der Name vom KIS weicht vom markierten Patienten ab!");
        const int answer = platform::MsgBox(
            head + QStringLiteral("\r\nKIS: ") + hname + QLatin1Char(' ') +
                hfirst + QStringLiteral(" geb. ") + hospital + QStringLiteral("\r\nHemora: ") + vb::trim(pnr) + QLatin1Char(' ') +
                lname + QLatin1Char(' ') + lfirst + QStringLiteral(" geb. ") + local +
                QStringLiteral("\r\nSollen die KIS-Daten trotzdem übernommen werden?"),
            platform::vbYesNo | platform::vbQuestion | platform::vbDefaultButton2, QStringLiteral("Patientenaufnahme"));
        if (answer != platform::vbYes) tag.clear();
    });
    if (p.left() || tag.isEmpty()) return;
    p(39, [&] {
        // The identity comes from the hospital; the blood group stays as the master holds it now.
        PatstammVersion v;
        v.keepBloodGroup = true;
        v.name = hname;
        v.vorname = hfirst;
        v.gdat = birth;
        v.gebdat = birth;
        v.geschlecht = sex;
        v.svnr = vb::trim(s.hospitalPatient(S::Hospital::SvNumber));
        v.dvnr1 = vb::trim(s.caption(S::Caption::Lkislic));
        // Nothing stored is said, never passed over in silence.
        if (!replacePatstamm(who, v, tag, false, db1))
            platform::MsgBox(QStringLiteral("Die Stammdaten des Patienten ") + vb::trim(pnr) +
                                 QStringLiteral(" wurden nicht aus dem KIS übernommen."),
                             platform::vbExclamation, QStringLiteral("KIS-Abgleich"));
    });
}

bool kis_history(IAdmissionScreen& s, const QString& vonwo, const QString& pnr, Database& db1)
{
    if (vonwo != QLatin1String("KIS") || settings::integer(QStringLiteral("BEFUND_LINDGAU")) != 1) return false;
    Info_daten(pnr, s.caption(S::Caption::Lkismac20), db1);
    if (s.bPatUnterschiedlich()) {
        const std::pair<const QString*, S::Known> header[] = {
            {&gKisPatNr, S::Known::KisNumber}, {&gKisSvNr, S::Known::SvNumber},    {&gKisName, S::Known::Name},
            {&gKisVorname, S::Known::FirstName}, {&gKisGebDat, S::Known::BirthDate}, {&gKisGeschlecht, S::Known::Sex}};
        for (const auto& [value, field] : header)
            if (!vb::rtrim(*value).isEmpty()) s.setKnownPatient(field, *value);
    }
    if (settings::integer(QStringLiteral("HEMORA_TESTMODUS")) == 1)
        platform::MsgBox(QStringLiteral("Lindgau Mehrfachaufnahme ") + gKisVorname);
    return true;
}

void kis_entry_fields(IAdmissionScreen& s, Database& db1)
{
    s.setCaption(S::Caption::LKisNr1, s.caption(S::Caption::Lkislic));
    const bool direct = settings::integer(QStringLiteral("GET_FROM_DUKO")) == 1 ||
                        settings::integer(QStringLiteral("GET_FROM_PCS")) >= 1 ||
                        settings::integer(QStringLiteral("GET_FROM_SAP")) >= 1 ||
                        settings::integer(QStringLiteral("PATDAT_SYSTEMA")) == 1;
    if (!direct) {
        s.setHospitalMac(s.caption(S::Caption::Lkismac20));
    } else {
        s.setHospitalMac(s.fieldText(S::Field::TKisNr));
        if (settings::integer(QStringLiteral("SAP_ANFORDERUNG")) == 1) s.setHospitalMac(s.caption(S::Caption::Lkismac20));
    }
    s.setCaptionVisible(S::Caption::L_GebName_Mehrfach, !vb::trim(s.caption(S::Caption::L_GebName_Mehrfach)).isEmpty());
    s.setCaptionVisible(S::Caption::L_titel_mehrfach, !vb::trim(s.caption(S::Caption::L_titel_mehrfach)).isEmpty());
    s.setFieldText(S::Field::TSVNR, s.hospitalPatient(S::Hospital::SvNumber));
    s.setFieldText(S::Field::TGebdat, s.caption(S::Caption::LKISGEBDAT));
    s.setFieldText(S::Field::vorname, s.caption(S::Caption::LKISVorname));
    s.setCaptionEnabled(S::Caption::LKisNr1, false);
    for (S::Field f : {S::Field::TGebdat, S::Field::vorname, S::Field::TSVNR}) s.setFieldEnabled(f, false);
    if (s.caption(S::Caption::LKISKlasse) == QLatin1String("X")) {
        s.setBoxState(S::Box::ChKlasse, 1);
        s.setFieldText(S::Field::TKlasse, QStringLiteral("S"));
    }
    const QString sex = s.caption(S::Caption::LKisGeschl);
    if (sex == QLatin1String("M") || sex == QLatin1String("W")) {
        for (S::Box b : {S::Box::OptionGeschlecht_0, S::Box::OptionGeschlecht_1, S::Box::OptionGeschlecht_2}) s.setBoxEnabled(b, false);
        s.setBoxState(sex == QLatin1String("M") ? S::Box::OptionGeschlecht_0 : S::Box::OptionGeschlecht_1, 1);
    }
    make_station(db1);
}

void kis_lab_values(IAdmissionScreen& s, Database& db1)
{
    const QString lic = vb::trim(s.caption(S::Caption::Lkislic));
    const QString mac = vb::trim(s.caption(S::Caption::Lkismac20));
    if (lic.isEmpty() || mac.isEmpty() || settings::integer(QStringLiteral("RB_BEI_AUFNAHME")) != 1) return;
    if (settings::integer(QStringLiteral("GET_ANFORDERUNG_RFC")) == 1) AusfuellenBefunddaten_FRMPateinLGA(s, lic, mac, db1);
    else AusfuellenBefunddaten_FRMPatein(s, lic, mac, db1);
}

}  // namespace Module6
