#include "units/UnitPapersDue.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/HemoraError.h"
#include "core/VbStrings.h"
#include "core/mod_tools.h"
#include "data/KonsStat.h"

namespace hemora::unitpapers {

namespace {

// Due papers end only here: once they went, or because their verdict no longer stands as filed.
struct DuePass {
    static constexpr const char* kGate = "unitpapers";
};

const QString kKey = QStringLiteral("RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ? AND RTRIM(KNR) = ? AND RTRIM(BART) = ?");
// A print claimed longer ago than this belongs to a workstation that stopped while printing.
constexpr int kClaimHeldSeconds = 10 * 60;

db::Params keyOf(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart)
{
    return {vb::trim(pnr), vb::trim(aufnahme), vb::trim(knr), vb::trim(bart)};
}

void endMark(db::Database& db, const db::Params& key, const QString& also = {}, const db::Params& alsoValues = {})
{
    guard::grant(guard::GatePass<DuePass>::make(), db, QStringLiteral("KonsBeglVorgemerkt"), key);
    db.execute(QStringLiteral("DELETE FROM KonsBeglVorgemerkt WHERE ") + kKey + also, db::Params(key) << alsoValues);
}

// The mark as this print claimed it: a verdict filed meanwhile wrote a fresh one, still due.
const QString kClaimed =
    QStringLiteral(" AND RTRIM(KROK) = ? AND RTRIM(WANNEIN) = ? AND RTRIM(DRUCKWER) = ? AND RTRIM(DRUCKWANN) = ?");
db::Params claimedOf(const Due& due) { return {due.verdict, due.markedAt, due.claimedBy, due.claimedAt}; }

// Her word on the unit as the gate takes it, letter for letter (a "ja" lets nothing go there);
// `disputed` where another current verdict of the same stamp says otherwise.
unitgate::Word verdictNow(db::Database& db, const db::Params& key)
{
    return unitgate::herWord(db, key.at(2).toString(), key.at(3).toString(), key.at(0).toString(), key.at(1).toString());
}

QString named(const db::Params& key)
{
    return QStringLiteral("Konserve: ") + key.at(2).toString() + QLatin1Char(' ') + key.at(3).toString() + QStringLiteral("  Patient: ") +
           key.at(0).toString();
}

QString disputedText(const db::Params& key)
{
    return QStringLiteral("Zur selben Zeit sind verschiedene Ergebnisse der Kreuzprobe gespeichert: der vorgemerkte "
                          "Konservenbegleitschein entfällt, bitte die Kreuzprobe prüfen.\r\n") +
           named(key);
}

QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

namespace {

void writeMark(db::Database& db, const db::Params& key, const QString& verdict, bool followUp, const QString& station)
{
    endMark(db, key);
    db.execute(QStringLiteral("INSERT INTO KonsBeglVorgemerkt (PNR, AUFNAHME, KNR, BART, KROK, NACHKT, STATION, WANNEIN, WEREIN, FEHLER) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               db::Params(key) << verdict << (followUp ? -1 : 0) << vb::trim(station) << mod_tools::CreateWannein() << vb::trim(gUserCode)
                               << QStringLiteral("noch nicht gedruckt"));
}

void requireUnit(const db::Database& db)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Konservenbegleitschein außerhalb der Arbeitseinheit des Befunds vorgemerkt"));
}

}  // namespace

void markDue(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart, bool followUp,
             const QString& station)
{
    requireUnit(db);
    const db::Params key = keyOf(pnr, aufnahme, knr, bart);
    const unitgate::Word now = verdictNow(db, key);
    if (now.verdict.isEmpty())
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Kein gespeichertes Ergebnis der Kreuzprobe für ") + named(key));
    // A "NEIN" owes no papers, and a word in doubt can be named on none.
    if (now.disputed) throw HemoraError(err::NoCurrentRecord, disputedText(key));
    if (now.verdict == QLatin1String("NEIN"))
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Die Kreuzprobe ist unverträglich: kein Konservenbegleitschein für ") + named(key));
    if (!kons::isCompatibleVerdict(now.verdict))
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Das Ergebnis der Kreuzprobe \"") + now.verdict +
                                                    QStringLiteral("\" gibt die Konserve nicht frei: kein Konservenbegleitschein für ") + named(key));
    writeMark(db, key, now.verdict, followUp, station);
}

void markDue(db::Database& db, const unitgate::Permit& verdict, bool followUp, const QString& station)
{
    requireUnit(db);
    verdict.require(db);
    const db::Params key = keyOf(verdict.pnr(), verdict.aufnahme(), verdict.knr(), verdict.bart());
    const QString filed = vb::trim(verdict.verdict()).toUpper();
    if (verdict.road() != unitgate::Road::Verdict || filed.isEmpty())
        throw HemoraError(err::NoCurrentRecord, QStringLiteral("Kein gespeichertes Ergebnis der Kreuzprobe für ") + named(key));
    writeMark(db, key, filed, followUp, station);
}

Claim claim(db::Database& db, const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart)
{
    const db::Params key = keyOf(pnr, aufnahme, knr, bart);
    Claim out;
    db.transaction([&] {
        out = {};
        const db::Recordset rs = db.query(
            QStringLiteral("SELECT KROK, NACHKT, STATION, DRUCKWER, DRUCKWANN, WANNEIN FROM KonsBeglVorgemerkt WHERE ") + kKey + db.forUpdate(),
            key);
        if (rs.isEOF()) return;  // gone: printed by another workstation meanwhile
        const QString filed = vb::trim(rs.text(QStringLiteral("KROK"))).toUpper();
        const unitgate::Word word = verdictNow(db, key);
        if (word.disputed || word.verdict != filed || filed == QLatin1String("NEIN")) {
            endMark(db, key);
            out.how = Claim::Ended;
            out.text = word.disputed ? disputedText(key)
                                     : QStringLiteral("Das Ergebnis der Kreuzprobe steht nicht mehr wie gespeichert: der vorgemerkte "
                                                      "Konservenbegleitschein entfällt.\r\n") +
                                           named(key);
            return;
        }
        const QDateTime now = clock::now();
        const QString by = rs.isNull(QStringLiteral("DRUCKWER")) ? QString() : vb::trim(rs.text(QStringLiteral("DRUCKWER")));
        const QDateTime since = QDateTime::fromString(vb::trim(rs.text(QStringLiteral("DRUCKWANN"))), QStringLiteral("yyyy.MM.ddHH:mm:ss"));
        if (!by.isEmpty() && since.isValid() && since.secsTo(now) < kClaimHeldSeconds) {
            out.how = Claim::Busy;
            out.text = QStringLiteral("Der Konservenbegleitschein wird gerade am Arbeitsplatz ") + by + QStringLiteral(" gedruckt.\r\n") +
                       named(key);
            return;
        }
        const QString workstation = vb::trim(gWorkstation).isEmpty() ? QStringLiteral("?") : vb::trim(gWorkstation);
        db.execute(QStringLiteral("UPDATE KonsBeglVorgemerkt SET DRUCKWER = ?, DRUCKWANN = ? WHERE ") + kKey,
                   db::Params{workstation, stamp(now)} << key);
        out.how = Claim::Taken;
        out.due = {key.at(0).toString(), key.at(1).toString(), key.at(2).toString(), key.at(3).toString(), filed,
                   rs.field(QStringLiteral("NACHKT")).toInt() != 0, rs.text(QStringLiteral("STATION")),
                   vb::trim(rs.text(QStringLiteral("WANNEIN"))), workstation, stamp(now)};
    });
    return out;
}

void went(db::Database& db, const Due& due)
{
    const db::Params key = keyOf(due.pnr, due.aufnahme, due.knr, due.bart);
    db.transaction([&] { endMark(db, key, kClaimed, claimedOf(due)); });
}

void heldBack(db::Database& db, const Due& due, const QString& why)
{
    const db::Params key = keyOf(due.pnr, due.aufnahme, due.knr, due.bart);
    db.transaction([&] {
        db.execute(QStringLiteral("UPDATE KonsBeglVorgemerkt SET DRUCKWER = NULL, DRUCKWANN = NULL, FEHLER = ? WHERE ") + kKey + kClaimed,
                   db::Params{why.left(255)} << key << claimedOf(due));
    });
}

QList<QStringList> dueKeys(db::Database& db)
{
    QList<QStringList> out;
    db.forEachRow(QStringLiteral("SELECT PNR, AUFNAHME, KNR, BART FROM KonsBeglVorgemerkt ORDER BY WANNEIN, KNR"), {}, [&](const QVariantList& row) {
        out << QStringList{vb::trim(row.at(0).toString()), vb::trim(row.at(1).toString()), vb::trim(row.at(2).toString()),
                           vb::trim(row.at(3).toString())};
    });
    return out;
}

}  // namespace hemora::unitpapers
