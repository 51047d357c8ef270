// Shared helpers of entry fields and time stamps, the diagnostic logs of the hospital-system SQL
// and of print-outs, and the daily-run check.
#pragma once
#include <QString>

namespace hemora::db {
class Database;
}

namespace mod_tools {

// The WANNEIN stamp of now: "yyyy.mm.ddhh:mm:ss", 18 characters, no separator.
QString CreateWannein();
// A stored date ("yyyy.mm.dd") or time stamp ("yyyy.mm.ddhh:mm:ss") as a person reads it:
// "dd.mm.yyyy" and "dd.mm.yyyy hh:mm:ss"; any other text comes back unchanged.
QString ShownStamp(const QString& stored);

// Format checks of typed values.
bool validate_hhmm(const QString& sZeit);
bool validate_ddmmyyyy(const QString& thedate);
bool validate_kommastellen(const QString& sZahl, int iAnzKomma);

// Key filters for key-press events: the code becomes 0 when the field must ignore the key.
void only_number(int& iCheck);
void Only_Number_komma(int& iCheck);
void Only_Number_doublepoint(int& iCheck);
void only_number_point(int& icheck);

// "ddmmyyyy" -> "dd" + mark + "mm" + mark + "yyyy".
void create_dd_mm_yyyy(QString& sdate, const QString& sdatemark);

// Hospital-system SQL trace (<workstation>_sqltext.text in the program folder).
void PCS_LOG_SQLSTMT(const QString& SqlStmt, const QString& VonWo);
// Print-out log (PrintOutLogging<yyyymmdd>.txt), only while REPORT_LOGGING is 1.
void PrintOutLogging(const QString& sText);

// Daily-run check: True when the daily job has been started today (and, for the first form,
// has also ended today). When it has not, starts it, re-stamps heute.datum and answers False.
bool bCheckDaylyRun4Today(hemora::db::Database& db);
bool bCheckDaylyRun4Today2(hemora::db::Database& db);
// Starts the autologous daily program eigenblut\eb_daily.exe below WIN7APP_PATH.
void StartEbDaily();

}  // namespace mod_tools
