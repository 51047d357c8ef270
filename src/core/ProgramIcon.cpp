#include "core/ProgramIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace hemora {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // The drop: a round bottom that narrows to a point at the top.
    QPainterPath drop;
    drop.moveTo(s * 0.5, s * 0.03);
    drop.cubicTo(s * 0.62, s * 0.25, s * 0.88, s * 0.45, s * 0.88, s * 0.62);
    drop.cubicTo(s * 0.88, s * 0.84, s * 0.71, s * 0.97, s * 0.5, s * 0.97);
    drop.cubicTo(s * 0.29, s * 0.97, s * 0.12, s * 0.84, s * 0.12, s * 0.62);
    drop.cubicTo(s * 0.12, s * 0.45, s * 0.38, s * 0.25, s * 0.5, s * 0.03);
    drop.closeSubpath();
    QLinearGradient fill(0, 0, s, s);
    fill.setColorAt(0, QColor(0xd3, 0x2f, 0x2f));
    fill.setColorAt(1, QColor(0x8e, 0x0b, 0x0b));
    p.setPen(QPen(QColor(0x5d, 0x06, 0x06), qMax(1.0, s / 32)));
    p.setBrush(fill);
    p.drawPath(drop);
    if (size >= 20) {
        // The letter as three bars, so it looks the same whatever fonts the workstation has.
        const double w = s * 0.08, top = s * 0.5, h = s * 0.3;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.36, top, w, h));
        p.drawRect(QRectF(s * 0.64 - w, top, w, h));
        p.drawRect(QRectF(s * 0.36, top + (h - w) / 2, s * 0.28, w));
    }
    return pixmap;
}

}  // namespace

QIcon ProgramIcon()
{
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128, 256}) i.addPixmap(drawIcon(size));
        return i;
    }();
    return icon;
}

}  // namespace hemora
