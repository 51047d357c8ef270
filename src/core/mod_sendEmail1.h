// Mail to the requesting ward: a record line in "SendMail.dat" and a mail with the same text.
#pragma once
#include <QString>

namespace mod_sendEmail1 {

// The record line: the address and the four texts joined by " - ".
QString RecordLine(const QString& sPatientendaten1, const QString& sPatientendaten2, const QString& sAnalysen,
                   const QString& sKonserven, const QString& sStationMailadress);

void Send_Mail_to_Station(const QString& sPatientendaten1, const QString& sPatientendaten2, const QString& sAnalysen,
                          const QString& sKonserven, const QString& sStationMailadress);

}  // namespace mod_sendEmail1
