// The messages after an administration: the supplier's queue row (F1), the findings file for the
// hospital system (F2), the transfused units for PCS (F3), the SAP unit finding (F4), the SAP goods
// movement (F5) and the archive transfusion finding with its PDF (F6). Each runs inside the
// recording's procedure as its own numbered steps, so after "go on" the next statement runs and a
// failed message never stops the record, which stands already.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace hemora::transfusion {

// What the recording collected for one unit.
struct Administration {
    QString pnr, aufnahme, knr, bart;
    QString adminDate;            // "dd.mm.yyyy"
    QString arzt;
    QString remark;               // after cleaning; "" when none
    bool komplika = false;
    bool destroyed = false;
    QString status;               // "VER", "VRN" or "UBK"
    QString lieferschein, ablDatum, instnr, unitBgr;  // of the unit's stock row
    QString patBgr, surname;      // of the patient's master row; "" when not read
    bool patientFound = false;    // the patient's active master row was read
    QString statKey;              // the statistics blood-group key
    QString station;              // the admission's ward after the ward change
    QString ediTime;              // "hh/mm" of the EDI line, "00/00" when no time was typed
    QString dueMark;              // the record's key of its due messages; "" when none were marked
};

// The messages after an administration, each marked due in the record's unit of work and taken
// out once it went, so a crash or "leave" after the record loses none: the recording screen sends
// the due ones at its next opening.
enum class Message { Supplier, FindingsFile, Pcs, SapUnitFinding, SapGoodsMovement, Archive, Edi };
inline constexpr Message kMessages[] = {Message::Supplier,         Message::FindingsFile, Message::Pcs, Message::SapUnitFinding,
                                        Message::SapGoodsMovement, Message::Archive,      Message::Edi};
QString messageCode(Message m);   // "F1" ... "F6", "EDI"
QString messageName(Message m);   // as a person reads it

struct DueMessage {
    Message message;
    Administration administration;
};

// Inside the record's unit: every message of `a` due under a new mark (set into `a.dueMark`).
void markDue(db::Database& db, Administration& a);
Message messageOf(const QString& code);
// The message went: its mark taken out (joins the caller's unit of work).
void clearDue(const Released& r, db::Database& db, const Administration& a, Message m);
// Inside the unit that undid an administration: its due marks deleted, the messages' names in
// order; none while the administration still stands (each send decides again).
QStringList dropUndoneRecord(db::Database& db, const QString& knr, const QString& bart, const QString& pnr, const QString& aufnahme);
// Whether the record still stands: the unit in the record's status for that patient and admission
// (or in the history), and its administration active.
bool recordStands(db::Database& db, const Administration& a);
enum class SendResult { Went, NotSent, NotDue, Held, RecordGone };
// One message in a unit of work of its own: the unit's row and then its mark locked (another
// workstation's held one is skipped), the record read again (gone: the record's marks deleted,
// said after the unit), `deliver` run (its steps; false when it did not go), the mark deleted. A
// message that did not go leaves everything as it stood. The lock dies with its holder: a killed
// sender's message is due again at once.
SendResult sendAndClear(const Released& r, Message m, const Administration& a, db::Database& db, const std::function<bool()>& deliver);
// Every due message, record by record in the order they go after it; nothing is claimed.
QList<DueMessage> dueMessages(db::Database& db);
// "Konserve <knr> <bart>, Patient <pnr>/<aufnahme>: <message>" of every message still due.
QStringList stillDue(db::Database& db);
// Whether the findings file follows the services of the site's branch B.
bool findingsFileBranch();

// F1: the supplier's queue row, when the patient's master row was found and the site asks for it;
// false when the queue refused it.
bool supplierMessage(const Released& r, Proc& p, int step, const Administration& a, db::Database& db);
// F2: the patient's blood-group findings file for the hospital system (service branch B only).
void findingsFile(const Released& r, Proc& p, int step, const Administration& a, db::Database& db);
// F3: the admission's transfused units for PCS, once its last open unit is recorded.
// False when the export could not be made (its view unread).
bool pcsExport(Proc& p, int step, const Administration& a, db::Database& db);
// F4, F5, F6 in this order.
void sapUnitFinding(Proc& p, int step, const Administration& a, db::Database& db);
void sapGoodsMovement(Proc& p, int step, const Administration& a, db::Database& db);
// False when a report was due and not handed over.
bool archiveFinding(Proc& p, int step, const Administration& a, db::Database& db);

}  // namespace hemora::transfusion
