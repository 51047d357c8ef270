// The main window's style keeps the child windows' title-bar images: the pixels of the style under
// it, made once, made again after a palette change, and the cells still drawn by the style under it.
#include "core/MDIForm1.h"
#include "core/ScreenRegistry.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

QImage pixels(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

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
