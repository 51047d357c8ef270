// The delivery-file receipt as a workstation does it: the supplier's ISBT 128 file of two units
// imported, both lines marked, taken over and saved.
#include "reliability/child/delivery.h"
#include "reliability/child/UnitSteps.h"

#include "controls/DataGrid.h"
#include "core/Db.h"
#include "core/MainMenu.h"
#include "core/ScreenRegistry.h"
#include "core/Settings.h"
#include "data/Isbt128.h"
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
#include <QSet>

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

namespace {

test::DeliveredUnit aPlus(const QString& din, const QDate& expiry)
{
    return {din, QStringLiteral("E0001"), QStringLiteral("A"), QStringLiteral("+"), QStringLiteral("CcDee"), QStringLiteral("-"), expiry, {}, {}, {}, {}};
}

// The file imported, every line it lists taken over and the receipt saved; `named` must each be
// named at the import, `listed` lines are expected on the receipt. Another workstation's import
// never takes this one's lines: each workstation's import replaces its own lines only.
void importAndSave(const QString& folder, const QStringList& dins, const std::vector<test::DeliveredUnit>& units, const QStringList& named,
                   qsizetype listed, const QString& inStock, db::Database& db);

}  // namespace

void receive(const QString& folder, const QStringList& dins, db::Database& db, const QString& blank, const QString& inStock)
{
    const QDate expiry = QDate::currentDate().addDays(21);
    std::vector<test::DeliveredUnit> units;
    for (const QString& din : dins) units.push_back(aPlus(din, expiry));
    if (!blank.isEmpty()) units.push_back({blank, QStringLiteral("E0001"), QString(), QString(), QString(), QString(), expiry, {}, {}, {}, {}});
    if (!inStock.isEmpty()) units.push_back(aPlus(inStock, expiry));
    importAndSave(folder, dins, units, blank.isEmpty() ? QStringList() : QStringList{blank}, dins.size() + (inStock.isEmpty() ? 0 : 1),
                  inStock, db);
}

QString receiveBesideARefusedLine(const QString& folder, const QString& good, const QString& bad, int kind, db::Database& db)
{
    // B units: the journey's stock-list steps take free A units.
    const QDate expiry = QDate::currentDate().addDays(21);
    const auto bPlus = [&](const QString& din) {
        test::DeliveredUnit u = aPlus(din, expiry);
        u.abo = QStringLiteral("B");
        return u;
    };
    test::DeliveredUnit line = bPlus(bad);
    QString what;
    switch (kind % 7) {
    case 0: line.isbtCode = QStringLiteral("Md00"); what = QStringLiteral("discard"); break;
    case 1: line.isbtCode = QStringLiteral("6900"); what = QStringLiteral("directed"); break;
    case 2: line.isbtCode = QStringLiteral("7000"); what = QStringLiteral("emergency"); break;
    case 3: line.isbtCode = QStringLiteral("7500"); what = QStringLiteral("autologous"); break;
    case 4: line.isbtCode = QStringLiteral("6200"); what = QStringLiteral("otherabo"); break;  // A + on a B label
    case 5: line.isbtCode = QStringLiteral("3500"); what = QStringLiteral("unknown"); break;
    default: {
        // Check flags 60 + a value that is not the number's own.
        const int wrong = 60 + (isbt::checkValue(bad) + 1) % 37;
        line.knr = bad + QString::number(wrong);
        what = QStringLiteral("flags");
    }
    }
    importAndSave(folder, {good}, {bPlus(good), line}, {bad}, 1, QString(), db);
    if (db.scalar(QStringLiteral("SELECT 1 FROM blutban1 WHERE KNR LIKE ?"), {bad + QLatin1Char('%')}))
        stop(QStringLiteral("a refused line's unit entered the stock: ") + bad + QLatin1Char(' ') + what);
    return what;
}

namespace {

void importAndSave(const QString& folder, const QStringList& dins, const std::vector<test::DeliveredUnit>& units, const QStringList& named,
                   qsizetype listed, const QString& inStock, db::Database& db)
{
    db.execute(QStringLiteral("UPDATE blutart SET bartcode = 'E0001' WHERE blutart = 'EK'"));
    settings::setText(QStringLiteral("LS_LIEFERANT"), QStringLiteral("KORNAU_ISBT128_V2.2"));
    settings::setText(QStringLiteral("LS_DISK_PATH"), folder + QLatin1Char('/'));
    QDir().mkpath(folder);
    platform::script::clearShown();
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
    // Only this file's lines: another workstation's open lines are its own to take.
    auto* lines = child<DataGrid>(receipt, "SSDBGrid1");
    QSet<QString> mine;
    for (const test::DeliveredUnit& u : units) mine.insert(u.knr.left(13));
    for (int r = 0; r < lines->rowCount(); ++r)
        if (mine.contains(lines->cell(r, QStringLiteral("knr")).trimmed())) lines->addToSelection(lines->bookmark(r));
    if (lines->selectedCount() < listed)
        stop(QStringLiteral("another workstation's import replaced this file's lines: %1 of %2 found").arg(lines->selectedCount()).arg(listed));
    konseinok::setUserForTest([](konseinok& d) {
        d.Check1()->setChecked(true);
        d.cmdWeiter()->click();
    });
    for (const QString& n : named)
        if (!platform::script::shownPrompts().join(QLatin1Char('\n')).contains(n)) stop(QStringLiteral("a refused line was not named: ") + n);
    child<QPushButton>(receipt, "Command2")->click();
    if (receipt->list()->grdGrid1()->rowCount() != listed)
        stop(QStringLiteral("the takeover did not take every unit: %1 of %2 listed, %3 lines marked of %4")
                 .arg(receipt->list()->grdGrid1()->rowCount())
                 .arg(listed)
                 .arg(lines->selectedCount())
                 .arg(lines->rowCount()));
    // Stored by another receipt after this one took it over, before it is saved.
    if (!inStock.isEmpty()) hemora::reliability::storeElsewhere(inStock, QStringLiteral("A +CcDee -"), db);
    menus::say(QString());
    child<QPushButton>(receipt, "Command1")->click();
    if (screens::instance(QStringLiteral("konseinbest")) && !receipt->isHidden()) stop(QStringLiteral("the receipt was not saved"));
    // The receipt counts the units it stored, never one another receipt stored meanwhile.
    const QString counted = QStringLiteral("gespeichert: ") +
                            (dins.size() == 1 ? QStringLiteral("1 Konserve,") : QStringLiteral("%1 Konserven,").arg(dins.size()));
    if (!menus::said().contains(counted)) stop(QStringLiteral("the receipt said: ") + menus::said());
    delete screens::instance(QStringLiteral("konseinbest"));
    delete screens::instance(QStringLiteral("frmLiDi"));
}

}  // namespace

}  // namespace childdelivery
