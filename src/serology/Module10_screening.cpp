// Module10: the empty starting layout of an antibody-screening reaction grid.
#include "serology/Module10.h"

#include "controls/vlxKT_Detail.h"
#include "core/Proc.h"
#include "core/Settings.h"
#include "core/VbStrings.h"

namespace Module10 {

using hemora::HemoraError;
using hemora::Proc;
using hemora::objParam;
using hemora::vlxKT_Detail;

void reset_ak_screening(vlxKT_Detail& vlxKT_DetErg)
{
    Proc p("[Module10] Public Sub reset_ak_screening(vlxKT_DetErg As vlxKT_Detail)", {{"vlxKT_DetErg", objParam}});
    const short anz = hemora::settings::integer(QStringLiteral("AK_SCR_ANZ"));
    const QString ek = hemora::vb::trim(hemora::settings::text(QStringLiteral("EK_ON_AKSUCHTEST")));
    // With three or four media the auto-control takes the columns from the third on, so the
    // screening screens read media at 0 and 1 and the auto-control at 2 (and 3).
    const bool ekFromThird = !ek.isEmpty() && anz >= 3;
    int media = anz;
    p(1, [&] {
        vlxKT_DetErg.setMethodCount(anz);
        vlxKT_DetErg.setLineCount(3);
        vlxKT_DetErg.setLineCaption(0, QStringLiteral("I"));
        vlxKT_DetErg.setLineCaption(1, QStringLiteral("II"));
        vlxKT_DetErg.setLineCaption(2, QStringLiteral("III"));
        for (int m = 1; m <= 4; ++m) vlxKT_DetErg.setMethodCaption(m - 1, hemora::settings::listText(QStringLiteral("AK_SCR_NAME"), m));
    });
    p(2, [&] {
        if (ek.isEmpty()) return;
        if (ekFromThird) {
            media = 2;
            for (int c = 2; c < anz; ++c) {
                vlxKT_DetErg.setMethodCaption(c, hemora::settings::text(QStringLiteral("EK_ON_AKSUCHTEST")));
                for (int r = 0; r < 3; ++r) vlxKT_DetErg.setCellText(vlxKT_Detail::cellIndex(r, c), QString());
            }
            return;
        }
        vlxKT_DetErg.setMethodCount(anz + 1);
        if (anz == 1 || anz == 2) {
            vlxKT_DetErg.setMethodCaption(anz, hemora::settings::text(QStringLiteral("EK_ON_AKSUCHTEST")));
            for (int r = 0; r < 3; ++r) vlxKT_DetErg.setCellText(vlxKT_Detail::cellIndex(r, anz), QString());
        }
    });
    p(3, [&] {
        for (int c = 0; c < media; ++c) {
            // There are four default texts; a fifth medium is a fault of the settings.
            if (c >= 4) throw HemoraError(hemora::err::SubscriptOutOfRange);
            const QString def = hemora::settings::listText(QStringLiteral("AK_SCR_DEFA"), c + 1);
            for (int r = 0; r < 3; ++r) vlxKT_DetErg.setCellText(vlxKT_Detail::cellIndex(r, c), def);
        }
    });
}

}  // namespace Module10
