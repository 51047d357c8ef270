// The order export: the analyses a workflow requests for a patient become AutoVue orders, a
// profile where the requested combination has one, else one order per analysis, and one
// crossmatch order per unit.
#include "instruments/ortho/Schnittstelle.h"

#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"

#include <array>
#include <iterator>

namespace Schnittstelle {

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;
namespace err = hemora::err;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

// The eight analysis flags of a line, Spezial to rh, as set (true) or clear.
using Flags = std::array<bool, 8>;

Flags flagsOf(const test& t)
{
    return {t.Spezial != 0, t.AntiScr != 0, t.PapAntiScr != 0, t.BluGr != 0, t.Serum != 0, t.AutoPoly != 0, t.DatPoly != 0, t.rh != 0};
}

// The profiles: each needs exactly its combination of Spezial, AntiScr, PapAntiScr, BluGr, Serum,
// AutoPoly, DatPoly, rh.
struct Profile {
    const char* pattern;
    const char* code;
};
constexpr Profile kProfiles[] = {
    {"xx-----x", "ZPABD_RH"},  {"-x------", "ZP1_AK"},    {"xx------", "ZPABD_AK"}, {"-x-xx---", "ZP_BG_AK"},
    {"-x-x----", "ZP_BG_AKS"}, {"xx-x----", "ZPK_BG_AK"}, {"xx-x---x", "ZPK_BG_AKS"}, {"-x-xx--x", "ZP_BGRHAK"},
    {"-----x--", "ZP_EK"},     {"---x--x-", "ZP_NS"},     {"-x-x---x", "ZP_QCBGRH"}, {"-------x", "ZP_RHU"},
    {"----x---", "ZP_SGP"},
};
constexpr const char* kSingleCodes[] = {"Spezial", "AntiScr", "PapAntiScr", "BluGr", "Serum", "AutoPoly", "DatPoly", "rh"};

const char* profileOf(const Flags& flags)
{
    for (const Profile& profile : kProfiles) {
        bool match = true;
        for (size_t i = 0; i < flags.size(); ++i) match = match && (profile.pattern[i] == 'x') == flags[i];
        if (match) return profile.code;
    }
    return nullptr;
}

// A stored birth date, "dd.mm.yyyy" or "yyyy.mm.dd"; anything else is no date (error 13).
QDate birthDate(const QString& text)
{
    QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("yyyy.MM.dd"));
    if (!d.isValid()) d = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch) + QStringLiteral(": \"") + text + QLatin1Char('"'));
    return d;
}

// Whether the patient's Rh formula is no longer requested by age: "W" and "M" from their limit
// on, unless the open admission screen asks for the formula.
bool overAgeLimit(const PATIENT& patient)
{
    QString key;
    if (patient.Geschlecht == QLatin1String("W")) key = QStringLiteral("ASTM_BGR_WITH_RHFO4FRAU");
    else if (patient.Geschlecht == QLatin1String("M")) key = QStringLiteral("ASTM_BGR_WITH_RHFO4MANN");
    else return false;
    const QString format = QStringLiteral("yyyy.MM.dd");
    const bool over = birthDate(patient.GebDat).addYears(settings::integer(key)).toString(format) <
                      hemora::clock::today().toString(format);
    const hemora::IAdmissionScreen* screen = hemora::admissionScreen();
    const bool ticked = screen && screen->boxState(hemora::IAdmissionScreen::Box::Rhesus) == 1;
    return over && !ticked;
}

// The patient's row of patstamm, else of patein; false when neither has one.
bool readPatient(PATIENT& patient, Database& db1)
{
    const QString statements[] = {
        QStringLiteral("SELECT PNR, NAME, VORNAME, GDAT, GESCHLECHT FROM patstamm WHERE PNR = ? AND aktiv = -1"),
        QStringLiteral("SELECT PNR, NAME, VORNAME, GDAT, GESCHLECHT FROM patein WHERE PNR = ? AND aktiv = -1"),
    };
    for (const QString& sql : statements) {
        const Recordset rs = db1.query(sql, {vb::trim(patient.Pnr)});
        if (rs.isEOF()) continue;
        patient.Pnr = vb::trim(rs.text(QStringLiteral("PNR")));
        patient.Name = vb::trim(rs.text(QStringLiteral("NAME")));
        patient.Vorname = vb::trim(rs.text(QStringLiteral("VORNAME")));
        patient.GebDat = vb::trim(rs.text(QStringLiteral("GDAT")));
        patient.Geschlecht = vb::trim(rs.text(QStringLiteral("GESCHLECHT")));
        patient.KNR = vb::trim(patient.KNR);
        return true;
    }
    return false;
}

// The identifier under which the analyser keeps the patient (AUTOVUE_PATNRTYP "1" to "4").
QString identifierOf(const PATIENT& patient, const QString& type, Database& db1)
{
    if (type == QLatin1String("1")) return patient.Pnr;
    QString sql, column;
    if (type == QLatin1String("2") || type == QLatin1String("3")) {
        // The admission's current row: a case corrected away lives on in its retired version.
        sql = QStringLiteral("SELECT KISNR, INTNUMMER FROM patdat WHERE PNR = ? AND aktiv = -1 ORDER BY aufnahme, wannein");
        column = type == QLatin1String("2") ? QStringLiteral("KISNR") : QStringLiteral("INTNUMMER");
    } else if (type == QLatin1String("4")) {
        sql = QStringLiteral("SELECT TAGESNUMM FROM patdat WHERE PNR = ? AND aktiv = -1 ORDER BY aufnahme, wannein");
        column = QStringLiteral("TAGESNUMM");
    } else {
        return QString();
    }
    Recordset rs = db1.query(sql, {patient.Pnr});
    if (!rs.isEOF()) {
        rs.MoveLast();
        if (!rs.isNull(column)) return vb::trim(rs.text(column));
    }
    QString birth = patient.GebDat, kisBirth;
    format_gebdat_mm_dd_yyyy_punkt(birth, kisBirth);
    return GetKisNr(patient.Name, patient.Vorname, kisBirth, db1);
}

Order makeOrder(const QString& code, const QString& type, const QString& probenId, Database& db1)
{
    Order order;
    const Order names = GetTestText(code, type, db1);
    order.STUTestName = names.STUTestName;
    order.TestName = names.TestName;
    order.ProbenId = probenId;
    order.Prioritaet = QStringLiteral("N");
    return order;
}

}  // namespace

short Ortho_Export(std::vector<PATIENT>& P_Patient, std::vector<test>& P_Tests, Database& db1)
{
    Proc p("[Schnittstelle] Public Function Ortho_Export(P_Patient() As PATIENT, P_Tests() As test, db1 As Database) As Integer",
           {{"P_Patient", objParam}, {"P_Tests", objParam}, {"db1", objParam}});
    short result = 0;
    bool firstCrossmatch = true;
    bool run = false;
    std::vector<Order> orders;
    Header header;
    p(1, [&] {
        run = GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("WRITE"), QStringLiteral("1"),
                                db1) == QLatin1String("1");
        header.Datum = hemora::clock::now();
    });
    if (!run) return result;
    const bool onlyFirstAsEk = settings::readNumber(settings::text(QStringLiteral("ASTM_KP_EK_ONLY_FIRST"))) == 1;

    for (PATIENT& patient : P_Patient) {
        if (p.left()) break;
        bool found = false;
        p.guard(2, [&] { found = readPatient(patient, db1); });
        if (p.left()) break;
        if (!found) return -1;
        QString type, identifier, probenId;
        p(3, [&] {
            type = GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("PatNrTyp"),
                                     QStringLiteral("1"), db1);
        });
        p(4, [&] { identifier = identifierOf(patient, type, db1); });
        p(5, [&] {
            probenId = identifier;
            if (settings::text(QStringLiteral("ASTMGERAET")) == QLatin1String("DATAVUE"))
                probenId = hemora::service(hemora::lookupServices().GetStandKst4Aufnahme, "GetStandKst4Aufnahme")(
                    patient.Pnr, patient.Aufnahme, db1);
        });
        for (size_t i = 0; i < P_Tests.size() && !p.left(); ++i) {
            test& line = P_Tests[i];
            if (line.Pnr != patient.Pnr || vb::trim(line.KNR) != vb::trim(patient.KNR)) continue;
            p(6, [&] {
                if (overAgeLimit(patient)) line.rh = 0;
            });
            bool profile = false;
            p(7, [&] {
                const Flags flags = flagsOf(line);
                if (const char* code = profileOf(flags)) {
                    orders.push_back(makeOrder(QString::fromLatin1(code), QString(), probenId, db1));
                    profile = true;
                    return;
                }
                for (size_t f = 0; f < flags.size(); ++f)
                    if (flags[f]) orders.push_back(makeOrder(QString::fromLatin1(kSingleCodes[f]), QStringLiteral("N"), probenId, db1));
            });
            if (profile || line.Kreuzprobe == 0) continue;
            // From the first crossmatch line on, every line of the list is a crossmatch order.
            for (size_t k = i; k < P_Tests.size() && !p.left(); ++k) {
                p(8, [&] {
                    const bool ek = onlyFirstAsEk && firstCrossmatch;
                    Order order = ek ? makeOrder(QStringLiteral("ZP_KRTSTEK"), QString(), probenId, db1)
                                     : makeOrder(QStringLiteral("ZP_KRTST"), QStringLiteral("NX01-22"), probenId, db1);
                    order.KNR = vb::trim(P_Tests[k].KNR);
                    orders.push_back(order);
                    firstCrossmatch = false;
                });
            }
            break;
        }
        p(9, [&] { patient.Pnr = vb::trim(identifier); });
    }
    if (p.left()) return result;
    p(10, [&] {
        if (orders.empty()) orders.emplace_back();
        Export_to_Ortho(header, P_Patient, orders, db1);
    });
    return result;
}

short Ortho_Export(std::vector<hemora::OrthoPatient>& patients, std::vector<hemora::OrthoTest>& tests, Database& db1)
{
    std::vector<PATIENT> records;
    for (const hemora::OrthoPatient& x : patients) {
        PATIENT r;
        r.Pnr = x.pnr;
        r.KNR = x.field11;
        r.Aufnahme = x.aufnahme;
        records.push_back(r);
    }
    std::vector<test> lines;
    for (const hemora::OrthoTest& x : tests) {
        test t;
        t.Pnr = x.pnr;
        t.KNR = x.text2;
        short* const fields[] = {&t.Spezial, &t.AntiScr, &t.PapAntiScr, &t.BluGr, &t.Serum, &t.AutoPoly, &t.DatPoly, &t.rh, &t.Kreuzprobe};
        for (size_t f = 0; f < std::size(fields); ++f) *fields[f] = x.flags[f];
        lines.push_back(t);
    }
    const short result = Ortho_Export(records, lines, db1);
    // The caller's lists as the export left them: identifiers in place, rh cleared by age.
    for (size_t i = 0; i < patients.size(); ++i) {
        patients[i].pnr = records[i].Pnr;
        patients[i].field11 = records[i].KNR;
    }
    for (size_t i = 0; i < tests.size(); ++i) tests[i].flags[7] = lines[i].rh;
    return result;
}

}  // namespace Schnittstelle
