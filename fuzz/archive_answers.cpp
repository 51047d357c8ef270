// The answers of the findings archive's programs as they arrive in the database, each written by
// the program the workstation started: the reader's answer code and comment on a check request
// (LINDGAUBefundKommunikation: BGROK, ANMerkung), and the patient gateway's rows
// (LINDGAUPatientKommunikation) that fill the admission screen's hospital panel before the local
// patients are reconciled. An input in Windows-1252: the first line is the answer code TAB the
// comment, every further line a gateway row, its columns apart by TAB in the order below (fewer
// columns leave the rest NULL).
#include "FuzzSite.h"

#include "../tests/data/AdmissionScreenDouble.h"
#include "archive/ArchiveTables.h"
#include "archive/exchange/Korvadoc.h"
#include "archive/gateway/PatientGateway.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Schema.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupTables.h"
#include "data/StatusTables.h"
#include "data/WriterTables.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

using namespace hemora;
using S = IAdmissionScreen;

const char* const kGatewayColumns[] = {"familienname", "vorname", "gebdat",       "geschl",      "SVNR",       "LIC",
                                       "az",           "konto",   "Klasse",       "korvadoc_j_n", "korvadocBGR", "korvadocBGRKH"};
constexpr int kGatewayColumnCount = int(sizeof kGatewayColumns / sizeof *kGatewayColumns);
const QString kCase = QStringLiteral("1234567890");

db::Database& database()
{
    static db::Database db = [] {
        // An accepted change of the patient master is logged in the workstation folder.
        gLogPatstamm = QStringLiteral("fuzz-patstamm.log");
        db::Database d = fuzz::siteFile("fuzz-archive.db", [](schema::Catalog& catalog) {
            schema::addArchiveTables(catalog);
        });
        // The patient whose case number the check asks the archive about.
        d.execute(QStringLiteral("INSERT INTO patdat (intpd, pnr, aufnahme, kisnr, aktiv) VALUES ('1001a', '1001', '0001', ?, -1)"),
                  {kCase});
        d.execute(QStringLiteral("INSERT INTO patstamm (intPST, pnr, Name, Vorname, Gdat, Gebdat, Geschlecht, dvnr1, aktiv) "
                                 "VALUES ('1001x', '1001', 'MUSTER', 'ANNA', '01.02.1960', '1960.02.01', 'W', 'L1', -1)"));
        return d;
    }();
    return db;
}

QStringList cells(const QString& line) { return QString(line).remove(QLatin1Char('\r')).split(QLatin1Char('\t')); }

}  // namespace

HEMORA_FUZZ_TARGET(archive_answers)
{
    db::Database& db = database();
    // A value of a gateway row the user agreed to take into the patient master that its column
    // cannot hold: the write is refused whole and reported.
    hemora::fuzz::allowErrorWindows(
        [](const QString& protocol) { return hemora::fuzz::reports(protocol, "Patientenstamm_Aendern", 6, 3163); });
    // One request id for the whole input; the replay runs other targets in this process after it.
    clock::setForTest([] { return QDateTime(QDate(2026, 12, 18), QTime(10, 30, 0)); });
    struct ClockBack {
        ~ClockBack() { clock::setForTest({}); }
    } clockBack;
    settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ"), 2);
    settings::setInteger(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"), 0);
    settings::setText(QStringLiteral("WIN7APP_PATH"), QStringLiteral("c:\\programme\\archiv"));
    db.execute(QStringLiteral("DELETE FROM LINDGAUBefundKommunikation"));
    db.execute(QStringLiteral("DELETE FROM LINDGAUPatientKommunikation"));

    const QStringList lines = fromAnsi(hemora::fuzz::bytes(data, size)).split(QLatin1Char('\n'));
    const QStringList answer = cells(lines.value(0));

    // The check: the reader answers on the request row while the workstation pauses.
    platform::setPauseObserverForTest([&](int) {
        db.execute(QStringLiteral("UPDATE LINDGAUBefundKommunikation SET BGROK = ?, ANMerkung = ?"),
                   {answer.value(0), answer.size() > 1 ? QVariant(answer.at(1)) : QVariant()});
    });
    KorvadocCheck check;
    check.pnr = QStringLiteral("1001");
    check.aufnahme = QStringLiteral("0001");
    check.caption = QStringLiteral("Befund");
    check.remarkWindow = false;  // a modal window: the check's remark is the screens' part
    check.showRemarkOnJa = true;
    check.askCancelOnDeclined = true;
    const KorvadocAnswer a = modLindgau4dll::CheckKorvadoc(check, db);
    platform::setPauseObserverForTest(nullptr);
    // The answer comes back as the reader wrote it, right-trimmed; none reads as still waiting.
    const QString written = vb::rtrim(answer.value(0));
    if (!a.stop && a.answer != (written.isEmpty() ? QStringLiteral("WAIT") : written) &&
        !(written.isEmpty() && a.answer.isEmpty()))
        std::abort();

    // The gateway: its rows carry the request id of this workstation and time, and arrive while
    // the workstation waits for them (a search asks only under an id that holds no rows yet).
    const QString id = frmPateinneux1_gateway::requestId();
    int rows = 0;
    bool answered = false;
    platform::setPauseObserverForTest([&](int) {
        if (answered) return;
        answered = true;
        for (int i = 1; i < lines.size() && rows < 20; ++i, ++rows) {
            const QStringList c = cells(lines.at(i));
            QStringList names{QStringLiteral("BefundId")};
            QVariantList values{id};
            for (int k = 0; k < kGatewayColumnCount; ++k) {
                names << QString::fromLatin1(kGatewayColumns[k]);
                values << (k < c.size() ? QVariant(c.at(k)) : QVariant());
            }
            db.execute(QStringLiteral("INSERT INTO LINDGAUPatientKommunikation (") + names.join(QStringLiteral(", ")) +
                           QStringLiteral(") VALUES (?") + QStringLiteral(", ?").repeated(kGatewayColumnCount) + QLatin1Char(')'),
                       values);
        }
    });
    hemora::test::AdmissionScreenDouble screen;
    setAdmissionScreen(&screen);
    QString az = kCase;
    frmPateinneux1_gateway::GetPatInfoLindgauPortwerk(az);
    platform::setPauseObserverForTest(nullptr);
    setAdmissionScreen(nullptr);
    platform::clearShellCalls();
    QFile::remove(platform::ProgramFile(gLogPatstamm));
    // One row answering the case asked for: its family name stands in the panel as read, upper case.
    if (rows == 1 && frmPateinneux1_gateway::answersCase(cells(lines.at(1)).value(6), kCase)) {
        const QStringList c = cells(lines.at(1));
        const QString name = c.value(0);
        if (!name.isEmpty() && screen.caption(S::Caption::Lkisname) != vb::trim(name).toUpper()) std::abort();
    }
}
