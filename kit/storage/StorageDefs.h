// Limits, open modes and node identities shared by the storage kit.
#pragma once

#include <SupportDefs.h>

#include <fcntl.h>

// A file name fits in B_FILE_NAME_LENGTH bytes with its terminating NUL, a whole path in
// B_PATH_NAME_LENGTH.
#define B_FILE_NAME_LENGTH 256
#define B_PATH_NAME_LENGTH 1024
#define B_ATTR_NAME_LENGTH (B_FILE_NAME_LENGTH - 1)
#define B_MIME_TYPE_LENGTH (B_ATTR_NAME_LENGTH - 15)
#define B_MAX_SYMLINKS 16

// Open modes of BFile. The values are the platform's; BFile maps them to open(2) flags
// itself, so they need not match the host's.
enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_CREATE_FILE = 0x0200,
    B_ERASE_FILE = 0x0400,
    B_FAIL_IF_EXISTS = 0x0800,
    B_OPEN_AT_END = 0x1000,
};

// Kinds of node a directory lookup accepts.
enum node_flavor {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07,
};

// Names a node (file, folder or link) by the device it lives on and its inode.
struct node_ref {
    node_ref() = default;
    node_ref(int32 device, int64 node)
        : device(device)
        , node(node)
    {
    }

    bool operator==(const node_ref& other) const
    {
        return device == other.device && node == other.node;
    }
    bool operator!=(const node_ref& other) const { return !(*this == other); }

    int32 device = -1;
    int64 node = -1;
};
