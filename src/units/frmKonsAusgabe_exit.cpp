// The movement sweep when the issue screen closes: issued units without their movement row.
#include "units/frmKonsAusgabe.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/KonsStat.h"
#include "data/Module5.h"
#include "data/Module9.h"
#include "data/SqlDialect.h"
#include "platform/Platform.h"

#include <QApplication>

using namespace hemora;
using hemora::vb::trim;

bool frmKonsAusgabe::hasMovement(const QString& pnr, const QString& auf, const QString& knr, const QString& bart)
{
    return db_.scalar(QStringLiteral("SELECT 1 FROM konsbew WHERE pnr = ? AND aufnahme = ? AND knr = ? AND bart = ? AND aktiv = -1"),
                      {pnr, auf, knr, bart})
        .has_value();
}

void frmKonsAusgabe::writeMissingMovement(const QString& pnr, const QString& auf, const QString& knr, const QString& bart,
                                          std::optional<short> krTest)
{
    if (!krTest) {
        const db::Recordset art = db_.query(QStringLiteral("SELECT kr_test FROM blutart WHERE Blutart = ?"), {bart});
        if (art.isEOF()) throw HemoraError(err::NoCurrentRecord);
        krTest = static_cast<short>(art.field(QStringLiteral("kr_test")).toInt());
    }
    Module5::write_to_konsbew_once(pnr, auf, knr, bart, *krTest, QStringLiteral("MANUKONS"), 0, db_);
}

void frmKonsAusgabe::check_on_exit_Ausgabe()
{
    Proc p("[frmKonsAusgabe] Sub check_on_exit_Ausgabe()");
    db::Recordset units;
    p(1, [&] {
        Module2::SetHourglass(this);
        platform::DoEvents();
    });
    p(2, [&] {
        // The dialect's functions come only from their fixed names.
        const QString len = sqldialect::lengthFunction(), tr = sqldialect::trimFunction();
        // Only the issued units without their movement, in one read: a statement per issued unit
        // made the closing wait grow with the stock. The repair reads each one again under lock.
        units = db_.query(QStringLiteral("SELECT b.pnr, b.aufnahme, b.knr, b.bart, b.bgr, b.abldat FROM blutban1 b WHERE b.stat = 'AUS' "
                                         "AND b.aktiv = -1 AND b.pnr IS NOT NULL AND b.aufnahme IS NOT NULL AND ") +
                          len + QLatin1Char('(') + tr + QStringLiteral("(b.aufnahme)) > 0 AND ") + len + QLatin1Char('(') + tr +
                          QStringLiteral("(b.pnr)) > 0 AND NOT EXISTS (SELECT 1 FROM konsbew k WHERE k.knr = TRIM(b.knr) "
                                         "AND k.bart = TRIM(b.bart) AND k.pnr = TRIM(b.pnr) AND k.aufnahme = TRIM(b.aufnahme) "
                                         "AND k.aktiv = -1) ORDER BY b.bart, b.knr"));
    });
    for (const auto& r : units.rows()) {
        if (p.left()) break;
        QString pnr = trim(r.at(0).toString()), auf = trim(r.at(1).toString()), knr = trim(r.at(2).toString()),
                bart = trim(r.at(3).toString());
        // The unit's repair stands or falls as a whole.
        p(4, [&] {
            db_.transaction([&] {
                const Proc::Outcome o = Proc::outcomeOf([&] {
                    // Read again under the unit's lock: another workstation may have written the
                    // movement, or taken the unit back, since the list was read.
                    const db::Recordset unit =
                        db_.query(QStringLiteral("SELECT stat, pnr, aufnahme FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") +
                                      db_.forUpdate(),
                                  {knr, bart});
                    if (unit.isEOF() || trim(unit.text(QStringLiteral("stat"))) != QLatin1String("AUS") ||
                        trim(unit.text(QStringLiteral("pnr"))) != pnr || trim(unit.text(QStringLiteral("aufnahme"))) != auf)
                        return;
                    if (hasMovement(pnr, auf, knr, bart)) return;
                    // Issued to her already: the repair books that issue again, nothing more.
                    const unitgate::Decision gate = unitgate::decide(db_, {knr, bart, pnr, auf, unitgate::Road::ReIssue});
                    if (!gate) return;
                    writeMissingMovement(pnr, auf, knr, bart);
                    Module9::statusänderung(pnr, auf, knr, bart, -10, db_, nullptr, &*gate.permit);
                    const QDateTime now = clock::now();
                    // The sweep's booking carries its own emergency value, so it is never taken for
                    // an issue at the counter.
                    QString stamp = QStringLiteral("UPDATE konsbew SET ausdatum = ?, ausdat = ?, vonwo = ?");
                    db::Params values{now.toString(QStringLiteral("dd.MM.yyyy")), now.toString(QStringLiteral("yyyy.MM.dd")),
                                      kons::vonwo(kons::kVonwoIssue, gUserCode, now.toString(QStringLiteral("HH:mm:ss")))};
                    if (settings::integer("KONSAUS_NOTFALL") == 1) stamp += QStringLiteral(", NOTFALLAUSGABE = ?"), values << -10;
                    Module2::DBExecute(stamp + QStringLiteral(" WHERE PNR = ? AND Aufnahme = ? AND BART = ? AND KNR = ? AND aktiv = -1"),
                                       db_, values + db::Params{pnr, auf, bart, knr});
                    const db::Recordset others =
                        db_.query(QStringLiteral("SELECT Pnr, AUFNAHME, VONWO FROM konsbew WHERE knr = ? AND bart = ? AND aktiv = -1 "
                                                 "AND pnr <> ?"),
                                  {knr, bart, pnr});
                    for (const auto& o : others.rows()) {
                        if (o.at(2).isNull() || !kons::isIssueReason(o.at(2).toString())) continue;
                        Module2::DBExecute(QStringLiteral("UPDATE konsbew SET aktiv = 0 WHERE knr = ? AND bart = ? AND aktiv = -1 "
                                                          "AND pnr = ? AND aufnahme = ?"),
                                           db_, {knr, bart, trim(o.at(0).toString()), trim(o.at(1).toString())});
                    }
                });
                if (o != Proc::Completed)
                    throw HemoraError(err::InternalError, QStringLiteral("Die Nachbuchung der Konserve ") + knr + QLatin1Char(' ') +
                                                               bart + QStringLiteral(" wurde zurückgenommen: ein Teilschritt ist fehlgeschlagen."));
            });
        });
    }
}
