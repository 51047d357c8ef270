// The ASTM record lines of an analyser order or result and the rows of the exchange tables that
// carry them. A record holds its fields F01..Fnn as texts; a line is the fields joined by "|"
// (CASTMWork), without a line end; the file forms end each line with CR LF in Windows-1252.
#pragma once
#include "core/CDBGateway.h"

#include <QString>

#include <array>

namespace hemora {
class BesideFile;
}

// The fields of one record line, numbered from 1 as the record format counts them.
template <int N>
class CASTMRecord {
public:
    static constexpr int fieldCount = N;
    const QString& F(int n) const { return fields_.at(static_cast<size_t>(n - 1)); }
    void setF(int n, const QString& vData) { fields_.at(static_cast<size_t>(n - 1)) = vData; }
    QString FEnd;

private:
    std::array<QString, N> fields_;
};

using CASTMHeader = CASTMRecord<14>;
using CASTMPatientID = CASTMRecord<35>;
using CASTMTestOrder = CASTMRecord<31>;
using CASTMResult = CASTMRecord<14>;
using CASTMRequest = CASTMRecord<13>;
using CASTMEnd = CASTMRecord<3>;
// The manufacturer record and the components of a text keep no FEnd; it stays empty here.
using CASTMResultDetailM = CASTMRecord<6>;
using CASTMResultDetail10 = CASTMRecord<10>;

// One row of ASTMSamples; every column as text.
class cASTMSamples {
public:
    QString WerEinErg, WannEinErg, bart, KNR, kisnr, SenderID, AKTIV, WEREIN, WANNEIN, ASTMStatus, HemoraTest, AUFNAHME,
        Pnr;
    // Read only by CASTMDBWork::QueryASTMSamplesJudged: the stamp of a newer order waiting for its
    // own run (CASTMDBWork::newerOrderRead, as CASTMWork::newerOrder asks it).
    QString newerOrder;
    // Read only so too: a correction of the run stood when the row was read (CASTMDBWork::correctionRows,
    // as CASTMWork::correctionOf asks it).
    bool corrected = false;
};

// One row of ASTMSampleDetail; every column as text.
class cASTMSampleDetail {
public:
    QString kisnr, WerEinErg, WannEinErg, bart, KNR, AKTIV, ASTMT, ASTMR, ASTMP, ASTMO, SendeTyp, DetailStatus, WEREIN,
        WANNEIN, HemoraTest, AUFNAHME, Pnr;
};

using cASTMSampless = hemora::RecordCollection<cASTMSamples>;
using cASTMSampleDetails = hemora::RecordCollection<cASTMSampleDetail>;

namespace CASTMWork {
// The line of a record: each field without its trailing blanks, joined by "|", then FEnd as it
// stands. No line end.
template <int N>
QString WriteLine(const CASTMRecord<N>& r);
void WritePatient2String(const CASTMPatientID& cPat, QString& sTemp);
void WriteTestOrder2String(const CASTMTestOrder& cTestOrder, QString& sTemp);
// The file writers: one line and CR LF in Windows-1252 into the file written beside its place (the
// analyser takes it only once it is moved in whole). A short write raises.
void WriteHeader(const CASTMHeader& CHeader, hemora::BesideFile& out);
void WriteEnd(const CASTMEnd& cEnd, hemora::BesideFile& out);
void WritePatient(const QString& sTemp, hemora::BesideFile& out);
void WriteTestOrder(const QString& sTemp, hemora::BesideFile& out);
}  // namespace CASTMWork

namespace cDiamed {
// Writes the H line "H|\^&|||" + sender + "|||||||P|1|" + DateTime1 into the file.
void CreateHeader(const QString& sSenderID, hemora::BesideFile& out);
// Writes the L line "L|1|N" into the file.
void CreateEnd(hemora::BesideFile& out);
// The P line of an order: "P", the sequence number, the patient identification, 32 empty fields.
void CreatePatient(const QString& sSequence, const QString& sPID, QString& sTemp);
// The O line of an order: "O", the sequence number, the specimen id, an empty field, the universal
// test id "^^^" + test code + "^" + template name, 26 empty fields.
void CreateTestOrder(const QString& sSequence, const QString& sSampleNr, const QString& sTestName,
                     const QString& sTestTemplateName, QString& sTemp);
}  // namespace cDiamed

namespace mod_GenLibs {
// Now as the 18-character row stamp "yyyy.mm.ddhh:nn:ss".
QString GetDateTime1();
// Yes exactly when the path names an existing folder (an empty folder too); "\\" and "/" both
// separate. No message, nothing changed.
bool FolderExists(const QString& path);
}  // namespace mod_GenLibs
