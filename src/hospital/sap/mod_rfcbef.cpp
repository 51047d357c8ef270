/*
 * Writes a finding as a message of one RFCBefMain header and numbered RFCBefDetail rows, and fills
 * in test times in stored rows. befundschreiben_RFC2 first inserts the header under a free stamp,
 * which together with workstation, patient and admission forms the key of all later rows. It then
 * collects the values, writes 18 fixed fields and four rows per printed result, and last sets the
 * send status. A single flag, missing, runs through the steps: once it is set, no further step
 * writes details and the message closes as incomplete. GetTime4RFC works separately on the rows of
 * one message, found by the same key.
 */
#include "hospital/sap/mod_rfcbef.h"

#include "hospital/sap/RfcOutbox.h"

#include "core/Clock.h"
#include "core/Globals.h"
#include "core/Proc.h"
#include "core/VbStrings.h"
#include "core/mod_hemorauh.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

namespace mod_rfcbef {

using hemora::Proc;
using hemora::vb::rtrim;
using hemora::vb::trim;
namespace db = hemora::db;

namespace {

const QString kTitle = QStringLiteral("RFC-Befund");

QString textOf(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }
// "yyyymmdd" and "hhmm" of a WANNEIN stamp, cut by position.
QString datePart(const QString& s) { return s.mid(0, 4) + s.mid(5, 2) + s.mid(8, 2); }
// The hour begins at position 10, directly after the day, with no blank between them. From
// "2024.03.0514:30" datePart gives "20240305" and timePart "1430"; the separators at positions 4,
// 7 and 12 are skipped, whatever they are. A stamp that ends after the date gives an empty time.
QString timePart(const QString& s) { return s.mid(10, 2) + s.mid(13, 2); }
// A user code as it is compared with pcode.code; empty when there is none.
QString codeText(const QVariant& v) { return v.isNull() ? QString() : v.toString().trimmed(); }

// Describes one kind of result: the group it is written under, the BEREICH2 value it is read by,
// and the field names of its four rows. The order text is joined into the SQL, as a sort column
// cannot be bound as a parameter, so it must stay a constant.
struct ResultArea {
    const char* group;
    const char* area;
    const char* order;
    const char* value;
    const char* remark;
    const char* date;
    const char* time;
    const char* timeValue;
};
constexpr ResultArea kAreas[] = {
    {"AKB", "AKALL", "LFDNR DESC", "TDLSAKB", "TDLSANMAKB", "TDLSDATAKB", "TDLSZEITAKB", "0000"},
    {"AKS", "AK-Suchtest", "WANNEIN DESC", "TDLSAKS", "TDLSANMAKS", "TDLSDATAKS", "TDLSZEITAKS", "0000"},
    {"DCO", "DirekterCoombs", "WANNEIN DESC", "TDLSDCO", "TDLSANMDCO", "TDLSDATDCO", "TDLSZEITDCO", ""},
    {"MCO", "MonospezifischerCoombs", "WANNEIN DESC", "TDLSMCO", "TDLSANMMCO", "TDLSDATMCO", "TDLSZEITMCO", "0000"},
};

// The test table a test-time field is looked up in; nullptr for any other field name.
const char* testTableOf(const QString& field)
{
    // The names match the time fields in kAreas, so a new area whose time is to be looked up needs
    // an entry here too. The table name becomes part of the SQL text in GetTime4RFC, which is why
    // it comes from this fixed list and not from the row.
    static constexpr std::pair<const char*, const char*> kTestTimes[] = {
        {"TDLSZEITAKS", "AK_SCREE"}, {"TDLSZEITAKB", "AK_BEFUN"}, {"TDLSZEITDCO", "DCOOMBS"}, {"TDLSZEITMCO", "MCOOMBS"}};
    for (const auto& [name, table] : kTestTimes)
        if (field == QLatin1String(name)) return table;
    return nullptr;
}

}  // namespace

void befundschreiben_RFC2(const hemora::Released& r, const QString& sBID, const QString& kisnr, const QString& BGR, const QString& rh,
                          const QString& rhform, const QString& KELL, const QString& station, const QString& konto,
                          const QString& Pnr, const QString& AUFNAHME, const QString& jobnr, db::Database& db1)
{
    Proc p("[mod_rfcbef] Sub befundschreiben_RFC2(sBID As String, kisnr As String, BGR As String, rh As String, "
           "rhform As String, KELL As String, station As String, konto As String, Pnr As String, AUFNAHME As String, "
           "jobnr As String, db1 As Database)",
           {{"sBID", sBID}, {"kisnr", kisnr}, {"BGR", BGR}, {"rh", rh}, {"rhform", rhform}, {"KELL", KELL},
            {"station", station}, {"konto", konto}, {"Pnr", Pnr}, {"AUFNAHME", AUFNAHME}, {"jobnr", jobnr},
            {"db1", hemora::objParam}});
    // Never reset once true. Steps 2 to 4 still run after a failure, steps 5 to 9 return at once.
    bool missing = false;
    // A step that failed, or called a procedure that failed, leaves the message incomplete whatever
    // the user answered: it is not sent.
    const auto step = [&](int n, const std::function<void()>& body) {
        p(n, body);
        if (!p.whole()) missing = true;
    };

    QString wannein;
    CDBRFCBEFMAIN mainGw;
    p.guard(1, [&] {
        r.require();
        // The stamp is needed before the header can be inserted, and every detail row and the
        // closing update use it again. If this step fails, the procedure ends before any detail
        // row exists.
        wannein = hemora::rfc::freeStamp("RFCBefMain", hemora::gWorkstation, Pnr, AUFNAHME, hemora::clock::now(), db1);
        mainGw.Insert(hemora::rfc::openingHeader(wannein, Pnr, AUFNAHME, kisnr), db1);
    });
    if (p.left()) return;
    if (mainGw.IsError()) {
        platform::MsgBox(QStringLiteral("Fehler beim RFC-Befund schreiben !! (DBRFCBefMain)"), platform::vbCritical, kTitle);
        return;
    }

    // The determination values of the patient's last active determination row, of any admission.
    QString datBest, zeitBest, datBef, zeitBef, code1, code2, code3;
    step(2, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT wanncode1, wanncode2, code1, code2, code3 FROM patbgr_a "
                                                 "WHERE pnr = ? AND aktiv = -1 ORDER BY aufnahme"),
                                  {Pnr});
        // Without such a row the dates stay empty and so do the three user codes. No doctor can
        // then be found, so the message ends as incomplete at field 10.
        if (rs.rows().empty()) return;
        const QVariantList& last = rs.rows().back();
        const QString w1 = textOf(last.at(0)), w2 = textOf(last.at(1));
        datBest = datePart(w1), zeitBest = timePart(w1);
        datBef = datePart(w2), zeitBef = timePart(w2);
        code1 = codeText(last.at(2)), code2 = codeText(last.at(3)), code3 = codeText(last.at(4));
    });
    // The request time of the admission.
    QString datAnf, zeitAnf;
    bool haveRequest = false;
    step(3, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT WANNEIN FROM patdat WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                  {Pnr, AUFNAHME});
        // The last stamp that is not null wins. If there is none, haveRequest stays false and
        // field 12 stops the message.
        for (const auto& r : rs.rows()) {
            if (r.at(0).isNull()) continue;
            const QString w = r.at(0).toString();
            datAnf = datePart(w), zeitAnf = timePart(w);
            haveRequest = true;
        }
    });
    // The blood-group remark: the latest printed one.
    QString remark;
    step(4, [&] {
        const auto rs = db1.query(QStringLiteral("SELECT WERT FROM LINDGAUBefundDetail WHERE BEFUNDID = ? AND BEREICH2 = ? "
                                                 "AND WAS = ? AND DRUCK_J_N = ? ORDER BY WANNEIN"),
                                  {sBID, QStringLiteral("Anmerkung"), QStringLiteral("Wert"), QStringLiteral("J")});
        for (const auto& r : rs.rows())
            if (!r.at(0).isNull()) remark = r.at(0).toString();
    });

    // The doctor code of the first of second-entry, first-entry and validation user that has one.
    const auto doctor = [&](bool upper, QString& value) {
        // The caller passes rec.RFCWERT, which still holds the value of the field before. Clearing
        // it keeps that value from passing as a doctor code.
        value.clear();
        bool found = false;
        QString remembered;
        for (const QString& code : {code2, code1, code3}) {
            if (!remembered.isEmpty()) break;
            bool numeric = false;
            // The code is looked up as a number, so "0012" searches for 12. An empty or
            // non-numeric code is passed over and the next user is tried.
            const qlonglong n = code.toLongLong(&numeric);
            if (!numeric) continue;
            const auto rs = db1.query(QStringLiteral("SELECT arztcode FROM pcode WHERE code = ?"), {n});
            for (const auto& r : rs.rows()) {
                if (r.at(0).isNull()) continue;
                remembered = rtrim(r.at(0).toString());
                if (!remembered.isEmpty()) {
                    // With an arztcode of "abc " the value is "2AABC" when upper is set and
                    // "2Aabc" otherwise.
                    value = QStringLiteral("2A") + (upper ? remembered.toUpper() : remembered);
                    found = true;
                }
            }
        }
        return found;
    };

    CDBRFCBEFDETAIL detailGw;
    CRFCBEFDETAIL rec;
    rec.compname = hemora::gWorkstation;
    rec.WANNEIN = wannein;
    rec.Pnr = Pnr;
    rec.AUFNAHME = AUFNAHME;
    rec.WEREIN = hemora::gUserCode.trimmed();
    step(5, [&] {
        if (missing) return;
        rec.Gruppe = QStringLiteral("AAAAA");
        // The switch fixes which field gets which number. When a required value is missing, the
        // return ends the loop, and the rows inserted up to then stay under the header.
        for (int n = 1; n <= 18; ++n) {
            rec.lfdnr = QString::number(n);
            bool ok = true;
            const auto set = [&](const char* field, const QString& value) {
                rec.RFCTDLS = QString::fromLatin1(field);
                rec.RFCWERT = value;
            };
            switch (n) {
            case 1: set("TDLSSTATUS", QStringLiteral("35")); break;
            case 2: set("TDLSANFORD", konto); break;
            case 3: set("TDLSBLUTGR", BGR); break;
            case 4: set("TDLSRHESUS", rh); break;
            case 5: set("TDLSRHESFORM", rhform); break;
            case 6: set("TDLSKELL", KELL); break;
            case 7: set("TDLSANMBGR", remark); break;
            case 8: set("TDLSDATBEST", datBest); break;
            case 9: set("TDLSZEITBEST", zeitBest); break;
            // doctor writes straight into the record, so the field name is set by hand here
            // instead of through set.
            case 10: rec.RFCTDLS = QStringLiteral("TDLSBEFARZT"); ok = doctor(true, rec.RFCWERT); break;
            // Takes the last three characters of the value that field 10 left in the record:
            // "2AABC" gives "ABC". Fields 16 and 17 are tied in the same way, so neither pair may
            // be separated or reordered.
            case 11: set("TDLSPERS_LEI", rec.RFCWERT.right(3)); break;
            // Request date and time are required, as the doctor codes are. An empty remark or
            // determination date does not stop the message by itself.
            case 12: set("TDLSDATANF", datAnf); ok = haveRequest; break;
            case 13: set("TDLSZEITANF", zeitAnf); ok = haveRequest; break;
            case 14: set("TDLSDATBEF", datBef); break;
            case 15: set("TDLSZEITBEF", zeitBef); break;
            case 16: rec.RFCTDLS = QStringLiteral("TDLSVIDARZT"); ok = doctor(false, rec.RFCWERT); break;
            case 17: set("TDLSPERS_VID", rec.RFCWERT.right(3)); break;
            default: set("TDLSPROTNR", Pnr + AUFNAHME); break;
            }
            if (!ok) {
                missing = true;
                return;
            }
            detailGw.Insert(rec, db1);
            if (detailGw.IsError()) {
                platform::MsgBox(QStringLiteral("Fehler bei RFCBefDetail ") + rec.RFCTDLS, platform::vbCritical, kTitle);
                missing = true;
                return;
            }
        }
    });

    // The results of the finding, each as four rows of its own group.
    int lfdnr = 19;
    // The four areas take steps 6 to 9. The closing step is 10, so a fifth area would collide with
    // that number.
    int stepNo = 6;
    for (const ResultArea& a : kAreas) {
        step(stepNo++, [&] {
            if (missing) return;
            const auto rs = db1.query(QStringLiteral("SELECT WANNEIN, WERT FROM LINDGAUBefundDetail WHERE BEFUNDID = ? "
                                                     "AND BEREICH2 = ? AND DRUCK_J_N = ? ORDER BY ") +
                                          QLatin1String(a.order),
                                      {rtrim(sBID), QString::fromLatin1(a.area), QStringLiteral("J")});
            for (const auto& r : rs.rows()) {
                QString date;
                if (!r.at(0).isNull())
                    date = mod_hemorauh::RemovePoint(Module8::ChangeDat2YYYYMMDD(rtrim(r.at(0).toString()).left(10)));
                // A result without text gets no rows and uses up no numbers.
                if (r.at(1).isNull() || r.at(1).toString().trimmed().isEmpty()) continue;
                rec.Gruppe = QString::fromLatin1(a.group);
                // The remark row is written although it is empty, so each result that is stored
                // without error has the same four rows.
                const std::pair<const char*, QString> rows[] = {{a.value, r.at(1).toString()},
                                                                 {a.remark, QString()},
                                                                 {a.date, date},
                                                                 {a.time, QString::fromLatin1(a.timeValue)}};
                for (const auto& [field, value] : rows) {
                    // Counting up before use makes 20 the first number. One result takes 20 to 23,
                    // the next 24 to 27, running on across all groups.
                    rec.lfdnr = QString::number(++lfdnr);
                    rec.RFCTDLS = QString::fromLatin1(field);
                    rec.RFCWERT = value;
                    detailGw.Insert(rec, db1);
                    if (detailGw.IsError()) {
                        // No message is shown at this point; the user learns of the failure from
                        // the closing one.
                        missing = true;
                        break;
                    }
                }
            }
        });
    }

    const QString complete = QStringLiteral("UPDATE RFCBefMain SET sendestatus = ? WHERE compname = ? AND wannein = ? AND pnr = ? AND aufnahme = ?");
    // The values stand in the order of the placeholders after the status, which is why the status
    // is put in front of this list in both updates.
    const db::Params key{hemora::gWorkstation, wannein, Pnr, AUFNAHME};
    // The first step ran outside the step helper and does not set missing, so the state of the
    // whole procedure is asked as well.
    if (missing || !p.whole()) {
        p(10, [&] {
            platform::MsgBox(QStringLiteral("Fehler bei RFC-Befunderstellung - Befund wird NICHT gesendet\r\nPNR = ") + Pnr +
                                 QStringLiteral(" AUFNAHME = ") + AUFNAHME,
                             platform::vbCritical, kTitle);
            // Status 5 marks the message as incomplete. Its header and the detail rows written so
            // far are not deleted.
            db1.executePassThrough(complete, db::Params{5} + key);
        });
        return;
    }
    // Complete (0) only from the release: the sender takes it as the finding.
    p.release(10, [&](const hemora::Released& mine) {
        // Reached only when no step failed and no required value was missing. The update is handed
        // to mark together with the table name and the key of the header it concerns.
        mine.mark(db1, QStringLiteral("RFCBefMain"), key, [&] { db1.executePassThrough(complete, db::Params{0} + key); });
    });
}

// Replaces the value of each test-time field in one message with the time found in its test table;
// other fields are left alone. Each row is updated on its own, so leaving the procedure midway
// does not take back updates already executed here.
void GetTime4RFC(const QString& sCompName, const QString& sWannEin, const QString& sPNR, const QString& sAUFNAHME,
                 db::Database& db1)
{
    Proc p("[mod_rfcbef] Sub GetTime4RFC(sCompName As String, sWannEin As String, sPNR As String, sAUFNAHME As String, "
           "db1 As Database)",
           {{"sCompName", sCompName}, {"sWannEin", sWannEin}, {"sPNR", sPNR}, {"sAUFNAHME", sAUFNAHME},
            {"db1", hemora::objParam}});
    CDBRFCBEFDETAIL gateway;
    CRFCBEFDETAILs rows;
    p(1, [&] {
        CSQLWheres wheres;
        wheres.Add(QStringLiteral("compname = ?"), QString(), {sCompName});
        wheres.Add(QStringLiteral("wannein = ?"), QString(), {sWannEin});
        wheres.Add(QStringLiteral("pnr = ?"), QString(), {sPNR});
        wheres.Add(QStringLiteral("aufnahme = ?"), QString(), {sAUFNAHME});
        CSQLOrderBys orderBys;
        orderBys.Add(QStringLiteral("lfdnr"));
        rows = gateway.Query(wheres, orderBys, db1);
    });
    // The message's rows could not be read: nothing is changed and nothing shown.
    if (p.left() || gateway.IsError()) return;

    for (int i = 1; i <= rows.Count(); ++i) {
        const CRFCBEFDETAIL& row = *rows.Item(i);
        const char* table = testTableOf(trim(row.RFCTDLS));
        if (!table) continue;
        QString time;
        bool read = false;
        p(2, [&] {
            // Stays "0000" if the query succeeds but yields no stamp. With several rows, the last
            // stamp that is not null counts.
            time = QStringLiteral("0000");
            // The admission searched for is the field's own stored value, not sAUFNAHME. The time
            // then overwrites that value, so a second run would search with the time as the
            // admission.
            const auto rs = db1.query(QStringLiteral("SELECT WANNEIN FROM ") + QLatin1String(table) +
                                          QStringLiteral(" WHERE pnr = ? AND aufnahme = ? AND aktiv = -1"),
                                      {sPNR, trim(row.RFCWERT)});
            for (const auto& r : rs.rows())
                if (!r.at(0).isNull()) time = timePart(r.at(0).toString());
            // Set as the last act of the step, so it stays false if the query or the loop broke
            // off.
            read = true;
        });
        if (p.left()) return;
        // A test table that could not be read is no proof that there was no test: the field is
        // not given "0000" then but keeps its value.
        if (!read) continue;
        p(3, [&] {
            // toLongLong returns 0 for text that is not a number. Without this check the update
            // would run with row number 0, so the step is made to fail instead.
            bool whole = false;
            const qlonglong lfdnr = row.lfdnr.toLongLong(&whole);
            if (!whole) throw hemora::HemoraError(hemora::err::TypeMismatch, hemora::err::text(hemora::err::TypeMismatch));
            // An empty time (a stamp without its time part) is stored as empty text, not as NULL.
            const QString value = rtrim(time);
            // The four message columns alone would match every row of the message; lfdnr narrows
            // the update to this one field.
            db1.executePassThrough(QStringLiteral("UPDATE RFCBefDetail SET RFCWERT = ? WHERE compname = ? AND wannein = ? "
                                                  "AND pnr = ? AND aufnahme = ? AND lfdnr = ?"),
                                   {value.isNull() ? QStringLiteral("") : value, sCompName, sWannEin, sPNR, sAUFNAHME, lfdnr});
        });
        if (p.left()) return;
    }
}

}  // namespace mod_rfcbef
