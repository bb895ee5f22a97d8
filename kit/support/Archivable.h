// BArchivable: an object that can store itself into a message and be rebuilt from one.
#pragma once

#include <SupportDefs.h>

class BMessage;

// The base of every archivable kit class. An archive is a message whose "class" field
// names the class that wrote it; the archive belongs to whoever passed it in.
class BArchivable {
public:
    BArchivable();
    explicit BArchivable(BMessage* archive);
    virtual ~BArchivable();

    // Adds the "class" field naming this object's class. Subclasses call this first and
    // then add their own fields, so the class name is always the first field.
    virtual status_t Archive(BMessage* archive, bool deep = true) const;

    // The base cannot rebuild anything; every archivable class offers its own.
    static BArchivable* Instantiate(BMessage* archive);
};

// True when archive holds a "class" field naming className; the archive is not changed.
bool validate_instantiation(BMessage* archive, const char* className);
