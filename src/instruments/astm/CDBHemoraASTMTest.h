// Gateway of the test-code mapping ASTMTESTS: which analyser test codes a program test code has.
#pragma once
#include "core/CDBGateway.h"

class CHemoraASTMTest {
public:
    QString AKTIV, ASTMTest2, ASTMTest1, HemoraTest;
};

using CHemoraASTMTests = hemora::RecordCollection<CHemoraASTMTest>;

class CDBHemoraASTMTest : public hemora::CDBGateway {
public:
    // One row from the record's values as they stand (AKTIV as the number it holds). The site keeps
    // the table; no screen writes it.
    void Insert(const CHemoraASTMTest& rec, hemora::db::Database& db);
    // "Select * from ASTMTESTS " with the conditions and sort; the values as they stand.
    CHemoraASTMTests Query(const CSQLWheres& CWheres, const CSQLOrderBys& COrderBys, hemora::db::Database& db);
};
