// The analyser step of the completion: the opened patient's new units go to the DiaMed analyser as
// crossmatch orders (or as day numbers alone) and to the Ortho AutoVue as one order file.
#include "units/frmKonsZuweis.h"

#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/DiaMedNumber.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module5_Assignment.h"
#include "data/Module9_frame.h"
#include "instruments/astm/AnalyserOrder.h"
#include "instruments/takeover/mod_bgrtagesnum.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_labels.h"

#include <QLabel>

using namespace hemora;

namespace {

const QString kNoFound = QStringLiteral("NOFOUND");
const QString kDayTitle = QStringLiteral("Kreuzprobe für Diamed-Automaten");

struct Flagged {
    QString pnr, aufnahme, knr, bart;  // as stored
};

}  // namespace

QString frmKonsZuweis::settleDayNumber(const QString& pnr, const QString& aufnahme, bool workList, FreshDayNumber& fresh)
{
    fresh = {};
    const bool local = settings::integer("DIAMED_DATABASE_LOCAL") == 1;
    QString number;
    // With the workstation's DiaMed file the admission's numbers stand there, as the admission
    // writes them.
    if (local) mod_bgrtagesnum::GetBGRTagesNumTestbetrieb(pnr, aufnahme, number, db1);
    else mod_bgrtagesnum::GetBGRTagesNum(pnr, aufnahme, number, db1);
    if (number == kNoFound) mod_bgrtagesnum::GetBGRTagesNum4Heute(pnr, number, db1);
    if (number != kNoFound) {
        if (platform::MsgBox(QStringLiteral("Für den Patienten wurde folgende Tagesnummer gefunden ") + vb::rtrim(number) +
                                 QStringLiteral("\r\n") + QStringLiteral("soll diese verwendet werden ?"),
                             platform::vbYesNo | platform::vbInformation, kDayTitle) == platform::vbYes)
            return number;
    }
    if (platform::MsgBox(QStringLiteral("Kreuzprobe an Automaten schicken, es wird eine neue Tagesnummer erstellt ?"),
                         platform::vbYesNo | platform::vbInformation, kDayTitle) != platform::vbYes)
        return kNoFound;

    // A day number names the patient's samples on the analyser: drawn as the day's highest plus
    // one and written with its work-list row in one unit of work, so no other workstation or
    // admission gets it too.
    number.clear();
    const auto workListRow = [&](db::Database& target) {
        QString sequence = QString::number(number.right(2).toInt());
        Module5::write_to_bgr_arbeitsplatzliste(pnr, aufnahme, Label1->text(), Label2->text(), Label8->text(), sequence, number,
                                                target);
    };
    if (!local) {
        Module9::frame::atomically(db1, [&] {
            number = Module5::nextDiaMedNumber(db1);
            if (!number.isEmpty()) workListRow(db1);
        });
    } else {
        db::Database dia = db::Database::openSqlite(Module5::diamedDatabasePath(), false);
        dia.transaction([&] { number = Module5::nextDiaMedNumber(dia); });
        dia.close();
        // The writer puts the row into the workstation's file; a number without its row is none.
        if (!number.isEmpty() && Proc::outcomeOf([&] { workListRow(db1); }) != Proc::Completed) return kNoFound;
    }
    // The day's 99 numbers are used up: no number, no row, no label.
    if (number.isEmpty()) throw HemoraError(err::Overflow);
    fresh.number = number;
    fresh.workList = workList;
    return number;
}

void frmKonsZuweis::analyserStep(Proc& p)
{
    const int astm = settings::integer("ASTM");
    const QString geraet = settings::text("ASTMGERAET");
    const bool orders = astm == 1 && settings::integer("ASTM1_KP") == 1;
    const bool dayNumbersOnly = geraet == QLatin1String("DIAMED1") && astm == 3 && settings::integer("AUTOVUE_PATNRTYP") == 4;
    const bool bartInKnr = settings::integer("ASTM_BART4KNR") == 1;
    const bool orthoExport = settings::integer("ORTHO_AUTOVIEW") == 1 && geraet != QLatin1String("DATAVUE");
    // No analyser takes the units: their rows and products would be read for nobody.
    if (!orders && !dayNumbersOnly && !orthoExport) {
        p(77, [&] { platform::DoEvents(); });
        return;
    }
    const QString flag = QString::fromLatin1(Module5::konszuFlagColumn());
    std::vector<Flagged> rows;
    p(70, [&] {
        rows.clear();
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT pnr, Aufnahme, KNR, bart FROM konszu WHERE pnr = ? AND aktiv = -1 AND %1 = -1").arg(flag),
                      {sPnr});
        for (const QVariantList& r : rs.rows())
            rows.push_back({r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString()});
    });
    if (rows.empty() || p.left()) return;

    std::vector<OrthoPatient> patients{{rows.front().pnr, vb::trim(rows.front().knr), vb::rtrim(rows.front().aufnahme)}};
    // The test list starts with one empty record and grows by one per unit; a unit without
    // crossmatch leaves its record empty for the next one.
    std::vector<OrthoTest> tests(1);
    size_t count = 0;
    for (const Flagged& r : rows) {
        if (p.left()) break;
        tests.resize(count + 1);
        p(71, [&] {
            if (productKrTest(r.bart) != short(-1)) return;
            OrthoTest& t = tests[count];
            t.pnr = r.pnr;
            t.text2 = bartInKnr ? vb::rtrim(r.knr) + vb::rtrim(r.bart) : vb::trim(r.knr);
            t.flags[8] = -1;
            ++count;
        });
        // Set only by a number drawn for this unit.
        FreshDayNumber fresh;
        if (orders) {
            p(72, [&] {
                astm::AnalyserOrder o;
                o.pnr = r.pnr;
                o.aufnahme = r.aufnahme;
                o.hemoraTest = QStringLiteral("KP");
                o.knr = vb::rtrim(r.knr);
                o.bart = vb::rtrim(r.bart);
                o.patientId = Label1->text() + QLatin1Char(' ') + Label2->text();
                o.userCode = gUserCode;
                // The day-number questions come once the test code and the sender are known.
                const astm::OrderResult result = astm::createAnalyserOrder(
                    o, db1, [&] { return settleDayNumber(r.pnr, r.aufnahme, false, fresh); });
                if (result == astm::OrderResult::NoDayNumber)
                    platform::MsgBox(QStringLiteral("Ohne ") + Label5->text() + QStringLiteral(" keine Aufnahme für Analysenautomaten"),
                                     platform::vbCritical, QStringLiteral("ASTM - Services"));
            });
        }
        if (dayNumbersOnly) p(73, [&] { settleDayNumber(r.pnr, r.aufnahme, true, fresh); });
        p(74, [&] {
            if (!fresh.workList || fresh.number.isEmpty()) return;
            Module2::DBExecute(QStringLiteral("UPDATE patdat SET tagesnumm = ? WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), db1,
                               {vb::rtrim(fresh.number), vb::rtrim(r.pnr), vb::rtrim(r.aufnahme)});
        });
        p(75, [&] {
            if (fresh.number.isEmpty()) return;
            HMLOCREP_1::DiaMed_etikette(fresh.number, r.pnr, r.aufnahme, QString(), QString(), Label1->text(), Label2->text(),
                                        Label8->text(), QString());
        });
    }
    p(76, [&] {
        if (!orthoExport) return;
        service(lookupServices().Ortho_Export, "Ortho_Export")(patients, tests, db1);
    });
    p(77, [&] { platform::DoEvents(); });
}
