#include "platform/IniFile.h"

#include <QFile>
#include <QTextCodec>
#include <QtEndian>

#include <vector>

namespace platform {

// Named outside the anonymous namespace: IniFile::Data holds them.
struct IniEntry {
    QString key;    // trimmed; the whole line when it has no '='
    QString value;  // trimmed, quotes kept
    bool hasValue = false;
};
struct IniSection {
    QString name;
    std::vector<IniEntry> entries;
};

namespace {

// The profile functions cut spaces, tabs and vertical tabs, nothing else.
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\v'; }

QString trimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b).toString();
}

// Names asked for lose their surrounding spaces (only spaces).
QString trimSpaces(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

QString stripQuotes(const QString& v)
{
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE")) {
        const qsizetype units = (bytes.size() - 2) / 2;
        QString s(units, Qt::Uninitialized);
        for (qsizetype i = 0; i < units; ++i)
            s[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 + 2 * i));
        return s;
    }
    // A UTF-8 mark would break the first section on Windows; we read such a file as UTF-8 instead.
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec->toUnicode(bytes);
}
}  // namespace

struct IniFile::Data {
    std::vector<IniSection> sections;

    const IniSection* find(const QString& name) const
    {
        const QString n = trimSpaces(name);
        for (const IniSection& s : sections)
            if (s.name.compare(n, Qt::CaseInsensitive) == 0) return &s;
        return nullptr;
    }
};

IniFile::IniFile() : data_(std::make_shared<Data>()) {}

IniFile IniFile::parse(const QByteArray& bytes)
{
    auto data = std::make_shared<Data>();
    const QString text = decode(bytes);
    IniSection* current = nullptr;
    for (const QStringView raw : QStringView(text).tokenize(u'\n')) {
        QStringView line = raw;
        if (line.endsWith(u'\r')) line.chop(1);
        qsizetype i = 0;
        while (i < line.size() && (isBlank(line[i]) || line[i] == u'\r')) ++i;
        line = line.mid(i);
        if (line.isEmpty()) continue;
        if (line.front() == u'[') {
            // The name ends at the first ']' or at the line's end; the rest of the line is ignored.
            QStringView name = line.mid(1);
            const qsizetype close = name.indexOf(u']');
            if (close >= 0) name = name.left(close);
            data->sections.push_back(IniSection{trimBlanks(name), {}});
            current = &data->sections.back();
            continue;
        }
        if (!current || line.front() == u';') continue;
        IniEntry e;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            e.key = trimBlanks(line);
        } else {
            e.key = trimBlanks(line.left(eq));
            e.value = trimBlanks(line.mid(eq + 1));
            e.hasValue = true;
        }
        current->entries.push_back(std::move(e));
    }
    IniFile ini;
    ini.data_ = std::move(data);
    return ini;
}

IniFile IniFile::load(const QString& fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly)) return IniFile();
    return parse(file.readAll());
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue,
                       int bufferSize) const
{
    QString result = defaultValue;
    while (result.endsWith(u' ')) result.chop(1);
    const QString k = trimSpaces(key);
    if (const IniSection* s = data_->find(section); s && !k.startsWith(u';')) {
        for (const IniEntry& e : s->entries) {
            if (e.key.compare(k, Qt::CaseInsensitive) == 0) {
                if (e.hasValue) result = stripQuotes(e.value);
                break;
            }
        }
    }
    if (bufferSize >= 0) result.truncate(qMax(0, bufferSize - 1));
    return result;
}

QStringList IniFile::section(const QString& section, int bufferSize) const
{
    QStringList out;
    const IniSection* s = data_->find(section);
    if (!s) return out;
    for (const IniEntry& e : s->entries) out << (e.hasValue ? e.key + u'=' + e.value : e.key);
    if (bufferSize < 0) return out;

    qsizetype needed = 1;
    for (const QString& l : out) needed += l.size() + 1;
    if (needed <= bufferSize) return out;
    // Too small: the entries fill bufferSize - 2 characters, two NULs close the buffer.
    QStringList cut;
    qsizetype room = bufferSize - 2;
    for (const QString& l : out) {
        if (room <= 0) break;
        if (l.size() + 1 <= room) {
            cut << l;
            room -= l.size() + 1;
        } else {
            cut << l.left(room);
            break;
        }
    }
    return cut;
}

QStringList IniFile::sectionNames() const
{
    QStringList out;
    for (const IniSection& s : data_->sections) out << s.name;
    return out;
}

QString IniReadString(const QString& fileName, const QString& section, const QString& key,
                      const QString& defaultValue, int bufferSize)
{
    return IniFile::load(fileName).value(section, key, defaultValue, bufferSize);
}

QStringList IniReadSection(const QString& fileName, const QString& section, int bufferSize)
{
    return IniFile::load(fileName).section(section, bufferSize);
}

}  // namespace platform
