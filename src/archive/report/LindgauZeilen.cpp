// The detail rows of an archive finding: the Rhesus remark, the antibody, screening and remark
// rows, the Coombs and further test areas, the raw readings, the blood-group readings, the
// admissions of the finding and the header rows.
#include "archive/Lindgau.h"
#include "archive/exchange/Exchange.h"
#include "archive/report/LindgauLauf.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "platform/PlatformPrintWait.h"
#include "reports/HMLOCREP_1_befund.h"

namespace HMLOCREP_1::lindgau {

using namespace hemora;

namespace {

const QString kBgrArea = QStringLiteral("Analysenergebnisse_BGR");
const QString kWeitere = QStringLiteral("Analysenergebnisse_Weitere");
const QString kWert = QStringLiteral("Wert");

short setting(const char* key) { return settings::integer(QString::fromLatin1(key)); }

QString userCode() { return vb::trim(gUserCode); }

QString today() { return clock::now().toString(QStringLiteral("yyyy.MM.dd")); }

// A column the rows cannot do without (an admission number, a user code, a remark).
QString required(const QVariant& v, const char* what)
{
    if (v.isNull())
        throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull) + QStringLiteral(" (") + QString::fromLatin1(what) +
                                                     QLatin1Char(')'));
    return v.toString();
}

// A time stamp as the areas keep it: its date, or all 18 characters of a full stamp.
QString stampOf(const QString& wannein) { return vb::rtrim(wannein).size() == 18 ? wannein.left(18) : wannein.left(10); }

// Date of a remark: characters 13 to 22 of its key, as "yyyy.mm.dd".
QString remarkDate(const QString& intpd) { return isoDate(intpd.mid(12, 10)); }

// Whether the admission was entered by the migration user (its remarks are hidden then).
bool migratedAdmission(Lauf& l, const QString& auf)
{
    if (!l.migrationSite) return false;
    return vb::rtrim(vb::trim(Lindgau::GetWerein4Aufnahme(l.pnr, auf, l.db))) == vb::rtrim(l.migUser);
}

// Validated unless, outside preview, a result whose validation is open is to be held back.
bool validated(const Lauf& l, const QVariant& codevi)
{
    if (l.vorschau == -1 || setting("BGRBEFUND_NUR_VIDIERTE_DATEN") != 1 || codevi.isNull()) return true;
    const int c = codevi.toInt();
    return c != -10 && c != -777;
}

}  // namespace

void admissionFacts(const QString& pnr, const std::vector<QVariantList>& rows, QHash<QString, Lauf::AdmissionFacts>& out)
{
    for (const QVariantList& r : rows) {
        if (r.at(0).isNull()) continue;
        Lauf::AdmissionFacts& f = out[pnr + QChar(0x1F) + r.at(0).toString()];
        f.date = r.at(1).isNull() ? QString() : r.at(1).toString();
        f.az = r.at(2).isNull() ? QString() : r.at(2).toString();
    }
    for (Lauf::AdmissionFacts& f : out)
        if (vb::rtrim(f.date).size() > 10) f.date = f.date.left(10);
}

namespace {

// The stamp and case number of each of the patient's admissions from one read of its current
// rows, matched by the admission as stored (as the read of one admission compared it), the last row
// of an admission deciding for both (NULL gives ""); the stamp is its date when longer than ten
// characters. An admission without rows has neither.
void readAdmissions(const QString& pnr, db::Database& db, QHash<QString, Lauf::AdmissionFacts>& out)
{
    Proc p("[HMLOCREP_1] Function GetWannEin4PatDat(sPNR As String, sAUFNAHME As String, db1 As Database) As String",
           {{"sPNR", pnr}, {"db1", objParam}});
    p(1, [&] {
        const db::Recordset rs = db.query(QStringLiteral("SELECT aufnahme, wannein, kisnr FROM patdat WHERE pnr = ? AND aktiv = -1"), {pnr});
        admissionFacts(pnr, rs.rows(), out);
    });
    if (p.left()) out.clear();
}

// The admission as read once in this run; nullptr while its patient's read fails (read again for
// the next row).
const Lauf::AdmissionFacts* admission(Lauf& l, const QString& pnr, const QString& auf)
{
    const QString key = pnr + QChar(0x1F) + auf;
    if (const auto it = l.admissions.constFind(key); it != l.admissions.constEnd()) return &*it;
    if (!l.patientsRead.value(pnr)) {
        QHash<QString, Lauf::AdmissionFacts> read;
        if (Proc::outcomeOf([&] { readAdmissions(pnr, l.db, read); }) != Proc::Completed) return nullptr;
        l.admissions.insert(read);
        l.patientsRead.insert(pnr, true);
        if (const auto it = l.admissions.constFind(key); it != l.admissions.constEnd()) return &*it;
    }
    return &*l.admissions.insert(key, {});
}

QString admissionDate(Lauf& l, const QString& pnr, const QString& auf)
{
    const Lauf::AdmissionFacts* f = admission(l, pnr, auf);
    return f ? f->date : QString();
}
QString admissionDate(Lauf& l, const QString& auf) { return admissionDate(l, l.pnr, auf); }

// The account of the admission's ward, the wards of all the patient's admissions read once with
// their accounts: an admission's last current ward row decides, then the last account of that ward
// (trimmed; NULL gives ""); an admission without ward row, or its ward without account, has none.
QString wardAccount(Lauf& l, const QString& pnr, const QString& auf)
{
    if (const auto known = l.wardAccounts.constFind(pnr); known != l.wardAccounts.constEnd()) return known->value(auf);
    Proc p("[Module7] Function GetStation(sPNR As String, sAUFNAHME As String, db1 As Database) As String",
           {{"sPNR", pnr}, {"sAUFNAHME", auf}, {"db1", objParam}});
    QHash<QString, QString> accounts;
    p(1, [&] {
        const db::Recordset rs = l.db.query(QStringLiteral("SELECT s.aufnahme, s.stat, k.konto FROM pat_stat s LEFT JOIN konten k ON "
                                                           "k.stat = RTRIM(s.stat) WHERE s.pnr = ? AND s.aktiv = -1"),
                                            {pnr});
        QHash<QString, QVariant> station;  // an admission's last ward row
        for (const QVariantList& r : rs.rows())
            if (!r.at(0).isNull()) station.insert(r.at(0).toString(), r.at(1));
        for (const QVariantList& r : rs.rows())
            if (!r.at(0).isNull() && r.at(1) == station.value(r.at(0).toString()))
                accounts.insert(r.at(0).toString(), r.at(2).isNull() ? QString() : r.at(2).toString());
    });
    if (p.left()) return QString();
    return l.wardAccounts.insert(pnr, accounts)->value(auf);
}

QString openTestText() { return settings::text(QStringLiteral("BEFUND_SHOWOPENTESTTEXT")); }

// The test-area rule: the patient's active rows of one area by admission (its key breaks ties,
// so both engines give one order); at the migration hospital the rows its migration user entered
// are left out; in preview only admissions up to the given one. `columns` begins with the
// admission number; `userColumn` is the index of the column naming who entered the row.
std::vector<QVariantList> testAreaRows(Lauf& l, const char* table, const char* key, const char* columns, int userColumn)
{
    db::Params params{vb::trim(l.pnr)};
    l.addPreviewParam(params);
    const db::Recordset rs = l.query(QStringLiteral("SELECT %1 FROM %2 WHERE pnr = ? AND aktiv = -1")
                                             .arg(QString::fromLatin1(columns), QString::fromLatin1(table)) +
                                         l.previewFilter("aufnahme") + QStringLiteral(" ORDER BY aufnahme, %1").arg(QString::fromLatin1(key)),
                                     params);
    std::vector<QVariantList> out;
    for (const QVariantList& r : rs.rows())
        if (!(l.migrationSite && l.isMigUser(r.at(userColumn)))) out.push_back(r);
    return out;
}

// One area's table in a read of several: its columns (the admission first, as many as the others' and
// of the same types) and its key.
struct AreaRead {
    const char* table;
    const char* columns;
    const char* key;
};

// The test-area rule for the areas of one stretch at once, each area's rows as testAreaRows gives
// them: one statement instead of one an area (on the server each is a round trip). The engine tells
// the areas apart and orders each one's rows by its own comparison of admission and key, as the
// area's own read did.
std::vector<std::vector<QVariantList>> testAreasRows(Lauf& l, const std::vector<AreaRead>& areas, int userColumn)
{
    std::vector<std::vector<QVariantList>> out(areas.size());
    if (areas.size() == 1) out.front() = testAreaRows(l, areas.front().table, areas.front().key, areas.front().columns, userColumn);
    if (areas.size() <= 1) return out;
    const int width = int(QString::fromLatin1(areas.front().columns).count(QLatin1Char(',')) + 1);
    QStringList parts;
    db::Params params;
    for (size_t i = 0; i < areas.size(); ++i) {
        parts << QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE pnr = ? AND aktiv = -1")
                         .arg(QString::number(i), QString::fromLatin1(areas[i].columns), QString::fromLatin1(areas[i].key),
                              QString::fromLatin1(areas[i].table)) +
                     l.previewFilter("aufnahme");
        params << vb::trim(l.pnr);
        l.addPreviewParam(params);
    }
    // By position: the area, its admission (the first column), its key (the last).
    const db::Recordset rs =
        l.query(parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2, %1").arg(width + 2), params);
    for (const QVariantList& r : rs.rows()) {
        const QVariantList row = r.mid(1, width);
        if (!(l.migrationSite && l.isMigUser(row.at(userColumn)))) out[size_t(r.at(0).toInt())].push_back(row);
    }
    return out;
}

// The areas of the Coombs and the further tests: the same columns, each table keyed by intdc.
std::vector<std::vector<QVariantList>> testAreasRows(Lauf& l, const std::vector<const char*>& tables)
{
    std::vector<AreaRead> areas;
    for (const char* t : tables) areas.push_back({t, "aufnahme, erg, wannein, werein, codevi", "intdc"});
    return testAreasRows(l, areas, 3);
}

// A result row of a test area: printed at once only when validated (and the area lets it), else
// held back as "V" until the validation status settles it; then the counter step.
void resultRow(Lauf& l, const QString& auf, const QString& bereich2, const QString& value, const QString& time,
               const QString& werein, bool printable, const QString& hmr)
{
    l.detail(auf, kWeitere, bereich2, QString(), kWert, value, printable ? QStringLiteral("J") : QStringLiteral("V"), time, werein, hmr);
    ++l.lfdNr;
}

// The row of a requested test without result: today, the user, and the open-test flag.
void openTestRow(Lauf& l, const QString& auf, const QString& bereich2, bool printable, const QString& hmr)
{
    l.detail(auf, kWeitere, bereich2, QString(), kWert, openTestText(), printable ? QStringLiteral("J") : QStringLiteral("N"), today(),
             userCode(), hmr);
    l.openTest = true;
    ++l.lfdNr;
}

// Time text of the further test areas: the stored date, year first where asked, and the time of
// a stamp of 18 characters or more (characters 11 to 18).
QString areaTime(const QString& wannein, bool yearFirst)
{
    QString t = wannein.left(10);
    if (yearFirst) t = isoDate(t);
    if (vb::rtrim(wannein).size() >= 18) t += vb::rtrim(wannein.mid(10, 8));
    return t;
}

// The areas whose raw readings the results carry, each with the order of an admission's readings.
struct ReadingArea {
    const char* bereich;
    bool artFirst;  // an admission's readings by art, then key (the ICT/SGP cells); else by key
};
constexpr ReadingArea kReadingAreas[] = {{"DCMBS", false}, {"MCMBS", false}, {"ICTSGP", true}};

// The raw readings of one area of one admission (trimmed, compared as stored) as bestimmung, art,
// ergebnis. The patient's readings of every area the site's results carry are read once, by one
// statement, ordered by area and admission first, so that each engine still orders an admission's
// rows by its own comparison; a row without admission matches none. A failed read leaves nothing
// kept: the next area's need reads again.
const std::vector<QVariantList>& testReadings(Lauf& l, const char* bereich, const QString& auf)
{
    if (!l.readingsRead) {
        const bool details = setting("DETAIL_BEI_BLUTGRUPPE") == 1;
        const bool wanted[] = {setting("DCOOMBS_DETAIL_AUF_BEFUND") == 1, details && setting("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND") > 0,
                               details && setting("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND") == 1};
        QStringList tags, marks, orders;
        db::Params tagValues, areaValues, orderValues;
        std::vector<int> read;
        for (int i = 0; i < int(std::size(kReadingAreas)); ++i) {
            const ReadingArea& a = kReadingAreas[i];
            if (!wanted[i] && qstrcmp(a.bereich, bereich) != 0) continue;
            read.push_back(i);
            // The engine tells the areas apart, as its own comparison of the area found the rows.
            tags << QStringLiteral("WHEN bereich = ? THEN %1").arg(i);
            tagValues << QString::fromLatin1(a.bereich);
            marks << QStringLiteral("?");
            areaValues << QString::fromLatin1(a.bereich);
            if (a.artFirst) {
                orders << QStringLiteral("CASE WHEN bereich = ? THEN art END");
                orderValues << QString::fromLatin1(a.bereich);
            }
        }
        orders << QStringLiteral("introhdata");
        db::Params params = tagValues;
        params << areaValues << vb::trim(l.pnr) << orderValues;
        const db::Recordset rs =
            l.query(QStringLiteral("SELECT CASE %1 END, aufnahme, bestimmung, art, ergebnis FROM rohdata WHERE bereich IN (%2) AND pnr = ? "
                                   "AND aktiv = -1 ORDER BY 1, aufnahme, %3")
                        .arg(tags.join(QLatin1Char(' ')), marks.join(QStringLiteral(", ")), orders.join(QStringLiteral(", "))),
                    params);
        for (const int i : read) l.readings[QString::fromLatin1(kReadingAreas[i].bereich)];
        for (const QVariantList& r : rs.rows())
            if (!r.at(1).isNull())
                l.readings[QString::fromLatin1(kReadingAreas[r.at(0).toInt()].bereich)][r.at(1).toString()].push_back(r.mid(2));
        l.readingsRead = true;
    }
    static const std::vector<QVariantList> none;
    const auto area = l.readings.constFind(QString::fromLatin1(bereich));
    if (area == l.readings.constEnd()) return none;
    const auto rows = area->constFind(vb::trim(auf));
    return rows == area->constEnd() ? none : *rows;
}

}  // namespace

void rhesusRemark(Lauf& l)
{
    const bool rhPosNeg = setting("RHPOSNEG") == 1;
    const QString& g = l.bgr;
    bool remark = false;
    if (l.rhMarker == QLatin1String("-1") && rhPosNeg && !l.lindgau) remark = false;
    else if (g.mid(2, 1) == QLatin1String("+")) remark = false;
    else if (rhPosNeg && setting("RHPOSNEG_KEINE_SPENDER_ANMERKUNG") == 1) remark = false;
    else if (l.rhMarker == QLatin1String("0") && rhPosNeg) remark = false;
    else if (l.rhMarker == QLatin1String("-1") && rhPosNeg) remark = true;
    else remark = g.contains(QLatin1String("Du")) || g.contains(QLatin1String("Dw")) || g.contains(QLatin1String("D6")) ||
                  g.contains(QLatin1String("Dp"));
    if (remark) {
        const QString text = QStringLiteral("Als Spender Rhesus POSITIV  -  Als Empfänger Rhesus NEGATIV");
        if (l.lindgau)
            l.detail(QStringLiteral("0000"), kBgrArea, QStringLiteral("Anmerkung"), QString(), QStringLiteral("Anmerkung"), text,
                     QStringLiteral("J"), QString(), QString(), l.eindat);
        l.rhRemark = text;
        l.lfdNr = 2;
    }
    ++l.lfdNr;  // before the test areas
}

void antibodyRows(Lauf& l)
{
    const bool showOpen = setting("BEFUND_SHOWOPENTEST") == 1;

    // The identifications and the screens by one read: a screen's row has no suspicion (NULL), its
    // entering user where an identification's code stands.
    const std::vector<std::vector<QVariantList>> read =
        testAreasRows(l, {{"ak_befun", "aufnahme, befund, verdacht, wannein, code, codevi", "intak"},
                          {"ak_scree", "aufnahme, erg, NULL, wannein, werein, codevi", "intaks"}},
                      4);

    // A: antibody identification, each finding followed by its first remark.
    {
        bool written = false;
        for (const QVariantList& r : read[0]) {
            const QString auf = required(r.at(0), "ak_befun.aufnahme");
            bool skip = false;
            QString value, time;
            if (r.at(1).isNull() || vb::trim(r.at(1).toString()).isEmpty()) skip = true;
            else value = vb::trim(r.at(1).toString());
            if (r.at(3).isNull() || vb::trim(r.at(3).toString()).isEmpty()) skip = true;
            else time = stampOf(r.at(3).toString());
            const QString hmr = admissionDate(l, auf);
            if (skip) {
                if (r.at(2).toInt() == -1 && !r.at(2).isNull() && !written && setting("AKS_VERDACHT_PRINT") == 1) {
                    l.openTest = true;
                    ++l.lfdNr;
                } else if (showOpen) {
                    openTestRow(l, auf, QStringLiteral("Antikoerper"), setting("LDGA_AK_AUF_BEFUND_JA") == 1, hmr);
                }
            } else {
                resultRow(l, vb::trim(auf), QStringLiteral("Antikoerper"), value, time, userCode(), validated(l, r.at(5)), hmr);
                written = true;
            }
            const db::Recordset anm = l.query(QStringLiteral("SELECT intpd, anm FROM ak_anm WHERE pnr = ? AND aufnahme = ? AND aktiv = -1 "
                                                             "ORDER BY intpd"),
                                              {vb::trim(l.pnr), auf});
            if (anm.isEOF()) continue;
            const QVariantList& a = anm.rows().front();
            const QString date = remarkDate(text(a.at(0)));
            const QString remark = vb::rtrim(required(a.at(1), "ak_anm.anm"));
            if (migratedAdmission(l, auf)) continue;
            l.detail(vb::trim(auf), kWeitere, QStringLiteral("Anmerkung"), QString(), kWert, remark, QStringLiteral("J"), date,
                     userCode(), hmr);
            ++l.lfdNr;
        }
    }

    // B: antibody screen.
    for (QVariantList r : read[1]) {
        r.removeAt(2);  // aufnahme, erg, wannein, werein, codevi
        const QString auf = required(r.at(0), "ak_scree.aufnahme");
        const QString hmr = admissionDate(l, auf);
        if (!r.at(1).isNull() && !vb::rtrim(r.at(1).toString()).isEmpty())
            resultRow(l, auf, QStringLiteral("AK-Suchtest"), r.at(1).toString(), stampOf(text(r.at(2))), text(r.at(3)),
                      validated(l, r.at(4)), hmr);  // no entering user: "0", as the writer stores it
        else if (showOpen)
            openTestRow(l, auf, QStringLiteral("AK-Suchtest"), true, hmr);
    }

    // C and D: printed remarks (admissions up to the given one in preview), internal remarks (all),
    // read by one statement: the printed ones first, each kind by its key.
    platform::Pause(0);
    db::Params params{vb::trim(l.pnr)};
    l.addPreviewParam(params);
    params << vb::trim(l.pnr);
    const db::Recordset rs =
        l.query(QStringLiteral("SELECT 0, aufnahme, anm1, intpd FROM dat_an WHERE pnr = ? AND aktiv = -1") + l.previewFilter("aufnahme") +
                    QStringLiteral(" UNION ALL SELECT 1, aufnahme, anm, intpd FROM intanm WHERE pnr = ? AND aktiv = -1 ORDER BY 1, 4"),
                params);
    for (const QVariantList& r : rs.rows()) {
        if (r.at(1).isNull() || r.at(2).isNull()) continue;
        const bool intern = r.at(0).toInt() == 1;
        const QString auf = r.at(1).toString();
        const QString date = remarkDate(text(r.at(3)));
        if (migratedAdmission(l, auf)) continue;
        l.detail(auf, kWeitere, intern ? QStringLiteral("IntAnmerkung") : QStringLiteral("Anmerkung"), QString(), kWert,
                 r.at(2).toString(), QStringLiteral("J"), date, QString(), admissionDate(l, auf));
        ++l.lfdNr;
    }
}

void coombsRows(Lauf& l)
{
    const bool showOpen = setting("BEFUND_SHOWOPENTEST") == 1;

    // Direct test: a result needs its time stamp; the readings are named by their method.
    platform::Pause(0);
    const bool direct = setting("LDGA_DCOOMBS_AUF_BEFUND_JA") == 1;
    const std::vector<std::vector<QVariantList>> areas =
        testAreasRows(l, std::vector<const char*>{"dcoombs", "mcoombs"});
    for (const QVariantList& r : areas[0]) {
        if (r.at(0).isNull()) continue;
        const QString auf = r.at(0).toString();
        if (!r.at(1).isNull() && !r.at(2).isNull()) {
            QString value = r.at(1).toString();
            if (setting("DCOOMBS_DETAIL_AUF_BEFUND") == 1) {
                for (const QVariantList& d : testReadings(l, "DCMBS", auf)) {
                    if (d.at(0).isNull() || d.at(2).isNull()) continue;
                    const QString method = vb::rtrim(d.at(0).toString());
                    QString name = method;
                    if (method.toUpper() == QLatin1String("ID1")) name = vb::rtrim(settings::text(QStringLiteral("COOMBS_DETAIL_TEST_NAME1")));
                    else if (method.toUpper() == QLatin1String("ID2"))
                        name = vb::rtrim(settings::text(QStringLiteral("COOMBS_DETAIL_TEST_NAME2")));
                    value += QStringLiteral(", ") + name + QLatin1Char(' ') + vb::trim(d.at(2).toString());
                }
            }
            resultRow(l, auf, QStringLiteral("DirekterCoombs"), value, areaTime(r.at(2).toString(), true),
                      required(r.at(3), "dcoombs.werein"), direct && validated(l, r.at(4)), admissionDate(l, auf));
        } else if (r.at(1).isNull() && showOpen) {
            openTestRow(l, auf, QStringLiteral("DirekterCoombs"), direct, admissionDate(l, auf));
        }
    }

    // Monospecific test: its readings only where the site prints the blood-group details.
    platform::Pause(0);
    const bool mono = setting("LDGA_MCOOMBS_AUF_BEFUND_JA") == 1;
    const bool details = setting("DETAIL_BEI_BLUTGRUPPE") == 1 && setting("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND") > 0;
    const QString anti = vb::trim(settings::text(QStringLiteral("ANTI_BEI_BGR_BEFUND")));
    for (const QVariantList& r : areas[1]) {
        if (r.at(0).isNull()) continue;
        const QString auf = r.at(0).toString();
        if (!r.at(1).isNull()) {
            QString value = r.at(1).toString();
            if (details) {
                for (const QVariantList& d : testReadings(l, "MCMBS", auf)) {
                    if (d.at(1).isNull() || d.at(2).isNull()) continue;
                    value += QStringLiteral(", ") + (anti.isEmpty() ? QString() : anti + QLatin1Char(' ')) + vb::trim(d.at(1).toString()) +
                             QLatin1Char(' ') + vb::trim(d.at(2).toString());
                }
            }
            resultRow(l, auf, QStringLiteral("MonospezifischerCoombs"), value, areaTime(required(r.at(2), "mcoombs.wannein"), false),
                      required(r.at(3), "mcoombs.werein"), mono && validated(l, r.at(4)), admissionDate(l, auf));
        } else if (showOpen) {
            openTestRow(l, auf, QStringLiteral("MonospezifischerCoombs"), mono, admissionDate(l, auf));
        }
    }
}

void furtherTestRows(Lauf& l)
{
    const bool showOpen = setting("BEFUND_SHOWOPENTEST") == 1;
    const QString iggsub = settings::text(QStringLiteral("IGG_SUBKLASSEN"));
    const QString duBest = settings::text(QStringLiteral("DU_BESTIMMUNG"));
    const QString duSuche = settings::text(QStringLiteral("DU_SUCHE"));
    const bool dweakOff = duSuche == QLatin1String("Dweak");  // exact: the search is the site's own weak-D area
    const struct {
        const char* table;
        const char* bereich2;
        const char* areaSwitch;
        bool read;
    } areas[] = {
        {"coombs", "ICT/SGP", "LDGA_ICTSGP_AUF_BEFUND_JA", true},
        {"iggsub", "IGG-SUB", "G_LDGA_IGGSUB_AUF_BEFUND_JA", !vb::trim(iggsub).isEmpty()},
        {"du_best", "DweakBestimmung", "LDGA_DWBEST_AUF_BEFUND_JA", !vb::trim(duBest).isEmpty() && !dweakOff},
        {"du_such", "DweakSuche", "LDGA_DWSUCHE_AUF_BEFUND_JA", !vb::trim(duSuche).isEmpty() && !dweakOff},
    };
    const bool cells = setting("DETAIL_BEI_BLUTGRUPPE") == 1 && setting("BGR_DETAIL_DRUCK_BEI_BGR_BEFUND") == 1;
    std::vector<const char*> tables;
    for (const auto& a : areas)
        if (a.read) tables.push_back(a.table);
    const std::vector<std::vector<QVariantList>> read = testAreasRows(l, tables);
    size_t next = 0;
    for (const auto& a : areas) {
        if (!a.read) continue;
        const bool ict = QLatin1String(a.table) == QLatin1String("coombs");
        const QString bereich2 = QString::fromLatin1(a.bereich2);
        const bool areaSwitch = setting(a.areaSwitch) == 1;
        for (const QVariantList& r : read[next++]) {
            if (r.at(0).isNull()) continue;
            const QString auf = ict ? vb::trim(r.at(0).toString()) : r.at(0).toString();
            if (!r.at(1).isNull()) {
                QString value = r.at(1).toString();
                if (ict && cells) {
                    // The reverse-grouping cells A1, A2, B and 0; the last reading of a cell counts.
                    const QStringList names{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("B"), QStringLiteral("0")};
                    QStringList parts(names.size());
                    const std::vector<QVariantList>& rs = testReadings(l, "ICTSGP", auf);
                    for (const QVariantList& d : rs) {
                        const QString cell = vb::trim(text(d.at(1)));
                        const qsizetype i = names.indexOf(cell);
                        if (i >= 0) parts[i] = cell + QLatin1Char(' ') + vb::trim(text(d.at(2)));
                    }
                    if (!rs.empty())
                        for (const QString& part : parts) value += QStringLiteral(", ") + part;
                }
                resultRow(l, auf, bereich2, value, areaTime(required(r.at(2), "wannein"), false), required(r.at(3), "werein"),
                          areaSwitch && validated(l, r.at(4)), admissionDate(l, auf));
            } else if (showOpen) {
                openTestRow(l, auf, bereich2, areaSwitch, admissionDate(l, auf));
            }
        }
    }
}

void rawReadingRows(Lauf& l)
{
    // Every admission, also in preview: the document carries the reactions behind its results.
    // Missing texts sort first on every engine, and the key breaks the last ties.
    const db::Recordset rs = l.query(
        QStringLiteral("SELECT aufnahme, bereich, bestimmung, gruppe, art, ergebnis, introhdata FROM rohdata WHERE pnr = ? AND aktiv = -1 "
                       "ORDER BY aufnahme, CASE WHEN bereich IS NULL THEN 0 ELSE 1 END, bereich, "
                       "CASE WHEN bestimmung IS NULL THEN 0 ELSE 1 END, bestimmung, CASE WHEN gruppe IS NULL THEN 0 ELSE 1 END, gruppe, "
                       "CASE WHEN art IS NULL THEN 0 ELSE 1 END, art, introhdata"),
        {vb::trim(l.pnr)});
    for (const QVariantList& r : rs.rows()) {
        if (r.at(0).isNull() || r.at(5).isNull()) continue;
        const QString auf = r.at(0).toString();
        const QString art = text(r.at(4));
        QString was = vb::trim(art);
        if (vb::rtrim(text(r.at(3))).toUpper() == QLatin1String("RHESUS") && vb::rtrim(art) == QLatin1String("D")) {
            const QString key = text(r.at(6));
            was = key.contains(QLatin1String("IDD1")) || key.contains(QLatin1String("ROED1")) ? QStringLiteral("D2") : QStringLiteral("D1");
        }
        const QString date = admissionDate(l, auf);
        l.detail(auf, QStringLiteral("DETAIL_") + vb::trim(text(r.at(1))), vb::trim(text(r.at(2))), vb::trim(text(r.at(3))), was,
                 r.at(5).toString(), QStringLiteral("N"), date, QString(), date);
        ++l.lfdNr;
    }
}

void readingRows(Lauf& l)
{
    db::Params params{vb::trim(l.pnr)};
    l.addPreviewParam(params);
    // The rows the two-person rule judged, unless its read failed or asked for other admissions.
    const bool judged = l.judgedReadings && l.judgedReadings->first == params;
    std::vector<QVariantList> read;
    if (!judged)
        read = l.query(QStringLiteral("SELECT ") + Lauf::kReadingColumns + QStringLiteral(" FROM patbgr_a WHERE pnr = ? AND aktiv = -1") +
                           l.previewFilter("aufnahme") + QStringLiteral(" ORDER BY aufnahme"),
                       params)
                   .rows();
    const std::vector<QVariantList>& rows = judged ? l.judgedReadings->second : read;
    const QString area = QStringLiteral("DETAIL_PATBGRA");
    for (const QVariantList& r : rows) {
        if (l.migrationSite && (r.at(4).isNull() || r.at(5).isNull() || l.isMigUser(r.at(4)) || l.isMigUser(r.at(5)))) continue;
        if (r.at(0).isNull()) continue;
        const QString auf = r.at(0).toString();
        if (!r.at(1).isNull()) {
            const QString bgr = r.at(1).toString();
            const QString time = required(r.at(6), "patbgr_a.wanncode1").left(10);
            const QString hmr = admissionDate(l, auf);
            const auto row = [&](const char* what, const QString& wert) {
                l.detail(auf, area, QString::fromLatin1(what), QString(), QString(), wert, QStringLiteral("N"), time, QString(), hmr);
            };
            row("BGR", bgr.left(2));
            row("RHFA", bgr.mid(2, 1));
            if (!r.at(2).isNull()) row("RHFO", r.at(2).toString());
            if (!r.at(3).isNull() && !vb::trim(r.at(3).toString()).isEmpty()) row("KELL", r.at(3).toString());
            ++l.lfdNr;
        }
        l.lastReading.clear();
        for (const int i : {8, 7, 6})
            if (l.lastReading.isEmpty() && !r.at(i).isNull()) l.lastReading = vb::rtrim(r.at(i).toString());
    }
}

void admissionRows(Lauf& l)
{
    // 1. Each admission of the finding with its case number and ward account.
    db::Params params;
    const QString admissions = Lindgau::documentAdmissions(l.befundId, l.kh, params);
    const db::Recordset rs = l.query(admissions, params);
    for (const QVariantList& r : rs.rows()) {
        if (vb::trim(l.aufnahme) == QLatin1String("0000")) break;
        const QString pnr = text(r.at(2));
        const QString auf = text(r.at(3));
        const Lauf::AdmissionFacts* f = admission(l, pnr, auf);
        const QString date = f ? f->date : QString();
        l.detail(auf, QStringLiteral("Aufnahme"), QString(), QString(), QStringLiteral("AZ"), f ? f->az : Module7::GetAZ(pnr, auf, l.db),
                 QStringLiteral("N"), date, QString(), date, pnr);
        ++l.lfdNr;
        l.detail(auf, QStringLiteral("Aufnahme"), QString(), QString(), QStringLiteral("STATION"), wardAccount(l, pnr, auf),
                 QStringLiteral("N"), date, QString(), date, pnr);
        ++l.lfdNr;
    }

    // 2. Ward account and name of the patient's station.
    const db::Recordset k = l.query(QStringLiteral("SELECT konto, abtname FROM konten WHERE stat = ?"), {l.station});
    if (!k.isEOF()) {
        const QVariantList& r = k.rows().front();
        l.konto = QStringLiteral("---");
        if (!r.at(0).isNull()) l.konto = vb::trim(r.at(0).toString());
        if (!r.at(1).isNull()) l.abtname = vb::trim(r.at(1).toString());
    }

    // 3. Blood-group texts.
    l.kell = QStringLiteral(" ");
    l.templateName = settings::text(QStringLiteral("BEFUND_REPORT"));
    const QString bgr = vb::rtrim(l.bgr);
    Module7::get_bgr_rh_rhform_kell(bgr, l.abo, l.rh, l.rhform, l.kell);
    if (l.rhMarker == QLatin1String("-1") && setting("RHPOSNEG") == 1) l.rh = QStringLiteral("als Empfänger neg. / als Spender pos.");
    const QString f = vb::rtrim(l.rhform);
    if (setting("DWLANG") == 1 && ((f.size() == 6 && f.mid(2, 2) != QLatin1String("dd")) ||
                                   (f.size() == 7 && f.mid(3, 2) != QLatin1String("dd")))) {
        const QString dw = vb::rtrim(HMLOCREP_1::GetDWLang(l.pnr, l.db));
        if (!dw.isEmpty()) {
            // The weak-D text takes the place of the D pair; the seven-character rule runs on
            // what the six-character rule left, as the association's findings have it.
            QString x = f;
            if (x.size() == 6) x = x.left(2) + QLatin1Char(' ') + dw + QLatin1Char(' ') + x.mid(4, 2);
            if (x.size() == 7) x = x.left(3) + QLatin1Char(' ') + dw + QLatin1Char(' ') + x.mid(5, 2);
            l.rhform = x;
        }
    }

    // 4. Header rows.
    const auto known = l.admissions.constFind(l.pnr + QChar(0x1F) + l.aufnahme);
    l.headerDate = known != l.admissions.constEnd() ? known->date : HMLOCREP_1::GetWannEin4PatDat(l.pnr, l.aufnahme, l.db);
    const QString h = QStringLiteral("0000");
    const auto row = [&](const QString& b1, const char* b2, const char* b3, const char* was, const QString& wert, const char* druck) {
        l.detail(h, b1, QString::fromLatin1(b2), QString::fromLatin1(b3), QString::fromLatin1(was), wert, QString::fromLatin1(druck),
                 l.headerDate, QString(), l.headerDate);
    };
    row(kBgrArea, "BGR", "", "Wert", l.abo, "J");
    row(kBgrArea, "RH-Faktor", "", "Wert", bgr.mid(2, 1), "J");
    if (!vb::trim(l.kell).isEmpty()) row(kBgrArea, "Kell", "", "Wert", l.kell, "J");
    row(kBgrArea, "RH-Formel", "", "Wert", l.rhform, "J");
    row(kBgrArea, "Arzt", "LoginName", "IDKey", l.arztcode, "J");
    row(kBgrArea, "Arzt", "Name", "Name", l.validNachname, "J");
    row(kBgrArea, "Arzt", "Vorname", "Vorname", l.validVorname, "J");
    row(kBgrArea, "Arzt", "Titel", "Titel", l.validTitel, "J");
    row(QStringLiteral("Aufnahme"), "", "", "AZ", l.az, "N");
    row(QStringLiteral("Aufnahme"), "", "", "STATION", l.konto, "N");
}

}  // namespace HMLOCREP_1::lindgau
