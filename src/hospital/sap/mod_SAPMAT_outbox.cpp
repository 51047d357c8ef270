#include "hospital/sap/mod_SAPMAT_bookings.h"

#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "core/UnitOfWork.h"
#include "platform/Platform.h"

#include <QFile>

namespace mod_SAPMAT {

using hemora::HemoraError;
using hemora::vb::rtrim;
namespace db = hemora::db;
namespace err = hemora::err;

const std::array<const char*, SAPMATKopfdaten::Count> SAPMATKopfdaten::names = {
    "SENDKEY", "KNR", "BART", "SAPMATERIALNUMMER", "STATUS", "WEREIN", "WANNEIN", "DATEINAME4SENDEN", "SAPERRORCODE",
    "SAPERRORTEXT", "HMRERRORCODE", "HMRERRORTEXT"};

const std::array<const char*, SAPMATBuchungsdaten::Count> SAPMATBuchungsdaten::names = {
    "BELEGDATUM", "BUCHUNGSDATUM", "REFERENZ_BELEGNUMMER", "BELEGKOPFTEXT", "TRANSAKTIONSCODE", "MATERIALNUMMER", "WERK",
    "WERKEMPFAENGER", "CHB", "BEWEGUNGSART", "LIEFERANT", "LSNUMMER", "MENGE", "MENGENEINHEIT", "BEWEGUNGSKENNZEICHEN",
    "ABLAUFDATUM", "BESTELLNUMMER", "BESTELLPOSITION", "POSITIONSTEXT", "KOSTENSTELLE_BELASTUNG", "KOSTENSTELLE_ENTLASTUNG",
    "DEBITOR", "PATIENTENKENNUNG", "KONSERVE_SPENDENNR"};

const std::array<int, SAPMATBuchungsdaten::Count> SAPMATBuchungsdaten::widths = {
    8, 8, 16, 25, 5, 18, 4, 4, 10, 5, 10, 16, 10, 3, 1, 8, 10, 5, 50, 10, 10, 10, 20, 26};

void SAPMATBuchungsdaten::set(Field f, const QString& value)
{
    values_[f] = value.left(widths[f]).leftJustified(widths[f], QLatin1Char(' '));
}

void SAPMATBuchungsdaten::clear()
{
    for (int i = 0; i < Count; ++i) values_[i] = QString(widths[i], QLatin1Char(' '));
}

namespace {

constexpr int kMaxAllocationAttempts = 20;
const QString kNoKeyText = QStringLiteral("Es konnte kein Primary Key für SAPMAT_KOMMUNIKATION bestimmt werden !!");

// A connection of its own to the configured database.
db::Database ownConnection() { return db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect); }

// Runs one allocation (read the greatest value, insert the next) as a unit of work; a refusal as a
// duplicate starts it again with a fresh greatest value, any other failure ends it.
template <class Body>
QString allocate(Body body)
{
    db::Database c = ownConnection();
    for (int attempt = 1;; ++attempt) {
        try {
            QString value;
            c.transaction([&] { value = body(c); });
            return value;
        } catch (const HemoraError& e) {
            if (e.number() != err::DuplicateKey || attempt >= kMaxAllocationAttempts) throw;
        }
    }
}

// Stored as text, also when empty (a sender reads "" where nothing was written).
QString stored(const QString& v)
{
    const QString t = rtrim(v);
    return t.isNull() ? QString("") : t;
}

QString quoted(const QString& v) { return QLatin1Char('\'') + QString(v).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

QString journalName(bool fallback)
{
    return hemora::clock::now().toString(QStringLiteral("yyyyMMdd")) +
           (fallback ? QStringLiteral("_SAPMATSQLLOG_HEMORALOKAL_") : QStringLiteral("_SAPMATSQLLOG_HEMORA_")) +
           rtrim(hemora::gWorkstation) + QStringLiteral(".txt");
}

}  // namespace

QString JournalPath(bool fallback)
{
    const QString folder = hemora::settings::text(QStringLiteral("SAPMAT_SQL_LOG_PFAD"));
    // The setting goes in front of the name as configured; without one the journal lies in the
    // workstation folder.
    if (folder.isEmpty()) return platform::ProgramFile(journalName(fallback));
    return hemora::localPath(folder + journalName(fallback));
}

namespace {

// The next row key (year and eight digits) on the connection given, inside its unit of work.
QString drawKey(db::Database& c)
{
    const QString year = hemora::clock::now().toString(QStringLiteral("yyyy"));
    db::lockTables(c, QStringLiteral("SAPMAT_KOMMUNIKATION_PK"));
    const auto max = c.scalar(QStringLiteral("SELECT MAX(PK) FROM SAPMAT_KOMMUNIKATION_PK WHERE PK LIKE ?"), {year + QLatin1Char('%')});
    QString candidate = year + QStringLiteral("00000001");
    if (max && !max->isNull() && rtrim(max->toString()).size() == 12) {
        bool ok = false;
        const qlonglong n = rtrim(max->toString()).toLongLong(&ok);
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
        candidate = QString::number(n + 1);
        // Beyond the eight digits of a year there is no key.
        if (!candidate.startsWith(year) || candidate.size() != 12) throw HemoraError(err::Overflow, err::text(err::Overflow));
    }
    c.executePassThrough(QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION_PK (PK) VALUES (?)"), {candidate});
    return candidate;
}

// The next file-name counter of the year on the connection given, inside its unit of work.
QString drawCounter(db::Database& c)
{
    const QString year = hemora::clock::now().toString(QStringLiteral("yyyy"));
    db::lockTables(c, QStringLiteral("SAPMAT_LFDNR4DATEINAME"));
    const auto max = c.scalar(QStringLiteral("SELECT MAX(LFDNR) FROM SAPMAT_LFDNR4DATEINAME WHERE JAHR = ?"), {year});
    qlonglong next = 1;
    if (max && !max->isNull() && rtrim(max->toString()).size() == 8) {
        bool ok = false;
        next = rtrim(max->toString()).toLongLong(&ok) + 1;
        if (!ok) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
        if (next > 99999999) throw HemoraError(err::Overflow, err::text(err::Overflow));
    }
    const QString candidate = QStringLiteral("%1").arg(next, 8, 10, QLatin1Char('0'));
    c.executePassThrough(QStringLiteral("INSERT INTO SAPMAT_LFDNR4DATEINAME (JAHR, LFDNR) VALUES (?, ?)"), {year, candidate});
    return candidate;
}

QString fileName(const QString& werk, const QString& referenz, const QString& bart, const QString& bewegungsart, const QString& counter)
{
    const QDateTime now = hemora::clock::now();
    return QStringLiteral("HM_SAP_IN_") + now.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_') +
           rtrim(werk).rightJustified(4, QLatin1Char('0')) + QLatin1Char('_') + counter + QLatin1Char('_') +
           rtrim(referenz).rightJustified(13, QLatin1Char('0')) + QLatin1Char('_') +
           rtrim(bart).rightJustified(6, QLatin1Char('x')) + QLatin1Char('_') +
           rtrim(bewegungsart).rightJustified(5, QLatin1Char('x')) + QStringLiteral(".TXT");
}

// While a rule is planned, what it would store is kept here instead.
thread_local PlannedBookings* gPlanning = nullptr;
thread_local QStringList gPendingName;

}  // namespace

std::optional<QString> GetPK4SAPMATKommunikation()
{
    try {
        return allocate(drawKey);
    } catch (const HemoraError&) {
        return std::nullopt;
    }
}

QString GetLfdNr4Dateiname() { return allocate(drawCounter); }

QString GetDateiname4Senden(const QString& werk, const QString& referenz, const QString& bart, const QString& bewegungsart,
                            db::Database* db)
{
    // A planned booking draws its counter when its rows are written.
    if (gPlanning) {
        gPendingName = QStringList{werk, referenz, bart, bewegungsart};
        return QString();
    }
    // Inside a unit the counter is drawn on the unit's connection, never on one of its own that
    // would wait for the unit's locks.
    if (db && db::unitOpen()) {
        db->refuseBesideOpenUnit(QStringLiteral("SAP-Dateiname"));
        return fileName(werk, referenz, bart, bewegungsart, drawCounter(*db));
    }
    return fileName(werk, referenz, bart, bewegungsart, GetLfdNr4Dateiname());
}

namespace {

// The row, the chain's older rows deactivated and the two journal lines, on the connection given.
void storeRow(db::Database& c, const QString& key, const SAPMATBuchungsdaten& buchung, SAPMATKopfdaten& kopf)
{
    if (rtrim(kopf[SAPMATKopfdaten::SENDKEY]).isEmpty()) kopf[SAPMATKopfdaten::SENDKEY] = key;
    const QString chain = rtrim(kopf[SAPMATKopfdaten::SENDKEY]);

    QStringList columns{QStringLiteral("PK")};
    db::Params values{key};
    for (int i = 0; i < SAPMATKopfdaten::Count; ++i) {
        columns << QString::fromLatin1(SAPMATKopfdaten::names[i]);
        values << stored(kopf.values[i]);
    }
    columns << QStringLiteral("AKTIV");
    values << QStringLiteral("-1");
    for (int i = 0; i < SAPMATBuchungsdaten::Count; ++i) {
        columns << QString::fromLatin1(SAPMATBuchungsdaten::names[i]);
        values << stored(buchung.get(static_cast<SAPMATBuchungsdaten::Field>(i)));
    }
    QStringList marks, texts;
    for (const QVariant& v : values) {
        marks << QStringLiteral("?");
        texts << quoted(v.toString());
    }
    // AKTIV is a number column; the journal shows it as the text it always carried.
    values[SAPMATKopfdaten::Count + 1] = -1;
    const QString insert = QStringLiteral("INSERT INTO SAPMAT_KOMMUNIKATION (") + columns.join(QStringLiteral(", ")) +
                           QStringLiteral(") values (");
    const QString journal = key + QStringLiteral("\t1\t") + insert + texts.join(QLatin1Char(',')) + QStringLiteral(")\r\n") + key +
                            QStringLiteral("\t2\tUpdate SAPMAT_KOMMUNIKATION set aktiv = 0 where SENDKEY = ") + quoted(chain) +
                            QStringLiteral(" and pk < ") + quoted(key) + QStringLiteral("\r\n");
    c.transaction([&] {
        c.executePassThrough(insert + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), values);
        c.executePassThrough(QStringLiteral("UPDATE SAPMAT_KOMMUNIKATION SET AKTIV = 0 WHERE SENDKEY = ? AND PK < ?"), {chain, key});
        // The journal logs what is stored: a booking whose journal cannot be opened is not stored
        // (its lines go to the fallback journal). The lines themselves follow the commit of the
        // unit the row stands in, so an undone unit, or one rerun after a deadlock, journals
        // nothing it did not store, nor anything twice.
        const QString path = JournalPath(false);
        if (QFile f(path); !f.open(QIODevice::WriteOnly | QIODevice::Append)) {
            // The fallback journal keeps the lines of the booking not stored, once its unit is undone.
            db::afterUnit([fallback = JournalPath(true), journal] {
                try {
                    hemora::appendAnsi(fallback, journal);
                } catch (const HemoraError&) {
                    // Both journals failed: the lines are lost; the booking's failure is reported.
                }
            });
            throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
        }
        db::afterCommit([path, journal] {
            try {
                hemora::appendAnsi(path, journal);
            } catch (const HemoraError&) {
                try {
                    hemora::appendAnsi(JournalPath(true), journal);
                } catch (const HemoraError&) {
                    // The rows stand; lines a full disk refuses after the commit are lost.
                }
            }
        });
    }, 1);
}

}  // namespace

void Insert2SAPMATKommunikation(const SAPMATBuchungsdaten& buchung, SAPMATKopfdaten& kopf, QString& resultCode,
                                QString& resultText)
{
    if (gPlanning) {
        gPlanning->rows_.push_back({buchung, kopf, gPendingName});
        gPendingName.clear();
        resultCode = QStringLiteral("0");
        resultText = QString();
        return;
    }
    const std::optional<QString> key = GetPK4SAPMATKommunikation();
    if (!key) {
        resultCode = QStringLiteral("HMR_1");
        resultText = kNoKeyText;
        return;
    }
    try {
        db::Database c = ownConnection();
        storeRow(c, *key, buchung, kopf);
    } catch (const HemoraError& e) {
        resultCode = QString::number(e.number());
        resultText = e.description();
        return;
    }
    resultCode = QStringLiteral("0");
    resultText = QString();
}

void Insert2SAPMATKommunikation(const SAPMATBuchungsdaten& buchung, SAPMATKopfdaten& kopf, db::Database& db)
{
    if (gPlanning) {
        QString code, text;
        Insert2SAPMATKommunikation(buchung, kopf, code, text);
        return;
    }
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("SAP-Buchung außerhalb der Transaktion ihrer Konserve"));
    storeRow(db, drawKey(db), buchung, kopf);
}

PlannedBookings planBookings(const std::function<void()>& rule)
{
    PlannedBookings plan;
    PlannedBookings* const outer = gPlanning;
    gPlanning = &plan;
    gPendingName.clear();
    try {
        rule();
    } catch (...) {
        gPlanning = outer;
        gPendingName.clear();
        throw;
    }
    gPlanning = outer;
    gPendingName.clear();
    return plan;
}

void PlannedBookings::write(Db& db) const
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("SAP-Buchung außerhalb der Transaktion ihrer Konserve"));
    for (const Row& r : rows_) {
        SAPMATKopfdaten kopf = r.kopf;
        if (r.name.size() == 4) kopf[SAPMATKopfdaten::DATEINAME4SENDEN] = fileName(r.name[0], r.name[1], r.name[2], r.name[3], drawCounter(db));
        storeRow(db, drawKey(db), r.buchung, kopf);
    }
}

}  // namespace mod_SAPMAT
