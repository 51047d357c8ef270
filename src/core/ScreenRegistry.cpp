#include "core/ScreenRegistry.h"

#include <QApplication>
#include <QPushButton>
#include <functional>
#include <optional>
#include <tuple>

#include "core/HemoraError.h"
#include "core/MainMenu.h"
#include "core/MenuService.h"
#include "platform/Platform.h"

#include <algorithm>
#include <QCloseEvent>
#include <QFont>
#include <QHash>
#include <QLayout>
#include <QMainWindow>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QPainter>
#include <QPaintEngine>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QStyleOptionTitleBar>
#include <QWidget>

namespace hemora::screens {

namespace {
struct Entry {
    ScreenHooks hooks;
    QPointer<QWidget> instance;
};
QHash<QString, Entry>& entries()
{
    static QHash<QString, Entry> e;
    return e;
}
QHash<QString, std::function<void()>>& procedures()
{
    static QHash<QString, std::function<void()>> p;
    return p;
}

void closedScreen(const QString& name)
{
    auto& e = entries();
    const auto it = e.find(name);
    if (it == e.end()) {
        menus::restoreFor(name);
        return;
    }
    it->instance = nullptr;
    const auto closed = it->hooks.closed;
    if (closed) closed();
    else menus::restoreFor(name);
}

// The application's style with the child windows' title-bar images decoded once: Qt's child window
// asks for them anew at each opening (its window menu's five) and for each title it paints. The
// style hands out the same pixels for the same image, state, direction and pixel ratio; a palette
// or theme change (the style polishes the new palette) forgets them, a new style replaces this one.
class KeptImagesStyle : public QProxyStyle {
public:
    explicit KeptImagesStyle(QStyle* base) : QProxyStyle(base) {}

    QIcon standardIcon(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override
    {
        if (!titleBarImage(sp)) return QProxyStyle::standardIcon(sp, option, widget);
        const Key k = key(sp, option, widget);
        if (const auto it = icons_.constFind(k); it != icons_.constEnd()) return *it;
        return *icons_.insert(k, QProxyStyle::standardIcon(sp, option, widget));
    }
    QPixmap standardPixmap(StandardPixmap sp, const QStyleOption* option, const QWidget* widget) const override
    {
        if (!titleBarImage(sp)) return QProxyStyle::standardPixmap(sp, option, widget);
        const Key k = key(sp, option, widget);
        if (const auto it = pixmaps_.constFind(k); it != pixmaps_.constEnd()) return *it;
        return *pixmaps_.insert(k, QProxyStyle::standardPixmap(sp, option, widget));
    }
    // Fusion keeps each button's bevel it has drawn, under the palette's identity: every widget's
    // palette is a copy of its own, so each new button draws its gradients anew. A palette of the
    // same colours hands the bevel the identity of the first one seen, in the widget's colour group:
    // the same colours make the same pixels.
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* option, QPainter* painter, const QWidget* widget) const override
    {
        if (pe == PE_PanelButtonCommand) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                if (const QPalette* same = samePalette(button->palette)) {
                    QStyleOptionButton kept(*button);
                    kept.palette = *same;
                    kept.palette.setCurrentColorGroup(button->palette.currentColorGroup());
                    QProxyStyle::drawPrimitive(pe, &kept, painter, widget);
                    return;
                }
            }
        }
        // A frame filled under a paint's region of many rectangles (the paint leaves out the opaque
        // children) is a span a row, and Qt hands a fill of many spans to its thread pool in parts,
        // waiting for each: the frame is drawn rectangle by rectangle of the region instead, each
        // pixel once as before. Only on the raster engine: a picture records no region, and the style
        // draws the whole frame there.
        if ((pe == PE_FrameTabWidget || pe == PE_FrameGroupBox) && !painter->hasClipping() && rasterMovedOnly(*painter)) {
            const QRegion region = painter->paintEngine()->systemClip();
            if (region.rectCount() > 1 && region.rectCount() <= 64) {
                const QTransform toLogical = painter->deviceTransform().inverted();
                const QRect frame = painter->deviceTransform().mapRect(option->rect);
                for (const QRect& r : region) {
                    if (!r.intersects(frame)) continue;
                    painter->save();
                    painter->setClipRect(toLogical.mapRect(r));
                    QProxyStyle::drawPrimitive(pe, option, painter, widget);
                    painter->restore();
                }
                return;
            }
        }
        QProxyStyle::drawPrimitive(pe, option, painter, widget);
    }
    // A scroll bar's lines are drawn a pixel at a time, and Qt hands a long line's pixels to its
    // thread pool in parts, waiting for each: a list's bar cost more than its rows. The same bar (size,
    // range, position, state, colours, pixel ratio) is the same picture, so its pixels are kept once
    // drawn and copied in: only an opaque picture, drawn as the style under it draws on the same kind
    // of image, at a whole-pixel offset with nothing of the painter's own that would change it.
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const override
    {
        // Only a bar painting itself: the widget's edges cut off what the style draws past them.
        if (cc == CC_ScrollBar && widget && painter->device() == widget && qobject_cast<const QScrollBar*>(widget)) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option); bar && bar->rect == widget->rect()) {
                if (const std::optional<BarKey> k = barKey(*bar, painter, widget)) {
                    auto it = bars_.constFind(*k);
                    if (it == bars_.constEnd()) {
                        QImage drawn = drawnBar(*bar, painter, widget, k->hints);
                        if (drawn.isNull()) return QProxyStyle::drawComplexControl(cc, option, painter, widget);
                        if (bars_.size() >= 64) bars_.clear();
                        it = bars_.insert(*k, drawn);
                    }
                    painter->drawImage(bar->rect.topLeft(), *it);
                    return;
                }
            }
        }
        QProxyStyle::drawComplexControl(cc, option, painter, widget);
    }
    void polish(QPalette& palette) override
    {
        forget();
        QProxyStyle::polish(palette);
    }
    void polish(QApplication* app) override
    {
        forget();
        QProxyStyle::polish(app);
    }
    using QProxyStyle::polish;

private:
    using Key = std::tuple<int, int, int, qreal>;
    static Key key(StandardPixmap sp, const QStyleOption* option, const QWidget* widget)
    {
        return {int(sp), option ? int(option->state) : -1, option ? int(option->direction) : int(QGuiApplication::layoutDirection()),
                widget ? widget->devicePixelRatioF() : qApp->devicePixelRatio()};
    }
    // Fixed pictures of the frame, in no colour of the palette.
    static bool titleBarImage(StandardPixmap sp)
    {
        switch (sp) {
        case SP_TitleBarMenuButton:
        case SP_TitleBarMinButton:
        case SP_TitleBarMaxButton:
        case SP_TitleBarCloseButton:
        case SP_TitleBarNormalButton:
        case SP_TitleBarShadeButton:
        case SP_TitleBarUnshadeButton:
        case SP_TitleBarContextHelpButton:
            return true;
        default:
            return false;
        }
    }
    // The first palette seen with these colours (a few: the application's, the green buttons').
    const QPalette* samePalette(const QPalette& palette) const
    {
        const int i = paletteIndex(palette);
        return i < 0 ? nullptr : &palettes_.at(i);
    }
    int paletteIndex(const QPalette& palette) const
    {
        for (int i = 0; i < palettes_.size(); ++i)
            if (palettes_.at(i) == palette) return i;
        if (palettes_.size() >= 16) return -1;
        palettes_.append(palette);
        return int(palettes_.size()) - 1;
    }

    // The raster engine, its painter at most moved (no scale a render or pixel ratio adds, no turn): where
    // Qt fills in parts on its thread pool, and what a kept or clipped drawing stands for.
    static bool rasterMovedOnly(const QPainter& painter)
    {
        const QPaintEngine* engine = painter.paintEngine();
        return engine && engine->type() == QPaintEngine::Raster && painter.deviceTransform().type() <= QTransform::TxTranslate;
    }
    // Everything of the bar and the painter the style's drawing reads; none where the picture could
    // depend on more (a bar that fades, a painter turned, scaled, translucent or mixing otherwise).
    struct BarKey {
        int width, height, state, direction, orientation, minimum, maximum, position, value, singleStep, pageStep, upsideDown, sub,
            active, palette, group, hints;
        qreal ratio, dpi;
        auto tied() const
        {
            return std::tie(width, height, state, direction, orientation, minimum, maximum, position, value, singleStep, pageStep,
                            upsideDown, sub, active, palette, group, hints, ratio, dpi);
        }
        bool operator<(const BarKey& o) const { return tied() < o.tied(); }
    };
    std::optional<BarKey> barKey(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget) const
    {
        if (!rasterMovedOnly(*painter)) return std::nullopt;
        QPaintEngine* engine = painter->paintEngine();
        if (!engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image) return std::nullopt;
        const auto* target = static_cast<const QImage*>(engine->paintDevice());
        if (target->format() != QImage::Format_RGB32 && target->format() != QImage::Format_ARGB32_Premultiplied) return std::nullopt;
        // Where the pixels land on the device: the window's offset, in whole pixels.
        const QTransform& t = painter->deviceTransform();
        if (t.dx() != qRound(t.dx()) || t.dy() != qRound(t.dy())) return std::nullopt;
        if (painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
            painter->brushOrigin() != QPointF(0, 0) || bar.rect.isEmpty())
            return std::nullopt;
        if (proxy()->styleHint(SH_ScrollBar_Transient, &bar, widget)) return std::nullopt;
        const int palette = paletteIndex(bar.palette);
        if (palette < 0) return std::nullopt;
        return BarKey{bar.rect.width(), bar.rect.height(), int(bar.state), int(bar.direction), int(bar.orientation), bar.minimum,
                      bar.maximum, bar.sliderPosition, bar.sliderValue, bar.singleStep, bar.pageStep, bar.upsideDown ? 1 : 0,
                      int(bar.subControls), int(bar.activeSubControls), palette, int(bar.palette.currentColorGroup()),
                      int(painter->renderHints()), target->devicePixelRatio(), bar.fontMetrics.fontDpi()};
    }
    // The bar drawn by the style under this one at the image's origin; null unless it covered
    // every pixel of its rectangle opaquely (then copying it in is drawing it there).
    QImage drawnBar(const QStyleOptionSlider& bar, QPainter* painter, const QWidget* widget, int hints) const
    {
        const qreal ratio = static_cast<const QImage*>(painter->paintEngine()->paintDevice())->devicePixelRatio();
        QImage image(bar.rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.width() != qRound(bar.rect.width() * ratio) || image.height() != qRound(bar.rect.height() * ratio))
            return {};
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QStyleOptionSlider at(bar);
        at.rect.moveTo(0, 0);
        {
            QPainter p(&image);
            p.setRenderHints(QPainter::RenderHints(hints));
            p.setFont(painter->font());
            QProxyStyle::drawComplexControl(CC_ScrollBar, &at, &p, widget);
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(line[x]) != 255) return {};
        }
        return image;
    }

    void forget()
    {
        icons_.clear();
        pixmaps_.clear();
        palettes_.clear();
        bars_.clear();
    }
    mutable QMap<Key, QIcon> icons_;
    mutable QMap<Key, QPixmap> pixmaps_;
    mutable QList<QPalette> palettes_;
    mutable QMap<BarKey, QImage> bars_;
};

// The child window of a screen: its closing, once the screen has accepted it, is the screen's.
class ScreenWindow : public QMdiSubWindow {
public:
    explicit ScreenWindow(QString name) : name_(std::move(name)) {}

    // Qt lays the frame's title out anew for each of its resize regions at every change of
    // geometry, flags or title: while the opening runs (unpainted) the frame holds none. A title of
    // its own first, or the frame would take the screen's.
    void holdTitle(QWidget* screen)
    {
        setWindowTitle(QStringLiteral(" "));
        setWidget(screen);
        setWindowTitle(QString());
    }

    // The opening done: the frame shows its screen's title and follows it from here on (Qt's frame
    // follows while its title is the screen's last one); a title given to the frame itself stays.
    void showTitle()
    {
        QWidget* w = widget();
        if (w && (windowTitle().isEmpty() || windowTitle() == w->windowTitle())) setWindowTitle(w->windowTitle());
    }

    // The screen hides or shows itself (a question asked meanwhile, a pass at work): the window
    // goes with it, never a blank frame over the area.
    void followScreen(QWidget* screen) { screen->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget()) {
            if (event->type() == QEvent::HideToParent && isVisible()) hide();
            else if (event->type() == QEvent::ShowToParent && !isVisible()) show();
            else if (event->type() == QEvent::LayoutRequest && limitsUnchanged()) return false;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }
    // Qt works the frame's limits and its resize regions out anew (the title elided for each region)
    // at every layout request of the frame and of its screen, two for each change a screen makes to
    // itself; they are worked out once for as long as what they stand on stays as it was.
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            if (limitsUnchanged()) return QWidget::event(event);
            break;
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::ParentAboutToChange:
        case QEvent::ParentChange:
        case QEvent::WindowStateChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::Show:
        case QEvent::Hide:
            limits_.reset();  // Qt works them out itself here, or they no longer hold
            break;
        default:
            break;
        }
        return QMdiSubWindow::event(event);
    }
    // A press and release on the close box close the window with one click, also when the press
    // activated it and its screen then moved it (the blood-group screen goes to the corner): the
    // pointer has not moved, so the release belongs to the box it was pressed on.
    void mousePressEvent(QMouseEvent* event) override
    {
        pressedOnClose_ = event->button() == Qt::LeftButton && onCloseBox(event->position().toPoint());
        pressedAt_ = event->globalPosition().toPoint();
        QMdiSubWindow::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool closeIt = pressedOnClose_ && event->button() == Qt::LeftButton &&
                             (onCloseBox(event->position().toPoint()) || event->globalPosition().toPoint() == pressedAt_);
        pressedOnClose_ = false;
        const QPointer<ScreenWindow> self(this);
        QMdiSubWindow::mouseReleaseEvent(event);
        if (closeIt && self && !done_ && isVisible()) close();
    }
    void closeEvent(QCloseEvent* event) override
    {
        QMdiSubWindow::closeEvent(event);
        if (event->isAccepted() && !done_) {
            done_ = true;
            closedScreen(name_);
        }
    }

private:
    // What the frame's limits and regions are worked out from. True when they were last worked out
    // from the same; otherwise it notes them, for Qt works them out now. The frame's own minimum hint
    // is its layout's minimum with the title bar's (elided anew at each ask): the layout's stands here.
    bool limitsUnchanged()
    {
        const QMdiArea* area = mdiArea();
        Limits now{size(),
                   minimumSize(),
                   maximumSize(),
                   layout() ? layout()->minimumSize() : minimumSizeHint(),
                   windowState(),
                   windowFlags(),
                   isShaded(),
                   area && area->activeSubWindow() == this,
                   style(),
                   font(),
                   windowTitle(),
                   layoutDirection()};
        if (limits_ && *limits_ == now) return true;
        limits_ = std::move(now);
        return false;
    }
    struct Limits {
        QSize size, minimum, maximum, layoutMinimum;
        Qt::WindowStates state;
        Qt::WindowFlags flags;
        bool shaded = false, active = false;
        const QStyle* style = nullptr;
        QFont font;
        QString title;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool operator==(const Limits&) const = default;
    };
    std::optional<Limits> limits_;

    bool onCloseBox(QPoint at) const
    {
        if (!(windowFlags() & Qt::WindowCloseButtonHint) && !(windowFlags() & Qt::WindowSystemMenuHint)) return false;
        QStyleOptionTitleBar o;
        o.initFrom(this);
        o.subControls = QStyle::SC_All;
        o.titleBarFlags = windowFlags();
        o.titleBarState = windowState();
        o.text = windowTitle();
        const int height = style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, this);
        o.rect = QRect(0, 0, width(), height);
        return style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarCloseButton, this).contains(at);
    }

    QString name_;
    bool done_ = false;
    bool pressedOnClose_ = false;
    QPoint pressedAt_;
};

// A top-level screen: its closing is seen after it was accepted.
class CloseWatch : public QObject {
public:
    CloseWatch(QWidget* w, QString name) : QObject(w), name_(std::move(name)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !static_cast<QWidget*>(watched)->isVisible() && closing_) {
            closing_ = false;
            closedScreen(name_);
        } else if (event->type() == QEvent::Close) {
            closing_ = true;  // the Hide that follows an accepted close
        }
        return false;
    }

private:
    QString name_;
    bool closing_ = false;
};
}  // namespace

void keepTitleBarImages()
{
    QStyle* app = QApplication::style();
    if (!app || dynamic_cast<KeptImagesStyle*>(app)) return;
    // The style in use goes under the new one (which owns it from here on): the same instance
    // draws, so every picture stays as it was.
    QApplication::setStyle(new KeptImagesStyle(app));
}

const QStyle* drawingStyle(const QStyle* style)
{
    if (const auto* kept = dynamic_cast<const KeptImagesStyle*>(style)) return kept->baseStyle();
    return style;
}

void registerScreen(const QString& name, ScreenHooks hooks)
{
    Entry& e = entries()[name];
    e.hooks = std::move(hooks);
}

void unregisterScreen(const QString& name)
{
    auto& e = entries();
    const auto it = e.find(name);
    if (it == e.end()) return;
    if (it->instance) {
        QWidget* w = it->instance;
        it->instance = nullptr;
        QWidget* victim = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
        delete victim;
    }
    e.erase(e.find(name));
}

bool isRegistered(const QString& name) { return entries().contains(name); }

void requireRegistered(const QString& name)
{
    if (!isRegistered(name)) throw HemoraError(err::InternalError, name + QStringLiteral(" ist nicht verfügbar"));
}

QWidget* instance(const QString& name)
{
    const auto it = entries().constFind(name);
    return it == entries().constEnd() ? nullptr : it->instance.data();
}

// Inside the main window's area: nothing of a sub-window lies beyond the right or lower edge.
static void keepInside(QMdiSubWindow* sub, const QMdiArea& mdi)
{
    if (!mdi.window()->isVisible() || !sub->isVisible()) return;
    // The area as the main window's size now lays it out, not as its last layout left it.
    if (QLayout* l = mdi.window()->layout()) l->activate();
    const QSize area = mdi.viewport()->size();
    const QSize size = sub->size().boundedTo(area);
    if (size != sub->size()) sub->resize(size);
    const QPoint at(std::clamp(sub->x(), 0, std::max(0, area.width() - size.width())),
                    std::clamp(sub->y(), 0, std::max(0, area.height() - size.height())));
    if (at != sub->pos()) sub->move(at);
}

// Grown to what the content asks for, unless the screen fixed its size; then bounded by the area.
static void growToContent(QMdiSubWindow* sub, const QMdiArea& mdi)
{
    if (sub->minimumSize() != sub->maximumSize()) {
        if (QWidget* w = sub->widget(); w && w->layout()) w->layout()->activate();
        if (QLayout* l = sub->layout()) l->activate();
        const QSize grown = sub->size().expandedTo(sub->sizeHint()).expandedTo(sub->minimumSizeHint());
        if (grown != sub->size()) sub->resize(grown);
    }
    keepInside(sub, mdi);
}

// The one placement of a window that opens: at the working area's top left, or on the first step
// down and to the right that no visible window (sub-window or window of its own) stands on; a window
// closed in between leaves its step free. `origin` is the area's top left in the coordinates the
// window is moved in, `global` maps a step there to the screen.
static QPoint firstFreeStep(const QWidget* self, const std::function<QPoint(QPoint)>& global)
{
    QMainWindow* main = menus::mainWindow();
    auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    QList<QPoint> taken;
    if (mdi)
        for (QMdiSubWindow* s : mdi->subWindowList())
            if (s != self && s->isVisible()) taken << mdi->viewport()->mapToGlobal(s->pos());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != self && w != main && w->isVisible() && w->isWindow() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip))
            taken << w->pos();
    int free = 0;
    while (free < 8 && taken.contains(global(QPoint(24 * free, 24 * free)))) ++free;
    const int step = 24 * (free % 8);
    return {step, step};
}

void placeBelowMenu(QWidget* window)
{
    if (!window || !window->isWindow() || window->testAttribute(Qt::WA_Moved)) return;
    QMainWindow* main = menus::mainWindow();
    QWidget* area = main ? main->centralWidget() : nullptr;
    if (!area || !main->isVisible()) return;
    const QPoint origin = area->mapToGlobal(QPoint(0, 0));
    window->move(origin + firstFreeStep(window, [&](QPoint step) { return origin + step; }));
}

void fitToContent(QWidget* screen)
{
    auto* sub = screen ? qobject_cast<QMdiSubWindow*>(screen->parentWidget()) : nullptr;
    if (!sub || !sub->mdiArea()) return;
    growToContent(sub, *sub->mdiArea());
}

QWidget* load(const QString& name)
{
    auto& e = entries();
    auto it = e.find(name);
    if (it == e.end() || !it->hooks.create) return nullptr;
    if (it->instance) return it->instance;
    QWidget* w = it->hooks.create();
    if (!w) return nullptr;
    if (w->objectName().isEmpty()) w->setObjectName(name);
    // The hook may have registered again: look the entry up anew.
    it = e.find(name);
    it->instance = w;
    QMainWindow* main = menus::mainWindow();
    auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    // A sub-window is painted only once its opening has laid it out: no half-filled first frame.
    QWidget* frame = nullptr;
    if (mdi && !it->hooks.topLevel) {
        // A screen that gave itself a size opens at that size, not at its layout's smallest.
        const QSize given = w->testAttribute(Qt::WA_Resized) ? w->size() : QSize();
        auto* sub = new ScreenWindow(name);
        sub->holdTitle(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        mdi->addSubWindow(sub);
        frame = sub;
        frame->setUpdatesEnabled(false);
        sub->show();
        // Shown, the frame and title bar are known: the screen gets the size it asked for.
        // One without a size opens at the size its layout prefers, so its content shows.
        const QSize want = given.isValid() ? sub->size() + given - w->size() : sub->sizeHint();
        sub->resize(want.expandedTo(sub->minimumSizeHint()));
        // No window opens on another's spot, at the lower edge or under another's title.
        sub->move(firstFreeStep(sub, [&](QPoint step) { return mdi->viewport()->mapToGlobal(step); }));
        sub->followScreen(w);
        // A screen that fills its own background with the frame's colour looks the same and lets a
        // change inside it repaint only itself: otherwise each shows a control or hides one paints
        // the frame's title bar and border under it again.
        if (!w->autoFillBackground() && w->palette().brush(QPalette::Window) == sub->palette().brush(QPalette::Window))
            w->setAutoFillBackground(true);
    } else {
        new CloseWatch(w, name);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    // The title once the opening and the frame's growth are done (also when the opening failed).
    struct TitleAfter {
        QPointer<ScreenWindow> sub;
        ~TitleAfter()
        {
            if (sub) sub->showTitle();
        }
    } titleAfter{static_cast<ScreenWindow*>(frame)};
    {
        struct PaintAfter {
            QPointer<QWidget> w;
            ~PaintAfter()
            {
                if (w) w->setUpdatesEnabled(true);
            }
        } paintAfter{frame};
        const auto opened = it->hooks.opened;
        if (opened) opened(w);
        // The opening filled the screen (panels shown, columns set): the window grows to show it
        // while still unpainted, so its growth invalidates nothing already marked for painting.
        if (mdi && frame) growToContent(static_cast<QMdiSubWindow*>(frame), *mdi);
    }
    return entries().value(name).instance.data();
}

void fixedBorder(QWidget* screen)
{
    auto* sub = screen ? qobject_cast<QMdiSubWindow*>(screen->parentWidget()) : nullptr;
    if (!sub) return;
    // New flags hide a window: one already shown is shown again.
    const bool shown = sub->isVisible();
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowCloseButtonHint);
    if (shown) sub->show();
}

void keepPlaceWhenHidden(std::initializer_list<QWidget*> controls)
{
    for (QWidget* c : controls) {
        QSizePolicy keep = c->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        c->setSizePolicy(keep);
    }
}

void roomForCaptions(QPushButton* button, std::initializer_list<const char*> captions)
{
    button->ensurePolished();
    const QString shown = button->text();
    int widest = button->sizeHint().width();
    for (const char* caption : captions) {
        button->setText(QString::fromUtf8(caption));
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(widest);
}

void greenButton(QPushButton* button)
{
    if (!button) return;
    // The style draws the button in these colours, its frame shaded from the same green; a style
    // sheet would give the same picture but is polished and drawn at many times the cost.
    QPalette pal = button->palette();
    const auto fill = [&pal](QPalette::ColorGroup group, const QColor& c) {
        pal.setColor(group, QPalette::Button, c);
        pal.setColor(group, QPalette::Window, c);
        pal.setColor(group, QPalette::Light, c.lighter(115));
        pal.setColor(group, QPalette::Midlight, c.lighter(107));
        pal.setColor(group, QPalette::Dark, c.darker(150));
        pal.setColor(group, QPalette::Shadow, c.darker(300));
    };
    fill(QPalette::Active, QColor(0x00, 0xff, 0x00));
    fill(QPalette::Inactive, QColor(0x00, 0xff, 0x00));
    fill(QPalette::Disabled, QColor(0xb8, 0xe6, 0xb8));
    pal.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x50, 0x50, 0x50));
    button->setPalette(pal);
}

void closeWindow(QWidget* screen)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget())) sub->close();
    else screen->close();
}

QWidget* show(const QString& name)
{
    QWidget* w = load(name);
    if (!w) return nullptr;
    QMainWindow* main = menus::mainWindow();
    auto* mdi = main ? qobject_cast<QMdiArea*>(main->centralWidget()) : nullptr;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
        sub->show();
        if (mdi) keepInside(sub, *mdi);
        if (mdi) mdi->setActiveSubWindow(sub);
        sub->raise();
    } else {
        w->show();
        w->raise();
        w->activateWindow();
    }
    return w;
}

void setMode(const QString& name, const QString& value)
{
    QWidget* w = load(name);
    if (!w) return;
    const auto hook = entries().value(name).hooks.setMode;
    if (hook) hook(w, value);
}

void operation(const QString& name, const QString& op)
{
    QWidget* w = instance(name);
    if (!w) return;
    const auto hook = entries().value(name).hooks.operation;
    if (hook) hook(w, op);
}

void setCaption(const QString& name, const QString& caption)
{
    QWidget* w = instance(name);
    if (!w) return;
    w->setWindowTitle(caption);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) sub->setWindowTitle(caption);
}

void registerProcedure(const QString& name, std::function<void()> body) { procedures()[name] = std::move(body); }

bool hasProcedure(const QString& name) { return static_cast<bool>(procedures().value(name)); }

bool runProcedure(const QString& name)
{
    const auto body = procedures().value(name);
    if (!body) return false;
    body();
    return true;
}

void resetRegistry()
{
    const QStringList names = entries().keys();
    for (const QString& n : names) unregisterScreen(n);
    procedures().clear();
}

}  // namespace hemora::screens
