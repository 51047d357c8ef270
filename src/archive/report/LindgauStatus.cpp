// The archive's answer to a finding, its validation status, and the passes that decide which of
// the finding's value rows print.
#include "archive/Lindgau.h"
#include "archive/exchange/Exchange.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/findings/AKText.h"
#include "archive/findings/LindgauDruck.h"
#include "archive/report/LindgauLauf.h"
#include "core/FindingsState.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

namespace HMLOCREP_1::lindgau {

using namespace hemora;

void archiveQuery(Lauf& l)
{
    l.log(l.logHead() + QStringLiteral("  Kisnr: ") + l.az);
    if (vb::rtrim(l.az).isEmpty()) {
        gBefundValidateOnPrint = 0;  // no case number: no query
        return;
    }
    l.queried = true;
    l.answer = modLindgau4dll::GetBGROK(l.befundId, l.az, l.db);
    QString id = l.befundId;
    modLindgau4dll::ShowKorvadocDaten(l.pnr, id, l.az, QStringLiteral("D"), QString());
}

void archiveWait(Lauf& l)
{
    if (!l.queried) return;
    const int tries = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ"));
    const int pause = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"));
    int counter = 0;
    bool timedOut = false;
    const auto timeOut = [&] {
        timedOut = true;
        platform::MsgBox(QStringLiteral("Keine Rückmeldung von Korvadoc !!  Befund nur mit lokalen Daten"));
        gBefundValidateOnPrint = 0;
        if (l.duplikat == 0 && l.vorschau == 0) {
            Lindgau::ResetVidierung4Aufnahme(l.pnr, l.aufnahme, l.db);
            l.openValidation = true;
        }
    };
    while (vb::rtrim(l.answer) == QLatin1String("WAIT")) {
        ++counter;
        // Repaints only: no click or key is taken while the archive is awaited.
        platform::Pause(pause);
        if (counter > tries) {
            timeOut();
            break;
        }
        l.az = modLindgau4dll::widenAZ(l.az);
        l.answer = modLindgau4dll::GetBGROK(l.befundId, l.az, l.db);
        if (vb::rtrim(l.answer).isEmpty()) l.answer = QStringLiteral("WAIT");
    }
    l.az = modLindgau4dll::widenAZ(l.az);
    l.answer = modLindgau4dll::GetBGROK(l.befundId, l.az, l.db);
    // Only a comparison answers: anything else ("NORESPOND", "FEHLER", a blank) is no answer and
    // never lets a validated finding go out.
    if (!timedOut && !modLindgau4dll::isComparisonAnswer(l.answer)) timeOut();
}

void validationStatus(Lauf& l)
{
    const QString head = l.logHead();
    // Restart of the running number after every row written so far: once the archive was asked,
    // its reader's rows are read; before, the run's own stored rows are all there are.
    l.az = modLindgau4dll::widenAZ(l.az);
    l.lfdNr = (l.queried ? Lindgau::MaxLfdNr4Befund(l.befundId, l.db) : l.storedMax) + 1;

    // Validation status, rules 1 to 6.
    const bool doctor = !vb::trim(l.arztcode).isEmpty();
    l.status = !doctor ? QStringLiteral("TEVA") : !l.openTest ? QStringLiteral("VID") : QStringLiteral("TVID");
    if (l.openValidation) {
        const bool keepVid = settings::integer(QStringLiteral("LDGA_VID_OHNE_VIDMODUL4ARZT_JA")) != 0 &&
                             l.status == QLatin1String("VID") && doctor;
        if (!keepVid) l.status = QStringLiteral("TEVA");
    }
    l.log(head + QStringLiteral("  Status: ") + l.status);
    if (l.vorlaeufig == -1 && l.provisional) {
        l.status = QStringLiteral("VORL");
        gBefundValidateOnPrint = 0;
        l.templateName = settings::text(QStringLiteral("BEFUNDVORL_REPORT"));
    }
    if (l.duplikat == -1) {
        if (l.answer.left(2) == QLatin1String("JA")) {
            Lindgau::gDuplWannein.clear();
            Lindgau::ReadDupl4Befund(l.befundId, l.db);
            l.status = QStringLiteral("TEVA");
            if (Lindgau::gDuplWert == QLatin1String("35")) l.status = QStringLiteral("VID");
            else if (Lindgau::gDuplWert == QLatin1String("34")) l.status = QStringLiteral("TVAL");
            l.validZeit = Lindgau::gDuplWannein;
        } else {
            l.validZeit = l.lastReading;
        }
    }
    const bool held = l.status == QLatin1String("VID") || l.status == QLatin1String("TVID");
    // Until the archive is asked only this run writes rows under the document's id: without a row
    // of its own held back there is none to settle.
    if (l.queried || l.heldBack) Lindgau::SetDruck4Befund(l.befundId, held ? QStringLiteral("N") : QStringLiteral("J"), l.db);
}

void finalStatus(Lauf& l)
{
    if (l.vorschau != 0 || gBefundValidateOnPrint != 0 || l.duplikat != 0) return;
    if (l.status == QLatin1String("VID") || (l.status == QLatin1String("TEVA") && !vb::trim(l.arztcode).isEmpty()))
        l.status = QStringLiteral("VIDL");
}

void printFlagPasses(Lauf& l)
{
    // 1. Only the newest positive and the newest negative screening stay printed.
    const Lindgau::PrintedScreenings screenings = Lindgau::AKSDruck4Befund(l.befundId, l.db);

    // 2 and 4. The run holds no transaction and no open record set: the rows written so far, on
    // this connection or another, are visible to the passes below without a reconnect.

    // 3. A negative screen at whose time an antibody was known is below the detection limit; the
    // printed screenings are those the first pass read and left.
    QString time, lfdnr;
    if (screenings.known) {
        if (screenings.negative) {
            time = screenings.negative->first;
            lfdnr = QString::number(screenings.negative->second);
        }
    } else {
        const db::Recordset rs = l.query(QStringLiteral("SELECT WERT, WANNEIN, LFDNR FROM LINDGAUBefundDetail WHERE BEFUNDID = ? "
                                                        "AND BEREICH2 = 'AK-Suchtest' AND WAS = 'Wert' AND DRUCK_J_N = 'J' "
                                                        "ORDER BY WANNEIN DESC, KH, AUFNAHME"),
                                         {l.befundId});
        for (const QVariantList& r : rs.rows()) {
            if (vb::rtrim(text(r.at(0))).toUpper() != QLatin1String("NEGATIV")) continue;
            time = vb::rtrim(text(r.at(1)));
            lfdnr = r.at(2).toString();
        }
    }
    if (!time.isEmpty() && modLindgau4dll::AKFound4AKSNegativ(l.befundId, time))
        l.execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET WERT = ? WHERE BEFUNDID = ? AND LFDNR = ? AND BEREICH2 = 'AK-Suchtest' "
                                 "AND WAS = 'Wert'"),
                  {QStringLiteral("Antikörper unter der Nachweisgrenze"), l.befundId, lfdnr.toInt()});

    // 5. The antibody text row; the antibody values read with the screenings serve it and the titres.
    ++l.lfdNr;
    std::optional<std::vector<QVariantList>> antibodyValues;
    l.akText = modLindgau4dll::AKText4Befund(l.befundId, l.pnr, l.lfdNr, l.db,
                                             screenings.known ? std::optional<bool>(screenings.positive) : std::nullopt, &antibodyValues,
                                             &screenings.antibodyValues);
    if (!vb::rtrim(l.akText).isEmpty()) {
        ++l.lfdNr;
        l.detail(QStringLiteral("0000"), QStringLiteral("Analysenergebnisse_BGR"), QStringLiteral("AKALL"), QString(),
                 QStringLiteral("Wert"), l.akText, QStringLiteral("J"), l.headerDate, QString(), l.headerDate);
    }

    // 6. Antibody titres.
    ++l.lfdNr;
    Lindgau::AKTiter4Befund(l.befundId, l.lfdNr, l.db, antibodyValues ? &*antibodyValues : nullptr);

    // 7 to 9. Newest Coombs values only, and the areas a site leaves off.
    Lindgau::CoombsUndBereiche4Befund(l.befundId, l.db);
}

}  // namespace HMLOCREP_1::lindgau
