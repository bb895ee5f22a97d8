// writemessage: writes one message, flattened, as a file: a tracker entry, a bookmark, the
// Hotline client's preferences.
//
//   writemessage [--keep] OUTPUT [TYPE:NAME=VALUE ...]
//
// TYPE is string, int16, int32 or bool (true or false); the fields are added in the order
// given, to a message of code 0. The file is written beside OUTPUT and renamed into place,
// so a reader never sees half of it. With --keep an existing OUTPUT stays as it is.
//
//   writemessage Trackers/Example string:address=tracker.example.org
//   writemessage --keep ~/.config/Velloran-Prefs int32:encoding=0 bool:sock5=false

#include <AtomicReplace.h>
#include <Errors.h>
#include <Message.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
        "usage: writemessage [--keep] OUTPUT [TYPE:NAME=VALUE ...]\n"
        "  TYPE is string, int16, int32 or bool\n");
    return 2;
}

bool ParseInteger(const std::string& text, long minimum, long maximum, long* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end != text.c_str() && *end == '\0' && *value >= minimum
        && *value <= maximum;
}

// Adds the field "TYPE:NAME=VALUE" to message; false when it is malformed.
bool AddField(BMessage* message, const std::string& field)
{
    const size_t colon = field.find(':');
    const size_t equals = field.find('=', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || equals == std::string::npos || equals == colon + 1)
        return false;
    const std::string type = field.substr(0, colon);
    const std::string name = field.substr(colon + 1, equals - colon - 1);
    const std::string value = field.substr(equals + 1);
    long number = 0;
    if (type == "string")
        return message->AddString(name.c_str(), value.c_str()) == B_OK;
    if (type == "int16" && ParseInteger(value, -32768, 32767, &number))
        return message->AddInt16(name.c_str(), static_cast<int16>(number)) == B_OK;
    if (type == "int32" && ParseInteger(value, INT32_MIN, INT32_MAX, &number))
        return message->AddInt32(name.c_str(), static_cast<int32>(number)) == B_OK;
    if (type == "bool" && (value == "true" || value == "false"))
        return message->AddBool(name.c_str(), value == "true") == B_OK;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int next = 1;
    bool keep = false;
    if (next < argc && std::strcmp(argv[next], "--keep") == 0) {
        keep = true;
        next++;
    }
    if (next >= argc)
        return Usage();
    const std::string output = argv[next++];

    BMessage message(static_cast<uint32>(0));
    for (; next < argc; next++) {
        if (!AddField(&message, argv[next])) {
            std::fprintf(stderr, "writemessage: bad field \"%s\"\n", argv[next]);
            return Usage();
        }
    }
    if (keep && access(output.c_str(), F_OK) == 0)
        return 0;

    const ssize_t size = message.FlattenedSize();
    std::vector<char> data(static_cast<size_t>(size));
    if (size <= 0 || message.Flatten(data.data(), size) != B_OK) {
        std::fprintf(stderr, "writemessage: cannot flatten the message\n");
        return 1;
    }
    BPrivate::replace_options options;
    // The usual mode, as the umask says; a link at the output is replaced, not followed.
    options.mode = 0666;
    options.followLinks = false;
    // --keep never replaces a file that appeared meanwhile.
    options.replace = !keep;
    const status_t status = BPrivate::atomic_replace(output, data.data(), data.size(), options);
    if (status != B_OK && !(keep && status == B_FILE_EXISTS)) {
        std::fprintf(stderr, "writemessage: cannot write %s (status %#x)\n", output.c_str(),
            static_cast<unsigned>(status));
        return 1;
    }
    return 0;
}
