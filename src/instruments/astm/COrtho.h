// The Ortho analyser's results in the program's terms: a reaction score as a strength, a test group
// as the program test code, a test and position as the result position the takeover files a value
// under, all from the Ortho columns of ASTMResultDef. No state; no message. A failed read counts as
// no rows.
#pragma once
#include "core/Db.h"

#include <QString>

class COrtho {
public:
    // "0", "5", "10", "20", "30", "40" at the start of a score of two characters or more.
    QString OrthoDetailStaerke(const QString& sScore) const;
    // The single "0" and "5" too, but no longer score beginning "0" or "5".
    QString OrthoDetailStaerkeR(const QString& sScore) const;
    // HEMORATEST of the last row of the group, or "NOFOUND".
    QString GetHemoraTestID4Ortho(const QString& sOTestGr, hemora::db::Database& db) const;
    // The first OHEMORATEST2 of the group that is not blank, unchanged; or "".
    QString GetOrthoHemoraTest2(const QString& sOTestGr, hemora::db::Database& db) const;
    short GetOrthoHemoraPosResult(const QString& sOTestGr, const QString& sOTest, const QString& sHemoraTest,
                                  hemora::db::Database& db) const;
    // Also writes "HemoraPos bestimmen - " ... " Pos = " n to the general analyser log.
    short GetOrthoHemoraPosWithHemoraTest(const QString& sHemoraTest, const QString& sOTestGr, const QString& sOTest,
                                          const QString& sOPos, hemora::db::Database& db) const;
    // The position of the row with the greatest HEMORADETAIL, or -1.
    short GetOrthoHemoraPos(const QString& sOTestGr, const QString& sOTest, const QString& sOPos,
                            hemora::db::Database& db) const;
    // The position of the row with the smallest HEMORADETAIL, or -1.
    short GetOrthoHemoraPos99(const QString& sOTestGr, const QString& sOTest, const QString& sOPos,
                              hemora::db::Database& db) const;
    short GetOrthoDefs4OAnz(const QString& sOTestGr, hemora::db::Database& db) const;

    // A TESTPOS text as a number: its leading number (0 without one), rounded to the nearest
    // integer with halves to the even one; beyond 16 bits raises an overflow.
    static short TestPosNumber(const QString& sTestPos);
};
