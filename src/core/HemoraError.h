// The one error type of the program: a number from the error table, a description (for database
// errors the driver's), the driver's state code and where it was raised.
#pragma once
#include <QString>
#include <exception>

namespace hemora {

// Error numbers the code tells apart. Texts are in ErrNumbers.cpp.
namespace err {
enum : long {
    InvalidProcedureCall = 5,   // invalid procedure call or argument
    Overflow = 6,               // 16-bit overflow of a checked conversion
    OutOfMemory = 7,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    InternalError = 51,
    FileNotFound = 53,
    FileAlreadyOpen = 55,
    DiskFull = 61,
    PermissionDenied = 70,
    PathFileAccess = 75,
    PathNotFound = 76,
    ObjectNotSet = 91,          // no database object set
    InvalidUseOfNull = 94,
    KeyAlreadyAssociated = 457, // a collection already holds the key
    PrinterError = 482,
    NoCurrentRecord = 3021,
    DuplicateKey = 3022,
    FileNotFoundDb = 3024,
    SyntaxQueryExpr = 3075,
    TooFewParameters = 3061,
    SyntaxInsert = 3134,
    SyntaxUpdate = 3144,        // syntax error in an UPDATE statement (local engine)
    OdbcCallFailed = 3146,      // any other error reported by a server
    FieldTooSmall = 3163,       // a value longer than its column
    Locked = 3218,              // could not update; currently locked (busy)
    ItemNotFound = 3265,        // item not found in this collection (unknown field)
    ObjectInvalid = 3420,       // database object invalid or no longer set
    DbEngine = 3049,            // any other error of the local engine
    CannotOpenDb = 3051,
    SerializationFailure = 3260,// transaction conflict on a server (deadlock, serialization)
    UngrantedWrite = 3298,      // a guarded write the open unit of work holds no gate's grant for
    DialogInUnit = 3299,        // a window or question while a unit of work holds its locks
};
// The error table's text for a number ("" when the number is not in the table).
QString text(long number);
}  // namespace err

class HemoraError : public std::exception {
public:
    HemoraError(long number, QString description, QString sqlState = QString(), QString where = QString());
    // An error with the table's text for its number.
    explicit HemoraError(long number);

    long number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const QString& sqlState() const noexcept { return sqlState_; }
    const QString& where() const noexcept { return where_; }
    const char* what() const noexcept override { return what_.constData(); }

private:
    long number_;
    QString description_;
    QString sqlState_;
    QString where_;
    QByteArray what_;
};

}  // namespace hemora
