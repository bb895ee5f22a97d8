// Registers the file manager's service, so that a messenger to the file manager's signature
// reaches it in every kit program. Nothing refers to this file: the kit links it whole into
// each program, or the linker would leave its registration out.

#include "FileManagerService.h"

#include <LocalServices.h>

namespace {

struct Registration {
    Registration()
    {
        kit_private::RegisterLocalService(
            kit_private::kFileManagerSignature, &kit_private::CreateFileManagerService);
    }
};

const Registration sRegistration;

} // namespace
