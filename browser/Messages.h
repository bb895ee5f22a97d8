// Quillmere's message codes: the main window's vocabulary and what the application object
// passes on to it. The tracker query's own three codes live in TrackerMessages.h.
#pragma once

#include <TrackerMessages.h>

#include <SupportDefs.h>

// Every code of Quillmere's own messages is named here once; no other file names a code.

// Commands of the menus, the toolbar and the list.
constexpr uint32 kMsgAddTracker = 'ADNT';
constexpr uint32 kMsgConnect = 'MCLI';
constexpr uint32 kMsgConnectNewWindow = 'MCNW';
constexpr uint32 kMsgConnectDialog = 'MCON';
constexpr uint32 kMsgRefreshAll = 'MREM';
constexpr uint32 kMsgDeleteTracker = 'DELT';
constexpr uint32 kMsgFind = 'MFIN';
constexpr uint32 kMsgFindNext = 'FNET';
constexpr uint32 kMsgApplyFilter = 'MRFL';
// The find dialog's request: string "text", the keyword.
constexpr uint32 kMsgSearch = 'MSRC';
// A toolbar button asks for its state: string "name", pointer "pointer".
constexpr uint32 kMsgButtonState = 'MUTB';
// The file manager's answer to a drag of server rows: point "_old_drop_point_".
constexpr uint32 kMsgDropNotice = 'MNOT';
// A tracker was saved: strings "address" and "name".
constexpr uint32 kMsgNewTracker = 'MNET';
// The Connect dialog's request: strings "address", "login", "password", int16 "port".
constexpr uint32 kMsgConnectRequest = 'CCRM';
// A bookmark chosen in the Connect dialog's menu: string "name", the file's.
constexpr uint32 kMsgBookmark = 'CBKM';
// The Add Tracker dialog: the name field was committed, and OK was pressed.
constexpr uint32 kMsgNameCommitted = 'MENN';
constexpr uint32 kMsgAddTrackerOk = 'MOKM';
// The list's watcher tells the window that judged rows wait to be shown.
constexpr uint32 kMsgRowsReady = 'HLRR';
// The data of a drag of server rows.
constexpr uint32 kMsgDragData = 'DATA';

static_assert(
    kMsgConnectRequest == 0x4343524D, "four-character codes pack the first character high");
