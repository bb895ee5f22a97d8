// The desktop's icons through Qt's icon themes, drawn into kit bitmaps.

#include "IconGlue.h"

#include <Bitmap.h>

#include "DesktopApps.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

#include <mutex>

namespace {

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

void kit_private::DrawDesktopIcon(
    BBitmap* icon, int side, const std::string& appPath, const char* type, bool folder)
{
    QImage image;
    if (!appPath.empty())
        image = ApplicationIcon(appPath, side);
    else if (type != nullptr)
        image = ThemeIcon(type, side);
    // Themes name folders by their role rather than by their type.
    if (image.isNull() && folder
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
}
