// BPicture: a list of recorded drawing operations.

#include <Picture.h>

#include "ViewState.h"

BPicture::BPicture()
    : fData(std::make_unique<PictureData>())
{
}

// The copy is deep: each picture owns its own PictureData.
BPicture::BPicture(const BPicture& other)
    : fData(std::make_unique<PictureData>(*other.fData))
{
}

BPicture& BPicture::operator=(const BPicture& other)
{
    // Assigning into the existing PictureData keeps fData's pointer; self-assignment is skipped.
    if (this != &other)
        *fData = *other.fData;
    return *this;
}

BPicture::~BPicture() = default;
