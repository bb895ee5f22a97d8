// BMimeType: a MIME type string ("supertype/subtype", or a supertype alone). Owns its text.
#pragma once

#include <StorageDefs.h>

#include <string>

class BMimeType final {
public:
    BMimeType();
    explicit BMimeType(const char* type);
    ~BMimeType();

    // Takes `type` when it is valid; otherwise the object stays uninitialised.
    status_t SetTo(const char* type);
    void Unset();
    status_t InitCheck() const;

    // The type as given, or null when uninitialised.
    const char* Type() const;
    bool IsValid() const;
    bool IsSupertypeOnly() const;
    status_t GetSupertype(BMimeType* supertype) const;
    // True for the type itself and, when this is a supertype, for its subtypes.
    bool Contains(const BMimeType* type) const;

    // FIXME: GetSupportingApps (the desktop's applications for a type) is not part of this
    // class yet; it needs the desktop's application database.

    // Types compare without regard to case, as MIME types do.
    bool operator==(const BMimeType& type) const;
    bool operator==(const char* type) const;

    static bool IsValid(const char* type);

    BMimeType(const BMimeType&) = delete;
    BMimeType& operator=(const BMimeType&) = delete;

private:
    std::string fType;
    status_t fStatus = B_NO_INIT;
};
