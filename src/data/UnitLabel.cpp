#include "data/UnitLabel.h"

#include "core/Guard.h"
#include "core/VbStrings.h"
#include "data/Isbt128.h"
#include "data/Module8_checks.h"

#include <algorithm>

namespace unitlabel {

using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {
struct LabelGatePass {
    static constexpr const char* kGate = "label";
};
}  // namespace

StockColumns stockColumns(const Reading& reading)
{
    StockColumns s;
    s.knr = reading.knr.text;
    s.bgr = trim(reading.group());
    // Kell is the sign a group ends in, whether the formula before it is padded or not ("A +CcD.ee-").
    const QString& t = s.bgr;
    s.kell = (t.length() > 3 && (t.endsWith(QLatin1Char('+')) || t.endsWith(QLatin1Char('-')))) ? t.right(1) : QString("");
    s.rh = t.length() <= 3 ? QString("") : trim(t.mid(3, t.length() - 3 - s.kell.length()));
    ExpiryColumns e = expiryColumns(reading);
    s.abldat = std::move(e.abldat);
    s.abldatum = std::move(e.abldatum);
    return s;
}

ExpiryColumns expiryColumns(const Reading& reading)
{
    ExpiryColumns s;
    const QString e = trim(reading.expiry.text);
    if (e.length() != 10) return s;
    // The other form's ten characters set in place: each unit of a receipt asks twice (its label's
    // and its expiry's grant).
    const QChar* from = e.constData();
    QString other(10, Qt::Uninitialized);
    QChar* to = other.data();
    const auto copy = [&](int at, int source, int n) { std::copy_n(from + source, n, to + at); };
    if (from[2] == QLatin1Char('.')) {
        copy(0, 6, 4), to[4] = QLatin1Char('.'), copy(5, 3, 2), to[7] = QLatin1Char('.'), copy(8, 0, 2);
        s.abldatum = e;
        s.abldat = std::move(other);
    } else {
        copy(0, 8, 2), to[2] = QLatin1Char('.'), copy(3, 5, 2), to[5] = QLatin1Char('.'), copy(6, 0, 4);
        s.abldat = e;
        s.abldatum = std::move(other);
    }
    return s;
}

StockColumns openFor(hemora::db::Database& db, const Reading& reading)
{
    // Bound to the reading's values: under its unit's key nothing but what the label says goes in.
    StockColumns s = stockColumns(reading);
    hemora::guard::grantValues(hemora::guard::GatePass<LabelGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("KNR"),
                               {trim(reading.knr.text), trim(reading.bart.text)}, {s.knr, s.bgr, s.rh, s.kell});
    return s;
}

bool openFromHistory(hemora::db::Database& db, const QString& knr, const QString& bart)
{
    const hemora::db::Recordset own =
        db.query(QStringLiteral("SELECT KNR, BGR, rh, KELL FROM ban1old WHERE knr = ? AND bart = ? AND aktiv = -1") + db.forUpdate(),
                 {knr, bart});
    if (own.isEOF()) return false;
    // Each row comes back with the number and group its history row holds, and no other.
    for (const QVariantList& r : own.rows())
        hemora::guard::grantValues(hemora::guard::GatePass<LabelGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("KNR"),
                                   {trim(knr), trim(bart)}, {r.at(0), r.at(1), r.at(2), r.at(3)});
    // The rows it brings back leave the history with it.
    hemora::guard::grant(hemora::guard::GatePass<LabelGatePass>::make(), db, QStringLiteral("ban1old"), {trim(knr), trim(bart)});
    return true;
}

void openForDeliveryLine(hemora::db::Database& db, const QString& knr, const QString& bart, const QString& bgr, const QString& abldat,
                         const QString& abldatum)
{
    hemora::guard::grantValues(hemora::guard::GatePass<LabelGatePass>::make(), db, QStringLiteral("konsein"), QStringLiteral("knr"),
                               {trim(knr), trim(bart)}, {knr, bgr, abldat, abldatum, bart});
}

bool openForSwitch(hemora::db::Database& db, const QString& knr, const QString& fromBart, const QString& toBart)
{
    const hemora::db::Recordset rows = db.query(QStringLiteral("SELECT KNR, BGR, rh, KELL, AKTIV FROM blutban1 WHERE knr = ? AND bart = ?") +
                                                    db.forUpdate(),
                                                {knr, fromBart});
    bool current = false;
    for (const QVariantList& r : rows.rows()) current = current || r.at(4).toInt() == -1;
    if (!current) return false;
    // Each row goes under the new product with the number and group it carries now, and no other;
    // it leaves the old product's key with them too.
    for (const QVariantList& r : rows.rows())
        for (const QString& bart : {trim(toBart), trim(fromBart)})
            hemora::guard::grantValues(hemora::guard::GatePass<LabelGatePass>::make(), db, QStringLiteral("blutban1"), QStringLiteral("KNR"),
                                       {trim(knr), bart}, {r.at(0), r.at(1), r.at(2), r.at(3)});
    return true;
}

QString Reading::group() const
{
    if (!lineGroup.isEmpty()) return lineGroup;
    // As goods-in's entry shows it and the stock keeps it: ABO and sign, then nine characters of
    // formula, then the Kell sign; the formula and Kell only beside a whole ABO and Rh D.
    const QString head = trim((abo.text + QLatin1Char(' ')).left(2) + rhD.text).left(3);
    if (head.isEmpty()) return QString();
    if (head.size() < 3) return head + QString(9, QLatin1Char(' '));
    const QString f = formula.text.size() >= 6 && formula.text.at(0).toUpper() == QLatin1Char('C') ? formula.text : QString();
    return head + (f + QString(9, QLatin1Char(' '))).left(9) + kell.text;
}

Made withNumber(Reading r, const QString& typed, Source source, const QString& productType)
{
    Made m;
    const Module8::KnrText n = Module8::tstknrText(typed, productType);
    if (!n.refusal.isEmpty()) {
        m.refusal = n.refusal;
        return m;
    }
    if (trim(n.knr).isEmpty()) {
        m.refusal = QStringLiteral("Die Konservennummer fehlt!");
        return m;
    }
    r.knr = {trim(n.knr), source};
    m.reading = std::move(r);
    return m;
}

Made fromLine(const QString& knr, const QString& bart, const QString& productType, const QString& bgr, const QString& expiry)
{
    Reading r;
    r.bart = {trim(bart), Source::Line};
    r.expiry = {trim(expiry), Source::Line};
    const QString g = rtrim(bgr);
    r.lineGroup = bgr;
    r.abo = {rtrim(g.left(2)), Source::Line};
    r.rhD = {g.mid(2, 1).trimmed(), Source::Line};
    return withNumber(std::move(r), knr, Source::Line, productType);
}

CodeGroup fromCodes(const QString& code, bool published, const QString& siteGroup, const QString& siteFormula, const QString& siteKell)
{
    CodeGroup g;
    g.group = rtrim(siteGroup);
    g.formula = trim(siteFormula).isEmpty() ? QString() : siteFormula;
    g.kell = trim(siteKell);
    if (!published) return g;
    const isbt::AboRh label = isbt::aboRh(code);
    const QString abo = rtrim(g.group.left(2)), sign = g.group.mid(2, 1);
    if (abo != label.abo || sign != label.rhD) {
        g.refusal = QStringLiteral("Der Blutgruppencode ") + trim(code) + QStringLiteral(" (") + label.name +
                    QStringLiteral(") widerspricht der Blutgruppe ") + trim(g.group) +
                    QStringLiteral(" der Tabelle BCCode2BGR! Die Konserve wird nicht aufgenommen.");
        return g;
    }
    // A site row never lends the unit a Kell sign its label does not give.
    if (!label.kell.isEmpty() && !g.kell.isEmpty() && g.kell != label.kell) {
        g.refusal = QStringLiteral("Der Blutgruppencode ") + trim(code) + QStringLiteral(" (Kell ") + label.kell +
                    QStringLiteral(") widerspricht dem Kell ") + g.kell +
                    QStringLiteral(" der Tabelle BCCode2BGR! Die Konserve wird nicht aufgenommen.");
        return g;
    }
    g.kell = label.kell;
    // The formula is the label's where its third character gives C/c, E/e with the D of its group;
    // a site row saying other pairs refuses the unit. Where the label gives none the person
    // chooses it from the printed label: a site row is never held to it.
    const QString formula = label.formula();
    if (!formula.isEmpty() && !g.formula.isEmpty()) {
        QString site = g.formula;
        site.remove(QLatin1Char(' '));
        if (site.left(2) != formula.left(2) || site.right(2) != formula.right(2)) {
            g.refusal = QStringLiteral("Der Blutgruppencode ") + trim(code) + QStringLiteral(" (Rh-Formel ") + formula +
                        QStringLiteral(") widerspricht der Rh-Formel ") + site +
                        QStringLiteral(" der Tabelle BCCode2BGR! Die Konserve wird nicht aufgenommen.");
            return g;
        }
    }
    g.formula = formula;
    return g;
}

Made fromEntry(const QString& knr, const QString& bart, const QString& productType, const Value& abo, const Value& rhD,
               const Value& formula, const Value& kell, const QString& expiry)
{
    Reading r;
    r.bart = {trim(bart), Source::Typed};
    r.expiry = {trim(expiry), Source::Typed};
    r.abo = {trim(abo.text), abo.source};
    r.rhD = {trim(rhD.text), rhD.source};
    r.formula = formula;
    r.kell = {trim(kell.text), kell.source};
    // Every product but KNO and APO carries its group on its label.
    if (Module8::numberedByItsLabel(productType) && r.abo.text.isEmpty()) {
        Made m;
        m.refusal = QStringLiteral("Die Blutgruppe der Konserve fehlt! Bitte die Blutgruppe vom Etikett wählen.");
        return m;
    }
    return withNumber(std::move(r), knr, Source::Typed, productType);
}

}  // namespace unitlabel
