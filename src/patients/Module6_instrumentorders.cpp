// The analyser orders of a stored admission, in the channel the setting ASTM chooses: 1 antibody
// screening or blood group, 2 blood group only (rows of the exchange tables), 3 the Ortho export.
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/takeover/mod_astm.h"
#include "instruments/takeover/mod_bgrtagesnum.h"
#include "patients/Module6_store.h"
#include "platform/Platform.h"

namespace Module6 {

using hemora::HemoraError;
using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace settings = hemora::settings;
using S = hemora::IAdmissionScreen;

namespace {

const QString kAstmError = QStringLiteral("ASTM-Fehler");

bool firstAdmission(const CommitRun& run) { return run.aufnahme == QLatin1String("0001"); }

QString birthDate(const CommitRun& run, const S& s)
{
    return firstAdmission(run) ? s.fieldText(S::Field::TGebdat) : s.knownPatient(S::Known::BirthDate);
}

// The fiftieth birthday of a birth date "dd.mm.yyyy"; a text that is no date is error 13.
QDate fiftiethBirthday(const QString& gebdat)
{
    const QDate d = QDate::fromString(trim(gebdat), QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) throw HemoraError(hemora::err::TypeMismatch);
    return d.addYears(50);
}

// One order row and its detail row with the P and O lines, for the program test code `code` with
// the analyser codes t1 and t2; each failure is shown and ends the order.
void writeOrder(CommitRun& run, const S& s, const QString& code, const QString& t1, const QString& t2, Database& db1)
{
    if (settings::integer("DIAMED_DATABASE_LOCAL") == 1)
        mod_bgrtagesnum::GetBGRTagesNumTestbetrieb(run.pnr, run.aufnahme, run.tagesnummer, db1);
    else
        mod_bgrtagesnum::GetBGRTagesNum(run.pnr, run.aufnahme, run.tagesnummer, db1);
    hemora::astm::AnalyserOrder order;
    order.pnr = run.pnr;
    order.aufnahme = run.aufnahme;
    order.hemoraTest = code;
    order.astmTest1 = t1;
    order.astmTest2 = t2;
    order.dayNumber = run.tagesnummer;
    order.userCode = hemora::gUserCode;
    order.patientId = firstAdmission(run)
                          ? s.caption(S::Caption::LNameNeu) + QLatin1Char(' ') + s.fieldText(S::Field::vorname)
                          : s.knownPatient(S::Known::Name) + QLatin1Char(' ') + s.knownPatient(S::Known::FirstName);
    if (hemora::astm::writeAnalyserOrder(order, db1) == hemora::astm::OrderResult::NoDayNumber)
        platform::MsgBox(QStringLiteral("Ohne ") + settings::text("BEZ_MAC") + QStringLiteral(" keine Aufnahme für Analysenautomaten"),
                         platform::vbCritical, QStringLiteral("ASTM - Services"));
}

// Reads the codes again for a refined test code; an unmapped one goes out with empty codes.
void writeChosen(CommitRun& run, const S& s, const QString& code, QString t1, QString t2, Database& db1)
{
    if (code != QLatin1String("BGR")) mod_astm::ReadASTMTest(code, t1, t2, db1);
    writeOrder(run, s, code, t1, t2, db1);
}

void orthoOrder(CommitRun& run, const S& s, Database& db1)
{
    if (s.boxState(S::Box::ChBgrBest) != 1 || settings::integer("ORTHO_AUTOVIEW") != 1 ||
        settings::integer("ASTM_BGRORDER_DIREKT_JA") != 1 || s.boxState(S::Box::chkAuftrtag4Automaten) != 1)
        return;
    hemora::OrthoTest test;
    QString name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst;
    short none = 0;
    Module7::get_patstamm_info(run.pnr, name, vorname, gdat, gebdat, sex, bgr, svnr, dvnr1, intpst, db1, none);
    if (gebdat.isEmpty() && firstAdmission(run)) gebdat = Module8::ChangeDat2YYYYMMDD(s.fieldText(S::Field::TGebdat));
    const QString limit =
        hemora::clock::today().addDays(-settings::integer("KIND_TAGE")).toString(QStringLiteral("yyyy.MM.dd"));
    const bool child = gebdat >= limit;
    const bool first = firstAdmission(run);
    const bool withFormula = settings::integer("ORTHO_BGRLANGWITHRHFO") == 1;
    // The flags of the test record: 1 short check, 2 antibody screening, 4 blood group, 5 serum
    // counter-check, 8 Rh formula (flag n is f[n - 1]).
    short* f = test.flags;
    short& spezial = f[0];
    short& antiScr = f[1];
    short& bgrFlag = f[3];
    short& serum = f[4];
    short& rh = f[7];
    if (!child && !first) {
        spezial = antiScr = -1;
        const bool detail = settings::integer("CHECKPAT4SGPDETAIL") == 1 || settings::integer("BGR_LANG4AUTOMAT") == 1;
        if (detail && Module7::IsDoppelbestimmung(run.pnr, run.aufnahme, db1)) {
            spezial = 0;
            bgrFlag = serum = antiScr = -1;
            if (withFormula) rh = -1;
        }
    } else if (!child) {
        bgrFlag = serum = antiScr = -1;
        if (withFormula) rh = -1;
    } else if (settings::integer("KIND_ORTHO") == 1) {
        bgrFlag = spezial = antiScr = -1;
        if (first) rh = -1;
    }
    if (!child) antiScr = s.boxState(S::Box::C_AK_scr) == 1 ? -1 : 0;
    std::vector<hemora::OrthoPatient> patients{{run.pnr, QString(QLatin1String("")), run.aufnahme}};
    test.pnr = run.pnr;
    test.text2 = QString(QLatin1String(""));
    std::vector<hemora::OrthoTest> tests{test};
    hemora::service(hemora::lookupServices().Ortho_Export, "Ortho_Export")(patients, tests, db1);
}

}  // namespace

void instrumentOrders(CommitRun& run, Database& db1)
{
    const int channel = settings::integer("ASTM");
    if (channel < 1 || channel > 3) return;
    Proc p("[frmPateinneux1] Sub CWeiter_Click()");
    S* s = nullptr;
    p.guard(1701, [&] { s = &hemora::requireAdmissionScreen(); });
    if (p.left()) return;
    const bool bgr = s->boxState(S::Box::ChBgrBest) == 1;
    const bool selectByAge = settings::integer("SELECT_BGR_FOR_DIAMED") == 1;
    const auto noBgrMapping = [] {
        platform::MsgBox(QStringLiteral("Kann kein File für Analysenautomaten BGR-Bestimmung erstellen"), platform::vbCritical,
                         kAstmError);
    };
    if (channel == 1) {
        p(1702, [&] {
            if (bgr || s->boxState(S::Box::C_AK_scr) != 1) return;
            QString t1, t2;
            mod_astm::ReadASTMTest(QStringLiteral("AKST"), t1, t2, db1);
            // A site without an antibody-screening test on its analyser: silently no order.
            if (!rtrim(t1).isEmpty()) writeOrder(run, *s, QStringLiteral("AKST"), t1, t2, db1);
        });
        p(1703, [&] {
            if (!bgr) return;
            QString sex = s->knownPatient(S::Known::Sex);
            if (rtrim(sex).size() != 1)
                sex = s->boxState(S::Box::OptionGeschlecht_1) != 0 ? QStringLiteral("W") : QStringLiteral("M");
            QString t1, t2;
            mod_astm::ReadASTMTest(QStringLiteral("BGR"), t1, t2, db1);
            if (rtrim(t1).isEmpty()) return noBgrMapping();
            QString code = QStringLiteral("BGR");
            if (selectByAge) {
                const QString today = hemora::clock::today().toString(QStringLiteral("yyyy.MM.dd"));
                // On the fiftieth birthday itself not yet over fifty.
                run.ueber50 = fiftiethBirthday(birthDate(run, *s)).toString(QStringLiteral("yyyy.MM.dd")) < today ? -1 : 0;
                if (hemora::gPatIsChild != 0) code = QStringLiteral("BGRNB");
                else if (sex != QLatin1String("W") || run.ueber50 != 0) code = QStringLiteral("BGRO50");
            }
            writeChosen(run, *s, code, t1, t2, db1);
        });
    } else if (channel == 2) {
        p(1704, [&] {
            if (!bgr) return;
            QString t1, t2;
            mod_astm::ReadASTMTest(QStringLiteral("BGR"), t1, t2, db1);
            if (rtrim(t1).isEmpty()) return noBgrMapping();
            QString code = QStringLiteral("BGR");
            if (selectByAge) {
                // From the first moment of the fiftieth birthday on.
                run.ueber50 = QDateTime(fiftiethBirthday(birthDate(run, *s)), QTime(0, 0)) < hemora::clock::now() ? -1 : 0;
                if (hemora::gPatIsChild != 0) code = QStringLiteral("BGRNB");
                else if (run.ueber50 != 0) code = QStringLiteral("BGRO50");
            }
            writeChosen(run, *s, code, t1, t2, db1);
        });
    } else {
        p(1705, [&] { orthoOrder(run, *s, db1); });
    }
}

}  // namespace Module6
