// Module7, hospital-system part: the connection list lookup, the reconciliation of a hospital-system
// patient with the patient master, and the master changes with history.
#pragma once
#include "core/Db.h"

#include <QString>

namespace Module7 {

using hemora::db::Database;

// The connection data of one hospital and kind ('P', 'W', 'L'); without an active row every output
// keeps the caller's value, protocol also when the row's is empty (NULL).
void get_kh_landxrb(const QString& khname, QString& khnr, QString& dsn, QString& Database, QString& uid, QString& pwd,
                    QString& protocol, const QString& hmr_duko, hemora::db::Database& db1);

// Reconciles the hospital-system patient on the admission screen's panel with the patient master,
// lists the matches in SSDataGrid1 and sets the panel's buttons. i_OK: the reconciliation code.
void set_grid(short& i_OK, Database& db1);

// One hospital value taken into the master after the user agreed (i_Art 1 LIC ... 6 sex).
void Patientenstamm_Aendern(const QString& s_Message, short i_Art, const QString& s_Wert, const QString& s_Pnr,
                            bool& bEditYes, const QString& sWertLokal, Database& db1);
// Blood group, Rh formula and Kell of the master replaced with history, without a question.
void Patientenstamm_Aendern4BGR(const QString& sPNR, const QString& sBGR, const QString& sRHFO, const QString& sKELL,
                                Database& db1);

// Fills the hospital-system slots of the lookup services (once, at start-up).
void installHospitalServices();

}  // namespace Module7
