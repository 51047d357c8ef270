#include "archive/Lindgau_portwerk.h"

#include "archive/exchange/Korvadoc.h"
#include "archive/gateway/PatientGateway.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

#include <optional>

namespace Lindgau {

using namespace hemora;

namespace {

int& pwPauseMs()
{
    static int ms = 1000;
    return ms;
}

QString pwLine(const char* head, const PortwerkPerson& p)
{
    return QString::fromUtf8(head) + p.name + QLatin1Char(' ') + p.vorname + QLatin1Char(' ') + p.gebdat + QLatin1Char(' ') + p.geschl +
           QLatin1Char(' ') + p.svnr + QLatin1Char(' ');
}

bool pwAsk(const char* first, const PortwerkPerson& local, const PortwerkPerson& gateway)
{
    const QString text = QString::fromUtf8(first) + QLatin1Char('\r') + pwLine("Hemora: ", local) + QLatin1Char('\r') +
                         pwLine("LGAPortwerk: ", gateway) + QLatin1Char('\r') + QStringLiteral("soll die AZ gespeichert werden ?");
    return platform::MsgBox(text, platform::vbYesNo | platform::vbQuestion, QStringLiteral("Hemora-Vidierung")) == platform::vbYes;
}

}  // namespace

void setPortwerkPauseForTest(int milliseconds) { pwPauseMs() = milliseconds; }

bool ComparePortwerk(const PortwerkPerson& local, const PortwerkPerson& gateway)
{
    if (vb::rtrim(local.name) == vb::rtrim(gateway.name) && vb::rtrim(local.vorname) == vb::rtrim(gateway.vorname) &&
        vb::rtrim(local.gebdat) == vb::rtrim(gateway.gebdat))
        return true;
    if (!pwAsk("Patientendaten Hemora zu LGAPortwerk sind unterschiedlich !! ", local, gateway)) return false;
    const QString a = vb::rtrim(local.geschl), b = vb::rtrim(gateway.geschl);
    if ((!a.isEmpty() || !b.isEmpty()) && a != b)
        return pwAsk("Geschlecht Hemora zu LGAPortwerk ist unterschiedlich !! ", local, gateway);
    return true;
}

namespace {

// The gateway's answer row for the case asked for, if it came.
std::optional<PortwerkPerson> answerOf(db::Database& own, const QString& id, const QString& requested, const QString& gebdat)
{
    std::optional<PortwerkPerson> answer;
    // Only a row of the case asked for answers: the new number is checked against its own patient.
    own.forEachRow(QStringLiteral("SELECT familienname, vorname, gebdat, geschl, SVNR, az FROM LINDGAUPatientKommunikation "
                                  "WHERE BefundId = ?"),
                   {vb::rtrim(id)}, [&](const QVariantList& v) {
                       if (answer || !frmPateinneux1_gateway::answersCase(v.at(5), requested)) return;
                       PortwerkPerson a;
                       const auto present = [&](int i, bool untrimmed) {
                           if (v.at(i).isNull()) return false;
                           const QString t = v.at(i).toString();
                           return untrimmed ? !t.isEmpty() : !vb::rtrim(t).isEmpty();
                       };
                       if (present(0, true)) a.name = vb::trim(v.at(0).toString()).toUpper();
                       if (present(1, true)) a.vorname = vb::trim(v.at(1).toString()).toUpper();
                       if (present(2, false)) {
                           QString d = vb::rtrim(v.at(2).toString());
                           if (vb::rtrim(gebdat).size() == 10 && d.mid(4, 1) == QLatin1String("."))
                               d = d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
                           a.gebdat = d;
                       }
                       if (present(3, false)) a.geschl = vb::rtrim(v.at(3).toString()).toUpper();
                       if (present(4, false)) a.svnr = vb::trim(v.at(4).toString()).toUpper().left(4);
                       answer = a;
                   });
    return answer;
}

}  // namespace

QString GetPatinfo4AZPortwerk(QString& az)
{
    // Runtime failures reach the calling button's error handling.
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    const QString id = frmPateinneux1_gateway::freeRequestId(own);
    const QString requested = az;
    az = modLindgau4dll::compactAZ(az);
    frmPateinneux1_gateway::startPatientGateway(az, id);
    az = modLindgau4dll::widenAZ(az);

    const int tries = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ"));
    for (int counter = 1;; ++counter) {
        if (counter > tries) {
            own.close();
            platform::MsgBox(QStringLiteral("Keine LGaPortwerk Information für Patient erhalten, kein Vidieren möglich"),
                             platform::vbOKOnly | platform::vbCritical);
            return {};
        }
        const bool found = answerOf(own, id, requested, QStringLiteral("dd.mm.yyyy")).has_value();
        platform::Pause(pwPauseMs());
        if (found) break;
    }
    own.close();
    return id;
}

bool ComparePortwerkAnswer(const QString& id, const QString& az, const QString& name, const QString& vorname, const QString& gebdat,
                           const QString& geschl, const QString& svnr)
{
    db::Database own = db::Database::open(gDbArt, gDbName, gDbConnect);
    const std::optional<PortwerkPerson> answer = answerOf(own, id, az, gebdat);
    own.close();
    if (!answer) return false;
    return ComparePortwerk({name, vorname, gebdat, geschl, svnr}, *answer);
}

}  // namespace Lindgau
