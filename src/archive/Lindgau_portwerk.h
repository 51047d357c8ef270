// The check of a new hospital case number against the association's patient gateway: the gateway
// program is asked for the case, and the patient it names is compared with the local patient.
#pragma once
#include <QString>

namespace Lindgau {

// A patient as compared: the gateway's values already taken from its answer.
struct PortwerkPerson {
    QString name, vorname, gebdat, geschl, svnr;
};

// The comparison and, where the data differ, the user's questions; true when the number may be
// stored. Surname, first name and birth date decide, case-sensitive; the sex only after a Yes;
// the insurance number is shown, never compared.
bool ComparePortwerk(const PortwerkPerson& local, const PortwerkPerson& gateway);

// Starts LDGAPATAUSKUNFT.EXE with the case number (compact) and a request id and reads its answer
// rows (LGAPORTWERK_TRYS2READ tries, a fixed pause apart) until one answers the case: returns the
// request id of that answer before anything is asked, "" (after saying so) when none came. The case
// number comes back in its 20-character form when it had 16 characters.
QString GetPatinfo4AZPortwerk(QString& az);

// The answer `id` for case `az` compared with the local patient (ComparePortwerk).
bool ComparePortwerkAnswer(const QString& id, const QString& az, const QString& name, const QString& vorname, const QString& gebdat,
                           const QString& geschl, const QString& svnr);

// Tests: the pause between two reads of the answer (1000 ms).
void setPortwerkPauseForTest(int milliseconds);

}  // namespace Lindgau
