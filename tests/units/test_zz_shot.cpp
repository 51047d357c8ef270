/*
 * Renders the frmKonsZuweis window at a fixed 1020 by 540 and saves two pictures under /tmp, one
 * before and one after openRequest(). The patient, the request and both EK3 units are set up
 * before the window is built.
 */
#include "units/KonsZuweisFixture.h"
namespace hemora::test {
namespace {
struct Shot : KonsZuweisTest {};
TEST_P(Shot, Grab)
{
    patient(QStringLiteral("00000001"), QStringLiteral("A + CcDee  +"));
    request(QStringLiteral("00000001"), QStringLiteral("0001"), "EK3", 2, 2, QStringLiteral("A + CcDee  +"));
    unit("K1", "EK3", QStringLiteral("A +"));
    unit("K2", "EK3", QStringLiteral("A + CcDee  +"));
    zu_.reset(new frmKonsZuweis);
    zu_->resize(1020, 540);
    zu_->show();
    zu_->grab().save(QStringLiteral("/tmp/assign-p1.png"));
    openRequest();
    zu_->grab().save(QStringLiteral("/tmp/assign-p2.png"));
}
}  // namespace
HEMORA_DB_TEST_SUITE(Shot);
}  // namespace hemora::test
