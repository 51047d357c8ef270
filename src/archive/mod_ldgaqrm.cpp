#include "archive/mod_ldgaqrm.h"

#include "core/Clock.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "platform/Platform.h"

namespace hemora::schema {

Table qrmTagesnummerTable()
{
    Table t;
    t.name = QStringLiteral("QRMTagesnummer");
    // WANNEIN is yyyymmddhhnnss without separators.
    t.columns = {text("PNR", 20), text("AUFNAHME", 10), text("AZ", 40), text("LFDNR", 11), text("WANNEIN", 14)};
    // The unique number guards against a second draw of the same number.
    t.indexes = {{QStringLiteral("qrmtagesnummer_lfdnr"), {QStringLiteral("LFDNR")}, true},
                 {QStringLiteral("qrmtagesnummer_az"), {QStringLiteral("AZ")}, false}};
    return t;
}

Table lfdnr4DatavueTable()
{
    Table t;
    t.name = QStringLiteral("LFDNR4DATAVUE");
    t.columns = {col("LFDNR", Type::Long)};
    t.indexes = {{QStringLiteral("lfdnr4datavue_lfdnr"), {QStringLiteral("LFDNR")}, true}};
    return t;
}

void addDayNumberTables(Catalog& catalog)
{
    if (!catalog.table(QStringLiteral("QRMTagesnummer"))) catalog.add(qrmTagesnummerTable());
    if (!catalog.table(QStringLiteral("LFDNR4DATAVUE"))) catalog.add(lfdnr4DatavueTable());
}

Table bcCode2BgrTable()
{
    Table t;
    t.name = QStringLiteral("BCCode2BGR");
    t.columns = {text("BCCode", 10), text("typ", 10), text("BGR", 20)};
    t.indexes = {{QStringLiteral("bccode2bgr_code"), {QStringLiteral("BCCode"), QStringLiteral("typ")}, false}};
    return t;
}

}  // namespace hemora::schema

namespace mod_ldgaqrm {

using namespace hemora;
using vb::rtrim;

namespace {

constexpr int kQrmMaxCounter = 99999;

}  // namespace

QString AskQRMTagesnummer(QString& AZ, const QString& pnr, const QString& aufnahme, Database& db)
{
    if (rtrim(AZ).isEmpty()) AZ = rtrim(pnr) + rtrim(aufnahme);
    const QString az = rtrim(AZ);
    const QDateTime now = clock::now();
    const QString threshold = now.addSecs(-24 * 3600).toString(QStringLiteral("yyyyMMdd")) +
                              now.toString(QStringLiteral("HHmm")) + QStringLiteral("00");
    const db::Recordset rs = db.query(
        QStringLiteral("SELECT LFDNR FROM QRMTagesnummer WHERE AZ = ? AND WANNEIN > ? ORDER BY WANNEIN, LFDNR"),
        {az, threshold});
    QString taken;
    for (const QVariantList& row : rs.rows()) {
        const QString number = rtrim(row.at(0).toString());
        const int answer = platform::MsgBox(QStringLiteral("Für diese AZ: ") + az +
                                                QStringLiteral(" gibt es bereits eine Tagesnummer - ") + number +
                                                QStringLiteral("\r\n Soll diese verwendet werden ?"),
                                            platform::vbYesNo, QStringLiteral("Bestimmung Tagesnummer"));
        if (answer == platform::vbYes) taken = number;
    }
    return taken;
}

QString DrawQRMTagesnummer(const QString& AZ, const QString& pnr, const QString& aufnahme, Database& db)
{
    QString drawn;
    db.transaction([&] {
        db::lockTables(db, QStringLiteral("QRMTagesnummer"));
        const QDateTime now = clock::now();
        const QString prefix = QStringLiteral("BB-") + now.toString(QStringLiteral("yy")) + QLatin1Char('-');
        int counter = 1;
        const std::optional<QVariant> max =
            db.scalar(QStringLiteral("SELECT MAX(LFDNR) FROM QRMTagesnummer WHERE LFDNR LIKE ?"), {prefix + QLatin1Char('%')});
        if (max && !max->isNull()) counter = rtrim(max->toString()).mid(6).toInt() + 1;
        if (counter > kQrmMaxCounter)
            throw HemoraError(err::Overflow, QStringLiteral("Die Tagesnummern dieses Jahres sind aufgebraucht"));
        drawn = prefix + QStringLiteral("%1").arg(counter, 5, 10, QLatin1Char('0'));
        db.execute(QStringLiteral("INSERT INTO QRMTagesnummer (PNR, AUFNAHME, AZ, LFDNR, WANNEIN) VALUES (?, ?, ?, ?, ?)"),
                   {rtrim(pnr), rtrim(aufnahme), rtrim(AZ), drawn, now.toString(QStringLiteral("yyyyMMddHHmmss"))});
    });
    return drawn;
}

QString GetQRMTagesnummer(QString& AZ, const QString& pnr, const QString& aufnahme, short& neu, Database& db)
{
    neu = -1;
    const QString taken = AskQRMTagesnummer(AZ, pnr, aufnahme, db);
    if (!taken.isEmpty()) {
        neu = 0;
        return taken;
    }
    return DrawQRMTagesnummer(AZ, pnr, aufnahme, db);
}

QString GetNextLfdNr4DataVue(Database& db)
{
    qint64 next = 1;
    db.transaction([&] {
        db::lockTables(db, QStringLiteral("LFDNR4DATAVUE"));
        const std::optional<QVariant> max = db.scalar(QStringLiteral("SELECT MAX(LFDNR) FROM LFDNR4DATAVUE"));
        next = max && !max->isNull() ? max->toLongLong() + 1 : 1;
        db.execute(QStringLiteral("INSERT INTO LFDNR4DATAVUE (LFDNR) VALUES (?)"), {next});
    });
    return QString::number(next);
}

void SetStandKst4Aufnahme(const QString& pnr, const QString& aufnahme, const QString& standKst, Database& db)
{
    db.execute(QStringLiteral("UPDATE patdat SET STAND_KST = ? WHERE RTRIM(pnr) = ? AND RTRIM(aufnahme) = ? AND aktiv = -1"),
               {rtrim(standKst), rtrim(pnr), rtrim(aufnahme)});
}

QString GetStandKst4Aufnahme(const QString& pnr, const QString& aufnahme, Database& db)
{
    QString kst;
    db.transaction([&] {
        kst.clear();
        const db::Recordset rs = db.query(
            QStringLiteral("SELECT STAND_KST FROM patdat WHERE RTRIM(pnr) = ? AND RTRIM(aufnahme) = ? AND aktiv = -1"),
            {rtrim(pnr), rtrim(aufnahme)});
        for (const QVariantList& row : rs.rows())
            if (!row.at(0).isNull() && !rtrim(row.at(0).toString()).isEmpty()) kst = rtrim(row.at(0).toString());
        if (!kst.isEmpty()) return;
        kst = GetNextLfdNr4DataVue(db);
        SetStandKst4Aufnahme(pnr, aufnahme, kst, db);
    });
    return kst;
}

QString GetStandKst4Tagesnummer(const QString& tagesnumm, const QString& pnr, const QString& aufnahme, Database& db)
{
    QString kst;
    db.transaction([&] {
        kst.clear();
        const db::Recordset rs = db.query(
            QStringLiteral("SELECT STAND_KST FROM patdat WHERE RTRIM(TAGESNUMM) = ? AND aktiv = -1 AND STAND_KST IS NOT NULL"),
            {rtrim(tagesnumm)});
        for (const QVariantList& row : rs.rows()) {
            if (!rtrim(row.at(0).toString()).isEmpty()) {
                kst = rtrim(row.at(0).toString());
                break;
            }
        }
        if (kst.isEmpty()) kst = GetNextLfdNr4DataVue(db);
        SetStandKst4Aufnahme(pnr, aufnahme, kst, db);
    });
    return kst;
}

namespace {
// A part of the barcode's result: left-aligned, blank-filled and cut to its width.
QString part(const QString& value, int width) { return value.leftJustified(width, QLatin1Char(' '), true); }

// The value of the last row read for the code and kind ("" when none). A site's empty code may be
// stored as NULL; both count as the empty code.
QString lastValueOfCode(Database& db, const QString& code, const char* typ, bool& found)
{
    const QString typText = QString::fromLatin1(typ);
    const db::Recordset rs =
        code.isEmpty()
            ? db.query(QStringLiteral("SELECT BGR FROM BCCode2BGR WHERE (BCCode = '' OR BCCode IS NULL) AND typ = ?"), {typText})
            : db.query(QStringLiteral("SELECT BGR FROM BCCode2BGR WHERE BCCode = ? AND typ = ?"), {code, typText});
    QString value;
    found = false;
    for (const QVariantList& row : rs.rows()) {
        value = row.at(0).toString();
        found = true;
    }
    return value;
}
}  // namespace

QString GetBGR4BCCode(const QString& code, Database& db)
{
    const QString c = rtrim(code);
    const bool withFormula = settings::integer(QStringLiteral("KONSEIN_BGR_WITH_RHFO_KELL")) == 1;
    const QString groupCode = c.size() >= 2 ? c.left(2) : QString();
    const QString singleCode = c.size() > 2 && withFormula ? c.mid(2, 1) : QString();
    bool groupFound = false;
    QString group = part(lastValueOfCode(db, groupCode, "BGR", groupFound), 3);
    if (!groupFound) return QStringLiteral("NOFOUND");
    QString formula = part(QString(), 6);
    QString kell = part(QString(), 1);
    if (withFormula) {
        bool found = false;
        const QString k = lastValueOfCode(db, singleCode, "KELL", found);
        if (found) kell = part(k, 1);
        const QString f = lastValueOfCode(db, singleCode, "RHFO", found);
        if (found) formula = part(f, 6);
        if (!rtrim(formula).isEmpty() && rtrim(group).size() == 3)
            formula = formula.left(2) + (group.at(2) == QLatin1Char('+') ? QStringLiteral("D.") : QStringLiteral("dd")) +
                      formula.mid(2, 2);
    }
    return group + formula + kell;
}

}  // namespace mod_ldgaqrm
