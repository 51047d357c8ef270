// The DiaMed gel-card reader as a peer: writes result files as the reader does, one line per card
// of 20 "|"-ended fields, CR LF, Windows-1252, into the result folder. Field 3 is the eight-character
// patient number, a blank, the admission, a blank and the surname.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace hemora::test::diamed {

struct Card {
    QString test;         // field 1: "PR01", "PR09a", "PR13g", "PR07"
    QString designation;  // field 2
    QString pnr, aufnahme, surname;  // field 3
    QString controlNr;    // field 4 (not stored by the takeover)
    QString cardNr;       // field 5
    QString controlNr1;   // field 6: "38" (wells 1-3), "07" (wells 4-6) or another
    QString readAt;       // field 7
    QStringList wells;    // fields 8 to 13
    QString result;       // field 14
    QString evaluatedAt;  // field 16
    QString user;         // field 17
    QStringList extra;    // fields 21 and on (the takeover ignores them)
    QString field3;       // when set, field 3 as written here instead of the patient parts
    int fieldCount = 20;  // fewer: the line ends early
};

// What the reader reads from the cards of one admission.
struct Patient {
    QString pnr, aufnahme, surname;
    QString group = QStringLiteral("A");            // A, B, AB or O
    bool rhPositive = true;
    QString control = QStringLiteral("-");          // the group card's control well; "" unread
    QString phenotype = QStringLiteral("Cc..ee");
    bool kellPositive = false;
    QString screen = QStringLiteral("negativ");     // enzyme and Coombs screen
};

// The result texts as the reader writes them, from the labels of the reader's four tests.
QString groupText(const QString& group, bool rhPositive);       // "Gruppe: A Rh (D): positiv"
QString phenotypeText(const QString& phenotype, bool kellPositive);  // "Phänotyp: Cc..ee Kell: negativ"
QString screenText(const QString& enzyme, const QString& coombs);    // "A.S. Enzymtest: ..."
QString reverseText(const QString& group);                           // "Gruppe: A"

// The four cards of a patient with their wells; card numbers count on from `nextCardNr`.
QList<Card> cardsFor(const Patient& p, int& nextCardNr);

// One card line with its end (CR LF not included).
QString cardLine(const Card& c);
// Writes the file (Windows-1252, CR LF) beside its place and renames it in, as the reader's
// network copy would appear at once; when the name is taken it waits beside it (AnswerFile.h) and a
// later call moves it in. Returns the path it stands under.
QString writeResultFile(const QString& folder, const QString& fileName, const QList<Card>& cards);

}  // namespace hemora::test::diamed
