// The red blood count of a hospital case on the admission screen: the newest HB, HCT and ERY of the
// case from the PCS lab database.
#pragma once
#include "core/Db.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace hemora {
class IAdmissionScreen;

namespace kislab {

// One result row of an analysis of an order, in the order of its running number.
struct ResultRow {
    QString dat;      // uebertrag_dat, "dd.mm.yyyy"
    QString zeit;     // uebertrag_zeit as stored
    QVariant wert;    // null: no value
};
// The time key of a result: yyyymmdd followed by the time.
QString timeKey(const QString& dat, const QString& zeit);
// The one newest-time mark of the three analyses: takes the rows of one analysis of one order into
// value and key of its position where they are not older than the mark.
void takeNewest(const std::vector<ResultRow>& rows, QString& mark, QString& value, QString& key, bool& found);

// Opens the PCS lab database from its connect string, without any prompt (tests stand a second
// database in for it).
using Opener = std::function<db::Database(const QString& connect)>;
void setOpenerForTest(Opener opener);

}  // namespace kislab

// Fills SSDBGrid_RB with the red blood count of the case; shows it when a value was taken.
void AusfuellenBefunddaten_FRMPatein(IAdmissionScreen& s, const QString& paraKisNr, const QString& fall, db::Database& db1);
// The variant that reads nothing: the grid is emptied and keeps its visibility.
void AusfuellenBefunddaten_FRMPateinLGA(IAdmissionScreen& s, const QString& paraKisNr, const QString& fall, db::Database& db1);

}  // namespace hemora
