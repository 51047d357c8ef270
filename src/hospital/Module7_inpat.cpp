// The case lookups in the inbound patient table InPat (fed by SAP or HL7) and the check of a new
// case number against it.
#include "hospital/Module7_hospital.h"

#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/IAdmissionScreen.h"
#include "data/Module8_checks.h"
#include "data/PersonMatch.h"
#include "platform/Platform.h"

#include <cmath>

namespace Module7 {

using namespace hemora;
using S = IAdmissionScreen;

namespace {

// The working values of one lookup: the first name starts as "UBK", a NULL column keeps the value.
struct InPatValues {
    QString name, vorname = QStringLiteral("UBK"), gebdat, sex, mac, lic, station, svnr, titel, gebname;
    short klasse = 0;
};

// A whole number as the feed's Klasse text holds it; anything else is a conversion error. The
// number reader also takes "nan" (and anything not finite): no class either.
short wholeNumber(const QVariant& v)
{
    bool ok = false;
    const double d = vb::trim(v.toString()).toDouble(&ok);
    if (!ok || !std::isfinite(d)) throw HemoraError(err::TypeMismatch, err::text(err::TypeMismatch));
    const double r = std::nearbyint(d);
    if (r < -32768 || r > 32767) throw HemoraError(err::Overflow, err::text(err::Overflow));
    return static_cast<short>(r);
}

// Step 8 of the lookups: the columns in their order, each only when not NULL; the class last, so a
// failed conversion leaves it at 0 and the rest read.
void readRow(Proc& p, int step, const db::Recordset& rs, InPatValues& v)
{
    p(step, [&] {
        const auto take = [&](const char* column, QString& out, bool trimmed = false) {
            const QVariant f = rs.field(QString::fromLatin1(column));
            if (!f.isNull()) out = trimmed ? vb::trim(f.toString()) : f.toString();
        };
        take("Vorname", v.vorname, true);
        take("GebDatTTMMJJJJ", v.gebdat);
        take("Geschlecht", v.sex);
        take("MAC", v.mac);
        take("LIC", v.lic);
        take("Station", v.station);
        take("SVNR", v.svnr);
        take("Titel", v.titel);
        take("Name", v.name);
        take("Geburtsname", v.gebname);
    });
    p(step + 1, [&] {
        const QVariant k = rs.field(QStringLiteral("Klasse"));
        if (!k.isNull()) v.klasse = wholeNumber(k);
    });
}

void show(S& s, S::Caption value, S::Title title, const QString& text)
{
    s.setCaptionVisible(value, true);
    s.setCaption(value, text);
    s.setTitleVisible(title, true);
}

// Fills the panel in its twelve steps; sapLic: the SAP lookup's extra LIC step.
void fillPanel(Proc& p, int step, S& s, const InPatValues& v, bool sapLic)
{
    const auto up = [](const QString& t) { return vb::trim(t).toUpper(); };
    p(step, [&] {
        show(s, S::Caption::Lkisname, S::Title::Lkname, up(v.name));
        s.setCaption(S::Caption::LkisMeldung, v.gebdat);
        s.setCaptionVisible(S::Caption::LkisMeldung, true);
        if (!up(v.vorname).isEmpty()) show(s, S::Caption::LKISVorname, S::Title::Lkvorname, up(v.vorname));
        if (!vb::trim(v.gebdat).isEmpty()) show(s, S::Caption::LKISGEBDAT, S::Title::LKGebdat, v.gebdat);
        if (!up(v.sex).isEmpty()) show(s, S::Caption::LKisGeschl, S::Title::LKGeschl, up(v.sex));
        if (!up(v.svnr).isEmpty()) show(s, S::Caption::Lkissvnr, S::Title::LKSvNr, up(v.svnr));
        if (!vb::trim(v.gebname).isEmpty()) {
            // Tested before the cleaning: a name the cleaning empties shows as an empty caption.
            s.setCaptionVisible(S::Caption::LKISGebname, true);
            QString cleaned = v.gebname;
            Module8::namencheck(cleaned);
            s.setCaption(S::Caption::LKISGebname, up(cleaned));
            s.setTitleVisible(S::Title::LKGebName, true);
        }
        if (!up(v.titel).isEmpty()) show(s, S::Caption::Lkistitel, S::Title::LkTitel, up(v.titel));
        if (!up(v.lic).isEmpty()) {
            show(s, S::Caption::Lkislic, S::Title::LKLIC, up(v.lic));
            if (sapLic) {
                s.setTitleEnabled(S::Title::LKLIC, true);
                s.raiseTitle(S::Title::LKLIC);
                platform::DoEvents();
            }
        }
        if (!up(v.mac).isEmpty()) show(s, S::Caption::Lkismac20, S::Title::LKMAC20, up(v.mac));
        if (!up(v.station).isEmpty()) show(s, S::Caption::Lkisstation, S::Title::LKStation, up(v.station));
        if (v.klasse > 0 && v.klasse != 2) show(s, S::Caption::LKISKlasse, S::Title::LKlasse, QStringLiteral("X"));
    });
}

void status(S& s, const QString& text)
{
    s.setCaptionVisible(S::Caption::LkisMeldung, true);
    s.setCaption(S::Caption::LkisMeldung, text);
}

// The reconciliation and the closing caption, shared by both lookups.
void reconcile(Proc& p, int step, S& s, Database& db1)
{
    p(step, [&] {
        short scratch = 0;
        set_grid(scratch, db1);
    });
    p(step + 1, [&] { status(s, QStringLiteral("Ergebnis erfaßt")); });
}

}  // namespace

QString dbTrimFunction()
{
    // Only a trim function of the database reaches the statement text.
    const QString v = vb::trim(settings::text(QStringLiteral("DB_TRIM"))).toUpper();
    if (v.isEmpty()) return {};
    if (v == QLatin1String("LTRIM") || v == QLatin1String("RTRIM") || v == QLatin1String("TRIM")) return v;
    return QStringLiteral("LTRIM");
}

void get_from_SAP(const QString& ambk, const QString& az, Database& db1)
{
    Proc p("[Module7] Sub get_from_SAP(ambk As String, az As String, db1 As Database)",
           {{"ambk", ambk}, {"az", az}, {"db1", objParam}});
    S* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    InPatValues v;
    const QString mac = vb::trim(az);
    // The case as its present patient: the newest active row alone, nobody when two numbers meet.
    person::Case c;
    p(2, [&] { c = person::caseOf(db1, mac); });
    p(3, [&] {
        status(*s, QStringLiteral("SQL abgesetzt SELECT * FROM InPat WHERE MAC = '") + mac + QStringLiteral("' AND Aktiv = -1"));
        platform::DoEvents();
    });
    if (p.left()) return;
    if (c.kind == person::Case::Kind::Conflict) {
        platform::MsgBox(c.text, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
        return;
    }
    // A row already taken over ends the lookup silently.
    if (!c.found() || c.takenOver()) return;
    const db::Recordset& rs = c.row;
    p(5, [&] { s->setButtonEnabled(S::Button::Command3, true); });
    readRow(p, 6, rs, v);
    fillPanel(p, 8, *s, v, true);
    reconcile(p, 9, *s, db1);
}

void get_from_HL7(const QString& ambk, const QString& az, Database& db1)
{
    Proc p("[Module7] Sub get_from_HL7(ambk As String, az As String, db1 As Database)",
           {{"ambk", ambk}, {"az", az}, {"db1", objParam}});
    S* s = nullptr;
    p.guard(1, [&] { s = &requireAdmissionScreen(); });
    InPatValues v;
    const QString mac = vb::trim(az);
    // The case as its present patient: the newest active row alone, nobody when two numbers meet.
    person::Case c;
    p(2, [&] { c = person::caseOf(db1, mac); });
    p(3, [&] {
        status(*s, QStringLiteral("SQL abgesetzt"));
        platform::DoEvents();
    });
    if (p.left()) return;
    const auto conflict = [&] {
        if (c.kind != person::Case::Kind::Conflict) return false;
        platform::MsgBox(c.text, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Patientenaufnahme"));
        return true;
    };
    if (conflict()) return;
    if (!c.found() || c.takenOver()) {
        if (settings::integer(QStringLiteral("GETHL7_ALTERNATIVE_AZ")) == 0) return;
        // Alternative search: the newest open case of the patient whose number the case carried.
        p(4, [&] { c = person::caseOfItsPatient(db1, mac); });
        p(5, [&] {
            status(*s, QStringLiteral("Alternativsuche abgesetzt"));
            platform::DoEvents();
        });
        if (p.left() || conflict() || !c.found()) return;
    }
    const db::Recordset& rs = c.row;
    p(10, [&] { s->setButtonEnabled(S::Button::Command3, true); });
    readRow(p, 11, rs, v);
    fillPanel(p, 13, *s, v, false);
    reconcile(p, 14, *s, db1);
}

bool GetPatinfo4AZ(const QString& sAZ, const QString& sNAME, const QString& sVORNAME, const QString& sGEBDAT,
                   const QString& sGeschl, const QString& sSVNR, Database& db1)
{
    Proc p("[Module7] Function GetPatinfo4AZ(sAZ As String, sNAME As String, sVORNAME As String, sGEBDAT As String, "
           "sGeschl As String, sSVNR As String, db1 As Database) As Boolean",
           {{"sAZ", sAZ}, {"sNAME", sNAME}, {"sVORNAME", sVORNAME}, {"sGEBDAT", sGEBDAT}, {"sGeschl", sGeschl},
            {"sSVNR", sSVNR}, {"db1", objParam}});
    bool result = true;
    QString name, vorname, gebdat, sex, svnr;
    QString conflict;
    p(1, [&] {
        // The case's present patient alone: values of two rows never mix into one person. A case
        // the feed retired shows its newest row: it stays that patient's.
        const person::Case c = person::caseOf(db1, sAZ);
        if (c.kind == person::Case::Kind::Conflict) {
            conflict = c.text;
            return;
        }
        if (!c.found() && c.kind != person::Case::Kind::Retired) return;
        const auto raw = [&](const char* column) {
            const QVariant f = c.row.field(QString::fromLatin1(column));
            return f.isNull() ? QString() : f.toString();
        };
        name = raw("Name");
        vorname = raw("Vorname");
        gebdat = raw("GebDatTTMMJJJJ");
        sex = raw("Geschlecht");
        svnr = raw("SVNR");
    });
    if (p.left()) return false;
    if (!conflict.isEmpty()) {
        platform::MsgBox(conflict, platform::vbOKOnly | platform::vbExclamation, QStringLiteral("Hemora-Vidierung"));
        return false;
    }
    const QString CR = QStringLiteral("\r");
    const QString text = CR + QStringLiteral("Hemora: ") + sNAME + QLatin1Char(' ') + sVORNAME + QLatin1Char(' ') + sGEBDAT +
                         QLatin1Char(' ') + sGeschl + QLatin1Char(' ') + sSVNR + CR + QStringLiteral("KIS: ") + name +
                         QLatin1Char(' ') + vorname + QLatin1Char(' ') + gebdat + QLatin1Char(' ') + sex + QLatin1Char(' ') +
                         svnr + CR + QStringLiteral("soll die AZ gespeichert werden ?");
    const QString title = QStringLiteral("Hemora-Vidierung");
    p(2, [&] {
        if (vb::rtrim(sNAME) != vb::rtrim(name) || vb::rtrim(sVORNAME) != vb::rtrim(vorname) ||
            vb::rtrim(sGEBDAT) != vb::rtrim(gebdat)) {
            if (platform::MsgBox(QStringLiteral("Patientendaten Hemora zu KIS sind unterschiedlich !! ") + text,
                                 platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2, title) == platform::vbNo)
                result = false;
        }
    });
    p(3, [&] {
        if (!result) return;
        const QString a = vb::rtrim(sGeschl), b = vb::rtrim(sex);
        if ((!a.isEmpty() || !b.isEmpty()) && a != b) {
            if (platform::MsgBox(QStringLiteral("Geschlecht Hemora zu KIS ist unterschiedlich !! ") + text,
                                 platform::vbYesNo + platform::vbQuestion + platform::vbDefaultButton2, title) == platform::vbNo)
                result = false;
        }
    });
    if (p.left()) return false;
    return result;
}

}  // namespace Module7
