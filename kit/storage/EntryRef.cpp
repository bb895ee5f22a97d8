// entry_ref's own operations. They live in the base library because messages carry refs;
// turning a ref into a path is the storage library's business (Entry.cpp).
#include <Entry.h>

#include <cstdlib>
#include <cstring>

entry_ref::entry_ref()
    : device(-1)
    , directory(-1)
    , name(nullptr)
{
}

entry_ref::entry_ref(int32 device, int64 directory, const char* name)
    : device(device)
    , directory(directory)
    , name(nullptr)
{
    set_name(name);
}

entry_ref::entry_ref(const entry_ref& other)
    : device(other.device)
    , directory(other.directory)
    , name(nullptr)
{
    set_name(other.name);
}

entry_ref::~entry_ref()
{
    free(name);
}

status_t entry_ref::set_name(const char* newName)
{
    char* copy = nullptr;
    if (newName != nullptr) {
        copy = strdup(newName);
        if (copy == nullptr)
            return B_NO_MEMORY;
    }
    free(name);
    name = copy;
    return B_OK;
}

bool entry_ref::operator==(const entry_ref& other) const
{
    if (device != other.device || directory != other.directory)
        return false;
    if (name == nullptr || other.name == nullptr)
        return name == other.name;
    return strcmp(name, other.name) == 0;
}

bool entry_ref::operator!=(const entry_ref& other) const
{
    return !(*this == other);
}

entry_ref& entry_ref::operator=(const entry_ref& other)
{
    if (this != &other) {
        device = other.device;
        directory = other.directory;
        set_name(other.name);
    }
    return *this;
}
