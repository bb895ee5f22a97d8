// BResources: typed pieces of data a program carries, found by type and id or name.
#pragma once

#include <SupportDefs.h>

#include <cstddef>

// One resource as generated code describes it; see kit_register_resources.
struct kit_resource {
    type_code type;
    int32 id;
    const char* name;
    const void* data;
    size_t size;
};

// A set of resources. The program's own set holds what the build compiled into the
// executable (see kit_program_resources); other sets start empty and hold copies of what
// AddResource is given. Pointers handed out stay valid as long as the set does and its
// resource is not removed.
class BResources {
public:
    BResources();
    BResources(const BResources&) = delete;
    BResources& operator=(const BResources&) = delete;
    virtual ~BResources();

    // The resource's data, which the set keeps owning, and its size; null when the set
    // has no resource of that type with that id or name.
    const void* LoadResource(type_code type, int32 id, size_t* outSize);
    const void* LoadResource(type_code type, const char* name, size_t* outSize);

    bool HasResource(type_code type, int32 id);
    bool HasResource(type_code type, const char* name);

    // The index-th resource of the set, counting all types; false past the last.
    bool GetResourceInfo(int32 index, type_code* typeFound, int32* idFound, const char** nameFound,
        size_t* lengthFound);
    // The index-th resource of one type.
    bool GetResourceInfo(
        type_code type, int32 index, int32* idFound, const char** nameFound, size_t* lengthFound);
    bool GetResourceInfo(type_code type, int32 id, const char** nameFound, size_t* lengthFound);
    bool GetResourceInfo(type_code type, const char* name, int32* idFound, size_t* lengthFound);

    // Adds a copy of data under type, id and name (name may be null). B_NAME_IN_USE when
    // the set already has that type and id; B_NOT_ALLOWED on the program's own set, whose
    // contents are fixed by the build.
    status_t AddResource(
        type_code type, int32 id, const void* data, size_t length, const char* name = nullptr);
    status_t RemoveResource(type_code type, int32 id);

private:
    friend BResources* kit_program_resources();
    friend void kit_register_resources(const kit_resource* table, size_t count);

    struct Entries;
    explicit BResources(Entries* shared);
    static Entries* ProgramEntries();

    Entries* fEntries;
    bool fProgramSet = false;
};

// The program's own resources: one object for the whole process, made on first use and
// never deleted (callers must not delete it either).
BResources* kit_program_resources();

// Adds count resources to the program's own set. Generated code calls this while the
// program starts, before main, with tables of static data: the set refers to the data
// and copies nothing. Each executable that carries resources links one generated source
// (cmake: kit_add_resources) holding its table and this call.
void kit_register_resources(const kit_resource* table, size_t count);
