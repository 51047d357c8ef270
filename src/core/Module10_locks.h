// One-workstation module locks: unit assignment (konszu.txt) and crossmatch (krtest.txt) in the
// shared folder gDaylyPath. Line 1 of a lock names the holder's workstation and user code apart by
// a TAB, line 2 the time of entry. A refused press is counted in the attempt file of this
// workstation and user beside the program; the fourth press, or one more than 15 minutes after
// the first refusal, overrides the lock and logs it in konszu.err.
//
// Locks are compared field by field (workstation and user code exactly), and a lock is created
// with exclusive creation, so two workstations cannot both take a free module.
#pragma once
#include <QString>

namespace Module10 {

// Releases the lock of the module that this workstation and user hold, and deletes the holder's
// attempt file (log-on, start of the check, closing of the module's screen).
void konszu_check_on_login();
void krtest_check_on_login();

// The lock check: error_nr untouched when the module is free after the clean-up, else 0 (holder
// without an active user row), 1, 2, 3 (refused, the user was told) or 4 (override granted).
void check_konszu_login(short& error_nr);
void check_krtest_login(short& error_nr);

// Writes the lock for this workstation and user. Returns false, writing nothing, when another
// workstation took the module after this workstation's check.
bool write_konszu_login();
bool write_krtest_login();

// The refused-attempt protocol of the check (holder's workstation and code, line 2 of the lock).
void write_error_konszu_login(const QString& Rechner, const QString& usr_code, const QString& login_date_and_time,
                              short& error_nr);
void write_error_krtest_login(const QString& Rechner, const QString& usr_code, const QString& login_date_and_time,
                              short& error_nr);

// The lock file of a module ("konszu.txt" or "krtest.txt") in the shared folder.
QString ModuleLockFile(const QString& name);
// The attempt file of this workstation and user beside the program.
QString LockAttemptFile();
// The form of the times in lock and attempt files.
QString LockTimeText(const class QDateTime& at);

}  // namespace Module10
