#include "core/Clock.h"
#include "core/Settings.h"
#include "core/mod_tools.h"
#include "core/VbStrings.h"

#include "core/AnsiFile.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Module2.h"
#include "core/Proc.h"
#include "platform/Platform.h"

using hemora::HemoraError;
using hemora::Proc;
namespace db = hemora::db;

namespace mod_tools {

namespace {

using hemora::vb::rtrim;

// A program the site configured, started without a shell; a start that fails is an error.
void start(const QString& path)
{
    const QString program = hemora::localPath(path);
    if (!platform::StartProgram(program))
        throw HemoraError(hemora::err::FileNotFound, hemora::err::text(hemora::err::FileNotFound) + QStringLiteral(": ") + program);
}

bool dailyCheck(Proc& p, db::Database& db, bool needEnd)
{
    bool result = false;
    QString datum;
    QString intheute;
    bool haveRow = false;
    QString daylyEnd = QStringLiteral("2000.01.0100:00:00");
    p(1, [&] {
        db::Recordset rs = db.query(QStringLiteral("select * from heute"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            datum = rtrim(rs.text(QStringLiteral("datum")));
            intheute = rtrim(rs.text(QStringLiteral("intheute")));
            haveRow = true;
            if (needEnd && !rs.isNull(QStringLiteral("DaylyEnd"))) daylyEnd = rtrim(rs.text(QStringLiteral("DaylyEnd")));
        }
    });
    const QDate today = hemora::clock::now().date();
    p(2, [&] {
        const bool started = datum == today.toString(QStringLiteral("dd.MM.yyyy"));
        const bool ended = daylyEnd.left(10) == today.toString(QStringLiteral("yyyy.MM.dd"));
        result = started && (!needEnd || ended);
    });
    if (result || p.left()) return result;
    p(3, [&] { start(hemora::gDaylyPath + QStringLiteral("\\dayly.exe")); });
    p(4, [&] {
        // Without a control row there is nothing to re-stamp. Only the date: the work-list series
        // moves on meanwhile (the daily program, other workstations), and the one read at step 1
        // written back would set it back and have the next work lists overwrite existing files.
        if (!haveRow) return;
        Module2::DBExecute(QStringLiteral("update heute set datum = ? where intheute = ?"), db,
                           {today.toString(QStringLiteral("dd.MM.yyyy")), intheute});
    });
    p(5, [&] {
        const int eb = hemora::settings::integer(QStringLiteral("LINDGAU_EIGENBLUT"));
        if (eb == 1 || eb == -1) StartEbDaily();
    });
    return false;
}

}  // namespace

bool bCheckDaylyRun4Today(db::Database& db)
{
    Proc p("[mod_tools] Function bCheckDaylyRun4Today(db As Database) As Boolean", {{"db", hemora::objParam}});
    return dailyCheck(p, db, true);
}

bool bCheckDaylyRun4Today2(db::Database& db)
{
    Proc p("[mod_tools] Function bCheckDaylyRun4Today2(db As Database) As Boolean", {{"db", hemora::objParam}});
    return dailyCheck(p, db, false);
}

void StartEbDaily()
{
    QString folder = rtrim(hemora::settings::text(QStringLiteral("WIN7APP_PATH")));
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
    start(folder + QStringLiteral("eigenblut\\eb_daily.exe"));
}

}  // namespace mod_tools
