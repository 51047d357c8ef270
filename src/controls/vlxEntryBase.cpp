#include "controls/vlxEntryBase.h"

namespace hemora {

vlxEntryBase::vlxEntryBase(const QString& controlName, int index, QWidget* parent)
    : QWidget(parent), name_(controlName), index_(index)
{
    setObjectName(index < 0 ? controlName : controlName + QLatin1Char('_') + QString::number(index));
}

bool vlxEntryBase::visibleFlag() const
{
    // Hidden only when hidden on purpose: a never-shown widget (or one hidden by a change of parent)
    // has WA_WState_Hidden without ExplicitShowHide, and Visible was yes there in the original.
    return !(testAttribute(Qt::WA_WState_Hidden) && testAttribute(Qt::WA_WState_ExplicitShowHide));
}

}  // namespace hemora
