// The findings page of the blood-group screen: each caption-less check box stands beside the first
// of its two lines, as a box's own caption would, whatever the width of the page.
#include "serology/BgranalyseFixture.h"
#include "support/TestSettings.h"

#include <QCheckBox>
#include <QPlainTextEdit>

namespace hemora::test {
namespace {

struct BgrFindingsLayout : BgrScreenTest {};

TEST_P(BgrFindingsLayout, EachBoxStandsBesideTheFirstOfItsLines)
{
    patient(QStringLiteral("100"), QStringLiteral("Adam"));
    analysis(QStringLiteral("100"), QStringLiteral("0002"), 0, 0, 0, QStringLiteral("A"));
    // Every line says something, so the list's load shows each box (a hidden box has no place to check).
    ScopedSettings site;
    for (int i = 0; i < 6; ++i) site.set(QStringLiteral("BG_BEFUND_TEXT_%1").arg(i + 1), QStringLiteral("Befundzeile %1").arg(i + 1));
    frmBgranalyse* s = open();
    ASSERT_TRUE(s);
    for (QCheckBox* box : s->Check) ASSERT_FALSE(box->isHidden());
    s->picBlutgruppen->setVisible(false);
    s->picBefund->setVisible(true);
    for (int width : {600, 1100}) {
        s->picBefund->resize(width, s->picBefund->height());
        QApplication::processEvents();
        if (qEnvironmentVariableIsSet("HEMORA_SHOTS"))
            s->picBefund->grab().save(qEnvironmentVariable("HEMORA_SHOTS") + QStringLiteral("/bgr-findings-%1.png").arg(width));
        for (int i = 0; i < 3; ++i) {
            QCheckBox* box = s->Check[static_cast<size_t>(i)];
            QLabel* first = s->LBeftext[static_cast<size_t>(2 * i)];
            QLabel* second = s->LBeftext[static_cast<size_t>(2 * i + 1)];
            // The box as drawn: its indicator at the left of the widget, as wide as its size hint.
            const QRect b(box->mapTo(s->picBefund, QPoint(0, 0)), QSize(box->sizeHint().width(), box->height()));
            const QRect f(first->mapTo(s->picBefund, QPoint(0, 0)), first->size());
            const QRect t(second->mapTo(s->picBefund, QPoint(0, 0)), second->size());
            // Beside: no more than a spacing between the box and its caption, on one line with it.
            EXPECT_LE(f.left() - b.right(), 16) << width << " box " << i;
            EXPECT_GE(f.left(), b.right()) << width << " box " << i;
            EXPECT_TRUE(b.top() < f.bottom() && f.top() < b.bottom()) << width << " box " << i;
            EXPECT_EQ(t.left(), f.left()) << width << " line " << 2 * i + 1;
        }
    }
}

HEMORA_DB_TEST_SUITE(BgrFindingsLayout);

}  // namespace
}  // namespace hemora::test
