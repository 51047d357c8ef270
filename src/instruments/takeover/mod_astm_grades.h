// The analyser's reaction grades in the program's notation, the split of an Rh formula into its
// C, D and E parts, and the general analyser log.
#pragma once
#include <QString>

namespace mod_astm {

// Upper-cases sOrigresult in place and sets sHemoraResult to the program's grade ("NI", "-", "+"
// to "++++"); a grade it does not know leaves sHemoraResult as passed.
void CreateResult1(QString& sOrigresult, QString& sHemoraResult);
// "NI" (any case) gives "NI" and three empty parts; otherwise sHemoraResult is the text as it
// came and the parts are cut at the first C, D and E regardless of case.
void CreateResult2(const QString& sOrigresult, QString& sHemoraResult, QString& sErgC, QString& sErgD, QString& sErgE);
// Appends "\"" + text + " -- yyyymmddhhnnss\"" and CR LF to ASTMORTHOLOGDIR (empty: the workstation
// folder) + "ASTMGenLog" +
// yyyymmdd + ".txt" (Windows-1252); a file that cannot be written raises to the caller.
void WriteASTMGenLog(const QString& text);

}  // namespace mod_astm
