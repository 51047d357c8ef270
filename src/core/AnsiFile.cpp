#include "core/AnsiFile.h"

#include "core/HemoraError.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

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
}  // namespace

QByteArray toAnsi(const QString& text) { return cp1252()->fromUnicode(text); }
QString fromAnsi(const QByteArray& bytes) { return cp1252()->toUnicode(bytes); }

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
