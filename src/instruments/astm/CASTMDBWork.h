// Gateway of the analyser exchange tables ASTMSamples and ASTMSampleDetail and of the result
// definitions ASTMResultDef. Never shows a message: the caller reads IsError / ErrorText right
// after each call. A new row replaces the older rows of its key (one active row per key), the
// Ortho inserts replace nothing.
//
// An operation that runs two statements runs them as one unit of work: when it fails nothing of
// it stays. Inside a caller's unit of work a failing write is not recorded but raised to that
// unit, which then rolls back (or retries) as a whole.
#pragma once
#include "core/CDBGateway.h"
#include "instruments/astm/CASTMRecords.h"

#include <functional>

// One row of ASTMResultDef for the plain mapping.
class CASTMResultDef {
public:
    QString HemoraDetail, TestPos, HemoraTest;
};
// One row of ASTMResultDef for the Ortho mapping.
class cASTMResultDefOrtho {
public:
    QString OHemoraTest2, OPos, OTest, OTestGr, HemoraDetail, TestPos, HemoraTest;
};
using CASTMResultDefs = hemora::RecordCollection<CASTMResultDef>;
using CASTMResultDefOrthos = hemora::RecordCollection<cASTMResultDefOrtho>;

class CASTMDBWork : public hemora::CDBGateway {
public:
    // ASTMSTATUS "NEW" on the ASTMSamples rows that meet the conditions.
    void Back2OpenOrder(const CSQLWheres& CWheres, hemora::db::Database& db);
    // AKTIV 0 on the ASTMSamples rows of the first list and the ASTMSampleDetail rows of the second.
    void DeactivateASTMSamplesOrtho(const CSQLWheres& CWheresSamples, const CSQLWheres& CWheresDetail,
                                    hemora::db::Database& db);
    // AKTIV 0 on the ASTMSamples rows that meet the conditions.
    void DeactivateASTMSamples(const CSQLWheres& CWheres, hemora::db::Database& db);

    // "Select * from <table> " + conditions + sort; each property from its column, a missing or
    // NULL column empty; the rows read so far when reading fails.
    CASTMResultDefs QueryASTMResultDef(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    CASTMResultDefOrthos QueryASTMResultDefOrtho(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                                 hemora::db::Database& db);
    cASTMSampless QueryASTMSamples(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    // The same rows, each with the newer order waiting for its own run (cASTMSamples::newerOrder)
    // and whether the analyser corrected it (cASTMSamples::corrected) in the same statement.
    cASTMSampless QueryASTMSamplesJudged(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
    // The read of the newest order of a sample's patient, test and unit placed after its answer and
    // still waiting ("NEW", "WAITR"): each argument the expression of the sample's trimmed value
    // (its unit without "-"), a bound "?" or the outer row's column.
    static QString newerOrderRead(const QString& pnr, const QString& test, const QString& unit, const QString& filed);
    // The conditions of a run's corrections as the analyser filed them ("KORR"): the detail rows
    // `alias` ("" or "k.") of patient, test, sample number and stamp (each trimmed) and unit (trimmed,
    // "" for none), each argument a bound "?" or the outer row's expression.
    static QString correctionRows(const QString& alias, const QString& pnr, const QString& test, const QString& kisnr,
                                  const QString& filed, const QString& unit);
    cASTMSampleDetails QueryASTMSampleDetail(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys,
                                             hemora::db::Database& db);

    // Stamps the record (WANNEIN now, AKTIV -1), inserts it and deactivates the older rows of its
    // key. A failure's text ends with a blank and the statement that failed.
    void InsertASTMSamples(cASTMSamples& rec, hemora::db::Database& db);
    // Inserts the record with the given stamp and AKTIV -1; replaces nothing.
    void InsertASTMSamplesOrtho(cASTMSamples& rec, const QString& sWannEin, hemora::db::Database& db);
    // Stamps the record (WANNEIN now), inserts it as AKTIV holds it and deactivates the older
    // detail rows of its key. KISNR is not written.
    void InsertASTMSampleDetail(cASTMSampleDetail& rec, hemora::db::Database& db);
    // Inserts the detail record with the given stamp, KISNR included; replaces nothing.
    void InsertASTMSampleDetailOrtho(cASTMSampleDetail& rec, const QString& sWannEin, hemora::db::Database& db);

private:
    // Runs the statements of one operation as one unit of work (see above). `statement` holds
    // the statement running when it fails; with appendStatement it ends the error text.
    void write(hemora::db::Database& db, const std::function<void(QString& statement)>& body, bool appendStatement = false);
    void insertSamples(cASTMSamples& r, hemora::db::Database& db, bool replace);
    cASTMSampless querySamples(const QString& head, const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db,
                               bool judged);
    void insertDetail(cASTMSampleDetail& r, hemora::db::Database& db, bool ortho);
};

namespace CASTMAllg {
// The sender id of analyser link `nummer`: the active syspara row "ASTM_SENDERID" + nummer (the
// last one read wins), or "NOID". A database failure raises to the caller.
QString GetSenderID(const QString& nummer, hemora::db::Database& db);
}  // namespace CASTMAllg
