/*
 * Carries message headers and field rows between record objects, whose fields are all text, and
 * the outbox tables. A new message can take its stamp from `freeStamp` and its header from
 * `openingHeader`; `Insert` stores the rows and `Query` reads them back into a collection. Number
 * columns are checked on the way in, where a text that is no whole number is refused. Errors are
 * kept in the gateway object, and a successful insert does not wipe an earlier one.
 */
#include "hospital/sap/RfcOutbox.h"

#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QDateTime>

namespace hemora::rfc {

namespace {
// A number column takes the property only as a whole number.
QVariant whole(const QString& property)
{
    // " 7 " gives 7; an empty property or "1.5" is a type mismatch, thrown while the row's values
    // are being collected.
    bool ok = false;
    const qlonglong n = property.trimmed().toLongLong(&ok);
    if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
    return n;
}
// A text column takes the property as it is, an empty one as empty text.
QString text(const QString& property) { return property.isNull() ? QString("") : property; }
}  // namespace

void OutboxGateway::insertKeepingError(db::Database& db, const QString& table,
                                       const std::function<void(QStringList& columns, QVariantList& values)>& build)
{
    // Copied before the insert can change the object's error. If error 13 stood and the insert
    // succeeds, 13 is put back; if the insert fails, its own newer error stays.
    const HemoraError before = Error();
    insertRow(db, table, build);
    if (!IsError() && before.number() != 0) storeError(before);
}

CRFCBEFMAINS MainGateway::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db)
{
    CRFCBEFMAINS result;
    // The setting is read once per query and, through the short-circuit, not at all for a gateway
    // without these columns. `rfcMainTable` gives them to RFCBefMain alone.
    const bool kill = killColumns_ && settings::integer(QStringLiteral("RFC_KILL_OLD_BEFUND")) == 1;
    readRows(db, QStringLiteral("SELECT * FROM ") + QLatin1String(table_), CWheres, COrderBys, [&](const db::Recordset& rs) {
        auto r = std::make_shared<CRFCBEFMAIN>();
        // Key parts are read with `Trim::None`, so they can address the same row again exactly as
        // stored.
        r->compname = cell(rs, QStringLiteral("compname"), Trim::None);
        r->WANNEIN = cell(rs, QStringLiteral("wannein"), Trim::None);
        r->Pnr = cell(rs, QStringLiteral("pnr"), Trim::None);
        r->AUFNAHME = cell(rs, QStringLiteral("aufnahme"), Trim::None);
        r->MAC = cell(rs, QStringLiteral("mac"), Trim::None);
        r->GetRFCDLC = cell(rs, QStringLiteral("getrfcdlc"));
        r->SendeStatus = cell(rs, QStringLiteral("sendestatus"));
        r->WannSende = cell(rs, QStringLiteral("wannsende"), Trim::None);
        r->WEREIN = cell(rs, QStringLiteral("werein"));
        if (kill) {
            r->RfcKillNr = cell(rs, QStringLiteral("RfcKillNr"));
            r->RfcKill = cell(rs, QStringLiteral("RfcKill"));
        }
        result.Add(r);
    });
    return result;
}

void MainGateway::Insert(const CRFCBEFMAIN& rec, db::Database& db)
{
    // Names and values are paired by position, so both lists must change together. An unset number
    // property stops the insert; an unset text is stored as empty text.
    insertKeepingError(db, QLatin1String(table_), [&](QStringList& c, QVariantList& v) {
        c << QStringLiteral("compname") << QStringLiteral("wannein") << QStringLiteral("pnr") << QStringLiteral("aufnahme")
          << QStringLiteral("mac") << QStringLiteral("getrfcdlc") << QStringLiteral("sendestatus") << QStringLiteral("wannsende")
          << QStringLiteral("werein");
        v << text(rec.compname) << text(rec.WANNEIN) << text(rec.Pnr) << text(rec.AUFNAHME) << text(rec.MAC)
          << whole(rec.GetRFCDLC) << whole(rec.SendeStatus) << text(rec.WannSende) << whole(rec.WEREIN);
    });
}

CRFCBEFDETAILs DetailGateway::Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db)
{
    CRFCBEFDETAILs result;
    readRows(db, QStringLiteral("SELECT * FROM ") + QLatin1String(table_), CWheres, COrderBys, [&](const db::Recordset& rs) {
        auto r = std::make_shared<CRFCBEFDETAIL>();
        r->compname = cell(rs, QStringLiteral("compname"), Trim::None);
        r->WANNEIN = cell(rs, QStringLiteral("wannein"), Trim::None);
        r->Pnr = cell(rs, QStringLiteral("pnr"), Trim::None);
        r->AUFNAHME = cell(rs, QStringLiteral("aufnahme"), Trim::None);
        r->lfdnr = cell(rs, QStringLiteral("lfdnr"));
        r->RFCTDLS = cell(rs, QStringLiteral("RFCTDLS"), Trim::None);
        r->RFCWERT = cell(rs, QStringLiteral("RFCWERT"), Trim::None);
        r->Gruppe = cell(rs, QStringLiteral("GRUPPE"), Trim::None);
        r->WEREIN = cell(rs, QStringLiteral("werein"));
        result.Add(r);
    });
    return result;
}

void DetailGateway::Insert(const CRFCBEFDETAIL& rec, db::Database& db)
{
    // Only `lfdnr` and `werein` are converted to numbers; `RFCWERT` is stored as text even when it
    // holds digits.
    insertKeepingError(db, QLatin1String(table_), [&](QStringList& c, QVariantList& v) {
        c << QStringLiteral("compname") << QStringLiteral("wannein") << QStringLiteral("pnr") << QStringLiteral("aufnahme")
          << QStringLiteral("lfdnr") << QStringLiteral("RFCTDLS") << QStringLiteral("RFCWERT") << QStringLiteral("GRUPPE")
          << QStringLiteral("werein");
        v << text(rec.compname) << text(rec.WANNEIN) << text(rec.Pnr) << text(rec.AUFNAHME) << whole(rec.lfdnr)
          << text(rec.RFCTDLS) << text(rec.RFCWERT) << text(rec.Gruppe) << whole(rec.WEREIN);
    });
}

QString stamp(const QDateTime& at)
{
    // Ten characters of date and eight of time, with no blank between them, fill exactly the 18 of
    // `wannein`. The fixed width makes text order the same as time order.
    return at.toString(QStringLiteral("yyyy.MM.dd")) + at.toString(QStringLiteral("HH:mm:ss"));
}

CRFCBEFMAIN openingHeader(const QString& wannein, const QString& pnr, const QString& aufnahme, const QString& kisnr)
{
    CRFCBEFMAIN head;
    head.compname = hemora::gWorkstation;
    head.WANNEIN = wannein;
    head.Pnr = pnr;
    head.AUFNAHME = aufnahme;
    head.MAC = kisnr;
    // Digits as text, because `Insert` converts them. `WannSende` stays unset and is stored as
    // empty text; the user code below must be a whole number for the insert to succeed.
    head.GetRFCDLC = QStringLiteral("0");
    head.SendeStatus = QStringLiteral("-1");
    head.WEREIN = hemora::gUserCode.trimmed();
    return head;
}

QString freeStamp(const char* mainTable, const QString& compname, const QString& pnr, const QString& aufnahme,
                  const QDateTime& at, db::Database& db)
{
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(mainTable) +
                        QStringLiteral(" WHERE compname = ? AND wannein = ? AND pnr = ? AND aufnahme = ?");
    QDateTime t = at;
    for (;;) {
        const QString s = stamp(t);
        // With 10:00:00 and 10:00:01 taken, 10:00:02 is returned. The stamp is found, not
        // reserved: it counts as used only once its header row is stored. A query that yields no
        // value counts as free.
        if (db.scalar(sql, {compname, s, pnr, aufnahme}).value_or(0).toInt() == 0) return s;
        t = t.addSecs(1);
    }
}

}  // namespace hemora::rfc

std::shared_ptr<CDBRFCKONBEFDETAIL> CDBRFCBEFDETAIL::getCDBRFCKONBEFDETAIL()
{
    // Later calls return the same gateway; after a null was set, the next call creates a new one.
    if (!kon_) kon_ = std::make_shared<CDBRFCKONBEFDETAIL>();
    return kon_;
}
