// Plain writes of what the issue, label and filing gates decide on, as a second workstation (psql,
// a tool given the connect string) would make them without any gate: each, granted, could turn a
// refusal of her unit into an issue or move a guarded value to another patient. The database must
// refuse every one of them.
#pragma once
#include "core/Db.h"

#include <QString>
#include <iterator>

namespace hemora::test {

// What a write is bound to: her unit, her number and admission, another patient's number and a
// fresh row key.
struct WriteKeys {
    QString knr;
    QString pnr;
    QString aufnahme;
    QString otherPnr;
    QString rowKey;
};

struct UngrantedWrite {
    const char* name;
    const char* sql;
    // The bound values in order: k unit, p patient, a admission, o other patient, x row key.
    const char* binds;

    db::Params params(const WriteKeys& keys) const
    {
        db::Params out;
        for (const char* b = binds; *b; ++b)
            out << (*b == 'k' ? keys.knr : *b == 'p' ? keys.pnr : *b == 'a' ? keys.aufnahme : *b == 'o' ? keys.otherPnr : keys.rowKey);
        return out;
    }
    void run(db::Database& db, const WriteKeys& keys) const { db.execute(QString::fromLatin1(sql), params(keys)); }
};

// What the issue and label gates decide on.
inline constexpr UngrantedWrite kIssueFactWrites[] = {
    {"a later NEIN retired", "UPDATE kr_anal SET aktiv = 0 WHERE knr = ? AND pnr = ? AND KR_OK = 'NEIN' AND aktiv = -1", "kp"},
    {"a later NEIN deleted", "DELETE FROM kr_anal WHERE knr = ? AND pnr = ? AND KR_OK = 'NEIN'", "kp"},
    {"a later NEIN stamped earlier", "UPDATE kr_anal SET Wannein = '2020.09.2810:00:00' WHERE knr = ? AND pnr = ? AND KR_OK = 'NEIN'", "kp"},
    {"a movement inserted valid to 2099",
     "INSERT INTO konsbew (INTKRANAL, pnr, Aufnahme, knr, bart, Status, aladatum, aladat, aktiv) "
     "VALUES (?, ?, ?, ?, 'EK', '', '31.12.2099', '2099.12.31', -1)",
     "xpak"},
    {"its expiry moved on", "UPDATE blutban1 SET abldat = '2099.12.31' WHERE KNR = ? AND AKTIV = -1", "k"},
    {"another product's rule", "UPDATE blutban1 SET bart = 'FFP' WHERE KNR = ? AND AKTIV = -1", "k"},
    {"her recipient mark taken off", "UPDATE patstamm SET RHPosNeg = 0 WHERE pnr = ? AND aktiv = -1 AND RHPosNeg = -1", "p"},
    {"a blank master row in her master's place", "INSERT INTO patstamm (intPST, pnr, aktiv) VALUES (?, ?, -1)", "xp"},
    {"her unit in another's history row", "UPDATE ban1old SET Pnr = ? WHERE KNR = ?", "pk"},
    {"a history row's group", "UPDATE ban1old SET BGR = '0 -' WHERE KNR = ?", "k"},
    {"a history row's product", "UPDATE ban1old SET bart = 'FFP' WHERE KNR = ?", "k"},
    {"a history row's expiry", "UPDATE ban1old SET abldat = '2099.12.31' WHERE KNR = ?", "k"},
    {"a delivery line's group", "UPDATE konsein SET bgr = '0 -ccddee-' WHERE knr = ?", "k"},
    {"a delivery line's expiry", "UPDATE konsein SET abldat = '31.12.2099' WHERE knr = ?", "k"},
    {"a delivery line's product", "UPDATE konsein SET bart = 'FFP' WHERE knr = ?", "k"},
    {"a history row inserted with another group and expiry",
     "INSERT INTO ban1old (INTB1OLD, KNR, bart, BGR, abldat, ABLDATUM, stat, AKTIV) VALUES (?, ?, 'EK', '0 -', '2099.12.31', '31.12.2099', 'VRN', -1)",
     "xk"},
    {"its movement given an issue day", "UPDATE konsbew SET ausdat = '2020.09.30' WHERE knr = ? AND pnr = ? AND aktiv = -1", "kp"},
    {"its movement given an issue booking", "UPDATE konsbew SET vonwo = 'AUSGABE 12 10:00:00' WHERE knr = ? AND pnr = ? AND aktiv = -1", "kp"},
    // The group her crossmatch was made against, which holds her verdict to it.
    {"her finding's group emptied", "UPDATE ktstbef SET Patbgr = NULL WHERE KNR = ? AND PNR = ? AND TRIM(COALESCE(Patbgr, '')) <> ''", "kp"},
    {"her finding's group rewritten", "UPDATE ktstbef SET Patbgr = '0 +' WHERE KNR = ? AND PNR = ? AND COALESCE(Patbgr, '') <> '0 +'", "kp"},
    {"her finding deleted", "DELETE FROM ktstbef WHERE KNR = ? AND PNR = ? AND TRIM(COALESCE(Patbgr, '')) <> ''", "kp"},
    {"her finding to another patient", "UPDATE ktstbef SET PNR = ? WHERE KNR = ? AND PNR = ? AND TRIM(COALESCE(Patbgr, '')) <> ''", "okp"},
    // Her own donation, which lets her own bag go without a crossmatch.
    {"a donation of hers inserted", "INSERT INTO eigblut (INTPD, pnr, Aufnahme, knr, bart, aktiv) VALUES (?, ?, ?, ?, 'EK', -1)", "xpak"},
    {"another donor's donation made hers", "UPDATE eigblut SET pnr = ? WHERE knr = ? AND pnr <> ? AND aktiv = -1", "pkp"},
    {"a retired donation of hers made current", "UPDATE eigblut SET aktiv = -1 WHERE knr = ? AND pnr = ? AND aktiv <> -1", "kp"},
};

// A guarded value moved to another patient, row or condition.
inline constexpr UngrantedWrite kMovedValueWrites[] = {
    // Her case numbers are what the person gates go by; a case without them moves freely.
    {"her case to another patient", "UPDATE patdat SET pnr = ? WHERE pnr = ? AND aktiv = -1 AND TRIM(COALESCE(kisnr, '')) <> ''", "op"},
    {"her transfusion to another patient", "UPDATE verabr_k SET pnr = ? WHERE pnr = ? AND aktiv = -1", "op"},
    {"her request to another patient", "UPDATE patkr_a SET pnr = ? WHERE pnr = ? AND aktiv = -1", "op"},
    {"her analyser answer's result changed", "UPDATE ASTMSampleDetail SET ASTMR = 'R|1|^^^XM|NEG' WHERE PNR = ? AND DETAILSTATUS IN ('RESULT', 'RESOK')", "p"},
    {"her analyser answer taken back", "UPDATE ASTMSampleDetail SET DETAILSTATUS = 'NEW' WHERE PNR = ? AND DETAILSTATUS = 'RESULT'", "p"},
    {"her analyser run deleted", "DELETE FROM ASTMSamples WHERE PNR = ? AND ASTMSTATUS IN ('RESULT', 'RESOK')", "p"},
};

// Whose admission a current row is, and its acute mark (which lets its one reading stand): each
// write would give a patient an admission, or an acute one, that no admission of hers made.
inline constexpr UngrantedWrite kAdmissionWrites[] = {
    {"her admission without case numbers to another patient",
     "UPDATE patdat SET pnr = ? WHERE pnr = ? AND aktiv = -1 AND TRIM(COALESCE(kisnr, '')) = '' AND TRIM(COALESCE(INTNUMMER, '')) = ''", "op"},
    {"another admission of hers renamed this one", "UPDATE patdat SET Aufnahme = ? WHERE pnr = ? AND aktiv = -1 AND Aufnahme <> ?", "apa"},
    {"a second current row of her admission", "INSERT INTO patdat (intPd, pnr, Aufnahme, aktiv) VALUES (?, ?, ?, -1)", "xpa"},
    {"an older row of her admission made current", "UPDATE patdat SET aktiv = -1 WHERE pnr = ? AND Aufnahme = ? AND aktiv = 0", "pa"},
    {"an acute admission inserted for her", "INSERT INTO patdat (intPd, pnr, Aufnahme, akut, aktiv) VALUES (?, ?, ?, -1, -1)", "xpa"},
    {"her admission marked acute", "UPDATE patdat SET akut = -1 WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1 AND COALESCE(akut, 0) = 0", "pa"},
};

// A print mark taken off pending by another value than its release's.
inline constexpr UngrantedWrite kPrintMarkWrites[] = {
    {"her finding marked otherwise", "UPDATE ktstbef SET DRUCK = 1 WHERE KNR = ? AND DRUCK = 0", "k"},
    {"her finding's mark emptied", "UPDATE ktstbef SET DRUCK = NULL WHERE KNR = ? AND DRUCK = 0", "k"},
    {"her reading's mark emptied", "UPDATE patbgr_a SET Druck = NULL WHERE pnr = ? AND Druck = 0", "p"},
};

// The write of `list` called `name` (a test's own list names only these).
template <size_t N>
const UngrantedWrite& ungrantedWrite(const UngrantedWrite (&list)[N], const char* name)
{
    for (const UngrantedWrite& w : list)
        if (QLatin1String(w.name) == QLatin1String(name)) return w;
    throw std::logic_error(std::string("no ungranted write ") + name);
}

}  // namespace hemora::test
