/*
 * Fills a site database that has no patients yet with twenty years of invented patients,
 * admissions, tests, units and reagent lots, or runs a ready SQL script instead. Generator draws
 * everything from one seeded random engine and hands the rows to one Bulk per table, which keeps
 * them until commit() writes all tables in one transaction. The patients come first, because
 * stock() reserves units for the open orders they leave and counters() stores the last numbers
 * they used up. runSampleScript shares only the set-up guard with the generator: it cuts the
 * script into statements and runs them in a single transaction.
 */
#include "app/SiteGenerator.h"

#include "app/SiteSchema.h"
#include "core/Db.h"
#include "core/HemoraError.h"
#include "core/Schema.h"

#include <QElapsedTimer>
#include "core/Guard.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <array>
#include <cmath>
#include <memory>
#include <random>

namespace hemora::sitegen {

namespace {

using schema::Engine;

// Inserts rows of one table through prepared statements of many rows each. Rows wait in memory
// until the transaction that writes them; they are dropped only once it has committed, so a
// transaction the database makes us repeat writes them again whole.
class Bulk {
public:
    // Resolves the table and its columns against the catalogue once, so an unknown name throws
    // before a row is queued. names_ and widths_ run parallel to `columns`, and the values given
    // to add() must come in that same order. `columns` must not be empty, since its size divides
    // the parameter budget: 19 columns give 2000 / 19 = 105 rows a statement, 2 columns give 1000.
    Bulk(db::Database& db, QString table, const QStringList& columns) : db_(db), table_(std::move(table))
    {
        fillSiteSchema();
        const schema::Table* t = schema::site().table(table_);
        if (!t) throw HemoraError(err::ItemNotFound, QStringLiteral("Tabelle %1 fehlt im Katalog").arg(table_));
        for (const QString& c : columns) {
            const schema::Column* col = t->column(c);
            if (!col) throw HemoraError(err::ItemNotFound, QStringLiteral("Spalte %1.%2 fehlt im Katalog").arg(table_, c));
            names_ << schema::Catalog::ident(col->name, db.engine());
            // Zero tells add() to check no length, as for columns that are not text.
            widths_.push_back(col->type == schema::Type::Text ? col->width : 0);
        }
        // Enough rows per statement to save round trips, few enough for every driver's parameter limit.
        perStatement_ = std::max<qsizetype>(1, 2000 / columns.size());
    }

    // Checks the lengths while the row is still on its own, so a value that is too long stops the
    // run with table, column and value named. The number of values is asserted in debug builds
    // alone. The row is only queued; nothing reaches the database before write().
    void add(QVariantList row)
    {
        Q_ASSERT(row.size() == names_.size());
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths_[size_t(i)] > 0 && row[i].toString().size() > widths_[size_t(i)])
                throw HemoraError(err::FieldTooSmall, QStringLiteral("%1.%2: \"%3\" ist länger als %4 Zeichen")
                                                          .arg(table_, names_[i], row[i].toString())
                                                          .arg(widths_[size_t(i)]));
        }
        pending_.push_back(std::move(row));
    }

    // Sends the queue in full blocks of perStatement_ and the remainder row by row: 250 rows of a
    // 19-column table go out as two statements of 105 and 40 single ones. pending_ is left as it
    // is, so this can run again after a rollback.
    void write()
    {
        qsizetype at = 0;
        const qsizetype n = qsizetype(pending_.size());
        while (n - at >= perStatement_) {
            run(many_, perStatement_, at);
            at += perStatement_;
        }
        for (; at < n; ++at) run(one_, 1, at);
    }

    // Must follow a successful commit and stay outside the transaction's callback. Called inside
    // it, a repeated transaction would find the queue empty and lose the rows, and written_ would
    // count rows that were rolled back.
    void committed()
    {
        written_ += qint64(pending_.size());
        pending_.clear();
    }

    qint64 written() const { return written_; }
    const QString& table() const { return table_; }

private:
    // Prepares the statement on first use and keeps it in `q` for later blocks. The number of rows
    // is fixed in its text, so many_ and one_ must each be run with the same `rows` every time.
    void run(std::unique_ptr<QSqlQuery>& q, qsizetype rows, qsizetype from)
    {
        if (!q) {
            QStringList marks;
            for (qsizetype i = 0; i < names_.size(); ++i) marks << QStringLiteral("?");
            const QString tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            QStringList tuples;
            for (qsizetype r = 0; r < rows; ++r) tuples << tuple;
            // Looks up db_'s own connection by name, so the inserts fall inside the transaction
            // db_ has begun; `false` keeps Qt from opening it here.
            q = std::make_unique<QSqlQuery>(QSqlDatabase::database(db_.connectionName(), false));
            const QString sql = QStringLiteral("INSERT INTO ") + schema::Catalog::ident(table_, db_.engine()) + QStringLiteral(" (") +
                                names_.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") + tuples.join(QLatin1Char(','));
            if (!q->prepare(sql)) fail(*q);
        }
        // Positions run on across the rows: in a table of 4 columns the second row's first value
        // is bound at 4.
        int p = 0;
        for (qsizetype r = from; r < from + rows; ++r)
            for (const QVariant& v : pending_[size_t(r)]) q->bindValue(p++, db::bindValue(v));
        if (!q->exec()) fail(*q);
    }

    [[noreturn]] void fail(const QSqlQuery& q) const
    {
        throw HemoraError(db_.engine() == Engine::SQLite ? err::DbEngine : err::OdbcCallFailed,
                          QStringLiteral("%1: %2").arg(table_, q.lastError().text()));
    }

    db::Database& db_;
    QString table_;
    QStringList names_;
    std::vector<int> widths_;
    qsizetype perStatement_ = 1;
    std::vector<QVariantList> pending_;
    std::unique_ptr<QSqlQuery> many_, one_;
    qint64 written_ = 0;
};

// Year first, so that text order is date order, and 10 characters wide. Stamps are this date and
// hms() joined without a gap, 18 characters in all, which is why the code below takes the time
// with mid(10) and the date with hour and minute with left(15).
const QString kDot = QStringLiteral("yyyy.MM.dd");
const QString kDisplay = QStringLiteral("dd.MM.yyyy");

QString ymd(const QDate& d) { return d.toString(kDot); }
QString dmy(const QDate& d) { return d.toString(kDisplay); }
// QTime wraps at midnight, so 86400 would give 00:00:00 beside an unchanged date. The callers stay
// below that; the latest time they pass is 23:00, for instance an admission at 22:00 plus the hour
// to its crossmatch.
QString hms(int seconds) { return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss")); }

// Surnames and first names of the region, with umlauts where they occur.
const std::array<const char*, 48> kSurnames{
    "Müller", "Schmidt", "Schneider", "Fischer", "Weber", "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann",
    "Schäfer", "Koch", "Bauer", "Richter", "Klein", "Wolf", "Schröder", "Neumann", "Schwarz", "Zimmermann",
    "Braun", "Krüger", "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner", "Schmitz", "Krause", "Meier",
    "Lehmann", "Schmid", "Schulze", "Maier", "Köhler", "Herrmann", "König", "Walter", "Mayer", "Huber",
    "Kaiser", "Fuchs", "Peters", "Lang", "Scholz", "Möller", "Weiß", "Özdemir"};
const std::array<const char*, 24> kWomen{"Anna", "Maria", "Ursula", "Monika", "Petra", "Elisabeth", "Sabine", "Renate",
                                          "Helga", "Karin", "Brigitte", "Ingrid", "Erika", "Andrea", "Gisela", "Claudia",
                                          "Susanne", "Gabriele", "Christa", "Christine", "Julia", "Lea", "Sophie", "Emma"};
const std::array<const char*, 24> kMen{"Peter", "Michael", "Thomas", "Andreas", "Wolfgang", "Klaus", "Jürgen", "Günter",
                                        "Stefan", "Christian", "Uwe", "Werner", "Horst", "Frank", "Dieter", "Manfred",
                                        "Gerhard", "Hans", "Bernd", "Torsten", "Lukas", "Jonas", "Felix", "Paul"};

// Wards with their accounts.
struct Ward {
    // stat and konto are read as Latin-1 and the name as UTF-8, so the first two must stay plain
    // ASCII.
    const char* stat;
    const char* konto;
    const char* name;
};
const std::array<Ward, 16> kWards{{{"CH1", "4101", "Chirurgie 1"}, {"CH2", "4102", "Chirurgie 2"},
                                   {"UCH", "4110", "Unfallchirurgie"}, {"HCH", "4120", "Herzchirurgie"},
                                   {"IN1", "4201", "Innere Medizin 1"}, {"IN2", "4202", "Innere Medizin 2"},
                                   {"ONK", "4210", "Onkologie"}, {"HAE", "4220", "Hämatologie"},
                                   {"GYN", "4301", "Gynäkologie"}, {"GEB", "4302", "Geburtshilfe"},
                                   {"PAE", "4401", "Pädiatrie"}, {"NEO", "4402", "Neonatologie"},
                                   {"ITS", "4501", "Intensivstation"}, {"ANA", "4502", "Anästhesie"},
                                   {"URO", "4601", "Urologie"}, {"NOT", "4701", "Notaufnahme"}}};

// ABO and D with a central European population's frequencies (per thousand).
struct Group {
    const char* abo;
    bool dPositive;
    int perMille;
};
// The shares add up to 1000, which bloodGroup() relies on when it draws 0 to 999; with a smaller
// sum the uncovered draws would fall to the first entry.
const std::array<Group, 8> kGroups{{{"A", true, 370}, {"0", true, 350}, {"B", true, 90}, {"AB", true, 40},
                                    {"A", false, 60}, {"0", false, 60}, {"B", false, 20}, {"AB", false, 10}}};
// Rh formulas of D-positive people (per thousand among them); D-negative ones are almost all ccddee.
struct Formula {
    const char* text;
    int perMille;
};
// These shares add up to 1000 too. Each text has 6 characters, because formulaOf() cuts exactly
// that many out of the stored group.
const std::array<Formula, 6> kPositiveFormulas{{{"CcD.ee", 400}, {"CCD.ee", 210}, {"CcD.Ee", 160}, {"ccD.Ee", 140},
                                                {"ccD.EE", 30}, {"ccD.ee", 60}}};

struct Product {
    const char* bart;
    const char* name;
    bool crossmatch;
    int shelfDays;
    // The blood-group characters that must match: 3 ABO group and Rh D, 2 the ABO group alone.
    int slen;
};
// Red cells are given ABO and Rh D compatible, platelets and plasma ABO compatible.
const std::array<Product, 3> kProducts{{{"EK", "Erythrozytenkonzentrat", true, 42, 3},
                                        {"TK", "Thrombozytenkonzentrat", false, 5, 2},
                                        {"FFP", "Gefrorenes Frischplasma", false, 720, 2}}};

// A reading added here needs its own branch in positive(), which judges a name it does not know as
// B-ZELLEN.
const std::array<const char*, 6> kBgrReadings{"ANTI-A", "ANTI-B", "ANTI-AB", "ANTI-D", "A1-ZELLEN", "B-ZELLEN"};

class Generator {
public:
    // Sets a period of twenty years that ends on the last day: a last day of 31 December gives a
    // first day of 1 January. span_ counts both ends, so offsets run from 0 to span_ - 1. Without
    // a valid last day the period ends yesterday, and the same seed then gives other dates from
    // one day to the next.
    Generator(db::Database& db, const Options& o, const std::function<void(const QString&)>& progress)
        : db_(db), o_(o), progress_(progress), rng_(o.seed)
    {
        last_ = o.lastDay.isValid() ? o.lastDay : QDate::currentDate().addDays(-1);
        first_ = last_.addYears(-20).addDays(1);
        span_ = int(first_.daysTo(last_)) + 1;
    }

    // The batches are committed one by one, so an error late in the run leaves the earlier ones in
    // the database, and the check on patstamm then refuses another run there. entitiesPerCommit is
    // a divisor and must not be zero. Stock, lots and counters go out with the last incomplete
    // batch.
    Counts run()
    {
        const auto existing = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM patstamm"));
        if (existing && existing->toLongLong() > 0)
            throw HemoraError(err::InvalidProcedureCall,
                              QStringLiteral("Die Datenbank hat schon Patienten; der Generator füllt nur einen neuen Standort."));
        QElapsedTimer clock;
        clock.start();
        referenceRows();
        const qint64 patients = scaled(Volume::patients);
        // Admissions per patient: one, then more with a geometric tail, for the site's mean.
        // (the tail is cut at the last day, hence the higher mean asked of it).
        const double mean = 1.2 * double(Volume::admissions) / double(Volume::patients);
        // The distribution counts failures before a success, on average mean - 1, and the first
        // admission makes up the missing one: a mean of 3 gives a probability of 1/3 and 2 further
        // admissions. The mean must be above 1, or the probability leaves the permitted range.
        extraAdmission_ = std::geometric_distribution<int>(1.0 / mean);
        for (qint64 i = 0; i < patients; ++i) {
            patient();
            if ((i + 1) % o_.entitiesPerCommit == 0) commit(clock);
        }
        stock();
        reagents();
        counters();
        commit(clock);
        Counts out;
        for (Bulk* b : all()) out[b->table()] = b->written();
        return out;
    }

private:
    // Never less than 1, so a tiny scale still yields a patient and a reagent lot: 300 at a scale
    // of 0.001 rounds to 0 and is raised to 1.
    qint64 scaled(qint64 n) const { return std::max<qint64>(1, qint64(std::llround(double(n) * o_.scale))); }
    // Both bounds are included. Each draw moves the one engine on, so a draw added, removed or
    // reordered changes what a given seed generates after it. The standard leaves the algorithm of
    // the distributions open, so a seed promises the same site only with the same standard
    // library.
    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
    template <size_t N, class T> const T& pick(const std::array<T, N>& a) { return a[size_t(uniform(0, int(N) - 1))]; }
    // admission() wraps round at the same 12 when it needs a second user, so the two must change
    // together.
    int user() { return uniform(1, 12); }
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i) s += QChar(u'0' + uniform(0, 9));
        return s;
    }

    // The list that commit() and the final counts go by. A Bulk missing here would gather rows in
    // memory that are never written. Its order is also the order in which the tables are written.
    std::vector<Bulk*> all()
    {
        return {&konten, &blutart, &refLeistung, &patstamm, &patdat, &patStat, &patbgr, &bgrAz, &patkr, &akScree, &rohdata,
                &blutban1, &ban1old, &konszu, &krAnal, &konsbew, &verabr, &patend, &produkt, &patnr, &lfdnr};
    }

    // The transaction may run its callback more than once, so the queues are cleared only after it
    // has returned; an exception leaves them full. The progress figures cover the whole run so
    // far, not the batch, and the floor of 0.001 s keeps the rate from dividing by zero.
    void commit(QElapsedTimer& clock)
    {
        db_.transaction([&] {
            for (Bulk* b : all()) b->write();
        });
        qint64 rows = 0;
        for (Bulk* b : all()) {
            b->committed();
            rows += b->written();
        }
        if (progress_) {
            const double s = std::max(0.001, double(clock.elapsed()) / 1000.0);
            progress_(QStringLiteral("%1 Patienten, %2 Zeilen, %3 Zeilen/s")
                          .arg(patientsDone_).arg(rows).arg(qint64(double(rows) / s)));
        }
    }

    void referenceRows()
    {
        // Lookups a new site may already have: only written where empty.
        auto empty = [&](const char* table) {
            const auto n = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromLatin1(table));
            // A count that comes back without a value is taken as an empty table.
            return !n || n->toLongLong() == 0;
        };
        if (empty("konten"))
            for (const Ward& w : kWards)
                konten.add({QString::fromLatin1(w.stat), QString::fromLatin1(w.konto), QString::fromUtf8(w.name), 0, -1});
        if (empty("blutart")) {
            short pos = 1;
            for (const Product& p : kProducts)
                // A crossmatched product names its accompanying note: the note of a unit found compatible has no other.
                blutart.add({QString::fromLatin1(p.bart), QString::fromUtf8(p.name), p.crossmatch ? -1 : 0, 0, -1, pos++,
                             p.shelfDays, p.crossmatch ? QVariant(QStringLiteral("KONSBEN_KT.RPT")) : QVariant(), p.slen});
        }
        if (empty("ref_leistung"))
            for (const auto& [k, n, b] : kServices) ref(k, n, b);
        // This one table stands for all the supplier tables: if it has rows, none of them is
        // written.
        if (empty("RK2HMRBGR")) supplierCodes();
    }
    // The blood supplier's codes as a site maps them (maintained outside the program).
    void supplierCodes()
    {
        // Runs at once through db_ and not through a Bulk, so these rows lie outside commit()'s
        // transaction and are missing from the returned counts. Table and column names go into the
        // text because parameters can stand for values alone; they come from the literals below.
        const auto put = [&](const char* table, const char* rkColumn, const char* hmrColumn, const char* rk, const char* hmr) {
            db_.execute(QStringLiteral("INSERT INTO %1 (%2, %3, werein) VALUES (?, ?, '1')")
                            .arg(QString::fromLatin1(table), QString::fromLatin1(rkColumn), QString::fromLatin1(hmrColumn)),
                        {QString::fromLatin1(rk), QString::fromLatin1(hmr)});
        };
        for (const char* g : {"A", "B", "AB", "0"}) put("RK2HMRBGR", "RKBGR", "HMRBGR", g, g);
        put("RK2HMRRHFaktor", "RKRHFak", "HMRRHFak", "POS", "+");
        put("RK2HMRRHFaktor", "RKRHFak", "HMRRHFak", "NEG", "-");
        put("RK2HMRKell", "RKKell", "HMRKell", "K+", "K+");
        put("RK2HMRKell", "RKKell", "HMRKell", "K-", "K-");
        put("RK2HMRPHAENOTYP", "RKTyp", "HMRTyp", "R1R1", "CCD.ee");
        put("RK2HMRPHAENOTYP", "RKTyp", "HMRTyp", "rr", "ccddee");
        put("RK2HMRAK", "RKAK", "HMRAK", "ANTI-D", "Anti D");
        put("RK2HMRAK", "RKAK", "HMRAK", "ANTI-K", "Anti Kell");
        for (const char* c : {"LEUKODEPL", "BESTRAHLT", "APHERESE"}) {
            db_.execute(QStringLiteral("INSERT INTO RKCharacteristics (RKCharacteristic, werein) VALUES (?, '1')"), {QString::fromLatin1(c)});
        }
        // One row for each pair of product and characteristic: EK-LDB has two characteristics and
        // so stands here twice, but once in the list of products below.
        const char* const products[][3] = {{"EK-LD", "EK", "LEUKODEPL"}, {"EK-LDB", "EKB", "LEUKODEPL"}, {"EK-LDB", "EKB", "BESTRAHLT"},
                                           {"TK-AP", "TK", "APHERESE"}};
        for (const auto& p : products)
            db_.execute(QStringLiteral("INSERT INTO RK2HMRProdukt (RKProdukt, HMRProdukt, Characteristics, werein) VALUES (?, ?, ?, '1')"),
                        {QString::fromLatin1(p[0]), QString::fromLatin1(p[1]), QString::fromLatin1(p[2])});
        for (const char* p : {"EK-LD", "EK-LDB", "TK-AP"})
            db_.execute(QStringLiteral("INSERT INTO RKProdukte (RKProdukt, werein) VALUES (?, '1')"), {QString::fromLatin1(p)});
    }
    void ref(const char* k, const char* n, const char* b)
    {
        refLeistung.add({QString::fromLatin1(k), QString::fromLatin1(n), QString::fromUtf8(b), -1});
    }
    struct Service {
        const char* kurz;
        const char* refNr;
        const char* text;
    };
    // The numbers are written out again where admission() and transfusedUnit() call service(), so
    // a change here must be made there too.
    static constexpr std::array<Service, 6> kServices{{{"PROBE", "3970", "Probenannahme"},
                                                        {"BGR", "3980", "Blutgruppenbestimmung"},
                                                        {"RHF", "3981", "Rhesusformel"},
                                                        {"AKS", "3985", "Antikörpersuchtest"},
                                                        {"KT", "3990", "Kreuzprobe"},
                                                        {"TRANS", "3995", "Transfusion"}}};

    struct Person {
        // gdat holds the birth date in display form, gebdat the same day in sortable form. bgr
        // stays empty while the first determination is open, and admission() orders no red cells
        // for such a patient.
        QString pnr, name, vorname, sex, gdat, gebdat, bgr;
    };

    // Takes each share off the draw until the rest fits: 800 less 370 for A+ is 430, less 350 for
    // 0+ is 80, and 80 is below the 90 of B+. D-negative groups keep the formula ccddee and draw
    // no number for it. The result has 10 characters at fixed places, which the cutting functions
    // below count on.
    QString bloodGroup()
    {
        int r = uniform(0, 999);
        const Group* g = &kGroups[0];
        for (const Group& x : kGroups) {
            if (r < x.perMille) { g = &x; break; }
            r -= x.perMille;
        }
        QString formula = QStringLiteral("ccddee");
        if (g->dPositive) {
            int f = uniform(0, 999);
            for (const Formula& x : kPositiveFormulas) {
                if (f < x.perMille) { formula = QString::fromLatin1(x.text); break; }
                f -= x.perMille;
            }
        }
        // Group in two places, D sign, formula and Kell sign: the stored form ("A +CcD.ee-", "AB+ccddee-").
        return groupText(*g) + formula + QLatin1Char(chance(0.09) ? '+' : '-');
    }
    static QString groupText(const Group& g)
    {
        // The padding to two characters keeps the D sign at index 2 for one-letter groups as well
        // as for AB.
        return QString::fromLatin1(g.abo).leftJustified(2, QLatin1Char(' ')) + QLatin1Char(g.dPositive ? '+' : '-');
    }
    static QString aboAndD(const QString& bgr) { return bgr.left(3); }
    static QString abo(const QString& bgr) { return bgr.left(2).trimmed(); }
    static QString formulaOf(const QString& bgr) { return bgr.mid(3, 6); }

    // Joins letter, year, month and a running number to 8 characters: the first M of March in year
    // 07 is M0703001. When a month is full at 999, `seen` itself moves to the first of the next,
    // from M0312 to M0401, so the caller must take all later dates from the changed value. A next
    // month that begins after the last day ends the run with an error. Two digits for the year
    // suffice for a period of twenty years.
    QString patientNumber(const QString& surname, QDate& seen)
    {
        // An umlaut counts in the bucket of its base letter, so the number stays plain ASCII. The
        // surname must not be empty.
        QChar c = surname.at(0);
        if (c == QChar(0x00C4)) c = QLatin1Char('A');
        else if (c == QChar(0x00D6)) c = QLatin1Char('O');
        else if (c == QChar(0x00DC)) c = QLatin1Char('U');
        // Three digits a month and letter: a full month hands its patients to the next.
        for (;;) {
            const QString bucket = QString(c) + seen.toString(QStringLiteral("yyMM"));
            int& n = buckets_[bucket];
            if (n < 999) return bucket + QStringLiteral("%1").arg(++n, 3, 10, QLatin1Char('0'));
            seen = QDate(seen.year(), seen.month(), 1).addMonths(1);
            if (seen > last_) throw HemoraError(err::Overflow, QStringLiteral("Zu viele Patienten für den Zeitraum"));
        }
    }

    // The order matters: patientNumber() may move `seen` to a later month, so birth date,
    // admissions and stamps are derived after it. The birth date goes back from that day by up to
    // 95 times 365 days and so never lies after the first admission.
    void patient()
    {
        ++patientsDone_;
        Person p;
        const QString surname = QString::fromUtf8(pick(kSurnames));
        QDate seen = first_.addDays(uniform(0, span_ - 1));
        p.pnr = patientNumber(surname, seen);
        p.sex = chance(0.52) ? QStringLiteral("W") : QStringLiteral("M");
        // In capitals, as the admission screen and the hospital feed store them.
        p.name = surname.toUpper();
        p.vorname = QString::fromUtf8(p.sex == QLatin1String("W") ? pick(kWomen) : pick(kMen)).toUpper();
        const QDate born = seen.addDays(-uniform(0, 95 * 365));
        p.gdat = dmy(born);
        p.gebdat = ymd(born);
        const QString group = bloodGroup();

        // Admissions from the first day seen on, later ones after gaps.
        std::vector<QDate> days{seen};
        // Each gap is at least one day, and the first day past the period ends the series, so
        // `days` stays ascending and without duplicates.
        for (int extra = extraAdmission_(rng_); extra > 0; --extra) {
            const QDate next = days.back().addDays(uniform(1, 900));
            if (next > last_) break;
            days.push_back(next);
        }
        // patientsDone_ already counts this patient, so a setting of 5 covers the first five. The
        // added day lies in the window that admission() treats as open, and it is appended only if
        // it is later than the last one, which keeps the order.
        if (patientsDone_ <= o_.recentPatients) {
            const QDate recent = last_.addDays(-uniform(0, 2));
            if (days.back() < recent) days.push_back(recent);
        }
        // The group is known once the first determination is done; an open one leaves it empty.
        const bool firstOpen = days.front() >= last_.addDays(-2);
        // The test for firstOpen uses the same window as `open` in admission(): the last day and
        // the two before it. They must change together, or a patient could carry a group whose
        // first determination is still open.
        p.bgr = firstOpen ? QString() : group;

        const int t0 = uniform(7 * 3600, 20 * 3600);
        const int u = user();
        if (chance(0.25)) {
            // An earlier master row replaced by a correction.
            patstamm.add({p.pnr + ymd(seen) + hms(t0 - 60), p.pnr, p.name, p.vorname, p.gdat, p.gebdat, QString(),
                          p.sex, u, ymd(seen) + hms(t0 - 60), 0});
        }
        patstamm.add({p.pnr + ymd(seen) + hms(t0), p.pnr, p.name, p.vorname, p.gdat, p.gebdat, p.bgr, p.sex, u,
                      ymd(seen) + hms(t0), -1});

        for (size_t i = 0; i < days.size(); ++i) admission(p, group, int(i) + 1, days[i], i == 0);
    }

    // Numbers a day's admissions 001 to 999 in the order they are generated, not by time of day,
    // since patients are not drawn in order of date. Past 999 it returns a single space and leaves
    // the count alone, so the number stays three digits wide.
    QString dayNumber(const QDate& d)
    {
        int& n = dayNumbers_[d];
        if (n >= 999) return QStringLiteral(" ");
        ++n;
        return d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    }

    // The key is the patient number with 8 characters, the admission with 4, the stamp with 18 and
    // the user with 2, together 32, filled up to 60 with 28 random digits. Readings of one
    // determination by the same user agree in the first 32, so the random digits alone tell their
    // keys apart.
    void reading(const Person& p, const QString& auf, const QString& at, int u, const QString& bereich,
                 const QString& bestimmung, const QString& gruppe, const QString& art, const QString& ergebnis,
                 const QString& jjmm)
    {
        QString key = p.pnr + auf + at + QStringLiteral("%1").arg(u, 2, 10, QLatin1Char('0'));
        key += digits(int(60 - key.size()));
        rohdata.add({key, p.pnr, auf, bereich, bestimmung, gruppe, art, ergebnis, jjmm, -1});
    }

    // Writes one stay and what hangs on it; pnr, auf and at together form the key of its current
    // row, and several tables use the same one. An admission in the open window has its
    // determination unsigned, gets no antibody screening and leaves its red cells to stock().
    void admission(const Person& p, const QString& group, int number, const QDate& day, bool first)
    {
        const QString auf = QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
        const int t = uniform(6 * 3600, 22 * 3600);
        const QString at = ymd(day) + hms(t);
        const Ward& ward = pick(kWards);
        const int u = user();
        const bool open = day >= last_.addDays(-2);  // recent admissions still have open requests
        const QString kisnr = QString::number(uniform(10000000, 99999999));
        const QString tagesnr = dayNumber(day);
        const QString jjmm = day.toString(QStringLiteral("yyMM"));
        if (chance(0.1)) {
            // An admission changed later keeps its first row inactive.
            patdat.add({p.pnr + auf + ymd(day) + hms(t - 120), p.pnr, auf, QStringLiteral(" "), tagesnr, ymd(day), dmy(day),
                        QStringLiteral("A"), QString(), kisnr, 0, 0, 0, u, ymd(day) + hms(t - 120), 0, QString::fromLatin1(ward.konto),
                        dmy(day), hms(t - 120).left(5)});
        }
        // The sample's collection, as the admission records it: the crossmatch names its tube by it.
        patdat.add({p.pnr + auf + at, p.pnr, auf, QStringLiteral(" "), tagesnr, ymd(day), dmy(day), QStringLiteral("A"),
                    QString(), kisnr, 0, 0, 0, u, at, -1, QString::fromLatin1(ward.konto), dmy(day), at.mid(10, 5)});
        patStat.add({p.pnr + auf + at, p.pnr, auf, QString::fromLatin1(ward.stat), u, at, -1});
        service(p, auf, QString(), 1, "3970", day, ward, kisnr, at);
        service(p, auf, QString(), 1, "3985", day, ward, kisnr, at);

        // Blood-group determination: always at the first admission, at half of the later ones.
        if (first || chance(0.5)) {
            // The second reading is another person's (no further draw, the rest of the site stays as it was).
            const int drawn = user();
            // Steps on to the next number when both draws agree: 5 becomes 6 and 12 becomes 1. The
            // result never equals u and stays within 1 to 12.
            const int u2 = drawn == u ? drawn % 12 + 1 : drawn;
            const bool done = !open;
            // Its row of the request list, printed with the day's work-list series; the admission
            // screen keeps the list to its last 30 days.
            if (day >= last_.addDays(-30)) {
                const int series = uniform(1, 999);
                bgrAz.add({p.pnr + auf + QString::number(series) + at, p.pnr, auf, p.name, p.vorname, p.gebdat, p.gdat, ymd(day), -1,
                           u, QString::fromLatin1(ward.stat), QString::fromLatin1(ward.konto), series, tagesnr, -1});
            }
            // An open determination already has its row, with 0 for the users, a single space for
            // the times and no group. A finished one names both users, the second half an hour
            // after the first.
            patbgr.add({p.pnr + auf + at, p.pnr, auf, done ? u : 0, done ? u2 : 0, 0, done ? at : QStringLiteral(" "),
                        done ? ymd(day) + hms(t + 1800) : QStringLiteral(" "), QStringLiteral(" "), QString(""), QString(""),
                        done ? -1 : 0, -1, done ? aboAndD(group) : QString(), done ? group.mid(2, 1) : QString(),
                        done ? group.right(1) : QString(), done ? 1 : QVariant()});
            if (done) {
                const QString g = abo(group);
                for (const char* r : kBgrReadings)
                    reading(p, auf, at, u, QStringLiteral("BGR"), QString::fromLatin1(r), g, QStringLiteral("id"),
                            positive(g, QString::fromLatin1(r), group) ? QStringLiteral("++++") : QStringLiteral("-"), jjmm);
                reading(p, auf, at, u2, QStringLiteral("BGR"), QStringLiteral("CTL"), g, QStringLiteral("id"),
                        QStringLiteral("-"), jjmm);
                // The Rh formula from its five antigens.
                const QString formula = formulaOf(group);
                // The comparison is case-sensitive, which tells C from c: CcD.ee gives C, c, D and
                // e positive and E negative, while the small d in ccddee leaves D negative.
                for (const char* antigen : {"C", "c", "D", "E", "e"})
                    reading(p, auf, at, u2, QStringLiteral("RH"), QStringLiteral("ANTI-") + QLatin1String(antigen), formula,
                            QStringLiteral("id"), formula.contains(QLatin1String(antigen)) ? QStringLiteral("+") : QStringLiteral("-"),
                            jjmm);
                service(p, auf, QString(), 1, "3980", day, ward, kisnr, at);
                service(p, auf, QString(), 1, "3981", day, ward, kisnr, at);
            }
        }
        // Antibody screening with every admission.
        if (!open) {
            akScree.add({p.pnr + auf + at, p.pnr, auf, QStringLiteral("negativ"), u, at, -1});
            reading(p, auf, at, u, QStringLiteral("AK"), QStringLiteral("AKS I"), QString(), QStringLiteral("id"), QStringLiteral("-"), jjmm);
            reading(p, auf, at, u, QStringLiteral("AK"), QStringLiteral("AKS II"), QString(), QStringLiteral("id"), QStringLiteral("-"), jjmm);
        }
        // Red cells ordered for about a third of the admissions.
        const double historyShare = double(Volume::historyUnits) / double(Volume::admissions);
        // An order brings 1 or 2 units, 1.5 on average, so the wanted units per admission are
        // divided by about that to get the chance of an order: a share of 0.5 gives 0.34, and 0.34
        // times 1.5 is 0.52. The small surplus offsets part of what is lost to open admissions,
        // which add no history.
        if (!p.bgr.isEmpty() && chance(historyShare / 1.45)) {
            const short kanz = short(uniform(1, 2));
            // K_rest starts at the full count for an open order and at 0 for a finished one. intPD
            // repeats the key of the admission's current Patdat row, so both must be built from
            // the same parts.
            patkr.add({p.pnr, auf, kanz, QString(), QStringLiteral("EK"), aboAndD(group), 0, open ? kanz : 0,
                       p.pnr + auf + at, -1});
            for (short k = 0; k < kanz; ++k) {
                // stock() reserves one unit for each entry, so an open order of 2 is put in twice.
                // A finished order gets the whole history of its unit at once.
                if (open) reservedForOpen_.push_back({p, auf, aboAndD(group)});
                else transfusedUnit(p, auf, group, day, t, ward, kisnr);
            }
        }
    }

    // Serum holds antibodies against what the cells lack, so the two cell reagents answer the
    // opposite way to ANTI-A and ANTI-B. Group B makes ANTI-B, ANTI-AB and A1-ZELLEN positive;
    // group 0 has neither letter, so both cell reagents react and the three ABO antisera do not. D
    // is read from the sign at index 2 of the stored group.
    static bool positive(const QString& abo, const QString& reagent, const QString& group)
    {
        const bool a = abo.contains(QLatin1Char('A')), b = abo.contains(QLatin1Char('B'));
        if (reagent == QLatin1String("ANTI-A")) return a;
        if (reagent == QLatin1String("ANTI-B")) return b;
        if (reagent == QLatin1String("ANTI-AB")) return a || b;
        if (reagent == QLatin1String("ANTI-D")) return group.mid(2, 1) == QLatin1String("+");
        if (reagent == QLatin1String("A1-ZELLEN")) return !a;
        return !b;  // B-ZELLEN
    }

    // Transfused and shelved units draw from the same counter, so no number comes twice in a run.
    QString unitNumber() { return QStringLiteral("DE%1").arg(++units_, 11, 10, QLatin1Char('0')); }

    // `day` and `at` must name the same day, as the key takes its date from one and its time from
    // the other. Services of one admission are booked with the same stamp, so the user and the six
    // random digits at the end have to tell their keys apart. The service number goes into the
    // column indikation and the count into akut; `knr` is empty where no unit is concerned.
    void service(const Person& p, const QString& auf, const QString& knr, int count, const char* refNr, const QDate& day,
                 const Ward& ward, const QString& kisnr, const QString& at)
    {
        const QString key = p.pnr + auf.right(2) + day.toString(QStringLiteral("yyMMdd")) + at.mid(10) + QString::number(user()) + digits(6);
        patend.add({key, p.pnr, auf, knr, QString::fromLatin1(refNr), count, at.left(15), dmy(day), p.name, p.vorname, p.bgr,
                    QString::fromLatin1(ward.stat), QString::fromLatin1(ward.konto), kisnr, -1});
    }

    // Runs for admissions at least three days before the last day, so an issue up to two days
    // later still falls inside the period. The expiry comes 10 to 35 days after the admission and
    // therefore after the issue.
    void transfusedUnit(const Person& p, const QString& auf, const QString& group, const QDate& day, int t, const Ward& ward,
                        const QString& kisnr)
    {
        const QString knr = unitNumber();
        const QString bgr = aboAndD(group);
        const QDate expiry = day.addDays(uniform(10, 35));
        const QDate issued = day.addDays(uniform(0, 2));
        const bool given = chance(0.93);  // the rest is destroyed after the issue
        const QString at = ymd(day) + hms(t + 3600);
        const QString out = ymd(issued) + hms(uniform(6 * 3600, 23 * 3600));
        const int u = user();
        ban1old.add({knr + QStringLiteral("EK") + out + QLatin1Char(' ') + QString::number(uniform(0, 999)), knr, p.pnr, auf, bgr,
                     dmy(expiry), ymd(expiry), QString::fromLatin1(ward.stat), given ? QStringLiteral("VER") : QStringLiteral("VRN"),
                     -1, out, u, -1, QStringLiteral("EK"), QStringLiteral("LS%1").arg(day.toString(QStringLiteral("yyyyMMdd"))),
                     QStringLiteral("1")});
        // No assignment row stays: the issue removes the unit's assignment as it books the unit out.
        krAnal.add({p.pnr + auf + knr + QStringLiteral("EK") + at, p.pnr, auf, knr, QStringLiteral("EK"), QStringLiteral("JA"),
                    ymd(day), dmy(day), u, at, -1});
        // The last two columns carry the day of issue; stock() leaves them empty for units that
        // are still reserved.
        konsbew.add({p.pnr + auf + knr + QStringLiteral("EK") + at + QLatin1Char(' ') + QString::number(uniform(0, 9999)), p.pnr, auf,
                     knr, QStringLiteral("EK"), QString(""), QString(""), QStringLiteral("MANUKONS"), u, at, -1, QString(""),
                     dmy(issued), ymd(issued)});
        for (const char* r : {"KT ID", "KT RT"})
            reading(p, auf, at, u, QStringLiteral("KT"), QString::fromLatin1(r), bgr, QStringLiteral("id"), QStringLiteral("-"),
                    day.toString(QStringLiteral("yyMM")));
        service(p, auf, knr, 1, "3990", day, ward, kisnr, at);
        // A destroyed unit keeps its crossmatch and its issue but gets no transfusion row and no
        // service 3995.
        if (given) {
            verabr.add({p.pnr + auf + knr + QStringLiteral("EK") + out, knr, QStringLiteral("EK"), auf, p.pnr, ymd(issued), dmy(issued),
                        out.mid(10, 5), QTime(0, 0).addSecs(uniform(6 * 3600, 23 * 3600)).toString(QStringLiteral("HH:mm")),
                        QStringLiteral("Anämie"), QStringLiteral("Dr. ") + QString::fromUtf8(pick(kSurnames)), 0, 0,
                        ymd(expiry), dmy(expiry), u, -1, out});
            service(p, auf, knr, 1, "3995", issued, ward, kisnr, out);
        }
    }

    void stock()
    {
        // Units on the shelf: reserved ones for the open red-cell orders, the rest free, of every group.
        const qint64 total = std::max<qint64>(scaled(Volume::stockUnits), qint64(reservedForOpen_.size()) + 24);
        // All stock rows share this stamp, so it is the unit number that keeps their keys apart.
        const QString at = ymd(last_) + QStringLiteral("07:30:00");
        QDate expiry;  // of the unit shelved last
        // Queues one unit and returns its number. It also sets `expiry`, which the konszu row
        // below reads, so it must have run for a unit before that row is built. `days` must be at
        // least 2, the lower bound of the draw; each unit thus outlasts the last day by two days
        // or more.
        auto shelf = [&](const QString& bart, const QString& bgr, int days, const QString& stat, const QString& pnr,
                         const QString& auf) {
            const QString knr = unitNumber();
            expiry = last_.addDays(uniform(2, days));
            blutban1.add({bart + knr + at + QLatin1Char(' ') + QString::number(uniform(0, 999)), knr, pnr, auf, bgr, dmy(expiry),
                          ymd(expiry), QStringLiteral("DEPOT"), stat, -1, at, user(), 0, bart,
                          QStringLiteral("LS%1").arg(last_.toString(QStringLiteral("yyyyMMdd"))), QStringLiteral("1")});
            return knr;
        };
        // A completed assignment: its movement stands and its row no longer waits for a completion
        // ("new" 0), or the first completion on the site would take up every one of them.
        for (const Open& o : reservedForOpen_) {
            const QString knr = shelf(QStringLiteral("EK"), o.bgr, 35, QStringLiteral("RES"), o.p.pnr, o.auf);
            konszu.add({o.p.pnr + o.auf + QStringLiteral("EK") + knr + at + QStringLiteral(" 0"), o.p.pnr, o.auf, QStringLiteral("EK"),
                        o.bgr, o.bgr, knr, QStringLiteral("RES"), o.p.name, o.p.vorname, ymd(expiry), o.p.sex, o.p.gebdat, 0, -1});
            konsbew.add({o.p.pnr + o.auf + knr + QStringLiteral("EK") + at + QStringLiteral(" 0"), o.p.pnr, o.auf, knr,
                         QStringLiteral("EK"), QString(""), QString(""), QStringLiteral("MANUKONS"), user(), at, -1, QString(""),
                         QString(""), QString("")});
        }
        // Red cells of every group (a few each, so a small site can assign), then by frequency.
        qint64 n = qint64(reservedForOpen_.size());
        // Eight groups with three units each make the 24 that `total` allows for on top of the
        // reserved units, so this loop never runs past the total.
        for (const Group& g : kGroups) {
            const QString bgr = groupText(g);
            for (int k = 0; k < 3; ++k, ++n) shelf(QStringLiteral("EK"), bgr, 42, QString(""), QString(""), QString(""));
        }
        for (; n < total; ++n) {
            // Red cells make up 70 percent, platelets 0.3 * 0.4 = 12 percent and plasma the
            // remaining 18. The indexes follow the order of kProducts.
            const Product& prod = kProducts[size_t(chance(0.7) ? 0 : (chance(0.4) ? 1 : 2))];
            shelf(QString::fromLatin1(prod.bart), aboAndD(bloodGroup()), prod.shelfDays, QString(""), QString(""), QString(""));
        }
    }

    void reagents()
    {
        static const std::array<const char*, 6> makers{"Serolab", "Bioreag", "Medigel", "Immucor Süd", "Gelcard", "Testa"};
        static const std::array<const char*, 6> names{"Anti-A", "Anti-B", "Anti-D", "Testzellen A1/B", "Screeningzellen",
                                                      "Gelkarte ABO/D"};
        const qint64 lots = scaled(Volume::reagentLots);
        for (qint64 i = 1; i <= lots; ++i) {
            // Spreads the lots evenly and in ascending order: of 4 lots the first is made after a
            // quarter of the period and the last on the last day itself.
            const QDate made = first_.addDays(qint64(double(span_ - 1) * double(i) / double(lots)));
            const QDate expires = made.addDays(uniform(90, 540));
            const QString at = ymd(made) + hms(uniform(8 * 3600, 16 * 3600));
            // One index serves both lists, so a maker goes with the same product each time; the
            // lists must stay equally long.
            const int idx = uniform(0, int(names.size()) - 1);
            // A lot that expired before the last day is flagged in both abgel and Verbraucht; one
            // that expires on that day is not.
            produkt.add({QString::number(i) + at, QString::fromUtf8(makers[size_t(idx)]), QString::fromUtf8(names[size_t(idx)]),
                         QStringLiteral("CH%1").arg(uniform(100000, 999999)), ymd(made), ymd(expires), QString::number(uniform(1, 20)),
                         QStringLiteral("BGR"), at, user(), int(i), expires < last_ ? -1 : 0, expires < last_ ? -1 : 0, -1});
        }
    }

    void counters()
    {
        // The counters stand at the last numbers handed out, so the program's next draw follows them.
        for (const auto& [bucket, n] : buckets_) patnr.add({bucket, n});
        // The map is sorted by day, so its last entry is the latest day with an admission, and
        // that day alone gets a row. With 42 admissions on it, the number ends in 042.
        if (!dayNumbers_.empty()) {
            const auto& [day, n] = *dayNumbers_.rbegin();
            const QString drawn = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
            lfdnr.add({drawn + ymd(day) + QStringLiteral("23:59:59"), day.toString(QStringLiteral("yyyyMMdd")), drawn, -1});
        }
    }

    struct Open {
        // Held by value, because the Person it is taken from ends with the call of patient().
        Person p;
        QString auf, bgr;
    };

    // Members are initialised in the order of declaration, so db_ has to stand before the Bulks,
    // whose initialisers use it.
    db::Database& db_;
    Options o_;
    std::function<void(const QString&)> progress_;
    std::mt19937_64 rng_;
    QDate first_, last_;
    int span_ = 1;
    std::geometric_distribution<int> extraAdmission_;
    std::map<QString, int> buckets_;
    std::map<QDate, int> dayNumbers_;
    std::vector<Open> reservedForOpen_;
    qint64 units_ = 0;
    qint64 patientsDone_ = 0;

    // Each column list here fixes the order of the values in the add() calls for its table. Bulk
    // matches them by position, so a change on one side alone can put values into the wrong
    // columns without an error. The Bulks are built together with the Generator, so a name the
    // catalogue lacks throws before run() begins.
    Bulk konten{db_, QStringLiteral("konten"), {"stat", "konto", "AbtName", "extern", "aktiv"}};
    Bulk blutart{db_, QStringLiteral("blutart"), {"blutart", "BEZEICHNUN", "KR_TEST", "EIGENBLUT", "aktiv", "pos", "HALTBAR", "KONSBEN", "slen"}};
    Bulk refLeistung{db_, QStringLiteral("ref_leistung"), {"kurzbez", "ref_nr", "bezeichnung", "aktiv"}};
    Bulk patstamm{db_, QStringLiteral("patstamm"),
                  {"intPST", "pnr", "Name", "Vorname", "Gdat", "Gebdat", "Bgr", "Geschlecht", "Werein", "Wannein", "aktiv"}};
    Bulk patdat{db_, QStringLiteral("Patdat"),
                {"intPd", "pnr", "Aufnahme", "INTNUMMER", "TAGESNUMM", "Eindat", "Eindatum", "Klasse", "opdatum", "kisnr", "akut",
                 "bestrahlt", "eigenblut", "Werein", "Wannein", "aktiv", "STAND_KST", "ABDATUM", "ABZEIT"}};
    Bulk patStat{db_, QStringLiteral("Pat_stat"), {"Intpstat", "pnr", "Aufnahme", "stat", "Werein", "Wannein", "aktiv"}};
    Bulk patbgr{db_, QStringLiteral("Patbgr_a"),
                {"Intpatbgr", "pnr", "Aufnahme", "code1", "code2", "code3", "Wanncode1", "Wanncode2", "Wanncode3", "AB0D2", "AB0D3",
                 "Druck", "aktiv", "BGR", "rh", "kell", "intdruck"}};
    Bulk patkr{db_, QStringLiteral("Patkr_a"),
               {"pnr", "Aufnahme", "Kanz", "Kellog", "BART", "bgrMuster", "autosearch", "K_rest", "intPD", "aktiv"}};
    Bulk bgrAz{db_, QStringLiteral("bgr_az"),
               {"INTBGR_AZ", "pnr", "aufnahme", "name", "vorname", "gdat", "gebdat", "ANFDAT", "druck", "werein", "station", "konto",
                "lfdnr", "tagesnumme", "aktiv"}};
    Bulk akScree{db_, QStringLiteral("AK_SCREE"), {"INTAks", "pnr", "Aufnahme", "erg", "Werein", "Wannein", "aktiv"}};
    Bulk rohdata{db_, QStringLiteral("rohdata"),
                 {"introhdata", "pnr", "aufnahme", "bereich", "bestimmung", "Gruppe", "Art", "Ergebnis", "JJMM", "aktiv"}};
    Bulk blutban1{db_, QStringLiteral("blutban1"),
                  {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "ABLDATUM", "abldat", "STANDORT", "stat", "AKTIV", "WANNEIN",
                   "WEREIN", "druck", "bart", "LIEFERSCHEIN_NR", "instnr"}};
    Bulk ban1old{db_, QStringLiteral("ban1old"),
                 {"INTB1OLD", "KNR", "Pnr", "AUFNAHME", "BGR", "ABLDATUM", "abldat", "STANDORT", "stat", "AKTIV", "WANNEIN",
                  "WEREIN", "druck", "bart", "LIEFERSCHEIN_NR", "instnr"}};
    Bulk konszu{db_, QStringLiteral("konszu"),
                {"INTKZU", "pnr", "Aufnahme", "bart", "bgr", "konsbgr", "knr", "stat", "name", "vorname", "abldat", "geschlecht",
                 "gebdat", "new", "aktiv"}};
    Bulk krAnal{db_, QStringLiteral("kr_anal"),
                {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "KR_OK", "Anadatum", "Anadat", "Werein", "Wannein", "aktiv"}};
    Bulk konsbew{db_, QStringLiteral("konsbew"),
                 {"INTKRANAL", "pnr", "Aufnahme", "knr", "bart", "aladatum", "aladat", "was", "Werein", "Wannein", "aktiv", "Status",
                  "ausdatum", "ausdat"}};
    Bulk verabr{db_, QStringLiteral("verabr_k"),
                {"intkranal", "knr", "bart", "aufnahme", "pnr", "veraDatum", "veraDat", "veratime", "veraend", "indikation", "arzt",
                 "komplika", "st_verni", "abldatum", "abldat", "werein", "aktiv", "wannein"}};
    Bulk patend{db_, QStringLiteral("patend"),
                {"INTPAEND", "pnr", "aufnahme", "knr", "indikation", "akut", "wannein", "eindatum", "name", "vorname", "Patbgr",
                 "station", "konto", "kisnr", "aktiv"}};
    Bulk produkt{db_, QStringLiteral("produkt"),
                 {"INTprod", "Hersteller", "produkt", "chb", "hdatum", "adatum", "menge", "pgruppe", "WANNEIN", "WEREIN", "LFDNR",
                  "abgel", "Verbraucht", "aktiv"}};
    Bulk patnr{db_, QStringLiteral("patnr"), {"BJJMM", "LFDNR"}};
    Bulk lfdnr{db_, QStringLiteral("lfdnr"), {"INTLFDNR", "DATUM", "LFDNR", "Aktiv"}};
};

}  // namespace

// Returns the rows written per table; a lookup table that was already filled appears with 0.
// `progress` may be empty, as commit() tests it before the call.
Counts generate(db::Database& db, const Options& options, const std::function<void(const QString&)>& progress)
{
    // The sample is the site's starting stock and history, written as set-up, not by the gates.
    const guard::SetUp setUp(db);
    // The guard is declared before the generator and so ends after it, covering all batches.
    Generator g(db, options, progress);
    return g.run();
}

namespace {

// Cuts the script at semicolons outside quotes and drops -- comments and empty statements. Block
// comments are not recognised, so a script must keep semicolons and single quote marks out of
// them. A quote left open takes the rest of the script into one statement.
QStringList statementsOf(const QString& script)
{
    QStringList out;
    QString current;
    // Null outside quotes, otherwise the character that will close the quote. A doubled quote
    // closes and opens again at once, so the semicolon in 'a'';b' stays inside the literal.
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        if (!quote.isNull()) {
            current += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < script.size() && script[i + 1] == QLatin1Char('-')) {
            while (i < script.size() && script[i] != QLatin1Char('\n')) ++i;
            // The newline takes the comment's place, so the words before and after it do not run
            // together.
            current += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
        if (c == QLatin1Char(';')) {
            if (!current.trimmed().isEmpty()) out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement needs no semicolon, and blanks after a final one add nothing.
    if (!current.trimmed().isEmpty()) out << current.trimmed();
    return out;
}

}  // namespace

// Splits the script before the transaction starts, so a repeated transaction begins again with the
// first statement of the same list. Returns the number of statements, not of rows; a script
// without any gives 0.
int runSampleScript(db::Database& db, const QString& script)
{
    const QStringList statements = statementsOf(script);
    const guard::SetUp setUp(db);
    db.transaction([&] {
        for (const QString& s : statements) db.executePassThrough(s);
    });
    return static_cast<int>(statements.size());
}

}  // namespace hemora::sitegen
