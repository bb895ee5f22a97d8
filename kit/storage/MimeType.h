// BMimeType: a MIME type string ("supertype/subtype", or a supertype alone). Owns its text.
#pragma once

#include <StorageDefs.h>

#include <string>

class BMessage;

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

    // Fills apps with the desktop's applications for the type: "applications", one
    // signature each (those for the type itself first, then those for its supertype only),
    // and how many of each in "be:sub" and "be:super". Defined with the desktop's
    // applications (kit/desktop/SupportingApps.cpp, in kit_desktop_apps).
    status_t GetSupportingApps(BMessage* apps) const;
    // Copies a short description of the type, at most B_MIME_TYPE_LENGTH bytes with the
    // terminating NUL, into description: for a desktop application's signature the name its
    // desktop entry gives it, for other types the desktop's name for the type ("WAV audio").
    // B_ENTRY_NOT_FOUND when the desktop knows neither. Defined with the desktop's
    // applications too.
    status_t GetShortDescription(char* description) const;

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
