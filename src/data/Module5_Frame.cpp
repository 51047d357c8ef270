#include "data/Module5_Frame.h"

#include "platform/Platform.h"

#include <QFile>
#include <cmath>
#include <QRandomGenerator>
#include <QTextCodec>

namespace Module5 {

using hemora::HemoraError;
namespace err = hemora::err;

namespace {
std::function<QDateTime()> testClock;
std::function<double()> testRandom;

// Small versions of the neighbours' lookups, as their services describe them.
Services defaultServices()
{
    Services s;
    s.get_patstamm_info = [](const QString& Pnr, PatstammInfo& info, Database& db1, short& erfolglos) {
        erfolglos = 0;
        info = PatstammInfo{};
        info.vorname = QStringLiteral("UBK");
        auto rs = db1.query(QStringLiteral("SELECT intpst, svnr, dvnr1, name, vorname, bgr, gebdat, geschlecht, gdat "
                                           "FROM patstamm WHERE pnr = ? AND aktiv = -1"),
                            {Pnr});
        if (rs.isEOF()) {
            erfolglos = 1;
            return;
        }
        auto take = [&](const char* col, QString& out) {
            if (!rs.isNull(QString::fromLatin1(col))) out = rs.text(QString::fromLatin1(col));
        };
        take("intpst", info.intpst);
        take("svnr", info.SVNR);
        take("dvnr1", info.dvnr1);
        take("name", info.Name);
        take("vorname", info.vorname);
        take("bgr", info.patbgr);
        take("gebdat", info.gebdat_gebdat);
        take("geschlecht", info.GESCHLECHT);
        take("gdat", info.gebdat_gdat);
    };
    s.get_station = [](const QString& Pnr, const QString&, Database& db1) {
        auto rs = db1.query(QStringLiteral("SELECT aufnahme, stat FROM pat_stat WHERE pnr = ? AND aktiv = -1"), {Pnr});
        QString station;
        long best = 0;
        for (; !rs.isEOF(); rs.MoveNext()) {
            const long n = rs.text(QStringLiteral("aufnahme")).trimmed().toLong();
            if (n >= 1 && n >= best) {
                best = n;
                station = rs.text(QStringLiteral("stat"));
            }
        }
        return station;
    };
    s.get_station_extern = [](const QString& station, Database& db1) {
        if (settings().EXTERNES_HAUS != 1 || settings().EXTERNES_HAUS_NAME_TABELLE != 1) return QString();
        auto rs = db1.query(QStringLiteral("SELECT ext_kurz FROM konten WHERE stat = ? AND aktiv = -1"), {station});
        if (rs.isEOF() || rs.isNull(QStringLiteral("ext_kurz"))) return QString();
        return rs.text(QStringLiteral("ext_kurz")).trimmed();
    };
    s.get_patdat_tagesnummer = [](const QString& Pnr, const QString& AUFNAHME, Database& db1) {
        auto rs = db1.query(QStringLiteral("SELECT tagesnumm, kisnr FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            {Pnr, AUFNAHME});
        if (rs.isEOF()) return QString();
        const QString kind = settings().KONSBEGLEITSCHEIN_AZ_TAGESNUMMER;
        if (kind == QLatin1String("TAGESNUMMER")) return rs.text(QStringLiteral("tagesnumm"));
        if (kind == QLatin1String("AZ")) return rs.text(QStringLiteral("kisnr"));
        return QString();
    };
    s.GET_TITEL = [](const QString& intpst, Database& db1) {
        auto rs = db1.query(QStringLiteral("SELECT titel FROM titel WHERE intpst = ?"), {intpst});
        if (rs.isEOF() || rs.text(QStringLiteral("titel")).trimmed().isEmpty()) return QString();
        return rs.text(QStringLiteral("titel")).trimmed();
    };
    s.get_intpd = [](const QString& Pnr, const QString& AUFNAHME, Database& db1) {
        auto rs = db1.query(QStringLiteral("SELECT intpd FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                            {Pnr, AUFNAHME});
        QString key = rs.isEOF() ? QString() : rs.text(QStringLiteral("intpd"));
        if (key.trimmed().isEmpty())
            key = Pnr.trimmed() + AUFNAHME.trimmed() + frame::today() + frame::timeOfDay();
        return key;
    };
    s.get_ak_befund = [](QString& summary, short& ak_gefunden, const QString& Pnr, short, Database& db1) {
        ak_gefunden = 0;
        auto rs = db1.query(QStringLiteral("SELECT gefunden, verdacht, befund FROM ak_befun WHERE pnr = ? AND aktiv = -1 "
                                           "ORDER BY aufnahme"),
                            {Pnr});
        if (rs.isEOF()) return;
        QStringList parts;
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.field(QStringLiteral("gefunden")).toInt() == -1 || rs.field(QStringLiteral("verdacht")).toInt() == -1)
                ak_gefunden = -1;
            const QString befund = rs.text(QStringLiteral("befund")).trimmed();
            const QString upper = befund.toUpper();
            if (!upper.contains(QLatin1String("ANTI ")) && !upper.contains(QLatin1String("AUTO"))) continue;
            for (const QString& part : befund.split(QLatin1Char(';'))) {
                const QString p = part.trimmed();
                if (!p.isEmpty() && !parts.contains(p)) parts << p;
            }
        }
        summary = parts.join(QLatin1Char(';'));
        if (summary.isEmpty() && ak_gefunden == -1) summary = QStringLiteral("Verdacht auf irreguläre Antikörper!");
    };
    return s;
}
}  // namespace

Settings& settings()
{
    static Settings s;
    return s;
}

Services& services()
{
    static Services s = defaultServices();
    return s;
}

void setClockForTest(std::function<QDateTime()> clock) { testClock = std::move(clock); }
void setRandomForTest(std::function<double()> random) { testRandom = std::move(random); }

namespace frame {

QDateTime now() { return testClock ? testClock() : QDateTime::currentDateTime(); }
QString today() { return now().date().toString(QStringLiteral("yyyy.MM.dd")); }
QString todayDisplay() { return now().date().toString(QStringLiteral("dd.MM.yyyy")); }
QString timeOfDay() { return now().time().toString(QStringLiteral("HH:mm:ss")); }
QString stamp()
{
    const QDateTime t = now();
    return t.date().toString(QStringLiteral("yyyy.MM.dd")) + t.time().toString(QStringLiteral("HH:mm:ss"));
}

double rnd()
{
    if (testRandom) return testRandom();
    return QRandomGenerator::global()->generateDouble();
}

int rndInt(int n) { return static_cast<int>(rnd() * n); }

QString signedText(long v) { return (v < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(v < 0 ? -v : v); }
QString userCodeText() { return signedText(userCode()); }
QString userCodeDigits() { return QString::number(userCode()); }

QString ymdToDmy(const QString& s) { return s.right(2) + QLatin1Char('.') + s.mid(5, 2) + QLatin1Char('.') + s.left(4); }
QString dmyToYmd(const QString& s) { return s.right(4) + QLatin1Char('.') + s.mid(3, 2) + QLatin1Char('.') + s.left(2); }

QString ident(const Database& db, const QString& name) { return hemora::schema::Catalog::ident(name, db.engine()); }

const hemora::schema::Table* tableDef(const QString& name)
{
    static const hemora::schema::Catalog writers = [] {
        hemora::schema::Catalog c;
        hemora::schema::addWriterTables(c);
        return c;
    }();
    if (const auto* t = writers.table(name)) return t;
    return hemora::schema::site().table(name);
}

QVariant cut(const QString& table, const QString& column, const QVariant& v)
{
    if (v.typeId() != QMetaType::QString) return v;
    const auto* t = tableDef(table);
    const auto* c = t ? t->column(column) : nullptr;
    if (!c || c->type != hemora::schema::Type::Text || c->width <= 0) return v;
    const QString s = v.toString();
    return s.size() > c->width ? QVariant(s.left(c->width)) : v;
}

QString Row::sqlText(const Database& db) const
{
    QStringList names;
    QStringList marks;
    for (const auto& [name, value] : cols_) {
        names << ident(db, name);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + ident(db, table_) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

Params Row::values() const
{
    Params out;
    for (const auto& [name, value] : cols_) {
        // An empty text is stored as an empty text, never as a missing value.
        if (value.typeId() == QMetaType::QString && value.toString().isNull()) out << QVariant(QStringLiteral(""));
        else out << cut(table_, name, value);
    }
    return out;
}

void Row::insert(Database& db) const { exec(db, sqlText(db), values()); }

void exec(Database& db, const QString& sql, const Params& params) { Module2::DBExecute(sql, db, params); }

bool exists(Database& db, const QString& sql, const Params& params) { return !db.query(sql, params).isEOF(); }

void appendLog(const QString& name, const QString& line)
{
    QString file = name;
    while (file.startsWith(QLatin1Char('\\')) || file.startsWith(QLatin1Char('/'))) file.remove(0, 1);
    if (file.isEmpty() || file.contains(QLatin1String("..")) || file.contains(QLatin1Char('/')) ||
        file.contains(QLatin1Char('\\')))
        throw HemoraError(err::PathFileAccess);
    QFile f(platform::ProgramFile(file));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) throw HemoraError(err::PathFileAccess, f.errorString());
    static QTextCodec* codec = QTextCodec::codecForName("Windows-1252");
    const QByteArray bytes = codec->fromUnicode(line + QStringLiteral("\r\n"));
    if (f.write(bytes) != bytes.size()) throw HemoraError(err::DiskFull, f.errorString());
}

}  // namespace frame
}  // namespace Module5

namespace Module5::frame {

double number(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw hemora::HemoraError(hemora::err::TypeMismatch);
    return v;
}

short shortNumber(const QString& text)
{
    const double v = std::nearbyint(number(text));
    if (v < -32768 || v > 32767) throw hemora::HemoraError(hemora::err::Overflow);
    return static_cast<short>(v);
}

}  // namespace Module5::frame
