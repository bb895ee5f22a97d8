// HTrackerConnection: one query of one tracker, on a thread of its own. It connects (directly
// or through the SOCKS5 firewall of the Hotline client's preferences), asks for the server
// list and posts its servers as they come, status texts and, on every path, an end-of-query
// message to the application object. The query owns its endpoint; its parent row is only
// named in the records, never called.
#pragma once

#include <InterfaceDefs.h>
#include <LThread.h>
#include <String.h>
#include <SupportDefs.h>
#include <TrackerMessages.h>

#include <mutex>

class BListItem;
class BMessage;
class BNetEndpoint;
class HByteSource;

class HTrackerConnection : public LThread {
public:
    // Reads the text encoding from the preferences; an unreadable preferences file is
    // reported with an alert on the calling thread. The thread is created suspended.
    HTrackerConnection(const char* address, uint16 port, BListItem* parent);
    // Shuts the connection down, so that a read the query is blocked in ends at once, and
    // waits for the thread to end.
    ~HTrackerConnection() override;

    int32 Main() override;

    // Asks the query to stop and shuts its connection down, from any thread, without
    // waiting: the thread ends at once unless it waits for the user to answer an alert.
    void Stop();

    // Stops the query and lets go of it: it is deleted off the calling thread once its
    // thread has ended, so the caller never waits for a network peer.
    static void Discard(HTrackerConnection* query);

    // Reads exactly size bytes into buffer, receiving as often as it takes. Returns size, or
    // -1 as soon as a receive yields nothing (the peer closed, an error, the time-out); what
    // was read before is lost. A size of 0 returns 0 without receiving.
    static int32 b_read(BNetEndpoint* endpoint, void* buffer, size_t size);

    // The longest the query waits for a tracker or firewall to say something, in
    // microseconds: 30 seconds, or the milliseconds in the QUILLMERE_IDLE_TIMEOUT_MS
    // environment variable.
    static bigtime_t IdleTimeout();

    const char* Address() const { return fAddress.String(); }
    uint16 Port() const { return fPort; }
    int32 Encoding() const { return fEncoding; }
    // A number no other query of this run has; its server records carry it as "query", so
    // that records of a query its row has since replaced can be told apart.
    uint32 Serial() const { return fSerial; }

private:
    // Shows an alert from the query's thread, unless the query has been stopped; false.
    bool ShowAlert(const char* title, const char* text, alert_type type);
    bool ConnectThroughFirewall(const BMessage& preferences);
    bool ConnectDirectly();
    void ReceiveServers(HByteSource& source);
    // The outcome of a failed step: a stop, a time-out, a refusal, or what else applies.
    int32 FailureOutcome(int32 otherwise) const;
    void PostStatus(const char* text, const char* suffix = "");
    void Finish();

    BString fAddress;
    uint16 fPort;
    BListItem* fParent;
    int32 fEncoding = 0;
    // Set by the constructor before the thread starts, when it showed the preferences alert.
    bool fPreferencesAlerted = false;
    uint32 fSerial;
    // Created by Main and deleted by the destructor, after the thread has ended. While the
    // thread runs, others only shut it down (Stop), under fEndpointLock.
    BNetEndpoint* fEndpoint = nullptr;
    std::mutex fEndpointLock;
    bool fStopped = false;
    BMessage* fStatus = nullptr;
    // For the end-of-query message: records sent (-1 before a reply header came) and how
    // the query ended. Only the query's thread uses them.
    int32 fServersSent = -1;
    int32 fOutcome = kQueryNotConnected;
};
