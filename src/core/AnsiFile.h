// Small file helpers of the common routines: appending lines in the workstation's ANSI code page
// (Windows-1252) and turning a path from the settings (backslashes allowed) into a local one.
#pragma once
#include <QByteArray>
#include <QString>

namespace hemora {

// Appends the text, converted to Windows-1252, to the file (created when missing); raises
// HemoraError 75 when the file cannot be opened or written.
void appendAnsi(const QString& path, const QString& text);
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);
// A path as the settings write it ("c:\x\y" or "/x/y") with the local separators.
QString localPath(const QString& path);

}  // namespace hemora
