// The due marks of the messages after an administration (KonsVerabMeldung).
#include "units/TransfusionMessages.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>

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

void markDue(db::Database& db, Administration& a)
{
    a.dueMark = QUuid::createUuid().toString(QUuid::Id128);
    const QString what = facts(a);
    const QString now = stamp(clock::now());
    // Held by this workstation from the start: while it sends them no other one takes them.
    const QString workstation = vb::trim(gWorkstation);
    for (const Message m : kMessages)
        db.execute(QStringLiteral("INSERT INTO KonsVerabMeldung (MARKE, MELDUNG, PNR, AUFNAHME, KNR, BART, ANGABEN, WANNEIN, WEREIN, "
                                  "GENOMMEN, GENOMMENWANN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {a.dueMark, messageCode(m), a.pnr, a.aufnahme, a.knr, a.bart, what, now, workstation, workstation, now});
}

void clearDue(db::Database& db, const Administration& a, Message m)
{
    if (a.dueMark.isEmpty()) return;
    db.execute(QStringLiteral("DELETE FROM KonsVerabMeldung WHERE MARKE = ? AND MELDUNG = ?"), {a.dueMark, messageCode(m)});
}

bool sendAndClear(Proc& p, int step, Message m, const Administration& a, db::Database& db, const std::function<bool()>& send)
{
    if (p.left()) return false;
    bool went = false;
    if (Proc::outcomeOf([&] { went = send(); }) != Proc::Completed || !went || p.left()) return false;
    return Proc::outcomeOf([&] { p(step, [&] { clearDue(db, a, m); }); }) == Proc::Completed;
}

// A due message this workstation may send: nobody holds it, it holds it itself, or its holder
// let it lie for an hour (bound: the workstation, then the stale moment).
#define HEMORA_DUE_FREE_FOR "GENOMMEN IS NULL OR GENOMMEN = '' OR GENOMMEN = ? OR GENOMMENWANN < ?"

QList<DueMessage> takeDue(db::Database& db, const QString& workstation)
{
    const QDateTime now = clock::now();
    const QString stale = stamp(now.addSecs(-3600));
    QList<DueMessage> taken;
    const db::Recordset rs = db.query(QStringLiteral("SELECT MARKE, MELDUNG, ANGABEN FROM KonsVerabMeldung WHERE " HEMORA_DUE_FREE_FOR
                                                     " ORDER BY WANNEIN, MARKE"),
                                      {workstation, stale});
    for (const QVariantList& row : rs.rows()) {
        const QString mark = row.at(0).toString(), code = vb::trim(row.at(1).toString());
        // Taken by its own statement: of two workstations opening at once, one sends it.
        if (db.execute(QStringLiteral("UPDATE KonsVerabMeldung SET GENOMMEN = ?, GENOMMENWANN = ? WHERE MARKE = ? AND MELDUNG = ? "
                                      "AND (" HEMORA_DUE_FREE_FOR ")"),
                       {workstation, stamp(now), mark, code, workstation, stale}) != 1)
            continue;
        for (const Message m : kMessages)
            if (messageCode(m) == code) taken.push_back({m, fromFacts(row.at(2).toString(), mark)});
    }
    // Record by record, each record's messages in the order they go after it.
    QStringList marks;
    for (const DueMessage& d : taken)
        if (!marks.contains(d.administration.dueMark)) marks << d.administration.dueMark;
    std::stable_sort(taken.begin(), taken.end(), [&](const DueMessage& l, const DueMessage& r) {
        const qsizetype lm = marks.indexOf(l.administration.dueMark), rm = marks.indexOf(r.administration.dueMark);
        return lm != rm ? lm < rm : l.message < r.message;
    });
    return taken;
}

void giveBack(db::Database& db, const Administration& a, Message m)
{
    db.execute(QStringLiteral("UPDATE KonsVerabMeldung SET GENOMMEN = '', GENOMMENWANN = '' WHERE MARKE = ? AND MELDUNG = ?"),
               {a.dueMark, messageCode(m)});
}

QStringList stillDue(db::Database& db, const QString& workstation)
{
    const QString stale = stamp(clock::now().addSecs(-3600));
    QStringList out;
    const db::Recordset rs = db.query(QStringLiteral("SELECT KNR, BART, PNR, AUFNAHME, MELDUNG FROM KonsVerabMeldung WHERE " HEMORA_DUE_FREE_FOR
                                                     " ORDER BY WANNEIN, MARKE, MELDUNG"),
                                      {workstation, stale});
    for (const QVariantList& row : rs.rows()) {
        QString name = vb::trim(row.at(4).toString());
        for (const Message m : kMessages)
            if (messageCode(m) == name) name = messageName(m);
        out << QStringLiteral("Konserve ") + vb::trim(row.at(0).toString()) + QLatin1Char(' ') + vb::trim(row.at(1).toString()) +
                   QStringLiteral(", Patient ") + vb::trim(row.at(2).toString()) + QLatin1Char('/') + vb::trim(row.at(3).toString()) +
                   QStringLiteral(": ") + name;
    }
    return out;
}

bool findingsFileBranch()
{
    const short sap = settings::integer(QStringLiteral("SAP_KONS_MELDUNG_LEISTUNG"));
    return sap != 1 && (settings::integer(QStringLiteral("GET_FROM_DUKO")) == 1 || sap == 2);
}

}  // namespace hemora::transfusion
