/*
 * Turns each call into one line of text and adds it to a static list that lives as long as the
 * program. verabbefRecord() returns that list by reference, so a caller can read it or empty it
 * between calls. The database is not touched.
 */
#include "reports/HMLOCREP_1_verabbef.h"

#include "core/Proc.h"

namespace HMLOCREP_1 {

QStringList& verabbefRecord()
{
    static QStringList r;
    return r;
}

void kt_verabbef_druck_Lindgau(const QStringList& labels, const QStringList& bText, short bTextAnzahl, const QString& sFileName,
                               const QString& sVerabDatum, const QString& sVerabarzt, const QString& sVerabkomplika,
                               const QString& sVerabAnm, const QString& sKTDatum, const QString& sPATAZ, short iStorno,
                               hemora::db::Database& /*db1*/)
{
    hemora::Proc p("[HMLOCREP_1] Sub kt_verabbef_druck_Lindgau(Label7 As String, Label9 As String, Label8 As String, Label23 As "
                   "String, Labldat As String, Label4 As String, Label1 As String, Label2 As String, Label3 As String, Label28 As "
                   "String, LGeschl As String, Label26 As String, LStation As String, LKonto As String, Label10 As String, bText() "
                   "As String, bTextAnzahl As Integer, sFileName As String, sVerabDatum As String, sVerabarzt As String, "
                   "sVerabkomplika As String, sVerabAnm As String, sKTDatum As String, sPATAZ As String, iStorno As Integer, db1 "
                   "As Database)",
                   {{"sFileName", sFileName}, {"iStorno", int(iStorno)}});
    p(1, [&] {
        QStringList line = labels;
        // mid() stops at the end of the list, while the count is written as passed: three lines
        // with count 2 give two lines and "2", with count 5 all three and "5".
        line << bText.mid(0, bTextAnzahl) << QString::number(bTextAnzahl) << sFileName << sVerabDatum << sVerabarzt
             << sVerabkomplika << sVerabAnm << sKTDatum << sPATAZ << QString::number(iStorno);
        verabbefRecord() << line.join(QLatin1Char('|'));
    });
}

}  // namespace HMLOCREP_1
