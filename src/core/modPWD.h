// Passwords. A user's password is stored as an argon2id hash (libsodium) with PWDV "3". Rows that
// still hold an older form of the system (the plain password, the version-1 form, the version-2
// form, marked by an empty PWDV, "1" or "2") are verified in that form and replaced by the hash at
// the next successful log-on. The two forms are kept only to read those rows.
#pragma once
#include <QString>
#include <QVector>

namespace hemora::db {
class Database;
}

namespace modPWD {

// The version-1 form of text under key: one character for each character of text.
QString PwdFormV1(const QString& text, const QString& key);
// The version-2 form of a copy of text (its trailing blanks dropped).
QString PwdFormV2(const QString& text);
void PwdFormV2Apply(QString& text);
// The key code for a position (from 1), the key repeating from its start.
short PwdKeyAt(qint32 position, const QVector<short>& keyCodes);
// The combined code of the version-1 form.
short PwdShiftChar(short charCode, short keyCode);
// Rewrites the active rows of that name that hold the version-1 form (else the plain password)
// and no PWDV into the version-2 form with PWDV "2". Kept for rows written by outside tools; the
// log-on replaces old forms by the hash instead.
void MigratePwdV2(const QString& password, const QString& name, hemora::db::Database& db);

// The comparison form of the site's old scheme: version 1 when PWD_V1 is 1, then version 2 when
// PWD_V2 is 1.
QString ComparisonForm(const QString& password);

// The scheme marker of a hashed password.
inline constexpr const char* kHashScheme = "3";
// The argon2id hash of the password (blanks at both ends removed first).
QString HashPassword(const QString& password);
bool IsHash(const QString& stored);

enum class Match { No, Hash, Legacy };
// Verifies a typed password (as the caller prepared it) against a row's passwort and PWDV. A hash
// is checked with argon2id; an old form in the form its PWDV names. A NULL or empty stored value
// never matches.
Match Verify(const QString& typed, const QString& stored, const QString& pwdv);
// Stores the hash of the password for the user code, with PWDV "3".
void StoreHash(hemora::db::Database& db, const QVariant& code, const QString& password);

}  // namespace modPWD
