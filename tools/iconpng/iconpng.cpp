// iconpng: renders one of a program's picture sources (the text form tools/rescomp reads)
// as a PNG for the desktop's icon theme.
//
//   iconpng SOURCE OUTPUT.png [SCALE]
//
// SCALE (1 to 16, 1 by default) enlarges each pixel to a square, keeping the picture's
// hard edges. A cmap8 picture's colours are those of the system colour map, as the program
// shows them.

#include <SystemPalette.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

int Fail(const QString& message)
{
    std::fprintf(stderr, "iconpng: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The colour a source line gives: "transparent", "#RRGGBB[AA]" or a palette index.
bool ParseColor(const QString& value, bool colourMapped, QRgb* color)
{
    const rgb_color* palette = kit_system_palette();
    if (value == QLatin1String("transparent")) {
        *color = qRgba(0, 0, 0, 0);
        return true;
    }
    bool ok = false;
    if (value.startsWith(QLatin1Char('#')) && (value.size() == 7 || value.size() == 9)) {
        const uint hex = value.mid(1).toUInt(&ok, 16);
        if (!ok)
            return false;
        rgb_color rgb = value.size() == 7
            ? rgb_color { uint8(hex >> 16), uint8(hex >> 8), uint8(hex), 255 }
            : rgb_color { uint8(hex >> 24), uint8(hex >> 16), uint8(hex >> 8), uint8(hex) };
        if (rgb.alpha < 128 && colourMapped) {
            *color = qRgba(0, 0, 0, 0);
            return true;
        }
        if (colourMapped)
            rgb = palette[kit_index_for_color(rgb)];
        *color = qRgba(rgb.red, rgb.green, rgb.blue, rgb.alpha);
        return true;
    }
    const int index = value.toInt(&ok);
    if (!ok || index < 0 || index > 255)
        return false;
    const rgb_color rgb = palette[index];
    *color = qRgba(rgb.red, rgb.green, rgb.blue, rgb.alpha);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: iconpng SOURCE OUTPUT.png [SCALE]\n");
        return 2;
    }
    const int scale = argc == 4 ? QString::fromLocal8Bit(argv[3]).toInt() : 1;
    if (scale < 1 || scale > 16)
        return Fail(QStringLiteral("the scale is 1 to 16"));

    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(QStringLiteral("cannot read ") + source.fileName());
    QTextStream in(&source);
    int width = 0;
    int height = 0;
    bool colourMapped = true;
    bool inColors = false;
    bool inPixels = false;
    QMap<QChar, QRgb> colors;
    QStringList rows;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!inPixels && (line.isEmpty() || line.startsWith(QLatin1Char('#'))))
            continue;
        if (inPixels) {
            if (!line.isEmpty())
                rows << line;
            continue;
        }
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.first() == QLatin1String("size") && words.size() == 3) {
            width = words[1].toInt();
            height = words[2].toInt();
        } else if (words.first() == QLatin1String("space") && words.size() == 2) {
            colourMapped = words[1] == QLatin1String("cmap8");
        } else if (words.first() == QLatin1String("colors")) {
            inColors = true;
        } else if (words.first() == QLatin1String("pixels")) {
            inPixels = true;
        } else if (inColors && words.size() == 2 && words[0].size() == 1) {
            QRgb color = 0;
            if (!ParseColor(words[1], colourMapped, &color))
                return Fail(QStringLiteral("bad colour: ") + line);
            colors[words[0][0]] = color;
        } else {
            return Fail(QStringLiteral("unexpected line: ") + line);
        }
    }
    if (width <= 0 || height <= 0 || width > 256 || height > 256 || rows.size() != height)
        return Fail(QStringLiteral("the picture's size and its rows do not agree"));

    QImage image(width * scale, height * scale, QImage::Format_ARGB32);
    for (int y = 0; y < height; y++) {
        if (rows[y].size() != width)
            return Fail(QStringLiteral("row %1 is not %2 pixels wide").arg(y + 1).arg(width));
        for (int x = 0; x < width; x++) {
            const auto color = colors.constFind(rows[y][x]);
            if (color == colors.constEnd())
                return Fail(QStringLiteral("no colour for '%1'").arg(rows[y][x]));
            for (int dy = 0; dy < scale; dy++) {
                for (int dx = 0; dx < scale; dx++)
                    image.setPixel(x * scale + dx, y * scale + dy, *color);
            }
        }
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return Fail(QStringLiteral("cannot write ") + QString::fromLocal8Bit(argv[2]));
    return 0;
}
