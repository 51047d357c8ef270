// Helpers shared by the workbench's source files.
#pragma once
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/PersonMatch.h"
#include "platform/Platform.h"

#include <QString>
#include <QVariant>
#include <cmath>
#include <optional>

namespace ward_requests {

using namespace hemora;

inline QString cellText(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The leading number of a text (sign, digits, one decimal point); 0 without one.
inline double leadingNumber(const QString& text)
{
    const QString t = vb::trim(text);
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    bool point = false;
    while (i < t.size() && (t[i].isDigit() || (t[i] == QLatin1Char('.') && !point))) {
        if (t[i] == QLatin1Char('.')) point = true;
        ++i;
    }
    bool ok = false;
    const double d = t.left(i).toDouble(&ok);
    return ok ? d : 0;
}

// The PCS client number while it is in use: PCS_MANDANT not empty and its leading number not negative.
inline std::optional<qlonglong> clientNumber()
{
    const QString m = vb::trim(settings::text(QStringLiteral("PCS_MANDANT")));
    if (m.isEmpty()) return std::nullopt;
    const double n = leadingNumber(m);
    if (n < 0) return std::nullopt;
    return static_cast<qlonglong>(std::llround(n));
}

// Appends " AND pcs_mand = ?" with its value while the client number is in use.
inline void addClient(QString& sql, QVariantList& params)
{
    if (const auto m = clientNumber()) {
        sql += QStringLiteral(" AND pcs_mand = ?");
        params << *m;
    }
}

// Which of the admission screen's matching local patients (SSDataGrid1) a further admission from a
// request takes: the case's hospital number decides, a namesake carrying another number never.
// The workbench's own list of the request's patient: the gate's rows (every row carrying the case's
// hospital number, and the namesakes of the birth date), in the list's columns.
inline db::Recordset workbenchPatients(db::Database& db, const person::Outside& outside)
{
    QStringList marks;
    db::Params pnrs;
    for (const person::Candidate& c : person::find(db, outside)) {
        marks << QStringLiteral("?");
        pnrs << c.pnr;
    }
    if (pnrs.isEmpty()) return {};
    return db.query(QStringLiteral("SELECT intpst, pnr, name, vorname, gdat, geschlecht, svnr, dvnr1 FROM patstamm WHERE aktiv = -1 "
                                   "AND pnr IN (") +
                        marks.join(QStringLiteral(", ")) + QStringLiteral(") ORDER BY pnr"),
                    pnrs);
}

// The person the hospital panel names, as the gate reads her.
inline person::Outside hospitalPerson(const IAdmissionScreen& s)
{
    using H = IAdmissionScreen::Hospital;
    return {s.hospitalPatient(H::Lic), s.hospitalPatient(H::Name), s.hospitalPatient(H::FirstName), s.hospitalPatient(H::BirthDate),
            s.hospitalPatient(H::Mac)};
}
inline person::Match furtherAdmissionPatient(db::Database& db, const IAdmissionScreen& s) { return person::decide(db, hospitalPerson(s)); }
// The grid row of the matching local patients showing `pnr`, -1 when none does.
inline int furtherAdmissionRow(const IAdmissionScreen& s, const person::Match& m)
{
    using G = IAdmissionScreen::Grid;
    if (!m.isPerson() || m.person()->queued()) return -1;
    for (int r = 0; r < s.gridRowCount(G::SSDataGrid1); ++r)
        if (vb::trim(s.gridRow(G::SSDataGrid1, r).cell(QStringLiteral("Pnr"))) == m.person()->pnr) return r;
    return -1;
}
// The admission screen holds the person the gate took, for this admission alone.
inline void holdFurtherAdmissionPatient(db::Database& db, IAdmissionScreen& s, const person::Match& m)
{
    s.setTaken(m.isPerson() ? person::chosen(db, hospitalPerson(s), m.person()->pnr).taken : std::nullopt);
}

// Nothing starts unless the match names the person; the user chooses in the admission screen.
inline void askForThePatient(const person::Match& m, const QString& title)
{
    if (m.isPerson()) {
        // She waits for the work list, or the list does not show her.
        platform::MsgBox(m.text.isEmpty() ? QStringLiteral("Patient ") + m.person()->pnr + QStringLiteral(" fehlt in der Liste der gefundenen Patienten.")
                                          : m.text,
                         platform::vbOKOnly | platform::vbExclamation, title);
        return;
    }
    if (m.isNobody()) {
        platform::MsgBox(m.text + QStringLiteral("\r\nBitte den Patienten in der Patientenaufnahme auswählen oder neu aufnehmen "
                                                 "(eine geänderte KIS-Patientennummer zuerst im Patientenfenster korrigieren)."),
                         platform::vbOKOnly | platform::vbExclamation, title);
        return;
    }
    platform::MsgBox(QStringLiteral("Mehrere Patienten im Patientenstamm passen zu diesem Fall, aber keiner eindeutig über die "
                                    "KIS-Patientennummer.\r\nBitte den Patienten in der Patientenaufnahme auswählen."),
                     platform::vbOKOnly | platform::vbExclamation, title);
}

[[noreturn]] inline void raiseError(long number) { throw HemoraError(number, err::text(number)); }

// Checked conversions of cell texts, as the records hold them.
inline qlonglong toWhole(const QString& text)
{
    const QString t = vb::trim(text);
    if (t.isEmpty()) raiseError(err::TypeMismatch);
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok) raiseError(err::TypeMismatch);
    return std::llround(d);
}
inline short toShort(const QString& text)
{
    const qlonglong v = toWhole(text);
    if (v < -32768 || v > 32767) raiseError(err::Overflow);
    return static_cast<short>(v);
}
inline qint32 toLong(const QString& text)
{
    const qlonglong v = toWhole(text);
    if (v < INT32_MIN || v > INT32_MAX) raiseError(err::Overflow);
    return static_cast<qint32>(v);
}
inline quint8 toByte(const QString& text)
{
    const qlonglong v = toWhole(text);
    if (v < 0 || v > 255) raiseError(err::Overflow);
    return static_cast<quint8>(v);
}
// A database value as a record field; NULL cannot be taken over.
inline QString notNull(const QVariant& v)
{
    if (v.isNull()) raiseError(err::InvalidUseOfNull);
    return v.toString();
}

}  // namespace ward_requests
