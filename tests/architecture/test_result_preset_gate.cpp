// A result control's value is only what a person chose or a delivered reading said: the site's
// presets are read by resultPreset::hint alone and shown as hints, and no code sets a reading it
// did not receive.
#include "CallLiterals.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

using namespace srcscan;

namespace {

const std::vector<Allowed> kGate = {
    {QStringLiteral("src/controls/ResultPreset.cpp"), QStringLiteral("the gate: reads the preset settings")},
    {QStringLiteral("src/core/SettingsCatalog.cpp"), QStringLiteral("declares the keys and their defaults")},
    {QStringLiteral("src/serology/frmBgranalyse_instruments.cpp"), QStringLiteral("an analyser's Kell, a delivered reading")},
    {QStringLiteral("src/serology/diamed/frmDiaData.cpp"), QStringLiteral("shows the gel card's antibody reading as delivered")},
};

// Names that hold a result derived from what a person read, shown as such.
struct DerivedName {
    QString path, name, reason;
};
const std::vector<DerivedName> kDerived = {
    {QStringLiteral("src/serology/FrmBgrDetail.cpp"), QStringLiteral("k"), QStringLiteral("the Kell sign of the group text read, in words")},
    {QStringLiteral("src/serology/frmAkScree.cpp"), QStringLiteral("sAKSErgebnis"),
     QStringLiteral("the screening result the read cells give, or empty")},
};

bool derived(const QString& path, const QString& name)
{
    return std::any_of(kDerived.begin(), kDerived.end(), [&](const DerivedName& d) { return d.path == path && d.name == name; });
}

const QRegularExpression kPresetKey(
    QStringLiteral("^(KELL_BEI_\\w*|AK_SCR_BEI_\\w*|AK_SCREE_ERGEBNIS|FILL_DCOOMBS_DEFAULT\\w*|ASTM_AKSERGDEFAULT|DEFAULT_CTRL)$"),
    QRegularExpression::CaseInsensitiveOption);

bool is(const Token& t, const char* p) { return isPunct(t, p); }

// The callee of the call whose argument list the literal at `i` opens (skipping a QStringLiteral wrapper).
QString calleeOf(const SourceFile& f, size_t i)
{
    size_t k = i;
    if (k >= 2 && is(f.tokens[k - 1], "(") && f.tokens[k - 2].text.startsWith(QLatin1String("QString"))) k -= 2;
    if (k >= 2 && is(f.tokens[k - 1], "(") && f.tokens[k - 2].kind == Token::Identifier) return f.tokens[k - 2].text;
    return {};
}

// The literals that are direct arguments of the call whose name is token `nameToken`; one compared
// with (QLatin1String) is no value set.
QStringList argumentLiterals(const SourceFile& f, size_t nameToken)
{
    return callLiterals(f, nameToken, 2, [&](size_t i) { return !(i >= 2 && f.tokens[i - 2].text == QLatin1String("QLatin1String")); });
}

const QStringList& readingTexts()
{
    static const QStringList readings{QStringLiteral("-"), QStringLiteral("+"), QStringLiteral("++"), QStringLiteral("+++"),
                                      QStringLiteral("++++"), QStringLiteral("(+)")};
    return readings;
}
const QStringList& resultTexts()
{
    static const QStringList results{QStringLiteral("positiv"), QStringLiteral("negativ")};
    return results;
}
// A blood group as a reading writes it ("A +", "0 -", "AB+", "B N"), the lone signs aside.
bool groupText(const QString& text)
{
    static const QRegularExpression group(QStringLiteral("^(A|B|AB|0|O)\\s*[+\\-N]$"));
    return group.match(text.trimmed()).hasMatch();
}

// The names a file gives a reading, a result or a group text: `x = "++++"`, a constant so
// initialised, a choice between such texts. A setter handed one sets that reading from code.
QSet<QString> namesOfReadings(const SourceFile& f)
{
    QSet<QString> names;
    for (size_t i = 0; i + 2 < f.tokens.size(); ++i) {
        if (f.tokens[i].kind != Token::Identifier || !is(f.tokens[i + 1], "=")) continue;
        for (size_t k = i + 2; k < f.tokens.size() && !is(f.tokens[k], ";") && !is(f.tokens[k], "{"); ++k) {
            const Token& t = f.tokens[k];
            const bool compared = k >= 2 && (f.tokens[k - 2].text == QLatin1String("QLatin1String") || is(f.tokens[k - 1], "=="));
            if (t.kind == Token::Literal && !compared &&
                (readingTexts().contains(t.text.trimmed()) || resultTexts().contains(t.text.trimmed()) || groupText(t.text))) {
                names.insert(f.tokens[i].text);
                break;
            }
        }
    }
    return names;
}

// The identifiers among the direct arguments of the call whose name is token `nameToken`.
QStringList argumentNames(const SourceFile& f, size_t nameToken)
{
    QStringList out;
    int depth = 0;
    for (size_t i = nameToken + 1; i < f.tokens.size(); ++i) {
        const Token& t = f.tokens[i];
        if (is(t, "(")) ++depth;
        else if (is(t, ")") && --depth == 0) break;
        else if (t.kind == Token::Identifier && depth == 1 && !(i + 1 < f.tokens.size() && (is(f.tokens[i + 1], "(") || is(f.tokens[i + 1], "->") || is(f.tokens[i + 1], "."))))
            out << t.text;
    }
    return out;
}

std::vector<Finding> findings(const std::vector<SourceFile>& files, const std::vector<Allowed>& allow)
{
    const QStringList& readings = readingTexts();
    const QStringList& results = resultTexts();
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (allowed(f.path, allow)) continue;
        const QSet<QString> held = namesOfReadings(f);
        for (size_t i = 0; i < f.tokens.size(); ++i) {
            const Token& t = f.tokens[i];
            if (t.kind == Token::Literal && kPresetKey.match(t.text.trimmed()).hasMatch() && calleeOf(f, i) != QLatin1String("hint"))
                out.push_back({f.path, t.line, QStringLiteral("preset read outside resultPreset::hint: ") + t.text});
            if (t.kind != Token::Identifier || i + 1 >= f.tokens.size() || !is(f.tokens[i + 1], "(")) continue;
            const bool cell = t.text == QLatin1String("setCellValue") || t.text == QLatin1String("setCellText") ||
                              t.text == QLatin1String("setReading");
            const bool result = t.text == QLatin1String("setText") || t.text == QLatin1String("setEmergencyValue") ||
                                t.text == QLatin1String("setResult");
            if (!cell && !result) continue;
            for (const QString& lit : argumentLiterals(f, i))
                if ((cell && readings.contains(lit)) || (result && (results.contains(lit) || groupText(lit))))
                    out.push_back({f.path, t.line, QStringLiteral("reading set from code: ") + t.text + QStringLiteral("(\"") + lit +
                                                       QStringLiteral("\")")});
            for (const QString& name : argumentNames(f, i))
                if (held.contains(name) && !derived(f.path, name))
                    out.push_back({f.path, t.line, QStringLiteral("reading set from code: ") + t.text + QLatin1Char('(') + name +
                                                       QStringLiteral("), a name given a reading")});
        }
    }
    return out;
}

}  // namespace

TEST(ResultPresetGate, NoPresetIsReadAndNoReadingSetOutsideTheGate)
{
    const std::vector<Finding> found = findings(loadAll(QStringLiteral("src")), kGate);
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}

TEST(ResultPresetGate, TheRulesCatchEveryShapeOfAPresetOrAMadeReading)
{
    struct Case {
        const char* code;
        bool caught;
    } cases[] = {
        {R"x(box->setText(settings::text(QStringLiteral("FILL_DCOOMBS_DEFAULT")));)x", true},
        {R"x(const QString k = setText("KELL_BEI_BGRANALYSE");)x", true},
        {R"x(c->setHint(resultPreset::hint(QStringLiteral("KELL_BEI_KREUZTEST")));)x", false},
        {R"x(cells->setCellValue(4, QStringLiteral("-"));)x", true},
        {R"x(detail->setCellText(2, "(+)");)x", true},
        {R"x(detail->setCellValue(0, r);)x", false},
        {R"x(s.setEmergencyValue(S::Emergency::vlxPosNegNT1, QStringLiteral("negativ"));)x", true},
        {R"x(label->setText(QStringLiteral("positiv"));)x", true},
        {R"x(label->setText(QStringLiteral("Vorgabe: ") + hint);)x", false},
        {R"x(cells->setCellHint(4, QStringLiteral("-"));)x", false},
        {R"x(LAK->setText(erg == QLatin1String("negativ") ? a : b);)x", false},
        {R"x(const QString r = s == "+" ? QStringLiteral("++++") : QStringLiteral("-"); row->setCellValue(0, r);)x", true},
        {R"x(static const char* kPositive = "positiv"; LAK->setText(kPositive);)x", true},
        {R"x(QString g; g = QStringLiteral("A +"); lbl->setResult(g);)x", true},
        {R"x(Label6->setText(QStringLiteral("0 -"));)x", true},
        {R"x(const QString r = QStringLiteral("++++"); row->setCellHint(0, r);)x", false},
        {R"x(const QString r = stored.reading(); row->setCellValue(0, r);)x", false},
    };
    for (const Case& c : cases) {
        const SourceFile f = parse(QStringLiteral("src/x/x.cpp"), QString::fromUtf8(c.code));
        EXPECT_EQ(!findings({f}, {}).empty(), c.caught) << c.code;
    }
}

// A reading is the caller's own: no writer of readings takes the analysis screen's label, which may
// show another patient.
TEST(ResultPresetGate, NoReadingWriterTakesTheAnalysisScreensLabel)
{
    const std::vector<Allowed> allow = {
        {QStringLiteral("src/data/Module6_display.cpp"), QStringLiteral("shows the label on the display form, writes nothing")},
    };
    const QRegularExpression label(QStringLiteral("bgrAnalysisScreen\\s*\\(\\s*\\)[\\s\\S]*\\bresultText\\s*\\("));
    std::vector<Finding> found;
    for (const SourceFile& f : loadAll(QStringLiteral("src"))) {
        const bool writerFolder = f.path.startsWith(QLatin1String("src/data/")) || f.path.startsWith(QLatin1String("src/patients/")) ||
                                  QRegularExpression(QStringLiteral("^src/serology/Module10[^/]*\\.cpp$")).match(f.path).hasMatch();
        if (!writerFolder || allowed(f.path, allow)) continue;
        const QRegularExpressionMatch m = label.match(f.code);
        if (m.hasMatch()) found.push_back({f.path, f.lineOf(m.capturedStart()), QStringLiteral("the analysis screen's label read")});
    }
    EXPECT_TRUE(found.empty()) << describe(found).toStdString();
}
