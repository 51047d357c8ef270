// The delivery-file receipt as a workstation does it: the supplier's ISBT 128 file of two units
// imported, both lines marked, taken over and saved.
#include "reliability/child/delivery.h"

#include "controls/DataGrid.h"
#include "core/Db.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "platform/Platform.h"
#include "support/DeliveryFileGenerator.h"
#include "units/frmLiDi.h"
#include "units/frmKonsEinList.h"
#include "units/konseinbest.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

using namespace hemora;

namespace childdelivery {

namespace {

[[noreturn]] void stop(const QString& why)
{
    std::fputs(qPrintable(why + QLatin1Char('\n')), stderr);
    for (const QString& p : platform::script::shownPrompts()) std::fputs(qPrintable(QStringLiteral("  shown: ") + p + QLatin1Char('\n')), stderr);
    std::exit(3);
}

template <class T>
T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QString::fromLatin1(name));
    if (!found) stop(QStringLiteral("no control ") + QString::fromLatin1(name));
    return found;
}

}  // namespace

void receive(const QString& folder, const QStringList& dins, db::Database& db, const QString& blank, const QString& inStock)
{
    db.execute(QStringLiteral("UPDATE blutart SET bartcode = 'E0001' WHERE blutart = 'EK'"));
    settings::setText(QStringLiteral("LS_LIEFERANT"), QStringLiteral("KORNAU_ISBT128_V2.2"));
    settings::setText(QStringLiteral("LS_DISK_PATH"), folder + QLatin1Char('/'));
    QDir().mkpath(folder);
    const QDate expiry = QDate::currentDate().addDays(21);
    std::vector<test::DeliveredUnit> units;
    for (const QString& din : dins)
        units.push_back({din, QStringLiteral("E0001"), QStringLiteral("A"), QStringLiteral("+"), QStringLiteral("CcDee"), QStringLiteral("-"),
                         expiry, {}, {}, {}, {}});
    if (!blank.isEmpty()) units.push_back({blank, QStringLiteral("E0001"), QString(), QString(), QString(), QString(), expiry, {}, {}, {}, {}});
    if (!inStock.isEmpty()) {
        units.push_back({inStock, QStringLiteral("E0001"), QStringLiteral("A"), QStringLiteral("+"), QStringLiteral("CcDee"), QStringLiteral("-"),
                         expiry, {}, {}, {}, {}});
    }
    const QString name = QStringLiteral("LS_") + dins.first() + QStringLiteral(".ORK");
    for (const QString& old : QDir(folder).entryList(QDir::Files)) QFile::remove(QDir(folder).filePath(old));
    QFile f(QDir(folder).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(test::isbtDeliveryFile(QStringLiteral("LS-") + dins.first(), units)) < 0)
        stop(QStringLiteral("cannot write the delivery file"));
    f.close();

    auto* import = dynamic_cast<frmLiDi*>(screens::show(QStringLiteral("frmLiDi")));
    if (!import) stop(QStringLiteral("no import window"));
    const auto found = import->filFile1()->findItems(name, Qt::MatchExactly);
    if (found.size() != 1) stop(QStringLiteral("the file is not listed"));
    import->filFile1()->setCurrentItem(found.first());
    child<QPushButton>(import, "cmdCommand1")->setEnabled(true);
    child<QPushButton>(import, "cmdCommand1")->click();
    auto* receipt = dynamic_cast<konseinbest*>(screens::instance(QStringLiteral("konseinbest")));
    if (!receipt) stop(QStringLiteral("no receipt window"));
    child<QPushButton>(receipt, "Command4")->click();
    konseinok::setUserForTest([](konseinok& d) {
        d.Check1()->setChecked(true);
        d.cmdWeiter()->click();
    });
    if (!blank.isEmpty() && !platform::script::shownPrompts().join(QLatin1Char('\n')).contains(blank))
        stop(QStringLiteral("the unit without its group was not named: ") + blank);
    child<QPushButton>(receipt, "Command2")->click();
    if (receipt->list()->grdGrid1()->rowCount() != dins.size() + (inStock.isEmpty() ? 0 : 1))
        stop(QStringLiteral("the takeover did not take every unit"));
    // Stored by another receipt after this one took it over, before it is saved.
    if (!inStock.isEmpty())
        db.execute(QStringLiteral("INSERT INTO blutban1 (INTB1OLD, KNR, bart, stat, BGR, abldat, ABLDATUM, AKTIV) "
                                  "VALUES (?, ?, 'EK', '', 'A +CcDee -', ?, ?, -1)"),
                   {QStringLiteral("O-") + inStock, inStock, expiry.toString(QStringLiteral("yyyy.MM.dd")),
                    expiry.toString(QStringLiteral("dd.MM.yyyy"))});
    menus::say(QString());
    child<QPushButton>(receipt, "Command1")->click();
    if (screens::instance(QStringLiteral("konseinbest")) && !receipt->isHidden()) stop(QStringLiteral("the receipt was not saved"));
    // The receipt counts the units it stored, never one another receipt stored meanwhile.
    if (!menus::said().contains(QStringLiteral("%1 Konserven").arg(dins.size()))) stop(QStringLiteral("the receipt said: ") + menus::said());
    delete screens::instance(QStringLiteral("konseinbest"));
    delete screens::instance(QStringLiteral("frmLiDi"));
}

}  // namespace childdelivery
