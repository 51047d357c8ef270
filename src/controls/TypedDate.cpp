#include "controls/TypedDate.h"

#include "core/VbStrings.h"
#include "data/Module8_checks.h"
#include "platform/Platform.h"

#include <QLineEdit>

namespace hemora {

bool acceptTypedDate(QLineEdit* box, QString& date, const QString& title)
{
    date.clear();
    QString typed = box->text();
    if (vb::trim(typed).isEmpty()) return false;
    QString out;
    short err = 0;
    const QString refusal = Module8::f_Datum_Check(typed, out, err);
    if (err != 0 || out.isEmpty()) {
        box->clear();
        platform::MsgBox(refusal, platform::vbExclamation, title);
        return false;
    }
    date = out;
    return true;
}

}  // namespace hemora
