// AutoVue settings, the test dictionary and the field formats of the order files.
#include "instruments/ortho/Schnittstelle.h"

#include "core/Clock.h"
#include "core/PeerFolders.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMRecords.h"
#include "platform/Platform.h"

namespace Schnittstelle {

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::db::Database;
using hemora::db::Recordset;
namespace err = hemora::err;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

// A column that must hold text; NULL cannot become one.
QString notNullText(const Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
    return v.toString();
}

// The value of the leading decimal digits of a short part, blanks skipped; 0 without digits.
int leadingNumber(const QString& part)
{
    int value = 0;
    for (QChar c : part) {
        if (c == QLatin1Char(' ')) continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Day, month and year of a stored birth date, cut by position; false when it is in neither form.
bool splitDate(QString& input, QString& day, QString& month, QString& year)
{
    input = vb::trim(input);
    if (input.size() >= 3 && input.at(2) == QLatin1Char('.')) {
        day = input.left(2);
        month = input.mid(3, 2);
        year = input.right(4);
        return true;
    }
    if (input.size() >= 5 && input.at(4) == QLatin1Char('.')) {
        year = input.left(4);
        month = input.mid(5, 2);
        day = input.right(2);
        return true;
    }
    return false;
}

// The requested time of an O record: now to the minute, seconds "00".
QString requestedTime() { return hemora::clock::now().toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral("00"); }

}  // namespace

QString GetSettingAutoVue(const QString& Objekt, const QString& bereich, const QString& Parameter, const QString& StdWert,
                          Database& db1)
{
    Proc p("[Schnittstelle] Public Function GetSettingAutoVue(Objekt As String, bereich As String, Parameter As String, "
           "StdWert As String, db1 As Database) As String",
           {{"Objekt", Objekt}, {"bereich", bereich}, {"Parameter", Parameter}, {"StdWert", StdWert}, {"db1", objParam}});
    QString value;
    const QString area = vb::trim(bereich).toUpper();
    const QString param = vb::trim(Parameter).toUpper();
    // The order folder is a peer's: read as every such folder is.
    const bool folder = area == QLatin1String("AUTOVUE") && param == QLatin1String("PATH");
    p(1, [&] {
        if (folder) {
            value = hemora::peerFolder(hemora::PeerFolder::AutoVue, db1);
            if (value.isNull()) value = StdWert;
            return;
        }
        const Recordset rs = db1.query(QStringLiteral("SELECT WERT FROM syspara WHERE BEZEICHNUN = ?"),
                                       {area + QLatin1Char('_') + param});
        value = rs.isEOF() ? StdWert : vb::trim(notNullText(rs, "WERT"));
    });
    p(2, [&] {
        if (folder) value = AutoVueOrderFolderOrAlternative(value);
    });
    return value;
}

QString AutoVueOrderFolderOrAlternative(const QString& folder)
{
    const QString alternative = hemora::peerFolder(hemora::PeerFolder::AutoVueAlternative);
    if (alternative == QLatin1String("BLANK") || mod_GenLibs::FolderExists(folder)) return folder;
    platform::MsgBox(QStringLiteral("Das Original Auftragsverzeichnis (") + vb::rtrim(folder) +
                         QStringLiteral(" für den Analysenautomaten ist nicht vorhanden, \r\ndas Auftragsverzeichnis wird auf ") +
                         vb::rtrim(alternative) +
                         QStringLiteral(" geändert, dieser Auftrag muss später manuell in das Original Auftragsverzeichnis kopiert werden !!!"),
                     platform::vbOKOnly | platform::vbInformation);
    return alternative;
}

Order GetTestText(const QString& TestCode, const QString& TestType, Database& db1)
{
    Proc p("[Schnittstelle] Public Function GetTestText(TestCode As String, TestType As String, db1 As Database) As Order",
           {{"TestCode", TestCode}, {"TestType", TestType}, {"db1", objParam}});
    Order result;
    QString language;
    p(1, [&] {
        language = vb::trim(GetSettingAutoVue(QStringLiteral("Hemora"), QStringLiteral("AUTOVUE"), QStringLiteral("LANG"),
                                              QStringLiteral("DE"), db1));
    });
    p(2, [&] {
        const QString type = vb::trim(TestType);
        QString sql = QStringLiteral("SELECT STUTESTNAME, TESTNAME FROM AVTST WHERE TESTCODE = ?");
        hemora::db::Params params{vb::trim(TestCode)};
        if (!type.isEmpty()) {
            sql += QStringLiteral(" AND STUTESTNAME = ?");
            params.push_back(type);
        }
        Recordset rs = db1.query(sql + QStringLiteral(" AND SPRACHE = ? ORDER BY TESTID"), params + hemora::db::Params{language});
        // A row of any language serves when the analyser's language has none.
        if (rs.isEOF()) rs = db1.query(sql + QStringLiteral(" ORDER BY TESTID"), params);
        if (rs.isEOF()) return;
        result.STUTestName = vb::trim(rs.text(QStringLiteral("STUTESTNAME")));
        result.TestName = vb::trim(rs.text(QStringLiteral("TESTNAME")));
    });
    return result;
}

QString GetTestCode(const QString& TestText, Database& db1)
{
    Proc p("[Schnittstelle] Public Function GetTestCode(TestText As String, db1 As Database) As String",
           {{"TestText", TestText}, {"db1", objParam}});
    QString result, stuName, testName;
    p(1, [&] {
        QString buffer;
        int carets = 0;
        for (QChar c : TestText) {
            if (c != QLatin1Char('^')) {
                buffer += c;
                continue;
            }
            ++carets;
            if (carets == 4) {
                stuName = buffer;
                buffer.clear();
            } else if (carets == 5) {
                testName = buffer;
                break;
            }
        }
    });
    p(2, [&] {
        const Recordset rs =
            db1.query(QStringLiteral("SELECT TESTCODE FROM AVTST WHERE TESTNAME = ? AND STUTESTNAME = ? ORDER BY TESTID"),
                      {vb::trim(testName), vb::trim(stuName)});
        if (!rs.isEOF()) result = vb::trim(notNullText(rs, "TESTCODE")).toUpper();
    });
    return result;
}

QString GetKisNr(const QString& PNName, const QString& PVName, const QString& PGebDat, Database& db1)
{
    Proc p("[Schnittstelle] Public Function GetKisNr(PNName As String, PVName As String, PGebDat As String, db1 As Database) "
           "As String",
           {{"PNName", PNName}, {"PVName", PVName}, {"PGebDat", PGebDat}, {"db1", objParam}});
    Q_UNUSED(db1);
    return QString();
}

void format_gebdat_m_d_yyyy(QString& EingangsDatum, QString& RetourDatum)
{
    Proc p("[Schnittstelle] Public Sub format_gebdat_m_d_yyyy(EingangsDatum As String, RetourDatum As String)",
           {{"EingangsDatum", EingangsDatum}, {"RetourDatum", RetourDatum}});
    p(1, [&] {
        QString day, month, year;
        RetourDatum = splitDate(EingangsDatum, day, month, year)
                          ? QString::number(leadingNumber(month)) + QLatin1Char('-') + QString::number(leadingNumber(day)) +
                                QLatin1Char('-') + year
                          : QString();
    });
}

void format_gebdat_mm_dd_yyyy_punkt(QString& EingangsDatum, QString& RetourDatum)
{
    Proc p("[Schnittstelle] Public Sub format_gebdat_mm_dd_yyyy_punkt(EingangsDatum As String, RetourDatum As String)",
           {{"EingangsDatum", EingangsDatum}, {"RetourDatum", RetourDatum}});
    p(1, [&] {
        QString day, month, year;
        RetourDatum = splitDate(EingangsDatum, day, month, year)
                          ? month + QLatin1Char('.') + day + QLatin1Char('.') + year
                          : QString();
    });
}

void format_gebdat_yyyymmddhhnnss(QString& EingangsDatum, QString& RetourDatum)
{
    Proc p("[Schnittstelle] Public Sub format_gebdat_yyyymmddhhnnss(EingangsDatum As String, RetourDatum As String)",
           {{"EingangsDatum", EingangsDatum}, {"RetourDatum", RetourDatum}});
    p(1, [&] {
        QString day, month, year;
        RetourDatum = splitDate(EingangsDatum, day, month, year) ? year + month + day + QStringLiteral("000000") : QString();
    });
}

QString Export_KonsOrder_to_Ortho(const Order& OrdData, const QString& index)
{
    // No registration of its own: its errors belong to the calling export.
    Q_UNUSED(index);
    const QString start = vb::rtrim(settings::text(QStringLiteral("ASTM_STARTCHAR4KONS")));
    const QString pilot = vb::rtrim(settings::text(QStringLiteral("ASTM_PILOTID4KONS")));
    QStringList f(20);
    f[0] = QStringLiteral("O");
    f[1] = QStringLiteral("1");
    f[6] = requestedTime();
    if (settings::text(QStringLiteral("ASTMGERAET")) == QLatin1String("DIAMED1")) {
        f[3] = vb::rtrim(OrdData.ProbenId) + QStringLiteral("^^") + start + vb::rtrim(OrdData.KNR) + pilot +
               QStringLiteral("^\\^^^");
        f[4] = QStringLiteral("^^^") + vb::trim(OrdData.TestName);
        f[5] = QStringLiteral("R");
    } else {
        const QString unit = pilot.isEmpty() ? vb::trim(OrdData.KNR) : start + vb::trim(OrdData.KNR) + pilot;
        f[2] = vb::rtrim(OrdData.ProbenId);
        f[4] = vb::trim(OrdData.TestName) + QStringLiteral("^1^") + unit + QLatin1Char('^') +
               settings::text(QStringLiteral("ORTHO_KP_TEST"));
        f[5] = QStringLiteral("N");
        f[15] = QStringLiteral("CENTBLOOD");
    }
    return f.join(QLatin1Char('|'));
}

}  // namespace Schnittstelle
