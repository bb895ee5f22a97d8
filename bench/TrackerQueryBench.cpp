// How long a query of a tracker of 65,535 servers takes from its start to its end-of-query
// message, with every record carried to the application object, beside a bare loop that
// reads and parses the same reply on one thread into compact records (the texts as long as
// they are, not in fixed buffers). Both talk to the same fake tracker on loopback in the
// same run; the rounds take turns, and the median of the per-round ratios is what counts.
#include "BenchSupport.h"

#include <FakeTracker.h>
#include <PeerSockets.h>

#include <HTrackerConnection.h>
#include <HTrackerReply.h>
#include <ServerRecords.h>
#include <TrackerMessages.h>

#include <Application.h>
#include <Message.h>
#include <OS.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kServers = 65535;
constexpr int kRounds = 5;
constexpr uint32 kMsgStartQuery = 'strt';

// Resident memory of the process now, in KiB.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}

struct Parsed {
    bigtime_t time = 0;
    size_t servers = 0;
    long memoryKiB = 0;
};

// The baseline: one thread connects, asks, and parses every entry into compact records.
Parsed BareLoop(uint16_t port)
{
    const long before = ResidentKiB();
    const bigtime_t start = system_time();
    std::vector<bench::Compact> entries;
    bench::ReadReply(
        port, [&](size_t count) { entries.reserve(count); },
        [&](const HServerEntry& entry) {
            entries.push_back(
                { entry.address, entry.port, entry.users, entry.name, entry.description });
        });
    Parsed result;
    result.time = system_time() - start;
    result.servers = entries.size();
    result.memoryKiB = ResidentKiB() - before;
    return result;
}

// The application object: starts one query and quits at its end-of-query message.
class BenchApp final : public BApplication {
public:
    explicit BenchApp(uint16_t port)
        : BApplication("application/x-vnd.quillmere-tracker-query-bench")
        , fPort(port)
    {
    }

    // Starts a query; its records and its end come to this object.
    void StartQuery()
    {
        fMemoryBefore = ResidentKiB();
        fMemoryPeak = fMemoryBefore;
        fRecords = 0;
        fStart = system_time();
        fQuery = new HTrackerConnection("127.0.0.1", fPort, nullptr);
        fQuery->Start();
    }

    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kMsgStartQuery:
            StartQuery();
            break;
        case kMsgServerRecord: {
            const int32 count = CountServerRecords(*message);
            HServerRecord record;
            for (int32 index = 0; index < count; index++) {
                // What the window does first with a record: read its fields.
                if (ServerRecordAt(*message, index, &record))
                    fNameBytes += std::char_traits<char>::length(record.name);
                if (++fRecords % 4096 == 0)
                    fMemoryPeak = std::max(fMemoryPeak, ResidentKiB());
            }
            break;
        }
        case kMsgQueryEnded:
            fResult.time = system_time() - fStart;
            fResult.servers = fRecords;
            fResult.memoryKiB = std::max(fMemoryPeak, ResidentKiB()) - fMemoryBefore;
            delete fQuery;
            fQuery = nullptr;
            Quit();
            break;
        default:
            BApplication::MessageReceived(message);
            break;
        }
    }

    Parsed Result() const { return fResult; }

private:
    uint16_t fPort;
    HTrackerConnection* fQuery = nullptr;
    bigtime_t fStart = 0;
    long fMemoryBefore = 0;
    long fMemoryPeak = 0;
    size_t fRecords = 0;
    size_t fNameBytes = 0;
    Parsed fResult;
};

bigtime_t Median(std::vector<bigtime_t> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    FakeReply reply;
    reply.servers = FakeTracker::Servers(kServers);
    // Real trackers send their lists in batches of about 8 KiB.
    for (size_t index = 180; index < kServers; index += 180)
        reply.batchBreaks.insert(index);
    FakeTracker tracker(reply);

    std::vector<bigtime_t> bare;
    std::vector<bigtime_t> query;
    Parsed lastBare;
    Parsed lastQuery;
    BenchApp app(tracker.Port());
    // The query goes first, so that its memory is measured before the bare loop's vector has
    // grown the heap; each figure of memory is its first round's.
    Parsed firstBare;
    Parsed firstQuery;
    for (int round = 0; round < kRounds; round++) {
        // The application runs once per round; the query starts from its queue.
        app.PostMessage(kMsgStartQuery);
        app.Run();
        lastQuery = app.Result();
        query.push_back(lastQuery.time);
        lastBare = BareLoop(tracker.Port());
        bare.push_back(lastBare.time);
        if (round == 0) {
            firstBare = lastBare;
            firstQuery = lastQuery;
        }
        if (lastBare.servers != kServers || lastQuery.servers != kServers) {
            std::fprintf(stderr, "lost servers: bare loop %zu, query %zu of %zu\n",
                lastBare.servers, lastQuery.servers, kServers);
            return 1;
        }
    }

    const bigtime_t bareTime = Median(bare);
    const bigtime_t queryTime = Median(query);
    std::vector<bigtime_t> ratios;
    for (size_t round = 0; round < query.size(); round++)
        ratios.push_back(query[round] * 1000 / std::max<bigtime_t>(bare[round], 1));
    const double ratio = double(Median(ratios)) / 1000.0;
    std::printf("\ntracker query of %zu servers, median of %d rounds\n", kServers, kRounds);
    std::printf("  bare loop, read and parse into structs: %8.1f ms  %6ld KiB more memory\n",
        bareTime / 1000.0, firstBare.memoryKiB);
    std::printf(
        "  query from start to end-of-query:       %8.1f ms  %6ld KiB more memory at most\n",
        queryTime / 1000.0, firstQuery.memoryKiB);
    std::printf(
        "  ratio query / bare loop, median of the rounds' ratios: %.2f (target at most 3)\n",
        ratio);
    return 0;
}
