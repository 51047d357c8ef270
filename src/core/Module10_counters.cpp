#include "core/Module10_counters.h"
#include "core/ErrDesk.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/Module2.h"
#include "core/VbStrings.h"
#include "core/Proc.h"
#include "core/TableLock.h"

using hemora::HemoraError;
using hemora::Proc;
namespace db = hemora::db;

namespace Module10 {

namespace {
constexpr int kMaxRunningNumber = 999;
}  // namespace

void patient_nr_new(QString& search_key, db::Database& db)
{
    Proc p("[Module10] Sub patient_nr_new(search_key As String)", {{"search_key", search_key}});
    QString bjjmm;
    QString number;
    p(1, [&] { bjjmm = search_key + hemora::clock::now().toString(QStringLiteral("yyMM")); });
    p(2, [&] {
        db.transaction([&] {
            number.clear();
            db::lockTables(db, QStringLiteral("patnr"));
            const auto current = db.scalar(QStringLiteral("select LFDNR from patnr where BJJMM = ?"), {bjjmm});
            int next = 1;
            if (!current) {
                Module2::DBExecute(QStringLiteral("insert into patnr (BJJMM, LFDNR) values (?, ?)"), db, {bjjmm, 1});
            } else {
                next = current->toInt() + 1;
                // Three digits: the thousandth number of a month would repeat an earlier one.
                if (next > kMaxRunningNumber)
                    throw HemoraError(hemora::err::Overflow,
                                      QStringLiteral("Keine freie Patientennummer mehr für ") + bjjmm);
                Module2::DBExecute(QStringLiteral("update patnr set LFDNR = ? where BJJMM = ?"), db, {next, bjjmm});
            }
            number = bjjmm + QStringLiteral("%1").arg(next, 3, 10, QLatin1Char('0'));
        });
    });
    // Handed back only once the counter is stored.
    p(3, [&] {
        if (!number.isEmpty()) search_key = number;
    });
}

void ana_anz(const QString& vonwo, short akerg, const QString& station, db::Database& db1)
{
    Proc p("[Module10] Sub ana_anz(vonwo As String, akerg As Integer, station As String, db1 As Database)",
           {{"vonwo", vonwo}, {"akerg", static_cast<int>(akerg)}, {"station", station}, {"db1", hemora::objParam}});
    QString table;
    QString split;  // the outcome column counted besides anzahl, if any
    QStringList splitColumns;
    QVariantList splitValues;
    QString month;
    QString ward;
    QDateTime at;
    p(1, [&] {
        if (vonwo == QLatin1String("BGR")) {
            table = QStringLiteral("bgranz");
        } else if (vonwo == QLatin1String("EIG")) {
            table = QStringLiteral("eiganz");
        } else if (vonwo == QLatin1String("AKSCR")) {
            table = QStringLiteral("akscraz");
            split = akerg == -1 ? QStringLiteral("positiv") : QStringLiteral("negativ");
            splitColumns = {QStringLiteral("positiv"), QStringLiteral("negativ")};
            splitValues = {akerg == -1 ? 1 : 0, akerg == -1 ? 0 : 1};
        } else {
            table = QStringLiteral("akanz");
            if (vonwo == QLatin1String("AK")) {
                split = akerg == 1 ? QStringLiteral("gefunden") : QStringLiteral("ngefunden");
                splitColumns = {QStringLiteral("gefunden"), QStringLiteral("ngefunden")};
                splitValues = {akerg == 1 ? 1 : 0, akerg == 1 ? 0 : 1};
            }
        }
        at = hemora::clock::now();
        month = at.toString(QStringLiteral("yyMM"));
        ward = hemora::vb::trim(station);
        // Bound as '' rather than NULL, which no "STATION = ?" would find again.
        if (ward.isNull()) ward = QStringLiteral("");
    });
    p(2, [&] {
        db1.transaction([&] {
            db::lockTables(db1, table);
            const auto found = db1.scalar(QStringLiteral("select anzahl from ") + table +
                                              QStringLiteral(" where JJMM = ? and STATION = ? and aktiv = -1"),
                                          {month, ward});
            if (found) {
                QString set = QStringLiteral("anzahl = anzahl + 1");
                if (!split.isEmpty()) set += QStringLiteral(", ") + split + QStringLiteral(" = ") + split + QStringLiteral(" + 1");
                Module2::DBExecute(QStringLiteral("update ") + table + QStringLiteral(" set ") + set +
                                       QStringLiteral(" where JJMM = ? and STATION = ? and aktiv = -1"),
                                   db1, {month, ward});
            } else {
                const QString key = month + station + at.toString(QStringLiteral("yyyy.MM.dd")) +
                                    at.toString(QStringLiteral("HH:mm:ss"));
                QStringList cols = {QStringLiteral("intANZ"), QStringLiteral("JJMM"), QStringLiteral("STATION"),
                                    QStringLiteral("anzahl")};
                QVariantList values = {key, month, ward, 1};
                cols << splitColumns << QStringLiteral("aktiv");
                values << splitValues << -1;
                QStringList marks;
                for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
                Module2::DBExecute(QStringLiteral("insert into ") + table + QStringLiteral(" (") + cols.join(QStringLiteral(", ")) +
                                       QStringLiteral(") values (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                                   db1, values);
            }
        });
    });
}

}  // namespace Module10
