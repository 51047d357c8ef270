// Tables of transfusion recording and service billing that are kept outside the program: the
// inbound patient table of the hospital-system feed, the transport kinds and the service codes.
#pragma once

namespace hemora::schema {

class Catalog;
struct Table;

Table inPatTable();
Table inPatPKTable();
Table transportTable();
Table oebigTable();
// KonsVerabMeldung: the messages of recorded administrations still due.
Table dueMessagesTable();
void addTransfusionTables(Catalog& catalog);

}  // namespace hemora::schema
