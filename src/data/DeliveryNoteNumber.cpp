// A new delivery note: its number and its first line, stored together.
#include "core/Proc.h"
#include "core/TableLock.h"
#include "data/Module7_lookups.h"
#include "data/Module9.h"

namespace Write_spec_for_hemora {

void write_to_Lieferschein_neu(QString& s_LSNR, const QString& s_KNR, const QString& s_Bart, const QString& s_Person,
                               const QString& s_Transportmittel, const QString& s_Transport_nr, const QString& s_PNR,
                               const QString& s_Aufnahme, const QString& s_TempTale_nr, Database& db1)
{
    hemora::Proc p("[Write_spec_for_hemora] Sub write_to_Lieferschein_neu(s_LSNR As String, s_KNR As String, "
                   "s_Bart As String, s_PNR As String, s_Aufnahme As String, db1 As Database)",
                   {{"s_LSNR", s_LSNR}, {"s_KNR", s_KNR}, {"s_Bart", s_Bart}, {"s_PNR", s_PNR}, {"s_Aufnahme", s_Aufnahme},
                    {"db1", hemora::objParam}});
    p(1, [&] {
        QString number;
        db1.transaction([&] {
            number.clear();
            // SQLite serialises writers with BEGIN IMMEDIATE; a server needs the table locked
            // before the highest number is read.
            hemora::db::lockTables(db1, QStringLiteral("liefer_daten"));
            const hemora::Proc::Outcome o = hemora::Proc::outcomeOf([&] {
                Module7::Get_LIEFERSCHEIN_Nr_Neu(number, db1);
                if (number.isEmpty()) return;
                write_to_Lieferschein(number, s_KNR, s_Bart, s_Person, s_Transportmittel, s_Transport_nr, s_PNR,
                                      s_Aufnahme, s_TempTale_nr, db1);
            });
            if (o != hemora::Proc::Completed || number.isEmpty())
                throw hemora::HemoraError(hemora::err::InternalError,
                                          QStringLiteral("Lieferschein nicht angelegt: ein Teilschritt ist fehlgeschlagen"));
        });
        s_LSNR = number;
    });
}

}  // namespace Write_spec_for_hemora
