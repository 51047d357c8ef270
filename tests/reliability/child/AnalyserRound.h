// The "analyser" write of the reliability child: the instrument server's intake of one sample
// number's results, every test and every unit of it.
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace hemora::reliability {

// Round i of the write: orders of sample number <argument><i> waiting for patient A<number>
// ("DCT" and "AKST") and for patient B<number> (two "KP" units K1 and K2), then the analyser's
// results for all four, stored through the message intake (even rounds) or as a result file of the
// exchange folder under `home` through the collection (odd rounds). The first round of a life first
// takes up what an earlier life left in the folder. Acknowledges "stored <number>" once all four
// are stored (a file: once it is in "read/"). Every fourth round's file is cut before its L record
// and older than a minute: refused whole, never acknowledged. Every tenth, from the seventh on,
// names another person in patient A's record: A's results are logged and wait, B's are filed,
// nothing is acknowledged.
void analyserRound(db::Database& db, const QString& home, const QString& argument, int i,
                   const std::function<void(const QString&)>& ack);

// The orders of round i alone ("ordered <number>"), for servers that meet on them.
void analyserOrders(db::Database& db, const QString& home, const QString& argument, int i,
                    const std::function<void(const QString&)>& ack);
// The results of round i's orders through the message intake, while another server may be storing
// the same ones: "stored <number> <results stored here>".
void analyserMeet(db::Database& db, const QString& home, const QString& argument, int i,
                  const std::function<void(const QString&)>& ack);

// Round i's orders sent anew (a later stamp) after their first answers were filed: "reordered <number>".
void analyserReorders(db::Database& db, const QString& home, const QString& argument, int i,
                      const std::function<void(const QString&)>& ack);
// Round i's results answered again while their renewed orders wait, and while another server
// takes the same: a correction (status "C", "POS" for the stored "NEG") and an identical copy,
// by turns in either order. "answered <number> <results stored> <corrections logged> <copies logged>".
void analyserAnswerAgain(db::Database& db, const QString& home, const QString& argument, int i,
                         const std::function<void(const QString&)>& ack);

// Round i's direct Coombs run of patient A<number> taken over by this workstation (user: its number),
// read before the unit as a screen shows it, while another workstation takes the same: "took <number>
// <user>" or "refused <number> <user>".
void analyserTake(db::Database& db, const QString& home, const QString& argument, int i,
                  const std::function<void(const QString&)>& ack);

// Round i's results corrected by the analyser (status "C", "POS" for the stored "NEG") through the
// message intake, while another workstation may be taking the direct Coombs run over: "corrected
// <number>".
void analyserCorrect(db::Database& db, const QString& home, const QString& argument, int i,
                     const std::function<void(const QString&)>& ack);

// The crossmatch order of unit `knr` sent by the workstation's own server and answered by a
// scripted analyser, at random with an answer that names another unit, test or person, carries
// "X" or lacks its L record: a sound answer is filed and retires the order, any other is logged and
// its order waits (the workstation fails otherwise). "answered <knr> <kind>". Now and then a sound
// answer meets another server killed while it held the folder's claim ("deadholder"): nothing is
// filed while the holder lives, and the answer once it is gone; a sound answer from an analyser
// whose clock is minutes slow ("slowclock") is filed. A filed answer is then at random followed by
// its file put in again ("repeated <knr>": nothing filed twice), by a correction "C" before anyone
// took it over ("corrected <knr>": its takeover is refused), or by a renewed order ("reordered
// <knr>") answered with a correction "C" or a copy, its records numbered anew: neither answers it,
// each is logged, the renewed order waits ("uncorrected <knr>", "copied <knr>").
void answerCrossmatch(db::Database& db, const QString& home, const QString& knr, int i,
                      const std::function<void(const QString&)>& ack);

// The exchange folder's claim taken as a collecting server takes it, "held" acknowledged, and kept
// until this process is killed (or the workstation that started it is gone).
[[noreturn]] void holdFolderClaim(db::Database& db, const QString& folder, const std::function<void(const QString&)>& ack);

// The results of round i's orders as a result file of the exchange folder the site's servers share
// (beside the workstation's folder), collected until the file is read, while another server
// collects the same folder: "collected <number> <results stored here>".
void analyserCollect(db::Database& db, const QString& home, const QString& argument, int i,
                     const std::function<void(const QString&)>& ack);

// Round i of the correction's kill case: round i's orders answered "NEG" through the message
// intake, then corrected to "POS" (status "C") by a result file of the folder before anyone took
// the runs over: "corrected <number>" once the file is read, "refused <number>" once the direct
// Coombs run's takeover is refused naming both values. The first round of a life first takes up
// what an earlier life left in the folder.
void analyserCorrectionRound(db::Database& db, const QString& home, const QString& argument, int i,
                             const std::function<void(const QString&)>& ack);

// Round i of a server reaching the folder the site's servers share ("astm-names", the second
// workstation through a link of another name): a new sample's direct Coombs order to send and the
// answer of the round before (once sent), then the server's run: with the folder's claim it
// collects and writes the work file ("held <i> <results stored>"); refused, the holder is said and
// no work file is written without the claim ("refused <i>", "sent <i>" when the holder ended
// meanwhile). Ends the workstation when both servers hold the folder at once.
void serverByItsName(db::Database& db, const QString& home, const QString& tag, int i, const std::function<void(const QString&)>& ack);

}  // namespace hemora::reliability
