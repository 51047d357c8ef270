#include "SourceScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <algorithm>
#include <set>

namespace srcscan {

QString sourceRoot()
{
    const QString env = qEnvironmentVariable("HEMORA_SOURCE_DIR");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
#ifdef HEMORA_TEST_SOURCE_DIR
    return QStringLiteral(HEMORA_TEST_SOURCE_DIR);
#else
    return QDir::currentPath();
#endif
}

namespace {

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Blanks comments (keeping line breaks) and records the tokens.
void tokenise(SourceFile& f, const QString& text)
{
    QString code = text;
    const qsizetype n = text.size();
    int line = 1;
    qsizetype i = 0;
    auto blank = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (code[k] != QLatin1Char('\n'))
                code[k] = QLatin1Char(' ');
    };
    auto countLines = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k)
            if (text[k] == QLatin1Char('\n'))
                ++line;
    };
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
            qsizetype e = text.indexOf(QLatin1Char('\n'), i);
            if (e < 0)
                e = n;
            blank(i, e);
            i = e;
        } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            qsizetype e = text.indexOf(QStringLiteral("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            blank(i, e);
            countLines(i, e);
            i = e;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int startLine = line;
            const qsizetype start = i;
            QString content;
            ++i;
            while (i < n && text[i] != c) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = text[i + 1];
                    content += e == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                             : e == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                                     : e;
                    i += 2;
                    continue;
                }
                if (text[i] == QLatin1Char('\n'))
                    ++line;
                content += text[i++];
            }
            ++i;
            if (c == QLatin1Char('"'))
                f.tokens.push_back({Token::Literal, content, startLine, start});
            else
                f.tokens.push_back({Token::Number, content, startLine, start});
        } else if (identStart(c)) {
            const qsizetype start = i;
            while (i < n && identChar(text[i]))
                ++i;
            const QString word = text.mid(start, i - start);
            // A raw string: R"delim( … )delim", with an optional encoding prefix.
            if (i < n && text[i] == QLatin1Char('"') && word.endsWith(QLatin1Char('R')) &&
                (word == QLatin1String("R") || word == QLatin1String("u8R") || word == QLatin1String("uR") ||
                 word == QLatin1String("LR") || word == QLatin1String("UR"))) {
                const qsizetype open = text.indexOf(QLatin1Char('('), i);
                const QString delim = text.mid(i + 1, open - i - 1);
                const QString close = QLatin1Char(')') + delim + QLatin1Char('"');
                qsizetype e = text.indexOf(close, open);
                if (e < 0)
                    e = n;
                const int startLine = line;
                f.tokens.push_back({Token::Literal, text.mid(open + 1, e - open - 1), startLine, start});
                countLines(start, std::min(n, e + close.size()));
                i = std::min(n, e + close.size());
                continue;
            }
            f.tokens.push_back({Token::Identifier, word, line, start});
        } else if (c.isDigit()) {
            const qsizetype start = i;
            while (i < n && (identChar(text[i]) || text[i] == QLatin1Char('.') || text[i] == QLatin1Char('\'')))
                ++i;
            f.tokens.push_back({Token::Number, text.mid(start, i - start), line, start});
        } else {
            QString p(c);
            if (i + 1 < n) {
                const QString two = text.mid(i, 2);
                if (two == QLatin1String("::") || two == QLatin1String("->") || two == QLatin1String("&&") ||
                    two == QLatin1String("||") || two == QLatin1String("==") || two == QLatin1String("!="))
                    p = two;
            }
            f.tokens.push_back({Token::Punct, p, line, i});
            i += p.size();
        }
    }
    f.code = code;
}

const std::set<QString>& wrappers()
{
    static const std::set<QString> w{QStringLiteral("QStringLiteral"), QStringLiteral("QLatin1String"),
                                     QStringLiteral("QLatin1StringView"), QStringLiteral("QString"),
                                     QStringLiteral("QByteArrayLiteral"), QStringLiteral("QByteArray"),
                                     QStringLiteral("QStringView"), QStringLiteral("u8"), QStringLiteral("u"),
                                     QStringLiteral("L"), QStringLiteral("U"), QStringLiteral("tr")};
    return w;
}

bool isPunct(const Token& t, const char* p) { return t.kind == Token::Punct && t.text == QLatin1String(p); }

// Joins each literal with the literals that continue it.
void joinStatements(SourceFile& f)
{
    const auto& t = f.tokens;
    const size_t n = t.size();
    size_t i = 0;
    while (i < n) {
        if (t[i].kind != Token::Literal) {
            ++i;
            continue;
        }
        Statement s{t[i].text, t[i].line, t[i].offset};
        size_t last = i;
        for (;;) {
            size_t j = last + 1;
            bool plus = false, glue = false;
            int exprTokens = 0;
            bool joined = false;
            while (j < n) {
                const Token& k = t[j];
                if (k.kind == Token::Literal) {
                    if (glue && !plus)
                        break;
                    s.text += glue ? kGlue : QString();
                    s.text += k.text;
                    last = j;
                    joined = true;
                    break;
                }
                if (isPunct(k, "+") || isPunct(k, "%")) {
                    plus = true;
                    ++j;
                    continue;
                }
                if (isPunct(k, "(") || isPunct(k, ")") ||
                    (k.kind == Token::Identifier && wrappers().count(k.text))) {
                    ++j;
                    continue;
                }
                // An expression glued in: only after a '+', and it must be followed by '+' again.
                if (isPunct(k, ";") || isPunct(k, "{") || isPunct(k, "}") || isPunct(k, ",") || isPunct(k, "?") ||
                    isPunct(k, ":") || !plus || ++exprTokens > 16)
                    break;
                glue = true;
                plus = false;
                ++j;
            }
            if (!joined)
                break;
        }
        f.statements.push_back(s);
        i = last + 1;
    }
}

const std::set<QString>& notFunctions()
{
    static const std::set<QString> k{
        QStringLiteral("if"),     QStringLiteral("for"),      QStringLiteral("while"),  QStringLiteral("switch"),
        QStringLiteral("catch"),  QStringLiteral("return"),   QStringLiteral("sizeof"), QStringLiteral("decltype"),
        QStringLiteral("alignof"), QStringLiteral("static_assert"), QStringLiteral("noexcept"),
        QStringLiteral("requires"), QStringLiteral("Q_OBJECT")};
    return k;
}

}  // namespace

int SourceFile::lineOf(qsizetype offset) const
{
    return int(std::count(code.begin(), code.begin() + std::min(offset, code.size()), QLatin1Char('\n'))) + 1;
}

QString SourceFile::bodyFrom(qsizetype from) const
{
    auto it = std::find_if(tokens.begin(), tokens.end(),
                           [&](const Token& t) { return t.offset >= from && isPunct(t, "{"); });
    if (it == tokens.end())
        return {};
    int depth = 0;
    for (auto e = it; e != tokens.end(); ++e) {
        if (isPunct(*e, "{"))
            ++depth;
        else if (isPunct(*e, "}") && --depth == 0)
            return code.mid(it->offset + 1, e->offset - it->offset - 1);
    }
    return code.mid(it->offset + 1);
}

std::vector<SourceFile::Function> SourceFile::functions() const
{
    std::vector<Function> out;
    const auto& t = tokens;
    const size_t n = t.size();
    // Brace kinds: 'n' namespace, 'c' class, 'f' function body, 'o' other.
    std::vector<char> stack;
    auto matchingClose = [&](size_t open, const char* o, const char* c) {
        int depth = 0;
        for (size_t k = open; k < n; ++k) {
            if (isPunct(t[k], o))
                ++depth;
            else if (isPunct(t[k], c) && --depth == 0)
                return k;
        }
        return n;
    };
    for (size_t i = 0; i < n; ++i) {
        const bool outside = std::all_of(stack.begin(), stack.end(), [](char k) { return k == 'n' || k == 'c'; });
        if (isPunct(t[i], "}")) {
            if (!stack.empty())
                stack.pop_back();
            continue;
        }
        if (isPunct(t[i], "{")) {
            char kind = 'o';
            if (outside) {
                // namespace X {, class/struct/union X … {, enum … {
                for (size_t k = i; k-- > 0;) {
                    if (isPunct(t[k], ";") || isPunct(t[k], "}") || isPunct(t[k], "{") || isPunct(t[k], ")"))
                        break;
                    if (t[k].kind == Token::Identifier &&
                        (t[k].text == QLatin1String("namespace") || t[k].text == QLatin1String("extern"))) {
                        kind = 'n';
                        break;
                    }
                    if (t[k].kind == Token::Identifier &&
                        (t[k].text == QLatin1String("class") || t[k].text == QLatin1String("struct") ||
                         t[k].text == QLatin1String("union"))) {
                        kind = 'c';
                        break;
                    }
                }
            }
            stack.push_back(kind);
            continue;
        }
        if (!outside || t[i].kind != Token::Identifier || i + 1 >= n || !isPunct(t[i + 1], "(") ||
            notFunctions().count(t[i].text))
            continue;
        // name ( … ) [qualifiers] [-> type] [: init-list] {
        const size_t close = matchingClose(i + 1, "(", ")");
        size_t k = close + 1;
        bool ok = false;
        while (k < n) {
            const Token& q = t[k];
            if (isPunct(q, "{")) {
                ok = true;
                break;
            }
            if (q.kind == Token::Identifier || isPunct(q, "->") || isPunct(q, "::") || isPunct(q, "&") ||
                isPunct(q, "*") || isPunct(q, "<") || isPunct(q, ">")) {
                ++k;
                continue;
            }
            if (isPunct(q, ":")) {
                // Constructor initialisers: member(…) or member{…}, separated by ','.
                ++k;
                while (k < n) {
                    while (k < n && (t[k].kind == Token::Identifier || isPunct(t[k], "::") || isPunct(t[k], "<") ||
                                     isPunct(t[k], ">")))
                        ++k;
                    if (k < n && isPunct(t[k], "("))
                        k = matchingClose(k, "(", ")") + 1;
                    else if (k < n && isPunct(t[k], "{") && k + 1 < n)
                        k = matchingClose(k, "{", "}") + 1;
                    if (k < n && isPunct(t[k], ","))
                        ++k;
                    else
                        break;
                }
                ok = k < n && isPunct(t[k], "{");
                break;
            }
            break;
        }
        if (!ok)
            continue;
        QString qualified = t[i].text;
        for (size_t b = i; b >= 2 && isPunct(t[b - 1], "::") && t[b - 2].kind == Token::Identifier; b -= 2)
            qualified = t[b - 2].text + QStringLiteral("::") + qualified;
        const size_t end = matchingClose(k, "{", "}");
        Function fn{t[i].text, qualified, t[i].line, t[k].offset + 1, end < n ? t[end].offset : code.size()};
        out.push_back(fn);
        // Skip the body: its braces are the function's own.
        i = end;
    }
    return out;
}

SourceFile parse(const QString& path, const QString& text)
{
    SourceFile f;
    f.path = path;
    tokenise(f, text);
    joinStatements(f);
    return f;
}

SourceFile load(const QString& relativePath)
{
    QFile file(QDir(sourceRoot()).filePath(relativePath));
    if (!file.open(QIODevice::ReadOnly))
        return parse(relativePath, QString());
    return parse(relativePath, QString::fromUtf8(file.readAll()));
}

QStringList filesUnder(const QString& folder)
{
    const QDir root(sourceRoot());
    QStringList out;
    QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << root.relativeFilePath(it.next());
    out.sort();
    return out;
}

std::vector<SourceFile> loadAll(const QString& folder)
{
    std::vector<SourceFile> out;
    for (const QString& p : filesUnder(folder))
        out.push_back(load(p));
    return out;
}

QString describe(const std::vector<Finding>& findings)
{
    QString s;
    for (const Finding& f : findings)
        s += QStringLiteral("%1:%2: %3\n").arg(f.path).arg(f.line).arg(f.what);
    return s;
}

bool allowed(const QString& path, const std::vector<Allowed>& list)
{
    return std::any_of(list.begin(), list.end(), [&](const Allowed& a) {
        return a.path.endsWith(QLatin1Char('/')) ? path.startsWith(a.path) : path == a.path;
    });
}

std::vector<Finding> statementsMatching(const std::vector<SourceFile>& files,
                                        const std::function<bool(const Statement&)>& test,
                                        const std::vector<Allowed>& allow)
{
    std::vector<Finding> out;
    for (const SourceFile& f : files) {
        if (allowed(f.path, allow))
            continue;
        for (const Statement& s : f.statements)
            if (test(s))
                out.push_back({f.path, s.line, s.text.simplified().left(200)});
    }
    return out;
}

std::vector<qsizetype> callsOf(const SourceFile& f, const QString& name)
{
    std::vector<qsizetype> out;
    for (size_t i = 0; i + 1 < f.tokens.size(); ++i)
        if (f.tokens[i].kind == Token::Identifier && f.tokens[i].text == name && isPunct(f.tokens[i + 1], "("))
            out.push_back(f.tokens[i].offset);
    return out;
}

}  // namespace srcscan
