// Message codes the platform itself sends and understands, and the application kit's
// shared constants.
#pragma once

#include <OS.h>
#include <SupportDefs.h>

// Waits without a limit. Same spelling as the kernel kit's, so either header may come first.
#ifndef B_INFINITE_TIMEOUT
#define B_INFINITE_TIMEOUT (9223372036854775807LL)
#endif

// Application and looper messages.
enum : uint32 {
    B_QUIT_REQUESTED = '_QRQ',
    B_ABOUT_REQUESTED = '_ABR',
    B_PULSE = '_PUL',
    B_REFS_RECEIVED = '_RRC',
    B_READY_TO_RUN = '_RTR',
    B_ARGV_RECEIVED = '_ARG',
    B_APP_ACTIVATED = '_ACT',
    B_SILENT_RELAUNCH = 'AREL',
    B_CANCEL = '_CNC',
    B_NO_REPLY = '_NRP',
    B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
    B_REPLY = '_RPL',
    B_SIMPLE_DATA = 'DATA',
    B_MIME_DATA = 'MIME',
    B_ARCHIVED_OBJECT = 'ARCV',
    B_SAVE_REQUESTED = '_SVR'
};

// Interface messages: input, window changes and the standard editing commands.
enum : uint32 {
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_MOVED = '_MMV',
    B_MOUSE_WHEEL_CHANGED = '_MWC',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_UNMAPPED_KEY_DOWN = '_UKD',
    B_UNMAPPED_KEY_UP = '_UKU',
    B_MODIFIERS_CHANGED = '_MCH',
    B_WINDOW_ACTIVATED = '_ACT',
    B_WINDOW_RESIZED = '_WRS',
    B_WINDOW_MOVED = '_WMV',
    B_VIEW_RESIZED = '_VRS',
    B_VIEW_MOVED = '_VMV',
    B_MINIMIZE = '_WMZ',
    B_ZOOM = '_WZM',
    B_SCREEN_CHANGED = '_SCH',
    B_WORKSPACE_ACTIVATED = '_WAC',
    B_WORKSPACES_CHANGED = '_WCG',
    B_VALUE_CHANGED = '_VCH',
    B_CONTROL_INVOKED = 'CIVK',
    B_CONTROL_MODIFIED = 'CMOD',
    B_SET_PROPERTY = 'PSET',
    B_GET_PROPERTY = 'PGET',
    B_CREATE_PROPERTY = 'PCRT',
    B_DELETE_PROPERTY = 'PDEL',
    B_EXECUTE_PROPERTY = 'PEXE',
    B_GET_SUPPORTED_SUITES = 'SUIT',
    B_CUT = 'CCUT',
    B_COPY = 'COPY',
    B_PASTE = 'PSTE',
    B_SELECT_ALL = 'SALL',
    B_UNDO = 'UNDO',
    B_REDO = 'REDO',
    B_OBSERVER_NOTICE_CHANGE = 'NTCH'
};

// Default capacity of a looper's queue; the kit's queues grow as needed and keep the
// number only for the interface's sake.
constexpr int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;
