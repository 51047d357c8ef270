// The KIS findings text file: header record, the fixed lines, Rh formula with its weak-D remarks,
// Kell, and the serology and transfusion blocks of the patient; in the standard layout and in the
// customer layout, which shares everything but its header record, lines 1 to 3 and the long results.
#include "hospital/exports/FindingsExports.h"

#include "core/PeerFolders.h"
#include "core/Clock.h"
#include "core/Globals.h"
#include "core/AnsiFile.h"
#include "core/BesideFile.h"
#include "core/Proc.h"
#include "data/PersonMatch.h"
#include "core/Settings.h"
#include "core/VbStrings.h"
#include "data/Module7_lookups.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"
#include "reports/HMLOCREP_1_befund.h"
#include "reports/ReportEngine.h"

#include <QDir>
#include <QFileInfo>

namespace HMLOCREP_1 {

using namespace hemora;
using vb::rtrim;
using vb::trim;

namespace {

const QString kIndent(24, QLatin1Char(' '));

// Trimmed, blank-padded and cut to n characters.
QString pad(const QString& value, int n) { return trim(value).leftJustified(n, QLatin1Char(' '), true); }

// A column that must hold a value: NULL (or no row) is an error.
QString need(const db::Recordset& rs, const char* column)
{
    const QVariant v = rs.field(QString::fromLatin1(column));
    if (v.isNull()) throw HemoraError(err::InvalidUseOfNull, err::text(err::InvalidUseOfNull));
    return v.toString();
}

// Every record stays one line: line breaks inside a text become blanks.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// The entry date of a row id (characters 13 to 22, yyyy.mm.dd) as dd.mm.yyyy.
QString rowDate(const QString& id)
{
    const QString d = id.mid(12, 10);
    return d.mid(8, 2) + QLatin1Char('.') + d.mid(5, 2) + QLatin1Char('.') + d.left(4);
}

// The open findings file and its running line numbers.
struct Lines {
    QFile& ff;
    QString BT;
    short zeile;

    void numbered(const QString& content)
    {
        WriteZeile(BT + zeilenFeld(zeile) + content, ff);
        if (zeile == 32767) throw HemoraError(err::Overflow, err::text(err::Overflow));
        ++zeile;
    }
    void result(const QString& aufnahme, const QString& date, const QString& text)
    {
        numbered(QStringLiteral("    ") + aufnahme + QStringLiteral("    ") + date + QStringLiteral("  ") + text);
    }
    void dateOnly(const QString& aufnahme, const QString& date)
    {
        numbered(QStringLiteral("    ") + aufnahme + QStringLiteral("    ") + date);
    }
    void remark(const QString& text) { numbered(kIndent + text); }
    void empty() { numbered(QString()); }
    // A text of more than 48 characters goes to continuation lines.
    void wrapped(const QString& text) { format_anm(text, zeile, ff, BT); }
    bool varden = false;  // the customer layout
    // A long result: the standard file puts a date-only line before the continuation lines, the
    // customer file its first piece on that line.
    void longText(const QString& aufnahme, const QString& date, const QString& text)
    {
        if (!varden) {
            dateOnly(aufnahme, date);
            wrapped(text);
            return;
        }
        format_anm_Varden(text, zeile, ff, BT, BT + zeilenFeld(zeile) + QStringLiteral("    ") + aufnahme + QStringLiteral("    ") + date);
    }
};

// A numbered step of a writer: the standard file's steps report to the error handler, the customer
// file's errors reach its caller.
using Step = std::function<void(int, const std::function<void()>&)>;

// The serology and transfusion blocks, each one step of the writer.
void serologyBlocks(const Step& p, Lines& out, const QString& kisnr, const QString& Pnr, Database& db1)
{
    QString von, bis;
    p(20, [&] { Module7::get_aufnahme_max_min(kisnr, Pnr, von, bis, db1); });
    // The range-restricted reads: the case must belong to an active admission of the patient.
    const auto inRange = [&](const char* column, db::Params& params) {
        const QString cond = Module7::aufnahmeRangeCondition(QString::fromLatin1(column), von, bis, params);
        if (cond.isEmpty())
            throw HemoraError(err::NoCurrentRecord, err::text(err::NoCurrentRecord) + QStringLiteral(": ") + kisnr);
        return cond;
    };

    // Antibody screening: the highest admission's result.
    p(21, [&] {
        db::Params params{Pnr};
        const QString range = inRange("aufnahme", params);
        db::Recordset rs = db1.query(QStringLiteral("SELECT erg, intaks, aufnahme FROM ak_scree WHERE pnr = ? AND ") + range +
                                         QStringLiteral(" AND erg IS NOT NULL AND aktiv = -1 ORDER BY aufnahme"),
                                     params);
        if (rs.isEOF()) return;
        rs.MoveLast();
        out.numbered(QStringLiteral("Antikörper Suchtest"));
        out.result(trim(need(rs, "aufnahme")), rowDate(rs.text(QStringLiteral("intaks"))), oneLine(need(rs, "erg")));
        out.empty();
    });

    // Antibody differentiation, every admission of the patient.
    p(22, [&] {
        db::Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, befund, intak, wannein, verdacht FROM ak_befun "
                                                    "WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme DESC"),
                                     {Pnr});
        if (rs.isEOF()) return;
        out.numbered(QStringLiteral("Antikörperdifferenzierung"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            QString date = rowDate(rs.text(QStringLiteral("intak")));
            const QString befund = rs.text(QStringLiteral("befund"));
            const QString wannein = rs.text(QStringLiteral("wannein"));
            if (trim(befund).isEmpty()) {
                if (trim(wannein).isEmpty() && rs.field(QStringLiteral("verdacht")).toInt() != 0)
                    out.result(need(rs, "aufnahme"), date, QStringLiteral("Verdacht auf irreguläre Antikörper"));
                continue;
            }
            const QString text = oneLine(trim(befund));
            if (rtrim(wannein).size() >= 10) date = rowDate(QString(12, QLatin1Char(' ')) + wannein.left(10));
            if (text.size() > 48) out.longText(need(rs, "aufnahme"), date, text);
            else out.result(need(rs, "aufnahme"), date, text);
            const db::Recordset anm = db1.query(QStringLiteral("SELECT anm FROM ak_anm WHERE pnr = ? AND aufnahme = ? "
                                                               "AND aktiv = -1 ORDER BY intpd DESC"),
                                                {Pnr, rs.field(QStringLiteral("aufnahme"))});
            for (db::Recordset r = anm; !r.isEOF(); r.MoveNext()) {
                QString a = trim(need(r, "anm"));
                Module8::commacheck(a);
                if (a.size() > 48) out.wrapped(a);
                else out.remark(a);
            }
        }
        out.empty();
    });
    p(23, [] { platform::DoEvents(); });

    // Direct Coombs.
    p(24, [&] {
        db::Params params{Pnr};
        const QString range = inRange("aufnahme", params);
        db::Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, erg, intdc FROM dcoombs WHERE pnr = ? AND ") + range +
                                         QStringLiteral(" AND aktiv = -1 ORDER BY aufnahme DESC"),
                                     params);
        if (rs.isEOF()) return;
        bool header = false;
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("erg"))) continue;
            if (!header) out.numbered(QStringLiteral("Direkter Coombs"));
            header = true;
            out.result(trim(need(rs, "aufnahme")), rowDate(rs.text(QStringLiteral("intdc"))), oneLine(rs.text(QStringLiteral("erg"))));
        }
        out.empty();
    });
    p(25, [] { platform::DoEvents(); });

    // Monospecific Coombs and ICT/SGP: the first row of each admission, with the raw detail values.
    const bool detail = settings::integer(QStringLiteral("DETAIL_BEI_BLUTGRUPPE")) == 1;
    const auto perAdmission = [&](const char* table, const char* bereich, const char* title, bool cells) {
        db::Params params{Pnr};
        const QString range = inRange("aufnahme", params);
        db::Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, erg, intdc FROM ") + QString::fromLatin1(table) +
                                         QStringLiteral(" WHERE pnr = ? AND ") + range +
                                         QStringLiteral(" AND aktiv = -1 ORDER BY aufnahme DESC"),
                                     params);
        if (rs.isEOF()) return;
        bool header = false;
        QString last;
        bool first = true;
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("aufnahme"))) continue;
            const QString auf = rs.text(QStringLiteral("aufnahme"));
            if (!first && auf == last) continue;
            first = false;
            last = auf;
            if (rs.isNull(QStringLiteral("erg"))) continue;
            QString result = oneLine(rs.text(QStringLiteral("erg")));
            if (detail) {
                const db::Recordset d = db1.query(QStringLiteral("SELECT art, ergebnis FROM rohdata WHERE bereich = ? "
                                                                 "AND pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                                  {QString::fromLatin1(bereich), Pnr, auf});
                QString slot[4];
                for (db::Recordset r = d; !r.isEOF(); r.MoveNext()) {
                    if (r.isNull(QStringLiteral("ergebnis"))) continue;
                    if (!header) out.numbered(QString::fromUtf8(title));
                    header = true;
                    const QString art = trim(r.text(QStringLiteral("art")));
                    const QString value = art + QLatin1Char(' ') + oneLine(trim(r.text(QStringLiteral("ergebnis"))));
                    if (!cells) {
                        result += QStringLiteral(", ") + value;
                        continue;
                    }
                    static const char* const names[4] = {"A1", "A2", "B", "0"};
                    for (int i = 0; i < 4; ++i)
                        if (art == QLatin1String(names[i])) slot[i] = value;
                }
                if (cells && !d.isEOF())
                    result += QStringLiteral(", ") + slot[0] + QStringLiteral(", ") + slot[1] + QStringLiteral(", ") + slot[2] +
                              QStringLiteral(", ") + slot[3];
            }
            if (out.varden && trim(result).size() > 48) out.longText(trim(auf), rowDate(rs.text(QStringLiteral("intdc"))), trim(result));
            else out.result(trim(auf), rowDate(rs.text(QStringLiteral("intdc"))), trim(result));
        }
        out.empty();
    };
    p(26, [&] {
        perAdmission("mcoombs", "MCMBS", "Monospezifischer Coombs", false);
        if (out.varden) platform::DoEvents();
    });
    p(27, [&] { perAdmission("coombs", "ICTSGP", "ICT/SGP", true); });

    // Annotations.
    p(28, [&] {
        db::Params params{Pnr};
        const QString range = inRange("aufnahme", params);
        db::Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, anm1, intpd FROM dat_an WHERE pnr = ? AND ") + range +
                                         QStringLiteral(" AND aktiv = -1 ORDER BY aufnahme DESC"),
                                     params);
        if (rs.isEOF()) return;
        out.numbered(QStringLiteral("Anmerkung"));
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("anm1"))) continue;
            QString text = trim(rs.text(QStringLiteral("anm1")));
            Module8::commacheck(text);
            if (text.size() > 48) {
                out.dateOnly(trim(need(rs, "aufnahme")), rowDate(rs.text(QStringLiteral("intpd"))));
                out.wrapped(text);
            } else if (!text.isEmpty()) {
                out.result(trim(need(rs, "aufnahme")), rowDate(rs.text(QStringLiteral("intpd"))), text);
            }
        }
        out.empty();
    });

    // Transfused products, newest administration first; no empty line after them.
    p(29, [&] {
        db::Params params{Pnr};
        const QString range = inRange("aufnahme", params);
        db::Recordset rs = db1.query(QStringLiteral("SELECT aufnahme, knr, bart, veradat FROM verabr_k WHERE pnr = ? AND ") +
                                         range +
                                         QStringLiteral(" AND st_verni = 0 AND aktiv = -1 ORDER BY veradatum DESC, aufnahme DESC"),
                                     params);
        bool header = false;
        for (; !rs.isEOF(); rs.MoveNext()) {
            if (rs.isNull(QStringLiteral("aufnahme"))) continue;
            if (!header) out.numbered(QStringLiteral("Blutprodukte"));
            header = true;
            QString langname;
            Module7::get_blutart_langbezeichnung(trim(rs.text(QStringLiteral("bart"))), langname, db1);
            const QString knr = oneLine(trim(rs.text(QStringLiteral("knr"))));
            out.numbered(QStringLiteral("    ") + trim(rs.text(QStringLiteral("aufnahme"))) + QStringLiteral("    ") +
                         oneLine(trim(rs.text(QStringLiteral("veradat")))) + QStringLiteral("  ") +
                         (knr.size() > 12 ? knr.right(12) : knr.rightJustified(12, QLatin1Char(' '))) + QStringLiteral("  ") +
                         langname);
        }
    });
}

// The weak-D remark pairs of the findings file.
struct WeakD {
    const char* marker;
    const char* first;
    const char* second;
};
constexpr WeakD kWeakD[] = {
    {"Du", "Du = als Spender Rhesus POSITIV", "Du = als Empfänger Rhesus NEGATIV"},
    {"Dw", "Dweak = als Spender Rhesus POSITIV", "Dweak = als Empfänger Rhesus NEGATIV"},
    {"D6", "D(VI) = als Spender Rhesus POSITIV", "D(VI) = als Empfänger Rhesus NEGATIV"},
    {"Dp", "Dpartial = als Spender Rhesus POSITIV", "Dpartial = als Empfänger Rhesus NEGATIV"},
};

// Steps 11 to 13 of both layouts: weak-D remarks, weak-D long text and formula line, the Kell line,
// the empty line.
void formulaAndKell(const Step& p, Lines& out, const QString& rh, QString& rhform, const QString& Kell,
                    const db::Recordset& master, bool rhPosNeg, const QString& Pnr, Database& db1)
{
    // 11. Rh formula: weak-D remarks, weak-D long text, formula line.
    p(11, [&] {
        if (trim(rhform).isEmpty()) return;
        const bool posText = rh.contains(QLatin1Char('+')) || rh.toUpper().contains(QLatin1String("POS"));
        if (!rhPosNeg && !posText) {
            for (const WeakD& w : kWeakD) {
                if (!rhform.contains(QLatin1String(w.marker))) continue;
                out.remark(QString::fromUtf8(w.first));
                out.remark(QString::fromUtf8(w.second));
                break;
            }
        }
        const bool dwLang = settings::integer(QStringLiteral("DWLANG")) == 1;
        if (dwLang) {
            QString f = rtrim(rhform);
            if ((f.size() == 6 && f.mid(2, 2) != QLatin1String("dd")) || (f.size() == 7 && f.mid(3, 2) != QLatin1String("dd"))) {
                const QString lang = rtrim(GetDWLang(Pnr, db1));
                if (!lang.isEmpty()) {
                    if (f.size() == 6) f = f.left(2) + QLatin1Char(' ') + lang + QLatin1Char(' ') + f.mid(4, 2);
                    if (f.size() == 7) f = f.left(3) + QLatin1Char(' ') + lang + QLatin1Char(' ') + f.mid(5, 2);
                    rhform = f;
                }
            }
        }
        out.numbered(QStringLiteral("Rh-Formel:              ") + (dwLang ? trim(rhform) : trim(need(master, "rh"))));
    });
    // 12. Kell.
    p(12, [&] {
        if (!trim(Kell).isEmpty()) out.numbered(QStringLiteral("Kell:                   ") + Kell);
    });
    // 13. The empty line.
    p(13, [&] { out.empty(); });
}

// The name of the file for a moment.
QString fileNameAt(const QString& head, const QDateTime& at, const QString& ext)
{
    return localPath(head + at.toString(QStringLiteral("ddMMyyHHmmss")) + QLatin1Char('.') + ext);
}

// Moves the finished file into its place; a name taken in the same second takes the next second's.
void moveInAt(const hemora::Released& r, BesideFile& beside, const QString& head, QDateTime at, const QString& ext)
{
    for (int i = 0; i < 86400; ++i, at = at.addSecs(1))
        if (beside.tryMoveIn(r, fileNameAt(head, at, ext))) return;
    throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + beside.besideName());
}

}  // namespace

void befundschreiben(const hemora::Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, const QString& Kell,
                     const QString& station, const QString& Pnr, const QString& jobnr, Database& db1)
{
    r.require();
    Proc p("[HMLOCREP_1] Sub befundschreiben(kisnr As String, BGR As String, rh As String, rhform As String, Kell As "
           "String, station As String, Pnr As String, jobnr As String, db1 As Database)",
           {{"kisnr", kisnr}, {"BGR", BGR}, {"rh", rh}, {"rhform", rhform}, {"Kell", Kell}, {"station", station},
            {"Pnr", Pnr}, {"jobnr", jobnr}, {"db1", objParam}});
    // 1. Gate: the second reader of the latest blood group.
    bool gate = false;
    p(1, [&] {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme DESC"), {rtrim(Pnr)});
        gate = !rs.isEOF() && !rs.isNull(QStringLiteral("code2")) && settings::readNumber(rs.text(QStringLiteral("code2"))) > 0;
    });
    if (!gate || p.left()) return;

    QString inst[7];
    db::Recordset master;
    QString prename, posNeg = QStringLiteral("0");
    const bool rhPosNeg = settings::integer(QStringLiteral("RHPOSNEG")) == 1;
    // The values the file is made of: a read gone on from after an error writes no file (below).
    const Proc::Outcome read = Proc::outcomeOf([&] {
        // 2. The institution values.
        p(2, [&] {
            platform::DoEvents();
            const db::Recordset rs =
                db1.query(QStringLiteral("SELECT INSTNAME, ABTEILUNG, GESLEITER, ORT, TEL, PLZ, ACC FROM whoami WHERE aktiv = -1"));
            if (rs.isEOF()) return;
            for (int i = 0; i < 7; ++i) inst[i] = trim(rs.text(rs.columns().at(i)));
        });

        // 3. The master row, prename and donor/recipient flag.
        p(3, [&] {
            master = db1.query(QStringLiteral("SELECT intpst, Name, vorname, gdat, GESCHLECHT, BGR, rh, rhPosNeg FROM patstamm "
                                              "WHERE pnr = ? AND aktiv = -1"),
                               {rtrim(Pnr)});
            if (master.isEOF()) return;
            Module7::GET_PRENAME(need(master, "intpst"), prename, db1);
            if (rhPosNeg && !master.isNull(QStringLiteral("rhPosNeg"))) {
                posNeg = trim(master.text(QStringLiteral("rhPosNeg")));
                if (posNeg == QLatin1String("1")) posNeg = QStringLiteral("-1");
            }
        });
    });
    const QString &instName = inst[0], &abteilung = inst[1], &leiter = inst[2], &ort = inst[3], &tel = inst[4],
                  &plz = inst[5], &acc = inst[6];

    // 4. Case prefix and patient id; a case number that is no plain file name writes no file.
    const QString kis = trim(kisnr);
    const QString id = kis.size() > 7 ? kis.right(8) : QString();
    const QString prefix = kis.size() > 7 ? kis.left(kis.size() - 8) : QString();
    const QString P3 = pad(prefix, 3), I8 = pad(id, 8);
    const QString BT = QStringLiteral("BT        ") + P3 + I8;
    p.guard(4, [&] {
        reports::fileNamePart(kis);
        // A case that belongs to another hospital patient by now never carries her finding.
        if (const QString refusal = person::findingCaseRefusal(db1, Pnr, kis); !refusal.isEmpty()) throw HemoraError(err::InternalError, refusal);
    });

    // 5./6. File name and the new file, written beside its place until it is complete.
    BesideFile beside;
    QFile& ff = beside.file();
    const QDateTime now = clock::now();
    const QString head = peerFolder(PeerFolder::RepExport) + settings::text(QStringLiteral("REP_EXPORT_FNAME")) + P3 + I8;
    const QString ext = settings::text(QStringLiteral("REP_EXPORT_EXT"));
    p.guard(5, [&] { beside.open(fileNameAt(head, now, ext)); });
    if (p.left()) return;
    Lines out{ff, BT, 13};
    const auto line = [&](int n, const QString& content) { WriteZeile(BT + zeilenFeld(n) + content, ff); };
    const Step step = [&p](int n, const std::function<void()>& body) { p(n, body); };

    // A step gone on from after an error, also one of a procedure it called, leaves lines out:
    // such a file never reaches the export folder.
    const Proc::Outcome outcome = Proc::outcomeOf([&] {
        // 7. Header record.
        p(7, [&] {
            const QString sex = trim(need(master, "GESCHLECHT"));
            WriteZeile(QStringLiteral("BK        ") + P3 + I8 + QStringLiteral("BLUTDEPOT  BGS") + QString(24, QLatin1Char(' ')) +
                           now.toString(QStringLiteral("dd.MM.yyyy")) + now.toString(QStringLiteral("HH:mm:ss")) +
                           pad(need(master, "gdat"), 10) + (sex.isEmpty() ? QStringLiteral(" ") : sex.left(1)) +
                           pad(need(master, "Name"), 25) + pad(need(master, "vorname"), 15) + pad(prename, 25),
                       ff);
        });
        // 8./9. Lines 1 to 12.
        p(8, [&] {
            const QString today = now.toString(QStringLiteral("dd.MM.yyyy"));
            line(1, QString());
            line(2, QStringLiteral("Station:     ") + pad(station, 26) + instName);
            line(3, QStringLiteral("Pat-Id:      ") + pad(kis, 26) + abteilung);
            line(4, QStringLiteral("Name:        ") + pad(need(master, "Name"), 26) + leiter);
            line(5, QStringLiteral("Vorname:     ") + pad(need(master, "vorname"), 26) + QStringLiteral("Ort:  ") + plz +
                        QLatin1Char(' ') + ort);
            line(6, QStringLiteral("Geb.Dat.:    ") + pad(need(master, "gdat"), 26) + QStringLiteral("Tel.: ") + tel);
            line(7, QString(39, QLatin1Char(' ')) + acc);
            line(8, QString());
            line(9, QStringLiteral("BLUTGRUPPENANALYSE VOM ") + today);
            line(10, QString());
        });
        p(9, [&] {
            if (rhPosNeg && posNeg == QLatin1String("-1")) rh = QStringLiteral("als Empfänger neg. / als Spender pos.");
        });
        p(10, [&] {
            line(11, QStringLiteral("Blutgruppe:             ") + need(master, "BGR").left(2));
            line(12, QStringLiteral("Rhesus:                 ") + rh);
        });

        formulaAndKell(step, out, rh, rhform, Kell, master, rhPosNeg, Pnr, db1);
        // 14. The serology and transfusion blocks.
        if (!p.left()) serologyBlocks(step, out, kisnr, Pnr, db1);
    });
    // 15. Close and move into place; the temporary file is removed otherwise.
    if (p.left()) return;
    if (read != Proc::Completed || outcome != Proc::Completed) {
        platform::MsgBox(QStringLiteral("Fehler bei der Befunddatei - Befund wird NICHT gesendet\r\nPat-Id = ") + kis,
                         platform::vbCritical, QStringLiteral("KIS-Befund"));
        return;
    }
    p(30, [&] {
        const bool ok = ff.flush();
        ff.close();
        if (!ok) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + ff.fileName());
        moveInAt(r, beside, head, now, ext);
    });
}

void befundschreiben_Varden(const hemora::Released& r, const QString& kisnr, const QString& BGR, QString& rh, QString& rhform, QString& Kell,
                            const QString& station, const QString& Pnr, const QString& jobnr, Database& db1)
{
    r.require();
    Q_UNUSED(BGR);
    Q_UNUSED(jobnr);
    // No error handler of its own: every error reaches the caller's, and the file being written is
    // removed on the way out, so the hospital system never collects a part of it.
    const Step step = [](int, const std::function<void()>& body) { body(); };

    // 1. The ward's account field.
    const QString konto = pad(Module7::GetKonto4Station(station, db1), 20);
    // 2. Gate: the second reader of the latest blood group.
    {
        const db::Recordset rs = db1.query(
            QStringLiteral("SELECT code2 FROM patbgr_a WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme DESC"), {rtrim(Pnr)});
        if (rs.isEOF() || rs.isNull(QStringLiteral("code2")) || settings::readNumber(rs.text(QStringLiteral("code2"))) <= 0) return;
    }
    // 3. The master row, prename and donor/recipient flag.
    platform::DoEvents();
    const bool rhPosNeg = settings::integer(QStringLiteral("RHPOSNEG")) == 1;
    const db::Recordset master = db1.query(
        QStringLiteral("SELECT intpst, Name, vorname, gdat, GESCHLECHT, BGR, rh, rhPosNeg FROM patstamm WHERE pnr = ? AND aktiv = -1"),
        {rtrim(Pnr)});
    QString prename, posNeg = QStringLiteral("0");
    if (!master.isEOF()) {
        Module7::GET_PRENAME(need(master, "intpst"), prename, db1);
        if (rhPosNeg && !master.isNull(QStringLiteral("rhPosNeg"))) {
            posNeg = trim(master.text(QStringLiteral("rhPosNeg")));
            if (posNeg == QLatin1String("1")) posNeg = QStringLiteral("-1");
        }
    }

    // 4. Case prefix, patient id, the key field and the record prefix; a case number that is no plain
    // file name writes no file.
    const QString kis = trim(kisnr);
    const QString id = kis.size() > 7 ? kis.right(8) : QString();
    const QString prefix = kis.size() > 7 ? kis.left(kis.size() - 8) : QString();
    const QString P3 = pad(prefix, 3), I8 = pad(id, 8);
    const QString key = settings::integer(QStringLiteral("BGRBEFUND_VARDEN_ISH")) == 1
                            ? kisnr.leftJustified(11, QLatin1Char(' '), true)
                            : P3 + I8;
    const QString BT = QStringLiteral("BT        ") + key;
    reports::fileNamePart(kis);
    if (const QString refusal = person::findingCaseRefusal(db1, Pnr, kis); !refusal.isEmpty()) throw HemoraError(err::InternalError, refusal);

    // 5. File name (P3 without its trailing blanks) and the new file, beside its place until complete.
    BesideFile beside;
    QFile& ff = beside.file();
    const QDateTime now = clock::now();
    const QString head =
        peerFolder(PeerFolder::RepExport) + settings::text(QStringLiteral("REP_EXPORT_FNAME")) + rtrim(P3) + I8;
    const QString ext = settings::text(QStringLiteral("REP_EXPORT_EXT"));
    beside.open(fileNameAt(head, now, ext));
    const auto line = [&](int n, const QString& content) { WriteZeile(BT + zeilenFeld(n) + content, ff); };

    // A procedure it calls that went on after an error (a line not written) leaves the file out of
    // the export folder, and the caller learns of it.
    const Proc::Outcome outcome = Proc::outcomeOf([&] {
        // 6. Header record.
        const QString sex = trim(need(master, "GESCHLECHT"));
        QString header = QStringLiteral("BK        ") + key + QStringLiteral("BLUTDEPOT  BGS") + QString(24, QLatin1Char(' ')) +
                         now.toString(QStringLiteral("dd.MM.yyyy")) + now.toString(QStringLiteral("HH:mm:ss")) +
                         pad(need(master, "gdat"), 10) + (sex.isEmpty() ? QStringLiteral(" ") : sex.left(1)) +
                         pad(need(master, "Name"), 25) + pad(need(master, "vorname"), 15) + pad(prename, 25) +
                         GetBGRFreigeber4Varden(gUserCode, db1).leftJustified(70, QLatin1Char(' '), true) +
                         settings::text(QStringLiteral("BGRBEFUND_VARDEN_STDUSERNR")).leftJustified(10, QLatin1Char(' '), true) +
                         settings::text(QStringLiteral("BGRBEFUND_VARDEN_STDUSERNAME")).leftJustified(30, QLatin1Char(' '), true) +
                         settings::text(QStringLiteral("BGRBEFUND_VARDEN_STDUSERVORNAME")).leftJustified(30, QLatin1Char(' '), true);
        if (settings::integer(QStringLiteral("VARDEN_MPABEFUND_KONTO_JA")) == 1) header += konto;
        WriteZeile(header, ff);

        // 7. Lines 1 to 3; a value holding "N" is not determinable.
        const QString notDetermined = QStringLiteral("nicht bestimmbar");
        line(1, QString());
        const QString abo = need(master, "BGR").left(2);
        line(2, QStringLiteral("Blutgruppe:             ") + (abo.contains(QLatin1Char('N')) ? notDetermined : abo));
        if (!rh.contains(QLatin1Char('N')) && rhPosNeg && posNeg == QLatin1String("-1"))
            rh = QStringLiteral("als Empfänger neg. / als Spender pos.");
        line(3, QStringLiteral("Rhesus:                 ") + (rh.contains(QLatin1Char('N')) ? notDetermined : rh));

        // 8. to 10. From 4 on: formula, the Kell text shortened ("KELL positiv" becomes "K positiv"), the empty line.
        Lines out{ff, BT, 4};
        out.varden = true;
        if (Kell.left(4) == QLatin1String("KELL")) Kell = QLatin1Char('K') + Kell.mid(4);
        formulaAndKell(step, out, rh, rhform, Kell, master, rhPosNeg, Pnr, db1);
        // 11. The serology and transfusion blocks.
        serologyBlocks(step, out, kisnr, Pnr, db1);
    });
    if (outcome != Proc::Completed)
        throw HemoraError(err::PathFileAccess, QStringLiteral("Fehler bei der Befunddatei - Befund wird NICHT gesendet\r\nPat-Id = ") + kis);
    // 12. Close and move into place.
    const bool ok = ff.flush();
    ff.close();
    if (!ok) throw HemoraError(err::PathFileAccess, err::text(err::PathFileAccess) + QStringLiteral(": ") + ff.fileName());
    moveInAt(r, beside, head, now, ext);
}

}  // namespace HMLOCREP_1
