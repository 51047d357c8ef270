// An answer file a peer collects under one name, as the simulated instruments write it: beside its
// place and renamed in (sim::PeerFile). When the name is taken (the taker has not renamed the
// last answer yet) or earlier answers still wait for it, the new one waits beside under its own
// numbered name "~<name>.<n>.wait", which no taker collects, and the waiting ones go in, oldest
// first, as soon as the taker has renamed the file before them. A file is never removed or replaced.
#pragma once
#include "PeerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace hemora::sim::answerfile {

// The answers waiting for `name` in `folder`, oldest first.
inline QStringList waiting(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QStringList out;
    for (const QString& w : dir.entryList({QStringLiteral("~") + name + QStringLiteral(".*.wait")}, QDir::Files, QDir::Name))
        out << dir.filePath(w);
    return out;
}

// Moves the oldest waiting answer in when the name is free; its path, or "" when none went in.
inline QString moveWaitingIn(const QString& folder, const QString& name)
{
    const QStringList w = waiting(folder, name);
    const QString target = QDir(folder).filePath(name);
    // QFile::rename never replaces an existing file.
    if (w.isEmpty() || QFileInfo::exists(target) || !QFile::rename(w.first(), target)) return QString();
    return target;
}

// Puts `bytes` under `name` (see above): true when it went in, false when it waits. `where` is the
// path it stands under.
inline bool put(const QString& folder, const QString& name, const QByteArray& bytes, QString* where = nullptr)
{
    moveWaitingIn(folder, name);
    const QString target = QDir(folder).filePath(name);
    PeerFile f(target);
    f.write(bytes);
    const QStringList queue = waiting(folder, name);
    if (queue.isEmpty() && f.tryMoveIn(target)) {
        if (where) *where = target;
        return true;
    }
    int n = 0;
    if (!queue.isEmpty()) n = queue.last().section(QLatin1Char('.'), -2, -2).toInt();
    QString path;
    do path = QDir(folder).filePath(QStringLiteral("~%1.%2.wait").arg(name).arg(++n, 6, 10, QLatin1Char('0')));
    while (!f.tryMoveIn(path));
    if (where) *where = path;
    return false;
}

}  // namespace hemora::sim::answerfile
