// The goods-in screen's delivery frame and the stock list keep every control of theirs inside the
// window and in its place when parts of the window appear or the list fills.
#include "StockFixture.h"

#include <QApplication>
#include <QLayout>

namespace hemora::test {
namespace {

// Opens the delivery frame and the stock list and checks them by geometry, not by picture.
// outside() names the controls that stick out of the window as it stands, while places() takes a
// snapshot keyed by object name, so that the list can be compared before and after it is filled.
// Events are processed before each measurement, because pending layout work would otherwise still
// move the controls. Pictures are saved only when an environment variable names a folder, and they
// play no part in the result.
struct ScreenPlaces : StockTest {
    // Every shown control lies whole inside the window; the names of those that do not.
    static QStringList outside(QWidget* window)
    {
        QStringList out;
        const QRect inside = window->rect();
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (!c->isVisibleTo(window) || c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_"))) continue;
            // A child's position is relative to its parent, so a nested control is mapped to the
            // window before it is compared with the window's own rect.
            const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
            if (!inside.contains(r)) out << c->objectName();
        }
        return out;
    }
    static QHash<QString, QRect> places(QWidget* window)
    {
        // Inserting an equal key replaces the value, so of several controls with one name the last
        // found stays.
        QHash<QString, QRect> at;
        for (QWidget* c : window->findChildren<QWidget*>())
            if (c->isVisibleTo(window) && !c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")))
                at.insert(c->objectName(), QRect(c->mapTo(window, QPoint(0, 0)), c->size()));
        return at;
    }
    static void shot(QWidget* w, const char* name)
    {
        if (qEnvironmentVariableIsSet("HEMORA_SHOTS"))
            w->grab().save(qEnvironmentVariable("HEMORA_SHOTS") + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
};

TEST_P(ScreenPlaces, DeliveryFrameAndStockList)
{
    settings::setInteger(QStringLiteral("KONS_EINGANG_MFD"), 1);
    settings::setInteger(QStringLiteral("TEMPTALE"), 1);
    for (const char* workstation : {"WS1", "TTPC"}) {
        gWorkstation = QString::fromLatin1(workstation);
        frmKonsEin& s = open();
        QApplication::processEvents();
        shot(&s, workstation);
        EXPECT_TRUE(outside(&s).isEmpty()) << workstation << ": " << outside(&s).join(u' ').toStdString();
    }

    for (int i = 0; i < 3; ++i) unit(QStringLiteral("DE%1").arg(i), QStringLiteral("EK"));
    frmKonsList& list = openList();
    QApplication::processEvents();
    shot(&list, "stock-empty");
    const auto before = places(&list);
    tick("Check11");
    pickProduct(QStringLiteral("EK"));
    tick("Check1");
    listPress("Command1");
    QApplication::processEvents();
    shot(&list, "stock-listed");
    EXPECT_TRUE(outside(&list).isEmpty()) << outside(&list).join(u' ').toStdString();
    const auto after = places(&list);
    for (auto it = before.begin(); it != before.end(); ++it)
        if (after.contains(it.key())) {
            // Only the corner is compared: a control may grow as the list fills.
            EXPECT_EQ(after.value(it.key()).topLeft(), it.value().topLeft()) << it.key().toStdString();
        }
}

HEMORA_DB_TEST_SUITE(ScreenPlaces);

}  // namespace
}  // namespace hemora::test
