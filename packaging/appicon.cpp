// Draws the program's icon (a closed blue book with a page edge and a
// bookmark) as PNG files of the sizes the desktop asks for:
//   qandor-appicon OUTDIR 16 32 48 ...   writes OUTDIR/NxN/qandor.png
// One drawing for every size, so the sizes never drift apart.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage drawIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 256.0, size / 256.0);

    // The pages, seen from the side, under the cover.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf4, 0xf1, 0xe8));
    p.drawRoundedRect(QRectF(52, 40, 168, 192), 14, 14);
    p.setPen(QPen(QColor(0xc9, 0xc2, 0xae), 4));
    for (int y = 200; y <= 220; y += 10)
        p.drawLine(QPointF(64, y), QPointF(214, y));

    // The cover.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x5f, 0x8b));
    p.drawRoundedRect(QRectF(36, 24, 172, 176), 16, 16);
    p.setBrush(QColor(0x17, 0x48, 0x6a));
    p.drawRoundedRect(QRectF(36, 24, 30, 176), 12, 12);

    // The title plate.
    p.setBrush(QColor(0xe8, 0xf1, 0xf8));
    p.drawRoundedRect(QRectF(88, 60, 96, 44), 8, 8);
    p.setBrush(QColor(0x1f, 0x5f, 0x8b));
    p.drawRect(QRectF(100, 74, 72, 6));
    p.drawRect(QRectF(100, 86, 48, 6));

    // The bookmark hanging out below.
    QPainterPath mark;
    mark.moveTo(150, 150);
    mark.lineTo(182, 150);
    mark.lineTo(182, 250);
    mark.lineTo(166, 234);
    mark.lineTo(150, 250);
    mark.closeSubpath();
    p.setBrush(QColor(0xd9, 0x48, 0x3b));
    p.drawPath(mark);
    p.end();
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return 2;
    for (const QString &arg : args.mid(1)) {
        const int size = arg.toInt();
        if (size <= 0)
            return 2;
        const QString folder = QStringLiteral("%1/%2x%2").arg(args.first()).arg(size);
        if (!QDir().mkpath(folder) || !drawIcon(size).save(folder + QStringLiteral("/qandor.png")))
            return 1;
    }
    return 0;
}
