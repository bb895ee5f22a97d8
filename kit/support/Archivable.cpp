#include "Archivable.h"

#include <Message.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage*)
{
}

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* archive, bool) const
{
    if (archive == nullptr)
        return B_BAD_VALUE;

    // The class name is the dynamic type's, as the compiler knows it, so a subclass that
    // calls up to this method is archived under its own name.
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    const std::string name = status == 0 && demangled ? demangled.get() : mangled;
    return archive->AddString("class", name.c_str());
}

BArchivable* BArchivable::Instantiate(BMessage*)
{
    return nullptr;
}

bool validate_instantiation(BMessage* archive, const char* className)
{
    if (archive == nullptr || className == nullptr)
        return false;
    const char* name = nullptr;
    for (int32 index = 0; archive->FindString("class", index, &name) == B_OK; index++) {
        if (name != nullptr && std::strcmp(name, className) == 0)
            return true;
    }
    return false;
}
