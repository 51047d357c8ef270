// The supplier's transfusion message file: one WB08 line per administered unit, added to the
// open "TRANS" file of edidatei (written beside and put over it whole); a new file gets its WB04 head before it is registered, so an open
// row always names a file that begins with the institution record. A line that went into a file but
// whose due mark did not clear is not added again.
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
#include "platform/Platform.h"
#include "units/TransfusionMessages.h"
#include "data/Module5.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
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

// Where the unit's line goes: a TRANS file of the send folder and the length it had before it.
struct EdiNote {
    bool noted = false;
    QString file;
    qsizetype at = 0;
};

const QString kNoteFile = QStringLiteral("ediDatei");
const QString kNoteAt = QStringLiteral("ediStelle");

QJsonObject dueFacts(db::Database& db, const transfusion::Administration& a, bool& found)
{
    // Under its lock: a correction ending it waits, or has ended it.
    const db::Recordset rs = db.query(QStringLiteral("SELECT ANGABEN FROM KonsVerabMeldung WHERE MARKE = ? AND MELDUNG = ?") + db.forUpdate(),
                                      {a.dueMark, transfusion::messageCode(transfusion::Message::Edi)});
    found = !rs.isEOF();
    return found && !rs.isNull(QStringLiteral("ANGABEN")) ? QJsonDocument::fromJson(rs.text(QStringLiteral("ANGABEN")).toUtf8()).object()
                                                          : QJsonObject();
}

EdiNote readNote(db::Database& db, const transfusion::Administration& a)
{
    if (a.dueMark.isEmpty()) return {};
    bool found = false;
    const QJsonObject o = dueFacts(db, a, found);
    if (!o.contains(kNoteFile)) return {};
    return {true, o.value(kNoteFile).toString(), static_cast<qsizetype>(o.value(kNoteAt).toDouble())};
}

// False when the line has no due mark to note it on (it goes in at once, as before marks).
bool writeNote(db::Database& db, const transfusion::Administration& a, const QString& file, qsizetype at)
{
    if (a.dueMark.isEmpty()) return false;
    bool found = false;
    QJsonObject o = dueFacts(db, a, found);
    if (!found) return false;
    o[kNoteFile] = file;
    o[kNoteAt] = static_cast<double>(at);
    db.execute(QStringLiteral("UPDATE KonsVerabMeldung SET ANGABEN = ? WHERE MARKE = ? AND MELDUNG = ?"),
               {QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)), a.dueMark,
                transfusion::messageCode(transfusion::Message::Edi)});
    return true;
}

// The noted file is one of the queue (open or shipped; a shipped file stays in the send folder) and
// holds the line where the note says.
bool linePlaced(db::Database& db, const EdiNote& note, const QByteArray& line)
{
    if (note.file != fileName(static_cast<short>(note.file.mid(1).toInt()))) return false;  // only a name this writer forms
    if (!db.scalar(QStringLiteral("SELECT nr FROM edidatei WHERE art = ? AND datei = ?"), {QStringLiteral("TRANS"), note.file})) return false;
    const QByteArray bytes = readWhole(localPath(peerFolder(PeerFolder::EdiSend) + note.file + QStringLiteral(".edi")));
    return bytes.size() >= note.at + line.size() && bytes.mid(note.at, line.size()) == line;
}

}  // namespace

void frmKonsVerabreicht::ediMsg(const hemora::Released& r, const transfusion::Administration& a)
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
    // in a unit of work that holds edidatei: two workstations never draw one number, and the
    // transfer command never marks a file shipped while a line goes into it. A line for the open
    // file goes in only where its due mark notes it will (the file and the length before it), the
    // note committed first: a stop between the rename and the commit leaves the line in the file and
    // its mark due, and the next try finds it there (shipped or not) and only clears the mark.
    bool recordGone = false;
    p(2, [&] {
        QString created;
        const QByteArray ansiLine = toAnsi(line);
        bool done = false;
        try {
            for (int round = 0; !done; ++round) {
                // Each round either places the line or notes where it will go; another workstation
                // appending between note and line sends this one round again.
                if (round == 8) throw HemoraError(err::InternalError, QStringLiteral("Die EDI-Zeile der Konserve ") + trim(a.knr) +
                                                                          QStringLiteral(" fand keine ruhige Datei"));
                mDb_.transaction([&] {
                    // A retried unit of work draws again: the file of the failed try goes first.
                    if (!created.isEmpty()) QFile::remove(created);
                    created.clear();
                    hemora::db::lockTables(mDb_, QStringLiteral("edidatei"));
                    // The unit's row as the send and a correction lock it: a correction committed
                    // since the send's check took the record away, and its line with it.
                    const hemora::db::Params unitKey{trim(a.knr), trim(a.bart)};
                    mDb_.query(QStringLiteral("SELECT stat FROM blutban1 WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND aktiv = -1") +
                                   mDb_.forUpdate(),
                               unitKey);
                    mDb_.query(QStringLiteral("SELECT knr FROM ban1old WHERE RTRIM(knr) = ? AND RTRIM(bart) = ? AND aktiv = -1") +
                                   mDb_.forUpdate(),
                               unitKey);
                    recordGone = false;
                    if (!transfusion::recordStands(mDb_, a)) {
                        transfusion::dropUndoneRecord(mDb_, a.knr, a.bart, a.pnr, a.aufnahme);
                        recordGone = done = true;
                        return;
                    }
                    // Its mark gone: another workstation placed the line and took the mark out.
                    if (!a.dueMark.isEmpty()) {
                        bool due = false;
                        dueFacts(mDb_, a, due);
                        if (!due) {
                            done = true;
                            return;
                        }
                    }
                    const EdiNote note = readNote(mDb_, a);
                    if (note.noted && linePlaced(mDb_, note, ansiLine)) {
                        transfusion::clearDue(r, mDb_, a, transfusion::Message::Edi);
                        done = true;
                        return;
                    }
                    const db::Recordset open = mDb_.query(
                        QStringLiteral("SELECT nr FROM edidatei WHERE art = ? AND gesendet = 0 ORDER BY nr"), {QStringLiteral("TRANS")});
                    QString path;
                    QByteArray bytes;
                    if (!open.isEOF()) {
                        const short nr = static_cast<short>(open.field(QStringLiteral("nr")).toInt());
                        path = localPath(peerFolder(PeerFolder::EdiSend) + fileName(nr) + QStringLiteral(".edi"));
                        bytes = readWhole(path);
                        // An open file that went missing starts again with its head.
                        if (bytes.isEmpty()) bytes = toAnsi(wb04Line(mDb_, sep));
                        const bool here = note.noted && note.file == fileName(nr) && note.at == bytes.size();
                        if (!here && writeNote(mDb_, a, fileName(nr), bytes.size())) return;  // placed next round
                    } else {
                        // A new file is registered in the line's unit: one that did not stand is no file of the queue.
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
                    // one rename: the transfer never sees half a line. Should the unit fail after it, the line
                    // stands where its note says (a new file goes).
                    bytes += ansiLine;
                    BesideFile out(path);
                    out.write(bytes);
                    out.replace(r);
                    // The mark's end after the rename, in its unit: a failure here is a stop between the two.
                    Proc placed("[frmKonsVerabreicht] Private Sub ediLinePlaced()");
                    placed(1, [&] { transfusion::clearDue(r, mDb_, a, transfusion::Message::Edi); });
                    done = true;
                });
            }
        } catch (...) {
            if (!created.isEmpty()) QFile::remove(created);
            throw;
        }
    });
    if (recordGone)
        platform::MsgBox(QStringLiteral("Die Verabreichung der Konserve ") + a.knr + QLatin1Char(' ') + a.bart + QStringLiteral(" für Patient ") +
                             a.pnr + QLatin1Char('/') + a.aufnahme +
                             QStringLiteral(" besteht nicht mehr: ihre fälligen Meldungen wurden gelöscht und nicht gesendet."),
                         platform::vbOKOnly | platform::vbExclamation);
}
