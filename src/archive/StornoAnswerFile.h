// The list of a patient's archived documents that the archive's cancel program leaves as
// "<request id>.txt": one document per line, fields apart by "|" (date, description, status code,
// the archive's document id, the case number). Read into the nodes of the cancellation window's
// tree, without any window or database.
#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

namespace Lindgau {

struct StornoTreeNode {
    QString parentKey;  // "Root" for a document, the document's key for its two children
    QString key;
    QString text;
};

// Per listed document: its node (key "DokID|AZ|status text|") and its children "AZ: …" (key +
// "AZ") and "DokID: …" (key + "DID"). A document of status "90" is dropped. The bytes are
// Windows-1252, lines end in CR LF (or LF). Keys are not checked here: the tree refuses a repeat.
std::vector<StornoTreeNode> stornoAnswerNodes(const QByteArray& bytes);

// The display date: ten characters with "-" as the fifth are year-month-day, other ten-character
// dates day-month-year; then "yyyy.mm.dd" is turned round. Other lengths stay as they are.
QString stornoDisplayDate(const QString& date);

}  // namespace Lindgau
