#include "patients/Module6_autologous.h"

#include "core/Clock.h"
#include "core/Module10_counters.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/UnitExpiry.h"
#include "data/IAdmissionScreen.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "data/Requests.h"
#include "data/SqlDialect.h"
#include "patients/AdmissionGlobals.h"
#include "patients/Module6_store.h"
#include "patients/mLindgauEigenblut.h"
#include "platform/Platform.h"

namespace Module6 {

using hemora::gAdmAufnahme;
using hemora::gAdmPnr;
using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace settings = hemora::settings;
using S = hemora::IAdmissionScreen;

namespace {
// "The column holds no admission": empty after the server's left trim, or NULL. The function
// names come from the settings, but only known names reach the statement.
QString noAdmission(const char* column)
{
    const QString c = QString::fromLatin1(column);
    return QStringLiteral("(%1(%2(%3)) = 0 OR %3 IS NULL)")
        .arg(hemora::sqldialect::lengthFunction(), hemora::sqldialect::trimFunction(), c);
}

QString firstKnr(const hemora::db::Recordset& rs) { return rs.RecordCount() > 0 ? trim(rs.text(QStringLiteral("knr"))) : QString(); }
}  // namespace

void bloodGroupRhKell(const QString& bgr, QString& rh, QString& kell)
{
    rh.clear();
    kell.clear();
    const QString t = rtrim(bgr);
    if (t.size() <= 3) return;
    rh = t.mid(3);
    const QChar last = t.back();
    if (last == QLatin1Char('+') || last == QLatin1Char('-')) {
        kell = last;
        rh = rtrim(rh);
        rh.chop(1);
    }
}

void autologousFollowUps(CommitRun& run, Database& db1)
{
    Proc p("[frmPateinneux1] Sub CWeiter_Click()");
    S* s = nullptr;
    p.guard(1801, [&] { s = &hemora::requireAdmissionScreen(); });
    if (p.left()) return;
    // The donation screen runs the commit with the box ticked and disabled: one more donation of the ward this month.
    p(1802, [&] {
        if (s->boxState(S::Box::C_E_BLUT_SPENDE) != 0 && !s->isBoxEnabled(S::Box::C_E_BLUT_SPENDE))
            Module10::ana_anz(QStringLiteral("EIG"), 0, s->listText(S::List::ComboStat), db1);
    });
    p(1803, [&] {
        const int lindgau = settings::integer("LINDGAU_EIGENBLUT");
        if (s->boxState(S::Box::C_E_BLUT_SPENDE) != 1 || (lindgau != 1 && lindgau != -1)) return;
        const bool known = s->isPanelVisible(S::Panel::PicPatN2);
        QString kisPat, name, vorname, gebdat, bgr, sex, svnr, rh, kell;
        if (known) {
            kisPat = s->knownPatient(S::Known::KisNumber);
            name = s->knownPatient(S::Known::Name);
            vorname = s->knownPatient(S::Known::FirstName);
            gebdat = s->knownPatient(S::Known::BirthDate);
            bgr = s->knownPatient(S::Known::BloodGroup);
            sex = s->knownPatient(S::Known::Sex);
            svnr = s->knownPatient(S::Known::SvNumber);
            bloodGroupRhKell(bgr, rh, kell);
        } else {
            kisPat = s->caption(S::Caption::LKisNr1);
            name = s->caption(S::Caption::LNameNeu);
            vorname = s->fieldText(S::Field::vorname);
            gebdat = s->fieldText(S::Field::TGebdat);
            sex = s->boxState(S::Box::OptionGeschlecht_0) != 0   ? QStringLiteral("M")
                  : s->boxState(S::Box::OptionGeschlecht_1) != 0 ? QStringLiteral("W")
                                                                  : QStringLiteral("U");
            svnr = s->fieldText(S::Field::TSVNR);
        }
        const QString infectious = s->boxState(S::Box::chk_infektioes) == 1 ? QStringLiteral("-1") : QStringLiteral("0");
        mLindgauEigenblut::Aufnahme2EBZwischenspeicher(run.pnr, run.aufnahme, kisPat, s->caption(S::Caption::tkisnr3), name,
                                                       vorname, gebdat, bgr, gebdat, sex, rh, kell, svnr, infectious,
                                                       QString(), db1);
    });
}

void Eigenblut_Eintrag(const QString& bart, short konsanzahl, Database& db1)
{
    Proc p("[Module6] Sub Eigenblut_Eintrag(bart As String, konsanzahl As Integer)",
           {{"konsanzahl", static_cast<int>(konsanzahl)}, {"bart", bart}});
    const QString openRows = QStringLiteral("pnr = ? AND ") + noAdmission("Aufnahme") + QStringLiteral(" AND aktiv = -1");
    // One read of the patient's master for the notes of every unit bound here; nothing of the
    // binding writes it.
    std::optional<hemora::HeldPatientRow> held;
    for (int pass = 0; pass < konsanzahl && !p.left(); ++pass) {
        QString candidate;
        bool open = false, free = false;
        hemora::db::Recordset rows;
        p(1, [&] {
            rows = db1.query(QStringLiteral("SELECT knr FROM eigblut WHERE ") + openRows + QStringLiteral(" ORDER BY wannein"), {gAdmPnr});
            open = rows.RecordCount() > 0;
        });
        // An open row with a unit number: the patient's earliest-expiring reserved unit of the
        // product, whatever its admission.
        p(2, [&] {
            bool withUnit = false;
            for (const QVariantList& r : rows.rows())
                withUnit = withUnit || (!r.at(0).isNull() && !trim(r.at(0).toString()).isEmpty());
            if (!withUnit) return;
            candidate = firstKnr(db1.query(QStringLiteral("SELECT knr FROM blutban1 WHERE pnr = ? AND bart = ? AND stat = 'RES' "
                                                          "AND aktiv = -1 ORDER BY abldat"),
                                           {gAdmPnr, trim(bart)}));
        });
        p(3, [&] {
            const hemora::db::Recordset units =
                db1.query(QStringLiteral("SELECT knr FROM blutban1 WHERE pnr = ? AND ") + noAdmission("aufnahme") +
                              QStringLiteral(" AND bart = ? AND stat = 'RES' AND aktiv = -1 ORDER BY abldat"),
                          {gAdmPnr, trim(bart)});
            free = units.RecordCount() > 0;
            if (free && candidate.isEmpty()) candidate = firstKnr(units);
        });
        p(4, [&] {
            if (!free && !open) {
                Module5::write_to_eigblut(gAdmPnr, bart, QString(), 1, gAdmAufnahme, db1);
            } else if (!free) {
                Module2::DBExecute(QStringLiteral("UPDATE eigblut SET Aufnahme = ? WHERE ") + openRows, db1, {gAdmAufnahme, gAdmPnr});
            } else {
                if (Butban1_update(bart, candidate, db1, held) && settings::integer("MEHRFACHKREUZEN") == 1)
                    db1.transaction([&] {
                        const unitgate::Decision gate =
                            unitgate::decide(db1, {candidate, bart, gAdmPnr, gAdmAufnahme, unitgate::Road::Autologous});
                        if (gate) Module5::write_to_konszu_all(gAdmPnr, gAdmAufnahme, bart, candidate, bart, db1, &*gate.permit);
                    });
            }
        });
    }
}

void Eigenblut_Tabelle_knr_aufnahme(const QString& bart, const QString& KNR, Database& db1)
{
    Proc p("[Module6] Sub Eigenblut_Tabelle_knr_aufnahme(bart As String, KNR As String)", {{"KNR", KNR}, {"bart", bart}});
    int found = 0;
    p(1, [&] {
        found = db1.query(QStringLiteral("SELECT knr FROM eigblut WHERE pnr = ? AND knr = ? AND aktiv = -1"), {gAdmPnr, KNR})
                    .RecordCount();
    });
    p(2, [&] {
        if (found == 0) Module5::write_to_eigblut(gAdmPnr, bart, KNR, 1, gAdmAufnahme, db1);
        else
            Module2::DBExecute(QStringLiteral("UPDATE eigblut SET Aufnahme = ? WHERE pnr = ? AND knr = ? AND aktiv = -1"), db1,
                               {gAdmAufnahme, gAdmPnr, KNR});
    });
}

void Butban1_update(const QString& bart, const QString& KNR, Database& db1)
{
    std::optional<hemora::HeldPatientRow> held;
    Butban1_update(bart, KNR, db1, held);
}

bool Butban1_update(const QString& bart, const QString& KNR, Database& db1, std::optional<hemora::HeldPatientRow>& held)
{
    Proc p("[Module6] Sub Butban1_update(bart As String, KNR As String)", {{"KNR", KNR}, {"bart", bart}});
    // Only while the unit is still reserved; a unit another workstation took meanwhile gets no
    // note, no movement and no count on the request.
    bool bound = false;
    // The note's patient is read under the binding's lock, only where a note prints and only once.
    const bool readMaster = !held && settings::integer("OHNE_KT_KONS_BEGL_BEI_AUSGABE") == 0 &&
                            Module9::statusServices().konsbegleitschein_bar && gAdmPnr == trim(gAdmPnr);
    std::optional<hemora::db::Recordset> master;
    QString refusal;
    p(1, [&] {
        db1.transaction([&] {
            bound = false;
            refusal.clear();
            master.reset();
            const hemora::db::Recordset unit =
                db1.query(QStringLiteral("SELECT aufnahme, abldat FROM blutban1 WHERE pnr = ? AND bart = ? AND knr = ? AND stat = 'RES' "
                                         "AND aktiv = -1") +
                              db1.forUpdate(),
                          {gAdmPnr, bart, KNR});
            if (unit.RecordCount() == 0) return;
            // Bound to its donor's admission only through the gate: never expired, never of a group
            // her stored group forbids; a refused unit stays reserved for her, and she is told.
            const unitgate::Decision gate = unitgate::decide(db1, {KNR, bart, gAdmPnr, gAdmAufnahme, unitgate::Road::Autologous});
            refusal = gate.text;
            if (!gate) return;
            const QString from = trim(unit.text(QStringLiteral("aufnahme")));
            DB_UPDATE::Update_Blutban1_STAT_AUFNAHME(QStringLiteral("BER"), gAdmAufnahme, KNR, bart, db1, &*gate.permit);
            // Her donation names the bag only as the gate bound it to her: under its grant.
            Eigenblut_Tabelle_knr_aufnahme(bart, KNR, db1);
            bound = true;
            // A unit reserved for another admission of the patient leaves that admission's request
            // one unit short again, so it does not read as served.
            if (bound && !from.isEmpty() && from != trim(gAdmAufnahme))
                requests::count(db1, requests::served(db1, KNR, bart, gAdmPnr, from), requests::Change::Freed);
            if (bound && readMaster) master = hemora::readPatientMasterRow(gAdmPnr, db1);
        });
    });
    if (!refusal.isEmpty()) platform::MsgBox(refusal, platform::vbExclamation);
    if (!bound) return false;
    if (master) held.emplace(gAdmPnr, std::move(*master));
    p(2, [&] {
        if (settings::integer("OHNE_KT_KONS_BEGL_BEI_AUSGABE") != 0) return;
        if (const auto& note = Module9::statusServices().konsbegleitschein_bar)
            note(KNR, bart, gAdmPnr, gAdmAufnahme, QStringLiteral("NEIN"), 0, db1);
    });
    p(3, [&] { Module5::write_to_konsbew(gAdmPnr, gAdmAufnahme, KNR, bart, 0, QStringLiteral("EIGENBLUT PATEIN"), 0, db1); });
    // Counted down on the row as it stands, never below 0: another workstation's change is kept.
    p(4, [&] {
        db1.transaction([&] {
            requests::count(db1, requests::served(db1, KNR, bart, gAdmPnr, gAdmAufnahme), requests::Change::Served);
        });
    });
    return true;
}

}  // namespace Module6
