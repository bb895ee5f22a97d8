// What GetAttrInfo tells about one attribute of a node.
#pragma once

#include <SupportDefs.h>

struct attr_info {
    uint32 type;
    off_t size;
};
