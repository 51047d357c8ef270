#include "core/AnsiFile.h"

#include "core/HemoraError.h"

#include <QDir>
#include <QFile>
#include <QTextCodec>

namespace hemora {

namespace {
QTextCodec* cp1252()
{
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    return codec;
}
}  // namespace

QByteArray toAnsi(const QString& text) { return cp1252()->fromUnicode(text); }
QString fromAnsi(const QByteArray& bytes) { return cp1252()->toUnicode(bytes); }

void appendAnsi(const QString& path, const QString& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
    const QByteArray bytes = toAnsi(text);
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
}

QString localPath(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::toNativeSeparators(p);
}

}  // namespace hemora
