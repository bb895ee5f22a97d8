// The records of executables: the path of each program that ran, by signature, in
// $XDG_DATA_HOME/kit/applications, so a program can be launched by signature.
#include "RegistrarPrivate.h"

#include <StorageUtils.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kit_private {

using namespace registrar;

namespace {

    std::string RecordFolder()
    {
        std::string base = BPrivate::xdg_base_folder("XDG_DATA_HOME", ".local/share");
        std::string kit = base + "/kit";
        std::error_code error;
        std::filesystem::create_directories(base, error);
        if (!MakePrivateFolder(kit))
            return {};
        std::string folder = kit + "/applications";
        return MakePrivateFolder(folder) ? folder : std::string();
    }

    // A file name for a signature: lower case, with every byte outside [a-z0-9.+_-] written as
    // %XX, so no signature can reach outside the folder.
    std::string RecordName(const char* signature)
    {
        std::string result;
        for (char c : Lower(signature)) {
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '_'
                || c == '-') {
                result += c;
            } else {
                char escaped[4];
                std::snprintf(escaped, sizeof(escaped), "%%%02X", static_cast<unsigned char>(c));
                result += escaped;
            }
        }
        return result;
    }

} // namespace

std::string RecordedExecutable(const char* signature)
{
    if (!IsSignature(signature))
        return {};
    std::string folder = RecordFolder();
    if (folder.empty())
        return {};
    std::ifstream file(folder + "/" + RecordName(signature));
    std::string path;
    if (!file || !std::getline(file, path) || path.empty() || path[0] != '/')
        return {};
    return path;
}

status_t RecordExecutable(const char* signature, const char* path)
{
    if (!IsSignature(signature) || path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    char absolute[PATH_MAX];
    if (realpath(path, absolute) == nullptr)
        return B_ENTRY_NOT_FOUND;
    if (access(absolute, X_OK) != 0)
        return B_NOT_ALLOWED;
    if (RecordedExecutable(signature) == absolute)
        return B_OK;
    std::string folder = RecordFolder();
    if (folder.empty())
        return B_NOT_ALLOWED;
    return WriteFileAtomically(folder + "/" + RecordName(signature), std::string(absolute) + "\n")
        ? B_OK
        : B_ERROR;
}

} // namespace kit_private
