// Module10: the blood-group work list (queue to request list, work-list file, patient master,
// Ortho order, release), its series counter and the request-list housekeeping.
#include "serology/Module10.h"

#include "core/BesideFile.h"
#include "core/PeerFolders.h"
#include "core/AnsiFile.h"
#include "core/Clock.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "core/mod_tools.h"
#include "data/PersonMatch.h"
#include "data/LookupServices.h"
#include "data/Module7_lookups.h"
#include "data/Module9_frame.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_lists.h"
#include "serology/mod_rhformel.h"

#include <QDir>
#include <optional>
#include <QFile>
#include <QFileInfo>

namespace Module10 {

using namespace Module9::frame;
using hemora::HemoraError;
using hemora::objParam;
using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// One queued order.
struct Order {
    QVariant rawPnr, rawAufnahme, rawName;  // the queue row's values, to take it from the queue
    QString pnr, aufnahme, name, vorname, gebdat, gebdatStored, sex, svnr, lic, marker, queuedAt;
    short lfdnr = 0, akut = 0, werein = 0;
};

QVariant required(const hemora::db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull()) throw HemoraError(hemora::err::InvalidUseOfNull);
    return v;
}

short shortField(const hemora::db::Recordset& rs, const char* column)
{
    return shortNumber(required(rs, column).toString());
}

QString optionalText(const hemora::db::Recordset& rs, const char* column, const QString& ifNull)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    return v.isNull() ? ifNull : v.toString();
}

// "dd.mm.yyyy" to "yyyy.mm.dd"; any other form as it is.
QString sortableDate(const QString& d)
{
    if (d.size() > 2 && d.at(2) == QLatin1Char('.')) return d.right(4) + QLatin1Char('.') + d.mid(3, 2) + QLatin1Char('.') + d.left(2);
    return d;
}

QString childLimit()
{
    return hemora::clock::now().date().addDays(-hemora::settings::integer(QStringLiteral("KIND_TAGE"))).toString(QStringLiteral("yyyy.MM.dd"));
}

std::vector<Order> readQueue(Database& db1)
{
    const hemora::db::Recordset rs = db1.query(QStringLiteral(
        "SELECT pnr, AUFNAHME, Name, Vorname, Gdat, Geschlecht, SVNR, LIC, lfdnr, akut, Werein, WANNEIN FROM patein "
        "WHERE aktiv = -1 ORDER BY lfdnr"));
    const QString limit = childLimit();
    std::vector<Order> orders;
    for (hemora::db::Recordset r = rs; !r.isEOF(); r.MoveNext()) {
        Order o;
        o.rawPnr = required(r, "pnr");
        o.rawAufnahme = required(r, "AUFNAHME");
        o.rawName = r.field(QStringLiteral("Name"));
        o.pnr = trim(o.rawPnr.toString());
        o.aufnahme = trim(o.rawAufnahme.toString());
        o.name = trim(optionalText(r, "Name", QString("")));
        o.vorname = trim(optionalText(r, "Vorname", QString("")));
        o.gebdatStored = trim(required(r, "Gdat").toString());
        o.gebdat = sortableDate(o.gebdatStored);
        o.sex = optionalText(r, "Geschlecht", QStringLiteral("-"));
        o.svnr = optionalText(r, "SVNR", QString(""));
        o.lic = optionalText(r, "LIC", QStringLiteral(" "));
        o.lfdnr = shortField(r, "lfdnr");
        o.akut = shortField(r, "akut");
        o.werein = shortField(r, "Werein");
        o.queuedAt = trim(required(r, "WANNEIN").toString());
        if (o.gebdat > limit) o.marker = QStringLiteral("PLUS DCT - KEINE SGP");
        else if (o.aufnahme != QLatin1String("0001")) o.marker = QStringLiteral("KEINE SGP");
        else o.marker = QString("");
        orders.push_back(std::move(o));
    }
    return orders;
}

// Takes the order from the queue; false when another run took it first.
bool dequeue(const Order& o, Database& db1)
{
    if (o.rawName.isNull())
        return db1.execute(QStringLiteral("DELETE FROM patein WHERE pnr = ? AND AUFNAHME = ? AND Name IS NULL"),
                           {o.rawPnr, o.rawAufnahme}) > 0;
    return db1.execute(QStringLiteral("DELETE FROM patein WHERE pnr = ? AND AUFNAHME = ? AND Name = ?"),
                       {o.rawPnr, o.rawAufnahme, o.rawName}) > 0;
}

std::optional<hemora::db::Recordset> firstRow(Database& db1, const QString& sql, const hemora::db::Params& params)
{
    hemora::db::Recordset rs = db1.query(sql, params);
    if (rs.isEOF()) return std::nullopt;
    return rs;
}

// The Ortho test flags of an order (Spezial, AntiScr, PapAntiScr, BluGr, Serum, AutoPoly, DatPoly, rh, ...).
void orthoFlags(const Order& o, bool child, bool doppel, short (&f)[10])
{
    enum { Spezial = 0, AntiScr = 1, BluGr = 3, Serum = 4, Rh = 7 };
    const bool first = o.aufnahme == QLatin1String("0001");
    const bool rhWithLong = hemora::settings::integer(QStringLiteral("ORTHO_BGRLANGWITHRHFO")) == 1;
    if (child) {
        if (hemora::settings::integer(QStringLiteral("KIND_ORTHO")) != 1) return;
        f[BluGr] = f[Spezial] = f[AntiScr] = -1;
        if (first) f[Rh] = -1;
        return;
    }
    if (first) {
        f[BluGr] = f[Serum] = f[AntiScr] = -1;
        if (rhWithLong) f[Rh] = -1;
        return;
    }
    f[Spezial] = f[AntiScr] = -1;
    if ((hemora::settings::integer(QStringLiteral("CHECKPAT4SGPDETAIL")) == 1 || hemora::settings::integer(QStringLiteral("BGR_LANG4AUTOMAT")) == 1) && doppel) {
        f[Spezial] = 0;
        f[BluGr] = f[Serum] = f[AntiScr] = -1;
        if (rhWithLong) f[Rh] = -1;
    }
}

}  // namespace

QString workListFileName(const QDate& day, const QString& lstartserie)
{
    bool ok = false;
    const int series = trim(lstartserie).toInt(&ok);
    if (!ok) throw HemoraError(hemora::err::TypeMismatch, QStringLiteral("Serienummer ist keine Zahl: ") + lstartserie);
    return day.toString(QStringLiteral("ddMMyy")) + QStringLiteral("%1").arg(series, 2, 10, QLatin1Char('0')) +
           QStringLiteral(".arb");
}

QString workListFolder()
{
    const QString configured = trim(hemora::peerFolder(hemora::PeerFolder::ArbplDr));
    return configured.isEmpty() ? platform::ProgramFolder() : hemora::localPath(configured);
}

namespace {
// Moves the list in under its series or the day's next free one; the name it took.
QString moveInFree(const hemora::Released& r, hemora::BesideFile& file, const QDate& day, const QString& series)
{
    bool ok = false;
    const int first = trim(series).toInt(&ok);
    if (!ok) throw HemoraError(hemora::err::TypeMismatch, QStringLiteral("Serienummer ist keine Zahl: ") + series);
    for (int n = first; n < first + 100; ++n) {
        const QString name = QDir(workListFolder()).filePath(workListFileName(day, QString::number(n)));
        if (file.tryMoveIn(r, name)) return name;
    }
    throw HemoraError(hemora::err::Overflow, QStringLiteral("Keine freie Serie mehr für die Arbeitsliste des Tages"));
}
}  // namespace

void bgr_arbeitsliste(short& anzahl, QString& lstartserie, Database& db1)
{
    Proc p("[Module10] Sub bgr_arbeitsliste(anzahl As Integer, lstartserie As String, db1 As Database)",
           {{"anzahl", int(anzahl)}, {"lstartserie", lstartserie}, {"db1", objParam}});
    if (anzahl == 0) anzahl = 30000;
    // Each order runs the same statements: prepared once for the whole series.
    const hemora::db::KeepStatements keep(db1);
    const bool diamed = hemora::settings::integer(QStringLiteral("DIAMED")) == 1;
    // The analyser takes the list file as it finds it: it is written beside and moved in after its last
    // order, whole.
    hemora::BesideFile file;
    QString fileName, series;
    const QDate today = hemora::clock::now().date();
    bool fileWhole = false;
    int inFile = 0;
    p(1, [&] {
        if (!diamed) return;
        // The series as it stands now, not as a screen read it at its opening: another run may have
        // listed under that one meanwhile.
        const hemora::db::Recordset rs = db1.query(QStringLiteral("SELECT lfdnr FROM heute"));
        series = rs.isEOF() ? lstartserie : rs.text(QStringLiteral("lfdnr"));
        fileName = QDir(workListFolder()).filePath(workListFileName(today, series));
        file.open(fileName);
        fileWhole = true;
    });
    std::vector<Order> orders;
    p(2, [&] { orders = readQueue(db1); });
    if (p.left()) return;
    const short last = orders.empty() ? 0 : orders.back().lfdnr;

    int written = 0;
    for (const Order& o : orders) {
        bool taken = false, toList = true;
        QString masterBirth;
        bool doppel = false;
        const bool ortho = hemora::settings::integer(QStringLiteral("ORTHO_AUTOVIEW")) == 1 && hemora::settings::integer(QStringLiteral("ASTM_BGRORDER_DIREKT_JA")) == 0;
        // Request row, patient master, release and dequeue: one entry, whole or not at all.
        // Each entry stands apart: one failed is undone whole and left out of the list, and holds
        // back neither the entries after it nor the file of those that stood.
        bool stood = false;
        Proc::apart([&] {
            QString personRefusal, personLeft;
            p(3, [&] {
                bool took = false;
                struct PersonRefused {};
                try {
                    atomically(db1, [&] {
                        toList = true;
                        personLeft.clear();
                        took = dequeue(o, db1);
                        if (!took) return;
                        QString marker = o.marker;
                        if (hemora::settings::integer(QStringLiteral("NO_BGR_BEI_NEUAUFNAHME")) == 1 && hemora::settings::integer(QStringLiteral("NO_DRUCK_ARBPL_NEUAUFNAHME_ANM")) == 0) {
                            marker = QStringLiteral("BGR");
                            if (!exists(db1, QStringLiteral("SELECT 1 FROM patbgr_a WHERE pnr = ? AND aktiv = -1"), {o.pnr})) {
                                marker = QStringLiteral("AK-SUCHTEST");
                                toList = false;
                            }
                        }
                        const QString acute = o.akut == -1 ? QString::number(o.werein) + QLatin1Char('/') + o.queuedAt
                                                           : QStringLiteral(" ");
                        QString station(""), konto("");
                        if (hemora::settings::integer(QStringLiteral("BGR_ARB_STAT_UND_KONTO")) == 1) {
                            if (const auto ward = firstRow(db1, QStringLiteral("SELECT stat FROM pat_stat WHERE pnr = ? AND "
                                                                               "aufnahme = ? AND aktiv = -1"),
                                                           {o.pnr, o.aufnahme})) {
                                station = trim(ward->text(QStringLiteral("stat")));
                                if (const auto account = firstRow(db1, QStringLiteral("SELECT konto FROM konten WHERE stat = ? "
                                                                                      "AND aktiv = -1"),
                                                                  {station}))
                                    konto = trim(account->text(QStringLiteral("konto"))).left(6);
                            }
                        }
                        QString day = QStringLiteral("-"), caseNo, dayNumber;
                        if (const auto adm = firstRow(db1, QStringLiteral("SELECT TAGESNUMM, kisnr FROM patdat WHERE pnr = ? AND "
                                                                          "aufnahme = ? AND aktiv = -1"),
                                                      {o.pnr, o.aufnahme})) {
                            if (!adm->isNull(QStringLiteral("TAGESNUMM"))) dayNumber = trim(adm->text(QStringLiteral("TAGESNUMM")));
                            if (!adm->isNull(QStringLiteral("kisnr"))) caseNo = trim(adm->text(QStringLiteral("kisnr")));
                        }
                        // A queued new patient gets her master row now. Another workstation may have
                        // admitted the hospital patient meanwhile, or the feed moved her case to
                        // another number: nobody can correct a queued entry, so she is taken without
                        // what is another's, named after the unit, and her determination goes on.
                        std::optional<person::Leaving> fresh;
                        if (o.aufnahme == QLatin1String("0001") && o.akut == 0 &&
                            !exists(db1, QStringLiteral("SELECT 1 FROM patstamm WHERE pnr = ? AND aktiv = -1"), {o.pnr})) {
                            fresh = person::newPatientLeaving(db1, o.pnr, o.lic, caseNo);
                            if (!fresh->decided.taken) {
                                personRefusal = fresh->decided.refusal;
                                throw PersonRefused{};
                            }
                            personLeft = fresh->left;
                            if (fresh->withoutCase) {
                                mod_hemorauh::DuplicateDBRow(QStringLiteral("PATDAT"), o.pnr, o.aufnahme, true, QStringLiteral("kisnr"),
                                                             QString(), QStringLiteral("INTPD"),
                                                             trim(o.pnr) + trim(o.aufnahme) + mod_tools::CreateWannein(), QString(),
                                                             QString(), QString(), QString(), QString(), QString(), db1);
                                caseNo.clear();
                            }
                        }
                        if (hemora::settings::text(QStringLiteral("BGR_AZ_KENNZEICHEN")) == QLatin1String("TGNUM") && !dayNumber.isEmpty())
                            day = dayNumber;
                        else if (!caseNo.isEmpty())
                            day = caseNo;
                        const QString anm2 = !trim(hemora::settings::text(QStringLiteral("BGR_ARBPL_REP_3"))).isEmpty() && o.aufnahme != QLatin1String("0001")
                                                 ? QStringLiteral("BLUTGRUPPENKONTROLLE")
                                                 : QString("");
                        if (toList)
                            Module5::write_to_bgr_az(o.pnr, o.aufnahme, o.name, o.vorname, o.gebdat, o.lfdnr, marker, anm2, acute,
                                                     station, konto, day, db1);
                        if (fresh) {
                            QString by = QString::number(o.werein), at = o.queuedAt;
                            // A queued new patient's master row holds no group yet.
                            const bloodgroup::Verdict blank =
                                bloodgroup::checkAgainstStored(db1, {o.pnr, {}, bloodgroup::Road::Clear, QStringLiteral(" ")});
                            Module5::write_to_patstamm(*fresh->decided.taken, o.name, o.vorname, o.gebdat, o.gebdatStored, blank.checked(),
                                                       QStringLiteral(" "), QStringLiteral(" "), o.sex, o.svnr, by, at, -1, db1);
                        }
                        if (ortho) {
                            QString n, v, gdat, sex, bgr, sv, dv, intpst;
                            short none = 0;
                            Module7::get_patstamm_info(o.pnr, n, v, gdat, masterBirth, sex, bgr, sv, dv, intpst, db1, none);
                            doppel = Module7::IsDoppelbestimmung(o.pnr, o.aufnahme, db1);
                        }
                        exec(db1, QStringLiteral("UPDATE patbgr_a SET intdruck = 0 WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                             {o.pnr, o.aufnahme});
                    });
                } catch (const PersonRefused&) {
                    took = false;
                }
                taken = took;
            });
            if (p.left()) return;
            if (!personRefusal.isEmpty())
                platform::MsgBox(QStringLiteral("Patient ") + o.pnr + QStringLiteral(": ") + personRefusal, platform::vbExclamation);
            if (taken && !personLeft.isEmpty())
                platform::MsgBox(QStringLiteral("Patient ") + o.pnr + QStringLiteral(": ") + personLeft, platform::vbExclamation);
            if (!taken) return;  // failed and undone, refused, or another workstation's run took it
            if (!toList) platform::MsgBox(QStringLiteral("Variable iArbplWrite(J) <> 1 ") + QStringLiteral(" 0"));
            if (fileWhole)
                fileWhole = Proc::outcomeOf([&] {
                    p(4, [&] {
                        const QString record = QStringList{o.pnr, o.aufnahme, o.name, o.vorname, o.gebdat, o.sex}.join(QLatin1Char('\t')) +
                                               QStringLiteral("\r\n\r\n");
                        file.write(hemora::toAnsi(record));
                        ++inFile;
                    });
                }) == Proc::Completed;
            p(5, [&] {
                if (!ortho) return;
                const bool child = !masterBirth.isEmpty() && masterBirth >= childLimit();
                std::vector<hemora::OrthoPatient> patients(1);
                patients[0].pnr = o.pnr;
                patients[0].field11 = QString("");
                patients[0].aufnahme = o.aufnahme;
                std::vector<hemora::OrthoTest> tests(1);
                tests[0].pnr = o.pnr;
                tests[0].text2 = QString("");
                orthoFlags(o, child, doppel, tests[0].flags);
                hemora::service(hemora::lookupServices().Ortho_Export, "Ortho_Export")(patients, tests, db1);
            });
            stood = true;
        });
        if (!stood && !p.left()) continue;
        if (p.left()) break;
        if (toList && ++written == anzahl) break;
    }
    // A list the analyser has not taken is never replaced: the file goes in under the day's next free
    // series, and an empty queue writes nothing at all.
    if (!fileName.isEmpty() && (inFile > 0 || !fileWhole)) {
        QString placed;
        // The file's own entries are its release: a failed one was undone whole and left out.
        const auto moveIn = [&] {
            hemora::releasedHere("[Module10] Sub bgr_arbeitsliste_file()",
                                 [&](const hemora::Released& r) { placed = moveInFree(r, file, today, series); });
        };
        if (fileWhole && !p.left()) fileWhole = Proc::outcomeOf([&] { p(11, moveIn); }) == Proc::Completed && !placed.isEmpty();
        if (!fileWhole)
            platform::MsgBox(QStringLiteral("Die Arbeitsliste ") + QFileInfo(fileName).fileName() +
                                 QStringLiteral(" wurde NICHT geschrieben; die Aufträge stehen in der Anforderungsliste."),
                             platform::vbExclamation);
        else if (QFileInfo(placed).fileName() != QFileInfo(fileName).fileName())
            platform::MsgBox(QStringLiteral("Die Arbeitsliste ") + QFileInfo(fileName).fileName() +
                                 QStringLiteral(" liegt noch für den Analyser bereit; diese Liste wurde als ") + QFileInfo(placed).fileName() +
                                 QStringLiteral(" geschrieben."),
                             platform::vbInformation);
    }
    if (written == 0 || p.left()) return;

    p(6, [&] { arbpl_count(last, 1, db1); });
    p(7, [&] {
        if (last == 32767) throw HemoraError(hemora::err::Overflow);
        lstartserie = QLatin1Char(' ') + QString::number(last + 1);
    });
    QStringList keys;
    p(8, [&] { keys = pendingRequestKeys(db1); });
    // A list that did not print leaves its requests unmarked and queued for the next list.
    bool printed = false;
    p(9, [&] { printed = Proc::outcomeOf([&] { HMLOCREP_1::bgr_anforderung_druck(0, last, db1); }) == Proc::Completed; });
    platform::DoEvents();
    if (!printed) return;
    p.release(10, [&](const hemora::Released& r) { bgr_az_tbl_druckstatus(r, keys, db1); });
}

// ---- series counter and request list

void bgr_startserie(QString& lstartserie, Database& db1)
{
    Proc p("[Module10] Sub bgr_startserie(lstartserie As String, db1 As Database)",
           {{"lstartserie", lstartserie}, {"db1", objParam}});
    p(1, [&] {
        const hemora::db::Recordset rs = db1.query(QStringLiteral("SELECT lfdnr FROM heute"));
        if (!rs.isEOF()) lstartserie = rs.text(QStringLiteral("lfdnr"));
    });
}

void arbpl_count(short tstart, short anzahl, Database& db1)
{
    Proc p("[Module10] Sub arbpl_count(tstart As Integer, anzahl As Integer, db1 As Database)",
           {{"tstart", int(tstart)}, {"anzahl", int(anzahl)}, {"db1", objParam}});
    p(1, [&] {
        const int next = int(tstart) + int(anzahl);
        if (next > 32767 || next < -32768) throw HemoraError(hemora::err::Overflow);
        exec(db1, QStringLiteral("UPDATE heute SET lfdnr = ?"), {next});
    });
}

QStringList pendingRequestKeys(Database& db1)
{
    QStringList keys;
    for (const auto rs_ = db1.query(QStringLiteral("SELECT INTBGR_AZ FROM bgr_az WHERE druck = 0 AND aktiv <> 0")); const auto& row : rs_.rows())
        keys << row.at(0).toString();
    return keys;
}

void bgr_az_tbl_druckstatus(const hemora::Released& r, const QStringList& keys, Database& db1)
{
    Proc p("[Module10] Sub bgr_az_tbl_druckstatus(db1 As Database)", {{"db1", objParam}});
    p(1, [&] {
        r.require();
        atomically(db1, [&] {
            for (const QString& k : keys) r.grant(db1, QStringLiteral("bgr_az"), {k});
            execForKeys(db1, QStringLiteral("UPDATE bgr_az SET druck = -1 WHERE druck = 0 AND aktiv <> 0 AND INTBGR_AZ IN "), keys);
        });
    });
}

void Killbgraz_liste(Database& db1)
{
    Proc p("[Module10] Sub Killbgraz_liste(db1 As Database)", {{"db1", objParam}});
    p(1, [&] {
        exec(db1, QStringLiteral("DELETE FROM bgr_az WHERE ANFDAT < ?"),
             {hemora::clock::now().addDays(-30).date().toString(QStringLiteral("yyyy.MM.dd"))});
    });
}

// ---- start-up wiring

void installBloodGroupServices()
{
    hemora::LookupServices& s = hemora::lookupServices();
    s.bgr_erstergebnis_eintrag = [](const QString& pnr, const QString& aufnahme, const QString& bgr, short akut, Database& db,
                                    const hemora::ReadingCells& cells) { bgr_erstergebnis_eintrag(pnr, aufnahme, bgr, akut, db, cells); };
    s.bgr_zweitergebnis_eintrag = [](const QString& pnr, const QString& aufnahme, const QString& bgr, Database& db, bool abo, bool sign,
                                     hemora::FiledResult* filed, bloodgroup::Single alone) {
        QString b = bgr;
        return bgr_zweitergebnis_eintrag(pnr, aufnahme, b, db, abo, sign, filed, {}, alone);
    };
    s.bgr_startserie = bgr_startserie;
    s.bgr_arbeitsliste = [](short anzahl, QString& lstartserie, Database& db) { bgr_arbeitsliste(anzahl, lstartserie, db); };
    s.arbpl_count = arbpl_count;
    s.bgr_anforderung_druck = HMLOCREP_1::bgr_anforderung_druck;
    s.Killbgraz_liste = Killbgraz_liste;
    s.makePatbgr = makePatbgr;
    s.Write2RhFormelAnf = mod_rhformel::Write2RhFormelAnf;
    s.WriteErgDWLang4BGR = mod_rhformel::WriteErgDWLang4BGR;
    s.WriteRhPosNeg = mod_rhformel::WriteRhPosNeg;
}

}  // namespace Module10
