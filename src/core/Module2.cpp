/*
 * Runs action statements on the local engine or a database server and decides which failures earn
 * another try, with small cursor and file helpers beside it. DBExecute picks the route from gDbArt
 * on each pass of its loop. The handle comes in by reference and is replaced in place, so the
 * caller goes on with the reopened one.
 */
#include "core/Module2.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

#include <QFile>
#include <QTextCodec>
#include <QWidget>

namespace Module2 {

using hemora::HemoraError;
namespace err = hemora::err;

namespace {
int nowSeconds() { return hemora::clock::now().time().second(); }

// A failing trace write never changes how the statement runs.
void traceLine(const QString& line)
{
    QFile f(platform::ProgramFile(QStringLiteral("log_idu.txt")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    f.write(codec->fromUnicode(line + QStringLiteral("\r\n")));
}

bool isServerKind()
{
    return hemora::gDbArt == QLatin1String("ORACLE") || hemora::gDbArt == QLatin1String("INFORMIX") ||
           hemora::gDbArt == QLatin1String("SQLSERVER");
}
}  // namespace

void DBExecute(const QString& sql, hemora::db::Database& db, const hemora::db::Params& params)
{
    const bool trace = hemora::gIduTrace == 1;
    if (trace) traceLine(sql);
    // The clock is read for the trace alone.
    const int start = trace ? nowSeconds() : 0;
    int reopened = 0;
    for (;;) {
        try {
            if (isServerKind()) db.executePassThrough(sql, params);
            else db.execute(sql, params);
            break;
        } catch (const HemoraError& e) {
            if (e.number() == err::SyntaxUpdate) {
                hemora::db::afterUnit([n = e.number()] {
                    platform::MsgBox(QStringLiteral("DB-EXECUTE Fehler Nr.: ") + QLatin1Char(' ') + QString::number(n), platform::vbOKOnly);
                });
                // The statement did not run: the caller must not take it as done.
                throw;
            }
            // Asked before either retry: reopening would replace the handle the open transaction
            // runs on.
            if (db.inTransaction()) throw;
            if (e.number() == err::ObjectInvalid || e.number() == err::ObjectNotSet) {
                // With kMaxReopen at 3, the fourth lost handle in one call is thrown, so the loop
                // tries the statement at most four times.
                if (++reopened > kMaxReopen) throw;
                db = hemora::db::Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect);
                continue;
            }
            // This runs inside the handler, so a second failure is not caught here and goes
            // straight to the caller.
            db.executePassThrough(sql, params);
            return;
        }
    }
    if (trace) {
        const int end = nowSeconds();
        // Only seconds of the minute are compared, so the difference is wrapped: 58 to 3 gives
        // -55, then 5. Whole minutes drop out.
        traceLine(QLatin1Char(' ') + QString::number(((end - start) % 60 + 60) % 60));
    }
}

void SetHourglass(QWidget* window)
{
    if (window) window->setCursor(Qt::WaitCursor);
}

void ResetHourglass(QWidget* window)
{
    if (window) window->unsetCursor();
}

void DeleteFile(const QString& path)
{
    if (!path.isEmpty()) QFile::remove(path);
}

}  // namespace Module2
