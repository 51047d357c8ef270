// Tables of transfusion recording and service billing that are kept outside the program: the
// inbound patient table of the hospital-system feed, the transport kinds and the service codes.
#pragma once

namespace hemora::schema {

class Catalog;
struct Table;
struct Index;

Table inPatTable();
// The person gate's lookups of a case and its number in their one spelling (UPPER(TRIM(...))),
// every row of the feed, retired ones included.
Index inPatCaseKeyIndex();
Index inPatNumberKeyIndex();
Table inPatPKTable();
Table transportTable();
Table oebigTable();
// KonsVerabMeldung: the messages of recorded administrations still due.
Table dueMessagesTable();
void addTransfusionTables(Catalog& catalog);

}  // namespace hemora::schema
