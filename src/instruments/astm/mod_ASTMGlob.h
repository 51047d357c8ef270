// The analyser link's own held values beside the loaded settings: the error-box switch of the
// result intake, the folder of the two analyser logs and the error log itself.
#pragma once
#include <QString>

namespace mod_ASTMGlob {

// -1: the Ortho result intake shows its failures in a box before logging them. Nothing in the
// program sets it; the loader leaves it alone.
inline short gAstmShowErrorBox = 0;

// The start of a log file's name: ASTMORTHOLOGDIR as it stands (the file name follows without a
// separator), or the workstation folder with a separator when the setting is empty.
QString LogFilePrefix();

// Appends "hh:mm:ss", the patient number, the text and "-----", each ending CR LF (Windows-1252),
// to LogFilePrefix() + "ASTMErr" + yyyymmdd + ".txt"; a file that cannot be written raises.
void WriteASTMErrLog(const QString& sText, const QString& sPNR);

}  // namespace mod_ASTMGlob
