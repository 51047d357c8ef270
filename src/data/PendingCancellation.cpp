#include "data/PendingCancellation.h"

#include "core/Globals.h"
#include "core/Guard.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace hemora {

namespace {
// The owed row is written only here, naming only reports that stand finished for its unit.
struct OwedPass {
    static constexpr const char* kGate = "owed";
};

const QString kKey = QStringLiteral(" WHERE RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(KNR) = ? AND RTRIM(BART) = ?");

QString idsText(const QStringList& ids) { return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact)); }
}  // namespace

std::optional<QStringList> owedReports(const QVariant& befundIds)
{
    if (befundIds.isNull()) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(befundIds.toString().toUtf8(), &error);
    // A text that is no list of ids owes what a row naming none owes: every finished report.
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QStringList ids;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isString()) return std::nullopt;
        ids << vb::rtrim(v.toString());
    }
    return ids;
}

void keepCancellationPending(db::Database& db, const db::Params& unit, const QString& why)
{
    QStringList finished;
    db.forEachRow(QStringLiteral("SELECT BEFUNDID FROM LINDGAUKonserveVerab") + kKey + QStringLiteral(" AND VALIDSTATUS = 'FERTIG'"),
                  unit, [&](const QVariantList& r) { finished << vb::rtrim(r.at(0).toString()); });
    keepCancellationPending(db, unit, why, finished);
}

void keepCancellationPending(db::Database& db, const db::Params& unit, const QString& why, const QStringList& reports)
{
    // Two workstations keeping the same unit's cancellation would both find none and both insert.
    db::lockKey(db, QStringLiteral("LINDGAUStornoVorgemerkt"), unit);
    // Of the reports named, those finished for this unit and admission as stored: no caller adds
    // another's report, nor one a cancellation already took.
    QStringList stored;
    db.forEachRow(QStringLiteral("SELECT BEFUNDID FROM LINDGAUKonserveVerab") + kKey + QStringLiteral(" AND VALIDSTATUS = 'FERTIG'"), unit,
                  [&](const QVariantList& r) { stored << vb::rtrim(r.at(0).toString()); });
    QStringList named;
    for (const QString& id : reports)
        if (stored.contains(vb::rtrim(id)) && !named.contains(vb::rtrim(id))) named << vb::rtrim(id);
    guard::grant(guard::GatePass<OwedPass>::make(), db, QStringLiteral("LINDGAUStornoVorgemerkt"), unit);
    if (const db::Recordset rs = db.query(QStringLiteral("SELECT BEFUNDIDS FROM LINDGAUStornoVorgemerkt") + kKey + db.forUpdate(), unit); !rs.isEOF()) {
        // What it owed stays owed, a row naming none (every finished report) included.
        QVariant owed = rs.field(QStringLiteral("BEFUNDIDS"));
        if (std::optional<QStringList> ids = owedReports(owed)) {
            for (const QString& id : named)
                if (!ids->contains(id)) *ids << id;
            owed = idsText(*ids);
        }
        // Every renewal counts: the cancellation that read the row before ends only that version.
        db.execute(QStringLiteral("UPDATE LINDGAUStornoVorgemerkt SET WANNEIN = ?, WEREIN = ?, FEHLER = ?, BEFUNDIDS = ?, "
                                  "ERNEUERT = COALESCE(ERNEUERT, 0) + 1") + kKey,
                   db::Params{mod_tools::CreateWannein(), vb::trim(gUserCode), why.left(255), owed} << unit);
        return;
    }
    db.execute(QStringLiteral("INSERT INTO LINDGAUStornoVorgemerkt (PNR, AUFNAHME, KNR, BART, WANNEIN, WEREIN, FEHLER, ERNEUERT, BEFUNDIDS) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?)"),
               db::Params(unit) << mod_tools::CreateWannein() << vb::trim(gUserCode) << why.left(255) << idsText(named));
}

}  // namespace hemora
