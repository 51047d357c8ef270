// The ward request workbench: saving a request, the case number check and follow-up, the
// write-back into the PCS answer tables, and the admission from a request.
#include "hospital/frmAnforderungen.h"

#include "controls/DataGrid.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Schema.h"
#include "core/mod_tools.h"
#include "data/IAdmissionScreen.h"
#include "hospital/Module7_hospital.h"
#include "hospital/frmAnforderungen_p.h"
#include "platform/Platform.h"
#include "units/Mod_Write_and_Check_Leistung.h"

#include <QApplication>
#include <functional>
#include <QPushButton>
#include <QTabWidget>

using namespace hemora;
using namespace ward_requests;

namespace {

// PCS_ALWAYS_OK is read anew on each call. With 1 every saved status is forced to "OK". With 0 a
// head can fall back to "ZU". Any other value does neither.
short alwaysOk() { return settings::integer(QStringLiteral("PCS_ALWAYS_OK")); }
short pcsVersion() { return settings::integer(QStringLiteral("PCS_VERSION")); }
// Today's date as text for columns that are bound without a conversion. The month-first text is
// only the input of FormatiereDatum, not what is written.
QString plainDate() { return frmAnforderungen::FormatiereDatum(clock::now().date().toString(QStringLiteral("MM.dd.yyyy"))); }
// The day-first layout has to match the mask 'DD.MM.YYYY' in the to_date() calls of
// InsertorderLeist and UpdateorderLeist. Change both together.
QString convertedDate() { return clock::now().date().toString(QStringLiteral("dd.MM.yyyy")); }
QString timeText() { return clock::now().time().toString(QStringLiteral("HHmm")); }
// Maps a position's status to in_mode. "WA", "ST", an empty status and anything else give 0. The
// callers derive erledigt as mode - 1, so "ZU" gives 0 and "OK" gives 1.
int positionMode(const QString& status)
{
    return status == QLatin1String("ZU") ? 1 : status == QLatin1String("OK") ? 2 : 0;
}

}  // namespace

// ---- saving

// One row of the walk: the operation's row rule on the row's position record. Returns false when the
// row was removed (the rows behind it moved up).
bool frmAnforderungen::walkRow(Operation op, DataGrid* g, int row, bool& allProcessed)
{
    g->setCurrentRow(row);
    // RecNum ties the grid row to its index in recLeist_. A row whose number lies outside the
    // loaded records is passed over, yet returns true so that the caller's loop moves on.
    const short rec = toShort(g->cell(row, QStringLiteral("RecNum")));
    if (rec < 0 || rec >= anzLeist_ || rec >= recLeist_.size()) return true;
    LeistRec& l = recLeist_[rec];
    switch (op) {
    case Operation::Zuordnen:
        // Assigning never takes a finished position back: a record already at "OK" keeps its
        // status, info and count.
        if (l.ch_status != QLatin1String("OK")) {
            l.ch_info = g->cell(row, QStringLiteral("ch_info"));
            l.ch_status = alwaysOk() == 1 ? QStringLiteral("OK") : QStringLiteral("ZU");
            l.in_kmlanz = toByte(g->cell(row, QStringLiteral("in_kmlanz")));
        }
        break;
    case Operation::Erledigen:
        l.ch_info = g->cell(row, QStringLiteral("ch_info"));
        l.ch_status = QStringLiteral("OK");
        l.in_kmlanz = toByte(g->cell(row, QStringLiteral("in_kmlanz")));
        break;
    case Operation::Abweisen:
        // A running number of 0 marks a position that has not been written yet. Setting the record
        // to -1 makes SichernAktuellerRec skip it, while the record stays in recLeist_, so the
        // RecNum values of the other rows remain valid.
        if (toShort(g->cell(row, QStringLiteral("in_lfdnrleist"))) == 0) {
            // Added here and never saved: dropped.
            l.in_lfdnrleist = -1;
            g->removeRow(row);
            return false;
        }
        // A position that already has a number is kept and saved with status "ST" and count 0, so
        // the rejection reaches the answer table.
        l.ch_info = g->cell(row, QStringLiteral("ch_info"));
        l.ch_status = QStringLiteral("ST");
        l.in_kmlanz = 0;
        break;
    case Operation::Sichern:
        // Saving changes no position. It only finds out whether one is still waiting, which
        // runOperation needs for the head; "ZU", "OK" and "ST" count as processed.
        if (l.ch_status == QLatin1String("WA") || l.ch_status.isEmpty()) allProcessed = false;
        break;
    }
    return true;
}

// Common path of the four buttons: walk both grids and change the position records, set the head's
// status, reconcile it with the positions, then write everything. The order matters because each
// stage reads what the one before it left in memory.
void frmAnforderungen::runOperation(Operation op)
{
    // Indexed by the numeric value of the operation, so the entries must stay in the order of the
    // Operation enumerators.
    static const char* const signatures[] = {"[frmAnforderungen] Private Sub pbZuteilen_Click()",
                                             "[frmAnforderungen] Private Sub pbErledigen_Click()",
                                             "[frmAnforderungen] Private Sub pbAbweisen_Click()",
                                             "[frmAnforderungen] Private Sub pbSichern_Click()"};
    Proc p(signatures[static_cast<int>(op)]);
    if (op == Operation::Abweisen) {
        // Starts as Cancel, so a question that could not be shown counts as a refusal and nothing
        // is rejected.
        int answer = platform::vbCancel;
        p(1, [&] {
            answer = platform::MsgBox(QStringLiteral("Wollen Sie diese Anforderung als ABGEWIESEN kennzeichnen?"),
                                      platform::vbOKCancel);
        });
        if (answer != platform::vbOK) return;
    }
    // Holds until a row disproves it, so two empty grids count as fully processed.
    bool allProcessed = true;
    // Each row on its own step: a count that cannot be taken over leaves that record as it was.
    for (int i = 0; i < 2 && !p.left(); ++i) {
        DataGrid* g = gridAnforderungen_[i];
        p(2, [&] {
            tabAnforderungen_->setCurrentIndex(i);
            platform::DoEvents();
        });
        // The row count is read again on each pass because walkRow may remove a row. With three
        // rows and row 1 removed, the index stays at 1, which now holds the former row 2, and the
        // loop ends at a count of 2.
        for (int row = 0; row < g->rowCount() && !p.left();) {
            // Preset to true so that a row whose step fails is still stepped over; otherwise the
            // loop would try the same row for ever.
            bool kept = true;
            p(21, [&] { kept = walkRow(op, g, row, allProcessed); });
            if (kept) ++row;
        }
    }
    p(3, [&] {
        AnforderungsKopf& head = current();
        const short always = alwaysOk();
        switch (op) {
        case Operation::Zuordnen: head.ch_status = always == 1 ? QStringLiteral("OK") : QStringLiteral("ZU"); break;
        case Operation::Erledigen:
        case Operation::Abweisen: head.ch_status = QStringLiteral("OK"); break;
        case Operation::Sichern:
            // With a position still waiting, the head keeps its status. When all are processed,
            // setting 0 gives "ZU" and setting 1 gives "OK"; other settings leave the head alone.
            if (allProcessed) {
                if (always == 0) head.ch_status = QStringLiteral("ZU");
                else if (always == 1) head.ch_status = QStringLiteral("OK");
            }
            break;
        }
    });
    // Has to stand between setting the head and saving it: it may still change the head's status,
    // and the save writes what it finds there.
    p(4, [&] { PruefePositionenAufOK(); });
    p(5, [&] { SichernAktuellerRec(); });
}

void frmAnforderungen::pbZuteilen_Click() { runOperation(Operation::Zuordnen); }
void frmAnforderungen::pbErledigen_Click() { runOperation(Operation::Erledigen); }
void frmAnforderungen::pbAbweisen_Click() { runOperation(Operation::Abweisen); }
void frmAnforderungen::pbSichern_Click() { runOperation(Operation::Sichern); }

// Brings the head's status into line with its positions. Raising it to "OK" happens under every
// setting, lowering it to "ZU" only when PCS_ALWAYS_OK is 0. A head without positions counts as
// done and becomes "OK".
void frmAnforderungen::PruefePositionenAufOK()
{
    Proc p("[frmAnforderungen] Sub PruefePositionenAufOK()");
    p(1, [&] {
        AnforderungsKopf& head = current();
        bool allDone = true;
        for (int i = 0; i < anzLeist_ && i < recLeist_.size(); ++i) {
            const LeistRec& l = recLeist_.at(i);
            // recLeist_ can hold positions of several requests, so both the case number and the
            // order number must match. One position that is not exactly "OK" is enough: "OK" and
            // "ZU" together turn an "OK" head into "ZU".
            if (l.medi_zahl == head.medi_zahl && l.in_lfdnrord == head.in_lfdnr && l.ch_status != QLatin1String("OK")) allDone = false;
        }
        if (anzahlRec_ <= 0) return;
        if (!allDone) {
            if (alwaysOk() == 0 && head.ch_status == QLatin1String("OK")) head.ch_status = QStringLiteral("ZU");
        } else {
            head.ch_status = QStringLiteral("OK");
        }
    });
}

// Writes the selected request and its positions into the answer tables. It first settles which
// case number holds the request, then writes the head, then each position. Rows written earlier
// are looked up under the old number and moved to the new one by the update itself.
void frmAnforderungen::SichernAktuellerRec()
{
    Proc p("[frmAnforderungen] Sub SichernAktuellerRec()");
    if (aktRec_ < 0 || aktRec_ > anzahlRec_ - 1 || aktRec_ >= recAnforderung_.size()) return;
    qint32 oldCase = 0, newCase = 0;
    p.guard(2, [&] { oldCase = toLong(recAnforderung_.at(aktRec_).medi_zahl); });
    // Taken before the head can receive a new number. The positions still carry the old one as
    // text, and the loop and the last step below find them by it.
    const QString oldText = QString::number(oldCase);
    // A check that failed is no "not found": nothing of this request is written.
    bool held = false;
    Proc::Outcome checked = Proc::Completed;
    p(3, [&] { checked = Proc::outcomeOf([&] { held = PruefeFallzahl(); }); });
    if (p.left() || checked != Proc::Completed) return;
    // newCase ends in one of three ways: 0 when the request is still held under its case, -1 when
    // no successor case was settled, otherwise the successor's number, which the head takes over
    // at once.
    p(31, [&] {
        if (held) return;
        newCase = SucheNeueFallzahl();
        if (newCase != -1) recAnforderung_[aktRec_].medi_zahl = QString::number(newCase);
    });
    p(4, [&] {
        // The 0 of a case still held also enters this branch. With old case 500 it differs from
        // 500, so order_main is searched under 500 and the row is updated or inserted. Only -1, or
        // a successor equal to the old case, goes straight to the update.
        if (newCase != -1 && newCase != oldCase) {
            // Searched under the old case because an earlier answer still stands there.
            // Insertorder needs no number passed in: it takes the head's, which is already the new
            // one.
            if (PruefeorderExistenz(oldCase)) Updateorder(oldCase);
            else Insertorder();
        } else {
            Updateorder(oldCase);
        }
    });
    const short lfdnr = recAnforderung_.at(aktRec_).in_lfdnr;
    for (int i = 0; i < anzLeist_ && i < recLeist_.size() && !p.left(); ++i) {
        if (recLeist_.at(i).in_lfdnrord != lfdnr || recLeist_.at(i).medi_zahl != oldText) continue;
        // Dropped by walkRow before it was ever saved, so there is nothing to write or to remove
        // in the PCS.
        if (recLeist_.at(i).in_lfdnrleist == -1) continue;
        p(51, [&] {
            // The number must be given before the next step, since it is part of the key by which
            // the existence check and both writes address the row. It stays in the record, so a
            // second save updates the row rather than inserting it again.
            if (recLeist_.at(i).in_lfdnrleist == 0) recLeist_[i].in_lfdnrleist = SetzeNeueLeistNr();
        });
        p(52, [&] {
            if (PruefeorderLeistExistenz(i, oldCase)) UpdateorderLeist(i, oldCase);
            else InsertorderLeist(i);
        });
    }
    // The positions follow their head to the successor case, so a later operation in this view finds them.
    p(6, [&] {
        const QString now = recAnforderung_.at(aktRec_).medi_zahl;
        if (now == oldText) return;
        for (LeistRec& l : recLeist_)
            if (l.in_lfdnrord == lfdnr && l.medi_zahl == oldText) l.medi_zahl = now;
    });
}

// Returns one more than the highest position number found in three places: the request's rows, the
// answer rows and the records in memory. With highest numbers 3, 5 and 4 the result is 6; with
// none at all it is 1.
short frmAnforderungen::SetzeNeueLeistNr()
{
    Proc p("[frmAnforderungen] Function SetzeNeueLeistNr() As Integer");
    short highest = 0;
    // Keeps the running maximum. Null cells are ignored, and so are negative numbers, because the
    // maximum starts at 0.
    const auto take = [&](const QVariant& v) {
        if (v.isNull()) return;
        const short n = toShort(v.toString());
        if (n > highest) highest = n;
    };
    p(1, [&] {
        const AnforderungsKopf& head = current();
        QString sql = QStringLiteral("SELECT * FROM ordleist WHERE medi_zahl = ?");
        db::Params ps{toWhole(head.medi_zahl)};
        addClient(sql, ps);
        // The placeholders are filled by position. This condition follows what addClient appends,
        // so its value must be added to the list after that call too.
        sql += QStringLiteral(" AND in_lfdnrord = ?");
        ps << head.in_lfdnr;
        const db::Recordset rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("SetzeNeueLeistNr"));
        const int col = rs.indexOf(QStringLiteral("in_lfdnrleist"));
        // value() gives an empty QVariant for an index outside the row, which take ignores. The
        // second query can use at(0) because it selects a single column.
        for (const QVariantList& r : rs.rows()) take(r.value(col));
    });
    // A number is unique within the order: the answer rows and the numbers given in this save count too.
    p(2, [&] {
        const AnforderungsKopf& head = current();
        QString sql = QStringLiteral("SELECT in_lfdnrleist FROM order_leist WHERE medi_zahl = ? AND in_lfdnrord = ?");
        db::Params ps{toWhole(head.medi_zahl), head.in_lfdnr};
        addClient(sql, ps);
        const db::Recordset rs = pcsQuery(cnPcsWrite_, sql, ps, QStringLiteral("SetzeNeueLeistNr"));
        for (const QVariantList& r : rs.rows()) take(r.at(0));
    });
    p(3, [&] {
        const AnforderungsKopf& head = current();
        // Compares the order number only, not the case number: during a save the head may already
        // carry the successor case while its positions still have the old one. A position of
        // another case can at most leave a gap in the numbering.
        for (const LeistRec& l : recLeist_)
            if (l.in_lfdnrord == head.in_lfdnr && l.in_lfdnrleist > highest) highest = l.in_lfdnrleist;
    });
    // 32767 is the largest short; one more would turn negative in the cast and give an unusable
    // key.
    if (highest == 32767) raiseError(err::Overflow);
    return static_cast<short>(highest + 1);
}

// ---- case number check and follow-up

bool frmAnforderungen::PruefeFallzahl()
{
    Proc p("[frmAnforderungen] Function PruefeFallzahl() As Boolean");
    bool result = false;
    // Asks for the case and the running number together, so a case that exists without this
    // request also yields false. A failed query leaves false as well, which is why the caller
    // checks the outcome separately.
    p(1, [&] {
        const AnforderungsKopf& head = current();
        QString sql = QStringLiteral("SELECT * FROM ordmain WHERE medi_zahl = ? AND in_lfdnr = ?");
        db::Params ps{toWhole(head.medi_zahl), head.in_lfdnr};
        addClient(sql, ps);
        result = !pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("PruefeFallzahl")).isEOF();
    });
    return result;
}

// Follows a patient whose record was carried over to another one: history entry, successor's
// number, that patient's cases, and finally the one case that holds this request. Every way out
// without a definite case returns -1.
qint32 frmAnforderungen::SucheNeueFallzahl()
{
    Proc p("[frmAnforderungen] Function SucheNeueFallzahl() As Long");
    qint32 result = -1;
    QString successor;
    const QString table = vb::trim(settings::text(QStringLiteral("HIST_MAIN_PCS")));
    // The history table's name enters the statement: only a plain name is used.
    p.guard(1, [&] {
        // A table name cannot be bound as a parameter and has to be joined into the SQL text,
        // unlike the values below.
        if (!schema::Catalog::isPlainName(table))
            throw HemoraError(err::InvalidProcedureCall, QStringLiteral("HIST_MAIN_PCS ist kein Tabellenname: ") + table);
    });
    p(2, [&] {
        QString sql = QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE hist_tab = 'dbm.pat_dat' AND uidx = ?");
        // The patient number comes from the form's field, not from the request record, so the
        // field has to show the patient of the current request.
        db::Params ps{stKisnr_->text()};
        addClient(sql, ps);
        const db::Recordset rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("SucheNeueFallzahl"));
        // Leaves only this step. The successor stays empty, and the test below then returns -1
        // without a message.
        if (rs.isEOF() || rs.isNull(QStringLiteral("hist_log"))) return;
        successor = vb::trim(Module7::pcsHistorySuccessor(rs.text(QStringLiteral("hist_log"))));
    });
    if (successor.isEmpty()) return result;
    QList<qint32> cases;
    p(6, [&] {
        QString sql = QStringLiteral("SELECT * FROM ka_fall WHERE kf_aktiv = 0 AND i_nummer = ?");
        db::Params ps{successor};
        addClient(sql, ps);
        const db::Recordset rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("SucheNeueFallzahl"));
        const int col = rs.indexOf(QStringLiteral("fall_zahl"));
        // All cases found are collected first, since a patient may have several and the choice is
        // made by the request, not by the row order.
        for (const QVariantList& r : rs.rows())
            if (!r.at(col).isNull()) cases << toLong(r.at(col).toString());
    });
    if (cases.isEmpty()) return result;
    // The successor's case is the one that holds this request, never merely the last one returned.
    p(7, [&] {
        QList<qint32> holding;
        for (const qint32 c : cases) {
            QString sql = QStringLiteral("SELECT * FROM ordmain WHERE medi_zahl = ? AND in_lfdnr = ?");
            db::Params ps{c, current().in_lfdnr};
            addClient(sql, ps);
            const db::Recordset rs = pcsQuery(cnPcsRead_, sql, ps, QStringLiteral("SucheNeueFallzahl"));
            // The running number counts per case: the successor's request of that number is this
            // request only when its date, time and cost centre are this request's.
            const auto same = [&](const db::Recordset& r) {
                // Compares the columns as trimmed text, so padding in the database does not make
                // equal values differ.
                const auto text = [&](const char* column) { return vb::trim(cellText(r.field(QString::fromLatin1(column)))); };
                const QString time = text("in_ordertime"), cost = text("in_kostnum");
                return text("da_orderdate") == vb::trim(current().da_orderdate) &&
                       (time.isEmpty() ? 0 : toShort(time)) == current().in_ordertime &&
                       (cost.isEmpty() ? 0 : toLong(cost)) == current().in_kost_num;
            };
            // A case that ka_fall returns twice is kept once; otherwise it would look like two
            // candidates and be refused as ambiguous.
            if (!rs.isEOF() && same(rs) && !holding.contains(c)) holding << c;
        }
        // Exactly one candidate is accepted. For cases 810, 811 and 811 where only 811 holds the
        // request, the result is 811. None, or two different ones, leads to the message and -1.
        if (holding.size() == 1) {
            result = holding.front();
            return;
        }
        platform::MsgBox(QStringLiteral("Kein Folgefall des Patienten ") + successor + QStringLiteral(" enthält die Anforderung ") +
                             QString::number(current().in_lfdnr) + QStringLiteral(" eindeutig.\r\nDie Antwort wird unter der Fallzahl ") +
                             current().medi_zahl + QStringLiteral(" gespeichert."),
                         platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Anforderungen"));
    });
    return result;
}

// ---- write-back

bool frmAnforderungen::PruefeorderExistenz(qint32 paraAlteFallzahl)
{
    // Looks in order_main, the answer table on the write connection; PruefeFallzahl asks ordmain,
    // the request table on the read connection. The case is passed in because the head may already
    // carry its new number.
    Proc p("[frmAnforderungen] Function PruefeorderExistenz(paraAlteFallzahl As Long) As Boolean",
           {{"paraAlteFallzahl", static_cast<int>(paraAlteFallzahl)}});
    bool result = false;
    p(1, [&] {
        QString sql = QStringLiteral("SELECT * FROM order_main WHERE medi_zahl = ? AND in_lfdnr = ?");
        db::Params ps{paraAlteFallzahl, current().in_lfdnr};
        addClient(sql, ps);
        result = !pcsQuery(cnPcsWrite_, sql, ps, QStringLiteral("PruefeorderExistenz")).isEOF();
    });
    return result;
}

bool frmAnforderungen::PruefeorderLeistExistenz(qint32 paraRec, qint32 paraAlteFallzahl)
{
    Proc p("[frmAnforderungen] Function PruefeorderLeistExistenz(paraRec As Long, paraAlteFallzahl As Long) As Boolean",
           {{"paraRec", static_cast<int>(paraRec)}, {"paraAlteFallzahl", static_cast<int>(paraAlteFallzahl)}});
    bool result = false;
    p(1, [&] {
        // paraRec is an index into recLeist_, not the position number. The same test guards the
        // insert and update of a position.
        if (paraRec < 0 || paraRec >= recLeist_.size()) raiseError(err::SubscriptOutOfRange);
        const LeistRec& l = recLeist_.at(paraRec);
        QString sql = QStringLiteral("SELECT * FROM order_leist WHERE medi_zahl = ? AND in_lfdnrord = ? AND in_lfdnrleist = ?");
        db::Params ps{paraAlteFallzahl, l.in_lfdnrord, l.in_lfdnrleist};
        addClient(sql, ps);
        result = !pcsQuery(cnPcsWrite_, sql, ps, QStringLiteral("PruefeorderLeistExistenz")).isEOF();
    });
    return result;
}

// Writes the head's first answer row under the case number it has now. pcs_mand appears only when
// a client number is set, so column list, placeholders and values must grow in the same order.
void frmAnforderungen::Insertorder()
{
    Proc p("[frmAnforderungen] Sub Insertorder()");
    p(1, [&] {
        const AnforderungsKopf& head = current();
        const auto client = clientNumber();
        const qlonglong fall = toWhole(head.medi_zahl);
        QString sql;
        db::Params ps;
        // Only a finished request gets the date erledigt_am. The column erledigt starts at 0 in
        // both forms, whatever the status.
        if (head.ch_status != QLatin1String("OK")) {
            sql = QStringLiteral("INSERT INTO order_main (medi_zahl, in_lfdnr, ch_status") +
                  (client ? QStringLiteral(", pcs_mand") : QString()) + QStringLiteral(", erledigt) VALUES (?, ?, ?") +
                  (client ? QStringLiteral(", ?") : QString()) + QStringLiteral(", 0)");
            ps << fall << head.in_lfdnr << head.ch_status;
            if (client) ps << *client;
        } else {
            // Here pcs_mand stands between erledigt and erledigt_am, so the client number must be
            // bound before the date.
            sql = QStringLiteral("INSERT INTO order_main (medi_zahl, in_lfdnr, ch_status, erledigt") +
                  (client ? QStringLiteral(", pcs_mand") : QString()) + QStringLiteral(", erledigt_am) VALUES (?, ?, 'OK', 0") +
                  (client ? QStringLiteral(", ?") : QString()) + QStringLiteral(", ?)");
            ps << fall << head.in_lfdnr;
            if (client) ps << *client;
            ps << plainDate();
        }
        pcsExecute(cnPcsWrite_, sql, ps, QStringLiteral("Insertorder"));
    });
}

// Writes the head's status over its answer row and moves the row to the head's present case
// number. The old number serves only to find it.
void frmAnforderungen::Updateorder(qint32 paraAlteFallzahl)
{
    Proc p("[frmAnforderungen] Sub Updateorder(paraAlteFallzahl As Long)", {{"paraAlteFallzahl", static_cast<int>(paraAlteFallzahl)}});
    p(1, [&] {
        // Changes the record in memory, not just the statement, so the form goes on with "OK"
        // after the save.
        if (alwaysOk() == 1) current().ch_status = QStringLiteral("OK");
    });
    p(3, [&] {
        const AnforderungsKopf& head = current();
        const qlonglong fall = toWhole(head.medi_zahl);
        // The check looks for erledigt 1 on an "OK" head, while the update writes 0. A row with
        // status "OK" and erledigt 1 is thus found and not reset to 0; the same row with erledigt
        // 0 is written again.
        const int done = head.ch_status == QLatin1String("OK") ? 1 : 0;
        QString update = QStringLiteral("UPDATE order_main SET medi_zahl = ?, ch_status = ?, erledigt = 0 WHERE medi_zahl = ? AND in_lfdnr = ?");
        db::Params ups{fall, head.ch_status, paraAlteFallzahl, head.in_lfdnr};
        addClient(update, ups);
        QString check = QStringLiteral("SELECT * FROM order_main WHERE medi_zahl = ? AND ch_status = ? AND erledigt = ? AND in_lfdnr = ?");
        // Uses the present case number. If the head moved from 500 to 510, a search under 510
        // finds no row yet, so the update runs and moves the row from 500.
        db::Params cps{fall, head.ch_status, done, head.in_lfdnr};
        addClient(check, cps);
        // The trace shows the update before the check, also when the update does not run.
        const bool trace = settings::integer(QStringLiteral("TRACE_PCS")) == 1;
        if (trace) mod_tools::PCS_LOG_SQLSTMT(Mod_Write_and_Check_Leistung::statementWithValues(update, ups), QStringLiteral("Updateorder"));
        if (trace) mod_tools::PCS_LOG_SQLSTMT(Mod_Write_and_Check_Leistung::statementWithValues(check, cps), QStringLiteral("Updateorder"));
        // The PCS already holding this state is left as it is.
        if (cnPcsWrite_.query(check, cps).isEOF()) cnPcsWrite_.execute(update, ups);
    });
}

void frmAnforderungen::InsertorderLeist(qint32 paraRec)
{
    Proc p("[frmAnforderungen] Sub InsertorderLeist(paraRec As Long)", {{"paraRec", static_cast<int>(paraRec)}});
    p(1, [&] {
        if (paraRec < 0 || paraRec >= recLeist_.size()) raiseError(err::SubscriptOutOfRange);
        // Must happen before the mode is derived from the status below: "OK" then gives in_mode 2
        // and erledigt 1.
        if (alwaysOk() == 1) recLeist_[paraRec].ch_status = QStringLiteral("OK");
    });
    p(3, [&] {
        const LeistRec& l = recLeist_.at(paraRec);
        const int mode = positionMode(l.ch_status);
        const auto client = clientNumber();
        // The version setting decides how the date travels: any value but 0 sends day-first text
        // through to_date(), while 0 binds the text of plainDate() directly.
        const bool converted = pcsVersion() != 0;
        QString sql = QStringLiteral("INSERT INTO order_leist (medi_zahl, in_lfdnrord, in_lfdnrleist, in_mode, kml_code, kml_anz, "
                                     "kml_datum, kml_vzeit, kml_bzeit, befund");
        QString values = QStringLiteral(" VALUES (?, ?, ?, ?, ?, ?, ") +
                         (converted ? QStringLiteral("to_date(?, 'DD.MM.YYYY')") : QStringLiteral("?")) + QStringLiteral(", ?, ?, ''");
        // Read once, so that kml_vzeit and kml_bzeit are equal even when the minute changes in
        // between.
        const QString time = timeText();
        db::Params ps{toWhole(current().medi_zahl), l.in_lfdnrord, l.in_lfdnrleist, mode, l.ch_kmlcode, l.in_kmlanz,
                      converted ? convertedDate() : plainDate(), time, time};
        // Positions with a mode other than 0 also get erstellt_am, and their erledigt comes from
        // the mode. The two branches add pcs_mand and erledigt in different orders, so each must
        // bind its values in its own order.
        if (mode != 0) {
            sql += QStringLiteral(", erledigt");
            values += QStringLiteral(", ?");
            ps << mode - 1;
            if (client) {
                sql += QStringLiteral(", pcs_mand");
                values += QStringLiteral(", ?");
                ps << *client;
            }
            sql += QStringLiteral(", erstellt_am");
            values += QStringLiteral(", ?");
            ps << plainDate();
        } else {
            if (client) {
                sql += QStringLiteral(", pcs_mand");
                values += QStringLiteral(", ?");
                ps << *client;
            }
            sql += QStringLiteral(", erledigt");
            values += QStringLiteral(", ?");
            // For a position with mode 0, the version setting chooses the marker: 0 when the date
            // is converted, otherwise -1.
            ps << (converted ? 0 : -1);
        }
        pcsExecute(cnPcsWrite_, sql + QLatin1Char(')') + values + QLatin1Char(')'), ps, QStringLiteral("InsertorderLeist"));
    });
}

// Refreshes a position's answer row and, like Updateorder, moves it to the head's present case in
// the same statement. The row is found by old case, order number and position number; the service
// code kml_code is left as first inserted.
void frmAnforderungen::UpdateorderLeist(qint32 paraRec, qint32 paraAlteFallzahl)
{
    Proc p("[frmAnforderungen] Sub UpdateorderLeist(paraRec As Long, paraAlteFallzahl As Long)",
           {{"paraRec", static_cast<int>(paraRec)}, {"paraAlteFallzahl", static_cast<int>(paraAlteFallzahl)}});
    p(1, [&] {
        if (paraRec < 0 || paraRec >= recLeist_.size()) raiseError(err::SubscriptOutOfRange);
        if (alwaysOk() == 1) recLeist_[paraRec].ch_status = QStringLiteral("OK");
    });
    p(3, [&] {
        const LeistRec& l = recLeist_.at(paraRec);
        const int mode = positionMode(l.ch_status);
        const bool converted = pcsVersion() != 0;
        const QString time = timeText();
        QString sql = QStringLiteral("UPDATE order_leist SET medi_zahl = ?, in_mode = ?, kml_anz = ?, kml_datum = ") +
                      (converted ? QStringLiteral("to_date(?, 'DD.MM.YYYY')") : QStringLiteral("?")) +
                      QStringLiteral(", kml_vzeit = ?, kml_bzeit = ?, erledigt = ? WHERE medi_zahl = ? AND in_lfdnrord = ? AND in_lfdnrleist = ?");
        // The values for SET come first, then the key. mode - 1 gives erledigt 0 for "ZU", 1 for
        // "OK" and -1 for the rest.
        db::Params ps{toWhole(current().medi_zahl), mode, l.in_kmlanz, converted ? convertedDate() : plainDate(), time, time,
                      mode - 1, paraAlteFallzahl, l.in_lfdnrord, l.in_lfdnrleist};
        // Comes last because the client condition has to join the WHERE clause at the end of the
        // statement.
        addClient(sql, ps);
        pcsExecute(cnPcsWrite_, sql, ps, QStringLiteral("UpdateorderLeist"));
    });
}

// ---- admission from the request

void frmAnforderungen::pbNeuaufnahme_Click()
{
    using S = IAdmissionScreen;
    Proc p("[frmAnforderungen] Private Sub pbNeuaufnahme_Click()");
    p(1, [&] {
        pbNeuaufnahme_->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    });
    QString fall;
    // Copied before the request is saved, because saving can replace the head's number with that
    // of a successor case. The lookup below therefore uses the number the request had when the
    // button was pressed.
    p(2, [&] { fall = current().medi_zahl; });
    // Admitting a request also assigns it. This has to run before the next step, since the save
    // still queries through cnPcsRead_.
    p(3, [&] { pbZuteilen_Click(); });
    p(4, [&] {
        // The connection is moved out and the member replaced before closing, so the form does not
        // keep a half-closed connection if close() fails.
        db::Database gone = std::move(cnPcsRead_);
        cnPcsRead_ = db::Database();
        if (gone.isSet() && gone.isOpen()) gone.close();
    });
    S* s = nullptr;
    p.guard(5, [&] { s = &requireAdmissionScreen(); });
    p(51, [&] {
        // The hospital panel and the found patients of an earlier search must not decide this admission.
        s->resetHospitalPanel();
        s->clearGrid(S::Grid::SSDataGrid1);
        Module7::get_from_pcs(fall, dbOwn_);
    });
    if (p.left()) return;
    bool further = false;
    int patientRow = 0;
    person::Match who;
    p(6, [&] {
        // A further admission needs a patient in this form's grid and at least one found on the
        // admission screen; otherwise a new admission is started.
        further = gridPatient_->rowCount() >= 1 && s->gridRowCount(S::Grid::SSDataGrid1) >= 1;
        if (further) who = furtherAdmissionPatient(dbOwn_, *s);
        patientRow = furtherAdmissionRow(*s, who);
    });
    if (p.left()) return;
    // A negative row means that no listed patient could be settled on. It matters only for a
    // further admission; a new one goes on regardless.
    if (further && patientRow < 0) {
        // The admission screen lists the candidates; the user chooses there.
        askForThePatient(who, QStringLiteral("Patientenaufnahme"));
        pbNeuaufnahme_->setEnabled(true);
        QApplication::restoreOverrideCursor();
        p(61, [&] { Form_Unload(0); });
        return;
    }
    DataGrid* products = gridAnforderungen_[0];
    DataGrid* services = gridAnforderungen_[1];
    if (further) {
        // The patient has to be selected and held before startFurtherAdmission, which is given no
        // patient of its own.
        p(71, [&] {
            s->selectGridRow(S::Grid::SSDataGrid1, patientRow);
            holdFurtherAdmissionPatient(dbOwn_, *s, who);
        });
        p(72, [&] { s->startFurtherAdmission(QStringLiteral("KIS")); });
        // Starting values for a further admission: ChBgrBest off, C_AK_scr on. They must be set
        // before the loop over the services, which only switches boxes on.
        p(73, [&] {
            s->setBoxState(S::Box::ChBgrBest, 0);
            s->setBoxState(S::Box::C_AK_scr, 1);
        });
        p(74, [] { platform::DoEvents(); });
        p(75, [&] {
            for (int row = 0; row < services->rowCount(); ++row) {
                services->setCurrentRow(row);
                const QString code = vb::trim(services->cell(row, QStringLiteral("ch_kmlcode"))).toUpper();
                const double count = leadingNumber(services->cell(row, QStringLiteral("in_kmlanz")));
                // A service with a count of 0 or less was not really asked for and must not tick
                // its box.
                if (count <= 0) continue;
                if (code == QLatin1String("BGR") || code == QLatin1String("BG") || code == QLatin1String("BLUTGRUPPE"))
                    s->setBoxState(S::Box::ChBgrBest, 1);
                else if (code == QLatin1String("AK-ST") || code == QLatin1String("AKST"))
                    s->setBoxState(S::Box::C_AK_scr, 1);
                else if (code == QLatin1String("AGTD"))
                    s->setBoxState(S::Box::CdirCoombs, 1);
            }
        });
    } else {
        p(81, [&] { s->startNewAdmission(QStringLiteral("KIS")); });
        // A new admission ticks both boxes without looking at the requested services.
        p(82, [&] {
            s->setBoxState(S::Box::ChBgrBest, 1);
            s->setBoxState(S::Box::C_AK_scr, 1);
        });
    }
    // Records that there was a product and a list to search, not that an entry matched. With a
    // code that is not in the list, the next step therefore leaves the product fields untouched.
    bool productStep = false;
    p(9, [&] {
        const QStringList entries = s->listEntries(S::List::ComboBart);
        if (products->rowCount() < 1 || entries.isEmpty()) return;
        productStep = true;
        // Only the first product row is carried over, since the screen takes one product and one
        // count here.
        products->setCurrentRow(0);
        const QString code = vb::trim(products->cell(0, QStringLiteral("ch_kmlcode"))).toUpper();
        const int n = static_cast<int>(entries.size());
        for (int i = 0; i < n; ++i) {
            if (vb::trim(entries.at(i)).toUpper() != code) continue;
            s->setListIndex(S::List::ComboBart, i);
            // Read back after the index was set, so it is the text of the entry just chosen; a
            // blank one writes no log row.
            if (!vb::trim(s->listText(S::List::ComboBart)).isEmpty()) {
                // The service log only: an admission from a request bills nothing.
                Mod_Write_and_Check_Leistung::PatendRow r;
                r.Pnr = s->caption(S::Caption::LPnr);
                r.AUFNAHME = s->caption(S::Caption::LAufnahme);
                r.Anzahl = 0;
                r.ref_nr = vb::trim(s->listText(S::List::ComboBart));
                Mod_Write_and_Check_Leistung::Write_to_Patend(r, dbOwn_);
            }
            s->setFieldText(S::Field::TKonsanzahl, products->cell(0, QStringLiteral("in_kmlanz")));
            s->setCaption(S::Caption::LbL_Blutarttext, QString());
        }
    });
    p(11, [&] {
        if (productStep) return;
        // Reached when no product was requested or the list is empty: index -1 removes the
        // selection, so no product or count from before stays on the screen.
        s->setListIndex(S::List::ComboBart, -1);
        s->setFieldText(S::Field::TKonsanzahl, QString());
        s->setCaption(S::Caption::LbL_Blutarttext, QString());
    });
    if (p.left()) return;
    // From here on a failing step is passed over silently.
    const auto quietly = [](const std::function<void()>& body) {
        try {
            body();
        } catch (const HemoraError&) {
        }
    };
    // Doctor and ward of the request being admitted, not of the overview row that has the pointer.
    quietly([&] { s->setFieldText(S::Field::Arzt_0, current().in_arzt); });
    quietly([&] {
        const QString ward = current().in_von_kost;
        bool numeric = false;
        const double n = vb::trim(ward).toDouble(&numeric);
        // A number of 0 or less, such as "0", selects the first ward in the list if there is one.
        // Positive numbers and text that is not a number, the empty one included, are looked up as
        // an entry.
        if (numeric && n <= 0) {
            if (!s->listEntries(S::List::ComboStat).isEmpty()) s->setListIndex(S::List::ComboStat, 0);
            return;
        }
        s->chooseListEntry(S::List::ComboStat, ward);
    });
    quietly([&] {
        pbNeuaufnahme_->setEnabled(true);
        QApplication::restoreOverrideCursor();
    });
    // Closing comes last because the steps above still read the request and use the form's
    // controls.
    quietly([&] { Form_Unload(0); });
}
