// registerapp: records an executable as the program for a signature, so kit programs can
// launch it by signature (BRoster::Launch) before it has ever run.
//
//   registerapp SIGNATURE EXECUTABLE

#include <Errors.h>

#include "Registrar.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: registerapp SIGNATURE EXECUTABLE\n");
        return 2;
    }
    status_t status = kit_private::RecordExecutable(argv[1], argv[2]);
    if (status != B_OK) {
        std::fprintf(stderr, "registerapp: cannot record %s for %s: %s\n", argv[2], argv[1],
            status == B_BAD_VALUE             ? "not an application signature"
                : status == B_ENTRY_NOT_FOUND ? "no such file"
                : status == B_NOT_ALLOWED ? "not executable, or the record folder is not private"
                                          : "write failed");
        return 1;
    }
    return 0;
}
