// The address of an autologous donor: one active row per patient, replaced versions kept.
#pragma once
#include "core/Schema.h"

namespace hemora::schema {

Table patzusinfoTable();
void addAddressTables(Catalog& catalog);

}  // namespace hemora::schema
