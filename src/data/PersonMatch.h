// Which master row is the person from outside (a hospital case, a ward or SAP request, a supplier's
// delivery line, an analyser or gel card). The gate reads its facts itself: the hospital number
// decides, compared trimmed; a namesake is never taken; a number a queued new patient took is carried.
#pragma once
#include "core/Db.h"

#include <QList>
#include <QString>
#include <optional>

namespace person {

// A person found for the outside person, by number or by name and birth date, with its standing:
// a master row, or a new patient waiting in the admission queue for the work list (no master yet).
// Only the gate lists them.
struct Candidate {
    enum class Standing { Master, Queued };
    QString pnr;
    QString lic;  // trimmed dvnr1 (queued: the queue row's LIC), "" when it carries none
    Standing standing = Standing::Master;
    bool queued() const { return standing == Standing::Queued; }
};

struct Match {
    enum class Kind { Person, Choose, Nobody };
    Kind kind = Kind::Nobody;
    int row = -1;      // Person: the index into the candidates
    QList<int> rows;   // Choose: the indexes the user may choose among
    QString text;      // Nobody: why nobody is taken, naming the numbers; a queued Person: that she waits
    QList<Candidate> candidates;  // what the gate found, in pnr order

    bool isPerson() const { return kind == Kind::Person; }
    bool isChoose() const { return kind == Kind::Choose; }
    bool isNobody() const { return kind == Kind::Nobody; }
    // Person: the row taken; nullptr otherwise.
    const Candidate* person() const { return isPerson() ? &candidates.at(row) : nullptr; }
};

// A hospital number or case in the one form the gate compares it in: trimmed, letters a-z in upper
// case (as the panel shows it and both engines' UPPER agree), so "az7" is AZ7. SQL compares
// UPPER(TRIM(col)) with it; a row keeps its own spelling.
QString numberKey(const QString& text);
bool sameNumber(const QString& a, const QString& b);

// Where a row carries another number than the outside one (both in numberKey form).
bool carriesOther(const QString& outsideLic, const QString& rowLic);

// A name in the form two persons' names are compared in: upper case, Ä/Ö/Ü/ß written AE/OE/UE/SS,
// another accented letter as its base letter (É as E), letters, digits and '@' kept ("MUSTER KIND 1" and "@K1" are persons of their own), blanks
// folded, everything else dropped.
QString nameKey(const QString& name);
bool sameName(const QString& a, const QString& b);

// ---- the one road from outside to a master row

// A hospital case as the feed holds it now: its newest active row. A case whose active rows carry
// two patient numbers is nobody's until the feed is cleared up. A case the feed retired (a newer
// case replaced it, no active row left) stays its hospital patient's: Retired, not found.
struct Case {
    enum class Kind { Found, Nobody, Conflict, Retired };
    Kind kind = Kind::Nobody;
    hemora::db::Recordset row;  // Found: the newest active row alone; Retired: its newest row
    QString lic;                // Found, Retired: the case's number, the newest its rows carried (trimmed, "" when none ever did)
    QString text;               // Conflict: naming the case and both numbers
    bool found() const { return kind == Kind::Found; }
    // Whose the case is: the hospital number of a found or retired case; "" for nobody's.
    QString owner() const { return kind == Kind::Found || kind == Kind::Retired ? lic : QString(); }
    // The row's StatusUebernahme is "1": the case was taken over already.
    bool takenOver() const;
    QString field(const char* column) const;  // trimmed; "" for NULL or no row
};

// The only reader of the feed's table. `mac` is compared trimmed on both sides.
Case caseOf(hemora::db::Database& db, const QString& mac);
// The newest open case of the patient whose number the case's newest row (active or not) carries:
// the feed's alternative search for a case it replaced.
Case caseOfItsPatient(hemora::db::Database& db, const QString& mac);

// A finding about to leave for the hospital under `caseNo`: "" while the case is nobody's or the
// patient's; else why not, naming both numbers (the case's owner, current or retired, is another
// patient's number, or another patient carries it while she carries none).
QString findingCaseRefusal(hemora::db::Database& db, const QString& pnr, const QString& caseNo);

// The outside person as a feed, a panel or a gateway's answer names them; birth date as
// "dd.mm.yyyy" or "yyyy.mm.dd"; the hospital case the admission goes under, if any.
struct Outside {
    QString lic, name, vorname, birth, caseNo;
};

// The active master rows carrying the trimmed outside number, whatever their name; those of the
// birth date whose surname and first name are equal in nameKey form; the queued new patients
// carrying the number. Each once, in pnr order.
QList<Candidate> find(hemora::db::Database& db, const Outside& outside);

// find and the rule: a person carrying the outside number is the person; a row carrying another
// number never is; a single remaining row without a number is; several leave the choice to the user.
Match decide(hemora::db::Database& db, const Outside& outside);
// For callers nobody can ask (a file import): a Choose becomes Nobody naming every candidate.
Match decideAlone(hemora::db::Database& db, const Outside& outside);

// The master row a person from outside was decided to be, with the number it carries or takes and
// the hospital case. Made only by the gate. A screen may hold one across its questions as the
// decision only: each writer's unit of work takes its grant from it (grant).
class Taken {
public:
    const QString& pnr() const { return pnr_; }
    const QString& lic() const { return lic_; }
    const QString& caseNo() const { return case_; }
    // The short case number the admission row carries ("" for none): the analysers' sample number
    // and the hospital number of a patient without one, so a second identity of the case.
    const QString& internal() const { return internal_; }

    // Taken by name and birth date (her row carried no number the outside person named): the write
    // takes her again only under the name and date the decision read.
    bool byName() const { return byName_; }

private:
    Taken(QString pnr, QString lic, QString caseNo, bool fresh, QString internal = {});
    QString pnr_, lic_, case_, internal_;
    bool fresh_ = false;  // a new patient: no master row yet
    bool byName_ = false;
    bool byNumber_ = false;         // found by the outside number her row carried
    bool ownNumber_ = false;        // byName: the number taken is the one her row carried, not one the outside named
    QString seenName_, seenBirth_;  // byName: her name key and birth date as the decision read them
    friend struct Gate;
    friend struct TakenForTests;
};

// Inside the writing unit, for a person taken by name and birth date: "" while her current row,
// read under lock, still has the name and date the decision read, or carries the number the
// outside person named; for one taken by the number she carried: "" while she carries a number.
// Else the refusal (nothing is stored). Every writer's grant asks it; a screen's store too.
QString takenChanged(hemora::db::Database& db, const Taken& t);

// A decision of the gate: the taken person, or the refusal naming who carries the number.
struct Decided {
    std::optional<Taken> taken;
    QString refusal;
    explicit operator bool() const { return taken.has_value(); }
};
using NewPatient = Decided;

// The Person of decide(); a queued Person is refused, she waits for the work list.
Decided take(hemora::db::Database& db, const Outside& outside);
// The row the user chose: the Person, one of a Choose, or a row marked in a typed search while
// nobody carries the outside number and it carries no other.
Decided chosen(hemora::db::Database& db, const Outside& outside, const QString& pnr);

// A new master row for the outside person, inside the writing unit of work: refused while an active
// row carries the number or another new patient waits in the admission queue with it (decided
// under the master's table lock, so two workstations never both admit one hospital patient as new),
// or while the case is another number's or in conflict.
// The short case number `internal` ("" for none) is refused while another patient's current
// admission carries it (decided under the admissions' table lock); the same holds for admit.
Decided newPatient(hemora::db::Database& db, const QString& pnr, const QString& outsideLic, const QString& caseNo,
                   const QString& internal = {});

// A patient on the master admitted under a case, inside the writing unit of work: her number read
// under lock; refused while the case is another number's or in conflict, and a row without number
// under a case whose number another row or queued new patient carries. The number is the row's.
Decided admit(hemora::db::Database& db, const QString& pnr, const QString& caseNo, const QString& internal = {});

// A case given to an admission after the user compared her master with the hospital's person of
// the case ("AZ ändern" where a side carries no number): her master and the case's row as the gate
// read them for the question. The write admits her only while both still are as shown.
class Compared;
Compared compared(hemora::db::Database& db, const QString& pnr, const QString& caseNo);
// Inside the writing unit: refused when her master's name or birth date changed since the
// question, or the case's newest row is another one now; else admit(db, pnr, caseNo, internal).
Decided admit(hemora::db::Database& db, const Compared& asked, const QString& internal = {});

class Compared {
public:
    const QString& pnr() const { return pnr_; }
    const QString& caseNo() const { return case_; }
    bool onMaster() const { return onMaster_; }
    // Her master as stored, for the question: surname, first name, birth date "dd.mm.yyyy", sex.
    const QString& name() const { return name_; }
    const QString& vorname() const { return vorname_; }
    const QString& birth() const { return birth_; }
    const QString& sex() const { return sex_; }

private:
    QString pnr_, case_, name_, vorname_, birth_, sex_;
    QString seenName_, seenBirth_, caseRow_;  // name key, birth date; the case's row ("" for none)
    bool onMaster_ = false;
    friend Compared compared(hemora::db::Database&, const QString&, const QString&);
    friend Decided admit(hemora::db::Database&, const Compared&, const QString&);
};

// For a run nobody can ask (the work list taking a queued new patient, the withdrawal's re-queue),
// inside its unit: the decision with what the gate would refuse left out instead of an entry nobody
// can correct. Her number, carried by another patient, is left out (a new patient's only), and with
// it the case that number owns; a case another number owns or in conflict; a short case another
// patient's admission carries. `left` names each, "" when nothing was left out.
struct Leaving {
    Decided decided;  // refused only when she is not on the master any more (admitLeaving)
    QString left;
    bool withoutCase = false;  // her admission's current row is to lose its case
};
Leaving newPatientLeaving(hemora::db::Database& db, const QString& pnr, const QString& outsideLic, const QString& caseNo,
                          const QString& internal = {});
Leaving admitLeaving(hemora::db::Database& db, const QString& pnr, const QString& caseNo, const QString& internal = {});

// A person's own correction of a master row to the number typed: refused while another active row
// carries it or another new patient waits in the admission queue with it, decided under the
// master's table lock.
Decided corrected(hemora::db::Database& db, const QString& pnr, const QString& lic);

// In each writer's unit of work, before it writes: the taken person decided again on the row read
// under lock. Refused when the row carries another number meanwhile, when the number it takes is
// carried by another row or a queued new patient (under the master's table lock), or when the case
// is another number's. The Taken returned is what the writer writes: a person taken without a
// number keeps the row's own.
Decided grant(hemora::db::Database& db, const Taken& taken);

// In the writing unit, for the admission `aufnahme` of the person taken, stored in the acute issue:
// its row may carry the acute mark (-1), which lets its one reading stand. Raises outside the acute
// issue.
void acuteAdmission(hemora::db::Database& db, const Taken& taken, const QString& aufnahme);

// In the feed's unit of work, for a message it accepted: the hospital's rows of case `mac` and the
// current rows of patient `lic` (which its row retires) may be written, and no other feed row.
void feedRows(hemora::db::Database& db, const QString& mac, const QString& lic);

// The number the association's gateway answered for case `az` in its answer row `id`
// (trimmed, "" when it names none).
QString gatewayCase(hemora::db::Database& db, const QString& id, const QString& az);
// Inside the writing unit, her master read under lock: the refusal when the gateway's number for
// case `az` is another than hers, or, she carrying none, another patient carries it; "" else.
QString gatewayRefusal(hemora::db::Database& db, const QString& pnr, const QString& id, const QString& az);

}  // namespace person
