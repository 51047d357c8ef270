// The AutoVue order file: H, P and O records written into the analyser's order folder, one file
// per call or, for crossmatch orders, one per unit. The file itself is the hand-over: it is written
// beside its name and moved in whole.
#include "instruments/ortho/Schnittstelle.h"

#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/PeerFolders.h"
#include "core/Clock.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "platform/Platform.h"
#include "reports/ReportEngine.h"

#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace Schnittstelle {

using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::db::Database;
namespace err = hemora::err;
namespace settings = hemora::settings;
namespace vb = hemora::vb;

namespace {

QString layout() { return settings::text(QStringLiteral("ASTMGERAET")); }
bool datavue() { return layout() == QLatin1String("DATAVUE"); }
QString plainOrderTime() { return hemora::clock::now().toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral("00"); }

// One order file of a call: written beside its name and moved in by `finish` only when every step
// that wrote into it completed and its header went in.
struct OrderFile {
    std::unique_ptr<hemora::BesideFile> out;
    QString name;
    std::function<QString()> build;
    bool whole = true, header = false;
    bool isOpen() const { return out != nullptr; }
};

// The names of one call: the counter runs over the whole call and every name reads the folder anew.
class Names {
public:
    explicit Names(Database& db) : db_(db) {}

    QString plain() { return next(QString()); }
    // Test name and sample identifier come from data: they must stay a file name in the folder.
    QString orderForm(const Order& order)
    {
        return next(hemora::reports::fileNamePart(vb::rtrim(order.TestName)) + QLatin1Char('_') +
                    hemora::reports::fileNamePart(vb::rtrim(order.ProbenId)) + QLatin1Char('_'));
    }
    // A new order file of a name built by `build`, written beside that name: a name already taken,
    // also in between by another workstation, gives the next one; a present file is never touched.
    void create(OrderFile& file, std::function<QString()> build, QString name = QString())
    {
        while (name.isEmpty() || QFileInfo::exists(hemora::localPath(name))) name = build();
        file.out = std::make_unique<hemora::BesideFile>();
        file.out->open(hemora::localPath(name));
        file.name = name;
        file.build = std::move(build);
        file.whole = true;
        file.header = false;
    }

private:
    QString next(const QString& prefix)
    {
        QString name;
        do {
            QString folder = hemora::peerFolder(hemora::PeerFolder::AutoVue, db_);
            if (folder.isNull()) folder = QStringLiteral("C:\\");
            folder = AutoVueOrderFolderOrAlternative(folder);
            name = folder + prefix + hemora::clock::now().toString(QStringLiteral("yyyyMMddHHmmss")) +
                   QStringLiteral("%1").arg(counter_, 3, 10, QLatin1Char('0')) + QStringLiteral(".dnl");
            ++counter_;
        } while (QFileInfo::exists(hemora::localPath(name)));
        return name;
    }

    Database& db_;
    int counter_ = 0;
};

void writeLine(OrderFile& file, const QString& line)
{
    if (!file.isOpen()) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + file.name);
    file.out->write(hemora::toAnsi(line + QStringLiteral("\r\n")));
}

// "L|1|N", then in under its name when whole; a file without its header, or one a step failed on,
// is removed beside and never seen by the analyser.
void finish(OrderFile& file)
{
    const std::unique_ptr<hemora::BesideFile> out = std::move(file.out);
    if (!out) return;
    out->write(hemora::toAnsi(QStringLiteral("L|1|N\r\n")));
    if (!file.whole || !file.header) return;
    // Each file is released by its own steps (`whole`): a failed one holds back that file alone.
    hemora::releasedHere("[Schnittstelle] Sub finish()", [&](const hemora::Released& r) {
        while (!out->tryMoveIn(r, hemora::localPath(file.name))) file.name = file.build();
    });
}

}  // namespace

QString Export_Header_to_Ortho(const Header& HeaderData)
{
    Proc p("[Schnittstelle] Public Function Export_Header_to_Ortho(HeaderData As Header) As String",
           {{"HeaderData", objParam}});
    QString line;
    p(1, [&] {
        QStringList f(14);
        f[0] = QStringLiteral("H");
        f[1] = QStringLiteral("\\^&");
        const QString kind = layout();
        if (kind == QLatin1String("DIAMED1")) {
            f[4] = QStringLiteral("REDODAZO");
        } else if (kind == QLatin1String("DATAVUE")) {
            f[4] = QStringLiteral("JLON^0404^1");
            f[11] = QStringLiteral("P");
        } else {
            f[4] = QStringLiteral("LIS");
            f[11] = QStringLiteral("P");
        }
        f[12] = QStringLiteral("1");
        f[13] = HeaderData.Datum.toString(QStringLiteral("yyyyMMddHHmmss"));
        line = f.join(QLatin1Char('|'));
    });
    return line;
}

QString Export_Patient_to_Ortho(const PATIENT& PatData)
{
    Proc p("[Schnittstelle] Public Function Export_Patient_to_Ortho(PatData As PATIENT) As String", {{"PatData", objParam}});
    QString line;
    p(1, [&] {
        QStringList f(10);
        f[0] = QStringLiteral("P");
        f[1] = QStringLiteral("1");
        const bool autoVue = layout() != QLatin1String("DIAMED1") && !datavue();
        f[autoVue ? 2 : 3] = vb::trim(PatData.Pnr);
        f[5] = vb::trim(PatData.Name) + QLatin1Char('^') + vb::trim(PatData.Vorname);
        QString birth = PatData.GebDat;
        format_gebdat_yyyymmddhhnnss(birth, f[7]);
        const QString sex = PatData.Geschlecht;
        if (sex == QLatin1String("W") || sex == QLatin1String("w") || sex == QLatin1String("F") || sex == QLatin1String("f"))
            f[8] = QStringLiteral("F");
        else if (sex == QLatin1String("M") || sex == QLatin1String("m"))
            f[8] = QStringLiteral("M");
        line = f.join(QLatin1Char('|'));
    });
    return line;
}

QString Export_Order_to_Ortho(const Order& OrdData)
{
    Proc p("[Schnittstelle] Public Function Export_Order_to_Ortho(OrdData As Order) As String", {{"OrdData", objParam}});
    QString line;
    p(1, [&] {
        QStringList f(20);
        f[0] = QStringLiteral("O");
        f[1] = QStringLiteral("1");
        f[6] = plainOrderTime();
        f[11] = QStringLiteral("N");
        if (layout() != QLatin1String("DIAMED1") && !datavue()) {
            f[2] = vb::rtrim(OrdData.ProbenId);
            f[4] = vb::trim(OrdData.TestName);
            f[5] = vb::trim(OrdData.Prioritaet);
            f[15] = OrdData.TestName.toUpper().contains(QLatin1String("NABELSCH"))
                        ? settings::text(QStringLiteral("ORTHO_BABY_TEST"))
                        : QStringLiteral("CENTBLOOD");
        } else {
            f[3] = vb::rtrim(OrdData.ProbenId) + QStringLiteral("^^^\\^^^");
            f[4] = QStringLiteral("^^^") + vb::trim(OrdData.TestName);
            f[5] = QStringLiteral("R");
        }
        line = f.join(QLatin1Char('|'));
    });
    return line;
}

void DeleteFileWithoutHeader(const QString& path)
{
    Proc p("[Schnittstelle] Public Sub DeleteFileWithoutHeader(sFile As String)", {{"sFile", path}});
    QString item;
    p(1, [&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw HemoraError(err::FileNotFound, err::text(err::FileNotFound) + QStringLiteral(": ") + path);
        const QByteArray line = file.readLine();
        item = hemora::fromAnsi(line).section(QLatin1Char(','), 0, 0).trimmed();
    });
    p(2, [&] {
        if (item.startsWith(QLatin1Char('H'))) return;
        if (!QFile::remove(path))
            throw HemoraError(err::PermissionDenied, err::text(err::PermissionDenied) + QStringLiteral(": ") + path);
    });
}

bool Export_to_Ortho(const Header& P_Header, const std::vector<PATIENT>& P_Patient, const std::vector<Order>& P_Order,
                     Database& db1)
{
    Proc p("[Schnittstelle] Public Function Export_to_Ortho(P_Header As Header, P_Patient() As PATIENT, P_Order() As Order, "
           "db1 As Database) As Boolean",
           {{"P_Header", objParam}, {"P_Patient", objParam}, {"P_Order", objParam}, {"db1", objParam}});
    bool result = false;
    const short queryMode = settings::integer(QStringLiteral("AUTOVUE_QUERYMOD"));
    Names names(db1);
    OrderFile file;
    QString firstName, heldHeader, heldPatient;
    bool headerPending = true;
    // A step that writes into the current file: its failure keeps that file from the analyser, and
    // that file alone: each file stands apart, the others go in without it.
    const auto fileStep = [&](int n, const std::function<void()>& body) {
        if (Proc::apart([&] { p(n, body); }) != Proc::Completed) file.whole = false;
    };
    p.guard(1, [&] { firstName = names.plain(); });
    for (const PATIENT& patient : P_Patient) {
        if (p.left()) break;
        if (vb::trim(patient.Pnr).isEmpty()) {
            p(2, [&] {
                platform::MsgBox(QStringLiteral("Für Patient ") + patient.Name + QLatin1Char(' ') + patient.Vorname +
                                     QStringLiteral(" ") + QStringLiteral(" wird keine Anforderung (fehlende AZ) an den Automaten geschickt !!"),
                                 platform::vbOKOnly | platform::vbInformation);
            });
            continue;
        }
        bool patientPending = true;
        for (size_t i = 0; i < P_Order.size() && !p.left(); ++i) {
            const Order& order = P_Order[i];
            const bool own = order.ProbenId == patient.Pnr;
            if (!file.isOpen()) {
                p.guard(3, [&] {
                    if ((own && (queryMode == 1 || queryMode == 2)) || datavue())
                        names.create(file, [&names, order] { return names.orderForm(order); });
                    else
                        names.create(file, [&names] { return names.plain(); }, firstName);
                });
                if (p.left()) break;
            }
            if (!own && !datavue()) continue;
            if (headerPending) {
                fileStep(4, [&] {
                    heldHeader = Export_Header_to_Ortho(P_Header);
                    writeLine(file, heldHeader);
                    file.header = true;
                });
                headerPending = false;
            }
            if (patientPending) {
                fileStep(5, [&] {
                    heldPatient = Export_Patient_to_Ortho(patient);
                    writeLine(file, heldPatient);
                });
                patientPending = false;
            }
            if (vb::trim(order.KNR).isEmpty()) {
                fileStep(6, [&] { writeLine(file, Export_Order_to_Ortho(order)); });
                result = true;
                continue;
            }
            // Unit mode: this and every later order of the list, each in a file of its own.
            for (size_t j = i; j < P_Order.size() && !p.left(); ++j) {
                const Order& unit = P_Order[j];
                if (j > 0) {
                    p.guard(7, [&] {
                        finish(file);
                        if ((unit.ProbenId == patient.Pnr && queryMode == 1) || datavue())
                            names.create(file, [&names, unit] { return names.orderForm(unit); });
                        else
                            names.create(file, [&names] { return names.plain(); });
                        writeLine(file, heldHeader);
                        file.header = !heldHeader.isEmpty();
                        writeLine(file, heldPatient);
                    });
                    if (p.left()) break;
                }
                fileStep(8, [&] { writeLine(file, Export_KonsOrder_to_Ortho(unit, QString::number(j))); });
                result = true;
            }
            break;
        }
    }
    if (file.isOpen()) fileStep(9, [&] { finish(file); });
    return result;
}

}  // namespace Schnittstelle
