#include "units/DeliveryFiles.h"
#include "units/DeliveryGroups.h"
#include "data/Isbt128.h"

#include "core/AnsiFile.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "data/PersonMatch.h"
#include "platform/Platform.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace hemora::delivery {

namespace {

const QString kNoFound = QStringLiteral("NOFOUND");

QString mid(const QString& s, int start, int length = -1) { return s.mid(start - 1, length); }

QString field(const QStringList& f, int number) { return number >= 1 && number <= f.size() ? f.at(number - 1) : QString(); }

Message ok(const QString& text) { return {text, platform::vbOKOnly}; }

// The number as the one reader stores it; false when its check character refuses it (said).
bool normalise(Reading& r, const Lookups& l, QString& knr, const QString& bart)
{
    if (!l.normaliseKnr) return true;
    const KnrCheck c = l.normaliseKnr(knr);
    if (c.tooShort) r.messages.push_back({Module8::knrTooShortText(), platform::vbOKOnly | platform::vbExclamation});
    if (!c.refusal.isEmpty()) {
        r.messages.push_back({QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(": ") + c.refusal +
                                  QStringLiteral("!\r\nDie Konserve wird nicht aufgenommen."),
                              platform::vbOKOnly});
        return false;
    }
    knr = c.knr;
    return true;
}

// The ABO group as delivered: a subgroup digit goes ("A1", "A2" give "A"; "A1B", "A2B" give "AB"),
// so that every group rule knows the unit.
QString aboGroup(const QString& delivered)
{
    const bool a2 = delivered == QLatin1String("A2") || delivered == QLatin1String("A2B");
    if (!delivered.contains(QLatin1Char('1')) && !a2) return delivered;
    return delivered.size() == 2 ? delivered.left(1) : delivered.left(1) + delivered.right(1);
}

// The Kell sign as delivered: a sign after the K decides ("K+", "K-", also beside a "k" sign); a
// lone "K", "k", "+" or "-" reads as it always did; anything else says nothing of Kell.
QString kellSign(const QString& delivered)
{
    const QString k = vb::trim(delivered);
    const bool plus = k.contains(QLatin1String("K+")), minus = k.contains(QLatin1String("K-"));
    if (plus != minus) return plus ? QStringLiteral("+") : QStringLiteral("-");
    if (plus) return QString();
    if (k == QLatin1String("-") || k == QLatin1String("k")) return QStringLiteral("-");
    if (k == QLatin1String("+") || k == QLatin1String("K")) return QStringLiteral("+");
    return QString();
}

// Named with its number: the bag is in hand, and nothing of it is stored.
QString noBloodGroup(const QString& bart, const QString& knr)
{
    return QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(" Konserve Nr.: ") + vb::trim(knr) +
           QStringLiteral(" ist keine Blutgruppe vorhanden!");
}
QString noProduct(const QString& code)
{
    return QStringLiteral("Der Produktcode ") + code + QStringLiteral(" wurde in der Tabelle BLUTART nicht gefunden!");
}
QString noExpiry(const QString& bart, const QString& knr)
{
    return QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(" Konserve Nr.: ") + knr +
           QStringLiteral(" ist kein Ablaufdatum vorhanden!");
}

// A unit number with a control character (a NUL, a TAB, a lone CR, DEL) is no number a unit
// carries: such a line is refused, never stored as it stands. The message shows each such
// character as "?".
bool controlCharacterIn(const QString& knr)
{
    return std::any_of(knr.begin(), knr.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
Message controlCharacterRefusal(const QString& bart, const QString& knr)
{
    QString shown = knr;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    return ok(QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(" Konserve Nr.: ") + vb::trim(shown) +
              QStringLiteral(" enthält ein Steuerzeichen!\r\nDie Konserve wird nicht aufgenommen."));
}

// The unit number and product of every line that names both, accepted or not.
using LineKeys = std::vector<std::pair<QString, QString>>;

// Two lines of one unit number and product state two groups or expiries of one unit: neither is
// taken. Red cells and plasma of one donation share a number under different products.
void refuseRepeated(Reading& r, const LineKeys& keys)
{
    const auto count = [&keys](const Unit& u) {
        return std::count(keys.begin(), keys.end(), std::make_pair(vb::trim(u.knr), vb::trim(u.bart)));
    };
    std::vector<Unit> kept;
    for (const Unit& u : r.units) {
        if (count(u) < 2) {
            kept.push_back(u);
            continue;
        }
        r.messages.push_back(ok(QStringLiteral("Bei dem Blutprodukt ") + vb::trim(u.bart) + QStringLiteral(" Konserve Nr.: ") +
                                vb::trim(u.knr) +
                                QStringLiteral(" steht mehrfach in der Lieferdatei! Die Konserve wird nicht aufgenommen.")));
    }
    r.units = std::move(kept);
}

// Header values are the file's own: a header without them leaves no number of an earlier file.
void header(Reading& r, const QString& line)
{
    const QStringList f = slashFields(line);
    r.lsnr = field(f, 2);
    r.lineCount = settings::toInt16(settings::readNumber(field(f, 5)));
}

bool isEndLine(const Reading& r, const QString& line)
{
    const QString end = QStringLiteral("ENDE ") + r.lsnr;
    return line.left(end.size()) == end;
}

Message endLineProblem(const Reading& r, const QString& line)
{
    return ok(QStringLiteral("Probleme beim Abschluss! Letzte Zeile = ") + vb::trim(line) + QStringLiteral(" LsNr.: ") + r.lsnr);
}

// An autologous product in a line without its donor would enter free stock and reach anyone.
bool autologousRefused(Reading& r, const Lookups& l, const QString& bart, const QString& knr)
{
    if (bart.isEmpty() || !l.autologous || !l.autologous(vb::trim(bart))) return false;
    r.messages.push_back(ok(QStringLiteral("Bei dem Blutprodukt ") + vb::trim(bart) + QStringLiteral(" Konserve Nr.: ") + vb::trim(knr) +
                            QStringLiteral(" ist ein Eigenblutprodukt ohne Patient!\r\nDie Konserve wird nicht aufgenommen.")));
    return true;
}

void nstobUnit(Reading& r, const Lookups& l, const QString& line, int position, LineKeys& keys)
{
    const QStringList f = slashFields(line);
    bool refused = false;
    QString knr = field(f, 2);
    const QString f9 = field(f, 9);
    const QString rhd = f9.contains(QLatin1String("dd")) ? QStringLiteral("-") : QStringLiteral("+");
    const QString f8 = field(f, 8);
    const QString abo = aboGroup(f8);
    // The formula in the stock's pairs where it is readable ("CcDee" is "CcD.ee"), as every reader
    // stores it and the assignment compares it.
    const QString readable = f9.size() < 5 ? QString() : stockFormula(f9);
    const QString bgr = (abo + QLatin1Char(' ')).left(2) + rhd + (readable.isEmpty() ? f9 : readable) + kellSign(field(f, 10));
    const QString code = field(f, 3);
    const std::optional<Product> product = l.productByCode ? l.productByCode(code) : std::nullopt;
    const QString bart = product ? vb::trim(product->bart) : QString();
    if (!normalise(r, l, knr, bart)) return;
    if (product && !vb::trim(knr).isEmpty()) keys.emplace_back(vb::trim(knr), bart);
    if (controlCharacterIn(knr)) {
        r.messages.push_back(controlCharacterRefusal(bart, knr));
        refused = true;
    }
    if (f8.isEmpty()) {
        r.messages.push_back(ok(noBloodGroup(bart, knr)));
        refused = true;
    }
    QString abldat;
    if (!product) {
        r.messages.push_back(ok(noProduct(code)));
        refused = true;
    } else if (autologousRefused(r, l, bart, knr)) {
        refused = true;
    } else {
        abldat = expiryFromDigits(field(f, 6));
        if (abldat.isEmpty()) {
            r.messages.push_back(ok(noExpiry(bart, knr)));
            refused = true;
        }
    }
    if (refused) return;
    r.units.push_back({knr, bgr, abldat, code, r.lsnr, f8, bart, vb::trim(product->bezeichnun), position, QString()});
}

void isbtUnit(Reading& r, const Lookups& l, const QString& line, int position, LineKeys& keys)
{
    const QStringList f = slashFields(line);
    bool refused = false;
    // A unit is taken under its own donation number; flag characters are all that may go, and only
    // when they agree with it.
    const Module8::DinReading din = Module8::isbtDin(field(f, 2));
    const QString knr = din.kind == Module8::DinReading::Din ? din.din : field(f, 2);
    QString code = field(f, 3);
    if (code == QLatin1String("DOCTAK")) code = QStringLiteral("DOCTA");
    const QString bart = l.blutartOf ? l.blutartOf(code) : kNoFound;
    if (controlCharacterIn(knr)) {
        r.messages.push_back(controlCharacterRefusal(bart, knr));
        refused = true;
    } else if (din.kind == Module8::DinReading::Refused) {
        r.messages.push_back(ok(QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(": ") + din.refusal +
                                QStringLiteral("!\r\nDie Konserve wird nicht aufgenommen.")));
        refused = true;
    } else if (din.kind != Module8::DinReading::Din) {
        r.messages.push_back(ok(QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(" Konserve Nr.: ") + knr +
                                QStringLiteral(" ist keine ISBT 128 Spendennummer!\r\nDie Konserve wird nicht aufgenommen.")));
        refused = true;
    } else if (bart != kNoFound) {
        keys.emplace_back(knr, vb::trim(bart));
    }
    const QString f9 = field(f, 9);
    QString rhd;
    if (f9.contains(QLatin1String("dd"))) rhd = QStringLiteral("-");
    if (f9.contains(QLatin1Char('D'))) rhd = QStringLiteral("+");
    // A formula is stored in the stock's pairs, as the assignment compares it; one of no form the
    // stock knows is said and not taken, never cut into pairs it does not hold.
    const QString formula = f9.size() < 5 ? QString() : stockFormula(f9);
    const QString f8 = field(f, 8);
    const QString abo = aboGroup(f8);
    if (f8.isEmpty()) {
        r.messages.push_back(ok(noBloodGroup(bart, knr)));
        refused = true;
    }
    QString bgr = (abo + QLatin1Char(' ')).left(2) + rhd;
    // The label's ABO/RhD code is always read: a unit not for general use never enters free stock,
    // whatever its formula says.
    const QString f4 = vb::trim(field(f, 4));
    const isbt::AboRh coded = isbt::aboRh(f4);
    if (!f4.isEmpty() && !isbt::freeStock(coded)) {
        r.messages.push_back(ok(groupRefusal(bart, knr, codeRefusal(coded))));
        refused = true;
    }
    if (vb::trim(bgr).size() != 3 && code != QLatin1String("DOCTA")) {
        if (f4.isEmpty())
            r.messages.push_back(ok(QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(" ist keine Blutgruppecode vorhanden!")));
        else if (!coded.rhD.isEmpty())
            bgr = (abo + QLatin1Char(' ')).left(2) + coded.rhD;
    }
    // The file's statements of the group disagree: the unit's group is not confirmed. A DOCTA line
    // goes without Rh D, never without its ABO: O plasma under "AB" would reach A, B and AB patients.
    const bool docta = code == QLatin1String("DOCTA");
    const QString contradiction =
        f8.isEmpty() || (!f4.isEmpty() && !isbt::freeStock(coded))
            ? QString()
            : groupContradiction(abo, docta ? QString() : rhd, docta ? QString() : QString(f9).remove(QLatin1Char(' ')), f4);
    if (!contradiction.isEmpty()) {
        r.messages.push_back(ok(groupRefusal(bart, knr, contradiction)));
        refused = true;
    }
    bgr += vb::trim(formula).size() >= 6 ? formula : QString(7, QLatin1Char(' '));
    bgr += kellSign(field(f, 10));
    QString bezeichnun, abldat;
    if (bart != kNoFound && autologousRefused(r, l, bart, knr)) {
        refused = true;
    } else if (bart != kNoFound) {
        bezeichnun = l.bezeichnungOf ? l.bezeichnungOf(bart) : QString();
        abldat = expiryFromDigits(field(f, 6));
        if (abldat.isEmpty()) {
            r.messages.push_back(ok(noExpiry(bart, knr)));
            refused = true;
        }
    } else {
        r.messages.push_back(ok(noProduct(code)));
        refused = true;
    }
    if (vb::trim(code).size() > 10) code = vb::trim(code).left(10);
    if (refused) return;
    if (f9.size() >= 5 && formula.isEmpty())
        r.messages.push_back(ok(QStringLiteral("Bei dem Blutprodukt ") + bart + QStringLiteral(" Konserve Nr.: ") + knr +
                                QStringLiteral(" ist die Rh-Formel ") + vb::trim(f9) +
                                QStringLiteral(" nicht lesbar! Die Konserve wird ohne Rh-Formel aufgenommen.")));
    r.units.push_back({knr, bgr, abldat, code, r.lsnr, f8, bart, bezeichnun, position, QString()});
}

}  // namespace

QStringList commaItems(const QString& text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto delimiter = [&](qsizetype at) {
        const QChar c = text.at(at);
        return c == QLatin1Char(',') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    while (i < n) {
        while (i < n && text.at(i) == QLatin1Char(' ')) ++i;
        QString item;
        if (i < n && text.at(i) == QLatin1Char('"')) {
            ++i;
            qsizetype close = text.indexOf(QLatin1Char('"'), i);
            if (close < 0) close = n;
            item = text.mid(i, close - i);
            i = std::min(close + 1, n);
            // What follows the closing quote up to the delimiter is dropped.
            while (i < n && !delimiter(i)) ++i;
        } else {
            const qsizetype start = i;
            while (i < n && !delimiter(i)) ++i;
            item = text.mid(start, i - start);
        }
        out << item;
        if (i >= n) break;
        if (text.at(i) == QLatin1Char(',')) {
            ++i;
            if (i == n) out << QString();
        } else if (text.at(i) == QLatin1Char('\r')) {
            ++i;
            if (i < n && text.at(i) == QLatin1Char('\n')) ++i;
        } else {
            ++i;
        }
    }
    return out;
}

QStringList wholeLines(const QString& text)
{
    QStringList out;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        if (cr < 0) {
            out << text.mid(start);
            break;
        }
        out << text.mid(start, cr - start);
        start = cr + 1;
        if (start < n && text.at(start) == QLatin1Char('\n')) ++start;
    }
    return out;
}

QStringList slashFields(const QString& line)
{
    const QString t = vb::trim(line);
    if (t.isEmpty()) return {};
    QStringList f = t.split(QLatin1Char('/'));
    if (t.endsWith(QLatin1Char('/'))) f.removeLast();
    for (QString& s : f) s = vb::trim(s);
    return f;
}

QString expiryFromDigits(const QString& field)
{
    const double v = settings::readNumber(field);
    if (!(v >= 10000000.0 && v <= 99999999.0) || std::floor(v) != v) return QString();
    const QString d = QString::number(static_cast<qint64>(v));
    return expiryFromParts(d.mid(6, 2), d.mid(4, 2), d.left(4));
}

QString expiryFromParts(const QString& day, const QString& month, const QString& year)
{
    const auto digits = [](const QString& s, int n) {
        if (s.size() != n) return false;
        for (const QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        return true;
    };
    if (!digits(day, 2) || !digits(month, 2) || !digits(year, 4)) return QString();
    if (!QDate(year.toInt(), month.toInt(), day.toInt()).isValid()) return QString();
    return day + QLatin1Char('.') + month + QLatin1Char('.') + year;
}

Reading NstobDeliveryFile(const QByteArray& file, const Lookups& lookups)
{
    Reading r;
    LineKeys keys;
    const QStringList items = commaItems(fromAnsi(file));
    for (int i = 0; i < items.size(); ++i) {
        const int number = i + 1;
        if (number == 1) header(r, items.at(i));
        else if (number < r.lineCount) nstobUnit(r, lookups, items.at(i), number - 1, keys);
        else if (!isEndLine(r, items.at(i))) r.messages.push_back(endLineProblem(r, items.at(i)));
    }
    refuseRepeated(r, keys);
    return r;
}

Reading IsbtDeliveryFile(const QByteArray& file, const Lookups& lookups)
{
    Reading r;
    LineKeys keys;
    const QStringList lines = wholeLines(fromAnsi(file));
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        if (number == 1) {
            header(r, lines.at(i));
        } else if (number < r.lineCount) {
            isbtUnit(r, lookups, lines.at(i), number - 1, keys);
        } else {
            if (isEndLine(r, lines.at(i))) break;
            r.messages.push_back(endLineProblem(r, lines.at(i)));
        }
    }
    refuseRepeated(r, keys);
    return r;
}

Reading FixedPositionDeliveryFile(const QByteArray& file, const Lookups& lookups)
{
    Reading r;
    LineKeys keys;
    const QStringList items = commaItems(fromAnsi(file));
    int counter = 1;
    for (int i = 0; i < items.size(); ++i) {
        const QString line = items.at(i);
        if (line.isEmpty()) continue;
        const QString code = settings::numberText(settings::readNumber(mid(line, 9, 4)));
        const std::optional<Product> product = lookups.productByCode ? lookups.productByCode(code) : std::nullopt;
        // A product the site does not keep is passed over without a position.
        if (!product) continue;
        const QString bart = vb::trim(product->bart);
        const int position = counter++;
        const QString knr = mid(line, 2, 7);
        if (!vb::trim(knr).isEmpty()) keys.emplace_back(vb::trim(knr), bart);
        QString bgr = mid(line, 49, 2);
        const QString rh = mid(line, 51, 3);
        if (rh == QLatin1String("POS") || rh == QLatin1String("Du.")) bgr += QLatin1Char('+');
        else if (rh == QLatin1String("NEG")) bgr += QLatin1Char('-');
        const QString formula = mid(line, 54, 10);
        const QString trimmedFormula = vb::trim(formula);
        if (trimmedFormula.size() == 6) bgr += stockFormula(trimmedFormula).isEmpty() ? formula : stockFormula(trimmedFormula);
        else if (rh == QLatin1String("Du.") && trimmedFormula.size() == 7)
            bgr += trimmedFormula.left(2) + QStringLiteral("Du") + trimmedFormula.right(2);
        else bgr += QString(6, QLatin1Char(' '));
        const QString kell = vb::trim(mid(line, 64, 4));
        if (kell == QLatin1String("POS")) bgr = bgr.left(9) + QLatin1Char('+');
        else if (kell == QLatin1String("NEG")) bgr = bgr.left(9) + QLatin1Char('-');
        else bgr = bgr.left(9) + QLatin1Char(' ');
        bgr = vb::trim(bgr);
        bool refused = false;
        if (controlCharacterIn(knr)) {
            r.messages.push_back(controlCharacterRefusal(bart, knr));
            refused = true;
        }
        // A line without its group is refused here, named: the save would otherwise pass it over
        // in silence while its line closed.
        if (vb::trim(mid(line, 49, 2)).isEmpty()) {
            r.messages.push_back(ok(noBloodGroup(bart, knr)));
            refused = true;
        }
        // A Rh D sign that the unit's own formula contradicts leaves its group unconfirmed.
        const QString sign = bgr.size() >= 3 ? bgr.mid(2, 1) : QString();
        const QString contradiction = groupContradiction(bgr.left(2), sign, trimmedFormula, QString());
        if (!contradiction.isEmpty()) {
            r.messages.push_back(ok(groupRefusal(bart, knr, contradiction)));
            refused = true;
        }
        const QString abldat = expiryFromParts(mid(line, 74, 2), mid(line, 72, 2), mid(line, 68, 4));
        if (abldat.isEmpty()) {
            r.messages.push_back(ok(noExpiry(bart, knr)));
            refused = true;
        }
        QString pnr;
        if (mid(line, 101, 3) == QLatin1String("EB:")) {
            const QString rest = mid(line, 104);
            const qsizetype blank = rest.indexOf(QLatin1Char(' '));
            const QString surname = blank < 0 ? rest : rest.left(blank);
            const QString firstName = blank < 0 ? QString() : rest.mid(blank + 1);
            QString gebdat;
            if (i + 1 < items.size()) {
                const QString birth = items.at(++i);
                if (vb::trim(birth).size() > 9) gebdat = birth.left(birth.size() - 1);
            }
            // A delivery line carries no hospital number: several namesakes of one birth date are
            // nobody, and the unit waits for a person to bind it.
            const QStringList found = lookups.patients ? lookups.patients(surname, firstName, gebdat) : QStringList();
            if (found.size() == 1) {
                pnr = found.front();
            } else if (!found.isEmpty()) {
                const QStringList& numbers = found;
                r.messages.push_back(ok(QStringLiteral("Betrifft Konserve Nr.: ") + knr + QStringLiteral(" Blutart: ") + bart +
                                        QStringLiteral(" Blutgruppe: ") + bgr + QStringLiteral(".\r\nDer/Die Patient(in) ") + surname +
                                        QLatin1Char(' ') + firstName + QStringLiteral(" mit dem Geburtsdatum ") + gebdat +
                                        QStringLiteral(" ist im Hemora Patientenstamm mehrfach vorhanden (Patientennummern ") +
                                        numbers.join(QStringLiteral(", ")) +
                                        QStringLiteral("). Die Autologe Konserve kann aus diesem Grund nicht aufgenommen werden.")));
                refused = true;
            } else {
                r.messages.push_back(ok(QStringLiteral("Betrifft Konserve Nr.: ") + knr + QStringLiteral(" Blutart: ") + bart +
                                        QStringLiteral(" Blutgruppe: ") + bgr + QStringLiteral(".\r\nDer/Die Patient(in) ") + surname +
                                        QLatin1Char(' ') + firstName + QStringLiteral(" mit dem Geburtsdatum ") + gebdat +
                                        QStringLiteral(" wurde im Hemora Patientenstamm nicht gefunden. Die Autologe Konserve kann "
                                                       "aus diesem Grund nicht aufgenommen werden.")));
                refused = true;
            }
        }
        if (refused) continue;
        r.units.push_back({knr, bgr, abldat, code, mid(line, 29, 7), bart, bart, product->bezeichnun, position, pnr});
    }
    refuseRepeated(r, keys);
    return r;
}

}  // namespace hemora::delivery
