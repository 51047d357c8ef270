// The due marks of the messages after an administration (KonsVerabMeldung).
#include "units/TransfusionMessages.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Guard.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/HemoraError.h"
#include "core/UnitOfWork.h"
#include "platform/Platform.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace hemora::transfusion {

namespace {

QString stamp(const QDateTime& t) { return t.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")); }

// What the record collected; the reads after the record are made again when the message goes.
struct TextFact {
    const char* key;
    QString Administration::*field;
};
constexpr TextFact kTextFacts[] = {
    {"pnr", &Administration::pnr},         {"aufnahme", &Administration::aufnahme},   {"knr", &Administration::knr},
    {"bart", &Administration::bart},       {"adminDate", &Administration::adminDate}, {"arzt", &Administration::arzt},
    {"remark", &Administration::remark},   {"status", &Administration::status},       {"lieferschein", &Administration::lieferschein},
    {"ablDatum", &Administration::ablDatum}, {"instnr", &Administration::instnr},     {"unitBgr", &Administration::unitBgr},
    {"statKey", &Administration::statKey}, {"ediTime", &Administration::ediTime},
};

QString facts(const Administration& a)
{
    QJsonObject o;
    for (const TextFact& f : kTextFacts) o[QLatin1String(f.key)] = a.*f.field;
    o[QStringLiteral("komplika")] = a.komplika;
    o[QStringLiteral("destroyed")] = a.destroyed;
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

Administration fromFacts(const QString& text, const QString& mark)
{
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    Administration a;
    for (const TextFact& f : kTextFacts) a.*f.field = o.value(QLatin1String(f.key)).toString();
    a.komplika = o.value(QLatin1String("komplika")).toBool();
    a.destroyed = o.value(QLatin1String("destroyed")).toBool();
    a.dueMark = mark;
    return a;
}

}  // namespace

QString messageCode(Message m)
{
    switch (m) {
    case Message::Supplier: return QStringLiteral("F1");
    case Message::FindingsFile: return QStringLiteral("F2");
    case Message::Pcs: return QStringLiteral("F3");
    case Message::SapUnitFinding: return QStringLiteral("F4");
    case Message::SapGoodsMovement: return QStringLiteral("F5");
    case Message::Archive: return QStringLiteral("F6");
    case Message::Edi: break;
    }
    return QStringLiteral("EDI");
}

QString messageName(Message m)
{
    switch (m) {
    case Message::Supplier: return QStringLiteral("Lieferantenmeldung");
    case Message::FindingsFile: return QStringLiteral("Befunddatei");
    case Message::Pcs: return QStringLiteral("PCS-Meldung");
    case Message::SapUnitFinding: return QStringLiteral("SAP-Konservenbefund");
    case Message::SapGoodsMovement: return QStringLiteral("SAP-Warenbewegung");
    case Message::Archive: return QStringLiteral("Transfusionsbericht");
    case Message::Edi: break;
    }
    return QStringLiteral("EDI-Meldung");
}

Message messageOf(const QString& code)
{
    for (const Message m : kMessages)
        if (messageCode(m) == code) return m;
    return Message::Edi;
}

void markDue(db::Database& db, Administration& a)
{
    a.dueMark = QUuid::createUuid().toString(QUuid::Id128);
    const QString what = facts(a);
    const QString now = stamp(clock::now());
    const QString workstation = vb::trim(gWorkstation);
    // Nobody holds a mark by a column: a message is held only by the lock of the unit sending it.
    for (const Message m : kMessages)
        db.execute(QStringLiteral("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART, ANGABEN, WANNEIN, WEREIN, "
                                  "GENOMMEN, GENOMMENWANN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '')"),
                   {a.dueMark, messageCode(m), a.pnr, a.aufnahme, a.knr, a.bart, what, now, workstation});
}

namespace {

// A due message ends only here: by its send, or because its record no longer stands.
struct DuePass {
    static constexpr const char* kGate = "due";
};

void endMark(db::Database& db, const QString& mark, const QString& code)
{
    guard::grant(guard::GatePass<DuePass>::make(), db, QStringLiteral("KonsVerabMeldung"), {mark, code});
    db.execute(QStringLiteral("DELETE FROM KonsVerabMeldung WHERE MARKE = ? AND MELDUNG = ?"), {mark, code});
}

// Every mark of `where` ended, in the caller's unit of work; the messages' codes in order.
QStringList endMarks(db::Database& db, const QString& where, const db::Params& params)
{
    QStringList codes;
    const db::Recordset marks = db.query(QStringLiteral("SELECT MARKE, MELDUNG FROM KonsVerabMeldung WHERE ") + where + QStringLiteral(" ORDER BY MELDUNG"), params);
    for (const QVariantList& row : marks.rows()) {
        endMark(db, row.at(0).toString(), row.at(1).toString());
        codes << vb::trim(row.at(1).toString());
    }
    return codes;
}

}  // namespace

void clearDue(const Released& r, db::Database& db, const Administration& a, Message m)
{
    r.require();
    if (a.dueMark.isEmpty()) return;
    // The EDI line places itself outside the message's lock: another workstation that found it
    // placed may have taken the mark out already.
    db.transaction([&] { endMark(db, a.dueMark, messageCode(m)); });
}

QStringList dropUndoneRecord(db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme)
{
    if (!db.inTransaction())
        throw HemoraError(err::InternalError, QStringLiteral("Fällige Meldungen außerhalb einer Arbeitseinheit gelöscht"));
    const db::Params record{vb::trim(knr), vb::trim(bart), vb::rtrim(pnr), vb::rtrim(aufnahme)};
    // Read in the correcting unit: an administration that still stands keeps its messages due, and
    // each send decides on it again.
    if (db.scalar(QStringLiteral("SELECT 1 FROM verabr_k WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND RTRIM(pnr) = ? AND RTRIM(aufnahme) = ? "
                                 "AND aktiv = -1"),
                  record))
        return {};
    QStringList names;
    for (const QString& code :
         endMarks(db, QStringLiteral("RTRIM(KNR) = ? AND RTRIM(BART) = ? AND RTRIM(PNR) = ? AND RTRIM(AUFNAHME) = ?"), record))
        names << messageName(messageOf(code));
    return names;
}

namespace {

// Thrown inside the message's unit when its message did not go: the unit is undone quietly, the
// mark stays due.
struct NotSent {};

// The row locked, or nothing when another unit holds it (its message is being sent or its record
// changed right now): the message waits for the next opening.
std::optional<db::Recordset> lockedOrSkipped(db::Database& db, const QString& select, const db::Params& params, bool* held)
{
    if (db.engine() == schema::Engine::PostgreSQL) {
        db::Recordset rs = db.query(select + QStringLiteral(" FOR UPDATE SKIP LOCKED"), params);
        if (rs.isEOF() && !db.query(select, params).isEOF()) {
            *held = true;
            return std::nullopt;
        }
        return rs;
    }
    // The local file: BEGIN IMMEDIATE already keeps every other writer out.
    return db.query(select, params);
}

}  // namespace

bool recordStands(db::Database& db, const Administration& a)
{
    const db::Params unit{vb::trim(a.knr), vb::trim(a.bart), vb::rtrim(a.pnr), vb::rtrim(a.aufnahme)};
    const db::Recordset stock = db.query(QStringLiteral("SELECT stat FROM blutban1 WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND RTRIM(Pnr) = ? "
                                                        "AND RTRIM(AUFNAHME) = ? AND aktiv = -1"),
                                         unit);
    bool inStatus = false;
    if (!stock.isEOF()) {
        inStatus = vb::trim(stock.text(QStringLiteral("stat"))) == vb::trim(a.status);
    } else {
        // Moved on into the history with its administration.
        inStatus = db.scalar(QStringLiteral("SELECT 1 FROM ban1old WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND RTRIM(Pnr) = ? "
                                            "AND RTRIM(AUFNAHME) = ? AND aktiv = -1"),
                             unit)
                       .has_value();
    }
    if (!inStatus) return false;
    return db.scalar(QStringLiteral("SELECT 1 FROM verabr_k WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND RTRIM(pnr) = ? "
                                    "AND RTRIM(aufnahme) = ? AND aktiv = -1"),
                     unit)
        .has_value();
}

SendResult sendAndClear(const Released& r, Message m, const Administration& a, db::Database& db, const std::function<bool()>& deliver)
{
    r.require();
    SendResult result = SendResult::Went;
    try {
        db.transaction([&] {
            result = SendResult::Went;
            bool held = false;
            const db::Params unit{vb::trim(a.knr), vb::trim(a.bart)};
            // The unit's row first (a correction locks it too), then the mark: whoever holds either
            // sends or changes it now.
            if (!lockedOrSkipped(db, QStringLiteral("SELECT stat FROM blutban1 WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND aktiv = -1"),
                                 unit, &held) ||
                !lockedOrSkipped(db, QStringLiteral("SELECT knr FROM ban1old WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND aktiv = -1"),
                                 unit, &held)) {
                result = SendResult::Held;
                return;
            }
            if (!a.dueMark.isEmpty()) {
                const auto mark = lockedOrSkipped(db, QStringLiteral("SELECT MELDUNG FROM KonsVerabMeldung WHERE MARKE = ? AND MELDUNG = ?"),
                                                  {a.dueMark, messageCode(m)}, &held);
                if (!mark || mark->isEOF()) {
                    result = held ? SendResult::Held : SendResult::NotDue;
                    return;
                }
            }
            if (!recordStands(db, a)) {
                // Corrected away since: none of the record's messages goes.
                if (!a.dueMark.isEmpty()) endMarks(db, QStringLiteral("MARKE = ?"), {a.dueMark});
                result = SendResult::RecordGone;
                return;
            }
            // The EDI line places itself in units of its own, its note committed before the line goes
            // into the shared file, so a stop between the two never writes it twice: it goes after
            // this check, and clears its own mark.
            if (m == Message::Edi) return;
            bool went = false;
            if (Proc::outcomeOf([&] { went = deliver(); }) != Proc::Completed || !went) throw NotSent{};
            // Held under its lock since above: only the send itself may have taken it out already.
            clearDue(r, db, a, m);
        });
    } catch (const NotSent&) {
        return SendResult::NotSent;
    }
    if (m == Message::Edi && result == SendResult::Went) {
        bool went = false;
        if (Proc::outcomeOf([&] { went = deliver(); }) != Proc::Completed || !went) return SendResult::NotSent;
        // Nothing to write (another outcome, no transfer folder): the mark ends here.
        clearDue(r, db, a, m);
    }
    if (result == SendResult::RecordGone)
        db::afterUnit([a] {
            platform::MsgBox(QStringLiteral("Die Verabreichung der Konserve ") + a.knr + QLatin1Char(' ') + a.bart + QStringLiteral(" für Patient ") +
                                 a.pnr + QLatin1Char('/') + a.aufnahme +
                                 QStringLiteral(" besteht nicht mehr: ihre fälligen Meldungen wurden gelöscht und nicht gesendet."),
                             platform::vbOKOnly | platform::vbExclamation);
        });
    return result;
}

QList<DueMessage> dueMessages(db::Database& db)
{
    QList<DueMessage> due;
    const db::Recordset rs = db.query(QStringLiteral("SELECT MARKE, MELDUNG, ANGABEN FROM KonsVerabMeldung ORDER BY WANNEIN, MARKE"));
    for (const QVariantList& row : rs.rows())
        due.push_back({messageOf(vb::trim(row.at(1).toString())), fromFacts(row.at(2).toString(), row.at(0).toString())});
    // Record by record, each record's messages in the order they go after it.
    QStringList marks;
    for (const DueMessage& d : due)
        if (!marks.contains(d.administration.dueMark)) marks << d.administration.dueMark;
    std::stable_sort(due.begin(), due.end(), [&](const DueMessage& l, const DueMessage& r) {
        const qsizetype lm = marks.indexOf(l.administration.dueMark), rm = marks.indexOf(r.administration.dueMark);
        return lm != rm ? lm < rm : l.message < r.message;
    });
    return due;
}

QStringList stillDue(db::Database& db)
{
    QStringList out;
    const db::Recordset rs =
        db.query(QStringLiteral("SELECT KNR, BART, PNR, AUFNAHME, MELDUNG FROM KonsVerabMeldung ORDER BY WANNEIN, MARKE, MELDUNG"));
    for (const QVariantList& row : rs.rows()) {
        out << QStringLiteral("Konserve ") + vb::trim(row.at(0).toString()) + QLatin1Char(' ') + vb::trim(row.at(1).toString()) +
                   QStringLiteral(", Patient ") + vb::trim(row.at(2).toString()) + QLatin1Char('/') + vb::trim(row.at(3).toString()) +
                   QStringLiteral(": ") + messageName(messageOf(vb::trim(row.at(4).toString())));
    }
    return out;
}

bool findingsFileBranch()
{
    const short sap = settings::integer(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG"));
    return sap != 1 && (settings::integer(QStringLiteral("GET_FROM_DUKO")) == 1 || sap == 2);
}

}  // namespace hemora::transfusion
