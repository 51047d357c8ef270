#include "instruments/astm/CASTMResultIntake.h"

#include "core/AnsiFile.h"
#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMCut.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CDBHemoraASTMTest.h"
#include "instruments/astm/COrtho.h"
#include "instruments/astm/mod_ASTMGlob.h"
#include "instruments/ortho/Schnittstelle.h"
#include "data/PersonMatch.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"
#include "core/TableLock.h"
#include "core/Guard.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>

using hemora::vb::rtrim;

namespace CASTMWork {

namespace {

const QString kServer = QStringLiteral("-9999");
const QString kCaption = QStringLiteral("Write Final Result");
const QString kCrLf = QStringLiteral("\r\n");

bool blank(const QString& s) { return rtrim(s).isEmpty(); }
// An empty text as a value, never NULL: a missing second code still asks for the empty one.
QString value(const QString& s) { return s.isNull() ? QString(QLatin1String("")) : s; }

// Both rows in one unit of work; which insert failed when it raises.
enum class Failed { None, Sample, Detail };
struct Outcome {
    Failed failed = Failed::None;
    QString text;
};

template <class SampleInsert, class DetailInsert>
Outcome storeBoth(hemora::db::Database& db, SampleInsert sample, DetailInsert detail)
{
    Outcome out;
    try {
        db.transaction([&] {
            out.failed = Failed::Sample;
            sample();
            out.failed = Failed::Detail;
            detail();
            out.failed = Failed::None;
        });
    } catch (const hemora::HemoraError& e) {
        out.text = e.description();
        if (out.failed == Failed::None) out.failed = Failed::Sample;  // the commit itself
    }
    return out;
}

// The result's sample row and its detail row, as both intakes write them.
struct ResultRows {
    cASTMSamples sample;
    cASTMSampleDetail detail;
};
ResultRows resultRows(const QString& pnr, const QString& aufnahme, const QString& hemoraTest, const QString& senderId,
                      const QString& kisnr, const QString& knr, const QString& bart, const QString& astmO,
                      const QString& astmP, const QString& astmR, const QString& astmT)
{
    ResultRows r;
    cASTMSamples& s = r.sample;
    s.Pnr = pnr;
    s.AUFNAHME = aufnahme;
    s.HemoraTest = hemoraTest;
    s.ASTMStatus = QStringLiteral("RESULT");
    s.SenderID = senderId;
    s.kisnr = kisnr;
    s.WEREIN = kServer;
    s.KNR = knr;
    s.bart = bart;

    cASTMSampleDetail& d = r.detail;
    d.Pnr = pnr;
    d.AUFNAHME = aufnahme;
    d.HemoraTest = hemoraTest;
    d.DetailStatus = QStringLiteral("RESULT");
    d.WEREIN = kServer;
    d.ASTMO = astmO;
    d.ASTMP = astmP;
    d.ASTMR = astmR;
    d.ASTMT = astmT;
    d.SendeTyp = QStringLiteral("A_B");
    d.KNR = knr;
    d.bart = bart;
    d.AKTIV = QStringLiteral("-1");
    return r;
}

}  // namespace

QString HemoraTestFor(const QString& sTestID, hemora::db::Database& db)
{
    QString test1, test2;
    AnalyseTestID(sTestID, test1, test2);
    // Without its own code a result names no test: the second code alone may be any test's.
    if (blank(test1)) return QString();
    CSQLWheres tw;
    tw.Add(QStringLiteral("ASTMTEST1 = ?"), QString(), {test1});
    tw.Add(QStringLiteral("ASTMTEST2 = ?"), QString(), {value(test2)});
    tw.Add(QStringLiteral("aktiv = -1"));
    CDBHemoraASTMTest tests;
    const CHemoraASTMTests codes = tests.Query(tw, CSQLOrderBys(), db);
    tests.RaiseError();  // a failed read is no missing mapping
    return codes.Count() == 1 ? codes.Item(1)->HemoraTest : QString();
}

ResultReading ResultReading::current()
{
    ResultReading r;
    r.ortho = hemora::settings::integer(QStringLiteral("ASTM")) == 3;
    r.orthoR = r.ortho &&
               hemora::settings::text(QStringLiteral("ASTMORTHORESULTTYP")) == QLatin1String("R");
    r.diamed1 = hemora::settings::text(QStringLiteral("ASTMGERAET")) == QLatin1String("DIAMED1");
    r.startChar = rtrim(hemora::settings::text(QStringLiteral("ASTM_STARTCHAR4KONS")));
    r.pilotChar = rtrim(hemora::settings::text(QStringLiteral("ASTM_PILOTID4KONS")));
    return r;
}

namespace {
// Each name is cut and trimmed as a view and made a text once: null where its piece is missing.
// Under the usual one-character delimiter the field is looked through once up to the piece.
QStringView component(QStringView field, int n)
{
    const QStringView deli = componentDelimiter();
    if (deli.size() != 1) return CASTMCut::at(field, deli, n).value_or(QStringView());
    QStringView found;
    int piece = 1;
    qsizetype start = 0;
    forEachPlace(field.data(), field.size(), deli.front(), [&](qsizetype i) {
        if (piece == n) {
            found = field.sliced(start, i - start);
            return false;
        }
        ++piece;
        start = i + 1;
        return true;
    });
    // The last piece, after the last delimiter (a field without one is its own first piece).
    if (found.isNull() && piece == n) found = field.sliced(start);
    return found;
}
}  // namespace

OrderNames orderNames(QStringView o, const ResultReading& rules)
{
    const CASTMFields<5> of(o);  // no name stands beyond the O's test (field 5)
    OrderNames n;
    n.sample = component(rules.orthoR ? of.F(4) : of.F(3), 1).toString();
    QStringView unit = rtrimmed(component(of.F(3), 2));
    if (!rules.startChar.isEmpty() && unit.startsWith(rules.startChar)) unit = unit.sliced(rules.startChar.size());
    if (!rules.pilotChar.isEmpty() && unit.endsWith(rules.pilotChar)) unit.chop(rules.pilotChar.size());
    n.unit = unit.toString();
    n.oTestId = of.F(5).toString();
    n.oCode = rtrimmed(component(of.F(5), 4)).toString();
    return n;
}

ResultNames resultNames(const OrderNames& order, QStringView r)
{
    const CASTMFields<14> rf(r);
    // Most results are final: their status a shared text, not one made for each.
    const QStringView status = trimmed(rf.F(9));
    // A result's code is its order's but where the intake refuses it: then the order's text is shared.
    const QStringView rCode = rtrimmed(component(rf.F(3), 4));
    // Each made in its place, not made empty and assigned.
    ResultNames n{.sample = order.sample,
                  .unit = order.unit,
                  .rTestId = rf.F(3).toString(),
                  .rCode = !rCode.isEmpty() && rCode == order.oCode ? order.oCode : rCode.toString(),
                  .oTestId = order.oTestId,
                  .oCode = order.oCode,
                  .status = status == u"F" ? QStringLiteral("F") : status.toString().toUpper(),
                  .completed = trimmed(rf.F(13)).toString()};
    // "V" is a final result an operator approved (LIS2-A2): final like "F".
    if (n.status.size() == 1 && n.status.at(0) == u'V') n.status = QStringLiteral("F");
    return n;
}

ResultNames resultNames(QStringView o, QStringView r, const ResultReading& rules) { return resultNames(orderNames(o, rules), r); }

OrderNamesOf::OrderNamesOf(const ResultReading& rules) : rules_(rules) {}

const OrderNames& OrderNamesOf::operator()(const QString& o)
{
    // The results of one O share its text: the same text is the same O without comparing it. Only a
    // counted text: the copy kept here holds it, so nobody changes it in place (raw data may change).
    const bool shared = o.data_ptr().isMutable() && o.data_ptr().data() == o_.data_ptr().data() && o.size() == o_.size();
    const bool same = read_ && o.isNull() == o_.isNull() && (shared || o == o_);
    if (!same) {
        names_ = orderNames(o, rules_);
        // A text over raw data is kept as a copy of its own: its data may change under it.
        o_ = o.isNull() || o.data_ptr().isMutable() ? o : QString(o.constData(), o.size());
        read_ = true;
    }
    return names_;
}

bool sameAnswer(const AnswerLines& stored, const AnswerLines& received, const ResultReading& rules)
{
    const ResultNames a = resultNames(stored.o, stored.r, rules), b = resultNames(received.o, received.r, rules);
    const auto final = [](const QString& status) { return status.isEmpty() ? QStringLiteral("F") : status; };
    const auto answer = [](const QString& r) { return hemora::vb::trim(CASTMFields<14>(r).F(4).toString()); };
    return rtrim(a.sample) == rtrim(b.sample) && a.unit == b.unit && hemora::vb::trim(a.rTestId) == hemora::vb::trim(b.rTestId) &&
           final(a.status) == final(b.status) && a.completed == b.completed && answer(stored.r) == answer(received.r);
}

namespace {

// The one active "WAITR" row of the sample number, program test code and unit, read under lock; without
// a unit only an order that names none. None when there is none or several.
std::optional<cASTMSamples> waitingOrderFor(const QString& kisnr, const QString& hemoraTest, const QString& knr,
                                            hemora::db::Database& db)
{
    if (blank(kisnr) || blank(hemoraTest)) return std::nullopt;
    const QString unit = rtrim(knr);
    const bool named = !unit.isEmpty() && unit != QLatin1String("-");
    const hemora::db::Recordset rows = db.query(
        QStringLiteral("SELECT PNR, AUFNAHME, HEMORATEST, KNR, BART, KISNR, WANNEIN, SENDERID FROM ASTMSamples WHERE KISNR = ? AND "
                       "HEMORATEST = ? AND ASTMSTATUS = 'WAITR' AND AKTIV = -1 AND ") +
            (named ? QStringLiteral("KNR = ?") : QStringLiteral("COALESCE(KNR, '') IN ('', '-')")) + db.forUpdate(),
        named ? hemora::db::Params{rtrim(kisnr), rtrim(hemoraTest), unit} : hemora::db::Params{rtrim(kisnr), rtrim(hemoraTest)});
    if (rows.rows().size() != 1) return std::nullopt;
    cASTMSamples o;
    o.Pnr = rows.text(QStringLiteral("PNR"));
    o.AUFNAHME = rows.text(QStringLiteral("AUFNAHME"));
    o.HemoraTest = rows.text(QStringLiteral("HEMORATEST"));
    o.KNR = rows.text(QStringLiteral("KNR"));
    o.bart = rows.text(QStringLiteral("BART"));
    o.kisnr = rows.text(QStringLiteral("KISNR"));
    o.WANNEIN = rows.text(QStringLiteral("WANNEIN"));
    o.SenderID = rows.text(QStringLiteral("SENDERID"));
    o.ASTMStatus = QStringLiteral("WAITR");
    return o;
}

// The order's first send: its oldest "WAITR" row since its newest "NEW" row (a repeat sends it again
// under a new stamp, the analyser may have run it after the first).
QString firstSend(const cASTMSamples& order, hemora::db::Database& db)
{
    const QString key = QStringLiteral("PNR = ? AND COALESCE(AUFNAHME, '') = ? AND HEMORATEST = ? AND COALESCE(KNR, '') = ?");
    const hemora::db::Params k{value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR)};
    const auto made = db.scalar(QStringLiteral("SELECT MAX(WANNEIN) FROM ASTMSamples WHERE ") + key +
                                    QStringLiteral(" AND ASTMSTATUS = 'NEW' AND WANNEIN <= ?"),
                                hemora::db::Params(k) << value(order.WANNEIN));
    const QString since = made && !made->isNull() ? made->toString() : QString(QLatin1String(""));
    const auto first = db.scalar(QStringLiteral("SELECT MIN(WANNEIN) FROM ASTMSamples WHERE ") + key +
                                     QStringLiteral(" AND ASTMSTATUS = 'WAITR' AND WANNEIN >= ? AND WANNEIN <= ?"),
                                 hemora::db::Params(k) << since << value(order.WANNEIN));
    return first && !first->isNull() ? first->toString() : order.WANNEIN;
}

// The newest send of an earlier order of the sample (its patient, admission, test and unit) before
// this order's first send `sent`; "" when the sample had none.
QString earlierSend(const cASTMSamples& order, const QDateTime& sent, hemora::db::Database& db)
{
    const auto before = db.scalar(QStringLiteral("SELECT MAX(WANNEIN) FROM ASTMSamples WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND "
                                                 "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND TRIM(KISNR) = ? AND ASTMSTATUS = 'WAITR' "
                                                 "AND WANNEIN < ?"),
                                  {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR),
                                   rtrim(order.kisnr).trimmed(), sent.toString(QStringLiteral("yyyy.MM.ddHH:mm:ss"))});
    return before && !before->isNull() ? before->toString() : QString();
}

// The detail rows filed with a run (its sample row's patient, admission, unit, sample number and
// stamp): an Ortho detail carries the sample number and the stamp, the other links' the admission
// only and a stamp of the same moment or after.
const QString kRunDetailRows = QStringLiteral(
    "TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? AND COALESCE(TRIM(AUFNAHME), '') = ? AND COALESCE(TRIM(KNR), '') = ? AND "
    "((TRIM(KISNR) = ? AND TRIM(WANNEIN) = ?) OR (COALESCE(TRIM(KISNR), '') = '' AND WANNEIN >= ?))");
hemora::db::Params runDetailKey(const QString& pnr, const QString& test, const QString& aufnahme, const QString& knr, const QString& kisnr,
                                const QString& wannein)
{
    using hemora::vb::trim;
    return {trim(pnr), trim(test), value(trim(aufnahme)), value(trim(knr)), trim(kisnr), trim(wannein), trim(wannein)};
}

// The stored answers of a sample number, test and unit, newest first: each filed run's sample row
// (its key and standing) with the O and R lines of the detail row filed with it.
struct StoredAnswer {
    QString pnr, aufnahme, knr, kisnr, wannein, status;
    AnswerLines lines;
};
QList<StoredAnswer> storedAnswers(const QString& kisnr, const QString& hemoraTest, const QString& knr, hemora::db::Database& db)
{
    const QString unit = rtrim(knr).isEmpty() ? QStringLiteral("-") : rtrim(knr);
    const hemora::db::Recordset runs = db.query(
        QStringLiteral("SELECT PNR, AUFNAHME, KNR, KISNR, WANNEIN, ASTMSTATUS FROM ASTMSamples WHERE KISNR = ? AND HEMORATEST = ? AND "
                       "ASTMSTATUS IN ('RESULT', 'RESOK') AND WEREIN = -9999 AND (COALESCE(KNR, '') = ? OR (? = '-' AND "
                       "COALESCE(KNR, '') = '')) ORDER BY WANNEIN DESC"),
        {rtrim(kisnr), rtrim(hemoraTest), unit, unit});
    QList<StoredAnswer> out;
    for (const QVariantList& row : runs.rows()) {
        StoredAnswer a;
        a.pnr = row.at(0).toString();
        a.aufnahme = row.at(1).toString();
        a.knr = row.at(2).toString();
        a.kisnr = row.at(3).toString();
        a.wannein = row.at(4).toString();
        a.status = hemora::vb::trim(row.at(5).toString()).toUpper();
        const hemora::db::Recordset d = db.query(
            QStringLiteral("SELECT ASTMO, ASTMR FROM ASTMSampleDetail WHERE ") + kRunDetailRows +
                QStringLiteral(" AND DETAILSTATUS IN ('RESULT', 'RESOK') ORDER BY WANNEIN"),
            runDetailKey(a.pnr, hemoraTest, a.aufnahme, a.knr, a.kisnr, a.wannein));
        if (d.isEOF()) continue;
        a.lines = {d.text(QStringLiteral("ASTMO")), d.text(QStringLiteral("ASTMR"))};
        out << a;
    }
    return out;
}

// The R line an Ortho run is stored with: each M record's score strength at the result position its
// position maps to, rebuilt into the data value; "" when the group maps to no test.
QString orthoResultLine(const ReceivedResult& x, const ResultReading& rules, QString& hemoraTest, hemora::db::Database& db)
{
    QString value, orthoTest, erg1_3, erg5_end;
    // Under the rules the message was read with, as every other reader of its lines.
    AnalyseResultOrtho(CASTMResultFields(x.r), CASTMRules{rules.orthoR, rules.diamed1}, value, orthoTest, erg1_3, erg5_end);
    QString group, test;
    AnalyseTestID(erg1_3.section(QLatin1Char('|'), 2, 2), group, test);
    const COrtho ortho;
    hemoraTest = ortho.GetHemoraTestID4Ortho(group, db);
    if (hemoraTest == QLatin1String("NOFOUND")) {
        hemoraTest.clear();
        return QString();
    }
    QStringList components = x.m.isEmpty() ? value.split(QLatin1Char('^')) : QStringList();
    for (const QString& m : x.m) {
        QString score, pos;
        AnalyseResultDetailM(m, score, pos);
        const short at = ortho.GetOrthoHemoraPos(group, test, pos, db);
        if (at < 1) continue;
        while (components.size() < at) components << QString();
        components[at - 1] = ortho.OrthoDetailStaerke(score);
    }
    return erg1_3 + components.join(QLatin1Char('^')) + erg5_end;
}

// The patient record we sent with this order (its "NEW" detail row), not an earlier answer's.
QString sentPatientRecord(const cASTMSamples& order, hemora::db::Database& db)
{
    const auto sent = db.scalar(QStringLiteral("SELECT ASTMP FROM ASTMSampleDetail WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND "
                                               "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND DETAILSTATUS = 'NEW' AND AKTIV = -1 "
                                               "ORDER BY WANNEIN DESC"),
                                {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR)});
    return sent && !sent->isNull() ? sent->toString() : QString();
}

}  // namespace

QString otherPerson(const QString& received, const QString& sent, const QString& pnr, const QString& kisnr, bool orthoR)
{
    const QStringList got = received.split(QLatin1Char('|'));
    const auto field = [&](int n) { return hemora::vb::trim(got.value(n - 1)).replace(QLatin1Char('^'), QLatin1Char(' ')); };
    const QString id = field(orthoR ? 4 : 3), name = field(6);
    if (id.isEmpty() && name.isEmpty()) return QString();
    const QString ours = hemora::vb::trim(sent.split(QLatin1Char('|')).value(2)).replace(QLatin1Char('^'), QLatin1Char(' '));
    const QString sample = hemora::vb::trim(kisnr);
    const auto refusal = [&](const QString& named) {
        return QStringLiteral("Ergebnis nicht übernommen: der Auftrag von Patient ") + hemora::vb::trim(pnr) + QStringLiteral(" (") +
               (ours.isEmpty() ? sample : ours + QStringLiteral(" / ") + sample) + QStringLiteral(") und das Ergebnis (") + named +
               QStringLiteral(") nennen verschiedene Patienten.");
    };
    // By its letters; a name of none (another script, which the code page sent as "?") by its text
    // as it went out: an empty key is no name, it would be every name of that kind.
    const auto sameName = [&](const QString& got) {
        if (!person::nameKey(got).isEmpty() || !person::nameKey(ours).isEmpty()) return person::sameName(got, ours);
        const auto sent = [](const QString& s) { return hemora::fromAnsi(hemora::toAnsi(s)).simplified().toUpper(); };
        return sent(got) == sent(ours);
    };
    if (!id.isEmpty() && id != sample && !sameName(id)) return refusal(id);
    if (!name.isEmpty() && !sameName(name)) return refusal(name);
    return QString();
}

namespace {

// An analyser time "YYYYMMDDHHMMSS" (seconds or time may be missing), invalid when it is none.
QDateTime analyserTime(const QString& t)
{
    for (const char* form : {"yyyyMMddHHmmss", "yyyyMMddHHmm", "yyyyMMdd"}) {
        const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(form));
        if (d.isValid()) return d;
    }
    return {};
}

}  // namespace

ResultMessage readResultMessage(const QString& text, const QString& file, const QString& sender)
{
    ResultMessage msg;
    QString from = sender;
    QString p, o;  // the current P and O lines
    QString sentAt;
    bool haveO = false, haveR = false;  // of the current P and O
    int n = 0;
    const auto refuse = [&](const QString& reason) {
        msg.results.clear();
        msg.refused = QStringLiteral("Ergebnisdatei ") + (file.isEmpty() ? QStringLiteral("-") : file) +
                      QStringLiteral(" nicht übernommen: ") + reason + kCrLf + QStringLiteral("Zeile: %1 Sender: ").arg(n) + from;
        return msg;
    };
    // The lines as CR LF, CR or LF end them (CR LF one end), each a view into the text.
    const QStringView all(text);
    std::vector<QStringView> lines;
    qsizetype begin = 0;
    bool afterCr = false;  // the end before `begin` a CR
    forEachLineEnd(all.data(), all.size(), [&](qsizetype at) {
        const bool cr = all[at] == QLatin1Char('\r');
        if (!cr && afterCr && at == begin) {  // the LF of a CR LF
            afterCr = false;
            ++begin;
            return;
        }
        lines.push_back(all.sliced(begin, at - begin));
        begin = at + 1;
        afterCr = cr;
    });
    lines.push_back(all.sliced(begin));
    // Whole only with an L after its last record, whichever that is: a file still being written may
    // stop after any record, or inside one.
    msg.whole = false;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->isEmpty()) {
            msg.whole = it->startsWith(QLatin1String("L|"));
            break;
        }
    qsizetype rLines = 0;
    for (const QStringView line : lines) rLines += line.startsWith(QLatin1Char('R'));
    msg.results.reserve(rLines);
    for (const QStringView line : lines) {
        ++n;
        if (line.isEmpty()) continue;
        const QChar type = line.at(0);
        const bool known = type == u'H' || type == u'P' || type == u'O' || type == u'R' || type == u'M' || type == u'C' || type == u'L';
        if (!known) return refuse(QStringLiteral("Satzart ") + type);
        // A continuation ("M-") or any line cut after its type letter is no record of its own.
        if (line.size() < 2 || line.at(1) != QLatin1Char('|')) return refuse(QStringLiteral("Satzart ") + type + QStringLiteral(" ohne Feldtrenner"));
        // A message's records belong to its own patient and order: none carries over an H or an L.
        if (type == u'H' || type == u'L') {
            p.clear();
            o.clear();
            haveO = haveR = false;
        }
        switch (type.unicode()) {
        case 'H': {
            const QString delimiters = line.toString().section(QLatin1Char('|'), 1, 1);
            AnalyseHeader(line, from);
            sentAt = hemora::vb::trim(CASTMFields<14>(line).F(14).toString());
            if (delimiters.size() < 2 || delimiters.at(1) != QLatin1Char('^'))
                return refuse(QStringLiteral("Kopfsatz erklärt andere Trennzeichen als \"|\" und \"^\""));
            break;
        }
        case 'P':
            p = line.toString();
            o.clear();
            haveO = haveR = false;
            break;
        case 'O':
            o = line.toString();
            haveO = true;
            haveR = false;
            break;
        case 'R': {
            if (!haveO) return refuse(QStringLiteral("Satzart R"));
            ReceivedResult& x = msg.results.emplace_back();
            x.p = p;
            x.o = o;
            x.r = line.toString();
            // Its own message's: a file may hold several, from more than one analyser.
            x.sender = from;
            x.messageAt = sentAt;
            haveR = true;
            break;
        }
        case 'M':
            if (!haveR) return refuse(QStringLiteral("Satzart M"));
            msg.results.last().m << line.toString();
            break;
        case 'L': break;
        case 'C': break;  // a comment carries no result
        }
    }
    // The file's time measures the clock of the analyser that wrote its last message, no other's:
    // another analyser's runs stand on their own stamps.
    for (ReceivedResult& x : msg.results) {
        x.file = file;
        if (x.sender == from) x.sentAt = sentAt;
    }
    return msg;
}

namespace {

struct FilingPass {
    static constexpr const char* kGate = "filing";
};

// The result under its order in the deciding unit: both rows by the intake writer of the link, the
// order retired (with the order link the result's row already retired it, unless both carry the
// same second), and its "NEW" detail row left behind. False when a write failed.
bool store(const ReceivedResult& x, const cASTMSamples& order, const QString& testId, const QString& hemoraTest, const QString& knr,
           const QString& rLine, bool ortho, hemora::db::Database& db)
{
    // The grant of exactly the rows the writer of the link makes: sample row by patient, test, unit
    // and sample number, detail row by patient, test and unit, both owned by patient and admission.
    const QString unit = blank(knr) ? (ortho ? QStringLiteral("-") : QString()) : rtrim(knr);
    const QString admission = ortho ? QString() : order.AUFNAHME;
    const auto pass = hemora::guard::GatePass<FilingPass>::make();
    hemora::guard::grant(pass, db, QStringLiteral("ASTMSamples"), {order.Pnr, hemoraTest, unit, order.kisnr}, {order.Pnr, admission});
    hemora::guard::grant(pass, db, QStringLiteral("ASTMSampleDetail"), {order.Pnr, hemoraTest, unit}, {order.Pnr, admission});
    bool ok = false;
    if (ortho) {
        QString pnr = order.Pnr, aufnahme;
        ok = WriteFinalResult2HemoraOrtho(pnr, aufnahme, hemoraTest, x.sender, order.kisnr, x.o, x.p, rLine, QString(), knr, order.bart,
                                          QString(), db);
    } else {
        QString pnr = order.Pnr, aufnahme = order.AUFNAHME, bart = order.bart;
        ok = WriteFinalResult2Hemora(pnr, aufnahme, testId, x.sender, order.kisnr, knr, bart, x.o, x.p,
                                     rLine, QString(), db);
        if (ok)
            db.execute(QStringLiteral("UPDATE ASTMSampleDetail SET AKTIV = 0 WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND "
                                      "HEMORATEST = ? AND COALESCE(KNR, '') = ? AND DETAILSTATUS = 'NEW' AND AKTIV = -1"),
                       {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR)});
    }
    if (!ok) return false;
    db.execute(QStringLiteral("UPDATE ASTMSamples SET AKTIV = 0 WHERE PNR = ? AND COALESCE(AUFNAHME, '') = ? AND HEMORATEST = ? AND "
                              "COALESCE(KNR, '') = ? AND ASTMSTATUS = 'WAITR' AND WANNEIN = ? AND AKTIV = -1"),
               {value(order.Pnr), value(order.AUFNAHME), value(order.HemoraTest), value(order.KNR), value(order.WANNEIN)});
    return true;
}

// The analyser's newest correction of this run filed so far (its value and when it was filed):
// what it says of the run now, whichever it corrected before.
struct FiledCorrection {
    QString value, filed;
};
std::optional<FiledCorrection> newestCorrection(const StoredAnswer& run, const QString& hemoraTest, hemora::db::Database& db)
{
    const hemora::db::Recordset rows = db.query(
        QStringLiteral("SELECT ASTMR, WannEinErg FROM ASTMSampleDetail WHERE TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? AND TRIM(KISNR) = ? AND "
                       "TRIM(WANNEIN) = ? AND COALESCE(TRIM(KNR), '') = ? AND DETAILSTATUS = 'KORR' ORDER BY WannEinErg DESC"),
        {hemora::vb::trim(run.pnr), hemora::vb::trim(hemoraTest), hemora::vb::trim(run.kisnr), hemora::vb::trim(run.wannein),
         value(hemora::vb::trim(run.knr))});
    if (rows.isEOF()) return std::nullopt;
    QString value;
    AnalyseResult(rows.text(QStringLiteral("ASTMR")), value);
    return FiledCorrection{hemora::vb::trim(value), hemora::vb::trim(rows.text(QStringLiteral("WannEinErg")))};
}

// The correction as a detail row of the run it corrects (its sample number and stamp, filed when),
// under the filing grant of the run's key; the run's own rows stay as they are.
void fileCorrection(const ReceivedResult& x, const StoredAnswer& run, const QString& hemoraTest, const QString& rLine,
                    const std::optional<FiledCorrection>& before, hemora::db::Database& db)
{
    using hemora::vb::trim;
    const auto pass = hemora::guard::GatePass<FilingPass>::make();
    hemora::guard::grant(pass, db, QStringLiteral("ASTMSampleDetail"), {trim(run.pnr), trim(hemoraTest), trim(run.knr)},
                         {trim(run.pnr), trim(run.aufnahme)});
    const auto orNull = [](const QString& v) { return trim(v).isEmpty() ? QVariant() : QVariant(trim(v)); };
    // Filed after the correction before it, also within its second: the newest filed is the analyser's last word.
    QString filed = mod_GenLibs::GetDateTime1();
    const QString form = QStringLiteral("yyyy.MM.ddHH:mm:ss");
    if (before && filed <= before->filed) {
        const QDateTime last = QDateTime::fromString(before->filed, form);
        if (last.isValid()) filed = last.addSecs(1).toString(form);
    }
    db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KNR, KISNR, WEREIN, WANNEIN, DETAILSTATUS, SENDETYP, "
                              "ASTMP, ASTMO, ASTMR, AKTIV, WannEinErg, WerEinErg) VALUES (?, ?, ?, ?, ?, -9999, ?, 'KORR', 'A_B', ?, ?, ?, -1, "
                              "?, -9999)"),
               {trim(run.pnr), orNull(run.aufnahme), trim(hemoraTest), orNull(run.knr), trim(run.kisnr), trim(run.wannein), x.p, x.o,
                rLine, filed});
}

// The analyser's clock against ours: the seconds it is behind (negative: ahead), and how a refusal
// names both clocks. An offset beyond half an hour is no slow clock but a file written or copied
// later: the time then stands as sent.
struct AnalyserClock {
    bool known = false, beyond = false;
    qint64 offset = 0;
    qint64 measured = 0;
    QString named(const QString& ours) const
    {
        if (!known) return QString();
        if (beyond)
            return QStringLiteral(" (Uhr des Analysators, sie weicht um %1 Minuten von der Dateizeit ab: nicht ausgeglichen)").arg(measured / 60);
        return QStringLiteral(" (Uhr des Analysators; unsere Uhr: ") + ours + QLatin1Char(')');
    }
};
AnalyserClock analyserClock(const ReceivedResult& x)
{
    constexpr qint64 kSlowest = 30 * 60;
    AnalyserClock c;
    const QDateTime sentAt = analyserTime(x.sentAt);
    if (!sentAt.isValid() || !x.written.isValid()) return c;
    c.known = true;
    c.measured = sentAt.secsTo(x.written);
    c.beyond = std::abs(c.measured) > kSlowest;
    if (!c.beyond) c.offset = c.measured;
    return c;
}

QString shownAnalyserStamp(const QString& wannein)
{
    const QDateTime t = QDateTime::fromString(hemora::vb::trim(wannein), QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : hemora::vb::trim(wannein);
}

// `ofO`: the names of x's O line.
ResultOrder fileOne(const ReceivedResult& x, const OrderNames& ofO, const ResultReading& rules, hemora::db::Database& db)
{
    const bool ortho = rules.ortho;
    const ResultNames n = resultNames(ofO, x.r);
    const QString tests = n.oCode.isEmpty() || n.oCode == n.rCode ? n.rTestId : n.rTestId + QStringLiteral(" / ") + n.oTestId;
    const auto refuse = [&](const QString& reason) {
        return reason + kCrLf + QStringLiteral("Datei: ") + (x.file.isEmpty() ? QStringLiteral("-") : x.file) + QStringLiteral(" Sender: ") +
               x.sender + QStringLiteral(" AZ: ") + n.sample + QStringLiteral(" Test: ") + tests + QStringLiteral(" Konserve: ") + n.unit;
    };
    // Only a final result (or the correction of one) answers; "X" is a test not done.
    if (!n.status.isEmpty() && n.status != QLatin1String("F") && n.status != QLatin1String("C"))
        return Refused{refuse(QStringLiteral("Ergebnis mit Status ") + n.status + QStringLiteral(" nicht übernommen"))};

    // The test is the one the R names; an O naming another gives no answer to either.
    QString hemoraTest, rLine = x.r;
    if (ortho) rLine = orthoResultLine(x, rules, hemoraTest, db);
    else hemoraTest = HemoraTestFor(n.rTestId, db);
    if (hemoraTest.isEmpty()) return Refused{refuse(QStringLiteral("Keine eindeutige Testzuordnung für: ") + n.rTestId)};
    const QString oTest = ortho || blank(n.oTestId) ? QString() : HemoraTestFor(n.oTestId, db);
    if ((!n.oCode.isEmpty() && n.oCode.compare(n.rCode, Qt::CaseInsensitive) != 0) || (!oTest.isEmpty() && oTest != hemoraTest))
        return Refused{refuse(QStringLiteral("Ergebnis nicht übernommen: das Ergebnis nennt den Test ") + n.rTestId +
                              QStringLiteral(", sein Auftrag den Test ") + n.oTestId)};

    struct WriteFailed {};
    ResultOrder out;
    try {
        db.transaction([&] {
            out = Filed{};
            // The key first: every filing and takeover of it queues here, then the order under its lock.
            hemora::db::lockKey(db, QStringLiteral("ASTMSamples"), {rtrim(n.sample), hemoraTest, blank(n.unit) ? QStringLiteral("-") : rtrim(n.unit)});
            const std::optional<cASTMSamples> order = waitingOrderFor(n.sample, hemoraTest, n.unit, db);
            const QList<StoredAnswer> stored = storedAnswers(n.sample, hemoraTest, n.unit, db);
            const QString unitShown = rtrim(n.unit) == QLatin1String("-") ? QString() : rtrim(n.unit);
            // A correction corrects the answer stored, whatever waits now: the run of its completion
            // time, else the newest. Taken over, the finding's correction road decides; not yet, the
            // correction stands beside the run, so no reading takes the first value over.
            if (n.status == QLatin1String("C") && !stored.isEmpty()) {
                const StoredAnswer* run = &stored.first();
                if (!n.completed.isEmpty()) {
                    // Of a run never filed (refused as older than its order) it corrects no other run.
                    bool timed = false;
                    const StoredAnswer* same = nullptr;
                    for (const StoredAnswer& a : stored) {
                        const QString completed = resultNames(a.lines.o, a.lines.r, rules).completed;
                        timed = timed || !completed.isEmpty();
                        if (completed == n.completed) {
                            same = &a;
                            break;
                        }
                    }
                    if (same) run = same;
                    else if (timed) {
                        const QDateTime done = analyserTime(n.completed);
                        out = Refused{refuse(QStringLiteral("Korrektur nicht übernommen für AZ: ") + rtrim(n.sample) + QStringLiteral(" Test: ") +
                                             hemoraTest + QStringLiteral(": kein gespeichertes Ergebnis vom ") +
                                             (done.isValid() ? done.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : n.completed))};
                        return;
                    }
                }
                QString was, now;
                AnalyseResult(run->lines.r, was);
                AnalyseResult(rLine, now);
                const QString values = QStringLiteral(" Test: ") + hemoraTest + QStringLiteral(" Konserve: ") + unitShown +
                                       QStringLiteral(", gespeichert: ") + hemora::vb::trim(was) + QStringLiteral(", Korrektur: ") +
                                       hemora::vb::trim(now);
                if (run->status != QLatin1String("RESULT")) {
                    out = Refused{refuse(QStringLiteral("Korrektur nicht übernommen für AZ: ") + rtrim(n.sample) + values)};
                    return;
                }
                // What the analyser says of the run now: its newest correction, else the value first sent.
                const std::optional<FiledCorrection> before = newestCorrection(*run, hemoraTest, db);
                if (!before && hemora::vb::trim(was) == hemora::vb::trim(now)) {
                    out = Repeated{};
                    return;
                }
                // Sent again (a file taken up again, a second server): said again, filed once. One taking
                // a correction back (to the value first sent, or an earlier correction) is filed too.
                if (!before || before->value != hemora::vb::trim(now)) fileCorrection(x, *run, hemoraTest, rLine, before, db);
                out = Corrected{refuse(QStringLiteral("Korrektur gespeichert: Ergebnis vom ") + shownAnalyserStamp(run->wannein) +
                                       QStringLiteral(" nicht übernommen für AZ: ") + rtrim(n.sample) + values)};
                return;
            }
            // A copy, a file taken up again, or a second run alike: an old answer never answers a new order.
            for (const StoredAnswer& a : stored)
                if (sameAnswer(a.lines, {x.o, rLine}, rules)) {
                    out = Repeated{order ? refuse(QStringLiteral("Ergebnis gleicht dem gespeicherten vom ") + shownAnalyserStamp(a.wannein) +
                                                  QStringLiteral(", Auftrag vom ") + shownAnalyserStamp(order->WANNEIN) + QStringLiteral(" wartet"))
                                         : QString()};
                    return;
                }
            if (!order) {
                out = Refused{refuse(noOrderText(n.sample, hemoraTest, n.unit))};
                return;
            }
            if (const QString other = otherPerson(x.p, sentPatientRecord(*order, db), order->Pnr, order->kisnr, rules.orthoR);
                !other.isEmpty()) {
                out = Refused{refuse(other)};
                return;
            }
            const QString shown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
            const QDateTime sent = QDateTime::fromString(firstSend(*order, db), QStringLiteral("yyyy.MM.ddHH:mm:ss"));
            // A time sent to the minute or the day may lie anywhere in it.
            const auto spread = [](const QString& t) -> qint64 { return t.size() >= 14 ? 0 : t.size() >= 12 ? 59 : 24 * 3600 - 1; };
            if (const QDateTime done = analyserTime(n.completed); done.isValid()) {
                const AnalyserClock clock = analyserClock(x);
                const QDateTime ours = done.addSecs(clock.offset);
                const qint64 within = spread(n.completed);
                if (sent.isValid() && ours.addSecs(within) < sent) {
                    out = Refused{refuse(QStringLiteral("Ergebnis vom ") + done.toString(shown) + clock.named(ours.toString(shown)) +
                                         QStringLiteral(" älter als der Auftrag vom ") + sent.toString(shown) + QStringLiteral(" nicht übernommen"))};
                    return;
                }
                // A file written before the send holds no run of this order, whatever clock its
                // analyser keeps (set ahead, or naming no message time to measure it by).
                if (sent.isValid() && x.written.isValid() && x.written < sent) {
                    out = Refused{refuse(QStringLiteral("Ergebnis vom ") + done.toString(shown) + clock.named(ours.toString(shown)) +
                                         QStringLiteral(" in einer Datei vom ") + x.written.toString(shown) +
                                         QStringLiteral(" (Dateizeit), älter als der Auftrag vom ") + sent.toString(shown) +
                                         QStringLiteral(" nicht übernommen"))};
                    return;
                }
                // The offset is measured against the file's time, which a copy or a touch moves later
                // too: a run it alone carries over the send may be an earlier order's of the sample.
                if (sent.isValid() && done.addSecs(within) < sent) {
                    if (const QString earlier = earlierSend(*order, sent, db); !earlier.isEmpty()) {
                        out = Refused{refuse(QStringLiteral("Ergebnis vom ") + done.toString(shown) + clock.named(ours.toString(shown)) +
                                             QStringLiteral(" kann zum Auftrag vom ") + shownAnalyserStamp(earlier) +
                                             QStringLiteral(" gehören und wird für den Auftrag vom ") + sent.toString(shown) +
                                             QStringLiteral(" nicht übernommen"))};
                        return;
                    }
                }
            } else if (sent.isValid()) {
                // Without a completion time the run is no later than its message (H field 14, on the
                // analyser's clock, not offset) nor than its file: the earlier decides, so a clock
                // running fast or set ahead carries no file that lay here before the send over it.
                const QDateTime message = analyserTime(x.messageAt);
                const qint64 within = message.isValid() ? spread(x.messageAt) : 0;
                const bool byMessage = message.isValid() && message.addSecs(within) < sent;
                const bool byFile = x.written.isValid() && x.written < sent;
                if (byMessage || byFile) {
                    const QDateTime at = byMessage ? message : x.written;
                    out = Refused{refuse(QStringLiteral("Ergebnis ohne Abschlusszeit, gesendet am ") + at.toString(shown) +
                                         (byMessage ? QStringLiteral(" (Uhr des Analysators)") : QStringLiteral(" (Dateizeit)")) +
                                         QStringLiteral(", älter als der Auftrag vom ") + sent.toString(shown) +
                                         QStringLiteral(" nicht übernommen"))};
                    return;
                }
            }
            if (!store(x, *order, n.rTestId, hemoraTest, n.unit, rLine, ortho, db)) throw WriteFailed{};
        });
    } catch (const WriteFailed&) {
        return NotStored{refuse(QStringLiteral("Ergebnis nicht gespeichert"))};
    }
    return out;
}

}  // namespace

Intake orderForResult(hemora::db::Database& db, const QString& text, const QString& file, const QString& sender, const QDateTime& written)
{
    Intake in;
    // The link's rules once per message: each result is read by the same.
    const ResultReading rules = ResultReading::current();
    const ResultMessage msg = readResultMessage(text, file, sender);
    // The whole message first: a malformed or cut one stores nothing of it, and says so.
    if (!msg.refused.isEmpty() || !msg.whole) {
        in.refused = !msg.refused.isEmpty() ? msg.refused
                                            : QStringLiteral("Ergebnisdatei ") + (file.isEmpty() ? QStringLiteral("-") : file) +
                                                  QStringLiteral(" ohne Abschlusssatz nicht übernommen\r\nSender: ") + sender;
        mod_ASTMGlob::WriteASTMErrLog(in.refused, QString());
        return in;
    }
    OrderNamesOf ordersRead(rules);
    for (ReceivedResult x : msg.results) {
        x.written = written;
        ResultOrder r;
        try {
            r = fileOne(x, ordersRead(x.o), rules, db);
        } catch (const hemora::HemoraError& e) {
            in.raised = e;
            return in;
        }
        // Logged once its unit ended: no file is written inside one.
        if (const auto* refused = std::get_if<Refused>(&r)) mod_ASTMGlob::WriteASTMErrLog(refused->text, QString());
        else if (const auto* corrected = std::get_if<Corrected>(&r)) mod_ASTMGlob::WriteASTMErrLog(corrected->text, QString());
        else if (const auto* repeated = std::get_if<Repeated>(&r); repeated && !repeated->text.isEmpty())
            mod_ASTMGlob::WriteASTMErrLog(repeated->text, QString());
        in.results << std::move(r);
    }
    return in;
}

QString noOrderText(const QString& kisnr, const QString& hemoraTest, const QString& knr)
{
    const QString unit = rtrim(knr) == QLatin1String("-") ? QString() : rtrim(knr);
    return QStringLiteral("Kein eindeutiger Auftrag für AZ: ") + rtrim(kisnr) + QStringLiteral(" Test: ") + rtrim(hemoraTest) +
           QStringLiteral(" Konserve: ") + unit;
}

bool WriteFinalResult2Hemora(QString& PNR, QString& AUFNAHME, const QString& sTestID, const QString& sSenderID,
                             const QString& sKISNR, const QString& sKNR, QString& sBART, const QString& sASTMO,
                             const QString& sASTMP, const QString& sASTMR, const QString& sASTMT,
                             hemora::db::Database& db)
{
    const QString hemoraTest = HemoraTestFor(sTestID, db);
    if (hemoraTest.isEmpty()) {
        // A result nobody can file must not vanish unseen.
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine eindeutige Testzuordnung für: ") + sTestID, QString());
        return false;
    }

    if (blank(PNR)) {
        mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine Patienten für AZ: ") + sKISNR, QString());
        return false;
    }

    // A blank KNR or BART stays unset.
    ResultRows r = resultRows(PNR, AUFNAHME, hemoraTest, sSenderID, sKISNR, blank(sKNR) ? QString() : rtrim(sKNR),
                                    blank(sBART) ? QString() : rtrim(sBART), sASTMO, sASTMP, sASTMR, sASTMT);
    cASTMSamples& s = r.sample;
    cASTMSampleDetail& d = r.detail;

    CASTMDBWork gw;
    const Outcome out = storeBoth(
        db, [&] { gw.InsertASTMSamples(s, db); }, [&] { gw.InsertASTMSampleDetail(d, db); });
    // Reported after the rollback (of the result's own unit and any it runs in): the order still
    // waits and the result can be sent again.
    if (out.failed == Failed::Sample)
        hemora::db::afterUnit([] { platform::MsgBox(QStringLiteral("Fehler beim Schreiben nach ASTMSample"), platform::vbCritical, kCaption); });
    else if (out.failed == Failed::Detail)
        hemora::db::afterUnit(
            [] { platform::MsgBox(QStringLiteral("Fehler beim Schreiben nach ASTMSampleDetail"), platform::vbCritical, kCaption); });
    return out.failed == Failed::None;
}

bool WriteFinalResult2HemoraOrtho(QString& PNR, QString& AUFNAHME, const QString& sHemoraTest, const QString& sSenderID,
                                  const QString& sKISNR, const QString& sASTMO, const QString& sASTMP,
                                  const QString& sASTMR, const QString& sASTMT, const QString& sKNR,
                                  const QString& sBART, const QString& PNRCheck, hemora::db::Database& db)
{
    AUFNAHME = QString(QLatin1String(""));
    if (!blank(PNRCheck) && rtrim(PNRCheck) != rtrim(PNR)) PNR = QString(QLatin1String(""));
    if (blank(PNR)) {
        if (blank(PNRCheck)) mod_ASTMGlob::WriteASTMErrLog(QStringLiteral("Keine Patienten für AZ: ") + sKISNR, QString());
        return false;
    }
    const QString stamp = mod_GenLibs::GetDateTime1();
    const QString knr = blank(sKNR) ? QStringLiteral("-") : sKNR;

    ResultRows r = resultRows(PNR, AUFNAHME, sHemoraTest, sSenderID, sKISNR, knr, sBART, sASTMO, sASTMP, sASTMR, sASTMT);
    r.detail.kisnr = sKISNR;
    cASTMSamples& s = r.sample;
    cASTMSampleDetail& d = r.detail;

    CASTMDBWork gw;
    const Outcome out = storeBoth(
        db, [&] { gw.InsertASTMSamplesOrtho(s, stamp, db); }, [&] { gw.InsertASTMSampleDetailOrtho(d, stamp, db); });
    if (out.failed == Failed::None) return true;
    const QString text = (out.failed == Failed::Sample ? QStringLiteral("Fehler beim Schreiben nach ASTMSamples")
                                                       : QStringLiteral("Fehler beim Schreiben nach ASTMSampleDetail")) +
                         kCrLf + out.text;
    if (mod_ASTMGlob::gAstmShowErrorBox == -1) hemora::db::afterUnit([text] { platform::MsgBox(text, platform::vbCritical, kCaption); });
    mod_ASTMGlob::WriteASTMErrLog(text, PNR);
    return false;
}

// ---- takeover

namespace {

// A stored stamp "yyyy.MM.ddHH:mm:ss" as a person reads it; as stored when it is none.
QString shownStamp(const QString& wannein)
{
    const QDateTime t = QDateTime::fromString(hemora::vb::trim(wannein), QStringLiteral("yyyy.MM.ddHH:mm:ss"));
    return t.isValid() ? t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : hemora::vb::trim(wannein);
}

bool isSecondGroupTest(const QString& test) { return test == QLatin1String("BGR2") || test == QLatin1String("BGRNB2"); }

// The program tests a reading may take: its own kind only, so no run answers another reading.
bool readingTakes(Reading reading, const QString& test)
{
    const auto starts = [&](const char* prefix) { return test.startsWith(QLatin1String(prefix), Qt::CaseInsensitive); };
    switch (reading) {
    case Reading::FirstGroup: return starts("BG") && !isSecondGroupTest(test);
    case Reading::SecondGroup: return starts("BG");
    case Reading::AutoVue: return test.compare(QLatin1String("AUTOVUE"), Qt::CaseInsensitive) == 0;
    case Reading::AutoVueCrossmatch: return test.compare(QLatin1String("AUTOVUEKP"), Qt::CaseInsensitive) == 0;
    case Reading::RhFormula: return starts("RHFO");
    case Reading::Abd: return starts("ABD");
    case Reading::Ab0: return starts("AB0");
    case Reading::Sgp: return starts("SGP");
    case Reading::Screening: return test.compare(QLatin1String("AKST"), Qt::CaseInsensitive) == 0;
    case Reading::Crossmatch: return test.compare(QLatin1String("KP"), Qt::CaseInsensitive) == 0;
    case Reading::Coombs:
        for (const char* other : {"BG", "RHFO", "ABD", "AB0", "SGP", "AKST", "KP"})
            if (starts(other)) return false;
        return !test.isEmpty();
    }
    return false;
}

QVariant userValue(const QString& user)
{
    bool ok = false;
    const int n = hemora::vb::trim(user).toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

// "RESOK" with when and who on the run's sample row and on the detail row filed with it (an
// Ortho detail carries the sample number and the stamp, the other links' the admission only); an
// empty admission of the run takes the reading's.
struct TakeoverPass {
    static constexpr const char* kGate = "takeover";
};

void markTaken(hemora::db::Database& db, const Take& t, const QString& rowAufnahme, const QString& rowKnr)
{
    using hemora::vb::trim;
    const QString when = mod_GenLibs::GetDateTime1();
    const QVariant who = userValue(t.user);
    const QString pnr = trim(t.pnr), test = trim(t.hemoraTest), kisnr = trim(t.kisnr), wannein = trim(t.wannein);
    const QString detailRows = QStringLiteral("TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? AND AKTIV = -1 AND DETAILSTATUS = 'RESULT' AND "
                                              "COALESCE(TRIM(AUFNAHME), '') = ? AND COALESCE(TRIM(KNR), '') = ? AND ((TRIM(KISNR) = ? AND "
                                              "TRIM(WANNEIN) = ?) OR (COALESCE(TRIM(KISNR), '') = '' AND WANNEIN >= ?))");
    const hemora::db::Params detailKey{pnr, test, value(rowAufnahme), value(rowKnr), kisnr, wannein, wannein};
    // The grant of this run's rows alone: its sample row and the detail rows filed with it.
    const auto pass = hemora::guard::GatePass<TakeoverPass>::make();
    const QVariantList owner{pnr, trim(t.aufnahme)};
    hemora::guard::grant(pass, db, QStringLiteral("ASTMSamples"), {pnr, test, kisnr, wannein}, owner);
    const hemora::db::Recordset details =
        db.query(QStringLiteral("SELECT KISNR, WANNEIN FROM ASTMSampleDetail WHERE ") + detailRows + db.forUpdate(), detailKey);
    for (const QVariantList& d : details.rows()) hemora::guard::grant(pass, db, QStringLiteral("ASTMSampleDetail"), {pnr, test, d.at(0), d.at(1)}, owner);
    db.execute(QStringLiteral("UPDATE ASTMSamples SET ASTMSTATUS = 'RESOK', WannEinErg = ?, WerEinErg = ?, AUFNAHME = ? WHERE "
                              "TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? AND TRIM(KISNR) = ? AND TRIM(WANNEIN) = ? AND AKTIV = -1 AND "
                              "ASTMSTATUS = 'RESULT' AND COALESCE(TRIM(AUFNAHME), '') = ? AND COALESCE(TRIM(KNR), '') = ?"),
               {when, who, value(trim(t.aufnahme)), pnr, test, kisnr, wannein, value(rowAufnahme), value(rowKnr)});
    db.execute(QStringLiteral("UPDATE ASTMSampleDetail SET DETAILSTATUS = 'RESOK', WannEinErg = ?, WerEinErg = ?, AUFNAHME = ? WHERE ") +
                   detailRows,
               hemora::db::Params{when, who, value(trim(t.aufnahme))} + detailKey);
}

// An AutoVue run has no row of its own: the first reading that takes it leaves one, "RESOK" under
// the run's patient identifier and the digest of its records (SENDERID), so no second reading takes
// it, whatever the file is called or when it was written. The file is read again here: what the
// screen showed must still be what the file says. A crossmatch's verdict keeps its run apart from
// the group readings', with its unit: one run answers one unit's crossmatch.
std::optional<QString> takeAutoVueRun(hemora::db::Database& db, const Take& t)
{
    using hemora::vb::trim;
    const QString pnr = trim(t.pnr), kisnr = trim(t.kisnr), wannein = trim(t.wannein), shown = trim(t.digest);
    const QString name = QFileInfo(t.file).fileName();
    const bool crossmatch = t.reading == Reading::AutoVueCrossmatch;
    const QString test = crossmatch ? QStringLiteral("AUTOVUEKP") : QStringLiteral("AUTOVUE");
    const QVariant knr = crossmatch ? QVariant(trim(t.knr)) : QVariant(), bart = crossmatch ? QVariant(trim(t.bart)) : QVariant();
    if (crossmatch && (trim(t.knr).isEmpty() || trim(t.bart).isEmpty()))
        return QStringLiteral("Das Analysenergebnis vom ") + shownStamp(wannein) + QStringLiteral(" nennt keine Konserve und wird nicht übernommen");
    QString digest;
    {
        QFile f(hemora::localPath(t.file));
        if (f.open(QIODevice::ReadOnly)) digest = Schnittstelle::RunDigest(hemora::fromAnsi(f.readAll()), kisnr);
    }
    if (shown.isEmpty() || digest != shown)
        return QStringLiteral("Die Datei ") + name + QStringLiteral(" hat sich seit dem Einlesen geändert: bitte neu einlesen");
    hemora::db::lockKey(db, QStringLiteral("ASTMSamples"), {kisnr, test, digest});
    const hemora::db::Recordset taken =
        db.query(QStringLiteral("SELECT WANNEIN, KNR FROM ASTMSamples WHERE HEMORATEST = ? AND TRIM(KISNR) = ? AND TRIM(SENDERID) = ?") +
                     db.forUpdate(),
                 {test, kisnr, digest});
    if (!taken.isEOF()) {
        const QString at = shownStamp(trim(taken.text(QStringLiteral("WANNEIN"))));
        if (crossmatch)
            return QStringLiteral("Das Analysenergebnis vom ") + at + QStringLiteral(" wurde bereits für die Konserve ") +
                   trim(taken.text(QStringLiteral("KNR"))) + QStringLiteral(" übernommen (Datei ") + name +
                   QStringLiteral("): die Kreuzprobe wird selbst bestimmt oder neu angefordert");
        return QStringLiteral("Das Analysenergebnis vom ") + at + QStringLiteral(" wurde bereits übernommen (Datei ") + name +
               QStringLiteral("): eine weitere Eingabe wird selbst bestimmt");
    }
    const auto pass = hemora::guard::GatePass<TakeoverPass>::make();
    const QVariantList owner{pnr, trim(t.aufnahme)};
    hemora::guard::grant(pass, db, {QStringLiteral("ASTMSamples"), QStringLiteral("ASTMSampleDetail")}, {pnr, test, kisnr, wannein}, owner);
    const QString when = mod_GenLibs::GetDateTime1();
    const QVariant who = userValue(t.user);
    db.execute(QStringLiteral("INSERT INTO ASTMSamples (PNR, AUFNAHME, HEMORATEST, KNR, BART, ASTMSTATUS, SENDERID, WEREIN, WANNEIN, KISNR, "
                              "AKTIV, WannEinErg, WerEinErg) VALUES (?, ?, ?, ?, ?, 'RESOK', ?, -9999, ?, ?, -1, ?, ?)"),
               {pnr, value(trim(t.aufnahme)), test, knr, bart, digest, wannein, kisnr, when, who});
    db.execute(QStringLiteral("INSERT INTO ASTMSampleDetail (PNR, AUFNAHME, HEMORATEST, KNR, BART, KISNR, WEREIN, WANNEIN, DETAILSTATUS, "
                              "SENDETYP, AKTIV, WannEinErg, WerEinErg) VALUES (?, ?, ?, ?, ?, ?, -9999, ?, 'RESOK', 'A_B', -1, ?, ?)"),
               {pnr, value(trim(t.aufnahme)), test, knr, bart, kisnr, wannein, when, who});
    return std::nullopt;
}

}  // namespace

std::optional<QString> newerOrder(hemora::db::Database& db, const QString& pnr, const QString& test, const QString& knr,
                                  const QString& filed)
{
    using hemora::vb::trim;
    const QString unit = trim(knr) == QLatin1String("-") ? QString() : trim(knr);
    const auto order = db.scalar(CASTMDBWork::newerOrderRead(QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("COALESCE(?, '')"),
                                                             QStringLiteral("?")),
                                 {trim(pnr), trim(test), unit, trim(filed)});
    if (!order || order->isNull()) return std::nullopt;
    return trim(order->toString());
}

std::optional<QString> takeOver(hemora::db::Database& db, const Take& t)
{
    using hemora::vb::trim;
    if (!db.inTransaction())
        throw hemora::HemoraError(hemora::err::InternalError, QStringLiteral("Übernahme eines Analysenergebnisses außerhalb einer Arbeitseinheit"));
    const QString pnr = trim(t.pnr), aufnahme = trim(t.aufnahme), test = trim(t.hemoraTest), kisnr = trim(t.kisnr),
                  wannein = trim(t.wannein), knr = trim(t.knr), bart = trim(t.bart);
    const QString run = QStringLiteral("Das Analysenergebnis vom ") + shownStamp(wannein);
    if (pnr.isEmpty() || test.isEmpty() || kisnr.isEmpty() || wannein.isEmpty())
        return run + QStringLiteral(" nennt keine Probe und wird nicht übernommen");
    if (t.reading == Reading::AutoVue || t.reading == Reading::AutoVueCrossmatch) return takeAutoVueRun(db, t);
    if (!readingTakes(t.reading, test))
        return run + QStringLiteral(" (Test ") + test + QStringLiteral(") gehört nicht zu dieser Eingabe und wird nicht übernommen");

    // The run's key queues the filing and every takeover of it; then its row under lock, read
    // whatever its status, so a run taken meanwhile is seen as taken.
    hemora::db::lockKey(db, QStringLiteral("ASTMSamples"), {kisnr, test, knr.isEmpty() ? QStringLiteral("-") : knr});
    const hemora::db::Recordset rows = db.query(
        QStringLiteral("SELECT AUFNAHME, ASTMSTATUS, AKTIV, KNR, BART FROM ASTMSamples WHERE TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? "
                       "AND TRIM(KISNR) = ? AND TRIM(WANNEIN) = ?") +
            db.forUpdate(),
        {pnr, test, kisnr, wannein});
    bool taken = false, open = false;
    QString rowAufnahme, rowKnr;
    for (const QVariantList& r : rows.rows()) {
        const QString status = trim(r.at(1).toString()).toUpper();
        const QString a = trim(r.at(0).toString()), k = trim(r.at(3).toString()), b = trim(r.at(4).toString());
        if (status == QLatin1String("RESOK")) taken = true;
        if (status != QLatin1String("RESULT") || r.at(2).toInt() != -1) continue;
        if (!a.isEmpty() && a != aufnahme) continue;
        const bool unitRun = !k.isEmpty() && k != QLatin1String("-");
        if (t.reading == Reading::Crossmatch ? (k != knr || (!bart.isEmpty() && !b.isEmpty() && b != bart)) : unitRun) continue;
        open = true;
        rowAufnahme = a;
        rowKnr = k;
    }
    if (!open) {
        if (taken) return run + QStringLiteral(" wurde inzwischen an einem anderen Arbeitsplatz übernommen");
        return run + QStringLiteral(" steht für diese Probe nicht mehr zur Übernahme bereit");
    }
    // A crossmatch, screening or Coombs stands on her newest run of the test (and unit): an older
    // one is outvoted by it, whichever workstation still shows it.
    if (t.reading == Reading::Crossmatch || t.reading == Reading::Screening || t.reading == Reading::Coombs) {
        const auto newer = db.scalar(QStringLiteral("SELECT MAX(WANNEIN) FROM ASTMSamples WHERE TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? "
                                                    "AND COALESCE(TRIM(KNR), '') = COALESCE(?, '') AND ASTMSTATUS IN ('RESULT', 'RESOK') AND TRIM(WANNEIN) > ?"),
                                     {pnr, test, rowKnr, wannein});
        if (newer && !newer->isNull())
            return run + QStringLiteral(" ist nicht das neueste: ein Ergebnis vom ") + shownStamp(newer->toString()) +
                   QStringLiteral(" liegt vor, es wird nicht übernommen");
    }
    // A run ordered again after this one was filed: the new order waits for its own run, and no
    // earlier order's answer stands in for it (a cancelled order retires nothing of that either).
    if (const std::optional<QString> order = newerOrder(db, pnr, test, rowKnr, wannein))
        return run + QStringLiteral(" gehört zu einem älteren Auftrag: der Auftrag vom ") + shownStamp(*order) +
               QStringLiteral(" wartet auf sein eigenes Ergebnis, es wird nicht übernommen");
    // A second reading stands on its own run: on a link with one group test per admission, a run
    // filed before the first reading was stored is the one the first reading was made from.
    if (t.reading == Reading::SecondGroup && !isSecondGroupTest(test)) {
        const auto first = db.scalar(QStringLiteral("SELECT MAX(Wanncode1) FROM patbgr_a WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                     {pnr, aufnahme});
        const QString firstAt = first && !first->isNull() ? trim(first->toString()) : QString();
        if (!firstAt.isEmpty() && wannein <= firstAt)
            return run + QStringLiteral(" ist der Lauf der Ersteingabe und wird für die Zweiteingabe nicht übernommen. "
                                        "Bitte die Zweiteingabe selbst bestimmen oder einen neuen Lauf anfordern.");
    }
    // A run its analyser corrected meanwhile is none to take: the person reads both values.
    if (const QString corrected = correctionOf(db, pnr, test, kisnr, wannein, rowKnr); !corrected.isEmpty()) return corrected;
    markTaken(db, t, rowAufnahme, rowKnr);
    return std::nullopt;
}

QString correctionOf(hemora::db::Database& db, const QString& pnr, const QString& hemoraTest, const QString& kisnr, const QString& wannein,
                     const QString& knr)
{
    using hemora::vb::trim;
    const hemora::db::Params run{trim(pnr), trim(hemoraTest), trim(kisnr), trim(wannein), value(trim(knr))};
    // Whatever became of the correction's row since (a newer answer retires the key's older rows).
    const hemora::db::Recordset corrections =
        db.query(QStringLiteral("SELECT ASTMR, AUFNAHME, KNR FROM ASTMSampleDetail WHERE ") +
                     CASTMDBWork::correctionRows(QString(), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?"),
                                                 QStringLiteral("?")) +
                     QStringLiteral(" ORDER BY WannEinErg DESC"),
                 run);
    if (corrections.isEOF()) return QString();
    QString was, now;
    AnalyseResult(corrections.text(QStringLiteral("ASTMR")), now);
    const hemora::db::Recordset sample = db.query(
        QStringLiteral("SELECT AUFNAHME, KNR FROM ASTMSamples WHERE TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? AND TRIM(KISNR) = ? AND TRIM(WANNEIN) = ? "
                       "AND COALESCE(TRIM(KNR), '') = ?"),
        run);
    // The run's admission and unit as its sample row names them, else as its correction carries them.
    const hemora::db::Recordset& named = sample.isEOF() ? corrections : sample;
    const QString aufnahme = trim(named.text(QStringLiteral("AUFNAHME"))), unit = trim(named.text(QStringLiteral("KNR")));
    if (!sample.isEOF()) {
        const hemora::db::Recordset sent = db.query(
            QStringLiteral("SELECT ASTMR FROM ASTMSampleDetail WHERE ") + kRunDetailRows +
                QStringLiteral(" AND DETAILSTATUS IN ('RESULT', 'RESOK') ORDER BY WANNEIN"),
            runDetailKey(pnr, hemoraTest, aufnahme, unit, kisnr, wannein));
        if (!sent.isEOF()) AnalyseResult(sent.text(QStringLiteral("ASTMR")), was);
    }
    if (trim(was).isEmpty()) {
        // The run's rows are stamped apart and may lie a second before or after each other: the
        // answer of the key filed nearest the run's stamp is the run's own.
        const hemora::db::Recordset near = db.query(
            QStringLiteral("SELECT ASTMR, WANNEIN FROM ASTMSampleDetail WHERE TRIM(PNR) = ? AND TRIM(HEMORATEST) = ? "
                           "AND COALESCE(TRIM(AUFNAHME), '') = ? AND COALESCE(TRIM(KNR), '') = ? AND DETAILSTATUS IN ('RESULT', 'RESOK') "
                           "AND ASTMR IS NOT NULL ORDER BY WANNEIN"),
            {trim(pnr), trim(hemoraTest), aufnahme, unit});
        const QDateTime at = QDateTime::fromString(trim(wannein), QStringLiteral("yyyy.MM.ddHH:mm:ss"));
        qint64 best = -1;
        for (const QVariantList& r : near.rows()) {
            const QDateTime filed = QDateTime::fromString(trim(r.at(1).toString()), QStringLiteral("yyyy.MM.ddHH:mm:ss"));
            const qint64 distance = at.isValid() && filed.isValid() ? std::abs(at.secsTo(filed)) : -1;
            if (distance < 0 || (best >= 0 && distance >= best)) continue;
            best = distance;
            AnalyseResult(r.at(0).toString(), was);
        }
    }
    return QStringLiteral("Das Analysenergebnis vom ") + shownStamp(wannein) + QStringLiteral(" hat der Analysator korrigiert (gesendet: ") +
           trim(was) + QStringLiteral(", Korrektur: ") + trim(now) +
           QStringLiteral(") und wird nicht übernommen: bitte von Hand eingeben oder neu anfordern");
}

}  // namespace CASTMWork
