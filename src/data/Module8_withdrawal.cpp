// Withdrawal of an implausible blood-group result: the determination starts again.
#include "core/VbStrings.h"
#include "data/BloodGroupCheck.h"
#include "data/LookupServices.h"
#include "core/Settings.h"
#include "core/HemoraError.h"
#include "data/Module5.h"
#include "data/PersonMatch.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/Module9_frame.h"

#include "core/Module2.h"
#include "core/Proc.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "platform/Platform.h"
#include "core/CurrentRow.h"

using namespace hemora;
using lookups::rtrim;

namespace {

bool anyActive(db::Database& db, const char* table, const QString& pnr, const QString* aufnahme = nullptr)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pnr = ? AND aktiv = -1").arg(QLatin1String(table));
    db::Params params{pnr};
    if (aufnahme) {
        sql += QStringLiteral(" AND aufnahme = ?");
        params << *aufnahme;
    }
    const auto n = db.scalar(sql, params);
    return n && n->toLongLong() > 0;
}

}  // namespace

namespace Module8 {

void warnHeldUnits(const QString& pnr, db::Database& db)
{
    if (anyActive(db, "konszu", rtrim(pnr)) || anyActive(db, "blutban1", rtrim(pnr)))
        platform::MsgBox(QStringLiteral("Achtung für den Patient(in) wurden bereits Konserven zugewiesen, reserviert "
                                        "oder ausgegeben !!!!!"),
                         platform::vbOKOnly | platform::vbCritical);
}

void retireDeterminationCells(db::Database& db, const QString& pnr, const QString& aufnahme, bool rhFormulaOnly)
{
    // The areas the determination files its cells under; a screening's or a Coombs test's stay.
    const QString areas = rhFormulaOnly ? QStringLiteral("'RHFORMEL'") : QStringLiteral("'BGR1', 'BGR2', 'BGRN', 'KELL', 'RHFORM', 'RHFORMEL'");
    db.execute(QStringLiteral("UPDATE rohdata SET aktiv = 0 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 AND bereich IN (%1)").arg(areas),
               {hemora::vb::trim(pnr), hemora::vb::trim(aufnahme)});
}

void reset_codeandbgr(const QString& Pnr, const QString& AUFNAHME, db::Database& db1, bool keepMaster)
{
    Proc p("[Module8] Sub reset_codeandbgr(Pnr As String, AUFNAHME As String, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"db1", objParam}});
    LookupServices& svc = lookupServices();
    const bool first = AUFNAHME == QLatin1String("0001");
    const QString screeningKey = rtrim(Pnr) + rtrim(AUFNAHME);
    // The request is replaced in one unit of work with its current row locked first: a withdrawal on
    // another workstation waits and then replaces this request instead of standing beside it.
    // A master that holds only the withdrawn first reading's group (a site choosing units on the first
    // reading) is emptied with it, whichever admission and whatever the caller keeps.
    bool restsOnFirst = false;
    const bool emptyOnSetting = first && !keepMaster && settings::integer("PATSTAMMBGRLEEREN_BEI_0001_UND_UNGLEICHER_BGR") == 1;
    p(1, [&] {
        Module9::frame::atomically(db1, [&] {
            // Decided and emptied in this one unit: a group confirmed meanwhile is seen here, never
            // emptied on a decision made before it.
            restsOnFirst = bloodgroup::masterRestsOnFirstReading(db1, Pnr, AUFNAHME);
            hemora::db::readCurrentForUpdate(db1, QStringLiteral("patbgr_a"), {Pnr, AUFNAHME}, QStringLiteral("SELECT pnr FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                             {Pnr, AUFNAHME});
            bloodgroup::withdrawDetermination(db1, Pnr, AUFNAHME);
            // Its cells go with it: no print or next entry reads a withdrawn reading's cells as current.
            retireDeterminationCells(db1, Pnr, AUFNAHME);
            Module5::write_to_Patbgr_a(Pnr, AUFNAHME, db1);
            if (emptyOnSetting || restsOnFirst) service(svc.Patientenstamm_Leeren4BGR, "Patientenstamm_Leeren4BGR")(Pnr, db1);
        });
    });
    if (emptyOnSetting || restsOnFirst) {
        p(4, [&] {
            if (!emptyOnSetting) return;
            short pending = 0;
            Module7::get_ak_scre_anf(Pnr, AUFNAHME, pending, db1);
            if (pending != 0 || !anyActive(db1, "AK_SCREE", Pnr, &AUFNAHME)) return;
            mod_hemorauh::DuplicateDBRowWanneinLeer(QStringLiteral("AK_SCREE"), Pnr, AUFNAHME, true, QStringLiteral("ERG"),
                                                    QString(), QStringLiteral("INTAKS"),
                                                    screeningKey + mod_tools::CreateWannein(), QString(), QString(),
                                                    QString(), QString(), QString(), QString(), db1);
        });
        p(5, [&] { warnHeldUnits(Pnr, db1); });
    }
    if (!first && settings::integer("BGRCHECK_NOTOK_AKS_NICHT_SPEICHERN") == 1) {
        p(6, [&] {
            short pending = 0;
            Module7::get_ak_scre_anf(Pnr, AUFNAHME, pending, db1);
            if (pending != 0 || !anyActive(db1, "AK_SCREE", Pnr, &AUFNAHME)) return;
            const QString stamp = mod_tools::CreateWannein();
            mod_hemorauh::DuplicateDBRow(QStringLiteral("AK_SCREE"), Pnr, AUFNAHME, true, QStringLiteral("ERG"), QString(),
                                         QStringLiteral("INTAKS"), screeningKey + stamp, QStringLiteral("WANNEIN"), stamp,
                                         QString(), QString(), QString(), QString(), db1);
        });
    }
    QString name, vorname, gebdat, sex, svnr, dvnr1, kisnr;
    bool queue = false;
    p(7, [&] {
        const db::Recordset master = db1.query(
            QStringLiteral("SELECT name, vorname, gebdat, geschlecht, svnr, dvnr1 FROM patstamm WHERE pnr = ? AND aktiv = -1"),
            {Pnr});
        if (master.isEOF()) return;
        name = hemora::vb::trim(master.text(QStringLiteral("name")));
        vorname = hemora::vb::trim(master.text(QStringLiteral("vorname")));
        gebdat = hemora::vb::trim(master.text(QStringLiteral("gebdat")));
        sex = hemora::vb::trim(master.text(QStringLiteral("geschlecht")));
        svnr = hemora::vb::trim(master.text(QStringLiteral("svnr")));
        dvnr1 = hemora::vb::trim(master.text(QStringLiteral("dvnr1")));
        const db::Recordset admission = db1.query(
            QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {Pnr, AUFNAHME});
        if (admission.isEOF() || settings::integer("BGR_ARBPL_DRUCK_BEI_NICHTÜBEREINSTIMMUNG") != 1) return;
        kisnr = hemora::vb::trim(admission.text(QStringLiteral("kisnr")));
        queue = true;
    });
    if (!queue) return;
    if (settings::integer("WRITEARBLISTE4RESETBGR") == 0) {
        short series = 0;
        p(8, [&] {
            QString counter;
            service(svc.bgr_startserie, "bgr_startserie")(counter, db1);
            series = short(lookups::leadingNumber(counter) + 1);
        });
        short entry = series;
        QString refusal;
        p(9, [&] {
            // The queue row carries the number and case the gate admits her under, decided with the write.
            // Nobody can correct a queued entry: a case another number owns by now is left out of it
            // and of her admission's current row, named, and her determination goes on.
            QString left;
            db1.transaction([&] {
                left.clear();
                refusal.clear();
                const person::Leaving who = person::admitLeaving(db1, Pnr, kisnr);
                if (!who.decided) {
                    refusal = who.decided.refusal;
                    return;
                }
                left = who.left;
                if (who.withoutCase)
                    mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), Pnr, AUFNAHME, true, QStringLiteral("kisnr"), QString(),
                                                 QStringLiteral("INTPD"), rtrim(Pnr) + rtrim(AUFNAHME) + mod_tools::CreateWannein(),
                                                 QString(), QString(), QString(), QString(), QString(), QString(), db1);
                Module5::write_to_patein(Pnr, AUFNAHME, name, vorname, gebdat, QString(), sex, svnr, who.decided.taken->caseNo(),
                                         who.decided.taken->lic(), entry, db1);
            });
            if (!refusal.isEmpty()) platform::MsgBox(QStringLiteral("Patient ") + Pnr + QStringLiteral(": ") + refusal, platform::vbExclamation);
            else if (!left.isEmpty()) platform::MsgBox(QStringLiteral("Patient ") + Pnr + QStringLiteral(": ") + left, platform::vbExclamation);
        });
        // Not on the master any more: nothing was queued for her.
        if (!refusal.isEmpty()) return;
        p(10, [&] {
            QString s = QString::number(series);
            service(svc.bgr_arbeitsliste, "bgr_arbeitsliste")(0, s, db1);
        });
        p(11, [&] { service(svc.arbpl_count, "arbpl_count")(entry, 1, db1); });
    } else {
        p(12, [&] {
            service(svc.UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME, "UPDATE_BGR_AZ_SETDRUCK0_BY_PNRAUFNAHME")(Pnr, AUFNAHME, db1);
        });
        p(13, [&] { service(svc.bgr_anforderung_druck, "bgr_anforderung_druck")(0, 0, db1); });
    }
}

}  // namespace Module8
