// The blood-group finding: request and two-person rule, patient data, content rows, template and
// print, exports and end. One procedure on the caller's database.
#include "reports/HMLOCREP_1_befund.h"

#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/LookupServices.h"
#include "data/Module5.h"
#include "data/Module6_summaries.h"
#include "data/Module7_lookups.h"
#include "platform/Platform.h"
#include "data/FindingRelease.h"
#include "reports/BefundRun.h"
#include "reports/HMLOCREP_1_output.h"
#include "reports/ReportContext.h"

#include <QRandomGenerator>
#include <cmath>
#include <optional>
#include <limits>

using namespace hemora;
using namespace hemora::reports;

namespace hemora::reports {

namespace {

// Before the start installs the hospital exports: a switched-on export is an error of the program.
class MissingExports : public BefundExports {
public:
    void beginFindingsPrint() override {}
    void befundschreiben(const Released&, const QString&, const QString&, QString&, QString&, const QString&, const QString&,
                         const QString&, const QString&, db::Database&) override
    {
        raise("befundschreiben");
    }
    void befundschreiben_Varden(const Released&, const QString&, const QString&, QString&, QString&, QString&, const QString&,
                                const QString&, const QString&, db::Database&) override
    {
        raise("befundschreiben_Varden");
    }
    void befundschreiben_HL7(const Released&, const QString&, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString&, const QString&, const QString&, db::Database&) override
    {
        raise("befundschreiben_HL7");
    }
    void befundschreiben_BGR_PCS(const Released&, const QString&, const QString&, const QString&, const QString&, const QString&,
                                 const QString&, long, const QString&, const QString&, const QString&, const QString&,
                                 const QString&, const QString&, const QString&, db::Database&) override
    {
        raise("befundschreiben_BGR_PCS");
    }
    void befundschreiben_MPA(const Released&, const QString&, const QString&) override { raise("befundschreiben_MPA"); }

private:
    [[noreturn]] static void raise(const char* name)
    {
        throw HemoraError(err::InternalError, befundExportCaption(name) + QStringLiteral(" ist nicht verfügbar"));
    }
};

std::shared_ptr<BefundExports>& exportsSlot()
{
    static std::shared_ptr<BefundExports> s = std::make_shared<MissingExports>();
    return s;
}

LindgauBefund& lindgauSlot()
{
    static LindgauBefund f;
    return f;
}

}  // namespace

BefundExports& befundExports() { return *exportsSlot(); }
void setBefundExports(std::shared_ptr<BefundExports> exports)
{
    exportsSlot() = exports ? std::move(exports) : std::make_shared<MissingExports>();
}
bool befundExportsInstalled() { return !dynamic_cast<MissingExports*>(exportsSlot().get()); }
void setLindgauBefund(LindgauBefund handover) { lindgauSlot() = std::move(handover); }
const LindgauBefund& lindgauBefund() { return lindgauSlot(); }

QString befundExportCaption(const char* exportName)
{
    const QString n = QString::fromLatin1(exportName);
    if (n == QLatin1String("befundschreiben")) return QStringLiteral("Befunddatei an das KIS");
    if (n == QLatin1String("befundschreiben_Varden")) return QStringLiteral("Befunddatei an das KIS (Kundenversion)");
    if (n == QLatin1String("befundschreiben_HL7")) return QStringLiteral("Befund an den HL7-Ausgang");
    if (n == QLatin1String("befundschreiben_BGR_PCS")) return QStringLiteral("Befund an PCS");
    if (n == QLatin1String("befundschreiben_MPA")) return QStringLiteral("Archiv-Indexdatei (MPA)");
    if (n == QLatin1String("LINDGAU_bgrbef_dru")) return QStringLiteral("Blutgruppenbefund des Befundarchivs");
    return n;
}

namespace befund {

QString statementText(const QString& sql, const db::Params& params)
{
    QString out;
    int i = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('?') && i < params.size()) {
            const QVariant& v = params[i++];
            out += v.isNull() ? QStringLiteral("NULL")
                              : QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                                    QLatin1Char('\'');
        } else {
            out += c;
        }
    }
    return out;
}

db::Recordset Run::query(const QString& sql, const db::Params& params)
{
    last_ = statementText(sql, params);
    return db_.query(sql, params);
}

void Run::writeErrorLine() const
{
    try {
        appendAnsi(platform::ProgramFile(gWorkstation + QStringLiteral("_befunddruck.err")), last_ + QStringLiteral("\r\n"));
    } catch (const HemoraError&) {
        // The error window that follows reports the original failure.
    }
}

}  // namespace befund

}  // namespace hemora::reports

namespace HMLOCREP_1 {

namespace bgrbef {

QString setText(const char* key) { return settings::text(QString::fromLatin1(key)); }
QString trim(const QString& s) { return vb::trim(s); }
bool blank(const QString& s) { return vb::trim(s).isEmpty(); }

// A whole number as the system reads a text column ("" and NULL count as 0).
long whole(const QString& s)
{
    const double v = settings::readNumber(s);
    if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<int>::max()) return 0;
    return std::lround(v);
}

void appendBefuLog(const QString& line)
{
    appendAnsi(platform::ProgramFile(gWorkstation + QStringLiteral("_befu.log")), line + QStringLiteral("\r\n"));
}

// "A + B" of the system's strings: a NULL part empties the whole group.
QString group(std::initializer_list<QVariant> parts)
{
    QString out;
    for (const QVariant& p : parts) {
        if (p.isNull()) return QString();
        out += p.toString();
    }
    return out;
}

// What the steps gather for the later ones.
struct Finding {
    short bestaetigung = 0;
    long firstUserCode = 0;
    QString confirmingCode = QStringLiteral("-88");
    QString firstUserName, firstEntryDate, confirmingName;
    QString bgr, name, vorname, gebdat, geschlecht, svnr, patId, rhClass;
    QString kisnr, klasse, tagesnummer = QStringLiteral("--"), station, konto, abtname;
    QString abo, rh, rhform, kell = QStringLiteral(" ");
};

// Her blood-group rows, her master row (one at most) and her admissions by one statement, each in
// the order its own read gave it.
struct PatientRows {
    db::Recordset groups, master, admissions;
};

PatientRows readPatient(befund::Run& run, const QString& pnr, const QString& aufnahme, bool withGroups)
{
    const QString none = QStringLiteral("NULL AS code1, NULL AS code2, NULL AS code3, NULL AS reagenz, NULL AS wanncode1, ");
    const QString noMaster = QStringLiteral("NULL AS bgr, NULL AS name, NULL AS vorname, NULL AS gdat, NULL AS gebdat, NULL AS geschlecht, "
                                            "NULL AS svnr, NULL AS dvnr1, NULL AS rhposneg, ");
    QString sql;
    db::Params params;
    if (withGroups) {
        sql = QStringLiteral("SELECT 0 AS part, aufnahme, code1, code2, code3, Reagenz AS reagenz, wanncode1, ") + noMaster +
              QStringLiteral("NULL AS kisnr, NULL AS klasse, NULL AS tagesnumm, CAST(NULL AS INTEGER) AS today FROM patbgr_a WHERE pnr = ? AND aktiv = -1 "
                             "UNION ALL ");
        params << pnr;
    }
    sql += QStringLiteral("SELECT 1 AS part, NULL AS aufnahme, ") + none +
           QStringLiteral("bgr, name, vorname, gdat, gebdat, geschlecht, svnr, dvnr1, rhposneg, NULL AS kisnr, NULL AS klasse, "
                          "NULL AS tagesnumm, CAST(NULL AS INTEGER) AS today FROM patstamm WHERE pnr = ? AND aktiv = -1 "
                          "UNION ALL SELECT 2 AS part, aufnahme, ") +
           none + noMaster +
           QStringLiteral("kisnr, klasse, Tagesnumm AS tagesnumm, CASE WHEN aufnahme = ? THEN 1 ELSE 0 END AS today FROM patdat "
                          "WHERE pnr = ? AND aktiv = -1 ORDER BY part, aufnahme");
    params << pnr << aufnahme << pnr;
    const db::Recordset all = run.query(sql, params);
    std::vector<QVariantList> groups, master, days;
    for (const QVariantList& r : all.rows()) {
        switch (r.at(0).toInt()) {
        case 0: groups.push_back(r.mid(1, 6)); break;
        case 1: master.push_back(r.mid(7, 9)); break;
        default: days.push_back({r.at(1), r.at(16), r.at(17), r.at(18), r.at(19)}); break;
        }
    }
    return {db::Recordset({QStringLiteral("aufnahme"), QStringLiteral("code1"), QStringLiteral("code2"), QStringLiteral("code3"),
                           QStringLiteral("Reagenz"), QStringLiteral("wanncode1")},
                          std::move(groups)),
            db::Recordset({QStringLiteral("bgr"), QStringLiteral("name"), QStringLiteral("vorname"), QStringLiteral("gdat"),
                           QStringLiteral("gebdat"), QStringLiteral("geschlecht"), QStringLiteral("svnr"), QStringLiteral("dvnr1"),
                           QStringLiteral("rhposneg")},
                          std::move(master)),
            db::Recordset({QStringLiteral("aufnahme"), QStringLiteral("kisnr"), QStringLiteral("klasse"), QStringLiteral("Tagesnumm"),
                           QStringLiteral("today")},
                          std::move(days))};
}

}  // namespace bgrbef

QString neueBefundJobNr()
{
    const QDateTime t = clock::now();
    return t.toString(QStringLiteral("yyyy.MM.dd")) + t.toString(QStringLiteral("hh:mm:ss")) +
           QString::number(QRandomGenerator::global()->bounded(1, 32001));
}

QString rhformMitDWLang(const QString& rhform, const QString& dwLang)
{
    using namespace bgrbef;
    const QString f = vb::rtrim(rhform);
    const QString lang = vb::rtrim(dwLang);
    if (blank(lang)) return rhform;
    if (f.size() == 6 && f.mid(2, 2) != QLatin1String("dd"))
        return f.left(2) + QLatin1Char(' ') + lang + QLatin1Char(' ') + f.mid(4, 2);
    if (f.size() == 7 && f.mid(3, 2) != QLatin1String("dd"))
        return f.left(3) + QLatin1Char(' ') + lang + QLatin1Char(' ') + f.mid(5, 2);
    return rhform;
}

void LINDGAU_bgrbef_dru(const QString& Pnr, QString& aufnahme, QString& az, short duplikat, short vorbefund,
                        short ausgabe, short vorlaeufig, short flag1, short flag2, Database& db)
{
    service(lindgauSlot(), "LINDGAU_bgrbef_dru")(Pnr, aufnahme, az, duplikat, vorbefund, ausgabe, vorlaeufig, flag1, flag2, db);
}

void bgrbef_dru(const QString& Pnr, QString& aufnahme, QString& jobnr, short duplikat, short sendestufe, short ausgabe,
                Database& db)
{
    using namespace bgrbef;
    Proc p("[HMLOCREP_1] Sub bgrbef_dru(Pnr As String, aufnahme As String, jobnr As String, ByVal duplikat)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"jobnr", jobnr}, {"duplikat", static_cast<int>(duplikat)}});
    befund::Run run(p, db);
    Finding f;
    bool refused = false;
    QString newestFirstReading;
    const QString aufnahmeIn = aufnahme;
    const QString pnr = trim(Pnr);

    // Request and two-person rule.
    run.step(1, [&] { platform::DoEvents(); });
    if (settings::integer("BEFUND_LINDGAU") == 1) {
        run.step(2, [&] {
            service(lindgauSlot(), "LINDGAU_bgrbef_dru")(Pnr, aufnahme, jobnr, duplikat, sendestufe, ausgabe, 0, 0, 0, db);
        });
        return;
    }
    if (ausgabe == 0) return;
    run.step(4, [&] {
        gHl7BefundName.clear();
        gHl7BefundPatId.clear();
        gHl7BefundGebdat.clear();
        gHl7BefundGeschlecht.clear();
        gHl7BefundKisNr.clear();
        // A finding without master row must not carry the previous patient's group.
        gHl7BefundBgr.clear();
        gHl7BefundBestaetigung = 0;
        gHl7BefundDuplikat = duplikat != 0 ? -1 : 0;
        const bool hl7 = settings::integer("HL7BEFUND") > 0;
        gHl7BefundPnr = hl7 ? Pnr : QString();
        gHl7BefundAufnahme = hl7 ? aufnahme : QString();
    });
    // The workstation's rows of earlier days go before the run writes its own; the end clears them
    // again only when this did not complete or the day turned meanwhile.
    QDate clearedOn;
    run.step(5, [&] {
        Module5::delete_tabelle_select_datum(QStringLiteral("Befuakan"), db);
        clearedOn = clock::now().date();
    });
    // The day number comes with the patient's admissions (step 13), unless her number has blanks
    // about it, which that read trims.
    run.step(6, [&] {
        platform::DoEvents();
        if (Pnr != pnr) Module7::get_patdat_tagesnummer(Pnr, aufnahmeIn, f.tagesnummer, db);
    });
    run.step(7, [&] {
        if (trim(jobnr).size() < 2) jobnr = neueBefundJobNr();
    });
    // Her master row and admissions come with her blood-group rows for steps 12 and 13, which read
    // them themselves only when this read failed and the user went on.
    std::optional<PatientRows> patient;
    run.step(8, [&] {
        patient = readPatient(run, pnr, aufnahmeIn, true);
        db::Recordset rs = patient->groups;
        platform::DoEvents();
        f.bestaetigung = 0;
        if (rs.BOF()) return;
        rs.MoveLast();
        newestFirstReading = rs.text(QStringLiteral("wanncode1"));
        if (vb::rtrim(rs.text(QStringLiteral("aufnahme"))) == vb::rtrim(aufnahmeIn))
            f.bestaetigung = static_cast<short>(whole(rs.text(QStringLiteral("code2"))));
        else
            f.bestaetigung = 1;
        // The emergency reading stands as first and second reading for the acute issue only: by one
        // person, it is no double determination, so its finding stays provisional.
        if (trim(rs.text(QStringLiteral("Reagenz"))) == QLatin1String("AKUT") &&
            whole(rs.text(QStringLiteral("code1"))) == whole(rs.text(QStringLiteral("code2"))))
            f.bestaetigung = 0;
        if (!blank(rs.text(QStringLiteral("code1"))) && settings::integer("ERSTER_USER_AUF_BGR_BEFUND") == 1)
            f.firstUserCode = whole(rs.text(QStringLiteral("code1")));
        rs.MoveFirst();
        for (const char* c : {"code3", "code2", "code1"}) {
            const QString v = rs.text(QString::fromLatin1(c));
            if (!blank(v) && whole(v) > 0) {
                f.confirmingCode = trim(v);
                break;
            }
        }
        const QString code2 = rs.text(QStringLiteral("code2"));
        if (trim(aufnahmeIn) != QLatin1String("0001") && (blank(code2) || whole(code2) == 0) &&
            settings::integer("VORL_BEFUNDDRUCK") == 0) {
            platform::MsgBox(QStringLiteral("Es gibt keinen Blutgruppenbefund wenn nicht bei der Ersterfassung eines "
                                            "Patienten die Blutgruppe von zwei Personen erfaßt wurde!"),
                             platform::vbOKOnly);
            refused = true;
        }
    });
    if (refused || p.left()) return;

    // Patient data.
    run.step(9, [&] {
        if (settings::integer("ERSTER_USER_AUF_BGR_BEFUND") != 1 || f.firstUserCode <= 1) return;
        db::Recordset rs = run.query(QStringLiteral("SELECT name FROM pcode WHERE code = ? AND aktiv = -1"),
                                     {static_cast<qlonglong>(f.firstUserCode)});
        if (!rs.isEOF() && !rs.text(QStringLiteral("name")).isEmpty()) f.firstUserName = trim(rs.text(QStringLiteral("name")));
    });
    // The newest admission's first reading, from the rows step 8 read (a failure there leaves the
    // print out whatever the user chooses).
    run.step(10, [&] {
        if (!newestFirstReading.isEmpty()) f.firstEntryDate = befund::findingDate(newestFirstReading);
    });
    // The confirming user's name shows only on a duplicate that names the physician.
    run.step(11, [&] {
        if (duplikat == 0 || settings::integer("BEFUND_DUPLIKAT_ARZTBGR") != 1) return;
        db::Recordset rs = run.query(QStringLiteral("SELECT name, vorname FROM pcode WHERE code = ?"),
                                     {static_cast<qlonglong>(whole(f.confirmingCode))});
        if (rs.isEOF()) return;
        if (!rs.text(QStringLiteral("name")).isEmpty()) f.confirmingName = trim(rs.text(QStringLiteral("name")));
        if (!rs.text(QStringLiteral("vorname")).isEmpty())
            f.confirmingName = f.confirmingName + QLatin1Char(' ') + trim(rs.text(QStringLiteral("vorname")));
    });
    std::optional<db::Recordset> admissions;
    run.step(12, [&] {
        if (!patient) patient = readPatient(run, pnr, aufnahmeIn, false);
        admissions = std::move(patient->admissions);
        const db::Recordset rs = std::move(patient->master);
        if (rs.isEOF()) return;
        const auto col = [&](const char* c) { return rs.text(QString::fromLatin1(c)); };
        f.bgr = QStringLiteral("---");
        f.name = QStringLiteral("---");
        f.vorname = QStringLiteral("---");
        f.gebdat = QStringLiteral("--");
        f.geschlecht = QStringLiteral("-");
        f.rhClass = QStringLiteral("0");
        gMpaFileName.clear();
        if (!col("bgr").isEmpty()) f.bgr = trim(col("bgr"));
        gHl7BefundBgr = f.bgr;
        if (!col("name").isEmpty()) f.name = trim(col("name"));
        if (!col("vorname").isEmpty()) f.vorname = trim(col("vorname"));
        gHl7BefundName = hl7Name(vb::rtrim(f.name), vb::rtrim(f.vorname));
        if (!col("gdat").isEmpty()) {
            f.gebdat = trim(col("gebdat"));
            gHl7BefundGebdat = f.gebdat;
            if (f.gebdat.mid(2, 1) != QLatin1String("."))
                f.gebdat = f.gebdat.mid(8, 2) + QLatin1Char('.') + f.gebdat.mid(5, 2) + QLatin1Char('.') + f.gebdat.left(4);
        }
        if (!col("geschlecht").isEmpty()) f.geschlecht = trim(col("geschlecht"));
        gHl7BefundGeschlecht = f.geschlecht;
        if (!col("svnr").isEmpty()) f.svnr = trim(col("svnr"));
        if (!col("dvnr1").isEmpty()) f.patId = trim(col("dvnr1"));
        gHl7BefundPatId = f.patId;
        if (settings::integer("RHPOSNEG") == 1 && !col("rhposneg").isEmpty()) {
            f.rhClass = trim(col("rhposneg")).left(2);
            if (f.rhClass == QLatin1String("1")) f.rhClass = QStringLiteral("-1");
        }
    });
    run.step(13, [&] {
        QString kisnr, auf, klasse;
        // Read here only when the joint read above failed and the user went on.
        db::Recordset rs = admissions ? std::move(*admissions)
                                      : run.query(QStringLiteral("SELECT aufnahme, kisnr, klasse, Tagesnumm, CASE WHEN aufnahme = ? "
                                                                 "THEN 1 ELSE 0 END FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                                                  {aufnahmeIn, pnr});
        aufnahme.clear();
        platform::DoEvents();
        std::vector<std::pair<QVariant, QVariant>> dayRows;
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (!blank(rs.text(QStringLiteral("aufnahme")))) aufnahme = rs.text(QStringLiteral("aufnahme"));
            if (!blank(rs.text(QStringLiteral("kisnr")))) kisnr = trim(rs.text(QStringLiteral("kisnr")));
            if (!rs.text(QStringLiteral("klasse")).isEmpty()) klasse = rs.text(QStringLiteral("klasse"));
        }
        for (const QVariantList& r : rs.rows())
            if (r.at(4).toInt() == 1) dayRows.emplace_back(r.at(3), r.at(1));
        if (Pnr == pnr) f.tagesnummer = Module7::patdatTagesnummer(dayRows);
        f.kisnr = kisnr;
        f.klasse = klasse;
        gHl7BefundKisNr = f.kisnr;
        gMpaFileName = f.kisnr;
    });
    run.step(14, [&] { Module7::get_station(Pnr, aufnahme, f.station, db); });
    run.step(15, [&] {
        befund::writeContent(run, {Pnr, jobnr, f.bgr, settings::integer("RHPOSNEG") == 1 && f.rhClass == QLatin1String("-1")});
    });
    run.step(16, [&] {
        db::Recordset rs = run.query(QStringLiteral("SELECT konto, abtname FROM konten WHERE stat = ? AND aktiv = -1"),
                                     {f.station});
        if (rs.isEOF()) return;
        f.konto = QStringLiteral("---");
        if (!blank(rs.text(QStringLiteral("konto")))) f.konto = trim(rs.text(QStringLiteral("konto")));
        if (!blank(rs.text(QStringLiteral("abtname")))) f.abtname = trim(rs.text(QStringLiteral("abtname")));
    });

    // Template, formula fields and print.
    run.step(201, [&] {
        db::Recordset rs = run.query(QStringLiteral("SELECT art, inhalt, anm, datum, jobnr, compname FROM befuakan "
                                                    "WHERE jobnr = ? AND compname = ? ORDER BY intbakan"),
                                     {trim(jobnr), trim(gWorkstation)});
        for (; !rs.isEOF(); rs.MoveNext()) {
            const auto v = [&](const char* c) { return rs.field(QString::fromLatin1(c)); };
            appendBefuLog(group({QStringLiteral("READFROMDB "), v("art")}) + QLatin1Char(' ') +
                          group({v("inhalt"), QStringLiteral(" "), v("anm"), QStringLiteral(" "), v("datum")}) +
                          QStringLiteral("  ") + group({v("jobnr"), QStringLiteral(" "), v("compname")}));
        }
    });
    QString form = setText("BEFUND_REPORT");
    const bool child = f.vorname.left(2) == QLatin1String("@K");
    run.step(202, [&] {
        Module7::get_bgr_rh_rhform_kell(f.bgr, f.abo, f.rh, f.rhform, f.kell);
        if (settings::integer("DWLANG") == 1) f.rhform = rhformMitDWLang(f.rhform, GetDWLang(Pnr, db));
    });
    if (child) form = QStringLiteral("bgrBEFK.rpt");
    ApplicationPtr app;
    ReportPtr report;
    run.step(204, [&] {
        app = std::make_shared<Application>();
        report = app->OpenReport(templatePath(form), 1);
    });
    run.step(205, [&] {
        const bool dup = duplikat != 0;
        const bool standard = setText("BEFUND_REPORT") == QLatin1String("bgrbef1.rpt");
        const bool arztBgr = settings::integer("BEFUND_DUPLIKAT_ARZTBGR") == 1;
        const QString unter = setText("UNTERSCHRIFTTEXT");
        const QString patRh = f.rhClass == QLatin1String("-1") && settings::integer("RHPOSNEG") == 1
                                  ? QStringLiteral("als Empfänger neg. / als Spender pos.")
                                  : f.rh;
        std::vector<std::pair<QString, QString>> pairs{
            {"BPnr", Pnr},           {"BAufnahme", aufnahme},   {"PatName", f.name},      {"PatVorname", f.vorname},
            {"PatGebDat", f.gebdat}, {"PatBgr", f.abo},         {"PatGeschl", f.geschlecht}, {"PatStat", f.station},
            {"PatKonto", f.konto},   {"instname", gInstName},   {"abteilung", gDeptName}, {"PatRh", patRh},
            {"mac", f.kisnr},        {"compname", gWorkstation}, {"jobnr", jobnr},       {"tagesnummer", f.tagesnummer},
            {"Hemorauser", gUserDisplayName}, {"PATSVNR", f.svnr}, {"PATPID", f.patId},   {"PATKLASSE", f.klasse}};
        if (!blank(f.kell)) pairs.emplace_back(QStringLiteral("Kell"), f.kell);
        if (!blank(f.rhform)) pairs.emplace_back(QStringLiteral("Rhform"), f.rhform);
        if (!dup && standard) {
            const bool named = settings::integer("ERSTER_USER_AUF_BGR_BEFUND") == 1 && f.firstUserCode > 1 && !blank(f.firstUserName);
            pairs.insert(pairs.end(), {{"duplikat", ""}, {"Unter", named ? f.firstUserName : unter}});
        } else if (!dup) {
            pairs.insert(pairs.end(), {{"duplikat", ""}, {"Unter", unter}, {"Arzt", gUserDisplayName},
                                       {"Analysedatum", f.firstEntryDate}});
        } else if (standard) {
            pairs.insert(pairs.end(), {{"duplikat", "DUPLIKAT"}, {"Unter", ""}});
            if (arztBgr) pairs.emplace_back(QStringLiteral("Arzt"), f.confirmingName);
        } else {
            pairs.emplace_back(QStringLiteral("Arzt"), arztBgr ? f.confirmingName : gUserDisplayName);
            pairs.insert(pairs.end(), {{"Analysedatum", f.firstEntryDate}, {"duplikat", "DUPLIKAT"}, {"Unter", ""}});
            if (arztBgr) pairs.emplace_back(QStringLiteral("Arzt"), f.confirmingName);
        }
        if (dup) gMpaFileName.clear();
        if (settings::integer("AK_SUMMENBEFUND") == 1) {
            QString ak;
            short found = 0;
            Module6::get_ak_befund_ohne_Titer(ak, found, Pnr, 1, db);
            if (!blank(ak)) pairs.emplace_back(QStringLiteral("ANTIKOERPER"), ak);
        }
        if (f.bestaetigung == 0 && !(settings::integer("BGR_AKUT_IN_ARBPL") == 0 && gAcuteIssueMode == -1)) {
            pairs.emplace_back(QStringLiteral("duplikat"), QStringLiteral("VORLÄUFIGER BEFUND"));
            gMpaFileName.clear();
        }
        if (f.bestaetigung != 0 && blank(f.abo)) {
            pairs.emplace_back(QStringLiteral("duplikat"), QStringLiteral("VORLÄUFIGER BEFUND  - KEINE BLUTGRUPPE VORHANDEN!"));
            f.bestaetigung = 0;
            gMpaFileName.clear();
        }
        if (settings::integer("LANGNAME_STATION_BEI_BGR_BEFUND") == 1) pairs.emplace_back(QStringLiteral("station_langname"), f.abtname);
        gHl7BefundBestaetigung = f.bestaetigung;
        if (!report) return;
        fillFormulas(*report, pairs);
        // The job's rows are shown with "," again where the server's writer stored "|".
        report->setParameter(QStringLiteral("dbart"), gDbArt);
    });
    run.step(207, [&] {
        appendBefuLog(QStringLiteral("REPORT ") + Pnr + QLatin1Char(' ') + aufnahme + QLatin1Char(' ') + f.name +
                      QLatin1Char(' ') + gWorkstation + QStringLiteral("  ") + trim(jobnr));
        platform::DoEvents();
    });
    // The print reads as final and every hand-over below takes the finding as whole: each runs only
    // when every step before it completed.
    run.release(208, [&](const hemora::Released& r) {
        if ((ausgabe != 1 && ausgabe != 3) || !report) return;
        const short keinDruck = settings::integer("NO_BEFUND_DRUCK");
        const bool acute = settings::integer("BGR_AKUT_IN_ARBPL") == 0 && gAcuteIssueMode == -1;
        bool print = keinDruck == 0 && ((f.bestaetigung == 0 && settings::integer("VORL_BEFUNDDRUCK") == 1) ||
                                        f.bestaetigung > 0 || settings::integer("DCOOMBS_DRUCK") == 1);
        if (!print) print = acute || (keinDruck == 1 && duplikat != 0 && f.bestaetigung > 0);
        if (!print) return;
        PrinterSet set = printerSet(settings::integer("BEFUNDDRUCKER") == 3 ? 3 : 1);
        report_out(r, form, 1, 1, set.name, set.port, set.driver, 1, child ? settings::integer("ANZ_BGRBEFUND_KIND") : 0, report, app);
    });

    // A failure up to the print holds the finding back; one in a hand-over below was said by its window.
    const bool printedWhole = run.whole();

    // Exports and end.
    BefundExports& exports = befundExports();
    exports.beginFindingsPrint();
    if (ausgabe == 1 || ausgabe == 2) {
        const bool dup = duplikat != 0;
        const bool confirmed = f.bestaetigung > 0;
        const bool kis = !blank(f.kisnr);
        const auto hl7 = [&](const Released& r) {
            exports.befundschreiben_HL7(r, f.kisnr, f.abo, f.rh, f.rhform, f.kell, f.station, f.konto, Pnr, aufnahme, f.name,
                                        f.vorname, f.gebdat, f.geschlecht, jobnr, db);
        };
        run.release(301, [&](const Released& r) {
            if (duplikat == -1 && settings::integer("DUKO_BEFUND_DUPLIKAT") == 2 && gReprintForMpa == -1) {
                hl7(r);
                gReprintForMpa = 0;
            }
        });
        run.release(302, [&](const Released& r) {
            if (settings::integer("HL7_BEFUND_BEI_BGR_KONTROLLE") == 1) hl7(r);
        });
        run.release(303, [&](const Released& r) {
            if (!kis || settings::integer("BEFUNDSENDEN") != 1 || !confirmed || !peerFolderSet(PeerFolder::RepExport) ||
                blank(setText("REP_EXPORT_FNAME")) || (dup && sendestufe < 2))
                return;
            if (settings::integer("BEFUND_TO_MFD") == 1)
                hl7(r);
            else if (settings::integer("BEFUND_TO_RFC") == 0 && settings::integer("BGRBEFUND_VARDEN_VERSION") == 1)
                exports.befundschreiben_Varden(r, f.kisnr, f.abo, f.rh, f.rhform, f.kell, f.station, Pnr, trim(jobnr), db);
            else if (settings::integer("BEFUND_TO_RFC") == 0)
                exports.befundschreiben(r, f.kisnr, f.abo, f.rh, f.rhform, f.kell, f.station, Pnr, trim(jobnr), db);
        });
        run.release(304, [&](const Released& r) {
            if (kis && settings::integer("BEFUNDSENDEN_BGR_PCS") == 1 && confirmed && !dup)
                exports.befundschreiben_BGR_PCS(r, f.kisnr, f.abo, f.rh, f.rhform, f.kell, f.station, whole(f.konto), Pnr,
                                                aufnahme, f.name, f.vorname, f.gebdat, f.geschlecht, jobnr, db);
        });
        run.release(305, [&](const Released& r) {
            if (peerFolderSet(PeerFolder::MpaReport) && confirmed && kis && !blank(gMpaFileName) &&
                settings::integer("MPA_BEFUND_BEI_VIDIERUNG") == 0 && !dup)
                exports.befundschreiben_MPA(r, f.kisnr, Pnr);
        });
    }
    run.step(306, [&] {
        if (clearedOn != clock::now().date()) Module5::delete_tabelle_select_datum(QStringLiteral("BefuAkAn"), db);
    });
    run.step(307, [&] {
        gHl7BefundName.clear();
        gHl7BefundPatId.clear();
        gHl7BefundGebdat.clear();
        gHl7BefundGeschlecht.clear();
        gHl7BefundKisNr.clear();
        gHl7BefundPnr.clear();
        gHl7BefundAufnahme.clear();
    });
    if (!printedWhole) findings::holdBack(Pnr, aufnahmeIn, db);
}

}  // namespace HMLOCREP_1
