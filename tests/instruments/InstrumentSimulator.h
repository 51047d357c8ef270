// Plays the instrument server against a real database: sends the open orders of its sender (they
// become "WAITR") and stores the analyser's results as the server does ("RESULT" rows with
// WEREIN -9999), through the same exchange-table gateway and record lines as the program.
// The instrument tests and the demo site's small program hemora-astmsim use it.
#pragma once
#include "core/Db.h"
#include "instruments/astm/CASTMRecords.h"

#include <vector>

namespace hemora::sim {

struct SentOrder {
    cASTMSamples sample;  // the "WAITR" row as written
    QString pLine, oLine;  // the order's record lines as the analyser got them
};

class InstrumentSimulator {
public:
    explicit InstrumentSimulator(QString senderId) : sender_(std::move(senderId)) {}

    // The active "NEW" orders of the sender in WANNEIN order, each re-inserted as "WAITR".
    std::vector<SentOrder> sendOpenOrders(db::Database& db);
    // A result for the sample number of an active "WAITR" order: an ASTMSamples row "RESULT" and
    // its ASTMSampleDetail row "RESULT"/"A_B" with the order's P and O lines and the R line, both
    // written together. False when no such order exists or the rows cannot be written.
    bool storeResult(const QString& kisnr, const QString& rLine, db::Database& db);
    // An Ortho result: both rows through the Ortho inserts with one stamp, AUFNAHME empty and KNR
    // "-" when the result names no unit; nothing is replaced.
    bool storeOrthoResult(const QString& pnr, const QString& hemoraTest, const QString& kisnr, const QString& rLine,
                          db::Database& db, const QString& knr = QString());
    const QString& lastError() const { return error_; }

private:
    QString sender_;
    QString error_;
};

}  // namespace hemora::sim
