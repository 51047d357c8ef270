#include "core/AnsiFile.h"

#include "core/HemoraError.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

#include <cstdint>
#include <cstring>

namespace hemora {

namespace {
// The innermost held file first; the GUI thread's runs only.
thread_local HeldAppendFile* tHeld = nullptr;

[[noreturn]] void accessFailed(const QString& path)
{
    throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
}

QTextCodec* cp1252()
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec;
}

// Windows-1252 is Latin-1 but in 0x80..0x9F: its characters there as the code page's converter gives
// them, the five bytes the code page leaves undefined (81, 8D, 8F, 90, 9D) as the C1 controls of their value.
constexpr char16_t kFrom80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                  0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                  0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Where the first byte of 0x80..0x9F (100x xxxx) stands, -1 when there is none. A file is mostly
// plain text: eight bytes are looked at together, each byte's bits 6 and 5 shifted onto its bit 7.
qsizetype firstFrom80(const char* p, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        if ((w & ~(w << 1) & ~(w << 2) & 0x8080808080808080ull) != 0) break;
    }
    for (; i < n; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xe0) == 0x80) return i;
    return -1;
}
}  // namespace

QByteArray toAnsi(const QString& text)
{
    // Windows-1252 keeps ASCII as it is: a text of nothing else (nearly every log line and file
    // line) needs no converter.
    if (!text.isEmpty() && QtPrivate::isAscii(text)) return text.toLatin1();
    return cp1252()->fromUnicode(text);
}
QString fromAnsi(const QByteArray& bytes)
{
    // By the table, not the converter: a file of plain text is one copy. No bytes give an empty
    // text, never a null one, as the converter gives.
    if (bytes.isEmpty()) return QString(QLatin1String(""));
    QString text = QString::fromLatin1(bytes);
    const qsizetype first = firstFrom80(bytes.constData(), bytes.size());
    if (first < 0) return text;
    char16_t* const c = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = first; i < text.size(); ++i)
        if (c[i] >= 0x80 && c[i] < 0xa0) c[i] = kFrom80[c[i] - 0x80];
    return text;
}

HeldAppendFile::HeldAppendFile(const QString& path) : path_(path), outer_(tHeld) { tHeld = this; }

HeldAppendFile::~HeldAppendFile() { tHeld = outer_; }

void appendAnsi(const QString& path, const QString& text)
{
    HeldAppendFile* held = tHeld;
    while (held && held->path_ != path) held = held->outer_;
    const QByteArray bytes = toAnsi(text);
    if (!held) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) accessFailed(path);
        if (f.write(bytes) != bytes.size() || !f.flush()) accessFailed(path);
        return;
    }
    if (!held->file_) {
        auto f = std::make_unique<QFile>(path);
        if (!f->open(QIODevice::WriteOnly | QIODevice::Append)) accessFailed(path);
        held->file_ = std::move(f);
    }
    // Each line reaches the file as it is said; after a failure the next line opens it anew.
    if (held->file_->write(bytes) != bytes.size() || !held->file_->flush()) {
        held->file_.reset();
        accessFailed(path);
    }
}

QString localPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(p);
}

}  // namespace hemora
