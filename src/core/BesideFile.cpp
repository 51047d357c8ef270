#include "core/BesideFile.h"

#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "core/Proc.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace hemora {

namespace {
[[noreturn]] void fileError(const QString& name)
{
    throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + name);
}
}  // namespace

BesideFile::~BesideFile()
{
    if (movedIn_ || file_.fileName().isEmpty()) return;
    file_.close();
    file_.remove();
}

void BesideFile::open(const QString& finalName)
{
    target_ = finalName;
    const QFileInfo place(finalName);
    // A name taken goes to the next; one whose holder renamed it away meanwhile (another process
    // moving its own file in) is tried again, a few times: a folder that refuses the file keeps failing.
    for (int i = 0, gone = 0; i < 100 && gone < 4;) {
        file_.setFileName(place.dir().filePath(QStringLiteral("~") + place.fileName() +
                                               (i ? QStringLiteral(".%1").arg(i) : QString()) + QStringLiteral(".part")));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return;
        if (QFileInfo::exists(file_.fileName())) ++i;
        else ++gone;
    }
    const QString name = file_.fileName();
    file_.setFileName(QString());
    fileError(name);
}

void BesideFile::write(const QByteArray& bytes)
{
    if (file_.write(bytes) != bytes.size()) fileError(file_.fileName());
}

void BesideFile::flushAndClose()
{
    if (!file_.isOpen()) return;
    if (!file_.flush()) fileError(file_.fileName());
    file_.close();
    if (file_.error() != QFileDevice::NoError) fileError(file_.fileName());
}

bool BesideFile::tryMoveIn(const Released& r, const QString& finalName)
{
    r.require();
    const QString name = finalName.isEmpty() ? target_ : finalName;
    flushAndClose();
    if (QFileInfo::exists(name)) return false;
    if (!file_.rename(name)) {
        if (QFileInfo::exists(name)) return false;
        fileError(name);
    }
    movedIn_ = true;
    return true;
}

void BesideFile::moveIn(const Released& r, const QString& finalName)
{
    const QString name = finalName.isEmpty() ? target_ : finalName;
    if (!tryMoveIn(r, name)) fileError(name);
}

void BesideFile::replace(const Released& r, const QString& finalName)
{
    r.require();
    const QString name = finalName.isEmpty() ? target_ : finalName;
    flushAndClose();
    // One rename over the target: a peer sees the old file or the whole new one, never a part.
    if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(name).constData()) != 0)
        fileError(name);
    movedIn_ = true;
}

bool madeWhole(const QString& file, const std::function<void()>& making)
{
    if (Proc::outcomeOf(making) != Proc::Completed) return false;
    const QFileInfo made(localPath(file));
    return made.isFile() && made.size() > 0;
}

void moveWholeIn(const Released& r, const QString& made, const QString& finalName)
{
    r.require();
    const QString from = localPath(made), to = localPath(finalName);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) fileError(finalName);
}

}  // namespace hemora
