// The findings documents for the archive: header, detail and request rows, their numbering, and the
// lookups of a document's lines and of a request's answer.
#pragma once
#include <QString>
#include <optional>
#include <QVariantList>

namespace hemora::db {
class Database;
}

namespace modLindgau4dll {

// The values of one header row in insert order (BEFUNDID to SVNR, without LFDNR and SENDENR).
struct BefundHeader {
    QString BEFUNDID, KH, PNR, AUFNAHME, VALIDSTATUS, HMRSTATUS, HMRSTATUSWANN, SENDESTATUS, BEGINNWANNEIN, ENDEWANNEIN,
        ERRORTEXT, ERRORNR, WANNEIN, VALIDWER, VALIDNAME, XMLVERSION, HEMORAVERSION, NAME, VORNAME, GEBDAT, GESCHLECHT,
        PID, AZ, STATION, BEFUNDDATEI, SVNR;
    // The validation module's and print marks and the preview's, written with the header where given.
    std::optional<short> VIDMODUL, VIDDRUCK, BEFUNDVORSCHAU;
};

// The values of one detail row (LFDNR comes from the running number).
struct BefundDetail {
    QString BEFUNDID, KH, PNR, AUFNAHME, BEREICH1, BEREICH2, BEREICH3, WAS, WERT, DRUCK_J_N, WANNEIN, WEREIN,
        HMRAUFNAHMEDATUM;
};

// Writes the header (LFDNR: the id's greatest + 1) and its request row ("WAIT") in one unit of
// work. SENDENR comes back as PNR "_" AUFNAHME "_" n, n counting the admission's headers.
void InsertBefundHeader(const BefundHeader& h, QString& sendeNr, hemora::db::Database& db1);

// Advances the running number, shows the progress at every tenth number and writes the row on the
// caller's connection. An empty WEREIN is stored (and comes back) as "0".
void WriteBefundDetail(BefundDetail& d, qint32& lfdNr, short vorschau, hemora::db::Database& db1);
// The same row on a connection of its own, committed before it returns; the caller's connection is
// not used. Never call it while the caller's connection holds a write unit of work.
void InsertBefundDetail(BefundDetail& d, qint32& lfdNr, hemora::db::Database& db1);
// The same on the caller's private connection (one that holds no unit of work and is used for
// nothing else meanwhile): a unit of work of its own, committed before it returns.
void InsertBefundDetailOn(BefundDetail& d, qint32& lfdNr, hemora::db::Database& own);

// REPORT_COPY + "\" + prefix + id + ".pdf": the PDF of a findings ("BGRBEF") document.
QString BefundDatei(const QString& befundId);

}  // namespace modLindgau4dll

namespace Lindgau {

// The twin writer of a cancellation: the archive's two document ids go into the header as well.
void InsertBefundHeader4DokID(const modLindgau4dll::BefundHeader& h, QString& sendeNr, const QString& portwerkDokId,
                              const QString& portwerkDokIdT, hemora::db::Database& db1);
// The greatest LFDNR of the document's detail rows, 0 without one.
qint32 MaxLfdNr4Befund(const QString& befundId, hemora::db::Database& db1);
// "RTRIM(BEFUNDID) = ?" for the document `befundId` (trimmed), its value added to `params`: the
// form the header's and detail's trimmed-id indexes answer (the tables grow with each finding).
QString befundIdIs(const QString& befundId, QVariantList& params);
// The document's admissions of house `kh` (HMRAUFNAHMEDATUM, KH, PNR, AUFNAHME), by admission and
// date, read from its detail rows; its values added to `params`.
QString documentAdmissions(const QString& befundId, const QString& kh, QVariantList& params);

}  // namespace Lindgau
