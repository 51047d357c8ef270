// mod_rhformel: the Rh-formula request and result rows of an admission, the weak-D long text and
// the Rh pos-neg mark on the determination rows and the patient master.
#pragma once
#include "core/Db.h"

#include <QString>

namespace mod_rhformel {

using hemora::db::Database;

// The time stamp "yyyy.mm.ddhh:mm:ss".
QString GetNow();
void Write2RhFormelAnf(const QString& Pnr, const QString& AUFNAHME, const QString& sbgr, Database& db1);
void WriteErgRhFormel(const QString& Pnr, const QString& AUFNAHME, const QString& sbgr, Database& db1);
void WriteErgDWLang(const QString& sPNR, const QString& sAUFNAHME, const QString& sDWLang, Database& db1);
void WriteErgDWLang4BGR(const QString& sPNR, const QString& sAUFNAHME, const QString& sDWLang, Database& db1);
void WriteRhPosNeg(const QString& sPNR, const QString& sAUFNAHME, short iPosNeg, bool bFirst, Database& db1);
void UpdateDWLang4Patstamm(const QString& sPNR, const QString& sDWLang, Database& db1);
// The blood group of the patient's active master row (the last one that has one), "" without.
void GetBGRRhFoKell4RhFormel(const QString& sPnr, QString& sbgr, Database& db1);
// The stored blood group on the Rh-formula entry of the open analysis screen.
void ShowAnaRhFormel(const QString& sbgr);
void UpdateRHPosNeg4Patstammm(const QString& sPNR, const QString& sRHPosNeg, Database& db1);

}  // namespace mod_rhformel
