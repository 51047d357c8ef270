// The supplier's transfusion message file: one WB08 line per administered unit, added to the
// open "TRANS" file of edidatei (written beside and put over it whole); a new file gets its WB04 head before it is registered, so an open
// row always names a file that begins with the institution record.
#include "units/frmKonsVerabreicht.h"

#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/TableLock.h"
#include "data/Module5.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace hemora;
using hemora::vb::trim;

namespace {

// A column read into a text where the file needs a value: NULL fails as it always did (94).
QString required(const db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull);
    return v.toString();
}

// The institution record: 22 fields, each followed by the separator; a NULL among the address
// fields is written as the column's name.
QString wb04Line(db::Database& db, const QString& sep)
{
    const db::Recordset rs = db.query(QStringLiteral("select * from whoami"));
    if (rs.isEOF()) throw HemoraError(err::NoCurrentRecord);
    const auto named = [&](const char* column) {
        const QVariant v = rs.field(QString::fromLatin1(column));
        return v.isNull() ? QString::fromLatin1(column) : trim(v.toString());
    };
    QStringList f(22, QString(""));
    f[0] = QStringLiteral("WB04");
    f[5] = trim(required(rs, "instname"));
    f[8] = named("strasse");
    f[10] = named("plz");
    f[11] = named("ort");
    f[14] = named("tel");
    f[17] = named("ctrcode");
    f[18] = named("instnr");
    QString line;
    for (const QString& field : f) line += field + sep;
    return line + QStringLiteral("\r\n");
}

QString fileName(short nr) { return QStringLiteral("T") + QStringLiteral("%1").arg(nr, 7, 10, QLatin1Char('0')); }

QByteArray readWhole(const QString& path)
{
    QFile f(path);
    if (!f.exists()) return {};
    if (!f.open(QIODevice::ReadOnly)) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + path);
    return f.readAll();
}

}  // namespace

void frmKonsVerabreicht::ediMsg(const transfusion::Administration& a)
{
    Proc p("[frmKonsVerabreicht] Private Sub ediMsg()");
    const QString sep = gEdiFieldSep.isEmpty() ? QString(QChar(9)) : gEdiFieldSep;

    // 1: the unit's line, whole before anything is written.
    QString line;
    bool built = false;
    p(1, [&] {
        QStringList f{QStringLiteral("WB08"), trim(a.knr), QString(""), QString(""), QString("")};
        const db::Recordset product =
            mDb_.query(QStringLiteral("SELECT bartcode, blutart, bezeichnun FROM blutart WHERE blutart = ?"), {trim(a.bart)});
        if (!product.isEOF()) {
            f << (product.isNull(QStringLiteral("bartcode")) ? QString("") : trim(product.text(QStringLiteral("bartcode"))))
              << QString("") << QString("") << trim(required(product, "blutart")) << QString("")
              << trim(required(product, "bezeichnun"));
        } else {
            // No product row: the six fields stay in place, empty, so every later field keeps its position.
            for (int i = 0; i < 6; ++i) f << QString("");
        }
        const QString& date = a.adminDate;
        const QString when = date.right(4) + QLatin1Char('/') + date.mid(3, 2) + QLatin1Char('/') + date.left(2) + QLatin1Char('/') +
                             (a.ediTime.isEmpty() ? QStringLiteral("00/00") : a.ediTime);
        f << when << QString("");
        const db::Recordset patient = mDb_.query(
            QStringLiteral("SELECT name, vorname, Geschlecht, gebdat, SVNR FROM patstamm WHERE pnr = ? AND aktiv = -1"), {a.pnr});
        if (patient.isEOF()) throw HemoraError(err::NoCurrentRecord);
        const QString sex = patient.isNull(QStringLiteral("Geschlecht")) ? QString() : trim(patient.text(QStringLiteral("Geschlecht")));
        const QString gebdat = required(patient, "gebdat");
        const QString birth = gebdat.mid(2, 1) == QLatin1String(".")
                                  ? gebdat.right(4) + QLatin1Char('/') + gebdat.mid(3, 2) + QLatin1Char('/') + gebdat.left(2)
                                  : gebdat.left(4) + QLatin1Char('/') + gebdat.mid(5, 2) + QLatin1Char('/') + gebdat.right(2);
        f << trim(required(patient, "name")) << trim(required(patient, "vorname"))
          << (sex == QLatin1String("M") ? QStringLiteral("M") : sex == QLatin1String("W") ? QStringLiteral("F") : QString(""))
          << birth << (patient.isNull(QStringLiteral("SVNR")) ? QString("") : trim(patient.text(QStringLiteral("SVNR"))))
          << trim(a.pnr) + trim(a.aufnahme) << (a.komplika ? QStringLiteral("N") : QStringLiteral("Y"));
        line = f.join(sep) + QStringLiteral("\r\n");
        built = true;
    });
    if (!built) return;

    // 2: the open file, or a new number drawn, its file created with the head and then registered,
    // in one unit of work that holds edidatei: two workstations never draw one number, and the
    // transfer command never marks a file shipped while a line goes into it.
    p(2, [&] {
        QString created;
        // What this unit put in place, so a retry after a failed commit never writes the line twice.
        QString placed;
        QByteArray placedBytes;
        try {
            mDb_.transaction([&] {
                // A retried unit of work draws again: the file of the failed try goes first.
                if (!created.isEmpty()) QFile::remove(created);
                created.clear();
                hemora::db::lockTables(mDb_, QStringLiteral("edidatei"));
                const db::Recordset open = mDb_.query(
                    QStringLiteral("SELECT nr FROM edidatei WHERE art = ? AND gesendet = 0 ORDER BY nr"), {QStringLiteral("TRANS")});
                QString path;
                QByteArray bytes;
                if (!open.isEOF()) {
                    const short nr = static_cast<short>(open.field(QStringLiteral("nr")).toInt());
                    path = localPath(peerFolder(PeerFolder::EdiSend) + fileName(nr) + QStringLiteral(".edi"));
                    bytes = readWhole(path);
                    if (path == placed && bytes == placedBytes) return;
                    // An open file that went missing starts again with its head.
                    if (bytes.isEmpty()) bytes = toAnsi(wb04Line(mDb_, sep));
                } else {
                    const auto highest = mDb_.scalar(QStringLiteral("SELECT MAX(nr) FROM edidatei WHERE art = ?"), {QStringLiteral("TRANS")});
                    const qlonglong next = (highest && !highest->isNull() ? highest->toLongLong() : 0) + 1;
                    if (next > 32767) throw HemoraError(err::Overflow);
                    const short nr = static_cast<short>(next);
                    path = localPath(peerFolder(PeerFolder::EdiSend) + fileName(nr) + QStringLiteral(".edi"));
                    bytes = toAnsi(wb04Line(mDb_, sep));
                    if (Proc::outcomeOf([&] { Module5::write_to_edidatei(nr, QStringLiteral("TRANS"), fileName(nr), 0, 0, mDb_); }) !=
                        Proc::Completed)
                        throw HemoraError(err::InternalError, QStringLiteral("Die Datei ") + fileName(nr) +
                                                                  QStringLiteral(" wurde nicht in edidatei eingetragen"));
                    created = path;
                }
                // The old content (or the new file's head) and the whole line beside, put over the file in
                // one rename as the unit's last act: the transfer never sees half a line. Should the
                // commit fail after it, the line stands in a file the lock kept open (a new file goes).
                bytes += toAnsi(line);
                // The line and the end of its due mark in one unit: a line never goes twice.
                transfusion::clearDue(mDb_, a, transfusion::Message::Edi);
                BesideFile out(path);
                out.write(bytes);
                out.replace();
                placed = path;
                placedBytes = bytes;
            });
        } catch (...) {
            // A file whose registration did not stand is no file of the queue.
            if (!created.isEmpty()) QFile::remove(created);
            throw;
        }
    });
}
