#include "archive/findings/LindgauDruck.h"

#include "archive/exchange/Exchange.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

#include <QDate>
#include <QStringList>
#include <exception>
#include <optional>

namespace Lindgau {

using namespace hemora;

namespace {

const QString kValueRows = QStringLiteral(
    "SELECT LFDNR, WERT, WANNEIN, KH, PNR, AUFNAHME, WEREIN FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2 = ? "
    "AND WAS = 'Wert' AND DRUCK_J_N = 'J' ORDER BY COALESCE(WANNEIN, '') ");

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Value rows of the document no longer printed: each entry an area's condition with its values;
// all of them set by one statement (each marks its own area's rows, none reads another's).
struct Marks {
    QStringList conditions;
    db::Params params;
    // A pass that failed: the marks before it are set, then its error goes on.
    std::exception_ptr failed;
};

void runMarks(const QString& befundId, const Marks& m, db::Database& db1)
{
    if (m.conditions.isEmpty()) {
        if (m.failed) std::rethrow_exception(m.failed);
        return;
    }
    db::Params params{vb::rtrim(befundId)};
    params << m.params;
    db1.execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET DRUCK_J_N = 'N' WHERE BEFUNDID = ? AND WAS = 'Wert' AND (") +
                    m.conditions.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                params);
    if (m.failed) std::rethrow_exception(m.failed);
}

// The area's newest printed value (its number and time) stays printed, and not even that one once
// older than the limit's days.
void newestCoombsOnly(const QString& area, const char* limitKey, const QVariantList& newest, Marks& m)
{
    const qint32 kept = newest.at(0).toInt();
    const QString stamp = vb::rtrim(text(newest.at(1)));
    const QString date = stamp.size() < 10 ? QStringLiteral("1900.01.01") : stamp.left(10);
    bool all = false;
    const qint32 limit = settings::longValue(QString::fromLatin1(limitKey));
    if (limit > 0) {
        const QDate d = QDate::fromString(date, QStringLiteral("yyyy.MM.dd"));
        // The older values go off the print before the newest one's time is judged.
        if (!d.isValid())
            m.failed = std::make_exception_ptr(
                HemoraError(err::TypeMismatch, err::text(err::TypeMismatch) + QStringLiteral(": \"") + date + QLatin1Char('"')));
        else
            all = d.daysTo(clock::now().date()) > limit;
    }
    if (all) {
        m.conditions << QStringLiteral("BEREICH2 = ?");
        m.params << area;
    } else {
        m.conditions << QStringLiteral("(BEREICH2 = ? AND LFDNR <> ?)");
        m.params << area << kept;
    }
}

void coombsMarks(const QString& befundId, db::Database& db1, Marks& m)
{
    const QString direct = QStringLiteral("DirekterCoombs"), mono = QStringLiteral("MonospezifischerCoombs");
    // Both areas' printed values by one read, each area newest first as its own read had them; the
    // engine tells the areas apart.
    const db::Recordset rs = db1.query(
        QStringLiteral("SELECT CASE WHEN BEREICH2 = ? THEN 0 ELSE 1 END, LFDNR, WANNEIN FROM LINDGAUBefundDetail WHERE BEFUNDID = ? "
                       "AND BEREICH2 IN (?, ?) AND WAS = 'Wert' AND DRUCK_J_N = 'J' ORDER BY 1, COALESCE(WANNEIN, '') DESC"),
        {direct, vb::rtrim(befundId), direct, mono});
    std::optional<QVariantList> newest[2];
    for (const QVariantList& r : rs.rows()) {
        const int i = r.at(0).toInt();
        if (!newest[i]) newest[i] = QVariantList{r.at(1), r.at(2)};
    }
    if (newest[0]) newestCoombsOnly(direct, "DCT_MAXZEIT4BEFUNDDRUCK", *newest[0], m);
    if (newest[1] && !m.failed) newestCoombsOnly(mono, "MCT_MAXZEIT4BEFUNDDRUCK", *newest[1], m);
}

void areasOffMarks(Marks& m)
{
    static const struct {
        const char* area;
        const char* key;
    } areas[] = {{"MonospezifischerCoombs", "LDGA_MCOOMBS_AUF_BEFUND_JA"}, {"DirekterCoombs", "LDGA_DCOOMBS_AUF_BEFUND_JA"},
                 {"Antikoerper", "LDGA_AK_AUF_BEFUND_JA"},            {"DweakBestimmung", "LDGA_DWBEST_AUF_BEFUND_JA"},
                 {"DweakSuche", "LDGA_DWSUCHE_AUF_BEFUND_JA"},         {"IGG-SUB", "G_LDGA_IGGSUB_AUF_BEFUND_JA"},
                 {"ICT/SGP", "LDGA_ICTSGP_AUF_BEFUND_JA"}};
    QStringList marks;
    for (const auto& a : areas) {
        if (settings::integer(QString::fromLatin1(a.key)) != 0) continue;
        m.params << QString::fromLatin1(a.area);
        marks << QStringLiteral("?");
    }
    if (!marks.isEmpty()) m.conditions << QStringLiteral("BEREICH2 IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

}  // namespace

void SetDruck4Befund(const QString& befundId, const QString& druckJN, db::Database& db1)
{
    db1.execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET DRUCK_J_N = ? WHERE BEFUNDID = ? AND DRUCK_J_N = 'V'"),
                {vb::rtrim(druckJN), vb::rtrim(befundId)});
}

PrintedScreenings AKSDruck4Befund(const QString& befundId, db::Database& db1)
{
    const QString area = QStringLiteral("AK-Suchtest");
    std::optional<qint32> positive, negative;
    // The screenings newest first and the antibody values oldest first, as their own reads had
    // them, by one read: the engine tells the areas apart.
    const db::Recordset both = db1.query(
        QStringLiteral("SELECT CASE WHEN BEREICH2 = ? THEN 0 ELSE 1 END, LFDNR, WERT, WANNEIN, KH, PNR, AUFNAHME, WEREIN FROM "
                       "LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2 IN (?, ?) AND WAS = 'Wert' AND DRUCK_J_N = 'J' ORDER BY 1, "
                       "CASE WHEN BEREICH2 = ? THEN COALESCE(WANNEIN, '') END DESC, COALESCE(WANNEIN, '')"),
        {area, vb::rtrim(befundId), area, QStringLiteral("Antikoerper"), area});
    std::vector<QVariantList> screenings, antibodies;
    for (const QVariantList& r : both.rows()) (r.at(0).toInt() == 0 ? screenings : antibodies).push_back(r.mid(1));
    for (const QVariantList& row : screenings) {
        const QString wert = vb::rtrim(text(row.at(1))).toUpper();
        if (!positive && wert == QLatin1String("POSITIV")) positive = row.at(0).toInt();
        if (!negative && wert == QLatin1String("NEGATIV")) negative = row.at(0).toInt();
    }
    // What stays printed: every row without a kept value, else the rows of the kept numbers.
    PrintedScreenings left;
    left.antibodyValues = std::move(antibodies);
    left.known = true;
    int negatives = 0;
    for (const QVariantList& row : screenings) {
        const qint32 n = row.at(0).toInt();
        if ((positive || negative) && n != positive && n != negative) continue;
        const QString wert = vb::rtrim(text(row.at(1))).toUpper();
        if (wert.contains(QLatin1String("POSITIV"))) left.positive = true;
        if (wert == QLatin1String("NEGATIV") && ++negatives == 1) left.negative = std::pair{vb::rtrim(text(row.at(2))), n};
    }
    // Two printed negatives: which one a later pass takes is its own statement's order.
    if (negatives > 1) left = {{}, {}, {}, std::move(left.antibodyValues)};
    if (!positive && !negative) return left;
    Marks m;
    QString condition = QStringLiteral("(BEREICH2 = ?");
    m.params << area;
    for (const auto& kept : {positive, negative}) {
        if (!kept) continue;
        condition += QStringLiteral(" AND LFDNR <> ?");
        m.params << *kept;
    }
    m.conditions << condition + QLatin1Char(')');
    runMarks(befundId, m, db1);
    return left;
}

void CoombsDruck4Befund(const QString& befundId, db::Database& db1)
{
    Marks m;
    coombsMarks(befundId, db1, m);
    runMarks(befundId, m, db1);
}

void ResetDruck4Bereiche(const QString& befundId, db::Database& db1)
{
    Marks m;
    areasOffMarks(m);
    runMarks(befundId, m, db1);
}

void CoombsUndBereiche4Befund(const QString& befundId, db::Database& db1)
{
    Marks m;
    coombsMarks(befundId, db1, m);
    if (!m.failed) areasOffMarks(m);
    runMarks(befundId, m, db1);
}

QString TiterText4Wert(const QString& wert)
{
    QStringList parts;
    QString rest = wert;
    for (;;) {
        const qsizetype semi = rest.indexOf(QLatin1Char(';'));
        if (semi < 0) {
            parts << rest;
            break;
        }
        parts << rest.left(semi);
        rest = rest.mid(semi + 1);
        if (vb::rtrim(rest).isEmpty()) rest.clear();
        if (parts.size() > 201) break;
    }
    if (parts.size() > 201)
        throw HemoraError(err::SubscriptOutOfRange, err::text(err::SubscriptOutOfRange) + QStringLiteral(" (mehr als 201 Teile)"));
    QString result;
    for (const QString& part : parts) {
        if (!part.toUpper().contains(QLatin1String("TITER")) || result.contains(vb::rtrim(part))) continue;
        result = vb::trim(result).isEmpty() ? part : result + QStringLiteral("; ") + part;
    }
    return result;
}

void AKTiter4Befund(const QString& befundId, qint32& lfdNr, db::Database& db1, const std::vector<QVariantList>* antibodyValues)
{
    Proc p("[Lindgau] Sub AKTiter4Befund(sLDGABID As String)", {{"sLDGABID", befundId}});
    const short months = settings::integer("AKTITER_MONATE4BEFUND");
    std::vector<QVariantList> read;
    // The titre rows are committed whatever the caller's connection is doing, as before each on a
    // connection of its own; one private connection for the document serves them all.
    std::optional<db::Database> own;
    p(1, [&] {
        if (!antibodyValues) read = db1.query(kValueRows + QStringLiteral("ASC"), {vb::rtrim(befundId), QStringLiteral("Antikoerper")}).rows();
    });
    for (const QVariantList& row : antibodyValues ? *antibodyValues : read) {
        if (p.left()) break;
        const QString wert = vb::rtrim(text(row.at(1)));
        if (wert.isEmpty()) continue;
        QString titer;
        p(2, [&] { titer = TiterText4Wert(wert); });
        if (vb::trim(titer).isEmpty()) continue;
        const QString date = text(row.at(2)).left(10);
        bool write = months == 0;
        p(3, [&] {
            if (write) return;
            const QDate d = QDate::fromString(date, QStringLiteral("yyyy.MM.dd"));
            if (!d.isValid())
                throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch) + QStringLiteral(": \"") + date + QLatin1Char('"'));
            // Up to the day before the date plus the months (a missing day falls back to the month's last).
            write = clock::now().date().toString(QStringLiteral("yyyy.MM.dd")) < d.addMonths(months).toString(QStringLiteral("yyyy.MM.dd"));
        });
        if (!write) continue;
        p(4, [&] {
            modLindgau4dll::BefundDetail d{befundId, vb::rtrim(text(row.at(3))), vb::rtrim(text(row.at(4))),
                                           vb::rtrim(text(row.at(5))), QStringLiteral("Analysenergebnisse_Weitere"),
                                           QStringLiteral("AK-Titer"), QString(), QStringLiteral("Wert"), vb::rtrim(titer),
                                           QStringLiteral("J"), date, text(row.at(6)), date};
            if (!own) own = db::Database::open(gDbArt, gDbName, gDbConnect);
            modLindgau4dll::InsertBefundDetailOn(d, lfdNr, *own);
            ++lfdNr;
        });
    }
}

void ReadDupl4Befund(const QString& befundId, db::Database& db1)
{
    gDuplWert.clear();
    gDuplKh.clear();
    gDuplWannein.clear();
    db1.forEachRow(QStringLiteral("SELECT WERT, KH, WANNEIN FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND AUFNAHME = 'DUPL' "
                                  "ORDER BY COALESCE(WANNEIN, '')"),
                   {vb::rtrim(befundId)}, [](const QVariantList& v) {
                       gDuplWert = vb::rtrim(text(v.at(0)));
                       gDuplKh = vb::rtrim(text(v.at(1)));
                       gDuplWannein = vb::rtrim(text(v.at(2)));
                   });
}

}  // namespace Lindgau
