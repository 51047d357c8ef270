// The blood-group card, the antibody-screening finding and the haemostasis findings.
#include "reports/HMLOCREP_1_findings.h"

#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_output.h"

#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace HMLOCREP_1 {

using hemora::objParam;
using hemora::Proc;
namespace settings = hemora::settings;
namespace reports = hemora::reports;
namespace vb = hemora::vb;

// Named, not anonymous: the unity build joins this file with the module's others.
namespace finding {

using Fields = std::vector<std::pair<QString, QString>>;

QString setting(const char* key) { return settings::text(QString::fromLatin1(key)); }

// Opens a template of the template folder in a new engine object.
reports::ReportPtr openTemplate(reports::ApplicationPtr& app, const QString& name)
{
    app = std::make_shared<reports::Application>();
    return app->OpenReport(reports::templatePath(name), 1);
}

// A name part of the card's file name: it must stay one file name inside the copy folder.
QString fileNamePart(const QString& text)
{
    QString out = vb::rtrim(text);
    for (QChar& c : out)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':')) c = QLatin1Char('_');
    return out;
}

// What the antibody summary learned from the finding elements.
struct Elements {
    bool keinAk = false, other = false, enzyme = false, notSpecifiable = false, antibody = false;
    QString summary;
};

// The finding texts cut into elements: each part up to a ";" with the ";", one leading blank
// dropped; a non-blank rest gets a ";".
QStringList splitElements(const QString& befund)
{
    QStringList out;
    const auto add = [&](QString e) {
        if (e.startsWith(QLatin1Char(' '))) e.remove(0, 1);
        out << e;
    };
    QString rest = vb::rtrim(befund);
    for (qsizetype at = rest.indexOf(QLatin1Char(';')); at >= 0; at = rest.indexOf(QLatin1Char(';'))) {
        add(rest.left(at + 1));
        rest = rest.mid(at + 1);
    }
    if (!vb::trim(rest).isEmpty()) add(rest + QLatin1Char(';'));
    return out;
}

void examine(const QString& element, Elements& e)
{
    const QString upper = element.toUpper();
    const QString keinAk = setting("LDGA_CHECKAK4KEINEAK");
    const bool cold = upper.contains(QStringLiteral("KÄLTEAG"));
    if (element.contains(keinAk)) e.keinAk = true;
    if (!element.contains(keinAk) && !cold) e.other = true;
    bool enzyme = false;
    for (const char* key : {"LDGA_CHECKAK4BROMELIN", "LDGA_CHECKAK4FICIN", "LDGA_CHECKAK4PAPAIN", "LDGA_AKTEXT4ENZYM"})
        enzyme = enzyme || element.contains(setting(key));
    if (enzyme) e.enzyme = e.other = true;
    if ((upper.contains(QStringLiteral("SPEZIFISCHE")) || upper.contains(QStringLiteral("SPEZIFIZIER"))) && !enzyme)
        e.notSpecifiable = e.other = true;
    // An element with a titre names its antibody too ("Anti-D Titer 1:16"): the card prints it as given.
    const bool antibody = upper.contains(QStringLiteral("ANTI ")) || upper.contains(QStringLiteral("ANTI-")) ||
                          upper.contains(QStringLiteral("AUTO-")) || upper.contains(QStringLiteral("HLA-ANTI"));
    if (!antibody) return;
    e.antibody = e.other = true;
    const QString text = vb::rtrim(element);
    if (e.summary.contains(text)) return;
    e.summary = e.summary.isEmpty() ? text : e.summary + QLatin1Char(' ') + text;
}

QString findingDateOfBirth(const QString& gebdat)
{
    // A stored "yyyy.mm.dd" becomes "dd.mm.yyyy"; a date already in that form stays.
    if (gebdat.mid(2, 1) == QLatin1String(".")) return gebdat;
    return gebdat.right(2) + QLatin1Char('.') + gebdat.mid(5, 2) + QLatin1Char('.') + gebdat.left(4);
}

void appendBefuLog(const QString& line)
{
    hemora::appendAnsi(platform::ProgramFile(hemora::gWorkstation + QStringLiteral("_befu.log")), line + QStringLiteral("\r\n"));
}

// The haemostasis findings share their header, duplicate mark and signature line.
Fields haemostasisFields(const QString& Pnr, const QString& AUFNAHME, const QString& NAME, const QString& vorname,
                         const QString& gebdat, const QString& Blutgruppe, const QString& geschl, const QString& station,
                         short duplikat)
{
    const bool dup = duplikat != 0;
    return {{QStringLiteral("BPnr"), Pnr},
            {QStringLiteral("BAufnahme"), AUFNAHME},
            {QStringLiteral("PatName"), NAME},
            {QStringLiteral("PatVorname"), vorname},
            {QStringLiteral("PatGebDat"), gebdat},
            {QStringLiteral("PatGeschl"), geschl},
            {QStringLiteral("PatBgr"), Blutgruppe},
            {QStringLiteral("PatStat"), station},
            {QStringLiteral("duplikat"), dup ? QStringLiteral("DUPLIKAT") : QString()},
            {QStringLiteral("Unter"), dup ? QString() : QStringLiteral("Unterschrift des Arztes")}};
}

// Opens, fills and prints a finding directly on printer set 1, the template logging on to the database.
void printFinding(const hemora::Released& r, Proc& p, int first, const QString& form, const Fields& fields)
{
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    p(first, [&] { report = openTemplate(app, form); });
    p(first + 1, [&] { if (report) reports::fillFormulas(*report, fields); });
    p.release(first + 2, [&] {
        if (!report) return;
        reports::PrinterSet set = reports::printerSet(1);
        report_out(r, form, 1, 1, set.name, set.port, set.driver, 1, 0, report, app);
    });
}

// The head of a haemostasis finding from the patient's own master row, never from a screen's labels.
struct Head {
    QString name, vorname, gebdat, bgr, geschlecht;
};
Head readHead(const QString& pnr, Database& db)
{
    const hemora::db::Recordset rs = db.query(
        QStringLiteral("SELECT name, vorname, gebdat, bgr, geschlecht FROM patstamm WHERE pnr = ? AND aktiv = -1"), {vb::trim(pnr)});
    if (rs.isEOF())
        throw hemora::HemoraError(hemora::err::NoCurrentRecord, QStringLiteral("Kein Patient ") + vb::trim(pnr) +
                                                                    QStringLiteral(" gefunden: der Befund wird nicht gedruckt"));
    const auto col = [&](const char* c) { return rs.isNull(QString::fromLatin1(c)) ? QString() : vb::trim(rs.text(QString::fromLatin1(c))); };
    Head h{col("name"), col("vorname"), col("gebdat"), col("bgr"), col("geschlecht")};
    if (!h.gebdat.isEmpty()) h.gebdat = findingDateOfBirth(h.gebdat);
    return h;
}

}  // namespace finding

// ---- blood-group card

QString bgrausweisFileName(const QString& NAME, const QString& VORNAME, const QDateTime& when)
{
    return hemora::peerFolder(hemora::PeerFolder::ReportCopy) + QStringLiteral("\\BGRAUSWEIS_") + finding::fileNamePart(NAME) +
           QLatin1Char('_') + finding::fileNamePart(VORNAME) + when.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".pdf");
}

void bgrausweisTeile(const QString& storedBgr, QString& BGR, QString& RHFAKTOR, QString& RHFORMEL, QString& KELL)
{
    QString bg = vb::rtrim(storedBgr);
    BGR.clear();
    RHFAKTOR.clear();
    RHFORMEL.clear();
    KELL.clear();
    if (bg.size() > 3 && (bg.endsWith(QLatin1Char('+')) || bg.endsWith(QLatin1Char('-')))) {
        KELL = bg.right(1);
        bg.chop(1);
    }
    if (bg.size() > 3) {
        RHFORMEL = bg.mid(3);
        bg = bg.left(3);
    }
    if (bg.size() == 3) {
        RHFAKTOR = bg.mid(2, 1);
        bg = bg.left(2);
    }
    // What no rule took is the ABO group: a lone "A" still goes onto the card.
    BGR = bg;
}

void bgrausweis_druck(const hemora::Released& r, const QString& NAME, const QString& VORNAME, const QString& GEBDAT, const QString& BGR,
                      const QString& RHFAKTOR, const QString& RHFORMEL, const QString& KELL, const QString& AK,
                      const QString& JOURNALNR, const QString& SVNR)
{
    Proc p("[HMLOCREP_1] Sub bgrausweis_druck(NAME As String, VORNAME As String, GEBDAT As String, BGR As String, "
           "RHFAKTOR As String, RHFORMEL As String, KELL As String, AK As String, JOURNALNR As String, SVNR As String)",
           {{"NAME", NAME}, {"VORNAME", VORNAME}, {"GEBDAT", GEBDAT}, {"BGR", BGR}, {"RHFAKTOR", RHFAKTOR},
            {"RHFORMEL", RHFORMEL}, {"KELL", KELL}, {"AK", AK}, {"JOURNALNR", JOURNALNR}, {"SVNR", SVNR}});
    const QString form = QStringLiteral("BGRAUSWEIS.RPT");
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    QString fileName;
    p(1, [&] { report = finding::openTemplate(app, form); });
    p(2, [&] {
        if (!report) return;
        reports::fillFormulas(*report, {{QStringLiteral("NAME"), vb::rtrim(NAME)},
                                        {QStringLiteral("VORNAME"), vb::rtrim(VORNAME)},
                                        {QStringLiteral("GEBDAT"), vb::rtrim(Module8::ChangeDat2DDMMYYYY(GEBDAT))},
                                        {QStringLiteral("BGR"), BGR},
                                        {QStringLiteral("RHFAKTOR"), RHFAKTOR},
                                        {QStringLiteral("RHFORMEL"), RHFORMEL},
                                        {QStringLiteral("AK"), AK},
                                        {QStringLiteral("JOURNALNR"), JOURNALNR},
                                        {QStringLiteral("KELL"), KELL},
                                        {QStringLiteral("SVNR"), SVNR}});
    });
    p(3, [&] { fileName = bgrausweisFileName(NAME, VORNAME, hemora::clock::now()); });
    p.release(4, [&] {
        if (!report) return;
        QString printer = settings::text(QStringLiteral("PRINTER_NAME_BGRAUSWEIS"));
        const reports::PrinterSet set1 = reports::printerSet(1);
        report_out_BGRAUSWEIS(r, form, 0, 1, printer, set1.port, set1.driver, 0, 1, report, app, fileName);
    });
}

bool AKScreePositiv4Patient(const QString& sPNR, Database& db1)
{
    Proc p("[HMLOCREP_1] Function AKScreePositiv4Patient(sPNR As String, db1 As Database) As Boolean",
           {{"sPNR", sPNR}, {"db1", objParam}});
    bool positive = false;
    p(1, [&] {
        hemora::db::Recordset rs = db1.query(
            QStringLiteral("SELECT erg FROM ak_scree WHERE PNR = ? AND aktiv = -1 ORDER BY aufnahme DESC"), {vb::rtrim(sPNR)});
        for (; !rs.isEOF() && !positive; rs.MoveNext())
            positive = !rs.isNull(QStringLiteral("erg")) &&
                       vb::rtrim(rs.text(QStringLiteral("erg"))).toUpper().contains(QStringLiteral("POSITIV"));
    });
    return positive;
}

std::optional<QString> AKText4BefundStandard(const QString& sPNR)
{
    Proc p("[Lindgau] Function AKText4Befund(sPNR As String) As String", {{"sPNR", sPNR}});
    QString summary;
    std::optional<Database> db;
    QStringList elements;
    finding::Elements seen;
    bool positive = false;
    p(1, [&] { db.emplace(Database::open(hemora::gDbArt, hemora::gDbName, hemora::gDbConnect)); });
    p(2, [&] {
        if (!db) return;
        hemora::db::Recordset rs = db->query(
            QStringLiteral("SELECT befund FROM ak_befun WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {sPNR});
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("befund"))) continue;
            elements << finding::splitElements(rs.text(QStringLiteral("befund")));
        }
    });
    p(3, [&] {
        for (const QString& e : elements) finding::examine(e, seen);
    });
    p(4, [&] { if (db) positive = AKScreePositiv4Patient(sPNR, *db); });
    p(5, [&] {
        if (elements.isEmpty()) {
            summary = positive ? finding::setting("LDGA_AKTEXT4VERDACHT") : QString();
        } else if (seen.antibody) {
            summary = seen.summary;
        } else {
            summary.clear();
            if (seen.keinAk && !seen.other) summary = finding::setting("LDGA_AKTEXT4KEINEAK");
            if (seen.enzyme) summary = finding::setting("LDGA_AKTEXT4ENZYM");
            if (seen.notSpecifiable) summary = finding::setting("LDGA_AKTEXT4IRREGULAER");
        }
    });
    p(6, [&] { db.reset(); });
    p(7, [&] {
        const QString s = vb::rtrim(summary);
        if (s.endsWith(QLatin1Char(';'))) summary = vb::rtrim(s.left(s.size() - 1));
    });
    // A failed read is not "no antibody": nothing to vouch for.
    if (!p.whole()) return std::nullopt;
    return summary;
}

// ---- antibody-screening finding

void akscree_dru(const hemora::Released& r, const QString& Pnr, QString& aufnahme, const QString& ergebnis, Database& db1)
{
    Proc p("[HMLOCREP_1] Sub akscree_dru(Pnr As String, aufnahme As String, ergebnis As String, db1 As Database)",
           {{"Pnr", Pnr}, {"aufnahme", aufnahme}, {"ergebnis", ergebnis}, {"db1", objParam}});
    const QString pnr = vb::trim(Pnr);
    QString bgr, name, vorname, gebdat, geschlecht;
    QString kisnr = QStringLiteral(" "), station, anm, konto;
    QString abo, rh, rhform, kell = QStringLiteral(" ");
    const auto nonNull = [](const hemora::db::Recordset& rs, const char* column, QString& target) {
        if (!rs.isNull(QString::fromLatin1(column))) target = vb::trim(rs.text(QString::fromLatin1(column)));
    };
    p(1, [&] {
        hemora::db::Recordset rs = db1.query(
            QStringLiteral("SELECT bgr, name, vorname, gdat, gebdat, geschlecht FROM patstamm WHERE pnr = ? AND aktiv = -1"),
            {pnr});
        // No finding without its patient: the release below holds the print.
        if (rs.isEOF())
            throw hemora::HemoraError(hemora::err::NoCurrentRecord,
                                      QStringLiteral("Kein Patient ") + pnr + QStringLiteral(" gefunden: der Befund wird nicht gedruckt"));
        bgr = QStringLiteral("---");
        name = QStringLiteral("---");
        vorname = QStringLiteral("---");
        gebdat = QStringLiteral("--");
        geschlecht = QStringLiteral("-");
        nonNull(rs, "bgr", bgr);
        nonNull(rs, "name", name);
        nonNull(rs, "vorname", vorname);
        if (!rs.isNull(QStringLiteral("gdat"))) gebdat = vb::trim(rs.text(QStringLiteral("gebdat")));
        nonNull(rs, "geschlecht", geschlecht);
        gebdat = finding::findingDateOfBirth(vb::trim(gebdat));
    });
    p(2, [&] {
        if (vb::trim(aufnahme).isEmpty()) {
            // The last admission is the highest admission number.
            hemora::db::Recordset rs = db1.query(
                QStringLiteral("SELECT aufnahme, kisnr FROM patdat WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"), {pnr});
            for (; !rs.isEOF(); rs.MoveNext()) {
                aufnahme = rs.text(QStringLiteral("aufnahme"));
                nonNull(rs, "kisnr", kisnr);
            }
        } else {
            hemora::db::Recordset rs = db1.query(
                QStringLiteral("SELECT kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                {pnr, vb::trim(aufnahme)});
            if (!rs.isEOF()) nonNull(rs, "kisnr", kisnr);
        }
    });
    p(3, [&] {
        QString auf = aufnahme;
        Module7::get_station(Pnr, auf, station, db1);
    });
    p(4, [&] {
        // The last remark is the one written last (highest key).
        hemora::db::Recordset rs =
            db1.query(QStringLiteral("SELECT anm1 FROM dat_an WHERE pnr = ? AND aktiv = -1 ORDER BY Intpd"), {pnr});
        for (; !rs.isEOF(); rs.MoveNext()) anm = rs.isNull(QStringLiteral("anm1")) ? QString() : rs.text(QStringLiteral("anm1"));
    });
    p(5, [&] {
        hemora::db::Recordset rs = db1.query(QStringLiteral("SELECT konto FROM konten WHERE stat = ?"), {station});
        if (rs.isEOF()) return;
        konto = QStringLiteral("---");
        if (!rs.isNull(QStringLiteral("konto"))) konto = rs.text(QStringLiteral("konto"));
    });
    p(6, [&] { Module7::get_bgr_rh_rhform_kell(bgr, abo, rh, rhform, kell); });
    reports::ApplicationPtr app;
    reports::ReportPtr report;
    finding::Fields fields;
    p(7, [&] {
        report = finding::openTemplate(app, QStringLiteral("akscree.rpt"));
        fields = {{QStringLiteral("BPnr"), Pnr},
                  {QStringLiteral("BAufnahme"), aufnahme},
                  {QStringLiteral("PatName"), name},
                  {QStringLiteral("PatVorname"), vorname},
                  {QStringLiteral("PatGebDat"), gebdat},
                  {QStringLiteral("PatGeschl"), geschlecht},
                  {QStringLiteral("PatStat"), station},
                  {QStringLiteral("PatKonto"), konto},
                  {QStringLiteral("PatBgr"), abo},
                  {QStringLiteral("PatRh"), rh},
                  {QStringLiteral("mac"), kisnr},
                  {QStringLiteral("ergebnis"), ergebnis},
                  {QStringLiteral("anm"), anm},
                  {QStringLiteral("instname"), hemora::gInstName},
                  {QStringLiteral("abteilung"), hemora::gDeptName}};
        if (!vb::trim(kell).isEmpty()) fields.emplace_back(QStringLiteral("Kell"), kell);
        if (!vb::trim(rhform).isEmpty()) fields.emplace_back(QStringLiteral("Rhform"), rhform);
    });
    // Written before the print, so it stands also when the print fails.
    p(8, [&] {
        finding::appendBefuLog(QStringLiteral("REPORT-AKSCREE ") + Pnr + QLatin1Char(' ') + aufnahme + QLatin1Char(' ') + name +
                               QLatin1Char(' ') + hemora::gWorkstation);
    });
    p(9, [&] { if (report) reports::fillFormulas(*report, fields); });
    p.release(10, [&] {
        if (!report) return;
        reports::PrinterSet set = reports::printerSet(1);
        report_out(r, QStringLiteral("akscree.rpt"), 1, 1, set.name, set.port, set.driver, 1, 0, report, app);
    });
}

// ---- heparin and platelet-function findings

void Hepa_Dru(const hemora::Released& r, const QString& Pnr, const QString& AUFNAHME, const QString& station, short duplikat,
              Database& db1)
{
    Proc p("[HMLOCREP_1] Sub Hepa_Dru(Pnr As String, AUFNAHME As String, station As String, duplikat As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"station", station}, {"duplikat", static_cast<int>(duplikat)}, {"db1", objParam}});
    finding::Head h;
    p(1, [&] { h = finding::readHead(Pnr, db1); });
    finding::printFinding(r, p, 2, QStringLiteral("Hepabef.rpt"),
                          finding::haemostasisFields(Pnr, AUFNAHME, h.name, h.vorname, h.gebdat, h.bgr, h.geschlecht, station, duplikat));
}

void thrombo_dru(const hemora::Released& r, const QString& Pnr, const QString& AUFNAHME, const QString& station,
                 const QString& analysedatum, const QString& layout, short duplikat, Database& db1)
{
    Proc p("[HMLOCREP_1] Sub thrombo_dru(Pnr As String, AUFNAHME As String, station As String, analysedatum As String, "
           "layout As String, duplikat As Integer, db1 As Database)",
           {{"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"station", station}, {"analysedatum", analysedatum}, {"layout", layout},
            {"duplikat", static_cast<int>(duplikat)}, {"db1", objParam}});
    finding::Head h;
    p(1, [&] { h = finding::readHead(Pnr, db1); });
    finding::Fields fields;
    p(2, [&] {
        fields = finding::haemostasisFields(Pnr, AUFNAHME, h.name, h.vorname, h.gebdat, h.bgr, h.geschlecht, station, duplikat);
        fields.emplace_back(QStringLiteral("Analysedatum"), analysedatum);
    });
    const QString form = layout == QLatin1String("NEU") ? QStringLiteral("Thrombobef_NEU.rpt") : QStringLiteral("Thrombobef.rpt");
    finding::printFinding(r, p, 3, form, fields);
}

}  // namespace HMLOCREP_1
