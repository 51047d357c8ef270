// The green of a button that goes on with the work, as a person sees it: a bright green face,
// a paler one with dark grey text while the button is disabled.
#include "core/ScreenRegistry.h"

#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace hemora;

namespace {

// The face's colour beside the text, and the darkest pixel of the text.
struct Look {
    QColor face;
    int darkestText = 255;
};

Look lookOf(bool enabled)
{
    QPushButton b(QStringLiteral("Weiter"));
    screens::greenButton(&b);
    b.setEnabled(enabled);
    b.resize(160, 30);
    const QImage shot = b.grab().toImage();
    Look l;
    l.face = shot.pixelColor(12, shot.height() / 2);
    for (int y = 8; y < shot.height() - 8; ++y)
        for (int x = 50; x < 110; ++x) l.darkestText = std::min(l.darkestText, qGray(shot.pixel(x, y)));
    return l;
}

TEST(GreenButton, IsBrightGreenAndPalerWithDarkGreyTextWhileDisabled)
{
    // The style shades the face from its colour: judged by its hue and brightness, not one value.
    const Look on = lookOf(true);
    EXPECT_GE(on.face.green(), 240);
    EXPECT_EQ(on.face.red(), on.face.blue());
    EXPECT_GE(on.face.green() - on.face.red(), 120);

    const Look off = lookOf(false);
    EXPECT_EQ(off.face.red(), off.face.blue());
    EXPECT_GE(off.face.red(), 170);
    EXPECT_GE(off.face.green() - off.face.red(), 10);
    EXPECT_LT(off.face.green() - off.face.red(), 60);
    // The disabled text stays readable: dark grey, not the style's pale grey.
    EXPECT_NEAR(off.darkestText, 0x50, 16);
}

}  // namespace
