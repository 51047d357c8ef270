// The blood-group reading's events on the random road: a first reader on her own findings page, a
// mislabelled tube onto a master "NBN", a DiaMed transfer while the analysis screen shows another
// patient, a hospital takeover onto a formula the lab stored meanwhile, a first reading in the
// master withdrawn by another person, one person's Coombs formula or re-entry tried on the gate,
// an analyser's "Kp(a) pos" for a Kell-negative patient, an AutoVue run whose file moved read by a
// second person, a DiaMed reading against her master, a master without ABO and sign read once on a
// one-reading site, a second reading on the first's run, a first reading in the master rejected,
// another's re-entry then her confirmation, the Coombs screen's formula onto an empty master,
// another road's column or value in a group gate's unit;
// and the first reading under cells read by hand as the kill case's person reads them.
// After each, the site's reading rules and the filed pick against its filed cells.
#pragma once
#include "controls/ReactionRules.h"
#include "core/Db.h"
#include "core/VbStrings.h"
#include "serology/diamed/frmDiaData.h"
#include "serology/frmBgranalyse.h"

#include <QMap>
#include <algorithm>
#include <QRandomGenerator>
#include <QString>
#include <functional>
#include <optional>

namespace hemora::reliability {

// One of the reading events by `round`, on a patient of its own ("R" + a letter + `tag`, six
// characters); its
// outcome acknowledged as "reading <event> <pnr>". Ends the workstation when a gate let a reading
// through it must refuse, or a site rule on readings is broken. Returns her number.
QString readingEvent(db::Database& db, const QString& tag, long round);

// A mislabelled tube read "B +" as the first reading of `pnr` (admission 0002, no group), on a
// site that selects units on the first reading (her master takes it), then withdrawn by another
// person: the master keeps nothing of it. Ends the workstation otherwise.
void firstReadingInMasterWithdrawn(db::Database& db, const QString& pnr);

// The person opens the entry of `pnr` from the analysis screen's work list as loaded.
void startListedEntry(frmBgranalyse* s, const QString& pnr);

// The four DiaMed cards of a patient of group A, Rh positive, Cc..ee, Kell and screen negative, as
// the result takeover stores them.
void diamedCardsOfGroupA(db::Database& db, const QString& pnr, const QString& auf, const QString& surname, const QString& first,
                         const QString& birth);
// Her cards transferred on the review screen as a person chooses her and presses "Daten übernehmen".
frmDiaData* transferDiaMedCards(const QString& pnr);

// A first reading of `pnr` (admission 0002) on the analysis screen with the Rh card read by hand,
// by turns: D "++++" with its control unread, "-", "(+)" or "++++"; a "(+)" anti-A beside group 0;
// an ABO card with D (BGRABD_ALL) whose controls stay unread; the formula row read against the
// picked pairs. The pick "A +" (or "0 -") stands only where the cells agree, and nothing is filed
// otherwise. Kept in the first name "CELL-<case>". Ends the workstation otherwise.
void cellsReadByHand(db::Database& db, const QString& pnr, QRandomGenerator& rng);

// The first reading's pick of an admission against the raw cells filed with it, as the analysis
// screen judges the entry: the refusal when they disagree. The serum rows (reverse grouping) are
// no reading of the group's antigens; a Rh row or ID card with D filed without its control cell had it unread.
inline std::optional<QString> pickAgainstItsCells(db::Database& db, const QString& pnr, const QString& aufnahme)
{
    const auto pick = db.scalar(QStringLiteral("SELECT BGR FROM Patbgr_a WHERE pnr = ? AND Aufnahme = ? AND aktiv = -1 AND code1 <> 0"),
                                {pnr, aufnahme});
    if (!pick || pick->isNull()) return std::nullopt;
    QMap<QString, serology::AboCells> rows;
    db.forEachRow(QStringLiteral("SELECT bestimmung, Gruppe, Art, Ergebnis FROM rohdata WHERE pnr = ? AND aufnahme = ? AND bereich = 'BGR1' "
                                 "AND aktiv = -1"),
                  {pnr, aufnahme}, [&](const QVariantList& r) {
                      const QString group = vb::trim(r.at(1).toString());
                      if (group.contains(QLatin1String("SGP")) || group.startsWith(QLatin1String("Serum"))) return;
                      serology::AboCells& row = rows[vb::trim(r.at(0).toString()) + QLatin1Char('|') + group];
                      const QString art = vb::trim(r.at(2).toString());
                      if (art == QLatin1String("ERGEBNIS")) {
                          row.result = r.at(3).toString();
                          return;
                      }
                      row.labels << art;
                      row.readings << r.at(3).toString();
                  });
    QList<serology::AboCells> all;
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        const bool rh = it.key().endsWith(QLatin1String("|Rhesus")) || it.key().endsWith(QLatin1String("|RH"));
        // The ID card with D carries two controls beside its D cells; the reverse card has none.
        const bool cardWithD = it.key() == QLatin1String("ID|Blutgruppe") && it->labels.contains(QStringLiteral("D"));
        if ((rh || cardWithD) && std::none_of(it->labels.cbegin(), it->labels.cend(), [](const QString& l) { return reaction::isControlLabel(l); })) {
            it->labels << QStringLiteral("Ctrl");
            it->readings << QString();
        }
        all << *it;
    }
    return serology::resultAgainstCells(pick->toString(), all);
}

}  // namespace hemora::reliability
