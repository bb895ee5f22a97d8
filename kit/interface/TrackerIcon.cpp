// BNodeInfo::GetTrackerIcon lives with the bitmaps it draws into: the node information
// itself belongs to the storage kit, which knows nothing of bitmaps or icon themes.
#include <NodeInfo.h>

#include <Bitmap.h>
#include <Node.h>
#include <Resources.h>
#include <TypeConstants.h>

#include "DesktopApps.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

#include <mutex>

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

// Platforms without a desktop of their own (offscreen, minimal) name no icon theme and no
// place to look for one; they get what the desktop's plain X11 platform gives: the shared
// "hicolor" theme in the user's and the system's data folders.
void EnsureIconTheme()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QIcon::themeName().isEmpty())
            return;
        QStringList paths = QIcon::themeSearchPaths();
        paths.prepend(QDir::homePath() + QStringLiteral("/.icons"));
        paths += QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
            QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("hicolor"));
    });
}

// The desktop theme's icon for type, or a null image when there is no theme icon or no
// GUI application to render it.
QImage ThemeIcon(const char* type, int side)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    EnsureIconTheme();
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

// An icon named by a desktop application: a theme icon's name or an icon file's path.
QImage NamedIcon(const std::string& name, int side)
{
    const QString text = QString::fromUtf8(name.c_str());
    QIcon icon = text.startsWith(u'/') ? QIcon(text) : QIcon::fromTheme(text);
    return icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
}

// A desktop application's own icon, else the theme's icon for programs.
QImage ApplicationIcon(const std::string& path, int side)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return {};
    EnsureIconTheme();
    for (const std::string& name : kit_private::DesktopAppIcons(path.c_str())) {
        QImage image = NamedIcon(name, side);
        if (!image.isNull())
            return image;
    }
    return NamedIcon("application-x-executable", side);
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

    // A desktop application (its .desktop file) shows the icon it names.
    char type[B_MIME_TYPE_LENGTH] = {};
    QImage image;
    if (S_ISREG(node.st_mode) && kit_private::IsDesktopAppFile(fNode->NodePath().c_str()))
        image = ApplicationIcon(fNode->NodePath(), side);
    else if (GetType(type) == B_OK)
        image = ThemeIcon(type, side);
    // Themes name folders by their role rather than by their type.
    if (image.isNull() && S_ISDIR(node.st_mode)
        && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        EnsureIconTheme();
        image = NamedIcon("folder", side);
    }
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
