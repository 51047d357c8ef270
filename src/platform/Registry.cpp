/*
 * Reads registry export text files into an in-memory key tree and answers registry queries from
 * it. RegHive::load takes the bytes, decodeFile turns them into text, and Parser builds RegNode
 * objects under the top node of a RegTree; RegKey then walks that tree and RegValue interprets the
 * stored bytes. The free functions at the end go through hiveFor, which loads the machine and user
 * files together on first use and keeps them in one Store behind a mutex. ReloadRegistry empties
 * that Store, so the next query reads the files again. Problems in a file are collected as text
 * and never raised.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextCodec>
#include <QtEndian>

#include <mutex>
#include <vector>

namespace platform {

namespace detail {
// One key of the tree. Children are held by unique_ptr so that a node's address stays the same
// while the vector grows: `parent`, the Parser's current section and every RegKey point straight
// at nodes. Erasing a child frees its whole subtree.
struct RegNode {
    QString name;
    RegNode* parent = nullptr;
    // Owns the subkeys. Names are unique without regard to case because the Parser looks a name up
    // with child() before it adds one.
    std::vector<std::unique_ptr<RegNode>> children;  // in file order
    QList<std::pair<QString, RegValue>> values;      // in file order

    // Linear search without regard to case, one level deep; a path has to be split by the caller.
    // Returns nullptr when there is no such subkey.
    RegNode* child(QStringView n) const
    {
        for (const auto& c : children)
            if (QStringView(c->name).compare(n, Qt::CaseInsensitive) == 0) return c.get();
        return nullptr;
    }
    // The pointer leads into `values` and holds only until that list changes. An empty name finds
    // the key's default value, which the Parser stores under "".
    const RegValue* value(QStringView n) const
    {
        for (const auto& v : values)
            if (QStringView(v.first).compare(n, Qt::CaseInsensitive) == 0) return &v.second;
        return nullptr;
    }
};
// A whole hive. `top` stands for the root itself: its name is the root's long name and its parent
// stays null, which is where nodePath stops.
struct RegTree {
    RegRoot root = RegRoot::LocalMachine;
    RegNode top;
};
}  // namespace detail

using detail::RegNode;
using detail::RegTree;

namespace {

QTextCodec* cp1252()
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec;
}

// Long and short spelling of each root. Two roots have no short name, so shortName must be tested
// for null before it is compared.
const struct {
    RegRoot root;
    const char* name;
    const char* shortName;
} kRoots[] = {
    {RegRoot::ClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {RegRoot::CurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {RegRoot::LocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {RegRoot::Users, "HKEY_USERS", "HKU"},
    {RegRoot::PerformanceData, "HKEY_PERFORMANCE_DATA", nullptr},
    {RegRoot::CurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
    {RegRoot::DynData, "HKEY_DYN_DATA", nullptr},
};

QString rootName(RegRoot root)
{
    for (const auto& r : kRoots)
        if (r.root == root) return QString::fromLatin1(r.name);
    return QString();
}

// Accepts either spelling in any case: "hklm" and "HKEY_LOCAL_MACHINE" give the same root.
std::optional<RegRoot> rootByName(QStringView name)
{
    for (const auto& r : kRoots) {
        if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return r.root;
        if (r.shortName && name.compare(QLatin1String(r.shortName), Qt::CaseInsensitive) == 0) return r.root;
    }
    return std::nullopt;
}

// Reads two bytes per character, low byte first, whatever the byte order of the machine: 41 00
// becomes "A". An odd last byte is dropped, so 5 bytes give 2 characters. Zero characters are
// kept; the callers cut or split at them.
QString utf16Text(const QByteArray& data)
{
    const qsizetype units = data.size() / 2;
    QString s(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        s[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 2 * i));
    return s;
}

// The reverse of utf16Text. Adds no terminating zero; a caller that wants one stored appends it to
// the text first.
QByteArray utf16Bytes(const QString& s)
{
    QByteArray out(s.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) qToLittleEndian<quint16>(s[i].unicode(), out.data() + 2 * i);
    return out;
}

// The file's text: UTF-16LE with BOM as regedit writes it, UTF-8 (with or without BOM), else ANSI.
QString decodeFile(const QByteArray& bytes)
{
    // The byte order marks are tested first and cut off, otherwise the mark would stand before the
    // header and the header comparison would fail.
    if (bytes.startsWith("\xFF\xFE")) return utf16Text(bytes.mid(2));
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString is what runs the decoder, so hasError() may be asked only afterwards.
    // An ANSI "ö" (byte F6) before a plain letter is not valid UTF-8 and leads to the Windows-1252
    // branch; plain ASCII passes as UTF-8 with the same result.
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return cp1252()->toUnicode(bytes);
}

// Whether the first non-empty line is one of the registry editor's two headers.
bool hasExportHeader(const QString& text)
{
    // Must accept the same two headers as Parser::run, since load() uses this answer to tell
    // NotExport from Read.
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty()) continue;
        return line == QLatin1String("Windows Registry Editor Version 5.00") || line == QLatin1String("REGEDIT4");
    }
    return false;
}

QString nodePath(const RegNode* node)
{
    QStringList parts;
    // Climbs to the top node and prepends each name, giving for example
    // "HKEY_LOCAL_MACHINE\Software\A".
    for (const RegNode* n = node; n; n = n->parent) parts.prepend(n->name);
    return parts.join(QLatin1Char('\\'));
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Line-by-line reader that applies an export file to a tree in file order, so later lines replace
// or delete what earlier ones set. A bad line is noted and passed over, and reading goes on; only
// a wrong header stops it. `skipped` may be null, then the notes are dropped.
class Parser {
public:
    Parser(RegTree& tree, QStringList* skipped) : tree_(tree), skipped_(skipped) {}

    void run(const QString& text)
    {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString& l : lines)
            if (l.endsWith(QLatin1Char('\r'))) l.chop(1);

        qsizetype i = 0;
        // The header: the first non-empty line.
        while (i < lines.size() && lines[i].trimmed().isEmpty()) ++i;
        const QString header = i < lines.size() ? lines[i].trimmed() : QString();
        if (header == QLatin1String("Windows Registry Editor Version 5.00")) {
            // The header, not the encoding of the file, decides how hex string data is read later
            // in parseData.
            unicode_ = true;
        } else if (header == QLatin1String("REGEDIT4")) {
            unicode_ = false;
        } else {
            // A blank file gives no note here; load() reports it as Empty.
            if (!text.trimmed().isEmpty()) note(i + 1, QStringLiteral("not a registry export file, nothing read"));
            return;
        }
        for (++i; i < lines.size(); ++i) {
            // Line numbers in notes count from 1. For a value continued over several lines this
            // stays the number of its first line, because `i` moves on below.
            const qsizetype lineNo = i + 1;
            const QString line = lines[i].trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
            if (line.startsWith(QLatin1Char('['))) {
                section(line, lineNo);
                continue;
            }
            // A value line; hex data may go on over lines ending in a backslash.
            QString logical = line;
            // Only hex data is joined, so a backslash at the end of another line cannot swallow
            // the line after it. `"a"=hex:01,\` followed by `  02` becomes `"a"=hex:01,02`; the
            // comma before the backslash keeps the bytes apart.
            if (isHexValueLine(line)) {
                while (logical.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                    logical.chop(1);
                    logical += lines[++i].trimmed();
                }
            }
            valueLine(logical, lineNo);
        }
    }

private:
    RegTree& tree_;
    QStringList* skipped_;
    bool unicode_ = true;
    RegNode* current_ = nullptr;  // key of the current section, none after a deletion or bad section

    void note(qsizetype lineNo, const QString& what)
    {
        if (skipped_) *skipped_ << QStringLiteral("line %1: %2").arg(lineNo).arg(what);
    }

    // Splits "HKEY_...\A\B" into the components below the root; nothing when the path is not ours.
    std::optional<QStringList> keyComponents(const QString& path, qsizetype lineNo)
    {
        QStringList parts = path.split(QLatin1Char('\\'));
        if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();  // trailing backslash
        const auto root = rootByName(parts.first().trimmed());
        if (!root) {
            note(lineNo, QStringLiteral("unknown root \"%1\", key skipped").arg(parts.first()));
            return std::nullopt;
        }
        // A tree holds a single root, so a file may contain keys of several roots and each load
        // takes its own.
        if (*root != tree_.root) {
            note(lineNo, QStringLiteral("key of another root skipped"));
            return std::nullopt;
        }
        // What remains may be empty: "[HKEY_LOCAL_MACHINE]" names the top node itself, and values
        // below it are stored there.
        parts.removeFirst();
        for (const QString& p : parts) {
            if (p.isEmpty()) {
                note(lineNo, QStringLiteral("empty key name, key skipped"));
                return std::nullopt;
            }
        }
        return parts;
    }

    void section(const QString& line, qsizetype lineNo)
    {
        // Cleared before anything can fail. Values after a bad or deleted section then find no key
        // instead of landing in the section before, and no pointer to a node erased below
        // survives.
        current_ = nullptr;
        if (!line.endsWith(QLatin1Char(']'))) {
            note(lineNo, QStringLiteral("key line without closing bracket skipped"));
            return;
        }
        QString path = line.mid(1, line.size() - 2);
        const bool remove = path.startsWith(QLatin1Char('-'));
        if (remove) path.remove(0, 1);
        const auto parts = keyComponents(path, lineNo);
        if (!parts) return;
        if (remove) {
            if (parts->isEmpty()) {
                note(lineNo, QStringLiteral("a root cannot be deleted, line skipped"));
                return;
            }
            RegNode* node = &tree_.top;
            for (const QString& p : *parts) {
                node = node->child(p);
                if (!node) return;  // deleting a missing key does nothing
            }
            // The path has at least one component here, so `node` is not the top node and its
            // parent is set.
            auto& siblings = node->parent->children;
            for (auto it = siblings.begin(); it != siblings.end(); ++it) {
                if (it->get() == node) {
                    siblings.erase(it);
                    break;
                }
            }
            return;
        }
        // Missing keys are created along the way. An existing key is reused with its first
        // spelling, so a section that appears twice adds to the same node.
        RegNode* node = &tree_.top;
        for (const QString& p : *parts) {
            RegNode* next = node->child(p);
            if (!next) {
                auto created = std::make_unique<RegNode>();
                created->name = p;
                created->parent = node;
                next = created.get();
                node->children.push_back(std::move(created));
            }
            node = next;
        }
        current_ = node;
    }

    // A quoted text from pos (at the opening quote); pos ends after the closing quote.
    static std::optional<QString> quoted(const QString& s, qsizetype& pos)
    {
        QString out;
        for (qsizetype i = pos + 1; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == u'"') {
                pos = i + 1;
                return out;
            }
            // Only a doubled backslash and a backslash before a quote are escapes: `C:\\Temp` in
            // the file gives `C:\Temp`. The quote test comes first in the loop, but an escaped
            // quote never reaches it because ++i has already stepped over it.
            if (c == u'\\' && i + 1 < s.size() && (s[i + 1] == u'\\' || s[i + 1] == u'"')) {
                out += s[++i];
                continue;
            }
            out += c;  // any other backslash stays, as in a hand-written "C:\Hemora"
        }
        // No closing quote before the end of the line; `pos` is left where it was.
        return std::nullopt;
    }

    // Parses the value name; pos ends on the first character after the '='.
    static std::optional<QString> valueName(const QString& line, qsizetype& pos)
    {
        QString name;
        pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            // "@" is the default value; its name stays the empty text.
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            auto n = quoted(line, pos);
            if (!n) return std::nullopt;
            name = *n;
        } else {
            return std::nullopt;
        }
        while (pos < line.size() && line[pos].isSpace()) ++pos;
        // Without an "=" the line is malformed, and `pos` is then of no use to the caller.
        if (pos >= line.size() || line[pos] != u'=') return std::nullopt;
        ++pos;
        while (pos < line.size() && line[pos].isSpace()) ++pos;
        return name;
    }

    static bool isHexValueLine(const QString& line)
    {
        qsizetype pos = 0;
        return valueName(line, pos) && QStringView(line).mid(pos).startsWith(QLatin1String("hex"), Qt::CaseInsensitive);
    }

    // Bytes separated by commas, each of one or two hex digits: "01,2,ff," gives 01 02 FF. Empty
    // text is valid and gives no bytes, one trailing comma is allowed, and an empty item elsewhere
    // makes the whole value malformed.
    static std::optional<QByteArray> hexBytes(QStringView text)
    {
        QByteArray out;
        const QString t = text.trimmed().toString();
        if (t.isEmpty()) return out;
        QStringList tokens = t.split(QLatin1Char(','));
        if (tokens.size() > 1 && tokens.last().trimmed().isEmpty()) tokens.removeLast();
        out.reserve(tokens.size());
        for (const QString& tok : tokens) {
            const QString b = tok.trimmed();
            if (b.isEmpty() || b.size() > 2 || !isHexDigit(b[0]) || (b.size() == 2 && !isHexDigit(b[1])))
                return std::nullopt;
            out.append(static_cast<char>(b.toUInt(nullptr, 16)));
        }
        return out;
    }

    void valueLine(const QString& line, qsizetype lineNo)
    {
        qsizetype pos = 0;
        const auto name = valueName(line, pos);
        if (!name) {
            note(lineNo, QStringLiteral("malformed line skipped"));
            return;
        }
        if (!current_) {
            note(lineNo, QStringLiteral("value outside a readable key skipped"));
            return;
        }
        // Parsed in full before the key is touched, so a malformed line leaves an earlier value of
        // that name as it was.
        const QString data = line.mid(pos);
        auto value = parseData(data);
        if (!value) {
            note(lineNo, QStringLiteral("malformed value \"%1\" skipped").arg(*name));
            return;
        }
        // A name already present keeps its place and spelling and takes the new data, or is
        // removed when the line is a deletion. Deleting a name that is not there adds nothing.
        auto& values = current_->values;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (values[i].first.compare(*name, Qt::CaseInsensitive) == 0) {
                if (value->found()) values[i].second = *value;
                else values.removeAt(i);
                return;
            }
        }
        if (value->found()) values.append({*name, *value});
    }

    // The value for the data text; NotFound for a deletion ("-"); nothing when malformed.
    std::optional<RegValue> parseData(const QString& data)
    {
        RegValue v;
        if (data == QLatin1String("-")) return v;
        if (data.startsWith(QLatin1Char('"'))) {
            qsizetype pos = 0;
            auto text = quoted(data, pos);
            // Anything but blanks after the closing quote makes the value malformed.
            if (!text || !data.mid(pos).trimmed().isEmpty()) return std::nullopt;
            v.type = RegType::Sz;
            // Stored with its terminating zero, in the same UTF-16 form as string data given as
            // hex, so text() and ansiData() need not know which notation the file used.
            v.data = utf16Bytes(*text + QChar(0));
            return v;
        }
        if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            const QString digits = data.mid(6).trimmed();
            // At most 8 digits, so the number fits 32 bits. "dword:10" is hexadecimal: 16, stored
            // as 10 00 00 00.
            if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
            for (QChar c : digits)
                if (!isHexDigit(c)) return std::nullopt;
            v.type = RegType::Dword;
            v.data.resize(4);
            qToLittleEndian<quint32>(digits.toUInt(nullptr, 16), v.data.data());
            return v;
        }
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            qsizetype pos = 3;
            // Plain "hex:" is binary; "hex(2):" names type number 2 in hexadecimal.
            int type = static_cast<int>(RegType::Binary);
            if (pos < data.size() && data[pos] == u'(') {
                const qsizetype close = data.indexOf(QLatin1Char(')'), pos);
                if (close < 0) return std::nullopt;
                const QString t = data.mid(pos + 1, close - pos - 1);
                if (t.isEmpty() || t.size() > 8) return std::nullopt;
                for (QChar c : t)
                    if (!isHexDigit(c)) return std::nullopt;
                const uint number = t.toUInt(nullptr, 16);
                // Keeps the number within the range of int before the cast below.
                if (number > 0x7FFFFFFFu) return std::nullopt;
                type = static_cast<int>(number);
                pos = close + 1;
            }
            if (pos >= data.size() || data[pos] != u':') return std::nullopt;
            auto bytes = hexBytes(QStringView(data).mid(pos + 1));
            if (!bytes) return std::nullopt;
            v.type = static_cast<RegType>(type);
            v.data = *bytes;
            // REGEDIT4 files hold the string types in ANSI; the registry holds them in UTF-16.
            if (!unicode_ && (v.type == RegType::Sz || v.type == RegType::ExpandSz || v.type == RegType::MultiSz))
                v.data = utf16Bytes(cp1252()->toUnicode(v.data));
            return v;
        }
        return std::nullopt;
    }
};

}  // namespace

std::optional<RegRoot> PredefinedRoot(quint32 handle)
{
    // The seven predefined handles run without a gap, and the cast relies on RegRoot using those
    // same numbers. Any other handle, such as that of an opened key, gives nothing.
    if (handle >= 0x80000000u && handle <= 0x80000006u) return static_cast<RegRoot>(handle);
    return std::nullopt;
}

// --- RegValue ----------------------------------------------------------------------------------

QString RegValue::text() const
{
    // Other types give an empty text, not a converted number.
    if (type != RegType::Sz && type != RegType::ExpandSz && type != RegType::Link) return QString();
    QString s = utf16Text(data);
    // The text ends at the first zero character; data that holds none is taken whole.
    const qsizetype nul = s.indexOf(QChar(0));
    if (nul >= 0) s.truncate(nul);
    return s;
}

quint32 RegValue::dword() const
{
    // Does not look at the type. Short data is filled up with zero bytes and longer data cut: 10
    // 00 reads as 16, no data as 0.
    QByteArray d = data.left(4);
    d.append(4 - d.size(), '\0');
    return qFromLittleEndian<quint32>(d.constData());
}

quint64 RegValue::qword() const
{
    QByteArray d = data.left(8);
    d.append(8 - d.size(), '\0');
    return qFromLittleEndian<quint64>(d.constData());
}

QStringList RegValue::strings() const
{
    QStringList out;
    if (type != RegType::MultiSz) return out;
    // "A", zero, "B", zero, zero gives A and B. The first empty string ends the list, so strings
    // behind it are not returned.
    for (const QString& s : utf16Text(data).split(QChar(0))) {
        if (s.isEmpty()) break;
        out << s;
    }
    return out;
}

QByteArray RegValue::ansiData() const
{
    // String types come out as Windows-1252 with their zeros kept: "abc" with its terminator takes
    // 8 bytes in the store and 4 here. Other types are returned byte for byte.
    if (type == RegType::Sz || type == RegType::ExpandSz || type == RegType::MultiSz)
        return cp1252()->fromUnicode(utf16Text(data));
    return data;
}

// --- RegKey / RegHive --------------------------------------------------------------------------

RegKey::RegKey(std::shared_ptr<const RegTree> tree, const RegNode* node) : tree_(std::move(tree)), node_(node) {}

QString RegKey::path() const { return nodePath(node_); }
QString RegKey::name() const { return node_->name; }

RegValue RegKey::value(const QString& name) const
{
    const RegValue* v = node_->value(name);
    // A missing value is no error: the caller gets a default RegValue and asks found().
    return v ? *v : RegValue{};
}

QStringList RegKey::valueNames() const
{
    QStringList out;
    for (const auto& v : node_->values) out << v.first;
    return out;
}

QStringList RegKey::subkeyNames() const
{
    QStringList out;
    for (const auto& c : node_->children) out << c->name;
    return out;
}

// Empty parts are skipped, so "" gives this key again and a leading, trailing or doubled backslash
// does no harm. The result shares ownership of the tree and stays valid after the hive is gone.
std::optional<RegKey> RegKey::subkey(const QString& relativePath) const
{
    const RegNode* node = node_;
    for (const QString& p : relativePath.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        node = node->child(p);
        if (!node) return std::nullopt;
    }
    return RegKey(tree_, node);
}

// An empty hive still has its named top node, so open("") works when a file was missing.
RegHive::RegHive(RegRoot root)
{
    auto tree = std::make_shared<RegTree>();
    tree->root = root;
    tree->top.name = rootName(root);
    tree_ = std::move(tree);
}

// The tree is filled before the hive takes it over; nothing changes it afterwards, which lets
// readers use it without a lock.
RegHive RegHive::parse(const QByteArray& bytes, RegRoot root, QStringList* skipped)
{
    auto tree = std::make_shared<RegTree>();
    tree->root = root;
    tree->top.name = rootName(root);
    Parser(*tree, skipped).run(decodeFile(bytes));
    RegHive hive(root);
    hive.tree_ = std::move(tree);
    return hive;
}

// Always returns a usable hive, empty when the file gave nothing; `state` tells why. Both
// `skipped` and `state` may be null.
RegHive RegHive::load(const QString& fileName, RegRoot root, QStringList* skipped, RegFileState* state)
{
    const auto set = [state](RegFileState s) {
        if (state) *state = s;
    };
    QFile file(fileName);
    if (fileName.isEmpty() || !file.exists()) {
        set(RegFileState::Missing);
        return RegHive(root);
    }
    constexpr qint64 kMaxSize = 64 * 1024 * 1024;
    // A folder also passes exists(), hence the test for it. A file of exactly 64 MiB is still
    // read, a larger one counts as unreadable.
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxSize) {
        if (skipped) *skipped << QStringLiteral("%1: cannot be read, nothing read").arg(fileName);
        set(RegFileState::Unreadable);
        return RegHive(root);
    }
    const QByteArray bytes = file.readAll();
    QStringList lines;
    RegHive hive = parse(bytes, root, &lines);
    if (skipped)
        for (const QString& l : lines) *skipped << fileName + QStringLiteral(": ") + l;
    const QString text = decodeFile(bytes);
    if (text.trimmed().isEmpty()) set(RegFileState::Empty);
    else if (!hasExportHeader(text)) set(RegFileState::NotExport);
    else set(RegFileState::Read);
    return hive;
}

RegRoot RegHive::root() const { return tree_->root; }

std::optional<RegKey> RegHive::open(const QString& path) const
{
    return RegKey(tree_, &tree_->top).subkey(path);
}

// --- The process's registry --------------------------------------------------------------------

namespace {
// The process-wide state, guarded by `mutex`. The mutex is not recursive: whoever holds it must
// not call hiveFor.
struct Store {
    std::mutex mutex;
    bool loaded = false;
    std::optional<RegHive> machine;
    std::optional<RegHive> user;
    QStringList problems;
    RegFileState machineState = RegFileState::Read;
};
Store& store()
{
    static Store s;
    return s;
}

// Loads both files on the first call, whichever root is asked for, and holds the lock meanwhile so
// that other threads wait for the finished result. Hands out a copy, so the caller works on after
// the lock is released, even across a reload. Roots other than these two have no file and give
// nothing.
std::optional<RegHive> hiveFor(RegRoot root)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    if (!s.loaded) {
        s.problems.clear();
        s.machine = RegHive::load(MachineRegistryFile(), RegRoot::LocalMachine, &s.problems, &s.machineState);
        s.user = RegHive::load(UserRegistryFile(), RegRoot::CurrentUser, &s.problems);
        s.loaded = true;
    }
    if (root == RegRoot::LocalMachine) return s.machine;
    if (root == RegRoot::CurrentUser) return s.user;
    return std::nullopt;
}
}  // namespace

const char kDefaultMachineFile[] = "/etc/hemora/registry.reg";

QString MachineRegistryFile()
{
    const QString f = qEnvironmentVariable("HEMORA_REGISTRY");
    return f.isEmpty() ? QString::fromLatin1(kDefaultMachineFile) : f;
}

QString UserRegistryFile()
{
    const QString f = qEnvironmentVariable("HEMORA_USER_REGISTRY");
    return f.isEmpty() ? QDir::homePath() + QStringLiteral("/.config/hemora/user.reg") : f;
}

std::optional<RegKey> OpenRegistryKey(RegRoot root, const QString& path)
{
    const auto hive = hiveFor(root);
    // A root without a file looks to the caller just like a missing key.
    if (!hive) return std::nullopt;
    return hive->open(path);
}

RegValue ReadRegistryValue(RegRoot root, const QString& path, const QString& valueName)
{
    const auto key = OpenRegistryKey(root, path);
    return key ? key->value(valueName) : RegValue{};
}

QString GetSetting(const QString& appName, const QString& section, const QString& key, const QString& defaultValue)
{
    // Without this check an empty section would open the application's key, since subkey() skips
    // empty parts, and an empty key name would read the default value.
    if (appName.isEmpty() || section.isEmpty() || key.isEmpty()) return defaultValue;
    const RegValue v = ReadRegistryValue(
        RegRoot::CurrentUser,
        QStringLiteral("Software\\VB and VBA Program Settings\\") + appName + QLatin1Char('\\') + section, key);
    // A value of a type that is not a string counts as not set, while an empty string that is
    // present is returned as empty.
    return v.isString() ? v.text() : defaultValue;
}

QStringList RegistryProblems()
{
    // Called for its loading alone. It must have released the lock before the next line takes it.
    hiveFor(RegRoot::LocalMachine);
    std::lock_guard lock(store().mutex);
    return store().problems;
}

QString MachineRegistryFault()
{
    hiveFor(RegRoot::LocalMachine);
    RegFileState state;
    {
        // The lock covers only the copy of the state; the message is put together outside it.
        std::lock_guard lock(store().mutex);
        state = store().machineState;
    }
    QString why;
    switch (state) {
    case RegFileState::Read: return QString();
    case RegFileState::Missing: why = QStringLiteral("ist nicht vorhanden"); break;
    case RegFileState::Unreadable: why = QStringLiteral("kann nicht gelesen werden"); break;
    case RegFileState::Empty: why = QStringLiteral("ist leer"); break;
    case RegFileState::NotExport:
        why = QStringLiteral("ist keine Exportdatei des Registrierungs-Editors (erste Zeile "
                             "\"Windows Registry Editor Version 5.00\")");
        break;
    }
    // The three texts go into a single arg() call, which replaces in one pass: a "%2" within the
    // file name is not taken for a placeholder.
    return QStringLiteral("Die Registrierungsdatei dieses Arbeitsplatzes \"%1\" %2.\r\n"
                          "Die Umgebungsvariable HEMORA_REGISTRY nennt diese Datei; ist sie nicht gesetzt, "
                          "gilt %3.")
        .arg(MachineRegistryFile(), why, QString::fromLatin1(kDefaultMachineFile));
}

// Reads nothing itself. The next query loads both files and looks up the environment variables
// again; keys already handed out keep the old tree alive and go on showing its values.
void ReloadRegistry()
{
    std::lock_guard lock(store().mutex);
    store().loaded = false;
    store().machine.reset();
    store().user.reset();
    store().problems.clear();
    store().machineState = RegFileState::Read;
}

}  // namespace platform
