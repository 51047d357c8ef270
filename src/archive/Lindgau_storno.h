// Cancellation of documents handed to the association's archive: the start of the archive's
// cancel program, the cancellation of a unit's transfusion report after a status correction, the
// cancellation of an archived finding, and the display name written into a cancellation.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hemora {
class Released;
}

namespace hemora::db {
class Database;
}

namespace Lindgau {

// Starts LDGAStornobef.exe from WIN7APP_PATH without a shell and without waiting; its arguments
// apart: the case number, the request id, the mode and the document id, each right-trimmed. A
// 20-character case number is compacted to 16 in `az`. Without a case number it says so and
// starts nothing. A program that cannot be started raises.
void StartStornoBef(const QString& befundId, QString& az, const QString& mode, const QString& dokId);

// Cancels the unit's oldest "FERTIG" transfusion report (one with an archive id before one
// without): its "STORNO" row, the report's mark ("FERTIGS"; a report without archive id keeps
// "FERTIG" and the row is marked) and the cancelled
// report's PDF under the row's name in one unit of work on a connection of its own; a PDF that
// cannot be made or put there leaves none of them. No report: nothing, no message. Errors reach
// the caller. With `only`, of the reports with those ids alone.
void StornoKonsVerab(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart,
                     hemora::db::Database& db1, const std::optional<QStringList>& only = std::nullopt);

// The status correction's cancellation of the unit's report: StornoKonsVerab, and where it fails
// (the copy folder or the archive's table not reachable) the cancellation kept as pending for the
// unit, its error passed on; one that goes through, or finds no report left, clears it. Only the
// reports the kept row names are cancelled (a row naming none: every finished one); without a kept
// row nothing is owed and nothing is cancelled.
void StornoKonsVerabOrKeep(const QString& pnr, const QString& aufnahme, const QString& knr, const QString& bart,
                           hemora::db::Database& db1);

struct PendingCancellation {
    QString pnr, aufnahme, knr, bart, wannein, fehler;
};
// The pending cancellations, oldest first; of one unit when knr is given.
QList<PendingCancellation> pendingCancellations(hemora::db::Database& db1, const QString& knr = QString(),
                                                const QString& bart = QString());
// Each pending cancellation tried again; those that fail stay. Returns those left.
QList<PendingCancellation> retryPendingCancellations(hemora::db::Database& db1);

// Cancels an archived finding: finds its header by the archive's document id and the patient (the
// status word chooses the newest of that word among several, else the newest), or by case number
// and patient when the user agrees, writes the cancellation header with its request row and tells
// the user. Errors reach the caller.
// Only from a release step: the cancellation header is handed over under its grant.
void StornoBefund4DokID(const hemora::Released& r, const QString& az, const QString& dokId, const QString& validStatus, const QString& pnr,
                        hemora::db::Database& db1);

// "Titel Name vorname" of the user's active pcode row (code compared as a number), read on a
// connection of its own; "" without a row.
QString GetUserName4Code(const QString& code);

}  // namespace Lindgau
