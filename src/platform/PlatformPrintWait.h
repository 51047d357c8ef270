// Beside Platform.h: a pause that blocks the screen without taking input, and the print of an image.
#pragma once
#include <QString>
#include <functional>

class QImage;

namespace platform {

// A pause of the user-interface thread: what changed in the windows is painted (after a box the
// windows whole), but no input is taken and no other handler (timer, click, queued call) runs while
// it lasts.
void Pause(int milliseconds);
// Tests: called with the length of every pause before it starts (nullptr: none).
void setPauseObserverForTest(std::function<void(int milliseconds)> observer);

// Prints an image (a copy of the screen) at the page's top left on the default printer, or into the
// PDF of HEMORA_PRINT_PDF; while dialogs are scripted the image is recorded and nothing is printed.
bool PrintImage(const QImage& image, const QString& jobName = QString());
int printedImageCount();

}  // namespace platform
