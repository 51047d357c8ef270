// Workstations meeting on the rows one unit of work locks while another holds them: a release, a
// verdict, goods-in's bindings and questions, a patient's formula. Each acknowledges what its own
// commit left, so the test can tell which of the two stood.
//   releaseheld:<first unit>:<pnr>  the reserved unit of the round released from the request of <pnr>
//                                   on the assignment screen: "released", "kept" (changed on another
//                                   workstation meanwhile, the screen says so) or "unlisted"
//   verdictby:<first unit>:<pnr>    the unit of the round judged for <pnr> on the crossmatch screen,
//                                   by turns "JA", "NEIN" and "OHNE KREUZTEST" with the crossmatch to
//                                   follow: "judged <unit> <code>", "refused" (no longer reserved for
//                                   her), "unlisted" or "locked" (another workstation holds the screen)
//   autologous:<first unit>:<pnr>   an autologous EB unit of group A + taken in for <pnr> on the
//                                   receipt screen and saved, bound to her standing EB request:
//                                   "stored <unit>"
//   rhformula:<pnr>                 her Rh formula stored for admission 0001 as the analysis screen's
//                                   commit stores it, ten times a round by turns "A +CcD.ee-" and
//                                   "A +ccD.Ee-": "formula <round> <group last stored>"
//   sapasked:<first unit>           an EK unit given earlier to an external house (its last SAP
//                                   booking WAE) taken back in from it: goods-in asks which booking
//                                   follows, and the question stands until the workstation doing
//                                   "issueasked" has issued its unit of the round (at most a minute),
//                                   then "SWAE" is chosen: "stored <unit>"
//   issueasked:<first unit>         the ready unit of the round issued from the list while the
//                                   other workstation's question stands: "issued <unit>"
//   verdictacross:<first unit>:<pnr>  the unit of the round judged "JA" for <pnr> with her Rh formula
//                                   entered; once the formula's unit stood the workstation doing
//                                   "correctbetween" corrects her master before the verdict's unit:
//                                   "refused <unit>" (her group changed meanwhile) or "judged <unit> JA"
//   correctbetween:<pnr>            her master's Kell corrected on the patient window's road between
//                                   the other workstation's completion and its verdict: "corrected <group>"
//   issueacross:<first unit>       the ready unit of the round marked on the issue list; once listed
//                                   the workstation doing "markacross" restricts her before the
//                                   booking: "refused <unit>" or "issued <unit>"
//   markacross:<pnr>                between the other workstation's list and its booking, by turns her
//                                   recipient mark RHPosNeg -1 or her master "A" without its sign,
//                                   both put back after the booking: "marked <round> RHPosNeg|A"
//   krtestturns                     the crossmatch module taken by its menu command's lock steps and
//                                   its screen closed three rounds later: "entered 0|4", "working",
//                                   "closed", "refused <1..3> <holder> <since>" (the holder the
//                                   message named) or "taken <result> <holder> <since>" (a write lost
//                                   to another workstation, checked again)
//   idleunit:<seconds>              a unit of work that reads a row, says "open" and then runs no
//                                   statement for the seconds given, as one a window stood in would
#pragma once
#include "core/Db.h"

#include <QString>
#include <thread>

namespace hemora::reliability::lockraces {

// Whether `write` is one of these.
bool handles(const QString& write);

// Round `i` of `write`.
void round(const QString& write, const QString& argument, const QString& second, long i, db::Database& db);

// Another workstation holding a unit's stock row a moment (20 to 200 ms): on a connection of its
// own it reads the row for update (on SQLite its write transaction holds every writer), and the
// step this workstation starts meanwhile waits for it. Taken when constructed, given up by itself;
// the destructor waits for it and ends the workstation when the hold failed.
class StockRowHold {
public:
    StockRowHold(bool sqlite, const QString& target, const QString& knr, const QString& bart);
    ~StockRowHold();
    StockRowHold(const StockRowHold&) = delete;
    StockRowHold& operator=(const StockRowHold&) = delete;

private:
    std::thread thread_;
    QString failure_;
};

}  // namespace hemora::reliability::lockraces
