// Helpers of the transfusion-message shipping (MDIForm1.Trafu_Click).
#pragma once
#include <QDateTime>
#include <QString>
#include <functional>

namespace hemora {
class Released;
}

namespace hemora::trafu {

// The shipping time: "yyyyMMdd" directly followed by "hh:mm:ss", 16 characters.
QString shippingStamp(const QDateTime& at);
// Copies the file over an existing one of the target's name; raises 53, 76 or 75.
void copyOver(const Released& r, const QString& source, const QString& target);
// Tests: runs right before a file is copied (a writer appending at that moment).
void setBeforeCopyHookForTest(std::function<void()> hook);

}  // namespace hemora::trafu
