// Which master row is the person from outside (a hospital case, a ward or SAP request, a supplier's
// delivery line, an analyser or gel card). The hospital number decides; a namesake is never taken.
#pragma once
#include <QList>
#include <QString>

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

}  // namespace person
