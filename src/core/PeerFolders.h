// The folders other programs collect our files from. They are read here only, so every writer into
// one is found by this name and writes through hemora::BesideFile: a peer never takes half a file.
#pragma once
#include "core/Db.h"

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
    AutoVue,     // syspara AUTOVUE_PATH: the AutoVue analyser's order files (read with a connection)
    AutoVueAlternative,  // ASTM_ALTERNATIV_DIR4AUFTRAG: where they go while that folder is missing
                         // ("BLANK": nowhere)
};

// The folder as the site set it ("" when it is not set). ASTM_COMM_DIR ends in "\": the held setting
// gets it appended once.
QString peerFolder(PeerFolder key);
// Whether the site set the folder at all (not only blanks).
bool peerFolderSet(PeerFolder key);
// A folder held in the database (AutoVue: its syspara row, trimmed; a null text when the site has no
// row); any other key as above.
QString peerFolder(PeerFolder key, db::Database& db);

}  // namespace hemora
