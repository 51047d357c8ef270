// Gateway of the analyser exchange tables ASTMSamples and ASTMSampleDetail: the inserts of an
// order. A new row replaces the older rows of its key (one active row per key). Never shows a
// message and never raises: the caller reads IsError / ErrorText right after each call.
#pragma once
#include "core/CDBGateway.h"
#include "instruments/astm/CASTMRecords.h"

class CASTMDBWork : public hemora::CDBGateway {
public:
    // Stamps the record (WANNEIN now, AKTIV -1), inserts it and deactivates the older rows of its key.
    void InsertASTMSamples(cASTMSamples& rec, hemora::db::Database& db);
    // Stamps the record (WANNEIN now), inserts it as AKTIV holds it and deactivates the older
    // detail rows of its key.
    void InsertASTMSampleDetail(cASTMSampleDetail& rec, hemora::db::Database& db);
};

namespace CASTMAllg {
// The sender id of analyser link `nummer`: the active syspara row "ASTM_SENDERID" + nummer (the
// last one read wins), or "NOID". A database failure raises to the caller.
QString GetSenderID(const QString& nummer, hemora::db::Database& db);
}  // namespace CASTMAllg
