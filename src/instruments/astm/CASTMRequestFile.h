// The file side of the analyser link: the work file of one sender's open orders for the analyser,
// and the name of the exchange file the analyser answers in.
#pragma once
#include "core/Db.h"

namespace hemora {
class Released;
}

#include <QString>

namespace CASTMWork {

// Appends the open orders of sSenderID to sFile (with bRepeat -1: every sender's "WAITR" orders),
// framed by H and L lines with ASTM 1, each its P line renumbered and its O line, and stores each
// order anew as "WAITR", each checked again under lock in its unit of work (an order replaced or
// answered since the read is left out); only an order whose row committed is written. The file is
// put over sFile whole. bSent becomes -1 when one was. Database failures are shown; a file that
// cannot be written raises.
void WriteNewRequestfile(const hemora::Released& r, const QString& sSenderID, const QString& sFile, short& bSent, short bRepeat,
                         hemora::db::Database& db);

}  // namespace CASTMWork

class CASTMFile {
public:
    // ASTM_COMM_DIR, with a "\" appended to the held setting itself when it lacks one, followed by
    // ASTM_OUTFILE.
    QString CreateNextASTMExportFile();
    void setFileName(const QString& s) { fileName_ = s; }
    const QString& FileName() const { return fileName_; }

private:
    QString fileName_;
};
