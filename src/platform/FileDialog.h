// The open-file dialog of the platform layer. In tests it answers from the same script as the
// message boxes and is recorded in script::shown() as kind "OpenFile" (prompt: the start folder,
// title: the dialog's title, answer: the chosen path, "" when cancelled).
#pragma once
#include <QString>
#include <optional>

namespace platform {

// Lets the user pick one existing file. `fileName` is preset in the name field, `filter` is written
// as "Description (*.ext)|*.ext" with further pairs after "|". std::nullopt when cancelled.
std::optional<QString> GetOpenFileName(const QString& title, const QString& startFolder, const QString& fileName,
                                       const QString& filter);

// Lets the user name a file to write (Qt's filter notation, "PDF (*.pdf)"); std::nullopt when
// cancelled. Scripted as the open-file dialog, recorded as kind "SaveFile".
std::optional<QString> GetSaveFileName(const QString& title, const QString& filter);

namespace script {
void answerFile(const QString& path);  // next open-file dialog: this file
void cancelFile();                     // next open-file dialog: cancelled (also when nothing is queued)
}  // namespace script

}  // namespace platform
