// Every screen the demo site's menus open, looked at as a person sees it: no text of a label,
// button or check box is cut by its control, no two controls lie over each other, and a control
// keeps its place while its screen goes from one state to the next (each button pressed in turn).
#include "app/DemoWalkFixture.h"
#include "controls/DataGrid.h"
#include "core/MDIForm1.h"
#include "platform/Platform.h"
#include "support/TestEnv.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

QString nameOf(const QWidget* w)
{
    QString n = w->objectName();
    if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) n += u'"' + b->text() + u'"';
    else if (const auto* l = qobject_cast<const QLabel*>(w)) n += u'"' + l->text() + u'"';
    return n;
}

// Text drawn without its mnemonic marks.
QString shownText(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(u'&');
    t.replace(u'\x01', u'&');
    return t;
}

// The width a control's text takes beyond its room, 0 when it fits.
int overhang(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty() || l->wordWrap() || Qt::mightBeRichText(l->text()) || !l->pixmap().isNull()) return 0;
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QString t = l->textFormat() == Qt::PlainText ? l->text() : shownText(l->text());
        int widest = 0;
        for (const QString& line : t.split(u'\n')) widest = std::max(widest, fm.horizontalAdvance(line));
        return std::max(0, widest - room.width());
    }
    if (const auto* c = qobject_cast<const QCheckBox*>(w)) return std::max(0, c->sizeHint().width() - c->width());
    if (const auto* r = qobject_cast<const QRadioButton*>(w)) return std::max(0, r->sizeHint().width() - r->width());
    if (const auto* b = qobject_cast<const QPushButton*>(w)) {
        if (b->text().isEmpty()) return 0;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
        int widest = 0;
        for (const QString& line : shownText(b->text()).split(u'\n')) widest = std::max(widest, fm.horizontalAdvance(line));
        if (!b->icon().isNull()) widest += b->iconSize().width() + 4;
        return std::max(0, widest - room.width());
    }
    return 0;
}

bool visibleIn(const QWidget* w, const QWidget* window) { return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0; }

// A face laid over another whole and drawing its own background hides the one below (children
// later in the list lie above the earlier ones).
bool covers(const QWidget* above, const QWidget* below)
{
    return above->autoFillBackground() && above->geometry().contains(below->geometry());
}

// Where the screen shows something wrong: a text cut, or two visible siblings lying over each other.
QStringList faultsOf(QWidget* window, const QString& where)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!visibleIn(w, window)) continue;
        if (const int over = overhang(w); over > 0)
            out << where + QStringLiteral(": ") + nameOf(w) + QStringLiteral(" cut by ") + QString::number(over) + QStringLiteral(" px");
    }
    QList<QWidget*> parents = window->findChildren<QWidget*>();
    parents << window;
    for (QWidget* parent : parents) {
        if (!visibleIn(parent, window) && parent != window) continue;
        QList<QWidget*> kids;
        for (QObject* o : parent->children())
            if (auto* k = qobject_cast<QWidget*>(o); k && !k->isWindow() && visibleIn(k, window)) kids << k;
        for (qsizetype i = 0; i < kids.size(); ++i)
            for (qsizetype j = i + 1; j < kids.size(); ++j)
                if (kids[i]->geometry().intersects(kids[j]->geometry()) && !covers(kids[j], kids[i]))
                    out << where + QStringLiteral(": ") + nameOf(kids[i]) + QStringLiteral(" over ") + nameOf(kids[j]);
    }
    return out;
}

// Where each control of a window lies, in the window's own coordinates; the parts of a list or
// an editor (caption, headers, scroll bars, cells) are the list's own.
using Places = QHash<const QWidget*, QRect>;
Places placesOf(QWidget* window)
{
    Places out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!visibleIn(w, window)) continue;
        bool inList = false;
        for (QWidget* up = w->parentWidget(); up && up != window && !inList; up = up->parentWidget())
            inList = qobject_cast<QAbstractScrollArea*>(up) != nullptr || qobject_cast<DataGrid*>(up) != nullptr;
        if (!inList) out.insert(w, QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
    }
    return out;
}

// The errors a press gives are judged by the walk of every button; here only what the screen shows.
class DemoGeometry : public test::demosite::DemoPresses {
protected:
    void look(MDIForm1& main, const QString& where)
    {
        for (QWidget* w : test::demosite::openWindows(main)) {
            const QStringList found = faultsOf(w, where + u'/' + w->objectName());
            for (const QString& f : found) faults.insert(f);
            if (const QString shots = qEnvironmentVariable("HEMORA_SCREENSHOTS"); !shots.isEmpty() && !found.isEmpty())
                w->grab().save(shots + u'/' + QString(where).replace(u'/', u'_').replace(u'|', u'_') + QStringLiteral(".png"));
        }
    }
    // A control seen before and still shown lies where it lay, in the same window of the same size.
    void compare(MDIForm1& main, const QString& where)
    {
        for (QWidget* w : test::demosite::openWindows(main)) {
            const Places now = placesOf(w);
            const auto was = places.constFind(w);
            if (was != places.cend() && was->first == w->size())
                for (auto it = now.cbegin(); it != now.cend(); ++it)
                    if (const auto before = was->second.constFind(it.key()); before != was->second.cend() && *before != it.value())
                        faults.insert(where + QStringLiteral(": ") + nameOf(it.key()) + QStringLiteral(" moved"));
            places.insert(w, {w->size(), now});
        }
    }
    QSet<QString> faults;
    QHash<const QWidget*, std::pair<QSize, Places>> places;
};

TEST_F(DemoGeometry, EveryScreenOfTheDemoSiteShowsEachTextWholeAndNoControlOverAnotherAndNothingMovesBetweenItsStates)
{
    MDIForm1& main = this->main();
    // The screens are laid out for a workstation of 1280 x 1024, whatever the test platform's screen.
    main.setWindowState(Qt::WindowNoState);
    main.resize(1280, 1024);
    QCoreApplication::processEvents();
    ASSERT_GE(main.mdiArea()->viewport()->width(), 1250);
    for (const QString& item : test::demosite::walkableItems()) {
        ASSERT_NE(test::demosite::enableWithParents(item, main), nullptr) << item.toStdString();
        test::demosite::pressEveryButton(
            item, main,
            [&] {
                places.clear();
                look(main, item);
                compare(main, item);
                // Each page of its tabs, the way back to the first one's state after.
                for (QWidget* w : test::demosite::openWindows(main))
                    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
                        if (!tabs->isVisibleTo(w)) continue;
                        const int shown = tabs->currentIndex();
                        for (int t = 0; t < tabs->count(); ++t) {
                            tabs->setCurrentIndex(t);
                            QCoreApplication::processEvents();
                            look(main, item + u'#' + tabs->tabText(t));
                        }
                        tabs->setCurrentIndex(shown);
                        QCoreApplication::processEvents();
                    }
            },
            [](const test::demosite::OpenButton&) {},
            [&](const test::demosite::OpenButton& ob) {
                look(main, item + u'/' + ob.key);
                compare(main, item + u'/' + ob.key);
            });
    }
    QStringList sorted(faults.begin(), faults.end());
    sorted.sort();
    EXPECT_TRUE(sorted.isEmpty()) << sorted.size() << " faults:\n" << sorted.join(u'\n').toStdString();
}

}  // namespace
