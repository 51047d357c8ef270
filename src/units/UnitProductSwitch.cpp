#include "units/UnitProductSwitch.h"

#include "core/Clock.h"
#include "core/CurrentRow.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Module2.h"
#include "core/Settings.h"
#include "core/TableLock.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "data/UnitExpiry.h"
#include "data/UnitLabel.h"
#include "platform/Platform.h"

#include <QDate>
#include <QDateTime>

using namespace hemora;
using hemora::vb::trim;

namespace unitswitch {

std::optional<Equivalent> irradiatedEquivalent(const QString& bart, db::Database& db)
{
    const db::Recordset product = db.query(QStringLiteral("SELECT BAEQUV, RESTTAGE FROM blutart WHERE blutart = ? AND aktiv = -1 "
                                                          "AND bestrahlt = -1"),
                                           {bart});
    if (product.isEOF()) {
        platform::MsgBox(QStringLiteral("Sie haben ein Blutprodukt gewählt, dem keine Bestrahlung gewährt wird. ") +
                         QStringLiteral("Überprüfen Sie das Produkt in HemoraAdmin! ") + bart);
        return std::nullopt;
    }
    // An empty equivalent is no product to move a unit to.
    const QString newBart = product.isNull(QStringLiteral("BAEQUV")) ? QString() : trim(product.text(QStringLiteral("BAEQUV")));
    if (newBart.isEmpty()) {
        platform::MsgBox(QStringLiteral("Sie haben ein Blutprodukt gewählt, dem keine Äquivalentes - bestrahltes Produkt zugeteilt wuede. ") +
                         QStringLiteral("Überprüfen Sie das Produkt in HemoraAdmin! ") + bart);
        return std::nullopt;
    }
    return Equivalent{newBart, product.field(QStringLiteral("RESTTAGE"))};
}

QString newKey(const QString& newBart, const QString& knr, const QString& oldBart, const QString& oldKey)
{
    // A key of the unit's form (product, number, date and time) keeps its date and time under the
    // new product, so the unit's remarks are found under it; any other key keeps itself whole.
    const QString prefix = trim(oldBart) + trim(knr);
    const QString old = trim(oldKey);
    QString key = old.startsWith(prefix) && !prefix.isEmpty() ? trim(newBart) + trim(knr) + old.mid(prefix.size())
                                                              : trim(trim(newBart) + old);
    if (key.size() > 48) key = key.left(47);
    return key;
}

Switched switchUnitProduct(const QString& knr, const QString& oldBart, const QString& newBart, const QVariant& restTage,
                           db::Database& db)
{
    const db::Recordset stock = db.query(QStringLiteral("SELECT intb1old, abldat, Abldatum FROM blutban1 WHERE knr = ? AND bart = ? "
                                                        "AND aktiv = -1") +
                                             db.forUpdate(),
                                         {knr, oldBart});
    if (stock.isEOF())
        throw HemoraError(err::InternalError, QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + oldBart +
                                                  QStringLiteral(" steht nicht im Bestand."));
    const auto textOf = [&](const char* c) {
        return stock.isNull(QString::fromLatin1(c)) ? QString("") : trim(stock.text(QString::fromLatin1(c)));
    };
    // The unit under its new product is decided once: a receipt or another switch to that key waits.
    db::lockKey(db, QStringLiteral("blutban1"), {trim(knr), trim(newBart)});
    if (trim(newBart) != trim(oldBart) &&
        !db.query(QStringLiteral("SELECT 1 FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, trim(newBart)}).isEOF())
        throw HemoraError(err::InternalError, QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + trim(newBart) +
                                                  QStringLiteral(" steht bereits im Bestand."));
    // Its label goes with it: the number and group it carries now, under the new product.
    unitlabel::openForSwitch(db, knr, oldBart, trim(newBart));
    const QString key = newKey(newBart, knr, oldBart, textOf("intb1old"));
    Switched out{textOf("abldat"), textOf("Abldatum")};

    Module5::wannaus_bei_Konserven(knr, oldBart, db);

    // The rows as they stand now go into the history as changed; rows an earlier stay left there
    // keep their own status.
    const db::Recordset rows = db::lockStockForHistory(db, {}, {knr, oldBart}, QStringLiteral("CHG"));
    QStringList marks;
    int statAt = -1;
    for (int i = 0; i < rows.columns().size(); ++i) {
        marks << QStringLiteral("?");
        if (rows.columns().at(i).compare(QLatin1String("stat"), Qt::CaseInsensitive) == 0) statAt = i;
    }
    const QString copy = QStringLiteral("INSERT INTO ban1old (") + rows.columns().join(QStringLiteral(", ")) +
                         QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    for (const auto& r : rows.rows()) {
        db::Params values(r.begin(), r.end());
        if (statAt >= 0) values[statAt] = QStringLiteral("CHG");
        Module2::DBExecute(copy, db, values);
    }

    // The irradiated unit keeps at most the product's remaining days from today.
    bool ok = false;
    const int days = restTage.isNull() ? 0 : restTage.toInt(&ok);
    if (ok && days >= 1) {
        const QDate limit = clock::today().addDays(days);
        const QString limitYmd = limit.toString(QStringLiteral("yyyy.MM.dd"));
        if (!out.abldat.isEmpty() && out.abldat >= limitYmd) {
            out.abldat = limitYmd;
            out.abldatum = limit.toString(QStringLiteral("dd.MM.yyyy"));
        }
    }

    // Its expiry goes with it, kept or shortened, only under the expiry gate's grant.
    if (!expirygate::openForSwitch(db, knr, oldBart, trim(newBart), out.abldat, out.abldatum))
        throw HemoraError(err::InternalError, QStringLiteral("Die Konserve ") + knr + QLatin1Char(' ') + oldBart +
                                                  QStringLiteral(" behält ihr Ablaufdatum nicht."));
    QString sql = QStringLiteral("UPDATE blutban1 SET BART = ?, intb1old = ?, ABLDAT = ?, ABLDATUM = ?, WEREIN = ?");
    db::Params params{trim(newBart), key, out.abldat, out.abldatum, trim(gUserCode).toLongLong()};
    if (settings::integer("KONSBESTR_NOCHANGE_WANNEIN") == 0) {
        const QDateTime now = clock::now();
        sql += QStringLiteral(", WANNEIN = ?");
        params << now.toString(QStringLiteral("yyyy.MM.dd")) + now.toString(QStringLiteral("HH:mm:ss"));
    }
    Module2::DBExecute(sql + QStringLiteral(" WHERE knr = ? AND bart = ?"), db, params << knr << oldBart);

    // The unit's remarks (its typing results among them) go with it; the old rows stay as history.
    const db::Recordset remarks = db.query(QStringLiteral("SELECT intb1Old, anmerkung, werein, wannein FROM kons_anmerkung "
                                                          "WHERE intb1Old LIKE ? ESCAPE '!' AND aktiv = -1 ORDER BY wannein"),
                                           {lookups::likeEscape(trim(oldBart) + trim(knr)) + QStringLiteral("%")});
    for (const auto& r : remarks.rows()) {
        const QString remarkKey = r.at(0).toString();
        if (!Module7::IsUnitRemarkKey(remarkKey, oldBart, knr)) continue;
        Module2::DBExecute(QStringLiteral("INSERT INTO kons_anmerkung (intb1Old, anmerkung, werein, wannein, aktiv) VALUES (?, ?, ?, ?, -1)"),
                           db, {newKey(newBart, knr, oldBart, remarkKey), r.at(1), r.at(2), r.at(3)});
    }
    return out;
}

}  // namespace unitswitch
