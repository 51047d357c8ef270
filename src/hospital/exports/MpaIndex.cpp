// The index file of the findings archive: beside the archive copy of a final blood-group finding,
// 14 lines that name the stay, the kind of finding and its identifier, written beside "_1_1.dat" and
// moved in once complete.
#include "hospital/exports/FindingsExports.h"

#include "core/BesideFile.h"
#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "reports/ReportEngine.h"

namespace HMLOCREP_1 {

using namespace hemora;

void befundschreiben_MPA(const hemora::Released& r, const QString& kisnr, const QString& befundid)
{
    r.require();
    Proc p("[HMLOCREP_1] Sub befundschreiben_MPA(kisnr As String, befundid As String)", {{"kisnr", kisnr}, {"befundid", befundid}});
    p(1, [&] { platform::DoEvents(); });
    const QString folder = peerFolder(PeerFolder::MpaReport);
    if (vb::trim(folder).isEmpty()) return;
    QString finalName;
    // The base name comes from data: it may not lead out of the archive folder.
    p.guard(2, [&] {
        const QString base = folder + QLatin1Char('\\') + reports::fileNamePart(gMpaFileName) + QStringLiteral("_1_1");
        finalName = localPath(base + QStringLiteral(".dat"));
    });
    BesideFile f;
    p(3, [&] {
        f.open(finalName);
        // Each date and time line reads the clock when it is written.
        const auto date = [] { return clock::now().toString(QStringLiteral("yyyyMMdd")); };
        const auto time = [] { return clock::now().toString(QStringLiteral("HHmmss")); };
        const auto line = [&](const QString& text) { f.write(toAnsi(text + QStringLiteral("\r\n"))); };
        line(QStringLiteral("idAufenthalt = ") + kisnr);
        line(QStringLiteral("az = ") + kisnr);
        line(QStringLiteral("ambulanzkz = "));
        line(QStringLiteral("anlDatum = ") + date());
        line(QStringLiteral("anlZeit = ") + time());
        line(QStringLiteral("idAnlUser = "));
        line(QStringLiteral("idDiktArzt = "));
        line(QStringLiteral("BefundArt = Blutgruppenbefund"));
        line(QStringLiteral("BefundID = ") + befundid);
        line(QStringLiteral("betreff = Blutgruppenbefund"));
        line(QStringLiteral("status = 9"));
        line(QStringLiteral("modDatum = ") + date());
        line(QStringLiteral("modZeit = ") + time());
        line(QStringLiteral("idModUser = "));
    });
    // Only a complete index takes its final name, and an earlier one of that name stays as it was.
    p.release(5, [&] {
        if (!f.tryMoveIn(r, finalName)) throw HemoraError(58, QStringLiteral("Datei existiert bereits: ") + finalName);
    });
}

}  // namespace HMLOCREP_1
