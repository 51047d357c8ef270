/*
 * Words a document's antibody line from its stored detail rows and rewords negative screenings
 * where an antibody was found. AKText4Befund cuts the values into segments, classes them and picks
 * a text, and may also write a remark row. AKSPositiv and LastAKSText work on rows already read,
 * so one call of AKSValues4Befund can serve both. UpdateAKSNegativ4Befund changes stored values;
 * rows read before it still show the old wording. Columns are addressed by their position in
 * kRows.
 */
#include "archive/findings/AKText.h"

#include "archive/exchange/Exchange.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/PlatformPrintWait.h"

#include <QStringList>

namespace modLindgau4dll {

using namespace hemora;

namespace {

constexpr int kMaxSegments = 500;

// With what a titre row takes over from its value (PNR, AUFNAHME, WEREIN).
const QString kRows = QStringLiteral(
    "SELECT LFDNR, WERT, WANNEIN, KH, PNR, AUFNAHME, WEREIN FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2 = ? "
    "AND WAS = 'Wert' AND DRUCK_J_N = 'J' ORDER BY COALESCE(WANNEIN, '')");

QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Rows come sorted by WANNEIN as text, missing stamps first; LastAKSText relies on this when it
// takes the last row as the newest.
std::vector<QVariantList> valueRows(const QString& befundId, const char* area, db::Database& db)
{
    return db.query(kRows, {vb::rtrim(befundId), QString::fromLatin1(area)}).rows();
}

// A value cut at every ";": each cut keeps (or, the last one when not blank, gets) a closing ";".
QStringList segments(const QString& value)
{
    QStringList out;
    const QString v = vb::rtrim(value);
    if (v.isEmpty()) return out;
    const QStringList cuts = v.split(QLatin1Char(';'));
    // "Anti-D; Anti-K" gives "Anti-D;" and " Anti-K;", the blank kept; after a closing ";" the
    // blank rest is dropped below.
    for (qsizetype i = 0; i + 1 < cuts.size(); ++i) out << cuts.at(i) + QLatin1Char(';');
    if (!vb::trim(cuts.last()).isEmpty()) out << cuts.last() + QLatin1Char(';');
    return out;
}

bool namesAntibody(const QString& segment)
{
    const QString u = segment.toUpper();
    // Tested first, as a titre text can name its antibody too: "Anti-D Titer 1:32;" must not
    // count.
    if (u.contains(QLatin1String("TITER"))) return false;
    return u.contains(QLatin1String("ANTI ")) || u.contains(QLatin1String("ANTI-")) || u.contains(QLatin1String("AUTO-")) ||
           u.contains(QLatin1String("HLA-ANTI"));
}

struct Segment {
    QString text, kh, wannein;
};

}  // namespace

std::vector<QVariantList> AKSValues4Befund(const QString& befundId, db::Database& db1) { return valueRows(befundId, "AK-Suchtest", db1); }

// One positive row is enough, whatever later screenings say; "schwach positiv" counts as well.
bool AKSPositiv(const std::vector<QVariantList>& screenings)
{
    for (const QVariantList& r : screenings)
        if (vb::rtrim(text(r.at(1))).toUpper().contains(QLatin1String("POSITIV"))) return true;
    return false;
}

// screenedPositive and readValues spare the reads when the caller already has them; antibodyValues
// hands back the rows used. lfdNr moves only when a remark row is written.
QString AKText4Befund(const QString& befundId, const QString& pnr, qint32& lfdNr, db::Database& db1, std::optional<bool> screenedPositive,
                      std::optional<std::vector<QVariantList>>* antibodyValues, const std::vector<QVariantList>* readValues)
{
    Proc p("[Lindgau] Function AKText4Befund(sLDGABID As String, sPNR As String, iCount As Integer) As String",
           {{"iCount", static_cast<int>(lfdNr)}, {"sPNR", pnr}, {"sLDGABID", befundId}});
    std::vector<Segment> table;
    p(1, [&] {
        const std::vector<QVariantList> rows = readValues ? *readValues : valueRows(befundId, "Antikoerper", db1);
        if (antibodyValues) *antibodyValues = rows;
        for (const QVariantList& r : rows) {
            for (QString s : segments(text(r.at(1)))) {
                if (static_cast<int>(table.size()) >= kMaxSegments)
                    throw HemoraError(err::SubscriptOutOfRange, err::text(err::SubscriptOutOfRange) +
                                                                    QStringLiteral(" (mehr als 500 Antikörper-Einträge)"));
                // Removes the one blank left by a "; " cut, so that equal entries also compare
                // equal in the list below.
                if (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
                // A segment keeps the house and stamp of its row, since step 5 writes the remark
                // row with them.
                table.push_back({s, vb::rtrim(text(r.at(3))), vb::rtrim(text(r.at(2)))});
            }
        }
    });
    const QString keinAK = settings::text(QStringLiteral("LDGA_CHECKAK4KEINEAK"));
    const QStringList enzymeTexts = {settings::text(QStringLiteral("LDGA_CHECKAK4BROMELIN")),
                                     settings::text(QStringLiteral("LDGA_CHECKAK4FICIN")),
                                     settings::text(QStringLiteral("LDGA_CHECKAK4PAPAIN")),
                                     settings::text(QStringLiteral("LDGA_AKTEXT4ENZYM"))};
    bool named = false, noAntibody = false, other = false, enzyme = false, unspecific = false;
    QString list;
    std::optional<Segment> remark;
    p(2, [&] {
        for (const Segment& seg : table) {
            const QString& s = seg.text;
            const QString u = s.toUpper();
            // An unset setting must be skipped: contains() with an empty text is true for every
            // string and would mark every segment.
            const bool isKein = !keinAK.isEmpty() && s.contains(keinAK);
            bool isEnzyme = false;
            for (const QString& e : enzymeTexts) isEnzyme = isEnzyme || (!e.isEmpty() && s.contains(e));
            const bool isUnspecific =
                (u.contains(QLatin1String("SPEZIFISCHE")) || u.contains(QLatin1String("SPEZIFIZIER"))) && !isEnzyme;
            const bool isNamed = namesAntibody(s);
            noAntibody = noAntibody || isKein;
            enzyme = enzyme || isEnzyme;
            unspecific = unspecific || isUnspecific;
            // other rules out the no-antibody text. A KÄLTEAG entry that falls in no further class
            // does not set it: the configured none text plus "Kälteagglutinine positiv;" still
            // gives LDGA_AKTEXT4KEINEAK.
            if ((!vb::trim(s).isEmpty() && !isKein && !u.contains(QStringLiteral("KÄLTEAG"))) || isEnzyme || isUnspecific || isNamed)
                other = true;
            // A later match replaces an earlier one, so a call writes at most one remark row.
            if (u.contains(QStringLiteral("KÄLTEAGGLUTININE P")) || u.contains(QStringLiteral("KÄLTEAGGLUTININE N"))) remark = seg;
            if (isNamed) {
                named = true;
                // The closing ";" keeps the substring test from matching the start of a longer
                // name: "Anti-C;" is not found in "Anti-Cw;".
                if (!list.contains(vb::rtrim(s))) list = list.isEmpty() ? s : list + QLatin1Char(' ') + s;
            }
        }
    });
    bool positive = false;
    p(3, [&] { positive = screenedPositive ? *screenedPositive : AKSPositiv(AKSValues4Befund(befundId, db1)); });
    QString chosen;
    p(4, [&] {
        if (named) {
            chosen = list;
        } else if (table.empty()) {
            if (positive) chosen = settings::text(QStringLiteral("LDGA_AKTEXT4VERDACHT"));
        } else {
            // Later lines override earlier ones: unspecific beats enzyme, enzyme beats none. Named
            // antibodies beat all three, and a positive screening counts only when there are no
            // segments.
            if (noAntibody && !other) chosen = settings::text(QStringLiteral("LDGA_AKTEXT4KEINEAK"));
            if (enzyme) chosen = settings::text(QStringLiteral("LDGA_AKTEXT4ENZYM"));
            if (unspecific) chosen = settings::text(QStringLiteral("LDGA_AKTEXT4IRREGULAER"));
        }
    });
    p(5, [&] {
        if (!remark) return;
        QString wert = remark->text;
        if (wert.endsWith(QLatin1Char(';'))) wert.chop(1);
        // Filled by position in BefundDetail's field order. valueRows is not asked for the area
        // "Anmerkung" here, so the remark does not come back as an antibody value; its stamp also
        // serves as HMRAUFNAHMEDATUM.
        BefundDetail d{befundId, remark->kh, pnr, QStringLiteral("0000"), QStringLiteral("Analysenergebnisse_Weitere"),
                       QStringLiteral("Anmerkung"), QString(), QStringLiteral("Wert"), vb::rtrim(wert), QStringLiteral("J"),
                       remark->wannein, vb::trim(gUserCode), remark->wannein};
        InsertBefundDetail(d, lfdNr, db1);
        ++lfdNr;
    });
    QString result;
    p(6, [&] {
        const QString t = vb::rtrim(chosen);
        result = t.endsWith(QLatin1Char(';')) ? t.chopped(1) : chosen;
    });
    return result;
}

bool AKFound4AKSNegativ(const QString& befundId, QString& cutoff)
{
    platform::Pause(0);
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    const std::vector<QVariantList> rows = valueRows(befundId, "Antikoerper", own);
    own.close();
    bool found = false;
    for (const QVariantList& r : rows) {
        const QString stamp = vb::rtrim(text(r.at(2)));
        // Stamps are compared as text: against a row stamped "2024-03-02", a cutoff of "2024-03-02
        // 10:15" is cut to "2024-03-02", so that row still counts. cutoff is the caller's variable
        // and stays cut.
        if (stamp.size() != vb::rtrim(cutoff).size()) cutoff = cutoff.left(10);
        if (stamp > vb::rtrim(cutoff)) continue;
        for (const QString& s : segments(text(r.at(1))))
            if (namesAntibody(s)) found = true;
    }
    return found;
}

void UpdateAKSNegativ4Befund(const QString& befundId, db::Database& /*db1*/)
{
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    for (const QVariantList& r : valueRows(befundId, "AK-Suchtest", own)) {
        // Only the bare word counts; a row rewritten below no longer matches, so a second run
        // leaves it alone.
        if (vb::rtrim(text(r.at(1))).toUpper() != QLatin1String("NEGATIV")) continue;
        // Taken anew for each screening, because the call below may shorten it.
        QString cutoff = vb::rtrim(text(r.at(2)));
        if (!AKFound4AKSNegativ(befundId, cutoff)) continue;
        // The screening row only: the archive's marker rows may carry the same number.
        own.execute(QStringLiteral("UPDATE LINDGAUBefundDetail SET WERT = ? WHERE BEFUNDID = ? AND LFDNR = ? AND BEREICH2 = "
                                   "'AK-Suchtest' AND WAS = 'Wert'"),
                    {QStringLiteral("Antikörper unter der Nachweisgrenze"), vb::rtrim(befundId), r.at(0).toInt()});
    }
    own.close();
}

QString LastAKSText(const std::vector<QVariantList>& screenings)
{
    if (screenings.empty()) return QString();
    const QVariantList& r = screenings.back();
    return QStringLiteral("letzter AKS: ") + vb::rtrim(text(r.at(1))) + QLatin1Char(' ') + Module8::ChangeDat2DDMMYYYY(text(r.at(2)));
}

}  // namespace modLindgau4dll
