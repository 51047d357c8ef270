/*
 * Records a notice to a ward in a file and then sends the same text by mail. RecordLine builds the
 * text for both, and Send_Mail_to_Station runs the steps in a fixed order: record, send, then deal
 * with the outcome. A refused mail is noted in the file, and any other failed outcome is shown to
 * the user.
 */
#include "core/mod_sendEmail1.h"

#include "core/AnsiFile.h"
#include "core/MailLayer.h"
#include "core/Proc.h"
#include "platform/Platform.h"

using namespace hemora;

namespace mod_sendEmail1 {

namespace {
// Opened by its relative name: the program's current working folder.
const char* const kRecordFile = "SendMail.dat";
}

// The address comes first although it is the last parameter. An empty text keeps its separators,
// so the parts stay in their places.
QString RecordLine(const QString& sPatientendaten1, const QString& sPatientendaten2, const QString& sAnalysen,
                   const QString& sKonserven, const QString& sStationMailadress)
{
    const QString sep = QStringLiteral(" - ");
    return sStationMailadress + sep + sPatientendaten1 + sep + sPatientendaten2 + sep + sAnalysen + sep + sKonserven;
}

void Send_Mail_to_Station(const QString& sPatientendaten1, const QString& sPatientendaten2, const QString& sAnalysen,
                          const QString& sKonserven, const QString& sStationMailadress)
{
    // Registered last first: the call stack gets the address first, then Konserven ... Patientendaten1.
    Proc p("[mod_sendEmail1] Sub Send_Mail_to_Station(sPatientendaten1 As String, sPatientendaten2 As String, "
           "sAnalysen As String, sKonserven As String, sStationMailadress As String)",
           {{"sPatientendaten1", sPatientendaten1}, {"sPatientendaten2", sPatientendaten2}, {"sAnalysen", sAnalysen},
            {"sKonserven", sKonserven}, {"sStationMailadress", sStationMailadress}});
    const QString record = QString::fromLatin1(kRecordFile);
    mail::Outcome outcome;
    // Set only after mail::send has returned. If the step ends early, outcome still holds its
    // initial value, and the check below must not judge it.
    bool tried = false;
    p(1, [&] { platform::DoEvents(); });
    // The line is written before the sending, so a failed notice keeps its record.
    p(2, [&] {
        appendAnsi(record, RecordLine(sPatientendaten1, sPatientendaten2, sAnalysen, sKonserven, sStationMailadress)
                               + QStringLiteral("\r\n"));
    });
    // mail::send needs the Released object that p.release hands to this step, so the sending
    // cannot move into a plain step.
    p.release(3, [&](const Released& r) {
        outcome = mail::send(r, sStationMailadress, QStringLiteral("Hemora-Anforderung"),
                             RecordLine(sPatientendaten1, sPatientendaten2, sAnalysen, sKonserven, sStationMailadress));
        tried = true;
        platform::DoEvents();
    });
    if (!tried || outcome.result == mail::Result::Sent) return;
    if (outcome.result == mail::Result::Refused) {
        // A refusal shows no message box here; the file gets an error line and the record once
        // more, so a refused notice stands there twice.
        p(4, [&] {
            appendAnsi(record, QStringLiteral("FEHLER 287\r\n")
                                   + RecordLine(sPatientendaten1, sPatientendaten2, sAnalysen, sKonserven, sStationMailadress)
                                   + QStringLiteral("\r\n"));
            platform::DoEvents();
        });
        return;
    }
    platform::MsgBox(QStringLiteral("Fehler beim Senden an ") + sStationMailadress + QStringLiteral(" aufgetreten"), platform::vbOKOnly);
}

}  // namespace mod_sendEmail1
