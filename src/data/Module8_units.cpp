// Unit numbers: the stored form of an entered or scanned number and the duplicate check at receipt.
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "data/Isbt128.h"
#include "core/CommonTables.h"

#include "core/Globals.h"
#include "core/Proc.h"
#include "platform/Platform.h"
#include <QSet>
#include <algorithm>

using namespace hemora;

namespace {

// The length of an ISBT 128 donation identification number.
constexpr int kIsbtDinLength = 13;

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// A non-breaking space (AltGr+Space, a copied label text) or any other space character in a
// number is a blank: nothing invisible makes one bag a second unit. Control characters stay, for
// the readers that refuse them.
QString blanked(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c.category() == QChar::Separator_Space) c = QLatin1Char(' ');
    return out;
}

QString removeAll(const QString& s, const QString& setting)
{
    if (setting.size() != 1) return s;  // an empty or longer setting matches no single character
    QString out = s;
    out.remove(setting.at(0));
    return out;
}

}  // namespace

namespace Module8 {

void EnsureDatabaseOpen(db::Database& db)
{
    if (!db.isSet()) db = db::Database::open(gDbArt, gDbName, gDbConnect);
}

DinReading isbtDin(const QString& text)
{
    DinReading r;
    const QString shown = hemora::vb::trim(blanked(text));
    // Typed as the label prints it ("g1234 98 654321 h"): the same number, checked like a scan.
    QString n = shown.toUpper();
    n.remove(QLatin1Char(' '));
    if (n.startsWith(QLatin1Char('='))) n = n.mid(1);
    if (n.size() < kIsbtDinLength || n.size() > kIsbtDinLength + 2) return r;
    // The facility identification starts with a letter other than O or a digit other than 0.
    const QChar fin = n.at(0);
    if (!(isDigit(fin) || (fin >= QLatin1Char('A') && fin <= QLatin1Char('Z'))) || fin == QLatin1Char('O') ||
        fin == QLatin1Char('0'))
        return r;
    for (int i = 1; i < kIsbtDinLength; ++i)
        if (!isDigit(n.at(i))) return r;
    const QString din = n.left(kIsbtDinLength);
    const QString rest = n.mid(kIsbtDinLength);
    const QChar check = isbt::checkCharacter(isbt::checkValue(din));
    const QString wrongCheck =
        QStringLiteral("Die Spendennummer ") + shown + QStringLiteral(" passt nicht zu ihrem Prüfzeichen");
    if (rest.size() == 1) {
        // Typed from the label: the number and its boxed check character.
        if (rest.at(0) != check) {
            r.kind = DinReading::Refused;
            r.refusal = wrongCheck;
            return r;
        }
    } else if (rest.size() == 2) {
        const bool digits = isDigit(rest.at(0)) && isDigit(rest.at(1));
        const int flags = digits ? rest.toInt() : -1;
        if (flags < 0 || flags > 96) {
            r.kind = DinReading::Refused;
            r.refusal = QStringLiteral("Die Spendennummer ") + shown + QStringLiteral(" trägt ungültige Kennzeichen ") + rest;
            return r;
        }
        // 60 to 96 carry the check value; below 60 the flags say nothing of it.
        if (flags >= 60 && flags - 60 != isbt::checkValue(din)) {
            r.kind = DinReading::Refused;
            r.refusal = wrongCheck;
            return r;
        }
    }
    r.kind = DinReading::Din;
    r.din = din;
    return r;
}

QString knrTooShortText()
{
    return QStringLiteral("Sie haben eine falsche oder keine Konservennummer eingegeben!") + QStringLiteral("\r\n") +
           QStringLiteral("Die Konservennummer mindestens 6-stellig sein!");
}

QString unitIdentity(const QString& knr)
{
    QString n = knr.toUpper();
    n.remove(QLatin1Char(' '));
    return n;
}

bool numberedByItsLabel(const QString& productType)
{
    const QString t = hemora::vb::trim(productType);
    return t != QLatin1String("KNO") && t != QLatin1String("APO");
}

KnrText tstknrText(const QString& txt3, const QString& productType)
{
    KnrText out;
    QString n = hemora::vb::trim(blanked(txt3));
    if (!n.isEmpty() && n.at(0) == QChar(0x00C1)) n[0] = QLatin1Char('A');
    n = removeAll(n, settings::text("KONS_DELIMITER"));
    n = removeAll(n, settings::text("KONS_ELIMINATOR"));
    if (!n.isEmpty() && n.size() < 6) {
        out.tooShort = true;
    } else {
        const QString delimiter = settings::text("KONS_DELIMITER");
        const int pos = settings::integer("KONS_DELIMITER_POS");
        if (settings::integer("KONS_DELIMITER_INSERT") == 1 && pos >= 1 && n.size() == pos && n.mid(pos - 1, 1) != delimiter)
            n = n.left(pos - 1) + delimiter + n.mid(pos - 1);
    }
    if (numberedByItsLabel(productType)) {
        // Only the data identifier, the flags or the typed check character of a donation number go,
        // and only when they agree with it: any other longer number is another unit's, never a cut one.
        const DinReading din = isbtDin(n);
        if (din.kind == DinReading::Din) n = din.din;
        if (din.kind == DinReading::Refused) {
            out.refusal = din.refusal;
            n.clear();
        }
    }
    // One bag, one number: however it was typed or scanned, it is stored in upper case and
    // without blanks, as the stock's identity compares it.
    out.knr = unitIdentity(n);
    return out;
}

void tstknr(QString& txt3, const QString& bart, short& test, db::Database& db1)
{
    Proc p("[Module8] Sub tstknr(txt3 As String, bart As String, test As Integer, db1 As Database)",
           {{"txt3", txt3}, {"bart", bart}, {"test", int(test)}, {"db1", objParam}});
    QString type;
    p(2, [&] {
        if (!tstknrText(txt3, QStringLiteral("KNO")).tooShort) return;
        platform::MsgBox(knrTooShortText(), platform::vbOKOnly | platform::vbExclamation);
        test = 1;
    });
    p(3, [&] {
        const QString code = hemora::vb::trim(bart);
        if (code.isEmpty()) return;
        EnsureDatabaseOpen(db1);
        const db::Recordset rs =
            db1.query(QStringLiteral("SELECT barttyp FROM blutart WHERE blutart = ? AND aktiv = -1"), {code});
        if (!rs.isEOF() && !rs.isNull(QStringLiteral("barttyp"))) type = hemora::vb::trim(rs.text(QStringLiteral("barttyp")));
    });
    // A typed number with an invisible character (a pasted tab, a scanner's control code) would be
    // the bag another unit beside itself: refused, never looked up or stored. The delivery files
    // refuse such a line with their own message.
    const bool invisible = std::any_of(txt3.cbegin(), txt3.cend(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
    KnrText n;
    if (invisible) n.refusal = QStringLiteral("Die Konservennummer enthält ein unsichtbares Zeichen (z. B. einen Tabulator): bitte die Nummer neu eingeben.");
    else n = tstknrText(txt3, type);
    txt3 = n.knr;
    if (!n.refusal.isEmpty()) {
        // A number its check character contradicts is no unit's: nobody looks it up or stores it.
        p(4, [&] {
            platform::MsgBox(n.refusal, platform::vbOKOnly | platform::vbExclamation);
            test = 1;
        });
    }
}

namespace {
const QString& heldTable(const QString& table)
{
    static const QString stock = QStringLiteral("blutban1"), history = QStringLiteral("ban1old");
    const QString t = hemora::vb::trim(table).toLower();
    if (t == stock) return stock;
    if (t == history) return history;
    throw HemoraError(err::InternalError, QStringLiteral("Unbekannte Konservental: ") + table);
}

// A current row, and its unit's identity: what the condition below compares first.
QString currentIdentity()
{
    return QStringLiteral("AKTIV = -1 AND ") + QLatin1String(hemora::schema::kUnitIdentity);
}
// A current row of the unit's identity and product. Any such row holds the bag, also one without a
// group (which the identity index does not cover): a second row is never added beside it.
QString heldCondition() { return currentIdentity() + QStringLiteral(" = ? AND TRIM(bart) = ?"); }

using Asked = std::vector<std::pair<QString, QString>>;

// The server reads which of the asked (identity, product) pairs a current row holds, probing the
// index for each: it plans a list of identities by its statistics (a scan of a stock grown since).
void heldOnServer(db::Database& db, const QString& from, const Asked& asked, std::vector<bool>::iterator held)
{
    QString rows;
    rows.reserve(static_cast<qsizetype>(14 * asked.size()));
    hemora::db::Params params;
    params.reserve(static_cast<qsizetype>(2 * asked.size()));
    for (size_t j = 0; j < asked.size(); ++j) {
        if (j > 0) rows += QLatin1StringView(", ");
        rows += QLatin1Char('(');
        rows += QString::number(j);
        rows += QLatin1StringView(", ?, ?)");
        params << asked[j].first << asked[j].second;
    }
    const db::Recordset rs = db.query(QStringLiteral("WITH v (i, k, b) AS (VALUES ") + rows +
                                          QStringLiteral(") SELECT v.i FROM v WHERE EXISTS (SELECT 1 FROM ") + from +
                                          QStringLiteral(" WHERE ") + currentIdentity() + QStringLiteral(" = v.k AND TRIM(bart) = v.b)"),
                                      params);
    for (const QVariantList& r : rs.rows()) held[static_cast<std::ptrdiff_t>(r.at(0).toULongLong())] = true;
}

// The local file reads the current rows whose identity is among those asked, each with its product,
// compared here as unitHeld's TRIM(bart) = ? compares it: a values list costs it more to prepare
// (14k instructions a row) than its probes.
void heldOnFile(db::Database& db, const QString& from, const Asked& asked, std::vector<bool>::iterator held)
{
    QString marks;
    marks.reserve(static_cast<qsizetype>(3 * asked.size()));
    hemora::db::Params params;
    params.reserve(static_cast<qsizetype>(asked.size()));
    for (size_t j = 0; j < asked.size(); ++j) {
        if (j > 0) marks += QLatin1StringView(", ");
        marks += QLatin1Char('?');
        params << asked[j].first;
    }
    const db::Recordset rs = db.query(QStringLiteral("SELECT ") + QLatin1String(hemora::schema::kUnitIdentity) +
                                          QStringLiteral(" AS k, TRIM(bart) AS b FROM ") + from + QStringLiteral(" WHERE ") +
                                          currentIdentity() + QStringLiteral(" IN (") + marks + QLatin1Char(')'),
                                      params);
    if (rs.rows().empty()) return;
    QSet<std::pair<QString, QString>> stored;
    // A row without a product holds none: TRIM(NULL) = ? holds for no product asked.
    for (const QVariantList& r : rs.rows())
        if (!r.at(1).isNull()) stored.insert({r.at(0).toString(), r.at(1).toString()});
    // Nor is a product asked as NULL held (= NULL holds for no row), though a null text equals an empty one here.
    for (size_t j = 0; j < asked.size(); ++j) held[static_cast<std::ptrdiff_t>(j)] = !asked[j].second.isNull() && stored.contains(asked[j]);
}
}  // namespace

bool unitHeld(db::Database& db, const QString& table, const QString& knr, const QString& bart)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM ") + heldTable(table) + QStringLiteral(" WHERE ") + heldCondition(),
                     {unitIdentity(hemora::vb::trim(knr)), hemora::vb::trim(bart)})
        .has_value();
}

std::vector<bool> unitsHeld(db::Database& db, const QString& table, const std::vector<std::pair<QString, QString>>& units)
{
    std::vector<bool> held(units.size(), false);
    // A hundred units to a read.
    constexpr size_t per = 100;
    const QString& from = heldTable(table);
    const auto read = db.engine() == hemora::schema::Engine::SQLite ? heldOnFile : heldOnServer;
    for (size_t start = 0; start < units.size(); start += per) {
        const size_t to = std::min(units.size(), start + per);
        Asked asked;
        asked.reserve(to - start);
        for (size_t j = start; j < to; ++j)
            asked.emplace_back(unitIdentity(hemora::vb::trim(units[j].first)), hemora::vb::trim(units[j].second));
        read(db, from, asked, held.begin() + static_cast<std::ptrdiff_t>(start));
    }
    return held;
}

void check_knr_in_blutban(const QString& KNR, const QString& bart, const QString& db, short& OK,
                          const QString& produktgruppe, db::Database& db1)
{
    Proc p("[Module8] Sub check_knr_in_blutban(KNR As String, bart As String, db As String, OK As Integer, "
           "produktgruppe As String, db1 As Database)",
           {{"KNR", KNR}, {"bart", bart}, {"db", db}, {"OK", int(OK)}, {"produktgruppe", produktgruppe}, {"db1", objParam}});
    db::Recordset rs;
    bool held = false;
    const QString table = hemora::vb::trim(db).toUpper();
    const bool apo = hemora::vb::trim(produktgruppe) == QLatin1String("APO");
    p(1, [&] {
        // The table name comes from the caller: only the stock and its history are read.
        if (table != QLatin1String("BLUTBAN1") && table != QLatin1String("BAN1OLD"))
            throw HemoraError(err::InternalError, QStringLiteral("Unbekannte Konservental: ") + db);
        const QString from = table.toLower();
        if (apo) {
            rs = db1.query(QStringLiteral("SELECT knr FROM ") + from +
                               QStringLiteral(" WHERE aktiv = -1 AND bart = ? AND knr LIKE ? ESCAPE '!'"),
                           {hemora::vb::trim(bart), lookups::likeEscape(hemora::vb::trim(KNR)) + settings::text("SQL_DELI1")});
        } else {
            held = unitHeld(db1, table, KNR, bart);
        }
    });
    p(2, [&] {
        OK = -1;
        if (apo) {
            if (!rs.isEOF()) OK = short(rs.RecordCount());
            return;
        }
        if (held) {
            if (table == QLatin1String("BLUTBAN1")) {
                OK = 0;
                platform::MsgBox(QStringLiteral("Konserve\nBlutart = ") + bart + QStringLiteral("\nKonservennummer: ") + KNR +
                                     QStringLiteral("\nBereits vorhanden"),
                                 platform::vbOKOnly | platform::vbExclamation);
            } else {
                const int answer = platform::MsgBox(
                    QStringLiteral("Konserve ist in der\nHistorien Datenbank bereits aufgenommen! Wollen Sie diese "
                                   "Konserve dennoch aufnehmen?"),
                    platform::vbYesNo | platform::vbExclamation);
                if (answer == platform::vbYes) return;
                OK = 0;
            }
        }
    });
}

}  // namespace Module8
