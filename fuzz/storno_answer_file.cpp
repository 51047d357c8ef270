// The archive cancel program's list of a patient's archived documents ("<request id>.txt"), read
// into the cancellation window's tree as the window reads it: a line that repeats a document's key
// ends in the error window for that node, as the tree refuses a repeated key.
#include "FuzzTarget.h"

#include "archive/StornoAnswerFile.h"
#include "archive/frmLindgauBefundStorno.h"
#include "core/Proc.h"

#include <cstdlib>

HEMORA_FUZZ_TARGET(storno_answer_file)
{
    const QByteArray file = hemora::fuzz::bytes(data, size);
    // The reader alone: three nodes a listed document, the children under their document.
    const std::vector<Lindgau::StornoTreeNode> nodes = Lindgau::stornoAnswerNodes(file);
    if (nodes.size() % 3 != 0) std::abort();
    for (size_t i = 0; i < nodes.size(); i += 3) {
        if (nodes[i].parentKey != QLatin1String("Root") || nodes[i + 1].parentKey != nodes[i].key ||
            nodes[i + 2].parentKey != nodes[i].key || nodes[i].key.count(QLatin1Char('|')) < 3)
            std::abort();
    }
    // The tree: each key is searched among the nodes before it, so the walk stays within the first
    // documents to keep a large input from being a hang of the walk itself.
    if (nodes.size() > 1500) return;
    hemora::fuzz::allowErrorWindows([](const QString& protocol) {
        return hemora::fuzz::reports(protocol, "Timer2_Timer", 12, 457) || hemora::fuzz::reports(protocol, "Timer2_Timer", 12, 3265);
    });
    hemora::frmLindgauBefundStorno window;
    window.Form_Load();
    hemora::Proc p("[frmLindgauBefundStorno] Private Sub Timer2_Timer()");
    window.listDocuments(file, p);
}
