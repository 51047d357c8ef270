// The issue list's set-based rebuild and reading against the unit-by-unit reading they replace, on
// a generated site with prepared units of every kind the list sorts out: the same list rows, the
// same assignments left, the same rows on the screen (in the same order on the local file; on the
// server, whose order of equal sort keys is its own, as the same rows).
#include "app/SiteGenerator.h"
#include "app/SiteSchema.h"
#include "app/SiteSetup.h"
#include "core/Db.h"
#include "core/Globals.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module5.h"
#include "data/Module5_Assignment.h"
#include "data/Module8_checks.h"
#include "support/DbFixture.h"
#include "support/NewSiteFixture.h"
#include "units/frmKonsAusgabe.h"
#include "units/mod_SAPMAT.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace hemora;
using hemora::test::DbEngine;
using hemora::vb::rtrim;
using hemora::vb::trim;

namespace {

// ---- the unit-by-unit reading, as the list was read before (the reference)

QString orBlank(const db::Recordset& rs, const char* col)
{
    // Text that trims to nothing becomes one space, so "   " is stored as " ". The rebuild uses
    // this for the blood groups and the expiry date it copies into blutaust.
    const QString v = trim(rs.text(QString::fromLatin1(col)));
    return v.isEmpty() ? QStringLiteral(" ") : v;
}

// Works in three passes: copy the prepared assignments into blutaust, mark repeated ones, then
// drop units that have no active stock row. It also deletes from konszu, so it changes the
// assignments as well as the list. doppelt is raised to 1 but not reset to 0 here, so the caller
// has to start it at 0.
void rowByRowRebuild(short& doppelt, db::Database& db1)
{
    bool repeats = false;
    // The list starts empty, so a key found again further down was inserted by this same run.
    db1.execute(QStringLiteral("DELETE FROM blutaust"));
    auto kz = db1.query(QStringLiteral("SELECT * FROM konszu WHERE aktiv = -1 AND stat IN ('BER', 'BEE') ORDER BY pnr, aufnahme"));
    for (; !kz.isEOF(); kz.MoveNext()) {
        const QString knr = trim(kz.text(QStringLiteral("knr"))), bart = trim(kz.text(QStringLiteral("bart")));
        const QString pnr = trim(kz.text(QStringLiteral("pnr"))), auf = trim(kz.text(QStringLiteral("aufnahme")));
        const QString stat = trim(kz.text(QStringLiteral("stat")));
        auto kt = db1.query(QStringLiteral("SELECT nachtest FROM ktstbef WHERE pnr = ? AND aufnahme = ? AND bart = ? AND knr = ?"),
                            {pnr, auf, bart, knr});
        // A retest counts as asked when nachtest is -1. No ktstbef row, or a null in the column,
        // keeps the assignment in the list.
        if (!kt.isEOF() && !kt.isNull(QStringLiteral("nachtest")) && kt.field(QStringLiteral("nachtest")).toInt() == -1) continue;
        // An assignment whose admission has no active patdat row is passed over. It stays in
        // konszu and merely gets no list row; the fixture's M2 with admission 9999 takes this
        // path.
        auto pd = db1.query(QStringLiteral("SELECT opdatum FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"), {pnr, auf});
        if (pd.isEOF()) continue;
        QString opdatum = pd.isNull(QStringLiteral("opdatum")) ? QStringLiteral("-") : pd.text(QStringLiteral("opdatum"));
        // For BEE the external name of the patient's station, if there is one, takes the place of
        // the operation date. The opdatum column can therefore hold a date, "-" or a name such as
        // HAUS1, and rowByRowList has to tell them apart.
        if (stat == QLatin1String("BEE")) {
            const QString ext = trim(Module5::services().get_station_extern(Module5::services().get_station(pnr, auf, db1), db1));
            if (!ext.isEmpty()) opdatum = ext;
        }
        // The lookup, the insert and the delete below all use the key cut to 48 characters, so two
        // longer keys that agree that far count as one.
        const QString key = trim(kz.text(QStringLiteral("INTKZU"))).left(48);
        auto listed = db1.query(QStringLiteral("SELECT knr, bart, pnr, aufnahme, name FROM blutaust WHERE Intb1old = ?"), {key});
        if (listed.isEOF()) {
            db1.execute(QStringLiteral("INSERT INTO blutaust (Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, Gdat, "
                                       "PatBgr, opdatum, CompName, Abldatum) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {key, pnr, auf, knr, bart, orBlank(kz, "konsbgr"), trim(kz.text(QStringLiteral("name"))),
                         trim(kz.text(QStringLiteral("vorname"))), trim(kz.text(QStringLiteral("geschlecht"))),
                         trim(kz.text(QStringLiteral("gebdat"))), orBlank(kz, "bgr"), trim(opdatum), trim(gWorkstation),
                         orBlank(kz, "abldat")});
            continue;
        }
        // A key that is already listed adds no second row. If the listed row is the same
        // assignment it stays as it is; if it differs in unit, patient or admission it is removed
        // and nothing is put in its place.
        const bool same = listed.text(QStringLiteral("knr")) == knr && listed.text(QStringLiteral("bart")) == bart &&
                          listed.text(QStringLiteral("pnr")) == pnr && listed.text(QStringLiteral("aufnahme")) == auf &&
                          listed.text(QStringLiteral("name")) != QLatin1String("***");
        if (!same) db1.execute(QStringLiteral("DELETE FROM blutaust WHERE Intb1old = ?"), {key});
    }
    // The sort brings equal assignments next to each other, so comparing each row with the one
    // before is enough. The key is not part of the sort, so which of two equal rows comes first is
    // left to the database.
    auto all = db1.query(QStringLiteral("SELECT knr, bart, pnr, aufnahme, intb1old FROM blutaust ORDER BY knr, bart, pnr, aufnahme"));
    QString pk, pb, pp, pa;
    for (; !all.isEOF(); all.MoveNext()) {
        const QString k = rtrim(all.text(QStringLiteral("knr"))), b = all.text(QStringLiteral("bart"));
        const QString pn = all.text(QStringLiteral("pnr")), a = all.text(QStringLiteral("aufnahme"));
        if (k == pk && b == pb && pn == pp && a == pa) {
            // A repeat is hidden by the name '***' and not deleted. Of three equal assignments the
            // first stays visible and the other two are marked.
            db1.execute(QStringLiteral("UPDATE blutaust SET name = '***' WHERE intb1old = ?"), {all.text(QStringLiteral("intb1old"))});
            repeats = true;
        }
        pk = k, pb = b, pp = pn, pa = a;
    }
    // The null test is needed because in SQL a null name compared with '***' is neither true nor
    // false, and such rows would drop out of this pass.
    auto visible = db1.query(QStringLiteral("SELECT knr, bart, pnr, aufnahme FROM blutaust WHERE name IS NULL OR name <> '***'"));
    for (; !visible.isEOF(); visible.MoveNext()) {
        const QString knr = trim(visible.text(QStringLiteral("knr"))), bart = trim(visible.text(QStringLiteral("bart")));
        if (db1.scalar(QStringLiteral("SELECT knr FROM blutban1 WHERE knr = ? AND bart = ? AND aktiv = -1"), {knr, bart})) continue;
        // This goes by unit alone, so it also takes the hidden repeats and the rows of other
        // patients who hold the same missing unit.
        db1.execute(QStringLiteral("DELETE FROM blutaust WHERE knr = ? AND bart = ?"), {knr, bart});
        // With MEHRFACHKREUZEN at 1 the assignment of this row's admission goes; otherwise all
        // assignments of the unit go, including those the first pass left out of the list. RTRIM
        // is needed because konszu may hold padded patient numbers while blutaust got trimmed
        // ones.
        if (settings::integer("MEHRFACHKREUZEN") == 1)
            db1.execute(QStringLiteral("DELETE FROM konszu WHERE knr = ? AND bart = ? AND RTRIM(pnr) = ? AND RTRIM(aufnahme) = ?"),
                        {knr, bart, rtrim(visible.text(QStringLiteral("pnr"))), rtrim(visible.text(QStringLiteral("aufnahme")))});
        else
            db1.execute(QStringLiteral("DELETE FROM konszu WHERE knr = ? AND bart = ?"), {knr, bart});
    }
    if (repeats) doppelt = 1;
}

QString cell(const db::Recordset& rs, const char* column)
{
    // Only a null becomes a space here; a stored empty text stays empty, unlike in orBlank.
    return rs.isNull(QString::fromLatin1(column)) ? QStringLiteral(" ") : trim(rs.text(QString::fromLatin1(column)));
}

QString dateCell(const db::Recordset& rs, const char* column)
{
    return rs.isNull(QString::fromLatin1(column)) ? QStringLiteral(" ")
                                                  : rtrim(Module8::ChangeDat2DDMMYYYY(rs.text(QString::fromLatin1(column))));
}

// Builds the screen's cells row by row, in column order: c7 and c8 are the cells at index 7 and 8.
// Reading is not free of effects, since it can write crossmatch dates back into blutaust, so it
// must run after the first snapshot of the list.
std::vector<QStringList> rowByRowList(db::Database& own)
{
    std::vector<QStringList> out;
    // COALESCE keeps rows with a null name, which a bare comparison would lose. Rows equal in all
    // four sort columns have no fixed order among themselves.
    db::Recordset rs = own.query(QStringLiteral("SELECT * FROM blutaust WHERE COALESCE(Name, '') <> '***' ORDER BY Name, Pnr, Bart, Abldatum"));
    const int xTest = settings::integer("X_TEST_DATUM");
    // Both settings have to be 1 before a text in opdatum is looked up as a house name.
    const bool houses = settings::integer("EXTERNES_HAUS") == 1 && settings::integer("EXTERNES_HAUS_NAME_TABELLE") == 1;
    for (; !rs.isEOF(); rs.MoveNext()) {
        QStringList cells;
        cells << (rs.isNull(QStringLiteral("Pnr")) ? QStringLiteral(" ") : QStringLiteral(" ") + trim(rs.text(QStringLiteral("Pnr"))));
        cells << cell(rs, "Aufnahme") << cell(rs, "Name") << cell(rs, "Vorname") << dateCell(rs, "Gdat") << cell(rs, "Geschlecht")
              << cell(rs, "PatBgr");
        const QString pnr = trim(rs.text(QStringLiteral("Pnr"))), auf = trim(rs.text(QStringLiteral("Aufnahme")));
        const QString knr = trim(rs.text(QStringLiteral("KNR"))), bart = trim(rs.text(QStringLiteral("Bart")));
        const QString opdatum = cell(rs, "opdatum");
        QString c7 = opdatum, c8 = QStringLiteral(" ");
        if (xTest == 1 || xTest == 2) {
            // The lookup runs only when houses is set. An opdatum that matches the short name of
            // an active konten row is a house, and its row keeps that name in c7 without a search
            // for a crossmatch date.
            const bool isHouse = houses && own.scalar(QStringLiteral("SELECT 1 FROM konten WHERE ext_kurz = ? AND aktiv = -1"),
                                                      {trim(rs.text(QStringLiteral("opdatum")))})
                                               .has_value();
            if (!isHouse) {
                // Ordered by wannein, so the last row is the latest analysis. Refused ones are
                // filtered out first, as are rows where KR_OK is null: with an accepted 2026.11.10
                // and a later refused 2026.11.11, the reading takes the 10th.
                const db::Recordset kr = own.query(QStringLiteral("SELECT anadat FROM kr_anal WHERE pnr = ? AND aufnahme = ? AND knr = ? "
                                                                  "AND bart = ? AND KR_OK <> 'NEIN' AND aktiv = -1 ORDER BY wannein"),
                                                   {pnr, auf, knr, bart});
                QVariant anadat;
                if (!kr.rows().empty()) anadat = kr.rows().back().at(0);
                if (!anadat.isNull() && anadat.isValid()) {
                    const QString d = trim(anadat.toString());
                    // With X_TEST_DATUM at 1 the crossmatch date replaces the operation date in
                    // c7; at 2 the operation date stays in c7 and the crossmatch date stands
                    // beside it in c8.
                    c7 = xTest == 1 ? d : opdatum;
                    c8 = xTest == 1 ? QStringLiteral(" ") : d;
                    // Without houses the date is also stored in blutaust. The stored values are
                    // bound untrimmed so that the WHERE finds the very row that was read. This
                    // write is why the test compares the table again after the list was shown.
                    if (!houses)
                        own.execute(QStringLiteral("UPDATE blutaust SET opdatum = ? WHERE Pnr = ? AND Aufnahme = ? AND KNR = ? AND Bart = ?"),
                                    {d, rs.text(QStringLiteral("Pnr")), rs.text(QStringLiteral("Aufnahme")), rs.text(QStringLiteral("KNR")),
                                     rs.text(QStringLiteral("Bart"))});
                } else {
                    // No accepted crossmatch, or one without a date, blanks both cells, so the
                    // operation date does not show either.
                    c7 = QStringLiteral(" ");
                    c8 = QStringLiteral(" ");
                }
            }
        }
        cells << c7 << c8 << cell(rs, "Bart");
        const QString typ = mod_SAPMAT::GetBartTyp(rs.isNull(QStringLiteral("Bart")) ? QString("") : rtrim(rs.text(QStringLiteral("Bart"))), own);
        bool listed = true;
        QString bgr = QStringLiteral(" ");
        // Products of type APO or KNO are listed whatever their blood group, and their group cell
        // stays blank even if one is stored. Any other type needs a group: a null or blank one
        // drops the row from the screen, though it remains in blutaust.
        if (typ == QLatin1String("APO") || typ == QLatin1String("KNO")) listed = true;
        else if (rs.isNull(QStringLiteral("Bgr"))) listed = false;
        else {
            bgr = trim(rs.text(QStringLiteral("Bgr")));
            listed = !bgr.isEmpty();
        }
        cells << bgr << cell(rs, "KNR") << dateCell(rs, "Abldatum");
        if (listed) out.push_back(cells);
    }
    return out;
}

// Rows as lines, for a failure's report.
std::vector<std::string> lines(const std::vector<QStringList>& rows)
{
    std::vector<std::string> out;
    for (const QStringList& r : rows) out.push_back(r.join(QLatin1Char('|')).toStdString());
    return out;
}

// ---- the fixture: a generated site with prepared units of every kind

struct Rollback {};

// Each test gets its own generated site with the prepared rows. read() undoes what a reading
// changes, so the old and the new reading, and the cases one after another, start from the same
// data.
class IssueListReadings : public test::NewSiteTest {
protected:
    void SetUp() override
    {
        openNewSite("issuelist");
        // A skip or fatal failure inside openNewSite returns only from that call, so SetUp has to
        // stop by itself before it uses the site.
        if (IsSkipped() || HasFatalFailure()) return;
        generateSmallSite();
        // The rebuild stores the workstation in CompName, which the snapshots compare, so it needs
        // a known value.
        gWorkstation = QStringLiteral("WS-TEST");
        prepare();
    }
    void TearDown() override
    {
        // The test's last case leaves the house and crossmatch settings switched on; they go back
        // to 0 so that a later test does not inherit them.
        for (const char* s : {"MEHRFACHKREUZEN", "X_TEST_DATUM", "EXTERNES_HAUS", "EXTERNES_HAUS_NAME_TABELLE"})
            settings::setInteger(QString::fromLatin1(s), 0);
        NewSiteTest::TearDown();
    }

    // Prepared assignments for admissions of the site: listed ones, a retest asked, an admission
    // without its row, a unit twice for one admission, a unit gone from the stock, one unit for
    // two patients, an external house, a pharmacy product without blood group, a unit without
    // one, crossmatch dates (one refused) and operation dates missing.
    void prepare()
    {
        const db::Recordset adm = db_.query(
            QStringLiteral("SELECT p.pnr, p.Aufnahme, s.name, s.vorname, s.geschlecht, s.gebdat, s.Bgr FROM Patdat p JOIN patstamm s "
                           "ON s.pnr = p.pnr AND s.aktiv = -1 WHERE p.aktiv = -1 ORDER BY p.intPd LIMIT 60"));
        const db::Recordset units = db_.query(QStringLiteral("SELECT KNR, bart, BGR, abldat FROM blutban1 WHERE AKTIV = -1 ORDER BY INTB1OLD LIMIT 60"));
        ASSERT_GE(adm.rows().size(), 40u);
        ASSERT_GE(units.rows().size(), 10u);
        db_.execute(QStringLiteral("INSERT INTO blutart (Blutart, BARTTYP, aktiv) VALUES ('APOX', 'APO', -1)"));
        // This row ties the house case together: EXTW is the station given below to the patients
        // of the BEE assignments, and HAUS1 is the name the rebuild then writes into opdatum.
        db_.execute(QStringLiteral("INSERT INTO konten (stat, ext_kurz, extern, aktiv) VALUES ('EXTW', 'HAUS1', -1, -1)"));
        // The prepared rows are the site's, written as set-up.
        const guard::SetUp setUp(db_);
        db_.transaction([&] {
            const size_t n = std::min<size_t>(40, adm.rows().size());
            for (size_t i = 0; i < n; ++i) {
                const QVariantList& a = adm.rows()[i];
                // With fewer units than admissions the units are dealt out again from the start,
                // so some are held by more than one admission.
                const QVariantList& u = units.rows()[i % units.rows().size()];
                QString knr = u.at(0).toString(), bart = u.at(1).toString(), bgr = u.at(2).toString();
                const QString pnr = a.at(0).toString(), auf = a.at(1).toString();
                QString stat = QStringLiteral("BER");
                if (i % 6 == 5) knr = QStringLiteral("GONE%1").arg(i);
                if (i % 9 == 4) stat = QStringLiteral("BEE");
                // The null string set here is bound as SQL NULL by assign, while the three blanks
                // of the next case are stored as text, so a missing blood group is prepared in
                // both forms.
                if (i == 13) bart = QStringLiteral("APOX"), bgr = QString();
                if (i == 17) bgr = QStringLiteral("   ");
                const auto assign = [&](const QString& key, const QString& padPnr) {
                    db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, konsbgr, knr, stat, name, vorname, "
                                               "abldat, geschlecht, gebdat, aktiv) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                                {key, padPnr, auf, bart, a.at(6), bgr.isNull() ? QVariant() : QVariant(bgr), knr, stat, a.at(2), a.at(3),
                                 u.at(3), a.at(4), a.at(5)});
                };
                // Which of two equal assignments is hidden was the scan's order and is now the key's:
                // the second one here sorts after the first either way.
                const QString padded = pnr + (i % 4 == 1 ? QStringLiteral("  ") : QString());
                // The number is padded to three digits, so i = 7 gives a key starting K007.
                // Patient and admission follow in the key, unpadded.
                assign(QStringLiteral("K%1").arg(i, 3, 10, QLatin1Char('0')) + pnr + auf, padded);
                // The same assignment under a second key, as K002 and L002 for i = 2. The rebuild
                // marks one of the two and raises doppelt.
                if (i % 5 == 2) assign(QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')) + pnr + auf, padded);
                // The patient number is written here without padding even where konszu has it
                // padded, as for i = 17, so the retest is found only if the rebuild evens out
                // trailing blanks.
                if (i % 7 == 3)
                    db_.execute(QStringLiteral("INSERT INTO ktstbef (INTktstbef, KNR, BART, PNR, AUFNAHME, NACHTEST) VALUES (?, ?, ?, ?, ?, -1)"),
                                {QStringLiteral("T%1").arg(i), knr, bart, pnr, auf});
                if (i % 8 == 6) db_.execute(QStringLiteral("UPDATE Patdat SET opdatum = NULL WHERE pnr = ? AND Aufnahme = ?"), {pnr, auf});
                // Two analyses per admission; for an even i the second is refused. So i = 0 should
                // give 2026.11.10, and i = 9, with both accepted, 2026.11.11.
                if (i % 3 == 0)
                    for (int k = 0; k < 2; ++k)
                        db_.execute(QStringLiteral("INSERT INTO kr_anal (INTKRANAL, pnr, Aufnahme, knr, bart, KR_OK, Anadat, wannein, aktiv) "
                                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, -1)"),
                                    {QStringLiteral("R%1_%2").arg(i).arg(k), pnr, auf, knr, bart,
                                     k == 1 && i % 2 == 0 ? QStringLiteral("NEIN") : QStringLiteral("JA"), QStringLiteral("2026.11.%1").arg(10 + k + i % 9),
                                     QStringLiteral("2026.11.%108:00:00").arg(10 + k)});
                if (i % 9 == 4) db_.execute(QStringLiteral("UPDATE Pat_stat SET stat = 'EXTW' WHERE pnr = ?"), {pnr});
            }
            // One unit prepared for a second patient, and an admission without its row.
            const QVariantList& a = adm.rows()[n];
            const QVariantList& u = units.rows()[0];
            // M1 takes the unit that i = 0 already holds. The admissions differ, so this is no
            // repeat and neither row is marked for it.
            for (const auto& [key, auf] : {std::pair{QStringLiteral("M1"), a.at(1).toString()}, {QStringLiteral("M2"), QStringLiteral("9999")}})
                db_.execute(QStringLiteral("INSERT INTO konszu (INTKZU, pnr, Aufnahme, bart, bgr, konsbgr, knr, stat, name, vorname, abldat, "
                                           "geschlecht, gebdat, aktiv) VALUES (?, ?, ?, ?, ?, ?, ?, 'BER', ?, ?, ?, ?, ?, -1)"),
                            {key, a.at(0), auf, u.at(1), a.at(6), u.at(2), u.at(0), a.at(2), a.at(3), u.at(3), a.at(4), a.at(5)});
        });
    }

    std::vector<QStringList> table(const char* sql)
    {
        std::vector<QStringList> out;
        const db::Recordset rs = db_.query(QString::fromLatin1(sql));
        for (const QVariantList& r : rs.rows()) {
            QStringList cells;
            // Nulls get a text of their own, so a null in one reading and an empty string in the
            // other show up as a difference.
            for (const QVariant& v : r) cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
            out.push_back(cells);
        }
        return out;
    }

    struct Reading {
        // Starts at 0 for each reading, since the rebuild only raises it.
        short doppelt = 0;
        std::vector<QStringList> list, shown, assignments, listAfterShow;
    };

    // One reading on the site as it stands, undone afterwards.
    template <class Rebuild, class Show>
    Reading read(Rebuild rebuild, Show show)
    {
        Reading r;
        // Taken once after the rebuild and once after the show step, so that a difference can be
        // laid to one or the other. The fixed order makes two snapshots comparable line by line.
        const auto snapshot = [&](std::vector<QStringList>& into) {
            into = table("SELECT Intb1old, Pnr, Aufnahme, KNR, Bart, Bgr, Name, Vorname, Geschlecht, Gdat, PatBgr, opdatum, CompName, "
                         "Abldatum FROM blutaust ORDER BY Intb1old, Pnr, Aufnahme, KNR, Bart, Name");
        };
        try {
            db_.transaction([&] {
                rebuild(r.doppelt);
                snapshot(r.list);
                r.assignments = table("SELECT INTKZU, pnr, Aufnahme, knr, bart, stat FROM konszu ORDER BY INTKZU, pnr, Aufnahme, knr");
                r.shown = show();
                snapshot(r.listAfterShow);
                // Leaving the transaction by an exception undoes the rebuild's deletes in konszu
                // and the dates written by the show step. The results survive because they were
                // collected in r outside it. Only Rollback is caught, so a real database error
                // still fails the test.
                throw Rollback{};
            });
        } catch (const Rollback&) {
        }
        return r;
    }

};

TEST_P(IssueListReadings, TheSetBasedReadingGivesTheRowsOfTheUnitByUnitReading)
{
    // Decides below whether keys and row order are compared strictly or left out.
    const bool server = GetParam() != DbEngine::SQLite;
    const struct {
        const char* name;
        int multiple, xTest, houses;
    } cases[] = {{"plain", 0, 0, 0}, {"several patients per unit", 1, 0, 0}, {"crossmatch date", 0, 1, 0},
                 {"crossmatch date beside the operation date", 1, 2, 0}, {"external houses", 0, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings::setInteger(QStringLiteral("MEHRFACHKREUZEN"), c.multiple);
        settings::setInteger(QStringLiteral("X_TEST_DATUM"), c.xTest);
        settings::setInteger(QStringLiteral("EXTERNES_HAUS"), c.houses);
        settings::setInteger(QStringLiteral("EXTERNES_HAUS_NAME_TABELLE"), c.houses);
        const Reading before = read([&](short& d) { rowByRowRebuild(d, db_); }, [&] { return rowByRowList(db_); });
        const Reading now = read([&](short& d) { Module5::write_to_blutaust(d, db_); },
                                 [&] { return frmKonsAusgabe::readIssueList(db_); });
        // The fixture's kinds are there: rows listed, a unit shown twice, a unit gone, a house.
        ASSERT_GT(before.shown.size(), 15u);
        // Guards the comparison itself: two readings that both found no repeats would agree
        // without testing anything.
        EXPECT_EQ(before.doppelt, 1);
        if (c.houses) {
            // Index 11 is opdatum in the snapshot's column list, counted from Intb1old as 0.
            EXPECT_TRUE(std::any_of(before.list.begin(), before.list.end(), [](const QStringList& r) { return r.at(11) == "HAUS1"; }));
        }
        EXPECT_EQ(now.doppelt, before.doppelt);
        // Compared with keys on both engines: whichever repeat is hidden, the deletes in konszu go
        // by unit and admission, not by key.
        EXPECT_EQ(lines(now.assignments), lines(before.assignments));
        // Which of two equal assignments of a unit shows follows the order of equal sort keys,
        // which is the server's own: there the rows count, not their keys.
        const auto rows = [server](std::vector<QStringList> list) {
            if (!server) return lines(list);
            // Drops Intb1old, the first column. The rows were ordered by it, so they have to be
            // sorted again before they can be compared.
            for (QStringList& r : list) r.removeFirst();
            std::sort(list.begin(), list.end());
            return lines(list);
        };
        EXPECT_EQ(rows(now.list), rows(before.list));
        EXPECT_EQ(rows(now.listAfterShow), rows(before.listAfterShow));
        if (server) {
            auto a = before.shown, b = now.shown;
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(lines(b), lines(a));
        } else {
            // On SQLite the order on the screen is part of the result, so nothing is sorted here.
            EXPECT_EQ(lines(now.shown), lines(before.shown));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, IssueListReadings, testing::Values(DbEngine::SQLite, DbEngine::Odbc),
                         hemora::test::engineName);

}  // namespace
