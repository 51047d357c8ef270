// Which master row is the person from outside (a hospital case, a ward or SAP request, a supplier's
// delivery line, an analyser or gel card). The hospital number decides; a namesake is never taken.
#pragma once
#include "core/Db.h"

#include <QList>
#include <QString>
#include <optional>

namespace person {

// One master row found for the outside person, by number or by name and birth date.
struct Candidate {
    QString pnr;
    QString lic;  // dvnr1, "" when the row carries none
};

struct Match {
    enum class Kind { Person, Choose, Nobody };
    Kind kind = Kind::Nobody;
    int row = -1;      // Person: the index into the candidates
    QList<int> rows;   // Choose: the indexes the user may choose among
    QString text;      // Nobody: why nobody is taken, naming the numbers

    bool isPerson() const { return kind == Kind::Person; }
    bool isChoose() const { return kind == Kind::Choose; }
    bool isNobody() const { return kind == Kind::Nobody; }
};

// The rule: a row carrying the outside number is the person; a row carrying another number never is;
// a single remaining row without a number is; several leave the choice to the user.
// "No number" on either side is "" after trimming.
Match match(const QString& outsideLic, const QList<Candidate>& rows);

// For callers nobody can ask (a file import): a Choose becomes Nobody naming every candidate.
Match decideAlone(const QString& outsideLic, const QList<Candidate>& rows);

// Where a row carries the outside number, or the row carries another one.
bool carriesOther(const QString& outsideLic, const QString& rowLic);

// A name in Module8::namencheck form, Ä/Ö/Ü/ß written AE/OE/UE/SS: the form two names are compared in.
QString nameKey(const QString& name);
bool sameName(const QString& a, const QString& b);

// ---- the one road from outside to a master row

// A hospital case as the feed holds it now: its newest active row. A case whose active rows carry
// two patient numbers is nobody's until the feed is cleared up.
struct Case {
    enum class Kind { Found, Nobody, Conflict };
    Kind kind = Kind::Nobody;
    hemora::db::Recordset row;  // Found: the newest active row alone
    QString lic;                // Found: its patient number, trimmed ("" when it carries none)
    QString text;               // Conflict: naming the case and both numbers
    bool found() const { return kind == Kind::Found; }
    // The row's StatusUebernahme is "1": the case was taken over already.
    bool takenOver() const;
    QString field(const char* column) const;  // trimmed; "" for NULL or no row
};

// The only reader of the feed's table. `mac` is compared trimmed on both sides.
Case caseOf(hemora::db::Database& db, const QString& mac);
// The newest open case of the patient whose number the case's newest row (active or not) carries:
// the feed's alternative search for a case it replaced.
Case caseOfItsPatient(hemora::db::Database& db, const QString& mac);

// The outside person as a peer names them; birth date as "dd.mm.yyyy" or "yyyy.mm.dd".
struct Outside {
    QString lic, name, vorname, birth;
};

// The active master rows carrying the outside number, whatever their name, and those of the birth
// date whose surname and first name are equal in nameKey form; each once, in pnr order.
QList<Candidate> find(hemora::db::Database& db, const Outside& outside);

struct NewPatient;

// The master row a person from outside was decided to be, with the number it carries or takes and
// the hospital case. Made only by take, chosen and newPatient; every writer of outside data takes
// one and writes its pnr alone.
class Taken {
public:
    const QString& pnr() const { return pnr_; }
    const QString& lic() const { return lic_; }
    const QString& caseNo() const { return case_; }

private:
    Taken(QString pnr, QString lic, QString caseNo);
    QString pnr_, lic_, case_;
    friend std::optional<Taken> take(const Match&, const QList<Candidate>&, const QString&, const QString&);
    friend std::optional<Taken> chosen(const Match&, const QList<Candidate>&, int, const QString&, const QString&);
    friend NewPatient newPatient(hemora::db::Database&, const QString&, const QString&, const QString&);
    friend NewPatient admit(hemora::db::Database&, const QString&, const QString&);
    friend NewPatient corrected(hemora::db::Database&, const QString&, const QString&);
    friend std::optional<Taken> underLock(const Taken&, const QString&);
};

// The Person of a match, with the outside number (or the row's own where outside gives none).
std::optional<Taken> take(const Match& m, const QList<Candidate>& rows, const QString& outsideLic, const QString& caseNo);
// The row a user chose among a Choose's rows; nothing for a row not offered.
std::optional<Taken> chosen(const Match& m, const QList<Candidate>& rows, int index, const QString& outsideLic,
                            const QString& caseNo);

struct NewPatient {
    std::optional<Taken> taken;
    QString refusal;  // naming the patient who carries the number
};
// A new master row for the outside person, inside the writing unit of work: refused while an active
// row carries the number or another new patient waits in the admission queue with it (decided
// under the master's table lock, so two workstations never both admit one hospital patient as new),
// or while the case is another number's or in conflict.
NewPatient newPatient(hemora::db::Database& db, const QString& pnr, const QString& outsideLic, const QString& caseNo);

// A patient on the master admitted under a case, inside the writing unit of work: the row is read
// under lock; refused while the case is another number's or in conflict. The number is the row's.
NewPatient admit(hemora::db::Database& db, const QString& pnr, const QString& caseNo);

// A person's own correction of a master row to the number typed: refused while another active row
// carries it or another new patient waits in the admission queue with it, decided under the
// master's table lock.
NewPatient corrected(hemora::db::Database& db, const QString& pnr, const QString& lic);

// The taken person as a writer writes the row, given the number the row carries under lock:
// nothing when it carries another meanwhile; a person taken without a number keeps the row's own.
std::optional<Taken> underLock(const Taken& t, const QString& lockedRowLic);

// Given the row of the taken patient read under lock in the writer's unit of work: the refusal when
// it carries another number meanwhile, naming both; empty when the writer may go on.
std::optional<QString> movedSince(const Taken& t, const QString& lockedRowLic);

}  // namespace person
