// One analyser order: an ASTMSamples row "NEW" and its ASTMSampleDetail row "NEW"/"B_A" with the
// P and O lines, for the sender of analyser link 1. The admission writes the orders of its
// blood-group and antibody tests with it, unit assignment the crossmatch of a unit.
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora::astm {

struct AnalyserOrder {
    QString pnr, aufnahme;
    QString hemoraTest;            // the program test code ("BGR", "AKST", "KP", ...)
    QString astmTest1, astmTest2;  // the analyser test code and template name
    QString dayNumber;             // the day number: KISNR of the rows, specimen id of the O line
    QString patientId;             // surname, one blank, first name
    QString knr, bart;             // the unit of a crossmatch; empty for a patient test
    QString userCode;              // WEREIN of both rows
};

enum class OrderResult {
    Written,
    NoTestCode,    // no program or analyser test code: nothing written, nothing shown
    NoSender,      // no ASTM_SENDERID1: shown here, nothing written
    NoDayNumber,   // blank or "NOFOUND": nothing written; the caller tells the user its own way
    SampleFailed,  // the sample row could not be written: shown here, neither row stays
    DetailFailed,  // the detail row could not be written: shown here, neither row stays
};

// Settles the day number once the test code and the sender are known (the unit assignment asks
// the user then); blank or "NOFOUND" for none.
using DayNumberSource = std::function<QString()>;

// The specimen id of the O line: the day number, and for a unit "^" + ASTM_STARTCHAR4KONS + unit
// number + ASTM_PILOTID4KONS (each without trailing blanks).
QString specimenId(const AnalyserOrder& order);

// Writes the order with the analyser codes it holds (steps from the sender id on). A database
// failure of the sender lookup raises to the caller. The sample row and its detail row are one
// unit of work: the instrument server never holds an order it cannot send; a failure is shown
// after the rollback. Inside a caller's unit of work a failure raises to that unit instead.
// With `dayNumber` the order's day number is the one it settles after the sender check.
OrderResult writeAnalyserOrder(const AnalyserOrder& order, db::Database& db, const DayNumberSource& dayNumber = {});

// Reads the analyser codes of the program test code first (mod_astm.ReadASTMTest) into the order;
// no first code means no order. A settled day number is kept in the order.
OrderResult createAnalyserOrder(AnalyserOrder& order, db::Database& db, const DayNumberSource& dayNumber = {});

}  // namespace hemora::astm
