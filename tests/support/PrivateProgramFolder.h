// A rerun of a test program from a copy of itself in a program folder of its own, for the
// tests of programs that keep files beside their own file.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProgramFolder {
    // Set to the folder's path in the copy's environment; the copy is known by it.
    const char* variable;
    // The folder's name inside the test's private folder; nullptr for a new one of a unique
    // name, which may also go in the system's temporary folder when the program runs on its
    // own, outside tests/isolate.
    const char* name = nullptr;
    // The copy's file name; nullptr for the program's own.
    const char* program = nullptr;
    // Folders made inside it before the copy runs.
    std::vector<const char*> subfolders = {};
};

// Runs this test program again from a copy in the folder `how` describes, so what it makes
// beside its file belongs to this run alone. Returns only in the copy; the first run ends
// with the copy, or with status 1 when it cannot start it.
inline void RunFromPrivateProgramFolder(char** argv, const ProgramFolder& how)
{
    if (getenv(how.variable) != nullptr)
        return;
    namespace fs = std::filesystem;
    const char* root = getenv("KIT_TEST_ROOT");
    if (root == nullptr && how.name != nullptr) {
        std::fprintf(stderr, "run through tests/isolate\n");
        exit(1);
    }
    fs::path folder;
    if (how.name != nullptr) {
        folder = fs::path(root) / how.name;
    } else {
        std::string unique
            = ((root != nullptr ? fs::path(root) : fs::temp_directory_path()) / "program-XXXXXX")
                  .string();
        if (mkdtemp(unique.data()) == nullptr) {
            perror("mkdtemp");
            exit(1);
        }
        folder = unique;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const fs::path copy
        = folder / (how.program != nullptr ? fs::path(how.program) : self.filename());
    std::error_code error;
    fs::create_directories(folder, error);
    for (const char* subfolder : how.subfolders) {
        if (!error)
            fs::create_directories(folder / subfolder, error);
    }
    if (!error)
        fs::copy_file(self, copy, fs::copy_options::overwrite_existing, error);
    if (!error)
        fs::permissions(copy, fs::perms::owner_all, fs::perm_options::add, error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", copy.c_str(), error.message().c_str());
        exit(1);
    }
    setenv(how.variable, folder.c_str(), 1);
    execv(copy.c_str(), argv);
    perror("execv");
    exit(1);
}

} // namespace test_support
