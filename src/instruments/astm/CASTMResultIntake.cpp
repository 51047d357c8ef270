#include "instruments/astm/CASTMResultIntake.h"

#include "core/HemoraError.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "instruments/astm/CASTMDBWork.h"
#include "instruments/astm/CASTMParser.h"
#include "instruments/astm/CDBHemoraASTMTest.h"
#include "instruments/astm/COrtho.h"
#include "instruments/astm/mod_ASTMGlob.h"
#include "data/PersonMatch.h"
#include "platform/Platform.h"
#include "core/UnitOfWork.h"

#include <QDateTime>
#include <QRegularExpression>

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
    r.orthoR = hemora::settings::integer(QStringLiteral("ASTM")) == 3 &&
               hemora::settings::text(QStringLiteral("ASTMORTHORESULTTYP")) == QLatin1String("R");
    r.startChar = rtrim(hemora::settings::text(QStringLiteral("ASTM_STARTCHAR4KONS")));
    r.pilotChar = rtrim(hemora::settings::text(QStringLiteral("ASTM_PILOTID4KONS")));
    return r;
}

ResultNames resultNames(QStringView o, QStringView r, const ResultReading& rules)
{
    const auto piece = [](QStringView text, int n) {
        const auto c = CASTMCut::at(text, componentDelimiter(), n);
        return c ? c->toString() : QString();
    };
    const CASTMFields<31> of(o);
    const CASTMFields<14> rf(r);
    ResultNames n;
    n.sample = piece(rules.orthoR ? of.F(4) : of.F(3), 1);
    QString unit = rtrim(piece(of.F(3), 2));
    if (!rules.startChar.isEmpty() && unit.startsWith(rules.startChar)) unit.remove(0, rules.startChar.size());
    if (!rules.pilotChar.isEmpty() && unit.endsWith(rules.pilotChar)) unit.chop(rules.pilotChar.size());
    n.unit = unit;
    n.rTestId = rf.F(3).toString();
    n.rCode = rtrim(piece(rf.F(3), 4));
    n.oTestId = of.F(5).toString();
    n.oCode = rtrim(piece(of.F(5), 4));
    n.status = hemora::vb::trim(rf.F(9).toString()).toUpper();
    // "V" is a final result an operator approved (LIS2-A2): final like "F".
    if (n.status == QLatin1String("V")) n.status = QStringLiteral("F");
    n.completed = hemora::vb::trim(rf.F(13).toString());
    return n;
}

namespace {

// The one active "WAITR" row of the sample number, program test code and unit; without a unit only
// an order that names none. None when there is none or several.
std::optional<cASTMSamples> waitingOrderFor(const QString& kisnr, const QString& hemoraTest, const QString& knr,
                                            hemora::db::Database& db)
{
    if (blank(kisnr) || blank(hemoraTest)) return std::nullopt;
    CSQLWheres w;
    w.Add(QStringLiteral("KISNR = ?"), QString(), {rtrim(kisnr)});
    w.Add(QStringLiteral("HEMORATEST = ?"), QString(), {rtrim(hemoraTest)});
    w.Add(QStringLiteral("ASTMSTATUS = 'WAITR'"));
    const QString unit = rtrim(knr);
    if (!unit.isEmpty() && unit != QLatin1String("-")) w.Add(QStringLiteral("KNR = ?"), QString(), {unit});
    else w.Add(QStringLiteral("COALESCE(KNR, '') IN ('', '-')"));
    w.Add(QStringLiteral("aktiv = -1"));
    CASTMDBWork gw;
    const cASTMSampless rows = gw.QueryASTMSamples(w, CSQLOrderBys(), db);
    // A failed read is no "no order": the caller must not take the result as unfiled.
    gw.RaiseError();
    if (rows.Count() != 1) return std::nullopt;
    return *rows.Item(1);
}

// The stored answers of a sample number, test and unit, newest first: each detail row with its R
// and O lines.
struct StoredAnswer {
    QString o, r;
};
QList<StoredAnswer> storedAnswers(const QString& kisnr, const QString& hemoraTest, const QString& knr, hemora::db::Database& db)
{
    const QString unit = rtrim(knr).isEmpty() ? QStringLiteral("-") : rtrim(knr);
    hemora::db::Recordset rows = db.query(
        QStringLiteral("SELECT d.ASTMO, d.ASTMR FROM ASTMSamples s JOIN ASTMSampleDetail d ON d.PNR = s.PNR AND "
                       "COALESCE(d.AUFNAHME, '') = COALESCE(s.AUFNAHME, '') AND d.HEMORATEST = s.HEMORATEST AND "
                       "COALESCE(d.KNR, '') = COALESCE(s.KNR, '') WHERE s.KISNR = ? AND s.HEMORATEST = ? AND "
                       "s.ASTMSTATUS IN ('RESULT', 'RESOK') AND s.WEREIN = -9999 AND d.DETAILSTATUS IN ('RESULT', 'RESOK') AND "
                       "(COALESCE(s.KNR, '') = ? OR (? = '-' AND COALESCE(s.KNR, '') = '')) ORDER BY d.WANNEIN DESC"),
        {rtrim(kisnr), rtrim(hemoraTest), unit, unit});
    QList<StoredAnswer> out;
    for (; !rows.isEOF(); rows.MoveNext()) out << StoredAnswer{rows.text(QStringLiteral("ASTMO")), rows.text(QStringLiteral("ASTMR"))};
    return out;
}

// The R line an Ortho run is stored with: each M record's score strength at the result position its
// position maps to, rebuilt into the data value; "" when the group maps to no test.
QString orthoResultLine(const ReceivedResult& x, QString& hemoraTest, hemora::db::Database& db)
{
    QString value, orthoTest, erg1_3, erg5_end;
    AnalyseResultOrtho(x.r, value, orthoTest, erg1_3, erg5_end);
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

// The answer's patient record names a person in field 3 and in field 6: each one given must be the
// order's, else the answer is refused naming both, and the order waits for its own patient's answer.
QString otherPerson(const cASTMSamples& order, const QString& pLine, hemora::db::Database& db)
{
    const QStringList got = pLine.split(QLatin1Char('|'));
    QStringList named;
    for (int field : {2, 5})
        if (QString name = hemora::vb::trim(got.value(field)); !name.isEmpty()) named << name.replace(QLatin1Char('^'), QLatin1Char(' '));
    if (named.isEmpty()) return QString();
    // The patient record we sent with this order, not an earlier answer's.
    const auto sent = db.scalar(QStringLiteral("SELECT ASTMP FROM ASTMSampleDetail WHERE PNR = ? AND AUFNAHME = ? AND HEMORATEST = ? "
                                               "AND COALESCE(KNR, '') = ? AND DETAILSTATUS = 'NEW' AND AKTIV = -1 ORDER BY WANNEIN DESC"),
                                {order.Pnr, order.AUFNAHME, order.HemoraTest, order.KNR.isNull() ? QString(QLatin1String("")) : order.KNR});
    const QString ours = sent && !sent->isNull() ? hemora::vb::trim(sent->toString().split(QLatin1Char('|')).value(2)) : QString();
    for (const QString& name : named)
        if (!person::sameName(name, ours))
            return QStringLiteral("Ergebnis nicht übernommen: der Auftrag von Patient ") + hemora::vb::trim(order.Pnr) + QStringLiteral(" (") +
                   ours + QStringLiteral(") und das Ergebnis (") + name + QStringLiteral(") nennen verschiedene Patienten.");
    return QString();
}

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
    ReceivedResult current;
    bool haveO = false, haveR = false;  // of the current P and O
    int n = 0;
    const auto refuse = [&](const QString& reason) {
        msg.results.clear();
        msg.refused = QStringLiteral("Ergebnisdatei ") + (file.isEmpty() ? QStringLiteral("-") : file) +
                      QStringLiteral(" nicht übernommen: ") + reason + kCrLf + QStringLiteral("Zeile: %1 Sender: ").arg(n) + from;
        return msg;
    };
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // Whole only with an L after its last record, whichever that is: a file still being written may
    // stop after any record, or inside one.
    msg.whole = false;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (!it->isEmpty()) {
            msg.whole = it->startsWith(QLatin1String("L|"));
            break;
        }
    for (const QString& line : lines) {
        ++n;
        if (line.isEmpty()) continue;
        const QChar type = line.at(0);
        if (!QStringLiteral("HPORMCL").contains(type)) return refuse(QStringLiteral("Satzart ") + type);
        // A continuation ("M-") or any line cut after its type letter is no record of its own.
        if (line.size() < 2 || line.at(1) != QLatin1Char('|')) return refuse(QStringLiteral("Satzart ") + type + QStringLiteral(" ohne Feldtrenner"));
        switch (type.unicode()) {
        case 'H': {
            const QString delimiters = line.section(QLatin1Char('|'), 1, 1);
            AnalyseHeader(line, from);
            if (delimiters.size() < 2 || delimiters.at(1) != QLatin1Char('^'))
                return refuse(QStringLiteral("Kopfsatz erklärt andere Trennzeichen als \"|\" und \"^\""));
            break;
        }
        case 'P':
            current = ReceivedResult();
            current.p = line;
            haveO = haveR = false;
            break;
        case 'O':
            current.o = line;
            current.r.clear();
            current.m.clear();
            haveO = true;
            haveR = false;
            break;
        case 'R':
            if (!haveO) return refuse(QStringLiteral("Satzart R"));
            current.r = line;
            current.m.clear();
            msg.results << current;
            haveR = true;
            break;
        case 'M':
            if (!haveR) return refuse(QStringLiteral("Satzart M"));
            msg.results.last().m << line;
            break;
        case 'L': break;
        case 'C': break;  // a comment carries no result
        }
    }
    for (ReceivedResult& x : msg.results) {
        x.sender = from;
        x.file = file;
        x.whole = msg.whole;
    }
    return msg;
}

ResultOrder orderForResult(const ReceivedResult& x, hemora::db::Database& db)
{
    const ResultNames n = resultNames(x.o, x.r, ResultReading::current());
    const auto refuse = [&](const QString& reason, const QString& test) {
        const QString text = reason + kCrLf + QStringLiteral("Datei: ") + (x.file.isEmpty() ? QStringLiteral("-") : x.file) +
                             QStringLiteral(" Sender: ") + x.sender + QStringLiteral(" AZ: ") + n.sample + QStringLiteral(" Test: ") +
                             test + QStringLiteral(" Konserve: ") + n.unit;
        mod_ASTMGlob::WriteASTMErrLog(text, QString());
        return ResultOrder(Refused{text});
    };
    const QString tests = n.oCode.isEmpty() || n.oCode == n.rCode ? n.rTestId : n.rTestId + QStringLiteral(" / ") + n.oTestId;
    if (!x.whole)
        return refuse(QStringLiteral("Ergebnisdatei ") + x.file + QStringLiteral(" ohne Abschlusssatz nicht übernommen"), tests);
    // Only a final result (or the correction of one) answers; "X" is a test not done.
    if (!n.status.isEmpty() && n.status != QLatin1String("F") && n.status != QLatin1String("C"))
        return refuse(QStringLiteral("Ergebnis mit Status ") + n.status + QStringLiteral(" nicht übernommen"), tests);

    // The test is the one the R names; an O naming another gives no answer to either.
    QString hemoraTest, rLine = x.r;
    if (hemora::settings::integer(QStringLiteral("ASTM")) == 3) rLine = orthoResultLine(x, hemoraTest, db);
    else hemoraTest = HemoraTestFor(n.rTestId, db);
    if (hemoraTest.isEmpty()) return refuse(QStringLiteral("Keine eindeutige Testzuordnung für: ") + n.rTestId, tests);
    const QString oTest = hemora::settings::integer(QStringLiteral("ASTM")) == 3 || blank(n.oTestId) ? QString() : HemoraTestFor(n.oTestId, db);
    if ((!n.oCode.isEmpty() && n.oCode.compare(n.rCode, Qt::CaseInsensitive) != 0) || (!oTest.isEmpty() && oTest != hemoraTest))
        return refuse(QStringLiteral("Ergebnis nicht übernommen: das Ergebnis nennt den Test ") + n.rTestId +
                          QStringLiteral(", sein Auftrag den Test ") + n.oTestId,
                      tests);

    const auto taken = [&] {
        for (const StoredAnswer& a : storedAnswers(n.sample, hemoraTest, n.unit, db))
            if (a.o == x.o && a.r == rLine) return true;
        return false;
    };
    const std::optional<cASTMSamples> order = waitingOrderFor(n.sample, hemoraTest, n.unit, db);
    if (!order) {
        if (taken()) return AlreadyFiled{};
        if (n.status == QLatin1String("C")) {
            const QList<StoredAnswer> stored = storedAnswers(n.sample, hemoraTest, n.unit, db);
            if (!stored.isEmpty()) {
                QString value;
                AnalyseResult(stored.first().r, value);
                return refuse(QStringLiteral("Korrektur nicht übernommen für AZ: ") + rtrim(n.sample) + QStringLiteral(" Test: ") +
                                  hemoraTest + QStringLiteral(" Konserve: ") + n.unit + QStringLiteral(", gespeichert: ") + value,
                              tests);
            }
        }
        return refuse(noOrderText(n.sample, hemoraTest, n.unit), tests);
    }
    // The Ortho link's P record carries the day number, not a name.
    if (hemora::settings::integer(QStringLiteral("ASTM")) != 3)
        if (const QString other = otherPerson(*order, x.p, db); !other.isEmpty()) return refuse(other, tests);
    // A file taken up again, or sent again: an old answer never answers a new order.
    if (taken()) return AlreadyFiled{};
    if (const QDateTime done = analyserTime(n.completed); done.isValid()) {
        const QDateTime sent = QDateTime::fromString(order->WANNEIN, QStringLiteral("yyyy.MM.ddHH:mm:ss"));
        if (sent.isValid() && done < sent)
            return refuse(QStringLiteral("Ergebnis vom ") + done.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                              QStringLiteral(" älter als der Auftrag vom ") + sent.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) +
                              QStringLiteral(" nicht übernommen"),
                          tests);
    }
    return Filing{*order, hemoraTest, n.unit, rLine};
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

}  // namespace CASTMWork
