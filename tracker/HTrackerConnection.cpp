// The query's thread connects, asks and reads; every path ends in Finish, which posts "idle"
// and the end-of-query message. The endpoint is created by the thread and deleted by the
// destructor once the thread has ended; in between, other threads may only shut it down.

#include <HTrackerConnection.h>

#include <HTrackerReply.h>
#include <MAlert.h>
#include <ServerRecords.h>
#include <TextUtils.h>
#include <TrackerMessages.h>

#include <Alert.h>
#include <Application.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Message.h>
#include <NetAddress.h>
#include <NetEndpoint.h>
#include <Path.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <thread>

namespace {

constexpr char kPreferencesName[] = "Velloran-Prefs";
constexpr char kSocksError[] = "SOCKS5 Error";
constexpr bigtime_t kDefaultIdleTimeout = 30000000;
// A record message holds at most this many servers.
constexpr int32 kMostRecordsPerMessage = 256;

constexpr uint8 kSocksVersion = 0x05;
constexpr uint8 kMethodNone = 0x00;
constexpr uint8 kMethodPassword = 0x02;
constexpr uint8 kPasswordVersion = 0x01;
constexpr uint8 kCommandConnect = 0x01;
constexpr uint8 kAddressIPv4 = 0x01;
constexpr uint8 kAddressDomain = 0x03;
constexpr uint8 kAddressIPv6 = 0x04;

// Reads the Hotline client's preferences into preferences. No file is no preferences: every
// field takes its default. A file that is there but cannot be read as a message is an error.
status_t ReadPreferences(BMessage* preferences)
{
    BPath path;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &path) != B_OK
        || path.Append(kPreferencesName) != B_OK)
        return B_OK;
    if (!BEntry(path.Path()).Exists())
        return B_OK;
    BFile file(path.Path(), B_READ_ONLY);
    if (file.InitCheck() != B_OK)
        return file.InitCheck();
    return preferences->Unflatten(&file);
}

void ShowPreferencesAlert()
{
    (new BAlert("", "Could not load Velloran setting file", "OK", nullptr, nullptr,
         B_WIDTH_AS_USUAL, B_INFO_ALERT))
        ->Go();
}

void Post(BMessage* message)
{
    if (be_app != nullptr)
        be_app->PostMessage(message);
}

// Reads the reply's bytes from the endpoint a buffer at a time, so that a large list does not
// cost a receive per field. It waits for whatever a read needs, as b_read does.
class EndpointSource final : public HByteSource {
public:
    explicit EndpointSource(BNetEndpoint* endpoint)
        : fEndpoint(endpoint)
    {
    }

    bool ReadExactly(void* buffer, size_t size) override
    {
        auto* target = static_cast<uint8*>(buffer);
        while (size > 0) {
            if (fStart == fEnd) {
                BeforeWaiting();
                const int32 received = fEndpoint->Receive(fBuffer, sizeof(fBuffer));
                if (received <= 0)
                    return false;
                fStart = 0;
                fEnd = static_cast<size_t>(received);
            }
            const size_t count = std::min(size, fEnd - fStart);
            std::memcpy(target, fBuffer + fStart, count);
            fStart += count;
            target += count;
            size -= count;
        }
        return true;
    }

private:
    BNetEndpoint* fEndpoint;
    uint8 fBuffer[16384];
    size_t fStart = 0;
    size_t fEnd = 0;
};

// An IPv4 address in network byte order as the dotted text inet_ntoa gives, into text (at
// least INET_ADDRSTRLEN bytes). Written out because inet_ntop goes through sprintf, which
// costs about 10 ms of a query of 65,535 servers.
void DottedAddress(uint32 address, char* text)
{
    const auto* bytes = reinterpret_cast<const uint8*>(&address);
    for (int part = 0; part < 4; part++) {
        const uint8 value = bytes[part];
        if (value >= 100)
            *text++ = char('0' + value / 100);
        if (value >= 10)
            *text++ = char('0' + value / 10 % 10);
        *text++ = char('0' + value % 10);
        *text++ = part < 3 ? '.' : '\0';
    }
}

// A server text in UTF-8. With no conversion asked for (a negative index) it is the entry's
// own text; otherwise a converted copy held in converted, which the caller frees with
// delete[]. A failed conversion leaves the text as it came.
const char* Converted(TextUtils& utils, const char* text, int32 index, char** converted)
{
    *converted = nullptr;
    if (index < 0)
        return text;
    const size_t length = std::strlen(text);
    *converted = new char[length + 1];
    std::memcpy(*converted, text, length + 1);
    utils.ConvertToUTF8(converted, index);
    return *converted;
}

} // namespace

namespace {
std::atomic<uint32> sLastSerial { 0 };
} // namespace

HTrackerConnection::HTrackerConnection(const char* address, uint16 port, BListItem* parent)
    : LThread(address != nullptr ? address : "", B_NORMAL_PRIORITY)
    , fAddress(address != nullptr ? address : "")
    , fPort(port)
    , fParent(parent)
    , fSerial(++sLastSerial)
{
    BMessage preferences;
    if (ReadPreferences(&preferences) != B_OK) {
        ShowPreferencesAlert();
        fPreferencesAlerted = true;
    } else {
        fEncoding = preferences.FindInt32("encoding");
    }
}

HTrackerConnection::~HTrackerConnection()
{
    // A query that was never started must not start now.
    kill_thread(fThread);
    Stop();
    WaitForExit(nullptr);
    delete fEndpoint;
}

int32 HTrackerConnection::Main()
{
    {
        std::lock_guard locker(fEndpointLock);
        fEndpoint = new BNetEndpoint(SOCK_STREAM);
        if (fStopped)
            fEndpoint->Close();
    }
    fEndpoint->SetTimeout(IdleTimeout());
    BMessage status(kMsgQueryStatus);
    fStatus = &status;

    BMessage preferences;
    if (ReadPreferences(&preferences) != B_OK) {
        // One click, one alert: the user was told already when the query was made.
        if (!fCancel && !fPreferencesAlerted)
            ShowPreferencesAlert();
        Finish();
        return 0;
    }

    PostStatus("Connecting to ", fAddress.String());
    const bool connected
        = preferences.FindBool("sock5") ? ConnectThroughFirewall(preferences) : ConnectDirectly();
    if (connected) {
        PostStatus("Sending command to ", fAddress.String());
        if (fEndpoint->Send(HTrackerReply::kRequest, HTrackerReply::kRequestSize)
            == int32(HTrackerReply::kRequestSize)) {
            EndpointSource source(fEndpoint);
            ReceiveServers(source);
        } else {
            fOutcome = FailureOutcome(kQueryClosedEarly);
        }
    } else {
        fOutcome = FailureOutcome(kQueryNotConnected);
    }
    Finish();
    return 0;
}

void HTrackerConnection::Stop()
{
    Cancel();
    std::lock_guard locker(fEndpointLock);
    fStopped = true;
    if (fEndpoint != nullptr)
        fEndpoint->Close();
}

void HTrackerConnection::Discard(HTrackerConnection* query)
{
    if (query == nullptr)
        return;
    query->Stop();
    // The wait for the thread happens here, never on the caller's thread.
    std::thread([query] { delete query; }).detach();
}

int32 HTrackerConnection::b_read(BNetEndpoint* endpoint, void* buffer, size_t size)
{
    auto* target = static_cast<uint8*>(buffer);
    size_t done = 0;
    while (done < size) {
        const int32 received = endpoint->Receive(target + done, size - done);
        if (received <= 0)
            return -1;
        done += static_cast<size_t>(received);
    }
    return static_cast<int32>(size);
}

bigtime_t HTrackerConnection::IdleTimeout()
{
    if (const char* value = getenv("QUILLMERE_IDLE_TIMEOUT_MS")) {
        char* end = nullptr;
        const long milliseconds = std::strtol(value, &end, 10);
        if (end != value && *end == '\0' && milliseconds > 0)
            return bigtime_t(milliseconds) * 1000;
    }
    return kDefaultIdleTimeout;
}

bool HTrackerConnection::ShowAlert(const char* title, const char* text, alert_type type)
{
    // A failure that a stop caused is no news to whoever stopped the query.
    if (!fCancel)
        (new MAlert(title, text, "OK", nullptr, nullptr, type))->Go();
    return false;
}

bool HTrackerConnection::ConnectThroughFirewall(const BMessage& preferences)
{
    const char* host = preferences.FindString("firewall");
    const auto firewallPort = static_cast<uint16>(preferences.FindInt32("firewall_port"));
    BNetAddress firewall;
    if (host == nullptr || firewall.SetTo(host, firewallPort) != B_OK
        || fEndpoint->Connect(firewall) != B_OK)
        return ShowAlert(kSocksError, "Cannot connect to SOCKS5 server", B_INFO_ALERT);

    const bool authenticate = preferences.FindBool("auth");
    const char* user = preferences.FindString("firewall_user");
    const char* password = preferences.FindString("firewall_password");
    const size_t userLength = user != nullptr ? std::strlen(user) : 0;
    const size_t passwordLength = password != nullptr ? std::strlen(password) : 0;
    // The lengths travel in one byte each; longer texts are refused rather than cut short.
    if (authenticate && (userLength > 255 || passwordLength > 255))
        return ShowAlert(kSocksError, "Firewall authentication FAILED.", B_STOP_ALERT);

    const uint8 method = authenticate ? kMethodPassword : kMethodNone;
    const uint8 greeting[3] = { kSocksVersion, 0x01, method };
    uint8 reply[4];
    if (fEndpoint->Send(greeting, sizeof(greeting)) != int32(sizeof(greeting))
        || b_read(fEndpoint, reply, 2) != 2 || reply[0] != kSocksVersion
        || (reply[1] != method && reply[1] != kMethodNone))
        return ShowAlert(kSocksError, "Firewall authentication method INVALID.", B_STOP_ALERT);

    if (authenticate) {
        uint8 message[3 + 255 + 255];
        size_t size = 0;
        message[size++] = kPasswordVersion;
        message[size++] = static_cast<uint8>(userLength);
        std::memcpy(message + size, user, userLength);
        size += userLength;
        message[size++] = static_cast<uint8>(passwordLength);
        std::memcpy(message + size, password, passwordLength);
        size += passwordLength;
        const int32 sent = fEndpoint->Send(message, size);
        explicit_bzero(message, sizeof(message));
        if (sent != int32(size) || b_read(fEndpoint, reply, 2) != 2 || reply[0] != kPasswordVersion
            || reply[1] != 0x00)
            return ShowAlert(kSocksError, "Firewall authentication FAILED.", B_STOP_ALERT);
    }

    // A dotted address goes as an IPv4 address; anything else as a name for the firewall to
    // resolve.
    uint8 request[4 + 1 + 255 + 2] = { kSocksVersion, kCommandConnect, 0x00 };
    size_t size = 3;
    in_addr dotted {};
    if (inet_aton(fAddress.String(), &dotted) != 0) {
        request[size++] = kAddressIPv4;
        std::memcpy(request + size, &dotted.s_addr, 4);
        size += 4;
    } else {
        const size_t nameLength = size_t(fAddress.Length());
        if (nameLength == 0 || nameLength > 255)
            return ShowAlert(kSocksError, "Firewall connect FAILED.", B_STOP_ALERT);
        request[size++] = kAddressDomain;
        request[size++] = static_cast<uint8>(nameLength);
        std::memcpy(request + size, fAddress.String(), nameLength);
        size += nameLength;
    }
    request[size++] = static_cast<uint8>(fPort >> 8);
    request[size++] = static_cast<uint8>(fPort & 0xFF);
    if (fEndpoint->Send(request, size) != int32(size) || b_read(fEndpoint, reply, 4) != 4
        || reply[0] != kSocksVersion || reply[1] != 0x00)
        return ShowAlert(kSocksError, "Firewall connect FAILED.", B_STOP_ALERT);

    // The bound address and port that close the reply, read by their type so that the
    // tracker's reply starts where it should.
    uint8 bound[255 + 2];
    size_t boundSize = 0;
    switch (reply[3]) {
    case kAddressIPv4:
        boundSize = 4 + 2;
        break;
    case kAddressIPv6:
        boundSize = 16 + 2;
        break;
    case kAddressDomain: {
        uint8 length = 0;
        if (b_read(fEndpoint, &length, 1) != 1)
            return ShowAlert(kSocksError, "Firewall connect FAILED.", B_STOP_ALERT);
        boundSize = size_t(length) + 2;
        break;
    }
    default:
        return ShowAlert(kSocksError, "Firewall connect FAILED.", B_STOP_ALERT);
    }
    if (b_read(fEndpoint, bound, boundSize) != int32(boundSize))
        return ShowAlert(kSocksError, "Firewall connect FAILED.", B_STOP_ALERT);
    return true;
}

bool HTrackerConnection::ConnectDirectly()
{
    BNetAddress address;
    // An empty address would stand for this machine; it names no tracker.
    const bool resolved = fAddress.Length() > 0 && address.SetTo(fAddress.String(), fPort) == B_OK;
    if (fEndpoint->InitCheck() != B_OK)
        return ShowAlert("Error", "Socket initialize failed", B_INFO_ALERT);
    if (!resolved || fEndpoint->Connect(address) != B_OK) {
        BString text("Could not connect to tracker: ");
        text << fAddress;
        return ShowAlert("Error", text.String(), B_INFO_ALERT);
    }
    return true;
}

void HTrackerConnection::ReceiveServers(HByteSource& source)
{
    HTrackerReply reply(source);
    if (!reply.ReadHeader()) {
        fOutcome = FailureOutcome(kQueryClosedEarly);
        return;
    }
    fServersSent = 0;
    std::printf("\n %u servers\n", unsigned(reply.Count()));
    std::fflush(stdout);
    PostStatus("Receiving servers from  ", fAddress.String());

    TextUtils utils;
    const int32 index = fEncoding - 1;
    HServerEntry entry;
    // Servers go out as they come: those whose bytes are in are posted together, before the
    // query waits for more (or once a message holds kMostRecordsPerMessage), so the list
    // grows while the tracker sends and no server waits for the network.
    BMessage records(kMsgServerRecord);
    records.AddString("tracker", fAddress);
    int32 held = 0;
    auto postRecords = [&] {
        if (held == 0)
            return;
        records.AddPointer("parent", fParent);
        records.AddInt32("query", static_cast<int32>(fSerial));
        Post(&records);
        fServersSent += held;
        held = 0;
        records.MakeEmpty();
        records.AddString("tracker", fAddress);
    };
    source.SetBeforeWaiting(postRecords);
    HTrackerReply::Step step = HTrackerReply::kFailed;
    while (!fCancel && (step = reply.Next(&entry)) == HTrackerReply::kEntry) {
        utils.ConvertReturnsToLF(entry.description);
        char* name = nullptr;
        char* description = nullptr;
        char address[INET_ADDRSTRLEN];
        DottedAddress(entry.address, address);
        AddServerRecord(&records, Converted(utils, entry.name, index, &name), address,
            Converted(utils, entry.description, index, &description), entry.port, entry.users);
        delete[] name;
        delete[] description;
        if (++held == kMostRecordsPerMessage)
            postRecords();
    }
    source.SetBeforeWaiting(nullptr);
    postRecords();
    if (step == HTrackerReply::kEnd)
        fOutcome = reply.Count() == 0 ? kQueryNoServers : kQueryComplete;
    else
        fOutcome = FailureOutcome(kQueryClosedEarly);
}

int32 HTrackerConnection::FailureOutcome(int32 otherwise) const
{
    if (fCancel)
        return kQueryStopped;
    switch (fEndpoint->Error()) {
    case ECONNREFUSED:
        return kQueryRefused;
    case ETIMEDOUT:
        return kQueryTimedOut;
    default:
        return otherwise;
    }
}

void HTrackerConnection::PostStatus(const char* text, const char* suffix)
{
    BString line(text);
    line << suffix;
    if (fStatus->HasString("text"))
        fStatus->ReplaceString("text", line);
    else
        fStatus->AddString("text", line);
    Post(fStatus);
}

void HTrackerConnection::Finish()
{
    PostStatus("idle");
    fEndpoint->Close();
    BMessage ended(kMsgQueryEnded);
    ended.AddPointer("parent", fParent);
    ended.AddInt32("query", static_cast<int32>(fSerial));
    ended.AddInt32("servers", fServersSent);
    ended.AddInt32("outcome", fCancel ? int32(kQueryStopped) : fOutcome);
    Post(&ended);
    fStatus = nullptr;
}
