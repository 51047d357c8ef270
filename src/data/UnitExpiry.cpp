#include "data/UnitExpiry.h"
#include "core/CurrentRow.h"

#include "core/Db.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "data/UnitLabel.h"

namespace hemora {

QDate unitExpiryDate(const QString& abldat)
{
    const QString a = abldat.trimmed();
    if (a.size() != 10) return {};
    if (a.at(2) == QLatin1Char('.') && a.at(5) == QLatin1Char('.')) return QDate::fromString(a, QStringLiteral("dd.MM.yyyy"));
    if (a.at(4) == QLatin1Char('.') && a.at(7) == QLatin1Char('.')) return QDate::fromString(a, QStringLiteral("yyyy.MM.dd"));
    return {};
}

bool unitExpired(const QString& abldat, const QDate& today)
{
    const QDate d = unitExpiryDate(abldat);
    return !d.isValid() || d < today;
}

QString unitExpiryShown(const QString& abldat)
{
    const QDate d = unitExpiryDate(abldat);
    if (d.isValid()) return d.toString(QStringLiteral("dd.MM.yyyy"));
    return abldat.trimmed().isEmpty() ? QStringLiteral("fehlt") : abldat.trimmed();
}

QString unitExpiredText(const QString& knr, const QString& bart, const QString& abldat)
{
    return QStringLiteral("Die Konserve ") + knr.trimmed() + QLatin1Char(' ') + bart.trimmed() + QStringLiteral(" ist abgelaufen (Ablaufdatum ") +
           unitExpiryShown(abldat) + QStringLiteral(") und wurde nicht ausgegeben.");
}

namespace {
const ExpiryCopy kCopies[] = {
    {"konszu", "knr", "bart", "abldat", "aktiv = -1"},
    {"ktstbef", "KNR", "BART", "Abldat", ""},
    {"blutaust", "KNR", "Bart", "Abldatum", ""},
};
}  // namespace

const ExpiryCopy* unitExpiryCopies(int& count)
{
    count = static_cast<int>(std::size(kCopies));
    return kCopies;
}

void writeUnitExpiryCopies(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry)
{
    const QString dmy = expiry.toString(QStringLiteral("dd.MM.yyyy")), ymd = expiry.toString(QStringLiteral("yyyy.MM.dd"));
    for (const ExpiryCopy& c : kCopies) {
        const QString column = QString::fromLatin1(c.expiry);
        // Trimmed keys: a copy written with a blank behind the number is still this unit's.
        db.execute(QStringLiteral("UPDATE ") + QString::fromLatin1(c.table) + QStringLiteral(" SET ") + column +
                       QStringLiteral(" = CASE WHEN SUBSTR(TRIM(") + column + QStringLiteral("), 3, 1) = '.' THEN CAST(? AS VARCHAR(10)) ELSE CAST(? AS VARCHAR(10)) END WHERE TRIM(") +
                       QString::fromLatin1(c.knr) + QStringLiteral(") = ? AND TRIM(") + QString::fromLatin1(c.bart) + QStringLiteral(") = ?") +
                       (*c.current ? QStringLiteral(" AND ") + QString::fromLatin1(c.current) : QString()),
                   {dmy, ymd, knr.trimmed(), bart.trimmed()});
    }
}

namespace expirygate {

namespace {

struct ExpiryGatePass {
    static constexpr const char* kGate = "expiry";
};

QString shown(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

Decision judge(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry, const QDate& receiptDay,
               const QDate& today, bool locked)
{
    Decision d;
    const QString k = vb::trim(knr), b = vb::trim(bart);
    if (!expiry.isValid()) {
        d.refusal = QStringLiteral("Das neue Ablaufdatum ist kein gültiges Datum.");
        return d;
    }
    const QString read = QStringLiteral("SELECT WANNEIN, abldat FROM blutban1 WHERE TRIM(KNR) = ? AND TRIM(bart) = ? AND aktiv = -1");
    // Locked, through the layer's read of a current row: one another workstation versions while
    // this one waits for its lock is read in its new version, not missed.
    const db::Recordset unit = locked ? db::readCurrentForUpdate(db, QStringLiteral("blutban1"), {k, b}, read, {k, b}) : db.query(read, {k, b});
    if (unit.isEOF()) {
        d.refusal = QStringLiteral("Konserve wurde in der Blutbank nicht erfaßt!");
        return d;
    }
    // A day not after today, or not after the present one, is never beyond the bound; a day before
    // today the person confirmed.
    const QDate present = unitExpiryDate(unit.text(QStringLiteral("abldat")));
    if (expiry <= today || (present.isValid() && expiry <= present)) {
        d.allowed = true;
        return d;
    }
    QDate received = receiptDay;
    if (!received.isValid()) received = QDate::fromString(vb::trim(unit.text(QStringLiteral("WANNEIN"))).left(10), QStringLiteral("yyyy.MM.dd"));
    const db::Recordset product =
        db.query(QStringLiteral("SELECT HALTBAR FROM blutart WHERE blutart = ? AND aktiv = -1"), {b});
    const int shelfLife = product.isEOF() || product.isNull(QStringLiteral("HALTBAR")) ? 0 : product.field(QStringLiteral("HALTBAR")).toInt();
    if (!received.isValid() || shelfLife <= 0) {
        d.refusal = QStringLiteral("Für die Konserve ") + k + QLatin1Char(' ') + b +
                    QStringLiteral(" sind Eingangsdatum oder Laufzeit des Produkts nicht bekannt: ein späteres Ablaufdatum kann nicht "
                                   "geprüft werden und wird nicht gespeichert.");
        return d;
    }
    const QDate bound = received.addDays(shelfLife);
    if (expiry > bound) {
        d.refusal = QStringLiteral("Das neue Ablaufdatum ") + shown(expiry) + QStringLiteral(" liegt nach Eingang (") + shown(received) +
                    QStringLiteral(") + Laufzeit des Produkts (") + QString::number(shelfLife) + QStringLiteral(" Tage, bis ") + shown(bound) +
                    QStringLiteral(")! Bitte das Ablaufdatum vom Etikett eingeben.");
        return d;
    }
    d.allowed = true;
    return d;
}

}  // namespace

Decision decide(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry, const QDate& receiptDay,
                const QDate& today)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Ablaufdatum außerhalb seiner Arbeitseinheit"));
    Decision d = judge(db, knr, bart, expiry, receiptDay, today, true);
    // The day decided, in both its forms, and no other.
    if (d)
        guard::grantValues(guard::GatePass<ExpiryGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("abldat"),
                           {vb::trim(knr), vb::trim(bart)},
                           {expiry.toString(QStringLiteral("yyyy.MM.dd")), expiry.toString(QStringLiteral("dd.MM.yyyy"))});
    return d;
}

Decision ahead(db::Database& db, const QString& knr, const QString& bart, const QDate& expiry, const QDate& receiptDay,
               const QDate& today)
{
    return judge(db, knr, bart, expiry, receiptDay, today, false);
}

bool openForSwitch(db::Database& db, const QString& knr, const QString& fromBart, const QString& toBart, const QString& expiry,
                   const QString& expiryShown)
{
    const db::Recordset own =
        db.query(QStringLiteral("SELECT abldat FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1") + db.forUpdate(), {knr, fromBart});
    if (own.isEOF()) return false;
    const QString now = own.isNull(QStringLiteral("abldat")) ? QString() : vb::trim(own.text(QStringLiteral("abldat")));
    const QDate present = unitExpiryDate(now), next = unitExpiryDate(expiry);
    // The same text, or a valid day no later than the present one: never a longer life.
    if (vb::trim(expiry) != now && !(present.isValid() && next.isValid() && next <= present)) return false;
    guard::grantValues(guard::GatePass<ExpiryGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("abldat"),
                       {vb::trim(knr), vb::trim(toBart)}, {expiry, expiryShown});
    // Each row of the old product leaves its key with the days it carries now.
    if (vb::trim(toBart) != vb::trim(fromBart)) {
        const db::Recordset rows = db.query(QStringLiteral("SELECT abldat, ABLDATUM FROM blutban1 WHERE knr = ? AND bart = ?") + db.forUpdate(),
                                            {knr, fromBart});
        for (const QVariantList& r : rows.rows())
            guard::grantValues(guard::GatePass<ExpiryGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("abldat"),
                               {vb::trim(knr), vb::trim(fromBart)}, {r.at(0), r.at(1)});
    }
    return true;
}

void openForReceipt(db::Database& db, const unitlabel::Reading& reading)
{
    const unitlabel::ExpiryColumns s = unitlabel::expiryColumns(reading);
    guard::grantValues(guard::GatePass<ExpiryGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("abldat"),
                       {vb::trim(reading.knr.text), vb::trim(reading.bart.text)}, {s.abldat, s.abldatum});
}

bool openFromHistory(db::Database& db, const QString& knr, const QString& bart)
{
    const db::Recordset own =
        db.query(QStringLiteral("SELECT abldat, ABLDATUM FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1") + db.forUpdate(),
                 {knr, bart});
    if (own.isEOF()) return false;
    for (const QVariantList& r : own.rows())
        guard::grantValues(guard::GatePass<ExpiryGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("abldat"),
                           {vb::trim(knr), vb::trim(bart)}, {r.at(0), r.at(1)});
    return true;
}

}  // namespace expirygate

}  // namespace hemora
