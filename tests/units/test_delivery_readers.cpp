// The three readers of a supplier's delivery file as pure functions: lines made by the generator
// and typed by hand against the rows they give and the messages in their order.
#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "support/DeliveryFileGenerator.h"
#include "support/TestSettings.h"
#include "data/Isbt128.h"
#include "units/DeliveryFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace hemora::test {
namespace {

using delivery::Reading;

const QString CRLF = QStringLiteral("\r\n");

struct DeliveryReaders : testing::Test {
    ScopedSettings settings;
    std::map<QString, delivery::Product> products{{QStringLiteral("E0001"), {QStringLiteral("EK "), QStringLiteral("Erythrozyten ")}},
                                                  {QStringLiteral("42"), {QStringLiteral("EK"), QStringLiteral("Erythrozyten ")}},
                                                  {QStringLiteral("5"), {QStringLiteral("TK"), QStringLiteral("Thrombozyten")}},
                                                  {QStringLiteral("DOCTA"), {QStringLiteral("DOC"), QStringLiteral("Doc")}},
                                                  {QStringLiteral("ABCDEFGHIJKL"), {QStringLiteral("LANG"), QStringLiteral("Lang")}}};
    delivery::Lookups lookups()
    {
        delivery::Lookups l;
        l.productByCode = [this](const QString& code) -> std::optional<delivery::Product> {
            const auto it = products.find(code);
            if (it == products.end()) return std::nullopt;
            return it->second;
        };
        l.blutartOf = [this](const QString& code) {
            const auto it = products.find(code);
            return it == products.end() ? QStringLiteral("NOFOUND") : it->second.bart.trimmed();
        };
        l.bezeichnungOf = [](const QString& bart) { return QStringLiteral("Name ") + bart; };
        l.autologous = [](const QString& bart) { return bart == QLatin1String("EIG"); };
        l.patients = [](const QString& name, const QString& vorname, const QString& gebdat) -> QStringList {
            if (name == QLatin1String("Eigen") && vorname == QLatin1String("Erna") && gebdat == QLatin1String("01.02.1960"))
                return {QStringLiteral("22222222")};
            if (name == QLatin1String("Zwilling") && vorname == QLatin1String("Zita") && gebdat == QLatin1String("01.02.1960"))
                return {QStringLiteral("44444444"), QStringLiteral("55555555")};
            if (name == QLatin1String("Einzel") && vorname.isEmpty() && gebdat == QLatin1String("01.01.1970"))
                return {QStringLiteral("33333333")};
            return {};
        };
        // The site's one reader of a unit number, whatever the file.
        l.normaliseKnr = [](const QString& knr) {
            const Module8::KnrText t = Module8::tstknrText(knr, QString());
            return delivery::KnrCheck{t.knr, t.tooShort, t.refusal};
        };
        return l;
    }
    Reading nstob(const QString& text) { return delivery::NstobDeliveryFile(toAnsi(text), lookups()); }
    Reading isbt(const QString& text) { return delivery::IsbtDeliveryFile(toAnsi(text), lookups()); }
    Reading fixed(const QString& text) { return delivery::FixedPositionDeliveryFile(toAnsi(text), lookups()); }
    static QStringList messages(const Reading& r)
    {
        QStringList out;
        for (const auto& m : r.messages) out << m.text;
        return out;
    }
    static QStringList rows(const Reading& r)
    {
        QStringList out;
        for (const auto& u : r.units)
            out << QStringList{QString::number(u.position), u.knr, u.bgr, u.abldat, u.prod2, u.lsnr, u.prod1, u.bart, u.bezeichnun, u.prod6}.join('|');
        return out;
    }
};

QString slash(const QStringList& fields) { return fields.join(QLatin1Char('/')) + CRLF; }
// A unit line of the slash-separated formats: number, product code, ABO/Rh code, expiry, ABO, formula, Kell.
QString unitLine(const QString& knr, const QString& code, const QString& f4, const QString& expiry, const QString& abo,
                 const QString& formula, const QString& kell)
{
    return slash({"KO", knr, code, f4, "x", expiry, "1", abo, formula, kell});
}

TEST_F(DeliveryReaders, NstobFileOfThreeUnitsWithItsEndLine)
{
    const std::vector<DeliveredUnit> units = {
        {"N700001", "E0001", "A1", "+", "CcDee", "-", QDate(2026, 5, 20), {}, {}, {}, {}},
        {"N700002", "E0001", "0", "-", "ccddee", "", QDate(2026, 5, 21), {}, {}, {}, {}},
        {"N700003", "42", "AB", "+", "CCDee", "+", QDate(2026, 5, 22), {}, {}, {}, {}},
    };
    const Reading r = delivery::NstobDeliveryFile(nstobDeliveryFile("123", units), lookups());
    EXPECT_EQ(messages(r), QStringList());
    EXPECT_EQ(rows(r), (QStringList{"1|N700001|A +CcD.ee-|20.05.2026|E0001|123|A1|EK|Erythrozyten|",
                                    "2|N700002|0 -ccddee|21.05.2026|E0001|123|0|EK|Erythrozyten|",
                                    "3|N700003|AB+CCD.ee+|22.05.2026|42|123|AB|EK|Erythrozyten|"}));
}

// A line names no donor: an autologous product in it would enter free stock for anyone.
TEST_F(DeliveryReaders, AnAutologousProductWithoutItsDonorIsRefusedByName)
{
    products.emplace(QStringLiteral("EB01"), delivery::Product{QStringLiteral("EIG"), QStringLiteral("Eigenblut")});
    const QString refused = QStringLiteral("\r\nDie Konserve wird nicht aufgenommen.");
    const std::vector<DeliveredUnit> units = {
        {"N700001", "E0001", "A", "+", "CcDee", "-", QDate(2026, 5, 20), {}, {}, {}, {}},
        {"N700002", "EB01", "0", "+", "CcDee", "", QDate(2026, 5, 21), {}, {}, {}, {}},
    };
    const Reading n = delivery::NstobDeliveryFile(nstobDeliveryFile("123", units), lookups());
    EXPECT_EQ(rows(n), QStringList{"1|N700001|A +CcD.ee-|20.05.2026|E0001|123|A|EK|Erythrozyten|"});
    EXPECT_EQ(messages(n), QStringList{"Bei dem Blutprodukt EIG Konserve Nr.: N700002 ist ein Eigenblutprodukt ohne Patient!" + refused});

    const QString file = slash({"LS", "IS4", "x", "x", "4"}) + unitLine("A999926000002", "E0001", "6200", "20260520", "A", "", "") +
                         unitLine("A999926000003", "EB01", "5100", "20260520", "0", "", "") + "ENDE IS4\r\n";
    const Reading i = isbt(file);
    EXPECT_EQ(rows(i), QStringList{"1|A999926000002|A +       |20.05.2026|E0001|IS4|A|EK|Name EK|"});
    EXPECT_EQ(messages(i), QStringList{"Bei dem Blutprodukt EIG Konserve Nr.: A999926000003 ist ein Eigenblutprodukt ohne Patient!" + refused});
}

TEST_F(DeliveryReaders, NstobLineCountAndEndLine)
{
    const QString units = unitLine("N1000001", "E0001", "", "20260520", "A", "CcDee", "") +
                          unitLine("N1000002", "E0001", "", "20260520", "A", "CcDee", "") +
                          unitLine("N1000003", "E0001", "", "20260520", "A", "CcDee", "");
    struct Case {
        const char* count;
        const char* tail;
        int units;
        QStringList messages;
    };
    const Case cases[] = {
        {"5", "ENDE 123\r\n", 3, {}},
        // A blank line after the end line is tested as one.
        {"5", "ENDE 123\r\n\r\n", 3, {"Probleme beim Abschluss! Letzte Zeile =  LsNr.: 123"}},
        // Too small a count takes unit lines for end lines.
        {"3", "ENDE 123\r\n", 1,
         {"Probleme beim Abschluss! Letzte Zeile = KO/N1000002/E0001//x/20260520/1/A/CcDee/ LsNr.: 123",
          "Probleme beim Abschluss! Letzte Zeile = KO/N1000003/E0001//x/20260520/1/A/CcDee/ LsNr.: 123"}},
        {"5", "ENDE 124\r\n", 3, {"Probleme beim Abschluss! Letzte Zeile = ENDE 124 LsNr.: 123"}},
        {"5.4abc", "ENDE 123", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        const Reading r = nstob(slash({"LS", "123", "x", "x", c.count}) + units + QString::fromLatin1(c.tail));
        EXPECT_EQ(r.units.size(), size_t(c.units));
        EXPECT_EQ(messages(r), c.messages);
    }
    EXPECT_THROW(nstob(slash({"LS", "123", "x", "x", "40000"})), HemoraError);
}

TEST_F(DeliveryReaders, NstobUnitFields)
{
    struct Case {
        QString line;
        QString row;  // "" when refused
        QStringList messages;
    };
    const Case cases[] = {
        {unitLine("N2000001", "E0001", "", "20201231", "A", "", ""), "1|N2000001|A +|31.12.2020|E0001|9|A|EK|Erythrozyten|", {}},
        {unitLine("N2000001", "E0001", "", "20201231", "A1B", "CcDee", "k"), "1|N2000001|AB+CcD.ee-|31.12.2020|E0001|9|A1B|EK|Erythrozyten|", {}},
        // A2 and A2B are A and AB for every group rule; the line's own text stays in prod1.
        {unitLine("N2000001", "E0001", "", "20201231", "A2B", "ccddee", "K+"), "1|N2000001|AB-ccddee+|31.12.2020|E0001|9|A2B|EK|Erythrozyten|", {}},
        {unitLine("N2000001", "E0001", "", "20201231", "A2", "CcDee", ""), "1|N2000001|A +CcD.ee|31.12.2020|E0001|9|A2|EK|Erythrozyten|", {}},
        {unitLine("N2000001", "E0001", "", "20201231", "B", "CcDee", "neg"), "1|N2000001|B +CcD.ee|31.12.2020|E0001|9|B|EK|Erythrozyten|", {}},
        {unitLine("N2000001", "E0001", "", "2020-12-31", "B", "CcDee", ""), "",
         {"Bei dem Blutprodukt EK Konserve Nr.: N2000001 ist kein Ablaufdatum vorhanden!"}},
        {unitLine("N2000001", "E0001", "", "", "B", "CcDee", ""), "",
         {"Bei dem Blutprodukt EK Konserve Nr.: N2000001 ist kein Ablaufdatum vorhanden!"}},
        // Impossible calendar dates are refused like a missing expiry.
        {unitLine("N2000001", "E0001", "", "20251331", "B", "CcDee", ""), "",
         {"Bei dem Blutprodukt EK Konserve Nr.: N2000001 ist kein Ablaufdatum vorhanden!"}},
        {unitLine("N2000001", "E0001", "", "20250231", "B", "CcDee", ""), "",
         {"Bei dem Blutprodukt EK Konserve Nr.: N2000001 ist kein Ablaufdatum vorhanden!"}},
        {unitLine("N2000001", "E0001", "", "20240229", "B", "CcDee", ""), "1|N2000001|B +CcD.ee|29.02.2024|E0001|9|B|EK|Erythrozyten|", {}},
        // Unknown product and no blood group: both messages in their order, no expiry message.
        {unitLine("N2000001", "X99", "", "2020", "", "CcDee", ""), "",
         {"Bei dem Blutprodukt  Konserve Nr.: N2000001 ist keine Blutgruppe vorhanden!",
          "Der Produktcode X99 wurde in der Tabelle BLUTART nicht gefunden!"}},
        // A short number warns and is still taken.
        {unitLine("N21", "E0001", "", "20201231", "0", "ccddee", ""), "1|N21|0 -ccddee|31.12.2020|E0001|9|0|EK|Erythrozyten|",
         {Module8::knrTooShortText()}},
        // Quoted items keep their commas; an unquoted comma starts a new line.
        {"\"KO/N2000001/E0001/x/x/20201231/1/A,/CcDee/\"\r\n", "1|N2000001|A,+CcD.ee|31.12.2020|E0001|9|A,|EK|Erythrozyten|", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        const Reading r = nstob(slash({"LS", "9", "x", "x", "3"}) + c.line + "ENDE 9\r\n");
        EXPECT_EQ(rows(r), c.row.isEmpty() ? QStringList() : QStringList{c.row});
        EXPECT_EQ(messages(r), c.messages);
    }
    // A comma inside a unit line: its second half counts as the next line.
    const Reading split = nstob(slash({"LS", "9", "x", "x", "4"}) + "KO/N2000001/E0001/x/x/20201231/1/A/CcDee/-,KO/N2000002/E0001/x/x/20201231/1/0/ccddee\r\nENDE 9\r\n");
    EXPECT_EQ(rows(split), (QStringList{"1|N2000001|A +CcD.ee-|31.12.2020|E0001|9|A|EK|Erythrozyten|",
                                        "2|N2000002|0 -ccddee|31.12.2020|E0001|9|0|EK|Erythrozyten|"}));
    EXPECT_EQ(messages(split), QStringList());
}

TEST_F(DeliveryReaders, HeaderValuesBelongToTheirOwnFile)
{
    const Reading first = nstob(slash({"LS", "77", "x", "x", "3"}) + unitLine("N3000001", "E0001", "", "20260520", "A", "", "") + "ENDE 77\r\n");
    ASSERT_EQ(first.units.size(), 1u);
    // A header without line count: no unit is read under an earlier delivery's number.
    const Reading second = nstob(slash({"LS", "78"}) + unitLine("N3000002", "E0001", "", "20260520", "A", "", "") + "ENDE 78\r\n");
    EXPECT_TRUE(second.units.empty());
    EXPECT_EQ(second.lsnr, "78");
    EXPECT_EQ(messages(second), QStringList{"Probleme beim Abschluss! Letzte Zeile = KO/N3000002/E0001//x/20260520/1/A// LsNr.: 78"});
    const Reading third = isbt(QStringLiteral("LS") + CRLF + unitLine("A999926000001", "E0001", "6200", "20260520", "A", "", ""));
    EXPECT_TRUE(third.units.empty());
    EXPECT_EQ(third.lsnr, "");
}

// A code whose published use is not the general stock: named with what it says.
QString notForStock(const char* code, const char* name)
{
    return QStringLiteral("Bei dem Blutprodukt EK Konserve Nr.: A999926000001 trägt den Blutgruppencode ") +
           QString::fromLatin1(code) + QStringLiteral(" (") + QString::fromUtf8(name) +
           QStringLiteral(")! Die Konserve wird nicht aufgenommen.");
}

QString conflict(const char* group, const char* code)
{
    return QStringLiteral("Bei dem Blutprodukt EK Konserve Nr.: A999926000001 widersprechen sich die Blutgruppe ") +
           QString::fromLatin1(group) + QStringLiteral(" und der Blutgruppencode ") + QString::fromLatin1(code) +
           QStringLiteral("! Die Konserve wird nicht aufgenommen.");
}

QString unread(const char* formula)
{
    return QStringLiteral("Bei dem Blutprodukt EK Konserve Nr.: A999926000001 ist die Rh-Formel ") + QString::fromLatin1(formula) +
           QStringLiteral(" nicht lesbar! Die Konserve wird ohne Rh-Formel aufgenommen.");
}

TEST_F(DeliveryReaders, IsbtBloodGroupFromFormulaAndCode)
{
    struct Case {
        const char *abo, *formula, *code;
        QString bgr;  // "" when refused
        QStringList messages;
    };
    const QString seven(7, QLatin1Char(' '));
    const Case cases[] = {
        {"0", "", "5100", "0 +" + seven, {}},
        {"0", "", "9500", "0 -" + seven, {}},
        {"A", "", "0600", "A -" + seven, {}},
        {"B", "", "1700", "B -" + seven, {}},
        {"AB", "", "2800", "AB-" + seven, {}},
        {"0", "ccddee", "9500", "0 -ccddee", {}},
        // The formula and the code disagree on Rh D, or the code names another ABO group: the
        // unit's group is not confirmed and it is not taken.
        {"A", "ccddee", "6200", "", {conflict("A -", "6200")}},
        {"B", "CcDDee", "1700", "", {conflict("B +", "1700")}},
        {"A", "", "7300", "", {conflict("A", "7300")}},
        // Every code is read by the published table, not only the twelve of the general stock: a
        // code saying O is O, whatever its third character or use.
        {"A", "CcDee", "5130", "", {conflict("A +", "5130")}},
        {"B", "ccddee", "0610", "", {conflict("B -", "0610")}},
        {"0", "", "5130", "0 +" + seven, {}},
        // A unit for one recipient, for emergencies, for its donor alone, or one to discard or keep
        // in quarantine never enters free stock; nor does a code the table does not know.
        {"A", "CcDee", "4800", "", {notForStock("4800", "0 Rh D positiv, nur für den Notfall")}},
        {"0", "CcDee", "Md00", "", {notForStock("Md00", "verwerfen (zu vernichten)")}},
        {"0", "CcDee", "Mq00", "", {notForStock("Mq00", "Quarantäne, weitere Prüfung oder Verarbeitung")}},
        {"0", "CcDee", "Mx00", "", {notForStock("Mx00", "nach Testergebnis nicht zur Transfusion")}},
        {"0", "ccddee", "9700", "", {notForStock("9700", "0 Rh D negativ, nur zur Eigenblutverwendung")}},
        {"0", "ccddee", "9100", "", {notForStock("9100", "0 Rh D negativ, nur für gerichtete Spende")}},
        {"0", "", "9900", "", {notForStock("9900", "unbekannter Code")}},
        // A subgroup is its group.
        {"A2", "", "6200", "A +" + seven, {}},
        {"A2", "CcDee", "6200", "A +CcD.ee", {}},
        {"A2B", "ccddee", "2800", "AB-ccddee", {}},
        {"A2B", "", "6200", "", {conflict("AB", "6200")}},
        {"AB", "", "8800", "AB" + seven, {}},
        {"0", "", "5500", "0 " + seven, {}},
        {"A1", "", "6600", "A " + seven, {}},
        // A group-only code names the ABO group too: another one refuses the unit.
        {"A", "", "5500", "", {conflict("A", "5500")}},
        {"0", "", "6600", "", {conflict("0", "6600")}},
        {"AB", "", "7700", "", {conflict("AB", "7700")}},
        {"B", "CcDee", "8800", "", {conflict("B +", "8800")}},
        {"B", "", "", "B " + seven, {"Bei dem Blutprodukt EK ist keine Blutgruppecode vorhanden!"}},
        // Five letters with one D are the stock's pairs; a formula of neither form is said and not taken.
        {"A", "Cc D ee", "", "A +CcD.ee", {}},
        {"0", "CCDee", "5100", "0 +CCD.ee", {}},
        {"0", "CcDeE", "5100", "0 +" + seven, {unread("CcDeE")}},
        {"0", "CcD ee x", "5100", "0 +" + seven, {unread("CcD ee x")}},
        {"0", "dd", "", "0 -" + seven, {}},
        {"A1", "ccD.ee", "6200", "A +ccD.ee", {}},
        {"", "CcDee", "6200", "", {"Bei dem Blutprodukt EK Konserve Nr.: A999926000001 ist keine Blutgruppe vorhanden!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.abo << "/" << c.formula << "/" << c.code);
        const Reading r = isbt(slash({"LS", "IS1", "x", "x", "3"}) + unitLine("A999926000001", "E0001", c.code, "20260520", c.abo, c.formula, "") +
                               "ENDE IS1\r\n");
        if (c.bgr.isEmpty()) EXPECT_TRUE(r.units.empty());
        else if (r.units.size() == 1) EXPECT_EQ(r.units.at(0).bgr, c.bgr);
        else ADD_FAILURE() << "units: " << r.units.size();
        EXPECT_EQ(messages(r), c.messages);
    }
}

// The Kell sign is read with its K: a supplier's "K-" is Kell negative, "k+K+" positive.
TEST_F(DeliveryReaders, KellSignReadWithItsK)
{
    const std::pair<const char*, const char*> cases[] = {
        {"K-", "-"}, {"K+", "+"}, {"k+K+", "+"}, {"k-K-", "-"}, {"K+k-", "+"}, {"K", "+"}, {"k", "-"},
        {"+", "+"},  {"-", "-"},  {"K+K-", ""},  {"Kell neg", ""}, {"kpos", ""}, {"", ""},
    };
    for (const auto& [kell, sign] : cases) {
        SCOPED_TRACE(kell);
        const Reading r = isbt(slash({"LS", "IS1", "x", "x", "3"}) +
                               unitLine("A999926000001", "E0001", "5100", "20260520", "0", "", kell) + "ENDE IS1\r\n");
        ASSERT_EQ(r.units.size(), 1u);
        EXPECT_EQ(r.units.at(0).bgr, "0 +" + QString(7, QLatin1Char(' ')) + QString::fromLatin1(sign));
    }
}

// Whatever the file, a donation number is read as the bag carries it, and one its check character
// refuses is the line's refusal.
TEST_F(DeliveryReaders, ANstobLinesDonationNumberIsReadByTheOneReader)
{
    const Reading r = nstob(slash({"LS", "9", "x", "x", "5"}) + "KO/g123498654321h/E0001/x/x/20261231/1/A/CcDee/-\r\n" +
                            "KO/G12349865432200/42/x/x/20261231/1/A/CcDee/-\r\n" +
                            "KO/G123498654312H/5/x/x/20261231/1/A/CcDee/-\r\nENDE 9\r\n");
    QStringList numbers;
    for (const auto& u : r.units) numbers << u.knr;
    EXPECT_EQ(numbers, (QStringList{"G123498654321", "G123498654322"}));
    EXPECT_EQ(messages(r), QStringList{"Bei dem Blutprodukt TK: Die Spendennummer G123498654312H passt nicht zu ihrem "
                                       "Prüfzeichen!\r\nDie Konserve wird nicht aufgenommen."});
}

TEST_F(DeliveryReaders, IsbtProductCodesUnitNumbersAndTheEnd)
{
    const QString file = slash({"LS", "IS2", "x", "x", "7"}) +
                         unitLine("=A99992600001200", "DOCTAK", "", "20260520", "A", "", "-") +
                         unitLine("A999926000002", "ABCDEFGHIJKL", "6200", "20260521", "A", "", "+") +
                         unitLine("A999926000003", "UNBEKANNT", "6200", "20260521", "A", "", "") +
                         unitLine("A999926000004", "E0001", "6200", "20261231x", "A", "", "") +
                         unitLine("A999926000005", "E0001", "6200", "20260230", "A", "", "") +
                         "ENDE IS2\r\n" + unitLine("A999926000006", "E0001", "6200", "20260521", "A", "", "");
    const Reading r = isbt(file);
    EXPECT_EQ(rows(r), (QStringList{"1|A999926000012|A        -|20.05.2026|DOCTA|IS2|A|DOC|Name DOC|",
                                    "2|A999926000002|A +       +|21.05.2026|ABCDEFGHIJ|IS2|A|LANG|Name LANG|",
                                    "4|A999926000004|A +       |31.12.2026|E0001|IS2|A|EK|Name EK|"}));
    EXPECT_EQ(messages(r), (QStringList{"Der Produktcode UNBEKANNT wurde in der Tabelle BLUTART nicht gefunden!",
                                        "Bei dem Blutprodukt EK Konserve Nr.: A999926000005 ist kein Ablaufdatum vorhanden!"}));
    // The DOCTA unit keeps its blood group without Rh D: no code is consulted and no message shown.
    EXPECT_EQ(r.units.at(0).bgr, "A " + QString(7, QLatin1Char(' ')) + "-");
}

// A DOCTA line goes without Rh D but never without its ABO: O plasma carries anti-A and anti-B.
TEST_F(DeliveryReaders, ADoctaLineIsHeldToItsAboCode)
{
    struct Case {
        const char *product, *abo, *formula, *code;
        QString bgr;  // "" when refused
        QStringList messages;
    };
    const QString seven(7, QLatin1Char(' '));
    const QString refusal = QStringLiteral("Bei dem Blutprodukt DOC Konserve Nr.: A999926000001 widersprechen sich die Blutgruppe %1 und der "
                                           "Blutgruppencode %2! Die Konserve wird nicht aufgenommen.");
    const Case cases[] = {
        {"DOCTAK", "AB", "", "5100", "", {refusal.arg("AB", "5100")}},
        {"DOCTA", "A", "", "9500", "", {refusal.arg("A", "9500")}},
        {"DOCTAK", "0", "", "6200", "", {refusal.arg("0", "6200")}},
        {"DOCTA", "A1B", "CcDee", "5100", "", {refusal.arg("AB", "5100")}},
        // Agreeing ABO: taken whatever the code's or the formula's Rh D, with no Rh D completed.
        {"DOCTAK", "AB", "", "8400", "AB" + seven, {}},
        {"DOCTA", "A", "", "0600", "A " + seven, {}},
        {"DOCTA", "0", "", "5500", "0 " + seven, {}},
        {"DOCTA", "B", "ccddee", "7300", "B -ccddee", {}},
        {"DOCTA", "A", "", "", "A " + seven, {}},
        // Its code is still read for its use.
        {"DOCTA", "0", "", "9700", "", {QStringLiteral("Bei dem Blutprodukt DOC Konserve Nr.: A999926000001 trägt den Blutgruppencode 9700 "
                                                       "(0 Rh D negativ, nur zur Eigenblutverwendung)! Die Konserve wird nicht aufgenommen.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.product << "/" << c.abo << "/" << c.formula << "/" << c.code);
        const Reading r = isbt(slash({"LS", "IS1", "x", "x", "3"}) +
                               unitLine("A999926000001", c.product, c.code, "20260520", c.abo, c.formula, "") + "ENDE IS1\r\n");
        if (c.bgr.isEmpty()) EXPECT_TRUE(r.units.empty());
        else if (r.units.size() == 1) EXPECT_EQ(r.units.at(0).bgr, c.bgr);
        else ADD_FAILURE() << "units: " << r.units.size();
        EXPECT_EQ(messages(r), c.messages);
    }
}

TEST_F(DeliveryReaders, IsbtUnitsTakenUnderTheirOwnDonationNumber)
{
    products.emplace(QStringLiteral("P0001"), delivery::Product{QStringLiteral("FFP"), QStringLiteral("Plasma")});
    const QString file = slash({"LS", "IS3", "x", "x", "10"}) +
                         // A fourteenth character other than its check character: the number
                         // the label carries is another, never cut into it.
                         unitLine("A9999260000001", "E0001", "6200", "20260520", "A", "", "") +
                         unitLine("A99992600000200", "E0001", "9500", "20260520", "0", "", "") +
                         unitLine("=A999926000003", "E0001", "7300", "20260520", "B", "", "") +
                         // Two lines of one number and product: neither group is taken as the unit's.
                         unitLine("A999926000004", "E0001", "8400", "20260520", "AB", "", "") +
                         unitLine("A99992600000400", "E0001", "5100", "20260520", "0", "", "") +
                         // Red cells and plasma of one donation share its number.
                         unitLine("A999926000005", "E0001", "6200", "20260520", "A", "", "") +
                         unitLine("A999926000005", "P0001", "6200", "20260520", "A", "", "") +
                         unitLine("a99992600000X", "E0001", "6200", "20260520", "A", "", "") + "ENDE IS3\r\n";
    const Reading r = isbt(file);
    EXPECT_EQ(rows(r), (QStringList{"2|A999926000002|0 -       |20.05.2026|E0001|IS3|0|EK|Name EK|",
                                    "3|A999926000003|B +       |20.05.2026|E0001|IS3|B|EK|Name EK|",
                                    "6|A999926000005|A +       |20.05.2026|E0001|IS3|A|EK|Name EK|",
                                    "7|A999926000005|A +       |20.05.2026|P0001|IS3|A|FFP|Name FFP|"}));
    const QString refused = QStringLiteral("\r\nDie Konserve wird nicht aufgenommen.");
    EXPECT_EQ(messages(r), (QStringList{"Bei dem Blutprodukt EK: Die Spendennummer A9999260000001 passt nicht zu ihrem Prüfzeichen!" + refused,
                                        "Bei dem Blutprodukt EK Konserve Nr.: a99992600000X ist keine ISBT 128 Spendennummer!" + refused,
                                        "Bei dem Blutprodukt EK Konserve Nr.: A999926000004 steht mehrfach in der Lieferdatei! Die "
                                        "Konserve wird nicht aufgenommen.",
                                        "Bei dem Blutprodukt EK Konserve Nr.: A999926000004 steht mehrfach in der Lieferdatei! Die "
                                        "Konserve wird nicht aufgenommen."}));
}

TEST(IsbtDonationNumber, OnlyTheDataIdentifierAndTheFlagsGo)
{
    using R = Module8::DinReading;
    const struct {
        const char* text;
        R::Kind kind;
        const char* din;
    } cases[] = {
        {"A999926000001", R::Din, "A999926000001"},
        {"=A999926000001", R::Din, "A999926000001"},
        {"=A99992600000100", R::Din, "A999926000001"},
        {" A99992600000100 ", R::Din, "A999926000001"},
        {"=A99992600000159", R::Din, "A999926000001"},  // flags below 60 carry no check
        {"=A99992600000168", R::Din, "A999926000001"},  // 60 + its check value 8
        {"1234567890123", R::Din, "1234567890123"},
        {"=G12349865432177", R::Din, "G123498654321"},
        {"G123498654321H", R::Din, "G123498654321"},  // typed with its check character
        {"A9999260000018", R::Din, "A999926000001"},
        // Typed as the label prints it: lower case, with its blanks.
        {"g123498654321h", R::Din, "G123498654321"},
        {"G1234 98 654321 H", R::Din, "G123498654321"},
        {"=g1234 98 654321 00", R::Din, "G123498654321"},
        {"a999926000001", R::Din, "A999926000001"},
        // Flags or a check character the number contradicts: a number the label does not carry.
        {"=G12349865432161", R::Refused, nullptr},
        {"=G12349865432196", R::Refused, nullptr},
        {"=G12349865423177", R::Refused, nullptr},  // two digits transposed
        {"G123498654312H", R::Refused, nullptr},    // its own character would be "J"
        {"A9999260000001", R::Refused, nullptr},
        {"=A99992600000197", R::Refused, nullptr},
        {"A999926000001AB", R::Refused, nullptr},
        {"g123498654312h", R::Refused, nullptr},
        {"G1234 98 654312 H", R::Refused, nullptr},
        // No donation number at all.
        {"A99992600000", R::NoDin, nullptr},
        {"A99992600000X", R::NoDin, nullptr},
        {"A999926000001001", R::NoDin, nullptr},
        {"O123498654321", R::NoDin, nullptr},  // O and 0 are no facility character
        {"0123498654321", R::NoDin, nullptr},
        {"", R::NoDin, nullptr},
        {"==A999926000001", R::NoDin, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const R got = Module8::isbtDin(QString::fromLatin1(c.text));
        EXPECT_EQ(got.kind, c.kind);
        if (c.din) {
            EXPECT_EQ(got.din, QString::fromLatin1(c.din));
        }
        if (c.kind == R::Refused) {
            EXPECT_TRUE(got.refusal.contains(QString::fromLatin1(c.text).trimmed())) << got.refusal.toStdString();
        }
    }
}

TEST(IsbtDonationNumber, CheckCharacterIsMod37Of2)
{
    const struct {
        const char* din;
        int value;
        char shown;
    } cases[] = {{"G123498654321", 17, 'H'}, {"G123498654312", 19, 'J'}, {"G123498654231", 21, 'L'},
                 {"A999926000001", 8, '8'}};
    for (const auto& c : cases) {
        EXPECT_EQ(isbt::checkValue(QString::fromLatin1(c.din)), c.value) << c.din;
        EXPECT_EQ(isbt::checkCharacter(c.value), QLatin1Char(c.shown)) << c.din;
    }
    EXPECT_EQ(isbt::checkValue(QStringLiteral("G12349865432")), -1);
    EXPECT_EQ(isbt::checkValue(QStringLiteral("G12349865432a")), -1);
    EXPECT_EQ(isbt::checkCharacter(36), QLatin1Char('*'));
    EXPECT_TRUE(isbt::checkCharacter(37).isNull());
}

TEST(IsbtAboRhCode, EachCodeWithItsPublishedUse)
{
    using U = isbt::Use;
    const struct {
        const char* code;
        U use;
        const char* abo;
        const char* rh;
    } cases[] = {
        {"5100", U::General, "0", "+"},  {"9500", U::General, "0", "-"},   {"6200", U::General, "A", "+"},
        {"0600", U::General, "A", "-"},  {"7300", U::General, "B", "+"},   {"1700", U::General, "B", "-"},
        {"8400", U::General, "AB", "+"}, {"2800", U::General, "AB", "-"},  {"5130", U::General, "0", "+"},
        {"5500", U::GroupOnly, "0", ""}, {"8800", U::GroupOnly, "AB", ""}, {"4800", U::Emergency, "0", "+"},
        {"9100", U::Directed, "0", "-"}, {"9700", U::Autologous, "0", "-"}, {"5400", U::AutologousBiohazard, "0", "+"},
        {"8700", U::AutologousBiohazard, "AB", "+"}, {"2400", U::Directed, "AB", "-"}, {"0200", U::Directed, "A", "-"},
        {"Md00", U::Special, "", ""},    {"Mq00", U::Special, "", ""},     {"Mx00", U::Special, "", ""},
        {"5101", U::Unknown, "", ""},    {"99 0", U::Unknown, "", ""},     {"51a0", U::Unknown, "", ""},
        {"9900", U::Unknown, "", ""},    {"510", U::Unknown, "", ""},      {"", U::Unknown, "", ""},
        {"P600", U::Unknown, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const isbt::AboRh a = isbt::aboRh(QString::fromLatin1(c.code));
        EXPECT_EQ(a.use, c.use);
        EXPECT_EQ(a.abo, QString::fromLatin1(c.abo));
        EXPECT_EQ(a.rhD, QString::fromLatin1(c.rh));
        EXPECT_FALSE(a.name.isEmpty());
        EXPECT_EQ(isbt::freeStock(a), c.use == U::General || c.use == U::GroupOnly);
    }
    EXPECT_EQ(isbt::aboRh(QStringLiteral("51K0")).kell, "+");
    EXPECT_EQ(isbt::aboRh(QStringLiteral("51A0")).kell, "-");
    EXPECT_EQ(isbt::aboRh(QStringLiteral("5130")).kell, "");
    // The published Rh/Kell phenotypes of the third character: C, c, E, e for 1-9, the same with K
    // negative for A-I and K positive for J-R; 0, S, T none; X-Z only C and E negative.
    const struct {
        char first;
        const char* c, *smallC, *e, *smallE;
    } phenotypes[] = {{'1', "-", "+", "-", "+"}, {'2', "+", "+", "-", "+"}, {'3', "+", "+", "+", "+"},
                      {'4', "+", "+", "+", "-"}, {'5', "-", "+", "+", "+"}, {'6', "-", "+", "+", "-"},
                      {'7', "+", "-", "-", "+"}, {'8', "+", "-", "+", "+"}, {'9', "+", "-", "+", "-"}};
    const auto pair = [](const char* big, const char* small, QChar letter) {
        return QString(*big == '+' ? letter : letter.toLower()) + QString(*small == '+' ? letter.toLower() : letter);
    };
    for (int i = 0; i < 9; ++i) {
        const auto& p = phenotypes[i];
        const QString ce = pair(p.c, p.smallC, QLatin1Char('C')) + pair(p.e, p.smallE, QLatin1Char('E'));
        for (const char third : {p.first, char('A' + i), char('J' + i)}) {
            SCOPED_TRACE(third);
            const isbt::AboRh pos = isbt::aboRh(QStringLiteral("51") + QLatin1Char(third) + QLatin1Char('0'));
            EXPECT_EQ(pos.ce, ce);
            EXPECT_EQ(pos.formula(), ce.left(2) + QStringLiteral("D.") + ce.mid(2));
            EXPECT_EQ(isbt::aboRh(QStringLiteral("06") + QLatin1Char(third) + QLatin1Char('0')).formula(), ce.left(2) + QStringLiteral("dd") + ce.mid(2));
            // A group without its D sign gives no formula.
            EXPECT_EQ(isbt::aboRh(QStringLiteral("55") + QLatin1Char(third) + QLatin1Char('0')).formula(), QString());
        }
    }
    for (const char* none : {"5100", "51S0", "51T0", "51X0", "51Y0", "51Z0", "51U0", "51W0"}) {
        SCOPED_TRACE(none);
        EXPECT_EQ(isbt::aboRh(QString::fromLatin1(none)).formula(), QString());
    }
}

TEST_F(DeliveryReaders, FixedPositionUnits)
{
    DeliveredUnit a{"F000001", "0042", "A", "+", "CcDDee", "-", QDate(2026, 3, 15), {}, {}, {}, {}};
    DeliveredUnit unknown{"F000002", "0777", "A", "+", "CcDDee", "-", QDate(2026, 3, 15), {}, {}, {}, {}};
    DeliveredUnit du{"F000003", "5", "B", "Du.", "ccDu.ee", "-", QDate(2026, 4, 1), {}, {}, {}, {}};
    DeliveredUnit five{"F000004", "42", "A", "+", "CcDee", "+", QDate(2026, 4, 2), {}, {}, {}, {}};
    DeliveredUnit zero{"F000005", "42", "0", "-", "ccddee", "", QDate(2026, 4, 3), {}, {}, {}, {}};
    // A sign its own formula contradicts: refused, its position taken.
    DeliveredUnit negD{"F000006", "42", "0", "-", "CcDee", "", QDate(2026, 4, 3), {}, {}, {}, {}};
    DeliveredUnit posDd{"F000007", "42", "A", "+", "ccddee", "", QDate(2026, 4, 3), {}, {}, {}, {}};
    DeliveredUnit last{"F000008", "42", "A", "+", "CcDdee", "", QDate(2026, 4, 3), {}, {}, {}, {}};
    // Group positions blank: refused and named, never passed over by the save.
    DeliveredUnit blank{"F000009", "42", "", "", "", "", QDate(2026, 4, 3), {}, {}, {}, {}};
    const Reading r = delivery::FixedPositionDeliveryFile(
        fixedPositionDeliveryFile("LS00001", {a, unknown, unknown, du, five, zero, negD, posDd, last, blank}), lookups());
    EXPECT_EQ(rows(r), (QStringList{"1|F000001|A +CcD.ee-|15.03.2026|42|LS00001|EK|EK|Erythrozyten |",
                                    "2|F000003|B +ccDuee-|01.04.2026|5|LS00001|TK|TK|Thrombozyten|",
                                    "3|F000004|A +      +|02.04.2026|42|LS00001|EK|EK|Erythrozyten |",
                                    "4|F000005|0 -ccddee|03.04.2026|42|LS00001|EK|EK|Erythrozyten |",
                                    "7|F000008|A +CcDdee|03.04.2026|42|LS00001|EK|EK|Erythrozyten |"}));
    EXPECT_EQ(messages(r),
              (QStringList{"Bei dem Blutprodukt EK Konserve Nr.: F000006 widersprechen sich Rh D - und die Rh-Formel CcDee! Die Konserve wird nicht aufgenommen.",
                           "Bei dem Blutprodukt EK Konserve Nr.: F000007 widersprechen sich Rh D + und die Rh-Formel ccddee! Die Konserve wird nicht aufgenommen.",
                           "Bei dem Blutprodukt EK Konserve Nr.: F000009 ist keine Blutgruppe vorhanden!"}));
}

TEST_F(DeliveryReaders, FixedPositionAutologousUnitsAndExpiry)
{
    DeliveredUnit eb{"F000010", "42", "0", "+", "CcDDee", "-", QDate(2026, 4, 2), {}, "Eigen", "Erna", "01.02.1960"};
    DeliveredUnit plain{"F000011", "42", "A", "+", "CcDDee", "-", QDate(2026, 4, 2), {}, {}, {}, {}};
    DeliveredUnit stranger{"F000012", "42", "0", "+", "CcDee", "-", QDate(2026, 4, 2), {}, "Fremd", "Fritz", "01.02.1960"};
    // Two namesakes of one birth date: the unit is bound to neither.
    DeliveredUnit twin{"F000015", "42", "0", "+", "CcDDee", "-", QDate(2026, 4, 2), {}, "Zwilling", "Zita", "01.02.1960"};
    // A birth-date line of nine characters gives an empty birth date.
    QString text = fromAnsi(fixedPositionDeliveryFile("LS00002", {eb, plain, twin})) + fixedPositionLine("LS00002", stranger) +
                   "\r\n1.2.1960*\r\n";
    // An impossible expiry, and an autologous line without a blank before the first name as the last line.
    DeliveredUnit bad{"F000013", "42", "A", "+", "CcDDee", "", QDate(2026, 4, 2), {}, {}, {}, {}};
    QString badLine = fixedPositionLine("LS00002", bad);
    badLine.replace(67, 8, "20261332");
    DeliveredUnit single{"F000014", "42", "B", "+", "CcDDee", "", QDate(2026, 4, 2), {}, "Einzel", "", ""};
    QString singleLine = fixedPositionLine("LS00002", single);
    singleLine.chop(1);  // no blank after the surname
    text += badLine + "\r\n" + singleLine + "\r\n";
    const Reading r = fixed(text);
    EXPECT_EQ(rows(r), (QStringList{"1|F000010|0 +CcD.ee-|02.04.2026|42|LS00002|EK|EK|Erythrozyten |22222222",
                                    "2|F000011|A +CcD.ee-|02.04.2026|42|LS00002|EK|EK|Erythrozyten |"}));
    EXPECT_EQ(messages(r),
              (QStringList{"Betrifft Konserve Nr.: F000015 Blutart: EK Blutgruppe: 0 +CcD.ee-.\r\nDer/Die Patient(in) Zwilling Zita mit dem "
                           "Geburtsdatum 01.02.1960 ist im Hemora Patientenstamm mehrfach vorhanden (Patientennummern 44444444, "
                           "55555555). Die Autologe Konserve kann aus diesem Grund nicht aufgenommen werden.",
                           "Betrifft Konserve Nr.: F000012 Blutart: EK Blutgruppe: 0 +      -.\r\nDer/Die Patient(in) Fremd Fritz mit dem "
                           "Geburtsdatum  wurde im Hemora Patientenstamm nicht gefunden. Die Autologe Konserve kann aus diesem Grund "
                           "nicht aufgenommen werden.",
                           "Bei dem Blutprodukt EK Konserve Nr.: F000013 ist kein Ablaufdatum vorhanden!",
                           "Betrifft Konserve Nr.: F000014 Blutart: EK Blutgruppe: B +CcD.ee.\r\nDer/Die Patient(in) Einzel  mit dem "
                           "Geburtsdatum  wurde im Hemora Patientenstamm nicht gefunden. Die Autologe Konserve kann aus diesem Grund "
                           "nicht aufgenommen werden."}));
    // Refused units keep their positions.
    ASSERT_EQ(r.units.size(), 2u);
    EXPECT_EQ(r.units.at(1).position, 2);
}

TEST_F(DeliveryReaders, CommaDelimitedItemsAndWholeLines)
{
    EXPECT_EQ(delivery::commaItems("a,b\r\n\r\n  c ,\"d,e\" x,f\r\n\"g\r\nh\"\r\nlast,"),
              (QStringList{"a", "b", "", "c ", "d,e", "f", "g\r\nh", "last", ""}));
    EXPECT_EQ(delivery::commaItems(""), QStringList());
    EXPECT_EQ(delivery::wholeLines("a,b\r\n\r\nc\rd\ne\r\n"), (QStringList{"a,b", "", "c", "d\ne"}));
    EXPECT_EQ(delivery::slashFields(" a / /c/ "), (QStringList{"a", "", "c"}));
    EXPECT_EQ(delivery::expiryFromDigits("020201231"), "31.12.2020");
    EXPECT_EQ(delivery::expiryFromDigits("2020123"), "");
}

}  // namespace
}  // namespace hemora::test
