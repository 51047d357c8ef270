// frmBgranalyse: "Analyse zurückweisen" withdraws the open determination of the first marked patient
// and, for a first admission, offers to deactivate the patient as well.
#include "serology/frmBgranalyse.h"
#include "serology/frmBgranalyse_p.h"

#include "data/BloodGroupCheck.h"
#include "core/Globals.h"
#include "core/MainMenu.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module8_checks.h"
#include "data/Module9.h"
#include "platform/Platform.h"

#include <QLabel>

using namespace hemora;
using bgranalyse::setText;
using hemora::vb::trim;

// Why the withdrawal matched no row, read in its unit of work: the row as it stands now.
QString frmBgranalyse::notWithdrawnBecause(bool rhMode)
{
    const db::Recordset rs = dbBgr.query(QStringLiteral("SELECT code1, code2, intdruck FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND ") +
                                             (rhMode ? QStringLiteral("AB0D3 = 'RH'") : QStringLiteral("AB0D3 IS NULL")),
                                         {stPatNr->text(), stAufNr->text()});
    if (rs.isEOF()) return QStringLiteral("keine offene Bestimmung mehr vorhanden.");
    if (rhMode) return QStringLiteral("die Bestimmung wurde inzwischen geändert.");
    const auto number = [&](const char* column) { return rs.field(QString::fromLatin1(column)).toString().trimmed(); };
    if (number("code1") == userCodeParam().toString().trimmed()) return QStringLiteral("die Ersteingabe ist Ihre eigene.");
    if (number("code2").toLongLong() != 0) return QStringLiteral("die Zweiteingabe ist inzwischen erfolgt.");
    if (number("intdruck").toLongLong() != 0) return QStringLiteral("der Befund ist inzwischen gedruckt.");
    return QStringLiteral("die Bestimmung wurde inzwischen geändert.");
}

void frmBgranalyse::Cmd_Analyse_Retour_Click()
{
    Proc p("[frmBgranalyse] Private Sub Cmd_Analyse_Retour_Click()");
    const bool rhMode = gRhFormulaMode == -1;
    p(1, [&] { Module2::SetHourglass(this); });
    bool marked = true;
    p(2, [&] {
        if (gridPatienten->selectedCount() > 0) return;
        marked = false;
        platform::MsgBox(rhMode ? QStringLiteral("Es ist kein Patient zur Rhesusformel-Zurückweisung markiert!")
                                : QStringLiteral("Es ist kein Patient zur Blutgruppen-Zurückweisung markiert!"),
                         platform::vbExclamation);
    });
    if (marked) {
        QString name, vorname;
        p(3, [&] {
            iMarkIndex = 0;
            vMarkBookmark = gridPatienten->selectedBookmark(0);
        });
        p(4, [&] {
            stPatNr->setText(trim(markedCell(QStringLiteral("PNR"))));
            stAufNr->setText(trim(markedCell(QStringLiteral("AUFNAHME"))));
            name = trim(markedCell(QStringLiteral("NAME")));
            vorname = trim(markedCell(QStringLiteral("VORNAME")));
        });
        QString sql;
        db::Params params;
        p(5, [&] {
            params.clear();
            if (rhMode) {
                sql = QStringLiteral("AB0D3 = 'RH'");
            } else {
                // A reading of the user's own, a second reading done or a set print marker stay (a Null reader is nobody).
                sql = QStringLiteral("COALESCE(code1, 0) <> ? AND COALESCE(code2, 0) = 0 AND intdruck = 0");
                params.append(userCodeParam());
            }
        });
        bool confirmed = false;
        p(6, [&] {
            const QString what = rhMode ? QStringLiteral("Rhesusformelbestimmung") : QStringLiteral("Blutgruppenbestimmung");
            confirmed = platform::MsgBox(QStringLiteral("Wollen Sie die %1 für %2 %3 wirklich löschen?").arg(what, name, vorname),
                                         platform::vbYesNo | platform::vbDefaultButton2) == platform::vbYes;
        });
        if (confirmed) {
            // The withdrawal and the retirement of its waiting analyser orders are one unit of work,
            // with the emptying of a master that rests on the rejected first reading alone: decided
            // under lock before the rows go, so no unit is chosen on a group nobody confirmed.
            bool emptied = false;
            int withdrawn = 0;
            QString whyNot;
            p(8, [&] {
                dbBgr.transaction([&] {
                    emptied = false;
                    whyNot.clear();
                    const bool restsOnFirst = !rhMode && bloodgroup::masterRestsOnFirstReading(dbBgr, stPatNr->text(), stAufNr->text());
                    withdrawn = bloodgroup::withdrawDetermination(dbBgr, stPatNr->text(), stAufNr->text(), sql, params);
                    if (withdrawn == 0) whyNot = notWithdrawnBecause(rhMode);
                    if (restsOnFirst && withdrawn > 0) {
                        service(lookupServices().Patientenstamm_Leeren4BGR, "Patientenstamm_Leeren4BGR")(stPatNr->text(), dbBgr);
                        emptied = true;
                    }
                    if (!rhMode) bloodgroup::retireWaitingOrders(dbBgr, stPatNr->text(), stAufNr->text());
                    // The cells go with the determination they belong to, where it was withdrawn.
                    const auto left = dbBgr.scalar(QStringLiteral("SELECT COUNT(*) FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1") +
                                                       (rhMode ? QStringLiteral(" AND AB0D3 = 'RH'") : QString()),
                                                   {stPatNr->text(), stAufNr->text()});
                    if (!left || left->toInt() == 0)
                        Module8::retireDeterminationCells(dbBgr, stPatNr->text(), stAufNr->text(), rhMode);
                });
            });
            if (emptied) p(8, [&] { Module8::warnHeldUnits(stPatNr->text(), dbBgr); });
            // Whom it withdrew, or that nothing was and why: a withdrawal that matched nothing
            // (the row changed on another workstation) must not pass for one done.
            p(8, [&] {
                const QString what = (rhMode ? QStringLiteral("Rhesusformelbestimmung für ") : QStringLiteral("Blutgruppenbestimmung für ")) +
                                     name + QLatin1Char(' ') + vorname + QStringLiteral(" (") + stPatNr->text() +
                                     QStringLiteral(", Aufnahme ") + stAufNr->text() + QLatin1Char(')');
                if (withdrawn > 0) {
                    menus::say(what + QStringLiteral(" zurückgewiesen: ") + QString::number(withdrawn) +
                               (withdrawn == 1 ? QStringLiteral(" Zeile") : QStringLiteral(" Zeilen")) +
                               (emptied ? QStringLiteral(", Blutgruppe im Patientenstamm geleert") : QString()));
                    return;
                }
                const QString said = QStringLiteral("Die ") + what + QStringLiteral(" wurde NICHT zurückgewiesen: ") + whyNot;
                menus::say(said);
                platform::MsgBox(said, platform::vbExclamation);
            });
            p(9, [&] {
                if (stAufNr->text() != QLatin1String("0001") || settings::integer("DELETE_PATIENT_BEI_BGR") != 1) return;
                const db::Recordset rs =
                    dbBgr.query(QStringLiteral("SELECT * FROM patstamm WHERE pnr = ? AND aktiv = -1"), {stPatNr->text()});
                if (rs.isEOF()) return;
                const QString q = QStringLiteral("Soll auch der Patient %1 %2 im Patientenstamm %3 werden?")
                                      .arg(name, vorname, setText("DELETE_PATIENT_TEXT"));
                if (platform::MsgBox(q, platform::vbYesNo | platform::vbDefaultButton2) == platform::vbYes)
                    DB_UPDATE::update_patstamm_aktiv(stPatNr->text(), QStringLiteral("cmd_Analyse_retour_50330"), dbBgr);
            });
            p(10, [&] { all_reset(); });
        }
    }
    p(11, [&] { Module2::ResetHourglass(this); });
}
