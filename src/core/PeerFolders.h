// The folders other programs collect our files from. They are read here only, so every writer into
// one is found by this name and writes through hemora::BesideFile: a peer never takes half a file.
#pragma once
#include <QString>

namespace hemora {

enum class PeerFolder {
    EdiSend,     // EDI\SEND_PATH: the supplier's EDI files
    EdiTrx400,   // EDI\EDI_TRX400: the transfusion messages' copy folder
    Hl7Befund,   // HL7BEFUNDDIR: the findings messages for the hospital system
    RepExport,   // REP_EXPORT_PATH: the findings text files for the hospital system
    MpaReport,   // MPA_REPORT: the findings copies for the archive
    ReportCopy,  // REPORT_COPY: the PDF copies the findings archive takes
    AstmComm,    // ASTM_COMM_DIR: the analyser's ASTM work files
    ArbplDr,     // DIAMED\ARBPLDR: the blood-group work-list files
};

// The folder as the site set it ("" when it is not set). ASTM_COMM_DIR ends in "\": the held setting
// gets it appended once.
QString peerFolder(PeerFolder key);
// Whether the site set the folder at all (not only blanks).
bool peerFolderSet(PeerFolder key);

}  // namespace hemora
