// BNodeInfo::GetTrackerIcon lives with the bitmaps it draws into: the node information
// itself belongs to the storage kit, which knows nothing of bitmaps or icon themes.
#include <NodeInfo.h>

#include <Bitmap.h>
#include <Node.h>
#include <Resources.h>
#include <TypeConstants.h>

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>

#include <sys/stat.h>

namespace {

bool IsOwnExecutable(const struct stat& node)
{
    struct stat self { };
    return stat("/proc/self/exe", &self) == 0 && self.st_dev == node.st_dev
        && self.st_ino == node.st_ino;
}

// The program's own icon of that size from its compiled-in resources, if it has one.
bool LoadOwnIcon(BBitmap* icon, icon_size which)
{
    const bool large = which == B_LARGE_ICON;
    size_t size = 0;
    const void* data
        = kit_program_resources()->LoadResource(large ? B_LARGE_ICON_TYPE : B_MINI_ICON_TYPE,
            large ? "BEOS:L:STD_ICON" : "BEOS:M:STD_ICON", &size);
    if (data == nullptr || size != size_t(which) * size_t(which))
        return false;
    icon->SetBits(data, int32(size), 0, B_CMAP8);
    return true;
}

// The desktop theme's icon for type, or a null image when there is no theme icon or no
// GUI application to render it.
QImage ThemeIcon(const char* type, int side)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    const QMimeType mimeType = QMimeDatabase().mimeTypeForName(QString::fromUtf8(type));
    if (!mimeType.isValid())
        return {};
    QIcon icon = QIcon::fromTheme(mimeType.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(mimeType.genericIconName());
    if (icon.isNull())
        return {};
    return icon.pixmap(side, side).toImage();
}

// A plain sheet of paper with a folded corner: the document icon when the theme has none.
QImage GenericDocument(int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const qreal scale = side / 32.0;
    painter.scale(scale, scale);
    const QPointF sheet[]
        = { { 6.5, 2.5 }, { 19.5, 2.5 }, { 26.5, 9.5 }, { 26.5, 29.5 }, { 6.5, 29.5 } };
    painter.setPen(QPen(QColor(32, 32, 32), 1.0));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPolygon(sheet, 5);
    const QPointF fold[] = { { 19.5, 2.5 }, { 19.5, 9.5 }, { 26.5, 9.5 } };
    painter.setBrush(QColor(200, 200, 200));
    painter.drawPolygon(fold, 3);
    painter.setPen(QPen(QColor(152, 152, 152), 1.0));
    for (qreal y = 13.5; y < 27; y += 3)
        painter.drawLine(QPointF(10, y), QPointF(23, y));
    return image;
}

} // namespace

status_t BNodeInfo::GetTrackerIcon(BBitmap* icon, icon_size which) const
{
    if (icon == nullptr || icon->InitCheck() != B_OK)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    const int side = int(which);
    if (side != B_LARGE_ICON && side != B_MINI_ICON)
        return B_BAD_VALUE;
    if (icon->Bounds().IntegerWidth() + 1 != side || icon->Bounds().IntegerHeight() + 1 != side)
        return B_BAD_VALUE;

    struct stat node { };
    if (fNode->GetStat(&node) != B_OK)
        return B_ERROR;
    if (IsOwnExecutable(node) && LoadOwnIcon(icon, which))
        return B_OK;

    char type[B_MIME_TYPE_LENGTH] = {};
    QImage image;
    if (GetType(type) == B_OK)
        image = ThemeIcon(type, side);
    if (image.isNull())
        image = GenericDocument(side);
    // Qt's 32-bit ARGB pixels sit in memory as blue, green, red, alpha on a little-endian
    // machine: the kit's B_RGBA32 layout, converted from there into the bitmap's own.
    image = image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < side; row++)
        icon->SetBits(image.constScanLine(row), side * 4, row * icon->BytesPerRow(), B_RGBA32);
    return B_OK;
}
