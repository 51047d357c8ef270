/*
 * Supplies the German wording for error numbers and builds the exception object that carries a
 * number together with its text. Both halves meet in the one-argument constructor, which looks the
 * wording up and delegates to the full constructor; a caller with a more precise message passes
 * its own and bypasses the table. The full constructor stores the parts and composes the combined
 * what_ text once.
 */
#include "core/HemoraError.h"

#include <QHash>

namespace hemora {

namespace err {
QString text(long number)
{
    // Built on the first call and shared by later ones. Numbers must be unique: if two entries had
    // the same number, the later one would silently replace the earlier.
    static const QHash<long, QString> texts = {
        {InvalidProcedureCall, QStringLiteral("Unzulässiger Prozeduraufruf oder ungültiges Argument")},
        {Overflow, QStringLiteral("Überlauf")},
        {OutOfMemory, QStringLiteral("Nicht genügend Speicher")},
        {SubscriptOutOfRange, QStringLiteral("Index außerhalb des gültigen Bereichs")},
        {TypeMismatch, QStringLiteral("Typen unverträglich")},
        {InternalError, QStringLiteral("Interner Fehler")},
        {FileNotFound, QStringLiteral("Datei nicht gefunden")},
        {FileAlreadyOpen, QStringLiteral("Datei bereits geöffnet")},
        {DiskFull, QStringLiteral("Datenträger voll")},
        {62, QStringLiteral("Einlesen hinter Dateiende")},  // a read beyond the end of a file
        {PermissionDenied, QStringLiteral("Zugriff verweigert")},
        {PathFileAccess, QStringLiteral("Fehler beim Zugriff auf Pfad/Datei")},
        {PathNotFound, QStringLiteral("Pfad nicht gefunden")},
        {ObjectNotSet, QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt")},
        {InvalidUseOfNull, QStringLiteral("Unzulässige Verwendung von Null")},
        {KeyAlreadyAssociated, QStringLiteral("Dieser Schlüssel ist bereits einem Element dieser Auflistung zugeordnet")},
        {PrinterError, QStringLiteral("Druckerfehler")},
        {NoCurrentRecord, QStringLiteral("Kein aktueller Datensatz.")},
        {DuplicateKey, QStringLiteral("Die von Ihnen vorgenommenen Änderungen an der Tabelle konnten nicht "
                                      "vorgenommen werden, da der Index, der Primärschlüssel oder die Beziehung "
                                      "mehrfach vorkommende Werte enthalten würde.")},
        {FileNotFoundDb, QStringLiteral("Datenbankdatei nicht gefunden.")},
        {SyntaxQueryExpr, QStringLiteral("Syntaxfehler im Abfrageausdruck.")},
        {TooFewParameters, QStringLiteral("Zu wenige Parameter.")},
        {SyntaxInsert, QStringLiteral("Syntaxfehler in der INSERT INTO-Anweisung.")},
        {SyntaxUpdate, QStringLiteral("Syntaxfehler in der UPDATE-Anweisung.")},
        {OdbcCallFailed, QStringLiteral("ODBC-Aufruf fehlgeschlagen.")},
        {FieldTooSmall, QStringLiteral("Das Feld ist zu klein, um die Datenmenge aufzunehmen, die Sie hinzufügen "
                                       "wollten. Versuchen Sie, weniger Daten einzufügen.")},
        {Locked, QStringLiteral("Aktualisieren nicht möglich; momentan gesperrt.")},
        {ItemNotFound, QStringLiteral("Element in dieser Auflistung nicht gefunden.")},
        {ObjectInvalid, QStringLiteral("Objekt ungültig oder nicht mehr festgelegt.")},
        {DbEngine, QStringLiteral("Fehler des Datenbankmoduls.")},
        {CannotOpenDb, QStringLiteral("Die Datenbank kann nicht geöffnet werden.")},
        {SerializationFailure, QStringLiteral("Transaktionskonflikt; die Änderung wurde zurückgenommen.")},
        {UngrantedWrite, QStringLiteral("Schreiben ohne Freigabe abgewiesen.")},
        {DialogInUnit, QStringLiteral("Dialog während einer offenen Transaktion.")},
    };
    // A number without an entry gives a null QString, not an error, so callers must cope with an
    // empty text.
    return texts.value(number);
}
}  // namespace err

HemoraError::HemoraError(long number, QString description, QString sqlState, QString where)
    : number_(number), description_(std::move(description)), sqlState_(std::move(sqlState)), where_(std::move(where))
{
    // Reads the members, not the parameters, because description has already been moved from.
    // HemoraError(62) gives "62: Einlesen hinter Dateiende". The bytes are UTF-8, so an umlaut
    // takes two of them and a reader must decode accordingly.
    what_ = (QString::number(number_) + QStringLiteral(": ") + description_).toUtf8();
}

// A number missing from the table still makes a valid error, but its what_ then ends after the
// colon and blank.
HemoraError::HemoraError(long number) : HemoraError(number, err::text(number)) {}

}  // namespace hemora
