// Unit documents that other screens call before their own prints are built: the list of units for
// antigen typing and the crossmatch work sheet. Until then each records its call in
// unitDocsRecord() ("antigen_konserven_druck|<pnr>|<aufnahme>", "kreuz_dru|<pnr>").
#pragma once
#include <QStringList>

namespace hemora::db {
class Database;
}

namespace HMLOCREP_1 {

void antigen_konserven_druck(const QString& Pnr, const QString& AUFNAHME);
void kreuz_dru(hemora::db::Database& db1, const QString& Pnr);

QStringList& unitDocsRecord();

}  // namespace HMLOCREP_1
