// Counting the program's copies on this desktop and reading one section of an INI file.
#pragma once
#include <QString>
#include <QStringList>

namespace Module1 {

// Adds the program's running copies on this desktop session (this one included) to
// gAppWindowCount; the caller sets it to 0 first.
void CountAppInstances();

// One top-level window as the enumeration sees it.
struct AppWindow {
    QString className;
    QString title;
};
// Counts a window of class "ThunderRT5Main" titled "Hemora"; always 1 (go on).
long EnumAppWindowsProc(const AppWindow& hwnd, long unused);

// The entries of a section, file order, each followed by one empty entry at the end; lines stays
// untouched when the section is missing or empty.
void ReadIniSection(const QString& file, const QString& section, QStringList& lines);

}  // namespace Module1
