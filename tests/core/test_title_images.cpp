// The main window's style keeps the child windows' title-bar images: the pixels of the style under
// it, made once, made again after a palette change, and the cells still drawn by the style under it.
// Buttons of the same colours share their bevels: each button's pixels are the style's under it.
// A scroll bar painting itself is copied from its kept pixels: the pixels of the style under it.
// A tab widget's or group box's frame painted in a region of many rectangles: the same pixels.
#include "core/MDIForm1.h"
#include "core/ScreenRegistry.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPicture>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

QImage pixels(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

// The style under the main window's, made anew: what each kept picture must equal. None when the main
// window's style is not the program's own.
std::unique_ptr<QStyle> bareStyle()
{
    const QStyle* base = screens::drawingStyle(QApplication::style());
    if (base == QApplication::style()) return nullptr;
    return std::unique_ptr<QStyle>(QStyleFactory::create(base->name()));
}

}  // namespace

TEST(TitleBarImages, KeptOnceWithTheStylesPixelsAndMadeAgainAfterAPaletteChange)
{
    MDIForm1 main;
    QStyle* style = QApplication::style();
    auto* base = const_cast<QStyle*>(screens::drawingStyle(style));
    ASSERT_NE(base, style) << "the main window keeps the images in a style of its own";
    EXPECT_FALSE(base->name().isEmpty()) << "the lists draw their cells by the name of the style under it";
    {
        MDIForm1 second;
        EXPECT_EQ(QApplication::style(), style) << "one keeping style a process";
    }
    const QStyle::StandardPixmap images[] = {QStyle::SP_TitleBarMenuButton,   QStyle::SP_TitleBarMinButton,
                                             QStyle::SP_TitleBarMaxButton,    QStyle::SP_TitleBarCloseButton,
                                             QStyle::SP_TitleBarNormalButton, QStyle::SP_TitleBarShadeButton,
                                             QStyle::SP_TitleBarUnshadeButton, QStyle::SP_TitleBarContextHelpButton};
    for (QStyle::StandardPixmap sp : images) {
        SCOPED_TRACE(int(sp));
        const QIcon kept = style->standardIcon(sp, nullptr, &main);
        EXPECT_EQ(pixels(kept), pixels(base->standardIcon(sp, nullptr, &main)));
        EXPECT_EQ(style->standardIcon(sp, nullptr, &main).cacheKey(), kept.cacheKey());
        EXPECT_EQ(style->standardPixmap(sp, nullptr, &main).toImage(), base->standardPixmap(sp, nullptr, &main).toImage());
    }
    // Any other image is the style's own each time.
    EXPECT_NE(style->standardIcon(QStyle::SP_DirIcon, nullptr, &main).cacheKey(),
              style->standardIcon(QStyle::SP_DirIcon, nullptr, &main).cacheKey());

    const qint64 before = style->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, &main).cacheKey();
    const QPalette was = QApplication::palette();
    QPalette other = was;
    other.setColor(QPalette::Window, Qt::darkGreen);
    QApplication::setPalette(other);
    EXPECT_NE(style->standardIcon(QStyle::SP_TitleBarCloseButton, nullptr, &main).cacheKey(), before);
    QApplication::setPalette(was);
}

TEST(TitleBarImages, ButtonsOfTheSameColoursLookAsTheStyleUnderItDrawsThem)
{
    MDIForm1 main;
    const QStyle* base = screens::drawingStyle(QApplication::style());
    ASSERT_NE(base, QApplication::style());
    // A style of the same kind of its own: the one under the main window's draws through it.
    std::unique_ptr<QStyle> bare(QStyleFactory::create(base->name()));
    ASSERT_NE(bare, nullptr);
    QWidget window;
    window.resize(400, 300);
    struct Case {
        const char* name;
        bool green, enabled, isDefault, down, redWhenDisabled = false;
    };
    const Case cases[] = {{"plain", false, true, false, false},  {"plain disabled", false, false, false, false},
                          {"green", true, true, false, false},   {"green disabled", true, false, false, false},
                          {"default", false, true, true, false}, {"pressed", false, true, false, true},
                          {"green pressed", true, true, false, true},  {"red when disabled", false, true, false, false, true},
                          {"red, disabled", false, false, false, false, true}};
    QList<QPushButton*> buttons;
    for (int round = 0; round < 2; ++round)  // the second round's bevels come from the first's
        for (const Case& c : cases) {
            auto* b = new QPushButton(QString::fromLatin1(c.name), &window);
            if (c.green) screens::greenButton(b);
            if (c.redWhenDisabled) {
                QPalette p = b->palette();
                p.setColor(QPalette::Disabled, QPalette::Button, Qt::red);
                b->setPalette(p);
            }
            b->setEnabled(c.enabled);
            b->setDefault(c.isDefault);
            b->setDown(c.down);
            b->resize(140 + 10 * round, 30);
            buttons << b;
        }
    window.show();
    for (QPushButton* b : buttons) {
        SCOPED_TRACE(b->text().toStdString());
        const QImage kept = b->grab().toImage();
        EXPECT_EQ(b->grab().toImage(), kept);
        b->setStyle(bare.get());
        EXPECT_EQ(b->grab().toImage(), kept);
        b->setStyle(nullptr);
    }
}

// Two buttons of the same colours in the same state but in different colour groups: one in a window
// not active (its inactive colours), one drawn while hidden (its active colours). Each looks as the
// style under it draws it alone, whichever is drawn first.
TEST(TitleBarImages, ButtonsOfTheSameColoursInOtherColourGroupsKeepTheirOwnColours)
{
    MDIForm1 main;
    const std::unique_ptr<QStyle> bare = bareStyle();
    ASSERT_TRUE(bare);
    QPalette colours = QApplication::palette();
    colours.setColor(QPalette::Active, QPalette::Button, QColor(0x20, 0x90, 0x30));
    colours.setColor(QPalette::Inactive, QPalette::Button, QColor(0xc0, 0x40, 0x40));
    for (bool hiddenFirst : {false, true}) {
        SCOPED_TRACE(hiddenFirst ? "hidden first" : "shown first");
        QWidget inactive, other, hiddenParent;
        inactive.resize(300, 100);
        other.resize(300, 100);
        auto* shown = new QPushButton(QStringLiteral("Ausgabe"), &inactive);
        auto* hidden = new QPushButton(QStringLiteral("Ausgabe"), &hiddenParent);
        for (QPushButton* b : {shown, hidden}) {
            b->setPalette(colours);
            b->resize(120 + (hiddenFirst ? 2 : 0), 30);
        }
        inactive.show();
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(inactive.isActiveWindow());
        ASSERT_EQ(shown->palette().currentColorGroup(), QPalette::Inactive);
        ASSERT_EQ(hidden->palette().currentColorGroup(), QPalette::Active);
        QList<QPushButton*> order{shown, hidden};
        if (hiddenFirst) std::swap(order[0], order[1]);
        QList<QImage> kept;
        for (QPushButton* b : order) kept << b->grab().toImage();
        for (int i = 0; i < 2; ++i) {
            order[i]->setStyle(bare.get());
            EXPECT_EQ(order[i]->grab().toImage(), kept[i]) << (order[i] == shown ? "the inactive window's" : "the hidden one");
            order[i]->setStyle(nullptr);
        }
    }
}

// Buttons of the same colours changed after they were drawn, flat and pressed, with the keyboard's
// focus, with a style sheet of their own: each looks as the style under it draws it alone.
TEST(TitleBarImages, ButtonsChangedAfterTheirFirstPaintLookAsTheStyleUnderItDrawsThem)
{
    MDIForm1 main;
    const std::unique_ptr<QStyle> bare = bareStyle();
    ASSERT_TRUE(bare);
    QWidget window;
    window.resize(400, 300);
    QPalette blue = QApplication::palette();
    blue.setColor(QPalette::Button, QColor(0x30, 0x50, 0xd0));
    struct Case {
        const char* name;
        std::function<void(QPushButton&)> change;
    };
    const Case cases[] = {
        {"palette changed to another button's", [&](QPushButton& b) { b.setPalette(blue); }},
        {"palette changed back", [&](QPushButton& b) {
             b.setPalette(blue);
             b.grab();
             b.setPalette(QPalette());
         }},
        {"flat and pressed", [](QPushButton& b) {
             b.setFlat(true);
             b.setDown(true);
         }},
        {"keyboard focus", [](QPushButton& b) { b.setFocus(Qt::TabFocusReason); }},
        {"own style sheet", [](QPushButton& b) { b.setStyleSheet(QStringLiteral("QPushButton { color: darkred; }")); }},
        {"disabled after the paint", [](QPushButton& b) { b.setEnabled(false); }},
    };
    auto* other = new QPushButton(QStringLiteral("Blau"), &window);
    other->setPalette(blue);
    other->resize(140, 30);
    QList<QPushButton*> buttons;
    for (const Case& c : cases) {
        auto* b = new QPushButton(QString::fromLatin1(c.name), &window);
        b->resize(140, 30);
        buttons << b;
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->grab();
    for (int i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        QPushButton* b = buttons[i];
        b->grab();
        cases[i].change(*b);
        const QImage kept = b->grab().toImage();
        b->setStyle(bare.get());
        EXPECT_EQ(b->grab().toImage(), kept);
        b->setStyle(nullptr);
    }
}

// A scroll bar kept once drawn looks as the style under it draws it, in each state, colour and
// place, the first time and each time after.
TEST(TitleBarImages, ScrollBarsLookAsTheStyleUnderItDrawsThem)
{
    MDIForm1 main;
    const std::unique_ptr<QStyle> bare = bareStyle();
    ASSERT_TRUE(bare);
    struct Case {
        const char* name;
        Qt::Orientation orientation;
        QSize size;
        int maximum, value, page;
        bool enabled = true;
        bool pressed = false;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QColor button = QColor();
    };
    const Case cases[] = {{"the transfer list's", Qt::Horizontal, {471, 14}, 115, 0, 471},
                          {"moved along", Qt::Horizontal, {471, 14}, 115, 60, 471},
                          {"a long list's", Qt::Vertical, {14, 418}, 400, 0, 20},
                          {"at its end", Qt::Vertical, {14, 418}, 400, 400, 20},
                          {"disabled", Qt::Horizontal, {300, 14}, 50, 10, 300, false},
                          {"slider pressed", Qt::Vertical, {14, 200}, 40, 0, 10, true, true},
                          {"right to left", Qt::Horizontal, {200, 14}, 30, 3, 50, true, false, Qt::RightToLeft},
                          {"green buttons", Qt::Horizontal, {200, 14}, 30, 3, 50, true, false, Qt::LeftToRight, QColor(0x20, 0x90, 0x30)},
                          {"translucent buttons", Qt::Horizontal, {200, 14}, 30, 3, 50, true, false, Qt::LeftToRight,
                           QColor(0x20, 0x90, 0x30, 0x80)}};
    QWidget window;
    window.resize(600, 500);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* bar = new QScrollBar(c.orientation, &window);
        bar->setGeometry(QRect(QPoint(7, 5), c.size));
        bar->setRange(0, c.maximum);
        bar->setPageStep(c.page);
        bar->setValue(c.value);
        bar->setEnabled(c.enabled);
        bar->setLayoutDirection(c.direction);
        if (c.button.isValid()) {
            QPalette p = bar->palette();
            p.setColor(QPalette::Button, c.button);
            bar->setPalette(p);
        }
        bar->show();
        if (c.pressed) QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(7, 20));
        // Alone and in its window's place, each drawn first and again from what was kept.
        const QRect place = bar->geometry().adjusted(-3, -3, 3, 3);
        QList<QImage> kept;
        for (int round = 0; round < 2; ++round) kept << bar->grab().toImage() << window.grab(place).toImage();
        EXPECT_EQ(kept[2], kept[0]);
        EXPECT_EQ(kept[3], kept[1]);
        bar->setStyle(bare.get());
        EXPECT_EQ(bar->grab().toImage(), kept[0]);
        EXPECT_EQ(window.grab(place).toImage(), kept[1]);
        if (c.pressed) QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(7, 20));
        bar->setStyle(nullptr);
        delete bar;
    }
}

// A tab widget's and a group box's frames of several kinds painted in a region as the opaque children leave
// it (a ring, bands, one rectangle, more rectangles than are drawn one by one), into images of several
// formats, through a caller's painter and recorded as a picture (which keeps no paint's region): the
// pixels of the style under it.
TEST(TitleBarImages, FramesPaintedInARegionLookAsTheStyleUnderItDrawsThem)
{
    MDIForm1 main;
    const std::unique_ptr<QStyle> bare = bareStyle();
    ASSERT_TRUE(bare);
    struct Kind {
        const char* name;
        std::function<void(QTabWidget&, QGroupBox&)> make;
    };
    const Kind kinds[] = {
        {"plain", [](QTabWidget&, QGroupBox&) {}},
        {"tabs south, checkable box", [](QTabWidget& t, QGroupBox& b) {
             t.setTabPosition(QTabWidget::South);
             b.setCheckable(true);
         }},
        {"tabs west, flat box", [](QTabWidget& t, QGroupBox& b) {
             t.setTabPosition(QTabWidget::West);
             b.setFlat(true);
         }},
        {"tabs east, bold title, right to left", [](QTabWidget& t, QGroupBox& b) {
             t.setTabPosition(QTabWidget::East);
             QFont f = b.font();
             f.setBold(true);
             f.setPointSize(f.pointSize() + 4);
             b.setFont(f);
             t.window()->setLayoutDirection(Qt::RightToLeft);
         }},
        {"document mode, disabled", [](QTabWidget& t, QGroupBox&) {
             t.setDocumentMode(true);
             t.window()->setEnabled(false);
         }},
        {"style sheets", [](QTabWidget& t, QGroupBox& b) {
             t.setStyleSheet(QStringLiteral("QTabWidget::pane { border: 1px solid darkred; }"));
             b.setStyleSheet(QStringLiteral("QGroupBox { color: darkblue; }"));
         }},
    };
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_RGB16};
    const QRegion ring = QRegion(0, 0, 520, 420) - QRegion(40, 60, 220, 300) - QRegion(340, 50, 150, 40);
    const QRegion bands = QRegion(0, 0, 520, 30) + QRegion(0, 100, 160, 50) + QRegion(200, 200, 320, 30) + QRegion(5, 390, 100, 30);
    const QRegion one(15, 15, 400, 300);
    QRegion many;
    for (int i = 0; i < 80; ++i) many += QRect(5 * i + 3, (i * 37) % 400, 4, 9);
    for (const Kind& k : kinds) {
        QWidget window;
        window.resize(520, 420);
        auto* tabs = new QTabWidget(&window);
        tabs->setGeometry(10, 10, 300, 380);
        auto* page = new QWidget;
        (new QLineEdit(QStringLiteral("Station 3"), page))->setGeometry(20, 30, 200, 22);
        tabs->addTab(page, QStringLiteral("Aufnahme"));
        tabs->addTab(new QWidget, QStringLiteral("Anforderung"));
        auto* box = new QGroupBox(QStringLiteral("Kreuzblut"), &window);
        box->setGeometry(320, 10, 190, 300);
        (new QVBoxLayout(box))->addWidget(new QLineEdit(QStringLiteral("2 EK")));
        k.make(*tabs, *box);
        window.show();
        QApplication::processEvents();
        for (QImage::Format format : formats)
            for (const QRegion& region : {ring, bands, one, many}) {
                SCOPED_TRACE(::testing::Message() << k.name << ", format " << int(format) << ", " << region.rectCount() << " rectangles");
                const auto drawn = [&] {
                    QImage image(window.size(), format);
                    image.fill(Qt::magenta);
                    window.render(&image, QPoint(), region);
                    return image;
                };
                // Through a caller's painter moved by half a pixel, as a print or preview would.
                const auto moved = [&] {
                    QImage image(window.size(), format);
                    image.fill(Qt::magenta);
                    QPainter p(&image);
                    p.translate(0.5, 0.5);
                    window.render(&p, QPoint(), region);
                    return image;
                };
                // Recorded as a picture and played back.
                const auto recorded = [&] {
                    QPicture picture;
                    {
                        QPainter p(&picture);
                        window.render(&p, QPoint(), region);
                    }
                    QImage image(window.size(), format);
                    image.fill(Qt::magenta);
                    QPainter p(&image);
                    picture.play(&p);
                    return image;
                };
                const QImage kept = drawn(), keptMoved = moved(), keptRecorded = recorded();
                tabs->setStyle(bare.get());
                box->setStyle(bare.get());
                EXPECT_EQ(drawn(), kept);
                EXPECT_EQ(moved(), keptMoved) << "moved by half a pixel";
                EXPECT_EQ(recorded(), keptRecorded) << "recorded";
                tabs->setStyle(nullptr);
                box->setStyle(nullptr);
            }
    }
}

// A scroll bar changed between its paints (hovered over a part, focused, its own colours changed
// while the application's stay, resized): each paint the style under it's pixels.
TEST(TitleBarImages, ScrollBarsChangedBetweenTheirPaintsLookAsTheStyleUnderItDrawsThem)
{
    MDIForm1 main;
    const std::unique_ptr<QStyle> bare = bareStyle();
    ASSERT_TRUE(bare);
    QWidget window;
    window.resize(400, 300);
    auto* bar = new QScrollBar(Qt::Vertical, &window);
    bar->setGeometry(5, 5, 14, 250);
    bar->setRange(0, 100);
    bar->setPageStep(20);
    bar->setValue(30);
    bar->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool shows = true;  // the style shows no focus on a bar
    };
    const Change changes[] = {
        {"first paint", [] {}},
        {"hovered over the slider", [&] { QTest::mouseMove(bar, QPoint(7, 100)); }},
        {"hovered over the lower arrow", [&] { QTest::mouseMove(bar, QPoint(7, 244)); }},
        {"hovered over the upper arrow", [&] { QTest::mouseMove(bar, QPoint(7, 4)); }},
        {"focused", [&] { bar->setFocus(Qt::TabFocusReason); }, false},
        {"own colours", [&] {
             QPalette p = bar->palette();
             p.setColor(QPalette::Button, QColor(0x90, 0x20, 0x20));
             p.setColor(QPalette::Window, QColor(0x20, 0x20, 0x90));
             bar->setPalette(p);
         }},
        {"own colours again", [&] {
             QPalette p = bar->palette();
             p.setColor(QPalette::Button, QColor(0x20, 0x90, 0x20));
             bar->setPalette(p);
         }},
        {"resized", [&] { bar->resize(14, 180); }},
        {"moved on", [&] { bar->setValue(80); }},
        {"window inactive", [&] {
             QPalette p = bar->palette();
             p.setColor(QPalette::Inactive, QPalette::Button, QColor(0xb0, 0xb0, 0x30));
             bar->setPalette(p);
             auto* other = new QWidget(&window, Qt::Window);
             other->show();
             other->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(other));
         }},
    };
    QList<QImage> seen;
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        c.apply();
        QApplication::processEvents();
        QList<QImage> kept;
        for (int round = 0; round < 2; ++round) kept << bar->grab().toImage();
        EXPECT_EQ(kept[1], kept[0]);
        bar->setStyle(bare.get());
        EXPECT_EQ(bar->grab().toImage(), kept[0]);
        bar->setStyle(nullptr);
        if (c.shows && !seen.isEmpty()) {
            EXPECT_NE(kept[0], seen.last()) << "the change shows";
        }
        seen << kept[0];
    }
}
