// The unit status codes (blutban1.stat / ban1old.stat) and the codes of the tables that move in
// step with them: the one definition every part of the program reads and writes them through.
// The stored texts are fixed; readers test through the predicates here, never by hand.
#pragma once
#include "core/VbStrings.h"
#include <QString>
#include <QVariant>

namespace hemora {

enum class KonsStat {
    Free,      // NULL, "" or " ": in stock, belongs to nobody
    Proposed,  // "+++" proposed by the automatic unit selection
    RES,       // reserved, crossmatch open (autologous units of a donor rest here)
    BER,       // crossmatched, ready for issue to an own ward
    BEE,       // the same for a ward of an external house
    AUS,       // issued, administration not yet recorded
    AUE,       // issued to an external house in the same database
    WTG,       // forwarded to another house
    VER,       // administered
    VRN,       // destroyed
    UBK,       // missing
    RET,       // returned to the supplier
    CHG,       // history row of a product change, never a live unit
    ABG,       // closed unit only the status correction reads
    EXT,       // counted as free by the stock list with LINDGAU_EIGENBLUT = 1
    Other,     // any text not in this list
};

namespace kons {

// The stored text of a code; Free is stored as the empty text, Other has none.
inline QString text(KonsStat s)
{
    switch (s) {
    case KonsStat::Free: return QString("");
    case KonsStat::Proposed: return QStringLiteral("+++");
    case KonsStat::RES: return QStringLiteral("RES");
    case KonsStat::BER: return QStringLiteral("BER");
    case KonsStat::BEE: return QStringLiteral("BEE");
    case KonsStat::AUS: return QStringLiteral("AUS");
    case KonsStat::AUE: return QStringLiteral("AUE");
    case KonsStat::WTG: return QStringLiteral("WTG");
    case KonsStat::VER: return QStringLiteral("VER");
    case KonsStat::VRN: return QStringLiteral("VRN");
    case KonsStat::UBK: return QStringLiteral("UBK");
    case KonsStat::RET: return QStringLiteral("RET");
    case KonsStat::CHG: return QStringLiteral("CHG");
    case KonsStat::ABG: return QStringLiteral("ABG");
    case KonsStat::EXT: return QStringLiteral("EXT");
    case KonsStat::Other: break;
    }
    return QString();
}

// The code of a stored value: NULL, "" and blanks are free; the texts compare trimmed and exact.
inline KonsStat fromStored(const QVariant& stored)
{
    const QString t = stored.isNull() ? QString() : hemora::vb::trim(stored.toString());
    if (t.isEmpty()) return KonsStat::Free;
    for (KonsStat s : {KonsStat::Proposed, KonsStat::RES, KonsStat::BER, KonsStat::BEE, KonsStat::AUS, KonsStat::AUE,
                       KonsStat::WTG, KonsStat::VER, KonsStat::VRN, KonsStat::UBK, KonsStat::RET, KonsStat::CHG,
                       KonsStat::ABG, KonsStat::EXT})
        if (t == text(s)) return s;
    return KonsStat::Other;
}

inline bool isFree(const QVariant& stored) { return fromStored(stored) == KonsStat::Free; }
// Crossmatched and ready for issue.
inline bool isReady(KonsStat s) { return s == KonsStat::BER || s == KonsStat::BEE; }
// Issued and not yet administered.
inline bool isIssued(KonsStat s) { return s == KonsStat::AUS || s == KonsStat::AUE; }
// The road has ended: the unit is archived to ban1old.
inline bool isEnded(KonsStat s)
{
    return s == KonsStat::VER || s == KonsStat::VRN || s == KonsStat::WTG || s == KonsStat::UBK || s == KonsStat::RET;
}

// Ended codes as the archiving statements list them.
inline constexpr const char* kEndedList = "('VER', 'VRN', 'WTG', 'UBK', 'RET')";

// blutban1.status: the crossmatched-elsewhere mark, and its cleared form.
inline const QString kStatusFK = QStringLiteral("FK");
inline const QString kStatusNone = QStringLiteral(" ");

// blutban1.druck: still to be listed on the next crossmatch work sheet / nothing pending.
inline constexpr short kDruckPending = 0;
inline constexpr short kDruckDone = -1;

// konsbew.aktiv.
inline constexpr short kMoveCurrent = -1;
inline constexpr short kMoveClosed = 0;
inline constexpr short kMoveRecrossmatch = -2;

// konsbew.vonwo reason words; the stored text is the word, the user code and "hh:mm:ss".
inline const QString kVonwoIssue = QStringLiteral("AUSGABE");
inline const QString kVonwoTakeBack = QStringLiteral("ANF_RETOUR");
inline const QString kVonwoRecrossmatch = QStringLiteral("NEUE_KP");
inline const QString kVonwoCheckExit = QStringLiteral("CHK_EXIT");
inline const QString kVonwoReturn = QStringLiteral("KNS_RETOUR");
inline const QString kVonwoReturnB = QStringLiteral("KNS_RETOURB");

// The movement reason as stored: word, user code as a number without blanks, time. The take-back
// words keep only the first 20 characters (the column of the original).
inline QString vonwo(const QString& word, const QString& userCode, const QString& hhmmss, int keep = -1)
{
    const QString code = QString::number(userCode.trimmed().toLongLong());
    const QString all = word + code + hhmmss;
    return keep < 0 ? all : all.left(keep);
}
// An issue row: the first seven characters are "AUSGABE" (never compare the whole text).
inline bool isIssueReason(const QString& stored) { return stored.left(7) == kVonwoIssue; }

// konszu.stat besides the unit codes: a row closed by a withdrawal.
inline const QString kKonszuEnd = QStringLiteral("END");

// kr_anal.KR_OK.
inline const QString kKrJa = QStringLiteral("JA");
inline const QString kKrNein = QStringLiteral("NEIN");
inline const QString kKrOhneKt = QStringLiteral("O_KT");
inline const QString kKrOhneBefund = QStringLiteral("OB");
// A verdict that lets the unit go to her, letter for letter (a "ja" does not).
inline bool isCompatibleVerdict(const QString& ok) { return ok == kKrJa || ok == kKrOhneKt || ok == kKrOhneBefund; }

// BLUTAUST.Name of a row that no longer offers its unit.
inline const QString kBlutaustGone = QStringLiteral("***");

}  // namespace kons
}  // namespace hemora
