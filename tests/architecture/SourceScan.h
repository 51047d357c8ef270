#pragma once
// Reading the program's own sources as text, for the tests that hold each safety rule to its one gate.
// A source is tokenised once: comments go, string literals stay whole, and a statement written as
// several literals (adjacent, wrapped, or glued with '+') is read as one text.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace srcscan {

// The checkout's root: HEMORA_SOURCE_DIR, else the folder the build was configured from.
QString sourceRoot();

struct Token {
    enum Kind { Identifier, Literal, Number, Punct } kind;
    QString text;  // a literal's text is its content, unescaped as far as \" \\ \n \t go
    int line = 0;  // 1-based
    qsizetype offset = 0;  // in SourceFile::code
};

// A run of string literals joined into one text; an expression glued in with '+' reads as kGlue.
struct Statement {
    QString text;
    int line = 0;
    qsizetype offset = 0;  // of its first literal, in SourceFile::code
};
inline const QString kGlue = QStringLiteral("\u00a7");

struct SourceFile {
    QString path;  // relative to the root, with '/'
    QString code;  // the file with comments blanked (line breaks kept); literals as written
    std::vector<Token> tokens;
    std::vector<Statement> statements;

    int lineOf(qsizetype offset) const;
    // The text between the brace that opens at or after `from` and its partner (both excluded).
    QString bodyFrom(qsizetype from) const;
    // Each function whose definition reads `name(…) … {` at namespace or class level: its body.
    struct Function {
        QString name;   // unqualified
        QString qualified;  // as written, e.g. "Module9::update"
        int line = 0;
        qsizetype bodyBegin = 0, bodyEnd = 0;  // offsets in code, braces excluded
        QString body(const SourceFile& f) const { return f.code.mid(bodyBegin, bodyEnd - bodyBegin); }
    };
    std::vector<Function> functions() const;
};

SourceFile parse(const QString& path, const QString& text);
SourceFile load(const QString& relativePath);  // relative to sourceRoot()

// Every .cpp and .h under the root's `folder` (e.g. "src"), sorted, relative paths.
QStringList filesUnder(const QString& folder);
std::vector<SourceFile> loadAll(const QString& folder = QStringLiteral("src"));

// A finding of a source test: where and what.
struct Finding {
    QString path;
    int line = 0;
    QString what;
};
QString describe(const std::vector<Finding>& findings);

// An allow-list entry: a path (or a path prefix ending in '/') and why it may do the guarded thing.
struct Allowed {
    QString path;
    QString reason;
};
bool allowed(const QString& path, const std::vector<Allowed>& list);

// Statements of all files (outside the allow-list) matching `test`.
std::vector<Finding> statementsMatching(const std::vector<SourceFile>& files,
                                        const std::function<bool(const Statement&)>& test,
                                        const std::vector<Allowed>& allow = {});

// Offsets of calls `name(` in code outside literals (an identifier token followed by '(').
std::vector<qsizetype> callsOf(const SourceFile& f, const QString& name);

}  // namespace srcscan
