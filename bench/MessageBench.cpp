// Measures what a server record costs as a message: building it, copying it (each hop of a
// delivery copies the message), looking its fields up, and flattening it. Beside each
// figure stands the same record as a plain struct of std::string fields kept in a
// std::deque, measured in the same run, so the ratio holds however busy the machine is.
//
//   message_bench [ROUNDS]
//
// Every phase runs over 65,535 records, ROUNDS times (5 unless given); the medians are
// printed. Allocations are counted by the global operator new below.
//
// The heap is never trimmed during the run: every round frees all it built, and a heap
// that gave those pages back to the system would measure the kernel faulting them in
// again on the next round (expensive on virtual machines) instead of the code. A program
// frees its messages as it goes and does not hit that.
#include <Message.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

namespace {

std::atomic<uint64_t> sAllocations { 0 };

void* Allocate(std::size_t size)
{
    sAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size)
{
    return Allocate(size);
}

void* operator new[](std::size_t size)
{
    return Allocate(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

constexpr int kRecords = 65535;
constexpr uint32 kServerRecord = 'REVS';

// The texts of every record, made before anything is timed.
struct Source {
    std::string tracker;
    std::string address;
    std::string name;
    std::string description;
    int16 users;
    int16 port;
};

// The baseline: the same record as plain data.
struct Record {
    std::string tracker;
    std::string address;
    std::string name;
    std::string description;
    int16 users = 0;
    int16 port = 0;
    void* parent = nullptr;
};

std::vector<Source> MakeSources()
{
    std::vector<Source> sources;
    sources.reserve(kRecords);
    char text[128];
    for (int i = 0; i < kRecords; i++) {
        Source source;
        source.tracker = "tracker.example.net";
        std::snprintf(text, sizeof(text), "10.%d.%d.%d", (i >> 16) & 255, (i >> 8) & 255, i & 255);
        source.address = text;
        std::snprintf(text, sizeof(text), "Server number %d", i);
        source.name = text;
        std::snprintf(text, sizeof(text), "Files, news and chat; server %d of the test tracker", i);
        source.description = text;
        source.users = int16(i % 300);
        source.port = int16(5500 + i % 7);
        sources.push_back(std::move(source));
    }
    return sources;
}

int sParentRow = 0;

struct Figure {
    double nanoseconds = 0; // per record
    double allocations = 0; // per record
};

// Runs one phase `rounds` times; the time is the median, the allocations those of the
// last round. `prepare` runs untimed before each round.
template <typename Prepare, typename Phase> Figure Measure(int rounds, Prepare prepare, Phase phase)
{
    std::vector<double> times;
    double allocations = 0;
    for (int round = 0; round < rounds; round++) {
        prepare();
        uint64_t before = sAllocations.load(std::memory_order_relaxed);
        auto start = std::chrono::steady_clock::now();
        phase();
        auto end = std::chrono::steady_clock::now();
        allocations
            = double(sAllocations.load(std::memory_order_relaxed) - before) / double(kRecords);
        times.push_back(std::chrono::duration<double, std::nano>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return { times[times.size() / 2] / double(kRecords), allocations };
}

void Print(const char* phase, Figure message, Figure baseline)
{
    std::printf("%-10s %12.1f %10.2f %14.1f %10.2f %8.2f\n", phase, message.nanoseconds,
        message.allocations, baseline.nanoseconds, baseline.allocations,
        baseline.nanoseconds > 0 ? message.nanoseconds / baseline.nanoseconds : 0.0);
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

volatile uint64_t sSink = 0;

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    const std::vector<Source> sources = MakeSources();

    std::deque<BMessage> messages;
    std::deque<Record> records;
    auto buildMessages = [&] {
        for (const Source& source : sources) {
            BMessage& message = messages.emplace_back(kServerRecord);
            message.AddString("tracker", source.tracker.c_str());
            message.AddString("address", source.address.c_str());
            message.AddString("name", source.name.c_str());
            message.AddString("desc", source.description.c_str());
            message.AddInt16("users", source.users);
            message.AddInt16("port", source.port);
            message.AddPointer("parent", &sParentRow);
        }
    };
    auto buildRecords = [&] {
        for (const Source& source : sources) {
            Record& record = records.emplace_back();
            record.tracker = source.tracker.c_str();
            record.address = source.address.c_str();
            record.name = source.name.c_str();
            record.description = source.description.c_str();
            record.users = source.users;
            record.port = source.port;
            record.parent = &sParentRow;
        }
    };

    Figure buildMessage = Measure(
        rounds, [&] { messages.clear(); }, buildMessages);
    Figure buildRecord = Measure(
        rounds, [&] { records.clear(); }, buildRecords);

    // What the records hold on the heap once built.
    messages.clear();
    records.clear();
    std::deque<BMessage>().swap(messages);
    std::deque<Record>().swap(records);
    size_t heapBefore = HeapInUse();
    buildMessages();
    double messageBytes = double(HeapInUse() - heapBefore) / kRecords;
    heapBefore = HeapInUse();
    buildRecords();
    double recordBytes = double(HeapInUse() - heapBefore) / kRecords;

    std::deque<BMessage> messageCopies;
    std::deque<Record> recordCopies;
    Figure copyMessage = Measure(
        rounds, [&] { messageCopies.clear(); },
        [&] {
            for (const BMessage& message : messages)
                messageCopies.push_back(message);
        });
    Figure copyRecord = Measure(
        rounds, [&] { recordCopies.clear(); },
        [&] {
            for (const Record& record : records)
                recordCopies.push_back(record);
        });
    messageCopies.clear();
    recordCopies.clear();

    // What a window does with a record: read every field by name.
    Figure findMessage = Measure(
        rounds, [] {},
        [&] {
            uint64_t sum = 0;
            for (const BMessage& message : messages) {
                const char* text = nullptr;
                int16 value = 0;
                void* parent = nullptr;
                for (const char* name : { "tracker", "address", "name", "desc" }) {
                    if (message.FindString(name, &text) == B_OK)
                        sum += uint8(text[0]);
                }
                if (message.FindInt16("users", &value) == B_OK)
                    sum += uint16(value);
                if (message.FindInt16("port", &value) == B_OK)
                    sum += uint16(value);
                if (message.FindPointer("parent", &parent) == B_OK)
                    sum += parent != nullptr ? 1 : 0;
            }
            sSink = sSink + sum;
        });
    Figure findRecord = Measure(
        rounds, [] {},
        [&] {
            uint64_t sum = 0;
            for (const Record& record : records) {
                for (const std::string* text :
                    { &record.tracker, &record.address, &record.name, &record.description })
                    sum += uint8(text->c_str()[0]);
                sum += uint16(record.users) + uint16(record.port);
                sum += record.parent != nullptr ? 1 : 0;
            }
            sSink = sSink + sum;
        });

    // Flattening into one buffer reused from record to record; the baseline writes each
    // string with its length, then the numbers.
    std::vector<char> buffer(4096);
    Figure flattenMessage = Measure(
        rounds, [] {},
        [&] {
            uint64_t sum = 0;
            for (const BMessage& message : messages) {
                ssize_t size = message.FlattenedSize();
                if (size > ssize_t(buffer.size()))
                    buffer.resize(size_t(size));
                if (message.Flatten(buffer.data(), size) == B_OK)
                    sum += uint64_t(size);
            }
            sSink = sSink + sum;
        });
    Figure flattenRecord = Measure(
        rounds, [] {},
        [&] {
            uint64_t sum = 0;
            for (const Record& record : records) {
                size_t size = 0;
                auto put = [&](const void* data, size_t length) {
                    std::memcpy(buffer.data() + size, data, length);
                    size += length;
                };
                for (const std::string* text :
                    { &record.tracker, &record.address, &record.name, &record.description }) {
                    uint32 length = uint32(text->size() + 1);
                    put(&length, 4);
                    put(text->c_str(), length);
                }
                put(&record.users, 2);
                put(&record.port, 2);
                put(&record.parent, sizeof(record.parent));
                sum += size;
            }
            sSink = sSink + sum;
        });

    std::printf("%d server records (four strings, two int16, a pointer), median of %d rounds\n",
        kRecords, rounds);
    std::printf("%-10s %12s %10s %14s %10s %8s\n", "phase", "message ns", "allocs", "baseline ns",
        "allocs", "ratio");
    Print("build", buildMessage, buildRecord);
    Print("copy", copyMessage, copyRecord);
    Print("find", findMessage, findRecord);
    Print("flatten", flattenMessage, flattenRecord);
    std::printf("heap held per record once built: message %.0f bytes, baseline %.0f bytes\n",
        messageBytes, recordBytes);
    std::printf("(times and allocations per record; ratio = message / baseline)\n");
    return 0;
}
