// The AutoVue test dictionary AVTST: the program's test and profile codes and the analyser's names
// for them, one row per language and test kind.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

Table avtstTable();
void addAutoVueTables(Catalog& catalog);

}  // namespace hemora::schema
