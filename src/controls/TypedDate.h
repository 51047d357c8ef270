// A date a person typed into a box.
#pragma once
#include <QString>

class QLineEdit;

namespace hemora {

// Reads the box as a date ("dd.mm.yyyy" into `date`). A text that is no date is never kept in
// silence: the check's own text is shown and the box emptied, and the answer is false. An empty box
// says nothing and gives false.
bool acceptTypedDate(QLineEdit* box, QString& date, const QString& title = QString());

}  // namespace hemora
