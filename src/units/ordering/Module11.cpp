#include "units/ordering/Module11.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"
#include "data/UnitExpiry.h"

#include <QHash>

using hemora::HemoraError;
using hemora::Proc;
using hemora::db::Database;
using hemora::vb::trim;

namespace Module11 {

void stored(Database& db, const std::function<void()>& writer)
{
    Q_UNUSED(db);
    if (Proc::outcomeOf(writer) != Proc::Completed)
        throw HemoraError(hemora::err::InternalError, QStringLiteral("Die Arbeitstabelle wurde nicht vollständig geschrieben; "
                                                                     "sie bleibt, wie sie war."));
}

void bestand_fuellen(QString& bartcode, Database& db)
{
    Proc p("[Module11] Sub bestand_fuellen(bartcode As String)", {{"bartcode", bartcode}});
    // Complete or not at all: any failure rolls the whole count back, so the previous one stays.
    p(1, [&] {
        db.transaction([&] {
            hemora::db::lockTables(db, QStringLiteral("konsbest"));
            stored(db, [&] { Module5::delete_tabelle(QStringLiteral("KonsBest"), db); });
            // A unit whose group or product is missing cannot be counted.
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM blutban1 WHERE aktiv = -1 AND (BGR IS NULL OR bart IS NULL)"))->toInt() > 0)
                throw HemoraError(hemora::err::InvalidUseOfNull);
            QHash<QString, QString> codes;
            for (const hemora::db::Recordset rs_ = db.query(QStringLiteral("SELECT blutart, bartcode FROM blutart WHERE aktiv = -1")); const auto& r : rs_.rows()) {
                const QString bart = trim(r.at(0).toString());
                const QString code = trim(r.at(1).toString());
                if (!bart.isEmpty() && !code.isEmpty() && !codes.contains(bart)) codes.insert(bart, code);
            }
            // One grouped read counts every free unit: no bound on the stock's size. An expired unit
            // can reach no patient, so it is no stock against the minimum.
            const auto rs = db.query(QStringLiteral(
                "SELECT TRIM(BGR), TRIM(bart), abldat, COUNT(*) FROM blutban1 WHERE aktiv = -1 AND (stat IS NULL OR TRIM(stat) = '') "
                "GROUP BY TRIM(BGR), TRIM(bart), abldat ORDER BY 2, 1"));
            const QDate today = hemora::clock::today();
            QList<std::pair<QString, QString>> groups;
            QHash<QString, double> counted;
            for (const auto& r : rs.rows()) {
                if (hemora::unitExpired(r.at(2).isNull() ? QString() : trim(r.at(2).toString()), today)) continue;
                const std::pair<QString, QString> g{r.at(0).toString(), r.at(1).toString()};
                const QString key = g.first + QChar(0x1f) + g.second;
                if (!counted.contains(key)) groups << g;
                counted[key] += r.at(3).toDouble();
            }
            const QString passed = trim(bartcode);
            for (const auto& g : groups) {
                // Plain names: clang 14 (the fuzz build) cannot capture a structured binding.
                const QString& bgr = g.first;
                const QString& bart = g.second;
                const short n = hemora::settings::toInt16(counted.value(bgr + QChar(0x1f) + bart));
                stored(db, [&] { Module5::write_to_konsbest(bgr, bart, n, codes.value(bart, passed), db); });
            }
        });
    });
}

}  // namespace Module11
