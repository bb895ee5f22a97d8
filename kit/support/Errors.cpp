/*
 * Translates a POSIX errno value into the kit's status code with one switch. Zero becomes B_OK,
 * and some related errors share a code: EACCES and EPERM give B_PERMISSION_DENIED, EMFILE and
 * ENFILE give B_NO_MORE_FDS, and ENOENT and ENODATA give B_ENTRY_NOT_FOUND. Any value that is not
 * listed falls back to the generic B_ERROR.
 */
#include <Errors.h>

#include <cerrno>

// The mapping is many-to-one, so a returned status cannot be turned back into one particular errno
// value.
int32_t kit_status_from_errno(int error)
{
    switch (error) {
    case 0:
        return B_OK;
    case ENOMEM:
        return B_NO_MEMORY;
    case EIO:
        return B_IO_ERROR;
    case EACCES:
    case EPERM:
        return B_PERMISSION_DENIED;
    case EINVAL:
        return B_BAD_VALUE;
    case ETIMEDOUT:
        return B_TIMED_OUT;
    case EINTR:
        return B_INTERRUPTED;
    case EAGAIN:
        return B_WOULD_BLOCK;
    case EBUSY:
        return B_BUSY;
    case EEXIST:
        return B_FILE_EXISTS;
    case ENOENT:
        return B_ENTRY_NOT_FOUND;
    case ENAMETOOLONG:
        return B_NAME_TOO_LONG;
    case ENOTDIR:
        return B_NOT_A_DIRECTORY;
    case ENOTEMPTY:
        return B_DIRECTORY_NOT_EMPTY;
    case ENOSPC:
        return B_DEVICE_FULL;
    case EROFS:
        return B_READ_ONLY_DEVICE;
    case EISDIR:
        return B_IS_A_DIRECTORY;
    case EMFILE:
    case ENFILE:
        return B_NO_MORE_FDS;
    case EXDEV:
        return B_CROSS_DEVICE_LINK;
    case ELOOP:
        return B_LINK_LIMIT;
    case EPIPE:
        return B_BUSTED_PIPE;
    case ENOTSUP:
        return B_UNSUPPORTED;
    case E2BIG:
        return B_TOO_MANY_ARGS;
    case EFBIG:
        return B_FILE_TOO_LARGE;
    case ERANGE:
        return B_RESULT_NOT_REPRESENTABLE;
    case ENODEV:
        return B_DEVICE_NOT_FOUND;
    case ENODATA:
        return B_ENTRY_NOT_FOUND;
    case ESRCH:
        return B_BAD_THREAD_ID;
    // Unlisted values, negative ones included, all end here.
    default:
        return B_ERROR;
    }
}
