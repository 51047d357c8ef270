// The SAP findings outboxes: one message is a header row and its field rows, both keyed by
// workstation, stamp, patient and admission. The blood-group findings go to RFCBefMain /
// RFCBefDetail, the unit findings to RFCKonBefMain / RFCKonBefDetail; both use the same record
// classes. The gateways never show a message: the caller tests IsError after every call.
#pragma once
#include "core/CDBGateway.h"

#include <memory>

class CRFCBEFMAIN {
public:
    QString RfcKill, RfcKillNr, WannSende, WEREIN, SendeStatus, GetRFCDLC, MAC, AUFNAHME, Pnr, WANNEIN, compname;
};

class CRFCBEFDETAIL {
public:
    QString Gruppe, WEREIN, RFCWERT, RFCTDLS, lfdnr, AUFNAHME, Pnr, WANNEIN, compname;
};

using CRFCBEFMAINS = hemora::RecordCollection<CRFCBEFMAIN>;
using CRFCBEFDETAILs = hemora::RecordCollection<CRFCBEFDETAIL>;

namespace hemora::rfc {

// The shared working of the header and field-row gateways of both outboxes. An Insert that
// succeeds leaves an earlier error of the same object standing; a Query read to the end clears it.
class OutboxGateway : public CDBGateway {
protected:
    void insertKeepingError(db::Database& db, const QString& table,
                            const std::function<void(QStringList& columns, QVariantList& values)>& build);
};

class MainGateway : public OutboxGateway {
public:
    CRFCBEFMAINS Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db);
    void Insert(const CRFCBEFMAIN& rec, db::Database& db);

protected:
    MainGateway(const char* table, bool killColumns) : table_(table), killColumns_(killColumns) {}

private:
    const char* table_;
    bool killColumns_;
};

class DetailGateway : public OutboxGateway {
public:
    CRFCBEFDETAILs Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, db::Database& db);
    void Insert(const CRFCBEFDETAIL& rec, db::Database& db);

protected:
    explicit DetailGateway(const char* table) : table_(table) {}

private:
    const char* table_;
};

}  // namespace hemora::rfc

// RFCBefMain: reads RfcKillNr and RfcKill only with RFC_KILL_OLD_BEFUND 1.
class CDBRFCBEFMAIN : public hemora::rfc::MainGateway {
public:
    CDBRFCBEFMAIN() : MainGateway("RFCBefMain", true) {}
};

// RFCKonBefMain: never reads RfcKillNr and RfcKill.
class CDBRFCKONBFMAIN : public hemora::rfc::MainGateway {
public:
    CDBRFCKONBFMAIN() : MainGateway("RFCKonBefMain", false) {}
};

class CDBRFCKONBEFDETAIL : public hemora::rfc::DetailGateway {
public:
    CDBRFCKONBEFDETAIL() : DetailGateway("RFCKonBefDetail") {}
};

// RFCBefDetail; holds a unit-finding detail gateway that nothing in the program uses.
class CDBRFCBEFDETAIL : public hemora::rfc::DetailGateway {
public:
    CDBRFCBEFDETAIL() : DetailGateway("RFCBefDetail") {}
    // Reading creates the held gateway when there is none; writing replaces it.
    std::shared_ptr<CDBRFCKONBEFDETAIL> getCDBRFCKONBEFDETAIL();
    void setCDBRFCKONBEFDETAIL(std::shared_ptr<CDBRFCKONBEFDETAIL> gateway) { kon_ = std::move(gateway); }

private:
    std::shared_ptr<CDBRFCKONBEFDETAIL> kon_;
};

namespace hemora::rfc {

// The message stamp in the WANNEIN form ("yyyy.MM.ddHH:mm:ss").
QString stamp(const QDateTime& at);
// The stamp for a new message: `at`, or the first later second for which the outbox `mainTable`
// holds no header with this workstation, patient and admission, so that two messages never share
// a key (their status update and deletion address the key).
QString freeStamp(const char* mainTable, const QString& compname, const QString& pnr, const QString& aufnahme,
                  const QDateTime& at, db::Database& db);
// The header a new message starts with: this workstation and user, status -1 (being written).
CRFCBEFMAIN openingHeader(const QString& wannein, const QString& pnr, const QString& aufnahme, const QString& kisnr);

}  // namespace hemora::rfc
