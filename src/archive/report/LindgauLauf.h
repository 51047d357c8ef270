// What the stretches of one archive findings run share: the arguments, the values the road gathers,
// the run's own connection and its last statement, which goes into the workstation's error file
// before the error window and into the end line of the log.
#pragma once
#include "core/Db.h"
#include "core/Proc.h"

#include "archive/exchange/Exchange.h"

#include <QHash>
#include <QString>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace HMLOCREP_1::lindgau {

struct Lauf {
    explicit Lauf(hemora::Proc& proc) : p(proc) {}

    hemora::Proc& p;
    hemora::db::Database db;

    // Arguments.
    QString pnr;
    QString aufnahme;       // as stored in patdat once the admission is read
    QString jobnr;
    QString fallbackAz;     // a duplicate's case number from the caller
    short duplikat = 0, ausgabe = 0, vorlaeufig = 0, vorschau = 0, vidmodul = 0;

    bool lindgau = false;   // BEFUND_LINDGAU = 1: rows are written
    QString kh;             // LINDGAU_KHKUERZEL
    bool migrationSite = false;
    QString migUser;

    bool provisional = false, openTest = false, openValidation = false;
    short secondReading = 0;
    QString tagesnummer = QStringLiteral("--");
    QString az, eindat, aufdatum, station;
    QString bgr = QStringLiteral("---"), name = QStringLiteral("---"), vorname = QStringLiteral("---");
    QString gebdat = QStringLiteral("--"), geschlecht = QStringLiteral("-"), svnr;
    QString rhMarker = QStringLiteral("NO");
    QString validName, validNachname, validVorname, validTitel, arztcode;

    QString befundId, validZeit, pdfName, sendeNr;
    QString rhRemark;
    qint32 lfdNr = 0;
    // The greatest running number among the detail rows this run stored (committed) so far: until
    // the archive is asked, nobody else writes rows under the document's id.
    qint32 storedMax = 0;
    // A row held back ("V") was stored, or its store tried: the validation status settles it.
    bool heldBack = false;
    QString headerDate;
    // The admissions read so far (patient, admission): the run writes no admission, and each row of
    // an admission takes the same stamp; its case number comes with the stamp's read.
    struct AdmissionFacts {
        QString date, az;
    };
    QHash<QString, AdmissionFacts> admissions;
    QHash<QString, bool> patientsRead;  // whose admissions stand in `admissions`
    // The accounts of a patient's wards by admission, read once for all the patient's admissions.
    QHash<QString, QHash<QString, QString>> wardAccounts;
    // The patient's raw readings of the areas the results carry, by area and admission, as each
    // engine ordered them: one read for every area and admission.
    QHash<QString, QHash<QString, std::vector<QVariantList>>> readings;
    bool readingsRead = false;
    // The patient's readings as the two-person rule read them (with that read's values), for the
    // document's reading rows.
    static inline const QString kReadingColumns =
        QStringLiteral("aufnahme, bgr, rh, kell, code1, code2, wanncode1, wanncode2, wanncode3, code3");
    std::optional<std::pair<hemora::db::Params, std::vector<QVariantList>>> judgedReadings;
    QString abo, rh, rhform, kell = QStringLiteral(" "), konto, abtname;
    QString templateName;
    QString lastReading;
    QString answer;
    bool queried = false;   // the archive was asked (a case number was there)
    QString status;
    QString akText;
    // The last statement with its values, written out only when a line needs it (the error file,
    // the log's end line): most runs never read it, and a text a row cost as much as the row.
    struct LastStatement {
        QString sql;
        hemora::db::Params params;
        QString text() const;
    };
    LastStatement last;
    void setLast(const QString& sql, const hemora::db::Params& params) { last = {sql, params}; }

    // Runs one numbered step: a failure writes the error line and "ENDE", then asks the user.
    template <class F>
    void step(int n, F&& body)
    {
        p(n, [&] {
            try {
                body();
            } catch (const std::exception&) {
                failed();
                throw;
            }
        });
    }
    // A guard step: its failure leaves the run whatever the user chooses.
    template <class F>
    void guard(int n, F&& body)
    {
        p.guard(n, [&] {
            try {
                body();
            } catch (const std::exception&) {
                failed();
                throw;
            }
        });
    }
    // A release step (the print as final): runs only while every step before it and every procedure
    // they called completed.
    template <class F>
    void release(int n, F&& body)
    {
        p.release(n, [&](const hemora::Released& r) {
            try {
                if constexpr (std::is_invocable_v<F&, const hemora::Released&>) body(r);
                else body();
            } catch (const std::exception&) {
                failed();
                throw;
            }
        });
    }
    bool left() const { return p.left(); }

    hemora::db::Recordset query(const QString& sql, const hemora::db::Params& params);
    void execute(const QString& sql, const hemora::db::Params& params);

    // One detail row (written only while BEFUND_LINDGAU is 1; the running number moves in any case).
    void detail(const QString& aufnahme, const QString& bereich1, const QString& bereich2, const QString& bereich3,
                const QString& was, const QString& wert, const QString& druck, const QString& wannein,
                const QString& werein, const QString& hmrDatum, const QString& pnrOfRow = QString());

    // The detail rows `body` writes, stored in one unit of work (or one statement) once it
    // returned: a stretch's rows stand or fall together, and a run of many rows commits once
    // instead of once a row (on the server a flush each, on the local file a WAL that soon needs
    // its checkpoint). The body's status texts and loop turns stay where they were, outside the
    // unit; a body that failed stores none of its rows. Only for bodies that read no detail row back.
    template <class F>
    void heldRows(F&& body)
    {
        held.emplace();
        try {
            body();
        } catch (...) {
            held.reset();
            throw;
        }
        storeHeld();
    }

    // "REPORT " Pnr aufnahme surname workstation: the head of every log line.
    QString logHead() const;
    void log(const QString& line) const;
    void status_(const QString& text) const;

    // Preview filter: admissions up to the given one (text comparison).
    QString previewFilter(const char* column) const;
    void addPreviewParam(hemora::db::Params& params) const;
    // The migration user's rows are hidden at the migration hospital.
    bool isMigUser(const QVariant& code) const;

private:
    void failed() const;
    void storeHeld();
    // The rows a heldRows body wrote so far, each with the running number it was given.
    std::optional<std::vector<std::pair<modLindgau4dll::BefundDetail, qint32>>> held;
};

// The stretches of the road, in their order.
void rhesusRemark(Lauf& l);
void antibodyRows(Lauf& l);
void coombsRows(Lauf& l);
void furtherTestRows(Lauf& l);
void rawReadingRows(Lauf& l);
void readingRows(Lauf& l);
void admissionRows(Lauf& l);
void archiveQuery(Lauf& l);
void archiveWait(Lauf& l);
void validationStatus(Lauf& l);
void finalStatus(Lauf& l);
void printFlagPasses(Lauf& l);
void reportAndPrint(const hemora::Released& r, Lauf& l);

// Helpers shared by the stretches.
// The stamp and case number of each admission of the patient's current rows (aufnahme, wannein,
// kisnr), keyed by patient and admission as stored; the last row of an admission decides for both
// (NULL gives ""); the stamp is its date when longer than ten characters.
void admissionFacts(const QString& pnr, const std::vector<QVariantList>& rows, QHash<QString, Lauf::AdmissionFacts>& out);
QString text(const QVariant& v);
// A text as a statement value: an empty text is "", never NULL.
QVariant textParam(const QString& s);
// "yyyy.mm.dd" of "dd.mm.yyyy" (third character "."); any other text unchanged.
QString isoDate(const QString& date);
// "dd.mm.yyyy" of "yyyy.mm.dd" (fifth character "."); any other text unchanged.
QString germanDate(const QString& date);

}  // namespace HMLOCREP_1::lindgau
