// The findings exports to the hospital systems: the KIS findings text file with its serology
// blocks, the HL7 findings outbox, the PCS findings queue and its sender.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace HMLOCREP_1 {

using hemora::db::Database;

// Line output of the KIS findings file: every line ends with a single LF, one byte a character.
void WriteZeile(const QString& zeile, QFile& ff);
// The pieces a long text is broken into (only at blanks, never trimmed); more than 30 pieces is
// error 9 before anything is written.
QStringList anmPieces(const QString& Anm);
// The 4-character line-number field.
QString zeilenFeld(int zeile);
// Writes every piece as BT, line number, 24 blanks and the piece; zeile advances per line.
void format_anm(const QString& Anm, short& zeile, QFile& ff, const QString& BT);
// The same, the first piece on the caller's heading line behind 2 blanks.
void format_anm_Varden(const QString& Anm, short& zeile, QFile& ff, const QString& BT, const QString& kopfzeile);

// The KIS findings text file (standard layout). rh and rhform may be replaced for the caller.
void befundschreiben(const hemora::Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, const QString& Kell,
                     const QString& station, const QString& Pnr, const QString& jobnr, Database& db1);

// The KIS findings text file in the customer layout (BGRBEFUND_VARDEN_VERSION 1): the standard file's
// writer with the customer's header record, lines 2 and 3, the shortened Kell text and the long
// results on their heading line. rh, rhform and Kell may be replaced for the caller. It registers
// with no error handler: a failure reaches the caller's.
void befundschreiben_Varden(const hemora::Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, QString& Kell,
                            const QString& station, const QString& Pnr, const QString& jobnr, Database& db1);

// The HL7 findings outbox: one hand-over of the finding and the job's print lines.
void befundschreiben_HL7(const hemora::Released& r, const QString& kisnr, const QString& BGR, const QString& rh, const QString& rhform,
                         const QString& kell, const QString& station, const QString& konto, const QString& Pnr,
                         const QString& Aufnahme, const QString& name, const QString& vorname, const QString& gebdat,
                         const QString& geschlecht, const QString& jobnr, Database& db1);
// The analysis short name of a print line's kind; Analyse is left as it was without a match.
void check_analyse(QString& Analyse, const QString& art);

// The PCS findings hand-over: the 118-character findings text into the queue pat_befund and,
// with PCS_BEFUNDSCHREIBEN 1, the sender.
void befundschreiben_BGR_PCS(const hemora::Released& r, const QString& kisnr, QString& bgr, const QString& rh, const QString& rhform,
                             const QString& Kell, const QString& station, long konto, const QString& Pnr,
                             const QString& aufnahme, const QString& name, const QString& vorname,
                             const QString& gebdat, const QString& geschlecht, const QString& jobnr, Database& db1);
// The findings text of the hand-over (118 characters); inhalt/anm: the job's last print line.
QString pcsBefundText(const QString& bgr, const QString& rh, const QString& rhform, const QString& Kell,
                      const QVariant& inhalt, const QVariant& anm);

// The findings archive's index file beside the archive copy (MPA_REPORT, gMpaFileName).
void befundschreiben_MPA(const hemora::Released& r, const QString& kisnr, const QString& befundid);

}  // namespace HMLOCREP_1

namespace Write_spec_for_hemora {

// Sends the PCS findings queue into the PCS database of the first active 'W' row of landxrb.
void write_befund_to_pcs(hemora::db::Database& db_hemora);

// A date of the queue as the PCS statement receives it: day, month and year from their digit
// positions only; anything else gives "". dmy: "dd.mm.yyyy" in (dayFirst: out day first),
// else "yyyy.mm.dd" in (always month first).
QString pcsDate(const QString& stored, bool dmy, bool dayFirst, bool slashes);

}  // namespace Write_spec_for_hemora

namespace hemora::findings {

// Registers the exports with the findings print (once, at start-up).
void installFindingsExports();

}  // namespace hemora::findings
