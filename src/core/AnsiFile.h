// Small file helpers of the common routines: appending lines in the workstation's ANSI code page
// (Windows-1252) and turning a path from the settings (backslashes allowed) into a local one.
#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

namespace hemora {

// Appends the text, converted to Windows-1252, to the file (created when missing); raises
// HemoraError 75 when the file cannot be opened or written.
void appendAnsi(const QString& path, const QString& text);
QByteArray toAnsi(const QString& text);

// While it lives, appendAnsi to this path writes through one handle opened at the first line and
// flushed after each (a run that logs many lines opens its log once). Every writer of the path on
// the same thread goes through the same handle, so the lines stand in the order they were said;
// another thread's lines go to the file as before.
class HeldAppendFile {
public:
    explicit HeldAppendFile(const QString& path);
    ~HeldAppendFile();
    HeldAppendFile(const HeldAppendFile&) = delete;
    HeldAppendFile& operator=(const HeldAppendFile&) = delete;

private:
    friend void appendAnsi(const QString& path, const QString& text);
    QString path_;
    std::unique_ptr<QFile> file_;
    HeldAppendFile* outer_ = nullptr;
};
QString fromAnsi(const QByteArray& bytes);
// A path as the settings write it ("c:\x\y" or "/x/y") with the local separators.
QString localPath(const QString& path);

}  // namespace hemora
