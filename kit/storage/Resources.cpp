/*
 * Holds resources as a list of entries keyed by type and id, each optionally named. A BResources
 * either owns a private list, whose added entries copy their data, or wraps the single program
 * list, which kit_register_resources fills with pointers into static tables and which refuses adds
 * and removes. Lookups walk the list in the order entries were added and take the first match; the
 * data pointers they hand out point into the entries themselves.
 */
#include "Resources.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

struct BResources::Entries {
    struct Entry {
        type_code type = 0;
        int32 id = 0;
        std::string name;
        bool hasName = false;
        const void* data = nullptr;
        size_t size = 0;
        // Set for resources added at run time; the program's own point at static data.
        std::unique_ptr<uint8[]> copy;

        // Null, not "", for an entry added without a name, so an empty name and no name stay
        // distinct.
        const char* Name() const { return hasName ? name.c_str() : nullptr; }
    };

    const Entry* Find(type_code type, int32 id) const
    {
        for (const auto& entry : list) {
            if (entry->type == type && entry->id == id)
                return entry.get();
        }
        return nullptr;
    }

    // Only named entries match, and a null name matches none.
    const Entry* Find(type_code type, const char* name) const
    {
        if (name == nullptr)
            return nullptr;
        for (const auto& entry : list) {
            if (entry->type == type && entry->hasName && entry->name == name)
                return entry.get();
        }
        return nullptr;
    }

    const Entry* At(type_code type, int32 index) const
    {
        if (index < 0)
            return nullptr;
        for (const auto& entry : list) {
            // The index drops only on entries of this type, so index 2 gives the third entry of
            // that type wherever it sits in the list.
            if (entry->type == type && index-- == 0)
                return entry.get();
        }
        return nullptr;
    }

    // Entries stay where they are when others are added or removed, so the names and
    // data handed out keep pointing at them.
    std::vector<std::unique_ptr<Entry>> list;
};

// The program's set is built from static tables while the program starts; the function
// keeps it safe from the order in which static objects are made.
BResources::Entries* BResources::ProgramEntries()
{
    static auto* entries = new Entries;
    return entries;
}

BResources::BResources()
    : fEntries(new Entries)
{
}

// Marks the set as shared: the destructor leaves it alone and AddResource and RemoveResource
// answer B_NOT_ALLOWED.
BResources::BResources(Entries* shared)
    : fEntries(shared)
    , fProgramSet(true)
{
}

BResources::~BResources()
{
    if (!fProgramSet)
        delete fEntries;
}

const void* BResources::LoadResource(type_code type, int32 id, size_t* outSize)
{
    const Entries::Entry* entry = fEntries->Find(type, id);
    // On a miss the size is set to 0 and null is returned.
    if (outSize != nullptr)
        *outSize = entry != nullptr ? entry->size : 0;
    return entry != nullptr ? entry->data : nullptr;
}

const void* BResources::LoadResource(type_code type, const char* name, size_t* outSize)
{
    const Entries::Entry* entry = fEntries->Find(type, name);
    if (outSize != nullptr)
        *outSize = entry != nullptr ? entry->size : 0;
    return entry != nullptr ? entry->data : nullptr;
}

bool BResources::HasResource(type_code type, int32 id)
{
    return fEntries->Find(type, id) != nullptr;
}

bool BResources::HasResource(type_code type, const char* name)
{
    return fEntries->Find(type, name) != nullptr;
}

bool BResources::GetResourceInfo(
    int32 index, type_code* typeFound, int32* idFound, const char** nameFound, size_t* lengthFound)
{
    // Counts every entry whatever its type, in the order they were added.
    if (index < 0 || size_t(index) >= fEntries->list.size())
        return false;
    const Entries::Entry& entry = *fEntries->list[size_t(index)];
    if (typeFound != nullptr)
        *typeFound = entry.type;
    if (idFound != nullptr)
        *idFound = entry.id;
    if (nameFound != nullptr)
        *nameFound = entry.Name();
    if (lengthFound != nullptr)
        *lengthFound = entry.size;
    return true;
}

bool BResources::GetResourceInfo(
    type_code type, int32 index, int32* idFound, const char** nameFound, size_t* lengthFound)
{
    const Entries::Entry* entry = fEntries->At(type, index);
    if (entry == nullptr)
        return false;
    if (idFound != nullptr)
        *idFound = entry->id;
    if (nameFound != nullptr)
        *nameFound = entry->Name();
    if (lengthFound != nullptr)
        *lengthFound = entry->size;
    return true;
}

bool BResources::GetResourceInfo(
    type_code type, int32 id, const char** nameFound, size_t* lengthFound)
{
    const Entries::Entry* entry = fEntries->Find(type, id);
    if (entry == nullptr)
        return false;
    if (nameFound != nullptr)
        *nameFound = entry->Name();
    if (lengthFound != nullptr)
        *lengthFound = entry->size;
    return true;
}

bool BResources::GetResourceInfo(
    type_code type, const char* name, int32* idFound, size_t* lengthFound)
{
    const Entries::Entry* entry = fEntries->Find(type, name);
    if (entry == nullptr)
        return false;
    if (idFound != nullptr)
        *idFound = entry->id;
    if (lengthFound != nullptr)
        *lengthFound = entry->size;
    return true;
}

status_t BResources::AddResource(
    type_code type, int32 id, const void* data, size_t length, const char* name)
{
    if (fProgramSet)
        return B_NOT_ALLOWED;
    if (data == nullptr && length > 0)
        return B_BAD_VALUE;
    // A repeated type and id is refused; the same name under another id is accepted.
    if (fEntries->Find(type, id) != nullptr)
        return B_NAME_IN_USE;

    auto entry = std::make_unique<Entries::Entry>();
    entry->type = type;
    entry->id = id;
    entry->hasName = name != nullptr;
    if (name != nullptr)
        entry->name = name;
    // A zero-length resource still gets one byte, so its data pointer is not null and LoadResource
    // can tell it apart from a missing one.
    entry->copy = std::make_unique<uint8[]>(length > 0 ? length : 1);
    if (length > 0)
        std::memcpy(entry->copy.get(), data, length);
    entry->data = entry->copy.get();
    entry->size = length;
    fEntries->list.push_back(std::move(entry));
    return B_OK;
}

status_t BResources::RemoveResource(type_code type, int32 id)
{
    if (fProgramSet)
        return B_NOT_ALLOWED;
    auto& list = fEntries->list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->type == type && (*it)->id == id) {
            // Erasing frees the entry and its copy, so pointers from LoadResource for this
            // resource stop being valid; those of other entries stay as they were.
            list.erase(it);
            return B_OK;
        }
    }
    return B_ENTRY_NOT_FOUND;
}

BResources* kit_program_resources()
{
    // Wraps the program list once, on the first call, and is never deleted, so it stays usable
    // while the program exits.
    static auto* resources = new BResources(BResources::ProgramEntries());
    return resources;
}

void kit_register_resources(const kit_resource* table, size_t count)
{
    if (table == nullptr)
        return;
    BResources::Entries* entries = BResources::ProgramEntries();
    // Entries are appended without looking for ids already present; Find returns the earliest, so
    // a later duplicate type and id is not reached by id.
    for (size_t i = 0; i < count; i++) {
        auto entry = std::make_unique<BResources::Entries::Entry>();
        entry->type = table[i].type;
        entry->id = table[i].id;
        entry->hasName = table[i].name != nullptr;
        if (table[i].name != nullptr)
            entry->name = table[i].name;
        // The data is kept as given, not copied, so the table must stay valid for as long as the
        // program's resources are read.
        entry->data = table[i].data;
        entry->size = table[i].size;
        entries->list.push_back(std::move(entry));
    }
}
