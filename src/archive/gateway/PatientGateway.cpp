#include "archive/gateway/PatientGateway.h"

#include "data/RequestIds.h"
#include "archive/exchange/Korvadoc.h"
#include "core/Clock.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/LookupServices.h"
#include "hospital/Module7_hospital.h"
#include "platform/Platform.h"
#include "platform/PlatformPrintWait.h"

namespace frmPateinneux1_gateway {

using namespace hemora;
using S = IAdmissionScreen;

namespace {

constexpr unsigned Red = 0xC80000u;  // RGB(200, 0, 0)
constexpr unsigned Black = 0x000000u;

// A column counts as present when not NULL and not empty (first and family name: untrimmed).
bool present(const QVariant& v, bool untrimmed = false)
{
    if (v.isNull()) return false;
    return untrimmed ? !v.toString().isEmpty() : !vb::rtrim(v.toString()).isEmpty();
}

void fillFromRow(S& s, const db::Recordset& rs)
{
    const auto f = [&](const char* c) { return rs.field(QString::fromLatin1(c)); };
    const auto show = [&](S::Caption value, S::Title title, const QString& text) {
        s.setCaption(value, text);
        s.setCaptionVisible(value, true);
        s.setTitleVisible(title, true);
    };
    if (present(f("familienname"), true)) show(S::Caption::Lkisname, S::Title::Lkname, vb::trim(f("familienname").toString()).toUpper());
    if (present(f("vorname"), true)) show(S::Caption::LKISVorname, S::Title::Lkvorname, vb::trim(f("vorname").toString()).toUpper());
    if (present(f("gebdat"))) {
        QString d = vb::rtrim(f("gebdat").toString());
        if (d.size() == 10 && d.at(4) == QLatin1Char('.')) d = d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
        show(S::Caption::LKISGEBDAT, S::Title::LKGebdat, d);
    }
    if (present(f("geschl"))) show(S::Caption::LKisGeschl, S::Title::LKGeschl, vb::rtrim(f("geschl").toString()).toUpper());
    // The SVNR also stands in the patient header's SVNR label (LKSvNr), cleared for every row.
    s.setKnownPatient(S::Known::SvNumber, QString());
    if (present(f("SVNR"))) {
        const QString svnr = vb::trim(f("SVNR").toString()).toUpper().left(4);
        s.setCaption(S::Caption::Lkissvnr, svnr);
        s.setCaptionVisible(S::Caption::Lkissvnr, true);
        s.setKnownPatient(S::Known::SvNumber, svnr);
        s.setTitleVisible(S::Title::LKSvNr, true);
    }
    if (present(f("LIC"))) show(S::Caption::Lkislic, S::Title::LKLIC, vb::rtrim(f("LIC").toString()).toUpper());
    if (present(f("az"))) show(S::Caption::Lkismac20, S::Title::LKMAC20, vb::rtrim(f("az").toString()));
    if (present(f("konto"))) {
        s.setCaption(S::Caption::Lkisstation, QString());
        show(S::Caption::Lkisstation, S::Title::LKStation, vb::rtrim(f("konto").toString()));
    }
    if (present(f("Klasse"))) {
        s.setCaption(S::Caption::LKISKlasse, QString());
        const bool sonder = vb::rtrim(f("Klasse").toString()).toUpper().startsWith(QLatin1String("SONDER"));
        show(S::Caption::LKISKlasse, S::Title::LKlasse, sonder ? QStringLiteral("X") : QStringLiteral(" "));
    }
    if (present(f("korvadoc_j_n"))) {
        s.setCaption(S::Caption::lKISkorvadoc, QString());
        s.setCaptionVisible(S::Caption::lKISkorvadoc, true);
        s.setCaption(S::Caption::lKISkorvadoc, vb::rtrim(f("korvadoc_j_n").toString()));
        s.setCaptionVisible(S::Caption::lkorvadoc, true);
        const unsigned colour = vb::rtrim(s.caption(S::Caption::lKISkorvadoc)) == QLatin1String("J") ? Red : Black;
        s.setCaptionColor(S::Caption::lKISkorvadoc, colour);
        s.setCaptionColor(S::Caption::lkorvadoc, colour);
    }
    if (present(f("korvadocBGR"))) {
        s.setCaption(S::Caption::lKISBGR, QString());
        s.setCaption(S::Caption::lKISBGRKH, QString());
        s.setCaptionVisible(S::Caption::lKISBGR, true);
        s.setCaption(S::Caption::lKISBGR, vb::rtrim(f("korvadocBGR").toString()));
        if (!f("korvadocBGRKH").isNull()) s.setCaption(S::Caption::lKISBGRKH, vb::rtrim(f("korvadocBGRKH").toString()));
        s.setCaptionColor(S::Caption::lKISBGR, Red);
        s.setCaptionColor(S::Caption::lKISBGRKH, Red);
    }
}

// After each answer row: the reconciliation and the screen's buttons for the next step.
void afterRow(S& s, short& iOK, db::Database& db)
{
    const bool lindgau = settings::integer(QStringLiteral("BEFUND_LINDGAU")) == 1;
    s.setPanelVisible(S::Panel::FLokal, true);
    Module7::set_grid(iOK, db);
    s.setGridVisible(S::Grid::SSDataGrid1, true);
    if (s.gridRowCount(S::Grid::SSDataGrid1) > 0) {
        s.setButtonEnabled(S::Button::CKISLOkal, true);
        s.setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Gefundene Patienten"));
        s.setButtonEnabled(S::Button::Command3, iOK > 0);
        s.setButtonEnabled(S::Button::CBefDru, !lindgau);
        if (lindgau) s.setButtonVisible(S::Button::CBefDru, false);
        s.selectGridRow(S::Grid::SSDataGrid1, 0);
    } else {
        s.setButtonEnabled(S::Button::Command3, true);
        s.setButtonEnabled(S::Button::CBefDru, false);
        if (lindgau) s.setButtonVisible(S::Button::CBefDru, false);
        s.setButtonEnabled(S::Button::Command2, true);
        s.setGridCaption(S::Grid::SSDataGrid1, QStringLiteral("Keine Patienten mit diesen Suchkriterien vorhanden!"));
    }
    s.setCaptionVisible(S::Caption::LkisMeldung, true);
    s.setCaption(S::Caption::LkisMeldung, QStringLiteral("Ergebnis erfaßt"));
    if (vb::rtrim(s.caption(S::Caption::lKISBGR)).isEmpty()) {
        s.setButtonEnabled(S::Button::pbBGRFromKorvadoc, false);
        s.setButtonEnabled(S::Button::pbshowKorvadoc2, false);
    }
}

}  // namespace

namespace {
QString requestIdAt(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyyMMdd")) + at.toString(QStringLiteral("HHmmss")) + vb::trim(gWorkstation);
}
}  // namespace

QString requestId() { return requestIdAt(clock::now()); }

QString freeRequestId(db::Database& db)
{
    return hemora::freeRequestId(db, QStringLiteral("LINDGAUPatientKommunikation"), QString(), vb::trim(gWorkstation));
}

bool answersCase(const QVariant& az, const QString& requested)
{
    if (az.isNull()) return false;
    const QString a = vb::rtrim(az.toString());
    const QString compact = vb::rtrim(modLindgau4dll::compactAZ(requested));
    return !a.isEmpty() && (a == compact || a == vb::rtrim(modLindgau4dll::widenAZ(compact)));
}

void startPatientGateway(const QString& az, const QString& id)
{
    QString folder = vb::rtrim(settings::text(QStringLiteral("WIN7APP_PATH")));
    if (!folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('\\');
    // The configured folder only: no shell, the program path and each argument apart.
    const QString dir = folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString program = dir + QStringLiteral("LDGAPATAUSKUNFT.EXE");
    if (!platform::StartProgram(program, {vb::rtrim(az), vb::rtrim(id)}, dir))
        throw HemoraError(err::FileNotFound, QStringLiteral("%1 konnte nicht gestartet werden").arg(program));
}

void GetPatInfoLindgauPortwerk(QString& sAZ)
{
    Proc p("[frmPateinneux1] Sub GetPatInfoLindgauPortwerk(sAZ As String)", {{"sAZ", sAZ}});
    S* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    db::Database db;
    p.guard(2, [&] { db = db::Database::open(gDbArt, gDbName, gDbConnect); });
    p(3, [&] {
        s->setCaptionVisible(S::Caption::LkisMeldung, false);
        s->setButtonEnabled(S::Button::Command3, true);
        s->setButtonEnabled(S::Button::CBefDru, false);
        s->setCurrentTab(3);
    });
    QString id;
    p.guard(4, [&] { id = freeRequestId(db); });
    // The answer must name the case asked for: another search's row under the same id is no answer.
    const QString requested = sAZ;
    p(5, [&] { sAZ = modLindgau4dll::compactAZ(sAZ); });
    p(6, [&] { startPatientGateway(sAZ, id); });
    p(7, [&] { sAZ = modLindgau4dll::widenAZ(sAZ); });
    const int tries = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ"));
    const int waitMs = settings::integer(QStringLiteral("LGAPORTWERK_TRYS2READ_WAIT_MILLISECS"));
    short iOK = 0;
    p(9, [&] {
        bool found = false;
        for (int counter = 1; !found; ) {
            if (counter > tries) {
                platform::MsgBox(QStringLiteral("Keine LGaPortwerk Information für Patient erhalten"), platform::vbCritical);
                return;
            }
            ++counter;
            db::Recordset rs = db.query(QStringLiteral("SELECT * FROM LINDGAUPatientKommunikation WHERE BefundId = ?"), {vb::rtrim(id)});
            for (; !rs.isEOF(); rs.MoveNext()) {
                if (!answersCase(rs.field(QStringLiteral("az")), requested)) continue;
                found = true;
                s->setCaptionVisible(S::Caption::LkisMeldung, true);
                fillFromRow(*s, rs);
                afterRow(*s, iOK, db);
            }
            platform::Pause(waitMs);
        }
    });
    db.close();
}

void installGatewayServices()
{
    lookupServices().GetPatInfoLindgauPortwerk = [](const QString& kisnr) {
        QString az = kisnr;
        GetPatInfoLindgauPortwerk(az);
    };
}

}  // namespace frmPateinneux1_gateway
