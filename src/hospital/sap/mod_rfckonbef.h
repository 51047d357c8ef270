// The unit finding of a transfused unit as a message of the unit-findings outbox (RFCKonBefMain /
// RFCKonBefDetail), and the lookups it is assembled from. Every procedure works on its caller's
// open connection.
#pragma once
#include "core/Db.h"

#include <QString>

namespace mod_rfckonbef {

// Reads everything first, then writes the header (send status -1), up to 27 field rows (26 when the
// unit was not crossmatched; number 22 is then skipped) and sets the status to 0. A failed row is
// reported twice and the whole message is deleted again.
void KonBefRFC(const QString& sPNR, const QString& sAufnahme, const QString& sKons, const QString& sKonsNr,
               hemora::db::Database& db1);

// The admission's KIS number, request date (yyyymmdd) and time (hhmm); outputs for which no value
// is found keep what the caller passed in.
void ReadPatDat(const QString& sPNR, const QString& sAufnahme, QString& sKISNR, QString& sAnfdatum, QString& sAnfzeit,
                hemora::db::Database& db1);
// The issue of the unit (sbart, sKonsNr) to the admission: doctor code of the issuing user, issue
// date and time.
void ReadKonsAusDat(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sKonsNr,
                    QString& sAusMTA, QString& sAusDat, QString& sAusZeit, hemora::db::Database& db1);
void ReadKonto(const QString& sPNR, const QString& sAufnahme, QString& sKonto, hemora::db::Database& db1);
void ReadPatAna(const QString& sPNR, QString& sbgr, QString& sRHFaktor, QString& sRhFormel, QString& sKell,
                hemora::db::Database& db1);
void ReadVerabAnm(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sknr, QString& sAnm,
                  hemora::db::Database& db1);
void ReadBart(const QString& sbart, QString& sBez, QString& sEigBlut, bool& bKP, hemora::db::Database& db1);
void ReadKonsAna(const QString& sbart, const QString& sKonsNr, QString& sbgr, QString& sRHFaktor, QString& sRhFormel,
                 QString& sKell, hemora::db::Database& db1);
void ReadKTAna(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sKonsNr, QString& sKTBef,
               QString& sKTDatum, QString& sKTArzt, hemora::db::Database& db1);
void ReadVerab(const QString& sPNR, const QString& sAufnahme, const QString& sbart, const QString& sKonsNr, QString& sVerArzt,
               QString& sVerIndikation, QString& sVerDatum, QString& sVerZeit, QString& sVerZWAnm, const QString& sTempAnm,
               hemora::db::Database& db1);

}  // namespace mod_rfckonbef
