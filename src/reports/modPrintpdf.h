// Printing an exported findings file and bringing the validation program's window to the front.
#pragma once
#include <QString>

namespace modPrintpdf {

// Hands the file to the system's print command for the printer (trailing blanks removed; no printer:
// the default one) and waits until the command has taken the job. A missing file, a missing command
// or a refused job is an error under "modPrintpdf" / "PrintPDF2": a findings copy is never lost
// without a word.
void PrintPDF2(const QString& sPathAndFileName, const QString& sPrinter);
// The print opens no viewer window, so there is never one to close.
void CloseAdobeReader();
// Puts both routines under the report output: each copy of an exported report through PrintPDF2
// and CloseAdobeReader, the archive output's front step through BringVidierungToFront.
void install();

}  // namespace modPrintpdf

namespace mod_Window_Functions {

// Under the application title "HEMORA-VIDIERUNG" (any case), the top-level window carrying that
// title comes to the front, active and maximised; under any other title nothing happens.
void BringVidierungToFront();

}  // namespace mod_Window_Functions
