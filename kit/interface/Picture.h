// BPicture: a recorded list of drawing operations that a view can replay. A picture is
// recorded by BView::BeginPicture/EndPicture and replayed with DrawPicture; replaying uses
// the drawing state that was recorded, offset by where it is drawn.
#pragma once

#include <SupportDefs.h>

#include <memory>

struct PictureData;

class BPicture {
public:
    BPicture();
    BPicture(const BPicture& other);
    BPicture& operator=(const BPicture& other);
    virtual ~BPicture();

    // Kit-private: the recorded operations.
    PictureData* Data() const { return fData.get(); }

private:
    std::unique_ptr<PictureData> fData;
};
