// rescomp: compiles a program's resource manifest into a C++ source.
//
//   rescomp MANIFEST OUTPUT.cpp [DEPFILE]
//
// The manifest lists one resource a line, as  TYPE ID "NAME" SOURCE  (blank lines and
// lines starting with '#' are skipped; SOURCE is relative to the manifest's folder):
//
//   BBMP  a picture (see below) archived as a bitmap message and flattened
//   ICON  a 32 by 32 picture in cmap8, stored as its 1024 raw palette indices
//   MICN  the same at 16 by 16 (256 bytes)
//   APPV  a version record (see below), stored as the platform's 340-byte record
//   APPF  launch flags: one of the words single, multiple or exclusive, optionally followed
//         by background and argv-only; stored as a little-endian uint32
//   other types: the source file's bytes as they are
//
// A picture source is text:
//
//   size 16 16
//   space cmap8                     (or rgba32)
//   colors
//   .  transparent
//   k  0                            a palette index
//   r  #CC2020                      a colour, #RRGGBB or #RRGGBBAA; in cmap8 the
//                                   nearest entry of the system colour map
//   pixels
//   ....kkkk........                one line per row, one character per pixel
//
// A version source holds the lines  major N, middle N, minor N, variety N, internal N,
// short "TEXT" and long "TEXT".
//
// The output holds the data and registers it with the kit's program resources while the
// program starts. With DEPFILE, a make-style dependency file lists every source read.

#include <Bitmap.h>
#include <Message.h>
#include <SystemPalette.h>
#include <TypeConstants.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8>;

// Carries every error message out of the helpers; only main catches it, printing it after
// "rescomp: " and returning 1.
struct Failure {
    std::string text;
};

[[noreturn]] void Fail(const std::string& where, int line, const std::string& text)
{
    throw Failure { where + ":" + std::to_string(line) + ": " + text };
}

std::string Trim(const std::string& text)
{
    // Carriage returns count as blanks, so files with CR LF line ends read the same; a line of
    // blanks only gives an empty string.
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::vector<std::string> ReadLines(const std::filesystem::path& path)
{
    // Text mode and getline keep a last line even when it has no final newline.
    std::ifstream file(path);
    if (!file)
        throw Failure { path.string() + ": cannot be read" };
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line))
        lines.push_back(line);
    return lines;
}

Bytes ReadFile(const std::filesystem::path& path)
{
    // Binary, so resources of other types keep their bytes exactly as they are.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw Failure { path.string() + ": cannot be read" };
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Reads a double-quoted text starting at position; C-style \" and \\ escapes.
std::optional<std::string> Quoted(const std::string& text, size_t& position)
{
    // position must point at the opening quote; on success it moves just past the closing quote,
    // so callers can read what follows.
    if (position >= text.size() || text[position] != '"')
        return std::nullopt;
    std::string result;
    for (size_t i = position + 1; i < text.size(); i++) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            result += text[++i];
        } else if (text[i] == '"') {
            position = i + 1;
            return result;
        } else {
            result += text[i];
        }
    }
    // An unterminated text fails and leaves position unchanged.
    return std::nullopt;
}

std::optional<long> Number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // Base 0 also accepts hex and octal, so "0x10" is 16 and "010" is 8; any trailing character
    // makes the whole text fail.
    const long value = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0')
        return std::nullopt;
    return value;
}

// A picture as read from its text: the size, colour space and pixel bytes as a bitmap
// of that space holds them (rows rounded to four bytes).
struct Picture {
    int32 width = 0;
    int32 height = 0;
    color_space space = B_CMAP8;
    // Set from BBitmap::BytesPerRowFor once the size and space are known, so the buffer matches
    // what a bitmap of that space expects.
    int32 bytesPerRow = 0;
    Bytes pixels;
};

Picture ReadPicture(const std::filesystem::path& path)
{
    const std::string where = path.string();
    const std::vector<std::string> lines = ReadLines(path);
    Picture picture;
    enum class Section {
        Header,
        Colors,
        Pixels
    } section = Section::Header;
    std::map<char, rgb_color> colors;
    std::map<char, uint8> indexes;
    std::vector<std::string> rows;

    for (size_t number = 1; number <= lines.size(); number++) {
        const std::string raw = lines[number - 1];
        const std::string line = Trim(raw);
        const int at = int(number);
        // Blank and '#' lines are skipped only before the pixel rows; inside them, blank lines are
        // dropped at the Pixels case instead.
        if (section != Section::Pixels && (line.empty() || line[0] == '#'))
            continue;
        // Checked in every section, so a later "colors" or "pixels" line switches sections again
        // rather than being read as a row.
        if (line == "colors") {
            section = Section::Colors;
            continue;
        }
        if (line == "pixels") {
            section = Section::Pixels;
            continue;
        }
        std::istringstream words(line);
        switch (section) {
        case Section::Header: {
            std::string key;
            words >> key;
            if (key == "size") {
                words >> picture.width >> picture.height;
                // A size line with missing or non-numeric values leaves the stream failed, and
                // that fails here too.
                if (!words || picture.width <= 0 || picture.height <= 0 || picture.width > 256
                    || picture.height > 256)
                    Fail(where, at, "size needs a width and a height from 1 to 256");
            } else if (key == "space") {
                std::string space;
                words >> space;
                if (space == "cmap8")
                    picture.space = B_CMAP8;
                else if (space == "rgba32")
                    picture.space = B_RGBA32;
                else
                    Fail(where, at, "space is cmap8 or rgba32");
            } else {
                Fail(where, at, "expected size, space, colors or pixels");
            }
            break;
        }
        case Section::Colors: {
            std::string symbol;
            std::string value;
            words >> symbol >> value;
            if (symbol.size() != 1 || value.empty())
                Fail(where, at, "a colour line is one character and a value");
            const char key = symbol[0];
            const rgb_color* palette = kit_system_palette();
            if (value == "transparent") {
                // A transparent entry gets the magic cmap8 index and the transparent 32-bit
                // colour, so it works in either space.
                indexes[key] = B_TRANSPARENT_MAGIC_CMAP8;
                colors[key] = B_TRANSPARENT_32_BIT;
            } else if (value[0] == '#' && (value.size() == 7 || value.size() == 9)) {
                const unsigned long hex = std::strtoul(value.c_str() + 1, nullptr, 16);
                rgb_color color;
                if (value.size() == 7)
                    color = { uint8(hex >> 16), uint8(hex >> 8), uint8(hex), 255 };
                else
                    color = { uint8(hex >> 24), uint8(hex >> 16), uint8(hex >> 8), uint8(hex) };
                colors[key] = color;
                indexes[key]
                    = color.alpha < 128 ? B_TRANSPARENT_MAGIC_CMAP8 : kit_index_for_color(color);
            } else if (const auto index = Number(value); index && *index >= 0 && *index < 256) {
                indexes[key] = uint8(*index);
                colors[key] = palette[*index];
            } else {
                Fail(where, at, "a colour is transparent, a palette index or #RRGGBB[AA]");
            }
            break;
        }
        case Section::Pixels:
            if (line.empty())
                continue;
            // Each row must be exactly width characters long, and each character must already have
            // a colour line, so colours come before the rows that use them.
            if (int32(line.size()) != picture.width)
                Fail(where, at, "a row needs " + std::to_string(picture.width) + " pixels");
            for (char symbol : line) {
                if (colors.count(symbol) == 0)
                    Fail(where, at, std::string("no colour for '") + symbol + "'");
            }
            rows.push_back(line);
            break;
        }
    }
    // Width stays 0 only when no size line was read.
    if (picture.width == 0)
        Fail(where, 0, "no size given");
    if (int32(rows.size()) != picture.height)
        Fail(where, 0, "expected " + std::to_string(picture.height) + " rows of pixels");

    picture.bytesPerRow = BBitmap::BytesPerRowFor(picture.space, picture.width);
    // The buffer starts zero-filled, so any padding bytes past the width in each row stay zero.
    picture.pixels.assign(size_t(picture.bytesPerRow) * size_t(picture.height), 0);
    for (int32 y = 0; y < picture.height; y++) {
        for (int32 x = 0; x < picture.width; x++) {
            const char symbol = rows[size_t(y)][size_t(x)];
            // Points at the start of row y; rows are bytesPerRow apart, not width apart.
            uint8* pixel = picture.pixels.data() + y * picture.bytesPerRow;
            if (picture.space == B_CMAP8) {
                pixel[x] = indexes[symbol];
            } else {
                const rgb_color color = colors[symbol];
                pixel += x * 4;
                // rgba32 pixels are stored blue, green, red, alpha, in that byte order.
                pixel[0] = color.blue;
                pixel[1] = color.green;
                pixel[2] = color.red;
                pixel[3] = color.alpha;
            }
        }
    }
    return picture;
}

// The picture as the kit's own bitmap archives it, flattened. Pictures carry
// B_BITMAP_CLEAR_TO_WHITE, as bitmaps made with the classic constructor do.
Bytes ArchivedBitmap(const Picture& picture)
{
    // BRect bounds are inclusive, so a right edge of width-1 gives exactly width pixels.
    BBitmap bitmap(BRect(0, 0, float(picture.width - 1), float(picture.height - 1)), picture.space);
    // The lengths must agree so that SetBits copies whole rows with the same padding the picture
    // was laid out with.
    if (bitmap.InitCheck() != B_OK || bitmap.BitsLength() != int32(picture.pixels.size()))
        throw Failure { "the picture does not make a bitmap" };
    bitmap.SetBits(picture.pixels.data(), bitmap.BitsLength(), 0, picture.space);
    BMessage archive;
    if (bitmap.Archive(&archive) != B_OK)
        throw Failure { "the bitmap could not be archived" };
    // Sized from FlattenedSize, so Flatten fills the buffer exactly.
    Bytes flat(size_t(archive.FlattenedSize()));
    if (archive.Flatten(reinterpret_cast<char*>(flat.data()), ssize_t(flat.size())) != B_OK)
        throw Failure { "the bitmap archive could not be flattened" };
    return flat;
}

// ICON and MICN resources are the raw cmap8 pixel buffer, with no archive around it; any other
// space or size is refused.
Bytes IconData(const std::filesystem::path& path, int32 size)
{
    const Picture picture = ReadPicture(path);
    if (picture.space != B_CMAP8 || picture.width != size || picture.height != size)
        throw Failure { path.string() + ": an icon is a " + std::to_string(size) + " by "
            + std::to_string(size) + " cmap8 picture" };
    return picture.pixels;
}

void PutLittle32(Bytes& out, uint32 value)
{
    // Least significant byte first: 0x0102 becomes 02 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8(value >> shift));
}

// The version record: major, middle, minor, variety, internal as little-endian 32-bit
// numbers, then a 64-byte and a 256-byte text, each NUL-terminated and zero-filled.
Bytes VersionData(const std::filesystem::path& path)
{
    const std::string where = path.string();
    const std::vector<std::string> lines = ReadLines(path);
    // This order is also the order of the numbers in the record, whatever order the source lists
    // them in.
    const char* numberKeys[] = { "major", "middle", "minor", "variety", "internal" };
    std::map<std::string, uint32> numbers;
    std::string shortInfo;
    std::string longInfo;
    for (size_t number = 1; number <= lines.size(); number++) {
        const std::string line = Trim(lines[number - 1]);
        if (line.empty() || line[0] == '#')
            continue;
        const size_t space = line.find_first_of(" \t");
        const std::string key = line.substr(0, space);
        // The value starts at the first non-blank after the key, or at the line's end when the key
        // stands alone.
        size_t position
            = space == std::string::npos ? line.size() : line.find_first_not_of(" \t", space);
        if (key == "short" || key == "long") {
            const auto text = Quoted(line, position);
            // A repeated short or long line replaces the earlier text.
            if (!text)
                Fail(where, int(number), key + " needs a quoted text");
            (key == "short" ? shortInfo : longInfo) = *text;
        } else if (const auto value = Number(Trim(line.substr(position))); value && *value >= 0) {
            bool known = false;
            for (const char* name : numberKeys)
                known = known || key == name;
            // A number line is accepted only for the five known keys; a repeated key keeps its
            // last value.
            if (!known)
                Fail(where, int(number), "unknown key " + key);
            numbers[key] = uint32(*value);
        } else {
            Fail(where, int(number), "expected a key and a number or text");
        }
    }
    Bytes record;
    for (const char* name : numberKeys) {
        // All five numbers are required; short and long may be missing and then become zero-filled
        // fields.
        if (numbers.count(name) == 0)
            Fail(where, 0, std::string("missing ") + name);
        PutLittle32(record, numbers[name]);
    }
    const auto putText = [&record](const std::string& text, size_t size) {
        // Cuts the text to size-1 bytes and pads with zeros, so each field ends in at least one
        // NUL; a 70-byte short text keeps 63 bytes and one zero. The record is 20 + 64 + 256 = 340
        // bytes.
        const size_t length = text.size() < size - 1 ? text.size() : size - 1;
        record.insert(record.end(), text.begin(), text.begin() + long(length));
        record.insert(record.end(), size - length, 0);
    };
    putText(shortInfo, 64);
    putText(longInfo, 256);
    return record;
}

// Launch flags as the roster reads them.
Bytes LaunchFlagsData(const std::filesystem::path& path)
{
    const std::string where = path.string();
    const std::vector<std::string> lines = ReadLines(path);
    std::optional<uint32> launch;
    uint32 extra = 0;
    for (size_t number = 1; number <= lines.size(); number++) {
        const std::string line = Trim(lines[number - 1]);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string word;
        // Words may be spread over several lines; exactly one launch kind must appear in the whole
        // file.
        while (words >> word) {
            if (word == "single" || word == "multiple" || word == "exclusive") {
                if (launch)
                    Fail(where, int(number), "more than one launch kind");
                // single, multiple and exclusive give 0, 1 and 2; "exclusive background" gives 2 |
                // 0x4 = 6, written as 06 00 00 00.
                launch = word == "single" ? 0u : word == "multiple" ? 1u : 2u;
            } else if (word == "background") {
                extra |= 0x4;
            } else if (word == "argv-only") {
                extra |= 0x8;
            } else {
                Fail(where, int(number), "unknown launch flag " + word);
            }
        }
    }
    if (!launch)
        Fail(where, 0, "missing the launch kind: single, multiple or exclusive");
    Bytes record;
    PutLittle32(record, *launch | extra);
    return record;
}

struct Resource {
    type_code type;
    int32 id;
    std::string name;
    Bytes data;
};

type_code TypeCode(const std::string& text)
{
    // Any length other than four gives 0, which Run refuses as a bad line.
    if (text.size() != 4)
        return 0;
    // The first character goes in the top byte: "ABCD" gives 0x41424344.
    return type_code(uint8(text[0])) << 24 | type_code(uint8(text[1])) << 16
        | type_code(uint8(text[2])) << 8 | type_code(uint8(text[3]));
}

std::string CString(const std::string& text)
{
    std::string result = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += char(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            result += escaped;
        } else {
            result += char(c);
        }
    }
    return result + "\"";
}

std::string Source(const std::vector<Resource>& resources, const std::string& manifestName)
{
    std::ostringstream out;
    out << "// Generated by rescomp from " << manifestName
        << "; edit the resource sources, not this file.\n"
        << "#include <Resources.h>\n\nnamespace {\n\n";
    for (size_t i = 0; i < resources.size(); i++) {
        // Each resource's bytes become their own array, kData0, kData1 and so on, 16 bytes to a
        // line; the table below refers to them by the same number.
        out << "alignas(8) const unsigned char kData" << i << "[] = {";
        const Bytes& data = resources[i].data;
        for (size_t j = 0; j < data.size(); j++) {
            out << (j % 16 == 0 ? "\n    " : " ") << "0x";
            const char* digits = "0123456789abcdef";
            out << digits[data[j] >> 4] << digits[data[j] & 15] << ",";
        }
        out << "\n};\n\n";
    }
    out << "const kit_resource kResources[] = {\n";
    for (size_t i = 0; i < resources.size(); i++) {
        char type[16];
        // The type code is written in hex with a u suffix, so it stays unsigned in the generated
        // source.
        std::snprintf(type, sizeof type, "0x%08xu", unsigned(resources[i].type));
        out << "    { " << type << ", " << resources[i].id << ", " << CString(resources[i].name)
            << ", kData" << i << ", sizeof kData" << i << " },\n";
    }
    // The generated Registration object is constructed during static initialisation and hands the
    // whole table to kit_register_resources before main runs.
    out << "};\n\n"
        << "// Registers the resources while the program starts, before main.\n"
        << "struct Registration {\n"
        << "    Registration() { kit_register_resources(kResources, "
        << "sizeof kResources / sizeof kResources[0]); }\n"
        << "} const kRegistration;\n\n"
        << "} // namespace\n";
    return out.str();
}

std::string DependencyPath(const std::filesystem::path& path)
{
    std::string result;
    for (char c : path.string()) {
        // Make reads spaces, '#' and backslashes specially in a dependency list, so each one gets
        // a backslash in front.
        if (c == ' ' || c == '#' || c == '\\')
            result += '\\';
        result += c;
    }
    return result;
}

void WriteIfChanged(const std::filesystem::path& path, const std::string& text)
{
    // Leaving an identical file untouched keeps its modification time, so make-style builds need
    // not rebuild what depends on it.
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
        const std::string old(
            (std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
        if (old == text)
            return;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    // Checked after writing, so a failed open and a failed write both end the run.
    if (!file)
        throw Failure { path.string() + ": cannot be written" };
}

int Run(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: rescomp MANIFEST OUTPUT.cpp [DEPFILE]\n");
        return 2;
    }
    // Made absolute, so sources resolve against the manifest's folder and the depfile lists
    // absolute paths.
    const std::filesystem::path manifest = std::filesystem::absolute(argv[1]);
    const std::filesystem::path folder = manifest.parent_path();
    const std::string where = manifest.string();
    std::vector<Resource> resources;
    std::vector<std::filesystem::path> inputs { manifest };

    const std::vector<std::string> lines = ReadLines(manifest);
    for (size_t number = 1; number <= lines.size(); number++) {
        const std::string line = Trim(lines[number - 1]);
        const int at = int(number);
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string typeText;
        long id = 0;
        words >> typeText >> id;
        // After the type and the id, skips blanks so that tellg points at the quote of NAME; at
        // the end of the line, position becomes the line length and Quoted fails.
        words >> std::ws;
        size_t position = words.eof() ? line.size() : size_t(words.tellg());
        const auto name = Quoted(line, position);
        // SOURCE is the rest of the line after the closing quote, trimmed, so it may contain
        // spaces.
        const std::string source = name ? Trim(line.substr(position)) : std::string();
        const type_code type = TypeCode(typeText);
        // A failed stream here means the id was missing or not a number.
        if (type == 0 || !words || !name || source.empty())
            Fail(where, at, "expected TYPE ID \"NAME\" SOURCE");

        // SOURCE is taken relative to the manifest's folder; an absolute SOURCE replaces the
        // folder, as std::filesystem's / does.
        const std::filesystem::path path = folder / source;
        inputs.push_back(path);
        Resource resource { type, int32(id), *name, {} };
        switch (type) {
        case B_BITMAP_RESOURCE_TYPE:
            resource.data = ArchivedBitmap(ReadPicture(path));
            break;
        case B_LARGE_ICON_TYPE:
            resource.data = IconData(path, 32);
            break;
        case B_MINI_ICON_TYPE:
            resource.data = IconData(path, 16);
            break;
        case B_APP_VERSION_TYPE:
            resource.data = VersionData(path);
            break;
        case B_APP_FLAGS_TYPE:
            resource.data = LaunchFlagsData(path);
            break;
        default:
            resource.data = ReadFile(path);
            break;
        }
        for (const Resource& other : resources) {
            // Only resources of the same type clash, on either the id or the name; resources of
            // different types may share both.
            if (other.type == type && (other.id == resource.id || other.name == resource.name))
                Fail(where, at, "a resource of this type already has that id or name");
        }
        resources.push_back(std::move(resource));
    }

    // Reached only when every manifest line has succeeded, since each failure throws first; the
    // output is written before the depfile.
    WriteIfChanged(argv[2], Source(resources, manifest.filename().string()));
    if (argc == 4) {
        // The output is the target, and each input follows on its own continuation line, manifest
        // first.
        std::string dependencies = DependencyPath(std::filesystem::absolute(argv[2])) + ":";
        for (const auto& input : inputs)
            dependencies += " \\\n  " + DependencyPath(input);
        WriteIfChanged(argv[3], dependencies + "\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Only Failure is caught here; its text already names the file and line.
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "rescomp: %s\n", failure.text.c_str());
        return 1;
    }
}
