// The flood of a large tracker query: a worker posts 65,535 server records (three strings,
// two int16 and a pointer) to the application, which forwards each to a shown window. Beside
// it, in the same run, the baseline: the same records as structs handed to another thread
// through a deque guarded by a mutex and a condition variable, one hop. Prints the median
// wall time, the CPU time of the consuming thread (the GUI thread for the kit), the growth
// of the resident memory, the ratios, and the pulses counted during the flood. The runs
// alternate between the two, and each ratio is the median of the ratios of the runs taken
// side by side, so that a burst of load on a shared machine falls on both sides of one.

#include <Application.h>
#include <Message.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <malloc.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// There are 65,535 records per flood, in both the kit run and the baseline run.
constexpr int kRecords = 65535;
// An odd number of runs, so each median is a real middle run: index 3 of 7.
constexpr int kRuns = 7;
// The pulse period is in microseconds: 10,000 µs is 10 ms, for both the application and the
// window.
constexpr bigtime_t kPulseRate = 10000;
// This code marks flood messages in both MessageReceived methods, and every other message goes on
// to the base class.
constexpr uint32 kRecordCode = 'SRVR';
constexpr uint32 kStartCode = 'STRT';

// The fields match the fields of the kit's message one for one, so both sides carry the same data.
struct Record {
    std::string name;
    std::string address;
    std::string description;
    int16 users;
    int16 port;
    void* tracker;
};

// Stands for the tracker a record came from.
int sTracker = 0;

// The index is appended to each text: index 7 gives a name ending "#7" and 7 users, and index 600
// gives 100 users.
Record MakeRecord(int index)
{
    std::string number = std::to_string(index);
    return { "Quenvale public server #" + number, "192.168.100." + number + ":5500",
        "Files, news and chat for everyone; server number " + number, int16(index % 500),
        int16(5500), &sTracker };
}

// Results of one run; the pulse counts are only filled in by kit runs, and baseline runs leave
// them at 0.
struct Figures {
    double wallMs = 0;
    double cpuMs = 0;
    double producerCpuMs = 0;
    double rssMb = 0;
    int applicationPulses = 0;
    int windowPulses = 0;
};

// This is the CPU time of the calling thread only, so a thread that reads it twice measures its
// own work and no one else's.
double ThreadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The second field of /proc/self/statm is the resident page count, multiplied here by the page
// size; a failed open or parse gives 0.
long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = fopen("/proc/self/statm", "r")) {
        if (fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(file);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Samples the resident memory every millisecond while it runs; keeps the highest.
class MemoryWatch {
public:
    // Members are built in declaration order, so fStart, fPeak and fStop are set before fThread
    // starts reading them; moving fThread above them would let the sampler see them uninitialised.
    MemoryWatch()
        : fStart(ResidentBytes())
        , fPeak(fStart)
        , fThread([this] {
            while (!fStop.load()) {
                // The load, max and store are not one atomic step, but only the sampling thread
                // writes fPeak until Stop joins it.
                fPeak = std::max(fPeak.load(), ResidentBytes());
                snooze(1000);
            }
        })
    {
    }

    // Growth in MB, from the start to the highest sample.
    double Stop()
    {
        fStop = true;
        fThread.join();
        // One last sample after the join catches growth after the final millisecond sample; Stop
        // joins the thread, so it may be called only once.
        fPeak = std::max(fPeak.load(), ResidentBytes());
        // For example, 100 MB at the start and a 130 MB peak give 30.0.
        return static_cast<double>(fPeak.load() - fStart) / (1024.0 * 1024.0);
    }

private:
    long fStart;
    std::atomic<long> fPeak;
    std::atomic<bool> fStop { false };
    std::thread fThread;
};

// Memory freed by one run goes back before the next is measured.
void Settle()
{
    // Free heap goes back to the system, so that the next MemoryWatch starts from a figure that
    // pages held over from the previous run do not inflate.
    malloc_trim(0);
    snooze(20000);
}

Figures RunBaseline()
{
    Settle();
    Figures figures;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Record> queue;
    // The watch starts before the clock, so its sampling thread runs through the whole flood.
    MemoryWatch memory;
    bigtime_t start = system_time();
    std::thread producer([&] {
        for (int index = 0; index < kRecords; index++) {
            // Each record is made inside the producer's loop, so its cost counts on the producing
            // side, as in the kit's worker.
            Record record = MakeRecord(index);
            {
                // The lock is held only for the push, and notify_one follows its release, so the
                // woken consumer does not at once block on the mutex.
                std::lock_guard locker(lock);
                queue.push_back(std::move(record));
            }
            changed.notify_one();
        }
        figures.producerCpuMs = ThreadCpuMs();
    });
    double cpuStart = ThreadCpuMs();
    long users = 0;
    for (int received = 0; received < kRecords; received++) {
        std::unique_lock locker(lock);
        // The predicate handles spurious wakeups and notifications sent while the consumer was
        // busy.
        changed.wait(locker, [&] { return !queue.empty(); });
        Record record = std::move(queue.front());
        queue.pop_front();
        // Unlocking before the record is used lets the producer keep pushing in the meantime.
        locker.unlock();
        // The record is used so that the work cannot be optimised away, and the check below keeps
        // the sum alive.
        users += record.users + static_cast<long>(record.name.size());
    }
    figures.cpuMs = ThreadCpuMs() - cpuStart;
    // Wall time ends when the last record is consumed; the join afterwards only waits for the
    // producer to take its CPU figure.
    figures.wallMs = static_cast<double>(system_time() - start) / 1000.0;
    producer.join();
    figures.rssMb = memory.Stop();
    if (users < 0)
        printf("impossible\n");
    return figures;
}

// With B_PULSE_NEEDED the window calls Pulse on this view at the window's pulse rate, and pulses
// counts those calls.
class PulseView : public BView {
public:
    PulseView()
        : BView(BRect(0, 0, 10, 10), "pulse", B_FOLLOW_NONE, B_PULSE_NEEDED)
    {
    }
    void Pulse() override { pulses++; }
    int pulses = 0;
};

// The window at the end of the two hops: counts the records and ends the run at the last.
class ServerWindow : public BWindow {
public:
    ServerWindow()
        : BWindow(BRect(50, 50, 450, 350), "Servers", B_TITLED_WINDOW, 0)
        , fPulseView(new PulseView)
    {
        AddChild(fPulseView);
        SetPulseRate(kPulseRate);
    }

    void MessageReceived(BMessage* message) override
    {
        // Messages other than records go on to the base class.
        if (message->what != kRecordCode) {
            BWindow::MessageReceived(message);
            return;
        }
        const char* name = nullptr;
        int16 users = 0;
        message->FindString("name", &name);
        message->FindInt16("users", &users);
        fUsers += users + (name != nullptr ? 1 : 0);
        // At the last record the window thread takes the end time, its CPU and the pulse count,
        // then quits be_app, which makes Run in RunKit return.
        if (++fReceived == kRecords) {
            endTime = system_time();
            endCpu = ThreadCpuMs();
            pulsesAtEnd = fPulseView->pulses;
            be_app->Quit();
        }
    }

    // RunKit calls this with the window locked before each run; only the count and the pulse mark
    // are reset, while fUsers keeps growing across runs.
    void Reset()
    {
        fReceived = 0;
        pulsesAtStart = fPulseView->pulses;
    }

    bigtime_t endTime = 0;
    double endCpu = 0;
    int pulsesAtStart = 0;
    int pulsesAtEnd = 0;

private:
    PulseView* fPulseView;
    int fReceived = 0;
    long fUsers = 0;
};

// Forwards each record to the window; on kStartCode starts the worker that floods it.
class FloodApplication : public BApplication {
public:
    FloodApplication()
        : BApplication("application/x-vnd.kit-flood-bench")
    {
    }

    // This is the first hop: each record the worker posts arrives here on the application thread
    // and is posted again to the window, the second hop.
    void MessageReceived(BMessage* message) override
    {
        switch (message->what) {
        case kRecordCode:
            window->PostMessage(message);
            break;
        case kStartCode:
            // The start figures are taken on the application thread before the worker exists, so
            // making the thread counts in the run.
            startTime = system_time();
            startCpu = ThreadCpuMs();
            pulsesAtStart = pulses;
            // RunKit joins this thread before the next kStartCode arrives; assigning a new thread
            // to a std::thread that can still be joined would call std::terminate.
            worker = std::thread([this] {
                for (int index = 0; index < kRecords; index++) {
                    Record record = MakeRecord(index);
                    BMessage message(kRecordCode);
                    message.AddString("name", record.name.c_str());
                    message.AddString("address", record.address.c_str());
                    message.AddString("description", record.description.c_str());
                    message.AddInt16("users", record.users);
                    message.AddInt16("port", record.port);
                    message.AddPointer("tracker", record.tracker);
                    be_app->PostMessage(&message);
                }
                // The figure is atomic because the worker writes it and RunKit reads it, only
                // after the join.
                producerCpu = ThreadCpuMs();
            });
            break;
        default:
            BApplication::MessageReceived(message);
            break;
        }
    }

    void Pulse() override
    {
        // pulsesAtEnd follows pulses until the window sets endTime, so the application's count
        // stops at the end of the flood.
        pulses++;
        if (window != nullptr && window->endTime == 0)
            pulsesAtEnd = pulses;
    }

    ServerWindow* window = nullptr;
    std::thread worker;
    std::atomic<double> producerCpu { 0 };
    bigtime_t startTime = 0;
    double startCpu = 0;
    int pulses = 0;
    int pulsesAtStart = 0;
    int pulsesAtEnd = 0;
};

// The steps go in order: reset the window under its lock, mark the application's pulses, start the
// memory watch, queue kStartCode, then run the loop until the window quits it, and join the
// worker.
Figures RunKit(FloodApplication* application)
{
    Settle();
    ServerWindow* window = application->window;
    window->Lock();
    window->Reset();
    window->endTime = 0;
    window->Unlock();
    application->pulsesAtEnd = application->pulses;
    MemoryWatch memory;
    // The message waits in the queue until Run below starts the message loop, which then hands it
    // to MessageReceived.
    application->PostMessage(kStartCode);
    application->Run();
    application->worker.join();
    Figures figures;
    figures.rssMb = memory.Stop();
    // Wall time runs from the start on the application thread to the last record on the window
    // thread.
    figures.wallMs = static_cast<double>(window->endTime - application->startTime) / 1000.0;
    figures.cpuMs = window->endCpu - application->startCpu;
    figures.producerCpuMs = application->producerCpu;
    figures.applicationPulses = application->pulsesAtEnd - application->pulsesAtStart;
    figures.windowPulses = window->pulsesAtEnd - window->pulsesAtStart;
    return figures;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this picks the upper of the two middle values; the vector is taken by
    // value, so the caller's order is kept.
    return values[values.size() / 2];
}

struct Medians {
    double wallMs;
    double cpuMs;
    double producerCpuMs;
    double rssMb;
};

Medians MediansOf(const std::vector<Figures>& runs)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> producerCpu;
    std::vector<double> rss;
    for (const Figures& run : runs) {
        wall.push_back(run.wallMs);
        cpu.push_back(run.cpuMs);
        producerCpu.push_back(run.producerCpuMs);
        rss.push_back(run.rssMb);
    }
    return { Median(wall), Median(cpu), Median(producerCpu), Median(rss) };
}

} // namespace

int main()
{
    // The last argument, 0, keeps any value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* application = new FloodApplication;
    application->SetPulseRate(kPulseRate);
    application->window = new ServerWindow;
    application->window->Show();

    std::vector<Figures> kitRuns;
    std::vector<Figures> baselineRuns;
    printf("Flood of %d record messages, %d runs (pulse rate %lld ms)\n", kRecords, kRuns,
        static_cast<long long>(kPulseRate / 1000));
    printf("%-30s %9s %9s %9s %9s %8s %8s\n", "run", "wall ms", "CPU ms", "post CPU", "RSS MB",
        "app pls", "win pls");
    // Each run measures the baseline, then the kit, so a burst of load falls on both within one
    // pair.
    for (int run = 0; run < kRuns; run++) {
        Figures baseline = RunBaseline();
        Figures kit = RunKit(application);
        baselineRuns.push_back(baseline);
        kitRuns.push_back(kit);
        printf("%-30s %9.1f %9.1f %9.1f %9.1f\n", "deque + mutex + cv, one hop", baseline.wallMs,
            baseline.cpuMs, baseline.producerCpuMs, baseline.rssMb);
        printf("%-30s %9.1f %9.1f %9.1f %9.1f %8d %8d\n", "kit, two hops", kit.wallMs, kit.cpuMs,
            kit.producerCpuMs, kit.rssMb, kit.applicationPulses, kit.windowPulses);
    }

    Medians kit = MediansOf(kitRuns);
    Medians baseline = MediansOf(baselineRuns);
    printf("\n%-30s %9s %9s %9s %9s\n", "medians", "wall ms", "CPU ms", "post CPU", "RSS MB");
    printf("%-30s %9.1f %9.1f %9.1f %9.1f\n", "deque + mutex + cv, one hop", baseline.wallMs,
        baseline.cpuMs, baseline.producerCpuMs, baseline.rssMb);
    printf("%-30s %9.1f %9.1f %9.1f %9.1f\n", "kit, two hops", kit.wallMs, kit.cpuMs,
        kit.producerCpuMs, kit.rssMb);
    // Growth under a megabyte is noise: the memory ratio counts at least one.
    std::vector<double> wallRatios;
    std::vector<double> cpuRatios;
    std::vector<double> producerRatios;
    std::vector<double> memoryRatios;
    for (size_t run = 0; run < kitRuns.size(); run++) {
        // Ratios are taken run by run before any median: a 300 ms kit run beside a 100 ms baseline
        // gives 3.
        wallRatios.push_back(kitRuns[run].wallMs / baselineRuns[run].wallMs);
        cpuRatios.push_back(kitRuns[run].cpuMs / baselineRuns[run].cpuMs);
        producerRatios.push_back(kitRuns[run].producerCpuMs / baselineRuns[run].producerCpuMs);
        // For example, a kit growth of 0.4 MB and a baseline growth of 0.2 MB give 1 / 1 = 1, not
        // 2.
        memoryRatios.push_back(
            std::max(kitRuns[run].rssMb, 1.0) / std::max(baselineRuns[run].rssMb, 1.0));
    }
    printf("%-30s %9.2f %9.2f %9.2f %9.2f   (targets: wall <= 2, memory <= 2)\n",
        "ratio kit / baseline, median", Median(wallRatios), Median(cpuRatios),
        Median(producerRatios), Median(memoryRatios));
    printf("%-30s %4.2f-%4.2f\n", "wall ratio, lowest-highest",
        *std::min_element(wallRatios.begin(), wallRatios.end()),
        *std::max_element(wallRatios.begin(), wallRatios.end()));

    int applicationPulses = 0;
    int windowPulses = 0;
    double expected = 0;
    for (const Figures& run : kitRuns) {
        applicationPulses += run.applicationPulses;
        windowPulses += run.windowPulses;
        // The expected count per run is wall ms × 1000 / kPulseRate: a 250 ms flood expects 25
        // pulses each for the application and the window.
        expected += run.wallMs * 1000.0 / static_cast<double>(kPulseRate);
    }
    printf("Pulses during the floods: application %d, window %d, expected about %.0f each\n",
        applicationPulses, windowPulses, expected);

    // Quit is called with the window locked, and the application is deleted only after that.
    application->window->Lock();
    application->window->Quit();
    delete application;
    return 0;
}
