// The HL7 findings outbox: one header per hand-over (START until complete, then OK) and one row per
// reported value: blood group, Rh, Rh formula, Kell, then the antibody, Coombs and remark lines of
// the print job.
#include "hospital/exports/FindingsExports.h"
#include "data/PersonMatch.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module5_Frame.h"
#include "platform/Platform.h"

#include <vector>

namespace HMLOCREP_1 {

using namespace hemora;
using vb::trim;

namespace {

// A key of the outbox: patient, admission and case, date, time, user code and a random part. A key
// already present in its table is drawn again with a new random part.
QString newKey(Database& db1, const char* table, const char* column, const QString& Pnr, const QString& Aufnahme,
               const QString& kisnr)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QDateTime now = clock::now();
        const QString key = Pnr + Aufnahme + kisnr + now.toString(QStringLiteral("yyyy.MM.dd")) +
                            now.toString(QStringLiteral("HH:mm:ss")) + trim(gUserCode) +
                            QString::number(Module5::frame::rndInt(32000));
        if (!db1.scalar(QStringLiteral("SELECT 1 FROM ") + QString::fromLatin1(table) + QStringLiteral(" WHERE ") +
                            QString::fromLatin1(column) + QStringLiteral(" = ?"),
                        {key}))
            return key;
    }
    throw HemoraError(err::InternalError, QStringLiteral("Kein freier Schlüssel in ") + QString::fromLatin1(table));
}

// The analysis number of a short name, empty when the catalogue has no active row.
std::optional<QString> analysisNumber(Database& db1, const QString& kurzname)
{
    const db::Recordset rs =
        db1.query(QStringLiteral("SELECT INTHL7NR FROM hl7_anal_nr WHERE kurzname = ? AND aktiv = -1"), {kurzname});
    if (rs.isEOF()) return std::nullopt;
    return trim(rs.text(QStringLiteral("INTHL7NR")));
}

struct Remark {
    const char* marker;
    const char* text;
};
constexpr Remark kRemarks[] = {
    {"Du", "Du = Als Spender Rhesus POSITIV --- Als Empfänger Rhesus NEGATIV"},
    {"Dw", "Dweak = Als Spender Rhesus POSITIV --- Als Empfänger Rhesus NEGATIV"},
    {"D6", "D(VI) = Als Spender Rhesus POSITIV --- Als Empfänger Rhesus NEGATIV"},
    {"Dp", "Dpartial = Als Spender Rhesus POSITIV --- Als Empfänger Rhesus NEGATIV"},
};

}  // namespace

void check_analyse(QString& Analyse, const QString& art)
{
    Proc p("[HMLOCREP_1] Sub check_analyse(Analyse As String, art As String)", {{"Analyse", Analyse}, {"art", art}});
    p(1, [&] {
        const QString a = trim(art);
        if (a == trim(settings::text(QStringLiteral("AK_SCREE_TESTBEZEICHNUNG")))) Analyse = QStringLiteral("AK-S");
        else if (a == trim(settings::text(QStringLiteral("BEFUND_ANTIKOERPER_TEXT")))) Analyse = QStringLiteral("AK-I");
        else if (a == QLatin1String("DCT:")) Analyse = QStringLiteral("DC");
        else if (a == QLatin1String("mDCT:")) Analyse = QStringLiteral("MC");
    });
}

void befundschreiben_HL7(const hemora::Released& r, const QString& kisnr, const QString& BGR, const QString& rh, const QString& rhform,
                         const QString& kell, const QString& station, const QString& konto, const QString& Pnr,
                         const QString& Aufnahme, const QString& name, const QString& vorname, const QString& gebdat,
                         const QString& geschlecht, const QString& jobnr, Database& db1)
{
    r.require();
    Proc p("[HMLOCREP_1] Sub befundschreiben_HL7(kisnr As String, BGR As String, rh As String, rhform As String,kell As "
           "String, station As String, konto As String, Pnr As String,Aufnahme As String, name As String, vorname As "
           "String, gebdat As String,geschlecht As String, jobnr As String, db1 As Database)",
           {{"kisnr", kisnr}, {"BGR", BGR}, {"rh", rh}, {"rhform", rhform}, {"kell", kell}, {"station", station},
            {"konto", konto}, {"Pnr", Pnr}, {"Aufnahme", Aufnahme}, {"name", name}, {"vorname", vorname},
            {"gebdat", gebdat}, {"geschlecht", geschlecht}, {"jobnr", jobnr}, {"db1", objParam}});
    using Module5::frame::Row;
    QString header;
    // A step gone on from after an error, also one of a procedure it called, leaves the hand-over
    // incomplete: its header then stays START, which the HL7 side never takes.
    const Proc::Outcome outcome = Proc::outcomeOf([&] {
        // 1. The header, START while its rows are written; rows without it would belong to no hand-over.
        // A case that belongs to another hospital patient by now never carries her finding.
        p.guard(1, [&] {
            if (const QString refusal = person::findingCaseRefusal(db1, Pnr, kisnr); !refusal.isEmpty())
                throw HemoraError(err::InternalError, refusal);
            header = newKey(db1, "HL7_ANAL_HEADER", "INTHL7HEADER", Pnr, Aufnahme, kisnr);
            const QDateTime now = clock::now();
            Row(QStringLiteral("HL7_ANAL_HEADER"))("INTHL7HEADER", header)("KISNR", kisnr)("PNR", Pnr)("AUFNAHME", Aufnahme)(
                "AKTIV", -1)("WANNEIN", now.toString(QStringLiteral("yyyyMMddHHmmss")))("WEREIN", trim(gUserCode))(
                "STATUS", QStringLiteral("START"))
                .insert(db1);
        });
        if (p.left()) return;
        int lfdnr = 1;
        const auto valueRow = [&](const QString& nr, const QString& wert, const QString& anmerkung, const QVariant& lastValue) {
            Row row(QStringLiteral("HL7_ANAL_OB"));
            row("INTHL7OB", newKey(db1, "HL7_ANAL_OB", "INTHL7OB", Pnr, Aufnahme, kisnr))("INTHL7HEADER", header)("INTHL7NR", nr)(
                "WERT", wert)("AKTIV", -1)("LFDNR", lfdnr)("ANMERKUNG", anmerkung);
            if (lastValue.isValid()) row("LAST_VALUE", lastValue);
            row.insert(db1);
        };
        // 2. Blood group, Rh, Rh formula and Kell; their catalogue rows must be there.
        const auto required = [&](const char* kurz) {
            const std::optional<QString> nr = analysisNumber(db1, QString::fromLatin1(kurz));
            if (!nr)
                throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord) + QStringLiteral(": hl7_anal_nr ") +
                                                            QString::fromLatin1(kurz));
            return *nr;
        };
        QString weakD;
        if (!trim(rhform).isEmpty())
            for (const Remark& r : kRemarks)
                if (rhform.contains(QLatin1String(r.marker))) weakD = QString::fromUtf8(r.text);
        p(2, [&] {
            valueRow(required("BGR"), BGR, weakD, {});
            ++lfdnr;
        });
        p(3, [&] {
            valueRow(required("RH"), rh, QString(), {});
            ++lfdnr;
        });
        p(4, [&] {
            if (trim(rhform).isEmpty()) return;
            valueRow(required("RHFORM"), trim(rhform), QString(), {});
            ++lfdnr;
        });
        p(5, [&] {
            if (trim(kell).isEmpty()) return;
            valueRow(required("KELL"), trim(kell), QString(), {});
            ++lfdnr;
        });

        // 3. The job's print lines on this workstation, in the order the findings print wrote them.
        db::Recordset lines;
        p(6, [&] {
            lines = db1.query(QStringLiteral("SELECT ART, INHALT, ANM FROM befuakan WHERE JOBNR = ? AND COMPNAME = ? AND "
                                             "AKTIV = -1 ORDER BY Intbakan"),
                              {jobnr, gWorkstation});
        });
        // 4. First pass: short names and continuation markers.
        std::vector<QString> shortName, marker;
        p(7, [&] {
            for (lines.MoveFirst(); !lines.isEOF(); lines.MoveNext()) {
                QString a;
                check_analyse(a, trim(lines.text(QStringLiteral("ART"))));
                shortName.push_back(a);
            }
            for (size_t k = 0; k < shortName.size(); ++k)
                marker.push_back(k + 1 < shortName.size() && shortName[k + 1] == shortName[k] ? QStringLiteral("CA")
                                                                                               : QStringLiteral("CM"));
        });
        // 5. Second pass: the value and remark rows.
        const QString screening = trim(settings::text(QStringLiteral("AK_SCREE_TESTBEZEICHNUNG")));
        const QString antibodies = trim(settings::text(QStringLiteral("BEFUND_ANTIKOERPER_TEXT")));
        const QString prefix = QStringLiteral("Antikörper Suchtest ");
        size_t k = 0;
        for (lines.MoveFirst(); !lines.isEOF() && k < marker.size() && !p.left(); lines.MoveNext(), ++k) {
            p(8, [&] {
                if (lines.isNull(QStringLiteral("INHALT")) || trim(lines.text(QStringLiteral("INHALT"))).isEmpty()) return;
                const QString inhalt = trim(lines.text(QStringLiteral("INHALT")));
                QString value = inhalt;
                if (value.size() > 20 && value.left(20) == prefix) value = value.mid(20);
                const QString art = trim(lines.text(QStringLiteral("ART")));
                QString kurz;
                if (art == screening) kurz = QStringLiteral("AK-S");
                else if (art == antibodies) kurz = QStringLiteral("AK-I");
                else if (art == QLatin1String("DCT:")) kurz = QStringLiteral("DC");
                else if (art == QLatin1String("mDCT:")) kurz = QStringLiteral("MC");
                else if (art != QLatin1String("Bemerkung") && art != QLatin1String("Anm.:")) return;
                if (kurz.isEmpty()) {
                    valueRow(QStringLiteral("ANMERKUNG"), QString(), inhalt, {});
                } else if (const std::optional<QString> nr = analysisNumber(db1, kurz)) {
                    valueRow(*nr, value, trim(lines.text(QStringLiteral("ANM"))), marker[k]);
                }
                ++lfdnr;
            });
        }
    });
    if (p.left()) return;
    if (outcome != Proc::Completed) {
        platform::MsgBox(QStringLiteral("Fehler bei HL7-Befunderstellung - Befund wird NICHT gesendet\r\nPNR = ") + Pnr +
                             QStringLiteral(" AUFNAHME = ") + Aufnahme,
                         platform::vbCritical, QStringLiteral("HL7-Befund"));
        return;
    }
    // 6. The hand-over is complete.
    p(9, [&] {
        db1.execute(QStringLiteral("UPDATE HL7_ANAL_HEADER SET STATUS = 'OK' WHERE INTHL7HEADER = ? AND KISNR = ? AND "
                                   "PNR = ? AND AUFNAHME = ?"),
                    {header, kisnr, Pnr, Aufnahme});
    });
}

}  // namespace HMLOCREP_1
