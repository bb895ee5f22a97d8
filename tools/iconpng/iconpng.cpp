// iconpng: renders a picture source of resources/ (the text format rescomp reads) as a PNG
// file, for the desktop's icon theme.
//
//   iconpng SOURCE OUTPUT.png [SCALE]
//
// Colours are taken as written (#RRGGBB or #RRGGBBAA, or transparent); SCALE enlarges each
// pixel to a square of that many pixels, so the pixel art stays sharp.

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>

namespace {

// Prints the file and the reason to stderr and gives the exit status 1 that main returns; usage
// errors return 2 instead.
int Fail(const QString& where, const char* why)
{
    fprintf(stderr, "iconpng: %s: %s\n", qPrintable(where), why);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: iconpng SOURCE OUTPUT.png [SCALE]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is not a number, which the range check below refuses, so SCALE
    // always ends up from 1 to 16.
    const int scale = argc == 4 ? atoi(argv[3]) : 1;
    if (scale < 1 || scale > 16)
        return Fail(source, "the scale is 1 to 16");
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return Fail(source, "cannot be read");

    int width = 0;
    int height = 0;
    std::map<QChar, QRgb> colors;
    QStringList rows;
    enum {
        Header,
        Colors,
        Pixels
    } section = Header;
    // Each line is trimmed first. Once pixels is reached, every later non-blank line is a row,
    // even one starting with '#', and rows past the height are dropped.
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (section == Pixels) {
            if (!line.isEmpty() && rows.size() < height)
                rows << line;
            continue;
        }
        // Outside the pixel rows, blank lines and lines starting with '#' are skipped, so '#'
        // cannot name a colour.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line == QLatin1String("colors")) {
            section = Colors;
            continue;
        }
        if (line == QLatin1String("pixels")) {
            section = Pixels;
            continue;
        }
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Only size is read in the header; other lines, such as space, are passed over, because
        // colours are always written out as given.
        if (section == Header) {
            if (words.size() == 3 && words[0] == QLatin1String("size")) {
                width = words[1].toInt();
                height = words[2].toInt();
            }
            continue;
        }
        if (words.size() != 2 || words[0].size() != 1)
            return Fail(source, "a colour line is one character and a value");
        const QString& value = words[1];
        if (value == QLatin1String("transparent")) {
            colors[words[0][0]] = qRgba(0, 0, 0, 0);
        } else if (value.startsWith(QLatin1Char('#')) && (value.size() == 7 || value.size() == 9)) {
            bool ok = false;
            const uint hex = value.mid(1).toUInt(&ok, 16);
            if (!ok)
                return Fail(source, "a colour is #RRGGBB or #RRGGBBAA");
            colors[words[0][0]] = value.size() == 7
                ? qRgb(int(hex >> 16) & 0xff, int(hex >> 8) & 0xff, int(hex) & 0xff)
                : qRgba(int(hex >> 24) & 0xff, int(hex >> 16) & 0xff, int(hex >> 8) & 0xff,
                    int(hex) & 0xff);
        } else {
            return Fail(source, "a colour is #RRGGBB, #RRGGBBAA or transparent");
        }
    }
    // A missing size line leaves width and height at 0 and fails here, as does a pixel section
    // with fewer rows than the height.
    if (width <= 0 || height <= 0 || rows.size() != height)
        return Fail(source, "needs a size and one pixel row per line of it");

    // ARGB32 keeps alpha unpremultiplied, so colours are stored as written; a 16 by 16 source at
    // scale 4 gives a 64 by 64 image.
    QImage image(width * scale, height * scale, QImage::Format_ARGB32);
    for (int y = 0; y < height; y++) {
        if (rows[y].size() != width)
            return Fail(source, "a pixel row is as long as the picture is wide");
        for (int x = 0; x < width; x++) {
            // Each pixel character needs a colour line; a later colour line for the same character
            // replaces the earlier one.
            auto color = colors.find(rows[y][x]);
            if (color == colors.end())
                return Fail(source, "a pixel uses a character without a colour");
            // Fills the scale-by-scale block whose top-left corner is at (x*scale, y*scale).
            for (int dy = 0; dy < scale; dy++) {
                for (int dx = 0; dx < scale; dx++)
                    image.setPixel(x * scale + dx, y * scale + dy, color->second);
            }
        }
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG"))
        return Fail(QString::fromLocal8Bit(argv[2]), "cannot be written");
    return 0;
}
