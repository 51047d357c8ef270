// The site's instrument server (CASTMServer) with the tests' one back door: an Ortho result row put
// in for a patient the test names, for the takeover tests that need a result row and no analyser run.
#pragma once
#include "instruments/astm/CASTMServer.h"

namespace hemora::sim {

class InstrumentSimulator : public CASTMServer {
public:
    using CASTMServer::CASTMServer;

    // An Ortho result of a known patient and program test code, its rows as the Ortho intake writes
    // them, its P and O lines made for the sample number; KNR "-" when no unit is named.
    bool storeOrthoResult(const QString& pnr, const QString& hemoraTest, const QString& kisnr, const QString& rLine,
                          db::Database& db, const QString& knr = QString());
    QString lastError() const { return lastError_.isEmpty() ? CASTMServer::lastError() : lastError_; }

private:
    QString lastError_;
};

}  // namespace hemora::sim
