// The patient's stored group as the unit gate compares it: ABO and Rh D read from the master's text
// by one normalisation ("O" is the digit 0, a missing sign is none), with her recipient mark.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QVariant>

namespace bloodgroup {

struct Reference {
    enum class Standing {
        Empty,       // no group stored: the crossmatch decides
        Known,       // ABO read (D may be none)
        Unreadable,  // a text no rule can read: nothing goes out on it
    };
    Standing standing = Standing::Empty;
    QString abo;  // "A", "B", "AB", "0", "NB"; empty unless Known
    QString d;    // "+", "-", "N"; empty when the text holds no sign
    bool recipientNegative = false;  // RHPosNeg -1: she gets Rh-negative red cells whatever her sign
    QString text;                    // the stored text as read (trimmed), for messages
    bool inMaster = false;           // read from her current master row (reference() only)

    bool known() const { return standing == Standing::Known; }
    bool unreadable() const { return standing == Standing::Unreadable; }
    // "A +", "0 -", "AB" as the master shows it, for messages.
    QString shown() const;
};

// The normalisation alone, for a stored pair the site checker or a search read.
Reference referenceOf(const QString& bgr, const QVariant& rhPosNeg);

// Her current master row's Bgr and RHPosNeg, read under the master's lock in the caller's unit of
// work (the lock storedGroup takes).
Reference reference(hemora::db::Database& db, const QString& pnr);

}  // namespace bloodgroup
