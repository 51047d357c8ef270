// Services of a later folder that the commit's follow-ups call: the crossmatch request work sheet
// of the report engine. Empty until its owner fills it at start-up; an empty slot prints nothing.
#pragma once
#include "core/Db.h"

#include <QString>
#include <functional>

namespace Module6 {

struct FollowUpServices {
    // The crossmatch request work sheet of an admission's unit request (number text and product).
    std::function<void(const QString& Pnr, const QString& aufnahme, const QString& anzahl, const QString& bart,
                       hemora::db::Database& db1)>
        kt_sammelanf_druck;
};
FollowUpServices& followUpServices();

}  // namespace Module6
