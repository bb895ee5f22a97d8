// The server list's whole path, as a user meets it: a fake tracker on loopback serves
// 65,535 servers in batches of about 8 KiB, and Quillmere's own application and window open
// a tracker row, receive the records, judge them and show them under the row. Beside it, in
// the same run and against the same tracker:
//   - a bare loop that reads and parses the same bytes from a socket into compact records;
//   - a Qt program of the usual kind: a reader thread hands the records in batches to a
//     custom QAbstractItemModel shown by a QTreeView, sorted by name at the end; its filter
//     is a QSortFilterProxyModel over the same rows.
// Each measurement runs in a process of its own (a fresh heap, its own settings folders),
// and the rounds take turns, so machine load falls on all alike. Printed: the median of
// each figure, the baseline's beside it, and the median of the per-round ratios.
#include "BenchSupport.h"

#include <FakeTracker.h>
#include <PeerSockets.h>

#include <HApp.h>
#include <HListView.h>
#include <HTrackerItem.h>
#include <HTrackerReply.h>
#include <HWindow.h>
#include <Messages.h>

#include <OS.h>
#include <TextControl.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The parent copies every variable listed here into each child's environment, except the five
// names it sets itself.
extern char** environ;

namespace {

using bench::Compact;
using bench::HeapInUse;
using bench::ProcessCpu;
using bench::ReadReply;

// Each child fails unless exactly this many servers arrive. Every heap-per-row figure is also
// divided by it.
constexpr size_t kServers = 65535;
constexpr int kRounds = 5; // or as many as the first argument says
// Every server whose description's number starts with 1: 1 + 10 + 100 + 1000 + 10000.
constexpr const char* kFilterWord = "number 1";
constexpr int kFilterMatches = 11111;
// This is in microseconds, like system_time(), so 3 s. KitChild sits idle for this long with every
// row shown while it samples the process's CPU time.
constexpr bigtime_t kIdleTime = 3000000;

using Figures = std::map<std::string, double>;

// Converts the microseconds of system_time() to milliseconds. Every time figure passes through it
// before it is reported.
double Ms(bigtime_t time)
{
    return double(time) / 1000.0;
}

// Writes the figures to the parent's pipe as "name=value" words on one line.
void Report(int fd, const Figures& figures)
{
    // A run's line looks like "heap_per_row=412.000000 last_record=53.100000 \n". The names are in
    // the map's alphabetical order, std::to_string gives six decimals, and the trailing space is
    // skipped by the parent's parser.
    std::string line;
    for (const auto& [name, value] : figures)
        line += name + "=" + std::to_string(value) + " ";
    line += "\n";
    // If the write fails, the parent gets no text and therefore no figures. It then reports this
    // run as failed and stops the bench.
    if (write(fd, line.data(), line.size()) < 0)
        std::perror("report");
}

// The bare loop: read and parse into compact records.
int BareChild(uint16_t port, int fd)
{
    // Heap is measured before the vector grows, so the difference over kServers counts the records
    // plus whatever ReadReply keeps.
    const size_t heap = HeapInUse();
    const bigtime_t start = system_time();
    std::vector<Compact> records;
    // The count callback is left empty, so the vector grows by reallocation rather than by one
    // reserve.
    const bool done = ReadReply(
        port, [](size_t) {},
        [&](const HServerEntry& entry) {
            records.push_back(
                { entry.address, entry.port, entry.users, entry.name, entry.description });
        });
    const bigtime_t end = system_time();
    // An unfinished read, or a count other than kServers, exits with 1 and reports nothing.
    if (!done || records.size() != kServers)
        return 1;
    Report(fd,
        { { "last_record", Ms(end - start) },
            { "heap_per_row", double(HeapInUse() - heap) / double(kServers) } });
    return 0;
}

// The Qt program -------------------------------------------------------------------------

struct QtServer {
    // One server row of the Qt program. Its texts are converted on the reader thread, and the
    // address is kept as dotted text.
    QString name;
    QString address;
    uint16 port;
    uint16 users;
    QString description;
};

// One tracker row with its servers under it, in five columns.
class ServerModel final : public QAbstractItemModel {
public:
    // The tree has two levels. Internal id 0 marks the one tracker row at top level, where only
    // row 0 exists; id 1 marks a server row under it.
    QModelIndex index(int row, int column, const QModelIndex& parent) const override
    {
        if (!parent.isValid())
            return row == 0 ? createIndex(0, column, quintptr(0)) : QModelIndex();
        return createIndex(row, column, quintptr(1));
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        // A server's parent is the tracker's column-0 index. The tracker's parent is the invisible
        // root.
        return child.internalId() == 1 ? createIndex(0, 0, quintptr(0)) : QModelIndex();
    }

    int rowCount(const QModelIndex& parent) const override
    {
        if (!parent.isValid())
            return 1;
        // Only the tracker's first column has children, which is where QTreeView looks for them.
        // Server rows have none.
        return parent.internalId() == 0 && parent.column() == 0 ? int(fServers.size()) : 0;
    }

    int columnCount(const QModelIndex&) const override { return 5; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only DisplayRole is answered. It is also what the proxy's sort and the view read.
        if (role != Qt::DisplayRole)
            return {};
        if (index.internalId() == 0)
            return index.column() == 0 ? QVariant(QStringLiteral("Bench tracker")) : QVariant();
        const QtServer& server = fServers[size_t(index.row())];
        switch (index.column()) {
        case 0:
            return server.name;
        case 1:
            return server.address;
        case 2:
            return QString::number(server.port);
        case 3:
            return QString::number(server.users);
        default:
            return server.description;
        }
    }

    // This is the parent index for every insert and the index the view expands.
    QModelIndex Tracker() const { return createIndex(0, 0, quintptr(0)); }

    // There is one begin/end pair per batch, so the view hears once per batch. For example, with
    // 180 rows held, a batch of 180 becomes rows 180 to 359. It is never called with an empty
    // batch here, where the last row would be first minus one.
    void Append(std::vector<QtServer>&& batch)
    {
        const int first = int(fServers.size());
        beginInsertRows(Tracker(), first, first + int(batch.size()) - 1);
        for (QtServer& server : batch)
            fServers.push_back(std::move(server));
        endInsertRows();
    }

    void SortByName()
    {
        emit layoutAboutToBeChanged();
        // The sort is stable, so servers with equal names keep their arrival order. The comparison
        // ignores case. It happens between the two layout signals so the view re-reads every row.
        std::stable_sort(
            fServers.begin(), fServers.end(), [](const QtServer& a, const QtServer& b) {
                return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
            });
        emit layoutChanged();
    }

    size_t Count() const { return fServers.size(); }
    // Rows follow storage order, which is the name order after SortByName. The filter looks up
    // source rows through it.
    const QtServer& At(int row) const { return fServers[size_t(row)]; }

private:
    std::vector<QtServer> fServers;
};

// The filter: tracker rows stay, servers whose name or description holds the word.
class ServerFilter final : public QSortFilterProxyModel {
public:
    void SetWord(const QString& word)
    {
        fWord = word;
        // This makes the proxy run filterAcceptsRow again over every source row.
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        // The tracker row, whose parent is the root, always stays, and so does every row while the
        // word is empty. Server rows stay only on a case-insensitive match.
        if (!parent.isValid() || fWord.isEmpty())
            return true;
        // The cast holds only because QtChild sets a ServerModel as the source.
        const auto* model = static_cast<const ServerModel*>(sourceModel());
        const QtServer& server = model->At(row);
        return server.name.contains(fWord, Qt::CaseInsensitive)
            || server.description.contains(fWord, Qt::CaseInsensitive);
    }

private:
    QString fWord;
};

int QtChild(int argc, char** argv, uint16_t port, int fd)
{
    // The parent's QT_QPA_PLATFORM=offscreen lets this run without a display.
    QApplication app(argc, argv);
    auto* model = new ServerModel;
    QTreeView view;
    view.setModel(model);
    view.resize(800, 600);
    // The tracker is expanded while still empty, so rows inserted under it are laid out as they
    // arrive. processEvents shows the window before timing begins.
    view.expand(model->Tracker());
    view.show();
    QCoreApplication::processEvents();

    const size_t heap = HeapInUse();
    const bigtime_t start = system_time();
    bigtime_t firstShown = 0;
    // Both times are written only by the queued lambdas on the GUI thread. They are read after
    // exec returns and the reader is joined.
    bigtime_t lastHandled = 0;
    std::atomic<bool> failed { false };
    // The socket is read and parsed on this thread. Each full batch goes to the model's thread by
    // a queued call, which moves the vector into its capture.
    std::thread reader([&] {
        std::vector<QtServer> batch;
        auto handOver = [&] {
            QMetaObject::invokeMethod(
                model,
                [&, servers = std::move(batch)]() mutable {
                    model->Append(std::move(servers));
                    if (firstShown == 0)
                        firstShown = system_time();
                    lastHandled = system_time();
                },
                Qt::QueuedConnection);
            // A moved-from vector is valid but its contents are unspecified. Assigning {} makes it
            // empty before the next push_back.
            batch = {};
        };
        const bool done = ReadReply(
            port, [](size_t) {},
            [&](const HServerEntry& entry) {
                in_addr address { entry.address };
                // inet_ntoa returns a shared static buffer, which fromLatin1 copies at once.
                batch.push_back(
                    { QString::fromUtf8(entry.name), QString::fromLatin1(inet_ntoa(address)),
                        entry.port, entry.users, QString::fromUtf8(entry.description) });
                // The tracker's batches hold about 180 servers.
                if (batch.size() == 180)
                    handOver();
            });
        // 65,535 is 364 × 180 + 15, so this last handover carries the final 15 servers.
        if (!batch.empty())
            handOver();
        failed = !done;
        // The exit is queued after every handover to the same object, and queued calls run in
        // order. So each Append has run before exec returns.
        QMetaObject::invokeMethod(
            model, [&] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    QCoreApplication::exec();
    // The join comes after exec. The thread's lambdas hold references to the locals of this
    // function, which must outlive it.
    reader.join();
    model->SortByName();
    // After the sort the tracker is expanded again, and one processEvents lays out the sorted rows
    // before allShown is taken.
    view.expand(model->Tracker());
    QCoreApplication::processEvents();
    const bigtime_t allShown = system_time();
    if (failed || model->Count() != kServers)
        return 1;
    // This is taken after sorting and layout, so it covers both the model's storage and the view's
    // state.
    const double heapPerRow = double(HeapInUse() - heap) / double(kServers);

    // The filter, over the same rows, sorted by name.
    auto* filter = new ServerFilter;
    // sort(0) keeps the proxy ordered by the first column's display text, so the filtered rows
    // also come out sorted.
    filter->setSourceModel(model);
    filter->sort(0);
    view.setModel(filter);
    view.expand(filter->index(0, 0));
    // Switching the view to the proxy and painting it happen before the timer starts, so the
    // filter time holds only the word, the re-expand and one round of events.
    QCoreApplication::processEvents();
    const bigtime_t filterStart = system_time();
    filter->SetWord(QString::fromLatin1(kFilterWord));
    view.expand(filter->index(0, 0));
    QCoreApplication::processEvents();
    const bigtime_t filtered = system_time();
    // The proxy's tracker row must hold exactly the expected number of matches.
    if (filter->rowCount(filter->index(0, 0)) != kFilterMatches)
        return 1;

    Report(fd,
        { { "first_shown", Ms(firstShown - start) }, { "last_record", Ms(lastHandled - start) },
            { "all_shown", Ms(allShown - start) }, { "filter", Ms(filtered - filterStart) },
            { "heap_per_row", heapPerRow } });
    return 0;
}

// Quillmere -------------------------------------------------------------------------------

int KitChild(uint16_t port, int fd)
{
    // Run() occupies this thread. The measure thread drives the window, taking its lock wherever
    // it touches the list outside the polling loops.
    auto* app = new HApp;
    HWindow* window = app->MainWindow();
    int status = 1;
    std::thread measure([&] {
        window->Lock();
        HListView* list = window->List();
        // The tracker row is added before the heap and time baselines are taken, so only the
        // expansion and what follows it is measured.
        auto* tracker = new HTrackerItem("Bench tracker", "127.0.0.1", port, 0, "", true, nullptr);
        list->AddServer(tracker);
        const size_t heap = HeapInUse();
        const bigtime_t start = system_time();
        // What a click on the row's expander does.
        list->Expand(tracker);
        // The window's lock is released so its thread can handle the query's messages.
        window->Unlock();

        bigtime_t firstRecord = 0;
        bigtime_t lastRecord = 0;
        bigtime_t firstShown = 0;
        bigtime_t allShown = 0;
        // The deadline is 120 s after the click. It bounds both the poll for rows and the wait for
        // the filter.
        const bigtime_t deadline = start + 120000000;
        // The loop polls every 200 µs. rows > 1 means a server row has joined the tracker row, and
        // kServers + 1 = 65,536 rows means all of them have. allShown is set once RowsShown
        // reaches kServers.
        while (allShown == 0 && system_time() < deadline) {
            const int32 rows = list->CountAllRows();
            const uint64 shown = list->RowsShown();
            const bigtime_t now = system_time();
            if (firstRecord == 0 && rows > 1)
                firstRecord = now;
            if (lastRecord == 0 && rows == int32(kServers) + 1)
                lastRecord = now;
            if (firstShown == 0 && shown > 0)
                firstShown = now;
            if (shown == kServers)
                allShown = now;
            snooze(200);
        }
        // The window sorts in the same turn as it shows the last rows: its lock comes back
        // once that is done.
        window->Lock();
        const bigtime_t sorted = system_time();
        // The walk checks name order. Index 0 is the tracker row, so it compares each neighbouring
        // pair from (1, 2) to (65534, 65535), and every pair must compare at or below zero.
        bool inOrder = list->FullListNumberOfSubitems(tracker) == int32(kServers);
        for (int32 index = 2; inOrder && index <= int32(kServers); index++)
            inOrder = HTrackerItem::CompareItems(list->FullListItemAt(index - 1),
                          list->FullListItemAt(index), HTrackerItem::kNameColumn)
                <= 0;
        window->Unlock();
        const double heapPerRow = double(HeapInUse() - heap) / double(kServers);

        const bigtime_t cpu = ProcessCpu();
        const bigtime_t idleStart = system_time();
        snooze(kIdleTime);
        // This is CPU time as a percentage of wall time. For example, a growth of 15,000 over
        // 3,000,000 gives 0.5.
        const double idle = 100.0 * double(ProcessCpu() - cpu) / double(system_time() - idleStart);

        // The filter, as the user applies it: a word in the field, then Enter.
        window->Lock();
        static_cast<BTextControl*>(window->FindView("filter"))->SetText(kFilterWord);
        // The wait below treats RowsShown as a running count. It ends once the expected matches
        // have been added to the count from before the message, or at the deadline.
        const uint64 shownBefore = list->RowsShown();
        window->Unlock();
        const bigtime_t filterStart = system_time();
        window->PostMessage(kMsgApplyFilter);
        while (list->RowsShown() < shownBefore + kFilterMatches && system_time() < deadline)
            snooze(200);
        window->Lock();
        const bigtime_t filtered = system_time();
        // Taking the lock waits for the window's current turn to end. The tracker must then hold
        // exactly the matching servers.
        const bool filteredRight = list->FullListNumberOfSubitems(tracker) == kFilterMatches;
        window->Unlock();

        // allShown is zero only if the poll hit the deadline. Any failed check prints its three
        // flags instead of figures.
        if (allShown != 0 && inOrder && filteredRight) {
            Report(fd,
                { { "first_record", Ms(firstRecord - start) },
                    { "first_shown_after_first_record", Ms(firstShown - firstRecord) },
                    { "last_record", Ms(lastRecord - start) }, { "all_shown", Ms(sorted - start) },
                    { "filter", Ms(filtered - filterStart) }, { "heap_per_row", heapPerRow },
                    { "idle_cpu", idle } });
            status = 0;
        } else {
            std::fprintf(stderr, "kit: rows shown %d, in order %d, filtered %d\n",
                int(allShown != 0), int(inOrder), int(filteredRight));
        }
        // The figures are out; the rest of the program's end is no part of them.
        std::fflush(stderr);
        // _exit ends the whole process from this thread without returning through Run or
        // destructors. The figures were already sent by a direct write, and stderr is flushed
        // above because _exit does not flush stdio.
        _exit(status);
    });
    app->Run();
    measure.join();
    return status;
}

// The parent ------------------------------------------------------------------------------

// Runs this program as a child of the given kind, in settings folders of its own, and reads
// its figures; empty when it failed.
Figures RunChild(const char* self, const char* kind, uint16_t port)
{
    char folderTemplate[] = "/tmp/server-window-bench-XXXXXX";
    // mkdtemp replaces the X's in place, so folder points into folderTemplate.
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr)
        return {};
    const std::string base(folder);
    for (const char* sub : { "/config", "/data", "/runtime", "/home" })
        std::filesystem::create_directory(base + sub);
    // The runtime folder gets owner-only permission, which an XDG runtime folder is expected to
    // have.
    std::filesystem::permissions(base + "/runtime", std::filesystem::perms::owner_all);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    // The five overrides come first, and inherited variables with those names are dropped below,
    // so no name appears twice.
    std::vector<std::string> variables { "XDG_CONFIG_HOME=" + base + "/config",
        "XDG_DATA_HOME=" + base + "/data", "XDG_RUNTIME_DIR=" + base + "/runtime",
        "HOME=" + base + "/home", "QT_QPA_PLATFORM=offscreen" };
    for (char** entry = environ; *entry != nullptr; entry++) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" && name != "XDG_RUNTIME_DIR"
            && name != "HOME" && name != "QT_QPA_PLATFORM")
            variables.push_back(variable);
    }
    // These pointers point into the strings of variables, which stay alive until posix_spawn has
    // copied them.
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    std::string portText = std::to_string(port);
    std::string fdText = std::to_string(pipeFds[1]);
    char childFlag[] = "--child";
    std::string kindText(kind);
    // The layout is self, --child, kind, port, fd. This matches the argc == 5 check in main. The
    // child writes to the pipe's write end by the inherited descriptor number.
    char* arguments[] = { const_cast<char*>(self), childFlag, kindText.data(), portText.data(),
        fdText.data(), nullptr };
    // The trace of server names goes where nobody reads it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The child closes the read end. Only the parent reads.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or read would never see end-of-file after the child
    // exits.
    close(pipeFds[1]);
    std::string text;
    char buffer[512];
    ssize_t count;
    while (spawned == 0 && (count = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, size_t(count));
    close(pipeFds[0]);
    int status = 0;
    if (spawned == 0)
        waitpid(child, &status, 0);
    std::filesystem::remove_all(base);
    Figures figures;
    // A failed spawn, a death by signal or any nonzero exit gives empty figures.
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return figures;
    size_t position = 0;
    // Words are split at spaces and newlines. For example, "filter=12.5" sets figures["filter"] to
    // 12.5, and empty words lack '=' and are skipped.
    while (position < text.size()) {
        const size_t end = text.find_first_of(" \n", position);
        const std::string word = text.substr(position, end - position);
        const size_t equals = word.find('=');
        if (equals != std::string::npos)
            figures[word.substr(0, equals)] = std::atof(word.c_str() + equals + 1);
        position = end == std::string::npos ? text.size() : end + 1;
    }
    return figures;
}

// The median sorts a copy. With an even count it takes the upper middle value, so {1, 2, 3, 4}
// gives 3. Empty input gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Each comparison pairs a figure of the kit run with baselineFigure of the baselineKind run. The
// goal is printed as text only.
struct Comparison {
    const char* what;
    const char* figure;
    const char* baselineKind;
    const char* baselineFigure;
    const char* goal;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        const auto port = static_cast<uint16_t>(std::atoi(argv[3]));
        const int fd = std::atoi(argv[4]);
        const std::string kind = argv[2];
        if (kind == "bare")
            return BareChild(port, fd);
        if (kind == "qt")
            return QtChild(argc, argv, port, fd);
        if (kind == "kit")
            return KitChild(port, fd);
        // An unknown kind exits with 2, which the parent counts as a failure.
        return 2;
    }

    FakeReply reply;
    reply.servers = FakeTracker::Servers(kServers);
    // Real trackers send their lists in batches of about 8 KiB.
    for (size_t index = 180; index < kServers; index += 180)
        reply.batchBreaks.insert(index);
    // Breaks at 180, 360, and so on up to 65,520 give 365 batches. The tracker lives in the
    // parent, and every child of every round connects to its port.
    FakeTracker tracker(reply);
    // For a look from outside (a profiler, the real program): serve until ended.
    if (argc >= 2 && std::strcmp(argv[1], "--serve") == 0) {
        std::printf("serving %zu servers on 127.0.0.1:%u\n", kServers, unsigned(tracker.Port()));
        std::fflush(stdout);
        // pause blocks until a signal ends the process.
        pause();
        return 0;
    }
    char self[4096] = {};
    // readlink does not add a terminator. The zeroed buffer and the size minus one keep one.
    if (readlink("/proc/self/exe", self, sizeof(self) - 1) <= 0)
        return 1;

    // A non-numeric argument gives atoi's 0, which std::max raises to 1 round.
    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : kRounds;
    std::map<std::string, std::vector<Figures>> runs;
    for (int round = 0; round < rounds; round++) {
        // The three kinds take turns within each round, so a change in load touches all of them.
        for (const char* kind : { "kit", "bare", "qt" }) {
            Figures figures = RunChild(self, kind, tracker.Port());
            if (figures.empty()) {
                std::fprintf(stderr, "round %d: the %s run failed\n", round + 1, kind);
                // One failed child ends the bench before anything is printed.
                return 1;
            }
            runs[kind].push_back(figures);
        }
    }

    auto median = [&](const char* kind, const char* figure) {
        std::vector<double> values;
        for (const Figures& run : runs[kind])
            values.push_back(run.at(figure));
        return Median(values);
    };
    // The ratio of each round against the baseline of the same round; their median.
    auto ratio = [&](const char* kind, const char* figure, const char* baseKind,
                     const char* baseFigure) {
        std::vector<double> values;
        for (size_t round = 0; round < runs[kind].size(); round++)
            values.push_back(runs[kind][round].at(figure) / runs[baseKind][round].at(baseFigure));
        return Median(values);
    };

    std::printf("%zu servers from a fake tracker on loopback in 8 KiB batches, median of %d "
                "interleaved rounds\n",
        kServers, rounds);
    const Comparison comparisons[] = {
        { "click -> last record handled by the window", "last_record", "bare", "last_record",
            "<= 3" },
        { "all rows shown, sorted", "all_shown", "qt", "all_shown", "<= 1.5" },
        { "filter word applied, matching rows shown", "filter", "qt", "filter", "<= 2" },
        { "heap per row, bytes", "heap_per_row", "qt", "heap_per_row", "holds at <= 1 KiB" },
    };
    std::printf(
        "%-46s %10s   %-34s %10s %7s  %s\n", "Quillmere", "", "baseline", "", "ratio", "goal");
    for (const Comparison& row : comparisons) {
        // The baseline's label depends on the kind and figure. "bare" is the read loop; for the Qt
        // runs, the filter figure comes from the proxy and the others from the tree view.
        const char* baseline = std::strcmp(row.baselineKind, "bare") == 0
            ? "bare read+parse loop"
            : (std::strcmp(row.figure, "filter") == 0 ? "QSortFilterProxyModel"
                                                      : "QTreeView + custom model");
        std::printf("%-46s %10.1f   %-34s %10.1f %7.2f  %s\n", row.what, median("kit", row.figure),
            baseline, median(row.baselineKind, row.baselineFigure),
            ratio("kit", row.figure, row.baselineKind, row.baselineFigure), row.goal);
    }
    // Kit's figure counts from its first record. Qt's first_shown counts from the start of its
    // read.
    std::printf("%-46s %10.1f   (QTreeView + custom model: %.1f ms)  goal <= 150 ms\n",
        "first rows shown after the first record, ms",
        median("kit", "first_shown_after_first_record"), median("qt", "first_shown"));
    std::printf("%-46s %10.2f %%  (goal < 1 %%)\n", "idle CPU with every row shown",
        median("kit", "idle_cpu"));
    std::printf("times in ms from the click (the start of the read for the baselines)\n");
    return 0;
}
