// 65,535 server rows through the server list, as the window hands them over while a query
// runs: how long until every row is judged, shown under its tracker and sorted; the CPU the
// idle list uses over 10 s with and without a filter; the heap per row. Beside each, from
// the same run: a bare loop that keeps the same servers as plain records (their five texts)
// in a std::vector and sorts them by name with strcasecmp, and the CPU of the same process
// over 10 s with the watcher stopped. The rounds take turns; the ratios are what count.
#include "BenchSupport.h"

#include <HListView.h>
#include <HTrackerItem.h>

#include <Application.h>
#include <CLVContainerView.h>
#include <OS.h>
#include <Window.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <malloc.h>
#include <string>
#include <strings.h>
#include <vector>

namespace {

using bench::HeapInUse;
using bench::ProcessCpu;

constexpr int kServers = 65535;
constexpr int kRounds = 3;
constexpr bigtime_t kIdle = 10000000;

struct Record {
    std::string name;
    std::string address;
    uint16 port;
    uint16 users;
    std::string desc;
};

std::vector<Record> Records()
{
    std::vector<Record> records;
    records.reserve(kServers);
    for (int index = 0; index < kServers; index++) {
        // Names out of order, so that the sort has work to do.
        const int key = (index * 7919) % kServers;
        records.push_back({ "Server " + std::to_string(key),
            "10." + std::to_string(index / 65536) + "." + std::to_string((index / 256) % 256) + "."
                + std::to_string(index % 256),
            uint16(5500 + index % 100), uint16(index % 300),
            "A server with files, chat and news number " + std::to_string(index) });
    }
    return records;
}

struct Figures {
    bigtime_t handOver = 0; // every row made and handed to the list: the query's end
    bigtime_t judged = 0; // the watcher has queued every row
    bigtime_t shownSorted = 0; // shown under the tracker and sorted
    size_t heap = 0;
};

// A row as plain data: the texts a server row shows.
struct PlainRow {
    std::string name;
    std::string address;
    std::string port;
    std::string users;
    std::string desc;
};

// The baseline: the same servers as plain rows in a vector, sorted by name.
Figures BareLoop(const std::vector<Record>& records)
{
    const size_t heapBefore = HeapInUse();
    const bigtime_t start = system_time();
    auto* rows = new std::vector<PlainRow>;
    for (const Record& record : records)
        rows->push_back({ record.name, record.address, std::to_string(record.port),
            std::to_string(record.users), record.desc });
    Figures figures;
    figures.handOver = system_time() - start;
    figures.heap = HeapInUse() - heapBefore;
    std::stable_sort(rows->begin(), rows->end(), [](const PlainRow& a, const PlainRow& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    figures.shownSorted = system_time() - start;
    delete rows;
    return figures;
}

Figures ThroughTheList(HListView* list, HTrackerItem* tracker, const std::vector<Record>& records)
{
    const size_t heapBefore = HeapInUse();
    const bigtime_t start = system_time();
    for (const Record& record : records)
        list->Add(new HTrackerItem(record.name.c_str(), record.address.c_str(), record.port,
            record.users, record.desc.c_str(), false, tracker));
    Figures figures;
    figures.handOver = system_time() - start;
    while (list->Judging() || list->CountPendingRows() < kServers)
        snooze(1000);
    figures.judged = system_time() - start;
    list->Pulse();
    list->SortItems();
    figures.shownSorted = system_time() - start;
    figures.heap = HeapInUse() - heapBefore;
    return figures;
}

bigtime_t Median(std::vector<bigtime_t> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The process's CPU over the idle period, in per cent of one core.
double IdleCpu()
{
    const bigtime_t cpu = ProcessCpu();
    const bigtime_t start = system_time();
    snooze(kIdle);
    return 100.0 * double(ProcessCpu() - cpu) / double(system_time() - start);
}

} // namespace

int main()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    BApplication app("application/x-vnd.quillmere-server-list-bench");
    const std::vector<Record> records = Records();

    // Not shown: the bench shows the queued rows itself.
    auto* window = new BWindow(BRect(0, 0, 799, 599), "servers", B_TITLED_WINDOW, 0);
    CLVContainerView* container = nullptr;
    auto* list = new HListView(BRect(0, 0, 780, 560), &container, "listview");
    window->AddChild(container);
    window->Lock();

    std::vector<bigtime_t> bareTimes;
    std::vector<bigtime_t> handOverTimes;
    std::vector<bigtime_t> judgedTimes;
    std::vector<bigtime_t> listTimes;
    Figures bare;
    Figures listed;
    HTrackerItem* tracker = nullptr;
    for (int round = 0; round < kRounds; round++) {
        list->RemoveAll();
        tracker = new HTrackerItem("Tracker", "127.0.0.1", 5498, 0, "", true, nullptr);
        list->AddServer(tracker);
        // Opened without a query: the rows come from the bench.
        list->ColumnListView::Expand(tracker);
        listed = ThroughTheList(list, tracker, records);
        if (list->FullListNumberOfSubitems(tracker) != kServers) {
            std::fprintf(stderr, "only %d of %d rows shown\n",
                int(list->FullListNumberOfSubitems(tracker)), kServers);
            return 1;
        }
        handOverTimes.push_back(listed.handOver);
        judgedTimes.push_back(listed.judged);
        listTimes.push_back(listed.shownSorted);
        bare = BareLoop(records);
        bareTimes.push_back(bare.shownSorted);
    }

    const bigtime_t bareTime = Median(bareTimes);
    const bigtime_t listTime = Median(listTimes);
    const bigtime_t afterEnd = Median(judgedTimes) - Median(handOverTimes);
    std::printf("%d server rows, median of %d rounds\n", kServers, kRounds);
    std::printf("  bare loop, plain rows into a vector and sorted: %8.1f ms\n", bareTime / 1000.0);
    std::printf("  list: rows handed over (end of query):         %8.1f ms\n",
        Median(handOverTimes) / 1000.0);
    std::printf("  list: every row judged and queued:             %8.1f ms\n",
        Median(judgedTimes) / 1000.0);
    std::printf("  list: shown under the tracker and sorted:      %8.1f ms  (%.2f x bare loop)\n",
        listTime / 1000.0, double(listTime) / double(bareTime));
    std::printf("  every row judged %.1f ms after the last was handed over (the watcher's notice\n"
                "  then brings them into view, without waiting for a pulse)\n",
        afterEnd / 1000.0);
    std::printf("  heap per row: list %zu bytes, bare loop %zu bytes (%.2f x)\n",
        listed.heap / kServers, bare.heap / kServers, double(listed.heap) / double(bare.heap));

    std::printf("idle CPU over %d s, per cent of one core:\n", int(kIdle / 1000000));
    const uint64 passesBefore = list->WatcherPasses();
    const double idle = IdleCpu();
    std::printf("  watcher running, no filter:   %6.2f %%  (%llu passes)\n", idle,
        static_cast<unsigned long long>(list->WatcherPasses() - passesBefore));
    const bigtime_t filterStart = system_time();
    list->SetFilter("number 1");
    const bigtime_t filterTaken = system_time() - filterStart;
    while (list->Judging())
        snooze(1000);
    list->Pulse();
    const bigtime_t filterShown = system_time() - filterStart;
    const uint64 filteredBefore = list->WatcherPasses();
    const double filtered = IdleCpu();
    std::printf("  watcher running, filter set:  %6.2f %%  (%llu passes, %d rows shown)\n",
        filtered, static_cast<unsigned long long>(list->WatcherPasses() - filteredBefore),
        int(list->FullListNumberOfSubitems(tracker)));
    list->StartWatching(false);
    const double baseline = IdleCpu();
    std::printf("  baseline, watcher stopped:    %6.2f %%\n", baseline);
    std::printf("filter change over %d shown rows: rows out of view %.1f ms, matching rows "
                "back %.1f ms (bare loop above: %.1f ms)\n",
        kServers, filterTaken / 1000.0, filterShown / 1000.0, bareTime / 1000.0);

    list->RemoveAll();
    window->Quit();
    return 0;
}
